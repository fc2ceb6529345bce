// Delimited text: decoding by byte-order mark, UTF-8 or Windows-1252 without one (checked against
// Python's codec), line cutting, the split and join of values (checked against Python's csv
// module where the rules agree), and the text source inside an import run.

#include "aide_import.h"
#include "champs_standard.h"
#include "exceptions.h"
#include "fichier_texte.h"
#include "objet_interfacable.h"
#include "sources_texte.h"
#include "progression_essai.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Runs a Python script with one JSON argument; its standard output parsed as JSON.
QJsonDocument Python(const char* AScript, const QJsonDocument& AEntree) {
  QProcess python;
  python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(AScript),
                                           QString::fromUtf8(AEntree.toJson(QJsonDocument::Compact))});
  EXPECT_TRUE(python.waitForFinished(30000));
  EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  return QJsonDocument::fromJson(python.readAllStandardOutput());
}

QStringList Lignes(const QByteArray& AOctets, const TEncodage* ADefaut = nullptr) {
  QBuffer flux;
  flux.setData(AOctets);
  flux.open(QIODevice::ReadOnly);
  TTextStreamReader lecteur(&flux, ADefaut);
  QStringList lignes;
  const int32_t nombre = lecteur.GetNbLignes();
  while (!lecteur.Eof()) lignes.append(lecteur.ReadLine());
  EXPECT_EQ(lignes.size(), nombre);
  EXPECT_EQ(lecteur.ReadLine(), QString());
  return lignes;
}

TEST(LecteurTexte, TheMarkDecidesWhateverTheDefault) {
  const QString texte = QStringLiteral("Zoé;€\r\nb");
  const QStringList attendu = {QStringLiteral("Zoé;€"), QStringLiteral("b")};
  const QByteArray utf16le = TEncodage::Unicode()->Preambule() + TEncodage::Unicode()->Encoder(texte);
  const QByteArray utf16be = TEncodage::BigEndianUnicode()->Preambule() + TEncodage::BigEndianUnicode()->Encoder(texte);
  const QByteArray utf8 = QByteArray("\xEF\xBB\xBF") + texte.toUtf8();
  for (const TEncodage* defaut : {static_cast<const TEncodage*>(nullptr), TEncodage::Ansi(), TEncodage::Unicode()}) {
    EXPECT_EQ(Lignes(utf8, defaut), attendu);
    EXPECT_EQ(Lignes(utf16le, defaut), attendu);
    EXPECT_EQ(Lignes(utf16be, defaut), attendu);
  }
}

TEST(LecteurTexte, WithoutMarkValidUtf8IsUtf8AndAnythingElseIsWindows1252) {
  // 0x80 alone is not UTF-8: the whole text is read in the ANSI page.
  EXPECT_EQ(Lignes(QByteArray("\x80 Caf\xE9\nZo\xC3\xA9")), (QStringList{QStringLiteral("€ Café"), QStringLiteral("ZoÃ©")}));
  EXPECT_EQ(Lignes(QByteArray("Caf\xC3\xA9 \xE2\x82\xAC")), (QStringList{QStringLiteral("Café €")}));
  // A caller's encoding for text without mark is obeyed.
  EXPECT_EQ(Lignes(TEncodage::Unicode()->Encoder(QStringLiteral("é\nx")), TEncodage::Unicode()),
            (QStringList{QStringLiteral("é"), QStringLiteral("x")}));

  // Every defined byte of the page, against Python's cp1252 codec.
  QByteArray octets;
  QJsonArray codes;
  for (int b = 0x20; b <= 0xFF; ++b) {
    if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) continue;
    octets.append(char(b));
    codes.append(b);
  }
  QProcess p;
  p.start(QStringLiteral("python3"),
          {QStringLiteral("-c"),
           QStringLiteral("import sys,json; sys.stdout.buffer.write(bytes(json.loads(sys.argv[1])).decode('cp1252').encode('utf-8'))"),
           QString::fromUtf8(QJsonDocument(codes).toJson(QJsonDocument::Compact))});
  ASSERT_TRUE(p.waitForFinished(30000));
  const QString parPython = QString::fromUtf8(p.readAllStandardOutput());
  ASSERT_EQ(parPython.size(), codes.size());
  EXPECT_EQ(TTextStreamReader::Decoder(octets, nullptr), parPython);
}

