#include "communication_tcp_serveur.h"

#include "adresses_ip.h"
#include "chemins.h"
#include "date_heure.h"
#include "echeancier_inactivite.h"
#include "format.h"
#include "gestionnaire_utilisateurs.h"
#include "journal_evenements.h"
#include "journal_evenements_systeme.h"
#include "liste_noire_ip.h"
#include "net_base_utilisateurs.h"
#include "registre.h"
#include "service_profils_serveur.h"
#include "tables_utilisateurs.h"
#include "trace_simple.h"
#include "traitements_utilisateurs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A margin of descriptors below the limit at which accepting pauses (one pass of the listening
// socket may still take a few of them).
constexpr rlim_t ReserveDescripteurs = 16;

// Whether new connections would take the last descriptors: the lowest free one (the next the
// system gives) lies within the reserve below the process's limit, or none is free. The listening
// socket's own failure cannot tell it: once its backlog has been found empty, Qt reports every
// later accept failure (descriptors out included) as temporary and keeps the socket watched, so
// the loop would turn without a pause for as long as descriptors lack.
bool DescripteursEpuises(int ADescripteurOuvert) {
  rlimit limite{};
  if (ADescripteurOuvert < 0 || getrlimit(RLIMIT_NOFILE, &limite) != 0 || limite.rlim_cur == RLIM_INFINITY)
    return false;
  const int libre = ::fcntl(ADescripteurOuvert, F_DUPFD_CLOEXEC, 0);
  if (libre < 0) return errno == EMFILE;
  ::close(libre);
  return rlim_t(libre) + ReserveDescripteurs >= limite.rlim_cur;
}

using trace_communication::NiveauTrace;
using trace_communication::NomTrace;
using trace_communication::Tracer;

