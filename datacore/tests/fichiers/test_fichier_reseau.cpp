/*
 * Tests the network file opened through TFichierReseau::OuvrirFichierReseau. They cover sharing
 * modes checked between two descriptors and between two processes, bounded retries on a held file,
 * and creation of a missing file. They also cover replacements that appear only at Valider,
 * injected disk faults, rewrites killed at random points, copies, interface queries, and sizes
 * read back from disk. TFichierTenu frees each handle at scope end, and tests rely on that to drop
 * locks and abandon unvalidated replacements. The fault fixture swaps the write/sync/rename table
 * with DefinirAppelsSystemeFichier, drives it through shared globals, and restores both in
 * TearDown. The three trailing booleans of OuvrirFichierReseau act as create-if-absent, replace
 * and retry, as the tests show by contrast.
 */
#include "fichier_reseau.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Frees a network file at the end of a scope.
struct TFichierTenu {
  // Handle being held; when null the destructor does nothing.
  TFichierReseau* F;
  explicit TFichierTenu(TFichierReseau* AFichier) : F(AFichier) {}
  // Liberer here is what drops the handle's lock, and it abandons a replacement not yet validated,
  // as the abandon test checks.
  ~TFichierTenu() {
    if (F) F->Liberer();
  }
  // Copying is deleted so each handle is freed exactly once.
  TFichierTenu(const TFichierTenu&) = delete;
  TFichierTenu& operator=(const TFichierTenu&) = delete;
  TFichierReseau* operator->() const { return F; }
};

// A missing file yields a marker that differs from any expected content, including the empty
// array.
QByteArray ContenuFichierReseau(const QString& AChemin) {
  QFile f(AChemin);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray("<absent>");
  return f.readAll();
}

void Ecrire(const QString& AChemin, const QByteArray& AOctets) {
  QFile f(AChemin);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(AOctets), AOctets.size());
}

// Runs AAction in a child process: its exit code (0 success, 1 exception, 2 other).
template <class A>
int DansUnAutreProcessus(A AAction) {
  // In the child only the action runs; _exit skips static destructors and gtest's own teardown, so
  // the child cannot disturb the parent's state or files.
  const pid_t pid = ::fork();
  if (pid == 0) {
    int code = 2;
    try {
      code = AAction() ? 0 : 1;
    } catch (...) {
      code = 1;
    }
    ::_exit(code);
  }
  int etat = 0;
  ::waitpid(pid, &etat, 0);
  // A child stopped by a signal gives -1, which matches neither the 0 nor the 1 the tests expect.
  return WIFEXITED(etat) ? WEXITSTATUS(etat) : -1;
}

// The handle is freed before returning, so a successful probe leaves no lock behind. Only
// EFCreateError becomes false; any other exception escapes and fails the test.
bool OuvertureReussie(const QString& AChemin, TypeModeOuvertureFichier AMode) {
  try {
    // No creation, no replacement, no retry: a held file makes this fail at once.
    TFichierTenu f(TFichierReseau::OuvrirFichierReseau(AChemin, AMode, &ClasseTBinaryFormatter, false, false, false));
    return true;
  } catch (const EFCreateError&) {
    return false;
  }
}

