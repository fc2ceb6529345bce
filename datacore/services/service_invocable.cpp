/*
 * Converts between C++ variables and TValeurParametre values by type descriptor, checks method
 * declarations against their C++ signatures, and runs the set-up of services that register their
 * proxies. ValeurDepuisMemoire and ValeurVersMemoire walk the same cases in opposite directions.
 * They recurse into fixed arrays by element stride, and into records through the entries of
 * AnalyserChampsEnregistrement; ChampA matches each entry to the field declared at its offset so
 * that the field's memory offset can be used. Scalars keep their declared byte count in values and
 * their memory width in variables, while Extended goes through a 10-byte encoding.
 * TServiceInvocable declares its proxies in AfterConstruction, and RecenserProxy completes each
 * one.
 */
#include "service_invocable.h"

#include "formatteur_binaire.h"

#include <cstring>

namespace {

// Raised for every kind with no conversion, and for a record entry with no field declared at its
// offset.
[[noreturn]] void TypeNonPrisEnCharge(const TypeInfoType* AType) {
  throw Exception(QStringLiteral("Type %1 (%2) sans valeur de paramètre").arg(AType->NomType(), NomGenreType(AType->Genre)));
}

// A peer's byte for a Boolean that is neither 0 nor 1: the call is refused before it runs.
[[noreturn]] void BooleenInvalide(uint8_t AOctet) {
  throw Exception(QStringLiteral("Valeur booléenne invalide : %1 (0 ou 1 attendu)").arg(AOctet));
}

bool EstExtended(const TypeInfoType* AType) {
  return AType->Genre == TTypeKind::tkFloat && AType->TypeReel == TFloatType::ftExtended;
}

// The memory offset of the record field declared at AOffset (-1 when none).
const TypeChampInfo* ChampA(const TypeInfoType* AType, int32_t AOffset) {
  // Linear search by declared offset, where the first field declared at that offset wins.
  for (int32_t i = 0; i < AType->NombreChamps; ++i)
    if (AType->Champs[i].Offset == AOffset) return &AType->Champs[i];
  return nullptr;
}

}  // namespace

TValeurParametre ValeurDepuisMemoire(const TypeInfoType* AType, const void* AAdresse) {
  if (!AType) throw Exception(QStringLiteral("Paramètre sans type"));
  const auto* octets = static_cast<const char*>(AAdresse);
  switch (AType->Genre) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkChar:
    case TTypeKind::tkWChar:
    case TTypeKind::tkEnumeration:
    case TTypeKind::tkSet:
    case TTypeKind::tkInt64:
    case TTypeKind::tkFloat: {
      // Extended is held in memory as long double, so its 10 bytes come from EncoderExtended
      // rather than from a copy.
      if (EstExtended(AType)) {
        uint8_t e[10];
        EncoderExtended(*static_cast<const long double*>(AAdresse), e);
        return TValeurParametre::DepuisOctets(QByteArray(reinterpret_cast<const char*>(e), 10));
      }
      // Little-endian host: the declared bytes are the first ones of our value.
      return TValeurParametre::DepuisOctets(QByteArray(octets, std::min(AType->Taille, AType->TailleMemoire)).leftJustified(AType->Taille, '\0'));
    }
    case TTypeKind::tkUString:
    case TTypeKind::tkWString:
      return TValeurParametre::DepuisChaine(*static_cast<const QString*>(AAdresse));
    case TTypeKind::tkInterface:
      return TValeurParametre::DepuisInterface(static_cast<const TRef<IInterface>*>(AAdresse)->get());
    case TTypeKind::tkClass:
      return TValeurParametre::DepuisObjet(*static_cast<TObject* const*>(AAdresse), false);
    case TTypeKind::tkArray: {
      TValeurParametre v;
      const TypeInfoType* e = AType->TypeElement;
      if (!e) return TValeurParametre::DepuisOctets(QByteArray(octets, AType->Taille));
      // Elements lie TailleMemoire apart, so the third of several 4-byte elements is read at
      // octets + 8.
      for (int32_t i = 0; i < AType->NombreElements; ++i) v.Elements.push_back(ValeurDepuisMemoire(e, octets + i * e->TailleMemoire));
      return v;
    }
    case TTypeKind::tkRecord: {
      TValeurParametre v;
      // Entries come in declared order. A variant entry (no type) is copied as champ.Taille raw
      // bytes from the memory offset of the field declared where it starts.
      for (const TypeInfoChampEnregistement& champ : AnalyserChampsEnregistrement(AType).InfoChamps) {
        const TypeChampInfo* c = ChampA(AType, champ.Offset);
        if (!c) TypeNonPrisEnCharge(AType);
        v.Elements.push_back(champ.PtrInfoChamp ? ValeurDepuisMemoire(champ.PtrInfoChamp, octets + c->OffsetMemoire)
                                                : TValeurParametre::DepuisOctets(QByteArray(octets + c->OffsetMemoire, champ.Taille)));
      }
      return v;
    }
    default:
      TypeNonPrisEnCharge(AType);
  }
}

