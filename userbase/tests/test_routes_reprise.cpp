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
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

class RoutesReprise : public EnvironnementAvertissementsBase {
 protected:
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
  // A base whose journal holds two committed transactions, the profile "Confirmé" then ADernier:
  // the file's bytes, where the first transaction's closing section starts and where the last's.
  struct TDeuxTransactions {
    QByteArray Octets;
    qsizetype AvantDerniere = -1;
    qsizetype Cloture = -1;
  };
  TDeuxTransactions DeuxTransactions(const QString& ADernier) {
    {
      TRef<IGestionNetBaseUtilisateurs> g = Ouvert(true);
      EXPECT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Confirmé"), QStringLiteral("4800")), 0u);
      EXPECT_NE(CreerProfil(g->GetBaseXi(), ADernier, QStringLiteral("4801")), 0u);
      g->Fermer();
    }
    TDeuxTransactions r;
    r.Octets = Lire(Fichier());
    r.Cloture = r.Octets.lastIndexOf(QByteArray("\x03\x00\x00\x00" "VAL", 7));
    r.AvantDerniere = r.Octets.lastIndexOf(QByteArray("\x03\x00\x00\x00" "VAL", 7), r.Cloture - 1);
    return r;
  }
  // The clock of the rules on names alone: after every date the cases give.
  static QDateTime Maintenant() { return QDateTime(QDate(2026, 1, 11), QTime(12, 0), QTimeZone::utc()); }
  // A file as the program writes its copies: its user's, readable by nobody else.
  static void EcrireCopie(const QString& AChemin, const QByteArray& AOctets) {
    Ecrire(AChemin, AOctets);
    ASSERT_TRUE(QFile::setPermissions(AChemin, QFile::ReadOwner | QFile::WriteOwner));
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

  // Second route: the file set aside and the controller started: the start takes the newest copy
  // back by itself (and says so), the copies staying as they were through the restarts; another
  // copy is then restored from the users' screen.
  Ecrire(Fichier(), abimee);
  const QMap<QString, QByteArray> avant = Copies();
  ASSERT_TRUE(QFile::rename(Fichier(), Fichier() + QStringLiteral(".mis-de-cote")));
  OublierAvertissementsDemarrage();
  for (int i = 0; i < GenerationsGardees + 1; ++i) {
    TRef<IGestionNetBaseUtilisateurs> g = Ouvert(true);
    EXPECT_TRUE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Planning 2")));
    ASSERT_TRUE(g->GetNetBase()->Compacter() || g->GetNetBase()->GetFichier()->OctetsJournal() == 0);
  }
  ASSERT_EQ(AvertissementsDemarrage().size(), 1);
  EXPECT_TRUE(AvertissementsDemarrage()[0].contains(QStringLiteral("absente à l'ouverture : base reprise de la copie ") + copie))
      << AvertissementsDemarrage()[0].toStdString();
  for (auto c = avant.cbegin(); c != avant.cend(); ++c) EXPECT_EQ(Lire(c.key()), c.value()) << c.key().toStdString();
  TRef<IGestionNetBaseUtilisateurs> g = Ouvert(true);
  ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Après la reprise"), QStringLiteral("4610")), 0u);
  ASSERT_TRUE(g->Remplacer(copie));
  EXPECT_FALSE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Après la reprise")));
  EXPECT_TRUE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Planning 2")));
  for (auto c = avant.cbegin(); c != avant.cend(); ++c) {
    if (QFileInfo::exists(c.key())) {
      EXPECT_EQ(Lire(c.key()), c.value()) << c.key().toStdString();
    }
  }
  EXPECT_TRUE(QFileInfo::exists(copie));
}

// A base that holds something keeps a generation per whole rewrite that changes it: the newest few,
// and of a burst of rewrites (an import's compactions) the first, which holds the base before it.
// A compaction's copy is the base it folded, without its journal: the image the compaction wrote.
TEST_F(RoutesReprise, LesGenerationsLesPlusRecentesSontGardees) {
  TRef<IGestionNetBaseUtilisateurs> g = Ouvert(true);
  QStringList successives;
  for (int i = 0; i < GenerationsGardees + 3; ++i) {
    ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("P%1").arg(i), QString::number(4700 + i)), 0u);
    const QByteArray ancien = Lire(Fichier());
    ASSERT_TRUE(g->GetNetBase()->Compacter());
    const QString nouvelle = TNetFichierParametresUtilisateurs::Generations(Fichier()).first();
    EXPECT_FALSE(successives.contains(nouvelle));
    EXPECT_EQ(Lire(nouvelle), Lire(Fichier()));
    EXPECT_LT(Lire(nouvelle).size(), ancien.size());
    successives.prepend(nouvelle);
  }
  EXPECT_EQ(TNetFichierParametresUtilisateurs::Generations(Fichier()),
            successives.mid(0, GenerationsGardees) + QStringList{successives.last()});
}

