/*
 * Implements the selection list: a model (TModeleSelec) and the frame widget (TListeSelec) that
 * shows it through a skinned list. The model keeps the element count and two explicit sets,
 * Selection and Deselection, layered over the provider's default state for each row. It also keeps
 * column ranks, widths, sort columns and layout heights. The frame rebuilds the grid's columns and
 * rows in Reconstruire, draws every cell through callbacks into the TContenuSelec provider, and
 * turns the inner list's keys and mouse events into Clic, Touche and drag-to-delete. It reports
 * selection changes, validations and wanted sizes to its IContainerListeSelec. Nearly every call
 * into the provider goes through Proteger, so a throwing provider cannot unwind through the
 * widget's event handling.
 */
#include "selec_liste.h"

#include "comparaison_textes.h"
#include "fantome.h"
#include "hint.h"
#include "jeux_couleurs.h"
#include "objets/objet_serialisable.h"

#include <algorithm>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QWheelEvent>

#include <cmath>

// Registers the frame's two resource strings with the string catalogue so they can be read with
// LireChaine.
void DeclarerChainesListeSelec() {
  TCatalogueChaines::Declarer({&VmListeSelec_RS_Nouveau, &VmListeSelec_RS_LabelPar});
}

// A negative row is a title (group) row and gets the group text. Otherwise the read-only flag is
// computed first because GetTexte takes it by reference and may change it.
void TContenuSelec::GetHint(TListeSelec* L, int AColonne, QString& ATexte, int ALigne) {
  if (ALigne < 0) {
    GetTexteGroupe(L, AColonne, ATexte);
    return;
  }
  bool lecture = LectureSeule(L, ALigne);
  GetTexte(L, AColonne, ATexte, lecture, ALigne);
}

// A null list or an out-of-range row yields an empty text instead of an indexing error.
void TContenuSelecStrings::GetTexte(TListeSelec*, int, QString& ATexte, bool&, int ALigne) {
  ATexte = FLignes != nullptr && ALigne >= 0 && ALigne < FLignes->size() ? FLignes->at(ALigne) : QString();
}

// ---- the model ---------------------------------------------------------------------------------

int TModeleSelec::EtatLigne(int ALigne) const {
  // The explicit sets win over the provider's default: Selection gives 1, Deselection gives 0, and
  // only a row in neither set shows EtatParDefaut. A negative row stands for the title check and
  // reads the cached global state.
  if (ALigne < 0) return EtatGlobalCourant;
  if (Selection.Contains(ALigne)) return 1;
  if (Deselection.Contains(ALigne)) return 0;
  return Contenu ? Contenu->EtatParDefaut(Liste, ALigne) : 0;
}

// Unchecks every other row showing 1 or 2 that the provider declares incompatible with ALigne.
// Each incompatible row costs one Compatibles call, so the pass is linear in Nombre.
void TModeleSelec::DecocherIncompatibles(int ALigne) {
  if (Contenu == nullptr) return;
  for (int autre = 0; autre < Nombre; ++autre) {
    if (autre == ALigne) continue;
    const int etat = EtatLigne(autre);
    if (etat != 1 && etat != 2) continue;
    if (Contenu->Compatibles(Liste, ALigne, autre)) continue;
    // A row whose default is not 0 would fall back to its checked default if it were only removed
    // from Selection, so it needs an explicit Deselection to read as 0.
    if (Contenu->EtatParDefaut(Liste, autre) != 0) {
      Selection.Remove(autre);
      Deselection.Add(autre);
    } else {
      Selection.Remove(autre);
    }
    if (Redessiner) Redessiner(autre);
  }
}

// Cycles a row through its states by moving it between the explicit sets. Trace with default 1:
// the row is in no set, so s is 1 and it goes into Deselection (0). The next toggle takes it out
// of Deselection (s is 0) and leaves it in neither set, back to 1. With default 2, the cycle is 2,
// then 1 (Selection), then 0 (Deselection), then 2 again.
void TModeleSelec::BasculerCoche(int ALigne, bool APropager) {
  if (Contenu == nullptr || ALigne < 0 || ALigne >= Nombre) return;
  const int d = Contenu->EtatParDefaut(Liste, ALigne);
  int s;
  // Remove both tests and takes the row out of its set. At this point the row is in neither set,
  // and the branches below decide where it goes back.
  if (Selection.Remove(ALigne)) {
    s = 1;
  } else if (Deselection.Remove(ALigne)) {
    s = 0;
  } else {
    s = d;
  }
  bool devientCoche = false;
  // The sets only produce 1 or 0, so s is 3 only through the default. Such a row cannot be
  // toggled, and nothing is notified.
  if (s == 3) {
    // A row checked by default in state 3 keeps it.
    return;
  }
  if (s == 1) {
    if (d != 0) Deselection.Add(ALigne);
  } else if (s == 2 || (s == 0 && d == 0)) {
    Selection.Add(ALigne);
    devientCoche = true;
    if (APropager) DecocherIncompatibles(ALigne);
  } else {
    // s = 0 with a default other than 0: the row was explicitly unselected; it takes its default.
    devientCoche = true;
    if (APropager) DecocherIncompatibles(ALigne);
  }
  // The provider's answer decides the repaint: a nonzero value asks for a full refresh (mode 1),
  // but only while propagating. Otherwise only this row is redrawn.
  const uint8_t rafraichir = Contenu->SurChangementSelection(Liste, devientCoche, Selection, Deselection);
  // The global state is read again after every toggle so the title check follows the rows.
  EtatGlobalCourant = Contenu->EtatGlobal(Liste);
  if (SelectionNotifiee) SelectionNotifiee();
  if (APropager && rafraichir != 0 && Rafraichir)
    Rafraichir(1);
  else if (Redessiner)
    Redessiner(ALigne);
}

// Outside check mode the result is just the explicit Selection. In check mode, rows whose default
// is exactly 1 and that are not explicitly deselected are added. Example: Selection {4},
// Deselection {2}, rows 2 and 7 defaulting to 1 gives {4, 7}.
TypeEnsembleInteger TModeleSelec::GetSelection() const {
  TypeEnsembleInteger resultat = Selection;
  if ((Options & olsCoches) && Contenu != nullptr)
    for (int r = 0; r < Nombre; ++r)
      if (!Deselection.Contains(r) && Contenu->EtatParDefaut(Liste, r) == 1) resultat.Add(r);
  return resultat;
}

// In check mode the wanted set is compared with GetSelection, and each differing row goes through
// BasculerCoche without propagation. Incompatible rows are therefore not unchecked here.
void TModeleSelec::SetSelection(const TypeEnsembleInteger& ASelection) {
  if ((Options & olsCoches) && Contenu != nullptr) {
    // Each row whose membership changes is toggled, without propagation.
    const TypeEnsembleInteger avant = GetSelection();
    for (int r = 0; r < Nombre; ++r)
      if (avant.Contains(r) != ASelection.Contains(r)) BasculerCoche(r, false);
    EtatGlobalCourant = Contenu->EtatGlobal(Liste);
    return;
  }
  // Outside check mode, states 1 and 3 count as selected. A row is added to Selection only when
  // its default is 0. Otherwise, dropping its Deselection entry is enough to let its default show.
  for (int r = 0; r < Nombre; ++r) {
    const bool avant = EtatLigne(r) == 1 || EtatLigne(r) == 3;
    const bool apres = ASelection.Contains(r);
    if (avant == apres) continue;
    if (apres) {
      Deselection.Remove(r);
      if (Contenu == nullptr || Contenu->EtatParDefaut(Liste, r) == 0) Selection.Add(r);
    } else {
      Selection.Remove(r);
      if (Contenu != nullptr && Contenu->EtatParDefaut(Liste, r) != 0) Deselection.Add(r);
    }
  }
  if (Contenu) EtatGlobalCourant = Contenu->EtatGlobal(Liste);
}

// olsValidationToujours skips the provider. Without a provider, validation is refused.
bool TModeleSelec::ValidationAutorisee() const {
  if (Options & olsValidationToujours) return true;
  return Contenu != nullptr && Contenu->ValidationAutorisee(Liste, Selection, Deselection);
}

// A width is a proportional weight when positive and a fixed width of its absolute value when
// negative (RepartirLargeurs keeps those). Zero means the width previously held at the same index.
void TModeleSelec::SetColonnes(const std::vector<int>& AColonnes, const std::vector<int>& ALargeurs) {
  const std::vector<int> anciennes = LargeursColonnes;
  RangsColonnes = AColonnes;
  LargeursColonnes.assign(AColonnes.size(), 0);
  for (size_t i = 0; i < AColonnes.size(); ++i) {
    int w = i < ALargeurs.size() ? ALargeurs[i] : 0;
    // Example: new widths {0, -30} over old {120, 80} keep 120 for the first column. With
    // LargeurMinimaleColonne above 30, the second becomes minus that minimum and stays fixed.
    if (w == 0 && i < anciennes.size()) {
      w = anciennes[i];
    } else if (w != 0 && std::abs(w) < LargeurMinimaleColonne) {
      w = w < 0 ? -LargeurMinimaleColonne : LargeurMinimaleColonne;
    }
    LargeursColonnes[i] = w;
  }
  // Below the frame's minimum width, the last proportional column takes the difference.
  const int manque = LargeurMin - LargeurTotale();
  if (manque > 0)
    for (size_t i = LargeursColonnes.size(); i-- > 0;)
      if (LargeursColonnes[i] > 0) {
        LargeursColonnes[i] += manque;
        break;
      }
  // Sort columns that are no longer shown.
  auto montree = [&](int c) { return std::find(RangsColonnes.begin(), RangsColonnes.end(), c) != RangsColonnes.end(); };
  // With no shown column the sort columns stay untouched. Otherwise a vanished second sort column
  // becomes the first shown column, or the second shown one if that would repeat the first sort
  // column, or -1 when only one column is shown.
  if (!RangsColonnes.empty()) {
    if (TriColonne1 >= 0 && !montree(TriColonne1)) TriColonne1 = RangsColonnes[0];
    if (TriColonne2 >= 0 && !montree(TriColonne2)) {
      TriColonne2 = RangsColonnes[0];
      if (TriColonne2 == TriColonne1) TriColonne2 = RangsColonnes.size() > 1 ? RangsColonnes[1] : -1;
    }
  }
}

