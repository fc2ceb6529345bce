/*
 * Turns ordinals read from outside into the user-base enumerations, gives the names of their
 * values, converts IPv4 socket addresses between network and host byte order, compares records
 * field by field, and describes each record type to the generic type machinery. An ordinal is
 * either checked into an optional, or replaced by a fixed safe value with a journal entry. The
 * name arrays are read three ways: by ordinal in Nom, for the journal message, and as the
 * descriptors' NomsValeurs. Each record descriptor pairs a declared stored offset with the
 * in-memory offsetof of every field, and MemesValeurs compares the same fields.
 */
#include "enregistrements_utilisateurs.h"

#include "format.h"
#include "journal_evenements.h"
#include "journal_evenements_systeme.h"

#include <QtEndian>

#include <cstddef>
#include <cstring>

namespace {

// Entry i names value i. Each array needs at least as many entries as its Nombre constant, because
// Nom and the descriptors index it up to that count minus one.
constexpr const char* NomsGenresUtilisateur[] = {"GU_SuperUtilisateur", "GU_Invite", "GU_ENT", "GU_SSO", "GU_Standard"};
constexpr const char* NomsGenresAutorisation[] = {"GA_Admin", "GA_Modif", "GA_ModifRestreinte", "GA_Consult"};
constexpr const char* NomsEtatsTessaly[] = {"ETS_DemandeCreation",     "ETS_EchecCreation", "ETS_Normal",
                                            "ETS_DemandeModification", "ETS_EchecModification", "ETS_Fantome",
                                            "ETS_DemandeSuppression"};
constexpr const char* NomsGenresModif[] = {"GM_Creation", "GM_Modification", "GM_Suppression"};

// The range is checked in 64 bits before the cast, so negative or huge values never reach the
// enumeration. With ANombre 5, ordinal 4 gives value 4, while 5 and -1 give nullopt.
template <class E>
std::optional<E> DepuisOrdinal(int64_t AOrdinal, uint32_t ANombre) {
  if (AOrdinal < 0 || AOrdinal >= int64_t(ANombre)) return std::nullopt;
  return static_cast<E>(AOrdinal);
}

// An out-of-range ordinal read from outside: the safe value replaces it, and the journal says so.
void JournaliserOrdinalHorsEtendue(const char* AType, int64_t AOrdinal, const char* ASure, const QString& AContexte) {
  // AOrdinal is printed as read, so a journal entry shows the bad raw value next to the name of
  // its replacement.
  const QString infos = QStringLiteral("Valeur %1 hors de l'énumération %2 remplacée par %3")
                            .arg(AOrdinal)
                            .arg(QString::fromUtf8(AType), QString::fromUtf8(ASure));
  // When no event journal is registered, the same message and context go to Qt's warning output
  // instead.
  if (const TRef<IJournauxEvenements> journaux = GetJournauxEvenements()) {
    journaux->AjouterEvenement(CategorieJournal::Base(), LireChaine(PrioriteWarning), infos, AContexte, 0);
    return;
  }
  qWarning("%s (%s)", qUtf8Printable(infos), qUtf8Printable(AContexte));
}

template <class E>
E OuValeurSure(int64_t AOrdinal, uint32_t ANombre, E ASure, const char* AType, const char* const* ANoms,
               const QString& AContexte) {
  // ANoms[ASure] is only read on the fallback path; every caller passes an enumerator in range as
  // ASure, so the index stays inside the array.
  if (const std::optional<E> valeur = DepuisOrdinal<E>(AOrdinal, ANombre)) return *valeur;
  JournaliserOrdinalHorsEtendue(AType, AOrdinal, ANoms[ASure], AContexte);
  return ASure;
}

// Returns an empty string for an ordinal at or beyond ANombre, for example a value cast from an
// unchecked byte, rather than reading past the array.
QString Nom(const char* const* ANoms, uint32_t ANombre, uint32_t AOrdinal) {
  return AOrdinal < ANombre ? QString::fromUtf8(ANoms[AOrdinal]) : QString();
}

}  // namespace

