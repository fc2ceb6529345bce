// The SMS service's pages: the subscription page of the running product opened for the user, and
// the status page in the colours of a colour set.

#include "../../tests/controleur_essai.h"
#include "couleurs.h"
#include "dictionnaire_extensions.h"
#include "information_application.h"
#include "pages_sms.h"

#include <QColor>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

TEST(PagesSms, PageInscriptionDuProduitEnCours) {
  DeclarerControleurEssai(TypeVersion{10, 0, 5, 3});
  QList<QUrl> ouvertes;
  EXPECT_TRUE(OuvrirPageInscriptionSMS(nullptr, [&](const QUrl& AUrl) {
    ouvertes << AUrl;
    return true;
  }));
  ASSERT_EQ(ouvertes.size(), 1);
  EXPECT_EQ(ouvertes[0].toString(), QStringLiteral("https://www.velmora.invalid/redirect.php?produit=Ob&lg=it&page=sms"));
  TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
}

TEST(PagesSms, EtatsAuxCouleursDUnJeu) {
  const TGestionnaireSMSV30 gestionnaire(true);
  for (const int position : {JC_Olive, JC_Iris, JC_Banquise}) {
    const TJeuxCouleurs jeu = JeuCouleursPredefini(position);
    SCOPED_TRACE(jeu.Nom.toStdString());
    const QUrlQuery requete(QUrl(URLPourEtats(gestionnaire, QStringLiteral("KRV"), QStringLiteral("R1"),
                                              QDate(2024, 1, 2), QDate(2024, 3, 4), 5, 300, jeu)));
    const struct {
      const char* Nom;
      TColor Couleur;
    } attendues[] = {{"cLight", jeu.CouleurLight},     {"cLegere", jeu.CouleurLegere}, {"cClaire", jeu.CouleurClaire},
                     {"cMoyen1", jeu.CouleurMoyen1},   {"cMoyen2", jeu.CouleurMoyen2}, {"cFoncee", jeu.CouleurFoncee},
                     {"cSombre", jeu.CouleurSombre}};
    for (const auto& a : attendues) {
      // What the screen shows of that colour, red, green and blue, then a zero byte.
      const QColor c = VersQColor(a.Couleur);
      const QString rgb = QStringLiteral("0x") + QString::asprintf("%02X%02X%02X00", c.red(), c.green(), c.blue());
      EXPECT_EQ(requete.queryItemValue(QString::fromLatin1(a.Nom)), rgb) << a.Nom;
    }
  }
}

}  // namespace
