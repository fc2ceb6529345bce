// Proxy lists and proxies: look-ups and their messages, the order of registration that the proxy
// tables keep, the client masks (what a table shows and who may call), the annex-data frame around
// an incoming call (closed with false when the call raises), calls carried by an invoker, the
// proxy's bytes against the Python generator, and the mutual links with their registry.

#include "aide_formatteur.h"
#include "proxies_services.h"
#include "resultat.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// The expected messages below print these GUIDs in braces with upper-case hex.
const TGUID ServiceA = TGUID::Depuis("{0EC02013-FAA4-4916-BCD2-556B43D6F34E}");
const TGUID ServiceB = TGUID::Depuis("{22222222-0000-0000-0000-000000000002}");
const TGUID ServiceC = TGUID::Depuis("{33333333-0000-0000-0000-000000000003}");
const TGUID ServiceD = TGUID::Depuis("{44444444-0000-0000-0000-000000000004}");

// Returns the Exception's message, or "<aucune exception>" when the action returns normally, so
// either outcome compares as a string; other exception types escape.
QString MessageDeProxiesServices(const std::function<void()>& AAction) {
  try {
    AAction();
  } catch (const Exception& e) {
    return e.Message();
  }
  return QStringLiteral("<aucune exception>");
}

// A proxy that notes its calls, answers "R:" + the parameters, and raises when asked to.
class TProxyEssai : public TProxyServiceInvocable {
  ORB_CLASSE(TProxyEssai)
 public:
  explicit TProxyEssai(bool ALibererAZero = true) : TProxyServiceInvocable(ALibererAZero) {}
  // Null by default: calls are logged only when a test points it at a list.
  QStringList* FJournal = nullptr;
  bool FLever = false;
  TRef<IInterface> FContexteRecu;

  void Invoquer(int32_t AIndiceMethode, IInterface* AContexte, const QByteArray& AParametres,
                QByteArray& AResultats) override {
    if (FJournal) *FJournal << QStringLiteral("invoquer %1").arg(AIndiceMethode);
    // Stored before the possible throw, so even a failing call records the context it received.
    FContexteRecu = AContexte;
    if (FLever) throw Exception(QStringLiteral("échec du service"));
    // Results are written only on success; a throwing call leaves the caller's buffer as it was,
    // as the "avant" checks show.
    AResultats = "R:" + AParametres;
  }
};
ORB_DEFINIR_CLASSE(TProxyEssai, TProxyServiceInvocable, &ConstruireObjet<TProxyEssai>)

TRef<IProxyServiceInvocable> NouveauProxy(const TGUID& AService, uint32_t AMasque = TousTypesClients) {
  TRef<IProxyServiceInvocable> p(Creer<TProxyEssai>());
  p->SetService(AService);
  p->SetTypesClients(AMasque);
  return p;
}

// The frame of a call: a context object, noted when opened and closed; refuses annex data "X".
class TTransactionEssai : public TObjetInterfacable {
 public:
  TTransactionEssai() : TObjetInterfacable(true) {}
};
class TGestionAnnexesEssaiProxiesServices : public TObjetInterfacable, public IGestionDonneesAnnexes {
  ORB_INTERFACES(TObjetInterfacable, IGestionDonneesAnnexes)
 public:
  // Logs into the caller's list by reference, so that list must outlive this object.
  explicit TGestionAnnexesEssaiProxiesServices(QStringList& AJournal) : TObjetInterfacable(true), FJournal(AJournal) {}
  QByteArray GetDonneesAnnexes() override { return {}; }
  // Logs the annex data before refusing "X", so a refused call shows "debut X" but no "invoquer"
  // or "fin".
  TRef<IInterface> DebuterInvocation(const QByteArray& ADonneesAnnexes) override {
    FJournal << QStringLiteral("debut %1").arg(QString::fromLatin1(ADonneesAnnexes));
    if (ADonneesAnnexes == "X") throw Exception(QStringLiteral("annexe refusée"));
    // Keeps the transaction it hands out so that TerminerInvocation can check it gets the same one
    // back.
    FTransaction = Creer<TTransactionEssai>()->CommeInterface();
    return FTransaction;
  }
  void TerminerInvocation(IInterface* ATransaction, bool ASucces) override {
    // Appends " ?" when the transaction given back is not the one opened, which would then miss
    // every expected log.
    FJournal << QStringLiteral("fin %1%2").arg(ASucces ? "vrai" : "faux", ATransaction == FTransaction.get() ? "" : " ?");
  }

