/*
 * Keeps the server profiles and decides who may change each of their fields. Creating, renaming,
 * changing the port, clearing the host and deleting need an administrator; changing the associated
 * base, loading and putting in service need only a caller that is not the guest, plus checks on
 * the calling connection. Peers' calls pass through the annex-data manager, which counts them.
 * TPorteeConnexionAppelante keeps the caller's connection in globals that ConnexionEffective
 * reads, and AdresseAppelant turns that into an IPv4 address compared with the host stored in the
 * profile. Loading stores the caller's machine as host and, after commit, attaches the profile to
 * the connection.
 */
#include "service_profils_serveur.h"

#include "aide_services_utilisateurs.h"
#include "autorisation_utilisateur_actif.h"
#include "comparaison_textes.h"
#include "date_heure.h"
#include "dictionnaire_extensions.h"
#include "exceptions.h"
#include "import_base_utilisateurs.h"
#include "net_tables_utilisateurs.h"
#include "notificateurs_utilisateurs.h"
#include "services_groupes.h"
#include "services_utilisateurs.h"
#include "tables_utilisateurs.h"
#include "transaction_base.h"

#include <QDateTime>

#include <algorithm>
#include <optional>
#include <utility>

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

// ---- the connection of the order being run, and the calls that came from peers

bool GAvecConnexionAppelante = false;
// Read only while GAvecConnexionAppelante is set: the flag tells "no scope open" apart from a
// scope opened with any value, 0 included.
int32_t GConnexionAppelante = 0;
// Incoming calls (framed by the annex-data manager of a local proxy list) now running.
int32_t GAppelsEntrants = 0;

// Empty by default, and then AdressesIPLocalesPoste asks the system. Once set, it replaces that
// query everywhere the local addresses are read.
std::function<std::vector<uint32_t>()>& SourceAdressesIPLocales() {
  static std::function<std::vector<uint32_t>()> source;
  return source;
}

bool EstAdresseBouclage(uint32_t AAdresseHote) { return (AAdresseHote >> 24) == 127; }

// The machine's IPv4 addresses, by interface index then in the order the system lists them.
std::vector<uint32_t> AdressesIPLocalesMachine() {
  // Index and address kept side by side, so that the sort below can group the addresses by
  // interface.
  std::vector<std::pair<unsigned, uint32_t>> trouvees;
  ifaddrs* liste = nullptr;
  // When the system query fails, the result is empty; callers then leave a loopback address as it
  // is.
  if (getifaddrs(&liste) != 0) return {};
  for (ifaddrs* i = liste; i; i = i->ifa_next) {
    // Skips entries without an address, non-IPv4 families and interfaces that are down.
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP)) continue;
    const auto* adresse = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
    // Converted to host byte order, the order EstAdresseBouclage and the later comparisons work
    // on.
    const uint32_t hote = ntohl(adresse->sin_addr.s_addr);
    if (EstAdresseBouclage(hote)) continue;
    trouvees.emplace_back(if_nametoindex(i->ifa_name), hote);
  }
  // Freed before sorting: the pairs already hold copies of what they need.
  freeifaddrs(liste);
  std::stable_sort(trouvees.begin(), trouvees.end(),
                   [](const auto& A, const auto& B) { return A.first < B.first; });
  std::vector<uint32_t> adresses;
  // Drops repeated addresses and keeps the first place each one appeared, so front() stays the
  // first address of the lowest interface.
  for (const auto& [indice, adresse] : trouvees)
    if (std::find(adresses.begin(), adresses.end(), adresse) == adresses.end()) adresses.push_back(adresse);
  return adresses;
}

// The caller's connection: the innermost TPorteeConnexionAppelante when there is one (whatever the
// caller sent; IdentConnexionControleur for a scope opened by code of this process); outside any
// scope, the value sent for a call made in this process, and unknown for a peer's call whose
// connection nobody gave.
std::optional<int32_t> ConnexionEffective(int32_t AIdentConnexion) {
  int32_t connexion = 0;
  if (ConnexionAppelante(connexion)) return connexion;
  // A peer's call running with no scope has no known connection: the value carried in the call is
  // not used, and the caller is then treated as unknown.
  if (GAppelsEntrants > 0) return std::nullopt;
  return AIdentConnexion;
}

