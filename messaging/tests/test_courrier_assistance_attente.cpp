// The support question's wait windows: one while the mail server is checked, gone before a
// message or the settings window; one while the mail goes, gone before its result is shown.
// Against aiosmtpd on loopback and a closed port.

#include "courrier_assistance.h"
#include "dictionnaire_extensions.h"
#include "information_application.h"
#include "objet_interfacable.h"
#include "serveur_smtp_essai.h"
#include "stockage_parametres_smtp.h"
#include "variable_environnement_essai.h"
#include "progression_essai.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A wait window that writes what happens to it into a shared journal.
class TAttenteJournalAssistanceEssai : public TProgressionMuette {
 public:
  TAttenteJournalAssistanceEssai(QStringList* AJournal, const QString& ATexte)
      : TProgressionMuette(true), FJournal(AJournal), FTexte(ATexte) {}
  // SetTexte replaces the text, so later show or hide entries carry the new wording.
  void SetTexte(const QString& ATexte) override { FTexte = ATexte; }
  // Each show and hide writes its current text, so the journal records which window opened and
  // closed, and in what order.
  void Afficher() override { *FJournal << QStringLiteral("afficher ") + FTexte; }
  void Masquer() override { *FJournal << QStringLiteral("masquer ") + FTexte; }

 private:
  // The journal belongs to the fixture and must outlive every window that writes to it.
  QStringList* FJournal;
  QString FTexte;
};

class CourrierAssistanceAttente : public ::testing::Test {
 protected:
  void SetUp() override {
    TSingletonDictionnaireExtensions::AjouterExtension(
        {IInformationApplication::IID},
        TRef<IInterface>(static_cast<IInformationApplication*>(Creer<TInformationApplication>(
            TypeVersion({10, 2, 0, 7}, QStringLiteral("Orbalis Contrôleur")), QStringLiteral("Orbalis Contrôleur"),
            QStringLiteral("ORBALIS"), QStringLiteral("CONTROLEUR")))));
  }
  void TearDown() override { TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID); }

  // Ecrire stores confirmed settings for loopback at the given port, with StartTLS ignored and a
  // 10000 ms timeout.
  static void Ecrire(quint16 APort) {
    TypeParametresSmtp p;
    p.Confirmes = true;
    p.NomServeur = QStringLiteral("127.0.0.1");
    p.PortIpServeur = APort;
    p.NomExpediteur = QStringLiteral("Contrôleur");
    p.AdresseExpediteur = QStringLiteral("controleur@exemple.fr");
    p.IgnorerStartTls = true;
    p.TimeOut = 10000;
    EcrireParametresSmtp(p);
  }
  TypeInterlocuteurAssistance Interlocuteur() {
    TypeInterlocuteurAssistance i;
    // Each wait window the command asks for writes into this fixture's Journal.
    i.Attente = [this](const QString& ATexte) {
      return TRef<IProgression>(Creer<TAttenteJournalAssistanceEssai>(&Journal, ATexte));
    };
    // Only the kind of message is journaled, not its text, so the expected lists stay independent
    // of wording.
    i.Message = [this](const QString& ATexte, bool AErreur) {
      Journal << (AErreur ? QStringLiteral("erreur") : QStringLiteral("information"));
      Q_UNUSED(ATexte);
    };
    // The settings window is logged and declined, which ends the command after a failed check.
    i.EditerParametresSmtp = [this] {
      Journal << QStringLiteral("parametres");
      return false;
    };
    // The form fills a complete question with an accepted address and validates it.
    i.Formulaire = [this](TCourrierAssistance& c) {
      Journal << QStringLiteral("formulaire");
      c.NomExpediteur = QStringLiteral("M. Martin");
      c.SetTelephone(QStringLiteral("0478123456"));
      c.Description = {QStringLiteral("Une question")};
      c.EMailContact = QStringLiteral("support@exemple.fr");
      return true;
    };
    return i;
  }

  // Registre is declared before Racine, so the folder exists before the variable points at it.
  // Members are destroyed in reverse order, so the variable is restored before the folder goes.
  QTemporaryDir Registre;
  TVariableEnvironnementEssai Racine{"ORB_REGISTRE_UTILISATEUR", Registre.path().toUtf8()};
  QStringList Journal;
};

TEST_F(CourrierAssistanceAttente, FenetresDAttenteAutourDeLaVerificationEtDeLEnvoi) {
  TServeurSmtpEssai serveur(QStringLiteral("plain"));
  Ecrire(serveur.Port());
  EXPECT_TRUE(LancerCourrierAssistance(Interlocuteur()));
  // The verification window opens and closes before the form appears. The sending window closes
  // before the information message.
  EXPECT_EQ(Journal, (QStringList{QStringLiteral("afficher Vérification de la connexion au serveur de messagerie"),
                                  QStringLiteral("masquer Vérification de la connexion au serveur de messagerie"),
                                  QStringLiteral("formulaire"), QStringLiteral("afficher Envoi de l'e-mail en cours ..."),
                                  QStringLiteral("masquer Envoi de l'e-mail en cours ..."),
                                  QStringLiteral("information")}));
  EXPECT_EQ(serveur.Courriers().size(), 1);
}

TEST_F(CourrierAssistanceAttente, AttenteMasqueeAvantLeMessageDEchec) {
  Ecrire(1);  // nothing listens there
  EXPECT_FALSE(LancerCourrierAssistance(Interlocuteur()));
  // On a closed port the verification window is hidden before the error message, then the settings
  // window is offered and the form is never reached.
  EXPECT_EQ(Journal, (QStringList{QStringLiteral("afficher Vérification de la connexion au serveur de messagerie"),
                                  QStringLiteral("masquer Vérification de la connexion au serveur de messagerie"),
                                  QStringLiteral("erreur"), QStringLiteral("parametres")}));
}

}  // namespace