// Each test gets its own temporary directory, deleted with the fixture.
class FichierReseau : public ::testing::Test {
 protected:
  QTemporaryDir FDossier;
  QString Chemin(const QString& ANom = QStringLiteral("base.profils")) const { return FDossier.filePath(ANom); }
  // Hidden and system entries are listed too, so any side file left by a replacement shows up
  // whatever its name.
  QStringList Entrees() const {
    return QDir(FDossier.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
  }
};

// ---------------------------------------------------------------------------------------------
// Sharing modes

struct TCasPartage {
  TypeModeOuvertureFichier Premier;
  TypeModeOuvertureFichier Second;
  bool Permis;
};

// The first handle stays open while the second is tried: from the same process (a second
// descriptor) and from another process, the answer is the same.
TEST_F(FichierReseau, LesModesDePartageValentEntreDeuxDescripteursEtEntreDeuxProcessus) {
  // Each row gives the first handle's mode, the mode then tried, and whether that second opening
  // must succeed.
  const TCasPartage cas[] = {
      {GOF_LectureSeule, GOF_LectureEcriture, true},   // read-only lets the others write
      {GOF_LectureSeule, GOF_LectureSeule, true},
      {GOF_LectureEcriture, GOF_LectureSeule, true},   // a reader that lets others write comes in
      {GOF_LectureEcriture, GOF_LectureEcriture, false},
      {GOF_LectureEcriture, GOF_Aucun, false},         // it would deny the writer already there
      {GOF_Aucun, GOF_LectureEcriture, false},
      {GOF_Aucun, GOF_Aucun, true},
      {GOF_LectureSeuleExclusive, GOF_LectureSeule, true},
      {GOF_LectureEcritureExclusive, GOF_LectureSeule, false},
      {GOF_LectureEcritureExclusive, GOF_Aucun, false},
      {GOF_LectureSeule, GOF_LectureEcritureExclusive, false},
      {GOF_Aucun, GOF_LectureEcritureExclusive, false},
  };
  // The file must exist beforehand, since none of these openings may create it.
  Ecrire(Chemin(), "contenu");
  for (const TCasPartage& c : cas) {
    SCOPED_TRACE(testing::Message() << int(c.Premier) << " puis " << int(c.Second));
    // The first handle lives for one iteration only, so its lock is gone before the next row.
    TFichierTenu premier(
        TFichierReseau::OuvrirFichierReseau(Chemin(), c.Premier, &ClasseTBinaryFormatter, false, false, false));
    // Same process, second descriptor: the lock must conflict between descriptors, not only
    // between processes.
    EXPECT_EQ(OuvertureReussie(Chemin(), c.Second), c.Permis);
    // The child exits 0 when the opening worked and 1 when it was refused.
    EXPECT_EQ(DansUnAutreProcessus([&] { return OuvertureReussie(Chemin(), c.Second); }), c.Permis ? 0 : 1);
  }
  // Every lock went with its handle.
  EXPECT_TRUE(OuvertureReussie(Chemin(), GOF_LectureEcritureExclusive));
}

TEST_F(FichierReseau, UnFichierTenuEstReessayeUnNombreBorneDeFois) {
  Ecrire(Chemin(), "contenu");
  {
    TFichierTenu tenu(TFichierReseau::OuvrirFichierReseau(Chemin(), GOF_LectureEcritureExclusive,
                                                          &ClasseTBinaryFormatter, false, false, false));
    // With retries on, a file held by this same process still fails after a bounded number of
    // tries instead of waiting forever.
    EXPECT_THROW(TFichierReseau::OuvrirFichierReseau(Chemin(), GOF_LectureSeule, &ClasseTBinaryFormatter, false,
                                                     false, true),
                 EFCreateError);
  }
  // Held by another process that lets go during the retries: the opening succeeds.
  int tube[2];
  // The pipe lets the parent wait until the child really holds the exclusive lock.
  ASSERT_EQ(::pipe(tube), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(tube[0]);
    int code = 0;
    try {
      // The child keeps the file for about 150 ms, then frees it through the destructor before
      // exiting.
      TFichierTenu tenu(TFichierReseau::OuvrirFichierReseau(Chemin(), GOF_LectureEcritureExclusive,
                                                            &ClasseTBinaryFormatter, false, false, false));
      (void)!::write(tube[1], "x", 1);
      ::usleep(150 * 1000);
    } catch (...) {
      // Exit code 1 means the child could not take the file; the parent expects 0.
      code = 1;
    }
    ::_exit(code);
  }
  ::close(tube[1]);
  char c;
  // Blocks until the child has written, so from here the file is held.
  ASSERT_EQ(::read(tube[0], &c, 1), 1);
  ::close(tube[0]);
  // Without retries the held file is refused at once.
  EXPECT_FALSE(OuvertureReussie(Chemin(), GOF_LectureSeule));
  // With retries the opening succeeds once the child lets go, so the retry window must outlast the
  // rest of the child's hold.
  EXPECT_NO_THROW(TFichierTenu(TFichierReseau::OuvrirFichierReseau(Chemin(), GOF_LectureSeule,
                                                                   &ClasseTBinaryFormatter, false, false, true)));
  int etat = 0;
  ::waitpid(pid, &etat, 0);
  EXPECT_EQ(WEXITSTATUS(etat), 0);
}

// ---------------------------------------------------------------------------------------------
// Opening, creation and replacement

TEST_F(FichierReseau, UnFichierAbsentSansCreationLeveEtNeCreeRien) {
  try {
    // Absent file, creation off: the retry flag does not help and EFCreateError is raised.
    TFichierReseau::OuvrirFichierReseau(Chemin(), GOF_LectureEcriture, &ClasseTBinaryFormatter, false, false, true);
    FAIL() << "pas d'exception";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Impossible de créer le fichier %1").arg(Chemin()));
  }
  // Nothing is left in the directory, not even a side file.
  EXPECT_TRUE(Entrees().isEmpty());

  TFichierTenu cree(
      TFichierReseau::OuvrirFichierReseau(Chemin(), GOF_LectureEcriture, &ClasseTBinaryFormatter, true, false, false));
  // The four bytes are on disk at once, read back through a separate QFile without any Valider.
  cree->WriteInteger(7);
  EXPECT_EQ(ContenuFichierReseau(Chemin()), QByteArray("\x07\0\0\0", 4));
  EXPECT_TRUE(cree->EstFichierPhysique());
  // A newly created file is not readable by group or others.
  EXPECT_EQ(QFile(Chemin()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
}

TEST_F(FichierReseau, SansRemplacementLeContenuEstGarde) {
  // A 4-byte length prefix of 5 followed by five bytes, which ReadString reads back as one string.
  Ecrire(Chemin(), QByteArray("\x05\0\0\0abcde", 9));
  TFichierTenu f(
      TFichierReseau::OuvrirFichierReseau(Chemin(), GOF_LectureEcriture, &ClasseTBinaryFormatter, true, false, false));
  QString texte;
  f->ReadString(texte);
  EXPECT_EQ(texte, QStringLiteral("abcde"));
}

TEST_F(FichierReseau, LeRemplacementNApparaitQuAuValiderEtNeLaisseAucunFichierACote) {
  Ecrire(Chemin(), "ancien");
  {
    TFichierTenu f(TFichierReseau::OuvrirFichierReseau(Chemin(), GOF_LectureEcriture, &ClasseTBinaryFormatter, true,
                                                       true, false));
    // With replacement the stream starts empty although the file on disk still holds the old
    // content.
    EXPECT_EQ(f->GetStream()->size(), 0);
    f->WriteString(QStringLiteral("nouveau"));
    // Until Valider the former file is whole, and held against the others.
    EXPECT_EQ(ContenuFichierReseau(Chemin()), QByteArray("ancien"));
    // Until Valider the old file stays locked against other writers.
    EXPECT_FALSE(OuvertureReussie(Chemin(), GOF_LectureEcriture));
    // While the new content is pending, the directory shows only the target name.
    EXPECT_EQ(Entrees(), QStringList{"base.profils"});
    f->Valider();
    EXPECT_FALSE(f->RemplacementEnAttente());
    // After Valider the name holds the new content: a length prefix of 7, then the seven
    // characters.
    EXPECT_EQ(ContenuFichierReseau(Chemin()), QByteArray("\x07\0\0\0nouveau", 11));
    // The handle stays usable after Valider, and later writes append to the new file.
    f->WriteByte(1);  // still open on the new file
  }
  EXPECT_EQ(ContenuFichierReseau(Chemin()), QByteArray("\x07\0\0\0nouveau\x01", 12));
  EXPECT_EQ(Entrees(), QStringList{"base.profils"});
  // The replaced file keeps the permissions it had (new files are private to their owner).
  const QFile::Permissions partage = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup;
  // Group read/write is set to check that a replacement keeps the existing permissions.
  ASSERT_TRUE(QFile::setPermissions(Chemin(), partage));
  {
    TFichierTenu f(TFichierReseau::OuvrirFichierReseau(Chemin(), GOF_LectureEcriture, &ClasseTBinaryFormatter, true,
                                                       true, false));
    f->WriteString(QStringLiteral("encore"));
    f->Valider();
  }
  // permissions() also reports the current user's bits, so they are masked out before comparing
  // with the owner/group set.
  EXPECT_EQ(QFile(Chemin()).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), partage);

  // Replaced by nothing: an empty file under the same name.
  {
    // Replacement without creation and without any write: Valider leaves an empty file under the
    // same name.
    TFichierTenu f(TFichierReseau::OuvrirFichierReseau(Chemin(), GOF_LectureEcriture, &ClasseTBinaryFormatter, false,
                                                       true, false));
    f->Valider();
  }
  EXPECT_EQ(QFileInfo(Chemin()).size(), 0);
  EXPECT_EQ(Entrees(), QStringList{"base.profils"});

  // With creation, a missing file appears only when complete.
  const QString autre = Chemin(QStringLiteral("autre.profils"));
  {
    TFichierTenu f(TFichierReseau::OuvrirFichierReseau(autre, GOF_LectureEcriture, &ClasseTBinaryFormatter, true,
                                                       true, false));
    f->WriteInteger(1);
    // A file created through replacement does not exist before Valider.
    EXPECT_FALSE(QFile::exists(autre));
    f->Valider();
  }
  EXPECT_EQ(ContenuFichierReseau(autre).size(), 4);
}

TEST_F(FichierReseau, UnRemplacementAbandonneOuEchoueGardeLAncienFichier) {
  Ecrire(Chemin(), "ancien");
  // Freed without Valider (an exception in the writer): nothing changes.
  try {
    // The exception unwinds through the TFichierTenu destructor, so the handle is freed without
    // Valider.
    TFichierTenu f(TFichierReseau::OuvrirFichierReseau(Chemin(), GOF_LectureEcriture, &ClasseTBinaryFormatter, true,
                                                       true, false));
    f->WriteString(QStringLiteral("moitié"));
    throw EWriteError(QStringLiteral("interrompu"));
  } catch (const EWriteError&) {
  }
  EXPECT_EQ(ContenuFichierReseau(Chemin()), QByteArray("ancien"));
  EXPECT_EQ(Entrees(), QStringList{"base.profils"});

  // Held open by another handle: the file cannot be set aside, the error says so, nothing moves.
  TFichierTenu lecteur(
      TFichierReseau::OuvrirFichierReseau(Chemin(), GOF_LectureSeule, &ClasseTBinaryFormatter, false, false, false));
  try {
    // Not wrapped in TFichierTenu because it must throw before returning a handle.
    TFichierReseau::OuvrirFichierReseau(Chemin(), GOF_LectureEcriture, &ClasseTBinaryFormatter, true, true, false);
    FAIL() << "pas d'exception";
  } catch (const EFCreateError& e) {
    // The refusal uses the same message as a failed creation.
    EXPECT_EQ(e.Message(), QStringLiteral("Impossible de créer le fichier %1").arg(Chemin()));
  }
  EXPECT_EQ(ContenuFichierReseau(Chemin()), QByteArray("ancien"));
  EXPECT_EQ(Entrees(), QStringList{"base.profils"});
}

// ---------------------------------------------------------------------------------------------
// Faults of the disk: the n-th write, the sync or the rename fails.

int GEcrituresAvantPanne = -1;
// GEcrituresAvantPanne: -1 never fails; n > 0 lets n writes through and counts down; at 0 every
// later write fails with GErreurEcriture. Example: with 2, writes one and two succeed and all
// following ones fail.
int GErreurEcriture = ENOSPC;
bool GPanneSynchronisation = false;
bool GPanneRenommage = false;

ssize_t EcrireEnPanne(int ADescripteur, const void* ABuffer, size_t ANombre, off_t APosition) {
  if (GEcrituresAvantPanne == 0) {
    errno = GErreurEcriture;
    return -1;
  }
  // The counter stops at 0, so once a write fails every later write fails too.
  if (GEcrituresAvantPanne > 0) --GEcrituresAvantPanne;
  return ::pwrite(ADescripteur, ABuffer, ANombre, APosition);
}
int SynchroniserEnPanne(int ADescripteur) {
  if (GPanneSynchronisation) {
    errno = EIO;
    return -1;
  }
  return ::fsync(ADescripteur);
}
int RenommerEnPanne(const char* ASource, const char* ADestination) {
  if (GPanneRenommage) {
    errno = EIO;
    return -1;
  }
  return ::rename(ASource, ADestination);
}
// The three entries stand in for the write, sync and rename calls of the network file.
const TAppelsSystemeFichier AppelsEnPanneFichierReseau{&EcrireEnPanne, &SynchroniserEnPanne, &RenommerEnPanne};

class FichierReseauEnPanne : public FichierReseau {
 protected:
  // The previous table is kept so TearDown can put it back.
  void SetUp() override { FAnciens = DefinirAppelsSystemeFichier(&AppelsEnPanneFichierReseau); }
  // The globals are shared across tests, so they are reset together with the table.
  void TearDown() override {
    DefinirAppelsSystemeFichier(FAnciens);
    GEcrituresAvantPanne = -1;
    GPanneSynchronisation = GPanneRenommage = false;
  }
  const TAppelsSystemeFichier* FAnciens = nullptr;

  // A rewrite of ten strings and its Valider; true when it went through.
  bool Reecrire() {
    try {
      TFichierTenu f(TFichierReseau::OuvrirFichierReseau(Chemin(), GOF_LectureEcriture, &ClasseTBinaryFormatter,
                                                         true, true, false));
      for (int i = 0; i < 10; ++i) f->WriteString(QStringLiteral("nouvelle ligne %1").arg(i));
      f->Valider();
      return true;
    } catch (const EFCreateError&) {
      return false;
    } catch (const EWriteError&) {
      return false;
    }
  }
};

TEST_F(FichierReseauEnPanne, UnDisquePleinOuEnErreurLaisseLAncienFichierEntierEtLisible) {
  const QByteArray ancien("\x06\0\0\0ancien", 10);
  for (int erreur : {ENOSPC, EIO}) {
    // Every n up to 19 must still make the rewrite fail, so one rewrite must issue at least twenty
    // writes through the table.
    for (int n = 0; n < 20; ++n) {
      SCOPED_TRACE(testing::Message() << "erreur " << erreur << " à l'écriture " << n);
      Ecrire(Chemin(), ancien);
      GErreurEcriture = erreur;
      GEcrituresAvantPanne = n;
      EXPECT_FALSE(Reecrire());
      // Faults are cleared before the checks so the read-back opening runs on working calls.
      GEcrituresAvantPanne = -1;
      EXPECT_EQ(ContenuFichierReseau(Chemin()), ancien);
      EXPECT_EQ(Entrees(), QStringList{"base.profils"});
      // The old file must still open and parse, not just match byte for byte.
      TFichierTenu lu(TFichierReseau::OuvrirFichierReseau(Chemin(), GOF_LectureSeule, &ClasseTBinaryFormatter, false,
                                                          false, false));
      QString texte;
      lu->ReadString(texte);
      EXPECT_EQ(texte, QStringLiteral("ancien"));
    }
  }
  // A failed sync and then a failed rename must each also leave the old file intact.
  GPanneSynchronisation = true;
  EXPECT_FALSE(Reecrire());
  EXPECT_EQ(ContenuFichierReseau(Chemin()), ancien);
  GPanneSynchronisation = false;
  GPanneRenommage = true;
  EXPECT_FALSE(Reecrire());
  EXPECT_EQ(ContenuFichierReseau(Chemin()), ancien);
  EXPECT_EQ(Entrees(), QStringList{"base.profils"});
  GPanneRenommage = false;
  // Once the faults are cleared a rewrite goes through, so the failed attempts left no lock or
  // side file in the way.
  EXPECT_TRUE(Reecrire());
  EXPECT_NE(ContenuFichierReseau(Chemin()), ancien);
}

// ---------------------------------------------------------------------------------------------
// A rewrite killed at random points: the file under its name is always one whole version.

QByteArray Version(char ALettre, int ATaille) {
  // An 8-character space-padded size header, then the letters; Version('a', 3) gives "3
  // aaa".
  QByteArray v(ATaille, ALettre);
  v.prepend(QByteArray::number(ATaille).leftJustified(8, ' '));
  return v;
}

TEST_F(FichierReseau, UneReecritureTueeAuHasardLaisseToujoursUneVersionEntiere) {
  // The two versions differ in size and letter, so any mix or truncated copy matches neither.
  const QByteArray a = Version('a', 96 * 1024);
  const QByteArray b = Version('b', 160 * 1024);
  Ecrire(Chemin(), a);
  // A fixed seed keeps the kill delays the same from run to run.
  QRandomGenerator hasard(20240611);
  for (int essai = 0; essai < 50; ++essai) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      try {
        for (int tour = 0;; ++tour) {
          // Turn 0 writes b because the file starts as a; the child then alternates forever.
          const QByteArray& version = tour % 2 ? a : b;
          TFichierTenu f(TFichierReseau::OuvrirFichierReseau(Chemin(), GOF_LectureEcriture, &ClasseTBinaryFormatter,
                                                             true, true, true));
          for (qsizetype i = 0; i < version.size(); i += 4096)
            f->WriteBytes(version.constData() + i, int32_t(qMin<qsizetype>(4096, version.size() - i)));
          f->Valider();
        }
      } catch (...) {
      }
      ::_exit(1);
    }
    ::usleep(hasard.bounded(2000, 30000));
    ::kill(pid, SIGKILL);
    int etat = 0;
    ::waitpid(pid, &etat, 0);
    // The child only exits on its own if a rewrite threw, which counts as a failure.
    ASSERT_TRUE(WIFSIGNALED(etat)) << "le processus de réécriture s'est arrêté seul";
    // Opening right after the kill shows the killed process left no lock behind.
    TFichierTenu lu(
        TFichierReseau::OuvrirFichierReseau(Chemin(), GOF_LectureSeule, &ClasseTBinaryFormatter, false, false, false));
    const QByteArray contenu = ContenuFichierReseau(Chemin());
    ASSERT_TRUE(contenu == a || contenu == b) << "essai " << essai << " : " << contenu.size() << " octets";
  }
}

