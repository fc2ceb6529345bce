// The dialog-text editors and service: titles read from the form text syntax, the kind of dialog
// falling back to a possible one, descriptions read from resources into real dialogs that answer
// the closing button's result, and a bounded reading of malformed descriptions.

#include "impression_qt_essai.h"
#include "texte_editeurs.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

TEST(TexteEditeurs, TitreDuTexteDeLaFiche) {
  struct Cas {
    QString texte;
    QString titre;
  };
  // The shared header puts another property before Titre, so the title must be found past the
  // first property line.
  const QString debut = QStringLiteral("object E: TVmTraductionEditeur\r\n  Left = 0\r\n");
  // A title made of quoted runs and #code characters is joined into one string, a leading space
  // inside the quotes is dropped, and a bare LF line end is accepted. A '+' continuation, a
  // doubled quote, a malformed #x code, an unterminated quote, no Titre at all, or a Titre
  // indented deeper than the object's own two-space properties all give an empty title.
  const Cas cas[] = {
      {debut + QStringLiteral("  Titre = 'R'#233'sultat'\r\n  Aide.Possible = True\r\n"), QStringLiteral("Résultat")},
      {debut + QStringLiteral("  Titre = 'Simple'\r\nend\r\n"), QStringLiteral("Simple")},
      {debut + QStringLiteral("  Titre = ' Espace en t\u00eate'\r\n"), QStringLiteral("Espace en tête")},
      {debut + QStringLiteral("  Titre = 'A'#233#232'B'\n"), QStringLiteral("AéèB")},
      {debut + QStringLiteral("  Titre = 'Fin'#33\r\n"), QStringLiteral("Fin!")},
      {debut + QStringLiteral("  Titre = 'Long titre ' +\r\n    'suite'\r\n"), QString()},
      {debut + QStringLiteral("  Titre = 'l''aide'\r\n"), QString()},
      {debut + QStringLiteral("  Titre = 'A'#x'\r\n"), QString()},
      {debut + QStringLiteral("  Titre = 'pas de fin\r\n"), QString()},
      {debut + QStringLiteral("  Aide.Possible = True\r\n"), QString()},
      {debut + QStringLiteral("    Titre = 'Trop loin'\r\n"), QString()},
  };
  // On a mismatch the raw input is printed, so the failing case can be told apart.
  for (const Cas& c : cas) EXPECT_EQ(ExtraireTitreFiche(c.texte), c.titre) << c.texte.toStdString();
}

TEST(TexteEditeurs, LeServiceLitLesTitresDesRessources) {
  TRef<TMonsieurFiche> service(Creer<TMonsieurFiche>());
  struct Cas {
    QString nom;
    QString titre;
  };
  for (const Cas& c : {Cas{QStringLiteral("EssaiAide"), QStringLiteral("Résultat")},
                       Cas{QStringLiteral("EssaiConfirmation"), QStringLiteral("Confirmer")},
                       Cas{QStringLiteral("Inconnue"), QString()}, Cas{QStringLiteral("../DFM/EssaiAide"), QString()},
                       Cas{QString(), QString()}}) {
    // Prefilled so each case shows that both getters overwrite the output even when no resource
    // matches, as for an unknown name, a relative path or an empty name.
    QString titre = QStringLiteral("ancien");
    service->GetTitreFiche(c.nom, titre);
    EXPECT_EQ(titre, c.titre) << c.nom.toStdString();
    service->GetTitreFiche2(c.nom, titre);
    EXPECT_EQ(titre, c.titre) << c.nom.toStdString();
  }
  // With no matching description, AfficherFiche answers 0, which differs from the button results 1
  // and 2 checked further down.
  EXPECT_EQ(service->AfficherFiche(QString()), 0);
  EXPECT_EQ(service->AfficherFiche(QStringLiteral("Inconnue")), 0);
}

