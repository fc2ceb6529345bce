// Batch sending of HTML mails on one session to a real SMTP server (aiosmtpd) on loopback.

#include "envoi_courriers_html.h"
#include "exceptions.h"
#include "serveur_smtp_essai.h"
#include "stockage_parametres_smtp.h"
#include "variable_environnement_essai.h"
#include "traceur_essai.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

namespace {

TypeParametresSmtp ParametresEnvoi(quint16 APort) {
  TypeParametresSmtp p;
  p.Confirmes = true;
  p.NomServeur = QStringLiteral("127.0.0.1");
  p.PortIpServeur = APort;
  p.NomExpediteur = QStringLiteral("Planning");
  p.AdresseExpediteur = QStringLiteral("planning@exemple.fr");
  // A 20 s limit leaves room for the real SMTP server on loopback.
  p.TimeOut = 20000;
  return p;
}

// A trace that calls a hook on each line, as a window handler would run during a wait.
class TTraceurAvecCrochet : public TTraceurEssai {
 public:
  // The base trace records the line first, then the hook runs. This lets a test act, even re-enter
  // the sender, in the middle of a sending.
  QString TracerChaine(const QString& AChaine) override {
    TTraceurEssai::TracerChaine(AChaine);
    if (Crochet) Crochet(AChaine);
    return AChaine;
  }
  std::function<void(const QString&)> Crochet;
};

class EnvoiCourriersHtml : public ::testing::Test {
 protected:
  void SetUp() override {
    // A clock that moves on at every reading: one date for a whole sending shows it was read once.
    DefinirHorlogeCourrier([this] {
      // Each reading returns a fixed instant plus FTic seconds, and FTic grows by one per reading.
      // Two equal Date headers therefore mean the clock was read only once.
      return QDateTime(QDate(2026, 1, 6), QTime(9, 5, 3), QTimeZone(3600)).addSecs(FTic++);
    });
  }
  // An empty function restores the normal clock, so later tests do not see the fixed one.
  void TearDown() override { DefinirHorlogeCourrier({}); }
  static void Ajouter(TEnvoiCourriersHtml& AEnvoi, const QString& ADestinataire, const QString& ATitre) {
    TCourrierHtml* c = AEnvoi.AjouterCourrierHtml();
    c->AjouterDestinataire(ADestinataire, TCourrierHtml::Direct);
    c->SetTitre(ATitre);
    c->SetContenuHtml(QStringLiteral("<html><body>") + ATitre + QStringLiteral("</body></html>"));
  }
  static QString Entete(const QByteArray& ACourrier, const char* ANom) {
    // The pattern is multiline and case-sensitive. It takes the value of the first header line
    // whose name matches exactly, up to its CR, and returns an empty string when there is none.
    const QRegularExpression e(QStringLiteral("(?m)^%1: (.*)\r$").arg(QLatin1String(ANom)));
    return e.match(QString::fromLatin1(ACourrier)).captured(1);
  }
  int FTic = 0;
};

TEST_F(EnvoiCourriersHtml, MailsAreNumberedAndARefusedOneDoesNotStopTheOthers) {
  TServeurSmtpEssai serveur(QStringLiteral("plain"));
  TEnvoiCourriersHtml envoi(QStringLiteral("Orbalis Serveur"), QStringLiteral("Orbalis 10.0"));
  Ajouter(envoi, QStringLiteral("a@exemple.fr"), QStringLiteral("un"));
  Ajouter(envoi, QStringLiteral("Refusé <refuse@exemple.fr>"), QStringLiteral("deux"));
  Ajouter(envoi, QStringLiteral("c@exemple.fr"), QStringLiteral("trois"));
  // The section separator and the identifier share one stamp: the clock reading as digits followed
  // by the mail's index, here 2.
  EXPECT_EQ(envoi.CourrierHtml(2)->Separateur(), QStringLiteral("NouvelleSection202601060905032"));
  const QString hote = QHostInfo::localHostName();
  // The space in the sender's first constructor argument becomes an underscore in the identifier,
  // and the local host name follows the "@".
  EXPECT_EQ(envoi.CourrierHtml(2)->Identifiant(), QStringLiteral("202601060905032.Orbalis_Serveur@") + hote);
  TRef<IResultat> resultat;
  // The arguments are settings, a null second argument, the result out-parameter and no trace.
  envoi.EnvoyerTout(ParametresEnvoi(serveur.Port()), nullptr, resultat, nullptr);
  ASSERT_TRUE(resultat);
  // One refused recipient is enough to make the whole result an error.
  EXPECT_TRUE(resultat->EstErreur());
  // The refused recipient was given as a display name with an address. Only the bare address
  // appears in the summary.
  EXPECT_EQ(resultat->GetMessage(), QStringLiteral("2 courriers électroniques sur 3 ont été envoyés avec succès.\r\n"
                                                   "Un courrier électronique sur 3 n'a pas pu être envoyé.\r\n"
                                                   "Le destinataire concerné est refuse@exemple.fr."));
  ASSERT_EQ(resultat->NombreResultats(), 1);
  EXPECT_EQ(resultat->GetResultats()[0]->GetMessage(),
            QStringLiteral("Le courrier électronique n'a pas pu être délivré à refuse@exemple.fr.\r\n"
                           "Echec de l'échange SMTP. Message du serveur : 550 5.1.1 unknown\r\n"));
  // The list of mails is emptied once EnvoyerTout returns, even after a refusal.
  EXPECT_EQ(envoi.NombreCourriersHtml(), 0);
  const auto courriers = serveur.Courriers();
  ASSERT_EQ(courriers.size(), 2);
  EXPECT_EQ(Entete(courriers[0].Contenu, "Subject"), QStringLiteral("un"));
  EXPECT_EQ(Entete(courriers[1].Contenu, "Subject"), QStringLiteral("trois"));
  // Both delivered mails carry the same Date, read once for the whole sending.
  EXPECT_EQ(Entete(courriers[0].Contenu, "Date"), Entete(courriers[1].Contenu, "Date"));
  EXPECT_EQ(Entete(courriers[1].Contenu, "Message-ID"), QStringLiteral("<202601060905032.Orbalis_Serveur@") + hote + u'>');
  EXPECT_EQ(Entete(courriers[1].Contenu, "X-Mailer"), QStringLiteral("Orbalis 10.0"));
  QStringList verbes;
  for (const QString& c : serveur.Commandes()) verbes << c.section(u' ', 0, 0);
  // All mails go over one session, and the server sees two RSET commands between the three mails.
  EXPECT_EQ(verbes.count(QStringLiteral("RSET")), 2);
}

TEST_F(EnvoiCourriersHtml, KeptCopiesGoToTheCopyAddressesAndAFailedCopyOnlyWarns) {
  struct Cas {
    const char* Copies;
    int Recus;
    bool Avertissement;
  };
  // Addresses separated by ";" each receive a copy: 2 mails plus 2 copies make 4. A refused copy
  // address leaves only the 2 originals.
  const Cas cas[] = {{"copie@exemple.fr;archive@exemple.fr", 4, false}, {"refuse-copie@exemple.fr", 2, true}};
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Copies);
    TServeurSmtpEssai serveur(QStringLiteral("plain"));
    TEnvoiCourriersHtml envoi(QStringLiteral("Orbalis"), QStringLiteral("Orbalis 10.0"));
    Ajouter(envoi, QStringLiteral("a@exemple.fr"), QStringLiteral("un"));
    Ajouter(envoi, QStringLiteral("b@exemple.fr"), QStringLiteral("deux"));
    TypeParametresSmtp p = ParametresEnvoi(serveur.Port());
    p.ConserverUneCopie = true;
    p.AdresseDesCopies = QString::fromLatin1(c.Copies);
    TRef<IResultat> resultat;
    envoi.EnvoyerTout(p, nullptr, resultat, nullptr);
    // A copy that could not be kept only warns. The result is not an error.
    EXPECT_FALSE(resultat->EstErreur());
    // A copy that could not be kept is said, and nothing reads as a success then.
    EXPECT_EQ(resultat->GetMessage(),
              c.Avertissement
                  ? QStringLiteral("Les 2 courriers électroniques ont été envoyés.\r\n"
                                   "Les copies de 2 courriers électroniques sur 2 n'ont pas pu être envoyées à "
                                   "l'adresse des copies :\r\n"
                                   "Le courrier électronique n'a pas pu être délivré à refuse-copie@exemple.fr.\r\n"
                                   "Echec de l'échange SMTP. Message du serveur : 550 5.1.1 unknown")
                  : QStringLiteral("Les 2 courriers électroniques ont été envoyés avec succès."));
    // There is one sub-result per mail whose copy failed, and each says the mail itself went.
    EXPECT_EQ(resultat->NombreResultats(), c.Avertissement ? 2 : 0);
    for (const auto& r : resultat->GetResultats()) {
      EXPECT_FALSE(r->EstErreur());
      EXPECT_TRUE(r->GetMessage().startsWith(QStringLiteral("Le courrier électronique a été envoyé, mais sa copie")));
    }
    const auto courriers = serveur.Courriers();
    ASSERT_EQ(courriers.size(), c.Recus);
    if (c.Recus == 4) {
      // The copy follows its original. It has a Message-ID starting with "<Copy" and its body
      // names the original recipient.
      EXPECT_EQ(courriers[1].A, QStringList({"copie@exemple.fr", "archive@exemple.fr"}));
      EXPECT_TRUE(Entete(courriers[1].Contenu, "Message-ID").startsWith(QStringLiteral("<Copy")));
      EXPECT_FALSE(Entete(courriers[0].Contenu, "Message-ID").startsWith(QStringLiteral("<Copy")));
      EXPECT_TRUE(courriers[1].Contenu.contains("A: a@exemple.fr"));
      EXPECT_EQ(courriers[3].A, QStringList({"copie@exemple.fr", "archive@exemple.fr"}));
    }
  }
}

