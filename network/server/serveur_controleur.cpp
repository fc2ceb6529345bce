/*
 * Runs the controller's server side. TVmServeur owns one blacklist that both its UDP and TCP
 * transports use, and it points their callbacks at its own handlers. For each order received over
 * TCP it decides one of four outcomes: the order runs as some user, waits behind a planning
 * holder's liveness check, is passed to a linked component, or is refused. Changes to the managed
 * user base are broadcast to the connected peers, and connections whose proved account changed or
 * vanished are journalled and cut. Per-connection state is kept in maps keyed by connection number
 * and is dropped through OublierConnexion. TVmServeurLicences presets the ports and relay kind and
 * adds its own disconnection and new-connection steps.
 */
#include "serveur_controleur.h"

#include "commandes_utilisateurs.h"
#include "date_heure.h"
#include "format.h"
#include "trace_simple.h"
#include "gestionnaire_utilisateurs.h"
#include "interface_information_application.h"
#include "interlocuteur.h"
#include "journal_evenements.h"
#include "limiteur_presence.h"
#include "notificateurs_utilisateurs.h"
#include "ordre_reseau.h"
#include "ordres_services.h"
#include "tables_utilisateurs.h"
#include "utilisateur_connecte.h"

#include "application_commune.h"
#include "autorisation_utilisateur_actif.h"

#include <QDateTime>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <optional>

#include <utility>
#include <vector>

namespace {

// Event-journal category for refused orders, cut connections and refused messages. Base and
// storage failures go under the next one.
constexpr const char* CategorieSecuriteServeur = "Sécurité";
constexpr const char* CategorieBase = "Base";

// Adds one event to the event journal when one is available. With no journal the event is dropped
// without notice. The last argument passed is always 0.
void Journaliser(const char* ACategorie, const QString& APriorite, const QString& AInfos,
                 const QString& ADetail = QString()) {
  if (const TRef<IJournauxEvenements> journaux = GetJournauxEvenements())
    journaux->AjouterEvenement(QString::fromUtf8(ACategorie), APriorite, AInfos, ADetail, 0);
}

// The current local date and time as a TDateTime (days since 1899-12-30): whole days and the time
// of day, so neither the zone's old offsets nor daylight saving enter the count.
double MaintenantTDateTime(const THorloge& AHorloge) {
  return DateHeureDepuisQDateTime(AHorloge.Maintenant().toLocalTime());
}

// Returns the users base held by the managed users-base service, or null when that service is
// absent. Callers here either test the result for null or pass it on as it is.
TBaseXiUtilisateurs* BaseUtilisateursGeree() {
  const TRef<IGestionNetBaseUtilisateurs> gestion = GetGestionNetBaseUtilisateurs();
  return gestion ? gestion->GetBaseXi() : nullptr;
}

}  // namespace

// Declares to the string catalogue every message string this file formats. The two forms of the
// plural refused-orders count are declared separately.
void DeclarerChainesServeurControleur() {
  TCatalogueChaines::Declarer({&VclServeur_RS_RetransmissionImpossible, &VclServeur_RS_OrdreRefuse_SDS,
                               &VclServeur_RS_ConnexionInconnue, &VclServeur_RS_NonAuthentifie,
                               &VclServeur_RS_NonLogue, &VclServeur_RS_OrdreNonAdmis_D,
                               &VclServeur_RS_CompteDisparu, &VclServeur_RS_ConnexionCompteDisparu_DD,
                               &VclServeur_RS_CompteChange, &VclServeur_RS_ConnexionCompteChange_DDSS,
                               &VclServeur_RS_PartieLogin, &VclServeur_RS_PartieMotDePasse, &VclServeur_RS_PartieGenre,
                               &VclServeur_RS_PartieDroits, &VclServeur_RS_PartieAffectations,
                               &VclServeur_RS_RefusApplication, &VclServeur_RS_MessageRefuse_DS,
                               &VclServeur_RS_MessageNonServeur, &VclServeur_RS_MessageTropFrequent,
                               &VclServeur_RS_OrdreUdpRefuse_S, &VclServeur_RS_OrdresRefusesCompte_DD.Singulier, &VclServeur_RS_OrdresRefusesCompte_DD.Pluriel,
                               &VclServeur_RS_EtatChargementInconnu_D, &VmServeur_RS_ArretStockage_S,
                               &VclServeur_RS_AttenteTropLongue_D, &VclServeur_RS_DetenteurMuet_DDDD,
                               &VclServeur_RS_AttenteImpossible,
                               &VclServeur_RS_AttenteConnexionPleine_D, &VclServeur_RS_AttenteComptePleine_DDD,
                               &VclServeur_RS_AttenteAdressePleine_SDDD, &VclServeur_RS_AttenteTotalePleine_DDD});
}

// ---- the order classes each kind of peer may send ------------------------------------------------

QStringList OrdresAdmisPourGenre(TypeGenreProcess AGenre) {
  // Every logged-in peer calls the services and may ask the number of its connection.
  QStringList communs = {QStringLiteral("TORDREINVOCATIONSERVICE"), QStringLiteral("TORDREIDENTIFIANTCONNEXION")};
  // A client peer gets only the two common classes. Any kind not listed gets an empty list, so
  // OrdreAdmisPourGenre refuses every class from it.
  switch (AGenre) {
    case GP_Client:
      return communs;
    case GP_Serveur:
    case GP_ServeurHttp:
    case GP_Relais:
    case GP_ServiceWeb:
      // The server kinds also fetch the user base or its file and report their bases.
      return communs + QStringList{QStringLiteral("TCOMMANDERECUPERERBASEUTILISATEURS"),
                                   QStringLiteral("TCOMMANDEFICHIERPROFILS"),
                                   QStringLiteral("TCOMMANDEMODIFICATIONCHARGEMENTBASE"),
                                   QStringLiteral("TCOMMANDESIGNALERDECHARGEMENTBASE")};
    default:
      return {};
  }
}

// Builds the list again at each call and compares without regard to case. For example,
// "TOrdreInvocationService" and "TORDREINVOCATIONSERVICE" both match.
bool OrdreAdmisPourGenre(TypeGenreProcess AGenre, const QString& ANomClasse) {
  return OrdresAdmisPourGenre(AGenre).contains(ANomClasse, Qt::CaseInsensitive);
}

// A peer is trusted only when it has authenticated, is logged in, and the users base accepts its
// user kind and ident for its process kind's mask. A missing base reaches EstPairDeConfiance as
// null.
bool PairDeConfiance(const TypeClientIP& AClient) {
  return AClient.Authentifie && AClient.EstLogue() &&
         EstPairDeConfiance(BaseUtilisateursGeree(), MasqueGenreProcessUtilisateurs(AClient.GenreClient),
                            AClient.GenreUtilisateur, AClient.IdentUtilisateur);
}

// These are the two classes that hand out the whole user base or the profiles file. Being admitted
// for the peer's kind is not enough for them.
bool OrdreReserveAuxPairsDeConfiance(const QString& ANomClasse) {
  return ANomClasse.compare(QLatin1String("TCOMMANDERECUPERERBASEUTILISATEURS"), Qt::CaseInsensitive) == 0 ||
         ANomClasse.compare(QLatin1String("TCOMMANDEFICHIERPROFILS"), Qt::CaseInsensitive) == 0;
}

// Two gates, applied in order. For example, a GP_Client sending TCOMMANDEFICHIERPROFILS fails the
// first gate. A GP_Relais sending it passes the first gate and then the second only if
// PairDeConfiance holds.
bool OrdreAdmisPourPair(const TypeClientIP& AClient, const QString& ANomClasse) {
  if (!OrdreAdmisPourGenre(AClient.GenreClient, ANomClasse)) return false;
  return !OrdreReserveAuxPairsDeConfiance(ANomClasse) || PairDeConfiance(AClient);
}

// ---- TVmServeur ----------------------------------------------------------------------------------

TVmServeur::TVmServeur(const THorloge* AHorloge) : FHorloge(AHorloge ? AHorloge : &HorlogeSysteme()) {
  // The clock, or the system clock when none is given, is kept as a pointer and handed to the
  // blacklist and the UDP transport. A clock supplied by the caller therefore has to outlive this
  // object.
  SetGenreProcess(GP_Serveur);
  FBlackListe = std::make_unique<TClassBlackListageClientServeur>(FHorloge);
  // Counted on the address, not on the machine; the security level declares them again.
  FBlackListe->DeclarerEvenement(QStringLiteral("Connexion"), false, true, 25, 0);
  FBlackListe->DeclarerEvenement(QStringLiteral("IdentificationMachine"), false, true, 25, 0);
  FBlackListe->DeclarerEvenement(QStringLiteral("Identification"), false, true, 100, 0);
  // The thresholds are passed to the blacklist as they stand. Authentication is the only event
  // declared here with a nonzero last argument.
  FBlackListe->DeclarerEvenement(QStringLiteral("Authentification"), false, true, 330, 25);
  FBlackListe->DeclarerEvenement(QString::fromUtf8(EvenementEchangeDonnees), false, true, 500, 0);
  // Both transports get a raw pointer to the one blacklist this object owns. The destructor
  // detaches it from them for that reason.
  auto udp = std::make_unique<TCommunicationUdpServeur>(FHorloge);
  udp->SetBlackListe(FBlackListe.get());
  SetTransportUdp(std::move(udp));
  auto tcp = std::make_unique<TCommunicationTcpServeur>();
  tcp->SetBlackListe(FBlackListe.get());
  SetTransportTcp(std::move(tcp));
  // Runs only after both transports are installed, because it sets the ports of those transports.
  InitialiserPorts();
  // The checker of planning holders acts on this server only through these callbacks. They probe a
  // holder, read when its connection last received bytes, cut a silent holder, replay a deferred
  // order, and close a connection whose waiting orders are done.
  TVerificationDetenteurs::TypeActions actions;
  actions.Sonder = [this](int32_t AIdentConnexion) { return SonderDetenteur(AIdentConnexion); };
  actions.DerniereLecture = [this](int32_t AIdentConnexion) -> int64_t {
    TCommunicationTcpServeur* transport = GetTransportTcp();
    // Returns -1 when there is no TCP transport or the connection is no longer stored, so that
    // case is never mistaken for a read time.
    if (!transport || !transport->ClientStocke(AIdentConnexion)) return -1;
    // A carried peer has no bytes of its own: only its answer counts.
    return std::max<int64_t>(transport->DerniereLectureConnexion(AIdentConnexion), 0);
  };
  actions.Couper = [this](int32_t AIdentConnexion) { CouperDetenteurMuet(AIdentConnexion); };
  actions.Rejouer = [this](const TVerificationDetenteurs::TypeOrdreDiffere& AOrdre) { RejouerOrdre(AOrdre); };
  // A connection whose peer ended its stream while its orders waited is closed once they are answered.
  actions.OrdresTermines = [this](int32_t AIdentConnexion) {
    if (TCommunicationTcpServeur* tcp = GetTransportTcp()) tcp->OrdresEnAttenteTermines(AIdentConnexion);
  };
  // The checker owns copies of the callbacks, which capture this, so it must not act after the
  // object is gone.
  FVerificationDetenteurs = std::make_unique<TVerificationDetenteurs>(std::move(actions));
}

