// TFrameList: the one list of all crop frames of the program. It knows the active frame, runs
// the 50 ms animation of the running style, and routes mouse events: as an application-wide event
// filter it sees every mouse event before its target, and hands a press, move or release over a
// host inside a frame's open interior to that frame; what the frame consumes never reaches the
// host.
//
// Routing, per mouse event (move, press, release, double click of the left, right and middle
// buttons, wheel): a drag in progress sends everything to the active frame; otherwise the frames
// are tried from the last in the list (the most recently activated) to the first, and the first
// whose interior (all four edges included) holds the pointer, and whose host (or, for a moveable
// frame, whose client control) is the event's receiver, is the target. Frames that are not
// Moveable are never targets. Everything else passes on untouched.
//
// The list re-installs its filter in front of all others on every timer tick, so a filter
// installed later runs after it again within 50 ms. An event the list consumes is not passed on
// to the filters behind it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <optional>
#include <vector>

class QMouseEvent;
class QWidget;
class TAFrame;

// A widget's cursor as it was before the frame list replaced it.
struct TSavedCursor {
  Qt::CursorShape Shape = Qt::ArrowCursor;
  bool ExplicitlySet = false;  // false: the widget showed its parent's cursor

  static TSavedCursor Of(const QWidget* widget);
  void RestoreOn(QWidget* widget) const;
};

class TFrameList : public QObject {
 public:
  // The program's list, created on first use (the application object must exist); it lives
  // until the application object is destroyed.
  static TFrameList* Instance();
  // The list if it exists, else null (before the first frame, after the application ended).
  static TFrameList* Existing();

  ~TFrameList() override;

  const std::vector<TAFrame*>& Frames() const { return frames_; }
  int Count() const { return static_cast<int>(frames_.size()); }

  // Set by the first routed mouse event or the first tick; before that, new frames do not name
  // themselves and activation neither raises, focuses nor repaints.
  bool Started() const { return started_; }
  void SetStarted(bool value) { started_ = value; }
  // The offset between frame-window and frame-client coordinates: child widgets have no sizing
  // border of the window system, so it is 0.
  int DialogFrameWidth() const { return kDialogFrameWidth; }
  TAFrame* ActiveFrame() const { return activeFrame_; }
  TAFrame* GripFrame() const { return gripFrame_; }
  QWidget* CursorHost() const { return cursorHost_; }
  bool HostCursorSaved() const { return hostCursorSaved_; }
  const TSavedCursor& SavedHostCursor() const { return savedHostCursor_; }
  // Spacing and counter of new frames' positions (step 7 and counter 1 at the start).
  int CascadeStep() const { return cascadeStep_; }
  void SetCascadeStep(int value) { cascadeStep_ = value; }
  int CascadeCounter() const { return cascadeCounter_; }
  void SetCascadeCounter(int value) { cascadeCounter_ = value; }
  QTimer& Timer() { return timer_; }

  // The host cursor saved while a one-pixel frame shows a sizing cursor on its host; none when
  // nothing is saved. One value for the whole application.
  std::optional<TSavedCursor> SavedSizingCursor;

  // Puts the list's filter in front of every other application event filter.
  void InstallHandler();
  // One animation step: re-install the filter, set Started, repaint every running-style frame's
  // ring and advance its phase.
  void Tick();
  // Called when `frame` is destroyed: if it is active and others remain, the frame before it (the
  // second, if it was the first) becomes active.
  void ActivateNeighbour(TAFrame* frame);
  // Removes the grip patch of the frame that shows one.
  void ClearGrip();
  // Routes one event as the filter does; returns whether it was consumed.
  bool Route(QObject* receiver, QEvent* event);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class TAFrame;
  static constexpr int kDialogFrameWidth = 0;

  TFrameList();
  void Add(TAFrame* frame);
  void Remove(TAFrame* frame);
  void MoveToEnd(TAFrame* frame);
  void SetActiveFrame(TAFrame* frame) { activeFrame_ = frame; }
  void SetGripFrame(TAFrame* frame) { gripFrame_ = frame; }
  void SetCursorHost(QWidget* host) { cursorHost_ = host; }
  // The frame whose interior holds the pointer (`localPoint` in the receiver's coordinates).
  TAFrame* FindTarget(QObject* receiver, QPoint localPoint, QPoint globalPoint) const;
  void ReleaseCursors();

  std::vector<TAFrame*> frames_;
  bool started_ = false;
  TAFrame* activeFrame_ = nullptr;
  TAFrame* gripFrame_ = nullptr;
  QPointer<QWidget> cursorHost_;
  TSavedCursor savedHostCursor_;
  bool hostCursorSaved_ = false;
  int cascadeStep_ = 7;
  int cascadeCounter_ = 1;
  QTimer timer_;
};
