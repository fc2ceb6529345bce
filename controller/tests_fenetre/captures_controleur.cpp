// Draws the controller's screens into PNG pictures (build/controller/captures) under the display it
// is given, for people to look at: the about box, the main window and its screens, the users screen
// over a real user base and the window locked right after a restore.

#include "articles_initiaux.h"
#include "chaines_controleur.h"
#include "controles_pack.h"
#include "ecran_utilisateurs.h"
#include "gestionnaire_utilisateurs.h"
#include "information_controleur_essai.h"
#include "noyau_droits.h"
#include "tables_utilisateurs.h"
#include "dictionnaire_extensions.h"
#include "fenetre_a_propos.h"
#include "fenetre_commandes.h"
#include "fenetre_confirmation.h"
#include "fenetre_serveur_licences.h"
#include "gestion_skin.h"
#include "jeux_couleurs.h"
#include "module_ui.h"
#include "onglets_controle.h"
#include "noyau_information.h"
#include "serveur_controleur.h"

#include <QApplication>
#include <QMenu>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

namespace {
// Shows the window and waits for it to be exposed; a failed wait is only reported and the capture
// still goes ahead. After a 50 ms pause it saves the window's rendering as ANom.png in ADossier
// and prints the name followed by ok or ECHEC. The window is then hidden so the next capture
// starts alone, and the answer is whether the save succeeded.
bool EnregistrerCapture(QWidget& AFenetre, const QString& ADossier, const QString& ANom) {
  AFenetre.show();
  if (!QTest::qWaitForWindowExposed(&AFenetre)) std::fprintf(stderr, "fenêtre non exposée\n");
  // The pause lets posted events such as layout and style updates run before the window is
  // grabbed.
  QTest::qWait(50);
  const bool ok = AFenetre.grab().toImage().save(QDir(ADossier).filePath(ANom + QStringLiteral(".png")));
  std::printf("%s %s\n", qPrintable(ANom), ok ? "ok" : "ECHEC");
  AFenetre.hide();
  return ok;
}
}  // namespace

