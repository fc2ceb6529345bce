#pragma once
// The report engine. A report (TRapport) keeps an ordered list of printables and owns optional
// sources that feed every printable in turn; it hands each printable blocks of the current page, starts
// new pages when a block does not fit, finishes each page with its header and footer, registers
// it in the target's documents and numbers the pages at the end. A page is recorded
// (TPageEnregistree) through a canvas the report's target creates; the same pages are then shown,
// printed or written as PDF. The engine knows nothing of what is printed: the printables decide,
// through their hooks, how much room their next element wants and what they draw into it.
//
// The block placement (TBlocImpression, the line grid, the columns, the regular cutting of the page
// and the guillotine grid that repeats one page several times on a sheet) and the page geometry
// (paper, margins, non-printable margins, header and footer bands, page numbers) are the report's
// too and live in this module.

#include "canevas.h"
#include "chaines_ressources.h"
#include "convertisseur_unites.h"
#include "dessin_imp.h"
#include "erreurs_impression.h"
#include "options_impression.h"
#include "types_impression.h"

#include <QDateTime>
#include <QPointer>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class IProgression;
class QIODevice;
class QObject;
class TCibleRapport;
class TRapport;
class TProprietes;
enum TypeCibleRapport : uint8_t;

ORB_CHAINE_RESSOURCE(SBlocVerrouille, "Impression", "SBlocVerrouille", "Bloc verrouillé demandé pour impression");
ORB_CHAINE_RESSOURCE(SZoneImpressionInsuffisante, "Impression", "SZoneImpressionInsuffisante",
                     "La zone d'impression déterminée par les paramètres d'impression (taille de police, marges "
                     "...) n'est pas suffisamment grande pour imprimer les grilles d'emplois du temps définies.");
ORB_CHAINE_RESSOURCE(SPage, "Impression", "SPage", "Page");
ORB_CHAINE_RESSOURCE(SGenerationDejaEnCours, "Impression", "SGenerationDejaEnCours",
                     "Une impression est déjà en cours.");
ORB_CHAINE_RESSOURCE(SDecoupageImpossible, "Impression", "SDecoupageImpossible",
                     "Découpage de la page impossible : aucune ligne ou aucun bloc.");

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

// The block options a printable asks for (bit positions 0 to 7).
enum TypeOptionBlocImpElement : uint8_t {
  obNouvellePage = 0,
  obNouvelleLigne = 1,
  obHauteurFixe = 2,
  obControleHauteur = 3,
  obSauter = 6
};
using TypeOptionBlocImp = uint8_t;
inline constexpr TypeOptionBlocImp OptionBloc(TypeOptionBlocImpElement AOption) { return TypeOptionBlocImp(1u << AOption); }
inline constexpr bool ContientOptionBloc(TypeOptionBlocImp AOptions, TypeOptionBlocImpElement AOption) {
  return (AOptions & OptionBloc(AOption)) != 0;
}

// What feeds every printable of the report in turn.
class TSourceImprimable {
 public:
  virtual ~TSourceImprimable() = default;
  bool SautPageForcer = true;  // the first printable run for this source starts on a new page
};

// A column layout of a block, owned by the printable that uses it.
class TColonnesImprimable {
 public:
  virtual ~TColonnesImprimable() = default;
  virtual int32_t GetNbColonnes() const = 0;
  virtual int32_t GetOffsetColonne(int32_t ANum) const = 0;
  virtual int32_t GetLargeurColonne(int32_t ANum) const = 0;
  virtual void SetLargeurVisible(int32_t AValue) { FLargeurVisible = AValue; }
  int32_t NbColonnes() const { return GetNbColonnes(); }
  int32_t LargeurVisible() const { return FLargeurVisible; }

 protected:
  int32_t FLargeurVisible = 0;
};

// The rectangle of the page a printable draws into, with its line grid.
class TBlocImpression {
 public:
  void Reset(TCanevas* ACanvas, const TRect& ARect);
  void InitPositions();

