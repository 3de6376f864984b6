// A window with crop frames of every style over a picture, to try them by hand: drag a frame by
// its interior, resize a sizeable one by its border. Every release over a frame and every change
// of bounds is printed (name and reported rectangle). With a file name as argument the window is
// written to that PNG file once the running frames have moved a few steps, and the program ends.
#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <cstdio>

#include "frame/a_frame.h"

namespace {

// A landscape drawn by code, so the picture needs no file.
class TPicture : public QWidget {
 public:
  explicit TPicture(QWidget* parent) : QWidget(parent) { setCursor(Qt::CrossCursor); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int w = width(), h = height();
    QLinearGradient sky(0, 0, 0, h * 0.6);
    sky.setColorAt(0, QColor(40, 90, 170));
    sky.setColorAt(1, QColor(250, 190, 120));
    painter.fillRect(rect(), sky);
    painter.setBrush(QColor(255, 230, 140));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(w * 0.72, h * 0.42), 34, 34);
    QPainterPath far;
    far.moveTo(0, h * 0.62);
    far.cubicTo(w * 0.25, h * 0.40, w * 0.45, h * 0.70, w * 0.70, h * 0.52);
    far.cubicTo(w * 0.85, h * 0.45, w * 0.95, h * 0.55, w, h * 0.50);
    far.lineTo(w, h);
    far.lineTo(0, h);
    painter.fillPath(far, QColor(70, 110, 90));
    QPainterPath near;
    near.moveTo(0, h * 0.80);
    near.cubicTo(w * 0.30, h * 0.66, w * 0.60, h * 0.95, w, h * 0.74);
    near.lineTo(w, h);
    near.lineTo(0, h);
    painter.fillPath(near, QColor(40, 80, 50));
  }
};

struct TDemoFrame {
  const char* caption;
  TFrameStyle style;
  int borderWidth;
  TColor color;
  TColor colorInActive;
  bool useColorInActive;
  QRect bounds;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle("Crop frames");
  window.resize(640, 400);
  auto* picture = new TPicture(&window);
  picture->setGeometry(0, 0, 640, 400);

  const TDemoFrame demos[] = {
      {"fsRunning, 2", fsRunning, 2, clWhite, clGray, true, QRect(40, 40, 140, 200)},
      {"fsRunning, 3", fsRunning, 3, 0x00FFFF, 0x000080, false, QRect(210, 60, 110, 110)},
      {"fsWindow, 2", fsWindow, 2, clWhite, clGray, true, QRect(350, 40, 120, 90)},
      {"fsWindow, 5", fsWindow, 5, 0xC08040, clGray, false, QRect(490, 40, 120, 150)},
      {"fsFlat, 4", fsFlat, 4, clRed, clGray, false, QRect(240, 230, 160, 110)},
      {"fsFlat, 1", fsFlat, 1, 0x40FF40, clGray, false, QRect(440, 240, 150, 100)},
  };
  TAFrame* first = nullptr;
  for (const TDemoFrame& demo : demos) {
    auto* caption = new QLabel(QString::fromLatin1(demo.caption), picture);
    caption->setStyleSheet("color: white; font-weight: bold;");
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* frame = new TAFrame(picture);
    frame->SetFrameStyle(demo.style);
    frame->SetBorderWidth(demo.borderWidth);
    frame->SetColor(demo.color);
    frame->SetColorInActive(demo.colorInActive);
    frame->SetUseColorInActive(demo.useColorInActive);
    frame->setObjectName(QString::fromLatin1(demo.caption));
    frame->OnBoundsChanged = [caption](TAFrame* sender) {
      caption->adjustSize();
      caption->move(sender->Left(), sender->Top() + sender->Height() + 2);
      const TRect r = sender->GetFrameRect();
      std::printf("bounds %s %d %d %d %d\n", qPrintable(sender->objectName()), r.Left, r.Top,
                  r.Right, r.Bottom);
      std::fflush(stdout);
    };
    frame->OnMouseUp = [](TAFrame* sender, Qt::MouseButton, TShiftState, int x, int y) {
      std::printf("up %s at %d %d\n", qPrintable(sender->objectName()), x, y);
      std::fflush(stdout);
    };
    frame->SetHostControl(picture);
    frame->SetBounds(demo.bounds.x(), demo.bounds.y(), demo.bounds.width(), demo.bounds.height());
    frame->OnBoundsChanged(frame);
    if (first == nullptr) first = frame;
  }
  window.show();
  if (argc > 1) {
    const QString target = QString::fromLocal8Bit(argv[1]);
    int status = 0;
    // The running white frame is the one the wizard uses: show it active.
    QTimer::singleShot(300, [&] { first->SetActive(true); });
    QTimer::singleShot(700, [&] {
      if (!window.grab().save(target)) status = 1;
      application.quit();
    });
    application.exec();
    return status;
  }
  return application.exec();
}
