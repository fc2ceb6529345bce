#pragma once
// The records of the user base: server profiles (one per planning), users, user groups (user
// profiles on screen: an authorisation level and a rights set), assignments (the group a user has
// on a server profile) and online-service accounts. Each record starts with its lasting Ident and
// ends with (or, for groups, holds) the Synchronise flag used when one copy of the base is merged
// into another. References to other tables hold local article numbers (0 = none).
//
// The records are plain values (QString and QByteArray share their contents until written). Each
// has a hand-declared type descriptor (TypeInfoTypeXxx) giving its fields in declared order, with
// the offsets and sizes of the stored layout; the generic tables find key fields by these names.
// Enumerations are one byte. Ordinals that come from a file or a peer are checked with the
// XxxDepuisOrdinal functions (nullopt when out of range) or mapped to a safe value with a journal
// entry by the XxxOuValeurSure functions; a value outside its range never reaches a record.
//
// The defaults of a new record are given by its table (tables_utilisateurs.h); a value-initialised
// record is the zero record.

#include "attributs_types.h"
#include "formatteur_types.h"
#include "login_chiffre.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// ---- enumerations (ordinal = position, stored in one byte)

enum TypeGenreUtilisateur : uint8_t {
  GU_SuperUtilisateur = 0,  // the super user, login "SPR"
  GU_Invite = 1,            // the guest, login "INV"
  GU_ENT = 2,
  GU_SSO = 3,
  GU_Standard = 4,  // every other user
};
inline constexpr uint32_t NombreGenresUtilisateur = 5;

enum TypeGenreAutorisation : uint8_t {
  GA_Admin = 0,            // administers the planning
  GA_Modif = 1,            // may modify
  GA_ModifRestreinte = 2,  // restricted modification
  GA_Consult = 3,          // read only
};
inline constexpr uint32_t NombreGenresAutorisation = 4;

enum TypeEtatTessaly : uint8_t {
  ETS_DemandeCreation = 0,
  ETS_EchecCreation = 1,
  ETS_Normal = 2,
  ETS_DemandeModification = 3,
  ETS_EchecModification = 4,
  ETS_Fantome = 5,
  ETS_DemandeSuppression = 6,
};
inline constexpr uint32_t NombreEtatsTessaly = 7;

// The kind of a change announced on the base.
enum TypeGenreModif : uint8_t {
  GM_Creation = 0,
  GM_Modification = 1,
  GM_Suppression = 2,
};
inline constexpr uint32_t NombreGenresModif = 3;

// Checked conversions of an ordinal read from outside (any width: one byte in files, 32 bits in
// network records): nullopt when the ordinal names no value.
std::optional<TypeGenreUtilisateur> GenreUtilisateurDepuisOrdinal(int64_t AOrdinal);
std::optional<TypeGenreAutorisation> GenreAutorisationDepuisOrdinal(int64_t AOrdinal);
std::optional<TypeEtatTessaly> EtatTessalyDepuisOrdinal(int64_t AOrdinal);
std::optional<TypeGenreModif> GenreModifDepuisOrdinal(int64_t AOrdinal);

// The same, an ordinal out of range giving the safe value (GU_Standard: no single account;
// GA_Consult: the lowest level; ETS_EchecCreation: nothing asked of the online service) and a
// warning in the event journal naming AContexte (what was being read) and the ordinal.
TypeGenreUtilisateur GenreUtilisateurOuValeurSure(int64_t AOrdinal, const QString& AContexte);
TypeGenreAutorisation GenreAutorisationOuValeurSure(int64_t AOrdinal, const QString& AContexte);
TypeEtatTessaly EtatTessalyOuValeurSure(int64_t AOrdinal, const QString& AContexte);

// The value's name ("GA_Admin"); empty for an ordinal out of range.
QString NomGenreUtilisateur(TypeGenreUtilisateur AValeur);
QString NomGenreAutorisation(TypeGenreAutorisation AValeur);
QString NomEtatTessaly(TypeEtatTessaly AValeur);
QString NomGenreModif(TypeGenreModif AValeur);

// ---- the IPv4 socket address of a planning's host

// 16 bytes in the layout of the Windows sockaddr_in: family (16 bits), port (16 bits, network
// order), address (32 bits, network order), 8 zero bytes. Port and Adresse hold the values as
// stored, that is in network order in memory; the accessors give them in host order.
struct TypeAdresseSocketIPv4 {
  uint16_t Famille = 0;
  uint16_t Port = 0;      // network order
  uint32_t Adresse = 0;   // network order
  uint8_t Zero[8]{};

  static constexpr uint16_t FamilleIPv4 = 2;

  // Family, port and address all zero: no machine associated.
  bool EstVide() const { return Famille == 0 && Port == 0 && Adresse == 0; }
  // The port and the address in host order (the address's first byte in the high byte).
  uint16_t PortHote() const;
  uint32_t AdresseHote() const;
  void SetPortHote(uint16_t APort);
  void SetAdresseHote(uint32_t AAdresse);
  // The address as "a.b.c.d".
  QString AdresseTexte() const;
  // Sets family 2, the address and the port (host order), the zero bytes.
  static TypeAdresseSocketIPv4 Depuis(uint32_t AAdresseHote, uint16_t APortHote);
  bool operator==(const TypeAdresseSocketIPv4&) const = default;
};
static_assert(sizeof(TypeAdresseSocketIPv4) == 16);

