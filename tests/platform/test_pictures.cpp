/*
 * Builds the synthetic pictures and byte streams that the platform tests compare against. It
 * provides four-colour quadrant images, seeded random noise, a per-channel colour tolerance check,
 * encoding through Qt image writers, a JPEG carrying an EXIF orientation entry, and a file writer.
 * Quadrants and Noise both produce Format_RGB32 images.
 */
#include "test_pictures.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <random>
#include <stdexcept>

namespace test_pictures {

// The order is top left, top right, bottom left, bottom right, which is how Quadrants fills them.
const QColor kQuadrants[4] = {QColor(220, 30, 30), QColor(30, 200, 40), QColor(40, 60, 230),
                              QColor(240, 220, 40)};

QImage Quadrants(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  QPainter painter(&picture);
  // Halves round down, so for odd sizes the right and bottom parts get the extra pixel; a width of
  // 101 splits into 50 and 51.
  const int halfWidth = width / 2;
  const int halfHeight = height / 2;
  painter.fillRect(0, 0, halfWidth, halfHeight, kQuadrants[0]);
  painter.fillRect(halfWidth, 0, width - halfWidth, halfHeight, kQuadrants[1]);
  painter.fillRect(0, halfHeight, halfWidth, height - halfHeight, kQuadrants[2]);
  painter.fillRect(halfWidth, halfHeight, width - halfWidth, height - halfHeight, kQuadrants[3]);
  return picture;
}

QImage Noise(int width, int height, unsigned seed) {
  QImage picture(width, height, QImage::Format_RGB32);
  // mt19937 is deterministic, so the same seed always yields the same picture.
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
    // The alpha is forced opaque, and the low 24 random bits give the colour.
    for (int x = 0; x < width; ++x) row[x] = 0xFF000000u | (random() & 0xFFFFFFu);
  }
  return picture;
}

QColor ColourAt(const QImage& picture, double fx, double fy) {
  // fx and fy are fractions of the size, truncated. With a width of 101, 0.5 gives column 50, and
  // values must stay below 1 to remain inside the picture.
  return picture.pixelColor(static_cast<int>(fx * picture.width()),
                            static_cast<int>(fy * picture.height()));
}

// The tolerance is inclusive and applies to each of red, green and blue. Alpha is not compared.
bool Near(const QColor& a, const QColor& b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

QByteArray Encode(const QImage& picture, const char* format, int quality) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  // The meaning of the quality value depends on the format's writer.
  writer.setQuality(quality);
  if (!writer.write(picture)) {
    throw std::runtime_error("cannot encode " + std::string(format) + ": " +
                             writer.errorString().toStdString());
  }
  return bytes;
}

namespace {

// Only the low 16 bits of value are written.
void Append16(QByteArray& bytes, int value, bool bigEndian) {
  const char high = static_cast<char>((value >> 8) & 0xFF);
  const char low = static_cast<char>(value & 0xFF);
  if (bigEndian) {
    bytes += high;
    bytes += low;
  } else {
    bytes += low;
    bytes += high;
  }
}

void Append32LE(QByteArray& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

QByteArray JpegWithOrientation(const QImage& picture, int orientation) {
  QByteArray jpeg = Encode(picture, "jpeg");
  // A little-endian TIFF structure with one IFD of one entry: Orientation, SHORT, count 1.
  QByteArray tiff("II");
  Append16(tiff, 42, false);
  Append32LE(tiff, 8);  // offset of the first IFD
  Append16(tiff, 1, false);
  Append16(tiff, 0x0112, false);
  Append16(tiff, 3, false);
  Append32LE(tiff, 1);
  Append16(tiff, orientation, false);
  Append16(tiff, 0, false);  // the rest of the 4-byte value field
  Append32LE(tiff, 0);       // no next IFD
  // The explicit length of 6 is needed because the identifier contains zero bytes.
  QByteArray exif = QByteArray("Exif\0\0", 6) + tiff;
  QByteArray segment("\xFF\xE1", 2);
  // The APP1 length is big-endian and counts its own two bytes but not the marker. Here that is 32
  // payload bytes plus 2, giving 34.
  Append16(segment, exif.size() + 2, true);
  segment += exif;
  // The segment goes straight after the start-of-image marker.
  jpeg.insert(2, segment);
  return jpeg;
}

std::string WriteFile(const std::string& path, const QByteArray& bytes) {
  QFile file(QString::fromStdString(path));
  // A short write is treated as a failure as well.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
    throw std::runtime_error("cannot write " + path);
  }
  // The path is returned so that a call can build and use a file in one expression.
  return path;
}

}  // namespace test_pictures
