/*
 * Checks the path, file, folder, volume and GUID helpers against a real file system, inside
 * throwaway folders from QTemporaryDir. The helpers Ecrire and Lire write files, creating their
 * parent folders first, and read them back. TCompteur records the progress reported by a folder
 * copy. Most tests are tables: each row holds inputs and the expected result, and failure messages
 * show the row's input. Some tests change process environment variables or start /usr/bin/python3,
 * so their results depend on the host.
 */
#include "brouilleur.h"
#include "chemins.h"
#include "dossiers.h"
#include "fichiers.h"
#include "objet_interfacable.h"
#include "volumes.h"
#include "variable_environnement_essai.h"
#include "progression_essai.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Creates any missing parent folders first, so a single call can write a deep path such as
// source/sous/b.txt; the ASSERT_TRUE only returns from this helper, and the calling test goes on.
void Ecrire(const QString& AChemin, const QByteArray& AContenu) {
  QDir().mkpath(QFileInfo(AChemin).absolutePath());
  QFile f(AChemin);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << AChemin.toStdString();
  f.write(AContenu);
}

QByteArray Lire(const QString& AChemin) {
  QFile f(AChemin);
  // A missing file reads as "<absent>" rather than as empty bytes, so it can never equal an
  // expected empty content.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

// Adds every delta passed to Incrementer into Pas, so a test can check the total number of steps
// an operation reported.
class TCompteur : public TProgressionMuette {
 public:
  TCompteur() : TProgressionMuette(false) {}
  void Incrementer(int32_t ADelta) override { Pas += ADelta; }
  int Pas = 0;
};

// The rows cover these cases: an empty folder leaves the name unchanged, a trailing separator is
// not doubled, an absolute name overrides the folder, and relative parts are joined as they are.
TEST(TPath, Make) {
  const struct {
    const char *Dossier, *Nom, *Attendu;
  } cas[] = {{"", "a.txt", "a.txt"},
             {"/srv/d", "a.txt", "/srv/d/a.txt"},
             {"/srv/d/", "a.txt", "/srv/d/a.txt"},
             {"/srv/d", "/etc/a.txt", "/etc/a.txt"},
             {"d", "sous/a.txt", "d/sous/a.txt"}};
  for (const auto& c : cas)
    EXPECT_EQ(TPath::Make(QString::fromUtf8(c.Dossier), QString::fromUtf8(c.Nom)), QString::fromUtf8(c.Attendu)) << c.Nom;
  // With the third argument true, the result is made absolute against the current folder, and
  // "d/../e" collapses to "e".
  EXPECT_EQ(TPath::Make(QStringLiteral("d/../e"), QStringLiteral("a.txt"), true), QDir::current().absoluteFilePath("e/a.txt"));
}

// The rows show that wildcards work on either side ("jour?al" matches in both directions), that
// only ASCII letters fold case, that a folder given in the pattern must match, that a bare name
// matches in any folder, and that an empty name never matches, not even "*".
TEST(TPath, Correspondent) {
  const struct {
    const char *A, *B;
    bool Attendu;
  } cas[] = {{"/d/*.log", "/d/journal.log", true},
             {"*.log", "/d/JOURNAL.LOG", true},
             {"*.log", "journal.txt", false},
             {"journal", "journal1", false},
             {"journal1", "journal", false},
             {"jour?al", "journal", true},
             {"journal", "jour?al", true},
             {"j*l", "journal", true},
             {"a*", "", false},
             {"*", "", false},
             {"ÉTÉ.txt", "été.txt", false},  // only A-Z are folded
             {"/a/*.log", "/b/x.log", false},
             {"x.log", "/b/x.log", true}};
  for (const auto& c : cas)
    EXPECT_EQ(TPath::Correspondent(QString::fromUtf8(c.A), QString::fromUtf8(c.B)), c.Attendu) << c.A << " / " << c.B;
}

TEST(TPath, VariablesEtDossierTemporaire) {
  qputenv("ORB_ESSAI_VAR", "/srv/orb");
  qunsetenv("ORB_ESSAI_ABSENTE");
  // A set variable between percent signs is replaced. An unset name and a lone trailing percent
  // sign are kept as literal text.
  EXPECT_EQ(TPath::SubstituerVariablesDEnvironnement(QStringLiteral("%ORB_ESSAI_VAR%/data/%ORB_ESSAI_ABSENTE%/x%")),
            QStringLiteral("/srv/orb/data/%ORB_ESSAI_ABSENTE%/x%"));
  // The first percent sign does not start a known variable, so it stays literal, and the next one
  // opens %ORB_ESSAI_VAR%, giving "100%/srv/orb".
  EXPECT_EQ(TPath::SubstituerVariablesDEnvironnement(QStringLiteral("100%%ORB_ESSAI_VAR%")), QStringLiteral("100%/srv/orb"));

  // An empty, blank or relative TMPDIR falls back to "/tmp/". An absolute value is used, with a
  // trailing separator added ("/var/tmp" becomes "/var/tmp/").
  for (const auto& [valeur, attendu] : {std::pair{"", "/tmp/"}, {"   ", "/tmp/"}, {"relatif", "/tmp/"}, {"/var/tmp", "/var/tmp/"}}) {
    const TVariableEnvironnementEssai tmpdir("TMPDIR", valeur);
    EXPECT_EQ(TPath::RepertoireTemporaire(), QString::fromUtf8(attendu)) << valeur;
  }
  EXPECT_EQ(TPath::CheminCourt(QStringLiteral("/tmp")), QString());
  // The executable's folder is returned with a trailing separator, so callers can append a file
  // name directly.
  EXPECT_TRUE(RepertoireExecutable().endsWith(u'/'));
  EXPECT_EQ(RepertoireExecutable(), QFileInfo(QCoreApplication::applicationFilePath()).absolutePath() + u'/');
}

TEST(TFile, OperationsSurLesFichiers) {
  QTemporaryDir d;
  ASSERT_TRUE(d.isValid());
  // Rapport.TXT has mixed case for the ExactFileCase checks further down. a and b hold identical
  // bytes, and c differs from them only in the case of its last letter.
  const QString a = d.filePath("Rapport.TXT"), b = d.filePath("b.txt"), c = d.filePath("c.txt");
  Ecrire(a, "contenu");
  Ecrire(b, "contenu");
  Ecrire(c, "contenU");
  EXPECT_EQ(TFile::GetSize(a), 7);
  // A missing file measures 0. A wildcard name measures a matching file, and since all three files
  // are 7 bytes long, any match gives 7.
  EXPECT_EQ(TFile::GetSize(d.filePath("absent")), 0);
  EXPECT_EQ(TFile::GetSize(d.filePath("*.txt")), 7);
  EXPECT_FALSE(TFile::LastWriteTime(d.filePath("absent")).isValid());
  EXPECT_TRUE(TFile::LastWriteTime(d.filePath("R*")).isValid());
  EXPECT_TRUE(TFile::CreationTime(a).isValid());
  // The comparison is byte-exact: a and b are equal, while c differs only by case. A missing file
  // throws EFOpenError rather than returning false.
  EXPECT_TRUE(TFile::SameFile(a, b));
  EXPECT_FALSE(TFile::SameFile(a, c));
  EXPECT_THROW(TFile::SameFile(a, d.filePath("absent")), EFOpenError);
  // A lookup that ignores case returns the spelling stored on disk. A missing name gives an empty
  // string, and so does a folder path with a trailing separator.
  EXPECT_EQ(TFile::ExactFileCase(d.filePath("rapport.txt")), a);
  EXPECT_EQ(TFile::ExactFileCase(d.filePath("autre.txt")), QString());
  EXPECT_EQ(TFile::ExactFileCase(d.path() + "/"), QString());
  // Every listed character is replaced by the substitute, including "#", which is not in the
  // default set but is passed in as an extra character.
  EXPECT_EQ(TFile::ReplaceIllegalChars(QStringLiteral("a\\b/c:d*e?f\"g<h>i|j#k"), u'_', QStringLiteral("#")),
            QStringLiteral("a_b_c_d_e_f_g_h_i_j_k"));
  EXPECT_EQ(TDirectory::DeleteDirectoryUnauthorizedChar(QStringLiteral("2012/2013: a*b")), QStringLiteral("2012_2013_ a_b"));
  // A bare name is made absolute against the current folder, while a name that already has a
  // folder part is returned unchanged.
  EXPECT_EQ(TFile::ExpandName(QStringLiteral("x.txt")), QDir::current().absoluteFilePath("x.txt"));
  EXPECT_EQ(TFile::ExpandName(QStringLiteral("d/x.txt")), QStringLiteral("d/x.txt"));
  // Two leading separators, of either kind, mark a UNC path. A single slash does not.
  EXPECT_TRUE(TFile::EstCheminUNC(QStringLiteral("\\\\serveur\\partage")));
  EXPECT_TRUE(TFile::EstCheminUNC(QStringLiteral("//serveur/partage")));
  EXPECT_FALSE(TFile::EstCheminUNC(QStringLiteral("/serveur")));
  // A writable folder gives true and a missing one gives false. The file count checked just after
  // shows that the check leaves no file behind.
  EXPECT_TRUE(TFile::DroitReelDEcrireDansRepertoire(d.path()));
  EXPECT_FALSE(TFile::DroitReelDEcrireDansRepertoire(d.filePath("absent")));
  EXPECT_EQ(QDir(d.path()).entryList(QDir::Files).size(), 3) << "the probe file is gone";
  TFile::ModifierDateDeCreationDuFichier(a, QDateTime::currentDateTime());  // no creation time to set here
  // Calling this on a missing path must not create the file.
  TFile::ModifierDateDeCreationDuFichier(d.filePath("absent"), QDateTime::currentDateTime());
  EXPECT_FALSE(QFileInfo::exists(d.filePath("absent")));

  // Deleting a link removes the link only.
  ASSERT_TRUE(QFile::link(a, d.filePath("lien")));
  EXPECT_TRUE(TFile::Delete(d.filePath("lien")));
  EXPECT_TRUE(TFile::Exists(a));
  // Delete refuses a folder. Folders go through TDirectory::Delete instead.
  EXPECT_FALSE(TFile::Delete(d.path()));
  EXPECT_TRUE(TFile::Delete(a));
  EXPECT_FALSE(TFile::Exists(a));
}

TEST(TFile, FichiersTemporairesCreesExclusivement) {
  QTemporaryDir d;
  ASSERT_TRUE(d.isValid());
  // The extension "lng" has no leading dot. An empty extension falls back to ".tmp".
  for (const QString& extension : {QString(), QStringLiteral(".xml"), QStringLiteral("lng")}) {
    const QString nom = TFile::NomFichierTemporaire(d.path(), QStringLiteral("ORBALIS"), extension);
    ASSERT_FALSE(nom.isEmpty());
    const QFileInfo info(nom);
    EXPECT_EQ(info.absolutePath(), QDir(d.path()).absolutePath());
    EXPECT_TRUE(info.fileName().startsWith(QStringLiteral("ORB")));
    EXPECT_TRUE(info.fileName().endsWith(extension.isEmpty() ? QStringLiteral(".tmp") : extension));
    // The file is created at once, empty, with no read or write bits for group or others, so the
    // name is already taken when it is returned.
    EXPECT_TRUE(info.exists());
    EXPECT_EQ(info.size(), 0);
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
  }
  // A folder that does not exist gives an empty name. An empty folder falls back to
  // RepertoireTemporaire, and that file lies outside d, so it is removed by hand.
  EXPECT_EQ(TFile::NomFichierTemporaire(d.filePath("absent"), QStringLiteral("x")), QString());
  const QString parDefaut = TFile::NomFichierTemporaire(QString(), QStringLiteral("orb"));
  EXPECT_TRUE(parDefaut.startsWith(TPath::RepertoireTemporaire()));
  QFile::remove(parDefaut);
}

TEST(TDirectory, CopieSansEcraserNiSuivreLesLiens) {
  QTemporaryDir d;
  ASSERT_TRUE(d.isValid());
  // The source holds a file that already exists in dest, nested files, an empty folder, a hidden
  // folder and a link to the outside folder dehors.
  const QString source = d.filePath("source"), dest = d.filePath("dest"), dehors = d.filePath("dehors");
  Ecrire(source + "/a.txt", "a");
  Ecrire(source + "/sous/b.txt", "b");
  Ecrire(source + "/sous/c.txt", "c");
  QDir().mkpath(source + "/vide");
  QDir().mkpath(source + "/.cache");
  Ecrire(source + "/.cache/x", "x");
  Ecrire(dehors + "/secret.txt", "secret");
  ASSERT_TRUE(QFile::link(dehors, source + "/lien"));
  Ecrire(dest + "/a.txt", "existant");

  TCompteur* compteur = Creer<TCompteur>();
  // With false as the last argument, the counter ends at 3. The existing a.txt keeps its content,
  // neither the empty folder nor the hidden folder is created, and the link is recreated as a
  // link.
  TDirectory::CopyDirectory(source, dest, compteur, false);
  EXPECT_EQ(compteur->Pas, 3);
  EXPECT_EQ(Lire(dest + "/a.txt"), QByteArray("existant"));
  EXPECT_EQ(Lire(dest + "/sous/c.txt"), QByteArray("c"));
  EXPECT_FALSE(QFileInfo::exists(dest + "/vide"));
  EXPECT_FALSE(QFileInfo::exists(dest + "/.cache"));
  EXPECT_TRUE(QFileInfo(dest + "/lien").isSymLink());
  // With true and no progress object, empty folders are copied too.
  TDirectory::CopyDirectory(source, d.filePath("dest2"), nullptr, true);
  EXPECT_TRUE(TDirectory::Exists(d.filePath("dest2/vide")));
  // The counter comes from Creer and is released through Liberer, not delete.
  compteur->Liberer();

  // The link is listed among the folders, the hidden .cache is left out, and results are sorted.
  // With false as the third argument, GetFiles lists folders along with files.
  EXPECT_EQ(TDirectory::GetDirectories(source), QStringList({"lien", "sous", "vide"}));
  EXPECT_EQ(TDirectory::GetFiles(source + "/sous", "*.txt"), QStringList({"b.txt", "c.txt"}));
  EXPECT_EQ(TDirectory::GetFiles(source, "*", false), QStringList({"a.txt", "lien", "sous", "vide"}));
  // FilesCount counts only the top level (a.txt). With "*.*" and recursion, the count is 3.
  EXPECT_EQ(TDirectory::FilesCount(source), 1);
  EXPECT_EQ(TDirectory::AllFilesCount(source, "*.*", true), 3);
  EXPECT_EQ(TDirectory::AllFilesCount(source, "*.txt", true), 1) << "only sub-folders matching the mask are searched";

  // A recursive delete removes the link, never what it points to.
  EXPECT_TRUE(TDirectory::DeleteContent(source, "*.log"));
  // Both calls return true: one mask matches nothing, and the other folder is empty.
  EXPECT_TRUE(TDirectory::DeleteContent(source + "/vide", "*.*"));
  EXPECT_TRUE(TDirectory::Delete(source, true));
  EXPECT_FALSE(QFileInfo::exists(source));
  EXPECT_EQ(Lire(dehors + "/secret.txt"), QByteArray("secret"));
  // Deleting the link to a folder removes only the link, and its target dehors still exists.
  EXPECT_TRUE(TDirectory::Delete(dest + "/lien", false));
  EXPECT_TRUE(TDirectory::Exists(dehors));
  EXPECT_FALSE(TDirectory::Delete(dest, false)) << "not empty";
  // An empty path is refused. A deep path is created together with its missing parents.
  EXPECT_FALSE(TDirectory::CreateDirectory(QString()));
  EXPECT_TRUE(TDirectory::CreateDirectory(d.filePath("x/y/z")));
}

TEST(TDirectory, LectureSeuleEtDossiersSpeciaux) {
  QTemporaryDir d;
  ASSERT_TRUE(d.isValid());
  Ecrire(d.filePath("a.txt"), "a");
  Ecrire(d.filePath("s/b.txt"), "b");
  Ecrire(d.filePath("s/c.bin"), "c");
  // Judged on the permission bits: a test run as root may write anything.
  auto ecriture = [&](const char* ANom) { return bool(QFileInfo(d.filePath(ANom)).permissions() & QFile::WriteOwner); };
  // Read-only is applied by mask throughout the tree: both .txt files lose owner write, and c.bin
  // keeps it. Clearing with "*.*" gives write back.
  ASSERT_TRUE(TDirectory::SetReadOnly(d.path(), true, "*.txt"));
  EXPECT_FALSE(ecriture("a.txt"));
  EXPECT_FALSE(ecriture("s/b.txt"));
  EXPECT_TRUE(ecriture("s/c.bin"));
  ASSERT_TRUE(TDirectory::SetReadOnly(d.path(), false, "*.*"));
  EXPECT_TRUE(ecriture("s/b.txt"));

  // The profile folder is the home folder, and an unknown id gives an empty string. The common
  // data folder follows ORB_DONNEES_COMMUNES while that variable is set.
  EXPECT_EQ(TDirectory::SpecialFolder(CSIDL_PROFILE), QDir::homePath());
  EXPECT_EQ(TDirectory::SpecialFolder(0x7777), QString());
  const TVariableEnvironnementEssai communes("ORB_DONNEES_COMMUNES", d.path().toUtf8());
  EXPECT_EQ(TDirectory::SpecialFolder(CSIDL_COMMON_APPDATA), QDir(d.path()).absolutePath());
}

TEST(TVmPartition, TypesDeLecteurs) {
  using plateforme::TypeLecteur;
  const struct {
    const char* Systeme;
    bool Amovible;
    TypeLecteur Attendu;
  } cas[] = {{"ext4", false, TypeLecteur::Fixe},       {"xfs", false, TypeLecteur::Fixe},
             {"vfat", true, TypeLecteur::Amovible},    {"nfs4", false, TypeLecteur::Distant},
             {"cifs", false, TypeLecteur::Distant},    {"fuse.sshfs", false, TypeLecteur::Distant},
             {"iso9660", true, TypeLecteur::Optique},  {"tmpfs", false, TypeLecteur::MemoireVive},
             {"", false, TypeLecteur::Inconnu}};
  // The type comes from the file system name plus the removable flag. fuse.sshfs counts as remote,
  // and an empty name is Inconnu.
  for (const auto& c : cas) EXPECT_EQ(plateforme::TypeLecteurPourSysteme(c.Systeme, c.Amovible), c.Attendu) << c.Systeme;
  // An empty path is never remote, and its volume information is 0.
  EXPECT_FALSE(TVmPartition::EstDisqueDistant(QString()));
  EXPECT_EQ(TVmPartition::GetVolumeInformation(QString()), 0u);
  // A missing file is asked about the volume of its nearest folder.
  const QString ici = QDir::currentPath();
  EXPECT_EQ(TVmPartition::EstDisqueDistant(ici), TVmPartition::EstDisqueDistant(ici + "/absent/x.txt"));
  // A trailing separator does not change the answer.
  EXPECT_EQ(TVmPartition::EstDisqueDistant(ici), TVmPartition::EstDisqueDistant(ici + "/"));
  EXPECT_EQ(TVmPartition::GetVolumeInformation(ici), TVmPartition::GetVolumeInformation(ici + "/absent/x.txt"));
  // EstDisqueDistant is true for every type other than Fixe.
  EXPECT_EQ(TVmPartition::EstDisqueDistant(ici),
            plateforme::TypeLecteurChemin(ici) != TypeLecteur::Fixe);
}

TEST(TVmFactoryGUID, FormesDesGUID) {
  const QString texte = TVmFactoryGUID::CreateGUID();
  // Braced, upper-case text whose third group starts with 4 and whose fourth group starts with 8,
  // 9, A or B. The hexa form has 32 digits and no separators.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}$"))
                  .match(texte)
                  .hasMatch())
      << texte.toStdString();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(TVmFactoryGUID::CreateGUIDHexa()).hasMatch());
  EXPECT_NE(TVmFactoryGUID::CreateGUID(), TVmFactoryGUID::CreateGUID());
  // Memory order, as python's bytes_le gives it.
  const TGUID g = TGUID::Depuis("{9F05F894-1D75-4419-9290-49726A62FAA8}");
  // The reference bytes come from python3 at a fixed path, so this test needs that interpreter
  // installed.
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import uuid; print(uuid.UUID('9F05F894-1D75-4419-9290-49726A62FAA8').bytes_le.hex().upper())")});
  ASSERT_TRUE(python.waitForFinished());
  EXPECT_EQ(OctetsEnHexa(g.VersOctets()), QString::fromLatin1(python.readAllStandardOutput().trimmed()));
}

}  // namespace
