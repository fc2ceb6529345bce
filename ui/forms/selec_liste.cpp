/*
 * Implements a checkable or selectable list widget made of three cooperating parts. TModeleSelec
 * holds the state: row count, explicit Selection and Deselection sets layered over each row's
 * default state from the TContenuSelec content, column ranks and widths, and layout metrics.
 * TListeSelec is the frame: it owns a sort-label panel and a TSelecGrille, and wires the model's
 * Redessiner, SelectionNotifiee and Rafraichir callbacks back to itself. The grid paints from the
 * model and turns mouse and key input into ClicLigne, Parseur and Supprimer calls on the frame.
 * Every call into the content goes through Proteger, so content exceptions do not escape.
 * Initialiser must run before the content-driven operations do anything.
 */
#include "selec_liste.h"

#include "comparaison_textes.h"
#include "objets/objet_serialisable.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QWheelEvent>

#include <cmath>

// Registers with the catalogue the strings this file reads through LireChaine, such as the label
// shown before the sort choice.
void DeclarerChainesListeSelec() {
  TCatalogueChaines::Declarer({&VmListeSelec_RS_Nouveau, &VmListeSelec_RS_LabelPar});
}

// A negative row asks for the group text. Otherwise the hint is the cell text itself.
void TContenuSelec::GetHint(TListeSelec* L, int AColonne, QString& ATexte, int ALigne) {
  if (ALigne < 0) {
    GetTexteGroupe(L, AColonne, ATexte);
    return;
  }
  // The read-only flag is computed first because GetTexte takes it by reference and may change it.
  bool lecture = LectureSeule(L, ALigne);
  GetTexte(L, AColonne, ATexte, lecture, ALigne);
}

void TContenuSelecStrings::GetTexte(TListeSelec*, int, QString& ATexte, bool&, int ALigne) {
  // A missing list or an out-of-range row gives an empty text rather than an access outside the
  // list.
  ATexte = FLignes != nullptr && ALigne >= 0 && ALigne < FLignes->size() ? FLignes->at(ALigne) : QString();
}

// ---- the model ---------------------------------------------------------------------------------

int TModeleSelec::EtatLigne(int ALigne) const {
  // Row -1 reports the global state. An explicit selection reads as 1 and an explicit deselection
  // as 0. Any other row falls back to the content's default, and with no content to 0.
  if (ALigne < 0) return EtatGlobalCourant;
  if (Selection.Contains(ALigne)) return 1;
  if (Deselection.Contains(ALigne)) return 0;
  return Contenu ? Contenu->EtatParDefaut(Liste, ALigne) : 0;
}

void TModeleSelec::DecocherIncompatibles(int ALigne) {
  if (Contenu == nullptr) return;
  for (int autre = 0; autre < Nombre; ++autre) {
    if (autre == ALigne) continue;
    const int etat = EtatLigne(autre);
    if (etat != 1 && etat != 2) continue;
    if (Contenu->Compatibles(Liste, ALigne, autre)) continue;
    // A row whose default is non-zero would come back checked once it leaves Selection, so it also
    // needs an explicit deselection. A row whose default is 0 only needs to be removed from
    // Selection.
    if (Contenu->EtatParDefaut(Liste, autre) != 0) {
      Selection.Remove(autre);
      Deselection.Add(autre);
    } else {
      Selection.Remove(autre);
    }
    if (Redessiner) Redessiner(autre);
  }
}

void TModeleSelec::BasculerCoche(int ALigne, bool APropager) {
  if (Contenu == nullptr || ALigne < 0 || ALigne >= Nombre) return;
  const int d = Contenu->EtatParDefaut(Liste, ALigne);
  int s;
  // Remove reports whether the row was there. The row's explicit override is therefore cleared
  // while its current state s is read.
  if (Selection.Remove(ALigne)) {
    s = 1;
  } else if (Deselection.Remove(ALigne)) {
    s = 0;
  } else {
    s = d;
  }
  bool devientCoche = false;
  // State 3 can only come from the default, since explicit entries read as 1 or 0. Such a row is
  // returned from before any notification.
  if (s == 3) {
    // A row checked by default in state 3 keeps it.
    return;
  }
  // Unchecking: with default 0 the cleared override is enough. Otherwise a deselection is
  // recorded. Example: default 1, first click gives Deselection and state 0; the second click
  // removes it, takes the final branch and the row is back at 1.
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
  // The content's answer decides between a full refresh and a redraw of this row alone.
  const uint8_t rafraichir = Contenu->SurChangementSelection(Liste, devientCoche, Selection, Deselection);
  EtatGlobalCourant = Contenu->EtatGlobal(Liste);
  if (SelectionNotifiee) SelectionNotifiee();
  // The full refresh in mode 1 is used only when propagating. Otherwise just the toggled row is
  // redrawn.
  if (APropager && rafraichir != 0 && Rafraichir)
    Rafraichir(1);
  else if (Redessiner)
    Redessiner(ALigne);
}

