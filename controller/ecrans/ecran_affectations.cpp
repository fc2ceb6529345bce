/*
 * Shows, on the left, the plannings the operator administers and, on the right, every user profile
 * followed by the users assigned to it on the selected planning. The Source callbacks, which the
 * constructor points at the user-base tables, feed Actualiser; it fills FPlannings and FLignes,
 * and the cell painters read those vectors by grid row, with row 0 as the header. Picking a
 * planning sets FPlanningSelectionne and rebuilds the rows. A filter on the right list's viewport
 * sends each mouse press to PressionDroite, and each release, queued, to RelachementDroite. There
 * a release on the pressed profile row opens the pick list, and a drag may reassign a user through
 * Traitements.Affecter. Deletion is confirmed, then sent to Traitements.Supprimer, and every
 * action ends with a full Actualiser.
 */
#include "ecran_affectations.h"

#include "choix_utilisateurs.h"
#include "fin_saisie.h"
#include "liste_aides.h"
#include "liste_moteur.h"
#include "panel_titre.h"
#include "pile_gestion_message_simple.h"
#include "rendu_colonnes.h"
#include "skin_liste.h"
#include "tables_utilisateurs.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

// Each string is registered under the "EcrListesAffectationUtilisateurs" section, keyed by its own
// identifier name, with the French text as its default value.
#define ORB_RS_AFFECTATIONS(Nom, Texte) ORB_CHAINE_RESSOURCE(Nom, "EcrListesAffectationUtilisateurs", #Nom, Texte)
ORB_RS_AFFECTATIONS(Affectations_RS_Titre, "Affectation des utilisateurs dans les profils");
ORB_RS_AFFECTATIONS(Affectations_RS_Planning, "Planning");
ORB_RS_AFFECTATIONS(Affectations_RS_Selectionnez, "Sélectionnez un planning");
ORB_RS_AFFECTATIONS(Affectations_RS_Nom, "Nom");
ORB_RS_AFFECTATIONS(Affectations_RS_Code, "Code");

namespace {

constexpr TColor CouleurClaireAffectations = 0xE5FFFE;  // RGB (254, 255, 229)
// Put in front of user cells so that user rows sit indented under their profile's bold name.
const QString BlancsAffectations = QStringLiteral("     ");

// Returns nothing when the group table, its name index or the user table is missing. With planning
// 0, or with no assignment table, the profiles are listed without users. Example: profiles A and
// B, where A holds two users with login ranks 5 and 2, give the rows A, user ranked 2, user ranked
// 5, then B.
std::vector<TypeLigneEcranAffectations> LignesTablesAffectations(uint32_t APlanning) {
  std::vector<TypeLigneEcranAffectations> r;
  TXiGroupeUtilisateurs* groupes = GetTableGroupeUtilisateurs();
  TXiUtilisateur* utilisateurs = GetTableUtilisateur();
  TXiAffectationUtilisateur* affectations = GetTableAffectationUtilisateur();
  if (!groupes || !groupes->IndexNom || !utilisateurs) return r;
  // The users of each profile, by login.
  std::map<uint32_t, std::vector<std::pair<int32_t, TypeLigneEcranAffectations>>> parGroupe;
  if (affectations && APlanning != 0) {
    for (const uint32_t a : affectations->ListerAffectationsDuProfilServeur(APlanning)) {
      TypeAffectationUtilisateur aff;
      TypeUtilisateur u;
      // An assignment or user that cannot be read is skipped and does not stop the build.
      if (!affectations->EssayerLire(a, aff) || !utilisateurs->EssayerLire(aff.NumeroUtilisateur, u)) continue;
      if (u.GenreUtilisateur == GU_SuperUtilisateur || u.GenreUtilisateur == GU_Invite) continue;
      TypeLigneEcranAffectations l;
      l.Genre = TypeLigneAffectation::Utilisateur;
      l.Numero = aff.NumeroUtilisateur;
      l.Groupe = aff.NumeroGroupeUtilisateurs;
      l.Code = u.LoginUtilisateur.GetValeur();
      l.Nom = utilisateurs->GetNomAffichage(aff.NumeroUtilisateur);
      // Without a login index every rank is 0; std::sort is not stable, so the order among those
      // users is then unspecified.
      const int32_t rang = utilisateurs->IndexLogin ? utilisateurs->IndexLogin->RangDuNumero(aff.NumeroUtilisateur) : 0;
      parGroupe[aff.NumeroGroupeUtilisateurs].emplace_back(rang, l);
    }
  }
  for (const uint32_t g : groupes->IndexNom->TousLesNumeros()) {
    TypeGroupeUtilisateurs groupe;
    if (!groupes->EssayerLire(g, groupe)) continue;
    // On a profile row, Numero and Groupe are both the group number, Code holds the group's name
    // and Nom stays empty.
    r.push_back({TypeLigneAffectation::Profil, g, g, groupe.Nom, QString()});
    // operator[] creates an empty vector for a profile with no users, so that profile still gets
    // its own row.
    auto& us = parGroupe[g];
    std::sort(us.begin(), us.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& u : us) r.push_back(u.second);
  }
  return r;
}

}  // namespace

