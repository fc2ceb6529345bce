/*
 * Checks the text-file layer: mark detection by DetecterEncodage, the shared TEncodage instances
 * and their conversions, reading through TFichierTexte, TRessourceTexte and the stream functions,
 * and writing back with a preamble. Each test writes raw bytes into a QTemporaryDir with small
 * helpers, opens them through the code under test, and compares the text, the byte count and the
 * effective encoding handed back. Encodings are compared by pointer, so the checks rely on each
 * TEncodage accessor answering the same shared instance on every call. Python's codecs and Qt's
 * rcc run as child processes to produce and check bytes independently of this code.
 */
#include "fichier_texte.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QResource>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Joins the name onto the temporary folder without checking it, so a nested name can point into a
// folder that does not exist, as ModesEtErreurs needs.
QString Chemin(const QTemporaryDir& ADossier, const char* ANom) { return ADossier.filePath(QString::fromUtf8(ANom)); }

// Writes the bytes verbatim over any earlier file; an ASSERT inside a void helper only returns
// from the helper, so the calling test goes on after a failed write.
void EcrireOctets(const QString& AChemin, const QByteArray& AOctets) {
  QFile f(AChemin);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_EQ(f.write(AOctets), AOctets.size());
}

// A missing or unreadable file yields the marker "<absent>" rather than an empty array, so an
// absent file never compares equal to an expected empty one.
QByteArray LireOctets(const QString& AChemin) {
  QFile f(AChemin);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

// Runs a Python script with arguments; answers its standard output, fails the test otherwise.
QByteArray Python(const char* AScript, const QStringList& AArguments) {
  QProcess python;
  // The script runs through -c and AArguments follow it, so the script sees them as sys.argv[1]
  // onwards.
  python.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), QString::fromUtf8(AScript)} + AArguments);
  // EXPECT rather than ASSERT: a timeout or failure is reported, and whatever output exists is
  // still returned for the caller's comparison.
  EXPECT_TRUE(python.waitForFinished(60000));
  EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  return python.readAllStandardOutput();
}

// Mixes CRLF, typographic signs and characters beyond the ANSI page, one of them outside the BMP
// and so a surrogate pair in UTF-16; it is only used with the Unicode encodings.
const QString TexteUnicode = QStringLiteral("Contrôleur Ob — été 2012 €\r\nligne 2 😀 Ω");
// Every character here fits the ANSI page, so this text can round-trip through TEncodage::Ansi()
// and Python's cp1252.
const QString TexteAnsi = QStringLiteral("Contrôleur Ob – été 2012 €\r\nŒuvre ß");

TEST(FichierTexte, DetectionDesMarques) {
  struct TCas {
    QByteArray Octets;
    // Donne is the encoding passed in (null means detect), Attendu the one expected afterwards,
    // Longueur the mark length the call must answer.
    const TEncodage* Donne;
    const TEncodage* Attendu;
    int Longueur;
  };
  const TEncodage* ansi = TEncodage::Ansi();
  const TEncodage* utf8 = TEncodage::UTF8();
  const TEncodage* le = TEncodage::Unicode();
  const TEncodage* be = TEncodage::BigEndianUnicode();
  const TCas cas[] = {
      {QByteArray("\xEF\xBB\xBF" "abc"), nullptr, utf8, 3},
      {QByteArray("\xEF\xBB\xBF"), nullptr, utf8, 3},
      {QByteArray("\xFF\xFE" "a\0", 4), nullptr, le, 2},
      {QByteArray("\xFE\xFF\0a", 4), nullptr, be, 2},
      {QByteArray("\xEF\xBB"), nullptr, ansi, 0},  // a truncated mark is no mark
      {QByteArray("abc"), nullptr, ansi, 0},
      {QByteArray(), nullptr, ansi, 0},
      // An encoding already given: only its own mark counts.
      {QByteArray("\xEF\xBB\xBF" "abc"), le, le, 0},
      {QByteArray("\xFF\xFE" "a\0", 4), le, le, 2},
      {QByteArray("\xFF\xFE" "a\0", 4), ansi, ansi, 0},
      {QByteArray("\xFE\xFF\0a", 4), be, be, 2},
  };
  for (const TCas& c : cas) {
    SCOPED_TRACE(c.Octets.toHex().toStdString());
    const TEncodage* encodage = c.Donne;
    // DetecterEncodage answers the mark's length and updates the encoding through its reference;
    // with none given it picks the one whose mark opens the bytes, else the third argument. Given
    // one, only that one's mark is skipped: the UTF-8 mark with le given answers 0 and keeps le.
    EXPECT_EQ(DetecterEncodage(c.Octets, encodage, ansi), c.Longueur);
    EXPECT_EQ(encodage, c.Attendu);
  }
}

