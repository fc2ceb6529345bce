#include "meta_info.h"
#include "objet_serialisable.h"
#include "resultat.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// A chain of classes known only to these tests: C derives from B, B from TObjetSerialisable.
class TEssaiB : public TObjetSerialisable {
  ORB_CLASSE(TEssaiB)
 public:
  using TObjetSerialisable::TObjetSerialisable;
};
class TEssaiC : public TEssaiB {
  ORB_CLASSE(TEssaiC)
 public:
  using TEssaiB::TEssaiB;
};
ORB_DEFINIR_CLASSE(TEssaiB, TObjetSerialisable, &ConstruireObjet<TEssaiB>)
ORB_DEFINIR_CLASSE(TEssaiC, TEssaiB, &ConstruireObjet<TEssaiC>)

// An extension that counts its destructions.
class IEssaiExtension : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{0B1E0C55-8E34-4C4B-9B1A-6D0F5E2A0001}");
  virtual int Valeur() = 0;

 protected:
  ~IEssaiExtension() = default;
};
int GExtensionsDetruites = 0;
class TEssaiExtension : public TObjetInterfacable, public IEssaiExtension {
  ORB_INTERFACES(TObjetInterfacable, IEssaiExtension)
 public:
  TEssaiExtension() : TObjetInterfacable(true) {}
  int Valeur() override { return 42; }

 protected:
  ~TEssaiExtension() override { ++GExtensionsDetruites; }
};

class TEssaiProprietaire : public TObjetInterfacableExtensible {
 public:
  TEssaiProprietaire() : TObjetInterfacableExtensible(true) {}
};

TGUID Guid(uint32_t n) {
  TGUID g = TGUID::Depuis("{6A1F0000-0000-4000-8000-00000000EE01}");
  g.D1 += n;
  return g;
}

}  // namespace

TEST(MetaInfo, RechercheParGuidEtParNom) {
  const TGUID g = Guid(1);
  TRef<IMetaInfo> cardinal = TSingletonMetaInfo::GetMetaInfo(g, QStringLiteral("EssaiCardinal"),
                                                             {QStringLiteral("EssaiLongWord"), QStringLiteral("EssaiUInt32")});
  ASSERT_TRUE(cardinal);
  EXPECT_EQ(cardinal->GetNom(), QStringLiteral("EssaiCardinal"));  // kept as given
  EXPECT_EQ(TSingletonMetaInfo::GetGuidMetaInfo(cardinal.get()), g);

  // The same GUID again answers the first meta information; the second name is not registered.
  TRef<IMetaInfo> encore = TSingletonMetaInfo::GetMetaInfo(g, QStringLiteral("EssaiAutreNom"));
  EXPECT_EQ(encore.get(), cardinal.get());
  EXPECT_FALSE(TSingletonMetaInfo::GetMetaInfoParNom(QStringLiteral("EssaiAutreNom")));

  struct Cas {
    const char* nom;
    bool trouve;
  };
  // Look-ups ignore case; aliases find the same meta information.
  const Cas cas[] = {{"essaicardinal", true}, {"ESSAILONGWORD", true}, {"EssaiUint32", true}, {"EssaiInconnu", false}};
  for (const Cas& c : cas) {
    TRef<IMetaInfo> m = TSingletonMetaInfo::GetMetaInfoParNom(QString::fromUtf8(c.nom));
    EXPECT_EQ(m.get() == cardinal.get(), c.trouve) << c.nom;
  }

  // A name that is another meta information's alias is ambiguous: nil.
  TSingletonMetaInfo::GetMetaInfo(Guid(2), QStringLiteral("EssaiDouble"), {QStringLiteral("EssaiLongWord")});
  EXPECT_FALSE(TSingletonMetaInfo::GetMetaInfoParNom(QStringLiteral("EssaiLongWord")));
  EXPECT_TRUE(TSingletonMetaInfo::GetMetaInfoParNom(QStringLiteral("EssaiDouble")));
}

TEST(MetaInfo, NomsInconnusNAjoutentRien) {
  TRef<IMetaInfo> amorce = TSingletonMetaInfo::GetMetaInfoParNom(QStringLiteral("TResultat"));
  (void)amorce;
  TListeMetaInfo liste;
  for (int i = 0; i < 1000; ++i) EXPECT_FALSE(liste.GetMetaInfoParNom(QStringLiteral("Inconnu%1").arg(i)));
  EXPECT_EQ(liste.NombreCles(), 0u);
}

