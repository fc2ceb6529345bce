#pragma once
// A small painted list for the security screens: a title row (bold, centred titles, a click sorts
// by that column), an optional creation row whose cells are typed into one after the other through
// an in-place editor, data rows drawn from a cell callback, a selected row that the Delete key
// removes when deletion is allowed.

#include "couleurs.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QLineEdit;

struct TypeColonneListeOutils {
  QString Identifiant;
  int Largeur = 100;
  QString Titre;
  QString Aide;
};

struct TypeCelluleListeOutils {
  QString Texte;
  bool Gras = false;
  bool Italique = false;
  TColor Couleur = 0x000000;
  TColor Fond = 0xFFFFFF;
  Qt::Alignment Alignement = Qt::AlignLeft | Qt::AlignVCenter;
};

class TListeOutils : public QWidget {
 public:
  static constexpr int HauteurLigne = 15;
  explicit TListeOutils(QWidget* AParent = nullptr);

  void SetColonnes(const std::vector<TypeColonneListeOutils>& AColonnes);
  const std::vector<TypeColonneListeOutils>& Colonnes() const { return FColonnes; }
  void SetNombreLignes(int ANombre);
  int NombreLignes() const { return FNombreLignes; }
  // The creation row (second fixed row) and the rights of the operator.
  void SetAvecLigneCreation(bool AValeur);
  bool AvecLigneCreation() const { return FAvecCreation; }
  void SetCreationPermise(bool AValeur) { FCreation = AValeur; }
  void SetSuppressionPermise(bool AValeur) { FSuppression = AValeur; }
  bool CreationPermise() const { return FCreation; }
  bool SuppressionPermise() const { return FSuppression; }
  int LigneSelectionnee() const { return FSelection; }
  void SetLigneSelectionnee(int ALigne);
  int LargeurColonnes() const;

  std::function<TypeCelluleListeOutils(int ACol, int ALigne)> OnCellule;
  std::function<QString()> OnTexteCreation;
  // The editor's first text for a creation cell.
  std::function<QString(int ACol)> OnTexteInitialEdition;
  // A creation cell validated: answers whether the entry goes on to the next cell.
  std::function<bool(int ACol, const QString& ATexte)> OnEditionCellule;
  std::function<void(int ALigne)> OnSuppression;
  std::function<void(const QString& AIdentifiant)> OnTriColonne;

  // Starts the entry on the creation row (first cell), as a click on it does.
  void CommencerCreation();
  QLineEdit* Editeur() const { return FEditeur; }

 protected:
  void paintEvent(QPaintEvent* AEvenement) override;
  void mousePressEvent(QMouseEvent* AEvenement) override;
  void keyPressEvent(QKeyEvent* AEvenement) override;

 private:
  int LignesFixes() const { return FAvecCreation ? 2 : 1; }
  QRect RectCellule(int ACol, int ALigneEcran) const;
  void Editer(int ACol);
  void ValiderEdition();

  std::vector<TypeColonneListeOutils> FColonnes;
  int FNombreLignes = 0;
  bool FAvecCreation = false;
  bool FCreation = true;
  bool FSuppression = true;
  int FSelection = -1;
  QLineEdit* FEditeur = nullptr;
  int FColonneEditee = -1;
};
