// The kept copies of the user base ordered by the generation the program counted in each of them,
// never by a date: a restore stays the newest state, copies whose dates lie (a folder copied
// without its dates, a clock set wrong) are taken back and pruned as they were made, and copies
// of earlier versions, without a generation, still read, as the oldest.

#include "aide_gestionnaire_utilisateurs.h"
#include "avertissements_demarrage.h"
#include "fichier_base.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr char FormatDateGeneration[] = "yyyyMMdd-HHmmss-zzz";

class GenerationsCopies : public EnvironnementAvertissementsBase {
 protected:
  TRef<IGestionNetBaseUtilisateurs> Ouvert(bool AAttendu = true) {
    TRef<IGestionNetBaseUtilisateurs> g = NouveauGestionnaire();
    g->Instancier();
    EXPECT_EQ(g->Ouvrir(true), AAttendu);
    return g;
  }
  static TGestionBaseUtilisateurs& Gestionnaire(const TRef<IGestionNetBaseUtilisateurs>& AGestion) {
    return *dynamic_cast<TGestionBaseUtilisateurs*>(AGestion.get());
  }
  QStringList Generations() const { return TNetFichierParametresUtilisateurs::Generations(Fichier()); }
  static uint64_t Generation(const QString& AChemin) { return TNetFichierParametresUtilisateurs::GenerationFichier(AChemin); }
  static int NombreProfils(TBaseXiUtilisateurs* ABase) { return int(ABase->GetTableProfilServeur()->NombreArticles()); }
  static void CreerProfils(TBaseXiUtilisateurs* ABase, const QString& ANom, int ANombre, int APort) {
    for (int i = 0; i < ANombre; ++i)
      ASSERT_NE(CreerProfil(ABase, QStringLiteral("%1 %2").arg(ANom).arg(i), QString::number(APort + i)), 0u);
  }
  // A copy's name given another date, as a clock set wrong when it was made would have named it.
  QString Redater(const QString& ACopie, const QDateTime& ADate) {
    QString operation;
    const QString nom = QFileInfo(ACopie).fileName();
    if (const qsizetype p = nom.indexOf(QStringLiteral(".avant-")); p >= 0)
      operation = nom.mid(p + 7, nom.size() - p - 7 - 4);
    const QString nouveau =
        TNetFichierParametresUtilisateurs::NomGeneration(Fichier(), ADate.toString(QString::fromLatin1(FormatDateGeneration)), operation);
    EXPECT_TRUE(QFile::rename(ACopie, nouveau)) << qPrintable(nouveau);
    return nouveau;
  }
  static void Dater(const QString& AChemin, const QDateTime& ADate) {
    QFile f(AChemin);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(ADate, QFileDevice::FileModificationTime));
  }
};

}  // namespace

