#include "fenetre_serveur_licences.h"

#include "fenetres_import_commun.h"
#include "import_export.h"
#include "noyau_application.h"

#include "attente_patience.h"
#include "bouton_image.h"
#include "chaines_controleur.h"
#include "chaines_ecrans.h"
#include "chaines_messagerie_fenetres.h"
#include "chaines_outils.h"
#include "controles_pack.h"
#include "chemins.h"
#include "exceptions_reseau.h"
#include "format.h"
#include "dictionnaire_extensions.h"
#include "fenetre_a_propos.h"
#include "fenetre_application.h"
#include "fenetre_confirmation.h"
#include "fenetre_services.h"
#include "fenetres_modales.h"
#include "fiche_courrier_assistance.h"
#include "fin_saisie.h"
#include "services_partages.h"
#include "frame.h"
#include "gestion_skin.h"
#include "information_application.h"
#include "jeux_couleurs.h"
#include "menu_popup.h"
#include "messages.h"
#include "module_graphique.h"
#include "module_import_fenetres.h"
#include "module_ui.h"
#include "pile_gestion_message_simple.h"
#include "menu_principal.h"
#include "mise_a_jour_automatique.h"
#include "noyau_clients.h"
#include "noyau_connexion.h"
#include "noyau_droits.h"
#include "noyau_information.h"
#include "onglets_controle.h"
#include "serveur_controleur.h"
#include "service_nt.h"
#include "skin_data.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QKeySequence>
#include <QTimer>

namespace {

QPointer<TFormServeurLicences>& FenetrePrincipaleGlobale() {
  static QPointer<TFormServeurLicences> fenetre;
  return fenetre;
}

// The criterion that picks the product's services among the maker's.
const QString CritereServicesPrincipale = QStringLiteral("Ob");

// The lock button's side and its gap to the tab bar's right end.
constexpr int TailleBoutonVerrouPrincipale = 20;
constexpr int MargeBoutonVerrouPrincipale = 4;

struct TypeFabriquePrincipale {
  TFormServeurLicences::TFabriqueEcran Fabrique;
  TFormServeurLicences::TActualisationEcran Actualiser;
};

std::map<QString, TypeFabriquePrincipale>& FabriquesEcransPrincipale() {
  static std::map<QString, TypeFabriquePrincipale> fabriques;
  return fabriques;
}

// The screen of a display whose screen is not given yet: its caption on the panel's colour.
class TEcranAttentePrincipale : public QWidget {
 public:
  TEcranAttentePrincipale(QWidget* AOwner, const QString& ATexte) : QWidget(AOwner), FTexte(ATexte) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xF4, 0xF7, 0xFB));
    QFont police(QStringLiteral("Arial"));
    police.setPixelSize(13);
    p.setFont(police);
    p.setPen(QColor(0x40, 0x50, 0x60));
    p.drawText(rect(), Qt::AlignCenter, FTexte);
  }

 private:
  QString FTexte;
};

// The captions of the tabs, their displays and the menus: texts of the translation layer.
#define ORB_RS_PRINCIPALE(Nom, Texte) ORB_CHAINE_RESSOURCE(Nom, "EslPrincipal", #Nom, Texte)
ORB_RS_PRINCIPALE(EslPrincipal_RS_Plannings, "Plannings");
ORB_RS_PRINCIPALE(EslPrincipal_RS_Liste, "Liste");
ORB_RS_PRINCIPALE(EslPrincipal_RS_AfficherListe, "Afficher la liste");
ORB_RS_PRINCIPALE(EslPrincipal_RS_Utilisateurs, "Utilisateurs");
ORB_RS_PRINCIPALE(EslPrincipal_RS_ListeUtilisateurs, "Liste des utilisateurs du réseau");
ORB_RS_PRINCIPALE(EslPrincipal_RS_AfficherListeUtilisateurs, "Afficher la liste des utilisateurs du réseau");
ORB_RS_PRINCIPALE(EslPrincipal_RS_ProfilsUtilisation, "Profils d'utilisation");
ORB_RS_PRINCIPALE(EslPrincipal_RS_AfficherProfilsUtilisation, "Afficher les profils d'utilisation");
ORB_RS_PRINCIPALE(EslPrincipal_RS_AffectationUtilisateurs, "Affectation des utilisateurs");
ORB_RS_PRINCIPALE(EslPrincipal_RS_AffecterUtilisateurs, "Affecter les utilisateurs aux profils");
ORB_RS_PRINCIPALE(EslPrincipal_RS_ParametresConnexion, "Paramètres de connexion");
ORB_RS_PRINCIPALE(EslPrincipal_RS_ParametrerConnexion, "Paramétrer la connexion au contrôleur");
ORB_RS_PRINCIPALE(EslPrincipal_RS_ParametresSecurite, "Paramètres de sécurité");
ORB_RS_PRINCIPALE(EslPrincipal_RS_GererConnexionAdresse, "Gérer la connexion par adresse");
ORB_RS_PRINCIPALE(EslPrincipal_RS_ListeConnexions, "Liste des connexions");
ORB_RS_PRINCIPALE(EslPrincipal_RS_AfficherDernieresConnexions, "Afficher la liste des dernières connexions");
ORB_RS_PRINCIPALE(EslPrincipal_RS_MenuFichier, "Fichier");
ORB_RS_PRINCIPALE(EslPrincipal_RS_MenuPreferences, "Préférences");
ORB_RS_PRINCIPALE(EslPrincipal_RS_MenuWeb, "Internet");
ORB_RS_PRINCIPALE(EslPrincipal_RS_MenuAssistance, "Assistance");
ORB_RS_PRINCIPALE(EslPrincipal_RS_MenuAPropos, "?");
ORB_RS_PRINCIPALE(EslPrincipal_RS_MenuVelmora, "Menu VELMORA");
ORB_RS_PRINCIPALE(EslPrincipal_RS_Utilitaires, "Utilitaires");
ORB_RS_PRINCIPALE(EslPrincipal_RS_EnregistrerLeService, "Créer le service Windows associé");
ORB_RS_PRINCIPALE(EslPrincipal_RS_DesEnregistrerLeService, "Supprimer le service Windows associé");
ORB_RS_PRINCIPALE(EslPrincipal_RS_DesEnregistrerLesServices, "Supprimer tous les services Windows ORBALIS");
ORB_RS_PRINCIPALE(EslPrincipal_RS_ModifierMotDePasse, "Modifier le mot de passe ...");
ORB_RS_PRINCIPALE(EslPrincipal_RS_Quitter, "Quitter");
ORB_RS_PRINCIPALE(EslPrincipal_RS_MessagerieElectronique, "Messagerie électronique");
ORB_RS_PRINCIPALE(EslPrincipal_RS_GererProfilsMessagerie, "Gérer les profils de messagerie");
ORB_RS_PRINCIPALE(EslPrincipal_RS_Assistance, "Poser une question au service d'assistance de VELMORA");
ORB_RS_PRINCIPALE(EslPrincipal_RS_MAJOb, "Mettre à jour ORBALIS");
ORB_RS_PRINCIPALE(EslPrincipal_RS_AfficherJournalEvenements, "Ouvrir le journal d'évènements du contrôleur ORBALIS");
ORB_RS_PRINCIPALE(EslPrincipal_RS_APropos, "A propos ...");
ORB_RS_PRINCIPALE(EslPrincipal_RS_DebugOptions, "Options debug");
ORB_RS_PRINCIPALE(EslPrincipal_RS_TestServiceBaseUTI, "Test services base utilisateurs");
#undef ORB_RS_PRINCIPALE

