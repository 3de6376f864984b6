/*
 * Reads two values from the update service's replies. The version text is trimmed of bytes up to
 * and including the space at both ends. The announced download length is found by searching for
 * the Content-Length name without regard to case, then scanning digits from a fixed offset after
 * it.
 */
#include "service/catalog_update.h"

#include <limits>

namespace service {
namespace {

constexpr std::string_view kContentLength = "CONTENT-LENGTH";

bool IsBlankOrControl(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The name must already be upper case, since only the text side is folded; the first occurrence is
// returned.
size_t FindUpperCased(std::string_view text, std::string_view upperName) {
  if (text.size() < upperName.size()) return std::string_view::npos;
  for (size_t start = 0; start + upperName.size() <= text.size(); ++start) {
    size_t i = 0;
    while (i < upperName.size() && Upper(text[start + i]) == upperName[i]) ++i;
    if (i == upperName.size()) return start;
  }
  return std::string_view::npos;
}

}  // namespace

std::string TrimmedVersionText(std::string_view reply) {
  size_t first = 0;
  size_t end = reply.size();
  while (first < end && IsBlankOrControl(reply[first])) ++first;
  while (end > first && IsBlankOrControl(reply[end - 1])) --end;
  return std::string(reply.substr(first, end - first));
}

int32_t ContentLengthOf(std::string_view headerText) {
  const size_t name = FindUpperCased(headerText, kContentLength);
  if (name == std::string_view::npos) return 0;
  // The name, the colon and one space.
  size_t i = name + kContentLength.size() + 2;
  int64_t value = 0;
  bool digits = false;
  for (; i < headerText.size() && headerText[i] >= '0' && headerText[i] <= '9'; ++i) {
    value = value * 10 + (headerText[i] - '0');
    // The check runs after every digit, so the 64-bit accumulator never gets more than one digit
    // past the 32-bit limit and cannot overflow.
    if (value > std::numeric_limits<int32_t>::max()) return 0;
    digits = true;
  }
  return digits ? static_cast<int32_t>(value) : 0;
}

}  // namespace service