TEST_F(EnvoiCourriersHtml, NothingToSendOrNoServerGivesAnErrorAndEmptiesTheSender) {
  TEnvoiCourriersHtml envoi(QStringLiteral("Orbalis"), QStringLiteral("Orbalis 10.0"));
  TRef<IResultat> resultat;
  // With no mails queued, the sending stops with this message before using the settings, so port
  // 25 is never contacted.
  envoi.EnvoyerTout(ParametresEnvoi(25), nullptr, resultat, nullptr);
  EXPECT_TRUE(resultat->EstErreur());
  EXPECT_EQ(resultat->GetMessage(), QStringLiteral("Il n'y a aucun courrier électronique à envoyer."));

  QTcpServer libre;
  ASSERT_TRUE(libre.listen(QHostAddress::LocalHost));
  const quint16 port = libre.serverPort();
  libre.close();
  Ajouter(envoi, QStringLiteral("a@exemple.fr"), QStringLiteral("un"));
  envoi.EnvoyerTout(ParametresEnvoi(port), nullptr, resultat, nullptr);
  EXPECT_TRUE(resultat->EstErreur());
  EXPECT_EQ(resultat->GetMessage(), QStringLiteral("Erreur socket asynchrone 10061"));
  ASSERT_EQ(resultat->NombreResultats(), 1);
  // The only sub-result must be the counting result type. It shows zero sent and zero refused,
  // because the connection failed before any mail.
  auto* partiel = dynamic_cast<TResultatEnvoiCourriersHtml*>(resultat->GetResultats()[0].get());
  ASSERT_NE(partiel, nullptr);
  EXPECT_EQ(partiel->NombreEnvoyes() + partiel->NombreRefuses(), 0);
  // The list is emptied even when connecting fails.
  EXPECT_EQ(envoi.NombreCourriersHtml(), 0);
}

