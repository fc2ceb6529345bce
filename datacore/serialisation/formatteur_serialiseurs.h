#pragma once
// The built-in serialisers of the simple types: each writes its value through the matching typed
// operation of a formatter (AMode false) or reads it back (AMode true), and answers the
// formatter's count. The per-type serialiser registry (attributs_types.h) gets them when the data
// core starts.

#include "attributs_types.h"
#include "formatteur.h"

class TBaseSerialiseur {
 public:
  static int32_t SerialiserBool(bool AMode, void* AContenu, IFormatterTypesSimples* AFormatter);
  static int32_t SerialiserChar(bool AMode, void* AContenu, IFormatterTypesSimples* AFormatter);
  static int32_t SerialiserAnsiChar(bool AMode, void* AContenu, IFormatterTypesSimples* AFormatter);
  static int32_t SerialiserShortInt(bool AMode, void* AContenu, IFormatterTypesSimples* AFormatter);
  static int32_t SerialiserSmallInt(bool AMode, void* AContenu, IFormatterTypesSimples* AFormatter);
  static int32_t SerialiserLongInt(bool AMode, void* AContenu, IFormatterTypesSimples* AFormatter);
  static int32_t SerialiserInt64(bool AMode, void* AContenu, IFormatterTypesSimples* AFormatter);
  static int32_t SerialiserInteger(bool AMode, void* AContenu, IFormatterTypesSimples* AFormatter);
  static int32_t SerialiserByte(bool AMode, void* AContenu, IFormatterTypesSimples* AFormatter);
  static int32_t SerialiserWord(bool AMode, void* AContenu, IFormatterTypesSimples* AFormatter);
  static int32_t SerialiserLongWord(bool AMode, void* AContenu, IFormatterTypesSimples* AFormatter);
  static int32_t SerialiserCardinal(bool AMode, void* AContenu, IFormatterTypesSimples* AFormatter);
  static int32_t SerialiserSingle(bool AMode, void* AContenu, IFormatterTypesSimples* AFormatter);
  static int32_t SerialiserDouble(bool AMode, void* AContenu, IFormatterTypesSimples* AFormatter);
  static int32_t SerialiserExtended(bool AMode, void* AContenu, IFormatterTypesSimples* AFormatter);
  static int32_t SerialiserReal(bool AMode, void* AContenu, IFormatterTypesSimples* AFormatter);
  static int32_t SerialiserTDateTime(bool AMode, void* AContenu, IFormatterTypesSimples* AFormatter);
  // Empties the string before reading into it.
  static int32_t SerialiserString(bool AMode, void* AContenu, IFormatterTypesSimples* AFormatter);
  // A length byte and 255 ANSI bytes, travelling as an ordinary string (cut to 255 on reading).
  static int32_t SerialiserTClass(bool AMode, void* AContenu, IFormatterTypesSimples* AFormatter);
  static int32_t SerialiserGUID(bool AMode, void* AContenu, IFormatterTypesSimples* AFormatter);
};

// Gives the registry its serialisers by kind and those of the exact simple types.
void InstallerSerialiseursDeBase();
