#include "fenetre_application.h"

#include "avertissements_demarrage.h"
#include "dictionnaire_extensions.h"
#include "fenetre_commandes.h"
#include "fenetre_outils.h"
#include "fenetre_services.h"
#include "fenetres_modales.h"
#include "information_application.h"
#include "perte_affichage.h"
#include "chaines_controleur.h"
#include "placement_fenetres.h"
#include "service_nt.h"
#include "signaux.h"

#include "chemins.h"
#include "client_http.h"
#include "fiche_maj_auto.h"
#include "fiche_parametres_internet.h"
#include "format.h"
#include "journal_application.h"
#include "journal_evenements.h"
#include "mise_a_jour_automatique.h"
#include "options_declarees.h"
#include "stockage_parametres_smtp.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHostInfo>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

bool ServiceMiseAJourJoignable(const QString& AHote, uint16_t APort, int ADelaiMs, QString* ARaison) {
  const QDeadlineTimer echeance(ADelaiMs);
  const auto raison = [ARaison](const QString& ATexte) {
    if (ARaison) *ARaison = ATexte;
    return false;
  };
  const auto sansReponse = [&] {
    return raison(Format(LireChaine(ApplicationControleur_RS_MajSansReponse_SD), AHote,
                         int64_t((ADelaiMs + 999) / 1000)));
  };
  // The name looked up without blocking the thread: a resolver that does not answer costs the
  // delay, never more.
  QEventLoop boucle;
  QHostInfo reponse;
  bool repondu = false;
  const int recherche = QHostInfo::lookupHost(AHote, &boucle, [&](const QHostInfo& AInfo) {
    reponse = AInfo;
    repondu = true;
    boucle.quit();
  });
  QTimer limite;
  limite.setSingleShot(true);
  QObject::connect(&limite, &QTimer::timeout, &boucle, &QEventLoop::quit);
  if (!repondu) {
    limite.start(int(std::max<qint64>(0, echeance.remainingTime())));
    boucle.exec(QEventLoop::ExcludeUserInputEvents);
  }
  if (!repondu) {
    QHostInfo::abortHostLookup(recherche);
    return sansReponse();
  }
  if (reponse.error() != QHostInfo::NoError || reponse.addresses().isEmpty())
    return raison(Format(LireChaine(ApplicationControleur_RS_MajAdresseInconnue_S), AHote));
  // Its port accepts a connection in what is left of the delay.
  QTcpSocket essai;
  bool connecte = false;
  QString erreur;
  QObject::connect(&essai, &QTcpSocket::connected, &boucle, [&] {
    connecte = true;
    boucle.quit();
  });
  QObject::connect(&essai, &QTcpSocket::errorOccurred, &boucle, [&] {
    erreur = essai.errorString();
    boucle.quit();
  });
  essai.connectToHost(reponse.addresses().constFirst(), APort);
  if (!connecte && erreur.isEmpty() && !echeance.hasExpired()) {
    limite.start(int(std::max<qint64>(0, echeance.remainingTime())));
    boucle.exec(QEventLoop::ExcludeUserInputEvents);
  }
  essai.abort();
  if (connecte) return true;
  if (!erreur.isEmpty())
    return raison(Format(LireChaine(ApplicationControleur_RS_MajConnexionImpossible_SS), AHote, erreur));
  return sansReponse();
}

void DeclarerChainesApplicationFenetre() {
  TCatalogueChaines::Declarer({&ApplicationControleur_RS_MajDemarrageNonFaite_S,
                               &ApplicationControleur_RS_MajPosteNonConnecte,
                               &ApplicationControleur_RS_MajAdresseInconnue_S,
                               &ApplicationControleur_RS_MajSansReponse_SD,
                               &ApplicationControleur_RS_MajConnexionImpossible_SS});
}

TApplicationControleurFenetre::TApplicationControleurFenetre() {
  SetAvecFenetre(true);
  InstallerOutilsInterfaceFenetre();
}

