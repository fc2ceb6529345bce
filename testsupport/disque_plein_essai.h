#pragma once
// A disk that fills up on demand, for the tests: from Remplir() until Vider() or the end of the
// object, every write of the program's files fails as on a full disk (ENOSPC) while syncs and
// renames go on; the former table of calls is then put back.

#include "appels_fichier.h"

#include <cerrno>

#include <unistd.h>

class TDisquePleinEssai {
 public:
  TDisquePleinEssai() = default;
  TDisquePleinEssai(const TDisquePleinEssai&) = delete;
  TDisquePleinEssai& operator=(const TDisquePleinEssai&) = delete;
  ~TDisquePleinEssai() { Vider(); }

  void Remplir() {
    if (FPlein) return;
    FPrecedents = DefinirAppelsSystemeFichier(&Appels);
    FPlein = true;
  }
  void Vider() {
    if (!FPlein) return;
    DefinirAppelsSystemeFichier(FPrecedents);
    FPlein = false;
  }

 private:
  static ssize_t Ecrire(int, const void*, size_t, off_t) {
    errno = ENOSPC;
    return -1;
  }
  static int Synchroniser(int ADescripteur) { return ::fdatasync(ADescripteur); }
  static int Renommer(const char* ASource, const char* ADestination) { return ::rename(ASource, ADestination); }
  static inline const TAppelsSystemeFichier Appels{&Ecrire, &Synchroniser, &Renommer};

  const TAppelsSystemeFichier* FPrecedents = nullptr;
  bool FPlein = false;
};
