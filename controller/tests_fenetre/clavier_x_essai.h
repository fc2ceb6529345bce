#pragma once
// The Return key sent to a private X server through its test extension, for the tests that drive
// the built program's boxes; the X library and the extension are found at run time, so that the
// tests build without their headers.

#include <QByteArray>
#include <QString>

#include <dlfcn.h>

class TClavierXEssai {
 public:
  TClavierXEssai(const QString& AAffichage, const QString& AAutorite) {
    FX11 = dlopen("libX11.so.6", RTLD_NOW);
    FXtst = dlopen("libXtst.so.6", RTLD_NOW);
    if (!FX11 || !FXtst) return;
    auto ouvrir = reinterpret_cast<void* (*)(const char*)>(dlsym(FX11, "XOpenDisplay"));
    FFermer = reinterpret_cast<int (*)(void*)>(dlsym(FX11, "XCloseDisplay"));
    FVider = reinterpret_cast<int (*)(void*)>(dlsym(FX11, "XFlush"));
    FCode = reinterpret_cast<unsigned char (*)(void*, unsigned long)>(dlsym(FX11, "XKeysymToKeycode"));
    FTouche = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(FXtst, "XTestFakeKeyEvent"));
    if (!ouvrir || !FFermer || !FVider || !FCode || !FTouche) return;
    const QByteArray ancienne = qgetenv("XAUTHORITY");
    qputenv("XAUTHORITY", AAutorite.toLocal8Bit());
    FAffichage = ouvrir(AAffichage.toLocal8Bit().constData());
    qputenv("XAUTHORITY", ancienne);
  }
  ~TClavierXEssai() {
    if (FAffichage) FFermer(FAffichage);
    if (FXtst) dlclose(FXtst);
    if (FX11) dlclose(FX11);
  }
  TClavierXEssai(const TClavierXEssai&) = delete;
  TClavierXEssai& operator=(const TClavierXEssai&) = delete;
  bool Pret() const { return FAffichage != nullptr; }
  void Entree() {
    const unsigned code = FCode(FAffichage, 0xFF0D);  // Return
    FTouche(FAffichage, code, 1, 0);
    FTouche(FAffichage, code, 0, 0);
    FVider(FAffichage);
  }

 private:
  void* FX11 = nullptr;
  void* FXtst = nullptr;
  void* FAffichage = nullptr;
  int (*FFermer)(void*) = nullptr;
  int (*FVider)(void*) = nullptr;
  unsigned char (*FCode)(void*, unsigned long) = nullptr;
  int (*FTouche)(void*, unsigned, int, unsigned long) = nullptr;
};
