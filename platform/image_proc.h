// TImageEnProc: processing of an attached view's picture, standing for the image library's
// processor: rotation and pasting from the clipboard. Each operation replaces the attached view's
// picture through TImageEnView::SetBitmap, so the view redraws and fires OnImageChange.
#pragma once

#include <QColor>
#include <QImage>

class TImageEnView;

enum TIEAntialiasMode { ierFast, ierBilinear, ierBicubic };

class TImageEnProc {
 public:
  explicit TImageEnProc(TImageEnView* attachedView = nullptr) : view_(attachedView) {}

  TImageEnView* AttachedImageEn() const { return view_; }
  void SetAttachedImageEn(TImageEnView* view) { view_ = view; }

  // The colour that fills what a rotation uncovers (default: the palette's window colour).
  QColor Background() const;
  void SetBackground(const QColor& colour) { background_ = colour; }

  // Turns the picture by `angle` degrees counter-clockwise (the library's convention: 90 and 270
  // are opposite quarter turns, and W x H becomes H x W). Multiples of 90 move pixels unchanged;
  // other angles enlarge the picture to hold the turned one, resampled smoothly when `antialias`
  // is set (bilinearly in every mode), and fill the corners with `background` (an invalid colour:
  // Background()).
  void Rotate(double angle, bool antialias = true, TIEAntialiasMode mode = ierFast,
              QColor background = QColor());

  // Replaces the picture by the clipboard's, taking its size; nothing happens when the clipboard
  // holds no picture.
  void PasteFromClipboard();

 private:
  TImageEnView* view_;
  QColor background_;
};

// The picture turned by `angle` degrees counter-clockwise, as TImageEnProc::Rotate does it.
QImage RotatedPicture(const QImage& picture, double angle, bool antialias,
                      const QColor& background);
