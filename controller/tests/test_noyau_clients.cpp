// The kinds of the connected clients as the main window counts them, over the server's own table.

#include "noyau_clients.h"

#include "enregistrements_pairs.h"
#include "enregistrements_utilisateurs.h"
#include "tables_pairs.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

namespace {

// One row of the table: the process kind, status, user kind and user ident put into a test client
// record, with the connection kind GenreConnexionClient must return and whether that client alone
// makes ClientsQuiComptentPourQuitter true.
struct CasClient {
  const char* Quoi;
  TypeGenreProcess Processus;
  TypeStatutConnection Statut;
  uint8_t GenreUtilisateur;
  uint32_t Utilisateur;
  TypeGenreConnexionClient Attendu;
  bool CompteePourQuitter;
};

// Two rows end as Aucun and only one is a supervisor, which is what ComptesParGenre expects below;
// only modification, consultation, administration and superviseur are marked as counting before
// quitting, while restricted modification and guest are not.
const CasClient CasClients[] = {
    {"serveur de données", GP_Serveur, NonAutorise, 0, 0, TypeGenreConnexionClient::ServeurDonnees, false},
    {"serveur HTTP", GP_ServeurHttp, AutoriseModif, GU_Standard, 5, TypeGenreConnexionClient::ServeurHttp, false},
    {"service web", GP_ServiceWeb, AutoriseModif, GU_Standard, 5, TypeGenreConnexionClient::ServiceWeb, false},
    {"relais", GP_Relais, NonAutorise, 0, 0, TypeGenreConnexionClient::Relais, false},
    {"modification", GP_Client, AutoriseModif, GU_Standard, 7, TypeGenreConnexionClient::Modification, true},
    {"consultation", GP_Client, AutoriseConsult, GU_Standard, 7, TypeGenreConnexionClient::Consultation, true},
    {"modification restreinte", GP_Client, AutoriseModifRestreinte, GU_Standard, 7,
     TypeGenreConnexionClient::ModificationRestreinte, false},
    {"administration", GP_Client, DemandeAdmin, GU_Standard, 7, TypeGenreConnexionClient::Administration, true},
    {"invité", GP_Client, AutoriseConsult, GU_Invite, 2, TypeGenreConnexionClient::Invite, false},
    {"superviseur", GP_Client, AutoriseModif, GU_SuperUtilisateur, 1, TypeGenreConnexionClient::Superviseur, true},
    // Not logged in: the record's default user kind is the supervisor's, and counts for nothing.
    {"pas encore connecté", GP_Client, DemandeModif, GU_SuperUtilisateur, 0, TypeGenreConnexionClient::Aucun, false},
    {"refusé", GP_Client, NonAutorise, GU_Standard, 7, TypeGenreConnexionClient::Aucun, false},
};

TypeClientIP ClientEssai(const CasClient& ACas, int32_t AIdent) {
  TypeClientIP c;
  c.GenreClient = ACas.Processus;
  c.Statut = ACas.Statut;
  c.GenreUtilisateur = ACas.GenreUtilisateur;
  c.IdentUtilisateur = ACas.Utilisateur;
  c.IdentConnexion = AIdent;
  c.IdentConnexionParent = AIdent;
  c.Adresse.sin_family = AF_INET;
  c.Adresse.sin_addr.s_addr = htonl(0x7F000001);
  c.Adresse.sin_port = htons(uint16_t(40000 + AIdent));
  return c;
}

// Each row is checked alone: first the kind taken straight from the record, then through a table
// holding only that client, so the quitting answer and the data-server answer come from that row
// and nothing else.
TEST(ClientsConnectes, GenreDeChaqueConnexionEtQuestionAvantDeQuitter) {
  int32_t ident = 0;
  for (const CasClient& cas : CasClients) {
    // Idents start at 1 because the increment comes before the first use.
    ++ident;
    EXPECT_EQ(GenreConnexionClient(ClientEssai(cas, ident)), cas.Attendu) << cas.Quoi;
    TXiClientConnecte seul;
    // A zero return from Creer counts as failure and stops the test before the single-client table
    // is queried.
    ASSERT_NE(seul.Creer(ClientEssai(cas, ident)), 0u) << cas.Quoi;
    EXPECT_EQ(ClientsQuiComptentPourQuitter(&seul), cas.CompteePourQuitter) << cas.Quoi;
    EXPECT_EQ(ServeurDeDonneesConnecte(&seul), cas.Attendu == TypeGenreConnexionClient::ServeurDonnees) << cas.Quoi;
  }
}

// All twelve rows go into one table, so every kind is counted side by side.
TEST(ClientsConnectes, ComptesParGenre) {
  TXiClientConnecte clients;
  int32_t ident = 0;
  for (const CasClient& cas : CasClients) ASSERT_NE(clients.Creer(ClientEssai(cas, ++ident)), 0u);
  const auto comptes = CompterClientsParGenre(&clients);
  EXPECT_EQ(comptes[size_t(TypeGenreConnexionClient::Aucun)], 2);
  EXPECT_EQ(comptes[size_t(TypeGenreConnexionClient::Superviseur)], 1);
  int total = 0;
  // The sum includes the Aucun slot, so it equals the row count only if every record lands in
  // exactly one slot.
  for (int n : comptes) total += n;
  EXPECT_EQ(total, int(std::size(CasClients)));
  // A null table gives zero in every slot and false for quitting, rather than being dereferenced.
  EXPECT_EQ(CompterClientsParGenre(nullptr)[size_t(TypeGenreConnexionClient::Modification)], 0);
  EXPECT_FALSE(ClientsQuiComptentPourQuitter(nullptr));
}

}  // namespace
