/*
 * Sends network orders over a UDP and a TCP transport, waits in a nested event loop for the answer
 * to a synchronous order, and receives, authorises, rebuilds and runs the orders peers send,
 * answering them when the sender waits. The transports reach the component only through the
 * callbacks that ConnecterTransportUdp and ConnecterTransportTcp install, and the destructor
 * removes those callbacks before freeing the transports. A synchronous send is shared state:
 * FEnvoiSynchroneEnCours, FSelecteurAttendu, FConnexionsAttendues, FReponse and FReponseRecue
 * describe it while the loop runs. RecevoirReponseAttendue, SurDeconnexion and the wait's timer
 * end the loop through TerminerAttente. Answers that arrive after a wait ran out are queued per
 * connection in FReponsesAbandonnees so they are not taken for the answer to a later request.
 * Subscriptions to user, group, profile and assignment changes are forwarded to optional callbacks
 * and published as events.
 */
#include "client_serveur.h"

#include "commandes.h"
#include "date_heure.h"
#include "format.h"
#include "formateur_ordre.h"
#include "interlocuteur.h"
#include "journal_application.h"
#include "journal_evenements.h"
#include "meta_info.h"
#include "pile_gestion_message_simple.h"
#include "reception_ordres.h"
#include "attente_retour.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

// Declares to the string catalogue the six VclClientServeur strings that this file reads with
// LireChaine.
void DeclarerChainesClientServeur() {
  TCatalogueChaines::Declarer({&VclClientServeur_RS_ReponseInattendue_SS, &VclClientServeur_RS_MessageDuServeur,
                               &VclClientServeur_RS_Reentrance, &VclClientServeur_RS_PerteConnexion,
                               &VclClientServeur_RS_ArretServeur_SS, &VclClientServeur_RS_ConnexionNonChiffree_SD});
}

namespace {

// Stores AValeur low byte first: byte i holds bits 8i to 8i+7, so 0x01020304 becomes 04 03 02 01
// from APosition on, whatever the host's byte order; the array must already have room for the four
// bytes.
void EcrireEntier32(QByteArray& AOctets, int APosition, uint32_t AValeur) {
  for (int i = 0; i < 4; ++i) AOctets[APosition + i] = char((AValeur >> (8 * i)) & 0xFF);
}

uint32_t LireEntier32(QByteArrayView AOctets, int APosition) {
  uint32_t valeur = 0;
  // Each byte goes through uint8_t before it is widened, so a char holding 0xFF adds 255 rather
  // than a sign-extended value.
  for (int i = 0; i < 4; ++i) valeur |= uint32_t(uint8_t(AOctets[APosition + i])) << (8 * i);
  return valeur;
}

void EcrireReel64(QByteArray& AOctets, int APosition, double AValeur) {
  uint64_t bits = 0;
  // memcpy copies the bit pattern without an aliasing cast; the eight bytes are then stored low
  // first, as EcrireEntier32 does.
  std::memcpy(&bits, &AValeur, sizeof bits);
  for (int i = 0; i < 8; ++i) AOctets[APosition + i] = char((bits >> (8 * i)) & 0xFF);
}

// Mirror of EcrireReel64: the 64 bits are rebuilt low byte first and copied back into a double, so
// a value that is written and then read returns bit for bit.
double LireReel64(QByteArrayView AOctets, int APosition) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= uint64_t(uint8_t(AOctets[APosition + i])) << (8 * i);
  double valeur = 0.0;
  std::memcpy(&valeur, &bits, sizeof valeur);
  return valeur;
}

// The names of the event values, by value (4 is reserved).
constexpr std::array<const char*, 12> NomsEvenements = {
    "ECS_OnRefusActivation",         "ECS_QueryDesactivation",         "ECS_OnChangementActivationTcp",
    "ECS_OnChangementBaseUtilisateurs", nullptr,                       "ECS_OnChangementStatut",
    "ECS_OnAvantExecutionRequete",   "ECS_OnApresExecutionRequete",    "ECS_OnErreurSocketTCP",
    "ECS_OnChangementClientsPresents", "ECS_OnChangementClientsConnectes", "ECS_OnChangementClientsAContacter",
};

// The journal's security category, by its ident (its displayed name may be translated).
constexpr const char* CategorieJournalSecurite = "Sécurité";

void Journaliser(const QString& ACategorie, const QString& APriorite, const QString& ATexte) {
  // Without any journal the text is dropped quietly; the source is always recorded as
  // "TVmClientServeur".
  if (!ExisteJournauxEvenements()) return;
  if (const TRef<IJournauxEvenements> journaux = GetJournauxEvenements())
    journaux->AjouterEvenement(ACategorie, APriorite, ATexte, QStringLiteral("TVmClientServeur"), 0);
}

// An order's network name is its class name in upper case, used both as the frame's name when
// sending and as the answer name expected back; comparisons go through MemeNom, so case does not
// matter.
QString NomReseau(TOrdreReseau* AOrdre) { return AOrdre->ClassType()->NomClasse().toUpper(); }

// Case-insensitive equality: "TOrdreX" and "TORDREX" match.
bool MemeNom(const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive) == 0; }

// Serialises the order with its own interlocutor in the mode given, request or answer, and returns
// the bytes.
QByteArray EcrireOrdre(TOrdreReseau* AOrdre, TypeClasseFormatSerialisation AFormat) {
  TFormateurOrdre ecrivain(AOrdre->GetInterlocuteur().get());
  ecrivain.Formatter()->EcrireObjet(AOrdre, AFormat);
  return ecrivain.Octets();
}

// Whether a connection record is reached by a broadcast destination (the server transport's rule).
bool EstDansDiffusion(const TypeClientIP& AClient, const TypeInfosEchange& ADestination) {
  // Only direct records are reached, and never the connection named in the destination, whatever
  // the genre; GE_TousLoguesSauf therefore behaves as GE_TousLogues minus that connection, and any
  // genre not listed reaches every other direct record.
  if (!AClient.EstDirect() || AClient.IdentConnexion == ADestination.IdentConnexion) return false;
  switch (ADestination.Genre) {
    case GE_TousLogues:
    case GE_TousLoguesSauf:
      return AClient.EstLogue();
    case GE_TousLoguesAvecBasePublieeDemandee:
      return AClient.EstLogue() && AClient.GenreBaseDemandee == GBD_BasePubliee;
    default:
      return true;
  }
}

// Refuses a composite holding (at any depth) an order the component does not accept from this
// connection: every carried order runs too. An order that came over TCP passes, for each carried
// order, the rule the transport applied to the frame (ATransportTcp; nil for UDP) as well.
void ControlerSousOrdres(TVmClientServeur* AComposant, TCommunicationTcpServeur* ATransportTcp, TOrdreReseau* AOrdre,
                         int32_t AIdentConnexion, uint32_t AValeurA, uint32_t AValeurB) {
  // An order that is not composite carries nothing and passes at once; null slots in a composite
  // are skipped.
  auto* composee = dynamic_cast<TCommandeReseauComposee*>(AOrdre);
  if (!composee) return;
  for (int32_t i = 0; i < composee->NombreOrdres(); ++i) {
    TOrdreReseau* sousOrdre = composee->GetOrdre(i);
    if (!sousOrdre) continue;
    const QString nom = NomReseau(sousOrdre);
    // The transport's rule is applied only when ATransportTcp is given, the component's rule
    // always; the first refusal throws, naming the carried order rather than its container.
    if ((ATransportTcp && !ATransportTcp->EstOrdreAutorise(AIdentConnexion, nom, AValeurA, AValeurB)) ||
        !AComposant->EstOrdreAutoriseComposant(AIdentConnexion, nom, AValeurA, AValeurB))
      throw EExceptionReseau(Format(LireChaine(SOrdreNonAutorise_S), nom));
    // Recursing into each carried order reaches composites nested at any depth.
    ControlerSousOrdres(AComposant, ATransportTcp, sousOrdre, AIdentConnexion, AValeurA, AValeurB);
  }
}

// The class name an answer starts with; empty when it cannot be read.
QString NomClasseReponse(QByteArrayView AReponse) {
  try {
    // Only the leading string is read, with no interlocutor; any std::exception yields an empty
    // name, which EstReponseAbandonnee counts as a match.
    TFormateurOrdre lecteur(AReponse, nullptr);
    QString nom;
    lecteur.Formatter()->ReadString(nom);
    return nom;
  } catch (const std::exception&) {
    return QString();
  }
}

