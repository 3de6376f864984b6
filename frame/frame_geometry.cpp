/*
 * Computes the crop frame's geometry from plain numbers. It covers the areas a frame may occupy
 * when resized or dragged, the clamp and drag rules that keep it inside them, the sizing zone of a
 * point, the regions of the ring, the dashes and the grip patch, and the reported rectangle.
 * BoundsArea feeds ClampBounds and, through DragArea, ApplyDragRule. The region functions all
 * build rectangles with Ltrb, and no function keeps state between calls.
 */
#include "frame/frame_geometry.h"

namespace {

// Converts edges to Qt's (x, y, width, height); right and bottom are exclusive, so Ltrb(2, 2, 8,
// 8) is a 6x6 rectangle.
QRect Ltrb(int left, int top, int right, int bottom) {
  return QRect(left, top, right - left, bottom - top);
}

// Half-open test: a point on Left or Top is inside, one on Right or Bottom is not.
bool In(const TRect& r, QPoint p) {
  return p.x() >= r.Left && p.x() < r.Right && p.y() >= r.Top && p.y() < r.Bottom;
}

}  // namespace

TArea BoundsArea(const TFrameSetting& setting) {
  TArea area{0, 0, setting.HostWidth, setting.HostHeight};
  const TRect& limit = setting.LimitRect;
  // The limit is used only when Right and Bottom are both positive; otherwise the area is (0, 0,
  // HostWidth, HostHeight).
  if (limit.Right > 0 && limit.Bottom > 0) {
    area = {limit.Left, limit.Top, limit.Right, limit.Bottom};
  }
  // Example: a 100x80 host with bw 2 gives (-2, -2, 102, 82).
  if (setting.RectStyle == rsInnerFrame) {
    const int bw = setting.BorderWidth;
    area = {area.MinX - bw, area.MinY - bw, area.MaxX + bw, area.MaxY + bw};
  }
  return area;
}

TArea DragArea(const TFrameSetting& setting) {
  TArea area = BoundsArea(setting);
  const int overhang = setting.RectStyle == rsInnerFrame ? setting.BorderWidth : 0;
  // With a limit, the max edges are the limit's own, without the border overhang that BoundsArea
  // adds for the inner style.
  area.MaxX = setting.LimitRect.Right > 0 ? setting.LimitRect.Right : setting.HostWidth + overhang;
  area.MaxY =
      setting.LimitRect.Bottom > 0 ? setting.LimitRect.Bottom : setting.HostHeight + overhang;
  return area;
}

TBounds ClampBounds(TBounds b, const TBounds& current, const TArea& area, bool& clamped) {
  const TBounds requested = b;
  // Minimum edges are enforced whether or not the position changed.
  if (b.Left < area.MinX) b.Left = area.MinX;
  if (b.Top < area.MinY) b.Top = area.MinY;
  // Example: MaxX 100, current Left 10, request Left 60 and Width 50 gives Left 50; when Left is
  // unchanged (a resize from the right), the width is cut below instead.
  if (b.Left != current.Left && b.Left + b.Width > area.MaxX) b.Left = area.MaxX - b.Width;
  if (b.Top != current.Top && b.Top + b.Height > area.MaxY) b.Top = area.MaxY - b.Height;
  if (b.Width != current.Width && b.Left + b.Width > area.MaxX) b.Width = area.MaxX - b.Left;
  if (b.Height != current.Height && b.Top + b.Height > area.MaxY) b.Height = area.MaxY - b.Top;
  clamped = !(b == requested);
  return b;
}

bool ApplyDragRule(QPoint& pointer, QPoint& anchor, const TBounds& frame, const TArea& area) {
  const QPoint unclamped = pointer;
  int x = pointer.x(), y = pointer.y();
  // The frame's new left edge in host coordinates. Example: Left 20, anchor x 5, pointer x -30
  // gives left -15; with MinX 0, x grows by 15 to -15.
  int left = x + frame.Left - anchor.x();
  if (left < area.MinX) {
    x += area.MinX - left;
    left = area.MinX;
  }
  // This runs after the minimum correction, so a frame wider than the area ends flush with MaxX.
  if (left + frame.Width > area.MaxX) x -= left + frame.Width - area.MaxX;
  int top = y + frame.Top - anchor.y();
  if (top < area.MinY) {
    y += area.MinY - top;
    top = area.MinY;
  }
  if (top + frame.Height > area.MaxY) y -= top + frame.Height - area.MaxY;
  if (x == unclamped.x() && y == unclamped.y()) return false;
  const bool wellInside = unclamped.x() > 10 && unclamped.y() > 10 &&
                          unclamped.x() < frame.Width - 10 && unclamped.y() < frame.Height - 10;
  if (wellInside) {
    anchor = unclamped;
    pointer = unclamped;
  } else {
    pointer = QPoint(x, y);
  }
  return true;
}

