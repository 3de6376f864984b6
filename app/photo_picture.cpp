#include "app/photo_picture.h"

#include <QWidget>

#include "app/photo_step.h"
#include "frame/a_frame.h"
#include "platform/image_view.h"

QImage MakePhotoPicture(const std::string& photoPath, int deviceWidth, int deviceHeight,
                        const TPhotoSettings& settings) {
  // The page is shown (on whatever surface the platform gives) because the frame's bounds rule
  // holds only on a visible view, as it does on the wizard's page.
  QWidget sheet;
  sheet.resize(600, 320);
  TPhotoStep step(&sheet);
  sheet.show();
  step.PreparePhotoStep(photoPath, deviceWidth, deviceHeight);

  switch (((settings.quarterTurns % 4) + 4) % 4) {
    case 1:
      step.ToolButton3Click();
      break;
    case 2:
      step.ToolButton3Click();
      step.ToolButton3Click();
      break;
    case 3:
      step.ToolButton4Click();
      break;
    default:
      break;
  }
  // The turns' delayed capture has no event loop to run in; the capture below takes its place.
  step.changeTimer.stop();

  TImageEnView& view = *step.ImageEnView1;
  while (settings.zoom - view.Zoom() >= TPhotoStep::kZoomStep) step.ToolButton1Click();
  while (view.Zoom() - settings.zoom >= TPhotoStep::kZoomStep &&
         view.Zoom() - TPhotoStep::kZoomStep > 0) {
    step.ToolButton2Click();
  }
  if (view.Zoom() != settings.zoom) view.SetZoom(settings.zoom);

  if (settings.frameAt) {
    TAFrame& frame = *step.AFrame1;
    frame.SetBounds(settings.frameAt->x(), settings.frameAt->y(), frame.Width(), frame.Height());
  }
  step.CaptureFrame();
  return step.ImageEnView2->Bitmap();
}
