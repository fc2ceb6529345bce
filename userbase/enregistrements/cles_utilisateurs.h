#pragma once
// Users by a key worked out from their record, where the table's own keys compare otherwise: the
// same person's name written with or without accents (identites_textes.h), logins that look alike
// on a screen. A hook of the users table, kept in step with every creation, modification, deletion
// and emptying and with the table's levels (each level journals what it added and took out; a
// rollback undoes it, a commit hands it to the enclosing level), so that a search costs one hash
// look-up however many users the base holds, never a walk of the table.
//
// Several users may share a key. Entries are the keys' hashes with the users' numbers; a search
// confirms each entry against the user's record as it is, so that only users whose key equals the
// one asked are answered.
//
// The keys are worked out on first use, not while the table reads a file: opening a base costs
// nothing more until an import or a new login asks. From then on every change is followed.
//
// Main thread only.

#include "enregistrements_utilisateurs.h"
#include "table_xi.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <vector>

class TDonneesClesUtilisateurs;
class TIndexCleUtilisateur : public THookXi {
 public:
  // The key of a record; the empty key is never indexed.
  using TypeCle = QByteArray (*)(const TypeUtilisateur& AUtilisateur);
  // The two records have the same key without working it out (what it is made of is unchanged).
  using TypeMemeSource = bool (*)(const TypeUtilisateur& A, const TypeUtilisateur& B);

  TIndexCleUtilisateur(TXi& ATable, TypeCle ACle, TypeMemeSource AMemeSource);
  ~TIndexCleUtilisateur() override;

  // The numbers of the users whose key is ACle, ascending; none for the empty key.
  std::vector<uint32_t> Rechercher(const QByteArray& ACle);
  // The key of a record, as the index works it out.
  QByteArray Cle(const TypeUtilisateur& AUtilisateur) const { return FCle(AUtilisateur); }
  // Whether the keys have been worked out (for the tests).
  bool Construit() const;

  bool AvantCreation(uint32_t ANumero, const void* ADonnees) override;
  void ApresCreation(uint32_t ANumero) override;
  bool AvantModification(uint32_t ANumero, const void* AActuelles, const void* ANouvelles) override;
  void ApresModification(uint32_t ANumero) override;
  bool AvantSuppression(uint32_t ANumero, const void* ADonnees) override;
  void ApresSuppression(uint32_t ANumero) override;
  void Vidage() override;
  void DebutChargement() override;
  void FinChargement() override;
  std::unique_ptr<TObject> InitTransaction() override;
  void Commit(TObject* ACopie) override;
  void Rollback(TObject* ACopie) override;

 private:
  void Construire();
  // The record of a live article, nil for none.
  const TypeUtilisateur* Utilisateur(uint32_t ANumero) const;
  TXi& FTable;
  TypeCle FCle;
  TypeMemeSource FMemeSource;
  std::unique_ptr<TDonneesClesUtilisateurs> FDonnees;
};