  TCanevas& Canvas() const { return *FCanvas; }
  TCanevas* CanvasPtr() const { return FCanvas; }
  const TRect& Rect() const { return FRect; }
  QSize Taille() const { return QSize(FTaille.width(), FTaille.height()); }
  int32_t Reserve() const { return FReserve; }
  void SetReserve(int32_t AValue) { FReserve = AValue; }
  int32_t HauteurCellule() const { return FHauteurCellule; }
  // −1: all the free height.
  void SetHauteurCellule(int32_t AValue);
  int32_t NumLigneRef() const { return FNumLigneRef; }
  void SetNumLigneRef(int32_t AValue) { FNumLigneRef = AValue; }
  int32_t PosLigneRef() const { return FPosLigneRef; }
  void SetPosLigneRef(int32_t AValue) { FPosLigneRef = AValue; }
  TColonnesImprimable* Colonnes() const { return FColonnes; }
  void SetColonnes(TColonnesImprimable* AVal);
  // Raises when the line height is 0.
  int32_t NbLignesLibres() const;
  // Raises when AValue is not above 0.
  void SetNbLignesLibres(int32_t AValue);

  void AvancerLigneRef(int32_t ADeltaLignes, bool ANumeroSuit);
  void AvancerLigneRef(long double ADeltaLignes);
  void AvancerALaReserve();

  TRect GetCellulesParNombre(int32_t ANumLigne, int32_t ANumCol, int32_t ANbLignes, int32_t ANbCols) const;
  TRect GetCellulesParRange(int32_t ANumLigne1, int32_t ANumCol1, int32_t ANumLigne2, int32_t ANumCol2) const;
  TRect GetCellule(int32_t ANumLigne, int32_t ANumCol) const { return GetCellulesParNombre(ANumLigne, ANumCol, 1, 1); }
  TRect GetLignes(int32_t ANumLigne, int32_t ANbLignes) const { return GetCellulesParNombre(ANumLigne, 0, ANbLignes, -1); }

  bool ContientRect(const TRect& ARect) const;
  void EncadrerRect(const TRect& ARect, TypeTraitsCellule ATraits);
  void PeindreRect(const TRect& ARect, TColor AColor);
  int32_t PremierPixelYLibre() const { return FRect.Top + FPosLigneRef; }

 private:
  TCanevas* FCanvas = nullptr;
  TRect FRect;
  QSize FTaille;
  int32_t FReserve = 0;
  int32_t FHauteurCellule = 0;
  int32_t FNumLigneRef = 0;
  int32_t FPosLigneRef = 0;
  TColonnesImprimable* FColonnes = nullptr;
};

// The grid a page is repeated in on a sheet to be cut.
class TRepartiteurBloc {
 public:
  virtual ~TRepartiteurBloc() = default;
  // (columns, rows).
  virtual QSize RepartirBlocs(int32_t ANbBlocTotal, TPrinterOrientation AOrientation) const;
  // The numbers of repetitions that fill their grid exactly.
  virtual bool NbExactsPourRepartirBlocs(int32_t ANombre) const;
};

// The rectangles printables reserve for the page numbers.
class TReservationRectsNumeroPage {
 public:
  TReservationRectsNumeroPage();
  void Vider() { FCouples.clear(); }
  bool AjouterPage(int32_t ANumeroPage);
  TRect DernierRect() const;
  void SetDernierRect(const TRect& ARect);
  TRect GetRectPageNumero(int32_t ANumeroPage) const;
  int32_t Count() const { return int32_t(FCouples.size()); }
  static QString StrPage();
  static TRect RectParDefaut() { return TRect{}; }
  int32_t LargeurTexteEnPixels(TCanevas& ACanvas) const;

  TPoliceImpression FPolice{QStringLiteral("Arial"), 8, 3};
  TAlignment Alignment = taRightJustify;
  TFontStyles FStyle = 0;
  bool FAvecPageTotale = true;
  bool FLibellePage = true;
  bool FAvecPageDeDocumentUnique = false;

 private:
  struct TCouple {
    int32_t NumeroPage;
    TRect Rect;
  };
  std::vector<TCouple> FCouples;
};

