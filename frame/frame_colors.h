// Colour rules of the crop frame: system colours resolved to RGB, the tint of a colour, darkening
// by an amount, and the two five-colour shade sets the window style draws its bevels with.
//
// All functions work per channel on $00BBGGRR colours and never carry between channels.
#pragma once

#include <QColor>
#include <array>

#include "frame/frame_types.h"

using TShades = std::array<TColor, 5>;

// The five greys both shade sets start from: $FFFFFF, $E0E0E0, $C7C7C7, $B0B0B0, $808080.
constexpr TShades kBaseShades = {0xFFFFFF, 0xE0E0E0, 0xC7C7C7, 0xB0B0B0, 0x808080};

// A system colour constant (negative) becomes the platform's colour for it; any other value is
// returned unchanged (clNone stays clNone).
TColor ColorToRGB(TColor color);

// Per channel: (largest channel - this channel) div 2.
TColor Tint(TColor color);

// Per channel c with amount d: c - d when c >= d, else d - c when that is smaller than c, else 0.
TColor Darken(TColor color, TColor amount);

// The active set for a Color assignment: the greys, darkened by the tint of `rgb` unless the
// colour (as its getter returns it, system constant or RGB) is white.
TShades ActiveShades(TColor getterValue, TColor rgb);

// The inactive set for a ColorInActive assignment: the greys darkened by the tint of `rgb`, or by
// $202020 when `rgb` is clNone or its tint is 0.
TShades InactiveShades(TColor rgb);

// The colour a painter uses for a TColor (its low 24 bits).
inline QColor ToQColor(TColor color) {
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}
