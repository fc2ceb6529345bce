// Interlocutors and their manager: the proxy lists an interlocutor finds by network identifier (the
// null GUID giving its own list), the default list freed with the interlocutor and the registered
// ones left alone, the manager's numbers, and the accessors through the service locator.

#include "dictionnaire_extensions.h"
#include "interlocuteur.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const TGUID GuidA = TGUID::Depuis("{11111111-2222-3333-4444-555555555555}");
const TGUID GuidInconnu = TGUID::Depuis("{ABCDEF01-2345-6789-ABCD-EF0123456789}");

// Counts the lists destroyed, to tell the owned list from the registered ones.
int GListesDetruites = 0;
class TListeComptee : public TListeProxiesServicesInvocables {
 public:
  using TListeProxiesServicesInvocables::TListeProxiesServicesInvocables;
  ~TListeComptee() override { ++GListesDetruites; }
};

// An interlocutor that gives itself a default list, as the network interlocutors do.
class TInterlocuteurAvecListe : public TInterlocuteur {
 public:
  explicit TInterlocuteurAvecListe(int32_t ANumero) : TInterlocuteur(ANumero, nullptr) {
    SetListeProxiesParDefaut(std::make_unique<TListeComptee>());
  }
};

QString MessageDe(const std::function<void()>& AAction) {
  try {
    AAction();
  } catch (const Exception& e) {
    return e.Message();
  }
  return QStringLiteral("<aucune exception>");
}

}  // namespace

TEST(Interlocuteur, ListesProxiesParIdentifiant) {
  TListeProxiesServicesInvocables enregistree(GuidA);
  for (bool avecListe : {false, true}) {
    SCOPED_TRACE(avecListe);
    TRef<IInterlocuteur> i(avecListe ? static_cast<TInterlocuteur*>(Creer<TInterlocuteurAvecListe>(3))
                                     : Creer<TInterlocuteur>(3, nullptr));
    // The null GUID: the interlocutor's own list, nil when it has none.
    EXPECT_EQ(i->GetListeProxies(GUID_NULL), i->GetListeProxiesParDefaut());
    EXPECT_EQ(i->GetListeProxiesParDefaut() != nullptr, avecListe);

    i->AjouterListeProxies(nullptr);
    i->AjouterListeProxies(&enregistree);
    EXPECT_EQ(i->GetListeProxies(GuidA), &enregistree);
    EXPECT_EQ(MessageDe([&] { i->AjouterListeProxies(&enregistree); }), QStringLiteral("Doublons non autorisés"));

    EXPECT_EQ(MessageDe([&] { i->GetListeProxies(GuidInconnu); }),
              QStringLiteral("Liste proxies non recensée {ABCDEF01-2345-6789-ABCD-EF0123456789}"));
    i->RetirerListeProxies(nullptr);
    i->RetirerListeProxies(&enregistree);
    EXPECT_EQ(MessageDe([&] { i->GetListeProxies(GuidA); }),
              QStringLiteral("Liste proxies non recensée {11111111-2222-3333-4444-555555555555}"));
  }
}

TEST(Interlocuteur, DetruitSaListeParDefautSeulement) {
  GListesDetruites = 0;
  auto* enregistree = new TListeComptee(GuidA);
  {
    TRef<IInterlocuteur> i(Creer<TInterlocuteurAvecListe>(1));
    i->AjouterListeProxies(enregistree);
  }
  EXPECT_EQ(GListesDetruites, 1);
  delete enregistree;
  EXPECT_EQ(GListesDetruites, 2);
}

TEST(Interlocuteur, NumeroDonneeObjetAssocie) {
  // The behaviour is an opaque class reference: the interlocutor only keeps it.
  static const int marqueur = 0;
  const auto comportement = reinterpret_cast<TypeComportement>(&marqueur);
  TRef<IInterlocuteur> i(Creer<TInterlocuteur>(8, comportement));
  EXPECT_EQ(i->GetNumero(), 8);
  EXPECT_EQ(i->GetDonnee(), comportement);
  i->SetDonnee(nullptr);
  EXPECT_EQ(i->GetDonnee(), nullptr);

  TRef<IInterlocuteur> autre(Creer<TInterlocuteur>(9, nullptr));
  i->SetObjetAssocie(autre.get());
  EXPECT_EQ(i->GetObjetAssocie().get(), static_cast<IInterface*>(autre.get()));
  i->SetObjetAssocie(nullptr);
  EXPECT_TRUE(i->GetObjetAssocie().EstNil());
}

TEST(GestionnaireInterlocuteurs, NumerosDoublonsEtVider) {
  TRef<IGestionnaireInterlocuteurs> g = As<IGestionnaireInterlocuteurs>(CreerGestionnaireInterlocuteurs());
  ASSERT_TRUE(g);
  TRef<IInterlocuteur> a(Creer<TInterlocuteur>(2, nullptr));
  TRef<IInterlocuteur> b(Creer<TInterlocuteur>(4, nullptr));
  g->Enregistrer({2, 3}, a.get());
  EXPECT_EQ(g->GetInterlocuteur(2), a);
  EXPECT_EQ(g->GetInterlocuteur(3), a);
  EXPECT_TRUE(g->GetInterlocuteur(4).EstNil());

  // A number already present: the error, the numbers before it registered, the first one kept.
  EXPECT_EQ(MessageDe([&] { g->Enregistrer({4, 3, 5}, b.get()); }), QStringLiteral("Doublons non autorisés"));
  EXPECT_EQ(g->GetInterlocuteur(4), b);
  EXPECT_EQ(g->GetInterlocuteur(3), a);
  EXPECT_TRUE(g->GetInterlocuteur(5).EstNil());

  // The manager holds the interlocutors until emptied.
  const int32_t avant = static_cast<TInterlocuteur*>(a.get())->CompteurReferences();
  g->Vider();
  EXPECT_TRUE(g->GetInterlocuteur(2).EstNil());
  EXPECT_EQ(static_cast<TInterlocuteur*>(a.get())->CompteurReferences(), avant - 2);
}

TEST(GestionnaireInterlocuteurs, AccesseursParLeLocalisateur) {
  EXPECT_TRUE(GetGestionnaireInterlocuteurs().EstNil());
  EXPECT_EQ(GetListeProxiesInterlocuteur(1), nullptr);

  TSingletonDictionnaireExtensions::AjouterExtension(IGestionnaireInterlocuteurs::IID,
                                                     CreerGestionnaireInterlocuteurs());
  TRef<IGestionnaireInterlocuteurs> g = GetGestionnaireInterlocuteurs();
  ASSERT_TRUE(g);
  TRef<IInterlocuteur> avecListe(Creer<TInterlocuteurAvecListe>(1));
  TRef<IInterlocuteur> sansListe(Creer<TInterlocuteur>(2, nullptr));
  g->Enregistrer({1}, avecListe.get());
  g->Enregistrer({2}, sansListe.get());
  EXPECT_EQ(GetListeProxiesInterlocuteur(1), avecListe->GetListeProxiesParDefaut());
  EXPECT_EQ(GetListeProxiesInterlocuteur(2), nullptr);
  EXPECT_EQ(GetListeProxiesInterlocuteur(7), nullptr);
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionnaireInterlocuteurs::IID);
  EXPECT_TRUE(GetGestionnaireInterlocuteurs().EstNil());
}
