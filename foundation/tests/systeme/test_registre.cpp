/*
 * Tests the emulated registry, whose machine and user roots live in the folders named by
 * ORB_REGISTRE_MACHINE and ORB_REGISTRE_UTILISATEUR, which the fixture points into a temporary
 * folder. Values go in and out through TRegistre (path in FPath, outcome in WasError and
 * ErrorMessage) and TRegistreComposant (path given by SetRacine). The raw plateforme functions
 * check what was actually stored, or plant values the classes would refuse. The cases cover which
 * root wins, length limits, multi-string bytes, failure texts, deletions, unusual names, file
 * rights and refused root files.
 */
#include "registre.h"
#include "registre_windows.h"
#include "variable_environnement_essai.h"
#include "dictionnaire_extensions.h"
#include "journaux_essai.h"

#include <QDir>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Both registry roots in a temporary folder for the length of a test.
class Registre : public ::testing::Test {
 protected:
  // An ASSERT here stops the test before its body runs, so no case works on an invalid folder.
  void SetUp() override {
    ASSERT_TRUE(FDossier.isValid());
    FRegistre.FPath = QStringLiteral("Software\\Velmora\\Essai");
    FComposant.SetRacine(QStringLiteral("Software\\Velmora\\Composant"));
  }
  // Members are built in declaration order, so the folder exists before the two variables take
  // paths inside it.
  QTemporaryDir FDossier;
  TVariableEnvironnementEssai FVariableMachine{"ORB_REGISTRE_MACHINE", (FDossier.path() + "/machine").toUtf8()};
  TVariableEnvironnementEssai FVariableUtilisateur{"ORB_REGISTRE_UTILISATEUR", (FDossier.path() + "/utilisateur").toUtf8()};
  TRegistre FRegistre;
  TRegistreComposant FComposant;
};

// The root read second wins. OLC_MachineUser reads the user root last, so with both present it
// gives the user's 5. OLC_UserMachine gives the machine's 7. The default 9 comes back when neither
// root holds the value, and for order 2 even when both do.
TEST_F(Registre, PrecedenceDesDeuxRacines) {
  struct Cas {
    bool Utilisateur, Machine;
    int Ordre;
    int32_t Attendu;
  };
  const Cas cas[] = {{true, true, OLC_MachineUser, 5},  {true, true, OLC_UserMachine, 7},
                     {false, false, OLC_MachineUser, 9}, {false, false, OLC_UserMachine, 9},
                     {true, false, OLC_UserMachine, 5},  {false, true, OLC_MachineUser, 7},
                     {true, true, 2, 9}};
  for (const Cas& c : cas) {
    // A fresh object per case, with the key deleted in both roots first, so a value from the
    // previous case cannot decide this one.
    TRegistre r;
    r.FPath = FRegistre.FPath;
    r.DetruireUserClef(QStringLiteral("Software\\Velmora"), QStringLiteral("Essai"));
    r.DetruireMachineClef(QStringLiteral("Software\\Velmora"), QStringLiteral("Essai"));
    if (c.Utilisateur) r.EcrireUserClefInt(QStringLiteral("Valeur"), 5);
    if (c.Machine) r.EcrireMachineClefInt(QStringLiteral("Valeur"), 7);
    EXPECT_EQ(r.LireClefsInt(QStringLiteral("Valeur"), 9, c.Ordre), c.Attendu)
        << c.Utilisateur << c.Machine << c.Ordre;
    // The same rule through the component.
    TRegistreComposant k;
    k.SetRacine(FRegistre.FPath);
    EXPECT_EQ(k.LireEntier(QStringLiteral("Valeur"), 9, c.Ordre), c.Attendu);
  }
}