// The rule of the kept copies, on names alone: the newest five; the first copy of the newest burst
// and the copy before it; the newest copy made a day or more before the newest.
TEST_F(RoutesReprise, LaRegleDesCopiesGardeesRemonteAvantLaRafaleEtLaVeille) {
  const auto nom = [this](const char* ADate) {
    return TNetFichierParametresUtilisateurs::NomGeneration(Fichier(), QString::fromLatin1(ADate));
  };
  const struct {
    const char* Cas;
    std::vector<const char*> Dates;  // the newest first
    std::vector<const char*> EnTrop;
  } cas[] = {
      {"cinq au plus", {"20260110-120000-000", "20260109-120000-000"}, {}},
      {"une rafale d'import de huit compactions après une copie de la veille",
       {"20260110-120700-000", "20260110-120600-000", "20260110-120500-000", "20260110-120400-000",
        "20260110-120300-000", "20260110-120200-000", "20260110-120100-000", "20260110-120000-000",
        "20260109-080000-000", "20260101-080000-000"},
       {"20260110-120200-000", "20260110-120100-000", "20260101-080000-000"}},
      {"des copies espacées : la veille remonte au-delà des cinq",
       {"20260110-120000-000", "20260110-100000-000", "20260110-080000-000", "20260110-060000-000",
        "20260110-040000-000", "20260110-020000-000", "20260109-110000-000", "20260108-110000-000"},
       {"20260110-020000-000", "20260108-110000-000"}},
      {"un nom sans date n'est gardé que parmi les cinq",
       {"20260110-120000-000", "20260110-110000-000", "20260110-100000-000", "20260110-090000-000",
        "20260110-080000-000", "xyz"},
       {"xyz"}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Cas);
    QStringList generations, attendues;
    for (const char* d : c.Dates) generations.append(nom(d));
    for (const char* d : c.EnTrop) attendues.append(nom(d));
    EXPECT_EQ(TNetFichierParametresUtilisateurs::GenerationsEnTrop(generations, QString(), Maintenant()), attendues);
  }
}

// A file named as a copy but without a copy's date (an administrator's own "copie-avant-import",
// a file another account put there) is no copy: it is neither let go nor taken as the newest, and
// the copies before an import's burst stay.
TEST_F(RoutesReprise, UnFichierNommeCommeUneCopieSansDateNEstPasUneCopie) {
  const char* const dates[] = {"20260110-120700-000", "20260110-120600-000", "20260110-120500-000", "20260110-120400-000",
                               "20260110-120300-000", "20260110-120200-000", "20260110-120100-000", "20260110-120000-000",
                               "20260109-080000-000", "20260101-080000-000"};
  QStringList copies;
  for (const char* d : dates) copies.append(TNetFichierParametresUtilisateurs::NomGeneration(Fichier(), QString::fromLatin1(d)));
  const QString etranger = TNetFichierParametresUtilisateurs::NomGeneration(Fichier(), QStringLiteral("avant-import"));
  for (const QString& nom : copies + QStringList{etranger}) EcrireCopie(nom, QByteArrayLiteral("copie"));
  EXPECT_EQ(TNetFichierParametresUtilisateurs::Generations(Fichier(), Maintenant()), copies);
  EXPECT_EQ(TNetFichierParametresUtilisateurs::GenerationsEnTrop(
                TNetFichierParametresUtilisateurs::Generations(Fichier(), Maintenant()), QString(), Maintenant()),
            (QStringList{copies[5], copies[6], copies[9]}));
}

