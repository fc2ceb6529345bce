#pragma once
// The two ends of an order's journey that the network layer relies on, with the checks that must
// never be forgotten there:
// - the sending side writes the request (EcrireRequeteOrdre) and, for a synchronous order, waits at
//   most a given time for the answer, which LireReponseOrdre reads: an answer of the order's own
//   class fills the order; a TOrdreDeclencherException raises the peer's failure (marked remote:
//   it never stops this server); any other class is a protocol error and is never executed;
// - the receiving side hands the frame's bytes to RecevoirOrdre, which creates an order only when
//   its class is registered, is an order and is allowed for the kind of peer that sent it (the
//   allow-list TOrdresAutorises), reads it, runs it and writes the answer the sender waits for:
//   the order in response form, or a TOrdreDeclencherException carrying the refusal or failure.
//
// Requests and answers are written and read with a strict binary formatter in UTF-8 whose
// serialisation context is the object attached to the peer's interlocutor.

#include "chaines_ressources.h"
#include "descripteur_classe.h"
#include "exceptions.h"
#include "interlocuteur.h"
#include "ordre_reseau.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

ORB_CHAINE_RESSOURCE(SReponseInattendue_SS, "Ordres", "SReponseInattendue_SS",
                     "Réponse inattendue du serveur : %s au lieu de %s");
ORB_CHAINE_RESSOURCE(SReponseIllisible_SS, "Ordres", "SReponseIllisible_SS",
                     "Réponse illisible du serveur à l'ordre %s : %s");
ORB_CHAINE_RESSOURCE(SOrdreNonAutorise_S, "Ordres", "SOrdreNonAutorise_S",
                     "Ordre réseau %s non autorisé pour ce correspondant");
ORB_CHAINE_RESSOURCE(SOrdreIllisible_SS, "Ordres", "SOrdreIllisible_SS", "Ordre réseau %s illisible : %s");
ORB_CHAINE_RESSOURCE(SDelaiReponseDepasse_S, "Ordres", "SDelaiReponseDepasse_S",
                     "Pas de réponse du correspondant à l'ordre %s dans le délai imparti");

// A request or an answer refused by the checks of this file.
ORB_DECLARER_EXCEPTION(EExceptionOrdreRefuse, Exception)

// The order classes each kind of peer may send, as masks of client kinds (the same masks as the
// service proxies'). An order class is allowed only for the kinds it was allowed for, itself and
// not its descendants; nothing is allowed by default.
class TOrdresAutorises : public TClasseNonInstanciable {
 public:
  // Adds the kinds of ATypesClients to those AClasse is allowed for.
  static void Autoriser(TClasse AClasse, uint32_t ATypesClients);
  // Withdraws every kind from AClasse.
  static void Retirer(TClasse AClasse);
  // True when AClasse is allowed for a kind of ATypeClient.
  static bool EstAutorise(TClasse AClasse, uint32_t ATypeClient);
  static void Vider();
};

// The request of AOrdre (its class name, then its request form), with the context of its
// interlocutor.
QByteArray EcrireRequeteOrdre(TOrdreReseau* AOrdre);

// Reads the answer to AOrdre (see above). AResultat is the order's ResultatTraiter after an answer
// of its own class. Raises EExceptionOrdreRefuse for an answer of another class or one that cannot
// be read, and the peer's exception for a TOrdreDeclencherException.
void LireReponseOrdre(const QByteArray& AReponse, TOrdreReseau* AOrdre, TRef<IResultat>& AResultat);

// Raises EExceptionOrdreRefuse with SDelaiReponseDepasse_S: what a synchronous send answers when no
// answer came in time (see AttendreAuPlus).
[[noreturn]] void LeverDelaiReponseDepasse(TOrdreReseau* AOrdre);

// What the receiving side did with one request.
struct TReceptionOrdre {
  QString NomClasse;             // the class name read (empty when unreadable)
  bool Execute = false;          // the order ran without exception
  bool ReponseAttendue = false;  // the sender waits: Reponse is to be sent back
  QByteArray Reponse;            // the answer: the order's response form, or a TOrdreDeclencherException
  QString Erreur;                // the refusal or failure, empty when the order ran
  bool ArretServeurNecessaire = false;  // the order failed here in a way that asks the server to stop
};

// Receives one request from the peer of AInterlocuteur, of client kind ATypeClient, on connection
// AIdentifiantConnexion. Never raises: every refusal and failure is in the answer and in Erreur.
// A sender whose wait flag could not be read counts as waiting.
TReceptionOrdre RecevoirOrdre(const QByteArray& ARequete, uint32_t ATypeClient, IInterlocuteur* AInterlocuteur,
                              uint32_t AIdentifiantConnexion);
