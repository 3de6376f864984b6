// The catalog update's decisions: the published version text and the announced length.
#include <gtest/gtest.h>

#include "service/catalog_update.h"

namespace service {
namespace {

TEST(CatalogUpdateTest, VersionTextLosesSurroundingBlanksAndControlCharactersOnly) {
  EXPECT_EQ(TrimmedVersionText("1.2\r\n"), "1.2");
  EXPECT_EQ(TrimmedVersionText(" \t1.2 beta\x01\n"), "1.2 beta");
  EXPECT_EQ(TrimmedVersionText(std::string_view("\0001\0", 3)), "1");
  EXPECT_EQ(TrimmedVersionText("\r\n \x7F"), "\x7F");  // DEL is neither blank nor control here
  EXPECT_EQ(TrimmedVersionText(" \r\n"), "");
  EXPECT_EQ(TrimmedVersionText(""), "");
}

TEST(CatalogUpdateTest, ContentLengthIsReadAtItsFixedPlaceInTheJoinedHeaderLines) {
  const struct {
    const char* header;
    int32_t length;
  } cases[] = {
      {"HTTP/1.1 200 OKContent-Length: 5120Connection: close", 5120},
      {"HTTP/1.1 200 OKcontent-length: 5120Connection: close", 5120},
      {"HTTP/1.1 200 OKContent-Length:5120Connection: close", 120},  // no space: one digit lost
      {"HTTP/1.1 200 OKContent-Length:  5120Connection: close", 0},  // two spaces: no digit
      {"HTTP/1.1 200 OKConnection: close", 0},
      {"HTTP/1.1 200 OKContent-Length: 2147483647", 2147483647},
      {"HTTP/1.1 200 OKContent-Length: 2147483648", 0},
      {"HTTP/1.1 200 OKContent-Length: 99999999999999999999999", 0},
      {"HTTP/1.1 200 OKContent-Length: 0042", 42},
      {"HTTP/1.1 200 OKContent-Length: ", 0},
      {"Content-Length", 0},  // the text ends inside the place of the value
      // The first occurrence counts, wherever it stands.
      {"HTTP/1.1 200 OKX-Content-Length: 7Content-Length: 9", 7},
  };
  for (const auto& c : cases) EXPECT_EQ(ContentLengthOf(c.header), c.length) << c.header;
}

}  // namespace
}  // namespace service
