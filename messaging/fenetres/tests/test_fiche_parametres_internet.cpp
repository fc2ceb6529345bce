// The mail settings window offscreen: settings in and out (the TLS choice's precedence, the
// time-out in whole seconds), the checks in their order, the port refused when not a number, a
// profile's server part taken alone, and the SMTP test against a real SMTP server (aiosmtpd) with
// its Ctrl+Alt trace.

#include "../../tests/serveur_smtp_essai.h"
#include "aide_fenetres.h"
#include "cryptage_sms.h"
#include "exceptions.h"
#include "fiche_parametres_internet.h"
#include "options_declarees.h"
#include "pile_gestion_message_simple.h"
#include "variable_environnement_essai.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// One message passed to OnMessage: its title, its text and whether it is an error.
struct TMessageParametresEssai {
  QString Titre, Texte;
  bool Erreur = false;
};

// Each test builds a fresh window. Its messages and file-open requests are recorded in lists
// instead of being shown or opened.
class FicheParametresInternet : public ::testing::Test {
 protected:
  void SetUp() override {
    FFiche.reset(static_cast<TFicheParametresInternet*>(ClasseFiche<TFicheParametresInternet>()(nullptr)));
    FFiche->OnMessage = [this](const QString& ATitre, const QString& ATexte, bool AErreur) {
      FMessages.push_back({ATitre, ATexte, AErreur});
    };
    FFiche->OnOuvrirFichier = [this](const QString& AFichier) { FOuverts << AFichier; };
  }
  // Complets returns settings that pass every check: confirmed, server localhost, port APort (25
  // by default), a sender name and address, and a 20000 ms time-out.
  static TypeParametresSmtp Complets(quint16 APort = 25) {
    TypeParametresSmtp p;
    p.Confirmes = true;
    p.NomServeur = QStringLiteral("localhost");
    p.PortIpServeur = APort;
    p.NomExpediteur = QStringLiteral("Secrétariat");
    p.AdresseExpediteur = QStringLiteral("secretariat@exemple.fr");
    p.TimeOut = 20000;
    return p;
  }

  std::unique_ptr<TFicheParametresInternet> FFiche;
  std::vector<TMessageParametresEssai> FMessages;
  QStringList FOuverts;
};

TEST_F(FicheParametresInternet, ParametresAllerRetour) {
  // Each case gives the TLS flags and time-out put in, the radio button expected (Bouton), the
  // flags expected back and the seconds shown.
  struct Cas {
    bool Implicite, Ignorer;
    uint32_t TimeOut;
    int Bouton;  // 0 implicit, 1 STARTTLS, 2 plain
    bool ImpliciteLu, IgnorerLu;
    int Secondes;
  } cas[] = {
      {true, true, 25500, 2, false, true, 25},
      {true, false, 10000, 0, true, false, 10},
      {false, false, 60000, 1, false, false, 60},
      {false, true, 999, 2, false, true, 10},
  };
  for (const Cas& c : cas) {
    TypeParametresSmtp p = Complets();
    p.TLSImplicite = c.Implicite;
    p.IgnorerStartTls = c.Ignorer;
    p.TimeOut = c.TimeOut;
    p.AvecAuthentification = true;
    p.Identifiant = QStringLiteral("compte");
    p.MotDePasse = QStringLiteral("m0t");
    p.ConserverUneCopie = true;
    p.AdresseDesCopies = QStringLiteral("copies@exemple.fr");
    p.TousEnCopieCachee = false;
    p.NomServeur = QStringLiteral("smtp.exemple.fr");
    FFiche->ChargerParametres(p);
    TFrameParametresMessagerie* f = FFiche->Frame;
    const bool coches[] = {f->rbTLSImplicite->Checked(), f->rbTLSExplicite->Checked(), f->rbIgnorerStartTls->Checked()};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(coches[i], i == c.Bouton) << c.TimeOut << " " << i;
    EXPECT_EQ(f->RegletteTimeout->value(), c.Secondes);
    EXPECT_EQ(f->LabelValeurTimeout->text(), QStringLiteral("%1 secondes").arg(c.Secondes));
    EXPECT_TRUE(f->PanelAuthentificationSMTP->isEnabled());
    // Spaces, a tab and CRLF around the server name are trimmed on reading, since the expected
    // value keeps "smtp.exemple.fr".
    f->EditSmtp->setText(QStringLiteral(" \tsmtp.exemple.fr\r\n"));
    const TypeParametresSmtp lu = FFiche->LireParametres();
    TypeParametresSmtp attendu = p;
    attendu.TLSImplicite = c.ImpliciteLu;
    attendu.IgnorerStartTls = c.IgnorerLu;
    // The time-out comes back as whole seconds times 1000, so any milliseconds below a second are
    // lost.
    attendu.TimeOut = uint32_t(c.Secondes) * 1000;
    EXPECT_EQ(lu, attendu) << c.TimeOut;
  }
}

