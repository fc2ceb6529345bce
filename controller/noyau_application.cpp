#include "noyau_application.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "aides_impression.h"
#include "articles_initiaux.h"
#include "avertissements_demarrage.h"
#include "chaines_controleur.h"
#include "communication_tcp_serveur.h"
#include "communication_udp.h"
#include "chemins.h"
#include "chemins_surs.h"
#include "dictionnaire_extensions.h"
#include "exceptions.h"
#include "exceptions_reseau.h"
#include "gestionnaire_utilisateurs.h"
#include "information_application.h"
#include "interlocuteur.h"
#include "interlocuteurs_reseau.h"
#include "journal_application.h"
#include "journal_evenements.h"
#include "lecture_bornee.h"
#include "controleur_activite_utilisateur.h"
#include "utilitaires_xml.h"
#include "noyau_connexion.h"
#include "noyau_droits.h"
#include "noyau_information.h"
#include "parametres_securite.h"
#include "persistance_parametres.h"
#include "profils_messagerie.h"
#include "proxies_services.h"
#include "registre.h"
#include "registre_windows.h"
#include "serveur_controleur.h"
#include "services_controleur.h"
#include "service_nt.h"
#include "services_partages.h"
#include "trace_simple.h"
#include "traces_reseau.h"
#include "transaction_base.h"
#include "service_systemd.h"
#include "signaux.h"
#include "traduction.h"
#include "utilisateur_connecte.h"

namespace {

// Why the settings file may not be read nor written, with what mends it (empty: it may be, absent
// or a plain file, not a link, of this account or root that nobody else may write to).
// Another user who could replace it from above (a folder or link of theirs on its path, or a level
// in a folder others may write into without the sticky bit) could put a file of theirs in its place
// as well: absent, it is not made there either.
QString RefusFichierParametres(const QString& AChemin) {
  struct stat etat {};
  QString raison, remede;
  const bool present = ::lstat(QFile::encodeName(AChemin).constData(), &etat) == 0;
  if (!present && errno != ENOENT)
    return Format(LireChaine(ApplicationControleur_RS_ParametresRefuses_SSS), AChemin,
                  QString::fromLocal8Bit(std::strerror(errno)),
                  Format(LireChaine(ApplicationControleur_RS_RemedeRemplacer_S), AChemin));
  if (!present) {
    // Only its path is looked at below.
  } else if (!S_ISREG(etat.st_mode)) {
    raison = LireChaine(ApplicationControleur_RS_ParametresPasUnFichier);
    remede = Format(LireChaine(ApplicationControleur_RS_RemedeRemplacer_S), AChemin);
  } else if (etat.st_uid != 0 && etat.st_uid != ::geteuid()) {
    raison = Format(LireChaine(ApplicationControleur_RS_ParametresAutreProprietaire_S),
                    plateforme::NomCompte(etat.st_uid));
    remede = Format(LireChaine(ApplicationControleur_RS_RemedeChown_SS),
                    plateforme::ArgumentShell(plateforme::NomCompte(::geteuid())), plateforme::ArgumentShell(AChemin));
    if (etat.st_mode & (S_IWGRP | S_IWOTH))
      remede += QStringLiteral(" ; ") +
                Format(LireChaine(ApplicationControleur_RS_RemedeChmod_S), plateforme::ArgumentShell(AChemin));
  } else if (etat.st_mode & (S_IWGRP | S_IWOTH)) {
    raison = Format(LireChaine(ApplicationControleur_RS_ParametresModifiableParAutres_S),
                    QStringLiteral("%1").arg(uint(etat.st_mode & 07777), 4, 8, QLatin1Char('0')));
    remede = Format(LireChaine(ApplicationControleur_RS_RemedeChmod_S), plateforme::ArgumentShell(AChemin));
  }
  if (raison.isEmpty()) {
    using plateforme::RaisonCheminNonSur;
    const plateforme::TypeRefusChemin chemin = plateforme::RefusCheminRemplacable(AChemin);
    switch (chemin.Raison) {
      case RaisonCheminNonSur::LienAutreProprietaire:
        raison = Format(LireChaine(ApplicationControleur_RS_ParametresCheminLien_SSS), chemin.Niveau, chemin.Chemin,
                        plateforme::NomCompte(chemin.Proprietaire));
        remede = Format(LireChaine(ApplicationControleur_RS_RemedeLienChemin_S), chemin.Niveau);
        break;
      case RaisonCheminNonSur::NiveauAutreProprietaire:
        raison = Format(LireChaine(ApplicationControleur_RS_ParametresCheminAutreProprietaire_SSS), chemin.Niveau,
                        chemin.Chemin, plateforme::NomCompte(chemin.Proprietaire));
        remede = LireChaine(ApplicationControleur_RS_RemedeAutreDossier);
        break;
      case RaisonCheminNonSur::DossierModifiable:
        raison = Format(LireChaine(ApplicationControleur_RS_ParametresDossierModifiable_SSS), chemin.Niveau,
                        chemin.Dossier, QStringLiteral("%1").arg(chemin.Droits & 07777, 4, 8, QLatin1Char('0')));
        // The data folder itself takes no sticky bit for a mend: the user base refuses it all the same.
        remede = QDir::cleanPath(chemin.Dossier) == QDir::cleanPath(DossierDonneesControleur())
                     ? Format(LireChaine(ApplicationControleur_RS_RemedeDossierDonnees_S),
                              plateforme::ArgumentShell(chemin.Dossier))
                     : Format(LireChaine(ApplicationControleur_RS_RemedeDossier_SS),
                              plateforme::ArgumentShell(chemin.Dossier), plateforme::ArgumentShell(chemin.Dossier));
        break;
      case RaisonCheminNonSur::Aucune:
        return QString();
    }
  }
  return Format(LireChaine(ApplicationControleur_RS_ParametresRefuses_SSS), AChemin, raison, remede);
}
// What a settings file set aside as unreadable held besides the security settings (the lock's
// delay, the mail profiles with their SMTP passwords), found in its bytes as far as they go: the
// tail of the start's notice. What cannot be told from the bytes is said as possibly lost.
QString ReglagesPerdus(const QString& AFichierMisDeCote) {
  QFile f(AFichierMisDeCote);
  const QByteArray octets = f.open(QIODevice::ReadOnly)
                                ? plateforme::LireAuPlus(f, qint64(TailleMaximaleFichierXMLMo) * 1024 * 1024)
                                : QByteArray();
  // Without its root element, the bytes say nothing of what the file held.
  const bool lisible = octets.contains("<ROOT");
  QString r;
  if (!lisible || octets.contains("<ControleurActiviteUtilisateur"))
    r += Format(LireChaine(ApplicationControleur_RS_PerteDelai_D), int(TControleurActiviteUtilisateur::DelaiDefaut));
  const int profils = int(octets.count("<PROFIL>") + octets.count("<PROFIL ") + octets.count("<PROFIL/>"));
  if (!lisible)
    r += LireChaine(ApplicationControleur_RS_PerteProfilsInconnus);
  else if (profils == 1)
    r += LireChaine(ApplicationControleur_RS_PerteProfil);
  else if (profils > 1)
    r += Format(LireChaine(ApplicationControleur_RS_PerteProfils_D), profils);
  return r;
}
// A descriptor of the process itself (-1 when the system gives none): unlike its number, which may
// be given to another process as soon as it ends, it never names anything else.
int DescripteurProcessus(qint64 APid) { return APid > 0 ? int(::syscall(SYS_pidfd_open, pid_t(APid), 0)) : -1; }
// The product code the controller announces and accepts from its peers.
const QString CodeProduitApplicationControleur = QStringLiteral("Ob");
// The journal category of the application's events.
const QString CategorieJournalApplication = CategorieJournal::Application();
// The start's and the stop's line in the journal: the short message as the information, the
// message as the detail, at level 1 (the level the category is declared with).
void JournaliserCycleApplication(const TypeChaineRessource& ACourt, const TypeChaineRessource& AMessage) {
  if (const TRef<IJournauxEvenements> journaux = GetJournauxEvenements())
    journaux->AjouterEvenement(CategorieJournalApplication, LireChaine(PrioriteInfo), LireChaine(ACourt),
                               LireChaine(AMessage), 1);
}
}  // namespace