// In check mode, rows checked by default (state 1) count unless explicitly deselected. Defaults of
// 2 or 3 count only through Selection.
TypeEnsembleInteger TModeleSelec::GetSelection() const {
  TypeEnsembleInteger resultat = Selection;
  if ((Options & olsCoches) && Contenu != nullptr)
    for (int r = 0; r < Nombre; ++r)
      if (!Deselection.Contains(r) && Contenu->EtatParDefaut(Liste, r) == 1) resultat.Add(r);
  return resultat;
}

void TModeleSelec::SetSelection(const TypeEnsembleInteger& ASelection) {
  for (int r = 0; r < Nombre; ++r) {
    // Rows showing 1 or 3 count as checked. Only rows whose checked status differs from the wanted
    // set are touched.
    const bool avant = EtatLigne(r) == 1 || EtatLigne(r) == 3;
    const bool apres = ASelection.Contains(r);
    if (avant == apres) continue;
    if (apres) {
      Deselection.Remove(r);
      // With a non-zero default, clearing the deselection is enough to bring the row back to its
      // default. Only default-0 rows need an explicit selection.
      if (Contenu == nullptr || Contenu->EtatParDefaut(Liste, r) == 0) Selection.Add(r);
    } else {
      Selection.Remove(r);
      // Unchecking a row with a non-zero default must record a deselection, or the default would
      // show again.
      if (Contenu != nullptr && Contenu->EtatParDefaut(Liste, r) != 0) Deselection.Add(r);
    }
  }
  if (Contenu) EtatGlobalCourant = Contenu->EtatGlobal(Liste);
}

bool TModeleSelec::ValidationAutorisee() const {
  // The option bypasses the content. Without content, validation is refused.
  if (Options & olsValidationToujours) return true;
  return Contenu != nullptr && Contenu->ValidationAutorisee(Liste, Selection, Deselection);
}

void TModeleSelec::SetColonnes(const std::vector<int>& AColonnes, const std::vector<int>& ALargeurs) {
  // The old widths are copied before the assign below overwrites them, so that a zero width can
  // inherit them.
  const std::vector<int> anciennes = LargeursColonnes;
  RangsColonnes = AColonnes;
  LargeursColonnes.assign(AColonnes.size(), 0);
  for (size_t i = 0; i < AColonnes.size(); ++i) {
    // Width sign convention used by RepartirLargeurs: a positive width is a proportional share and
    // a zero or negative one is fixed at its absolute value. A zero keeps the previous width at
    // the same index. A non-zero width below the minimum is raised to it with its sign kept, so -5
    // becomes -LargeurMinimaleColonne.
    int w = i < ALargeurs.size() ? ALargeurs[i] : 0;
    if (w == 0 && i < anciennes.size()) {
      w = anciennes[i];
    } else if (w != 0 && std::abs(w) < LargeurMinimaleColonne) {
      w = w < 0 ? -LargeurMinimaleColonne : LargeurMinimaleColonne;
    }
    LargeursColonnes[i] = w;
  }
  // Below the frame's minimum width, the last proportional column takes the difference.
  const int manque = LargeurMin - LargeurTotale();
  // Scanning backwards, the first positive width found gets the shortfall. If no column is
  // proportional, nothing grows.
  if (manque > 0)
    for (size_t i = LargeursColonnes.size(); i-- > 0;)
      if (LargeursColonnes[i] > 0) {
        LargeursColonnes[i] += manque;
        break;
      }
  // Sort columns that are no longer shown.
  auto montree = [&](int c) { return std::find(RangsColonnes.begin(), RangsColonnes.end(), c) != RangsColonnes.end(); };
  // A sort column that is no longer shown moves to the first shown column. The second sort key
  // avoids repeating the first by taking the second shown column, or -1 when there is only one.
  if (!RangsColonnes.empty()) {
    if (TriColonne1 >= 0 && !montree(TriColonne1)) TriColonne1 = RangsColonnes[0];
    if (TriColonne2 >= 0 && !montree(TriColonne2)) {
      TriColonne2 = RangsColonnes[0];
      if (TriColonne2 == TriColonne1) TriColonne2 = RangsColonnes.size() > 1 ? RangsColonnes[1] : -1;
    }
  }
}

int TModeleSelec::PartieFixe() const {
  // Counts one grid line per column plus the scroll bar, and in check mode the icon column with
  // its line and 2 pixels. Example: 3 columns, LigneGrille 1, LargeurBarre 16 gives 19.
  int fixe = int(RangsColonnes.size()) * LigneGrille + LargeurBarre;
  if (Options & olsCoches) fixe += LargeurIcone + LigneGrille + 2;
  return fixe;
}

int TModeleSelec::LargeurTotale() const {
  int total = PartieFixe();
  // Fixed widths are negative, so absolute values are summed.
  for (int w : LargeursColonnes) total += std::abs(w);
  return total;
}

