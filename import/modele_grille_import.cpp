/*
 * The grid model of the import preview and the model of its column choice. The grid borrows or
 * owns a source and a correspondence, and keeps a reference correspondence whose associations each
 * rebuild copies back in. Reconstruire builds the field menu, then the visible columns, then runs
 * a simulated import that the cell texts, styles and hints read back through the view.
 * ChoisirChamp writes a choice into both correspondences and reruns the simulation.
 * TModeleSelectionChamps lists the fields a source with selectable columns offers, with per-table
 * groups for LDAP, and writes the checked ones back to that source.
 */
#include "modele_grille_import.h"

#include "comparaison_textes.h"
#include "format.h"
#include "import_export.h"
#include "sources_texte.h"
#include "vues_import_export.h"

#include <algorithm>

namespace {

// Shown for a column bound to no field, in the header and as the first entry of the field menu.
const QString TexteChampIgnoreGrille = QStringLiteral("Champ ignoré");

// The source empties and refills a correspondence the model does not own (never replacing it).
void RemplirCorrespondanceGrille(TSourceImport& ASource, TCorrespondanceImport* ACorrespondance) {
  // The unique_ptr holds the borrowed pointer only for the call. It is released on both the normal
  // and the exception path, so it never deletes the caller's correspondence.
  std::unique_ptr<TCorrespondanceImport> prete(ACorrespondance);
  try {
    ASource.InitialiserCorrespondance(prete);
  } catch (...) {
    (void)prete.release();
    throw;
  }
  (void)prete.release();
}

}  // namespace

TModeleGrilleImport::~TModeleGrilleImport() = default;

// With ARecharger, the old source and correspondence are dropped and new owned ones are made from
// the view. Without it, the current ones stay, and Reconstruire(false) keeps the cached widths and
// the associations.
void TModeleGrilleImport::InitialiserSourceTexte(TViewImportSimulation* AVue, TViewImportExportTable* AViewTable,
                                                 TImport* AImport, TCorrespondanceImport* AReference, bool ARecharger) {
  FVue = AVue;
  FViewTable = AViewTable;
  if (FVue) FVue->SetViewTable(AViewTable);
  FImport = AImport;
  FReference = AReference;
  if (ARecharger) {
    // The view lets go of the source before the owned source is freed, so the view never holds a
    // freed pointer.
    if (FVue && FVue->ViewSource()) FVue->ViewSource()->SetSource(nullptr);
    FSourcePossedee.reset();
    FSource = nullptr;
    FCorrespondancePossedee.reset();
    FCorrespondance = nullptr;
    // Without a view there is no source, and the correspondence stays null, so the grid shows
    // nothing.
    FSourcePossedee = FVue ? FVue->InitSourceImport(true) : nullptr;
    FSource = FSourcePossedee.get();
    if (FSource) {
      FSource->InitialiserCorrespondance(FCorrespondancePossedee);
      FCorrespondance = FCorrespondancePossedee.get();
    }
  }
  Reconstruire(ARecharger);
}

// The source and correspondence stay the caller's: any owned ones are freed, and the borrowed
// correspondence is refilled in place.
void TModeleGrilleImport::InitialiserSourceAvecSelection(TViewImportSimulation* AVue, TViewImportExportTable* AViewTable,
                                                         TSourceImport* ASource, TImport* AImport,
                                                         TCorrespondanceImport* ACorrespondance, TCorrespondanceImport* AReference) {
  FVue = AVue;
  FViewTable = AViewTable;
  if (FVue) FVue->SetViewTable(AViewTable);
  FSourcePossedee.reset();
  FCorrespondancePossedee.reset();
  FSource = ASource;
  FImport = AImport;
  FCorrespondance = ACorrespondance;
  FReference = AReference;
  // Only an LDAP or SQL query whose source asks to hide ignored fields shows just the columns
  // bound to a field.
  const bool requete = FVue && (FVue->FormatImport() == tsiLDAP || FVue->FormatImport() == tsiSQL);
  FAssocieesSeulement = requete && FVue->ViewSource() && FVue->ViewSource()->MasquerChampsIgnores();
  // Without a source, the menu, the columns and the simulation are left as they were.
  if (!FSource) return;
  if (FCorrespondance) RemplirCorrespondanceGrille(*FSource, FCorrespondance);
  Reconstruire(true);
}

