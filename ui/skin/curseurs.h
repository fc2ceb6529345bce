#pragma once
// The toolkit's custom mouse cursors: 35 positions, each loaded by name from the program's
// resources (":/cursors/<name>.png", hot spot at the top-left). A cursor whose picture is not
// among the resources leaves its position with the arrow.

#include <QCursor>
#include <QString>

inline constexpr int NombreCurseursPerso = 35;

// The resource name of a position (1 to 35), empty outside.
QString NomCurseurPerso(int APosition);
// Loads every cursor of the table; called once when the application initialises.
void ChargerCurseurs();
// The cursor at a position (the arrow outside the table or before loading).
QCursor CurseurPerso(int APosition);
