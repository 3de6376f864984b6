/*
 * A Qt widget that draws a border ring around a client widget on the same host and lets the user
 * move it, resize it and activate it with the mouse. Its shape is a mask built from the ring
 * region; whenever the frame moves or resizes, the part of the ring left behind on the host is
 * repainted, and Synchronise places the client inside the border. A shared TFrameList handles
 * cascading of new frames, naming, the single active frame, the grip frame and the host's saved
 * cursor. Mouse events go through HitTest: sizing codes start an interactive resize from snapshot
 * bounds, and other events go through ButtonMessage to MouseDown, MouseMove and MouseUp, which
 * drag the frame with SetBounds clamped to the host. The shapePending_ flag defers a reshape to
 * the first paint, hit test or queued step that needs it.
 */
#include "frame/a_frame.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "frame/frame_list.h"

namespace {

constexpr int kInitialSize = 80;
constexpr int kFirstPosition = 10;
constexpr int kRunningPeriod = 12;

// Right and bottom are exclusive: Ltrb(0, 0, 10, 1) is the 10×1 top row.
QRect Ltrb(int left, int top, int right, int bottom) {
  return QRect(left, top, right - left, bottom - top);
}

TShiftState ShiftOf(const QMouseEvent* event) {
  return {event->buttons(), event->modifiers(), event->type() == QEvent::MouseButtonDblClick};
}

// Qt::BlankCursor stands for "no sizing cursor", and callers test for it.
Qt::CursorShape SizingCursor(int code) {
  switch (code) {
    case HTLEFT:
    case HTRIGHT:
      return Qt::SizeHorCursor;
    case HTTOP:
    case HTBOTTOM:
      return Qt::SizeVerCursor;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
      return Qt::SizeFDiagCursor;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
      return Qt::SizeBDiagCursor;
    default:
      return Qt::BlankCursor;  // none
  }
}

// Empty strips from tiny frames are skipped.
void FillLine(QPainter& painter, const QRect& line, TColor color) {
  if (line.width() > 0 && line.height() > 0) painter.fillRect(line, ToQColor(color));
}

// A bevel with end points excluded as a one-pixel pen draws it: (r-2, t) -> (l, t) -> (l, b-1)
// in c1, then (l, b-1) -> (r-1, b-1) -> (r-1, t-1) in c2.
void Bevel(QPainter& painter, int l, int t, int r, int b, TColor c1, TColor c2) {
  // For Bevel(0, 0, 10, 8): c1 covers top row x 1..8 and left column y 0..6; c2 covers bottom row
  // 7 x 0..8 and right column 9 y 0..7.
  FillLine(painter, Ltrb(l + 1, t, r - 1, t + 1), c1);
  FillLine(painter, Ltrb(l, t, l + 1, b - 1), c1);
  FillLine(painter, Ltrb(l, b - 1, r - 1, b), c2);
  FillLine(painter, Ltrb(r - 1, t, r, b), c2);
}

// The free number N for a new frame's name "Frame" + N.
int FreeFrameNumber(const std::vector<TAFrame*>& frames) {
  // Tries 1, 2, ... and returns the first number no frame's name holds; with Frame1 and Frame3 it
  // returns 2, and "FrameX" counts as no number.
  for (int n = 1;; ++n) {
    const bool taken = std::any_of(frames.begin(), frames.end(), [n](const TAFrame* frame) {
      const QString name = frame->objectName();
      if (!name.startsWith(QLatin1String("Frame"))) return false;
      bool isNumber = false;
      // mid(5) skips "Frame"; "Frame07" also parses as 7.
      const int number = name.mid(5).toInt(&isNumber);
      return isNumber && number == n;
    });
    if (!taken) return n;
  }
}

}  // namespace

TAFrame::TAFrame(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  // Tracking lets moves without a button reach mouseMoveEvent, which sets the sizing cursors.
  setMouseTracking(true);
  TFrameList* list = TFrameList::Instance();
  if (list->Count() == 0) {
    setGeometry(kFirstPosition, kFirstPosition, kInitialSize, kInitialSize);
  } else {
    // Cascades diagonally: with step 20 and counter 3 the frame starts at (60, 60); the counter
    // rises with every new frame.
    const int position = list->CascadeStep() * list->CascadeCounter();
    setGeometry(position, position, kInitialSize, kInitialSize);
  }
  list->SetCascadeCounter(list->CascadeCounter() + 1);
  BuildRegions();
  ApplyShape(ring_);
  // Where the ring sits in host coordinates, kept so later moves can repaint the part they vacate.
  ringOnHost_ = ring_.translated(pos());
  if (list->Started())
    setObjectName(QStringLiteral("Frame%1").arg(FreeFrameNumber(list->Frames())));
  list->Add(this);
  SetColor(clWhite);
  SetColorInActive(clGray);
}

