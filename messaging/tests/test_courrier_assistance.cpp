// The question to the support service: the body written line by line, the telephone forms, the
// completeness check, and the command end to end against aiosmtpd on loopback, a refused sending
// giving the same question back.

#include "controleur_essai.h"
#include "courrier_assistance.h"
#include "courrier_html.h"
#include "dictionnaire_extensions.h"
#include "information_application.h"
#include "serveur_smtp_essai.h"
#include "stockage_parametres_smtp.h"
#include "variable_environnement_essai.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class CourrierAssistance : public ::testing::Test {
 protected:
  void SetUp() override { DeclarerControleurEssai(TypeVersion{10, 2, 0, 7}); }
  void TearDown() override { TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID); }

  // Remplir calls Init first, then sets the sender, telephone and description. The ampersand, the
  // "<" and the "∑" are there so the body test can check HTML escaping (&amp;, &lt;, &sum;). It
  // sets neither the contact address nor the base.
  static void Remplir(TCourrierAssistance& ACourrier) {
    ACourrier.Init();
    ACourrier.NomExpediteur = QStringLiteral("Anne & Paul");
    ACourrier.SetTelephone(QStringLiteral("01 23 45 67 89"));
    ACourrier.Description = {QStringLiteral("Le planning < 3 salles"), QStringLiteral("ne s'ouvre plus — ∑")};
  }
  // Ligne rebuilds one table row exactly as the body writes it: a three-space and a six-space
  // indent, CRLF endings and the value in bold. Any change of spacing breaks the byte comparisons
  // below.
  static QString Ligne(const QString& ALibelle, const QString& AValeur) {
    return QStringLiteral("   <TR>\r\n      <TD>%1</TD>\r\n      <TD><B>%2</B></TD>\r\n   </TR>\r\n").arg(ALibelle, AValeur);
  }
};

TEST_F(CourrierAssistance, CorpsLigneALigne) {
  TCourrierAssistanceOb c;
  Remplir(c);
  // An establishment name of spaces only is expected to drop the establishment row, since the
  // expected text has none.
  c.NomEtablissement = QStringLiteral("   ");
  EXPECT_EQ(c.Sujet(), QStringLiteral("Orbalis Contrôleur - SAV"));
  // Expected body in order: the sender table with the escaped name and the telephone in its mail
  // form, then the software table, then the description lines joined by "<br>\r\n" inside one bold
  // element.
  const QString attendu =
      TCourrierHtml::DebutHTML(c.Sujet()) + QStringLiteral("<Table>\r\n") +
      Ligne(QStringLiteral("Expéditeur :"), QStringLiteral("Anne &amp; Paul")) +
      Ligne(QStringLiteral("Ligne directe :"), QStringLiteral("01 23 45 67 89 ")) +
      QStringLiteral("</Table>\r\n<br><br>\r\n<B>Orbalis Contrôleur</B>\r\n<Table>\r\n") +
      Ligne(QStringLiteral("Version du logiciel :"), QStringLiteral("10.2.0.7")) +
      QStringLiteral("</Table>\r\n<br><br>\r\nDescription du problème :\r\n<br>"
                     "<B>Le planning &lt; 3 salles<br>\r\nne s'ouvre plus — &sum;</B>\r\n") +
      TCourrierHtml::FinHTML();
  // Comparing as std::string makes a failure print both full texts.
  EXPECT_EQ(c.CorpsHtml().toStdString(), attendu.toStdString());

  // A contact adds its table and a break; the establishment its row; a switchboard number.
  c.NomContact = QStringLiteral("M. Support");
  c.NomEtablissement = QStringLiteral("Lycée Hugo");
  // TelephoneDirect false changes only the label to "Ligne standard"; the number keeps its mail
  // form.
  c.TelephoneDirect = false;
  const QString corps = c.CorpsHtml();
  // Only a contained fragment is checked, but it fixes the order: contact table, single break,
  // then establishment row before the sender row.
  EXPECT_TRUE(corps.contains(QStringLiteral("<Table>\r\n") + Ligne(QStringLiteral("Contact :"), QStringLiteral("M. Support")) +
                             QStringLiteral("</Table>\r\n<br>\r\n<Table>\r\n") +
                             Ligne(QStringLiteral("Établissement :"), QStringLiteral("Lycée Hugo")) +
                             Ligne(QStringLiteral("Expéditeur :"), QStringLiteral("Anne &amp; Paul")) +
                             Ligne(QStringLiteral("Ligne standard :"), QStringLiteral("01 23 45 67 89 "))));
}