// Each callback is read at the moment of use, so a caller may replace any of them after
// construction, and the replacement takes effect on the next call.
TFicheListesAffectationUtilisateurs::TFicheListesAffectationUtilisateurs(QWidget* AParent) : TVmSkinFrame(AParent) {
  Source.PlanningsAdministres = [](uint32_t AOperateur) {
    std::vector<uint32_t> r;
    TXiProfilServeur* plannings = GetTableProfilServeur();
    TXiAffectationUtilisateur* affectations = GetTableAffectationUtilisateur();
    // Operator 0 or a missing table gives an empty left list, so no planning can be selected.
    if (!plannings || !plannings->IndexNom || !affectations || AOperateur == 0) return r;
    for (const uint32_t p : plannings->IndexNom->TousLesNumeros())
      if (affectations->EstAdministrateurDuProfil(AOperateur, p)) r.push_back(p);
    return r;
  };
  Source.NomPlanning = [](uint32_t APlanning) {
    TypeProfilServeur p;
    TXiProfilServeur* t = GetTableProfilServeur();
    // Planning 0, or one that cannot be read, gives an empty name, which paints as a blank cell.
    return APlanning && t && t->EssayerLire(APlanning, p) ? p.Nom : QString();
  };
  Source.Lignes = [](uint32_t APlanning) { return LignesTablesAffectations(APlanning); };
  Source.GroupeAdmin = [](uint32_t AGroupe) {
    TypeGroupeUtilisateurs g;
    TXiGroupeUtilisateurs* t = GetTableGroupeUtilisateurs();
    // A group counts as an admin group only when its Autorisations equals GA_Admin.
    return t && t->EssayerLire(AGroupe, g) && g.Autorisations == GA_Admin;
  };
  Source.AdminPotentiel = [](uint32_t AUtilisateur) {
    TypeUtilisateur u;
    TXiUtilisateur* t = GetTableUtilisateur();
    return t && t->EssayerLire(AUtilisateur, u) && u.AdminPotentiel;
  };
  Source.Affectation = [](uint32_t AUtilisateur, uint32_t APlanning) -> uint32_t {
    TypeAffectationUtilisateur a;
    TXiAffectationUtilisateur* t = GetTableAffectationUtilisateur();
    return t ? t->RechercherAffectation(AUtilisateur, APlanning, a) : 0;
  };
  // These three calls forward the screen's actions to the user-base treatments unchanged.
  Traitements.Affecter = [](uint32_t u, uint32_t g, uint32_t p) { return AffecterUtilisateur(u, g, p); };
  Traitements.Supprimer = [](uint32_t a) { return SupprimerAffectation(a); };
  Traitements.Choisir = [](QWidget* l, uint32_t g, uint32_t p) { return ChoisirUtilisateursAAffecter(l, g, p); };
  // Plain boxes: the text is the box's content (a control given to the service would be shown
  // in its place).
  Message = [](const QString& m, const QString& t) { AfficherMessageSimple(true, m, t, GMS_Information, 0); };
  // Returns true only when the box answers mrYes; any other answer counts as a refusal.
  Confirmer = [](const QString& m) {
    return AfficherMessageSimple(true, m, QString(), GMS_Confirmation, GMS_BoutonOui | GMS_BoutonNon) == mrYes;
  };
}

