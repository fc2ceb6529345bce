/*
 * Converts the user base's tables between their in-memory records and the fixed-layout records
 * exchanged over the network, with one network table class for each table and each record layout.
 * Field descriptors list each layout's fields in order, and NetVersValeur and ValeurVersNet walk
 * them to turn a whole record into a list of per-field values and back. Each table's
 * DeserialiserArticle and SerialiserArticle copy fields between the two record kinds. They turn
 * references to other tables from network idents into local numbers and back, through the
 * container's tables that TableDuConteneur looks up by type and caches. Errors come back as
 * IErreur values, the first one holding the later ones, rather than as exceptions. The
 * instanciators pick the user and group layout from the network base's version, and the older user
 * layouts and the 3.0.2 group layout return an error when asked to write.
 */
#include "net_tables_utilisateurs.h"

#include "droits_utilisateurs.h"
#include "exceptions.h"
#include "format.h"
#include "net_base_utilisateurs.h"
#include "tables_utilisateurs.h"

#include <QtEndian>

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <typeindex>
#include <utility>

namespace {

// ---- descriptors

// The 28 enciphered bytes of a password, copied as they are.
const TypeInfoType TypeInfoMotDePasseBrut{.Genre = TTypeKind::tkArray, .Nom = "TypeMotDePasseCrypte", .Taille = 28,
                                          .TailleMemoire = int32_t(sizeof(TypeMotDePasseCrypte))};

// Fields of an online-service account record, in order. Each third argument grows by the width of
// the field before it: 4 for a cardinal or string, 28 for the raw password (8 + 28 = 36 for Guid)
// and 1 for the byte Etat. The next 4-byte field then starts on a multiple of 4 (Details at 44),
// which matches the size 48 given to DescripteurNet below.
const TypeChampInfo ChampsNetTessaly[] = {
    ORB_CHAMP_INFO(TypeNetTessaly, Ident, 0, TypeInfoCardinal),
    ORB_CHAMP_INFO(TypeNetTessaly, Email, 4, TypeInfoUnicodeString),
    ORB_CHAMP_INFO(TypeNetTessaly, MotDePasse, 8, TypeInfoMotDePasseBrut),
    ORB_CHAMP_INFO(TypeNetTessaly, Guid, 36, TypeInfoUnicodeString),
    ORB_CHAMP_INFO(TypeNetTessaly, Etat, 40, TypeInfoByte),
    ORB_CHAMP_INFO(TypeNetTessaly, Details, 44, TypeInfoUnicodeString),
};

// Server profile fields. The two booleans take one byte each, at 24 and 25, and DescripteurNet
// gives the whole record 28.
const TypeChampInfo ChampsNetProfilServeur[] = {
    ORB_CHAMP_INFO(TypeNetProfilServeur, Ident, 0, TypeInfoCardinal),
    ORB_CHAMP_INFO(TypeNetProfilServeur, Nom, 4, TypeInfoUnicodeString),
    ORB_CHAMP_INFO(TypeNetProfilServeur, PortTcpEcoute, 8, TypeInfoUnicodeString),
    ORB_CHAMP_INFO(TypeNetProfilServeur, BaseAssociee, 12, TypeInfoUnicodeString),
    ORB_CHAMP_INFO(TypeNetProfilServeur, PosteHote, 16, TypeInfoUnicodeString),
    ORB_CHAMP_INFO(TypeNetProfilServeur, AdresseHote, 20, TypeInfoCardinal),
    ORB_CHAMP_INFO(TypeNetProfilServeur, Iconifier, 24, TypeInfoBoolean),
    ORB_CHAMP_INFO(TypeNetProfilServeur, DemarrerEnService, 25, TypeInfoBoolean),
};

// Current user layout, created when the base's version is not below VersionUtilisateurs_3_0_2. The
// booleans sit at 28 and 29, and Email restarts at 32, for 15 fields in 56.
const TypeChampInfo ChampsNetUtilisateur[] = {
    ORB_CHAMP_INFO(TypeNetUtilisateur, Ident, 0, TypeInfoCardinal),
    ORB_CHAMP_INFO(TypeNetUtilisateur, GenreUtilisateur, 4, TypeInfoCardinal),
    ORB_CHAMP_INFO(TypeNetUtilisateur, Civilite, 8, TypeInfoUnicodeString),
    ORB_CHAMP_INFO(TypeNetUtilisateur, Nom, 12, TypeInfoUnicodeString),
    ORB_CHAMP_INFO(TypeNetUtilisateur, Prenom, 16, TypeInfoUnicodeString),
    ORB_CHAMP_INFO(TypeNetUtilisateur, LoginUtilisateurHexa, 20, TypeInfoUnicodeString),
    ORB_CHAMP_INFO(TypeNetUtilisateur, MotDePasseHexa, 24, TypeInfoUnicodeString),
    ORB_CHAMP_INFO(TypeNetUtilisateur, MDPModifiable, 28, TypeInfoBoolean),
    ORB_CHAMP_INFO(TypeNetUtilisateur, AdminPotentiel, 29, TypeInfoBoolean),
    ORB_CHAMP_INFO(TypeNetUtilisateur, Email, 32, TypeInfoUnicodeString),
    ORB_CHAMP_INFO(TypeNetUtilisateur, NumTelephoneFixe, 36, TypeInfoUnicodeString),
    ORB_CHAMP_INFO(TypeNetUtilisateur, NumTelephonePortable, 40, TypeInfoUnicodeString),
    ORB_CHAMP_INFO(TypeNetUtilisateur, IdentifiantLDAP, 44, TypeInfoUnicodeString),
    ORB_CHAMP_INFO(TypeNetUtilisateur, IdentifiantCAS, 48, TypeInfoUnicodeString),
    ORB_CHAMP_INFO(TypeNetUtilisateur, IdentTessaly, 52, TypeInfoCardinal),
};

// Oldest user layout, chosen below VersionUtilisateurs_3_0_1. It has one NomUtilisateur text
// instead of civility, last name and first name, and no phones, CAS ident or Tessaly ident: 9
// fields in 32.
const TypeChampInfo ChampsNetUtilisateurAvant_3_0_1[] = {
    ORB_CHAMP_INFO(TypeNetUtilisateurAvant_3_0_1, Ident, 0, TypeInfoCardinal),
    ORB_CHAMP_INFO(TypeNetUtilisateurAvant_3_0_1, GenreUtilisateur, 4, TypeInfoCardinal),
    ORB_CHAMP_INFO(TypeNetUtilisateurAvant_3_0_1, NomUtilisateur, 8, TypeInfoUnicodeString),
    ORB_CHAMP_INFO(TypeNetUtilisateurAvant_3_0_1, LoginUtilisateurHexa, 12, TypeInfoUnicodeString),
    ORB_CHAMP_INFO(TypeNetUtilisateurAvant_3_0_1, MotDePasseHexa, 16, TypeInfoUnicodeString),
    ORB_CHAMP_INFO(TypeNetUtilisateurAvant_3_0_1, MDPModifiable, 20, TypeInfoBoolean),
    ORB_CHAMP_INFO(TypeNetUtilisateurAvant_3_0_1, AdminPotentiel, 21, TypeInfoBoolean),
    ORB_CHAMP_INFO(TypeNetUtilisateurAvant_3_0_1, Email, 24, TypeInfoUnicodeString),
    ORB_CHAMP_INFO(TypeNetUtilisateurAvant_3_0_1, IdentifiantLDAP, 28, TypeInfoUnicodeString),
};

// User layout between VersionUtilisateurs_3_0_1 and VersionUtilisateurs_3_0_2: the oldest one plus
// IdentTessaly at 32, for 36 in all.
const TypeChampInfo ChampsNetUtilisateurAvant_3_0_2[] = {
    ORB_CHAMP_INFO(TypeNetUtilisateurAvant_3_0_2, Ident, 0, TypeInfoCardinal),
    ORB_CHAMP_INFO(TypeNetUtilisateurAvant_3_0_2, GenreUtilisateur, 4, TypeInfoCardinal),
    ORB_CHAMP_INFO(TypeNetUtilisateurAvant_3_0_2, NomUtilisateur, 8, TypeInfoUnicodeString),
    ORB_CHAMP_INFO(TypeNetUtilisateurAvant_3_0_2, LoginUtilisateurHexa, 12, TypeInfoUnicodeString),
    ORB_CHAMP_INFO(TypeNetUtilisateurAvant_3_0_2, MotDePasseHexa, 16, TypeInfoUnicodeString),
    ORB_CHAMP_INFO(TypeNetUtilisateurAvant_3_0_2, MDPModifiable, 20, TypeInfoBoolean),
    ORB_CHAMP_INFO(TypeNetUtilisateurAvant_3_0_2, AdminPotentiel, 21, TypeInfoBoolean),
    ORB_CHAMP_INFO(TypeNetUtilisateurAvant_3_0_2, Email, 24, TypeInfoUnicodeString),
    ORB_CHAMP_INFO(TypeNetUtilisateurAvant_3_0_2, IdentifiantLDAP, 28, TypeInfoUnicodeString),
    ORB_CHAMP_INFO(TypeNetUtilisateurAvant_3_0_2, IdentTessaly, 32, TypeInfoCardinal),
};

// Group fields shared by all three group layouts. The older descriptors below take only the first
// 6 entries (up to DelaiDeconnexion, 24 bytes) or the first 7 (adding IdentTessaly, 28 bytes), so
// their order matters and any new field goes at the end.
const TypeChampInfo ChampsNetGroupeUtilisateurs[] = {
    ORB_CHAMP_INFO(TypeNetGroupeUtilisateurs, Ident, 0, TypeInfoCardinal),
    ORB_CHAMP_INFO(TypeNetGroupeUtilisateurs, Nom, 4, TypeInfoUnicodeString),
    ORB_CHAMP_INFO(TypeNetGroupeUtilisateurs, Autorisations, 8, TypeInfoCardinal),
    ORB_CHAMP_INFO(TypeNetGroupeUtilisateurs, Droits, 12, TypeInfoTableauOctets),
    ORB_CHAMP_INFO(TypeNetGroupeUtilisateurs, DeconnexionAuto, 16, TypeInfoBoolean),
    ORB_CHAMP_INFO(TypeNetGroupeUtilisateurs, DelaiDeconnexion, 20, TypeInfoCardinal),
    ORB_CHAMP_INFO(TypeNetGroupeUtilisateurs, IdentTessaly, 24, TypeInfoCardinal),
    ORB_CHAMP_INFO(TypeNetGroupeUtilisateurs, DroitsKRV, 28, TypeInfoTableauOctets),
};

// An assignment links a server profile, a user and a group through their idents, so all four
// fields are cardinals.
const TypeChampInfo ChampsNetAffectationUtilisateur[] = {
    ORB_CHAMP_INFO(TypeNetAffectationUtilisateur, Ident, 0, TypeInfoCardinal),
    ORB_CHAMP_INFO(TypeNetAffectationUtilisateur, IdentProfilServeur, 4, TypeInfoCardinal),
    ORB_CHAMP_INFO(TypeNetAffectationUtilisateur, IdentUtilisateur, 8, TypeInfoCardinal),
    ORB_CHAMP_INFO(TypeNetAffectationUtilisateur, IdentGroupeUtilisateurs, 12, TypeInfoCardinal),
};

// Builds a record descriptor whose field count defaults to the whole array. A smaller
// ANombreChamps gives a descriptor that uses only the first fields of that same array, as the
// older group layouts do.
template <class T, std::size_t N>
constexpr TypeInfoType DescripteurNet(const char* ANom, int32_t ATaille, const TypeChampInfo (&AChamps)[N],
                                      int32_t ANombreChamps = int32_t(N)) {
  // Taille is the size the caller gives, while TailleMemoire is the C++ size of T, so one struct
  // can back descriptors of different sizes.
  return TypeInfoType{.Genre = TTypeKind::tkRecord, .Nom = ANom, .Taille = ATaille,
                      .TailleMemoire = int32_t(sizeof(T)), .Champs = AChamps, .NombreChamps = ANombreChamps};
}

// ---- one field between a network record and its value

TRef<IErreur> ErreurChamp(const TypeChampInfo& AChamp) {
  // Names the field by its descriptor name; ValeurVersNet returns it for the first field
  // ValeurVersChamp rejects.
  return CreerErreur(QStringLiteral("Valeur du champ %1 invalide").arg(QString::fromUtf8(AChamp.Nom)));
}

// Reads one field of ANet at its memory offset and turns it into a value according to the field's
// descriptor, which it identifies by address among the known descriptors. For example, a cardinal
// 258 becomes the four bytes 02 01 00 00, little-endian on any host. Any other descriptor, such as
// the 28-byte password, is copied as Taille raw bytes.
TValeurParametre ChampVersValeur(const TypeChampInfo& AChamp, const void* ANet) {
  const auto* adresse = static_cast<const char*>(ANet) + AChamp.OffsetMemoire;
  const TypeInfoType* type = AChamp.Type;
  TValeurParametre v;
  if (type == &TypeInfoUnicodeString) {
    v.Chaine = *reinterpret_cast<const QString*>(adresse);
  } else if (type == &TypeInfoCardinal) {
    v.Octets = QByteArray(4, '\0');
    qToLittleEndian<uint32_t>(*reinterpret_cast<const uint32_t*>(adresse), v.Octets.data());
  } else if (type == &TypeInfoBoolean) {
    v.Octets = QByteArray(1, *reinterpret_cast<const bool*>(adresse) ? '\1' : '\0');
  } else if (type == &TypeInfoByte) {
    v.Octets = QByteArray(1, char(*reinterpret_cast<const uint8_t*>(adresse)));
  } else if (type == &TypeInfoTableauOctets) {
    const QByteArray& octets = *reinterpret_cast<const QByteArray*>(adresse);
    // An empty byte array leaves Bloc unset rather than making an empty block; ValeurVersChamp
    // reads an unset Bloc back as an empty array, so the round trip holds.
    if (!octets.isEmpty()) {
      std::vector<TValeurParametre> elements;
      elements.reserve(std::size_t(octets.size()));
      // Each byte becomes its own one-byte element, so a 3-byte rights array gives a block of 3
      // elements.
      for (char c : octets) elements.push_back(TValeurParametre::DepuisOctets(QByteArray(1, c)));
      v.Bloc = Creer<TBlocTableauDynamique>(std::move(elements));
    }
  } else {
    // Copies Taille bytes from the field's memory with no byte-order change, e.g. the 28
    // enciphered password bytes.
    v.Octets = QByteArray(adresse, type->Taille);
  }
  return v;
}

// Reverse of ChampVersValeur: writes one value into the field at its offset. It returns false,
// leaving that field unchanged, when the value's shape does not fit the descriptor. Strings are
// taken with no check.
bool ValeurVersChamp(const TypeChampInfo& AChamp, const TValeurParametre& AValeur, void* ANet) {
  auto* adresse = static_cast<char*>(ANet) + AChamp.OffsetMemoire;
  const TypeInfoType* type = AChamp.Type;
  if (type == &TypeInfoUnicodeString) {
    *reinterpret_cast<QString*>(adresse) = AValeur.Chaine;
  } else if (type == &TypeInfoCardinal) {
    // A cardinal needs exactly 4 bytes, read as little-endian; 3 or 5 bytes fail the field.
    if (AValeur.Octets.size() != 4) return false;
    *reinterpret_cast<uint32_t*>(adresse) = qFromLittleEndian<uint32_t>(AValeur.Octets.constData());
  } else if (type == &TypeInfoBoolean) {
    bool valeur = false;
    // Only a single byte that BooleenDepuisOctet accepts gives a boolean; anything else fails the
    // field.
    if (AValeur.Octets.size() != 1 || !BooleenDepuisOctet(uint8_t(AValeur.Octets.at(0)), valeur)) return false;
    *reinterpret_cast<bool*>(adresse) = valeur;
  } else if (type == &TypeInfoByte) {
    if (AValeur.Octets.size() != 1) return false;
    *reinterpret_cast<uint8_t*>(adresse) = uint8_t(AValeur.Octets.at(0));
  } else if (type == &TypeInfoTableauOctets) {
    // Built in a local so that a bad element returns false before the field is touched.
    QByteArray octets;
    if (AValeur.Bloc) {
      octets.reserve(qsizetype(AValeur.Bloc->Elements.size()));
      for (const TValeurParametre& e : AValeur.Bloc->Elements) {
        // Each element must be exactly one byte; one longer element fails the whole array.
        if (e.Octets.size() != 1) return false;
        octets.append(e.Octets.at(0));
      }
    }
    *reinterpret_cast<QByteArray*>(adresse) = octets;
  } else {
    // Any other type needs exactly Taille bytes, 28 for the password.
    if (AValeur.Octets.size() != type->Taille) return false;
    std::memcpy(adresse, AValeur.Octets.constData(), std::size_t(type->Taille));
  }
  return true;
}

// ---- errors

QString NomClasseTable(TXiClientServeur_* ATable) {
  // A null table, such as a referenced table that was never found, is named by the resource text
  // for an obsolete table.
  return ATable ? ATable->NomClasse() : LireChaine(SNetUtiTableObsolete);
}

// "<entête> <converting table>" holding AInterne.
TRef<IErreur> ErreurConversion(const TypeChaineRessource& AEntete, TXiClientServeur_* ATableConvertissante,
                               const QString& AInterne) {
  // The header is a resource text formatted with the converting table's class name, and the detail
  // is added as a sub-result, so the caller gets both.
  TRef<IErreur> erreur = CreerErreur(Format(LireChaine(AEntete), NomClasseTable(ATableConvertissante)));
  erreur->AjouterResultat(CreerErreur(AInterne).get());
  return erreur;
}

// Gathers AErreur (nil: nothing) into AResultat.
void RassemblerErreur(TRef<IErreur>& AResultat, const TRef<IErreur>& AErreur) {
  // The first error becomes the result itself, and later ones are added under it. For errors a, b
  // and c gathered in turn, the result is a, holding b and c.
  if (!AErreur) return;
  if (!AResultat) {
    AResultat = AErreur;
    return;
  }
  AResultat->AjouterResultat(AErreur.get());
}

// Runs AAction; an exception becomes the conversion error "<entête> <table>" holding its text.
template <class F>
TRef<IErreur> SansException(TXiClientServeur_* ATable, const TypeChaineRessource& AEntete, F&& AAction) {
  // Only std::exception is turned into an error; exceptions of other types pass through to the
  // caller.
  try {
    AAction();
    return nullptr;
  } catch (const std::bad_alloc&) {
    // Out of memory is rethrown rather than reported as a conversion error.
    throw;
  } catch (const std::exception& e) {
    // The exception's message becomes the inner error under the given header and table name.
    return ErreurConversion(AEntete, ATable, MessageException(e));
  }
}

// The place of each of the container's tables in a network table's lookups.
template <class T>
constexpr std::size_t RangTableDuConteneur() {
  // Slots 0 to 4 index FTablesDuConteneur; any type other than these five fails to compile.
  if constexpr (std::is_same_v<T, TXiTessaly>) return 0;
  else if constexpr (std::is_same_v<T, TXiProfilServeur>) return 1;
  else if constexpr (std::is_same_v<T, TXiUtilisateur>) return 2;
  else if constexpr (std::is_same_v<T, TXiGroupeUtilisateurs>) return 3;
  else {
    static_assert(std::is_same_v<T, TXiAffectationUtilisateur>, "a table of the user base");
    return 4;
  }
}

// What the interventions ask for the version of the data being read.
class TSourceVersionNetTable : public ISourceVersion {
 public:
  // Holds a copy of the version for the object's whole life; AjusterGroupeLu makes one on the
  // stack for each call to the interventions.
  explicit TSourceVersionNetTable(const TypeVersion& AVersion) : FVersion(AVersion) {}
  virtual ~TSourceVersionNetTable() = default;
  TypeVersion GetVersion() override { return FVersion; }

