// The update check's core: the version rule, and the question, the answer and the download against
// a stand-in service on loopback (Python), packages signed in the test with a key of its own.

#include "controleur_essai.h"
#include "chemins.h"
#include "dictionnaire_extensions.h"
#include "information_application.h"
#include "mise_a_jour_automatique.h"
#include "options_declarees.h"
#include "registre_windows.h"
#include "service_maj_essai.h"
#include "variable_environnement_essai.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QtEndian>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <gtest/gtest.h>

namespace {

TEST(MiseAJourAutomatique, EstMiseAJourNecessaire) {
  const TypeVersion v10{10, 0, 5, 3};
  const struct {
    TypeVersion Disponible;
    uint8_t Options;
    const char* Code;
    const char* Produit;
    int Attendu;  // 1 true, 0 false, 2 not produced, 3 version check
  } cas[] = {
      {TypeVersion{10, 0, 6, 0}, MajOR_VersionSuperieure, "CONTROLEUR", "ORBALIS", 1},
      {TypeVersion(), MajOR_VersionSuperieure, "CONTROLEUR", "ORBALIS", 0},
      {TypeVersion{10, 0, 5, 3}, MajOR_VersionSuperieure, "CONTROLEUR", "ORBALIS", 0},
      {TypeVersion{10, 0, 5, 3}, MajOR_VersionExacte, "CLIENT", "ORBALIS", 0},
      {TypeVersion{10, 0, 5, 3}, MajOR_VersionExacte, "SERVEUR", "ORBALIS", 0},
      {TypeVersion{10, 0, 5, 3}, MajOR_VersionExacte, "SERVEUR", "AUTRE", 3},
      {TypeVersion{10, 0, 5, 3}, MajOR_VersionExacte, "CONTROLEUR", "ORBALIS", 3},
      {TypeVersion{10, 0, 5, 2}, MajOR_VersionSuperieure, "CONTROLEUR", "ORBALIS", 2},
      {TypeVersion{9, 9}, MajOR_VersionExacte, "CLIENT", "ORBALIS", 2},
  };
  for (const auto& c : cas) {
    const QString code = QString::fromLatin1(c.Code), produit = QString::fromLatin1(c.Produit);
    // The trace names the available version and component, so a failing row can be told apart in
    // the loop output.
    const std::string trace = c.Disponible.EnChaine().toStdString() + " " + c.Code;
    switch (c.Attendu) {
      case 0:
      case 1:
        // Rows 0 and 1 must return normally, and the boolean is compared with whether the row
        // expects 1.
        EXPECT_EQ(EstMiseAJourNecessaire(v10, c.Disponible, c.Options, code, produit), c.Attendu == 1) << trace;
        break;
      case 2:
        try {
          EstMiseAJourNecessaire(v10, c.Disponible, c.Options, code, produit);
          // Reaching this point means no exception was thrown, which is itself the failure for a
          // row expecting one.
          ADD_FAILURE() << trace;
        } catch (const EExceptionControleVersionNonProduite& e) {
          // Only the tail is checked: it must end with the running version in parentheses, here
          // 10.0.5.3.
          EXPECT_TRUE(e.Message().endsWith(
              QStringLiteral("\r\nVous executez une version qui n'a pas été produite ! ( 10.0.5.3 ) ")));
        }
        break;
      default:
        // The not-produced exception is caught first. A row expecting the plain version-check
        // error therefore fails if it gets that narrower error instead.
        try {
          EstMiseAJourNecessaire(v10, c.Disponible, c.Options, code, produit);
          ADD_FAILURE() << trace;
        } catch (const EExceptionControleVersionNonProduite&) {
          ADD_FAILURE() << trace;
        } catch (const EExceptionControleVersion& e) {
          // The full message is checked: the generic first sentence, a blank line, then the
          // version-check reason.
          EXPECT_EQ(e.Message(), QStringLiteral("Une erreur est survenue pendant la mise à jour du logiciel.\r\n\r\n"
                                                "Probleme de contrôle de version avant Mise à Jour du logiciel"));
        }
    }
  }
}

// Members are built in declaration order before SetUp runs. FClePrecedente therefore holds the
// update key in force before the test key replaces it, and TearDown puts that key back.
class MiseAJourAutomatiqueService : public ::testing::Test {
 protected:
  // The public half of this test's own key becomes the key downloads are checked against, so only
  // packages signed by FCle pass.
  void SetUp() override { DefinirClePubliqueMiseAJour(FCle.Publique); }
  void TearDown() override { DefinirClePubliqueMiseAJour(FClePrecedente); }
  // The answer document points the download at AUrl. SousRelease is deliberately non-numeric
  // ("x"); the test below expects it to come back as 0, giving 10.0.6.0.
  QString Reponse(const QString& AUrl) const {
    return QStringLiteral("<MiseAJour><URLDetailMAJ>https://velmora.invalid/notes</URLDetailMAJ><URL>%1</URL>"
                          "<VersionCommerciale>Orbalis 2027</VersionCommerciale><Version>10</Version>"
                          "<SousVersion>0</SousVersion><Release>6</Release><SousRelease>x</SousRelease>"
                          "<DateMAJ>01/02/2027</DateMAJ></MiseAJour>")
        .arg(AUrl);
  }

