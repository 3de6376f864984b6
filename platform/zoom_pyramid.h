// A picture kept for drawing at any zoom: the picture itself and its halved levels (each pixel the
// mean of a 2 x 2 block of the level above), each built by the first draw that needs it (a third
// more memory at most; about 40 ms once for a 24-megapixel picture, and never for a picture that
// is not drawn reduced, such as the photo step's preview). A draw at scale s picks
// the level whose own scale lies in (0.5, 1] (level 0 for s >= 1) and resamples it bilinearly, so
// a reduction averages every source pixel (a triangle-like filter) while the cost of a draw stays
// proportional to the pixels drawn, not to the picture's size.
//
// Invariants: every level is Format_RGB32; level i + 1 is HalvePicture(level i); the last level is
// one pixel in size (a null picture is its only level).
#pragma once

#include <QImage>
#include <QPointF>
#include <vector>

class QPainter;

class TZoomPyramid {
 public:
  // Replaces the picture (converted to Format_RGB32) and drops the old picture's levels.
  void SetPicture(const QImage& picture);
  const QImage& Picture() const { return levels_.front(); }

  // Draws the picture scaled by `scale` (> 0) with its top-left corner at `origin`; only the
  // painter's device pixels are computed. At scale 1 with a whole-pixel origin the pixels are
  // copied unchanged.
  void Draw(QPainter& painter, QPointF origin, double scale) const;

  // The level a draw at `scale` uses (0 is the picture itself).
  int LevelFor(double scale) const;
  int LevelCount() const { return levelCount_; }
  // Level `index` (< LevelCount()), built with the levels before it on first use.
  const QImage& Level(int index) const;

 private:
  mutable std::vector<QImage> levels_{QImage()};
  int levelCount_ = 1;
};

// The picture at half size, rounded up: each pixel is the rounded mean of a 2 x 2 block, the last
// row and column of an odd size repeating the edge.
QImage HalvePicture(const QImage& picture);