// The four checked forms only answer; they neither journal nor replace, so the caller decides what
// an out-of-range ordinal means.
std::optional<TypeGenreUtilisateur> GenreUtilisateurDepuisOrdinal(int64_t AOrdinal) {
  return DepuisOrdinal<TypeGenreUtilisateur>(AOrdinal, NombreGenresUtilisateur);
}
std::optional<TypeGenreAutorisation> GenreAutorisationDepuisOrdinal(int64_t AOrdinal) {
  return DepuisOrdinal<TypeGenreAutorisation>(AOrdinal, NombreGenresAutorisation);
}
std::optional<TypeEtatTessaly> EtatTessalyDepuisOrdinal(int64_t AOrdinal) {
  return DepuisOrdinal<TypeEtatTessaly>(AOrdinal, NombreEtatsTessaly);
}
std::optional<TypeGenreModif> GenreModifDepuisOrdinal(int64_t AOrdinal) {
  return DepuisOrdinal<TypeGenreModif>(AOrdinal, NombreGenresModif);
}

// An out-of-range user genre reads as GU_Standard, and the journal records the replacement.
TypeGenreUtilisateur GenreUtilisateurOuValeurSure(int64_t AOrdinal, const QString& AContexte) {
  return OuValeurSure(AOrdinal, NombreGenresUtilisateur, GU_Standard, "TypeGenreUtilisateur", NomsGenresUtilisateur,
                      AContexte);
}
// An out-of-range authorisation reads as GA_Consult, and the journal records the replacement.
TypeGenreAutorisation GenreAutorisationOuValeurSure(int64_t AOrdinal, const QString& AContexte) {
  return OuValeurSure(AOrdinal, NombreGenresAutorisation, GA_Consult, "TypeGenreAutorisation", NomsGenresAutorisation,
                      AContexte);
}
// An out-of-range Tessaly state reads as ETS_EchecCreation. TypeGenreModif has only the optional
// form above.
TypeEtatTessaly EtatTessalyOuValeurSure(int64_t AOrdinal, const QString& AContexte) {
  return OuValeurSure(AOrdinal, NombreEtatsTessaly, ETS_EchecCreation, "TypeEtatTessaly", NomsEtatsTessaly, AContexte);
}

QString NomGenreUtilisateur(TypeGenreUtilisateur AValeur) {
  return Nom(NomsGenresUtilisateur, NombreGenresUtilisateur, AValeur);
}
QString NomGenreAutorisation(TypeGenreAutorisation AValeur) {
  return Nom(NomsGenresAutorisation, NombreGenresAutorisation, AValeur);
}
QString NomEtatTessaly(TypeEtatTessaly AValeur) { return Nom(NomsEtatsTessaly, NombreEtatsTessaly, AValeur); }
QString NomGenreModif(TypeGenreModif AValeur) { return Nom(NomsGenresModif, NombreGenresModif, AValeur); }

// ---- TypeAdresseSocketIPv4

uint16_t TypeAdresseSocketIPv4::PortHote() const { return qFromBigEndian(Port); }
// Port and Adresse are kept in network (big-endian) order, as in a sockaddr_in; these accessors
// give and take host order, so callers never swap bytes themselves.
uint32_t TypeAdresseSocketIPv4::AdresseHote() const { return qFromBigEndian(Adresse); }
void TypeAdresseSocketIPv4::SetPortHote(uint16_t APort) { Port = qToBigEndian(APort); }
void TypeAdresseSocketIPv4::SetAdresseHote(uint32_t AAdresse) { Adresse = qToBigEndian(AAdresse); }

QString TypeAdresseSocketIPv4::AdresseTexte() const {
  const uint32_t a = AdresseHote();
  return QStringLiteral("%1.%2.%3.%4").arg(a >> 24).arg((a >> 16) & 0xFF).arg((a >> 8) & 0xFF).arg(a & 0xFF);
}

// Both values are given in host order; the setters store them in network order.
TypeAdresseSocketIPv4 TypeAdresseSocketIPv4::Depuis(uint32_t AAdresseHote, uint16_t APortHote) {
  TypeAdresseSocketIPv4 a;
  a.Famille = FamilleIPv4;
  a.SetAdresseHote(AAdresseHote);
  a.SetPortHote(APortHote);
  return a;
}

// ---- equality

namespace {
// Compares the whole fixed ciphered carrier byte for byte, unused bytes included, and never the
// deciphered values.
template <class C>
bool MemesOctets(const C& A, const C& B) {
  return std::memcmp(A.FValeurCryptee, B.FValeurCryptee, sizeof(A.FValeurCryptee)) == 0;
}
}  // namespace

