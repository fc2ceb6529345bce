/*
 * Implements the typed parameters declared in parametres.h: how each one writes and reads its full
 * form, a shared table of which parameter owns which object, tracing, the link between a parameter
 * class's meta information and its value type's, the factory, and the by-name dictionary.
 * Serialiser and Deserialiser walk the same fields in the same order. PrendreObjet and RendreObjet
 * hold one table under a lock, and the ownership logic in TParametreValeur relies on it. Each
 * ORB_DEFINIR_PARAMETRE descriptor sends registration through DeclarerInstanciateurs and
 * DeclarerMetaInfoClasseAvecType. TDictionnaireParametres keeps three containers in step: names,
 * parameters and a name-to-position index.
 */
#include "parametres.h"

#include "resultat.h"

#include <mutex>
#include <unordered_map>

// --- Meta-information links -------------------------------------------------------------------------

TAvecMetaInfoTypeDonnee::TAvecMetaInfoTypeDonnee(IMetaInfo* AMetaInfoTypeDonnee, IMetaInfoClasse* AProprietaire)
    : TObjetInterfacable(true), FMetaInfoTypeDonnee(AMetaInfoTypeDonnee), FProprietaire(AProprietaire) {}

TAvecMetaInfoTypeDonnee::~TAvecMetaInfoTypeDonnee() {
  // With no value-type meta information there is no back link to clear.
  if (!FMetaInfoTypeDonnee) return;
  // The owner is being destroyed: its back link is read and cleared without counting it.
  if (TRef<IAvecClasseParametre> lien = Supports<IAvecClasseParametre>(FMetaInfoTypeDonnee)) {
    auto* avec = dynamic_cast<TAvecClasseParametre*>(lien->GetObjet());
    // The back link is cleared only when it names this owner, so a link to a different parameter
    // class of the same type is left alone.
    if (avec && avec->MetaInfoClasseParametre() == FProprietaire) avec->SetMetaInfoClasseParametre(nullptr);
  }
}

// --- Parameters -------------------------------------------------------------------------------------------

const TDescripteurClasse TCustomParametre::DescripteurClasse{"TCustomParametre", &TObjetSerialisable::DescripteurClasse,
                                                             nullptr, &TCustomParametre::DeclarerInstanciateurs, nullptr};

// The order of writes must match Deserialiser exactly: base, header, name, Liberer, 32-bit field,
// then value.
void TCustomParametre::Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  TObjetSerialisable::Serialiser(AFormatter, AFormat);
  EcrireEnTete(AFormatter);
  AFormatter->WriteString(FNom);
  AFormatter->WriteBoolean(FLiberer);
  AFormatter->WriteLongint(FChampNonUtilise);
  SerialiserValeur(AFormatter, AFormat);
}

// The three fields are read into locals first, so a read that throws leaves the name, Liberer and
// field unchanged.
void TCustomParametre::Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  TObjetSerialisable::Deserialiser(AFormatter, AFormat);
  LireEnTete(AFormatter);
  QString nom;
  bool liberer = false;
  int32_t champ = 0;
  AFormatter->ReadString(nom);
  AFormatter->ReadBoolean(liberer);
  AFormatter->ReadLongint(champ);
  FNom = nom;
  // Kept to be written again; what the value's reader creates is owned whatever it says.
  FLiberer = liberer;
  FChampNonUtilise = champ;
  // The value is read last; for object values this takes ownership by force.
  DeserialiserValeur(AFormatter, AFormat);
}

namespace {
// Which parameter owns which object. Parameters live on the main thread, but nothing stops a
// worker from making its own, hence the lock.
struct TProprietairesObjets {
  // Guards every access to Proprietaires.
  std::mutex Verrou;
  // Maps each object to the parameter that owns it; an object that is not in the map has no owner.
  std::unordered_map<const TObject*, const TCustomParametre*> Proprietaires;
};

TProprietairesObjets& ProprietairesObjets() {
  static TProprietairesObjets* table = new TProprietairesObjets();  // never destroyed: used by late destructors
  return *table;
}
}  // namespace