TEST_F(FicheParametresInternet, EntreeValideLaFenetre) {
  // Return in a field presses "Valider", the default button: the checks run first (an empty name
  // keeps the window open with its message), then the window closes with OK.
  for (const bool complets : {false, true}) {
    SCOPED_TRACE(complets);
    FMessages.clear();
    TypeParametresSmtp p = Complets();
    if (!complets) p.NomExpediteur.clear();
    FFiche->ChargerParametres(p);
    // The zero-delay timer fires once exec has entered its loop. If the checks keep the window
    // open, done(99) ends the loop so exec returns 99 instead of blocking.
    QTimer::singleShot(0, [this] {
      QApplication::setActiveWindow(FFiche.get());
      FFiche->EditEmail->setFocus();
      QTest::keyClick(FFiche->EditEmail, Qt::Key_Return);
      if (FFiche->isVisible()) FFiche->done(99);
    });
    EXPECT_EQ(FFiche->exec(), complets ? int(mrOk) : 99);
    EXPECT_EQ(FMessages.size(), complets ? 0u : 1u);
  }
}

TEST_F(FicheParametresInternet, VerificationsDansLeurOrdre) {
  // Each case empties or spoils one field of an otherwise complete set, so the single message
  // names that field's check alone.
  struct Cas {
    const char* Champ;
    const char* Valeur;
    const char* Message;
  } cas[] = {
      {"nom", "", "Vous devez spécifier le nom de l'expéditeur."},
      {"email", "", "Vous devez spécifier l'adresse électronique de l'expéditeur."},
      {"copies", "", "Vous devez spécifier l'adresse électronique de destination des copies."},
      {"serveur", "", "Vous devez spécifier le nom ou l'adresse IP du serveur de messagerie."},
      {"compte", "", "Vous devez spécifier un identifiant pour la connexion au serveur de messagerie."},
      {"port", "25a", "Le numéro de port du serveur de messagerie doit être un nombre de 1 à 65535 (25a)."},
      {"port", "70000", "Le numéro de port du serveur de messagerie doit être un nombre de 1 à 65535 (70000)."},
  };
  for (const Cas& c : cas) {
    FMessages.clear();
    FFiche->ChargerParametres(Complets());
    TFrameParametresMessagerie* f = FFiche->Frame;
    const QString champ = QString::fromLatin1(c.Champ), valeur = QString::fromUtf8(c.Valeur);
    QLineEdit* edit = champ == u"nom"       ? FFiche->EditName
                      : champ == u"email"   ? FFiche->EditEmail
                      : champ == u"copies"  ? FFiche->EditAdresseDesCopies
                      : champ == u"serveur" ? f->EditSmtp
                      : champ == u"compte"  ? f->EditNomCompteSMTP
                                            : f->EditPortSmtp;
    // The copy address and the account name are only checked when their checkbox is ticked, so it
    // is ticked for those cases.
    if (champ == u"copies") FFiche->CBConserverUneCopie->SetChecked(true);
    if (champ == u"compte") f->CheckBoxRequiertAuthentification->SetChecked(true);
    edit->setText(valeur);
    FFiche->Valider();
    ASSERT_EQ(FMessages.size(), 1u) << c.Champ;
    EXPECT_EQ(FMessages[0].Texte, QString::fromUtf8(c.Message));
    // result stays 0 because Valider only calls done when every check passes.
    EXPECT_EQ(FFiche->result(), 0) << "the window stays open";
    if (champ == u"port") {
      // Both port cases ("25a" and "70000") make LireParametres throw EConvertError instead of
      // returning settings.
      EXPECT_THROW(FFiche->LireParametres(), EConvertError);
    }
  }
  // An empty port becomes 25, and the settings are then confirmed.
  TypeParametresSmtp p = Complets(2525);
  p.Confirmes = false;
  FFiche->ChargerParametres(p);
  FFiche->Frame->EditPortSmtp->clear();
  FMessages.clear();
  FFiche->Valider();
  EXPECT_TRUE(FMessages.empty());
  EXPECT_EQ(FFiche->result(), int(mrOk));
  EXPECT_EQ(FFiche->Frame->EditPortSmtp->text(), QStringLiteral("25"));
  const TypeParametresSmtp lu = FFiche->LireParametres();
  EXPECT_EQ(lu.PortIpServeur, 25);
  EXPECT_TRUE(lu.Confirmes);
}

