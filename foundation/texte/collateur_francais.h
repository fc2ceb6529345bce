#pragma once

// The French collation opened on ICU itself, for the sort keys of the comparisons that need one:
// the fixed "fr" locale, canonical equivalents equal, no numeric ordering, punctuation and blanks
// counted, at the strength the caller chooses (primary: letters only; secondary: accents too, case
// ignored). Get() is null when ICU could not open it; the callers then fall back on their own rule.
// One per thread: a collator may not be used by two threads at once.

#include <unicode/ucol.h>

class TCollateurFrancais {
 public:
  explicit TCollateurFrancais(UColAttributeValue AForce) {
    UErrorCode statut = U_ZERO_ERROR;
    FCollateur = ucol_open("fr", &statut);
    if (U_FAILURE(statut)) {
      FCollateur = nullptr;
      return;
    }
    ucol_setAttribute(FCollateur, UCOL_NORMALIZATION_MODE, UCOL_ON, &statut);
    ucol_setAttribute(FCollateur, UCOL_STRENGTH, AForce, &statut);
    ucol_setAttribute(FCollateur, UCOL_NUMERIC_COLLATION, UCOL_OFF, &statut);
    ucol_setAttribute(FCollateur, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &statut);
    if (U_FAILURE(statut)) {
      ucol_close(FCollateur);
      FCollateur = nullptr;
    }
  }
  ~TCollateurFrancais() {
    if (FCollateur) ucol_close(FCollateur);
  }
  TCollateurFrancais(const TCollateurFrancais&) = delete;
  TCollateurFrancais& operator=(const TCollateurFrancais&) = delete;
  const UCollator* Get() const { return FCollateur; }

 private:
  UCollator* FCollateur = nullptr;
};
