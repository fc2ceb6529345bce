#pragma once
// Invocable services and the typed side of their proxies. A service interface is declared once,
// as a TDeclarationInterface built with DeclarerInterface<I, TClient>(name, GUID, methods), each
// method with Methode<&I::M>(name, parameters[, result]). From that one declaration come the
// method table of its proxies (descriptors computed as the original layout computes them), the
// serving side (Methode<&I::M> generates the call of I::M from a block of values) and the calling
// side (a TClient derives from TConcentrateurType<I> and implements each method with one line,
// Appeler<&I::M>(arguments...)).
//
// C++ types of parameters: the fixed-size simple types (their declared bytes), QString, TRef<J>
// for interfaces, std::vector<T> for dynamic arrays, pointers to objects, and records described by
// a TypeInfoType (fields at their memory offsets). Const and value parameters are taken by value or
// const reference, var and out ones by non-const reference.
//
// TServiceInvocable: a service object that registers one proxy per interface in a proxy list.

#include "attributs_types.h"
#include "format.h"
#include "proxy_generique.h"
#include "serialiseurs.h"

#include <QString>

#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Values of C++ variables

// A value described by its type, read from or written to our C++ variable at AAdresse.
TValeurParametre ValeurDepuisMemoire(const TypeInfoType* AType, const void* AAdresse);
void ValeurVersMemoire(const TypeInfoType* AType, const TValeurParametre& AValeur, void* AAdresse);

template <class T>
struct TConversionValeur {
  static TValeurParametre Vers(const T& AVariable, const TypeInfoType* AType) { return ValeurDepuisMemoire(AType, &AVariable); }
  static void Depuis(const TValeurParametre& AValeur, T& AVariable, const TypeInfoType* AType) {
    ValeurVersMemoire(AType, AValeur, &AVariable);
  }
};

template <>
struct TConversionValeur<QString> {
  static TValeurParametre Vers(const QString& AVariable, const TypeInfoType*) { return TValeurParametre::DepuisChaine(AVariable); }
  static void Depuis(const TValeurParametre& AValeur, QString& AVariable, const TypeInfoType*) { AVariable = AValeur.Chaine; }
};

template <class J>
struct TConversionValeur<TRef<J>> {
  static TValeurParametre Vers(const TRef<J>& AVariable, const TypeInfoType*) {
    return TValeurParametre::DepuisInterface(AVariable.get());
  }
  // An interface read is asked for J: a value that lacks it gives nil.
  static void Depuis(const TValeurParametre& AValeur, TRef<J>& AVariable, const TypeInfoType*) {
    AVariable = Supports<J>(AValeur.Interface);
  }
};

template <class E>
struct TConversionValeur<std::vector<E>> {
  static TValeurParametre Vers(const std::vector<E>& AVariable, const TypeInfoType* AType) {
    TValeurParametre v;
    if (AVariable.empty()) return v;
    std::vector<TValeurParametre> elements;
    elements.reserve(AVariable.size());
    for (const E& e : AVariable) elements.push_back(TConversionValeur<E>::Vers(e, AType->TypeElement));
    v.Bloc = Creer<TBlocTableauDynamique>(std::move(elements));
    return v;
  }
  static void Depuis(const TValeurParametre& AValeur, std::vector<E>& AVariable, const TypeInfoType* AType) {
    AVariable.clear();
    if (!AValeur.Bloc) return;
    AVariable.resize(AValeur.Bloc->Elements.size());
    for (std::size_t i = 0; i < AVariable.size(); ++i)
      TConversionValeur<E>::Depuis(AValeur.Bloc->Elements[i], AVariable[i], AType->TypeElement);
  }
};

// ---------------------------------------------------------------------------------------------
// Declaring a method from its C++ member

