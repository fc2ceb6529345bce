/*
 * Tests the process-wide extension dictionary, which maps GUIDs to interface references. The tests
 * cover one reference under several GUIDs, two references of one object, refusal of duplicates,
 * absent keys, a failing cast in the typed accessor, and release when finalisations run. TService
 * counts its destructions through a pointer owned by the fixture, so a test can see when the
 * dictionary dropped the last reference. TearDown removes all three GUIDs because the dictionary
 * outlives each test.
 */
#include "dictionnaire_extensions.h"
#include "objet_interfacable.h"

#include <gtest/gtest.h>

namespace {

class IServiceA : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{4D1E0A00-0000-4000-8000-00000000000A}");

 protected:
  ~IServiceA() = default;
};
class IServiceB : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{4D1E0A00-0000-4000-8000-00000000000B}");

 protected:
  ~IServiceB() = default;
};
constexpr TGUID GUID_C = TGUID::Depuis("{4D1E0A00-0000-4000-8000-00000000000C}");

// Answers IServiceA and IServiceB; built with true, so it is destroyed at its last release and
// then increments the counter it was given.
class TService : public TObjetInterfacable, public IServiceA, public IServiceB {
  ORB_INTERFACES(TObjetInterfacable, IServiceA, IServiceB)
 public:
  explicit TService(int* ADetruits) : TObjetInterfacable(true), FDetruits(ADetruits) {}

 protected:
  ~TService() override { ++*FDetruits; }

 private:
  int* FDetruits;
};

class DictionnaireExtensions : public ::testing::Test {
 protected:
  void TearDown() override {
    // Removing a GUID that is not registered is silent, so clearing all three after every test is
    // harmless.
    for (const TGUID& g : {IServiceA::IID, IServiceB::IID, GUID_C}) TSingletonDictionnaireExtensions::SupprimerExtension(g);
  }
  int detruits = 0;
};

}  // namespace

// Closing the scope drops the test's own reference, leaving the dictionary as sole holder;
// removing by one GUID also empties the other, and the object is destroyed.
TEST_F(DictionnaireExtensions, UneReferenceSousDeuxGUIDsDisparaitDesDeux) {
  {
    TRef<IServiceA> s = Creer<TService>(&detruits);
    TSingletonDictionnaireExtensions::AjouterExtension({IServiceA::IID, GUID_C}, TRef<IInterface>(s));
  }
  EXPECT_TRUE(TSingletonDictionnaireExtensions::GetExtension(GUID_C));
  TSingletonDictionnaireExtensions::SupprimerExtension(IServiceA::IID);
  EXPECT_FALSE(TSingletonDictionnaireExtensions::GetExtension(GUID_C));
  EXPECT_EQ(detruits, 1) << "the locator held the last reference";
}

// The same object taken as IServiceA and as IServiceB gives two different interface pointers, so
// removing the IServiceA entry must leave the IServiceB one.
TEST_F(DictionnaireExtensions, DeuxReferencesDifferentesDuMemeObjetNeSontPasConfondues) {
  auto* service = Creer<TService>(&detruits);
  TRef<IServiceA> a = service;
  TRef<IServiceB> b = service;
  TSingletonDictionnaireExtensions::AjouterExtension(IServiceA::IID, TRef<IInterface>(a));
  TSingletonDictionnaireExtensions::AjouterExtension(IServiceB::IID, TRef<IInterface>(b));
  TSingletonDictionnaireExtensions::SupprimerExtension(IServiceA::IID);
  EXPECT_TRUE(GetService<IServiceB>());
}

// A second registration under a GUID already in use raises EListError with this message and keeps
// the first object.
TEST_F(DictionnaireExtensions, DoublonRefuseEtPremierConserve) {
  TRef<IServiceA> s = Creer<TService>(&detruits);
  TRef<IServiceA> autre = Creer<TService>(&detruits);
  TSingletonDictionnaireExtensions::AjouterExtension(IServiceA::IID, TRef<IInterface>(s));
  try {
    TSingletonDictionnaireExtensions::AjouterExtension(IServiceA::IID, TRef<IInterface>(autre));
    FAIL() << "doublon accepté";
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Doublons non autorisés"));
  }
  EXPECT_EQ(TSingletonDictionnaireExtensions::GetExtension(IServiceA::IID).get(), TRef<IInterface>(s).get());

  // The array form stops at the duplicate; the GUIDs before it stay.
  EXPECT_THROW(TSingletonDictionnaireExtensions::AjouterExtension({GUID_C, IServiceA::IID, IServiceB::IID},
                                                                  TRef<IInterface>(autre)),
               EListError);
  EXPECT_TRUE(TSingletonDictionnaireExtensions::GetExtension(GUID_C));
  EXPECT_FALSE(TSingletonDictionnaireExtensions::GetExtension(IServiceB::IID));
}

TEST_F(DictionnaireExtensions, AbsentsEtConversion) {
  TSingletonDictionnaireExtensions::SupprimerExtension(GUID_C);  // silent
  EXPECT_FALSE(GetService<IServiceA>());

  // An object registered under a GUID whose interface it lacks: the accessor's cast fails.
  struct TSansB : TObjetInterfacable, IServiceA {
    ORB_INTERFACES(TObjetInterfacable, IServiceA)
   public:
    TSansB() : TObjetInterfacable(true) {}
  };
  // TSansB declares only IServiceA but is stored under IServiceB's GUID; the lookup finds the
  // entry and the cast in GetService raises EIntfCastError instead of returning nil.
  TSingletonDictionnaireExtensions::AjouterExtension(IServiceB::IID, TRef<IInterface>(TRef<IServiceA>(Creer<TSansB>())));
  EXPECT_THROW(GetService<IServiceB>(), EIntfCastError);
}

// Runs in a child process because running finalisations affects the whole process; the entry still
// under GUID_C is released by them, and detruits=1 shows the object was destroyed.
TEST(DictionnaireExtensionsFinalisation, LeFinaliseurLibereCeQuiResteInscrit) {
  EXPECT_EXIT(
      {
        int detruits = 0;
        TSingletonDictionnaireExtensions::AjouterExtension(GUID_C, TRef<IInterface>(TRef<IServiceA>(Creer<TService>(&detruits))));
        TClasseFinalisable::ExecuterFinalisations();
        std::fprintf(stderr, "detruits=%d\n", detruits);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "detruits=1");
}
