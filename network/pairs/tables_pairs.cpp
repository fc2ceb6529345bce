/*
 * Defines the field comparators and key lists of the three peer tables, and the typed lookups
 * built on TTablePairs. Most lookups fill a blank model record with only the searched fields. They
 * then pass it, with a key index and often a field count, to Rechercher, RechercherEtLire,
 * RechercherArticle or Lister. The connected-client ident lookups use the table's direct search
 * instead. The order of entries in each key list must match the KCle constants declared in the
 * header, since those constants are plain indexes into it.
 */
#include "tables_pairs.h"

#include "dictionnaire_extensions.h"

#include <cstdint>

namespace {

template <class N>
int ComparerNombres(N A, N B) {
  // Gives -1, 0 or 1 without subtracting, so extreme values cannot overflow. For example, 3
  // against 7 gives 0 - 1 = -1.
  return (A > B) - (A < B);
}

// Identifiers are Integers but sort as unsigned numbers.
int ComparerIdents(int32_t A, int32_t B) { return ComparerNombres(uint32_t(A), uint32_t(B)); }

template <class T>
int ComparerSockets(const T* A, const T* B) {
  // Comparing the addresses as integers gives a total order even over unrelated objects; a null
  // socket sorts before every other.
  return ComparerNombres(reinterpret_cast<uintptr_t>(A), reinterpret_cast<uintptr_t>(B));
}

int ChampIdentConnexion(const TypeClientIP& A, const TypeClientIP& B) {
  return ComparerIdents(A.IdentConnexion, B.IdentConnexion);
}
// Ordered as the idents compare: unsigned.
int64_t ValeurIdentConnexion(const TypeClientIP& A) { return int64_t(uint32_t(A.IdentConnexion)); }
int ChampGenreUtilisateurDescendant(const TypeClientIP& A, const TypeClientIP& B) {
  // The arguments are swapped so that kinds sort descending: kinds 3 and 1 compare as 1 against 3,
  // giving -1, so kind 3 comes first.
  return ComparerNombres(B.GenreUtilisateur, A.GenreUtilisateur);
}
int ChampIdentUtilisateur(const TypeClientIP& A, const TypeClientIP& B) {
  return ComparerNombres(A.IdentUtilisateur, B.IdentUtilisateur);
}
int ChampSocketClient(const TypeClientIP& A, const TypeClientIP& B) {
  return ComparerSockets(A.SocketClient, B.SocketClient);
}
int ChampIdentConnexionServeur(const TypeClientIP& A, const TypeClientIP& B) {
  return ComparerIdents(A.IdentConnexionServeur, B.IdentConnexionServeur);
}
int ChampIdentConnexionParent(const TypeClientIP& A, const TypeClientIP& B) {
  return ComparerIdents(A.IdentConnexionParent, B.IdentConnexionParent);
}
int ChampAdresse(const TypeClientIP& A, const TypeClientIP& B) { return ComparerAdressesSocket(A.Adresse, B.Adresse); }
int ChampGenreClient(const TypeClientIP& A, const TypeClientIP& B) {
  // The process kind is compared by its byte value.
  return ComparerNombres(uint8_t(A.GenreClient), uint8_t(B.GenreClient));
}
int ChampIdentProfilServeur(const TypeClientIP& A, const TypeClientIP& B) {
  return ComparerNombres(A.IdentProfilServeur, B.IdentProfilServeur);
}
int ChampWinSocket(const TypeClientAContacter& A, const TypeClientAContacter& B) {
  return ComparerSockets(A.WinSocket, B.WinSocket);
}

// Entry i is key i. The first entry is unique and has a value function, so the constructor makes
// it the directly looked-up key. The trailing IdentConnexion fields order the records of one
// socket, parent or account by ident.
std::vector<TypeDefinitionClePair<TypeClientIP>> ClesClientConnecte() {
  return {
      {true, {&ChampIdentConnexion}, &ValeurIdentConnexion},
      {false, {&ChampGenreUtilisateurDescendant, &ChampIdentUtilisateur}},
      {false, {&ChampSocketClient, &ChampIdentConnexion}},
      {false, {&ChampIdentConnexionServeur}},
      {false, {&ChampIdentConnexionParent, &ChampIdentConnexion}},
      {false, {&ChampAdresse}},
      {false, {&ChampGenreClient, &ChampIdentProfilServeur}},
      {false, {&ChampIdentUtilisateur, &ChampIdentConnexion}},
  };
}

// Key 0 is the unique address, kept in a tree. Key 1 is the unique ident, which has a value
// function and so becomes the direct key.
std::vector<TypeDefinitionClePair<TypeClientIP>> ClesClientPresent() {
  return {
      {true, {&ChampAdresse}},
      {true, {&ChampIdentConnexion}, &ValeurIdentConnexion},
  };
}

// The counted condition; the table keeps how many records meet it, and
// TraitementLongEnCoursQuelconque tests that count.
bool TraitementLongDUnLogue(const TypeClientIP& A) { return A.EstLogue() && A.TraitementLongEnCours; }

// The record that a search compares with: only the fields of the key are set.
TypeClientIP ModeleClient() { return TypeClientIP{}; }

// The article found, its record copied when there is one.
template <class T>
uint32_t LireTrouve(const TTablePairs<T>& ATable, uint32_t ANumero, T& AEnregistrement) {
  // 0 means not found, and then the caller's record is left untouched.
  if (ANumero != 0) ATable.Lire(ANumero, AEnregistrement);
  return ANumero;
}

}  // namespace