// Starts and stops of an unchanged base keep no copy: the copies kept reach back as they did.
TEST_F(RoutesReprise, LesDemarragesSansChangementNeGardentAucuneCopie) {
  {
    TRef<IGestionNetBaseUtilisateurs> g = Ouvert(true);
    ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Avant"), QStringLiteral("4600")), 0u);
  }
  // The stop folded the change into the file; the first start after it finds nothing to copy.
  const QMap<QString, QByteArray> avant = Copies();
  ASSERT_FALSE(avant.isEmpty());
  for (int i = 0; i < GenerationsGardees + 2; ++i) {
    TRef<IGestionNetBaseUtilisateurs> g = Ouvert(true);
    EXPECT_TRUE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Avant")));
  }
  EXPECT_EQ(Copies(), avant);
  // A change is kept at the next rewrite, and the copy kept before it stays.
  {
    TRef<IGestionNetBaseUtilisateurs> g = Ouvert(true);
    ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Après"), QStringLiteral("4601")), 0u);
  }
  const QMap<QString, QByteArray> apres = Copies();
  EXPECT_EQ(apres.size(), avant.size() + 1);
  for (auto c = avant.cbegin(); c != avant.cend(); ++c) EXPECT_EQ(apres.value(c.key()), c.value());
}

// The damaged-base message names only the kept copies that read whole, and says which do not: the
// newest copy damaged too, following the message never loops back to it.
TEST_F(RoutesReprise, LeMessageNeProposeQueLesCopiesLisibles) {
  {
    TRef<IGestionNetBaseUtilisateurs> g = Ouvert(true);
    for (int i = 0; i < 2; ++i) {
      ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Planning %1").arg(i), QString::number(4600 + i)), 0u);
      ASSERT_TRUE(g->GetNetBase()->Compacter());
    }
    g->Fermer();
  }
  const QStringList generations = TNetFichierParametresUtilisateurs::Generations(Fichier());
  ASSERT_GE(generations.size(), 2);
  // The newest copy damaged as the base is.
  QByteArray o = Lire(generations.first());
  for (int i = 380; i < 420; ++i) o[i] = 'Z';
  Ecrire(generations.first(), o);
  Abimer();
  Messages().clear();
  TRef<IGestionNetBaseUtilisateurs> g = Ouvert(false, false);
  QString message;
  for (const QString& m : Messages())
    if (m.contains(QStringLiteral("Copies gardées à côté"))) message = m;
  ASSERT_FALSE(message.isEmpty()) << Messages().join(u'\n').toStdString();
  const qsizetype illisibles = message.indexOf(QStringLiteral("copies illisibles"));
  ASSERT_GT(illisibles, 0) << message.toStdString();
  const qsizetype proposee = message.indexOf(generations.at(1));
  EXPECT_GE(proposee, 0) << message.toStdString();
  EXPECT_LT(proposee, illisibles) << message.toStdString();
  EXPECT_GT(message.indexOf(generations.first()), illisibles) << message.toStdString();
}

// A start that finds no base beside the empty one a restore set aside (a power cut between its
// two renames) finishes that restore from the newest whole copy, and says so.
TEST_F(RoutesReprise, UneRepriseInterrompueEstFinieAuDemarrageSuivant) {
  {
    TRef<IGestionNetBaseUtilisateurs> g = Ouvert(true);
    ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Gardé"), QStringLiteral("4900")), 0u);
    ASSERT_TRUE(g->GetNetBase()->Compacter());
    g->Fermer();
  }
  ASSERT_TRUE(QFile::rename(Fichier(), Fichier() + QStringLiteral(".vide-20260101-120000")));
  Ecrire(Fichier() + QStringLiteral(".vide-20260101-120000"), QByteArray());
  TRef<IGestionNetBaseUtilisateurs> g = Ouvert(false);
  EXPECT_TRUE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Gardé")));
  const QStringList avertissements = AvertissementsDemarrage();
  ASSERT_EQ(avertissements.size(), 1) << avertissements.join(u'\n').toStdString();
  EXPECT_TRUE(avertissements[0].contains(QStringLiteral("reprise interrompue"))) << avertissements[0].toStdString();
}

