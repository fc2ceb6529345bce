/*
 * Builds and runs the user-profiles screen: the profiles by name on the left, under a fixed
 * creation row, and on the right the selected profile's categories, its rights panel and its
 * automatic-disconnection box. The screen reads through Source and changes through Traitements,
 * both given defaults in the constructor that use the user-base tables and treatments. After each
 * change, Actualiser rereads the profile numbers and redraws from them. FNumeroProfilCourant and
 * FCategorieCourante are the shared state: the selection handlers set them, and drawing, editing
 * and the rights panel read them back through LireCourant. ChargerRessourceFiche has to build the
 * widgets before any handler runs, because every widget pointer starts as null.
 */
#include "ecran_profils_utilisateurs.h"

#include "case_a_cocher.h"
#include "controles_pack.h"
#include "couleurs.h"
#include "groupe_box.h"
#include "liste_aides.h"
#include "liste_moteur.h"
#include "liste_saisies.h"
#include "panel_titre.h"
#include "panneau_droits_profils.h"
#include "pile_gestion_message_simple.h"
#include "skin_liste.h"
#include "tables_utilisateurs.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>

// Each text becomes a resource string in the "EcrListeProfilsUtilisateurs" section, keyed by its
// own identifier, with the French text as its default; DeclarerChainesEcranProfilsUtilisateurs
// registers it with the catalogue.
#define ORB_RS_PROFILS(Nom, Texte) ORB_CHAINE_RESSOURCE(Nom, "EcrListeProfilsUtilisateurs", #Nom, Texte)
ORB_RS_PROFILS(ProfilsUtilisateurs_RS_Titre, "Profils d'utilisation");
ORB_RS_PROFILS(ProfilsUtilisateurs_RS_CreationCourt, "Nouveau");
ORB_RS_PROFILS(ProfilsUtilisateurs_RS_CreationLong, "Cliquez ici pour créer un profil");
ORB_RS_PROFILS(ProfilsUtilisateurs_RS_SansProfil, "Autorisations de profil de modification");
ORB_RS_PROFILS(ProfilsUtilisateurs_RS_AutorisationsDu, "Autorisations du profil");
ORB_RS_PROFILS(ProfilsUtilisateurs_RS_Type, "Type");
ORB_RS_PROFILS(ProfilsUtilisateurs_RS_Nom, "Nom");
ORB_RS_PROFILS(ProfilsUtilisateurs_RS_Categorie, "Catégorie");
ORB_RS_PROFILS(ProfilsUtilisateurs_RS_AdminIntouchable,
               "Il est impossible de modifier ou de supprimer le profil d'utilisation \"Administration\".");
ORB_RS_PROFILS(ProfilsUtilisateurs_RS_ProfilAffecte,
               "Impossible de modifier ou de supprimer un profil d'utilisation dans lequel sont affectés des utilisateurs "
               "pour au moins un planning !");
ORB_RS_PROFILS(ProfilsUtilisateurs_RS_GroupeExistant, "Groupe déjà existant");
ORB_RS_PROFILS(ProfilsUtilisateurs_RS_ConfirmerType, "Confirmez-vous cette modification ?");
ORB_RS_PROFILS(ProfilsUtilisateurs_RS_SupprimerProfil, "Voulez-vous vraiment supprimer le profil d'utilisation");
ORB_RS_PROFILS(ProfilsUtilisateurs_RS_ProfilAvecUtilisateurs, "Des utilisateurs sont affectés dans le profil d'utilisation");
ORB_RS_PROFILS(ProfilsUtilisateurs_RS_ConfirmerSuppression, "Confirmez-vous cette suppression ?");

namespace {

// Grid rows 0 and 1 of the profile list are fixed: the title row and the creation row. Data row n
// is at grid row n + 1, so grid row 2 maps to FProfils[0].
constexpr int FixesProfilsUtilisateurs = 2;
// Used as the fixed-row colour of both lists.
constexpr TColor CouleurClaireProfilsUtilisateurs = 0xE5FFFE;  // RGB (254, 255, 229)

}  // namespace

