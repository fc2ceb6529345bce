/*
 * Shows the controller's UDP and TCP listening ports and the local IP addresses, and lets the user
 * change the ports while the controller is inactive. ChargerRessourceFiche lays out fixed-geometry
 * widgets, then calls Actualiser. Actualiser reads Serveur into every field and enables the port
 * fields and the default button only when the controller is not active. Presses on the port fields
 * are caught by the event filter and passed to PanelPortClick, which edits the value inside the
 * field's rectangle and writes it back to Serveur. The optional hooks AdressesIp, EstActif,
 * EditeurPort and SurDestruction replace the default behaviours when set.
 */
#include "ecran_parametres_controleur.h"

#include "adresses_ip.h"
#include "chaines_ressources.h"
#include "controles_pack.h"
#include "disposition_controles.h"
#include "fin_saisie.h"
#include "groupe_box.h"
#include "liste_saisies.h"
#include "panel_titre.h"
#include "serveur_controleur.h"

#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>

// Every string is stored in the "EslParametresControleur" section, keyed by its own identifier
// name.
ORB_CHAINE_RESSOURCE(ParametresControleur_RS_Titre, "EslParametresControleur", "ParametresControleur_RS_Titre",
                     "Paramètres de connexion");
ORB_CHAINE_RESSOURCE(ParametresControleur_RS_Commentaire, "EslParametresControleur", "ParametresControleur_RS_Commentaire",
                     "Pour toute modification, le contrôleur doit être désactivé.");
ORB_CHAINE_RESSOURCE(ParametresControleur_RS_Defaut, "EslParametresControleur", "ParametresControleur_RS_Defaut",
                     "Valeurs par défaut");
ORB_CHAINE_RESSOURCE(ParametresControleur_RS_AccesAuto, "EslParametresControleur", "ParametresControleur_RS_AccesAuto",
                     "Accès automatique au contrôleur");
ORB_CHAINE_RESSOURCE(ParametresControleur_RS_PortUdp, "EslParametresControleur", "ParametresControleur_RS_PortUdp",
                     "Port d'écoute UDP :");
ORB_CHAINE_RESSOURCE(ParametresControleur_RS_Commentaire1, "EslParametresControleur", "ParametresControleur_RS_Commentaire1",
                     "A saisir dans les paramètres de connexion des serveurs et des clients pour effectuer une recherche "
                     "automatique du contrôleur.");
ORB_CHAINE_RESSOURCE(ParametresControleur_RS_AccesDirect, "EslParametresControleur", "ParametresControleur_RS_AccesDirect",
                     "Accès direct au contrôleur");
ORB_CHAINE_RESSOURCE(ParametresControleur_RS_PortsTcp, "EslParametresControleur", "ParametresControleur_RS_PortsTcp",
                     "Port d'écoute TCP :");
ORB_CHAINE_RESSOURCE(ParametresControleur_RS_Adresse, "EslParametresControleur", "ParametresControleur_RS_Adresse",
                     "Adresse du contrôleur :");
ORB_CHAINE_RESSOURCE(ParametresControleur_RS_AdresseIp, "EslParametresControleur", "ParametresControleur_RS_AdresseIp",
                     "Adresse IP :");
ORB_CHAINE_RESSOURCE(ParametresControleur_RS_AdressesIp, "EslParametresControleur", "ParametresControleur_RS_AdressesIp",
                     "Adresses IP :");
ORB_CHAINE_RESSOURCE(ParametresControleur_RS_PortTcp, "EslParametresControleur", "ParametresControleur_RS_PortTcp",
                     "Port TCP :");
ORB_CHAINE_RESSOURCE(ParametresControleur_RS_Commentaire2, "EslParametresControleur", "ParametresControleur_RS_Commentaire2",
                     "A saisir dans les paramètres de connexion des serveurs et des clients pour une connexion directe au "
                     "contrôleur.");