TEST(LecteurTexte, LinesAreCutAtEveryKindOfBreak) {
  EXPECT_EQ(Lignes("a\rb\nc\r\nd\n\re"), (QStringList{"a", "b", "c", "d", "", "e"}));
  EXPECT_EQ(Lignes("a\r\n"), (QStringList{"a"}));
  EXPECT_EQ(Lignes("\n"), (QStringList{""}));
  EXPECT_EQ(Lignes(""), QStringList());
}

TEST(LecteurTexte, AFileIsReadInPiecesAsItWouldBeWhole) {
  // Texts whose break, character or bad byte falls at the end of the first piece read: the lines
  // read piece by piece are those of the whole text decoded at once.
  const qsizetype morceau = TTextStreamReader::TailleMorceau;
  const auto avant = [&](qsizetype AReste, const QByteArray& AMarque = QByteArray()) {
    return AMarque + QByteArray(morceau - AMarque.size() - AReste, 'a');
  };
  const QByteArray bom("\xEF\xBB\xBF");
  struct Cas {
    const char* Quoi;
    QByteArray Octets;
    const TEncodage* Defaut;
  };
  const std::vector<Cas> cas = {
      {"CR LF de part et d'autre", avant(1) + "\r\nsuite\r\nfin", nullptr},
      {"CR seul en fin de morceau", avant(1) + "\rsuite\n", nullptr},
      {"LF en fin de morceau", avant(1) + "\nsuite", nullptr},
      {"caractere UTF-8 coupe", avant(1) + "\xC3\xA9t\xC3\xA9\n\xE2\x82\xAC\n", nullptr},
      {"caractere de 4 octets coupe", avant(2) + "\xF0\x9F\x98\x80;x\n", nullptr},
      {"octet non UTF-8 apres le premier morceau", avant(0) + "\nCaf\xE9\n", nullptr},
      {"marque UTF-8", avant(1, bom) + "\xC3\xA9\r\n\r\n", nullptr},
      {"ANSI donne", avant(1) + "\xE9\xC3\xA9\n", TEncodage::Ansi()},
      {"fin sans saut", "a;b\r\nc;d", nullptr},
      {"saut final", "a;b\n\n", nullptr},
      {"CR final apres une ligne", "a;b\r\n x;y\r", nullptr},
      {"CR final au bout du morceau", avant(1) + "\r", nullptr},
      {"CR final apres le premier morceau", avant(0) + "\nx\r", nullptr},
      {"ligne sur trois morceaux", "x\n" + QByteArray(2 * morceau + 10, 'a') + "\r\nb\r", nullptr},
      {"CR LF au bout du deuxieme morceau", "x\n" + QByteArray(2 * morceau - 3, 'a') + "\r\nfin", nullptr},
      {"ANSI sur trois morceaux", "\xE9\n" + QByteArray(2 * morceau + 10, '\xE9') + "\rb", TEncodage::Ansi()},
      {"vide", "", nullptr},
      {"marque seule", bom, nullptr},
      {"UTF-8 coupe en fin de fichier", "a\n\xC3", nullptr},
      {"U+FEFF au debut du deuxieme morceau", avant(0) + "\xEF\xBB\xBF;x\n", nullptr},
      {"U+FEFF apres la marque", bom + bom + "a\n", nullptr},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Quoi);
    QBuffer flux;
    flux.setData(c.Octets);
    flux.open(QIODevice::ReadOnly);
    const QStringList attendu = TTextStreamReader::LireLignes(&flux, c.Defaut);
    TTextStreamReader lecteur(&flux, c.Defaut);
    EXPECT_TRUE(lecteur.ParMorceaux());
    EXPECT_EQ(lecteur.GetNbLignes(), attendu.size());
    for (int passe = 0; passe < 2; ++passe) {  // a rewind reads them again
      lecteur.Rembobiner();
      QStringList lues;
      while (!lecteur.Eof()) {
        EXPECT_EQ(lecteur.LigneCourante(), lecteur.LigneCourante());
        lues.append(lecteur.ReadLine());
      }
      EXPECT_EQ(lecteur.ReadLine(), QString());
      EXPECT_EQ(lecteur.NumeroLigne(), attendu.size());
      EXPECT_TRUE(lues == attendu) << lues.size() << " " << attendu.size();
    }
  }
  // UTF-16 is read whole, as before.
  QBuffer utf16;
  utf16.setData(TEncodage::Unicode()->Preambule() + TEncodage::Unicode()->Encoder(QStringLiteral("é\nx")));
  utf16.open(QIODevice::ReadOnly);
  TTextStreamReader lecteur(&utf16, nullptr);
  EXPECT_FALSE(lecteur.ParMorceaux());
  EXPECT_EQ(lecteur.ReadLine(), QStringLiteral("é"));
}

