// The identification's search of the user whose key opens a peer's envelope, against a plain
// reference: every way the key store has of trying its keys (vector AES, AES instructions, key by
// key, with and without the worker threads) gives OpenSSL's answer on tables of keys; and the
// handshake's identification finds the same user as a search that opens the whole envelope under
// each user's key one after the other, and refuses what that search refuses.

#include "poignee_main_serveur.h"

#include "aide_serveur_local.h"

#include "userbase/tests/aide_gestionnaire_utilisateurs.h"

#include "crypto.h"
#include "transaction_base.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace {

using TypeCalcul = TMagasinClesAES128::TypeCalcul;

std::vector<TypeCalcul> CalculsDisponibles() {
  std::vector<TypeCalcul> r;
  for (const TypeCalcul c : {TypeCalcul::Portable, TypeCalcul::AesNi, TypeCalcul::Avx512})
    if (TMagasinClesAES128::CalculDisponible(c)) r.push_back(c);
  return r;
}

const char* NomCalcul(TypeCalcul ACalcul) {
  switch (ACalcul) {
    case TypeCalcul::Portable: return "portable";
    case TypeCalcul::AesNi: return "AES-NI";
    case TypeCalcul::Avx512: return "AVX-512";
  }
  return "?";
}

// AES-128 of one block by OpenSSL: the oracle.
std::array<uint8_t, 16> Chiffrer(const TypeCleAES128& ACle, const uint8_t* ABloc) {
  std::array<uint8_t, 16> sortie{};
  EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
  int taille = 0;
  EXPECT_TRUE(c && EVP_EncryptInit_ex(c, EVP_aes_128_ecb(), nullptr, ACle.data(), nullptr) == 1);
  EVP_CIPHER_CTX_set_padding(c, 0);
  EXPECT_EQ(EVP_EncryptUpdate(c, sortie.data(), &taille, ABloc, 16), 1);
  EVP_CIPHER_CTX_free(c);
  return sortie;
}

TypeCleAES128 CleAleatoire() {
  TypeCleAES128 c;
  OctetsAleatoires(c.data(), 16);
  return c;
}

// The positions of the keys equal to ACle.
std::vector<uint32_t> PositionsDe(const std::vector<TypeCleAES128>& ACles, const TypeCleAES128& ACle) {
  std::vector<uint32_t> r;
  for (std::size_t i = 0; i < ACles.size(); ++i)
    if (ACles[i] == ACle) r.push_back(uint32_t(i));
  return r;
}