// Compares exactly the sixteen fields listed in ChampsUtilisateur below. A field added to the
// record belongs both there and here.
bool MemesValeurs(const TypeUtilisateur& A, const TypeUtilisateur& B) {
  return A.Ident == B.Ident && A.GenreUtilisateur == B.GenreUtilisateur && A.Civilite == B.Civilite && A.Nom == B.Nom &&
         A.Prenom == B.Prenom && MemesOctets(A.LoginUtilisateur, B.LoginUtilisateur) &&
         MemesOctets(A.MotDePasse, B.MotDePasse) && A.MDPModifiable == B.MDPModifiable &&
         A.AdminPotentiel == B.AdminPotentiel && A.Email == B.Email && A.NumTelephoneFixe == B.NumTelephoneFixe &&
         A.NumTelephonePortable == B.NumTelephonePortable && A.IdentifiantLDAP == B.IdentifiantLDAP &&
         A.IdentifiantCAS == B.IdentifiantCAS && A.NumeroTessaly == B.NumeroTessaly && A.Synchronise == B.Synchronise;
}

bool MemesValeurs(const TypeGroupeUtilisateurs& A, const TypeGroupeUtilisateurs& B) {
  return A.Ident == B.Ident && A.Nom == B.Nom && A.Autorisations == B.Autorisations && A.Droits == B.Droits &&
         A.DeconnexionAuto == B.DeconnexionAuto && A.DelaiDeconnexion == B.DelaiDeconnexion &&
         A.Synchronise == B.Synchronise && A.NumeroTessaly == B.NumeroTessaly && A.DroitsKRV == B.DroitsKRV;
}

// HeureActivation is compared bit for bit with memcmp, not with ==. Two NaNs with the same bits
// are therefore equal, and 0.0 differs from -0.0.
bool MemesValeurs(const TypeProfilServeur& A, const TypeProfilServeur& B) {
  return A.Ident == B.Ident && A.Nom == B.Nom && A.PortTcpEcoute == B.PortTcpEcoute && A.BaseAssociee == B.BaseAssociee &&
         A.PosteHote == B.PosteHote && A.AdresseHote == B.AdresseHote && A.Charge == B.Charge &&
         A.EnService == B.EnService && A.Iconifier == B.Iconifier && A.DemarrerEnService == B.DemarrerEnService &&
         std::memcmp(&A.HeureActivation, &B.HeureActivation, sizeof(double)) == 0 && A.Synchronise == B.Synchronise;
}

bool MemesValeurs(const TypeAffectationUtilisateur& A, const TypeAffectationUtilisateur& B) {
  return A.Ident == B.Ident && A.NumeroProfilServeur == B.NumeroProfilServeur &&
         A.NumeroGroupeUtilisateurs == B.NumeroGroupeUtilisateurs && A.NumeroUtilisateur == B.NumeroUtilisateur &&
         A.Synchronise == B.Synchronise;
}

bool MemesValeurs(const TypeTessaly& A, const TypeTessaly& B) {
  return A.Ident == B.Ident && A.Email == B.Email && MemesOctets(A.MotDePasse, B.MotDePasse) && A.Guid == B.Guid &&
         A.Etat == B.Etat && A.Details == B.Details && A.Synchronise == B.Synchronise;
}

// ---- type descriptors

const TypeInfoType TypeInfoTypeGenreUtilisateur{
    .Genre = TTypeKind::tkEnumeration, .Nom = "TypeGenreUtilisateur", .Taille = 1, .TailleMemoire = 1,
    .TypeOrdinal = TOrdType::otUByte, .ValeurMin = 0, .ValeurMax = NombreGenresUtilisateur - 1,
    .NomsValeurs = NomsGenresUtilisateur};
// As with the genre descriptor above, ValeurMax is the count minus one, so the descriptor accepts
// the same range as DepuisOrdinal; each value is stored in one unsigned byte.
const TypeInfoType TypeInfoTypeGenreAutorisation{
    .Genre = TTypeKind::tkEnumeration, .Nom = "TypeGenreAutorisation", .Taille = 1, .TailleMemoire = 1,
    .TypeOrdinal = TOrdType::otUByte, .ValeurMin = 0, .ValeurMax = NombreGenresAutorisation - 1,
    .NomsValeurs = NomsGenresAutorisation};