TEST(LecteurTexte, ALineLongerThanAWholeTextMayBeIsAReadErrorBeforeAnyLine) {
  // A file read in pieces still never holds more than the reader accepts read whole: a line longer
  // than that (here a sparse file of zeros after a first line) is a read error before any line is
  // given, and so it is when the file grew by that line after its lines were counted (a file still
  // being written) rather than the line held whatever its length.
  for (const bool apresCompte : {false, true}) {
    SCOPED_TRACE(apresCompte);
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    QFile fichier(dossier.filePath(QStringLiteral("long.txt")));
    ASSERT_TRUE(fichier.open(QIODevice::ReadWrite));
    ASSERT_EQ(fichier.write("a;b\n"), 4);
    ASSERT_TRUE(fichier.flush());
    const auto grandir = [&] { ASSERT_TRUE(fichier.resize(4 + TailleMaximaleFluxTexte + 2)); };
    if (!apresCompte) grandir();
    TTextStreamReader lecteur(&fichier, nullptr);
    EXPECT_TRUE(lecteur.ParMorceaux());
    if (apresCompte) {
      EXPECT_EQ(lecteur.GetNbLignes(), 1);
      grandir();
    }
    QStringList lues;
    EXPECT_THROW(
        {
          while (!lecteur.Eof()) lues.append(lecteur.ReadLine());
        },
        EReadError);
    EXPECT_TRUE(lues.isEmpty());
    EXPECT_THROW(lecteur.ReadLine(), EReadError);
    EXPECT_THROW(lecteur.LigneCourante(), EReadError);
  }
}

TEST(LecteurTexte, AFileThatFailsToBeReadIsAReadErrorNotAnEarlyEnd) {
  // Reads that start failing (a disk or a share gone: here the file's descriptor made write-only)
  // before the count, after it, or after the first piece: the reading raises a read error rather
  // than end the text there, and goes on raising it.
  QTemporaryDir dossier;
  ASSERT_TRUE(dossier.isValid());
  QByteArray octets;
  for (int i = 0; octets.size() < 3 * TTextStreamReader::TailleMorceau; ++i) octets += "ligne;" + QByteArray::number(i) + "\r\n";
  const QString nom = dossier.filePath(QStringLiteral("lignes.txt"));
  {
    QFile f(nom);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(octets), octets.size());
  }
  for (const int lignesAvant : {-1, 0, 1}) {  // -1: before the count
    SCOPED_TRACE(lignesAvant);
    QFile fichier(nom);
    ASSERT_TRUE(fichier.open(QIODevice::ReadOnly));
    const auto defaillir = [&] {
      const int ecriture = ::open(QFile::encodeName(nom).constData(), O_WRONLY | O_CLOEXEC);
      ASSERT_GE(ecriture, 0);
      ASSERT_GE(::dup2(ecriture, fichier.handle()), 0);
      ::close(ecriture);
    };
    std::unique_ptr<TTextStreamReader> lecteur;
    if (lignesAvant < 0) defaillir();
    lecteur = std::make_unique<TTextStreamReader>(&fichier, nullptr);
    ASSERT_TRUE(lecteur->ParMorceaux());
    for (int i = 0; i < lignesAvant; ++i) EXPECT_EQ(lecteur->ReadLine(), QStringLiteral("ligne;0"));
    if (lignesAvant >= 0) defaillir();
    EXPECT_THROW(
        {
          while (!lecteur->Eof()) lecteur->ReadLine();
        },
        EReadError);
    EXPECT_THROW(lecteur->ReadLine(), EReadError);
    EXPECT_THROW(lecteur->Eof(), EReadError);
  }
}

TEST(LecteurTexte, AnEndlessStreamIsReadNoFurtherThanTheCap) {
  // A device chosen as a file that never ends (/dev/zero reads as a stream that cannot seek, so
  // whole): its lines are refused past the size a whole text may have, not read until memory runs
  // out.
  QFile zero(QStringLiteral("/dev/zero"));
  ASSERT_TRUE(zero.open(QIODevice::ReadOnly));
  ASSERT_TRUE(zero.isSequential());
  TOptionsFormatImportExport format;
  EXPECT_THROW(TSourceImportTxt(&zero, u';', 0, &format, nullptr), EReadError);
}