const QStringList& TApplicationControleur::EtapesDemarrage() {
  static const QStringList etapes = {
      QStringLiteral("heritage"),       QStringLiteral("journal"),    QStringLiteral("instance"),
      QStringLiteral("mise a jour"),    QStringLiteral("titre"),      QStringLiteral("gestionnaire base"),
      QStringLiteral("fenetre"),        QStringLiteral("interlocuteurs"), QStringLiteral("base"),
      QStringLiteral("utilisateur connecte"), QStringLiteral("affichage"), QStringLiteral("activation"),
      QStringLiteral("inactivite")};
  return etapes;
}

const QStringList& TApplicationControleur::EtapesArret() {
  static const QStringList etapes = {
      QStringLiteral("arret communications"), QStringLiteral("arret securite"),  QStringLiteral("arret base"),
      QStringLiteral("arret interlocuteurs"), QStringLiteral("arret services"),  QStringLiteral("arret fenetre"),
      QStringLiteral("arret persistance"),    QStringLiteral("arret journal"),   QStringLiteral("arret heritage")};
  return etapes;
}

bool TApplicationControleur::SansFenetre(const QStringList& AArguments, const QString& ADisplay,
                                         const QString& AWayland, const QString& APlateforme) {
  for (const QString& argument : AArguments.mid(1))
    if (argument.compare(QStringLiteral("-svc"), Qt::CaseInsensitive) == 0 ||
        argument.compare(QStringLiteral("/svc"), Qt::CaseInsensitive) == 0)
      return true;
  // A platform that shows nothing is no display.
  const QString plateforme = APlateforme.section(QLatin1Char(':'), 0, 0).trimmed().toLower();
  if (plateforme == QLatin1String("offscreen") || plateforme == QLatin1String("minimal")) return true;
  if (!plateforme.isEmpty()) return false;
  return ADisplay.isEmpty() && AWayland.isEmpty();
}

void TApplicationControleur::Etape(const QString& ANom) {
  if (SurEtape) SurEtape(ANom);
}

QString TApplicationControleur::GetNomCommercial() { return LireChaine(ApplicationOb_RS_NomCommercialControleur); }

void TApplicationControleur::DeclarerServiceNT() {
  SetIdentifiantServiceNT(QStringLiteral("CTRLOb100Service"));
  SetTitreServiceNT(QStringLiteral("Ctrl Ob100"));
  SetDescriptionServiceNT(LireChaine(ApplicationControleur_RS_ServiceDescription));
  SetNomGroupeServiceNT(QStringLiteral("ORBALIS"));
}

TRef<IInformationApplication> TApplicationControleur::CreerInformationApplication() {
  return TRef<IInformationApplication>(
      Creer<TInformationApplicationOb>(QStringLiteral("CONTROLEUR"), 5, CodeProduitApplicationControleur));
}

