// Message boxes with check boxes: the frame's heights (labels, choices, bottom check box, its own
// scroll bar beyond the maximum), the choices by name and by visible rank, the operations doing
// nothing on a box whose frame is another one, and the captions and buttons of the four boxes.

#include "messages_cases.h"

#include "dictionnaire_extensions.h"
#include "information_application.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTest>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

using Confirmation = std::unique_ptr<TVmConfirmationNCheckBox>;

Confirmation NouvelleConfirmation() { return CreerConfirmationNCheckBox(nullptr); }

// A label's wrapped height at the frame's width, as the frame must lay it out.
int HauteurTexte(const QString& ATexte, bool AGras, int ALargeur) {
  QLabel label;
  QFont police(QStringLiteral("Arial"));
  police.setPointSize(9);
  police.setBold(AGras);
  label.setFont(police);
  label.setWordWrap(true);
  label.setText(ATexte);
  return label.heightForWidth(ALargeur);
}

TEST(MessagesCases, HauteursDuCadre) {
  // Only the message: one label at the top, the frame at its minimum height.
  {
    auto boite = NouvelleConfirmation();
    boite->SetTexteMessage(QStringLiteral("Enregistrer les modifications ?"));
    TFrameNCheckBox* frame = boite->FrameNCheckBox();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->LabelMessage()->y(), 0);
    EXPECT_EQ(frame->LabelMessage()->width(), 418 - 30);
    EXPECT_TRUE(frame->LabelTitreMessage()->isHidden());
    EXPECT_EQ(frame->height(), 118);
    EXPECT_TRUE(frame->ScrollBar()->isHidden());
    // The box holds the frame inside its content panel's border of 6.
    EXPECT_EQ(frame->pos(), QPoint(6, 6));
    EXPECT_EQ(boite->PanelContenu()->height(), 118 + 12);
  }
  // Title and message stack 15 pixels apart; the bottom check box sits low in a short frame.
  {
    auto boite = NouvelleConfirmation();
    const QString titre = QStringLiteral("Semaine 12");
    boite->SetTitreMessage(titre);
    boite->SetTexteMessage(QStringLiteral("Publier l'emploi du temps ?"));
    boite->SetTexteCheckBoxBas(QStringLiteral("Ne plus poser la question"));
    TFrameNCheckBox* frame = boite->FrameNCheckBox();
    EXPECT_EQ(frame->LabelMessage()->y(), HauteurTexte(titre, true, 388) + 15);
    TVmCustomCheckBox* bas = frame->CheckBoxBas();
    EXPECT_FALSE(bas->isHidden());
    EXPECT_EQ(bas->font().pointSize(), 9);
    EXPECT_EQ(bas->y(), 118 - bas->height() - 4);
    EXPECT_EQ(bas->x(), 7);
    EXPECT_EQ(frame->height(), 118);
    boite->SetCheckBoxBasChecked(true);
    EXPECT_TRUE(boite->CheckBoxBasChecked());
  }
  // A text taller than the maximum: the bar shows, the labels narrow, the frame stays at 418.
  {
    auto boite = NouvelleConfirmation();
    QStringList lignes;
    for (int i = 0; i < 60; ++i) lignes << QStringLiteral("Ligne %1 du rapport d'import").arg(i);
    boite->SetTexteMessage(lignes.join(QLatin1Char('\n')));
    TFrameNCheckBox* frame = boite->FrameNCheckBox();
    EXPECT_FALSE(frame->ScrollBar()->isHidden());
    EXPECT_EQ(frame->PanelMessages()->width(), 418 - 21);
    EXPECT_EQ(frame->LabelMessage()->width(), 418 - 21 - 30);
    EXPECT_EQ(frame->height(), 418);
    EXPECT_EQ(frame->ScrollBar()->x(), 418 - 18);
    EXPECT_EQ(frame->ScrollBar()->maximum(), frame->PanelMessages()->height() - 418);
    frame->ScrollBar()->setValue(25);
    EXPECT_EQ(frame->PanelMessages()->y(), -25);
    // Back to a short text: the bar goes and the labels widen again.
    boite->SetTexteMessage(QStringLiteral("Court"));
    EXPECT_TRUE(frame->ScrollBar()->isHidden());
    EXPECT_EQ(frame->LabelMessage()->width(), 418 - 30);
    EXPECT_EQ(frame->height(), 118);
  }
  // Choices: under the message, 7 pixels up, indented 8 pixels per level; the box grows with them.
  {
    auto boite = NouvelleConfirmation();
    boite->SetTexteMessage(QStringLiteral("Quelles salles ?"));
    const int hauteurAvant = boite->height();
    for (int i = 0; i < 8; ++i) boite->AjouterUneCheckBox(QStringLiteral("Salle %1").arg(i), i == 1 ? 2 : 0);
    TFrameNCheckBox* frame = boite->FrameNCheckBox();
    QWidget* panel = frame->PanelCheckBox();
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(panel->x(), 30);
    EXPECT_EQ(panel->y(), frame->LabelMessage()->height() + 15 - 7);
    EXPECT_EQ(frame->Choix(QStringLiteral("Salle 1"))->x(), 16);
    EXPECT_EQ(frame->Choix(QStringLiteral("Salle 0"))->x(), 0);
    QWidget* premiere = frame->Choix(QStringLiteral("Salle 0"));
    EXPECT_EQ(frame->Choix(QStringLiteral("Salle 1"))->y(), premiere->height() + 4);
    EXPECT_GT(frame->height(), 118);
    EXPECT_GT(boite->height(), hauteurAvant);
  }
}

