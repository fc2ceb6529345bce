#pragma once
// The small value types every printing module shares: colours as 0x00BBGGRR values with clNone,
// rectangles whose right and bottom are exclusive, alignments, pen and brush styles, page
// orientation, and the rounding rules the sizes follow (to the nearest with ties to the even
// neighbour, as the conversions want).

#include "alignement.h"

#include <QColor>
#include <QRect>

#include <cmath>
#include <cstdint>

// A colour: 0x00BBGGRR, or a system colour (top byte 0x80 and the colour's index), or clNone.
using TColor = uint32_t;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;

// The colour in RGB: system colours through the application's palette, clNone as white.
QColor CouleurEnQColor(TColor ACouleur);
// The colour as 0x00BBGGRR (a system colour resolved).
TColor CouleurEnRGB(TColor ACouleur);

// A rectangle: Left and Top included, Right and Bottom excluded.
struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  bool EstVide() const { return Right <= Left || Bottom <= Top; }
  QRect EnQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
  friend bool operator==(const TRect&, const TRect&) = default;
};

inline TRect Rect(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom) {
  return TRect{ALeft, ATop, ARight, ABottom};
}

enum TPrinterOrientation : uint8_t { poPortrait = 0, poLandscape = 1 };
enum TPenStyle : uint8_t { psSolid = 0, psDash, psDot, psDashDot, psDashDotDot, psClear };
enum TBrushStyle : uint8_t { bsSolid = 0, bsClear };
enum TFontPitch : uint8_t { fpDefault = 0, fpVariable, fpFixed };
enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint8_t;

// To the nearest integer, a tie going to the even neighbour (2.5 gives 2, 3.5 gives 4).
inline int32_t ArrondiPair(long double AValeur) { return int32_t(std::nearbyint(AValeur)); }
