#pragma once
// The rules of the print preview that need no window: the zoom steps and their limits, the fitted
// zooms, the reading of the zoom and page fields, and the page-range dialog's data with the checks
// of its fields.

#include <QString>

#include <cstdint>
#include <optional>

inline constexpr int ZoomMinimumApercu = 20;
inline constexpr int ZoomMaximumApercu = 240;
inline constexpr int PasZoomApercu = 20;

// One step up or down, within the limits.
int ZoomPlusApercu(int AZoom);
int ZoomMoinsApercu(int AZoom);
// Whether the step buttons are enabled at this zoom.
bool ZoomPlusActifApercu(int AZoom);
bool ZoomMoinsActifApercu(int AZoom);

// The zoom that shows the whole page (or its whole width when AHauteurMm is absent) in a box of the
// given size in millimetres; the page in hundredths of a millimetre.
int CalculerZoomAjusteApercu(long double ALargeurBoiteMm, std::optional<long double> AHauteurBoiteMm,
                             long double ALargeurPage, long double AHauteurPage);

// The zoom field: the text up to the first "%", trimmed, as an integer, brought within the
// limits; none when it is not an integer.
std::optional<int> LireZoomApercu(const QString& ATexte);
// The page field: "Page" followed by a number, or a number alone, brought within 1 and the last
// page; none when it is not an integer.
std::optional<int> LirePageApercu(const QString& ATexte, int ADernierePage);

// The page-range dialog's data.
struct TDocumentImprime {
  int32_t FNombrePage = 0;
  int32_t FPremierePage = 0;
  int32_t FDernierePage = 0;
  int32_t FPageCourante = 0;
  int32_t FNombreCopie = 1;

  // All the pages (1 to the number of pages, 0 to 0 without any).
  void ToutesLesPages();
  void PageEnCours();
  // A first page typed in the field: taken when it lies within 1 and the last page of the range;
  // false (the field shows the range's first page again) otherwise.
  bool ValiderPremierePage(const QString& ATexte);
  // A last page typed in the field: taken when it lies within the range's first page and the number
  // of pages; false (the field shows the range's last page again) otherwise.
  bool ValiderDernierePage(const QString& ATexte);
  // The copies field after a change: the text it must show ("" and "0" become "1"); the value is
  // kept when the text is a number.
  QString ChangerNombreCopies(const QString& ATexte);
};