// One element kind of a report: it asks for blocks and draws into them. It registers itself in
// its report and leaves the report's list when destroyed; it belongs to whoever made it, never to
// the report, which only forgets the printables still registered when it goes first.
class TImprimable {
 public:
  explicit TImprimable(TRapport* ARapport);
  virtual ~TImprimable();
  TImprimable(const TImprimable&) = delete;
  TImprimable& operator=(const TImprimable&) = delete;

  // --- Hooks ---
  virtual bool ImprimerBloc(TBlocImpression& ABloc, bool AEstDebutPage) = 0;
  virtual int32_t HauteurMinimale(TBlocImpression& ABloc);
  virtual void ImprimerRenvois(TBlocImpression& ABloc, bool ARenvoisSurPage);
  virtual void DemanderBloc(bool AEstDebutPage, bool AAvecRenvois, TypeOptionBlocImp& AOptions, QSize& ATaille);
  virtual void InitialiserImpression();
  virtual void ViderDonnees() {}
  virtual void TerminerImpression();
  virtual void PasserALaSuite() = 0;
  virtual bool EstEpuise() { return true; }
  virtual bool IlResteDesRenvois() { return false; }
  virtual bool DoitImprimerRenvois();
  virtual void DebutDePage(TBlocImpression& ABloc, TPoint& AOrigine, QSize& ATaille);
  virtual void LireOptions(const TProprietes& AProprietes);
  virtual void EcrireOptions(TProprietes& AProprietes);
  virtual bool NouveauDocument(int32_t ANumeroPage, QString& ANomDocument);
  virtual QString CleTriDocument(int32_t ANumeroPage);
  virtual TPrinterOrientation GetOrientationCourante();

  bool IlResteAImprimer();

  TOptionsImprimable* Options() const { return FOptions.get(); }
  void SetOptions(std::unique_ptr<TOptionsImprimable> AOptions);
  TSourceImprimable* SourceImprimable() const { return FSourceImprimable; }
  void SetSourceImprimable(TSourceImprimable* ASource) { FSourceImprimable = ASource; }
  TRapport* Rapport() const { return FRapport; }

  // --- Drawing helpers ---
  void AffecterPoliceParDefaut(TBlocImpression& ABloc);
  TRect RectReduitDesMarges(const TRect& ARect, bool AReductionHorizontale, bool AReductionVerticale) const;
  void ReduireDesMarges(TRect& ARect) const { ARect = RectReduitDesMarges(ARect, true, true); }
  static void ReduireRect(TRect& ARect, long double ATauxReduction);
  int32_t CalculerTaillePoliceAvecMarges(TCanevas& ACanvas, const TRect& ARect, const QString& ATexte) const;
  void EcrireTexteAjusteAvecMarges(TCanevas& ACanvas, const TRect& ARect, const QString& ATexte, int32_t ATailleMin,
                                   TAlignment AAlignHoriz, TAlignment AAlignVert, bool ACouperSiDepasse,
                                   const QString& ATexteCoupure) const;
  void EcrireTexteVerticalAjusteAvecMarges(TCanevas& ACanvas, const TRect& ARect, const QString& ATexte,
                                           int32_t ATailleMin, TAlignment AAlignHoriz, TAlignment AAlignVert,
                                           bool ACouperSiDepasse, const QString& ATexteCoupure) const;
  void EcrireTexteAvecMarges(TCanevas& ACanvas, const TRect& ARect, const QString& ATexte, TAlignment AAlignHoriz,
                             TAlignment AAlignVert, bool ACouperSiDepasse, const QString& ATexteCoupure) const;
  bool GetEstFormatA4() const;

  // Called by the report when it goes away first: the printable has no report any more.
  void OublierRapport() { FRapport = nullptr; }

 protected:
  TRapport* FRapport;
  std::unique_ptr<TOptionsImprimable> FOptions;
  TSourceImprimable* FSourceImprimable = nullptr;
};

class TRapport {
 public:
  TRapport();
  virtual ~TRapport();
  TRapport(const TRapport&) = delete;
  TRapport& operator=(const TRapport&) = delete;