TEST(ValeursDelimitees, SplitAndJoinAgreeWithPythonsCsv) {
  struct Cas {
    QString Ligne;
    QChar Separateur;
    QStringList Valeurs;
    bool CommePython;  // Python's reader joins the text after a closing quote to the value
  };
  const std::vector<Cas> cas = {
      {"a,b,c", u',', {"a", "b", "c"}, true},
      {"\"x;y\";z", u';', {"x;y", "z"}, true},
      {"\"a\"\"b\",c", u',', {"a\"b", "c"}, true},
      {"a\"b,c", u',', {"a\"b", "c"}, true},
      {",a,,b,", u',', {"", "a", "", "b", ""}, true},
      {",", u',', {"", ""}, true},
      {" a \t, b ", u',', {" a \t", " b "}, true},
      {"\"ouvert,sans fin", u',', {"ouvert,sans fin"}, true},
      {"", u',', {}, true},
      {"a\tb", u'\t', {"a", "b"}, true},
      {"\"ab\"cd,e", u',', {"ab", "cd", "e"}, false},
      {"\"ab\" ,e", u',', {"ab", " ", "e"}, false},
  };
  QJsonArray entree;
  for (const Cas& c : cas) entree.append(QJsonArray{c.Ligne, QString(c.Separateur)});
  const QJsonDocument python = Python(
      "import sys, json, csv\n"
      "print(json.dumps([next(csv.reader([l], delimiter=s), []) for l, s in json.loads(sys.argv[1])]))",
      QJsonDocument(entree));
  ASSERT_TRUE(python.isArray());
  for (size_t i = 0; i < cas.size(); ++i) {
    const Cas& c = cas[i];
    const QStringList valeurs = DecouperLigneDelimitee(c.Ligne, c.Separateur);
    EXPECT_EQ(valeurs, c.Valeurs) << qPrintable(c.Ligne);
    if (c.CommePython) {
      EXPECT_EQ(valeurs, python.array().at(qsizetype(i)).toVariant().toStringList()) << qPrintable(c.Ligne);
    }
  }

  // Joining, against csv.writer with minimal quoting.
  const std::vector<QStringList> listes = {{"a", "b"}, {"x;y", "z"}, {"a\"b", ""}, {""}, {"", ""}, {" e ", "f,g"}};
  QJsonArray listesJson;
  for (const QStringList& l : listes) listesJson.append(QJsonArray::fromStringList(l));
  const QJsonDocument ecrits = Python(
      "import sys, json, csv, io\n"
      "r = []\n"
      "for l in json.loads(sys.argv[1]):\n"
      "  s = io.StringIO(); csv.writer(s, delimiter=';', lineterminator='').writerow(l); r.append(s.getvalue())\n"
      "print(json.dumps(r))",
      QJsonDocument(listesJson));
  ASSERT_TRUE(ecrits.isArray());
  for (size_t i = 0; i < listes.size(); ++i) {
    const QString ligne = JoindreValeursDelimitees(listes[i], u';');
    EXPECT_EQ(ligne, ecrits.array().at(qsizetype(i)).toString()) << qPrintable(listes[i].join(u'|'));
    if (listes[i] != QStringList{""}) {
      EXPECT_EQ(DecouperLigneDelimitee(ligne, u';'), listes[i]);
    }
  }
}

// ---- the source in a run

class ImportTroisColonnes : public TImport {
 public:
  QStringList Acceptes;
  void InitialiserImport(TCorrespondanceImport&) override { Acceptes.clear(); }
  void ValiderEtTransfererImport(TCorrespondanceImport&, const TypeHandlerImportExport&) override {}
  bool ValiderTuple(int32_t, TCorrespondanceImport&, const TypeHandlerImportExport&) override {
    QStringList v;
    for (int i = 0; i < 3; ++i) v.append(static_cast<TChampImportString*>(GetChamp(i))->Val());
    Acceptes.append(v.join(u'|'));
    return true;
  }

 protected:
  friend class TImportExport;
  ImportTroisColonnes() = default;
  void DeclarerChamps() override {
    for (const char* nom : {"A", "B", "C"})
      AjouterChamp(std::make_unique<TChampImportString>(QString::fromLatin1(nom), false));
  }
};

