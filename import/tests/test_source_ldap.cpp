// The directory source against a real slapd on loopback, started by the fixture from the files in
// tests/donnees/ldap: object classes, attributes closed over the schema's SUP chains, the texts of
// values by syntax, limits and a server that cuts the directory, failures with their messages,
// passwords only over StartTLS with the certificate checked, and the preview view's options. A
// directory of 1,200 people behind a server's limit of 500: read whole through pages, over
// StartTLS and ldaps from a private authority (a file or a folder) with a login; where paging is
// refused or cannot pass the limit, the cut is reported.
// Without slapd the tests are skipped, unless REQUIRE_SLAPD is set.

#include "import_utilisateurs.h"
#include "modele_grille_import.h"
#include "proprietes.h"
#include "source_ldap.h"

#include "aide_import.h"
#include "slapd_essai.h"
#include "dictionnaire_extensions.h"
#include "pile_gestion_message_simple.h"
#include "progression.h"
#include "progression_essai.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <ctime>

namespace {

// An anonymous source on the first server's URLFenetre under BaseLDAPEssai, with empty login and
// password. The default filter matches every entry.
std::unique_ptr<TSourceImportLDAP> Anonyme(SlapdEssai* AServeur, const QString& AFiltre = QStringLiteral("(objectclass=*)")) {
  auto source = std::make_unique<TSourceImportLDAP>(QString(), QString(), AServeur->URLFenetre(), BaseLDAPEssai, AFiltre);
  source->SetConnexionAnonyme(true);
  return source;
}

// Fixture shared by the directory tests. The servers are started once for the whole suite and kept
// in static members.
class SourceLDAP : public ::testing::Test {
 protected:
  // Without the slapd binary, FServeur stays null and SetUp skips each test. If the first server
  // fails to start, the second is not started and FErreur keeps the reason. The tests below use
  // FServeur as the server with TLS, and FServeurLimite (false, 3) as one without TLS that cuts
  // results at 3 entries.
  static void SetUpTestSuite() {
    if (!QFile::exists(QStringLiteral("/usr/sbin/slapd"))) return;
    FServeur = new SlapdEssai;
    if (!FServeur->Demarrer(true, 0, FErreur)) return;
    FServeurLimite = new SlapdEssai;
    FServeurLimite->Demarrer(false, 3, FErreur);
  }
  // Deleting a null pointer does nothing, so this also runs when the servers were never started.
  static void TearDownTestSuite() {
    delete FServeur;
    delete FServeurLimite;
    FServeur = FServeurLimite = nullptr;
  }
  // REQUIRE_SLAPD turns the skip into a failure, so a run that needs the server cannot pass
  // without it. The French default locale is the one in which the expected texts (VRAI,
  // 31/01/2024) are written.
  void SetUp() override {
    if (!FServeur) {
      if (qEnvironmentVariableIsSet("REQUIRE_SLAPD")) FAIL() << "slapd absent";
      GTEST_SKIP() << "slapd absent";
    }
    ASSERT_TRUE(FErreur.isEmpty()) << FErreur.toStdString();
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
  }

  // Runs the call and returns the message of an Exception, or an empty string when nothing is
  // thrown. Exceptions of other types go through.
  static QString Message(const std::function<void()>& AAppel) {
    try {
      AAppel();
    } catch (const Exception& e) {
      return e.Message();
    }
    return QString();
  }

