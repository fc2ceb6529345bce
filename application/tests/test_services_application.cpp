/*
 * Tests the registry of application services and the verification service built on it. Services
 * are registered by kind and priority with TServicesApplication, which runs the active ones of a
 * kind in priority order; invoking a service raises an error event, invoke-once services switch
 * themselves off, and raising work still lets the others run. TServices creates the test services
 * and unregisters them at the end, and TEcouteEvenements records the activation, service error and
 * verification error events between its construction and destruction.
 */
#include "service_verification.h"
#include "services_application.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// A service whose work is given by the test.
class TServiceEssai : public TServiceInterfaces {
 public:
  // The work is optional; without it Travailler only counts the call.
  TServiceEssai(const QString& ANom, std::function<void(TServiceEssai&, TRef<IErreur>&)> ATravail)
      : TServiceInterfaces(ANom), FTravail(std::move(ATravail)) {}
  int Appels = 0;

 protected:
  ~TServiceEssai() override = default;
  // Counts every run, even one whose work throws.
  void Travailler(TRef<IErreur>& AErreur) override {
    ++Appels;
    if (FTravail) FTravail(*this, AErreur);
  }

 private:
  std::function<void(TServiceEssai&, TRef<IErreur>&)> FTravail;
};

// Owns test services and unregisters them at the end.
struct TServices {
  std::vector<TServiceEssai*> Liste;
  TServiceEssai* Nouveau(const QString& ANom, std::function<void(TServiceEssai&, TRef<IErreur>&)> ATravail = {}) {
    Liste.push_back(Creer<TServiceEssai>(ANom, std::move(ATravail)));
    return Liste.back();
  }
  // Each service is taken out of the registry before being released, whether a test registered it
  // or not.
  ~TServices() {
    for (TServiceEssai* s : Liste) {
      TServicesApplication::Enlever(Ref(s));
      s->Liberer();
    }
  }
  // The cast through TServiceVelmora picks which base is turned into the reference.
  static TRef<IServiceVelmora> Ref(TServiceEssai* s) { return TRef<IServiceVelmora>(static_cast<TServiceVelmora*>(s)); }
};

class TEcouteEvenements {
 public:
  TEcouteEvenements() {
    // The listener is registered under this object, which the destructor uses to remove it.
    GestionnaireEvenementsApplication()->Event<TActivationServiceEvent>().Add(this, [this](const TRef<IServiceVelmora>&) { ++Activations; });
    GestionnaireEvenementsApplication()->Event<TErreurServiceEvent>().Add(
        this, [this](const TRef<IServiceVelmora>&, const TRef<IErreur>& e) { Erreurs.push_back(e); });
    GestionnaireEvenementsApplication()->Event<TErreurVerificationEvent>().Add(
        this, [this](const TRef<IErreur>& e) { Verifications.push_back(e); });
  }
  ~TEcouteEvenements() {
    GestionnaireEvenementsApplication()->Event<TActivationServiceEvent>().Remove(this);
    GestionnaireEvenementsApplication()->Event<TErreurServiceEvent>().Remove(this);
    GestionnaireEvenementsApplication()->Event<TErreurVerificationEvent>().Remove(this);
  }
  int Activations = 0;
  std::vector<TRef<IErreur>> Erreurs;
  std::vector<TRef<IErreur>> Verifications;
};

}  // namespace