class Progression : public TProgressionMuette {
 public:
  Progression() : TProgressionMuette(false) {}
  void SetValeur(uint32_t v) override { Valeurs.push_back(v); }
  void SetValeurMax(uint32_t v) override { Max = v; }
  std::vector<uint32_t> Valeurs;
  uint32_t Max = 0;
};

class SourceTexte : public ::testing::Test {
 protected:
  // Runs the import over the text; the correspondence maps columns 1, 2, 3 to A, B, C.
  QStringList Importer(const QByteArray& ATexte, int32_t AEntetes, int32_t ALimite = -1, IProgression* AProgression = nullptr,
                       const TEncodage* AEncodage = nullptr) {
    FFlux = std::make_unique<QBuffer>();
    FFlux->setData(ATexte);
    FFlux->open(QIODevice::ReadOnly);
    FSource = std::make_unique<TSourceImportTxt>(FFlux.get(), u';', AEntetes, &FFormat, AEncodage);
    FSource->SetNombreTuplesAImporter(ALimite);
    FSource->SetProgression(AProgression);
    std::unique_ptr<TCorrespondanceImport> corresp;
    FSource->InitialiserCorrespondance(corresp);
    if (!corresp) corresp = std::make_unique<TCorrespondanceImport>(true);
    for (int i = 0; i < 3; ++i)
      if (corresp->GetAssocie(QString::number(i + 1)) == nullptr && i < corresp->NbChampsSources())
        corresp->Associer(QString::number(i + 1), FImport->GetChamp(i));
    FImport->LancerImport(*FSource, *corresp, FHandler.Handler());
    return FImport->Acceptes;
  }
  TOptionsFormatImportExport FFormat;
  std::unique_ptr<QBuffer> FFlux;
  std::unique_ptr<TSourceImportTxt> FSource;
  std::unique_ptr<ImportTroisColonnes> FImport = TImportExport::Creer<ImportTroisColonnes>();
  JournalHandlerEssai FHandler;
};

TEST_F(SourceTexte, TheFirstRecordLineNamesTheColumnsAndShortOrLongLinesAreFitted) {
  EXPECT_EQ(Importer("Nom;Prénom\na;b;c\nd\ne;f;g;h\n", 1), (QStringList{"a|b|c", "d||", "e|f|g"}));
  EXPECT_EQ(FSource->ChampsSource(), (QStringList{"1", "2", "3"}));
  EXPECT_EQ(FSource->StrLigne(), QStringLiteral("e;f;g;h"));
  // A second initialisation names the columns again without adding them twice.
  std::unique_ptr<TCorrespondanceImport> corresp;
  FSource->InitialiserCorrespondance(corresp);
  FSource->InitialiserCorrespondance(corresp);
  EXPECT_EQ(FSource->ChampsSource(), (QStringList{"1", "2", "3"}));
  EXPECT_EQ(corresp->NbChampsSources(), 3);
  EXPECT_TRUE(corresp->AutoCorrection());
}

TEST_F(SourceTexte, HeaderLinesAreClampedToTheLinesAndTheLimitReadsOneMoreRecord) {
  // A header line is never a record, even alone.
  EXPECT_EQ(Importer("seule;ligne", 1), QStringList());
  EXPECT_EQ(FSource->NbLignesIgnorees(), 1);
  EXPECT_EQ(Importer("t1\nt2\n", 5), QStringList());
  EXPECT_EQ(FSource->NbLignesIgnorees(), 2);
  QByteArray douze;
  for (int i = 1; i <= 12; ++i) douze += QByteArray::number(i) + ";x;y\n";
  EXPECT_EQ(Importer(douze, 0, 10).size(), 11);
  // The header lines are copied as they stand.
  Importer("t1;t2\nt3\na;b;c\n", 2);
  QStringList entetes;
  FSource->CopierLignesIgnorees([&](const QString& l) { entetes.append(l); });
  EXPECT_EQ(entetes, (QStringList{"t1;t2", "t3"}));
}

