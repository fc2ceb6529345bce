/*
 * Tests the Velmora menu. The menu is visible when the option is off, or else when the machine
 * registry key holds exactly "1". The manual check, correction and on/off commands all call a
 * supervisor check first, and only then call the verifier and report through state and report
 * callbacks.
 */
#include "menu_velmora.h"
#include "options_declarees.h"
#include "registre.h"
#include "variable_environnement_essai.h"

#include <QAction>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(MenuVelmora, VisibiliteSelonOptionEtRegistre) {
  QTemporaryDir dossier;
  // Points the machine registry at an empty temporary folder, so the key is absent at first.
  TVariableEnvironnementEssai racine("ORB_REGISTRE_MACHINE", dossier.path().toUtf8());
  // The option is a shared global, so its value is saved here and restored at the end.
  const bool avant = OptionsCommunProduits().VerifRegistreMenuVelmora;
  OptionsCommunProduits().VerifRegistreMenuVelmora = false;
  EXPECT_TRUE(TMenuVelmora::EstVisible());
  OptionsCommunProduits().VerifRegistreMenuVelmora = true;
  EXPECT_FALSE(TMenuVelmora::EstVisible());  // no key
  struct Cas {
    const char* Valeur;
    bool Visible;
  } cas[] = {{"1", true}, {"01", false}, {" 1", false}, {"0", false}, {"", false}, {"11", false}};
  for (const Cas& c : cas) {
    TRegistre r;
    r.EcrireMachineClef(QString::fromLatin1(TMenuVelmora::CleUsageInterne), QStringLiteral("MenuVelmora"),
                        QString::fromLatin1(c.Valeur));
    EXPECT_EQ(TMenuVelmora::EstVisible(), c.Visible) << c.Valeur;
  }
  OptionsCommunProduits().VerifRegistreMenuVelmora = avant;
}

class TVerificateurEssai : public TObjetInterfacable, public IVerifiable {
  ORB_INTERFACES(TObjetInterfacable, IVerifiable)
 public:
  TVerificateurEssai() : TObjetInterfacable(true) {}
  TRef<IErreur> Verifier(const TRef<IOptionsVerification>& AOptions) override {
    Options.push_back(AOptions->GetOptions());
    return Erreur;
  }
  std::vector<int> Options;
  TRef<IErreur> Erreur;

 protected:
  ~TVerificateurEssai() override = default;
};

TEST(MenuVelmora, VerificationEtCorrection) {
  TVerificateurEssai* v = Creer<TVerificateurEssai>();
  TRef<IVerifiable> verificateur(static_cast<IVerifiable*>(v));
  int etats = 0;
  QString titre, details;
  auto etat = [&](bool) { ++etats; };
  auto rapport = [&](const QString& t, const QString& d) {
    titre = t;
    details = d;
  };
  bool superviseur = false;
  auto verification = [&] { return superviseur; };
  // Refused without the supervisor.
  EXPECT_FALSE(TMenuVelmora::VerifierBaseManuellement(verificateur, etat, rapport, verification));
  EXPECT_TRUE(v->Options.empty());
  superviseur = true;
  ASSERT_TRUE(TMenuVelmora::VerifierBaseManuellement(verificateur, etat, rapport, verification));
  EXPECT_TRUE(titre.startsWith(QStringLiteral("Aucune erreur base de données détectée ! (")));
  // A clean check reports one state change and a title that begins with the no-error text.
  EXPECT_EQ(etats, 1);
  v->Erreur = CreerErreur(QStringLiteral("table abîmée"));
  v->Erreur->AjouterResultat(CreerErreur(QStringLiteral("index 3")).get());
  ASSERT_TRUE(TMenuVelmora::CorrigerBase(verificateur, etat, rapport, verification));
  EXPECT_EQ(titre, QStringLiteral("Correction base de données"));
  // The details give the error message, then "Détail :", then each child message, separated by
  // blank CRLF lines.
  EXPECT_EQ(details, QStringLiteral("table abîmée\r\n\r\nDétail :\r\n\r\nindex 3"));
  EXPECT_EQ(etats, 1);  // errors found: no state call
  // The check asked for option 12 and the correction for option 13.
  EXPECT_EQ(v->Options, (std::vector<int>{12, 13}));
  // The check mark switches the verification service.
  QAction item(QStringLiteral("Vérification"));
  // The first call checks the item and turns the verification service on; the second call turns it
  // off again.
  ASSERT_TRUE(TMenuVelmora::ActiverDesactiverVerificateurBase(&item, verificateur, etat, verification));
  EXPECT_TRUE(item.isChecked());
  EXPECT_TRUE(TSingletonVerifiables::GetServiceActif());
  TMenuVelmora::ActiverDesactiverVerificateurBase(&item, verificateur, etat, verification);
  EXPECT_FALSE(TSingletonVerifiables::GetServiceActif());
}

}  // namespace
