/*
 * Keeps the state of the connected user (status, kind, ident, extended ident, login), checks a
 * login and password against the users table, and answers the access level granted on a profile.
 * Passwords are compared by deciphering both carriers into buffers that are wiped afterwards,
 * zeroing everything past the first null unit and comparing with CRYPTO_memcmp.
 * TGestionUtilisateurConnecte reaches the users and assignment tables through the user-base
 * manager on each call, so a missing manager or base reads as no table. The constructor starts
 * disconnected, and Connecter and ConnecterSuperUtilisateur set every state field before looking
 * up the login.
 */
#include "utilisateur_connecte.h"

#include "brouilleur.h"
#include "gestionnaire_utilisateurs.h"
#include "tables_utilisateurs.h"

#include <openssl/crypto.h>

#include <array>

// ---- results as a peer sees them

TypeResultatReponseLogin ResultatLoginPourPair(TypeResultatReponseLogin AResultat) {
  // A peer is told MotDePasseIncorrect for an unknown login, so its answer is the same as for a
  // wrong password; other results pass unchanged.
  return AResultat == LoginInconnu ? MotDePasseIncorrect : AResultat;
}

// ---- the password comparison

namespace {

// The clear payload of a password carrier: 12 UTF-16 units after the 4-byte prefix, everything
// after the first null unit zeroed, so that two equal passwords give equal buffers whatever the
// carriers held past their end. Wiped when it goes.
struct TMotDePasseClair {
  static constexpr int Taille = TypeMotDePasseCrypte::Taille - 4;
  std::array<uint8_t, Taille> Octets{};

  explicit TMotDePasseClair(const TypeMotDePasseCrypte& AMotDePasse) {
    // Octets receives the deciphered payload of the carrier, without its 4-byte prefix.
    DecrypterTampon(AMotDePasse.FValeurCryptee, TypeMotDePasseCrypte::Taille, Octets.data(), false, Taille);
    // Branch-free: once a null unit is met, every following byte is masked to zero.
    uint8_t garder = 0xFF;
    for (int i = 0; i < Taille; i += 2) {
      // Example: the units ('a',0), (0,0), ('x',0) give nul 0, then 1, so keep goes from 0xFF to 0
      // and the third unit is zeroed; a unit is null only when both of its bytes are 0.
      const uint8_t nul = uint8_t(((Octets[std::size_t(i)] | Octets[std::size_t(i + 1)]) == 0) ? 1 : 0);
      garder &= uint8_t(nul - 1);  // 0xFF while no null unit, 0 from the first one on
      Octets[std::size_t(i)] &= garder;
      Octets[std::size_t(i + 1)] &= garder;
    }
  }
  // OPENSSL_cleanse wipes the clear bytes on destruction; copies are deleted so no unwiped clear
  // copy can exist.
  ~TMotDePasseClair() { OPENSSL_cleanse(Octets.data(), Octets.size()); }
  TMotDePasseClair(const TMotDePasseClair&) = delete;
  TMotDePasseClair& operator=(const TMotDePasseClair&) = delete;
};

}  // namespace

bool MotsDePasseEgaux(const TypeMotDePasseCrypte& AStocke, const TypeMotDePasseCrypte& ADonne) {
  const TMotDePasseClair stocke(AStocke);
  const TMotDePasseClair donne(ADonne);
  // CRYPTO_memcmp takes the same time wherever the bytes differ, and returns 0 only when all of
  // them are equal.
  return CRYPTO_memcmp(stocke.Octets.data(), donne.Octets.data(), TMotDePasseClair::Taille) == 0;
}

// ---- access decisions

std::optional<TypeGenreAutorisation> NiveauAccesUtilisateur(TXiAffectationUtilisateur* AAffectations,
                                                            uint32_t ANumeroUtilisateur, uint32_t ANumeroProfil) {
  // No assignment table, or user 0 (nobody connected), gives no level at all.
  if (!AAffectations || ANumeroUtilisateur == 0) return std::nullopt;
  return AAffectations->NiveauAutorisationAccorde(ANumeroUtilisateur, ANumeroProfil);
}

TRef<IOperationsUtilisateurConnecte> GetOperationsUtilisateurConnecte() {
  const TRef<IGestionUtilisateurConnecte> service = GetGestionUtilisateurConnecte();
  // dynamic_cast gives a null pointer when the service does not implement the operations
  // interface, so the caller receives an empty reference.
  return TRef<IOperationsUtilisateurConnecte>(dynamic_cast<IOperationsUtilisateurConnecte*>(service.get()));
}

// ---- the connected user

TGestionUtilisateurConnecte::TGestionUtilisateurConnecte(IGestionBaseUtilisateurs* AGestionBase)
    : TObjetInterfacable(true), FGestionBase(AGestionBase) {
  Deconnecter();
}

TGestionUtilisateurConnecte::~TGestionUtilisateurConnecte() = default;

TXiUtilisateur* TGestionUtilisateurConnecte::TableUtilisateurs() const {
  if (!FGestionBase) return nullptr;
  TBaseXiUtilisateurs* base = FGestionBase->GetBaseXi();
  return base ? base->GetTableUtilisateur() : nullptr;
}

TXiAffectationUtilisateur* TGestionUtilisateurConnecte::TableAffectations() const {
  if (!FGestionBase) return nullptr;
  TBaseXiUtilisateurs* base = FGestionBase->GetBaseXi();
  return base ? base->GetTableAffectationUtilisateur() : nullptr;
}