// Spreads the width left after the fixed part and fixed columns over the positive columns in
// proportion to their current values. Example: widths {100, -50, 300} with 250 available give
// libre 200, split into 50 and 150, and the fixed -50 is kept. Positive widths become real pixel
// widths that act as the proportions next time.
bool TModeleSelec::RepartirLargeurs(int ALargeur, bool AHorsPartieFixe, int AMinimum) {
  const int fixe = PartieFixe();
  int disponible = AHorsPartieFixe ? ALargeur : ALargeur - fixe;
  // The available width never drops below the larger of LargeurMin and AMinimum, less the fixed
  // part.
  disponible = std::max(disponible, std::max(LargeurMin, AMinimum) - fixe);
  int sommeFixes = 0;
  long long sommeProportions = 0;
  for (int w : LargeursColonnes) {
    if (w <= 0) sommeFixes += -w;
    else sommeProportions += w;
  }
  // Clamped at zero when the fixed columns alone exceed the available width.
  const int libre = std::max(disponible, sommeFixes) - sommeFixes;
  // With no proportional column there is nothing to spread, and this counts as success.
  if (sommeProportions == 0) return true;
  std::vector<int> nouvelles = LargeursColonnes;
  int reparti = 0;
  int derniere = -1;
  for (size_t i = 0; i < nouvelles.size(); ++i) {
    if (nouvelles[i] <= 0) continue;
    const int w = int(std::lround(double(LargeursColonnes[i]) / double(sommeProportions) * libre));
    // Any share below the minimum aborts with the widths left unchanged.
    if (w < LargeurMinimaleColonne) return false;
    nouvelles[i] = w;
    reparti += w;
    derniere = int(i);
  }
  // The rounding remainder goes to the last proportional column, so the shares add up to exactly
  // libre. derniere is valid here because a positive sum implies at least one positive width.
  nouvelles[size_t(derniere)] += libre - reparti;
  if (nouvelles[size_t(derniere)] < LargeurMinimaleColonne) return false;
  LargeursColonnes = nouvelles;
  return true;
}

int TModeleSelec::HauteurEntete() const {
  int h = HauteurPanelTri + HauteurEnteteListe;
  // Each extra title line is HauteurLigne scaled by its factor and floored, or one plain line when
  // the factor is not positive, plus a grid line. Example: 16 × 1.5 gives 24.
  for (double f : TaillesLignesTitre) h += (f > 0 ? int(std::floor(HauteurLigne * f)) : HauteurLigne) + LigneGrille;
  if (Options & olsCreation) h += HauteurLigne + LigneGrille;
  return h;
}

QSize TModeleSelec::TailleVoulue(int AHauteurDonnee) const {
  // The body shows NbLignesChoixMax rows, fewer if the list is shorter, but never fewer than 2.
  int h = std::max(std::min(NbLignesChoixMax, Nombre), 2) * (HauteurLigne + LigneGrille) + HauteurEntete() + LigneGrille;
  if (AHauteurDonnee > 0) h = AHauteurDonnee;
  // A given height replaces the computed one, and either is clamped to HauteurMin..HauteurMax.
  h = std::min(std::max(h, HauteurMin), HauteurMax);
  const int w = std::min(LargeurTotale(), LargeurMax);
  return {w, h};
}

int TModeleSelec::LignesPourHauteur(int AHauteur) const {
  // Inverse of TailleVoulue's row count, also with at least 2 rows.
  return std::max(2, (AHauteur - HauteurEntete()) / (HauteurLigne + LigneGrille));
}

int TModeleSelec::RechercherTexte(const QString& ATexte) const {
  if (Contenu == nullptr || Nombre <= 0) return -1;
  // Searches ColonneRecherche, or else the first shown column, or else column 0.
  const int colonne = ColonneRecherche >= 0 ? ColonneRecherche : (RangsColonnes.empty() ? 0 : RangsColonnes[0]);
  const QString cherche = ATexte.trimmed();
  int derniereEligible = -1;
  // The scan starts at LigneDepartRecherche and skips rows the content marks ineligible. Both
  // texts are trimmed before comparing.
  for (int r = std::max(0, LigneDepartRecherche); r < Nombre; ++r) {
    if (!Contenu->EligibleRecherche(Liste, r)) continue;
    derniereEligible = r;
    QString texte;
    bool lecture = true;
    Contenu->GetTexte(Liste, colonne, texte, lecture, r);
    texte = texte.trimmed();
    // The system's one comparison without case (the order the lists are sorted in).
    if (RechercheOrdonnee) {
      // Ordered mode relies on the rows being sorted: it returns the first row not below the
      // search text.
      if (ComparerTexteSansCasse(texte, cherche) >= 0) return r;
    } else if (texte.size() >= cherche.size() &&
               ComparerTexteSansCasse(QStringView(texte).left(cherche.size()), cherche) == 0) {
      return r;
    }
  }
  // An ordered search past every row lands on the last eligible row. An unordered search with no
  // prefix match returns -1.
  return RechercheOrdonnee ? derniereEligible : -1;
}

// ---- the frame ---------------------------------------------------------------------------------

