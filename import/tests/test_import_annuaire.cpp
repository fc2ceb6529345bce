// The directory side of the user import: the attributes of a class closed over its SUP classes,
// each class visited once (on a schema of its own, then against a real slapd that serves a chain of
// classes with two parents each), and the users of a real directory imported into a real user base
// without merging two people of the same name.
// Without slapd the tests that need it are skipped, unless REQUIRE_SLAPD is set.

#include "../../userbase/tests/aide_gestionnaire_utilisateurs.h"
#include "aide_import.h"
#include "annuaire_ldap.h"
#include "autorisation_utilisateur_actif.h"
#include "import_utilisateurs.h"
#include "slapd_essai.h"
#include "source_ldap.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Level i: the class testNiveauXi has two parents, testNiveauGi and testNiveauDi, whose parent is
// testNiveauX(i+1); each testNiveauXi allows the attribute testAttributi. Every path from the top
// class to the last one is a different walk: 2^ANiveaux of them.
TypeClassesSchemaLDAP SchemaLosanges(int ANiveaux) {
  TypeClassesSchemaLDAP classes;
  const auto ajouter = [&](const QString& ANom, const QString& AOid, const QStringList& ASup, const QStringList& AMay) {
    classes.insert(ANom.toLower(), TypeClasseSchemaLDAP{AOid, ASup, {}, AMay});
    classes.insert(AOid, TypeClasseSchemaLDAP{AOid, ASup, {}, AMay});
  };
  for (int i = 0; i <= ANiveaux; ++i) {
    const QString x = QStringLiteral("testNiveauX%1").arg(i);
    const QStringList attribut{QStringLiteral("testAttribut%1").arg(i)};
    if (i == ANiveaux) {
      ajouter(x, QStringLiteral("9.%1.0").arg(i), {QStringLiteral("top")}, attribut);
      continue;
    }
    const QString suivante = QStringLiteral("testNiveauX%1").arg(i + 1);
    ajouter(x, QStringLiteral("9.%1.0").arg(i), {QStringLiteral("testNiveauG%1").arg(i), QStringLiteral("testNiveauD%1").arg(i)},
            attribut);
    ajouter(QStringLiteral("testNiveauG%1").arg(i), QStringLiteral("9.%1.1").arg(i), {suivante}, {});
    ajouter(QStringLiteral("testNiveauD%1").arg(i), QStringLiteral("9.%1.2").arg(i), {suivante}, {});
  }
  classes.insert(QStringLiteral("top"), TypeClasseSchemaLDAP{QStringLiteral("2.5.6.0"), {}, {QStringLiteral("objectClass")}, {}});
  return classes;
}

QStringList AttributsAttendus(int ANiveaux) {
  QStringList attendus;
  for (int i = 0; i <= ANiveaux; ++i) attendus << QStringLiteral("testAttribut%1").arg(i);
  return attendus;
}

// The text of a first value by its syntax, in a preview and in an import. An integer keeps its sign
// (the value the directory holds, never its 32-bit unsigned reading); a number that does not read
// gives nothing; a time gives its date in UTC.
TEST(SchemaAnnuaire, ValueTextsBySyntaxTable) {
  const QLocale avant;
  QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
  const QString s = QStringLiteral("1.3.6.1.4.1.1466.115.121.1.");
  const struct {
    QString Syntaxe;
    bool Connue;
    QByteArray Valeur;
    const char* Apercu;
    const char* Import;
  } cas[] = {
      {s + "27", true, "-5", "-5", "-5"},
      {s + "27", true, "4294967295", "4294967295", "4294967295"},
      {s + "27", true, "douze", "", ""},
      {QStringLiteral("1.2.840.113556.1.4.906"), true, "-9223372036854775808", "-9223372036854775808", "-9223372036854775808"},
      {s + "7", true, "TRUE", "VRAI", "VRAI"},
      {s + "7", true, "FALSE", "FAUX", "FAUX"},
      {s + "15", true, "Zo\xc3\xa9", "Zo\xc3\xa9", "Zo\xc3\xa9"},
      {s + "24", true, "20240131233000Z", "31/01/2024", "31/01/2024"},
      {s + "24", true, "20240131233000-0200", "01/02/2024", "01/02/2024"},
      {s + "53", true, "240131120000Z", "31/01/2024", "31/01/2024"},
      {s + "40", true, QByteArray("\x00\x01", 2), "Chaine d'octets.", ""},
      {QStringLiteral("1.2.840.113556.1.4.907"), true, "x", "Security Descriptor", ""},
      {QStringLiteral("1.2.3.4"), true, "x", "", ""},
      {QString(), false, "plain", "plain", "plain"},
      {QString(), false, QByteArray("\xff\xfe", 2), "Chaine d'octets.", ""},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Syntaxe.toStdString() + " " + c.Valeur.toStdString());
    EXPECT_EQ(TexteValeurAnnuaire(c.Syntaxe, c.Connue, c.Valeur, true), QString::fromUtf8(c.Apercu));
    EXPECT_EQ(TexteValeurAnnuaire(c.Syntaxe, c.Connue, c.Valeur, false), QString::fromUtf8(c.Import));
  }
  QLocale::setDefault(avant);
}

