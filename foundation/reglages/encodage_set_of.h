#pragma once
// The text form of a set of up to 256 elements: runs of members between brackets, separated by
// commas, a run of several elements written first..last ([1..3,7]; [] for the empty set).

#include "objet.h"
#include "proprietes.h"

#include <QString>

class TEncodageSetOf : public TClasseNonInstanciable {
 public:
  // Always true.
  static bool EncoderSetOfEnCHaine(QString& AChaine, const TypeByteSet& ASetOf);
  // True when the text was valid. Elements are decimal or "$"-hexadecimal numbers whose low 8 bits
  // are taken; a range first..last adds nothing when first is greater. On an invalid piece the
  // answer is false and the elements read before it stay in the set.
  static bool DecoderChaineEnSetOf(const QString& AChaine, TypeByteSet& ASetOf);
};
