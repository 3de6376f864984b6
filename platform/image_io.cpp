#include "platform/image_io.h"

#include <QImageReader>
#include <QImageWriter>

#include "platform/image_view.h"

namespace {

// Qt refuses pictures that need more than its allocation limit (128 MB by default); a camera
// photo of 48 or 108 megapixels needs more, and the program has the memory for it.
constexpr int kAllocationLimitMegabytes = 2048;

EImageError Failure(const char* action, const std::string& path, const QString& reason) {
  return EImageError(std::string(action) + " \"" + path + "\": " + reason.toStdString());
}

}  // namespace

QImage TImageEnIO::ReadPicture(const std::string& path) {
  if (QImageReader::allocationLimit() < kAllocationLimitMegabytes) {
    QImageReader::setAllocationLimit(kAllocationLimitMegabytes);
  }
  QImageReader reader(QString::fromStdString(path));
  reader.setAutoTransform(true);
  QImage picture = reader.read();
  if (picture.isNull()) throw Failure("Cannot read the picture", path, reader.errorString());
  // A picture with transparency shows its colours over black, as the view's background is.
  if (picture.hasAlphaChannel()) picture.convertTo(QImage::Format_ARGB32_Premultiplied);
  picture.convertTo(QImage::Format_RGB32);
  return picture;
}

void TImageEnIO::WriteJpeg(const QImage& picture, const std::string& path, int quality) {
  QImageWriter writer(QString::fromStdString(path), "jpeg");
  writer.setQuality(quality);
  if (picture.isNull() || !writer.write(picture)) {
    throw Failure("Cannot save the picture", path,
                  picture.isNull() ? QStringLiteral("there is no picture") : writer.errorString());
  }
}

void TImageEnIO::LoadFromFile(const std::string& path) {
  QImage picture = ReadPicture(path);
  if (view_) view_->SetBitmap(picture);
}

void TImageEnIO::SaveToFileJpeg(const std::string& path) const {
  WriteJpeg(view_ ? view_->Bitmap() : QImage(), path, jpegQuality_);
}
