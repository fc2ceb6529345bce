// Saved import formats: the file of a delimited-text user format against a golden file (also
// checked by xmllint and by Python's XML reader), a round trip that keeps a foreign sub-tree and
// gives line breaks back as "\r\n", the roots and failures a load meets, and the XML helpers:
// node counts, file URLs, and validation against a schema compared with xmllint's verdict.

#include "aide_import.h"
#include "dictionnaire_extensions.h"
#include "import_utilisateurs.h"
#include "pile_gestion_message_simple.h"
#include "proprietes.h"
#include "sauvegarde_format.h"
#include "utilitaire_xml.h"
#include "visualisation_import.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Fixture for the format tests. The constructor registers a message stack that wraps a
// MessagesEssai collector, so any message the code under test shows ends up in Messages(). It also
// creates the users base view with table 0 active. FDossier is a temporary folder that is removed
// with the fixture, along with every file written through Chemin.
class SauvegardeFormat : public ::testing::Test {
 protected:
  // FMessages is set in the initializer list, so it already holds the collector when the body
  // wraps it in the stack it registers.
  SauvegardeFormat() : FMessages(Creer<MessagesEssai>()) {
    TSingletonDictionnaireExtensions::AjouterExtension(
        IPileGestionMessageSimple::IID,
        TRef<IPileGestionMessageSimple>(Creer<TPileGestionMessageSimple>(TRef<IGestionMessageSimple>(FMessages.get()))));
    FBase = TViewImportExportBase::Creer<TViewImportBaseUtilisateurs>();
    FBase->SetTableActive(0);
  }
  // Unregisters the stack, so no later test sees a stack that points at this fixture's collector
  // after the fixture is gone.
  ~SauvegardeFormat() override { TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID); }

  // The static_cast holds because the constructor always creates FMessages as a MessagesEssai.
  const QStringList& Messages() const { return static_cast<MessagesEssai*>(FMessages.get())->Messages; }
  // Each test names its files relative to the fixture's temporary folder, so tests never share a
  // file.
  QString Chemin(const char* ANom) const { return FDossier.filePath(QString::fromUtf8(ANom)); }

  // The format of the example: tab separator, one header line, a preview of 10 records, the close
  // box checked, the columns Nom, Login and Divers feeding Nom, Login and nothing.
  void FormatExemple(TViewImportSimulationUtilisateurs& AVue, TCorrespondanceImport& ACorresp) {
    AVue.ViewSourceTxt()->SetSeparateur(u'\t');
    // One line skipped on import is the header line. It is saved as LIGNESENTETE 1 beside
    // AVECENTETE.
    AVue.ViewSourceTxt()->SetNePasImporterXPremieresLignes(1);
    AVue.GetOptionsFormatOb()->SetFermerApresAction(true);
    TImportExport* table = FBase->Table();
    // Fields are looked up by reference name in the active table, which is table 0 as set by the
    // constructor.
    ACorresp.Associer(QStringLiteral("Nom"), table->ChercherChampParNomRef(QStringLiteral("Nom")));
    ACorresp.Associer(QStringLiteral("Login"), table->ChercherChampParNomRef(QStringLiteral("Login")));
    // Divers stays a known source column with no target. In the saved file it is an element that
    // carries no text.
    ACorresp.Associer(QStringLiteral("Divers"), nullptr);
  }

  TRef<IGestionMessageSimple> FMessages;
  std::unique_ptr<TViewImportBaseUtilisateurs> FBase;
  QTemporaryDir FDossier;
};

// Reads a whole file as bytes. A failed open records a non-fatal failure that names the path, and
// the test goes on with what readAll gives.
QByteArray LireFichierFormat(const QString& AChemin) {
  QFile f(AChemin);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << AChemin.toStdString();
  return f.readAll();
}