// Every way, with and without the workers, on tables of keys of many sizes (around the groups of
// 4 and 32 keys and the slices of the workers), the matching key first, last, in the middle,
// repeated, absent; and after keys are inserted, removed and replaced.
TEST(MagasinClesAES128, ChaqueCalculDonneLaReponseDOpenSSL) {
  uint8_t bloc[16];
  OctetsAleatoires(bloc, 16);
  for (const TypeCalcul calcul : CalculsDisponibles()) {
    for (const std::size_t nombre : {std::size_t(1), std::size_t(3), std::size_t(4), std::size_t(31), std::size_t(32),
                                      std::size_t(33), std::size_t(1037), std::size_t(10000)}) {
      for (const bool equipe : {false, true}) {
        SCOPED_TRACE(testing::Message() << NomCalcul(calcul) << ", " << nombre << " clés, équipe " << equipe);
        TMagasinClesAES128 magasin;
        ASSERT_TRUE(magasin.SetCalcul(calcul));
        magasin.SetSeuilParallele(equipe ? 1 : SIZE_MAX);
        std::vector<TypeCleAES128> cles;
        for (std::size_t i = 0; i < nombre; ++i) cles.push_back(CleAleatoire());
        // One key three times (when there is room), the others once.
        if (nombre >= 33) cles[nombre / 2] = cles[nombre - 1] = cles[0];
        for (std::size_t i = 0; i < nombre; ++i) magasin.Inserer(i, cles[i]);
        ASSERT_EQ(magasin.Nombre(), nombre);
        for (const std::size_t i : {std::size_t(0), nombre / 2, nombre - 1}) {
          const auto cible = Chiffrer(cles[i], bloc);
          EXPECT_EQ(magasin.Chercher(bloc, cible.data()), PositionsDe(cles, cles[i])) << "clé " << i;
          EXPECT_EQ(magasin.ChercherPortable(bloc, cible.data()), PositionsDe(cles, cles[i]));
        }
        // No key: nothing; the zero key (as the unused places hold) neither, unless it is there.
        const auto cibleAbsente = Chiffrer(CleAleatoire(), bloc);
        EXPECT_TRUE(magasin.Chercher(bloc, cibleAbsente.data()).empty());
        const TypeCleAES128 zero{};
        const auto cibleZero = Chiffrer(zero, bloc);
        EXPECT_TRUE(magasin.Chercher(bloc, cibleZero.data()).empty());
        magasin.Remplacer(nombre - 1, zero);
        cles[nombre - 1] = zero;
        EXPECT_EQ(magasin.Chercher(bloc, cibleZero.data()), std::vector<uint32_t>{uint32_t(nombre - 1)});

        // Changes: a key inserted in front, one removed from the middle, one replaced.
        const TypeCleAES128 nouvelle = CleAleatoire();
        magasin.Inserer(0, nouvelle);
        cles.insert(cles.begin(), nouvelle);
        if (cles.size() > 2) {
          magasin.Retirer(cles.size() / 2);
          cles.erase(cles.begin() + std::ptrdiff_t(cles.size() / 2));
        }
        magasin.Remplacer(cles.size() - 1, nouvelle);
        cles.back() = nouvelle;
        ASSERT_EQ(magasin.Nombre(), cles.size());
        for (std::size_t i = 0; i < cles.size(); ++i) ASSERT_EQ(magasin.Cle(i), cles[i]);
        const auto cibleNouvelle = Chiffrer(nouvelle, bloc);
        EXPECT_EQ(magasin.Chercher(bloc, cibleNouvelle.data()), PositionsDe(cles, nouvelle));
        const auto ciblePremiere = Chiffrer(cles[1], bloc);
        EXPECT_EQ(magasin.Chercher(bloc, ciblePremiere.data()), PositionsDe(cles, cles[1]));
      }
    }
  }
}

// Every place a key can take in the vector search: each of the four lanes of a register, each of the
// four registers of a group of sixteen keys, both halves of an answer's word, the groups that go
// through the rounds side by side (their number of groups leaving 0, 1 and 2 after the threes), the
// last places of a store whose end falls inside a group (zero keys past it), and the slices of the
// worker threads. Each way must find each key where it is, and the positions OpenSSL's key-by-key
// search finds; the zero key (as past the end) only where it was put.
TEST(MagasinClesAES128, ChaquePlaceDUneCleDansLaRecherche) {
  uint8_t bloc[16];
  OctetsAleatoires(bloc, 16);
  const TypeCleAES128 zero{};
  const auto cibleZero = Chiffrer(zero, bloc);
  // Groups of sixteen: 2 (only the two started before the main loop), 4, 6, 8, 10, 12, 14, 64 and
  // 258, which the workers share as slices of 256 and 2.
  for (const std::size_t nombre : {std::size_t(17), std::size_t(32), std::size_t(50), std::size_t(96), std::size_t(113),
                                    std::size_t(130), std::size_t(191), std::size_t(222), std::size_t(1009),
                                    std::size_t(4100)}) {
    std::vector<TypeCleAES128> cles;
    for (std::size_t i = 0; i < nombre; ++i) cles.push_back(CleAleatoire());
    // The places tried: the first 112 (every lane, register and word half of seven groups), the
    // last 48, and around the slices of the workers.
    std::set<std::size_t> places;
    for (std::size_t i = 0; i < std::min<std::size_t>(nombre, 112); ++i) places.insert(i);
    for (std::size_t i = nombre > 48 ? nombre - 48 : 0; i < nombre; ++i) places.insert(i);
    for (const std::size_t i : {std::size_t(4095), std::size_t(4096), std::size_t(4097)})
      if (i < nombre) places.insert(i);
    std::vector<std::array<uint8_t, 16>> cibles;
    for (const std::size_t i : places) cibles.push_back(Chiffrer(cles[i], bloc));
    for (const TypeCalcul calcul : CalculsDisponibles()) {
      for (const bool equipe : {false, true}) {
        SCOPED_TRACE(testing::Message() << NomCalcul(calcul) << ", " << nombre << " clés, équipe " << equipe);
        TMagasinClesAES128 magasin;
        ASSERT_TRUE(magasin.SetCalcul(calcul));
        magasin.SetSeuilParallele(equipe ? 1 : SIZE_MAX);
        for (std::size_t i = 0; i < nombre; ++i) magasin.Inserer(i, cles[i]);
        std::size_t k = 0;
        for (const std::size_t i : places) {
          const std::vector<uint32_t> trouvees = magasin.Chercher(bloc, cibles[k++].data());
          ASSERT_EQ(trouvees, std::vector<uint32_t>{uint32_t(i)}) << "clé " << i;
          // OpenSSL's answer, from the store's own keys, on a sample (key by key, it is slow).
          if (i % 7 == 0 || i + 1 == nombre) {
            EXPECT_EQ(magasin.ChercherPortable(bloc, cibles[k - 1].data()), trouvees);
          }
        }
        EXPECT_TRUE(magasin.Chercher(bloc, cibleZero.data()).empty());
        // The zero key in the last place and in one lane of every register of the first group.
        std::vector<uint32_t> placesZero;
        for (const std::size_t i : {std::size_t(0), std::size_t(5), std::size_t(10), std::size_t(15), nombre - 1})
          if (i < nombre && (placesZero.empty() || placesZero.back() < i)) {
            magasin.Remplacer(i, zero);
            placesZero.push_back(uint32_t(i));
          }
        EXPECT_EQ(magasin.Chercher(bloc, cibleZero.data()), placesZero);
        EXPECT_EQ(magasin.ChercherPortable(bloc, cibleZero.data()), placesZero);
      }
    }
  }
}

