#include "gestionnaire_utilisateurs.h"

#include "avertissements_demarrage.h"
#include "chemins.h"
#include "dictionnaire_extensions.h"
#include "exceptions.h"
#include "fichier_base.h"
#include "fichier_reseau.h"
#include "fichiers_net_base.h"
#include "flux_fichier.h"
#include "format.h"
#include "journal_evenements.h"
#include "journal_evenements_systeme.h"
#include "journal_application.h"
#include "net_base_utilisateurs.h"
#include "net_database_formatter.h"
#include "net_formatter.h"
#include "net_tables_utilisateurs.h"
#include "pile_gestion_message_simple.h"
#include "resultat.h"
#include "services_controleur.h"
#include "tables_utilisateurs.h"
#include "temoin_import.h"
#include "transaction_base.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString NomSansDossier(const QString& AChemin) { return QFileInfo(AChemin).fileName(); }

void Journaliser(const QString& APriorite, const QString& AInfos, const QString& ADetail) {
  if (const TRef<IJournauxEvenements> journaux = GetJournauxEvenements()) {
    journaux->AjouterEvenement(CategorieJournal::Base(), APriorite, AInfos, ADetail, 0);
    return;
  }
  qWarning("%s %s", qUtf8Printable(AInfos), qUtf8Printable(ADetail));
}

// The message of an open failure: journalled (with the reader's own message as detail), and shown
// through the message service (which a program without a screen writes to its journal too).
void SignalerErreur(const QString& ATexte, const QString& ACause) {
  Journaliser(LireChaine(PrioriteErreur), ATexte, ACause);
  AfficherMessageSimple(true, ATexte, QString(), GMS_InformationOk, GMS_BoutonFermer);
}

// Keeps AFichier as it is under a fresh name beside it, never over an existing entry (a dangling
// link included); the name of the copy, empty when none could be made.
QString GarderCopieArticlesRefuses(const QString& AFichier) {
  for (int i = 0; i < 100; ++i) {
    const QString nom = i == 0 ? AFichier + QString::fromLatin1(ExtensionCopieArticlesRefuses)
                               : AFichier + QStringLiteral(".erreur.%1.bak").arg(i);
    const auto pris = [&nom] { return QFileInfo::exists(nom) || QFileInfo(nom).isSymLink(); };
    if (pris()) continue;
    if (CopierFichier(AFichier, nom, false)) return nom;
    if (!pris()) return QString();  // a real failure, not a name taken meanwhile
  }
  return QString();
}