  // --- Printables and sources ---
  void AjouterImprimable(TImprimable* AImprimable);
  void RetirerImprimable(TImprimable* AImprimable);
  TImprimable* GetImprimable(int32_t ANum) const;
  int32_t NombreImprimables() const { return int32_t(FImprimables.size()); }
  int32_t AjouterSourceImprimable(std::unique_ptr<TSourceImprimable> ASource);
  void ViderSourcesImprimable() { FSourcesImprimable.clear(); }
  int32_t NombreSourcesImprimable() const { return int32_t(FSourcesImprimable.size()); }
  TImprimable* ImprimableCourant() const { return FImprimableCourant; }

  // --- Options, target, progress ---
  TOptionsRapport& Options() const { return *FOptions; }
  void SetOptions(std::unique_ptr<TOptionsRapport> AOptions);
  TCibleRapport* CibleRapport() const { return FCibleCourante; }
  TypeCibleRapport GetTypeCibleRapport() const;
  void SetCibleRapport(TCibleRapport* ACible, TypeCibleRapport AType);
  IProgression* Progression() const { return FProgression; }
  void SetProgression(IProgression* AProgression) { FProgression = AProgression; }
  TRepartiteurBloc& RepartiteurBloc() const { return *FRepartiteurBloc; }
  void SetRepartiteurBloc(std::unique_ptr<TRepartiteurBloc> ARepartiteur);
  TReservationRectsNumeroPage& ReservationRectsNumeroPage() const { return *FReservationRectsNumeroPage; }
  // The window disabled while pages are generated (messages are processed during a generation).
  void SetFenetreProprietaire(QObject* AFenetre) { FFenetreProprietaire = AFenetre; }
  // The date and time the header shows.
  std::function<QDateTime()> Horloge = [] { return QDateTime::currentDateTime(); };

  // --- Generation ---
  virtual void GenererPages();
  virtual void ConstruirePages(bool APageVierge);
  void ValiderGenerationPage();
  void LibererPages();
  // The end of a target's output: the pages are freed, unless the preview shows them (they stay
  // until LibererApercu, the output having failed or not); the device is given back in both cases.
  void TerminerSortie();
  void LancerApercu();
  void LibererApercu();
  bool Lancer();
  void SetRangePage(int32_t APremierePage, int32_t ADernierePage);
  bool GenerationEnCours() const { return FGenerationEnCours; }
  bool EstApercu() const { return FEstApercu; }
  void SetEstApercu(bool AValue) { FEstApercu = AValue; }

  // --- Pages ---
  int32_t NumeroDernierePage() const { return int32_t(FListePages.size()); }
  int32_t NombrePagesApercu() const { return NumeroDernierePage(); }
  TPageEnregistree* GetPageApercu(int32_t ANum) const;
  TCanevas* GetCanvasApercu(int32_t ANum) const;
  TPageEnregistree* GetPageApercuParOrdre(int32_t AOrdre) const;
  void AffecterPageDansStreamImage(int32_t ANumeroPage, QIODevice& AFluxImage, bool AVersionImprimable);
  TCanevas* CanevasCourant() const;

  // --- Progress ---
  void InitProgression(uint32_t AMax);
  void Progresser(int32_t AVariation);
  void TitreInfoProgression(const QString& ATitre);
  void TextInfoProgression(const QString& ATexte);
  void AfficherProgression();
  void MasquerProgression();

  // --- Persistence ---
  virtual bool LireOptions(const TProprietes& AProprietes);
  virtual bool EcrireOptions(TProprietes& AProprietes);

  // --- Paper ---
  bool EstFormatA4() const;
  bool EstFormatEnveloppeAutorise() const;
  QSize TaillePapier() const { return FTaillePapier; }
  void SetTaillePapier(QSize AValue) { FTaillePapier = AValue; }
  // During a generation the device captured at its start (or given by the target since); else the
  // current target's device (none for the screen).
  const QPaintDevice* PrinterHandle() const;
  void SetPrinterHandle(const QPaintDevice* AHandle) { FPrinterHandle = AHandle; }

