// The gallery's pages: each part of the toolkit draws its controls in a file of its own
// (galerie_<part>.cpp) and registers a page with ORB_PAGE_GALERIE. The gallery calls every page
// once per skin data; each picture a page saves is listed in the gallery's index with the least
// share of the set's colours it must show, and the tests check every listed picture.
#pragma once

#include <QString>

class QWidget;
class TGestionSkinOb;
class TVmbsSkinData;
struct TJeuxCouleurs;

struct ContexteGalerie {
  TGestionSkinOb* Gestion = nullptr;
  TVmbsSkinData* Skin = nullptr;
  int Numero = 0;           // skin data 0 ("Banquise") or 1 ("Souris")
  QString Sortie;           // output folder
  QString Suffixe;          // "_<colour set>"
  const TJeuxCouleurs* Couleurs = nullptr;

  // Grabs the widget to "<nom><suffixe>.png" and lists it in the index with the least share of the
  // set's colours its picture must show (text and anti-aliasing aside).
  bool Enregistrer(QWidget& AWidget, const QString& ANom, double APartMinimale) const;
};

using PageGalerie = bool (*)(const ContexteGalerie&);

// Registers a page; answers a dummy for static initialisation (named by a counter, not the line:
// the pages share unity files).
int AjouterPageGalerie(const char* ANom, PageGalerie APage);

#define ORB_PAGE_GALERIE_CONCAT2(a, b) a##b
#define ORB_PAGE_GALERIE_CONCAT(a, b) ORB_PAGE_GALERIE_CONCAT2(a, b)
#define ORB_PAGE_GALERIE(nom, fonction) \
  static const int ORB_PAGE_GALERIE_CONCAT(page_galerie_, __COUNTER__) = AjouterPageGalerie(nom, fonction)
