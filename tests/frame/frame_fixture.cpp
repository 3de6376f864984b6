/*
 * Resets the shared frame list to its program-start state, then builds a shown 500 x 400 window
 * with a 400 x 300 single-coloured host at (10, 10). Helpers add frames, drain pending events and
 * grab the host's pixels.
 */
#include "frame_fixture.h"

#include <QCoreApplication>
#include <QPainter>

void THost::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), colour_);
}

void FrameTest::SetUp() {
  TFrameList& list = List();
  list.SetStarted(false);
  list.SetCascadeStep(7);
  list.SetCascadeCounter(1);
  list.SavedSizingCursor.reset();
  window = std::make_unique<QWidget>();
  window->resize(500, 400);
  host = new THost(window.get(), QColor::fromRgb(kHostColour));
  host->setGeometry(10, 10, 400, 300);
  host->setMouseTracking(true);
  window->show();
  Settle();
}

void FrameTest::TearDown() {
  // Destroying the window deletes the host and its frames, which must leave the list empty.
  window.reset();
  EXPECT_EQ(List().Count(), 0);
}

TAFrame* FrameTest::NewFrame(int left, int top, int width, int height) {
  auto* frame = new TAFrame(host);
  frame->show();
  frame->SetBounds(left, top, width, height);
  return frame;
}

void FrameTest::Settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

QImage FrameTest::Picture() const {
  return host->grab().toImage();
}