// The 200 characters are all non-ASCII, so the limit applies to characters, not to bytes in the
// file.
TEST_F(Registre, ChainesDe255CaracteresAuPlus) {
  const QString c200(200, u'é');
  FRegistre.EcrireUserClefStr(QStringLiteral("Court"), c200);
  EXPECT_FALSE(FRegistre.WasError()) << FRegistre.ErrorMessage().toStdString();
  EXPECT_EQ(FRegistre.LireUserClefStr(QStringLiteral("Court"), QStringLiteral("d")), c200);
  EXPECT_FALSE(FRegistre.WasError());

  // A 300-character value put there by another program fails like a missing one.
  QByteArray o;
  // 300 UTF-16 code units of 'a' are written raw, getting past the check that TRegistre applies on
  // writing.
  for (int i = 0; i < 300; ++i) o.append("a\0", 2);
  ASSERT_EQ(plateforme::EcrireValeurRegistre(plateforme::RacineRegistre::Utilisateur, FRegistre.FPath,
                                             QStringLiteral("Long"), {plateforme::TypeValeurRegistre::Chaine, o}),
            0);
  EXPECT_EQ(FRegistre.LireUserClefStr(QStringLiteral("Long"), QStringLiteral("défaut")), QStringLiteral("défaut"));
  EXPECT_TRUE(FRegistre.WasError());
  EXPECT_EQ(FRegistre.ErrorMessage(),
            QStringLiteral("Impossible de lire la valeur chaîne de la clé \"Software\\Velmora\\Essai\\Long\". Erreur #234"));
  // Writing one is refused and keeps the previous value.
  FRegistre.EcrireUserClefStr(QStringLiteral("Court"), QString(256, u'x'));
  EXPECT_TRUE(FRegistre.WasError());
  EXPECT_EQ(FRegistre.ErrorMessage(),
            QStringLiteral("RegSetValueEx failed for path \"Software\\Velmora\\Essai\" key \"Court\""));
  EXPECT_EQ(FRegistre.LireUserClefStr(QStringLiteral("Court"), "d"), c200);
}

// Each string is stored as UTF-16 with its own terminating null, plus one final null. For a, b and
// c that gives 3 × 4 + 2 = 14 bytes.
TEST_F(Registre, MultiChainesStockeesAvecLeursNuls) {
  FRegistre.EcrireMachineClefMultiStr(QStringLiteral("Liste"), {"a", "b", "c"});
  ASSERT_FALSE(FRegistre.WasError());
  plateforme::TypeValeurBrute brute;
  // The lowercase "liste" finds "Liste": value names match without regard to case.
  ASSERT_EQ(plateforme::LireValeurRegistre(plateforme::RacineRegistre::Machine, FRegistre.FPath, QStringLiteral("liste"),
                                           brute),
            0);
  EXPECT_EQ(brute.Type, plateforme::TypeValeurRegistre::MultiChaine);
  EXPECT_EQ(brute.Octets, QByteArray("a\0\0\0b\0\0\0c\0\0\0\0\0", 14));
  QStringList l{"ancien"};
  FRegistre.LireMachineClefMultiStr(QStringLiteral("Liste"), l);
  EXPECT_EQ(l, QStringList({"a", "b", "c"}));
  // Unreadable: the list stays as it was, with the multi-string failure text.
  FRegistre.LireMachineClefMultiStr(QStringLiteral("Absente"), l);
  EXPECT_EQ(l, QStringList({"a", "b", "c"}));
  EXPECT_EQ(FRegistre.ErrorMessage(),
            QStringLiteral("Erreur en lisant la valeur (multi-chaînes) de la clé \"Software\\Velmora\\Essai/Absente\". "
                           "Erreur #2 : Le fichier spécifié est introuvable."));
  // Two roots: the root read second wins.
  FRegistre.EcrireUserClefMultiStr(QStringLiteral("Liste"), {"u"});
  QStringList m;
  // The list is filled through the out parameter and also returned; the return value is what is
  // checked.
  EXPECT_EQ(FRegistre.LireClefsMultiStr(QStringLiteral("Liste"), m, OLC_MachineUser), QStringList({"u"}));
  EXPECT_EQ(FRegistre.LireClefsMultiStr(QStringLiteral("Liste"), m, OLC_UserMachine), QStringList({"a", "b", "c"}));
}

