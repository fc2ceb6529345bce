#pragma once
// Conversions between centimetres, inches, points, millimetres and the pixels of the output
// device and of the screen. A report keeps one converter for the time of a generation; it is
// installed as the current one by a TConvertisseurUnitesCourantPortee, and the options and the
// drawing read it through ConvertisseurUnitesCourant.

#include <QSize>

#include <cstdint>

class QPaintDevice;

class TConvertisseurUnitesImp {
 public:
  // The device's resolutions; without a device (no printer here), the screen's.
  explicit TConvertisseurUnitesImp(const QPaintDevice* AHandleSortie = nullptr);
  // Given resolutions (a target that knows its own), the screen's from the screen.
  explicit TConvertisseurUnitesImp(QSize APixelsPerInchPrinter);
  TConvertisseurUnitesImp(QSize APixelsPerInchPrinter, QSize APixelsPerInchScreen);

  // The screen's logical dots per inch; 96 each way when there is no screen.
  static QSize PixelsPerInchScreen();

  int32_t InchesEnPixelsX(long double AInches) const;
  int32_t InchesEnPixelsY(long double AInches) const;
  int32_t CentimetresEnPixelsX(long double ACms) const;
  int32_t CentimetresEnPixelsY(long double ACms) const;
  int32_t PicasEnPixelsY(long double APicas) const;
  long double PixelsYEnPicas(int32_t APix) const;
  // Tenths of a millimetre.
  long double PixelsEnMillimetresX(int32_t APix) const;
  long double PixelsEnMillimetresY(int32_t APix) const;
  int32_t MillimetresEnPixelsEcranX(long double AMms) const;
  int32_t MillimetresEnPixelsEcranY(long double AMms) const;
  long double PixelsEcranXEnMillimetres(int32_t APix) const;
  long double PixelsEcranYEnMillimetres(int32_t APix) const;
  int32_t PixelsEnPixelsEcranX(int32_t APix) const;
  int32_t PixelsEnPixelsEcranY(int32_t APix) const;
  int32_t PixelsEcranEnPixelsX(int32_t APix) const;
  int32_t PixelsEcranEnPixelsY(int32_t APix) const;

  QSize FPixelsPerInchPrinter;
  QSize FPixelsPerInchScreen;
};

inline constexpr long double InchesParCentimetre = 0.39370078740157480316L;
inline constexpr long double PoucesParPica = 0.013888888888888888889L;

// The converter of the generation under way, or one of the screen when none is installed.
TConvertisseurUnitesImp& ConvertisseurUnitesCourant();

// Installs a converter as the current one for its lifetime (the previous one comes back after).
class TConvertisseurUnitesCourantPortee {
 public:
  explicit TConvertisseurUnitesCourantPortee(TConvertisseurUnitesImp& AConvertisseur);
  ~TConvertisseurUnitesCourantPortee();
  TConvertisseurUnitesCourantPortee(const TConvertisseurUnitesCourantPortee&) = delete;
  TConvertisseurUnitesCourantPortee& operator=(const TConvertisseurUnitesCourantPortee&) = delete;

 private:
  TConvertisseurUnitesImp* FPrecedent;
};
