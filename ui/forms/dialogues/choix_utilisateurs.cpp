/*
 * A pick window (TEcranSelec) lists users from the user base for two operations: choosing a
 * planning's administrators, where each row carries a check that a double-click toggles, and
 * choosing users to assign to a group, where rows are multi-selected. TXiSelec holds the rows,
 * each an element (the user's ident) with a sort rank. The list draws them through callbacks that
 * move FLigneCourante, the current row, and each column's painter reads that row. Each operation
 * runs in order: create the window, fill its rows, prepare the columns and the Validation
 * callback, then AfficherEtAttendre. Validation writes assignments, and failures go to the journal
 * and to a message box.
 */
#include "choix_utilisateurs.h"

#include "boucle_locale.h"
#include "controles_pack.h"
#include "gestion_skin.h"
#include "gestionnaire_utilisateurs.h"
#include "journal_evenements.h"
#include "journal_evenements_systeme.h"
#include "liste_aides.h"
#include "liste_moteur.h"
#include "pile_gestion_message_simple.h"
#include "skin_data.h"
#include "skin_liste.h"
#include "rendu_colonnes.h"
#include "tables_utilisateurs.h"
#include "traitements_utilisateurs.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace {

// Height of the button panel under the list.
constexpr int ChoixUtilisateursHauteurPanel = 30;
constexpr int ChoixUtilisateursResultatValide = 1;
// done turns a result of 0 into this one, so any close that is not validation counts as cancel.
constexpr int ChoixUtilisateursResultatAnnule = 2;

// Called once the window is shown in AfficherEtAttendre; DefinirObservateurEcranSelec sets it.
std::function<void(TEcranSelec*)>& ChoixUtilisateursObservateur() {
  static std::function<void(TEcranSelec*)> observateur;
  return observateur;
}

// A column of the pick list drawn and edited by the window.
class ChoixUtilisateursColonne : public TVmInfoColonneClientGraphique {
 public:
  using TVmInfoColonneClientGraphique::TVmInfoColonneClientGraphique;
  // The three hooks are set by PreparerAdministrateurs and PreparerUtilisateurs; each one is
  // optional.
  std::function<void(const ChoixUtilisateursColonne&, TypeInfosCellule&)> Cellule;
  std::function<void(const ChoixUtilisateursColonne&, const QRect&)> Titre;
  std::function<void(int ACol, int ARow)> Edition;

  void DessinerCellule(int ACol, int ARow, QRect& ARect, TListKrVDrawState AState) override {
    TypeInfosCellule infos;
    InitialiserParametresCellule(infos, ACol, ARow, ARect, AState);
    if (Cellule) Cellule(*this, infos);
    // Whatever the hook changed in the cell settings is written back into the drawing rectangle.
    RestituerParametresCellule(ARect, infos);
  }
  void DessinerCelluleTitre(int, int, QRect& ARect, TListKrVDrawState) override {
    if (Titre) Titre(*this, ARect);
  }
  void AppliquerProcedureEdition(int ACol, int ARow, TypeToucheDeValidation&, bool&) override {
    if (Edition) Edition(ACol, ARow);
  }
  // A column only offers editing when it is flagged editable and has an editing hook.
  bool EditableAvecProcedureEdition() const override { return Editable && bool(Edition); }
};

// Expects the number to name an existing record; callers check that first.
QString ChoixUtilisateursLogin(TBaseXiUtilisateurs* ABase, uint32_t ANumero) {
  return ABase->GetTableUtilisateur()->GetLoginParNumero(ANumero).GetValeur();
}

// The user's rank in the users' order of logins.
uint32_t ChoixUtilisateursRang(TXiUtilisateur* AUtilisateurs, uint32_t ANumero) {
  // Without a login index the record number serves as the rank; a negative index rank becomes 0.
  return AUtilisateurs->IndexLogin != nullptr ? uint32_t(std::max(0, AUtilisateurs->IndexLogin->RangDuNumero(ANumero)))
                                              : ANumero;
}

void ChoixUtilisateursEchec(QStringList& AEchecs, TBaseXiUtilisateurs* ABase, uint32_t AUtilisateur,
                            const QString& AMessage) {
  AEchecs << QStringLiteral("%1 : %2").arg(ChoixUtilisateursLogin(ABase, AUtilisateur), AMessage);
}