 private:
  TypeVersion FVersion;
};

}  // namespace

// Returns the container's table for T. It looks the table up by type on first use and keeps it in
// the slot RangTableDuConteneur gives. A null result is not kept, so the lookup runs again on the
// next call, and with no user base it returns null without looking.
template <class T>
TXiClientServeur_* TNetXiBaseUtilisateurs::TableDuConteneur() const {
  // A reference into the cache, so the assignment below fills the slot for later calls.
  TXiClientServeur_*& table = FTablesDuConteneur[RangTableDuConteneur<T>()];
  if (!table && FBaseXiUtilisateurs) table = FBaseXiUtilisateurs->GetTableFromType(std::type_index(typeid(T)));
  return table;
}

// Account record: all 6 fields in 48 bytes.
const TypeInfoType TypeInfoTypeNetTessaly = DescripteurNet<TypeNetTessaly>("TypeNetTessaly", 48, ChampsNetTessaly);
const TypeInfoType TypeInfoTypeNetProfilServeur =
    DescripteurNet<TypeNetProfilServeur>("TypeNetProfilServeur", 28, ChampsNetProfilServeur);
const TypeInfoType TypeInfoTypeNetUtilisateur =
    DescripteurNet<TypeNetUtilisateur>("TypeNetUtilisateur", 56, ChampsNetUtilisateur);