TFicheProfilsUtilisateurs::TFicheProfilsUtilisateurs(QWidget* AParent) : TVmSkinFrame(AParent) {
  // When the table or its name index is missing, the list is empty rather than failing.
  Source.ProfilsParNom = [] {
    std::vector<uint32_t> r;
    TXiGroupeUtilisateurs* t = GetTableGroupeUtilisateurs();
    if (t && t->IndexNom) r = t->IndexNom->TousLesNumeros();
    return r;
  };
  // Number 0 is never read and means "no profile" everywhere on this screen.
  Source.Lire = [](uint32_t n, TypeGroupeUtilisateurs& g) {
    TXiGroupeUtilisateurs* t = GetTableGroupeUtilisateurs();
    return n != 0 && t && t->EssayerLire(n, g);
  };
  // Without the assignment table, every profile counts as free of assignments.
  Source.SansAffectation = [](uint32_t n) {
    TXiAffectationUtilisateur* t = GetTableAffectationUtilisateur();
    return !t || t->EstGroupeSansAffectation(n);
  };
  Source.RechercherParNom = [](const QString& ANom) -> uint32_t {
    TXiGroupeUtilisateurs* t = GetTableGroupeUtilisateurs();
    return t ? t->RechercherParNom(ANom) : 0;
  };
  // A new profile starts as a modification profile with that kind's default rights. The number the
  // treatment sends back is dropped, because Actualiser finds the profile again by rereading the
  // list.
  Traitements.Creer = [](const QString& ANom) {
    uint32_t n = 0;
    return CreerGroupeUtilisateurs(ANom, GA_Modif, DroitsEnTableau(DroitsParDefaut(GA_Modif)), QByteArray(), n);
  };
  Traitements.Renommer = [](uint32_t n, const QString& ANom) { return RenommerGroupeUtilisateurs(n, ANom); };
  Traitements.ModifierAutorisations = [](uint32_t n, TypeGenreAutorisation g) { return ModifierAutorisationsGroupe(n, g); };
  Traitements.ModifierDroits = [](uint32_t n, const QByteArray& d) { return ModifierDroitsOctetsGroupe(n, d); };
  Traitements.ModifierDeconnexion = [](uint32_t n, bool a, int32_t d) {
    return ModifierDeconnexionAutomatiqueGroupe(n, a, d);
  };
  Traitements.Supprimer = [](uint32_t n) { return SupprimerGroupeUtilisateurs(n, false); };
  // Plain boxes: the text is the box's content (a control given to the service would be shown
  // in its place).
  Message = [](const QString& m, const QString& t) { AfficherMessageSimple(true, m, t, GMS_Information, 0); };
  // Only the Yes button counts as consent; No or closing the box refuses.
  Confirmer = [](const QString& m) {
    return AfficherMessageSimple(true, m, QString(), GMS_Confirmation, GMS_BoutonOui | GMS_BoutonNon) == mrYes;
  };
  // The name is edited in place in column 0 of the row the list asked about. Returning nullopt
  // tells EditerNom that the entry was abandoned.
  EditeurNom = [this](int ARow, const QString& AInitial) -> std::optional<QString> {
    QString texte = AInitial;
    uint8_t touche = 0;
    if (!EditerCelluleTexte(ListeProfilsUtilisateurs->ListeInterne(), 0, ARow, 32, true, true, {}, touche, texte)) return std::nullopt;
    return texte;
  };
  // The entry is bounded by DelaiDeconnexionMinMinutes and DelaiDeconnexionMaxMinutes and cannot
  // be left empty. An abandoned entry gives nullopt, so nothing is written.
  EditeurDelai = [this](int32_t AMinutes) -> std::optional<int32_t> {
    TParametresSaisieEntier p;
    p.Minimum = DelaiDeconnexionMinMinutes;
    p.Maximum = DelaiDeconnexionMaxMinutes;
    p.Obligatoire = true;
    int32_t v = AMinutes;
    uint8_t touche = 0;
    if (!EditerEntierControleEdition(EditDelaiDeconnexion, p, touche, v)) return std::nullopt;
    return v;
  };
}

bool TFicheProfilsUtilisateurs::EstSuperviseur() const {
  // The login is trimmed and upper-cased before it is compared, so " spr" also counts. With no
  // LoginOperateur set, nobody is supervisor.
  return LoginOperateur && LoginOperateur().trimmed().toUpper() == QLatin1String("SPR");
}

bool TFicheProfilsUtilisateurs::LireCourant(TypeGroupeUtilisateurs& AGroupe) const {
  // False when no profile is selected, when no reader is set, or when the current profile can no
  // longer be read, for example after it was deleted.
  return FNumeroProfilCourant != 0 && Source.Lire && Source.Lire(FNumeroProfilCourant, AGroupe);
}

void TFicheProfilsUtilisateurs::InformationProfils(const QString& AMessage, const QString& ATitre) {
  if (Message) Message(AMessage, ATitre);
}

void TFicheProfilsUtilisateurs::SignalerRefusProfils(const TypeResultatTraitement& AResultat) {
  // A success, or nothing to do, shows nothing. A refusal shows the treatment's own message with
  // an empty title.
  if (AResultat.Refuse()) InformationProfils(AResultat.Message);
}

