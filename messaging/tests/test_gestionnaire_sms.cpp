// The SMS service client against a stand-in service in Python on loopback, which unscrambles the
// requests with its own scrambler, records them and answers from a script.

#include "certificats_essai.h"
#include "controleur_essai.h"
#include "cryptage_sms.h"
#include "exceptions.h"
#include "gestionnaire_sms.h"
#include "options_declarees.h"
#include "serveur_goutte_essai.h"
#include "variable_environnement_essai.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

struct TypeRequeteRecue {
  QByteArray Ligne;
  QList<QPair<QString, QString>> Entetes;
  QByteArray Corps;
  QString Xml;
};

class TServeurSmsEssai {
 public:
  explicit TServeurSmsEssai(const QString& ACertificat = QString(), const QString& ACle = QString()) {
    const auto& k = ConstantesCryptageSMS();
    QStringList arguments{QStringLiteral(ORB_SOURCE_DIR "/messaging/tests/outils/serveur_sms_essai.py"),
                          QStringLiteral("--dir"), FDossier.path(), QStringLiteral("--constantes"),
                          QStringLiteral("%1,%2,%3").arg(k.Graine).arg(k.Multiplicateur).arg(k.Increment)};
    if (!ACertificat.isEmpty()) arguments << QStringLiteral("--cert") << ACertificat << QStringLiteral("--key") << ACle;
    FProcessus.start(QStringLiteral("/usr/bin/python3"), arguments);
    QByteArray ligne;
    while (!ligne.endsWith('\n') && FProcessus.waitForReadyRead(30000)) ligne += FProcessus.readLine();
    if (!ligne.startsWith("READY ")) ADD_FAILURE() << "the SMS stand-in did not start";
    FPort = ligne.mid(6).trimmed().toInt();
    // The default script is a single answer with code 0.
    Repondre({Verdict(0)});
  }
  ~TServeurSmsEssai() {
    FProcessus.closeWriteChannel();
    if (!FProcessus.waitForFinished(10000)) {
      FProcessus.kill();
      FProcessus.waitForFinished();
    }
  }
  int Port() const { return FPort; }
  static QJsonObject Verdict(int AStatut, const QString& AXml) {
    return {{QStringLiteral("statut"), AStatut}, {QStringLiteral("xml"), AXml}};
  }
  static QJsonObject Verdict(int AReponse) {
    // The answer code is wrapped in a version 3.0 document with the ISO-8859-1 declaration.
    return Verdict(200, QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><VSMS VERSION=\"3.0\"><REPONSE>%1"
                                       "</REPONSE></VSMS>")
                            .arg(AReponse));
  }
  // Each call replaces the whole script. A script of one answer serves all later requests, as the
  // update test's three batches show.
  void Repondre(const QJsonArray& AReponses) {
    QFile f(FDossier.filePath(QStringLiteral("reponses.json")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(AReponses).toJson());
  }
  QList<TypeRequeteRecue> Requetes() const {
    QList<TypeRequeteRecue> r;
    for (int n = 1;; ++n) {
      // Request files are numbered 001.json, 002.json and so on. Reading stops at the first number
      // missing.
      QFile f(FDossier.filePath(QStringLiteral("%1.json").arg(n, 3, 10, QChar(u'0'))));
      if (!f.open(QIODevice::ReadOnly)) break;
      const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
      TypeRequeteRecue q;
      q.Ligne = o.value(QStringLiteral("ligne")).toString().toLatin1();
      for (const auto& e : o.value(QStringLiteral("entetes")).toArray())
        q.Entetes.append({e.toArray()[0].toString(), e.toArray()[1].toString()});
      // The body is stored as hex and decoded back to raw bytes.
      q.Corps = QByteArray::fromHex(o.value(QStringLiteral("corps")).toString().toLatin1());
      q.Xml = o.value(QStringLiteral("xml")).toString();
      r << q;
    }
    return r;
  }

 private:
  QTemporaryDir FDossier;
  QProcess FProcessus;
  int FPort = 0;
};