TEST_F(Registre, TextesDesEchecs) {
  // A missing key.
  EXPECT_EQ(FRegistre.LireMachineClefInt(QStringLiteral("N"), 3), 3);
  EXPECT_EQ(FRegistre.ErrorMessage(),
            QStringLiteral("Échec à l'ouverture de la clé de registre \"Software\\Velmora\\Essai\". Erreur #2"));
  // A string read as an integer.
  FRegistre.EcrireMachineClefStr(QStringLiteral("Texte"), QStringLiteral("bonjour"));
  // A value of the wrong type fails like a missing one and gives the default.
  EXPECT_EQ(FRegistre.LireMachineClefInt(QStringLiteral("Texte"), 3), 3);
  EXPECT_TRUE(FRegistre.WasError());
  EXPECT_EQ(FRegistre.ErrorMessage(), QStringLiteral("Key \"Texte\" not found in path \"Software\\Velmora\\Essai\""));
  // A success clears the failure.
  FRegistre.EcrireMachineClefInt(QStringLiteral("N"), -12);
  // "n" reads the value written as "N".
  EXPECT_EQ(FRegistre.LireMachineClefInt(QStringLiteral("n"), 3), -12);
  EXPECT_FALSE(FRegistre.WasError());
  EXPECT_TRUE(FRegistre.ErrorMessage().isEmpty());
  // A root that cannot be created.
  QFile bouchon(FDossier.path() + "/bouchon");
  ASSERT_TRUE(bouchon.open(QIODevice::WriteOnly));
  bouchon.close();
  qputenv("ORB_REGISTRE_MACHINE", (FDossier.path() + "/bouchon/dessous").toUtf8());
  FRegistre.EcrireMachineClefStr(QStringLiteral("A"), QStringLiteral("b"));
  EXPECT_EQ(FRegistre.ErrorMessage(),
            QStringLiteral("Échec de création de la clé de registre \"Software\\Velmora\\Essai\". Erreur #5"));
}

// The value is read back from the machine root, so EcrireChaine writes there. After the delete,
// neither root answers it, under either order.
TEST_F(Registre, SuppressionDesValeursEtDesCles) {
  FComposant.EcrireChaine(QStringLiteral("Port"), QStringLiteral("8080"));
  ASSERT_EQ(FComposant.LireChaineMachine(QStringLiteral("Port"), ""), QStringLiteral("8080"));
  FComposant.SupprimerValeur(QStringLiteral("Port"));
  EXPECT_FALSE(FComposant.WasError());
  EXPECT_EQ(FComposant.LireChaine(QStringLiteral("Port"), QStringLiteral("d"), OLC_MachineUser), QStringLiteral("d"));
  // The key stays in both roots.
  for (auto racine : {plateforme::RacineRegistre::Machine, plateforme::RacineRegistre::Utilisateur})
    EXPECT_EQ(plateforme::OuvrirCleRegistre(racine, FComposant.Racine()), 0);
  // A second delete of the missing value is not reported.
  FComposant.SupprimerValeur(QStringLiteral("Port"));
  EXPECT_FALSE(FComposant.WasError());

  // Subkeys: deleting one keeps its parent's values, including one spelled like the subkey.
  TRegistre r;
  r.FPath = QStringLiteral("Software\\Velmora");
  r.EcrireUserClefStr(QStringLiteral("Essai"), QStringLiteral("valeur homonyme"));
  FRegistre.EcrireUserClefStr(QStringLiteral("A"), QStringLiteral("1"));
  // "ESSAI" deletes the subkey "Essai": subkey names also match without regard to case. The
  // nonzero open below confirms it is gone.
  r.DetruireUserClef(QStringLiteral("ESSAI"));
  EXPECT_FALSE(r.WasError());
  EXPECT_NE(plateforme::OuvrirCleRegistre(plateforme::RacineRegistre::Utilisateur, FRegistre.FPath), 0);
  EXPECT_EQ(r.LireUserClefStr(QStringLiteral("Essai"), ""), QStringLiteral("valeur homonyme"));
  r.DetruireUserClef(QStringLiteral("Absente"));
  EXPECT_FALSE(r.WasError());
}