// An import undone from the users screen (the copy before it restored), the controller stopped
// (nothing changed: the stop keeps no copy), the base then deleted by mistake: the start takes back
// the restored base, not the state undone, whose copy is newer by date.
TEST_F(GenerationsCopies, UnImportAnnuleNeRevientPasAuDemarrageSansBase) {
  QString avantImport;
  {
    TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
    CreerProfils(g->GetBaseXi(), QStringLiteral("Du site"), 3, 4600);
    ASSERT_TRUE(g->GetNetBase()->Compacter());
    QString erreur;
    ASSERT_TRUE(Gestionnaire(g).GarderCopieAvantOperation(TypeOperationMassive::Import, erreur, &avantImport))
        << qPrintable(erreur);
    // The wrong import, its batches and the compaction at its end.
    g->GetNetBase()->SuspendreCompactions();
    CreerProfils(g->GetBaseXi(), QStringLiteral("Importé"), 20, 4700);
    g->GetNetBase()->ReprendreCompactions();
    ASSERT_TRUE(g->GetNetBase()->Compacter());
    // Undone: the copy before the import restored.
    ASSERT_TRUE(g->Remplacer(avantImport));
    EXPECT_EQ(NombreProfils(g->GetBaseXi()), 3);
  }
  const QStringList copies = Generations();
  // The restored base is the newest generation: above the copy of the state it undid.
  ASSERT_GE(copies.size(), 3);
  EXPECT_TRUE(copies[1].endsWith(QStringLiteral(".avant-restauration.bak"))) << qPrintable(copies.join(u'\n'));
  EXPECT_TRUE(TNetFichierParametresUtilisateurs::MemeBase(Lire(copies[0]), Lire(Fichier())));
  EXPECT_GT(Generation(copies[0]), Generation(copies[1]));
  for (int i = 1; i < copies.size(); ++i) EXPECT_GT(Generation(copies[i - 1]), Generation(copies[i]));
  // The restore's copy dated before the undone one (a clock set back meanwhile) changes nothing.
  Redater(copies[0], QDateTime::currentDateTimeUtc().addDays(-3));

  // Deleted while stopped: the restored base comes back, said at the start.
  ASSERT_TRUE(QFile::remove(Fichier()));
  TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
  EXPECT_EQ(NombreProfils(g->GetBaseXi()), 3);
  EXPECT_FALSE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Importé 0")));
  ASSERT_EQ(AvertissementsDemarrage().size(), 1);
  EXPECT_TRUE(AvertissementsDemarrage()[0].contains(QStringLiteral("base reprise de la copie")));
}

// Copies whose dates do not follow the order they were made in, on the files (a data folder copied
// without its dates, a backup put back) or in their names (a clock wrong for a day): a missing base
// comes back from the newest state (30 plannings), never from an older one (5).
TEST_F(GenerationsCopies, UneBaseAbsenteRevientDeLaCopieLaPlusRecenteQuellesQueSoientLesDates) {
  const QDateTime maintenant = QDateTime::currentDateTimeUtc();
  const struct {
    const char* Cas;
    bool DatesFichiersInverses;
    bool NomsInverses;
  } cas[] = {{"dates des fichiers inversées", true, false},
             {"dates des noms inversées", false, true},
             {"les deux inversées", true, true}};
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Cas);
    for (const QString& f : QDir(FDossier.path()).entryList(QDir::Files | QDir::Hidden)) QFile::remove(Chemin(f));
    QString cinq, trente;
    {
      TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
      CreerProfils(g->GetBaseXi(), QStringLiteral("A"), 5, 4600);
      ASSERT_TRUE(g->GetNetBase()->Compacter());
      cinq = Generations().value(0);
      CreerProfils(g->GetBaseXi(), QStringLiteral("B"), 25, 4700);
      ASSERT_TRUE(g->GetNetBase()->Compacter());
      trente = Generations().value(0);
      ASSERT_NE(cinq, trente);
    }
    ASSERT_EQ(Generations().size(), 2);
    if (c.NomsInverses) {
      trente = Redater(trente, maintenant.addDays(-2));
      cinq = Redater(cinq, maintenant.addSecs(-60));
    }
    if (c.DatesFichiersInverses) {
      Dater(trente, maintenant.addDays(-2));
      Dater(cinq, maintenant.addSecs(-60));
    }
    EXPECT_EQ(Generations(), (QStringList{trente, cinq}));
    ASSERT_TRUE(QFile::remove(Fichier()));
    OublierAvertissementsDemarrage();
    TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
    EXPECT_EQ(NombreProfils(g->GetBaseXi()), 30);
    ASSERT_EQ(AvertissementsDemarrage().size(), 1);
    EXPECT_TRUE(AvertissementsDemarrage()[0].contains(trente)) << AvertissementsDemarrage()[0].toStdString();
  }
}