// One grid line per shown column plus LargeurBarre. Check mode adds the check column, which
// Reconstruire makes LargeurIcone + 2 wide, plus its own line. Example with LigneGrille 1,
// LargeurBarre 16 and two columns: 18, or 18 + LargeurIcone + 3 with checks.
int TModeleSelec::PartieFixe() const {
  int fixe = int(RangsColonnes.size()) * LigneGrille + LargeurBarre;
  if (Options & olsCoches) fixe += LargeurIcone + LigneGrille + 2;
  return fixe;
}

int TModeleSelec::LargeurTotale() const {
  int total = PartieFixe();
  for (int w : LargeursColonnes) total += std::abs(w);
  return total;
}

// Fixed columns keep their width, and what remains of the available width is shared among the
// positive columns in proportion to their weights. The shares replace the weights, so later calls
// keep the current ratios. Returns false, changing nothing, when any share would fall under
// LargeurMinimaleColonne. Returns true, also changing nothing, when no column is proportional.
bool TModeleSelec::RepartirLargeurs(int ALargeur, bool AHorsPartieFixe, int AMinimum) {
  const int fixe = PartieFixe();
  int disponible = AHorsPartieFixe ? ALargeur : ALargeur - fixe;
  // The space for the columns never goes below the larger of LargeurMin and AMinimum, less the
  // fixed part.
  disponible = std::max(disponible, std::max(LargeurMin, AMinimum) - fixe);
  int sommeFixes = 0;
  long long sommeProportions = 0;
  for (int w : LargeursColonnes) {
    if (w <= 0) sommeFixes += -w;
    else sommeProportions += w;
  }
  // When fixed columns already use more than is available, the free space is 0 and every
  // proportional share fails the minimum.
  const int libre = std::max(disponible, sommeFixes) - sommeFixes;
  if (sommeProportions == 0) return true;
  std::vector<int> nouvelles = LargeursColonnes;
  int reparti = 0;
  int derniere = -1;
  for (size_t i = 0; i < nouvelles.size(); ++i) {
    if (nouvelles[i] <= 0) continue;
    // Halves to the even neighbour, as the toolkit rounds everywhere.
    const int w = int(std::nearbyint(double(LargeursColonnes[i]) / double(sommeProportions) * libre));
    if (w < LargeurMinimaleColonne) return false;
    nouvelles[i] = w;
    reparti += w;
    derniere = int(i);
  }
  // The rounding remainder, positive or negative, goes to the last proportional column so the
  // total matches exactly.
  nouvelles[size_t(derniere)] += libre - reparti;
  if (nouvelles[size_t(derniere)] < LargeurMinimaleColonne) return false;
  LargeursColonnes = nouvelles;
  return true;
}

// A missing or non-positive factor gives a plain row height. Otherwise the height is rounded down,
// e.g. HauteurLigne 18 with factor 1.5 gives 27.
int TModeleSelec::HauteurTitre(int AIndex) const {
  const double f = AIndex >= 0 && AIndex < int(TaillesLignesTitre.size()) ? TaillesLignesTitre[size_t(AIndex)] : 0;
  return f > 0 ? int(std::floor(HauteurLigne * f)) : HauteurLigne;
}

// Title numbers become negative row indices, so they never meet element rows (0 and up). With a
// creation row they also skip -1, which RectangleCellule uses for the creation row. Example: the
// column-title row (number 0) becomes -1, or -2 with creation.
int TModeleSelec::LigneDeTitre(int ANumero) const {
  return (Options & olsCreation) ? -ANumero - 2 : -ANumero - 1;
}

// The vertical offset of the first element inside the list: its header, each title row with its
// grid line, then the creation row if any.
int TModeleSelec::DebutDonnees() const {
  int h = HauteurEnteteListe;
  for (int i = 0; i < int(TaillesLignesTitre.size()); ++i) h += HauteurTitre(i) + LigneGrille;
  if (Options & olsCreation) h += HauteurLigne + LigneGrille;
  return h;
}

bool TModeleSelec::EstAfficheeColonne(int AColonne) const {
  return std::find(RangsColonnes.begin(), RangsColonnes.end(), AColonne) != RangsColonnes.end();
}

int TModeleSelec::HauteurEntete() const { return HauteurPanelTri + DebutDonnees(); }

QSize TModeleSelec::TailleVoulue(int AHauteurDonnee) const {
  // The height is sized for at least 2 and at most NbLignesChoixMax rows, even when Nombre is 0 or
  // 1. Example: HauteurLigne 18, LigneGrille 1 and 10 rows give 190 plus the header plus 1.
  int h = std::max(std::min(NbLignesChoixMax, Nombre), 2) * (HauteurLigne + LigneGrille) + HauteurEntete() + LigneGrille;
  // A given height replaces the computed one, but it is still held between HauteurMin and
  // HauteurMax. The width is the full column total, capped at LargeurMax.
  if (AHauteurDonnee > 0) h = AHauteurDonnee;
  h = std::min(std::max(h, HauteurMin), HauteurMax);
  const int w = std::min(LargeurTotale(), LargeurMax);
  return {w, h};
}

// The inverse of TailleVoulue: how many whole rows fit under the header, never fewer than 2.
int TModeleSelec::LignesPourHauteur(int AHauteur) const {
  return std::max(2, (AHauteur - HauteurEntete()) / (HauteurLigne + LigneGrille));
}

// Searches the column ColonneRecherche, or else the first shown column, from LigneDepartRecherche
// onward. Rows the provider declares ineligible are skipped.
int TModeleSelec::RechercherTexte(const QString& ATexte) const {
  if (Contenu == nullptr || Nombre <= 0) return -1;
  const int colonne = ColonneRecherche >= 0 ? ColonneRecherche : (RangsColonnes.empty() ? 0 : RangsColonnes[0]);
  const QString cherche = ATexte.trimmed();
  int derniereEligible = -1;
  for (int r = std::max(0, LigneDepartRecherche); r < Nombre; ++r) {
    if (!Contenu->EligibleRecherche(Liste, r)) continue;
    derniereEligible = r;
    QString texte;
    bool lecture = true;
    Contenu->GetTexte(Liste, colonne, texte, lecture, r);
    texte = texte.trimmed();
    // The system's one comparison without case (the order the lists are sorted in).
    if (RechercheOrdonnee) {
      if (ComparerTexteSansCasse(texte, cherche) >= 0) return r;
    } else if (texte.size() >= cherche.size() &&
               ComparerTexteSansCasse(QStringView(texte).left(cherche.size()), cherche) == 0) {
      return r;
    }
  }
  return RechercheOrdonnee ? derniereEligible : -1;
}

// ---- the frame ---------------------------------------------------------------------------------

namespace {

// A flat button's strip of six frames (normal, disabled, pressed, down, hover, down and hover) of
// ACellule each, from one glyph centred on magenta: greyed when disabled, one pixel lower and to
// the right when pressed or down.
TGraphique SelecBandeBouton(const QImage& AGlyphe, QSize ACellule) {
  // All six cells start as magenta, which the button treats as transparent, so only the glyph
  // shows.
  TGraphique bande(TClasseGraphique::TBitmap);
  bande.Image = QImage(ACellule.width() * 6, ACellule.height(), QImage::Format_RGB32);
  bande.Image.fill(VersQColor(clFuchsia));
  const QImage glyphe = AGlyphe.convertToFormat(QImage::Format_RGB32);
  QImage gris = glyphe;
  const QRgb magenta = VersQColor(clFuchsia).rgb();
  // Disabled frame: each non-magenta pixel becomes a grey between 128 and 255, lighter than the
  // source. The comparison ignores the alpha byte that RGB32 pixels carry.
  for (int y = 0; y < gris.height(); ++y)
    for (int x = 0; x < gris.width(); ++x) {
      const QRgb p = gris.pixel(x, y);
      if ((p & 0xFFFFFF) == (magenta & 0xFFFFFF)) continue;
      const int g = 128 + qGray(p) / 2;
      gris.setPixel(x, y, qRgb(g, g, g));
    }
  QPainter p(&bande.Image);
  const int x0 = (ACellule.width() - glyphe.width()) / 2;
  const int y0 = (ACellule.height() - glyphe.height()) / 2;
  for (int etat = 0; etat < 6; ++etat) {
    const int decalage = etat == 2 || etat == 3 || etat == 5 ? 1 : 0;
    // Each frame is clipped to its own cell so a glyph shifted by one pixel cannot spill into the
    // next frame.
    p.setClipRect(QRect(etat * ACellule.width(), 0, ACellule.width(), ACellule.height()));
    p.drawImage(etat * ACellule.width() + x0 + decalage, y0 + decalage, etat == 1 ? gris : glyphe);
  }
  return bande;
}

}  // namespace