TVmServeur::~TVmServeur() {
  // The handshake holds the TCP transport, which the component frees after this.
  if (TCommunicationTcpServeur* tcp = GetTransportTcp()) {
    tcp->SetBlackListe(nullptr);
    // The handshake's order codes are removed from the transport's order list before FPoigneeMain
    // is released below. The transport, which outlives this object, then no longer dispatches
    // them.
    for (const uint32_t code : {uint32_t(CM_DEMANDER_IDENTIFICATION), uint32_t(CM_DEMANDER_AUTHENTIFICATION),
                                uint32_t(CM_DEMANDER_LOGIN), uint32_t(CM_ANNULER_LOGIN)})
      tcp->ListeOrdres().Supprimer(code);
  }
  if (TCommunicationUdpServeur* udp = GetTransportUdp()) udp->SetBlackListe(nullptr);
  FPoigneeMain.reset();
}

// Returns null without a UDP transport. The limiter belongs to that transport.
TClassLimitationDemandeDePresence* TVmServeur::GetLimitationDemandeDePresence() const {
  return GetTransportUdp() ? GetTransportUdp()->GetLimitation() : nullptr;
}

// Any pending confirmation is cleared first. A null hook unhooks the confirmation and both UDP
// callbacks. Otherwise UDP presence signals and server announcements feed the checker, and the
// checker calls the hook through SurConfirmation with a client record that holds only the address.
void TVmServeur::SetSurDetectionServeurPresent(TSurDetectionServeurPresent AHook) {
  FVerificationAutreControleur->Vider();
  TCommunicationUdpServeur* udp = GetTransportUdp();
  if (!AHook) {
    FVerificationAutreControleur->SurConfirmation = nullptr;
    if (udp) {
      udp->SurDetectionServeurPresent = nullptr;
      udp->SurAnnonceServeur = nullptr;
    }
    return;
  }
  FVerificationAutreControleur->SurConfirmation = [AHook](const sockaddr_in& AAdresse) {
    TypeClientIP client;
    client.Adresse = AAdresse;
    AHook(AAdresse, client);
  };
  // With no UDP transport the confirmation hook stays installed, but nothing feeds the checker.
  if (!udp) return;
  udp->SurDetectionServeurPresent = [this](const sockaddr_in& AAdresse, const TypeClientIP&) {
    FVerificationAutreControleur->PresenceSignalee(AAdresse);
  };
  udp->SurAnnonceServeur = [this](const sockaddr_in& AAdresse, const TypeEnvoiHostServeur& AHost) {
    FVerificationAutreControleur->AnnonceRecue(AAdresse, AHost);
  };
}

// ---- IOperationsServeur --------------------------------------------------------------------------

bool TVmServeur::GetDeconnexionClientsInactifs() {
  // Returns false when there is no TCP transport. The setter and the port accessors below likewise
  // do nothing, or give an empty string, when their transport is missing.
  return GetTransportTcp() && GetTransportTcp()->GetDeconnexionClientsInactifs();
}

void TVmServeur::SetDeconnexionClientsInactifs(bool AValeur) {
  if (GetTransportTcp()) GetTransportTcp()->SetDeconnexionClientsInactifs(AValeur);
}

QString TVmServeur::GetPortUdp() { return GetTransportUdp() ? GetTransportUdp()->GetPortLocal() : QString(); }

void TVmServeur::SetPortUdp(const QString& APort) {
  if (GetTransportUdp()) GetTransportUdp()->SetPortLocal(APort);
}

QString TVmServeur::GetPortTcp() { return GetTransportTcp() ? GetTransportTcp()->GetPortLocal() : QString(); }

void TVmServeur::SetPortTcp(const QString& APort) {
  if (GetTransportTcp()) GetTransportTcp()->SetPortLocal(APort);
}

void TVmServeur::SetPortUdpServeur(const QString& APort) {
  // The first port given becomes the one InitialiserPorts puts back.
  if (FPortUdpServeurDefaut.isEmpty()) FPortUdpServeurDefaut = APort;
  SetPortUdp(APort);
  // The other servers are looked for on the same port.
  if (TCommunicationUdpServeur* udp = GetTransportUdp()) {
    udp->SetPortDistant(APort);
    udp->SetPortDiffusion(APort);
  }
}

void TVmServeur::SetPortTcpServeur(const QString& APort) {
  // Keeps the first non-empty port as the default. An empty port leaves the default unset, so a
  // later call can still set it.
  if (FPortTcpServeurDefaut.isEmpty()) FPortTcpServeurDefaut = APort;
  SetPortTcp(APort);
}

// The base class sets its own ports first. The kept server defaults are then applied again. For
// UDP this also resets the remote and broadcast ports to the same value.
void TVmServeur::InitialiserPorts() {
  TVmClientServeur::InitialiserPorts();
  // Copies: setting a port never changes a default already kept.
  if (const QString udp = FPortUdpServeurDefaut; !udp.isEmpty()) SetPortUdpServeur(udp);
  if (const QString tcp = FPortTcpServeurDefaut; !tcp.isEmpty()) SetPortTcpServeur(tcp);
}

// Each table accessor returns null when its transport is missing. The tables belong to the
// transports and change as peers come and go.
TXiClientConnecte* TVmServeur::GetClientsConnectes() {
  return GetTransportTcp() ? GetTransportTcp()->GetClientsConnectes() : nullptr;
}

const TXiClientPresent* TVmServeur::GetClientsPresents() {
  return GetTransportUdp() ? &GetTransportUdp()->ClientsPresents() : nullptr;
}

TXiClientAContacter* TVmServeur::GetClientsAContacter() {
  return GetTransportTcp() ? GetTransportTcp()->GetClientsAContacter() : nullptr;
}

void TVmServeur::AjouterClientAContacter(const TypeClientAContacter& AClient) {
  if (GetTransportTcp()) GetTransportTcp()->AjouterClientAContacter(AClient);
}

void TVmServeur::EffacerBlacklist() {
  if (FBlackListe) FBlackListe->EffacerBlacklist();
}

// UDP starts first when it is enabled. TCP starts only once UDP is ready or disabled. If TCP does
// not become active, UDP is deactivated again, and any exception shuts both down before it is
// rethrown. For example, with both enabled, UDP up and TCP failing, nothing is left running.
void TVmServeur::ActiverSelonOptions() {
  try {
    bool udpPret = !FUdpActive || EstUdpActif();
    if (!udpPret) {
      ActiverCommunications(MasqueUdp);
      udpPret = EstUdpActif();
    }
    if (udpPret && FTcpActive && !EstActif()) {
      ActiverCommunications(MasqueTcp);
      if (!EstActif()) TVmClientServeur::DesactiverCommunications(MDA_Aucun, MasqueUdp, true);
    }
  } catch (...) {
    TVmClientServeur::DesactiverCommunications(MDA_Aucun, 0, true);
    throw;
  }
}

void TVmServeur::DeconnecterClientParIdent(int32_t AIdentConnexion, TypeModeDeconnexionApplicatif ACause) {
  if (GetTransportTcp()) GetTransportTcp()->DeconnecterClientParIdent(AIdentConnexion, ACause);
}

// Reads the stored record together with its article number, changes only IdentProfilServeur, and
// writes the record back. An unknown connection or a missing TCP transport leaves everything
// unchanged.
void TVmServeur::SetProfilServeurClient(int32_t AIdentConnexion, uint32_t AIdentProfilServeur) {
  TCommunicationTcpServeur* tcp = GetTransportTcp();
  uint32_t article = 0;
  TypeClientIP client;
  if (!tcp || !tcp->LireClient(AIdentConnexion, article, client)) return;
  client.IdentProfilServeur = AIdentProfilServeur;
  tcp->ModifierClient(article, client);
}

// Fills a copy of the connection's record. Returns false when there is no TCP transport or the
// connection is unknown. Several callers wipe the secrets from their copy once they are done with
// it.
bool TVmServeur::LireClient(int32_t AIdentConnexion, TypeClientIP& AClient) {
  uint32_t article = 0;
  return GetTransportTcp() && GetTransportTcp()->LireClient(AIdentConnexion, article, AClient);
}

// Walks every connected record and stops at the first one that is logged in and holds the given
// server profile.
bool TVmServeur::ExisteClientLogue(uint32_t AIdentProfilServeur) {
  TXiClientConnecte* clients = GetClientsConnectes();
  if (!clients) return false;
  for (const uint32_t numero : clients->GetNumerosArticles()) {
    const TypeClientIP* client = clients->Article(numero);
    if (client && client->IdentProfilServeur == AIdentProfilServeur && client->EstLogue()) return true;
  }
  return false;
}

// The requested base is always recorded on the connection. For a carried peer, a null request or
// the published base is also sent to its intermediary, addressed to the parent connection, with
// the peer's own number inside the order. Direct peers and other kinds of base stop after the
// record.
void TVmServeur::DemanderBase(int32_t AIdentConnexion, TypeGenreBaseDemandee AGenre, const QString& ANom) {
  TCommunicationTcpServeur* tcp = GetTransportTcp();
  if (!tcp) return;
  tcp->ModifierBaseDemandee(AIdentConnexion, AGenre, ANom);
  if (AGenre != GBD_Nul && AGenre != GBD_BasePubliee) return;
  uint32_t article = 0;
  TypeClientIP client;
  if (!tcp->LireClient(AIdentConnexion, article, client) || client.EstDirect()) return;
  // The intermediary that carries the peer is told which base its peer works on.
  const TRef<IInterlocuteur> interlocuteur = CreerInterlocuteurClientUnique(
      NumeroInterlocuteurChargementBase, this, SelecteurTransportTcp, uint32_t(client.IdentConnexionParent));
  auto commande = CreerOrdre<TCommandeModificationChargementBase>(interlocuteur.get(), uint32_t(AIdentConnexion),
                                                                   ANom, uint8_t(AGenre));
  DiffuserChangement(commande.get(), 0);
}

// ---- IServeurChargementBases and IConnexionsProfilsServeur ---------------------------------------

void TVmServeur::DemanderBase(uint32_t AIdentConnexion, uint8_t AEtatChargement, const QString& ANomBase) {
  // A state this program does not know is refused, never taken for an unloading.
  if (AEtatChargement > uint8_t(GBD_BaseSauvegarde))
    throw EExceptionCommandeUtilisateursRefusee(
        Format(LireChaine(VclServeur_RS_EtatChargementInconnu_D), int64_t(AEtatChargement)));
  // Only values up to GBD_BaseSauvegarde reach this cast to TypeGenreBaseDemandee.
  DemanderBase(int32_t(AIdentConnexion), TypeGenreBaseDemandee(AEtatChargement), ANomBase);
}

// True only when the connection is known, is carried rather than direct, and its parent is the
// given intermediary. A direct connection with a matching number fails.
bool TVmServeur::ConnexionPortee(uint32_t AIdentIntermediaire, uint32_t AIdentConnexion) {
  TypeClientIP client;
  return LireClient(int32_t(AIdentConnexion), client) && !client.EstDirect() &&
         client.IdentConnexionParent == int32_t(AIdentIntermediaire);
}

