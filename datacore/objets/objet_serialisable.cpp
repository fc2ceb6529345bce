#include "objet_serialisable.h"

#include "formatteur.h"

#include <cstdint>

void EcrireEnTete(IFormatter* AFormatter) { AFormatter->WriteBoolean(false); }

void LireEnTete(IFormatter* AFormatter) {
  bool entete = false;
  AFormatter->ReadBoolean(entete);
}

// --- Objects --------------------------------------------------------------------------------------

const TDescripteurClasse TObjetSerialisable::DescripteurClasse{
    "TObjetSerialisable", &ClasseTObjetInterfacable, &ConstruireObjet<TObjetSerialisable>,
    &TObjetSerialisable::DeclarerInstanciateurs, &TObjetSerialisable::DeclarerMetaInfoClasse};

void TObjetSerialisable::Serialiser(IFormatter*, TypeClasseFormatSerialisation) {}
void TObjetSerialisable::Deserialiser(IFormatter*, TypeClasseFormatSerialisation) {}

TRef<IMetaInfoClasse> TObjetSerialisable::GetMetaInfoClasse() { return ClassType()->AppelerDeclarerMetaInfoClasse(); }

void TObjetSerialisable::DeclarerInstanciateurs(TClasse AClasse, IMetaInfoClasse* AMetaInfo) {
  if (!AMetaInfo) return;
  // Each factory is counted by the meta information once attached; a refused one dies here.
  TRef<IAvecConteneur> instanciateur(Creer<TInstanciateurObjetSerialisable>(AClasse));
  AMetaInfo->AjouterExtension(IInstanciateur::IID, instanciateur.get());
  instanciateur = Creer<TInstanciateurObjetSerialisable>(AClasse);
  AMetaInfo->AjouterExtension(IInstanciateurObjetSerialisable::IID, instanciateur.get());
}

namespace {
// The classes this thread found declared with a factory, while the registry's names are those of
// Generation. A class's meta information, once made, is never replaced nor removed, and a factory
// once attached stays: only the registry's finalisation (which moves the generation on) ends them.
// The registry holds the meta information, so the pointer kept needs no reference of its own.
// Each writer of an object asks its class's meta information: this spares it the registry's
// section and the factory's look-up.
struct TClasseDeclaree {
  TClasse Classe = nullptr;
  IMetaInfoClasse* Meta = nullptr;
  uint64_t Generation = 0;
};
constexpr std::size_t NombreClassesDeclarees = 16;
thread_local TClasseDeclaree GClassesDeclarees[NombreClassesDeclarees];

TClasseDeclaree& ClasseDeclaree(TClasse AClasse) {
  return GClassesDeclarees[(reinterpret_cast<uintptr_t>(AClasse) >> 4) % NombreClassesDeclarees];
}

// The shared DeclarerMetaInfoClasse: the class meta information, created with its parent chain,
// and the class's factories when none is registered yet.
TRef<IMetaInfoClasse> DeclarerMetaInfoEtInstanciateurs(TClasse AClasse) {
  if (!AClasse) return nullptr;
  TClasseDeclaree& declaree = ClasseDeclaree(AClasse);
  if (declaree.Classe == AClasse && declaree.Generation == TSingletonMetaInfo::GenerationNoms())
    return TRef<IMetaInfoClasse>(declaree.Meta);
  TVerrouMetaInfo verrou;
  TRef<IMetaInfoClasse> meta = TSingletonMetaInfo::GetMetaInfoClasse(AClasse);
  if (meta && !Supports<IInstanciateur>(meta)) AClasse->AppelerDeclarerInstanciateurs(meta.get());
  // Kept only with its factory (one may be added later to a class without one). The generation is
  // read under the section, where no other thread can change the registry.
  if (meta && Supports<IInstanciateur>(meta))
    declaree = TClasseDeclaree{AClasse, meta.get(), TSingletonMetaInfo::GenerationNoms()};
  else
    declaree = TClasseDeclaree{};
  return meta;
}
}  // namespace

TRef<IMetaInfoClasse> TObjetSerialisable::DeclarerMetaInfoClasse(TClasse AClasse) {
  return DeclarerMetaInfoEtInstanciateurs(AClasse);
}

TObject* TInstanciateurObjetSerialisable::Instancier() { return InstancierSerialisable(false); }

TObject* TInstanciateurObjetSerialisable::InstancierSerialisable(bool ALibererAZero) {
  if (!FClasse || !FClasse->Constructeur) return nullptr;
  return FClasse->Constructeur(ALibererAZero);
}

// --- Exceptions -----------------------------------------------------------------------------------

const TDescripteurClasse EExceptionSerialisable::DescripteurClasse{
    "EExceptionSerialisable", &ClasseException, &ConstruireException<EExceptionSerialisable>,
    &EExceptionSerialisable::DeclarerInstanciateurs, &EExceptionSerialisable::DeclarerMetaInfoClasse};

int32_t EExceptionSerialisable::QueryInterface(const TGUID& AIID, void** AObjet) {
  return ChercherInterface(AIID, AObjet) ? S_OK : E_NOINTERFACE;
}

bool EExceptionSerialisable::ChercherInterface(const TGUID& AIID, void** AObjet) {
  *AObjet = nullptr;
  if (AIID == IInterface::IID || AIID == IFSComplet::IID)
    *AObjet = static_cast<IFSComplet*>(this);
  else if (AIID == IAvecMetaInfoClasse::IID)
    *AObjet = static_cast<IAvecMetaInfoClasse*>(this);
  return *AObjet != nullptr;
}

void EExceptionSerialisable::Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation) {
  AFormatter->WriteString(Message());
}

void EExceptionSerialisable::Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation) {
  FDistante = true;
  QString message;
  if (AFormatter->ReadString(message) >= 0) SetMessage(message);
}

TRef<IMetaInfoClasse> EExceptionSerialisable::GetMetaInfoClasse() { return ClassType()->AppelerDeclarerMetaInfoClasse(); }

void EExceptionSerialisable::DeclarerInstanciateurs(TClasse AClasse, IMetaInfoClasse* AMetaInfo) {
  if (!AMetaInfo) return;
  TRef<IAvecConteneur> instanciateur(Creer<TInstanciateurExceptionSerialisable>(AClasse));
  AMetaInfo->AjouterExtension(IInstanciateur::IID, instanciateur.get());
}

TRef<IMetaInfoClasse> EExceptionSerialisable::DeclarerMetaInfoClasse(TClasse AClasse) {
  return DeclarerMetaInfoEtInstanciateurs(AClasse);
}

TObject* TInstanciateurExceptionSerialisable::Instancier() {
  if (!FClasse || !FClasse->Constructeur) return nullptr;
  return FClasse->Constructeur(false);
}