// The address of a known caller's connection; IdentConnexionControleur gives the zero address
// when AControleurAdmis. A connection without an IPv4 address (a peer carried by an intermediary
// that did not give it) names no machine: as a host it would be recorded as none, and every other
// such peer would pass for it.
bool AdresseAppelant(const std::optional<int32_t>& AConnexion, bool AControleurAdmis, TypeAdresseSocketIPv4& AAdresse) {
  // Cleared first, so every false return leaves the zero address behind.
  AAdresse = TypeAdresseSocketIPv4{};
  if (!AConnexion) return false;
  // The controller passes with the zero address only when admitted. ModifierPlanningCharge admits
  // it; ModifierBaseAssociee and ModifierPlanningEnService do not.
  if (AControleurAdmis && *AConnexion == IdentConnexionControleur) return true;
  return TServiceProfilServeur::GetAdresseConnexion(*AConnexion, AAdresse) && AAdresse.AdresseHote() != 0;
}

// Now, as a date-time value of the stored format (local time).
double MaintenantDateHeure() {
  return DateHeureDepuisQDateTime(QDateTime::currentDateTime());
}

// A side effect that follows the base's transaction (at once without transaction).
void ApresValidation(TBaseXi* ABase, std::function<void()> AEffet) {
  // When the base runs a transaction that supports INetBaseTrans, the effect is queued to run
  // after its commit instead of during the call.
  if (TRef<INetBaseTrans> trans = ABase ? Supports<INetBaseTrans>(ABase->BaseTrans()) : nullptr) {
    trans->AjouterEffetApresCommit(std::move(AEffet));
    return;
  }
  // With no such transaction, the effect runs at once, inside the call.
  AEffet();
}

// The annex-data manager of a local proxy list: a transaction per incoming call, and the count of
// the incoming calls running.
class TGestionDonneesAnnexesAppelsEntrants : public TGestionDonneesAnnexesBaseXi {
 public:
  explicit TGestionDonneesAnnexesAppelsEntrants(TBaseXi* ABaseXi) : TGestionDonneesAnnexesBaseXi(ABaseXi) {}
  TRef<IInterface> DebuterInvocation(const QByteArray& ADonneesAnnexes) override {
    // Counted only after the base manager has opened the transaction, so an exception thrown there
    // leaves the count unchanged.
    TRef<IInterface> transaction = TGestionDonneesAnnexesBaseXi::DebuterInvocation(ADonneesAnnexes);
    ++GAppelsEntrants;
    return transaction;
  }
  void TerminerInvocation(IInterface* ATransaction, bool ASucces) override {
    // Decremented before the base ends the transaction, and never below zero.
    if (GAppelsEntrants > 0) --GAppelsEntrants;
    TGestionDonneesAnnexesBaseXi::TerminerInvocation(ATransaction, ASucces);
  }

 protected:
  // A protected destructor: outside code cannot delete it directly.
  ~TGestionDonneesAnnexesAppelsEntrants() override = default;
};

}  // namespace

// --- The caller's connection and the local addresses ---------------------------------------------

TPorteeConnexionAppelante::TPorteeConnexionAppelante(int32_t AIdentConnexion)
    : FAvaitConnexion(GAvecConnexionAppelante), FPrecedente(GConnexionAppelante) {
  // The previous flag and value are kept in the members, and the destructor puts exactly those
  // back. Scopes must therefore close in the reverse order of their opening.
  GAvecConnexionAppelante = true;
  GConnexionAppelante = AIdentConnexion;
}

TPorteeConnexionAppelante::~TPorteeConnexionAppelante() {
  GAvecConnexionAppelante = FAvaitConnexion;
  GConnexionAppelante = FPrecedente;
}

