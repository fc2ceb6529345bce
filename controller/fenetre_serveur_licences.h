#pragma once
// The controller's main window "Serveur de licences", 840 x 606, drawn over the widget-free core
// (connected user and lock, access check, close decision) and the server component: the title band
// with the application's title and the connected user, the main menu (while locked only "Quitter",
// "A propos ..." and the lock work; every other command asks for the supervisor), the server panel
// (title "Contrôleur ORBALIS activé/désactivé", start/stop button), the tab bar of the work group
// "PRNCP" with its four tabs and six displays, whose screens come from factories, and the lock
// button at its right end; the logo covers the screen area while the window is locked.

#include "chaines_ressources.h"
#include "affichage_modele.h"
#include "forme_arrondie.h"
#include "noyau_acces.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>

class QLabel;
class QMenu;
class TAffichageOb;
class TGroupeDeTravailOb;
class TObjetAffichage;
class TVmbsSkinButton;
class TVmControleOngletsEtAffichages;
class TVmFlatBoutonImage;
class TVmMainMenu;
class TVmMenuItem;
class TVmServeurLicences;
class TVmSkinPanelArrondi;

ORB_CHAINE_RESSOURCE(FormServeurLicences_RS_Controleur, "ServeurLicences", "FormServeurLicences_RS_Controleur",
                     "Contrôleur");
ORB_CHAINE_RESSOURCE(FormServeurLicences_RS_Active, "ServeurLicences", "FormServeurLicences_RS_Active", "activé");
ORB_CHAINE_RESSOURCE(FormServeurLicences_RS_Desactive, "ServeurLicences", "FormServeurLicences_RS_Desactive",
                     "désactivé");
ORB_CHAINE_RESSOURCE(FormServeurLicences_RS_Activer, "ServeurLicences", "FormServeurLicences_RS_Activer",
                     "Activer le contrôleur");
ORB_CHAINE_RESSOURCE(FormServeurLicences_RS_Desactiver, "ServeurLicences", "FormServeurLicences_RS_Desactiver",
                     "Désactiver le contrôleur");
ORB_CHAINE_RESSOURCE(FormServeurLicences_RS_ServeursEnService, "ServeurLicences", "FormServeurLicences_RS_ServeursEnService",
                     "Des serveurs sont en service. \r\nConfirmez-vous la désactivation du contrôleur ?");
ORB_CHAINE_RESSOURCE(FormServeurLicences_RS_Connecte, "ServeurLicences", "FormServeurLicences_RS_Connecte", "connecté");
ORB_CHAINE_RESSOURCE(Chaines_Ob_RS_VerrouillageAppli, "Chaines_Ob", "Chaines_Ob_RS_VerrouillageAppli",
                     "Permet le verrouillage de l'application.\r\nIl sera ensuite indispensable de saisir vos code et "
                     "mot de passe.\r\nCe verrouillage est automatique après 3 minutes d'inactivité.");
ORB_CHAINE_RESSOURCE(FormServeurLicences_RS_VerrouAutoActiver, "ServeurLicences", "FormServeurLicences_RS_VerrouAutoActiver",
                     "Activer le verrouillage automatique de l'application (3 min. d'inactivité)");
ORB_CHAINE_RESSOURCE(FormServeurLicences_RS_VerrouAutoDesactiver, "ServeurLicences",
                     "FormServeurLicences_RS_VerrouAutoDesactiver",
                     "Désactiver le verrouillage automatique de l'application");
ORB_CHAINE_RESSOURCE(FormServeurLicences_RS_MAJAutoActiver, "ServeurLicences", "FormServeurLicences_RS_MAJAutoActiver",
                     "Activer la mise à jour automatique");
ORB_CHAINE_RESSOURCE(FormServeurLicences_RS_MAJAutoDesactiver, "ServeurLicences",
                     "FormServeurLicences_RS_MAJAutoDesactiver", "Désactiver la mise à jour automatique");
ORB_CHAINE_RESSOURCE(FormServeurLicences_RS_SuppressionServicesImpossible, "ServeurLicences",
                     "FormServeurLicences_RS_SuppressionServicesImpossible",
                     "Suppression de services Windows impossible");
ORB_CHAINE_RESSOURCE(FormServeurLicences_RS_LanceCommeService, "ServeurLicences", "FormServeurLicences_RS_LanceCommeService",
                     "Cette commande nécessite que %0:s ne soit pas démarré en tant que service Windows. Lancez %0:s "
                     "à partir du menu Démarrer > Programmes > ... et réactivez la commande.");