TypeSMS Message(const QString& ATelephone) {
  TypeSMS m;
  m.ID = QStringLiteral("1");
  m.Telephone = ATelephone;
  m.MessageSMS = QStringLiteral("m");
  return m;
}

// The elements named ANom in a request, each as its attributes in order and its text.
struct TypeElementLu {
  QList<QPair<QString, QString>> Attributs;
  QString Texte;
};
QList<TypeElementLu> Elements(const QString& AXml, const QString& ANom) {
  QList<TypeElementLu> r;
  QXmlStreamReader x(AXml);
  while (!x.atEnd()) {
    // Only start elements named ANom are collected, with their attributes in document order.
    if (x.readNext() == QXmlStreamReader::StartElement && x.name() == ANom) {
      TypeElementLu e;
      for (const auto& a : x.attributes()) e.Attributs.append({a.name().toString(), a.value().toString()});
      // Reading the element's text, children included, moves the reader past the element's end. A
      // same-named element nested inside is therefore not counted again.
      e.Texte = x.readElementText(QXmlStreamReader::IncludeChildElements);
      r << e;
    }
  }
  return r;
}

class GestionnaireSms : public ::testing::Test {
 protected:
  void SetUp() override {
    // The global SMS options are saved before they are changed, and TearDown puts them back.
    FOptions = OptionsCommunProduits().SMS;
    auto& o = OptionsCommunProduits().SMS;
    o.ModeTest = true;
    o.NomServeurTest = QStringLiteral("127.0.0.1");
    // FServeur is a member, built before SetUp runs, so its port is already known here.
    o.PortServeurTest = FServeur.Port();
    o.Envoyer = true;
    o.TracerEnvoi = o.TracerReponse = false;
    // 30 selects the 3.0 client. 20 is also accepted, and 25 is refused (see VersionsEtAdresses).
    o.VersionGestionnaireSMS = 30;
  }
  void TearDown() override { OptionsCommunProduits().SMS = FOptions; }

  static TypeEnteteSMS Entete() {
    TypeEnteteSMS e;
    e.NoClient = QStringLiteral("C42");
    e.NoEtablissement = QStringLiteral("0750001A");
    e.Produit = QStringLiteral("KRV");
    e.Version = 7;
    e.SousVersion = 1;
    e.Release = 2;
    e.SousRelease = 3;
    e.IdentUtilConnecte = 12;
    e.NomUtilConnecte = QStringLiteral("Zoé Ŝ");
    e.NomCategorieSMSType = QStringLiteral("Absences");
    e.LibelleSMSType = QStringLiteral("Retard");
    e.IpLocale = QStringLiteral("10.0.0.5");
    return e;
  }

  TServeurSmsEssai FServeur;
  decltype(TypeOptionsCommunProduits::SMS) FOptions;
  CodeRetourServeurSMS FCode = CRSS_OK;
  QString FTexte, FTitre;
  QDate FDate;
};

TEST(CryptageSms, AllerRetourEtVecteurFixe) {
  QByteArray flux = "<VSMS/>";
  // The stream is scrambled in place, and unscrambling must give back the original bytes.
  CrypterFluxSMS(flux);
  // Worked out by the stand-in service's own scrambler with the default constants.
  EXPECT_EQ(flux.toHex(), "786d6c3d8becc2825caeea");
  DecrypterFluxSMS(flux);
  EXPECT_EQ(flux, "<VSMS/>");
  QByteArray tous;
  // n * 37 truncated to a char runs through all 256 byte values, each four times in 1024, because
  // 37 is odd.
  for (int n = 0; n < 1024; ++n) tous += char(n * 37);
  QByteArray b = tous;
  CrypterFluxSMS(b);
  DecrypterFluxSMS(b);
  EXPECT_EQ(b, tous);
  // A stream without the expected form, including an empty one, must raise EMauvaisFormat and not
  // return altered bytes.
  for (const QByteArray& mauvais : {QByteArray("xml"), QByteArray("XML=abc"), QByteArray()}) {
    QByteArray m = mauvais;
    try {
      DecrypterFluxSMS(m);
      ADD_FAILURE() << mauvais.constData();
    } catch (const EMauvaisFormat& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Format de flux incorrect."));
    }
  }
}

