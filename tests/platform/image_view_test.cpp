/*
 * Exercises TImageEnView as a real, shown widget: zoom, centring of a small picture, scroll bars,
 * scrolling, bitmap resizing and mouse releases. Drawing checks compare Canvas() against Qt's own
 * grab of the client area or against copies of the source picture. The canvas must therefore match
 * the display pixel for pixel at every zoom and scroll position. The fixture waits for the window
 * to be exposed before each test. It also counts OnViewChange and OnImageChange, so tests can
 * require exactly one event per accepted change and none for rejected or repeated ones.
 */
#include "platform/image_view.h"

#include <gtest/gtest.h>
#include <QScrollBar>
#include <QTest>
#include <memory>

#include "test_pictures.h"

namespace {

// A shown 231 x 255 view (the photo step's size) with a black background, counting its events.
class ImageViewTest : public ::testing::Test {
 protected:
  // A new view is made for every test, so zoom, scroll position and counters never carry over.
  void SetUp() override {
    view_ = std::make_unique<TImageEnView>();
    view_->resize(231, 255);
    // With a black background, every pixel outside the picture can be checked against qRgb(0, 0,
    // 0).
    view_->SetBackground(Qt::black);
    view_->OnViewChange = [this] { ++viewChanges_; };
    view_->OnImageChange = [this] { ++imageChanges_; };
    view_->show();
    // A grab or a scroll bar's isVisible only reflects the layout once the window is actually on
    // screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
  }

  // What the screen shows in the client area.
  QImage Displayed() const {
    // QImage equality also compares formats, so the grab is converted to RGB32 before it is
    // compared with Canvas().
    return view_->ClientArea()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }

  std::unique_ptr<TImageEnView> view_;
  int viewChanges_ = 0;
  int imageChanges_ = 0;
};

}  // namespace

TEST_F(ImageViewTest, StartsAtZoom100WithNoPicture) {
  // This view is never shown and keeps the default background, unlike the fixture's black one.
  TImageEnView fresh;
  EXPECT_EQ(fresh.Zoom(), 100.0);
  EXPECT_TRUE(fresh.Bitmap().isNull());
  EXPECT_EQ(fresh.Background(), fresh.palette().color(QPalette::Window));
  EXPECT_EQ(view_->ClientArea()->size(), QSize(231, 255));
  // With no bitmap set, the whole canvas of the fixture's view is background.
  EXPECT_EQ(view_->Canvas().pixel(100, 100), qRgb(0, 0, 0));
}

TEST_F(ImageViewTest, ZoomsOfZeroOrLessAreIgnoredAndOthersFireOnViewChange) {
  view_->SetBitmap(test_pictures::Noise(100, 80));
  // Zero and negative zooms are dropped without firing OnViewChange.
  view_->SetZoom(0);
  view_->SetZoom(-3);
  EXPECT_EQ(view_->Zoom(), 100.0);
  EXPECT_EQ(viewChanges_, 0);
  view_->SetZoom(103.5);
  EXPECT_EQ(view_->Zoom(), 103.5);
  EXPECT_EQ(viewChanges_, 1);
  // Repeating the current zoom still counts as accepted and fires again.
  view_->SetZoom(103.5);
  EXPECT_EQ(viewChanges_, 2) << "every accepted value redraws and reports";
  view_->SetZoom(1);
  EXPECT_EQ(view_->Zoom(), 1.0);
  EXPECT_EQ(viewChanges_, 3);
}

TEST_F(ImageViewTest, ASmallerPictureIsCentredOnTheBackgroundPixelForPixel) {
  const QImage picture = test_pictures::Noise(101, 80);
  view_->SetBitmap(picture);
  EXPECT_EQ(imageChanges_, 1);
  const QImage& canvas = view_->Canvas();
  ASSERT_EQ(canvas.size(), QSize(231, 255));
  // Centring takes half the spare room, rounded down: (231 - 101) / 2 = 65 and (255 - 80) / 2 =
  // 87.
  EXPECT_EQ(view_->PictureRect(), QRect(65, 87, 101, 80));
  EXPECT_EQ(canvas.copy(65, 87, 101, 80), picture);
  // Columns 64 and 166 lie just left and just right of the picture (65 + 101 = 166), and row 86
  // lies just above it.
  EXPECT_EQ(canvas.pixel(64, 100), qRgb(0, 0, 0));
  EXPECT_EQ(canvas.pixel(100, 86), qRgb(0, 0, 0));
  EXPECT_EQ(canvas.pixel(166, 100), qRgb(0, 0, 0));
}