struct TypeAffichagePrincipal {
  const char* Onglet;
  const TypeChaineRessource* LibelleOnglet;
  const char* Code;
  const TypeChaineRessource* Libelle;
  const TypeChaineRessource* Bulle;
  const char* Image;
  const char* Ecran;
};

// The four tabs and their displays, in their order on screen.
const TypeAffichagePrincipal AffichagesPrincipaux[] = {
    {"PLANGS", &EslPrincipal_RS_Plannings, "LISTE", &EslPrincipal_RS_Liste, &EslPrincipal_RS_AfficherListe,
     "AffichageListe", "TFrameListeProfilsServeur"},
    {"UTLS", &EslPrincipal_RS_Utilisateurs, "LST_UTIL", &EslPrincipal_RS_ListeUtilisateurs,
     &EslPrincipal_RS_AfficherListeUtilisateurs, "AffichageListe", "TFicheListeUtilisateurs"},
    {"UTLS", &EslPrincipal_RS_Utilisateurs, "LST_PRF_UTIL", &EslPrincipal_RS_ProfilsUtilisation,
     &EslPrincipal_RS_AfficherProfilsUtilisation, "AffichageProfilAutorisation", "TFicheProfilsUtilisateurs"},
    {"UTLS", &EslPrincipal_RS_Utilisateurs, "AFF_UTL", &EslPrincipal_RS_AffectationUtilisateurs,
     &EslPrincipal_RS_AffecterUtilisateurs, "AffichageAffectation", "TFicheListesAffectationUtilisateurs"},
    {"PRM_CNX", &EslPrincipal_RS_ParametresConnexion, "LISTE", &EslPrincipal_RS_ParametrerConnexion,
     &EslPrincipal_RS_ParametrerConnexion, "AffichageParametres", "TFicheParametresControleur"},
    {"PRM_SECR", &EslPrincipal_RS_ParametresSecurite, "LISTE", &EslPrincipal_RS_GererConnexionAdresse,
     &EslPrincipal_RS_GererConnexionAdresse, "AffichageParametres", "TFicheParametreSecuriteClientServeur"},
    {"PRM_SECR", &EslPrincipal_RS_ParametresSecurite, "RECAPITULATIF", &EslPrincipal_RS_ListeConnexions,
     &EslPrincipal_RS_AfficherDernieresConnexions, "AffichageListe", "TFichePanneauControleSecuriteClientServeur"},
};

struct TypeItemPrincipal {
  const char* Menu;      // the drop-down's name
  const char* Nom;       // a separator's name is "N" and a digit
  const TypeChaineRessource* Libelle;  // none for a separator and for the items whose caption is set later
};

const TypeItemPrincipal ItemsPrincipaux[] = {
    {"MenuFichier", "CmdEnregistrerLeService", &EslPrincipal_RS_EnregistrerLeService},
    {"MenuFichier", "CmdDesEnregistrerLeService", &EslPrincipal_RS_DesEnregistrerLeService},
    {"MenuFichier", "CmdDesEnregistrerLesServices", &EslPrincipal_RS_DesEnregistrerLesServices},
    {"MenuFichier", "N1", nullptr},
    {"CmdUtilitaire", "CmdModifierMotDePasse", &EslPrincipal_RS_ModifierMotDePasse},
    {"MenuFichier", "N2", nullptr},
    {"MenuFichier", "CmdQuitter", &EslPrincipal_RS_Quitter},
    {"MenuPreferences", "CmdActiverDesactiverVerrouillageAuto", nullptr},
    {"MenuWeb", "CmdMessagerieElectronique", &EslPrincipal_RS_MessagerieElectronique},
    {"MenuWeb", "CmdGererProfilsMessagerie", &EslPrincipal_RS_GererProfilsMessagerie},
    {"MenuAssistance", "CmdAssistance", &EslPrincipal_RS_Assistance},
    {"MenuAssistance", "N3", nullptr},
    {"MenuAssistance", "CmdMAJOb", &EslPrincipal_RS_MAJOb},
    {"MenuAssistance", "CmdActiverDesactiverMAJAuto", &FormServeurLicences_RS_MAJAutoActiver},
    {"MenuAssistance", "N4", nullptr},
    {"MenuAssistance", "CmdAfficherJournalEvenements", &EslPrincipal_RS_AfficherJournalEvenements},
    {"MenuAssistance", "CmdMessagerieElectroniqueSav", &EslPrincipal_RS_MessagerieElectronique},
    {"APropos", "CmdApropos", &EslPrincipal_RS_APropos},
    {"CmdMenuVELMORA", "CmdDebugOptions", &EslPrincipal_RS_DebugOptions},
    {"CmdMenuVELMORA", "CmdTestServiceBaseUTI", &EslPrincipal_RS_TestServiceBaseUTI},
};

// A menu's caption with its access letter: the first one of the text.
QString AvecLettreAcces(const TypeChaineRessource& ATexte) { return QLatin1Char('&') + LireChaine(ATexte); }

}  // namespace

void TFormServeurLicences::DefinirFabriqueEcran(const QString& ACodeOnglet, const QString& ACodeAffichage,
                                                TFabriqueEcran AFabrique, TActualisationEcran AActualiser) {
  FabriquesEcransPrincipale()[ACodeOnglet + QLatin1Char('/') + ACodeAffichage] = {std::move(AFabrique),
                                                                                std::move(AActualiser)};
}

TFormServeurLicences::TFormServeurLicences(TNoyauServeurLicences& ANoyau, TVmServeurLicences* AServeur,
                                           QWidget* AParent)
    : TVmSkinFormArrondie(AParent), FNoyau(ANoyau), FServeur(AServeur) {
  DossierProgramme = [] { return QCoreApplication::applicationDirPath(); };
}

TFormServeurLicences* TFormServeurLicences::Instance() { return FenetrePrincipaleGlobale().data(); }

