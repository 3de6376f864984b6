#include "platform/desktop.h"

#include <QDesktopServices>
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
  QDesktopServices::openUrl(QUrl(QString::fromLatin1(address)));
}