TEST_F(ImageViewTest, TheCanvasIsExactlyWhatIsDisplayedAtEveryZoomAndScroll) {
  view_->SetBitmap(test_pictures::Quadrants(600, 500));
  // The list mixes whole, fractional and extreme scales, so any rounding drift between painting
  // and Canvas() would show.
  for (double zoom : {100.0, 37.0, 12.5, 250.0, 103.0, 1.0}) {
    view_->SetZoom(zoom);
    for (int step = 0; step < 3; ++step) {
      // The steps add up: step 0 stays put, step 1 moves by (37, 23) and step 2 moves a further
      // (74, 46).
      view_->SetViewXY(view_->ViewX() + 37 * step, view_->ViewY() + 23 * step);
      // This lets pending layout and paint events run, so the grab shows the new state.
      QCoreApplication::processEvents();
      EXPECT_EQ(view_->Canvas(), Displayed()) << "zoom " << zoom << " step " << step;
    }
  }
}

TEST_F(ImageViewTest, ScrollBarsAppearOnlyWhenTheZoomedPictureIsLarger) {
  view_->SetBitmap(test_pictures::Noise(200, 150));
  EXPECT_FALSE(view_->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(view_->verticalScrollBar()->isVisible());
  // At 300 percent, the 200 x 150 picture becomes 600 x 450.
  view_->SetZoom(300);  // 600 x 450: both bars
  QCoreApplication::processEvents();
  EXPECT_TRUE(view_->horizontalScrollBar()->isVisible());
  EXPECT_TRUE(view_->verticalScrollBar()->isVisible());
  const QSize client = view_->ClientArea()->size();
  // Visible bars take space away from the client area.
  EXPECT_LT(client.width(), 231);
  EXPECT_LT(client.height(), 255);
  // The scroll range is the zoomed extent minus the visible extent, so the last position shows the
  // picture's right edge.
  EXPECT_EQ(view_->horizontalScrollBar()->maximum(), 600 - client.width());
  EXPECT_EQ(view_->verticalScrollBar()->maximum(), 450 - client.height());
  // The canvas covers only the client area, not the whole zoomed picture.
  EXPECT_EQ(view_->Canvas().size(), client);
  // Wide but not tall: only the horizontal bar, and the vertical axis stays centred.
  view_->SetZoom(100);
  // At 100 percent, a width of 400 overflows the 231-wide view while a height of 100 fits. The
  // vertical offset therefore uses the client height left after the horizontal bar takes its room.
  view_->SetBitmap(test_pictures::Noise(400, 100));
  QCoreApplication::processEvents();
  EXPECT_TRUE(view_->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(view_->verticalScrollBar()->isVisible());
  EXPECT_EQ(view_->PictureRect().top(), (view_->ClientArea()->height() - 100) / 2);
}

TEST_F(ImageViewTest, ScrollingFiresOnViewChangeAndShowsTheScrolledPixels) {
  const QImage picture = test_pictures::Noise(800, 900);
  view_->SetBitmap(picture);
  // SetBitmap may itself fire view changes, so later counts are measured from this baseline.
  const int before = viewChanges_;
  view_->SetViewXY(120, 0);
  EXPECT_EQ(viewChanges_, before + 1);
  // Moving the scroll bar directly counts as a view change too.
  view_->verticalScrollBar()->setValue(200);
  EXPECT_EQ(viewChanges_, before + 2);
  EXPECT_EQ(view_->ViewX(), 120);
  EXPECT_EQ(view_->ViewY(), 200);
  const QSize client = view_->ClientArea()->size();
  // At zoom 100, the canvas must be a straight copy of the picture starting at (ViewX, ViewY).
  EXPECT_EQ(view_->Canvas(), picture.copy(120, 200, client.width(), client.height()));
  view_->SetViewXY(120, 200);
  EXPECT_EQ(viewChanges_, before + 2) << "no change, no event";
  view_->SetViewXY(10, 20);
  EXPECT_EQ(viewChanges_, before + 3) << "both axes at once, one event";
  // Out-of-range positions are clamped to 0 and to the scroll maximum.
  view_->SetViewXY(-5, 100000);
  EXPECT_EQ(view_->ViewX(), 0);
  EXPECT_EQ(view_->ViewY(), view_->verticalScrollBar()->maximum());
}

TEST_F(ImageViewTest, ZoomKeepsThePictureAtTheCentreWhereItIs) {
  view_->SetBitmap(test_pictures::Noise(1000, 1000));
  view_->SetViewXY(300, 400);
  const QSize client = view_->ClientArea()->size();
  // This is the picture coordinate at the middle of the client area at 100 percent.
  const double centreX = 300 + client.width() / 2.0;
  const double centreY = 400 + client.height() / 2.0;
  view_->SetZoom(200);
  // At 200 percent, screen-space picture coordinates double, so halving the new centre must give
  // back the old picture point within one pixel.
  EXPECT_NEAR((view_->ViewX() + client.width() / 2.0) / 2, centreX, 1);
  EXPECT_NEAR((view_->ViewY() + client.height() / 2.0) / 2, centreY, 1);
}

TEST_F(ImageViewTest, AReducedPictureIsSmoothAndTheRedrawFollowsTheZoom) {
  view_->SetBitmap(test_pictures::Quadrants(2000, 1600));
  view_->SetZoom(10);
  // 2000 x 1600 at 10 percent gives 200 x 160, which fits, so it is centred at ((231 - 200) / 2,
  // (255 - 160) / 2) = (15, 47) with rounding down.
  EXPECT_EQ(view_->PictureRect(), QRect(15, 47, 200, 160));
  const QImage& canvas = view_->Canvas();
  // A tolerance of 0: away from the seams, the smoothed reduction must reproduce the quadrant
  // colours exactly.
  EXPECT_TRUE(test_pictures::Near(canvas.pixelColor(50, 80), test_pictures::kQuadrants[0], 0));
  EXPECT_TRUE(test_pictures::Near(canvas.pixelColor(200, 190), test_pictures::kQuadrants[3], 0));
  EXPECT_EQ(canvas.pixel(14, 80), qRgb(0, 0, 0));
  // A seam that falls inside a screen pixel blends the colours of both sides.
  view_->SetBitmap(test_pictures::Quadrants(2010, 1600));
  view_->SetZoom(7);  // the seam at column 1005 lies at 70.35 screen pixels from the left
  const QRect shown = view_->PictureRect();
  // Screen column 70 covers source columns of about 1000 to 1014, which straddles the seam at
  // 1005. A smooth reduction therefore mixes both colours, and neither matches within 4.
  const QColor seam = view_->Canvas().pixelColor(shown.left() + 70, shown.top() + 20);
  EXPECT_FALSE(test_pictures::Near(seam, test_pictures::kQuadrants[0], 4));
  EXPECT_FALSE(test_pictures::Near(seam, test_pictures::kQuadrants[1], 4));
}

TEST_F(ImageViewTest, SettingTheBitmapSizeGivesExactlyThatSizeAndKeepsTheTopLeft) {
  const QImage picture = test_pictures::Noise(50, 40);
  view_->SetBitmap(picture);
  // The width shrinks from 50 to 30 and the height grows from 40 to 60, so both cropping and
  // extending are covered.
  view_->SetBitmapSize(30, 60);
  EXPECT_EQ(imageChanges_, 2);
  ASSERT_EQ(view_->Bitmap().size(), QSize(30, 60));
  // The 30 x 40 overlap must keep the original pixels at the same place.
  EXPECT_EQ(view_->Bitmap().copy(0, 0, 30, 40), picture.copy(0, 0, 30, 40));
  // Row 50 lies below the original 40 rows, in the added area.
  EXPECT_EQ(view_->Bitmap().pixel(10, 50), qRgb(0, 0, 0)) << "new pixels take the background";
}

TEST_F(ImageViewTest, AReleaseOverTheClientAreaFiresOnMouseUpInClientCoordinates) {
  std::vector<std::tuple<Qt::MouseButton, int, int>> releases;
  // x and y are client-area coordinates of the release.
  view_->OnMouseUp = [&](Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
    releases.emplace_back(button, x, y);
  };
  QTest::mousePress(view_->ClientArea(), Qt::LeftButton, {}, QPoint(40, 50));
  // The release point differs from the press point, so the event must report where the button came
  // up.
  QTest::mouseRelease(view_->ClientArea(), Qt::LeftButton, {}, QPoint(41, 52));
  ASSERT_EQ(releases.size(), 1u);
  EXPECT_EQ(releases[0], std::make_tuple(Qt::LeftButton, 41, 52));
}

TEST_F(ImageViewTest, ACopyOfACanvasRegionEqualsAGrabOfTheSameRegion) {
  view_->SetBitmap(test_pictures::Quadrants(640, 480));
  // At 61 percent, the 640 x 480 picture becomes 390.4 x 292.8. The scaling is non-integer and the
  // picture overflows the view.
  view_->SetZoom(61);
  QCoreApplication::processEvents();
  const QRect region(70, 60, 124, 156);
  const QImage copy = view_->Canvas().copy(region);
  const QImage grab =
      view_->ClientArea()->grab(region).toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(copy, grab);
}