// Rebuilds the IPv4 address from the stored sockaddr_in using its host-order address and port. For
// an unknown connection it returns false and leaves AAdresse untouched.
bool TVmServeur::GetAdresseConnexion(int32_t AIdentConnexion, TypeAdresseSocketIPv4& AAdresse) {
  TypeClientIP client;
  if (!LireClient(AIdentConnexion, client)) return false;
  AAdresse = TypeAdresseSocketIPv4::Depuis(AdresseHoteDe(client.Adresse), PortHoteDe(client.Adresse));
  return true;
}

// On a successful attach, the connection's record receives the profile too. When the attach fails,
// because TCP is absent or the connection refused it, the planning is unloaded at once.
void TVmServeur::AttacherProfilServeur(int32_t AIdentConnexion, uint32_t AIdentProfilServeur) {
  TCommunicationTcpServeur* tcp = GetTransportTcp();
  if (tcp && tcp->AttacherPlanning(AIdentConnexion, AIdentProfilServeur)) {
    SetProfilServeurClient(AIdentConnexion, AIdentProfilServeur);
    return;
  }
  // Gone before its load took effect: nobody would ever unload the planning.
  if (tcp) tcp->DechargerPlanningServeur(AIdentProfilServeur);
}

// The copy's secrets are wiped before it goes out of scope. The caller receives only the kind.
bool TVmServeur::GetGenreConnexion(int32_t AIdentConnexion, TypeGenreProcess& AGenre) {
  TypeClientIP client;
  if (!LireClient(AIdentConnexion, client)) return false;
  AGenre = client.GenreClient;
  client.EffacerSecrets();
  return true;
}

// Returns true for a holder that is the caller itself, has answered a check, or is in a long
// treatment. Returns false when no connection holds the profile. Otherwise it notes the request,
// starts or extends the check, and throws EExecutionDifferee keyed by the holder.
// DeserialiserEtGererOrdreReseauTcp turns that exception into a deferred order.
bool TVmServeur::DetenteurRepond(uint32_t AIdentProfilServeur, int32_t AIdentAppelant) {
  TCommunicationTcpServeur* tcp = GetTransportTcp();
  const int32_t detenteur = tcp ? tcp->DetenteurPlanning(AIdentProfilServeur) : 0;
  if (detenteur == 0) return false;
  if (detenteur == AIdentAppelant || FVerificationDetenteurs->ARepondu(detenteur)) return true;
  // A holder that announced a long treatment may stay silent that long: it counts as alive.
  if (const TypeClientIP* client = tcp->ClientStocke(detenteur); client && client->TraitementLongEnCours) return true;
  // Only the first request seen while a check runs is stored. Later callers do not overwrite it,
  // so a cut names the first profile and caller.
  if (!FVerificationDetenteurs->EnVerification(detenteur))
    FDemandesDetenteurs[detenteur] = {AIdentProfilServeur, AIdentAppelant};
  FVerificationDetenteurs->Verifier(detenteur);
  throw EExecutionDifferee(detenteur);
}

// Returns 0 when no connection holds the profile or TCP is missing.
int32_t TVmServeur::DetenteurPlanning(uint32_t AIdentProfilServeur) {
  TCommunicationTcpServeur* tcp = GetTransportTcp();
  return tcp ? tcp->DetenteurPlanning(AIdentProfilServeur) : 0;
}

namespace {
// RecupererProxies in the proxy service's method table, after the three methods of IInterface.
constexpr int32_t IndiceMethodeRecupererProxies = 3;
}  // namespace

// Returns false for an unknown connection. Otherwise it returns whether the probe was sent without
// throwing, not whether it was answered. The answer reaches the checker as a sign of life through
// SurReponseRecueTcp.
bool TVmServeur::SonderDetenteur(int32_t AIdentConnexion) {
  TypeClientIP client;
  if (!LireClient(AIdentConnexion, client)) return false;
  client.EffacerSecrets();
  // A request of the proxy service every peer serves on interlocutor 8 (the one the changes of the
  // base go to): its proxies for no kind of client, an empty list. Whatever the peer answers (the
  // list, or an exception when it has none or refuses the request), it answers.
  const TRef<IInterlocuteur> interlocuteur = CreerInterlocuteurClientUnique(
      NumeroInterlocuteurDiffusion, this, SelecteurTransportTcp, uint32_t(AIdentConnexion));
  auto sonde = CreerOrdre<TOrdreInvocationService>(interlocuteur.get());
  sonde->SetService(IServiceGestionProxies::IID);
  sonde->SetIndiceMethode(IndiceMethodeRecupererProxies);
  sonde->SetParametres(QByteArray(4, '\0'));
  return DiffuserChangement(sonde.get(), 0);
}

// Takes and removes the stored request for this holder. With none stored, the profile and the
// caller are journalled as 0. The warning also carries the checker's reply delay, and the holder
// is then disconnected.
void TVmServeur::CouperDetenteurMuet(int32_t AIdentConnexion) {
  const auto demande = FDemandesDetenteurs.find(AIdentConnexion);
  const std::pair<uint32_t, int32_t> quoi =
      demande != FDemandesDetenteurs.end() ? demande->second : std::pair<uint32_t, int32_t>{0, 0};
  if (demande != FDemandesDetenteurs.end()) FDemandesDetenteurs.erase(demande);
  const QString texte = Format(LireChaine(VclServeur_RS_DetenteurMuet_DDDD), int64_t(AIdentConnexion),
                               int64_t(quoi.first), int64_t(FVerificationDetenteurs->GetDelaiReponse()),
                               int64_t(quoi.second));
  Journaliser(CategorieSecuriteServeur, LireChaine(PrioriteWarning), texte, QString());
  DeconnecterClientParIdent(AIdentConnexion, MDA_Aucun);
}

// Journalled as a security failure, not a warning, before the connection is disconnected.
void TVmServeur::CouperAttenteTropLongue(int32_t AIdentConnexion) {
  Journaliser(CategorieSecuriteServeur, LireChaine(PrioriteEchecSecurite),
              Format(LireChaine(VclServeur_RS_AttenteTropLongue_D), int64_t(AIdentConnexion)), QString());
  DeconnecterClientParIdent(AIdentConnexion, MDA_Aucun);
}

// Builds an exception answer aimed at the order's interlocutor, AValeurB, and sends it only to the
// originating connection. Nothing is sent for an unknown connection or without TCP.
void TVmServeur::RepondreException(const TypeInfosEchange& AOrigine, uint32_t AValeurB, const QString& AMessage) {
  TCommunicationTcpServeur* tcp = GetTransportTcp();
  TypeClientIP client;
  if (!tcp || !LireClient(AOrigine.IdentConnexion, client)) return;
  client.EffacerSecrets();
  const Exception refus(AMessage);
  const TReponseOrdreReseau reponse =
      ConstruireReponseException(refus, this, int32_t(AValeurB), uint32_t(AOrigine.IdentConnexion), SelecteurTransportTcp);
  tcp->RepondreOrdreReseau(tcp->GetDestinataireUnique(AOrigine.IdentConnexion), reponse.NomClasse, reponse.Octets);
}

// B::Aucune means there was room, so nothing is journalled or answered. For a full bound the
// reason names what was occupied, and the refusal is always journalled. An answer goes out only
// when AMaintenant is true and the order waits for one. Otherwise RejouerOrdre answers later, when
// it meets the order flagged Refuse.
void TVmServeur::RefuserAttente(const TVerificationDetenteurs::TypeOrdreDiffere& AOrdre,
                                const TVerificationDetenteurs::TypePlace& APlace, bool AMaintenant) {
  using B = TVerificationDetenteurs::TypeBorne;
  QString raison;
  switch (APlace.Borne) {
    case B::Aucune:
      return;
    case B::OctetsConnexion:
      raison = Format(LireChaine(VclServeur_RS_AttenteConnexionPleine_D), int64_t(APlace.Occupe));
      break;
    case B::Compte:
      raison = Format(LireChaine(VclServeur_RS_AttenteComptePleine_DDD), int64_t(APlace.Occupe), int64_t(APlace.Occupant),
                      int64_t(APlace.OctetsOccupant));
      break;
    case B::Adresse: {
      const uint32_t a = AOrdre.AdresseMachine;
      // AdresseMachine is in host order, so the top byte is the first dotted part. For example,
      // 0xC0A80001 prints as 192.168.0.1.
      const QString adresse = QStringLiteral("%1.%2.%3.%4").arg(a >> 24).arg((a >> 16) & 0xFF).arg((a >> 8) & 0xFF).arg(a & 0xFF);
      raison = Format(LireChaine(VclServeur_RS_AttenteAdressePleine_SDDD), adresse, int64_t(APlace.Occupe),
                      int64_t(APlace.Occupant), int64_t(APlace.OctetsOccupant));
      break;
    }
    case B::Total:
      raison = Format(LireChaine(VclServeur_RS_AttenteTotalePleine_DDD), int64_t(APlace.Occupe), int64_t(APlace.Occupant),
                      int64_t(APlace.OctetsOccupant));
      break;
  }
  JournaliserRefus(AOrdre.Origine.IdentConnexion, AOrdre.NomClasse, raison);
  if (AMaintenant && TVerificationDetenteurs::AttendUneReponse(AOrdre.Ordre))
    RepondreException(AOrdre.Origine, AOrdre.ValeurB, LireChaine(VclServeur_RS_AttenteImpossible));
}

// The checker calls this for each deferred order once its check is over. Nothing runs when TCP is
// missing or inactive. The order may be put back behind an earlier waiting order, answered as
// refused, or judged again. Only after that is it dispatched through SurOrdreRecuTcp, which may
// defer it again.
void TVmServeur::RejouerOrdre(const TVerificationDetenteurs::TypeOrdreDiffere& AOrdre) {
  TCommunicationTcpServeur* tcp = GetTransportTcp();
  if (!tcp || !tcp->GetActive()) return;
  // An earlier order of its connection had to wait again: it keeps its turn behind it.
  if (FVerificationDetenteurs->RemettreDerriere(AOrdre)) return;
  // An order that could not wait: its refusal, in its turn.
  if (AOrdre.Refuse) {
    if (AOrdre.AttendReponse) RepondreException(AOrdre.Origine, AOrdre.ValeurB, LireChaine(VclServeur_RS_AttenteImpossible));
    return;
  }
  // The connection's state may have changed while its order waited: it is judged again, as the
  // transport judges an order that arrives.
  QString raison;
  if (!AutoriserOrdreRecu(AOrdre.Origine.IdentConnexion, AOrdre.NomClasse, AOrdre.ValeurA, AOrdre.ValeurB, raison)) {
    // A sender that waits is told so.
    if (TVerificationDetenteurs::AttendUneReponse(AOrdre.Ordre))
      RepondreException(AOrdre.Origine, AOrdre.ValeurB, LireChaine(VclCommTcp_RS_ReponseForcee));
    return;
  }
  SurOrdreRecuTcp(tcp, AOrdre.Adresse, AOrdre.Origine, AOrdre.NomClasse, AOrdre.ValeurA, AOrdre.ValeurB,
                  QByteArrayView(AOrdre.Ordre));
}