// Runs a call into the provider and returns true only when it threw nothing. Serialisable errors
// go to the provider's TraiterErreur with the caller's kind: 3 around deletions, 2 around
// creations, 1 around row edits, and mostly 0 elsewhere. Other Exception and std::exception errors
// are only logged. Any other thrown type is not caught here.
bool TListeSelec::Proteger(int AGenre, const std::function<void()>& AAppel) {
  try {
    AAppel();
    return true;
  } catch (const EExceptionSerialisable& e) {
    if (FModele.Contenu) FModele.Contenu->TraiterErreur(AGenre, e.NomClasse(), e.Message());
  } catch (const Exception& e) {
    qWarning("Liste de sélection : %s (%s)", qUtf8Printable(e.Message()), qUtf8Printable(e.NomClasse()));
  } catch (const std::exception& e) {
    qWarning("Liste de sélection : %s", e.what());
  }
  return false;
}

TListeSelec::TListeSelec(QWidget* AParent, IContainerListeSelec* AContainer)
    : QWidget(AParent), TRelaisSkinnable(this), FContainer(AContainer) {
  // The model calls the provider with this frame as the list, so the back pointer is set before
  // anything else.
  FModele.Liste = this;
  resize(226, 304);
  QFont arial(QStringLiteral("Arial"));
  arial.setPointSize(8);
  setFont(arial);
  // The sort panel stays hidden until SetTris gives it labels. While hidden, resizeEvent gives its
  // height to the list.
  FPanelTri = new TKrVPanel(this);
  FPanelTri->setGeometry(0, 0, width(), 17);
  FPanelTri->SetBevelOuter(TBevelCut::bvNone);
  FBoutonTri = new TVmFlatBoutonImage(FPanelTri);
  FBoutonTri->setGeometry(0, 0, 25, 17);
  QFont tahoma(QStringLiteral("Tahoma"));
  tahoma.setPointSize(8);
  FLabelPar = new TVmLabel(FPanelTri);
  FLabelPar->setFont(tahoma);
  FLabelPar->setText(LireChaine(VmListeSelec_RS_LabelPar));
  FLabelPar->adjustSize();
  // right() is the last pixel inside, so +1 reaches the edge, and 3 more leave a gap before the
  // label.
  FLabelPar->move(FBoutonTri->geometry().right() + 1 + 3, 1);
  FLabelTri = new TVmLabel(FPanelTri);
  FLabelTri->setFont(tahoma);
  FLabelTri->move(FLabelPar->geometry().right() + 1 + 3, 1);
  FPanelTri->hide();
  FPopupTri = new TVmSkinPopupMenu(this);
  FPopupTri->MenuItemHeight = 21;
  QFont arial9(QStringLiteral("Arial"));
  arial9.setPointSize(9);
  FPopupTri->setFont(arial9);
  FBoutonTri->OnClick = [this](QObject*) {
    // The sort menu opens at the list's top-left corner in screen coordinates.
    FPopupTri->popup(FListeChoix->mapToGlobal(QPoint(0, 0)));
  };
  {
    // The sort button's glyph until a skin gives its own.
    const TGraphique tri = SelecBandeBouton(
        ChargerGraphiqueRessource(TClasseGraphique::TBitmap, QStringLiteral("choixFamille"))->Image, QSize(25, 17));
    FBoutonTri->SetImage(&tri);
    FBoutonTri->SetTransparent(true);
    FBoutonTri->SetTransparentColor(clFuchsia);
  }
  // ListeChoix: Arial 8, rows of 18, the fixed cells light blue, rounded with a radius of 8 and
  // no border, a vertical bar, hints; its selection and extraction counters hidden.
  FListeChoix = new TVmSkinListe(this);
  FListeChoix->setObjectName(QStringLiteral("ListeChoix"));
  FListeChoix->setFont(arial);
  FListeChoix->ListeInterne()->setFont(arial);
  FListeChoix->Arrondi().SetRayonCourbure(8);
  FListeChoix->SetBorderStyle(false);
  FListeChoix->SetDefaultRowHeight(FModele.HauteurLigne);
  // The check column is narrower than the skinned list's usual minimum.
  FListeChoix->SetDefaultMinColWidth(TModeleSelec::LargeurMinimaleColonne);
  FListeChoix->SetListLineWidth(FModele.LigneGrille);
  FListeChoix->SetFixedCols(0);
  FListeChoix->SetFixedColor(0xE5FFFE);
  FListeChoix->SetScrollBars(Qt::Vertical);
  FListeChoix->SetShowKrVHint(true);
  FListeChoix->LibelleSelection().SetVisible(false);
  FListeChoix->LibelleExtraction().SetVisible(false);
  FListeChoix->OnBoutonCrayonClick = [this](QObject*) { EditerLigneSelectionnee(); };
  FListeChoix->OnBoutonPoubelleClick = [this](QObject*) { Supprimer(); };
  // Cell hints: asked of the provider for element cells, always shown with olsHints.
  FListeChoix->SurAutoriserHint = [this](QObject*, int, const QString&) { return bool(FModele.Options & olsHints); };
  // The skinned list counts from 1 here: ARang - 1 is the grid column (mapped back to a rank) and
  // ALigne - 1 the element. Title rows therefore come out negative and get no hint.
  FListeChoix->SurAccederHint = [this](QObject*, int ARang, int ALigne, QString&, int&) {
    QString texte;
    const int colonne = ColonneDeGrille(ARang - 1);
    const int element = ALigne - 1;
    if ((FModele.Options & (olsHints | olsHintsCellules)) && colonne >= 0 && element >= 0 &&
        element < FModele.Nombre && FModele.Contenu)
      Proteger(0, [&] { FModele.Contenu->GetHint(this, colonne, texte, element); });
    return texte;
  };
  // The mouse and the keys are the frame's: it reads them before the inner list.
  ListeInterne()->installEventFilter(this);
  ListeInterne()->viewport()->installEventFilter(this);
  // Single-shot timer: a press held on a selected row opens the delete ghost after
  // DelaiSuppression, even without movement.
  FMinuterieSuppression.setSingleShot(true);
  connect(&FMinuterieSuppression, &QTimer::timeout, this, [this] { OuvrirFantome(); });
  ChargerIcones();
  // The model asks for one row to be redrawn, but the frame repaints the whole viewport.
  FModele.Redessiner = [this](int) { Repeindre(); };
  FModele.SelectionNotifiee = [this] {
    AfficherNombreSelection();
    if (FContainer) FContainer->SelectionChangee(this);
  };
  FModele.Rafraichir = [this](int AMode) { Actualiser(AMode); };
  // A single column 0, 150 wide, until Initialiser or SetColonnes set real columns.
  FModele.LargeursColonnes = {150};
  FModele.RangsColonnes = {0};
  // When a skin is applied, its glyph replaces the built-in sort picture, and its colours restyle
  // the sort menu and panel.
  FSkin.SetOnInitialiseSkinData([this](TVmbsSkinData* ASkinData) {
    const TJeuxCouleurs& jeu = ASkinData->SkinJeuxCouleurs();
    if (const QImage* glyphe = ASkinData->GetGlyphe(QStringLiteral("ChoixFamille"))) {
      const TGraphique image = SelecBandeBouton(*glyphe, FBoutonTri->size());
      FBoutonTri->SetImage(&image);
    }
    FPopupTri->Color = jeu.CouleurLight;
    FPopupTri->BarColor = jeu.CouleurMoyen1;
    FPopupTri->SelectedColor = jeu.CouleurMoyen1;
    FPopupTri->SelectedBorderColor = jeu.CouleurMoyen1;
    FPopupTri->EndGradientColor = jeu.CouleurMoyen2;
    FPanelTri->SetBevelOuterLightColor(jeu.CouleurMoyen1);
    FPanelTri->SetBevelOuterShadowColor(jeu.CouleurMoyen1);
    FPanelTri->SetColor(jeu.CouleurLight);
    Repeindre();
  });
  // Builds the grid once, then lays it out. resizeEvent ignores its argument, so nullptr is
  // accepted.
  Reconstruire();
  resizeEvent(nullptr);
}

TListeSelec::~TListeSelec() {
  // The ghost is a parentless window, so it is not destroyed with the frame and must be closed
  // here.
  FermerFantome();
  // The list's columns draw through this frame: it goes first.
  ListeInterne()->removeEventFilter(this);
  ListeInterne()->viewport()->removeEventFilter(this);
  // Deleting the list explicitly, after the filters are gone, keeps its column callbacks from
  // drawing through a half-destroyed frame.
  delete FListeChoix;
  FListeChoix = nullptr;
}

QString TListeSelec::NomIconeCoche(int AEtat, bool ATitre) {
  // Title checks have a frame: 0 shows an empty box, 2 a grey one, and any other state a green
  // one. An element in state 0 has no picture.
  if (ATitre)
    return AEtat == 0   ? QStringLiteral("CocheVideAvecCadre")
           : AEtat == 2 ? QStringLiteral("CocheGriseAvecCadre")
                        : QStringLiteral("COCHEVERTEAVECCADRE");
  return AEtat == 1 || AEtat == 3 ? QStringLiteral("COCHEVERTE") : AEtat == 2 ? QStringLiteral("CocheGrise") : QString();
}