// At most this many requests whose wait ran out are remembered per connection: past that, the
// peer plainly answers nothing, and the oldest are forgotten.
constexpr std::size_t MaxReponsesAbandonnees = 16;

}  // namespace

// --- Holding the component ------------------------------------------------------------------------

TVmClientServeur::TGardeComposant::~TGardeComposant() {
  // Freed by its owner meanwhile: this may be the last reference, and the caller may be a
  // transport's dispatch, which must not see its owner, and itself, go under its own stack. The
  // last release then runs from the event loop, as sockets are freed with deleteLater.
  if (FComposant && FComposant->EnDestruction())
    if (QCoreApplication* application = QCoreApplication::instance())
      QTimer::singleShot(0, application, [garde = FReference] {});
}

// --- The server message ---------------------------------------------------------------------------

QByteArray TypeMessageServeur::EnOctets() const {
  // The frame has exactly Taille bytes, zeroed first so that any byte no field covers is zero; the
  // genre is byte 0 and every number is little-endian.
  QByteArray octets(Taille, '\0');
  octets[0] = char(Genre);
  EcrireEntier32(octets, PositionIdentConnexion, uint32_t(IdentConnexionDestination));
  // The login is copied as its raw encrypted bytes, with no conversion.
  std::memcpy(octets.data() + PositionLogin, Login.FValeurCryptee, TypeLoginCrypte::Taille);
  EcrireReel64(octets, PositionHeureEnvoi, HeureEnvoi);
  Texte.EcrireOctets(octets.data() + PositionTexte);
  EcrireEntier32(octets, PositionValeur, uint32_t(Valeur));
  return octets;
}

bool TypeMessageServeur::Lire(QByteArrayView AOctets, TypeMessageServeur& AMessage) {
  // A frame of any other size than Taille, longer or shorter, is refused and AMessage is left as
  // it was.
  if (AOctets.size() != Taille) return false;
  // Decoding goes into a local that is assigned at the end, so AMessage changes only on success.
  TypeMessageServeur message;
  message.Genre = uint8_t(AOctets[0]);
  message.IdentConnexionDestination = int32_t(LireEntier32(AOctets, PositionIdentConnexion));
  std::memcpy(message.Login.FValeurCryptee, AOctets.data() + PositionLogin, TypeLoginCrypte::Taille);
  message.HeureEnvoi = LireReel64(AOctets, PositionHeureEnvoi);
  // The text is read from a slice of exactly the short string's own size.
  message.Texte = TypeChaineCourte255Ansi::DepuisOctets(AOctets.sliced(PositionTexte, TypeChaineCourte255Ansi::Taille));
  message.Valeur = int32_t(LireEntier32(AOctets, PositionValeur));
  AMessage = message;
  return true;
}

// --- The publisher --------------------------------------------------------------------------------

QString NomEvenementClientServeur(int32_t AEvenement) {
  // An out-of-range value or the reserved slot 4 gives an empty name: 4 gives "", 11 gives
  // "ECS_OnChangementClientsAContacter", 12 gives "".
  if (AEvenement < 0 || AEvenement >= int32_t(NomsEvenements.size()) || !NomsEvenements[std::size_t(AEvenement)])
    return QString();
  return QString::fromLatin1(NomsEvenements[std::size_t(AEvenement)]);
}

QStringList TPublisherClientServeur::EvenementClientServeur(int32_t AEvenement) {
  // Made once: a connection's every change is announced on its path.
  static const std::vector<QStringList> chemins = [] {
    std::vector<QStringList> c(NomsEvenements.size());
    for (std::size_t i = 0; i < c.size(); ++i)
      if (NomsEvenements[i]) c[i] = QStringList{QString::fromLatin1(NomsEvenements[i])};
    return c;
  }();
  // A value out of range gives an empty list, which NotifierEvenementClientServeur treats as no
  // event.
  if (AEvenement < 0 || AEvenement >= int32_t(chemins.size())) return QStringList();
  return chemins[std::size_t(AEvenement)];
}

void TPublisherClientServeur::NotifierEvenementClientServeur(int32_t AEvenement, void* AArgument) {
  const QStringList chemin = EvenementClientServeur(AEvenement);
  // A value that names no event would reach every subscriber of the root: nothing is sent.
  if (chemin.isEmpty()) return;
  Notifier(chemin, AArgument);
}

// Linear, case-sensitive search over the names: "ECS_OnChangementStatut" gives 5, and an unknown
// name gives -1.
int32_t TPublisherClientServeur::QuelEvenementClientServeur(const QString& ANom) {
  for (std::size_t i = 0; i < NomsEvenements.size(); ++i)
    if (NomsEvenements[i] && ANom == QLatin1String(NomsEvenements[i])) return int32_t(i);
  return -1;
}

// --- Construction and destruction -----------------------------------------------------------------

TVmClientServeur::TVmClientServeur()
    : TObjetInterfacable(false),
      FTimerAttente(std::make_unique<QTimer>()),
      FPublisher(std::make_unique<TPublisherClientServeur>()) {
  // The timer repeats at DelaiIndicateurAttente; during a wait, each tick decides whether the wait
  // window is due.
  FTimerAttente->setInterval(DelaiIndicateurAttente);
  FTimerAttente->setSingleShot(false);
  // Each handler captures this, so the subscriptions kept in FAbonnements must be cleared before
  // the component goes, as both BeforeDestruction and the destructor do.
  FAbonnements.push_back(AbonnerChangementUtilisateurs(
      [this](TypeGenreModif AGenre, uint32_t AIdent, TXiUtilisateur* ATable) {
        SurChangementUtilisateurs(AGenre, AIdent, ATable);
      }));
  FAbonnements.push_back(AbonnerChangementGroupesUtilisateurs(
      [this](TypeGenreModif AGenre, uint32_t AIdent, TXiGroupeUtilisateurs* ATable) {
        SurChangementGroupesUtilisateurs(AGenre, AIdent, ATable);
      }));
  FAbonnements.push_back(AbonnerChangementProfilsServeurs(
      [this](TypeGenreModif AGenre, uint32_t AIdent, TXiProfilServeur* ATable) {
        SurChangementProfilsServeurs(AGenre, AIdent, ATable);
      }));
  FAbonnements.push_back(AbonnerChangementAffectationsUtilisateurs(
      [this](TypeGenreModif AGenre, uint32_t AIdent, TXiAffectationUtilisateur* ATable) {
        SurChangementAffectationsUtilisateurs(AGenre, AIdent, ATable);
      }));
}

void TVmClientServeur::BeforeDestruction() {
  TObjetInterfacable::BeforeDestruction();
  // The notifier lists stop calling the component before anything goes.
  FAbonnements.clear();
  try {
    // Forced, with mask 0 meaning both transports, so no veto is asked; any exception is swallowed
    // so that destruction goes on.
    DesactiverCommunications(MDA_Aucun, 0, true);
  } catch (...) {
  }
  // Ends a wait that may still be running, so a synchronous send below on the stack returns.
  TerminerAttente();
}

