#pragma once
// The one comparison of texts "by the user's locale" used by every index, key and login of the
// system: a fixed French collation, so that the window, the service and the tests sort and match
// the same way. Without case: case is ignored, accents still count.

#include <QString>
#include <QStringView>

#include <cstdint>

// < 0, 0 or > 0.
int ComparerTexteSansCasse(QStringView A, QStringView B);
int ComparerTexteAvecCasse(QStringView A, QStringView B);
inline bool TextesEgauxSansCasse(QStringView A, QStringView B) { return ComparerTexteSansCasse(A, B) == 0; }

// The key of a text for the comparison without case: ComparerTexteSansCasse answers 0 exactly when
// the keys of the two texts hold the same bytes, so that texts are matched through a hash of their
// keys, and keys compared byte by byte (the shorter first when one begins the other) sort as the
// texts do. The empty text has the empty key; every other key starts with a 1 and ends with its
// only zero byte, so that keys put one after the other still sort field by field. The key is
// written into ATampon when it holds it (ACapacite bytes); the answer is the key's length, larger
// than ACapacite when the buffer is too small (its content is then of no use).
int CleTexteSansCasse(QStringView ATexte, uint8_t* ATampon, int ACapacite);