// ---- change broadcasts ---------------------------------------------------------------------------

bool TVmServeur::DiffusionPossible() const {
  // Broadcasts require a managed base in mode 1 and an active server. Every change handler below
  // tests this first.
  const TBaseXiUtilisateurs* base = BaseUtilisateursGeree();
  return base && base->Mode() == 1 && EstActif();
}

// Executes the order asynchronously with the given options and returns true when execution did not
// throw. Only std::exception is caught and journalled. Any other exception propagates to the
// caller.
bool TVmServeur::DiffuserChangement(TOrdreReseau* AOrdre, uint8_t AOptions) {
  try {
    TRef<IResultat> resultat;
    AOrdre->Executer(TComportementAsynchrone::Classe(), AOptions, resultat);
    return true;
  } catch (const std::exception& e) {
    // A failed broadcast never undoes the change that was made.
    Journaliser(CategorieBase, LireChaine(PrioriteErreur), QString::fromUtf8(e.what()),
                QStringLiteral("DiffuserChangement"));
    return false;
  }
}

namespace {

// The record of article AIdent of a table, for a creation or a modification; false when it cannot
// be read (the change is then not broadcast).
template <class TTable, class TRecord>
bool LireArticleModifie(TTable* ATable, TypeGenreModif AGenre, uint32_t AIdent, TRecord& AEnregistrement) {
  // A deletion needs no record, so it is broadcast with the record as the caller passed it.
  // Otherwise the ident is mapped to an article number, where 0 means the ident was not found.
  if (AGenre == GM_Suppression) return true;
  const uint32_t numero = ATable->NumeroParIdent(AIdent);
  return numero != 0 && ATable->EssayerLire(numero, AEnregistrement);
}

// Whether a connection receives a change sent with AOptions, one at a time: only peers connected
// here directly (a relay passes changes on to the peers it carries), authenticated, and for
// OptionEnvoiTousLogues logged in.
bool EstDestinataireChangement(const TypeClientIP& AClient, uint8_t AOptions) {
  // For example, a direct, authenticated peer that is not logged in receives a change only when
  // AOptions includes OptionEnvoiTousConnectes.
  if (!AClient.EstDirect() || !AClient.Authentifie) return false;
  return (AOptions & OptionEnvoiTousConnectes) || AClient.EstLogue();
}

// Returns null when there is no interlocutor manager or it has no broadcast interlocutor. The
// change handlers then send nothing.
TRef<IInterlocuteur> InterlocuteurDiffusion() {
  const TRef<IGestionnaireInterlocuteurs> gestionnaire = GetGestionnaireInterlocuteurs();
  return gestionnaire ? gestionnaire->GetInterlocuteur(TVmServeur::NumeroInterlocuteurDiffusion)
                      : TRef<IInterlocuteur>();
}

}  // namespace

// Works in two passes. First it gathers the target connection numbers. Then it reads each one
// again and has the factory build one order for that peer, telling the factory whether the peer is
// trusted. A null order skips the peer, and a failed send is only journalled, so the remaining
// peers still get theirs.
void TVmServeur::DiffuserChangementParPair(uint8_t AOptions, const TFabriqueOrdreChangement& AFabrique) {
  TXiClientConnecte* clients = GetClientsConnectes();
  if (!clients) return;
  std::vector<int32_t> cibles;
  for (const uint32_t numero : clients->GetNumerosArticles()) {
    const TypeClientIP* client = clients->Article(numero);
    if (client && EstDestinataireChangement(*client, AOptions)) cibles.push_back(client->IdentConnexion);
  }
  for (const int32_t ident : cibles) {
    // A send can close connections (and the table), and change the base: each peer is looked up
    // and judged again.
    TypeClientIP client;
    if (!LireClient(ident, client) || !EstDestinataireChangement(client, AOptions)) continue;
    const TRef<IInterlocuteur> interlocuteur =
        CreerInterlocuteurClientUnique(NumeroInterlocuteurDiffusion, this, SelecteurTransportTcp, uint32_t(ident));
    const TOrdrePossede ordre = AFabrique(interlocuteur.get(), PairDeConfiance(client));
    if (ordre) DiffuserChangement(ordre.get(), 0);
  }
}

// Broadcasts only changes to the managed base's profile table. The base class handler is called in
// every case, after the broadcast.
void TVmServeur::SurChangementProfilsServeurs(TypeGenreModif AGenre, uint32_t AIdent, TXiProfilServeur* ATable) {
  TBaseXiUtilisateurs* base = BaseUtilisateursGeree();
  // base is not null past this test, because DiffusionPossible already required it.
  if (DiffusionPossible() && ATable && ATable == base->GetTableProfilServeur()) {
    TypeProfilServeur profil;
    if (InterlocuteurDiffusion() && LireArticleModifie(ATable, AGenre, AIdent, profil)) {
      // Every connected peer, but one that has not authenticated yet learns nothing of the base.
      DiffuserChangementParPair(OptionsDiffusionProfils, [&](IInterlocuteur* AInterlocuteur, bool) -> TOrdrePossede {
        return CreerOrdre<TOrdreModificationProfilServeur>(AInterlocuteur, AGenre, AIdent, profil);
      });
    }
  }
  TVmClientServeur::SurChangementProfilsServeurs(AGenre, AIdent, ATable);
}

// Runs three steps in order. It broadcasts the change, giving the password carrier only to trusted
// peers. It then cuts connections whose account fingerprint no longer matches. Finally, on a
// deletion or a whole-table change (AIdent 0), it cuts connections whose account no longer exists.
// The base handler runs last.
void TVmServeur::SurChangementUtilisateurs(TypeGenreModif AGenre, uint32_t AIdent, TXiUtilisateur* ATable) {
  TBaseXiUtilisateurs* base = BaseUtilisateursGeree();
  if (DiffusionPossible() && ATable && ATable == base->GetTableUtilisateur()) {
    TypeUtilisateur utilisateur;
    if (InterlocuteurDiffusion() && LireArticleModifie(ATable, AGenre, AIdent, utilisateur)) {
      // The password carrier goes only to the peers trusted with the whole base; the others get
      // the record with an empty carrier (a field of the same size, as for an account without
      // password).
      TypeUtilisateur sansSecret = utilisateur;
      sansSecret.MotDePasse.SetValeur(QStringView());
      DiffuserChangementParPair(OptionsDiffusionAutres,
                                [&](IInterlocuteur* AInterlocuteur, bool AConfiance) -> TOrdrePossede {
                                  return CreerOrdre<TOrdreModificationUtilisateur>(
                                      AInterlocuteur, AGenre, AIdent, AConfiance ? utilisateur : sansSecret);
                                });
    }
  }
  if (ATable && base && ATable == base->GetTableUtilisateur()) {
    // A user changed: his logged-in connections no longer stand on what they proved.
    CouperComptesChanges(TypeChangementCompte::Utilisateur, AIdent);
    // A deleted user (or users gone with a whole table): the connections that proved that account
    // act for nobody now. The one whose order made the change is cut once it is answered.
    if (AGenre == GM_Suppression || AIdent == 0) {
      int32_t appelante = 0;
      // When no order is being handled here, the value is reset to 0 before being passed on.
      if (!ConnexionAppelante(appelante)) appelante = 0;
      CouperComptesDisparus(appelante);
    }
  }
  TVmClientServeur::SurChangementUtilisateurs(AGenre, AIdent, ATable);
}

// Unlike user and profile changes, a group change goes out as one order through the shared
// broadcast interlocutor with OptionsDiffusionAutres, not as one order per peer.
void TVmServeur::SurChangementGroupesUtilisateurs(TypeGenreModif AGenre, uint32_t AIdent,
                                                  TXiGroupeUtilisateurs* ATable) {
  TBaseXiUtilisateurs* base = BaseUtilisateursGeree();
  if (DiffusionPossible() && ATable && ATable == base->GetTableGroupeUtilisateurs()) {
    TypeGroupeUtilisateurs groupe;
    const TRef<IInterlocuteur> interlocuteur = InterlocuteurDiffusion();
    if (interlocuteur && LireArticleModifie(ATable, AGenre, AIdent, groupe)) {
      auto ordre = CreerOrdre<TOrdreModificationGroupeUtilisateurs>(interlocuteur.get(), AGenre, AIdent, groupe);
      DiffuserChangement(ordre.get(), OptionsDiffusionAutres);
    }
  }
  // A group's level is the level of every user assigned with it.
  if (ATable && base && ATable == base->GetTableGroupeUtilisateurs())
    CouperComptesChanges(TypeChangementCompte::Groupe, AIdent);
  TVmClientServeur::SurChangementGroupesUtilisateurs(AGenre, AIdent, ATable);
}

// Follows the same shape as groups. The fingerprint check then concerns both the connections whose
// fingerprint read this assignment and those of the account it now belongs to.
void TVmServeur::SurChangementAffectationsUtilisateurs(TypeGenreModif AGenre, uint32_t AIdent,
                                                       TXiAffectationUtilisateur* ATable) {
  TBaseXiUtilisateurs* base = BaseUtilisateursGeree();
  if (DiffusionPossible() && ATable && ATable == base->GetTableAffectationUtilisateur()) {
    TypeAffectationUtilisateur affectation;
    const TRef<IInterlocuteur> interlocuteur = InterlocuteurDiffusion();
    if (interlocuteur && LireArticleModifie(ATable, AGenre, AIdent, affectation)) {
      auto ordre =
          CreerOrdre<TOrdreModificationAffectationUtilisateur>(interlocuteur.get(), AGenre, AIdent, affectation);
      DiffuserChangement(ordre.get(), OptionsDiffusionAutres);
    }
  }
  if (ATable && base && ATable == base->GetTableAffectationUtilisateur())
    CouperComptesChanges(TypeChangementCompte::Affectation, AIdent);
  TVmClientServeur::SurChangementAffectationsUtilisateurs(AGenre, AIdent, ATable);
}

// ---- server messages -----------------------------------------------------------------------------

bool TVmServeur::MessageServeurAdmis(int32_t AIdentConnexion) {
  // Keeps a sliding window per connection. Timestamps at least IntervalleMessagesServeur old are
  // dropped from the front, and a message is admitted while fewer than NbMaxMessagesServeur
  // remain. For example, with a limit of 3 and messages at 0, 10 and 20 inside the window, one at
  // 30 is refused and not recorded.
  const int64_t maintenant = FHorloge->MillisecondesMonotones();
  // Forget the connections that are gone, so that the map stays as small as the table.
  for (auto it = FMessagesRecents.begin(); it != FMessagesRecents.end();) {
    TypeClientIP client;
    // The sender's own entry is never dropped by this sweep, so its window survives even if its
    // record cannot be read.
    if (it->first != AIdentConnexion && !LireClient(it->first, client)) it = FMessagesRecents.erase(it);
    else ++it;
  }
  std::deque<int64_t>& recents = FMessagesRecents[AIdentConnexion];
  while (!recents.empty() && maintenant - recents.front() >= IntervalleMessagesServeur) recents.pop_front();
  if (int(recents.size()) >= NbMaxMessagesServeur) return false;
  recents.push_back(maintenant);
  return true;
}