void ChoixUtilisateursTitre(QPainter& ACanvas, const QRect& ARect, const QString& ATexte) {
  QFont police = ACanvas.font();
  police.setBold(true);
  ACanvas.save();
  ACanvas.setFont(police);
  DessinerTexteCellule(ACanvas, ARect, 1, 2, ATexte, Qt::AlignHCenter | Qt::AlignTop);
  ACanvas.restore();
}

}  // namespace

// ---- the rows

bool TXiSelec::Ajouter(const TypeSelec& ASelec) {
  // An element already present is refused; the search is a linear scan.
  if (ParElement(ASelec.NoElement) != nullptr) return false;
  FLignes.push_back(ASelec);
  // Sorting waits until a row is asked for by rank.
  FTrie = false;
  return true;
}

void TXiSelec::Trier() const {
  if (FTrie) return;
  // Stable, so rows with equal ranks (for instance several clamped to 0) keep their order of
  // addition.
  std::stable_sort(FLignes.begin(), FLignes.end(), [](const TypeSelec& a, const TypeSelec& b) { return a.NoTri < b.NoTri; });
  FTrie = true;
}

TypeSelec* TXiSelec::ParRang(int ARang) {
  Trier();
  // Ranks start at 1: rank 1 is FLignes[0], and 0 or anything past Nombre gives null.
  return ARang >= 1 && ARang <= Nombre() ? &FLignes[size_t(ARang - 1)] : nullptr;
}

// Goes through the non-const overload, which may sort the rows first.
const TypeSelec* TXiSelec::ParRang(int ARang) const { return const_cast<TXiSelec*>(this)->ParRang(ARang); }

TypeSelec* TXiSelec::ParElement(uint32_t ANoElement) {
  for (TypeSelec& s : FLignes)
    if (s.NoElement == ANoElement) return &s;
  return nullptr;
}

// A sorted copy; the stored rows and their rank order are left as they are.
std::vector<TypeSelec> TXiSelec::EnOrdreElement() const {
  std::vector<TypeSelec> lignes = FLignes;
  std::sort(lignes.begin(), lignes.end(), [](const TypeSelec& a, const TypeSelec& b) { return a.NoElement < b.NoElement; });
  return lignes;
}

// ---- filling and validations

bool RemplirAdministrateurs(TBaseXiUtilisateurs* ABase, uint32_t APlanning, TXiSelec& ASelec) {
  TXiGroupeUtilisateurs* groupes = ABase->GetTableGroupeUtilisateurs();
  const uint32_t admin = groupes->NumeroGroupeAdministration();
  // Without an administration group nothing is listed and the caller gets false.
  if (admin == 0 || !groupes->ArticleExiste(admin)) return false;
  TXiUtilisateur* utilisateurs = ABase->GetTableUtilisateur();
  TXiAffectationUtilisateur* affectations = ABase->GetTableAffectationUtilisateur();
  for (uint32_t n : utilisateurs->GetNumerosArticles()) {
    TypeUtilisateur u;
    if (!utilisateurs->EssayerLire(n, u) || !u.AdminPotentiel) continue;
    if (n == utilisateurs->NumeroSuperUtilisateur() || n == utilisateurs->NumeroInvite()) continue;
    TypeAffectationUtilisateur a;
    const uint32_t affectation = affectations->RechercherAffectation(n, APlanning, a);
    // Users assigned to another group on this planning are left out. Those with no assignment come
    // in unchecked, and those in the administration group come in checked.
    if (affectation != 0 && a.NumeroGroupeUtilisateurs != admin) continue;
    ASelec.Ajouter(TypeSelec{u.Ident, ChoixUtilisateursRang(utilisateurs, n), affectation != 0});
  }
  return true;
}

void RemplirUtilisateursAAffecter(TBaseXiUtilisateurs* ABase, uint32_t AGroupe, uint32_t APlanning, TXiSelec& ASelec) {
  TXiGroupeUtilisateurs* groupes = ABase->GetTableGroupeUtilisateurs();
  const bool groupeAdmin = groupes->ArticleExiste(AGroupe) && groupes->EstGroupeAdmin(AGroupe);
  TXiUtilisateur* utilisateurs = ABase->GetTableUtilisateur();
  TXiAffectationUtilisateur* affectations = ABase->GetTableAffectationUtilisateur();
  for (uint32_t n : utilisateurs->GetNumerosArticles()) {
    TypeUtilisateur u;
    if (!utilisateurs->EssayerLire(n, u)) continue;
    // For an administration group, only potential administrators may be chosen.
    if (groupeAdmin && !u.AdminPotentiel) continue;
    if (n == utilisateurs->NumeroSuperUtilisateur() || n == utilisateurs->NumeroInvite()) continue;
    TypeAffectationUtilisateur a;
    // Anyone already assigned on the planning, whatever the group, is left out.
    if (affectations->RechercherAffectation(n, APlanning, a) != 0) continue;
    ASelec.Ajouter(TypeSelec{u.Ident, ChoixUtilisateursRang(utilisateurs, n), false});
  }
}

