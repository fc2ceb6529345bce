#pragma once
// Small set-up helpers for the lists of the skinned windows: the usual list (Arial 8, rows of 17
// pixels) and its colours taken from the window's skin data.
//
// Main thread only.

#include <QString>

class QWidget;
class TKrVStringList;
struct TJeuxCouleurs;

// A new list in AParent named ANom, in Arial 8 with rows of 17 pixels.
TKrVStringList* CreerListeSkinArial(QWidget* AParent, const QString& ANom);

// The list's colours from the skin data's colour set (fixed cells: clear; background: light;
// titles: dark; fixed lines: medium 1; data lines: slight), then a repaint. With ASelection, the
// selection takes medium 2 and its text light.
void AppliquerCouleursSkinData(TKrVStringList* AListe, const TJeuxCouleurs& AJeu, bool ASelection);