// ---------------------------------------------------------------------------------------------
// Copies, interfaces, sizes read from a file

TEST_F(FichierReseau, UneCopieReprendToutLeContenuDeLaSource) {
  QBuffer vide;
  vide.open(QIODevice::ReadWrite);
  // A network file over an in-memory buffer rather than a disk file.
  TFichierTenu sourceVide(TFichierReseau::Create(&ClasseTBinaryFormatterWithSize, &vide, false));
  Ecrire(Chemin(), "ancien");
  {
    // A null formatter class makes the copy take the source's class, as checked just below.
    TFichierTenu copie(TFichierReseau::CreateCopie(sourceVide.F, Chemin(), GOF_LectureEcriture, nullptr, true, true,
                                                   false));
    EXPECT_EQ(copie->ClasseFormatter(), &ClasseTBinaryFormatterWithSize);
    // The replacement is already validated when CreateCopie returns.
    EXPECT_FALSE(copie->RemplacementEnAttente());
  }
  // An empty source replaces the old content with an empty file.
  EXPECT_EQ(ContenuFichierReseau(Chemin()), QByteArray());

  QBuffer plein;
  plein.open(QIODevice::ReadWrite);
  TFichierTenu source(TFichierReseau::Create(&ClasseTBinaryFormatter, &plein, false));
  const QByteArray gros(200000, 'z');
  source->WriteInteger(42);
  source->WriteBytes(gros.constData(), int32_t(gros.size()));
  {
    TFichierTenu copie(TFichierReseau::CreateCopie(source.F, Chemin(QStringLiteral("copie.profils")),
                                                   GOF_LectureEcriture, nullptr, true, true, false));
  }
  // Although the writes left the source at its end, the copy holds the source's whole content.
  EXPECT_EQ(ContenuFichierReseau(Chemin(QStringLiteral("copie.profils"))), plein.data());
  // After the copy the source is left positioned at its end.
  EXPECT_EQ(plein.pos(), plein.size());
}