 private:
  QStringList& FJournal;
  TRef<IInterface> FTransaction;
};

class TInvocateurEssai : public TObjetInterfacable, public IInvocateurService {
  ORB_INTERFACES(TObjetInterfacable, IInvocateurService)
 public:
  TInvocateurEssai() : TObjetInterfacable(true) {}
  QString FAppel;
  void InvoquerService(const TGUID& AService, int32_t AIndiceMethode, const QByteArray& AParametres,
                       QByteArray& AResultats) override {
    // Joins service, method index and parameters into one string for the test to compare.
    FAppel = QStringLiteral("%1 %2 %3").arg(AService.VersTexte()).arg(AIndiceMethode).arg(QString::fromLatin1(AParametres));
    AResultats = "distant";
  }
  TRef<IContexteSerialisation> GetContexteSerialisation() override { return nullptr; }
};

// Lists a table's service GUIDs in table order, so that order can be compared as a QList.
QList<TGUID> Services(const TypeTableauProxies& ATableau) {
  QList<TGUID> r;
  for (const auto& p : ATableau) r << p->GetService();
  return r;
}

}  // namespace

TEST(ListeProxies, IdentifiantReseau) {
  TListeProxiesServicesInvocables a, b, c(ServiceA);
  // Each default list draws its own non-null identifier; a list built with a GUID uses that GUID.
  EXPECT_FALSE(a.GetIdentifiantReseau().EstNul());
  EXPECT_NE(a.GetIdentifiantReseau(), b.GetIdentifiantReseau());
  EXPECT_EQ(c.GetIdentifiantReseau(), ServiceA);
}

TEST(ListeProxies, RecensementEtService) {
  TListeProxiesServicesInvocables liste;
  EXPECT_FALSE(liste.ProxyRecense(ServiceB));
  EXPECT_EQ(MessageDeProxiesServices([&] { liste.GetProxy(ServiceB); }),
            QStringLiteral("Service non recensé {22222222-0000-0000-0000-000000000002}"));
  EXPECT_EQ(MessageDeProxiesServices([&] { liste.GetService(ServiceB); }),
            QStringLiteral("Service non recensé {22222222-0000-0000-0000-000000000002}"));

  TRef<IProxyServiceInvocable> proxy = NouveauProxy(ServiceB);
  liste.SetProxy(ServiceB, proxy.get());
  EXPECT_TRUE(liste.ProxyRecense(ServiceB));
  EXPECT_EQ(liste.GetProxy(ServiceB), proxy);
  // Without a target the service is the proxy itself; with one, the target.
  EXPECT_EQ(liste.GetService(ServiceB).get(), static_cast<IInterface*>(proxy.get()));
  TRef<IInterface> cible(Creer<TTransactionEssai>()->CommeInterface());
  proxy->SetCible(cible.get());
  EXPECT_EQ(liste.GetService(ServiceB), cible);

  // Nil removes; removing an unknown service does nothing.
  liste.SetProxy(ServiceB, nullptr);
  liste.SetProxy(ServiceC, nullptr);
  EXPECT_FALSE(liste.ProxyRecense(ServiceB));
  EXPECT_EQ(liste.NombreProxies(), 0);
}