bool AppliquerAdministrateurs(TBaseXiUtilisateurs* ABase, uint32_t APlanning, const TXiSelec& ASelec,
                              QStringList& AEchecs) {
  const uint32_t admin = ABase->GetTableGroupeUtilisateurs()->NumeroGroupeAdministration();
  // Without an administration group nothing is written.
  if (admin == 0 || !ABase->GetTableGroupeUtilisateurs()->ArticleExiste(admin)) return false;
  TXiUtilisateur* utilisateurs = ABase->GetTableUtilisateur();
  TXiAffectationUtilisateur* affectations = ABase->GetTableAffectationUtilisateur();
  for (const TypeSelec& s : ASelec.EnOrdreElement()) {
    // The row's element is the user's ident, mapped back to a record number; users deleted
    // meanwhile are skipped.
    const uint32_t n = utilisateurs->NumeroParIdent(s.NoElement);
    if (n == 0 || !utilisateurs->ArticleExiste(n)) continue;
    // A checked row is assigned to the administration group. An unchecked one loses its assignment
    // only when that assignment is to the administration group, so assignments to other groups
    // stay.
    if (s.EstCoche) {
      if (const TypeResultatTraitement r = AffecterUtilisateur(n, admin, APlanning); !r)
        ChoixUtilisateursEchec(AEchecs, ABase, n, r.Message);
      continue;
    }
    TypeAffectationUtilisateur a;
    const uint32_t affectation = affectations->RechercherAffectation(n, APlanning, a);
    if (affectation == 0 || a.NumeroGroupeUtilisateurs != admin) continue;
    if (const TypeResultatTraitement r = SupprimerAffectation(affectation); !r)
      ChoixUtilisateursEchec(AEchecs, ABase, n, r.Message);
  }
  // True only when no failure was recorded; callers pass an empty list.
  return AEchecs.isEmpty();
}

bool AffecterSelection(TBaseXiUtilisateurs* ABase, uint32_t AGroupe, uint32_t APlanning, const TXiSelec& ASelec,
                       const std::vector<int>& ARangs, QStringList& AEchecs) {
  TXiUtilisateur* utilisateurs = ABase->GetTableUtilisateur();
  for (int rang : ARangs) {
    // Ranks with no row are skipped.
    const TypeSelec* s = ASelec.ParRang(rang);
    if (s == nullptr) continue;
    const uint32_t n = utilisateurs->NumeroParIdent(s->NoElement);
    if (n == 0 || !utilisateurs->ArticleExiste(n)) continue;
    if (const TypeResultatTraitement r = AffecterUtilisateur(n, AGroupe, APlanning); !r)
      ChoixUtilisateursEchec(AEchecs, ABase, n, r.Message);
  }
  return AEchecs.isEmpty();
}

void SignalerEchecsAffectation(const QStringList& AEchecs) {
  // Nothing is journaled or shown when there was no failure.
  if (AEchecs.isEmpty()) return;
  const QString detail = AEchecs.join(QStringLiteral("\n"));
  if (const TRef<IJournauxEvenements> journaux = GetJournauxEvenements())
    journaux->AjouterEvenement(CategorieJournal::Base(), LireChaine(PrioriteWarning), LireChaine(EcranSelection_RS_EchecsAffectation),
                               detail, 0);
  else
    qWarning("%s %s", qUtf8Printable(LireChaine(EcranSelection_RS_EchecsAffectation)), qUtf8Printable(detail));
  // Kind 0 with button byte 8 is, by the message rules, an information box with Fermer; the last
  // argument makes the call wait.
  AfficherMessageSimple(true, LireChaine(EcranSelection_RS_EchecsAffectation) + QStringLiteral("\n") + detail,
                        LireChaine(EcranSelection_RS_AffectationImpossible), 0, 8, nullptr, false, true);
}

