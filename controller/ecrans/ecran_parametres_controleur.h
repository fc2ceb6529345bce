#pragma once
// The connection-settings screen: the server's UDP and TCP ports, the machine's IPv4 addresses and
// the default-values button. The ports change only while the server is stopped; they take effect
// at the next activation. The screen refreshes itself on the main window's request (Actualiser).
// Main thread only.

#include "frame.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

class IOperationsServeur;
class QLabel;
class QListWidget;
class TVmbsSkinButton;
class TVmbsSkinEdit;
class TVmSkinGroupBox;
class TVmSkinPanelTitre;

class TFicheParametresControleur : public TVmSkinFrame {
 public:
  explicit TFicheParametresControleur(QWidget* AParent = nullptr);
  ~TFicheParametresControleur() override;

  // Set before Construire. The server whose ports are shown and changed.
  IOperationsServeur* Serveur = nullptr;
  // Whether the server runs (by default: its TCP transport is active).
  std::function<bool()> EstActif;
  // The machine's IPv4 addresses (by default GetAdressesIPLocales).
  std::function<QStringList()> AdressesIp;
  // The in-place port editor over a rectangle of the screen (AProtocole 0 UDP, 1 TCP); true when
  // accepted, with the new text in ATexte (by default EditerPortDansRect, service names allowed).
  std::function<bool(QWidget* AParent, const QRect& ARect, QString& ATexte, int AProtocole)> EditeurPort;
  // Run when the screen goes: the main window saves the settings there.
  std::function<void()> SurDestruction;

  void Actualiser();
  // The click on a port edit (tag 1 UDP, 2 TCP).
  void PanelPortClick(TVmbsSkinEdit* AEdit);
  void BtnDefautClick();

  TVmSkinPanelTitre* PanelTitre = nullptr;
  QLabel* LabelCommentaire = nullptr;
  TVmbsSkinButton* BtnDefaut = nullptr;
  TVmSkinGroupBox* KrVPanelParamUdp = nullptr;
  QLabel* Label1 = nullptr;
  TVmbsSkinEdit* PanelSaisiePortUDP = nullptr;
  QLabel* Commentaire1 = nullptr;
  TVmSkinGroupBox* KrVPanelParamTcp = nullptr;
  QLabel* LabelPortsTCP = nullptr;
  TVmbsSkinEdit* PanelSaisiePortTCP = nullptr;
  QLabel* LabelPourInformations = nullptr;
  QLabel* LabelAdresseIp = nullptr;
  QListWidget* ListAdressesIp = nullptr;
  QLabel* LabelPortTcp = nullptr;
  QLabel* LabelValeurPortTcp = nullptr;
  QLabel* Commentaire2 = nullptr;

 protected:
  bool ChargerRessourceFiche() override;
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;
};

