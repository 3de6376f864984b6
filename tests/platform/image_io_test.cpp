#include "platform/image_io.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include "platform/image_view.h"
#include "test_pictures.h"

namespace {

class ImageIOTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    view_.OnImageChange = [this] { ++imageChanges_; };
  }
  std::string Path(const char* name) const { return folder_.filePath(name).toStdString(); }

  QTemporaryDir folder_;
  TImageEnView view_;
  int imageChanges_ = 0;
};

using test_pictures::ColourAt;
using test_pictures::kQuadrants;
using test_pictures::Near;

}  // namespace

TEST_F(ImageIOTest, APngLoadsPixelForPixel) {
  const QImage picture = test_pictures::Noise(64, 48);
  view_.IO().LoadFromFile(
      test_pictures::WriteFile(Path("p.png"), test_pictures::Encode(picture, "png")));
  EXPECT_EQ(view_.Bitmap(), picture);
  EXPECT_EQ(imageChanges_, 1);
}

TEST_F(ImageIOTest, JpegTiffWebpAndBmpLoad) {
  const QImage picture = test_pictures::Quadrants(120, 90);
  for (const char* format : {"jpeg", "tiff", "webp", "bmp"}) {
    const std::string path = Path((std::string("p.") + format).c_str());
    view_.IO().LoadFromFile(test_pictures::WriteFile(path, test_pictures::Encode(picture, format)));
    ASSERT_EQ(view_.Bitmap().size(), QSize(120, 90)) << format;
    EXPECT_EQ(view_.Bitmap().format(), QImage::Format_RGB32) << format;
    for (int q = 0; q < 4; ++q) {
      EXPECT_TRUE(
          Near(ColourAt(view_.Bitmap(), q % 2 ? 0.75 : 0.25, q / 2 ? 0.75 : 0.25), kQuadrants[q]))
          << format << " quadrant " << q;
    }
  }
}

TEST_F(ImageIOTest, TheExifOrientationOfAPhoneJpegIsApplied) {
  // Orientation: 1 as stored, 3 turned half round, 6 and 8 stored lying on one side.
  struct Case {
    int orientation;
    QSize size;
    int corners[4];  // stored quadrant shown top-left, top-right, bottom-left, bottom-right
  };
  const Case cases[] = {{1, {160, 100}, {0, 1, 2, 3}},
                        {3, {160, 100}, {3, 2, 1, 0}},
                        {6, {100, 160}, {2, 0, 3, 1}},   // shown turned a quarter clockwise
                        {8, {100, 160}, {1, 3, 0, 2}}};  // a quarter counter-clockwise
  const QImage stored = test_pictures::Quadrants(160, 100);
  for (const auto& c : cases) {
    const std::string path = Path(("exif" + std::to_string(c.orientation) + ".jpg").c_str());
    test_pictures::WriteFile(path, test_pictures::JpegWithOrientation(stored, c.orientation));
    {
      // The tag is really in the file: Qt reports the transformation it stands for.
      QImageReader reader(QString::fromStdString(path));
      EXPECT_EQ(reader.transformation() != QImageIOHandler::TransformationNone, c.orientation != 1);
    }
    view_.IO().LoadFromFile(path);
    const QImage& shown = view_.Bitmap();
    ASSERT_EQ(shown.size(), c.size) << c.orientation;
    for (int corner = 0; corner < 4; ++corner) {
      EXPECT_TRUE(Near(ColourAt(shown, corner % 2 ? 0.8 : 0.2, corner / 2 ? 0.8 : 0.2),
                       kQuadrants[c.corners[corner]]))
          << "orientation " << c.orientation << " corner " << corner;
    }
  }
}

TEST_F(ImageIOTest, AnUnreadablePictureRaisesAndLeavesThePictureAsItWas) {
  const QImage picture = test_pictures::Noise(10, 10);
  view_.SetBitmap(picture);
  imageChanges_ = 0;
  test_pictures::WriteFile(Path("bad.jpg"), "not really a picture");
  const std::string missing = Path("missing.png");
  for (const std::string& path : {Path("bad.jpg"), missing}) {
    try {
      view_.IO().LoadFromFile(path);
      ADD_FAILURE() << "no error for " << path;
    } catch (const EImageError& error) {
      EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
  }
  EXPECT_EQ(view_.Bitmap(), picture);
  EXPECT_EQ(imageChanges_, 0);
}

TEST_F(ImageIOTest, SavingWritesJpegAtQuality80) {
  view_.SetBitmap(test_pictures::Noise(90, 70));
  EXPECT_EQ(view_.IO().JpegQuality(), 80);
  const std::string path = Path("out.jpg");
  view_.IO().SaveToFileJpeg(path);
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray saved = file.readAll();
  EXPECT_TRUE(saved.startsWith("\xFF\xD8\xFF"));
  EXPECT_EQ(saved, test_pictures::Encode(view_.Bitmap(), "jpeg", 80));
  EXPECT_NE(saved, test_pictures::Encode(view_.Bitmap(), "jpeg", 90));
  const QImage back(QString::fromStdString(path));
  EXPECT_EQ(back.size(), QSize(90, 70));
}

TEST_F(ImageIOTest, SavingWithoutAPictureOrIntoAMissingFolderRaises) {
  EXPECT_THROW(view_.IO().SaveToFileJpeg(Path("none.jpg")), EImageError);
  view_.SetBitmap(test_pictures::Noise(4, 4));
  EXPECT_THROW(view_.IO().SaveToFileJpeg(Path("no/such/folder.jpg")), EImageError);
}