template <class F>
bool TListeSelec::Proteger(int AGenre, F&& AAppel) {
  // Runs the call. Serialisable errors are handed to the content's TraiterErreur with the caller's
  // kind, and other known exceptions are logged. Either way the result is false. Exceptions of
  // other types still propagate.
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
  // The model passes this frame to every content call.
  FModele.Liste = this;
  resize(226, 304);
  QFont arial(QStringLiteral("Arial"));
  arial.setPointSize(8);
  setFont(arial);
  FPanelTri = new TKrVPanel(this);
  FPanelTri->setGeometry(0, 0, width(), 17);
  FPanelTri->SetBevelOuter(TBevelCut::bvNone);
  QFont tahoma(QStringLiteral("Tahoma"));
  tahoma.setPointSize(8);
  FLabelPar = new TVmLabel(FPanelTri);
  FLabelPar->setFont(tahoma);
  FLabelPar->setText(LireChaine(VmListeSelec_RS_LabelPar));
  FLabelPar->adjustSize();
  FLabelPar->move(28, 1);
  FLabelTri = new TVmLabel(FPanelTri);
  FLabelTri->setFont(tahoma);
  FLabelTri->move(FLabelPar->geometry().right() + 4, 1);
  // The sort panel starts hidden. SetTris shows it only when sort labels are given.
  FPanelTri->hide();
  FGrille = new TSelecGrille(this, &FModele);
  // The row argument is ignored and the whole grid repaints.
  FModele.Redessiner = [this](int) { FGrille->update(); };
  FModele.SelectionNotifiee = [this] {
    if (FContainer) FContainer->SelectionChangee(this);
  };
  FModele.Rafraichir = [this](int AMode) { Actualiser(AMode); };
  // A single proportional column showing column 0.
  FModele.LargeursColonnes = {150};
  FModele.RangsColonnes = {0};
  // Skin colours are applied to the panel whenever skin data is initialised, followed by a
  // repaint.
  FSkin.SetOnInitialiseSkinData([this](TVmbsSkinData* ASkinData) {
    const TJeuxCouleurs& jeu = ASkinData->SkinJeuxCouleurs();
    FPanelTri->SetBevelOuterLightColor(jeu.CouleurMoyen1);
    FPanelTri->SetBevelOuterShadowColor(jeu.CouleurMoyen1);
    FPanelTri->SetColor(jeu.CouleurLight);
    FGrille->update();
  });
  // Lays out the children for the initial size, since no resize event has arrived yet.
  resizeEvent(nullptr);
}

TListeSelec::~TListeSelec() = default;

bool TListeSelec::event(QEvent* AEvenement) {
  // The skin relay sees every event before normal Qt handling.
  FSkin.TraiterEvenement(AEvenement);
  return QWidget::event(AEvenement);
}

void TListeSelec::resizeEvent(QResizeEvent*) {
  // The panel's height counts only while it is visible, so the grid fills the frame when there is
  // no sort choice.
  const int haut = FPanelTri->isVisibleTo(this) ? FPanelTri->height() : 0;
  FPanelTri->setGeometry(0, 0, width(), 17);
  FGrille->setGeometry(0, haut, width(), std::max(0, height() - haut));
  // Unless widths are fixed, columns are re-spread over the new width. The grid repaints only when
  // that succeeded.
  if (!(FModele.Options & olsLargeursFixes) && FModele.RepartirLargeurs(width(), false, 0)) FGrille->update();
}

void TListeSelec::SetOptions(TypeOptionsListeSelec AOptions) {
  // Check mode forces olsSansSelection and drops multi-selection. Any other mode forces
  // multi-selection and drops olsSansSelection.
  if (AOptions & olsCoches) {
    AOptions |= olsSansSelection;
    AOptions &= ~TypeOptionsListeSelec(olsMultiSelection);
  } else {
    AOptions |= olsMultiSelection;
    AOptions &= ~TypeOptionsListeSelec(olsSansSelection);
  }
  FModele.Options = AOptions;
  FGrille->update();
}

void TListeSelec::Initialiser(TContenuSelec* AContenu, int ANombre, int ALargeur, TypeOptionsListeSelec AOptions,
                              const TypeEnsembleInteger& ASelectionInitiale) {
  // Options are set first because PartieFixe, used below, depends on olsCoches.
  SetOptions(AOptions);
  FModele.Nombre = ANombre;
  // The initial set becomes the explicit selection, and earlier deselections are discarded.
  FModele.Selection = ASelectionInitiale;
  FModele.Deselection = TypeEnsembleInteger();
  FModele.Contenu = AContenu;
  FModele.RangsColonnes = {0};
  // The single column takes the requested width less the fixed part, but no less than the column
  // minimum.
  FModele.LargeursColonnes = {std::max(TModeleSelec::LargeurMinimaleColonne, ALargeur - FModele.PartieFixe())};
  if (AContenu) Proteger(0, [&] { FModele.EtatGlobalCourant = AContenu->EtatGlobal(this); });
  Ajuster();
}

void TListeSelec::SetColonnes(const std::vector<int>& AColonnes, const std::vector<int>& ALargeurs) {
  // Zeroing LargeurMin disables the padding step in the model's SetColonnes, so the frame is
  // resized to the columns' exact total.
  FModele.LargeurMin = 0;
  FModele.SetColonnes(AColonnes, ALargeurs);
  resize(FModele.LargeurTotale(), height());
  if (FModele.Contenu) Proteger(0, [&] { FModele.Contenu->SurColonnesCreees(this); });
  FGrille->update();
}