TEST_F(EnvoiCourriersHtml, AnInterruptionRefusesTheMailInProgressAndTheNextOnesAndASecondSendingIsRefused) {
  TServeurSmtpEssai serveur(QStringLiteral("plain"));
  TEnvoiCourriersHtml envoi(QStringLiteral("Orbalis"), QStringLiteral("Orbalis 10.0"));
  Ajouter(envoi, QStringLiteral("a@exemple.fr"), QStringLiteral("un"));
  Ajouter(envoi, QStringLiteral("b@exemple.fr"), QStringLiteral("deux"));
  Ajouter(envoi, QStringLiteral("c@exemple.fr"), QStringLiteral("trois"));
  TTraceurAvecCrochet trace;
  int mailFrom = 0;
  QString reentrance;
  trace.Crochet = [&](const QString& ALigne) {
    // The hook acts only on the trace of the second "MAIL FROM", that is, while the second mail is
    // being sent.
    if (!ALigne.startsWith(QStringLiteral(">> MAIL FROM")) || ++mailFrom != 2) return;
    try {
      TRef<IResultat> autre;
      // A second EnvoyerTout inside a running one must throw the re-entrance error and not start a
      // new sending.
      envoi.EnvoyerTout(ParametresEnvoi(serveur.Port()), nullptr, autre, nullptr);
    } catch (const Exception& e) {
      reentrance = e.Message();
    }
    // The interruption refuses the mail in progress, b, and every later one, c. Only a is
    // delivered.
    envoi.Interrompre();
  };
  TRef<IResultat> resultat;
  envoi.EnvoyerTout(ParametresEnvoi(serveur.Port()), nullptr, resultat, &trace);
  EXPECT_EQ(reentrance, QStringLiteral("Erreur interne (réentrance)"));
  EXPECT_TRUE(resultat->EstErreur());
  EXPECT_EQ(resultat->GetMessage(), QStringLiteral("Un courrier électronique sur 3 a été envoyé avec succès.\r\n"
                                                   "2 courriers électroniques sur 3 n'ont pas pu être envoyés.\r\n"
                                                   "Les destinataires concernés sont :\r\n\tb@exemple.fr\r\n\tc@exemple.fr"));
  ASSERT_EQ(resultat->NombreResultats(), 2);
  EXPECT_EQ(resultat->GetResultats()[1]->GetMessage(),
            QStringLiteral("Le courrier électronique n'a pas pu être délivré à c@exemple.fr.\r\n"
                           "L'envoi d'un courrier électronique a été interrompu."));
  // The server holds only the first mail.
  EXPECT_EQ(serveur.Courriers().size(), 1);
  EXPECT_EQ(envoi.NombreCourriersHtml(), 0);
}

