// Serialisers built from type descriptors.

#include "formatteur_types.h"
#include "serialiseurs.h"

#include <unordered_set>

namespace {

// Every live TypeInfoClasse registers here, so ClasseDeTypeInfo can tell a class descriptor from
// any other tkClass descriptor before casting. As a function's static, the set is built on first
// use, so descriptors that are themselves statics can register from their constructors whatever
// the order of initialisation.
std::unordered_set<const TypeInfoType*>& TypesClasses() {
  static std::unordered_set<const TypeInfoType*> types;
  return types;
}

TRef<ISerialisateurParametre> Raw(int32_t ATaille) {
  return TRef<ISerialisateurParametre>(Creer<TSerialisateurParametreRaw>(ATaille));
}

// Declared byte width of an ordinal: 1 for bytes, 2 for words and 4 for longs. Any other TOrdType
// falls back to 4.
int32_t TailleOrdinale(TOrdType AType) {
  switch (AType) {
    case TOrdType::otSByte:
    case TOrdType::otUByte: return 1;
    case TOrdType::otSWord:
    case TOrdType::otUWord: return 2;
    case TOrdType::otSLong:
    case TOrdType::otULong: return 4;
  }
  return 4;
}

// Declared byte width of a real: 4 for Single, 10 for Extended, and 8 for Double, ftComp and
// ftCurr. Any other value falls back to 8.
int32_t TailleReelle(TFloatType AType) {
  switch (AType) {
    case TFloatType::ftSingle: return 4;
    case TFloatType::ftDouble: return 8;
    case TFloatType::ftExtended: return 10;
    case TFloatType::ftComp: return 8;
    case TFloatType::ftCurr: return 8;
  }
  return 8;
}

// The serialiser of an array's elements: built from their type, else raw bytes of their size. A
// descriptor of kind tkUnknown stands for elements without type information and gives their size.
TRef<ISerialisateurParametre> SerialisateurElements(const QString& ANomComplet, const TypeInfoType* AElement,
                                                    bool AIndicateur, IInfosADeclarer* AInfosADeclarer) {
  if (!AElement) return nullptr;
  if (AElement->Genre == TTypeKind::tkUnknown) return AElement->Taille > 0 ? Raw(AElement->Taille) : nullptr;
  return CreerSerialisateur(ANomComplet, AElement, AIndicateur, AInfosADeclarer);
}

// Gives an array serialiser its element description ("Elements", full name ANomComplet.Elements);
// nil when the elements have no serialiser.
template <class T>
TRef<ISerialisateurParametre> Tableau(T* ATableau, const QString& ANomComplet, const TypeInfoType* AElement,
                                      bool AIndicateur, IInfosADeclarer* AInfosADeclarer) {
  // The array serialiser is held by resultat from the start, so every return path goes through
  // that reference, the nil one included.
  TRef<ISerialisateurParametre> resultat(ATableau);
  const QString nomElements = ANomComplet + QStringLiteral(".Elements");
  TRef<ISerialisateurParametre> elements = SerialisateurElements(nomElements, AElement, AIndicateur, AInfosADeclarer);
  if (!elements) return nullptr;
  // Name and element serialiser are set only once the element serialiser exists, so a failing
  // element leaves ATableau untouched.
  ATableau->InfoElements()->NomComplet = nomElements;
  ATableau->SetSerialisateurElements(elements.get());
  return resultat;
}

TRef<ISerialisateurParametre> Enregistrement(const QString& ANomComplet, const TypeInfoType* AInfo, bool AIndicateur,
                                             IInfosADeclarer* AInfosADeclarer) {
  // Entries come in the order AnalyserChampsEnregistrement gives. A variant part arrives as one
  // entry without type, which is why Raw(champ.Taille) is used for it.
  const TypeInfoEnregistrement analyse = AnalyserChampsEnregistrement(AInfo);
  auto* record = Creer<TSerialisateurParametreRecord>(analyse.TailleTotale);
  TRef<ISerialisateurParametre> resultat(record);
  for (const TypeInfoChampEnregistement& champ : analyse.InfoChamps) {
    const QString nomComplet = ANomComplet + QLatin1Char('.') + champ.Nom;
    TRef<ISerialisateurParametre> serialisateur =
        champ.PtrInfoChamp ? CreerSerialisateur(nomComplet, champ.PtrInfoChamp, AIndicateur, AInfosADeclarer)
                           : Raw(champ.Taille);
    // A field that cannot travel makes the whole record unable to.
    if (!serialisateur) return nullptr;
    record->AjouterChamp(
        Creer<TInfoParametreServiceInvocable>(champ.Nom, nomComplet, champ.Offset, uint8_t(0), serialisateur.get()));
  }
  return resultat;
}

}  // namespace

// The declared size is 4 while the memory size is the host's pointer width. Registering the
// descriptor is what lets ClasseDeTypeInfo accept it.
TypeInfoClasse::TypeInfoClasse(const char* ANom, TClasse AClasse) : Classe(AClasse) {
  Genre = TTypeKind::tkClass;
  Nom = ANom;
  Taille = 4;
  TailleMemoire = int32_t(sizeof(void*));
  TypesClasses().insert(this);
}

// Erased on destruction so ClasseDeTypeInfo stops casting this address once the descriptor is
// gone.
TypeInfoClasse::~TypeInfoClasse() { TypesClasses().erase(this); }

