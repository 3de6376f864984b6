// The files the tool reads: a schema, a CSV file, a database. Each failure names the kind of file,
// its path and the operating system's reason ("No such file or directory", "Permission denied")
// or that the path is a folder.
#pragma once

#include <string>

namespace tessdb_tool {

// The whole content of the file; kind names it in messages ("schema file", "CSV file").
std::string ReadInputFile(const std::string& path, const std::string& kind);

// Fails unless path is a file the tool can open for reading (checked before the engine opens it,
// whose message names neither the reason nor the kind of file).
void RequireReadableFile(const std::string& path, const std::string& kind);

}  // namespace tessdb_tool
