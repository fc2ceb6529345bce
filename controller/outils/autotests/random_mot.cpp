/*
 * Builds words by alternating draws from a weighted table. The first piece comes from the whole
 * table, then vowels and consonants take turns until a vowel ends the word past a length drawn
 * from a normal law. The generator is either the caller's or one shared by the process.
 */
#include "random_mot.h"

#include <cmath>

namespace {

struct TypeMorceauMot {
  const char* Texte;
  int Poids;
};

// The first NombreVoyellesMot entries are vowel groups whose weights add up to PoidsVoyellesMot;
// the rest are consonant groups adding up to PoidsConsonnesMot, so a walk never leaves the table.
constexpr TypeMorceauMot MorceauxMot[] = {
    {"a", 20590}, {"e", 10397}, {"en", 9761}, {"in", 8456}, {"o", 3649},  {"i", 3313},   {"an", 1522},
    {"u", 1056},  {"au", 917},  {"ou", 504},  {"ai", 453},  {"on", 198},  {"oe", 141},   {"eu", 96},
    {"oi", 91},   {"r", 38553}, {"d", 35986}, {"c", 22370}, {"s", 15724}, {"p", 15145},  {"m", 12979},
    {"b", 8699},  {"t", 7556},  {"f", 7096},  {"pr", 6263}, {"v", 5878},  {"l", 5705},   {"tr", 5277},
    {"h", 4567},  {"g", 3944},  {"ch", 3690}, {"n", 2872},  {"gr", 2700}, {"cr", 2288},  {"br", 2262},
    {"fr", 2192}, {"j", 1932},  {"cl", 1717}, {"pl", 1677}, {"st", 1454}, {"fl", 1390},  {"bl", 1106},
    {"sc", 933},  {"qu", 799},  {"gu", 651},  {"dr", 630},  {"gl", 610},  {"sp", 559},   {"z", 467},
    {"k", 358},   {"vr", 117},  {"y", 78},    {"w", 53},    {"x", 30},    {"kr", 8},
};
constexpr int NombreVoyellesMot = 15;
constexpr int PoidsVoyellesMot = 61144;
constexpr int PoidsConsonnesMot = 226315;

int TirerEntierMot(std::mt19937& g, int ABorne) { return std::uniform_int_distribution<int>(0, ABorne - 1)(g); }
double TirerReelMot(std::mt19937& g) { return std::uniform_real_distribution<double>(0.0, 1.0)(g); }

// A normal variate by the polar method.
double TirerNormaleMot(std::mt19937& g, double AMoyenne, double AEcart) {
  double u, v, s;
  do {
    u = 2 * TirerReelMot(g) - 1;
    v = 2 * TirerReelMot(g) - 1;
    s = u * u + v * v;
  } while (s >= 1 || s == 0);
  return AMoyenne + AEcart * u * std::sqrt(-2 * std::log(s) / s);
}

// The piece reached by walking a number through the weights from a place in the table.
int MorceauDuTirage(int ATirage, int ADebut) {
  // e.g. 25000 from 0: it passes "a" (20590), which leaves 4410, below the weight of "e" (10397),
  // so "e" is chosen.
  int i = ADebut;
  while (ATirage >= MorceauxMot[i].Poids) {
    ATirage -= MorceauxMot[i].Poids;
    ++i;
  }
  return i;
}

std::mt19937& GenerateurMot() {
  // Seeded once, on first use.
  static std::mt19937 g{std::random_device{}()};
  return g;
}

}  // namespace

QString TRandomMot::GetMot(int ALongueurMax, int ALongueurMin) { return GetMot(ALongueurMax, ALongueurMin, GenerateurMot()); }

QString TRandomMot::GetMot(int ALongueurMax, int ALongueurMin, std::mt19937& g) {
  if (ALongueurMax == 1) return QString(QChar(u'a' + TirerEntierMot(g, 26)));
  // Target length. Bounds that leave no length possible would draw for ever: the nearest length
  // is taken instead.
  int cible;
  // e.g. GetMot(4, 3): 3 + 1 is at least 4, so the target is 3 without drawing.
  if (ALongueurMax > 1 && ALongueurMin != 0 && std::max(ALongueurMin, 0) + 1 >= ALongueurMax) {
    cible = ALongueurMax - 1;
  } else {
    do {
      // Mean 9.6 and spread 4.8, truncated toward zero and redrawn until the value fits the
      // bounds.
      cible = int(TirerNormaleMot(g, 9.6, 4.8));
    } while (!(cible > 0 && (ALongueurMax <= 1 || cible < ALongueurMax) && (ALongueurMin == 0 || cible > ALongueurMin)));
  }
  QString mot;
  bool tourVoyelle = false;
  bool premier = true;
  for (;;) {
    int i;
    if (premier)
      i = MorceauDuTirage(TirerEntierMot(g, PoidsVoyellesMot + PoidsConsonnesMot), 0);
    else if (tourVoyelle)
      i = MorceauDuTirage(TirerEntierMot(g, PoidsVoyellesMot), 0);
    else
      i = MorceauDuTirage(TirerEntierMot(g, PoidsConsonnesMot), NombreVoyellesMot);
    QString morceau = QString::fromLatin1(MorceauxMot[i].Texte);
    // Redrawn without switching turns.
    if (!premier && morceau == QLatin1String("h")) continue;  // "h" only opens a word
    if (premier) tourVoyelle = i < NombreVoyellesMot;
    premier = false;
    // A lone c, f, g, p, r, s or t after a non-consonant is doubled, and "r" only half the time:
    // "a" then "t" gives "att".
    if (!tourVoyelle && !mot.isEmpty() && morceau.size() == 1 && QStringLiteral("cfgprst").contains(morceau) &&
        !QStringLiteral("bcdfghjklmnpqrstvwxz").contains(mot.back())) {
      if (morceau != QLatin1String("r") || TirerReelMot(g) < 0.5) morceau += morceau;
    }
    mot += morceau;
    // The word ends only on a vowel piece that leaves it longer than the target, so it can run
    // past the target by a whole piece.
    if (tourVoyelle && mot.size() > cible) break;
    tourVoyelle = !tourVoyelle;
  }
  if (ALongueurMax > 0 && mot.size() > ALongueurMax) mot.truncate(ALongueurMax - 1);
  return mot;
}
