/*
 * Thin wrappers over the application clipboard for putting and getting a picture.
 */
#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

void SetClipboardPicture(const QImage& picture) {
  QGuiApplication::clipboard()->setImage(picture);
}

QImage ClipboardPicture() {
  return QGuiApplication::clipboard()->image();
}