// Outside every scope, returns false and leaves AIdentConnexion untouched.
bool ConnexionAppelante(int32_t& AIdentConnexion) {
  if (!GAvecConnexionAppelante) return false;
  AIdentConnexion = GConnexionAppelante;
  return true;
}

std::vector<uint32_t> AdressesIPLocalesPoste() {
  const auto& source = SourceAdressesIPLocales();
  // Uses the replacement source when one is set, and otherwise the machine's own addresses.
  return source ? source() : AdressesIPLocalesMachine();
}

void DefinirSourceAdressesIPLocales(std::function<std::vector<uint32_t>()> ASource) {
  // Passing an empty function brings back the system query.
  SourceAdressesIPLocales() = std::move(ASource);
}

// --- Declaration -----------------------------------------------------------------------------------

void TClientServiceProfilServeur::Creer(const QString& aNom, const QString& aPortTcp, uint32_t& aNumeroCree) {
  // Each client method forwards its arguments, unchanged, through Appeler with the matching
  // interface member.
  Appeler<&IServiceProfilServeur::Creer>(aNom, aPortTcp, aNumeroCree);
}
void TClientServiceProfilServeur::ModifierNom(uint32_t aNumeroProfilServeur, const QString& aNom) {
  Appeler<&IServiceProfilServeur::ModifierNom>(aNumeroProfilServeur, aNom);
}
void TClientServiceProfilServeur::ModifierPortTcp(uint32_t aNumeroProfilServeur, const QString& aPortTcp) {
  Appeler<&IServiceProfilServeur::ModifierPortTcp>(aNumeroProfilServeur, aPortTcp);
}
void TClientServiceProfilServeur::SupprimerAssociationPosteHote(uint32_t aNumeroProfilServeur) {
  Appeler<&IServiceProfilServeur::SupprimerAssociationPosteHote>(aNumeroProfilServeur);
}
void TClientServiceProfilServeur::ModifierBaseAssociee(uint32_t aNumeroProfilServeur, int32_t aIdentConnexion,
                                                       const QString& aNomBase, bool aPourCopiePlanning) {
  Appeler<&IServiceProfilServeur::ModifierBaseAssociee>(aNumeroProfilServeur, aIdentConnexion, aNomBase,
                                                        aPourCopiePlanning);
}
void TClientServiceProfilServeur::ModifierPlanningCharge(uint32_t aNumeroProfilServeur, int32_t aIdentConnexion,
                                                         bool aCharge, const QString& aNomPosteHote) {
  Appeler<&IServiceProfilServeur::ModifierPlanningCharge>(aNumeroProfilServeur, aIdentConnexion, aCharge,
                                                          aNomPosteHote);
}
void TClientServiceProfilServeur::ModifierPlanningEnService(uint32_t aNumeroProfilServeur, int32_t aIdentConnexion,
                                                            bool aEnService) {
  Appeler<&IServiceProfilServeur::ModifierPlanningEnService>(aNumeroProfilServeur, aIdentConnexion, aEnService);
}
void TClientServiceProfilServeur::Supprimer(uint32_t aNumeroProfilServeur) {
  Appeler<&IServiceProfilServeur::Supprimer>(aNumeroProfilServeur);
}