// Relays a message from a trusted data server to the logged-in connections of the user its login
// names. Returns true in every case: unreadable, addressed, refused, unknown-login and
// undeliverable messages are all treated as handled. A message with a nonzero destination is not
// relayed here.
bool TVmServeur::TraiterMessageServeur(const sockaddr_in&, const TypeInfosEchange& AInfosEchange, uint32_t,
                                       const void* AParametre, uint32_t ATaille) {
  TypeMessageServeur message;
  if (!TypeMessageServeur::Lire(QByteArrayView(static_cast<const char*>(AParametre), qsizetype(ATaille)), message))
    return true;
  if (message.IdentConnexionDestination != 0) return true;
  TCommunicationTcpServeur* tcp = GetTransportTcp();
  const int32_t source = AInfosEchange.IdentConnexion;
  TypeClientIP emetteur;
  QString refus;
  // Only a data server whose user is trusted speaks as the server to other users' screens: any user
  // with AdminPotentiel may identify as a data server.
  if (!LireClient(source, emetteur) || emetteur.GenreClient != GP_Serveur || !emetteur.Authentifie ||
      !emetteur.EstLogue() || !PairDeConfiance(emetteur) || !PorteurDeConfiance(emetteur))
    refus = LireChaine(VclServeur_RS_MessageNonServeur);
  else if (!MessageServeurAdmis(source))
    refus = LireChaine(VclServeur_RS_MessageTropFrequent);
  // A refusal is journalled with the sender's number and the reason, and the message is dropped.
  if (!refus.isEmpty()) {
    Journaliser(CategorieSecuriteServeur, LireChaine(PrioriteEchecSecurite),
                Format(LireChaine(VclServeur_RS_MessageRefuse_DS), int64_t(source), refus));
    return true;
  }
  TXiClientConnecte* clients = tcp ? tcp->GetClientsConnectes() : nullptr;
  if (!clients) return true;
  // The user who holds that login now; a connection is his when the user its login names is he, by
  // number (the login a connection identified with may be another user's by now).
  TBaseXiUtilisateurs* base = BaseUtilisateursGeree();
  TXiUtilisateur* utilisateurs = base ? base->GetTableUtilisateur() : nullptr;
  // An unknown login gives 0, which ends the relay without a word.
  const uint32_t destinataire = utilisateurs ? utilisateurs->RechercherParLogin(message.Login) : 0;
  if (destinataire == 0) return true;
  std::vector<int32_t> destinations;
  for (const uint32_t numero : clients->GetNumerosArticles()) {
    const TypeClientIP* client = clients->Article(numero);
    if (!client || !client->EstLogue() || NumeroUtilisateurDuLogin(*client, utilisateurs) != destinataire) continue;
    // Not back to the peers reached through the connection it came from.
    if (client->IdentConnexion == source || client->IdentConnexionParent == source) continue;
    destinations.push_back(client->IdentConnexion);
  }
  const QByteArray octets = message.EnOctets();
  for (const int32_t ident : destinations) {
    // A send can remove connections: each destination is looked up again.
    TypeClientIP client;
    if (GetTransportTcp() && LireClient(ident, client))
      GetTransportTcp()->EnvoyerMessageServeur(GetTransportTcp()->GetDestinataireUnique(ident), octets);
  }
  return true;
}

// Sends to one connection, stamped with the current local time. Returns false when TCP is missing
// or inactive, otherwise whatever the transport's send returns.
bool TVmServeur::EnvoyerMessageServeur(int32_t AIdentConnexion, uint8_t AGenre, const QString& ATexte,
                                       int32_t AValeur) {
  TCommunicationTcpServeur* tcp = GetTransportTcp();
  if (!tcp || !tcp->GetActive()) return false;
  TypeMessageServeur message;
  message.Genre = AGenre;
  message.IdentConnexionDestination = AIdentConnexion;
  message.HeureEnvoi = MaintenantTDateTime(*FHorloge);
  message.Texte = ATexte;
  message.Valeur = AValeur;
  return tcp->EnvoyerMessageServeur(tcp->GetDestinataireUnique(AIdentConnexion), message.EnOctets());
}

// Sends with kind 0 and value 0.
bool TVmServeur::EnvoyerMessageServeurSimple(int32_t AIdentConnexion, const QString& ATexte) {
  return EnvoyerMessageServeur(AIdentConnexion, 0, ATexte, 0);
}

// Unlike the relay, this path requires Authentifie and excludes no connection. Returns true when
// at least one send succeeded. With no connected table or an unknown login it returns false and
// sends nothing.
bool TVmServeur::EnvoyerMessageServeurParLogin(const QString& ALogin, const QString& ATexte) {
  TCommunicationTcpServeur* tcp = GetTransportTcp();
  TXiClientConnecte* clients = tcp ? tcp->GetClientsConnectes() : nullptr;
  if (!clients) return false;
  TypeMessageServeur message;
  message.Login.SetValeur(ALogin);
  message.HeureEnvoi = MaintenantTDateTime(*FHorloge);
  message.Texte = ATexte;
  TBaseXiUtilisateurs* base = BaseUtilisateursGeree();
  TXiUtilisateur* utilisateurs = base ? base->GetTableUtilisateur() : nullptr;
  const uint32_t destinataire = utilisateurs ? utilisateurs->RechercherParLogin(message.Login) : 0;
  if (destinataire == 0) return false;
  std::vector<int32_t> destinations;
  for (const uint32_t numero : clients->GetNumerosArticles()) {
    const TypeClientIP* client = clients->Article(numero);
    // The login is only claimed at identification: it counts once proven and logged in, and for
    // the user it names by number.
    if (client && client->Authentifie && client->EstLogue() &&
        NumeroUtilisateurDuLogin(*client, utilisateurs) == destinataire)
      destinations.push_back(client->IdentConnexion);
  }
  const QByteArray octets = message.EnOctets();
  bool envoye = false;
  for (const int32_t ident : destinations) {
    TypeClientIP client;
    if (GetTransportTcp() && LireClient(ident, client))
      envoye = GetTransportTcp()->EnvoyerMessageServeur(GetTransportTcp()->GetDestinataireUnique(ident), octets) ||
               envoye;
  }
  return envoye;
}

// ---- which orders run, and as whom ---------------------------------------------------------------

bool TVmServeur::AutoriserOrdreRecu(int32_t AIdentConnexion, const QString& ANomClasse, uint32_t AValeurA,
                                    uint32_t AValeurB, QString& ARaison) {
  ARaison.clear();
  // A base that replaced the former may have changed or dropped the accounts the connections proved.
  SuivreBaseUtilisateurs();
  // Checks run in this order, and the first failing check sets the reason: known connection,
  // authenticated, logged in, account still present, account unchanged since login, class admitted
  // for the peer (tested only for known classes), then the application hook.
  TypeClientIP client;
  if (!LireClient(AIdentConnexion, client))
    ARaison = LireChaine(VclServeur_RS_ConnexionInconnue);
  else if (!client.Authentifie)
    ARaison = LireChaine(VclServeur_RS_NonAuthentifie);
  else if (!client.EstLogue())
    ARaison = LireChaine(VclServeur_RS_NonLogue);
  // Its orders run as the account it proved: one that is gone acts for nobody, and one that changed
  // since its login no longer is what it proved.
  else if (CompteDisparu(client))
    ARaison = LireChaine(VclServeur_RS_CompteDisparu);
  else if (FConnexionsCompteChange.count(AIdentConnexion) != 0)
    ARaison = LireChaine(VclServeur_RS_CompteChange);
  // A class this program does not know cannot run: it is answered as undeliverable.
  else if (ChercherClasseOrdre(ANomClasse) &&
           (!OrdreAdmisPourPair(client, ANomClasse) ||
            (OrdreReserveAuxPairsDeConfiance(ANomClasse) && !PorteurDeConfiance(client))))
    ARaison = Format(LireChaine(VclServeur_RS_OrdreNonAdmis_D), int64_t(client.GenreClient));
  else if (SurAutoriserOrdre && !SurAutoriserOrdre(AIdentConnexion, ANomClasse, AValeurA, AValeurB))
    ARaison = LireChaine(VclServeur_RS_RefusApplication);
  // Success returns without journalling. A refusal goes through JournaliserRefus, which may only
  // count it.
  if (ARaison.isEmpty()) return true;
  JournaliserRefus(AIdentConnexion, ANomClasse, ARaison);
  return false;
}

// A direct connection vouches for itself. A carried connection passes only when the root
// connection that carries it is a trusted peer, and an unreadable root fails. The root copy's
// secrets are wiped in both cases.
bool TVmServeur::PorteurDeConfiance(const TypeClientIP& AClient) {
  if (AClient.EstDirect()) return true;
  TCommunicationTcpServeur* tcp = GetTransportTcp();
  uint32_t article = 0;
  TypeClientIP racine;
  const bool confiance = tcp && tcp->LireClientRacine(AClient.IdentConnexion, article, racine) && PairDeConfiance(racine);
  racine.EffacerSecrets();
  return confiance;
}

bool TVmServeur::CompteDisparu(const TypeClientIP& AClient) {
  // An identity from outside the users table (an extended login) has no account here.
  if (!AClient.Authentifie || AClient.GenreUtilisateur != 0 || AClient.IdentUtilisateur == 0) return false;
  TBaseXiUtilisateurs* base = BaseUtilisateursGeree();
  TXiUtilisateur* utilisateurs = base ? base->GetTableUtilisateur() : nullptr;
  // With no users table, no account counts as gone.
  return utilisateurs && utilisateurs->NumeroParIdent(AClient.IdentUtilisateur) == 0;
}

// Collects first and cuts afterwards, because a disconnection changes the table being walked.
// AEpargnee stays connected. Each cut is journalled with the user the connection held and done as
// an administrator disconnection.
void TVmServeur::CouperComptesDisparus(int32_t AEpargnee) {
  TXiClientConnecte* clients = GetClientsConnectes();
  if (!clients) return;
  std::vector<std::pair<int32_t, uint32_t>> coupees;
  for (const uint32_t numero : clients->GetNumerosArticles()) {
    const TypeClientIP* client = clients->Article(numero);
    if (client && client->IdentConnexion != AEpargnee && CompteDisparu(*client))
      coupees.emplace_back(client->IdentConnexion, client->IdentUtilisateur);
  }
  for (const auto& [ident, utilisateur] : coupees) {
    // A cut may take others with it (the peers a relay carried).
    TypeClientIP client;
    if (!LireClient(ident, client)) continue;
    client.EffacerSecrets();
    Journaliser(CategorieSecuriteServeur, LireChaine(PrioriteWarning),
                Format(LireChaine(VclServeur_RS_ConnexionCompteDisparu_DD), int64_t(ident), int64_t(utilisateur)),
                QString());
    DeconnecterClientParIdent(ident, MDA_DeconnexionParAdministrateur);
  }
}

