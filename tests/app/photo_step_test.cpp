// The photo step through the real main window (offscreen): preparing the page, capturing through
// the clipboard, zooming, turning, the events that capture, errors, and the state kept between
// visits.
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <functional>

#include "app/photo_step.h"
#include "app/wizard_state.h"
#include "frame/a_frame.h"
#include "platform/image_view.h"
#include "tests/platform/test_pictures.h"
#include "wizard_fixture.h"

namespace {

// Shows the real window, so that grabs and mouse events go through the window system. Every change
// of the clipboard counts as one capture in captures_.
class PhotoStepTest : public WizardTest {
 protected:
  void SetUp() override {
    WizardTest::SetUp();
    CreateWindow(folderPath_);
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    step_ = form_->PhotoStep.get();
    // Capturing goes through the clipboard, so each dataChanged signal is counted as one capture.
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, form_.get(),
                     [this] { ++captures_; });
  }

  // Chooses model A1 with the given size, the picture file, and goes on to the photo step.
  void Enter(const std::string& width, const std::string& height, const std::string& picture) {
    ChooseModel(width, height);
    form_->Button4->click();
    form_->Edit1->setText(QString::fromStdString(picture));
    form_->Button4->click();
    ASSERT_EQ(form_->CurrentPage(), Page::EditImage);
  }

  // Converts the frame's TRect, which is the area inside its border, to a QRect. Its Right and
  // Bottom are passed as the width and height.
  QRect FrameRect() const {
    const TRect r = step_->AFrame1->GetFrameRect();
    return {r.Left, r.Top, r.Right, r.Bottom};
  }
  // What the screen shows of the picture view inside the frame's border.
  QImage ShownInFrame() const {
    // Grabs the on-screen pixels under the frame rectangle and converts them to RGB32, so they
    // compare pixel for pixel with the preview bitmap.
    return step_->ImageEnView1->ClientArea()
        ->grab(FrameRect())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }
  QImage Preview() const { return step_->ImageEnView2->Bitmap(); }
  // Mouse events through the window, as the window system delivers them.
  QPoint OnWindow(QPoint clientPoint) const {
    // Converts a point in the view's client area to window coordinates, because the mouse events
    // below are sent to the window handle.
    return step_->ImageEnView1->ClientArea()->mapTo(form_.get(), clientPoint);
  }
  void Click(QPoint clientPoint) {
    QTest::mousePress(form_->windowHandle(), Qt::LeftButton, {}, OnWindow(clientPoint));
    QTest::mouseRelease(form_->windowHandle(), Qt::LeftButton, {}, OnWindow(clientPoint));
  }

  TPhotoStep* step_ = nullptr;
  int captures_ = 0;
};

}  // namespace

// The frame bounds are {68, 58, 128, 160} and its border takes 2 pixels on each side, so the
// inside is 70, 60 with size 124 x 156, and the preview has that size.
TEST_F(PhotoStepTest, AFittingDeviceGetsAPreviewOfItsSizeAndACaptureOfItsFrameLessTheBorder) {
  Enter("128", "160", picturePath_);
  EXPECT_EQ(step_->AFrame1->Bounds(), (TBounds{68, 58, 128, 160}));
  EXPECT_EQ(FrameRect(), QRect(70, 60, 124, 156));
  EXPECT_EQ(step_->ImageEnView2->geometry(), QRect(68, 52, 128, 160));
  EXPECT_EQ(Preview().size(), QSize(124, 156));
  EXPECT_EQ(Preview(), ShownInFrame());
  EXPECT_TRUE(messages_.empty());
  // Every later capture keeps that size.
  for (QToolButton* tool : {step_->ToolButton2, step_->ToolButton1, step_->ToolButton3}) {
    tool->click();
    step_->CaptureFrame();
    EXPECT_EQ(Preview().size(), QSize(124, 156));
  }
}

