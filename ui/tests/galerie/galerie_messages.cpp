// The gallery's page of the message boxes with check boxes: the confirmation with its four texts,
// choices and bottom check box, the information, the picture box, a general box whose text needs
// the frame's own scroll bar, and a box with a delay.

#include "galerie.h"

#include "gestion_skin.h"
#include "messages_cases.h"

#include <QApplication>
#include <QTest>

#include <cstdio>

namespace {

// Skins, shows and activates the box, then waits 50 ms before the grab and hides it afterwards; if
// the box is not exposed, this is only logged, and the answer is the result of the save.
bool GalerieMessagesMontrer(const ContexteGalerie& c, TVmCustomBoiteDeDialogue& ABoite, const char* ANom,
                            double APart) {
  c.Gestion->AppliquerSkin(&ABoite, c.Numero);
  ABoite.show();
  if (!QTest::qWaitForWindowExposed(&ABoite)) std::fprintf(stderr, "fenêtre non exposée\n");
  QApplication::setActiveWindow(&ABoite);
  QTest::qWait(50);
  const bool ok = c.Enregistrer(ABoite, QString::fromLatin1(ANom), APart);
  ABoite.hide();
  return ok;
}

// Saves five boxes, each of which must show at least 15 % of the set's colours; one failed save
// makes the answer false, but the other boxes are still saved.
bool GalerieMessagesPage(const ContexteGalerie& c) {
  bool ok = true;
  {
    // A confirmation with Yes, No and Cancel buttons.
    auto boite = CreerConfirmationNCheckBox(nullptr, {VmBYes, VmBNo, VmBCancel}, c.Skin);
    boite->SetTitreMessage(QString::fromUtf8("Semaine 12 : emploi du temps modifié"));
    boite->SetTexteMessage(QString::fromUtf8("Trois cours ont changé de salle depuis la dernière publication."));
    boite->SetTitreQuestion(QStringLiteral("Publication"));
    boite->SetTexteQuestion(QString::fromUtf8("Publier maintenant pour les groupes suivants ?"));
    // The two check boxes pass 0 and the two radio buttons 1 as their second argument; the first
    // of each pair also passes -1 and true.
    boite->AjouterUneCheckBox(QStringLiteral("Terminale S1"), 0, QStringLiteral("ts1"), -1, true);
    boite->AjouterUneCheckBox(QStringLiteral("Terminale S2"), 0, QStringLiteral("ts2"));
    boite->AjouterUnRadioButton(QString::fromUtf8("Prévenir par courriel"), 1, QStringLiteral("mail"), -1, true);
    boite->AjouterUnRadioButton(QStringLiteral("Ne pas prévenir"), 1, QStringLiteral("rien"));
    boite->AjouterUnBouton(QString::fromUtf8("Détails…"), QStringLiteral("details"));
    // The check box placed below the choices.
    boite->SetTexteCheckBoxBas(QStringLiteral("Ne plus poser la question"));
    ok = GalerieMessagesMontrer(c, *boite, "messages_confirmation", 0.15) && ok;
  }
  {
    auto boite = CreerInformationNCheckBox(nullptr, c.Skin);
    boite->SetTitreMessage(QStringLiteral("Import"));
    boite->SetTexteMessage(QString::fromUtf8("L'import des professeurs est terminé : 42 fiches créées."));
    ok = GalerieMessagesMontrer(c, *boite, "messages_information", 0.15) && ok;
  }
  {
    auto boite = CreerMrFicheNCheckBox(nullptr, QStringLiteral("Aide"), c.Skin);
    boite->SetTexteMessage(QString::fromUtf8("Cliquez sur une salle pour voir ses réservations."));
    ok = GalerieMessagesMontrer(c, *boite, "messages_mrfiche", 0.15) && ok;
  }
  {
    auto boite = CreerBoiteDeDialogueNCheckBox(nullptr, {VmBOK, VmBCancel}, QStringLiteral("Rapport"), c.Skin);
    QStringList lignes;
    for (int i = 1; i <= 40; ++i) lignes << QString::fromUtf8("Ligne %1 : cours de mathématiques déplacé en salle B%2").arg(i).arg(i + 10);
    boite->SetTexteMessage(lignes.join(QLatin1Char('\n')));
    ok = GalerieMessagesMontrer(c, *boite, "messages_defilement", 0.15) && ok;
  }
  {
    // The template argument picks the box variant that has a delay; its delay is set to 0.
    auto boite = CreerConfirmationNCheckBox<TVmConfirmationNCheckBoxAvecDelai>(nullptr, {VmBYes, VmBNo}, c.Skin);
    boite->SetTexteMessage(QString::fromUtf8("La sauvegarde commence dans quelques secondes."));
    boite->SetDelai(0);
    ok = GalerieMessagesMontrer(c, *boite, "messages_delai", 0.15) && ok;
  }
  return ok;
}

ORB_PAGE_GALERIE("messages", GalerieMessagesPage);

}  // namespace