TVmClientServeur::~TVmClientServeur() {
  // Cleared here as well, so the subscriptions are dropped on this path too.
  FAbonnements.clear();
  // The descendant is gone: the transports must not call back into it while they close.
  if (FTransportUdp) {
    FTransportUdp->SurDemandeActivation = nullptr;
    FTransportUdp->SurDemandeDesactivation = nullptr;
    FTransportUdp->SurActivation = nullptr;
    FTransportUdp->SurDesactivation = nullptr;
    FTransportUdp->SurOrdreRecu = nullptr;
    FTransportUdp->SurReponseRecue = nullptr;
    FTransportUdp->SurRemplirHost = nullptr;
    FTransportUdp->SurReceptionHostClient = nullptr;
    FTransportUdp->SurFiltrerAdresse = nullptr;
    FTransportUdp->SurChangementClientsPresents = nullptr;
    FTransportUdp->SurDetectionServeurPresent = nullptr;
  }
  if (FTransportTcp) {
    FTransportTcp->SurDemandeActivation = nullptr;
    FTransportTcp->SurDemandeDesactivation = nullptr;
    FTransportTcp->SurActivation = nullptr;
    FTransportTcp->SurDesactivation = nullptr;
    FTransportTcp->SurConnexion = nullptr;
    FTransportTcp->SurDeconnexion = nullptr;
    FTransportTcp->SurNouvelleConnexion = nullptr;
    FTransportTcp->OnDeconnexionApplicatif = nullptr;
    FTransportTcp->SurSuppressionConnexion = nullptr;
    FTransportTcp->SurErreurConnexion = nullptr;
    FTransportTcp->SurOrdreRecu = nullptr;
    FTransportTcp->SurReponseRecue = nullptr;
    FTransportTcp->SurAutoriserOrdre = nullptr;
    FTransportTcp->SurChangementClientsConnectes = nullptr;
    FTransportTcp->SurChangementClientsAContacter = nullptr;
    FTransportTcp->SurRemplirHost = nullptr;
    FTransportTcp->SurReceptionHostClient = nullptr;
    FTransportTcp->SurFiltrerAdresse = nullptr;
    // Drops the CM_ENVOYER_MESSAGE handler declared in ConnecterTransportTcp, whose lambda also
    // captures this.
    FTransportTcp->ListeOrdres().Supprimer(CM_ENVOYER_MESSAGE);
  }
  // Closing comes only after every callback is unhooked, TCP first and then UDP, forced and with
  // MDA_Aucun, so the closing cannot reach the component.
  if (FTransportTcp && FTransportTcp->GetActive()) FTransportTcp->Desactiver(MDA_Aucun, true);
  if (FTransportUdp && FTransportUdp->GetActive()) FTransportUdp->Desactiver(MDA_Aucun, true);
  // The transports are freed before the timer, the pending list and the publisher.
  FTransportTcp.reset();
  FTransportUdp.reset();
  FTimerAttente.reset();
  FOrdresEnAttente.clear();
  FPublisher.reset();
}

// --- Transports and fields ------------------------------------------------------------------------

void TVmClientServeur::SetTransportUdp(std::unique_ptr<TCommunicationUdpServeur> ATransport) {
  // The new transport replaces the previous one, then receives the component's current process
  // genre, product genre and product code and its callbacks; passing null only clears the
  // transport.
  FTransportUdp = std::move(ATransport);
  if (!FTransportUdp) return;
  FTransportUdp->SetGenreProcess(FGenreProcess);
  FTransportUdp->SetGenreProduit(FGenreProduit);
  FTransportUdp->SetCodeProduit(FCodeProduit);
  ConnecterTransportUdp();
}

void TVmClientServeur::SetTransportTcp(std::unique_ptr<TCommunicationTcpServeur> ATransport) {
  FTransportTcp = std::move(ATransport);
  if (!FTransportTcp) return;
  FTransportTcp->SetGenreProcess(FGenreProcess);
  FTransportTcp->SetGenreProduit(FGenreProduit);
  FTransportTcp->SetCodeProduit(FCodeProduit);
  ConnecterTransportTcp();
}

void TVmClientServeur::SetGenreProcess(TypeGenreProcess AValeur) {
  FGenreProcess = AValeur;
  if (FTransportUdp) FTransportUdp->SetGenreProcess(AValeur);
  if (FTransportTcp) FTransportTcp->SetGenreProcess(AValeur);
}

void TVmClientServeur::SetGenreProduit(TypeProduitVelmora AValeur) {
  FGenreProduit = AValeur;
  if (FTransportUdp) FTransportUdp->SetGenreProduit(AValeur);
  if (FTransportTcp) FTransportTcp->SetGenreProduit(AValeur);
}

void TVmClientServeur::SetCodeProduit(const QString& AValeur) {
  // Truncated to TailleMaxCodeProduit characters before it is stored, so both transports and later
  // transports get the same shortened code.
  FCodeProduit = AValeur.left(TailleMaxCodeProduit);
  if (FTransportUdp) FTransportUdp->SetCodeProduit(FCodeProduit);
  if (FTransportTcp) FTransportTcp->SetCodeProduit(FCodeProduit);
}

void TVmClientServeur::SetTemporisationTcpActive(bool AValeur) {
  // Ignored without a TCP transport, and the getter then reports false.
  if (FTransportTcp) FTransportTcp->SetTemporisationTcpActive(AValeur);
}

bool TVmClientServeur::GetTemporisationTcpActive() const {
  return FTransportTcp && FTransportTcp->GetTemporisationTcpActive();
}

void TVmClientServeur::SetProfilServeurLocal(uint32_t AIdent) {
  FProfilServeurLocal = AIdent;
  // The hook runs after the value is stored; it is empty here.
  SurChangementProfilLocal(AIdent);
}

// Only TCP counts as active here; UDP alone does not, see EstUnTransportActif.
bool TVmClientServeur::EstActif() const { return FTransportTcp && FTransportTcp->GetActive(); }

bool TVmClientServeur::EstUdpActif() { return FTransportUdp && FTransportUdp->GetActive(); }

bool TVmClientServeur::EstUnTransportActif() const {
  return EstActif() || (FTransportUdp && FTransportUdp->GetActive());
}

TCommunicationIp* TVmClientServeur::Transport(uint8_t ASelecteurTransport) const {
  // An unknown selector yields nullptr, which callers treat as nothing sent or nothing answered.
  switch (ASelecteurTransport) {
    case SelecteurTransportUdp:
      return FTransportUdp.get();
    case SelecteurTransportTcp:
      return FTransportTcp.get();
    default:
      return nullptr;
  }
}

void TVmClientServeur::NotifierEvenement(int32_t AEvenement, void* AArgument) {
  // Does nothing once the destructor has freed the publisher.
  if (FPublisher) FPublisher->NotifierEvenementClientServeur(AEvenement, AArgument);
}

TClasse TVmClientServeur::ChercherClasseOrdre(const QString& ANomClasse) {
  // Looked up under the meta-info lock and only among descendants of TOrdreReseau; nullptr
  // otherwise.
  TVerrouMetaInfo verrou;
  TRef<IMetaInfoClasse> meta = ChercherClasseAttendue(ANomClasse, &TOrdreReseau::DescripteurClasse);
  return meta ? meta->GetClasse() : nullptr;
}

// --- Activation -----------------------------------------------------------------------------------

void TVmClientServeur::ActiverCommunications(uint8_t AMasque) {
  // FNombreArrets counts the stops that went through; if a veto handler stops the component
  // meanwhile, the count changes, for example from 3 to 4, and the activation is dropped.
  const uint64_t arrets = FNombreArrets;
  bool autorise = true;
  // UDP's veto is asked only when UDP is in the mask, and TCP's only when UDP allowed; only a TCP
  // refusal raises ECS_OnRefusActivation.
  if (AMasque & MasqueUdp) autorise = !SurDemandeActivationUdp || SurDemandeActivationUdp(FTransportUdp.get());
  if (autorise && (AMasque & MasqueTcp)) {
    autorise = !SurDemandeActivationTcp || SurDemandeActivationTcp(FTransportTcp.get());
    if (!autorise) NotifierEvenement(ECS_OnRefusActivation, nullptr);
  }
  // Stopped while a veto was asked: that stop stands.
  if (!autorise || FNombreArrets != arrets) return;
  try {
    // A transport that is already active is left alone.
    if ((AMasque & MasqueUdp) && FTransportUdp && !FTransportUdp->GetActive()) FTransportUdp->Activer(true);
    if (AMasque & MasqueTcp) {
      // GetActive short-circuits Activer; when TCP cannot be brought up and UDP was in the mask,
      // UDP is turned off again.
      const bool actif = FTransportTcp && (FTransportTcp->GetActive() || FTransportTcp->Activer(true));
      if (!actif && (AMasque & MasqueUdp) && FTransportUdp && FTransportUdp->GetActive())
        FTransportUdp->Desactiver(MDA_Aucun, true);
    }
  } catch (...) {
    // On any exception both transports are forced off and the exception goes on to the caller.
    DesactiverCommunications(MDA_Aucun, 0, true);
    throw;
  }
}

