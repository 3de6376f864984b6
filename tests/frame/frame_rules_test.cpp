// The frame's geometry and colour rules as tables of numbers.
#include <gtest/gtest.h>

#include "frame/frame_colors.h"
#include "frame/frame_geometry.h"

namespace {

TEST(FrameColours, ShadesFollowTheColourTint) {
  EXPECT_EQ(Tint(clRed), 0x7F7F00);
  EXPECT_EQ(Tint(clGray), 0);
  const TShades red = {0x8080FF, 0x6161E0, 0x4848C7, 0x3131B0, 0x010180};
  EXPECT_EQ(ActiveShades(clRed, clRed), red);
  EXPECT_EQ(ActiveShades(clWhite, clWhite), kBaseShades);
  // A grey has no tint, so the inactive set takes the fixed amount $202020.
  const TShades grey = {0xDFDFDF, 0xC0C0C0, 0xA7A7A7, 0x909090, 0x606060};
  EXPECT_EQ(InactiveShades(clGray), grey);
  EXPECT_EQ(InactiveShades(clNone), grey);
  // A colour with a tint uses it: blue has (max - channel) / 2 = $7F in red and green.
  EXPECT_EQ(InactiveShades(0xFF0000)[0], 0xFF8080);
}

TEST(FrameColours, DarkenNeverWrapsBelowZero) {
  struct Case {
    TColor colour, amount, expected;
  } cases[] = {
      {0xFFFFFF, 0x505050, 0xAFAFAF}, {0x808080, 0x505050, 0x303030},
      {0x000030, 0x000050, 0x000020},  // below the amount: amount - channel, being smaller
      {0x000020, 0x000050, 0x000000},  // below the amount and amount - channel not smaller
      {0x102030, 0x000000, 0x102030},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Darken(c.colour, c.amount), c.expected) << std::hex << c.colour;
  }
}

TEST(FrameColours, SystemColoursResolveToRgb) {
  EXPECT_EQ(ColorToRGB(clRed), clRed);
  EXPECT_EQ(ColorToRGB(clNone), clNone);
  EXPECT_GE(ColorToRGB(clBtnFace), 0);
  EXPECT_LE(ColorToRGB(clBtnFace), 0xFFFFFF);
}

TEST(FrameBoundsRule, ClampsOnlyWhatChanges) {
  const TFrameSetting inner{400, 300, {}, rsInnerFrame, 2};
  const TFrameSetting outer{400, 300, {}, rsOuterFrame, 2};
  const TFrameSetting limited{400, 300, {50, 40, 200, 220}, rsOuterFrame, 2};
  EXPECT_EQ(BoundsArea(inner), (TArea{-2, -2, 402, 302}));
  EXPECT_EQ(BoundsArea(limited), (TArea{50, 40, 200, 220}));
  struct Case {
    const char* what;
    TFrameSetting setting;
    TBounds current, requested, expected;
    bool clamped;
  } cases[] = {
      {"left beyond the host, inner",
       inner,
       {10, 10, 80, 80},
       {-50, 10, 80, 80},
       {-2, 10, 80, 80},
       true},
      {"left beyond the host, outer",
       outer,
       {10, 10, 80, 80},
       {-50, 10, 80, 80},
       {0, 10, 80, 80},
       true},
      {"width past the right edge is cut",
       inner,
       {100, 10, 80, 80},
       {100, 10, 1000, 80},
       {100, 10, 302, 80},
       true},
      {"a smaller width applies",
       inner,
       {100, 10, 80, 80},
       {100, 10, 50, 80},
       {100, 10, 50, 80},
       false},
      {"a move past the right edge stops at it",
       outer,
       {10, 10, 80, 80},
       {350, 250, 80, 80},
       {320, 220, 80, 80},
       true},
      {"a frame already too large stays",
       outer,
       {100, 10, 400, 80},
       {100, 20, 400, 80},
       {100, 20, 400, 80},
       false},
      {"the limit rectangle replaces the host",
       limited,
       {60, 60, 80, 80},
       {10, 10, 80, 80},
       {50, 40, 80, 80},
       true},
  };
  for (const Case& c : cases) {
    bool clamped = !c.clamped;
    const TBounds got = ClampBounds(c.requested, c.current, BoundsArea(c.setting), clamped);
    EXPECT_EQ(got, c.expected) << c.what;
    EXPECT_EQ(clamped, c.clamped) << c.what;
  }
}

