// The tool's help and docs/tessdb.md agree: every command the tool lists has its section in the
// document, and every option of a command's help appears in that section.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "tests/tessdb/storage/temp_dir.h"
#include "tests/tools/tessdb/tool_runner.h"

namespace {

using tessdb::testing::ReadFile;
using tessdb::testing::TempDir;
using tessdb::testing::Tool;

// The part of the document from "### <command>" to the next heading.
std::string Section(const std::string& docs, const std::string& command) {
  const size_t start = docs.find("\n### " + command + "\n");
  if (start == std::string::npos) return "";
  const size_t end = docs.find("\n#", start + 1);
  return docs.substr(start, end - start);
}

TEST(HelpAndDocs, EveryCommandAndOptionIsDocumented) {
  TempDir dir;
  const std::string docs = ReadFile(TESSDB_DOCS);
  ASSERT_FALSE(docs.empty());
  const std::string help = Tool(dir, {"--help"}).out;
  const std::string commandList = help.substr(help.find("Subcommands:"));
  std::set<std::string> commands;
  const std::regex commandLine(R"(\n  ([a-z]+) )");
  for (auto it = std::sregex_iterator(commandList.begin(), commandList.end(), commandLine);
       it != std::sregex_iterator(); ++it) {
    commands.insert((*it)[1]);
  }
  EXPECT_GE(commands.size(), 9u) << help;
  const std::regex optionName(R"(--[a-z][a-z-]*)");
  for (const std::string& command : commands) {
    const std::string section = Section(docs, command);
    EXPECT_FALSE(section.empty()) << "no section for " << command;
    EXPECT_NE(docs.find("| `" + command + "` |"), std::string::npos) << command;
    const std::string commandHelp = Tool(dir, {command, "--help"}).out;
    const std::string options = commandHelp.substr(commandHelp.find("Options:"));
    for (auto it = std::sregex_iterator(options.begin(), options.end(), optionName);
         it != std::sregex_iterator(); ++it) {
      const std::string option = it->str();
      if (option == "--help") continue;
      EXPECT_NE(section.find(option), std::string::npos) << command << " " << option;
    }
  }
}

}  // namespace
