#pragma once
// The one comparison of texts "by the user's locale" used by every index, key and login of the
// system: a fixed French collation, so that the window, the service and the tests sort and match
// the same way. Without case: case is ignored, accents still count.

#include <QString>
#include <QStringView>

// < 0, 0 or > 0.
int ComparerTexteSansCasse(QStringView A, QStringView B);
int ComparerTexteAvecCasse(QStringView A, QStringView B);
inline bool TextesEgauxSansCasse(QStringView A, QStringView B) { return ComparerTexteSansCasse(A, B) == 0; }
