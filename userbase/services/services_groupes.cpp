/*
 * Implements the services of user groups and user assignments for a user base, plus the client
 * proxies and interface declarations that let them be called remotely. Each client method forwards
 * its arguments through Appeler to the matching interface member. The declarations list each
 * method's parameters by name, and DeclarerArticles… binds the number parameters to their tables.
 * Each service method first checks that the base may be modified, then reads and writes through
 * its table and announces each creation, modification or deletion. Deleting a group first deletes
 * its assignments through the assignment service found in the proxy list, inside one transaction.
 * The Admin rules keep no more than one group with GA_Admin.
 */
#include "services_groupes.h"

#include "aide_services_utilisateurs.h"
#include "exceptions.h"
#include "net_tables_utilisateurs.h"
#include "notificateurs_utilisateurs.h"
#include "resultat.h"
#include "services_utilisateurs.h"
#include "tables_utilisateurs.h"

namespace {

// Copies the bytes as they are into a QByteArray of the same size; an empty vector gives an empty
// array.
QByteArray EnOctets(const std::vector<uint8_t>& AOctets) {
  return QByteArray(reinterpret_cast<const char*>(AOctets.data()), qsizetype(AOctets.size()));
}

// Calling side of the groups service: each method passes its arguments unchanged to Appeler with
// the interface member of the same name, and Creer's last argument is filled by the call.
class TClientServiceGroupeUtilisateurs : public TConcentrateurType<IServiceGroupeUtilisateurs> {
 public:
  using TConcentrateurType::TConcentrateurType;
  using I = IServiceGroupeUtilisateurs;
  void Creer(TypeGenreAutorisation a, const QString& n, const std::vector<uint8_t>& d, const std::vector<uint8_t>& k,
             uint32_t& c) override {
    Appeler<&I::Creer>(a, n, d, k, c);
  }
  void ModifierNom(uint32_t g, const QString& n) override { Appeler<&I::ModifierNom>(g, n); }
  void ModifierDroits(uint32_t g, const std::vector<uint8_t>& d) override { Appeler<&I::ModifierDroits>(g, d); }
  void ModifierDroitsKRV(uint32_t g, const std::vector<uint8_t>& d) override { Appeler<&I::ModifierDroitsKRV>(g, d); }
  void ModifierAutorisations(uint32_t g, TypeGenreAutorisation a) override { Appeler<&I::ModifierAutorisations>(g, a); }
  void ModifierOptionsDeconnexionAutomatique(uint32_t g, bool a, int32_t d) override {
    Appeler<&I::ModifierOptionsDeconnexionAutomatique>(g, a, d);
  }
  void Supprimer(uint32_t g) override { Appeler<&I::Supprimer>(g); }

 protected:
  ~TClientServiceGroupeUtilisateurs() override = default;
};

// Calling side of the assignment service, built the same way as the groups client; Creer fills its
// last argument with the new assignment's number.
class TClientServiceAffectationUtilisateur : public TConcentrateurType<IServiceAffectationUtilisateur> {
 public:
  using TConcentrateurType::TConcentrateurType;
  using I = IServiceAffectationUtilisateur;
  void Creer(uint32_t p, uint32_t u, uint32_t g, uint32_t& c) override { Appeler<&I::Creer>(p, u, g, c); }
  void ModifierGroupe(uint32_t a, uint32_t g) override { Appeler<&I::ModifierGroupe>(a, g); }
  void Supprimer(uint32_t a) override { Appeler<&I::Supprimer>(a); }

 protected:
  ~TClientServiceAffectationUtilisateur() override = default;
};

}  // namespace