// All names are written before any is read, so a name stored under the same text as another, such
// as "%" next to "%25", would show up as a wrong value.
TEST_F(Registre, FichiersPrivesEtNomsParticuliers) {
  // Names with separators, the encoding's own characters and the default value all round-trip.
  for (const QString& nom : {QStringLiteral("a/b"), QStringLiteral("c\\d"), QStringLiteral("%"), QStringLiteral("@"),
                             QStringLiteral("%25"), QString(), QStringLiteral("General")}) {
    FRegistre.EcrireUserClefStr(nom, QStringLiteral("<") + nom + QStringLiteral(">"));
    ASSERT_FALSE(FRegistre.WasError()) << nom.toStdString();
  }
  for (const QString& nom : {QStringLiteral("a/b"), QStringLiteral("c\\d"), QStringLiteral("%"), QStringLiteral("@"),
                             QStringLiteral("%25"), QString(), QStringLiteral("General")})
    EXPECT_EQ(FRegistre.LireUserClefStr(nom, "?"), QStringLiteral("<") + nom + QStringLiteral(">")) << nom.toStdString();
  // The user root file must give no read or write right to the group or others.
  const QFileInfo fichier(plateforme::FichierRacineRegistre(plateforme::RacineRegistre::Utilisateur));
  EXPECT_EQ(fichier.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
            QFile::Permissions());
}



// A root file that is refused (not a registry file, or too large) gives the defaults, as before,
// and the journal says once which file and why.
TEST_F(Registre, RacineRefuseeDiteAuJournal) {
  // The journal is registered as an extension for this test only and removed at the end, so it
  // collects the refusal lines.
  TRef<TJournauxLignes> journaux(Creer<TJournauxLignes>());
  TSingletonDictionnaireExtensions::AjouterExtension(IJournauxEvenements::IID,
                                                     TRef<IInterface>(static_cast<IJournauxEvenements*>(journaux.get())));
  struct Cas {
    const char* Dossier;
    QByteArray Contenu;
  } cas[] = {{"endommage", QByteArray("\x01\x02\x00 pas un registre", 20)},
             {"grand", QByteArray(5 * 1024 * 1024, 'x')}};
  for (const Cas& c : cas) {
    // Each case gets its own folder, because a file's refusal is journalled only once per process.
    const QString dossier = FDossier.path() + u'/' + QLatin1String(c.Dossier);
    ASSERT_TRUE(QDir().mkpath(dossier));
    qputenv("ORB_REGISTRE_MACHINE", dossier.toUtf8());
    const QString fichier = plateforme::FichierRacineRegistre(plateforme::RacineRegistre::Machine);
    QFile f(fichier);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.Contenu);
    f.close();
    // Two reads yet one line expected: a second access to the same refused file adds nothing to
    // the journal.
    journaux->Lignes.clear();
    EXPECT_EQ(FRegistre.LireMachineClefInt(QStringLiteral("N"), 3), 3) << c.Dossier;
    EXPECT_EQ(FRegistre.LireMachineClefInt(QStringLiteral("N"), 3), 3) << c.Dossier;
    ASSERT_EQ(journaux->Lignes.size(), 1) << c.Dossier << " " << FRegistre.ErrorMessage().toStdString();
    EXPECT_TRUE(journaux->Lignes[0].contains(fichier)) << journaux->Lignes[0].toStdString();
    EXPECT_TRUE(journaux->Lignes[0].contains(QStringLiteral("refusé"))) << journaux->Lignes[0].toStdString();
    // The file is left as it was.
    EXPECT_EQ(QFileInfo(fichier).size(), c.Contenu.size());
  }
  TSingletonDictionnaireExtensions::SupprimerExtension(IJournauxEvenements::IID);
}

}  // namespace