const TypeInfoType TypeInfoTypeEtatTessaly{
    .Genre = TTypeKind::tkEnumeration, .Nom = "TypeEtatTessaly", .Taille = 1, .TailleMemoire = 1,
    .TypeOrdinal = TOrdType::otUByte, .ValeurMin = 0, .ValeurMax = NombreEtatsTessaly - 1,
    .NomsValeurs = NomsEtatsTessaly};
const TypeInfoType TypeInfoTypeGenreModif{
    .Genre = TTypeKind::tkEnumeration, .Nom = "TypeGenreModif", .Taille = 1, .TailleMemoire = 1,
    .TypeOrdinal = TOrdType::otUByte, .ValeurMin = 0, .ValeurMax = NombreGenresModif - 1,
    .NomsValeurs = NomsGenresModif};

namespace {
// These three functions let the generic descriptor read a byte array held in memory as a
// QByteArray. The resize clamps a negative count to zero, and ElementOctets returns the address of
// byte AIndex inside the array's data.
int32_t NombreOctets(const void* ATableau) { return int32_t(static_cast<const QByteArray*>(ATableau)->size()); }
void RedimensionnerOctets(void* ATableau, int32_t ANombre) {
  static_cast<QByteArray*>(ATableau)->resize(ANombre < 0 ? 0 : ANombre);
}
void* ElementOctets(void* ATableau, int32_t AIndex) { return static_cast<QByteArray*>(ATableau)->data() + AIndex; }

// Taille 4 is the stored size, a reference, while TailleMemoire is the size of the QByteArray
// object in memory. Elements are described as bytes.
TypeInfoTableauDynamique CreerInfoTableauOctets() {
  TypeInfoTableauDynamique t;
  t.Genre = TTypeKind::tkDynArray;
  t.Nom = "TArray<Byte>";
  t.Taille = 4;
  t.TailleMemoire = int32_t(sizeof(QByteArray));
  t.TypeElement = &TypeInfoByte;
  t.Nombre = &NombreOctets;
  t.Redimensionner = &RedimensionnerOctets;
  t.Element = &ElementOctets;
  return t;
}

// The declared offsets follow the 16-byte sockaddr_in layout: family at 0, port at 2, address at 4
// and padding from 8. sin_zero has no element type, so it is only a reserved span.
const TypeChampInfo ChampsAdresseSocketIPv4[] = {
    {"sin_family", 0, offsetof(TypeAdresseSocketIPv4, Famille), &TypeInfoWord},
    {"sin_port", 2, offsetof(TypeAdresseSocketIPv4, Port), &TypeInfoWord},
    {"sin_addr", 4, offsetof(TypeAdresseSocketIPv4, Adresse), &TypeInfoCardinal},
    {"sin_zero", 8, offsetof(TypeAdresseSocketIPv4, Zero), nullptr},
};
}  // namespace

// Built once during static initialisation; the group descriptor's Droits and DroitsKRV fields
// point at it.
const TypeInfoTableauDynamique TypeInfoTableauOctets = CreerInfoTableauOctets();

const TypeInfoType TypeInfoTypeAdresseSocketIPv4{.Genre = TTypeKind::tkRecord, .Nom = "TSockAddrIn", .Taille = 16,
                                                 .TailleMemoire = sizeof(TypeAdresseSocketIPv4),
                                                 .Champs = ChampsAdresseSocketIPv4, .NombreChamps = 4};