void ValeurVersMemoire(const TypeInfoType* AType, const TValeurParametre& AValeur, void* AAdresse) {
  if (!AType) throw Exception(QStringLiteral("Paramètre sans type"));
  auto* octets = static_cast<char*>(AAdresse);
  switch (AType->Genre) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkChar:
    case TTypeKind::tkWChar:
    case TTypeKind::tkEnumeration:
    case TTypeKind::tkSet:
    case TTypeKind::tkInt64:
    case TTypeKind::tkFloat: {
      if (EstExtended(AType)) {
        // The buffer is zeroed first, so a value shorter than 10 bytes decodes with zeros in its
        // missing bytes; a longer value is cut at 10.
        uint8_t e[10] = {};
        std::memcpy(e, AValeur.Octets.constData(), std::size_t(std::min<qsizetype>(10, AValeur.Octets.size())));
        DecoderExtended(e, *static_cast<long double*>(AAdresse));
        return;
      }
      if (AType == &TypeInfoBoolean) {
        // Decoded by value: a bool holds only false or true.
        const uint8_t octet = AValeur.Octets.isEmpty() ? 0 : uint8_t(AValeur.Octets.at(0));
        bool valeur = false;
        if (!BooleenDepuisOctet(octet, valeur)) BooleenInvalide(octet);
        *static_cast<bool*>(AAdresse) = valeur;
        return;
      }
      // The variable is cleared, then copied into, so a shorter value is zero-extended and a
      // longer one is cut. For example, 2 bytes written into a 4-byte variable leave bytes 2 and 3
      // at zero.
      std::memset(octets, 0, std::size_t(AType->TailleMemoire));
      std::memcpy(octets, AValeur.Octets.constData(),
                  std::size_t(std::min<qsizetype>(AType->TailleMemoire, AValeur.Octets.size())));
      return;
    }
    case TTypeKind::tkUString:
    case TTypeKind::tkWString:
      *static_cast<QString*>(AAdresse) = AValeur.Chaine;
      return;
    case TTypeKind::tkInterface:
      *static_cast<TRef<IInterface>*>(AAdresse) = AValeur.Interface;
      return;
    case TTypeKind::tkClass:
      // The object stays with the values that hold it: the variable only refers to it.
      *static_cast<TObject**>(AAdresse) = AValeur.EnObjet();
      return;
    case TTypeKind::tkArray: {
      const TypeInfoType* e = AType->TypeElement;
      if (!e) {
        // Unlike scalars, the variable is not cleared first, so bytes past the value keep their
        // contents.
        std::memcpy(octets, AValeur.Octets.constData(), std::size_t(std::min<qsizetype>(AType->Taille, AValeur.Octets.size())));
        return;
      }
      // Stops at the shorter of the declared count and the supplied elements. Elements with no
      // value are left as they were, and the record loop below behaves the same way.
      for (int32_t i = 0; i < AType->NombreElements && std::size_t(i) < AValeur.Elements.size(); ++i)
        ValeurVersMemoire(e, AValeur.Elements[std::size_t(i)], octets + i * e->TailleMemoire);
      return;
    }
    case TTypeKind::tkRecord: {
      const TypeInfoEnregistrement champs = AnalyserChampsEnregistrement(AType);
      for (std::size_t i = 0; i < champs.InfoChamps.size() && i < AValeur.Elements.size(); ++i) {
        const TypeInfoChampEnregistement& champ = champs.InfoChamps[i];
        const TypeChampInfo* c = ChampA(AType, champ.Offset);
        if (!c) TypeNonPrisEnCharge(AType);
        if (champ.PtrInfoChamp)
          ValeurVersMemoire(champ.PtrInfoChamp, AValeur.Elements[i], octets + c->OffsetMemoire);
        else
          std::memcpy(octets + c->OffsetMemoire, AValeur.Elements[i].Octets.constData(),
                      std::size_t(std::min<qsizetype>(champ.Taille, AValeur.Elements[i].Octets.size())));
      }
      return;
    }
    default:
      TypeNonPrisEnCharge(AType);
  }
}

