/*
 * Checks how a base instanciator publishes at most one loaded base. A base loaded under number 0
 * becomes the published one. Its local service proxies are registered with the publication target
 * when the instanciator was built to publish services. The target's associated object becomes a
 * serialisation context that answers that base under "NetBase". TBasePubliable only hands out its
 * proxy list, TInstanciateurEssai fixes the target and the file it creates, and Bases frees two
 * bases at the end of each scope.
 */
#include "instanciateur_base.h"
#include "proxies_services.h"

#include <gtest/gtest.h>

namespace {

// A base with a list of local service proxies.
class TBasePubliable : public TObjetInterfacable, public INetBaseFichier {
  ORB_INTERFACES(TObjetInterfacable, INetBaseFormatter, INetBaseFichier)
 public:
  TBasePubliable() : TObjetInterfacable(false) {}
  void GetVersionApplication(TypeVersion&) override {}
  void SetVersion(const TypeVersion&, bool) override {}
  int32_t NombreNetDonnees() override { return 0; }
  QString GetNomEnteteBase() override { return QString(); }
  void SetIdentifiantBase(const QString&) override {}
  uint32_t GetOptions() override { return 0; }
  void ViderDonnees() override {}
  TCustomNetDonnee* GetNetDonneeParNom(const QString&) override { return nullptr; }
  TObject* GetObjetNetBase() override { return this; }
  TObject* GetObjetBaseXi() override { return nullptr; }
  TRef<IListeNetFormatterClass> GetListeNetFormatterClass() override { return nullptr; }
  void SetGenre(uint8_t) override {}
  int32_t NombreNetTables() override { return 0; }
  QString NomClasseTableXi(TCustomNetDonnee*) override { return QString(); }
  void SetTranslateurNomNetDonnee(INetTranslateurNomNetDonnee*) override {}
  TypeVersion GetVersion() override { return TypeVersion(); }
  TypeModeOuvertureFichier GetModeOuverture() override { return GOF_LectureEcriture; }
  // The list that a publication with services registers on the target, under the list's own
  // network identifier.
  TListeProxiesServicesInvocables* GetListeProxiesLocale() override { return &Proxies; }
  TListeProxiesServicesInvocables Proxies;

 protected:
  ~TBasePubliable() override = default;
};

class TInstanciateurEssai : public TCustomInstanciateurBase {
 public:
  // ACible may be null: ValeursParDefaut shows that a base is still published without a target.
  TInstanciateurEssai(bool APublier, IInterlocuteur* ACible) : TCustomInstanciateurBase(APublier), FCible(ACible) {}
  TypeCoupleBaseXiNetBase CreerBase(int32_t) override { return {}; }
  TRef<IInterlocuteur> GetCiblePublication(INetBaseFichier*) override { return FCible; }
  TFichierNetBase* CreerFichierNetBase(INetBaseFichier* ANetBase) override {
    // Files made for a base use the binary formatter class and the ".profils" extension, which
    // ValeursParDefaut reads back through the customisation interface.
    return Creer<TFichierNetBase>(ANetBase, &ClasseTBinaryFormatter, QStringLiteral(".profils"));
  }