// Both lists must exist before ConfigurerListes, Disposer and Actualiser run, and the steps run in
// that order.
bool TFicheListesAffectationUtilisateurs::ChargerRessourceFiche() {
  resize(640, 400);
  FImageAjout = ChargerGraphiqueRessource(TClasseGraphique::TBitmap, QStringLiteral("+AjoutItem"));
  PanelGauche = new QWidget(this);
  PanelGauche->setObjectName(QStringLiteral("PanelGauche"));
  TitreListeProfils = new TVmSkinPanelTitre(PanelGauche);
  TitreListeProfils->setObjectName(QStringLiteral("TitreListeProfils"));
  ListeProfilsServeur = new TVmSkinListe(PanelGauche);
  ListeProfilsServeur->setObjectName(QStringLiteral("ListeProfilsServeur"));
  PanelDroit = new QWidget(this);
  PanelDroit->setObjectName(QStringLiteral("PanelDroit"));
  PanelTitreUtilisateurs = new TVmSkinPanelTitre(PanelDroit);
  PanelTitreUtilisateurs->setObjectName(QStringLiteral("PanelTitreUtilisateurs"));
  PanelTitreUtilisateurs->SetCaption(QStringLiteral(" ") + LireChaine(Affectations_RS_Titre));
  PanelTitreUtilisateurs->SetIdentifiantAide(QStringLiteral("MFicheAffectationUtilisateurs"));
  PanelTitreUtilisateurs->SetBoutonAide(true);
  ListeProfilsUtilEtUtil = new TVmSkinListe(PanelDroit);
  ListeProfilsUtilEtUtil->setObjectName(QStringLiteral("ListeProfilsUtilEtUtil"));
  // The filter goes on the viewport, not on the list, because the scroll area delivers mouse
  // events to its viewport.
  ListeProfilsUtilEtUtil->ListeInterne()->viewport()->installEventFilter(this);
  ConfigurerListes();
  Disposer();
  Actualiser();
  // Reads the left list's selection into FPlanningSelectionne, so that the right list matches
  // whatever row is selected after loading.
  if (!FPlannings.empty()) ListeProfilsServeurSurSelection();
  return true;
}