// The profiles button is hidden and the window shorter until a profile exists. Choosing a profile
// copies the server, port, TLS, authentication, account and time-out, but the sender name and
// address stay as typed.
TEST_F(FicheParametresInternet, ProfilChoisiNeChangeQueLeServeur) {
  FFiche->ChargerParametres(Complets());
  EXPECT_FALSE(FFiche->BtnRecuperationProfils->isVisibleTo(FFiche.get()));
  const int hauteurSansBouton = FFiche->height();
  TypeProfilMessagerie profil;
  profil.Nom = QStringLiteral("Rectorat");
  profil.Parametres.NomServeur = QStringLiteral("smtp.rectorat.fr");
  profil.Parametres.PortIpServeur = 465;
  profil.Parametres.TLSImplicite = true;
  profil.Parametres.AvecAuthentification = true;
  profil.Parametres.Identifiant = QStringLiteral("etab");
  profil.Parametres.TimeOut = 30000;
  profil.Parametres.NomExpediteur = QStringLiteral("ne doit pas passer");
  FFiche->SetProfils({profil});
  EXPECT_TRUE(FFiche->BtnRecuperationProfils->isVisibleTo(FFiche.get()));
  EXPECT_GT(FFiche->height(), hauteurSansBouton);
  FFiche->ChoisirProfil(0);
  const TypeParametresSmtp lu = FFiche->LireParametres();
  EXPECT_EQ(lu.NomExpediteur, QStringLiteral("Secrétariat"));
  EXPECT_EQ(lu.AdresseExpediteur, QStringLiteral("secretariat@exemple.fr"));
  EXPECT_EQ(lu.NomServeur, QStringLiteral("smtp.rectorat.fr"));
  EXPECT_EQ(lu.PortIpServeur, 465);
  EXPECT_TRUE(lu.TLSImplicite);
  EXPECT_TRUE(lu.AvecAuthentification);
  EXPECT_EQ(lu.TimeOut, 30000u);
}

