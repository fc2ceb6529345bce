#include "poignee_main_serveur.h"

#include "articles_initiaux.h"
#include "commandes_utilisateurs.h"
#include "crypto.h"
#include "empreinte_compte.h"
#include "formatteur.h"
#include "liste_noire_ip.h"
#include "tables_utilisateurs.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

void PoserU32(char* ADestination, uint32_t AValeur) {
  for (int i = 0; i < 4; ++i) ADestination[i] = char((AValeur >> (8 * i)) & 0xFF);
}

uint32_t LireU32(const char* ASource) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(ASource[i])) << (8 * i);
  return v;
}

QString TexteUtf8(const char* ATexte) { return QString::fromUtf8(ATexte); }

TypeLoginCrypte LoginDe(QStringView AClair) {
  TypeLoginCrypte l;
  l.SetValeur(AClair);
  return l;
}

// The empty login and password and the guest's login, scrambled once: every step of the handshake
// clears records with them, and scrambling draws a new random prefix each time. None is a secret.
const TypeMotDePasseCrypte& MotDePasseVide() {
  static const TypeMotDePasseCrypte vide = [] {
    TypeMotDePasseCrypte m;
    m.SetValeur(QStringView());
    return m;
  }();
  return vide;
}

const TypeLoginCrypte& LoginVide() {
  static const TypeLoginCrypte vide = LoginDe(QStringView());
  return vide;
}

const TypeLoginCrypte& LoginDeLInvite() {
  static const TypeLoginCrypte invite = LoginDe(QString::fromUtf8(LoginInvite));
  return invite;
}

bool EstVide(const TypeLoginCrypte& ALogin) { return ALogin.GetValeur().isEmpty(); }

// Voids what an identification gave the peer: its logins, passwords, user and mask.
void OublierIdentification(TypeClientIP& AClient) {
  AClient.Login = LoginVide();
  AClient.MotDePasse = MotDePasseVide();
  AClient.LoginEtendu = LoginVide();
  AClient.MotDePasseEtendu = MotDePasseVide();
  AClient.IdentUtilisateur = 0;
  AClient.LoginInvite = false;
  EffacerSecret(AClient.Masque.data(), AClient.Masque.size());
}

template <size_t N>
bool ToutZero(const std::array<uint8_t, N>& AOctets) {
  uint8_t accumulateur = 0;
  for (const uint8_t o : AOctets) accumulateur |= o;
  return accumulateur == 0;
}

// A 60-character key text over the alphabet of the system's random texts (capitals, digits and
// small letters that cannot be mistaken for one another), from the thread's pool of RAND_bytes
// bytes: one byte a character, the bytes past the largest multiple of the alphabet's size drawn
// again so that every character is equally likely.
QString TexteAleatoire() {
  static constexpr char16_t Alphabet[] = u"ABCDEFHJKMNPQRSTUVWXYZ2345789abcdefhjkmnpqrstuvwxyz";
  constexpr unsigned TailleAlphabet = sizeof Alphabet / sizeof Alphabet[0] - 1;
  constexpr unsigned Limite = 256 - 256 % TailleAlphabet;
  QString r(LongueurCleSession, Qt::Uninitialized);
  QChar* sortie = r.data();
  uint8_t tirage[LongueurCleSession + 8];
  int ecrits = 0;
  while (ecrits < LongueurCleSession) {
    OctetsAleatoiresReserve(tirage, sizeof tirage);
    for (size_t i = 0; i < sizeof tirage && ecrits < LongueurCleSession; ++i)
      if (tirage[i] < Limite) sortie[ecrits++] = QChar(Alphabet[tirage[i] % TailleAlphabet]);
  }
  EffacerSecret(tirage, sizeof tirage);
  return r;
}

// Wipes the password carrier of a user record read for one operation when its scope ends.
class TEffaceurUtilisateur {
 public:
  explicit TEffaceurUtilisateur(TypeUtilisateur& AUtilisateur) : FUtilisateur(AUtilisateur) {}
  ~TEffaceurUtilisateur() {
    EffacerSecret(FUtilisateur.MotDePasse.FValeurCryptee, sizeof FUtilisateur.MotDePasse.FValeurCryptee);
  }
  TEffaceurUtilisateur(const TEffaceurUtilisateur&) = delete;
  TEffaceurUtilisateur& operator=(const TEffaceurUtilisateur&) = delete;

 private:
  TypeUtilisateur& FUtilisateur;
};

// Wipes the secrets of a connection record copied for one handler (passwords, challenge, mask, frame
// keys) when its scope ends; the transport's own record is not touched.
class TEffaceurClient {
 public:
  explicit TEffaceurClient(TypeClientIP& AClient) : FClient(AClient) {}
  ~TEffaceurClient() { FClient.EffacerSecrets(); }
  TEffaceurClient(const TEffaceurClient&) = delete;
  TEffaceurClient& operator=(const TEffaceurClient&) = delete;

 private:
  TypeClientIP& FClient;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Wire records

QByteArray TypeReponseIdentification::EnOctets() const {
  QByteArray r(Taille, '\0');
  char* d = r.data();
  d[OffsetGenreUtilisateur] = char(GenreUtilisateur);
  PoserU32(d + OffsetIdentUtilisateur, IdentUtilisateur);
  std::memcpy(d + OffsetLogin, Login.FValeurCryptee, TypeLoginCrypte::Taille);
  PoserU32(d + OffsetIdentEtendu, IdentEtendu);
  d[OffsetResultat] = char(Resultat);
  std::memcpy(d + OffsetEnveloppe, Enveloppe.data(), Enveloppe.size());
  return r;
}

bool TypeReponseIdentification::Lire(QByteArrayView AOctets, TypeReponseIdentification& AReponse) {
  if (AOctets.size() != Taille) return false;
  const char* s = AOctets.data();
  TypeReponseIdentification r;
  r.GenreUtilisateur = uint8_t(s[OffsetGenreUtilisateur]);
  r.IdentUtilisateur = LireU32(s + OffsetIdentUtilisateur);
  std::memcpy(r.Login.FValeurCryptee, s + OffsetLogin, TypeLoginCrypte::Taille);
  r.IdentEtendu = LireU32(s + OffsetIdentEtendu);
  r.Resultat = uint8_t(s[OffsetResultat]);
  std::memcpy(r.Enveloppe.data(), s + OffsetEnveloppe, r.Enveloppe.size());
  AReponse = r;
  return true;
}

QByteArray TypeReponseAuthentification::EnOctets() const {
  QByteArray r(Taille, '\0');
  char* d = r.data();
  d[OffsetResultat] = char(Resultat);
  d[OffsetGenreUtilisateur] = char(GenreUtilisateur);
  PoserU32(d + OffsetIdentUtilisateur, IdentUtilisateur);
  PoserU32(d + OffsetIdentEtendu, IdentEtendu);
  std::memcpy(d + OffsetContreChallenge, ContreChallenge.data(), ContreChallenge.size());
  CleEnClair.EcrireOctets(d + OffsetCleEnClair);
  PoserU32(d + OffsetTailleEnveloppe, TailleEnveloppe);
  std::memcpy(d + OffsetEnveloppe, Enveloppe.data(), Enveloppe.size());
  return r;
}

bool TypeReponseAuthentification::Lire(QByteArrayView AOctets, TypeReponseAuthentification& AReponse) {
  if (AOctets.size() < TailleMinimale) return false;
  const char* s = AOctets.data();
  if (LireU32(s + OffsetTailleEnveloppe) != uint32_t(TailleEnveloppe)) return false;
  TypeReponseAuthentification r;
  r.Resultat = uint8_t(s[OffsetResultat]);
  r.GenreUtilisateur = uint8_t(s[OffsetGenreUtilisateur]);
  r.IdentUtilisateur = LireU32(s + OffsetIdentUtilisateur);
  r.IdentEtendu = LireU32(s + OffsetIdentEtendu);
  std::memcpy(r.ContreChallenge.data(), s + OffsetContreChallenge, r.ContreChallenge.size());
  r.CleEnClair = TypeChaineCourte60::DepuisOctets(AOctets.sliced(OffsetCleEnClair, TypeChaineCourte60::Taille));
  std::memcpy(r.Enveloppe.data(), s + OffsetEnveloppe, r.Enveloppe.size());
  AReponse = r;
  return true;
}

QByteArray TypeDemandeLogin::EnOctets() const {
  QByteArray r(Taille, '\0');
  PoserU32(r.data(), IdentProfilServeur);
  r[4] = char(Statut);
  return r;
}

bool TypeDemandeLogin::Lire(QByteArrayView AOctets, TypeDemandeLogin& ADemande) {
  if (AOctets.size() != Taille) return false;
  ADemande.IdentProfilServeur = LireU32(AOctets.data());
  ADemande.Statut = uint8_t(AOctets[4]);
  return true;
}

std::array<uint8_t, TailleBlocDisperse> DisperserSelonMasque(const TypeMasqueCryptage& AMasque,
                                                            const std::array<uint8_t, 16>& AValeurs) {
  std::array<uint8_t, TailleBlocDisperse> bloc{};
  OctetsAleatoiresReserve(bloc.data(), bloc.size());
  for (size_t i = 0; i < AMasque.size(); ++i) bloc[AMasque[i] % TailleBlocDisperse] = AValeurs[i];
  return bloc;
}

bool VerifierDispersion(const uint8_t* ABloc, const TypeMasqueCryptage& AMasque, const std::array<uint8_t, 16>& AValeurs) {
  uint8_t difference = 0;
  for (size_t i = 0; i < AMasque.size(); ++i) difference |= uint8_t(ABloc[AMasque[i] % TailleBlocDisperse] ^ AValeurs[i]);
  return difference == 0;
}

// ---------------------------------------------------------------------------------------------
// The key cache
//
// With a right key, the envelope's last block (all padding for a 16-byte plaintext) deciphers to
// the previous block XOR sixteen 16s. AES being a permutation, the same test reads forwards: the
// last block is (previous block XOR sixteen 16s) enciphered. The key stores encipher that one block
// under every key of the form at once; the portable check deciphers the last block key by key.

namespace {

// The keys' versions are drawn from one counter for every cache of the process: what a loop worked
// out with one cache's keys never passes for the work of another cache (a handshake made again on
// the same transport) that happens to have seen as many changes.
uint64_t NouvelleVersionCles() {
  static std::atomic<uint64_t> derniere{0};
  return derniere.fetch_add(1) + 1;
}

}  // namespace

// A change of the keys, on the main thread (changes nest: the outermost one waits and counts).
class TCacheClesIdentification::TEcriture {
 public:
  explicit TEcriture(TCacheClesIdentification& ACache) : FCache(ACache) {
    if (FCache.FProfondeurEcriture++ > 0) return;
    // No other thread's search starts from now on; those under way (one a loop at most) end.
    FCache.FEcriture.store(true);
    for (int n; (n = FCache.FLecteurs.load()) != 0;) FCache.FLecteurs.wait(n);
  }
  ~TEcriture() {
    if (--FCache.FProfondeurEcriture > 0) return;
    FCache.FVersion.store(NouvelleVersionCles());
    FCache.FEcriture.store(false);
  }
  TEcriture(const TEcriture&) = delete;
  TEcriture& operator=(const TEcriture&) = delete;

