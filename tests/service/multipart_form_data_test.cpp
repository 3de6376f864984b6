// The multipart body byte for byte, its boundary, and the file part's open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/file_system.h"
#include "service/multipart_form_data.h"

namespace service {
namespace {

// The fields run year, month, day, hour, minute, second, millisecond. The boundary below reads
// them as month, day, two-digit year, hour, minute, second, millisecond: 12 09 26 14 05 07 042.
const TClockReading kDecember9{2026, 12, 9, 14, 5, 7, 42};

// The clock returns the same reading on every call, so each stream built with it has a boundary
// the test can predict.
TClock Frozen(TClockReading reading) {
  return [reading] { return reading; };
}

// The expected header of one file part. It opens with CR LF before the delimiter and ends with the
// blank line that precedes the data.
std::string Header(const std::string& boundary, const std::string& field, const std::string& file,
                   const std::string& type) {
  return "\r\n--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + field +
         "\"; filename=\"" + file + "\"\r\nContent-Type: " + type + "\r\n\r\n";
}

// Each test gets a fresh folder from mkdtemp, which fills in the XXXXXX. The destructor removes it
// with everything in it.
class MultiPartTest : public ::testing::Test {
 protected:
  MultiPartTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "multipart-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
  }
  ~MultiPartTest() override { std::filesystem::remove_all(dir_); }

