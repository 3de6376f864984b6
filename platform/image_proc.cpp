/*
 * Turns a picture for the processor and fills the view from the clipboard; both operations do
 * nothing without an attached view and hand the new picture to its SetBitmap. RotatedPicture
 * brings the angle into the range 0 to 360, turns quarter turns exactly, and paints any other
 * angle onto a larger picture filled with the background.
 */
#include "platform/image_proc.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QTransform>
#include <cmath>

#include "platform/clipboard.h"
#include "platform/image_view.h"

QImage RotatedPicture(const QImage& picture, double angle, bool antialias,
                      const QColor& background) {
  if (picture.isNull()) return picture;
  // fmod keeps the sign, so -90 gives -90, which the next line turns into 270.
  double turn = std::fmod(angle, 360.0);
  if (turn < 0) turn += 360.0;
  // Screen y runs downwards, so Qt's positive angles turn clockwise.
  QTransform rotation;
  rotation.rotate(-turn);
  if (std::fmod(turn, 90.0) == 0) {
    // A whole number of quarter turns only moves pixels (Qt rotates these exactly).
    return turn == 0 ? picture : picture.transformed(rotation, Qt::FastTransformation);
  }
  // The bounding box of the turned picture: 100 by 100 turned 45 degrees needs about 141 by 141.
  const QRect bounds = rotation.mapRect(QRectF(picture.rect())).toAlignedRect();
  QImage turned(bounds.size(), QImage::Format_RGB32);
  turned.fill(background);
  QPainter painter(&turned);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, antialias);
  painter.setRenderHint(QPainter::Antialiasing, antialias);
  // The turned rectangle's top-left has negative coordinates; shifting by it brings the whole
  // turned picture inside the new one.
  painter.translate(-bounds.topLeft());
  painter.setTransform(rotation, true);
  painter.drawImage(0, 0, picture);
  return turned;
}

QColor TImageEnProc::Background() const {
  return background_.isValid() ? background_ : QApplication::palette().color(QPalette::Window);
}

void TImageEnProc::Rotate(double angle, bool antialias, TIEAntialiasMode, QColor background) {
  if (!view_) return;
  view_->SetBitmap(RotatedPicture(view_->Bitmap(), angle, antialias,
                                  background.isValid() ? background : Background()));
}

void TImageEnProc::PasteFromClipboard() {
  if (!view_) return;
  const QImage picture = ClipboardPicture();
  if (!picture.isNull()) view_->SetBitmap(picture);
}
