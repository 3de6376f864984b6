#include "platform/desktop.h"

#include <QDesktopServices>
#include <QProcess>
#include <QString>
#include <QUrl>

namespace {

TOpenAddressHandler& Handler() {
  static TOpenAddressHandler handler;
  return handler;
}

}  // namespace

TOpenAddressHandler SetOpenAddressHandler(TOpenAddressHandler handler) {
  TOpenAddressHandler previous = std::move(Handler());
  Handler() = std::move(handler);
  return previous;
}

void OpenAddress(const std::string& address) {
  if (Handler()) {
    Handler()(address);
    return;
  }
  const QString url = QString::fromLatin1(address);
  // A platform without a desktop of its own (the offscreen one tessivo-send runs on) opens
  // nothing: the desktop's own opener takes the address then.
  if (!QDesktopServices::openUrl(QUrl(url))) QProcess::startDetached("xdg-open", {url});
}
