#pragma once
// A client of a private X server for the tests that look at windows from outside: the window
// manager's view of a window (its frame extents, the frame it is reparented into, its kind, its
// owner, its state), where it is on the screen, and real pointer events through the test
// extension. The X library and the extension are found at run time, so that the tests build
// without their headers.

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QThread>

#include <dlfcn.h>

#include <type_traits>

#include <vector>

class TClientXEssai {
 public:
  using Fenetre = unsigned long;

  TClientXEssai(const QString& AAffichage, const QString& AAutorite) {
    FX11 = dlopen("libX11.so.6", RTLD_NOW);
    FXtst = dlopen("libXtst.so.6", RTLD_NOW);
    if (!FX11 || !FXtst) return;
    bool ok = true;
    const auto lier = [&](auto& AFonction, void* ABibliotheque, const char* ANom) {
      AFonction = reinterpret_cast<std::remove_reference_t<decltype(AFonction)>>(dlsym(ABibliotheque, ANom));
      ok = ok && AFonction != nullptr;
    };
    void* (*ouvrir)(const char*) = nullptr;
    lier(ouvrir, FX11, "XOpenDisplay");
    lier(FFermer, FX11, "XCloseDisplay");
    lier(FSynchroniser, FX11, "XSync");
    lier(FAtome, FX11, "XInternAtom");
    lier(FNomAtome, FX11, "XGetAtomName");
    lier(FLiberer, FX11, "XFree");
    lier(FPropriete, FX11, "XGetWindowProperty");
    lier(FArbre, FX11, "XQueryTree");
    lier(FTraduire, FX11, "XTranslateCoordinates");
    lier(FGeometrie, FX11, "XGetGeometry");
    lier(FRacine, FX11, "XDefaultRootWindow");
    lier(FTransitoire, FX11, "XGetTransientForHint");
    lier(FMouvement, FXtst, "XTestFakeMotionEvent");
    lier(FBouton, FXtst, "XTestFakeButtonEvent");
    if (!ok) return;
    const QByteArray ancienne = qgetenv("XAUTHORITY");
    qputenv("XAUTHORITY", AAutorite.toLocal8Bit());
    FAffichage = ouvrir(AAffichage.toLocal8Bit().constData());
    qputenv("XAUTHORITY", ancienne);
  }
  ~TClientXEssai() {
    if (FAffichage) FFermer(FAffichage);
    if (FXtst) dlclose(FXtst);
    if (FX11) dlclose(FX11);
  }
  TClientXEssai(const TClientXEssai&) = delete;
  TClientXEssai& operator=(const TClientXEssai&) = delete;

  bool Pret() const { return FAffichage != nullptr; }
  Fenetre Racine() { return FRacine(FAffichage); }