TEST(TexteEditeurs, UnTypeImpossibleDonneLePremierPossible) {
  // A fresh editor starts in VmAide, with its dialog embedded as a child named BoiteDialogue.
  std::unique_ptr<TVmTraductionEditeur> editeur(TVmTraductionEditeur::Creer(nullptr));
  EXPECT_EQ(editeur->TypeCourant(), VmAide);
  EXPECT_NE(dynamic_cast<TVmMrFicheEditeur*>(editeur->Boite()), nullptr);
  EXPECT_EQ(editeur->Boite()->objectName(), QStringLiteral("BoiteDialogue"));
  EXPECT_TRUE(editeur->Boite()->Incorpore);
  EXPECT_EQ(editeur->Boite()->parentWidget(), editeur.get());
  // The title is set before the switch, so the check below shows it carried into the newly built
  // box.
  editeur->SetTitre(QStringLiteral("Titre"));
  // VmBoite is not yet marked possible, so the request falls back and the kind stays VmAide.
  editeur->SetTypeCourant(VmBoite);
  EXPECT_EQ(editeur->TypeCourant(), VmAide);
  editeur->SetPossible(VmBoite, {true, {VmBFermer, VmBOK}});
  editeur->SetTypeCourant(VmBoite);
  EXPECT_EQ(editeur->TypeCourant(), VmBoite);
  ASSERT_NE(editeur->Boite(), nullptr);
  EXPECT_EQ(editeur->Boite()->Caption(), QStringLiteral("Titre"));
  EXPECT_EQ(editeur->Boite()->Boutons(), TVmBDBoutons({VmBFermer, VmBOK}));
  // Changing the allowed buttons of the current kind shows in the box without another
  // SetTypeCourant call.
  editeur->SetPossible(VmBoite, {true, {VmBCancel}});
  EXPECT_EQ(editeur->Boite()->Boutons(), TVmBDBoutons({VmBCancel}));
  // Neither kind possible any more: the bare frame.
  editeur->SetPossible(VmAide, {false, {}});
  editeur->SetPossible(VmBoite, {false, {}});
  EXPECT_EQ(editeur->TypeCourant(), VmAucun);
  EXPECT_EQ(editeur->Boite(), nullptr);
  // Even with no dialog the frame remains, and it stays owned by the editor.
  ASSERT_NE(editeur->Cadre(), nullptr);
  EXPECT_TRUE(editeur->Cadre()->PossedeParEditeur);
}

// In design mode, text typed into the title edit and the frame's rich text must survive the switch
// to VmBoite, and the frame takes the new kind while keeping the mode.
TEST(TexteEditeurs, LeTexteEtLeTitreSuiventLeChangementDeType) {
  std::unique_ptr<TVmTraductionEditeur> editeur(TVmTraductionEditeur::Creer(nullptr));
  editeur->SetMode(VmMConception);
  auto* fiche = dynamic_cast<TVmMrFicheEditeur*>(editeur->Boite());
  ASSERT_NE(fiche, nullptr);
  ASSERT_NE(fiche->EditTitre(), nullptr);
  fiche->EditTitre()->setText(QStringLiteral("Tapé dans la bande"));
  // RTF group markup is read as plain text, so {\b saisi} contributes just "saisi".
  editeur->Cadre()->SetRTFText("{\\rtf1 Texte {\\b saisi}}");
  editeur->SetPossible(VmBoite, {true, {VmBFermer}});
  editeur->SetTypeCourant(VmBoite);
  EXPECT_EQ(editeur->Titre(), QStringLiteral("Tapé dans la bande"));
  EXPECT_EQ(editeur->Boite()->Caption(), QStringLiteral("Tapé dans la bande"));
  EXPECT_EQ(editeur->Cadre()->Editeur()->toPlainText(), QStringLiteral("Texte saisi"));
  EXPECT_EQ(editeur->Cadre()->TypeEditeur(), VmBoite);
  EXPECT_EQ(editeur->Cadre()->Mode(), VmMConception);
}

