#include "tables_utilisateurs.h"

#include "format.h"
#include "gestionnaire_utilisateurs.h"

#include <algorithm>
#include <exception>

namespace {

constexpr uint32_t DelaiDeconnexionParDefaut = 900;  // seconds

TypeLoginCrypte LoginVide() {
  TypeLoginCrypte login;
  login.SetValeur(u"");
  return login;
}

}  // namespace

uint32_t TraduireNumeroParIdent(const TXiClientServeur_* ASource, TXiClientServeur_* ADestination, uint32_t ANumero) {
  if (ANumero == 0 || !ASource || !ADestination) return 0;
  const uint32_t ident = ASource->IdentParNumero(ANumero);
  return ident == 0 ? 0 : ADestination->NumeroParIdent(ident);
}

// ---------------------------------------------------------------------------------------------
// Online-service accounts

TXiTessaly_Base::TXiTessaly_Base() : TXiSynchronisable<TypeTessaly>(&TypeInfoTypeTessaly) {
  IndexEtat = DeclarerIndex(false, {QStringLiteral("Etat")});
}

void TXiTessaly_Base::InitialiserArticle(TypeTessaly& ADonnees) {
  ADonnees = TypeTessaly{};
  ADonnees.Etat = ETS_DemandeCreation;
  ADonnees.Synchronise = true;
}

// ---------------------------------------------------------------------------------------------
// Users

TXiUtilisateur::TXiUtilisateur(TXiTessaly* ATessaly, uint8_t AMode)
    : TXiSynchronisable<TypeUtilisateur>(&TypeInfoTypeUtilisateur), FTessaly(ATessaly), FMode(AMode) {
  IndexLogin = DeclarerIndex(true, {QStringLiteral("LoginUtilisateur")});
  IndexNomPrenom = DeclarerIndex(true, {QStringLiteral("Nom"), QStringLiteral("Prenom")});
  IndexGenre = DeclarerIndex(false, {QStringLiteral("GenreUtilisateur")});
  IndexNumeroTessaly = DeclarerIndex(false, {QStringLiteral("NumeroTessaly")});
  IndexIdentifiantCAS = DeclarerIndex(false, {QStringLiteral("IdentifiantCAS")});
}

void TXiUtilisateur::InitialiserArticle(TypeUtilisateur& ADonnees) {
  ADonnees = TypeUtilisateur{};
  ADonnees.GenreUtilisateur = GU_Standard;
  ADonnees.LoginUtilisateur.SetValeur(u"");
  ADonnees.MotDePasse.SetValeur(u"");
  ADonnees.AdminPotentiel = true;
  ADonnees.MDPModifiable = false;
  ADonnees.Synchronise = true;
}

void TXiUtilisateur::DeclarerReferences() {
  if (FTessaly) DeclarerReference(QStringLiteral("NumeroTessaly"), FTessaly, true);
}

bool TXiUtilisateur::EstAdminPotentiel(uint32_t ANumero) const {
  TypeUtilisateur utilisateur;
  return EssayerLire(ANumero, utilisateur) && utilisateur.AdminPotentiel;
}

uint32_t TXiUtilisateur::RechercherParLogin(const TypeLoginCrypte& ALogin) {
  TypeUtilisateur cle;
  cle.LoginUtilisateur = ALogin;
  return IndexLogin->Rechercher(&cle, 0);
}

uint32_t TXiUtilisateur::RechercherParLogin(QStringView ALoginClair) {
  TypeLoginCrypte login;
  login.SetValeur(ALoginClair);
  return RechercherParLogin(login);
}

TypeLoginCrypte TXiUtilisateur::GetLoginParNumero(uint32_t ANumero) const {
  TypeUtilisateur utilisateur;
  if (!EssayerLire(ANumero, utilisateur)) return LoginVide();
  return utilisateur.LoginUtilisateur;
}

TypeLoginCrypte TXiUtilisateur::GetLoginParIdent(uint32_t AIdent) {
  const uint32_t numero = AIdent == 0 ? 0 : NumeroParIdent(AIdent);
  return numero == 0 ? LoginVide() : GetLoginParNumero(numero);
}