bool TFicheProfilsUtilisateurs::ChargerRessourceFiche() {
  resize(820, 420);
  PanelGauche = new QWidget(this);
  PanelGauche->setObjectName(QStringLiteral("PanelGauche"));
  TitreListeProfils = new TVmSkinPanelTitre(PanelGauche);
  TitreListeProfils->setObjectName(QStringLiteral("TitreListeProfils"));
  TitreListeProfils->SetCaption(QStringLiteral(" ") + LireChaine(ProfilsUtilisateurs_RS_Titre));
  TitreListeProfils->SetIdentifiantAide(QStringLiteral("MFicheProfilsUtilisation"));
  TitreListeProfils->SetBoutonAide(true);
  ListeProfilsUtilisateurs = new TVmSkinListe(PanelGauche);
  ListeProfilsUtilisateurs->setObjectName(QStringLiteral("ListeProfilsUtilisateurs"));

  PanelDroit = new QWidget(this);
  PanelDroit->setObjectName(QStringLiteral("PanelDroit"));
  PanelTitreAutorisations = new TVmSkinPanelTitre(PanelDroit);
  PanelTitreAutorisations->setObjectName(QStringLiteral("PanelTitreAutorisations"));
  PanelTitreAutorisations->SetIdentifiantAide(QStringLiteral("MFicheProfil"));
  PanelTitreAutorisations->SetBoutonAide(true);
  PanelDetailsAutorisations = new QWidget(PanelDroit);
  PanelDetailsAutorisations->setObjectName(QStringLiteral("PanelDetailsAutorisations"));
  ListeCategorie = new TVmSkinListe(PanelDetailsAutorisations);
  ListeCategorie->setObjectName(QStringLiteral("ListeCategorie"));
  Droits = new TPanneauDroitsProfils(PanelDetailsAutorisations);
  Droits->setObjectName(QStringLiteral("PanneauDroits"));
  // The rights panel reads and writes through this frame's Source and Traitements, so tests that
  // replace them also reach the panel.
  Droits->LireGroupe = [this](uint32_t n, TypeGroupeUtilisateurs& g) { return Source.Lire && Source.Lire(n, g); };
  Droits->SansAffectation = [this](uint32_t n) { return !Source.SansAffectation || Source.SansAffectation(n); };
  Droits->EcrireDroits = [this](uint32_t n, const QByteArray& d) {
    // With no treatment set, the panel gets a default result and no box is shown.
    if (!Traitements.ModifierDroits) return TypeResultatTraitement{};
    const TypeResultatTraitement r = Traitements.ModifierDroits(n, d);
    SignalerRefusProfils(r);
    return r;
  };

  GBDeconnexionAutomatique = new TVmSkinGroupBox(PanelDetailsAutorisations);
  GBDeconnexionAutomatique->setObjectName(QStringLiteral("GBDeconnexionAutomatique"));
  GBDeconnexionAutomatique->SetCaption(LireChaine(ProfilsUtilisateurs_RS_TitreDeconnexion));
  CBDeconnexionAutomatique = new TVmSkinCheckBox(GBDeconnexionAutomatique);
  CBDeconnexionAutomatique->setObjectName(QStringLiteral("CBDeconnexionAutomatique"));
  EditDelaiDeconnexion = new TVmbsSkinEdit(GBDeconnexionAutomatique);
  EditDelaiDeconnexion->setObjectName(QStringLiteral("EditDelaiDeconnexion"));
  EditDelaiDeconnexion->setReadOnly(true);
  EditDelaiDeconnexion->setAlignment(Qt::AlignCenter);
  LabelFinDeconnexionAutomatique = new QLabel(GBDeconnexionAutomatique);
  LabelFinDeconnexionAutomatique->setObjectName(QStringLiteral("LabelFinDeconnexionAutomatique"));
  QString legende, label;
  // The single resource text is split in two: the part before the delay becomes the check box
  // caption, and the rest becomes the label after the edit.
  DecouperTexteDeconnexion(LireChaine(ProfilsUtilisateurs_RS_Deconnexion), legende, label);
  CBDeconnexionAutomatique->SetCaption(legende);
  LabelFinDeconnexionAutomatique->setText(label);
  // The check box is 24 pixels wider than its caption, leaving room for the box itself. Disposer
  // later places the edit from this width.
  CBDeconnexionAutomatique->setGeometry(10, 22, CBDeconnexionAutomatique->fontMetrics().horizontalAdvance(legende) + 24, 17);
  EditDelaiDeconnexion->setGeometry(0, 20, 44, 21);
  // Clicked fires on user clicks only; Actualiser sets the state with SetCheckedSansClic, so a
  // refresh writes nothing.
  QObject::connect(CBDeconnexionAutomatique, &TVmCustomCBRB::Clicked, this, [this] { CBDeconnexionAutomatiqueClick(); });
  // The edit is read-only. eventFilter opens the integer editor on a click, and a click on the
  // trailing label toggles the check box as if it were part of its caption.
  EditDelaiDeconnexion->installEventFilter(this);
  LabelFinDeconnexionAutomatique->installEventFilter(this);

  // The lists get their columns before Disposer, which sizes the "01" column, and before
  // Actualiser, which sets their row counts.
  ConfigurerListes();
  FNumeroProfilCourant = 0;
  Disposer();
  Actualiser();
  return true;
}

