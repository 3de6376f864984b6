/*
 * Checks that TImageEnProc, once attached to a TImageEnView, edits the view's bitmap in place.
 * Quarter turns must move pixels exactly, and other angles must enlarge the picture over the
 * chosen background. A paste must replace the bitmap only when the clipboard holds a picture. The
 * fixture counts OnImageChange events, so each test can pin how many edits reached the view, with
 * the first SetBitmap counted as one.
 */
#include "platform/image_proc.h"

#include <gtest/gtest.h>

#include "platform/clipboard.h"
#include "platform/image_view.h"
#include "test_pictures.h"

namespace {

class ImageProcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // gtest builds a fresh fixture for each test, so the count starts at zero every time.
    view_.OnImageChange = [this] { ++imageChanges_; };
    // Rotate and PasteFromClipboard act on the attached view, so attaching must come before any of
    // them.
    proc_.SetAttachedImageEn(&view_);
  }

  TImageEnView view_;
  TImageEnProc proc_;
  int imageChanges_ = 0;
};

}  // namespace

TEST_F(ImageProcTest, NinetyAndTwoSeventyAreOppositeQuarterTurns) {
  const QImage picture = test_pictures::Noise(7, 4);
  view_.SetBitmap(picture);
  // Noise(7, 4) is 7 wide and 4 tall, so the turned picture must be 4 wide and 7 tall. The
  // original's bottom-left pixel (0, 3) must end up at the bottom right (3, 6).
  proc_.Rotate(90, true, ierFast);
  const QImage ninety = view_.Bitmap();
  ASSERT_EQ(ninety.size(), QSize(4, 7));
  // Counter-clockwise: the top-right pixel comes to the top left, the top-left to the bottom left.
  EXPECT_EQ(ninety.pixel(0, 0), picture.pixel(6, 0));
  EXPECT_EQ(ninety.pixel(0, 6), picture.pixel(0, 0));
  EXPECT_EQ(ninety.pixel(3, 6), picture.pixel(0, 3));
  // A 270 turn after a 90 turn must give back every pixel exactly, not an approximation.
  proc_.Rotate(270, true, ierFast);
  EXPECT_EQ(view_.Bitmap(), picture);
  proc_.Rotate(270, true, ierFast);
  ASSERT_EQ(view_.Bitmap().size(), QSize(4, 7));
  EXPECT_EQ(view_.Bitmap().pixel(3, 0), picture.pixel(0, 0)) << "clockwise: top left to top right";
  proc_.Rotate(90, true, ierFast);
  EXPECT_EQ(view_.Bitmap(), picture);
  // The expected 5 is the SetBitmap plus the four rotations, one event each.
  EXPECT_EQ(imageChanges_, 5);
}

TEST_F(ImageProcTest, FourQuarterTurnsAndAHalfTurnTwiceRestoreThePicture) {
  const QImage picture = test_pictures::Noise(31, 17);
  view_.SetBitmap(picture);
  // With odd sides of 31 and 17, four quarter turns must still put every pixel back in its place.
  for (int i = 0; i < 4; ++i) proc_.Rotate(90);
  EXPECT_EQ(view_.Bitmap(), picture);
  proc_.Rotate(180);
  // A negative angle is accepted, and a half turn followed by its opposite cancels out.
  proc_.Rotate(-180);
  EXPECT_EQ(view_.Bitmap(), picture);
}

TEST_F(ImageProcTest, AnOtherAngleEnlargesThePictureAndFillsTheCornersWithTheBackground) {
  view_.SetBitmap(test_pictures::Quadrants(100, 100));
  proc_.SetBackground(QColor(1, 2, 3));
  proc_.Rotate(45);
  const QImage& turned = view_.Bitmap();
  // A 100-pixel square turned 45 degrees has a bounding box of 100 times the square root of 2,
  // about 141.4, hence 142 with a tolerance of 1.
  EXPECT_NEAR(turned.width(), 142, 1);
  EXPECT_NEAR(turned.height(), 142, 1);
  // Pixel (2, 2) lies in a corner triangle outside the turned square, so it takes the
  // SetBackground colour.
  EXPECT_EQ(turned.pixel(2, 2), qRgb(1, 2, 3));
  // The centre of the top edge now holds what was the top-right corner's quadrant.
  EXPECT_TRUE(
      test_pictures::Near(turned.pixelColor(turned.width() / 2, 20), test_pictures::kQuadrants[1]));
}

TEST_F(ImageProcTest, PastingTakesTheClipboardPictureAndItsSize) {
  view_.SetBitmap(test_pictures::Noise(50, 50));
  // 124 x 156 differs from the current 50 x 50, so the check also proves that the size comes from
  // the clipboard.
  const QImage captured = test_pictures::Noise(124, 156, 7);
  SetClipboardPicture(captured);
  proc_.PasteFromClipboard();
  EXPECT_EQ(view_.Bitmap(), captured);
  // One event for SetBitmap and one for the paste.
  EXPECT_EQ(imageChanges_, 2);
}

TEST_F(ImageProcTest, PastingWithoutAClipboardPictureChangesNothing) {
  const QImage picture = test_pictures::Noise(5, 5);
  view_.SetBitmap(picture);
  // A null QImage stands for a clipboard without a picture.
  SetClipboardPicture(QImage());
  proc_.PasteFromClipboard();
  EXPECT_EQ(view_.Bitmap(), picture);
  // Only the SetBitmap event, so a paste that does nothing must not report a change.
  EXPECT_EQ(imageChanges_, 1);
}