// Example: object O is owned by A. PrendreObjet(O, B) finds A, which is not B, and returns false.
// With AForcer set, the entry becomes B and the call returns true. PrendreObjet(O, A) returns true
// and changes nothing. A null object returns false.
bool TCustomParametre::PrendreObjet(TObject* AObjet, const TCustomParametre* AProprietaire, bool AForcer) {
  if (!AObjet) return false;
  TProprietairesObjets& table = ProprietairesObjets();
  std::lock_guard<std::mutex> verrou(table.Verrou);
  auto [it, ajoute] = table.Proprietaires.try_emplace(AObjet, AProprietaire);
  if (ajoute || it->second == AProprietaire) return true;
  if (!AForcer) return false;
  it->second = AProprietaire;
  return true;
}

// Only the recorded owner can remove the entry. A call from a borrower, or for an unknown object,
// does nothing, so emptying a borrowed value never erases the real owner's record.
void TCustomParametre::RendreObjet(TObject* AObjet, const TCustomParametre* AProprietaire) {
  if (!AObjet) return;
  TProprietairesObjets& table = ProprietairesObjets();
  std::lock_guard<std::mutex> verrou(table.Verrou);
  auto it = table.Proprietaires.find(AObjet);
  if (it != table.Proprietaires.end() && it->second == AProprietaire) table.Proprietaires.erase(it);
}

// A null or self source is ignored. FLiberer is copied directly rather than through SetLiberer, so
// ownership is not touched here; the value and its ownership are handled by the concrete Assigner.
void TCustomParametre::Assigner(TCustomParametre* ASource) {
  if (!ASource || ASource == this) return;
  FNom = ASource->FNom;
  FLiberer = ASource->FLiberer;
}

// Empty in the base class; the value classes give the declaration.
QString TCustomParametre::TracerDeclaration(TCustomTraceur*) { return QString(); }

QString TCustomParametre::TracerValeurs(int, TCustomTraceur*) { return QString(); }

// When tracing is off, nothing is produced and the tracer's indentation is never touched.
QString TCustomParametre::Tracer(int ADetail, TCustomTraceur* ATraceur) {
  if (!FTracageActif) return QString();
  TCustomTraceur* t = ATraceur ? ATraceur : TraceurParDefaut();
  QString r = TCustomTraceur::TracerDebutParagraphe(t, QStringLiteral("classe"), ClassType()->NomClasse());
  {
    // The indentation is raised one level for the declaration and the values. TRetablir's
    // destructor restores it even if a tracer call throws, so the closing paragraph is written at
    // the original level.
    const int indentation = t->Indentation();
    t->SetIndentation(indentation + 1);
    struct TRetablir {
      TCustomTraceur* Traceur;
      int Valeur;
      ~TRetablir() { Traceur->SetIndentation(Valeur); }
    } retablir{t, indentation};
    r += TracerDeclaration(t);
    r += TracerValeurs(ADetail, t);
  }
  r += TCustomTraceur::TracerFinParagraphe(t, QStringLiteral("classe"));
  return r;
}

// Traces with detail 0 and the default tracer.
QString TCustomParametre::GetTexteTrace() { return FTracageActif ? Tracer(0, nullptr) : QString(); }

// Two separate factory instances are created, one registered under each interface.
void TCustomParametre::DeclarerInstanciateurs(TClasse AClasse, IMetaInfoClasse* AMetaInfo) {
  if (!AMetaInfo) return;
  TRef<IAvecConteneur> instanciateur(::Creer<TInstanciateurParametre>(AClasse));
  AMetaInfo->AjouterExtension(IInstanciateur::IID, instanciateur.get());
  instanciateur = ::Creer<TInstanciateurParametre>(AClasse);
  AMetaInfo->AjouterExtension(IInstanciateurParametre::IID, instanciateur.get());
}

TRef<IMetaInfoClasse> TCustomParametre::DeclarerMetaInfoClasseAvecType(TClasse AClasse,
                                                                       TRef<IMetaInfo> (*ADeclarerTypeDonnee)()) {
  // Returns early when the base gives no meta information, when no type function is given, or when
  // the class is already linked.
  TRef<IMetaInfoClasse> meta = TObjetSerialisable::DeclarerMetaInfoClasse(AClasse);
  if (!meta || !ADeclarerTypeDonnee || Supports<IAvecMetaInfoTypeDonnee>(meta)) return meta;
  TVerrouMetaInfo verrou;
  // Checked again under the lock, because another thread may have linked the class between the
  // first test and taking the lock.
  if (Supports<IAvecMetaInfoTypeDonnee>(meta)) return meta;
  TRef<IMetaInfo> type = ADeclarerTypeDonnee();
  if (!type) return meta;
  // The link records meta as its owner, so its destructor can later clear the type's back link.
  TRef<IAvecConteneur> lien(::Creer<TAvecMetaInfoTypeDonnee>(type.get(), meta.get()));
  meta->AjouterExtension(IAvecMetaInfoTypeDonnee::IID, lien.get());
  // The first parameter class declared for the type keeps the back link.
  if (!Supports<IAvecClasseParametre>(type)) {
    TRef<IAvecConteneur> retour(::Creer<TAvecClasseParametre>(meta.get()));
    type->AjouterExtension(IAvecClasseParametre::IID, retour.get());
  }
  return meta;
}

