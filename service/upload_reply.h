// Whether the service accepted an uploaded photo: its reply, read as lines, has a line containing
// "success!" (case-sensitive). Any other reply, an empty one included, is a refusal.
#pragma once

#include <string>

namespace service {

bool UploadAccepted(const std::string& replyText);

}  // namespace service