  static inline SlapdEssai* FServeur = nullptr;
  static inline SlapdEssai* FServeurLimite = nullptr;
  static inline QString FErreur;
};

// A second listing into the same list still yields each class once.
TEST_F(SourceLDAP, ObjectClassesBelowTheRootSortedEachOnce) {
  auto source = Anonyme(FServeur);
  QStringList classes;
  source->ListerObjectClasses(classes);
  source->ListerObjectClasses(classes);
  EXPECT_EQ(classes, (QStringList{"dcObject", "inetOrgPerson", "organization", "organizationalUnit", "posixAccount", "testExtras"}));
}

TEST_F(SourceLDAP, AttributesOfTheChosenClassesClosedOverSup) {
  auto source = Anonyme(FServeur);
  // inetOrgPerson given twice must not offer its attributes twice.
  source->InitialiserListeChamps({QStringLiteral("inetOrgPerson"), QStringLiteral("posixAccount"), QStringLiteral("inetOrgPerson")});
  const auto& offerts = source->TousLesChampsSource();
  // Lists the classes that offer an attribute, with names compared without regard to case.
  auto classeDe = [&](const char* ANom) {
    QStringList classes;
    for (const auto& o : offerts)
      if (o.Champs.compare(QString::fromUtf8(ANom), Qt::CaseInsensitive) == 0) classes << o.Table;
    return classes;
  };
  EXPECT_EQ(classeDe("cn"), QStringList{"inetOrgPerson"});   // from person, through the SUP chain
  EXPECT_EQ(classeDe("sn"), QStringList{"inetOrgPerson"});
  EXPECT_EQ(classeDe("uid"), QStringList{"inetOrgPerson"});  // optional there, mandatory in posixAccount: first class wins
  EXPECT_EQ(classeDe("uidNumber"), QStringList{"posixAccount"});
  QStringList noms = source->ChampsSource();
  // removeDuplicates returns how many it removed. 0 means every name is offered once.
  EXPECT_EQ(noms.removeDuplicates(), 0);
  // A class's mandatory names come before its optional ones.
  EXPECT_LT(noms.indexOf(QStringLiteral("sn")), noms.indexOf(QStringLiteral("mail")));
  // One offer per name: the offers and the names are the same in number.
  EXPECT_EQ(int(offerts.size()), int(source->ChampsSource().size()));
}

TEST_F(SourceLDAP, ValueTextsByTheirSyntax) {
  // TZ is set and then applied with tzset, so that testWhen is given as a date in that zone.
  qputenv("TZ", "Europe/Paris");
  tzset();
  const QStringList colonnes{"uid", "mail", "telephoneNumber", "uidNumber", "testFlag", "testWhen", "testBlob", "givenName", "title"};
  // Preview and import read the same entries. They differ only for the binary value.
  for (bool apercu : {true, false}) {
    SCOPED_TRACE(apercu ? "preview" : "import");
    auto source = Anonyme(FServeur, QStringLiteral("(uid=*)"));
    source->SetListeChamps(colonnes);
    source->SetEnApercu(apercu);
    source->InitialiserSource();
    QHash<QString, QStringList> lignes;
    // The entry is read after each step, and becomes null once the entries are exhausted.
    while (source->ProchainTupleImport()) {
      auto entree = source->GetEntreeCourante();
      ASSERT_NE(entree, nullptr);
      // Keyed by uid, the first column, because the server does not fix the order of entries.
      lignes.insert(entree->at(0), *entree);
    }
    EXPECT_EQ(source->GetEntreeCourante(), nullptr);
    ASSERT_EQ(lignes.size(), 3);
    // Columns follow the order given to SetListeChamps, and an absent attribute gives an empty
    // text.
    EXPECT_EQ(lignes.value("jdupont"), (QStringList{"jdupont", "jean.dupont@example.test", "+33 1 23 45 67 89", "1001", "", "", "",
                                                    "Jean", ""}));
    EXPECT_EQ(lignes.value("mmartin"), (QStringList{"mmartin", "", "", "", "", "", "", "Marie", "Profesora é"}));
    // The boolean is given as VRAI. The octet string is replaced by a fixed text in the preview
    // and by an empty text on import.
    EXPECT_EQ(lignes.value("pdurand"), (QStringList{"pdurand", "", "", "", "VRAI", "31/01/2024",
                                                    apercu ? "Chaine d'octets." : "", "", ""}));
  }
}

// Progres keeps the maximum given by the source, which shows how many entries it announced.
TEST_F(SourceLDAP, OwnLimitsAndAServerThatCutsTheDirectory) {
  struct Progres : public TProgressionMuette {
   public:
    Progres() : TProgressionMuette(false) {}
    void SetValeurMax(uint32_t v) override { Max = v; }
    uint32_t Max = 0;
  };
  // InitialiserSource is called on each count, so the same source is read again under a new limit.
  auto compter = [](TSourceImportLDAP& ASource) {
    ASource.InitialiserSource();
    int n = 0;
    while (ASource.ProchainTupleImport()) ++n;
    return n;
  };
  Progres progres;
  auto source = Anonyme(FServeur);
  source->SetProgression(&progres);
  // Our own limit of 2: two entries, a maximum of 2, and no cut reported, because the limit is
  // ours.
  source->SetNombreLignes(2);
  EXPECT_EQ(compter(*source), 2);
  EXPECT_EQ(progres.Max, 2u);
  EXPECT_FALSE(source->ResultatTronque());
  // 0 removes the limit: all 5 entries under the root, and the maximum follows.
  source->SetNombreLignes(0);
  EXPECT_EQ(compter(*source), 5);
  EXPECT_EQ(progres.Max, 5u);
  EXPECT_FALSE(source->ResultatTronque());

  ASSERT_NE(FServeurLimite, nullptr);
  auto coupee = Anonyme(FServeurLimite);
  // This server stops at 3 entries, and the source reports the result as cut.
  EXPECT_EQ(compter(*coupee), 3);
  EXPECT_TRUE(coupee->ResultatTronque());
  // A limit of ours below the server's 3 is reached first, so no cut is reported.
  coupee->SetNombreLignes(2);
  EXPECT_EQ(compter(*coupee), 2);
  EXPECT_FALSE(coupee->ResultatTronque());
}

TEST_F(SourceLDAP, FailuresGiveTheirMessages) {
  const QString connexion = QStringLiteral("Connexion impossible, vérifier les informations saisies.");
  // A source with a login, a password and an authority file. Each case below needs one of these.
  auto avecLogin = [](const QString& AURL, const QString& ALogin, const QString& AMotDePasse, const QString& ACA) {
    auto source = std::make_unique<TSourceImportLDAP>(ALogin, AMotDePasse, AURL, BaseLDAPEssai, QStringLiteral("(objectclass=*)"));
    source->SetFichierCA(ACA);
    return source;
  };
  QStringList classes;
  // Wrong password (over StartTLS), no server, an empty address, a login without password.
  EXPECT_EQ(Message([&] { avecLogin(FServeur->URLFenetre(), LoginJDupont, "faux", FServeur->CA)->ListerObjectClasses(classes); }),
            connexion);
  // Asks the system for a free port and then closes it, so that nothing listens at sansServeur.
  QTcpServer libre;
  ASSERT_TRUE(libre.listen(QHostAddress::LocalHost, 0));
  const QString sansServeur = QStringLiteral("LDAP://127.0.0.1:%1/").arg(libre.serverPort());
  libre.close();
  // Control case: the same call on the real server throws nothing.
  EXPECT_EQ(Message([&] { Anonyme(FServeur)->ListerObjectClasses(classes); }), QString());
  auto absent = std::make_unique<TSourceImportLDAP>(QString(), QString(), sansServeur, BaseLDAPEssai, QString());
  absent->SetConnexionAnonyme(true);
  EXPECT_EQ(Message([&] { absent->ListerObjectClasses(classes); }), connexion);
  auto vide = std::make_unique<TSourceImportLDAP>(QString(), QString(), QString(), BaseLDAPEssai, QString());
  vide->SetConnexionAnonyme(true);
  // An empty URL fails as a connection, not as an error of another kind.
  EXPECT_EQ(Message([&] { vide->ListerObjectClasses(classes); }), connexion);
  // An empty password with a login is refused like a failed connection.
  EXPECT_EQ(Message([&] { avecLogin(FServeur->URLFenetre(), LoginJDupont, QString(), FServeur->CA)->ListerObjectClasses(classes); }),
            connexion);
  // A filter the client refuses.
  auto filtre = Anonyme(FServeur, QStringLiteral("(&(objectclass=*)((uid=x)))"));
  EXPECT_EQ(Message([&] { filtre->InitialiserSource(); }), QStringLiteral("Execution de la recherche interrompue."));
}

TEST_F(SourceLDAP, APasswordGoesOnlyOverCheckedTls) {
  QStringList classes;
  // The right authority: StartTLS, then the bind as jdupont.
  auto bonne = std::make_unique<TSourceImportLDAP>(LoginJDupont, QStringLiteral("motdepasse1"), FServeur->URLFenetre(), BaseLDAPEssai,
                                                   QString());
  bonne->SetFichierCA(FServeur->CA);
  EXPECT_NO_THROW(bonne->ListerObjectClasses(classes));
  // Six classes, the same list the anonymous listing finds.
  EXPECT_EQ(classes.size(), 6);
  // Another authority: the certificate is refused, nothing is sent.
  auto autre = std::make_unique<TSourceImportLDAP>(LoginJDupont, QStringLiteral("motdepasse1"), FServeur->URLFenetre(), BaseLDAPEssai,
                                                   QString());
  // A certificate that this authority did not sign is refused, and the call throws.
  autre->SetFichierCA(FServeur->AutreCA);
  EXPECT_THROW(autre->ListerObjectClasses(classes), EErreurRechercheLDAP);
  // A server without TLS: the password is never sent in clear.
  ASSERT_NE(FServeurLimite, nullptr);
  auto clair = std::make_unique<TSourceImportLDAP>(LoginJDupont, QStringLiteral("motdepasse1"), FServeurLimite->URLFenetre(),
                                                   BaseLDAPEssai, QString());
  // Even with the right authority file, a login on the server without TLS is refused.
  clair->SetFichierCA(FServeur->CA);
  EXPECT_THROW(clair->ListerObjectClasses(classes), EErreurRechercheLDAP);
  // The lower layer is checked on its own through a connection on the plain URL with a login.
  TypeParametresAnnuaire p;
  p.URL = FServeurLimite->URL();
  p.Anonyme = false;
  p.Login = LoginJDupont;
  p.MotDePasse = QStringLiteral("motdepasse1");
  try {
    CreerConnexionAnnuaire(p)->Connecter();
    FAIL();
  } catch (const EErreurAnnuaire& e) {
    EXPECT_NE(e.Code(), 0);
    // 49 is the standard LDAP result code for invalid credentials.
    EXPECT_NE(e.Code(), 49);  // refused before any bind
  }
}

TEST_F(SourceLDAP, APreviewOfTheDirectoryThroughTheMappingGrid) {
  auto base = TViewImportExportBase::Creer<TViewImportBaseUtilisateurs>();
  base->SetTableActive(0);
  auto* import = dynamic_cast<TImport*>(base->Table());
  ASSERT_NE(import, nullptr);
  TCorrespondanceImport reference(false);
  // Each column is first declared with no target. The next lines then map the four to Login, Nom,
  // Fixe and Pwd.
  for (const char* colonne : {"uid", "sn", "telephoneNumber", "userPassword"}) reference.Associer(QString::fromUtf8(colonne), nullptr);
  reference.Associer(QStringLiteral("uid"), import->ChercherChampParNomRef(QStringLiteral("Login")));
  reference.Associer(QStringLiteral("sn"), import->ChercherChampParNomRef(QStringLiteral("Nom")));
  reference.Associer(QStringLiteral("telephoneNumber"), import->ChercherChampParNomRef(QStringLiteral("Fixe")));
  reference.Associer(QStringLiteral("userPassword"), import->ChercherChampParNomRef(QStringLiteral("Pwd")));

  auto source = Anonyme(FServeur, QStringLiteral("(uid=*)"));
  // The offered fields come from inetOrgPerson. Four of them are then chosen as columns.
  source->InitialiserListeChamps({QStringLiteral("inetOrgPerson")});
  source->SetListeChamps({"uid", "sn", "telephoneNumber", "userPassword"});
  // At most 10 rows, in preview mode, which is what the grid shows.
  source->SetNombreLignes(10);
  source->SetEnApercu(true);
  TViewImportSimulationLDAP vue;
  vue.ViewSource()->SetSource(source.get());
  TCorrespondanceImport travail(true);
  TModeleGrilleImport modele;
  modele.ActiverSelectionColonnes();
  // Row 0 of the model holds the headers, and the three entries come in rows 1 to 3.
  modele.InitialiserSourceAvecSelection(&vue, base->ViewTable(), source.get(), import, &travail, &reference);
  ASSERT_EQ(modele.Colonnes(), (QStringList{"uid", "sn", "telephoneNumber", "userPassword"}));
  ASSERT_EQ(modele.NbLignes(), 3);
  EXPECT_EQ(modele.TexteEntete(0, 0), QStringLiteral("uid"));
  // The order of entries is not fixed, so the row of jdupont is found by its uid.
  int jdupont = 0;
  for (int row = 1; row <= 3; ++row)
    if (modele.TexteCellule(0, row) == QLatin1String("jdupont")) jdupont = row;
  ASSERT_NE(jdupont, 0);
  EXPECT_EQ(modele.TexteCellule(2, jdupont), QStringLiteral("+33 1 23 45 67 89"));
  // A mapped cell with a value carries an indication that the field will be modified.
  EXPECT_TRUE(modele.Indication(2, jdupont).startsWith(QStringLiteral("Ce champ sera modifié !")));
  // userPassword is not readable anonymously: the cell is empty.
  EXPECT_EQ(modele.TexteCellule(3, jdupont), QStringLiteral("<vide>"));
  // Building the preview leaves the import outside simulation mode.
  EXPECT_FALSE(import->EnSimulation());
  // Detaches the source from the view before the locals are destroyed.
  vue.ViewSource()->SetSource(nullptr);
}

// ---- a directory larger than the server's size limit (500), over TLS from a private authority

class AnnuaireGrand : public ::testing::Test {
 protected:
  // 1200 people: more than the servers' limit of 500, and more than two pages of 500.
  static constexpr int KPersonnes = 1200;
  // Without slapd, FPagine stays null and SetUp skips. The LDIF folder lives as long as the suite,
  // because every server loads the same file.
  static void SetUpTestSuite() {
    if (!QFile::exists(QStringLiteral("/usr/sbin/slapd"))) return;
    FLdif = std::make_unique<QTemporaryDir>();
    const QString ldif = FLdif->filePath(QStringLiteral("personnes.ldif"));
    // The class testExtras only past the first thousand people: paging alone finds it.
    if (!EcrireLdifPersonnesEssai(ldif, KPersonnes, 1000)) {
      FErreur = QStringLiteral("LDIF");
      return;
    }
    // Starts one server on the shared LDIF. Failures add to FErreur, and the server is returned
    // even then, so SetUp can report the reason instead of skipping.
    const auto demarrer = [&](bool ATLS, const char* ALimites) {
      auto serveur = std::make_unique<SlapdEssai>();
      TypeOptionsSlapdEssai options;
      options.AvecTLS = ATLS;
      options.Limites = QString::fromLatin1(ALimites);
      options.Ldif = ldif;
      QString erreur;
      if (!serveur->Demarrer(options, erreur)) FErreur += erreur;
      return serveur;
    };
    // A limit of 500 for plain searches that paging passes (as a directory set up for paging).
    FPagine = demarrer(true, "size.soft=500 size.prtotal=unlimited").release();
    // The default limit, hard for paged searches too, and a server that refuses paging.
    FCoupe = demarrer(false, "500").release();
    FSansPages = demarrer(false, "size.soft=500 size.prtotal=disabled").release();
  }
  static void TearDownTestSuite() {
    delete FPagine;
    delete FCoupe;
    delete FSansPages;
    FPagine = FCoupe = FSansPages = nullptr;
    FLdif.reset();
  }
  void SetUp() override {
    if (!FPagine) {
      if (qEnvironmentVariableIsSet("REQUIRE_SLAPD")) FAIL() << "slapd absent";
      GTEST_SKIP() << "slapd absent";
    }
    ASSERT_TRUE(FErreur.isEmpty()) << FErreur.toStdString();
  }