TFormServeurLicences::~TFormServeurLicences() {
  if (FenetrePrincipaleGlobale() == this) FenetrePrincipaleGlobale() = nullptr;
  FNoyau.SurVerrouillage = nullptr;
  FNoyau.SurTitre = nullptr;
  FNoyau.SurReactiverAffichage = nullptr;
  // The screens go while the window is whole (the current one and any released one still waiting
  // for its deferred deletion): their last act may read the window's state.
  if (FSkinPanelArrondi)
    for (QWidget* ecran : FSkinPanelArrondi->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (ecran != FLogo) delete ecran;
  LibererEcran();
  if (FControleOnglets) FControleOnglets->SetOnglets(nullptr);
}

void TFormServeurLicences::Initialiser() {
  TVmSkinFormArrondie::Initialiser();
  setObjectName(QStringLiteral("FormServeurLicences"));
  SetMaximiser(false);
  // Escape closes the box or the menu that has it, never the main window: only its close box and
  // "Quitter" close it.
  OnKeyDown = [](QKeyEvent*) {};
  QWidget* client = Client();
  TJeuxCouleurs jeu = JeuCouleursSouris();
  if (const TRef<IGestionSkin> skin = GetGestionSkin())
    if (TVmbsSkinData* donnees = skin->GetSkinData(0)) jeu = donnees->SkinJeuxCouleurs();

  CreerMenus();

  FPanelServeur = new QWidget(client);
  FPanelServeur->setObjectName(QStringLiteral("PanelServeur"));
  FPanelServeur->setAutoFillBackground(true);
  QPalette palette = FPanelServeur->palette();
  palette.setColor(QPalette::Window, VersQColor(jeu.CouleurMoyen1));
  FPanelServeur->setPalette(palette);
  FLabelTitre = new QLabel(FPanelServeur);
  FLabelTitre->setObjectName(QStringLiteral("LabelTitre"));
  QFont titre(QStringLiteral("Arial"));
  titre.setPixelSize(19);
  titre.setBold(true);
  FLabelTitre->setFont(titre);
  FButtonArretDemarrage = new TVmbsSkinButton(FPanelServeur);
  FButtonArretDemarrage->setObjectName(QStringLiteral("ButtonArretDemarrage"));
  FButtonArretDemarrage->setText(LireChaine(FormServeurLicences_RS_Activer));
  QObject::connect(FButtonArretDemarrage, &QPushButton::clicked, this, [this] { BtnActivationClick(); });

  FControleOnglets = new TVmControleOngletsEtAffichages(client);
  FControleOnglets->setObjectName(QStringLiteral("ControleOnglets"));
  FControleOnglets->SetHauteurOnglet(22);
  FControleOnglets->RayonCourbure = 7;
  FControleOnglets->MargeTexte = 6;
  FControleOnglets->CouleurNonSelectionne = 0xC0C0C0;
  // The lock button, held by the tab bar at its right end.
  FBoutonVerrou = new TVmFlatBoutonImage(FControleOnglets);
  FBoutonVerrou->setObjectName(QStringLiteral("BoutonVerrou"));
  FBoutonVerrou->resize(TailleBoutonVerrouPrincipale, TailleBoutonVerrouPrincipale);
  FBoutonVerrou->SetTransparent(true);
  FBoutonVerrou->SetTransparentColor(0xFF00FF);
  FBoutonVerrou->setToolTip(LireChaine(Chaines_Ob_RS_VerrouillageAppli));
  FBoutonVerrou->OnClick = [this](QObject*) { ExecuterCommande(QStringLiteral("BoutonVerrou")); };

  FPanelContainer = new QWidget(client);
  FPanelContainer->setObjectName(QStringLiteral("PanelContainer"));
  FPanelContainer->setAutoFillBackground(true);
  FPanelContainer->setPalette(palette);
  FSkinPanelArrondi = new TVmSkinPanelArrondi(FPanelContainer);
  FSkinPanelArrondi->setObjectName(QStringLiteral("SkinPanelArrondi"));
  if (const TRef<IGestionSkin> skin = GetGestionSkin()) skin->AppliquerSkin(FSkinPanelArrondi, 0);
  FLogo = new QLabel(FSkinPanelArrondi);
  FLogo->setObjectName(QStringLiteral("ImageLogo"));
  FLogo->setAlignment(Qt::AlignCenter);
  FLogo->setAutoFillBackground(true);
  QPalette paletteLogo = FLogo->palette();
  paletteLogo.setColor(QPalette::Window, QColor(0x26, 0x5E, 0x9A));
  FLogo->setPalette(paletteLogo);
  const int hauteurEcran = screen() ? screen()->geometry().height() : 768;
  FLogo->setPixmap(QPixmap::fromImage(TGestionLogo::GetGraphic(5, hauteurEcran)));

  FGroupePtr = new TGroupeDeTravailOb(QStringLiteral("PRNCP"));
  FGroupeProprietaire.reset(FGroupePtr);
  FGroupePtr->SetJeuCouleurs(jeu);
  CreerOnglets();
  FControleOnglets->OnAffichageActivate = [this](QObject*, TObjetAffichage* AAffichage) {
    if (AAffichage != FAffichageEcran || !FEcran) AfficherEcran(AAffichage);
  };
  // While an in-place input runs (its loop waits under this click), the page stays: the input is
  // asked to end (validated), and the click is done once the input's loop has returned, unless
  // another input or a box came meanwhile (the operator then clicks again).
  FControleOnglets->OnQueryPageActivate = [](QObject*, TObjetAffichage*, bool& AActiver) {
    AActiver = !TerminerSaisieEnCours(false);
  };
  FControleOnglets->OnActivationRefusee = [](std::function<void()> ARefaire) {
    if (!SaisieEnCours()) return;
    ApresFinSaisie([refaire = std::move(ARefaire)] {
      if (SaisieEnCours() || QApplication::activeModalWidget() != nullptr ||
          QApplication::activePopupWidget() != nullptr)
        return;
      refaire();
    });
  };
  FControleOnglets->SetOnglets(FGroupePtr->GetOnglets());

  FNoyau.SurVerrouillage = [this](bool AVerrouille) {
    if (AVerrouille)
      Verrouiller();
    else
      Deverrouiller();
  };
  FNoyau.SurTitre = [this] { MaJTitre(); };
  FNoyau.SurReactiverAffichage = [this] { ReactiverAffichageCourant(false); };

  FenetrePrincipaleGlobale() = this;
  AjusterTailleEtPosition();
  SetVerrouillageAutomatique(FNoyau.VerrouillageAutomatiqueEnregistre);
  if (FNoyau.EstVerrouille()) Verrouiller(); else Deverrouiller();
  MaJTitre();
  MettreAJourEtatServeur();
  MettreAJourCommandesMAJAuto();
  RetirerServiceObsolete();
  Placer();
}

// The service of the product's earlier controller, when this machine still has it: stopped when it
// runs, then removed (the service manager's stand-in only ever removes a unit made by the maker's
// programs; a refusal is written to the log and changes nothing here).
void TFormServeurLicences::RetirerServiceObsolete() {
  const QString nom = QStringLiteral("ServiceCRTLOb");
  if (!TServiceControlManager::ServiceNTEstInstalle(nom)) return;
  if (TServiceControlManager::EtatDuServiceNT(nom) == SERVICE_RUNNING) TServiceControlManager::StopperServiceNT(nom);
  TServiceControlManager::DesinstallerServiceNT(nom);
  MettreAJourCommandesServicesNT();
}

void TFormServeurLicences::CreerMenus() {
  FMenu = new TVmMainMenu(Client());
  FMenu->setObjectName(QStringLiteral("MainMenu"));
  TJeuxCouleurs jeu = JeuCouleursSouris();
  if (const TRef<IGestionSkin> skin = GetGestionSkin())
    if (TVmbsSkinData* donnees = skin->GetSkinData(0)) jeu = donnees->SkinJeuxCouleurs();
  FMenu->BarColor = jeu.CouleurMoyen1;
  FMenu->Color = jeu.CouleurLight;
  FMenu->EndGradientColor = jeu.CouleurClaire;
  FMenu->SelectedColor = jeu.CouleurFoncee;
  FMenu->SelectedBorderColor = jeu.CouleurSombre;
  FMenu->SeparatorColor = jeu.CouleurFoncee;
  FMenu->CheckedColor = jeu.CouleurMoyen2;
  FMenu->FontColor = 0;
  FMenu->FlatMenu = true;
  FMenu->AppliquerReglages();
  // While one of its menus is open, the menus' own animation is off (the owner-drawn menus are
  // drawn whole at once).
  FMenu->NotifyEnterLoop = [menu = FMenu](bool AEntree) { menu->GererAnimationMenu(AEntree); };
  // Each menu opens with Alt and its underlined letter (and the bar with Alt alone or F10).
  const std::pair<const char*, const TypeChaineRessource*> menus[] = {{"MenuFichier", &EslPrincipal_RS_MenuFichier},
                                                                       {"MenuPreferences", &EslPrincipal_RS_MenuPreferences},
                                                                       {"MenuWeb", &EslPrincipal_RS_MenuWeb},
                                                                       {"MenuAssistance", &EslPrincipal_RS_MenuAssistance},
                                                                       {"APropos", &EslPrincipal_RS_MenuAPropos},
                                                                       {"CmdMenuVELMORA", &EslPrincipal_RS_MenuVelmora}};
  for (const auto& [nom, libelle] : menus) {
    QMenu* menu = FMenu->AjouterMenu(AvecLettreAcces(*libelle));
    menu->setObjectName(QString::fromLatin1(nom));
    FMenus[QString::fromLatin1(nom)] = menu;
    if (QString::fromLatin1(nom) == QLatin1String("MenuFichier")) {
      QMenu* utilitaires = menu->addMenu(AvecLettreAcces(EslPrincipal_RS_Utilitaires));
      utilitaires->setObjectName(QStringLiteral("CmdUtilitaire"));
      FMenus[QStringLiteral("CmdUtilitaire")] = utilitaires;
    }
  }
  // The internal menu shows only where the internal-menu rule allows it: hidden here.
  FMenus[QStringLiteral("CmdMenuVELMORA")]->menuAction()->setVisible(false);
  for (const TypeItemPrincipal& item : ItemsPrincipaux) {
    QMenu* menu = FMenus[QString::fromLatin1(item.Menu)];
    const QString nom = QString::fromLatin1(item.Nom);
    if (nom.startsWith(QLatin1Char('N')) && nom.size() == 2) {
      menu->addSeparator()->setObjectName(nom);
      continue;
    }
    auto* action = new TVmMenuItem(item.Libelle ? LireChaine(*item.Libelle) : QString(), menu);
    action->setObjectName(nom);
    action->SetOnClick([this, nom] { ExecuterCommande(nom); });
    menu->addAction(action);
    FItems[nom] = action;
  }
  // F10 opens the first menu, as on the platform the program comes from.
  auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
  f10->setContext(Qt::WindowShortcut);
  QObject::connect(f10, &QShortcut::activated, this, [this] {
    for (QAction* action : FMenu->actions())
      if (action->isVisible() && action->isEnabled()) {
        FMenu->setActiveAction(action);
        return;
      }
  });
  // "Utilitaires" sits between the two separators of the file menu.
  QMenu* fichier = FMenus[QStringLiteral("MenuFichier")];
  QAction* sousMenu = FMenus[QStringLiteral("CmdUtilitaire")]->menuAction();
  fichier->removeAction(sousMenu);
  QAction* avant = FItems[QStringLiteral("CmdQuitter")];
  for (QAction* action : fichier->actions())
    if (action->objectName() == QLatin1String("N2")) avant = action;
  fichier->insertAction(avant, sousMenu);
  DefinirCommande(QStringLiteral("CmdApropos"), [this] { AfficherAPropos(this); });
  DefinirCommande(QStringLiteral("CmdQuitter"), [this] { close(); });
  DefinirCommande(QStringLiteral("BoutonVerrou"), [this] { BoutonVerrouClick(); });
  DefinirCommande(QStringLiteral("CmdActiverDesactiverVerrouillageAuto"),
                  [this] { SetVerrouillageAutomatique(!FVerrouillageAuto); });
  DefinirCommande(QStringLiteral("CmdEnregistrerLeService"), [this] { CmdEnregistrerLeServiceClick(); });
  DefinirCommande(QStringLiteral("CmdDesEnregistrerLeService"), [this] { CmdDesEnregistrerLeServiceClick(); });
  DefinirCommande(QStringLiteral("CmdDesEnregistrerLesServices"), [this] { CmdDesEnregistrerLesServicesClick(); });
  DefinirCommande(QStringLiteral("CmdActiverDesactiverMAJAuto"), [this] { CmdActiverDesactiverMAJAutoClick(); });
}

TVmMenuItem* TFormServeurLicences::Item(const QString& ANom) const {
  const auto item = FItems.find(ANom);
  return item == FItems.end() ? nullptr : item->second;
}

void TFormServeurLicences::MettreAJourCommandesServicesNT() {
  const bool present = TApplicationVelmora::EtatServiceNT() != 0;
  if (TVmMenuItem* creer = Item(QStringLiteral("CmdEnregistrerLeService"))) creer->setEnabled(!present);
  if (TVmMenuItem* supprimer = Item(QStringLiteral("CmdDesEnregistrerLeService"))) supprimer->setEnabled(present);
  if (TVmMenuItem* tous = Item(QStringLiteral("CmdDesEnregistrerLesServices")))
    tous->setEnabled(tous->isVisible() &&
                     TServiceControlManager::IlExisteUnServiceVelmora(CritereServicesPrincipale, QString()));
}

// Removing services from the service itself would pull the ground from under it: refused, with
// the way to do it.
bool TFormServeurLicences::RefuserCommandeEnService() {
  if (!TApplicationVelmora::EstLanceCommeServiceNT()) return false;
  AfficherMessageSimple(true,
                        Format(LireChaine(FormServeurLicences_RS_LanceCommeService),
                               LireChaine(ApplicationOb_RS_NomCommercialControleur)),
                        LireChaine(FormServeurLicences_RS_SuppressionServicesImpossible), GMS_Dialogue,
                        GMS_BoutonFermer);
  return true;
}

namespace {
QString NomApplicationPrincipale() {
  const TRef<IInformationApplication> information = GetInformationApplication();
  return information ? information->GetNomApplication() : QString();
}

void InformerPrincipale(const QString& ATexte) {
  AfficherMessageSimple(true, ATexte, QString(), GMS_InformationOk, GMS_BoutonFermer);
}
}  // namespace

// Each command reports what the service manager says afterwards when an elevated copy did the
// work (it shows nothing here); otherwise the operation reported its own outcome.
void TFormServeurLicences::CmdEnregistrerLeServiceClick() {
  const bool eleve = FServicesSysteme.Eleve && FServicesSysteme.Eleve();
  if (FServicesSysteme.Installer) FServicesSysteme.Installer();
  // A window of another user than root learns that the service does not serve its base.
  const QString avis = TApplicationControleur::AvisBaseDuService();
  if (eleve)
    InformerPrincipale(TApplicationVelmora::EtatServiceNT() != 0
                           ? Format(LireChaine(ApplicationVelmora_RS_ServiceInstalle), NomApplicationPrincipale()) +
                                 (avis.isEmpty() ? QString() : QLatin1Char('\n') + avis)
                           : LireChaine(FormServeurLicences_RS_ServiceNonInstalle) + QLatin1Char('\n') +
                                 LireChaine(ApplicationVelmora_RS_RenouvelerOperation));
  MettreAJourCommandesServicesNT();
}

void TFormServeurLicences::CmdDesEnregistrerLeServiceClick() {
  if (RefuserCommandeEnService()) return;
  const bool eleve = FServicesSysteme.Eleve && FServicesSysteme.Eleve();
  if (FServicesSysteme.Desinstaller) FServicesSysteme.Desinstaller();
  if (eleve)
    InformerPrincipale(TApplicationVelmora::EtatServiceNT() == 0
                           ? Format(LireChaine(ApplicationVelmora_RS_ServiceDesinstalle), NomApplicationPrincipale())
                           : LireChaine(FormServeurLicences_RS_ServiceNonSupprime) + QLatin1Char('\n') +
                                 LireChaine(ApplicationVelmora_RS_RenouvelerOperation));
  MettreAJourCommandesServicesNT();
}

void TFormServeurLicences::CmdDesEnregistrerLesServicesClick() {
  if (!RefuserCommandeEnService()) {
    const bool eleve = FServicesSysteme.Eleve && FServicesSysteme.Eleve();
    if (FServicesSysteme.DesinstallerTous) FServicesSysteme.DesinstallerTous(CritereServicesPrincipale);
    if (eleve)
      InformerPrincipale(LireChaine(
          TServiceControlManager::IlExisteUnServiceVelmora(CritereServicesPrincipale, QString())
              ? FormServeurLicences_RS_ServicesNonSupprimes
              : FormServeurLicences_RS_ServicesSupprimes));
  }
  MettreAJourCommandesServicesNT();
}

void TFormServeurLicences::MettreAJourCommandesMAJAuto() {
  const QString dossier = DossierProgramme ? DossierProgramme() : QString();
  if (dossier != FDossierDisque || !FChronoDisque.isValid() || FChronoDisque.elapsed() >= 1000) {
    FDossierDisque = dossier;
    FDisqueFixe = TVmPartition::GetVolumeInformation(dossier) != 0;
    FChronoDisque.start();
  }
  const bool visible = FDisqueFixe;
  TVmMenuItem* maj = Item(QStringLiteral("CmdMAJOb"));
  TVmMenuItem* bascule = Item(QStringLiteral("CmdActiverDesactiverMAJAuto"));
  if (maj) maj->setVisible(visible);
  if (!bascule) return;
  bascule->setVisible(visible);
  const QString libelle = LireChaine(EstMAJAutoActive(NomApplicationPrincipale()) ? FormServeurLicences_RS_MAJAutoDesactiver
                                                                                  : FormServeurLicences_RS_MAJAutoActiver);
  if (bascule->text() != libelle) bascule->setText(libelle);
}

void TFormServeurLicences::CmdActiverDesactiverMAJAutoClick() {
  try {
    BasculerMAJAuto(NomApplicationPrincipale());
  } catch (const Exception& e) {
    InformerPrincipale(e.Message());
  }
  MettreAJourCommandesMAJAuto();
}

void TFormServeurLicences::CreerOnglets() {
  TVmOnglet* onglet = nullptr;
  for (const TypeAffichagePrincipal& a : AffichagesPrincipaux) {
    const QString codeOnglet = QString::fromLatin1(a.Onglet);
    if (!onglet || onglet->ID != codeOnglet) {
      onglet = new TVmOnglet(FGroupePtr->GetOnglets(), codeOnglet);
      onglet->Libelle = LireChaine(*a.LibelleOnglet);
      onglet->OnDemandeActivation = [this](TObjetAffichage* AOnglet, bool, bool& AActiver) {
        AActiver = AOnglet->Actif() && AccesOnglet(AOnglet);
      };
    }
    auto* affichage = new TAffichageOb(onglet->GetAffichages(), QString::fromLatin1(a.Code));
    affichage->Libelle = LireChaine(*a.Libelle);
    affichage->Bulle = LireChaine(*a.Bulle);
    affichage->SetImage(onglet->GetImage(QString::fromLatin1(a.Image)));
    const QString cle = codeOnglet + QLatin1Char('/') + affichage->ID;
    const QString ecran = QString::fromLatin1(a.Ecran);
    affichage->SetClasseFrame([cle, ecran](QWidget* AOwner) -> QWidget* {
      const auto fabrique = FabriquesEcransPrincipale().find(cle);
      if (fabrique != FabriquesEcransPrincipale().end() && fabrique->second.Fabrique)
        return fabrique->second.Fabrique(AOwner);
      return new TEcranAttentePrincipale(AOwner, ecran);
    });
    // A display refuses while an in-place input runs (the input is asked to end; the screen that
    // holds it stays until then), asks its tab while the window is locked, and accepts otherwise.
    affichage->OnDemandeActivation = [this, onglet](TObjetAffichage*, bool, bool& AActiver) {
      if (TerminerSaisieEnCours(false)) {
        AActiver = false;
        return;
      }
      AActiver = !FNoyau.EstVerrouille() || AccesOnglet(onglet);
    };
    if (onglet->GetAffichages()->ObjetAffichageCourant == nullptr)
      onglet->GetAffichages()->ObjetAffichageCourant = affichage;
  }
  FGroupePtr->GetOnglets()->ObjetAffichageCourant = FGroupePtr->GetOnglets()->GetItemFromIndex(0);
}

bool TFormServeurLicences::AccesOnglet(TObjetAffichage* AOnglet) {
  // The plannings tab asks for a potential administrator, the others for the supervisor.
  const bool superviseur = AOnglet->ID != QLatin1String("PLANGS");
  return FNoyau.VerifierAcces(TypeContexteAcces::Interactif, superviseur, 0, false);
}

QMenu* TFormServeurLicences::Menu(const QString& ANom) const {
  const auto m = FMenus.find(ANom);
  return m == FMenus.end() ? nullptr : m->second;
}

void TFormServeurLicences::DefinirCommande(const QString& ANomItem, TCommande ACommande) {
  FCommandes[ANomItem] = std::move(ACommande);
}

void TFormServeurLicences::ExecuterCommande(const QString& ANomItem) {
  if (!FNoyau.AutoriserCommande(ANomItem)) return;
  const auto commande = FCommandes.find(ANomItem);
  if (commande != FCommandes.end() && commande->second) commande->second();
}

void TFormServeurLicences::MaJTitre() {
  QString titre;
  if (const TRef<IInformationApplication> information = GetInformationApplication()) {
    if (auto* ob = dynamic_cast<TInformationApplicationOb*>(information.get()))
      titre = ob->TexteVersionPropre(4, TInformationApplicationOb::AvecNomComplet);
    else
      titre = information->GetNomApplication();
  }
  const uint32_t ident = FNoyau.GetUtilisateurConnecte();
  if (ident != 0) {
    const QString nom = NomUtilisateur ? NomUtilisateur(ident) : QString::number(ident);
    titre += QStringLiteral(" - ") + nom + QLatin1Char(' ') + LireChaine(FormServeurLicences_RS_Connecte);
  }
  SetCaption(titre);
  setWindowTitle(titre);
}

void TFormServeurLicences::MettreAJourEtatServeur() {
  if (!FLabelTitre) return;
  const bool actif = FServeur && FServeur->EstActif();
  QString texte = LireChaine(FormServeurLicences_RS_Controleur) + QStringLiteral(" ORBALIS ") +
                  LireChaine(actif ? FormServeurLicences_RS_Active : FormServeurLicences_RS_Desactive);
  FLabelTitre->setText(texte);
  QPalette palette = FLabelTitre->palette();
  palette.setColor(QPalette::WindowText,
                   actif ? QColor(Qt::black) : VersQColor(FGroupePtr ? FGroupePtr->GetJeuCouleurs().CouleurLegere : 0xFFFFFF));
  FLabelTitre->setPalette(palette);
  FButtonArretDemarrage->setText(LireChaine(actif ? FormServeurLicences_RS_Desactiver : FormServeurLicences_RS_Activer));
  RafraichirEcranCourant();
  MettreAJourCommandesServicesNT();
}

bool TFormServeurLicences::ActiverAffichage(const QString& ACodeOnglet, const QString& ACodeAffichage, bool AForcer) {
  if (!FControleOnglets || !FGroupePtr) return false;
  auto* onglet = dynamic_cast<TOnglet*>(FGroupePtr->GetOnglets()->GetItemFromID(ACodeOnglet));
  if (!onglet) return false;
  TObjetAffichage* affichage = onglet->GetAffichages()->GetItemFromID(ACodeAffichage);
  if (!affichage) return false;
  if (!AForcer && onglet->EstCourant() && affichage->EstCourant() && FEcran) return false;
  if (!affichage->Activer(true, true)) return false;
  // The bar shows the new current tab: laid out again (the current tab is the wide one, with its
  // display buttons, and its caption is bold), not only repainted.
  FControleOnglets->Actualiser(true);
  // The screen of the display now current (a forced activation makes it again).
  if (AForcer || affichage != FAffichageEcran || !FEcran) AfficherEcran(affichage);
  return true;
}

bool TFormServeurLicences::ReactiverAffichageCourant(bool AForcer) {
  if (!FControleOnglets || !FGroupePtr) return false;
  TObjetAffichage* onglet = FGroupePtr->GetOnglets()->ObjetAffichageCourant;
  if (!onglet || !onglet->Enfants() || !onglet->Enfants()->ObjetAffichageCourant) return false;
  return ActiverAffichage(onglet->ID, onglet->Enfants()->ObjetAffichageCourant->ID, AForcer);
}

void TFormServeurLicences::AfficherEcran(TObjetAffichage* AAffichage) {
  LibererEcran();
  FAffichageEcran = AAffichage;
  auto* affichage = dynamic_cast<TAffichageOb*>(AAffichage);
  if (!affichage || !affichage->ClasseFrame() || FNoyau.EstVerrouille()) return;
  QWidget* ecran = affichage->ClasseFrame()(this);
  if (!ecran) return;
  ecran->hide();
  ecran->setParent(FSkinPanelArrondi);
  ecran->setGeometry(0, 0, FSkinPanelArrondi->width(), FSkinPanelArrondi->height());
  ecran->show();
  FEcran = ecran;
  if (const TObjetAffichage* onglet = AAffichage->GetParent()) {
    const auto fabrique = FabriquesEcransPrincipale().find(onglet->ID + QLatin1Char('/') + AAffichage->ID);
    if (fabrique != FabriquesEcransPrincipale().end()) FActualiserEcran = fabrique->second.Actualiser;
  }
  FLogo->hide();
}

void TFormServeurLicences::LibererEcran() {
  if (FEcran) {
    FEcran->hide();
    FEcran->deleteLater();
    FEcran = nullptr;
  }
  FActualiserEcran = nullptr;
  FAffichageEcran = nullptr;
}

// A burst of notifications (a whole import changes the base row by row) asks many times within one
// turn of the event loop: the screen is rebuilt once, when the loop comes back.
void TFormServeurLicences::RafraichirEcranCourant() {
  if (FRafraichissementDemande) return;
  FRafraichissementDemande = true;
  QTimer::singleShot(0, this, [this] { RafraichirEcranMaintenant(); });
}

void TFormServeurLicences::RafraichirEcranMaintenant() {
  FRafraichissementDemande = false;
  if (!FEcran) return;
  // Behind a wait window (an import, a deletion of many users: a long operation on the main thread)
  // the screen is not rebuilt for each batch that the operation or a peer commits, which in a large
  // base would take the time the operation and the peers need: it is looked at again a little
  // later, and rebuilt once the window has gone.
  if (FenetreAttenteAffichee()) {
    FRafraichissementDemande = true;
    QTimer::singleShot(DelaiRafraichissementDerriereAttente, this, [this] { RafraichirEcranMaintenant(); });
    return;
  }
  ++FNombreRafraichissements;
  if (FActualiserEcran)
    FActualiserEcran(FEcran);
  else
    FEcran->update();
}

void TFormServeurLicences::Verrouiller() {
  if (FBoutonVerrou && FImageVerrou != QLatin1String("VerrouillerApplicationDeverrouiller")) {
    FImageVerrou = QStringLiteral("VerrouillerApplicationDeverrouiller");
    TVmFlatBoutonImage::ChargerImageBouton(FBoutonVerrou, FImageVerrou);
  }
  if (const TRef<IControleurActiviteUtilisateur> activite = GetService<IControleurActiviteUtilisateur>())
    activite->Arreter();
  LibererEcran();
  if (FLogo) {
    FLogo->show();
    FLogo->raise();
  }
  if (FControleOnglets) FControleOnglets->update();
}

void TFormServeurLicences::Deverrouiller() {
  if (FBoutonVerrou && FImageVerrou != QLatin1String("VerrouillerApplication")) {
    FImageVerrou = QStringLiteral("VerrouillerApplication");
    TVmFlatBoutonImage::ChargerImageBouton(FBoutonVerrou, FImageVerrou);
  }
  // What the lock stopped (an import) is told to whoever unlocks, once the unlock has ended.
  if (const QStringList rapports = PrendreRapportsImportsVerrouilles(); !rapports.isEmpty())
    QTimer::singleShot(0, this, [rapports] { AfficherMessageFenetreControleur(rapports.join(QStringLiteral("\n\n"))); });
  if (const TRef<IControleurActiviteUtilisateur> activite = GetService<IControleurActiviteUtilisateur>()) {
    if (FVerrouillageAuto)
      activite->Demarrer();
    else
      activite->Arreter();
  }
}

void TFormServeurLicences::BoutonVerrouClick() {
  if (FNoyau.EstVerrouille())
    ReactiverAffichageCourant(true);
  else
    FNoyau.SetUtilisateurConnecte(0);
}

void TFormServeurLicences::BtnActivationClick() {
  if (TerminerSaisieEnCours(true) || !FServeur) return;
  // Stopping the controller under running data servers is confirmed first.
  if (FServeur->EstActif() && ServeurDeDonneesConnecte(FServeur->GetClientsConnectes()) &&
      AfficherMessageSimple(true, LireChaine(FormServeurLicences_RS_ServeursEnService), QString(), GMS_Confirmation,
                            GMS_BoutonOui | GMS_BoutonNon) != mrYes) {
    RafraichirEcranCourant();
    return;
  }
  if (FServeur->EstActif()) {
    FServeur->DesactiverCommunications(MDA_Aucun, 0, false);
  } else {
    try {
      FServeur->ActiverCommunications(TVmClientServeur::MasqueUdp | TVmClientServeur::MasqueTcp);
    } catch (const EExceptionReseau& e) {
      AfficherMessageSimple(true, e.Message(), QString(), GMS_InformationOk, GMS_BoutonFermer);
    }
  }
  MettreAJourEtatServeur();
}

void TFormServeurLicences::TerminerActivationAuDemarrage(bool AService) {
  MettreAJourEtatServeur();
  if (!AService && FServeur && FServeur->EstActif()) ActiverAffichage(QStringLiteral("PLANGS"), QStringLiteral("LISTE"), false);
  if (FNoyau.EstVerrouille()) Verrouiller();
}

void TFormServeurLicences::SetVerrouillageAutomatique(bool AValeur) {
  FVerrouillageAuto = AValeur;
  if (const TRef<IControleurActiviteUtilisateur> activite = GetService<IControleurActiviteUtilisateur>()) {
    if (AValeur && !FNoyau.EstVerrouille())
      activite->Demarrer();
    else
      activite->Arreter();
  }
  const auto item = FItems.find(QStringLiteral("CmdActiverDesactiverVerrouillageAuto"));
  if (item != FItems.end())
    item->second->setText(LireChaine(AValeur ? FormServeurLicences_RS_VerrouAutoDesactiver
                                             : FormServeurLicences_RS_VerrouAutoActiver));
}

void TFormServeurLicences::resizeEvent(QResizeEvent* AEvenement) {
  TVmSkinFormArrondie::resizeEvent(AEvenement);
  Placer();
}

void TFormServeurLicences::Placer() {
  if (!FMenu) return;
  const int largeur = Client()->width();
  const int hauteur = Client()->height();
  FMenu->setGeometry(0, 0, largeur, HauteurMenu);
  // Below the menu: the server panel over the whole area, the tab bar at 79 and the screens' host
  // at 8,119 (823 x 458 in the window's own size), whatever the skin's band and border take.
  const int haut = HauteurMenu;
  FPanelServeur->setGeometry(0, haut, largeur, std::max(0, hauteur - haut));
  FLabelTitre->setGeometry(12, 10, 420, 26);
  FButtonArretDemarrage->setGeometry(largeur - 12 - 208, 10, 208, 25);
  const int hauteurOnglets = FControleOnglets->height() > 0 ? FControleOnglets->height() : 30;
  FControleOnglets->setGeometry(0, haut + 79, largeur, std::min(hauteurOnglets, 119 - 79));
  PlacerBoutonVerrou();
  FPanelContainer->setGeometry(8, haut + 119, std::max(0, largeur - (LargeurClient - 823)),
                               std::max(0, hauteur - haut - (HauteurClient - 458)));
  FSkinPanelArrondi->setGeometry(0, 0, FPanelContainer->width(), FPanelContainer->height());
  FLogo->setGeometry(0, 0, FSkinPanelArrondi->width(), FSkinPanelArrondi->height());
  if (FEcran) FEcran->setGeometry(0, 0, FSkinPanelArrondi->width(), FSkinPanelArrondi->height());
}

void TFormServeurLicences::PlacerBoutonVerrou() {
  if (!FBoutonVerrou || !FControleOnglets) return;
  // In the row of the tabs (they begin 3 pixels down), standing just above the bar's line.
  const int haut = 3 + FControleOnglets->HauteurOnglet() - TailleBoutonVerrouPrincipale - 1;
  FBoutonVerrou->move(FControleOnglets->width() - TailleBoutonVerrouPrincipale - MargeBoutonVerrouPrincipale,
                      std::max(0, haut));
  FBoutonVerrou->raise();
}

QPoint TFormServeurLicences::PositionCentree(const QSize& AFenetre, const QRect& ATravail) {
  const int x = ATravail.left() + std::max(0, (ATravail.width() - AFenetre.width()) / 2);
  const int y = ATravail.top() + std::max(0, (ATravail.height() - AFenetre.height()) / 2);
  return QPoint(x, y);
}

void TFormServeurLicences::AjusterTailleEtPosition() {
  const QRect client = RectangleClient();
  // The size is fixed, and the window manager is told so (equal least and greatest sizes): it
  // offers neither resizing nor maximising, and a resize request changes nothing.
  const QSize taille(LargeurClient + width() - client.width(), HauteurClient + HauteurMenu + height() - client.height());
  setFixedSize(taille);
  // A platform that shrank the window to its screen is given its size back as well.
  resize(taille);
  // The skin may have changed the band and the border under an unchanged size: the client area
  // moved, and the panels follow it.
  Placer();
  QScreen* ecran = screen();
  if (!ecran) ecran = QGuiApplication::primaryScreen();
  if (ecran) move(PositionCentree(size(), ecran->availableGeometry()));
}

void TFormServeurLicences::reject() {
  // A dialog's own way out (Escape, a rejection) is not the main window's: only the close that
  // its close box or "Quitter" started, once accepted, hides it.
  if (FFermetureAcceptee) TVmSkinFormArrondie::reject();
}

void TFormServeurLicences::closeEvent(QCloseEvent* AEvenement) {
  if (TerminerSaisieEnCours(true)) {
    AEvenement->ignore();
    return;
  }
  const bool ferme = FNoyau.DemanderFermeture(
      FServeur && ClientsQuiComptentPourQuitter(FServeur->GetClientsConnectes()),
      [this] {
        if (FServeur) FServeur->DesactiverCommunications(MDA_Aucun, 0, false);
      },
      [this] { return FServeur && FServeur->EstActif(); });
  if (!ferme) {
    AEvenement->ignore();
    return;
  }
  EnregistrerConnexionControleur(FServeur, FVerrouillageAuto);
  FFermetureAcceptee = true;
  TVmSkinFormArrondie::closeEvent(AEvenement);
  FFermetureAcceptee = false;
  // The main window closed is the program's end, never a window hidden over a running process.
  if (AEvenement->isAccepted() && SurFermeture) SurFermeture();
}

void DeclarerChainesFenetrePrincipale() {
  TCatalogueChaines::Declarer({&FormServeurLicences_RS_Controleur, &FormServeurLicences_RS_Active,
                               &FormServeurLicences_RS_Desactive, &FormServeurLicences_RS_Activer,
                               &FormServeurLicences_RS_Desactiver, &FormServeurLicences_RS_Connecte,
                               &Chaines_Ob_RS_VerrouillageAppli, &FormServeurLicences_RS_VerrouAutoActiver,
                               &FormServeurLicences_RS_VerrouAutoDesactiver, &FormServeurLicences_RS_MAJAutoActiver,
                               &FormServeurLicences_RS_MAJAutoDesactiver,
                               &FormServeurLicences_RS_SuppressionServicesImpossible,
                               &FormServeurLicences_RS_LanceCommeService, &FormServeurLicences_RS_ServiceNonInstalle,
                               &FormServeurLicences_RS_ServiceNonSupprime, &FormServeurLicences_RS_ServicesSupprimes,
                               &FormServeurLicences_RS_ServicesNonSupprimes,
                               &FormServeurLicences_RS_ConfirmationMotDePasse, &FormServeurLicences_RS_ServeursEnService,
                               &FormServeurLicences_RS_JournalNonOuvert_S, &FormServeurLicences_RS_JournalAbsent});
  TCatalogueChaines::Declarer(
      {&EslPrincipal_RS_Plannings, &EslPrincipal_RS_Liste, &EslPrincipal_RS_AfficherListe, &EslPrincipal_RS_Utilisateurs,
       &EslPrincipal_RS_ListeUtilisateurs, &EslPrincipal_RS_AfficherListeUtilisateurs, &EslPrincipal_RS_ProfilsUtilisation,
       &EslPrincipal_RS_AfficherProfilsUtilisation, &EslPrincipal_RS_AffectationUtilisateurs,
       &EslPrincipal_RS_AffecterUtilisateurs, &EslPrincipal_RS_ParametresConnexion, &EslPrincipal_RS_ParametrerConnexion,
       &EslPrincipal_RS_ParametresSecurite, &EslPrincipal_RS_GererConnexionAdresse, &EslPrincipal_RS_ListeConnexions,
       &EslPrincipal_RS_AfficherDernieresConnexions, &EslPrincipal_RS_MenuFichier, &EslPrincipal_RS_MenuPreferences,
       &EslPrincipal_RS_MenuWeb, &EslPrincipal_RS_MenuAssistance, &EslPrincipal_RS_MenuAPropos, &EslPrincipal_RS_MenuVelmora,
       &EslPrincipal_RS_Utilitaires, &EslPrincipal_RS_EnregistrerLeService, &EslPrincipal_RS_DesEnregistrerLeService,
       &EslPrincipal_RS_DesEnregistrerLesServices, &EslPrincipal_RS_ModifierMotDePasse, &EslPrincipal_RS_Quitter,
       &EslPrincipal_RS_MessagerieElectronique, &EslPrincipal_RS_GererProfilsMessagerie, &EslPrincipal_RS_Assistance,
       &EslPrincipal_RS_MAJOb, &EslPrincipal_RS_AfficherJournalEvenements, &EslPrincipal_RS_APropos,
       &EslPrincipal_RS_DebugOptions, &EslPrincipal_RS_TestServiceBaseUTI});
}

// --- What the application object asks of the window ---------------------------------------------

namespace {
TRef<TGestionSkinOb>& SkinFenetrePrincipale() {
  static TRef<TGestionSkinOb> skin;
  return skin;
}
}  // namespace

QWidget* CreerFenetreControleur(TNoyauServeurLicences& ANoyau, TVmServeurLicences* AServeur) {
  TRef<TGestionSkinOb>& skin = SkinFenetrePrincipale();
  skin = TRef<TGestionSkinOb>(
      Creer<TGestionSkinOb>(QStringLiteral("RuRova2012.skn"), nullptr, QCoreApplication::applicationDirPath()));
  // The product's two colour sets, given as they are (their names are texts of the language module,
  // which a translation may change).
  skin->SetJeuCouleursNumero(0, JeuCouleursPredefini(JC_Banquise));
  skin->SetJeuCouleursNumero(1, JeuCouleursPredefini(JC_Souris));
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionSkin::IID,
                                                     TRef<IInterface>(static_cast<IGestionSkin*>(skin.get())));
  auto* fenetre = new TFormServeurLicences(ANoyau, AServeur);
  fenetre->Initialiser();
  // Nobody connected: a protected command asks for a password in the window's dialog; the title
  // names the connected user as the base shows him.
  ANoyau.SetConfirmationIdentite(ConfirmationIdentiteFenetre(fenetre));
  fenetre->NomUtilisateur = [](uint32_t AIdent) { return NomAffichageOperateurEnregistre(AIdent); };
  skin->AppliquerSkin(fenetre, 0);
  return fenetre;
}