void TFicheListesAffectationUtilisateurs::ConfigurerListes() {
  // Every access to the two lists' structure is in this function and the few below it.
  // The plannings: selection only, with the skinned list's rounded bottom-right corner.
  TVmSkinListe* g = ListeProfilsServeur;
  // Row 0 is the fixed header, so FPlannings[i] is drawn on grid row i + 1.
  g->SetFixedRows(1);
  g->SetDefaultRowHeight(19);
  g->SetKrVOptions(0);
  g->SetFixedColor(CouleurClaireAffectations);
  g->AjouterColonne(QStringLiteral("00"), 250, TitreGrasSkinListe(g, LireChaine(Affectations_RS_Nom)), {},
                    [this](TKrVListeColonnes*, int, int ARow, QRect& ARect, TListKrVDrawState) {
                      QPainter* p = ListeProfilsServeur->GetCanvasListe();
                      const int i = ARow - 1;
                      if (p && i >= 0 && i < int(FPlannings.size()) && Source.NomPlanning)
                        p->drawText(ARect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                                    Source.NomPlanning(FPlannings[std::size_t(i)]));
                    });
  g->SurSelection = [this](QObject*) { ListeProfilsServeurSurSelection(); };

  // The profiles and their users: deletion only, a vertical bar and no bottom bar, so no rounded
  // corner.
  TVmSkinListe* d = ListeProfilsUtilEtUtil;
  d->SetFixedRows(1);
  d->SetDefaultRowHeight(19);
  // AvecSuppression enables the delete command; SurRequeteSuppression below vetoes it on profile
  // rows.
  d->SetKrVOptions(AvecSuppression);
  d->SetFixedColor(CouleurClaireAffectations);
  d->SetScrollBars(Qt::Vertical);
  d->LibelleSelection().SetVisible(false);
  d->LibelleExtraction().SetVisible(false);
  // Makes one painter per column, with the column index captured, so that both columns share the
  // same code.
  const auto cellule = [this](int ACol) {
    return [this, ACol](TKrVListeColonnes*, int, int ARow, QRect& ARect, TListKrVDrawState) {
      QPainter* p = ListeProfilsUtilEtUtil->GetCanvasListe();
      const TypeLigneEcranAffectations* l = Ligne(ARow);
      if (!p || !l) return;
      if (l->Genre == TypeLigneAffectation::Profil) {
        // The profile's row: the "add" glyph, then its name in bold across both columns.
        if (ACol != 0) return;
        p->save();
        // With clipping off, the 280-pixel text rectangle runs past column 0's 150-pixel cell into
        // column 1.
        p->setClipping(false);
        // The glyph is drawn at offset 4,4, and the text starts at offset 20 so it clears the
        // glyph.
        if (FImageAjout) DessinerGraphique(*p, QPoint(ARect.left() + 4, ARect.top() + 4), *FImageAjout);
        QFont f = p->font();
        f.setBold(true);
        p->setFont(f);
        p->drawText(QRect(ARect.left() + 20, ARect.top(), 280, ARect.height()), Qt::AlignLeft | Qt::AlignVCenter, l->Code);
        // Restores the painter so that the bold font and the disabled clipping do not reach the
        // following cells.
        p->restore();
        return;
      }
      // On a user row, column 0 shows the login and column 1 the display name.
      p->drawText(ARect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                  BlancsAffectations + (ACol == 0 ? l->Code : l->Nom));
    };
  };
  d->AjouterColonne(QStringLiteral("00"), 150, TitreGrasSkinListe(d, LireChaine(Affectations_RS_Code)), {}, cellule(0));
  d->AjouterColonne(QStringLiteral("01"), 150, TitreGrasSkinListe(d, LireChaine(Affectations_RS_Nom)), {}, cellule(1));
  d->SurSelection = [this](QObject*) { ListeProfilsUtilEtUtilSurSelection(); };
  // c.Y is the grid row; deletion is allowed on any row that is not a profile row, including rows
  // with no data.
  d->SurRequeteSuppression = [this](QObject*, TListCoord c) { return ListeProfilsUtilEtUtilSurRequeteSuppression(c.Y); };
  d->SurSuppression = [this](QObject*) { ListeProfilsUtilEtUtilSurSuppression(); };
  // The ghost text for a user row is its display name, or its login when the name is empty; other
  // rows get an empty string.
  d->SurAccederInfoFantome = [this](QObject*, int, int ARow) {
    const TypeLigneEcranAffectations* l = Ligne(ARow);
    if (!l || l->Genre != TypeLigneAffectation::Utilisateur) return QString();
    return l->Nom.isEmpty() ? l->Code : l->Nom;
  };
}

// Each row takes DefaultRowHeight + 1 pixels, one extra for the grid line. Adding TopRow and
// subtracting the header gives the data row. Example: height 19, y 45, TopRow 1 gives 45 / 20 + 1
// − 1 = 2.
int TFicheListesAffectationUtilisateurs::LigneSousPointeur(const QPoint& APosition) const {
  const TVmSkinListe* l = ListeProfilsUtilEtUtil;
  const int rang = APosition.y() / (l->DefaultRowHeight() + 1) + l->TopRow() - 1;
  return rang >= 1 && rang <= int(FLignes.size()) ? rang : 0;
}

