/*
 * Binds the main window's menu commands to their actions, and registers under a "tab/display" key
 * the factories and refresh callbacks of the screens of the connection, users, plannings and
 * security tabs. InstallerCommandesFenetreControleur takes the window as a plain QWidget and does
 * nothing unless it is a TFormServeurLicences. It ends by calling InstallerEcransBaseUtilisateurs,
 * so one call registers the whole set. The factories capture the window's core and server
 * pointers, so RetirerCommandesFenetreControleur resets each of the seven keys before those
 * pointers go. The journal's display and the desktop opener share a function-local hook that
 * DefinirOuvertureDocumentBureau replaces.
 */
#include "fenetre_commandes.h"

#include "ecran_affectations.h"
#include "ecran_mot_de_passe.h"
#include "ecran_panneau_securite.h"
#include "ecran_parametres_controleur.h"
#include "ecran_parametres_securite.h"
#include "ecran_plannings.h"
#include "ecran_profils_utilisateurs.h"
#include "ecran_utilisateurs.h"
#include "exceptions.h"
#include "fenetre_serveur_licences.h"
#include "fiche_courrier_assistance.h"
#include "fiche_maj_auto.h"
#include "fiche_parametres_internet.h"
#include "fiche_profils_messagerie.h"
#include "fin_saisie.h"
#include "formatteur.h"
#include "gestion_skin.h"
#include "gestionnaire_utilisateurs.h"
#include "journal_evenements.h"
#include "journal_evenements_html.h"
#include "menu_velmora.h"
#include "messages.h"
#include "noyau_application.h"
#include "noyau_connexion.h"
#include "noyau_droits.h"
#include "noyau_information.h"
#include "pile_gestion_message_simple.h"
#include "parametres_securite.h"
#include "serveur_controleur.h"
#include "tables_utilisateurs.h"
#include "tests_services_base_utilisateurs.h"
#include "version.h"

#include <QDesktopServices>
#include <QMenu>
#include <QPointer>
#include <QUrl>

#include <memory>
#include <utility>

namespace {

// A form made through the skin service (plainly without one), for a modal run.
template <class F>
std::unique_ptr<F> FicheCommandeControleur(QWidget* AOwner) {
  // The skin service's form and the plain constructor both give a QWidget. When it is not an F it
  // is deleted here, so the caller gets either an owned F or null and never a stray widget.
  QWidget* fiche = nullptr;
  if (const TRef<IGestionSkin> skin = GetGestionSkin())
    fiche = skin->CreerFiche(ClasseFiche<F>(), AOwner, 0);
  else
    fiche = ClasseFiche<F>()(AOwner);
  auto* typee = dynamic_cast<F*>(fiche);
  if (!typee) delete fiche;
  return std::unique_ptr<F>(typee);
}

void ModifierMotDePasseControleur(QWidget* AFenetre) {
  // Without the user-base service or its base, nothing opens.
  const TRef<IGestionBaseUtilisateurs> gestion = GetGestionBaseUtilisateurs();
  TBaseXiUtilisateurs* base = gestion ? gestion->GetBaseXi() : nullptr;
  if (!base) return;
  const std::unique_ptr<ISourceMotDePasse> source = CreerSourceMotDePasse(base->GetTableUtilisateur());
  std::unique_ptr<TEcranMotDePasse> ecran = FicheCommandeControleur<TEcranMotDePasse>(AFenetre);
  if (!ecran) return;
  // The screen keeps only the raw pointer. ecran, declared after source, is destroyed first, so
  // the source outlives the screen that reads it.
  ecran->SetSource(source.get());
  ecran->exec();
}

// The developer self-tests of the user-base services, on a scratch base, for the supervisor only;
// a failure to make the scratch base is shown.
void TesterServicesBaseUtilisateursControleur(TFormServeurLicences* AFenetre) {
  QString erreur;
  // The access check is made lazily, each time the test runner calls the lambda: the core is asked
  // for supervisor access in the interactive context.
  const auto superviseur = [AFenetre] {
    return AFenetre->Noyau().VerifierAcces(TypeContexteAcces::Interactif, true, 0, false);
  };
  // A failed run that left no error text shows nothing; only a failure with a text is shown.
  if (!ExecuterTestsServicesBaseUtilisateurs(superviseur, {}, &erreur) && !erreur.isEmpty())
    AfficherMessageSimple(true, erreur, QString(), GMS_InformationOk, GMS_BoutonFermer);
}

TypeOuvertureDocumentBureau& OuvertureDocumentBureau() {
  // A function-local static exists on first use, whatever the order of static initialisation. It
  // stays empty until DefinirOuvertureDocumentBureau sets it.
  static TypeOuvertureDocumentBureau ouverture;
  return ouverture;
}

// The desktop's program for a local file: false when the desktop has none, or none started.
bool OuvrirDocumentBureau(const QString& AChemin) {
  // A hook that is set takes the file alone: its answer is returned and the desktop services are
  // not tried.
  if (const TypeOuvertureDocumentBureau& ouverture = OuvertureDocumentBureau()) return ouverture(AChemin);
  return QDesktopServices::openUrl(QUrl::fromLocalFile(AChemin));
}

// The journal's viewer is the desktop's for the time of one display, whatever happens.
class TVisionneuseJournalBureau {
 public:
  explicit TVisionneuseJournalBureau(bool& AOuvert) {
    // AOuvert is captured by reference, so the flag must outlive this object; the destructor
    // clears the hook so it never writes to a dead flag. Each path the viewer opens overwrites the
    // flag, so the last open decides.
    DefinirOuvertureVisionneuse([&AOuvert](const QString& AChemin) { AOuvert = OuvrirDocumentBureau(AChemin); });
  }
  ~TVisionneuseJournalBureau() { DefinirOuvertureVisionneuse(nullptr); }
  // No copies: one set in the constructor is matched by exactly one clear in one destructor.
  TVisionneuseJournalBureau(const TVisionneuseJournalBureau&) = delete;
  TVisionneuseJournalBureau& operator=(const TVisionneuseJournalBureau&) = delete;
};

}  // namespace