TEST_F(FichierReseau, LeFichierReseauEtSonFormatterSontAtteintsParUneSeuleReference) {
  QBuffer tampon;
  tampon.open(QIODevice::ReadWrite);
  TFichierTenu f(TFichierReseau::Create(&ClasseTBinaryFormatter, &tampon, false));
  EXPECT_FALSE(f->EstFichierPhysique());
  // Supports returns a null reference when the interface is not offered.
  TRef<IBinaryFormatter> binaire = Supports<IBinaryFormatter>(f->CommeInterface());
  ASSERT_TRUE(binaire);
  // The binary-formatter interface reached through the file is the formatter's own IFormatter.
  EXPECT_EQ(static_cast<IFormatter*>(binaire.get()), f->Formatter()->CommeFormatter());
  // The formatter answers for the network file: its IFormatter is the file's.
  TRef<IFormatter> parLeFormatter = Supports<IFormatter>(f->Formatter()->CommeFormatter());
  // Asking the formatter for IFormatter leads back to the network file itself.
  EXPECT_EQ(parLeFormatter.get(), static_cast<IFormatter*>(f.F));
  EXPECT_EQ(f->CompteurReferences(), 2);
}

// Sizes and counts read from a disk file are checked against what the file holds.
TEST_F(FichierReseau, LesTaillesLuesDansUnFichierSontVerifiees) {
  // Each case has a length prefix announcing more bytes than the file holds.
  const struct {
    const char* Nom;
    QByteArray Octets;
  } cas[] = {
      {"chaîne trop longue", QByteArray("\xf0\xff\xff\x7f" "abc", 7)},
      {"flux au-delà de la fin", QByteArray("\x00\x00\x00\x40" "abc", 7)},
      {"flux bien plus loin que la fin", QByteArray("\xff\xff\xff\x7f", 4)},
  };
  // The first case is read as a string; the others as a stream through LireFlux.
  int i = 0;
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Nom);
    Ecrire(Chemin(), c.Octets);
    TFichierTenu f(
        TFichierReseau::OuvrirFichierReseau(Chemin(), GOF_LectureSeule, &ClasseTBinaryFormatter, false, false, false));
    if (i++ < 1) {
      QString texte;
      EXPECT_THROW(f->ReadString(texte), EReadError);
    } else {
      TRef<IBinaryFormatter> binaire = Supports<IBinaryFormatter>(f->CommeInterface());
      QBuffer destination;
      destination.open(QIODevice::ReadWrite);
      EXPECT_THROW(binaire->LireFlux(&destination), EReadError);
      // The size check fails before anything is copied, so the destination stays empty.
      EXPECT_EQ(destination.size(), 0);
    }
  }
}

}  // namespace
