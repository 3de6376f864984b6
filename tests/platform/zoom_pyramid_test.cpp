/*
 * Tests the zoom pyramid, a chain of pictures in which each level is the one before halved, down
 * to one pixel. It checks how a level is halved, which level is chosen for a drawing scale, and
 * how Draw renders: an exact copy at scale one, an average over every source pixel when reducing,
 * and interpolation when enlarging. SetPicture rebuilds the levels, and LevelFor and Level read
 * them afterwards.
 */
#include "platform/zoom_pyramid.h"

#include <gtest/gtest.h>
#include <QPainter>
#include <algorithm>

#include "test_pictures.h"

TEST(ZoomPyramid, HalvingTakesTheRoundedMeanOfEachBlockAndRepeatsAnOddEdge) {
  QImage picture(3, 2, QImage::Format_RGB32);
  picture.setPixel(0, 0, qRgb(0, 10, 255));
  picture.setPixel(1, 0, qRgb(1, 20, 255));
  picture.setPixel(0, 1, qRgb(2, 30, 0));
  picture.setPixel(1, 1, qRgb(2, 41, 0));
  picture.setPixel(2, 0, qRgb(100, 7, 9));
  picture.setPixel(2, 1, qRgb(200, 8, 10));
  const QImage half = HalvePicture(picture);
  ASSERT_EQ(half.size(), QSize(2, 1));
  EXPECT_EQ(half.pixel(0, 0), qRgb(1, 25, 128));  // (0+1+2+2)/4 = 1.25, (10+20+30+41)/4 = 25.25
  EXPECT_EQ(half.pixel(1, 0), qRgb(150, 8, 10));  // the odd column is its own neighbour
}

// The level's own scale is scale * 2^level, and it must fall in (0.5, 1]. For 0.51 that is level
// 0. For 0.5 it is level 1, since 0.5 * 2 = 1. For 0.01 it is level 6, since 0.01 * 64 = 0.64.
// Scales above 1 stay at level 0.
TEST(ZoomPyramid, EachDrawUsesTheLevelWhoseOwnScaleLiesInHalfToOne) {
  TZoomPyramid pyramid;
  pyramid.SetPicture(test_pictures::Noise(1000, 800));
  struct Case {
    double scale;
    int level;
  };
  const Case cases[] = {{4.0, 0}, {1.0, 0},  {0.97, 0}, {0.51, 0}, {0.5, 1},
                        {0.3, 1}, {0.25, 2}, {0.2, 2},  {0.01, 6}};
  for (const auto& c : cases) EXPECT_EQ(pyramid.LevelFor(c.scale), c.level) << c.scale;
  EXPECT_EQ(pyramid.Level(2).size(), QSize(250, 200));
  // A one-pixel level is the last one.
  pyramid.SetPicture(test_pictures::Noise(4, 1));
  // Noise(4, 1) has levels 4 x 1, 2 x 1 and 1 x 1, so a tiny scale stops at index 2.
  EXPECT_EQ(pyramid.LevelFor(0.001), 2);
}

TEST(ZoomPyramid, AtScaleOneOnWholePixelsThePixelsAreCopiedUnchanged) {
  TZoomPyramid pyramid;
  const QImage picture = test_pictures::Noise(40, 30);
  pyramid.SetPicture(picture);
  QImage target(60, 50, QImage::Format_RGB32);
  target.fill(Qt::black);
  QPainter painter(&target);
  pyramid.Draw(painter, QPointF(7, 9), 1.0);
  painter.end();
  EXPECT_EQ(target.copy(7, 9, 40, 30), picture);
  EXPECT_EQ(target.pixel(6, 9), qRgb(0, 0, 0));
}

TEST(ZoomPyramid, AReductionAveragesEverySourcePixel) {
  // One-pixel black and white stripes: a filter that skips pixels shows stripes or one colour,
  // an averaging one shows mid-grey everywhere.
  QImage stripes(256, 256, QImage::Format_RGB32);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x)
      stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
  }
  TZoomPyramid pyramid;
  pyramid.SetPicture(stripes);
  for (double scale : {0.5, 0.37, 0.25, 0.1}) {
    QImage target(100, 100, QImage::Format_RGB32);
    target.fill(Qt::red);
    QPainter painter(&target);
    pyramid.Draw(painter, QPointF(0, 0), scale);
    painter.end();
    // Edge pixels may blend with the red fill, so they are skipped. At 0.37 the picture covers 256
    // * 0.37 = 94.72 → 94 pixels, so x runs from 1 to 91. Alternating 0 and 255 average to 127.5.
    const int inside = std::min(100, static_cast<int>(256 * scale)) - 2;
    for (int x = 1; x < inside; ++x) {
      EXPECT_NEAR(qRed(target.pixel(x, 5)), 128, 3) << "scale " << scale << " x " << x;
    }
  }
}

// Scaled by 10, the two pixel centres land at x = 5 and x = 15. The row between them must not
// fall, and at least 6 of its 10 values must lie strictly between the two colours.
TEST(ZoomPyramid, AnEnlargementInterpolatesBetweenNeighbours) {
  QImage picture(2, 1, QImage::Format_RGB32);
  picture.setPixel(0, 0, qRgb(0, 0, 0));
  picture.setPixel(1, 0, qRgb(200, 200, 200));
  TZoomPyramid pyramid;
  pyramid.SetPicture(picture);
  QImage target(20, 10, QImage::Format_RGB32);
  QPainter painter(&target);
  pyramid.Draw(painter, QPointF(0, 0), 10.0);
  painter.end();
  // Smooth: the row climbs through intermediate values between the two pixel centres.
  int previous = -1;
  int intermediate = 0;
  for (int x = 5; x < 15; ++x) {
    const int value = qRed(target.pixel(x, 5));
    EXPECT_GE(value, previous);
    previous = value;
    if (value > 10 && value < 190) ++intermediate;
  }
  EXPECT_GE(intermediate, 6);
}

TEST(ZoomPyramid, LevelsGoDownToOnePixel) {
  TZoomPyramid pyramid;
  pyramid.SetPicture(test_pictures::Noise(10, 3));
  // Each level's size is half the one before, rounded up.
  ASSERT_EQ(pyramid.LevelCount(), 5);  // 10 x 3, 5 x 2, 3 x 1, 2 x 1, 1 x 1
  EXPECT_EQ(pyramid.Level(2).size(), QSize(3, 1));
  EXPECT_EQ(pyramid.Level(4).size(), QSize(1, 1));
  EXPECT_EQ(pyramid.Level(1), HalvePicture(pyramid.Level(0)));
  // An empty picture still leaves one level, and every scale maps to it.
  pyramid.SetPicture(QImage());
  EXPECT_EQ(pyramid.LevelCount(), 1);
  EXPECT_EQ(pyramid.LevelFor(0.1), 0);
}
