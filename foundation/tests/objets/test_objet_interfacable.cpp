#include "objet_interfacable.h"

#include <QStringList>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace {

class IExemple : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{6B1A2C3D-0001-4000-8000-000000000001}");
  virtual int Valeur() = 0;

 protected:
  ~IExemple() = default;
};

class IAutre : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{6B1A2C3D-0002-4000-8000-000000000002}");
  virtual int Double() = 0;

 protected:
  ~IAutre() = default;
};

class IDerive : public IExemple {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{6B1A2C3D-0003-4000-8000-000000000003}");

 protected:
  ~IDerive() = default;
};

// Counts its destructions in a variable owned by the test.
class TExemple : public TObjetInterfacable, public IExemple {
  ORB_INTERFACES(TObjetInterfacable, IExemple)
 public:
  TExemple(bool ALibererAZero, int* ADetruits, bool AReferenceDansConstructeur = false)
      : TObjetInterfacable(ALibererAZero), FDetruits(ADetruits) {
    if (AReferenceDansConstructeur) {
      TRef<IExemple> temporaire(this);  // taken and dropped while half built
    }
  }
  int Valeur() override { return 42; }

 protected:
  ~TExemple() override {
    if (FDetruits) ++*FDetruits;
  }

 private:
  int* FDetruits;
};

// Answers one more interface than its parent.
class TExempleEtendu : public TExemple, public IAutre {
  ORB_INTERFACES(TExemple, IAutre)
 public:
  using TExemple::TExemple;
  int Double() override { return 84; }
};

// Only the derived interface is declared: the base one is not answered.
class TDeriveSeulement : public TObjetInterfacable, public IDerive {
  ORB_INTERFACES(TObjetInterfacable, IDerive)
 public:
  TDeriveSeulement() : TObjetInterfacable(true) {}
  int Valeur() override { return 1; }
};

class TConteneurBase : public TObjetInterfacable, public IAutre {
  ORB_INTERFACES(TObjetInterfacable, IAutre)
 public:
  TConteneurBase() : TObjetInterfacable(false) {}
  int Double() override { return 2; }
};

// A container that records the calls it receives.
class TConteneurEspion : public TConteneurBase {
 public:
  int32_t _AddRef() override {
    ++FAjouts;
    return TConteneurBase::_AddRef();
  }
  int32_t _Release() override {
    ++FRetraits;
    if (FLeverAuRetrait) throw Exception(QStringLiteral("échec du conteneur"));
    return TConteneurBase::_Release();
  }
  int FAjouts = 0;
  int FRetraits = 0;
  bool FLeverAuRetrait = false;
};

}  // namespace

TEST(TObjetInterfacable, DureeDeVieSelonLiberationAZero) {
  int detruits = 0;
  {
    TRef<IExemple> r = Creer<TExemple>(true, &detruits);
    EXPECT_EQ(r->Valeur(), 42);
    TRef<IExemple> copie = r;
    r = nullptr;
    EXPECT_EQ(detruits, 0);
  }
  EXPECT_EQ(detruits, 1) << "libérée à zéro, la dernière référence détruit l'objet";

  auto* possede = Creer<TExemple>(false, &detruits);
  { TRef<IExemple> r = possede; }
  EXPECT_EQ(detruits, 1) << "sans libération à zéro l'objet survit à son compteur";
  EXPECT_EQ(possede->CompteurReferences(), 0);
  possede->Liberer();
  EXPECT_EQ(detruits, 2);
}

TEST(TObjetInterfacable, ReferenceDansLeConstructeurNeDetruitPas) {
  int detruits = 0;
  auto* o = Creer<TExemple>(true, &detruits, true);
  EXPECT_EQ(detruits, 0);
  EXPECT_TRUE(o->EstConstruit());
  { TRef<IExemple> r = o; }
  EXPECT_EQ(detruits, 1);
}

TEST(TObjetInterfacable, RelacherNilAnnonceMoinsUn) { EXPECT_EQ(TObjetInterfacable::Relacher(nullptr), -1); }

TEST(TObjetInterfacable, InterfacesDeLaClasseEtDeSesAncetres) {
  int detruits = 0;
  TRef<IExemple> e = Creer<TExempleEtendu>(true, &detruits);
  TRef<IAutre> a = Supports<IAutre>(e);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Double(), 84);
  EXPECT_EQ(Supports<IExemple>(a)->Valeur(), 42);
  EXPECT_TRUE(Supports<IAvecConteneur>(a));
  EXPECT_FALSE(Supports<IDerive>(e));
  EXPECT_THROW(As<IDerive>(e), EIntfCastError);
  EXPECT_FALSE(As<IDerive>(TRef<IExemple>()));  // nil stays nil

  // Two interfaces of one object are two distinct references.
  TRef<IInterface> viaExemple = e;
  TRef<IInterface> viaAutre = a;
  EXPECT_NE(viaExemple.get(), viaAutre.get());

  // Only the declared interface is answered, not its base.
  TRef<IDerive> d = Creer<TDeriveSeulement>();
  EXPECT_TRUE(Supports<IDerive>(d));
  EXPECT_FALSE(Supports<IExemple>(d));
}

