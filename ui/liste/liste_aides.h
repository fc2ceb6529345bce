#pragma once
// Small helpers for the lists of the skinned windows: the usual list (Arial 8, rows of 17 pixels),
// its colours taken from the window's skin data, the selected rows, and a bold title cell.
//
// Main thread only.

#include "liste_colonnes.h"

#include <QString>

#include <vector>

class QPainter;
class QRect;
class QWidget;
class TKrVStringList;
class TVmSkinListe;
struct TJeuxCouleurs;

// A new list in AParent named ANom, in Arial 8 with rows of 17 pixels.
TKrVStringList* CreerListeSkinArial(QWidget* AParent, const QString& ANom);

// The list's colours from the skin data's colour set (fixed cells: clear; background: light;
// titles: dark; fixed lines: medium 1; data lines: slight), then a repaint. With ASelection, the
// selection takes medium 2 and its text light.
void AppliquerCouleursSkinData(TKrVStringList* AListe, const TJeuxCouleurs& AJeu, bool ASelection);

// The selected rows, as the list numbers them (fixed rows included), in selection order.
std::vector<int> LignesSelectionneesListe(TKrVStringList* AListe);
// Selects data row ALigne alone (1 for the first row below the fixed ones); 0 or less clears the
// selection.
void SelectionnerLigneDonnees(TKrVStringList* AListe, int ALigne);
// The same on a skinned list's inner list.
std::vector<int> LignesSelectionneesListe(TVmSkinListe* AListe);
void SelectionnerLigneDonnees(TVmSkinListe* AListe, int ALigne);

// A title cell: the text centred in bold (nothing without a painter).
void DessinerTitreGras(QPainter* APeintre, const QRect& ARect, const QString& ATexte);
// The title drawing of a skinned list's column: its text centred in bold.
TKrVDrawCellProc TitreGrasSkinListe(TVmSkinListe* AListe, const QString& ATexte);