TAFrame::~TAFrame() {
  // Set first, so any SetActive call during neighbour activation only clears the list's pointer to
  // this frame.
  destroying_ = true;
  if (TFrameList* list = TFrameList::Existing()) {
    list->ActivateNeighbour(this);
    list->Remove(this);
  }
}

// --- properties ---

void TAFrame::SetFrameStyle(TFrameStyle value) {
  if (value == frameStyle_) return;
  frameStyle_ = value;
  // Switching to the window style pulls a width outside 2..5 back to 2, the range SetBorderWidth
  // keeps for that style.
  if (value == fsWindow && (borderWidth_ < 2 || borderWidth_ > 5)) {
    borderWidth_ = 2;
    BuildRegions();
    ApplyShape(ring_);
  }
  // The running style is drawn by the animation timer.
  if (value != fsRunning) Refresh();
}

TColor TAFrame::Color() const {
  return colorSys_ != kNoSysColor ? colorSys_ : colorRGB_;
}

void TAFrame::SetColor(TColor value) {
  if (value == colorRGB_) return;
  // Negative values are system colours, kept for Color() to report, while colorRGB_ holds the
  // resolved value used for painting.
  colorSys_ = value < 0 ? value : kNoSysColor;
  colorRGB_ = ColorToRGB(value);
  activeShades_ = ActiveShades(Color(), colorRGB_);
  Refresh();
}

TColor TAFrame::ColorInActive() const {
  return colorInActiveSys_ != kNoSysColor ? colorInActiveSys_ : colorInActiveRGB_;
}

void TAFrame::SetColorInActive(TColor value) {
  if (value == colorInActiveRGB_) return;
  colorInActiveSys_ = value < 0 ? value : kNoSysColor;
  colorInActiveRGB_ = ColorToRGB(value);
  inactiveShades_ = InactiveShades(colorInActiveRGB_);
  Refresh();
}

void TAFrame::SetBorderWidth(int value) {
  if (value == borderWidth_) return;
  // Clamped per style: negative becomes 0, running keeps at most 3, window keeps 2..5 (7 becomes
  // 5).
  value = std::max(value, 0);
  if (frameStyle_ == fsRunning) value = std::min(value, 3);
  if (frameStyle_ == fsWindow) value = std::clamp(value, 2, 5);
  borderWidth_ = value;
  if (QWidget* client = Client()) {
    // The frame grows around its client: client (50, 40) 100×60 with width 3 gives (47, 37, 106,
    // 66).
    SetBounds(client->x() - value, client->y() - value, client->width() + 2 * value,
              client->height() + 2 * value);
  }
  BuildRegions();
  SetActive(true);
  ApplyShape(ring_);
  Refresh();
  if (OnBoundsChanged) OnBoundsChanged(this);
}

void TAFrame::SetRectStyle(TRectStyle value) {
  if (value == rectStyle_) return;
  rectStyle_ = value;
  Synchronise();
}

void TAFrame::SetClientControl(QWidget* value) {
  if (value == nullptr || value == Client()) return;
  SetHostControl(value->parentWidget());
  SetActive(true);
  const int bw = borderWidth_;
  SetBounds(value->x() - bw, value->y() - bw, value->width() + 2 * bw, value->height() + 2 * bw);
  // Assigned only after SetBounds, so Synchronise inside it does not move the new client.
  clientControl_ = value;
  Refresh();
}

QWidget* TAFrame::Client() {
  return clientControl_.data();
}

void TAFrame::SetOnFrameChanged(TNotifyEvent handler) {
  onFrameChanged_ = std::move(handler);
  // A frame that is already active reports itself to the new handler at once.
  if (active_) FireFrameChanged();
}

void TAFrame::FireFrameChanged() {
  if (onFrameChanged_) onFrameChanged_(this);
}

void TAFrame::setVisible(bool visible) {
  // Remembers the requested visibility, reapplied after reparenting.
  visible_ = visible;
  QWidget::setVisible(visible);
}

