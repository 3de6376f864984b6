// TImageEnIO: the reader/writer of a view's picture, standing for the image library's I/O object.
//
// Loading reads any format Qt's image plugins read (BMP, GIF, ICO, JPEG, PNG, PBM/PGM/PPM, XBM,
// XPM, and with the image-format plugins package TIFF, WebP, TGA, ICNS, WBMP) and applies the
// picture's EXIF orientation, so a phone photo comes out upright as every photo viewer shows it.
// A file that cannot be read raises EImageError and leaves the view's picture unchanged. Saving
// writes the view's picture as JPEG at the set quality (80, the library's default).
#pragma once

#include <QImage>
#include <string>

#include "tessdb/core/exceptions.h"

class TImageEnView;

// A picture that could not be read or written; the text names the file and the reason.
class EImageError : public tessdb::Exception {
 public:
  using Exception::Exception;
};

class TImageEnIO {
 public:
  explicit TImageEnIO(TImageEnView* attachedView = nullptr) : view_(attachedView) {}

  TImageEnView* AttachedImageEn() const { return view_; }
  void SetAttachedImageEn(TImageEnView* view) { view_ = view; }

  // Replaces the attached view's picture by the file's (upright); raises EImageError.
  void LoadFromFile(const std::string& path);
  // Writes the attached view's picture as JPEG; raises EImageError.
  void SaveToFileJpeg(const std::string& path) const;

  int JpegQuality() const { return jpegQuality_; }
  void SetJpegQuality(int quality) { jpegQuality_ = quality; }

  // The file's picture, upright, Format_RGB32; raises EImageError.
  static QImage ReadPicture(const std::string& path);
  // Writes a picture as JPEG at the given quality; raises EImageError.
  static void WriteJpeg(const QImage& picture, const std::string& path, int quality);

 private:
  TImageEnView* view_;
  int jpegQuality_ = 80;
};