// Header row 0 and rows past the end give nullptr, so callers can pass the 0 that
// LigneSousPointeur returns.
const TypeLigneEcranAffectations* TFicheListesAffectationUtilisateurs::Ligne(int AGrille) const {
  const int i = AGrille - 1;
  return i >= 0 && i < int(FLignes.size()) ? &FLignes[std::size_t(i)] : nullptr;
}

// Before ChargerRessourceFiche has built the widgets there is nothing to refresh.
void TFicheListesAffectationUtilisateurs::Actualiser() {
  if (!ListeProfilsServeur) return;
  const uint32_t operateur = Operateur ? Operateur() : 0;
  FPlannings = Source.PlanningsAdministres ? Source.PlanningsAdministres(operateur) : std::vector<uint32_t>{};
  ListeProfilsServeur->SetNbLignes(int(FPlannings.size()));
  ListeProfilsServeur->ListeInterne()->Actualiser();
  // A planning the operator no longer administers is no longer shown nor selected.
  if (std::find(FPlannings.begin(), FPlannings.end(), FPlanningSelectionne) == FPlannings.end()) {
    FPlanningSelectionne = 0;
    SelectionnerLigneDonnees(ListeProfilsServeur, 0);
  }
  // The user rows are fetched only when the left list has a selection and a planning number is
  // set; otherwise the right list is empty and the title asks for a planning.
  const bool choisi = !LignesSelectionneesListe(ListeProfilsServeur).empty() && FPlanningSelectionne != 0;
  FLignes = choisi && FPlanningSelectionne && Source.Lignes ? Source.Lignes(FPlanningSelectionne)
                                                            : std::vector<TypeLigneEcranAffectations>{};
  ListeProfilsUtilEtUtil->SetNbLignes(int(FLignes.size()));
  ListeProfilsUtilEtUtil->ListeInterne()->Actualiser();
  // The caption reads " Planning <name>", or " Sélectionnez un planning" when none is chosen.
  TitreListeProfils->SetCaption(choisi ? QStringLiteral(" %1 %2").arg(LireChaine(Affectations_RS_Planning),
                                                                        Source.NomPlanning ? Source.NomPlanning(FPlanningSelectionne) : QString())
                                       : QStringLiteral(" ") + LireChaine(Affectations_RS_Selectionnez));
}

void TFicheListesAffectationUtilisateurs::ListeProfilsServeurSurSelection() {
  // The right list's selection and the selected profile are cleared first, since the rows are
  // about to be rebuilt for another planning.
  SelectionnerLigneDonnees(ListeProfilsUtilEtUtil, 0);
  FProfilSelectionne = 0;
  const std::vector<int> lignes = LignesSelectionneesListe(ListeProfilsServeur);
  // Only a single selected row maps to a planning, with row r giving FPlannings[r − 1]; no
  // selection or several rows give 0.
  FPlanningSelectionne = lignes.size() == 1 && lignes.front() <= int(FPlannings.size())
                             ? FPlannings[std::size_t(lignes.front() - 1)]
                             : 0;
  Actualiser();
}

void TFicheListesAffectationUtilisateurs::ListeProfilsUtilEtUtilSurSelection() {
  const std::vector<int> lignes = LignesSelectionneesListe(ListeProfilsUtilEtUtil);
  const TypeLigneEcranAffectations* l = lignes.size() == 1 ? Ligne(lignes.front()) : nullptr;
  // Only a single selected profile row sets the profile; a user row or a multiple selection resets
  // it to 0, which blocks the pick list in RelachementDroite.
  FProfilSelectionne = l && l->Genre == TypeLigneAffectation::Profil ? l->Numero : 0;
}