namespace {

// Passed as the protocol argument to the port editor, telling the UDP field apart from the TCP
// field.
constexpr int ProtocoleUdpParametresControleur = 0;
constexpr int ProtocoleTcpParametresControleur = 1;

}  // namespace

TFicheParametresControleur::TFicheParametresControleur(QWidget* AParent) : TVmSkinFrame(AParent) {}

TFicheParametresControleur::~TFicheParametresControleur() {
  // Runs while the derived members still exist, before the base part is destroyed.
  if (SurDestruction) SurDestruction();
}

bool TFicheParametresControleur::ChargerRessourceFiche() {
  resize(520, 340);
  PanelTitre = new TVmSkinPanelTitre(this);
  PanelTitre->setObjectName(QStringLiteral("PanelTitre"));
  PanelTitre->setGeometry(0, 0, 520, 24);
  PanelTitre->SetTypeTitre(EnumTypeTitre::TT_Principal);
  PanelTitre->SetCaption(QStringLiteral(" ") + LireChaine(ParametresControleur_RS_Titre));
  // The comment is 355 pixels wide, which leaves room for the default button at x 372.
  LabelCommentaire = CreerLibellePlace(this, LireChaine(ParametresControleur_RS_Commentaire),
                                       QRect(10, 30, 355, 30), "LabelCommentaire");
  LabelCommentaire->setWordWrap(true);
  BtnDefaut = new TVmbsSkinButton(this);
  BtnDefaut->setObjectName(QStringLiteral("BtnDefaut"));
  BtnDefaut->setText(LireChaine(ParametresControleur_RS_Defaut));
  BtnDefaut->setGeometry(372, 32, 138, 26);
  QObject::connect(BtnDefaut, &QPushButton::clicked, this, [this] { BtnDefautClick(); });
  // A press on the button first ends an input in progress.
  BtnDefaut->installEventFilter(this);

  KrVPanelParamUdp = new TVmSkinGroupBox(this);
  KrVPanelParamUdp->setObjectName(QStringLiteral("KrVPanelParamUdp"));
  KrVPanelParamUdp->SetCaption(LireChaine(ParametresControleur_RS_AccesAuto));
  KrVPanelParamUdp->setGeometry(10, 64, 500, 90);
  Label1 = CreerLibellePlace(KrVPanelParamUdp, LireChaine(ParametresControleur_RS_PortUdp),
                             QRect(12, 26, 130, 18), "Label1");
  PanelSaisiePortUDP = new TVmbsSkinEdit(KrVPanelParamUdp);
  PanelSaisiePortUDP->setObjectName(QStringLiteral("PanelSaisiePortUDP"));
  // PanelPortClick reads Tag 1 as UDP; Tag 2 marks the TCP field.
  PanelSaisiePortUDP->setProperty("Tag", 1);
  PanelSaisiePortUDP->setAlignment(Qt::AlignCenter);
  // Typing is blocked, so the port can change only through PanelPortClick's editor.
  PanelSaisiePortUDP->setReadOnly(true);
  PanelSaisiePortUDP->setGeometry(150, 24, 90, 21);
  Commentaire1 = CreerLibellePlace(KrVPanelParamUdp, LireChaine(ParametresControleur_RS_Commentaire1),
                                   QRect(12, 50, 476, 34), "Commentaire1");
  Commentaire1->setWordWrap(true);

  KrVPanelParamTcp = new TVmSkinGroupBox(this);
  KrVPanelParamTcp->setObjectName(QStringLiteral("KrVPanelParamTcp"));
  KrVPanelParamTcp->SetCaption(LireChaine(ParametresControleur_RS_AccesDirect));
  KrVPanelParamTcp->setGeometry(10, 162, 500, 170);
  LabelPortsTCP = CreerLibellePlace(KrVPanelParamTcp, LireChaine(ParametresControleur_RS_PortsTcp),
                                    QRect(12, 26, 130, 18), "LabelPortsTCP");
  PanelSaisiePortTCP = new TVmbsSkinEdit(KrVPanelParamTcp);
  PanelSaisiePortTCP->setObjectName(QStringLiteral("PanelSaisiePortTCP"));
  PanelSaisiePortTCP->setProperty("Tag", 2);
  PanelSaisiePortTCP->setAlignment(Qt::AlignCenter);
  PanelSaisiePortTCP->setReadOnly(true);
  PanelSaisiePortTCP->setGeometry(150, 24, 90, 21);
  LabelPourInformations = CreerLibellePlace(KrVPanelParamTcp, LireChaine(ParametresControleur_RS_Adresse),
                                            QRect(12, 54, 200, 18), "LabelPourInformations");
  QFont gras = LabelPourInformations->font();
  gras.setBold(true);
  LabelPourInformations->setFont(gras);
  // Actualiser fills this label in the singular or plural, depending on the number of addresses.
  LabelAdresseIp = CreerLibellePlace(KrVPanelParamTcp, QString(), QRect(24, 74, 80, 18), "LabelAdresseIp");
  ListAdressesIp = new QListWidget(KrVPanelParamTcp);
  ListAdressesIp->setObjectName(QStringLiteral("ListAdressesIp"));
  ListAdressesIp->setGeometry(112, 74, 130, 44);
  // Fixes the item height at 14 pixels inside the 44-pixel-tall list.
  ListAdressesIp->setStyleSheet(QStringLiteral("QListWidget::item { height: 14px; }"));
  LabelPortTcp = CreerLibellePlace(KrVPanelParamTcp, LireChaine(ParametresControleur_RS_PortTcp),
                                   QRect(260, 74, 70, 18), "LabelPortTcp");
  LabelValeurPortTcp = CreerLibellePlace(KrVPanelParamTcp, QString(), QRect(330, 74, 100, 18), "LabelValeurPortTcp");
  Commentaire2 = CreerLibellePlace(KrVPanelParamTcp, LireChaine(ParametresControleur_RS_Commentaire2),
                                   QRect(12, 126, 476, 34), "Commentaire2");
  Commentaire2->setWordWrap(true);

  // These filters route presses on the two port fields to PanelPortClick.
  for (TVmbsSkinEdit* e : {PanelSaisiePortUDP, PanelSaisiePortTCP}) e->installEventFilter(this);
  Actualiser();
  return true;
}