void TFicheProfilsUtilisateurs::ConfigurerListes() {
  // Every access to the two lists' structure is in this function and the few below it.
  TVmSkinListe* l = ListeProfilsUtilisateurs;
  l->SetFixedRows(FixesProfilsUtilisateurs);
  l->SetDefaultRowHeight(19);
  l->SetKrVOptions(AvecCreation | AvecSuppression | AvecModification);
  l->SetLibelleCreationCourt(LireChaine(ProfilsUtilisateurs_RS_CreationCourt));
  l->SetLibelleCreationLong(LireChaine(ProfilsUtilisateurs_RS_CreationLong));
  l->SetFixedColor(CouleurClaireProfilsUtilisateurs);
  // Both columns share one painter. ACol chooses between the name and the kind, and only the
  // selected state is passed on.
  const auto cellule = [this](TKrVListeColonnes*, int ACol, int ARow, QRect& ARect, TListKrVDrawState AState) {
    DessinerProfil(ACol, ARow, ARect, AState & gdSelected);
  };
  l->AjouterColonne(QStringLiteral("00"), 150, TitreGrasSkinListe(l, LireChaine(ProfilsUtilisateurs_RS_Nom)), {}, cellule,
                    [this](TKrVListeColonnes*, int, int ARow, TypeToucheDeValidation& ATouche, bool& AContinuer) {
                      // The list's own editor is bypassed. A click on the name of the creation row
                      // or a fixed row creates a profile; any other row renames its profile.
                      AContinuer = false;
                      EditerNom(ARow, ARow < FixesProfilsUtilisateurs);
                      ATouche = tvRetour;
                    });
  l->AjouterColonne(QStringLiteral("01"), 60, TitreGrasSkinListe(l, LireChaine(ProfilsUtilisateurs_RS_Type)), {}, cellule,
                    [this](TKrVListeColonnes*, int, int ARow, TypeToucheDeValidation&, bool& AContinuer) {
                      // The fixed rows have no kind to switch.
                      if (ARow < FixesProfilsUtilisateurs) return;
                      AContinuer = false;
                      EditerType(ARow);
                    });
  l->SetColonneOrdreEdition(1, 1);
  l->SetColonneOrdreEdition(2, 2);
  l->SurSelection = [this](QObject*) { ListeProfilsUtilisateursSurSelection(); };
  // Editing and deleting go through the same check, so the administration profile and assigned
  // profiles are refused in both cases.
  const auto requete = [this](QObject*, TListCoord c) { return ListeProfilsUtilisateursSurRequeteModification(c.Y); };
  l->SurRequeteModification = requete;
  l->SurRequeteSuppression = requete;
  l->SurSuppression = [this](QObject*) { ListeProfilsUtilisateursSurSuppression(); };
  l->SurAccederInfoFantome = [this](QObject*, int, int ARow) {
    TypeGroupeUtilisateurs g;
    // The hint of a row is its profile's name; rows without a readable profile get an empty hint.
    const uint32_t n = ProfilDeLigne(ARow - FixesProfilsUtilisateurs + 1);
    return n && Source.Lire && Source.Lire(n, g) ? g.Nom : QString();
  };

  TVmSkinListe* c = ListeCategorie;
  // Only the title row is fixed. The row count is set per profile in Actualiser, because
  // modification and consultation profiles have different category sets.
  c->SetFixedRows(1);
  c->SetDefaultRowHeight(19);
  c->SetKrVOptions(0);
  c->SetFixedColor(CouleurClaireProfilsUtilisateurs);
  c->AjouterColonne(QStringLiteral("00"), 132, TitreGrasSkinListe(c, LireChaine(ProfilsUtilisateurs_RS_Categorie)), {},
                    [this](TKrVListeColonnes*, int, int ARow, QRect& ARect, TListKrVDrawState AState) {
                      DessinerCategorie(ARow, ARect, AState & gdSelected);
                    });
  c->SurSelection = [this](QObject*) { ListeCategorieSurSelection(); };
}