TApplicationControleurFenetre::~TApplicationControleurFenetre() {
  delete FFermetureModales;
  RetirerOutilsInterfaceFenetre();
}

void TApplicationControleurFenetre::Initialiser() {
  TApplicationControleur::Initialiser();
  if (CompteurInitialisation() != 1) return;
  // The windows' placements and the remembered bases, under the program's per-user key.
  if (const TRef<IInformationApplication> information = GetInformationApplication())
    Registre::InitialiserRegistreApplication(information->GetVersion(), 10);
  // Mail settings that are not complete are completed in the mail settings window before a
  // sending (the support question among them), instead of ending the sending silently.
  InstallerCompletionParametresSmtp();
  // The display lost (the session's X server gone): the stop in order instead of the platform's
  // immediate end.
  SurveillerPerteAffichage([this] { ArreterSurPerteAffichage(); });
}

void TApplicationControleurFenetre::ArreterSurPerteAffichage() {
  FAffichagePerdu = true;
  const QString texte =
      Format(LireChaine(ApplicationControleur_RS_AffichagePerdu_S), qEnvironmentVariable("DISPLAY"));
  qWarning("%s", qUtf8Printable(texte));
  JournaliserErreurApplication(texte);
  // The event loop may not run any more (the platform would end the process from it): the stop
  // runs here, the server, the base and the journal closed as at SIGTERM, the widgets left to the
  // end of the process; then the process ends with the failure's status.
  try {
    while (CompteurInitialisation() > 0) Terminer();
  } catch (...) {
  }
  std::fflush(nullptr);
  ::_exit(CodeSortieAffichagePerdu);
}

void TApplicationControleurFenetre::ArretDemandeParSignal(int ASignal) {
  TApplicationControleur::ArretDemandeParSignal(ASignal);
  // A stop asked by the system (SIGTERM, SIGINT, SIGHUP) while a box or a dialog waits for its
  // answer in a nested loop would wait for that answer: from the request on, every modal window
  // is closed with its safe answer (No, Cancel), again and again until the program ends, so that
  // the loops unwind and the stop runs in order.
  if (FFermetureModales) return;
  FFermetureModales = new QTimer(QCoreApplication::instance());
  QObject::connect(FFermetureModales, &QTimer::timeout, [this] { FermerFenetresModales(FFenetre); });
  FFermetureModales->start(100);
  QTimer::singleShot(0, FFermetureModales, [this] { FermerFenetresModales(FFenetre); });
}

void TApplicationControleurFenetre::Terminer() {
  const bool dernier = CompteurInitialisation() == 1;
  TApplicationControleur::Terminer();
  if (dernier) {
    ArreterSurveillancePerteAffichage();
    DefinirCompletionParametresSmtp(nullptr);
    Registre::LibererRegistreApplication();
  }
}

bool TApplicationControleurFenetre::MiseAJourAuDemarrage() {
  // A program folder on a fixed disk, the switch on: otherwise nothing is asked, nothing said.
  const QString dossier = QCoreApplication::applicationDirPath();
  if (TVmPartition::GetVolumeInformation(dossier) == 0) return false;
  const TRef<IInformationApplication> information = GetInformationApplication();
  if (!EstMAJAutoActive(information ? information->GetNomApplication() : QString())) return false;
  // The service reached within its delay, or the start goes on with a line in the journal: a
  // closed network never holds the start.
  const auto& options = OptionsCommunProduits().majautoserviceweb;
  TypeUrlDecomposee adresse;
  adresse.TrySetUrlComplete(options.urltestactive ? options.urltest : QString::fromLatin1(AdresseServiceMajParDefaut));
  QString raison = LireChaine(ApplicationControleur_RS_MajPosteNonConnecte);
  if (!MachineConnecteeMaj() ||
      !ServiceMiseAJourJoignable(adresse.NomServeur, adresse.PortIp, DelaiJoignabiliteMiseAJourMs, &raison)) {
    const QString texte = Format(LireChaine(ApplicationControleur_RS_MajDemarrageNonFaite_S), raison);
    qInfo("%s", qUtf8Printable(texte));
    JournaliserEvenementApplication(LireChaine(PrioriteInfo), texte);
    return false;
  }
  TypeInterlocuteurMaj interlocuteur = InterlocuteurMajFenetres();
  interlocuteur.HoteJoignable = [](const QString&) { return true; };
  return MAJAuto(true, true, MajOR_VersionSuperieure, TypeVersion({10, 0, 5, 3}), dossier, interlocuteur);
}