TEST_F(CourrierAssistance, TelephoneEtConformite) {
  // Each case gives the typed text, its display form and its mail form. "01 23 45 67 89" is kept
  // as "0123456789", displayed padded to 12 characters (two spaces) and written as pairs each
  // followed by a space. "12345" pads with seven spaces and mails as "12 34 5", with no trailing
  // space after the odd digit. Blanks give empty strings.
  const struct {
    const char* Saisi;
    const char* Affiche;
    const char* Courrier;
  } cas[] = {{"01 23 45 67 89", "0123456789  ", "01 23 45 67 89 "}, {"  ", "", ""}, {"12345", "12345       ", "12 34 5"}};
  for (const auto& c : cas) {
    TCourrierAssistance a;
    a.SetTelephone(QString::fromUtf8(c.Saisi));
    // Streaming c.Saisi names the failing case in the output.
    EXPECT_EQ(TCourrierAssistance::FormatageTelephonePourAffichage(a.Telephone()), QString::fromUtf8(c.Affiche)) << c.Saisi;
    EXPECT_EQ(a.FormatageTelephonePourCourrier(), QString::fromUtf8(c.Courrier)) << c.Saisi;
  }

  TCourrierAssistanceOb a;
  Remplir(a);
  // Init is expected to supply this contact address and a base that passes the check, since
  // Remplir sets neither.
  EXPECT_EQ(a.EMailContact, QStringLiteral("support@velmora.fr"));
  EXPECT_EQ(a.VerificationConformiteInfos(), TECIAucun);
  // Each entry removes one piece from a complete question and names the verdict expected. Only one
  // piece is missing at a time, so the order in which VerificationConformiteInfos checks is not
  // exercised here.
  const std::pair<std::function<void(TCourrierAssistance&)>, TypeErreurConformiteInfos> manques[] = {
      {[](TCourrierAssistance& c) { c.NomBase = QStringLiteral("/nulle/part.bdd"); }, TECIBase},
      // Only a regular file is a base: a device would be read without end, a folder cannot be sent.
      {[](TCourrierAssistance& c) { c.NomBase = QStringLiteral("/dev/zero"); }, TECIBase},
      {[](TCourrierAssistance& c) { c.NomBase = QDir::tempPath(); }, TECIBase},
      {[](TCourrierAssistance& c) { c.Description.clear(); }, TECIDescription},
      {[](TCourrierAssistance& c) { c.NomExpediteur.clear(); }, TECINomExpediteur},
      {[](TCourrierAssistance& c) { c.SetTelephone(QStringLiteral(" ")); }, TECITelephone},
      {[](TCourrierAssistance& c) { c.EMailContact.clear(); }, TECIEmail}};
  for (const auto& [manque, verdict] : manques) {
    // A fresh object per case keeps one removal from leaking into the next.
    TCourrierAssistanceOb b;
    Remplir(b);
    manque(b);
    EXPECT_EQ(b.VerificationConformiteInfos(), verdict);
  }
}

TEST_F(CourrierAssistance, DossierTemporairePriveRetireALaFin) {
  QString dossier;
  {
    // The folder is expected to exist as soon as it is asked for, with no read or write permission
    // for group or others.
    TCourrierAssistance a;
    dossier = a.RepertoireTempAssistance();
    ASSERT_TRUE(QFileInfo(dossier).isDir());
    EXPECT_EQ(QFileInfo(dossier).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                                    QFileDevice::WriteGroup | QFileDevice::WriteOther),
              0);
    TCourrierAssistance b;
    // A second live object gets a different folder, so two questions never share files.
    EXPECT_NE(b.RepertoireTempAssistance(), dossier);
  }
  // Once both objects leave the scope, the folder must be deleted.
  EXPECT_FALSE(QFileInfo::exists(dossier));
}