// Built once, on first use, as a function-local static. DeclarerArticlesServiceGroupeUtilisateurs
// looks up the parameter names given here by string, so a renamed parameter must be renamed in
// both places.
const TDeclarationInterface& DeclarationServiceGroupeUtilisateurs() {
  using I = IServiceGroupeUtilisateurs;
  const TypeInfoType& c = TypeInfoCardinal;
  const TypeInfoType& octets = TypeInfoTableauOctets;
  static const TDeclarationInterface d = DeclarerInterface<I, TClientServiceGroupeUtilisateurs>(
      "IServiceGroupeUtilisateurs",
      {Methode<&I::Creer>("Creer", {Valeur("aAutorisation", TypeInfoTypeGenreAutorisation),
                                    Const("aNom", TypeInfoUnicodeString), Const("aDroits", octets),
                                    Const("aDroitsKRV", octets), Out("aNumeroCree", c)}),
       Methode<&I::ModifierNom>("ModifierNom", {Valeur("aNumeroGroupe", c), Const("aNom", TypeInfoUnicodeString)}),
       Methode<&I::ModifierDroits>("ModifierDroits", {Valeur("aNumeroGroupe", c), Const("aDroits", octets)}),
       Methode<&I::ModifierDroitsKRV>("ModifierDroitsKRV", {Valeur("aNumeroGroupe", c), Const("aDroitsKRV", octets)}),
       Methode<&I::ModifierAutorisations>(
           "ModifierAutorisations", {Valeur("aNumeroGroupe", c), Valeur("aAutorisations", TypeInfoTypeGenreAutorisation)}),
       Methode<&I::ModifierOptionsDeconnexionAutomatique>(
           "ModifierOptionsDeconnexionAutomatique",
           {Valeur("aNumeroGroupe", c), Valeur("aActive", TypeInfoBoolean), Valeur("aDelai", TypeInfoInteger)}),
       Methode<&I::Supprimer>("Supprimer", {Valeur("aNumeroGroupeUtilisateurs", c)})});
  return d;
}

// Declares the three assignment methods; DeclarerArticlesServiceAffectationUtilisateur looks up
// these parameter names by string.
const TDeclarationInterface& DeclarationServiceAffectationUtilisateur() {
  using I = IServiceAffectationUtilisateur;
  const TypeInfoType& c = TypeInfoCardinal;
  static const TDeclarationInterface d = DeclarerInterface<I, TClientServiceAffectationUtilisateur>(
      "IServiceAffectationUtilisateur",
      {Methode<&I::Creer>("Creer", {Const("aNumeroProfilServeur", c), Const("aNumeroUtilisateur", c),
                                    Const("aNumeroGroupe", c), Out("aNumeroCree", c)}),
       Methode<&I::ModifierGroupe>("ModifierGroupe", {Valeur("aNumeroAffectation", c), Valeur("aNumeroGroupe", c)}),
       Methode<&I::Supprimer>("Supprimer", {Valeur("aNumeroAffectation", c)})});
  return d;
}

// Does nothing for a null proxy, a null base or a proxy of another service. It binds the created
// number of Creer, the group number of the five modifiers and the number deleted by Supprimer to
// the groups table under its net name.
void DeclarerArticlesServiceGroupeUtilisateurs(TProxyGeneriqueServiceInvocable* AProxy, TBaseXiUtilisateurs* ABase) {
  if (!AProxy || !ABase || AProxy->GetService() != IServiceGroupeUtilisateurs::IID) return;
  TXiGroupeUtilisateurs* table = ABase->GetTableGroupeUtilisateurs();
  DeclarerParametreArticle(AProxy, "Creer", "aNumeroCree", table, NomNetTableGroupeUtilisateurs);
  for (const char* methode :
       {"ModifierNom", "ModifierDroits", "ModifierDroitsKRV", "ModifierAutorisations", "ModifierOptionsDeconnexionAutomatique"})
    DeclarerParametreArticle(AProxy, methode, "aNumeroGroupe", table, NomNetTableGroupeUtilisateurs);
  DeclarerParametreArticle(AProxy, "Supprimer", "aNumeroGroupeUtilisateurs", table, NomNetTableGroupeUtilisateurs);
}

