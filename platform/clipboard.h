// The system clipboard's picture: what a copy puts there and a paste takes from it. Putting a
// picture replaces the clipboard's whole contents; the picture is handed over shared, not copied.
#pragma once

#include <QImage>

void SetClipboardPicture(const QImage& picture);
// The clipboard's picture, or a null image when it holds none.
QImage ClipboardPicture();