TEST_F(CourrierAssistance, EnvoiDeBoutEnBoutEtQuestionRepriseApresUnRefus) {
  QTemporaryDir registre;
  // Pointing the registry root at a temporary folder keeps the SMTP settings written below out of
  // the user's own.
  TVariableEnvironnementEssai racine("ORB_REGISTRE_UTILISATEUR", registre.path().toUtf8());
  TServeurSmtpEssai serveur(QStringLiteral("plain"));
  // The settings are written with the loopback server's port before the command runs, because the
  // command reads them.
  EcrireParametresSmtpEssai(serveur.Port(), false);

  int formulaires = 0;
  QStringList messages;
  TypeInterlocuteurAssistance interlocuteur;
  // The first form gives a complete question whose address the server refuses. The second call
  // checks the typing survived, telephone stored as digits, then switches to an accepted address.
  interlocuteur.Formulaire = [&](TCourrierAssistance& c) {
    ++formulaires;
    if (formulaires == 1) {
      Remplir(c);
      c.EMailContact = QStringLiteral("refuse@exemple.fr");
    } else {
      // The question comes back as it was typed.
      EXPECT_EQ(c.Description.value(0), QStringLiteral("Le planning < 3 salles"));
      EXPECT_EQ(c.Telephone(), QStringLiteral("0123456789"));
      c.EMailContact = QStringLiteral("support@exemple.fr");
    }
    return true;
  };
  interlocuteur.Message = [&](const QString& ATexte, bool AErreur) {
    messages << (AErreur ? QStringLiteral("E:") : QStringLiteral("I:")) + ATexte;
  };
  // Accepting every new try lets the command reopen the form after the refusal.
  interlocuteur.Confirmer = [](const QString&) { return true; };
  EXPECT_TRUE(LancerCourrierAssistance(interlocuteur));
  EXPECT_EQ(formulaires, 2);
  // One error message is expected for the refusal, then one information message for the success.
  ASSERT_EQ(messages.size(), 2);
  EXPECT_TRUE(messages[0].startsWith(QStringLiteral("E:")));
  EXPECT_TRUE(messages[1].startsWith(QStringLiteral("I:")));

  const auto courriers = serveur.Courriers();
  ASSERT_EQ(courriers.size(), 1);
  // Only the second address received the mail.
  EXPECT_EQ(courriers[0].A, QStringList{QStringLiteral("support@exemple.fr")});
  const QByteArray& o = courriers[0].Contenu;
  // The subject's non-ASCII word must travel as a Q-encoded UTF-8 encoded word.
  EXPECT_TRUE(o.contains("\r\nSubject: Orbalis =?utf-8?Q?Contr=C3=B4leur?= - SAV\r\n")) << o.left(600).toStdString();
  // Either the quoted or the unquoted form of the charset parameter is accepted.
  EXPECT_TRUE(o.contains("charset=\"us-ascii\"") || o.contains("charset=us-ascii")) << o.left(1500).toStdString();
  EXPECT_TRUE(o.contains("Le planning &lt; 3 salles<br>"));
  // Every byte the server stored must be 7-bit.
  for (const char b : o) EXPECT_LT(uint8_t(b), 128u);

  // Declining a new try after a refusal ends the command.
  interlocuteur.Formulaire = [](TCourrierAssistance& c) {
    Remplir(c);
    c.EMailContact = QStringLiteral("refuse@exemple.fr");
    return true;
  };
  // With Confirmer null, the new try after a refusal counts as declined, so the command returns
  // false.
  interlocuteur.Confirmer = nullptr;
  EXPECT_FALSE(LancerCourrierAssistance(interlocuteur));
}

TEST_F(CourrierAssistance, ServeurMuetProposeLesParametresPuisAbandonne) {
  QTemporaryDir registre;
  TVariableEnvironnementEssai racine("ORB_REGISTRE_UTILISATEUR", registre.path().toUtf8());
  // The settings are confirmed but point at loopback port 1, where nothing is expected to listen,
  // with a 5000 ms timeout.
  TypeParametresSmtp p;
  p.Confirmes = true;
  p.NomServeur = QStringLiteral("127.0.0.1");
  p.PortIpServeur = 1;
  p.NomExpediteur = QStringLiteral("C");
  p.AdresseExpediteur = QStringLiteral("c@exemple.fr");
  p.TimeOut = 5000;
  EcrireParametresSmtp(p);
  int fenetres = 0;
  QStringList messages;
  TypeInterlocuteurAssistance interlocuteur;
  // The first settings window returns true and leads to a second attempt. The second returns false
  // and ends the command, so the form at 183 must never be called.
  interlocuteur.EditerParametresSmtp = [&] { return ++fenetres < 2; };
  interlocuteur.Message = [&](const QString& ATexte, bool) { messages << ATexte; };
  interlocuteur.Formulaire = [](TCourrierAssistance&) -> bool { ADD_FAILURE(); return false; };
  EXPECT_FALSE(LancerCourrierAssistance(interlocuteur));
  EXPECT_EQ(fenetres, 2);
  // One failure message is expected per attempt, two in all.
  ASSERT_EQ(messages.size(), 2);
  EXPECT_TRUE(messages[0].startsWith(QStringLiteral("La connexion avec le serveur SMTP a échoué (")));
  // The server's reason sits between the parentheses, so only the start and the end are checked.
  EXPECT_TRUE(messages[0].endsWith(QStringLiteral("). \r\nVeuillez compléter vos paramètres de connexion.")));
}

}  // namespace