// Each descriptor names the class and its parent, and gives the constructor ConstruireParametre,
// the factory registration and the meta-information declaration for value type T.
ORB_DEFINIR_PARAMETRE(TParametreBooleen, TCustomParametre, bool)
ORB_DEFINIR_PARAMETRE(TParametreCardinal, TCustomParametre, uint32_t)
ORB_DEFINIR_PARAMETRE(TParametreInteger, TCustomParametre, int32_t)
ORB_DEFINIR_PARAMETRE(TParametreInt64, TCustomParametre, int64_t)
ORB_DEFINIR_PARAMETRE(TParametreReal, TCustomParametre, double)
ORB_DEFINIR_PARAMETRE(TParametreSingle, TCustomParametre, float)
ORB_DEFINIR_PARAMETRE(TParametreDateTime, TCustomParametre, TDateTime)
ORB_DEFINIR_PARAMETRE(TParametreDuree, TCustomParametre, TypeDuree)
ORB_DEFINIR_PARAMETRE(TParametreDomaine, TCustomParametre, TypeDomaine)
ORB_DEFINIR_PARAMETRE(TParametreString, TCustomParametre, QString)
ORB_DEFINIR_PARAMETRE(TParametreInterface, TCustomParametre, TRef<IInterface>)
ORB_DEFINIR_PARAMETRE(TParametreObject, TCustomParametre, TObject*)

// --- Factory ------------------------------------------------------------------------------------------------

TCustomParametre* TInstanciateurParametre::Creer(const QString& ANom) {
  // TCustomParametre's own descriptor has no constructor, so its factories create nothing and
  // return null.
  if (!FClasse || !FClasse->Constructeur) return nullptr;
  // The argument true means the new parameter is freed when its reference count reaches zero.
  TObject* objet = FClasse->Constructeur(true);
  auto* parametre = dynamic_cast<TCustomParametre*>(objet);
  // If the constructor yields something that is not a parameter, that object is freed and the
  // result is null.
  if (!parametre) {
    LibererInstance(objet);
    return nullptr;
  }
  parametre->SetNom(ANom);
  return parametre;
}

TObject* TInstanciateurParametre::Instancier() { return Creer(QString()); }

TRef<ICustomParametre> TInstanciateurParametre::InstancierParametre(const QString& ANom) {
  // The raw parameter is wrapped in a counted reference, which the caller then holds.
  return TRef<ICustomParametre>(Creer(ANom));
}

void DeclarerMetaInfoParametres() {
  DeclarerMetaInfoClasse<TCustomParametre>();
  DeclarerMetaInfoClasse<TParametreCardinal>();
  DeclarerMetaInfoClasse<TParametreInteger>();
  DeclarerMetaInfoClasse<TParametreInt64>();
  DeclarerMetaInfoClasse<TParametreBooleen>();
  DeclarerMetaInfoClasse<TParametreSingle>();
  DeclarerMetaInfoClasse<TParametreReal>();
  DeclarerMetaInfoClasse<TParametreDuree>();
  DeclarerMetaInfoClasse<TParametreString>();
  DeclarerMetaInfoClasse<TParametreDateTime>();
  DeclarerMetaInfoClasse<TParametreObject>();
  DeclarerMetaInfoClasse<TParametreInterface>();
  DeclarerMetaInfoClasse<TParametreDomaine>();
}

// --- Dictionary -------------------------------------------------------------------------------------------

void TDictionnaireParametres::Ajouter(const TRef<ICustomParametre>& AParametre) {
  // A null parameter is ignored; otherwise the parameter is stored under its own name.
  if (AParametre) Ajouter(AParametre->GetNom(), AParametre);
}

