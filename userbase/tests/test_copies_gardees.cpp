// The way back that the kept copies give, against what a careless administrator, a clock set back
// and another local account do to the data folder: the copy kept before an operation of many
// users holds every change committed until then and outlives the copies that follow; only the
// program's own files are copies, pruned or read back, and a date ahead of the clock never makes
// a copy the newest; a base deleted beside its copies comes back from the newest whole one; what a
// process cut short left beside the base is removed at the next open, when it is the program's.

#include "aide_gestionnaire_utilisateurs.h"
#include "appels_fichier.h"
#include "avertissements_demarrage.h"
#include "exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char FormatDate[] = "yyyyMMdd-HHmmss-zzz";

class CopiesGardees : public EnvironnementAvertissementsBase {
 protected:
  TRef<IGestionNetBaseUtilisateurs> Ouvert(bool AEnregistrer = true) {
    TRef<IGestionNetBaseUtilisateurs> g = NouveauGestionnaire();
    g->Instancier();
    EXPECT_TRUE(g->Ouvrir(AEnregistrer));
    return g;
  }
  static TGestionBaseUtilisateurs& Gestionnaire(const TRef<IGestionNetBaseUtilisateurs>& AGestion) {
    return *dynamic_cast<TGestionBaseUtilisateurs*>(AGestion.get());
  }
  QStringList Generations() const { return TNetFichierParametresUtilisateurs::Generations(Fichier()); }
  // A file as the program writes its copies: its user's, readable by nobody else.
  static void EcrireCopie(const QString& AChemin, const QByteArray& AOctets) {
    Ecrire(AChemin, AOctets);
    ASSERT_TRUE(QFile::setPermissions(AChemin, QFile::ReadOwner | QFile::WriteOwner));
  }
  static void Dater(const QString& AChemin, const QDateTime& ADate) {
    QFile f(AChemin);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(ADate, QFileDevice::FileModificationTime));
  }
  QString NomDate(const QDateTime& ADate, const QString& AOperation = {}) const {
    return TNetFichierParametresUtilisateurs::NomGeneration(Fichier(), ADate.toString(QString::fromLatin1(FormatDate)),
                                                          AOperation);
  }
  static QDateTime Maintenant() { return QDateTime(QDate(2026, 1, 11), QTime(12, 0), QTimeZone::utc()); }
};

// ---- the copy before an operation of many users

