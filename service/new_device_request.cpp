/*
 * Builds the query target for a new-model request by percent-encoding each typed value byte by
 * byte, and treats the service's reply as an acknowledgement by a plain substring search.
 * EncodeSpaces is a lighter encoder that touches only spaces.
 */
#include "service/new_device_request.h"

#include "service/service_address.h"

namespace service {
namespace {

bool NeedsEncoding(unsigned char c) {
  if (c <= ' ' || c >= 0x7F) return true;  // the space, control bytes, DEL and non-ASCII
  switch (c) {
    case '&':
    case '=':
    case '#':
    case '%':
    case '+':
    case '"':
    case '<':
    case '>':
    case '\\':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
      return true;
    default:
      return false;
  }
}

void AppendPercentEncoded(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  // High nibble first, then low: a space becomes %20, byte 0xE9 becomes %E9.
  out += kHex[c >> 4];
  out += kHex[c & 0x0F];
}

}  // namespace

std::string EncodeSpaces(std::string_view text) {
  std::string encoded;
  encoded.reserve(text.size());
  for (const char c : text) {
    if (c == ' ') {
      encoded += "%20";
    } else {
      encoded += c;
    }
  }
  return encoded;
}

std::string EncodeQueryValue(std::string_view text) {
  std::string encoded;
  encoded.reserve(text.size());
  for (const char c : text) {
    // Taken as unsigned so bytes above 127 compare as 128 to 255 and the nibbles index the hex
    // table within 0 to 15.
    const auto byte = static_cast<unsigned char>(c);
    if (NeedsEncoding(byte)) {
      AppendPercentEncoded(encoded, byte);
    } else {
      encoded += c;
    }
  }
  return encoded;
}

std::string NewDeviceRequestTarget(std::string_view model, std::string_view email) {
  return kNewDevicePath + EncodeQueryValue(model) + "&email=" + EncodeQueryValue(email);
}

bool NewDeviceRequestAcknowledged(std::string_view reply) {
  // The match has no line or word bounds.
  return reply.find("ok") != std::string_view::npos;
}

}  // namespace service
