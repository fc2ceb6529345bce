#include "login_chiffre.h"

#include "cle_login.h"

#include "brouilleur.h"
#include "comparaison_textes.h"
#include "page_code_ansi.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// Clear UTF-16 units rebuilt for one operation; wiped when it ends.
template <int N>
struct TClair {
  static constexpr int Capacite = (N - 4) / 2;
  std::array<char16_t, Capacite> Unites{};
  int Longueur = 0;

  TClair() = default;
  TClair(const TClair&) = delete;
  TClair& operator=(const TClair&) = delete;
  ~TClair() { OPENSSL_cleanse(Unites.data(), sizeof(Unites)); }
  QStringView Vue() const { return QStringView(Unites.data(), Longueur); }
};

// Deciphers a buffer of N bytes: the units up to the first null one. A login record that was never
// set (all its bytes zero: a scrambled one never is) holds no login, not the noise its bytes
// would decipher to.
template <int N>
void Dechiffrer(const uint8_t* ATampon, TClair<N>& AClair) {
  AClair.Longueur = 0;
  if constexpr (N == TypeLoginCrypte::Taille)
    if (std::all_of(ATampon, ATampon + N, [](uint8_t AOctet) { return AOctet == 0; })) return;
  // Only the words up to the first null unit are unscrambled.
  AClair.Longueur = DebrouillerUnitesJusquAuNul(ATampon, N, AClair.Unites.data(), TClair<N>::Capacite);
}

// Scrambles the units (cut to the capacity) into a buffer of N bytes with a new prefix.
template <int N>
void Chiffrer(const char16_t* AUnites, qsizetype ALongueur, uint8_t* ATampon) {
  std::array<uint8_t, N - 4> donnees{};
  const qsizetype n = std::min<qsizetype>(std::max<qsizetype>(ALongueur, 0), (N - 4) / 2);
  for (qsizetype i = 0; i < n; ++i) {
    donnees[std::size_t(2 * i)] = uint8_t(AUnites[i] & 0xFF);
    donnees[std::size_t(2 * i + 1)] = uint8_t(AUnites[i] >> 8);
  }
  CrypterTampon(donnees.data(), N - 4, ATampon, false, N);
  OPENSSL_cleanse(donnees.data(), donnees.size());
}

template <int N>
int ComparerCryptes(const uint8_t* A, const uint8_t* B) {
  if (A == B || std::memcmp(A, B, N) == 0) return 0;
  TClair<N> a, b;
  Dechiffrer<N>(A, a);
  Dechiffrer<N>(B, b);
  const int c = ComparerTexteSansCasse(a.Vue(), b.Vue());
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

template <int N>
QString EnTexte(const uint8_t* ATampon) {
  TClair<N> clair;
  Dechiffrer<N>(ATampon, clair);
  return clair.Vue().toString();
}

// Upper-cases one code unit by the simple case mapping (lengths never change; surrogates are kept).
char16_t Majuscule(char16_t AUnite) {
  if (QChar::isSurrogate(AUnite)) return AUnite;
  const char32_t m = QChar::toUpper(char32_t(AUnite));
  return m <= 0xFFFF ? char16_t(m) : AUnite;
}

// A working copy of clear units, wiped when it ends.
struct TUnitesEffacees {
  std::vector<char16_t> Unites;
  explicit TUnitesEffacees(std::size_t ATaille) : Unites(ATaille) {}
  ~TUnitesEffacees() {
    if (!Unites.empty()) OPENSSL_cleanse(Unites.data(), Unites.size() * sizeof(char16_t));
  }
};

// Deciphers an older 8-bit scrambled form over its whole length and widens it from the ANSI code
// page, up to its first null byte.
TUnitesEffacees DechiffrerFormeAnsi(const QByteArray& AOctets) {
  const int taille = int(std::min<qsizetype>(AOctets.size(), 1 << 20));
  std::vector<uint8_t> copie(reinterpret_cast<const uint8_t*>(AOctets.constData()),
                             reinterpret_cast<const uint8_t*>(AOctets.constData()) + taille);
  if (taille > 4) BrouillerTampon(copie.data(), taille, 4, true);
  int longueur = 0;
  while (4 + longueur < taille && copie[std::size_t(4 + longueur)] != 0) ++longueur;
  TUnitesEffacees r{std::size_t(longueur)};
  for (int i = 0; i < longueur; ++i) r.Unites[std::size_t(i)] = CaractereAnsi(copie[std::size_t(4 + i)]);
  if (!copie.empty()) OPENSSL_cleanse(copie.data(), copie.size());
  return r;
}

// How many of the units a buffer of ACapacite units keeps: a cut never leaves the first half of a
// character outside the basic plane without its second half.
qsizetype LongueurSansCouperCaractere(const char16_t* AUnites, qsizetype ALongueur, qsizetype ACapacite) {
  if (ALongueur <= ACapacite) return std::max<qsizetype>(ALongueur, 0);
  return QChar::isHighSurrogate(AUnites[ACapacite - 1]) ? ACapacite - 1 : ACapacite;
}

void StockerLogin(const char16_t* AUnites, qsizetype ALongueur, uint8_t* ATampon) {
  qsizetype debut = 0, fin = ALongueur;
  while (debut < fin && AUnites[debut] <= 32) ++debut;
  while (fin > debut && AUnites[fin - 1] <= 32) --fin;
  std::array<char16_t, TypeLoginCrypte::Capacite> majuscules{};
  const qsizetype n = LongueurSansCouperCaractere(AUnites + debut, fin - debut, TypeLoginCrypte::Capacite);
  for (qsizetype i = 0; i < n; ++i) majuscules[std::size_t(i)] = Majuscule(AUnites[debut + i]);
  Chiffrer<TypeLoginCrypte::Taille>(majuscules.data(), n, ATampon);
  OPENSSL_cleanse(majuscules.data(), sizeof(majuscules));
}

void StockerMotDePasse(const char16_t* AUnites, qsizetype ALongueur, bool AAvecCase, uint8_t* ATampon) {
  std::array<char16_t, TypeMotDePasseCrypte::Capacite> unites{};
  const qsizetype n = LongueurSansCouperCaractere(AUnites, ALongueur, TypeMotDePasseCrypte::Capacite);
  for (qsizetype i = 0; i < n; ++i) unites[std::size_t(i)] = AAvecCase ? AUnites[i] : Majuscule(AUnites[i]);
  Chiffrer<TypeMotDePasseCrypte::Taille>(unites.data(), n, ATampon);
  OPENSSL_cleanse(unites.data(), sizeof(unites));
}

template <int N>
void LireHexa(const QString& AValeur, uint8_t* ATampon) {
  std::array<uint8_t, N> octets{};
  HexaEnOctets(AValeur, octets.data(), N);  // raises before the buffer is touched
  std::memcpy(ATampon, octets.data(), N);
}

bool EstMarqueurSansMotDePasse(const TUnitesEffacees& AClair) {
  const std::size_t n = std::size(MarqueurSansMotDePasse) - 1;
  return AClair.Unites.size() == n && std::equal(AClair.Unites.begin(), AClair.Unites.end(), MarqueurSansMotDePasse);
}

}  // namespace

