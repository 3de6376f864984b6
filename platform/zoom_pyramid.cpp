/*
 * Builds and draws the reduced levels of a picture. HalvePicture averages 2 x 2 blocks.
 * TZoomPyramid counts its levels in SetPicture but builds each one only when Level asks for it.
 * Draw chooses a level through LevelFor and has QPainter stretch that level to the requested size.
 */
#include "platform/zoom_pyramid.h"

#include <QPainter>
#include <cmath>
#include <cstdint>

namespace {

// Mean of four RGB32 pixels, channel by channel and rounded, two channels per 32-bit lane pair.
inline uint32_t Mean4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  constexpr uint32_t kLow = 0x00FF00FF;
  // The mask puts red and blue in separate 16-bit lanes. Four 8-bit values sum to at most 1020, so
  // no lane carries into the next, and adding 2 per lane makes the shift by 2 round to nearest.
  const uint32_t redBlue = (a & kLow) + (b & kLow) + (c & kLow) + (d & kLow) + 0x00020002;
  const uint32_t alphaGreen =
      ((a >> 8) & kLow) + ((b >> 8) & kLow) + ((c >> 8) & kLow) + ((d >> 8) & kLow) + 0x00020002;
  // Masking after the shift drops the bits that moved in from the neighbouring lane before the two
  // halves are recombined.
  return ((redBlue >> 2) & kLow) | (((alphaGreen >> 2) & kLow) << 8);
}

}  // namespace

QImage HalvePicture(const QImage& source) {
  const QImage picture = source.format() == QImage::Format_RGB32
                             ? source
                             : source.convertToFormat(QImage::Format_RGB32);
  const int width = picture.width();
  const int height = picture.height();
  QImage half((width + 1) / 2, (height + 1) / 2, QImage::Format_RGB32);
  for (int y = 0; y < half.height(); ++y) {
    const auto* row0 = reinterpret_cast<const uint32_t*>(picture.constScanLine(2 * y));
    const auto* row1 =
        reinterpret_cast<const uint32_t*>(picture.constScanLine(std::min(2 * y + 1, height - 1)));
    auto* out = reinterpret_cast<uint32_t*>(half.scanLine(y));
    const int pairs = width / 2;
    for (int x = 0; x < pairs; ++x) {
      out[x] = Mean4(row0[2 * x], row0[2 * x + 1], row1[2 * x], row1[2 * x + 1]);
    }
    if (width % 2 != 0) {
      // For an odd width the last column is the mean of its two vertical pixels, each counted
      // twice; width 5 gives 2 pairs, and out[2] comes from column 4.
      out[pairs] = Mean4(row0[width - 1], row0[width - 1], row1[width - 1], row1[width - 1]);
    }
  }
  return half;
}

void TZoomPyramid::SetPicture(const QImage& picture) {
  levels_.assign(1, picture.format() == QImage::Format_RGB32 || picture.isNull()
                        ? picture
                        : picture.convertToFormat(QImage::Format_RGB32));
  levelCount_ = 1;
  // Counts levels from the sizes alone, without building any: 5 x 3 halves to 3 x 2, 2 x 1 and 1 x
  // 1, giving 4 levels; a null picture is 0 x 0 and keeps 1.
  for (QSize size = picture.size(); size.width() > 1 || size.height() > 1; ++levelCount_) {
    size = QSize((size.width() + 1) / 2, (size.height() + 1) / 2);
  }
}

const QImage& TZoomPyramid::Level(int index) const {
  while (static_cast<int>(levels_.size()) <= index) levels_.push_back(HalvePicture(levels_.back()));
  return levels_[index];
}

int TZoomPyramid::LevelFor(double scale) const {
  int level = 0;
  // A tiny allowance keeps scales such as 0.5 exactly on the coarser level despite rounding.
  while (scale * 2 <= 1.0 + 1e-9 && level + 1 < LevelCount()) {
    scale *= 2;
    ++level;
  }
  return level;
}

void TZoomPyramid::Draw(QPainter& painter, QPointF origin, double scale) const {
  const QImage& picture = Picture();
  if (picture.isNull() || !(scale > 0)) return;
  // The target size always comes from the full picture, so a coarser level is stretched over the
  // same area that level 0 would cover.
  const QRectF target(origin, QSizeF(picture.width() * scale, picture.height() * scale));
  const QImage& level = Level(LevelFor(scale));
  const bool exact =
      scale == 1.0 && origin.x() == std::floor(origin.x()) && origin.y() == std::floor(origin.y());
  // save and restore return the caller's render hints unchanged after the draw.
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, !exact);
  painter.drawImage(target, level, QRectF(level.rect()));
  painter.restore();
}
