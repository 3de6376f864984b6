/*
 * Implements the single frame list, a lazily created QObject parented to the application object.
 * It keeps the frames in activation order, drives the running-style animation from a 50 ms timer
 * and, as an application event filter, forwards mouse events to frames. Route picks the target:
 * the active frame while its left button is down, otherwise FindTarget's hit test from the back of
 * the list. It then converts the position to frame coordinates and calls the frame's mouse
 * handlers; when no frame takes the event, ReleaseCursors puts the saved host cursors back. Frames
 * register and deregister through the private Add and Remove, and Remove also clears the list's
 * pointers to that frame.
 */
#include "frame/frame_list.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>

#include "frame/a_frame.h"

namespace {

constexpr int kTickMilliseconds = 50;

// Set by Instance and cleared by the destructor, so Existing returns null both before first use
// and after the application object is gone.
TFrameList* instance = nullptr;

// Whether `receiver` is the window of `widget`; a scroll area takes the mouse in its viewport.
bool IsWindowOf(const QObject* receiver, const QWidget* widget) {
  if (widget == nullptr) return false;
  if (receiver == widget) return true;
  const auto* area = qobject_cast<const QAbstractScrollArea*>(widget);
  // A scroll-area host receives its mouse events on the viewport child, so the viewport counts as
  // the host's window.
  return area != nullptr && receiver == area->viewport();
}

bool IsRoutedButton(Qt::MouseButton button) {
  return button == Qt::LeftButton || button == Qt::RightButton || button == Qt::MiddleButton;
}

}  // namespace

TSavedCursor TSavedCursor::Of(const QWidget* widget) {
  // WA_SetCursor tells whether setCursor was called; without it, RestoreOn unsets the cursor so
  // that it is inherited again rather than pinned.
  return {widget->cursor().shape(), widget->testAttribute(Qt::WA_SetCursor)};
}

void TSavedCursor::RestoreOn(QWidget* widget) const {
  if (ExplicitlySet) {
    widget->setCursor(Shape);
  } else {
    widget->unsetCursor();
  }
}

TFrameList* TFrameList::Instance() {
  if (instance == nullptr) {
    Q_ASSERT(QCoreApplication::instance() != nullptr);
    // With the application as parent, the list is deleted together with the application object.
    instance = new TFrameList();
  }
  return instance;
}

TFrameList* TFrameList::Existing() {
  return instance;
}

TFrameList::TFrameList() : QObject(QCoreApplication::instance()) {
  InstallHandler();
  timer_.setInterval(kTickMilliseconds);
  connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
}

TFrameList::~TFrameList() {
  // The list goes with the application object. Frames belong to their host widgets; any that
  // outlive the list no longer find it.
  instance = nullptr;
  timer_.stop();
  if (QCoreApplication* application = QCoreApplication::instance()) {
    application->removeEventFilter(this);
  }
}

void TFrameList::InstallHandler() {
  // Installing again moves the filter in front of those installed since.
  if (QCoreApplication* application = QCoreApplication::instance()) {
    application->installEventFilter(this);
  }
}

void TFrameList::Add(TAFrame* frame) {
  frames_.push_back(frame);
  // Restarts the timer if it is already running; ticks go on while any frame is listed.
  timer_.start();
}

void TFrameList::Remove(TAFrame* frame) {
  // Erase-remove drops every copy of the pointer.
  frames_.erase(std::remove(frames_.begin(), frames_.end(), frame), frames_.end());
  if (gripFrame_ == frame) gripFrame_ = nullptr;
  if (activeFrame_ == frame) activeFrame_ = nullptr;
  if (frames_.empty()) {
    activeFrame_ = nullptr;
    timer_.stop();
    // No frame is left to give a host its cursor back; the hosts may be going away as well.
    cursorHost_ = nullptr;
    hostCursorSaved_ = false;
    SavedSizingCursor.reset();
  }
}

void TFrameList::MoveToEnd(TAFrame* frame) {
  auto found = std::find(frames_.begin(), frames_.end(), frame);
  // rotate moves the frame to the end and keeps the others in their order.
  if (found != frames_.end()) std::rotate(found, found + 1, frames_.end());
}

void TFrameList::ActivateNeighbour(TAFrame* frame) {
  if (!frame->Active() || frames_.size() < 2) return;
  auto found = std::find(frames_.begin(), frames_.end(), frame);
  if (found == frames_.end()) return;
  // The frame before it, or the second one when it is first.
  TAFrame* neighbour = found == frames_.begin() ? *(found + 1) : *(found - 1);
  neighbour->SetActive(true);
}

void TFrameList::ClearGrip() {
  if (gripFrame_ == nullptr) return;
  // The pointer is copied first and reset last, so Reshape and RemoveGripFlag run while the frame
  // is still the grip frame.
  TAFrame* frame = gripFrame_;
  frame->Reshape();
  frame->RemoveGripFlag();
  gripFrame_ = nullptr;
}

void TFrameList::Tick() {
  InstallHandler();
  started_ = true;
  // A repaint may run handlers that change the list.
  const std::vector<TAFrame*> frames = frames_;
  for (TAFrame* frame : frames) {
    if (frame->FrameStyle() != fsRunning) continue;
    frame->PaintRunningStep();
    // The phase grows by one per tick after each paint.
    ++frame->runningPhase_;
  }
}

bool TFrameList::eventFilter(QObject* watched, QEvent* event) {
  return Route(watched, event);
}

