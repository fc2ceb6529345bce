// The dialog-text service is reached through the locator: nil until it is registered.

#include "dictionnaire_extensions.h"
#include "monsieur_fiche.h"
#include "objet_interfacable.h"

#include <gtest/gtest.h>

namespace {

// FicheEssai gives fixed answers so the test can tell that what GetMonsieurFiche returns is this
// object. AfficherFiche gives 0 for an empty name and 1 otherwise. The title is "Titre de "
// followed by the name. The "2" methods just forward to these.
class FicheEssai : public TObjetInterfacable, public IMonsieurFiche {
  ORB_INTERFACES(TObjetInterfacable, IMonsieurFiche)
 public:
  FicheEssai() : TObjetInterfacable(true) {}
  int32_t AfficherFiche(const QString& ANom) override { return ANom.isEmpty() ? 0 : 1; }
  void GetTitreFiche(const QString& ANom, QString& ATitre) override { ATitre = QStringLiteral("Titre de ") + ANom; }
  int32_t AfficherFiche2(const QString& ANom) override { return AfficherFiche(ANom); }
  void GetTitreFiche2(const QString& ANom, QString& ATitre) override { GetTitreFiche(ANom, ATitre); }

 protected:
  // The protected destructor stops outside code from deleting the object directly, so its lifetime
  // is left to the TRef references it is handed to.
  ~FicheEssai() override = default;
};

TEST(MonsieurFiche, NilAvantLEnregistrement) {
  EXPECT_FALSE(GetMonsieurFiche());
  // The cast picks the IMonsieurFiche base before the object is wrapped as an IInterface reference
  // under that interface's IID.
  TSingletonDictionnaireExtensions::AjouterExtension(
      IMonsieurFiche::IID, TRef<IInterface>(static_cast<IMonsieurFiche*>(Creer<FicheEssai>())));
  const TRef<IMonsieurFiche> service = GetMonsieurFiche();
  ASSERT_TRUE(service);
  QString titre;
  service->GetTitreFiche(QStringLiteral("Aide"), titre);
  EXPECT_EQ(titre, QStringLiteral("Titre de Aide"));
  // A default-constructed QString is empty, so AfficherFiche takes its 0 branch.
  EXPECT_EQ(service->AfficherFiche(QString()), 0);
  // Removing the registration brings the locator back to nil, the state the first check expects.
  TSingletonDictionnaireExtensions::SupprimerExtension(IMonsieurFiche::IID);
  EXPECT_FALSE(GetMonsieurFiche());
}

}  // namespace