// With ACopier, the cached widths are cleared. Each source column the reference binds takes the
// reference's field; a column the reference does not bind keeps its current association.
void TModeleGrilleImport::Reconstruire(bool ACopier) {
  if (ACopier) {
    FLargeurs.clear();
    if (FCorrespondance && FReference) {
      for (int32_t i = 0; i < FCorrespondance->NbChampsSources(); ++i) {
        const QString colonne = FCorrespondance->GetChampSource(i);
        if (TChampImportExport* champ = FReference->GetAssocie(colonne)) FCorrespondance->Associer(colonne, champ);
      }
    }
  }
  ConstruireMenu();
  CalculerColonnes();
  ExecuterVisualisation();
}

// Columns keep the source's order. A hidden column still counts in the source, so grid indexes and
// source indexes can differ.
void TModeleGrilleImport::CalculerColonnes() {
  FColonnes.clear();
  if (!FSource) return;
  for (int32_t i = 0; i < FSource->GetNbChampsSources(); ++i) {
    const QString colonne = FSource->GetChampSource(i);
    if (FAssocieesSeulement && (!FCorrespondance || !FCorrespondance->GetAssocie(colonne))) continue;
    FColonnes << colonne;
  }
}

void TModeleGrilleImport::ExecuterVisualisation() {
  if (!FVue) return;
  // Missing a correspondence, an import or a source, the view is still initialised, possibly with
  // null, so the grid shows an empty preview.
  if (!FCorrespondance || !FImport || !FSource) {
    FVue->InitSimulation(FCorrespondance);
    return;
  }
  // The simulation flag is set for the run and reset on both paths, so an exception never leaves
  // the import in simulation.
  FImport->SetEnSimulation(true);
  try {
    auto simu = TImportExport::Creer<TImportSimulation>(FImport, FCorrespondance);
    FVue->InitSimulation(FCorrespondance);
    // The correspondence is validated first, so that its faults reach the view before the rows are
    // simulated.
    FImport->ValiderCorrespondance(*FCorrespondance, FVue->HandlerCorrespondance());
    simu->LancerImportSimulation(*FSource, *FVue, FVue->HandlerSimulation());
  } catch (...) {
    FImport->SetEnSimulation(false);
    throw;
  }
  FImport->SetEnSimulation(false);
}

// With no visible column there are no rows, even when the view has some.
int32_t TModeleGrilleImport::NbLignes() const {
  return FVue && !FColonnes.isEmpty() ? FVue->GetNbLignes() : 0;
}

TChampImportExport* TModeleGrilleImport::Champ(const QString& ANomRef) const {
  return FImport && !ANomRef.isEmpty() ? FImport->ChercherChampParPath(ANomRef) : nullptr;
}

TChampImportExport* TModeleGrilleImport::ChampDeColonne(int32_t AColonne) const {
  if (!FCorrespondance || AColonne < 0 || AColonne >= FColonnes.size()) return nullptr;
  return FCorrespondance->GetAssocie(FColonnes.at(AColonne));
}

QString TModeleGrilleImport::TexteEntete(int32_t AColonne, int32_t ALigneEntete) const {
  if (!FCorrespondance || AColonne < 0 || AColonne >= FColonnes.size()) return QString();
  if (ALigneEntete < NbLignesEntete() - 1) return FColonnes.at(AColonne);
  const TChampImportExport* champ = ChampDeColonne(AColonne);
  if (!champ) return TexteChampIgnoreGrille;
  const QString path = champ->GetPath();
  const QString libelle = FViewTable ? FViewTable->GetLibelleChampParNom(path, true) : path;
  return champ->EstObligatoire() ? QStringLiteral("* ") + libelle : libelle;
}

QString TModeleGrilleImport::TexteCellule(int32_t AColonne, int32_t ARow) const {
  if (!FVue || AColonne < 0 || AColonne >= FColonnes.size()) return QString();
  QString valeur;
  TypeSolutionErreurImportation solution = SEI_OK;
  FVue->GetInfosChamp(FColonnes.at(AColonne), ARow, valeur, solution);
  // An empty value is shown as "<vide>", so that an empty cell differs from a missing column.
  return valeur.isEmpty() ? QStringLiteral("<vide>") : valeur;
}