// --- geometry ---

TFrameSetting TAFrame::Setting() const {
  TFrameSetting setting;
  if (const QWidget* host = parentWidget()) {
    setting.HostWidth = host->width();
    setting.HostHeight = host->height();
  }
  setting.LimitRect = limitRect_;
  setting.RectStyle = rectStyle_;
  setting.BorderWidth = borderWidth_;
  return setting;
}

// Clamps only while the host is visible; clamped_ tells callers whether the clamp changed
// anything.
void TAFrame::SetBounds(int left, int top, int width, int height) {
  clamped_ = false;
  const TBounds current = Bounds();
  TBounds bounds{left, top, width, height};
  const QWidget* host = parentWidget();
  if (host != nullptr && host->isVisible()) {
    bounds = ClampBounds(bounds, current, BoundsArea(Setting()), clamped_);
  }
  if (bounds == current) return;
  const bool resized = bounds.Width != current.Width || bounds.Height != current.Height;
  // A resize reshapes inside ApplyBounds; the flag also lets HitTest and the first paint finish a
  // reshape still pending.
  if (resized) shapePending_ = true;
  ApplyBounds(bounds);
  // A resize has reshaped already, with the ring at its new place.
  const QPoint delta(x() - current.Left, y() - current.Top);
  if (!resized && !delta.isNull()) {
    const QRegion oldRing = ringOnHost_;
    ringOnHost_.translate(delta);
    RepaintVacated(oldRing - ringOnHost_);
    Refresh();
  }
}

void TAFrame::ApplyBounds(const TBounds& bounds) {
  const TBounds old = Bounds();
  // Negative sizes become 0; AfterMove and AfterResize fire only for what actually changed, so
  // equal geometry fires nothing.
  setGeometry(bounds.Left, bounds.Top, std::max(bounds.Width, 0), std::max(bounds.Height, 0));
  if (x() != old.Left || y() != old.Top) AfterMove(QPoint(x() - old.Left, y() - old.Top));
  if (width() != old.Width || height() != old.Height) AfterResize();
}

void TAFrame::AfterMove(QPoint) {
  Synchronise();
}

void TAFrame::AfterResize() {
  Reshape();
  SetActive(true);
  Synchronise();
}

void TAFrame::Synchronise() {
  if (QWidget* client = Client()) {
    const int bw = borderWidth_;
    // Frame and client share the host, so the client goes in host coordinates: frame (47, 37, 106,
    // 66) with width 3 puts it at (50, 40, 100, 60).
    client->setGeometry(x() + bw, y() + bw, width() - 2 * bw, height() - 2 * bw);
  }
  if (OnBoundsChanged) OnBoundsChanged(this);
}

TRect TAFrame::GetFrameRect() const {
  return ReportedRect(Bounds(), rectStyle_, borderWidth_);
}

void TAFrame::SetHostControl(QWidget* host) {
  if (host == nullptr) return;
  if (parentWidget() != host) {
    setParent(host);
    // Qt's setParent hides the widget, so the remembered visibility is applied again.
    QWidget::setVisible(visible_);
  }
  limitRect_ = {0, 0, host->width(), host->height()};
  // Tests a one-pixel shift down and right; if clamping would change it, cascading restarts at 1
  // with a step 2 larger, and the clamped bounds are applied.
  const TBounds candidate{x() + 1, y() + 1, width(), height()};
  clamped_ = false;
  TBounds clampedBounds = candidate;
  if (host->isVisible()) {
    clampedBounds = ClampBounds(candidate, Bounds(), BoundsArea(Setting()), clamped_);
  }
  if (clamped_) {
    TFrameList* list = TFrameList::Instance();
    list->SetCascadeCounter(1);
    list->SetCascadeStep(list->CascadeStep() + 2);
    SetBounds(clampedBounds.Left, clampedBounds.Top, clampedBounds.Width, clampedBounds.Height);
  }
}

// --- activation ---