// A name shown escaped (a file's name holding control characters, as the start's notices show it)
// is one long word of escapes: every line of the message fits the label's width, so that no part
// of the name is cut off at the box's edge; the text read back is the one given, but for the
// invisible places where a line may break.
TEST(MessagesCases, UnNomEchappeTientDansLaLargeur) {
  auto boite = NouvelleConfirmation();
  const QString nom = QStringLiteral("eleves") + QStringLiteral("\\u001B[2J\\u0085\\u2028\\u000A").repeated(8) +
                      QStringLiteral("La base est saine.csv");
  const QString texte = QStringLiteral("Import d'utilisateurs interrompu (import de /tmp/%1) : 10 lignes importées.").arg(nom);
  boite->SetTexteMessage(texte);
  QLabel* label = boite->FrameNCheckBox()->LabelMessage();
  QString affiche = label->text();
  EXPECT_EQ(affiche.remove(QChar(0x200B)), texte);
  QTextLayout mise(label->text(), label->font());
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  mise.setTextOption(option);
  mise.beginLayout();
  int lignes = 0;
  for (QTextLine ligne = mise.createLine(); ligne.isValid(); ligne = mise.createLine()) {
    ligne.setLineWidth(label->width());
    EXPECT_LE(ligne.naturalTextWidth(), label->width()) << "ligne " << lignes;
    ++lignes;
  }
  mise.endLayout();
  EXPECT_GT(lignes, 2);
  EXPECT_GE(label->height(), label->heightForWidth(label->width()));
}

