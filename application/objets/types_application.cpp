/*
 * Implements the process-kind text and the comparison helpers. Each helper reduces its comparison
 * to -1, 0 or 1 in AResultat and answers whether the two values differ.
 */
#include "types_application.h"

#include "comparaison_textes.h"

#include <cstring>

QString TexteGenreProcess(TypeGenreProcess AGenre) {
  // Textes is indexed by the enumeration value, so its order must follow TypeGenreProcess. The
  // type is unsigned, so the single test below, rejecting values such as 7, is the only bound
  // needed.
  static const char* const Textes[] = {"Inconnu", "Controleur", "Serveur", "Client", "ServeurHttp", "Relais", "ServiceWeb"};
  if (AGenre > GP_ServiceWeb) return {};
  return QString::fromLatin1(Textes[AGenre]);
}

namespace {
// Only operator< is used. With doubles, a NaN against any value is neither less nor greater, so it
// gives 0, reported as equal.
template <class T>
bool Comparer(const T& A, const T& B, int& AResultat) {
  AResultat = A < B ? -1 : (B < A ? 1 : 0);
  return AResultat != 0;
}
int Signe(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }
}  // namespace

bool ComparerOctet(uint8_t A, uint8_t B, int& AResultat) { return Comparer(A, B, AResultat); }
bool ComparerOctetSigne(int8_t A, int8_t B, int& AResultat) { return Comparer(A, B, AResultat); }
bool ComparerCardinal(uint32_t A, uint32_t B, int& AResultat) { return Comparer(A, B, AResultat); }
bool ComparerReel(double A, double B, int& AResultat) { return Comparer(A, B, AResultat); }

bool ComparerOctets(const void* A, const void* B, int ALongueur, int& AResultat) {
  // Only memcmp's sign is kept, not its size. A length of 0 or less counts as equal without
  // reading either pointer.
  AResultat = ALongueur > 0 ? Signe(std::memcmp(A, B, std::size_t(ALongueur))) : 0;
  return AResultat != 0;
}

bool ComparerChaineSansCasse(QStringView A, QStringView B, int& AResultat) {
  AResultat = Signe(ComparerTexteSansCasse(A, B));
  return AResultat != 0;
}

bool ComparerChaineAvecCasse(QStringView A, QStringView B, int& AResultat) {
  AResultat = Signe(ComparerTexteAvecCasse(A, B));
  return AResultat != 0;
}
