/*
 * Maps cursor positions 1 to 35 to resource names and keeps the loaded cursors in one shared
 * table. Slot 0 of the table is unused, so positions index it directly. ChargerCurseurs fills the
 * table, and CurseurPerso reads it; until it has run, every slot holds a default-constructed
 * cursor.
 */
#include "curseurs.h"

#include <QFile>
#include <QPixmap>

#include <array>

namespace {

// Position p takes entry p - 1, so the order of this list fixes every position's number.
const std::array<const char*, NombreCurseursPerso> CurseursNoms = {
    "CurseurDoubleClic",
    "CurseurClicDroit",
    "CurseurFlecheAvecPoigneeVersLeBas",
    "CurseurFlecheAvecPoigneeVersLeHaut",
    "CurseurFlecheAvecPoigneeDoubleVerticale",
    "CurseurFlecheAvecPoigneeVersLaDroite",
    "CurseurFlecheAvecPoigneeVersLaGauche",
    "CurseurFlecheAvecPoigneeDoubleHorizontale",
    "CurDeplacerFichier",
    "CurRangerFichier",
    "CurDetruireFichier",
    "CurseurAbsence",
    "CurseurRetard",
    "CurseurEclusion",
    "CurseurSensInterdit",
    "CurseurPinceau",
    "CurseurPinceauBleu",
    "CurseurPinceauMagenta",
    "CurseurPinceauViolet",
    "CurseurPinceauBleuClair",
    "CurseurPinceauOrange",
    "CurseurPinceauRouge",
    "CurseurPinceauVert",
    "CurseurCliclong",
    "CurseurMainOuverte",
    "CurseurCreationCours",
    "CurseurInfirmerie",
    "CurseurClic",
    "CurseurPinceauGris",
    "CurseurAssistantActive",
    "CurseurPeriodeCloturee",
    "CurseurPinceauBlanc",
    "CurseurCtrl+Clic",
    "CurseurInclureDans",
    "CurseurDeplacerIci",
};

// A function-local static, built on first use. It has one more slot than there are names, so
// position 35 fits.
std::array<QCursor, NombreCurseursPerso + 1>& CurseursTable() {
  static std::array<QCursor, NombreCurseursPerso + 1> table;
  return table;
}

}  // namespace

QString NomCurseurPerso(int APosition) {
  if (APosition < 1 || APosition > NombreCurseursPerso) return {};
  return QString::fromLatin1(CurseursNoms[static_cast<size_t>(APosition - 1)]);
}

void ChargerCurseurs() {
  auto& table = CurseursTable();
  // Every slot is overwritten, so calling this again reloads the whole table. A missing or
  // unreadable picture falls back to the arrow.
  for (int i = 1; i <= NombreCurseursPerso; ++i) {
    const QString chemin = QStringLiteral(":/cursors/") + NomCurseurPerso(i) + QStringLiteral(".png");
    QPixmap image;
    if (QFile::exists(chemin) && image.load(chemin))
      table[static_cast<size_t>(i)] = QCursor(image, 0, 0);
    else
      table[static_cast<size_t>(i)] = QCursor(Qt::ArrowCursor);
  }
}

QCursor CurseurPerso(int APosition) {
  // Positions outside 1 to 35 return the arrow rather than reading the unused slot 0 or past the
  // table's end.
  if (APosition < 1 || APosition > NombreCurseursPerso) return QCursor(Qt::ArrowCursor);
  return CurseursTable()[static_cast<size_t>(APosition)];
}