// Gives nil for a nil descriptor, and for any descriptor not registered as a TypeInfoClasse even
// if its kind is tkClass.
TClasse ClasseDeTypeInfo(const TypeInfoType* AInfo) {
  if (!AInfo || !TypesClasses().contains(AInfo)) return nullptr;
  return static_cast<const TypeInfoClasse*>(AInfo)->Classe;
}

// The size is the gap to the next offset. It returns false when the next field does not start
// after this one: Offset 4 and AOffsetSuivant 4 give Taille 0.
bool TypeInfoChampEnregistement::CalculerTaille(int32_t AOffsetSuivant) {
  Taille = AOffsetSuivant - Offset;
  return Taille > 0;
}

TypeInfoEnregistrement AnalyserChampsEnregistrement(const TypeInfoType* AInfo) {
  TypeInfoEnregistrement resultat;
  if (!AInfo) return resultat;
  resultat.TailleTotale = AInfo->Taille;
  TypeInfoChampsEnregistement& champs = resultat.InfoChamps;
  for (int32_t i = 0; i < AInfo->NombreChamps; ++i) {
    const TypeChampInfo& champ = AInfo->Champs[i];
    // Each new field gives the previous entry its size.
    if (!champs.empty() && !champs.back().CalculerTaille(champ.Offset)) {
      // A field that does not start after the previous one: the variant part begins. One entry
      // without type covers it, from this field's offset to the end of the record.
      while (!champs.empty() && champs.back().Offset >= champ.Offset) champs.pop_back();
      TypeInfoChampEnregistement variable;
      variable.Offset = champ.Offset;
      variable.Nom = QStringLiteral("PartieVariable") + AInfo->NomType();
      champs.push_back(variable);
      // Fields after the first overlap are never read, since the variant entry already covers
      // them.
      break;
    }
    TypeInfoChampEnregistement entree;
    entree.PtrInfoChamp = champ.Type;
    entree.Offset = champ.Offset;
    entree.Nom = QString::fromUtf8(champ.Nom);
    champs.push_back(entree);
  }
  // The last entry, typed or variant, runs to the record's declared end. With fields at 0 and 4 in
  // a 12-byte record, it gets 8.
  if (!champs.empty()) champs.back().CalculerTaille(resultat.TailleTotale);
  return resultat;
}

TRef<ISerialisateurParametre> CreerSerialisateur(const QString& ANomComplet, const TypeInfoType* AInfo, bool AIndicateur,
                                                 IInfosADeclarer* AInfosADeclarer) {
  if (!AInfo) return nullptr;
  switch (AInfo->Genre) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkChar:
    case TTypeKind::tkWChar:
    case TTypeKind::tkEnumeration:
      return Raw(TailleOrdinale(AInfo->TypeOrdinal));
    case TTypeKind::tkFloat:
      return Raw(TailleReelle(AInfo->TypeReel));
    case TTypeKind::tkSet: {
      const int taille = TailleEnsemble(AInfo);
      return taille > 0 ? Raw(taille) : nullptr;
    }
    case TTypeKind::tkClass: {
      // The class is passed to AInfosADeclarer only when the descriptor is a registered
      // TypeInfoClasse. The serialiser returned is the same either way.
      if (TClasse classe = ClasseDeTypeInfo(AInfo); classe && AInfosADeclarer) AInfosADeclarer->AjouterClasse(classe);
      return TRef<ISerialisateurParametre>(Creer<TSerialisateurParametreObject>());
    }
    case TTypeKind::tkWString:
      return TRef<ISerialisateurParametre>(Creer<TSerialisateurParametreWideString>());
    case TTypeKind::tkUString:
      return TRef<ISerialisateurParametre>(Creer<TSerialisateurParametreString>());
    case TTypeKind::tkArray:
      // Without a typed element, the whole array travels as its declared bytes.
      if (!AInfo->TypeElement || AInfo->TypeElement->Genre == TTypeKind::tkUnknown) return Raw(AInfo->Taille);
      return Tableau(Creer<TSerialisateurParametreTableauTailleFixe>(AInfo->NombreElements), ANomComplet,
                     AInfo->TypeElement, AIndicateur, AInfosADeclarer);
    case TTypeKind::tkRecord:
      return Enregistrement(ANomComplet, AInfo, AIndicateur, AInfosADeclarer);
    case TTypeKind::tkInterface:
      return TRef<ISerialisateurParametre>(Creer<TSerialisateurParametreInterface>(AInfo->Guid));
    case TTypeKind::tkInt64:
      return Raw(8);
    case TTypeKind::tkDynArray:
      // Unlike fixed arrays, there is no whole-array raw fallback here. A nil element type makes
      // Tableau return nil, and an untyped element gives raw elements only when its size is
      // positive.
      return Tableau(Creer<TSerialisateurParametreTableauDynamique>(), ANomComplet, AInfo->TypeElement, AIndicateur,
                     AInfosADeclarer);
    default:
      // Short and ANSI strings, variants, methods, class references, pointers, procedures.
      return nullptr;
  }
}

TRef<ISerialisateurParametre> CreerSerialisateurTableauOuvert(const QString& ANomComplet, const TypeInfoType* AInfoElement,
                                                              bool AIndicateur, IInfosADeclarer* AInfosADeclarer) {
  return Tableau(Creer<TSerialisateurParametreTableauOuvert>(), ANomComplet, AInfoElement, AIndicateur, AInfosADeclarer);
}
