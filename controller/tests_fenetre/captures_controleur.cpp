// Draws the controller's screens into PNG pictures (build/controller/captures) under the display it
// is given, for people to look at: the about box.

#include "chaines_controleur.h"
#include "dictionnaire_extensions.h"
#include "fenetre_a_propos.h"
#include "gestion_skin.h"
#include "jeux_couleurs.h"
#include "module_ui.h"
#include "noyau_information.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include <cstdio>

namespace {
bool EnregistrerCapture(QWidget& AFenetre, const QString& ADossier, const QString& ANom) {
  AFenetre.show();
  if (!QTest::qWaitForWindowExposed(&AFenetre)) std::fprintf(stderr, "fenêtre non exposée\n");
  QTest::qWait(50);
  const bool ok = AFenetre.grab().toImage().save(QDir(ADossier).filePath(ANom + QStringLiteral(".png")));
  std::printf("%s %s\n", qPrintable(ANom), ok ? "ok" : "ECHEC");
  AFenetre.hide();
  return ok;
}
}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: captures_controleur <dossier du fichier de skin> <dossier de sortie>\n");
    return 2;
  }
  EnregistrerModulesControleur();
  EnregistrerModuleUI();
  DeclarerChainesFenetreControleur();
  const QString sortie = QString::fromLocal8Bit(argv[2]);
  QDir().mkpath(sortie);
  TRef<TGestionSkinOb> gestion(
      Creer<TGestionSkinOb>(QStringLiteral("RuRova2012.skn"), nullptr, QString::fromLocal8Bit(argv[1])));
  TJeuxCouleurs jeu;
  gestion->ChercherJeuCouleurs(QStringLiteral("Banquise"), jeu);
  gestion->SetJeuCouleursNumero(0, jeu);
  gestion->ChercherJeuCouleurs(QStringLiteral("Souris"), jeu);
  gestion->SetJeuCouleursNumero(1, jeu);
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionSkin::IID, TRef<IInterface>(static_cast<IGestionSkin*>(gestion.get())));
  TSingletonDictionnaireExtensions::AjouterExtension(
      IInformationApplication::IID,
      TRef<IInterface>(static_cast<IInformationApplication*>(
          Creer<TInformationApplicationOb>(QStringLiteral("CONTROLEUR"), 5, QStringLiteral("Ob")))));
  bool ok = true;
  {
    std::unique_ptr<QWidget> boite(gestion->CreerFiche(ClasseFiche<TAboutBox>(), nullptr, 1));
    ok = EnregistrerCapture(*boite, sortie, QStringLiteral("a_propos")) && ok;
  }
  TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionSkin::IID);
  return ok ? 0 : 1;
}