void MontrerFenetreControleur(QWidget* AFenetre) {
  // The skin may have changed the band and the border since the window was made.
  if (auto* fenetre = dynamic_cast<TFormServeurLicences*>(AFenetre)) fenetre->AjusterTailleEtPosition();
  if (AFenetre) AFenetre->show();
}

void DefinirFermetureFenetreControleur(QWidget* AFenetre, std::function<void()> ASurFermeture) {
  if (auto* fenetre = dynamic_cast<TFormServeurLicences*>(AFenetre)) fenetre->SurFermeture = std::move(ASurFermeture);
}

void TerminerActivationFenetreControleur(QWidget* AFenetre, bool AService) {
  if (auto* fenetre = dynamic_cast<TFormServeurLicences*>(AFenetre)) fenetre->TerminerActivationAuDemarrage(AService);
}

void MettreAJourEtatFenetreControleur(QWidget* AFenetre) {
  if (auto* fenetre = dynamic_cast<TFormServeurLicences*>(AFenetre)) fenetre->MettreAJourEtatServeur();
}

void RafraichirFenetreControleur(QWidget* AFenetre) {
  if (auto* fenetre = dynamic_cast<TFormServeurLicences*>(AFenetre)) fenetre->RafraichirEcranCourant();
}

void LibererFenetreControleur(QWidget* AFenetre) {
  delete AFenetre;
  if (SkinFenetrePrincipale()) {
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionSkin::IID);
    SkinFenetrePrincipale() = nullptr;
  }
}