// A user made by hand after the last compaction, then an import (its changes batched, compactions
// held to its end), then the compactions of many later days: the copy kept at the import's start
// holds the hand-made change, takes the room of the base rather than of its journal, outlives the
// newer copies, and taking it back gives the base as it was when the import began.
TEST_F(CopiesGardees, LaCopieAvantUnImportTientLeChangementFaitALaMain) {
  TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
  ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Du début"), QStringLiteral("4600")), 0u);
  ASSERT_TRUE(g->GetNetBase()->Compacter());
  ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Fait à la main"), QStringLiteral("4601")), 0u);
  ASSERT_GT(g->GetNetBase()->GetFichier()->OctetsJournal(), 0);
  const qint64 fichierAvecJournal = QFileInfo(Fichier()).size();

  QString erreur, copie;
  ASSERT_TRUE(Gestionnaire(g).GarderCopieAvantOperation(TypeOperationMassive::Import, erreur, &copie)) << qPrintable(erreur);
  EXPECT_TRUE(erreur.isEmpty());
  EXPECT_TRUE(copie.endsWith(QStringLiteral(".avant-import.bak"))) << qPrintable(copie);
  EXPECT_EQ(Generations().value(0), copie);
  EXPECT_TRUE(TNetFichierParametresUtilisateurs::EstCopiePropre(copie));
  EXPECT_TRUE(Journalise(QStringLiteral("Base utilisateurs gardée telle quelle avant l'import : ") + copie));
  // The journal folded: no bigger than the file with its journal.
  EXPECT_LE(QFileInfo(copie).size(), fichierAvecJournal);

  // The import: its batches, compactions held, then compacted at its end.
  g->GetNetBase()->SuspendreCompactions();
  for (int i = 0; i < 30; ++i)
    ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Importé %1").arg(i), QString::number(4700 + i)), 0u);
  g->GetNetBase()->ReprendreCompactions();
  ASSERT_TRUE(g->GetNetBase()->Compacter());
  // Many later rewrites, each with its copy.
  for (int i = 0; i < GenerationsGardees + 3; ++i) {
    ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Plus tard %1").arg(i), QString::number(4800 + i)), 0u);
    ASSERT_TRUE(g->GetNetBase()->Compacter());
  }
  ASSERT_TRUE(Generations().contains(copie)) << qPrintable(Generations().join(u'\n'));

  // The way back: the base as the import found it.
  ASSERT_TRUE(g->Remplacer(copie));
  EXPECT_TRUE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Fait à la main")));
  EXPECT_TRUE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Du début")));
  EXPECT_FALSE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Importé 0")));
  EXPECT_FALSE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Plus tard 0")));
  // The restore kept the base it replaced, as its own copy before an operation, and the base it
  // restored as the newest generation, above it.
  EXPECT_TRUE(Generations().value(1).endsWith(QStringLiteral(".avant-restauration.bak")));
  EXPECT_TRUE(TNetFichierParametresUtilisateurs::MemeBase(Lire(Generations().value(0)), Lire(Fichier())));
  EXPECT_GT(TNetFichierParametresUtilisateurs::GenerationFichier(Generations().value(0)),
            TNetFichierParametresUtilisateurs::GenerationFichier(Generations().value(1)));
}

// A transaction open (its changes not committed): the copy is the file on disk, which holds every
// committed change and none of the open transaction's.
TEST_F(CopiesGardees, UneTransactionOuverteNEntrePasDansLaCopie) {
  TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
  ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Validé"), QStringLiteral("4600")), 0u);
  TRef<ITransactionBase> t;
  g->GetBaseXi()->CreerTransaction(false, t);
  ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("En cours"), QStringLiteral("4601")), 0u);
  QString erreur, copie;
  ASSERT_TRUE(Gestionnaire(g).GarderCopieAvantOperation(TypeOperationMassive::Suppression, erreur, &copie));
  t->Annuler();
  EXPECT_TRUE(copie.endsWith(QStringLiteral(".avant-suppression.bak")));
  ASSERT_TRUE(g->Remplacer(copie));
  EXPECT_TRUE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Validé")));
  EXPECT_FALSE(ProfilExiste(g->GetBaseXi(), QStringLiteral("En cours")));
}

// A copy that cannot be written (the disk full) refuses the operation with the reason, and leaves
// nothing beside the base.
ssize_t EcrireDisquePlein(int, const void*, size_t, off_t) {
  errno = ENOSPC;
  return -1;
}