const TDeclarationInterface& DeclarationServiceProfilServeur() {
  using I = IServiceProfilServeur;
  // Built once, on the first call. Each entry pairs a member of IServiceProfilServeur with its
  // name and with its parameters in signature order: Const for a read-only string, Valeur for a
  // value, Out for the result.
  static const TDeclarationInterface d = DeclarerInterface<I, TClientServiceProfilServeur>(
      "IServiceProfilServeur",
      {Methode<&I::Creer>("Creer", {Const("aNom", TypeInfoUnicodeString), Const("aPortTcp", TypeInfoUnicodeString),
                                    Out("aNumeroCree", TypeInfoCardinal)}),
       Methode<&I::ModifierNom>("ModifierNom", {Valeur("aNumeroProfilServeur", TypeInfoCardinal),
                                                Const("aNom", TypeInfoUnicodeString)}),
       Methode<&I::ModifierPortTcp>("ModifierPortTcp", {Valeur("aNumeroProfilServeur", TypeInfoCardinal),
                                                        Const("aPortTcp", TypeInfoUnicodeString)}),
       Methode<&I::SupprimerAssociationPosteHote>("SupprimerAssociationPosteHote",
                                                  {Valeur("aNumeroProfilServeur", TypeInfoCardinal)}),
       Methode<&I::ModifierBaseAssociee>(
           "ModifierBaseAssociee",
           {Valeur("aNumeroProfilServeur", TypeInfoCardinal), Valeur("aIdentConnexion", TypeInfoInteger),
            Const("aNomBase", TypeInfoUnicodeString), Valeur("aPourCopiePlanning", TypeInfoBoolean)}),
       Methode<&I::ModifierPlanningCharge>(
           "ModifierPlanningCharge",
           {Valeur("aNumeroProfilServeur", TypeInfoCardinal), Valeur("aIdentConnexion", TypeInfoInteger),
            Valeur("aCharge", TypeInfoBoolean), Const("aNomPosteHote", TypeInfoUnicodeString)}),
       Methode<&I::ModifierPlanningEnService>("ModifierPlanningEnService",
                                              {Valeur("aNumeroProfilServeur", TypeInfoCardinal),
                                               Valeur("aIdentConnexion", TypeInfoInteger),
                                               Valeur("aEnService", TypeInfoBoolean)}),
       Methode<&I::Supprimer>("Supprimer", {Valeur("aNumeroProfilServeur", TypeInfoCardinal)})});
  return d;
}

void DeclarerArticlesServiceProfilServeur(TProxyGeneriqueServiceInvocable* AProxy, TBaseXiUtilisateurs* ABase) {
  // Does nothing for a null proxy or base, or for a proxy of another service.
  if (!AProxy || !ABase || AProxy->GetService() != IServiceProfilServeur::IID) return;
  TXiProfilServeur* table = ABase->GetTableProfilServeur();
  // Marks the parameters that carry article numbers of the profiles table: Creer's out number, and
  // the first parameter of each of the other seven methods.
  DeclarerParametreArticle(AProxy, "Creer", "aNumeroCree", table, NomNetTableProfilServeur);
  for (const char* methode : {"ModifierNom", "ModifierPortTcp", "SupprimerAssociationPosteHote", "ModifierBaseAssociee",
                              "ModifierPlanningCharge", "ModifierPlanningEnService", "Supprimer"})
    DeclarerParametreArticle(AProxy, methode, "aNumeroProfilServeur", table, NomNetTableProfilServeur);
}

void TServiceProfilServeur::DeclarerProxies() {
  // The proxy gets its declaration, then its IID, then its article parameters, and only then is it
  // recensed for the user services' client types.
  TRef<TProxyAutoServiceInvocable> proxy(::Creer<TProxyAutoServiceInvocable>(DeclarationServiceProfilServeur()));
  proxy->SetService(IServiceProfilServeur::IID);
  DeclarerArticlesServiceProfilServeur(proxy.get(), BaseXiUTI());
  RecenserProxy(IServiceProfilServeur::IID, proxy.get(), TypesClientsServicesUtilisateurs);
}

// --- The service -----------------------------------------------------------------------------------

TXiProfilServeur* TServiceProfilServeur::Table() const {
  TXiProfilServeur* table = BaseXiUTI() ? BaseXiUTI()->GetTableProfilServeur() : nullptr;
  // Throws when the base or its table is missing, so no method of the service goes on without a
  // table.
  if (!table) throw EInvalidOperation(QStringLiteral("Service des profils serveurs sans table des profils serveurs"));
  return table;
}