void TFicheProfilsUtilisateurs::SetNombreLignes(TVmSkinListe* AListe, int ANombre) {
  AListe->SetNbLignes(ANombre);
  // The internal list is refreshed after the count changes so it redraws at the new size straight
  // away.
  AListe->ListeInterne()->Actualiser();
}

uint32_t TFicheProfilsUtilisateurs::ProfilDeLigne(int ALigne) const {
  // Rows are counted from 1 and out-of-range rows give 0. With three profiles, row 1 gives
  // FProfils[0], while rows 0 and 4 give 0.
  return ALigne >= 1 && ALigne <= int(FProfils.size()) ? FProfils[std::size_t(ALigne - 1)] : 0;
}

void TFicheProfilsUtilisateurs::DessinerProfil(int ACol, int ARow, const QRect& ARect, bool ASelection) {
  QPainter* p = ListeProfilsUtilisateurs->GetCanvasListe();
  TypeGroupeUtilisateurs g;
  const uint32_t n = ProfilDeLigne(ARow - FixesProfilsUtilisateurs + 1);
  // Fixed rows, the creation row and profiles that cannot be read are left as the list draws them.
  if (!p || !n || !Source.Lire || !Source.Lire(n, g)) return;
  // The administration profile, which nobody may change, on the list's light skin colour.
  if (g.Autorisations == GA_Admin && !ASelection)
    p->fillRect(ARect, VersQColor(ListeProfilsUtilisateurs->GetCouleurLegereListe()));
  p->drawText(ARect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, ACol == 0 ? g.Nom : TexteGenreProfil(g.Autorisations));
}

void TFicheProfilsUtilisateurs::DessinerCategorie(int ARow, const QRect& ARect, bool) {
  QPainter* p = ListeCategorie->GetCanvasListe();
  TypeGroupeUtilisateurs g;
  if (!p || !LireCourant(g)) return;
  // A row's category depends on the profile's kind: the same row can mean a different category,
  // and use a different label, for a modification profile than for a consultation one.
  const bool modif = ProfilDeModification(g.Autorisations);
  const uint8_t genre = GenreCategorieDeLigne(ARow, modif);
  const TypeCategorieDroits& c = CategoriesDroits[genre];
  p->drawText(ARect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
              LireChaine(modif ? c.LibelleModif : c.LibelleConsult));
}

void TFicheProfilsUtilisateurs::Actualiser() {
  if (!ListeProfilsUtilisateurs) return;
  // The numbers are reread on every refresh, so created, renamed or deleted profiles show up in
  // name order without any other bookkeeping.
  FProfils = Source.ProfilsParNom ? Source.ProfilsParNom() : std::vector<uint32_t>{};
  SetNombreLignes(ListeProfilsUtilisateurs, int(FProfils.size()));
  // The details stay visible whenever a profile number is set, even one that can no longer be
  // read; in that case only the title changes.
  PanelDetailsAutorisations->setVisible(FNumeroProfilCourant != 0);
  TypeGroupeUtilisateurs g;
  if (!LireCourant(g)) {
    PanelTitreAutorisations->SetCaption(QStringLiteral(" ") + LireChaine(ProfilsUtilisateurs_RS_SansProfil));
    return;
  }
  // For example, the title reads ' Autorisations du profil "Compta" - Type ' followed by the
  // kind's text.
  PanelTitreAutorisations->SetCaption(QStringLiteral(" %1 \"%2\" - %3 %4")
                                          .arg(LireChaine(ProfilsUtilisateurs_RS_AutorisationsDu), g.Nom,
                                               LireChaine(ProfilsUtilisateurs_RS_Type), TexteGenreProfil(g.Autorisations)));
  SetNombreLignes(ListeCategorie, ProfilDeModification(g.Autorisations) ? NombreCategoriesModif : NombreCategoriesConsult);
  ListeCategorie->show();
  // The supervisor flag is read again here, at each refresh, from the current login.
  Droits->SetProfil(FNumeroProfilCourant, EstSuperviseur());
  // The disconnection box.
  CBDeconnexionAutomatique->SetCheckedSansClic(g.DeconnexionAuto);
  EditDelaiDeconnexion->setEnabled(g.DeconnexionAuto);
  // The stored delay is shown in minutes. EditDelaiDeconnexionEdit converts the entry back with
  // SecondesDeconnexion before it writes.
  EditDelaiDeconnexion->setText(QString::number(MinutesDeconnexion(g.DelaiDeconnexion)));
}