  TServiceMajEssai FService;
  TCleEssaiMaj FCle;
  QByteArray FClePrecedente = ClePubliqueMiseAJour();
  QTemporaryDir FDonnees;
};

TEST_F(MiseAJourAutomatiqueService, QuestionReponseEtPaquetSigneConserve) {
  // The service will answer the question with a document whose URL names paquet.deb on the same
  // loopback service.
  FService.Repondre(Reponse(FService.Adresse(QStringLiteral("paquet.deb"))));
  // The 30-character sentence repeated 1000 times gives a 30 000-byte package, so the file
  // compared after download is more than a few bytes.
  const QByteArray paquet = QByteArray("paquet de la version 10.0.6.0 ").repeated(1000);
  FService.Ecrire(QStringLiteral("fichiers/paquet.deb"), paquet);
  // The signature sits beside the package under the same name plus ".sig", signed with the key
  // installed in SetUp.
  FService.Ecrire(QStringLiteral("fichiers/paquet.deb.sig"), FCle.Signer(paquet));

  // The constructor takes the service's question address, true, the higher-version rule and the
  // running version 10.0.5.3.
  TMAJAuto maj(FService.Adresse(QStringLiteral("soapInfos.php")), true, MajOR_VersionSuperieure, TypeVersion{10, 0, 5, 3});
  maj.DemanderUrlMaj(QStringLiteral("ORBALIS"), QStringLiteral("CONTROLEUR"), QStringLiteral("IT"));
  // The question as the service reads it.
  QDomDocument enveloppe;
  // The service stores the request body it received as demande.xml; it is parsed with namespaces
  // on, as a SOAP envelope.
  ASSERT_TRUE(enveloppe.setContent(FService.Lire(QStringLiteral("demande.xml")), true));
  QDomDocument demande;
  // The inner request travels as text inside the envelope's second element named Demande, so that
  // text is parsed again as its own document.
  ASSERT_TRUE(demande.setContent(enveloppe.elementsByTagName(QStringLiteral("Demande")).at(1).toElement().text()));
  QStringList enfants;
  for (QDomElement e = demande.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
    enfants << e.tagName() + QLatin1Char('=') + e.text();
  EXPECT_EQ(demande.documentElement().tagName(), QStringLiteral("DemandeUrlMaj"));
  EXPECT_EQ(enfants, (QStringList{"Produit=ORBALIS", "Composant=CONTROLEUR", "Langue=it", "Version=10", "SousVersion=0",
                                  "Release=5", "SousRelease=3", "MagicKey=Qx7mLp2RkV9sNd4HwZ8cTf3GbY6jAe5U", "Test=true"}));
  // The service also records the SOAPAction header; its value includes the surrounding double
  // quotes.
  EXPECT_EQ(FService.Lire(QStringLiteral("soapaction.txt")),
            "\"urn:InfosDynamiques-InfosDynamiquesPort#DemanderURLMiseAJour\"");

  const TypeReponseMiseAJour& r = maj.Reponse();
  EXPECT_EQ(r.VersionCommerciale, QStringLiteral("Orbalis 2027"));
  // The "x" given for SousRelease comes back as 0, so the parsed version is 10.0.6.0.
  EXPECT_EQ(r.Version, (TypeVersion{10, 0, 6, 0}));
  EXPECT_EQ(r.DateMAJ, QStringLiteral("01/02/2027"));
  EXPECT_TRUE(maj.EstMiseAJourNecessaire(TypeVersion{10, 0, 5, 3}, QStringLiteral("CONTROLEUR"), QStringLiteral("ORBALIS")));

  const QString dossier = FDonnees.filePath(QStringLiteral("MisesAJour"));
  // The folder does not exist yet inside the fresh temporary directory, so the download has to
  // create it.
  const QString fichier = maj.TelechargeLaVersion(dossier);
  // The stored name starts with "Setup_{" but keeps the package's ".deb" extension.
  EXPECT_TRUE(QFileInfo(fichier).fileName().startsWith(QStringLiteral("Setup_{")));
  EXPECT_TRUE(fichier.endsWith(QStringLiteral(".deb")));
  QFile f(fichier);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), paquet);
  // Masking out the owner and user read/write bits must leave nothing, so no other permission bit
  // may be set on the file.
  EXPECT_EQ(QFileInfo(fichier).permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                                 QFileDevice::WriteUser),
            0);
  // The download folder must be unreadable by group and others.
  EXPECT_EQ(QFileInfo(dossier).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
  EXPECT_FALSE(QFileInfo(fichier).isExecutable());
}

