/*
 * Scans an upload reply line by line for the acceptance marker.
 */
#include "service/upload_reply.h"

#include <string_view>

namespace service {

bool UploadAccepted(const std::string& replyText) {
  std::string_view rest = replyText;
  while (!rest.empty()) {
    const size_t end = rest.find_first_of("\r\n");
    const std::string_view line = rest.substr(0, end);
    if (line.find("success!") != std::string_view::npos) return true;
    if (end == std::string_view::npos) break;
    // Skips one break byte, so CR LF leaves an empty line, which matches nothing.
    rest.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace service
