#include "app/photo_step.h"

#include <QFrame>
#include <QLabel>
#include <QToolButton>
#include <cmath>

#include "app/application.h"
#include "app/tool_icons.h"
#include "frame/a_frame.h"
#include "platform/clipboard.h"
#include "platform/image_io.h"
#include "platform/image_view.h"

namespace {

constexpr int kZoomRepeatMs = 100;
constexpr int kCaptureAfterTurnMs = 1000;

QToolButton* MakeToolButton(QWidget* bar, int index, TToolIcon icon, const char* tip) {
  auto* button = new QToolButton(bar);
  button->setGeometry(0, 25 * index, 33, 25);
  button->setIcon(ToolIcon(icon));
  button->setAutoRaise(true);
  button->setToolTip(QString::fromLatin1(tip));
  return button;
}

}  // namespace

TPhotoStep::TPhotoStep(QWidget* sheet) {
  BuildControls(sheet);
  ConnectHandlers();
}

TPhotoStep::~TPhotoStep() {
  ClearHandlers();
}

void TPhotoStep::BuildControls(QWidget* sheet) {
  Label4 = new QLabel("Move the rectangle to choose the part of the image", sheet);
  Label4->move(16, 16);
  Label4->adjustSize();

  Panel3 = new QFrame(sheet);
  Panel3->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel3->setLineWidth(1);
  Panel3->setGeometry(8, 40, 233, 257);
  ImageEnView1 = new TImageEnView(Panel3);
  ImageEnView1->setGeometry(Panel3->contentsRect());
  ImageEnView1->SetBackground(Qt::black);
  ImageEnProc1.SetAttachedImageEn(ImageEnView1);

  AFrame1 = new TAFrame(ImageEnView1->ClientArea());
  AFrame1->SetFrameStyle(fsRunning);
  AFrame1->SetColor(clWhite);
  AFrame1->SetColorInActive(clGray);
  AFrame1->SetBorderWidth(2);
  AFrame1->SetBorderStyle(fbsFixed);
  AFrame1->SetRectStyle(rsInnerFrame);
  AFrame1->SetMoveable(true);
  AFrame1->SetBounds(68, 58, 135, 113);

  ToolBar1 = new QWidget(sheet);
  ToolBar1->setGeometry(264, 48, 33, 225);
  ToolButton1 = MakeToolButton(ToolBar1, 0, TToolIcon::ZoomIn, "Zoom in");
  ToolButton2 = MakeToolButton(ToolBar1, 1, TToolIcon::ZoomOut, "Zoom out");
  ToolButton3 = MakeToolButton(ToolBar1, 2, TToolIcon::RotateLeft, "Rotate left");
  ToolButton4 = MakeToolButton(ToolBar1, 3, TToolIcon::RotateRight, "Rotate right");

  Panel1 = new QFrame(sheet);
  Panel1->setFrameStyle(QFrame::NoFrame);
  Panel1->setGeometry(328, 24, 265, 265);
  ImageEnView2 = new TImageEnView(Panel1);
  ImageEnView2->setGeometry(64, 64, 121, 137);
  ImageEnProc2.SetAttachedImageEn(ImageEnView2);
  ImageEnProc2.SetBackground(Panel1->palette().color(QPalette::Button));

  zoominTimer.setInterval(kZoomRepeatMs);
  zoomoutTimer.setInterval(kZoomRepeatMs);
  changeTimer.setInterval(kCaptureAfterTurnMs);
}

void TPhotoStep::ConnectHandlers() {
  QObject::connect(ToolButton1, &QToolButton::clicked, Reporting([this] { ToolButton1Click(); }));
  QObject::connect(ToolButton1, &QToolButton::pressed,
                   Reporting([this] { ToolButton1MouseDown(); }));
  QObject::connect(ToolButton1, &QToolButton::released,
                   Reporting([this] { ToolButton1MouseUp(); }));
  QObject::connect(ToolButton2, &QToolButton::clicked, Reporting([this] { ToolButton2Click(); }));
  QObject::connect(ToolButton2, &QToolButton::pressed,
                   Reporting([this] { ToolButton2MouseDown(); }));
  QObject::connect(ToolButton2, &QToolButton::released,
                   Reporting([this] { ToolButton2MouseUp(); }));
  QObject::connect(ToolButton3, &QToolButton::clicked, Reporting([this] { ToolButton3Click(); }));
  QObject::connect(ToolButton4, &QToolButton::clicked, Reporting([this] { ToolButton4Click(); }));
  QObject::connect(&zoominTimer, &QTimer::timeout, Reporting([this] { zoominTimerTimer(); }));
  QObject::connect(&zoomoutTimer, &QTimer::timeout, Reporting([this] { zoomoutTimerTimer(); }));
  QObject::connect(&changeTimer, &QTimer::timeout, Reporting([this] { changeTimerTimer(); }));
  AFrame1->OnMouseUp = [this](TAFrame*, Qt::MouseButton, TShiftState, int, int) {
    RunReportingErrors([this] { AFrame1MouseUp(); });
  };
  AFrame1->OnBoundsChanged = [this](TAFrame*) { AFrame1BoundsChanged(); };
  ImageEnView1->OnMouseUp = [this](Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    RunReportingErrors([this] { ImageEnView1MouseUp(); });
  };
  ImageEnView1->OnImageChange = Reporting([this] { ImageEnView1ImageChange(); });
  ImageEnView1->OnViewChange = Reporting([this] { ImageEnView1ViewChange(); });
}

