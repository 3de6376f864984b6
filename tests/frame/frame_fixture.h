// A shown window with a host widget that counts the mouse events reaching it, for frames to lie
// on; the frame list starts each test as at program start (not started, cascade 7 from 1).
#pragma once

#include <gtest/gtest.h>
#include <QWidget>
#include <memory>

#include "frame/a_frame.h"
#include "frame/frame_list.h"

// Paints itself in one colour and counts what reaches it.
class THost : public QWidget {
 public:
  THost(QWidget* parent, QColor colour) : QWidget(parent), colour_(colour) {}

  int presses = 0;
  int releases = 0;
  int moves = 0;
  int wheels = 0;
  int doubleClicks = 0;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override { ++presses; }
  void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
  void mouseMoveEvent(QMouseEvent*) override { ++moves; }
  void mouseDoubleClickEvent(QMouseEvent*) override { ++doubleClicks; }
  void wheelEvent(QWheelEvent*) override { ++wheels; }

 private:
  QColor colour_;
};

class FrameTest : public ::testing::Test {
 protected:
  static constexpr QRgb kHostColour = 0xFF2040A0;

  void SetUp() override;
  void TearDown() override;

  // A frame on the host with the given outer bounds (set while the host is shown).
  TAFrame* NewFrame(int left, int top, int width, int height);
  // Lets pending paints and queued work run.
  static void Settle();
  // The host's pixels with its frames on top, as the screen shows them.
  QImage Picture() const;

  TFrameList& List() const { return *TFrameList::Instance(); }

  std::unique_ptr<QWidget> window;
  THost* host = nullptr;
};