TEST(MetaInfo, ClassesEtChaineDesParents) {
  EXPECT_FALSE(TSingletonMetaInfo::GetMetaInfoClasse(nullptr));
  TRef<IMetaInfoClasse> c = TSingletonMetaInfo::GetMetaInfoClasse(&TEssaiC::DescripteurClasse);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->GetNom(), QStringLiteral("TESSAIC"));
  EXPECT_EQ(c->GetClasse(), &TEssaiC::DescripteurClasse);
  EXPECT_EQ(TSingletonMetaInfo::GetMetaInfoClasse(&TEssaiC::DescripteurClasse).get(), c.get());

  QStringList chaine;
  for (TRef<IMetaInfoClasse> m = c; m; m = m->GetMetaInfoParent()) chaine << m->GetNom();
  EXPECT_EQ(chaine, QStringList({"TESSAIC", "TESSAIB", "TOBJETSERIALISABLE", "TOBJETINTERFACABLE", "TOBJECT"}));

  // A class meta information has no GUID until asked for one; then it is found by it.
  TRef<ICacheGuid> cache = Supports<ICacheGuid>(c);
  ASSERT_TRUE(cache);
  EXPECT_FALSE(cache->GetGuidAffecte());
  const TGUID g = TSingletonMetaInfo::GetGuidMetaInfo(c.get());
  EXPECT_FALSE(g.EstNul());
  EXPECT_TRUE(cache->GetGuidAffecte());
  EXPECT_EQ(TSingletonMetaInfo::GetGuidMetaInfo(c.get()), g);
  EXPECT_EQ(TSingletonMetaInfo::GetMetaInfo(g, QStringLiteral("x")).get(), static_cast<IMetaInfo*>(c.get()));

  // The meta information of a meta information is that of its own class.
  TRef<IAvecMetaInfoClasse> avec = Supports<IAvecMetaInfoClasse>(c);
  ASSERT_TRUE(avec);
  EXPECT_EQ(avec->GetMetaInfoClasse()->GetNom(), QStringLiteral("TMETAINFOCLASSE"));

  // Readers: only a registered class with a factory, of the expected kind.
  EXPECT_FALSE(ChercherClasseAttendue(QStringLiteral("tessaib"), nullptr));  // no factory (ancestor only)
  DeclarerMetaInfoClasse<TEssaiC>();
  EXPECT_TRUE(ChercherClasseAttendue(QStringLiteral("tessaic"), &TEssaiB::DescripteurClasse));
  EXPECT_FALSE(ChercherClasseAttendue(QStringLiteral("tessaic"), &TResultat::DescripteurClasse));
  EXPECT_TRUE(ChercherClasseAttendue(QStringLiteral("TErreur"), &TResultat::DescripteurClasse));
}

// Two classes whose names differ only in case share a key, yet each keeps its own meta information
// once looked up by class; a name's look-up follows every name registered since.
class TEssaiCasse : public TObjetSerialisable {
  ORB_CLASSE(TEssaiCasse)
 public:
  using TObjetSerialisable::TObjetSerialisable;
};
class TESSAICASSE : public TObjetSerialisable {
  ORB_CLASSE(TESSAICASSE)
 public:
  using TObjetSerialisable::TObjetSerialisable;
};
ORB_DEFINIR_CLASSE(TEssaiCasse, TObjetSerialisable, &ConstruireObjet<TEssaiCasse>)
ORB_DEFINIR_CLASSE(TESSAICASSE, TObjetSerialisable, &ConstruireObjet<TESSAICASSE>)

TEST(MetaInfo, RecherchesParClasseEtParNomSuiventLeRegistre) {
  const uint64_t avant = TSingletonMetaInfo::GenerationNoms();
  TRef<IMetaInfoClasse> a = TSingletonMetaInfo::GetMetaInfoClasse(&TEssaiCasse::DescripteurClasse);
  EXPECT_NE(TSingletonMetaInfo::GenerationNoms(), avant);
  // Found again, by class, without a new name.
  const uint64_t apresA = TSingletonMetaInfo::GenerationNoms();
  EXPECT_EQ(TSingletonMetaInfo::GetMetaInfoClasse(&TEssaiCasse::DescripteurClasse).get(), a.get());
  EXPECT_EQ(TSingletonMetaInfo::GenerationNoms(), apresA);
  EXPECT_EQ(TSingletonMetaInfo::GetMetaInfoParNom(QStringLiteral("tessaicasse")).get(), static_cast<IMetaInfo*>(a.get()));

  // The second class under the same key: its own meta information, and the name is now ambiguous.
  TRef<IMetaInfoClasse> b = TSingletonMetaInfo::GetMetaInfoClasse(&TESSAICASSE::DescripteurClasse);
  ASSERT_TRUE(b);
  EXPECT_NE(b.get(), a.get());
  EXPECT_EQ(b->GetClasse(), &TESSAICASSE::DescripteurClasse);
  EXPECT_NE(TSingletonMetaInfo::GenerationNoms(), apresA);
  EXPECT_EQ(TSingletonMetaInfo::GetMetaInfoClasse(&TEssaiCasse::DescripteurClasse).get(), a.get());
  EXPECT_EQ(TSingletonMetaInfo::GetMetaInfoClasse(&TESSAICASSE::DescripteurClasse).get(), b.get());
  EXPECT_FALSE(TSingletonMetaInfo::GetMetaInfoParNom(QStringLiteral("TEssaiCasse")));

  // A GUID-named entry is a new name too; asking its GUID again is not.
  const uint64_t apresB = TSingletonMetaInfo::GenerationNoms();
  const TGUID g = TGUID::Depuis("{0B1E0C55-8E34-4C4B-9B1A-6D0F5E2A0077}");
  TSingletonMetaInfo::GetMetaInfo(g, QStringLiteral("EssaiGeneration"));
  const uint64_t apresGuid = TSingletonMetaInfo::GenerationNoms();
  EXPECT_NE(apresGuid, apresB);
  TSingletonMetaInfo::GetMetaInfo(g, QStringLiteral("EssaiGeneration"));
  TSingletonMetaInfo::GetMetaInfoParNom(QStringLiteral("EssaiGeneration"));
  EXPECT_EQ(TSingletonMetaInfo::GenerationNoms(), apresGuid);
}

