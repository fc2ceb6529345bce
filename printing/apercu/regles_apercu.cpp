/*
 * Implements the preview's window-free rules as free functions and TDocumentImprime's methods;
 * every text field is read through EntierApercu, which trims it and brings the value within plus
 * or minus a million before the narrowing to int.
 */
#include "regles_apercu.h"

#include <algorithm>
#include <cmath>

int ZoomPlusApercu(int AZoom) {
  // Above 220 a step lands on 240: 230 gives 240, 100 gives 120.
  return AZoom > ZoomMaximumApercu - PasZoomApercu ? ZoomMaximumApercu : AZoom + PasZoomApercu;
}

// Below 40 a step lands on 20: 30 gives 20, 60 gives 40.
int ZoomMoinsApercu(int AZoom) { return AZoom < 2 * PasZoomApercu ? ZoomMinimumApercu : AZoom - PasZoomApercu; }

bool ZoomPlusActifApercu(int AZoom) { return AZoom < 221; }
bool ZoomMoinsActifApercu(int AZoom) { return AZoom > 39; }

int CalculerZoomAjusteApercu(long double ALargeurBoiteMm, std::optional<long double> AHauteurBoiteMm,
                             long double ALargeurPage, long double AHauteurPage) {
  if (ALargeurPage <= 0 || AHauteurPage <= 0) return 100;
  long double rapport = ALargeurBoiteMm * 100 / ALargeurPage;
  if (AHauteurBoiteMm) rapport = std::min(rapport, *AHauteurBoiteMm * 100 / AHauteurPage);
  // The ratio becomes a percentage rounded down, less one: a 210 mm box for a page 21000 wide
  // gives a ratio of 1.0, hence 99.
  const long double z = std::floor(rapport * 100) - 1;
  return int(std::clamp<long double>(z, ZoomMinimumApercu, ZoomMaximumApercu));
}

namespace {

std::optional<int> EntierApercu(const QString& ATexte) {
  bool ok = false;
  const qlonglong v = ATexte.trimmed().toLongLong(&ok);
  if (!ok) return std::nullopt;
  return int(std::clamp<qlonglong>(v, -1000000, 1000000));
}

}  // namespace

std::optional<int> LireZoomApercu(const QString& ATexte) {
  const qsizetype p = ATexte.indexOf(QLatin1Char('%'));
  // "150 %" is read from "150 ", giving 150; "500%" gives 240.
  const std::optional<int> v = EntierApercu(p >= 0 ? ATexte.left(p) : ATexte);
  if (!v) return std::nullopt;
  return std::clamp(*v, ZoomMinimumApercu, ZoomMaximumApercu);
}

std::optional<int> LirePageApercu(const QString& ATexte, int ADernierePage) {
  const QString mot = QStringLiteral("Page");
  // "Page 3" reads " 3"; the word is case-sensitive, so "page 3" is not an integer. Zero or less
  // gives 1, and with ADernierePage at 0 every integer gives 1.
  const std::optional<int> v = EntierApercu(ATexte.startsWith(mot) ? ATexte.mid(mot.size()) : ATexte);
  if (!v) return std::nullopt;
  if (*v <= 0) return 1;
  return std::max(1, std::min(*v, ADernierePage));
}

void TDocumentImprime::ToutesLesPages() {
  FPremierePage = FNombrePage >= 1 ? 1 : 0;
  FDernierePage = FNombrePage;
}

void TDocumentImprime::PageEnCours() {
  FPremierePage = FPageCourante;
  FDernierePage = FPageCourante;
}

bool TDocumentImprime::ValiderPremierePage(const QString& ATexte) {
  const std::optional<int> v = EntierApercu(ATexte);
  if (!v || *v < 1 || *v > FDernierePage) return false;
  FPremierePage = *v;
  return true;
}

bool TDocumentImprime::ValiderDernierePage(const QString& ATexte) {
  const std::optional<int> v = EntierApercu(ATexte);
  if (!v || *v < FPremierePage || *v > FNombrePage) return false;
  FDernierePage = *v;
  return true;
}

QString TDocumentImprime::ChangerNombreCopies(const QString& ATexte) {
  // A text such as "00" or "-2" comes back unchanged and leaves the count as it was.
  const QString texte = (ATexte.isEmpty() || ATexte == QStringLiteral("0")) ? QStringLiteral("1") : ATexte;
  if (const std::optional<int> v = EntierApercu(texte); v && *v >= 1) FNombreCopie = *v;
  return texte;
}