void DefinirOuvertureDocumentBureau(TypeOuvertureDocumentBureau AOuverture) {
  OuvertureDocumentBureau() = std::move(AOuverture);
}

void AfficherJournalEvenementsControleur() {
  const TRef<IJournauxEvenements> journaux = GetJournauxEvenements();
  // The file name is read before the display, so the fallback text can name the file even when the
  // display throws.
  const QString fichier = journaux ? journaux->GetNomFichier(GJE_HTML) : QString();
  bool ouvert = false;
  QString detail;
  if (journaux) {
    // The viewer hook lives only for this block. It is cleared before the fallback message, also
    // when Afficher throws, since the exception is caught inside the block.
    const TVisionneuseJournalBureau visionneuse(ouvert);
    try {
      journaux->Afficher(GJE_HTML);
    } catch (const std::exception& e) {
      // The toolkit's Exception carries its own message; any other standard exception gives its
      // what() text, decoded as UTF-8.
      const auto* exception = dynamic_cast<const Exception*>(&e);
      detail = exception ? exception->Message() : QString::fromUtf8(e.what());
    }
  }
  // Success is known only through the hook's flag. A display that never called the hook, or that
  // the desktop refused, falls through to the message.
  if (ouvert) return;
  // Nothing could show it: the operator is told where the journal is, and why when it is known.
  QString texte = Format(LireChaine(FormServeurLicences_RS_JournalNonOuvert_S),
                         fichier.isEmpty() ? LireChaine(FormServeurLicences_RS_JournalAbsent) : fichier);
  // The detail follows the location after a blank line.
  if (!detail.isEmpty()) texte += QStringLiteral("\r\n\r\n") + detail;
  AfficherMessageSimple(true, texte, QString(), GMS_InformationOk, GMS_BoutonFermer);
}