TEST(FrameDragRule, StopsAtTheEdgeOnlyNearTheFrameEdge) {
  const TArea area = DragArea({400, 300, {}, rsOuterFrame, 2});
  struct Case {
    const char* what;
    TBounds frame;
    QPoint anchor, pointer;
    bool clamped;
    QPoint expectedPointer, expectedAnchor;
    int expectedLeft, expectedTop;  // where SetBounds then puts the frame
  } cases[] = {
      {"free move", {100, 100, 80, 60}, {40, 30}, {50, 35}, false, {50, 35}, {40, 30}, 110, 105},
      {"past the edge, pointer well inside: no move",
       {5, 100, 80, 60},
       {40, 30},
       {20, 30},
       true,
       {20, 30},
       {20, 30},
       5,
       100},
      {"diagonal against the edge does not slide",
       {5, 100, 80, 60},
       {40, 30},
       {20, 40},
       true,
       {20, 40},
       {20, 40},
       5,
       100},
      {"past the edge, pointer near the frame edge: flush",
       {5, 100, 80, 60},
       {5, 30},
       {-10, 30},
       true,
       {0, 30},
       {5, 30},
       0,
       100},
      {"past the bottom right, near the corner: flush",
       {300, 230, 80, 60},
       {75, 55},
       {100, 70},
       true,
       {95, 65},
       {75, 55},
       320,
       240},
  };
  for (const Case& c : cases) {
    QPoint pointer = c.pointer, anchor = c.anchor;
    EXPECT_EQ(ApplyDragRule(pointer, anchor, c.frame, area), c.clamped) << c.what;
    EXPECT_EQ(pointer, c.expectedPointer) << c.what;
    EXPECT_EQ(anchor, c.expectedAnchor) << c.what;
    EXPECT_EQ(pointer.x() + c.frame.Left - anchor.x(), c.expectedLeft) << c.what;
    EXPECT_EQ(pointer.y() + c.frame.Top - anchor.y(), c.expectedTop) << c.what;
  }
  // The inner style lets the border overhang at the minimum edges and, without a limit
  // rectangle, at the maximum edges too; a limit rectangle's maximum edges hold exactly.
  EXPECT_EQ(DragArea({400, 300, {}, rsInnerFrame, 2}), (TArea{-2, -2, 402, 302}));
  EXPECT_EQ(DragArea({400, 300, {0, 0, 400, 300}, rsInnerFrame, 2}), (TArea{-2, -2, 400, 300}));
}

TEST(FrameSizingZones, BandsAroundEachEdge) {
  struct Case {
    QPoint point;
    int width, height, expected;
  } cases[] = {
      {{0, 0}, 80, 60, HTTOPLEFT},
      {{40, 0}, 80, 60, HTTOP},
      {{79, 0}, 80, 60, HTTOPRIGHT},
      {{0, 30}, 80, 60, HTLEFT},
      {{79, 30}, 80, 60, HTRIGHT},
      {{0, 59}, 80, 60, HTBOTTOMLEFT},
      {{40, 59}, 80, 60, HTBOTTOM},
      {{79, 59}, 80, 60, HTBOTTOMRIGHT},
      {{9, 30}, 80, 60, HTLEFT},
      {{10, 30}, 80, 60, HTCLIENT},
      {{40, 49}, 80, 60, HTCLIENT},
      {{40, 50}, 80, 60, HTBOTTOM},
      // A small frame: opposite bands are shrunk until they meet in the middle.
      {{6, 5}, 12, 12, HTTOPRIGHT},
      {{5, 6}, 12, 12, HTBOTTOMLEFT},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SizingZone(c.point, c.width, c.height, HTCLIENT), c.expected)
        << c.point.x() << "," << c.point.y() << " in " << c.width << "x" << c.height;
  }
}

