#pragma once
// The integer edit: a right-aligned single-line edit accepting only an integer (digits and, when
// allowed, one leading minus sign), whose typed length is limited by its bounds, with a placeholder
// text standing for no value. And the port rules: a text typed as a TCP or UDP port, a number or a
// service name, classified as dynamic, registered or invalid, with the matching message.

#include "chaines_ressources.h"

#include <QLineEdit>

#include <cstdint>
#include <functional>
#include <optional>

ORB_CHAINE_RESSOURCE(VclSaisiePort_RS_ServiceNonTrouve, "VclSaisiePort", "VclSaisiePort_RS_ServiceNonTrouve",
                     "Impossible de trouver le service %s. Vérifier l'orthographe ou définir le service.");
ORB_CHAINE_RESSOURCE(VclSaisiePort_RS_PortInvalide, "VclSaisiePort", "VclSaisiePort_RS_PortInvalide",
                     "%d n'est pas un numéro de port valide.");
ORB_CHAINE_RESSOURCE(VclSaisiePort_RS_PortReserve, "VclSaisiePort", "VclSaisiePort_RS_PortReserve",
                     "%d est un numéro de port TCP réservé. Il est possible que cela pose des problèmes de "
                     "compatibilité avec d'autres applications.");
// The same warning for a UDP port, which is no TCP port.
ORB_CHAINE_RESSOURCE(VclSaisiePort_RS_PortReserveUdp, "VclSaisiePort", "VclSaisiePort_RS_PortReserveUdp",
                     "%d est un numéro de port UDP réservé. Il est possible que cela pose des problèmes de "
                     "compatibilité avec d'autres applications.");
void DeclarerChainesEditEntier();

// A decimal integer (optional leading minus, 32 bits); nothing else converts.
std::optional<int32_t> ConvertirEntierDecimal(const QString& ATexte);

class TVmEditEntier : public QLineEdit {
  Q_OBJECT

 public:
  explicit TVmEditEntier(QWidget* AParent = nullptr);

  int32_t Valeur = 0;
  int32_t Minimum = 0;
  int32_t Maximum = 0;
  bool NegatifAutorise = false;
  QString TexteIndefini = QStringLiteral("XXX");
  bool VideAutorise = false;
  bool MiseAJourInterne = false;
  // The refusal beep (the system's unless replaced).
  std::function<void()> Bip;

  void SetValeur(int32_t AValeur);
  void SetBornes(bool ANegatifAutorise, int32_t AMinimum, int32_t AMaximum);
  bool AvecBornes() const { return Minimum != Maximum; }
  bool ValeurDansBornes() const { return !AvecBornes() || (Minimum <= Valeur && Valeur <= Maximum); }
  bool EstVide() const { return text().isEmpty(); }
  // Shows the placeholder (replaced first when a text is given) and sets the value to 0.
  void AfficherTexteIndefini(const QString& ATexte = {});
  bool AfficheTexteIndefini() const { return text().compare(TexteIndefini, Qt::CaseInsensitive) == 0; }

  bool CaractereAutorise(QChar ACaractere) const;
  bool ToucheAcceptable(QChar ACaractere) const;
  static bool SigneValide(const QString& ATexte);
  bool CaracteresValides(const QString& ATexte) const;
  bool LongueurValide(const QString& ATexte) const;

 signals:
  // After every change of the text, the control's own rewrites excepted.
  void Change();

 protected:
  bool event(QEvent* AEvent) override;
  void keyPressEvent(QKeyEvent* AEvent) override;
  void focusOutEvent(QFocusEvent* AEvent) override;

 private:
  void TexteChange();
  void ReecrireTexte(const QString& ATexte);
};

// The services database's port of a service name for a protocol name, in network order; the
// system's database unless replaced.
using TRechercheServicePort = std::function<std::optional<uint16_t>(const QString& ANom, const QString& AProtocole)>;
void DefinirRechercheServicePort(TRechercheServicePort ARecherche);

// 0: 49152 to 65535; 1: a service name not found; 2: not a port; 3: 1 to 49151. Protocol 0 is UDP,
// 1 TCP, any other none.
int ClasserPort(const QString& ATexte, int AProtocole, int32_t& APort);
// Classifies and shows the class's message (a registered port is called a UDP port for protocol 0,
// a TCP port otherwise); false only for a number that is not a port.
bool ControlerPort(const QString& ATexte, int AProtocole, bool AModal);