TEST(FichierTexte, EncodagesEtConversions) {
  struct TCas {
    const TEncodage* Encodage;
    int PageCode;
    QByteArray Preambule;
    // Expected bytes of the two-character text "€é" in each encoding; ASCII has neither character,
    // so each becomes one '?'.
    QByteArray Abc;
  };
  const TCas cas[] = {
      {TEncodage::Ansi(), 1252, QByteArray(), QByteArray("\x80\xE9")},
      {TEncodage::ASCII(), 20127, QByteArray(), QByteArray("??")},
      {TEncodage::UTF8(), 65001, QByteArray("\xEF\xBB\xBF"), QByteArray("\xE2\x82\xAC\xC3\xA9")},
      {TEncodage::Unicode(), 1200, QByteArray("\xFF\xFE"), QByteArray("\xAC\x20\xE9\x00", 4)},
      {TEncodage::BigEndianUnicode(), 1201, QByteArray("\xFE\xFF"), QByteArray("\x20\xAC\x00\xE9", 4)},
  };
  for (const TCas& c : cas) {
    SCOPED_TRACE(c.PageCode);
    EXPECT_EQ(c.Encodage->PageCode(), c.PageCode);
    EXPECT_EQ(c.Encodage->Preambule(), c.Preambule);
    EXPECT_EQ(c.Encodage->Encoder(u"€é"), c.Abc);
    // Every encoding obtained from an accessor reports itself shared, which is what protects it
    // from LibererEncodage.
    EXPECT_TRUE(c.Encodage->EstPartage());
  }
  // Defaut being the ANSI instance is why a null encoding below converts exactly like Ansi().
  EXPECT_EQ(TEncodage::Defaut(), TEncodage::Ansi());
  // A character the target page cannot hold becomes '?': in ASCII both é and Ω, in ANSI only Ω.
  EXPECT_EQ(ConvertirParEncodage(QStringLiteral("été Ω"), TEncodage::ASCII()), "?t? ?");
  EXPECT_EQ(ConvertirParEncodage(QStringLiteral("été Ω"), TEncodage::Ansi()), "été ?");
  EXPECT_EQ(ConvertirParEncodage(QStringLiteral("été Ω"), nullptr), "été ?");
  EXPECT_EQ(TEncodage::ASCII()->Decoder("a\xE9"), "a?");
  // Three bytes: "a\0" is one little-endian unit giving 'a', and the odd trailing byte decodes as
  // U+FFFD.
  EXPECT_EQ(TEncodage::Unicode()->Decoder(QByteArray("a\0b", 3)), QStringLiteral("a\uFFFD"));

  // Shared encodings are never freed; one's own are.
  const TEncodage* partage = TEncodage::UTF8();
  // LibererEncodage takes the pointer by reference and nulls it in both cases, but the shared
  // instance stays usable afterwards, as the next check shows.
  LibererEncodage(partage);
  EXPECT_EQ(partage, nullptr);
  EXPECT_EQ(TEncodage::UTF8()->Preambule().size(), 3);
  // Built with false as second argument, this UTF-8 encoding is not shared and has an empty
  // preamble, so LibererEncodage deletes it.
  const TEncodage* propre = new TEncodage(TEncodage::Genre::Utf8, false);
  EXPECT_FALSE(propre->EstPartage());
  EXPECT_TRUE(propre->Preambule().isEmpty());
  LibererEncodage(propre);
  EXPECT_EQ(propre, nullptr);
}

