// TAFrame: a movable, optionally resizable rectangular frame that lies over a host widget (its
// parent) and marks a region of it, such as the part of a picture that becomes a phone's screen.
//
// The frame's visible and clickable shape is only its border ring (a widget mask): the host
// stays visible and takes the mouse inside. Presses in that open interior reach the frame through
// the frame list (frame_list.h), which sees every mouse event of the application before its
// target and hands the ones inside a frame's interior to that frame.
//
// Coordinates: frame points have their origin at the frame's outer top-left corner. A child
// widget has no sizing border of the window system here, so the dialog-frame width f between
// frame-window and frame-client coordinates is 0 and both are the same. Left, Top, Width and
// Height are the outer bounds in the host's client coordinates.
//
// Invariants: the frame is in the frame list from construction to destruction; at most one frame
// is the list's active frame; the mask is the ring region (plus a grip patch for one-pixel
// borders) of the current size, rebuilt whenever the size or the border width changes.
// Properties are a getter and a setter; events are fired only when set.
#pragma once

#include <QEvent>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <functional>
#include <optional>

#include "frame/frame_colors.h"
#include "frame/frame_geometry.h"
#include "frame/frame_types.h"

class QPainter;
class TFrameList;

// The keys and buttons held during a mouse event; Double marks a double click.
struct TShiftState {
  Qt::MouseButtons Buttons;
  Qt::KeyboardModifiers Keys;
  bool Double = false;
};

class TAFrame : public QWidget {
 public:
  using TNotifyEvent = std::function<void(TAFrame* sender)>;
  using TMouseEvent =
      std::function<void(TAFrame* sender, Qt::MouseButton button, TShiftState shift, int x, int y)>;
  using TMouseMoveEvent = std::function<void(TAFrame* sender, TShiftState shift, int x, int y)>;

  // Registers in the frame list and takes the cascade position of a new frame; once the
  // application has started routing, it is named "Frame" plus the smallest free number.
  explicit TAFrame(QWidget* parent = nullptr);
  ~TAFrame() override;

