// The engine's text is single-byte (Latin-1); the tool's terminal and JSON are UTF-8.
#pragma once

#include <exception>
#include <string>

namespace tessdb_tool {

std::string Latin1ToUtf8(const std::string& latin1);
// Throws ToolError naming `what` when the text is not UTF-8 or has characters beyond U+00FF.
std::string Utf8ToLatin1(const std::string& utf8, const std::string& what);

// An error's message in UTF-8. The tool's own messages are UTF-8 already; the engine's carry its
// Latin-1 values and names, but also the file names the tool passed through as they were given,
// so an engine message that is valid UTF-8 stays as it is and any other is taken as Latin-1.
std::string ErrorMessage(const std::exception& error);

}  // namespace tessdb_tool