// Runs a program and waits up to 30 seconds. It returns the exit code of a normal exit and -1
// after a crash. Standard output and standard error are joined in ASortie, so the failure text of
// a check shows both.
int Executer(const QString& AProgramme, const QStringList& AArguments, QByteArray* ASortie = nullptr) {
  QProcess p;
  p.start(AProgramme, AArguments);
  EXPECT_TRUE(p.waitForFinished(30000));
  if (ASortie) *ASortie = p.readAllStandardOutput() + p.readAllStandardError();
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A reader that is independent of Qt. It prints the root tag, then each child as "tag nom val
// text" and each grandchild indented by two spaces. An absent attribute or text prints as None,
// and anything deeper than two levels is not printed.
const char* const LecteurPythonFormat = R"(
import sys, xml.etree.ElementTree as ET
racine = ET.parse(sys.argv[1]).getroot()
def texte(e):
    lignes = []
    for enfant in e:
        lignes.append('%s %s %s %s' % (enfant.tag, enfant.get('nom'), enfant.get('val'), enfant.text))
        for petit in enfant:
            lignes.append('  %s %s %s %s' % (petit.tag, petit.get('nom'), petit.get('val'), petit.text))
    return lignes
print(racine.tag)
print('\n'.join(texte(racine)))
)";