TEST(TexteEditeurs, LeTitreSeTapeDansLaBande) {
  // A standalone form starts in visualisation mode, where no title edit exists.
  std::unique_ptr<TVmMrFicheEditeur> fiche = TVmMrFicheEditeur::Creer(nullptr, VmMVisualisation, nullptr);
  fiche->SetCaption(QStringLiteral("Avant"));
  EXPECT_EQ(fiche->EditTitre(), nullptr);
  fiche->SetMode(VmMConception);
  ASSERT_NE(fiche->EditTitre(), nullptr);
  EXPECT_EQ(fiche->EditTitre()->text(), QStringLiteral("Avant"));
  // The edit starts at (24, 2), leaves at least 32 pixels of the bar's width unused, and is 2
  // pixels shorter than the bar.
  const QRect g = fiche->EditTitre()->geometry();
  EXPECT_EQ(g.topLeft(), QPoint(24, 2));
  EXPECT_LE(g.width(), fiche->BarreDeTitre()->width() - 32);
  EXPECT_EQ(g.height(), fiche->BarreDeTitre()->height() - 2);
  // Typing into the edit updates Caption at once; leaving design mode removes the edit but keeps
  // the typed caption.
  fiche->EditTitre()->setText(QStringLiteral("Après"));
  EXPECT_EQ(fiche->Caption(), QStringLiteral("Après"));
  fiche->SetMode(VmMVisualisation);
  EXPECT_EQ(fiche->EditTitre(), nullptr);
  EXPECT_EQ(fiche->Caption(), QStringLiteral("Après"));
  EXPECT_EQ(fiche->CadreEditeur()->TypeEditeur(), VmAide);
}

// Presses a button of the box on screen once its modal loop runs.
void PresserQuandAffiche(TVmBDBouton ABouton) {
  // The timer fires after 50 ms inside the modal loop that AfficherFiche runs, so the active modal
  // widget is the dialog just shown.
  QTimer::singleShot(50, [ABouton] {
    auto* boite = dynamic_cast<TVmCustomBoiteDeDialogue*>(QApplication::activeModalWidget());
    ASSERT_NE(boite, nullptr);
    EXPECT_EQ(boite->objectName(), QStringLiteral("BoiteDialogue"));
    boite->CliquerBouton(ABouton);
  });
}

// The closing button decides the result: Fermer and OK answer 1, and Cancel answers 2.
TEST(TexteEditeurs, AfficherFicheRendLeResultatDuBouton) {
  TRef<TMonsieurFiche> service(Creer<TMonsieurFiche>());
  struct Cas {
    QString nom;
    TVmBDBouton bouton;
    int resultat;
  };
  for (const Cas& c :
       {Cas{QStringLiteral("EssaiAide"), VmBFermer, 1}, Cas{QStringLiteral("EssaiConfirmation"), VmBOK, 1},
        Cas{QStringLiteral("EssaiConfirmation"), VmBCancel, 2}}) {
    // Armed before the call, because AfficherFiche only returns once a button has closed the
    // dialog.
    PresserQuandAffiche(c.bouton);
    EXPECT_EQ(service->AfficherFiche(c.nom), c.resultat) << c.nom.toStdString();
  }
  // Afterwards no top-level widget named BoiteDialogue may remain, so each shown dialog is gone
  // once its result is returned.
  const QWidgetList fenetres = QApplication::topLevelWidgets();
  EXPECT_EQ(std::count_if(fenetres.begin(), fenetres.end(),
                          [](QWidget* w) { return w->objectName() == QLatin1String("BoiteDialogue"); }),
            0);
}

TEST(TexteEditeurs, UneDescriptionLueConstruitSonDialogue) {
  std::unique_ptr<TVmTraductionEditeur> editeur(TVmTraductionEditeur::Creer(nullptr));
  QString erreur;
  // Loading EssaiAide sets the kind, title, page width and text from the resource.
  ASSERT_TRUE(editeur->ChargerDepuisRessource(QStringLiteral("EssaiAide"), &erreur)) << erreur.toStdString();
  EXPECT_EQ(editeur->TypeCourant(), VmAide);
  EXPECT_EQ(editeur->Titre(), QStringLiteral("Résultat"));
  EXPECT_EQ(editeur->Header().LargeurPage, 4500);
  EXPECT_EQ(editeur->Cadre()->Editeur()->toPlainText(), QStringLiteral("Aide de l'essai : résultat.\nle site"));
  // The page sets the dialog's client size.
  EXPECT_EQ(editeur->LargeurEditeur(), 4500 * 96 / 1440);
  EXPECT_EQ(editeur->HauteurEditeur(), 1500 * 96 / 1440);
  // A second load on the same editor replaces the kind and gives a TVmConfirmation box with Cancel
  // and OK.
  ASSERT_TRUE(editeur->ChargerDepuisRessource(QStringLiteral("EssaiConfirmation"), &erreur)) << erreur.toStdString();
  EXPECT_EQ(editeur->TypeCourant(), VmConfirmation);
  EXPECT_NE(dynamic_cast<TVmConfirmation*>(editeur->Boite()), nullptr);
  EXPECT_EQ(editeur->Boite()->Boutons(), TVmBDBoutons({VmBCancel, VmBOK}));
  EXPECT_EQ(editeur->Cadre()->Editeur()->toPlainText(), QStringLiteral("Continuer ?"));
}

