#pragma once
// Random pronounceable words for test data: pieces drawn from a weighted table of French vowel
// and consonant groups, vowels and consonants taking turns. Test data only: nothing that protects
// anything comes from here.

#include <QString>

#include <random>

class TRandomMot {
 public:
  TRandomMot() = delete;
  // A word of at most ALongueurMax characters (no limit when 0 or less), longer than ALongueurMin
  // when it is not 0; one lower-case letter when ALongueurMax is 1. Draws from the process's
  // generator, or from AGenerateur (a fixed seed gives a fixed word).
  static QString GetMot(int ALongueurMax, int ALongueurMin);
  static QString GetMot(int ALongueurMax, int ALongueurMin, std::mt19937& AGenerateur);
};