void TServiceProfilServeur::Ecrire(uint32_t aNumeroProfilServeur, const TypeProfilServeur& AProfil) {
  Table()->Modifier(aNumeroProfilServeur, AProfil);
  // Notifies under the Ident of the profile that was written, after the write has succeeded.
  NotifierChangementProfilsServeurs(Table(), GM_Modification, AProfil.Ident, BaseXiUTI());
}

void TServiceProfilServeur::VerifierPasInvite() const {
  // Refuses only the guest; the connection checks that follow decide the rest.
  if (EstInviteActif(BaseXiUTI())) throw Exception(TexteModificationBaseRefusee);
}

void TServiceProfilServeur::Modifier(uint32_t aNumeroProfilServeur,
                                     const std::function<void(TypeProfilServeur&)>& AModification) {
  TypeProfilServeur profil;
  Table()->Lire(aNumeroProfilServeur, profil);
  // When the change throws, nothing is written and no notification is sent.
  AModification(profil);
  Ecrire(aNumeroProfilServeur, profil);
}

void TServiceProfilServeur::Creer(const QString& aNom, const QString& aPortTcp, uint32_t& aNumeroCree) {
  VerifierModificationBaseAutorisee(BaseXiUTI());
  TXiProfilServeur* table = Table();
  TypeProfilServeur profil;
  // Every field other than the name and the port keeps the table's defaults.
  table->RemplirParDefaut(&profil);
  profil.Nom = aNom;
  profil.PortTcpEcoute = aPortTcp;
  aNumeroCree = table->Creer(profil);
  TypeProfilServeur cree;
  // Read back to get the Ident the table gave the new article. No notification is sent when it
  // cannot be read.
  if (table->EssayerLire(aNumeroCree, cree)) NotifierChangementProfilsServeurs(table, GM_Creation, cree.Ident, BaseXiUTI());
}

void TServiceProfilServeur::ModifierNom(uint32_t aNumeroProfilServeur, const QString& aNom) {
  VerifierModificationBaseAutorisee(BaseXiUTI());
  Modifier(aNumeroProfilServeur, [&](TypeProfilServeur& AProfil) { AProfil.Nom = aNom; });
}

void TServiceProfilServeur::ModifierPortTcp(uint32_t aNumeroProfilServeur, const QString& aPortTcp) {
  VerifierModificationBaseAutorisee(BaseXiUTI());
  Modifier(aNumeroProfilServeur, [&](TypeProfilServeur& AProfil) { AProfil.PortTcpEcoute = aPortTcp; });
}

void TServiceProfilServeur::SupprimerAssociationPosteHote(uint32_t aNumeroProfilServeur) {
  VerifierModificationBaseAutorisee(BaseXiUTI());
  Modifier(aNumeroProfilServeur, [&](TypeProfilServeur& AProfil) {
    // Refused while the planning is loaded: its host must stay recorded.
    if (AProfil.Charge) throw Exception(TexteViderAssociationPlanningCharge);
    AProfil.PosteHote.clear();
    // With the address empty, the next load may record any machine, because AssocierPosteHote
    // accepts any address against an empty record.
    AProfil.AdresseHote = TypeAdresseSocketIPv4{};
  });
}

void TServiceProfilServeur::ModifierBaseAssociee(uint32_t aNumeroProfilServeur, int32_t aIdentConnexion,
                                                 const QString& aNomBase, bool aPourCopiePlanning) {
  TypeProfilServeur profil;
  Table()->Lire(aNumeroProfilServeur, profil);
  // A name equal up to case returns before any check, so an unchanged request never fails.
  if (TextesEgauxSansCasse(aNomBase, profil.BaseAssociee)) return;
  VerifierPasInvite();
  const std::optional<int32_t> connexion = ConnexionEffective(aIdentConnexion);
  TypeAdresseSocketIPv4 adresse;
  // A copy of a planning skips the loaded and host checks.
  if (!aPourCopiePlanning) {
    if (!profil.Charge) throw Exception(TexteBaseAssocieeSansChargement);
    if (!AdresseAppelant(connexion, false, adresse) || !EstConnexionHote(profil, *connexion, adresse))
      throw Exception(TexteBaseAssocieeAutrePoste);
  }
  profil.BaseAssociee = aNomBase;
  Ecrire(aNumeroProfilServeur, profil);
}