TEST_F(EnvoiCourriersHtml, ResultTextsByCounts) {
  const struct {
    int S, F;
    QStringList D;
    const char* Texte;
  } cas[] = {
      {0, 0, {}, "Aucun courrier électronique n'a été envoyé"},
      {1, 0, {}, "Le courrier électronique a été envoyé avec succès."},
      {3, 0, {}, "Les 3 courriers électroniques ont été envoyés avec succès."},
      {0, 1, {"a"}, "Le courrier électronique n'a pas pu être envoyé.\r\nLe destinataire concerné est a."},
      {0, 2, {"a", "b"},
       "Aucun courrier électronique sur 2 n'a pu être envoyé.\r\nLes destinataires concernés sont :\r\n\ta\r\n\tb"},
      {1, 1, {"a"},
       "Un courrier électronique sur 2 a été envoyé avec succès.\r\nUn courrier électronique sur 2 n'a pas pu être "
       "envoyé.\r\nLe destinataire concerné est a."},
      {3, 2, {"x"},
       "3 courriers électroniques sur 5 ont été envoyés avec succès.\r\n2 courriers électroniques sur 5 n'ont pas pu "
       "être envoyés.\r\nLe destinataire concerné est x."},
  };
  // Texte(S, F, D) takes S mails sent, F failed and D the recipients named. Singular or plural
  // comes from the counts. The recipients line follows D's size, so {3, 2, {"x"}} still reads "Le
  // destinataire concerné est x.".
  for (const auto& c : cas)
    EXPECT_EQ(TResultatEnvoiCourriersHtml::Texte(c.S, c.F, c.D), QString::fromUtf8(c.Texte));

  // Kept copies that could not be sent (W, out of the S mails sent), with their distinct reasons.
  const struct {
    int S, F, W;
    QStringList D, Raisons;
    const char* Texte;
  } copies[] = {
      {1, 0, 1, {}, {"refus"},
       "Le courrier électronique a été envoyé.\r\nSa copie n'a pas pu être envoyée à l'adresse des copies :\r\nrefus"},
      {3, 0, 1, {}, {"refus"},
       "Les 3 courriers électroniques ont été envoyés.\r\nLa copie d'un courrier électronique sur 3 n'a pas pu être "
       "envoyée à l'adresse des copies :\r\nrefus"},
      {1, 1, 1, {"a"}, {"refus", "coupure"},
       "Un courrier électronique sur 2 a été envoyé.\r\nUn courrier électronique sur 2 n'a pas pu être envoyé.\r\n"
       "Le destinataire concerné est a.\r\nLa copie du courrier électronique envoyé n'a pas pu être envoyée à "
       "l'adresse des copies :\r\nrefus\r\ncoupure"},
      {3, 2, 2, {"x"}, {"refus"},
       "3 courriers électroniques sur 5 ont été envoyés.\r\n2 courriers électroniques sur 5 n'ont pas pu être "
       "envoyés.\r\nLe destinataire concerné est x.\r\nLes copies de 2 courriers électroniques sur 3 n'ont pas pu "
       "être envoyées à l'adresse des copies :\r\nrefus"},
  };
  // When W is greater than 0, "avec succès" is dropped and a copy line is added: "W sur S" when S
  // is more than 1, the single-mail wording when S is 1. The Raisons follow it, one per line.
  for (const auto& c : copies)
    EXPECT_EQ(TResultatEnvoiCourriersHtml::Texte(c.S, c.F, c.D, c.W, c.Raisons), QString::fromUtf8(c.Texte));
}