TEST_F(GestionnaireSms, EnvoiParLotsDeCentOctetsExactsSansTypeDeContenu) {
  auto client = CreerGestionnaireSMS();
  TypeTabSMS tab;
  // There are 250 entries, cut into batches of 100 entries before any filtering.
  for (int n = 1; n <= 250; ++n) {
    tab[n].ID = QString::number(n);
    tab[n].Telephone = QStringLiteral("06%1").arg(n, 8, 10, QChar(u'0'));
    tab[n].MessageSMS = QStringLiteral("Bonjour n°%1 € ").arg(n);
    tab[n].LibelleSMSType = QStringLiteral("Retard");
    tab[n].NomCategorieSMSType = QStringLiteral("Absences");
  }
  // The 200-character message is cut to 160 characters in the request.
  tab[2].MessageSMS = QString(200, u'a');
  tab[3].LibelleSMSType = QStringLiteral("Convocation");
  tab[7].Telephone.clear();
  tab[8].ID.clear();
  tab[9].MessageSMS.clear();
  // The out-parameters FCode, FTexte, FTitre and FDate receive the service's verdict.
  ASSERT_TRUE(client->EnvoyerSMS(Entete(), 250, tab, FCode, FTexte, FTitre, FDate)) << FTexte.toStdString();
  EXPECT_EQ(FCode, CRSS_OK);

  const auto requetes = FServeur.Requetes();
  ASSERT_EQ(requetes.size(), 3);
  // The first batch loses entries 7, 8 and 9 (no phone, no ID, empty message), so 100 - 3 = 97.
  // Entries 101 to 200 give 100, and 201 to 250 give 50.
  const QList<int> attendus{97, 100, 50};
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(requetes[r].Ligne, "POST /requetes_entrantes/req_sms.php HTTP/1.0");
    EXPECT_TRUE(requetes[r].Corps.startsWith("xml="));
    QStringList noms;
    for (const auto& [nom, valeur] : requetes[r].Entetes) noms << nom.toLower();
    // No Content-Type header is sent, but a User-Agent is.
    EXPECT_FALSE(noms.contains(QStringLiteral("content-type")));
    EXPECT_TRUE(noms.contains(QStringLiteral("user-agent")));
    EXPECT_EQ(Elements(requetes[r].Xml, QStringLiteral("SMS")).size(), attendus[r]);
  }
  const auto racine = Elements(requetes[0].Xml, QStringLiteral("VSMS")).value(0);
  // The root's attributes must come in exactly this order. NOMSMSTYPE comes from the header's
  // LibelleSMSType.
  const QList<QPair<QString, QString>> entete{
      {"VERSION", "3.0"},          {"CLIENT", "C42"},          {"ETABLISSEMENT", "0750001A"}, {"PRODUIT", "KRV"},
      {"VERSIONPRODUIT", "7"},     {"SOUSVERSION", "1"},       {"RELEASE", "2"},              {"SOUSRELEASE", "3"},
      {"IDENTUTILISATEUR", "12"},  {"NOMUTILISATEUR", "Zoé Ŝ"}, {"CATEGORIESMSTYPE", "Absences"},
      {"IPLOCALE", "10.0.0.5"},    {"NOMSMSTYPE", "Retard"}};
  EXPECT_EQ(racine.Attributs, entete);
  EXPECT_TRUE(requetes[0].Xml.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>")));
  const auto sms = Elements(requetes[0].Xml, QStringLiteral("SMS"));
  EXPECT_EQ(sms[0].Texte, QStringLiteral("Bonjour n°1 € "));
  EXPECT_EQ(sms[1].Texte, QString(160, u'a'));
  // The entry's own model goes only when it differs from the header's.
  EXPECT_EQ(sms[2].Attributs.size(), 8);
  // Entry 3's label differs from the header's, so it alone gets an eighth attribute, NOMMODELESMS.
  EXPECT_EQ(sms[2].Attributs.last(), (QPair<QString, QString>{"NOMMODELESMS", "Convocation"}));
  EXPECT_EQ(sms[0].Attributs.size(), 7);
  const struct {
    int Entree;
    int Statut;
    const char* Erreur;
  } cas[] = {{1, -1, ""}, {7, 100, "Numéro de téléphone manquant"}, {8, 100, "ID manquant"}, {9, 100, "Message vide"}};
  for (const auto& c : cas) {
    EXPECT_EQ(tab[c.Entree].CodeStatut, c.Statut) << c.Entree;
    EXPECT_EQ(tab[c.Entree].Erreur, QString::fromUtf8(c.Erreur)) << c.Entree;
  }
}