void InstallerCommandesFenetreControleur(QWidget* AFenetre, TypeAccesSecuriteControleur ASecurite) {
  auto* fenetre = dynamic_cast<TFormServeurLicences*>(AFenetre);
  // Not the controller's window: no command and no screen is installed.
  if (!fenetre) return;
  TVmServeurLicences* serveur = fenetre->Serveur();
  // Each command is stored under its item's name. TFormServeurLicences::ExecuterCommande runs it
  // only after the core's AutoriserCommande, so these lambdas make no check of their own.
  fenetre->DefinirCommande(QStringLiteral("CmdModifierMotDePasse"), [fenetre] { ModifierMotDePasseControleur(fenetre); });
  fenetre->DefinirCommande(QStringLiteral("CmdMessagerieElectronique"), [] { EditerParametresSmtp(); });
  // The after-sales item runs the same settings edit as the mail item.
  fenetre->DefinirCommande(QStringLiteral("CmdMessagerieElectroniqueSav"), [] { EditerParametresSmtp(); });
  fenetre->DefinirCommande(QStringLiteral("CmdGererProfilsMessagerie"), [] { EditerProfilsMessagerie(); });
  fenetre->DefinirCommande(QStringLiteral("CmdAssistance"), [] {
    // TerminerSaisieEnCours(false) returning true means an input was still running, which is the
    // same test that guards page activation; the assistance mail then does not start.
    if (!TerminerSaisieEnCours(false)) LancerCourrierAssistanceFenetres();
  });
  // When the update started an installer, the window closes as by "Quitter".
  fenetre->DefinirCommande(QStringLiteral("CmdMAJOb"), [fenetre] {
    // close() goes through the window's closeEvent, so the core's close confirmation still
    // applies.
    if (LancerMiseAJourManuelle(fenetre, TypeVersion({10, 0, 5, 3}), 5)) fenetre->close();
  });
  fenetre->DefinirCommande(QStringLiteral("CmdAfficherJournalEvenements"), [] { AfficherJournalEvenementsControleur(); });
  // An empty command: the item passes the lock rule and then does nothing.
  fenetre->DefinirCommande(QStringLiteral("CmdDebugOptions"), [] {});
  fenetre->DefinirCommande(QStringLiteral("CmdTestServiceBaseUTI"),
                           [fenetre] { TesterServicesBaseUtilisateursControleur(fenetre); });
  // The internal menu, hidden when the menus are made, is shown as TMenuVelmora::EstVisible
  // decides. A window without that menu skips this step.
  if (QMenu* interne = fenetre->Menu(QStringLiteral("CmdMenuVELMORA")))
    interne->menuAction()->setVisible(TMenuVelmora::EstVisible());
  // The service commands work through the application object (nothing without one).
  if (TInstanceApplicationVelmora::Existe()) {
    // The application object must exist and be a controller. Otherwise the window keeps empty
    // service functions, and its click handlers, which test each function before calling it, do
    // nothing.
    if (auto* application = dynamic_cast<TApplicationControleur*>(TInstanceApplicationVelmora::Instance())) {
      TFormServeurLicences::TypeServicesSysteme services;
      services.Installer = [application] { return application->InstallerServiceNT(); };
      services.Desinstaller = [application] { return application->DesinstallerServiceNT(); };
      services.DesinstallerTous = [application](const QString& ACritere) {
        application->LancerDesinstallationServicesNT(ACritere);
      };
      // Eleve tells the window whether an elevated copy does the work; the window then reports the
      // service manager's state itself.
      services.Eleve = [application] { return application->ServicesParCopieElevee(); };
      fenetre->DefinirServicesSysteme(std::move(services));
    }
  }

  // The security tab's screens, over the application's settings and the server's protections.
  TFormServeurLicences::DefinirFabriqueEcran(
      QStringLiteral("PRM_SECR"), QStringLiteral("LISTE"), [ASecurite, serveur](QWidget* AOwner) -> QWidget* {
        auto* ecran = new TFicheParametreSecuriteClientServeur(AOwner);
        // ASecurite is called at each creation, not at install, because the settings are nil
        // before the server's first activation.
        ecran->Parametres = ASecurite ? ASecurite() : nullptr;
        // The server's state is read at each call; a null server counts as stopped.
        ecran->EstActif = [serveur] { return serveur && serveur->EstActif(); };
        ecran->Construire(nullptr);
        return ecran;
      },
      // Read-only exactly while the server runs: the window's refreshes (the server's start and
      // stop among them) enable or disable it again.
      [](QWidget* AEcran) {
        if (auto* ecran = dynamic_cast<TFicheParametreSecuriteClientServeur*>(AEcran)) ecran->Actualiser();
      });
  TFormServeurLicences::DefinirFabriqueEcran(
      QStringLiteral("PRM_SECR"), QStringLiteral("RECAPITULATIF"), [ASecurite, serveur](QWidget* AOwner) -> QWidget* {
        auto* ecran = new TFichePanneauControleSecuriteClientServeur(AOwner);
        // Without a server the panel gets no blacklist and no limiter. The level is copied only
        // when settings exist, so a screen made before the first activation keeps its default.
        ecran->BlackListe = serveur ? serveur->GetBlackListe() : nullptr;
        ecran->Limiteur = serveur ? serveur->GetLimitationDemandeDePresence() : nullptr;
        if (TParametreSecuriteClientServeur* securite = ASecurite ? ASecurite() : nullptr)
          ecran->Niveau = securite->GetNiveauSecurite();
        ecran->Construire(nullptr);
        return ecran;
      },
      [](QWidget* AEcran) {
        if (auto* ecran = dynamic_cast<TFichePanneauControleSecuriteClientServeur*>(AEcran)) ecran->Actualiser();
      });
  // The user-base screens are registered by the same call.
  InstallerEcransBaseUtilisateurs(fenetre);
}