// Declared offsets: the stored layout (strings and arrays as 4-byte references, a double aligned
// on 8 bytes).
namespace {
// The declared offsets give the stored carriers' sizes. LoginUtilisateur runs from 20 to 88, which
// is 68 bytes, and MotDePasse from 88 to 116, which is 28 bytes. The two booleans sit at 116 and
// 117, and Email resumes at 120, aligned on 4.
const TypeChampInfo ChampsUtilisateur[] = {
    {"Ident", 0, offsetof(TypeUtilisateur, Ident), &TypeInfoCardinal},
    {"GenreUtilisateur", 4, offsetof(TypeUtilisateur, GenreUtilisateur), &TypeInfoTypeGenreUtilisateur},
    {"Civilite", 8, offsetof(TypeUtilisateur, Civilite), &TypeInfoUnicodeString},
    {"Nom", 12, offsetof(TypeUtilisateur, Nom), &TypeInfoUnicodeString},
    {"Prenom", 16, offsetof(TypeUtilisateur, Prenom), &TypeInfoUnicodeString},
    {"LoginUtilisateur", 20, offsetof(TypeUtilisateur, LoginUtilisateur), &TypeInfoTypeLoginCrypte},
    {"MotDePasse", 88, offsetof(TypeUtilisateur, MotDePasse), &TypeInfoTypeMotDePasseCrypte},
    {"MDPModifiable", 116, offsetof(TypeUtilisateur, MDPModifiable), &TypeInfoBoolean},
    {"AdminPotentiel", 117, offsetof(TypeUtilisateur, AdminPotentiel), &TypeInfoBoolean},
    {"Email", 120, offsetof(TypeUtilisateur, Email), &TypeInfoUnicodeString},
    {"NumTelephoneFixe", 124, offsetof(TypeUtilisateur, NumTelephoneFixe), &TypeInfoUnicodeString},
    {"NumTelephonePortable", 128, offsetof(TypeUtilisateur, NumTelephonePortable), &TypeInfoUnicodeString},
    {"IdentifiantLDAP", 132, offsetof(TypeUtilisateur, IdentifiantLDAP), &TypeInfoUnicodeString},
    {"IdentifiantCAS", 136, offsetof(TypeUtilisateur, IdentifiantCAS), &TypeInfoUnicodeString},
    {"NumeroTessaly", 140, offsetof(TypeUtilisateur, NumeroTessaly), &TypeInfoCardinal},
    {"Synchronise", 144, offsetof(TypeUtilisateur, Synchronise), &TypeInfoBoolean},
};

// Droits and DroitsKRV are byte arrays stored as 4-byte references through TypeInfoTableauOctets.
// Autorisations takes a 4-byte slot although its type is one byte.
const TypeChampInfo ChampsGroupeUtilisateurs[] = {
    {"Ident", 0, offsetof(TypeGroupeUtilisateurs, Ident), &TypeInfoCardinal},
    {"Nom", 4, offsetof(TypeGroupeUtilisateurs, Nom), &TypeInfoUnicodeString},
    {"Autorisations", 8, offsetof(TypeGroupeUtilisateurs, Autorisations), &TypeInfoTypeGenreAutorisation},
    {"Droits", 12, offsetof(TypeGroupeUtilisateurs, Droits), &TypeInfoTableauOctets},
    {"DeconnexionAuto", 16, offsetof(TypeGroupeUtilisateurs, DeconnexionAuto), &TypeInfoBoolean},
    {"DelaiDeconnexion", 20, offsetof(TypeGroupeUtilisateurs, DelaiDeconnexion), &TypeInfoCardinal},
    {"Synchronise", 24, offsetof(TypeGroupeUtilisateurs, Synchronise), &TypeInfoBoolean},
    {"NumeroTessaly", 28, offsetof(TypeGroupeUtilisateurs, NumeroTessaly), &TypeInfoCardinal},
    {"DroitsKRV", 32, offsetof(TypeGroupeUtilisateurs, DroitsKRV), &TypeInfoTableauOctets},
};

// AdresseHote takes the 16 bytes from 20 to 36 and four booleans fill 36 to 39. HeureActivation
// starts at 40, a multiple of 8, and Synchronise follows at 48.
const TypeChampInfo ChampsProfilServeur[] = {
    {"Ident", 0, offsetof(TypeProfilServeur, Ident), &TypeInfoCardinal},
    {"Nom", 4, offsetof(TypeProfilServeur, Nom), &TypeInfoUnicodeString},
    {"PortTcpEcoute", 8, offsetof(TypeProfilServeur, PortTcpEcoute), &TypeInfoUnicodeString},
    {"BaseAssociee", 12, offsetof(TypeProfilServeur, BaseAssociee), &TypeInfoUnicodeString},
    {"PosteHote", 16, offsetof(TypeProfilServeur, PosteHote), &TypeInfoUnicodeString},
    {"AdresseHote", 20, offsetof(TypeProfilServeur, AdresseHote), &TypeInfoTypeAdresseSocketIPv4},
    {"Charge", 36, offsetof(TypeProfilServeur, Charge), &TypeInfoBoolean},
    {"EnService", 37, offsetof(TypeProfilServeur, EnService), &TypeInfoBoolean},
    {"Iconifier", 38, offsetof(TypeProfilServeur, Iconifier), &TypeInfoBoolean},
    {"DemarrerEnService", 39, offsetof(TypeProfilServeur, DemarrerEnService), &TypeInfoBoolean},
    {"HeureActivation", 40, offsetof(TypeProfilServeur, HeureActivation), &TypeInfoTDateTime},
    {"Synchronise", 48, offsetof(TypeProfilServeur, Synchronise), &TypeInfoBoolean},
};

const TypeChampInfo ChampsAffectationUtilisateur[] = {
    {"Ident", 0, offsetof(TypeAffectationUtilisateur, Ident), &TypeInfoCardinal},
    {"NumeroProfilServeur", 4, offsetof(TypeAffectationUtilisateur, NumeroProfilServeur), &TypeInfoCardinal},
    {"NumeroGroupeUtilisateurs", 8, offsetof(TypeAffectationUtilisateur, NumeroGroupeUtilisateurs), &TypeInfoCardinal},
    {"NumeroUtilisateur", 12, offsetof(TypeAffectationUtilisateur, NumeroUtilisateur), &TypeInfoCardinal},
    {"Synchronise", 16, offsetof(TypeAffectationUtilisateur, Synchronise), &TypeInfoBoolean},
};

// MotDePasse spans 8 to 36, the same 28-byte carrier as in the user record.
const TypeChampInfo ChampsTessaly[] = {
    {"Ident", 0, offsetof(TypeTessaly, Ident), &TypeInfoCardinal},
    {"Email", 4, offsetof(TypeTessaly, Email), &TypeInfoUnicodeString},
    {"MotDePasse", 8, offsetof(TypeTessaly, MotDePasse), &TypeInfoTypeMotDePasseCrypte},
    {"Guid", 36, offsetof(TypeTessaly, Guid), &TypeInfoUnicodeString},
    {"Etat", 40, offsetof(TypeTessaly, Etat), &TypeInfoTypeEtatTessaly},
    {"Details", 44, offsetof(TypeTessaly, Details), &TypeInfoUnicodeString},
    {"Synchronise", 48, offsetof(TypeTessaly, Synchronise), &TypeInfoBoolean},
};

// The count comes from the array's type, so each NombreChamps follows its table when a field is
// added or removed.
template <std::size_t N>
constexpr int32_t Nombre(const TypeChampInfo (&)[N]) {
  return int32_t(N);
}
}  // namespace