void TVmClientServeur::DesactiverCommunications(TypeModeDeconnexionApplicatif ACause, uint8_t AMasque, bool AForcer) {
  // A mask of 0 means both transports.
  if (AMasque == 0) AMasque = MasqueUdp | MasqueTcp;
  // Without force, the UDP veto is asked first, then the TCP veto and the ECS_QueryDesactivation
  // subscribers, who receive &autorise and may set it to false; a refusal returns before the stop
  // is counted.
  if (!AForcer) {
    if ((AMasque & MasqueUdp) && SurDemandeDesactivationUdp && !SurDemandeDesactivationUdp(FTransportUdp.get()))
      return;
    if (AMasque & MasqueTcp) {
      bool autorise = !SurDemandeDesactivationTcp || SurDemandeDesactivationTcp(FTransportTcp.get());
      if (autorise) NotifierEvenement(ECS_QueryDesactivation, &autorise);
      if (!autorise) return;
    }
  }
  // Counted only when the stop really happens, which ActiverCommunications watches.
  ++FNombreArrets;
  // The vetoes were asked above (or are skipped): the transports do not ask them again.
  if ((AMasque & MasqueUdp) && FTransportUdp && FTransportUdp->GetActive()) FTransportUdp->Desactiver(ACause, true);
  // TCP stops when UDP was not in the mask or UDP is now off; if UDP was asked to stop but is
  // still active, TCP is kept.
  if ((AMasque & MasqueTcp) && FTransportTcp && FTransportTcp->GetActive() &&
      (!(AMasque & MasqueUdp) || !EstUdpActif()))
    FTransportTcp->Desactiver(ACause, true);
}

// --- Sending --------------------------------------------------------------------------------------

std::vector<int32_t> TVmClientServeur::CiblesTcp(const TypeInfosEchange& ADestination) const {
  std::vector<int32_t> cibles;
  TCommunicationTcpServeur* tcp = FTransportTcp.get();
  // Empty without a TCP transport or without its table of connected clients.
  if (!tcp || !tcp->GetClientsConnectes()) return cibles;
  // GE_Unique yields the given ident without checking that it is connected; GE_Diffusion and
  // genres past GE_TousLoguesAvecBasePublieeDemandee in value order yield nobody; the others scan
  // the table with EstDansDiffusion.
  if (ADestination.Genre == GE_Unique) {
    cibles.push_back(ADestination.IdentConnexion);
  } else if (ADestination.Genre != GE_Diffusion && ADestination.Genre <= GE_TousLoguesAvecBasePublieeDemandee) {
    TXiClientConnecte* clients = tcp->GetClientsConnectes();
    for (const uint32_t numero : clients->GetNumerosArticles()) {
      const TypeClientIP* client = clients->Article(numero);
      if (client && EstDansDiffusion(*client, ADestination)) cibles.push_back(client->IdentConnexion);
    }
  }
  return cibles;
}

std::vector<TypeInfosEchange> TVmClientServeur::DestinationsChiffrees(const TypeInfosEchange& ADestination,
                                                                      const QString& ANomClasse) {
  std::vector<TypeInfosEchange> destinations;
  TCommunicationTcpServeur* tcp = FTransportTcp.get();
  if (!tcp) return destinations;
  for (const int32_t ident : CiblesTcp(ADestination)) {
    // The frames of a peer behind an intermediary travel with the intermediary's format.
    uint32_t article = 0;
    TypeClientIP racine;
    TypeInfosFluxDonnees flux;
    // Any failed read counts as unencrypted; the format checked is the root connection's send
    // format, not the target's own.
    const bool chiffree = tcp->LireClientRacine(ident, article, racine) &&
                          tcp->LireInfosFluxDonnees(racine.IdentConnexion, flux) &&
                          flux.Format[IndiceFluxEnvoi].Genre != FormatFluxClair;
    // Each target that passes becomes a one-connection destination; each one skipped is logged as
    // a security warning with the class name and ident.
    if (chiffree)
      destinations.push_back({ident, GE_Unique});
    else
      Journaliser(QString::fromUtf8(CategorieJournalSecurite), LireChaine(PrioriteWarning),
                  Format(LireChaine(VclClientServeur_RS_ConnexionNonChiffree_SD), ANomClasse, ident));
  }
  return destinations;
}

bool TVmClientServeur::EmettreOrdre(uint8_t ASelecteurTransport, const TypeInfosEchange& ADestination,
                                    TOrdreReseau* AOrdre, uint8_t AOptionsEnvoi, std::vector<int32_t>* AConnexions) {
  TCommunicationIp* transport = Transport(ASelecteurTransport);
  // An unknown selector returns false before anything is serialised.
  if (!transport) return false;
  const QString nom = NomReseau(AOrdre);
  // Serialised once, and the same bytes go to every destination.
  const QByteArray requete = EcrireOrdre(AOrdre, TFSModeRequete::Classe());
  TRef<IInterlocuteur> interlocuteur = AOrdre->GetInterlocuteur();
  // The interlocutor's number travels with the frame; 0 when the order has none.
  const uint32_t numero = interlocuteur ? uint32_t(interlocuteur->GetNumero()) : 0;
  if (!ConnexionChiffreeRequise(AOrdre)) {
    // Listed before the request leaves: a connection lost while it is sent leaves the list.
    if (AConnexions) {
      // TCP lists the connections from CiblesTcp; for a UDP broadcast the list is left as the
      // caller passed it, which is empty in a synchronous send, so no wait follows.
      if (ASelecteurTransport == SelecteurTransportTcp)
        *AConnexions = CiblesTcp(ADestination);
      else if (ADestination.Genre == GE_Unique)
        // UDP identifies nobody: only a request to one address can be answered by it.
        AConnexions->assign(1, ADestination.IdentConnexion);
    }
    const bool envoye = transport->EnvoyerOrdreReseau(ADestination, nom, AOptionsEnvoi, numero, requete);
    // A send that fails empties the list, so the caller waits for nobody.
    if (!envoye && AConnexions) AConnexions->clear();
    return envoye;
  }
  // Credentials and whole bases travel on encrypted frames only; UDP frames never are.
  if (ASelecteurTransport != SelecteurTransportTcp) return false;
  // The list starts with every encrypted destination and loses each one whose send fails; the
  // result is true when at least one send succeeded, so targets 7 and 9 with 9 failing give {7}
  // and true.
  const std::vector<TypeInfosEchange> destinations = DestinationsChiffrees(ADestination, nom);
  if (AConnexions) {
    AConnexions->clear();
    for (const TypeInfosEchange& destination : destinations) AConnexions->push_back(destination.IdentConnexion);
  }
  bool envoye = false;
  for (const TypeInfosEchange& destination : destinations) {
    if (transport->EnvoyerOrdreReseau(destination, nom, AOptionsEnvoi, numero, requete))
      envoye = true;
    else if (AConnexions)
      AConnexions->erase(std::remove(AConnexions->begin(), AConnexions->end(), destination.IdentConnexion),
                         AConnexions->end());
  }
  return envoye;
}

void TVmClientServeur::RetirerOrdreEnAttente(TOrdreReseau* AOrdre) {
  // Only synchronous entries for this order are removed; its asynchronous entries stay.
  FOrdresEnAttente.erase(std::remove_if(FOrdresEnAttente.begin(), FOrdresEnAttente.end(),
                                        [AOrdre](const TInfosOrdreEnAttente& AInfos) {
                                          return AInfos.FOrdre == AOrdre && AInfos.FMode == MEO_Synchrone;
                                        }),
                         FOrdresEnAttente.end());
}