// The header's record of the journal lost (its sector zeroed), the journal holding this version's
// closing sections: only the transactions they check are replayed. A closed transaction that no
// longer checks is damage, said at the start; one never closed is set aside as unfinished.
TEST_F(RoutesReprise, SansLEnregistrementSeulesLesTransactionsVerifieesSontRejouees) {
  for (const bool endommagee : {true, false}) {
    SCOPED_TRACE(endommagee ? "transaction close endommagée" : "transaction jamais close");
    // A new base on purpose: the base and the mark that one was written here go.
    QFile::remove(Fichier());
    QFile::remove(TNetFichierParametresUtilisateurs::NomMarqueBase(Fichier()));
    OublierAvertissementsDemarrage();
    const TDeuxTransactions deux = DeuxTransactions(QStringLiteral("Dernier"));
    QByteArray o = deux.Octets;
    const qsizetype cloture = deux.Cloture;
    const qsizetype avantDerniere = deux.AvantDerniere;
    ASSERT_GT(avantDerniere, 0);
    if (endommagee)
      o[avantDerniere + 35 + 30] = char(o[avantDerniere + 35 + 30] ^ 0x01);
    else
      o.truncate(cloture);
    // The record: 28 bytes at 232 in the header.
    for (int i = 232; i < 232 + 28; ++i) o[i] = '\0';
    Ecrire(Fichier(), o);
    TRef<IGestionNetBaseUtilisateurs> g = Ouvert(false);
    EXPECT_TRUE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Confirmé")));
    EXPECT_FALSE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Dernier")));
    const QString ecartee = g->GetNetBase()->GetFichier()->DerniereFinEcartee();
    EXPECT_EQ(Lire(ecartee), o.mid(avantDerniere + 35));
    const QStringList avertissements = AvertissementsDemarrage();
    if (endommagee) {
      ASSERT_EQ(avertissements.size(), 1) << avertissements.join(u'\n').toStdString();
      EXPECT_TRUE(avertissements[0].contains(QStringLiteral("endommagé"))) << avertissements[0].toStdString();
    } else {
      EXPECT_TRUE(avertissements.isEmpty()) << avertissements.join(u'\n').toStdString();
    }
    g->Fermer();
  }
}

// The record lost and the journal's only closing section torn in its own fields: the file is
// still this version's, the transaction it closed is not replayed (here as by the independent
// reader) and is set aside as damage.
TEST_F(RoutesReprise, SansLEnregistrementLaSeuleClotureDechireeNEstPasRejouee) {
  {
    TRef<IGestionNetBaseUtilisateurs> g = Ouvert(true);
    ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Seul"), QStringLiteral("4800")), 0u);
    g->Fermer();
  }
  QByteArray o = Lire(Fichier());
  const qsizetype cloture = o.indexOf(QByteArray("\x03\x00\x00\x00" "VAL", 7));
  ASSERT_EQ(cloture, o.size() - 35);
  // The transaction's start in the section's fields, and the record (28 bytes at 232).
  o[cloture + 11] = char(o[cloture + 11] ^ 0x01);
  for (int i = 232; i < 232 + 28; ++i) o[i] = '\0';
  Ecrire(Fichier(), o);
  QString erreur;
  const QJsonObject lu = LireFichierUtilisateursPython(Fichier(), &erreur);
  ASSERT_FALSE(lu.isEmpty()) << erreur.toStdString();
  EXPECT_EQ(lu.value(QStringLiteral("commandes")).toInt(), 0);
  EXPECT_TRUE(lu.value(QStringLiteral("journal_endommage")).toBool());
  TRef<IGestionNetBaseUtilisateurs> g = Ouvert(false);
  EXPECT_FALSE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Seul")));
  const QStringList avertissements = AvertissementsDemarrage();
  ASSERT_EQ(avertissements.size(), 1) << avertissements.join(u'\n').toStdString();
  EXPECT_TRUE(avertissements[0].contains(QStringLiteral("endommagé"))) << avertissements[0].toStdString();
  g->Fermer();
}

// Bytes of the last committed transaction changed: the base opens without it, and the start says
// that committed data was damaged and where it was set aside.
TEST_F(RoutesReprise, UneTransactionValideeEndommageeEstDiteAuDemarrage) {
  const TDeuxTransactions deux = DeuxTransactions(QStringLiteral("Abîmé"));
  QByteArray o = deux.Octets;
  const qsizetype avantDerniere = deux.AvantDerniere;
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
