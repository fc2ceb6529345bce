/*
 * Keeps a set of named column objects and maps them onto the grid columns inherited from
 * TKrVListStructure. Each column's number is its index in FColonnes plus one. Three sequences of
 * these numbers hold the rank order of all columns (FRangs), the shown subset in display order
 * (FAffichage) and an editing order (FEdition). Most changes to names, widths, visibility or order
 * end in ReconstruireColonnes, which resizes the grid to the shown count and copies each shown
 * column's width into its grid column. Widths changed on the grid flow back into the column
 * objects through TailleColonnesChangee, except while a rebuild is running.
 */
#include "liste_colonnes.h"

#include "liste_moteur.h"

#include "pile_gestion_message_simple.h"

#include <algorithm>

namespace {

// Linear search giving the 1-based position of the number in the sequence, or 0 when it is absent;
// for example {3,1,2} searched for 1 gives 2.
int ListeColonnesIndice(const std::vector<int>& ASuite, int ANumero) {
  const auto it = std::find(ASuite.begin(), ASuite.end(), ANumero);
  return it == ASuite.end() ? 0 : static_cast<int>(it - ASuite.begin()) + 1;
}

// Inserts at a 1-based position: before the element now there, at the tail beyond the end.
void ListeColonnesInserer(std::vector<int>& ASuite, int ANumero, int APosition) {
  // Clamping makes any position of 1 or less insert at the front and any position past size+1
  // append. For example, size 3 and position 7 give i=3, the end.
  const size_t i = static_cast<size_t>(std::clamp(APosition - 1, 0, static_cast<int>(ASuite.size())));
  ASuite.insert(ASuite.begin() + static_cast<std::ptrdiff_t>(i), ANumero);
}

// Erase-remove drops every occurrence of the number, so a duplicated number vanishes entirely; an
// absent number changes nothing.
void ListeColonnesRetirer(std::vector<int>& ASuite, int ANumero) {
  ASuite.erase(std::remove(ASuite.begin(), ASuite.end(), ANumero), ASuite.end());
}

}  // namespace

TInfoColonne::TInfoColonne(const QString& ANom, int ALargeur, const QString& ADefaultHintCelluleTitre)
    : FDefaultHintCelluleTitre(ADefaultHintCelluleTitre), Nom(ANom), Largeur(ALargeur) {}

TInfoColonne::TInfoColonne(const QString& ANom, int ALargeur, int ALargeurMM, const QString& ADefaultHintCelluleTitre)
    : FDefaultHintCelluleTitre(ADefaultHintCelluleTitre), Nom(ANom), Largeur(ALargeur), LargeurMM(ALargeurMM) {}

// Each override calls its callback only when one was set, passing the owning column set first;
// without a callback nothing is drawn.
void TInfoColonneCallbacks::DessinerCellule(int ACol, int ARow, QRect& ARect, TListKrVDrawState AState) {
  if (FCellule) FCellule(KrvStringList, ACol, ARow, ARect, AState);
}

void TInfoColonneCallbacks::DessinerCelluleTitre(int ACol, int ARow, QRect& ARect, TListKrVDrawState AState) {
  if (FTitre) FTitre(KrvStringList, ACol, ARow, ARect, AState);
}

void TInfoColonneCallbacks::DessinerCelluleCreation(int ACol, int ARow, QRect& ARect, TListKrVDrawState AState) {
  if (FCreation) FCreation(KrvStringList, ACol, ARow, ARect, AState);
}

// With no edit callback, AToucheFinale and AContinuerEdition keep whatever values the caller put
// in them.
void TInfoColonneCallbacks::AppliquerProcedureEdition(int ACol, int ARow, TypeToucheDeValidation& AToucheFinale,
                                                      bool& AContinuerEdition) {
  if (FEdition) FEdition(KrvStringList, ACol, ARow, AToucheFinale, AContinuerEdition);
}

TKrVListeColonnes::TKrVListeColonnes() = default;
TKrVListeColonnes::~TKrVListeColonnes() = default;