// Whether the ring pixel (x, y) of a w x h frame lies on a dash at phase p: dashes of 6 every 12
// pixels start at p along the top and left edges, shifted by (h mod 12) along the bottom edge and
// by (w mod 12) along the right edge.
bool OnDash(int x, int y, int w, int h, int bw, int p) {
  const auto dash = [](int offset) { return ((offset % 12) + 12) % 12 < 6; };
  return (y < bw && dash(x - p)) || (y >= h - bw && dash(x + h % 12 - p)) ||
         (x < bw && dash(y - p)) || (x >= w - bw && dash(y + w % 12 - p));
}

TEST(FrameRunningDashes, DashesMoveWithThePhase) {
  const int w = 30, h = 20, bw = 2;
  const QRegion ring = RingRegion(w, h, bw);
  for (int phase : {0, 1, 6, 11, 12}) {
    const QRegion dashes = DashRegion(w, h, bw, phase);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (!ring.contains(QPoint(x, y))) continue;
        EXPECT_EQ(dashes.contains(QPoint(x, y)), OnDash(x, y, w, h, bw, phase))
            << "phase " << phase << " at " << x << "," << y;
      }
    }
  }
  // A few pixels by hand: phase 0 starts the top dash at 0, phase 11 one pixel left of it; the
  // bottom edge is shifted left by 20 mod 12 = 8 and the right edge up by 30 mod 12 = 6.
  EXPECT_TRUE(DashRegion(w, h, bw, 0).contains(QPoint(5, 0)));
  EXPECT_FALSE(DashRegion(w, h, bw, 11).contains(QPoint(5, 0)));
  EXPECT_TRUE(DashRegion(w, h, bw, 0).contains(QPoint(4, 19)));
  EXPECT_FALSE(DashRegion(w, h, bw, 0).contains(QPoint(3, 19)));
  EXPECT_TRUE(DashRegion(w, h, bw, 0).contains(QPoint(29, 6)));
  EXPECT_FALSE(DashRegion(w, h, bw, 0).contains(QPoint(29, 5)));
  EXPECT_EQ(DashRegion(w, h, bw, 12) & ring, DashRegion(w, h, bw, 0) & ring);
}

TEST(FrameShape, RingGripAndGrowBack) {
  const QRegion ring = RingRegion(20, 10, 1);
  EXPECT_TRUE(ring.contains(QPoint(0, 0)));
  EXPECT_TRUE(ring.contains(QPoint(19, 9)));
  EXPECT_FALSE(ring.contains(QPoint(1, 1)));
  // The grip adds the 2-pixel band inside the ring near the pointer, nothing further in.
  const QRegion grip = GripRegion(20, 10, 1, QPoint(10, 1));
  EXPECT_TRUE(grip.contains(QPoint(10, 1)));
  EXPECT_TRUE(grip.contains(QPoint(9, 2)));
  EXPECT_FALSE(grip.contains(QPoint(10, 3)));
  EXPECT_FALSE(grip.contains(QPoint(13, 1)));
  EXPECT_EQ(RingRegion(4, 4, 2), QRegion(0, 0, 4, 4));
  // Too small for its border: grows to 2 x bw, right and bottom edges kept.
  EXPECT_EQ(GrowBack({100, 50, 3, 1}, 2), (TBounds{99, 47, 4, 4}));
  EXPECT_EQ(GrowBack({100, 50, 30, 10}, 2), (TBounds{100, 50, 30, 10}));
}

TEST(FrameReportedRect, InnerStyleReportsTheAreaInsideTheBorder) {
  const TBounds bounds{68, 58, 135, 113};
  EXPECT_EQ(ReportedRect(bounds, rsInnerFrame, 2), (TRect{70, 60, 131, 109}));
  EXPECT_EQ(ReportedRect(bounds, rsOuterFrame, 2), (TRect{68, 58, 135, 113}));
}

}  // namespace