TEST_F(GestionnaireSms, LotSansMessageValideNonEmisEtRefusArreteLesLots) {
  auto client = CreerGestionnaireSMS();
  TypeTabSMS tab;
  for (int n = 1; n <= 300; ++n) {
    tab[n].ID = QString::number(n);
    // With entries 1 to 100 lacking a phone, the first batch has nothing valid and is never sent.
    tab[n].Telephone = n <= 100 ? QString() : QStringLiteral("0600000000");
    tab[n].MessageSMS = QStringLiteral("x");
  }
  // Code 3 refuses the first batch that is actually sent.
  FServeur.Repondre({TServeurSmsEssai::Verdict(3)});
  EXPECT_FALSE(client->EnvoyerSMS(Entete(), 300, tab, FCode, FTexte, FTitre, FDate));
  EXPECT_EQ(FCode, CRSS_ContratResilie);
  EXPECT_EQ(FTitre, QStringLiteral("Envoi impossible"));
  // The first batch has no valid message; the second is refused; the third is not sent.
  EXPECT_EQ(FServeur.Requetes().size(), 1);
  // Entry 250 sits in the third batch, which is never sent, so its status stays 0.
  EXPECT_EQ(tab[250].CodeStatut, 0);

  // A count of 0 fails at once with "Aucun SMS envoyé" and CRSS_Erreur.
  EXPECT_FALSE(client->EnvoyerSMS(Entete(), 0, tab, FCode, FTexte, FTitre, FDate));
  EXPECT_EQ(FTexte, QStringLiteral("Aucun SMS envoyé"));
  EXPECT_EQ(FCode, CRSS_Erreur);
}

TEST_F(GestionnaireSms, MiseAJourParLotsDeCinquanteReponsesLues) {
  auto client = CreerGestionnaireSMS();
  TypeTabSMS tab;
  for (int n = 1; n <= 120; ++n) {
    tab[n].ID = QStringLiteral("m%1").arg(n);
    tab[n].Telephone = QStringLiteral("0611");
  }
  const QLocale regional = QLocale::system();
  // The cost is written with the system locale's decimal separator, so the client must read it
  // that way.
  const QString reponse =
      QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><VSMS VERSION=\"3.0\"><REPONSE>0</REPONSE>"
                     "<SMS NQSMID=\"r1\" TEL=\"0622\" STATUT=\"2\" ERREUR=\"\" COUT=\"%1\">Arrivé</SMS>"
                     "<SMS NQSMID=\"r2\" TEL=\"0633\" STATUT=\"7\" ERREUR=\"Hors service\" COUT=\"0\">b</SMS></VSMS>")
          .arg(regional.toString(0.25));
  FServeur.Repondre({TServeurSmsEssai::Verdict(200, reponse)});
  int nombre = 120;
  ASSERT_TRUE(client->RecupererListeDeSMS(Entete(), nombre, tab, FCode, FTexte, FTitre, FDate)) << FTexte.toStdString();
  const auto requetes = FServeur.Requetes();
  ASSERT_EQ(requetes.size(), 3);
  // Updates go in batches of 50 IDs, so 120 gives 50, 50 and 20, each batch with one MAJ element.
  const QList<int> attendus{50, 50, 20};
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(requetes[r].Ligne, "POST /requetes_entrantes/req_maj.php HTTP/1.0");
    EXPECT_EQ(Elements(requetes[r].Xml, QStringLiteral("SMS")).size(), attendus[r]);
    EXPECT_EQ(Elements(requetes[r].Xml, QStringLiteral("MAJ")).size(), 1);
  }
  // Each of the three requests gets the same two-SMS answer, so 6 entries come back. The table is
  // refilled from index 1 and nombre is set to 6.
  EXPECT_EQ(nombre, 6);
  EXPECT_EQ(tab[1].ID, QStringLiteral("r1"));
  EXPECT_EQ(tab[1].MessageSMS, QStringLiteral("Arrivé"));
  EXPECT_DOUBLE_EQ(tab[1].Cout, 0.25);
  // tab[6] is the second SMS of the third answer.
  EXPECT_EQ(tab[6].CodeStatut, 7);
  EXPECT_EQ(tab[6].Erreur, QStringLiteral("Hors service"));
}