// Acts once per change of the users table's instance number. A missing table, instance 0, is only
// recorded. A new instance triggers cuts only when some stored fingerprint came from another
// instance. For example, fingerprints from 7 with the table now at 8 force a full recheck, while
// fingerprints all at 8 change nothing.
void TVmServeur::SuivreBaseUtilisateurs() {
  TBaseXiUtilisateurs* base = BaseUtilisateursGeree();
  TXiUtilisateur* utilisateurs = base ? base->GetTableUtilisateur() : nullptr;
  const uint64_t instance = utilisateurs ? utilisateurs->Instance() : 0;
  if (instance == FInstanceUtilisateurs) return;
  FInstanceUtilisateurs = instance;
  if (instance == 0) return;
  bool autre = false;
  for (const auto& [ident, empreinte] : FEmpreintes) autre = autre || empreinte.Instance != instance;
  if (!autre) return;
  CouperComptesChanges(TypeChangementCompte::Utilisateur, 0);
  CouperComptesDisparus(0);
}

// Called on every connection change other than removal and reset. A fingerprint is taken only when
// none exists or the connection now names another account.
void TVmServeur::NoterEmpreinteConnexion(int32_t AIdentConnexion) {
  TCommunicationTcpServeur* tcp = GetTransportTcp();
  const TypeClientIP* client = tcp ? tcp->ClientStocke(AIdentConnexion) : nullptr;
  // Only a logged-in connection of a user of the users table (an extended identity has no account
  // here), and none already cut for a change of its account.
  if (!client || !client->Authentifie || !client->EstLogue() || client->GenreUtilisateur != 0 ||
      client->IdentUtilisateur == 0 || FConnexionsCompteChange.count(AIdentConnexion) != 0) {
    FEmpreintes.erase(AIdentConnexion);
    return;
  }
  // What its account was when it logged in; a later change of its record (a server profile, its
  // state) changes nothing of that.
  const auto trouve = FEmpreintes.find(AIdentConnexion);
  if (trouve != FEmpreintes.end() && trouve->second.Compte == client->IdentUtilisateur) return;
  TypeEmpreinteCompte empreinte;
  // An account that cannot be read leaves the connection without a fingerprint, so later account
  // changes never cut it through CouperComptesChanges.
  if (LireEmpreinteCompte(BaseUtilisateursGeree(), client->IdentUtilisateur, empreinte))
    FEmpreintes[AIdentConnexion] = std::move(empreinte);
  else
    FEmpreintes.erase(AIdentConnexion);
}

// Walks the stored fingerprints, and AIdent 0 concerns all of them. Each concerned account is read
// once. An unchanged account only updates the fingerprint's instance. For a changed account, the
// calling connection adopts the new fingerprint and any other connection is cut, marked and
// journalled with the parts that changed.
void TVmServeur::CouperComptesChanges(TypeChangementCompte AQuoi, uint32_t AIdent) {
  if (FEmpreintes.empty()) return;
  TBaseXiUtilisateurs* base = BaseUtilisateursGeree();
  TXiUtilisateur* utilisateurs = base ? base->GetTableUtilisateur() : nullptr;
  if (!utilisateurs) return;
  // An assignment concerns the account it was read for and the one it is for now.
  uint32_t compteAffecte = 0;
  if (AQuoi == TypeChangementCompte::Affectation && AIdent != 0) {
    TXiAffectationUtilisateur* affectations = base->GetTableAffectationUtilisateur();
    const uint32_t numero = affectations ? affectations->NumeroParIdent(AIdent) : 0;
    TypeAffectationUtilisateur affectation;
    // compteAffecte is the account the assignment now points at. Its connections are concerned
    // even when their fingerprint never read this assignment.
    if (numero != 0 && affectations->EssayerLire(numero, affectation) && affectation.NumeroUtilisateur != 0)
      compteAffecte = utilisateurs->IdentParNumero(affectation.NumeroUtilisateur);
  }
  int32_t appelante = 0;
  if (!ConnexionAppelante(appelante)) appelante = 0;
  // Each account read once, as it is now (nullopt: gone).
  std::map<uint32_t, std::optional<TypeEmpreinteCompte>> actuels;
  struct TCoupure {
    int32_t Connexion;
    uint32_t Compte;
    uint8_t Parties;
  };
  std::vector<TCoupure> coupures;
  for (auto& [ident, empreinte] : FEmpreintes) {
    bool concernee = AIdent == 0;
    switch (AQuoi) {
      case TypeChangementCompte::Utilisateur:
        concernee = concernee || empreinte.Compte == AIdent;
        break;
      case TypeChangementCompte::Affectation:
        concernee = concernee || EmpreinteLitAffectation(empreinte, AIdent) || empreinte.Compte == compteAffecte;
        break;
      case TypeChangementCompte::Groupe:
        concernee = concernee || EmpreinteLitGroupe(empreinte, AIdent);
        break;
    }
    if (!concernee) continue;
    auto actuel = actuels.find(empreinte.Compte);
    if (actuel == actuels.end()) {
      TypeEmpreinteCompte lue;
      actuel = actuels.emplace(empreinte.Compte, LireEmpreinteCompte(base, empreinte.Compte, lue)
                                                     ? std::optional<TypeEmpreinteCompte>(std::move(lue))
                                                     : std::nullopt).first;
    }
    // A vanished account is skipped here and left to CouperComptesDisparus.
    if (!actuel->second) continue;
    const uint8_t parties = PartiesChangees(empreinte, *actuel->second);
    if (parties == 0) {
      empreinte.Instance = actuel->second->Instance;
      continue;
    }
    // It has just proved itself and acted: it goes on as its account is now.
    if (ident == appelante) {
      empreinte = *actuel->second;
      continue;
    }
    coupures.push_back({ident, empreinte.Compte, parties});
  }
  for (const TCoupure& c : coupures) {
    // A cut may take others with it (the peers a relay carried).
    FEmpreintes.erase(c.Connexion);
    TypeClientIP client;
    if (!LireClient(c.Connexion, client)) continue;
    client.EffacerSecrets();
    // The mark stays until OublierConnexion or a reset clears it, so any order still arriving on
    // the connection is refused with VclServeur_RS_CompteChange.
    FConnexionsCompteChange.insert(c.Connexion);
    QStringList parties;
    for (const auto& [partie, texte] :
         {std::pair{PC_Login, &VclServeur_RS_PartieLogin}, std::pair{PC_MotDePasse, &VclServeur_RS_PartieMotDePasse},
          std::pair{PC_Genre, &VclServeur_RS_PartieGenre}, std::pair{PC_Droits, &VclServeur_RS_PartieDroits},
          std::pair{PC_Affectations, &VclServeur_RS_PartieAffectations}})
      if (c.Parties & partie) parties << LireChaine(*texte);
    // The login is looked up from the account as it is now. It is empty when the account no longer
    // has an article.
    const uint32_t numero = utilisateurs->NumeroParIdent(c.Compte);
    const QString login = numero != 0 ? utilisateurs->GetLoginParNumero(numero).GetValeur() : QString();
    Journaliser(CategorieSecuriteServeur, LireChaine(PrioriteWarning),
                Format(LireChaine(VclServeur_RS_ConnexionCompteChange_DDSS), int64_t(c.Connexion), int64_t(c.Compte),
                       login, parties.join(QStringLiteral(", "))),
                QString());
    DeconnecterClientParIdent(c.Connexion, MDA_DeconnexionParAdministrateur);
  }
}

// Returns the host-order IPv4 address of the machine behind a connection. That is the connection's
// own address when direct, otherwise the root connection's address, or 0 when the root cannot be
// read.
uint32_t TVmServeur::AdresseMachine(const TypeClientIP& AClient) {
  if (AClient.EstDirect()) return ntohl(AClient.Adresse.sin_addr.s_addr);
  TCommunicationTcpServeur* tcp = GetTransportTcp();
  uint32_t article = 0;
  TypeClientIP racine;
  const uint32_t adresse =
      tcp && tcp->LireClientRacine(AClient.IdentConnexion, article, racine) ? ntohl(racine.Adresse.sin_addr.s_addr) : 0;
  racine.EffacerSecrets();
  return adresse;
}

// A connection already in FRefusCompte is only counted, and OublierRefus later journals the count
// on one line. Before a known connection is added, a map that has reached twice the table size
// plus 16 is swept of vanished connections. For example, with 10 connected, the sweep starts at 36
// entries.
void TVmServeur::JournaliserRefus(int32_t AIdentConnexion, const QString& ANomClasse, const QString& ARaison) {
  const auto trouve = FRefusCompte.find(AIdentConnexion);
  if (trouve != FRefusCompte.end()) {
    ++trouve->second;
    return;
  }
  // An unknown connection is journalled each time (nothing would ever forget it); a known one
  // once. Connections that went without notice (peers carried by a closed intermediary) are
  // forgotten when the map outgrows the table.
  TypeClientIP client;
  if (LireClient(AIdentConnexion, client)) {
    TXiClientConnecte* clients = GetClientsConnectes();
    const size_t limite = 2 * size_t(clients ? clients->NombreArticles() : 0) + 16;
    if (FRefusCompte.size() >= limite) {
      std::vector<int32_t> partis;
      for (const auto& [ident, compte] : FRefusCompte) {
        TypeClientIP autre;
        if (!LireClient(ident, autre)) partis.push_back(ident);
      }
      for (const int32_t ident : partis) OublierRefus(ident);
    }
    FRefusCompte.emplace(AIdentConnexion, 0);
  }
  Journaliser(CategorieSecuriteServeur, LireChaine(PrioriteEchecSecurite),
              Format(LireChaine(VclServeur_RS_OrdreRefuse_SDS), ANomClasse, int64_t(AIdentConnexion), ARaison));
}

// Flushes the connection's refusal count first, then clears its entries in the five maps and tells
// the checker the connection left.
void TVmServeur::OublierConnexion(int32_t AIdentConnexion) {
  OublierRefus(AIdentConnexion);
  FDemandesDetenteurs.erase(AIdentConnexion);
  FEmpreintes.erase(AIdentConnexion);
  FConnexionsCompteChange.erase(AIdentConnexion);
  FMessagesRecents.erase(AIdentConnexion);
  FVerificationDetenteurs->ConnexionPartie(AIdentConnexion);
}

// The base class passes the disconnection on before this class forgets the connection's state.
void TVmServeur::TransmettreDeconnexion(int32_t AIdentConnexion, int32_t AIdentConnexionServeur) {
  TVmClientServeur::TransmettreDeconnexion(AIdentConnexion, AIdentConnexionServeur);
  OublierConnexion(AIdentConnexion);
}

// True while any of the five maps or the checker still holds something for the connection.
bool TVmServeur::GardeEtatConnexion(int32_t AIdentConnexion) const {
  return FRefusCompte.count(AIdentConnexion) != 0 || FDemandesDetenteurs.count(AIdentConnexion) != 0 ||
         FEmpreintes.count(AIdentConnexion) != 0 || FConnexionsCompteChange.count(AIdentConnexion) != 0 ||
         FMessagesRecents.count(AIdentConnexion) != 0 || FVerificationDetenteurs->EnVerification(AIdentConnexion) ||
         FVerificationDetenteurs->OrdresEnAttente(AIdentConnexion) != 0;
}

