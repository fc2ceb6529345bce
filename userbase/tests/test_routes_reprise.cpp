// What the user base keeps and tells when something went wrong: the kept copies of a base are
// generations that no start, compaction or restore writes over, and each route of the damaged-base
// message works when followed word for word; committed transactions whose bytes no longer check,
// and a base found empty, are told to the person who started the program, not only journalled.

#include "aide_gestionnaire_utilisateurs.h"
#include "aide_vecteurs_utilisateurs.h"
#include "avertissements_demarrage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QMap>

#include <gtest/gtest.h>

namespace {

class RoutesReprise : public EnvironnementBaseUtilisateurs {
 protected:
  void SetUp() override {
    EnvironnementBaseUtilisateurs::SetUp();
    OublierAvertissementsDemarrage();
  }
  void TearDown() override {
    OublierAvertissementsDemarrage();
    EnvironnementBaseUtilisateurs::TearDown();
  }
  QString Fichier() const { return Chemin(QStringLiteral("ZevUdaOb2012.profils")); }
  TRef<IGestionNetBaseUtilisateurs> Ouvert(bool AEnregistrer, bool AAttendu = true) {
    TRef<IGestionNetBaseUtilisateurs> g = NouveauGestionnaire();
    g->Instancier();
    EXPECT_EQ(g->Ouvrir(AEnregistrer), AAttendu);
    return g;
  }
  // The file with bytes of its data changed: it no longer reads.
  void Abimer() {
    QByteArray o = Lire(Fichier());
    ASSERT_GT(o.size(), 600);
    for (int i = 380; i < 420; ++i) o[i] = 'Z';
    Ecrire(Fichier(), o);
  }
  QMap<QString, QByteArray> Copies() const {
    QMap<QString, QByteArray> r;
    for (const QString& c : TNetFichierParametresUtilisateurs::Generations(Fichier())) r.insert(c, Lire(c));
    return r;
  }
};

TEST_F(RoutesReprise, LesCopiesGardeesSurviventAuxRoutesDuMessageSuiviesALaLettre) {
  {
    // A base that holds something, compacted a few times: its generations.
    TRef<IGestionNetBaseUtilisateurs> g = Ouvert(true);
    for (int i = 0; i < 3; ++i) {
      ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Planning %1").arg(i), QString::number(4600 + i)), 0u);
      ASSERT_TRUE(g->GetNetBase()->Compacter());
    }
    ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Planning 3"), QStringLiteral("4603")), 0u);
  }
  const QMap<QString, QByteArray> copies = Copies();
  ASSERT_GE(copies.size(), 3);
  ASSERT_LE(copies.size(), GenerationsGardees);
  const QString copie = TNetFichierParametresUtilisateurs::Generations(Fichier()).first();

  // The damaged base stops the start; the message names the copies, the newest first.
  Abimer();
  const QByteArray abimee = Lire(Fichier());
  Ouvert(true, false);
  EXPECT_TRUE(Journalise(QStringLiteral("Copies gardées à côté : ") + copie)) << Messages().join(u'\n').toStdString();
  EXPECT_EQ(Copies(), copies);

  // First route: the controller stopped, the copy copied under the base's name.
  ASSERT_TRUE(QFile::remove(Fichier()));
  ASSERT_TRUE(QFile::copy(copie, Fichier()));
  {
    TRef<IGestionNetBaseUtilisateurs> g = Ouvert(true);
    EXPECT_TRUE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Planning 2")));
  }

  // Second route: the file set aside, the controller started (and stopped, and started again) on a
  // new base, then the copy restored from the users' screen.
  Ecrire(Fichier(), abimee);
  const QMap<QString, QByteArray> avant = Copies();
  ASSERT_TRUE(QFile::rename(Fichier(), Fichier() + QStringLiteral(".mis-de-cote")));
  for (int i = 0; i < GenerationsGardees + 1; ++i) {
    TRef<IGestionNetBaseUtilisateurs> g = Ouvert(true);
    ASSERT_TRUE(g->GetNetBase()->Compacter() || g->GetNetBase()->GetFichier()->OctetsJournal() == 0);
  }
  for (auto c = avant.cbegin(); c != avant.cend(); ++c) EXPECT_EQ(Lire(c.key()), c.value()) << c.key().toStdString();
  TRef<IGestionNetBaseUtilisateurs> g = Ouvert(true);
  EXPECT_FALSE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Planning 2")));
  ASSERT_TRUE(g->Remplacer(copie));
  EXPECT_TRUE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Planning 2")));
  for (auto c = avant.cbegin(); c != avant.cend(); ++c) {
    if (QFileInfo::exists(c.key())) {
      EXPECT_EQ(Lire(c.key()), c.value()) << c.key().toStdString();
    }
  }
  EXPECT_TRUE(QFileInfo::exists(copie));
}

// A base that holds something keeps the newest few generations, one per whole rewrite.
TEST_F(RoutesReprise, LesGenerationsLesPlusRecentesSontGardees) {
  TRef<IGestionNetBaseUtilisateurs> g = Ouvert(true);
  QStringList successives;
  for (int i = 0; i < GenerationsGardees + 3; ++i) {
    ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("P%1").arg(i), QString::number(4700 + i)), 0u);
    const QByteArray ancien = Lire(Fichier());
    ASSERT_TRUE(g->GetNetBase()->Compacter());
    const QString nouvelle = TNetFichierParametresUtilisateurs::Generations(Fichier()).first();
    EXPECT_FALSE(successives.contains(nouvelle));
    EXPECT_EQ(Lire(nouvelle), ancien);
    successives.prepend(nouvelle);
  }
  EXPECT_EQ(TNetFichierParametresUtilisateurs::Generations(Fichier()), successives.mid(0, GenerationsGardees));
}

