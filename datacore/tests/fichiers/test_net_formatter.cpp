/*
 * Tests how a list of network-formatter classes chooses a class for a stream or a file, reports
 * that file's kind and version, and what a bare network formatter does. TNetFormatterEssai reads a
 * signature word, a version byte and a kind byte from the stream start. TClasseEssai values accept
 * by signature and record the extension they were offered. TListeEssai installs the given classes,
 * with the first as default. The tests check that probing a stream leaves its position where it
 * was, that probing a file answers codes rather than raising (also while another process holds it
 * exclusively), and that a formatter made for a file writes in its class's encoding.
 */
#include "aide_formatteur.h"
#include "net_formatter.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// A network formatter whose files are, from their start: the 16-bit signature, a version number, a
// kind; a version number 0 is a version that cannot be read.
class TNetFormatterEssai : public TNetFormatter {
 public:
  using TNetFormatter::TNetFormatter;
  // Reads the kind before checking the version, so an unreadable version still reports it: the
  // bytes "RO\x00\x09" give -1 with kind 9, and "RO\x03\x09" give 1, kind 9 and version {3}.
  int32_t LireVersionFichier(TypeVersion& AVersion, uint8_t& AGenre) override {
    uint16_t signature = 0;
    uint8_t numero = 0;
    // Rewinds whatever the caller's position; the tests start at 1 and expect the callers to put
    // the stream back there afterwards.
    GetStream()->seek(0);
    ReadWord(signature);
    ReadByte(numero);
    ReadByte(AGenre);
    // On -1 AVersion is left untouched here; the tests expect the caller to empty it.
    if (numero == 0) return -1;
    AVersion = TypeVersion({numero});
    return 1;
  }
};

// A class value built from a name, an accepted signature and an encoding, so one type can play
// several classes with the same or different signatures.
class TClasseEssai : public TClasseNetFormatterDe<TNetFormatterEssai> {
 public:
  TClasseEssai(const char* ANom, uint16_t ASignature, TEncoding AEncodage = TEncoding::UTF8)
      : FNom(ANom), FSignature(ASignature), FEncodage(AEncodage) {}
  const char* NomClasse() const override { return FNom; }
  TEncoding Encodage() const override { return FEncodage; }
  // Only the signature decides; the extension is merely recorded, for the check that the file's
  // suffix reaches this method.
  bool AccepteFichier(uint16_t ASignature, const QString& AExtension, IFormatter*) const override {
    DerniereExtension = AExtension;
    return ASignature == FSignature;
  }
  uint8_t GenreFichier() const override { return 7; }
  // Mutable because AccepteFichier is const and every instance is a const global.
  mutable QString DerniereExtension;

 private:
  const char* FNom;
  uint16_t FSignature;
  TEncoding FEncodage;
};

// The abstract network formatter, as a class value.
class TClasseNetFormatterSeul : public TClasseNetFormatterDe<TNetFormatter> {
 public:
  const char* NomClasse() const override { return "TNetFormatter"; }
  uint8_t GenreFichier() const override { return 0; }
};

// ClasseO and ClasseOBis share a signature, so only list order can choose between them;
// ClasseUnicode differs from ClasseO only by its encoding.
const TClasseEssai ClasseO("TO", 0x4F52);
const TClasseEssai ClasseOBis("TOBis", 0x4F52);
// Accepts signature 0, which the tests expect an empty or one-byte stream to be probed as.
const TClasseEssai ClasseZero("TZero", 0);
const TClasseEssai ClasseUnicode("TUnicode", 0x4F52, TEncoding::Unicode);
const TClasseNetFormatterSeul ClasseNetFormatterSeul;

class TListeEssai : public TListeNetFormatterClass {
 public:
  explicit TListeEssai(std::vector<TypeClasseNetFormatter> AClasses) : FAFaire(std::move(AClasses)) {}

 protected:
  // Installs exactly the classes given; an empty list leaves no default class.
  void Initialiser() override {
    FClasses = FAFaire;
    FClasseParDefaut = FAFaire.empty() ? nullptr : FAFaire.front();
  }

 private:
  std::vector<TypeClasseNetFormatter> FAFaire;
};

// Builds a fresh list on each call, so no state carries over from one case to the next.
TRef<IListeNetFormatterClass> Liste(std::vector<TypeClasseNetFormatter> AClasses) {
  return TRef<IListeNetFormatterClass>(Creer<TListeEssai>(std::move(AClasses)));
}

// Calls Liberer when the scope ends; copying is deleted so it runs once per object.
template <class T>
struct TLibere {
  T* O;
  explicit TLibere(T* AObjet) : O(AObjet) {}
  ~TLibere() { O->Liberer(); }
  TLibere(const TLibere&) = delete;
  TLibere& operator=(const TLibere&) = delete;
  T* operator->() const { return O; }
};