void TVmServeur::OublierRefus(int32_t AIdentConnexion) {
  const auto trouve = FRefusCompte.find(AIdentConnexion);
  if (trouve == FRefusCompte.end()) return;
  // Journals only when refusals were counted after the first journalled one, so a single refusal
  // produces no second line.
  const int64_t compte = trouve->second;
  FRefusCompte.erase(trouve);
  if (compte > 0)
    Journaliser(CategorieSecuriteServeur, LireChaine(PrioriteEchecSecurite),
                FormatNombre(VclServeur_RS_OrdresRefusesCompte_DD, compte, int64_t(AIdentConnexion)));
}

// Takes the first entry each time, because OublierRefus erases the entry it reads.
void TVmServeur::OublierTousRefus() {
  while (!FRefusCompte.empty()) OublierRefus(FRefusCompte.begin()->first);
}

// The application hook, when set, decides alone. Without it, a request class is refused only while
// exclusive mode is active. Any other class, known or not, is allowed only for a known connection.
bool TVmServeur::EstOrdreAutoriseComposant(int32_t AIdentConnexion, const QString& ANomClasse, uint32_t AValeurA,
                                           uint32_t AValeurB) {
  if (SurAutoriserOrdre) return SurAutoriserOrdre(AIdentConnexion, ANomClasse, AValeurA, AValeurB);
  const TClasse classe = ChercherClasseOrdre(ANomClasse);
  if (classe && classe->HeriteDe(&TRequeteReseau::DescripteurClasse)) {
    TRef<IConsultationEtatModeExclusif> modeExclusif;
    if (GetConsultationEtatModeExclusif(modeExclusif) && modeExclusif && modeExclusif->GetModeExclusifActif())
      return false;
    return true;
  }
  TypeClientIP client;
  return LireClient(AIdentConnexion, client);
}

// Returns false only when the interlocutor named by AValeurB does not exist, which lets
// SurOrdreRecuTcp forward or refuse the order. In every other case it returns true, including for
// an unknown connection and for deferred, refused or failing orders.
bool TVmServeur::DeserialiserEtGererOrdreReseauTcp(const sockaddr_in& AAdresse, const TypeInfosEchange& AOrigine,
                                                   const QString& ANomClasse, uint32_t AValeurA, uint32_t AValeurB,
                                                   QByteArrayView AOrdre, bool AEssayerSpecifique) {
  const TRef<IGestionnaireInterlocuteurs> gestionnaire = GetGestionnaireInterlocuteurs();
  if (!gestionnaire || !gestionnaire->GetInterlocuteur(int32_t(AValeurB))) return false;
  TypeClientIP client;
  if (!LireClient(AOrigine.IdentConnexion, client)) return true;
  // What a connection sends proves it alive; an order that follows one of its orders still waiting
  // waits behind it.
  FVerificationDetenteurs->SigneDeVie(AOrigine.IdentConnexion);
  // The deferred copy is built only when needed, because it copies the order bytes.
  const auto differe = [&] {
    TVerificationDetenteurs::TypeOrdreDiffere ordre{AAdresse, AOrigine, ANomClasse, AValeurA, AValeurB, AOrdre.toByteArray()};
    // Its shares: the account it proved, the address of its machine.
    ordre.Compte = client.IdentUtilisateur;
    ordre.AdresseMachine = AdresseMachine(client);
    return ordre;
  };
  // The queue is consulted only when some order already waits. Aucune lets the new order run now.
  if (FVerificationDetenteurs->NombreOrdresEnAttente() != 0) {
    TVerificationDetenteurs::TypePlace place;
    const TVerificationDetenteurs::TypeOrdreDiffere ordre = differe();
    switch (FVerificationDetenteurs->DiffererDerriere(ordre, place)) {
      case TVerificationDetenteurs::TypeAttente::Aucune:
        break;
      case TVerificationDetenteurs::TypeAttente::Derriere:
        return true;
      case TVerificationDetenteurs::TypeAttente::Refusee:
        // Answered in its turn.
        RefuserAttente(ordre, place, false);
        return true;
      case TVerificationDetenteurs::TypeAttente::Coupee:
        CouperAttenteTropLongue(AOrigine.IdentConnexion);
        return true;
    }
  }
  // When the table has no super user, a trusted server keeps its own user ident.
  uint32_t identUtilisateur = client.IdentUtilisateur;
  if (EstGenreServeur(client.GenreClient) && PairDeConfiance(client) && PorteurDeConfiance(client)) {
    // A trusted server runs as the super user; any other peer as its own user.
    TBaseXiUtilisateurs* base = BaseUtilisateursGeree();
    TXiUtilisateur* utilisateurs = base ? base->GetTableUtilisateur() : nullptr;
    const uint32_t superUtilisateur = utilisateurs ? utilisateurs->NumeroSuperUtilisateur() : 0;
    if (superUtilisateur != 0) identUtilisateur = utilisateurs->IdentParNumero(superUtilisateur);
  }

  // The connection and the acting user of the order, both restored however the order ends.
  TPorteeConnexionAppelante portee(AOrigine.IdentConnexion);
  TPorteeUtilisateurActif utilisateur(client.Statut, client.GenreUtilisateur, identUtilisateur, client.IdentEtendu);
  try {
    TVmClientServeur::DeserialiserEtGererOrdreReseauTcp(AAdresse, AOrigine, ANomClasse, AValeurA, AValeurB, AOrdre,
                                                        AEssayerSpecifique);
  } catch (const EExecutionDifferee& e) {
    // Nothing of it was kept nor answered: it runs again once the check it waits for is over, or
    // is refused now when it may not wait.
    const TVerificationDetenteurs::TypeOrdreDiffere ordre = differe();
    // When the checker finds no room, the refusal is answered now (AMaintenant true), so a sender
    // that waits gets its exception.
    const TVerificationDetenteurs::TypePlace place = FVerificationDetenteurs->Differer(int32_t(e.Cle()), ordre);
    if (!place.Libre()) RefuserAttente(ordre, place, true);
  } catch (const std::exception& e) {
    // Other exceptions are swallowed after the order, unless DoitArreterServeur asks the server to
    // stop.
    if (DoitArreterServeur(e)) {
      TVmClientServeur::DesactiverCommunications(MDA_ArretFonctionServeur, MasqueUdp | MasqueTcp, true);
      // A controller without its server is of no use to anyone: the program ends, not with 0, so
      // that the service manager restarts it, and says why where an administrator looks.
      Journaliser(CategorieBase, LireChaine(PrioriteErreur), QStringLiteral("DeserialiserEtGererOrdreReseauTcp"),
                  QStringLiteral("GestionExceptionArretServeur"));
      ArreterSurPanneStockage(MessageException(e));
    }
  } catch (...) {
  }
  // Its order deleted its own account: answered, it goes.
  if (LireClient(AOrigine.IdentConnexion, client) && CompteDisparu(client)) {
    client.EffacerSecrets();
    CouperComptesDisparus(0);
  }
  return true;
}

// Always answers with the same exception, whatever the class or bytes, to the originating
// connection only.
void TVmServeur::RepondreNonDelivrable(const TypeInfosEchange& AOrigine, uint32_t AValeurB, const QString&,
                                       QByteArrayView) {
  TCommunicationTcpServeur* tcp = GetTransportTcp();
  if (!tcp) return;
  const Exception exception(LireChaine(VclServeur_RS_RetransmissionImpossible));
  const TReponseOrdreReseau reponse = ConstruireReponseException(exception, this, int32_t(AValeurB),
                                                                 uint32_t(AOrigine.IdentConnexion), SelecteurTransportTcp);
  tcp->RepondreOrdreReseau(tcp->GetDestinataireUnique(AOrigine.IdentConnexion), reponse.NomClasse, reponse.Octets);
}

// Handles only orders addressed to a single connection. A known class that the handler accepts
// ends here. Otherwise an active linked component forwards the order unchanged to the peer's data
// server, and failing that the sender gets the undeliverable answer.
void TVmServeur::SurOrdreRecuTcp(TCommunicationTcp*, const sockaddr_in& AAdresse, const TypeInfosEchange& AOrigine,
                                 const QString& ANomClasse, uint32_t AValeurA, uint32_t AValeurB,
                                 QByteArrayView AOrdre) {
  if (AOrigine.Genre != GE_Unique) return;
  if (ChercherClasseOrdre(ANomClasse) &&
      DeserialiserEtGererOrdreReseauTcp(AAdresse, AOrigine, ANomClasse, AValeurA, AValeurB, AOrdre, true))
    return;
  TVmClientServeur* lie = GetComposantLie();
  if (lie && lie->EstActif() && lie->GetTransportTcp()) {
    // Passed on, unchanged, to the data server the peer works with.
    lie->GetTransportTcp()->EnvoyerOrdreReseau(
        lie->GetTransportTcp()->GetDestinataireUnique(GetIdentConnexionServeur(AOrigine.IdentConnexion)), ANomClasse,
        AValeurA, AValeurB, AOrdre.toByteArray());
    return;
  }
  RepondreNonDelivrable(AOrigine, AValeurB, ANomClasse, AOrdre);
}

void TVmServeur::SurReponseRecueTcp(const TypeInfosEchange& AOrigine, QByteArrayView, QByteArrayView AReponse) {
  // An answer from a holder being checked (to its check, or to anything).
  FVerificationDetenteurs->SigneDeVie(AOrigine.IdentConnexion);
  // The server never waits; an answer to a synchronous send of this process is still taken.
  RecevoirReponseAttendue(SelecteurTransportTcp, AOrigine, AReponse);
}

// Every UDP order is refused and journalled by class name, with no answer. UDP answers below are
// ignored.
void TVmServeur::SurOrdreRecuUdp(TCommunicationUdp*, const sockaddr_in&, const TypeInfosEchange&,
                                 const QString& ANomClasse, uint32_t, uint32_t, QByteArrayView) {
  Journaliser(CategorieSecuriteServeur, LireChaine(PrioriteEchecSecurite),
              Format(LireChaine(VclServeur_RS_OrdreUdpRefuse_S), ANomClasse));
}

void TVmServeur::SurReponseRecueUdp(const TypeInfosEchange&, QByteArrayView, QByteArrayView) {}

// Returns 0 for an unknown connection.
int32_t TVmServeur::GetIdentConnexionServeur(int32_t AIdentConnexion) {
  TypeClientIP client;
  return LireClient(AIdentConnexion, client) ? client.IdentConnexionServeur : 0;
}

// ---- around request orders -----------------------------------------------------------------------

namespace {
// A null order never counts as a request.
bool EstRequete(TOrdreReseau* AOrdre) { return AOrdre && dynamic_cast<TRequeteReseau*>(AOrdre) != nullptr; }
}  // namespace

// The base hooks run first. Only requests get the two extra steps, in this order.
void TVmServeur::AvantExecution(TOrdreReseau* AOrdre) {
  TVmClientServeur::AvantExecution(AOrdre);
  if (!EstRequete(AOrdre)) return;
  AvantDebutRequete(AOrdre);
  DebutRequete(AOrdre);
}