// ---- the records (fields in declared order)

struct TypeUtilisateur {
  uint32_t Ident = 0;
  TypeGenreUtilisateur GenreUtilisateur = GU_SuperUtilisateur;
  QString Civilite;
  QString Nom;  // never empty
  QString Prenom;
  TypeLoginCrypte LoginUtilisateur;  // trimmed and upper-cased before enciphering
  TypeMotDePasseCrypte MotDePasse;
  bool MDPModifiable = false;
  bool AdminPotentiel = false;
  QString Email;
  QString NumTelephoneFixe;
  QString NumTelephonePortable;
  QString IdentifiantLDAP;
  QString IdentifiantCAS;  // unique among users when not empty
  uint32_t NumeroTessaly = 0;  // online-service account, 0 = none
  bool Synchronise = false;
};

// The longest texts a user's fields take from a person (UTF-16 units), the same for the users
// screen's editors and the user import: a longer text is refused whole, never cut.
inline constexpr int LongueurMaxLogin = TypeLoginCrypte::Capacite;
inline constexpr int LongueurMaxNom = 32;
inline constexpr int LongueurMaxPrenom = 32;
inline constexpr int LongueurMaxCivilite = 30;
inline constexpr int LongueurMaxMotDePasse = TypeMotDePasseCrypte::Capacite;
inline constexpr int LongueurMaxEmail = 80;
inline constexpr int LongueurMaxTelephone = 20;
inline constexpr int LongueurMaxIdentifiantCAS = 80;
inline constexpr int LongueurMaxIdentifiantLDAP = 255;

struct TypeGroupeUtilisateurs {
  uint32_t Ident = 0;
  QString Nom;  // unique among groups
  TypeGenreAutorisation Autorisations = GA_Admin;
  QByteArray Droits;  // the rights set, 32 bytes when set
  bool DeconnexionAuto = false;
  uint32_t DelaiDeconnexion = 0;  // seconds
  bool Synchronise = false;
  uint32_t NumeroTessaly = 0;
  QByteArray DroitsKRV;  // kept and transmitted as given
};

struct TypeProfilServeur {
  uint32_t Ident = 0;
  QString Nom;            // unique among profiles
  QString PortTcpEcoute;  // a number or a TCP service name; unique among profiles
  QString BaseAssociee;
  QString PosteHote;
  TypeAdresseSocketIPv4 AdresseHote;
  bool Charge = false;
  bool EnService = false;
  bool Iconifier = false;
  bool DemarrerEnService = false;
  double HeureActivation = 0.0;  // days since 30 December 1899
  bool Synchronise = false;
};

struct TypeAffectationUtilisateur {
  uint32_t Ident = 0;
  uint32_t NumeroProfilServeur = 0;
  uint32_t NumeroGroupeUtilisateurs = 0;
  uint32_t NumeroUtilisateur = 0;
  bool Synchronise = false;
};

struct TypeTessaly {
  uint32_t Ident = 0;
  QString Email;
  TypeMotDePasseCrypte MotDePasse;
  QString Guid;  // empty until the creation succeeded
  TypeEtatTessaly Etat = ETS_DemandeCreation;
  QString Details;
  bool Synchronise = false;
};

// Field-by-field equality (the credential carriers by their bytes), for tests and change checks.
bool MemesValeurs(const TypeUtilisateur& A, const TypeUtilisateur& B);
bool MemesValeurs(const TypeGroupeUtilisateurs& A, const TypeGroupeUtilisateurs& B);
bool MemesValeurs(const TypeProfilServeur& A, const TypeProfilServeur& B);
bool MemesValeurs(const TypeAffectationUtilisateur& A, const TypeAffectationUtilisateur& B);
bool MemesValeurs(const TypeTessaly& A, const TypeTessaly& B);

// ---- type descriptors

extern const TypeInfoType TypeInfoTypeGenreUtilisateur;
extern const TypeInfoType TypeInfoTypeGenreAutorisation;
extern const TypeInfoType TypeInfoTypeEtatTessaly;
extern const TypeInfoType TypeInfoTypeGenreModif;
// A byte array held in a QByteArray (the Droits and DroitsKRV fields).
extern const TypeInfoTableauDynamique TypeInfoTableauOctets;
extern const TypeInfoType TypeInfoTypeAdresseSocketIPv4;

extern const TypeInfoType TypeInfoTypeUtilisateur;
extern const TypeInfoType TypeInfoTypeGroupeUtilisateurs;
extern const TypeInfoType TypeInfoTypeProfilServeur;
extern const TypeInfoType TypeInfoTypeAffectationUtilisateur;
extern const TypeInfoType TypeInfoTypeTessaly;