uint32_t TGestionUtilisateurConnecte::GetNumeroUtilisateur() {
  // Ident 0 means nobody, even when some article of the table carries it.
  TXiUtilisateur* table = FIdentUtilisateur != 0 ? TableUtilisateurs() : nullptr;
  return table ? table->NumeroParIdent(FIdentUtilisateur) : 0;
}

void TGestionUtilisateurConnecte::GetEtat(TypeStatutConnection& AStatut, uint8_t& AGenreUtilisateur,
                                          uint32_t& AIdentUtilisateur, uint32_t& AIdentEtendu) {
  AStatut = FStatut;
  AGenreUtilisateur = FGenreUtilisateur;
  AIdentUtilisateur = FIdentUtilisateur;
  AIdentEtendu = FIdentEtendu;
}

void TGestionUtilisateurConnecte::Connecter(TypeStatutConnection AStatut, uint8_t AGenreUtilisateur,
                                            uint32_t AIdentUtilisateur, uint32_t AIdentEtendu) {
  FStatut = AStatut;
  FGenreUtilisateur = AGenreUtilisateur;
  FIdentUtilisateur = AIdentUtilisateur;
  FIdentEtendu = AIdentEtendu;
  // The login is cleared first, so a failed lookup leaves it empty rather than holding the
  // previous user's.
  FLogin.SetValeur(u"");
  TXiUtilisateur* table = AIdentUtilisateur != 0 ? TableUtilisateurs() : nullptr;
  if (!table) return;
  const uint32_t numero = table->NumeroParIdent(AIdentUtilisateur);
  TypeUtilisateur utilisateur;
  // The stored login, freshly enciphered from its clear text.
  if (numero != 0 && table->EssayerLire(numero, utilisateur)) FLogin.SetValeur(utilisateur.LoginUtilisateur.GetValeur());
}

void TGestionUtilisateurConnecte::ConnecterSuperUtilisateur() {
  // The status is AutoriseModif even when no super user is found; the ident then stays 0.
  FStatut = AutoriseModif;
  FGenreUtilisateur = 0;
  FIdentEtendu = 0;
  FLogin.SetValeur(u"");
  FIdentUtilisateur = 0;
  TXiUtilisateur* table = TableUtilisateurs();
  TypeUtilisateur utilisateur;
  const uint32_t numero = table ? table->NumeroSuperUtilisateur() : 0;
  if (numero != 0 && table->EssayerLire(numero, utilisateur)) {
    FIdentUtilisateur = utilisateur.Ident;
    // Unlike Connecter, this copies the stored enciphered login as it is.
    FLogin = utilisateur.LoginUtilisateur;
  }
}

void TGestionUtilisateurConnecte::Deconnecter() {
  FStatut = NonAutorise;
  FGenreUtilisateur = 0;
  FIdentUtilisateur = 0;
  FIdentEtendu = 0;
  FLogin.SetValeur(u"");
}

bool TGestionUtilisateurConnecte::EstSuperUtilisateurConnecte() {
  TXiUtilisateur* table = TableUtilisateurs();
  if (!table || FIdentUtilisateur == 0) return false;
  const uint32_t numero = table->NumeroParIdent(FIdentUtilisateur);
  TypeUtilisateur utilisateur;
  // Decided from the stored record on every call, not from a cached flag.
  return numero != 0 && table->EssayerLire(numero, utilisateur) && TXiUtilisateur::EstSuperUtilisateur(utilisateur);
}

bool TGestionUtilisateurConnecte::ControlerIdentification(const TypeLoginCrypte& ALogin,
                                                          const TypeMotDePasseCrypte& AMotDePasse,
                                                          uint32_t& ANumeroUtilisateur,
                                                          TypeResultatReponseLogin& AResultat) {
  // The outputs are set first, so a missing table or an unknown login returns false with number 0
  // and LoginInconnu. A number whose article is missing returns false with that number and
  // LoginInconnu.
  ANumeroUtilisateur = 0;
  AResultat = LoginInconnu;
  TXiUtilisateur* table = TableUtilisateurs();
  if (!table) return false;
  ANumeroUtilisateur = table->RechercherParLogin(ALogin);
  if (ANumeroUtilisateur == 0) return false;
  // The stored password compared where it lies: no copy of the record (nor of its password).
  const TArticleXi_* article = table->GetArticle(ANumeroUtilisateur, 0);
  if (!article) return false;
  // The article's data is read in place as a TypeUtilisateur record.
  const auto* utilisateur = static_cast<const TypeUtilisateur*>(table->Donnees(article));
  const bool egaux = MotsDePasseEgaux(utilisateur->MotDePasse, AMotDePasse);
  AResultat = egaux ? LoginOk : MotDePasseIncorrect;
  return egaux;
}

std::optional<TypeGenreAutorisation> TGestionUtilisateurConnecte::GetNiveauAccesSurProfil(uint32_t ANumeroProfil) {
  // Only user kind 0 gets a level. When nobody is connected, GetNumeroUtilisateur gives 0, which
  // NiveauAccesUtilisateur turns into no level.
  if (FGenreUtilisateur != 0) return std::nullopt;
  return NiveauAccesUtilisateur(TableAffectations(), GetNumeroUtilisateur(), ANumeroProfil);
}