void InstallerEcransBaseUtilisateurs(QWidget* AFenetre) {
  auto* fenetre = dynamic_cast<TFormServeurLicences*>(AFenetre);
  // Not the controller's window: no screen is registered.
  if (!fenetre) return;
  TNoyauServeurLicences* noyau = &fenetre->Noyau();
  TVmServeurLicences* serveur = fenetre->Serveur();
  // The connection settings: the server's ports, saved when the screen goes.
  TFormServeurLicences::DefinirFabriqueEcran(
      QStringLiteral("PRM_CNX"), QStringLiteral("LISTE"),
      [fenetre, serveur](QWidget* AOwner) -> QWidget* {
        // Without a server no screen is made; AfficherEcran then shows nothing and the logo stays.
        if (!serveur) return nullptr;
        auto* ecran = new TFicheParametresControleur(AOwner);
        ecran->Serveur = serveur;
        ecran->EstActif = [serveur] { return serveur->EstActif(); };
        // The ports are saved when the screen is destroyed, with the window's current auto-lock
        // setting. This is the same call the window's close makes.
        ecran->SurDestruction = [fenetre, serveur] {
          EnregistrerConnexionControleur(serveur, fenetre->VerrouillageAutomatique());
        };
        ecran->Construire(nullptr);
        return ecran;
      },
      [](QWidget* AEcran) {
        if (auto* ecran = dynamic_cast<TFicheParametresControleur*>(AEcran)) ecran->Actualiser();
      });
  // The users: the operator's login read at each action; the restore stops and restarts the
  // window's server and logs the operator out (which locks the window and frees this screen later).
  TFormServeurLicences::DefinirFabriqueEcran(
      QStringLiteral("UTLS"), QStringLiteral("LST_UTIL"),
      [fenetre, noyau, serveur](QWidget* AOwner) -> QWidget* {
        auto* ecran = new TFicheListeUtilisateurs(AOwner);
        ecran->LoginOperateur = [noyau] { return LoginOperateurEnregistre(noyau->GetUtilisateurConnecte()); };
        // Only the full application information gives version texts; otherwise the screen keeps
        // its own. The cast is checked once here, and the lambda holds the reference, so its
        // static_cast stays valid.
        if (const TRef<IInformationApplication> information = GetInformationApplication();
            dynamic_cast<TInformationApplicationOb*>(information.get())) {
          ecran->TexteVersion = [information](const TypeVersion& AVersion) {
            return static_cast<TInformationApplicationOb*>(information.get())
                ->TexteVersion(AVersion, 1, TInformationApplicationOb::SansPrefixe);
          };
        }
        // The restore hooks refresh the window only through this QPointer, which turns the refresh
        // into nothing once the window is destroyed.
        QPointer<TFormServeurLicences> fenetreSuivie(fenetre);
        ecran->Restauration.ServeurActif = [serveur] { return serveur && serveur->EstActif(); };
        ecran->Restauration.ArreterServeur = [serveur, fenetreSuivie] {
          if (serveur) serveur->DesactiverCommunications(MDA_Aucun, 0, false);
          if (fenetreSuivie) fenetreSuivie->MettreAJourEtatServeur();
        };
        // The restart ends a restore that the supervisor confirmed and that logged him out: the
        // server's own access check (a password asked of nobody connected) is not made again,
        // otherwise a cancelled password would leave the controller stopped.
        ecran->Restauration.RedemarrerServeur = [serveur, fenetreSuivie] {
          if (!serveur) return;
          // The TCP activation veto is moved out for this restart only. The destructor puts it
          // back, also when ActiverSelonOptions throws something other than Exception, so the
          // server never keeps the null hook.
          struct TVetoSuspenduRestauration {
            TVmServeurLicences* Serveur;
            decltype(Serveur->SurDemandeActivationTcp) Veto;
            ~TVetoSuspenduRestauration() { Serveur->SurDemandeActivationTcp = std::move(Veto); }
          } suspendu{serveur, std::exchange(serveur->SurDemandeActivationTcp, nullptr)};
          try {
            serveur->ActiverSelonOptions();
          } catch (const Exception& e) {
            // A failed start is shown, and the window's state is refreshed anyway, so a stopped
            // server stays visible.
            AfficherMessageSimple(true, e.Message(), QString(), GMS_InformationOk, GMS_BoutonFermer);
          }
          if (fenetreSuivie) fenetreSuivie->MettreAJourEtatServeur();
        };
        // Ident 0 is the core's "nobody connected".
        ecran->Restauration.DeconnecterUtilisateur = [noyau] { noyau->SetUtilisateurConnecte(0); };
        ecran->Construire(nullptr);
        return ecran;
      },
      [](QWidget* AEcran) {
        if (auto* ecran = dynamic_cast<TFicheListeUtilisateurs*>(AEcran)) ecran->Actualiser();
      });
  // The plannings: the operator's article number read at each action.
  TFormServeurLicences::DefinirFabriqueEcran(
      QStringLiteral("PLANGS"), QStringLiteral("LISTE"),
      [noyau](QWidget* AOwner) -> QWidget* {
        auto* ecran = new TFrameListeProfilsServeur(AOwner);
        ecran->Operateur = [noyau] { return NumeroOperateurEnregistre(noyau->GetUtilisateurConnecte()); };
        // A data server's version as the product writes it (" 2012 - 0.5.3" for 10.0.5.3).
        if (const TRef<IInformationApplication> information = GetInformationApplication();
            dynamic_cast<TInformationApplicationOb*>(information.get())) {
          ecran->TexteVersion = [information](const TypeVersion& AVersion) {
            return static_cast<TInformationApplicationOb*>(information.get())
                ->TexteVersion(AVersion, 4, TInformationApplicationOb::SansPrefixe);
          };
        }
        ecran->Construire(nullptr);
        return ecran;
      },
      [](QWidget* AEcran) {
        if (auto* ecran = dynamic_cast<TFrameListeProfilsServeur*>(AEcran)) ecran->Actualiser();
      });
  // The user profiles: the operator's login read at each action.
  TFormServeurLicences::DefinirFabriqueEcran(
      QStringLiteral("UTLS"), QStringLiteral("LST_PRF_UTIL"),
      [noyau](QWidget* AOwner) -> QWidget* {
        auto* ecran = new TFicheProfilsUtilisateurs(AOwner);
        ecran->LoginOperateur = [noyau] { return LoginOperateurEnregistre(noyau->GetUtilisateurConnecte()); };
        ecran->Construire(nullptr);
        return ecran;
      },
      [](QWidget* AEcran) {
        if (auto* ecran = dynamic_cast<TFicheProfilsUtilisateurs*>(AEcran)) ecran->Actualiser();
      });
  // The assignments: the operator's article number read at each action.
  TFormServeurLicences::DefinirFabriqueEcran(
      QStringLiteral("UTLS"), QStringLiteral("AFF_UTL"),
      [noyau](QWidget* AOwner) -> QWidget* {
        auto* ecran = new TFicheListesAffectationUtilisateurs(AOwner);
        ecran->Operateur = [noyau] { return NumeroOperateurEnregistre(noyau->GetUtilisateurConnecte()); };
        ecran->Construire(nullptr);
        return ecran;
      },
      [](QWidget* AEcran) {
        if (auto* ecran = dynamic_cast<TFicheListesAffectationUtilisateurs*>(AEcran)) ecran->Actualiser();
      });
}

