// A network base that goes away takes its verification object out of the application's
// verification service (installed by the application module).
#include "net_base_trans.h"
#include "service_verification.h"

#include <gtest/gtest.h>

namespace {

// A base's end-of-read verification that the verification service also runs.
class TVerificationBaseEssai : public TObjetInterfacable, public IVerificationFinLecture, public IVerifiable {
  ORB_INTERFACES(TObjetInterfacable, IVerificationFinLecture, IVerifiable)
 public:
  TVerificationBaseEssai() : TObjetInterfacable(true) {}
  void Verifier(uint32_t, TRef<IErreur>&) override {}
  TRef<IErreur> Verifier(const TRef<IOptionsVerification>&) override {
    ++Appels;
    return nullptr;
  }
  int Appels = 0;

 protected:
  ~TVerificationBaseEssai() override = default;
};

TEST(RetraitVerification, UneBaseDetruiteQuitteLeServiceDeVerification) {
  ASSERT_TRUE(TSingletonVerifiables::GetService(true));
  TRef<TVerificationBaseEssai> verification(Creer<TVerificationBaseEssai>());
  const TRef<IInterface> commeVerifiable(static_cast<IVerifiable*>(verification.get()));
  ASSERT_TRUE(TSingletonVerifiables::Ajouter(commeVerifiable));
  TRef<IErreur> erreur;
  TSingletonVerifiables::Invoquer(erreur);
  EXPECT_EQ(verification->Appels, 1);

  auto* base = Creer<TNetBaseTrans>(0, nullptr, nullptr, 0u, nullptr);
  base->SetVerification(verification.get());
  base->Liberer();

  // Withdrawn: the service no longer asks it, and holds it no more.
  TSingletonVerifiables::Invoquer(erreur);
  EXPECT_EQ(verification->Appels, 1);
  EXPECT_FALSE(TSingletonVerifiables::Enlever(commeVerifiable));
}

}  // namespace