TypeContexteAcces TApplicationControleur::ContexteDemarrage() const {
  // The program's own stop asks nobody, with or without a window: the window asked for the
  // supervisor when it closed, and a stop asked by the system (SIGTERM) is not refused.
  if (FArretEnCours) return TypeContexteAcces::ArretService;
  return FAvecFenetre ? TypeContexteAcces::Interactif : TypeContexteAcces::DemarrageService;
}

void TApplicationControleur::Demarrer() {
  Etape(EtapesDemarrage()[0]);
  TApplicationOb::Demarrer();
  // The printing library's debug switches follow the product's option sets, from their file the
  // same way (the application library does not link the printing one).
  OptionsObImpression() = TypeOptionsObImpression{};
  TOptionsWrapper::ChargerDepuisFichier<TOptionsWrapperImpressionOb>();
  Etape(EtapesDemarrage()[1]);
  qInfo("%s", qUtf8Printable(LireChaine(ApplicationControleur_RS_Lancement)));
  JournaliserCycleApplication(ApplicationControleur_RS_LancementCourt, ApplicationControleur_RS_Lancement);
  FLancementAnnonce = true;
  Etape(EtapesDemarrage()[2]);
  try {
    VerifierLancementUnique(!EstLanceCommeServiceNT(), NomLancementUnique(), 1);
  } catch (const Exception& e) {
    // The copy found is held at once, before its number may go to another process.
    const int descripteurDetenteur = EstLanceCommeServiceNT() ? DescripteurProcessus(PidAutreInstance()) : -1;
    struct TFermeture {
      int Descripteur;
      ~TFermeture() {
        if (Descripteur >= 0) ::close(Descripteur);
      }
    } fermeture{descripteurDetenteur};
    // The service shows nothing, but its refusal is written to the journal; both say which copy
    // holds the base and how to hand over.
    if (PidAutreInstance() <= 0 && !e.Message().isEmpty() &&
        e.Message() != LireChaine(ApplicationCommuneVelmora_RS_LancementUnique)) {
      // Not a copy found running: the guard itself is unusable (its message names the folder).
      JournaliserErreurApplication(e.Message());
      throw;
    }
    const TypeDetenteurControleur detenteur = DetenteurControleur(PidAutreInstance(), UidAutreInstance());
    QString raison = LireChaine(ApplicationCommuneVelmora_RS_LancementUnique) + QLatin1Char(' ') + detenteur.Texte;
    // The service refused by a copy that is not a service (a window) waits for it to end instead
    // of failing (the service manager would give up after three tries): the window hands over by
    // quitting.
    const bool attendre = EstLanceCommeServiceNT() && !detenteur.Service;
    if (attendre) raison += QLatin1Char(' ') + LireChaine(ApplicationControleur_RS_ServiceAttendFenetre);
    qWarning("%s", qUtf8Printable(raison));
    JournaliserErreurApplication(raison);
    if (!attendre) throw Exception(EstLanceCommeServiceNT() ? QString() : raison);
    plateforme::NotifierGestionnaireServices(QByteArray("STATUS=") + raison.toUtf8().replace('\n', ' '));
    fermeture.Descripteur = -1;  // the wait closes it
    if (!AttendreFinDetenteur(descripteurDetenteur)) return;
    const QString reprise = LireChaine(ApplicationControleur_RS_ServiceReprend);
    qInfo("%s", qUtf8Printable(reprise));
    JournaliserEvenementApplication(LireChaine(PrioriteInfo), reprise);
    plateforme::NotifierGestionnaireServices(QByteArray("STATUS=") + reprise.toUtf8());
    // The settings were read before the wait; the copy that held the place may have changed them
    // (the security settings, the mail profiles) and saved them as it quit. Read again now that it
    // has handed over: starting on the former values would also write them back over its own.
    ChargerParametresApplication();
  }
  // The network's traces, at the levels the registry and the option files just read give them,
  // once this copy holds the controller: a copy refused above writes nothing into the files of the
  // one that runs. They lie in the data folder, beside the base: the service may write there (its
  // program's folder is read-only under its unit), and nobody else may read it.
  // A data folder the start refuses (it stops at the base) takes no trace file either.
  if (RefusDossierDonneesControleur(DossierDonneesControleur()).isEmpty()) {
    DefinirDossierTracesProgramme(DossierDonneesControleur());
    CreerTracesReseau();
  }
  Etape(EtapesDemarrage()[3]);
  if (!EstLanceCommeServiceNT() && MiseAJourAuDemarrage()) {
    // The run's loop ends at once (a Qt quit would not end it), and the stop follows.
    DemanderTerminaison();
    return;
  }
  Etape(EtapesDemarrage()[4]);
  if (const TRef<IInformationApplication> information = GetInformationApplication())
    FTitreApplication = information->GetNomApplication();
  Etape(EtapesDemarrage()[5]);
  FInstanciateur = Creer<TInstanciateurBaseUTIObControleur>(&Evenements());
  Etape(EtapesDemarrage()[6]);
  CreerServeur();
  CreerFenetre();
  Etape(EtapesDemarrage()[7]);
  EnregistrerInterlocuteurs();
  Etape(EtapesDemarrage()[8]);
  DemarrerBase();
  Etape(EtapesDemarrage()[9]);
  // The connected-user service works over the opened base's manager.
  TSingletonDictionnaireExtensions::AjouterExtension(
      IGestionUtilisateurConnecte::IID,
      TRef<IInterface>(static_cast<IGestionUtilisateurConnecte*>(
          Creer<TGestionUtilisateurConnecte>(GetGestionNetBaseUtilisateurs().get()))));
  FUtilisateurConnecteEnregistre = true;
  // The access check reads the rights of the connected user from the opened base.
  FNoyau.SetLectureDroits(LectureDroitsBaseEnregistree());
  Etape(EtapesDemarrage()[10]);
  MontrerFenetre();
  Etape(EtapesDemarrage()[11]);
  ActiverAuDemarrage();
  Etape(EtapesDemarrage()[12]);
  FRappelInactivite = [this] { RafraichirSurInactivite(); };
  DefinirGestionnaireInactiviteSupplementaire([this] { ExecuterRappelInactivite(); });
  // Only a copy that got this far says that it started.
  EvenementDemarrage().Add(this, &TApplicationControleur::SurDemarrage);
}