void TFicheProfilsUtilisateurs::ListeProfilsUtilisateursSurSelection() {
  const std::vector<int> lignes = LignesSelectionneesListe(ListeProfilsUtilisateurs);
  // No selection, or a multiple selection, leaves the right side empty.
  if (lignes.size() != 1) {
    FNumeroProfilCourant = 0;
    Actualiser();
    return;
  }
  FNumeroProfilCourant = ProfilDeLigne(lignes.front());
  Actualiser();
  TypeGroupeUtilisateurs g;
  if (!LireCourant(g)) return;
  // The remembered category is kept across profile changes and is found again at its row in the
  // new profile's category set.
  SelectionnerLigneDonnees(ListeCategorie, 0);
  SelectionnerLigneDonnees(ListeCategorie, LigneCategorie(FCategorieCourante, ProfilDeModification(g.Autorisations)));
}

void TFicheProfilsUtilisateurs::ListeCategorieSurSelection() {
  TypeGroupeUtilisateurs g;
  if (!LireCourant(g)) return;
  const std::vector<int> lignes = LignesSelectionneesListe(ListeCategorie);
  // FCategorieCourante changes only on a single selection; otherwise the previous category is
  // shown again.
  if (lignes.size() == 1) FCategorieCourante = GenreCategorieDeLigne(lignes.front(), ProfilDeModification(g.Autorisations));
  Actualiser();
  // The boxes are shown after Actualiser, which has already given the panel the current profile
  // through SetProfil.
  Droits->AfficherCategorie(FCategorieCourante);
}

bool TFicheProfilsUtilisateurs::ListeProfilsUtilisateursSurRequeteModification(int ARow) {
  TypeGroupeUtilisateurs g;
  const uint32_t n = ProfilDeLigne(ARow - FixesProfilsUtilisateurs + 1);
  // Rows without a readable profile, such as the creation row, are let through so the list can
  // create.
  if (!n || !Source.Lire || !Source.Lire(n, g)) return true;
  if (g.Autorisations == GA_Admin) {
    InformationProfils(LireChaine(ProfilsUtilisateurs_RS_AdminIntouchable));
    return false;
  }
  // The supervisor may change profiles that have users assigned; anyone else may change only free
  // ones. If no assignment source is set, every profile is free.
  if (EstSuperviseur() || !Source.SansAffectation || Source.SansAffectation(n)) return true;
  InformationProfils(LireChaine(ProfilsUtilisateurs_RS_ProfilAffecte));
  return false;
}

void TFicheProfilsUtilisateurs::ListeProfilsUtilisateursSurSuppression() {
  TypeGroupeUtilisateurs g;
  if (!LireCourant(g)) return;
  // The grid row is rebuilt from the profile's index plus the two fixed rows: index 0 gives row 2,
  // and row 2 maps back to FProfils[0].
  if (!ListeProfilsUtilisateursSurRequeteModification(
          int(std::find(FProfils.begin(), FProfils.end(), FNumeroProfilCourant) - FProfils.begin()) + FixesProfilsUtilisateurs))
    return;
  // A profile with users can get this far only for the supervisor, who is then told that users are
  // assigned before confirming.
  const bool libre = !Source.SansAffectation || Source.SansAffectation(FNumeroProfilCourant);
  const QString question = libre ? LireChaine(ProfilsUtilisateurs_RS_SupprimerProfil) + QStringLiteral(" '") + g.Nom +
                                       QStringLiteral("'?")
                                 : LireChaine(ProfilsUtilisateurs_RS_ProfilAvecUtilisateurs) + QStringLiteral(" '") + g.Nom +
                                       QStringLiteral("'.\n") + LireChaine(ProfilsUtilisateurs_RS_ConfirmerSuppression);
  // The frame may be destroyed while the question box or the treatment runs; the QPointer becomes
  // null then, and nothing else on the frame is touched.
  QPointer<TFicheProfilsUtilisateurs> moi(this);
  if (!Confirmer || !Confirmer(question) || !moi) return;
  if (Traitements.Supprimer) SignalerRefusProfils(Traitements.Supprimer(FNumeroProfilCourant));
  if (!moi) return;
  // The selection moves off the deleted row and the right side empties, whether the treatment
  // succeeded or was refused.
  SelectionnerLigneDonnees(ListeProfilsUtilisateurs, 0);
  FNumeroProfilCourant = 0;
  Actualiser();
}