TEST(TObjetInterfacable, ConteneurRecoitLesReferencesDejaComptees) {
  int detruits = 0;
  auto* conteneur = Creer<TConteneurEspion>();
  auto* enfant = Creer<TExemple>(true, &detruits);
  enfant->_AddRef();
  enfant->_AddRef();
  enfant->_AddRef();

  ASSERT_TRUE(enfant->SetConteneur(conteneur->CommeInterface()));
  EXPECT_EQ(conteneur->FAjouts, 3);
  EXPECT_EQ(enfant->CompteurReferences(), 0);
  EXPECT_EQ(conteneur->CompteurReferences(), 3);

  // A second container is refused, not stored and not counted.
  auto* second = Creer<TConteneurEspion>();
  EXPECT_FALSE(enfant->SetConteneur(second->CommeInterface()));
  EXPECT_EQ(second->FAjouts, 0);
  EXPECT_EQ(enfant->Conteneur(), conteneur->CommeInterface());

  // Queries answer what the container answers.
  void* p = nullptr;
  EXPECT_EQ(enfant->QueryInterface(IExemple::IID, &p), E_NOINTERFACE);
  ASSERT_EQ(enfant->QueryInterface(IAutre::IID, &p), S_OK);
  static_cast<IAutre*>(p)->_Release();

  // Counting goes to the container; the container's last release brings the child down too.
  EXPECT_EQ(enfant->_Release(), 2);
  EXPECT_EQ(enfant->_Release(), 1);
  EXPECT_EQ(detruits, 0);
  EXPECT_EQ(enfant->_Release(), 0);
  EXPECT_EQ(detruits, 1);
  conteneur->Liberer();
  second->Liberer();
}

TEST(TObjetInterfacable, EchecDuConteneurAuRetraitDonneMoinsUn) {
  int detruits = 0;
  auto* conteneur = Creer<TConteneurEspion>();
  auto* enfant = Creer<TExemple>(false, &detruits);
  ASSERT_TRUE(enfant->SetConteneur(conteneur->CommeInterface()));
  enfant->_AddRef();
  conteneur->FLeverAuRetrait = true;
  EXPECT_EQ(enfant->_Release(), -1);
  conteneur->FLeverAuRetrait = false;
  enfant->Liberer();
  EXPECT_EQ(detruits, 1);
  conteneur->_Release();
  conteneur->Liberer();
}

TEST(TObjetInterfacable, LibererUnObjetEncoreReferenceAttendLaDerniereReference) {
  int detruits = 0;
  auto* o = Creer<TExemple>(false, &detruits);
  TRef<IExemple> r = o;
  o->Liberer();
  EXPECT_TRUE(o->EnDestruction());
  EXPECT_FALSE(o->LibererAZero());
  EXPECT_EQ(detruits, 0) << "une référence vit encore";
  EXPECT_EQ(r->Valeur(), 42);
  r = nullptr;
  EXPECT_EQ(detruits, 1);
}

// An owner frees an object whose only remaining reference is one its own BeforeDestruction gives
// back (a delegate it installed elsewhere): nothing is reported and the object goes at once. An
// outsider's reference that survives the start of destruction is the real fault, reported once.
TEST(TObjetInterfacable, LibererSignaleSeulementLesReferencesQuiSurvivent) {
  struct TAvecDelegue : TExemple {
    TAvecDelegue(int* ADetruits) : TExemple(false, ADetruits) {}
    TRef<IExemple> FTenuAilleurs;  // stands for the table that holds this object as its delegate
    void BeforeDestruction() override {
      FTenuAilleurs = nullptr;
      TExemple::BeforeDestruction();
    }
  };
  static QStringList messages;
  messages.clear();
  const QtMessageHandler ancien = qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString& AMessage) { messages << AMessage; });
  int detruits = 0;
  auto* o = Creer<TAvecDelegue>(&detruits);
  o->FTenuAilleurs = TRef<IExemple>(static_cast<IExemple*>(o));
  EXPECT_EQ(o->CompteurReferences(), 1);
  o->Liberer();
  EXPECT_EQ(detruits, 1);
  EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join('\n'));

  auto* fautif = Creer<TExemple>(false, &detruits);
  TRef<IExemple> r = fautif;
  fautif->Liberer();
  EXPECT_EQ(detruits, 1);
  EXPECT_EQ(messages, QStringList{QStringLiteral("TObjetInterfacable libéré avec 1 références")});
  r = nullptr;
  EXPECT_EQ(detruits, 2);
  qInstallMessageHandler(ancien);
}

TEST(TObjetInterfacable, ConteneurQuiLibereSonEnfantPendantLeRetrait) {
  // A container owning its child frees it in its destructor, which runs inside a release that
  // the child forwarded: the child must be destroyed once, after the forwarding returns.
  struct TProprietaire : TObjetInterfacable {
    TProprietaire() : TObjetInterfacable(true) {}
    TExemple* FEnfant = nullptr;
    ~TProprietaire() override {
      if (FEnfant) FEnfant->Liberer();
    }
  };
  int detruits = 0;
  auto* proprietaire = Creer<TProprietaire>();
  proprietaire->FEnfant = Creer<TExemple>(true, &detruits);
  ASSERT_TRUE(proprietaire->FEnfant->SetConteneur(proprietaire->CommeInterface()));
  TRef<IExemple> r = proprietaire->FEnfant;
  EXPECT_EQ(proprietaire->CompteurReferences(), 1);
  r = nullptr;  // the container reaches 0 and goes, taking the child with it
  EXPECT_EQ(detruits, 1);
}