TEST(MetaInfo, Extensions) {
  GExtensionsDetruites = 0;
  {
    TRef<IInterfaceExtensible> proprietaire(Creer<TEssaiProprietaire>());
    TRef<IAvecConteneur> extension(Creer<TEssaiExtension>());
    EXPECT_TRUE(proprietaire->AjouterExtension(IEssaiExtension::IID, extension.get()));
    // The owner now answers the extension's interface.
    TRef<IEssaiExtension> trouve = Supports<IEssaiExtension>(proprietaire);
    ASSERT_TRUE(trouve);
    EXPECT_EQ(trouve->Valeur(), 42);

    // Refusals change nothing: GUID already present, extension lacking the GUID, already attached.
    TRef<IAvecConteneur> autre(Creer<TEssaiExtension>());
    EXPECT_FALSE(proprietaire->AjouterExtension(IEssaiExtension::IID, autre.get()));
    EXPECT_FALSE(proprietaire->AjouterExtension(IInstanciateur::IID, autre.get()));
    TRef<IInterfaceExtensible> second(Creer<TEssaiProprietaire>());
    EXPECT_FALSE(second->AjouterExtension(IEssaiExtension::IID, extension.get()));
    EXPECT_FALSE(Supports<IEssaiExtension>(second));
    EXPECT_EQ(GExtensionsDetruites, 0);
    autre = nullptr;
    EXPECT_EQ(GExtensionsDetruites, 1);
    extension = nullptr;
    trouve = nullptr;
    EXPECT_EQ(GExtensionsDetruites, 1);  // the extension lives as long as its owner
  }
  EXPECT_EQ(GExtensionsDetruites, 2);  // destroyed with its owner, exactly once
}

TEST(MetaInfo, FabriqueTrouveeSurLaMetaInfo) {
  TRef<IMetaInfoClasse> meta = DeclarerMetaInfoClasse<TErreur>();
  TRef<IInstanciateur> fabrique = Supports<IInstanciateur>(meta);
  ASSERT_TRUE(fabrique);
  TRef<IInterface> objet = fabrique->InstancierInterface();
  EXPECT_TRUE(Supports<IErreur>(objet));
}

TEST(MetaInfo, SectionCritique) {
  TSectionCritiqueDifferee section;
  EXPECT_EQ(section.Etat(), 0u);
  section.Entrer();
  section.Entrer();  // re-entrant
  EXPECT_EQ(section.Etat(), TSectionCritiqueDifferee::Initialisee | 2u);
  section.Sortir();
  section.Sortir();
  EXPECT_EQ(section.Etat(), TSectionCritiqueDifferee::Initialisee);

  // Many threads entering a section that is not yet created: one creates it, all get in, one at a time.
  TSectionCritiqueDifferee partagee;
  std::atomic<int> dedans{0};
  std::atomic<int> maximum{0};
  int compteur = 0;
  std::vector<std::thread> fils;
  for (int t = 0; t < 8; ++t)
    fils.emplace_back([&] {
      for (int i = 0; i < 500; ++i) {
        partagee.Entrer();
        const int n = ++dedans;
        int m = maximum.load();
        while (n > m && !maximum.compare_exchange_weak(m, n)) {
        }
        ++compteur;
        --dedans;
        partagee.Sortir();
      }
    });
  for (auto& f : fils) f.join();
  EXPECT_EQ(compteur, 4000);
  EXPECT_EQ(maximum.load(), 1);

  // Finalisation: the section is deleted by the next leave that finds nobody inside.
  partagee.Entrer();
  partagee.Finaliser();
  partagee.Finaliser();  // once only
  EXPECT_EQ(partagee.Etat(), TSectionCritiqueDifferee::Initialisee | TSectionCritiqueDifferee::FinalisationDemandee | 1u);
  partagee.Sortir();
  EXPECT_EQ(partagee.Etat(), TSectionCritiqueDifferee::FinalisationDemandee);
  // Entering again creates a new one.
  partagee.Entrer();
  EXPECT_TRUE(partagee.Etat() & TSectionCritiqueDifferee::Initialisee);
  partagee.Sortir();
}
