// The mail settings window warns while authentication goes over the plain connection.

#include "aide_fenetres.h"
#include "fiche_parametres_internet.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(FicheParametresInternetClair, AvertissementAuthentificationSansChiffrement) {
  std::unique_ptr<TFicheParametresInternet> f(
      static_cast<TFicheParametresInternet*>(ClasseFiche<TFicheParametresInternet>()(nullptr)));
  const struct {
    bool Authentification, Ignorer, Implicite, Avertissement;
  } cas[] = {{true, true, false, true},
             {true, true, true, true},  // the plain connection wins over implicit TLS
             {true, false, true, false},
             {true, false, false, false},
             {false, true, false, false}};
  for (const auto& c : cas) {
    TypeParametresSmtp p;
    p.AvecAuthentification = c.Authentification;
    p.Identifiant = QStringLiteral("compte");
    p.IgnorerStartTls = c.Ignorer;
    p.TLSImplicite = c.Implicite;
    f->ChargerParametres(p);
    EXPECT_EQ(f->Frame->LabelAvertissementClair->isVisibleTo(f.get()), c.Avertissement)
        << c.Authentification << c.Ignorer << c.Implicite;
  }
  // The user's clicks (the last row left the plain connection without authentication):
  // authentication on, STARTTLS, the plain connection again, authentication off.
  f->Frame->CheckBoxRequiertAuthentification->Click();
  EXPECT_TRUE(f->Frame->LabelAvertissementClair->isVisibleTo(f.get()));
  f->Frame->rbTLSExplicite->Click();
  EXPECT_FALSE(f->Frame->LabelAvertissementClair->isVisibleTo(f.get()));
  f->Frame->rbIgnorerStartTls->Click();
  ASSERT_TRUE(f->Frame->CheckBoxRequiertAuthentification->Checked());
  EXPECT_TRUE(f->Frame->LabelAvertissementClair->isVisibleTo(f.get()));
  f->Frame->CheckBoxRequiertAuthentification->Click();
  EXPECT_FALSE(f->Frame->LabelAvertissementClair->isVisibleTo(f.get()));
  f->Frame->CheckBoxRequiertAuthentification->Click();

  TSkinFenetresEssai skin;
  skin.Appliquer(f.get());
  f->show();
  QCoreApplication::processEvents();
  CapturerFenetreEssai(f.get(), QStringLiteral("parametres_internet_clair"));
}

}  // namespace