void TAFrame::SetActive(bool value) {
  TFrameList* list = TFrameList::Existing();
  // A frame being destroyed only releases the active slot and never activates.
  if (destroying_) {
    if (list != nullptr && list->ActiveFrame() == this) list->SetActiveFrame(nullptr);
    return;
  }
  if (value == active_) return;
  active_ = value;
  if (!value) {
    if (painted_) Refresh();
    return;
  }
  if (list != nullptr) {
    TAFrame* previous = list->ActiveFrame();
    // Deactivating the previous frame first keeps one active frame in the list.
    if (previous != nullptr && previous != this) previous->SetActive(false);
    list->MoveToEnd(this);
    list->SetActiveFrame(this);
    if (list->Started()) {
      if (QWidget* client = Client()) client->raise();
      raise();
      // inSetFocus_ is true when focusInEvent is already activating, so setFocus is not called
      // again.
      if (parentWidget() != nullptr && visible_ && isVisible() && isEnabled() && !inSetFocus_) {
        try {
          setFocus(Qt::OtherFocusReason);
        } catch (...) {
          // Focusing is a courtesy; a frame that cannot take it stays active all the same.
        }
      }
      Refresh();
    }
  }
  FireFrameChanged();
}

// --- shape and painting ---

void TAFrame::BuildRegions() {
  const int bw = borderWidth_;
  // A border that leaves no interior grows the bounds first; GrowBack decides by how much.
  if (width() - 2 * bw <= 0 || height() - 2 * bw <= 0) {
    const TBounds grown = GrowBack(Bounds(), bw);
    if (!(grown == Bounds())) ApplyBounds(grown);
  }
  ring_ = RingRegion(width(), height(), bw);
  // An 80×80 frame with width 2 has the interior Ltrb(2, 2, 78, 78), 76×76.
  inner_ = QRegion(Ltrb(bw, bw, width() - bw, height() - bw));
}

void TAFrame::ApplyShape(const QRegion& shape) {
  // An empty mask would mean "no mask" (the whole rectangle); a border of width 0 shows nothing.
  const QRegion mask = shape.isEmpty() ? QRegion(-2, -2, 1, 1) : shape;
  // A new mask makes the host repaint everything outside it, the interior included.
  if (mask != this->mask()) setMask(mask);
  // Where the shape goes beyond the ring (a grip patch) the host shows through.
  setAttribute(Qt::WA_OpaquePaintEvent, shape == ring_);
}

void TAFrame::Reshape() {
  BuildRegions();
  const QRegion onHost = ring_.translated(pos());
  // The old ring minus the new one is what the host must repaint once the frame has refreshed.
  const QRegion vacated = ringOnHost_ - onHost;
  ringOnHost_ = onHost;
  ApplyShape(ring_);
  Refresh();
  RepaintVacated(vacated);
}

void TAFrame::RepaintVacated(const QRegion& area) {
  // Recorded even when nothing is repainted.
  lastVacated_ = area;
  QWidget* host = parentWidget();
  if (host == nullptr || area.isEmpty()) return;
  // The host's repaint covers its children within the area as well.
  host->update(area & host->rect());
}

void TAFrame::Refresh() {
  // Within paintEvent, repaint() would paint recursively, so only update() is queued; elsewhere
  // the frame repaints at once.
  if (!isVisible()) return;
  if (inPaint_) {
    update();
  } else {
    repaint();
  }
}

void TAFrame::AddGrip(QPoint point) {
  // The grip patch goes into ringOnHost_ as well, so the next move or reshape repaints where it
  // was.
  const QRegion shape = GripRegion(width(), height(), borderWidth_, point);
  ringOnHost_ = shape.translated(pos());
  ApplyShape(shape);
  showsGrip_ = true;
  if (TFrameList* list = TFrameList::Existing()) list->SetGripFrame(this);
}

TShades TAFrame::ShadesInUse() const {
  return UsesActiveColours() ? activeShades_ : inactiveShades_;
}

void TAFrame::PaintRunningStep() {
  paintedPhase_ = runningPhase_;
  // The phase to paint is taken before the counter wraps to 0 at kRunningPeriod.
  if (runningPhase_ >= kRunningPeriod) runningPhase_ = 0;
  if (isVisible()) repaint();
}

