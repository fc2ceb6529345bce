// The gallery page of the rich text: a help sheet read from a description, shown and being written
// (title edit on the band, scroll bars), and a confirmation whose text is a table.

#include "galerie.h"

#include "gestion_skin.h"
#include "texte_editeurs.h"

#include <QApplication>
#include <QTest>

#include <cstdio>
#include <memory>

namespace {

// The help text covers centred, left and right paragraphs, bold, italic, underlined and coloured
// runs, and a field. One picture therefore shows alignment, styles, the colour table and fields.
const QByteArray TexteGalerieAide =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil Arial;}}"
    "{\\colortbl;\\red128\\green0\\blue0;\\red0\\green0\\blue160;}"
    "\\pard\\qc\\fs28 {\\b R\\'e9sultat de l'import}\\par"
    "\\pard\\ql\\fs20 Les {\\i utilisateurs} ont \\'e9t\\'e9 {\\ul ajout\\'e9s} \\'e0 la base ; "
    "{\\cf1\\b 3 erreurs} sont d\\'e9taill\\'e9es dans le journal.\\par "
    "Voir {\\field{\\*\\fldinst{HYPERLINK \"https://exemple.fr/aide\"}}{\\fldrslt{\\cf2\\ul la page d'aide}}}.\\par"
    "\\pard\\qr\\fs16 Texte align\\'e9 \\'e0 droite\\par}";

// Three table rows of two cells each, with cell edges at 1800 and 3600 twips, so the
// confirmation's text is a table whose first row is bold.
const QByteArray TexteGalerieTable =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Arial;}}\\fs20 Remplacer ces salles ?\\par"
    "\\trowd\\cellx1800\\cellx3600\\pard\\intbl{\\b Salle}\\cell{\\b Capacit\\'e9}\\cell\\row"
    "\\trowd\\cellx1800\\cellx3600\\pard\\intbl A 101\\cell 30\\cell\\row"
    "\\trowd\\cellx1800\\cellx3600\\pard\\intbl B 204\\cell 120\\cell\\row\\pard fin}";

// Builds thirty numbered paragraphs, closed by the final brace, so that the text in writing mode
// is long enough to scroll.
QByteArray TexteGalerieLong() {
  QByteArray t = "{\\rtf1\\deff0{\\fonttbl{\\f0\\fnil Arial;}}\\fs20 ";
  for (int i = 1; i <= 30; ++i) t += "Paragraphe " + QByteArray::number(i) + " du texte en cours d'\\'e9criture.\\par ";
  return t + '}';
}

// Skins, shows and grabs the editor's dialog box, then hides it so the same editor can be shown
// again after a change of mode. It returns false when the editor has no box. A window that is not
// exposed is only reported on stderr, and the grab still goes ahead.
bool GalerieTexteMontrer(const ContexteGalerie& c, TVmTraductionEditeur& AEditeur, const QString& ANom) {
  TVmCustomBoiteDeDialogue* boite = AEditeur.Boite();
  if (!boite) return false;
  c.Gestion->AppliquerSkin(boite, c.Numero);
  boite->show();
  if (!QTest::qWaitForWindowExposed(boite)) std::fprintf(stderr, "fenêtre non exposée\n");
  // The box is made the active window and given 50 ms, so it paints in its active look before the
  // grab.
  QApplication::setActiveWindow(boite);
  QTest::qWait(50);
  const bool ok = c.Enregistrer(*boite, ANom, 0.15);
  boite->hide();
  return ok;
}

bool PageGalerieTexte(const ContexteGalerie& c) {
  bool ok = true;
  {
    std::unique_ptr<TVmTraductionEditeur> editeur(TVmTraductionEditeur::Creer(nullptr, true, c.Skin));
    editeur->SetTitre(QString::fromUtf8("Résultat de l'import"));
    TTexteEntetePage page;
    page.Unite = TexteUnitePixels;
    page.LargeurPage = 360 * 15;
    page.HauteurPage = 130 * 15;
    editeur->SetHeader(page);
    editeur->SetTexteRiche(TexteGalerieAide);
    // The call is the left operand of &&, so every picture is taken even after an earlier one has
    // failed, and ok still keeps that failure.
    ok = GalerieTexteMontrer(c, *editeur, QStringLiteral("texte_aide")) && ok;

    // Being written: the title on the band is an edit, a long text scrolls.
    editeur->SetMode(VmMConception);
    editeur->SetTexteRiche(TexteGalerieLong());
    ok = GalerieTexteMontrer(c, *editeur, QStringLiteral("texte_conception")) && ok;
  }
  {
    // A second editor set to the confirmation type, with Cancel and OK as its buttons. Its page
    // header sets sizes but no unit.
    std::unique_ptr<TVmTraductionEditeur> editeur(TVmTraductionEditeur::Creer(nullptr, true, c.Skin));
    editeur->SetPossible(VmConfirmation, {true, {VmBCancel, VmBOK}});
    editeur->SetTypeCourant(VmConfirmation);
    TTexteEntetePage page;
    page.LargeurPage = 320 * 15;
    page.HauteurPage = 110 * 15;
    editeur->SetHeader(page);
    editeur->SetTexteRiche(TexteGalerieTable);
    ok = GalerieTexteMontrer(c, *editeur, QStringLiteral("texte_confirmation")) && ok;
  }
  return ok;
}

ORB_PAGE_GALERIE("texte", PageGalerieTexte);

}  // namespace