namespace {
// The slot of a check picture in the frame's table, -1 for none.
int SelecIndiceIcone(int AEtat, bool ATitre) {
  // The slots follow the order of the table in ChargerIcones: rows 1 and 2, then titles 1, 2 and
  // 0.
  if (ATitre) return AEtat == 0 ? 4 : AEtat == 2 ? 3 : 2;
  return AEtat == 1 || AEtat == 3 ? 0 : AEtat == 2 ? 1 : -1;
}
}  // namespace

void TListeSelec::ChargerIcones() {
  // The order here must match SelecIndiceIcone, which reads the slots by position.
  const std::pair<int, bool> etats[5] = {{1, false}, {2, false}, {1, true}, {2, true}, {0, true}};
  TRef<IGestionCacheImages> cache = GetGestionCacheImages();
  for (int i = 0; i < 5; ++i) {
    const QString nom = NomIconeCoche(etats[i].first, etats[i].second);
    // Copies owned by the frame, through the cache when one is registered.
    if (cache)
      FIcones[i].reset(cache->GetImage(TClasseGraphique::TBitmap, nom, true));
    else
      FIcones[i] = ChargerGraphiqueRessource(TClasseGraphique::TBitmap, nom);
    // A picture that cannot be loaded leaves its slot empty, and IconeCoche then returns nullptr,
    // so that state draws nothing.
    if (!FIcones[i]) continue;
    FPixmaps[i] = QPixmap::fromImage(FIcones[i]->Image);
    // Magenta pixels become transparent through the mask.
    FPixmaps[i].setMask(FPixmaps[i].createMaskFromColor(VersQColor(clFuchsia)));
  }
  // The check column is as wide as the pictures (plus 2).
  if (!FPixmaps[0].isNull()) FModele.LargeurIcone = FPixmaps[0].width();
}

const QPixmap* TListeSelec::IconeCoche(int AEtat, bool ATitre) const {
  const int i = SelecIndiceIcone(AEtat, ATitre);
  return i < 0 || FPixmaps[i].isNull() ? nullptr : &FPixmaps[i];
}

void TListeSelec::AfficherNombreSelection() {
  // In check mode the counter shows the explicitly selected rows; otherwise the list counts its own.
  if (FModele.Options & olsCoches) FListeChoix->LibelleSelection().SetCaption(QString::number(FModele.Selection.Count()));
}

bool TListeSelec::EditerLigneSelectionnee() {
  // Works only with exactly one selected row; Selection[0] is that row.
  if (FModele.Selection.Count() != 1) return false;
  return EditerLigne(FModele.Selection[0]);
}

// Only shown columns match a name, because hidden ranks are not searched. Names come from
// NomColonne.
int TListeSelec::ColonneDuNom(const QString& ANom) const {
  for (int c : FModele.RangsColonnes)
    if (NomColonne(c) == ANom) return c;
  return -1;
}

void TListeSelec::ChangerTris(const QString& ANom1, const QString& ANom2) {
  // Changes the two sort levels by name. An empty name clears its level, and an unknown name keeps
  // the current column for that level.
  Proteger(0, [&] {
    const QString noms[2] = {ANom1, ANom2};
    int colonnes[2] = {FModele.TriColonne1, FModele.TriColonne2};
    for (int i = 0; i < 2; ++i) {
      if (noms[i].isEmpty()) {
        colonnes[i] = -1;
        continue;
      }
      const int c = ColonneDuNom(noms[i]);
      // A name that matches no shown column stands again for the current sort column.
      if (c >= 0) colonnes[i] = c;
    }
    for (int i = 0; i < 2; ++i) FNomsTri[i] = colonnes[i] >= 0 ? NomColonne(colonnes[i]) : QString();
    // When neither level changes, the provider is not told and nothing is refreshed, but the
    // stored names are rewritten.
    if (colonnes[0] == FModele.TriColonne1 && colonnes[1] == FModele.TriColonne2) return;
    FModele.TriColonne1 = colonnes[0];
    FModele.TriColonne2 = colonnes[1];
    if (FModele.Contenu) FModele.Contenu->SurChangementTri(this, colonnes[0], colonnes[1]);
    Actualiser(0);
  });
  // The repaint runs outside the guard, so it happens even when the provider threw.
  Repeindre();
}

// Asks the provider for the confirmation text of deleting the selected rows. An empty text refuses
// the deletion. A non-empty text is kept as the ghost's caption.
bool TListeSelec::RequeteSuppression() {
  bool permis = false;
  Proteger(3, [&] {
    if (FModele.Contenu == nullptr || FModele.Selection.Count() == 0) return;
    std::vector<int> lignes;
    for (int i = 0; i < FModele.Selection.Count(); ++i) lignes.push_back(FModele.Selection[i]);
    QString question;
    FModele.Contenu->TexteConfirmationSuppression(this, lignes, question);
    if (question.isEmpty()) return;
    FInfoFantome = question;
    permis = true;
  });
  return permis;
}

bool TListeSelec::event(QEvent* AEvenement) {
  // The skin sees every event before the widget handles it.
  FSkin.TraiterEvenement(AEvenement);
  return QWidget::event(AEvenement);
}

void TListeSelec::resizeEvent(QResizeEvent*) {
  // The panel's height counts only while it is visible. Otherwise the list starts at the top.
  const int haut = FPanelTri->isVisibleTo(this) ? FPanelTri->height() : 0;
  FPanelTri->setGeometry(0, 0, width(), 17);
  FListeChoix->setGeometry(0, haut, width(), std::max(0, height() - haut));
  // Columns are spread again over the new width unless widths are fixed. The grid is rebuilt only
  // when spreading succeeded.
  if (!(FModele.Options & olsLargeursFixes) && FModele.RepartirLargeurs(width(), false, 0)) Reconstruire();
}

void TListeSelec::SetOptions(TypeOptionsListeSelec AOptions) {
  // Check mode turns off the list's own selection and multi-selection, because checks are kept in
  // the model's sets. Any other mode always gets multi-selection.
  if (AOptions & olsCoches) {
    AOptions |= olsSansSelection;
    AOptions &= ~TypeOptionsListeSelec(olsMultiSelection);
  } else {
    AOptions |= olsMultiSelection;
    AOptions &= ~TypeOptionsListeSelec(olsSansSelection);
  }
  FModele.Options = AOptions;
  FListeChoix->SetAvecBoutonCrayon(AOptions & olsBoutonCrayon);
  FListeChoix->SetAvecBoutonPoubelle(AOptions & olsBoutonPoubelle);
  // In check mode the selection counter is the frame's.
  FListeChoix->LibelleSelection().SetAutomatique(!(AOptions & olsCoches));
  Reconstruire();
}

void TListeSelec::Initialiser(TContenuSelec* AContenu, int ANombre, int ALargeur, TypeOptionsListeSelec AOptions,
                              const TypeEnsembleInteger& ASelectionInitiale) {
  // Options go first because PartieFixe depends on check mode. Example: ALargeur 226 with a fixed
  // part of 18 gives one column 208 wide.
  SetOptions(AOptions);
  FModele.Nombre = ANombre;
  // The initial rows become explicit selections, and previous explicit deselections are dropped.
  FModele.Selection = ASelectionInitiale;
  FModele.Deselection = TypeEnsembleInteger();
  FModele.Contenu = AContenu;
  FModele.RangsColonnes = {0};
  FModele.LargeursColonnes = {std::max(TModeleSelec::LargeurMinimaleColonne, ALargeur - FModele.PartieFixe())};
  if (AContenu) Proteger(0, [&] { FModele.EtatGlobalCourant = AContenu->EtatGlobal(this); });
  // Ajuster sizes the frame for the new count and rebuilds the grid.
  Ajuster();
}

void TListeSelec::SetColonnes(const std::vector<int>& AColonnes, const std::vector<int>& ALargeurs) {
  FModele.SetColonnes(AColonnes, ALargeurs);
  // The grid's sort columns follow the shown columns, by name.
  FNomsTri[0] = FModele.TriColonne1 >= 0 ? NomColonne(FModele.TriColonne1) : QString();
  FNomsTri[1] = FModele.TriColonne2 >= 0 ? NomColonne(FModele.TriColonne2) : QString();
  // The frame's width follows the columns' total while its height is kept.
  resize(FModele.LargeurTotale(), height());
  // The skinned list's columns follow (the provider hears that they were made).
  Reconstruire();
}

void TListeSelec::SetTris(const QStringList& ALibelles, const QString& ALibelleAvant,
                          std::function<void(TListeSelec*, int)> ARappel, int AChoix) {
  // Each call rebuilds the sort menu from scratch. Entry i calls ChoisirTri(i).
  FPopupTri->clear();
  FLabelTri->clear();
  FTris = ALibelles;
  FRappelTri = std::move(ARappel);
  FLabelPar->setText(ALibelleAvant);
  FLabelPar->adjustSize();
  FLabelTri->move(FLabelPar->geometry().right() + 1 + 3, 1);
  for (int i = 0; i < ALibelles.size(); ++i) {
    auto* item = new TVmMenuItem(ALibelles[i], FPopupTri);
    item->setData(i);
    item->SetOnClick([this, i] { ChoisirTri(i); });
    FPopupTri->addAction(item);
  }
  // An out-of-range AChoix leaves the chosen label empty.
  FLabelTri->setText(AChoix >= 0 && AChoix < ALibelles.size() ? ALibelles[AChoix] : QString());
  FLabelTri->adjustSize();
  FPanelTri->setVisible(!ALibelles.isEmpty());
  // With no labels the panel is hidden and its height leaves the model's header, so TailleVoulue
  // shrinks accordingly.
  FModele.HauteurPanelTri = ALibelles.isEmpty() ? 0 : FPanelTri->height();
  resizeEvent(nullptr);
}