  // A property of 32-bit items (CARDINAL, ATOM, WINDOW), empty when the window has none.
  std::vector<unsigned long> Propriete(Fenetre AFenetre, const char* ANom) {
    std::vector<unsigned long> valeurs;
    unsigned long type = 0, nombre = 0, reste = 0;
    int format = 0;
    unsigned char* donnees = nullptr;
    FSynchroniser(FAffichage, 0);
    if (FPropriete(FAffichage, AFenetre, FAtome(FAffichage, ANom, 0), 0, 1024, 0, 0 /* AnyPropertyType */, &type,
                   &format, &nombre, &reste, &donnees) == 0 &&
        donnees != nullptr) {
      if (format == 32)
        for (unsigned long i = 0; i < nombre; ++i) valeurs.push_back(reinterpret_cast<unsigned long*>(donnees)[i]);
      FLiberer(donnees);
    }
    return valeurs;
  }
  // The names of an ATOM property's atoms.
  QStringList Atomes(Fenetre AFenetre, const char* ANom) {
    QStringList noms;
    for (unsigned long atome : Propriete(AFenetre, ANom)) {
      char* nom = FNomAtome(FAffichage, atome);
      if (nom == nullptr) continue;
      noms << QString::fromLatin1(nom);
      FLiberer(nom);
    }
    return noms;
  }
  // The window that holds it (the manager's frame when it reparents it).
  Fenetre Parent(Fenetre AFenetre) {
    Fenetre racine = 0, parent = 0, *enfants = nullptr;
    unsigned int nombre = 0;
    if (FArbre(FAffichage, AFenetre, &racine, &parent, &enfants, &nombre) == 0) return 0;
    if (enfants) FLiberer(enfants);
    return parent;
  }
  // The window's rectangle on the screen.
  QRect Rectangle(Fenetre AFenetre) {
    Fenetre racine = 0, enfant = 0;
    int x = 0, y = 0;
    unsigned int largeur = 0, hauteur = 0, bord = 0, profondeur = 0;
    FSynchroniser(FAffichage, 0);
    if (FGeometrie(FAffichage, AFenetre, &racine, &x, &y, &largeur, &hauteur, &bord, &profondeur) == 0) return {};
    FTraduire(FAffichage, AFenetre, racine, 0, 0, &x, &y, &enfant);
    return QRect(x, y, int(largeur), int(hauteur));
  }
  Fenetre Proprietaire(Fenetre AFenetre) {
    Fenetre proprietaire = 0;
    return FTransitoire(FAffichage, AFenetre, &proprietaire) != 0 ? proprietaire : 0;
  }

  // Real pointer events: the pointer goes to a point of the screen; the left button.
  void Pointer(const QPoint& APoint) {
    FMouvement(FAffichage, -1, APoint.x(), APoint.y(), 0);
    FSynchroniser(FAffichage, 0);
  }
  void Bouton(bool AEnfonce) {
    FBouton(FAffichage, 1, AEnfonce ? 1 : 0, 0);
    FSynchroniser(FAffichage, 0);
  }
  // Presses on ADepart, moves to AArrivee in steps as a hand does, and lets go.
  void Glisser(const QPoint& ADepart, const QPoint& AArrivee) {
    Pointer(ADepart);
    QThread::msleep(50);
    Bouton(true);
    QThread::msleep(100);
    for (int i = 1; i <= 10; ++i) {
      Pointer(ADepart + (AArrivee - ADepart) * i / 10);
      QThread::msleep(20);
    }
    QThread::msleep(100);
    Bouton(false);
  }
  void Cliquer(const QPoint& APoint) {
    Pointer(APoint);
    QThread::msleep(50);
    Bouton(true);
    QThread::msleep(50);
    Bouton(false);
  }

 private:
  void* FX11 = nullptr;
  void* FXtst = nullptr;
  void* FAffichage = nullptr;
  int (*FFermer)(void*) = nullptr;
  int (*FSynchroniser)(void*, int) = nullptr;
  unsigned long (*FAtome)(void*, const char*, int) = nullptr;
  char* (*FNomAtome)(void*, unsigned long) = nullptr;
  int (*FLiberer)(void*) = nullptr;
  int (*FPropriete)(void*, unsigned long, unsigned long, long, long, int, unsigned long, unsigned long*, int*,
                    unsigned long*, unsigned long*, unsigned char**) = nullptr;
  int (*FArbre)(void*, unsigned long, unsigned long*, unsigned long*, unsigned long**, unsigned int*) = nullptr;
  int (*FTraduire)(void*, unsigned long, unsigned long, int, int, int*, int*, unsigned long*) = nullptr;
  int (*FGeometrie)(void*, unsigned long, unsigned long*, int*, int*, unsigned int*, unsigned int*, unsigned int*,
                    unsigned int*) = nullptr;
  unsigned long (*FRacine)(void*) = nullptr;
  int (*FTransitoire)(void*, unsigned long, unsigned long*) = nullptr;
  int (*FMouvement)(void*, int, int, int, unsigned long) = nullptr;
  int (*FBouton)(void*, unsigned int, int, unsigned long) = nullptr;
};