void TServiceProfilServeur::ModifierPlanningCharge(uint32_t aNumeroProfilServeur, int32_t aIdentConnexion, bool aCharge,
                                                   const QString& aNomPosteHote) {
  TypeProfilServeur profil;
  Table()->Lire(aNumeroProfilServeur, profil);
  // An unloaded planning asked to unload stays as asked, whoever asks.
  if (!aCharge && !profil.Charge) return;
  VerifierPasInvite();
  const std::optional<int32_t> connexion = ConnexionEffective(aIdentConnexion);
  TypeAdresseSocketIPv4 adresse;
  // Here the controller is admitted, with the zero address.
  if (!AdresseAppelant(connexion, true, adresse)) throw Exception(TexteEmetteurInconnu);
  const bool controleur = *connexion == IdentConnexionControleur;
  // The host of a planning is a data server: no other kind of peer may become it.
  if (aCharge && !controleur) {
    // Another peer may load only if the connection service reports it as a data server
    // (GP_Serveur).
    TRef<IConnexionsProfilsServeur> connexions = GetService<IConnexionsProfilsServeur>();
    TypeGenreProcess genre = GP_Inconnu;
    if (!connexions || !connexions->GetGenreConnexion(*connexion, genre) || genre != GP_Serveur)
      throw Exception(TexteChargementAutrePoste);
  }
  if (aCharge && profil.Charge) {
    // Loaded already: done for its host (which may give a new name), refused to anyone else, who
    // would otherwise be told its load was done while the planning stays on another machine.
    if (!controleur && !EstConnexionHote(profil, *connexion, adresse)) {
      // From the host's machine on another connection: the data server come back, whose former
      // connection is dead, or a second one. The holder is asked; this call waits for the answer
      // (EExecutionDifferee) and is made again once the holder was cut or has answered.
      if (EstMachineHote(profil, adresse))
        if (TRef<IConnexionsProfilsServeur> connexions = GetService<IConnexionsProfilsServeur>())
          (void)connexions->DetenteurRepond(profil.Ident, *connexion);
      // Thrown in every case: the holder's answer is not awaited here.
      throw Exception(TexteChargementAutrePoste);
    }
    // An empty or unchanged host name needs no write.
    if (aNomPosteHote.isEmpty() || aNomPosteHote == profil.PosteHote) return;
    profil.PosteHote = aNomPosteHote;
    Ecrire(aNumeroProfilServeur, profil);
    return;
  }
  if (profil.Charge) {
    // Only the controller or the host connection may unload. EnService is cleared so that an
    // unloaded planning is never left in service.
    if (!controleur && !EstConnexionHote(profil, *connexion, adresse)) throw Exception(TexteDechargementAutrePoste);
    profil.EnService = false;
  } else {
    // Fails when another machine is already recorded as host.
    if (!AssocierPosteHote(profil, adresse, aNomPosteHote)) throw Exception(TexteChargementAutrePoste);
    if (!controleur) {
      const int32_t identConnexion = *connexion;
      const uint32_t identProfil = profil.Ident;
      // The connection and Ident are captured by value, since the lambda may run after the call
      // has returned.
      ApresValidation(BaseXiUTI(), [identConnexion, identProfil] {
        if (TRef<IConnexionsProfilsServeur> connexions = GetService<IConnexionsProfilsServeur>())
          connexions->AttacherProfilServeur(identConnexion, identProfil);
      });
    }
  }
  profil.Charge = aCharge;
  // Charge is written together with the host or EnService changes made above.
  Ecrire(aNumeroProfilServeur, profil);
}