TEST_F(SourceTexte, AnEmptyStreamGivesNoRecordWithOrWithoutProgress) {
  // Read in pieces, or whole (UTF-16, as the clipboard's text), with or without header lines.
  for (const TEncodage* encodage : {static_cast<const TEncodage*>(nullptr), TEncodage::Unicode()}) {
    for (const int32_t entetes : {0, 1}) {
      SCOPED_TRACE(entetes);
      EXPECT_EQ(Importer("", entetes, -1, nullptr, encodage), QStringList());
      EXPECT_EQ(FSource->NbLignesIgnorees(), -1);
      EXPECT_EQ(FImport->NbTuplesLus(), 0);
      Progression progression;
      EXPECT_EQ(Importer("", entetes, -1, &progression, encodage), QStringList());
      EXPECT_EQ(progression.Max, 0u);
    }
  }
  // With progress, the position follows the reader.
  Progression suivie;
  Importer("a;b;c\nd;e;f\n", 0, -1, &suivie);
  EXPECT_EQ(suivie.Max, 2u);
  EXPECT_EQ(suivie.Valeurs, (std::vector<uint32_t>{0, 1, 2}));
}

TEST_F(SourceTexte, ReadingPastTheEndIsRefusedWithItsText) {
  Importer("a;b;c\n", 0);
  TCorrespondanceImport corresp(true);
  try {
    FSource->ImporterTuple(corresp);
    FAIL();
  } catch (const EExceptionImportExport& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Import demandé après fin des données"));
  }
  // The line at the reader's cursor, split; none past the end.
  FSource->InitialiserSource();
  ASSERT_TRUE(FSource->GetEntreeCourante());
  EXPECT_EQ(*FSource->GetEntreeCourante(), (QStringList{"a", "b", "c"}));
  FSource->ImporterTuple(corresp);
  EXPECT_EQ(FSource->GetEntreeCourante(), nullptr);
}

// A stream that cannot seek (a pipe, a device): read once, from its start.
class FluxSequentiel : public QIODevice {
 public:
  // AEchecApres: the read fails once that many bytes were given (-1: never).
  FluxSequentiel(QByteArray AOctets, qint64 AEchecApres = -1) : FOctets(std::move(AOctets)), FEchecApres(AEchecApres) {
    open(QIODevice::ReadOnly);
  }
  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override { return FOctets.size() - FLus + QIODevice::bytesAvailable(); }
  int Lectures = 0;