// Places the window beside an anchor rectangle in screen coordinates; an empty anchor (top and
// left 0) keeps the current position. Example: screen 1920 x 1080, window 300 x 400, anchor at
// (500, 900), 200 x 20. y is 888, and 888 + 400 passes 1080, so the window is centred at (810,
// 340). The anchor's right is 700 and 700 + 300 fits, so x becomes 700: the result is (700, 340).
QPoint PlacerEcranSelection(const QSize& AFenetre, const QPoint& AActuelle, const QRect& AAncre, const QSize& AEcran) {
  QPoint p = AActuelle;
  if (AAncre.top() > 0) {
    p.setY(AAncre.top() - 12);
    if (p.y() + AFenetre.height() > AEcran.height())
      p = QPoint((AEcran.width() - AFenetre.width()) / 2, (AEcran.height() - AFenetre.height()) / 2);
  }
  if (AAncre.left() != 0) {
    const int droite = AAncre.x() + AAncre.width();
    if (AFenetre.width() + droite <= AEcran.width())
      p.setX(droite);
    else if (AAncre.left() - AFenetre.width() > 0)
      p.setX(AAncre.left() - AFenetre.width());
    else
      p.setX((AEcran.width() - AFenetre.width()) / 2);
  }
  return p;
}

// ---- the window

TEcranSelec::TEcranSelec(QWidget* AParent) : TVmSkinFormArrondie(AParent) {
  // The green check image is drawn in the administrators' check column and its title.
  FCoche = ChargerGraphiqueRessource(TClasseGraphique::TBitmap, QStringLiteral("COCHEVERTE"));
}

TEcranSelec::~TEcranSelec() = default;

void TEcranSelec::Initialiser() {
  TVmSkinFormArrondie::Initialiser();
  SetCaption(LireChaine(EcranSelection_RS_Utilisateurs));
  SetAide(false);
  SetConfiguration(false);
  SetMaximiser(false);
  SetFermer(true);
  // A skinned list (it takes the window's skin data itself): a vertical bar, the counters' bar
  // below, so its bottom-right corner is rounded; Arial 8 and rows of 17 pixels.
  FListeSkin = new TVmSkinListe(Client());
  FListeSkin->setObjectName(QStringLiteral("ListeSelection"));
  QFont police(QStringLiteral("Arial"));
  police.setPointSize(8);
  FListeSkin->setFont(police);
  // The inner list is the one that paints the rows, so it takes the font too.
  FListe = FListeSkin->ListeInterne();
  FListe->setFont(police);
  FListeSkin->SetDefaultRowHeight(17);
  FListeSkin->SetScrollBars(Qt::Vertical);
  FListeSkin->LibelleExtraction().SetVisible(false);
  // Mouse presses on the rows are caught in eventFilter.
  FListe->viewport()->installEventFilter(this);
  FPanelBoutons = new QWidget(Client());
  FPanelBoutons->setObjectName(QStringLiteral("PanelBoutons"));
  FAnnuler = new TVmbsSkinButton(FPanelBoutons);
  FAnnuler->setObjectName(QStringLiteral("BoutonAnnuler"));
  FAnnuler->setText(LireChaine(EcranSelection_RS_Fermer));
  FAnnuler->SetModalResult(ChoixUtilisateursResultatAnnule);
  FAnnuler->SetCancel(true);
  FValider = new TVmbsSkinButton(FPanelBoutons);
  FValider->setObjectName(QStringLiteral("BoutonValider"));
  FValider->setText(LireChaine(EcranSelection_RS_Valider));
  FValider->SetModalResult(ChoixUtilisateursResultatValide);
  FAnnuler->resize(75, 25);
  FValider->resize(75, 25);
  connect(FAnnuler, &QPushButton::clicked, this, [this] { done(ChoixUtilisateursResultatAnnule); });
  connect(FValider, &QPushButton::clicked, this, [this] { BoutonValiderClick(); });

  // The list's data cursor is the current row of the pick list.
  TKrVPeintureListe& p = FListe->Peinture;
  // Maps a grid row to a rank (Y 1 under one fixed row is rank 1). False past the last row tells
  // the painter there is none.
  auto acceder = [this](TListCoord k) {
    FLigneCourante = k.Y - FListe->Liste.FixedRows() + 1;
    return FSelec.ParRang(FLigneCourante) != nullptr;
  };
  // Shared, so both callbacks see the same saved row.
  auto sauvegarde = std::make_shared<int>(0);
  p.SurSauverPointeurs = [this, sauvegarde] { *sauvegarde = FLigneCourante; };
  p.SurRestaurerPointeurs = [this, sauvegarde] { FLigneCourante = *sauvegarde; };
  p.SurAccederAuPremier = acceder;
  p.SurAvancer = acceder;
  // The client: 282 x 288.
  const QRect client = RectangleClient();
  // The frame is added around a 282 x 288 client, as in the login dialog.
  resize(width() - client.width() + 282, height() - client.height() + 288);
  Disposer();
}