TAFrame* TFrameList::FindTarget(QObject* receiver, QPoint localPoint, QPoint globalPoint) const {
  const auto* receiverWidget = qobject_cast<const QWidget*>(receiver);
  if (receiverWidget == nullptr) return nullptr;
  for (auto it = frames_.rbegin(); it != frames_.rend(); ++it) {
    TAFrame* frame = *it;
    const QWidget* host = frame->parentWidget();
    const bool hostWindow = IsWindowOf(receiver, host);
    // A client control counts as a receiver only for moveable frames.
    const bool clientWindow = frame->moveable_ && IsWindowOf(receiver, frame->Client());
    if (!hostWindow && !clientWindow) continue;
    // The pointer in host coordinates: the event's own position where the receiver is the host
    // or a child of it (a viewport, the client control), so no screen mapping per frame.
    QPoint p;
    if (receiverWidget == host) {
      p = localPoint;
    } else if (receiverWidget->parentWidget() == host) {
      // For a direct child of the host, adding its position maps the local point without a screen
      // round trip.
      p = localPoint + receiverWidget->pos();
    } else {
      p = host->mapFromGlobal(globalPoint);
    }
    const int bw = frame->BorderWidth();
    const int left = frame->x() + bw, top = frame->y() + bw;
    // Example: x 10, width 50, bw 2 gives left 12 and right 58, and both edges are accepted.
    const int right = left + frame->width() - 2 * bw, bottom = top + frame->height() - 2 * bw;
    if (p.x() >= left && p.x() <= right && p.y() >= top && p.y() <= bottom) return frame;
  }
  return nullptr;
}

void TFrameList::ReleaseCursors() {
  if (gripFrame_ != nullptr) {
    if (SavedSizingCursor) {
      // The sizing cursor is restored first, then the host cursor saved on mouse move.
      if (QWidget* host = gripFrame_->parentWidget()) SavedSizingCursor->RestoreOn(host);
      SavedSizingCursor.reset();
    }
    ClearGrip();
  }
  if (cursorHost_ != nullptr) {
    savedHostCursor_.RestoreOn(cursorHost_);
    cursorHost_ = nullptr;
  }
  hostCursorSaved_ = false;
}

bool TFrameList::Route(QObject* receiver, QEvent* event) {
  const QEvent::Type type = event->type();
  const bool buttonEvent = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                           type == QEvent::MouseButtonDblClick;
  // Only button, move and wheel events are routed; everything else passes straight on.
  if (!buttonEvent && type != QEvent::MouseMove && type != QEvent::Wheel) return false;
  if (frames_.empty()) return false;

  QPoint localPoint, globalPoint;
  Qt::MouseButton button = Qt::NoButton;
  TShiftState shift;
  if (type == QEvent::Wheel) {
    const auto* wheel = static_cast<QWheelEvent*>(event);
    localPoint = wheel->position().toPoint();
    globalPoint = wheel->globalPosition().toPoint();
    shift = {wheel->buttons(), wheel->modifiers()};
  } else {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    button = mouse->button();
    // Buttons other than left, right and middle pass on unrouted.
    if (buttonEvent && !IsRoutedButton(button)) return false;
    localPoint = mouse->position().toPoint();
    globalPoint = mouse->globalPosition().toPoint();
    shift = {mouse->buttons(), mouse->modifiers(), type == QEvent::MouseButtonDblClick};
  }
  // On a frame's own ring only its client zone takes client mouse events; its sizing zones are
  // the frame's border, which the list leaves alone.
  const auto own = std::find(frames_.begin(), frames_.end(), receiver);
  // Events on a frame's sizing border pass on to the frame itself.
  if (own != frames_.end() && (*own)->HitTestCode(localPoint) != HTCLIENT) return false;

  started_ = true;
  TAFrame* target = nullptr;
  if (activeFrame_ != nullptr) {
    const bool leftPressOrRelease =
        button == Qt::LeftButton &&
        (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease);
    // A left press or release ends the drag capture, so that event goes through the hit test.
    if (leftPressOrRelease) activeFrame_->leftMouseDown_ = false;
    if (activeFrame_->leftMouseDown_) target = activeFrame_;
  }
  if (target == nullptr) target = FindTarget(receiver, localPoint, globalPoint);
  if (target != nullptr && !target->moveable_) target = nullptr;
  if (target == nullptr) {
    ReleaseCursors();
    return false;
  }

  // kDialogFrameWidth is 0, so this is just the frame-local position.
  const QPoint point =
      target->mapFromGlobal(globalPoint) + QPoint(kDialogFrameWidth, kDialogFrameWidth);
  if (type == QEvent::MouseButtonPress && button == Qt::LeftButton) {
    target->MouseDown(button, shift, point.x(), point.y());
  } else if (type == QEvent::MouseButtonRelease && button == Qt::LeftButton) {
    target->MouseUp(button, shift, point.x(), point.y());
  } else if (type == QEvent::MouseMove) {
    // The host cursor is saved once per stretch of routed moves, until ReleaseCursors clears the
    // flag, and not while a sizing cursor is saved.
    if (!hostCursorSaved_ && !SavedSizingCursor && target->parentWidget() != nullptr) {
      savedHostCursor_ = TSavedCursor::Of(target->parentWidget());
      hostCursorSaved_ = true;
    }
    target->MouseMove(shift, point.x(), point.y());
  } else {
    // Double clicks, right and middle presses and wheel events are consumed by default; a right
    // release passes on, and a wheel event never reaches the frame.
    target->handled_ = true;
    if (type == QEvent::MouseButtonRelease && button == Qt::RightButton) {
      target->handled_ = false;
    } else if (type != QEvent::Wheel) {
      target->ButtonMessage(type, button, shift, point.x(), point.y());
    }
  }
  return target->handled_;
}