TEST_F(GestionnaireSms, VerdictsDuService) {
  const QString inconnue = QStringLiteral("Erreur inconnue (%1). Le Serveur de SMS a répondu \"%2\".");
  const struct {
    const char* Corps;  // the root's content
    CodeRetourServeurSMS Code;
    QString Texte;
    QDate Date;
  } cas[] = {
      {"<REPONSE>0</REPONSE>", CRSS_OK, QString(), QDate()},
      {"<REPONSE>1</REPONSE>", CRSS_ClientNonAutorise, LireChaine(GestionnaireSMS_RS_NonAutorise), QDate()},
      {"<REPONSE>2</REPONSE>", CRSS_ClientNonReference, LireChaine(GestionnaireSMS_RS_NonReference), QDate()},
      {"<REPONSE>3</REPONSE>", CRSS_ContratResilie, LireChaine(GestionnaireSMS_RS_ContratResilie), QDate()},
      {"<MESSAGE>fin le 2024-06-30 inclus</MESSAGE><REPONSE>4</REPONSE>", CRSS_ContratExpire, QString(),
       QDate(2024, 6, 30)},
      {"<MESSAGE>appelez le 01-23-45-67-89</MESSAGE><REPONSE>4</REPONSE>", CRSS_Erreur,
       inconnue.arg(QStringLiteral("4"), QStringLiteral("appelez le 01-23-45-67-89")), QDate()},
      {"<MESSAGE>?</MESSAGE><REPONSE>abc</REPONSE>", CRSS_Erreur, inconnue.arg(QStringLiteral("abc"), QStringLiteral("?")),
       QDate()},
      {"<MESSAGE>x</MESSAGE>", CRSS_Erreur, LireChaine(GestionnaireSMS_RS_ContactezVelmora), QDate()},
  };
  for (const auto& c : cas) {
    FServeur.Repondre({TServeurSmsEssai::Verdict(
        200, QStringLiteral("<?xml version=\"1.0\"?><VSMS VERSION=\"2.0\">%1</VSMS>").arg(QString::fromUtf8(c.Corps)))});
    // A new client is made for each case, after the script is set.
    auto client = CreerGestionnaireSMS();
    TypeTabSMS tab;
    tab[1] = Message(QStringLiteral("06"));
    QDate date;
    const bool ok = client->EnvoyerSMS(Entete(), 1, tab, FCode, FTexte, FTitre, date);
    EXPECT_EQ(ok, c.Code == CRSS_OK) << c.Corps;
    EXPECT_EQ(FCode, c.Code) << c.Corps;
    EXPECT_EQ(FTexte, c.Texte) << c.Corps;
    EXPECT_EQ(date, c.Date) << c.Corps;
  }
  // Version 2.0 reads the root's version; 3.0 does not.
  FServeur.Repondre({TServeurSmsEssai::Verdict(0)});
  // The 2.0 client rejects this 3.0 answer and reports the incident text. Its own request has 8
  // root attributes and 2 per SMS.
  OptionsCommunProduits().SMS.VersionGestionnaireSMS = 20;
  TypeTabSMS tab;
  tab[1] = Message(QStringLiteral("06"));
  EXPECT_FALSE(CreerGestionnaireSMS()->EnvoyerSMS(Entete(), 1, tab, FCode, FTexte, FTitre, FDate));
  EXPECT_EQ(FTexte, LireChaine(GestionnaireSMS_RS_Incident));
  const auto requetes = FServeur.Requetes();
  EXPECT_EQ(Elements(requetes.last().Xml, QStringLiteral("VSMS")).value(0).Attributs.size(), 8);
  EXPECT_EQ(Elements(requetes.last().Xml, QStringLiteral("SMS")).value(0).Attributs.size(), 2);
}