void TEcranSelec::Disposer() {
  // resizeEvent can come before Initialiser has made the list.
  if (FListe == nullptr) return;
  const QSize c = Client()->size();
  FListeSkin->setGeometry(0, 0, c.width(), std::max(0, c.height() - ChoixUtilisateursHauteurPanel));
  FPanelBoutons->setGeometry(0, c.height() - ChoixUtilisateursHauteurPanel, c.width(), ChoixUtilisateursHauteurPanel);
  // With the 282-wide client, Fermer sits at x 202 and Valider at x 122, 5 pixels apart.
  FAnnuler->move(c.width() - 75 - 5, 3);
  FValider->move(c.width() - 2 * 75 - 10, 3);
}

void TEcranSelec::resizeEvent(QResizeEvent* AEvenement) {
  TVmSkinFormArrondie::resizeEvent(AEvenement);
  Disposer();
}

// Widens the window to show every column without scrolling, and keeps its height. The
// administrators' columns sum to 45 + 150 + 150 = 345 before the frames.
void TEcranSelec::AjusterLargeurAuxColonnes() {
  TKrVListeColonnes& l = FListe->Liste;
  int largeur = 0;
  for (int n = 1; n <= l.GetNbColonnes(); ++n) largeur += l.GetLargeurColParNum(n);
  // The inner list's frame and the skinned list's bar beside it.
  largeur += FListeSkin->width() - FListe->width() + 2 * FListe->frameWidth();
  const QRect client = RectangleClient();
  resize(width() - client.width() + largeur, height());
}

const TypeSelec* TEcranSelec::LigneCourante() const { return FSelec.ParRang(FLigneCourante); }

std::vector<int> TEcranSelec::RangsSelectionnes() const {
  std::vector<int> rangs;
  const TKrVListeColonnes& l = FListe->Liste;
  // In one pass over the set, in order (its i-th row costs i steps: a run of thousands of users
  // would cost millions).
  rangs.reserve(l.Selection().size());
  // Selected grid lines are taken as ranks: eventFilter selects line k for rank k.
  for (const unsigned ligne : l.Selection()) rangs.push_back(int(ligne));
  return rangs;
}

