#pragma once
// The close box of a window of a private X server, for the tests that drive the built program: the
// window manager's request to close (WM_DELETE_WINDOW) sent to the top-level windows whose title
// holds a text, as a window manager does when its close box is clicked. The X library is found at
// run time, so that the tests build without its headers.

#include <QByteArray>
#include <QString>

#include <dlfcn.h>

#include <cstring>

class TFenetresXEssai {
 public:
  TFenetresXEssai(const QString& AAffichage, const QString& AAutorite) {
    FX11 = dlopen("libX11.so.6", RTLD_NOW);
    if (!FX11) return;
    auto ouvrir = reinterpret_cast<void* (*)(const char*)>(dlsym(FX11, "XOpenDisplay"));
    FFermer = reinterpret_cast<int (*)(void*)>(dlsym(FX11, "XCloseDisplay"));
    FVider = reinterpret_cast<int (*)(void*)>(dlsym(FX11, "XFlush"));
    FRacine = reinterpret_cast<unsigned long (*)(void*)>(dlsym(FX11, "XDefaultRootWindow"));
    FAtome = reinterpret_cast<unsigned long (*)(void*, const char*, int)>(dlsym(FX11, "XInternAtom"));
    FArbre = reinterpret_cast<int (*)(void*, unsigned long, unsigned long*, unsigned long*, unsigned long**,
                                      unsigned int*)>(dlsym(FX11, "XQueryTree"));
    FPropriete = reinterpret_cast<int (*)(void*, unsigned long, unsigned long, long, long, int, unsigned long,
                                          unsigned long*, int*, unsigned long*, unsigned long*, unsigned char**)>(
        dlsym(FX11, "XGetWindowProperty"));
    FLiberer = reinterpret_cast<int (*)(void*)>(dlsym(FX11, "XFree"));
    FEnvoyer = reinterpret_cast<int (*)(void*, unsigned long, int, long, void*)>(dlsym(FX11, "XSendEvent"));
    if (!ouvrir || !FFermer || !FVider || !FRacine || !FAtome || !FArbre || !FPropriete || !FLiberer || !FEnvoyer) return;
    const QByteArray ancienne = qgetenv("XAUTHORITY");
    qputenv("XAUTHORITY", AAutorite.toLocal8Bit());
    FAffichage = ouvrir(AAffichage.toLocal8Bit().constData());
    qputenv("XAUTHORITY", ancienne);
  }
  ~TFenetresXEssai() {
    if (FAffichage) FFermer(FAffichage);
    if (FX11) dlclose(FX11);
  }
  TFenetresXEssai(const TFenetresXEssai&) = delete;
  TFenetresXEssai& operator=(const TFenetresXEssai&) = delete;
  bool Pret() const { return FAffichage != nullptr; }

  // Asks every top-level window whose title (_NET_WM_NAME, UTF-8) holds ATitre to close; answers
  // how many were asked.
  int Fermer(const QString& ATitre) {
    if (!FAffichage) return 0;
    const unsigned long protocoles = FAtome(FAffichage, "WM_PROTOCOLS", 0);
    const unsigned long suppression = FAtome(FAffichage, "WM_DELETE_WINDOW", 0);
    unsigned long racine = 0, parent = 0, *enfants = nullptr;
    unsigned int nombre = 0;
    if (!FArbre(FAffichage, FRacine(FAffichage), &racine, &parent, &enfants, &nombre)) return 0;
    int demandes = 0;
    for (unsigned int i = 0; i < nombre; ++i) {
      if (!Titre(enfants[i]).contains(ATitre)) continue;
      // An XClientMessageEvent in the XEvent union (the layout of 64-bit Xlib).
      struct {
        int type;
        unsigned long serial;
        int send_event;
        void* display;
        unsigned long window;
        unsigned long message_type;
        int format;
        long l[5];
      } message{};
      alignas(long) unsigned char evenement[24 * sizeof(long)] = {};
      message.type = 33;  // ClientMessage
      message.display = FAffichage;
      message.window = enfants[i];
      message.message_type = protocoles;
      message.format = 32;
      message.l[0] = long(suppression);
      static_assert(sizeof message <= sizeof evenement);
      std::memcpy(evenement, &message, sizeof message);
      if (FEnvoyer(FAffichage, enfants[i], 0, 0, evenement)) ++demandes;
    }
    if (enfants) FLiberer(enfants);
    FVider(FAffichage);
    return demandes;
  }

 private:
  QString Titre(unsigned long AFenetre) {
    const unsigned long nom = FAtome(FAffichage, "_NET_WM_NAME", 0);
    unsigned long type = 0, nombre = 0, reste = 0;
    int format = 0;
    unsigned char* donnees = nullptr;
    if (FPropriete(FAffichage, AFenetre, nom, 0, 1024, 0, 0 /* AnyPropertyType */, &type, &format, &nombre, &reste,
                   &donnees) != 0 ||
        !donnees)
      return QString();
    const QString titre = format == 8 ? QString::fromUtf8(reinterpret_cast<const char*>(donnees), qsizetype(nombre)) : QString();
    FLiberer(donnees);
    return titre;
  }

  void* FX11 = nullptr;
  void* FAffichage = nullptr;
  int (*FFermer)(void*) = nullptr;
  int (*FVider)(void*) = nullptr;
  unsigned long (*FRacine)(void*) = nullptr;
  unsigned long (*FAtome)(void*, const char*, int) = nullptr;
  int (*FArbre)(void*, unsigned long, unsigned long*, unsigned long*, unsigned long**, unsigned int*) = nullptr;
  int (*FPropriete)(void*, unsigned long, unsigned long, long, long, int, unsigned long, unsigned long*, int*,
                    unsigned long*, unsigned long*, unsigned char**) = nullptr;
  int (*FLiberer)(void*) = nullptr;
  int (*FEnvoyer)(void*, unsigned long, int, long, void*) = nullptr;
};
