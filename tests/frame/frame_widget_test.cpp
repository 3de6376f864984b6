// The frame widget on a shown host: construction, properties, bounds, activation, the client
// control, destruction, the animation step and what the screen shows.
#include <QLabel>
#include <QPainter>

#include "frame_fixture.h"

namespace {

TEST_F(FrameTest, NewFramesCascadeAndStartWithTheirInitialValues) {
  auto* first = new TAFrame(host);
  auto* second = new TAFrame(host);
  EXPECT_EQ(first->Bounds(), (TBounds{10, 10, 80, 80}));
  EXPECT_EQ(second->Bounds(), (TBounds{14, 14, 80, 80}));
  EXPECT_EQ(List().CascadeCounter(), 3);
  EXPECT_TRUE(first->UseColorInActive());
  EXPECT_EQ(first->FrameStyle(), fsWindow);
  EXPECT_EQ(first->Color(), clWhite);
  EXPECT_EQ(first->ColorInActive(), clGray);
  EXPECT_EQ(first->BorderWidth(), 2);
  EXPECT_EQ(first->BorderStyle(), fbsSizeable);
  EXPECT_EQ(first->RectStyle(), rsOuterFrame);
  EXPECT_TRUE(first->Moveable());
  EXPECT_EQ(first->ClientControl(), nullptr);
  EXPECT_FALSE(first->LeftMouseDown());
  EXPECT_EQ(first->objectName(), QString());  // not started: no run-time name
  EXPECT_EQ(first->InactiveShadeSet()[0], 0xDFDFDF);
  EXPECT_EQ(List().Frames(), (std::vector<TAFrame*>{first, second}));
  EXPECT_TRUE(List().Timer().isActive());
}

TEST_F(FrameTest, RunTimeFramesTakeTheSmallestFreeNumber) {
  List().SetStarted(true);
  auto* one = new TAFrame(host);
  auto* other = new TAFrame(host);
  one->setObjectName("Frame1");
  other->setObjectName("Frame3");
  auto* word = new TAFrame(host);
  word->setObjectName("FrameX");
  EXPECT_EQ((new TAFrame(host))->objectName(), "Frame2");
  EXPECT_EQ((new TAFrame(host))->objectName(), "Frame4");
}

TEST_F(FrameTest, BorderWidthIsKeptInTheRangeOfTheStyle) {
  struct Case {
    TFrameStyle style;
    int assigned, stored;
  } cases[] = {
      {fsWindow, 7, 5},   {fsWindow, -1, 2}, {fsWindow, 1, 2}, {fsWindow, 4, 4}, {fsRunning, 7, 3},
      {fsRunning, -1, 0}, {fsRunning, 1, 1}, {fsFlat, 7, 7},   {fsFlat, -1, 0},
  };
  for (const Case& c : cases) {
    TAFrame* frame = NewFrame(100, 100, 80, 60);
    frame->SetFrameStyle(c.style);
    frame->SetBorderWidth(c.assigned);
    EXPECT_EQ(frame->BorderWidth(), c.stored) << c.style << " " << c.assigned;
    EXPECT_EQ(frame->Ring(), RingRegion(80, 60, c.stored));
    delete frame;
  }
  // Back to the window style from a border it cannot draw.
  TAFrame* frame = NewFrame(100, 100, 80, 60);
  frame->SetFrameStyle(fsFlat);
  frame->SetBorderWidth(9);
  frame->SetFrameStyle(fsWindow);
  EXPECT_EQ(frame->BorderWidth(), 2);
}

TEST_F(FrameTest, BoundsStayInsideTheHost) {
  TAFrame* frame = NewFrame(100, 100, 80, 60);
  frame->SetRectStyle(rsInnerFrame);
  frame->SetLeft(-50);
  EXPECT_EQ(frame->Left(), -2);
  EXPECT_TRUE(frame->Clamped());
  frame->SetLeft(100);
  frame->SetWidth(1000);
  EXPECT_EQ(frame->Width(), 302);
  frame->SetWidth(50);
  EXPECT_EQ(frame->Width(), 50);
  EXPECT_FALSE(frame->Clamped());
  frame->SetRectStyle(rsOuterFrame);
  frame->SetTop(1000);
  EXPECT_EQ(frame->Top(), 240);
  // The reported rectangle carries width and height.
  frame->SetBounds(68, 58, 135, 113);
  EXPECT_EQ(frame->GetFrameRect(), (TRect{68, 58, 135, 113}));
  frame->SetRectStyle(rsInnerFrame);
  EXPECT_EQ(frame->GetFrameRect(), (TRect{70, 60, 131, 109}));
}

TEST_F(FrameTest, TooSmallFrameGrowsBackKeepingItsRightAndBottomEdges) {
  TAFrame* frame = NewFrame(100, 100, 80, 60);
  frame->SetBounds(100, 100, 1, 3);
  EXPECT_EQ(frame->Bounds(), (TBounds{97, 99, 4, 4}));
  EXPECT_EQ(frame->Ring(), RingRegion(4, 4, 2));
}

TEST_F(FrameTest, HostControlLimitsTheFrameAndSpreadsTheCascade) {
  auto* frame = new TAFrame();
  frame->setGeometry(395, 10, 80, 80);
  frame->SetHostControl(host);
  EXPECT_EQ(frame->parentWidget(), host);
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(frame->LimitRect(), (TRect{0, 0, 400, 300}));
  EXPECT_EQ(frame->Bounds(), (TBounds{320, 11, 80, 80}));
  EXPECT_EQ(List().CascadeStep(), 9);
  EXPECT_EQ(List().CascadeCounter(), 1);
  // A frame that fits stays where it is.
  TAFrame* inside = NewFrame(100, 100, 80, 60);
  inside->SetHostControl(host);
  EXPECT_EQ(inside->Bounds(), (TBounds{100, 100, 80, 60}));
  EXPECT_EQ(List().CascadeStep(), 9);
}

TEST_F(FrameTest, ClientControlIsCarriedInsideTheBorder) {
  auto* label = new QLabel("client", host);
  label->setGeometry(50, 60, 100, 80);
  label->show();
  TAFrame* frame = NewFrame(200, 100, 80, 60);
  int boundsChanges = 0;
  frame->OnBoundsChanged = [&](TAFrame* sender) {
    EXPECT_EQ(sender, frame);
    ++boundsChanges;
  };
  frame->SetClientControl(label);
  EXPECT_EQ(frame->Bounds(), (TBounds{48, 58, 104, 84}));
  frame->SetLeft(120);
  EXPECT_EQ(label->geometry(), QRect(122, 60, 100, 80));
  EXPECT_GE(boundsChanges, 2);
  frame->SetBorderWidth(4);
  EXPECT_EQ(frame->Bounds(), (TBounds{118, 56, 108, 88}));
  delete label;
  EXPECT_EQ(frame->ClientControl(), nullptr);
  frame->SetLeft(20);
  EXPECT_EQ(frame->Left(), 20);
}

TEST_F(FrameTest, ActivationMovesTheFrameLastAndToTheFront) {
  List().SetStarted(true);
  TAFrame* a = NewFrame(100, 100, 80, 60);
  TAFrame* b = NewFrame(150, 120, 80, 60);
  a->SetActive(true);
  EXPECT_EQ(List().ActiveFrame(), a);
  EXPECT_EQ(List().Frames().back(), a);
  EXPECT_EQ(host->children().back(), a);
  int changes = 0;
  b->SetOnFrameChanged([&](TAFrame*) { ++changes; });
  EXPECT_EQ(changes, 0);
  b->SetActive(true);
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(a->Active());
  EXPECT_EQ(List().Frames().back(), b);
  EXPECT_EQ(host->children().back(), b);
  // Assigning the handler on the active frame calls it at once.
  int immediate = 0;
  b->SetOnFrameChanged([&](TAFrame* sender) {
    EXPECT_EQ(sender, b);
    ++immediate;
  });
  EXPECT_EQ(immediate, 1);
}

TEST_F(FrameTest, DestroyingTheActiveFrameActivatesItsNeighbour) {
  TAFrame* a = NewFrame(10, 10, 50, 50);
  TAFrame* b = NewFrame(100, 10, 50, 50);
  TAFrame* c = NewFrame(200, 10, 50, 50);
  c->SetActive(true);
  delete c;
  EXPECT_EQ(List().ActiveFrame(), b);
  a->SetActive(true);  // the list is now b, a
  delete a;
  EXPECT_EQ(List().ActiveFrame(), b);
  auto* d = new TAFrame(host);  // b, d with b active and first
  delete b;
  EXPECT_EQ(List().ActiveFrame(), d);
  delete d;
  EXPECT_EQ(List().ActiveFrame(), nullptr);
  EXPECT_FALSE(List().Timer().isActive());
}

TEST_F(FrameTest, PaintShowsTheBorderAndLeavesTheInteriorToTheHost) {
  TAFrame* flat = NewFrame(20, 20, 60, 50);
  flat->SetFrameStyle(fsFlat);
  flat->SetBorderWidth(4);
  flat->SetColor(clRed);
  flat->SetUseColorInActive(false);
  TAFrame* window = NewFrame(200, 100, 50, 40);
  window->SetActive(true);
  Settle();
  window->SetActive(true);
  const QImage picture = Picture();
  const QRgb red = qRgb(255, 0, 0), white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
  EXPECT_EQ(picture.pixel(20, 20), red);
  EXPECT_EQ(picture.pixel(79, 69), red);
  EXPECT_EQ(picture.pixel(23, 40), red);
  EXPECT_EQ(picture.pixel(24, 40), kHostColour);  // interior
  EXPECT_EQ(picture.pixel(50, 45), kHostColour);
  EXPECT_EQ(picture.pixel(19, 20), kHostColour);  // outside
  // The window style at border 2: white then black at the top left, black then white at the
  // bottom right.
  const int l = 200, t = 100, r = 249, b = 139;
  EXPECT_EQ(picture.pixel(l, t), white);
  EXPECT_EQ(picture.pixel(l + 5, t), white);
  EXPECT_EQ(picture.pixel(l + 5, t + 1), black);
  EXPECT_EQ(picture.pixel(l, t + 5), white);
  EXPECT_EQ(picture.pixel(l + 1, t + 5), black);
  EXPECT_EQ(picture.pixel(l + 5, b), black);
  EXPECT_EQ(picture.pixel(l + 5, b - 1), white);
  EXPECT_EQ(picture.pixel(r, t + 5), black);
  EXPECT_EQ(picture.pixel(r - 1, t + 5), white);
  EXPECT_EQ(picture.pixel(l + 5, t + 5), kHostColour);
}

TEST_F(FrameTest, RunningFrameDashesAndTheirInactiveShades) {
  TAFrame* running = NewFrame(30, 30, 100, 100);
  running->SetFrameStyle(fsRunning);
  running->SetRectStyle(rsInnerFrame);
  running->SetBorderStyle(fbsFixed);
  TAFrame* other = NewFrame(200, 30, 50, 50);
  Settle();
  running->SetActive(true);
  running->SetRunningPhase(0);
  List().Tick();
  QImage picture = Picture();
  EXPECT_EQ(picture.pixel(30, 30), qRgb(0x80, 0x80, 0x80));  // dash
  EXPECT_EQ(picture.pixel(36, 30), qRgb(0xFF, 0xFF, 0xFF));  // gap
  EXPECT_EQ(picture.pixel(60, 60), kHostColour);
  other->SetActive(true);
  picture = Picture();
  EXPECT_EQ(picture.pixel(30, 30), qRgb(0x30, 0x30, 0x30));
  EXPECT_EQ(picture.pixel(36, 30), qRgb(0xAF, 0xAF, 0xAF));
}

TEST_F(FrameTest, TickPaintsThePhaseThenAdvancesAndWraps) {
  TAFrame* running = NewFrame(30, 30, 100, 100);
  running->SetFrameStyle(fsRunning);
  running->SetUseColorInActive(false);
  TAFrame* plain = NewFrame(200, 30, 50, 50);
  Settle();
  running->SetRunningPhase(11);
  List().Tick();
  EXPECT_EQ(running->PaintedPhase(), 11);
  EXPECT_EQ(running->RunningPhase(), 12);
  EXPECT_EQ(plain->RunningPhase(), 0);  // only running frames move
  // At phase 11 the top dash starts one pixel left of the corner: x = 5 is a gap.
  EXPECT_EQ(Picture().pixel(30 + 5, 30), qRgb(0xFF, 0xFF, 0xFF));
  List().Tick();
  EXPECT_EQ(running->RunningPhase(), 1);
  EXPECT_EQ(Picture().pixel(30 + 5, 30), qRgb(0x80, 0x80, 0x80));  // phase 0's pattern
  EXPECT_TRUE(List().Started());
}

}  // namespace