// The widgets outlive this object by a moment (their parent deletes them after the main window's
// members are gone): none of their events may reach it then.
void TPhotoStep::ClearHandlers() {
  AFrame1->OnMouseUp = nullptr;
  AFrame1->OnBoundsChanged = nullptr;
  ImageEnView1->OnMouseUp = nullptr;
  ImageEnView1->OnImageChange = nullptr;
  ImageEnView1->OnViewChange = nullptr;
}

void TPhotoStep::PreparePhotoStep(const std::string& picturePath, int deviceWidth,
                                  int deviceHeight) {
  ImageEnView1->IO().LoadFromFile(picturePath);
  // The frame keeps its position; its bounds rule may cut the size to keep it inside the view.
  AFrame1->SetWidth(deviceWidth);
  AFrame1->SetHeight(deviceHeight);
  ImageEnView2->resize(deviceWidth, deviceHeight);
  ImageEnView2->SetBitmapSize(deviceWidth, deviceHeight);
  // A preview larger than its panel overhangs it on both sides (the division truncates).
  ImageEnView2->move((Panel1->width() - deviceWidth) / 2, (Panel1->height() - deviceHeight) / 2);
  CaptureFrame();
}

void TPhotoStep::CaptureFrame() {
  // Left and Top are the region's origin in the view's client area; Right and Bottom its size.
  const TRect region = AFrame1->GetFrameRect();
  if (region.Right <= 0 || region.Bottom <= 0) return;
  SetClipboardPicture(
      ImageEnView1->Canvas().copy(region.Left, region.Top, region.Right, region.Bottom));
  ImageEnProc2.PasteFromClipboard();
}

void TPhotoStep::ToolButton1Click() {
  ImageEnView1->SetZoom(ImageEnView1->Zoom() + kZoomStep);
  CaptureFrame();
}

void TPhotoStep::ToolButton1MouseDown() {
  zoominTimer.start();
}

void TPhotoStep::ToolButton1MouseUp() {
  zoominTimer.stop();
}

void TPhotoStep::zoominTimerTimer() {
  ImageEnView1->SetZoom(ImageEnView1->Zoom() + kZoomStep);
}

void TPhotoStep::ToolButton2Click() {
  ImageEnView1->SetZoom(ImageEnView1->Zoom() - kZoomStep);
  CaptureFrame();
}

void TPhotoStep::ToolButton2MouseDown() {
  zoomoutTimer.start();
}

void TPhotoStep::ToolButton2MouseUp() {
  zoomoutTimer.stop();
}

// The whole part, so the held steps land on whole numbers; below zero the zoom (0) is refused,
// which holds it at its last positive step.
void TPhotoStep::zoomoutTimerTimer() {
  const double zoom = std::trunc(ImageEnView1->Zoom()) - kZoomStep;
  ImageEnView1->SetZoom(zoom < 0 ? 0 : zoom);
}

// Every turn restarts the delay, so quick turns are captured once, a second after the last.
void TPhotoStep::ToolButton3Click() {
  ImageEnProc1.Rotate(90, true, ierFast);
  changeTimer.start();
}

void TPhotoStep::ToolButton4Click() {
  ImageEnProc1.Rotate(270, true, ierFast);
  changeTimer.start();
}

void TPhotoStep::changeTimerTimer() {
  changeTimer.stop();
  CaptureFrame();
}

void TPhotoStep::AFrame1MouseUp() {
  CaptureFrame();
}

// A drag moves the frame many times; it is captured once, when the mouse is released.
void TPhotoStep::AFrame1BoundsChanged() {}

void TPhotoStep::ImageEnView1MouseUp() {
  CaptureFrame();
}

void TPhotoStep::ImageEnView1ImageChange() {
  CaptureFrame();
}

void TPhotoStep::ImageEnView1ViewChange() {
  CaptureFrame();
}