// The window's part of every idle moment: the messages queued while display was deferred, then
// the update entries of the menu.
void AfficherMessagesEnAttenteControleur() {
  AfficherMessagesEnAttente();
  if (TFormServeurLicences* fenetre = TFormServeurLicences::Instance()) fenetre->MettreAJourCommandesMAJAuto();
}

void AvantVerrouillageFenetreControleur(QWidget* AFenetre) {
  // An import running stops at its next record; its report waits for the next unlock.
  TImport::DemanderArretVerrouillage();
  TerminerSaisieEnCours(true);
  FermerFenetresModales(AFenetre);
}

void AfficherMessageFenetreControleur(const QString& AMessage) {
  AfficherMessageSimple(true, AMessage, QString(), GMS_InformationOk, GMS_BoutonFermer);
}

void EnregistrerModulesFenetreControleur() {
  // The inactivity controller watches the keyboard and the mouse: only their silence locks.
  EnregistrerModuleGraphique();
  EnregistrerModuleUI();
  EnregistrerModuleImportFenetres();
  DeclarerChainesFenetreControleur();
  DeclarerChainesFenetrePrincipale();
  DeclarerChainesOutilsControleur();
  DeclarerChainesEcransControleur();
  DeclarerChainesMessagerieFenetres();
  DeclarerChainesApplicationFenetre();
  // The support question takes the picture found on the clipboard.
  InstallerCaptureEcranAssistance();
}
