// The icons of the photo step's tool bar (the image list of its four buttons), drawn in code so the
// program carries no binary resources: a magnifier with a plus and with a minus, and a round arrow
// turning counter-clockwise and clockwise.
#pragma once

#include <QIcon>

enum class TToolIcon { ZoomIn, ZoomOut, RotateLeft, RotateRight };

QIcon ToolIcon(TToolIcon icon);