TEST_F(MiseAJourAutomatiqueService, PaquetRefuse) {
  const QByteArray paquet("paquet");
  // The package served differs by one trailing byte from what was signed, so its signature cannot
  // match.
  FService.Ecrire(QStringLiteral("fichiers/mauvais.deb"), paquet + "!");
  FService.Ecrire(QStringLiteral("fichiers/mauvais.deb.sig"), FCle.Signer(paquet));
  FService.Ecrire(QStringLiteral("fichiers/sanssig.deb"), paquet);
  // A second, separately generated key signs autrecle.deb; its signature is genuine but does not
  // match the installed public key.
  TCleEssaiMaj autre;
  FService.Ecrire(QStringLiteral("fichiers/autrecle.deb"), paquet);
  FService.Ecrire(QStringLiteral("fichiers/autrecle.deb.sig"), autre.Signer(paquet));
  const struct {
    const char* Fichier;
    QString Debut;
  } cas[] = {
      {"mauvais.deb", QStringLiteral("La signature de la mise à jour téléchargée n'est pas valide")},
      {"autrecle.deb", QStringLiteral("La signature de la mise à jour téléchargée n'est pas valide")},
      {"sanssig.deb", QStringLiteral("Accès au serveur de mise à jour impossible!\r\n")},
      {"absent.deb", QStringLiteral("Accès au serveur de mise à jour impossible!\r\n")},
  };
  const QString dossier = FDonnees.filePath(QStringLiteral("MisesAJour"));
  for (const auto& c : cas) {
    FService.Repondre(Reponse(FService.Adresse(QString::fromLatin1(c.Fichier))));
    // Each case builds a fresh TMAJAuto after the service's answer has been changed to point at
    // that case's file.
    TMAJAuto maj(FService.Adresse(QStringLiteral("soapInfos.php")), true, MajOR_VersionSuperieure, TypeVersion{10});
    maj.DemanderUrlMaj(QStringLiteral("ORBALIS"), QStringLiteral("CONTROLEUR"), QStringLiteral("it"));
    try {
      maj.TelechargeLaVersion(dossier);
      ADD_FAILURE() << c.Fichier;
    } catch (const EExceptionMiseAJour& e) {
      EXPECT_TRUE(e.Message().startsWith(c.Debut)) << c.Fichier << " " << e.Message().toStdString();
    }
    // After each refusal the download folder must hold no files, so a refused package is never
    // left on disk.
    EXPECT_TRUE(QDir(dossier).entryList(QDir::Files).isEmpty()) << c.Fichier;
  }
  // Outside the test address, plain http is refused before anything is sent.
  TMAJAuto production(FService.Adresse(QStringLiteral("soapInfos.php")), false, 0, TypeVersion{10});
  // The false second argument is what makes the plain-http loopback address unacceptable here.
  try {
    production.DemanderUrlMaj(QStringLiteral("ORBALIS"), QStringLiteral("CONTROLEUR"), QStringLiteral("it"));
    ADD_FAILURE();
  } catch (const EExceptionMauvaiseConnection& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("n'est pas une adresse https"))) << e.Message().toStdString();
  }
}

