// The crop frame's value types: its style enumerations, colours as $00BBGGRR numbers, rectangles
// as (Left, Top, Right, Bottom) and the hit-test codes of its sizing zones.
//
// Rectangles have exclusive right and bottom edges, except where a function says that Right and
// Bottom carry a width and a height (the frame's reported rectangle).
#pragma once

#include <QRect>
#include <cstdint>

// Value order is the stored order.
enum TFrameStyle { fsWindow = 0, fsFlat = 1, fsRunning = 2 };
enum TFrameBorderStyle { fbsSizeable = 0, fbsFixed = 1 };
enum TRectStyle { rsInnerFrame = 0, rsOuterFrame = 1 };

// A colour as $00BBGGRR; negative values are system colour constants ($80000000 + index) that
// are resolved to RGB when assigned.
using TColor = std::int32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clGray = 0x808080;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clBtnFace = static_cast<TColor>(0x8000000F);

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  QRect ToQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
  static TRect FromQRect(const QRect& r) {
    return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
  }
  friend bool operator==(const TRect&, const TRect&) = default;
};

// Answers of the frame's hit test; 10 to 17 are the sizing zones.
enum THitTest {
  HTNOWHERE = 0,
  HTCLIENT = 1,
  HTSIZE = 4,
  HTLEFT = 10,
  HTRIGHT = 11,
  HTTOP = 12,
  HTTOPLEFT = 13,
  HTTOPRIGHT = 14,
  HTBOTTOM = 15,
  HTBOTTOMLEFT = 16,
  HTBOTTOMRIGHT = 17
};
inline bool IsSizingCode(int code) {
  return code >= HTLEFT && code <= HTBOTTOMRIGHT;
}
