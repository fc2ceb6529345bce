#pragma once
// The options of a report: how it looks (orientation, margins, header and footer, fonts), how each
// printable lays out its text, and per target the device settings. Sizes are held in the units
// the user thinks in (points for fonts, centimetres for margins) and turned into device pixels on
// demand through the current unit converter, so one set of options serves printer, screen and
// PDF. Each class reads itself from and writes itself to a property tree under fixed keys; a key
// missing from the tree leaves the current value. A value read that no page can be made of (an
// orientation or format that does not exist, a font size or a page margin out of its limits, a
// custom page without width) raises EExceptionOptionImpression and the options keep what they held.

#include "erreurs_impression.h"
#include "proprietes.h"
#include "types_impression.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

using TypePica = int32_t;
using TypeMillimetres = long double;
enum TypeUniteImp : uint8_t { impCentimetre = 0, impPixel, impInch };
enum TypeGestionRenvoisImp : uint8_t {
  impRenvoisAucun = 0,
  impRenvoisSousBloc,
  impRenvoisApresPage,
  impRenvoisCumulesALaFin
};
enum TypeFormatDocument : uint8_t { impA5 = 0, impA4, impA3, impPersonnalise };
enum TypeUniteImageImp : uint8_t { imgMillimetre = 0, imgPixel };
enum TypeAxeImp : uint8_t { impAbscisse = 0, impOrdonnee };
enum TypeUniteConversion : uint8_t { MillimetreEnPixel = 0, PixelEnMillimetre };

// The limits of what is read: font sizes in points, page margins in centimetres.
inline constexpr int32_t TailleMinPoliceImpression = 1;
inline constexpr int32_t TailleMaxPoliceImpression = 1000;
inline constexpr long double MargePageMaxCentimetres = 20;

class TPoliceImpression {
 public:
  TPoliceImpression() = default;
  TPoliceImpression(const QString& ANom, TypePica ATailleSouhaitee, TypePica ATailleMin)
      : TailleSouhaitee(ATailleSouhaitee), TailleMin(ATailleMin), Nom(ANom) {}

  // (TailleSouhaitee + ADelta) points in vertical device pixels.
  int32_t TailleSouhaiteeEnPixels(int32_t ADelta = 0) const;
  int32_t TailleMinEnPixels() const;
  // Reads every key first: a value of the wrong kind raises and changes nothing.
  void LireProps(const TProprietes& AProps);
  void EcrireProps(TProprietes& AProps) const;
  void Assign(const TPoliceImpression& ASource) { *this = ASource; }

  TypePica TailleSouhaitee = 8;
  TypePica TailleMin = 5;
  QString Nom = QStringLiteral("Arial");
};

// Four values, left, top, right, bottom (positions 0 to 3), in one unit.
class TMargesBase {
 public:
  TMargesBase() = default;
  TMargesBase(long double AGauche, long double AHaut, long double ADroite, long double ABas,
              TypeUniteImp AUnite = impCentimetre)
      : FValeurs{AGauche, AHaut, ADroite, ABas}, Unite(AUnite) {}

  long double Valeur(int APosition) const { return FValeurs[size_t(APosition)]; }
  void SetValeur(int APosition, long double AValeur) { FValeurs[size_t(APosition)] = AValeur; }
  // Positions 0 and 2 are horizontal, 1 and 3 vertical; an unknown unit gives 0.
  int32_t ValeurEnPixels(int APosition) const;
  // Switches the whole set to pixels and stores the value at the position.
  void SetValeurEnPixels(int APosition, int32_t AValeur);
  long double ValeurEnMillimetres(int APosition) const;
  void Assign(const TMargesBase& ASource) { *this = ASource; }

  std::array<long double, 4> FValeurs{0, 0, 0, 0};
  TypeUniteImp Unite = impCentimetre;
};

class TMarges : public TMargesBase {
 public:
  using TMargesBase::TMargesBase;
  long double Gauche() const { return Valeur(0); }
  long double Haut() const { return Valeur(1); }
  long double Droite() const { return Valeur(2); }
  long double Bas() const { return Valeur(3); }
  void SetGauche(long double V) { SetValeur(0, V); }
  void SetHaut(long double V) { SetValeur(1, V); }
  void SetDroite(long double V) { SetValeur(2, V); }
  void SetBas(long double V) { SetValeur(3, V); }
  int32_t GaucheEnPixels() const { return ValeurEnPixels(0); }
  int32_t HautEnPixels() const { return ValeurEnPixels(1); }
  int32_t DroiteEnPixels() const { return ValeurEnPixels(2); }
  int32_t BasEnPixels() const { return ValeurEnPixels(3); }
  void SetGaucheEnPixels(int32_t V) { SetValeurEnPixels(0, V); }
  void SetHautEnPixels(int32_t V) { SetValeurEnPixels(1, V); }
  void SetDroiteEnPixels(int32_t V) { SetValeurEnPixels(2, V); }
  void SetBasEnPixels(int32_t V) { SetValeurEnPixels(3, V); }
  TypeMillimetres GaucheEnMillimetres() const { return ValeurEnMillimetres(0); }
  TypeMillimetres HautEnMillimetres() const { return ValeurEnMillimetres(1); }
  TypeMillimetres DroiteEnMillimetres() const { return ValeurEnMillimetres(2); }
  TypeMillimetres BasEnMillimetres() const { return ValeurEnMillimetres(3); }
};