// Whether a file beside the base may be read as one of its copies or restore steps: a regular file
// (not a link) of the program's user that nobody else may write. Another account's file, or one
// others may change, may have been put there to be taken back as the base.
bool EstFichierPropre(const QFileInfo& AInfo) {
  struct stat etat {};
  if (::lstat(QFile::encodeName(AInfo.absoluteFilePath()).constData(), &etat) != 0) return false;
  return S_ISREG(etat.st_mode) && etat.st_uid == ::geteuid() && (etat.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Entries of AInfos ordered the newest first by ADate; a date ahead of the clock (given while the
// clock was ahead) is older than every date up to now. (For what people read: the empty files set
// aside; the kept copies go by the generation they carry.)
template <class F>
void TrierRecentesDAbord(QFileInfoList& AInfos, F&& ADate) {
  const QDateTime maintenant = QDateTime::currentDateTimeUtc();
  std::stable_sort(AInfos.begin(), AInfos.end(), [&](const QFileInfo& a, const QFileInfo& b) {
    const QDateTime da = ADate(a), db = ADate(b);
    const bool avanceA = da > maintenant, avanceB = db > maintenant;
    if (avanceA != avanceB) return avanceB;
    return da > db;
  });
}

// The kept copies of a base file that may take its place ("<name>.bak" and "<name>.….bak", the
// program's own), the newest first: by the generation each carries (never by a date, which a clock
// set wrong or a copy of the folder may have changed); those of earlier versions, without one,
// after them (TNetFichierParametresUtilisateurs::TrierCopiesRecentesDAbord).
QStringList CopiesBakRecentesDAbord(const QString& AFichier) {
  const QFileInfo info(AFichier);
  QStringList noms;
  const QFileInfoList entrees =
      QDir(info.absolutePath()).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
  for (const QFileInfo& entree : entrees)
    if (entree.fileName().startsWith(info.fileName() + QLatin1Char('.')) &&
        entree.fileName().endsWith(QLatin1String(".bak")) && entree.size() > 0 && EstFichierPropre(entree))
      noms.append(entree.absoluteFilePath());
  TNetFichierParametresUtilisateurs::TrierCopiesRecentesDAbord(noms);
  return noms;
}

void JournaliserSecurite(const QString& APriorite, const QString& AInfos, const QString& ADetail) {
  if (const TRef<IJournauxEvenements> journaux = GetJournauxEvenements()) {
    journaux->AjouterEvenement(CategorieJournal::Securite(), APriorite, AInfos, ADetail, 0);
    return;
  }
  qWarning("%s %s", qUtf8Printable(AInfos), qUtf8Printable(ADetail));
}

// Raises the error a stream read left without raising.
void LeverErreurLecture(const TRef<IErreur>& AErreur) {
  if (AErreur) throw EExceptionLectureStream(TRef<IResultat>(AErreur));
}

// A length-prefixed binary formatter over a stream, freed with the scope.
struct TFormatterFlux {
  explicit TFormatterFlux(TStream* AFlux) : F(Creer<TBinaryFormatterWithSize>(TEncoding::UTF8, true, AFlux, false)) {}
  ~TFormatterFlux() { F->Liberer(); }
  TFormatterFlux(const TFormatterFlux&) = delete;
  TFormatterFlux& operator=(const TFormatterFlux&) = delete;
  TBinaryFormatterWithSize* F;
};

// Frees a formatter (not counted) at the end of a step.
struct TLibererFormatter {
  void operator()(TObjetInterfacable* AObjet) const { AObjet->Liberer(); }
};
using TFormatterTenu = std::unique_ptr<TBinaryFormatter, TLibererFormatter>;
TFormatterTenu FormatterSur(TStream* AFlux) {
  return TFormatterTenu(Creer<TBinaryFormatter>(TEncoding::UTF8, true, AFlux, false));
}

TBaseXiUtilisateurs* CommeBaseXiUtilisateurs(TBaseXi* ABaseXi) { return dynamic_cast<TBaseXiUtilisateurs*>(ABaseXi); }

// Frees a pair made by the instantiator (the network base first: it works over the tables).
void LibererCouple(TBaseXi* ABaseXi, TNetBase* ANetBase) {
  if (ANetBase) {
    try {
      ANetBase->Fermer();
    } catch (...) {
    }
    ANetBase->Liberer();
  }
  delete ABaseXi;
}

// The in-memory base made of the pair from the instantiator; raises when the pair is not a user base.
void PrendreCouple(const TypeCoupleBaseXiNetBase& ACouple, TBaseXiUtilisateurs*& ABaseXi, TNetBaseUtilisateurs*& ANetBase) {
  auto* netBase = dynamic_cast<TNetBaseUtilisateurs*>(ACouple.NetBase ? ACouple.NetBase->GetObjetNetBase() : nullptr);
  TBaseXiUtilisateurs* baseXi = CommeBaseXiUtilisateurs(ACouple.BaseXi);
  if (!netBase || !baseXi) {
    LibererCouple(ACouple.BaseXi, dynamic_cast<TNetBase*>(ACouple.NetBase ? ACouple.NetBase->GetObjetNetBase() : nullptr));
    throw EInvalidOperation(QStringLiteral("TGestionBaseUtilisateurs: the instantiator made no user base"));
  }
  ABaseXi = baseXi;
  ANetBase = netBase;
}

// Opens an existing file into ANetBase with the modes (none: the base's defaults); false with the
// error text (and in ACause, when given, the reader's own message) when it fails. Refused articles
// go to AArticlesRefuses when given, else to the journal.
bool OuvrirFichierSurBase(TNetBaseUtilisateurs* ANetBase, const QString& AFichier,
                          const std::vector<TypeModeOuvertureFichier>& AModes, QString& AErreur, QString* ACause,
                          QString* AArticlesRefuses) {
  AErreur.clear();
  if (ACause) ACause->clear();
  if (AArticlesRefuses) AArticlesRefuses->clear();
  if (!ANetBase) {
    AErreur = Format(LireChaine(ImplGestionBaseUtilisateurs_RS_LectureImpossible_S), NomSansDossier(AFichier));
    return false;
  }
  TRef<IErreur> erreur;
  try {
    ANetBase->Ouvrir(AFichier, AModes, erreur);
  } catch (const EExceptionVerrouillageFichier& e) {
    const TRef<IResultat> resultat = const_cast<EExceptionVerrouillageFichier&>(e).GetResultat();
    AErreur = resultat ? resultat->GetMessage() : e.Message();
    return false;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    AErreur = Format(LireChaine(ImplGestionBaseUtilisateurs_RS_LectureImpossible_S), NomSansDossier(AFichier));
    if (ACause) *ACause = MessageException(e);
    return false;
  }
  // The reading went on past the articles it refused; they are not in the tables.
  if (erreur) {
    const QString detail = FormaterResultat(erreur.get());
    if (AArticlesRefuses)
      *AArticlesRefuses = detail.isEmpty() ? QStringLiteral("?") : detail;
    else
      Journaliser(LireChaine(PrioriteErreur),
                  Format(LireChaine(ImplGestionBaseUtilisateurs_RS_ArticlesRefuses_S), NomSansDossier(AFichier)),
                  detail);
  }
  return true;
}

// A name beside AFichier that nothing has yet (a dangling link counts as taken): AFichier, then
// APartie, then AFin; "-1", "-2" ... go before AFin when the plain name is taken. Empty when none.
QString NomLibreRemplacement(const QString& AFichier, const QString& APartie, const QString& AFin) {
  for (int i = 0; i < 1000; ++i) {
    const QString nom = AFichier + APartie + (i == 0 ? QString() : QStringLiteral("-%1").arg(i)) + AFin;
    if (!QFileInfo::exists(nom) && !QFileInfo(nom).isSymLink()) return nom;
  }
  return QString();
}

// The empty base files set aside beside AFichier ("<name>.vide-<date>"), the program's own, the
// newest first.
QStringList MisesDeCoteVides(const QString& AFichier) {
  const QFileInfo info(AFichier);
  QFileInfoList entrees;
  for (const QFileInfo& entree :
       QDir(info.absolutePath())
           .entryInfoList({info.fileName() + QString::fromLatin1(DebutNomMiseDeCoteVide) + QLatin1Char('*')},
                          QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name))
    if (EstFichierPropre(entree)) entrees.append(entree);
  TrierRecentesDAbord(entrees, [](const QFileInfo& AInfo) { return AInfo.lastModified().toUTC(); });
  QStringList noms;
  for (const QFileInfo& entree : entrees) noms.append(entree.absoluteFilePath());
  return noms;
}

// What a process cut short may leave beside the base AFichier, each a whole copy of it: the
// temporary file of a copy or of a compaction (".<name>[.…].<hex>.tmp", a second dot before it
// for a temporary of a hidden file), a restore's new base not yet renamed
// (".<name>.remplacement-<hex>.profils") and a start's restore not yet in place
// (".<name>.reprise-<hex>").
bool EstResteAbandonne(const QString& ANom, const QString& ABase) {
  if (!ANom.startsWith(QLatin1Char('.'))) return false;
  QString reste = ANom.mid(1);
  static const QRegularExpression temporaire(QStringLiteral("\\.[0-9a-f]{1,16}\\.tmp$"));
  if (const QRegularExpressionMatch m = temporaire.match(reste); m.hasMatch()) {
    reste.truncate(m.capturedStart());
    // The temporary file of one of the program's hidden files has a second dot.
    if (reste.startsWith(QLatin1Char('.'))) reste.remove(0, 1);
    return reste == ABase || reste.startsWith(ABase + QLatin1Char('.'));
  }
  static const QRegularExpression restauration(
      QStringLiteral("^\\.(?:remplacement-[0-9a-f]{1,16}\\.profils|reprise-[0-9a-f]{1,16})$"));
  return reste.startsWith(ABase) && restauration.match(reste.mid(ABase.size())).hasMatch();
}

}  // namespace

// --- TBaseTemporaireUtilisateurs ------------------------------------------------------------------

void TBaseTemporaireUtilisateurs::Prendre(TBaseXiUtilisateurs* ABaseXi, TNetBaseUtilisateurs* ANetBase) {
  Liberer();
  FBaseXi = ABaseXi;
  FNetBase = ANetBase;
}

void TBaseTemporaireUtilisateurs::Liberer() {
  TBaseXiUtilisateurs* baseXi = std::exchange(FBaseXi, nullptr);
  TNetBaseUtilisateurs* netBase = std::exchange(FNetBase, nullptr);
  LibererCouple(baseXi, netBase);
}

// --- TGestionnaireResultatVerrouillageFichierUTI --------------------------------------------------

QString TGestionnaireResultatVerrouillageFichierUTI::TexteEchec(const QString& ANomFichier) {
  const QFileInfo info(ANomFichier);
  const QString nom = info.fileName();
  if (!info.exists()) return Format(LireChaine(ImplGestionBaseUtilisateurs_RS_DroitsEcriture_S), nom);
  if (!info.isWritable()) return Format(LireChaine(ImplGestionBaseUtilisateurs_RS_LectureSeule_S), nom);
  return Format(LireChaine(ImplGestionBaseUtilisateurs_RS_EnCoursUtilisation_S), nom);
}

void TGestionnaireResultatVerrouillageFichierUTI::EchecMode(TypeModeOuvertureFichier, TypeModeOuvertureFichier AModeSuivant) {
  // Another mode will be tried: not a failure yet.
  if (AModeSuivant != GOF_Aucun) return;
  const QString fichier = FNetBase ? FNetBase->GetNomFichier() : QString();
  throw EExceptionVerrouillageFichier(TRef<IResultat>(CreerErreur(TexteEchec(fichier))));
}

// --- TGestionBaseUtilisateurs ----------------------------------------------------------------------

TGestionBaseUtilisateurs::TGestionBaseUtilisateurs(IInstanciateurBase* AInstanciateur, const QString& ANomFichier,
                                                   TMulticastEventsManager* AGestionnaireEvenements, IInterface*)
    : TObjetInterfacable(true), FInstanciateur(AInstanciateur), FGestionnaireEvenements(AGestionnaireEvenements) {
  if (!ANomFichier.isEmpty()) FNomFichier = TPath::Make(DossierDonneesControleur(), ANomFichier);
}

TGestionBaseUtilisateurs::~TGestionBaseUtilisateurs() {
  // The stop folds the journal of the changes into a whole file (the next start reads no journal),
  // unless that would drop, unchanged since the open, articles of which no copy could be kept.
  if (FNetBase && !(FSansCompactionArret && FNetBase->NombreReecritures() == FReecrituresOuverture))
    FNetBase->Compacter();
  Fermer();
}

void TGestionBaseUtilisateurs::Instancier() {
  Fermer();
  if (!FInstanciateur) throw EInvalidOperation(QStringLiteral("TGestionBaseUtilisateurs: no instantiator"));
  PrendreCouple(FInstanciateur->CreerBase(0), FBaseXi, FNetBase);
  FNetBase->SetObservateurOuverture(Creer<TGestionnaireResultatVerrouillageFichierUTI>(FNetBase));
}

void TGestionBaseUtilisateurs::Fermer() {
  TNetBaseUtilisateurs* netBase = std::exchange(FNetBase, nullptr);
  TBaseXiUtilisateurs* baseXi = std::exchange(FBaseXi, nullptr);
  LibererCouple(baseXi, netBase);
}

void TGestionBaseUtilisateurs::CreerBaseTemporaire(TBaseTemporaireUtilisateurs& ABase) {
  ABase.Liberer();
  if (!FInstanciateur) throw EInvalidOperation(QStringLiteral("TGestionBaseUtilisateurs: no instantiator"));
  TBaseXiUtilisateurs* baseXi = nullptr;
  TNetBaseUtilisateurs* netBase = nullptr;
  PrendreCouple(FInstanciateur->CreerBase(NumeroBaseTemporaireUtilisateurs), baseXi, netBase);
  ABase.Prendre(baseXi, netBase);
}

bool TGestionBaseUtilisateurs::OuvrirFichierExistant(const QString& AFichier,
                                                     const std::vector<TypeModeOuvertureFichier>& AModes,
                                                     QString& AErreur, QString* ACause, QString* AArticlesRefuses) {
  return OuvrirFichierSurBase(FNetBase, AFichier, AModes, AErreur, ACause, AArticlesRefuses);
}

bool TGestionBaseUtilisateurs::Ouvrir(bool AEnregistrer) {
  if (FNomFichier.isEmpty()) return false;
  if (!FNetBase) Instancier();
  QString erreur;
  QString cause;
  bool resultat = false;
  bool enregistrer = AEnregistrer;
  FSansCompactionArret = false;
  // An empty base, or none beside the empty one a restore set aside before it was cut short: the
  // newest kept copy that reads whole is put in its place, or the start stops with the reason.
  // A missing base beside kept copies (moved or deleted by mistake) is restored the same way: a
  // default base would open with a super user without a password. A first start (no base, no
  // copy) creates the base as ever.
  const QFileInfo infoBase(FNomFichier);
  const bool vide = infoBase.isFile() && !infoBase.isSymLink() && infoBase.size() == 0;
  const bool absente = !infoBase.exists() && !infoBase.isSymLink();
  // A link whose target is not there (a backup disk not mounted): the base is elsewhere, out of
  // reach. A default base made in the link's place, or a copy taken back there, would stand in for
  // it unseen: the start stops, saying so.
  if (infoBase.isSymLink() && !infoBase.exists()) {
    erreur = Format(LireChaine(ApplicationControleur_RS_LienSymbolique_S), FNomFichier);
    JournaliserSecurite(LireChaine(PrioriteErreur), erreur, FNomFichier);
    SignalerErreur(erreur, QString());
    return false;
  }
  // A base was written here before (the program's mark says so) and neither it nor a copy to take
  // back is there: a default base in its place would serve a super user without a password. The
  // start stops, saying why and how to start anew on purpose. A first start (no mark: nothing was
  // ever written, or only a default base never changed) makes the default base as ever.
  if ((vide || absente) && TNetFichierParametresUtilisateurs::MarqueBasePresente(FNomFichier)) {
    QStringList illisibles;
    if (CopiesLisibles(&illisibles).isEmpty()) {
      const QString marque = TNetFichierParametresUtilisateurs::NomMarqueBase(FNomFichier);
      erreur = Format(LireChaine(ImplGestionBaseUtilisateurs_RS_BaseDisparueMarque_SSSSS), FNomFichier, marque,
                      illisibles.isEmpty() ? LireChaine(ImplGestionBaseUtilisateurs_RS_AucuneCopie)
                                           : illisibles.join(QStringLiteral(", ")),
                      FNomFichier, marque);
      JournaliserSecurite(LireChaine(PrioriteErreur), erreur, FNomFichier);
      SignalerErreur(erreur, QString());
      return false;
    }
  }
  if (vide || (absente && (!MisesDeCoteVides(FNomFichier).isEmpty() || !CopiesBakRecentesDAbord(FNomFichier).isEmpty()))) {
    if (!ReprendreBaseVide(vide, erreur, cause)) {
      SignalerErreur(erreur, cause);
      return false;
    }
  }
  if (QFileInfo::exists(FNomFichier)) {
    std::vector<TypeModeOuvertureFichier> modes;
    if (FNetBase->OuvertureNonExclusive()) modes = {GOF_LectureEcriture, GOF_LectureSeule};
    QString articlesRefuses;
    FNetBase->OublierArticlesProtegesRecrees();
    resultat = OuvrirFichierExistant(FNomFichier, modes, erreur, &cause, &articlesRefuses);
    // Committed transactions whose bytes no longer check were set aside: the base opens without
    // them, and the person who started the program is told what went where.
    if (resultat && FNetBase && FNetBase->GetFichier() && FNetBase->GetFichier()->DerniereFinEndommagee())
      AjouterAvertissementDemarrage(FNetBase->GetFichier()->TexteDerniereFinEcartee());
    if (!resultat && !cause.isEmpty()) {
      // The file could not be read (a lock refused gives no cause): what to do about it. Only the
      // copies that are whole bases are proposed, the newest first.
      erreur = Format(LireChaine(ImplGestionBaseUtilisateurs_RS_BaseIllisible_SSSS), NomSansDossier(FNomFichier),
                      FNomFichier, TexteCopies(), FNomFichier);
    }
    if (resultat && !articlesRefuses.isEmpty() && !FNetBase->ArticlesProtegesRecrees().isEmpty()) {
      // The super user or the administration group of an existing base could not be read (its
      // record was refused; an article simply absent is made again as before): made again, the
      // super user would have an empty password. The base is closed as it is (closing
      // writes nothing) and the administrator restores a copy.
      erreur = Format(LireChaine(ImplGestionBaseUtilisateurs_RS_ArticlesProtegesIllisibles_SSS), FNomFichier,
                      FNetBase->ArticlesProtegesRecrees().join(QStringLiteral(", ")), TexteCopies());
      cause = articlesRefuses;
      Fermer();
      resultat = false;
      enregistrer = false;
    } else if (resultat && !articlesRefuses.isEmpty()) {
      // The file as read is kept before anything rewrites it without the refused articles.
      const QString copie = GarderCopieArticlesRefuses(FNomFichier);
      if (copie.isEmpty()) {
        enregistrer = false;
        FSansCompactionArret = true;
        FReecrituresOuverture = FNetBase->NombreReecritures();
      }
      Journaliser(LireChaine(PrioriteErreur),
                  copie.isEmpty() ? Format(LireChaine(ImplGestionBaseUtilisateurs_RS_ArticlesRefusesSansCopie_S),
                                           NomSansDossier(FNomFichier))
                                  : Format(LireChaine(ImplGestionBaseUtilisateurs_RS_ArticlesRefusesCopie_SS),
                                           NomSansDossier(FNomFichier), NomSansDossier(copie)),
                  articlesRefuses);
    }
  } else {
    const TypeModeOuvertureFichier mode =
        FNetBase->OuvertureNonExclusive() ? GOF_LectureEcriture : GOF_LectureEcritureExclusive;
    try {
      TRef<IErreur> erreurCreation;
      FNetBase->Creer(FNomFichier, {mode}, erreurCreation);
      resultat = true;
    } catch (const EExceptionVerrouillageFichier& e) {
      const TRef<IResultat> r = const_cast<EExceptionVerrouillageFichier&>(e).GetResultat();
      erreur = r ? r->GetMessage() : e.Message();
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& e) {
      erreur = Format(LireChaine(ImplGestionBaseUtilisateurs_RS_LectureImpossible_S), FNomFichier);
      cause = MessageException(e);
    }
  }
  if (!resultat) {
    SignalerErreur(erreur, cause);
    return false;
  }
  // The base held open, what an earlier process cut short left beside it goes. A base of its own
  // marks its folder; a file that goes away from under it is written back at a quiet moment.
  SupprimerRestesAbandonnes();
  FNetBase->MarquerBaseEcrite();
  FNetBase->SurveillerFichier();
  VerifierMotDePasseSuperUtilisateur();
  // An import that a crash cut: said with how far it went, before anyone imports again; what it
  // kept went with a base that was missing or empty at this opening.
  SignalerImportCoupe(FNomFichier, vide || absente, [this] { return ChiffresAvantImport(); });
  PublierBase();
  if (enregistrer) resultat = Enregistrer();
  return resultat;
}

QString TGestionBaseUtilisateurs::ChiffresAvantImport() {
  TXiUtilisateur* utilisateurs = FBaseXi ? FBaseXi->GetTableUtilisateur() : nullptr;
  if (!utilisateurs) return QString();
  // The newest copy kept before an import (by generation), read into a base of its own.
  QString copie;
  int32_t dansCopie = 0;
  for (const QString& g : TNetFichierParametresUtilisateurs::Generations(FNomFichier)) {
    if (!g.endsWith(QString::fromLatin1(DebutNomOperation) + NomOperationMassive(TypeOperationMassive::Import) +
                    QString::fromLatin1(ExtensionCopiePrecedente)))
      continue;
    TBaseTemporaireUtilisateurs candidat;
    CreerBaseTemporaire(candidat);
    TNetBaseUtilisateurs* net = candidat.NetBase();
    net->SetObservateurOuverture(Creer<TGestionnaireResultatVerrouillageFichierUTI>(net));
    QString erreur, cause, refuses;
    if (OuvrirFichierSurBase(net, g, {GOF_LectureSeule}, erreur, &cause, &refuses) && candidat.BaseXi() &&
        candidat.BaseXi()->GetTableUtilisateur()) {
      copie = g;
      dansCopie = candidat.BaseXi()->GetTableUtilisateur()->NombreArticles();
    }
    break;
  }
  return TexteChiffresBase(FNomFichier, utilisateurs->NombreArticles(), copie, dansCopie);
}

QStringList TGestionBaseUtilisateurs::CopiesLisibles(QStringList* AIllisibles) {
  if (AIllisibles) AIllisibles->clear();
  QStringList lisibles;
  for (const QString& copie : CopiesBakRecentesDAbord(FNomFichier)) {
    // Read only, into a base of its own: the live base and the copy stay as they are.
    TBaseTemporaireUtilisateurs candidat;
    CreerBaseTemporaire(candidat);
    TNetBaseUtilisateurs* net = candidat.NetBase();
    net->SetObservateurOuverture(Creer<TGestionnaireResultatVerrouillageFichierUTI>(net));
    net->OublierArticlesProtegesRecrees();
    QString erreur, cause, refuses;
    const bool lue = OuvrirFichierSurBase(net, copie, {GOF_LectureSeule}, erreur, &cause, &refuses);
    candidat.Liberer();
    if (lue && refuses.isEmpty())
      lisibles.append(copie);
    else if (AIllisibles)
      AIllisibles->append(copie);
  }
  return lisibles;
}

QString TGestionBaseUtilisateurs::TexteCopies() {
  QStringList illisibles;
  const QStringList lisibles = CopiesLisibles(&illisibles);
  QString texte = lisibles.isEmpty() ? LireChaine(ImplGestionBaseUtilisateurs_RS_AucuneCopie)
                                     : lisibles.join(QStringLiteral(", "));
  if (!illisibles.isEmpty())
    texte += Format(LireChaine(ImplGestionBaseUtilisateurs_RS_CopiesIllisibles_S), illisibles.join(QStringLiteral(", ")));
  return texte;
}

bool TGestionBaseUtilisateurs::ReprendreBaseVide(bool AVide, QString& AErreur, QString& ACause) {
  AErreur.clear();
  ACause.clear();
  const QByteArray nomBase = QFile::encodeName(FNomFichier);
  // 1. The newest kept copy that reads whole.
  QStringList illisibles;
  const QStringList lisibles = CopiesLisibles(&illisibles);
  const QString reprise = lisibles.value(0);
  QString miseDeCote;
  if (!AVide) {
    // A restore cut short between its two renames (the empty file is aside already), or a base
    // moved or deleted beside its copies.
    miseDeCote = MisesDeCoteVides(FNomFichier).value(0);
    if (reprise.isEmpty()) {
      // Nothing to restore from: the open creates the default base, said when copies were there.
      if (!illisibles.isEmpty()) {
        const QString texte = Format(LireChaine(ImplGestionBaseUtilisateurs_RS_BaseAbsenteDefaut_SS), FNomFichier,
                                     illisibles.join(QStringLiteral(", ")));
        JournaliserSecurite(LireChaine(PrioriteWarning), texte, FNomFichier);
        AjouterAvertissementDemarrage(texte);
      }
      return true;
    }
  }
  QByteArray temporaire;
  const auto echec = [&](const QString& ACopie, int AErrno) {
    if (!temporaire.isEmpty()) ::unlink(temporaire.constData());
    AErreur = Format(LireChaine(ImplGestionBaseUtilisateurs_RS_RepriseImpossible_SS), FNomFichier, ACopie);
    ACause = QString::fromLocal8Bit(::strerror(AErrno));
    JournaliserSecurite(LireChaine(PrioriteErreur), AErreur, ACause);
    return false;
  };
  // 2. The copy is written whole beside the base and synced under a name of its own, before
  //    anything takes the base's name away: a power cut meanwhile leaves the base as it was.
  if (!reprise.isEmpty()) {
    QFile source(reprise);
    if (!source.open(QIODevice::ReadOnly)) return echec(reprise, EIO);
    const QByteArray octets = source.readAll();
    if (source.error() != QFileDevice::NoError) return echec(reprise, EIO);
    const QString nomTemporaire = NomLibreRemplacement(
        QFileInfo(FNomFichier).absolutePath() + QStringLiteral("/.") + NomSansDossier(FNomFichier),
        QStringLiteral(".reprise-") + QString::number(QRandomGenerator::system()->generate64(), 16), QString());
    if (nomTemporaire.isEmpty()) return echec(reprise, EEXIST);
    if (RemplacerFichierDurable(nomTemporaire, octets, S_IRUSR | S_IWUSR) != TResultatRemplacement::Fait) {
      const int erreur = errno;
      QFile::remove(nomTemporaire);
      return echec(reprise, erreur);
    }
    temporaire = QFile::encodeName(nomTemporaire);
  }
  // 3. The empty file goes aside: nothing is in it, but its name and date tell what happened.
  if (AVide) {
    const QString date = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    miseDeCote = NomLibreRemplacement(FNomFichier, QString::fromLatin1(DebutNomMiseDeCoteVide) + date, QString());
    if (miseDeCote.isEmpty()) return echec(reprise, EEXIST);
    if (AppelsSystemeFichier().Renommer(nomBase.constData(), QFile::encodeName(miseDeCote).constData()) != 0)
      return echec(reprise, errno);
  }
  // 4. The copy takes the base's name in one rename, and the folder keeps both names.
  if (!temporaire.isEmpty() && AppelsSystemeFichier().Renommer(temporaire.constData(), nomBase.constData()) != 0) {
    const int erreur = errno;
    // The empty file goes back under its name, so that the next start finds what this one found.
    if (AVide) (void)AppelsSystemeFichier().Renommer(QFile::encodeName(miseDeCote).constData(), nomBase.constData());
    return echec(reprise, erreur);
  }
  temporaire.clear();
  if (!SynchroniserDossierChemin(QFileInfo(FNomFichier).absolutePath())) return echec(reprise, errno);
  QString texte;
  if (reprise.isEmpty())
    texte = Format(LireChaine(ImplGestionBaseUtilisateurs_RS_BaseVideDefaut_SS), FNomFichier, miseDeCote);
  else if (!AVide && miseDeCote.isEmpty())
    texte = Format(LireChaine(ImplGestionBaseUtilisateurs_RS_BaseAbsenteCopie_SS), FNomFichier, reprise);
  else
    texte = Format(LireChaine(AVide ? ImplGestionBaseUtilisateurs_RS_BaseVideReprise_SSS
                                    : ImplGestionBaseUtilisateurs_RS_BaseAbsenteReprise_SSS),
                   FNomFichier, miseDeCote, reprise);
  JournaliserSecurite(LireChaine(PrioriteWarning), texte, FNomFichier);
  AjouterAvertissementDemarrage(texte);
  return true;
}

// The opened base offers its services to the peers through the instantiator's publication target
// (closing the base withdraws them). The controller's base is read with its default articles, so the
// base-loaded hook, which publishes only a base read without them, never runs for it.
void TGestionBaseUtilisateurs::PublierBase() {
  if (!FInstanciateur || !FNetBase) return;
  try {
    FInstanciateur->SetNetBasePubliee(FNetBase);
  } catch (const EInvalidOperation& e) {
    Journaliser(LireChaine(PrioriteErreur), NomSansDossier(FNomFichier), e.Message());
  }
}

bool TGestionBaseUtilisateurs::Enregistrer() {
  if (!FNetBase) return false;
  const TypeModeOuvertureFichier mode = FNetBase->GetModeOuverture();
  if (mode == GOF_Aucun || mode == GOF_LectureSeule || mode == GOF_LectureSeuleExclusive) return true;
  try {
    TRef<IErreur> erreur;
    FNetBase->Ecrire(nullptr, nullptr, erreur);
    return true;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    Journaliser(LireChaine(PrioriteErreur),
                Format(LireChaine(ImplGestionBaseUtilisateurs_RS_EchecEnregistrement_S), FNomFichier),
                QString::fromUtf8(e.what()));
    return false;
  }
}

namespace {
QString TexteOperationMassive(TypeOperationMassive AOperation) {
  switch (AOperation) {
    case TypeOperationMassive::Import: return LireChaine(ImplGestionBaseUtilisateurs_RS_OperationImport);
    case TypeOperationMassive::Restauration: return LireChaine(ImplGestionBaseUtilisateurs_RS_OperationRestauration);
    case TypeOperationMassive::Suppression: return LireChaine(ImplGestionBaseUtilisateurs_RS_OperationSuppression);
  }
  return QString();
}

// When the library was loaded: what this process writes beside the base is younger.
const QDateTime DebutProcessusGestionnaire = QDateTime::currentDateTimeUtc();
}  // namespace

bool TGestionBaseUtilisateurs::GarderCopieAvantOperation(TypeOperationMassive AOperation, QString& AErreur,
                                                         QString* ACopie) {
  AErreur.clear();
  if (ACopie) ACopie->clear();
  if (FNomFichier.isEmpty()) return true;
  QByteArray image;
  QString cause;
  try {
    TFichierNetBase* fichier = FNetBase ? FNetBase->GetFichier() : nullptr;
    if (fichier && FNetBase->EstChargee() && !FNetBase->TransactionEnCours()) {
      // The base as memory holds it: every committed change, the journal folded (the copy takes
      // the room of the base, not of its journal), built as a compaction builds it.
      QBuffer memoire;
      memoire.open(QIODevice::ReadWrite);
      {
        TFormatterTenu destination = FormatterSur(&memoire);
        TRef<IErreur> erreur;
        fichier->Ecrire(destination.get(), nullptr, erreur);
        if (erreur) cause = FormaterResultat(erreur.get());
      }
      // Ecrire gives it as an embedded stream: its 32-bit size, then the bytes.
      if (cause.isEmpty() && memoire.size() >= 4) image = memoire.data().mid(4);
    } else if (QFileInfo(FNomFichier).isFile() && !QFileInfo(FNomFichier).isSymLink()) {
      // A transaction open (its changes are not committed) or no base loaded: the file on the
      // disk, journal included, holds exactly the committed changes.
      QFile f(FNomFichier);
      if (f.open(QIODevice::ReadOnly)) image = f.readAll();
      if (f.error() != QFileDevice::NoError) cause = f.errorString();
    } else {
      return true;  // no base here: nothing to keep
    }
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    cause = MessageException(e);
  }
  QString nom;
  uint64_t generation = 0;
  if (cause.isEmpty() && image.isEmpty()) cause = LireChaine(SFichierIllisible);
  if (cause.isEmpty() &&
      !TNetFichierParametresUtilisateurs::GarderCopieOperation(FNomFichier, image, AOperation, &nom, &cause,
                                                             &generation) &&
      cause.isEmpty())
    cause = LireChaine(SFichierIllisible);
  // What the base writes next is newer than the copy.
  if (TFichierNetBase* fichier = FNetBase ? FNetBase->GetFichier() : nullptr; fichier && generation > fichier->Generation())
    fichier->SetGeneration(generation);
  if (nom.isEmpty()) {
    AErreur = Format(LireChaine(ImplGestionBaseUtilisateurs_RS_CopieAvantOperationImpossible_SSS),
                     NomSansDossier(FNomFichier), TexteOperationMassive(AOperation), cause);
    Journaliser(LireChaine(PrioriteErreur), AErreur, FNomFichier);
    return false;
  }
  if (ACopie) *ACopie = nom;
  const QString texte = Format(LireChaine(ImplGestionBaseUtilisateurs_RS_CopieAvantOperation_SS),
                               TexteOperationMassive(AOperation), nom);
  if (const TRef<IJournauxEvenements> journaux = GetJournauxEvenements())
    journaux->AjouterEvenement(CategorieJournal::Sauvegarde(), LireChaine(PrioriteInfo), texte, FNomFichier, 0);
  else
    qInfo("%s", qUtf8Printable(texte));
  return true;
}

void TGestionBaseUtilisateurs::SupprimerRestesAbandonnes() {
  if (FNomFichier.isEmpty()) return;
  const QFileInfo info(FNomFichier);
  const QString base = info.fileName();
  const QDateTime maintenant = QDateTime::currentDateTimeUtc();
  bool supprime = false;
  for (const QString& nom :
       QDir(info.absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
    if (!EstResteAbandonne(nom, base)) continue;
    const QString chemin = info.absolutePath() + QLatin1Char('/') + nom;
    struct stat etat {};
    if (::lstat(QFile::encodeName(chemin).constData(), &etat) != 0 || !S_ISREG(etat.st_mode)) continue;
    // Another account's file is none of the program's business, whatever its name.
    if (etat.st_uid != ::geteuid()) continue;
    // A file made since this process started may be its own work in progress; one dated ahead of
    // the clock was left while the clock was ahead.
    const QDateTime date = QDateTime::fromSecsSinceEpoch(etat.st_mtime, QTimeZone::utc());
    if (date >= DebutProcessusGestionnaire.addSecs(-1) && date <= maintenant) continue;
    if (::unlink(QFile::encodeName(chemin).constData()) != 0) continue;
    supprime = true;
    Journaliser(LireChaine(PrioriteWarning),
                FormatNombre(ImplGestionBaseUtilisateurs_RS_ResteSupprime_SD, int64_t(etat.st_size), chemin),
                FNomFichier);
  }
  if (supprime) (void)SynchroniserDossierChemin(info.absolutePath());
}

bool GarderCopieBaseAvantOperation(TypeOperationMassive AOperation, QString& AErreur, QString* ACopie) {
  AErreur.clear();
  if (ACopie) ACopie->clear();
  const TRef<IGestionNetBaseUtilisateurs> gestion = GetGestionNetBaseUtilisateurs();
  auto* gestionnaire = dynamic_cast<TGestionBaseUtilisateurs*>(gestion.get());
  return !gestionnaire || gestionnaire->GarderCopieAvantOperation(AOperation, AErreur, ACopie);
}

bool TGestionBaseUtilisateurs::Remplacer(const QString& AFichier) {
  if (FNomFichier.isEmpty())
    throw Exception(Format(LireChaine(ImplGestionBaseUtilisateurs_RS_LectureImpossible_S), NomSansDossier(AFichier)));
  // 0. A file another local user owns or may change (one named as a copy in the data folder, one
  //    left in a shared folder) could hold a base of that user's making, its super user's password
  //    included: it is not taken, whatever its name.
  {
    struct stat etat {};
    if (::stat(QFile::encodeName(AFichier).constData(), &etat) == 0 &&
        ((etat.st_uid != 0 && etat.st_uid != ::geteuid()) || (etat.st_mode & (S_IWGRP | S_IWOTH)))) {
      const QString texte = Format(LireChaine(ImplGestionBaseUtilisateurs_RS_RestaurationAutreCompte_SD), AFichier,
                                   int64_t(etat.st_uid));
      Journaliser(LireChaine(PrioriteErreur), texte, AFichier);
      throw Exception(texte);
    }
  }
  // 1. The other file is read into a base of its own, only read (opening it for writing could
  //    convert or rewrite it); the live base stays open and untouched until the file is known good.
  TBaseTemporaireUtilisateurs candidat;
  CreerBaseTemporaire(candidat);
  TNetBaseUtilisateurs* netCandidat = candidat.NetBase();
  netCandidat->SetObservateurOuverture(Creer<TGestionnaireResultatVerrouillageFichierUTI>(netCandidat));
  QString erreur;
  QString cause;
  QString articlesRefuses;
  netCandidat->OublierArticlesProtegesRecrees();
  if (!OuvrirFichierSurBase(netCandidat, AFichier, {GOF_LectureSeule}, erreur, &cause, &articlesRefuses)) {
    Journaliser(LireChaine(PrioriteErreur), erreur, cause);
    throw Exception(erreur);
  }
  if (!articlesRefuses.isEmpty()) {
    const QString texte =
        Format(LireChaine(ImplGestionBaseUtilisateurs_RS_ArticlesRefuses_S), NomSansDossier(AFichier));
    // A super user or administration group made again in place of an unreadable one would come
    // without its password: such a file is not put in place.
    if (!netCandidat->ArticlesProtegesRecrees().isEmpty()) {
      Journaliser(LireChaine(PrioriteErreur), texte, articlesRefuses);
      throw Exception(Format(LireChaine(ImplGestionBaseUtilisateurs_RS_LectureImpossible_S), NomSansDossier(AFichier)));
    }
    Journaliser(LireChaine(PrioriteErreur), texte, articlesRefuses);
  }
  // 2. Its base is written whole under a temporary name beside the user-base file (the file layer
  //    syncs the new file before it gets its name). The name cannot be guessed: the file layer gives
  //    the new file the permissions of whatever already has its name, so another local user who may
  //    create entries in the folder (one with the sticky bit) and could foresee the name would put a
  //    file of its own there after the check below, and the base would take its permissions.
  const QString temporaire = NomLibreRemplacement(
      QFileInfo(FNomFichier).absolutePath() + QStringLiteral("/.") + NomSansDossier(FNomFichier),
      QStringLiteral(".remplacement-") + QString::number(QRandomGenerator::system()->generate64(), 16),
      QString::fromLatin1(ExtensionFichierUtilisateurs));
  const auto retirerTemporaire = [&temporaire] {
    if (!temporaire.isEmpty()) QFile::remove(temporaire);
  };
  const QString echecEcriture = Format(LireChaine(ImplGestionBaseUtilisateurs_RS_DroitsEcriture_S), NomSansDossier(FNomFichier));
  if (temporaire.isEmpty()) throw Exception(echecEcriture);
  try {
    TRef<IErreur> erreurCopie;
    EnregistrerCopie(
        *netCandidat,
        [](int32_t ANumero, TMulticastEventsManager* AGestionnaire, IPersonnalisationNetBase* AInstanciateur,
           uint32_t AOptions, TBaseXi* ABaseXi) -> TNetBase* {
          return Creer<TNetBaseUtilisateurs>(ANumero, AGestionnaire, AInstanciateur, AOptions, ABaseXi);
        },
        temporaire, false, erreurCopie);
    if (erreurCopie) erreur = erreurCopie->GetMessage();
    else if (!QFileInfo(temporaire).isFile()) erreur = echecEcriture;
  } catch (const std::bad_alloc&) {
    retirerTemporaire();
    throw;
  } catch (const std::exception& e) {
    erreur = MessageException(e);
  }
  candidat.Liberer();
  if (!erreur.isEmpty()) {
    retirerTemporaire();
    Journaliser(LireChaine(PrioriteErreur), echecEcriture, erreur);
    throw Exception(erreur);
  }

  // 3. The current base is kept as it stands, as the copy before a restore (a generation, pruned
  //    by the rule of the kept copies); without it the restore does not go on.
  QString sauvegarde;
  {
    QString echecCopie;
    if (!GarderCopieAvantOperation(TypeOperationMassive::Restauration, echecCopie, &sauvegarde)) {
      retirerTemporaire();
      throw Exception(echecCopie);
    }
  }

  // 3b. The restored base becomes the newest generation, above the copy just kept: kept itself as
  //     a copy of that generation, and the file that takes the name carries it, so that no older
  //     state (the one just undone, above all) is ever taken back before it.
  QString restauree;
  {
    QString echecCopie;
    QFile f(temporaire);
    QByteArray octets;
    if (f.open(QIODevice::ReadOnly)) octets = f.readAll();
    const bool lu = f.error() == QFileDevice::NoError && !octets.isEmpty();
    f.close();
    TFichierNetBase* fichier = FNetBase ? FNetBase->GetFichier() : nullptr;
    const uint64_t generation = TNetFichierParametresUtilisateurs::ProchaineGeneration(
        FNomFichier, fichier ? fichier->Generation() : 0);
    if (!lu) echecCopie = LireChaine(SFichierIllisible);
    else if (PoserGenerationImage(octets, generation) &&
             RemplacerFichierDurable(temporaire, octets, S_IRUSR | S_IWUSR, false, &echecCopie) !=
                 TResultatRemplacement::Fait && echecCopie.isEmpty())
      echecCopie = LireChaine(SFichierIllisible);
    if (echecCopie.isEmpty())
      (void)TNetFichierParametresUtilisateurs::GarderCopieImage(FNomFichier, octets, &restauree, &echecCopie);
    if (restauree.isEmpty()) {
      retirerTemporaire();
      const QString texte = Format(LireChaine(ImplGestionBaseUtilisateurs_RS_CopieAvantOperationImpossible_SSS),
                                   NomSansDossier(FNomFichier), TexteOperationMassive(TypeOperationMassive::Restauration),
                                   echecCopie.isEmpty() ? LireChaine(SFichierIllisible) : echecCopie);
      Journaliser(LireChaine(PrioriteErreur), texte, AFichier);
      throw Exception(texte);
    }
  }

  // 4. The new file takes the name in one rename; the folder is synced so that the name stays.
  if (AppelsSystemeFichier().Renommer(QFile::encodeName(temporaire).constData(),
                                      QFile::encodeName(FNomFichier).constData()) != 0) {
    const QString detail = QString::fromLocal8Bit(::strerror(errno));
    retirerTemporaire();
    if (!sauvegarde.isEmpty()) QFile::remove(sauvegarde);
    QFile::remove(restauree);
    Journaliser(LireChaine(PrioriteErreur), echecEcriture, detail);
    throw Exception(echecEcriture);
  }
  // A folder that cannot be synced may give the former file back after a power cut: the base then
  // takes no commit before a sync succeeds (twice refused, the disk is failing and the program
  // stops, as after its own replacements).
  const bool nomDurable = SynchroniserDossierChemin(QFileInfo(FNomFichier).absolutePath());
  if (!nomDurable)
    Journaliser(LireChaine(PrioriteErreur), Format(LireChaine(SNetFichierNomNonDurable), FNomFichier),
                QString::fromLocal8Bit(::strerror(errno)));

  // 5. The live base reads the new file (closing writes nothing to the former one).
  const auto rouvrir = [this] {
    try {
      Fermer();
      Instancier();
      return Ouvrir(false);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& e) {
      Journaliser(LireChaine(PrioriteErreur), LireChaine(ImplGestionBaseUtilisateurs_RS_ErreurRelecture),
                  MessageException(e));
      return false;
    }
  };
  if (rouvrir()) {
    if (TFichierNetBase* fichier = !nomDurable && FNetBase ? FNetBase->GetFichier() : nullptr)
      fichier->MarquerNomNonDurable();
    return true;
  }
  // The former file goes back in place and is read again; the base that could not be read back is
  // no generation to take back.
  QFile::remove(restauree);
  if (!sauvegarde.isEmpty())
    CopierFichier(sauvegarde, FNomFichier, true);
  else
    QFile::remove(FNomFichier);
  rouvrir();
  throw Exception(LireChaine(ImplGestionBaseUtilisateurs_RS_ErreurRelecture));
}

void TGestionBaseUtilisateurs::EcrireFlux(TStream* AFlux, bool ATablesNommeesSeulement) {
  if (!FNetBase) throw EExceptionEcritureFichier(CreerErreur(LireChaine(SNetBaseErreurEcritureBase)));
  // Inside a transaction (a nested event loop of the window) memory is ahead of what was committed;
  // a batch of a long operation (the window's import) open between two of its items is committed
  // first, so that a peer is served while such an operation runs.
  IBaseTrans* transactions = FBaseXi ? FBaseXi->BaseTrans() : nullptr;
  if (auto* net = dynamic_cast<TTransactionsNetBase*>(transactions)) net->ValiderLotEntreElements();
  // A base that stopped writing (that commit's own failure included) may hold in memory what is on
  // no disk: nothing of it leaves.
  if (!FNetBase->RaisonArretEcritures().isEmpty())
    throw EExceptionEcritureFichier(CreerErreur(FNetBase->RaisonArretEcritures()));
  if (transactions) {
    TRef<ITransactionBase> courante;
    transactions->GetTransactionCourante(courante);
    if (courante)
      throw EExceptionEcritureFichier(CreerErreur(LireChaine(ImplGestionBaseUtilisateurs_RS_BaseEnModification)));
  }
  TFormatterFlux formatter(AFlux);
  bool ecrit = false;
  if (ATablesNommeesSeulement) ecrit = EcrireTablesNommees(formatter.F);
  if (!ecrit) {
    // The file as a reader of the format reads it, not its raw bytes: its journal's checks are this
    // program's own and would stop such a reader after the first transaction.
    FNetBase->EcrireDansFlux(formatter.F, true);
  }
  if (TNetProfilServeur* profils = FNetBase->NetTableProfilServeur())
    profils->EcrireEtatSupplementaire(formatter.F);
  else
    throw EExceptionEcritureFichier(CreerErreur(LireChaine(SNetBaseErreurEcritureBase)));
}

bool TGestionBaseUtilisateurs::EcrireTablesNommees(TBinaryFormatterWithSize* AFormatter) {
  // Everything is built in memory first: on any failure nothing has reached AFormatter and the
  // caller writes the whole base instead.
  QByteArray bloc;
  try {
    TFichierNetBase* fichier = FNetBase ? FNetBase->GetFichier() : nullptr;
    TRef<IListeNetFormatterClass> liste = FNetBase ? FNetBase->GetListeNetFormatterClass() : nullptr;
    TypeClasseNetFormatter classe = liste ? liste->GetClasseParDefaut() : nullptr;
    if (!fichier || !classe) return false;

    // The base as its file holds it now (the journalled changes included), built by the file.
    QBuffer image;
    image.open(QIODevice::ReadWrite);
    {
      TFormatterTenu destination = FormatterSur(&image);
      TRef<IErreur> erreur;
      fichier->Ecrire(destination.get(), nullptr, erreur);
      if (erreur) return false;
    }
    // Ecrire gives it as an embedded stream: its 32-bit size, then the bytes.
    if (image.size() < 4) return false;
    // The journal's record kept in the header's name fill is this program's own: a peer gets the
    // format's zero bytes there.
    QByteArray octets = image.data().mid(4);
    EffacerRemplissageEntete(octets);
    QBuffer source;
    source.setData(octets);
    source.open(QIODevice::ReadOnly);

    // The file's single-file formatter reads the image's skeleton and copies it without the data
    // sections of the other tables (the server profiles); the base header counts what is left.
    TFormatterTenu lecteur = FormatterSur(&source);
    std::unique_ptr<TNetFormatter, TLibererFormatter> formatter(classe->CreateDepuisFormatter(lecteur.get()));
    auto* monoFichier = dynamic_cast<INetFormatterMonoFichier*>(formatter.get());
    if (!monoFichier) return false;
    std::unique_ptr<TSqueletteNetFichier> squelette = monoFichier->ConstruireSquelette(nullptr);
    const QStringList nommees = {NomNetTableTessaly, NomNetTableGroupeUtilisateurs, NomNetTableUtilisateur,
                                 NomNetTableAffectationUtilisateur};
    QStringList exclues;
    for (const auto& element : squelette->FElementsSquelette)
      if (element->FGenre == GES_NetDonnee && !nommees.contains(element->FNom)) exclues << element->FNom;
    for (const QString& nom : nommees)
      if (!squelette->ChercherElement(nom, GES_NetDonnee)) return false;

    QBuffer memoire;
    memoire.open(QIODevice::ReadWrite);
    TFormatterTenu copie = FormatterSur(&memoire);
    monoFichier->CopierElementsSquelette(squelette.get(), copie.get(), 0, exclues);
    bloc = memoire.data();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    return false;
  }
  // One length-prefixed block, as the whole base travels.
  QBuffer flux;
  flux.setData(bloc);
  flux.open(QIODevice::ReadOnly);
  AFormatter->EcrireFlux(&flux);
  return true;
}

void TGestionBaseUtilisateurs::LireFlux(TStream* AFlux, bool ADirectement) {
  if (!FBaseXi || !FNetBase || !AFlux) throw EExceptionLectureStream(CreerErreur(LireChaine(SNetBaseErreurLectureBase)));
  // The whole stream, the profiles' extra state included, is read into a temporary base first.
  TBaseTemporaireUtilisateurs temporaire;
  CreerBaseTemporaire(temporaire);
  {
    AFlux->seek(0);
    TFormatterFlux formatter(AFlux);
    TRef<IErreur> erreur;
    temporaire.NetBase()->LireDepuisFlux(formatter.F, nullptr, erreur);
    LeverErreurLecture(erreur);
    TNetProfilServeur* profils = temporaire.NetBase()->NetTableProfilServeur();
    if (!profils) throw EExceptionLectureStream(CreerErreur(LireChaine(SNetBaseErreurLectureBase)));
    profils->LireEtatSupplementaire(formatter.F);
  }
  if (!ADirectement) {
    // The extra state came over with the profiles' records.
    SynchroniserDepuis(*temporaire.BaseXi());
    return;
  }
  temporaire.Liberer();
  AFlux->seek(0);
  TFormatterFlux formatter(AFlux);
  TRef<IErreur> erreur;
  FNetBase->LireDepuisFlux(formatter.F, nullptr, erreur);
  LeverErreurLecture(erreur);
  if (TNetProfilServeur* profils = FNetBase->NetTableProfilServeur()) profils->LireEtatSupplementaire(formatter.F);
  // The tables took the stream without a command: its file, whose journal would replay over the
  // former content, is written whole.
  Enregistrer();
}

void TGestionBaseUtilisateurs::ChargerDepuisFlux(IBinaryFormatter* AFormatter) {
  if (!FBaseXi || !FNetBase) throw EExceptionLectureStream(CreerErreur(LireChaine(SNetBaseErreurLectureBase)));
  TBaseTemporaireUtilisateurs temporaire;
  CreerBaseTemporaire(temporaire);
  TRef<IErreur> erreur;
  temporaire.NetBase()->LireDepuisFlux(AFormatter, nullptr, erreur);
  // An article the temporary read refused would be deleted from the live base by the merge.
  LeverErreurLecture(erreur);
  SynchroniserDepuis(*temporaire.BaseXi());
}

void TGestionBaseUtilisateurs::SynchroniserDepuis(TBaseXiUtilisateurs& ASource) {
  TRef<ITransactionBase> transaction;
  FBaseXi->CreerTransaction(false, transaction);
  try {
    FBaseXi->MarquerTablesNonSynchronisees();
    FBaseXi->FusionnerTablesDepuis(ASource);
    FBaseXi->CreerArticlesInitiaux(std::nullopt, false);
    FBaseXi->SupprimerTablesNonSynchronisees();
  } catch (...) {
    // The step's own exception goes on to the caller; a failed rollback is only journalled.
    try {
      transaction->Annuler();
    } catch (const std::exception& e) {
      Journaliser(LireChaine(PrioriteErreur), LireChaine(ImplGestionBaseUtilisateurs_RS_EchecSynchronisation),
                  MessageException(e));
    }
    throw;
  }
  transaction->Valider();
}

TStream* TGestionBaseUtilisateurs::GetFluxFichier() {
  if (!FNetBase) return nullptr;
  TFichierNetBase* fichier = FNetBase->GetFichier();
  TFichierReseau* reseau = fichier ? fichier->GetFichierReseau() : nullptr;
  return reseau ? reseau->FluxFichier() : nullptr;
}

bool TGestionBaseUtilisateurs::LireImageFichier(QByteArray& AImage) {
  AImage.clear();
  TFichierNetBase* fichier = FNetBase && GetFluxFichier() ? FNetBase->GetFichier() : nullptr;
  if (!fichier || !FNetBase->RaisonArretEcritures().isEmpty()) return false;
  // As for the whole base: a batch of a long operation open between two of its items goes to the
  // disk first (its commit's failure raises, as there), and the peer gets the base with it, built
  // from memory once the journal passed its bound, as it does while an import runs.
  if (auto* net = dynamic_cast<TTransactionsNetBase*>(FBaseXi ? FBaseXi->BaseTrans() : nullptr))
    net->ValiderLotEntreElements();
  if (!FNetBase->RaisonArretEcritures().isEmpty()) return false;
  try {
    AImage = FNetBase->ImageCompactePourPairs() ? fichier->ImageCompacte() : fichier->ImageCommitee();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    AImage.clear();
    return false;
  }
  return true;
}

void TGestionBaseUtilisateurs::VerifierMotDePasseSuperUtilisateur() {
  TXiUtilisateur* utilisateurs = FBaseXi ? FBaseXi->GetTableUtilisateur() : nullptr;
  if (!utilisateurs) return;
  const uint32_t numero = utilisateurs->NumeroSuperUtilisateur();
  TypeUtilisateur utilisateur;
  if (numero == 0 || !utilisateurs->EssayerLire(numero, utilisateur)) return;
  // The clear text lives only for the test.
  if (utilisateur.MotDePasse.GetValeur().isEmpty())
    Journaliser(LireChaine(PrioriteWarning), LireChaine(ImplGestionBaseUtilisateurs_RS_MotDePasseSuperUtilisateurVide),
                NomSansDossier(FNomFichier));
}

// --- Accessors -------------------------------------------------------------------------------------

TRef<IGestionBaseUtilisateurs> GetGestionBaseUtilisateurs() { return GetService<IGestionBaseUtilisateurs>(); }
TRef<IGestionNetBaseUtilisateurs> GetGestionNetBaseUtilisateurs() { return GetService<IGestionNetBaseUtilisateurs>(); }
