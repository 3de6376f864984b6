// The crop frame's geometry rules as plain functions of numbers: the movement area, the clamp
// that keeps a frame inside it, the drag rule, the sizing bands of the hit test, the ring and
// the running dashes, the grip patch and the grow-back of a frame smaller than its border.
//
// Coordinates: "frame" points have their origin at the frame's outer top-left corner; bounds
// and areas are in the host's client coordinates.
#pragma once

#include <QPoint>
#include <QRegion>

#include "frame/frame_types.h"

// A frame's outer bounds in host coordinates.
struct TBounds {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  friend bool operator==(const TBounds&, const TBounds&) = default;
};

// The area a frame's bounds must stay in (max edges exclusive).
struct TArea {
  int MinX = 0;
  int MinY = 0;
  int MaxX = 0;
  int MaxY = 0;
  friend bool operator==(const TArea&, const TArea&) = default;
};

// What the geometry rules need to know of a frame and its host.
struct TFrameSetting {
  int HostWidth = 0;  // host client size
  int HostHeight = 0;
  TRect LimitRect;  // all zero: no limit
  TRectStyle RectStyle = rsOuterFrame;
  int BorderWidth = 2;
};

// The bounds rule's area: the host's client area or LimitRect (when its Right and Bottom are
// both positive), grown by the border width on every side for the inner style.
TArea BoundsArea(const TFrameSetting& setting);

// The drag rule's area: minimum edges as BoundsArea; each maximum edge is LimitRect's when
// positive, else the host's client size (plus the border width for the inner style).
TArea DragArea(const TFrameSetting& setting);

// Clamps requested bounds into the area. A position is cut only where it changes from `current`
// and a size only where it changes, so a frame that is already too large stays as it is.
// `clamped` tells whether any value was changed.
TBounds ClampBounds(TBounds requested, const TBounds& current, const TArea& area, bool& clamped);

// The drag rule for one pointer step. `pointer` is the proposed pointer position in frame
// coordinates, `anchor` the point where the drag began; `frame` the current bounds. The pointer
// is moved so that the frame stays inside the area; when that was needed while the pointer was
// more than 10 pixels inside every edge of the frame, the step is cancelled instead: the anchor
// becomes the unclamped pointer, so the frame does not move and later steps measure from there.
// Returns whether the area forced a change (the frame's Clamped state).
bool ApplyDragRule(QPoint& pointer, QPoint& anchor, const TBounds& frame, const TArea& area);

// The sizing zone of a point in frame coordinates of a frame of the given size: one of HTLEFT to
// HTBOTTOMRIGHT when the point lies in a 10-pixel band around an edge (bands of opposite edges
// are shrunk until they no longer overlap), else `defaultAnswer`.
int SizingZone(QPoint point, int width, int height, int defaultAnswer);

// (0, 0, width, height) and (bw, bw, width - bw, height - bw) as regions, and their difference.
QRegion RingRegion(int width, int height, int borderWidth);

// The running style's dashes for a phase: 6-pixel dashes every 12 pixels along each edge, the
// bottom edge's shifted left by (height mod 12), the right edge's up by (width mod 12).
QRegion DashRegion(int width, int height, int borderWidth, int phase);

// The ring plus the part of a 2-pixel band just inside it that lies within 2 pixels of (x, y):
// the larger grab area of a one-pixel border near the pointer.
QRegion GripRegion(int width, int height, int borderWidth, QPoint pointer);

// A frame whose size is below twice its border width grows to that size, keeping its right and
// bottom edges.
TBounds GrowBack(TBounds bounds, int borderWidth);

// The frame's reported rectangle: its outer bounds, or the area inside the border for the inner
// style; Right and Bottom hold the WIDTH and HEIGHT, not the edges.
TRect ReportedRect(const TBounds& bounds, TRectStyle style, int borderWidth);