// Taille 148 is the last field, Synchronise at 144 plus one byte, rounded up to a multiple of 4.
const TypeInfoType TypeInfoTypeUtilisateur{.Genre = TTypeKind::tkRecord, .Nom = "TypeUtilisateur", .Taille = 148,
                                           .TailleMemoire = sizeof(TypeUtilisateur), .Champs = ChampsUtilisateur,
                                           .NombreChamps = Nombre(ChampsUtilisateur)};
const TypeInfoType TypeInfoTypeGroupeUtilisateurs{.Genre = TTypeKind::tkRecord, .Nom = "TypeGroupeUtilisateurs",
                                                  .Taille = 36, .TailleMemoire = sizeof(TypeGroupeUtilisateurs),
                                                  .Champs = ChampsGroupeUtilisateurs,
                                                  .NombreChamps = Nombre(ChampsGroupeUtilisateurs)};
// Taille 56 is Synchronise at 48 plus one byte, rounded up to a multiple of 8 because of the
// double at 40.
const TypeInfoType TypeInfoTypeProfilServeur{.Genre = TTypeKind::tkRecord, .Nom = "TypeProfilServeur", .Taille = 56,
                                             .TailleMemoire = sizeof(TypeProfilServeur), .Champs = ChampsProfilServeur,
                                             .NombreChamps = Nombre(ChampsProfilServeur)};
const TypeInfoType TypeInfoTypeAffectationUtilisateur{.Genre = TTypeKind::tkRecord, .Nom = "TypeAffectationUtilisateur",
                                                      .Taille = 20, .TailleMemoire = sizeof(TypeAffectationUtilisateur),
                                                      .Champs = ChampsAffectationUtilisateur,
                                                      .NombreChamps = Nombre(ChampsAffectationUtilisateur)};
// Taille 52 is Synchronise at 48 plus one byte, rounded up to a multiple of 4.
const TypeInfoType TypeInfoTypeTessaly{.Genre = TTypeKind::tkRecord, .Nom = "TypeTessaly", .Taille = 52,
                                       .TailleMemoire = sizeof(TypeTessaly), .Champs = ChampsTessaly,
                                       .NombreChamps = Nombre(ChampsTessaly)};
