/*
 * Implements the unit conversions and the slot for the current converter. Each converter holds an
 * output resolution and a screen resolution. Lengths go to and from output pixels through the
 * first and screen lengths through the second, while the pixel-to-pixel conversions use the ratio
 * of the two. One global pointer holds the installed converter; scope objects set it and restore
 * it, and ConvertisseurUnitesCourant falls back to a screen converter when it is null.
 */
#include "convertisseur_unites.h"

#include "types_impression.h"

#include <QGuiApplication>
#include <QPaintDevice>
#include <QScreen>

#include <cmath>

namespace {
// Null when no scope has installed a converter.
TConvertisseurUnitesImp* GConvertisseurCourant = nullptr;

// A zero or negative resolution divides by 96 instead, so a converter with an empty size still
// gives finite lengths.
int32_t ConvertisseurDiviseur(int32_t APpi) { return APpi > 0 ? APpi : 96; }
}  // namespace

TConvertisseurUnitesImp::TConvertisseurUnitesImp(const QPaintDevice* AHandleSortie)
    : FPixelsPerInchPrinter(AHandleSortie ? QSize(AHandleSortie->logicalDpiX(), AHandleSortie->logicalDpiY())
                                          : PixelsPerInchScreen()),
      FPixelsPerInchScreen(PixelsPerInchScreen()) {}

TConvertisseurUnitesImp::TConvertisseurUnitesImp(QSize APixelsPerInchPrinter)
    : FPixelsPerInchPrinter(APixelsPerInchPrinter), FPixelsPerInchScreen(PixelsPerInchScreen()) {}

TConvertisseurUnitesImp::TConvertisseurUnitesImp(QSize APixelsPerInchPrinter, QSize APixelsPerInchScreen)
    : FPixelsPerInchPrinter(APixelsPerInchPrinter), FPixelsPerInchScreen(APixelsPerInchScreen) {}

QSize TConvertisseurUnitesImp::PixelsPerInchScreen() {
  // Without a QGuiApplication, as in a process with only a QCoreApplication, no screen is asked
  // and 96 is used.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    if (const QScreen* ecran = QGuiApplication::primaryScreen()) {
      const int x = int(std::lround(ecran->logicalDotsPerInchX()));
      const int y = int(std::lround(ecran->logicalDotsPerInchY()));
      // The logical dots per inch are rounded; a screen that reports zero also falls back to 96.
      if (x > 0 && y > 0) return QSize(x, y);
    }
  }
  return QSize(96, 96);
}

