#pragma once
// The access check's view of the user base: what a user (by Ident) may do, and the name the title
// shows for him. Read from the registered user-base manager at the moment of the check.

#include "noyau_acces.h"

#include <QString>

#include <cstdint>

class TBaseXiUtilisateurs;

// The user's rights: whether he exists, is the supervisor, may administer plannings, and holds an
// administration profile on the server profile APlanning (an article number; 0: none asked).
TypeDroitsOperateur LireDroitsOperateur(TBaseXiUtilisateurs* ABase, uint32_t AIdent, uint32_t APlanning);
// The name shown for a user (civility, name, first name, or the login); empty when unknown.
QString NomAffichageOperateur(TBaseXiUtilisateurs* ABase, uint32_t AIdent);

// The same over the base of the registered manager (nothing when no base is open).
TNoyauServeurLicences::TypeLectureDroits LectureDroitsBaseEnregistree();
QString NomAffichageOperateurEnregistre(uint32_t AIdent);
// The user's clear login and his article number in the registered base (empty / 0 when unknown).
QString LoginOperateurEnregistre(uint32_t AIdent);
uint32_t NumeroOperateurEnregistre(uint32_t AIdent);