TEST_F(GestionnaireSms, ReponsesFautives) {
  const QString echecMaj = QStringLiteral(
      "La mise à jour des SMS a échoué.\r\nVérifiez :\r\n- l'état de votre connexion,\r\n- la configuration de votre "
      "proxy si vous en utilisez un (dans PARAMÈTRES INTERNET).\r\n\r\nDétail de l'erreur renvoyée :\r\n");
  const struct {
    QJsonObject Reponse;
    QString Texte;
    QString Titre;
  } cas[] = {
      {{{"statut", 200}, {"brut", "<VSMS><REPONSE>0</REPONSE></VSMS>"}},
       QStringLiteral("Cette commande est momentanément indisponible, veuillez réessayer ultérieurement"),
       QStringLiteral("Mise à jour impossible")},
      {TServeurSmsEssai::Verdict(500, QStringLiteral("<VSMS><REPONSE>0</REPONSE></VSMS>")),
       echecMaj + QStringLiteral("Erreur de communication (HTTP 500)"),
       QStringLiteral("Erreur de communication avec le serveur de SMS")},
      {TServeurSmsEssai::Verdict(200, QStringLiteral("<VSMS VERSION=\"3.0\"><REPONSE>0</REPONSE>"
                                                     "<SMS NQSMID=\"a\" STATUT=\"x\" COUT=\"0\"/></VSMS>")),
       echecMaj + QStringLiteral("'x' n'est pas une valeur numérique correcte"),
       QStringLiteral("Erreur de communication avec le serveur de SMS")},
      {TServeurSmsEssai::Verdict(200, QStringLiteral("<VSMS><pas fermé")),
       QStringLiteral("Le serveur de SMS ne répond pas.\r\n") + LireChaine(GestionnaireSMS_RS_ContactezVelmora),
       QString()},
  };
  for (const auto& c : cas) {
    FServeur.Repondre({c.Reponse});
    TypeTabSMS tab;
    tab[1].ID = QStringLiteral("a");
    int nombre = 1;
    EXPECT_FALSE(CreerGestionnaireSMS()->RecupererListeDeSMS(Entete(), nombre, tab, FCode, FTexte, FTitre, FDate));
    EXPECT_EQ(FCode, CRSS_Erreur);
    EXPECT_EQ(FTexte, c.Texte);
    EXPECT_EQ(FTitre, c.Titre);
    EXPECT_EQ(nombre, 0);
  }
  // Nobody listening.
  OptionsCommunProduits().SMS.PortServeurTest = 1;
  TypeTabSMS tab;
  tab[1] = Message(QStringLiteral("06"));
  EXPECT_FALSE(CreerGestionnaireSMS()->EnvoyerSMS(Entete(), 1, tab, FCode, FTexte, FTitre, FDate));
  EXPECT_TRUE(FTexte.startsWith(QStringLiteral("L'envoi des SMS a échoué.\r\n")));
  EXPECT_TRUE(FTexte.endsWith(QStringLiteral("Erreur de communication (InternetConnect 0)"))) << FTexte.toStdString();
}

// An answer whose headers never end, a line every 10 ms for up to 8 s: the 1 s limit holds for
// the whole answer, although every wait brings bytes.
TEST_F(GestionnaireSms, ReponseAuCompteGouttesArreteeAuDelai) {
  TServeurGoutteAGoutte goutte("HTTP/1.0 200 OK\r\n", "X-Encore: une ligne\r\n", 10, 8000);
  OptionsCommunProduits().SMS.PortServeurTest = goutte.Port();
  // The global server settings are saved so that the 1000 ms limit applies only to this call.
  const TypeServeurSMS avant = ServeurSMS();
  TypeServeurSMS serveur = avant;
  serveur.DelaiMs = 1000;
  DefinirServeurSMS(serveur);
  TypeTabSMS tab;
  tab[1] = Message(QStringLiteral("06"));
  EXPECT_FALSE(CreerGestionnaireSMS()->EnvoyerSMS(Entete(), 1, tab, FCode, FTexte, FTitre, FDate));
  // The saved settings are restored right after the call, before the checks.
  DefinirServeurSMS(avant);
  EXPECT_TRUE(FTexte.endsWith(QStringLiteral("Erreur de communication (InternetReadFile 5)"))) << FTexte.toStdString();
  // More than 10 header lines sent shows the limit held for the whole answer while bytes kept
  // arriving.
  EXPECT_GT(goutte.LignesEnvoyees.load(), 10);
}

