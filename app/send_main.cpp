// tessivo-send's entry: the application object on the offscreen platform, so the command needs
// no display whatever the environment says, and quiet about the platform's own notes.
#include <QApplication>
#include <iostream>

#include "app/send_command.h"

namespace {

void DropToolkitNotes(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtFatalMsg) std::cerr << message.toLocal8Bit().toStdString() << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(DropToolkitNotes);
  QApplication application(argc, argv);
  return RunSendCommand(argc, argv, std::cout, std::cerr);
}