TEST(FichierTexte, LectureSelonLaMarque) {
  QTemporaryDir dossier;
  ASSERT_TRUE(dossier.isValid());
  struct TCas {
    const char* Nom;
    QByteArray Octets;
    QString Texte;
    // The encoding LireContenu must report, either detected from the mark or the default passed
    // in.
    const TEncodage* Effectif;
  };
  const TCas cas[] = {
      {"marque_seule.txt", QByteArray("\xEF\xBB\xBF"), QString(), TEncodage::UTF8()},
      {"utf8.txt", QByteArray("\xEF\xBB\xBF") + TexteUnicode.toUtf8(), TexteUnicode, TEncodage::UTF8()},
      {"le.txt", QByteArray("\xFF\xFE") + TEncodage::Unicode()->Encoder(TexteUnicode), TexteUnicode, TEncodage::Unicode()},
      {"be.txt", QByteArray("\xFE\xFF") + TEncodage::BigEndianUnicode()->Encoder(TexteUnicode), TexteUnicode,
       TEncodage::BigEndianUnicode()},
      // Without a mark the default decodes everything, the first bytes included.
      {"sans.txt", QByteArray("\xEF\xBB" "x\x80"), QStringLiteral("ï»x€"), TEncodage::Ansi()},
      {"utf8_sans_marque.txt", QByteArray("\xC3\xA9t\xC3\xA9"), QStringLiteral("Ã©tÃ©"), TEncodage::Ansi()},
  };
  for (const TCas& c : cas) {
    SCOPED_TRACE(c.Nom);
    const QString chemin = Chemin(dossier, c.Nom);
    EcrireOctets(chemin, c.Octets);
    TFichierTexte fichier(chemin, TypeModeFichierTexte::Lecture);
    QString texte = QStringLiteral("ancien");
    const TEncodage* effectif = nullptr;
    // The count is the whole file's size, mark included: the mark-only case answers 3 for an empty
    // text. The previous text is replaced, not appended to.
    EXPECT_EQ(fichier.LireContenu(texte, TEncodage::Ansi(), effectif), c.Octets.size());
    EXPECT_EQ(texte, c.Texte);
    EXPECT_EQ(effectif, c.Effectif);
    // The simple form reads the same, from the start again.
    QString encore;
    // Same count and text on a second call through the same object, so each read starts again from
    // the beginning of the file.
    EXPECT_EQ(fichier.LireContenu(encore, TEncodage::Ansi()), c.Octets.size());
    EXPECT_EQ(encore, c.Texte);
  }

  // An empty file: empty text, 0, the effective encoding left as it was.
  const QString vide = Chemin(dossier, "vide.txt");
  EcrireOctets(vide, QByteArray());
  TFichierTexte fichier(vide, TypeModeFichierTexte::Lecture);
  QString texte = QStringLiteral("ancien");
  const TEncodage* effectif = TEncodage::Unicode();
  EXPECT_EQ(fichier.LireContenu(texte, TEncodage::UTF8(), effectif), 0);
  EXPECT_TRUE(texte.isEmpty());
  EXPECT_EQ(effectif, TEncodage::Unicode());
}

// The caller's own encodings: the effective one passed in is freed, the default never.
TEST(FichierTexte, EncodagesDuLecteur) {
  QBuffer tampon;
  tampon.setData(QByteArray("\xEF\xBB\xBF" "abc"));
  ASSERT_TRUE(tampon.open(QIODevice::ReadOnly));
  // Both encodings are owned by the test and not shared, unlike the accessor instances.
  const TEncodage* defaut = new TEncodage(TEncodage::Genre::Ansi);
  const TEncodage* effectif = new TEncodage(TEncodage::Genre::Utf16LE);  // freed by the read
  QString texte;
  // 6 = 3 mark bytes + "abc"; the Utf16LE instance passed as effective is freed and replaced by
  // the shared UTF-8 one.
  EXPECT_EQ(LireTexteFluxAvecEncodage(tampon, texte, defaut, effectif), 6);
  EXPECT_EQ(texte, "abc");
  EXPECT_EQ(effectif, TEncodage::UTF8());

  QBuffer sansMarque;
  sansMarque.setData("d\xE9j\xE0");
  ASSERT_TRUE(sansMarque.open(QIODevice::ReadOnly));
  effectif = defaut;  // the default handed back by an earlier read must survive the next one
  // Without a mark the default decodes the four bytes; effectif stays the default's pointer and is
  // not freed although it is not shared.
  EXPECT_EQ(LireTexteFluxAvecEncodage(sansMarque, texte, defaut, effectif), 4);
  EXPECT_EQ(texte, "déjà");
  EXPECT_EQ(effectif, defaut);
  // The buffer was already read to its end, yet 4 bytes come back again: the stream functions
  // restart from the beginning.
  EXPECT_EQ(LireTexteFluxAvecEncodage(sansMarque, texte, defaut, effectif), 4);
  EXPECT_EQ(effectif, defaut);
  EXPECT_EQ(LireTexteFlux(sansMarque, texte, defaut), 4);
  EXPECT_EQ(texte, "déjà");
  EXPECT_EQ(LireTexteFlux(sansMarque, texte, nullptr), 4);  // no default: the ANSI page
  EXPECT_EQ(texte, "déjà");
  // The default is never freed by the reads, so the test owns and deletes it.
  delete defaut;
}