void TServiceProfilServeur::ModifierPlanningEnService(uint32_t aNumeroProfilServeur, int32_t aIdentConnexion,
                                                      bool aEnService) {
  TypeProfilServeur profil;
  Table()->Lire(aNumeroProfilServeur, profil);
  // An unchanged state returns before any check.
  if (aEnService == profil.EnService) return;
  VerifierPasInvite();
  TypeAdresseSocketIPv4 adresse;
  const std::optional<int32_t> connexion = ConnexionEffective(aIdentConnexion);
  // The controller is not admitted here, so it counts as an unknown sender.
  if (!AdresseAppelant(connexion, false, adresse)) throw Exception(TexteEmetteurInconnu);
  // An unloaded planning may be switched by any known caller; a loaded one only by its host
  // connection.
  if (profil.Charge && !EstConnexionHote(profil, *connexion, adresse)) throw Exception(TexteMiseEnServiceAutrePoste);
  profil.EnService = aEnService;
  // Stamped only when turning on; turning off keeps the last activation time.
  if (aEnService) profil.HeureActivation = MaintenantDateHeure();
  Ecrire(aNumeroProfilServeur, profil);
}

void TServiceProfilServeur::Supprimer(uint32_t aNumeroProfilServeur) {
  VerifierModificationBaseAutorisee(BaseXiUTI());
  TXiProfilServeur* table = Table();
  TypeProfilServeur profil;
  table->Lire(aNumeroProfilServeur, profil);
  // One transaction, nested in the call's own: the profile and its assignments go together.
  TRef<ITransactionBase> transaction = CreerTransaction(false);
  try {
    TRef<IServiceAffectationUtilisateur> affectations =
        Supports<IServiceAffectationUtilisateur>(Liste()->GetService(IServiceAffectationUtilisateur::IID));
    if (!affectations)
      throw Exception(Format(LireChaine(SServiceNonRecense), QStringLiteral("IServiceAffectationUtilisateur")));
    // The assignments go through the assignment service rather than the table itself, and before
    // the profile is removed.
    for (const uint32_t affectation :
         BaseXiUTI()->GetTableAffectationUtilisateur()->ListerAffectationsDuProfilServeur(aNumeroProfilServeur))
      affectations->Supprimer(affectation);
    table->Supprimer(aNumeroProfilServeur);
    NotifierChangementProfilsServeurs(table, GM_Suppression, profil.Ident, BaseXiUTI());
  } catch (...) {
    // Any failure rolls back the nested transaction and passes the exception on.
    transaction->Annuler();
    throw;
  }
  // Validated only once the assignments, the profile and the notification have all gone through.
  transaction->Valider();
}

// --- Helpers ---------------------------------------------------------------------------------------

bool TServiceProfilServeur::GetAdresseConnexion(int32_t aIdentConnexion, TypeAdresseSocketIPv4& AAdresse) {
  TRef<IConnexionsProfilsServeur> connexions = GetService<IConnexionsProfilsServeur>();
  // False when no connection service is registered.
  return connexions && connexions->GetAdresseConnexion(aIdentConnexion, AAdresse);
}

bool TServiceProfilServeur::AssocierPosteHote(TypeProfilServeur& AProfil, const TypeAdresseSocketIPv4& AAdresse,
                                              const QString& ANomPosteHote) {
  uint32_t adresse = AAdresse.AdresseHote();
  if (EstAdresseBouclage(adresse)) {
    const std::vector<uint32_t> locales = AdressesIPLocalesPoste();
    if (!locales.empty()) adresse = locales.front();
  }
  // An empty record accepts any machine; a recorded different machine is refused.
  if (!AProfil.AdresseHote.EstVide() && adresse != AProfil.AdresseHote.AdresseHote()) return false;
  AProfil.AdresseHote = AAdresse;
  // The caller's port is kept and only its host part is replaced.
  AProfil.AdresseHote.SetAdresseHote(adresse);
  if (!ANomPosteHote.isEmpty()) AProfil.PosteHote = ANomPosteHote;
  return true;
}