QString TXiUtilisateur::GetNomAffichage(uint32_t ANumero) const {
  TypeUtilisateur utilisateur;
  if (!EssayerLire(ANumero, utilisateur)) return {};
  if (!utilisateur.Nom.isEmpty())
    return Format(u"%s %s %s", utilisateur.Civilite, utilisateur.Nom, utilisateur.Prenom);
  return utilisateur.LoginUtilisateur.GetValeur();
}

void TXiUtilisateur::SetNumeroSuperUtilisateur(uint32_t ANumero) {
  Materialiser();
  FNumeroSuperUtilisateur = ANumero;
}

void TXiUtilisateur::SetNumeroInvite(uint32_t ANumero) {
  Materialiser();
  FNumeroInvite = ANumero;
}

void TXiUtilisateur::Proteger(uint32_t ANumero) {
  Materialiser();
  FArticlesProteges.Add(ANumero);
}

bool TXiUtilisateur::EstModifiable(uint32_t ANumero) {
  return !FArticlesProteges.Contains(ANumero) && TXiSynchronisable<TypeUtilisateur>::EstModifiable(ANumero);
}

bool TXiUtilisateur::EstSupprimable(uint32_t ANumero) {
  return !FArticlesProteges.Contains(ANumero) && TXiSynchronisable<TypeUtilisateur>::EstSupprimable(ANumero);
}

bool TXiUtilisateur::SupprimerArticle(uint32_t ANumero) {
  if (!TXiSynchronisable<TypeUtilisateur>::SupprimerArticle(ANumero)) return false;
  // The next user created may take the freed number: it must not inherit the role. The level was
  // materialised by the delete, so a rollback restores the role with the article.
  Materialiser();
  if (FNumeroSuperUtilisateur == ANumero) FNumeroSuperUtilisateur = 0;
  if (FNumeroInvite == ANumero) FNumeroInvite = 0;
  FArticlesProteges.Remove(ANumero);
  return true;
}

void TXiUtilisateur::Vider() {
  TXiSynchronisable<TypeUtilisateur>::Vider();
  FNumeroSuperUtilisateur = 0;
  FNumeroInvite = 0;
  FArticlesProteges.Clear();
}

std::unique_ptr<TEtatXi> TXiUtilisateur::CreerEtat() const {
  auto etat = std::make_unique<TEtatXiUtilisateur>();
  etat->FTransaction = FTransaction;
  etat->FNbTransactionsEnAttente = FNbTransactionsEnAttente;
  etat->FNombreArticles = FNombreArticles;
  etat->FDernierIdent = DernierIdent();
  etat->FNumeroSuperUtilisateur = FNumeroSuperUtilisateur;
  etat->FNumeroInvite = FNumeroInvite;
  etat->FArticlesProteges = FArticlesProteges;
  return etat;
}

void TXiUtilisateur::Assigner(const TEtatXi& AEtat) {
  TXiSynchronisable<TypeUtilisateur>::Assigner(AEtat);
  if (const auto* etat = dynamic_cast<const TEtatXiUtilisateur*>(&AEtat)) {
    FNumeroSuperUtilisateur = etat->FNumeroSuperUtilisateur;
    FNumeroInvite = etat->FNumeroInvite;
    FArticlesProteges = etat->FArticlesProteges;
  }
}