class TMargesHautEtBas : public TMargesBase {
 public:
  TMargesHautEtBas() = default;
  TMargesHautEtBas(long double AHaut, long double ABas) : TMargesBase(0, AHaut, 0, ABas) {}
  long double Haut() const { return Valeur(1); }
  long double Bas() const { return Valeur(3); }
  void SetHaut(long double V) { SetValeur(1, V); }
  void SetBas(long double V) { SetValeur(3, V); }
  int32_t HautEnPixels() const { return ValeurEnPixels(1); }
  int32_t BasEnPixels() const { return ValeurEnPixels(3); }
};

class TMargeVerticale : public TMargesBase {
 public:
  TMargeVerticale() = default;
  explicit TMargeVerticale(long double AVertical) : TMargesBase(0, AVertical, 0, 0) {}
  long double Vertical() const { return Valeur(1); }
  void SetVertical(long double V) { SetValeur(1, V); }
  int32_t VerticalEnPixels() const { return ValeurEnPixels(1); }
};

class TGouttieres : public TMargesBase {
 public:
  TGouttieres() = default;
  TGouttieres(long double AHorizontal, long double AVertical) : TMargesBase(AHorizontal, AVertical, 0, 0) {}
  long double Horizontal() const { return Valeur(0); }
  long double Vertical() const { return Valeur(1); }
  void SetHorizontal(long double V) { SetValeur(0, V); }
  void SetVertical(long double V) { SetValeur(1, V); }
  int32_t HorizontalEnPixels() const { return ValeurEnPixels(0); }
  int32_t VerticalEnPixels() const { return ValeurEnPixels(1); }
};

class TRenduTitre {
 public:
  TPoliceImpression Police{QStringLiteral("Arial"), 12, 5};
  TFontStyles StylePolice = fsBold;
  TAlignment Alignement = taCenter;
  TMargeVerticale MargeTitre{0.1L};
  TMargeVerticale MargeSousTitre{0.1L};
};

class TOptionsRapport {
 public:
  TOptionsRapport() = default;
  TOptionsRapport(const TOptionsRapport&) = default;
  TOptionsRapport& operator=(const TOptionsRapport&) = default;
  virtual ~TOptionsRapport() = default;
  // Reads every key first: a value of the wrong kind raises and changes nothing.
  virtual void LireProps(const TProprietes& AProps);
  virtual void EcrireProps(TProprietes& AProps) const;

  bool DebugTrace = false;
  TPrinterOrientation Orientation = poLandscape;
  QString NomDuJob;
  bool AvecDate = true;
  bool AvecPage = true;
  bool AvecBase = false;
  bool AvecLogo = false;
  uint32_t LogoIdent = 0;
  bool FAvecEtablissement = true;
  QString EnteteGauche;
  bool AvecPied = true;
  QStringList Pied;
  TMarges MargesPage{1, 1, 1, 1};
  TMargesHautEtBas TaillesEnteteEtPied{0.5L, 0.5L};
  TPoliceImpression PoliceEntete{QStringLiteral("Arial"), 8, 5};
  TPoliceImpression PolicePied{QStringLiteral("Arial"), 8, 5};
  TMargeVerticale MargePiedPage{0.3L};
  QString NomBase;
  QString NomProduit;
  int32_t NbRepetitionsPourMassicotage = 1;
  TGouttieres GouttieresMassicotage{1, 1};
  bool InterdireSortie = false;
  bool VersionTemporaireOrigineClientServeur = false;
  bool AvecCopyright = true;

  bool AvecEtab() const { return FAvecEtablissement; }
  void SetAvecEtab(bool AValeur) { FAvecEtablissement = AValeur; }

 protected:
  // The keys of this class and of its bases, read into this object.
  void LireChamps(const TProprietes& AProps);
};

class TOptionsImprimable {
 public:
  TOptionsImprimable() = default;
  TOptionsImprimable(const TOptionsImprimable&) = default;
  TOptionsImprimable& operator=(const TOptionsImprimable&) = default;
  virtual ~TOptionsImprimable() = default;
  // Reads every key first: a value of the wrong kind raises and changes nothing.
  virtual void LireProps(const TProprietes& AProps);
  virtual void EcrireProps(TProprietes& AProps) const;

  int32_t HauteurLigneStd(int32_t ADeltaTaillePolice = 0) const;
  int32_t HauteurLigneCommentaireStd(int32_t ADeltaTaillePolice = 0) const;
  int32_t MiniMargeTexteEnPixels() const;

  bool RenvoisSontDelegues = false;
  TRenduTitre RenduTitre;
  QString Titre = QStringLiteral("Titre non précisé");
  TGouttieres GouttieresBlocs{1, 1};
  TMarges MargesTexte{0.04L, 0.05L, 0.04L, 0.05L};
  TPoliceImpression Police{QStringLiteral("Arial"), 8, 3};
  bool EstRenvoisParBloc = false;
  TypeGestionRenvoisImp GestionRenvois = impRenvoisAucun;
  TPoliceImpression PoliceCommentaire{QStringLiteral("Arial"), 8, 3};
  TMargeVerticale MargeCommentaire{0.05L};