void TListeSelec::SetTris(const QStringList& ALibelles, const QString& ALibelleAvant,
                          std::function<void(TListeSelec*, int)> ARappel, int AChoix) {
  FTris = ALibelles;
  FRappelTri = std::move(ARappel);
  FLabelPar->setText(ALibelleAvant);
  FLabelPar->adjustSize();
  FLabelTri->move(FLabelPar->geometry().right() + 4, 1);
  // An out-of-range choice leaves the sort label empty.
  FLabelTri->setText(AChoix >= 0 && AChoix < ALibelles.size() ? ALibelles[AChoix] : QString());
  FLabelTri->adjustSize();
  FPanelTri->setVisible(!ALibelles.isEmpty());
  // The header height must include the panel, or row positions and scrolling would be off by its
  // height.
  FModele.HauteurPanelTri = ALibelles.isEmpty() ? 0 : FPanelTri->height();
  resizeEvent(nullptr);
}

void TListeSelec::SetSelection(const TypeEnsembleInteger& ASelection) {
  // The grid repaints even when the model update threw.
  Proteger(0, [&] { FModele.SetSelection(ASelection); });
  FGrille->update();
}

void TListeSelec::SelectionModifiee() {
  if (FContainer) FContainer->SelectionChangee(this);
}

int TListeSelec::Valider() {
  // Result codes: 2 with no content, on an exception, or after a reload; 0 when the content
  // accepts; 1 when it refuses and its Actualiser returns true. The container hears the result in
  // every case.
  int resultat = 2;
  Proteger(0, [&] {
    if (FModele.Contenu == nullptr) return;
    if (FModele.Contenu->Valider(this, FModele.Selection, FModele.Deselection)) {
      resultat = 0;
      return;
    }
    // Copies are passed so the model keeps its sets when the content reports no change.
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
  if (FContainer) FContainer->ValidationTerminee(this, resultat);
  return resultat;
}

// The content's Actualiser returning true means nothing is applied. Otherwise the edited copies
// replace the model's state, the content and container are told, and the frame resizes. Returns
// whether anything was applied.
bool TListeSelec::Actualiser(int AMode) {
  bool change = false;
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
    // The false flag reports a reload rather than a row becoming checked.
    FModele.Contenu->SurChangementSelection(this, false, FModele.Selection, FModele.Deselection);
    SelectionModifiee();
    Ajuster();
  });
  return change;
}

bool TListeSelec::Supprimer() {
  bool fait = false;
  Proteger(3, [&] {
    if (FModele.Contenu == nullptr || FModele.Selection.Count() == 0) return;
    std::vector<int> lignes;
    // Only explicit selections are passed, not rows checked by default, in the set's own order.
    for (int i = 0; i < FModele.Selection.Count(); ++i) lignes.push_back(FModele.Selection[i]);
    if (FModele.Contenu->Supprimer(this, lignes)) {
      fait = true;
      // After a successful deletion the list reloads in mode 0.
      Actualiser(0);
    }
  });
  return fait;
}

bool TListeSelec::Nouveau() {
  bool fait = false;
  Proteger(2, [&] {
    // The content receives the grid's rectangle along with the request. A successful creation
    // reloads the list.
    if (FModele.Contenu && FModele.Contenu->Nouveau(this, FGrille->rect())) {
      fait = true;
      Actualiser(0);
    }
  });
  return fait;
}

void TListeSelec::Ajuster(int AHauteur, bool ARecalculerMax) {
  FModele.HauteurPanelTri = FTris.isEmpty() ? 0 : FPanelTri->height();
  FPanelTri->setVisible(!FTris.isEmpty());
  const QSize taille = FModele.TailleVoulue(AHauteur);
  // With a container, the container receives the wanted size. Without one, the frame resizes
  // itself.
  if (FContainer)
    FContainer->TailleVoulue(this, taille.width(), taille.height());
  else
    resize(taille);
  if (!(FModele.Options & olsLargeursFixes)) FModele.RepartirLargeurs(width(), false, 0);
  // Recomputes the row cap from the height actually obtained.
  if (ARecalculerMax) FModele.NbLignesChoixMax = FModele.LignesPourHauteur(height());
  FGrille->MettreAJourBarre();
  FGrille->update();
}

int TListeSelec::Parseur(const QString& ATexte) {
  // Returns -1 when search is disabled, the list is empty or the text is empty.
  if ((FModele.Options & olsSansRecherche) || FModele.Nombre <= 0 || ATexte.isEmpty()) return -1;
  int ligne = -1;
  Proteger(0, [&] {
    // The content searches first. -2 from it, or the absence of content, falls back to the model's
    // own search, which finds nothing without content.
    ligne = FModele.Contenu ? FModele.Contenu->Rechercher(this, ATexte) : -2;
    if (ligne == -2) ligne = FModele.RechercherTexte(ATexte);
    if (ligne < 0) return;
    if ((FModele.Options & olsCoches) && FModele.Contenu) FModele.Contenu->SurRechercheCoche(this, ligne);
  });
  if (ligne >= 0) FGrille->Montrer(ligne);
  // Outside check mode the result is 1-based: row 4 returns 5. In check mode the row index is
  // returned as is.
  return ligne < 0 ? ligne : ((FModele.Options & olsCoches) ? ligne : ligne + 1);
}