// Inactive when the column has no field. Red when the simulation found something. Bold when the
// line or the import cannot be done; italic for a field changed, ignored or defaulted.
TypeStyleCelluleGrille TModeleGrilleImport::StyleCellule(int32_t AColonne, int32_t ARow) const {
  TypeStyleCelluleGrille style;
  if (AColonne < 0 || AColonne >= FColonnes.size()) return style;
  style.Inactive = ChampDeColonne(AColonne) == nullptr;
  if (!FVue) return style;
  QString valeur;
  TypeSolutionErreurImportation solution = SEI_OK;
  FVue->GetInfosChamp(FColonnes.at(AColonne), ARow, valeur, solution);
  if (solution == SEI_OK) return style;
  style.Rouge = true;
  style.Gras = solution == SEI_PasDeSolution || solution == SEI_ImportImpossible;
  style.Italique = !style.Gras;
  return style;
}

// The hint is the verdict, then the view's message on a new line. An OK cell has no hint.
QString TModeleGrilleImport::Indication(int32_t AColonne, int32_t ARow) const {
  if (!FVue || AColonne < 0 || AColonne >= FColonnes.size()) return QString();
  QString valeur;
  QString message;
  TypeSolutionErreurImportation solution = SEI_OK;
  FVue->GetInfosChamp(FColonnes.at(AColonne), ARow, valeur, solution, &message);
  QString ligne;
  switch (solution) {
    case SEI_OK: return QString();
    case SEI_Modification: ligne = QStringLiteral("Ce champ sera modifié !"); break;
    case SEI_AIgnorer:
    case SEI_ValeurDefaut: ligne = QStringLiteral("Ce champ ne sera pas importé !"); break;
    case SEI_PasDeSolution: ligne = QStringLiteral("Cette ligne ne sera pas importée !"); break;
    case SEI_ImportImpossible: ligne = QStringLiteral("Import impossible"); break;
  }
  return ligne + QStringLiteral("\r\n") + message;
}

QString TModeleGrilleImport::MessageManquants() const {
  const int32_t manquants = FVue ? FVue->NombresChampsObligatoiresManquants() : 0;
  return manquants == 0 ? QString() : Format(u"%d champ(s) manquant(s).", manquants);
}

// The width is cached by column name until Reconstruire(true) clears it. Each header text gets a
// margin of 50, each cell of rows 1 to NbLignes gets 15, and the result is capped at the grid
// width minus 100. For example, a header of 80 gives 130, a longest cell of 200 gives 215, and a
// grid of 250 caps it at 150.
int32_t TModeleGrilleImport::LargeurColonne(int32_t AColonne, const std::function<int32_t(const QString&)>& AMesure,
                                            int32_t ALargeurGrille) {
  if (AColonne < 0 || AColonne >= FColonnes.size()) return 50;
  const QString& nom = FColonnes.at(AColonne);
  if (const auto it = FLargeurs.constFind(nom); it != FLargeurs.constEnd()) return *it;
  int32_t largeur = 0;
  for (int32_t ligne = 0; ligne < NbLignesEntete(); ++ligne) largeur = std::max(largeur, AMesure(TexteEntete(AColonne, ligne)) + 50);
  for (int32_t row = 1; row <= NbLignes(); ++row) largeur = std::max(largeur, AMesure(TexteCellule(AColonne, row)) + 15);
  largeur = std::min(largeur, ALargeurGrille - 100);
  FLargeurs.insert(nom, largeur);
  return largeur;
}