TEST_F(SauvegardeFormat, TheExampleFormatMatchesItsGoldenFileAndOutsideReaders) {
  TViewImportSimulationUtilisateurs vue;
  TCorrespondanceImport corresp(false);
  FormatExemple(vue, corresp);
  TImportExportSauvegardeFormat format;
  // Every pointer is given, so the views and the mapping contribute their GENERAL and Users
  // properties to the file.
  ASSERT_TRUE(format.EcrireLesParametresDImport(Chemin("f.xml"), FBase.get(), &vue, &corresp));
  const QString golden = QStringLiteral(ORB_SOURCE_DIR "/import/tests/donnees/format_utilisateurs.xml");
  // Compared as text against the golden file, so any change in attribute order, indentation or
  // line ends shows up here.
  EXPECT_EQ(QString::fromUtf8(LireFichierFormat(Chemin("f.xml"))), QString::fromUtf8(LireFichierFormat(golden)));
  EXPECT_TRUE(Messages().isEmpty());

  QByteArray sortie;
  // With --noout and no schema, xmllint only checks that the golden file is well formed.
  EXPECT_EQ(Executer(QStringLiteral("xmllint"), {QStringLiteral("--noout"), golden}, &sortie), 0) << sortie.toStdString();
  // ASSERT, because the lines compared below come only from the script's output.
  ASSERT_EQ(Executer(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(LecteurPythonFormat), golden}, &sortie), 0)
      << sortie.toStdString();
  // SkipEmptyParts drops the empty piece after the last line break. Expected values follow from
  // FormatExemple: the tab becomes SEPARATEUR 9, one skipped line becomes LIGNESENTETE 1, and true
  // is written as -1. Mapped columns carry their field name as text. The expected names are in
  // alphabetical order.
  EXPECT_EQ(QString::fromUtf8(sortie).split(u'\n', Qt::SkipEmptyParts),
            (QStringList{"IMPORT",
                         "Proprietes GENERAL None None",
                         "  Boolean AVECENTETE -1 None",
                         "  Boolean DETRUIREAFFECTATIONETUDIANT 0 None",
                         "  Boolean DUREEENDECIMAL 0 None",
                         "  Boolean FERMERAPRESACTION -1 None",
                         "  Integer FORMATCIBLE 0 None",
                         "  Integer LIGNESENTETE 1 None",
                         "  Boolean MASQUERIGNORE 0 None",
                         "  Integer MODECREATIONIMPORT 0 None",
                         "  Integer MODEDEPLOIEMENTLISTE 0 None",
                         "  Integer SEPARATEUR 9 None",
                         "  Integer SEPARATEURLISTE 44 None",
                         "  Boolean TOUTVOIR 0 None",
                         "Proprietes Users None None",
                         "  String Divers None None",
                         "  String Login None Login",
                         "  String Nom None Nom"}));

  // Read back into new views.
  TViewImportSimulationUtilisateurs relue;
  TCorrespondanceImport correspRelue(false);
  TImportExportSauvegardeFormat lecture;
  // Reads the golden file rather than f.xml, so this half does not depend on the write above. The
  // last argument false is the mode in which a missing file is reported.
  lecture.LireLesParametresDImport(golden, FBase.get(), &relue, &correspRelue, false);
  EXPECT_EQ(relue.ViewSourceTxt()->Separateur(), QChar(u'\t'));
  EXPECT_TRUE(relue.GetOptionsFormatOb()->FermerApresAction());
  // Three source columns are known, Nom, Login and Divers. Only two are associated, because Divers
  // maps to nullptr.
  EXPECT_EQ(correspRelue.NbChampsSources(), 3);
  EXPECT_EQ(correspRelue.NbChampsAssocies(), 2);
  EXPECT_EQ(correspRelue.GetAssocie(QStringLiteral("Login")), FBase->Table()->ChercherChampParNomRef(QStringLiteral("Login")));
  EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(SauvegardeFormat, ARoundTripKeepsForeignSubTreesAndGivesLineBreaksAsCrLf) {
  TImportExportSauvegardeFormat format;
  // Autre is a sub-tree that no view writes or reads. It stands for settings the views do not
  // know.
  format.Proprietes().Ajouter(QStringLiteral("Autre"), TypeValeurProp(TProprietes()));
  // The value holds a bare "\n", so the read below shows how line breaks are given back.
  format.Proprietes().SousProprietes(QStringLiteral("Autre"))->Ajouter(QStringLiteral("Texte"), TypeValeurProp(QStringLiteral("a\nb")));
  // With no base, view or mapping, only the properties already held are written.
  ASSERT_TRUE(format.EcrireLesParametresDImport(Chemin("f.xml"), nullptr, nullptr, nullptr));
  TImportExportSauvegardeFormat relu;
  relu.LireLesParametresDImport(Chemin("f.xml"), nullptr, nullptr, nullptr, false);
  // The dotted path reaches the sub-property. The bare "\n" written above comes back as "\r\n".
  EXPECT_EQ(relu.Proprietes().Get(QStringLiteral("Autre.Texte"), QString()), QStringLiteral("a\r\nb"));
  // Written again by views that do not know it, it stays.
  TViewImportSimulationUtilisateurs vue;
  TCorrespondanceImport corresp(false);
  // This time the views write their own GENERAL properties into the same tree, next to Autre.
  ASSERT_TRUE(relu.EcrireLesParametresDImport(Chemin("g.xml"), FBase.get(), &vue, &corresp));
  TImportExportSauvegardeFormat encore;
  encore.LireLesParametresDImport(Chemin("g.xml"), nullptr, nullptr, nullptr, false);
  EXPECT_EQ(encore.Proprietes().Get(QStringLiteral("Autre.Texte"), QString()), QStringLiteral("a\r\nb"));
  EXPECT_TRUE(encore.Proprietes().ProprieteExiste(QStringLiteral("GENERAL.SEPARATEUR")));
  EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(SauvegardeFormat, RootsAndFailuresOfALoad) {
  TImportExportSauvegardeFormat format;
  // Garde = 5 in memory. Each failed or foreign load below must leave it at 5.
  format.Proprietes().Ajouter(QStringLiteral("Garde"), TypeValeurProp(int32_t(5)));
  TViewImportSimulationUtilisateurs vue;
  // A separator other than the default, so that the views reading the tree becomes visible.
  vue.ViewSourceTxt()->SetSeparateur(u';');

  // Another root: nothing changes, nothing is shown; the views still read the tree (defaults).
  QFile autre(Chemin("export.xml"));
  ASSERT_TRUE(autre.open(QIODevice::WriteOnly));
  // The file holds Garde = 7 under an EXPORT root. Finding 5 afterwards shows that the properties
  // were not taken from it.
  autre.write("<?xml version=\"1.0\"?><EXPORT><Integer nom=\"Garde\" val=\"7\"/></EXPORT>");
  autre.close();
  format.LireLesParametresDImport(Chemin("export.xml"), nullptr, &vue, nullptr, false);
  EXPECT_EQ(format.Proprietes().Get(QStringLiteral("Garde"), int32_t(0)), 5);
  // 9 is the tab, the default. The ';' set above was replaced even though the root was not IMPORT.
  EXPECT_EQ(vue.ViewSourceTxt()->Separateur(), QChar(9));
  EXPECT_TRUE(Messages().isEmpty());

  // A missing file: silent at a window's start, shown from "Ouvrir".
  format.LireLesParametresDImport(Chemin("absent.xml"), nullptr, &vue, nullptr, true);
  EXPECT_TRUE(Messages().isEmpty());
  // The same call with false shows the message, with the path filled in.
  format.LireLesParametresDImport(Chemin("absent.xml"), nullptr, &vue, nullptr, false);
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("Le fichier %1 n'existe pas ou ne se trouve pas dans ce répertoire.")
                                        .arg(Chemin("absent.xml"))});

  // Malformed: the parser's line.
  QFile casse(Chemin("casse.xml"));
  ASSERT_TRUE(casse.open(QIODevice::WriteOnly));
  // The Integer element is opened and never closed, so the parser fails on </IMPORT> on the third
  // line.
  casse.write("<IMPORT>\n<Integer nom=\"a\" val=\"1\">\n</IMPORT>\n");
  casse.close();
  format.LireLesParametresDImport(Chemin("casse.xml"), nullptr, nullptr, nullptr, false);
  // Two messages: the missing-file message from before and this parse error at index 1.
  ASSERT_EQ(Messages().size(), 2);
  EXPECT_TRUE(Messages().at(1).startsWith(QStringLiteral("Erreur lors du chargement du fichier : "))) << Messages().at(1).toStdString();
  EXPECT_TRUE(Messages().at(1).endsWith(QStringLiteral(" à la ligne 3"))) << Messages().at(1).toStdString();
  // A file that does not parse leaves the properties as they were.
  EXPECT_EQ(format.Proprietes().Get(QStringLiteral("Garde"), int32_t(0)), 5);

  // A tag of no known kind reaches the caller, and the tree is left whole.
  QFile inconnu(Chemin("inconnu.xml"));
  ASSERT_TRUE(inconnu.open(QIODevice::WriteOnly));
  // Garde = 8 comes before the unknown tag. Finding 5 afterwards shows that no part of the file
  // was applied.
  inconnu.write("<IMPORT><Integer nom=\"Garde\" val=\"8\"/><Bidule nom=\"x\"/></IMPORT>");
  inconnu.close();
  // The exception must leave LireLesParametresDImport. ADD_FAILURE records the case where the call
  // returns normally.
  try {
    format.LireLesParametresDImport(Chemin("inconnu.xml"), nullptr, nullptr, nullptr, false);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Tag de type inconnu : Bidule"));
  }
  EXPECT_EQ(format.Proprietes().Get(QStringLiteral("Garde"), int32_t(0)), 5);
}

