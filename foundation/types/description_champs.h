#pragma once
// Field descriptions of record types: every field of a record, its nested records and the elements
// of its arrays indexed by an enumeration, named by path ("a", "a.b", "t[Valeur]"), with its offset
// from the start of the outer record and the comparer, serialiser and text form the type registries
// give it. Indexes build multi-field comparers from field names; debug output writes field names
// and values.
//
// Value types that carry their own comparison (the short strings, the domains, the enciphered
// login and password buffers) reach the field comparers through the DefaultComparer attribute of
// their type descriptor: declaring that attribute on the type is all a new type needs.

#include "attributs_types.h"
#include "chaines_ressources.h"
#include "exceptions.h"
#include "objet.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

ORB_CHAINE_RESSOURCE(RS_ChampIndexInexistant_S, "ChampsRTTI", "RS_ChampIndexInexistant_S",
                     "Erreur lors de la création de l'index : Champ \"%s\" inexistant ou infos RTTI non renseignées ! : ");
ORB_CHAINE_RESSOURCE(RS_ChampIndexSansComparateur_S, "ChampsRTTI", "RS_ChampIndexSansComparateur_S",
                     "Erreur lors de la création de l'index : par de comparateur pour le champ \"%s\"");
ORB_CHAINE_RESSOURCE(RS_StrContenuChampInvalide, "ChampsRTTI", "RS_StrContenuChampInvalide",
                     "<Invalide, exception dans TInfoChamp.StrContenuChamp>");

ORB_DECLARER_EXCEPTION(EExceptionErreurCreationIndex, Exception)

// One field of a record type.
class TInfoChamp : public TObject {
 public:
  QString FNomChamp;                 // path name
  TInfoChamp* FParent = nullptr;     // the enclosing field, nil at top level
  int32_t FOffset = 0;               // from the start of the top-level record, in memory
  int32_t FOffsetDeclare = 0;        // the same in the declared layout
  int32_t FSize = -1;                // bytes in memory; -1 without type information
  int32_t FTailleDeclaree = -1;      // bytes in the declared layout
  const TypeInfoType* FTypeInfo = nullptr;
  TTypeKind FTypeKind = TTypeKind::tkUnknown;
  TComparateur_ FComparateur = nullptr;
  TSerialiseur_ FSerialiseur = nullptr;
  TClassStringReprDecl FStringRepr = nullptr;
  QStringList FValeursEnum;          // for an array indexed by an enumeration: its value names
  std::vector<TInfoChamp*> FEnfants; // the described members (nested record, array elements)

  // The field's text in the record: its text form when it has one, else the generic text of its
  // value; never raises.
  QString StrContenuChamp(const void* AArticle) const;
  // Name + " @" + offset + " : " + the name of the type kind.
  QString ToString() const;
  // The field's value in the record (no check: the record is of the described type).
  const void* Adresse(const void* AArticle) const { return static_cast<const char*>(AArticle) + FOffset; }
  // True when the field's values differ in the two records.
  bool Differe(const void* AArticle1, const void* AArticle2) const;
};

enum class TypeModeFiltreChamps : uint8_t {
  mfRaw,  // every field
  mfStd,  // records with a text form as one field, records without one replaced by their members
};

class TInfosChamps : public TObject {
 public:
  TInfosChamps() = default;
  TInfosChamps(const TInfosChamps&) = delete;
  TInfosChamps& operator=(const TInfosChamps&) = delete;

  // The description by path name, without regard to case; nil when unknown or on no object.
  static TInfoChamp* GetInfoChamp(const TInfosChamps* AInfos, const QString& ANomChamp);
  TInfoChamp* GetInfoChamp(const QString& ANomChamp) const { return GetInfoChamp(this, ANomChamp); }
  // "t[*]": one description per value name of t's enumeration (empty for an unknown array); any
  // other name: the one description (possibly nil).
  std::vector<TInfoChamp*> GetChamps(const QString& ANomChamp) const;
  std::vector<TInfoChamp*> GetListeChamps() const;

  QStringList StrContenu(const void* AArticle, bool AAvecNomChamp) const;
  std::vector<TInfoChamp*> CompareContenus(const void* AArticle1, const void* AArticle2) const;
  QString ToString() const;

  void AjouterNomsChamps(QStringList& AListe, TypeModeFiltreChamps AFiltre) const;
  void AjouterStrContenu(const void* AArticle, QStringList& AListe, TypeModeFiltreChamps AFiltre) const;
  void AjouterContenuInexistant(QStringList& AListe, TypeModeFiltreChamps AFiltre) const;

  // Whether the filter keeps the field.
  static bool Garde(const TInfoChamp* AChamp, TypeModeFiltreChamps AFiltre);

  // Used while describing a type.
  TInfoChamp* Ajouter(std::unique_ptr<TInfoChamp> AChamp);

 private:
  std::vector<std::unique_ptr<TInfoChamp>> FChamps;
  QHash<QString, TInfoChamp*> FChampsParNom;  // lower-cased path name
};

// Describes a record type (nil or a type that is not a record gives an empty description).
std::unique_ptr<TInfosChamps> CreerInfosChamps(const TypeInfoType* AInfo);

// The comparer of an index: fields compared in order, some descending.
class TComparateurChamps : public TObject {
 public:
  struct TypeComparateurChamp {
    TInfoChamp* FChamp;
    int32_t FOffset;
    TComparateur_ FComparateur;
    bool FDescendant;
  };

  // One entry per name; "!" in front compares descending. An unknown name or a field without
  // comparer raises EExceptionErreurCreationIndex and leaves the comparer with no field.
  void CreerDepuisChamps(const TInfosChamps* AInfos, const QStringList& ANoms);
  // Every field ascending; a nil description gives an entry without comparer.
  void CreerDepuisInfosChamps(const std::vector<TInfoChamp*>& AChamps);

  // -1, 0 or 1 on the first ALevel fields (all when ALevel <= 0).
  int ComparerArticles(const void* AArticle1, const void* AArticle2, int32_t ALevel = 0) const;
  // The fields whose values differ (an entry without comparer compares the values themselves).
  std::vector<TInfoChamp*> CompareContenus(const void* AArticle1, const void* AArticle2) const;
  // The same, skipping entries without comparer.
  std::vector<TInfoChamp*> CompareContenusGaranti(const void* AArticle1, const void* AArticle2) const;
  std::vector<TInfoChamp*> GetChamps() const;
  // "[a, !b, (nil)]".
  QString ToString() const;

  int32_t FNbChamps = 0;
  std::vector<TypeComparateurChamp> FComparateurs;
};

// A debug stream: a sequence of strings, each a 32-bit little-endian signed length and that many
// UTF-8 bytes.
class TDebugStream : public TObject {
 public:
  void AjouterChaine(const QString& AChaine);
  const QByteArray& Octets() const { return FOctets; }
  // Reads entries while a whole length and its bytes remain and the length is not negative.
  static QStringList Decoder(const char* AOctets, qsizetype ATaille);
  static QStringList Decoder(const QByteArray& AOctets) { return Decoder(AOctets.constData(), AOctets.size()); }

 private:
  QByteArray FOctets;
};