TEST(NetFormatter, LaSignatureChoisitLaPremiereClasseQuiAccepteEtLaPositionEstGardee) {
  const struct {
    const char* Nom;
    QByteArray Octets;
    std::vector<TypeClasseNetFormatter> Classes;
    TypeClasseNetFormatter Attendue;
  } cas[] = {
      {"vide", QByteArray(), {&ClasseO, &ClasseZero}, &ClasseZero},
      {"un octet", QByteArray("R"), {&ClasseO, &ClasseZero}, &ClasseZero},
      {"signature RO", VecteursDe("vecteurs_fichiers.py")["signature_ro"], {&ClasseZero, &ClasseO}, &ClasseO},
      {"deux classes l'acceptent", QByteArray("ROxx"), {&ClasseOBis, &ClasseO}, &ClasseOBis},
      {"aucune ne l'accepte", QByteArray("ZZ"), {&ClasseO, &ClasseZero}, nullptr},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Nom);
    QByteArray octets = c.Octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::ReadOnly);
    TFormateurEssai<TBinaryFormatter> f(TEncoding::UTF8, true, &tampon, false);
    // Starts probing away from 0 when the stream has a byte: an empty stream gives 0, "R" and
    // "ROxx" give 1.
    const qint64 position = qMin<qint64>(1, octets.size());
    tampon.seek(position);
    // With two accepting classes the first in the list wins: {&ClasseOBis, &ClasseO} on "ROxx"
    // gives ClasseOBis.
    EXPECT_EQ(Liste(c.Classes)->ClasseFormatter(f.Formatter(), QStringLiteral(".profils")), c.Attendue);
    EXPECT_EQ(tampon.pos(), position);
  }
}

TEST(NetFormatter, LesInfosDUnFormatterGardentLaPositionMemeQuandLaLectureEchoue) {
  TRef<IListeNetFormatterClass> liste = Liste({&ClasseO});
  const struct {
    QByteArray Octets;
    int32_t Resultat;
    uint8_t Genre;
    bool Leve;
  } cas[] = {
      {QByteArray("RO\x03\x09", 4), 1, 9, false},
      {QByteArray("RO\x00\x09", 4), -1, 9, false},  // a version that cannot be read
      {QByteArray("RO\x03", 3), 0, 0, true},         // cut short: the strict reading raises
      {QByteArray("ZZ\x03\x09", 4), -1, 0, false},    // no class
  };
  for (const auto& c : cas) {
    QByteArray octets = c.Octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::ReadOnly);
    tampon.seek(1);
    TFormateurEssai<TBinaryFormatter> f(TEncoding::UTF8, true, &tampon, false);
    uint8_t genre = 0;
    // Version and class start non-empty so the test can see whether they are reset.
    TypeVersion version({1, 2});
    TypeClasseNetFormatter classe = &ClasseZero;
    if (c.Leve) {
      // Three bytes lack the kind byte, so reading raises EReadError.
      EXPECT_THROW(liste->InfosFormatter(f.Formatter(), QString(), genre, version, classe), EReadError);
    } else {
      EXPECT_EQ(liste->InfosFormatter(f.Formatter(), QString(), genre, version, classe), c.Resultat);
      EXPECT_EQ(genre, c.Genre);
      // The class is cleared only when no class accepts; an unreadable version still reports
      // ClasseO.
      EXPECT_EQ(classe, c.Resultat == -1 && c.Genre == 0 ? nullptr : &ClasseO);
      if (c.Resultat == 1) EXPECT_EQ(version, TypeVersion({3}));
      else EXPECT_TRUE(version.Numeros.empty());
    }
    // Holds even after the raising case, so the position is put back on that path too.
    EXPECT_EQ(tampon.pos(), 1);
  }
}

TEST(NetFormatter, LesInfosDUnFichierRepondentParUnCodeSansLever) {
  QTemporaryDir dossier;
  const QString chemin = dossier.filePath(QStringLiteral("base.profils"));
  TRef<IListeNetFormatterClass> liste = Liste({&ClasseZero, &ClasseO});
  uint8_t genre = 0;
  TypeVersion version;
  TypeClasseNetFormatter classe = nullptr;
  // The file does not exist yet: -3, with no exception.
  EXPECT_EQ(liste->InfosFichier(chemin, classe, genre, version), -3);

  {
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A signature ClasseO accepts, then version 4 and kind 2.
    f.write("RO\x04\x02", 4);
  }
  // Held by a writer that lets others read: the file is read (it is opened sharing read and write).
  {
    // A writer that shares read and write access does not stop the probe.
    TLibere<TFichierReseau> ecrivain(TFichierReseau::OuvrirFichierReseau(chemin, GOF_LectureEcriture,
                                                                          &ClasseTBinaryFormatter, false, false, false));
    EXPECT_EQ(liste->InfosFichier(chemin, classe, genre, version), 1);
    EXPECT_EQ(classe, &ClasseO);
    EXPECT_EQ(genre, 2);
    EXPECT_EQ(version, TypeVersion({4}));
    // The extension handed to AccepteFichier is the suffix of the probed path.
    EXPECT_EQ(ClasseO.DerniereExtension, QStringLiteral(".profils"));
  }
  // Held exclusively, by this process or another: -2.
  {
    // An exclusive hold gives -2, and the class is reset to null.
    TLibere<TFichierReseau> exclusif(TFichierReseau::OuvrirFichierReseau(
        chemin, GOF_LectureEcritureExclusive, &ClasseTBinaryFormatter, false, false, false));
    EXPECT_EQ(liste->InfosFichier(chemin, classe, genre, version), -2);
    EXPECT_EQ(classe, nullptr);
    // The child process probes while the parent holds the lock, so the refusal is also checked
    // across processes; _exit leaves the child without running the test framework's teardown, and
    // status 0 means it saw -2.
    const pid_t pid = ::fork();
    if (pid == 0) {
      uint8_t g = 0;
      TypeVersion v;
      TypeClasseNetFormatter k = nullptr;
      ::_exit(liste->InfosFichier(chemin, k, g, v) == -2 ? 0 : 1);
    }
    int etat = 0;
    ::waitpid(pid, &etat, 0);
    EXPECT_EQ(WEXITSTATUS(etat), 0);
  }
  // Classes that accept nothing: -1.
  EXPECT_EQ(Liste({&ClasseNetFormatterSeul})->InfosFichier(chemin, classe, genre, version), -1);
}