void TAFrame::PaintFrame(QPainter& painter) const {
  const int w = width(), h = height(), bw = borderWidth_;
  painter.save();
  // Everything is clipped to the ring, so fills of the whole rectangle touch only the border.
  painter.setClipRegion(ring_);
  switch (frameStyle_) {
    case fsWindow: {
      const TShades s = ShadesInUse();
      // Widths 0 to 2 get two nested bevels; wider borders stack one bevel per level, level k
      // inset by k pixels.
      if (bw < 3) {
        Bevel(painter, 0, 0, w, h, s[0], clBlack);
        Bevel(painter, 1, 1, w - 1, h - 1, clBlack, s[0]);
        break;
      }
      struct Level {
        TColor c1, c2;
      };
      std::vector<Level> levels;
      if (bw == 3) {
        levels = {{s[1], clBlack}, {s[0], s[4]}, {clBlack, s[1]}, {clBlack, s[2]}};
      } else if (bw == 4) {
        levels = {{s[1], clBlack}, {s[0], s[4]}, {s[3], s[1]}, {clBlack, s[2]}};
      } else {
        levels = {{s[1], clBlack}, {s[0], s[4]}, {s[2], s[3]}, {s[4], s[1]}, {clBlack, s[2]}};
      }
      for (int k = 0; k < static_cast<int>(levels.size()); ++k) {
        Bevel(painter, k, k, w - k, h - k, levels[k].c1, levels[k].c2);
      }
      break;
    }
    case fsFlat: {
      const QColor colour = ToQColor(UsesActiveColours() ? colorRGB_ : colorInActiveRGB_);
      if (bw == 1) {
        painter.fillRect(Ltrb(0, 0, w, 1), colour);
        painter.fillRect(Ltrb(0, h - 1, w, h), colour);
        painter.fillRect(Ltrb(0, 0, 1, h), colour);
        painter.fillRect(Ltrb(w - 1, 0, w, h), colour);
      } else {
        // Wider flat borders fill the whole rectangle, and the ring clip keeps only the border.
        painter.fillRect(rect(), colour);
      }
      break;
    }
    case fsRunning: {
      const QRegion dashes = DashRegion(w, h, bw, paintedPhase_);
      // Gaps take the main colour and dashes the inactive colour; an inactive frame with
      // useColorInActive_ darkens both.
      const QRegion gaps = ring_ - dashes;
      TColor gapColour = colorRGB_, dashColour = colorInActiveRGB_;
      if (!active_ && useColorInActive_) {
        const TColor amount = Color() != clWhite ? Tint(colorRGB_) : 0x505050;
        gapColour = Darken(gapColour, amount);
        dashColour = Darken(dashColour, amount);
      }
      painter.setClipRegion(gaps);
      painter.fillRect(rect(), ToQColor(gapColour));
      painter.setClipRegion(dashes & ring_);
      painter.fillRect(rect(), ToQColor(dashColour));
      break;
    }
  }
  painter.restore();
}

void TAFrame::paintEvent(QPaintEvent*) {
  inPaint_ = true;
  if (!painted_) {
    // The first paint builds the regions for the current size.
    BuildRegions();
    painted_ = true;
    shapePending_ = false;
    // Activation and the border's own paint follow at once, outside this paint.
    QMetaObject::invokeMethod(
        this,
        [this] {
          SetActive(true);
          if (shapePending_) {
            Reshape();
          } else {
            Refresh();
          }
        },
        Qt::QueuedConnection);
  }
  QPainter painter(this);
  PaintFrame(painter);
  inPaint_ = false;
}

// --- mouse: the frame's side ---

void TAFrame::MouseDown(Qt::MouseButton button, TShiftState shift, int x, int y) {
  // handled_ stays false while the handler runs, then is set for the frame's own handling.
  handled_ = false;
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
  handled_ = true;
  if (button == Qt::LeftButton) {
    // The anchor is in frame coordinates; MouseMove keeps it under the pointer while dragging.
    dragAnchor_ = QPoint(x, y);
    leftMouseDown_ = true;
  }
  SetActive(true);
}

void TAFrame::MouseMove(TShiftState shift, int x, int y) {
  handled_ = false;
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
  if (!visible_) return;
  TFrameList* list = TFrameList::Existing();
  QWidget* host = parentWidget();
  const QPoint point(x, y);
  if (borderWidth_ == 1 && point != lastTracked_) {
    if (showsGrip_ && list != nullptr) list->ClearGrip();
    // Only within 3 pixels of the edge: on an 80×80 frame, (1, 40) lies outside Ltrb(3, 3, 77, 77)
    // and gets a grip.
    if (!Ltrb(3, 3, width() - 3, height() - 3).contains(point)) AddGrip(point);
    lastTracked_ = point;
    handled_ = true;
  }
  // Once no grip is shown, the host gets back the cursor saved before the sizing cursor.
  if (list != nullptr && list->SavedSizingCursor && !showsGrip_) {
    if (host != nullptr) list->SavedSizingCursor->RestoreOn(host);
    list->SavedSizingCursor.reset();
  }
  if (leftMouseDown_ && (shift.Buttons & Qt::LeftButton)) {
    QPoint pointer = point;
    clamped_ = ApplyDragRule(pointer, dragAnchor_, Bounds(), DragArea(Setting()));
    // With anchor (5, 5) and Left 100, the pointer at (9, 5) moves the frame's left edge to 104;
    // ApplyDragRule may first adjust the pointer.
    SetBounds(pointer.x() + Left() - dragAnchor_.x(), pointer.y() + Top() - dragAnchor_.y(),
              Width(), Height());
    handled_ = true;
  }
  if (list != nullptr && !list->SavedSizingCursor && host != nullptr &&
      host->cursor().shape() != cursor_) {
    ApplyFrameCursor();
  }
}