void TListeSelec::ChoisirTri(int AEntree) {
  if (AEntree < 0 || AEntree >= FTris.size()) return;
  // The label changes before the callback, so it shows the choice even if the callback throws.
  FLabelTri->setText(FTris[AEntree]);
  FLabelTri->adjustSize();
  if (FRappelTri) Proteger(0, [&] { FRappelTri(this, AEntree); });
}

void TListeSelec::SetSelection(const TypeEnsembleInteger& ASelection) {
  // The change is guarded, but the counter and the repaint happen either way.
  Proteger(0, [&] { FModele.SetSelection(ASelection); });
  AfficherNombreSelection();
  Repeindre();
}

void TListeSelec::SelectionModifiee() {
  AfficherNombreSelection();
  if (FContainer) FContainer->SelectionChangee(this);
}

int TListeSelec::Valider() {
  // Returns 0 when the provider accepts the validation. Returns 1 when it refuses and its
  // Actualiser reports nothing to apply. Returns 2 in every other case, including no provider, a
  // thrown error, or a refreshed list.
  int resultat = 2;
  Proteger(0, [&] {
    if (FModele.Contenu == nullptr) return;
    if (FModele.Contenu->Valider(this, FModele.Selection, FModele.Deselection)) {
      resultat = 0;
      return;
    }
    // The provider refreshes copies, so the model only takes the new sets and count when it
    // reports a change.
    TypeEnsembleInteger selection = FModele.Selection;
    TypeEnsembleInteger deselection = FModele.Deselection;
    int nombre = FModele.Nombre;
    if (FModele.Contenu->Actualiser(this, selection, 0, nombre, deselection)) {
      resultat = 1;
      return;
    }
    FModele.Selection = selection;
    FModele.Deselection = deselection;
    FModele.Nombre = nombre;
    Ajuster();
  });
  // The container hears every outcome, including 2.
  if (FContainer) FContainer->ValidationTerminee(this, resultat);
  return resultat;
}

bool TListeSelec::Actualiser(int AMode) {
  bool change = false;
  // The provider's Actualiser returns true when nothing changed. Only a false answer replaces the
  // sets and count and then notifies the provider and the container. Copies keep the model intact
  // when the provider throws. Returns true only when something was applied.
  Proteger(0, [&] {
    if (FModele.Contenu == nullptr) return;
    TypeEnsembleInteger selection = FModele.Selection;
    TypeEnsembleInteger deselection = FModele.Deselection;
    int nombre = FModele.Nombre;
    if (FModele.Contenu->Actualiser(this, selection, AMode, nombre, deselection)) return;
    change = true;
    FModele.Selection = selection;
    FModele.Deselection = deselection;
    FModele.Nombre = nombre;
    FModele.Contenu->SurChangementSelection(this, false, FModele.Selection, FModele.Deselection);
    SelectionModifiee();
    Ajuster();
  });
  return change;
}

bool TListeSelec::Supprimer() {
  bool fait = false;
  Proteger(3, [&] {
    // The selected rows are passed in the set's order. A successful deletion reloads the list
    // through Actualiser.
    if (FModele.Contenu == nullptr || FModele.Selection.Count() == 0) return;
    std::vector<int> lignes;
    for (int i = 0; i < FModele.Selection.Count(); ++i) lignes.push_back(FModele.Selection[i]);
    if (FModele.Contenu->Supprimer(this, lignes)) {
      fait = true;
      Actualiser(0);
    }
  });
  return fait;
}

bool TListeSelec::Nouveau() {
  bool fait = false;
  Proteger(2, [&] {
    // The provider gets the viewport's rectangle as the place for its creation UI.
    if (FModele.Contenu && FModele.Contenu->Nouveau(this, ListeInterne()->viewport()->rect())) {
      fait = true;
      Actualiser(0);
    }
  });
  return fait;
}

bool TListeSelec::EditerCellule(int ALigne, int AColonne, int AMode) {
  bool accepte = false;
  // Mode 2 is creation and allows a negative row, the creation row. Modes 2 and 1 map onto the
  // matching Proteger kinds.
  Proteger(AMode == 2 ? 2 : AMode == 1 ? 1 : 0, [&] {
    if (FModele.Contenu == nullptr || (AMode != 2 && ALigne < 0) || !FModele.EstAfficheeColonne(AColonne)) return;
    const QRect rect = RectangleCellule(ALigne, AColonne);
    const int r = FModele.Contenu->EditerCellule(this, AMode, rect, AColonne, ALigne);
    // 0 refuses the edit. 1 accepts it and reloads the list if it is shown. Any other nonzero
    // value accepts it without a reload.
    if (r == 0) return;
    if (r == 1 && isVisible()) Actualiser(0);
    accepte = true;
  });
  Repeindre();
  return accepte;
}

bool TListeSelec::EditerLigne(int ALigne) {
  bool termine = false;
  Proteger(1, [&] {
    TContenuSelec* c = FModele.Contenu;
    if (c == nullptr || ALigne < 0 || ALigne >= FModele.Nombre) return;
    // The row edit is bracketed by EditerLigne: 2 opens it, and refusing to open aborts. It is
    // closed with 1 when stopped early, or 0 when all cells went through.
    if (!c->EditerLigne(this, 2, ALigne)) return;
    bool arrete = false;
    // Cells are edited in ColonnesEditables order. The first read-only row, hidden column or
    // refused cell stops the walk. Read-only is re-read per column because GetTexte may change it.
    for (int colonne : FModele.ColonnesEditables) {
      bool lecture = c->LectureSeule(this, ALigne);
      QString texte;
      c->GetTexte(this, colonne, texte, lecture, ALigne);
      if (lecture || !FModele.EstAfficheeColonne(colonne) ||
          c->EditerCellule(this, 1, RectangleCellule(ALigne, colonne), colonne, ALigne) == 0) {
        arrete = true;
        break;
      }
      Repeindre();
    }
    c->EditerLigne(this, arrete ? 1 : 0, ALigne);
    termine = !arrete;
  });
  return termine;
}

bool TListeSelec::Creer() {
  bool cree = false;
  Proteger(2, [&] {
    TContenuSelec* c = FModele.Contenu;
    // Creation is refused in modification mode except in check mode.
    if (c == nullptr || ((FModele.Options & olsModification) && !(FModele.Options & olsCoches))) return;
    c->Creer(this, 2);
    bool arrete = false;
    // Each creation column is edited on the creation row (row -1) in order. The first hidden or
    // refused cell stops the walk and closes the creation with 1.
    for (int colonne : FModele.ColonnesCreation) {
      if (!FModele.EstAfficheeColonne(colonne) ||
          c->EditerCellule(this, 2, RectangleCellule(-1, colonne),
                           colonne, -1) == 0) {
        arrete = true;
        break;
      }
    }
    c->Creer(this, arrete ? 1 : 0);
    cree = !arrete;
  });
  return cree;
}

void TListeSelec::Ajuster(int AHauteur, bool ARecalculerMax) {
  // Panel visibility follows FTris before the wanted size is computed, because the header height
  // depends on it.
  FModele.HauteurPanelTri = FTris.isEmpty() ? 0 : FPanelTri->height();
  FPanelTri->setVisible(!FTris.isEmpty());
  const QSize taille = FModele.TailleVoulue(AHauteur);
  // A container decides the real size and resizes the frame itself. Without one, the frame resizes
  // directly.
  if (FContainer)
    FContainer->TailleVoulue(this, taille.width(), taille.height());
  else
    resize(taille);
  // Widths are spread over the width actually obtained, which is read after the container
  // answered.
  if (!(FModele.Options & olsLargeursFixes)) FModele.RepartirLargeurs(width(), false, 0);
  // With ARecalculerMax, the maximum number of rows follows the height the frame really got.
  if (ARecalculerMax) FModele.NbLignesChoixMax = FModele.LignesPourHauteur(height());
  Reconstruire();
}

int TListeSelec::Parseur(const QString& ATexte) {
  if ((FModele.Options & olsSansRecherche) || FModele.Nombre <= 0 || ATexte.isEmpty()) return -1;
  int ligne = -1;
  Proteger(0, [&] {
    // The provider answers -2 to leave the search to the model. Without a provider, the model's
    // search is used, and it returns -1.
    ligne = FModele.Contenu ? FModele.Contenu->Rechercher(this, ATexte) : -2;
    if (ligne == -2) ligne = FModele.RechercherTexte(ATexte);
    if (ligne < 0) return;
    if ((FModele.Options & olsCoches) && FModele.Contenu) FModele.Contenu->SurRechercheCoche(this, ligne);
  });
  if (ligne >= 0) Montrer(ligne);
  // In check mode the element index is returned. Otherwise it is one higher, the list's data rows
  // counting from 1. Example: element 4 gives 5. Negative results pass through unchanged.
  return ligne < 0 ? ligne : ((FModele.Options & olsCoches) ? ligne : ligne + 1);
}

QString TListeSelec::NomColonne(int AColonne) const {
  // One name per rank. ColonneDuNom and the sort names rely on it being unique.
  return QStringLiteral("TListeSelec_%1").arg(AColonne);
}