bool TFicheParametresControleur::eventFilter(QObject* AObjet, QEvent* AEvenement) {
  if (AEvenement->type() == QEvent::MouseButtonPress) {
    if (AObjet == BtnDefaut) {
      // The press then goes on to the base class, so the button still receives it and emits
      // clicked.
      TerminerSaisieEnCours(false);
    } else if (AObjet == PanelSaisiePortUDP || AObjet == PanelSaisiePortTCP) {
      auto* e = static_cast<TVmbsSkinEdit*>(AObjet);
      if (e->isEnabled()) PanelPortClick(e);
      // The press is consumed even when the field is disabled, so the edit itself never reacts to
      // it.
      return true;
    }
  }
  return TVmSkinFrame::eventFilter(AObjet, AEvenement);
}

void TFicheParametresControleur::Actualiser() {
  // Does nothing until ChargerRessourceFiche has created the fields.
  if (!PanelSaisiePortUDP) return;
  // Without a Serveur both ports show empty.
  const QString udp = Serveur ? Serveur->GetPortUdpServeur() : QString();
  const QString tcp = Serveur ? Serveur->GetPortTcpServeur() : QString();
  PanelSaisiePortUDP->setText(udp);
  PanelSaisiePortTCP->setText(tcp);
  LabelValeurPortTcp->setText(tcp);

  // The AdressesIp hook, when set, replaces the lookup of the local addresses.
  const QStringList adresses = AdressesIp ? AdressesIp() : GetAdressesIPLocales();
  ListAdressesIp->clear();
  ListAdressesIp->addItems(adresses);
  // The singular label covers 0 or 1 address; two or more take the plural.
  LabelAdresseIp->setText(LireChaine(adresses.size() < 2 ? ParametresControleur_RS_AdresseIp
                                                          : ParametresControleur_RS_AdressesIp));
  LabelAdresseIp->adjustSize();
  // The label is sized to its translated text first, so the list is placed 8 pixels to the right
  // of its real width.
  PlacerADroiteDe(ListAdressesIp, LabelAdresseIp, 8);

  // The EstActif hook decides first. Otherwise only a Serveur that is a TVmClientServeur can
  // report itself active, and any other case counts as inactive.
  bool actif = false;
  if (EstActif) {
    actif = EstActif();
  } else if (const auto* composant = dynamic_cast<const TVmClientServeur*>(Serveur)) {
    actif = composant->EstActif();
  }
  // Port fields and the default button are disabled while the controller is active.
  for (QWidget* w : {static_cast<QWidget*>(PanelSaisiePortUDP), static_cast<QWidget*>(PanelSaisiePortTCP),
                     static_cast<QWidget*>(BtnDefaut)})
    w->setEnabled(!actif);
}