TypeDetenteurControleur DetenteurControleur(qint64 APid, qint64 AUid) {
  TypeDetenteurControleur r;
  // Its command line says whether it runs as the service ("-svc", "/svc"); its environment, when
  // it may be read (the same user, or root), whether it has a display, as a window has.
  const auto lire = [APid](const char* AFichier) {
    QFile f(QStringLiteral("/proc/%1/%2").arg(APid).arg(QLatin1String(AFichier)));
    if (APid <= 0 || !f.open(QIODevice::ReadOnly)) return std::optional<QList<QByteArray>>();
    return std::optional<QList<QByteArray>>(f.read(256 * 1024).split('\0'));
  };
  const std::optional<QList<QByteArray>> ligne = lire("cmdline");
  QStringList arguments;
  if (ligne)
    for (const QByteArray& a : *ligne) {
      arguments << QString::fromLocal8Bit(a);
      if (a.size() == 4 && (a[0] == '-' || a[0] == '/') && a.mid(1).toLower() == "svc") r.Service = true;
    }
  if (const std::optional<QList<QByteArray>> environnement = lire("environ"); environnement && !r.Service) {
    QHash<QByteArray, QString> variables;
    for (const QByteArray& v : *environnement)
      if (const qsizetype egal = v.indexOf('='); egal > 0) variables.insert(v.left(egal), QString::fromLocal8Bit(v.mid(egal + 1)));
    r.Fenetre = !TApplicationControleur::SansFenetre(arguments, variables.value("DISPLAY"), variables.value("WAYLAND_DISPLAY"),
                                                     variables.value("QT_QPA_PLATFORM"));
  }
  const passwd* utilisateur = AUid >= 0 ? ::getpwuid(uid_t(AUid)) : nullptr;
  const QString nom = utilisateur && utilisateur->pw_name ? QString::fromLocal8Bit(utilisateur->pw_name)
                                                          : (AUid >= 0 ? QString::number(AUid) : QStringLiteral("?"));
  const QString unite = TApplicationVelmora::GetIdentifiantServiceNT();
  if (r.Service)
    r.Texte = Format(LireChaine(ApplicationControleur_RS_BaseTenueParService_DSS), int64_t(APid), unite, unite);
  else if (r.Fenetre)
    r.Texte = Format(LireChaine(ApplicationControleur_RS_BaseTenueParFenetre_SD), nom, int64_t(APid));
  else
    r.Texte = Format(LireChaine(ApplicationControleur_RS_BaseTenueParAutre_SD), nom, int64_t(APid));
  return r;
}

bool TApplicationControleur::AttendreFinDetenteur(int ADescripteur) {
  // The holder's end is watched (a retry of the guard would bring the window forward each time);
  // a stop asked meanwhile (SIGTERM) ends the wait and the start. It is watched through a
  // descriptor taken as soon as it was found: a process that happened to get its number once it
  // ended (anyone's) would otherwise keep the service waiting as long as that process lives.
  // The service manager ends a start that has not said it is ready within its start delay (and
  // gives the service up after three such ends): while it waits, the service asks for more time,
  // well before each extension runs out.
  QElapsedTimer depuisProlongation;
  const auto prolonger = [&depuisProlongation] {
    if (depuisProlongation.isValid() && depuisProlongation.elapsed() < 10000) return;
    plateforme::NotifierGestionnaireServices("EXTEND_TIMEOUT_USEC=30000000");
    depuisProlongation.start();
  };
  int descripteur = ADescripteur;
  for (;;) {
    prolonger();
    const qint64 pid = PidAutreInstance();
    const auto enVie = [pid, descripteur] {
      if (descripteur >= 0) {
        pollfd p{descripteur, POLLIN, 0};
        return ::poll(&p, 1, 0) == 0;
      }
      return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
    };
    while (!TApplicationPlateforme::Terminated() && enVie()) {
      prolonger();
      QEventLoop boucle;
      QTimer::singleShot(500, &boucle, &QEventLoop::quit);
      boucle.exec();
    }
    if (descripteur >= 0) ::close(descripteur);
    descripteur = -1;
    if (TApplicationPlateforme::Terminated()) return false;
    try {
      VerifierLancementUnique(false, NomLancementUnique(), 1);
      return true;
    } catch (const Exception&) {
      descripteur = DescripteurProcessus(PidAutreInstance());
      // Another copy took the place meanwhile (or the guard failed): wait for it in turn, never
      // in a busy loop.
      QEventLoop boucle;
      QTimer::singleShot(1000, &boucle, &QEventLoop::quit);
      boucle.exec();
    }
  }
}

QString TApplicationControleur::DossierJournal() const {
  if (!qEnvironmentVariableIsEmpty("APPDATA")) return DossierDonneesApplication();
  return DossierDonneesControleur() + QLatin1Char('/');
}