TEST(NetFormatter, UnFormatterPourFichierEcritDansLeFluxDuFichierDansLEncodageDeSaClasse) {
  QTemporaryDir dossier;
  const QString chemin = dossier.filePath(QStringLiteral("base.profils"));
  for (const auto& [classe, vecteur] :
       {std::pair<const TClasseEssai*, const char*>{&ClasseO, "net_utf8"}, {&ClasseUnicode, "net_unicode"}}) {
    SCOPED_TRACE(vecteur);
    TLibere<TFichierReseau> fichier(TFichierReseau::OuvrirFichierReseau(chemin, GOF_LectureEcriture,
                                                                         &ClasseTBinaryFormatter, true, true, false));
    TRef<IInterface> baseFichier(Creer<TObjetInterfacable>(true));
    // The new formatter takes its class's encoding for the file, keeps the given object as Fichier
    // and reads strictly.
    TLibere<TNetFormatter> f(classe->CreatePourFichier(baseFichier.get(), fichier.O));
    EXPECT_EQ(fichier->GetEncoding(), classe->Encodage());
    EXPECT_EQ(f->Fichier(), baseFichier.get());
    EXPECT_TRUE(f->GetModeStrict());
    f->WriteWord(0x4F52);
    f->WriteString(QStringLiteral("Réseau"));
    f->WriteInteger(-2);
    f->WriteGUID(IListeNetFormatterClass::IID);
    // The bytes are read back only after Valider and compared with the reference vector.
    fichier->Valider();
    QFile lu(chemin);
    ASSERT_TRUE(lu.open(QIODevice::ReadOnly));
    EXPECT_EQ(lu.readAll().toHex(), VecteursDe("vecteurs_fichiers.py")[vecteur].toHex());
  }
}

TEST(NetFormatter, LesOperationsDeBaseNeLisentNiNEcriventRien) {
  QByteArray octets("RO\x01\x02", 4);
  QBuffer tampon(&octets);
  tampon.open(QIODevice::ReadWrite);
  TFormateurEssai<TBinaryFormatter> source(TEncoding::Unicode, false, &tampon, false);
  // The new formatter takes the source's Unicode encoding and is strict although its source was
  // made with the flag off.
  TLibere<TNetFormatter> f(ClasseNetFormatterSeul.CreateDepuisFormatter(source.Formatter()));
  EXPECT_EQ(f->GetEncoding(), TEncoding::Unicode);
  EXPECT_TRUE(f->GetModeStrict());
  TRef<IErreur> erreur(Creer<TErreur>(QStringLiteral("x")));
  // The header operations clear the error given to them and leave the buffer at position 0 and 4
  // bytes long.
  f->LireEnteteFichier(erreur);
  EXPECT_FALSE(erreur);
  EXPECT_FALSE(f->EstNetDonneeSuivante());
  EXPECT_FALSE(f->EstCommandeSuivante());
  erreur = Creer<TErreur>(QStringLiteral("x"));
  f->EcrireEnteteFichier(erreur);
  EXPECT_FALSE(erreur);
  EXPECT_EQ(tampon.pos(), 0);
  EXPECT_EQ(octets.size(), 4);
  TRef<INetTranslateurNomNetDonnee> traducteur = Supports<INetTranslateurNomNetDonnee>(f->CommeInterface());
  ASSERT_TRUE(traducteur);
  // The name translator returns names unchanged.
  EXPECT_EQ(traducteur->TraduireNomNetDonnee(QStringLiteral("Utilisateurs")), QStringLiteral("Utilisateurs"));
  EXPECT_TRUE(Supports<INetFormatter>(f->CommeInterface()));
  TypeVersion version;
  uint8_t genre = 0;
  // Reading the version is left to subclasses and raises EAbstractError here.
  EXPECT_THROW(f->LireVersionFichier(version, genre), EAbstractError);
  EXPECT_EQ(ClasseNetFormatterSeul.InfoFormat(), 0);
  EXPECT_FALSE(ClasseNetFormatterSeul.AccepteFichier(0x4F52, QStringLiteral(".profils"), source.Formatter()));
}

}  // namespace