  std::string MakeFile(const std::string& name, const std::string& bytes) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::filesystem::path dir_;
};

TEST_F(MultiPartTest, BoundaryIsTwentySevenHyphensAndTheLocalTime) {
  TMultiPartFormDataStream body(Frozen(kDecember9));
  EXPECT_EQ(body.Boundary(), std::string(27, '-') + "120926140507042");
  EXPECT_EQ(body.ContentTypeHeader(),
            "multipart/form-data; boundary=---------------------------120926140507042");
  // Every field is zero-padded; the year keeps its last two digits.
  EXPECT_EQ(FormatBoundary({2001, 1, 2, 3, 4, 5, 6}), std::string(27, '-') + "010201030405006");
  // A four-digit year keeps only its last two digits, and the millisecond always takes three.
  EXPECT_EQ(FormatBoundary({1999, 10, 31, 23, 59, 59, 999}),
            std::string(27, '-') + "103199235959999");
  // The real clock gives the same form.
  const std::string boundary = TMultiPartFormDataStream().Boundary();
  // 27 hyphens plus 15 digits make 42 characters.
  ASSERT_EQ(boundary.size(), 42u);
  EXPECT_EQ(boundary.substr(0, 27), std::string(27, '-'));
  EXPECT_EQ(boundary.find_first_not_of("0123456789", 27), std::string::npos);
}

// The boundary depends only on the clock reading, so streams created in the same millisecond
// collide, and one millisecond later they differ.
TEST_F(MultiPartTest, StreamsOfOneMillisecondShareTheirBoundary) {
  EXPECT_EQ(TMultiPartFormDataStream(Frozen(kDecember9)).Boundary(),
            TMultiPartFormDataStream(Frozen(kDecember9)).Boundary());
  TClockReading later = kDecember9;
  later.millisecond += 1;
  EXPECT_NE(TMultiPartFormDataStream(Frozen(kDecember9)).Boundary(),
            TMultiPartFormDataStream(Frozen(later)).Boundary());
}

TEST_F(MultiPartTest, OneFilePartIsLaidOutByteForByte) {
  // Built with an explicit length so the NUL byte counts; the data is 3 bytes.
  const std::string bytes("\xFF\xD8\x00", 3);
  const std::string path = MakeFile("a.jpg", bytes);
  TMultiPartFormDataStream body(Frozen(kDecember9));
  tessdb::TMemoryStream data(bytes);
  data.SetPosition(2);  // the part takes the whole source, wherever its position is
  // The file name goes into the header exactly as passed, backslash included.
  body.AppendStreamPart("userfile", "C:\\a.jpg", "application/octet-stream", data);
  body.FinishBody();
  const std::string b = body.Boundary();
  const std::string expected = "\r\n--" + b +
                               "\r\nContent-Disposition: form-data; name=\"userfile\"; "
                               "filename=\"C:\\a.jpg\"\r\nContent-Type: application/octet-stream"
                               "\r\n\r\n" +
                               bytes + "\r\n--" + b + "--\r\n";
  EXPECT_EQ(body.ToString(), expected);
  // 213 = 160 bytes of part header, 3 data bytes and 50 bytes of closing "\r\n--" + boundary +
  // "--\r\n". After FinishBody the position is back at the start.
  EXPECT_EQ(body.Size(), 213);
  EXPECT_EQ(body.Position(), 0);

  // The same part read from a file.
  TMultiPartFormDataStream fromFile(Frozen(kDecember9));
  // The file part names the full path it was given, not just the file's name.
  fromFile.AppendFilePart("userfile", path, "application/octet-stream");
  fromFile.FinishBody();
  EXPECT_EQ(fromFile.ToString(), Header(b, "userfile", path, "application/octet-stream") + bytes +
                                     "\r\n--" + b + "--\r\n");
}

TEST_F(MultiPartTest, EmptyFileNoPartAndAFurtherPart) {
  const std::string empty = MakeFile("empty.jpg", "");
  TMultiPartFormDataStream body(Frozen(kDecember9));
  const std::string b = body.Boundary();
  body.AppendFilePart("userfile", empty, "image/jpeg");
  body.FinishBody();
  EXPECT_EQ(body.ToString(), Header(b, "userfile", empty, "image/jpeg") + "\r\n--" + b + "--\r\n");
  // An empty file leaves its header's blank line directly before the closing delimiter.
  EXPECT_TRUE(body.ToString().ends_with("\r\n\r\n\r\n--" + b + "--\r\n"));

  TMultiPartFormDataStream none(Frozen(kDecember9));
  none.FinishBody();
  // With no parts, the body is only the closing delimiter.
  EXPECT_EQ(none.ToString(), "\r\n--" + b + "--\r\n");

  // A further part's opening CR LF ends the data of the part before; names go in unquoted.
  const std::string second = MakeFile("b.bin", "xyz");
  TMultiPartFormDataStream two(Frozen(kDecember9));
  two.AppendFilePart("userfile", empty, "image/jpeg");
  two.AppendFilePart("a\"b", second, "t\\y");
  two.FinishBody();
  // An empty part's header is followed at once by the next part's header. The quote in the field
  // name and the backslash in the type pass through unescaped.
  EXPECT_EQ(two.ToString(), Header(b, "userfile", empty, "image/jpeg") +
                                Header(b, "a\"b", second, "t\\y") + "xyz\r\n--" + b + "--\r\n");
}

// A file that cannot be opened throws FileError with the system's message, and the body stays
// exactly as it was.
TEST_F(MultiPartTest, AFileThatCannotBeOpenedWritesNothing) {
  TMultiPartFormDataStream body(Frozen(kDecember9));
  tessdb::TMemoryStream x("x");
  body.AppendStreamPart("f", "n", "t", x);
  const std::string before = body.ToString();
  const std::string missing = (dir_ / "missing.jpg").string();
  try {
    body.AppendFilePart("userfile", missing, "application/octet-stream");
    FAIL() << "a missing file was appended";
  } catch (const platform::FileError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Cannot open file \"" + missing + "\". No such file or directory");
  }
  EXPECT_EQ(body.ToString(), before);

  // Others may read the file while it is appended, nobody may hold it open for writing.
  const std::string path = MakeFile("busy.jpg", "abc");
  {
    platform::File writer =
        platform::File::Open(path, platform::FileAccess::kReadWrite, platform::FileShare::kShared);
    // The open writer makes the append fail, and nothing is added.
    EXPECT_THROW(body.AppendFilePart("userfile", path, "t"), platform::FileError);
    EXPECT_EQ(body.ToString(), before);
  }
  platform::File reader =
      platform::File::Open(path, platform::FileAccess::kRead, platform::FileShare::kShared);
  // A shared reader does not block the append.
  body.AppendFilePart("userfile", path, "t");
  EXPECT_TRUE(body.ToString().ends_with("abc"));
}

}  // namespace
}  // namespace service