// Each field goes under its chain of categories. A category is matched without regard to case or
// surrounding blanks, and is made at its first use, so sub-menus follow the order of the fields.
// Category entries have no NomRef.
void TModeleGrilleImport::ConstruireMenu() {
  FMenu.clear();
  TypeElementMenuChamps ignore;
  ignore.Libelle = TexteChampIgnoreGrille;
  ignore.EstIgnore = true;
  FMenu.push_back(ignore);
  TypeElementMenuChamps separateur;
  separateur.Libelle = QStringLiteral("-");
  separateur.EstSeparateur = true;
  FMenu.push_back(separateur);
  if (!FViewTable) return;
  for (int32_t i = 0; i < FViewTable->GetNombreChamps(); ++i) {
    std::vector<TypeElementMenuChamps>* niveau = &FMenu;
    for (const QString& categorie : FViewTable->GetCategoriesChampParPosition(i)) {
      auto sousMenu = std::find_if(niveau->begin(), niveau->end(), [&](const TypeElementMenuChamps& E) {
        return E.NomRef.isEmpty() && !E.EstIgnore && !E.EstSeparateur && TextesEgauxSansCasse(E.Libelle.trimmed(), categorie.trimmed());
      });
      if (sousMenu == niveau->end()) {
        TypeElementMenuChamps nouveau;
        nouveau.Libelle = categorie;
        niveau->push_back(nouveau);
        // The iterator is taken again after push_back, which can move the vector's elements.
        sousMenu = niveau->end() - 1;
      }
      niveau = &sousMenu->Enfants;
    }
    TypeElementMenuChamps champ;
    champ.Libelle = FViewTable->GetLibelleChampParPosition(i, false);
    champ.NomRef = FViewTable->GetNomChampParPosition(i);
    niveau->push_back(champ);
  }
}

// A field is required when the correspondence requires it; a category is required when any entry
// below it is.
bool TModeleGrilleImport::ElementRequis(const TypeElementMenuChamps& AElement) const {
  if (!AElement.NomRef.isEmpty()) return FCorrespondance && FCorrespondance->RequiertChamp(Champ(AElement.NomRef));
  return std::any_of(AElement.Enfants.begin(), AElement.Enfants.end(),
                     [this](const TypeElementMenuChamps& E) { return ElementRequis(E); });
}

TypeEtatElementMenu TModeleGrilleImport::EtatElement(const TypeElementMenuChamps& AElement) const {
  TypeEtatElementMenu etat;
  if (AElement.EstSeparateur) {
    etat.Texte = AElement.Libelle;
    return etat;
  }
  if (AElement.EstIgnore) {
    etat.Texte = QStringLiteral("  ") + AElement.Libelle;
    return etat;
  }
  const bool requis = ElementRequis(AElement);
  if (AElement.NomRef.isEmpty()) {
    etat.Texte = requis ? QStringLiteral("* ") + AElement.Libelle : AElement.Libelle;
    return etat;
  }
  // A field's label is preceded by "* " or two blanks, so required and optional labels line up.
  etat.Texte = (requis ? QStringLiteral("* ") : QStringLiteral("  ")) + AElement.Libelle;
  const TChampImportExport* champ = Champ(AElement.NomRef);
  etat.Rouge = FCorrespondance && FCorrespondance->ChampEstManquant(champ);
  etat.Surligne = FCorrespondance && FCorrespondance->ConcerneChamp(champ);
  return etat;
}

// A NomRef that is empty or names no field gives null, which unbinds the column. Writing the
// reference too makes the choice survive the next Reconstruire(true).
void TModeleGrilleImport::ChoisirChamp(int32_t AColonne, const QString& ANomRef) {
  if (!FCorrespondance || AColonne < 0 || AColonne >= FColonnes.size()) return;
  const QString colonne = FColonnes.at(AColonne);
  TChampImportExport* champ = Champ(ANomRef);
  FCorrespondance->Associer(colonne, champ);
  if (FReference) FReference->Associer(colonne, champ);
  ExecuterVisualisation();
  // The columns are recomputed after the simulation, so under FAssocieesSeulement a column just
  // set to ignored leaves the grid.
  if (FAssocieesSeulement) CalculerColonnes();
  if (FSurChangement) FSurChangement();
}

// This does nothing unless column selection is enabled and the source supports it.
void TModeleGrilleImport::SupprimerColonne(int32_t AColonne) {
  auto* source = dynamic_cast<TSourceImportAvecSelection*>(FSource);
  if (!FSelectionColonnes || !source || AColonne < 0 || AColonne >= FColonnes.size()) return;
  QStringList noms = source->GetListeChamps();
  noms.removeAll(FColonnes.at(AColonne));
  source->SetListeChamps(noms);
  ColonnesChoisies();
}

void TModeleGrilleImport::ColonnesChoisies() {
  auto* source = dynamic_cast<TSourceImportAvecSelection*>(FSource);
  if (!source) return;
  if (FCorrespondance) {
    // An owned correspondence may be replaced by the source; a borrowed one is refilled in place.
    if (FCorrespondancePossedee) source->InitialiserCorrespondance(FCorrespondancePossedee);
    else RemplirCorrespondanceGrille(*source, FCorrespondance);
  }
  Reconstruire(true);
  if (FSurChangement) FSurChangement();
}