TEST(SchemaAnnuaire, EachClassIsVisitedOnceHoweverManyPathsLeadToIt) {
  constexpr int niveaux = 22;
  const TypeClassesSchemaLDAP classes = SchemaLosanges(niveaux);
  QStringList obligatoires, optionnels;
  int visites = 0;
  ASSERT_TRUE(FermetureAttributsClasse(classes, QStringLiteral("TESTNIVEAUX0"), obligatoires, optionnels, &visites));
  EXPECT_EQ(visites, 3 * niveaux + 1 + 1);  // the X, G and D classes of each level, the last one, top
  EXPECT_EQ(obligatoires, QStringList{"objectClass"});
  EXPECT_EQ(optionnels, AttributsAttendus(niveaux));

  // A cycle ends; a name mandatory anywhere is not optional; the same class named by its OID and
  // by its name is one class.
  TypeClassesSchemaLDAP cycle;
  cycle.insert(QStringLiteral("a"), TypeClasseSchemaLDAP{QStringLiteral("1.1"), {QStringLiteral("b"), QStringLiteral("1.1")}, {QStringLiteral("x")}, {QStringLiteral("y")}});
  cycle.insert(QStringLiteral("1.1"), cycle.value(QStringLiteral("a")));
  cycle.insert(QStringLiteral("b"), TypeClasseSchemaLDAP{QStringLiteral("1.2"), {QStringLiteral("A")}, {QStringLiteral("Y")}, {QStringLiteral("z"), QStringLiteral("X")}});
  ASSERT_TRUE(FermetureAttributsClasse(cycle, QStringLiteral("a"), obligatoires, optionnels, &visites));
  EXPECT_EQ(visites, 2);
  EXPECT_EQ(obligatoires, (QStringList{"x", "Y"}));
  EXPECT_EQ(optionnels, QStringList{"z"});
  EXPECT_FALSE(FermetureAttributsClasse(cycle, QStringLiteral("inconnue"), obligatoires, optionnels, &visites));
  EXPECT_TRUE(obligatoires.isEmpty());
}

// The schema above as slapd reads it (auxiliary classes, OIDs under the tests' private arc).
QString TexteSchemaLosanges(int ANiveaux) {
  QString texte;
  for (int i = 0; i <= ANiveaux; ++i)
    texte += QStringLiteral("attributetype ( 1.3.6.1.4.1.32473.1.5.%1 NAME 'testAttribut%1' EQUALITY caseIgnoreMatch "
                            "SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 )\n")
                 .arg(i);
  for (int i = ANiveaux; i >= 0; --i) {
    const QString x = QStringLiteral("1.3.6.1.4.1.32473.1.6.%1").arg(i * 3);
    if (i == ANiveaux) {
      texte += QStringLiteral("objectclass ( %1 NAME 'testNiveauX%2' SUP top AUXILIARY MAY testAttribut%2 )\n").arg(x).arg(i);
      continue;
    }
    texte += QStringLiteral("objectclass ( 1.3.6.1.4.1.32473.1.6.%1 NAME 'testNiveauG%2' SUP testNiveauX%3 AUXILIARY )\n")
                 .arg(i * 3 + 1)
                 .arg(i)
                 .arg(i + 1);
    texte += QStringLiteral("objectclass ( 1.3.6.1.4.1.32473.1.6.%1 NAME 'testNiveauD%2' SUP testNiveauX%3 AUXILIARY )\n")
                 .arg(i * 3 + 2)
                 .arg(i)
                 .arg(i + 1);
    texte += QStringLiteral("objectclass ( %1 NAME 'testNiveauX%2' SUP ( testNiveauG%2 $ testNiveauD%2 ) AUXILIARY MAY "
                            "testAttribut%2 )\n")
                 .arg(x)
                 .arg(i);
  }
  return texte;
}

// slapd itself walks the chain at its start in a time that doubles per level: 16 starts at once.
constexpr int NiveauxSlapd = 16;