// The outcome of a service command done by an elevated copy, which shows nothing in this process.
ORB_CHAINE_RESSOURCE(FormServeurLicences_RS_ServiceNonInstalle, "ServeurLicences", "FormServeurLicences_RS_ServiceNonInstalle",
                     "Le service Windows associé n'a pas pu être créé.");
ORB_CHAINE_RESSOURCE(FormServeurLicences_RS_ServiceNonSupprime, "ServeurLicences", "FormServeurLicences_RS_ServiceNonSupprime",
                     "Le service Windows associé n'a pas pu être supprimé.");
ORB_CHAINE_RESSOURCE(FormServeurLicences_RS_ServicesSupprimes, "ServeurLicences", "FormServeurLicences_RS_ServicesSupprimes",
                     "Les services Windows ORBALIS ont été supprimés.");
ORB_CHAINE_RESSOURCE(FormServeurLicences_RS_ServicesNonSupprimes, "ServeurLicences",
                     "FormServeurLicences_RS_ServicesNonSupprimes",
                     "Des services Windows ORBALIS n'ont pas pu être supprimés.");

// The journal could not be shown: where its file is.
ORB_CHAINE_RESSOURCE(FormServeurLicences_RS_JournalNonOuvert_S, "ServeurLicences",
                     "FormServeurLicences_RS_JournalNonOuvert_S",
                     "Aucun programme de ce poste n'a pu ouvrir le journal d'évènements du contrôleur.\r\n"
                     "Il se trouve dans le fichier :\r\n%s");
ORB_CHAINE_RESSOURCE(FormServeurLicences_RS_JournalAbsent, "ServeurLicences", "FormServeurLicences_RS_JournalAbsent",
                     "(aucun journal n'est ouvert)");

class TFormServeurLicences : public TVmSkinFormArrondie {
 public:
  // The screen of a display: a widget made for its owner (the window); nil for none.
  using TFabriqueEcran = std::function<QWidget*(QWidget* AOwner)>;
  // The refresh of a screen made by a factory, after each server or user-base event (nil: repaint).
  using TActualisationEcran = std::function<void(QWidget* AEcran)>;
  // A command of the menu, by its item's name, run once the lock's rule allowed it.
  using TCommande = std::function<void()>;
  // The operations of the service commands (the application object's). Each reports its own
  // outcome, except when Eleve says that an elevated copy does the work: that copy shows nothing
  // here, and the window then reports what the service manager says afterwards.
  struct TypeServicesSysteme {
    std::function<bool()> Installer;
    std::function<bool()> Desinstaller;
    std::function<void(const QString& ACritere)> DesinstallerTous;
    std::function<bool()> Eleve;
  };

  TFormServeurLicences(TNoyauServeurLicences& ANoyau, TVmServeurLicences* AServeur, QWidget* AParent = nullptr);
  ~TFormServeurLicences() override;
  void Initialiser() override;

  // The screen classes of the displays, by "<tab code>/<display code>" (placeholders until given).
  static void DefinirFabriqueEcran(const QString& ACodeOnglet, const QString& ACodeAffichage, TFabriqueEcran AFabrique,
                                   TActualisationEcran AActualiser = nullptr);
  void DefinirCommande(const QString& ANomItem, TCommande ACommande);

  // The title: the application's window title, then " - " + the connected user's name + " connecté".
  void MaJTitre();
  std::function<QString(uint32_t AIdent)> NomUtilisateur;
  void MettreAJourEtatServeur();
  bool ActiverAffichage(const QString& ACodeOnglet, const QString& ACodeAffichage, bool AForcer);
  bool ReactiverAffichageCourant(bool AForcer);
  // The current screen is rebuilt at the next turn of the event loop, once however many times it is
  // asked meanwhile; behind a wait window, once the window has gone (looked at again every
  // DelaiRafraichissementDerriereAttente ms).
  void RafraichirEcranCourant();
  static constexpr int DelaiRafraichissementDerriereAttente = 250;
  // The end of the start-up activation: the plannings tab when the server runs, else the logo.
  void TerminerActivationAuDemarrage(bool AService);
  void SetVerrouillageAutomatique(bool AValeur);
  // The service commands enabled by what the service manager says: "create" while the program's
  // own service is absent, "remove" while it is present, "remove all" while a service of the
  // product is installed.
  void MettreAJourCommandesServicesNT();
  void DefinirServicesSysteme(TypeServicesSysteme AServices) { FServicesSysteme = std::move(AServices); }
  // The update entries shown only when the program's folder is on a fixed local disk; the
  // switch's caption by the automatic-update switch. Run at every idle moment.
  void MettreAJourCommandesMAJAuto();
  // The program's folder (the update's condition); the program's own folder unless replaced.
  std::function<QString()> DossierProgramme;
  // The window was closed (its close box, "Quitter", the update that closes it), the server being
  // stopped: the program stops.
  std::function<void()> SurFermeture;
  // The main window while it exists (nil otherwise).
  static TFormServeurLicences* Instance();
  bool VerrouillageAutomatique() const { return FVerrouillageAuto; }
  bool EstVerrouille() const { return FNoyau.EstVerrouille(); }

