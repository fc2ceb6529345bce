#pragma once
// What the messaging tests set up for the controller they stand for: the application information
// ("Orbalis Contrôleur" in a given version) and the mail settings of its sender, "Contrôleur"
// <controleur@exemple.fr>, pointing at a test server on loopback.

#include "dictionnaire_extensions.h"
#include "information_application.h"
#include "stockage_parametres_smtp.h"
#include "types_application.h"

// The controller's application information as the tests see it: the product ORBALIS of the year
// 2012, in Italy.
class TInformationControleurEssai : public TInformationApplication {
 public:
  using TInformationApplication::TInformationApplication;
  QString GetAnnee() const override { return QStringLiteral("2012"); }
  QString GetCodePays() const override { return QStringLiteral("it"); }
  uint8_t GetGenreProduit() const override { return PVM_Ob; }

 protected:
  ~TInformationControleurEssai() override = default;
};

// Declares the running application (undone by
// TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID)).
inline void DeclarerControleurEssai(const TypeVersion& AVersion) {
  TSingletonDictionnaireExtensions::AjouterExtension(
      {IInformationApplication::IID},
      TRef<IInterface>(static_cast<IInformationApplication*>(Creer<TInformationControleurEssai>(
          TypeVersion(AVersion.Numeros, QStringLiteral("Orbalis Contrôleur")), QStringLiteral("Orbalis Contrôleur"),
          QStringLiteral("ORBALIS"), QStringLiteral("CONTROLEUR")))));
}

// Stores confirmed mail settings for the server on 127.0.0.1:APort (20 s time-out).
inline void EcrireParametresSmtpEssai(int APort, bool AIgnorerStartTls) {
  TypeParametresSmtp p;
  p.Confirmes = true;
  p.NomServeur = QStringLiteral("127.0.0.1");
  p.PortIpServeur = static_cast<uint16_t>(APort);
  p.NomExpediteur = QStringLiteral("Contrôleur");
  p.AdresseExpediteur = QStringLiteral("controleur@exemple.fr");
  p.IgnorerStartTls = AIgnorerStartTls;
  p.TimeOut = 20000;
  EcrireParametresSmtp(p);
}