void TVmServeur::ApresExecution(TOrdreReseau* AOrdre) {
  TVmClientServeur::ApresExecution(AOrdre);
  if (!EstRequete(AOrdre)) return;
  AvantFinRequete(AOrdre);
  FinRequete(AOrdre);
}

// These steps are empty here. DebutRequete and FinRequete call the application hooks when they are
// set.
void TVmServeur::AvantDebutRequete(TOrdreReseau*) {}

void TVmServeur::DebutRequete(TOrdreReseau* AOrdre) {
  if (SurDebutRequete) SurDebutRequete(AOrdre);
}

void TVmServeur::AvantFinRequete(TOrdreReseau*) {}

void TVmServeur::FinRequete(TOrdreReseau* AOrdre) {
  if (SurFinRequete) SurFinRequete(AOrdre);
}

void TVmServeur::SurChangementProfilLocal(uint32_t) {}

// ---- wiring --------------------------------------------------------------------------------------

void RemplirHostInformationApplication(IInformationApplication* AInformation, TypeEnvoiHostServeur& AHost) {
  // A null interface leaves AHost untouched. The file name is always cleared, and the version and
  // product name come from the interface.
  if (!AInformation) return;
  AHost.NomFichier = QString();
  AHost.VersionBase = TypeNetVersion(AInformation->GetVersion());
  AHost.VersionBase.NomApplication = AInformation->GetNomProduit();
}

// Order matters here. The TCP port is set first, the application hook may then change any field,
// and the local server profile is written last, so it always wins.
void TVmServeur::RemplirHostServeur(int32_t AIdentConnexion, TypeEnvoiHostServeur& AHost) {
  if (GetTransportTcp()) AHost.PortTCP = GetTransportTcp()->GetPortServeur();
  if (RemplirHost) RemplirHost(AIdentConnexion, AHost);
  AHost.IdentProfilServeur = TVmClientServeur::GetProfilServeurLocal();
}

// A removal forgets one connection. Initialisation or finalisation drops refusal counts, holder
// requests, fingerprints, change marks and the checker's state. Any other change takes or
// refreshes the connection's fingerprint. The application hook and the event notification follow
// in every case.
void TVmServeur::SurChangementClientsConnectesServeur(uint32_t AIdentProfilServeur,
                                                      TypeGenreChangementClientsConnectes AChangement,
                                                      uint32_t AIdentConnexion) {
  if (AChangement == GCCC_Suppression) {
    OublierConnexion(int32_t(AIdentConnexion));
  } else if (AChangement == GCCC_Initialisation || AChangement == GCCC_Finalisation) {
    OublierTousRefus();
    FDemandesDetenteurs.clear();
    FEmpreintes.clear();
    FConnexionsCompteChange.clear();
    FVerificationDetenteurs->Vider();
  } else {
    NoterEmpreinteConnexion(int32_t(AIdentConnexion));
  }
  if (SurChangementClientsConnectes) SurChangementClientsConnectes(AIdentProfilServeur, AChangement, AIdentConnexion);
  NotifierEvenement(ECS_OnChangementClientsConnectes, nullptr);
}

void TVmServeur::SurReceptionHostClientServeur(int32_t AIdentConnexion, const TypeEnvoiHostClient& AHost) {
  if (SurReceptionHostClient) SurReceptionHostClient(AIdentConnexion, AHost);
}

// The base wiring runs first, then the UDP callbacks are pointed at this object's handlers.
// Address filtering accepts every address when no application hook is set.
void TVmServeur::ConnecterTransportUdp() {
  TVmClientServeur::ConnecterTransportUdp();
  TCommunicationUdpServeur* udp = GetTransportUdp();
  if (!udp) return;
  udp->SurOrdreRecu = [this](TCommunicationUdp* ATransport, const sockaddr_in& AAdresse,
                             const TypeInfosEchange& AOrigine, const QString& ANomClasse, uint32_t AValeurA,
                             uint32_t AValeurB, QByteArrayView AOrdre) {
    SurOrdreRecuUdp(ATransport, AAdresse, AOrigine, ANomClasse, AValeurA, AValeurB, AOrdre);
  };
  udp->SurReponseRecue = [this](const TypeInfosEchange& AOrigine, QByteArrayView APayload, QByteArrayView AReponse) {
    SurReponseRecueUdp(AOrigine, APayload, AReponse);
  };
  udp->SurRemplirHost = [this](TCommunicationIp*, int32_t AIdentConnexion, TypeEnvoiHostServeur& AHost) {
    RemplirHostServeur(AIdentConnexion, AHost);
  };
  udp->SurReceptionHostClient = [this](TCommunicationIp*, int32_t AIdentConnexion, const TypeEnvoiHostClient& AHost) {
    SurReceptionHostClientServeur(AIdentConnexion, AHost);
  };
  udp->SurFiltrerAdresse = [this](const sockaddr_in& AAdresse) {
    return SurDemandeCreationClientPresent ? SurDemandeCreationClientPresent(AAdresse) : true;
  };
  udp->SurChangementClientsPresents = [this](TCommunicationUdpServeur*) {
    if (SurChangementClientsPresents) SurChangementClientsPresents();
    NotifierEvenement(ECS_OnChangementClientsPresents, nullptr);
  };
}

// The handshake object is released before rewiring and created again only when a transport exists.
// Every callback set here captures this.
void TVmServeur::ConnecterTransportTcp() {
  TVmClientServeur::ConnecterTransportTcp();
  TCommunicationTcpServeur* tcp = GetTransportTcp();
  FPoigneeMain.reset();
  if (!tcp) return;
  tcp->SurRemplirHost = [this](TCommunicationIp*, int32_t AIdentConnexion, TypeEnvoiHostServeur& AHost) {
    RemplirHostServeur(AIdentConnexion, AHost);
  };
  tcp->SurOrdreRecu = [this](TCommunicationTcp* ATransport, const sockaddr_in& AAdresse,
                             const TypeInfosEchange& AOrigine, const QString& ANomClasse, uint32_t AValeurA,
                             uint32_t AValeurB, QByteArrayView AOrdre) {
    SurOrdreRecuTcp(ATransport, AAdresse, AOrigine, ANomClasse, AValeurA, AValeurB, AOrdre);
  };
  tcp->SurReponseRecue = [this](const TypeInfosEchange& AOrigine, QByteArrayView APayload, QByteArrayView AReponse) {
    SurReponseRecueTcp(AOrigine, APayload, AReponse);
  };
  tcp->SurReceptionHostClient = [this](TCommunicationIp*, int32_t AIdentConnexion, const TypeEnvoiHostClient& AHost) {
    SurReceptionHostClientServeur(AIdentConnexion, AHost);
  };
  tcp->SurAutoriserOrdre = [this](int32_t AIdentConnexion, const QString& ANomClasse, uint32_t AValeurA,
                                  uint32_t AValeurB) {
    QString raison;
    return AutoriserOrdreRecu(AIdentConnexion, ANomClasse, AValeurA, AValeurB, raison);
  };
  tcp->SurChangementClientsConnectes = [this](uint32_t AIdentProfilServeur,
                                              TypeGenreChangementClientsConnectes AChangement,
                                              uint32_t AIdentConnexion) {
    SurChangementClientsConnectesServeur(AIdentProfilServeur, AChangement, AIdentConnexion);
  };
  tcp->SurChangementClientsAContacter = [this]() {
    if (SurChangementClientsAContacter) SurChangementClientsAContacter();
    NotifierEvenement(ECS_OnChangementClientsAContacter, nullptr);
  };
  tcp->SurFiltrerAdresse = [this](const sockaddr_in& AAdresse) {
    return SurDemandeCreationClientConnecte ? SurDemandeCreationClientConnecte(AAdresse) : true;
  };
  // The end of a peer's stream waits for its orders that wait for a holder's check: as long as such
  // a check may last, and the graceful close's delay after it (the check's own deadline decides,
  // and its orders run again, first).
  tcp->SurOrdresEnAttente = [this, tcp](int32_t AIdentConnexion) {
    // Returns -1 when nothing waits. For example, with a reply delay of 5000 and a graceful-close
    // delay of 2000, a connection with waiting orders gets 7000.
    return FVerificationDetenteurs->OrdresEnAttente(AIdentConnexion) != 0
               ? FVerificationDetenteurs->GetDelaiReponse() + tcp->GetDelaiFermetureGracieuse()
               : -1;
  };
  // Created and declared only after every callback is in place.
  FPoigneeMain = std::make_unique<TPoigneeMainServeur>(tcp);
  FPoigneeMain->Declarer();
}

// ---- TVmServeurLicences --------------------------------------------------------------------------

TVmServeurLicences::TVmServeurLicences(const THorloge* AHorloge) : TVmServeur(AHorloge) {
  // Sets relay kind 1 and the product, then both server ports to PortParDefaut. These ports become
  // the kept defaults unless a default was already kept.
  SetGenreRelais(1);
  SetGenreProduit(PVM_Ob);
  SetPortUdpServeur(QString::fromLatin1(PortParDefaut));
  SetPortTcpServeur(QString::fromLatin1(PortParDefaut));
}

// A direct connection is disconnected at the transport, while a carried one is only marked
// disconnected through its article. The base handler runs afterwards in both cases.
void TVmServeurLicences::SurDeconnexionApplicative(int32_t AIdentConnexion, TypeModeDeconnexionApplicatif ACause,
                                                   double AParametre) {
  if (TCommunicationTcpServeur* tcp = GetTransportTcp()) {
    uint32_t article = 0;
    TypeClientIP client;
    if (tcp->LireClient(AIdentConnexion, article, client)) {
      if (client.EstDirect()) tcp->DeconnecterClient(article, MDA_Aucun);
      else tcp->ClientNumeroDeconnecte(article, true);
    }
  }
  TVmServeur::SurDeconnexionApplicative(AIdentConnexion, ACause, AParametre);
}

// Tells the requester its new connection number before the base handling runs.
void TVmServeurLicences::SurNouvelleConnexion(int32_t AIdentDemande, int32_t AIdentNouveau) {
  if (TCommunicationTcpServeur* tcp = GetTransportTcp()) tcp->EnvoyerReponseIdentConnexion(AIdentDemande, AIdentNouveau);
  TVmServeur::SurNouvelleConnexion(AIdentDemande, AIdentNouveau);
}

// Journals the reason, writes it to stderr, flushes stderr, and ends the process with
// CodeSortieArretStockage. A second call in the same run returns at once.
void ArreterSurPanneStockage(const QString& AMessage) {
  // Once per run: the base that raised and the order that carried the failure both ask.
  if (TApplicationPlateforme::CodeEchecDemande() == CodeSortieArretStockage) return;
  const QString texte = Format(LireChaine(VmServeur_RS_ArretStockage_S), AMessage);
  Journaliser(CategorieBase, LireChaine(PrioriteErreur), texte);
  std::fprintf(stderr, "%s\n", qUtf8Printable(TexteSortieErreur(texte)));
  std::fflush(stderr);
  TApplicationPlateforme::TerminerEnEchec(CodeSortieArretStockage);
}