void TListeSelec::Clic(const TCellule& ACellule, bool ADouble, Qt::KeyboardModifiers AModificateurs) {
  Proteger(0, [&] {
    TContenuSelec* c = FModele.Contenu;
    if (c == nullptr) return;
    const TypeOptionsListeSelec o = FModele.Options;
    const bool coches = o & olsCoches;
    switch (ACellule.Genre) {
      case gcHors:
        return;
      case gcCreation:
        // The creation row: one creation, again while they succeed with repeated creation.
        while (Creer()) {
          Actualiser(0);
          if (!(o & olsCreationRepetee)) break;
        }
        return;
      case gcGroupe:
        // In check mode the provider may refuse a title click. The title's number is turned into
        // its negative row by LigneDeTitre.
        if (coches && !c->AutoriserSelection(this, FModele.LigneDeTitre(ACellule.Ligne), false, ACellule.Colonne)) return;
        c->SurClicTitre(this, ACellule.Ligne, ACellule.Colonne);
        return;
      case gcTitresColonnes:
        if (coches && !c->AutoriserSelection(this, FModele.LigneDeTitre(0), false, ACellule.Colonne)) return;
        // Column -1 is the check column, and clicking its title lets the provider check or uncheck
        // everything. The rows it returns replace the selection, followed by a full refresh.
        if (coches && ACellule.Colonne == -1) {
          TypeEnsembleInteger lignes;
          if (c->CocherTout(this, FModele.EtatGlobalCourant, lignes)) {
            FModele.SetSelection(lignes);
            SelectionModifiee();
            Actualiser(1);
          }
          return;
        }
        // The column-title row is title row 0 for the provider.
        c->SurClicTitre(this, 0, ACellule.Colonne);
        if (ACellule.Colonne >= 0 && NomColonne(ACellule.Colonne) != FNomsTri[0])
          // A click on a column title sorts by that column, then by the former first one.
          ChangerTris(NomColonne(ACellule.Colonne), FNomsTri[0]);
        return;
      case gcDonnee:
        break;
    }
    const int ligne = ACellule.Ligne;
    const int colonne = ACellule.Colonne;
    if (ligne < 0 || ligne >= FModele.Nombre) return;
    const bool editable = colonne >= 0 && FModele.ColonnesEditables.count(colonne) > 0;
    if (coches) {
      if (ADouble) {
        if (editable) {
          EditerCellule(ligne, colonne);
          return;
        }
        // A double click validates in check mode only when the previous single click fell within
        // the system's double-click interval and left exactly one checked row and nothing
        // deselected.
        const int intervalle = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        if (FClicSeuleSelection && FDernierClic.isValid() && FDernierClic.elapsed() <= intervalle &&
            FModele.ValidationAutorisee())
          Valider();
        return;
      }
      if (!c->AutoriserSelection(this, ligne, false, colonne)) return;
      // Single-click columns open their editor instead of toggling. Other editable columns ignore
      // a single click, so only plain cells toggle the check.
      if (colonne >= 0 && FModele.ColonnesClicSimple.count(colonne) > 0) {
        EditerCellule(ligne, colonne);
        return;
      }
      if (editable) return;
      FModele.BasculerCoche(ligne, true);
      FDernierClic.start();
      // Remembers whether that toggle left one explicit check and no deselection, the condition a
      // following double click needs.
      FClicSeuleSelection = FModele.Selection.Count() == 1 && FModele.Deselection.Count() == 0;
      return;
    }
    if (o & olsSansSelection) {
      c->AutoriserSelection(this, ligne, false, colonne);
      return;
    }
    if (ADouble) {
      // Outside check mode a double click validates only when the preceding click's edit was
      // allowed, validation is allowed, Shift and Ctrl are up, and the cell is not editable in
      // modification mode.
      if (FEditionAutorisee && FModele.ValidationAutorisee() &&
          !(AModificateurs & (Qt::ShiftModifier | Qt::ControlModifier)) && !((o & olsModification) && editable))
        Valider();
      return;
    }
    // Ctrl-click adds a row to the selection (or takes it out); Shift-click extends it from the
    // last row clicked without Shift to this one (with Ctrl as well, onto what was selected).
    const bool multi = (o & olsMultiSelection) != 0;
    const bool ajouter = multi && (AModificateurs & Qt::ControlModifier);
    // A range needs an anchor inside the current count. The anchor only moves on non-range clicks,
    // so repeated Shift-clicks all extend from the same row.
    const bool plage = multi && (AModificateurs & Qt::ShiftModifier) && FAncreSelection >= 0 &&
                       FAncreSelection < FModele.Nombre;
    const bool etendre = ajouter || plage;
    if (!c->AutoriserSelection(this, ligne, etendre, colonne)) return;
    // In modification mode the cell edit's answer decides whether the click selects.
    FEditionAutorisee = true;
    if ((o & olsModification) && editable) {
      FEditionAutorisee = EditerCellule(ligne, colonne);
      if (!FEditionAutorisee) return;
    }
    const int avant = FModele.Selection.Count();
    const bool deja = FModele.Selection.Contains(ligne);
    if (plage) {
      if (!ajouter) FModele.Selection = TypeEnsembleInteger();
      for (int i = std::min(FAncreSelection, ligne); i <= std::max(FAncreSelection, ligne); ++i)
        FModele.Selection.Add(i);
    } else {
      if (!etendre) FModele.Selection = TypeEnsembleInteger();
      // A Ctrl-click on a row already selected removes it. Otherwise the row is added, alone when
      // no key extends the selection.
      if (etendre && deja)
        FModele.Selection.Remove(ligne);
      else
        FModele.Selection.Add(ligne);
      FAncreSelection = ligne;
    }
    // Only the rows compatible with the one clicked stay selected.
    const TypeEnsembleInteger selection = FModele.Selection;
    for (int i = 0; i < selection.Count(); ++i)
      if (selection[i] != ligne && !c->Compatibles(this, ligne, selection[i])) FModele.Selection.Remove(selection[i]);
    // Outside check mode the model keeps no deselections.
    FModele.Deselection = TypeEnsembleInteger();
    const int apres = FModele.Selection.Count();
    // Tells the provider whether the click added. Example: from 3 selected rows, a plain click on
    // a new row gives 1 with the row new, so true. A Ctrl-click on one of them gives 2, below 3,
    // so false.
    const bool ajout = (apres == 1 && !deja) || apres >= avant;
    c->SurChangementSelection(this, ajout, FModele.Selection, FModele.Deselection);
    SelectionModifiee();
  });
  Repeindre();
}

// ---- ListeChoix --------------------------------------------------------------------------------

int TListeSelec::ColonneGrille(int AColonne) const {
  // In check mode the check column is grid column 0 and shifts every rank by one, and -1 stands
  // for it. Example with shown ranks {5, 2}: -1 maps to 0, 5 to 1, and 2 to 2. A hidden rank gives
  // -1.
  const int decalage = (FModele.Options & olsCoches) ? 1 : 0;
  if (AColonne == -1) return decalage == 1 ? 0 : -1;
  for (size_t i = 0; i < FModele.RangsColonnes.size(); ++i)
    if (FModele.RangsColonnes[i] == AColonne) return int(i) + decalage;
  return -1;
}

// The inverse of ColonneGrille: -1 is the check column and -2 is outside every column. Example
// with ranks {5, 2} in check mode: 0 gives -1, 2 gives 2, and 3 gives -2.
int TListeSelec::ColonneDeGrille(int AColonneGrille) const {
  const int decalage = (FModele.Options & olsCoches) ? 1 : 0;
  if (AColonneGrille < 0) return -2;
  if (decalage == 1 && AColonneGrille == 0) return -1;
  const int i = AColonneGrille - decalage;
  return i < int(FModele.RangsColonnes.size()) ? FModele.RangsColonnes[size_t(i)] : -2;
}

void TListeSelec::Repeindre() {
  // The selection shown by the list is the frame's (none in check mode).
  TKrVStringList* l = ListeInterne();
  // The grid's own selection is rebuilt from the model on each repaint. Out-of-range rows are
  // skipped.
  l->ViderSelection();
  if (!(FModele.Options & olsCoches))
    for (int i = 0; i < FModele.Selection.Count(); ++i)
      if (FModele.Selection[i] >= 0 && FModele.Selection[i] < FModele.Nombre)
        l->SelectionnerLigne(unsigned(FModele.Selection[i] + 1));  // data rows from 1
  l->viewport()->update();
}