TEST_F(SauvegardeFormat, AFailedSaveIsShownAndKeepsThePreviousFile) {
  TImportExportSauvegardeFormat format;
  // Saving an empty set of properties gives a first file that serves as reference.
  ASSERT_TRUE(format.EcrireLesParametresDImport(Chemin("f.xml"), nullptr, nullptr, nullptr));
  const QByteArray avant = LireFichierFormat(Chemin("f.xml"));
  // A text XML cannot carry fails while the document is built: the file stays whole.
  format.Proprietes().Ajouter(QStringLiteral("Mauvais"), TypeValeurProp(QStringLiteral("a\x01")));
  // The save reports failure through its result, and the bytes on disk stay as before.
  EXPECT_FALSE(format.EcrireLesParametresDImport(Chemin("f.xml"), nullptr, nullptr, nullptr));
  EXPECT_EQ(LireFichierFormat(Chemin("f.xml")), avant);
  // One message is shown for the failed save.
  ASSERT_EQ(Messages().size(), 1);
  // The saved file must have no read permission for group or others.
  EXPECT_EQ(QFile(Chemin("f.xml")).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
  // A folder that does not exist.
  EXPECT_FALSE(format.EcrireLesParametresDImport(Chemin("absent/f.xml"), nullptr, nullptr, nullptr));
  EXPECT_EQ(Messages().size(), 2);
}

TEST(UtilitaireXML, NodeCountsAndFileUrls) {
  const struct {
    const char* Xml;
    int32_t Nombre;
  } comptes[] = {{"<a x=\"1\">t</a>", 1}, {"<a><b/><c/></a>", 2}, {"<a y=\"2\"><b x=\"1\"><c/></b>t</a>", 5}};
  for (const auto& c : comptes) {
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QByteArray(c.Xml)));
    // The counter starts at 0 for each sample, and the call adds to it through the reference.
    int32_t nombre = 0;
    EXPECT_FALSE(TUtilitaireXML::GetNombreTotalNoeudFils(document.documentElement(), nombre));
    EXPECT_EQ(nombre, c.Nombre) << c.Xml;
  }
  EXPECT_EQ(TUtilitaireXML::Fichier2Url(QStringLiteral("C:\\Dossier\\mon schema.xsd")),
            QStringLiteral("file:///C:/Dossier/mon%20schema.xsd"));
  // In a file URL, a '%' in the name is escaped to %25, so a name that already contains '%'
  // survives.
  EXPECT_EQ(TUtilitaireXML::Fichier2Url(QStringLiteral("/tmp/a b/100%.xsd")), QStringLiteral("file:///tmp/a%20b/100%25.xsd"));
  // EchapperUrl with false escapes é as its UTF-8 bytes C3 A9 and the space as %20, but leaves '%'
  // as it is. EchapperSegmentUrl, on the next line, also turns it into %25.
  EXPECT_EQ(EchapperUrl(QStringLiteral("é 5%"), false), QStringLiteral("%C3%A9%205%"));
  EXPECT_EQ(EchapperSegmentUrl(QStringLiteral("é 5%")), QStringLiteral("%C3%A9%205%25"));
  // An attribute that is absent reads as an empty QString.
  EXPECT_EQ(TUtilitaireXML::GetXMLAttributValue(QDomDocument().createElement(QStringLiteral("a")), QStringLiteral("x")),
            QString());
}