TEST_F(MiseAJourAutomatiqueService, ReponsesDuService) {
  // Options 0 and running version 10 are used; the same object is reused across several answers.
  TMAJAuto maj(FService.Adresse(QStringLiteral("soapInfos.php")), true, 0, TypeVersion{10});
  // Another document element: no version; an empty answer: nothing available.
  for (const QString& r : {QStringLiteral("<Autre><Version>11</Version></Autre>"), QString()}) {
    FService.Repondre(r);
    maj.DemanderUrlMaj(QStringLiteral("ORBALIS"), QStringLiteral("CONTROLEUR"), QStringLiteral("it"));
    EXPECT_TRUE(maj.Reponse().Version.Numeros.empty());
    // An empty available version never calls for an update, even with empty code and product.
    EXPECT_FALSE(EstMiseAJourNecessaire(TypeVersion{10}, maj.Reponse().Version, 0, {}, {}));
  }
  // A truncated document is a parse failure and raises EExceptionReceptionXml rather than yielding
  // an empty answer.
  FService.Repondre(QStringLiteral("<MiseAJour><Version>"));
  EXPECT_THROW(maj.DemanderUrlMaj(QStringLiteral("ORBALIS"), QStringLiteral("CONTROLEUR"), QStringLiteral("it")),
               EExceptionReceptionXml);
  // The service is made to answer with HTTP status 500 and a SOAP fault body.
  FService.Ecrire(QStringLiteral("statut_soap"), "500");
  FService.Ecrire(QStringLiteral("reponse_soap.xml"),
                  "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
                  "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>Cl\xc3\xa9 refus\xc3\xa9"
                  "e</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>");
  try {
    maj.DemanderUrlMaj(QStringLiteral("ORBALIS"), QStringLiteral("CONTROLEUR"), QStringLiteral("it"));
    ADD_FAILURE();
  } catch (const EExceptionMiseAJour& e) {
    // The fault's faultstring, decoded as UTF-8, ends up after "Message du serveur : " under the
    // generic first sentence.
    EXPECT_EQ(e.Message(), QStringLiteral("Une erreur est survenue pendant la mise à jour du logiciel.\r\n\r\n"
                                          "Message du serveur : Clé refusée"));
  }
  // Nobody listening.
  TMAJAuto muet(QStringLiteral("http://127.0.0.1:1/soapInfos.php"), true, 0, TypeVersion{10});
  // Nothing listens on port 1 on loopback, so the refused connection must raise
  // EExceptionMauvaiseConnection.
  EXPECT_THROW(muet.DemanderUrlMaj(QStringLiteral("ORBALIS"), QStringLiteral("CONTROLEUR"), QStringLiteral("it")),
               EExceptionMauvaiseConnection);
}

// The value of a name under a key of a registry root ("" when absent).
QString ValeurRegistreEssai(plateforme::RacineRegistre ARacine, const QString& ACle, const QString& ANom) {
  plateforme::TypeValeurBrute v;
  // A non-zero result from the read means the value is absent or unreadable, which yields an empty
  // string.
  if (plateforme::LireValeurRegistre(ARacine, ACle, ANom, v) != 0) return QString();
  // The raw bytes are taken as UTF-16 units, two bytes each. Everything from the first NUL onward
  // is cut, so a stored "0" comes back as "0" whether or not a terminator follows it.
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(v.Octets.constData()), v.Octets.size() / 2)
      .section(QChar(0), 0, 0);
}