 private:
  TCacheClesIdentification& FCache;
};

TCacheClesIdentification::TypeOuvertures::~TypeOuvertures() {
  for (TypeOuverture& o : Candidats) EffacerSecret(o.Masque.data(), o.Masque.size());
}

TCacheClesIdentification::TCacheClesIdentification() : FVersion(NouvelleVersionCles()) {}

TCacheClesIdentification::~TCacheClesIdentification() { Effacer(); }

void TCacheClesIdentification::Effacer() {
  const TEcriture ecriture(*this);
  FEntrees.clear();
  FNumeroParIdent.clear();
  FServeur.Vider();
  FClient.Vider();
}

TypeCleAES128 TCacheClesIdentification::CleFormeUn(const QString& ALogin, const QString& ALoginEtendu) {
  QString texte = TChiffreurClientServeur::TexteIdentifiants(ALogin, ALoginEtendu);
  QByteArray octets = texte.toUtf8();
  TypeCleAES128 cle{};
  unsigned int taille = 0;
  if (EVP_Digest(octets.constData(), size_t(octets.size()), cle.data(), &taille, EVP_md5(), nullptr) != 1 ||
      taille != cle.size()) {
    EffacerSecret(texte);
    EffacerSecret(octets);
    throw EExceptionChiffrement(LireChaine(Chiffrement_RS_EchecChiffrement));
  }
  EffacerSecret(texte);
  EffacerSecret(octets);
  return cle;
}

bool TCacheClesIdentification::CalculerEntree(TXiUtilisateur* ATable, uint32_t ANumero, TypeEntree& AEntree,
                                              TypeCleAES128& ACleServeur, TypeCleAES128& ACleClient) const {
  if (!ATable || ANumero == 0 || ANumero == ATable->NumeroInvite()) return false;
  TypeUtilisateur u;
  const TEffaceurUtilisateur effaceur(u);
  if (!ATable->Lire(ANumero, &u)) return false;
  QString login = u.LoginUtilisateur.GetValeur();
  AEntree.Numero = ANumero;
  AEntree.Ident = u.Ident;
  AEntree.AdminPotentiel = u.AdminPotentiel;
  ACleServeur = CleFormeUn(TexteUtf8(LoginInvite), login);
  ACleClient = CleFormeUn(login, QString());
  EffacerSecret(login);
  return true;
}

bool TCacheClesIdentification::ChargeDepuis(const TXiUtilisateur* ATable) const {
  return ATable == FTable && (!ATable || ATable->Instance() == FInstanceTable);
}

void TCacheClesIdentification::Charger(TXiUtilisateur* ATable) {
  const TEcriture ecriture(*this);
  Effacer();
  FTable = ATable;
  FInstanceTable = ATable ? ATable->Instance() : 0;
  if (!ATable) return;
  // Article numbers come in increasing order: each entry goes at the end.
  const auto numeros = ATable->GetNumerosArticles();
  FEntrees.reserve(numeros.size());
  FNumeroParIdent.reserve(numeros.size());
  FServeur.Reserver(numeros.size());
  FClient.Reserver(numeros.size());
  TypeCleAES128 serveur{}, client{};
  for (const uint32_t numero : numeros) {
    TypeEntree e;
    if (!CalculerEntree(ATable, numero, e, serveur, client)) continue;
    auto position = std::lower_bound(FEntrees.begin(), FEntrees.end(), e.Numero,
                                     [](const TypeEntree& A, uint32_t N) { return A.Numero < N; });
    const size_t indice = size_t(position - FEntrees.begin());
    FEntrees.insert(position, e);
    FServeur.Inserer(indice, serveur);
    FClient.Inserer(indice, client);
    FNumeroParIdent[e.Ident] = e.Numero;
  }
  EffacerSecret(serveur.data(), serveur.size());
  EffacerSecret(client.data(), client.size());
}

size_t TCacheClesIdentification::Position(uint32_t ANumero) const {
  return size_t(std::lower_bound(FEntrees.begin(), FEntrees.end(), ANumero,
                                 [](const TypeEntree& A, uint32_t N) { return A.Numero < N; }) -
                FEntrees.begin());
}

void TCacheClesIdentification::MettreAJour(TXiUtilisateur* ATable, TypeGenreModif AGenre, uint32_t AIdent) {
  const TEcriture ecriture(*this);
  if (!ChargeDepuis(ATable)) {
    Charger(ATable);
    return;
  }
  if (!ATable) return;
  // The entry of that Ident goes first: a deletion ends there, a change is derived again.
  if (const auto trouve = FNumeroParIdent.find(AIdent); trouve != FNumeroParIdent.end()) {
    const size_t i = Position(trouve->second);
    FNumeroParIdent.erase(trouve);
    if (i < FEntrees.size() && FEntrees[i].Ident == AIdent) {
      FEntrees.erase(FEntrees.begin() + std::ptrdiff_t(i));
      FServeur.Retirer(i);
      FClient.Retirer(i);
    }
  }
  if (AGenre == GM_Suppression) return;
  const uint32_t numero = ATable->NumeroParIdent(AIdent);
  TypeEntree e;
  TypeCleAES128 serveur{}, client{};
  if (CalculerEntree(ATable, numero, e, serveur, client)) {
    const size_t indice = Position(e.Numero);
    if (indice < FEntrees.size() && FEntrees[indice].Numero == e.Numero) {
      // Another Ident under the same number: its keys give way.
      FNumeroParIdent.erase(FEntrees[indice].Ident);
      FEntrees[indice] = e;
      FServeur.Remplacer(indice, serveur);
      FClient.Remplacer(indice, client);
    } else {
      FEntrees.insert(FEntrees.begin() + std::ptrdiff_t(indice), e);
      FServeur.Inserer(indice, serveur);
      FClient.Inserer(indice, client);
    }
    FNumeroParIdent[e.Ident] = e.Numero;
  }
  EffacerSecret(serveur.data(), serveur.size());
  EffacerSecret(client.data(), client.size());
}

const TCacheClesIdentification::TypeEntree* TCacheClesIdentification::Chercher(uint32_t ANumero) const {
  const size_t i = Position(ANumero);
  return i < FEntrees.size() && FEntrees[i].Numero == ANumero ? &FEntrees[i] : nullptr;
}

namespace {

// The positions of the keys of a store that leave the last block of a 72-byte envelope (a 16-byte
// plaintext fills one block; the second and last block is all padding) with a full block of padding.
std::vector<uint32_t> PositionsCandidates(const TMagasinClesAES128& AMagasin, const uint8_t* AEnveloppe, bool AEquipe) {
  const uint8_t* precedent = AEnveloppe + TChiffreurClientServeur::TailleEntete;
  const uint8_t* dernier = precedent + 16;
  uint8_t bloc[16];
  for (int i = 0; i < 16; ++i) bloc[i] = uint8_t(precedent[i] ^ 16);
  return AMagasin.Chercher(bloc, dernier, AEquipe);
}

}  // namespace

std::vector<uint32_t> TCacheClesIdentification::CandidatsPossibles(const uint8_t* AEnveloppe, bool AFormeServeur,
                                                                   bool AEquipe) const {
  const std::vector<uint32_t> positions = PositionsCandidates(AFormeServeur ? FServeur : FClient, AEnveloppe, AEquipe);
  std::vector<uint32_t> candidats;
  candidats.reserve(positions.size());
  for (const uint32_t p : positions) candidats.push_back(FEntrees[p].Numero);
  return candidats;
}

bool TCacheClesIdentification::OuvrirDepuisAutreFil(const uint8_t* AEnveloppe, bool AFormeServeur,
                                                    TypeOuvertures& AOuvertures) const {
  // Counted as reading before the change flag is read: a change either sees this search and waits
  // for it, or is seen here and no search is made (both sides sequentially consistent).
  FLecteurs.fetch_add(1);
  struct TSortie {
    const TCacheClesIdentification& Cache;
    ~TSortie() {
      if (Cache.FLecteurs.fetch_sub(1) == 1 && Cache.FEcriture.load()) Cache.FLecteurs.notify_all();
    }
  } sortie{*this};
  if (FEcriture.load()) return false;
  AOuvertures.Version = FVersion.load();
  AOuvertures.FormeServeur = AFormeServeur;
  std::memcpy(AOuvertures.Enveloppe.data(), AEnveloppe, AOuvertures.Enveloppe.size());
  AOuvertures.Candidats.clear();
  const TMagasinClesAES128& magasin = AFormeServeur ? FServeur : FClient;
  // Every candidate is opened whole, as the main thread would: how many there are is all the
  // time tells.
  for (const uint32_t p : PositionsCandidates(magasin, AEnveloppe, false)) {
    TypeCleAES128 cle = magasin.Cle(p);
    TypeOuverture ouverture;
    ouverture.Numero = FEntrees[p].Numero;
    bool ouverte = false;
    try {
      TChiffreurClientServeur chiffreur(cle);
      ouverte = chiffreur.TryDechiffrer(AEnveloppe, qint64(AOuvertures.Enveloppe.size()), ouverture.Masque.data(),
                                        TailleMasque);
    } catch (...) {
      EffacerSecret(cle.data(), cle.size());
      throw;
    }
    EffacerSecret(cle.data(), cle.size());
    if (ouverte) AOuvertures.Candidats.push_back(ouverture);
    EffacerSecret(ouverture.Masque.data(), ouverture.Masque.size());
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// The connection loops' work

uint32_t TPretraiteurIdentification::Indice(const TypeClientIP& AClient) {
  if (AClient.NbEchecsConnexionConsecutifs >= NbMaxEchecsConnexionConsecutifs) return 0;
  switch (AClient.GenreClient) {
    case GP_Serveur:
    case GP_ServeurHttp:
    case GP_Relais: return IndiceFormeServeur;
    case GP_Client:
    case GP_ServiceWeb: return IndiceFormeClient;
    default: return 0;
  }
}

bool TPretraiteurIdentification::Concerne(uint32_t AOrdreID, uint32_t AIndice) const {
  return AOrdreID == CM_DEMANDER_IDENTIFICATION && (AIndice == IndiceFormeClient || AIndice == IndiceFormeServeur);
}

std::shared_ptr<const TPretraitement> TPretraiteurIdentification::Pretraiter(uint32_t AOrdreID, const QByteArray& ADonnees,
                                                                             uint32_t AIndice) {
  if (!Concerne(AOrdreID, AIndice) || !FCache || !FActif.load(std::memory_order_relaxed)) return nullptr;
  // The administrative mode and a 16-byte plaintext (a 72-byte envelope) only: the other modes
  // go to the owner's hook, and other envelopes are refused before any search.
  constexpr qsizetype TailleEnveloppe = 72;
  if (ADonnees.size() != 1 + TailleEnveloppe || uint8_t(ADonnees[0]) != ML_ModeAdministratif) return nullptr;
  const auto* enveloppe = reinterpret_cast<const uint8_t*>(ADonnees.constData()) + 1;
  if (TChiffreurClientServeur::TailleClaire(enveloppe, TailleEnveloppe) != TailleMasque) return nullptr;
  auto resultat = std::make_shared<TypeResultat>();
  if (!FCache->OuvrirDepuisAutreFil(enveloppe, AIndice == IndiceFormeServeur, resultat->Ouvertures)) return nullptr;
  return resultat;
}

std::vector<uint32_t> TCacheClesIdentification::CandidatsPossiblesPortable(const uint8_t* AEnveloppe,
                                                                           bool AFormeServeur) const {
  std::vector<uint32_t> candidats;
  // A 16-byte plaintext fills one block; the second and last block is all padding: sixteen 16s.
  const uint8_t* precedent = AEnveloppe + TChiffreurClientServeur::TailleEntete;
  const uint8_t* dernier = precedent + 16;
  EVP_CIPHER_CTX* contexte = EVP_CIPHER_CTX_new();
  if (!contexte) throw EExceptionChiffrement(LireChaine(Chiffrement_RS_EchecChiffrement));
  if (EVP_DecryptInit_ex(contexte, EVP_aes_128_ecb(), nullptr, nullptr, nullptr) != 1) {
    EVP_CIPHER_CTX_free(contexte);
    throw EExceptionChiffrement(LireChaine(Chiffrement_RS_EchecChiffrement));
  }
  EVP_CIPHER_CTX_set_padding(contexte, 0);
  const TMagasinClesAES128& magasin = AFormeServeur ? FServeur : FClient;
  uint8_t bloc[32];
  for (size_t i = 0; i < FEntrees.size(); ++i) {
    TypeCleAES128 cle = magasin.Cle(i);
    int taille = 0;
    const bool ok = EVP_DecryptInit_ex(contexte, nullptr, nullptr, cle.data(), nullptr) == 1 &&
                    EVP_DecryptUpdate(contexte, bloc, &taille, dernier, 16) == 1 && taille == 16;
    EffacerSecret(cle.data(), cle.size());
    if (!ok) continue;
    uint8_t difference = 0;
    for (int o = 0; o < 16; ++o) difference |= uint8_t((bloc[o] ^ precedent[o]) ^ 16);
    if (difference == 0) candidats.push_back(FEntrees[i].Numero);
  }
  EffacerSecret(bloc, sizeof bloc);
  EVP_CIPHER_CTX_free(contexte);
  return candidats;
}

// ---------------------------------------------------------------------------------------------
// The handshake

TPoigneeMainServeur::TypeIdentite::TypeIdentite()
    : Login(LoginVide()),
      MotDePasse(MotDePasseVide()),
      LoginEtendu(LoginVide()),
      MotDePasseEtendu(MotDePasseVide()) {}

TPoigneeMainServeur::TypeIdentite::~TypeIdentite() {
  EffacerSecret(MotDePasse.FValeurCryptee, sizeof MotDePasse.FValeurCryptee);
  EffacerSecret(MotDePasseEtendu.FValeurCryptee, sizeof MotDePasseEtendu.FValeurCryptee);
  EffacerSecret(Masque.data(), Masque.size());
}

TPoigneeMainServeur::TPoigneeMainServeur(TCommunicationTcpServeur* ATransport, TBaseXiUtilisateurs* ABase)
    : FTransport(ATransport), FBase(ABase) {
  FAbonnement = AbonnerChangementUtilisateurs(
      [this](TypeGenreModif AGenre, uint32_t AIdent, TXiUtilisateur* ATable) {
        SurChangementUtilisateur(AGenre, AIdent, ATable);
      });
  // What a connection kept goes (wiped) with its record. The hook may outlive this object (a
  // transport it no longer owns): it then does nothing.
  FJeton = std::make_shared<TPoigneeMainServeur*>(this);
  FTransport->SurEnregistrementSupprime = [jeton = std::weak_ptr<TPoigneeMainServeur*>(FJeton)](int32_t AIdent) {
    if (const std::shared_ptr<TPoigneeMainServeur*> poignee = jeton.lock()) (*poignee)->FEtats.erase(AIdent);
  };
  RechargerCles();
  // The identification's search goes to the connection loops.
  FPretraiteur = std::make_shared<TPretraiteurIdentification>(FCache);
  FTransport->SetPretraiteur(FPretraiteur, &TPretraiteurIdentification::Indice);
}

// ---------------------------------------------------------------------------------------------
// What a connection's handshake keeps

struct TPoigneeMainServeur::TypeEtatPoignee {
  // The four carriers the cipher was made from (their bytes), and the cipher.
  std::array<uint8_t, 2 * (TypeLoginCrypte::Taille + TypeMotDePasseCrypte::Taille)> Identifiants{};
  std::unique_ptr<TChiffreurClientServeur> Chiffreur;
  // The user (Ident) the last identification found, and whether that identification still holds:
  // a change of that user (a new login or password, a deletion) voids it, and with it the
  // authentication and any login that follows it, until the peer identifies again.
  uint32_t UtilisateurIdentifie = 0;
  bool IdentificationValable = false;
  // Whether the last identification found the user by this server's own search of the users'
  // keys; then the digests of the login and password its authentication proved (empty otherwise).
  bool IdentifieParLaBase = false;
  QByteArray PreuveLogin;
  QByteArray PreuveMotDePasse;

  void OublierPreuve() {
    EffacerSecret(PreuveLogin);
    EffacerSecret(PreuveMotDePasse);
    PreuveLogin.clear();
    PreuveMotDePasse.clear();
  }
  ~TypeEtatPoignee() {
    EffacerSecret(Identifiants.data(), Identifiants.size());
    OublierPreuve();
  }
};

namespace {

void CopierIdentifiants(uint8_t* ADestination, const TypeLoginCrypte& ALogin, const TypeMotDePasseCrypte& AMotDePasse,
                        const TypeLoginCrypte& ALoginEtendu, const TypeMotDePasseCrypte& AMotDePasseEtendu) {
  std::memcpy(ADestination, ALogin.FValeurCryptee, TypeLoginCrypte::Taille);
  ADestination += TypeLoginCrypte::Taille;
  std::memcpy(ADestination, AMotDePasse.FValeurCryptee, TypeMotDePasseCrypte::Taille);
  ADestination += TypeMotDePasseCrypte::Taille;
  std::memcpy(ADestination, ALoginEtendu.FValeurCryptee, TypeLoginCrypte::Taille);
  ADestination += TypeLoginCrypte::Taille;
  std::memcpy(ADestination, AMotDePasseEtendu.FValeurCryptee, TypeMotDePasseCrypte::Taille);
}

}  // namespace

TPoigneeMainServeur::TypeEtatPoignee& TPoigneeMainServeur::Etat(int32_t AIdent) {
  std::unique_ptr<TypeEtatPoignee>& etat = FEtats[AIdent];
  if (!etat) {
    etat = std::make_unique<TypeEtatPoignee>();
    // States are dropped with their records; one made for a record that went meanwhile (a
    // handler's hook that closed its connection) is dropped once the map has doubled.
    if (FEtats.size() > 2 * FEtatsApresElagage + 64) ElaguerEtats();
  }
  return *FEtats[AIdent];
}

void TPoigneeMainServeur::ElaguerEtats() {
  for (auto it = FEtats.begin(); it != FEtats.end();) {
    if (FTransport->ConnexionExiste(it->first)) ++it;
    else it = FEtats.erase(it);
  }
  FEtatsApresElagage = FEtats.size();
}

TChiffreurClientServeur& TPoigneeMainServeur::ChiffreurIdentifiants(int32_t AIdent, const TypeLoginCrypte& ALogin,
                                                                    const TypeMotDePasseCrypte& AMotDePasse,
                                                                    const TypeLoginCrypte& ALoginEtendu,
                                                                    const TypeMotDePasseCrypte& AMotDePasseEtendu) {
  TypeEtatPoignee& etat = Etat(AIdent);
  std::array<uint8_t, sizeof(TypeEtatPoignee::Identifiants)> identifiants;
  CopierIdentifiants(identifiants.data(), ALogin, AMotDePasse, ALoginEtendu, AMotDePasseEtendu);
  if (!etat.Chiffreur || identifiants != etat.Identifiants) {
    etat.Chiffreur.reset();
    etat.Chiffreur = std::make_unique<TChiffreurClientServeur>(ALogin, AMotDePasse, ALoginEtendu, AMotDePasseEtendu);
    etat.Identifiants = identifiants;
  }
  EffacerSecret(identifiants.data(), identifiants.size());
  return *etat.Chiffreur;
}

void TPoigneeMainServeur::OublierChiffreur(int32_t AIdent) {
  const auto trouve = FEtats.find(AIdent);
  if (trouve == FEtats.end()) return;
  trouve->second->Chiffreur.reset();
  EffacerSecret(trouve->second->Identifiants.data(), trouve->second->Identifiants.size());
}

bool TPoigneeMainServeur::IdentificationTient(int32_t AIdent) {
  // Another base voids every identification (Cache).
  Cache();
  const auto etat = FEtats.find(AIdent);
  return etat != FEtats.end() && etat->second->IdentificationValable;
}

bool TPoigneeMainServeur::PreuveTient(int32_t AIdent, const TypeClientIP& AClient) {
  const auto etat = FEtats.find(AIdent);
  if (etat == FEtats.end() || etat->second->PreuveLogin.isEmpty()) return true;
  TXiUtilisateur* table = TableUtilisateurs();
  const uint32_t numero = table && AClient.IdentUtilisateur != 0 ? table->NumeroParIdent(AClient.IdentUtilisateur) : 0;
  TypeUtilisateur u;
  const TEffaceurUtilisateur effaceur(u);
  if (numero == 0 || !table->EssayerLire(numero, u)) return false;
  return EmpreinteIdentifiant(u.LoginUtilisateur.GetValeur()) == etat->second->PreuveLogin &&
         EmpreinteIdentifiant(u.MotDePasse.GetValeur()) == etat->second->PreuveMotDePasse;
}

uint32_t NumeroUtilisateurDuLogin(const TypeClientIP& AClient, TXiUtilisateur* ATable) {
  if (!ATable) return 0;
  if (AClient.LoginInvite) return ATable->NumeroInvite();
  return AClient.IdentUtilisateur != 0 ? ATable->NumeroParIdent(AClient.IdentUtilisateur) : 0;
}

TPoigneeMainServeur::~TPoigneeMainServeur() {
  FAbonnement.Terminer();
  // The transport may be gone already (it does not own this object): the pre-treater it may
  // still hold stops working for nobody, without the transport being touched.
  FPretraiteur->Desactiver();
}

bool TPoigneeMainServeur::Declarer() {
  bool ok = true;
  ok &= FTransport->DeclarerOrdre(CM_DEMANDER_IDENTIFICATION, QStringLiteral("CM_DEMANDER_IDENTIFICATION"), 1, 501,
                                  [this](const sockaddr_in& A, const TypeInfosEchange& I, uint32_t O, const void* P,
                                         uint32_t T) { return TraiterDemandeIdentification(A, I, O, P, T); });
  ok &= FTransport->DeclarerOrdre(CM_DEMANDER_AUTHENTIFICATION, QStringLiteral("CM_DEMANDER_AUTHENTIFICATION"), 0, 800,
                                  [this](const sockaddr_in& A, const TypeInfosEchange& I, uint32_t O, const void* P,
                                         uint32_t T) { return TraiterDemandeAuthentification(A, I, O, P, T); });
  ok &= FTransport->DeclarerOrdre(CM_DEMANDER_LOGIN, QStringLiteral("CM_DEMANDER_LOGIN"), 8, 8,
                                  [this](const sockaddr_in& A, const TypeInfosEchange& I, uint32_t O, const void* P,
                                         uint32_t T) { return TraiterDemandeLogin(A, I, O, P, T); });
  ok &= FTransport->DeclarerOrdre(CM_ANNULER_LOGIN, QStringLiteral("CM_ANNULER_LOGIN"), 0, 0,
                                  [this](const sockaddr_in& A, const TypeInfosEchange& I, uint32_t O, const void* P,
                                         uint32_t T) { return TraiterAnnulationLogin(A, I, O, P, T); });
  return ok;
}

TXiUtilisateur* TPoigneeMainServeur::TableUtilisateurs() const {
  return FBase ? FBase->GetTableUtilisateur() : GetTableUtilisateur();
}
TXiAffectationUtilisateur* TPoigneeMainServeur::TableAffectations() const {
  return FBase ? FBase->GetTableAffectationUtilisateur() : GetTableAffectationUtilisateur();
}
TXiProfilServeur* TPoigneeMainServeur::TableProfils() const {
  return FBase ? FBase->GetTableProfilServeur() : GetTableProfilServeur();
}
TClassBlackListageClientServeur* TPoigneeMainServeur::BlackListe() const { return FTransport->GetBlackListe(); }

void TPoigneeMainServeur::RechargerCles() { FCache->Charger(TableUtilisateurs()); }

const TCacheClesIdentification& TPoigneeMainServeur::Cache() {
  if (!FCache->ChargeDepuis(TableUtilisateurs())) {
    RechargerCles();
    // Another base: an identification made with the former one is void, and a login may name
    // another user, or none.
    for (auto& [ident, etat] : FEtats) {
      etat->IdentificationValable = false;
      etat->Chiffreur.reset();
      EffacerSecret(etat->Identifiants.data(), etat->Identifiants.size());
    }
  }
  return *FCache;
}

void TPoigneeMainServeur::SurChangementUtilisateur(TypeGenreModif AGenre, uint32_t AIdent, TXiUtilisateur* ATable) {
  TXiUtilisateur* table = TableUtilisateurs();
  // Announcements of another base (a copy in the same process) do not concern this cache.
  if (ATable && ATable != table) return;
  FCache->MettreAJour(table, AGenre, AIdent);
  // An identification of that user was made with what it no longer is: neither its authentication
  // nor a login may follow it.
  for (auto& [ident, etat] : FEtats) {
    if (!etat->IdentificationValable || (AIdent != 0 && etat->UtilisateurIdentifie != AIdent)) continue;
    etat->IdentificationValable = false;
    etat->Chiffreur.reset();
    EffacerSecret(etat->Identifiants.data(), etat->Identifiants.size());
  }
}

void TPoigneeMainServeur::EnregistrerEvenement(const QString& AEvenement, const sockaddr_in& AAdresse,
                                               const QString& AMachine, bool AEchec, const QString& ARaison) {
  if (TClassBlackListageClientServeur* liste = BlackListe())
    liste->EnregistrerResultatEvenement(AEvenement, ntohl(AAdresse.sin_addr.s_addr), AMachine, AEchec, ARaison,
                                        TypeTransportEvenement::Tcp);
}

void TPoigneeMainServeur::EnregistrerEvenementPair(const QString& AEvenement, const TypeClientIP& AClient, bool AEchec,
                                                   const QString& ARaison) {
  if (AClient.EstDirect()) {
    EnregistrerEvenement(AEvenement, AClient.Adresse, AClient.Host, AEchec, ARaison);
    return;
  }
  // A carried peer's guesses are its carrier's: they count against the carrier's address (and the
  // address the carrier announced for the peer, when the carrier is trusted to tell it). Only the
  // failures: a carrier earns nothing back from the peers it carries.
  if (!AEchec) return;
  uint32_t article = 0;
  TypeClientIP racine;
  const TEffaceurClient effaceur(racine);
  if (!FTransport->LireClientRacine(AClient.IdentConnexion, article, racine)) return;
  EnregistrerEvenement(AEvenement, racine.Adresse, racine.Host, AEchec, ARaison);
  const bool racineDeConfiance =
      racine.Authentifie && racine.EstLogue() &&
      EstPairDeConfiance(FBase, MasqueGenreProcessUtilisateurs(racine.GenreClient), racine.GenreUtilisateur,
                         racine.IdentUtilisateur);
  if (racineDeConfiance && AClient.Adresse.sin_addr.s_addr != 0 &&
      AClient.Adresse.sin_addr.s_addr != racine.Adresse.sin_addr.s_addr)
    EnregistrerEvenement(AEvenement, AClient.Adresse, AClient.Host, AEchec, ARaison);
}

TPoigneeMainServeur::TypeIdentite TPoigneeMainServeur::IdentifierClient(
    TypeGenreProcess AGenreClient, uint32_t AIdentProfilServeur, TypeModeDeLogin AMode, const uint8_t* AEnveloppe,
    uint32_t ATaille, const TCacheClesIdentification::TypeOuvertures* AOuvertures) {
  TypeIdentite r;
  // Raises for size fields that contradict each other; the mask is exactly 16 bytes.
  if (TChiffreurClientServeur::TailleApresDechiffrement(AEnveloppe, ATaille) != TailleMasque) return r;
  TXiUtilisateur* utilisateurs = TableUtilisateurs();
  if (!utilisateurs) return r;

  // The kinds' candidates and key forms.
  bool formeServeur = false;
  std::function<bool(const TCacheClesIdentification::TypeEntree&)> filtre;
  switch (AGenreClient) {
    case GP_Serveur:
      if (AMode != ML_ModeAdministratif) return r;
      formeServeur = true;
      filtre = [](const TCacheClesIdentification::TypeEntree& E) { return E.AdminPotentiel; };
      break;
    case GP_ServeurHttp:
    case GP_Relais: {
      if (AMode != ML_ModeAdministratif) return r;
      formeServeur = true;
      if (AIdentProfilServeur != 0) {
        TXiProfilServeur* profils = TableProfils();
        TXiAffectationUtilisateur* affectations = TableAffectations();
        const uint32_t profil = profils ? profils->NumeroParIdent(AIdentProfilServeur) : 0;
        if (profil == 0) {
          // A profile that no longer resolves has no administrators of its own; the super user
          // is one of every profile.
          filtre = [spr = utilisateurs->NumeroSuperUtilisateur()](const TCacheClesIdentification::TypeEntree& E) {
            return E.Numero == spr;
          };
        } else {
          if (!affectations) return r;
          filtre = [affectations, profil](const TCacheClesIdentification::TypeEntree& E) {
            return affectations->EstAdministrateurDuProfil(E.Numero, profil);
          };
        }
      } else {
        filtre = [](const TCacheClesIdentification::TypeEntree& E) { return E.AdminPotentiel; };
      }
      break;
    }
    case GP_Client:
      if (AMode != ML_ModeAdministratif) {
        if (!SurIdentifierClientEtendu) return r;
        const uint32_t invite = utilisateurs->NumeroInvite();
        TypeIdentite e;
        e.Login = utilisateurs->GetLoginParNumero(invite);
        e.IdentUtilisateur = invite ? utilisateurs->IdentParNumero(invite) : 0;
        e.GenreUtilisateur = 0;
        e.MotDePasse = MotDePasseVide();
        e.MotDePasseEtendu = MotDePasseVide();
        const auto hook = SurIdentifierClientEtendu;
        if (!hook(AEnveloppe, ATaille, e.Masque, AMode, e.Login, e.GenreUtilisateur, e.IdentUtilisateur, e.LoginEtendu,
                  e.MotDePasseEtendu, e.IdentEtendu, e.StrIdentiteClient))
          return r;
        e.Identifie = true;
        // The guest, unless the hook named another account.
        e.LoginInvite = invite != 0 && e.IdentUtilisateur == utilisateurs->IdentParNumero(invite);
        return e;
      }
      filtre = [](const TCacheClesIdentification::TypeEntree&) { return true; };
      break;
    case GP_ServiceWeb:
      if (AMode != ML_ModeAdministratif) return r;
      filtre = [](const TCacheClesIdentification::TypeEntree&) { return true; };
      break;
    default:
      return r;
  }

  // Exactly one candidate must open the envelope; a wrong key seldom survives the padding test,
  // and the full opening (digest included) decides.
  const TypeLoginCrypte& loginInvite = LoginDeLInvite();
  const TypeLoginCrypte& loginVide = LoginVide();
  const uint32_t invite = utilisateurs->NumeroInvite();
  uint32_t trouve = 0;
  int nbTrouves = 0;
  TypeMasqueCryptage masque{};
  const TCacheClesIdentification& cache = Cache();
  // What a connection loop opened, when it searched these keys in this form for this envelope.
  const bool ouvertes = AOuvertures && AOuvertures->Version == cache.Version() &&
                        AOuvertures->FormeServeur == formeServeur && ATaille == AOuvertures->Enveloppe.size() &&
                        std::memcmp(AOuvertures->Enveloppe.data(), AEnveloppe, ATaille) == 0;
  if (ouvertes) {
    for (const TCacheClesIdentification::TypeOuverture& o : AOuvertures->Candidats) {
      if (o.Numero == invite) continue;
      const TCacheClesIdentification::TypeEntree* entree = cache.Chercher(o.Numero);
      if (!entree || !filtre(*entree) || !utilisateurs->ArticleExiste(o.Numero)) continue;
      if (++nbTrouves == 1) {
        trouve = o.Numero;
        masque = o.Masque;
      }
    }
  } else {
    for (const uint32_t numero : cache.CandidatsPossibles(AEnveloppe, formeServeur)) {
      if (numero == invite) continue;
      const TCacheClesIdentification::TypeEntree* entree = cache.Chercher(numero);
      if (!entree || !filtre(*entree)) continue;
      TypeUtilisateur u;
      const TEffaceurUtilisateur effaceur(u);
      if (!utilisateurs->Lire(numero, &u)) continue;
      TChiffreurClientServeur chiffreur = formeServeur ? TChiffreurClientServeur(loginInvite, u.LoginUtilisateur)
                                                       : TChiffreurClientServeur(u.LoginUtilisateur, loginVide);
      TypeMasqueCryptage clair{};
      if (!chiffreur.TryDechiffrer(AEnveloppe, ATaille, clair.data(), TailleMasque)) continue;
      // Every candidate is opened, a second success included: how many there are is all the time
      // tells.
      if (++nbTrouves == 1) {
        trouve = numero;
        masque = clair;
      }
      EffacerSecret(clair.data(), clair.size());
    }
  }
  if (nbTrouves != 1) {
    EffacerSecret(masque.data(), masque.size());
    return r;
  }

  TypeUtilisateur u;
  const TEffaceurUtilisateur effaceur(u);
  if (!utilisateurs->Lire(trouve, &u)) return r;
  r.Identifie = true;
  r.ParLaBase = true;
  r.GenreUtilisateur = 0;
  r.IdentEtendu = 0;
  r.IdentUtilisateur = u.Ident;
  r.StrIdentiteClient = TXiUtilisateur::NomAffichage(u) + QStringLiteral(" (") + u.LoginUtilisateur.GetValeur() + QLatin1Char(')');
  if (formeServeur) {
    r.LoginInvite = true;
    r.Login = loginInvite;
    r.MotDePasse = MotDePasseVide();
    r.LoginEtendu = u.LoginUtilisateur;
    r.MotDePasseEtendu = u.MotDePasse;
  } else {
    r.Login = u.LoginUtilisateur;
    r.MotDePasse = u.MotDePasse;
    r.LoginEtendu = loginVide;
    r.MotDePasseEtendu = MotDePasseVide();
  }
  r.Masque = masque;
  EffacerSecret(masque.data(), masque.size());
  return r;
}

bool TPoigneeMainServeur::TraiterDemandeIdentification(const sockaddr_in& AAdresseDistant,
                                                       const TypeInfosEchange& AInfosEchange, uint32_t /*AOrdreId*/,
                                                       const void* AParametre, uint32_t ATaille) {
  const int32_t ident = AInfosEchange.IdentConnexion;
  uint32_t article = 0;
  TypeClientIP client;
  const TEffaceurClient effaceur(client);
  if (!FTransport->LireClient(ident, article, client)) {
    EnregistrerEvenement(TexteUtf8(EvenementIdentification), AAdresseDistant, QString(), true,
                         QStringLiteral("Connexion perdue (?) lors de l'identification"));
    return true;
  }
  if (ATaille < 1) return true;
  const auto* octets = static_cast<const uint8_t*>(AParametre);

  TypeIdentite identite;
  try {
    const auto* pretraitement = dynamic_cast<const TPretraiteurIdentification::TypeResultat*>(FTransport->PretraitementCourant());
    if (client.NbEchecsConnexionConsecutifs < NbMaxEchecsConnexionConsecutifs)
      identite = IdentifierClient(client.GenreClient, client.IdentProfilServeur, TypeModeDeLogin(octets[0]), octets + 1,
                                  ATaille - 1, pretraitement ? &pretraitement->Ouvertures : nullptr);
  } catch (const EExceptionChiffrement&) {
    // Contradictory size fields: no answer.
    return false;
  }

  // A hook may have re-entered: the record again.
  if (!FTransport->LireClient(ident, article, client)) return true;
  // Identifying needs only a login, not its password: the connection counts against the account's
  // caps once its authentication has proven the password, never before (until then, only against
  // its address), so that whoever knows a login cannot hold the account's slots.
  // A new identification starts the connection over: whatever it was logged in as no longer holds.
  client.Authentifie = false;
  client.Statut = NonAutorise;
  client.GenreBaseDemandee = GBD_Nul;
  client.StrBaseDemandee.clear();
  if (identite.Identifie) {
    // The kind it identified as is the kind it keeps.
    client.GenreFixe = true;
    client.ModeDeLogin = TypeModeDeLogin(octets[0]);
    client.Login = identite.Login;
    client.MotDePasse = identite.MotDePasse;
    client.GenreUtilisateur = identite.GenreUtilisateur;
    client.IdentUtilisateur = identite.IdentUtilisateur;
    client.LoginInvite = identite.LoginInvite;
    client.LoginEtendu = identite.LoginEtendu;
    client.MotDePasseEtendu = identite.MotDePasseEtendu;
    client.Masque = identite.Masque;
    client.IdentEtendu = identite.IdentEtendu;
    client.StrIdentiteClient = identite.StrIdentiteClient;
  } else {
    // Nothing of an earlier identification stays usable.
    OublierIdentification(client);
  }
  EnregistrerEvenementPair(TexteUtf8(EvenementIdentification), client, !identite.Identifie,
                           TexteUtf8(EvenementIdentification));
  if (!identite.Identifie && client.NbEchecsConnexionConsecutifs < NbMaxEchecsConnexionConsecutifs)
    ++client.NbEchecsConnexionConsecutifs;

  // The challenge: kept only for an identified peer (a refused one has nothing to answer).
  TypeChallenge challenge{};
  OctetsAleatoiresReserve(challenge.data(), challenge.size());
  if (identite.Identifie) client.Challenge = challenge;
  else EffacerSecret(client.Challenge.data(), client.Challenge.size());
  FTransport->ModifierClient(article, client);

  TypeReponseIdentification reponse;
  reponse.GenreUtilisateur = identite.GenreUtilisateur;
  reponse.IdentUtilisateur = identite.IdentUtilisateur;
  if (!client.EstDirect()) reponse.Login = identite.Login;
  else std::memset(reponse.Login.FValeurCryptee, 0, sizeof reponse.Login.FValeurCryptee);
  reponse.IdentEtendu = identite.IdentEtendu;
  reponse.Resultat = identite.Identifie ? ResultatIdentificationOk : ResultatIdentificationRefusee;
  // The credentials' cipher is kept: the authentication opens with it and seals its answer.
  ChiffreurIdentifiants(ident, identite.Login, identite.MotDePasse, identite.LoginEtendu, identite.MotDePasseEtendu)
      .Chiffrer(challenge.data(), TailleChallenge, reponse.Enveloppe.data(), qint64(reponse.Enveloppe.size()));
  {
    TypeEtatPoignee& etat = Etat(ident);
    etat.UtilisateurIdentifie = identite.Identifie ? identite.IdentUtilisateur : 0;
    etat.IdentificationValable = identite.Identifie;
    etat.IdentifieParLaBase = identite.Identifie && identite.ParLaBase;
    etat.OublierPreuve();
  }
  EffacerSecret(challenge.data(), challenge.size());
  EffacerSecret(identite.Masque.data(), identite.Masque.size());
  FTransport->EnvoyerReponseIdentification(ident, reponse.EnOctets());
  return true;
}

bool TPoigneeMainServeur::TraiterDemandeAuthentification(const sockaddr_in& AAdresseDistant,
                                                         const TypeInfosEchange& AInfosEchange, uint32_t /*AOrdreId*/,
                                                         const void* AParametre, uint32_t ATaille) {
  const int32_t ident = AInfosEchange.IdentConnexion;
  uint32_t article = 0;
  TypeClientIP client;
  const TEffaceurClient effaceur(client);
  if (!FTransport->LireClient(ident, article, client)) {
    uint32_t articleDirect = 0;
    TypeClientIP direct;
    const TEffaceurClient effaceurDirect(direct);
    if (FTransport->LireClientParAdresse(AAdresseDistant, articleDirect, direct) && direct.EstDirect())
      EnregistrerEvenement(TexteUtf8(EvenementAuthentification), AAdresseDistant, direct.Host, true,
                           QStringLiteral("cas bizarre ..."));
    return true;
  }
  const auto* enveloppe = static_cast<const uint8_t*>(AParametre);
  qint64 tailleClaire = 0;
  try {
    tailleClaire = TChiffreurClientServeur::TailleApresDechiffrement(enveloppe, ATaille);
  } catch (const EExceptionChiffrement&) {
    return false;
  }
  if (tailleClaire != TailleClairAuthentification) {
    EnregistrerEvenementPair(TexteUtf8(EvenementEchangeDonnees), client, true,
                             QString::fromUtf8("Taille erronée des paramètres d'authentification"));
    return true;
  }

  // Only a live identification can be answered: its credentials and an unspent challenge,
  // and no change of its user (nor of the base) since.
  Cache();
  const auto etat = FEtats.find(ident);
  const bool identifie = !EstVide(client.Login) && !ToutZero(client.Challenge) && etat != FEtats.end() &&
                         etat->second->IdentificationValable;
  std::array<uint8_t, TailleClairAuthentification> clair{};
  // The credentials' cipher (kept since the identification) opens the request and, on success,
  // seals the answer.
  TChiffreurClientServeur* chiffreur = nullptr;
  if (identifie) {
    chiffreur = &ChiffreurIdentifiants(ident, client.Login, client.MotDePasse, client.LoginEtendu, client.MotDePasseEtendu);
    if (!chiffreur->TryDechiffrer(enveloppe, ATaille, clair.data(), TailleClairAuthentification)) clair.fill(0);
  }
  bool reussi = identifie && VerifierDispersion(clair.data(), client.Masque, client.Challenge);
  // The session key goes in clear to an intermediary only over its own encrypted frames.
  bool cleEnClair = false;
  if (reussi && !client.EstDirect()) {
    uint32_t articleRacine = 0;
    TypeClientIP racine;
    const TEffaceurClient effaceurRacine(racine);
    cleEnClair = FTransport->LireClientRacine(ident, articleRacine, racine) &&
                 racine.InfosFluxDonnees.Format[IndiceFluxEnvoi].Genre == FormatFluxChiffre;
    reussi = cleEnClair;
  }

  // The password is proven: from now on the connection counts against its account, whose cap of
  // connections not logged in is checked before the success is answered. A peer past it is
  // refused and its identification voided (its credentials were right: it counts as no failure).
  if (reussi && !FTransport->AdmettreCompte(ident, client.IdentUtilisateur, false)) {
    OublierChiffreur(ident);
    EffacerSecret(clair.data(), clair.size());
    if (etat != FEtats.end()) etat->second->IdentificationValable = false;
    OublierIdentification(client);
    EffacerSecret(client.Challenge.data(), client.Challenge.size());
    FTransport->ModifierClient(article, client);
    TypeReponseAuthentification refus;
    refus.Resultat = ResultatAuthentificationRefusee;
    refus.CleEnClair = TexteAleatoire();
    FTransport->EnvoyerReponseAuthentification(ident, refus.EnOctets());
    return true;
  }

  TypeReponseAuthentification reponse;
  if (!reussi) {
    // The challenge is spent either way: its cipher is no longer wanted.
    OublierChiffreur(ident);
    EffacerSecret(clair.data(), clair.size());
    ++client.NbEchecsConnexionConsecutifs;
    FTransport->ModifierClient(article, client);
    EnregistrerEvenementPair(TexteUtf8(EvenementAuthentification), client, true, TexteUtf8(EvenementAuthentification));
    reponse.Resultat = ResultatAuthentificationRefusee;
    reponse.CleEnClair = TexteAleatoire();
    FTransport->EnvoyerReponseAuthentification(ident, reponse.EnOctets());
    return true;
  }

  // What it proved, for a user found by the key search (the hook's identities are the hook's own):
  // its login stands only while his record holds it.
  if (client.GenreUtilisateur == 0 && client.IdentUtilisateur != 0 && etat != FEtats.end() &&
      etat->second->IdentifieParLaBase) {
    TypeEtatPoignee& preuve = *etat->second;
    preuve.PreuveLogin = EmpreinteIdentifiant((client.LoginInvite ? client.LoginEtendu : client.Login).GetValeur());
    preuve.PreuveMotDePasse =
        EmpreinteIdentifiant((client.LoginInvite ? client.MotDePasseEtendu : client.MotDePasse).GetValeur());
  }
  std::array<uint8_t, 16> contreChallenge{};
  std::memcpy(contreChallenge.data(), clair.data() + TailleBlocDisperse, contreChallenge.size());
  EffacerSecret(clair.data(), clair.size());
  QString cle = TexteAleatoire();
  reponse.Resultat = ResultatAuthentificationOk;
  reponse.GenreUtilisateur = client.GenreUtilisateur;
  reponse.IdentUtilisateur = client.IdentUtilisateur;
  reponse.IdentEtendu = client.IdentEtendu;
  reponse.ContreChallenge = DisperserSelonMasque(client.Masque, contreChallenge);
  EffacerSecret(contreChallenge.data(), contreChallenge.size());
  if (cleEnClair) reponse.CleEnClair = cle;
  else reponse.CleEnClair = TexteAleatoire();
  {
    TypeChaineCourte60 cleCourte;
    cleCourte = cle;
    char octets[TypeChaineCourte60::Taille];
    cleCourte.EcrireOctets(octets);
    chiffreur->Chiffrer(octets, TypeChaineCourte60::Taille, reponse.Enveloppe.data(), qint64(reponse.Enveloppe.size()));
    EffacerSecret(octets, sizeof octets);
    EffacerSecret(&cleCourte, sizeof cleCourte);
  }
  OublierChiffreur(ident);
  if (client.EstDirect() && client.PointsBlackListageConnexionARecuperer) {
    EnregistrerEvenement(TexteUtf8(EvenementAuthentification), client.Adresse, client.Host, false,
                         QStringLiteral("Authetification"));
    client.PointsBlackListageConnexionARecuperer = false;
  }
  client.NbEchecsConnexionConsecutifs = 0;
  // The challenge is spent.
  EffacerSecret(client.Challenge.data(), client.Challenge.size());
  FTransport->ModifierClient(article, client);

  // The answer leaves in clear; every later frame is encrypted.
  FTransport->EnvoyerReponseAuthentification(ident, reponse.EnOctets());
  EffacerSecret(&reponse.CleEnClair, sizeof reponse.CleEnClair);
  if (FTransport->LireClient(ident, article, client)) {
    for (TypeFormatFlux& format : client.InfosFluxDonnees.Format) {
      format.Genre = FormatFluxChiffre;
      format.Cle = cle;
    }
    client.Authentifie = true;
    client.MotDePasse = MotDePasseVide();
    client.MotDePasseEtendu = MotDePasseVide();
    EffacerSecret(client.Masque.data(), client.Masque.size());
    EffacerSecret(client.Challenge.data(), client.Challenge.size());
    FTransport->ModifierClient(article, client);
  }
  EffacerSecret(cle);
  return true;
}

void TPoigneeMainServeur::DeciderLogin(TypeClientIP& AClient, uint32_t AIdentProfil, uint8_t AStatutDemande,
                                       TypeStatutConnection& AStatut, TypeResultatReponseLogin& AResultat) {
  AResultat = LoginOk;
  const auto refuser = [&](TypeResultatReponseLogin ACode) {
    AStatut = NonAutorise;
    AResultat = ACode;
  };
  if (AStatutDemande < DemandeModif) return refuser(UtilisateurDejaLogue);
  if (AStatutDemande >= NombreStatutsConnection) return refuser(ConnexionRefusee);
  const bool automatique = AStatutDemande == DemandeAutomatique;
  TypeStatutConnection s = automatique ? DemandeModif : TypeStatutConnection(AStatutDemande);
  AStatut = s;

  // The users of the base as it is now (another base voids what connections kept).
  Cache();
  TXiUtilisateur* utilisateurs = TableUtilisateurs();
  // Who the connection is was settled at its identification, by numbers: the guest's login form,
  // and the account it proved. A login's text may name another user by now, and is never looked
  // up again.
  const bool estInvite = AClient.LoginInvite;
  if (estInvite && s != DemandeModifRestreinte && s != DemandeInvite) {
    EnregistrerEvenementPair(TexteUtf8(EvenementIdentification), AClient, true,
                             QString::fromUtf8("Login en tant qu'invité"));
    return refuser(MotDePasseIncorrect);
  }

  TXiAffectationUtilisateur* affectations = TableAffectations();
  if (!utilisateurs || !affectations) return refuser(LoginInconnu);
  // A server kind's guest request is its account's (the extended login of its key form; a client form
  // has none); any other request is the user its login names.
  const bool parCompteEtendu = s == DemandeInvite && AClient.GenreClient != GP_Client;
  uint32_t numero = 0;
  if (!parCompteEtendu) numero = NumeroUtilisateurDuLogin(AClient, utilisateurs);
  else if (estInvite && AClient.IdentUtilisateur != 0) numero = utilisateurs->NumeroParIdent(AClient.IdentUtilisateur);
  TypeUtilisateur u;
  const TEffaceurUtilisateur effaceur(u);
  if (numero == 0 || !utilisateurs->Lire(numero, &u)) return refuser(LoginInconnu);

  if (s == DemandeInvite) {
    if (EstGenreServeur(AClient.GenreClient) || AClient.GenreClient == GP_ServiceWeb) {
      if (!u.AdminPotentiel) return refuser(GroupeInconnu);
    }
  } else if (s == DemandeModif || s == DemandeModifRestreinte || s == DemandeConsult) {
    std::optional<TypeGenreAutorisation> niveau;
    if (AIdentProfil != 0) {
      TXiProfilServeur* profils = TableProfils();
      const uint32_t profil = profils ? profils->NumeroParIdent(AIdentProfil) : 0;
      if (profil == 0) return refuser(GroupeInconnu);
      niveau = affectations->NiveauAutorisationAccorde(numero, profil);
      if (!niveau) return refuser(GroupeInconnu);
      if (*niveau == GA_ModifRestreinte) s = DemandeModifRestreinte;
      else if (*niveau == GA_Consult && automatique) s = DemandeConsult;
    }
    AClient.GenreBaseDemandee = GBD_Nul;
    AClient.StrBaseDemandee.clear();
    if (s == DemandeModif) {
      if (!niveau) {
        AStatut = AutoriseModif;
      } else if (*niveau == GA_Consult) {
        // A web service works with the rights of its planning like anyone.
        if (AClient.GenreClient == GP_ServiceWeb) AStatut = AutoriseConsult;
        else return refuser(MotDePasseIncorrect);
      } else {
        AStatut = AutoriseModif;
      }
    } else if (s == DemandeModifRestreinte) {
      TypeResultatReponseLogin code = ConnexionRefusee;
      const auto hook = SurVerifierAccesRestreint;
      if (u.GenreUtilisateur == GU_Invite && hook && hook(AClient.GenreProduit, AClient.IdentEtendu, AClient.LoginEtendu, code))
        AStatut = AutoriseModifRestreinte;
      else
        return refuser(ConnexionRefusee);
    } else {
      // Consultation: any authorisation on the planning, or no planning at all.
      AStatut = AutoriseConsult;
    }
  }

  if (s == DemandeInvite) {
    if (!estInvite) {
      AStatut = DemandeInvite;
    } else {
      TypeResultatReponseLogin code = LoginOk;
      bool autorise = false;
      bool genreConnu = true;
      switch (AClient.GenreClient) {
        case GP_Serveur:
          autorise = SurVerifierAccesServeur ? SurVerifierAccesServeur(AClient.IdentEtendu, code) : true;
          break;
        case GP_Client:
          autorise = SurVerifierAccesEtendu
                         ? SurVerifierAccesEtendu(AClient.GenreProduit, AClient.IdentEtendu, AClient.LoginEtendu, code)
                         : true;
          break;
        case GP_ServeurHttp:
        case GP_ServiceWeb:
          autorise = SurVerifierAccesServeurHttp ? SurVerifierAccesServeurHttp(AClient.IdentEtendu, code) : true;
          break;
        case GP_Relais:
          autorise = SurVerifierAccesRelais ? SurVerifierAccesRelais(AClient.IdentEtendu, code) : true;
          break;
        default:
          genreConnu = false;
          break;
      }
      if (genreConnu && autorise) {
        AStatut = AutoriseModif;
        AResultat = LoginOk;
      } else {
        // A refusal always says so, whatever code the hook left.
        return refuser(code == LoginOk ? ConnexionRefusee : code);
      }
    }
  }
  // DemandeAdmin, and NonAutorise asked as such, keep their value: not logged in.
}

bool TPoigneeMainServeur::TraiterDemandeLogin(const sockaddr_in& /*AAdresseDistant*/,
                                              const TypeInfosEchange& AInfosEchange, uint32_t /*AOrdreId*/,
                                              const void* AParametre, uint32_t ATaille) {
  const int32_t ident = AInfosEchange.IdentConnexion;
  uint32_t article = 0;
  TypeClientIP client;
  const TEffaceurClient effaceur(client);
  if (!FTransport->LireClient(ident, article, client)) return true;
  TypeDemandeLogin demande;
  if (!TypeDemandeLogin::Lire(QByteArrayView(static_cast<const char*>(AParametre), qsizetype(ATaille)), demande))
    return true;

  TypeStatutConnection statut = NonAutorise;
  TypeResultatReponseLogin resultat = ConnexionRefusee;
  if (client.Authentifie && (!IdentificationTient(ident) || !PreuveTient(ident, client))) {
    // Its user changed (login, password, record) or went, or the base was replaced, since it
    // identified, or his record holds another login or password than it proved (written, not yet
    // committed): what it proved no longer holds. It is told as for a wrong password, and must
    // identify and authenticate again (its frames stay enciphered with the key it holds until then).
    OublierIdentification(client);
    client.Authentifie = false;
    client.Statut = NonAutorise;
    client.GenreBaseDemandee = GBD_Nul;
    client.StrBaseDemandee.clear();
    FTransport->ModifierClient(article, client);
    FTransport->EnvoyerReponseLogin(ident, NonAutorise, MotDePasseIncorrect);
    return true;
  }
  // A connection that has not authenticated itself is refused here, whoever would decide.
  if (client.Authentifie && SurTransmettreLogin) {
    TypeDemandeLogin transmise;
    transmise.IdentProfilServeur = IdentProfilServeurPropre;
    transmise.Statut = demande.Statut;
    const auto hook = SurTransmettreLogin;
    if (hook(client.IdentConnexionServeur, transmise.EnOctets())) return true;
    if (!FTransport->LireClient(ident, article, client)) return true;
  }
  if (client.Authentifie) {
    // A logged-in connection first takes the requested status.
    if (client.EstLogue() && demande.Statut >= DemandeModif && demande.Statut < NombreStatutsConnection) {
      client.Statut = TypeStatutConnection(demande.Statut == DemandeAutomatique ? uint8_t(DemandeModif) : demande.Statut);
      FTransport->ModifierClient(article, client);
    }
    DeciderLogin(client, demande.IdentProfilServeur, demande.Statut, statut, resultat);
    const TypeGenreBaseDemandee genreBase = client.GenreBaseDemandee;
    const QString strBase = client.StrBaseDemandee;
    if (statut < DemandeModif && InterventionAutoriseLogin)
      InterventionAutoriseLogin->AutoriseLogin(client.GenreClient, client.GenreUtilisateur, statut, resultat);
    // Hooks may have re-entered.
    if (!FTransport->LireClient(ident, article, client)) return true;
    client.GenreBaseDemandee = genreBase;
    client.StrBaseDemandee = strBase;
  }
  // The account's cap of logged-in connections is checked before anything is answered: a peer past
  // it is refused, never told it is logged in and cut afterwards.
  if (statut < DemandeModif && !FTransport->AdmettreCompte(ident, client.IdentUtilisateur, true)) {
    statut = NonAutorise;
    resultat = ConnexionRefusee;
  }
  client.Statut = statut;
  if (statut >= DemandeModif) client.Login = LoginVide();
  if (statut < DemandeModif && client.GenreClient == GP_Relais) client.GenreBaseDemandee = GBD_BasePubliee;
  FTransport->ModifierClient(article, client);
  FTransport->EnvoyerReponseLogin(ident, statut, ResultatLoginPourPair(resultat));
  return true;
}

bool TPoigneeMainServeur::TraiterAnnulationLogin(const sockaddr_in& /*AAdresseDistant*/,
                                                 const TypeInfosEchange& AInfosEchange, uint32_t /*AOrdreId*/,
                                                 const void* /*AParametre*/, uint32_t /*ATaille*/) {
  uint32_t article = 0;
  TypeClientIP client;
  if (!FTransport->LireClient(AInfosEchange.IdentConnexion, article, client)) return true;
  client.EffacerSecrets();
  client.Login = LoginVide();
  client.MotDePasse = MotDePasseVide();
  client.LoginEtendu = LoginVide();
  client.MotDePasseEtendu = MotDePasseVide();
  client.Statut = NonAutorise;
  client.EnService = false;
  client.GenreBaseDemandee = GBD_Nul;
  client.StrBaseDemandee.clear();
  InitialiserInfosFlux(client.InfosFluxDonnees);
  client.Authentifie = false;
  // Nobody is identified any more: the connection no longer counts against the account.
  client.IdentUtilisateur = 0;
  client.LoginInvite = false;
  FTransport->ModifierClient(article, client);
  const auto etat = FEtats.find(AInfosEchange.IdentConnexion);
  if (etat != FEtats.end()) {
    etat->second->IdentificationValable = false;
    etat->second->UtilisateurIdentifie = 0;
  }
  return true;
}
