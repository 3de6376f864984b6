/*
 * Marks windows through two dynamic Qt properties: an integer tag read and written by Tag and
 * SetTag, and a boolean flag that ApplySkin sets before it gives a window the shared style sheet
 * kSkin. ApplySkin walks the application's current top-level widgets each time it is called, so
 * windows made later are skinned only by a later call, and the flag keeps a window from being
 * styled twice.
 */
#include "app/skin.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>

namespace {

constexpr char kTagProperty[] = "Tag";
constexpr char kSkinnedProperty[] = "TessivoSkinned";

// Colours only, plus borders that keep every control's size: the windows place their controls at
// fixed positions and sizes, which the skin must not move.
constexpr char kSkin[] = R"(
[TessivoSkinned="true"] { background-color: #e9eef5; }
QPushButton, QToolButton {
  background-color: #f8fafd; border: 1px solid #7d98bf; border-radius: 3px; color: #14243a;
}
QPushButton:hover, QToolButton:hover { background-color: #dfe9f6; }
QPushButton:pressed, QToolButton:pressed { background-color: #c5d6ee; }
QPushButton:default { border: 2px solid #4a6fa5; }
QListWidget, QLineEdit, QPlainTextEdit, QTextBrowser {
  background-color: #ffffff; border: 1px solid #9db2d0;
  selection-background-color: #4a6fa5; selection-color: #ffffff;
}
QTabWidget::pane { border: 1px solid #9db2d0; background-color: #f4f7fb; }
QTabBar::tab { background-color: #d9e3f0; border: 1px solid #9db2d0; padding: 3px 6px; }
QTabBar::tab:selected { background-color: #f4f7fb; }
QGroupBox { border: 1px solid #9db2d0; border-radius: 3px; margin-top: 6px; }
QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; }
QProgressBar { border: 1px solid #9db2d0; background-color: #ffffff; text-align: center; }
QProgressBar::chunk { background-color: #4a6fa5; }
)";

}  // namespace

int Tag(const QWidget* window) {
  // A window without the property yields an invalid QVariant, whose toInt is 0.
  return window->property(kTagProperty).toInt();
}

void SetTag(QWidget* window, int tag) {
  window->setProperty(kTagProperty, tag);
}

bool IsSkinned(const QWidget* window) {
  return window->property(kSkinnedProperty).toBool();
}

void ApplySkin() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    const Qt::WindowType type = window->windowType();
    if (type != Qt::Window && type != Qt::Dialog) continue;
    // The flag makes repeat calls leave already skinned windows, and any style sheet set on them
    // since, untouched.
    if (Tag(window) == kNoSkinTag || IsSkinned(window)) continue;
    window->setProperty(kSkinnedProperty, true);
    window->setStyleSheet(kSkin);
  }
}