// The switch lives under the application's Session key (the one the toolkit's Session values use:
// the version's application name and its first two numbers), written to the machine's root and
// read there first, then in the user's; a value left under the former key is taken over once.
TEST(MiseAJourAutomatique, InterrupteurDeSession) {
  // Both registry roots are redirected into this temporary folder through environment variables,
  // so the test never touches the real ones.
  QTemporaryDir registre;
  TVariableEnvironnementEssai utilisateur("ORB_REGISTRE_UTILISATEUR", registre.filePath(QStringLiteral("u")).toUtf8());
  TVariableEnvironnementEssai machine("ORB_REGISTRE_MACHINE", registre.filePath(QStringLiteral("m")).toUtf8());
  DeclarerControleurEssai(TypeVersion{10, 0, 5, 3});
  // The destructor removes the application-information extension registered by
  // DeclarerControleurEssai, even when an ASSERT ends the test early.
  struct TRetrait {
    ~TRetrait() { TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID); }
  } retrait;
  const QString app = QStringLiteral("Orbalis Contrôleur");
  // The key embeds the application name and "10.0", the first two numbers of the declared
  // 10.0.5.3.
  const QString session = QStringLiteral("Software\\Velmora\\Orbalis Contrôleur\\10.0\\Session");
  const QString ancienne = QStringLiteral("\\Software\\Velmora\\Orbalis Contrôleur\\Session");
  const QString nom = QStringLiteral("MAJ Automatique");
  using plateforme::RacineRegistre;
  // With nothing stored yet, the switch reads as on.
  EXPECT_TRUE(EstMAJAutoActive(app));
  SetMAJAutoActive(app, false);
  EXPECT_FALSE(EstMAJAutoActive(app));
  // Turning the switch off stores the string "0" under the machine root.
  EXPECT_EQ(ValeurRegistreEssai(RacineRegistre::Machine, session, nom), QStringLiteral("0"));
  EXPECT_EQ(ValeurRegistreEssai(RacineRegistre::Utilisateur, ancienne, nom), QString());
  // The toggle flips the current state, and the machine value becomes "1".
  BasculerMAJAuto(app);
  EXPECT_TRUE(EstMAJAutoActive(app));
  EXPECT_EQ(ValeurRegistreEssai(RacineRegistre::Machine, session, nom), QStringLiteral("1"));
  // Read from the user's root when the machine's has none.
  ASSERT_EQ(plateforme::SupprimerValeurRegistre(RacineRegistre::Machine, session, nom), 0);
  const auto ecrire = [](RacineRegistre ARacine, const QString& ACle, const QString& AValeur) {
    // Each UTF-16 unit is written as two little-endian bytes with no terminator; for example, "0"
    // becomes the two bytes 0x30, 0x00.
    QByteArray octets(AValeur.size() * 2, '\0');
    qToLittleEndian<char16_t>(AValeur.utf16(), AValeur.size(), octets.data());
    // An ASSERT inside the lambda returns only from the lambda, not from the test.
    ASSERT_EQ(plateforme::CreerCleRegistre(ARacine, ACle), 0);
    ASSERT_EQ(plateforme::EcrireValeurRegistre(ARacine, ACle, QStringLiteral("MAJ Automatique"),
                                               {plateforme::TypeValeurRegistre::Chaine, octets}),
              0);
  };
  ecrire(RacineRegistre::Utilisateur, session, QStringLiteral("0"));
  EXPECT_FALSE(EstMAJAutoActive(app));
  ASSERT_EQ(plateforme::SupprimerValeurRegistre(RacineRegistre::Utilisateur, session, nom), 0);

  // The former key's value is taken over once, then that key no longer counts.
  ecrire(RacineRegistre::Utilisateur, ancienne, QStringLiteral("0"));
  // Reading picks up the value left under the former key.
  EXPECT_FALSE(EstMAJAutoActive(app));
  // That value is copied to the machine root's Session key.
  EXPECT_EQ(ValeurRegistreEssai(RacineRegistre::Machine, session, nom), QStringLiteral("0"));
  // The former key's value is then removed, so it is taken over only once.
  EXPECT_EQ(ValeurRegistreEssai(RacineRegistre::Utilisateur, ancienne, nom), QString());
  SetMAJAutoActive(app, true);
  EXPECT_TRUE(EstMAJAutoActive(app));

  // A machine root that cannot be written: the user's root keeps the choice.
  TVariableEnvironnementEssai bloquee("ORB_REGISTRE_MACHINE", QFile::encodeName(QCoreApplication::applicationFilePath()) + "/m");
  SetMAJAutoActive(app, false);
  EXPECT_FALSE(EstMAJAutoActive(app));
  // The write falls back to the user root, which now holds "0".
  EXPECT_EQ(ValeurRegistreEssai(RacineRegistre::Utilisateur, session, nom), QStringLiteral("0"));
}