TEST_F(GestionnaireSms, EnvoiDesactiveAucuneRequeteEtTracesPrivees) {
  QTemporaryDir donnees;
  // The data folder is pointed at a temporary one, so the request trace is written there.
  TVariableEnvironnementEssai xdg("XDG_DATA_HOME", donnees.path().toUtf8());
  auto& o = OptionsCommunProduits().SMS;
  o.Envoyer = false;
  o.TracerEnvoi = o.TracerReponse = true;
  auto client = CreerGestionnaireSMS();
  TypeTabSMS tab;
  tab[1] = Message(QStringLiteral("0612345678"));
  // With Envoyer false, the calls succeed without reaching the service. The due date is then today
  // plus 30 days.
  EXPECT_TRUE(client->EnvoyerSMS(Entete(), 1, tab, FCode, FTexte, FTitre, FDate));
  QDate date;
  EXPECT_TRUE(client->GetDateEcheance(Entete(), date, FTitre, FTexte, FCode));
  EXPECT_EQ(date, QDate::currentDate().addDays(30));
  EXPECT_EQ(FServeur.Requetes().size(), 0);
  const QFileInfo trace(QDir(donnees.path()).filePath(QStringLiteral("Velmora/RequeteSms.xml")));
  ASSERT_TRUE(trace.exists());
  // The trace holds phone numbers, so the group and others must not be able to read it.
  EXPECT_EQ(trace.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
  QFile f(trace.filePath());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().contains("0612345678"));
}

TEST_F(GestionnaireSms, DateEcheance) {
  const struct {
    const char* Corps;
    bool Resultat;
    QDate Date;
  } cas[] = {
      {"<MESSAGE>2025-09-01</MESSAGE><REPONSE>0</REPONSE>", true, QDate(2025, 9, 1)},
      {"<MESSAGE>2025-02-30</MESSAGE><REPONSE>0</REPONSE>", false, DateOrigineSMS},
      {"<REPONSE>0</REPONSE>", false, QDate()},
  };
  for (const auto& c : cas) {
    FServeur.Repondre({TServeurSmsEssai::Verdict(
        200, QStringLiteral("<VSMS VERSION=\"3.0\">%1</VSMS>").arg(QString::fromUtf8(c.Corps)))});
    QDate date;
    EXPECT_EQ(CreerGestionnaireSMS()->GetDateEcheance(Entete(), date, FTitre, FTexte, FCode), c.Resultat) << c.Corps;
    EXPECT_EQ(date, c.Date) << c.Corps;
  }
  EXPECT_EQ(FServeur.Requetes().last().Ligne, "POST /requetes_entrantes/req_echeance_contrat.php HTTP/1.0");
}

