/*
 * Resolves colour values and derives the shade sets. System colour constants are read from the
 * application palette, Tint and Darken work channel by channel on packed colours, and the two
 * shade builders darken the base greys by a tint.
 */
#include "frame/frame_colors.h"

#include <QGuiApplication>
#include <QPalette>
#include <algorithm>

namespace {

// Index 0 is red, 1 green, 2 blue; Channel(0x123456, 2) is 0x12.
int Channel(TColor color, int index) {
  return (color >> (8 * index)) & 0xFF;
}

TColor FromChannels(int r, int g, int b) {
  return r | (g << 8) | (b << 16);
}

TColor FromQColor(const QColor& c) {
  return FromChannels(c.red(), c.green(), c.blue());
}

// The platform's colour for a system colour index; the roles of the widget palette stand for
// the window system's colour table.
TColor SystemColor(int index) {
  QPalette palette;
  // Without an application object the default-constructed palette supplies the colours.
  if (QGuiApplication::instance() != nullptr) palette = QGuiApplication::palette();
  switch (index) {
    case 5:  // window
      return FromQColor(palette.color(QPalette::Base));
    case 6:  // window frame
    case 8:  // window text
      return FromQColor(palette.color(QPalette::Text));
    case 13:  // highlight
      return FromQColor(palette.color(QPalette::Highlight));
    case 14:  // highlight text
      return FromQColor(palette.color(QPalette::HighlightedText));
    case 16:  // button shadow
      return FromQColor(palette.color(QPalette::Dark));
    case 17:  // grey text
      return FromQColor(palette.color(QPalette::Disabled, QPalette::Text));
    case 18:  // button text
      return FromQColor(palette.color(QPalette::ButtonText));
    case 20:  // button highlight
      return FromQColor(palette.color(QPalette::Light));
    case 21:  // 3-D dark shadow
      return FromQColor(palette.color(QPalette::Shadow));
    case 22:  // 3-D light
      return FromQColor(palette.color(QPalette::Midlight));
    case 15:  // button face
    default:
      return FromQColor(palette.color(QPalette::Button));
  }
}

}  // namespace

TColor ColorToRGB(TColor color) {
  // The sign bit marks a system constant, and its low byte picks the index.
  return color < 0 ? SystemColor(color & 0xFF) : color;
}

TColor Tint(TColor color) {
  const int r = Channel(color, 0), g = Channel(color, 1), b = Channel(color, 2);
  const int top = std::max({r, g, b});
  // Example: 0x0080FF has r=0xFF, g=0x80, b=0, so top is 0xFF and the result is (0, 0x3F, 0x7F),
  // i.e. 0x7F3F00.
  return FromChannels((top - r) / 2, (top - g) / 2, (top - b) / 2);
}

TColor Darken(TColor color, TColor amount) {
  int out[3];
  for (int i = 0; i < 3; ++i) {
    const int c = Channel(color, i), d = Channel(amount, i);
    if (c >= d) {
      out[i] = c - d;
    } else {
      // Reflects instead of clamping: c=0x10, d=0x18 gives 8, while c=0x04, d=0x18 gives 0x14,
      // which is not below 4, so 0.
      out[i] = d - c < c ? d - c : 0;
    }
  }
  return FromChannels(out[0], out[1], out[2]);
}

TShades ActiveShades(TColor getterValue, TColor rgb) {
  TShades shades = kBaseShades;
  if (getterValue != clWhite) {
    const TColor amount = Tint(rgb);
    for (TColor& shade : shades) shade = Darken(shade, amount);
  }
  return shades;
}

TShades InactiveShades(TColor rgb) {
  constexpr TColor kDefaultAmount = 0x202020;
  TColor amount = rgb == clNone ? kDefaultAmount : Tint(rgb);
  // Any grey has a zero tint, e.g. 0x808080, so it falls back to the default amount.
  if (amount == 0) amount = kDefaultAmount;
  TShades shades = kBaseShades;
  for (TColor& shade : shades) shade = Darken(shade, amount);
  return shades;
}