int32_t TConvertisseurUnitesImp::InchesEnPixelsX(long double AInches) const {
  return ArrondiPair(AInches * FPixelsPerInchPrinter.width());
}
int32_t TConvertisseurUnitesImp::InchesEnPixelsY(long double AInches) const {
  return ArrondiPair(AInches * FPixelsPerInchPrinter.height());
}
int32_t TConvertisseurUnitesImp::CentimetresEnPixelsX(long double ACms) const {
  return ArrondiPair(ACms * FPixelsPerInchPrinter.width() * InchesParCentimetre);
}
int32_t TConvertisseurUnitesImp::CentimetresEnPixelsY(long double ACms) const {
  return ArrondiPair(ACms * FPixelsPerInchPrinter.height() * InchesParCentimetre);
}
int32_t TConvertisseurUnitesImp::PicasEnPixelsY(long double APicas) const {
  // PoucesParPica is 1/72 inch, so 12 at 600 dpi gives 12 / 72 * 600 = 100 pixels.
  return ArrondiPair(APicas * PoucesParPica * FPixelsPerInchPrinter.height());
}
long double TConvertisseurUnitesImp::PixelsYEnPicas(int32_t APix) const {
  return APix / (ConvertisseurDiviseur(FPixelsPerInchPrinter.height()) * PoucesParPica);
}
long double TConvertisseurUnitesImp::PixelsEnMillimetresX(int32_t APix) const {
  // 600 pixels at 600 dpi gives 600 * 254 / 600 = 254.
  return APix * 2.54L * 100 / ConvertisseurDiviseur(FPixelsPerInchPrinter.width());
}
long double TConvertisseurUnitesImp::PixelsEnMillimetresY(int32_t APix) const {
  return APix * 2.54L * 100 / ConvertisseurDiviseur(FPixelsPerInchPrinter.height());
}
int32_t TConvertisseurUnitesImp::MillimetresEnPixelsEcranX(long double AMms) const {
  // Millimetres become centimetres, then inches: 25.4 mm at 96 dpi gives 96 pixels.
  return ArrondiPair(AMms * 0.1L * FPixelsPerInchScreen.width() * InchesParCentimetre);
}
int32_t TConvertisseurUnitesImp::MillimetresEnPixelsEcranY(long double AMms) const {
  return ArrondiPair(AMms * 0.1L * FPixelsPerInchScreen.height() * InchesParCentimetre);
}
long double TConvertisseurUnitesImp::PixelsEcranXEnMillimetres(int32_t APix) const {
  // The inverse, in millimetres: 96 pixels at 96 dpi gives 960 / 0.3937 / 96 = 25.4.
  return APix * 10 / InchesParCentimetre / ConvertisseurDiviseur(FPixelsPerInchScreen.width());
}
long double TConvertisseurUnitesImp::PixelsEcranYEnMillimetres(int32_t APix) const {
  return APix * 10 / InchesParCentimetre / ConvertisseurDiviseur(FPixelsPerInchScreen.height());
}
int32_t TConvertisseurUnitesImp::PixelsEnPixelsEcranX(int32_t APix) const {
  // Output pixels to screen pixels is rounded by ArrondiPair, while the way back below is floored.
  // With 96 and 600 dpi, 10 screen pixels give 62 output pixels (62.5 floored), and 62 output
  // pixels give 9.92, rounded to 10.
  return ArrondiPair(static_cast<long double>(APix) * FPixelsPerInchScreen.width() /
                     ConvertisseurDiviseur(FPixelsPerInchPrinter.width()));
}
int32_t TConvertisseurUnitesImp::PixelsEnPixelsEcranY(int32_t APix) const {
  return ArrondiPair(static_cast<long double>(APix) * FPixelsPerInchScreen.height() /
                     ConvertisseurDiviseur(FPixelsPerInchPrinter.height()));
}
int32_t TConvertisseurUnitesImp::PixelsEcranEnPixelsX(int32_t APix) const {
  return int32_t(std::floor(static_cast<long double>(APix) * FPixelsPerInchPrinter.width() /
                            ConvertisseurDiviseur(FPixelsPerInchScreen.width())));
}
int32_t TConvertisseurUnitesImp::PixelsEcranEnPixelsY(int32_t APix) const {
  return int32_t(std::floor(static_cast<long double>(APix) * FPixelsPerInchPrinter.height() /
                            ConvertisseurDiviseur(FPixelsPerInchScreen.height())));
}

TConvertisseurUnitesImp& ConvertisseurUnitesCourant() {
  if (GConvertisseurCourant) return *GConvertisseurCourant;
  // Made on first use and kept for the life of the program; it uses the screen's resolution for
  // both the output and the screen.
  static TConvertisseurUnitesImp ecran{TConvertisseurUnitesImp::PixelsPerInchScreen()};
  return ecran;
}

TConvertisseurUnitesCourantPortee::TConvertisseurUnitesCourantPortee(TConvertisseurUnitesImp& AConvertisseur)
    : FPrecedent(GConvertisseurCourant) {
  // The previous converter is remembered, so nested scopes restore in reverse order.
  GConvertisseurCourant = &AConvertisseur;
}

TConvertisseurUnitesCourantPortee::~TConvertisseurUnitesCourantPortee() { GConvertisseurCourant = FPrecedent; }