TEST(ListeProxies, TableauxParMasqueDansLOrdreDEnregistrement) {
  TListeProxiesServicesInvocables liste;
  // Registered in an order that no hash or sort of the GUIDs gives.
  liste.SetProxy(ServiceD, NouveauProxy(ServiceD, 0x1).get());
  liste.SetProxy(ServiceB, NouveauProxy(ServiceB, 0x6).get());
  liste.SetProxy(ServiceC, NouveauProxy(ServiceC, 0x0).get());
  liste.SetProxy(ServiceA, NouveauProxy(ServiceA).get());

  // A proxy is listed when its mask shares a bit with the one asked for. Asking 0x2 matches B
  // (0x6) and A but not D (0x1); asking 0x5 matches D through 0x1 and B through 0x4.
  const struct {
    uint32_t masque;
    QList<TGUID> attendu;
  } cas[] = {
      {0x0, {}},
      {0xFFFFFFFF, {ServiceD, ServiceB, ServiceA}},  // every proxy whose mask is not 0
      {0x2, {ServiceB, ServiceA}},
      {0x80000000, {ServiceA}},
      {0x5, {ServiceD, ServiceB, ServiceA}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.masque);
    EXPECT_EQ(Services(liste.TableauProxies(c.masque)), c.attendu);
  }

  // A replaced proxy keeps its place; a removed one added again comes last.
  TRef<IProxyServiceInvocable> remplacant = NouveauProxy(ServiceB, 0x6);
  liste.SetProxy(ServiceB, remplacant.get());
  liste.SetProxy(ServiceD, nullptr);
  liste.SetProxy(ServiceD, NouveauProxy(ServiceD, 0x1).get());
  EXPECT_EQ(Services(liste.TableauProxies(0xFFFFFFFF)), (QList<TGUID>{ServiceB, ServiceA, ServiceD}));
  // The first entry for 0x2 is the new object, so replacing a proxy swaps the object in place.
  EXPECT_EQ(liste.TableauProxies(0x2).front(), remplacant);

  liste.Vider();
  // Vider empties the tables and the look-ups alike.
  EXPECT_TRUE(liste.TableauProxies(0xFFFFFFFF).empty());
  EXPECT_FALSE(liste.ProxyRecense(ServiceA));
}