int SizingZone(QPoint p, int width, int height, int defaultAnswer) {
  TRect top{-10, -10, width + 10, 10};
  TRect bottom{top.Left, top.Top + height, top.Right, top.Bottom + height};
  TRect left{-10, -10, 10, height + 10};
  TRect right{left.Left + width, left.Top, left.Right + width, left.Bottom};
  // For frames under 20 pixels the bands overlap. Example: height 12 gives top.Bottom 10 and
  // bottom.Top 2; after four steps both are 6.
  while (top.Bottom > bottom.Top) {
    ++bottom.Top;
    --top.Bottom;
  }
  while (left.Right > right.Left) {
    --left.Right;
    ++right.Left;
  }
  if (In(bottom, p)) {
    if (In(left, p)) return HTBOTTOMLEFT;
    if (In(right, p)) return HTBOTTOMRIGHT;
    return HTBOTTOM;
  }
  if (In(top, p)) {
    if (In(left, p)) return HTTOPLEFT;
    if (In(right, p)) return HTTOPRIGHT;
    return HTTOP;
  }
  if (In(left, p)) return HTLEFT;
  if (In(right, p)) return HTRIGHT;
  return defaultAnswer;
}

QRegion RingRegion(int width, int height, int bw) {
  // When bw is at least half the width or height, the inner rectangle is empty and the whole
  // rectangle remains.
  return QRegion(Ltrb(0, 0, width, height)) - QRegion(Ltrb(bw, bw, width - bw, height - bw));
}

QRegion DashRegion(int width, int height, int bw, int phase) {
  constexpr int kDash = 6, kPeriod = 12;
  // Example: height 50 shifts the bottom dashes left by 2.
  const int shiftBottom = -(height % kPeriod);
  const int shiftRight = -(width % kPeriod);
  QRegion dashes;
  // Starting one period before phase and stopping one period past the edge also covers the shifted
  // bottom and right rows.
  for (int x = phase - kPeriod; x < width + kPeriod; x += kPeriod) {
    dashes += Ltrb(x, 0, x + kDash, bw);
    dashes += Ltrb(x + shiftBottom, height - bw, x + shiftBottom + kDash, height);
  }
  for (int y = phase - kPeriod; y < height + kPeriod; y += kPeriod) {
    dashes += Ltrb(0, y, bw, y + kDash);
    dashes += Ltrb(width - bw, y + shiftRight, width, y + shiftRight + kDash);
  }
  return dashes;
}

QRegion GripRegion(int width, int height, int bw, QPoint p) {
  const QRect inner = Ltrb(bw, bw, width - bw, height - bw);
  // A 2-pixel ring just inside the border; intersecting it with the 4x4 square around p keeps only
  // the part near the pointer.
  const QRegion band = QRegion(inner) - QRegion(inner.adjusted(2, 2, -2, -2));
  const QRect square = Ltrb(p.x() - 2, p.y() - 2, p.x() + 2, p.y() + 2);
  return RingRegion(width, height, bw) + (band & square);
}

TBounds GrowBack(TBounds b, int bw) {
  if (b.Width < 2 * bw) {
    // Example: bw 2, Width 1 moves Left 3 to the left and makes Width 4, so Left + Width is
    // unchanged.
    b.Left -= 2 * bw - b.Width;
    b.Width = 2 * bw;
  }
  if (b.Height < 2 * bw) {
    b.Top -= 2 * bw - b.Height;
    b.Height = 2 * bw;
  }
  return b;
}

TRect ReportedRect(const TBounds& b, TRectStyle style, int bw) {
  if (style == rsOuterFrame) return {b.Left, b.Top, b.Width, b.Height};
  // Example: bounds (10, 10, 50, 40) with bw 2 give (12, 12, 46, 36).
  return {b.Left + bw, b.Top + bw, b.Width - 2 * bw, b.Height - 2 * bw};
}