namespace detail_services {

template <class T>
struct TraitsMethode;
template <class I, class R, class... A>
struct TraitsMethode<R (I::*)(A...)> {
  using Interface = I;
  using Resultat = R;
  using Arguments = std::tuple<A...>;
  static constexpr std::size_t Nombre = sizeof...(A);
};

template <class A>
using Stockage = std::remove_cvref_t<A>;

template <class T>
struct EstVecteur : std::false_type {};
template <class E>
struct EstVecteur<std::vector<E>> : std::true_type {
  using Element = E;
};

// The value of a declared parameter from its C++ variable, and back (open arrays as elements).
template <class S>
TValeurParametre VersParametre(const S& AVariable, const TDeclarationParametre& AParametre) {
  if constexpr (EstVecteur<S>::value) {
    if (AParametre.TableauOuvert) {
      TValeurParametre v;
      for (const auto& e : AVariable)
        v.Elements.push_back(TConversionValeur<typename EstVecteur<S>::Element>::Vers(e, AParametre.Type));
      return v;
    }
  }
  return TConversionValeur<S>::Vers(AVariable, AParametre.Type);
}
template <class S>
void DepuisParametre(const TValeurParametre& AValeur, S& AVariable, const TDeclarationParametre& AParametre) {
  if constexpr (EstVecteur<S>::value) {
    if (AParametre.TableauOuvert) {
      AVariable.clear();
      AVariable.resize(AValeur.Elements.size());
      for (std::size_t i = 0; i < AVariable.size(); ++i)
        TConversionValeur<typename EstVecteur<S>::Element>::Depuis(AValeur.Elements[i], AVariable[i], AParametre.Type);
      return;
    }
  }
  TConversionValeur<S>::Depuis(AValeur, AVariable, AParametre.Type);
}

// Calls M on the target with the block's values; stores the result and the values of the
// arguments back into the block.
template <auto M>
void Distribuer(void* ACible, TBlocArguments& ABloc, const TCorrespondanceAppel& ACorrespondance) {
  using T = TraitsMethode<decltype(M)>;
  using R = typename T::Resultat;
  const TDeclarationMethode& d = *ACorrespondance.Declaration;
  auto* cible = static_cast<typename T::Interface*>(ACible);
  [&]<std::size_t... K>(std::index_sequence<K...>) {
    std::tuple<Stockage<std::tuple_element_t<K, typename T::Arguments>>...> valeurs;
    (DepuisParametre(ABloc[std::size_t(ACorrespondance.IndicesArguments[K])], std::get<K>(valeurs), d.Parametres[K]),
     ...);
    if constexpr (std::is_void_v<R>) {
      (cible->*M)(std::get<K>(valeurs)...);
    } else {
      R resultat = (cible->*M)(std::get<K>(valeurs)...);
      if (ACorrespondance.IndiceResultat >= 0)
        ABloc[std::size_t(ACorrespondance.IndiceResultat)] = TConversionValeur<R>::Vers(resultat, d.Resultat);
    }
    (void(ABloc[std::size_t(ACorrespondance.IndicesArguments[K])] = VersParametre(std::get<K>(valeurs), d.Parametres[K])),
     ...);
  }(std::make_index_sequence<T::Nombre>{});
}

// Checks a declaration against the C++ signature: the count, var and out parameters taken by
// non-const reference, the others not, the declared result present exactly when the member has
// one, and the C++ sizes of the types described in memory. Raises when they differ.
void VerifierDeclaration(const TDeclarationMethode& AMethode, std::size_t ANombre, const bool* AModifiables,
                         const std::size_t* ATailles, bool AAvecResultat, std::size_t ATailleResultat);

}  // namespace detail_services

// One method of a service interface I: M is &I::Methode. AResultat: the declared type of the
// result (nil for a procedure). A declaration that disagrees with the C++ signature raises.
template <auto M>
TDeclarationMethode Methode(const char* ANom, std::vector<TDeclarationParametre> AParametres,
                            const TypeInfoType* AResultat = nullptr, TConvention AConvention = TConvention::Stdcall) {
  using T = detail_services::TraitsMethode<decltype(M)>;
  TDeclarationMethode d;
  d.Nom = ANom;
  d.Convention = AConvention;
  d.Resultat = AResultat;
  d.Parametres = std::move(AParametres);
  d.Distribution = &detail_services::Distribuer<M>;
  [&]<std::size_t... K>(std::index_sequence<K...>) {
    using Args = typename T::Arguments;
    const bool modifiables[] = {false, (std::is_lvalue_reference_v<std::tuple_element_t<K, Args>> &&
                                        !std::is_const_v<std::remove_reference_t<std::tuple_element_t<K, Args>>>)...};
    const std::size_t tailles[] = {0, sizeof(detail_services::Stockage<std::tuple_element_t<K, Args>>)...};
    std::size_t tailleResultat = 0;
    if constexpr (!std::is_void_v<typename T::Resultat>) tailleResultat = sizeof(typename T::Resultat);
    detail_services::VerifierDeclaration(d, T::Nombre, modifiables + 1, tailles + 1,
                                         !std::is_void_v<typename T::Resultat>, tailleResultat);
  }(std::make_index_sequence<T::Nombre>{});
  return d;
}

inline TDeclarationParametre Valeur(const char* ANom, const TypeInfoType& AType) { return {ANom, TPassage::Valeur, &AType}; }
inline TDeclarationParametre Const(const char* ANom, const TypeInfoType& AType) { return {ANom, TPassage::Const, &AType}; }
inline TDeclarationParametre Var(const char* ANom, const TypeInfoType& AType) { return {ANom, TPassage::Var, &AType}; }
inline TDeclarationParametre Out(const char* ANom, const TypeInfoType& AType) { return {ANom, TPassage::Out, &AType}; }
// An open array of elements of the type.
inline TDeclarationParametre ConstTableauOuvert(const char* ANom, const TypeInfoType& AElement) {
  return {ANom, TPassage::Const, &AElement, true};
}

// The calling-side implementation of I: each method of the C++ interface is one line,
// `return Appeler<&I::M>(arguments...);`.
template <class I>
class TConcentrateurType : public TConcentrateurServiceInvocable, public I {
 public:
  explicit TConcentrateurType(TProxyGeneriqueServiceInvocable* AProxy) : TConcentrateurServiceInvocable(AProxy) {}