void TListeSelec::Reconstruire() {
  TKrVStringList* l = ListeInterne();
  TVmSkinListe* s = FListeChoix;
  const TypeOptionsListeSelec o = FModele.Options;
  const bool coches = o & olsCoches;
  // The list's options: its own selection is only the one shown (the frame keeps the sets).
  TKrVOptions krv = (o & olsSansSelection) ? TKrVOptions(SansSelection) : TKrVOptions(AvecMultiSelec);
  if ((o & olsModification) && !coches) krv |= AvecModification;
  if (o & olsSuppressionParListe) krv |= AvecSuppression;
  if (o & olsCreation) {
    krv |= AvecCreation;
    s->SetLibelleCreationCourt(LireChaine(VmListeSelec_RS_Nouveau));
    s->SetLibelleCreationLong(LireChaine(VmListeSelec_RS_Nouveau));
  }
  s->SetKrVOptions(krv);
  TListOptions grille = goFixedHorzLine | goHorzLine;
  if (!(o & olsSansLignesVerticales)) grille |= goFixedVertLine | goVertLine;
  s->SetOptions(grille);
  // The columns: the check marks first, then one per shown column.
  const int premierRang = s->TopRow();
  std::unique_ptr<TRestaurationVisibilite> restauration;
  s->ViderColonnes(false, restauration);
  if (coches) {
    // The check column draws the same picture for its title cell and its data cells. Its width of
    // LargeurIcone + 2 matches the one PartieFixe counts.
    s->AjouterColonne(
        QStringLiteral("Check"), FModele.LargeurIcone + 2,
        [this](TKrVListeColonnes*, int, int ARow, QRect& ARect, TListKrVDrawState) { DessinerCoche(ARow, ARect); }, {},
        [this](TKrVListeColonnes*, int, int ARow, QRect& ARect, TListKrVDrawState) { DessinerCoche(ARow, ARect); });
  }
  bool titres = false;
  for (size_t i = 0; i < FModele.RangsColonnes.size(); ++i) {
    const int colonne = FModele.RangsColonnes[i];
    QString titre;
    if (FModele.Contenu) Proteger(0, [&] { FModele.Contenu->GetTitreColonne(this, colonne, titre); });
    titres = titres || !titre.isEmpty();
    // The grid gets the absolute width, because a negative width only marks a fixed column.
    s->AjouterColonne(
        NomColonne(colonne), std::abs(FModele.LargeursColonnes[i]),
        [this, colonne](TKrVListeColonnes*, int, int ARow, QRect& ARect, TListKrVDrawState) {
          DessinerTitre(colonne, ARow, ARect);
        },
        [this, colonne](TKrVListeColonnes*, int, int ARow, QRect& ARect, TListKrVDrawState) {
          DessinerDonnee(colonne, ARow, ARect);
        },
        [this, colonne](TKrVListeColonnes*, int, int ARow, QRect& ARect, TListKrVDrawState) {
          DessinerDonnee(colonne, ARow, ARect);
        },
        {}, titre);
  }
  // Column hints are shown only when at least one column has a title.
  s->SetShowKrVHint(titres);
  // The rows: the title rows, the column titles, the creation row, then the elements.
  const int nbTitres = int(FModele.TaillesLignesTitre.size());
  // Example: 2 title rows, the column titles and a creation row make 4 fixed rows. With 10
  // elements the grid has 14 rows.
  const int fixes = nbTitres + 1 + ((o & olsCreation) ? 1 : 0);
  s->SetRowCount(fixes + std::max(FModele.Nombre, 0));
  s->SetFixedRows(fixes);
  for (int i = 0; i < fixes; ++i) s->SetRowHeights(i, i < nbTitres ? FModele.HauteurTitre(i) : FModele.HauteurLigne);
  s->SetTopRow(std::max(premierRang, fixes));
  l->Actualiser();
  s->Disposer();
  s->MajPlages();
  // The provider hears about the columns once they exist, and the repaint then restores the shown
  // selection.
  if (FModele.Contenu) Proteger(0, [&] { FModele.Contenu->SurColonnesCreees(this); });
  Repeindre();
}

namespace {

// A check picture centred in its cell.
void SelecDessinerIcone(QPainter& p, const QRect& ACellule, const QPixmap* AIcone) {
  if (AIcone == nullptr) return;
  p.drawPixmap(ACellule.x() + (ACellule.width() - AIcone->width()) / 2,
               ACellule.y() + (ACellule.height() - AIcone->height()) / 2, *AIcone);
}

}  // namespace

void TListeSelec::DessinerCoche(int ARow, const QRect& ARect) {
  QPainter* p = FListeChoix->GetCanvasListe();
  if (p == nullptr) return;
  const int fixes = FListeChoix->FixedRows();
  const int nbTitres = int(FModele.TaillesLignesTitre.size());
  // The creation row is the last fixed row and has no check.
  const bool creation = (FModele.Options & olsCreation) && ARow == fixes - 1;
  if (creation) return;
  const bool titre = ARow < fixes;
  // Fixed rows map to negative title rows: the column-title row (ARow equal to nbTitres) is number
  // 0, and rows above it are numbered upward.
  const int ligne = titre ? FModele.LigneDeTitre(nbTitres - ARow) : ARow - fixes;
  if (!titre && ligne >= FModele.Nombre) return;
  const int etat = titre ? FModele.EtatGlobalCourant : FModele.EtatLigne(ligne);
  // Element cells get a white background. Title cells keep the list's fixed colour.
  if (!titre) p->fillRect(ARect, Qt::white);
  bool icone = true;
  // The provider may draw the check itself and return false to suppress the standard picture.
  if (FModele.Contenu) Proteger(0, [&] { icone = FModele.Contenu->DessinerCoche(this, ligne, *p, etat, ARect); });
  if (icone) SelecDessinerIcone(*p, ARect, IconeCoche(etat, titre));
}

void TListeSelec::DessinerTitre(int AColonne, int ARow, const QRect& ARect) {
  QPainter* p = FListeChoix->GetCanvasListe();
  TContenuSelec* c = FModele.Contenu;
  if (p == nullptr || c == nullptr) return;
  const int nbTitres = int(FModele.TaillesLignesTitre.size());
  // The painter's state is restored at the end, so a bold group font does not leak into other
  // cells.
  p->save();
  if (ARow >= nbTitres) {
    // The column titles.
    QString titre;
    c->GetTitreColonne(this, AColonne, titre);
    p->drawText(ARect.adjusted(2, 0, -2, 0), int(Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine), titre);
  } else {
    // A title (group) row, numbered upwards from the column titles.
    const int numero = nbTitres - ARow;
    const TypeOptionsListeSelec o = FModele.Options;
    QFont f = p->font();
    f.setBold(o & olsGroupesGras);
    if (!(o & olsGroupesSansTexte)) {
      QString texte;
      c->GetTexteGroupe(this, AColonne, texte);
      int flags = int(Qt::AlignHCenter);
      QBrush brosse(Qt::NoBrush);
      // The provider may change the alignment, rectangle, text, background and font before the
      // text is drawn.
      c->PreparerDessinGroupe(this, numero, flags, ARect, texte, brosse, f, AColonne);
      if (brosse.style() != Qt::NoBrush) p->fillRect(ARect, brosse);
      p->setFont(f);
      p->drawText(ARect.adjusted(2, 2, -2, 0), flags | int(Qt::AlignTop | Qt::TextSingleLine), texte);
    }
    // The provider's own drawing runs even with olsGroupesSansTexte, over whatever was drawn.
    c->DessinerGroupe(this, numero, ARect, *p, AColonne);
  }
  p->restore();
}

void TListeSelec::DessinerDonnee(int AColonne, int ARow, const QRect& ARect) {
  QPainter* p = FListeChoix->GetCanvasListe();
  TContenuSelec* c = FModele.Contenu;
  if (p == nullptr || c == nullptr) return;
  const TypeOptionsListeSelec o = FModele.Options;
  const int fixes = FListeChoix->FixedRows();
  const bool creation = (o & olsCreation) && ARow == fixes - 1;
  // The creation row is element -1 for the provider. The other fixed rows come out negative.
  const int ligne = creation ? -1 : ARow - fixes;
  // Rows beyond the elements are drawn empty.
  if (ligne >= FModele.Nombre) return;
  p->save();
  const bool coches = o & olsCoches;
  const bool selectionnee = !coches && !creation && FModele.Selection.Contains(ligne);
  bool lecture = c->LectureSeule(this, ligne);
  QString texte;
  c->GetTexte(this, AColonne, texte, lecture, ligne);
  int flags = (o & olsTexteCentre) ? int(Qt::AlignHCenter) : int(Qt::AlignLeft);
  QBrush brosse(Qt::NoBrush);
  // A cell that cannot be edited takes the list's cell background (unless drawn selected); the
  // keyboard's current row is drawn on the skin's light colour.
  const bool nonEditable = lecture || !(o & (olsModification | olsBoutonCrayon)) || FModele.ColonnesEditables.count(AColonne) == 0;
  // The keyboard's current row takes precedence over the non-editable background, and the provider
  // can still override either. Selected cells keep the list's own selection drawing.
  if (!creation && !selectionnee && ligne == FCourante)
    brosse = QBrush(VersQColor(FListeChoix->GetCouleurLegereListe()));
  else if (!creation && nonEditable && !selectionnee)
    brosse = QBrush(VersQColor(ListeInterne()->Peinture.Color));
  QFont f = p->font();
  if (!creation) c->PreparerDessinCellule(this, AColonne, flags, ARect, texte, brosse, f, selectionnee, ligne);
  if (brosse.style() != Qt::NoBrush) p->fillRect(ARect, brosse);
  p->setFont(f);
  p->drawText(ARect.adjusted(2, 2, -2, 0), flags | int(Qt::AlignTop | Qt::TextSingleLine), texte);
  if (!creation) c->DessinerCellule(this, AColonne, ARect, *p, selectionnee, ligne);
  p->restore();
}