// Bytes of the last committed transaction changed: the base opens without it, and the start says
// that committed data was damaged and where it was set aside.
TEST_F(RoutesReprise, UneTransactionValideeEndommageeEstDiteAuDemarrage) {
  {
    TRef<IGestionNetBaseUtilisateurs> g = Ouvert(true);
    ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Confirmé"), QStringLiteral("4800")), 0u);
    ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Abîmé"), QStringLiteral("4801")), 0u);
    g->Fermer();
  }
  QByteArray o = Lire(Fichier());
  const qsizetype cloture = o.lastIndexOf(QByteArray("\x03\x00\x00\x00" "VAL", 7));
  const qsizetype avantDerniere = o.lastIndexOf(QByteArray("\x03\x00\x00\x00" "VAL", 7), cloture - 1);
  ASSERT_GT(avantDerniere, 0);
  o[avantDerniere + 35 + 30] = char(o[avantDerniere + 35 + 30] ^ 0x01);
  Ecrire(Fichier(), o);
  // The independent reader sees the same.
  QString erreur;
  const QJsonObject lu = LireFichierUtilisateursPython(Fichier(), &erreur);
  ASSERT_FALSE(lu.isEmpty()) << erreur.toStdString();
  EXPECT_TRUE(lu.value(QStringLiteral("journal_endommage")).toBool());
  EXPECT_EQ(lu.value(QStringLiteral("fin_coupee")).toInt(), o.size() - avantDerniere - 35);
  TRef<IGestionNetBaseUtilisateurs> g = Ouvert(false);
  EXPECT_TRUE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Confirmé")));
  EXPECT_FALSE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Abîmé")));
  const QStringList avertissements = AvertissementsDemarrage();
  ASSERT_EQ(avertissements.size(), 1) << avertissements.join(u'\n').toStdString();
  EXPECT_TRUE(avertissements[0].contains(QStringLiteral("endommagé"))) << avertissements[0].toStdString();
  const QString ecartee = g->GetNetBase()->GetFichier()->DerniereFinEcartee();
  ASSERT_FALSE(ecartee.isEmpty());
  EXPECT_TRUE(avertissements[0].contains(ecartee)) << avertissements[0].toStdString();
  EXPECT_EQ(Lire(ecartee), o.mid(avantDerniere + 35));
}

// A base of 0 bytes set aside and replaced by its newest kept copy: told at the start too.
TEST_F(RoutesReprise, UneBaseVideRepriseDUneCopieEstDiteAuDemarrage) {
  {
    TRef<IGestionNetBaseUtilisateurs> g = Ouvert(true);
    ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Gardé"), QStringLiteral("4900")), 0u);
    ASSERT_TRUE(g->GetNetBase()->Compacter());
  }
  Ecrire(Fichier(), QByteArray());
  TRef<IGestionNetBaseUtilisateurs> g = Ouvert(false);
  EXPECT_TRUE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Gardé")));
  const QStringList avertissements = AvertissementsDemarrage();
  ASSERT_EQ(avertissements.size(), 1) << avertissements.join(u'\n').toStdString();
  EXPECT_TRUE(avertissements[0].contains(QStringLiteral("vide (0 octet)"))) << avertissements[0].toStdString();
}

}  // namespace