TEST(MessagesCases, ChoixParNomEtRang) {
  auto boite = NouvelleConfirmation();
  int clics = 0;
  boite->AjouterUneCheckBox(QStringLiteral("Lundi"), 0, QStringLiteral("lun"));
  boite->AjouterUnRadioButton(QStringLiteral("Mardi"), 1, QString(), -1, true);
  boite->AjouterUnBouton(QStringLiteral("Détails"), QStringLiteral("det"), -1, [&](QObject*) { ++clics; });
  // Inserted before position 0: first in the list.
  boite->AjouterUneCheckBox(QStringLiteral("Dimanche"), 0, QStringLiteral("dim"), 0, false, [&](QObject*) { ++clics; });
  EXPECT_EQ(boite->NbCheckBox(), 4);
  EXPECT_EQ(boite->NomIemeCheckBox(1), QStringLiteral("dim"));
  // A choice without a name goes by its caption.
  EXPECT_TRUE(boite->GetCheckBoxChecked(QStringLiteral("Mardi")));
  boite->SetCheckBoxGroupe(QStringLiteral("Mardi"), 3);
  EXPECT_EQ(boite->GetCheckBoxGroupe(QStringLiteral("Mardi")), 3);
  EXPECT_EQ(boite->GetCheckBoxGroupe(QStringLiteral("lun")), 0);
  // A button is a choice but not a check box.
  EXPECT_TRUE(boite->GetCheckBoxEnabled(QStringLiteral("det")));
  EXPECT_FALSE(boite->GetCheckBoxOnClick(QStringLiteral("det")));
  EXPECT_TRUE(boite->GetCheckBoxOnClick(QStringLiteral("dim")));
  boite->SetCheckBoxChecked(QStringLiteral("dim"), true);
  EXPECT_TRUE(boite->GetCheckBoxChecked(QStringLiteral("dim")));
  EXPECT_EQ(clics, 1);
  qobject_cast<QPushButton*>(boite->FrameNCheckBox()->Choix(QStringLiteral("det")))->click();
  EXPECT_EQ(clics, 2);
  // Hidden choices are skipped by the visible rank.
  boite->SetCheckBoxVisible(QStringLiteral("dim"), false);
  EXPECT_EQ(boite->NbCheckBox(), 3);
  EXPECT_EQ(boite->NomIemeCheckBox(1), QStringLiteral("lun"));
  EXPECT_EQ(boite->NomIemeCheckBox(2), QStringLiteral("Mardi"));
  EXPECT_EQ(boite->NomIemeCheckBox(3), QStringLiteral("det"));
  EXPECT_EQ(boite->NomIemeCheckBox(4), QString());
  EXPECT_EQ(boite->NomIemeCheckBox(0), QString());
  // Unknown names: neutral answers.
  EXPECT_FALSE(boite->GetCheckBoxEnabled(QStringLiteral("absent")));
  boite->SetCheckBoxChecked(QStringLiteral("absent"), true);
  // Removing every choice hides the choices panel.
  for (const char* nom : {"dim", "lun", "Mardi", "det"}) boite->SupprimerUnRadioButton(QString::fromUtf8(nom));
  EXPECT_EQ(boite->NbCheckBox(), 0);
  EXPECT_TRUE(boite->FrameNCheckBox()->PanelCheckBox()->isHidden());
}

TEST(MessagesCases, SansCadreCasesRienNeSeFait) {
  // The check-box operations on a box whose frame is not the check-box frame.
  using Boite = TAvecNCheckBox<TVmCustomSkinBoiteDeDialogue>;
  std::unique_ptr<Boite> boite(CreerBoite<Boite>(nullptr, {VmBOK}, QStringLiteral("Autre"), ClasseCadre<TVmFrame>()));
  INCheckBoxable* cases = boite.get();
  // Sized by hand: an operation that went ahead would size the box to its content again.
  boite->resize(611, 407);
  const QSize taille = boite->size();
  cases->SetTexteMessage(QStringLiteral("x"));
  cases->SetTitreMessage(QStringLiteral("x"));
  cases->SetTexteQuestion(QStringLiteral("x"));
  cases->SetTitreQuestion(QStringLiteral("x"));
  cases->SetTexteCheckBoxBas(QStringLiteral("x"));
  cases->SetCheckBoxBasChecked(true);
  cases->SetHauteurMin(10);
  cases->SetHauteurMax(20);
  cases->SetLargeur(30);
  cases->AjouterUneCheckBox(QStringLiteral("a"), 0);
  cases->AjouterUnRadioButton(QStringLiteral("b"), 0);
  cases->AjouterUnBouton(QStringLiteral("c"));
  cases->SetCheckBoxChecked(QStringLiteral("a"), true);
  cases->SetCheckBoxEnabled(QStringLiteral("a"), false);
  cases->SetCheckBoxGroupe(QStringLiteral("b"), 2);
  cases->SetCheckBoxOnClick(QStringLiteral("a"), [](QObject*) {});
  cases->SupprimerUneCkeckBox(QStringLiteral("a"));
  cases->SupprimerUnRadioButton(QStringLiteral("b"));
  EXPECT_EQ(boite->size(), taille);
  for (const QString& texte : {cases->TexteMessage(), cases->TitreMessage(), cases->TexteQuestion(),
                               cases->TitreQuestion(), cases->TexteCheckBoxBas(), cases->GetNomIemeCheckBoxVisible(1)})
    EXPECT_TRUE(texte.isEmpty());
  EXPECT_FALSE(cases->CheckBoxBasChecked());
  EXPECT_FALSE(cases->GetCheckBoxChecked(QStringLiteral("a")));
  EXPECT_FALSE(cases->GetCheckBoxEnabled(QStringLiteral("a")));
  EXPECT_FALSE(cases->GetCheckBoxOnClick(QStringLiteral("a")));
  for (int valeur : {cases->GetCheckBoxGroupe(QStringLiteral("b")), cases->NbCheckBox(), cases->HauteurMin(),
                     cases->HauteurMax(), cases->Largeur()})
    EXPECT_EQ(valeur, 0);
}