bool TFicheListesAffectationUtilisateurs::ListeProfilsUtilEtUtilSurRequeteSuppression(int ALigne) const {
  const TypeLigneEcranAffectations* l = Ligne(ALigne);
  // Refuses deletion on a profile row and allows it on every other row.
  return !l || l->Genre != TypeLigneAffectation::Profil;
}

void TFicheListesAffectationUtilisateurs::SignalerRefus(const TypeResultatTraitement& AResultat) {
  // Successes show nothing; a refusal shows its message with an empty title.
  if (AResultat.Refuse() && Message) Message(AResultat.Message, QString());
}

void TFicheListesAffectationUtilisateurs::ListeProfilsUtilEtUtilSurSuppression() {
  const std::vector<int> lignes = LignesSelectionneesListe(ListeProfilsUtilEtUtil);
  // Deletion acts only when exactly one row is selected.
  const TypeLigneEcranAffectations* l = lignes.size() == 1 ? Ligne(lignes.front()) : nullptr;
  // A box pumps events: the screen may go while one is shown.
  QPointer<TFicheListesAffectationUtilisateurs> moi(this);
  if (l) {
    const uint32_t utilisateur = l->Numero;
    // The message names the user by display name, or by login when that is empty.
    const TypeDecisionEcran d = DecisionSuppressionAffectation(l->Genre, l->Nom.isEmpty() ? l->Code : l->Nom);
    if (d.Action == TypeActionEcran::Confirmer && Confirmer && Confirmer(d.Message)) {
      // Once the box returns, a destroyed screen leaves moi null, and the method stops before
      // touching any member.
      if (!moi) return;
      // The assignment is looked up again from the user and the selected planning, so the deletion
      // targets the current stored assignment.
      const uint32_t a = Source.Affectation ? Source.Affectation(utilisateur, FPlanningSelectionne) : 0;
      if (a != 0 && Traitements.Supprimer) SignalerRefus(Traitements.Supprimer(a));
    }
  }
  // Refreshes even when the user declined or nothing was deleted, unless the screen is gone.
  if (moi) Actualiser();
}

void TFicheListesAffectationUtilisateurs::PressionDroite(const QPoint& APosition) {
  // Stores the pressed row, 0 outside the data rows, for RelachementDroite to compare against.
  FLignePressee = LigneSousPointeur(APosition);
}

void TFicheListesAffectationUtilisateurs::RelachementDroite(const QPoint& APosition) {
  const int relache = LigneSousPointeur(APosition);
  const TypeLigneEcranAffectations* presse = Ligne(FLignePressee);
  const TypeLigneEcranAffectations* cible = Ligne(relache);
  // A release on the same non-zero row counts as a click; anything else counts as a drag.
  const bool meme = relache == FLignePressee && relache != 0;
  if (meme) {
    // The pick list opens only when TerminerSaisieEnCours(false) returns false, a profile is
    // selected (set by the selection handler, which ran first), and the pressed row is a profile
    // row.
    if (!TerminerSaisieEnCours(false) && FProfilSelectionne != 0 && presse &&
        presse->Genre == TypeLigneAffectation::Profil && Traitements.Choisir)
      Traitements.Choisir(ListeProfilsUtilEtUtil, FProfilSelectionne, FPlanningSelectionne);
    // Refreshes whether or not the pick list was validated.
    Actualiser();
    return;
  }
  // The target group is the profile row's own number or the profile of a user row, so dropping
  // onto a user works like dropping onto its profile. Releasing outside the rows gives 0.
  const uint32_t groupe = cible ? cible->Groupe : 0;
  // The rule receives the kinds of the pressed and target rows, whether a target group exists,
  // whether it is an admin group, and whether the dragged user can be an admin. Only Refus and
  // Appeler are acted on here.
  const TypeDecisionEcran d = DecisionRelachementAffectation(
      presse ? presse->Genre : TypeLigneAffectation::Aucune, cible ? cible->Genre : TypeLigneAffectation::Aucune, false,
      groupe != 0, groupe != 0 && Source.GroupeAdmin && Source.GroupeAdmin(groupe),
      presse && Source.AdminPotentiel && Source.AdminPotentiel(presse->Numero));
  QPointer<TFicheListesAffectationUtilisateurs> moi(this);
  if (d.Action == TypeActionEcran::Refus && Message) Message(d.Message, d.Titre);
  if (d.Action == TypeActionEcran::Appeler && Traitements.Affecter)
    SignalerRefus(Traitements.Affecter(presse->Numero, groupe, FPlanningSelectionne));
  // A full refresh after every drag, also when nothing changed.
  if (moi) Actualiser();
}