// The clock ahead, or behind, during the last import: its copy carries a date that says nothing.
// After seven ordinary sessions (a change and its compaction each), the copy before the last
// import is still there (an older copy before an earlier import may go).
TEST_F(GenerationsCopies, LaCopieAvantLeDernierImportResteQuandLHorlogeEtaitFausse) {
  for (const int decalageJours : {1, -30}) {
    SCOPED_TRACE(decalageJours > 0 ? "horloge en avance" : "horloge en retard");
    for (const QString& f : QDir(FDossier.path()).entryList(QDir::Files | QDir::Hidden)) QFile::remove(Chemin(f));
    TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
    QString erreur, premier, dernier;
    CreerProfils(g->GetBaseXi(), QStringLiteral("Début"), 2, 4600);
    ASSERT_TRUE(g->GetNetBase()->Compacter());
    ASSERT_TRUE(Gestionnaire(g).GarderCopieAvantOperation(TypeOperationMassive::Import, erreur, &premier));
    CreerProfils(g->GetBaseXi(), QStringLiteral("Premier import"), 4, 4700);
    ASSERT_TRUE(g->GetNetBase()->Compacter());
    ASSERT_TRUE(Gestionnaire(g).GarderCopieAvantOperation(TypeOperationMassive::Import, erreur, &dernier));
    // Named as the wrong clock named it.
    dernier = Redater(dernier, QDateTime::currentDateTimeUtc().addDays(decalageJours));
    CreerProfils(g->GetBaseXi(), QStringLiteral("Dernier import"), 4, 4800);
    ASSERT_TRUE(g->GetNetBase()->Compacter());
    for (int session = 0; session < 7; ++session) {
      ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Session %1").arg(session), QString::number(4900 + session)), 0u);
      ASSERT_TRUE(g->GetNetBase()->Compacter());
    }
    EXPECT_TRUE(Generations().contains(dernier)) << qPrintable(Generations().join(u'\n'));
    // It is the way back before the last import.
    ASSERT_TRUE(g->Remplacer(dernier));
    EXPECT_TRUE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Premier import 3")));
    EXPECT_FALSE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Dernier import 0")));
  }
}

// Copies of earlier versions carry no generation: they still read and are taken back when nothing
// newer is there, but any copy with a generation is newer, whatever the dates say.
TEST_F(GenerationsCopies, LesCopiesSansGenerationSontLesPlusAnciennes) {
  QString numerotee;
  QByteArray sansGeneration;
  {
    TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
    CreerProfils(g->GetBaseXi(), QStringLiteral("Ancien"), 2, 4600);
    ASSERT_TRUE(g->GetNetBase()->Compacter());
    // The base as an earlier version wrote it: the same bytes, no generation in the header.
    sansGeneration = Lire(Fichier());
    ASSERT_GT(Generation(Fichier()), 0u);
    for (int i = 216; i < 232; ++i) sansGeneration[i] = '\0';
    ASSERT_EQ(GenerationImage(sansGeneration), 0u);
    CreerProfils(g->GetBaseXi(), QStringLiteral("Récent"), 2, 4700);
    ASSERT_TRUE(g->GetNetBase()->Compacter());
    numerotee = Generations().value(0);
  }
  for (const QString& c : Generations())
    if (c != numerotee) ASSERT_TRUE(QFile::remove(c));
  // Named and dated as the newest.
  const QString ancienne = TNetFichierParametresUtilisateurs::NomGeneration(
      Fichier(), QDateTime::currentDateTimeUtc().addSecs(-1).toString(QString::fromLatin1(FormatDateGeneration)));
  Ecrire(ancienne, sansGeneration);
  ASSERT_TRUE(QFile::setPermissions(ancienne, QFile::ReadOwner | QFile::WriteOwner));
  Dater(numerotee, QDateTime::currentDateTimeUtc().addDays(-5));
  EXPECT_EQ(Generations(), (QStringList{numerotee, ancienne}));

  ASSERT_TRUE(QFile::remove(Fichier()));
  {
    TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
    EXPECT_TRUE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Récent 1")));
  }
  // Alone, it is taken back, and read as it was written.
  ASSERT_TRUE(QFile::remove(Fichier()));
  for (const QString& c : Generations())
    if (c != ancienne) ASSERT_TRUE(QFile::remove(c));
  TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
  EXPECT_TRUE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Ancien 1")));
  EXPECT_FALSE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Récent 0")));
}