void TAFrame::MouseUp(Qt::MouseButton button, TShiftState shift, int x, int y) {
  handled_ = false;
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
  // A release ends a drag started by a left press.
  if (leftMouseDown_) handled_ = true;
  leftMouseDown_ = false;
  ApplyFrameCursor();
}

void TAFrame::ApplyFrameCursor() {
  TFrameList* list = TFrameList::Existing();
  QWidget* host = parentWidget();
  // Only while the list holds the host's saved cursor, and only when the shape differs.
  if (list == nullptr || host == nullptr || !list->HostCursorSaved()) return;
  if (host->cursor().shape() == cursor_) return;
  host->setCursor(cursor_);
  list->SetCursorHost(host);
}

void TAFrame::ButtonMessage(QEvent::Type type, Qt::MouseButton button, TShiftState shift, int x,
                            int y) {
  // On a left double click OnDblClick fires before MouseDown, on a right one after it.
  if (type == QEvent::MouseButtonDblClick) {
    shift.Double = true;
    if (button == Qt::LeftButton && OnDblClick) OnDblClick(this);
    MouseDown(button, shift, x, y);
    if (button == Qt::RightButton && OnDblClick) OnDblClick(this);
  } else if (type == QEvent::MouseButtonPress) {
    MouseDown(button, shift, x, y);
  } else if (type == QEvent::MouseButtonRelease) {
    MouseUp(button, shift, x, y);
  }
}

int TAFrame::HitTestCode(QPoint point) const {
  // During a drag every point answers HTNOWHERE, so no sizing starts.
  if (leftMouseDown_) return HTNOWHERE;
  // A child widget has no border of the window system: every point of it is client area.
  constexpr int kDefaultAnswer = HTCLIENT;
  const TFrameList* list = TFrameList::Existing();
  const TAFrame* activeFrame = list != nullptr ? list->ActiveFrame() : nullptr;
  // While another frame is being dragged, this frame offers no sizing zones.
  const bool otherDragged = !active_ && activeFrame != nullptr && activeFrame->LeftMouseDown();
  if (borderStyle_ == fbsFixed || otherDragged) return kDefaultAnswer;
  const int f = TFrameList::kDialogFrameWidth;
  // The point is shifted by the dialog frame width before SizingZone picks an edge or corner.
  return SizingZone(point - QPoint(f, f), width(), height(), kDefaultAnswer);
}

int TAFrame::HitTest(QPoint point) {
  const int code = HitTestCode(point);
  // The first hit on a sizing zone performs any reshape still pending.
  if (code != HTCLIENT && code != HTSIZE && shapePending_) {
    shapePending_ = false;
    BuildRegions();
    SetActive(true);
    ApplyShape(ring_);
    Refresh();
  }
  return code;
}

void TAFrame::NcMouseMove(int code, QPoint point) {
  // Only thin, undragged borders track the pointer beyond the client area.
  if (leftMouseDown_ || borderWidth_ != 1) return;
  MouseMove(TShiftState{}, point.x(), point.y());
  TFrameList* list = TFrameList::Existing();
  QWidget* host = parentWidget();
  if (list == nullptr || host == nullptr) return;
  // The host's own cursor is saved once, before the first sizing cursor replaces it.
  if (!list->SavedSizingCursor) list->SavedSizingCursor = TSavedCursor::Of(host);
  const Qt::CursorShape shape = SizingCursor(code);
  if (shape != Qt::BlankCursor) host->setCursor(shape);
}