void TApplicationControleurFenetre::CreerFenetre() {
  // The platform application carries the program's name ("Contrôleur ORBALIS").
  QGuiApplication::setApplicationDisplayName(TitreApplication());
  FFenetre = CreerFenetreControleur(Noyau(), Serveur());
  InstallerCommandesFenetreControleur(FFenetre, [this] { return Securite(); });
  // The main window closed (close box, "Quitter") ends the run: the stop follows in order.
  DefinirFermetureFenetreControleur(FFenetre, [this] { DemanderTerminaison(); });
  const TRef<IControleurActiviteUtilisateur> activite = GetService<IControleurActiviteUtilisateur>();
  if (auto* controleur = dynamic_cast<TControleurActiviteUtilisateurControleur*>(activite.get()))
    controleur->AvantVerrouillage = [this] { AvantVerrouillageFenetreControleur(FFenetre); };
}

void TApplicationControleurFenetre::MontrerFenetre() {
  MontrerFenetreControleur(FFenetre);
  // What the start had to tell whoever started the program (a base set aside and replaced, damaged
  // data set aside, the data moved): the window is up, so it says it in a box before anything is
  // asked; headless, standard error said it already.
  const QStringList avertissements = AvertissementsDemarrage();
  OublierAvertissementsDemarrage();
  if (!avertissements.isEmpty()) AfficherMessageFenetreControleur(avertissements.join(QStringLiteral("\n\n")));
}

void TApplicationControleurFenetre::TerminerActivationFenetre() {
  TerminerActivationFenetreControleur(FFenetre, EstLanceCommeServiceNT());
}

void TApplicationControleurFenetre::LibererFenetre() {
  const TRef<IControleurActiviteUtilisateur> activite = GetService<IControleurActiviteUtilisateur>();
  if (auto* controleur = dynamic_cast<TControleurActiviteUtilisateurControleur*>(activite.get()))
    controleur->AvantVerrouillage = nullptr;
  Noyau().SetConfirmationIdentite(nullptr);
  RetirerCommandesFenetreControleur();
  // Without a display the widgets cannot be taken down: the end of the process frees them.
  if (!FAffichagePerdu) LibererFenetreControleur(FFenetre);
  FFenetre = nullptr;
}

void TApplicationControleurFenetre::RafraichirSurInactivite() { AfficherMessagesEnAttenteControleur(); }

void TApplicationControleurFenetre::SignalerAutreControleur(const QString& AMessage) {
  TApplicationControleur::SignalerAutreControleur(AMessage);
  MettreAJourEtatFenetreControleur(FFenetre);
  AfficherMessageFenetreControleur(AMessage);
}

void TApplicationControleurFenetre::SignalerErreurReseau(const QString& AMessage) {
  TApplicationControleur::SignalerErreurReseau(AMessage);
  AfficherMessageFenetreControleur(AMessage);
}

void TApplicationControleurFenetre::SurEtatServeur() {
  if (!FAffichagePerdu) MettreAJourEtatFenetreControleur(FFenetre);
}

void TApplicationControleurFenetre::SurChangementServeur() {
  if (!FAffichagePerdu) RafraichirFenetreControleur(FFenetre);
}