void TApplicationControleur::Initialiser() {
  // Before the journal, the settings or the base open anything in the data folder: the data an
  // earlier version kept in the program's folder go there (or stay, and are used, where they are).
  if (CompteurInitialisation() == 0) FDeplacementDonnees = PreparerDossierDonneesControleur();
  TApplicationOb::Initialiser();
  if (CompteurInitialisation() != 1) return;
  // A data folder the start refuses (another user's, one others may write to or replace from above)
  // stops it at the base, with the reason and its mend: nothing is written there meanwhile, the
  // journal's file included when it lies there (its events still go to the system's log).
  if (!RefusDossierDonneesControleur(DossierDonneesControleur()).isEmpty() &&
      QDir::cleanPath(DossierJournal()) == QDir::cleanPath(DossierDonneesControleur()))
    if (const TRef<IJournauxEvenements> journaux = GetJournauxEvenements()) journaux->SetJournalActif(GJE_HTML, false);
  // Said once the journal's categories are declared (the start declares them): the file journal
  // drops the events of a category it does not know yet.
  if (const QString deplacement = FDeplacementDonnees.Texte(); !deplacement.isEmpty()) {
    JournaliserDesQuePossible(CategorieJournalApplication,
                              LireChaine(FDeplacementDonnees.Issue == TypeDeplacementDonneesControleur::Deplace
                                             ? PrioriteInfo
                                             : PrioriteErreur),
                              deplacement, QString(), false);
    // The data are no longer where the administrator knew them (or stay where they were): he is
    // told at once, on standard error, and by the window once it is up.
    AjouterAvertissementDemarrage(deplacement);
  }
  ChargerParametresApplication();
  // A registry root refused as one another user could steer: its values, the server's ports among
  // them, are the defaults for this run; said as the start's notices are, with what mends it.
  // Not when the start is to stop at a refused data folder: nothing comes into force then.
  if (RefusDossierDonneesControleur(DossierDonneesControleur()).isEmpty())
    for (const plateforme::RacineRegistre racine : {plateforme::RacineRegistre::Machine, plateforme::RacineRegistre::Utilisateur})
      if (const QString refus = TexteRacineRegistreNonSure(racine); !refus.isEmpty())
        AjouterAvertissementDemarrage(refus, !RacineRefuseeDiteSurSortieErreur(racine));
}

void TApplicationControleur::ChargerParametresApplication() {
  // The application's settings file (the security settings, the mail profiles and the lock's delay
  // keep their sections there), able to take over the newest earlier version's settings: the
  // program's name with ".xcfg", in the data folder beside the user base.
  const TRef<IRecuperateurConfiguration> recuperateur(
      static_cast<IRecuperateurConfiguration*>(Creer<TRecuperateurConfiguration>()));
  const QString fichierParametres = QDir(DossierDonneesControleur()).filePath(NomFichierParametresControleur());
  TSingletonDictionnaireExtensions::SupprimerExtension(IPersistanceParametresApplicatif::IID);
  // A file another local user made or may change could lower the security settings: it is neither
  // read nor replaced, and the program runs on the built-in settings. The settings are still held
  // over that file, so that every change of them is refused as not saved (taken, it would be lost
  // at the next start without a word); the refusal is said as the start's notices are, with what
  // it costs and how to mend it.
  // In a data folder the start refuses, the file is held the same way (nothing is read nor written
  // there), but nothing is said of it: the start stops at the base with the folder's reason and its
  // mend, and no default settings come into force.
  const QString refusDossier = RefusDossierDonneesControleur(DossierDonneesControleur());
  const QString refus = refusDossier.isEmpty() ? RefusFichierParametres(fichierParametres) : refusDossier;
  const TRef<TPersistanceParametresApplicatif> parametres(
      Creer<TPersistanceParametresApplicatif>(fichierParametres, recuperateur, refus));
  TSingletonDictionnaireExtensions::AjouterExtension(
      IPersistanceParametresApplicatif::IID,
      TRef<IInterface>(static_cast<IPersistanceParametresApplicatif*>(parametres.get())));
  if (!refus.isEmpty()) {
    // Read again after a hand-over (the waiting service): said once. Standard error has it from the
    // notice: the journal alone takes it here.
    if (refusDossier.isEmpty() && !AvertissementsDemarrage().contains(TexteLigneTrace(refus))) {
      JournaliserDesQuePossible(CategorieJournal::Securite(), LireChaine(PrioriteErreur), refus, QString(),
                                false);
      AjouterAvertissementDemarrage(refus);
    }
  } else if (!parametres->FichierMisDeCote().isEmpty()) {
    // An unreadable settings file was set aside: every setting it held is back to its default.
    // Said as the base's damage is: in the "Sécurité" journal, on standard error and in the
    // window's box of start-up notices, with what was lost.
    const QString texte = Format(LireChaine(ApplicationControleur_RS_ParametresMisDeCote_SSSS), fichierParametres,
                                 parametres->RaisonMiseDeCote(), parametres->FichierMisDeCote(),
                                 ReglagesPerdus(parametres->FichierMisDeCote()));
    JournaliserDesQuePossible(CategorieJournal::Securite(), LireChaine(PrioriteWarning), texte, QString(),
                              false);
    AjouterAvertissementDemarrage(texte);
  }
  // The inactivity watcher over these settings (the lock's delay), stopped: the window starts it
  // when a user unlocks it.
  if (FControleurActivite) FControleurActivite->Arreter();
  FControleurActivite = TRef<IControleurActiviteUtilisateur>(
      static_cast<IControleurActiviteUtilisateur*>(Creer<TControleurActiviteUtilisateurControleur>(this, 180)));
  TSingletonDictionnaireExtensions::SupprimerExtension(IControleurActiviteUtilisateur::IID);
  TSingletonDictionnaireExtensions::AjouterExtension(IControleurActiviteUtilisateur::IID,
                                                     TRef<IInterface>(FControleurActivite.get()));
}