// --- TypeLoginCrypte ------------------------------------------------------------------------------

QString TypeLoginCrypte::GetValeur() const { return EnTexte<Taille>(FValeurCryptee); }

void TypeLoginCrypte::SetValeur(QStringView ALogin) { StockerLogin(ALogin.utf16(), ALogin.size(), FValeurCryptee); }

QString TypeLoginCrypte::GetValeurHexa() const { return OctetsEnHexa(FValeurCryptee, Taille); }

void TypeLoginCrypte::SetValeurHexa(const QString& AValeur) { LireHexa<Taille>(AValeur, FValeurCryptee); }

namespace {
// The clear login is in the form SetValeur gives.
bool EstFormeLogin(const TClair<TypeLoginCrypte::Taille>& AClair) {
  if (AClair.Longueur == 0) return true;
  if (AClair.Unites[0] <= 32 || AClair.Unites[std::size_t(AClair.Longueur - 1)] <= 32) return false;
  for (int i = 0; i < AClair.Longueur; ++i)
    if (Majuscule(AClair.Unites[std::size_t(i)]) != AClair.Unites[std::size_t(i)]) return false;
  return true;
}
}  // namespace

bool TypeLoginCrypte::EstNormalise() const {
  TClair<Taille> clair;
  Dechiffrer<Taille>(FValeurCryptee, clair);
  return EstFormeLogin(clair);
}