// Each number parameter is bound to the table it designates. Creer's inputs go to the profiles,
// users and groups tables, and every assignment number goes to the assignments table.
void DeclarerArticlesServiceAffectationUtilisateur(TProxyGeneriqueServiceInvocable* AProxy,
                                                   TBaseXiUtilisateurs* ABase) {
  if (!AProxy || !ABase || AProxy->GetService() != IServiceAffectationUtilisateur::IID) return;
  TXiAffectationUtilisateur* affectations = ABase->GetTableAffectationUtilisateur();
  TXiGroupeUtilisateurs* groupes = ABase->GetTableGroupeUtilisateurs();
  DeclarerParametreArticle(AProxy, "Creer", "aNumeroProfilServeur", ABase->GetTableProfilServeur(),
                           NomNetTableProfilServeur);
  DeclarerParametreArticle(AProxy, "Creer", "aNumeroUtilisateur", ABase->GetTableUtilisateur(), NomNetTableUtilisateur);
  DeclarerParametreArticle(AProxy, "Creer", "aNumeroGroupe", groupes, NomNetTableGroupeUtilisateurs);
  DeclarerParametreArticle(AProxy, "Creer", "aNumeroCree", affectations, NomNetTableAffectationUtilisateur);
  DeclarerParametreArticle(AProxy, "ModifierGroupe", "aNumeroAffectation", affectations,
                           NomNetTableAffectationUtilisateur);
  DeclarerParametreArticle(AProxy, "ModifierGroupe", "aNumeroGroupe", groupes, NomNetTableGroupeUtilisateurs);
  DeclarerParametreArticle(AProxy, "Supprimer", "aNumeroAffectation", affectations, NomNetTableAffectationUtilisateur);
}

// --- TServiceGroupeUtilisateurs -----------------------------------------------------------------

void TServiceGroupeUtilisateurs::DeclarerProxies() {
  // SetService must come before DeclarerArticlesServiceGroupeUtilisateurs, which checks
  // GetService() against the IID and would otherwise bind nothing. The proxy is then registered
  // for the TypesClientsServicesUtilisateurs clients.
  TRef<TProxyAutoServiceInvocable> proxy(::Creer<TProxyAutoServiceInvocable>(DeclarationServiceGroupeUtilisateurs()));
  proxy->SetService(IServiceGroupeUtilisateurs::IID);
  DeclarerArticlesServiceGroupeUtilisateurs(proxy.get(), BaseXiUTI());
  RecenserProxy(IServiceGroupeUtilisateurs::IID, proxy.get(), TypesClientsServicesUtilisateurs);
}

// Throws EInvalidOperation when there is no base or no groups table, so callers can use the
// returned pointer without checking it.
TXiGroupeUtilisateurs* TServiceGroupeUtilisateurs::Table() const {
  TXiGroupeUtilisateurs* table = BaseXiUTI() ? BaseXiUTI()->GetTableGroupeUtilisateurs() : nullptr;
  if (!table) throw EInvalidOperation(QStringLiteral("Service des groupes sans table des groupes"));
  return table;
}

// Shared by the single-field modifiers: it reads the whole record, lets AChangement change it in
// place, writes it back under the same number and announces a modification with the record's
// Ident.
template <class F>
void TServiceGroupeUtilisateurs::Modifier(uint32_t aNumeroGroupe, F AChangement) {
  TXiGroupeUtilisateurs* table = Table();
  TypeGroupeUtilisateurs donnees;
  table->Lire(aNumeroGroupe, donnees);
  AChangement(donnees);
  table->Modifier(aNumeroGroupe, &donnees);
  NotifierChangementGroupesUtilisateurs(table, GM_Modification, donnees.Ident, BaseXiUTI());
}

