#pragma once
// The lists of the security screens, on the toolkit's skinned list: one title row (bold, centred
// titles with their hints), an optional creation row whose cells are typed into one after the
// other through the in-place text editor (Enter validates, Escape abandons the entry), data rows
// drawn from a cell description, and a selected row that the list's delete command removes while
// deletion is allowed. With a sort, clicking the sort band over a column names that column.

#include "couleurs.h"
#include "skin_liste.h"

#include <QString>

#include <functional>
#include <vector>

class QLineEdit;

struct TypeColonneListeSecurite {
  QString Identifiant;
  int Largeur = 100;
  QString Titre;
  QString Aide;
};

struct TypeCelluleListeSecurite {
  QString Texte;
  bool Gras = false;
  bool Italique = false;
  TColor Couleur = 0x000000;
  TColor Fond = 0xFFFFFF;
  Qt::Alignment Alignement = Qt::AlignLeft | Qt::AlignVCenter;
};

class TListeSecurite : public TVmSkinListe {
 public:
  static constexpr int HauteurLigne = 15;
  explicit TListeSecurite(QWidget* AParent = nullptr);

  // Lays the columns again (every column is added again).
  void SetColonnes(const std::vector<TypeColonneListeSecurite>& AColonnes);
  const std::vector<TypeColonneListeSecurite>& Colonnes() const { return FColonnes; }
  // The data rows (the fixed rows not counted).
  void SetNombreLignes(int ANombre);
  int NombreLignes() const;
  // The creation row (second fixed row).
  void SetAvecLigneCreation(bool AValeur);
  bool AvecLigneCreation() const { return FixedRows() == 2; }
  void SetCreationPermise(bool AValeur);
  void SetSuppressionPermise(bool AValeur);
  bool CreationPermise() const;
  bool SuppressionPermise() const;
  // The selected data row (from 0; -1 when none).
  int LigneSelectionnee() const;
  void SetLigneSelectionnee(int ALigne);
  int LargeurColonnes() const;
  // The control as wide as its columns.
  void AjusterLargeur();

  std::function<TypeCelluleListeSecurite(int ACol, int ALigne)> OnCellule;
  std::function<QString()> OnTexteCreation;
  // The editor's first text for a creation cell.
  std::function<QString(int ACol)> OnTexteInitialEdition;
  // A creation cell validated: answers whether the entry goes on to the next cell.
  std::function<bool(int ACol, const QString& ATexte)> OnEditionCellule;
  // The entry abandoned (Escape, or the editor left without validation).
  std::function<void()> OnAbandonEdition;
  std::function<void(int ALigne)> OnSuppression;
  std::function<void(const QString& AIdentifiant)> OnTriColonne;

  // Starts the entry on the creation row (first cell), as a click on it does; returns when the
  // entry ends.
  void CommencerCreation();
  // The in-place editor while an entry runs (nil otherwise).
  static QLineEdit* Editeur();

 private:
  void DessinerCellule(int ACol, int ARow, const QRect& ARect);
  void DessinerTitre(int ACol, const QRect& ARect);
  void DessinerCreation(const QRect& ARect);
  void EditerCreation(int ACol, int AColGrille, int ARow, TypeToucheDeValidation& AToucheFinale, bool& AContinuer);

  std::vector<TypeColonneListeSecurite> FColonnes;
  bool FTriEnCours = false;
};
