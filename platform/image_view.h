// TImageEnView: a picture shown at a zoom, with scroll bars when the zoomed picture is larger than
// the view, standing for the image library's view control.
//
// The view keeps the pixels it displays in a buffer of its client area's size (the drawing
// surface, Canvas()); painting only copies that buffer to the screen, so reading the surface gives
// exactly the pixels on screen, and a copy of a region of it touches only that region's pixels.
// The buffer is redrawn, from the picture's zoom pyramid and only for the visible region, after a
// change of the picture, the zoom, the scroll position or the size, the first time it is painted
// or read.
//
// Geometry: the client area is the viewport (the scroll bars lie outside it), and child controls
// that lie over the picture, such as a crop frame, belong on ClientArea(). A zoomed picture
// narrower (shorter) than the client area is centred on that axis; a wider one is scrolled, the
// scroll position being the client area's left (top) in zoomed-picture pixels.
//
// Events fire only when set: OnViewChange after a change of the zoom or of the scroll position,
// OnImageChange after the picture changed, OnMouseUp when a mouse button is released over the
// client area (client coordinates).
#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QImage>
#include <functional>
#include <memory>

#include "platform/zoom_pyramid.h"

class TImageEnIO;

class TImageEnView : public QAbstractScrollArea {
 public:
  explicit TImageEnView(QWidget* parent = nullptr);
  ~TImageEnView() override;

  // The view's reader/writer: loads into and saves from this view's picture.
  TImageEnIO& IO();

  // The picture, Format_RGB32 (null when there is none).
  const QImage& Bitmap() const { return pyramid_.Picture(); }
  // Replaces the picture (converted to Format_RGB32); fires OnImageChange.
  void SetBitmap(const QImage& picture);
  // Gives the picture exactly this size: what lies inside both sizes is kept at the top left, new
  // pixels take the background colour. Fires OnImageChange.
  void SetBitmapSize(int width, int height);

  // The zoom as a percentage (100: one screen pixel per picture pixel); 100 at creation.
  double Zoom() const { return zoom_; }
  // A value of 0 or less is ignored; any other value redraws at that zoom, keeping the picture
  // point at the centre of the client area where it is, and fires OnViewChange.
  void SetZoom(double zoom);

  // The colour around the picture (default: the palette's window colour).
  QColor Background() const { return background_; }
  void SetBackground(const QColor& colour);

  // The scroll position in zoomed-picture pixels; setting it clamps it to the scroll ranges and
  // fires OnViewChange once when the position changed.
  int ViewX() const;
  int ViewY() const;
  void SetViewXY(int x, int y);

  // The client area: the control's drawing area inside the scroll bars.
  QWidget* ClientArea() const { return viewport(); }
  // The drawing surface: the client area's pixels exactly as displayed (Format_RGB32).
  const QImage& Canvas() const;
  // The client-area rectangle covered by the zoomed picture.
  QRect PictureRect() const;

  std::function<void()> OnViewChange;
  std::function<void()> OnImageChange;
  std::function<void(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)> OnMouseUp;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  // The zoomed picture's size in whole screen pixels.
  QSize ZoomedSize() const;
  // Sets the scroll ranges for the zoomed size and the client area's size; changing them
  // may change the client area, and so it settles them again until nothing moves.
  void UpdateScrollBars();
  void Invalidate();
  void RenderCanvas() const;

  TZoomPyramid pyramid_;
  std::unique_ptr<TImageEnIO> io_;
  double zoom_ = 100;
  QColor background_;
  bool settling_ = false;  // scroll changes made while settling the ranges are not view changes
  mutable QImage canvas_;
  mutable bool canvasValid_ = false;
};