// Warns when the name is empty or already used by a column other than AExclu, so renaming a column
// to its own name raises nothing. Numbers start at 1, so 0 excludes no column. Callers go on to
// accept the name either way.
void TKrVListeColonnes::AvertirNom(const QString& ANom, int AExclu) const {
  QString message;
  if (ANom.isEmpty()) {
    message = QStringLiteral("ATTENTION : impossible de gérer une colonne nommée '' ");
  } else {
    for (const auto& c : FColonnes)
      if (c->Numero != AExclu && c->Nom == ANom) {
        message = QStringLiteral("ATTENTION : la colonne nommée '") + ANom + QStringLiteral("' existe déjà ");
        break;
      }
  }
  if (!message.isEmpty()) AfficherMessageSimple(true, message, QString(), 0, 8);
}

// Line width counts between columns only when vertical lines are shown in the fixed or the
// scrolling area.
int TKrVListeColonnes::LigneVerticale() const {
  return (Options() & (goFixedVertLine | goVertLine)) ? ListLineWidth() : 0;
}

// The new column gets number count+1, which matches its index plus one as long as columns are only
// appended or all cleared. It is appended to all three orders, so it shows at the far right and
// comes last in rank and editing order; with 4 columns it becomes number 5 and rank 5. The set
// takes ownership of the object.
int TKrVListeColonnes::AjouterInfoColonne(std::unique_ptr<TInfoColonne> AColonne) {
  const int n = GetNbColonnes() + 1;
  AColonne->Numero = n;
  AColonne->KrvStringList = this;
  FColonnes.push_back(std::move(AColonne));
  FAffichage.push_back(n);
  FRangs.push_back(n);
  FEdition.push_back(n);
  // The grid is resized before SetRightFixedCols, so that setter checks its limits against the new
  // column count.
  ReconstruireColonnes();
  SetRightFixedCols(0);
  return n;
}

std::unique_ptr<TInfoColonneCallbacks> TKrVListeColonnes::CreerInfoColonne(
    const QString& ANom, int ALargeur, TKrVDrawCellProc ATitre, TKrVDrawCellProc ACreation,
    TKrVDrawCellProc ACellule, TKrVEditCellProc AEdition, const QString& AHintTitre) {
  // A bad name only raises a warning; the column is built anyway.
  AvertirNom(ANom, 0);
  // Number and owner stay unset until the object is passed to AjouterInfoColonne.
  auto colonne = std::make_unique<TInfoColonneCallbacks>(ANom, ALargeur, AHintTitre);
  colonne->SetDrawCellTitre(std::move(ATitre));
  colonne->SetDrawCellCreation(std::move(ACreation));
  colonne->SetDrawCell(std::move(ACellule));
  colonne->SetDrawCellEdition(std::move(AEdition));
  return colonne;
}

int TKrVListeColonnes::AjouterColonne(const QString& ANom, int ALargeur, TKrVDrawCellProc ATitre,
                                      TKrVDrawCellProc ACreation, TKrVDrawCellProc ACellule,
                                      TKrVEditCellProc AEdition, const QString& AHintTitre) {
  return AjouterInfoColonne(CreerInfoColonne(ANom, ALargeur, std::move(ATitre), std::move(ACreation),
                                             std::move(ACellule), std::move(AEdition), AHintTitre));
}

// The grid's column count is left alone, so the grid keeps its old columns until the next rebuild;
// numbering restarts at 1 with the next added column.
void TKrVListeColonnes::ViderColonnes() {
  FColonnes.clear();
  FAffichage.clear();
  FRangs.clear();
  FEdition.clear();
}

// Number n sits at index n-1; the -1 returned by failed lookups, and any other out-of-range
// number, gives nullptr.
TInfoColonne* TKrVListeColonnes::GetColParNum(int n) const {
  if (n < 1 || n > GetNbColonnes()) return nullptr;
  return FColonnes[static_cast<size_t>(n - 1)].get();
}

TInfoColonne* TKrVListeColonnes::GetColParRangAffiche(int r) const { return GetColParNum(GetNumColParRangAffiche(r)); }

int TKrVListeColonnes::GetNumColParRangAffiche(int r) const {
  if (r < 1 || r > static_cast<int>(FAffichage.size())) return -1;
  return FAffichage[static_cast<size_t>(r - 1)];
}

int TKrVListeColonnes::GetNumColParRang(int r) const {
  if (r < 1 || r > static_cast<int>(FRangs.size())) return -1;
  return FRangs[static_cast<size_t>(r - 1)];
}