void detail_services::VerifierDeclaration(const TDeclarationMethode& AMethode, std::size_t ANombre,
                                          const bool* AModifiables, const std::size_t* ATailles, bool AAvecResultat,
                                          std::size_t ATailleResultat) {
  // Every mismatch raises the same message, which names the method but not the parameter.
  auto refuser = [&] {
    throw Exception(Format(LireChaine(SDeclarationInvalide_SS), QStringLiteral("?"), QString::fromUtf8(AMethode.Nom)));
  };
  // The counts must agree before ANombre can index AMethode.Parametres and AModifiables.
  if (AMethode.Parametres.size() != ANombre || AAvecResultat != (AMethode.Resultat != nullptr)) refuser();
  // Types laid out in memory must match the C++ size exactly. Interfaces, classes, dynamic arrays
  // and the remaining kinds pass at any size, since their C++ forms are TRef, pointers and
  // vectors.
  auto tailleConvient = [](const TypeInfoType* AType, std::size_t ATaille) {
    switch (AType->Genre) {
      case TTypeKind::tkInteger: case TTypeKind::tkChar: case TTypeKind::tkWChar: case TTypeKind::tkEnumeration:
      case TTypeKind::tkSet: case TTypeKind::tkInt64: case TTypeKind::tkFloat: case TTypeKind::tkRecord:
      case TTypeKind::tkArray: case TTypeKind::tkUString: case TTypeKind::tkWString:
        return std::size_t(AType->TailleMemoire) == ATaille;
      default:
        return true;
    }
  };
  for (std::size_t i = 0; i < ANombre; ++i) {
    const TDeclarationParametre& p = AMethode.Parametres[i];
    if (!p.Type) refuser();
    // A const reference counts as not modifiable, so only var and out parameters may be non-const
    // references.
    const bool modifiable = p.Passage == TPassage::Var || p.Passage == TPassage::Out;
    if (modifiable != AModifiables[i]) refuser();
    // Open arrays skip the size test, because the C++ side is a vector while the type describes a
    // single element.
    if (!p.TableauOuvert && !tailleConvient(p.Type, ATailles[i])) refuser();
  }
  if (AMethode.Resultat && !tailleConvient(AMethode.Resultat, ATailleResultat)) refuser();
}

void TServiceInvocable::AfterConstruction() {
  // The proxies are declared before the service counts as constructed: the references they take
  // and drop (all of them when there is no list to keep the proxies) never free it, and the
  // caller gets a live service whatever the list.
  try {
    DeclarerProxies();
  } catch (...) {
    // The base step runs on the failure path too, before the reference count is read.
    TObjetInterfacable::AfterConstruction();
    // Proxies already in the list keep it; otherwise nobody holds it any more.
    if (CompteurReferences() == 0 && !Conteneur()) Liberer();
    throw;
  }
  TObjetInterfacable::AfterConstruction();
}

void TServiceInvocable::RecenserProxy(const TGUID& AService, IProxyServiceInvocable* AProxy, uint32_t ATypesClients) {
  // The proxy is fully set (service, target, client mask) before the list sees it. Without a list,
  // nothing here stores the proxy.
  AProxy->SetService(AService);
  AProxy->SetCible(CommeInterface());
  AProxy->SetTypesClients(ATypesClients);
  if (FListe) FListe->SetProxy(AService, AProxy);
}