TEST_F(EnvoiCourriersHtml, ASingleTextGoesAsAnEscapedHtmlPage) {
  TServeurSmtpEssai serveur(QStringLiteral("plain"));
  // Returns true once the single mail is delivered.
  EXPECT_TRUE(TEnvoiCourriersHtml::EnvoyerUnEMailIsole(QStringLiteral("Orbalis"), QStringLiteral("Orbalis 10.0"),
                                                       QStringLiteral("d@exemple.fr"), QStringLiteral("Objet <é>"),
                                                       QStringLiteral("ligne 1 & \"2\"\r\nligne 2"),
                                                       ParametresEnvoi(serveur.Port()), nullptr, nullptr));
  const auto courriers = serveur.Courriers();
  ASSERT_EQ(courriers.size(), 1);
  EXPECT_EQ(courriers[0].A, QStringList{QStringLiteral("d@exemple.fr")});
  // The subject is HTML-escaped into the title: "<" becomes "&lt;" and "é" becomes "&eacute;".
  EXPECT_TRUE(courriers[0].Contenu.contains("<title>Objet &lt;&eacute;&gt;</title>"));
  // In the body, "&" becomes "&amp;" while double quotes stay. Each CRLF becomes "<br>" followed
  // by CRLF, with no "<br>" after the last line.
  EXPECT_TRUE(courriers[0].Contenu.contains("  <body>\r\nligne 1 &amp; \"2\"<br>\r\nligne 2\r\n  </body>\r\n</html>"));
  EXPECT_EQ(Entete(courriers[0].Contenu, "TO"), QStringLiteral("<d@exemple.fr>"));
  TypeParametresSmtp sansServeur = ParametresEnvoi(serveur.Port());
  sansServeur.Confirmes = false;
  // With Confirmes false, nothing is sent and the call returns false.
  EXPECT_FALSE(TEnvoiCourriersHtml::EnvoyerUnEMailIsole(QStringLiteral("O"), QStringLiteral("O"),
                                                        QStringLiteral("d@exemple.fr"), QStringLiteral("x"),
                                                        QStringLiteral("y"), sansServeur, nullptr, nullptr));
}

TEST_F(EnvoiCourriersHtml, WithoutSettingsGivenTheStoredOnesAreUsedOrTheSendingStopsSilently) {
  QTemporaryDir registre;
  // The settings store is pointed at an empty temporary folder, so no SMTP settings are stored at
  // first.
  TVariableEnvironnementEssai racine("ORB_REGISTRE_UTILISATEUR", registre.path().toUtf8());
  TServeurSmtpEssai serveur(QStringLiteral("plain"));
  TEnvoiCourriersHtml envoi(QStringLiteral("Orbalis"), QStringLiteral("Orbalis 10.0"));
  Ajouter(envoi, QStringLiteral("a@exemple.fr"), QStringLiteral("un"));
  TRef<IResultat> resultat;
  // Without stored settings, the overload that takes no settings throws EAbort. It keeps the mail
  // queued and sends nothing.
  EXPECT_THROW(envoi.EnvoyerTout(resultat), EAbort);
  EXPECT_EQ(envoi.NombreCourriersHtml(), 1);
  EXPECT_TRUE(serveur.Commandes().isEmpty());
  EcrireParametresSmtp(ParametresEnvoi(serveur.Port()));
  // Once settings are written, the same call reads them and delivers the mail still queued.
  envoi.EnvoyerTout(resultat);
  ASSERT_TRUE(resultat);
  EXPECT_FALSE(resultat->EstErreur()) << resultat->GetMessage().toStdString();
  EXPECT_EQ(serveur.Courriers().size(), 1);
}

}  // namespace