TEST_F(GestionnaireSms, HorsModeTestTlsAvecVerification) {
  TCertificatsEssai certificats;
  TServeurSmsEssai tls(certificats.Certificat(QStringLiteral("serveur")), certificats.Cle(QStringLiteral("serveur")));
  // Both servers use TLS. Only the first one's certificate is trusted, through the authorities
  // file below.
  TServeurSmsEssai inconnu(certificats.Certificat(QStringLiteral("inconnu")), certificats.Cle(QStringLiteral("inconnu")));
  const TypeServeurSMS avant = ServeurSMS();
  // Outside test mode the client uses the TypeServeurSMS settings, with https.
  OptionsCommunProduits().SMS.ModeTest = false;
  TypeTabSMS tab;
  tab[1] = Message(QStringLiteral("0611"));
  for (const bool confiance : {true, false}) {
    TypeServeurSMS s;
    s.Hote = QStringLiteral("localhost");
    s.Port = uint16_t((confiance ? tls : inconnu).Port());
    s.FichierAutorites = certificats.Certificat(QStringLiteral("serveur"));
    DefinirServeurSMS(s);
    auto client = CreerGestionnaireSMS();
    EXPECT_EQ(client->EnvoyerSMS(Entete(), 1, tab, FCode, FTexte, FTitre, FDate), confiance) << FTexte.toStdString();
    // The untrusted server fails at connection and records no request.
    EXPECT_EQ((confiance ? tls : inconnu).Requetes().size(), confiance ? 1 : 0);
    if (!confiance) {
      EXPECT_TRUE(FTexte.contains(QStringLiteral("Erreur de communication (InternetConnect ")));
    }
    // The invoice URL is built from the configured host and port over https.
    EXPECT_EQ(client->URLPourFacture(QStringLiteral("R")),
              QStringLiteral("https://localhost:%1/requetes_entrantes/req_factures.php?rne=R").arg(s.Port));
  }
  EXPECT_EQ(tls.Requetes().value(0).Ligne, "POST /requetes_entrantes/req_sms.php HTTP/1.0");
  DefinirServeurSMS(avant);
}

TEST_F(GestionnaireSms, VersionsEtAdresses) {
  OptionsCommunProduits().SMS.VersionGestionnaireSMS = 25;
  try {
    // Version 25 is unknown, so creating a client throws.
    CreerGestionnaireSMS();
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Version 25 du serveur de SMS inexistante"));
  }
  // A colour set's colours (TColor: red in the low byte), written red, green, blue, then 00.
  const uint32_t couleurs[7] = {0x00332211, 0x00665544, 0, 0x00FFFFFF, 1, 0x00020000, 0x12EFCDAB};
  const QString adresse = QStringLiteral("http://127.0.0.1:%1").arg(FServeur.Port());
  TGestionnaireSMSV30 v30(true);
  EXPECT_EQ(v30.URLPourFacture(QStringLiteral("0750001A")),
            adresse + QStringLiteral("/requetes_entrantes/req_factures.php?rne=0750001A"));
  // Each colour is rewritten as red, green, blue, then 00. For example, 0x00332211 gives
  // 0x11223300, and the top byte of 0x12EFCDAB is dropped, giving 0xABCDEF00.
  EXPECT_EQ(v30.URLPourEtats(QStringLiteral("KRV"), QStringLiteral("R1"), QDate(2024, 1, 2), QDate(2024, 3, 4), 5, 300,
                             couleurs),
            adresse + QStringLiteral("/etats_sms.php?produit=KRV&noref=R1&datedebut=2024-01-02&datefin=2024-03-04&genre=5"
                                     "&hauteur=300&cLight=0x11223300&cLegere=0x44556600&cClaire=0x00000000"
                                     "&cMoyen1=0xFFFFFF00&cMoyen2=0x01000000&cFoncee=0x00000200&cSombre=0xABCDEF00"));
  TGestionnaireSMSV20 v20(true);
  // The 2.0 client returns only the base address, whatever the arguments.
  EXPECT_EQ(v20.URLPourEtats({}, {}, {}, {}, 0, 0, couleurs), adresse);
  EXPECT_EQ(URLPageInscriptionSMS(PVM_NOVARQ, QStringLiteral("FR")),
            QStringLiteral("https://www.velmora.invalid/redirect.php?produit=NQ&lg=FR&page=sms"));
  // The product and the country of the running application.
  EXPECT_EQ(URLPageInscriptionSMS(), QStringLiteral("https://www.velmora.invalid/redirect.php?produit=&lg=&page=sms"));
  // Declaring a test controller supplies the product and country used below.
  DeclarerControleurEssai(TypeVersion{10, 0, 5, 3});
  EXPECT_EQ(URLPageInscriptionSMS(), QStringLiteral("https://www.velmora.invalid/redirect.php?produit=Ob&lg=it&page=sms"));
  // The declared extension is removed so that later tests do not see it.
  TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
}

}  // namespace
