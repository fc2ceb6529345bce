#pragma once
// The message service of a program with a screen: each simple-message request (a message, a
// title, a kind, a set of buttons, optionally a control to embed) becomes one of the skinned
// message boxes, shown, and answered with the modal result of the button pressed. Where no box
// can be shown (no widget application, another thread) an information goes to the screenless
// handler, which writes it to the journal; a question that nobody sees (there, or asked not to be
// shown) answers as its box closed with Escape would, unless the caller named its own answer,
// and the journal warns of it.

#include "objets/pile_gestion_message_simple.h"
#include "texte/chaines_ressources.h"

ORB_CHAINE_RESSOURCE(GestionMessageSimpleSkin_RS_QuestionNonAffichee, "GestionMessageSimpleSkin",
                     "GestionMessageSimpleSkin_RS_QuestionNonAffichee",
                     "Question non affichée, réponse donnée sans l'utilisateur : %1");
ORB_CHAINE_RESSOURCE(GestionMessageSimpleSkin_RS_ControleRefuse, "GestionMessageSimpleSkin",
                     "GestionMessageSimpleSkin_RS_ControleRefuse",
                     "Message affiché sans son contrôle : %1 est une fenêtre ou appartient à une fenêtre affichée");
void DeclarerChainesMessagesService();

class QWidget;
// Whether a caller's control may be lent to a box: a control made for it may; a window (a form, a
// dialog, a main window, a widget already shown as a window of its own) or a widget of a window
// on screen (a screen of the main window, a control of another box) may not: the box would show
// that window in place of its message, and take it away from where it is used.
bool ControlePretableAuMessage(const QWidget* AControle);

class TGestionMessageSimpleSkin : public TObjetInterfacable, public IGestionMessageSimple {
  ORB_INTERFACES(TObjetInterfacable, IGestionMessageSimple)
 public:
  explicit TGestionMessageSimpleSkin(bool AValeur);

  // A request with a control always waits for its answer: the control goes back to its place
  // only once the box is closed. A control that may not be lent (ControlePretableAuMessage) stays
  // where it is: the box shows the message as without control, and the journal says so.
  int32_t AfficherMessage(bool AAfficher, const QString& AMessage, const QString& ATitre, uint8_t AType,
                          uint8_t ABoutons, QObject* AControle, bool AAjusterLargeur, bool ABloquant) override;
  void AfficherMessageAvecDelai(const QString& AMessage, const QString& ATitre, int32_t ADelai, uint8_t AType,
                                uint8_t ABoutons, bool ABloquant) override;
  bool GetValeur() override { return FValeur; }

 protected:
  ~TGestionMessageSimpleSkin() override = default;

 private:
  bool FValeur;
  TRef<IGestionMessageSimple> FSansEcran;
};

// True when a box can be shown here: a widget application, on its own thread.
bool MessagesEcranDisponible();

// An error, shown through the message service with the error sign: the skinned boxes have no
// error kind, so the text goes, beside the sign ("MessageErreurIcone"), into a control that a box
// of the general kind carries, with its "&Fermer" button; its caption is ATitre, or "Erreur - "
// and the product's name and year, as the information boxes have. Waits for the box to close. Where no box can be shown, the text
// goes where an information goes (the journal).
int32_t AfficherMessageErreur(const QString& AMessage, const QString& ATitre = QString());

// Makes the application framework create this service for its message stack whenever a widget
// application runs; otherwise the framework keeps its screenless handler.
void InstallerGestionMessageSimpleSkin();
