/*
 * Takes a snapshot of the parts of one user account that server decisions depend on, and compares
 * two snapshots. The login and password are kept only as SHA-256 digests keyed with random bytes
 * drawn once per process, so snapshots taken in the same run can be compared. Each assignment
 * becomes four little-endian 32-bit values, sorted by assignment Ident, so comparing the bytes
 * detects a change regardless of listing order. LireEmpreinteCompte fills a snapshot.
 * PartiesChangees reports which parts differ between two snapshots, and EmpreinteLitAffectation
 * and EmpreinteLitGroupe binary-search the sorted Ident lists that LireEmpreinteCompte builds.
 */
#include "empreinte_compte.h"

#include "chiffrement_aes.h"
#include "crypto.h"
#include "tables_utilisateurs.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <tuple>

namespace {

// The digests are keyed with bytes drawn once per process: what they keep of a password is of no
// use outside it.
const QByteArray& CleEmpreintes() {
  // The static local is initialised once, so every digest in the process uses the same key; after
  // a restart the digests differ.
  static const QByteArray cle = [] {
    QByteArray octets(32, '\0');
    OctetsAleatoires(octets.data(), int(octets.size()));
    return octets;
  }();
  return cle;
}

// The byte length of a SHA-256 digest.
constexpr int TailleEmpreinte = 32;

// Fixed byte order, so equal values always give equal bytes: 0x01020304 is appended as 04 03 02
// 01.
void AjouterEntier(QByteArray& AOctets, uint32_t AValeur) {
  std::array<char, 4> octets;
  qToLittleEndian(AValeur, octets.data());
  AOctets.append(octets.data(), qsizetype(octets.size()));
}

}  // namespace

QByteArray EmpreinteIdentifiant(QString AClair) {
  // SHA-256 of the key then the text's UTF-16 units, through the process's cryptographic provider;
  // should it fail, the same digest worked out by Qt, which cannot: a digest is never missing.
  QByteArray empreinte(TailleEmpreinte, Qt::Uninitialized);
  const QByteArray& cle = CleEmpreintes();
  // A view of the raw UTF-16 units with no conversion ("abc" gives 6 bytes). It points into
  // AClair, so the hashing must finish before AClair is wiped below.
  const QByteArrayView texte(reinterpret_cast<const char*>(AClair.utf16()), AClair.size() * qsizetype(sizeof(char16_t)));
  try {
    HacherDeuxTampons(CALG_SHA_256, cle.constData(), cle.size(), texte.data(), texte.size(), TailleEmpreinte,
                      reinterpret_cast<uint8_t*>(empreinte.data()));
  } catch (const EErreurCryptographie&) {
    QCryptographicHash hachage(QCryptographicHash::Sha256);
    hachage.addData(cle);
    hachage.addData(texte);
    empreinte = hachage.result();
  }
  // AClair is a by-value copy; this wipes that copy once both hashing paths have finished.
  EffacerSecret(AClair);
  return empreinte;
}