QString TListeSelec::NomColonne(int AColonne) const {
  // For column 3 this gives "TListeSelec_3".
  return QStringLiteral("TListeSelec_%1").arg(AColonne);
}

void TListeSelec::ClicLigne(int ALigne, int AColonne, bool ADouble) {
  Proteger(0, [&] {
    TContenuSelec* c = FModele.Contenu;
    if (c == nullptr) return;
    const bool coches = FModele.Options & olsCoches;
    // Row -1 is the title row, and column -1 is the check column.
    if (ALigne == -1) {
      if (coches && AColonne == -1) {
        TypeEnsembleInteger lignes;
        // The content works out, from the current global state, which rows the title check should
        // leave checked. Only then is the model updated and the list refreshed in mode 1.
        if (c->CocherTout(this, FModele.EtatGlobalCourant, lignes)) {
          FModele.SetSelection(lignes);
          SelectionModifiee();
          Actualiser(1);
        }
      } else {
        c->SurClicTitre(this, 0, AColonne);
      }
      return;
    }
    if (ALigne < 0 || ALigne >= FModele.Nombre) return;
    if (coches) {
      // The press that precedes a double-click has already toggled the row. Validation follows
      // only when that click left exactly one explicit selection and no deselection within the
      // double-click interval.
      if (ADouble) {
        const int intervalle = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        if (FClicSeuleSelection && FDernierClic.isValid() && FDernierClic.elapsed() <= intervalle &&
            FModele.ValidationAutorisee())
          Valider();
        return;
      }
      if (!c->AutoriserSelection(this, ALigne, false, AColonne)) return;
      FModele.BasculerCoche(ALigne, true);
      FDernierClic.start();
      // Remembers whether this click left a single explicit selection, for the double-click test
      // above.
      FClicSeuleSelection = FModele.Selection.Count() == 1 && FModele.Deselection.Count() == 0;
      return;
    }
    if (!c->AutoriserSelection(this, ALigne, false, AColonne)) return;
    if (FModele.Options & olsSansSelection) return;
    if (ADouble) {
      if (FModele.ValidationAutorisee()) Valider();
      return;
    }
    // Tells the content whether the clicked row is newly selected. In either case the selection
    // becomes that row alone.
    const bool ajout = !FModele.Selection.Contains(ALigne);
    FModele.Selection = TypeEnsembleInteger{ALigne};
    FModele.Deselection = TypeEnsembleInteger();
    c->SurChangementSelection(this, ajout, FModele.Selection, FModele.Deselection);
    SelectionModifiee();
  });
  FGrille->update();
}

// ---- the grid ----------------------------------------------------------------------------------

TSelecGrille::TSelecGrille(TListeSelec* AListe, TModeleSelec* AModele)
    : QWidget(AListe), FListe(AListe), FModele(AModele) {
  // Strong focus lets the grid receive the type-ahead and arrow keys.
  setFocusPolicy(Qt::StrongFocus);
  // The paint handler fills the whole area, so Qt need not clear it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  FBarre = new TVmbsSkinScrollBar(Qt::Vertical, this);
  // The bar never takes focus, so keys keep reaching the grid.
  FBarre->setFocusPolicy(Qt::NoFocus);
  connect(FBarre, &QScrollBar::valueChanged, this, [this] { update(); });
}

// The scroll value is the index of the first visible row.
int TSelecGrille::PremiereLigne() const { return FBarre->value(); }

int TSelecGrille::LargeurColonne(int AIndex) const {
  // Indexed by display position. Past the last column the width is 0.
  return AIndex < int(FModele->LargeursColonnes.size()) ? std::abs(FModele->LargeursColonnes[size_t(AIndex)]) : 0;
}

// Returns (row, column rank). Row -1 is the header and -2 is past the last row. Column -1 is the
// check column and -2 hits no column. Example: header 20, step 17, y 54, first row 3 gives row 5.
std::pair<int, int> TSelecGrille::Cellule(const QPoint& APoint) const {
  const int pas = FModele->HauteurLigne + FModele->LigneGrille;
  int colonne = -2;
  int x = 0;
  if (FModele->Options & olsCoches) {
    const int w = FModele->LargeurIcone + 2 + FModele->LigneGrille;
    // Hit-testing counts the check column's trailing grid line as part of it.
    if (APoint.x() < w) colonne = -1;
    x = w;
  }
  for (size_t i = 0; colonne == -2 && i < FModele->RangsColonnes.size(); ++i) {
    const int w = LargeurColonne(int(i)) + FModele->LigneGrille;
    if (APoint.x() >= x && APoint.x() < x + w) colonne = FModele->RangsColonnes[i];
    x += w;
  }
  if (APoint.y() < FModele->HauteurEnteteListe) return {-1, colonne};
  const int ligne = (APoint.y() - FModele->HauteurEnteteListe) / pas + PremiereLigne();
  return {ligne < FModele->Nombre ? ligne : -2, colonne};
}