namespace {

// The "Admin" groups other than AExclu.
uint32_t AutreGroupeAdmin(TXiGroupeUtilisateurs* ATable, uint32_t AExclu) {
  // The key only sets Autorisations to GA_Admin. With the authorisation index, the first matching
  // number other than AExclu is returned. Without the index, every article is read and unreadable
  // ones are skipped. The result is 0 when no other group qualifies; Creer passes 0 as AExclu to
  // search every group.
  TypeGroupeUtilisateurs cle;
  cle.Autorisations = GA_Admin;
  if (ATable->IndexAutorisations) {
    for (const uint32_t n : ATable->IndexAutorisations->RechercherNumeros(&cle, 1))
      if (n != AExclu) return n;
    return 0;
  }
  for (const uint32_t n : ATable->GetNumerosArticles()) {
    TypeGroupeUtilisateurs g;
    if (n != AExclu && ATable->EssayerLire(n, g) && g.Autorisations == GA_Admin) return n;
  }
  return 0;
}

}  // namespace

void TServiceGroupeUtilisateurs::Creer(TypeGenreAutorisation aAutorisation, const QString& aNom,
                                       const std::vector<uint8_t>& aDroits, const std::vector<uint8_t>& aDroitsKRV,
                                       uint32_t& aNumeroCree) {
  VerifierModificationBaseAutorisee(BaseXiUTI());
  TXiGroupeUtilisateurs* table = Table();
  // Only an Admin group is limited: asking for GA_Admin while any Admin group exists throws
  // TexteGroupeAdminExistant.
  if (aAutorisation == GA_Admin && AutreGroupeAdmin(table, 0) != 0) throw Exception(TexteGroupeAdminExistant);
  TypeGroupeUtilisateurs donnees;
  // Defaults are filled first, so fields not set below keep the table's default values.
  table->RemplirParDefaut(&donnees);
  donnees.Autorisations = aAutorisation;
  donnees.Nom = aNom;
  donnees.Droits = EnOctets(aDroits);
  donnees.DroitsKRV = EnOctets(aDroitsKRV);
  aNumeroCree = table->Creer(&donnees);
  TypeGroupeUtilisateurs cree;
  // The notice is sent only when the new record reads back, and it carries the Ident of the stored
  // record.
  if (table->EssayerLire(aNumeroCree, cree))
    NotifierChangementGroupesUtilisateurs(table, GM_Creation, cree.Ident, BaseXiUTI());
}

void TServiceGroupeUtilisateurs::ModifierNom(uint32_t aNumeroGroupe, const QString& aNom) {
  VerifierModificationBaseAutorisee(BaseXiUTI());
  // Unlike the other modifiers, this one also asks the table whether this particular group may be
  // modified.
  VerifierModificationAutorisee(Table(), aNumeroGroupe);
  Modifier(aNumeroGroupe, [&](TypeGroupeUtilisateurs& g) { g.Nom = aNom; });
}

void TServiceGroupeUtilisateurs::ModifierDroits(uint32_t aNumeroGroupe, const std::vector<uint8_t>& aDroits) {
  VerifierModificationBaseAutorisee(BaseXiUTI());
  Modifier(aNumeroGroupe, [&](TypeGroupeUtilisateurs& g) { g.Droits = EnOctets(aDroits); });
}

void TServiceGroupeUtilisateurs::ModifierDroitsKRV(uint32_t aNumeroGroupe, const std::vector<uint8_t>& aDroitsKRV) {
  VerifierModificationBaseAutorisee(BaseXiUTI());
  Modifier(aNumeroGroupe, [&](TypeGroupeUtilisateurs& g) { g.DroitsKRV = EnOctets(aDroitsKRV); });
}

