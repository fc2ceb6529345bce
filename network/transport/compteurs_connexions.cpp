/*
 * Keeps live connection counts per address and per account in two hash maps. An entry is created
 * on its first add and erased once its counts fall to zero, so an unknown key reads as zero. Each
 * remove must pass the logged-in state the connection currently has, or NonLoguees (and Logues) go
 * wrong.
 */
#include "compteurs_connexions.h"

void TCompteursConnexions::AjouterAdresse(uint32_t AAdresse, bool ALogue) {
  TypeCompte& c = FAdresses[AAdresse];
  ++c.Total;
  if (!ALogue) ++c.NonLoguees;
}

void TCompteursConnexions::ChangerAdresse(uint32_t AAdresse, bool AAncienLogue, bool ANouveauLogue) {
  if (AAncienLogue == ANouveauLogue) return;
  const auto trouve = FAdresses.find(AAdresse);
  if (trouve == FAdresses.end()) return;
  // Example: {Total 3, NonLoguees 2} logging in becomes NonLoguees 1, with Total unchanged.
  trouve->second.NonLoguees += ANouveauLogue ? -1 : 1;
}

void TCompteursConnexions::RetirerAdresse(uint32_t AAdresse, bool ALogue) {
  const auto trouve = FAdresses.find(AAdresse);
  if (trouve == FAdresses.end()) return;
  TypeCompte& c = trouve->second;
  --c.Total;
  if (!ALogue) --c.NonLoguees;
  // Using <= instead of == also drops an entry whose count has gone negative.
  if (c.Total <= 0) FAdresses.erase(trouve);
}

TCompteursConnexions::TypeCompte TCompteursConnexions::Adresse(uint32_t AAdresse) const {
  const auto trouve = FAdresses.find(AAdresse);
  return trouve == FAdresses.end() ? TypeCompte() : trouve->second;
}

void TCompteursConnexions::AjouterCompte(uint32_t AIdentUtilisateur, bool ALogue) {
  // Ident 0 never gets an entry, so RetirerCompte and Compte see nothing for it.
  if (AIdentUtilisateur == 0) return;
  TypeComptesCompte& c = FComptes[AIdentUtilisateur];
  ++(ALogue ? c.Logues : c.NonLogues);
}

void TCompteursConnexions::RetirerCompte(uint32_t AIdentUtilisateur, bool ALogue) {
  const auto trouve = FComptes.find(AIdentUtilisateur);
  if (trouve == FComptes.end()) return;
  TypeComptesCompte& c = trouve->second;
  --(ALogue ? c.Logues : c.NonLogues);
  if (c.Logues <= 0 && c.NonLogues <= 0) FComptes.erase(trouve);
}

int TCompteursConnexions::Compte(uint32_t AIdentUtilisateur, bool ALogue) const {
  const auto trouve = FComptes.find(AIdentUtilisateur);
  if (trouve == FComptes.end()) return 0;
  return ALogue ? trouve->second.Logues : trouve->second.NonLogues;
}

void TCompteursConnexions::Vider() {
  FAdresses.clear();
  FComptes.clear();
}
