// Pictures made by the tests: a pattern whose four quadrants have distinct plain colours (so that
// a picture stays recognisable through JPEG compression, turns and mirrors), a fine pattern for
// exact pixel comparisons, and files in several formats, one JPEG with an EXIF orientation tag
// written by hand.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <string>

namespace test_pictures {

// Quadrant colours, in the order top-left, top-right, bottom-left, bottom-right.
extern const QColor kQuadrants[4];

// A picture of the given size whose four quadrants have the colours kQuadrants.
QImage Quadrants(int width, int height);
// A picture in which every pixel differs from its neighbours (for exact comparisons).
QImage Noise(int width, int height, unsigned seed = 1);

// The colour of the quadrant of `picture` that holds the point at fractions (fx, fy) of its size,
// read at that point.
QColor ColourAt(const QImage& picture, double fx, double fy);
// Whether two colours differ by at most `tolerance` in every channel.
bool Near(const QColor& a, const QColor& b, int tolerance = 24);

// The picture encoded in a format Qt writes ("png", "jpeg", "tiff", "webp", "bmp").
QByteArray Encode(const QImage& picture, const char* format, int quality = 95);
// A JPEG of the picture carrying an EXIF APP1 segment with orientation tag 0x0112 = `orientation`.
QByteArray JpegWithOrientation(const QImage& picture, int orientation);

// Writes bytes to a file; returns the path.
std::string WriteFile(const std::string& path, const QByteArray& bytes);

}  // namespace test_pictures