// ---------------------------------------------------------------------------------------------
// TModeleSelectionChamps

void TModeleSelectionChamps::Remplir(TypeSourceImport ATypeSource, const TSourceImportAvecSelection& ASource,
                                     const TCorrespondanceImport* AReference) {
  // For LDAP, a group line precedes each run of fields of one table, so a table that comes back
  // after another gets a second group line. A field is checked when the source's list holds it,
  // and marked imported when there is no reference or the reference binds it.
  FLignes.clear();
  const bool avecGroupes = ATypeSource == tsiLDAP;
  const QStringList& colonnes = ASource.GetListeChamps();
  QString tablePrecedente;
  bool premiere = true;
  for (const TypeChampSelection& offert : ASource.TousLesChampsSource()) {
    if (avecGroupes && (premiere || offert.Table != tablePrecedente)) {
      FLignes.push_back(TypeChampAffiche{true, true, true, offert.Table, offert.Table});
    }
    premiere = false;
    tablePrecedente = offert.Table;
    TypeChampAffiche ligne;
    ligne.Selectionne = colonnes.contains(offert.Champs);
    ligne.EstImporte = !AReference || AReference->GetAssocie(offert.Champs) != nullptr;
    ligne.Nom = offert.Champs;
    ligne.Groupe = avecGroupes ? offert.Table : QString();
    FLignes.push_back(ligne);
  }
  RecalculerDrapeaux();
}

// Groups are first checked, then any unchecked field unchecks every group line of its table. The
// two flags ignore group lines: with no field line both stay true.
void TModeleSelectionChamps::RecalculerDrapeaux() {
  FToutCoche = true;
  FAucunCoche = true;
  for (TypeChampAffiche& ligne : FLignes)
    if (ligne.EstGroupe) ligne.Selectionne = true;
  for (const TypeChampAffiche& ligne : FLignes) {
    if (ligne.EstGroupe) continue;
    if (ligne.Selectionne) {
      FAucunCoche = false;
      continue;
    }
    FToutCoche = false;
    for (TypeChampAffiche& groupe : FLignes)
      if (groupe.EstGroupe && groupe.Groupe == ligne.Groupe) groupe.Selectionne = false;
  }
}

QString TModeleSelectionChamps::ImageEntete() const {
  // When both flags hold (no field line), the header shows the all-checked image.
  if (FToutCoche) return QStringLiteral("CocheVerteAvecCadre");
  if (FAucunCoche) return QStringLiteral("CocheVideAvecCadre");
  return QStringLiteral("CocheGriseAvecCadre");
}

void TModeleSelectionChamps::CliquerEntete() {
  // When everything is checked, a click unchecks every line; otherwise it checks every line.
  const bool etat = !FToutCoche;
  for (TypeChampAffiche& ligne : FLignes) ligne.Selectionne = etat;
  RecalculerDrapeaux();
}

void TModeleSelectionChamps::CliquerLigne(int32_t ALigne) {
  if (ALigne < 0 || ALigne >= int32_t(FLignes.size())) return;
  TypeChampAffiche& ligne = FLignes[size_t(ALigne)];
  ligne.Selectionne = !ligne.Selectionne;
  // A group's new state goes to the fields that follow it up to the next group. The recalculation
  // can then uncheck the group again when another run of the same table has an unchecked field.
  if (ligne.EstGroupe) {
    for (size_t j = size_t(ALigne) + 1; j < FLignes.size() && !FLignes[j].EstGroupe && FLignes[j].Groupe == ligne.Groupe; ++j)
      FLignes[j].Selectionne = ligne.Selectionne;
  }
  RecalculerDrapeaux();
}

// The checked fields become the source's columns in the order shown, which replaces its previous
// list.
void TModeleSelectionChamps::Valider(TSourceImportAvecSelection& ASource) const {
  QStringList noms;
  for (const TypeChampAffiche& ligne : FLignes)
    if (!ligne.EstGroupe && ligne.Selectionne) noms << ligne.Nom;
  ASource.SetListeChamps(noms);
}