// The first column with that name wins; duplicate names can exist because AvertirNom only warns.
int TKrVListeColonnes::GetNumColParNom(const QString& ANom) const {
  for (const auto& c : FColonnes)
    if (c->Nom == ANom) return c->Numero;
  return -1;
}

// Walks the rank order and returns the 1-based rank. It relies on every number in FRangs naming an
// existing column, since the lookup result is used without a null check.
int TKrVListeColonnes::GetRangColParNom(const QString& ANom) const {
  for (size_t i = 0; i < FRangs.size(); ++i)
    if (GetColParNum(FRangs[i])->Nom == ANom) return static_cast<int>(i) + 1;
  return -1;
}

int TKrVListeColonnes::GetRangColParNum(int n) const { return ListeColonnesIndice(FRangs, n); }

int TKrVListeColonnes::GetRangAfficheColParNum(int n) const { return ListeColonnesIndice(FAffichage, n); }

QString TKrVListeColonnes::GetNomColParNum(int n) const {
  const TInfoColonne* c = GetColParNum(n);
  return c != nullptr ? c->Nom : QString();
}

QString TKrVListeColonnes::GetNomColParRangAffiche(int r) const { return GetNomColParNum(GetNumColParRangAffiche(r)); }

// For numbers without a column object, falls back to the width of grid column n-1; n=0 gives
// ColWidths(-1), which is the grid's default width.
int TKrVListeColonnes::GetLargeurColParNum(int n) const {
  const TInfoColonne* c = GetColParNum(n);
  return c != nullptr ? c->Largeur : ColWidths(n - 1);
}

// An unknown name falls back to the width of grid column 0.
int TKrVListeColonnes::GetLargeurColParNom(const QString& ANom) const {
  const TInfoColonne* c = GetColParNum(GetNumColParNom(ANom));
  return c != nullptr ? c->Largeur : ColWidths(0);
}

int TKrVListeColonnes::GetLargeurColMMParNum(int n) const {
  const TInfoColonne* c = GetColParNum(n);
  return c != nullptr ? c->LargeurMM : 0;
}

bool TKrVListeColonnes::GetColDispoParNum(int n) const {
  const TInfoColonne* c = GetColParNum(n);
  return c != nullptr && c->Autorisee;
}

bool TKrVListeColonnes::GetColEditableParNum(int n) const {
  const TInfoColonne* c = GetColParNum(n);
  return c != nullptr && c->EditableAvecProcedureEdition();
}

// Adds up each grid column's width plus the line width from grid column 0, starting 2 further
// right with BordureSimple, and takes no account of horizontal scrolling. The first column whose
// right edge reaches x wins. For example, widths 50 and 80 with no lines and no border: x=60
// passes 50 and reaches 130, giving the column at display rank 2. An x past every column gives the
// last shown column.
QString TKrVListeColonnes::GetNomColParAbscisse(int x) const {
  if (x < 0 || ColCount() == 0 || FAffichage.empty()) return {};
  if (BordureSimple && x < 2) return GetNomColParRangAffiche(1);
  int droite = BordureSimple ? 2 : 0;
  const int colonnes = std::min(ColCount(), static_cast<int>(FAffichage.size()));
  for (int i = 0; i < colonnes; ++i) {
    droite += ColWidths(i) + LigneVerticale();
    if (droite >= x) return GetNomColParRangAffiche(i + 1);
  }
  return GetNomColParRangAffiche(static_cast<int>(FAffichage.size()));
}

// Starts at 3 with BordureSimple or 1 without, and adds the widths and lines of the shown columns
// before the named one. For example, widths 50 and 80 with line width 1 put the second column at
// 1+51=52. An unknown name gives the position just past every shown column.
int TKrVListeColonnes::GetAbscisseColParNom(const QString& ANom) const {
  int x = BordureSimple ? 3 : 1;
  for (size_t i = 0; i < FAffichage.size(); ++i) {
    if (GetColParNum(FAffichage[i])->Nom == ANom) break;
    x += ColWidths(static_cast<int>(i)) + LigneVerticale();
  }
  return x;
}

bool TKrVListeColonnes::AvecHintTitre(int r) const {
  const TInfoColonne* c = GetColParRangAffiche(r);
  // A hint made only of whitespace counts as no hint.
  return c != nullptr && !c->HintCelluleTitre().trimmed().isEmpty();
}