  // --- Blocks ---
  TBlocImpression* GetBloc(const TGouttieres& AGouttieres, QSize ATailleBloc, bool AForceAGauche);
  void ReleaseBloc(TBlocImpression*& ABloc, bool AEstResteVierge);
  void AppliquerBlocAdaptatif(const TBlocImpression& ABloc) { FPosLigneLibreY = ABloc.PremierPixelYLibre(); }
  QSize TailleLibrePage() const;
  QSize DecoupageRegulierDeLaPage(int32_t ANbBlocsX, int32_t ANbBlocsY, const TGouttieres& AGouttieres) const;
  static QSize DecoupageRegulier(int32_t ANbBlocsX, int32_t ANbBlocsY, const TGouttieres& AGouttieres, QSize ATaille);
  void InitialiserPositionsLibres();

  // --- Page geometry ---
  void ConfigurerCible();
  void CalculerGeometriePage();
  void CommencerPage();
  void TerminerPage();
  void EcrireNumerosPages();
  void EffacerPageComplete();
  static bool EnTetePagePresente(const TOptionsRapport& AOptions);
  TPoint OriginePage() const { return FOriginePage; }
  QSize TaillePage() const { return FTaillePage; }
  void SetTaillePage(QSize AValue) { FTaillePage = AValue; }
  int32_t PosLigneLibreY() const { return FPosLigneLibreY; }
  TPoint PosBlocLibre() const { return FPosBlocLibre; }
  int32_t AnciennePosLigneLibreY() const { return FAnciennePosLigneLibreY; }
  int32_t HauteurReelPiedPage() const { return FHauteurReelPiedPage; }

 protected:
  bool GenererImprimables(TSourceImprimable* ASource, TBlocImpression*& ABloc, bool& Imprime, bool& DebutPage,
                          bool& EnRenvois, bool& PageSupprimee);
  void NouvellePage(bool APremierePage);
  void SupprimerDernierePage();
  void RepeterPageMassicotage();
  void LibererConvertisseur();
  // Raises when a generation is running or when called from the messages processed by Progresser:
  // what they could do (free the pages, start another output) must not happen under the report.
  void VerifierHorsGeneration() const;

 private:
  TBlocImpression FBloc;
  bool FBlocEstReserve = false;
  std::unique_ptr<TPageEnregistree> FMetafileTampon;
  std::unique_ptr<TCanevas> FCanvasTampon;
  std::unique_ptr<TReservationRectsNumeroPage> FReservationRectsNumeroPage;
  const QPaintDevice* FPrinterHandle = nullptr;
  bool FGenerationEnCours = false;
  bool FMessagesEnCours = false;  // Progresser is processing the application's messages
  IProgression* FProgression = nullptr;
  std::vector<TImprimable*> FImprimables;  // not owned
  std::vector<std::unique_ptr<TSourceImprimable>> FSourcesImprimable;
  std::unique_ptr<TRepartiteurBloc> FRepartiteurBloc;
  TCibleRapport* FCibleCourante = nullptr;
  TypeCibleRapport FTypeCibleCourante{};
  std::unique_ptr<TOptionsRapport> FOptions;
  TImprimable* FImprimableCourant = nullptr;
  std::vector<std::unique_ptr<TPageEnregistree>> FListePages;
  std::vector<std::unique_ptr<TCanevas>> FListeCanevasPages;
  TPoint FOriginePage;
  QSize FTaillePage;
  TPoint FOriginePourNouvellePage;
  QSize FTaillePourNouvellePage;
  QSize FTaillePapier;
  int32_t FHauteurReelPiedPage = 0;
  TPoint FPosBlocLibre;
  int32_t FPosLigneLibreY = 0;
  TPoint FAnciennePosBlocLibre;
  int32_t FAnciennePosLigneLibreY = -1;
  TPrinterOrientation FSauvegardeOrientation = poLandscape;
  bool FEstApercu = false;
  // The last page whose header, footer and registration are done: a page is finished once.
  int32_t FDernierePageTerminee = 0;
  // Something was drawn in this generation, also by a source that gave up afterwards.
  bool FQuelqueChoseImprime = false;
  QPointer<QObject> FFenetreProprietaire;
  // The converter of the generation, installed as the current one until the pages are freed.
  std::unique_ptr<TConvertisseurUnitesImp> FConvertisseur;
  std::unique_ptr<TConvertisseurUnitesCourantPortee> FPorteeConvertisseur;
};