TEST(FichierTexte, EcritureEtAllerRetour) {
  QTemporaryDir dossier;
  ASSERT_TRUE(dossier.isValid());
  const QString chemin = Chemin(dossier, "aller_retour.txt");
  struct TCas {
    const TEncodage* Encodage;
    QString Texte;
  };
  const TCas cas[] = {
      {TEncodage::UTF8(), TexteUnicode},
      {TEncodage::Unicode(), TexteUnicode},
      {TEncodage::BigEndianUnicode(), TexteUnicode},
      {TEncodage::Ansi(), TexteAnsi},
  };
  {
    // One Creation-mode object is reused for every case; each write replaces the previous content
    // entirely.
    TFichierTexte fichier(chemin, TypeModeFichierTexte::Creation);
    for (const TCas& c : cas) {
      SCOPED_TRACE(c.Encodage->PageCode());
      // Preamble plus encoded text; ANSI has no preamble, so its file holds only the text.
      const QByteArray attendu = c.Encodage->Preambule() + c.Encodage->Encoder(c.Texte);
      EXPECT_EQ(fichier.EcrireContenu(c.Texte, c.Encodage), attendu.size());
      EXPECT_EQ(LireOctets(chemin), attendu);
      QString relu;
      const TEncodage* effectif = nullptr;
      // Reading back through the same object detects the mark just written; for ANSI there is none
      // and the Ansi default applies, which is still the expected pointer.
      EXPECT_EQ(fichier.LireContenu(relu, TEncodage::Ansi(), effectif), attendu.size());
      EXPECT_EQ(relu, c.Texte);
      EXPECT_EQ(effectif, c.Encodage);
    }
    // An empty text leaves an empty file, without mark.
    EXPECT_EQ(fichier.EcrireContenu(QString(), TEncodage::UTF8()), 0);
    EXPECT_EQ(LireOctets(chemin), QByteArray());
  }
  // Writing a shorter content leaves nothing of the longer one.
  TFichierTexte fichier(chemin, TypeModeFichierTexte::LectureEcriture);
  fichier.EcrireContenu(QStringLiteral("une ligne assez longue"), TEncodage::UTF8());
  fichier.EcrireContenu(QStringLiteral("court"), TEncodage::UTF8());
  EXPECT_EQ(LireOctets(chemin), QByteArray("\xEF\xBB\xBF" "court"));
  // The writes went through replacement: no temporary file is left behind.
  EXPECT_EQ(QDir(dossier.path()).entryList(QDir::Files), QStringList{QStringLiteral("aller_retour.txt")});

  QBuffer tampon;
  ASSERT_TRUE(tampon.open(QIODevice::ReadWrite));
  tampon.write("contenu précédent plus long");
  // 4 = 2 mark bytes + 2 bytes for é; the buffer is cut to these, nothing of the longer earlier
  // content remains.
  EXPECT_EQ(EcrireTexteFlux(tampon, QStringLiteral("é"), TEncodage::Unicode()), 4);
  EXPECT_EQ(tampon.data(), QByteArray("\xFF\xFE\xE9\x00", 4));
}