TControleurActiviteUtilisateurControleur::TControleurActiviteUtilisateurControleur(TApplicationControleur* AApplication,
                                                                                   int32_t ADelai, TypeHorloge AHorloge)
    // The delay may be set in the application's settings file ("ControleurActiviteUtilisateur/Delai").
    : TControleurActiviteUtilisateur(GetPersistanceParametresApplicatif(), ADelai, std::move(AHorloge)),
      FApplication(AApplication) {}

void TControleurActiviteUtilisateurControleur::Verrouiller() {
  Arreter();
  if (AvantVerrouillage) AvantVerrouillage();
  if (!FApplication || FDeconnexionEnAttente) return;
  // Nothing else here: the log-out waits for the next idle moment, once the closed windows are gone.
  FRappelSauve = FApplication->RappelInactivite();
  FDeconnexionEnAttente = true;
  FApplication->SetRappelInactivite([this] { DeconnecterUtilisateur(); });
}

void TControleurActiviteUtilisateurControleur::DeconnecterUtilisateur() {
  if (!FDeconnexionEnAttente) return;
  FDeconnexionEnAttente = false;
  FApplication->Noyau().SetUtilisateurConnecte(0);
  FApplication->SetRappelInactivite(std::move(FRappelSauve));
  FRappelSauve = nullptr;
}

QString TApplicationControleur::AvisBaseDuService() {
  if (::geteuid() == 0) return QString();
  const passwd* utilisateur = ::getpwuid(::geteuid());
  return Format(LireChaine(ApplicationControleur_RS_BaseDuService_SSS), DossierDonneesMachineControleur(),
                utilisateur && utilisateur->pw_name ? QString::fromLocal8Bit(utilisateur->pw_name)
                                                    : QString::number(::geteuid()),
                DossierDonneesControleur());
}

bool TApplicationControleur::AvantInstallationServiceNT(QString& AMessage) {
  AMessage.clear();
  if (::geteuid() != 0) {
    AMessage = AvisBaseDuService();
    return true;
  }
  const QString service = DossierDonneesMachineControleur();
  const QStringList anciens = AnciensDossiersDonneesControleur();
  // This very program holds its base open in an earlier folder (its move failed at start): it
  // cannot move it from under itself.
  if (GetGestionNetBaseUtilisateurs() && anciens.contains(DossierDonneesControleur())) {
    AMessage = Format(LireChaine(ApplicationControleur_RS_BaseOuverteAilleurs_SS), DossierDonneesControleur(), service);
    return false;
  }
  const TypeDeplacementDonneesControleur deplacement = DeplacerDonneesControleur(anciens, service);
  AMessage = deplacement.Texte();
  if (!AMessage.isEmpty())
    JournaliserEvenementApplication(
        LireChaine(deplacement.Issue == TypeDeplacementDonneesControleur::Deplace ? PrioriteInfo : PrioriteErreur),
        AMessage);
  if (deplacement.Issue == TypeDeplacementDonneesControleur::Echec) {
    AMessage = Format(LireChaine(ApplicationControleur_RS_ServiceNonInstalleDonnees_S), AMessage);
    return false;
  }
  return true;
}

void TApplicationControleur::ArretDemandeParSignal(int ASignal) {
  // Only once: a repeated signal while the stop runs changes nothing.
  if (!FArretSignale) {
    FArretSignale = true;
    const QString texte = Format(LireChaine(ApplicationControleur_RS_ArretSignal_S), plateforme::NomSignal(ASignal));
    qInfo("%s", qUtf8Printable(texte));
    JournaliserEvenementApplication(LireChaine(PrioriteInfo), texte);
  }
  TApplicationOb::ArretDemandeParSignal(ASignal);
}

void TApplicationControleur::SurDemarrage(TObject*) {
  qInfo("%s", qUtf8Printable(LireChaine(ApplicationControleur_RS_Demarree)));
}

void TApplicationControleur::GererException(std::exception_ptr AException) {
  try {
    if (AException) std::rethrow_exception(AException);
  } catch (const std::exception& e) {
    JournaliserErreurApplication(QString::fromUtf8(e.what()));
  } catch (...) {
  }
  TApplicationOb::GererException(AException);
}

void TApplicationControleur::SignalerAutreControleur(const QString& AMessage) { JournaliserErreurApplication(AMessage); }

void TApplicationControleur::SignalerErreurReseau(const QString& AMessage) {
  qWarning("%s", qUtf8Printable(AMessage));
  JournaliserErreurApplication(AMessage);
}