class ImportAnnuaire : public EnvironnementBaseControleur {
 protected:
  static void SetUpTestSuite() {
    if (!QFile::exists(QStringLiteral("/usr/sbin/slapd"))) return;
    FDossierLdif = new QTemporaryDir;
    const QString ldif = FDossierLdif->filePath(QStringLiteral("homonymes.ldif"));
    QFile fixture(FichierDonneesLDAP("fixture.ldif"));
    QFile sortie(ldif);
    if (!fixture.open(QIODevice::ReadOnly) || !sortie.open(QIODevice::WriteOnly)) {
      FErreur = QStringLiteral("LDIF");
      return;
    }
    // Two people named Martin Léa (the base knows the first one), and one newcomer.
    sortie.write(fixture.readAll() + "\n");
    for (const char* uid : {"lmartin2", "lmartin1", "jroux"}) {
      const QByteArray u(uid);
      const bool martin = u.startsWith("lmartin");
      sortie.write("dn: uid=" + u + ",ou=people,dc=example,dc=test\nobjectClass: inetOrgPerson\nuid: " + u + "\ncn: x\nsn: " +
                   (martin ? QByteArray("Martin") : QByteArray("Roux")) + "\ngivenName: " +
                   (martin ? QStringLiteral("Léa").toUtf8() : QByteArray("Jean")) + "\nmail: " + u + "@example.test\n\n");
    }
    // One entry whose login the base gives another person, one whose login is longer than a
    // login holds, one whose name holds a tab.
    sortie.write("dn: uid=lan01,ou=people,dc=example,dc=test\nobjectClass: inetOrgPerson\nuid: lan01\ncn: x\nsn: Second\n"
                 "givenName: Sophie\nmail: s@example.test\n\n");
    sortie.write("dn: uid=" + QByteArray(33, 'l') + ",ou=people,dc=example,dc=test\nobjectClass: inetOrgPerson\nuid: " +
                 QByteArray(33, 'l') + "\ncn: x\nsn: Long\nmail: l@example.test\n\n");
    sortie.write("dn: uid=tabul,ou=people,dc=example,dc=test\nobjectClass: inetOrgPerson\nuid: tabul\ncn: x\nsn:: " +
                 QByteArray("Ta\tbul").toBase64() + "\nmail: t@example.test\n\n");
    // Gaëlle Guyot as a directory without accents writes her (her own login, then another one),
    // and two logins that would pass for LBERNARD: a Cyrillic "а", a soft hyphen.
    for (const char* uid : {"gguyot", "gguyot2"})
      sortie.write("dn: uid=" + QByteArray(uid) + ",ou=people,dc=example,dc=test\nobjectClass: inetOrgPerson\nuid: " + uid +
                   "\ncn: x\nsn: GUYOT\ngivenName: GAELLE\nmail: " + uid + "@example.test\n\n");
    int rang = 0;
    for (const QByteArray& uid : {QStringLiteral("lbern\u0430rd").toUtf8(), QStringLiteral("lber\u00ADnard").toUtf8()}) {
      const QByteArray dn = "uid=sosie" + QByteArray::number(++rang) + ",ou=people,dc=example,dc=test";
      sortie.write("dn: " + dn + "\nobjectClass: inetOrgPerson\nuid:: " + uid.toBase64() + "\ncn: x\nsn: Sosie\ngivenName: " +
                   QByteArray::number(rang) + "\nmail: sosie@example.test\n\n");
    }
    sortie.close();
    FServeur = new SlapdEssai;
    TypeOptionsSlapdEssai options;
    options.Ldif = ldif;
    options.Schema = TexteSchemaLosanges(NiveauxSlapd);
    QString erreur;
    if (!FServeur->Demarrer(options, erreur)) FErreur = erreur;
  }
  static void TearDownTestSuite() {
    delete FServeur;
    delete FDossierLdif;
    FServeur = nullptr;
    FDossierLdif = nullptr;
  }
  void SetUp() override {
    if (!FServeur) {
      if (qEnvironmentVariableIsSet("REQUIRE_SLAPD")) FAIL() << "slapd absent";
      GTEST_SKIP() << "slapd absent";
    }
    ASSERT_TRUE(FErreur.isEmpty()) << FErreur.toStdString();
    EnvironnementBaseControleur::SetUp();
  }