// Writes at AChemin the schema of an import of named integers, its root given AAttributs besides
// its prefix (a target namespace, say).
bool EcrireSchemaEntiers(const QString& AChemin, const QByteArray& AAttributs = {}) {
  // Returns false if the file cannot be opened or if fewer bytes are written than the schema
  // holds. AAttributs is pasted into the xs:schema start tag as is, so it must begin with a space.
  // The schema accepts an IMPORT with one or more Integer elements, each with a string nom and an
  // xs:int val, both required.
  QFile f(AChemin);
  if (!f.open(QIODevice::WriteOnly)) return false;
  const QByteArray schema = R"(<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema")" + AAttributs + R"(>
  <xs:element name="IMPORT"><xs:complexType><xs:sequence>
    <xs:element name="Integer" maxOccurs="unbounded"><xs:complexType>
      <xs:attribute name="nom" type="xs:string" use="required"/>
      <xs:attribute name="val" type="xs:int" use="required"/>
    </xs:complexType></xs:element>
  </xs:sequence></xs:complexType></xs:element>
</xs:schema>
)";
  return f.write(schema) == schema.size();
}

TEST(UtilitaireXML, ValidationAgreesWithXmllintAndFetchesNothing) {
  QTemporaryDir dossier;
  const QString xsd = dossier.filePath(QStringLiteral("t.xsd"));
  ASSERT_TRUE(EcrireSchemaEntiers(xsd));
  // One valid document, one with a val that is not an integer, one with an element the schema does
  // not declare, and one that names an external DTD.
  const char* documents[] = {
      "<IMPORT><Integer nom=\"a\" val=\"1\"/></IMPORT>",
      "<IMPORT><Integer nom=\"a\" val=\"x\"/></IMPORT>",
      "<IMPORT><String nom=\"a\"/></IMPORT>",
      // An external DTD: not fetched.
      "<!DOCTYPE IMPORT SYSTEM \"http://127.0.0.1:9/d.dtd\"><IMPORT><Integer nom=\"a\" val=\"1\"/></IMPORT>",
  };
  int n = 0;
  for (const char* texte : documents) {
    SCOPED_TRACE(texte);
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QByteArray(texte)));
    // The serialized form before validation, to check below that validating does not change the
    // document.
    const QByteArray avant = document.toByteArray();
    QStringList traces;
    const TRef<IErreur> erreur =
        TUtilitaireXML::ValiderXML(document, xsd, [&traces](const QString& ALigne) { traces << ALigne; });
    EXPECT_EQ(document.toByteArray(), avant);
    // Each document is saved to its own file, d0.xml, d1.xml and so on, so that xmllint judges
    // exactly the bytes that were validated.
    const QString copie = dossier.filePath(QStringLiteral("d%1.xml").arg(n++));
    QFile d(copie);
    ASSERT_TRUE(d.open(QIODevice::WriteOnly));
    d.write(document.toByteArray());
    d.close();
    // --nonet keeps xmllint from fetching anything over the network, so both sides judge the DTD
    // case without the DTD.
    const int xmllint = Executer(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--nonet"),
                                                             QStringLiteral("--schema"), xsd, copie});
    // Agreement in both directions: no error when xmllint exits with 0, and an error when it does
    // not.
    EXPECT_EQ(!erreur, xmllint == 0);
    if (erreur) {
      // A validation failure comes as a file error whose message starts with the fixed text below.
      EXPECT_EQ(StatutDe(erreur.get()), StatutErreurFichier);
      EXPECT_TRUE(erreur->GetMessage().startsWith(QStringLiteral("Le fichier n'est pas valide : "))) << erreur->GetMessage().toStdString();
    } else {
      // On success, the last trace line names the schema by its path.
      EXPECT_EQ(traces.last(), QStringLiteral("Validé par le schéma : ") + xsd);
    }
  }
  // A schema with a target namespace: a document without namespace takes it (and validates), one
  // with another namespace does not; the trace names the namespace and the schema's URL.
  const QString xsdEspace = dossier.filePath(QStringLiteral("espace.xsd"));
  // A target namespace with qualified elements, so that Integer belongs to the namespace too.
  ASSERT_TRUE(EcrireSchemaEntiers(xsdEspace, R"( targetNamespace="urn:orbalis:essai" elementFormDefault="qualified")"));
  const struct {
    const char* Xml;
    bool Valide;
  } espaces[] = {
      {"<IMPORT><Integer nom=\"a\" val=\"1\"/></IMPORT>", true},
      {"<IMPORT><Integer nom=\"a\" val=\"x\"/></IMPORT>", false},
      {"<IMPORT xmlns=\"urn:autre\"><Integer nom=\"a\" val=\"1\"/></IMPORT>", false},
      {"<IMPORT xmlns=\"urn:orbalis:essai\"><Integer nom=\"a\" val=\"1\"/></IMPORT>", true},
  };
  for (const auto& c : espaces) {
    SCOPED_TRACE(c.Xml);
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QByteArray(c.Xml)));
    const QByteArray avant = document.toByteArray();
    QStringList traces;
    const TRef<IErreur> erreur =
        TUtilitaireXML::ValiderXML(document, xsdEspace, [&traces](const QString& ALigne) { traces << ALigne; });
    EXPECT_EQ(document.toByteArray(), avant);
    EXPECT_EQ(!erreur, c.Valide) << (erreur ? erreur->GetMessage().toStdString() : std::string());
    if (!erreur) {
      // With a target namespace, the trace gives the namespace, then the schema as a file URL
      // rather than a plain path.
      EXPECT_EQ(traces.last(), QStringLiteral("Validé par le schéma : urn:orbalis:essai ") + TUtilitaireXML::Fichier2Url(xsdEspace));
    }
  }
  // A schema file that does not exist gives a file error, even for an empty document and without a
  // trace callback.
  const TRef<IErreur> absent = TUtilitaireXML::ValiderXML(QDomDocument(), dossier.filePath(QStringLiteral("absent.xsd")));
  ASSERT_TRUE(absent);
  EXPECT_EQ(StatutDe(absent.get()), StatutErreurFichier);
}

}  // namespace
