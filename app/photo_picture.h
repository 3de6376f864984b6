// The photo step's picture made without anyone looking: a page of its own, never on a screen,
// runs the photo step's own PreparePhotoStep, turns, zoom clicks, frame move and capture, so the
// picture is pixel for pixel the preview the wizard's page 3 shows (and page 4 uploads) for the
// same photo, device and controls.
//
// Needs a QApplication (any platform; the command runs on the offscreen one). Errors are those of
// the photo step: an unreadable picture raises EImageError.
#pragma once

#include <QImage>
#include <QPoint>
#include <optional>
#include <string>

struct TPhotoSettings {
  // Quarter turns as the turn buttons make them: 1 is one click of the 90-degree button, 2 two
  // clicks of it, 3 one click of the 270-degree button.
  int quarterTurns = 0;
  // The zoom percentage, reached as the zoom buttons reach it (clicks of 3 points from 100, the
  // remainder set at the end); the page's starting zoom is 100.
  double zoom = 100;
  // The frame's top-left corner in the picture view's client area, moved there after the frame
  // was sized to the device and kept inside the view by the frame's bounds rule; none leaves the
  // frame where the page puts it.
  std::optional<QPoint> frameAt;
};

// The preview for the photo file on a device of the given screen size: the pixels shown inside
// the frame's border, (deviceWidth - 4) x (deviceHeight - 4) unless the bounds rule cut the frame.
QImage MakePhotoPicture(const std::string& photoPath, int deviceWidth, int deviceHeight,
                        const TPhotoSettings& settings = {});