TEST_F(PhotoStepTest, ADeviceLargerThanTheViewIsCutByTheFrameButNotThePreviewControl) {
  // A picture smaller than the view: no scroll bars, so the client area is the whole 231 x 255.
  const std::string small = test_pictures::WriteFile(
      folderPath_ + "/small.png", test_pictures::Encode(test_pictures::Quadrants(200, 150), "png"));
  Enter("240", "320", small);
  // A 240 x 320 frame cannot fit inside a 231 x 255 client area starting from 68, 58.
  ASSERT_EQ(step_->ImageEnView1->ClientArea()->size(), QSize(231, 255));
  // Only the area inside the border must stay in the view: 231 + 2 - 68 and 255 + 2 - 58.
  EXPECT_EQ(step_->AFrame1->Bounds(), (TBounds{68, 58, 165, 199}));
  // Taking the 2-pixel border off each side of 165 x 199 leaves 161 x 195.
  EXPECT_EQ(Preview().size(), QSize(161, 195));
  // The preview control keeps the device's full 240 x 320 even though that puts its top above the
  // panel.
  EXPECT_EQ(step_->ImageEnView2->geometry(), QRect(12, -27, 240, 320));
  EXPECT_EQ(Preview(), ShownInFrame());
}

// After each change, pending events are processed first so that the captures it caused are done
// before the comparison.
TEST_F(PhotoStepTest, TheCaptureIsWhatTheScreenShowsInsideTheFrame) {
  Enter("128", "160", picturePath_);
  TImageEnView& view = *step_->ImageEnView1;
  const auto check = [&](const char* after) {
    QCoreApplication::processEvents();
    EXPECT_EQ(Preview(), ShownInFrame()) << after;
  };
  check("preparing");
  step_->ToolButton2->click();
  check("zooming out");
  view.SetViewXY(view.ViewX() + 13, view.ViewY() + 7);
  check("scrolling");
  // Twelve more zoom-out steps bring the picture down until it fits the view.
  for (int i = 0; i < 12; ++i) step_->ToolButton2->click();
  check("zooming out until the picture fits");
  step_->ToolButton3->click();
  check("turning");
  // Moving the frame by its bounds does not capture, so CaptureFrame is called explicitly.
  step_->AFrame1->SetLeft(30);
  step_->CaptureFrame();
  check("moving the frame");
}

// Each click changes the zoom by 3: 100 gives 103, and 103 gives 100.
TEST_F(PhotoStepTest, ZoomStepsByThreeAndHoldingZoomOutStopsAtOne) {
  Enter("128", "160", picturePath_);
  TImageEnView& view = *step_->ImageEnView1;
  EXPECT_EQ(view.Zoom(), 100.0);
  step_->ToolButton1->click();
  EXPECT_EQ(view.Zoom(), 103.0);
  step_->ToolButton2->click();
  EXPECT_EQ(view.Zoom(), 100.0);
  // Forty held steps go from 100 down by 3 to 1 (33 steps). Further steps would go below zero and
  // are refused, so the zoom stays at 1.
  for (int tick = 0; tick < 40; ++tick) step_->zoomoutTimerTimer();
  EXPECT_EQ(view.Zoom(), 1.0);
  step_->zoominTimerTimer();
  EXPECT_EQ(view.Zoom(), 4.0);
  // Zoom out at 2 would give -1: refused. The held step takes the whole part first.
  view.SetZoom(2);
  step_->ToolButton2->click();
  EXPECT_EQ(view.Zoom(), 2.0);
  view.SetZoom(10.5);
  step_->zoomoutTimerTimer();
  EXPECT_EQ(view.Zoom(), 7.0);
  step_->ToolButton2->click();
  EXPECT_EQ(view.Zoom(), 4.0);
}

