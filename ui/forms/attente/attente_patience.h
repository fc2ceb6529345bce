#pragma once
// The wait windows of long operations: a caption, an optional second line, a progress bar or the
// indeterminate gauge, "Veuillez patienter." and an optional interrupt button, driven through
// IProgression. The window is application-modal while shown (the other windows take no input)
// and the modality ends with Masquer. Escape only asks for an interruption, and only when the
// window has its interrupt button: the work decides when to stop, and nothing else can start
// meanwhile.
//
// The long operations run on the main thread. Afficher returns once the window is on screen and
// painted, so the task starts under a window the user sees; and each call of the task to its
// window (its values, texts, options, the interruption test) lets the wait windows show that
// work goes on (AnimerFenetresAttente).
//
// The values and the limited refresh (TProgressionPatience) and the size (CalculerTaillePatience)
// are pure, with an injectable clock.

#include "forme_arrondie.h"
#include "objet_interfacable.h"
#include "progression.h"

#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class TVmGaugeInfinie;
class TVmbsSkinData;

// The values of a wait window and what its progress control shows.
class TProgressionPatience {
 public:
  // The refresh limit of opRafraichissementLimite, in milliseconds.
  static constexpr int64_t DelaiRafraichissement = 500;
  // AHorloge: milliseconds of a steady clock (QElapsedTimer's when empty).
  explicit TProgressionPatience(std::function<int64_t()> AHorloge = {});

  uint32_t Valeur() const { return FValeur; }
  uint32_t ValeurMin() const { return FValeurMin; }
  uint32_t ValeurMax() const { return FValeurMax; }
  uint8_t Options() const { return FOptions; }
  void SetOptions(uint8_t AOptions) { FOptions = AOptions; }
  // Back to the values after initialisation (0, 0, 100, nothing refreshed yet).
  void Reinitialiser();

  void SetValeur(uint32_t AValeur);
  void SetValeurMin(uint32_t AValeur);
  void SetValeurMax(uint32_t AValeur);
  void Incrementer(int32_t ADelta);

  // What the progress control shows, as of the last refresh.
  uint32_t AfficheMin() const { return FAfficheMin; }
  uint32_t AfficheMax() const { return FAfficheMax; }
  uint32_t AfficheValeur() const { return FAfficheValeur; }
  QString TexteProgression() const;
  int NombreRafraichissements() const { return FRafraichissements; }
  // Called after each refresh that reached the display.
  std::function<void()> OnRafraichi;

 private:
  void Rafraichir(bool ALimite);

  std::function<int64_t()> FHorloge;
  uint32_t FValeur = 0, FValeurMin = 0, FValeurMax = 100;
  uint8_t FOptions = 0;
  int64_t FDernier = 0;
  bool FDejaRafraichi = false;
  uint32_t FAfficheMin = 0, FAfficheMax = 100, FAfficheValeur = 0;
  int FRafraichissements = 0;
};

// The sizes of the window's parts, for its size.
struct TypeMesuresPatience {
  QSize Caption;
  QSize Info;            // counts when InfoVisible
  bool InfoVisible = false;
  int HauteurJauge = 16;  // the indeterminate gauge, when JaugeVisible
  bool JaugeVisible = false;
  int HauteurProgression = 16;  // the progress control, when ProgressionVisible
  bool ProgressionVisible = false;
  QSize Patientez;        // "Veuillez patienter."
  QSize Bouton;           // counts when BoutonVisible
  bool BoutonVisible = false;
};
namespace Registre {
struct TypeGeometriePositionDefaut;
}
// The screen, the desktop and the application's main form around a window, for its default position.
Registre::TypeGeometriePositionDefaut AttenteGeometrie(const QWidget* AFenetre);

// The client size: at least 400 x 80, the logo a square as high as the content.
QSize CalculerTaillePatience(const TypeMesuresPatience& AMesures);

ORB_CHAINE_RESSOURCE(Patience_RS_TraitementEnCours, "Patience", "Patience_RS_TraitementEnCours", "Traitement en cours ...");
ORB_CHAINE_RESSOURCE(Patience_RS_VeuillezPatienter, "Patience", "Patience_RS_VeuillezPatienter", "Veuillez patienter.");
ORB_CHAINE_RESSOURCE(Patience_RS_Interrompre, "Patience", "Patience_RS_Interrompre", "&Interrompre");
ORB_CHAINE_RESSOURCE(Patience_RS_Patientez, "Patience", "Patience_RS_Patientez", "Patientez");
void DeclarerChainesAttente();

// The wait window. Its controls are made by the virtual creators (plain Qt controls here, the
// skinned ones in TVmCustomPatienceSkinnable).
class TVmMerePatience : public TVmSkinFormArrondie {
 public:
  explicit TVmMerePatience(QWidget* AParent = nullptr);
  ~TVmMerePatience() override;

  // The factory's hook: the default text and options.
  void Initialiser() override;
  virtual void Initialiser(const QString& ATexte, uint8_t AOptions);