// XDG_DATA_HOME sends the trace file into a temporary directory, and SSL_CERT_FILE makes the
// server's certificate accepted for STARTTLS. TesterSmtp(true) writes the trace and asks
// OnOuvrirFichier to open it.
TEST_F(FicheParametresInternet, TestSmtpAvecTraceMasqueeEtPrivee) {
  QTemporaryDir donnees;
  TVariableEnvironnementEssai xdg("XDG_DATA_HOME", donnees.path().toUtf8());
  TServeurSmtpEssai serveur(QStringLiteral("starttls"));
  TVariableEnvironnementEssai confiance("SSL_CERT_FILE", serveur.Certificat().toUtf8());
  TypeParametresSmtp p = Complets(serveur.Port());
  p.Confirmes = false;  // the test runs on what is typed, validated or not
  p.AvecAuthentification = true;
  p.Identifiant = QStringLiteral("user");
  p.MotDePasse = QStringLiteral("s3cret");
  FFiche->ChargerParametres(p);
  FFiche->TesterSmtp(true);
  ASSERT_EQ(FMessages.size(), 1u);
  EXPECT_EQ(FMessages[0].Titre,
            QStringLiteral("La connexion avec le serveur de messagerie a pu être établie à partir de ce poste."))
      << FMessages[0].Texte.toStdString();
  EXPECT_FALSE(FMessages[0].Erreur);
  const QString chemin = donnees.filePath(QStringLiteral("Velmora/TestParametresSmtp.log"));
  ASSERT_EQ(FOuverts, QStringList{chemin});
  QFile f(chemin);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray trace = f.readAll();
  EXPECT_TRUE(trace.contains("EHLO")) << trace.toStdString();
  EXPECT_TRUE(trace.contains("AUTH LOGIN"));
  // Neither the password nor the base64 form of the credentials used by AUTH LOGIN may appear in
  // the trace.
  EXPECT_FALSE(trace.contains("s3cret"));
  EXPECT_FALSE(trace.contains(QByteArray("s3cret").toBase64()));
  EXPECT_FALSE(trace.contains(QByteArray("user").toBase64()));
  // The 0x0077 mask covers the group and other permission bits, and none may be set on the trace
  // file.
  EXPECT_EQ(QFileInfo(chemin).permissions() & 0x0077, QFileDevice::Permissions());
  EXPECT_EQ(serveur.Authentifications().size(), 1);

  // Without Ctrl+Alt no file; a server that does not answer gives the failure box.
  QFile::remove(chemin);
  // The port is taken from a listener that is closed at once, so the connection is refused
  // quickly.
  QTcpServer ferme;
  ASSERT_TRUE(ferme.listen(QHostAddress::LocalHost));
  const quint16 portFerme = ferme.serverPort();
  ferme.close();
  FFiche->Frame->EditPortSmtp->setText(QString::number(portFerme));
  FMessages.clear();
  FFiche->TesterSmtp(false);
  ASSERT_EQ(FMessages.size(), 1u);
  EXPECT_EQ(FMessages[0].Titre, QStringLiteral("La connexion avec le serveur de messagerie a échoué"));
  EXPECT_TRUE(FMessages[0].Erreur);
  EXPECT_FALSE(FMessages[0].Texte.isEmpty());
  EXPECT_FALSE(QFile::exists(chemin));
  // The count staying at 1 shows that no second file was opened without Ctrl+Alt.
  EXPECT_EQ(FOuverts.size(), 1);
}