// Pressing the button starts its 100 ms repeat timer and releasing it stops the timer. Waiting for
// 106 means at least two steps have repeated.
TEST_F(PhotoStepTest, PressAndHoldRepeatsUntilTheRelease) {
  Enter("128", "160", picturePath_);
  TImageEnView& view = *step_->ImageEnView1;
  QToolButton* zoomIn = step_->ToolButton1;
  EXPECT_EQ(step_->zoominTimer.interval(), 100);
  QTest::mousePress(zoomIn, Qt::LeftButton);
  EXPECT_TRUE(step_->zoominTimer.isActive());
  EXPECT_TRUE(QTest::qWaitFor([&] { return view.Zoom() >= 106; }, 5000));
  QTest::mouseRelease(zoomIn, Qt::LeftButton);
  EXPECT_FALSE(step_->zoominTimer.isActive());
  // Whole steps of 3 from 100, the release's click being one of them; nothing after the release.
  const double zoom = view.Zoom();
  // A remainder of zero shows that every step, including the release's click, changed the zoom by
  // exactly 3.
  EXPECT_EQ(std::fmod(zoom - 100, 3.0), 0.0);
  // Waiting 250 ms, more than two timer intervals, shows that no step runs after the release.
  QTest::qWait(250);
  EXPECT_EQ(view.Zoom(), zoom);
  QTest::mousePress(step_->ToolButton2, Qt::LeftButton);
  EXPECT_TRUE(step_->zoomoutTimer.isActive());
  EXPECT_TRUE(QTest::qWaitFor([&] { return view.Zoom() <= zoom - 6; }, 5000));
  QTest::mouseRelease(step_->ToolButton2, Qt::LeftButton);
  EXPECT_FALSE(step_->zoomoutTimer.isActive());
}

// A turn swaps the picture's width and height and starts the 1000 ms changeTimer instead of
// capturing at once.
TEST_F(PhotoStepTest, TurningBy90And270RestoresThePictureAndCapturesOnceAfterTheLastTurn) {
  Enter("128", "160", picturePath_);
  const QImage picture = step_->ImageEnView1->Bitmap();
  EXPECT_EQ(step_->changeTimer.interval(), 1000);
  step_->ToolButton3->click();
  EXPECT_EQ(step_->ImageEnView1->Bitmap().size(), QSize(picture.height(), picture.width()));
  EXPECT_TRUE(step_->changeTimer.isActive());
  QTest::qWait(300);
  // The remaining time is read 300 ms into the delay, so a restarted timer shows a larger value.
  const int left = step_->changeTimer.remainingTime();
  step_->ToolButton4->click();
  EXPECT_EQ(step_->ImageEnView1->Bitmap(), picture);
  // The second turn started the delay again.
  EXPECT_GT(step_->changeTimer.remainingTime(), left);
  const int before = captures_;
  EXPECT_TRUE(QTest::qWaitFor([&] { return !step_->changeTimer.isActive(); }, 5000));
  // Only the timer's expiry captures, once, and the extra 200 ms shows that no second capture
  // follows.
  EXPECT_EQ(captures_, before + 1);
  QTest::qWait(200);
  EXPECT_EQ(captures_, before + 1);
}

TEST_F(PhotoStepTest, EachListedEventCapturesAndAChangeOfTheFrameBoundsDoesNot) {
  Enter("128", "160", picturePath_);
  TImageEnView& view = *step_->ImageEnView1;
  struct Case {
    const char* event;
    std::function<void()> act;
    int captures;
  };
  // Each case runs on the state the previous one left behind. SetZoom(2) is itself a view change,
  // so the refused click at 2 still counts two captures. SetZoom(100) and SetViewXY count one
  // each.
  const Case cases[] = {
      {"zoom in click (view change and the click's own)", [&] { step_->ToolButton1->click(); }, 2},
      {"zoom out click", [&] { step_->ToolButton2->click(); }, 2},
      {"zoom out click refused at 2", [&] { view.SetZoom(2), step_->ToolButton2->click(); }, 2},
      {"held zoom step", [&] { step_->zoominTimerTimer(); }, 1},
      {"turn (picture change)", [&] { step_->ToolButton3->click(); }, 1},
      {"delayed capture after the turn", [&] { step_->changeTimerTimer(); }, 1},
      {"scroll", [&] { view.SetZoom(100), view.SetViewXY(5, 5); }, 2},
      {"new picture", [&] { view.SetBitmap(test_pictures::Noise(300, 280)); }, 1},
      {"release over the view", [&] { Click(QPoint(20, 20)); }, 1},
      // The frame's OnMouseUp, and the view's: the frame passes the release on.
      {"release over the frame's interior", [&] { Click(QPoint(120, 120)); }, 2},
      {"frame bounds", [&] { step_->AFrame1->SetLeft(40), step_->AFrame1->SetWidth(100); }, 0},
  };
  for (const auto& c : cases) {
    const int before = captures_;
    c.act();
    EXPECT_EQ(captures_ - before, c.captures) << c.event;
  }
  EXPECT_TRUE(messages_.empty());
}