  int32_t QueryInterface(const TGUID& AIID, void** AObjet) override {
    return TConcentrateurServiceInvocable::QueryInterface(AIID, AObjet);
  }
  int32_t _AddRef() override { return TConcentrateurServiceInvocable::_AddRef(); }
  int32_t _Release() override { return TConcentrateurServiceInvocable::_Release(); }
  IInterface* InterfaceImplementee() override { return static_cast<I*>(this); }

 protected:
  ~TConcentrateurType() override = default;

  template <auto M, class... A>
  typename detail_services::TraitsMethode<decltype(M)>::Resultat Appeler(A&&... AArguments) {
    using T = detail_services::TraitsMethode<decltype(M)>;
    using R = typename T::Resultat;
    static_assert(sizeof...(A) == T::Nombre, "the arguments of the declared method");
    int32_t indice = 0;
    TInfoMethodeServiceInvocable* methode = Trouver(&detail_services::Distribuer<M>, indice);
    const TCorrespondanceAppel& c = methode->Correspondance;
    const TDeclarationMethode& d = *c.Declaration;
    TBlocArguments bloc(static_cast<std::size_t>(methode->NombreParametres()));
    if (c.IndiceSelf >= 0) bloc[std::size_t(c.IndiceSelf)] = TValeurParametre::DepuisInterface(static_cast<I*>(this));
    std::size_t k = 0;
    ((bloc[std::size_t(c.IndicesArguments[k])] =
          detail_services::VersParametre<detail_services::Stockage<A>>(AArguments, d.Parametres[k]),
      ++k),
     ...);
    Distribuer(indice, bloc);
    k = 0;
    ((Recopier(bloc[std::size_t(c.IndicesArguments[k])], AArguments, d.Parametres[k]), ++k), ...);
    if constexpr (!std::is_void_v<R>) {
      R resultat{};
      if (c.IndiceResultat >= 0) TConversionValeur<R>::Depuis(bloc[std::size_t(c.IndiceResultat)], resultat, d.Resultat);
      return resultat;
    }
  }

 private:
  // The method of the proxy's table implemented by ADistribution (a table read from a peer that
  // disagrees with the declaration has none).
  TInfoMethodeServiceInvocable* Trouver(TDistribution ADistribution, int32_t& AIndice) {
    TProxyGeneriqueServiceInvocable* p = Proxy();
    for (int32_t i = 3; i < p->NombreMethodes(); ++i) {
      TInfoMethodeServiceInvocable* m = p->GetIemeMethode(i);
      if (m->Distribution == ADistribution && m->Correspondance.Declaration) {
        AIndice = i;
        return m;
      }
    }
    throw Exception(Format(LireChaine(SServiceSansCible_S), p->NomService));
  }
  template <class A>
  static void Recopier(const TValeurParametre& AValeur, A& AArgument, const TDeclarationParametre& AParametre) {
    if constexpr (!std::is_const_v<A>)
      if (AParametre.Passage == TPassage::Var || AParametre.Passage == TPassage::Out)
        detail_services::DepuisParametre(AValeur, AArgument, AParametre);
  }
};

template <class C>
TConcentrateurServiceInvocable* FabriqueConcentrateur(TProxyGeneriqueServiceInvocable* AProxy) {
  return Creer<C>(AProxy);
}

// The declaration of interface I (its name as peers know it, its methods in order) with its
// calling-side class C, a TConcentrateurType<I>. Keep it at a fixed address (a function's static)
// for as long as proxies use it.
template <class I, class C>
TDeclarationInterface DeclarerInterface(const char* ANom, std::vector<TDeclarationMethode> AMethodes) {
  TDeclarationInterface d;
  d.Nom = ANom;
  d.Guid = I::IID;
  d.Methodes = std::move(AMethodes);
  d.Fabrique = &FabriqueConcentrateur<C>;
  d.TypeInterface.Genre = TTypeKind::tkInterface;
  d.TypeInterface.Nom = ANom;
  d.TypeInterface.Taille = 4;
  d.TypeInterface.TailleMemoire = int32_t(sizeof(void*));
  d.TypeInterface.Guid = I::IID;
  return d;
}

// ---------------------------------------------------------------------------------------------
// Services

// A service object, freed at zero, that registers its proxies in a list (not owned) right after
// construction; each proxy keeps the service (its target) alive. Without a list the service is
// held by nobody once made: its maker takes the first reference.
class TServiceInvocable : public TObjetInterfacable {
 public:
  explicit TServiceInvocable(TListeProxiesServicesInvocables* AListe) : TObjetInterfacable(true), FListe(AListe) {}
  void AfterConstruction() override;
  TListeProxiesServicesInvocables* Liste() const { return FListe; }

  // Sets the proxy's service, target (this service) and client mask, and puts it in the list.
  void RecenserProxy(const TGUID& AService, IProxyServiceInvocable* AProxy, uint32_t ATypesClients);

 protected:
  ~TServiceInvocable() override = default;
  // One proxy per interface, usually a TProxyAutoServiceInvocable of the interface's declaration.
  virtual void DeclarerProxies() = 0;

 private:
  TListeProxiesServicesInvocables* FListe;
};