// Takes the skin folder first and the output folder second. It returns 2 on a wrong call, 1 when
// the temporary registry can't be made or any picture failed, and 0 otherwise.
int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: captures_controleur <dossier du fichier de skin> <dossier de sortie>\n");
    return 2;
  }
  // The settings the window saves (the connection screen does when it goes) stay in a temporary
  // registry.
  QTemporaryDir registre;
  if (!registre.isValid()) return 1;
  // Both registries point into the temporary folder, so nothing the screens save outlives the run.
  qputenv("ORB_REGISTRE_UTILISATEUR", registre.filePath(QStringLiteral("u")).toUtf8());
  qputenv("ORB_REGISTRE_MACHINE", registre.filePath(QStringLiteral("m")).toUtf8());
  // The window asks the service manager for the states of its service commands: a stand-in that
  // knows no service, over an empty unit folder, unless the caller gives one.
  if (qEnvironmentVariableIsEmpty("ORB_SYSTEMCTL")) qputenv("ORB_SYSTEMCTL", "/bin/true");
  // A value the caller already set is kept; only unset variables get a default. Here /bin/true
  // succeeds and prints nothing, and the unit folder is a path inside the temporary folder.
  if (qEnvironmentVariableIsEmpty("ORB_DOSSIER_UNITES_SYSTEMD"))
    qputenv("ORB_DOSSIER_UNITES_SYSTEMD", registre.filePath(QStringLiteral("unites")).toUtf8());
  // Modules and string declarations are registered before the skin manager and the first form are
  // created.
  EnregistrerModulesControleur();
  EnregistrerModuleUI();
  DeclarerChainesFenetreControleur();
  DeclarerChainesFenetrePrincipale();
  const QString sortie = QString::fromLocal8Bit(argv[2]);
  // mkpath also succeeds when the folder exists. Its result is not checked: a folder that can't be
  // made shows up as ECHEC on each save.
  QDir().mkpath(sortie);
  // The skin is loaded from the folder given as the first argument. Two colour sets, each found by
  // name, are stored in slots 0 and 1; the result of each search is not checked.
  TRef<TGestionSkinOb> gestion(
      Creer<TGestionSkinOb>(QStringLiteral("RuRova2012.skn"), nullptr, QString::fromLocal8Bit(argv[1])));
  TJeuxCouleurs jeu;
  gestion->ChercherJeuCouleurs(QStringLiteral("Banquise"), jeu);
  gestion->SetJeuCouleursNumero(0, jeu);
  gestion->ChercherJeuCouleurs(QStringLiteral("Souris"), jeu);
  gestion->SetJeuCouleursNumero(1, jeu);
  // The manager is published under IGestionSkin::IID so that lookups of the skin service find it;
  // it is withdrawn again just before main returns.
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionSkin::IID, TRef<IInterface>(static_cast<IGestionSkin*>(gestion.get())));
  InstallerInformationControleurEssai();
  // ok stays true only if every picture is saved. Each capture is written as "capture && ok", so
  // the capture is always evaluated and one failure never skips the later ones.
  bool ok = true;
  {
    // The unique_ptr deletes the box at the end of its block, so each form lives only for its own
    // capture.
    std::unique_ptr<QWidget> boite(gestion->CreerFiche(ClasseFiche<TAboutBox>(), nullptr, 1));
    ok = EnregistrerCapture(*boite, sortie, QStringLiteral("a_propos")) && ok;
  }
  {
    // The password dialog of the access check, as the supervisor's mode prepares it.
    std::unique_ptr<QWidget> fiche(gestion->CreerFiche(ClasseFiche<TPasswordDlgSkinee>(), nullptr, 0));
    // The static_cast holds because CreerFiche was asked for exactly this class.
    auto* dialogue = static_cast<TPasswordDlgSkinee*>(fiche.get());
    dialogue->Preparer(QStringLiteral("SPR"), QString(), true);
    dialogue->show();
    if (!QTest::qWaitForWindowExposed(dialogue)) std::fprintf(stderr, "dialogue non exposé\n");
    // The caption is set once the dialog is visible; EnregistrerCapture's show() on an already
    // visible widget then changes nothing.
    dialogue->SetCaption(LireChaine(FormServeurLicences_RS_ConfirmationMotDePasse));
    ok = EnregistrerCapture(*dialogue, sortie, QStringLiteral("confirmation_mot_de_passe")) && ok;
  }
  {
    // The main window: locked (the logo), then each tab once the supervisor is connected, then
    // each drop-down of the menu.
    TNoyauServeurLicences noyau;
    // Every user gets all four rights, whatever the second argument, so every tab can be shown.
    noyau.SetLectureDroits([](uint32_t, uint32_t) { return TypeDroitsOperateur{true, true, true, true}; });
    // A stopped server, for the screens that show its settings (never activated here).
    std::unique_ptr<TVmServeurLicences, void (*)(TVmServeurLicences*)> serveur(
        Creer<TVmServeurLicences>(), [](TVmServeurLicences* AServeur) { AServeur->Liberer(); });
    serveur->SetGenreProcess(GP_Serveur);
    TFormServeurLicences fenetre(noyau, serveur.get());
    fenetre.Initialiser();
    InstallerCommandesFenetreControleur(&fenetre, [] { return nullptr; });
    fenetre.NomUtilisateur = [](uint32_t) { return QStringLiteral("SPR"); };
    gestion->AppliquerSkin(&fenetre, 0);
    fenetre.AjusterTailleEtPosition();
    fenetre.show();
    if (!QTest::qWaitForWindowExposed(&fenetre)) std::fprintf(stderr, "fenêtre non exposée\n");
    {
      // Where the window and its client area are, against the screen's work area.
      const QRect f = fenetre.frameGeometry();
      const QRect t = fenetre.screen()->availableGeometry();
      const QRect c = fenetre.Client()->geometry();
      std::printf("geometrie fenetre %d %d %d %d travail %d %d %d %d client %d %d\n", f.x(), f.y(), f.width(),
                  f.height(), t.x(), t.y(), t.width(), t.height(), c.width(), c.height());
    }
    QTest::qWait(80);
    // Waits 60 ms, then grabs the whole window, not just the current screen.
    auto capture = [&](const QString& ANom) {
      QTest::qWait(60);
      const bool bon = fenetre.grab().toImage().save(QDir(sortie).filePath(ANom + QStringLiteral(".png")));
      std::printf("%s %s\n", qPrintable(ANom), bon ? "ok" : "ECHEC");
      return bon;
    };
    // The tab bar with the lock button at its right end, four times as large, locked then unlocked.
    auto captureOnglets = [&](const QString& ANom) {
      QTest::qWait(60);
      QWidget* barre = fenetre.ControleOnglets();
      const QImage image = barre->grab().toImage();
      const QImage grande = image.scaled(image.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation);
      // With && the enlarged picture is only saved when the plain one was; either failure makes
      // bon false.
      const bool bon = image.save(QDir(sortie).filePath(ANom + QStringLiteral(".png"))) &&
                       grande.copy(grande.width() - 4 * 160, 0, 4 * 160, grande.height())
                           .save(QDir(sortie).filePath(ANom + QStringLiteral("_verrou_x4.png")));
      std::printf("%s %s\n", qPrintable(ANom), bon ? "ok" : "ECHEC");
      return bon;
    };
    ok = capture(QStringLiteral("principale_verrouillee")) && ok;
    ok = captureOnglets(QStringLiteral("onglets_verrouille")) && ok;
    // Connecting user 1 unlocks the window, and the next call puts it on a known tab before the
    // unlocked pictures.
    noyau.SetUtilisateurConnecte(1);
    fenetre.ActiverAffichage(QStringLiteral("PLANGS"), QStringLiteral("LISTE"), true);
    ok = capture(QStringLiteral("principale_deverrouillee")) && ok;
    ok = captureOnglets(QStringLiteral("onglets_deverrouille")) && ok;
    // Each pair is a tab and one of its views. The picture name is lowercased, so UTLS/LST_UTIL
    // gives principale_utls_lst_util.png.
    const std::pair<const char*, const char*> affichages[] = {{"PLANGS", "LISTE"}, {"UTLS", "LST_UTIL"},
                                                              {"UTLS", "LST_PRF_UTIL"}, {"UTLS", "AFF_UTL"},
                                                              {"PRM_CNX", "LISTE"}, {"PRM_SECR", "LISTE"},
                                                              {"PRM_SECR", "RECAPITULATIF"}};
    for (const auto& [onglet, affichage] : affichages) {
      fenetre.ActiverAffichage(QString::fromLatin1(onglet), QString::fromLatin1(affichage), true);
      ok = capture(QStringLiteral("principale_%1_%2").arg(QString::fromLatin1(onglet), QString::fromLatin1(affichage)).toLower()) && ok;
    }
    // A menu not found by that name is skipped without touching ok. Each menu opens at window
    // point (20, 40), mapped to screen coordinates.
    for (const char* nom : {"MenuFichier", "MenuPreferences", "MenuWeb", "MenuAssistance", "APropos"}) {
      QMenu* menu = fenetre.Menu(QString::fromLatin1(nom));
      if (!menu) continue;
      menu->popup(fenetre.mapToGlobal(QPoint(20, 40)));
      if (!QTest::qWaitForWindowExposed(menu)) std::fprintf(stderr, "menu non exposé\n");
      QTest::qWait(60);
      const bool bon = menu->grab().toImage().save(QDir(sortie).filePath(QStringLiteral("menu_%1.png").arg(QString::fromLatin1(nom).toLower())));
      std::printf("menu %s %s\n", nom, bon ? "ok" : "ECHEC");
      ok = bon && ok;
      menu->hide();
    }
    fenetre.hide();
    // Disconnects the user before the window and the core leave scope at the end of the block.
    noyau.SetUtilisateurConnecte(0);
  }
  {
    // The users screen as the supervisor sees it, over a real user base in a temporary folder, then
    // the window right after a restore from an older version's file: locked, the logo back.
    QTemporaryDir donnees;
    // Points the data folder at the temporary folder, so the user-base files are made there.
    qputenv("ORB_DOSSIER_DONNEES", donnees.path().toUtf8());
    TRef<TInstanciateurBaseUTIObControleur> instanciateur(Creer<TInstanciateurBaseUTIObControleur>());
    // Creates a manager over the shared instantiator, names the file, instantiates and opens it
    // with true. It answers an empty reference when Ouvrir fails, so callers test the result like
    // a pointer.
    const auto ouvrir = [&instanciateur](const QString& AFichier) {
      TRef<IGestionNetBaseUtilisateurs> g(Creer<TGestionBaseUtilisateurs>(instanciateur.get(), QString(), nullptr));
      g->SetNomFichier(AFichier);
      g->Instancier();
      return g->Ouvrir(true) ? g : TRef<IGestionNetBaseUtilisateurs>();
    };
    // Starts from the table's defaults, then sets the given fields. The two flags follow the
    // length of Nom: "Dupont" (6) gets both, "Bernard" (7) and "Petit" (5) get neither.
    const auto ajouter = [](IGestionNetBaseUtilisateurs* AGestion, const char* ALogin, const char* ANom,
                            const char* APrenom, const char* AEmail) {
      TXiUtilisateur* t = AGestion->GetBaseXi()->GetTableUtilisateur();
      TypeUtilisateur u;
      t->RemplirParDefaut(&u);
      u.GenreUtilisateur = GU_Standard;
      u.LoginUtilisateur.SetValeur(QString::fromUtf8(ALogin));
      u.Nom = QString::fromUtf8(ANom);
      u.Prenom = QString::fromUtf8(APrenom);
      u.Email = QString::fromUtf8(AEmail);
      u.MDPModifiable = u.Nom.size() % 2 == 0;
      u.AdminPotentiel = u.Nom.size() % 3 == 0;
      t->Creer(&u);
    };
    // This file gets one user and is saved first; it is later the file the restore picks.
    const QString ancien = QDir(donnees.path()).filePath(QStringLiteral("ZevUdaOb2011.Profils"));
    if (TRef<IGestionNetBaseUtilisateurs> g = ouvrir(ancien)) {
      ajouter(g.get(), "ANCIEN", "Ancien", "Utilisateur", "");
      g->Enregistrer();
    }
    TRef<IGestionNetBaseUtilisateurs> gestionBase =
        ouvrir(QDir(donnees.path()).filePath(QStringLiteral("ZevUdaOb2012.profils")));
    // If the main base can't be opened the whole users part is skipped and the run fails.
    if (!gestionBase) {
      std::fprintf(stderr, "base utilisateurs non ouverte\n");
      ok = false;
    } else {
      // The base is published under both interface IDs; both are withdrawn after the window is
      // gone and before the base is closed.
      TSingletonDictionnaireExtensions::AjouterExtension({IGestionBaseUtilisateurs::IID, IGestionNetBaseUtilisateurs::IID},
                                                         TRef<IInterface>(gestionBase.get()));
      ajouter(gestionBase.get(), "DUPONT", "Dupont", "Jean", "jean.dupont@college.fr");
      ajouter(gestionBase.get(), "MARTIN", "Martin", "Claire", "c.martin@college.fr");
      ajouter(gestionBase.get(), "BERNARD", "Bernard", "Luc", "");
      ajouter(gestionBase.get(), "PETIT", "Petit", "Héloïse", "heloise.petit@college.fr");
      TXiUtilisateur* t = gestionBase->GetBaseXi()->GetTableUtilisateur();
      const uint32_t superviseur = t->IdentParNumero(t->NumeroSuperUtilisateur());
      TNoyauServeurLicences noyau;
      // Only the supervisor gets the second right; the other three are granted to everyone.
      noyau.SetLectureDroits([superviseur](uint32_t AIdent, uint32_t) {
        return TypeDroitsOperateur{true, AIdent == superviseur, true, true};
      });
      // A server on loopback, which the restore stops and starts again.
      std::unique_ptr<TVmServeurLicences, void (*)(TVmServeurLicences*)> serveur(
          Creer<TVmServeurLicences>(), [](TVmServeurLicences* AServeur) {
            AServeur->DesactiverCommunications(MDA_Aucun, 0, true);
            AServeur->Liberer();
          });
      serveur->SetGenreProcess(GP_Serveur);
      serveur->SetPortUdpServeur(QStringLiteral("0"));
      serveur->SetPortTcpServeur(QStringLiteral("0"));
      {
        TFormServeurLicences fenetre(noyau, serveur.get());
        fenetre.Initialiser();
        InstallerCommandesFenetreControleur(&fenetre, [] { return nullptr; });
        fenetre.NomUtilisateur = [](uint32_t AIdent) { return NomAffichageOperateurEnregistre(AIdent); };
        gestion->AppliquerSkin(&fenetre, 0);
        fenetre.AjusterTailleEtPosition();
        // The server is activated before MettreAJourEtatServeur, so the window shows it running
        // before the supervisor connects.
        serveur->ActiverSelonOptions();
        fenetre.MettreAJourEtatServeur();
        noyau.SetUtilisateurConnecte(superviseur);
        fenetre.show();
        if (!QTest::qWaitForWindowExposed(&fenetre)) std::fprintf(stderr, "fenêtre non exposée\n");
        fenetre.ActiverAffichage(QStringLiteral("UTLS"), QStringLiteral("LST_UTIL"), true);
        const auto capture = [&](const QString& ANom) {
          QTest::qWait(80);
          const bool bon = fenetre.grab().toImage().save(QDir(sortie).filePath(ANom + QStringLiteral(".png")));
          std::printf("%s %s\n", qPrintable(ANom), bon ? "ok" : "ECHEC");
          return bon;
        };
        ok = capture(QStringLiteral("principale_utilisateurs_superviseur")) && ok;
        // The user profiles (the base's own, "Administration" among them) and the assignments, over
        // the same base.
        fenetre.ActiverAffichage(QStringLiteral("UTLS"), QStringLiteral("LST_PRF_UTIL"), true);
        ok = capture(QStringLiteral("principale_profils_superviseur")) && ok;
        fenetre.ActiverAffichage(QStringLiteral("UTLS"), QStringLiteral("AFF_UTL"), true);
        ok = capture(QStringLiteral("principale_affectations_superviseur")) && ok;
        fenetre.ActiverAffichage(QStringLiteral("UTLS"), QStringLiteral("LST_UTIL"), true);
        // The dynamic_cast is null when the current screen is not the users list; that is reported
        // and fails the run.
        if (auto* ecran = dynamic_cast<TFicheListeUtilisateurs*>(fenetre.EcranCourant())) {
          // The restore's hooks are replaced: the file chooser always answers the older file and
          // the confirmation always accepts. Any message, whatever its kind, is printed and fails
          // the run.
          ecran->Restauration.ChoisirFichier = [ancien](const QString&, const QString&, const QString&) { return ancien; };
          ecran->Restauration.Confirmer = [](const QString&) { return true; };
          ecran->Restauration.Message = [&ok](const QString& AMessage, const QString&) {
            std::fprintf(stderr, "restauration : %s\n", qPrintable(AMessage));
            ok = false;
          };
          // If no button with that name exists nothing is clicked, and the printed states show the
          // window as it was.
          if (auto* bouton = ecran->findChild<TVmbsSkinButton*>(QStringLiteral("BtnValider"))) bouton->click();
          std::printf("apres restauration verrouillee %d serveur %d\n", int(fenetre.EstVerrouille()),
                      int(serveur->EstActif()));
        } else {
          std::fprintf(stderr, "écran des utilisateurs absent\n");
          ok = false;
        }
        ok = capture(QStringLiteral("principale_apres_restauration")) && ok;
        fenetre.hide();
      }
      // Runs the deletions the window posted while it lived, before its commands are removed and
      // the base is closed.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      RetirerCommandesFenetreControleur();
      TSingletonDictionnaireExtensions::SupprimerExtension(IGestionNetBaseUtilisateurs::IID);
      TSingletonDictionnaireExtensions::SupprimerExtension(IGestionBaseUtilisateurs::IID);
      gestionBase->Fermer();
    }
  }
  // Withdraws the extensions still published for the run while the application object exists.
  TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionSkin::IID);
  return ok ? 0 : 1;
}