// Example: adding "a", then "b", then "a" again leaves FNoms as [a, b]. The second "a" replaces
// slot 0, so first-insertion order is kept and Nombre stays 2.
void TDictionnaireParametres::Ajouter(const QString& ANom, const TRef<ICustomParametre>& AParametre) {
  auto it = FIndex.constFind(ANom);
  if (it != FIndex.constEnd()) {
    FParametres[*it] = AParametre;
    return;
  }
  // The index is taken before the push, so it equals the slot the new entry will occupy.
  FIndex.insert(ANom, FNoms.size());
  FNoms.push_back(ANom);
  FParametres.push_back(AParametre);
}

TRef<ICustomParametre> TDictionnaireParametres::Parametre(int32_t AIndex) const {
  // at() throws std::out_of_range for an index past the end. A negative index becomes a huge
  // size_t and throws the same way.
  return FParametres.at(std::size_t(AIndex));
}

void TDictionnaireParametres::Vider() {
  // All three containers are cleared together so the positions stored in the index never point
  // past the vectors.
  FIndex.clear();
  FNoms.clear();
  FParametres.clear();
}

TCustomParametre* TDictionnaireParametres::GetParametre(const QString& ANomParametre) const {
  auto it = FIndex.constFind(ANomParametre);
  // A name stored with a null parameter is treated as unknown.
  if (it == FIndex.constEnd() || !FParametres[*it]) return nullptr;
  return dynamic_cast<TCustomParametre*>(FParametres[*it]->GetObjet());
}

template <class P>
bool TDictionnaireParametres::TryGet(const QString& ANomParametre, typename P::TypeValeur& AValeur) const {
  TCustomParametre* parametre = GetParametre(ANomParametre);
  if (!parametre) return false;
  // ParametreComme throws when the class does not match, before AValeur is written, so AValeur is
  // changed only on success.
  AValeur = ParametreComme<P>(parametre)->GetValeur();
  return true;
}

template <class P>
typename P::TypeValeur TDictionnaireParametres::Get(const QString& ANomParametre) const {
  // The value is value-initialised and only returned once TryGet has filled it.
  typename P::TypeValeur valeur{};
  if (!TryGet<P>(ANomParametre, valeur))
    throw EExceptionLectureFichier(TRef<IResultat>(CreerErreur(LireChaine(RS_NomParametresInconnu))));
  return valeur;
}

// Each accessor fixes the parameter class. For example, TryGetInteger on a TParametreInt64 throws
// EInvalidCast instead of converting.
bool TDictionnaireParametres::TryGetBoolean(const QString& N, bool& V) const { return TryGet<TParametreBooleen>(N, V); }
bool TDictionnaireParametres::TryGetInteger(const QString& N, int32_t& V) const { return TryGet<TParametreInteger>(N, V); }
bool TDictionnaireParametres::TryGetCardinal(const QString& N, uint32_t& V) const { return TryGet<TParametreCardinal>(N, V); }
bool TDictionnaireParametres::TryGetChaine(const QString& N, QString& V) const { return TryGet<TParametreString>(N, V); }
bool TDictionnaireParametres::TryGetReal(const QString& N, double& V) const { return TryGet<TParametreReal>(N, V); }
bool TDictionnaireParametres::TryGetDateTime(const QString& N, TDateTime& V) const { return TryGet<TParametreDateTime>(N, V); }
bool TDictionnaireParametres::TryGetInt64(const QString& N, int64_t& V) const { return TryGet<TParametreInt64>(N, V); }
bool TDictionnaireParametres::TryGetDomaine(const QString& N, TypeDomaine& V) const { return TryGet<TParametreDomaine>(N, V); }

// Unlike the TryGet accessors, an unknown name throws instead of returning false.
bool TDictionnaireParametres::GetBoolean(const QString& N) const { return Get<TParametreBooleen>(N); }
int32_t TDictionnaireParametres::GetInteger(const QString& N) const { return Get<TParametreInteger>(N); }
uint32_t TDictionnaireParametres::GetCardinal(const QString& N) const { return Get<TParametreCardinal>(N); }
QString TDictionnaireParametres::GetChaine(const QString& N) const { return Get<TParametreString>(N); }
double TDictionnaireParametres::GetReal(const QString& N) const { return Get<TParametreReal>(N); }
TDateTime TDictionnaireParametres::GetDateTime(const QString& N) const { return Get<TParametreDateTime>(N); }
int64_t TDictionnaireParametres::GetInt64(const QString& N) const { return Get<TParametreInt64>(N); }
TypeDomaine TDictionnaireParametres::GetDomaine(const QString& N) const { return Get<TParametreDomaine>(N); }