 protected:
  qint64 readData(char* ADonnees, qint64 AMax) override {
    ++Lectures;
    if (FEchecApres >= 0 && FLus >= FEchecApres) return -1;
    qint64 n = std::min<qint64>(AMax, FOctets.size() - FLus);
    if (FEchecApres >= 0) n = std::min(n, FEchecApres - FLus);
    std::memcpy(ADonnees, FOctets.constData() + FLus, size_t(n));
    FLus += n;
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QByteArray FOctets;
  qint64 FEchecApres;
  qint64 FLus = 0;
};

TEST(SourceTexteSequentielle, AStreamThatCannotSeekGivesItsLinesOrItsReadError) {
  QByteArray texte = "Nom;Prénom;Login\n";
  for (int i = 0; i < 2000; ++i) texte += "Nom" + QByteArray::number(i) + ";P;L" + QByteArray::number(i) + "\n";
  TOptionsFormatImportExport format;
  {
    // The lines read when the source clamps its header lines are those of the run (they were
    // dropped at its first rewind, and the run read nothing).
    FluxSequentiel flux(texte);
    TSourceImportTxt source(&flux, u';', 1, &format, nullptr);
    auto import = TImportExport::Creer<ImportTroisColonnes>();
    std::unique_ptr<TCorrespondanceImport> corresp;
    source.InitialiserCorrespondance(corresp);
    for (int i = 0; i < 3; ++i) corresp->Associer(QString::number(i + 1), import->GetChamp(i));
    EXPECT_EQ(import->LancerImport(source, *corresp, TypeHandlerImportExport()), 2000);
    EXPECT_EQ(import->Acceptes.front(), QStringLiteral("Nom0|P|L0"));
    EXPECT_EQ(import->Acceptes.back(), QStringLiteral("Nom1999|P|L1999"));
    // Again, from the lines kept.
    EXPECT_EQ(import->LancerImport(source, *corresp, TypeHandlerImportExport()), 2000);
  }
  {
    // A read that fails half way is the read error, at once and every time after: never the rest
    // of the text taken for the whole.
    FluxSequentiel flux(texte, 1000);
    EXPECT_THROW(TSourceImportTxt(&flux, u';', 1, &format, nullptr), EReadError);
    TTextStreamReader lecteur(&flux, nullptr);
    EXPECT_THROW(lecteur.GetNbLignes(), EReadError);
    lecteur.Rembobiner();
    EXPECT_THROW(lecteur.ReadLine(), EReadError);
  }
}

TEST(ValeursDelimitees, AQuoteLeftOpenIsSaid) {
  struct Cas {
    QString Ligne;
    bool Ouvert;
  };
  for (const Cas& c : std::vector<Cas>{{"a;\"b", true},
                                       {"\"", true},
                                       {"a;\"b\"\"", true},
                                       {"a;\"b\"", false},
                                       {"a\"b;c", false},
                                       {"\"\";x", false},
                                       {"", false}}) {
    bool ouvert = !c.Ouvert;
    DecouperLigneDelimitee(c.Ligne, u';', &ouvert);
    EXPECT_EQ(ouvert, c.Ouvert) << qPrintable(c.Ligne);
  }
}

TEST_F(SourceTexte, AMalformedLineIsRefusedAndNamedTheOthersKeepTheirValues) {
  EXPECT_EQ(Importer("a;x;\"b\nc\";d\ne;f;g\nh;\"i\nj;k\n", 0), (QStringList{"e|f|g", "j|k|"}));
  std::vector<int32_t> numeros;
  for (const EvenementImportEssai& e : FHandler.Evenements) {
    EXPECT_EQ(e.Code, CodeErreurLectureTuple);
    numeros.push_back(e.Numero);
  }
  EXPECT_EQ(numeros, (std::vector<int32_t>{1, 2, 4}));
  ASSERT_EQ(FHandler.Evenements.size(), 3u);
  EXPECT_EQ(FHandler.Evenements[1].Message, QStringLiteral("suite de la valeur entre guillemets ouverte ligne 1"));
  // A malformed first record does not decide the columns: the first well-formed one does.
  EXPECT_EQ(Importer("a;\"b\nc\";d\ne;f;g\n", 0), (QStringList{"e|f|g"}));
  EXPECT_EQ(FSource->ChampsSource(), (QStringList{"1", "2", "3"}));
}

TEST_F(SourceTexte, TheColumnsASourceDeclaresAreCapped) {
  // A first record of as many values as allowed names them all; one more is refused with its
  // reason and leaves the correspondence as it was.
  const QByteArray juste = QByteArray(NbMaxColonnesSource - 1, ';') + "\n";
  FFlux = std::make_unique<QBuffer>();
  FFlux->setData(juste);
  FFlux->open(QIODevice::ReadOnly);
  TSourceImportTxt source(FFlux.get(), u';', 0, &FFormat, nullptr);
  std::unique_ptr<TCorrespondanceImport> corresp;
  source.InitialiserCorrespondance(corresp);
  ASSERT_TRUE(corresp);
  EXPECT_EQ(corresp->NbChampsSources(), NbMaxColonnesSource);
  EXPECT_EQ(source.GetNbChampsSources(), NbMaxColonnesSource);
  QBuffer trop;
  trop.setData(QByteArray(NbMaxColonnesSource * 50, ';'));
  trop.open(QIODevice::ReadOnly);
  TSourceImportTxt grande(&trop, u';', 0, &FFormat, nullptr);
  try {
    grande.InitialiserCorrespondance(corresp);
    FAIL();
  } catch (const EExceptionImportExport& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("La première ligne de données compte %1 colonnes : une source en compte au plus %2. "
                                          "Vérifiez le séparateur choisi.")
                               .arg(NbMaxColonnesSource * 50 + 1)
                               .arg(NbMaxColonnesSource));
  }
  EXPECT_EQ(corresp->NbChampsSources(), NbMaxColonnesSource);
  EXPECT_EQ(grande.GetNbChampsSources(), 0);
}

TEST(SourcePressePapiers, TheProvidersTextIsReadAsUtf16) {
  DefinirFournisseurPressePapiers([] { return QStringLiteral("Zoé\t€\nx\ty"); });
  TOptionsFormatImportExport format;
  TSourceImportClipboard source(u'\t', 0, &format);
  std::unique_ptr<TCorrespondanceImport> corresp;
  source.InitialiserCorrespondance(corresp);
  EXPECT_EQ(source.GetNbLignes(), 2);
  source.InitialiserSource();
  ASSERT_TRUE(source.GetEntreeCourante());
  EXPECT_EQ(*source.GetEntreeCourante(), (QStringList{"Zoé", "€"}));
  DefinirFournisseurPressePapiers(nullptr);
  TSourceImportClipboard vide(u'\t', 1, &format);
  EXPECT_EQ(vide.GetNbLignes(), 0);
}

}  // namespace
