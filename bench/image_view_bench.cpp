// The photo step's view on a 24-megapixel JPEG (6000 x 4000, made here and loaded through
// TImageEnIO) in a 231 x 255 view, with the capture of a 128 x 160 device's frame (124 x 156
// pixels at (70, 60)):
//   capture     copy the framed region of the drawing surface, put it on the clipboard, paste it
//               into the preview; against a bare grab of the same rectangle of the view
//               (QWidget::grab, which paints the view into a pixmap)
//   zoom step   one step of 3 percentage points (SetZoom, which redraws the visible region from the
//               zoom pyramid) with its capture; against one plain Qt smooth draw of the whole
//               picture at the same zoom and position into an image of the visible region's size
//               (QPainter::drawImage with SmoothPixmapTransform, clipped to that region)
// The zoom pyramid's levels are built once per picture, by the first draw below zoom 50; that
// one-off cost is printed on its own.
// Each other figure is the median of many runs, in milliseconds; the ratio is ours over the
// anchor's. The zoom timer's period is 100 ms: a zoom step must stay well inside it.
//
// Usage: image_view_bench [runs, default 40]
#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "platform/clipboard.h"
#include "platform/image_io.h"
#include "platform/image_proc.h"
#include "platform/image_view.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

// The median time of `runs` calls of `work`, each preceded by an untimed `prepare`.
double Median(int runs, const std::function<void()>& prepare, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    prepare();
    const auto start = Clock::now();
    work();
    times.push_back(Milliseconds(Clock::now() - start));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// A photo-like picture: smooth gradients with fine grain, so the JPEG has realistic content.
QImage MakePhoto(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  std::mt19937 random(42);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const int grain = static_cast<int>(random() % 16);
      row[x] = qRgb((x * 255 / width + grain) & 0xFF, (y * 255 / height + grain) & 0xFF,
                    ((x + y) / 40 % 2 ? 200 : 60) + grain);
    }
  }
  return picture;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;

  QTemporaryDir folder;
  const std::string path = folder.filePath("photo24mp.jpg").toStdString();
  {
    const auto start = Clock::now();
    TImageEnIO::WriteJpeg(MakePhoto(6000, 4000), path, 90);
    std::printf("made the 6000 x 4000 JPEG in %.0f ms\n", Milliseconds(Clock::now() - start));
  }

  TImageEnView view;
  view.resize(231, 255);
  view.SetBackground(Qt::black);
  view.show();
  TImageEnView preview;
  preview.resize(128, 160);
  TImageEnProc previewProc(&preview);
  {
    const auto start = Clock::now();
    view.IO().LoadFromFile(path);
    std::printf("loaded it in %.0f ms\n", Milliseconds(Clock::now() - start));
  }
  QApplication::processEvents();
  const QRect frame(70, 60, 124, 156);
  const auto capture = [&] {
    SetClipboardPicture(view.Canvas().copy(frame));
    previewProc.PasteFromClipboard();
  };
  const auto nothing = [] {};

  std::printf("\n%-34s %10s %10s %8s\n", "work", "ours ms", "anchor ms", "ratio");
  // Capture: the drawing surface is current, as it is after the view's own change event.
  view.Canvas();
  const double ours = Median(runs * 5, nothing, capture);
  const double grab = Median(runs * 5, nothing, [&] { view.ClientArea()->grab(frame); });
  std::printf("%-34s %10.4f %10.4f %8.2f\n", "capture 124 x 156 vs grab", ours, grab, ours / grab);

  // Zoom steps at several zooms: at 100 the visible region is a 231 x 255 window on the full
  // picture; at 25 and at 4 (the whole picture in view) a pyramid level is drawn.
  double worst = 0;
  for (double zoom : {100.0, 52.0, 25.0, 4.0}) {
    const double zooms[2] = {zoom, zoom + 3};
    // Where the view puts the picture at each of the two zooms, for the anchor's draws.
    QRectF targets[2];
    for (int i = 0; i < 2; ++i) {
      view.SetZoom(zooms[i]);
      const double scale = zooms[i] / 100;
      targets[i] = QRectF(view.PictureRect().topLeft(),
                          QSizeF(view.Bitmap().width() * scale, view.Bitmap().height() * scale));
    }
    int which = 0;
    const auto alternate = [&] { which = 1 - which; };
    const double step = Median(runs, alternate, [&] {
      view.SetZoom(zooms[which]);
      capture();
    });
    worst = std::max(worst, step);
    QImage region(view.ClientArea()->size(), QImage::Format_RGB32);
    const QImage& picture = view.Bitmap();
    const double draw = Median(runs, alternate, [&] {
      region.fill(Qt::black);
      QPainter painter(&region);
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.drawImage(targets[which], picture);
    });
    char label[64];
    std::snprintf(label, sizeof label, "zoom step %g<->%g + capture", zooms[0], zooms[1]);
    std::printf("%-34s %10.3f %10.3f %8.2f\n", label, step, draw, step / draw);
  }
  // The pyramid's levels are built once per picture, by the first draw below zoom 50.
  {
    const QImage picture = view.Bitmap();
    TZoomPyramid pyramid;
    pyramid.SetPicture(picture);
    const auto start = Clock::now();
    pyramid.Level(pyramid.LevelFor(0.04));
    std::printf("%-34s %10.1f\n", "first draw below 50 (builds levels)",
                Milliseconds(Clock::now() - start));
  }
  std::printf("\nslowest zoom step with its capture: %.2f ms of the timer's 100 ms\n", worst);
  return 0;
}