TEST(ListeProxies, InvocationEncadreeParLesDonneesAnnexes) {
  const struct {
    const char* nom;
    bool gestion;
    TGUID service;
    uint32_t masque;  // the proxy's client mask: it decides no call
    QByteArray annexe;
    bool lever;
    QString erreur;  // empty: the call succeeds
    QStringList journal;
  } cas[] = {
      {"sans gestion", false, ServiceA, 0x9, "", false, "", {"invoquer 7"}},
      {"succès", true, ServiceA, 0x9, "SIMULATION", false, "", {"debut SIMULATION", "invoquer 7", "fin vrai"}},
      {"le service lève", true, ServiceA, 0x9, "", true, "échec du service", {"debut ", "invoquer 7", "fin faux"}},
      {"le service lève sans gestion", false, ServiceA, 0x9, "", true, "échec du service", {"invoquer 7"}},
      {"annexe refusée", true, ServiceA, 0x9, "X", false, "annexe refusée", {"debut X"}},
      {"service inconnu", true, ServiceC, 0x9, "", false,
       "Service non recensé {33333333-0000-0000-0000-000000000003}", {}},
      // The mask is what the list advertises, not who may call.
      {"masque de la gestion des proxies", true, ServiceA, 0x80000000, "", false, "",
       {"debut ", "invoquer 7", "fin vrai"}},
      {"masque nul", true, ServiceA, 0x0, "", false, "", {"debut ", "invoquer 7", "fin vrai"}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    QStringList journal;
    TListeProxiesServicesInvocables liste;
    TRef<IProxyServiceInvocable> proxy = NouveauProxy(ServiceA, c.masque);
    auto* essai = static_cast<TProxyEssai*>(proxy.get());
    essai->FJournal = &journal;
    essai->FLever = c.lever;
    liste.SetProxy(ServiceA, proxy.get());
    // Annex handling is installed only where "debut" and "fin" entries are expected; without it
    // the call goes straight to the proxy.
    if (c.gestion) liste.SetGestionDonneesAnnexes(Creer<TGestionAnnexesEssaiProxiesServices>(journal));

    TRef<IInterface> contexte(Creer<TTransactionEssai>()->CommeInterface());
    // Preset so that a failing call can be seen to leave the results untouched.
    QByteArray resultats = "avant";
    // An unknown service throws before any annex handling opens, which leaves the log empty.
    const QString erreur = MessageDeProxiesServices([&] {
      // A caller of no kind at all: the kind decides nothing either.
      liste.InvoquerViaProxy(c.service, 7, resultats, contexte.get(), "p", c.annexe, 0);
    });
    EXPECT_EQ(journal, c.journal);
    if (c.erreur.isEmpty()) {
      EXPECT_EQ(erreur, QStringLiteral("<aucune exception>"));
      EXPECT_EQ(resultats, "R:p");
      // The context given to InvoquerViaProxy reaches the proxy's Invoquer unchanged.
      EXPECT_EQ(essai->FContexteRecu, contexte);
    } else {
      EXPECT_EQ(erreur, c.erreur);
      EXPECT_EQ(resultats, "avant");
    }
  }
}

TEST(ProxyServiceInvocable, CreationEtInvocateur) {
  TRef<IProxyServiceInvocable> proxy(Creer<TProxyEssai>());
  // A new proxy allows every client type and has a null service, target and invoker.
  EXPECT_EQ(proxy->GetTypesClients(), 0xFFFFFFFFu);
  EXPECT_TRUE(proxy->GetService().EstNul());
  EXPECT_TRUE(proxy->GetCible().EstNil());
  EXPECT_TRUE(proxy->GetInvocateur().EstNil());
  proxy->SetService(ServiceB);

  auto* essai = static_cast<TProxyEssai*>(proxy.get());
  QByteArray resultats;
  // Without an invoker the call throws, naming the service in braces.
  EXPECT_EQ(MessageDeProxiesServices([&] { essai->InvoquerViaInvocateur(4, "abc", resultats); }),
            QStringLiteral("Aucun invocateur pour le service {22222222-0000-0000-0000-000000000002}"));

  auto* invocateur = Creer<TInvocateurEssai>();
  proxy->SetInvocateur(invocateur);
  // Forwards the proxy's service, the method index and the parameters; the invoker's answer
  // becomes the results.
  essai->InvoquerViaInvocateur(4, "abc", resultats);
  EXPECT_EQ(invocateur->FAppel, QStringLiteral("{22222222-0000-0000-0000-000000000002} 4 abc"));
  EXPECT_EQ(resultats, "distant");
}

TEST(ProxyServiceInvocable, OctetsContreLeGenerateur) {
  const auto& v = VecteursDe(QStringLiteral("vecteurs_interlocuteurs.py"));
  // An empty map stops the test before any comparison.
  ASSERT_FALSE(v.isEmpty());
  // Declared so that the reader can rebuild a TProxyEssai from its class name.
  DeclarerMetaInfoClasse<TProxyEssai>();
  TRef<IProxyServiceInvocable> proxy = NouveauProxy(ServiceA);

  {
    TFormateurEssai<TBinaryFormatter> f(TEncoding::UTF8, true);
    // Hex comparison makes a byte mismatch print readably.
    SerialiserObjet(TFSComplet::Classe(), proxy.get(), f.Formatter());
    EXPECT_EQ(f.Octets().toHex(), v["proxy_contenu"].toHex());
  }
  // The object form carries the class with the content, which LireInterfaceBinaire needs to
  // rebuild the proxy.
  const QByteArray objet = EcrireObjetBinaire(proxy.get());
  EXPECT_EQ(objet.toHex(), v["proxy_objet"].toHex());
  qint64 reste = -1;
  // reste receives the count of bytes left unread; 0 shows the reader consumed exactly the object.
  TRef<IProxyServiceInvocable> relu = Supports<IProxyServiceInvocable>(LireInterfaceBinaire(objet, &reste));
  ASSERT_TRUE(relu);
  EXPECT_EQ(relu->GetService(), ServiceA);
  EXPECT_EQ(reste, 0);
  {
    TFormateurEssai<TBinaryFormatter> f(TEncoding::UTF8, true);
    SerialiserObjet(TFSTraceInfoInvocation::Classe(), proxy.get(), f.Formatter());
    EXPECT_EQ(f.Octets().toHex(), v["proxy_trace_info"].toHex());
  }
  // A content short of its 16 bytes is refused by the strict reader.
  EXPECT_THROW(LireInterfaceBinaire(objet.left(objet.size() - 1)), EReadError);
}

TEST(ProxyServiceInvocable, FormatTraceInfoSansTraceEcritLaFormeComplete) {
  TRef<IInterface> erreur(Creer<TErreur>(QStringLiteral("message"))->CommeInterface());
  TFormateurEssai<TBinaryFormatter> complet(TEncoding::UTF8, true), trace(TEncoding::UTF8, true);
  SerialiserObjet(TFSComplet::Classe(), erreur.get(), complet.Formatter());
  SerialiserObjet(TFSTraceInfoInvocation::Classe(), erreur.get(), trace.Formatter());
  EXPECT_FALSE(complet.Octets().isEmpty());
  // A TErreur written in the trace format gives the same bytes as the complete form.
  EXPECT_EQ(trace.Octets(), complet.Octets());
}

// --- Mutual references ----------------------------------------------------------------------------

namespace {
// Counts destructions of TReferencementCompte; each test resets it first.
int GReferencementsDetruits = 0;
class TReferencementCompte : public TReferencementMutuelDInterfaces {
 public:
  ~TReferencementCompte() override { ++GReferencementsDetruits; }
};
}  // namespace

TEST(ReferencementMutuel, LiensSansCyclesEtLiberationAvecLeDernier) {
  GReferencementsDetruits = 0;
  // Allocated with new and never deleted by the test; the counter checks that the last link frees
  // it.
  auto* referencement = new TReferencementCompte;
  auto* a = Creer<TTransactionEssai>();
  TRef<IInterface> objetA(a->CommeInterface());
  TRef<IInterface> objetB(Creer<TTransactionEssai>()->CommeInterface());
  // Reference count of A before linking, used to show that the links add none.
  const int32_t comptesAvant = a->CompteurReferences();

  TRef<ILienInterfaces> lienA = referencement->GetLienInterfaces(ServiceA);
  TRef<ILienInterfaces> lienB = referencement->GetLienInterfaces(ServiceB);
  // Asking again for the same GUID returns the same link, so the count stays at 2.
  EXPECT_EQ(referencement->GetLienInterfaces(ServiceA), lienA);
  EXPECT_EQ(referencement->GetNombreLiens(), 2);
  lienA->SetInterface(objetA.get());
  // Linking A to B through ServiceB's link makes each side reachable from the other.
  lienA->SetInterfaceLiee(ServiceB, objetB.get());
  lienA->SetInterfaceLiee(ServiceC, objetB.get());  // no link: nothing
  EXPECT_EQ(referencement->GetNombreLiens(), 2);
  // Each side reaches the other through its own link; the links count nobody.
  EXPECT_EQ(lienA->GetInterfaceLiee(ServiceB), objetB);
  EXPECT_EQ(lienB->GetInterfaceLiee(ServiceA), objetA);
  EXPECT_TRUE(lienA->GetInterfaceLiee(ServiceC).EstNil());
  EXPECT_EQ(a->CompteurReferences(), comptesAvant);

  // Dropping the last reference to B's link removes it from the registry, and A no longer reaches
  // B.
  lienB = nullptr;
  EXPECT_EQ(referencement->GetNombreLiens(), 1);
  EXPECT_TRUE(lienA->GetInterfaceLiee(ServiceB).EstNil());
  EXPECT_EQ(GReferencementsDetruits, 0);
  // Releasing the last link frees the registry itself.
  lienA = nullptr;
  EXPECT_EQ(GReferencementsDetruits, 1);
}

TEST(ReferencementMutuel, LienSansEntreeGardeLeReferencement) {
  GReferencementsDetruits = 0;
  auto* referencement = new TReferencementCompte;
  TRef<ILienInterfaces> lienA = referencement->GetLienInterfaces(ServiceA);
  TRef<ILienInterfaces> lienB = referencement->GetLienInterfaces(ServiceB);
  lienB->SetInterface(lienB.get());
  auto* lienBObjet = static_cast<TLienInterfaces*>(lienB.get());

  // Moved to another GUID, then its entry removed: it stays a member of the registry.
  referencement->SetLienInterfaces(ServiceC, lienBObjet);
  EXPECT_TRUE(lienA->GetInterfaceLiee(ServiceB).EstNil());
  EXPECT_EQ(lienA->GetInterfaceLiee(ServiceC), TRef<IInterface>(lienB));
  referencement->SetLienInterfaces(ServiceC, nullptr);
  EXPECT_EQ(referencement->GetNombreLiens(), 1);
  lienA = nullptr;
  EXPECT_EQ(GReferencementsDetruits, 0);
  // The count is 0 once A's link goes, yet the registry survives while lienB is still alive.
  EXPECT_EQ(referencement->GetNombreLiens(), 0);
  lienB->SetInterface(nullptr);
  lienB = nullptr;
  // Releasing the entry-less link frees the registry.
  EXPECT_EQ(GReferencementsDetruits, 1);

  // Another registry's link is refused.
  TReferencementMutuelDInterfaces autre;
  // A second registry, whose link is offered to autre.
  auto* seul = new TReferencementMutuelDInterfaces;
  TRef<ILienInterfaces> etranger = seul->GetLienInterfaces(ServiceA);
  // SetLienInterfaces accepts only links that belong to its own registry.
  EXPECT_THROW(autre.SetLienInterfaces(ServiceA, static_cast<TLienInterfaces*>(etranger.get())), EInvalidOperation);
}
