#pragma once
// What the controller says of itself: the product's application information (names, year,
// version texts by application kind), the distribution country and its two-letter code, the names
// of the product's logos by application kind, and the texts of the about box. No widget here.

#include "chaines_ressources.h"
#include "information_application.h"
#include "options_declarees.h"
#include "version.h"

#include <QString>

#include <cstdint>

ORB_CHAINE_RESSOURCE(InformationApplicationOb_RS_Monoposte, "ImplInformationApplicationOb",
                     "InformationApplicationOb_RS_Monoposte", "Monoposte");
ORB_CHAINE_RESSOURCE(InformationApplicationOb_RS_Client, "ImplInformationApplicationOb",
                     "InformationApplicationOb_RS_Client", "Client");
ORB_CHAINE_RESSOURCE(InformationApplicationOb_RS_Serveur, "ImplInformationApplicationOb",
                     "InformationApplicationOb_RS_Serveur", "Serveur");
ORB_CHAINE_RESSOURCE(InformationApplicationOb_RS_Net, "ImplInformationApplicationOb", "InformationApplicationOb_RS_Net",
                     ".net");
ORB_CHAINE_RESSOURCE(InformationApplicationOb_RS_Controleur, "ImplInformationApplicationOb",
                     "InformationApplicationOb_RS_Controleur", "Contrôleur");
ORB_CHAINE_RESSOURCE(InformationApplicationOb_RS_ServiceWeb, "ImplInformationApplicationOb",
                     "InformationApplicationOb_RS_ServiceWeb", "Service web");
ORB_CHAINE_RESSOURCE(EcrPropo_RS_Version, "EcrPropo", "EcrPropo_RS_Version", "Version");
ORB_CHAINE_RESSOURCE(EcrPropo_RS_Reseau, "EcrPropo", "EcrPropo_RS_Reseau", "réseau");
ORB_CHAINE_RESSOURCE(EcrPropo_RS_Francaise, "EcrPropo", "EcrPropo_RS_Francaise", "française");
ORB_CHAINE_RESSOURCE(EcrPropo_RS_Anglaise, "EcrPropo", "EcrPropo_RS_Anglaise", "anglaise");
ORB_CHAINE_RESSOURCE(EcrPropo_RS_Italienne, "EcrPropo", "EcrPropo_RS_Italienne", "italienne");

// The distribution country of this program (the controller's start sets ITALIE) and its code:
// "fr", "it", "be", "ch", "ne", "al", "en", "ar", the empty text for any other value.
void SetPaysDistribution(TypePaysDistribution APays);
TypePaysDistribution GetPaysDistribution();
QString CodePays(uint8_t APays);
QString CodePaysInstallation();

// The product's application information. Kinds: 0 single station, 1 client, 2 server, 3 none,
// 4 .net, 5 controller, 6 web service.
class TInformationApplicationOb : public TInformationApplication {
 public:
  // Flags of the version texts: bit 0 no prefix, bit 1 the full application name as prefix.
  static constexpr uint8_t SansPrefixe = 0x01;
  static constexpr uint8_t AvecNomComplet = 0x02;

  TInformationApplicationOb(const QString& ACodeApplication, uint8_t AGenreApplication,
                            const QString& ACodeProduit = QString());

  uint8_t GetGenreApplication() const { return FGenreApplication; }
  uint8_t GetGenreProduit() const override { return FGenreProduit; }
  QString GetNomComplet() const { return FNomComplet; }
  QString GetNomAvecAnnee() const { return FNomAvecAnnee; }
  QString GetAnnee() const override { return FAnnee; }
  QString GetCodeApplication() const { return FCodeApplication; }
  QString GetCodePays() const override { return FCodePays; }
  // The full name of an application kind ("Contrôleur ORBALIS" for 5; empty for 3 and unknown kinds).
  static QString NomCompletGenre(uint8_t AGenre);
  // The text of a version with ANombre numbers (the count is capped by the numbers the version has).
  QString TexteVersion(const TypeVersion& AVersion, int ANombre, uint8_t AFlags) const;
  // The same under another kind's full name.
  QString TexteVersionGenre(const TypeVersion& AVersion, int ANombre, uint8_t AGenre, uint8_t AFlags) const;
  QString TexteVersionPropre(int ANombre, uint8_t AFlags) const { return TexteVersion(FVersionOb, ANombre, AFlags); }
  // The sum when above 0, else 1.
  static int Compte(int A, int B) { return A + B > 0 ? A + B : 1; }

  // The product's version text, shown by the messages and the wait windows: four numbers.
  QString GetTexteVersion() override { return TexteVersionPropre(4, 0); }

 protected:
  ~TInformationApplicationOb() override = default;

 private:
  static QString TexteAvecPrefixe(const QString& APrefixe, const TypeVersion& AVersion, int ANombre);

  TypeVersion FVersionOb;
  uint8_t FGenreApplication;
  uint8_t FGenreProduit = 4;
  QString FNomComplet;
  QString FNomProduitOb = QStringLiteral("ORBALIS");
  QString FNomAvecAnnee;
  QString FAnnee;
  QString FCodeApplication;
  QString FCodePays;
};

// The version of this program: 10.0.5.3, named "ORBALIS".
TypeVersion VersionProduitOb();

// The logos by application kind (only its low 7 bits count; an unknown kind gives the empty name):
// the large logo, suffixed for the kinds 0 and 1 by the height of the monitor showing the main
// window, and the logo of the about box.
QString NomLogoAccueil(uint8_t AGenre, int AHauteurEcran);
QString NomLogoAPropos(uint8_t AGenre);

// The about box's version line: "Version réseau" and the country's language when it has one.
QString TexteVersionAPropos(TypePaysDistribution APays);
