#pragma once
// The server's connections counted per source address and per account, kept up to date as records
// come, change and go, so that the caps are checked without walking the connections. Each
// connection's handle (TConnexionTcp) remembers what it is counted as; the counts change only by
// what a handle says it was and now is, so a record written by anything else never makes them go
// astray. Per address: the accepted direct connections, and those of them not logged in. Per
// account: the direct connections authenticated as that user (its Ident), logged in or not (an
// identification alone proves no password: it counts against no account).
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <unordered_map>

class TCompteursConnexions {
 public:
  struct TypeCompte {
    int Total = 0;
    int NonLoguees = 0;
  };

  // --- per address (host order) ---
  void AjouterAdresse(uint32_t AAdresse, bool ALogue);
  void ChangerAdresse(uint32_t AAdresse, bool AAncienLogue, bool ANouveauLogue);
  void RetirerAdresse(uint32_t AAdresse, bool ALogue);
  TypeCompte Adresse(uint32_t AAdresse) const;

  // --- per account (user Ident, not 0) ---
  void AjouterCompte(uint32_t AIdentUtilisateur, bool ALogue);
  void RetirerCompte(uint32_t AIdentUtilisateur, bool ALogue);
  // The account's connections in that state.
  int Compte(uint32_t AIdentUtilisateur, bool ALogue) const;

  void Vider();
  // Addresses and accounts with at least one connection.
  size_t NombreAdresses() const { return FAdresses.size(); }
  size_t NombreComptes() const { return FComptes.size(); }

 private:
  struct TypeComptesCompte {
    int Logues = 0;
    int NonLogues = 0;
  };
  std::unordered_map<uint32_t, TypeCompte> FAdresses;
  std::unordered_map<uint32_t, TypeComptesCompte> FComptes;
};