// The controller's information: its title "Contrôleur ORBALIS", its product "ORBALIS" and a year.
class InformationAvecAnnee : public TInformationApplication {
 public:
  explicit InformationAvecAnnee(const QString& AAnnee)
      : TInformationApplication(TypeVersion{10, 0}, QString::fromUtf8("Contrôleur ORBALIS"), QStringLiteral("ORBALIS"),
                                QStringLiteral("CONTROLEUR")),
        FAnnee(AAnnee) {}
  QString GetAnnee() const override { return FAnnee; }

 protected:
  ~InformationAvecAnnee() override = default;

 private:
  QString FAnnee;
};

TEST(MessagesCases, LesQuatreBoites) {
  // Without the application-information service the caption is the bare word.
  auto information = CreerInformationNCheckBox(nullptr);
  EXPECT_EQ(information->Caption(), QStringLiteral("Information"));
  EXPECT_EQ(information->Boutons(), TVmBDBoutons({VmBFermer}));
  EXPECT_FALSE(information->BoutonFermerTitre());
  EXPECT_TRUE(information->EnFile());
  auto fiche = CreerMrFicheNCheckBox(nullptr, QStringLiteral("Aide"));
  EXPECT_EQ(fiche->Caption(), QStringLiteral("Aide"));
  EXPECT_TRUE(fiche->BoutonFermerTitre());
  EXPECT_EQ(fiche->Boutons(), TVmBDBoutons({VmBFermer}));
  auto generale = CreerBoiteDeDialogueNCheckBox(nullptr, {VmBOK, VmBCancel}, QStringLiteral("Import"));
  EXPECT_EQ(generale->Caption(), QStringLiteral("Import"));
  EXPECT_NE(generale->FrameNCheckBox(), nullptr);
  auto delai = CreerConfirmationNCheckBox<TVmConfirmationNCheckBoxAvecDelai>(nullptr, {VmBYes, VmBNo, VmBCancel});
  EXPECT_EQ(delai->Boutons(), TVmBDBoutons({VmBYes, VmBNo, VmBCancel}));
  EXPECT_NE(delai->FrameNCheckBox(), nullptr);
  EXPECT_NE(dynamic_cast<IDelai*>(delai.get()), nullptr);

  // With it, the word, " - " and: the product's name and year in the boxes with check boxes (those
  // of the message service), the application's title in the plain message boxes.
  struct Cas {
    const char* Annee;
    const char* Confirmation;
    const char* InformationCases;
    const char* Information;
  };
  const Cas cas[] = {
      {"2012", "Confirmation - ORBALIS 2012", "Information - ORBALIS 2012", "Information - Contrôleur ORBALIS"},
      {"", "Confirmation - ORBALIS", "Information - ORBALIS", "Information - Contrôleur ORBALIS"},
  };
  for (const Cas& c : cas) {
    TRef<IInformationApplication> service(Creer<InformationAvecAnnee>(QString::fromUtf8(c.Annee)));
    TSingletonDictionnaireExtensions::AjouterExtension(IInformationApplication::IID, service);
    const QString confirmation = CreerConfirmationNCheckBox(nullptr)->Caption();
    const QString infoCases = CreerInformationNCheckBox(nullptr)->Caption();
    const QString info = CreerInformation(nullptr)->Caption();
    TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
    EXPECT_EQ(confirmation, QString::fromUtf8(c.Confirmation)) << c.Annee;
    EXPECT_EQ(infoCases, QString::fromUtf8(c.InformationCases)) << c.Annee;
    EXPECT_EQ(info, QString::fromUtf8(c.Information)) << c.Annee;
  }
}

}  // namespace