void TServiceGroupeUtilisateurs::ModifierAutorisations(uint32_t aNumeroGroupe, TypeGenreAutorisation aAutorisations) {
  VerifierModificationBaseAutorisee(BaseXiUTI());
  TXiGroupeUtilisateurs* table = Table();
  TypeGroupeUtilisateurs actuel;
  table->Lire(aNumeroGroupe, actuel);
  // Example: with group 5 Admin, setting group 7 to GA_Admin throws, while setting group 5 to
  // GA_Admin again passes, because it is already Admin.
  if (aAutorisations == GA_Admin && actuel.Autorisations != GA_Admin && AutreGroupeAdmin(table, aNumeroGroupe) != 0)
    throw Exception(TexteGroupeAdminExistant);
  // Taking GA_Admin away is refused when the group is the table's administration group, or when no
  // other Admin group exists. In that case the method throws an EResultat built from the table's
  // default article.
  if (aAutorisations != GA_Admin && actuel.Autorisations == GA_Admin &&
      (aNumeroGroupe == table->NumeroGroupeAdministration() || AutreGroupeAdmin(table, aNumeroGroupe) == 0))
    throw EResultat(CreerResultat<TResultatBaseArticleParDefaut>(table, table->NomClasse()));
  Modifier(aNumeroGroupe, [&](TypeGroupeUtilisateurs& g) { g.Autorisations = aAutorisations; });
}

void TServiceGroupeUtilisateurs::ModifierOptionsDeconnexionAutomatique(uint32_t aNumeroGroupe, bool aActive,
                                                                       int32_t aDelai) {
  VerifierModificationBaseAutorisee(BaseXiUTI());
  // The field is unsigned: a negative delay would be stored as a huge one.
  if (aDelai < 0) throw Exception(TexteDelaiDeconnexionNegatif);
  Modifier(aNumeroGroupe, [&](TypeGroupeUtilisateurs& g) {
    g.DeconnexionAuto = aActive;
    g.DelaiDeconnexion = uint32_t(aDelai);
  });
}

void TServiceGroupeUtilisateurs::Supprimer(uint32_t aNumeroGroupeUtilisateurs) {
  // Both checks run before the transaction opens; a refused deletion changes nothing.
  VerifierModificationBaseAutorisee(BaseXiUTI());
  TXiGroupeUtilisateurs* table = Table();
  VerifierSuppressionAutorisee(table, aNumeroGroupeUtilisateurs);
  ExecuterEnTransaction(this, [&] {
    TypeGroupeUtilisateurs donnees;
    // The group is read before deletion so the notice can still carry its Ident afterwards.
    table->Lire(aNumeroGroupeUtilisateurs, donnees);
    TXiAffectationUtilisateur* affectations = BaseXiUTI()->GetTableAffectationUtilisateur();
    const std::vector<uint32_t> numeros =
        affectations ? affectations->ListerAffectationsDuGroupe(aNumeroGroupeUtilisateurs) : std::vector<uint32_t>{};
    if (!numeros.empty()) {
      // Assignments are deleted through the service rather than the table, so each one gets that
      // service's own checks and notice. If the service is not registered, the method throws
      // before the group is deleted.
      TRef<IServiceAffectationUtilisateur> service = Supports<IServiceAffectationUtilisateur>(
          Liste() ? Liste()->GetService(IServiceAffectationUtilisateur::IID) : TRef<IInterface>());
      if (!service)
        throw Exception(Format(LireChaine(SServiceNonRecense), QStringLiteral("IServiceAffectationUtilisateur")));
      for (const uint32_t a : numeros) service->Supprimer(a);
    }
    table->Supprimer(aNumeroGroupeUtilisateurs);
    NotifierChangementGroupesUtilisateurs(table, GM_Suppression, donnees.Ident, BaseXiUTI());
  });
}

// --- TServiceAffectationUtilisateur -------------------------------------------------------------

void TServiceAffectationUtilisateur::DeclarerProxies() {
  TRef<TProxyAutoServiceInvocable> proxy(
      ::Creer<TProxyAutoServiceInvocable>(DeclarationServiceAffectationUtilisateur()));
  proxy->SetService(IServiceAffectationUtilisateur::IID);
  DeclarerArticlesServiceAffectationUtilisateur(proxy.get(), BaseXiUTI());
  RecenserProxy(IServiceAffectationUtilisateur::IID, proxy.get(), TypesClientsServicesUtilisateurs);
}