// The server component as the main window sets it up: its settings, its vetoes through the core's
// access check, the rival-controller rule, then the connection settings of the registry.
void TApplicationControleur::CreerServeur() {
  FServeur = Creer<TVmServeurLicences>();
  FServeur->SetGenreProcess(GP_Serveur);
  FServeur->SetGenreProduit(PVM_Ob);
  FServeur->SetCodeProduit(CodeProduitApplicationControleur);
  FServeur->SetTemporisationTcpActive(false);
  // The host record peers ask for: the product and its version, from the application information.
  FServeur->RemplirHost = [](int32_t, TypeEnvoiHostServeur& AHost) {
    RemplirHostInformationApplication(GetInformationApplication().get(), AHost);
  };
  FServeur->SurDemandeActivationTcp = [this](TCommunicationIp*) {
    return FNoyau.VerifierAcces(ContexteDemarrage(), true, 0, true);
  };
  FServeur->SurDemandeDesactivationTcp = [this](TCommunicationIp*) {
    return FNoyau.VerifierAcces(ContexteDemarrage(), true, 0, true);
  };
  FServeur->SurActivationTcp = [this](TCommunicationIp*) { SurEtatServeur(); };
  FServeur->SurDesactivationTcp = [this](TCommunicationIp*) { SurEtatServeur(); };
  for (TSurChangementBaseUtilisateurs* changement :
       {&FServeur->SurChangementUtilisateur, &FServeur->SurChangementGroupeUtilisateurs,
        &FServeur->SurChangementProfilServeur, &FServeur->SurChangementAffectationUtilisateur})
    *changement = [this](TypeGenreModif, uint32_t) { SurChangementServeur(); };
  FServeur->SurChangementClientsConnectes = [this](uint32_t, TypeGenreChangementClientsConnectes, uint32_t) {
    SurChangementServeur();
  };
  FServeur->SetSurDetectionServeurPresent([this](const sockaddr_in& AAdresse, const TypeClientIP&) {
    // Another controller answered our start-up request from the same port and proved itself over
    // TCP (the server component checks that; a datagram alone never gets here). The port in use:
    // the settings may have replaced the default given first.
    const QString port = FServeur->GetPortUdp();
    FServeur->DesactiverCommunications(MDA_Silencieux, TVmClientServeur::MasqueUdp | TVmClientServeur::MasqueTcp,
                                       true);
    SignalerAutreControleur(
        Format(LireChaine(FormServeurLicences_RS_AutreControleur_SS), TCommunicationIp::AdresseEnTexte(AAdresse), port));
  });
  // The saved ports and UDP option; the window starts with the saved auto-lock switch.
  FNoyau.VerrouillageAutomatiqueEnregistre = ChargerConnexionControleur(*FServeur, true);
  // The one IPv4 address both transports listen on, when the environment names one: copies that
  // run side by side on one machine, each on its own loopback address, for tests. By default every
  // address: the stations' broadcast presence requests reach only a socket bound to all of them.
  const QString adresseEcoute = qEnvironmentVariable("ORB_ADRESSE_ECOUTE").trimmed();
  if (!adresseEcoute.isEmpty()) {
    if (TCommunicationTcpServeur* tcp = FServeur->GetTransportTcp()) tcp->SetAdresseLocale(adresseEcoute);
    if (TCommunicationUdpServeur* udp = FServeur->GetTransportUdp()) udp->SetAdresseLocale(adresseEcoute);
  }
  // The user base finds the server here: the base-loading commands and the server-profile service
  // (the locator's references never free it).
  TSingletonDictionnaireExtensions::AjouterExtension(IServeur::IID, TRef<IInterface>(static_cast<IServeur*>(FServeur)));
  TSingletonDictionnaireExtensions::AjouterExtension(
      IConnexionsProfilsServeur::IID, TRef<IInterface>(static_cast<IConnexionsProfilsServeur*>(FServeur)));
  FServeurEnregistre = true;
}

void TApplicationControleur::EnregistrerInterlocuteurs() {
  const TRef<IGestionnaireInterlocuteurs> interlocuteurs = GetGestionnaireInterlocuteurs();
  if (!interlocuteurs) return;
  for (const int32_t numero : {2, TVmServeur::NumeroInterlocuteurDiffusion, 4}) {
    // Interlocutor 8 carries the services the controller publishes to its peers, on a server list
    // that offers their proxies: the published-base service of the user base (added once the base
    // is open) and the mail-profiles service.
    std::unique_ptr<TListeProxiesServicesInvocables> liste;
    if (numero == TVmServeur::NumeroInterlocuteurDiffusion)
      liste = std::make_unique<TListeProxiesServicesApplicatifServeur>();
    TRef<IInterlocuteur> interlocuteur = CreerInterlocuteurDiffusionTCP(numero, FServeur, std::move(liste));
    interlocuteurs->Enregistrer({numero}, interlocuteur.get());
  }
  FInterlocuteursEnregistres = true;
}

// The user base opened or created with its initial articles, then the mail profiles published.
void TApplicationControleur::DemarrerBase() {
  FBaseDemarree = true;
  // What is wrong, when the data folder tells it (room, rights, owner, mode), is said with the
  // message: on standard error without a window, in the window's box with one.
  QString raison;
  // The reason names folders and files: their control characters are shown escaped (one line).
  if (!DemarrerBaseUtilisateurs(FInstanciateur.get(), &Evenements(), &raison))
    throw Exception(raison.isEmpty() ? LireChaine(ApplicationControleur_RS_ProblemeFichierProfils)
                                     : LireChaine(ApplicationControleur_RS_ProblemeFichierProfils) +
                                           QStringLiteral(" : ") + TexteLigneTrace(raison));
  FBaseOuverte = true;
  // A change that can no longer be made durable stops the program the same way, whoever made it
  // (a peer, the window's import, a screen): journalled, said, and ended with its storage status.
  DefinirArretStockage([](const QString& ARaison) { ArreterSurPanneStockage(ARaison); });
  const TRef<IGestionNetBaseUtilisateurs> gestion = GetGestionNetBaseUtilisateurs();
  QString erreur;
  // A base that nobody could administer is not opened (the reason is journalled).
  if (!gestion || !VerifierArticlesInitiaux(gestion->GetBaseXi(), erreur))
    throw Exception(erreur.isEmpty() ? LireChaine(ApplicationControleur_RS_ProblemeFichierProfils) : erreur);
  // The mail profiles, published on the services' interlocutor; their passwords go only to trusted
  // server peers.
  DemarrerProfilsMessagerie(GetPersistanceParametresApplicatif().get());
  FProfilsMessagerieDemarres = true;
  DefinirTestServeurAppelantProfils([serveur = FServeur](int32_t AIdentConnexion) {
    TypeClientIP client;
    return serveur && static_cast<IOperationsServeur*>(serveur)->LireClient(AIdentConnexion, client) &&
           PairDeConfiance(client) && serveur->PorteurDeConfiance(client);
  });
}