TEST_F(CopiesGardees, UneCopieImpossibleRefuseLOperation) {
  TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
  ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Validé"), QStringLiteral("4600")), 0u);
  const QStringList avant = QDir(FDossier.path()).entryList(QDir::Files | QDir::Hidden);
  TAppelsSystemeFichier appels = AppelsSystemeFichier();
  appels.Ecrire = &EcrireDisquePlein;
  const TAppelsSystemeFichier* precedents = DefinirAppelsSystemeFichier(&appels);
  QString erreur;
  const bool garde = Gestionnaire(g).GarderCopieAvantOperation(TypeOperationMassive::Import, erreur);
  DefinirAppelsSystemeFichier(precedents);
  EXPECT_FALSE(garde);
  EXPECT_TRUE(erreur.contains(QStringLiteral("avant l'import impossible"))) << qPrintable(erreur);
  EXPECT_TRUE(erreur.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << qPrintable(erreur);
  EXPECT_EQ(QDir(FDossier.path()).entryList(QDir::Files | QDir::Hidden), avant);
}

// The folder of the base cannot be synced (a dying disk): the copy before the operation cannot be
// made to last, the operation is refused once, and the copy is tried once, not once for each
// millisecond of its name (each a whole copy of the base on a disk that is failing).
int SynchroniserSaufDossiers(int ADescripteur) {
  struct stat etat {};
  if (::fstat(ADescripteur, &etat) == 0 && S_ISDIR(etat.st_mode)) {
    errno = EIO;
    return -1;
  }
  return ::fdatasync(ADescripteur);
}

TEST_F(CopiesGardees, UnDossierQuiNeSeSynchronisePasNeMultipliePasLesCopies) {
  TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
  ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Validé"), QStringLiteral("4600")), 0u);
  const QStringList avant = QDir(FDossier.path()).entryList(QDir::Files | QDir::Hidden);
  TAppelsSystemeFichier appels = AppelsSystemeFichier();
  appels.Synchroniser = &SynchroniserSaufDossiers;
  const TAppelsSystemeFichier* precedents = DefinirAppelsSystemeFichier(&appels);
  QString erreur;
  const bool garde = Gestionnaire(g).GarderCopieAvantOperation(TypeOperationMassive::Import, erreur);
  DefinirAppelsSystemeFichier(precedents);
  EXPECT_FALSE(garde);
  EXPECT_TRUE(erreur.contains(QString::fromLocal8Bit(std::strerror(EIO)))) << qPrintable(erreur);
  EXPECT_EQ(QDir(FDossier.path()).entryList(QDir::Files | QDir::Hidden), avant);
}

// A compaction's copy is the base it folded: the room of the base, never of the journal the
// changes left (an import's, many times the base).
TEST_F(CopiesGardees, LaCopieDUneCompactionALaTailleDeLaBase) {
  TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
  g->GetNetBase()->SuspendreCompactions();
  for (int i = 0; i < 60; ++i) {
    const uint32_t n = CreerProfil(g->GetBaseXi(), QStringLiteral("Passager %1").arg(i), QString::number(4600 + i));
    ASSERT_NE(n, 0u);
    g->GetBaseXi()->GetTableProfilServeur()->Supprimer(n);
  }
  ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Resté"), QStringLiteral("4599")), 0u);
  g->GetNetBase()->ReprendreCompactions();
  const qint64 avecJournal = QFileInfo(Fichier()).size();
  ASSERT_TRUE(g->GetNetBase()->Compacter());
  const qint64 base = QFileInfo(Fichier()).size();
  ASSERT_GT(avecJournal, 5 * base);
  const QString copie = Generations().value(0);
  EXPECT_EQ(QFileInfo(copie).size(), base);
  EXPECT_EQ(Lire(copie), Lire(Fichier()));
}

// ---- which copies count, and which is the newest

// The rule on names alone, with the clock: a copy dated ahead of it is no date for the rules (the
// copies made since the clock came back are the newest); the copy just made and the newest copy
// before an operation are always kept.
TEST_F(CopiesGardees, LaRegleNeCroitPasLesDatesEnAvanceEtGardeLaCopieFaite) {
  const auto nom = [this](const char* ADate, const char* AOperation = "") {
    return TNetFichierParametresUtilisateurs::NomGeneration(Fichier(), QString::fromLatin1(ADate),
                                                          QString::fromLatin1(AOperation));
  };
  // The order Generations gives: dated up to the clock, newest first, then those ahead of it.
  const QStringList generations = {
      nom("20260111-110000-000"), nom("20260111-100000-000"), nom("20260110-090000-000", "import"),
      nom("20260110-080000-000"), nom("20260110-070000-000"), nom("20260110-060000-000"),
      nom("20260110-050000-000"), nom("20260110-040000-000"),
      nom("20260210-120000-000"), nom("20260209-120000-000")};
  // Without the copy just made among them: the newest five, the burst's first and the one
  // before, the day before; the import's copy is among the five.
  EXPECT_EQ(TNetFichierParametresUtilisateurs::GenerationsEnTrop(generations, QString(), Maintenant()),
            (QStringList{generations[5], generations[6], generations[7], generations[8], generations[9]}));
  // The copy just made is kept whatever the rule says.
  EXPECT_EQ(TNetFichierParametresUtilisateurs::GenerationsEnTrop(generations, generations[9], Maintenant()),
            (QStringList{generations[5], generations[6], generations[7], generations[8]}));
  // The newest copy before an operation is kept beyond the five.
  QStringList plus = {nom("20260111-115900-000"), nom("20260111-115800-000"), nom("20260111-115700-000")};
  plus += generations;
  EXPECT_TRUE(TNetFichierParametresUtilisateurs::GenerationsEnTrop(plus, QString(), Maintenant()).count(
                  nom("20260110-090000-000", "import")) == 0);
  EXPECT_TRUE(TNetFichierParametresUtilisateurs::GenerationsEnTrop(plus, QString(), Maintenant()).contains(
      nom("20260110-080000-000")));
  // Generations puts those ahead of the clock last, each group by its dates.
  for (const QString& g : generations) EcrireCopie(g, "copie");
  QStringList melange = generations;
  std::sort(melange.begin(), melange.end(), std::greater<>());
  EXPECT_NE(melange, generations);
  EXPECT_EQ(TNetFichierParametresUtilisateurs::Generations(Fichier(), Maintenant()), generations);
}

// The clock was a month ahead, then set back: the copies made since are kept as the newest, each
// new one never letting go of the present-day ones before it.
TEST_F(CopiesGardees, UneHorlogeRemiseEnArriereNeFaitPasPerdreLesCopies) {
  TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
  ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Début"), QStringLiteral("4600")), 0u);
  const QDateTime avance = QDateTime::currentDateTimeUtc().addDays(30);
  QStringList enAvance;
  for (int i = 0; i < GenerationsGardees; ++i) {
    enAvance << NomDate(avance.addSecs(-60 * i));
    EcrireCopie(enAvance.last(), Lire(Fichier()));
  }
  QStringList faites;
  for (int i = 0; i < GenerationsGardees + 2; ++i) {
    ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("P%1").arg(i), QString::number(4700 + i)), 0u);
    ASSERT_TRUE(g->GetNetBase()->Compacter());
    const QString nouvelle = Generations().value(0);
    ASSERT_FALSE(enAvance.contains(nouvelle)) << qPrintable(nouvelle);
    ASSERT_FALSE(faites.contains(nouvelle));
    faites.prepend(nouvelle);
    // The newest present-day copies are all there.
    for (int k = 0; k < std::min<int>(int(faites.size()), GenerationsGardees); ++k)
      EXPECT_TRUE(QFileInfo::exists(faites[k])) << i << " " << qPrintable(faites[k]);
  }
  EXPECT_EQ(Generations().mid(0, GenerationsGardees), faites.mid(0, GenerationsGardees));
}