TEST_F(FicheParametresInternet, TestSmsReussiOuConseils) {
  QTemporaryDir dossier, registre, donnees;
  // Both the registry and the data directory point into temporary directories during the SMS test.
  TVariableEnvironnementEssai racine("ORB_REGISTRE_UTILISATEUR", registre.path().toUtf8());
  TVariableEnvironnementEssai xdg("XDG_DATA_HOME", donnees.path().toUtf8());
  QFile reponses(dossier.filePath(QStringLiteral("reponses.json")));
  ASSERT_TRUE(reponses.open(QIODevice::WriteOnly));
  // The response file gives the process one 200 reply carrying the XML that TesterSms must accept.
  reponses.write(
      R"([{"statut": 200, "xml": "<VSMS VERSION=\"3.0\"><MESSAGE>2027-09-01</MESSAGE><REPONSE>0</REPONSE></VSMS>"}])");
  reponses.close();
  const auto& k = ConstantesCryptageSMS();
  QProcess sms;
  sms.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(ORB_SOURCE_DIR "/messaging/tests/outils/serveur_sms_essai.py"), QStringLiteral("--dir"),
             dossier.path(), QStringLiteral("--constantes"),
             QStringLiteral("%1,%2,%3").arg(k.Graine).arg(k.Multiplicateur).arg(k.Increment)});
  QByteArray ligne;
  while (!ligne.endsWith('\n') && sms.waitForReadyRead(30000)) ligne += sms.readLine();
  ASSERT_TRUE(ligne.startsWith("READY ")) << "the SMS stand-in did not start";
  // The SMS options are copied before test mode is switched on and are restored before the
  // assertions. An early ASSERT return therefore cannot leave them changed.
  const auto options = OptionsCommunProduits().SMS;
  auto& o = OptionsCommunProduits().SMS;
  o.ModeTest = true;
  o.Envoyer = true;
  o.NomServeurTest = QStringLiteral("127.0.0.1");
  // The port follows the six characters of "READY ".
  o.PortServeurTest = ligne.mid(6).trimmed().toInt();
  o.TracerEnvoi = o.TracerReponse = false;
  o.VersionGestionnaireSMS = 30;

  FFiche->TesterSms();
  ASSERT_EQ(FMessages.size(), 1u);
  EXPECT_EQ(FMessages[0].Titre,
            QStringLiteral("La communication avec le serveur de SMS a pu être établie à partir de ce poste"));
  EXPECT_TRUE(FMessages[0].Texte.contains(QStringLiteral("« Paramètres > Etablissement > Identité »")));
  QFile requete(dossier.filePath(QStringLiteral("001.json")));
  ASSERT_TRUE(requete.open(QIODevice::ReadOnly));
  const QByteArray recu = requete.readAll();
  // The request the process saved as 001.json must carry these three values.
  for (const char* attendu : {"12345", "1234567A", "KRV"}) EXPECT_TRUE(recu.contains(attendu)) << attendu;

  // Nobody answers: the advice, naming this program.
  sms.closeWriteChannel();
  if (!sms.waitForFinished(10000)) {
    sms.kill();
    sms.waitForFinished();
  }
  FMessages.clear();
  FFiche->TesterSms();
  OptionsCommunProduits().SMS = options;
  ASSERT_EQ(FMessages.size(), 1u);
  EXPECT_EQ(FMessages[0].Titre, QStringLiteral("L'envoi de SMS est impossible"));
  EXPECT_TRUE(FMessages[0].Erreur);
  EXPECT_TRUE(FMessages[0].Texte.startsWith(QStringLiteral("- Si vous utilisez un proxy")));
  // The advice names the running executable.
  EXPECT_TRUE(FMessages[0].Texte.contains(QStringLiteral("ne bloque pas le processus test_orb_messaging_fenetres.")));
}

TEST_F(FicheParametresInternet, Capture) {
  TSkinFenetresEssai skin;
  TypeParametresSmtp p = Complets();
  p.AvecAuthentification = true;
  p.Identifiant = QStringLiteral("compte");
  p.MotDePasse = QStringLiteral("secret");
  FFiche->ChargerParametres(p);
  TypeProfilMessagerie profil;
  profil.Nom = QStringLiteral("Rectorat");
  FFiche->SetProfils({profil});
  skin.Appliquer(FFiche.get());
  FFiche->show();
  QCoreApplication::processEvents();
  // The captured image must cover the whole window.
  const QImage image = CapturerFenetreEssai(FFiche.get(), QStringLiteral("parametres_internet"));
  EXPECT_EQ(image.size(), FFiche->size());
  // The password is never drawn in clear.
  EXPECT_EQ(FFiche->Frame->EditMotDePasseSMTP->echoMode(), QLineEdit::Password);
}

}  // namespace