TEST_F(MiseAJourAutomatiqueService, DiagnosticDeConnexion) {
  // The service's own port is taken from its address, so one case can target a port where
  // something is actually listening.
  const int port = QUrl(FService.Adresse(QString())).port();
  const QString premiere = QStringLiteral("Une erreur est survenue pendant la mise à jour du logiciel.");
  const struct {
    bool Connecte;
    QString Hote;
    int Port;
    QString Attendu;
  } cas[] = {
      {false, QStringLiteral("127.0.0.1"), port, QStringLiteral("Vous n'êtes pas connecté à Internet.")},
      {true, QStringLiteral("127.0.0.1"), port, premiere},
      {true, QStringLiteral("127.0.0.1"), 1, LireChaine(MAJAutomatique_RS_SiteVelmoraInaccessible)},
      {true, QStringLiteral("maj.nulle-part.invalid"), 443,
       QStringLiteral("Votre serveur DNS ne connaît pas l'adresse maj.nulle-part.invalid.\r\nVeuillez contacter votre "
                      "administrateur réseau.")},
  };
  // Not being connected wins over everything else. A reachable host and port give only the generic
  // sentence, while a closed port gives the site-unreachable resource text. An unresolvable name
  // gives the DNS message naming that host.
  for (const auto& c : cas) {
    EXPECT_EQ(DiagnostiquerConnexionMaj(c.Connecte, c.Hote, uint16_t(c.Port), QString()), c.Attendu) << c.Hote.toStdString();
  }
  // A non-empty detail is appended after a blank line and "Détails : ", followed by a line break.
  EXPECT_EQ(DiagnostiquerConnexionMaj(true, QStringLiteral("127.0.0.1"), uint16_t(port), QStringLiteral("délai dépassé")),
            premiere + QStringLiteral("\r\n\r\nDétails : \r\ndélai dépassé"));
}

class MiseAJourAutomatiqueCommande : public MiseAJourAutomatiqueService {
 protected:
  // The base SetUp runs first so the test key is in place before the common options are pointed at
  // the loopback service.
  void SetUp() override {
    MiseAJourAutomatiqueService::SetUp();
    DeclarerControleurEssai(TypeVersion{10, 0, 5, 3});
    // The common options are saved before being changed, and TearDown restores them.
    FOptions = OptionsCommunProduits().majautoserviceweb;
    OptionsCommunProduits().majautoserviceweb.urltestactive = true;
    OptionsCommunProduits().majautoserviceweb.urltest = FService.Adresse(QStringLiteral("soapInfos.php"));
    // Only messages flagged as errors are recorded, so FMessages lists failures alone.
    FInterlocuteur.Message = [this](const QString& ATexte, bool AErreur) {
      if (AErreur) FMessages << ATexte;
    };
    // The form callback records the label and starts the download only when an update is
    // available. It clears AlerteMaj and accepts the form.
    FInterlocuteur.Fiche = [this](TypeFicheMaj& AFiche, const std::function<QString()>& ATelecharger) {
      FFiches << AFiche.LabelVersionDisponible;
      if (AFiche.MiseAJourDisponible) ATelecharger();
      AFiche.AlerteMaj = false;
      return true;
    };
    FInterlocuteur.PaquetDisponible = [this](const QString& AFichier) { FPaquets << AFichier; };
    // Every host is reported reachable, so connection diagnosis never depends on the real network.
    FInterlocuteur.HoteJoignable = [](const QString&) { return true; };
  }
  // TearDown undoes the steps in reverse order: options, then the extension, then the key via the
  // base TearDown.
  void TearDown() override {
    OptionsCommunProduits().majautoserviceweb = FOptions;
    TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
    MiseAJourAutomatiqueService::TearDown();
  }
  void Disponible(const TypeVersion& AVersion, const QString& AFichier) { FService.Offrir(AVersion, AFichier); }
  // ALancement marks a start-up run as opposed to one from the menu; only start-up runs are
  // skipped when the switch is off.
  bool Lancer(bool ALancement) {
    return MAJAuto(true, ALancement, MajOR_VersionSuperieure, TypeVersion{10, 0, 5, 3},
                   QStringLiteral(ORB_SOURCE_DIR), FInterlocuteur);
  }

