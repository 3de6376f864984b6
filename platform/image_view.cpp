/*
 * Shows a picture at a zoom percentage in a scroll area: centred when the zoomed picture fits the
 * client area, scrolled otherwise. The picture is kept in pyramid_, whose Draw paints it at a
 * scale; the view renders into a cached canvas that Invalidate marks stale and paintEvent copies
 * from, so partial repaints reuse one rendering. UpdateScrollBars chooses the bars and their
 * ranges from the zoomed size, and settling_ marks changes the view makes itself, so the resizes
 * and scrolls they cause neither recompute the bars again nor report OnViewChange.
 */
#include "platform/image_view.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "platform/image_io.h"

namespace {

// Sets a flag for the lifetime of a scope and restores its earlier value after it.
class FlagScope {
 public:
  // Restoring the saved value keeps nested scopes right: SetZoom sets the flag around a call to
  // UpdateScrollBars, which sets it too, and it stays set until the outer scope ends.
  explicit FlagScope(bool& flag) : flag_(flag), saved_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = saved_; }

 private:
  bool& flag_;
  bool saved_;
};

}  // namespace

TImageEnView::TImageEnView(QWidget* parent)
    : QAbstractScrollArea(parent), io_(std::make_unique<TImageEnIO>(this)) {
  setFrameStyle(QFrame::NoFrame);
  background_ = palette().color(QPalette::Window);
  // paintEvent covers every pixel it is asked for from the canvas, so Qt need not erase the area
  // first.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setAutoFillBackground(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

TImageEnView::~TImageEnView() = default;

TImageEnIO& TImageEnView::IO() {
  return *io_;
}

// The bars come before Invalidate, so the canvas is rendered at the client size the new bars
// leave.
void TImageEnView::SetBitmap(const QImage& picture) {
  pyramid_.SetPicture(picture);
  UpdateScrollBars();
  Invalidate();
  if (OnImageChange) OnImageChange();
}

// Keeps the old picture at the top-left, fills any new area with the background, and leaves an
// empty picture when either side is 0 or less.
void TImageEnView::SetBitmapSize(int width, int height) {
  QImage resized;
  if (width > 0 && height > 0) {
    resized = QImage(width, height, QImage::Format_RGB32);
    resized.fill(background_);
    QPainter painter(&resized);
    painter.drawImage(0, 0, Bitmap());
  }
  SetBitmap(resized);
}

void TImageEnView::SetZoom(double zoom) {
  // Written as a negation so that NaN is rejected as well.
  if (!(zoom > 0)) return;
  // The picture point under the centre of the client area stays there.
  const QSize client = viewport()->size();
  const QRect before = PictureRect();
  const double oldScale = zoom_ / 100;
  // With zoom 100, a 400-wide client and the picture scrolled so its left is at -100, the centre
  // point is x 300; at zoom 200 the scroll value becomes 300 * 2 - 200 = 400.
  const double pointX = (client.width() / 2.0 - before.left()) / oldScale;
  const double pointY = (client.height() / 2.0 - before.top()) / oldScale;
  zoom_ = zoom;
  UpdateScrollBars();
  {
    FlagScope settling(settling_);
    const double scale = zoom_ / 100;
    const QSize after = viewport()->size();
    horizontalScrollBar()->setValue(
        static_cast<int>(std::lround(pointX * scale - after.width() / 2.0)));
    verticalScrollBar()->setValue(
        static_cast<int>(std::lround(pointY * scale - after.height() / 2.0)));
  }
  Invalidate();
  if (OnViewChange) OnViewChange();
}

void TImageEnView::SetBackground(const QColor& colour) {
  background_ = colour;
  Invalidate();
}

int TImageEnView::ViewX() const {
  return horizontalScrollBar()->value();
}

int TImageEnView::ViewY() const {
  return verticalScrollBar()->value();
}

void TImageEnView::SetViewXY(int x, int y) {
  const QPoint before(ViewX(), ViewY());
  {
    FlagScope settling(settling_);
    horizontalScrollBar()->setValue(x);
    verticalScrollBar()->setValue(y);
  }
  // setValue clamps to the bar's range, so OnViewChange fires only when the view really moved.
  if (QPoint(ViewX(), ViewY()) != before && OnViewChange) OnViewChange();
}

QSize TImageEnView::ZoomedSize() const {
  const QImage& picture = Bitmap();
  if (picture.isNull()) return {0, 0};
  const double scale = zoom_ / 100;
  // At least one pixel each way, so a tiny zoom still shows something.
  return {std::max(1, static_cast<int>(std::lround(picture.width() * scale))),
          std::max(1, static_cast<int>(std::lround(picture.height() * scale)))};
}

QRect TImageEnView::PictureRect() const {
  const QSize zoomed = ZoomedSize();
  const QSize client = viewport()->size();
  const int left =
      zoomed.width() <= client.width() ? (client.width() - zoomed.width()) / 2 : -ViewX();
  const int top =
      zoomed.height() <= client.height() ? (client.height() - zoomed.height()) / 2 : -ViewY();
  return {QPoint(left, top), zoomed};
}

void TImageEnView::UpdateScrollBars() {
  FlagScope settling(settling_);
  const QSize zoomed = ZoomedSize();
  // Which bars are needed follows from the whole area: a bar takes room from the other axis.
  const QSize whole = contentsRect().size();
  // A bar wanted on one axis takes its width from the other: with a 500 by 400 area, bars 16 wide
  // and a 600 by 390 picture, the horizontal bar leaves 384, so the vertical one is needed too.
  const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  bool horizontal = zoomed.width() > whole.width();
  bool vertical = zoomed.height() > whole.height();
  if (horizontal && !vertical) vertical = zoomed.height() > whole.height() - extent;
  if (vertical && !horizontal) horizontal = zoomed.width() > whole.width() - extent;
  const auto policy = [](bool on) { return on ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff; };
  if (horizontalScrollBarPolicy() != policy(horizontal) ||
      verticalScrollBarPolicy() != policy(vertical)) {
    setHorizontalScrollBarPolicy(policy(horizontal));
    setVerticalScrollBarPolicy(policy(vertical));
    // Lays the viewport out now, visible or not, so the client area is final when this returns.
    QEvent layout(QEvent::LayoutRequest);
    // Sent straight to the base class's handler, so the layout happens now rather than when the
    // event loop runs.
    QAbstractScrollArea::event(&layout);
  }
  const QSize client = viewport()->size();
  // The scroll value is the picture's offset, from 0 up to the part that does not fit.
  horizontalScrollBar()->setRange(0, std::max(0, zoomed.width() - client.width()));
  horizontalScrollBar()->setPageStep(std::max(1, client.width()));
  horizontalScrollBar()->setSingleStep(std::max(1, client.width() / 10));
  verticalScrollBar()->setRange(0, std::max(0, zoomed.height() - client.height()));
  verticalScrollBar()->setPageStep(std::max(1, client.height()));
  verticalScrollBar()->setSingleStep(std::max(1, client.height() / 10));
}

void TImageEnView::Invalidate() {
  canvasValid_ = false;
  viewport()->update();
}

const QImage& TImageEnView::Canvas() const {
  if (!canvasValid_) RenderCanvas();
  return canvas_;
}

void TImageEnView::RenderCanvas() const {
  const QSize client = viewport()->size();
  // A new canvas is allocated only when the client size changed.
  if (canvas_.size() != client) canvas_ = QImage(client, QImage::Format_RGB32);
  canvas_.fill(background_);
  if (!Bitmap().isNull() && !client.isEmpty()) {
    QPainter painter(&canvas_);
    pyramid_.Draw(painter, PictureRect().topLeft(), zoom_ / 100);
  }
  canvasValid_ = true;
}

void TImageEnView::paintEvent(QPaintEvent* event) {
  const QImage& canvas = Canvas();
  QPainter painter(viewport());
  const QRect area = event->rect();
  painter.drawImage(area.topLeft(), canvas, area);
}

void TImageEnView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Resizes caused by UpdateScrollBars's own layout are skipped, which would otherwise recurse
  // into it.
  if (!settling_) UpdateScrollBars();
  Invalidate();
}

// A press is taken, so that the release of the same button comes back to the view.
void TImageEnView::mousePressEvent(QMouseEvent* event) {
  event->accept();
}

void TImageEnView::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  const QPoint at = event->position().toPoint();
  if (OnMouseUp) OnMouseUp(event->button(), event->modifiers(), at.x(), at.y());
}

// Nothing is scrolled in place; the canvas is rendered anew at the new offset.
void TImageEnView::scrollContentsBy(int, int) {
  Invalidate();
  if (!settling_ && OnViewChange) OnViewChange();
}