// Three columns: the check, the login and the name. Only one row is selected at a time.
// Double-clicking a row flips its check, and Valider writes every row's state through
// AppliquerAdministrateurs.
void TEcranSelec::PreparerAdministrateurs(TBaseXiUtilisateurs* ABase, uint32_t APlanning) {
  TKrVListeColonnes& l = FListe->Liste;
  l.ViderColonnes();
  const int largeurs[3] = {45, 150, 150};
  for (int i = 0; i < 3; ++i) {
    auto colonne = std::make_unique<ChoixUtilisateursColonne>(QString::number(i + 1), largeurs[i]);
    colonne->SetListeGraphique(FListe);
    ChoixUtilisateursColonne* c = colonne.get();
    c->Titre = [this, i](const ChoixUtilisateursColonne& AColonne, const QRect& ARect) {
      QPainter* canvas = AColonne.Canvas();
      if (canvas == nullptr) return;
      if (i == 0) {
        if (FCoche) DessinerGraphique(*canvas, QPoint(ARect.left() + (ARect.width() - FCoche->Width()) / 2, ARect.top() + 1), *FCoche);
        return;
      }
      ChoixUtilisateursTitre(*canvas, ARect, i == 1 ? LireChaine(EcranSelection_RS_Code) : LireChaine(EcranSelection_RS_Nom));
    };
    c->Cellule = [this, ABase, i](const ChoixUtilisateursColonne& AColonne, TypeInfosCellule& AInfos) {
      const TypeSelec* s = LigneCourante();
      const uint32_t n = s != nullptr ? ABase->GetTableUtilisateur()->NumeroParIdent(s->NoElement) : 0;
      TypeUtilisateur u;
      const bool lu = n != 0 && ABase->GetTableUtilisateur()->EssayerLire(n, u);
      // The check shows only for a user that can be read and whose row is checked.
      if (i == 0)
        AColonne.AfficherImage(AInfos, false, lu && s->EstCoche ? FCoche.get() : nullptr);
      else if (i == 1)
        AColonne.AfficherChaine(AInfos, false, lu ? u.LoginUtilisateur.GetValeur() : QString());
      else
        AColonne.AfficherChaine(AInfos, false, lu ? u.Nom : QString(), Qt::AlignHCenter | Qt::AlignTop);
    };
    c->Edition = [this](int ACol, int ARow) { DemanderEdition(ACol, ARow); };
    l.AjouterInfoColonne(std::move(colonne));
  }
  // Editing is on without multi-selection, so Shift and Ctrl clicks act as plain clicks here.
  l.SetKrVOptions(AvecModification);
  l.SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine);
  FEdition = [this](int ARang) {
    if (TypeSelec* s = FSelec.ParRang(ARang)) {
      s->EstCoche = !s->EstCoche;
      FListe->viewport()->update();
    }
  };
  Validation = [this, ABase, APlanning] {
    QStringList echecs;
    const bool ok = AppliquerAdministrateurs(ABase, APlanning, FSelec, echecs);
    SignalerEchecsAffectation(echecs);
    return ok;
  };
  AjusterLargeurAuxColonnes();
}

// Two columns, login and display name, with multi-selection. Valider or a double-click assigns
// every selected row to the group and closes the window when nothing failed.
void TEcranSelec::PreparerUtilisateurs(TBaseXiUtilisateurs* ABase, uint32_t AGroupe, uint32_t APlanning) {
  TKrVListeColonnes& l = FListe->Liste;
  l.ViderColonnes();
  for (int i = 0; i < 2; ++i) {
    auto colonne = std::make_unique<ChoixUtilisateursColonne>(QString::number(i + 1), 150);
    colonne->SetListeGraphique(FListe);
    ChoixUtilisateursColonne* c = colonne.get();
    c->Cellule = [this, ABase, i](const ChoixUtilisateursColonne& AColonne, TypeInfosCellule& AInfos) {
      const TypeSelec* s = LigneCourante();
      const uint32_t n = s != nullptr ? ABase->GetTableUtilisateur()->NumeroParIdent(s->NoElement) : 0;
      QString texte;
      if (n != 0 && ABase->GetTableUtilisateur()->ArticleExiste(n))
        texte = i == 0 ? ChoixUtilisateursLogin(ABase, n) : ABase->GetTableUtilisateur()->GetNomAffichage(n);
      AColonne.AfficherChaine(AInfos, false, texte);
    };
    c->Edition = [this](int ACol, int ARow) { DemanderEdition(ACol, ARow); };
    l.AjouterInfoColonne(std::move(colonne));
  }
  l.SetKrVOptions(AvecMultiSelec | AvecModification);
  l.SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine);
  Validation = [this, ABase, AGroupe, APlanning] {
    QStringList echecs;
    const bool ok = AffecterSelection(ABase, AGroupe, APlanning, FSelec, RangsSelectionnes(), echecs);
    SignalerEchecsAffectation(echecs);
    return ok;
  };
  FEdition = [this](int) {
    // The double-clicked rank is not used: validation takes the whole selection, which the press
    // before the double-click has already set.
    if (Validation && Validation()) done(ChoixUtilisateursResultatValide);
  };
  AjusterLargeurAuxColonnes();
}

void TEcranSelec::BoutonValiderClick() {
  // With no Validation the window closes as validated; otherwise a failed validation leaves it
  // open after the message.
  if (!Validation || Validation()) done(ChoixUtilisateursResultatValide);
}

void TEcranSelec::DemanderEdition(int, int ARow) {
  // Grid row to rank, as in the data cursor.
  const int rang = ARow - FListe->Liste.FixedRows() + 1;
  if (FSelec.ParRang(rang) == nullptr) return;
  FLigneCourante = rang;
  if (FEdition) FEdition(rang);
}