// Logins in the form SetValeur gives compare by the system's comparison without case. A login an
// earlier program stored otherwise ("abc", " ABC") could never be typed: it is the same login only
// as the very same text, and comes after every login in the form, so that "abc" and "ABC" are two
// users of one base, never one (the opening brings "abc" to its form only when that form is free).
int TypeLoginCrypte::ComparerAvec(const TypeLoginCrypte& ALogin) const {
  if (this == &ALogin || std::memcmp(FValeurCryptee, ALogin.FValeurCryptee, Taille) == 0) return 0;
  TClair<Taille> a, b;
  Dechiffrer<Taille>(FValeurCryptee, a);
  Dechiffrer<Taille>(ALogin.FValeurCryptee, b);
  const bool formeA = EstFormeLogin(a), formeB = EstFormeLogin(b);
  if (formeA != formeB) return formeA ? -1 : 1;
  if (formeA) {
    const int c = ComparerTexteSansCasse(a.Vue(), b.Vue());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  const int c = a.Vue().compare(b.Vue(), Qt::CaseSensitive);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void TypeLoginCrypte::DepuisChaineCourte(const QByteArray& AChaineCourte) {
  const TUnitesEffacees clair = DechiffrerFormeAnsi(AChaineCourte);
  StockerLogin(clair.Unites.data(), qsizetype(clair.Unites.size()), FValeurCryptee);
}

int CleLoginSansCasse(const TypeLoginCrypte& ALogin, uint8_t* ATampon, int ACapacite) {
  TClair<TypeLoginCrypte::Taille> clair;
  Dechiffrer<TypeLoginCrypte::Taille>(ALogin.FValeurCryptee, clair);
  if (EstFormeLogin(clair)) return CleTexteSansCasse(clair.Vue(), ATampon, ACapacite);
  // A login not in the form (ComparerAvec): 2, then each unit exactly as three non-zero bytes in its
  // order, then a zero; after every key of a login in the form, which starts with 1.
  const int longueur = 1 + 3 * clair.Longueur + 1;
  if (!ATampon || ACapacite < longueur) return longueur;
  ATampon[0] = 2;
  for (int i = 0; i < clair.Longueur; ++i) {
    const char16_t u = clair.Unites[std::size_t(i)];
    ATampon[1 + 3 * i] = uint8_t(1 + (u >> 12));
    ATampon[2 + 3 * i] = uint8_t(1 + ((u >> 6) & 0x3F));
    ATampon[3 + 3 * i] = uint8_t(1 + (u & 0x3F));
  }
  ATampon[longueur - 1] = 0;
  return longueur;
}

// --- TypeMotDePasseCrypte -------------------------------------------------------------------------

QString TypeMotDePasseCrypte::GetValeur() const { return EnTexte<Taille>(FValeurCryptee); }

void TypeMotDePasseCrypte::SetValeur(QStringView AMotDePasse) {
  StockerMotDePasse(AMotDePasse.utf16(), AMotDePasse.size(), false, FValeurCryptee);
}

void TypeMotDePasseCrypte::SetValeurAvecCase(QStringView AValeur) {
  StockerMotDePasse(AValeur.utf16(), AValeur.size(), true, FValeurCryptee);
}

int TypeMotDePasseCrypte::Longueur() const {
  TClair<Taille> clair;
  Dechiffrer<Taille>(FValeurCryptee, clair);
  return clair.Longueur;
}

QString TypeMotDePasseCrypte::GetValeurHexa() const { return OctetsEnHexa(FValeurCryptee, Taille); }

void TypeMotDePasseCrypte::SetValeurHexa(const QString& AValeur) { LireHexa<Taille>(AValeur, FValeurCryptee); }

int TypeMotDePasseCrypte::ComparerAvec(const TypeMotDePasseCrypte& AMotDePasse) const {
  return ComparerCryptes<Taille>(FValeurCryptee, AMotDePasse.FValeurCryptee);
}

void TypeMotDePasseCrypte::DepuisChaineCourte(const QByteArray& AChaineCourte) {
  DepuisTableauOctets(AChaineCourte, false);
}

void TypeMotDePasseCrypte::DepuisTableauOctets(const QByteArray& AOctets, bool AAvecCase) {
  const TUnitesEffacees clair = DechiffrerFormeAnsi(AOctets);
  if (EstMarqueurSansMotDePasse(clair))
    StockerMotDePasse(nullptr, 0, AAvecCase, FValeurCryptee);
  else
    StockerMotDePasse(clair.Unites.data(), qsizetype(clair.Unites.size()), AAvecCase, FValeurCryptee);
}

// --- Declarations ---------------------------------------------------------------------------------

int TComparerLoginCrypte::ComparerLoginsCryptes(const void* A, const void* B) {
  return static_cast<const TypeLoginCrypte*>(A)->ComparerAvec(*static_cast<const TypeLoginCrypte*>(B));
}

int TComparerMotDePasseCrypte::ComparerMotDePasseCryptes(const void* A, const void* B) {
  return static_cast<const TypeMotDePasseCrypte*>(A)->ComparerAvec(*static_cast<const TypeMotDePasseCrypte*>(B));
}

const TComparerLoginCrypte ComparerLoginCrypte;
const TComparerMotDePasseCrypte ComparerMotDePasseCrypte;

namespace {
const TDeclarationAttribut AttributsLogin[] = {AttributDefaultComparer(ComparerLoginCrypte)};
const TDeclarationAttribut AttributsMotDePasse[] = {AttributDefaultComparer(ComparerMotDePasseCrypte)};
}  // namespace

const TypeInfoType TypeInfoTypeLoginCrypte{.Genre = TTypeKind::tkRecord, .Nom = "TypeLoginCrypte", .Taille = 68,
                                           .TailleMemoire = int32_t(sizeof(TypeLoginCrypte)),
                                           .Attributs = AttributsLogin, .NombreAttributs = 1};
const TypeInfoType TypeInfoTypeMotDePasseCrypte{.Genre = TTypeKind::tkRecord, .Nom = "TypeMotDePasseCrypte",
                                                .Taille = 28, .TailleMemoire = int32_t(sizeof(TypeMotDePasseCrypte)),
                                                .Attributs = AttributsMotDePasse, .NombreAttributs = 1};