bool TServiceProfilServeur::EstMachineHote(const TypeProfilServeur& AProfil, const TypeAdresseSocketIPv4& AAdresse) {
  // An empty record names no machine. This test ignores the port and the connection, so a second
  // connection from the host machine still matches.
  if (AProfil.AdresseHote.EstVide()) return false;
  uint32_t adresse = AAdresse.AdresseHote();
  if (EstAdresseBouclage(adresse)) {
    const std::vector<uint32_t> locales = AdressesIPLocalesPoste();
    if (!locales.empty()) adresse = locales.front();
  }
  // A zero address never matches.
  return adresse != 0 && adresse == AProfil.AdresseHote.AdresseHote();
}

bool TServiceProfilServeur::EstConnexionHote(const TypeProfilServeur& AProfil, int32_t AIdentConnexion,
                                             const TypeAdresseSocketIPv4& AAdresse) {
  if (!EstPosteHote(AProfil, AAdresse)) return false;
  const TRef<IConnexionsProfilsServeur> connexions = GetService<IConnexionsProfilsServeur>();
  // With no connection service, detenteur is 0. The host address therefore suffices when nobody
  // holds the planning; otherwise it must also be the holder's connection.
  const int32_t detenteur = connexions ? connexions->DetenteurPlanning(AProfil.Ident) : 0;
  return detenteur == 0 || detenteur == AIdentConnexion;
}

bool TServiceProfilServeur::EstPosteHote(const TypeProfilServeur& AProfil, const TypeAdresseSocketIPv4& AAdresse) {
  const bool bouclage = EstAdresseBouclage(AAdresse.AdresseHote());
  if (bouclage && AAdresse.Port == AProfil.AdresseHote.Port) {
    // A machine without any other address recorded its loopback address when it loaded.
    if (EstAdresseBouclage(AProfil.AdresseHote.AdresseHote())) return true;
    const std::vector<uint32_t> locales = AdressesIPLocalesPoste();
    return std::find(locales.begin(), locales.end(), AProfil.AdresseHote.AdresseHote()) != locales.end();
  }
  // Any other caller needs the recorded address and port exactly.
  return !bouclage && AAdresse.Adresse == AProfil.AdresseHote.Adresse && AAdresse.Port == AProfil.AdresseHote.Port;
}

// --- The local proxies -----------------------------------------------------------------------------

// The proxy-management service of a list (in its own unit: its header and this one's both name
// the simulation annex data).
void CreerServiceGestionProxiesLocal(TListeProxiesServicesInvocables* AListe);

TProxiesServicesLocauxUTI::TProxiesServicesLocauxUTI(TBaseXiUtilisateurs* ABaseXiUTI)
    : FBaseXiUTI(ABaseXiUTI),
      FGestionDonneesAnnexes(Creer<TGestionDonneesAnnexesAppelsEntrants>(static_cast<TBaseXi*>(ABaseXiUTI))) {
  // The manager is installed before any service is created.
  SetGestionDonneesAnnexes(FGestionDonneesAnnexes.get());
  // Each service registers its proxy here and lives as long as its proxy.
  CreerServiceGestionProxiesLocal(this);
  Creer<TServiceAffectationUtilisateur>(this, ABaseXiUTI);
  Creer<TServiceUtilisateur>(this, ABaseXiUTI);
  Creer<TServiceProfilServeur>(this, ABaseXiUTI);
  Creer<TServiceGroupeUtilisateurs>(this, ABaseXiUTI);
  Creer<TServiceImportBaseUtilisateurs>(this, ABaseXiUTI);
  Creer<TServiceTessaly>(this, ABaseXiUTI);
}

TProxiesServicesLocauxUTI::~TProxiesServicesLocauxUTI() {
  // The proxies go while the manager is still installed. The member reference keeps the manager
  // alive after it is detached.
  Vider();
  SetGestionDonneesAnnexes(nullptr);
}