TEST(ServicesApplication, RunByPriorityAndSkipInactive) {
  TServices s;
  std::vector<QString> ordre;
  auto noter = [&](TServiceEssai& x, TRef<IErreur>&) { ordre.push_back(x.GetNom()); };
  TServiceEssai* p2 = s.Nouveau(QStringLiteral("p2"), noter);
  TServiceEssai* p0 = s.Nouveau(QStringLiteral("p0"), noter);
  TServiceEssai* p1 = s.Nouveau(QStringLiteral("p1"), noter);
  TServiceEssai* inactif = s.Nouveau(QStringLiteral("inactif"), noter);
  TServiceEssai* autreGenre = s.Nouveau(QStringLiteral("idle"), noter);
  // Arguments after the service are the kind, the priority and whether the service is active;
  // registration order is p2, p0, p1.
  EXPECT_TRUE(TServicesApplication::Ajouter(TServices::Ref(p2), S_Defaut, 2, true));
  EXPECT_TRUE(TServicesApplication::Ajouter(TServices::Ref(p0), S_Defaut, 0, true));
  EXPECT_TRUE(TServicesApplication::Ajouter(TServices::Ref(p1), S_Defaut, 1, true));
  EXPECT_TRUE(TServicesApplication::Ajouter(TServices::Ref(inactif), S_Defaut, 0, false));
  EXPECT_TRUE(TServicesApplication::Ajouter(TServices::Ref(autreGenre), S_OnIdle, 0, true));

  TServicesApplication::Invoquer(S_Defaut);
  // Run in ascending priority whatever the registration order; the inactive service and the one of
  // another kind do not run.
  EXPECT_EQ(ordre, (std::vector<QString>{"p0", "p1", "p2"}));

  // Registered again under another kind: moved, and the answer is false.
  EXPECT_FALSE(TServicesApplication::Ajouter(TServices::Ref(p1), S_OnIdle, 2, true));
  ordre.clear();
  TServicesApplication::Invoquer(S_OnIdle);
  // Under S_OnIdle, idle at priority 0 runs before p1 at priority 2.
  EXPECT_EQ(ordre, (std::vector<QString>{"idle", "p1"}));

  // Arreter switches off services of every kind.
  TServicesApplication::Arreter();
  EXPECT_FALSE(p0->GetActif());
  EXPECT_FALSE(autreGenre->GetActif());
  EXPECT_TRUE(TServicesApplication::Enlever(TServices::Ref(p0)));
  // The second removal finds nothing and answers false.
  EXPECT_FALSE(TServicesApplication::Enlever(TServices::Ref(p0)));
}

TEST(ServicesApplication, NestedCallAnswersNilAndInvokeOnceRunsOncePerActivation) {
  TServices s;
  TEcouteEvenements ecoute;
  TRef<IErreur> imbriquee = CreerErreur(QStringLiteral("pas effacée"));
  TServiceEssai* service = s.Nouveau(QStringLiteral("s"), [&](TServiceEssai& x, TRef<IErreur>& e) {
    // A call made while the service is already running does not run the work again and sets its
    // error to nil.
    x.Invoquer(imbriquee);
    e = CreerErreur(QStringLiteral("échec"));
  });
  TRef<IErreur> erreur;
  service->Invoquer(erreur);
  EXPECT_EQ(service->Appels, 1);
  // imbriquee was not nil before, so it was cleared by the nested call.
  EXPECT_FALSE(imbriquee);
  ASSERT_TRUE(erreur);
  // The outer failure raised exactly one error event.
  ASSERT_EQ(ecoute.Erreurs.size(), 1u);
  EXPECT_EQ(ecoute.Erreurs[0]->GetMessage(), QStringLiteral("échec"));

  // After one run through the registry the service switches itself off.
  service->SetInvoquerUneSeuleFois(true);
  TServicesApplication::Ajouter(TServices::Ref(service), S_Defaut, 0, true);
  const int activations = ecoute.Activations;
  TServicesApplication::Invoquer(S_Defaut);
  TServicesApplication::Invoquer(S_Defaut);
  // The first direct call and one loop run: the second Invoquer found it inactive.
  EXPECT_EQ(service->Appels, 2);
  EXPECT_FALSE(service->GetActif());
  EXPECT_EQ(ecoute.Activations, activations + 1);  // switched off once
  service->SetActif(true);
  TServicesApplication::Invoquer(S_Defaut);
  EXPECT_EQ(service->Appels, 3);
  // No change, no event.
  service->SetActif(true);
  const int avant = ecoute.Activations;
  service->SetActif(false);
  service->SetActif(false);
  // Setting the same value again raises no event; only the change to false counts.
  EXPECT_EQ(ecoute.Activations, avant + 1);
}

TEST(ServicesApplication, RaisingWorkIsNotLeftRunningAndOthersStillRun) {
  TServices s;
  TServiceEssai* fautif = s.Nouveau(QStringLiteral("fautif"), [](TServiceEssai&, TRef<IErreur>&) {
    throw Exception(QStringLiteral("panne"));
  });
  TServiceEssai* suivant = s.Nouveau(QStringLiteral("suivant"));
  TServicesApplication::Ajouter(TServices::Ref(fautif), S_Defaut, 0, true);
  TServicesApplication::Ajouter(TServices::Ref(suivant), S_Defaut, 1, true);
  // The exception reaches the caller of Invoquer, but only after every service of the kind has
  // run.
  EXPECT_THROW(TServicesApplication::Invoquer(S_Defaut), Exception);
  // The service is no longer marked as running after its work threw.
  EXPECT_FALSE(fautif->EnCours());
  EXPECT_EQ(suivant->Appels, 1);
  EXPECT_THROW(TServicesApplication::Invoquer(S_Defaut), Exception);
  // A throw does not switch the service off: it runs again on the next pass.
  EXPECT_EQ(fautif->Appels, 2);
}

