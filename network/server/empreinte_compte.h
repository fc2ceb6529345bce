#pragma once
// What the server decides on in an account, read from the user base at one moment, to tell later
// whether a logged-in connection still stands on what its account was when it logged in.
//
// The parts are those a decision reads: the login and the password (what the connection proved,
// kept only as digests), the user's kind, the rights of the user record (AdminPotentiel, which
// lets a user identify as a server kind and log in as one; MDPModifiable, which lets him change
// his own password), and his assignments (each one's planning, group and that group's level, by
// Ident). The name, first name, civility, e-mail, telephones, directory and single-sign-on
// identifiers and the online-service account decide nothing here and are not read.

#include <cstdint>
#include <vector>

#include <QByteArray>
#include <QString>

class TBaseXiUtilisateurs;

struct TypeEmpreinteCompte {
  uint32_t Compte = 0;  // the account's Ident
  uint64_t Instance = 0;  // the users table it was read from (TXiUtilisateur::Instance)
  QByteArray Login;     // SHA-256 of the login carrier
  QByteArray MotDePasse;  // SHA-256 of the password carrier
  uint8_t Genre = 0;
  uint8_t Droits = 0;  // bit 0 AdminPotentiel, bit 1 MDPModifiable
  // (assignment, planning, group Idents, the group's level) of each assignment, by assignment.
  QByteArray Affectations;
  // The assignments and groups it was read from (increasing Idents): a change of one of them may
  // change the account's rights.
  std::vector<uint32_t> IdentsAffectations;
  std::vector<uint32_t> IdentsGroupes;
};

// The parts of an account (bits of what PartiesChangees answers).
enum TypePartieCompte : uint8_t {
  PC_Login = 1,
  PC_MotDePasse = 2,
  PC_Genre = 4,
  PC_Droits = 8,
  PC_Affectations = 16,
};

// The keyed digest of a credential's clear text, as the parts Login and MotDePasse hold it (the
// key is drawn once per process). The clear text is wiped.
QByteArray EmpreinteIdentifiant(QString AClair);
// The account of that Ident as the base holds it now; false when the base has no such user.
bool LireEmpreinteCompte(TBaseXiUtilisateurs* ABase, uint32_t AIdentUtilisateur, TypeEmpreinteCompte& AEmpreinte);
// The parts that differ between two readings (0: none).
uint8_t PartiesChangees(const TypeEmpreinteCompte& AAvant, const TypeEmpreinteCompte& AApres);
// Whether the account's rights were read from that assignment, or that group.
bool EmpreinteLitAffectation(const TypeEmpreinteCompte& AEmpreinte, uint32_t AIdentAffectation);
bool EmpreinteLitGroupe(const TypeEmpreinteCompte& AEmpreinte, uint32_t AIdentGroupe);
