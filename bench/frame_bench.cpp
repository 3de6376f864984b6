// The crop frame list's costs on the offscreen platform.
//
// Router: one mouse move sent to a host widget through the application's event dispatch with the
// frame list's filter in front, against the same with an empty filter in its place; the pointer
// lies outside every frame, so the list tries each frame's interior (1, 4 and 16 frames). A
// non-mouse event shows the pass-through cost, and Route alone the list's own work.
// Animation: one tick of a running-style frame (filter re-install, repaint of the ring through
// the widget system) against painting the ring alone into an image, and against a repaint of the
// whole host, which is what the tick avoids.
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/rate_reporter.h"
#include "frame/a_frame.h"
#include "frame/frame_list.h"

namespace {

class TEmptyFilter : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent*) override { return false; }
};

// A shown window with a picture-sized host and `count` frames on it.
struct TScene {
  explicit TScene(int count) {
    window.resize(660, 500);
    host = new QWidget(&window);
    host->setGeometry(10, 10, 640, 480);
    host->setMouseTracking(true);
    for (int i = 0; i < count; ++i) {
      auto* frame = new TAFrame(host);
      frame->SetFrameStyle(fsRunning);
      frame->SetBounds(20 + (i % 4) * 150, 20 + (i / 4) * 110, 120, 90);
      frames.push_back(frame);
    }
    window.show();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  QWidget window;
  QWidget* host = nullptr;
  std::vector<TAFrame*> frames;
};

TEmptyFilter emptyFilter;

void UseRouter(bool router) {
  qApp->removeEventFilter(&emptyFilter);
  if (router) {
    TFrameList::Instance()->InstallHandler();
  } else {
    if (TFrameList* list = TFrameList::Existing()) qApp->removeEventFilter(list);
    qApp->installEventFilter(&emptyFilter);
  }
}

// A move over the host far from every frame.
void SendMoves(benchmark::State& state, QWidget* host) {
  const QPoint at(635, 475);
  QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(host->mapToGlobal(at)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  for (auto _ : state) {
    move.setAccepted(false);
    QApplication::sendEvent(host, &move);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_MouseMoveEmptyFilter(benchmark::State& state) {
  TScene scene(static_cast<int>(state.range(0)));
  UseRouter(false);
  SendMoves(state, scene.host);
}

void BM_MouseMoveRouter(benchmark::State& state) {
  TScene scene(static_cast<int>(state.range(0)));
  UseRouter(true);
  SendMoves(state, scene.host);
}

void SendOther(benchmark::State& state, QWidget* host) {
  QEvent other(QEvent::User);
  for (auto _ : state) QApplication::sendEvent(host, &other);
  state.SetItemsProcessed(state.iterations());
}

void BM_OtherEventEmptyFilter(benchmark::State& state) {
  TScene scene(4);
  UseRouter(false);
  SendOther(state, scene.host);
}

void BM_OtherEventRouter(benchmark::State& state) {
  TScene scene(4);
  UseRouter(true);
  SendOther(state, scene.host);
}

// The list's routing of one move alone, without the dispatch around it.
void BM_RouteOnly(benchmark::State& state) {
  TScene scene(static_cast<int>(state.range(0)));
  const QPoint at(635, 475);
  QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(scene.host->mapToGlobal(at)),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  TFrameList* list = TFrameList::Instance();
  for (auto _ : state) benchmark::DoNotOptimize(list->Route(scene.host, &move));
  state.SetItemsProcessed(state.iterations());
}

void BM_Tick(benchmark::State& state) {
  TScene scene(1);
  TFrameList* list = TFrameList::Instance();
  list->Timer().stop();
  for (auto _ : state) list->Tick();
  state.SetItemsProcessed(state.iterations());
}

void BM_RingPaintAlone(benchmark::State& state) {
  TScene scene(1);
  TAFrame* frame = scene.frames.front();
  QImage image(frame->size(), QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter painter(&image);
    frame->PaintFrame(painter);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_HostRepaint(benchmark::State& state) {
  TScene scene(1);
  TFrameList::Instance()->Timer().stop();
  for (auto _ : state) scene.host->repaint();
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_MouseMoveEmptyFilter)->Arg(1)->Arg(4)->Arg(16);
BENCHMARK(BM_MouseMoveRouter)->Arg(1)->Arg(4)->Arg(16);
BENCHMARK(BM_OtherEventEmptyFilter);
BENCHMARK(BM_OtherEventRouter);
BENCHMARK(BM_RouteOnly)->Arg(1)->Arg(4)->Arg(16);
BENCHMARK(BM_Tick);
BENCHMARK(BM_RingPaintAlone);
BENCHMARK(BM_HostRepaint);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  TRateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Time per event from each rate.
  std::map<std::string, double> ns;
  for (const auto& [name, rate] : reporter.rates) {
    if (rate > 0) ns[name] = 1e9 / rate;
  }
  const auto row = [&](const std::string& label, const std::string& ours,
                       const std::string& anchor) {
    if (ns[ours] > 0 && ns[anchor] > 0) {
      std::printf("%-34s %12.1f %12.1f %8.2f\n", label.c_str(), ns[ours], ns[anchor],
                  ns[ours] / ns[anchor]);
    }
  };
  std::printf("\n%-34s %12s %12s %8s\n", "per event (ns)", "frame list", "empty filter", "ratio");
  for (const char* frames : {"1", "4", "16"}) {
    row(std::string("mouse move, ") + frames + " frames",
        std::string("BM_MouseMoveRouter/") + frames,
        std::string("BM_MouseMoveEmptyFilter/") + frames);
  }
  row("other event, 4 frames", "BM_OtherEventRouter", "BM_OtherEventEmptyFilter");
  std::printf("\n%-34s %12s %12s %8s\n", "animation (ns)", "tick", "anchor", "ratio");
  row("tick vs ring painted alone", "BM_Tick", "BM_RingPaintAlone");
  row("tick vs whole host repainted", "BM_Tick", "BM_HostRepaint");
  benchmark::Shutdown();
  return 0;
}
