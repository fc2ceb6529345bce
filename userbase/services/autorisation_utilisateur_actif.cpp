#include "autorisation_utilisateur_actif.h"

#include "base_xi.h"
#include "exceptions.h"
#include "tables_utilisateurs.h"

namespace {

// The acting user kept by the scopes while no connected-user service is registered.
TypeUtilisateurActif& EtatSansService() {
  static TypeUtilisateurActif etat;
  return etat;
}

// The innermost open scope.
TPorteeUtilisateurActif*& PorteeCourante() {
  static TPorteeUtilisateurActif* courante = nullptr;
  return courante;
}

int32_t& NombrePortees() {
  static int32_t nombre = 0;
  return nombre;
}

void Etablir(const TypeUtilisateurActif& AUtilisateur) {
  if (TRef<IOperationsUtilisateurConnecte> connecte = GetOperationsUtilisateurConnecte()) {
    connecte->Connecter(AUtilisateur.Statut, AUtilisateur.GenreUtilisateur, AUtilisateur.IdentUtilisateur,
                        AUtilisateur.IdentEtendu);
    return;
  }
  EtatSansService() = AUtilisateur;
}

// A status under which a session may act at all (authenticated and accepted).
bool StatutAccepte(TypeStatutConnection AStatut) {
  return AStatut == AutoriseModif || AStatut == AutoriseModifRestreinte || AStatut == AutoriseConsult;
}

// The acting user's article in the users table when he is one of its users with an accepted status.
uint32_t NumeroActifAccepte(TBaseXiUtilisateurs* ABase, TypeUtilisateur* ADonnees = nullptr) {
  const TypeUtilisateurActif actif = LireUtilisateurActif();
  if (!StatutAccepte(actif.Statut) || actif.GenreUtilisateur != 0 || actif.IdentUtilisateur == 0) return 0;
  TXiUtilisateur* table = ABase ? ABase->GetTableUtilisateur() : nullptr;
  if (!table) return 0;
  const uint32_t numero = table->NumeroParIdent(actif.IdentUtilisateur);
  if (numero == 0) return 0;
  TypeUtilisateur donnees;
  if (!table->EssayerLire(numero, donnees)) return 0;
  if (ADonnees) *ADonnees = donnees;
  return numero;
}

}  // namespace

TypeUtilisateurActif LireUtilisateurActif() {
  if (TRef<IOperationsUtilisateurConnecte> connecte = GetOperationsUtilisateurConnecte()) {
    TypeUtilisateurActif u;
    connecte->GetEtat(u.Statut, u.GenreUtilisateur, u.IdentUtilisateur, u.IdentEtendu);
    return u;
  }
  return EtatSansService();
}

// ---- the scope

TPorteeUtilisateurActif::TPorteeUtilisateurActif(const TypeUtilisateurActif& AUtilisateur)
    : FPrecedent(LireUtilisateurActif()), FEnglobante(PorteeCourante()) {
  Etablir(AUtilisateur);
  PorteeCourante() = this;
  ++NombrePortees();
}

namespace {
void JournaliserSansEchec(const QString& AMessage, const QString& ADetail) {
  try {
    JournaliserAnomalieBase(AMessage, ADetail);
  } catch (...) {
  }
}

// Sets AUtilisateur acting; when that fails, nobody acts rather than whoever acted before.
void RetablirOuDeconnecter(const TypeUtilisateurActif& AUtilisateur) {
  try {
    Etablir(AUtilisateur);
  } catch (const std::exception& e) {
    EtatSansService() = TypeUtilisateurActif{};
    try {
      if (TRef<IOperationsUtilisateurConnecte> connecte = GetOperationsUtilisateurConnecte()) connecte->Deconnecter();
    } catch (...) {
    }
    JournaliserSansEchec(QStringLiteral("Restauration de l'utilisateur actif impossible"), QString::fromUtf8(e.what()));
  } catch (...) {
    EtatSansService() = TypeUtilisateurActif{};
  }
}
}  // namespace

TPorteeUtilisateurActif::~TPorteeUtilisateurActif() {
  if (PorteeCourante() == this) {
    RetablirOuDeconnecter(FPrecedent);
    PorteeCourante() = FEnglobante;
  } else {
    // Closed while scopes opened inside it are still open: the scope opened right inside this one
    // takes over what this one saved, so the chain stays whole and, once every scope is closed, the
    // state from before the outermost one is back. Meanwhile the state saved by the outermost open
    // scope is set at once, so that nobody keeps acting for a scope that is gone.
    TPorteeUtilisateurActif* interieure = PorteeCourante();
    while (interieure && interieure->FEnglobante != this) interieure = interieure->FEnglobante;
    if (interieure) {
      interieure->FEnglobante = FEnglobante;
      interieure->FPrecedent = FPrecedent;
    }
    const TPorteeUtilisateurActif* exterieure = PorteeCourante();
    while (exterieure && exterieure->FEnglobante) exterieure = exterieure->FEnglobante;
    RetablirOuDeconnecter(exterieure && exterieure != this ? exterieure->FPrecedent : FPrecedent);
    JournaliserSansEchec(QStringLiteral("Portées de l'utilisateur actif fermées dans le désordre"),
                         QStringLiteral("état d'avant la portée la plus extérieure rétabli"));
  }
  --NombrePortees();
}