TEST(FichierTexte, ModesEtErreurs) {
  QTemporaryDir dossier;
  ASSERT_TRUE(dossier.isValid());
  const QString absent = Chemin(dossier, "absent.txt");
  // Every mode but Creation needs an existing file: each raises EFOpenError and none creates the
  // file.
  EXPECT_THROW(TFichierTexte(absent, TypeModeFichierTexte::Lecture), EFOpenError);
  EXPECT_THROW(TFichierTexte(absent, TypeModeFichierTexte::LectureEcriture), EFOpenError);
  EXPECT_THROW(TFichierTexte(absent, TypeModeFichierTexte::Ecriture), EFOpenError);
  EXPECT_FALSE(QFile::exists(absent));
  // Creation cannot make missing folders and raises EFCreateError instead.
  EXPECT_THROW(TFichierTexte(Chemin(dossier, "pas/de/dossier.txt"), TypeModeFichierTexte::Creation), EFCreateError);
  // Only the message's start, holding the quoted path, is checked; whatever follows it is left
  // free.
  try {
    TFichierTexte f(absent, TypeModeFichierTexte::Lecture);
  } catch (const EFOpenError& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Impossible d'ouvrir le fichier \"") + absent + QStringLiteral("\". ")))
        << e.what();
  }

  // Creation makes a missing file at once, empty.
  {
    TFichierTexte f(absent, TypeModeFichierTexte::Creation);
    EXPECT_TRUE(QFile::exists(absent));
    EXPECT_EQ(LireOctets(absent), QByteArray());
  }

  // An existing file opened for creation reads as empty but keeps its content on disk until a new
  // one is written over it.
  const QString existant = Chemin(dossier, "existant.txt");
  EcrireOctets(existant, "ancien contenu");
  {
    TFichierTexte f(existant, TypeModeFichierTexte::Creation);
    QString texte = QStringLiteral("x");
    // Read as empty: 0 bytes and the text cleared, although the old content is still on disk.
    EXPECT_EQ(f.LireContenu(texte, nullptr), 0);
    EXPECT_TRUE(texte.isEmpty());
    EXPECT_EQ(LireOctets(existant), QByteArray("ancien contenu"));
    f.EcrireContenu(QStringLiteral("nouveau"), TEncodage::Ansi());
    // "nouveau" written in ANSI has no mark, so 7 bytes come back and the null default still
    // decodes it.
    EXPECT_EQ(f.LireContenu(texte, nullptr), 7);
    EXPECT_EQ(texte, "nouveau");
  }

  TFichierTexte lecture(existant, TypeModeFichierTexte::Lecture);
  // A Lecture-mode object refuses writes with EStreamError and the file is left as it was.
  EXPECT_THROW(lecture.EcrireContenu(QStringLiteral("refusé"), TEncodage::UTF8()), EStreamError);
  EXPECT_EQ(LireOctets(existant), QByteArray("nouveau"));
  TFichierTexte ecriture(existant, TypeModeFichierTexte::Ecriture);
  QString texte;
  // An Ecriture-mode object refuses reads the same way.
  EXPECT_THROW(ecriture.LireContenu(texte, nullptr), EStreamError);

  QBuffer ferme;
  // A QBuffer never opened makes both stream functions raise EStreamError.
  EXPECT_THROW(LireTexteFlux(ferme, texte, nullptr), EStreamError);
  EXPECT_THROW(EcrireTexteFlux(ferme, QStringLiteral("x"), nullptr), EStreamError);
}

// Files written by Python's codecs are read back, and ours are checked byte for byte by Python.
TEST(FichierTexte, CommePython) {
  QTemporaryDir dossier;
  ASSERT_TRUE(dossier.isValid());
  // utf-8-sig adds the UTF-8 mark itself; the UTF-16 codecs named here add none, so the script
  // prepends the marks by hand.
  const char* ecrire = R"PY(
import sys, os
d, unicode, ansi = sys.argv[1], sys.argv[2], sys.argv[3]
def ecrire(nom, octets):
    with open(os.path.join(d, nom), 'wb') as f:
        f.write(octets)
ecrire('py_utf8.txt', unicode.encode('utf-8-sig', 'surrogatepass'))
ecrire('py_le.txt', b'\xff\xfe' + unicode.encode('utf-16-le', 'surrogatepass'))
ecrire('py_be.txt', b'\xfe\xff' + unicode.encode('utf-16-be', 'surrogatepass'))
ecrire('py_ansi.txt', ansi.encode('cp1252'))
)PY";
  Python(ecrire, {dossier.path(), TexteUnicode, TexteAnsi});
  struct TCas {
    const char* Nom;
    QString Texte;
    const TEncodage* Effectif;
  };
  const TCas lus[] = {{"py_utf8.txt", TexteUnicode, TEncodage::UTF8()},
                      {"py_le.txt", TexteUnicode, TEncodage::Unicode()},
                      {"py_be.txt", TexteUnicode, TEncodage::BigEndianUnicode()},
                      {"py_ansi.txt", TexteAnsi, TEncodage::Ansi()}};
  for (const TCas& c : lus) {
    SCOPED_TRACE(c.Nom);
    TFichierTexte f(Chemin(dossier, c.Nom), TypeModeFichierTexte::Lecture);
    QString texte;
    const TEncodage* effectif = nullptr;
    // Only a positive count is checked, since each encoding gives a different size.
    EXPECT_GT(f.LireContenu(texte, TEncodage::Ansi(), effectif), 0);
    EXPECT_EQ(texte, c.Texte);
    EXPECT_EQ(effectif, c.Effectif);
  }

  const TCas ecrits[] = {{"nous_utf8.txt", TexteUnicode, TEncodage::UTF8()},
                         {"nous_le.txt", TexteUnicode, TEncodage::Unicode()},
                         {"nous_be.txt", TexteUnicode, TEncodage::BigEndianUnicode()},
                         {"nous_ansi.txt", TexteAnsi, TEncodage::Ansi()}};
  for (const TCas& c : ecrits) {
    TFichierTexte f(Chemin(dossier, c.Nom), TypeModeFichierTexte::Creation);
    f.EcrireContenu(c.Texte, c.Effectif);
  }
  // Files are reported in sorted name order, which fixes the order of the expected output below.
  const char* verifier = R"PY(