void RetirerCommandesFenetreControleur() {
  // Every key set by the two install functions is reset to a null factory. A display opened
  // afterwards shows its waiting caption, because the window falls back to it when a factory is
  // empty.
  TFormServeurLicences::DefinirFabriqueEcran(QStringLiteral("PRM_CNX"), QStringLiteral("LISTE"), nullptr);
  TFormServeurLicences::DefinirFabriqueEcran(QStringLiteral("UTLS"), QStringLiteral("LST_UTIL"), nullptr);
  TFormServeurLicences::DefinirFabriqueEcran(QStringLiteral("PLANGS"), QStringLiteral("LISTE"), nullptr);
  TFormServeurLicences::DefinirFabriqueEcran(QStringLiteral("UTLS"), QStringLiteral("LST_PRF_UTIL"), nullptr);
  TFormServeurLicences::DefinirFabriqueEcran(QStringLiteral("UTLS"), QStringLiteral("AFF_UTL"), nullptr);
  TFormServeurLicences::DefinirFabriqueEcran(QStringLiteral("PRM_SECR"), QStringLiteral("LISTE"), nullptr);
  TFormServeurLicences::DefinirFabriqueEcran(QStringLiteral("PRM_SECR"), QStringLiteral("RECAPITULATIF"), nullptr);
  // The screens' modules end with the window's commands.
  TracerModule(QStringLiteral("Finalisation du module EcrListeUtilisateurs."));
  TracerModule(QStringLiteral("Finalisation du module EcrListesAffectationUtilisateurs."));
}