void TAFrame::BeginInteractiveResize(int code, QPoint globalPoint) {
  SetActive(true);
  shapePending_ = true;
  resizeCode_ = code;
  resizeStart_ = globalPoint;
  // Later moves start from this snapshot and the start point rather than adding steps, so rounding
  // cannot build up.
  resizeBounds_ = Bounds();
}

void TAFrame::ContinueInteractiveResize(QPoint globalPoint) {
  const QPoint d = globalPoint - resizeStart_;
  const TBounds& b = resizeBounds_;
  int left = b.Left, top = b.Top, right = b.Left + b.Width, bottom = b.Top + b.Height;
  // Like the window system's own resize, the interior never closes.
  const int minimum = 2 * borderWidth_ + 1;
  if (resizeCode_ == HTLEFT || resizeCode_ == HTTOPLEFT || resizeCode_ == HTBOTTOMLEFT) {
    // With width 2 and right 100, the left edge stops at 95, leaving a 5-pixel frame with a
    // 1-pixel interior.
    left = std::min(left + d.x(), right - minimum);
  }
  if (resizeCode_ == HTRIGHT || resizeCode_ == HTTOPRIGHT || resizeCode_ == HTBOTTOMRIGHT) {
    right = std::max(right + d.x(), left + minimum);
  }
  if (resizeCode_ == HTTOP || resizeCode_ == HTTOPLEFT || resizeCode_ == HTTOPRIGHT) {
    top = std::min(top + d.y(), bottom - minimum);
  }
  if (resizeCode_ == HTBOTTOM || resizeCode_ == HTBOTTOMLEFT || resizeCode_ == HTBOTTOMRIGHT) {
    bottom = std::max(bottom + d.y(), top + minimum);
  }
  // ApplyBounds directly: interactive resizing does not clamp to the host.
  ApplyBounds({left, top, right - left, bottom - top});
}

// --- Qt events on the frame's own widget (its ring) ---

void TAFrame::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  const int code = HitTest(point);
  // A left press on a sizing zone starts a resize; other buttons on a zone and other non-client
  // codes do nothing.
  if (IsSizingCode(code)) {
    if (event->button() == Qt::LeftButton)
      BeginInteractiveResize(code, event->globalPosition().toPoint());
    return;
  }
  if (code != HTCLIENT) return;
  // Marks a click started in the client area, for OnClick on release.
  if (event->button() == Qt::LeftButton) clickPressed_ = true;
  ButtonMessage(event->type(), event->button(), ShiftOf(event), point.x(), point.y());
}

void TAFrame::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  // A resize in progress takes every move until the left button is released.
  if (resizeCode_ != HTNOWHERE) {
    ContinueInteractiveResize(event->globalPosition().toPoint());
    return;
  }
  if (event->buttons() != Qt::NoButton) {
    MouseMove(ShiftOf(event), point.x(), point.y());
    return;
  }
  const int code = HitTest(point);
  const Qt::CursorShape sizing = SizingCursor(code);
  // The sizing cursor over a zone, else the frame's own cursor.
  QWidget::setCursor(sizing != Qt::BlankCursor ? sizing : cursor_);
  if (code == HTCLIENT) {
    MouseMove(ShiftOf(event), point.x(), point.y());
  } else {
    NcMouseMove(code, point);
  }
}

void TAFrame::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (resizeCode_ != HTNOWHERE) {
    // Only the left release ends the resize, clearing the pending shape it set.
    if (event->button() == Qt::LeftButton) {
      resizeCode_ = HTNOWHERE;
      shapePending_ = false;
    }
    return;
  }
  ButtonMessage(event->type(), event->button(), ShiftOf(event), point.x(), point.y());
  // OnClick fires only for a left press in the client area that is also released inside the frame.
  if (event->button() == Qt::LeftButton && clickPressed_) {
    clickPressed_ = false;
    if (rect().contains(point) && OnClick) OnClick(this);
  }
}

void TAFrame::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (HitTestCode(point) != HTCLIENT) return;
  ButtonMessage(event->type(), event->button(), ShiftOf(event), point.x(), point.y());
}

void TAFrame::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // Marks the activation as coming from focus, so SetActive skips setFocus.
  inSetFocus_ = true;
  SetActive(true);
  inSetFocus_ = false;
  if (OnEnter) OnEnter(this);
}

void TAFrame::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  if (OnExit) OnExit(this);
}

void TAFrame::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Showing or hiding drops any pending reshape.
  shapePending_ = false;
}

void TAFrame::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  shapePending_ = false;
}
