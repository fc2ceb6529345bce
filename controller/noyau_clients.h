#pragma once
// The connected clients as the main window counts them: each connection has one kind (a data
// server, an HTTP server, a web service, a relay, or a user connected for modification,
// consultation, restricted modification, administration, as a guest or as the supervisor).

#include <array>
#include <cstdint>

class TXiClientConnecte;
struct TypeClientIP;

enum class TypeGenreConnexionClient : uint8_t {
  Aucun,  // not logged in (yet): counts nowhere
  ServeurDonnees,
  ServeurHttp,
  ServiceWeb,
  Relais,
  Modification,
  Consultation,
  ModificationRestreinte,
  Administration,
  Invite,
  Superviseur,
};
inline constexpr int NombreGenresConnexionClient = 11;

TypeGenreConnexionClient GenreConnexionClient(const TypeClientIP& AClient);
// The number of connections of each kind (indexed by the kind).
std::array<int, NombreGenresConnexionClient> CompterClientsParGenre(const TXiClientConnecte* AClients);
// Whether quitting must be confirmed: a user connected for modification, consultation,
// administration, or the supervisor (servers, relays, web services, restricted modification and
// guests do not count).
bool ClientsQuiComptentPourQuitter(const TXiClientConnecte* AClients);
// Whether a data server is connected.
bool ServeurDeDonneesConnecte(const TXiClientConnecte* AClients);
