// The program's skin: one style sheet that gives every window the same look. A window is skinned
// once; windows tagged kNoSkinTag keep the toolkit's own look.
#pragma once

class QWidget;

constexpr int kNoSkinTag = 9999;

// A window's tag (0 unless set), the number a window carries for such marks.
int Tag(const QWidget* window);
void SetTag(QWidget* window, int tag);

bool IsSkinned(const QWidget* window);

// Skins every window the application has open (dialogs included, popups and tool tips not),
// skipping those tagged kNoSkinTag and those already skinned.
void ApplySkin();