 private:
  TRef<IInterlocuteur> FCible;
};

struct Bases {
  // Both bases are made here and released by the destructor, so they are freed even when a failed
  // ASSERT leaves the scope early.
  TBasePubliable* A = Creer<TBasePubliable>();
  TBasePubliable* B = Creer<TBasePubliable>();
  ~Bases() {
    A->Liberer();
    B->Liberer();
  }
};

TEST(InstanciateurBase, PublicationDUneSeuleBase) {
  // Runs the whole sequence with and without service publication; only the check on the target's
  // proxy list differs.
  for (bool publierServices : {true, false}) {
    SCOPED_TRACE(publierServices);
    Bases bases;
    TRef<IInterlocuteur> cible(Creer<TInterlocuteur>(8, nullptr));
    TRef<IInstanciateurBase> instanciateur(Creer<TInstanciateurEssai>(publierServices, cible.get()));
    TRef<IPersonnalisationNetBase> personnalisation = Supports<IPersonnalisationNetBase>(instanciateur);
    try {
      instanciateur->GetNetBasePubliee();
      FAIL();
    } catch (const EInvalidOperation& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Aucune base n'est publiée"));
    }

    // A base loaded under another number than 0 is not published.
    personnalisation->NetBaseChargee(bases.A, 1);
    EXPECT_THROW(instanciateur->GetNetBasePubliee(), EInvalidOperation);
    // Number 0 publishes: after this call the base, its proxies and the target's context are all
    // in place.
    personnalisation->NetBaseChargee(bases.A, 0);
    EXPECT_EQ(instanciateur->GetNetBasePubliee(), bases.A);
    const TGUID identifiant = bases.A->Proxies.GetIdentifiantReseau();
    // Without service publication the target holds no list under this identifier and raises.
    if (publierServices)
      EXPECT_EQ(cible->GetListeProxies(identifiant), &bases.A->Proxies);
    else
      EXPECT_THROW(cible->GetListeProxies(identifiant), Exception);
    // The target's associated object must answer the serialisation context interface and name the
    // published base "NetBase".
    TRef<IContexteSerialisation> contexte = Supports<IContexteSerialisation>(cible->GetObjetAssocie());
    ASSERT_TRUE(contexte);
    EXPECT_EQ(contexte->GetObjet(QStringLiteral("NetBase")), static_cast<TObject*>(bases.A));

    // The same base again changes nothing (adding its proxies twice would raise); another raises.
    EXPECT_NO_THROW(instanciateur->SetNetBasePubliee(bases.A));
    try {
      instanciateur->SetNetBasePubliee(bases.B);
      FAIL();
    } catch (const EInvalidOperation& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Impossible de publier deux bases"));
    }
    EXPECT_EQ(instanciateur->GetNetBasePubliee(), bases.A);

    // Closing another base keeps the publication; closing the published one withdraws it.
    personnalisation->NetBaseFermee(bases.B);
    EXPECT_EQ(instanciateur->GetNetBasePubliee(), bases.A);
    // Closing A withdraws all three effects: the published base, the proxy list on the target and
    // the target's associated object.
    personnalisation->NetBaseFermee(bases.A);
    EXPECT_THROW(instanciateur->GetNetBasePubliee(), EInvalidOperation);
    EXPECT_THROW(cible->GetListeProxies(identifiant), Exception);
    EXPECT_FALSE(cible->GetObjetAssocie());
    // Once nothing is published, another base can be set directly without being loaded.
    instanciateur->SetNetBasePubliee(bases.B);
    EXPECT_EQ(instanciateur->GetNetBasePubliee(), bases.B);
    // Withdraws B's publication before this iteration's Bases destructor releases both bases.
    instanciateur->SetNetBasePubliee(nullptr);
  }
}

TEST(InstanciateurBase, ValeursParDefaut) {
  Bases bases;
  // Built with service publication but a null target.
  TRef<IPersonnalisationNetBase> p(Creer<TInstanciateurEssai>(true, nullptr));
  EXPECT_TRUE(p->CrochetPersonnalisationAutorise());
  EXPECT_TRUE(p->PatchsNetBase().empty());
  EXPECT_FALSE(p->ControleurTablesChargees());
  EXPECT_FALSE(p->CreerListeNetFormatterClass());
  // Without a publication target the base is published all the same.
  p->NetBaseChargee(bases.A, 0);
  EXPECT_EQ(Supports<IInstanciateurBase>(p)->GetNetBasePubliee(), bases.A);
  TFichierNetBase* fichier = p->CreerFichierNetBase(bases.A);
  EXPECT_EQ(fichier->GetExtension(), QStringLiteral(".profils"));
  EXPECT_EQ(fichier->GetNetBase(), bases.A);
  fichier->Liberer();
}

}  // namespace
