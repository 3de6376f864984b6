// Writes a picture of the main window to the PNG file named by the first argument. With a vendor
// name as second argument that vendor is clicked first, so its models are listed; with a model
// name as third argument that model is chosen and the wizard goes on to the photo step with a
// sample photo (a landscape drawn here), zoomed out until the whole photo is in view. Used by
// scripts/screenshot to keep the README's pictures current.
#include <QLineEdit>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <cstdio>

#include "app/application.h"
#include "app/form1.h"
#include "app/photo_step.h"
#include "platform/image_io.h"
#include "platform/image_view.h"
#include "platform/message_box.h"

namespace {

// A landscape: sky, sun, two mountain ranges, a lake with a reflection, a meadow.
QImage SamplePhoto(int width, int height) {
  QImage photo(width, height, QImage::Format_RGB32);
  QPainter painter(&photo);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, height * 0.6);
  sky.setColorAt(0, QColor(40, 90, 170));
  sky.setColorAt(1, QColor(250, 190, 120));
  painter.fillRect(photo.rect(), sky);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 235, 150));
  painter.drawEllipse(QPointF(width * 0.68, height * 0.33), width * 0.06, width * 0.06);
  const auto ridge = [&](double base, double amplitude, double waves, const QColor& colour) {
    QPainterPath path(QPointF(0, height));
    for (int x = 0; x <= width; x += 8) {
      const double t = static_cast<double>(x) / width;
      path.lineTo(x, height * (base - amplitude * (0.6 * std::sin(t * waves * 6.283) +
                                                   0.4 * std::sin(t * waves * 15.7 + 1.3))));
    }
    path.lineTo(width, height);
    painter.setBrush(colour);
    painter.drawPath(path);
  };
  ridge(0.50, 0.12, 1.3, QColor(90, 90, 140));
  ridge(0.58, 0.07, 2.1, QColor(50, 80, 70));
  QLinearGradient lake(0, height * 0.62, 0, height * 0.8);
  lake.setColorAt(0, QColor(230, 170, 120));
  lake.setColorAt(1, QColor(30, 70, 120));
  painter.setBrush(lake);
  painter.drawRect(QRectF(0, height * 0.62, width, height * 0.18));
  painter.setBrush(QColor(60, 130, 50));
  painter.drawRect(QRectF(0, height * 0.8, width, height * 0.2));
  for (int i = 0; i < 9; ++i) {
    const double x = width * (0.05 + 0.11 * i);
    const double y = height * (0.83 + 0.02 * (i % 3));
    painter.setBrush(QColor(90, 60, 30));
    painter.drawRect(QRectF(x - 4, y, 8, height * 0.08));
    painter.setBrush(QColor(30, 90 + 10 * (i % 3), 40));
    painter.drawEllipse(QPointF(x, y), width * 0.03, height * 0.05);
  }
  return photo;
}

// Chooses the model, walks to the photo step with the sample photo and zooms out as a user would.
void OpenPhotoStep(const QString& model, const QTemporaryDir& folder) {
  const auto found = Form1->ListBox2->findItems(model, Qt::MatchExactly);
  if (found.isEmpty()) return;
  Form1->ListBox2->setCurrentItem(found.first());
  Form1->Button4->click();
  const std::string photo = folder.filePath("landscape.jpg").toStdString();
  TImageEnIO::WriteJpeg(SamplePhoto(1200, 900), photo, 90);
  Form1->Edit1->setText(QString::fromStdString(photo));
  Form1->Button4->click();
  TPhotoStep& step = *Form1->PhotoStep;
  while (step.ImageEnView1->Zoom() * 1200 / 100 > step.ImageEnView1->ClientArea()->width()) {
    step.ToolButton2->click();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: wizard_screenshot FILE.png [VENDOR [MODEL]]\n");
    return 2;
  }
  TApplication application(argc, argv);
  const QString target = QString::fromLocal8Bit(argv[1]);
  // The screenshot runs beside the program, so it opens the same catalog.
  Form1 = new TForm1(QCoreApplication::applicationFilePath().toStdString());
  application.Own(Form1);
  Form1->show();
  if (argc > 2) {
    const auto found =
        Form1->ListBox1->findItems(QString::fromLocal8Bit(argv[2]), Qt::MatchExactly);
    if (!found.isEmpty()) Form1->ListBox1->setCurrentItem(found.first());
  }
  QTemporaryDir folder;
  if (argc > 3) OpenPhotoStep(QString::fromLocal8Bit(argv[3]), folder);
  int status = 0;
  QTimer::singleShot(700, [&] {
    if (!Form1->grab().save(target)) status = 1;
    application.quit();
  });
  application.exec();
  return status;
}