void TVmClientServeur::EnvoyerOrdreReseauSynchrone(uint8_t ASelecteurTransport, const TypeInfosEchange& ADestination,
                                                   TOrdreReseau* AOrdre, uint8_t AOptionsEnvoi,
                                                   TRef<IResultat>& AResultat) {
  AResultat = nullptr;
  // A null order, or one not synchronous now, returns a null result without sending anything.
  if (!AOrdre || !AOrdre->SynchroneMaintenant()) return;
  // One synchronous send at a time: a recorded synchronous entry or the flag, which is set for
  // example when an event handled inside the wait starts another send, gives a reentrance error
  // result instead of a throw.
  const bool synchroneEnVol =
      std::any_of(FOrdresEnAttente.begin(), FOrdresEnAttente.end(),
                  [](const TInfosOrdreEnAttente& AInfos) { return AInfos.FMode == MEO_Synchrone; });
  if (synchroneEnVol || FEnvoiSynchroneEnCours) {
    AResultat = TRef<IResultat>(CreerErreur(LireChaine(VclClientServeur_RS_Reentrance)));
    return;
  }
  // The wait runs events that may free the component or the order's interlocutor: both are held.
  const TGardeComposant garde(this);
  // Held so the interlocutor still exists when the answer is read after the wait.
  TRef<IInterlocuteur> interlocuteur = AOrdre->GetInterlocuteur();
  FEnvoiSynchroneEnCours = true;
  // TFin runs on every exit, throws included: it clears the answer state, removes the pending
  // entry, calls ApresEnvoiSynchrone with any exception swallowed, and lowers
  // FEnvoiSynchroneEnCours last, after that hook.
  struct TFin {
    TVmClientServeur* Composant;
    TOrdreReseau* Ordre;
    ~TFin() {
      Composant->FReponse.clear();
      Composant->FReponseRecue = false;
      Composant->FConnexionsAttendues.clear();
      Composant->RetirerOrdreEnAttente(Ordre);
      try {
        Composant->ApresEnvoiSynchrone();
      } catch (...) {
      }
      Composant->FEnvoiSynchroneEnCours = false;
    }
  } fin{this, AOrdre};
  // Recorded only when a descendant turns tracking on; the base EstSuiviOrdresEnAttente returns
  // false.
  if (EstSuiviOrdresEnAttente()) FOrdresEnAttente.push_back({MEO_Synchrone, AOrdre});
  FReponse.clear();
  FReponseRecue = false;
  // Cleared before the request leaves: a connection lost while it is sent ends the wait too.
  FFinAttente = false;
  FDelaiEcoule = false;
  FConnexionsAttendues.clear();
  // Selector and destination are kept so RecevoirReponseAttendue accepts answers from this send
  // only.
  FSelecteurAttendu = ASelecteurTransport;
  FDestinationAttendue = ADestination;
  const QString attendu = NomReseau(AOrdre);
  AvantEnvoiSynchrone();
  // A request that could not leave, or reached no connection, gets no answer: no wait.
  if (EmettreOrdre(ASelecteurTransport, ADestination, AOrdre, AOptionsEnvoi, &FConnexionsAttendues) &&
      !FConnexionsAttendues.empty())
    AttendreReponse();
  // The peers still answer a request whose wait ran out; those answers must not be taken for the
  // answers of the next requests.
  if (!FReponseRecue && FDelaiEcoule) NoterReponsesAbandonnees(attendu);

  // Every case without an answer, whether timed out, connection lost, sent to nobody or the
  // application closing, is reported as a lost connection.
  if (!FReponseRecue) throw EExceptionReseau(LireChaine(VclClientServeur_RS_PerteConnexion));
  const QByteArray reponse = FReponse;
  TFormateurOrdre lecteur(reponse, interlocuteur.get());
  QString nom;
  TOrdrePossede exception;
  bool lue = false;
  try {
    lecteur.Formatter()->ReadString(nom);
    // An answer named after the order's own class is read into the order; the exception class
    // builds a TOrdreDeclencherException; any other name leaves both unset.
    if (MemeNom(nom, attendu)) {
      AOrdre->DeserialiserReponse(lecteur.Formatter(), TFSModeReponse::Classe());
      lue = true;
    } else if (MemeNom(nom, TOrdreDeclencherException::DescripteurClasse.NomClasse())) {
      exception = CreerOrdre<TOrdreDeclencherException>();
      exception->SetInterlocuteur(interlocuteur.get());
      exception->DeserialiserReponse(lecteur.Formatter(), TFSModeReponse::Classe());
    }
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    // An answer of the order's own class that cannot be read: its own error tells why.
    if (MemeNom(nom, attendu)) throw;
    exception.reset();
    lue = false;
  }
  if (lue) {
    // The result comes from the order that has just read its answer.
    AResultat = AOrdre->GetResultatTraiter();
    return;
  }
  // Only the exception order runs here: a peer never chooses another class to run.
  if (!exception) throw EExceptionReseau(Format(LireChaine(VclClientServeur_RS_ReponseInattendue_SS), nom, attendu));
  // The exception order is run locally, and it fills AResultat.
  exception->ExecuterLocalement(AResultat);
}

void TVmClientServeur::EnvoyerOrdreReseauAsynchrone(uint8_t ASelecteurTransport, const TypeInfosEchange& ADestination,
                                                    TOrdreReseau* AOrdre, uint8_t AOptionsEnvoi,
                                                    TRef<IResultat>& /*AResultat*/) {
  // A null order is ignored; no wait follows and AResultat is never touched.
  if (!AOrdre) return;
  // Recorded only when tracking is on and the order is synchronous now.
  if (EstSuiviOrdresEnAttente() && AOrdre->SynchroneMaintenant()) FOrdresEnAttente.push_back({MEO_Asynchrone, AOrdre});
  // Whether the send succeeded is not reported to the caller.
  EmettreOrdre(ASelecteurTransport, ADestination, AOrdre, AOptionsEnvoi, nullptr);
}

// --- Waiting --------------------------------------------------------------------------------------

void TVmClientServeur::TerminerAttente() {
  // The flag is set first, so a wait that has not yet entered its loop skips it; otherwise the
  // innermost running loop quits.
  FFinAttente = true;
  if (FBoucleAttente) FBoucleAttente->quit();
}

void TVmClientServeur::NoterReponsesAbandonnees(const QString& ANomClasse) {
  // Each connection the timed-out request reached gets its class name queued under the key
  // (selector, ident); at 16 entries the oldest is dropped before the new one is added.
  for (const int32_t ident : FConnexionsAttendues) {
    std::deque<QString>& abandonnees = FReponsesAbandonnees[{FSelecteurAttendu, ident}];
    if (abandonnees.size() >= MaxReponsesAbandonnees) abandonnees.pop_front();
    abandonnees.push_back(ANomClasse);
  }
}

bool TVmClientServeur::EstReponseAbandonnee(uint8_t ASelecteurTransport, int32_t AIdentConnexion,
                                            QByteArrayView AReponse) {
  const auto entree = FReponsesAbandonnees.find({ASelecteurTransport, AIdentConnexion});
  // A connection with no queue has nothing given up.
  if (entree == FReponsesAbandonnees.end()) return false;
  std::deque<QString>& abandonnees = entree->second;
  // A peer answers the requests of one connection in order: the answer belongs to the oldest
  // request given up, unless its class shows that the peer dropped that request unanswered.
  const QString nom = NomClasseReponse(AReponse);
  bool abandonnee = false;
  // Entries are popped from the front until one matches: with [A, B] and answer B, A is popped
  // without a match, then B matches, giving true; answer C pops both and gives false; an empty
  // name or the exception class matches the oldest entry at once.
  while (!abandonnees.empty() && !abandonnee) {
    abandonnee = nom.isEmpty() || MemeNom(nom, abandonnees.front()) ||
                 MemeNom(nom, TOrdreDeclencherException::DescripteurClasse.NomClasse());
    abandonnees.pop_front();
  }
  // Empty queues are erased, so the map holds only connections that still owe answers.
  if (abandonnees.empty()) FReponsesAbandonnees.erase(entree);
  return abandonnee;
}

void TVmClientServeur::OublierReponsesAbandonnees(uint8_t ASelecteurTransport, std::optional<int32_t> AIdentConnexion) {
  // With no ident every queue of the transport goes, otherwise only that connection's queue.
  for (auto entree = FReponsesAbandonnees.begin(); entree != FReponsesAbandonnees.end();) {
    if (entree->first.first == ASelecteurTransport && (!AIdentConnexion || entree->first.second == *AIdentConnexion))
      entree = FReponsesAbandonnees.erase(entree);
    else
      ++entree;
  }
}

bool TVmClientServeur::RecevoirReponseAttendue(uint8_t ASelecteurTransport, const TypeInfosEchange& AOrigine,
                                               QByteArrayView AReponse) {
  // Checked first: a late answer is spent even when nothing waits now.
  if (EstReponseAbandonnee(ASelecteurTransport, AOrigine.IdentConnexion, AReponse)) return false;
  // When nothing waits, the wait has ended or an answer was already taken, the answer is refused,
  // so the first answer to a broadcast wins.
  if (!FEnvoiSynchroneEnCours || FFinAttente || FReponseRecue) return false;
  if (ASelecteurTransport != FSelecteurAttendu) return false;
  // Only a connection the request reached answers it.
  if (std::find(FConnexionsAttendues.begin(), FConnexionsAttendues.end(), AOrigine.IdentConnexion) ==
      FConnexionsAttendues.end())
    return false;
  // The view is copied into FReponse, which outlives this call.
  FReponse = AReponse.toByteArray();
  FReponseRecue = true;
  TerminerAttente();
  return true;
}

