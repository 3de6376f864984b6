/*
 * Draws a label as an underlined, coloured link with a pointing-hand cursor, which calls OnClick
 * on a left click.
 */
#include "app/link_label.h"

#include <QMouseEvent>

TLinkLabel::TLinkLabel(QWidget* parent, const std::string& caption, const QColor& color)
    : QLabel(parent), caption_(caption) {
  QString shown = QString::fromLatin1(caption);
  // The '&' marks are dropped only from the shown text; caption_ keeps them.
  shown.remove('&');
  setText(shown);
  QFont underlined = font();
  underlined.setUnderline(true);
  setFont(underlined);
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, color);
  setPalette(colours);
  setCursor(Qt::PointingHandCursor);
  adjustSize();
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  // The release must fall inside the label, so pressing and dragging off it cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
      OnClick) {
    OnClick();
  }
  QLabel::mouseReleaseEvent(event);
}