const TypeInfoType TypeInfoTypeNetUtilisateurAvant_3_0_1 = DescripteurNet<TypeNetUtilisateurAvant_3_0_1>(
    "TypeNetUtilisateurAvant_3_0_1", 32, ChampsNetUtilisateurAvant_3_0_1);
const TypeInfoType TypeInfoTypeNetUtilisateurAvant_3_0_2 = DescripteurNet<TypeNetUtilisateurAvant_3_0_2>(
    "TypeNetUtilisateurAvant_3_0_2", 36, ChampsNetUtilisateurAvant_3_0_2);
const TypeInfoType TypeInfoTypeNetGroupeUtilisateurs =
    DescripteurNet<TypeNetGroupeUtilisateurs>("TypeNetGroupeUtilisateurs", 32, ChampsNetGroupeUtilisateurs);
// The same struct and field array as the current group layout, but only its first 6 fields, in 24
// bytes.
const TypeInfoType TypeInfoTypeNetGroupeUtilisateursAvant_3_0_1 = DescripteurNet<TypeNetGroupeUtilisateurs>(
    "TypeNetGroupeUtilisateursAvant_3_0_1", 24, ChampsNetGroupeUtilisateurs, 6);
// The first 7 fields, in 28 bytes: IdentTessaly without DroitsKRV.
const TypeInfoType TypeInfoTypeNetGroupeUtilisateursAvant_3_0_2 = DescripteurNet<TypeNetGroupeUtilisateurs>(
    "TypeNetGroupeUtilisateursAvant_3_0_2", 28, ChampsNetGroupeUtilisateurs, 7);