void TVmClientServeur::AttendreReponse() {
  // Skipped when the wait already ended, for example after a connection was lost during the send,
  // or when the application is closing.
  if (FFinAttente || ApplicationEnFermeture()) return;
  QEventLoop boucle;
  // The previous loop is restored on every exit through TRestaurer, so TerminerAttente always
  // quits the innermost loop.
  QEventLoop* precedente = FBoucleAttente;
  FBoucleAttente = &boucle;
  struct TRestaurer {
    TVmClientServeur* Composant;
    QEventLoop* Precedente;
    ~TRestaurer() { Composant->FBoucleAttente = Precedente; }
  } restaurer{this, precedente};

  QTimer delai;
  delai.setSingleShot(true);
  // A timeout after FDelaiMaxAttente ms sets FDelaiEcoule before ending the wait; that flag is
  // what makes the caller note abandoned answers.
  QObject::connect(&delai, &QTimer::timeout, &boucle, [this] {
    FDelaiEcoule = true;
    TerminerAttente();
  });
  delai.start(FDelaiMaxAttente);
  QMetaObject::Connection fermeture;
  // An application that starts quitting also ends the wait.
  if (QCoreApplication* application = QCoreApplication::instance())
    fermeture = QObject::connect(application, &QCoreApplication::aboutToQuit, &boucle, [this] { TerminerAttente(); });

  // The wait window is used only by descendants that enable the indicator; the base returns false.
  const bool indicateur = EstIndicateurAttente();
  TRef<IFenetreAttente> fenetre;
  QElapsedTimer chrono;
  QMetaObject::Connection tic;
  if (indicateur && FTimerAttente) {
    chrono.start();
    // chrono and fenetre are captured by reference and must outlive the connection, which is
    // removed after the loop; on the first tick after more than DelaiIndicateurAttente has
    // elapsed, the timer stops and the window is fetched and shown.
    tic = QObject::connect(FTimerAttente.get(), &QTimer::timeout, &boucle, [this, &chrono, &fenetre] {
      if (chrono.elapsed() <= DelaiIndicateurAttente || (fenetre && fenetre->EstAffichee())) return;
      if (FTimerAttente) FTimerAttente->stop();
      fenetre = GetFenetreAttente();
      if (fenetre) fenetre->Afficher();
    });
    FTimerAttente->start();
  }
  // exec is skipped when the wait ended while the timers were being set up.
  if (!FFinAttente) boucle.exec();
  // After the loop the tick is disconnected, the timer stopped and any window hidden.
  if (indicateur) {
    QObject::disconnect(tic);
    if (FTimerAttente) FTimerAttente->stop();
    if (fenetre) fenetre->Masquer();
  }
  QObject::disconnect(fermeture);
}

// --- Receiving ------------------------------------------------------------------------------------

bool TVmClientServeur::DeserialiserEtGererOrdreReseauTcp(const sockaddr_in& AAdresse, const TypeInfosEchange& AOrigine,
                                                         const QString& ANomClasse, uint32_t AValeurA,
                                                         uint32_t AValeurB, QByteArrayView AOrdre,
                                                         bool AEssayerSpecifique) {
  // Tags the frame with the TCP selector; the UDP twin below does the same for UDP.
  return DeserialiserEtGerer(SelecteurTransportTcp, AAdresse, AOrigine, ANomClasse, AValeurA, AValeurB, AOrdre,
                             AEssayerSpecifique);
}

bool TVmClientServeur::DeserialiserEtGererOrdreReseauUdp(const sockaddr_in& AAdresse, const TypeInfosEchange& AOrigine,
                                                         const QString& ANomClasse, uint32_t AValeurA,
                                                         uint32_t AValeurB, QByteArrayView AOrdre,
                                                         bool AEssayerSpecifique) {
  return DeserialiserEtGerer(SelecteurTransportUdp, AAdresse, AOrigine, ANomClasse, AValeurA, AValeurB, AOrdre,
                             AEssayerSpecifique);
}

void TVmClientServeur::Repondre(uint8_t ASelecteurTransport, const TypeInfosEchange& AOrigine,
                                const QString& ANomClasse, const QByteArray& AReponse) {
  // Without a transport for the selector, the answer is dropped.
  if (TCommunicationIp* transport = Transport(ASelecteurTransport))
    transport->RepondreOrdreReseau(AOrigine, ANomClasse, AReponse);
}

void TVmClientServeur::RepondreException(uint8_t ASelecteurTransport, const TypeInfosEchange& AOrigine,
                                         int32_t ANumeroInterlocuteur, const std::exception& AException) {
  // The exception answer is built with the component, the interlocutor's number and the connection
  // ident.
  const TReponseOrdreReseau reponse = ConstruireReponseException(
      AException, this, ANumeroInterlocuteur, uint32_t(AOrigine.IdentConnexion), ASelecteurTransport);
  Repondre(ASelecteurTransport, AOrigine, reponse.NomClasse, reponse.Octets);
}

void TVmClientServeur::ExecuterOrdreRecu(uint8_t ASelecteurTransport, TOrdreReseau* AOrdre,
                                         const TypeInfosEchange& AOrigine, bool AEmetteurAttend) {
  // ApresExecution runs on both paths; an exception goes on after it.
  AvantExecution(AOrdre);
  try {
    TRef<IResultat> resultat;
    // The result is discarded: the answer is the order serialised in answer mode.
    AOrdre->Executer(TComportementLocal::Classe(), 0, resultat);
  } catch (...) {
    ApresExecution(AOrdre);
    throw;
  }
  ApresExecution(AOrdre);
  // A sender that does not wait gets no answer.
  if (!AEmetteurAttend) return;
  TRef<IInterlocuteur> interlocuteur = AOrdre->GetInterlocuteur();
  QByteArray reponse;
  try {
    // A failure to serialise is sent as an exception answer instead; bad_alloc still propagates.
    reponse = EcrireOrdre(AOrdre, TFSModeReponse::Classe());
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    RepondreException(ASelecteurTransport, AOrigine, interlocuteur ? interlocuteur->GetNumero() : 0, e);
    return;
  }
  Repondre(ASelecteurTransport, AOrigine, NomReseau(AOrdre), reponse);
}