// A non-empty text from OnKrVHint wins. Otherwise the 0-based grid column ACol maps to display
// rank ACol+1, and that column's title hint is returned for any row.
QString TKrVListeColonnes::GetHintCellule(int ACol, int ARow) {
  if (OnKrVHint) {
    const QString texte = OnKrVHint(this, ACol, ARow);
    if (!texte.isEmpty()) return texte;
  }
  const TInfoColonne* c = GetColParRangAffiche(ACol + 1);
  return c != nullptr ? c->HintCelluleTitre() : QString();
}

// FReconstruction stays set while the grid is resized, because SetColCount and SetColWidths call
// back into TailleColonnesChangee, which would otherwise copy the half-built grid widths into the
// columns. The guard clears the flag even when SetColWidths throws. The grid raises each width to
// its minimum, so a column's Largeur can stay below its grid width until a later resize outside a
// rebuild copies it back.
void TKrVListeColonnes::ReconstruireColonnes() {
  FReconstruction = true;
  struct Garde {
    bool& Drapeau;
    ~Garde() { Drapeau = false; }
  } garde{FReconstruction};
  SetColCount(static_cast<int>(FAffichage.size()));
  for (size_t i = 0; i < FAffichage.size(); ++i)
    SetColWidths(static_cast<int>(i), GetColParNum(FAffichage[i])->Largeur);
}

// Outside a rebuild, copies each changed grid width back into the column shown there, sets
// LargeurMM to 0 and fires SurTailleColonneChangee once per changed column. The widget is told in
// every case, even during a rebuild.
void TKrVListeColonnes::TailleColonnesChangee() {
  if (!FReconstruction) {
    const int colonnes = std::min(ColCount(), static_cast<int>(FAffichage.size()));
    for (int i = 0; i < colonnes; ++i) {
      // Relies on every shown number naming an existing column; the result is not checked for
      // null.
      TInfoColonne* c = GetColParRangAffiche(i + 1);
      if (c->Largeur == ColWidths(i)) continue;
      c->Largeur = ColWidths(i);
      c->LargeurMM = 0;
      if (SurTailleColonneChangee) SurTailleColonneChangee(this, c->Numero);
    }
  }
  // Then the widget's own handling (scroll range, its event).
  if (Controle != nullptr) Controle->ColWidthsChanged();
}

void TKrVListeColonnes::TailleLignesChangee() {
  if (Controle != nullptr) Controle->RowHeightsChanged();
}

void TKrVListeColonnes::RowCountChange() {
  if (Controle != nullptr) Controle->RowCountChanged();
}

// Moves the column to rank r in FRangs; an r of 0 is ignored and a negative r moves it to the
// front. A shown column is also moved in the display order, next to the nearest shown column
// between its old and new rank. Example: ranks and display both [1,2,3,4], move 1 to rank 3:
// FRangs becomes [2,3,1,4]; scanning down from rank 2 finds number 3 at display rank 3, so
// FAffichage becomes [2,3,1,4]. When no shown column lies in between, the display order is kept.
void TKrVListeColonnes::SetRangColParNum(int n, int r) {
  if (GetColParNum(n) == nullptr || r == 0) return;
  const int a = GetRangColParNum(n);
  if (r != a) {
    ListeColonnesRetirer(FRangs, n);
    ListeColonnesInserer(FRangs, n, r);
  }
  if (GetColVisibleParNum(n) && r != a) {
    // The rank is read back rather than taken from r, because an r past the end was clamped by the
    // insert.
    const int nouvelle = GetRangColParNum(n);
    int b = 0;
    if (a < nouvelle) {
      for (int p = nouvelle - 1; p >= a && b == 0; --p) b = GetRangAfficheColParNum(GetNumColParRang(p));
    } else {
      for (int p = nouvelle + 1; p <= a && b == 0; ++p) b = GetRangAfficheColParNum(GetNumColParRang(p));
    }
    if (b > 0) {
      ListeColonnesRetirer(FAffichage, n);
      ListeColonnesInserer(FAffichage, n, b);
    }
  }
  ReconstruireColonnes();
}

// An unchanged width returns before the rebuild. A number beyond the column objects but inside the
// grid sets that grid column's width directly; LargeurMM is never touched here.
void TKrVListeColonnes::SetLargeurColParNum(int n, int w) {
  if (TInfoColonne* c = GetColParNum(n)) {
    if (c->Largeur == w) return;
    c->Largeur = w;
    ReconstruireColonnes();
  } else if (n > GetNbColonnes() && n - 1 < ColCount()) {
    SetColWidths(n - 1, w);
  }
}