void TFicheProfilsUtilisateurs::EditerNom(int ARow, bool ACreation) {
  TypeGroupeUtilisateurs g;
  const uint32_t n = ACreation ? 0 : ProfilDeLigne(ARow - FixesProfilsUtilisateurs + 1);
  if (!ACreation && (!n || !Source.Lire || !Source.Lire(n, g))) return;
  // A new profile starts from an empty entry and a rename starts from the current name.
  const std::optional<QString> saisie = EditeurNom ? EditeurNom(ARow, ACreation ? QString() : g.Nom) : std::nullopt;
  // An abandoned entry or an all-blank entry changes nothing.
  if (!saisie || saisie->trimmed().isEmpty()) return;
  const uint32_t existant = Source.RechercherParNom ? Source.RechercherParNom(*saisie) : 0;
  // A name already held by the profile itself is accepted, so a rename that keeps the same name
  // goes through. During creation n is 0, so any existing profile with that name blocks it.
  if (existant != 0 && existant != n) {
    InformationProfils(LireChaine(ProfilsUtilisateurs_RS_GroupeExistant));
    return;
  }
  QPointer<TFicheProfilsUtilisateurs> moi(this);
  if (ACreation) {
    if (Traitements.Creer) SignalerRefusProfils(Traitements.Creer(*saisie));
  } else if (Traitements.Renommer) {
    SignalerRefusProfils(Traitements.Renommer(n, *saisie));
  }
  // The refresh also runs after a refusal, so the list shows what the tables really hold.
  if (moi) Actualiser();
}

void TFicheProfilsUtilisateurs::EditerType(int ARow) {
  TypeGroupeUtilisateurs g;
  const uint32_t n = ProfilDeLigne(ARow - FixesProfilsUtilisateurs + 1);
  const bool lu = n && Source.Lire && Source.Lire(n, g);
  QPointer<TFicheProfilsUtilisateurs> moi(this);
  if (lu) {
    if (g.Autorisations == GA_Admin) return;
    if (!Confirmer || !Confirmer(LireChaine(ProfilsUtilisateurs_RS_ConfirmerType)) || !moi) return;
    // A restricted-modification profile gets the confirmation but its kind is left as it is.
    if (g.Autorisations == GA_ModifRestreinte) return;
    if (Traitements.ModifierAutorisations)
      SignalerRefusProfils(Traitements.ModifierAutorisations(n, g.Autorisations == GA_Modif ? GA_Consult : GA_Modif));
    if (!moi) return;
  }
  // The category sets differ by kind, so the rights panel goes back to category 0 with every box
  // hidden, and the category list is reselected at row 1.
  Droits->AfficherCategorie(0);
  for (int b = 0; b < NombreBoitesDroits; ++b) Droits->Boite(TypeBoiteDroits(b))->hide();
  SelectionnerLigneDonnees(ListeCategorie, 0);
  SelectionnerLigneDonnees(ListeCategorie, 1);
  Actualiser();
}

void TFicheProfilsUtilisateurs::CBDeconnexionAutomatiqueClick() {
  TypeGroupeUtilisateurs g;
  if (!LireCourant(g)) return;
  QPointer<TFicheProfilsUtilisateurs> moi(this);
  if (Traitements.ModifierDeconnexion)
    SignalerRefusProfils(
        Traitements.ModifierDeconnexion(FNumeroProfilCourant, CBDeconnexionAutomatique->Checked(), int32_t(g.DelaiDeconnexion)));
  if (moi) Actualiser();
}

void TFicheProfilsUtilisateurs::EditDelaiDeconnexionEdit() {
  TypeGroupeUtilisateurs g;
  // The delay can be edited only while automatic disconnection is on, because Actualiser disables
  // the edit otherwise.
  if (!LireCourant(g) || !EditDelaiDeconnexion->isEnabled()) return;
  const std::optional<int32_t> minutes = EditeurDelai ? EditeurDelai(MinutesDeconnexion(g.DelaiDeconnexion)) : std::nullopt;
  int32_t secondes = 0;
  // If the minutes cannot be converted, nothing is written.
  if (!minutes || !SecondesDeconnexion(*minutes, secondes)) return;
  QPointer<TFicheProfilsUtilisateurs> moi(this);
  if (Traitements.ModifierDeconnexion)
    SignalerRefusProfils(Traitements.ModifierDeconnexion(FNumeroProfilCourant, g.DeconnexionAuto, secondes));
  if (moi) Actualiser();
}