namespace {
class TVerifiableEssai : public TObjetInterfacable, public IVerifiable {
  ORB_INTERFACES(TObjetInterfacable, IVerifiable)
 public:
  explicit TVerifiableEssai(QString AMessage) : TObjetInterfacable(true), FMessage(std::move(AMessage)) {}
  TRef<IErreur> Verifier(const TRef<IOptionsVerification>& AOptions) override {
    // The verification service passes no options.
    EXPECT_FALSE(AOptions);
    // An empty message means success, answered as nil.
    return FMessage.isEmpty() ? nullptr : CreerErreur(FMessage);
  }

 protected:
  ~TVerifiableEssai() override = default;

 private:
  QString FMessage;
};
}  // namespace

TEST(ServiceVerification, RegisteredInactiveAndGathersFailures) {
  TEcouteEvenements ecoute;
  // The argument true gets the service created and registered if needed.
  TRef<IServiceVelmora> service = TSingletonVerifiables::GetService(true);
  ASSERT_TRUE(service);
  EXPECT_EQ(service->GetNom(), QStringLiteral("TSingletonVerifiables"));
  EXPECT_FALSE(service->GetActif());
  // Registered under S_Defaut at priority 0.
  EXPECT_GE(TServicesApplication::Nombre(S_Defaut, 0), 1);

  TRef<IVerifiable> ok(Creer<TVerifiableEssai>(QString()));
  TRef<IVerifiable> a(Creer<TVerifiableEssai>(QStringLiteral("A cassé")));
  TRef<IVerifiable> b(Creer<TVerifiableEssai>(QStringLiteral("B cassé")));
  // Only verifiables are accepted.
  TRef<IOptionsVerification> pasVerifiable = CreerOptionsVerification(12);
  // An object that is not an IVerifiable is refused.
  EXPECT_FALSE(TSingletonVerifiables::Ajouter(TRef<IInterface>(pasVerifiable)));
  EXPECT_TRUE(TSingletonVerifiables::Ajouter(TRef<IInterface>(ok)));
  EXPECT_TRUE(TSingletonVerifiables::Ajouter(TRef<IInterface>(a)));
  EXPECT_TRUE(TSingletonVerifiables::Ajouter(TRef<IInterface>(b)));
  // A second registration of the same object answers false.
  EXPECT_FALSE(TSingletonVerifiables::Ajouter(TRef<IInterface>(a)));

  // Inactive: the loop's run does nothing.
  TServicesApplication::Invoquer(S_Defaut);
  EXPECT_TRUE(ecoute.Verifications.empty());

  TRef<IErreur> erreur;
  // Calling the service directly runs its verifiables even while it is inactive.
  TSingletonVerifiables::Invoquer(erreur);
  ASSERT_TRUE(erreur);
  ASSERT_EQ(ecoute.Verifications.size(), 1u);
  // The failures are gathered under one error, in registration order; the success adds nothing.
  EXPECT_EQ(erreur->GetMessage(), QStringLiteral("TServiceVerifiables.Verifier"));
  ASSERT_EQ(erreur->NombreResultats(), 2);
  EXPECT_EQ(erreur->GetResultats()[0]->GetMessage(), QStringLiteral("A cassé"));
  EXPECT_EQ(erreur->GetResultats()[1]->GetMessage(), QStringLiteral("B cassé"));

  EXPECT_TRUE(TSingletonVerifiables::Enlever(TRef<IInterface>(a)));
  EXPECT_TRUE(TSingletonVerifiables::Enlever(TRef<IInterface>(b)));
  EXPECT_TRUE(TSingletonVerifiables::Enlever(TRef<IInterface>(ok)));
  TSingletonVerifiables::Invoquer(erreur);
  // With nothing registered the answer is nil.
  EXPECT_FALSE(erreur);

  TRef<IOptionsVerification> o = CreerOptionsVerification(13);
  // Options keep the value they were created with, and the flag starts false.
  EXPECT_EQ(o->GetOptions(), 13);
  EXPECT_FALSE(o->GetDrapeau());
  o->SetDrapeau(true);
  EXPECT_TRUE(o->GetDrapeau());
}