// A store keeps its keys through a change of way and through growth; an emptied store finds
// nothing.
TEST(MagasinClesAES128, ChangementDeCalculEtVidage) {
  uint8_t bloc[16];
  OctetsAleatoires(bloc, 16);
  TMagasinClesAES128 magasin;
  std::vector<TypeCleAES128> cles;
  for (std::size_t i = 0; i < 300; ++i) {
    cles.push_back(CleAleatoire());
    magasin.Inserer(i, cles.back());
  }
  const auto cible = Chiffrer(cles[123], bloc);
  for (const TypeCalcul calcul : CalculsDisponibles()) {
    ASSERT_TRUE(magasin.SetCalcul(calcul));
    EXPECT_EQ(magasin.Chercher(bloc, cible.data()), std::vector<uint32_t>{123}) << NomCalcul(calcul);
  }
  magasin.Vider();
  EXPECT_EQ(magasin.Nombre(), 0u);
  EXPECT_TRUE(magasin.Chercher(bloc, cible.data()).empty());
}

namespace {

// The AES-128 key schedule, written from the standard, as the words a processor reads from memory
// (byte 0 lowest): the 44 words of the eleven round keys.
std::array<uint32_t, 44> MotsDesTours(const TypeCleAES128& ACle) {
  const auto fois = [](uint8_t A, uint8_t B) {
    uint8_t p = 0;
    for (; B; B >>= 1) {
      if (B & 1) p ^= A;
      A = uint8_t((A << 1) ^ ((A & 0x80) ? 0x1B : 0));
    }
    return p;
  };
  const auto substitution = [&](uint8_t AOctet) {
    uint8_t inverse = 0;
    for (int y = 1; AOctet && y < 256; ++y)
      if (fois(AOctet, uint8_t(y)) == 1) inverse = uint8_t(y);
    uint8_t s = inverse, r = inverse;
    for (int i = 0; i < 4; ++i) {
      r = uint8_t((r << 1) | (r >> 7));
      s ^= r;
    }
    return uint8_t(s ^ 0x63);
  };
  std::array<std::array<uint8_t, 4>, 44> w{};
  for (int i = 0; i < 4; ++i)
    for (int o = 0; o < 4; ++o) w[i][o] = ACle[std::size_t(4 * i + o)];
  uint8_t rcon = 1;
  for (int i = 4; i < 44; ++i) {
    std::array<uint8_t, 4> t = w[i - 1];
    if (i % 4 == 0) {
      t = {uint8_t(substitution(t[1]) ^ rcon), substitution(t[2]), substitution(t[3]), substitution(t[0])};
      rcon = fois(rcon, 2);
    }
    for (int o = 0; o < 4; ++o) w[i][o] = uint8_t(w[i - 4][o] ^ t[o]);
  }
  std::array<uint32_t, 44> mots{};
  for (int i = 0; i < 44; ++i) mots[i] = uint32_t(w[i][0]) | uint32_t(w[i][1]) << 8 | uint32_t(w[i][2]) << 16 | uint32_t(w[i][3]) << 24;
  return mots;
}

constexpr std::size_t TaillePileExaminee = 512 * 1024;

// Zeroes the stack below the caller, where the next call's frames will lie.
__attribute__((noinline, no_sanitize("address"))) void EffacerPileEssai() {
  auto* zone = static_cast<uint8_t*>(__builtin_alloca(TaillePileExaminee));
  std::memset(zone, 0, TaillePileExaminee);
  __asm__ volatile("" : : "r"(zone) : "memory");
}

__attribute__((noinline)) std::vector<uint32_t> ChercherSurCeFil(const TMagasinClesAES128& AMagasin, const uint8_t* ABloc,
                                                                 const uint8_t* ACible) {
  return AMagasin.Chercher(ABloc, ACible, false);
}

// How many of the words AMots (sorted) lie, 4-byte aligned, in the stack below the caller, where the
// previous call's frames were.
__attribute__((noinline, no_sanitize("address"))) std::size_t MotsSurLaPile(const std::vector<uint32_t>& AMots) {
  auto* zone = static_cast<const uint8_t*>(__builtin_alloca(TaillePileExaminee));
  __asm__ volatile("" : : "r"(zone) : "memory");
  std::size_t trouves = 0;
  for (std::size_t i = 0; i + 4 <= TaillePileExaminee; i += 4) {
    uint32_t mot;
    std::memcpy(&mot, zone + i, 4);
    trouves += std::binary_search(AMots.begin(), AMots.end(), mot);
  }
  return trouves;
}

}  // namespace