import sys, os
d, unicode, ansi = sys.argv[1], sys.argv[2], sys.argv[3]
attendus = {
    'nous_utf8.txt': b'\xef\xbb\xbf' + unicode.encode('utf-8'),
    'nous_le.txt': b'\xff\xfe' + unicode.encode('utf-16-le'),
    'nous_be.txt': b'\xfe\xff' + unicode.encode('utf-16-be'),
    'nous_ansi.txt': ansi.encode('cp1252'),
}
for nom, octets in sorted(attendus.items()):
    with open(os.path.join(d, nom), 'rb') as f:
        print(nom, 'OK' if f.read() == octets else 'DIFFERENT')
)PY";
  EXPECT_EQ(Python(verifier, {dossier.path(), TexteUnicode, TexteAnsi}),
            "nous_ansi.txt OK\nnous_be.txt OK\nnous_le.txt OK\nnous_utf8.txt OK\n");
}

TEST(FichierTexte, RessourceTexte) {
  QTemporaryDir dossier;
  ASSERT_TRUE(dossier.isValid());
  // A UTF-8 text with its mark, so the resource read must detect UTF-8 over the Ansi default.
  EcrireOctets(Chemin(dossier, "aide.txt"), QByteArray("\xEF\xBB\xBF") + QStringLiteral("Aide — été").toUtf8());
  // The file is registered under the prefix /RCDATA with an alias; only the alias is handed to
  // TRessourceTexte below.
  EcrireOctets(Chemin(dossier, "ressources.qrc"),
               "<RCC><qresource prefix=\"/RCDATA\"><file alias=\"AIDE_ESSAI\">aide.txt</file></qresource></RCC>");
  QProcess rcc;
  rcc.setWorkingDirectory(dossier.path());
  // rcc compiles the .qrc into a binary .rcc file that is registered at run time, without linking
  // it in.
  rcc.start(QStringLiteral("/usr/lib/qt6/libexec/rcc"),
            {QStringLiteral("--binary"), QStringLiteral("ressources.qrc"), QStringLiteral("-o"), QStringLiteral("ressources.rcc")});
  ASSERT_TRUE(rcc.waitForFinished(60000));
  ASSERT_EQ(rcc.exitCode(), 0) << rcc.readAllStandardError().toStdString();
  const QString fichierRcc = Chemin(dossier, "ressources.rcc");
  ASSERT_TRUE(QResource::registerResource(fichierRcc));

  {
    TRessourceTexte ressource(QStringLiteral("AIDE_ESSAI"));
    QString texte;
    const TEncodage* effectif = nullptr;
    EXPECT_GT(ressource.LireContenu(texte, TEncodage::Ansi(), effectif), 0);
    EXPECT_EQ(texte, "Aide — été");
    EXPECT_EQ(effectif, TEncodage::UTF8());
    // The simple form reads the same resource again from its start.
    EXPECT_GT(ressource.LireContenu(texte, TEncodage::Ansi()), 0);
    EXPECT_EQ(texte, "Aide — été");
  }
  EXPECT_THROW(TRessourceTexte(QStringLiteral("INCONNUE")), EResNotFound);
  // Braces keep the statement from being parsed as a declaration; an empty name also raises
  // EResNotFound.
  EXPECT_THROW(TRessourceTexte{QString()}, EResNotFound);
  try {
    TRessourceTexte r(QStringLiteral("INCONNUE"));
  } catch (const EResNotFound& e) {
    EXPECT_EQ(e.Message(), "Ressource INCONNUE introuvable");
  }
  // Unregistered so no later test sees this resource.
  QResource::unregisterResource(fichierRcc);
}

}  // namespace