  TGroupeDeTravailOb* GroupeDeTravail() const { return FGroupePtr; }
  TVmServeurLicences* Serveur() const { return FServeur; }
  TNoyauServeurLicences& Noyau() const { return FNoyau; }
  TVmMainMenu* MenuPrincipal() const { return FMenu; }
  QMenu* Menu(const QString& ANom) const;
  QWidget* EcranCourant() const { return FEcran; }
  QLabel* Logo() const { return FLogo; }
  TVmFlatBoutonImage* BoutonVerrou() const { return FBoutonVerrou; }
  TVmControleOngletsEtAffichages* ControleOnglets() const { return FControleOnglets; }
  TVmMenuItem* Item(const QString& ANom) const;
  // How many times the current screen was asked to refresh (the requests of one turn of the
  // event loop make one refresh).
  int NombreRafraichissements() const { return FNombreRafraichissements; }
  // The window's client area below the menu (the menu bar sits above it, as a window's own menu
  // does), and the rectangle of the screens' host in the client area.
  static constexpr int LargeurClient = 840;
  static constexpr int HauteurClient = 606;
  static constexpr int HauteurMenu = 22;
  // Sizes the window to its client area and centres it in the work area of its screen.
  void AjusterTailleEtPosition();
  // The top-left corner of a window of size AFenetre centred in the work area ATravail; a window
  // larger than the area keeps its top-left corner in it.
  static QPoint PositionCentree(const QSize& AFenetre, const QRect& ATravail);
  // Runs a menu item as the operator chose it.
  void ExecuterCommande(const QString& ANomItem);

 protected:
  void resizeEvent(QResizeEvent* AEvenement) override;
  void closeEvent(QCloseEvent* AEvenement) override;
  void reject() override;

 private:
  void CreerMenus();
  void CreerOnglets();
  void Placer();
  void Verrouiller();
  void Deverrouiller();
  void AfficherEcran(TObjetAffichage* AAffichage);
  void LibererEcran();
  bool AccesOnglet(TObjetAffichage* AOnglet);
  void BoutonVerrouClick();
  void BtnActivationClick();
  void PlacerBoutonVerrou();
  void RetirerServiceObsolete();
  void RafraichirEcranMaintenant();
  void CmdEnregistrerLeServiceClick();
  void CmdDesEnregistrerLeServiceClick();
  void CmdDesEnregistrerLesServicesClick();
  bool RefuserCommandeEnService();
  void CmdActiverDesactiverMAJAutoClick();

  TNoyauServeurLicences& FNoyau;
  TVmServeurLicences* FServeur;
  bool FVerrouillageAuto = true;
  TVmMainMenu* FMenu = nullptr;
  std::map<QString, QMenu*> FMenus;
  std::map<QString, TVmMenuItem*> FItems;
  std::map<QString, TCommande> FCommandes;
  QWidget* FPanelServeur = nullptr;
  QLabel* FLabelTitre = nullptr;
  TVmbsSkinButton* FButtonArretDemarrage = nullptr;
  TVmFlatBoutonImage* FBoutonVerrou = nullptr;
  QWidget* FPanelContainer = nullptr;
  TVmSkinPanelArrondi* FSkinPanelArrondi = nullptr;
  TVmControleOngletsEtAffichages* FControleOnglets = nullptr;
  QLabel* FLogo = nullptr;
  QPointer<QWidget> FEcran;
  TActualisationEcran FActualiserEcran;
  TObjetAffichage* FAffichageEcran = nullptr;
  TGroupeDeTravailOb* FGroupePtr = nullptr;
  TObjetAffichagePtr FGroupeProprietaire;
  TypeServicesSysteme FServicesSysteme;
  // The disk of the program's folder, asked again at most once a second (asking costs a read of
  // the mount table, and the question comes at every idle moment).
  QString FDossierDisque;
  bool FDisqueFixe = false;
  QElapsedTimer FChronoDisque;
  bool FRafraichissementDemande = false;
  // Set while an accepted close hides the window (the dialog's close goes through reject()).
  bool FFermetureAcceptee = false;
  int FNombreRafraichissements = 0;
  QString FImageVerrou;
};

// Declares the main window's texts to the translation catalogue.
void DeclarerChainesFenetrePrincipale();