// ---- connected clients ------------------------------------------------------------------------------

TXiClientConnecte::TXiClientConnecte() : TTablePairs<TypeClientIP>(ClesClientConnecte(), &TraitementLongDUnLogue) {}

// The ident key is the table's directly looked-up key.
uint32_t TXiClientConnecte::RechercherParIdentConnexion(int32_t AIdent) const {
  const TypeClientIP* client = nullptr;
  // The value goes through uint32_t as in ValeurIdentConnexion. Ident -1 thus becomes 4294967295
  // and is found where ComparerIdents places it.
  return RechercherDirect(int64_t(uint32_t(AIdent)), client);
}

uint32_t TXiClientConnecte::RechercherParIdentConnexion(int32_t AIdent, TypeClientIP& AEnregistrement) const {
  const TypeClientIP* client = nullptr;
  const uint32_t numero = RechercherDirect(int64_t(uint32_t(AIdent)), client);
  // RechercherDirect leaves client null when no record matches, so the caller's record keeps its
  // contents.
  if (client) AEnregistrement = *client;
  return numero;
}

const TypeClientIP* TXiClientConnecte::ClientParIdentConnexion(int32_t AIdent) const {
  const TypeClientIP* client = nullptr;
  RechercherDirect(int64_t(uint32_t(AIdent)), client);
  return client;
}

uint32_t TXiClientConnecte::RechercherParAdresse(const sockaddr_in& AAdresse) const {
  TypeClientIP modele = ModeleClient();
  modele.Adresse = AAdresse;
  return Rechercher(KCleAdresse, modele);
}

uint32_t TXiClientConnecte::RechercherParAdresse(const sockaddr_in& AAdresse, TypeClientIP& AEnregistrement) const {
  return LireTrouve<TypeClientIP>(*this, RechercherParAdresse(AAdresse), AEnregistrement);
}

uint32_t TXiClientConnecte::RechercherParSocket(const TConnexionTcp* ASocket) const {
  TypeClientIP modele = ModeleClient();
  modele.SocketClient = const_cast<TConnexionTcp*>(ASocket);
  // Only SocketClient is compared. Of a socket's records, the first in key order is the one with
  // the lowest ident, taken as unsigned.
  return Rechercher(KCleSocket, modele, 1);
}

uint32_t TXiClientConnecte::RechercherParSocket(const TConnexionTcp* ASocket, TypeClientIP& AEnregistrement) const {
  TypeClientIP modele = ModeleClient();
  modele.SocketClient = const_cast<TConnexionTcp*>(ASocket);
  return RechercherEtLire(KCleSocket, modele, AEnregistrement, 1);
}

const TypeClientIP* TXiClientConnecte::ClientParSocket(const TConnexionTcp* ASocket) const {
  TypeClientIP modele = ModeleClient();
  modele.SocketClient = const_cast<TConnexionTcp*>(ASocket);
  // The pointer stays valid only until the next change of the table.
  return RechercherArticle(KCleSocket, modele, 1);
}

uint32_t TXiClientConnecte::RechercherParGenreEtProfilServeur(TypeGenreProcess AGenre,
                                                              uint32_t AIdentProfilServeur) const {
  TypeClientIP modele = ModeleClient();
  modele.GenreClient = AGenre;
  modele.IdentProfilServeur = AIdentProfilServeur;
  // Both fields are compared; among equal records the oldest one is returned.
  return Rechercher(KCleGenreEtProfil, modele);
}