void TFicheParametresControleur::PanelPortClick(TVmbsSkinEdit* AEdit) {
  if (!AEdit || !Serveur) return;
  // Any Tag other than 1 is treated as TCP.
  const bool udp = AEdit->property("Tag").toInt() == 1;
  // Editing starts from the server's current value, not from the field's text.
  QString texte = udp ? Serveur->GetPortUdpServeur() : Serveur->GetPortTcpServeur();
  const int protocole = udp ? ProtocoleUdpParametresControleur : ProtocoleTcpParametresControleur;
  // The rectangle is mapped to this frame's coordinates, so the editor overlays the field exactly.
  const QRect rect(AEdit->mapTo(this, QPoint(0, 0)), AEdit->size());
  bool accepte = false;
  if (EditeurPort) {
    accepte = EditeurPort(this, rect, texte, protocole);
  } else {
    uint8_t touche = 0;
    accepte = EditerPortDansRect(this, rect, texte, protocole, true, touche);
  }
  // A cancelled edit leaves the server unchanged.
  if (!accepte) return;
  if (udp) Serveur->SetPortUdpServeur(texte);
  else Serveur->SetPortTcpServeur(texte);
  // Refreshing puts the new value in both the TCP field and the TCP value label.
  Actualiser();
}

void TFicheParametresControleur::BtnDefautClick() {
  if (!Serveur) return;
  // Both ports are reset to the same PortParDefaut, converted from Latin-1.
  Serveur->SetPortUdpServeur(QString::fromLatin1(TVmServeur::PortParDefaut));
  Serveur->SetPortTcpServeur(QString::fromLatin1(TVmServeur::PortParDefaut));
  Actualiser();
}

// Declares the texts of this file to the translation catalogue.
void DeclarerChainesEcranParametresControleur();
void DeclarerChainesEcranParametresControleur() {
  // Registers the thirteen strings of this screen with the catalogue.
  TCatalogueChaines::Declarer({&ParametresControleur_RS_Titre, &ParametresControleur_RS_Commentaire,
                               &ParametresControleur_RS_Defaut, &ParametresControleur_RS_AccesAuto,
                               &ParametresControleur_RS_PortUdp, &ParametresControleur_RS_Commentaire1,
                               &ParametresControleur_RS_AccesDirect, &ParametresControleur_RS_PortsTcp,
                               &ParametresControleur_RS_Adresse, &ParametresControleur_RS_AdresseIp,
                               &ParametresControleur_RS_AdressesIp, &ParametresControleur_RS_PortTcp,
                               &ParametresControleur_RS_Commentaire2});
}