// The security settings applied to the blacklist and the limiter, then the transports started
// (their vetoes ask the core: as a service the start passes, in the window the supervisor is asked).
void TApplicationControleur::ActiverAuDemarrage() {
  FSecurite = Creer<TParametreSecuriteClientServeur>(GetPersistanceParametresApplicatif(), true);
  FSecurite->AttacherProtections(FServeur->GetBlackListe(), FServeur->GetLimitationDemandeDePresence());
  FSecurite->Recharger();
  FSecurite->SetDossierProgramme(DossierDonneesControleur());
  FSecurite->SetNomDossierJournal(QStringLiteral("journaux"));
  FSecurite->SetNomSousDossierJournal(QStringLiteral("connexions_controleur"));
  FSecurite->ActualiserTimerJournal();
  // The settings as the start wrote them: with a settings file refused, no later change of them
  // may be taken as saved.
  if (auto* parametres = dynamic_cast<TPersistanceParametresApplicatif*>(GetPersistanceParametresApplicatif().get()))
    parametres->TerminerDemarrage();
  if (FServeur->GetPoigneeMain()) FServeur->GetPoigneeMain()->RechargerCles();
  // A network failure (a port taken, a name unknown) is reported; the server stays stopped and the
  // start goes on: the administrator may start it again from the window.
  try {
    FServeur->ActiverSelonOptions();
  } catch (const EExceptionReseau& e) {
    SignalerErreurReseau(e.Message());
  }
  TerminerActivationFenetre();
}

void TApplicationControleur::Terminer() {
  FArretEnCours = true;
  // The service asked to stop by the service manager (SIGTERM: the session or the system ends)
  // saves the connection settings first, as the window does when it closes.
  if (EstLanceCommeServiceNT() && ServiceNTVelmora()->ArretEnCours() && FServeur)
    EnregistrerConnexionControleur(FServeur, FNoyau.VerrouillageAutomatiqueEnregistre);
  // The operator is logged out first, and nobody is asked anything any more: from now on nobody
  // acts at the window (the server's veto lets the program's own stop go, and the window, told of
  // the access, asks no password for its screen).
  FNoyau.SetConfirmationIdentite(nullptr);
  FNoyau.SetUtilisateurConnecte(0);
  // 1. The server stops first (its connections closed, the peers told with the ordinary cause of a
  // stop), under its veto.
  Etape(EtapesArret()[0]);
  if (FServeur) FServeur->DesactiverCommunications(MDA_Aucun, 0, false);
  // 2. The security settings.
  Etape(EtapesArret()[1]);
  FSecurite = nullptr;
  // 3. The base closed without writing; the mail profiles withdrawn first (they are published on
  // the base's interlocutor).
  Etape(EtapesArret()[2]);
  if (FProfilsMessagerieDemarres) {
    FProfilsMessagerieDemarres = false;
    DefinirTestServeurAppelantProfils(nullptr);
    ArreterProfilsMessagerie();
  }
  if (FBaseDemarree) {
    FBaseDemarree = false;
    ArreterBaseUtilisateurs();
    DefinirArretStockage(nullptr);
  }
  FInstanciateur = nullptr;
  // 4. The interlocutors.
  Etape(EtapesArret()[3]);
  if (FInterlocuteursEnregistres) {
    FInterlocuteursEnregistres = false;
    if (const TRef<IGestionnaireInterlocuteurs> interlocuteurs = GetGestionnaireInterlocuteurs())
      interlocuteurs->Vider();
  }
  // 5. The services, in order.
  Etape(EtapesArret()[4]);
  if (FUtilisateurConnecteEnregistre) {
    FUtilisateurConnecteEnregistre = false;
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionUtilisateurConnecte::IID);
  }
  if (FServeurEnregistre) {
    FServeurEnregistre = false;
    TSingletonDictionnaireExtensions::SupprimerExtension(IConnexionsProfilsServeur::IID);
    TSingletonDictionnaireExtensions::SupprimerExtension(IServeur::IID);
  }
  // 6. The window, then the server it owns.
  Etape(EtapesArret()[5]);
  LibererFenetre();
  if (FServeur) {
    FServeur->Liberer();
    FServeur = nullptr;
  }
  // 7. The settings persistence.
  Etape(EtapesArret()[6]);
  if (CompteurInitialisation() == 1)
    TSingletonDictionnaireExtensions::SupprimerExtension(IPersistanceParametresApplicatif::IID);
  // 8. The journal.
  Etape(EtapesArret()[7]);
  if (CompteurInitialisation() == 1) {
    EvenementDemarrage().Remove(this, &TApplicationControleur::SurDemarrage);
    if (FLancementAnnonce) {
      qInfo("%s", qUtf8Printable(LireChaine(ApplicationControleur_RS_Arret)));
      JournaliserCycleApplication(ApplicationControleur_RS_ArretCourt, ApplicationControleur_RS_Arret);
    }
  }
  FLancementAnnonce = false;
  // 9. The framework's stop.
  Etape(EtapesArret()[8]);
  DefinirGestionnaireInactiviteSupplementaire({});
  FRappelInactivite = nullptr;
  if (FControleurActivite) {
    FControleurActivite->Arreter();
    TSingletonDictionnaireExtensions::SupprimerExtension(IControleurActiviteUtilisateur::IID);
    FControleurActivite = nullptr;
  }
  TApplicationOb::Terminer();
  // A start that stopped before its base was opened leaves no data folder it made (empty).
  if (CompteurInitialisation() == 0 && !FBaseOuverte) RetirerDossierDonneesCreeVide();
  FArretEnCours = false;
}
