// Mouse routing through real Qt mouse events on an offscreen host: what the frame takes, what
// the host still gets, dragging, sizing by the border, cursors and the grip of thin borders.
#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTest>
#include <QWheelEvent>

#include "frame_fixture.h"

namespace {

// Counts the mouse presses that reach it.
class TPressSpy : public QObject {
 public:
  int presses = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) ++presses;
    return false;
  }
};

class FrameRoutingTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void TearDown() override {
    // The window system's button state outlives the window: let go of what a test held.
    if (held_ != Qt::NoButton) Release(heldAt_, held_);
    FrameTest::TearDown();
  }

  // A frame on the host that counts its mouse events.
  TAFrame* CountingFrame(int left, int top, int width, int height) {
    TAFrame* frame = NewFrame(left, top, width, height);
    frame->OnMouseDown = [this](TAFrame* sender, Qt::MouseButton, TShiftState, int, int) {
      downs.push_back(sender);
    };
    frame->OnMouseUp = [this](TAFrame* sender, Qt::MouseButton, TShiftState, int, int) {
      ups.push_back(sender);
    };
    return frame;
  }

  // Through the window, as the window system delivers: to the widget under the pointer.
  QPoint OnWindow(QPoint hostPoint) const { return host->mapTo(window.get(), hostPoint); }
  void Press(QPoint p, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mousePress(window->windowHandle(), button, {}, OnWindow(p));
    held_ = button;
    heldAt_ = p;
  }
  void Move(QPoint p) {
    QTest::mouseMove(window->windowHandle(), OnWindow(p));
    heldAt_ = p;
  }
  void Release(QPoint p, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseRelease(window->windowHandle(), button, {}, OnWindow(p));
    held_ = Qt::NoButton;
  }

  // Straight to one widget, with the pointer at `p` in its coordinates.
  static void Send(QWidget* receiver, QEvent::Type type, Qt::MouseButton button,
                   Qt::MouseButtons buttons, QPoint p) {
    QMouseEvent event(type, QPointF(p), QPointF(receiver->mapToGlobal(p)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(receiver, &event);
  }
  static void Wheel(QWidget* receiver, QPoint p) {
    QWheelEvent event(QPointF(p), QPointF(receiver->mapToGlobal(p)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(receiver, &event);
  }

  std::vector<TAFrame*> downs;
  std::vector<TAFrame*> ups;

 private:
  Qt::MouseButton held_ = Qt::NoButton;
  QPoint heldAt_;
};

TEST_F(FrameRoutingTest, APressInsideIsTakenAndDragsTheFrame) {
  TAFrame* frame = CountingFrame(100, 100, 80, 60);
  Press({120, 120});
  EXPECT_EQ(host->presses, 0);
  EXPECT_EQ(downs, std::vector<TAFrame*>{frame});
  EXPECT_TRUE(frame->LeftMouseDown());
  EXPECT_TRUE(List().Started());
  const int movesBefore = host->moves;
  Move({150, 130});
  Move({160, 140});
  EXPECT_EQ(frame->Bounds(), (TBounds{140, 120, 80, 60}));
  EXPECT_EQ(host->moves, movesBefore);
  // The vacated part of the old ring is what the host repaints, not the interior.
  EXPECT_FALSE(frame->LastVacated().contains(QPoint(150, 140)));
  EXPECT_TRUE(frame->LastVacated().contains(QPoint(130, 110)));
  Release({160, 140});
  EXPECT_EQ(ups, std::vector<TAFrame*>{frame});
  EXPECT_FALSE(frame->LeftMouseDown());
  EXPECT_EQ(host->releases, 1);  // the release reaches the host as well
}

TEST_F(FrameRoutingTest, AReleaseOutsideEndsTheDragWithoutMouseUp) {
  TAFrame* frame = CountingFrame(100, 100, 80, 60);
  Press({120, 120});
  // Sent straight to the host: through the window the pointer would first drag the frame there.
  Send(host, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {300, 250});
  EXPECT_TRUE(ups.empty());
  EXPECT_FALSE(frame->LeftMouseDown());
  EXPECT_EQ(host->releases, 1);
  Release({300, 250});
}

TEST_F(FrameRoutingTest, APressOutsideEveryInteriorReachesTheHost) {
  TAFrame* frame = CountingFrame(100, 100, 80, 60);
  Press({20, 20});
  Release({20, 20});
  Press({185, 120});  // just right of the frame
  EXPECT_EQ(host->presses, 2);
  EXPECT_TRUE(downs.empty());
  EXPECT_FALSE(frame->LeftMouseDown());
}

TEST_F(FrameRoutingTest, WhereFramesOverlapTheLastActivatedWins) {
  TAFrame* a = CountingFrame(100, 100, 80, 60);
  TAFrame* b = CountingFrame(120, 110, 80, 60);
  Press({140, 130});
  Release({140, 130});
  a->SetActive(true);
  Send(host, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {141, 131});
  EXPECT_EQ(downs, (std::vector<TAFrame*>{b, a}));
  EXPECT_EQ(host->presses, 0);
}

TEST_F(FrameRoutingTest, AFrameThatIsNotMoveableLeavesItsInteriorToTheHost) {
  TAFrame* fixed = CountingFrame(100, 100, 80, 60);
  TAFrame* other = CountingFrame(250, 100, 40, 40);
  fixed->SetMoveable(false);
  other->SetActive(true);
  Press({120, 120});
  EXPECT_EQ(host->presses, 1);
  EXPECT_TRUE(downs.empty());
  EXPECT_FALSE(fixed->Active());
}

TEST_F(FrameRoutingTest, EachMouseEventInsideIsTakenOrPassedOn) {
  CountingFrame(100, 100, 80, 60);
  struct Case {
    const char* what;
    QEvent::Type type;
    Qt::MouseButton button;
    Qt::MouseButtons buttons;
    bool reachesHost;
  } cases[] = {
      {"left press", QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, false},
      {"left release", QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, true},
      {"plain move", QEvent::MouseMove, Qt::NoButton, Qt::NoButton, true},
      {"right press", QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, false},
      {"right release", QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, true},
      {"middle press", QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, false},
      {"middle release", QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton, true},
      {"left double click", QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, false},
      {"back button press", QEvent::MouseButtonPress, Qt::BackButton, Qt::BackButton, true},
  };
  for (const Case& c : cases) {
    const int before = host->presses + host->releases + host->moves + host->doubleClicks;
    Send(host, c.type, c.button, c.buttons, {130, 130});
    const int after = host->presses + host->releases + host->moves + host->doubleClicks;
    EXPECT_EQ(after > before, c.reachesHost) << c.what;
    Send(host, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {130, 130});
  }
  Wheel(host, {130, 130});
  EXPECT_EQ(host->wheels, 0);
  Wheel(host, {20, 20});
  EXPECT_EQ(host->wheels, 1);
}

TEST_F(FrameRoutingTest, DoubleClicksInsideReachTheFrameAsDoubleClicks) {
  TAFrame* frame = CountingFrame(100, 100, 80, 60);
  int doubleClicks = 0;
  frame->OnDblClick = [&](TAFrame*) { ++doubleClicks; };
  bool doubleShift = false;
  frame->OnMouseDown = [&](TAFrame*, Qt::MouseButton, TShiftState shift, int, int) {
    doubleShift = shift.Double;
  };
  for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
    doubleShift = false;
    Send(host, QEvent::MouseButtonDblClick, button, button, {130, 130});
    EXPECT_TRUE(doubleShift) << button;
    Send(host, QEvent::MouseButtonRelease, button, Qt::NoButton, {130, 130});
  }
  EXPECT_EQ(doubleClicks, 2);  // left and right; the middle button has no double-click event
  EXPECT_EQ(host->doubleClicks, 0);
}

TEST_F(FrameRoutingTest, ADragGoesOnOverOtherWidgets) {
  auto* other = new THost(window.get(), Qt::yellow);
  other->setGeometry(420, 10, 60, 300);
  other->show();
  TAFrame* frame = CountingFrame(100, 100, 80, 60);
  Press({120, 120});
  const QPoint global = host->mapToGlobal(QPoint(150, 140));
  Send(other, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, other->mapFromGlobal(global));
  EXPECT_EQ(frame->Bounds(), (TBounds{130, 120, 80, 60}));
  EXPECT_EQ(other->moves, 0);
}

TEST_F(FrameRoutingTest, OnAScrollAreaTheViewportTakesThePointerForItsHost) {
  auto* area = new QScrollArea(window.get());
  area->setGeometry(420, 10, 70, 300);
  area->show();
  auto* frame = new TAFrame(area);
  frame->show();
  frame->SetBounds(10, 10, 40, 40);
  QWidget* viewport = area->viewport();
  const QPoint inside = viewport->mapFrom(area, QPoint(30, 30));
  Send(viewport, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, inside);
  EXPECT_TRUE(frame->LeftMouseDown());
  Send(viewport, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, inside + QPoint(5, 5));
  EXPECT_EQ(frame->Bounds(), (TBounds{15, 15, 40, 40}));
  Send(viewport, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, inside);
}

TEST_F(FrameRoutingTest, ASizeableFrameIsResizedByItsBorder) {
  TAFrame* frame = CountingFrame(100, 100, 80, 60);
  ASSERT_EQ(host->childAt(179, 130), frame);    // the ring is the frame's
  ASSERT_EQ(host->childAt(170, 130), nullptr);  // the interior is the host's
  Press({179, 130});
  Move({219, 135});
  Release({219, 135});
  EXPECT_EQ(frame->Bounds(), (TBounds{100, 100, 120, 60}));
  Press({219, 159});  // bottom right corner
  Move({229, 179});
  Release({229, 179});
  EXPECT_EQ(frame->Bounds(), (TBounds{100, 100, 130, 80}));
  Press({100, 100});  // top left corner, past the host's edge: no bounds rule while sizing
  Move({-10, 90});
  Release({-10, 90});
  EXPECT_EQ(frame->Bounds(), (TBounds{-10, 90, 240, 90}));
  EXPECT_TRUE(downs.empty());
  EXPECT_EQ(host->presses, 0);
}

TEST_F(FrameRoutingTest, AFixedFrameIsMovedButNotResizedByItsBorder) {
  TAFrame* frame = CountingFrame(100, 100, 80, 60);
  frame->SetBorderStyle(fbsFixed);
  EXPECT_EQ(frame->HitTestCode({79, 30}), HTCLIENT);
  Press({179, 130});
  Move({219, 135});
  Release({219, 135});
  EXPECT_EQ(frame->Bounds(), (TBounds{140, 105, 80, 60}));
}

TEST_F(FrameRoutingTest, AFilterInstalledLaterRunsAfterTheListAgainAfterATick) {
  CountingFrame(100, 100, 80, 60);
  TPressSpy spy;
  qApp->installEventFilter(&spy);
  Send(host, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {120, 120});
  EXPECT_EQ(spy.presses, 1);  // in front of the list for now
  Send(host, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {120, 120});
  List().Tick();
  Send(host, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {120, 120});
  EXPECT_EQ(spy.presses, 1);  // the list took the press before the spy could see it
  Send(host, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {20, 20});
  EXPECT_EQ(spy.presses, 2);  // what the list passes on reaches the spy
  qApp->removeEventFilter(&spy);
}

TEST_F(FrameRoutingTest, TheHostShowsTheFrameCursorOverTheInterior) {
  TAFrame* frame = CountingFrame(100, 100, 80, 60);
  frame->SetCursor(Qt::PointingHandCursor);
  host->setCursor(Qt::CrossCursor);
  Send(host, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {130, 130});
  EXPECT_EQ(host->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(List().CursorHost(), host);
  Send(host, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {20, 20});
  EXPECT_EQ(host->cursor().shape(), Qt::CrossCursor);
  EXPECT_EQ(List().CursorHost(), nullptr);
}

TEST_F(FrameRoutingTest, AOnePixelBorderGrowsAGripNearThePointer) {
  TAFrame* frame = CountingFrame(100, 100, 80, 60);
  frame->SetFrameStyle(fsFlat);
  frame->SetBorderWidth(1);
  Send(host, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {140, 102});  // 2 px inside
  EXPECT_TRUE(frame->ShowsGrip());
  EXPECT_EQ(List().GripFrame(), frame);
  EXPECT_EQ(host->childAt(140, 102), frame);  // the grip takes the pointer now
  // Over the grip the host shows the sizing cursor of the top edge.
  Send(frame, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {40, 2});
  EXPECT_EQ(host->cursor().shape(), Qt::SizeVerCursor);
  Send(host, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {140, 130});  // well inside
  EXPECT_FALSE(frame->ShowsGrip());
  EXPECT_EQ(host->childAt(140, 102), nullptr);
  EXPECT_NE(host->cursor().shape(), Qt::SizeVerCursor);
  Send(host, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {140, 102});
  Send(host, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {20, 20});  // away from the frame
  EXPECT_FALSE(frame->ShowsGrip());
  EXPECT_EQ(List().GripFrame(), nullptr);
}

}  // namespace