// Handles left presses and double-clicks on data rows itself and swallows them, so the list's own
// selection handling does not run. Other clicks pass through to the base filter.
bool TEcranSelec::eventFilter(QObject* AObjet, QEvent* AEvenement) {
  if (FListe != nullptr && AObjet == FListe->viewport() &&
      (AEvenement->type() == QEvent::MouseButtonPress || AEvenement->type() == QEvent::MouseButtonDblClick)) {
    auto* souris = static_cast<QMouseEvent*>(AEvenement);
    TKrVListeColonnes& l = FListe->Liste;
    const QPoint pos = souris->position().toPoint();
    const TListCoord k = l.MouseCoord(pos.x(), pos.y());
    if (souris->button() == Qt::LeftButton && k.Y >= l.FixedRows() && k.Y < l.RowCount()) {
      const unsigned ligne = unsigned(k.Y - l.FixedRows() + 1);
      if (AEvenement->type() == QEvent::MouseButtonDblClick) {
        DemanderEdition(k.X, k.Y);
      } else if ((l.KrVOptions() & AvecMultiSelec) && (souris->modifiers() & Qt::ShiftModifier) && FAncre != 0 &&
                 FAncre <= unsigned(FSelec.Nombre())) {
        // Shift-click: the run from the last row clicked without Shift to this one (onto what
        // was selected when Ctrl is held too).
        if (!(souris->modifiers() & Qt::ControlModifier)) l.ViderSelection();
        for (unsigned r = std::min(FAncre, ligne); r <= std::max(FAncre, ligne); ++r) l.SelectionnerLigne(r);
      } else if ((l.KrVOptions() & AvecMultiSelec) && (souris->modifiers() & Qt::ControlModifier)) {
        // Ctrl-click toggles one row and makes it the new anchor.
        if (!l.DeselectionnerLigne(ligne)) l.SelectionnerLigne(ligne);
        FAncre = ligne;
      } else {
        l.ViderSelection();
        l.SelectionnerLigne(ligne);
        FAncre = ligne;
      }
      FListe->viewport()->update();
      return true;
    }
  }
  return TVmSkinFormArrondie::eventFilter(AObjet, AEvenement);
}

void TEcranSelec::done(int AResultat) {
  // A result of 0 becomes cancel, and the local loop is stopped so AfficherEtAttendre returns.
  FResultat = AResultat == 0 ? ChoixUtilisateursResultatAnnule : AResultat;
  TVmSkinFormArrondie::done(FResultat);
  if (FBoucle != nullptr) FBoucle->Quitter();
}

int TEcranSelec::AfficherEtAttendre(const QRect& AAncre) {
  // The rows must be filled and the columns prepared before this call.
  FListe->Liste.SetNbLignes(FSelec.Nombre());
  const QScreen* ecran = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
  // Falls back to 800 x 600 when no screen is known.
  const QSize taille = ecran != nullptr ? ecran->geometry().size() : QSize(800, 600);
  move(PlacerEcranSelection(size(), pos(), AAncre, taille));
  FResultat = 0;
  TBoucleLocale boucle;
  FBoucle = &boucle;
  // The application quitting cancels the choice and stops the wait.
  const QMetaObject::Connection fin = connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
    FResultat = ChoixUtilisateursResultatAnnule;
    if (FBoucle != nullptr) FBoucle->Quitter();
  });
  show();
  // The observer may already have closed the window, which sets FResultat; the loop below is then
  // skipped.
  if (ChoixUtilisateursObservateur()) ChoixUtilisateursObservateur()(this);
  // The program stopping meanwhile cancels the choice (below).
  if (FResultat == 0 && !QCoreApplication::closingDown()) boucle.Executer([this] { return FResultat != 0; });
  disconnect(fin);
  FBoucle = nullptr;
  if (FResultat == 0) FResultat = ChoixUtilisateursResultatAnnule;
  // The window is only hidden; the caller owns and deletes it.
  hide();
  return FResultat;
}

// ---- the two operations