  QTemporaryDir FRegistre;
  // These members are built after the base's FDonnees, so XDG_DATA_HOME can point into that
  // existing temporary folder.
  TVariableEnvironnementEssai FRacine{"ORB_REGISTRE_UTILISATEUR", FRegistre.filePath(QStringLiteral("u")).toUtf8()};
  TVariableEnvironnementEssai FRacineMachine{"ORB_REGISTRE_MACHINE", FRegistre.filePath(QStringLiteral("m")).toUtf8()};
  TVariableEnvironnementEssai FXdg{"XDG_DATA_HOME", FDonnees.path().toUtf8()};
  decltype(TypeOptionsCommunProduits::majautoserviceweb) FOptions;
  TypeInterlocuteurMaj FInterlocuteur;
  QStringList FMessages, FFiches, FPaquets;
};

TEST_F(MiseAJourAutomatiqueCommande, DepuisLeMenuPaquetVerifieRemisAlAdministrateur) {
  // The run does nothing unless the given folder is on a fixed disk, so the test stops here if the
  // source folder is not on one.
  ASSERT_NE(TVmPartition::GetVolumeInformation(QStringLiteral(ORB_SOURCE_DIR)), 0u) << "source folder not on a fixed disk";
  const QByteArray paquet("paquet 10.0.6.0");
  FService.Ecrire(QStringLiteral("fichiers/p.deb"), paquet);
  FService.Ecrire(QStringLiteral("fichiers/p.deb.sig"), FCle.Signer(paquet));
  Disponible(TypeVersion{10, 0, 6, 0}, QStringLiteral("p.deb"));
  EXPECT_TRUE(Lancer(false));
  EXPECT_EQ(FFiches, QStringList{QStringLiteral("Nouvelle mise à jour disponible : Orbalis 2027  0.6.0")});
  ASSERT_EQ(FPaquets.size(), 1);
  // The handed-over package lies under XDG_DATA_HOME, which points into FDonnees.
  EXPECT_TRUE(FPaquets[0].startsWith(FDonnees.path()));
  // After the form callback cleared AlerteMaj, the switch reads off.
  EXPECT_FALSE(EstMAJAutoActive(QStringLiteral("Orbalis Contrôleur")));
  EXPECT_TRUE(FMessages.isEmpty()) << FMessages.join(u'|').toStdString();

  // Refused by the server: shown, nothing handed over.
  Disponible(TypeVersion{10, 0, 6, 0}, QStringLiteral("absent.deb"));
  EXPECT_FALSE(Lancer(false));
  ASSERT_EQ(FMessages.size(), 1);
  EXPECT_TRUE(FMessages[0].startsWith(QStringLiteral("Accès au serveur de mise à jour impossible!")));
  // The refused download adds no new package, so the count stays at the one from the first run.
  EXPECT_EQ(FPaquets.size(), 1);
}

