#include "app/tool_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>
#include <numbers>

namespace {

constexpr int kSize = 16;

void DrawMagnifier(QPainter& painter, bool plus) {
  painter.setPen(QPen(QColor(40, 40, 40), 1.6));
  painter.setBrush(QColor(200, 225, 250));
  painter.drawEllipse(QRectF(1.5, 1.5, 9, 9));
  painter.setPen(QPen(QColor(90, 60, 30), 2.6, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
  painter.setPen(QPen(QColor(20, 20, 20), 1.4));
  painter.drawLine(QPointF(3.8, 6), QPointF(8.2, 6));
  if (plus) painter.drawLine(QPointF(6, 3.8), QPointF(6, 8.2));
}

// Most of a circle, open on the right, with an arrow head at its upper end, turning the given way.
void DrawRoundArrow(QPainter& painter, bool clockwise) {
  // Drawn clockwise; mirrored for the other sense.
  if (!clockwise) {
    painter.translate(kSize, 0);
    painter.scale(-1, 1);
  }
  const QPointF centre(8, 8.5);
  const double radius = 5.2;
  QPainterPath arc;
  arc.arcMoveTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 60);
  arc.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 60, 250);
  painter.setPen(QPen(QColor(20, 90, 170), 2.0, Qt::SolidLine, Qt::RoundCap));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(arc);
  // The arrow head at the arc's upper end (60 degrees), pointing away from the arc: clockwise.
  const double angle = 60 * std::numbers::pi / 180;
  const QPointF tip(centre.x() + radius * std::cos(angle), centre.y() - radius * std::sin(angle));
  QPolygonF head;
  head << tip + QPointF(-4.2, -1.2) << tip + QPointF(1.6, -3.6) << tip + QPointF(1.0, 2.6);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(20, 90, 170));
  painter.drawPolygon(head);
}

}  // namespace

QIcon ToolIcon(TToolIcon icon) {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  switch (icon) {
    case TToolIcon::ZoomIn:
      DrawMagnifier(painter, true);
      break;
    case TToolIcon::ZoomOut:
      DrawMagnifier(painter, false);
      break;
    case TToolIcon::RotateLeft:
      DrawRoundArrow(painter, false);
      break;
    case TToolIcon::RotateRight:
      DrawRoundArrow(painter, true);
      break;
  }
  painter.end();
  return QIcon(pixmap);
}