bool TVmClientServeur::DeserialiserEtGerer(uint8_t ASelecteurTransport, const sockaddr_in& AAdresse,
                                           const TypeInfosEchange& AOrigine, const QString& ANomClasse,
                                           uint32_t AValeurA, uint32_t AValeurB, QByteArrayView AOrdre,
                                           bool AEssayerSpecifique) {
  // A descendant may take the frame over; the base TraiterOrdreSpecifique returns false.
  if (AEssayerSpecifique &&
      TraiterOrdreSpecifique(ASelecteurTransport, AAdresse, AOrigine, ANomClasse, AValeurA, AValeurB, AOrdre))
    return true;
  // Handlers that run during the order may free the component: it is held until the end, after
  // every other reference of this function went.
  const TGardeComposant garde(this);
  TRef<IGestionnaireInterlocuteurs> gestionnaire = GetGestionnaireInterlocuteurs();
  // AValeurB is used as the interlocutor number; with no manager or an unknown number the frame is
  // dropped and still counts as handled.
  TRef<IInterlocuteur> interlocuteur = gestionnaire ? gestionnaire->GetInterlocuteur(int32_t(AValeurB)) : nullptr;
  if (!interlocuteur) return true;
  const int32_t numero = interlocuteur->GetNumero();
  // Until the flag is read, the sender counts as waiting.
  bool attend = true;
  TOrdrePossede ordre;
  try {
    TFormateurOrdre lecteur(AOrdre, interlocuteur.get());
    QString nom;
    lecteur.Formatter()->ReadString(nom);
    // The order read must be the one the frame named, which is the one that was authorised.
    if (!MemeNom(nom, ANomClasse))
      throw EExceptionReseau(Format(LireChaine(SOrdreIllisible_SS), ANomClasse, nom));
    TRef<IMetaInfoClasse> meta;
    {
      TVerrouMetaInfo verrou;
      meta = ChercherClasseAttendue(nom, &TOrdreReseau::DescripteurClasse);
    }
    // The order is made through the class's IInstanciateur; an object that is not a TOrdreReseau
    // is freed and reported as incomplete meta-info.
    TRef<IInstanciateur> fabrique = meta ? Supports<IInstanciateur>(meta) : nullptr;
    TObject* objet = fabrique ? fabrique->Instancier() : nullptr;
    ordre.reset(dynamic_cast<TOrdreReseau*>(objet));
    if (objet && !ordre) LibererInstance(objet);
    if (!ordre) throw EExceptionReseau(Format(LireChaine(RS_MetaInfoIncompletes_S), nom));
    ordre->SetInterlocuteur(interlocuteur.get());
    ordre->SetIdentifiantConnexionOrigine(uint32_t(AOrigine.IdentConnexion));
    // The origin's client type is one bit shifted by the connection's process genre; a genre of 3
    // gives 8.
    if (ASelecteurTransport == SelecteurTransportTcp && FTransportTcp)
      ordre->SetTypeClientOrigine(1u << unsigned(FTransportTcp->GetGenreProcessConnexion(AOrigine.IdentConnexion)));
    // The request is read before the carried orders are checked, since the check needs them.
    ordre->DeserialiserRequete(lecteur.Formatter(), TFSModeRequete::Classe());
    // If anything fails before this line, attend stays true and the sender gets an exception
    // answer.
    attend = ordre->SynchroneMaintenant();
    ControlerSousOrdres(this, ASelecteurTransport == SelecteurTransportTcp ? FTransportTcp.get() : nullptr,
                        ordre.get(), AOrigine.IdentConnexion, AValeurA, AValeurB);
    {
      // Released before the order goes.
      TRef<IContexteReseauOrdre> contexte =
          Supports<IContexteReseauOrdre>(static_cast<IComportementLocal*>(ordre.get()));
      // The context is sought first on the order's local behaviour and then on its transport
      // interface; it receives the component and the sender's address.
      if (!contexte) contexte = Supports<IContexteReseauOrdre>(ordre->GetInterfaceTransport());
      if (contexte) {
        contexte->SetComposantReseau(this);
        contexte->SetAdresseReseau(AAdresse);
      }
    }
    ExecuterOrdreRecu(ASelecteurTransport, ordre.get(), AOrigine, attend);
    // Freed while the guard still holds the component.
    ordre.reset();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const EExecutionDifferee&) {
    // Its receiver runs it again later: nothing is answered now.
    throw;
  } catch (const std::exception& e) {
    // The order is freed before the exception answer is sent.
    ordre.reset();
    // Answered only when the sender waits; a failure to answer is swallowed, apart from bad_alloc.
    if (attend) {
      try {
        RepondreException(ASelecteurTransport, AOrigine, numero, e);
      } catch (const std::bad_alloc&) {
        throw;
      } catch (const std::exception&) {
      }
    }
    // DoitArreterServeur decides; such an error is logged in the security category and rethrown,
    // and any other error ends here with true.
    if (DoitArreterServeur(e)) {
      Journaliser(QString::fromUtf8(CategorieJournalSecurite), LireChaine(PrioriteErreur),
                  Format(LireChaine(VclClientServeur_RS_ArretServeur_SS), ANomClasse, MessageException(e)));
      throw;
    }
  }
  return true;
}

// --- Virtual operations ---------------------------------------------------------------------------

void TVmClientServeur::SurDesactivationTcpEffectuee(TCommunicationIp* ATransport) {
  // Ends a wait on a TCP send, drops every TCP queue of abandoned answers, then calls the user
  // handler and publishes the change.
  TerminerAttente();
  // No answer of a connection of that transport can come any more.
  OublierReponsesAbandonnees(SelecteurTransportTcp, std::nullopt);
  if (SurDesactivationTcp) SurDesactivationTcp(ATransport);
  NotifierEvenement(ECS_OnChangementActivationTcp, nullptr);
}

// Base defaults: no tracking of pending orders, no wait indicator and no wait window.
bool TVmClientServeur::EstSuiviOrdresEnAttente() { return false; }
bool TVmClientServeur::EstIndicateurAttente() { return false; }
TRef<IFenetreAttente> TVmClientServeur::GetFenetreAttente() { return nullptr; }

void TVmClientServeur::SurChangementProfilsServeurs(TypeGenreModif AGenre, uint32_t AIdent, TXiProfilServeur*) {
  // The user callback runs first; the event then carries &AIdent, which is valid only during the
  // notification; the three handlers below do the same.
  if (SurChangementProfilServeur) SurChangementProfilServeur(AGenre, AIdent);
  NotifierEvenement(ECS_OnChangementBaseUtilisateurs, &AIdent);
}

bool TVmClientServeur::EstSuiviChangementProfilsServeurs() { return true; }

void TVmClientServeur::SurChangementUtilisateurs(TypeGenreModif AGenre, uint32_t AIdent, TXiUtilisateur*) {
  if (SurChangementUtilisateur) SurChangementUtilisateur(AGenre, AIdent);
  NotifierEvenement(ECS_OnChangementBaseUtilisateurs, &AIdent);
}

bool TVmClientServeur::EstSuiviChangementUtilisateurs() { return true; }

void TVmClientServeur::SurChangementGroupesUtilisateurs(TypeGenreModif AGenre, uint32_t AIdent,
                                                        TXiGroupeUtilisateurs*) {
  if (SurChangementGroupeUtilisateurs) SurChangementGroupeUtilisateurs(AGenre, AIdent);
  NotifierEvenement(ECS_OnChangementBaseUtilisateurs, &AIdent);
}

void TVmClientServeur::SurChangementAffectationsUtilisateurs(TypeGenreModif AGenre, uint32_t AIdent,
                                                             TXiAffectationUtilisateur*) {
  if (SurChangementAffectationUtilisateur) SurChangementAffectationUtilisateur(AGenre, AIdent);
  NotifierEvenement(ECS_OnChangementBaseUtilisateurs, &AIdent);
}

bool TVmClientServeur::TraiterMessageServeur(const sockaddr_in&, const TypeInfosEchange& AInfosEchange, uint32_t,
                                             const void* AParametre, uint32_t ATaille) {
  TypeMessageServeur message;
  // A null parameter or a frame of the wrong size is dropped; every path returns true, so the
  // frame always counts as handled.
  if (!AParametre ||
      !TypeMessageServeur::Lire(QByteArrayView(static_cast<const char*>(AParametre), qsizetype(ATaille)), message))
    return true;
  // Only a logged-in peer speaks to the controller's screen; without the transport's record of
  // the connection, nobody does.
  uint32_t article = 0;
  TypeClientIP client;
  // Without the transport's record of the connection, or when that record is not logged in, the
  // message is dropped.
  if (!FTransportTcp || !FTransportTcp->LireClient(AInfosEchange.IdentConnexion, article, client) ||
      !client.EstLogue())
    return true;
  // A user handler that returns true takes the message; otherwise the bounded text is shown in a
  // simple information box.
  if (SurMessageServeur && SurMessageServeur(message)) return true;
  AfficherMessageSimple(true, message.Texte.TexteBorne(), LireChaine(VclClientServeur_RS_MessageDuServeur),
                        GMS_Information, GMS_BoutonFermer, nullptr, false, false);
  return true;
}

// The base accepts every order; descendants may restrict it.
bool TVmClientServeur::EstOrdreAutoriseComposant(int32_t, const QString&, uint32_t, uint32_t) { return true; }

void TVmClientServeur::ConnecterTransportUdp() {
  TCommunicationUdpServeur* udp = FTransportUdp.get();
  if (!udp) return;
  // The transport's own veto requests go to the component's handlers; no handler means allowed.
  udp->SurDemandeActivation = [this](TCommunicationIp* ASender) {
    return !SurDemandeActivationUdp || SurDemandeActivationUdp(ASender);
  };
  udp->SurDemandeDesactivation = [this](TCommunicationIp* ASender) {
    return !SurDemandeDesactivationUdp || SurDemandeDesactivationUdp(ASender);
  };
  udp->SurActivation = [this](TCommunicationIp* ASender) {
    if (SurActivationUdp) SurActivationUdp(ASender);
  };
  udp->SurDesactivation = [this](TCommunicationIp* ASender) {
    // A UDP stop drops every UDP queue of abandoned answers before the user handler runs.
    OublierReponsesAbandonnees(SelecteurTransportUdp, std::nullopt);
    if (SurDesactivationUdp) SurDesactivationUdp(ASender);
  };
}

