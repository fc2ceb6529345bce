#pragma once
// What the start of the user base has to tell the person who started the program, beyond the
// journal: a base set aside and replaced by a kept copy, damaged data set aside, a data folder that
// cannot be used. The start adds each notice as it happens (and writes it on standard error); the
// window shows those of its start in a box once it is up. Used on the main thread only.

#include <QString>
#include <QStringList>

// Adds a notice for the person who started the program; also written on standard error (unless
// ASurSortieErreur is false: it was said there already). A notice is one paragraph: its control
// characters (line breaks included) are kept escaped (\uXXXX).
void AjouterAvertissementDemarrage(const QString& ATexte, bool ASurSortieErreur = true);
// The notices added since the start (or since the last Oublier…), oldest first.
QStringList AvertissementsDemarrage();
// Forgets the notices (once shown, and between tests).
void OublierAvertissementsDemarrage();
