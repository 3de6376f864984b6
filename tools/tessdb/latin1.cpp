/*
 * Converts text between the engine's single-byte Latin-1 and the tool's UTF-8, and puts error
 * messages into UTF-8 for output. Latin1ToUtf8 turns each byte from 0x80 up into a two-byte
 * sequence. Utf8ToLatin1 accepts only ASCII and the two-byte sequences for U+0080..U+00FF.
 * ErrorMessage converts an engine message only when it is not already well-formed UTF-8.
 */
#include "tools/tessdb/latin1.h"

#include "tessdb/core/exceptions.h"
#include "tools/tessdb/commands.h"

namespace tessdb_tool {

std::string Latin1ToUtf8(const std::string& latin1) {
  std::string utf8;
  // ASCII keeps one byte per character, so the input size is the least the result needs.
  utf8.reserve(latin1.size());
  for (const char c : latin1) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      // The top two bits of the byte go into the lead byte and the low six into a continuation
      // byte: 0xE9 becomes 0xC3 0xA9.
      utf8 += static_cast<char>(0xC0 | byte >> 6);
      utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return utf8;
}

std::string Utf8ToLatin1(const std::string& utf8, const std::string& what) {
  std::string latin1;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x80) {
      latin1 += static_cast<char>(byte);
      continue;
    }
    // Only lead bytes 0xC2 and 0xC3 encode U+0080..U+00FF. A higher lead byte, a three- or
    // four-byte sequence, a stray continuation byte or a lead byte at the end of the text all
    // fail.
    const bool twoByteLatin1 = (byte == 0xC2 || byte == 0xC3) && i + 1 < utf8.size() &&
                               (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80;
    if (!twoByteLatin1) {
      throw ToolError(what + " has characters that a database file cannot hold (only Latin-1)");
    }
    // Reverses Latin1ToUtf8: 0xC3 0xA9 gives (0x03 << 6) | 0x29 = 0xE9.
    latin1 +=
        static_cast<char>((byte & 0x03) << 6 | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
    ++i;
  }
  return latin1;
}

namespace {

// The lead byte gives the sequence length, and lead bytes 0xC0, 0xC1 and 0xF5 or above are
// refused. For example, Latin-1 "\xE9t" fails, because lead 0xE9 asks for three bytes and 't' is
// no continuation byte.
bool IsUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const size_t length = byte < 0x80                   ? 1
                          : byte >= 0xC2 && byte < 0xE0 ? 2
                          : byte >= 0xE0 && byte < 0xF0 ? 3
                          : byte >= 0xF0 && byte < 0xF5 ? 4
                                                        : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

std::string ErrorMessage(const std::exception& error) {
  const std::string message = error.what();
  // Messages from any exception that is not a tessdb::Exception are taken as UTF-8 and returned
  // unchanged.
  if (dynamic_cast<const tessdb::Exception*>(&error) == nullptr || IsUtf8(message)) return message;
  return Latin1ToUtf8(message);
}

}  // namespace tessdb_tool