// A search by the caller's thread leaves nothing of the keys it tried on the stack: no word of their
// round keys (the keys' own included) lies below the caller once it is over, whichever way it took.
TEST(MagasinClesAES128, RienDesClesNeResteSurLaPile) {
  // The schedule of the standard's example key ends with b6630ca6.
  const TypeCleAES128 exemple{0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                              0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
  ASSERT_EQ(MotsDesTours(exemple)[43], 0xa60c63b6u);
  uint8_t bloc[16];
  OctetsAleatoires(bloc, 16);
  std::vector<TypeCleAES128> cles;
  std::vector<uint32_t> mots;
  for (std::size_t i = 0; i < 200; ++i) {
    cles.push_back(CleAleatoire());
    for (const uint32_t m : MotsDesTours(cles.back())) mots.push_back(m);
  }
  std::sort(mots.begin(), mots.end());
  const auto cible = Chiffrer(cles[77], bloc);
  for (const TypeCalcul calcul : CalculsDisponibles()) {
    if (calcul == TypeCalcul::Portable) continue;  // OpenSSL's own
    TMagasinClesAES128 magasin;
    ASSERT_TRUE(magasin.SetCalcul(calcul));
    for (std::size_t i = 0; i < cles.size(); ++i) magasin.Inserer(i, cles[i]);
    EffacerPileEssai();
    ASSERT_EQ(ChercherSurCeFil(magasin, bloc, cible.data()), std::vector<uint32_t>{77}) << NomCalcul(calcul);
    EXPECT_EQ(MotsSurLaPile(mots), 0u) << NomCalcul(calcul);
  }
}

// ---------------------------------------------------------------------------------------------
// The identification against the plain search

class RechercheIdentification : public EnvironnementBaseUtilisateurs {
 protected:
  void SetUp() override {
    EnvironnementBaseUtilisateurs::SetUp();
    FGestion = NouveauGestionnaire();
    FGestion->Instancier();
    ASSERT_TRUE(FGestion->Ouvrir(true));
    FBase = FGestion->GetBaseXi();
    TXiUtilisateur* utilisateurs = FBase->GetTableUtilisateur();
    TRef<ITransactionBase> t;
    FBase->CreerTransaction(false, t);
    if (utilisateurs->NumeroSuperUtilisateur() == 0)
      utilisateurs->SetNumeroSuperUtilisateur(CreerUtilisateurEssai(FBase, QStringLiteral("SPR"), QStringLiteral("maitre"),
                                                                    [](TypeUtilisateur& u) { u.GenreUtilisateur = GU_SuperUtilisateur; }));
    if (utilisateurs->NumeroInvite() == 0)
      utilisateurs->SetNumeroInvite(CreerUtilisateurEssai(FBase, QStringLiteral("INV"), QString(), [](TypeUtilisateur& u) {
        u.GenreUtilisateur = GU_Invite;
        u.AdminPotentiel = false;
      }));
    t->Valider();
    FTransport = std::make_unique<TCommunicationTcpServeur>();
    FPoignee = std::make_unique<TPoigneeMainServeur>(FTransport.get(), FBase);
  }
  void TearDown() override {
    FPoignee.reset();
    FTransport.reset();
    FGestion = nullptr;
    EnvironnementBaseUtilisateurs::TearDown();
  }

  // Users "<prefix><i>" for i from 0, all with the same password, every third without AdminPotentiel.
  void CreerUtilisateurs(const QString& APrefixe, int ANombre) {
    TRef<ITransactionBase> t;
    FBase->CreerTransaction(false, t);
    for (int i = 0; i < ANombre; ++i)
      ASSERT_NE(CreerUtilisateurEssai(FBase, APrefixe + QString::number(i), QStringLiteral("commun"),
                                      [i](TypeUtilisateur& u) { u.AdminPotentiel = i % 3 != 0; }),
                0u);
    t->Valider();
    FPoignee->RechargerCles();
  }

  static QByteArray Enveloppe(const QString& ALogin, bool AServeur, const TypeMasqueCryptage& AMasque) {
    TypeLoginCrypte login, invite, vide;
    login.SetValeur(ALogin);
    invite.SetValeur(QStringLiteral("INV"));
    vide.SetValeur(QString());
    TChiffreurClientServeur c = AServeur ? TChiffreurClientServeur(invite, login) : TChiffreurClientServeur(login, vide);
    return c.Chiffrer(QByteArray(reinterpret_cast<const char*>(AMasque.data()), 16));
  }

  // The plain search: every user but the guest that the kind accepts, the whole envelope opened
  // under his key; exactly one must open it. The Ident found (0: refused) and the mask.
  uint32_t RechercheSimple(TypeGenreProcess AGenre, const QByteArray& AEnveloppe, TypeMasqueCryptage& AMasque) {
    TXiUtilisateur* utilisateurs = FBase->GetTableUtilisateur();
    const bool serveur = AGenre == GP_Serveur;
    TypeLoginCrypte invite, vide;
    invite.SetValeur(QStringLiteral("INV"));
    vide.SetValeur(QString());
    int trouves = 0;
    uint32_t ident = 0;
    for (const uint32_t numero : utilisateurs->GetNumerosArticles()) {
      if (numero == utilisateurs->NumeroInvite()) continue;
      TypeUtilisateur u;
      EXPECT_TRUE(utilisateurs->Lire(numero, &u));
      if (serveur && !u.AdminPotentiel) continue;
      TChiffreurClientServeur c =
          serveur ? TChiffreurClientServeur(invite, u.LoginUtilisateur) : TChiffreurClientServeur(u.LoginUtilisateur, vide);
      QByteArray clair;
      if (!c.TryDechiffrer(AEnveloppe, clair) || clair.size() != 16) continue;
      if (++trouves == 1) {
        ident = u.Ident;
        std::memcpy(AMasque.data(), clair.constData(), 16);
      }
    }
    return trouves == 1 ? ident : 0;
  }

  // The identification and the plain search agree: the same user (or both refuse), the same mask.
  void Comparer(TypeGenreProcess AGenre, const QString& ALogin, bool AFormeServeur, bool AAttenduTrouve) {
    SCOPED_TRACE(testing::Message() << "login " << ALogin.toStdString() << ", genre " << int(AGenre) << ", forme "
                                    << (AFormeServeur ? "serveur" : "client"));
    TypeMasqueCryptage masque{};
    OctetsAleatoires(masque.data(), 16);
    const QByteArray e = Enveloppe(ALogin, AFormeServeur, masque);
    TypeMasqueCryptage masqueSimple{};
    const uint32_t attendu = RechercheSimple(AGenre, e, masqueSimple);
    const TPoigneeMainServeur::TypeIdentite r = FPoignee->IdentifierClient(
        AGenre, 0, ML_ModeAdministratif, reinterpret_cast<const uint8_t*>(e.constData()), uint32_t(e.size()));
    EXPECT_EQ(r.Identifie, attendu != 0);
    EXPECT_EQ(r.Identifie, AAttenduTrouve);
    EXPECT_EQ(r.IdentUtilisateur, attendu);
    if (r.Identifie) {
      EXPECT_EQ(r.Masque, masque);
      EXPECT_EQ(masqueSimple, masque);
    }
  }

  // Every way of the key stores, with the workers forced on or off.
  template <class F>
  void PourChaqueCalcul(F AEssai) {
    TCacheClesIdentification& cache = FPoignee->CacheCles();
    for (const TypeCalcul calcul : CalculsDisponibles())
      for (const bool equipe : {false, true}) {
        SCOPED_TRACE(testing::Message() << NomCalcul(calcul) << ", équipe " << equipe);
        for (const bool forme : {false, true}) {
          ASSERT_TRUE(cache.Magasin(forme).SetCalcul(calcul));
          cache.Magasin(forme).SetSeuilParallele(equipe ? 1 : SIZE_MAX);
        }
        AEssai();
      }
  }

  TRef<IGestionNetBaseUtilisateurs> FGestion;
  TBaseXiUtilisateurs* FBase = nullptr;
  std::unique_ptr<TCommunicationTcpServeur> FTransport;
  std::unique_ptr<TPoigneeMainServeur> FPoignee;
};

// Table of cases: nobody, the first and the last user, users sharing a password, a login no one
// has, the guest, each form of key with the kinds that use it, the data server's filter.
TEST_F(RechercheIdentification, MemeUtilisateurQueLaRechercheSimple) {
  CreerUtilisateurs(QStringLiteral("U"), 40);
  TXiUtilisateur* utilisateurs = FBase->GetTableUtilisateur();
  const std::vector<uint32_t> numeros = utilisateurs->GetNumerosArticles();
  const QString premier = utilisateurs->GetLoginParNumero(numeros.front()).GetValeur();
  const QString dernier = utilisateurs->GetLoginParNumero(numeros.back()).GetValeur();
  ASSERT_EQ(premier, QStringLiteral("SPR"));
  ASSERT_EQ(dernier, QStringLiteral("U39"));
  PourChaqueCalcul([&] {
    for (const TypeGenreProcess genre : {GP_Client, GP_ServiceWeb}) {
      Comparer(genre, premier, false, true);
      Comparer(genre, dernier, false, true);
      // Users sharing a password: each is found under his own login.
      Comparer(genre, QStringLiteral("U7"), false, true);
      Comparer(genre, QStringLiteral("U8"), false, true);
      Comparer(genre, QStringLiteral("u9"), false, true);
      Comparer(genre, QStringLiteral("INCONNU"), false, false);
      // The guest is never a candidate.
      Comparer(genre, QStringLiteral("INV"), false, false);
      // A key of the other form opens nothing for these kinds.
      Comparer(genre, QStringLiteral("U7"), true, false);
    }
    // A data server: only users with AdminPotentiel (U0, U3, ... have none).
    Comparer(GP_Serveur, QStringLiteral("U1"), true, true);
    Comparer(GP_Serveur, dernier, true, false);
    Comparer(GP_Serveur, QStringLiteral("U3"), true, false);
    Comparer(GP_Serveur, premier, true, true);
    Comparer(GP_Serveur, QStringLiteral("INV"), true, false);
    Comparer(GP_Serveur, QStringLiteral("U1"), false, false);
  });
}

// An envelope no user's key produced, and envelopes whose last block was changed, are refused as
// the plain search refuses them.
TEST_F(RechercheIdentification, RefusCommeLaRechercheSimple) {
  CreerUtilisateurs(QStringLiteral("R"), 10);
  PourChaqueCalcul([&] {
    TypeMasqueCryptage masque{};
    OctetsAleatoires(masque.data(), 16);
    QByteArray e = Enveloppe(QStringLiteral("R4"), false, masque);
    for (const int octet : {40, 56, 71}) {
      QByteArray f = e;
      f[octet] = char(f[octet] ^ 0x01);
      TypeMasqueCryptage m{};
      EXPECT_EQ(RechercheSimple(GP_Client, f, m), 0u);
      const auto r = FPoignee->IdentifierClient(GP_Client, 0, ML_ModeAdministratif,
                                                reinterpret_cast<const uint8_t*>(f.constData()), uint32_t(f.size()));
      EXPECT_FALSE(r.Identifie) << "octet " << octet;
    }
    QByteArray aleatoire = e;
    OctetsAleatoires(reinterpret_cast<uint8_t*>(aleatoire.data()) + 40, 32);
    const auto r = FPoignee->IdentifierClient(GP_Client, 0, ML_ModeAdministratif,
                                              reinterpret_cast<const uint8_t*>(aleatoire.constData()), 72);
    EXPECT_FALSE(r.Identifie);
  });
}

// 10,000 users: users spread over the base are found, the workers taking part or not, and the cache
// follows a user renamed and one deleted.
TEST_F(RechercheIdentification, DixMilleUtilisateurs) {
  CreerUtilisateurs(QStringLiteral("M"), 10000);
  ASSERT_EQ(FPoignee->CacheCles().Nombre(), 10001);
  PourChaqueCalcul([&] {
    for (const int i : {0, 1, 4095, 4096, 5000, 9998, 9999}) Comparer(GP_Client, QStringLiteral("M%1").arg(i), false, true);
    Comparer(GP_Client, QStringLiteral("M10000"), false, false);
    Comparer(GP_Serveur, QStringLiteral("M9997"), true, true);
    Comparer(GP_Serveur, QStringLiteral("M9999"), true, false);
  });
  TXiUtilisateur* utilisateurs = FBase->GetTableUtilisateur();
  const uint32_t renomme = utilisateurs->RechercherParLogin(QStringView(u"M5000"));
  const uint32_t supprime = utilisateurs->RechercherParLogin(QStringView(u"M5001"));
  ASSERT_NE(renomme, 0u);
  ASSERT_NE(supprime, 0u);
  {
    TRef<ITransactionBase> t;
    FBase->CreerTransaction(false, t);
    TypeUtilisateur u;
    ASSERT_TRUE(utilisateurs->Lire(renomme, &u));
    u.LoginUtilisateur.SetValeur(QStringLiteral("RENOMME"));
    utilisateurs->Modifier(renomme, u);
    ASSERT_TRUE(utilisateurs->Lire(supprime, &u));
    const uint32_t identSupprime = u.Ident;
    utilisateurs->Supprimer(supprime);
    t->Valider();
    NotifierChangementUtilisateurs(utilisateurs, GM_Modification, utilisateurs->IdentParNumero(renomme), FBase);
    NotifierChangementUtilisateurs(utilisateurs, GM_Suppression, identSupprime, FBase);
  }
  PourChaqueCalcul([&] {
    Comparer(GP_Client, QStringLiteral("RENOMME"), false, true);
    Comparer(GP_Client, QStringLiteral("M5000"), false, false);
    Comparer(GP_Client, QStringLiteral("M5001"), false, false);
    Comparer(GP_Client, QStringLiteral("M5002"), false, true);
    Comparer(GP_Client, QStringLiteral("M9999"), false, true);
  });
}

}  // namespace