namespace {

TEcranSelec* ChoixUtilisateursCreerEcran(QWidget* AOwner) {
  QWidget* fiche = nullptr;
  if (const TRef<IGestionSkin> gestion = GetGestionSkin())
    fiche = gestion->CreerFiche(ClasseFiche<TEcranSelec>(), AOwner, 1);
  else
    fiche = ClasseFiche<TEcranSelec>()(AOwner);
  auto* ecran = dynamic_cast<TEcranSelec*>(fiche);
  if (ecran == nullptr) {
    delete fiche;
    return nullptr;
  }
  // The caller holds the window in a unique_ptr; deleting on close would free it a second time.
  ecran->setAttribute(Qt::WA_DeleteOnClose, false);
  ecran->hide();
  return ecran;
}

TBaseXiUtilisateurs* ChoixUtilisateursBase() {
  const TRef<IGestionNetBaseUtilisateurs> gestion = GetGestionNetBaseUtilisateurs();
  return gestion ? gestion->GetBaseXi() : nullptr;
}

void ChoixUtilisateursAucun(const QString& AMessage) {
  // Same kind and buttons as the failure report: information with Fermer, waiting for the close.
  AfficherMessageSimple(true, AMessage, LireChaine(EcranSelection_RS_AffectationImpossible), 0, 8, nullptr, false, true);
}

}  // namespace

// True only when the window closes as validated. ADroite false moves the anchor left by the
// window's width, so the window's right edge lines up with the control's right edge.
bool ChoisirAdministrateurPlanning(QWidget* AControle, uint32_t APlanning, bool ADroite) {
  TBaseXiUtilisateurs* base = ChoixUtilisateursBase();
  if (base == nullptr) return false;
  std::unique_ptr<TEcranSelec> ecran(ChoixUtilisateursCreerEcran(nullptr));
  if (!ecran) return false;
  // A missing administration group returns false without a message.
  if (!RemplirAdministrateurs(base, APlanning, ecran->ListeSelecCourante())) return false;
  if (ecran->ListeSelecCourante().Nombre() == 0) {
    ChoixUtilisateursAucun(LireChaine(EcranSelection_RS_AucunAdministrateurDisponible));
    return false;
  }
  ecran->PreparerAdministrateurs(base, APlanning);
  QRect ancre;
  if (AControle != nullptr) {
    ancre = QRect(AControle->mapToGlobal(QPoint(0, 0)), AControle->size());
    if (!ADroite) ancre.translate(-ecran->width(), 0);
  }
  return ecran->AfficherEtAttendre(ancre) == ChoixUtilisateursResultatValide;
}

bool ChoisirUtilisateursAAffecter(QWidget* AListe, uint32_t AGroupe, uint32_t APlanning) {
  TBaseXiUtilisateurs* base = ChoixUtilisateursBase();
  if (base == nullptr) return false;
  std::unique_ptr<TEcranSelec> ecran(ChoixUtilisateursCreerEcran(nullptr));
  if (!ecran) return false;
  RemplirUtilisateursAAffecter(base, AGroupe, APlanning, ecran->ListeSelecCourante());
  if (ecran->ListeSelecCourante().Nombre() == 0) {
    TXiGroupeUtilisateurs* groupes = base->GetTableGroupeUtilisateurs();
    // The message names administrators when the group is the administration group.
    const bool admin = groupes->ArticleExiste(AGroupe) && groupes->EstGroupeAdmin(AGroupe);
    ChoixUtilisateursAucun(admin ? LireChaine(EcranSelection_RS_AucunAdministrateurDisponible)
                                 : LireChaine(EcranSelection_RS_AucunUtilisateurDisponible));
    return false;
  }
  ecran->PreparerUtilisateurs(base, AGroupe, APlanning);
  QRect ancre;
  // The window opens to the right of the list when it fits.
  if (AListe != nullptr) ancre = QRect(AListe->mapToGlobal(QPoint(0, 0)), AListe->size());
  return ecran->AfficherEtAttendre(ancre) == ChoixUtilisateursResultatValide;
}

void DeclarerChainesChoixUtilisateurs() {
  TCatalogueChaines::Declarer({&EcranSelection_RS_Utilisateurs, &EcranSelection_RS_Valider, &EcranSelection_RS_Fermer,
                               &EcranSelection_RS_Code, &EcranSelection_RS_Nom,
                               &EcranSelection_RS_AucunAdministrateurDisponible,
                               &EcranSelection_RS_AucunUtilisateurDisponible, &EcranSelection_RS_AffectationImpossible,
                               &EcranSelection_RS_EchecsAffectation});
}

// Replaces the observer for every window shown afterwards; an empty function removes it.
void DefinirObservateurEcranSelec(std::function<void(TEcranSelec*)> AObservateur) {
  ChoixUtilisateursObservateur() = std::move(AObservateur);
}