bool TXiUtilisateur::TraduireReferences(TypeUtilisateur& ADonnees, TXiSynchronisable<TypeUtilisateur>& AAutre) {
  auto& autre = static_cast<TXiUtilisateur&>(AAutre);
  ADonnees.NumeroTessaly = TraduireNumeroParIdent(autre.FTessaly, FTessaly, ADonnees.NumeroTessaly);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Groups

TXiGroupeUtilisateurs::TXiGroupeUtilisateurs(TXiTessaly* ATessaly, uint8_t AMode)
    : TXiSynchronisable<TypeGroupeUtilisateurs>(&TypeInfoTypeGroupeUtilisateurs), FTessaly(ATessaly), FMode(AMode) {
  IndexNom = DeclarerIndex(true, {QStringLiteral("Nom")});
  IndexAutorisations = DeclarerIndex(false, {QStringLiteral("Autorisations")});
  IndexNumeroTessaly = DeclarerIndex(false, {QStringLiteral("NumeroTessaly")});
}

void TXiGroupeUtilisateurs::InitialiserArticle(TypeGroupeUtilisateurs& ADonnees) {
  ADonnees = TypeGroupeUtilisateurs{};
  ADonnees.Autorisations = GA_Modif;
  ADonnees.DelaiDeconnexion = DelaiDeconnexionParDefaut;
  ADonnees.Synchronise = true;
}

void TXiGroupeUtilisateurs::DeclarerReferences() {
  if (FTessaly) DeclarerReference(QStringLiteral("NumeroTessaly"), FTessaly, true);
}

bool TXiGroupeUtilisateurs::EstGroupeAdmin(uint32_t ANumero) const {
  TypeGroupeUtilisateurs groupe;
  Lire(ANumero, groupe);
  return groupe.Autorisations == GA_Admin;
}

uint32_t TXiGroupeUtilisateurs::RechercherParNom(const QString& ANom) {
  TypeGroupeUtilisateurs cle;
  cle.Nom = ANom;
  return IndexNom->Rechercher(&cle, 0);
}

void TXiGroupeUtilisateurs::SetNumeroGroupeAdministration(uint32_t ANumero) {
  Materialiser();
  FNumeroGroupeAdministration = ANumero;
}

void TXiGroupeUtilisateurs::Proteger(uint32_t ANumero) {
  Materialiser();
  FArticlesProteges.Add(ANumero);
}

bool TXiGroupeUtilisateurs::EstModifiable(uint32_t ANumero) {
  return !FArticlesProteges.Contains(ANumero) && TXiSynchronisable<TypeGroupeUtilisateurs>::EstModifiable(ANumero);
}

bool TXiGroupeUtilisateurs::EstSupprimable(uint32_t ANumero) {
  return !FArticlesProteges.Contains(ANumero) && TXiSynchronisable<TypeGroupeUtilisateurs>::EstSupprimable(ANumero);
}

bool TXiGroupeUtilisateurs::SupprimerArticle(uint32_t ANumero) {
  if (!TXiSynchronisable<TypeGroupeUtilisateurs>::SupprimerArticle(ANumero)) return false;
  Materialiser();
  if (FNumeroGroupeAdministration == ANumero) FNumeroGroupeAdministration = 0;
  FArticlesProteges.Remove(ANumero);
  return true;
}

void TXiGroupeUtilisateurs::Vider() {
  TXiSynchronisable<TypeGroupeUtilisateurs>::Vider();
  FNumeroGroupeAdministration = 0;
  // The numbers of the emptied table would protect whatever groups take them next; the initial
  // articles protect theirs again when they are made.
  FArticlesProteges.Clear();
}

std::unique_ptr<TEtatXi> TXiGroupeUtilisateurs::CreerEtat() const {
  auto etat = std::make_unique<TEtatXiGroupeUtilisateurs>();
  etat->FTransaction = FTransaction;
  etat->FNbTransactionsEnAttente = FNbTransactionsEnAttente;
  etat->FNombreArticles = FNombreArticles;
  etat->FDernierIdent = DernierIdent();
  etat->FNumeroGroupeAdministration = FNumeroGroupeAdministration;
  etat->FArticlesProteges = FArticlesProteges;
  return etat;
}

void TXiGroupeUtilisateurs::Assigner(const TEtatXi& AEtat) {
  TXiSynchronisable<TypeGroupeUtilisateurs>::Assigner(AEtat);
  if (const auto* etat = dynamic_cast<const TEtatXiGroupeUtilisateurs*>(&AEtat)) {
    FNumeroGroupeAdministration = etat->FNumeroGroupeAdministration;
    FArticlesProteges = etat->FArticlesProteges;
  }
}

bool TXiGroupeUtilisateurs::TraduireReferences(TypeGroupeUtilisateurs& ADonnees,
                                               TXiSynchronisable<TypeGroupeUtilisateurs>& AAutre) {
  auto& autre = static_cast<TXiGroupeUtilisateurs&>(AAutre);
  ADonnees.NumeroTessaly = TraduireNumeroParIdent(autre.FTessaly, FTessaly, ADonnees.NumeroTessaly);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Server profiles

TXiProfilServeur::TXiProfilServeur(uint8_t AMode)
    : TXiSynchronisable<TypeProfilServeur>(&TypeInfoTypeProfilServeur), FMode(AMode) {
  IndexNom = DeclarerIndex(true, {QStringLiteral("Nom")});
  IndexPortTcpEcoute = DeclarerIndex(true, {QStringLiteral("PortTcpEcoute")});
  IndexEnServiceCharge = DeclarerIndex(false, {QStringLiteral("EnService"), QStringLiteral("Charge")});
}

void TXiProfilServeur::InitialiserArticle(TypeProfilServeur& ADonnees) {
  ADonnees = TypeProfilServeur{};
  ADonnees.Iconifier = false;
  ADonnees.DemarrerEnService = false;
  ADonnees.Synchronise = true;
}

// ---------------------------------------------------------------------------------------------
// Assignments

TXiAffectationUtilisateur::TXiAffectationUtilisateur(TXiProfilServeur* AProfils, TXiUtilisateur* AUtilisateurs,
                                                     TXiGroupeUtilisateurs* AGroupes, uint8_t AMode)
    : TXiSynchronisable<TypeAffectationUtilisateur>(&TypeInfoTypeAffectationUtilisateur),
      FProfils(AProfils),
      FUtilisateurs(AUtilisateurs),
      FGroupes(AGroupes),
      FMode(AMode) {
  IndexProfilUtilisateur =
      DeclarerIndex(true, {QStringLiteral("NumeroProfilServeur"), QStringLiteral("NumeroUtilisateur")});
  IndexGroupe = DeclarerIndex(false, {QStringLiteral("NumeroGroupeUtilisateurs")});
  IndexUtilisateur = DeclarerIndex(false, {QStringLiteral("NumeroUtilisateur")});
}

void TXiAffectationUtilisateur::InitialiserArticle(TypeAffectationUtilisateur& ADonnees) {
  ADonnees = TypeAffectationUtilisateur{};
  ADonnees.Synchronise = true;
}

void TXiAffectationUtilisateur::DeclarerReferences() {
  if (FProfils) DeclarerReference(QStringLiteral("NumeroProfilServeur"), FProfils, false);
  if (FUtilisateurs) DeclarerReference(QStringLiteral("NumeroUtilisateur"), FUtilisateurs, false);
  if (FGroupes) DeclarerReference(QStringLiteral("NumeroGroupeUtilisateurs"), FGroupes, false);
}

std::vector<uint32_t> TXiAffectationUtilisateur::ListerAffectationsDeLUtilisateur(uint32_t AUtilisateur) {
  TypeAffectationUtilisateur cle;
  cle.NumeroUtilisateur = AUtilisateur;
  return IndexUtilisateur->RechercherNumeros(&cle, 0);
}

std::vector<uint32_t> TXiAffectationUtilisateur::ListerAffectationsDuGroupe(uint32_t AGroupe) {
  TypeAffectationUtilisateur cle;
  cle.NumeroGroupeUtilisateurs = AGroupe;
  return IndexGroupe->RechercherNumeros(&cle, 0);
}

std::vector<uint32_t> TXiAffectationUtilisateur::ListerAffectationsDuProfilServeur(uint32_t AProfil) {
  TypeAffectationUtilisateur cle;
  cle.NumeroProfilServeur = AProfil;
  return IndexProfilUtilisateur->RechercherNumeros(&cle, 1);
}

uint32_t TXiAffectationUtilisateur::RechercherAffectation(uint32_t AUtilisateur, uint32_t AProfil,
                                                          TypeAffectationUtilisateur& ADonnees) {
  TypeAffectationUtilisateur cle;
  cle.NumeroProfilServeur = AProfil;
  cle.NumeroUtilisateur = AUtilisateur;
  const uint32_t numero = IndexProfilUtilisateur->Rechercher(&cle, 0);
  if (numero != 0) Lire(numero, ADonnees);
  return numero;
}

bool TXiAffectationUtilisateur::EstSuperUtilisateur(uint32_t AUtilisateur) const {
  return AUtilisateur != 0 && FUtilisateurs && AUtilisateur == FUtilisateurs->NumeroSuperUtilisateur();
}

bool TXiAffectationUtilisateur::EstInvite(uint32_t AUtilisateur) const {
  return AUtilisateur != 0 && FUtilisateurs && AUtilisateur == FUtilisateurs->NumeroInvite();
}

uint32_t TXiAffectationUtilisateur::GetNumeroGroupeSurProfil(uint32_t AUtilisateur, uint32_t AProfil) {
  if (EstSuperUtilisateur(AUtilisateur)) return FGroupes ? FGroupes->NumeroGroupeAdministration() : 0;
  TypeAffectationUtilisateur affectation;
  if (RechercherAffectation(AUtilisateur, AProfil, affectation) == 0) return 0;
  return affectation.NumeroGroupeUtilisateurs;
}

uint32_t TXiAffectationUtilisateur::GetGroupeUtilisateurSurProfil(uint32_t AUtilisateur, uint32_t AProfil,
                                                                  TypeGroupeUtilisateurs& AGroupe) {
  const uint32_t numero = GetNumeroGroupeSurProfil(AUtilisateur, AProfil);
  if (numero != 0 && FGroupes) FGroupes->Lire(numero, AGroupe);
  return numero;
}

bool TXiAffectationUtilisateur::EstGroupeSansAffectation(uint32_t AGroupe) {
  TypeAffectationUtilisateur cle;
  cle.NumeroGroupeUtilisateurs = AGroupe;
  return IndexGroupe->Rechercher(&cle, 0) == 0;
}

std::optional<TypeGenreAutorisation> TXiAffectationUtilisateur::NiveauAutorisationAccorde(uint32_t AUtilisateur,
                                                                                        uint32_t AProfil) {
  if (!FUtilisateurs || !FGroupes || !FUtilisateurs->ArticleExiste(AUtilisateur)) return std::nullopt;
  // The super user's group is the administration group, whatever his assignments say.
  const uint32_t groupe = GetNumeroGroupeSurProfil(AUtilisateur, AProfil);
  TypeGroupeUtilisateurs donnees;
  if (groupe == 0 || !FGroupes->EssayerLire(groupe, donnees)) return std::nullopt;
  return donnees.Autorisations;
}

TypeGenreAutorisation TXiAffectationUtilisateur::GetNiveauAutorisation(uint32_t AUtilisateur, uint32_t AProfil) {
  return NiveauAutorisationAccorde(AUtilisateur, AProfil).value_or(GA_Consult);
}

bool TXiAffectationUtilisateur::EstAdministrateurDUnProfil(uint32_t AUtilisateur) {
  if (EstSuperUtilisateur(AUtilisateur)) return true;
  if (!FProfils || !FGroupes) return false;
  TypeGroupeUtilisateurs groupe;
  for (const uint32_t profil : FProfils->IndexNom->TousLesNumeros()) {
    const uint32_t numero = GetNumeroGroupeSurProfil(AUtilisateur, profil);
    if (numero != 0 && FGroupes->EssayerLire(numero, groupe) && groupe.Autorisations == GA_Admin) return true;
  }
  return false;
}

bool TXiAffectationUtilisateur::EstAdministrateurDuProfil(uint32_t AUtilisateur, uint32_t AProfil) {
  if (EstInvite(AUtilisateur)) return false;
  if (EstSuperUtilisateur(AUtilisateur)) return true;
  TypeAffectationUtilisateur affectation;
  if (!FGroupes || RechercherAffectation(AUtilisateur, AProfil, affectation) == 0) return false;
  TypeGroupeUtilisateurs groupe;
  return FGroupes->EssayerLire(affectation.NumeroGroupeUtilisateurs, groupe) && groupe.Autorisations == GA_Admin;
}

bool TXiAffectationUtilisateur::EstUtilisateurAffecte(uint32_t AUtilisateur) {
  TypeUtilisateur utilisateur;
  if (!FUtilisateurs || !FUtilisateurs->EssayerLire(AUtilisateur, utilisateur)) return false;
  if (utilisateur.GenreUtilisateur == GU_SuperUtilisateur) return true;
  return !ListerAffectationsDeLUtilisateur(AUtilisateur).empty();
}

bool TXiAffectationUtilisateur::TraduireReferences(TypeAffectationUtilisateur& ADonnees,
                                                   TXiSynchronisable<TypeAffectationUtilisateur>& AAutre) {
  auto& autre = static_cast<TXiAffectationUtilisateur&>(AAutre);
  const uint32_t profil = TraduireNumeroParIdent(autre.FProfils, FProfils, ADonnees.NumeroProfilServeur);
  const uint32_t utilisateur = TraduireNumeroParIdent(autre.FUtilisateurs, FUtilisateurs, ADonnees.NumeroUtilisateur);
  const uint32_t groupe = TraduireNumeroParIdent(autre.FGroupes, FGroupes, ADonnees.NumeroGroupeUtilisateurs);
  if (profil == 0 || utilisateur == 0 || groupe == 0) {
    // A required reference left at 0 would be kept unchecked: the assignment is left out.
    JournaliserAnomalieBase(
        QStringLiteral("Affectation %1 ignorée lors de la synchronisation de la base utilisateurs").arg(ADonnees.Ident),
        QStringLiteral("profil %1, utilisateur %2, groupe %3 sans correspondant")
            .arg(ADonnees.NumeroProfilServeur)
            .arg(ADonnees.NumeroUtilisateur)
            .arg(ADonnees.NumeroGroupeUtilisateurs));
    return false;
  }
  ADonnees.NumeroProfilServeur = profil;
  ADonnees.NumeroUtilisateur = utilisateur;
  ADonnees.NumeroGroupeUtilisateurs = groupe;
  return true;
}

// ---------------------------------------------------------------------------------------------
// The container

TBaseXiUtilisateurs::TBaseXiUtilisateurs(uint8_t AMode) : TBaseXi(AMode), FMode(AMode) {}

void TBaseXiUtilisateurs::CreerTables() {
  FTessaly = AjouterTable(std::make_unique<TXiTessaly>());
  FUtilisateurs = AjouterTable(std::make_unique<TXiUtilisateur>(FTessaly, FMode));
  FGroupes = AjouterTable(std::make_unique<TXiGroupeUtilisateurs>(FTessaly, FMode));
  FProfils = AjouterTable(std::make_unique<TXiProfilServeur>(FMode));
  FAffectations = AjouterTable(std::make_unique<TXiAffectationUtilisateur>(FProfils, FUtilisateurs, FGroupes, FMode));
}

void TBaseXiUtilisateurs::MarquerTablesNonSynchronisees() {
  FTessaly->MarquerNonSynchronises();
  FUtilisateurs->MarquerNonSynchronises();
  FGroupes->MarquerNonSynchronises();
  FProfils->MarquerNonSynchronises();
  FAffectations->MarquerNonSynchronises();
}

void TBaseXiUtilisateurs::SupprimerTablesNonSynchronisees() {
  FTessaly->SupprimerNonSynchronises();
  FUtilisateurs->SupprimerNonSynchronises();
  FGroupes->SupprimerNonSynchronises();
  FProfils->SupprimerNonSynchronises();
  FAffectations->SupprimerNonSynchronises();
}

void TBaseXiUtilisateurs::FusionnerTablesDepuis(TBaseXiUtilisateurs& AAutre) {
  if (&AAutre == this) return;
  FTessaly->FusionnerDepuis(*AAutre.FTessaly);
  FUtilisateurs->FusionnerDepuis(*AAutre.FUtilisateurs);
  FGroupes->FusionnerDepuis(*AAutre.FGroupes);
  FProfils->FusionnerDepuis(*AAutre.FProfils);
  FAffectations->FusionnerDepuis(*AAutre.FAffectations);
}

// ---------------------------------------------------------------------------------------------
// Accessors

namespace {
TBaseXiUtilisateurs* BaseEnregistree() noexcept {
  try {
    const TRef<IGestionBaseUtilisateurs> gestion = GetGestionBaseUtilisateurs();
    return gestion ? gestion->GetBaseXi() : nullptr;
  } catch (...) {
    return nullptr;
  }
}
}  // namespace

TXiProfilServeur* GetTableProfilServeur() noexcept {
  TBaseXiUtilisateurs* base = BaseEnregistree();
  return base ? base->GetTableProfilServeur() : nullptr;
}
TXiGroupeUtilisateurs* GetTableGroupeUtilisateurs() noexcept {
  TBaseXiUtilisateurs* base = BaseEnregistree();
  return base ? base->GetTableGroupeUtilisateurs() : nullptr;
}
TXiUtilisateur* GetTableUtilisateur() noexcept {
  TBaseXiUtilisateurs* base = BaseEnregistree();
  return base ? base->GetTableUtilisateur() : nullptr;
}
TXiAffectationUtilisateur* GetTableAffectationUtilisateur() noexcept {
  TBaseXiUtilisateurs* base = BaseEnregistree();
  return base ? base->GetTableAffectationUtilisateur() : nullptr;
}
TXiTessaly* GetTableTessaly() noexcept {
  TBaseXiUtilisateurs* base = BaseEnregistree();
  return base ? base->GetTableTessaly() : nullptr;
}
