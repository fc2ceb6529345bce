#pragma once
// The length an edit holds, kept without cutting (and, when asked, no control character): a text (typed, pasted, dropped) that would make
// the edit longer than its limit is refused whole, the edit keeps what it had, and a hint beside
// the edit says the limit. Qt's own limit cuts a paste silently, and may cut between the two
// halves of a character outside the basic plane; a refusal never does. Lengths count UTF-16 units,
// as the stored texts do.

#include "chaines_ressources.h"

#include <functional>

class QLineEdit;
class QString;

ORB_CHAINE_NOMBRE(Saisies_RS_LongueurMaximale_D, "Saisies", "Saisies_RS_LongueurMaximale_D",
                  "Ce champ contient au plus %d caractère : ce qui le dépasserait est refusé.",
                  "Ce champ contient au plus %d caractères : ce qui le dépasserait est refusé.");

ORB_CHAINE_RESSOURCE(Saisies_RS_CaractereControle, "Saisies", "Saisies_RS_CaractereControle",
                     "Ce champ n'accepte ni tabulation, ni saut de ligne, ni autre caractère de contrôle : le texte "
                     "qui en contient est refusé.");

void DeclarerChainesLongueurSaisie();

// Limits the edit to ALongueurMax units (0 or less: no limit of ours, Qt's largest). ASurRefus,
// when given, is called after each refusal (after the hint is shown).
void LimiterLongueurSaisie(QLineEdit* AEdit, int ALongueurMax, std::function<void()> ASurRefus = nullptr);

// The edit also refuses whole any text holding a control character (a tab or a line break pasted
// with the text of two cells), with a hint beside it; after LimiterLongueurSaisie, which it keeps.
void RefuserCaracteresControle(QLineEdit* AEdit);
// How many texts the edit refused for a control character.
int NombreRefusCaractereControle(const QLineEdit* AEdit);

// The limit given to the edit by LimiterLongueurSaisie (0: none).
int LongueurMaxSaisie(const QLineEdit* AEdit);

// How many texts the edit refused for their length since it was limited.
int NombreRefusLongueur(const QLineEdit* AEdit);

// The hint's text for a limit.
QString TexteLongueurMaximale(int ALongueurMax);