  // --- published properties ---
  bool UseColorInActive() const { return useColorInActive_; }
  void SetUseColorInActive(bool value) { useColorInActive_ = value; }
  TFrameStyle FrameStyle() const { return frameStyle_; }
  void SetFrameStyle(TFrameStyle value);
  // The colour as assigned: a system colour constant stays one.
  TColor Color() const;
  void SetColor(TColor value);
  TColor ColorInActive() const;
  void SetColorInActive(TColor value);
  // fsWindow keeps it in 2..5, fsRunning in 0..3, fsFlat takes any value >= 0.
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int value);
  TFrameBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFrameBorderStyle value) { borderStyle_ = value; }
  TRectStyle RectStyle() const { return rectStyle_; }
  void SetRectStyle(TRectStyle value);
  // Whether presses in the interior are routed to the frame at all.
  bool Moveable() const { return moveable_; }
  void SetMoveable(bool value) { moveable_ = value; }
  // A widget the frame surrounds and carries along; dropped when it is destroyed.
  QWidget* ClientControl() const { return clientControl_; }
  void SetClientControl(QWidget* value);
  // True while a drag that began in the frame's interior is in progress.
  bool LeftMouseDown() const { return leftMouseDown_; }
  // The cursor the host shows while the pointer is over the frame's interior.
  Qt::CursorShape Cursor() const { return cursor_; }
  void SetCursor(Qt::CursorShape value) { cursor_ = value; }

  // Fired when the frame becomes the active frame; assigning it on the active frame calls it.
  void SetOnFrameChanged(TNotifyEvent handler);
  // Fired after the frame's position or size changed.
  TNotifyEvent OnBoundsChanged;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

  // --- bounds ---
  int Left() const { return x(); }
  int Top() const { return y(); }
  int Width() const { return width(); }
  int Height() const { return height(); }
  void SetLeft(int value) { SetBounds(value, Top(), Width(), Height()); }
  void SetTop(int value) { SetBounds(Left(), value, Width(), Height()); }
  void SetWidth(int value) { SetBounds(Left(), Top(), value, Height()); }
  void SetHeight(int value) { SetBounds(Left(), Top(), Width(), value); }
  // Keeps the frame inside its movement area (the host's client area or LimitRect; for the
  // inner style only the area inside the border must stay inside). A position is cut only when
  // it changes, a size only when it changes.
  void SetBounds(int left, int top, int width, int height);
  TBounds Bounds() const { return {x(), y(), width(), height()}; }

  // The reported rectangle in host coordinates: Left and Top are the region's origin, Right and
  // Bottom hold its WIDTH and HEIGHT. For rsInnerFrame it is the area inside the border.
  TRect GetFrameRect() const;
  // Re-parents the frame to `host` and limits its movement to the host's client area; a frame
  // that does not fit is moved in and the list's cascade spreads further.
  void SetHostControl(QWidget* host);
  // Makes the frame the list's active frame (front of the z-order, focus, the active colours)
  // or drops that state.
  void SetActive(bool value);
  bool Active() const { return active_; }
  // The movement area in host coordinates; all zero means the host's client area.
  TRect LimitRect() const { return limitRect_; }
  void SetLimitRect(const TRect& value) { limitRect_ = value; }
  // Whether the last clamp (bounds rule or drag rule) changed something.
  bool Clamped() const { return clamped_; }

  // --- the frame's side of the mouse; the frame list calls these with frame coordinates ---
  void MouseDown(Qt::MouseButton button, TShiftState shift, int x, int y);
  void MouseMove(TShiftState shift, int x, int y);
  void MouseUp(Qt::MouseButton button, TShiftState shift, int x, int y);
  // A routed double click or middle/right press/release, handled as on the frame's own widget.
  void ButtonMessage(QEvent::Type type, Qt::MouseButton button, TShiftState shift, int x, int y);
  // Whether the last routed mouse event was consumed.
  bool Handled() const { return handled_; }
  void SetHandled(bool value) { handled_ = value; }
  // The hit-test answer for a frame point on the frame's own ring (no side effects): HTCLIENT,
  // a sizing code, or HTNOWHERE during a drag.
  int HitTestCode(QPoint point) const;
  bool ShowsGrip() const { return showsGrip_; }

  // --- painting ---
  TShades ActiveShadeSet() const { return activeShades_; }
  TShades InactiveShadeSet() const { return inactiveShades_; }
  bool Painted() const { return painted_; }
  bool ShapePending() const { return shapePending_; }
  // The running phase (0 to 12) that the next running paint uses.
  int RunningPhase() const { return runningPhase_; }
  void SetRunningPhase(int value) { runningPhase_ = value; }
  // One running paint: builds the dashes of the current phase, wraps a phase of 12 to 0 and
  // repaints the ring with them. The frame list advances the phase after it.
  void PaintRunningStep();
  // The phase whose dashes the ring shows.
  int PaintedPhase() const { return paintedPhase_; }
  // Draws the border in the current style and colours (clipped to the ring).
  void PaintFrame(QPainter& painter) const;
  // The ring region of the current size, in frame coordinates.
  QRegion Ring() const { return ring_; }
  // The host region repainted by the last move or reshape.
  QRegion LastVacated() const { return lastVacated_; }

  void setVisible(bool visible) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  friend class TFrameList;

  TFrameSetting Setting() const;
  // Applies bounds to the widget without any rule, then follows the move and the size change.
  void ApplyBounds(const TBounds& bounds);
  void AfterMove(QPoint delta);
  void AfterResize();
  // Places the client control inside the border and fires OnBoundsChanged.
  void Synchronise();
  // Rebuilds the ring of the current size (growing a frame smaller than its border first).
  void BuildRegions();
  // Rebuilds the ring, applies it as the mask, paints and repaints what the old ring uncovered.
  void Reshape();
  void ApplyShape(const QRegion& shape);
  void RepaintVacated(const QRegion& area);
  void Refresh();
  void AddGrip(QPoint point);
  void RemoveGripFlag() { showsGrip_ = false; }
  // The hit test as the frame's own widget runs it: a pending shape is rebuilt on a border zone.
  int HitTest(QPoint point);
  void NcMouseMove(int code, QPoint point);
  void BeginInteractiveResize(int code, QPoint globalPoint);
  void ContinueInteractiveResize(QPoint globalPoint);
  void ApplyFrameCursor();
  void FireFrameChanged();
  TShades ShadesInUse() const;
  bool UsesActiveColours() const { return active_ || !useColorInActive_; }
  QWidget* Client();

  // published
  bool useColorInActive_ = true;
  TFrameStyle frameStyle_ = fsWindow;
  int borderWidth_ = 2;
  TFrameBorderStyle borderStyle_ = fbsSizeable;
  TRectStyle rectStyle_ = rsOuterFrame;
  bool moveable_ = true;
  QPointer<QWidget> clientControl_;
  bool leftMouseDown_ = false;
  Qt::CursorShape cursor_ = Qt::ArrowCursor;
  TNotifyEvent onFrameChanged_;

  // state
  static constexpr TColor kNoSysColor = static_cast<TColor>(0xFF000000);
  bool active_ = false;
  bool painted_ = false;
  bool shapePending_ = false;
  bool destroying_ = false;
  bool visible_ = true;
  TColor colorSys_ = kNoSysColor;
  TColor colorInActiveSys_ = kNoSysColor;
  TColor colorRGB_ = 0;
  TColor colorInActiveRGB_ = 0;
  TShades activeShades_ = kBaseShades;
  TShades inactiveShades_ = kBaseShades;
  TRect limitRect_;
  bool clamped_ = false;
  QPoint dragAnchor_;
  bool handled_ = false;
  bool inSetFocus_ = false;
  bool inPaint_ = false;
  // grip aid for one-pixel borders
  QPoint lastTracked_{-1, -1};
  bool showsGrip_ = false;
  // shape
  QRegion ring_;
  QRegion inner_;
  QRegion ringOnHost_;
  QRegion lastVacated_;
  int runningPhase_ = 0;
  int paintedPhase_ = 0;
  // interactive resize through a sizing zone
  int resizeCode_ = HTNOWHERE;
  QPoint resizeStart_;
  TBounds resizeBounds_;
  // a left press on the frame's own widget, for OnClick
  bool clickPressed_ = false;
};