void TKrVListeColonnes::SetLargeurColParNom(const QString& ANom, int w) {
  const int n = GetNumColParNom(ANom);
  if (n > 0) SetLargeurColParNum(n, w);
}

void TKrVListeColonnes::SetLargeurColMMParNum(int n, int w) {
  if (TInfoColonne* c = GetColParNum(n)) c->LargeurMM = w;
}

// The name is applied even when AvertirNom has warned about it.
void TKrVListeColonnes::SetNomColParNum(int n, const QString& ANom) {
  TInfoColonne* c = GetColParNum(n);
  if (c == nullptr) return;
  AvertirNom(ANom, n);
  c->Nom = ANom;
  ReconstruireColonnes();
}

// Hiding takes the column out of the display order. Showing is refused for columns that are not
// available (Autorisee false). Otherwise the column goes just after the nearest shown column of
// lower rank, or first when there is none. Example: ranks [1,2,3] with [1,3] shown; showing 2
// finds number 1 at display rank 1, so 2 goes to position 2, giving [1,2,3].
void TKrVListeColonnes::SetColVisibleParNum(int n, bool AVisible) {
  TInfoColonne* c = GetColParNum(n);
  if (c == nullptr) return;
  if (!AVisible) {
    if (!GetColVisibleParNum(n)) return;
    ListeColonnesRetirer(FAffichage, n);
    ReconstruireColonnes();
    return;
  }
  if (GetColVisibleParNum(n) || !c->Autorisee) return;
  int position = 1;
  for (int p = GetRangColParNum(n) - 1; p >= 1; --p) {
    const int b = GetRangAfficheColParNum(GetNumColParRang(p));
    if (b > 0) {
      position = b + 1;
      break;
    }
  }
  ListeColonnesInserer(FAffichage, n, position);
  ReconstruireColonnes();
}

// Withdrawing availability also hides the column; restoring it does not show the column again.
void TKrVListeColonnes::SetColDispoParNum(int n, bool ADispo) {
  TInfoColonne* c = GetColParNum(n);
  if (c == nullptr) return;
  c->Autorisee = ADispo;
  if (!ADispo) SetColVisibleParNum(n, false);
}

void TKrVListeColonnes::SetColEditableParNum(int n, bool AEditable) {
  if (TInfoColonne* c = GetColParNum(n)) c->Editable = AEditable;
}

// Overwrites the slot at the clamped position without removing the column's other entry, so a
// number can appear twice and another number can drop out. For example, [1,2,3] with column 3 set
// at position 1 gives [3,2,3].
void TKrVListeColonnes::SetColonneOrdreEdition(int AColonne, int APosition) {
  if (FEdition.empty()) return;
  const int p = std::clamp(APosition, 1, static_cast<int>(FEdition.size()));
  FEdition[static_cast<size_t>(p - 1)] = AColonne;
}

void TKrVListeColonnes::SetHintTitreParRangAffiche(int r, const QString& ATexte) {
  // The text is stored trimmed; an unknown rank is ignored.
  if (TInfoColonne* c = GetColParRangAffiche(r)) c->FDefaultHintCelluleTitre = ATexte.trimmed();
}

// f and t are 0-based grid columns, that is, display ranks f+1 and t+1. The column moves to
// display rank t+1. In rank order it goes just after the column now shown on its left, or first
// when it was dropped on grid column 0. Example: display and ranks both [1,2,3], drag f=0 to t=2:
// display becomes [2,3,1]; number 3 is at display rank 2 and holds rank 2, so FRangs becomes
// [2,3,1].
void TKrVListeColonnes::ColonneDeplaceeParUtilisateur(int f, int t) {
  const int n = GetNumColParRangAffiche(f + 1);
  if (n <= 0) return;
  ListeColonnesRetirer(FAffichage, n);
  ListeColonnesInserer(FAffichage, n, t + 1);
  ListeColonnesRetirer(FRangs, n);
  if (t > 0)
    ListeColonnesInserer(FRangs, n, GetRangColParNum(GetNumColParRangAffiche(t)) + 1);
  else
    ListeColonnesInserer(FRangs, n, 1);
  ReconstruireColonnes();
}