// Files another account names as copies (dated ahead of the clock, or of today), a link to a copy,
// a file others may read: none is a copy. A rewrite neither counts nor deletes them, and keeps
// every real copy, the one it made included.
TEST_F(CopiesGardees, DesFichiersPlantesNeSontNiComptesNiSupprimes) {
  TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
  ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Début"), QStringLiteral("4600")), 0u);
  ASSERT_TRUE(g->GetNetBase()->Compacter());
  ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Suite"), QStringLiteral("4601")), 0u);
  ASSERT_TRUE(g->GetNetBase()->Compacter());
  const QStringList vraies = Generations();
  ASSERT_EQ(vraies.size(), 2);
  const QDateTime avance = QDateTime::currentDateTimeUtc().addDays(365);
  QStringList plantes;
  for (int i = 0; i < GenerationsGardees; ++i) {
    // Readable by others: not the program's own.
    plantes << NomDate(avance.addSecs(i));
    Ecrire(plantes.last(), "plantée");
    ASSERT_TRUE(QFile::setPermissions(plantes.last(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
  }
  plantes << NomDate(avance.addSecs(100));
  ASSERT_TRUE(QFile::link(vraies.first(), plantes.last()));
  if (::geteuid() == 0) {
    // Another account's (root may give it away).
    for (int i = 0; i < GenerationsGardees; ++i) {
      plantes << NomDate(avance.addSecs(200 + i), i % 2 ? QStringLiteral("import") : QString());
      EcrireCopie(plantes.last(), "plantée");
      ASSERT_EQ(::chown(QFile::encodeName(plantes.last()).constData(), 65534, 65534), 0);
    }
  }
  EXPECT_EQ(Generations(), vraies);
  ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Encore"), QStringLiteral("4602")), 0u);
  ASSERT_TRUE(g->GetNetBase()->Compacter());
  const QStringList apres = Generations();
  ASSERT_EQ(apres.size(), 3);
  EXPECT_EQ(apres.mid(1), vraies);
  for (const QString& p : plantes) EXPECT_TRUE(QFileInfo(p).exists() || QFileInfo(p).isSymLink()) << qPrintable(p);
}

// ---- a base deleted or moved by mistake

TEST_F(CopiesGardees, UneBaseSupprimeeEstRepriseDeSaCopieLaPlusRecente) {
  {
    TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
    ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Gardé"), QStringLiteral("4600")), 0u);
    ASSERT_TRUE(g->GetNetBase()->Compacter());
    g->Fermer();
  }
  const QString copie = Generations().value(0);
  ASSERT_FALSE(copie.isEmpty());
  ASSERT_TRUE(QFile::remove(Fichier()));
  TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
  EXPECT_TRUE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Gardé")));
  const QStringList avertissements = AvertissementsDemarrage();
  ASSERT_EQ(avertissements.size(), 1);
  EXPECT_TRUE(avertissements[0].contains(QStringLiteral("absente à l'ouverture : base reprise de la copie ") + copie))
      << avertissements[0].toStdString();
  EXPECT_TRUE(Journalise(avertissements[0]));
  EXPECT_TRUE(QFileInfo::exists(copie));
}

TEST_F(CopiesGardees, SansCopieLisibleUneBaseSupprimeeDonneLaBaseParDefautEtLeDit) {
  EcrireCopie(NomDate(QDateTime::currentDateTimeUtc().addSecs(-60)), "abîmée");
  TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
  EXPECT_EQ(g->GetBaseXi()->GetTableProfilServeur()->NombreArticles(), 0);
  const QStringList avertissements = AvertissementsDemarrage();
  ASSERT_EQ(avertissements.size(), 1);
  EXPECT_TRUE(avertissements[0].contains(QStringLiteral("dont aucune ne se relit entière"))) << avertissements[0].toStdString();
}

TEST_F(CopiesGardees, UnPremierDemarrageResteCommeAvant) {
  TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
  EXPECT_TRUE(QFileInfo::exists(Fichier()));
  EXPECT_TRUE(AvertissementsDemarrage().isEmpty());
  EXPECT_TRUE(Generations().isEmpty());
}

// Another account's files beside a missing base (a base of its making as a copy, as the empty file
// of a restore cut short): not read, not moved; the start is a first start.
TEST_F(CopiesGardees, LesFichiersDUnAutreCompteNeSontPasRepris) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  {
    TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
    ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("De l'autre"), QStringLiteral("4600")), 0u);
    g->Fermer();
  }
  const QStringList etrangers = {NomDate(QDateTime::currentDateTimeUtc().addSecs(-60)),
                                 Fichier() + QStringLiteral(".bak"), Fichier() + QStringLiteral(".vide-20260101-120000")};
  ASSERT_TRUE(QFile::copy(Fichier(), etrangers[0]));
  ASSERT_TRUE(QFile::rename(Fichier(), etrangers[1]));
  Ecrire(etrangers[2], QByteArray());
  for (const QString& e : etrangers) {
    ASSERT_TRUE(QFile::setPermissions(e, QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_EQ(::chown(QFile::encodeName(e).constData(), 65534, 65534), 0);
  }
  // A base was written here and none of ours is left to take back: the start stops.
  {
    TRef<IGestionNetBaseUtilisateurs> g = NouveauGestionnaire();
    g->Instancier();
    EXPECT_FALSE(g->Ouvrir(true));
  }
  EXPECT_FALSE(QFileInfo::exists(Fichier()));
  // Started anew on purpose (the mark removed): a new base, without the other account's.
  ASSERT_TRUE(QFile::remove(TNetFichierParametresUtilisateurs::NomMarqueBase(Fichier())));
  TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
  EXPECT_FALSE(ProfilExiste(g->GetBaseXi(), QStringLiteral("De l'autre")));
  EXPECT_TRUE(AvertissementsDemarrage().isEmpty()) << AvertissementsDemarrage().join(u'\n').toStdString();
  for (const QString& e : etrangers) EXPECT_TRUE(QFileInfo::exists(e)) << qPrintable(e);
}

// A restore from a file another account owns, or that others may change (named as a copy in the
// data folder, or left in a shared folder), is refused with the reason; the base stays.
TEST_F(CopiesGardees, UneRecuperationRefuseLeFichierDUnAutreCompte) {
  TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
  ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Local"), QStringLiteral("4600")), 0u);
  ASSERT_TRUE(g->GetNetBase()->Compacter());
  const QString autre = NomDate(QDateTime::currentDateTimeUtc().addSecs(-30));
  ASSERT_TRUE(QFile::copy(Fichier(), autre));
  ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Après"), QStringLiteral("4601")), 0u);
  const QByteArray avant = Lire(Fichier());
  std::vector<std::pair<const char*, std::function<void()>>> cas = {
      {"modifiable par son groupe", [&] { ASSERT_EQ(::chmod(QFile::encodeName(autre).constData(), 0660), 0); }},
      {"modifiable par tous", [&] { ASSERT_EQ(::chmod(QFile::encodeName(autre).constData(), 0606), 0); }},
  };
  if (::geteuid() == 0)
    cas.push_back({"à un autre compte", [&] {
                     ASSERT_EQ(::chmod(QFile::encodeName(autre).constData(), 0600), 0);
                     ASSERT_EQ(::chown(QFile::encodeName(autre).constData(), 65534, 65534), 0);
                   }});
  for (const auto& [nom, preparer] : cas) {
    SCOPED_TRACE(nom);
    preparer();
    QString message;
    try {
      g->Remplacer(autre);
    } catch (const Exception& e) {
      message = e.Message();
    }
    EXPECT_TRUE(message.contains(QStringLiteral("récupération refusée"))) << qPrintable(message);
    EXPECT_TRUE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Après")));
    EXPECT_EQ(Lire(Fichier()), avant);
  }
  // Given back to the program's user alone, it is taken.
  ASSERT_EQ(::chown(QFile::encodeName(autre).constData(), ::geteuid(), ::getegid()), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(autre).constData(), 0600), 0);
  ASSERT_TRUE(g->Remplacer(autre));
  EXPECT_FALSE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Après")));
}

// The dialog lists the base itself beside its copies: taking it back leaves the base as it is.
TEST_F(CopiesGardees, RecupererLaBaseElleMemeNeChangeRien) {
  TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
  ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Local"), QStringLiteral("4600")), 0u);
  QString message;
  try {
    g->Remplacer(Fichier());
  } catch (const Exception& e) {
    message = e.Message();
  }
  // The live base holds its file: the read is refused as for a file in use, and said.
  EXPECT_EQ(message, QStringLiteral("Le fichier ZevUdaOb2012.profils est en cours d'utilisation."));
  ASSERT_NE(g->GetBaseXi(), nullptr);
  EXPECT_TRUE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Local")));
  g->Fermer();
  g = Ouvert();
  EXPECT_TRUE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Local")));
}

// ---- what a process cut short left beside the base

// Every hidden file the program writes beside the base while it opens, compacts, keeps a copy,
// restores an empty base and replaces the base: its names, as the writes see them.
QStringList& NomsEcrits() {
  static QStringList noms;
  return noms;
}
ssize_t EcrireEtNoter(int ADescripteur, const void* ABuffer, size_t ANombre, off_t APosition) {
  char chemin[4096];
  const QByteArray lien = "/proc/self/fd/" + QByteArray::number(ADescripteur);
  const ssize_t n = ::readlink(lien.constData(), chemin, sizeof chemin - 1);
  if (n > 0) {
    const QString nom = QFileInfo(QFile::decodeName(QByteArray(chemin, int(n)))).fileName();
    if (nom.startsWith(QLatin1Char('.')) && !NomsEcrits().contains(nom)) NomsEcrits().append(nom);
  }
  return ::pwrite(ADescripteur, ABuffer, ANombre, APosition);
}
// A file written under no name (O_TMPFILE) gets a hidden temporary name before its rename.
int RenommerEtNoter(const char* ASource, const char* ADestination) {
  const QString nom = QFileInfo(QFile::decodeName(ASource)).fileName();
  if (nom.startsWith(QLatin1Char('.')) && !NomsEcrits().contains(nom)) NomsEcrits().append(nom);
  return ::rename(ASource, ADestination);
}

TEST_F(CopiesGardees, LesRestesDUneOperationInterrompueSontSupprimesAuDemarrage) {
  NomsEcrits().clear();
  TAppelsSystemeFichier appels = AppelsSystemeFichier();
  appels.Ecrire = &EcrireEtNoter;
  appels.Renommer = &RenommerEtNoter;
  const TAppelsSystemeFichier* precedents = DefinirAppelsSystemeFichier(&appels);
  {
    // The base, a compaction and its copy, a copy before an import, a restore of another file.
    TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
    ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Un"), QStringLiteral("4600")), 0u);
    ASSERT_TRUE(g->GetNetBase()->Compacter());
    QString erreur;
    ASSERT_TRUE(Gestionnaire(g).GarderCopieAvantOperation(TypeOperationMassive::Import, erreur));
    const QString autre = Chemin(QStringLiteral("autre.profils"));
    ASSERT_TRUE(QFile::copy(Fichier(), autre));
    ASSERT_TRUE(g->Remplacer(autre));
    g->Fermer();
  }
  {
    // A change left in the journal, copied as the file is by the next open's rewrite.
    TRef<IGestionNetBaseUtilisateurs> g = Ouvert(false);
    ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Deux"), QStringLiteral("4601")), 0u);
    g->Fermer();
    g = Ouvert();
    g->Fermer();
  }
  {
    // An empty base restored from its newest copy at the open.
    Ecrire(Fichier(), QByteArray());
    TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
    g->Fermer();
  }
  DefinirAppelsSystemeFichier(precedents);
  // The hidden files renamed from those temporary files before they took the base's name (a
  // restore's new base, a start's restore), as a crash between the two renames leaves them.
  QStringList noms = NomsEcrits();
  static const QRegularExpression temporaire(QStringLiteral("\\.[0-9a-f]{1,16}\\.tmp$"));
  for (const QString& n : NomsEcrits())
    if (n.startsWith(QStringLiteral("..")) && !noms.contains(n.mid(1).remove(temporaire)))
      noms.append(n.mid(1).remove(temporaire));
  ASSERT_FALSE(noms.isEmpty());
  // Each kind of file was seen: a copy's, a compaction's, a restore's and a start's restore's.
  for (const char* motif : {"^\\.ZevUdaOb2012\\.profils\\.copie-.*\\.bak\\.[0-9a-f]+\\.tmp$",
                            "^\\.ZevUdaOb2012\\.profils\\.[0-9a-f]+\\.tmp$",
                            "^\\.ZevUdaOb2012\\.profils\\.remplacement-[0-9a-f]+\\.profils$",
                            "^\\.\\.ZevUdaOb2012\\.profils\\.remplacement-[0-9a-f]+\\.profils\\.[0-9a-f]+\\.tmp$",
                            "^\\.ZevUdaOb2012\\.profils\\.reprise-[0-9a-f]+$"})
    EXPECT_FALSE(noms.filter(QRegularExpression(QString::fromLatin1(motif))).isEmpty())
        << motif << " : " << qPrintable(noms.join(u' '));

  // Each left behind as a crash would leave it (the program's own, made before this start), with
  // files of the same names that are not the program's to remove.
  const QDateTime avant = QDateTime::currentDateTimeUtc().addSecs(-3600);
  for (const QString& n : noms) {
    EcrireCopie(Chemin(n), "reste");
    Dater(Chemin(n), avant);
  }
  // A leftover dated ahead of the clock (it was ahead when the process died).
  const QString avanceHorloge = Chemin(QStringLiteral(".ZevUdaOb2012.profils.0123abcd.tmp"));
  EcrireCopie(avanceHorloge, "reste");
  Dater(avanceHorloge, QDateTime::currentDateTimeUtc().addDays(30));
  // Not leftovers: a temporary file of another file, the program's own copies, a link, and (as root)
  // another account's file under a leftover's name; and one made after this start.
  const QStringList gardes = {Chemin(QStringLiteral(".autre.profils.0123abcd.tmp")),
                              Chemin(QStringLiteral("ZevUdaOb2012.profils.bak")),
                              Chemin(QStringLiteral(".ZevUdaOb2012.profils.remplacement-zz.profils"))};
  for (const QString& c : gardes) {
    EcrireCopie(c, "à garder");
    Dater(c, avant);
  }
  const QString lien = Chemin(QStringLiteral(".ZevUdaOb2012.profils.fedcba98.tmp"));
  ASSERT_TRUE(QFile::link(Chemin(QStringLiteral("ZevUdaOb2012.profils.bak")), lien));
  const QString recent = Chemin(QStringLiteral(".ZevUdaOb2012.profils.76543210.tmp"));
  QStringList etrangers;
  if (::geteuid() == 0) {
    etrangers = {Chemin(QStringLiteral(".ZevUdaOb2012.profils.reprise-abcdef")),
                 Chemin(QStringLiteral(".ZevUdaOb2012.profils.abcdef01.tmp"))};
    for (const QString& e : etrangers) {
      EcrireCopie(e, "à un autre");
      Dater(e, avant);
      ASSERT_EQ(::chown(QFile::encodeName(e).constData(), 65534, 65534), 0);
    }
  }
  Messages().clear();
  {
    TRef<IGestionNetBaseUtilisateurs> g = NouveauGestionnaire();
    g->Instancier();
    EcrireCopie(recent, "en cours");
    ASSERT_TRUE(g->Ouvrir(true));
  }
  for (const QString& n : noms) {
    EXPECT_FALSE(QFileInfo::exists(Chemin(n))) << qPrintable(n);
    // The base file's own temporary files go with the file layer's clean-up, said in its words.
    EXPECT_TRUE(Journalise(QStringLiteral("Fichier laissé par une opération interrompue supprimé : ") + Chemin(n)) ||
                Journalise(QStringLiteral("Copie temporaire abandonnée ") + Chemin(n)))
        << qPrintable(n);
  }
  EXPECT_FALSE(QFileInfo::exists(avanceHorloge));
  for (const QString& c : gardes) EXPECT_TRUE(QFileInfo::exists(c)) << qPrintable(c);
  EXPECT_TRUE(QFileInfo(lien).isSymLink());
  EXPECT_TRUE(QFileInfo::exists(recent));
  for (const QString& e : etrangers) EXPECT_TRUE(QFileInfo::exists(e)) << qPrintable(e);
}

}  // namespace