// Generations only grow: each rewrite that changes the base is above every copy and image before
// it; a rewrite that changes nothing keeps its file's generation. The image that leaves the
// program carries none (the format's zero bytes there).
TEST_F(GenerationsCopies, LesGenerationsCroissentEtNeSortentPas) {
  TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
  uint64_t precedente = Generation(Fichier());
  ASSERT_GT(precedente, 0u);
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("P%1").arg(i), QString::number(4600 + i)), 0u);
    ASSERT_TRUE(g->GetNetBase()->Compacter());
    const uint64_t courante = Generation(Fichier());
    EXPECT_GT(courante, precedente);
    for (const QString& c : Generations()) EXPECT_LE(Generation(c), courante) << qPrintable(c);
    precedente = courante;
  }
  ASSERT_TRUE(g->Enregistrer());
  EXPECT_EQ(Generation(Fichier()), precedente);
  QByteArray image;
  ASSERT_TRUE(g->LireImageFichier(image));
  EXPECT_EQ(GenerationImage(image), 0u);
}

// An administrator undoes a change by hand while the controller is stopped: an older copy (or the
// base as an earlier version wrote it, without generation) put under the base's name. The start
// that opens it, with no change after, makes it the newest state: kept as a copy above the state
// it undid, so that the base deleted afterwards (or found damaged) comes back as it was put there,
// never as the state undone.
TEST_F(GenerationsCopies, UneBaseRemiseALaMainDevientLaPlusRecente) {
  for (const bool sansGeneration : {false, true}) {
    SCOPED_TRACE(sansGeneration ? "base d'une version antérieure" : "copie plus ancienne");
    for (const QString& f : QDir(FDossier.path()).entryList(QDir::Files | QDir::Hidden)) QFile::remove(Chemin(f));
    QByteArray remise;
    {
      TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
      CreerProfils(g->GetBaseXi(), QStringLiteral("Du site"), 3, 4600);
      ASSERT_TRUE(g->GetNetBase()->Compacter());
      remise = Lire(Fichier());
      CreerProfils(g->GetBaseXi(), QStringLiteral("À défaire"), 4, 4700);
      ASSERT_TRUE(g->GetNetBase()->Compacter());
    }
    if (sansGeneration)
      for (int i = 216; i < 232; ++i) remise[i] = '\0';
    const uint64_t auDessus = TNetFichierParametresUtilisateurs::ProchaineGeneration(Fichier(), 0) - 1;
    ASSERT_GT(auDessus, GenerationImage(remise));
    // Put back by hand, then a start and a stop with no change.
    ASSERT_TRUE(QFile::remove(Fichier()));
    Ecrire(Fichier(), remise);
    ASSERT_TRUE(QFile::setPermissions(Fichier(), QFile::ReadOwner | QFile::WriteOwner));
    {
      TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
      EXPECT_FALSE(ProfilExiste(g->GetBaseXi(), QStringLiteral("À défaire 0")));
    }
    EXPECT_GT(Generation(Fichier()), auDessus);
    const QStringList copies = Generations();
    ASSERT_FALSE(copies.isEmpty());
    EXPECT_TRUE(TNetFichierParametresUtilisateurs::MemeBase(Lire(copies[0]), Lire(Fichier())));
    // Each later start of the unchanged base keeps no further copy.
    { Ouvert(); }
    EXPECT_EQ(Generations(), copies);

    ASSERT_TRUE(QFile::remove(Fichier()));
    TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
    EXPECT_EQ(NombreProfils(g->GetBaseXi()), 3);
    EXPECT_FALSE(ProfilExiste(g->GetBaseXi(), QStringLiteral("À défaire 0")));
  }
}