uint32_t TXiClientConnecte::RechercherParGenreEtProfilServeur(TypeGenreProcess AGenre, uint32_t AIdentProfilServeur,
                                                              TypeClientIP& AEnregistrement) const {
  return LireTrouve<TypeClientIP>(*this, RechercherParGenreEtProfilServeur(AGenre, AIdentProfilServeur),
                                  AEnregistrement);
}

std::vector<int32_t> TXiClientConnecte::ConnexionsFilles(int32_t AIdent) const {
  std::vector<int32_t> filles;
  for (const uint32_t numero : ListerParParent(AIdent)) {
    const TypeClientIP* client = Article(numero);
    // Each number from ListerParParent exists, so Article never returns null here. A direct
    // connection appears under its own ident as parent, and this test leaves it out.
    if (!client->EstDirect()) filles.push_back(client->IdentConnexion);
  }
  return filles;
}

std::vector<uint32_t> TXiClientConnecte::ListerParGenreUtilisateur(uint8_t AGenreUtilisateur) const {
  TypeClientIP modele = ModeleClient();
  modele.GenreUtilisateur = AGenreUtilisateur;
  // Only GenreUtilisateur counts, so the numbers come out ordered by IdentUtilisateur.
  return Lister(KCleUtilisateur, modele, 1);
}

std::vector<uint32_t> TXiClientConnecte::ListerParSocket(const TConnexionTcp* ASocket) const {
  TypeClientIP modele = ModeleClient();
  modele.SocketClient = const_cast<TConnexionTcp*>(ASocket);
  return Lister(KCleSocket, modele, 1);
}

std::vector<uint32_t> TXiClientConnecte::ListerParIdentConnexionServeur(int32_t AIdentServeur) const {
  TypeClientIP modele = ModeleClient();
  modele.IdentConnexionServeur = AIdentServeur;
  // The key has one field, so the default count compares all of it; equal records come in creation
  // order.
  return Lister(KCleIdentConnexionServeur, modele);
}

std::vector<uint32_t> TXiClientConnecte::ListerParParent(int32_t AIdentParent) const {
  TypeClientIP modele = ModeleClient();
  modele.IdentConnexionParent = AIdentParent;
  // Only the parent is compared; the results are in IdentConnexion order.
  return Lister(KCleParent, modele, 1);
}

std::vector<uint32_t> TXiClientConnecte::ListerParCompte(uint32_t AIdentUtilisateur) const {
  TypeClientIP modele = ModeleClient();
  modele.IdentUtilisateur = AIdentUtilisateur;
  // Only the user is compared, whatever the user kind; the results are in ident order.
  return Lister(KCleCompte, modele, 1);
}

// ---- present clients --------------------------------------------------------------------------------

TXiClientPresent::TXiClientPresent() : TTablePairs<TypeClientIP>(ClesClientPresent()) {}

uint32_t TXiClientPresent::RechercherParAdresse(const sockaddr_in& AAdresse) const {
  TypeClientIP modele = ModeleClient();
  modele.Adresse = AAdresse;
  // The address key is unique, so at most one record matches.
  return Rechercher(KCleAdresse, modele);
}

uint32_t TXiClientPresent::RechercherParIdentConnexion(int32_t AIdent) const {
  TypeClientIP modele = ModeleClient();
  modele.IdentConnexion = AIdent;
  // In this table the ident key is the direct one. Rechercher therefore takes the sorted-array
  // path, reading the value of the model through ValeurIdentConnexion.
  return Rechercher(KCleIdentConnexion, modele);
}

// ---- clients to contact -------------------------------------------------------------------------------

TXiClientAContacter::TXiClientAContacter()
    : TTablePairs<TypeClientAContacter>(std::vector<TypeDefinitionClePair<TypeClientAContacter>>{{true, {&ChampWinSocket}}}) {}

uint32_t TXiClientAContacter::RechercherParWinSocket(const QTcpSocket* ASocket) const {
  TypeClientAContacter modele;
  modele.WinSocket = const_cast<QTcpSocket*>(ASocket);
  // This key has no value function, so the search goes through its tree index; being unique, it
  // finds at most one record.
  return Rechercher(KCleWinSocket, modele);
}

uint32_t TXiClientAContacter::RechercherParWinSocket(const QTcpSocket* ASocket,
                                                     TypeClientAContacter& AEnregistrement) const {
  return LireTrouve<TypeClientAContacter>(*this, RechercherParWinSocket(ASocket), AEnregistrement);
}

// ---- server component -----------------------------------------------------------------------------

TRef<IServeur> GetServeur() { return GetService<IServeur>(); }