  // The directory's entries that AFiltre selects imported as the super user (uid, sn, givenName
  // and mail to the login, name, first name and mail); answers the entries taken, ARapport the
  // report.
  int32_t ImporterAnnuaire(const QString& AFiltre, QString& ARapport) {
    FActeur = std::make_unique<TPorteeUtilisateurActif>(TPorteeUtilisateurActif::SuperUtilisateur(B->GetTableUtilisateur()));
    auto import = TImportExport::Creer<TImportUtilisateurs>();
    TSourceImportLDAP source(QString(), QString(), FServeur->URLFenetre(), BaseLDAPEssai, AFiltre);
    source.SetConnexionAnonyme(true);
    TCorrespondanceImport corresp(false);
    corresp.Associer(QStringLiteral("uid"), import->ChercherChampParNomRef(QStringLiteral("Login")));
    corresp.Associer(QStringLiteral("sn"), import->ChercherChampParNomRef(QStringLiteral("Nom")));
    corresp.Associer(QStringLiteral("givenName"), import->ChercherChampParNomRef(QStringLiteral("Prenom")));
    corresp.Associer(QStringLiteral("mail"), import->ChercherChampParNomRef(QStringLiteral("Mail")));
    const int32_t acceptes = import->LancerImport(source, corresp, TypeHandlerImportExport());
    ARapport = import->RecupererRapportFinal();
    return acceptes;
  }

  static inline SlapdEssai* FServeur = nullptr;
  static inline QTemporaryDir* FDossierLdif = nullptr;
  static inline QString FErreur;
};

TEST_F(ImportAnnuaire, AChainOfClassesWithTwoParentsEachAgainstARealServer) {
  TypeParametresAnnuaire parametres;
  parametres.URL = FServeur->URL();
  auto annuaire = CreerConnexionAnnuaire(parametres);
  annuaire->Connecter();
  QStringList obligatoires, optionnels;
  ASSERT_TRUE(annuaire->AttributsClasse(QStringLiteral("testNiveauX0"), obligatoires, optionnels));
  EXPECT_EQ(obligatoires, QStringList{"objectClass"});
  EXPECT_EQ(optionnels, AttributsAttendus(NiveauxSlapd));
  // The source offers them under the class chosen.
  TSourceImportLDAP source(QString(), QString(), FServeur->URLFenetre(), BaseLDAPEssai, QStringLiteral("(objectclass=*)"));
  source.SetConnexionAnonyme(true);
  source.InitialiserListeChamps({QStringLiteral("testNiveauX0")});
  EXPECT_EQ(source.ChampsSource(), QStringList{"objectClass"} + AttributsAttendus(NiveauxSlapd));
}

TEST_F(ImportAnnuaire, ADirectoryHomonymIsRefusedAndNamed) {
  TXiUtilisateur* t = B->GetTableUtilisateur();
  const uint32_t lea = CreerUtilisateurTable(QStringLiteral("LMARTIN1"), [](TypeUtilisateur& u) {
    u.Nom = QStringLiteral("Martin");
    u.Prenom = QStringLiteral("Léa");
  });
  QString rapport;
  EXPECT_EQ(ImporterAnnuaire(QStringLiteral("(&(objectclass=inetOrgPerson)(|(uid=lmartin*)(uid=jroux)))"), rapport), 2);
  EXPECT_TRUE(rapport.startsWith(QStringLiteral("\r\n- Un utilisateur a été ajouté\r\n- Un utilisateur a été modifié\r\n"
                                                "  - Entrée ")))
      << rapport.toStdString();
  EXPECT_TRUE(rapport.contains(QStringLiteral("(uid=lmartin1,ou=people,dc=example,dc=test) : Martin Léa (LMARTIN1) : Adresse "
                                              "EMail\r\n\r\nUne ligne n'a pas été traitée correctement\r\n- Entrée ")))
      << rapport.toStdString();
  EXPECT_TRUE(rapport.endsWith(QStringLiteral("(uid=lmartin2,ou=people,dc=example,dc=test) : homonyme : ce nom désigne "
                                              "l'utilisateur d'identifiant de connexion \"LMARTIN1\", autre que \"LMARTIN2\"")))
      << rapport.toStdString();
  TypeUtilisateur u;
  t->Lire(lea, u);
  EXPECT_EQ(u.Email, QStringLiteral("lmartin1@example.test"));
  EXPECT_EQ(t->RechercherParLogin(u"LMARTIN2"), 0u);
  EXPECT_NE(t->RechercherParLogin(u"JROUX"), 0u);
}