  // Reads every person below the root; answers how many.
  static int Lire(TSourceImportLDAP& ASource) {
    ASource.InitialiserSource();
    int n = 0;
    while (ASource.ProchainTupleImport()) ++n;
    return n;
  }

  static inline SlapdEssai* FPagine = nullptr;
  static inline SlapdEssai* FCoupe = nullptr;
  static inline SlapdEssai* FSansPages = nullptr;
  static inline std::unique_ptr<QTemporaryDir> FLdif;
  static inline QString FErreur;
};

TEST_F(AnnuaireGrand, TheWholeDirectoryThroughPagesOverTlsWithALogin) {
  struct Cas {
    const char* Nom;
    QString URL;
    QString Autorite;
    bool Anonyme;
  };
  // StartTLS with an authority file, ldaps with an authority folder, and ldaps anonymous. In the
  // third case the login and password are given but not used.
  const std::vector<Cas> cas = {
      {"StartTLS, autorite en fichier", FPagine->URLFenetre(), FPagine->CA, false},
      {"ldaps, autorite en dossier", FPagine->URLTLS() + u'/', FPagine->DossierCA, false},
      {"ldaps, anonyme", FPagine->URLTLS() + u'/', FPagine->CA, true},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    // The filter keeps the generated people, whose uid begins with u.
    TSourceImportLDAP source(LoginJDupont, QStringLiteral("motdepasse1"), c.URL, BaseLDAPEssai, QStringLiteral("(uid=u*)"));
    source.SetConnexionAnonyme(c.Anonyme);
    source.SetFichierCA(c.Autorite);
    QStringList classes;
    ASSERT_NO_THROW(source.ListerObjectClasses(classes));
    // testExtras exists only past the first thousand people, so listing it requires reading past
    // the limit of 500.
    EXPECT_TRUE(classes.contains(QStringLiteral("testExtras"))) << classes.join(u',').toStdString();
    EXPECT_EQ(Lire(source), KPersonnes);
    EXPECT_FALSE(source.ResultatTronque());
    // 1200 entries in pages of at most 500 take at least 500 + 500 + 200, that is three pages.
    EXPECT_GE(source.PagesLues(), 3);
  }
  // A limit of ours beyond the server's: paged too, and no cut.
  auto limitee = Anonyme(FPagine, QStringLiteral("(uid=u*)"));
  // 700 is beyond the server's 500, so reaching it takes pages too, and our limit is not reported
  // as a cut.
  limitee->SetNombreLignes(700);
  EXPECT_EQ(Lire(*limitee), 700);
  EXPECT_FALSE(limitee->ResultatTronque());
  // The system's authorities do not know the private one: no connection.
  TSourceImportLDAP inconnue(LoginJDupont, QStringLiteral("motdepasse1"), FPagine->URLTLS() + u'/', BaseLDAPEssai, QString());
  QStringList classes;
  EXPECT_THROW(inconnue.ListerObjectClasses(classes), EErreurRechercheLDAP);
  TSourceImportLDAP autre(LoginJDupont, QStringLiteral("motdepasse1"), FPagine->URLTLS() + u'/', BaseLDAPEssai, QString());
  autre.SetFichierCA(FPagine->AutreCA);
  EXPECT_THROW(autre.ListerObjectClasses(classes), EErreurRechercheLDAP);
}

TEST_F(AnnuaireGrand, WherePagingCannotPassTheLimitTheCutIsReported) {
  // One server has a hard limit that paging cannot pass, and the other refuses paging. Both give
  // 500 entries and report the cut.
  for (SlapdEssai* serveur : {FCoupe, FSansPages}) {
    ASSERT_NE(serveur, nullptr);
    auto source = Anonyme(serveur, QStringLiteral("(uid=u*)"));
    EXPECT_EQ(Lire(*source), 500);
    EXPECT_TRUE(source->ResultatTronque());
    // A limit of ours is no cut; the server's below a limit of ours is one.
    source->SetNombreLignes(10);
    EXPECT_EQ(Lire(*source), 10);
    EXPECT_FALSE(source->ResultatTronque());
    // The server's 500 comes before our 700, so the result is reported as cut.
    source->SetNombreLignes(700);
    EXPECT_EQ(Lire(*source), 500);
    EXPECT_TRUE(source->ResultatTronque());
  }
}

// ---- the preview view's options (no server needed)

TEST(VueSimulationLDAP, OptionsPasswordBlobAndQueries) {
  // Registers a collector as this test's message stack and unregisters it at the end, as the
  // fixture of the format tests does.
  TRef<IGestionMessageSimple> messages(Creer<MessagesEssai>());
  TSingletonDictionnaireExtensions::AjouterExtension(
      IPileGestionMessageSimple::IID,
      TRef<IPileGestionMessageSimple>(Creer<TPileGestionMessageSimple>(TRef<IGestionMessageSimple>(messages.get()))));
  const auto& vus = static_cast<MessagesEssai*>(messages.get())->Messages;

  TViewImportSimulationLDAP vue;
  EXPECT_EQ(vue.FormatImport(), tsiLDAP);
  TViewSourceImportLDAP& s = *vue.ViewSourceLDAP();
  // The view's fields are filled directly, as the dialog would fill them.
  s.FURLServeur = QStringLiteral("LDAP://srv/");
  s.FRacine = BaseLDAPEssai;
  s.FLogin = LoginJDupont;
  s.FAnonyme = false;
  s.FMemoPwd = true;
  // A password of twelve characters, the longest that can be remembered.
  s.FPwd = QStringLiteral("douze-signes");
  s.FObjet = QStringList{"inetOrgPerson", "posixAccount"};
  s.FFiltre = QStringLiteral("uid=j*");
  TProprietes general;
  vue.EcrireOptions(general);
  // The password is stored as a 28-byte blob.
  EXPECT_EQ(general.GetBlob(QStringLiteral("PWD")).size(), 28);
  // "d\0o\0u" is the start of the password in UTF-16LE. The blob must not contain it, so the
  // password is not stored as plain text.
  EXPECT_FALSE(general.GetBlob(QStringLiteral("PWD")).contains(QByteArray("d\0o\0u", 5)));
  TProprietes racine;
  // Object classes are written one per key, OBJET_Users_ followed by the index. The second class
  // is at index 1.
  vue.EcrireOptionsTable(racine, QStringLiteral("Users"));
  EXPECT_EQ(racine.Get(QStringLiteral("REQUETES.OBJET_Users_1"), QString()), QStringLiteral("posixAccount"));
  EXPECT_EQ(racine.Get(QStringLiteral("REQUETES.FILTRE_Users"), QString()), QStringLiteral("uid=j*"));

  TViewImportSimulationLDAP relue;
  relue.LireOptions(general);
  relue.LireOptionsTable(racine, QStringLiteral("Users"));
  TViewSourceImportLDAP& r = *relue.ViewSourceLDAP();
  EXPECT_EQ(r.FPwd, QStringLiteral("douze-signes"));
  EXPECT_FALSE(r.FAnonyme);
  EXPECT_EQ(r.FLogin, LoginJDupont);
  EXPECT_EQ(r.FObjet, s.FObjet);
  EXPECT_EQ(r.FFiltre, QStringLiteral("uid=j*"));
  EXPECT_TRUE(vus.isEmpty());

  // Not remembered: any blob is ignored on reading, and none is left on writing.
  general.Affecter(QStringLiteral("MEMORISERMDP"), TypeValeurProp(false));
  relue.LireOptions(general);
  EXPECT_TRUE(r.FPwd.isEmpty());
  s.FMemoPwd = false;
  vue.EcrireOptions(general);
  EXPECT_FALSE(general.ProprieteExiste(QStringLiteral("PWD")));
  // Too long for the blob: not remembered, and said.
  s.FMemoPwd = true;
  s.FPwd = QStringLiteral("treize-signes");
  vue.EcrireOptions(general);
  EXPECT_FALSE(general.ProprieteExiste(QStringLiteral("PWD")));
  ASSERT_EQ(vus.size(), 1);
  EXPECT_EQ(vus.front(), QStringLiteral("Le mot de passe compte plus de 12 caractères : il ne peut pas être mémorisé."));
  // An empty one writes nothing; defaults when nothing is stored.
  s.FPwd.clear();
  vue.EcrireOptions(general);
  EXPECT_FALSE(general.ProprieteExiste(QStringLiteral("PWD")));
  TViewImportSimulationLDAP neuve;
  // With no stored options, the connection defaults to anonymous.
  neuve.LireOptions(TProprietes());
  EXPECT_TRUE(neuve.ViewSourceLDAP()->FAnonyme);
  TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
}

}  // namespace