bool TFicheListesAffectationUtilisateurs::eventFilter(QObject* AObjet, QEvent* AEvenement) {
  // Only events on the right list's viewport are handled; others pass straight to the base class.
  if (ListeProfilsUtilEtUtil && AObjet == ListeProfilsUtilEtUtil->ListeInterne()->viewport()) {
    if (AEvenement->type() == QEvent::MouseButtonPress)
      PressionDroite(static_cast<QMouseEvent*>(AEvenement)->position().toPoint());
    else if (AEvenement->type() == QEvent::MouseButtonRelease) {
      const QPoint p = static_cast<QMouseEvent*>(AEvenement)->position().toPoint();
      // After the list has handled the release (selection first).
      QMetaObject::invokeMethod(this, [this, p] {
        if (ListeProfilsUtilEtUtil->ListeInterne()->viewport()->rect().contains(p)) RelachementDroite(p);
      }, Qt::QueuedConnection);
    }
  }
  // Events are never swallowed, so the list still receives every press and release.
  return TVmSkinFrame::eventFilter(AObjet, AEvenement);
}

void TFicheListesAffectationUtilisateurs::resizeEvent(QResizeEvent* AEvenement) {
  TVmSkinFrame::resizeEvent(AEvenement);
  // The base class handles the resize first, then the fixed layout is reapplied to the new size.
  Disposer();
}

void TFicheListesAffectationUtilisateurs::Disposer() {
  if (!PanelGauche) return;
  // The left panel is 250 pixels wide and the right panel starts at 260, leaving a 10-pixel gap;
  // each list sits 29 pixels down, under its 24-pixel title.
  PanelGauche->setGeometry(0, 0, 250, height());
  TitreListeProfils->setGeometry(0, 0, 250, 24);
  ListeProfilsServeur->setGeometry(0, 29, 250, std::max(0, height() - 29));
  // The planning column takes its ideal width, but never less than 50 pixels.
  ListeProfilsServeur->SetLargeurColParNom(QStringLiteral("00"),
                                           std::max(50, ListeProfilsServeur->GetLargeurColIdealeParNom(QStringLiteral("00"))));
  PanelDroit->setGeometry(260, 0, std::max(0, width() - 260), height());
  PanelTitreUtilisateurs->setGeometry(0, 0, PanelDroit->width(), 24);
  // As wide as its columns and its bar need.
  const int largeur = ListeProfilsUtilEtUtil->GetLargeurTotaleColonnes() + 20;
  // The 20 extra pixels leave room for the vertical bar; the list is never wider than its panel.
  ListeProfilsUtilEtUtil->setGeometry(0, 29, std::min(largeur, PanelDroit->width()), std::max(0, height() - 29));
}

// Declares the texts of this file to the translation catalogue.
void DeclarerChainesEcranAffectations();
void DeclarerChainesEcranAffectations() {
  // Registers the five strings of this screen with the catalogue.
  TCatalogueChaines::Declarer({&Affectations_RS_Titre, &Affectations_RS_Planning, &Affectations_RS_Selectionnez,
                               &Affectations_RS_Nom, &Affectations_RS_Code});
}