bool TFicheProfilsUtilisateurs::eventFilter(QObject* AObjet, QEvent* AEvenement) {
  if (AEvenement->type() == QEvent::MouseButtonPress) {
    if (AObjet == EditDelaiDeconnexion) {
      EditDelaiDeconnexionEdit();
      return true;
    }
    if (AObjet == LabelFinDeconnexionAutomatique) {
      // The state is flipped without firing Clicked, and the handler runs once by hand, so a label
      // click writes exactly one change.
      CBDeconnexionAutomatique->SetCheckedSansClic(!CBDeconnexionAutomatique->Checked());
      CBDeconnexionAutomatiqueClick();
      return true;
    }
  }
  // Every other event, including clicks on other objects, goes through the normal path.
  return TVmSkinFrame::eventFilter(AObjet, AEvenement);
}

void TFicheProfilsUtilisateurs::resizeEvent(QResizeEvent* AEvenement) {
  TVmSkinFrame::resizeEvent(AEvenement);
  Disposer();
}

void TFicheProfilsUtilisateurs::Disposer() {
  // Resize events can come before ChargerRessourceFiche has built the panels; without the panels
  // there is nothing to place.
  if (!PanelGauche) return;
  const int h = height();
  // The left side is 240 pixels wide, and the right side starts at 250, leaving a 10-pixel gap.
  PanelGauche->setGeometry(0, 0, 240, h);
  PanelDroit->setGeometry(250, 0, std::max(0, width() - 250), h);
  TitreListeProfils->setGeometry(0, 0, 240, 24);
  // The list starts 29 pixels down: the 24-pixel title plus a 5-pixel gap.
  ListeProfilsUtilisateurs->setGeometry(0, 29, 240, std::max(0, h - 29));
  // The type column takes what the name column leaves of the list.
  ListeProfilsUtilisateurs->SetLargeurColParNom(QStringLiteral("01"),
                                                std::max(60, ListeProfilsUtilisateurs->GetLargeurColIdealeParNom(QStringLiteral("01"))));
  PanelTitreAutorisations->setGeometry(0, 0, PanelDroit->width(), 24);
  PanelDetailsAutorisations->setGeometry(0, 29, PanelDroit->width(), std::max(0, h - 29));
  const int largeur = PanelDetailsAutorisations->width();
  const int hauteurDeconnexion = 50;
  // For example, a 420-pixel frame gives details 391 pixels high, so the categories get 391 − 50 −
  // 10 = 331 pixels.
  const int hauteurCategories = std::max(0, PanelDetailsAutorisations->height() - hauteurDeconnexion - 10);
  ListeCategorie->setGeometry(0, 0, 160, hauteurCategories);
  // The rights' box as tall as its tallest content needs (a long right goes on two lines), at
  // least 280, within the categories' height.
  Droits->setGeometry(170, 0, std::max(0, largeur - 170),
                      std::min(hauteurCategories, std::max(280, Droits->HauteurNecessaire())));
  // The disconnection box sits 10 pixels below the categories and spans the full width of the
  // details.
  GBDeconnexionAutomatique->setGeometry(0, hauteurCategories + 10, largeur, hauteurDeconnexion);
  // The delay overlaps the check box by 3 pixels; the label 2 pixels right of it.
  EditDelaiDeconnexion->move(CBDeconnexionAutomatique->x() + CBDeconnexionAutomatique->width() - 3, 20);
  LabelFinDeconnexionAutomatique->setGeometry(EditDelaiDeconnexion->x() + EditDelaiDeconnexion->width() + 2, 22, 60, 17);
}

// Declares the texts of this file to the translation catalogue.
void DeclarerChainesEcranProfilsUtilisateurs();
void DeclarerChainesEcranProfilsUtilisateurs() {
  // Every ORB_RS_PROFILS text of this file is listed here so the catalogue can translate it.
  TCatalogueChaines::Declarer({&ProfilsUtilisateurs_RS_Titre, &ProfilsUtilisateurs_RS_CreationCourt,
                               &ProfilsUtilisateurs_RS_CreationLong, &ProfilsUtilisateurs_RS_SansProfil,
                               &ProfilsUtilisateurs_RS_AutorisationsDu, &ProfilsUtilisateurs_RS_Type,
                               &ProfilsUtilisateurs_RS_Nom, &ProfilsUtilisateurs_RS_Categorie,
                               &ProfilsUtilisateurs_RS_AdminIntouchable, &ProfilsUtilisateurs_RS_ProfilAffecte,
                               &ProfilsUtilisateurs_RS_GroupeExistant, &ProfilsUtilisateurs_RS_ConfirmerType,
                               &ProfilsUtilisateurs_RS_SupprimerProfil,
                               &ProfilsUtilisateurs_RS_ProfilAvecUtilisateurs,
                               &ProfilsUtilisateurs_RS_ConfirmerSuppression});
}