QRect TSelecGrille::RectangleCellule(int ALigne, int AColonne) const {
  const int pas = FModele->HauteurLigne + FModele->LigneGrille;
  const int y = ALigne < 0 ? 0 : FModele->HauteurEnteteListe + (ALigne - PremiereLigne()) * pas;
  // Header and row rectangles exclude the grid line below them.
  const int h = ALigne < 0 ? FModele->HauteurEnteteListe - FModele->LigneGrille : FModele->HauteurLigne;
  int x = 0;
  if (FModele->Options & olsCoches) {
    const int w = FModele->LargeurIcone + 2;
    if (AColonne == -1) return {0, y, w, h};
    x = w + FModele->LigneGrille;
  }
  for (size_t i = 0; i < FModele->RangsColonnes.size(); ++i) {
    if (FModele->RangsColonnes[i] == AColonne) return {x, y, LargeurColonne(int(i)), h};
    x += LargeurColonne(int(i)) + FModele->LigneGrille;
  }
  // An unknown column gives an empty rectangle.
  return {};
}

void TSelecGrille::MettreAJourBarre() {
  const int pas = FModele->HauteurLigne + FModele->LigneGrille;
  // At least one row is treated as visible, even when the grid is shorter than the header.
  const int visibles = std::max(1, (height() - FModele->HauteurEnteteListe) / pas);
  // The maximum lets the last page end on the last row: 30 rows with 10 visible give 0..20. The
  // bar is hidden when everything fits.
  FBarre->setRange(0, std::max(0, FModele->Nombre - visibles));
  FBarre->setPageStep(visibles);
  FBarre->setVisible(FModele->Nombre > visibles);
}

void TSelecGrille::Montrer(int ALigne) {
  FCourante = ALigne;
  const int pas = FModele->HauteurLigne + FModele->LigneGrille;
  const int visibles = std::max(1, (height() - FModele->HauteurEnteteListe) / pas);
  // Scrolls only as far as needed. With 10 visible at value 0, row 12 sets the value to 3.
  if (ALigne < FBarre->value()) FBarre->setValue(ALigne);
  else if (ALigne >= FBarre->value() + visibles) FBarre->setValue(ALigne - visibles + 1);
  update();
}

void TSelecGrille::resizeEvent(QResizeEvent*) {
  // The bar sits on the right edge, below the header.
  FBarre->setGeometry(width() - FModele->LargeurBarre, FModele->HauteurEnteteListe, FModele->LargeurBarre,
                      std::max(0, height() - FModele->HauteurEnteteListe));
  MettreAJourBarre();
}

void TSelecGrille::paintEvent(QPaintEvent*) {
  QPainter p(this);
  TVmbsSkinData* skin = FListe->GetVmSkinData();
  // Without skin data, the default colour set is used.
  const TJeuxCouleurs jeu = skin ? skin->SkinJeuxCouleurs() : JeuCouleursSouris();
  p.fillRect(rect(), Qt::white);
  const QColor grille = VersQColor(jeu.CouleurClaire);
  const QColor fixe = VersQColor(0xE5FFFE);
  TContenuSelec* c = FModele->Contenu;
  const bool coches = FModele->Options & olsCoches;
  // The title row.
  p.fillRect(QRect(0, 0, width(), FModele->HauteurEnteteListe - FModele->LigneGrille), fixe);
  p.fillRect(QRect(0, FModele->HauteurEnteteListe - FModele->LigneGrille, width(), FModele->LigneGrille), grille);
  p.setFont(font());
  auto dessinerCoche = [&](const QRect& r, int etat, bool titre) {
    const QRect icone(r.center().x() - 5, r.center().y() - 5, 11, 11);
    // The title box always gets a frame. A mark is drawn only for a non-zero state: the skin
    // colour for state 2, green otherwise.
    if (titre || etat != 0) {
      if (titre) {
        p.fillRect(icone, Qt::white);
        p.setPen(VersQColor(jeu.CouleurMoyen2));
        p.drawRect(icone.adjusted(0, 0, -1, -1));
      }
      if (etat != 0) {
        const QColor marque = etat == 2 ? VersQColor(jeu.CouleurMoyen1) : QColor(0x00, 0x99, 0x33);
        QPen stylo(marque, 2);
        p.setPen(stylo);
        p.drawLine(icone.left() + 2, icone.center().y(), icone.center().x(), icone.bottom() - 2);
        p.drawLine(icone.center().x(), icone.bottom() - 2, icone.right() - 2, icone.top() + 2);
      }
    }
  };
  for (int col : FModele->RangsColonnes) {
    QString titre;
    if (c) c->GetTitreColonne(FListe, col, titre);
    const QRect r = RectangleCellule(-1, col);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(r.adjusted(2, 0, -2, 0), int(Qt::AlignLeft | Qt::AlignVCenter), titre);
  }
  if (coches) dessinerCoche(RectangleCellule(-1, -1), FModele->EtatGlobalCourant, true);
  // The rows.
  const int pas = FModele->HauteurLigne + FModele->LigneGrille;
  for (int ligne = PremiereLigne(); ligne < FModele->Nombre; ++ligne) {
    const int y = FModele->HauteurEnteteListe + (ligne - PremiereLigne()) * pas;
    // Painting stops at the first row below the visible area.
    if (y >= height()) break;
    // Selected rows are highlighted only outside check mode. The current row gets the lighter
    // colour.
    const bool selectionnee = !coches && FModele->Selection.Contains(ligne);
    const QRect rangee(0, y, width(), FModele->HauteurLigne);
    if (selectionnee || ligne == FCourante) p.fillRect(rangee, VersQColor(selectionnee ? jeu.CouleurMoyen1 : jeu.CouleurLight));
    p.fillRect(QRect(0, y + FModele->HauteurLigne, width(), FModele->LigneGrille), grille);
    if (coches) {
      const QRect r = RectangleCellule(ligne, -1);
      const int etat = FModele->EtatLigne(ligne);
      // The content may draw the check itself. Its return value says whether the default mark is
      // drawn too.
      if (!c || c->DessinerCoche(FListe, ligne, p, etat, r)) dessinerCoche(r, etat, false);
    }
    for (int col : FModele->RangsColonnes) {
      const QRect r = RectangleCellule(ligne, col);
      QString texte;
      bool lecture = c ? c->LectureSeule(FListe, ligne) : true;
      if (c) c->GetTexte(FListe, col, texte, lecture, ligne);
      int flags = (FModele->Options & olsTexteCentre) ? int(Qt::AlignHCenter) : int(Qt::AlignLeft);
      QBrush brosse(Qt::white);
      QFont police = font();
      // The content may change the alignment, text and font before the text is drawn, and may draw
      // over the cell afterwards.
      if (c) c->PreparerDessinCellule(FListe, col, flags, r, texte, brosse, police, selectionnee, ligne);
      p.setFont(police);
      p.setPen(palette().color(QPalette::WindowText));
      p.drawText(r.adjusted(2, 2, -2, 0), flags | int(Qt::AlignTop | Qt::TextSingleLine), texte);
      if (c) c->DessinerCellule(FListe, col, r, p, selectionnee, ligne);
    }
  }
  // Vertical grid lines.
  if (!(FModele->Options & olsSansLignesVerticales)) {
    // Starting at -LigneGrille puts the first separator right after column 0, matching
    // RectangleCellule's offsets. Separators go only between columns.
    int x = coches ? FModele->LargeurIcone + 2 : -FModele->LigneGrille;
    if (coches) p.fillRect(QRect(x, 0, FModele->LigneGrille, height()), grille);
    for (size_t i = 0; i + 1 < FModele->RangsColonnes.size(); ++i) {
      x += FModele->LigneGrille + LargeurColonne(int(i));
      p.fillRect(QRect(x, 0, FModele->LigneGrille, height()), grille);
    }
  }
}