TEST_F(ImportAnnuaire, AnEntryWhoseLoginIsAnotherPersonsOrTooLongOrWithATabIsRefusedAndNamed) {
  TXiUtilisateur* t = B->GetTableUtilisateur();
  const uint32_t pierre = CreerUtilisateurTable(QStringLiteral("LAN01"), [](TypeUtilisateur& u) {
    u.Nom = QStringLiteral("Premier");
    u.Prenom = QStringLiteral("Pierre");
    u.Email = QStringLiteral("p@example.test");
  });
  const int32_t avant = t->NombreArticles();
  QString rapport;
  EXPECT_EQ(ImporterAnnuaire(QStringLiteral("(&(objectclass=inetOrgPerson)(|(uid=lan01)(uid=lll*)(uid=tabul)))"), rapport), 0);
  EXPECT_TRUE(rapport.startsWith(QStringLiteral("Aucune nouvelle donnée n'a été importée\r\n\r\n3 lignes n'ont pas étés "
                                                "traitées correctement")))
      << rapport.toStdString();
  for (const QString& attendu :
       {QStringLiteral("(uid=lan01,ou=people,dc=example,dc=test) : l'identifiant de connexion \"LAN01\" est celui de Premier "
                       "Pierre ; la ligne nomme Second Sophie"),
        QStringLiteral(",ou=people,dc=example,dc=test) : Identifiant de connexion : 33 caractères, plus que les 32 que ce "
                       "champ contient"),
        QStringLiteral("(uid=tabul,ou=people,dc=example,dc=test) : Nom d'utilisateur : contient une tabulation, un saut de "
                       "ligne ou un autre caractère de contrôle")})
    EXPECT_TRUE(rapport.contains(attendu)) << rapport.toStdString() << "\n" << attendu.toStdString();
  EXPECT_EQ(t->NombreArticles(), avant);
  TypeUtilisateur u;
  t->Lire(pierre, u);
  EXPECT_EQ(u.Nom, QStringLiteral("Premier"));
  EXPECT_EQ(u.Prenom, QStringLiteral("Pierre"));
  EXPECT_EQ(u.Email, QStringLiteral("p@example.test"));
}

// The directory writes Gaëlle Guyot without accents: with her login it is she (her mail is taken,
// her first name kept as it is); with another login it is a homonym, never a second account. A
// login that would pass for LBERNARD is refused, naming LBERNARD or the character.
TEST_F(ImportAnnuaire, AnEntryIsThePersonWhateverItsAccentsAndALookAlikeLoginIsRefused) {
  TXiUtilisateur* t = B->GetTableUtilisateur();
  const uint32_t gaelle = CreerUtilisateurTable(QStringLiteral("GGUYOT"), [](TypeUtilisateur& u) {
    u.Nom = QStringLiteral("Guyot");
    u.Prenom = QString::fromUtf8("Gaëlle");
  });
  CreerUtilisateurTable(QStringLiteral("LBERNARD"), [](TypeUtilisateur& u) {
    u.Nom = QStringLiteral("Bernard");
    u.Prenom = QStringLiteral("Luc");
  });
  const int32_t avant = t->NombreArticles();
  QString rapport;
  EXPECT_EQ(ImporterAnnuaire(QStringLiteral("(&(objectclass=inetOrgPerson)(|(uid=gguyot*)(sn=Sosie)))"), rapport), 1);
  EXPECT_TRUE(rapport.startsWith(QString::fromUtf8("\r\n- Un utilisateur a été modifié\r\n  - Entrée 1 "
                                                   "(uid=gguyot,ou=people,dc=example,dc=test) : Guyot Gaëlle (GGUYOT) : "
                                                   "Adresse EMail\r\n\r\n3 lignes n'ont pas étés traitées correctement")))
      << rapport.toStdString();
  for (const QString& attendu :
       {QStringLiteral("(uid=gguyot2,ou=people,dc=example,dc=test) : homonyme : ce nom désigne l'utilisateur d'identifiant de "
                       "connexion \"GGUYOT\", autre que \"GGUYOT2\""),
        QStringLiteral("(uid=sosie1,ou=people,dc=example,dc=test) : L'identifiant de connexion \"LBERN\u0410RD\" se confond à "
                       "l'écran avec l'identifiant existant \"LBERNARD\" (caractères qui diffèrent : U+0410)"),
        QStringLiteral("(uid=sosie2,ou=people,dc=example,dc=test) : L'identifiant de connexion \"LBER\u00ADNARD\" contient le "
                       "caractère U+00AD, invisible ou espace autre que l'espace ordinaire : il passerait pour un autre")})
    EXPECT_TRUE(rapport.contains(attendu)) << rapport.toStdString() << "\n" << attendu.toStdString();
  EXPECT_EQ(t->NombreArticles(), avant);
  TypeUtilisateur u;
  t->Lire(gaelle, u);
  EXPECT_EQ(u.Nom, QStringLiteral("Guyot"));
  EXPECT_EQ(u.Prenom, QString::fromUtf8("Gaëlle"));
  EXPECT_EQ(u.Email, QStringLiteral("gguyot@example.test"));
}

}  // namespace