  // IProgression's operations (the counted object of CreerFenetreAttente forwards to them). Each
  // one is also a moment for the window to show that work goes on (AnimerFenetresAttente).
  bool GetInterrompu() const;
  void SetTexte(const QString& ATexte);
  QString Texte() const;
  void SetTexteInfoProgression(const QString& ATexte);
  QString TexteInfoProgression() const;
  void SetValeur(uint32_t AValeur);
  void SetValeurMin(uint32_t AValeur);
  void SetValeurMax(uint32_t AValeur);
  void Incrementer(int32_t ADelta);
  void SetOptions(uint8_t AOptions);
  uint8_t GetOptions() const { return FValeurs.Options(); }
  void Afficher();
  void Masquer();

  TProgressionPatience& Valeurs() { return FValeurs; }
  QLabel* LabelCaption() const { return FLabelCaption; }
  QLabel* LabelInfo() const { return FLabelInfo; }
  QLabel* LabelPatientez() const { return FLabelPatientez; }
  QProgressBar* Progression() const { return FProgression; }
  TVmGaugeInfinie* Jauge() const { return FJauge; }
  QPushButton* Bouton() const { return FBouton; }
  QLabel* Logo() const { return FLogo; }

 protected:
  virtual QProgressBar* CreerProgression();
  virtual TVmGaugeInfinie* CreerJauge();
  virtual QPushButton* CreerBouton();
  virtual void PreparerFiche();
  void AppliquerOptions();
  void RafraichirProgression();
  void Disposer();
  void CalculerTaille();
  void closeEvent(QCloseEvent* AEvenement) override;
  void mousePressEvent(QMouseEvent* AEvenement) override;
  void mouseMoveEvent(QMouseEvent* AEvenement) override;
  void mouseReleaseEvent(QMouseEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;

  TProgressionPatience FValeurs;
  bool FGlisser = false;
  QPoint FOrigineGlisser;
  bool FInterrompu = false;

 private:
  QLabel* FLabelCaption = nullptr;
  QLabel* FLabelInfo = nullptr;
  QLabel* FLabelPatientez = nullptr;
  QLabel* FLogo = nullptr;
  QProgressBar* FProgression = nullptr;
  TVmGaugeInfinie* FJauge = nullptr;
  QPushButton* FBouton = nullptr;
  bool FInitialise = false;
};

// The skinned controls: a pack gauge, the indeterminate gauge recoloured, a pack button.
class TVmCustomPatienceSkinnable : public TVmMerePatience {
 public:
  using TVmMerePatience::TVmMerePatience;
  using TVmMerePatience::Initialiser;
  virtual void Initialiser(const QString& ATexte, uint8_t AOptions, TVmbsSkinData* ASkinData);

 protected:
  QProgressBar* CreerProgression() override;
  TVmGaugeInfinie* CreerJauge() override;
  QPushButton* CreerBouton() override;
  void PreparerFiche() override;
};

// Follows its skin data: the window in CouleurLight, its border in CouleurFoncee.
class TVmSkinPatience : public TVmCustomPatienceSkinnable {
 public:
  using TVmCustomPatienceSkinnable::TVmCustomPatienceSkinnable;
};

// While a task runs on the main thread: moves the indeterminate gauges of the windows on screen by
// the time passed and lets the windows be painted and the window system be answered (expose,
// moves), at most every IntervalleAnimationAttente milliseconds, however often it is called.
// Input (keys, mouse) and the network's sockets wait for the task's end: nothing else starts
// meanwhile. The wait windows' hooks call it; a task that has no window at hand may call it too.
inline constexpr int IntervalleAnimationAttente = 40;
void AnimerFenetresAttente();
// Whether a wait window is on screen: a long operation runs on the main thread, and what it
// changes need not be shown behind it change by change.
bool FenetreAttenteAffichee();

// A wait window for the application with the skin manager's dialog skin data, through its counted
// progression: the last reference hides the window and frees it.
TRef<IProgression> CreerFenetreAttente(const QString& ATexte, uint8_t AOptions, bool AAfficher);
// The window behind a progression made by CreerFenetreAttente (nil for another).
TVmMerePatience* FenetreDeProgression(IProgression* AProgression);

// The long-operation hooks (TypeExecutionAvecAttente): the task runs while a wait window shows the
// text; the window is hidden and freed whatever the task does, and its error goes on to the caller.
// The program installs one on its application object (TOutilsInterfaceOb::ExecutionAvecAttente).
void ExecuterAvecAttenteSkinnee(const QString& ATexte, const std::function<void()>& ATache);
void ExecuterAvecAttenteSimple(const QString& ATexte, const std::function<void()>& ATache);

// The plain wait form: a picture and, below it, the text on a navy band; application-modal while
// shown.
class TPatienter : public QDialog {
 public:
  explicit TPatienter(const QString& ATexte, QWidget* AParent = nullptr);
  QString Texte() const { return FTexte; }

 protected:
  void paintEvent(QPaintEvent* AEvenement) override;

 private:
  QString FTexte;
  QImage FImage;
};