void TSelecGrille::mousePressEvent(QMouseEvent* AEvenement) {
  // Clicking gives the grid focus so that typing searches this list.
  setFocus(Qt::MouseFocusReason);
  const auto [ligne, colonne] = Cellule(AEvenement->position().toPoint());
  // Clicks below the last row and non-left buttons are ignored. Header clicks pass on as row -1.
  if (ligne == -2 || AEvenement->button() != Qt::LeftButton) return;
  FCourante = ligne;
  FListe->ClicLigne(ligne, colonne, false);
}

void TSelecGrille::mouseDoubleClickEvent(QMouseEvent* AEvenement) {
  const auto [ligne, colonne] = Cellule(AEvenement->position().toPoint());
  // Double-clicks on the header are ignored.
  if (ligne < 0 || AEvenement->button() != Qt::LeftButton) return;
  FListe->ClicLigne(ligne, colonne, true);
}

void TSelecGrille::keyPressEvent(QKeyEvent* AEvenement) {
  const QString texte = AEvenement->text();
  // Printable characters extend the search text. A gap of more than 1000 ms starts a new one.
  if (!texte.isEmpty() && texte.at(0) >= QLatin1Char(' ')) {
    // Type-ahead: the letters typed within a short while make one text.
    if (!FFrappe.isValid() || FFrappe.elapsed() > 1000) FRecherche.clear();
    FFrappe.start();
    FRecherche += texte;
    FListe->Parseur(FRecherche);
    return;
  }
  switch (AEvenement->key()) {
    case Qt::Key_Delete:
      // Delete acts only when olsToucheSuppr is set and olsSuppressionParListe is not.
      if ((FModele->Options & olsToucheSuppr) && !(FModele->Options & olsSuppressionParListe)) FListe->Supprimer();
      return;
    case Qt::Key_Space:
      // Space acts like a click on the current row in the check column.
      if (FCourante >= 0) FListe->ClicLigne(FCourante, -1, false);
      return;
    case Qt::Key_Down:
      // Arrows move the current row and scroll to it without changing the selection.
      if (FCourante + 1 < FModele->Nombre) Montrer(FCourante + 1);
      return;
    case Qt::Key_Up:
      if (FCourante > 0) Montrer(FCourante - 1);
      return;
    default:
      QWidget::keyPressEvent(AEvenement);
  }
}

void TSelecGrille::wheelEvent(QWheelEvent* AEvenement) {
  // angleDelta is 120 per standard wheel notch, so each notch scrolls 3 rows, upwards for a
  // positive delta.
  FBarre->setValue(FBarre->value() - AEvenement->angleDelta().y() / 40);
}
