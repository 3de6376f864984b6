// The wizard's photo step (page "3.Edit image"): the chosen picture in a zoomable view, a running
// crop frame of the phone's screen size over it, and a preview of exactly the phone's size that
// shows what lies inside the frame.
//
// Capturing copies the pixels displayed inside the frame's border from the view's drawing surface,
// through the system clipboard, into the preview: it reflects the zoom, the scroll position and
// the turns exactly as shown, copies only those pixels and never reloads or resamples the picture.
// It runs at the end of PreparePhotoStep, after a click on a zoom button, one second after the
// last turn, when the mouse is released over the frame or the view, and on every change of the
// view's picture, zoom or scroll position; a change of the frame's bounds alone does not capture
// (a drag is captured on release).
//
// The picture, the zoom, the frame's position and the preview stay as they are while the user is
// on other pages; PreparePhotoStep reloads the picture and sizes frame and preview again but keeps
// the zoom. Errors are not caught here: they reach the program's default error report.
#pragma once

#include <QTimer>
#include <string>

#include "platform/image_proc.h"

class QLabel;
class QFrame;
class QToolButton;
class QWidget;
class TAFrame;
class TImageEnView;

class TPhotoStep {
 public:
  // Builds the page's controls on `sheet`.
  explicit TPhotoStep(QWidget* sheet);
  ~TPhotoStep();
  TPhotoStep(const TPhotoStep&) = delete;
  TPhotoStep& operator=(const TPhotoStep&) = delete;

  QLabel* Label4;
  QFrame* Panel3;              // holds the picture view inside its bevel
  TImageEnView* ImageEnView1;  // the picture
  TAFrame* AFrame1;            // the crop frame, on the picture view's client area
  QWidget* ToolBar1;
  QToolButton* ToolButton1;    // zoom in
  QToolButton* ToolButton2;    // zoom out
  QToolButton* ToolButton3;    // turn by 90 degrees
  QToolButton* ToolButton4;    // turn by 270 degrees
  QFrame* Panel1;              // holds the preview, centred
  TImageEnView* ImageEnView2;  // the preview
  TImageEnProc ImageEnProc1;   // turns ImageEnView1's picture
  TImageEnProc ImageEnProc2;   // pastes into the preview
  QTimer zoominTimer;          // 100 ms steps while zoom in is held
  QTimer zoomoutTimer;         // 100 ms steps while zoom out is held
  QTimer changeTimer;          // the capture one second after a turn

  // What one click of a zoom button adds to or takes from the zoom (percentage points).
  static constexpr double kZoomStep = 3.0;

  // Run when Next enters the page: loads the picture file, sizes the frame (within the view) and
  // the preview to the device's screen, centres the preview, captures.
  void PreparePhotoStep(const std::string& picturePath, int deviceWidth, int deviceHeight);
  // Copies the pixels shown inside the frame's border into the preview, through the clipboard.
  void CaptureFrame();

  // Handlers.
  void ToolButton1Click();
  void ToolButton1MouseDown();
  void ToolButton1MouseUp();
  void zoominTimerTimer();
  void ToolButton2Click();
  void ToolButton2MouseDown();
  void ToolButton2MouseUp();
  void zoomoutTimerTimer();
  void ToolButton3Click();
  void ToolButton4Click();
  void changeTimerTimer();
  void AFrame1MouseUp();
  void AFrame1BoundsChanged();
  void ImageEnView1MouseUp();
  void ImageEnView1ImageChange();
  void ImageEnView1ViewChange();

 private:
  void BuildControls(QWidget* sheet);
  void ConnectHandlers();
  void ClearHandlers();
};