TXiAffectationUtilisateur* TServiceAffectationUtilisateur::Table() const {
  TXiAffectationUtilisateur* table = BaseXiUTI() ? BaseXiUTI()->GetTableAffectationUtilisateur() : nullptr;
  if (!table) throw EInvalidOperation(QStringLiteral("Service des affectations sans table des affectations"));
  return table;
}

// Only the table's administration group is guarded. Group 0, a missing groups table or any other
// group passes without reading the user. For the administration group, a user whose AdminPotentiel
// is false is refused.
void TServiceAffectationUtilisateur::VerifierEntreeGroupe(uint32_t aNumeroUtilisateur, uint32_t aNumeroGroupe) {
  TXiGroupeUtilisateurs* groupes = BaseXiUTI()->GetTableGroupeUtilisateurs();
  if (!groupes || aNumeroGroupe == 0 || aNumeroGroupe != groupes->NumeroGroupeAdministration()) return;
  TypeUtilisateur utilisateur;
  BaseXiUTI()->GetTableUtilisateur()->Lire(aNumeroUtilisateur, utilisateur);
  if (!utilisateur.AdminPotentiel) throw Exception(TexteUtilisateurNonAdministrateur);
}

void TServiceAffectationUtilisateur::Creer(uint32_t aNumeroProfilServeur, uint32_t aNumeroUtilisateur,
                                           uint32_t aNumeroGroupe, uint32_t& aNumeroCree) {
  VerifierModificationBaseAutorisee(BaseXiUTI());
  TXiAffectationUtilisateur* table = Table();
  // The admin rule is checked before any record is filled or created.
  VerifierEntreeGroupe(aNumeroUtilisateur, aNumeroGroupe);
  TypeAffectationUtilisateur donnees;
  table->RemplirParDefaut(&donnees);
  donnees.NumeroProfilServeur = aNumeroProfilServeur;
  donnees.NumeroUtilisateur = aNumeroUtilisateur;
  donnees.NumeroGroupeUtilisateurs = aNumeroGroupe;
  aNumeroCree = table->Creer(&donnees);
  TypeAffectationUtilisateur cree;
  // As for groups, the notice is sent only if the new record reads back, with its stored Ident.
  if (table->EssayerLire(aNumeroCree, cree))
    NotifierChangementAffectationsUtilisateurs(table, GM_Creation, cree.Ident, BaseXiUTI());
}

void TServiceAffectationUtilisateur::ModifierGroupe(uint32_t aNumeroAffectation, uint32_t aNumeroGroupe) {
  VerifierModificationBaseAutorisee(BaseXiUTI());
  TXiAffectationUtilisateur* table = Table();
  TypeAffectationUtilisateur donnees;
  table->Lire(aNumeroAffectation, donnees);
  // Checks that the target group exists before the admin rule is applied to the assignment's
  // current user.
  BaseXiUTI()->GetTableGroupeUtilisateurs()->VerifierArticle(aNumeroGroupe, false);
  VerifierEntreeGroupe(donnees.NumeroUtilisateur, aNumeroGroupe);
  donnees.NumeroGroupeUtilisateurs = aNumeroGroupe;
  table->Modifier(aNumeroAffectation, &donnees);
  NotifierChangementAffectationsUtilisateurs(table, GM_Modification, donnees.Ident, BaseXiUTI());
}

// Deletes a single assignment with no transaction of its own; group deletion calls this once for
// each of the group's assignments.
void TServiceAffectationUtilisateur::Supprimer(uint32_t aNumeroAffectation) {
  VerifierModificationBaseAutorisee(BaseXiUTI());
  TXiAffectationUtilisateur* table = Table();
  VerifierSuppressionAutorisee(table, aNumeroAffectation);
  TypeAffectationUtilisateur donnees;
  // Read before deletion so the notice carries the removed record's Ident.
  table->Lire(aNumeroAffectation, donnees);
  table->Supprimer(aNumeroAffectation);
  NotifierChangementAffectationsUtilisateurs(table, GM_Suppression, donnees.Ident, BaseXiUTI());
}