 protected:
  // The keys of this class and of its bases, read into this object.
  void LireChamps(const TProprietes& AProps);
};

// The document format of the image and PDF targets.
class TRenduImage {
 public:
  static constexpr int32_t TailleMaxDocPerso = 3000;
  static constexpr int32_t TailleMinDocPerso = 300;
  // What is read: a width below TailleMinDocPerso and a height above this are refused (a width
  // above TailleMaxDocPerso and a height below TailleMinDocPerso are brought within, as set).
  static constexpr int32_t TailleMaxLueDocPerso = 10 * TailleMaxDocPerso;

  TypeFormatDocument FormatDocument = impA4;
  TypeUniteImageImp UniteDocumentPersonnalise = imgPixel;

  int32_t TailleDocumentPersonnaliseX() const { return FTailleDocumentPersonnaliseX; }
  int32_t TailleDocumentPersonnaliseY() const { return FTailleDocumentPersonnaliseY; }
  // At most TailleMaxDocPerso.
  void SetTailleDocumentPersonnaliseX(int32_t AValeur);
  // At least TailleMinDocPerso.
  void SetTailleDocumentPersonnaliseY(int32_t AValeur);
  // The page in screen pixels.
  QSize TailleDocumentPixel() const;
  // The page in tenths of a millimetre.
  QSize TailleDocumentMM() const;
  QSize TailleDocumentPersonnaliseMM() const;
  void Assign(const TRenduImage& ASource) { *this = ASource; }

  // The paper formats in millimetres.
  static QSize TailleFormatMM(TypeFormatDocument AFormat);

 private:
  int32_t FTailleDocumentPersonnaliseX = 1024;
  int32_t FTailleDocumentPersonnaliseY = 768;
};

class TOptionsCible {
 public:
  TOptionsCible() = default;
  TOptionsCible(const TOptionsCible&) = default;
  TOptionsCible& operator=(const TOptionsCible&) = default;
  virtual ~TOptionsCible() = default;
  // Reads every key first: a value of the wrong kind raises and changes nothing.
  virtual void LireProps(const TProprietes& AProps);
  virtual void EcrireProps(TProprietes& AProps) const;
  virtual void Assign(const TOptionsCible& ASource);

  TMarges MargesNonImprimable;
  bool UnDocumentParRessource = false;
  bool DeclencherAlerteCible = false;
  int32_t LimiteAlerteCible = 0;

 protected:
  // The keys of this class and of its bases, read into this object.
  void LireChamps(const TProprietes& AProps);
};

class TOptionsCibleImprimante : public TOptionsCible {
 public:
  void LireProps(const TProprietes& AProps) override;
  void EcrireProps(TProprietes& AProps) const override;
  void Assign(const TOptionsCible& ASource) override;

  // Left and right from the horizontal offset of the printable area, top and bottom from the
  // vertical one (device pixels at the device's resolution), each rounded up to a tenth of a
  // millimetre, in centimetres.
  void CalculerMargesNonImprimable(int32_t ADecalageX, int32_t ADecalageY, QSize APixelsPerInch);
  QString GetTexteFormatPapier() const;

  int32_t NbCopies = 1;
  int16_t FormatPapier = 0;
  bool CopiesTriees = false;
  int16_t Qualite = 0;
  std::vector<std::pair<QString, int16_t>> FormatPapierDisponible;  // names with their codes
  bool NoirEtBlanc = false;

 protected:
  // The keys of this class and of its bases, read into this object.
  void LireChamps(const TProprietes& AProps);
};

class TOptionsCibleImage : public TOptionsCible {
 public:
  TOptionsCibleImage() { RenduImage.FormatDocument = impPersonnalise; }
  void LireProps(const TProprietes& AProps) override;
  void EcrireProps(TProprietes& AProps) const override;

  void SetTailles(int32_t ATailleX, int32_t ATailleY);
  static int32_t ConvertirTaille(long double ATaille, TypeUniteConversion AConversion, TypeAxeImp AAxe);

  TRenduImage RenduImage;

 protected:
  // The keys of this class and of its bases, read into this object.
  void LireChamps(const TProprietes& AProps);
};

class TOptionsCiblePDF : public TOptionsCibleImage {
 public:
  TOptionsCiblePDF() {
    RenduImage.FormatDocument = impA4;
    RenduImage.UniteDocumentPersonnalise = imgMillimetre;
  }
  void LireProps(const TProprietes& AProps) override;
  void EcrireProps(TProprietes& AProps) const override;
  void Assign(const TOptionsCible& ASource) override;

  QString Repertoire;
  bool OuvertureDossier = false;
  bool ConfirmationRepertoire = true;
  bool PDFModifiable = false;
  bool PDFImprimable = true;

 protected:
  // The keys of this class and of its bases, read into this object.
  void LireChamps(const TProprietes& AProps);
};
