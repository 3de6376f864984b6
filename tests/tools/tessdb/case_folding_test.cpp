// Texts compared without case through the tool: accented Latin-1 letters fold like "a".."z" in
// filters, in key searches and in the order and uniqueness of a case-insensitive index.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/tessdb/storage/temp_dir.h"
#include "tests/tools/tessdb/tool_runner.h"

namespace {

using nlohmann::json;
using tessdb::testing::TempDir;
using tessdb::testing::Tool;
using tessdb::testing::ToolRun;

class CaseFolding : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = dir_.File("words.tdb");
    const std::string schema = dir_.Write("s.json", R"({"tables": [{"name": "words",
      "fields": [{"name": "w", "type": "String", "size": 20}],
      "indexes": [{"name": "ci", "fields": ["w"], "options": ["unique", "case_insensitive"]}]}]})");
    ASSERT_EQ(Tool(dir_, {"create", db_, "--schema", schema}).status, 0);
    const ToolRun import = Import("w\nécole\nÊc\néb\nÉa\nmaße\n");
    ASSERT_EQ(import.status, 0) << import.err;
  }

  ToolRun Import(const std::string& csv) {
    return Tool(dir_, {"import", db_, "words", dir_.Write("w.csv", csv)});
  }

  std::vector<std::string> Dump(std::vector<std::string> extra) {
    std::vector<std::string> args = {"dump", db_, "words", "--json"};
    args.insert(args.end(), extra.begin(), extra.end());
    const ToolRun run = Tool(dir_, args);
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> words;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) words.push_back(json::parse(line)["w"]);
    return words;
  }

  TempDir dir_;
  std::string db_;
};

TEST_F(CaseFolding, FilterAndFindFoldAccentedLetters) {
  struct Case {
    std::string filter;
    bool caseInsensitive;
    std::vector<std::string> words;
  };
  const std::vector<Case> cases = {
      {"w = 'ÉCOLE'", true, {"école"}},
      {"w = 'ÉCOLE'", false, {}},
      {"w = 'éCOLE'", true, {"école"}},
      {"w = 'MASSE' OR w = 'MAßE'", true, {"maße"}},  // ß has no capital of its own
      {"w = 'éA'", true, {"Éa"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> extra = {"--filter", c.filter};
    if (c.caseInsensitive) extra.push_back("--case-insensitive");
    EXPECT_EQ(Dump(extra), c.words) << c.filter;
  }
  // Locate with and without the case-insensitive index.
  const ToolRun found = Tool(
      dir_, {"find", db_, "words", "--fields", "w", "--values", "ÉCOLE", "--case-insensitive"});
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_NE(found.out.find("école"), std::string::npos);
  EXPECT_EQ(Tool(dir_, {"find", db_, "words", "--fields", "w", "--values", "ÉCOLE"}).status, 2);
}

TEST_F(CaseFolding, CaseInsensitiveIndexOrdersAndRefusesByFoldedLetters) {
  // "é" sorts as "É", so before "Ê"; "maße" (plain "m") before them all.
  EXPECT_EQ(Dump({"--index", "ci"}), (std::vector<std::string>{"maße", "Éa", "éb", "école", "Êc"}));
  for (const char* duplicate : {"éa", "ÉCOLE", "êC"}) {
    const ToolRun run = Import(std::string("w\n") + duplicate + "\n");
    EXPECT_EQ(run.status, 1) << duplicate;
    EXPECT_NE(run.err.find("Invalid unique field value '" + std::string(duplicate) + "'"),
              std::string::npos)
        << run.err;
  }
  // × and ÷ are not letters: both may stand beside each other.
  EXPECT_EQ(Import("w\na×\na÷\n").status, 0);
}

}  // namespace