TEST(TexteEditeurs, DescriptionsMalformeesRefusees) {
  // The valid EssaiAide description is the base for the trailing-object case and for the
  // truncation and damage loops.
  const std::optional<QString> modele = LireRessourceDfm(QStringLiteral("EssaiAide"));
  ASSERT_TRUE(modele);
  struct Cas {
    const char* nom;
    QString texte;
  };
  // Each case must fail with a non-empty error: a wrong class, an unknown property, an unknown
  // enumeration value, an unknown button, a size too large, no closing end, 5000 nested
  // parentheses, or a second object after a complete one.
  const Cas cas[] = {
      {"classe", QStringLiteral("object A: TAutre\r\nend\r\n")},
      {"propriété", QStringLiteral("object A: TVmTraductionEditeur\r\n  Inconnue = 1\r\nend\r\n")},
      {"valeur", QStringLiteral("object A: TVmTraductionEditeur\r\n  TypeCourant = VmPersonne\r\nend\r\n")},
      {"bouton", QStringLiteral("object A: TVmTraductionEditeur\r\n  Aide.Boutons = [VmBRien]\r\nend\r\n")},
      {"taille", QStringLiteral("object A: TVmTraductionEditeur\r\n  LargeurEditeur = 99999999999\r\nend\r\n")},
      {"fin", QStringLiteral("object A: TVmTraductionEditeur\r\n  Titre = 'x'\r\n")},
      {"profondeur", QStringLiteral("object A: TVmTraductionEditeur\r\n  X = ") + QString(5000, u'(') +
                         QString(5000, u')') + QStringLiteral("\r\nend\r\n")},
      {"suite", *modele + QStringLiteral("object B: TVmTraductionEditeur\r\nend\r\n")},
  };
  for (const Cas& c : cas) {
    // A fresh editor per case, so no refused description leaves state behind for the next.
    std::unique_ptr<TVmTraductionEditeur> editeur(TVmTraductionEditeur::Creer(nullptr));
    QString erreur;
    EXPECT_FALSE(editeur->ChargerDepuisTexte(c.texte, &erreur)) << c.nom;
    EXPECT_FALSE(erreur.isEmpty()) << c.nom;
  }
  // Truncated anywhere or damaged, the description is refused or read, never a crash.
  for (qsizetype n = 0; n < modele->size(); n += 3) {
    // Every prefix whose length is a multiple of 3, starting from empty, is fed to both readers;
    // the results are ignored, and only returning without a crash counts.
    TTexteObjetDfm objet;
    LireTexteDfm(modele->left(n), objet);
    ExtraireTitreFiche(modele->left(n));
  }
  // The fixed seed 53 gives the same 2000 damaged variants on each run.
  QRandomGenerator aleas(53);
  const QString speciaux = QStringLiteral("'#+=[](){}<>,: \r\n0123456789");
  for (int essai = 0; essai < 2000; ++essai) {
    QString abime = *modele;
    // Six positions are overwritten with characters from the syntax itself (quotes, #, +,
    // brackets, separators, line ends and digits), so the damage lands on what the reader parses.
    for (int k = 0; k < 6; ++k) abime[aleas.bounded(int(abime.size()))] = speciaux[aleas.bounded(int(speciaux.size()))];
    TTexteObjetDfm objet;
    LireTexteDfm(abime, objet);
    ExtraireTitreFiche(abime);
  }
}

}  // namespace
