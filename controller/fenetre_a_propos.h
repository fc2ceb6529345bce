#pragma once
// The controller's about box and its logos: the picture of a logo by application kind, the box
// "A propos" (the product's version text, the network version line in the distribution country's
// language, the maker's notice and contact block, the web and mail links, "Fermer"), and the menu
// command's action that shows it modally through the skin service.

#include "chaines_ressources.h"
#include "forme_arrondie.h"

#include <QImage>
#include <QString>
#include <QUrl>

#include <functional>

class QLabel;
class TVmbsSkinButton;

ORB_CHAINE_RESSOURCE(EcrPropo_RS_Titre, "EcrPropo", "EcrPropo_RS_Titre", "A propos");
ORB_CHAINE_RESSOURCE(EcrPropo_RS_Commentaires, "EcrPropo", "EcrPropo_RS_Commentaires",
                     "Pour toute information, veuillez contacter :");
ORB_CHAINE_RESSOURCE(EcrPropo_RS_SiteWeb, "EcrPropo", "EcrPropo_RS_SiteWeb", "Site web :");
ORB_CHAINE_RESSOURCE(EcrPropo_RS_EMail, "EcrPropo", "EcrPropo_RS_EMail", "E-mail :");
ORB_CHAINE_RESSOURCE(EcrPropo_RS_Fermer, "EcrPropo", "EcrPropo_RS_Fermer", "Fermer");
// The maker's product data shown by the box.
ORB_CHAINE_RESSOURCE(EcrPropo_RS_Notice, "EcrPropo", "EcrPropo_RS_Notice",
                     "ORBALIS est un logiciel de VELMORA. Tous droits de reproduction réservés.");
ORB_CHAINE_RESSOURCE(EcrPropo_RS_Societe, "EcrPropo", "EcrPropo_RS_Societe", "VELMORA");
ORB_CHAINE_RESSOURCE(EcrPropo_RS_Ville, "EcrPropo", "EcrPropo_RS_Ville", "69000 LYON - FRANCE");
ORB_CHAINE_RESSOURCE(EcrPropo_RS_Telephone, "EcrPropo", "EcrPropo_RS_Telephone", "Tél. : +33 (0)4 00 00 00 00");
ORB_CHAINE_RESSOURCE(EcrPropo_RS_Fax, "EcrPropo", "EcrPropo_RS_Fax", "Fax : +33 (0)4 00 00 00 01");
ORB_CHAINE_RESSOURCE(EcrPropo_RS_AdresseWeb, "EcrPropo", "EcrPropo_RS_AdresseWeb", "https://www.velmora.fr");
ORB_CHAINE_RESSOURCE(EcrPropo_RS_AdresseEMail, "EcrPropo", "EcrPropo_RS_AdresseEMail", "assistance@velmora.fr");

// The logos' pictures (the monitor's height for the large logo's suffix); a missing picture is
// 2 x 2.
class TGestionLogo {
 public:
  static QImage GetGraphic(uint8_t AGenre, int AHauteurEcran);
  static QImage GetGraphicAPropos(uint8_t AGenre);
};

// Opens an address in the default browser or mail program; replaced by the tests.
using TOuvreurAdresse = std::function<void(const QUrl& AAdresse)>;
void DefinirOuvreurAdresse(TOuvreurAdresse AOuvreur);

class TAboutBox : public TVmSkinFormArrondie {
 public:
  explicit TAboutBox(QWidget* AParent = nullptr);
  void Initialiser() override;

  void LabelWebClick();
  void LabelEMailClick();

 protected:
  void resizeEvent(QResizeEvent* AEvenement) override;

 private:
  void FormCreate();
  void Placer();

  QLabel* FImageLogo = nullptr;
  QLabel* FProductName = nullptr;
  QLabel* FVersion = nullptr;
  QLabel* FNotice = nullptr;
  QLabel* FCommentaires = nullptr;
  QLabel* FSociete = nullptr;
  QLabel* FVille = nullptr;
  QLabel* FTelephone = nullptr;
  QLabel* FFax = nullptr;
  QLabel* FLabel1 = nullptr;
  QLabel* FLabelWeb = nullptr;
  QLabel* FLabel2 = nullptr;
  QLabel* FLabelEMail = nullptr;
  TVmbsSkinButton* FOkButton = nullptr;
};

// The menu command: the box made through the skin service (skin data 1), shown modally, freed.
void AfficherAPropos(QWidget* AProprietaire = nullptr);

// Declares the window's texts to the translation catalogue (with the program's modules).
void DeclarerChainesFenetreControleur();
