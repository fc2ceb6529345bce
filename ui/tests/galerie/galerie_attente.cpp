// The gallery's page of the wait windows, the wait screen with a trace and the connection dialog.

#include "attente_fiche.h"
#include "attente_patience.h"
#include "connexion_dialogue.h"
#include "controles_pack.h"
#include "galerie.h"
#include "gestion_skin.h"
#include "jauge_infinie.h"

#include <QApplication>
#include <QTest>

#include <cstdio>
#include <memory>

namespace {

void GalerieAttenteMontrer(QWidget& AFenetre) {
  AFenetre.show();
  if (!QTest::qWaitForWindowExposed(&AFenetre)) std::fprintf(stderr, "fenêtre non exposée\n");
  QApplication::setActiveWindow(&AFenetre);
  QTest::qWait(50);
}

bool GalerieAttentePage(const ContexteGalerie& c) {
  bool ok = true;
  // The wait window with the indeterminate gauge, its block halfway.
  {
    std::unique_ptr<TVmSkinPatience> f(new TVmSkinPatience);
    f->Initialiser(QString::fromUtf8("Importation des utilisateurs en cours ..."), opJaugeInfinie, c.Skin);
    c.Gestion->AppliquerSkin(f.get(), c.Numero);
    GalerieAttenteMontrer(*f);
    for (int i = 0; i < 200; ++i) f->Jauge()->DessinerEtape();
    ok = c.Enregistrer(*f, QStringLiteral("attente_jauge"), 0.45) && ok;
  }
  // With a progress bar, a second line and the interrupt button.
  {
    std::unique_ptr<TVmSkinPatience> f(new TVmSkinPatience);
    f->Initialiser(QString::fromUtf8("Envoi des courriers"), opBoutonInterrompre | opTexteInfo, c.Skin);
    f->SetTexteInfoProgression(QString::fromUtf8("Courrier 37 sur 120"));
    f->SetValeur(37);
    c.Gestion->AppliquerSkin(f.get(), c.Numero);
    GalerieAttenteMontrer(*f);
    ok = c.Enregistrer(*f, QStringLiteral("attente_progression"), 0.45) && ok;
  }
  // The wait screen with its gauge and trace.
  {
    std::unique_ptr<TVmFichePatience> f(CreerFichePatienceFenetre(c.Skin, QStringLiteral("Patientez"),
                                                                  QString::fromUtf8("Vérification de la base"), true,
                                                                  true, true, false));
    f->SetValeur(60);
    for (int i = 1; i <= 6; ++i) f->AjouterTrace(QString::fromUtf8("Table %1 vérifiée\r\n").arg(i));
    c.Gestion->AppliquerSkin(f.get(), c.Numero);
    GalerieAttenteMontrer(*f);
    ok = c.Enregistrer(*f, QStringLiteral("fiche_patience"), 0.3) && ok;
  }
  // The connection dialog.
  {
    std::unique_ptr<TPasswordDlgSkinee> d(static_cast<TPasswordDlgSkinee*>(ClasseFiche<TPasswordDlgSkinee>()(nullptr)));
    d->Preparer(QStringLiteral("DUPONT"), QString(), false);
    c.Gestion->AppliquerSkin(d.get(), c.Numero);
    GalerieAttenteMontrer(*d);
    d->EditMotDePasse()->setText(QStringLiteral("secret"));
    QTest::qWait(20);
    ok = c.Enregistrer(*d, QStringLiteral("connexion"), 0.5) && ok;
  }
  return ok;
}

}  // namespace

ORB_PAGE_GALERIE("attente", GalerieAttentePage);