bool LireEmpreinteCompte(TBaseXiUtilisateurs* ABase, uint32_t AIdentUtilisateur, TypeEmpreinteCompte& AEmpreinte) {
  // Reset first so that every false return leaves an empty snapshot.
  AEmpreinte = TypeEmpreinteCompte();
  TXiUtilisateur* utilisateurs = ABase ? ABase->GetTableUtilisateur() : nullptr;
  if (!utilisateurs || AIdentUtilisateur == 0) return false;
  const uint32_t numero = utilisateurs->NumeroParIdent(AIdentUtilisateur);
  TypeUtilisateur u;
  // A number of 0 means no record has that Ident.
  if (numero == 0 || !utilisateurs->EssayerLire(numero, u)) return false;
  AEmpreinte.Compte = AIdentUtilisateur;
  AEmpreinte.Instance = utilisateurs->Instance();
  // Compared as texts: a carrier's bytes change with its random prefix each time a text is stored.
  AEmpreinte.Login = EmpreinteIdentifiant(u.LoginUtilisateur.GetValeur());
  AEmpreinte.MotDePasse = EmpreinteIdentifiant(u.MotDePasse.GetValeur());
  // Wipes the local record's encrypted password once the digest has been taken.
  EffacerSecret(u.MotDePasse.FValeurCryptee, sizeof u.MotDePasse.FValeurCryptee);
  AEmpreinte.Genre = uint8_t(u.GenreUtilisateur);
  AEmpreinte.Droits = uint8_t((u.AdminPotentiel ? 1 : 0) | (u.MDPModifiable ? 2 : 0));

  TXiAffectationUtilisateur* affectations = ABase->GetTableAffectationUtilisateur();
  TXiProfilServeur* profils = ABase->GetTableProfilServeur();
  TXiGroupeUtilisateurs* groupes = ABase->GetTableGroupeUtilisateurs();
  // Without an assignment table the account still counts as read, with no assignments and empty
  // Ident lists.
  if (!affectations) return true;
  // (assignment, planning, group, level), in the order of the assignments' Idents.
  std::vector<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>> lignes;
  for (const uint32_t a : affectations->ListerAffectationsDeLUtilisateur(numero)) {
    TypeAffectationUtilisateur affectation;
    // An unreadable assignment is left out entirely, including from IdentsAffectations.
    if (!affectations->EssayerLire(a, affectation)) continue;
    const uint32_t profil =
        profils && affectation.NumeroProfilServeur ? profils->IdentParNumero(affectation.NumeroProfilServeur) : 0;
    uint32_t groupe = 0;
    // This all-ones level stays when the assignment has no group that could be read.
    uint32_t niveau = 0xFFFFFFFFu;
    TypeGroupeUtilisateurs donnees;
    if (groupes && affectation.NumeroGroupeUtilisateurs &&
        groupes->EssayerLire(affectation.NumeroGroupeUtilisateurs, donnees)) {
      groupe = donnees.Ident;
      niveau = uint32_t(donnees.Autorisations);
    }
    lignes.emplace_back(affectation.Ident, profil, groupe, niveau);
  }
  // Tuples sort by assignment Ident first, which makes the bytes independent of listing order and
  // leaves IdentsAffectations increasing for binary_search.
  std::sort(lignes.begin(), lignes.end());
  for (const auto& [affectation, profil, groupe, niveau] : lignes) {
    AjouterEntier(AEmpreinte.Affectations, affectation);
    AjouterEntier(AEmpreinte.Affectations, profil);
    AjouterEntier(AEmpreinte.Affectations, groupe);
    AjouterEntier(AEmpreinte.Affectations, niveau);
    AEmpreinte.IdentsAffectations.push_back(affectation);
    if (groupe != 0) AEmpreinte.IdentsGroupes.push_back(groupe);
  }
  // Several assignments may share a group: groups 7, 3, 7 become 3, 7.
  std::sort(AEmpreinte.IdentsGroupes.begin(), AEmpreinte.IdentsGroupes.end());
  AEmpreinte.IdentsGroupes.erase(std::unique(AEmpreinte.IdentsGroupes.begin(), AEmpreinte.IdentsGroupes.end()),
                                 AEmpreinte.IdentsGroupes.end());
  return true;
}

// Compte and Instance are not compared. Example: a new password plus a changed group level gives 2
// | 16 = 18.
uint8_t PartiesChangees(const TypeEmpreinteCompte& AAvant, const TypeEmpreinteCompte& AApres) {
  uint8_t parties = 0;
  if (AAvant.Login != AApres.Login) parties |= PC_Login;
  if (AAvant.MotDePasse != AApres.MotDePasse) parties |= PC_MotDePasse;
  if (AAvant.Genre != AApres.Genre) parties |= PC_Genre;
  if (AAvant.Droits != AApres.Droits) parties |= PC_Droits;
  if (AAvant.Affectations != AApres.Affectations) parties |= PC_Affectations;
  return parties;
}

// This is correct only because the lines were sorted before IdentsAffectations was filled.
bool EmpreinteLitAffectation(const TypeEmpreinteCompte& AEmpreinte, uint32_t AIdentAffectation) {
  return std::binary_search(AEmpreinte.IdentsAffectations.begin(), AEmpreinte.IdentsAffectations.end(),
                            AIdentAffectation);
}

bool EmpreinteLitGroupe(const TypeEmpreinteCompte& AEmpreinte, uint32_t AIdentGroupe) {
  return std::binary_search(AEmpreinte.IdentsGroupes.begin(), AEmpreinte.IdentsGroupes.end(), AIdentGroupe);
}