void TVmClientServeur::ConnecterTransportTcp() {
  TCommunicationTcpServeur* tcp = FTransportTcp.get();
  if (!tcp) return;
  tcp->SurDemandeActivation = [this](TCommunicationIp* ASender) {
    return !SurDemandeActivationTcp || SurDemandeActivationTcp(ASender);
  };
  tcp->SurDemandeDesactivation = [this](TCommunicationIp* ASender) {
    return !SurDemandeDesactivationTcp || SurDemandeDesactivationTcp(ASender);
  };
  tcp->SurActivation = [this](TCommunicationIp* ASender) {
    if (SurActivationTcp) SurActivationTcp(ASender);
    NotifierEvenement(ECS_OnChangementActivationTcp, nullptr);
  };
  // A TCP stop goes through the virtual SurDesactivationTcpEffectuee, so descendants can extend
  // it.
  tcp->SurDesactivation = [this](TCommunicationIp* ASender) { SurDesactivationTcpEffectuee(ASender); };
  tcp->SurConnexion = [this](TCommunicationTcpServeur*, int32_t AIdent, int32_t AIdentServeur) {
    // The third argument is always passed as 0.
    SurConnexion(AIdent, AIdentServeur, 0);
  };
  tcp->SurDeconnexion = [this](TCommunicationTcpServeur*, int32_t AIdent, int32_t AIdentServeur) {
    SurDeconnexion(AIdent, AIdentServeur, 0);
  };
  tcp->SurNouvelleConnexion = [this](int32_t AIdentDemande, int32_t AIdentNouveau) {
    SurNouvelleConnexion(AIdentDemande, AIdentNouveau);
  };
  tcp->OnDeconnexionApplicatif = [this](TCommunicationTcp*, int32_t AIdent, TypeModeDeconnexionApplicatif ACause,
                                        double AParametre) { SurDeconnexionApplicative(AIdent, ACause, AParametre); };
  tcp->SurSuppressionConnexion = [this](int32_t AIdent, int32_t AIdentServeur) {
    TransmettreDeconnexion(AIdent, AIdentServeur);
  };
  tcp->SurErreurConnexion = [this](TCommunicationTcpServeur* ATransport, TConnexionTcp* AConnexion,
                                   TypeGenreErreurSocket AErreur,
                                   int& ACode) { GererErreurSocketTcp(ATransport, AConnexion, AErreur, ACode); };
  // The message frame is declared with TypeMessageServeur::Taille for both size bounds and handled
  // by TraiterMessageServeur.
  tcp->DeclarerOrdre(CM_ENVOYER_MESSAGE, QStringLiteral("CM_ENVOYER_MESSAGE"), TypeMessageServeur::Taille,
                     TypeMessageServeur::Taille,
                     [this](const sockaddr_in& AAdresse, const TypeInfosEchange& AInfos, uint32_t AOrdreId,
                            const void* AParametre, uint32_t ATaille) {
                       return TraiterMessageServeur(AAdresse, AInfos, AOrdreId, AParametre, ATaille);
                     });
}

void TVmClientServeur::SurConnexion(int32_t AIdent, int32_t AIdentServeur, int32_t AReserve) {
  if (SurConnexionClient) SurConnexionClient(AIdent, AIdentServeur, AReserve);
}

void TVmClientServeur::SurDeconnexion(int32_t AIdent, int32_t AIdentServeur, int32_t AReserve) {
  // Any disconnection clears the whole pending list, not only that connection's entries.
  FOrdresEnAttente.clear();
  OublierReponsesAbandonnees(SelecteurTransportTcp, AIdent);
  // A synchronous send gets no answer once every connection it reached is gone.
  if (FEnvoiSynchroneEnCours && FSelecteurAttendu == SelecteurTransportTcp) {
    // When the lost connection was a target and was the last one, the wait ends and the caller
    // reports a lost connection.
    const auto fin = std::remove(FConnexionsAttendues.begin(), FConnexionsAttendues.end(), AIdent);
    if (fin != FConnexionsAttendues.end()) {
      FConnexionsAttendues.erase(fin, FConnexionsAttendues.end());
      if (FConnexionsAttendues.empty()) TerminerAttente();
    }
  }
  if (SurDeconnexionClient) SurDeconnexionClient(AIdent, AIdentServeur, AReserve);
}

void TVmClientServeur::SurDeconnexionApplicative(int32_t AIdentConnexion, TypeModeDeconnexionApplicatif ACause,
                                                 double AParametre) {
  if (SurDeconnexionDemandee) SurDeconnexionDemandee(AIdentConnexion, ACause, AParametre);
}

void TVmClientServeur::SurNouvelleConnexion(int32_t AIdentDemande, int32_t AIdentNouveau) {
  if (OnNouvelleConnexion) OnNouvelleConnexion(AIdentDemande, AIdentNouveau);
}

void TVmClientServeur::TransmettreDeconnexion(int32_t AIdentConnexion, int32_t) {
  // Only relay genres 0 and 2 pass on disconnections, and only to a linked component that is
  // active; it sends a silent disconnection for the same ident over that component's TCP
  // transport.
  if (FGenreRelais != 0 && FGenreRelais != 2) return;
  if (!FComposantLie || !FComposantLie->EstActif()) return;
  FComposantLie->GetTransportTcp()->EnvoyerDeconnexion({AIdentConnexion, GE_Unique}, MDA_Silencieux);
}

void TVmClientServeur::SurChangementProfilLocal(uint32_t) {}
void TVmClientServeur::AvantExecution(TOrdreReseau*) {}
void TVmClientServeur::ApresExecution(TOrdreReseau*) {}

bool TVmClientServeur::TraiterOrdreSpecifique(uint8_t, const sockaddr_in&, const TypeInfosEchange&, const QString&,
                                              uint32_t, uint32_t, QByteArrayView) {
  return false;
}

int32_t TVmClientServeur::GetIdentConnexionServeur(int32_t) { return 0; }

void TVmClientServeur::InitialiserPorts() {
  // All four ports are set to "0".
  FPortUdpLocal = FPortUdpDistant = FPortTcpLocal = FPortTcpDistant = QStringLiteral("0");
}

void TVmClientServeur::AvantEnvoiSynchrone() {}
void TVmClientServeur::ApresEnvoiSynchrone() {}

// --- Socket errors --------------------------------------------------------------------------------

void TVmClientServeur::GererErreurSocketTcp(TCommunicationTcp* ATransport, TConnexionTcp* AConnexion,
                                            TypeGenreErreurSocket AErreurEvenement, int& ACodeErreur) {
  // Read before the connection may go.
  const QString adresse = AConnexion ? AConnexion->TexteAdresse() : QString();
  // A user handler replaces the default handling entirely; the event below is published in both
  // cases.
  if (SurErreurSocketTcp) {
    SurErreurSocketTcp(ATransport, AConnexion, AErreurEvenement, ACodeErreur);
  } else {
    auto* serveur = dynamic_cast<TCommunicationTcpServeur*>(ATransport);
    // By default, every error except a send error drops the connection with MDA_Aucun; the code is
    // reset to 0, and a message is shown unless the error is a disconnection.
    if (AErreurEvenement != TypeGenreErreurSocket::Envoi && serveur && AConnexion)
      serveur->DeconnecterConnexion(AConnexion, MDA_Aucun);
    ACodeErreur = 0;
    if (AErreurEvenement != TypeGenreErreurSocket::Deconnexion)
      AfficherMessageSimpleAvecDelai(
          Format(LireChaine(Type_CommIp_RS_ErreurReseauFormat), TexteGenreErreurSocket(AErreurEvenement), adresse) +
              QLatin1Char('\n') + LireChaine(Type_CommIp_RS_VerifierParametresCommunication),
          QString(), DelaiMessageErreurSocket, GMS_Information, GMS_BoutonFermer);
  }
  // Built with the address read at the start, since the connection may be gone by now.
  TypeMsgErreurSocketTCP message{AErreurEvenement, adresse};
  NotifierEvenement(ECS_OnErreurSocketTCP, &message);
}