TypeUtilisateurActif TPorteeUtilisateurActif::SuperUtilisateur(TXiUtilisateur* AUtilisateurs) {
  TypeUtilisateurActif u;
  u.Statut = AutoriseModif;
  if (!AUtilisateurs) return u;
  TypeUtilisateur donnees;
  const uint32_t numero = AUtilisateurs->NumeroSuperUtilisateur();
  if (numero != 0 && AUtilisateurs->EssayerLire(numero, donnees) && TXiUtilisateur::EstSuperUtilisateur(donnees))
    u.IdentUtilisateur = donnees.Ident;
  return u;
}

void TPorteeUtilisateurActif::DefinirHorsPortees(const TypeUtilisateurActif& AUtilisateur) {
  TPorteeUtilisateurActif* exterieure = PorteeCourante();
  while (exterieure && exterieure->FEnglobante) exterieure = exterieure->FEnglobante;
  if (exterieure) {
    exterieure->FPrecedent = AUtilisateur;
    return;
  }
  if (AUtilisateur == TypeUtilisateurActif{}) {
    EtatSansService() = AUtilisateur;
    if (TRef<IOperationsUtilisateurConnecte> connecte = GetOperationsUtilisateurConnecte()) connecte->Deconnecter();
    return;
  }
  RetablirOuDeconnecter(AUtilisateur);
}

int32_t NombrePorteesUtilisateurActif() { return NombrePortees(); }

// ---- what the acting user is

uint32_t NumeroUtilisateurActif(TBaseXiUtilisateurs* ABase) {
  const TypeUtilisateurActif actif = LireUtilisateurActif();
  if (actif.GenreUtilisateur != 0 || actif.IdentUtilisateur == 0) return 0;
  TXiUtilisateur* table = ABase ? ABase->GetTableUtilisateur() : nullptr;
  return table ? table->NumeroParIdent(actif.IdentUtilisateur) : 0;
}

bool EstSuperUtilisateurActif(TBaseXiUtilisateurs* ABase) {
  TypeUtilisateur donnees;
  return NumeroActifAccepte(ABase, &donnees) != 0 && TXiUtilisateur::EstSuperUtilisateur(donnees);
}

bool EstInviteActif(TBaseXiUtilisateurs* ABase) {
  TypeUtilisateur donnees;
  return NumeroActifAccepte(ABase, &donnees) != 0 && donnees.GenreUtilisateur == GU_Invite;
}

bool EstAdministrateurActif(TBaseXiUtilisateurs* ABase) {
  TypeUtilisateur donnees;
  const uint32_t numero = NumeroActifAccepte(ABase, &donnees);
  if (numero == 0 || donnees.GenreUtilisateur == GU_Invite) return false;
  if (TXiUtilisateur::EstSuperUtilisateur(donnees)) return true;
  TXiAffectationUtilisateur* affectations = ABase->GetTableAffectationUtilisateur();
  return affectations && affectations->EstAdministrateurDUnProfil(numero);
}

// ---- the checks

void VerifierModificationBaseAutorisee(TBaseXiUtilisateurs* ABase) {
  if (!EstAdministrateurActif(ABase)) throw Exception(TexteModificationBaseRefusee);
}

void VerifierModificationMotDePasseAutorisee(TBaseXiUtilisateurs* ABase, uint32_t ANumeroUtilisateur) {
  TXiUtilisateur* table = ABase ? ABase->GetTableUtilisateur() : nullptr;
  if (!table) throw Exception(TexteModificationMotDePasseRefusee);
  TypeUtilisateur cible;
  table->Lire(ANumeroUtilisateur, cible);
  TypeUtilisateur actif;
  const uint32_t numero = NumeroActifAccepte(ABase, &actif);
  if (numero == 0 || actif.GenreUtilisateur == GU_Invite) throw Exception(TexteModificationMotDePasseRefusee);
  if (TXiUtilisateur::EstSuperUtilisateur(actif)) return;
  if (actif.Ident != cible.Ident || !cible.MDPModifiable) throw Exception(TexteModificationMotDePasseRefusee);
}

void VerifierSessionAuthentifiee(TBaseXiUtilisateurs* ABase) {
  const TypeUtilisateurActif actif = LireUtilisateurActif();
  if (!StatutAccepte(actif.Statut)) throw Exception(TexteSessionNonAuthentifiee);
  if (actif.GenreUtilisateur != 0) {
    // A peer acting under an identity of its own, outside the users table.
    if (actif.IdentEtendu == 0 && actif.IdentUtilisateur == 0) throw Exception(TexteSessionNonAuthentifiee);
    return;
  }
  TypeUtilisateur donnees;
  if (NumeroActifAccepte(ABase, &donnees) == 0 || donnees.GenreUtilisateur == GU_Invite)
    throw Exception(TexteSessionNonAuthentifiee);
}