TListeSelec::TCellule TListeSelec::Cellule(const QPoint& APoint) const {
  TCellule cellule;
  const TKrVStringList* l = ListeInterne();
  const TListCoord k = l->MouseCoord(APoint.x(), APoint.y());
  // Outside every cell, the returned cell keeps its default values, as it does for a column that
  // maps to no rank.
  if (k.X < 0 || k.Y < 0) return cellule;
  cellule.Colonne = ColonneDeGrille(k.X);
  if (cellule.Colonne == -2) return cellule;
  const int fixes = l->FixedRows();
  const int nbTitres = int(FModele.TaillesLignesTitre.size());
  // Grid rows below nbTitres are groups, numbered upward as in DessinerTitre. The next row holds
  // the column titles, and any other fixed row is the creation row. Rows past the last element
  // stay at the default kind.
  if (k.Y < nbTitres) {
    cellule.Genre = gcGroupe;
    cellule.Ligne = nbTitres - k.Y;
  } else if (k.Y == nbTitres) {
    cellule.Genre = gcTitresColonnes;
  } else if (k.Y < fixes) {
    cellule.Genre = gcCreation;
  } else if (k.Y - fixes < FModele.Nombre) {
    cellule.Genre = gcDonnee;
    cellule.Ligne = k.Y - fixes;
  }
  return cellule;
}

QRect TListeSelec::RectangleCellule(int ALigne, int AColonne) const {
  const int colonne = ColonneGrille(AColonne);
  if (colonne < 0) return {};
  // Row -1 is the creation row, the last fixed row. Without creation it has no rectangle, and
  // neither does a hidden column.
  if (ALigne < 0 && !(FModele.Options & olsCreation)) return {};
  return ListeInterne()->CellRect(colonne, ListeInterne()->FixedRows() + ALigne);
}

// The first element shown at the top of the list.
int TListeSelec::PremiereLigne() const { return FListeChoix->TopRow() - FListeChoix->FixedRows(); }

void TListeSelec::Montrer(int ALigne) {
  // Makes the row current and scrolls just enough to show it. Example: top row 3, 10 visible rows,
  // target grid row 15 gives a top row of 6.
  FCourante = ALigne;
  TKrVStringList* l = ListeInterne();
  const int rangee = l->FixedRows() + ALigne;
  const int visibles = std::max(1, l->Liste.VisibleRowCount());
  if (rangee < l->TopRow())
    l->SetTopRow(rangee);
  else if (rangee >= l->TopRow() + visibles)
    l->SetTopRow(rangee - visibles + 1);
  FListeChoix->MajPlages();
  Repeindre();
}

bool TListeSelec::Touche(QKeyEvent* AEvenement) {
  const QString texte = AEvenement->text();
  // Printable characters feed type-ahead. Keys typed more than 1000 ms after the previous one
  // start a new search text.
  if (!texte.isEmpty() && texte.at(0) > QLatin1Char(' ')) {
    // Type-ahead: the letters typed within a short while make one text.
    if (!FFrappe.isValid() || FFrappe.elapsed() > 1000) FRecherche.clear();
    FFrappe.start();
    FRecherche += texte;
    Parseur(FRecherche);
    return true;
  }
  switch (AEvenement->key()) {
    case Qt::Key_Delete:
      // Delete works only when the list does not delete by itself.
      if ((FModele.Options & olsToucheSuppr) && !(FModele.Options & olsSuppressionParListe)) Supprimer();
      return true;
    case Qt::Key_F2:
      EditerLigneSelectionnee();
      return true;
    case Qt::Key_Space:
      // Space clicks the current row: on the check column in check mode, otherwise on the first
      // shown column.
      if (FCourante >= 0 && !FModele.RangsColonnes.empty())
        ClicLigne(FCourante, (FModele.Options & olsCoches) ? -1 : FModele.RangsColonnes.front(), false);
      return true;
    case Qt::Key_Down:
      // The arrow keys only move the current row and the scroll position. They do not change the
      // selection.
      if (FCourante + 1 < FModele.Nombre) Montrer(FCourante + 1);
      return true;
    case Qt::Key_Up:
      if (FCourante > 0) Montrer(FCourante - 1);
      return true;
    // Other keys return false so the inner list handles them.
    default:
      return false;
  }
}

bool TListeSelec::eventFilter(QObject* AObjet, QEvent* AEvenement) {
  TKrVStringList* l = FListeChoix != nullptr ? ListeInterne() : nullptr;
  if (l == nullptr) return QWidget::eventFilter(AObjet, AEvenement);
  // Keys come from the inner list itself, and the mouse from its viewport.
  if (AObjet == l && AEvenement->type() == QEvent::KeyPress) return Touche(static_cast<QKeyEvent*>(AEvenement));
  if (AObjet != l->viewport()) return QWidget::eventFilter(AObjet, AEvenement);
  switch (AEvenement->type()) {
    case QEvent::MouseButtonPress: {
      auto* m = static_cast<QMouseEvent*>(AEvenement);
      l->setFocus(Qt::MouseFocusReason);
      const TCellule cellule = Cellule(m->position().toPoint());
      // A right-click callback gets the element row, or -1 outside the elements, and consumes the
      // press.
      if (m->button() == Qt::RightButton && RappelClicDroit) {
        Proteger(0, [&] { RappelClicDroit(this, cellule.Genre == gcDonnee ? cellule.Ligne : -1, cellule.Colonne); });
        return true;
      }
      // Other non-left buttons are swallowed. A right button with no callback passes on, so the
      // context menu can follow.
      if (m->button() != Qt::LeftButton) return m->button() != Qt::RightButton;
      if (cellule.Genre == gcDonnee) FCourante = cellule.Ligne;
      // The click may validate and close the window that owns the frame, so the frame's survival
      // is checked before it is touched again.
      QPointer<TListeSelec> moi(this);
      Clic(cellule, false, m->modifiers());
      if (!moi) return true;
      // The list's own deletion: a plain press on a selected row arms the ghost.
      if ((FModele.Options & olsSuppressionParListe) && cellule.Genre == gcDonnee &&
          !(m->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) && FModele.Selection.Contains(cellule.Ligne)) {
        FSuppressionArmee = true;
        FPointPresse = m->globalPosition().toPoint();
        FMinuterieSuppression.start(DelaiSuppression);
      }
      return true;
    }
    case QEvent::MouseButtonDblClick: {
      auto* m = static_cast<QMouseEvent*>(AEvenement);
      const TCellule cellule = Cellule(m->position().toPoint());
      if (cellule.Genre == gcDonnee && m->button() == Qt::LeftButton) Clic(cellule, true, m->modifiers());
      return true;
    }
    case QEvent::MouseMove: {
      auto* m = static_cast<QMouseEvent*>(AEvenement);
      const QPoint ecran = m->globalPosition().toPoint();
      // Moving beyond the system drag distance while armed opens the ghost without waiting for the
      // timer.
      if (FSuppressionArmee && (ecran - FPointPresse).manhattanLength() > QApplication::startDragDistance()) {
        FPointPresse = ecran;
        OuvrirFantome();
      }
      if (FFantome != nullptr) {
        PlacerFantomeSuppression(ecran);
        return true;
      }
      // Without a ghost, moves reach the skinned list for its hints.
      return false;  // the skinned list's cell hints
    }
    case QEvent::MouseButtonRelease: {
      auto* m = static_cast<QMouseEvent*>(AEvenement);
      // Any release disarms the pending deletion. Only a left release with a ghost open goes
      // further.
      FMinuterieSuppression.stop();
      FSuppressionArmee = false;
      if (FFantome == nullptr || m->button() != Qt::LeftButton) return true;
      FermerFantome();
      // Dropped outside the list: the selection is deleted.
      if (!FListeChoix->rect().contains(FListeChoix->mapFromGlobal(m->globalPosition().toPoint()))) Supprimer();
      return true;
    }
    case QEvent::ContextMenu: {
      // The menu callback is used only when no right-click callback already took the press. The
      // menu appears at the event's screen position.
      if (RappelClicDroit || !RappelMenu) return true;
      QMenu* menu = nullptr;
      Proteger(0, [&] { menu = RappelMenu(this, FModele.Selection, FModele.Deselection); });
      if (menu != nullptr) menu->popup(static_cast<QContextMenuEvent*>(AEvenement)->globalPos());
      return true;
    }
    default:
      return QWidget::eventFilter(AObjet, AEvenement);
  }
}

void TListeSelec::OuvrirFantome() {
  FMinuterieSuppression.stop();
  // Runs once per armed press, whether the timer or a move got here first. It refuses when a ghost
  // is already open or the provider gives no confirmation text.
  if (!FSuppressionArmee) return;
  FSuppressionArmee = false;
  if (FFantome != nullptr || !RequeteSuppression()) return;
  // The ghost has no parent, so it floats over everything and starts in the colour used outside
  // the list.
  FFantome = new TFantome(nullptr);
  FFantome->setFont(font());
  FFantome->SetCouleurTexte(0xFFFFFF);
  FFantome->SetCouleur(0x0000FF);
  FFantome->resize(150, FModele.HauteurLigne);
  FFantome->SetTexte(FInfoFantome);
  FFantome->show();
  PlacerFantomeSuppression(FPointPresse);
}

void TListeSelec::PlacerFantomeSuppression(QPoint AEcran) {
  if (FFantome == nullptr) return;
  // Navy over the list, red outside (where releasing deletes).
  const bool dedans = FListeChoix->rect().contains(FListeChoix->mapFromGlobal(AEcran));
  // The colour tells the user whether releasing here will delete.
  FFantome->SetCouleur(dedans ? 0x800000 : 0x0000FF);
  FFantome->SetCouleurTexte(0xFFFFFF);
  PlacerFantome(FFantome, AEcran, false);
}

void TListeSelec::FermerFantome() {
  if (FFantome == nullptr) return;
  TFantome* f = FFantome;
  // The pointer is cleared before hiding, so events raised meanwhile see no ghost. Deletion is
  // deferred because it may be inside its own event.
  FFantome = nullptr;
  f->hide();
  f->deleteLater();
}