TEST_F(MiseAJourAutomatiqueCommande, MemeVersionVersionInferieureEtInterrupteur) {
  Disponible(TypeVersion{10, 0, 5, 3}, QStringLiteral("p.deb"));
  // At start-up an equal version shows no form and returns false.
  EXPECT_FALSE(Lancer(true));
  EXPECT_TRUE(FFiches.isEmpty());
  // From the menu the same equal version shows a form telling the user the versions already match.
  EXPECT_FALSE(Lancer(false));
  ASSERT_EQ(FFiches.size(), 1);
  EXPECT_EQ(FFiches[0], QStringLiteral("Cette application est bien dans la même version que les autres "
                                       "applications :  ORBALIS 2012  0.5.3.\r\n"
                                       "Une mise à jour plus récente est peut-être disponible sur le site VELMORA."));
  // A lower version: silent.
  Disponible(TypeVersion{10, 0, 5, 2}, QStringLiteral("p.deb"));
  // A lower available version shows no form and no error.
  EXPECT_FALSE(Lancer(false));
  EXPECT_EQ(FFiches.size(), 1);
  EXPECT_TRUE(FMessages.isEmpty());
  // The switch off: nothing asked at start-up.
  SetMAJAutoActive(QStringLiteral("Orbalis Contrôleur"), false);
  const QByteArray avant = FService.Lire(QStringLiteral("demande.xml"));
  // A marker overwrites the stored request; if it survives the next run, no request was sent.
  FService.Ecrire(QStringLiteral("demande.xml"), "aucune");
  EXPECT_FALSE(Lancer(true));
  EXPECT_EQ(FService.Lire(QStringLiteral("demande.xml")), "aucune");
  // The earlier runs did send a request, so the marker check is meaningful.
  EXPECT_FALSE(avant.isEmpty());
  // Not authorised, or a folder that is not on a fixed disk: nothing.
  SetMAJAutoActive(QStringLiteral("Orbalis Contrôleur"), true);
  // With authorisation false, nothing is asked.
  EXPECT_FALSE(MAJAuto(false, false, 0, TypeVersion{10}, QStringLiteral(ORB_SOURCE_DIR), FInterlocuteur));
  // An empty folder is not on a fixed disk, so nothing is asked either.
  EXPECT_FALSE(MAJAuto(true, false, 0, TypeVersion{10}, QString(), FInterlocuteur));
  EXPECT_EQ(FService.Lire(QStringLiteral("demande.xml")), "aucune");
}

// The question names the distribution country the application information gives, whatever it is.
TEST_F(MiseAJourAutomatiqueCommande, LaQuestionDonneLePaysDeDistribution) {
  class TInformationBelgique : public TInformationControleurEssai {
   public:
    using TInformationControleurEssai::TInformationControleurEssai;
    // Only the country code is changed; everything else comes from the test controller's
    // information.
    QString GetCodePays() const override { return QStringLiteral("be"); }

   protected:
    ~TInformationBelgique() override = default;
  };
  // The lambda reads back the Langue field of the last request, or an empty string if either
  // document fails to parse.
  const auto langue = [this] {
    QDomDocument enveloppe;
    if (!enveloppe.setContent(FService.Lire(QStringLiteral("demande.xml")), true)) return QString();
    QDomDocument demande;
    if (!demande.setContent(enveloppe.elementsByTagName(QStringLiteral("Demande")).at(1).toElement().text()))
      return QString();
    return demande.documentElement().firstChildElement(QStringLiteral("Langue")).text();
  };
  Disponible(TypeVersion{10, 0, 5, 3}, QStringLiteral("p.deb"));
  EXPECT_FALSE(Lancer(false));
  // The default test information gives "it".
  EXPECT_EQ(langue(), QStringLiteral("it"));
  // The existing extension is removed before the replacement is added under the same interface.
  TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
  TSingletonDictionnaireExtensions::AjouterExtension(
      {IInformationApplication::IID},
      TRef<IInterface>(static_cast<IInformationApplication*>(Creer<TInformationBelgique>(
          TypeVersion({10, 0, 5, 3}, QStringLiteral("Orbalis Contrôleur")), QStringLiteral("Orbalis Contrôleur"),
          QStringLiteral("ORBALIS"), QStringLiteral("CONTROLEUR")))));
  EXPECT_FALSE(Lancer(false));
  // The next request carries the replacement's "be".
  EXPECT_EQ(langue(), QStringLiteral("be"));
}

}  // namespace
