// The decisions of the catalog update: the version text the service publishes, and the length of
// the catalog download as its reply header announces it (which scales the progress bar).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace service {

// The published version text without its leading and trailing blanks and control characters
// (every byte up to and including the space); line breaks go with them.
std::string TrimmedVersionText(std::string_view reply);

// The Content-Length of a reply from its header lines joined with nothing between them (status
// line included): the name is found without regard to case, the value is read from the second
// character after the colon — the colon is taken to be followed by exactly one space — and up to
// the first byte that is not a digit. 0 when the name is missing, when no digit stands there, or
// when the value does not fit in a signed 32-bit integer.
int32_t ContentLengthOf(std::string_view headerText);

}  // namespace service