// The four bytes of a socket address in dotted order.
void OctetsAdresse(const sockaddr_in& AAdresse, int AOctets[4]) {
  const auto* o = reinterpret_cast<const uint8_t*>(&AAdresse.sin_addr.s_addr);
  for (int i = 0; i < 4; ++i) AOctets[i] = o[i];
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction

TCommunicationTcpServeur::TCommunicationTcpServeur()
    : FClientsAContacter(std::make_unique<TXiClientAContacter>()),
      FTimerContact(std::make_unique<QTimer>()),
      FEcheancesInactivite(std::make_unique<TEcheancierInactivite>(
          [this](int32_t AIdent) { SurInactiviteClient(AIdent); })),
      FContexte(std::make_unique<QObject>()) {
  FTimerContact->setInterval(IntervalleContact);
  QObject::connect(FTimerContact.get(), &QTimer::timeout, FContexte.get(), [this] { ContacterClients(); });
  DeclarerOrdre(CM_DEMANDER_IDENT_CONNEXION, QStringLiteral("CM_DEMANDER_IDENT_CONNEXION"), 4, 20,
                [this](const sockaddr_in& a, const TypeInfosEchange& i, uint32_t o, const void* p, uint32_t t) {
                  return TraiterDemandeIdentConnexion(a, i, o, p, t);
                });
  DeclarerOrdre(CM_ENVOYER_TRAITEMENT_LONG, QStringLiteral("CM_ENVOYER_TRAITEMENT_LONG"), TypeEtatTraitementLong::Taille,
                TypeEtatTraitementLong::Taille,
                [this](const sockaddr_in& a, const TypeInfosEchange& i, uint32_t o, const void* p, uint32_t t) {
                  return TraiterEnvoiTraitementLong(a, i, o, p, t);
                });
}

TCommunicationTcpServeur::~TCommunicationTcpServeur() {
  if (GetActive()) {
    try {
      TCommunicationTcpServeur::DesactiverCommunication(MDA_Aucun);
    } catch (...) {
    }
  }
  FermerTableClients();
  FTimerContact.reset();
  if (FClientsAContacter) {
    for (const uint32_t numero : FClientsAContacter->GetNumerosArticles()) {
      const TypeClientAContacter* client = FClientsAContacter->Article(numero);
      if (client && client->Socket) {
        QObject::disconnect(client->Socket, nullptr, FContexte.get(), nullptr);
        client->Socket->abort();
        delete client->Socket;
      }
    }
    FClientsAContacter.reset();
  }
  LibererSocket();
}

QTcpServer* TCommunicationTcpServeur::Serveur() const { return qobject_cast<QTcpServer*>(GetObjetSocket()); }

uint16_t TCommunicationTcpServeur::GetPortServeur() const {
  const QTcpServer* serveur = Serveur();
  return serveur && serveur->isListening() ? serveur->serverPort() : 0;
}

QString TCommunicationTcpServeur::GetPortEcoute() { return GetPortLocal(); }

// ---------------------------------------------------------------------------------------------
// Lookups

bool TCommunicationTcpServeur::LireClient(int32_t AIdentConnexion, uint32_t& AArticle, TypeClientIP& AClient) const {
  if (!FClientsConnectes) return false;
  AArticle = FClientsConnectes->RechercherParIdentConnexion(AIdentConnexion, AClient);
  return AArticle != 0;
}

bool TCommunicationTcpServeur::LireClientParAdresse(const sockaddr_in& AAdresse, uint32_t& AArticle,
                                                    TypeClientIP& AClient) const {
  if (!FClientsConnectes) return false;
  AArticle = FClientsConnectes->RechercherParAdresse(AAdresse, AClient);
  return AArticle != 0;
}

bool TCommunicationTcpServeur::LireClientParSocket(const QTcpSocket* ASocket, uint32_t& AArticle,
                                                   TypeClientIP& AClient) const {
  if (!FClientsConnectes || !ASocket) return false;
  AArticle = FClientsConnectes->RechercherParSocket(ASocket, AClient);
  return AArticle != 0;
}

bool TCommunicationTcpServeur::LireClientRacine(int32_t AIdentConnexion, uint32_t& AArticle,
                                                TypeClientIP& AClient) const {
  if (!FClientsConnectes) return false;
  int32_t ident = AIdentConnexion;
  // A chain never holds more links than the table has records.
  for (int32_t reste = FClientsConnectes->NombreArticles(); reste > 0; --reste) {
    if (!LireClient(ident, AArticle, AClient)) return false;
    if (AClient.EstDirect()) return true;
    ident = AClient.IdentConnexionParent;
  }
  return false;
}

const TypeClientIP* TCommunicationTcpServeur::ClientStocke(int32_t AIdentConnexion) const {
  return FClientsConnectes ? FClientsConnectes->ClientParIdentConnexion(AIdentConnexion) : nullptr;
}

const TypeClientIP* TCommunicationTcpServeur::ClientStockeRacine(int32_t AIdentConnexion) const {
  if (!FClientsConnectes) return nullptr;
  int32_t ident = AIdentConnexion;
  for (int32_t reste = FClientsConnectes->NombreArticles(); reste > 0; --reste) {
    const TypeClientIP* client = ClientStocke(ident);
    if (!client) return nullptr;
    if (client->EstDirect()) return client;
    ident = client->IdentConnexionParent;
  }
  return nullptr;
}

bool TCommunicationTcpServeur::ModifierClient(uint32_t AArticle, const TypeClientIP& AClient) {
  if (!FClientsConnectes) return false;
  const TypeClientIP* ancien = FClientsConnectes->Article(AArticle);
  if (!ancien) return false;
  const uint32_t ancienUtilisateur = ancien->IdentUtilisateur;
  const bool ancienLogue = ancien->EstLogue();
  if (!FClientsConnectes->Modifier(AArticle, AClient)) return false;
  // The grace delay of a connection not logged in is over: silence counts from now on.
  if (AClient.EstLogue() && !ancienLogue) FEcheancesInactivite->Relancer(AClient.IdentConnexion);
  ControlerCompte(ancienUtilisateur, ancienLogue, AClient);
  SignalerChangementClientsConnectes(AClient.IdentProfilServeur, GCCC_Modification, uint32_t(AClient.IdentConnexion));
  return true;
}

bool TCommunicationTcpServeur::ModifierBaseDemandee(int32_t AIdentConnexion, TypeGenreBaseDemandee AGenre,
                                                    const QString& ANom) {
  uint32_t article = 0;
  TypeClientIP client;
  if (!LireClient(AIdentConnexion, article, client)) return false;
  client.GenreBaseDemandee = AGenre;
  client.StrBaseDemandee = ANom;
  return ModifierClient(article, client);
}

bool TCommunicationTcpServeur::ExisteClientDeStatuts(TypeGenreProcess AGenre, uint32_t AIdentProfilServeur,
                                                     uint16_t AStatuts) const {
  if (!FClientsConnectes) return false;
  TypeClientIP modele;
  modele.GenreClient = AGenre;
  modele.IdentProfilServeur = AIdentProfilServeur;
  for (const uint32_t numero : FClientsConnectes->Lister(TXiClientConnecte::KCleGenreEtProfil, modele)) {
    const TypeClientIP* client = FClientsConnectes->Article(numero);
    if (client && uint8_t(client->Statut) <= 15 && (AStatuts & (1u << uint8_t(client->Statut))) != 0) return true;
  }
  return false;
}

TypeGenreProcess TCommunicationTcpServeur::GetGenreProcessConnexion(int32_t AIdentConnexion) {
  const TypeClientIP* client = ClientStocke(AIdentConnexion);
  return client ? client->GenreClient : GP_Inconnu;
}

TypeInfosEchange TCommunicationTcpServeur::GetDestinataireTousLogues() { return {0, GE_TousLogues}; }
TypeInfosEchange TCommunicationTcpServeur::GetDestinataireTousLoguesAvecBasePubliee() {
  return {0, GE_TousLoguesAvecBasePublieeDemandee};
}
TypeInfosEchange TCommunicationTcpServeur::GetDestinatairePresent() { return {0, GE_TousConnectes}; }
TypeInfosEchange TCommunicationTcpServeur::GetDestinataireUnique(int32_t AIdentConnexion) {
  return {AIdentConnexion, GE_Unique};
}

bool TCommunicationTcpServeur::LireInfosFluxDonnees(int32_t AIdentConnexion, TypeInfosFluxDonnees& AInfos) {
  const TypeClientIP* client = ClientStocke(AIdentConnexion);
  if (!client) return false;
  AInfos = client->InfosFluxDonnees;
  return true;
}

bool TCommunicationTcpServeur::EcrireInfosFluxDonnees(int32_t AIdentConnexion, const TypeInfosFluxDonnees& AInfos) {
  uint32_t article = 0;
  TypeClientIP client;
  if (!LireClient(AIdentConnexion, article, client)) return false;
  client.InfosFluxDonnees = AInfos;
  return FClientsConnectes->Modifier(article, client);
}

bool TCommunicationTcpServeur::GetInfosConnexion(QTcpSocket* ASocket, int ADirection, QString& AHost,
                                                 TBufferDynamique*& AFile, TypeFormatFlux& AFormat,
                                                 int32_t& AIdentConnexion) {
  const TypeClientIP* client = FClientsConnectes && ASocket ? FClientsConnectes->ClientParSocket(ASocket) : nullptr;
  if (!client) return false;
  const bool reception = ADirection == DirectionReception;
  AHost = client->Host;
  AFormat = client->InfosFluxDonnees.Format[reception ? IndiceFluxReception : IndiceFluxEnvoi];
  AIdentConnexion = client->IdentConnexion;
  AFile = reception ? client->BuffersCommunication.Reception : client->BuffersCommunication.Emission;
  // A read restarts the silence count; a connection not logged in keeps its grace delay.
  if (reception && client->EstLogue()) FEcheancesInactivite->Relancer(client->IdentConnexion);
  return true;
}

// The tight caps last until login; after it, the orders peers send need no more than the logged cap.
uint32_t TCommunicationTcpServeur::GetTailleMaxReception(int32_t AIdentConnexion) {
  const TypeClientIP* client = ClientStocke(AIdentConnexion);
  if (!client || !client->EstLogue()) return FTailleMaxReceptionNonAuthentifie;
  return std::min(FTailleMaxReceptionLogue, TailleMaxTrame);
}

void TCommunicationTcpServeur::SurTailleImpossible(int32_t AIdentConnexion) {
  // The stream cannot be followed past such a header: waiting for the rest would only hold memory.
  const TypeClientIP* client = ClientStockeRacine(AIdentConnexion);
  if (!client) return;
  Tracer(QStringLiteral("Taille de trame impossible sur la connexion #%d : connexion fermée"), {client->IdentConnexion});
  DeconnecterClientParIdent(client->IdentConnexion, MDA_Aucun);
}

void TCommunicationTcpServeur::NoterReceptionEnAttente(int32_t AIdentConnexion, qint64 AOctets) {
  const auto it = FReceptionEnAttente.find(AIdentConnexion);
  if (it == FReceptionEnAttente.end()) {
    if (!ClientStocke(AIdentConnexion) || AOctets <= 0) return;
    FReceptionEnAttente.emplace(AIdentConnexion, AOctets);
    FReceptionTotale += AOctets;
    return;
  }
  FReceptionTotale += AOctets - it->second;
  if (AOctets <= 0 || !ClientStocke(AIdentConnexion))
    FReceptionEnAttente.erase(it);
  else
    it->second = AOctets;
}

qint64 TCommunicationTcpServeur::GetTailleMaxFileEmissionConnexion(int32_t AIdentConnexion) {
  const TypeClientIP* client = ClientStocke(AIdentConnexion);
  if (client && client->EstLogue()) return GetTailleMaxFileEmission();
  return std::min(FTailleMaxFileEmissionNonLogue, GetTailleMaxFileEmission());
}

bool TCommunicationTcpServeur::EstOrdreAutorise(int32_t AIdentConnexion, const QString& ANomClasse, uint32_t AValeurA,
                                                uint32_t AValeurB) {
  if (!ClientStocke(AIdentConnexion)) return false;
  return SurAutoriserOrdre ? SurAutoriserOrdre(AIdentConnexion, ANomClasse, AValeurA, AValeurB) : false;
}

QString TCommunicationTcpServeur::ControlerOrigine(int32_t AIdentConnexion, TypeInfosEchange& AOrigine) {
  // An origin is a single connection, whatever kind the frame names.
  AOrigine.Genre = GE_Unique;
  if (AOrigine.IdentConnexion == 0) AOrigine.IdentConnexion = AIdentConnexion;
  if (AOrigine.IdentConnexion == AIdentConnexion) return QString();
  // A peer carried by this connection.
  uint32_t article = 0;
  TypeClientIP client;
  if (LireClient(AOrigine.IdentConnexion, article, client) && !client.EstDirect() &&
      client.IdentConnexionParent == AIdentConnexion)
    return QString();
  return Format(LireChaine(VclCommTcp_RS_OrigineRefusee_DD), AOrigine.IdentConnexion, AIdentConnexion);
}

TypeControleOrigine TCommunicationTcpServeur::EvaluerOrigine(int32_t AIdentConnexion, TypeInfosEchange& AOrigine,
                                                             QString& ARaison) {
  ARaison = ControlerOrigine(AIdentConnexion, AOrigine);
  if (ARaison.isEmpty()) return TypeControleOrigine::Acceptee;
  // A carried peer the server has removed (administrator, grace delay) while its intermediary
  // still had orders of it in flight: nobody is at fault.
  uint32_t article = 0;
  TypeClientIP client;
  // Idents are never reused: one never given out is no peer that has gone.
  if (AOrigine.IdentConnexion > 0 && AOrigine.IdentConnexion < FProchainIdent &&
      !LireClient(AOrigine.IdentConnexion, article, client))
    return TypeControleOrigine::Ignoree;
  return TypeControleOrigine::Refusee;
}

bool TCommunicationTcpServeur::ConnexionExiste(int32_t AIdentConnexion) { return ClientStocke(AIdentConnexion) != nullptr; }

bool TCommunicationTcpServeur::EtatReceptionConnexion(int32_t AIdentConnexion, TypeFormatFlux& AFormat,
                                                      uint32_t& ATailleMax) {
  const TypeClientIP* client = ClientStocke(AIdentConnexion);
  if (!client) return false;
  AFormat = client->InfosFluxDonnees.Format[IndiceFluxReception];
  ATailleMax = GetTailleMaxReception(AIdentConnexion);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Reading

bool TCommunicationTcpServeur::AutoriserLecture(const sockaddr_in& AAdresse, const QString& AIdentifiantMachine,
                                                int32_t AIdentConnexion) {
  uint32_t article = 0;
  TypeClientIP client;
  const bool connu = LireClient(AIdentConnexion, article, client);
  if (TClassBlackListageClientServeur* liste = GetBlackListe()) {
    double delaiSortie = 0.0;
    if (!liste->AutoriserEvenement(AdresseEnTexte(AAdresse), AIdentifiantMachine, delaiSortie)) {
      if (connu) DeconnecterClient(article, MDA_AdresseIpBlacklistee, delaiSortie);
      return false;
    }
  }
  if (connu && client.SocketClient && client.BuffersCommunication.Reception) {
    // At most one frame (within this connection's cap) and one socket read wait here.
    const uint32_t cap = GetTailleMaxReception(AIdentConnexion);
    const qint64 limite = qint64(cap ? cap : TailleMaxTrame) + TailleEnteteTrame + TailleTamponLectureSocket;
    const qint64 enAttente = client.BuffersCommunication.Reception->Size() + client.SocketClient->bytesAvailable();
    // What all connections hold together, this one counted with what it brings now.
    const auto it = FReceptionEnAttente.find(AIdentConnexion);
    const qint64 total = FReceptionTotale - (it == FReceptionEnAttente.end() ? 0 : it->second) + enAttente;
    if (enAttente > limite || (total > FTailleMaxReceptionTotale && enAttente > TailleTamponLectureSocket)) {
      const QString texte = Format(LireChaine(VclCommTcp_RS_FileReceptionPleine_DD), AIdentConnexion, enAttente);
      Tracer(QStringLiteral("%s"), {texte});
      JournaliserEvenementReseau(LireChaine(PrioriteErreur), texte, QStringLiteral("AutoriserLecture"));
      DeconnecterClient(article, MDA_Aucun);
      return false;
    }
  }
  return true;
}

void TCommunicationTcpServeur::GererExceptionLecture(QTcpSocket* ASocket, const Exception& AException) {
  DeconnecterSocket(ASocket, MDA_Aucun);
  JournaliserEvenementReseau(LireChaine(PrioriteErreur),
              Format(LireChaine(VclCommTcp_RS_ExceptionLecture_SS), AException.NomClasse(), AException.Message()),
              QStringLiteral("GestionExceptionErreurCommunication"));
}

void TCommunicationTcpServeur::DeconnecterSocket(QTcpSocket* ASocket, TypeModeDeconnexionApplicatif ACause) {
  uint32_t article = 0;
  TypeClientIP client;
  if (LireClientParSocket(ASocket, article, client)) DeconnecterClient(article, ACause);
}

// ---------------------------------------------------------------------------------------------
// Sending

bool TCommunicationTcpServeur::EmettreTrame(const TypeInfosEchange& ADestination, const QByteArray& ATrame) {
  if (!FClientsConnectes) return false;
  std::vector<int32_t> cibles;
  if (ADestination.Genre == GE_Unique) {
    const TypeClientIP* racine = ClientStockeRacine(ADestination.IdentConnexion);
    if (!racine) return false;
    cibles.push_back(racine->IdentConnexion);
  } else if (ADestination.Genre == GE_Diffusion || ADestination.Genre > GE_TousLoguesAvecBasePublieeDemandee) {
    return true;
  } else {
    for (const uint32_t numero : FClientsConnectes->GetNumerosArticles()) {
      const TypeClientIP* client = FClientsConnectes->Article(numero);
      if (!client || !client->EstDirect() || client->IdentConnexion == ADestination.IdentConnexion) continue;
      bool retenu = true;
      switch (ADestination.Genre) {
        case GE_TousLogues:
        case GE_TousLoguesSauf:
          retenu = client->EstLogue();
          break;
        case GE_TousLoguesAvecBasePublieeDemandee:
          retenu = client->EstLogue() && client->GenreBaseDemandee == GBD_BasePubliee;
          break;
        default:
          break;
      }
      if (retenu) cibles.push_back(client->IdentConnexion);
    }
  }
  bool resultat = true;
  QByteArray trame;
  for (const int32_t ident : cibles) {
    // A send may close a connection (a full queue): each target is read again.
    const TypeClientIP* client = ClientStocke(ident);
    if (!client || !client->SocketClient) continue;
    QTcpSocket* const socket = client->SocketClient;
    QString host;
    TBufferDynamique* file = nullptr;
    TypeFormatFlux format;
    int32_t identSocket = 0;
    if (!GetInfosConnexion(socket, DirectionEmission, host, file, format, identSocket)) continue;
    TReferenceBuffer reference(file);
    FChiffreurEmission.ChiffrerTrame(format, ATrame, trame);
    if (!EnvoyerSurSocket(socket, trame)) resultat = false;
  }
  return resultat;
}

void TCommunicationTcpServeur::ViderEmission(const TypeInfosEchange& ADestination) {
  if (!FClientsConnectes) return;
  std::vector<QPointer<QTcpSocket>> sockets;
  if (ADestination.Genre == GE_Unique) {
    uint32_t article = 0;
    TypeClientIP racine;
    if (LireClientRacine(ADestination.IdentConnexion, article, racine) && racine.SocketClient)
      sockets.emplace_back(racine.SocketClient);
  } else {
    for (const uint32_t numero : FClientsConnectes->GetNumerosArticles()) {
      const TypeClientIP* client = FClientsConnectes->Article(numero);
      if (client && client->EstDirect() && client->SocketClient) sockets.emplace_back(client->SocketClient);
    }
  }
  for (const QPointer<QTcpSocket>& socket : sockets)
    if (socket) ViderFileSocket(socket);
}

bool TCommunicationTcpServeur::EnvoyerReponseIdentConnexion(int32_t AIdentDemande, int32_t AIdentNouveau) {
  QByteArray donnees(16, '\0');
  qToLittleEndian<uint32_t>(uint32_t(AIdentDemande), donnees.data() + 0);
  qToLittleEndian<uint32_t>(uint32_t(AIdentNouveau), donnees.data() + 4);
  qToLittleEndian<uint32_t>(uint32_t(AIdentDemande), donnees.data() + 8);
  qToLittleEndian<uint32_t>(uint32_t(AIdentNouveau), donnees.data() + 12);
  return EnvoyerOrdre(GetDestinataireUnique(AIdentNouveau), CM_REPONDRE_IDENT_CONNEXION, donnees.constData(),
                      uint32_t(donnees.size()));
}

bool TCommunicationTcpServeur::EnvoyerReponseIdentification(int32_t AIdentConnexion, const QByteArray& AReponse) {
  if (AReponse.size() != 154) return false;
  return EnvoyerOrdre(GetDestinataireUnique(AIdentConnexion), CM_REPONDRE_IDENTIFICATION, AReponse.constData(),
                      uint32_t(AReponse.size()));
}

bool TCommunicationTcpServeur::EnvoyerReponseAuthentification(int32_t AIdentConnexion, const QByteArray& AReponse) {
  if (AReponse.size() != 342) return false;
  return EnvoyerOrdre(GetDestinataireUnique(AIdentConnexion), CM_REPONDRE_AUTHENTIFICATION, AReponse.constData(),
                      uint32_t(AReponse.size()));
}

bool TCommunicationTcpServeur::EnvoyerReponseLogin(int32_t AIdentConnexion, uint8_t AStatut, uint8_t AResultat) {
  const char donnees[2] = {char(AStatut), char(AResultat)};
  return EnvoyerOrdre(GetDestinataireUnique(AIdentConnexion), CM_REPONDRE_LOGIN, donnees, 2);
}

// ---------------------------------------------------------------------------------------------
// Long treatments

bool TCommunicationTcpServeur::ChangerTraitementLongConnexion(const TypeEtatTraitementLong& AEtat,
                                                              int32_t AIdentConnexion) {
  uint32_t article = 0;
  TypeClientIP client;
  if (!LireClient(AIdentConnexion, article, client) || client.TraitementLongEnCours == AEtat.EstActif()) return false;
  client.TraitementLongEnCours = AEtat.EstActif();
  return FClientsConnectes->Modifier(article, client);
}

bool TCommunicationTcpServeur::ChangerTraitementLongGlobal(const TypeEtatTraitementLong& AEtat) {
  if (GetTraitementLongEnCours() == AEtat.EstActif()) return false;
  SetTraitementLongEnCours(AEtat.EstActif());
  return true;
}

void TCommunicationTcpServeur::SignalerChangementTraitementLong(const TypeEtatTraitementLong& AEtat, uint8_t AGenre) {
  TCommunicationTcp::SignalerChangementTraitementLong(AEtat, AGenre);
  if (AGenre == GenreTraitementLongConnexion) RecalculerTraitementLongGlobal(AEtat);
}

void TCommunicationTcpServeur::RecalculerTraitementLongGlobal(const TypeEtatTraitementLong& AEtat) {
  if (!FClientsConnectes) return;
  const bool actif = FClientsConnectes->TraitementLongEnCoursQuelconque();
  if (actif == GetTraitementLongEnCours()) return;
  TypeEtatTraitementLong global = AEtat;
  global.Active = actif ? 1 : 0;
  ChangerTraitementLong(global, GenreTraitementLongGlobal);
}

void TCommunicationTcpServeur::DiffuserTraitementLong(const TypeInfosEchange& ADestination,
                                                      const TypeEtatTraitementLong& AEtat, uint8_t AGenre) {
  if (AGenre != GenreTraitementLongGlobal) return;
  const QByteArray octets = AEtat.EnOctets();
  EnvoyerOrdre(ADestination, CM_SIGNALER_TRAITEMENT_LONG, octets.constData(), uint32_t(octets.size()));
}

bool TCommunicationTcpServeur::TraiterEnvoiTraitementLong(const sockaddr_in&, const TypeInfosEchange& AInfosEchange,
                                                          uint32_t, const void* AParametre, uint32_t ATaille) {
  uint32_t article = 0;
  TypeClientIP client;
  TypeEtatTraitementLong etat;
  if (!LireClient(AInfosEchange.IdentConnexion, article, client) ||
      !TypeEtatTraitementLong::Lire(QByteArrayView(static_cast<const char*>(AParametre), ATaille), etat))
    return true;
  char reponse = 0;
  if (etat.EstActif() != GetTraitementLongEnCours()) {
    ChangerTraitementLong(etat, GenreTraitementLongConnexion, AInfosEchange.IdentConnexion);
    reponse = char(etat.Active);
  }
  EnvoyerOrdre(GetDestinataireUnique(AInfosEchange.IdentConnexion), CM_REPONDRE_TRAITEMENT_LONG, &reponse, 1);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Host exchange

QByteArray TCommunicationTcpServeur::AncienneAnnonceServeur(const TypeEnvoiHostServeur& AHost, const QString& ANomPoste) {
  QByteArray octets(109, '\0');
  AHost.NomFichier.EcrireOctets(octets.data());
  TypeChaineCourte31Ansi(ANomPoste.left(31)).EcrireOctets(octets.data() + 51);
  qToLittleEndian<uint16_t>(AHost.PortTCP, octets.data() + 83);
  qToLittleEndian<uint32_t>(AHost.VersionBase.NoVersion, octets.data() + 89);
  qToLittleEndian<uint32_t>(AHost.VersionBase.NoSousVersion, octets.data() + 93);
  qToLittleEndian<uint32_t>(AHost.VersionBase.NoRelease, octets.data() + 97);
  qToLittleEndian<uint32_t>(AHost.VersionBase.NoSousRelease, octets.data() + 101);
  qToLittleEndian<uint32_t>(AHost.IdentProfilServeur, octets.data() + 105);
  return octets;
}

bool TCommunicationTcpServeur::TraiterDemandeHost(const sockaddr_in&, const TypeInfosEchange& AInfosEchange, uint32_t,
                                                  const void*, uint32_t) {
  RepondreDemandeHost(AInfosEchange);
  return true;
}

bool TCommunicationTcpServeur::TraiterEnvoiHost(const sockaddr_in&, const TypeInfosEchange& AInfosEchange, uint32_t,
                                                const void* AParametre, uint32_t ATaille) {
  uint32_t article = 0;
  TypeClientIP client;
  if (!LireClient(AInfosEchange.IdentConnexion, article, client)) return true;
  TypeEnvoiHostClient host;
  if (!ConvertirHostClient(AParametre, ATaille, host)) return true;
  const int32_t ident = client.IdentConnexion;
  const bool direct = client.EstDirect();
  if (client.GenreFixe && host.GenreProcess != uint8_t(client.GenreClient)) {
    // Who the peer may identify as, what it may send and see were decided for the kind it had when
    // it identified: another kind now is refused, and the connection goes.
    if (const TRef<IJournauxEvenements> journaux = GetJournauxEvenements())
      journaux->AjouterEvenement(QString::fromUtf8("Sécurité"), LireChaine(PrioriteEchecSecurite),
                                 Format(LireChaine(VclCommTcp_RS_ChangementGenreRefuse_DDD), int64_t(ident),
                                        int64_t(client.GenreClient), int64_t(host.GenreProcess)),
                                 QStringLiteral("TraiterEnvoiHost"), 0);
    DeconnecterClient(article, MDA_Aucun);
    return false;
  }
  bool accepte = host.GenreProcess >= GP_Serveur && host.GenreProcess <= GP_ServiceWeb &&
                 EstCodeProduitAccepte(host.Version.NomApplication.Texte());
  if (accepte && direct) {
    if (TClassBlackListageClientServeur* liste = GetBlackListe()) {
      const QString adresse = AdresseEnTexte(client.Adresse);
      liste->EnregistrerResultatEvenement(QStringLiteral("IdentificationMachine"), adresse, host.Host.Texte(), true,
                                          QStringLiteral("Identification machine"));
      bool autorise = true;
      switch (host.GenreProcess) {
        case GP_Serveur: autorise = liste->EstUneIPServeurAutorise(adresse); break;
        case GP_Client: autorise = liste->EstUneIPClientAutorise(adresse); break;
        case GP_ServeurHttp: autorise = liste->EstUneIPServeurHttpAutorise(adresse); break;
        case GP_Relais: autorise = liste->EstUneIPRelaisAutorise(adresse); break;
        case GP_ServiceWeb: autorise = liste->EstUneIPServiceWebAutorise(adresse); break;
        default: break;
      }
      if (!autorise) {
        DeconnecterClient(article, MDA_AdresseIpInterditeACeTypeDeClient);
        return false;
      }
    }
  }
  if (accepte) {
    client.GenreClient = TypeGenreProcess(host.GenreProcess);
    client.GenreProduit = TypeProduitVelmora(host.GenreProduit);
    client.Host = host.Host.Texte();
    client.Version = host.Version;
    ModifierClient(article, client);
    SignalerReceptionHostClient(ident, host);
  }
  // The hooks may have closed the connection.
  if (!direct || !LireClient(ident, article, client)) return true;
  const TypeInfosEchange destination = GetDestinataireUnique(ident);
  if (ATaille == 53) {
    TypeEnvoiHostServeur serveur;
    if (SurRemplirHost) SurRemplirHost(this, ident, serveur);
    const QByteArray octets = AncienneAnnonceServeur(serveur, GetNomPosteLocal());
    EnvoyerOrdre(destination, CM_ENVOYER_HOST, octets.constData(), uint32_t(octets.size()));
  } else {
    RepondreDemandeHost(destination);
  }
  return true;
}

bool TCommunicationTcpServeur::TraiterDeconnexion(const sockaddr_in& AAdresseDistant,
                                                  const TypeInfosEchange& AInfosEchange, uint32_t AOrdreId,
                                                  const void* AParametre, uint32_t ATaille) {
  uint32_t article = 0;
  TypeClientIP client;
  if ((AInfosEchange.IdentConnexion != 0 && LireClient(AInfosEchange.IdentConnexion, article, client)) ||
      LireClientParAdresse(AAdresseDistant, article, client))
    TCommunicationTcp::TraiterDeconnexion(AAdresseDistant, AInfosEchange, AOrdreId, AParametre, ATaille);
  return false;
}

// ---------------------------------------------------------------------------------------------
// Accepting connections

void TCommunicationTcpServeur::CreerSocket() {
  auto serveur = std::make_unique<QTcpServer>();
  QTcpServer* brut = serveur.get();
  // Thousands of peers may come back together (after a restart): the system's largest backlog,
  // not Qt's 50.
  brut->setListenBacklogSize(SOMAXCONN);
  QObject::connect(brut, &QTcpServer::newConnection, FContexte.get(), [this] { SurNouvellesConnexions(); });
  QObject::connect(brut, &QTcpServer::acceptError, FContexte.get(),
                   [this](QAbstractSocket::SocketError AErreur) { SurErreurAcceptation(int(AErreur)); });
  SetObjetSocket(std::move(serveur));
  TCommunicationTcp::CreerSocket();
}

void TCommunicationTcpServeur::SurNouvellesConnexions() {
  while (QTcpServer* serveur = Serveur()) {
    QTcpSocket* socket = serveur->nextPendingConnection();
    if (!socket) break;
    // The connection is the transport's, not the listening socket's.
    socket->setParent(nullptr);
    FSuspensionJournalisee = false;
    ConnexionSocket(socket);
    // Out of descriptors: accepting pauses before the system refuses.
    QTcpServer* ecoute = Serveur();
    if (ecoute && ecoute->isListening() && DescripteursEpuises(int(ecoute->socketDescriptor()))) {
      SurErreurAcceptation(int(QAbstractSocket::SocketResourceError));
      break;
    }
  }
}

void TCommunicationTcpServeur::RelierSocket(QTcpSocket* ASocket) {
  QObject* contexte = FContexte.get();
  ASocket->setReadBufferSize(TailleTamponLectureSocket);
  QObject::connect(ASocket, &QTcpSocket::readyRead, contexte, [this, ASocket] { SurLectureSocket(ASocket); });
  QObject::connect(ASocket, &QTcpSocket::bytesWritten, contexte, [this, ASocket] { SurEcritureSocket(ASocket); });
  QObject::connect(ASocket, &QTcpSocket::disconnected, contexte, [this, ASocket] { DeconnexionSocket(ASocket); });
  QObject::connect(ASocket, &QTcpSocket::errorOccurred, contexte,
                   [this, ASocket](QAbstractSocket::SocketError AErreur) { SurErreurSocketClient(ASocket, int(AErreur)); });
}

TypeClientIP TCommunicationTcpServeur::NouveauClientTcp(const sockaddr_in& AAdresse, int32_t AIdent,
                                                      int32_t AIdentParent) {
  TypeClientIP client;
  client.Adresse = AAdresse;
  client.ConnexionPrete = true;
  client.IdentConnexion = AIdent;
  client.IdentConnexionParent = AIdentParent;
  client.BuffersCommunication.Reception = new TBufferDynamique();
  client.BuffersCommunication.Emission = new TBufferDynamique();
  client.HeureConnexion = DateHeureDepuisQDateTime(FHorloge->Maintenant());
  client.Proto = TCP;
  client.Statut = NonAutorise;
  InitialiserInfosFlux(client.InfosFluxDonnees);
  FEcheancesInactivite->Ajouter(AIdent, FDelaiInactivite);
  return client;
}

void TCommunicationTcpServeur::ConnexionSocket(QTcpSocket* ASocket) {
  Tracer(QStringLiteral("TCommunicationTcpServeur.ConnexionSocket () --->"));
  TTraceSimple::Indenter(NomTrace());
  EffacerCodeErreur();
  AdmettreSocket(ASocket, {QStringLiteral("Connexion tcp acceptée (cnx #%d, adresse:%d.%d.%d.%d)"),
                           QStringLiteral("Connexion Client"), QStringLiteral("Connexion Client (?)"), true});
  TTraceSimple::Desindenter(NomTrace());
  Tracer(QStringLiteral("TCommunicationTcpServeur.ConnexionSocket () <---"));
}

int32_t TCommunicationTcpServeur::AdmettreSocket(QTcpSocket* ASocket, const TypeAdmission& AAdmission) {
  const sockaddr_in adresse = AdresseDistanteSocket(ASocket);
  const QString texteAdresse = AdresseEnTexte(adresse);
  TClassBlackListageClientServeur* liste = GetBlackListe();
  double delaiSortie = 0.0;
  const bool estContact = FClientsAContacter && FClientsAContacter->RechercherParWinSocket(ASocket) != 0;
  auto refuser = [&] {
    if (estContact) {
      ASocket->abort();
    } else {
      QObject::disconnect(ASocket, nullptr, FContexte.get(), nullptr);
      ASocket->abort();
      ASocket->deleteLater();
    }
  };
  if (!FClientsConnectes || (liste && !liste->AutoriserEvenement(texteAdresse, QString(), delaiSortie)) ||
      !FiltrerAdresse(adresse) || (!estContact && !AdmissionParAdresse(adresse))) {
    refuser();
    return 0;
  }
  // Small frames leave at once: an answer followed by a notification must not wait for the
  // peer's delayed acknowledgement of the first.
  ActiverSansDelai(ASocket);
  const int32_t ident = FProchainIdent;
  TypeClientIP client = NouveauClientTcp(adresse, ident, ident);
  client.SocketClient = ASocket;
  const uint32_t article = FClientsConnectes->Creer(client);
  if (article == 0) {
    LibererObjetsClient(client);
    if (estContact) ASocket->abort();
    if (liste)
      liste->EnregistrerResultatEvenement(QStringLiteral("Connexion"), texteAdresse, QString(), true,
                                          AAdmission.RaisonEchec);
    return 0;
  }
  if (!estContact) {
    RelierSocket(ASocket);
    FConnexionsParAdresse[AdresseHoteDe(adresse)].push_back(ident);
  }
  int octets[4];
  OctetsAdresse(adresse, octets);
  if (AAdmission.TraceAdmise.contains(QStringLiteral("#%d")))
    Tracer(AAdmission.TraceAdmise, {ident, octets[0], octets[1], octets[2], octets[3]});
  else
    Tracer(AAdmission.TraceAdmise, {octets[0], octets[1], octets[2], octets[3]});
  ++FProchainIdent;
  if (liste && !liste->AutoriserEvenement(texteAdresse, QString(), delaiSortie)) {
    DeconnecterClient(article, MDA_AdresseIpInterdite);
    return 0;
  }
  if (liste)
    liste->EnregistrerResultatEvenement(QStringLiteral("Connexion"), texteAdresse, QString(), true,
                                        AAdmission.RaisonCreee);
  client.PointsBlackListageConnexionARecuperer = true;
  FClientsConnectes->Modifier(article, client);
  if (SurConnexion) SurConnexion(this, ident, 0);
  uint32_t relu = 0;
  if (!LireClient(ident, relu, client)) return 0;
  if (SurNouvelleConnexion) SurNouvelleConnexion(0, ident);
  if (!LireClient(ident, relu, client)) return 0;
  if (AAdmission.SignalerCreation)
    SignalerChangementClientsConnectes(client.IdentProfilServeur, GCCC_Creation, uint32_t(ident));
  return ident;
}

bool TCommunicationTcpServeur::TraiterDemandeIdentConnexion(const sockaddr_in& AAdresseDistant,
                                                            const TypeInfosEchange& AInfosEchange, uint32_t,
                                                            const void* AParametre, uint32_t ATaille) {
  Tracer(QStringLiteral("TCommunicationTcpServeur.TraiterDemandeIdentConnexion () --->"));
  auto retour = [] {
    Tracer(QStringLiteral("TCommunicationTcpServeur.TraiterDemandeIdentConnexion () <---"));
    return true;
  };
  if ((ATaille != 4 && ATaille != 20) || !FClientsConnectes) return retour();
  uint32_t articleParent = 0;
  TypeClientIP parent;
  // Only a relay or HTTP server, on its own connection, that identified as such (its user chosen by
  // that kind's rule, and its kind fixed since) and authenticated, carries peers.
  const bool intermediaire = LireClient(AInfosEchange.IdentConnexion, articleParent, parent) && parent.EstDirect() &&
                             parent.Authentifie && parent.GenreFixe &&
                             (parent.GenreClient == GP_Relais || parent.GenreClient == GP_ServeurHttp) &&
                             int(FClientsConnectes->ConnexionsFilles(parent.IdentConnexion).size()) <
                                 FNbMaxConnexionsFilles;
  const auto* octets = static_cast<const uint8_t*>(AParametre);
  // The relay sends the peer's raw socket address: only its address and port are kept, so that junk
  // in the other bytes cannot make two records of one peer.
  sockaddr_in adresse{};
  if (ATaille == 20) {
    sockaddr_in brute;
    std::memcpy(&brute, octets + 4, sizeof brute);
    adresse = AdresseSocketIPv4(AdresseHoteDe(brute), PortHoteDe(brute));
  }
  if (!intermediaire || (ATaille == 20 && !FiltrerAdresse(adresse))) {
    SignalerErreurProtocole(AAdresseDistant, parent.Host,
                            Format(LireChaine(VclCommTcp_RS_IntermediaireRefuse_D), AInfosEchange.IdentConnexion));
    return retour();
  }
  const int32_t numero = qFromLittleEndian<int32_t>(octets);
  const int32_t ident = FProchainIdent;
  TypeClientIP client = NouveauClientTcp(adresse, ident, parent.IdentConnexion);
  const uint32_t article = FClientsConnectes->Creer(client);
  if (article == 0) {
    LibererObjetsClient(client);
    return retour();
  }
  int o[4];
  OctetsAdresse(adresse, o);
  Tracer(QStringLiteral("Client #%d connecté à travers un intermédiaire (adresse:%d.%d.%d.%d)"),
         {ident, o[0], o[1], o[2], o[3]});
  client.IdentProfilServeur = parent.IdentProfilServeur;
  if (client.IdentProfilServeur != 0) FClientsConnectes->Modifier(article, client);
  ++FProchainIdent;
  if (SurNouvelleConnexion) SurNouvelleConnexion(numero, ident);
  // The hook sends: a full queue may have closed the intermediary and its new peer.
  uint32_t relu = 0;
  if (!LireClient(ident, relu, client)) return retour();
  SignalerChangementClientsConnectes(parent.IdentProfilServeur, GCCC_Creation, uint32_t(ident));
  return retour();
}

void TCommunicationTcpServeur::SignalerChangementClientsConnectes(uint32_t AIdentProfilServeur,
                                                                  TypeGenreChangementClientsConnectes AChangement,
                                                                  uint32_t AIdentConnexion) {
  RecalculerTraitementLongGlobal(TypeEtatTraitementLong());
  if (SurChangementClientsConnectes) SurChangementClientsConnectes(AIdentProfilServeur, AChangement, AIdentConnexion);
}

// ---------------------------------------------------------------------------------------------
// Inactivity, disconnection, removal

void TCommunicationTcpServeur::SurInactiviteClient(int32_t AIdentConnexion) {
  uint32_t article = 0;
  TypeClientIP client;
  if (!LireClient(AIdentConnexion, article, client)) {
    FEcheancesInactivite->Retirer(AIdentConnexion);
    return;
  }
  if (!client.EstLogue()) {
    // The grace delay of a peer that did not log in is over, authenticated or not.
    Tracer(QStringLiteral("Le client #%d ne s'est pas logué à temps. On le déconnecte."), {AIdentConnexion});
    DeconnecterClient(article, MDA_Aucun);
    return;
  }
  if (!FDeconnexionClientsInactifs) return;
  TTraceSimple::FormatterEtTracer(QStringLiteral("DebugDeconnexionClientsMorts"),
                                  QStringLiteral("Le client #%d n'est pas actif. On le déconnecte."),
                                  {AIdentConnexion}, NiveauTrace);
  DeconnecterClient(article, MDA_Aucun);
}

void TCommunicationTcpServeur::DeconnecterClientParIdent(int32_t AIdentConnexion, TypeModeDeconnexionApplicatif ACause,
                                                         double AParametre) {
  uint32_t article = 0;
  TypeClientIP client;
  if (LireClient(AIdentConnexion, article, client)) DeconnecterClient(article, ACause, AParametre);
}

void TCommunicationTcpServeur::DeconnecterClient(uint32_t AArticle, TypeModeDeconnexionApplicatif ACause,
                                                 double AParametre) {
  if (!FClientsConnectes) return;
  TypeClientIP client;
  if (!FClientsConnectes->Lire(AArticle, client)) return;
  const int32_t ident = client.IdentConnexion;
  if (ACause != MDA_Aucun) {
    EnvoyerDeconnexion(GetDestinataireUnique(ident), ACause, AParametre);
    // The send may have closed the connection (a full queue).
    if (!LireClient(ident, AArticle, client)) return;
  }
  if (!client.EstDirect()) {
    // No socket of its own will tell that it went.
    ClientNumeroDeconnecte(AArticle, true);
    return;
  }
  QPointer<QTcpSocket> socket(client.SocketClient);
  ReinitialiserClientAContacter(socket);
  if (!socket) return;
  if (ACause != MDA_Aucun && TCommunicationTcp::EstSocketConnecte(socket)) {
    // What was handed to the socket leaves before the close; a peer that reads nothing is cut.
    socket->disconnectFromHost();
    if (socket && socket->state() != QAbstractSocket::UnconnectedState)
      QTimer::singleShot(DelaiFermetureGracieuse, socket.data(), [socket] {
        // Only the close started here: a contact socket is not reused before it ends.
        if (socket && socket->state() == QAbstractSocket::ClosingState) socket->abort();
      });
  } else {
    socket->abort();
  }
}

void TCommunicationTcpServeur::DeconnexionSocket(QTcpSocket* ASocket) {
  Tracer(QStringLiteral("TCommunicationTcpServeur.DeconnexionSocket() --->"));
  uint32_t article = 0;
  TypeClientIP client;
  if (LireClientParSocket(ASocket, article, client)) {
    if (client.ConnexionPrete) {
      ClientNumeroDeconnecte(article, true);
    } else {
      client.SocketClient = nullptr;
      FClientsConnectes->Modifier(article, client);
      if (!(FClientsAContacter && FClientsAContacter->RechercherParWinSocket(ASocket))) {
        QObject::disconnect(ASocket, nullptr, FContexte.get(), nullptr);
        ASocket->deleteLater();
      }
    }
    if (SurDeconnexion) SurDeconnexion(this, client.IdentConnexion, client.IdentConnexionServeur);
  } else if (!(FClientsAContacter && FClientsAContacter->RechercherParWinSocket(ASocket))) {
    // A socket no record holds any more.
    QObject::disconnect(ASocket, nullptr, FContexte.get(), nullptr);
    ASocket->deleteLater();
  }
  Tracer(QStringLiteral("TCommunicationTcpServeur.DeconnexionSocket() <---"));
}

void TCommunicationTcpServeur::LibererObjetsClient(const TypeClientIP& AClient) {
  if (AClient.BuffersCommunication.Reception) {
    // A decoding loop may still hold it: emptied, it stops there.
    AClient.BuffersCommunication.Reception->Clear();
    AClient.BuffersCommunication.Reception->ReleaseRef();
  }
  if (AClient.BuffersCommunication.Emission) AClient.BuffersCommunication.Emission->ReleaseRef();
  FEcheancesInactivite->Retirer(AClient.IdentConnexion);
  QTcpSocket* socket = AClient.SocketClient;
  if (socket && !(FClientsAContacter && FClientsAContacter->RechercherParWinSocket(socket))) {
    QObject::disconnect(socket, nullptr, FContexte.get(), nullptr);
    if (socket->state() != QAbstractSocket::UnconnectedState) socket->abort();
    socket->deleteLater();
  }
}

void TCommunicationTcpServeur::ClientNumeroDeconnecte(uint32_t AArticle, bool ANotifier) {
  if (!FClientsConnectes) return;
  Tracer(QStringLiteral("TCommunicationTcpServeur.ClientNumeroDeconnecte() --->"));
  TypeClientIP client;
  if (FClientsConnectes->Lire(AArticle, client)) {
    const int32_t ident = client.IdentConnexion;
    for (const int32_t fille : FClientsConnectes->ConnexionsFilles(ident)) {
      if (!FClientsConnectes) break;
      if (const uint32_t numero = FClientsConnectes->RechercherParIdentConnexion(fille))
        ClientNumeroDeconnecte(numero, false);
    }
    // The children's hooks may have removed this record, or closed the table.
    if (!FClientsConnectes || !FClientsConnectes->Lire(AArticle, client) || client.IdentConnexion != ident) {
      Tracer(QStringLiteral("TCommunicationTcpServeur.ClientNumeroDeconnecte() <---"));
      return;
    }
    Tracer(QStringLiteral("Suppression du client #%d --->"), {client.IdentConnexion});
    if (!FClientsConnectes->Supprimer(AArticle)) return;
    OublierConnexionAdresse(client);
    NoterReceptionEnAttente(client.IdentConnexion, 0);
    LibererObjetsClient(client);
    if (client.GenreClient == GP_Serveur) DechargerPlanningServeur(client.IdentProfilServeur);
    SignalerSuppressionConnexion(client.IdentConnexion, client.IdentConnexionServeur);
    ReinitialiserClientAContacter(client.SocketClient);
    if (ANotifier)
      SignalerChangementClientsConnectes(client.IdentProfilServeur, GCCC_Suppression, uint32_t(client.IdentConnexion));
    // The ciphers kept for its session keys go with it.
    for (const TypeFormatFlux& format : client.InfosFluxDonnees.Format) {
      if (format.Genre != FormatFluxChiffre) continue;
      FChiffreurEmission.Oublier(format.Cle);
      OublierCleReception(format.Cle);
    }
    client.EffacerSecrets();
  }
  Tracer(QStringLiteral("TCommunicationTcpServeur.ClientNumeroDeconnecte() <---"));
}

void TCommunicationTcpServeur::DechargerPlanningServeur(uint32_t AIdentProfilServeur) {
  if (AIdentProfilServeur == 0) return;
  TXiProfilServeur* profils = GetTableProfilServeur();
  const TRef<IGestionNetBaseUtilisateurs> gestion = GetGestionNetBaseUtilisateurs();
  if (!profils || !gestion || !gestion->GetNetBase()) return;
  try {
    const uint32_t numero = profils->NumeroParIdent(AIdentProfilServeur);
    TypeProfilServeur profil;
    if (numero == 0 || !profils->Lire(numero, &profil) || !profil.Charge) return;
    const TRef<IServiceProfilServeur> service =
        GetServiceProfilServeur(gestion->GetNetBase()->GetListeProxiesLocale());
    if (!service) return;
    TPorteeAppelControleur portee;
    service->ModifierPlanningCharge(numero, IdentConnexionControleurLocal, false, QString());
  } catch (const Exception& e) {
    JournaliserEvenementReseau(LireChaine(PrioriteErreur),
                Format(LireChaine(VclCommTcp_RS_ExceptionLecture_SS), e.NomClasse(), e.Message()),
                QStringLiteral("ClientNumeroDeconnecte"));
  }
}

// ---------------------------------------------------------------------------------------------
// Clients to contact

void TCommunicationTcpServeur::ReinitialiserClientAContacter(const QTcpSocket* ASocket) {
  if (!FClientsAContacter || !ASocket) return;
  TypeClientAContacter contact;
  if (const uint32_t numero = FClientsAContacter->RechercherParWinSocket(ASocket, contact)) {
    contact.IdentConnexion = 0;
    contact.CnxEnCours = false;
    FClientsAContacter->Modifier(numero, contact);
  }
}

void TCommunicationTcpServeur::AjouterClientAContacter(const TypeClientAContacter& AClient) {
  TypeClientAContacter contact = AClient;
  auto* socket = new QTcpSocket();
  contact.Socket = socket;
  contact.WinSocket = socket;
  contact.IdentConnexion = 0;
  contact.CnxEnCours = false;
  if (FClientsAContacter->Creer(contact) == 0) {
    delete socket;
    return;
  }
  QObject* contexte = FContexte.get();
  socket->setReadBufferSize(TailleTamponLectureSocket);
  QObject::connect(socket, &QTcpSocket::connected, contexte, [this, socket] { ClientContacte(socket); });
  QObject::connect(socket, &QTcpSocket::errorOccurred, contexte, [this, socket] { ErreurClientAContacter(socket); });
  QObject::connect(socket, &QTcpSocket::readyRead, contexte, [this, socket] { SurLectureSocket(socket); });
  QObject::connect(socket, &QTcpSocket::bytesWritten, contexte, [this, socket] { SurEcritureSocket(socket); });
  QObject::connect(socket, &QTcpSocket::disconnected, contexte, [this, socket] { DeconnexionSocket(socket); });
  if (SurChangementClientsAContacter) SurChangementClientsAContacter();
}

void TCommunicationTcpServeur::ContacterClients() {
  if (!FClientsAContacter || !GetActive()) return;
  bool lance = false;
  for (const uint32_t numero : FClientsAContacter->GetNumerosArticles()) {
    TypeClientAContacter contact;
    if (!FClientsAContacter->Lire(numero, contact) || contact.CnxEnCours || contact.IdentConnexion != 0 ||
        !contact.Socket)
      continue;
    // A socket still closing (a graceful close under way) is left until it is done.
    if (contact.Socket->state() != QAbstractSocket::UnconnectedState) continue;
    // The port: a number, or else a service name.
    const QString texte = contact.Port.Texte().trimmed();
    bool nombre = false;
    uint16_t port = texte.toUShort(&nombre);
    if (!nombre) {
      const auto service = GetServiceParNom(texte, QStringLiteral("tcp"));
      port = service ? ntohs(service->Port) : 0;
    }
    // The address: an IPv4 address when it parses (blanks removed), else a host name.
    QString adresse = contact.Adresse.Texte();
    adresse.remove(QLatin1Char(' '));
    if (const std::unique_ptr<TIPAddress> ip = TIPAddress::Parse(adresse)) adresse = ip->ToString();
    contact.CnxEnCours = true;
    FClientsAContacter->Modifier(numero, contact);
    lance = true;
    contact.Socket->connectToHost(adresse, port);
  }
  if (lance && SurChangementClientsAContacter) SurChangementClientsAContacter();
}

void TCommunicationTcpServeur::ClientContacte(QTcpSocket* ASocket) {
  Tracer(QStringLiteral("TCommunicationTcpServeur.ClientContacte () --->"));
  TTraceSimple::Indenter(NomTrace());
  EffacerCodeErreur();
  const int32_t ident = AdmettreSocket(ASocket, {QStringLiteral("Client contacté (adresse:%d.%d.%d.%d)"),
                                                 QStringLiteral("Connexion"), QStringLiteral("Connexion (?)"), false});
  TypeClientAContacter contact;
  if (const uint32_t numero = FClientsAContacter ? FClientsAContacter->RechercherParWinSocket(ASocket, contact) : 0) {
    contact.IdentConnexion = uint32_t(ident);
    contact.CnxEnCours = false;
    FClientsAContacter->Modifier(numero, contact);
  }
  if (SurChangementClientsAContacter) SurChangementClientsAContacter();
  TTraceSimple::Desindenter(NomTrace());
  Tracer(QStringLiteral("TCommunicationTcpServeur.ClientContacte () <---"));
}

void TCommunicationTcpServeur::ErreurClientAContacter(QTcpSocket* ASocket) {
  TypeClientAContacter contact;
  const uint32_t numero = FClientsAContacter ? FClientsAContacter->RechercherParWinSocket(ASocket, contact) : 0;
  if (numero == 0) return;
  // An established contact's errors are the connection's.
  uint32_t article = 0;
  TypeClientIP client;
  if (LireClientParSocket(ASocket, article, client)) {
    SurErreurSocketClient(ASocket, int(ASocket->error()));
    return;
  }
  contact.CnxEnCours = false;
  FClientsAContacter->Modifier(numero, contact);
  if (SurChangementClientsAContacter) SurChangementClientsAContacter();
}

// ---------------------------------------------------------------------------------------------
// Activation

uint16_t TCommunicationTcpServeur::ConvertirPort(const QString& APort) const {
  const QString texte = APort.trimmed();
  bool nombre = false;
  const uint port = texte.toUInt(&nombre);
  if (nombre && port <= 0xFFFF) return uint16_t(port);
  const auto service = GetServiceParNom(texte, QStringLiteral("tcp"));
  if (!service || texte.isEmpty()) throw EConversionPortImpossible(APort);
  return ntohs(service->Port);
}

void TCommunicationTcpServeur::FermerTableClients() {
  if (!FClientsConnectes) return;
  for (const uint32_t numero : FClientsConnectes->GetNumerosArticles())
    if (FClientsConnectes && FClientsConnectes->ArticleExiste(numero)) DeconnecterClient(numero, MDA_Aucun);
  // What no socket event removed (peers behind an intermediary, sockets still closing).
  while (FClientsConnectes && FClientsConnectes->NombreArticles() > 0)
    ClientNumeroDeconnecte(FClientsConnectes->GetNumerosArticles().front(), true);
  FClientsConnectes.reset();
  FEcheancesInactivite->Vider();
  FConnexionsParAdresse.clear();
  FReceptionEnAttente.clear();
  FReceptionTotale = 0;
}

bool TCommunicationTcpServeur::ActiverCommunication() {
  Tracer(QStringLiteral("TCommunicationTcpServeur(%x).ActiverCommunication (port serveur = \"%s\", adresse serveur = "
                        "\"%s\") --->"),
         {quintptr(this), GetPortLocal(), GetAdresseLocale()});
  CreerSocket();
  FermerTableClients();
  FClientsConnectes = std::make_unique<TXiClientConnecte>();
  SignalerChangementClientsConnectes(0, GCCC_Initialisation, 0);
  FTimerContact->start();
  bool active = false;
  auto abandonner = [this] {
    FTimerContact->stop();
    FermerTableClients();
    if (QTcpServer* serveur = Serveur()) serveur->close();
    LibererSocket();
  };
  uint16_t port = 0;
  try {
    port = ConvertirPort(GetPortLocal());
  } catch (...) {
    abandonner();
    throw;
  }
  try {
    QHostAddress adresse(QHostAddress::AnyIPv4);
    if (const std::unique_ptr<TIPAddress> ip = TIPAddress::Parse(GetAdresseLocale()))
      adresse = QHostAddress(ntohl(ip->GetAddressBytes()));
    QTcpServer* serveur = Serveur();
    if (!serveur || !serveur->listen(adresse, port)) throw EActivationImpossible(TCP, port);
    FAcceptationSuspendue = false;
    LireReglagesConnexions();
    active = TCommunicationTcp::ActiverCommunication();
    if (active) {
      TRegistre registre;
      registre.FPath = QStringLiteral("Software\\Velmora\\Traces");
      const int niveau = registre.LireClefsInt(QStringLiteral("DebugME"), 0, OLC_MachineUser);
      const QString programme = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
      FDebugME = std::make_unique<TTraceSimple>(QStringLiteral("DebugME"),
                                                RepertoireExecutable() + programme + QStringLiteral(".DebugME.traces"),
                                                true, 3, false);
      FDebugME->Activer(niveau);
    }
  } catch (const EActivationImpossible&) {
    abandonner();
    throw;
  } catch (const Exception&) {
    abandonner();
    throw EActivationImpossible(TCP, port);
  }
  if (!active) abandonner();
  Tracer(QStringLiteral("TCommunicationTcpServeur(%x).ActiverCommunication () <---"), {quintptr(this)});
  return active;
}

bool TCommunicationTcpServeur::DesactiverCommunication(TypeModeDeconnexionApplicatif ACause) {
  Tracer(QStringLiteral("TCommunicationTcpServeur(%x).DesactiverCommunication () --->"), {quintptr(this)});
  const bool resultat = TCommunicationTcp::DesactiverCommunication(ACause);
  // The CM_DECONNEXION just sent leaves before the connections close.
  if (ACause != MDA_Aucun) ViderEmission(GetDestinataireParDefaut());
  if (resultat) FDebugME.reset();
  FTimerContact->stop();
  FermerTableClients();
  SignalerChangementClientsConnectes(0, GCCC_Finalisation, 0);
  if (QTcpServer* serveur = Serveur()) serveur->close();
  LibererSocket();
  Tracer(QStringLiteral("TCommunicationTcpServeur(%x).DesactiverCommunication () <---"), {quintptr(this)});
  return resultat;
}

// ---------------------------------------------------------------------------------------------
// Resources: accept failures, caps per address and per account

void TCommunicationTcpServeur::LireReglagesConnexions() {
  TRegistre registre;
  registre.FPath = QString::fromLatin1(CleReglagesConnexions);
  auto lire = [&](const char* ANom, int AValeur) {
    const int v = registre.LireClefsInt(QString::fromLatin1(ANom), AValeur, OLC_MachineUser);
    return v > 0 ? v : AValeur;
  };
  FNbMaxConnexionsParAdresse = lire(NomReglageConnexionsParAdresse, FNbMaxConnexionsParAdresse);
  FNbMaxConnexionsNonLogueesParAdresse =
      lire(NomReglageConnexionsNonLogueesParAdresse, FNbMaxConnexionsNonLogueesParAdresse);
  FNbMaxConnexionsParCompte = lire(NomReglageConnexionsParCompte, FNbMaxConnexionsParCompte);
  FNbMaxConnexionsNonLogueesParCompte =
      lire(NomReglageConnexionsNonLogueesParCompte, FNbMaxConnexionsNonLogueesParCompte);
  FTailleMaxReceptionLogue =
      uint32_t(std::min<int64_t>(lire(NomReglageTailleMaxTrameLogue, int(FTailleMaxReceptionLogue)), TailleMaxTrame));
}

void TCommunicationTcpServeur::SurErreurAcceptation(int AErreur) {
  QTcpServer* serveur = Serveur();
  if (!serveur || !serveur->isListening()) return;
  // Out of descriptors (or another resource): accepting again at once would fail again at once.
  serveur->pauseAccepting();
  // Qt's pass over the backlog goes on accepting after a pause asked from within it, until it
  // finds no more pending slot: none is left, so that the pass ends at once.
  if (serveur->maxPendingConnections() > 0) {
    FMaxConnexionsEnAttente = serveur->maxPendingConnections();
    serveur->setMaxPendingConnections(0);
  }
  if (!FSuspensionJournalisee) {
    FSuspensionJournalisee = true;
    JournaliserEvenementReseau(
        LireChaine(PrioriteErreur),
        QStringLiteral("Acceptation des connexions tcp impossible (erreur %1 : %2) : reprise dans %3 ms")
            .arg(AErreur)
            .arg(serveur->errorString())
            .arg(DelaiRepriseAcceptation),
        QStringLiteral("SurErreurAcceptation"));
  }
  if (FAcceptationSuspendue) return;
  FAcceptationSuspendue = true;
  QTimer::singleShot(DelaiRepriseAcceptation, FContexte.get(), [this] { ReprendreAcceptation(); });
}

void TCommunicationTcpServeur::ReprendreAcceptation() {
  if (!FAcceptationSuspendue) return;
  FAcceptationSuspendue = false;
  QTcpServer* serveur = Serveur();
  if (!serveur || !serveur->isListening()) return;
  if (DescripteursEpuises(int(serveur->socketDescriptor()))) {
    // Still none to spare: the pause goes on.
    FAcceptationSuspendue = true;
    QTimer::singleShot(DelaiRepriseAcceptation, FContexte.get(), [this] { ReprendreAcceptation(); });
    return;
  }
  if (FMaxConnexionsEnAttente > 0) serveur->setMaxPendingConnections(FMaxConnexionsEnAttente);
  serveur->resumeAccepting();
  // Connections that waited meanwhile are taken now.
  if (serveur->hasPendingConnections()) SurNouvellesConnexions();
}

void TCommunicationTcpServeur::JournaliserRefus(uint32_t AAdresse, const QString& ATexte) {
  Tracer(QStringLiteral("%s"), {ATexte});
  FJournalRefus.Journaliser(AAdresse, QString::fromUtf8("Sécurité"), LireChaine(PrioriteWarning),
                            QStringLiteral("Connexion refusée"), ATexte);
}

bool TCommunicationTcpServeur::AdmissionParAdresse(const sockaddr_in& AAdresse) {
  const uint32_t ip = AdresseHoteDe(AAdresse);
  const auto it = FConnexionsParAdresse.find(ip);
  if (it == FConnexionsParAdresse.end()) return true;
  const std::vector<int32_t>& connexions = it->second;
  int nonLoguees = 0;
  for (const int32_t ident : connexions) {
    const TypeClientIP* client = ClientStocke(ident);
    if (client && !client->EstLogue()) ++nonLoguees;
  }
  QString raison;
  if (int(connexions.size()) >= FNbMaxConnexionsParAdresse)
    raison = QStringLiteral("%1 connexions").arg(connexions.size());
  else if (nonLoguees >= FNbMaxConnexionsNonLogueesParAdresse)
    raison = QStringLiteral("%1 connexions non loguées").arg(nonLoguees);
  if (raison.isEmpty()) return true;
  JournaliserRefus(ip, QStringLiteral("Connexion tcp refusée (adresse %1) : elle tient déjà %2")
                           .arg(AdresseEnTexte(AAdresse), raison));
  return false;
}

void TCommunicationTcpServeur::OublierConnexionAdresse(const TypeClientIP& AClient) {
  if (!AClient.EstDirect()) return;
  const auto it = FConnexionsParAdresse.find(AdresseHoteDe(AClient.Adresse));
  if (it == FConnexionsParAdresse.end()) return;
  std::vector<int32_t>& connexions = it->second;
  connexions.erase(std::remove(connexions.begin(), connexions.end(), AClient.IdentConnexion), connexions.end());
  if (connexions.empty()) FConnexionsParAdresse.erase(it);
}

void TCommunicationTcpServeur::ControlerCompte(uint32_t AAncienUtilisateur, bool AAncienLogue,
                                               const TypeClientIP& ANouveau) {
  if (!FClientsConnectes || !ANouveau.EstDirect() || ANouveau.IdentUtilisateur == 0) return;
  if (AAncienUtilisateur == ANouveau.IdentUtilisateur && AAncienLogue == ANouveau.EstLogue()) return;
  // The account's direct connections in the same state as this one, this one included.
  const bool logue = ANouveau.EstLogue();
  int nombre = 0;
  for (const uint32_t numero : FClientsConnectes->ListerParCompte(ANouveau.IdentUtilisateur)) {
    const TypeClientIP* client = FClientsConnectes->Article(numero);
    if (client && client->EstDirect() && client->EstLogue() == logue) ++nombre;
  }
  const int maximum = logue ? FNbMaxConnexionsParCompte : FNbMaxConnexionsNonLogueesParCompte;
  if (nombre <= maximum) return;
  JournaliserRefus(AdresseHoteDe(ANouveau.Adresse),
                   QStringLiteral("Connexion #%1 fermée (adresse %2) : le compte %3 tient déjà %4 connexions%5")
                       .arg(ANouveau.IdentConnexion)
                       .arg(AdresseEnTexte(ANouveau.Adresse))
                       .arg(ANouveau.IdentUtilisateur)
                       .arg(maximum)
                       .arg(logue ? QString() : QStringLiteral(" non loguées")));
  // Closed at the next turn: the handshake step that made the change is still running.
  const int32_t ident = ANouveau.IdentConnexion;
  QTimer::singleShot(0, FContexte.get(), [this, ident] { DeconnecterClientParIdent(ident, MDA_Aucun); });
}
