/*
 * Sorts each connected client into a kind of connection and counts the clients of each kind.
 * GenreConnexionClient classifies one record; CompterClientsParGenre tallies it over every article
 * of the connected-client table; the two predicates read only that tally.
 */
#include "noyau_clients.h"

#include "enregistrements_pairs.h"
#include "enregistrements_utilisateurs.h"
#include "tables_pairs.h"

// Peers (data server, HTTP server, web service, relay) are classed by GenreClient alone, whatever
// their status; only other clients go on to the login checks.
TypeGenreConnexionClient GenreConnexionClient(const TypeClientIP& AClient) {
  switch (AClient.GenreClient) {
    case GP_Serveur:
      return TypeGenreConnexionClient::ServeurDonnees;
    case GP_ServeurHttp:
      return TypeGenreConnexionClient::ServeurHttp;
    case GP_ServiceWeb:
      return TypeGenreConnexionClient::ServiceWeb;
    case GP_Relais:
      return TypeGenreConnexionClient::Relais;
    default:
      break;
  }
  // A user's kind is known only once he is logged in (the record's user kind defaults to 0).
  const bool connecte = AClient.Statut == AutoriseModif || AClient.Statut == AutoriseModifRestreinte ||
                        AClient.Statut == AutoriseConsult || AClient.Statut == DemandeAdmin;
  if (!connecte || AClient.IdentUtilisateur == 0) return TypeGenreConnexionClient::Aucun;
  if (AClient.GenreUtilisateur == GU_SuperUtilisateur) return TypeGenreConnexionClient::Superviseur;
  if (AClient.GenreUtilisateur == GU_Invite) return TypeGenreConnexionClient::Invite;
  // Statut here is one of the four connected ones, so the default covers DemandeAdmin. Example:
  // status AutoriseConsult, user 12, an ordinary user kind, gives Consultation.
  switch (AClient.Statut) {
    case AutoriseModif:
      return TypeGenreConnexionClient::Modification;
    case AutoriseModifRestreinte:
      return TypeGenreConnexionClient::ModificationRestreinte;
    case AutoriseConsult:
      return TypeGenreConnexionClient::Consultation;
    default:
      return TypeGenreConnexionClient::Administration;
  }
}

std::array<int, NombreGenresConnexionClient> CompterClientsParGenre(const TXiClientConnecte* AClients) {
  std::array<int, NombreGenresConnexionClient> comptes{};
  // A null table gives all zeros, and a number whose article is null is skipped.
  if (!AClients) return comptes;
  for (const uint32_t numero : AClients->GetNumerosArticles())
    if (const TypeClientIP* client = AClients->Article(numero)) ++comptes[size_t(GenreConnexionClient(*client))];
  return comptes;
}

bool ClientsQuiComptentPourQuitter(const TXiClientConnecte* AClients) {
  const auto comptes = CompterClientsParGenre(AClients);
  int total = 0;
  // Guests, restricted modification, peers and clients not logged in never count here.
  for (const TypeGenreConnexionClient genre :
       {TypeGenreConnexionClient::Modification, TypeGenreConnexionClient::Consultation,
        TypeGenreConnexionClient::Administration, TypeGenreConnexionClient::Superviseur})
    total += comptes[size_t(genre)];
  return total > 0;
}

bool ServeurDeDonneesConnecte(const TXiClientConnecte* AClients) {
  return CompterClientsParGenre(AClients)[size_t(TypeGenreConnexionClient::ServeurDonnees)] > 0;
}