// The press at 130, 130 lands inside the frame. Each move shifts the frame's bounds, 68 - 40 and
// 58 - 30 giving 28, 28, but nothing is captured until the release.
TEST_F(PhotoStepTest, ADraggedFrameIsCapturedWhenTheButtonIsReleasedNotWhileItMoves) {
  Enter("128", "160", picturePath_);
  const QPoint start(130, 130);
  const int before = captures_;
  QTest::mousePress(form_->windowHandle(), Qt::LeftButton, {}, OnWindow(start));
  QTest::mouseMove(form_->windowHandle(), OnWindow(start + QPoint(-20, -15)));
  QTest::mouseMove(form_->windowHandle(), OnWindow(start + QPoint(-40, -30)));
  EXPECT_EQ(step_->AFrame1->Bounds(), (TBounds{28, 28, 128, 160}));
  EXPECT_EQ(captures_, before);
  QTest::mouseRelease(form_->windowHandle(), Qt::LeftButton, {},
                      OnWindow(start + QPoint(-40, -30)));
  EXPECT_EQ(captures_, before + 2) << "the frame's OnMouseUp, and the view's";
  // After the drag the inside of the border starts 2 pixels further in, at 30, 30.
  EXPECT_EQ(FrameRect(), QRect(30, 30, 124, 156));
  EXPECT_EQ(Preview(), ShownInFrame());
}

// The picture cannot be read, so the frame and preview control keep bounds that are not sized to
// the 128 x 160 device. Nothing is captured and Next stays shown.
TEST_F(PhotoStepTest, AnUnreadablePictureReachesTheErrorReportAndSkipsTheRestOfTheStep) {
  const std::string bad =
      test_pictures::WriteFile(folderPath_ + "/bad.jpg", "not really a picture");
  Enter("128", "160", bad);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].kind, TMessageBoxKind::mbError);
  EXPECT_NE(messages_[0].text.find(bad), std::string::npos) << messages_[0].text;
  EXPECT_EQ(step_->AFrame1->Bounds(), (TBounds{68, 58, 135, 113}));
  EXPECT_EQ(step_->ImageEnView2->geometry(), QRect(64, 64, 121, 137));
  EXPECT_EQ(captures_, 0);
  EXPECT_FALSE(NavigationAllowed);
  EXPECT_EQ(VisibleButtons(), "SS-");
}

TEST_F(PhotoStepTest, LeavingAndComingBackKeepsTheZoomAndFrameAndReloadsThePicture) {
  Enter("128", "160", picturePath_);
  // Three zoom-out clicks take the zoom from 100 to 91.
  for (int i = 0; i < 3; ++i) step_->ToolButton2->click();
  step_->AFrame1->SetLeft(50);
  step_->CaptureFrame();
  const QImage preview = Preview();
  // Previous, Next, Previous, Previous: out to page two, back to the photo step, then out to page
  // one.
  form_->Button3->click();
  form_->Button4->click();
  form_->Button3->click();
  form_->Button3->click();
  EXPECT_EQ(Preview(), preview) << "nothing captured on the other pages";
  // A new picture under the same name, and another device.
  test_pictures::WriteFile(picturePath_,
                           test_pictures::Encode(test_pictures::Quadrants(330, 270), "png"));
  ChooseModel("100", "120");
  form_->Button4->click();
  form_->Button4->click();
  ASSERT_EQ(form_->CurrentPage(), Page::EditImage);
  // The zoom of 91 and the frame's left of 50 are kept. The frame takes the new 100 x 120 size and
  // the picture is read again from the file.
  EXPECT_EQ(step_->ImageEnView1->Zoom(), 91.0);
  EXPECT_EQ(step_->ImageEnView1->Bitmap().size(), QSize(330, 270));
  EXPECT_EQ(step_->AFrame1->Bounds(), (TBounds{50, 58, 100, 120}));
  // 100 x 120 less the 2-pixel border on each side.
  EXPECT_EQ(Preview().size(), QSize(96, 116));
  EXPECT_EQ(step_->ImageEnView2->geometry(), QRect(82, 72, 100, 120));
  EXPECT_EQ(Preview(), ShownInFrame());
}