const TypeInfoType TypeInfoTypeNetAffectationUtilisateur = DescripteurNet<TypeNetAffectationUtilisateur>(
    "TypeNetAffectationUtilisateur", 16, ChampsNetAffectationUtilisateur);

// Builds one element per described field, in descriptor order; a group read with the 6-field
// descriptor gives 6 elements.
TValeurParametre NetVersValeur(const TypeInfoType* AInfo, const void* ANet) {
  TValeurParametre valeur;
  valeur.Elements.reserve(std::size_t(AInfo->NombreChamps));
  for (int32_t i = 0; i < AInfo->NombreChamps; ++i) valeur.Elements.push_back(ChampVersValeur(AInfo->Champs[i], ANet));
  return valeur;
}

// Checks the element count first, then writes field by field and stops at the first field that
// does not fit. Fields before that one have already been written into ANet.
TRef<IErreur> ValeurVersNet(const TypeInfoType* AInfo, const TValeurParametre& AValeur, void* ANet) {
  if (AValeur.Elements.size() != std::size_t(AInfo->NombreChamps))
    return CreerErreur(QStringLiteral("%1 : nombre de champs invalide").arg(AInfo->NomType()));
  for (int32_t i = 0; i < AInfo->NombreChamps; ++i)
    if (!ValeurVersChamp(AInfo->Champs[i], AValeur.Elements[std::size_t(i)], ANet)) return ErreurChamp(AInfo->Champs[i]);
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// References

uint32_t ConvertirIdentEnNumero(TXiClientServeur_* ATableReferencee, uint32_t AIdent, bool AObligatoire,
                                TRef<IErreur>& AErreur, TXiClientServeur_* ATableConvertissante) {
  // Zero means "no reference" only when the reference is optional; a mandatory zero falls through
  // to the error.
  if (AIdent == 0 && !AObligatoire) return 0;
  // A number of 0 stands for any failure here: a zero ident, no referenced table, or an ident for
  // which NumeroParIdent gives 0.
  const uint32_t numero = (AIdent != 0 && ATableReferencee) ? ATableReferencee->NumeroParIdent(AIdent) : 0;
  if (numero != 0) return numero;
  // The error names the referenced table's class and the ident, under a deserialisation header
  // naming the converting table. AErreur is written only on failure, and then replaced.
  const QString inexistant = Format(LireChaine(SNetUtiArticleInexistant_S), NomClasseTable(ATableReferencee));
  AErreur = ErreurConversion(SNetUtiErreurDeserialisation_S, ATableConvertissante,
                             Format(LireChaine(SNetUtiIdentInconnu_SD), inexistant, int32_t(AIdent)));
  return 0;
}

uint32_t ConvertirNumeroEnIdent(TXiClientServeur_* ATableReferencee, uint32_t ANumero, bool AObligatoire,
                                TRef<IErreur>& AErreur, TXiClientServeur_* ATableConvertissante) {
  // As for idents, a zero number is accepted only when the reference is optional.
  if (ANumero == 0 && !AObligatoire) return 0;
  uint32_t ident = 0;
  // ArticleExiste is checked before IdentParNumero, so an unknown number gives an ident of 0 and
  // the serialisation error below.
  if (ANumero != 0 && ATableReferencee && ATableReferencee->ArticleExiste(ANumero))
    ident = ATableReferencee->IdentParNumero(ANumero);
  if (ident != 0) return ident;
  const QString inexistant = Format(LireChaine(SNetUtiArticleInexistant_S), NomClasseTable(ATableReferencee));
  AErreur = ErreurConversion(SNetUtiErreurSerialisation_S, ATableConvertissante,
                             Format(LireChaine(SNetUtiNumeroInconnu_SD), inexistant, int32_t(ANumero)));
  return 0;
}

// Maps a version to a layout index: below VersionUtilisateurs_3_0_1 gives 0, below
// VersionUtilisateurs_3_0_2 gives 1, and anything else gives 2. The user and group instanciators
// switch on it.
int DispositionPourVersion(const TypeVersion& AVersion) {
  if (AVersion < VersionUtilisateurs_3_0_1) return 0;
  if (AVersion < VersionUtilisateurs_3_0_2) return 1;
  return 2;
}

// ---------------------------------------------------------------------------------------------
// TNetXiBaseUtilisateurs

ORB_DEFINIR_CLASSE(TNetXiBaseUtilisateurs, TNetXiTrans, nullptr)

TNetXiBaseUtilisateurs::TNetXiBaseUtilisateurs(TNetBaseUtilisateurs* ABase, const QString& ANom, TXiClientServeur_* ATable)
    : TNetXiTrans(ABase, {}, ABase, ANom, ATable, ABase ? ABase->GetBaseXi() : nullptr),
      FNetBaseUtilisateurs(ABase),
      FBaseXiUtilisateurs(ABase ? ABase->BaseXiUtilisateurs() : nullptr) {}

TNetXiBaseUtilisateurs::~TNetXiBaseUtilisateurs() = default;

// The version of the data being read, as the network base's infos report it, or a default version
// when there are no infos.
TypeVersion TNetXiBaseUtilisateurs::VersionLue() const {
  return GetInfosNetBase() ? GetInfosNetBase()->GetVersionCourante() : TypeVersion();
}

// The program's own version, which AjusterGroupeLu compares with VersionLue to decide whether read
// groups need their rights adapted.
TypeVersion TNetXiBaseUtilisateurs::VersionReference() const {
  return GetInfosNetBase() ? GetInfosNetBase()->GetVersionProgramme() : TypeVersion();
}

// Writes a marker and the article count. LireEtatSupplementaire reads them back in the same order,
// and subclasses append their own state after them.
void TNetXiBaseUtilisateurs::EcrireEtatSupplementaire(IFormatter* AFormatter) {
  AFormatter->WriteLongWord(MarqueurEtatSupplementaire);
  AFormatter->WriteLongWord(uint32_t(NombreArticles()));
}

void TNetXiBaseUtilisateurs::LireEtatSupplementaire(IFormatter* AFormatter) {
  uint32_t marqueur = 0;
  // A short read or a different marker means the stream is out of step, and this throws rather
  // than returning an error.
  if (AFormatter->ReadLongWord(marqueur) < 0 || marqueur != MarqueurEtatSupplementaire)
    throw Exception(LireChaine(SNetUtiDecalage));
  uint32_t nombre = 0;
  // The count must equal this table's current article count, which TNetProfilServeur's reader then
  // uses as its loop bound.
  if (AFormatter->ReadLongWord(nombre) < 0 || nombre != uint32_t(NombreArticles()))
    throw Exception(LireChaine(SNetUtiDecalageNombre));
}

// Runs the inherited handling first, then tells the network base that an article changed.
void TNetXiBaseUtilisateurs::ApresChangementArticle(int32_t AGenre, uint32_t ANumero) {
  TNetXiTrans::ApresChangementArticle(AGenre, ANumero);
  if (FNetBaseUtilisateurs) FNetBaseUtilisateurs->ArticleModifie();
}

// ---------------------------------------------------------------------------------------------
// Online-service accounts

ORB_DEFINIR_CLASSE(TNetTessalyUTI, TNetXiBaseUtilisateurs, nullptr)

TRef<IErreur> TGestionNetTableTessaly::DeserialiserArticle(const TypeNetTessaly& ANetArticle, TypeTessaly& AXiArticle,
                                                           TypeNetCommande) {
  // Copies each field of the network record. The state byte goes through EtatTessalyOuValeurSure
  // with "Tessaly <ident>" as context.
  AXiArticle.Ident = ANetArticle.Ident;
  AXiArticle.Email = ANetArticle.Email;
  // The enciphered bytes as they are: the password keeps its case.
  AXiArticle.MotDePasse = ANetArticle.MotDePasse;
  AXiArticle.Guid = ANetArticle.Guid;
  AXiArticle.Etat = EtatTessalyOuValeurSure(ANetArticle.Etat, QStringLiteral("Tessaly %1").arg(ANetArticle.Ident));
  AXiArticle.Details = ANetArticle.Details;
  AXiArticle.Synchronise = true;
  return nullptr;
}

TRef<IErreur> TGestionNetTableTessaly::SerialiserArticle(const TypeTessaly& AXiArticle, TypeNetTessaly& ANetArticle,
                                                         TypeNetCommande, uint32_t) {
  // Resets the record to its defaults first, so no field keeps a value from an earlier use of
  // ANetArticle.
  ANetArticle = TypeNetTessaly();
  ANetArticle.Ident = AXiArticle.Ident;
  ANetArticle.Email = AXiArticle.Email;
  ANetArticle.MotDePasse = AXiArticle.MotDePasse;
  ANetArticle.Guid = AXiArticle.Guid;
  ANetArticle.Etat = uint8_t(AXiArticle.Etat);
  ANetArticle.Details = AXiArticle.Details;
  return nullptr;
}

// Both overrides hand the work to TGestionNetTableTessaly, which holds the conversion itself.
TRef<IErreur> TNetTessalyUTI::DeserialiserArticle(const TypeNetTessaly& ANetArticle, TypeTessaly& AXiArticle,
                                                  TypeNetCommande ACommande) {
  return TGestionNetTableTessaly::DeserialiserArticle(ANetArticle, AXiArticle, ACommande);
}

TRef<IErreur> TNetTessalyUTI::SerialiserArticle(const TypeTessaly& AXiArticle, TypeNetTessaly& ANetArticle,
                                                TypeNetCommande ACommande, uint32_t ANumero) {
  return TGestionNetTableTessaly::SerialiserArticle(AXiArticle, ANetArticle, ACommande, ANumero);
}

// ---------------------------------------------------------------------------------------------
// Server profiles

ORB_DEFINIR_CLASSE(TNetProfilServeur, TNetXiBaseUtilisateurs, nullptr)

TRef<IErreur> TNetProfilServeur::DeserialiserArticle(const TypeNetProfilServeur& ANetArticle, TypeProfilServeur& AXiArticle,
                                                     TypeNetCommande) {
  // Copies the profile fields one by one; the host address keeps only its address part, as the
  // comment below says.
  AXiArticle.Ident = ANetArticle.Ident;
  AXiArticle.Nom = ANetArticle.Nom;
  AXiArticle.PortTcpEcoute = ANetArticle.PortTcpEcoute;
  AXiArticle.BaseAssociee = ANetArticle.BaseAssociee;
  AXiArticle.PosteHote = ANetArticle.PosteHote;
  // The address only: family and port stay as they are in the record being filled.
  AXiArticle.AdresseHote.Adresse = ANetArticle.AdresseHote;
  AXiArticle.Iconifier = ANetArticle.Iconifier;
  AXiArticle.DemarrerEnService = ANetArticle.DemarrerEnService;
  AXiArticle.Synchronise = true;
  // Version adaptations run last, on the fully filled profile.
  AjusterProfilLu(AXiArticle);
  return nullptr;
}

TRef<IErreur> TNetProfilServeur::SerialiserArticle(const TypeProfilServeur& AXiArticle, TypeNetProfilServeur& ANetArticle,
                                                   TypeNetCommande, uint32_t) {
  // Reset first, so fields not written below keep their defaults.
  ANetArticle = TypeNetProfilServeur();
  ANetArticle.Ident = AXiArticle.Ident;
  ANetArticle.Nom = AXiArticle.Nom;
  ANetArticle.PortTcpEcoute = AXiArticle.PortTcpEcoute;
  ANetArticle.BaseAssociee = AXiArticle.BaseAssociee;
  ANetArticle.PosteHote = AXiArticle.PosteHote;
  ANetArticle.AdresseHote = AXiArticle.AdresseHote.Adresse;
  ANetArticle.Iconifier = AXiArticle.Iconifier;
  ANetArticle.DemarrerEnService = AXiArticle.DemarrerEnService;
  return nullptr;
}

// Does nothing without a network base or interventions. Otherwise only data read with a version
// below 2 is passed to AdapterProfilServeur.
void TNetProfilServeur::AjusterProfilLu(TypeProfilServeur& AProfil) {
  if (!FNetBaseUtilisateurs || !FInterventions) return;
  const TypeVersion version = VersionLue();
  if (version < TypeVersion{2}) FInterventions->AdapterProfilServeur(version, AProfil);
}

// After the common marker and count, writes each profile's ident, Charge, EnService and activation
// time, in the order LireEtatSupplementaire reads them. A profile that Lire cannot read is
// skipped.
void TNetProfilServeur::EcrireEtatSupplementaire(IFormatter* AFormatter) {
  TNetXiBaseUtilisateurs::EcrireEtatSupplementaire(AFormatter);
  if (!FTable) return;
  for (uint32_t numero : FTable->GetNumerosArticles()) {
    TypeProfilServeur profil;
    if (!FTable->Lire(numero, &profil)) continue;
    AFormatter->WriteLongWord(profil.Ident);
    AFormatter->WriteBoolean(profil.Charge);
    AFormatter->WriteBoolean(profil.EnService);
    AFormatter->WriteDateTime(profil.HeureActivation);
  }
}

// Reads NombreArticles entries once the inherited check has confirmed the count. An entry whose
// ident is 0 or unknown here is still read in full and then dropped, which keeps the stream in
// step.
void TNetProfilServeur::LireEtatSupplementaire(IFormatter* AFormatter) {
  TNetXiBaseUtilisateurs::LireEtatSupplementaire(AFormatter);
  if (!FTable) return;
  const int32_t nombre = NombreArticles();
  for (int32_t i = 0; i < nombre; ++i) {
    uint32_t ident = 0;
    bool charge = false, enService = false;
    double heure = 0.0;
    // Any short read throws the out-of-step error, and the profiles already updated stay as they
    // are.
    if (AFormatter->ReadLongWord(ident) < 0 || AFormatter->ReadBoolean(charge) < 0 ||
        AFormatter->ReadBoolean(enService) < 0 || AFormatter->ReadDateTime(heure) < 0)
      throw Exception(LireChaine(SNetUtiDecalage));
    const uint32_t numero = ident != 0 ? FTable->NumeroParIdent(ident) : 0;
    if (numero == 0) continue;
    TypeProfilServeur profil;
    // Only the three runtime state fields change; the rest of the profile is what the table
    // already holds.
    if (!FTable->Lire(numero, &profil)) continue;
    profil.Charge = charge;
    profil.EnService = enService;
    profil.HeureActivation = heure;
    // State only: the table's own modification, outside the write delegate (no command, no rewrite).
    FTable->ModifierArticle(numero, &profil);
  }
}

// ---------------------------------------------------------------------------------------------
// Users

namespace {

// The fields every layout has; the hexadecimal texts are checked (an error result, never an
// exception).
TRef<IErreur> DeserialiserUtilisateurCommun(TXiClientServeur_* ATable, uint32_t AIdent, uint32_t AGenre,
                                            const QString& ALoginHexa, const QString& AMotDePasseHexa,
                                            TypeUtilisateur& AXiArticle) {
  // Fills ident, genre, login and password, the fields that all three user layouts share.
  AXiArticle.Ident = AIdent;
  // The context of the journal's line is written only for a value out of range.
  AXiArticle.GenreUtilisateur =
      AGenre < NombreGenresUtilisateur
          ? TypeGenreUtilisateur(AGenre)
          : GenreUtilisateurOuValeurSure(int64_t(AGenre), QStringLiteral("Utilisateur %1").arg(AIdent));
  // The hex texts are parsed inside SansException, so a parse exception becomes a deserialisation
  // error naming the table. Login and password are assigned only once both have parsed, so one bad
  // text leaves both as they were.
  return SansException(ATable, SNetUtiErreurDeserialisation_S, [&] {
    TypeLoginCrypte login;
    login.SetValeurHexa(ALoginHexa);
    TypeMotDePasseCrypte motDePasse;
    motDePasse.SetValeurHexa(AMotDePasseHexa);
    AXiArticle.LoginUtilisateur = login;
    AXiArticle.MotDePasse = motDePasse;
  });
}

}  // namespace

ORB_DEFINIR_CLASSE(TNetUtilisateur, TNetXiBaseUtilisateurs, nullptr)

namespace {

// The texts of a network user into the user: copied from a record that stays, taken from one that
// goes (ANetArticle given as an rvalue).
template <class TNet>
void TextesUtilisateur(TNet&& ANetArticle, TypeUtilisateur& AXiArticle) {
  // Each line forwards the whole record but reads a different member, so moving one text never
  // touches another.
  AXiArticle.Civilite = std::forward<TNet>(ANetArticle).Civilite;
  AXiArticle.Nom = std::forward<TNet>(ANetArticle).Nom;
  AXiArticle.Prenom = std::forward<TNet>(ANetArticle).Prenom;
  AXiArticle.Email = std::forward<TNet>(ANetArticle).Email;
  AXiArticle.NumTelephoneFixe = std::forward<TNet>(ANetArticle).NumTelephoneFixe;
  AXiArticle.NumTelephonePortable = std::forward<TNet>(ANetArticle).NumTelephonePortable;
  AXiArticle.IdentifiantLDAP = std::forward<TNet>(ANetArticle).IdentifiantLDAP;
  AXiArticle.IdentifiantCAS = std::forward<TNet>(ANetArticle).IdentifiantCAS;
}

}  // namespace

// Errors from the hex texts or the Tessaly reference do not stop the texts from being copied; the
// error is returned afterwards.
TRef<IErreur> TNetUtilisateur::DeserialiserArticle(const TypeNetUtilisateur& ANetArticle, TypeUtilisateur& AXiArticle,
                                                   TypeNetCommande) {
  TRef<IErreur> erreur = DeserialiserSaufTextes(ANetArticle, AXiArticle);
  TextesUtilisateur(ANetArticle, AXiArticle);
  return erreur;
}

// Same as DeserialiserArticle, but moves the texts out of ANetArticle, which is left holding
// moved-from strings.
TRef<IErreur> TNetUtilisateur::DeserialiserArticleTemporaire(TypeNetUtilisateur& ANetArticle,
                                                             TypeUtilisateur& AXiArticle, TypeNetCommande) {
  TRef<IErreur> erreur = DeserialiserSaufTextes(ANetArticle, AXiArticle);
  TextesUtilisateur(std::move(ANetArticle), AXiArticle);
  return erreur;
}

// Converts everything but the texts: the common fields, the two flags and the optional Tessaly
// reference. A hex error comes first, and a reference error is added under it.
TRef<IErreur> TNetUtilisateur::DeserialiserSaufTextes(const TypeNetUtilisateur& ANetArticle, TypeUtilisateur& AXiArticle) {
  TRef<IErreur> erreur = DeserialiserUtilisateurCommun(FTable, ANetArticle.Ident, ANetArticle.GenreUtilisateur,
                                                       ANetArticle.LoginUtilisateurHexa, ANetArticle.MotDePasseHexa,
                                                       AXiArticle);
  AXiArticle.MDPModifiable = ANetArticle.MDPModifiable;
  AXiArticle.AdminPotentiel = ANetArticle.AdminPotentiel;
  TRef<IErreur> reference;
  // Optional reference: an ident of 0 gives number 0 with no error, while an unknown ident gives 0
  // and an error.
  AXiArticle.NumeroTessaly =
      ConvertirIdentEnNumero(TableDuConteneur<TXiTessaly>(), ANetArticle.IdentTessaly, false, reference, FTable);
  RassemblerErreur(erreur, reference);
  AXiArticle.Synchronise = true;
  return erreur;
}

TRef<IErreur> TNetUtilisateur::SerialiserArticle(const TypeUtilisateur& AXiArticle, TypeNetUtilisateur& ANetArticle,
                                                 TypeNetCommande, uint32_t) {
  // Reset, then every field of the current layout is written; login and password go out as hex
  // texts.
  ANetArticle = TypeNetUtilisateur();
  ANetArticle.Ident = AXiArticle.Ident;
  ANetArticle.GenreUtilisateur = uint32_t(AXiArticle.GenreUtilisateur);
  ANetArticle.Civilite = AXiArticle.Civilite;
  ANetArticle.Nom = AXiArticle.Nom;
  ANetArticle.Prenom = AXiArticle.Prenom;
  ANetArticle.LoginUtilisateurHexa = AXiArticle.LoginUtilisateur.GetValeurHexa();
  ANetArticle.MotDePasseHexa = AXiArticle.MotDePasse.GetValeurHexa();
  ANetArticle.MDPModifiable = AXiArticle.MDPModifiable;
  ANetArticle.AdminPotentiel = AXiArticle.AdminPotentiel;
  ANetArticle.Email = AXiArticle.Email;
  ANetArticle.NumTelephoneFixe = AXiArticle.NumTelephoneFixe;
  ANetArticle.NumTelephonePortable = AXiArticle.NumTelephonePortable;
  ANetArticle.IdentifiantLDAP = AXiArticle.IdentifiantLDAP;
  ANetArticle.IdentifiantCAS = AXiArticle.IdentifiantCAS;
  TRef<IErreur> erreur;
  // Only a nonzero Tessaly number that the Tessaly table does not know yields an error, and the
  // ident is then 0.
  ANetArticle.IdentTessaly =
      ConvertirNumeroEnIdent(TableDuConteneur<TXiTessaly>(), AXiArticle.NumeroTessaly, false, erreur, FTable);
  return erreur;
}

ORB_DEFINIR_CLASSE(TNetUtilisateurAvant_3_0_2, TNetXiBaseUtilisateurs, nullptr)

TRef<IErreur> TNetUtilisateurAvant_3_0_2::DeserialiserArticle(const TypeNetUtilisateurAvant_3_0_2& ANetArticle,
                                                              TypeUtilisateur& AXiArticle, TypeNetCommande) {
  TRef<IErreur> erreur = DeserialiserUtilisateurCommun(FTable, ANetArticle.Ident, ANetArticle.GenreUtilisateur,
                                                       ANetArticle.LoginUtilisateurHexa, ANetArticle.MotDePasseHexa,
                                                       AXiArticle);
  // The single name goes to Nom. Civilite, Prenom, the phones and the CAS ident are left as they
  // are in AXiArticle.
  AXiArticle.Nom = ANetArticle.NomUtilisateur;
  AXiArticle.MDPModifiable = ANetArticle.MDPModifiable;
  AXiArticle.AdminPotentiel = ANetArticle.AdminPotentiel;
  AXiArticle.Email = ANetArticle.Email;
  AXiArticle.IdentifiantLDAP = ANetArticle.IdentifiantLDAP;
  TRef<IErreur> reference;
  AXiArticle.NumeroTessaly =
      ConvertirIdentEnNumero(TableDuConteneur<TXiTessaly>(), ANetArticle.IdentTessaly, false, reference, FTable);
  RassemblerErreur(erreur, reference);
  AXiArticle.Synchronise = true;
  return erreur;
}

TRef<IErreur> TNetUtilisateurAvant_3_0_2::SerialiserArticle(const TypeUtilisateur&, TypeNetUtilisateurAvant_3_0_2&,
                                                            TypeNetCommande, uint32_t) {
  // Writing this layout always fails with an error naming the table.
  return ErreurConversion(SNetUtiErreurSerialisation_S, FTable, Format(LireChaine(SNetUtiEcritureAncienFormat_S), GetNom()));
}

ORB_DEFINIR_CLASSE(TNetUtilisateurAvant_3_0_1, TNetXiBaseUtilisateurs, nullptr)

TRef<IErreur> TNetUtilisateurAvant_3_0_1::DeserialiserArticle(const TypeNetUtilisateurAvant_3_0_1& ANetArticle,
                                                              TypeUtilisateur& AXiArticle, TypeNetCommande) {
  TRef<IErreur> erreur = DeserialiserUtilisateurCommun(FTable, ANetArticle.Ident, ANetArticle.GenreUtilisateur,
                                                       ANetArticle.LoginUtilisateurHexa, ANetArticle.MotDePasseHexa,
                                                       AXiArticle);
  // This layout has no Tessaly ident, so NumeroTessaly stays as it is in AXiArticle.
  AXiArticle.Nom = ANetArticle.NomUtilisateur;
  AXiArticle.MDPModifiable = ANetArticle.MDPModifiable;
  AXiArticle.AdminPotentiel = ANetArticle.AdminPotentiel;
  AXiArticle.Email = ANetArticle.Email;
  AXiArticle.IdentifiantLDAP = ANetArticle.IdentifiantLDAP;
  AXiArticle.Synchronise = true;
  return erreur;
}

TRef<IErreur> TNetUtilisateurAvant_3_0_1::SerialiserArticle(const TypeUtilisateur&, TypeNetUtilisateurAvant_3_0_1&,
                                                            TypeNetCommande, uint32_t) {
  // Writing this layout always fails, as for the 3.0.2 layout.
  return ErreurConversion(SNetUtiErreurSerialisation_S, FTable, Format(LireChaine(SNetUtiEcritureAncienFormat_S), GetNom()));
}

// ---------------------------------------------------------------------------------------------
// Groups

ORB_DEFINIR_CLASSE(TNetGroupeUtilisateurs, TNetXiBaseUtilisateurs, nullptr)

TRef<IErreur> TNetGroupeUtilisateurs::DeserialiserChamps(const TypeNetGroupeUtilisateurs& ANetArticle,
                                                         TypeGroupeUtilisateurs& AXiArticle, int AChamps) {
  // Copies the first AChamps fields of the group layout: the first six always, IdentTessaly from 7
  // on and DroitsKRV from 8 on.
  AXiArticle.Ident = ANetArticle.Ident;
  AXiArticle.Nom = ANetArticle.Nom;
  // Autorisations goes through GenreAutorisationOuValeurSure with "GroupeUtilisateurs <ident>" as
  // context.
  AXiArticle.Autorisations = GenreAutorisationOuValeurSure(int64_t(ANetArticle.Autorisations),
                                                           QStringLiteral("GroupeUtilisateurs %1").arg(ANetArticle.Ident));
  AXiArticle.Droits = ANetArticle.Droits;
  AXiArticle.DeconnexionAuto = ANetArticle.DeconnexionAuto;
  AXiArticle.DelaiDeconnexion = ANetArticle.DelaiDeconnexion;
  AXiArticle.Synchronise = true;
  TRef<IErreur> erreur;
  // Below 7 fields NumeroTessaly is left as it is; when read, the reference is optional.
  if (AChamps >= 7)
    AXiArticle.NumeroTessaly = ConvertirIdentEnNumero(TableDuConteneur<TXiTessaly>(), ANetArticle.IdentTessaly,
                                                      false, erreur, FTable);
  // With fewer than 8 fields DroitsKRV is emptied rather than left as it was; a 7-field read gives
  // an empty array.
  AXiArticle.DroitsKRV = AChamps >= 8 ? ANetArticle.DroitsKRV : QByteArray();
  return erreur;
}

TRef<IErreur> TNetGroupeUtilisateurs::DeserialiserArticle(const TypeNetGroupeUtilisateurs& ANetArticle,
                                                          TypeGroupeUtilisateurs& AXiArticle, TypeNetCommande) {
  // Current layout: all 8 fields. Adaptation runs only when the fields converted without error.
  TRef<IErreur> erreur = DeserialiserChamps(ANetArticle, AXiArticle, 8);
  if (!erreur) AjusterGroupeLu(AXiArticle);
  return erreur;
}

TRef<IErreur> TNetGroupeUtilisateurs::SerialiserArticle(const TypeGroupeUtilisateurs& AXiArticle,
                                                        TypeNetGroupeUtilisateurs& ANetArticle, TypeNetCommande,
                                                        uint32_t) {
  ANetArticle = TypeNetGroupeUtilisateurs();
  ANetArticle.Ident = AXiArticle.Ident;
  ANetArticle.Nom = AXiArticle.Nom;
  ANetArticle.Autorisations = uint32_t(AXiArticle.Autorisations);
  ANetArticle.Droits = AXiArticle.Droits;
  ANetArticle.DeconnexionAuto = AXiArticle.DeconnexionAuto;
  ANetArticle.DelaiDeconnexion = AXiArticle.DelaiDeconnexion;
  TRef<IErreur> erreur;
  // A Tessaly reference error does not stop DroitsKRV from being written below.
  ANetArticle.IdentTessaly =
      ConvertirNumeroEnIdent(TableDuConteneur<TXiTessaly>(), AXiArticle.NumeroTessaly, false, erreur, FTable);
  ANetArticle.DroitsKRV = AXiArticle.DroitsKRV;
  return erreur;
}

// Hands the group to the interventions with a source that reports VersionLue. An administration
// group is always adapted, whatever the versions. Any other group is adapted only when the data is
// older than the program's version.
void TNetGroupeUtilisateurs::AjusterGroupeLu(TypeGroupeUtilisateurs& AGroupe) {
  if (!FNetBaseUtilisateurs || !FInterventions) return;
  TSourceVersionNetTable source(VersionLue());
  if (AGroupe.Autorisations == GA_Admin)
    FInterventions->AdapterGroupeAdministration(&source, AGroupe);
  else if (VersionLue() < VersionReference())
    FInterventions->AdapterDroitsGroupe(&source, AGroupe);
}

ORB_DEFINIR_CLASSE(TNetGroupeUtilisateursAvant_3_0_2, TNetGroupeUtilisateurs, nullptr)

TRef<IErreur> TNetGroupeUtilisateursAvant_3_0_2::DeserialiserArticle(const TypeNetGroupeUtilisateurs& ANetArticle,
                                                                     TypeGroupeUtilisateurs& AXiArticle, TypeNetCommande) {
  // Reads as many fields as this table's NombreChamps() gives, and returns before any adaptation
  // on error.
  TRef<IErreur> erreur = DeserialiserChamps(ANetArticle, AXiArticle, NombreChamps());
  if (erreur) return erreur;
  // The KRV move runs before the general adaptation, so AjusterGroupeLu already sees the rights in
  // DroitsKRV.
  AjusterGroupeAncienLu(AXiArticle);
  AjusterGroupeLu(AXiArticle);
  return nullptr;
}

TRef<IErreur> TNetGroupeUtilisateursAvant_3_0_2::SerialiserArticle(const TypeGroupeUtilisateurs&,
                                                                   TypeNetGroupeUtilisateurs&, TypeNetCommande, uint32_t) {
  return ErreurConversion(SNetUtiErreurSerialisation_S, FTable, Format(LireChaine(SNetUtiEcritureAncienFormat_S), GetNom()));
}

// When the read version names the KRV application, the rights stored in Droits are moved to
// DroitsKRV and Droits is emptied. Data from other applications keeps Droits unchanged.
void TNetGroupeUtilisateursAvant_3_0_2::AjusterGroupeAncienLu(TypeGroupeUtilisateurs& AGroupe) {
  if (VersionLue().NomApplication != QLatin1String("KRV")) return;
  AGroupe.DroitsKRV = AGroupe.Droits;
  AGroupe.Droits.clear();
}

// The oldest group layout defines no member in this file and inherits its reading and writing from
// the 3.0.2 group table.
ORB_DEFINIR_CLASSE(TNetGroupeUtilisateursAvant_3_0_1, TNetGroupeUtilisateursAvant_3_0_2, nullptr)

// ---------------------------------------------------------------------------------------------
// Assignments

ORB_DEFINIR_CLASSE(TNetAffectationUtilisateur, TNetXiBaseUtilisateurs, nullptr)

TRef<IErreur> TNetAffectationUtilisateur::DeserialiserArticle(const TypeNetAffectationUtilisateur& ANetArticle,
                                                              TypeAffectationUtilisateur& AXiArticle, TypeNetCommande) {
  // All three references are mandatory, so a zero ident is an error too. Each conversion runs even
  // when an earlier one failed, and the errors are gathered in profile, user, group order, the
  // first one holding the others.
  TRef<IErreur> erreur, e1, e2, e3;
  AXiArticle.Ident = ANetArticle.Ident;
  AXiArticle.NumeroProfilServeur = ConvertirIdentEnNumero(TableDuConteneur<TXiProfilServeur>(),
                                                          ANetArticle.IdentProfilServeur, true, e1, FTable);
  AXiArticle.NumeroUtilisateur = ConvertirIdentEnNumero(TableDuConteneur<TXiUtilisateur>(),
                                                        ANetArticle.IdentUtilisateur, true, e2, FTable);
  AXiArticle.NumeroGroupeUtilisateurs = ConvertirIdentEnNumero(TableDuConteneur<TXiGroupeUtilisateurs>(),
                                                               ANetArticle.IdentGroupeUtilisateurs, true, e3, FTable);
  AXiArticle.Synchronise = true;
  RassemblerErreur(erreur, e1);
  RassemblerErreur(erreur, e2);
  RassemblerErreur(erreur, e3);
  return erreur;
}

TRef<IErreur> TNetAffectationUtilisateur::SerialiserArticle(const TypeAffectationUtilisateur& AXiArticle,
                                                            TypeNetAffectationUtilisateur& ANetArticle, TypeNetCommande,
                                                            uint32_t) {
  // Reset, then each mandatory number is turned into an ident; a zero or unknown number gives
  // ident 0 and an error, and all three are still attempted.
  ANetArticle = TypeNetAffectationUtilisateur();
  TRef<IErreur> erreur, e1, e2, e3;
  ANetArticle.Ident = AXiArticle.Ident;
  ANetArticle.IdentProfilServeur = ConvertirNumeroEnIdent(TableDuConteneur<TXiProfilServeur>(),
                                                          AXiArticle.NumeroProfilServeur, true, e1, FTable);
  ANetArticle.IdentUtilisateur = ConvertirNumeroEnIdent(TableDuConteneur<TXiUtilisateur>(),
                                                        AXiArticle.NumeroUtilisateur, true, e2, FTable);
  ANetArticle.IdentGroupeUtilisateurs = ConvertirNumeroEnIdent(TableDuConteneur<TXiGroupeUtilisateurs>(),
                                                               AXiArticle.NumeroGroupeUtilisateurs, true, e3, FTable);
  RassemblerErreur(erreur, e1);
  RassemblerErreur(erreur, e2);
  RassemblerErreur(erreur, e3);
  return erreur;
}

// ---------------------------------------------------------------------------------------------
// Instanciators

namespace {

// Creates the network table of type TNet for the in-memory table TXi through the network base's
// CreerNetTable, which gets a factory and TXi's type index. The factory keeps its own copy of the
// name. A result that is not a TNetXi comes back as null from the dynamic_cast.
template <class TNet, class TXi>
TNetXi* CreerTableUtilisateurs(TNetBaseUtilisateurs* ANetBase, const QString& ANom) {
  const TNetBase::TypeFabriqueNetTable fabrique = [ANom](TNetBase* ABase, TXiClientServeur_* ATable) -> TCustomNetDonnee* {
    return CreerNetTable<TNet>(static_cast<TNetBaseUtilisateurs*>(ABase), ANom, ATable);
  };
  return dynamic_cast<TNetXi*>(ANetBase->CreerNetTable(fabrique, std::type_index(typeid(TXi)), TypeVersion(), ANom));
}

}  // namespace

// These tables have one layout, whatever the version.
TNetXi* TInstanciateurTessaly::Instancier(TNetBaseUtilisateurs* ANetBase) {
  return CreerTableUtilisateurs<TNetTessalyUTI, TXiTessaly>(ANetBase, NomNetTableTessaly);
}

TNetXi* TInstanciateurProfilServeur::Instancier(TNetBaseUtilisateurs* ANetBase) {
  return CreerTableUtilisateurs<TNetProfilServeur, TXiProfilServeur>(ANetBase, NomNetTableProfilServeur);
}

// Picks the user layout from the network base's version through DispositionPourVersion: 0 below
// 3.0.1, 1 below 3.0.2, and the current layout otherwise. All three are created under the same
// table name.
TNetXi* TInstanciateurUtilisateur::Instancier(TNetBaseUtilisateurs* ANetBase) {
  switch (DispositionPourVersion(ANetBase->GetVersion())) {
    case 0: return CreerTableUtilisateurs<TNetUtilisateurAvant_3_0_1, TXiUtilisateur>(ANetBase, NomNetTableUtilisateur);
    case 1: return CreerTableUtilisateurs<TNetUtilisateurAvant_3_0_2, TXiUtilisateur>(ANetBase, NomNetTableUtilisateur);
    default: return CreerTableUtilisateurs<TNetUtilisateur, TXiUtilisateur>(ANetBase, NomNetTableUtilisateur);
  }
}

// Same version choice for groups, so a base written below 3.0.1 is read with the 6-field
// descriptor and one below 3.0.2 with the 7-field one.
TNetXi* TInstanciateurGroupeUtilisateurs::Instancier(TNetBaseUtilisateurs* ANetBase) {
  switch (DispositionPourVersion(ANetBase->GetVersion())) {
    case 0:
      return CreerTableUtilisateurs<TNetGroupeUtilisateursAvant_3_0_1, TXiGroupeUtilisateurs>(ANetBase,
                                                                                               NomNetTableGroupeUtilisateurs);
    case 1:
      return CreerTableUtilisateurs<TNetGroupeUtilisateursAvant_3_0_2, TXiGroupeUtilisateurs>(ANetBase,
                                                                                               NomNetTableGroupeUtilisateurs);
    default:
      return CreerTableUtilisateurs<TNetGroupeUtilisateurs, TXiGroupeUtilisateurs>(ANetBase, NomNetTableGroupeUtilisateurs);
  }
}

// Assignments have a single layout, created under their own table name.
TNetXi* TInstanciateurAffectationUtilisateur::Instancier(TNetBaseUtilisateurs* ANetBase) {
  return CreerTableUtilisateurs<TNetAffectationUtilisateur, TXiAffectationUtilisateur>(ANetBase,
                                                                                       NomNetTableAffectationUtilisateur);
}
