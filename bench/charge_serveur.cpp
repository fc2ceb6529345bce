// The controller's server under load: the real server component (TVmServeurLicences, its TCP
// transport on loopback) over a user base made in a temporary folder, against peers written here in
// C++ from the wire layouts (the network library's frame builder, compressor and envelope on the
// peer side, sockets driven by epoll on a thread of their own). Run by hand, pinned to two cores
// (for example taskset -c 6,7); every figure and every ratio is printed in the same run:
//
// - one identification (the handshake's search of the user whose key opens the envelope) against
//   10,000 and then 100,000 users, beside its floor: one AES-128 single-block decryption per user
//   with keys expanded in advance (AES-NI), the padding test of the envelope's last block
//   (charge_serveur identification: this alone, for each way the key stores have of searching);
// - logins repeated by 64 logged-in peers on their encrypted channels, beside the machine's slapd
//   started on loopback with 10,000 users and answering simple binds on 64 connections;
// - the whole credential check (cancel, identification, authentication, login) by 64 peers, beside
//   its floors: a bare server written here that answers the same frames with the same codec and
//   envelopes but does no user-base work (one user, its keys known in advance), on two threads
//   that share the server's two cores (each connection kept whole on one of them: the floor that
//   counts, in each round) and on one thread;
// - 10,000 connections from 2,500 loopback addresses arriving in 4 waves of 2,500 at once (held by
//   a child process):
//   the time the server takes to accept them all and to remove them once closed, beside a bare
//   accept4 and epoll loop on the same backlog; the server's heap (glibc's count of bytes in use)
//   and resident size before and after; the 64 peers' repeated logins while they are held, beside
//   the same logins with no idle connection.
// - charge_serveur controles [--tours=N]: the whole credential check alone, each round beside its
//   floors (the bare server on two threads and on one) on the same cores, with each round's ratios
//   and the medians, and the processor time per check of the server's threads (its main thread
//   apart) and of the floors', which a machine shared with other work changes less than the rates;
// - charge_serveur plancher [--fils=N]: the bare server alone (two threads by default), for the
//   independent client (client_independant controle PORT -u 7 -s 1) or a profiler run by hand;
// - charge_serveur non_lecteurs [N] [secondes] [--borne-emission=Mio]: N connections (12 by
//   default) of one plain user,
//   logged in, that send small orders (host requests) as fast as they can and never read what is
//   answered, for 20 seconds by default, while 64 other peers repeat their logins: the server's
//   resident size and heap, second by second, beside the bound on the bytes waiting to be sent
//   ("Emission totale maximale"), the bytes waiting, the connections the bound cut, and the login
//   rate beside the same logins without the non-reading peers (--borne-emission sets that bound in
//   the machine settings first, as a site would).
// - charge_serveur borne_emission [secondes]: the bound on the bytes waiting to be sent at the
//   smallest value the server allows, a 32 KiB change order fanned out every 20 ms to every
//   logged-in peer, 24 peers of 24 users that read everything and 10 connections of one user that
//   read 16 KiB/s each (10 seconds by default), with 0, 2 and 4 connection loops: the peers the
//   bound cut, of each kind (no honest one may be), and what the honest peers read of what the
//   fan-out gave them.
// The server runs on the program's epoll loop; ORB_BANC_BOUCLE_QT=1 runs it on Qt's to compare.
//
// Everything written goes to one temporary folder, removed at the end; slapd is stopped. With
// ORB_BANC_TRACE set, every order a peer receives while it waits for an answer is printed.

#include "chiffrement_aes.h"
#include "enregistrements_pairs.h"
#include "gestionnaire_utilisateurs.h"
#include "interlocuteur.h"
#include "interlocuteurs_reseau.h"
#include "dictionnaire_extensions.h"
#include "distributeur_evenements.h"
#include "module_application.h"
#include "module_donnees.h"
#include "module_fondation.h"
#include "module_reseau.h"
#include "module_utilisateurs.h"
#include "articles_initiaux.h"
#include "net_base_utilisateurs.h"
#include "parametres_processus.h"
#include "parametres_securite.h"
#include "persistance_parametres.h"
#include "poignee_main_serveur.h"
#include "proxies_services.h"
#include "registre.h"
#include "communication_tcp_serveur.h"
#include "serveur_controleur.h"
#include "serveur_banc.h"
#include "services_controleur.h"
#include "tables_utilisateurs.h"
#include "trames_reseau.h"
#include "utilisateur_connecte.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QtEndian>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <immintrin.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

using THorlogeBanc = std::chrono::steady_clock;

constexpr int KUtilisateurs = 10000;
constexpr int KUtilisateursGrandeBase = 100000;
constexpr int KPairs = 64;
constexpr int KConnexionsInactives = 10000;
constexpr double KDureeMesure = 5.0;  // seconds of each rate
constexpr double KDureeChauffe = 0.5;
constexpr int KIdentificationsMesurees = 200;
constexpr int KToursIdentification = 10;

double Secondes(THorlogeBanc::duration ADuree) { return std::chrono::duration<double>(ADuree).count(); }

QString LoginNumero(int i) { return QStringLiteral("U%1").arg(i, 6, 10, QLatin1Char('0')); }
QString MotDePasseNumero(int i) { return QStringLiteral("MDP%1").arg(i); }

void Titre(const char* ATexte) { std::printf("\n== %s\n", ATexte); }

// ---------------------------------------------------------------------------------------------
// Where each side runs: the server (this process's main thread and its connection loops, slapd, the
// floor servers) on the server cores, every peer on the client cores, so that a server is measured
// with the processors it is given and nothing else. Chosen with --serveur=6,7 --clients=2-5; by
// default the last two cores the process may use and the four before them; --partages puts
// everything on the cores the process may use (the bench's former set-up).

struct TCoeurs {
  cpu_set_t Serveur;
  cpu_set_t Clients;
  int NombreClients = 1;
  std::string TexteServeur, TexteClients;
  bool Partages = false;
};
TCoeurs GCoeurs;
// The server's connection loops (--fils=N; by default the transport's own choice).
int GNombreFils = -1;
// The built program's connection loops (--fils-programme=N; by default its own choice).
int GFilsProgramme = -1;
// slapd logs its operations (--journal-slapd): off by default.
bool GJournalSlapd = false;

std::vector<int> ListeCoeurs(const cpu_set_t& AEnsemble) {
  std::vector<int> l;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &AEnsemble)) l.push_back(c);
  return l;
}

std::string TexteCoeurs(const cpu_set_t& AEnsemble) {
  QStringList t;
  for (const int c : ListeCoeurs(AEnsemble)) t.append(QString::number(c));
  return t.join(QLatin1Char(',')).toStdString();
}

// "2-5,7" into a set; false when it names none.
bool LireCoeurs(const char* ATexte, cpu_set_t& AEnsemble) {
  CPU_ZERO(&AEnsemble);
  const QStringList parties = QString::fromLatin1(ATexte).split(QLatin1Char(','), Qt::SkipEmptyParts);
  for (const QString& partie : parties) {
    const QStringList bornes = partie.split(QLatin1Char('-'));
    const int debut = bornes[0].toInt(), fin = bornes.size() > 1 ? bornes[1].toInt() : debut;
    for (int c = debut; c <= fin && c < CPU_SETSIZE; ++c) CPU_SET(c, &AEnsemble);
  }
  return CPU_COUNT(&AEnsemble) > 0;
}

const char* Option(int argc, char** argv, const char* ANom) {
  const size_t n = std::strlen(ANom);
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], ANom, n) == 0) return argv[i] + n;
  return nullptr;
}

void ChoisirCoeurs(int argc, char** argv) {
  cpu_set_t permis;
  CPU_ZERO(&permis);
  sched_getaffinity(0, sizeof permis, &permis);
  const std::vector<int> l = ListeCoeurs(permis);
  GCoeurs.Partages = Option(argc, argv, "--partages") || l.size() < 3;
  if (GCoeurs.Partages) {
    GCoeurs.Serveur = GCoeurs.Clients = permis;
  } else {
    CPU_ZERO(&GCoeurs.Serveur);
    CPU_ZERO(&GCoeurs.Clients);
    const size_t n = l.size();
    CPU_SET(l[n - 1], &GCoeurs.Serveur);
    CPU_SET(l[n - 2], &GCoeurs.Serveur);
    for (size_t i = n >= 6 ? n - 6 : 0; i + 2 < n; ++i) CPU_SET(l[i], &GCoeurs.Clients);
  }
  if (const char* t = Option(argc, argv, "--serveur=")) LireCoeurs(t, GCoeurs.Serveur);
  if (const char* t = Option(argc, argv, "--clients=")) LireCoeurs(t, GCoeurs.Clients);
  GCoeurs.NombreClients = std::max(1, std::min(CPU_COUNT(&GCoeurs.Clients), 4));
  GCoeurs.TexteServeur = TexteCoeurs(GCoeurs.Serveur);
  GCoeurs.TexteClients = TexteCoeurs(GCoeurs.Clients);
  if (const char* t = Option(argc, argv, "--fils=")) GNombreFils = std::atoi(t);
  if (const char* t = Option(argc, argv, "--fils-programme=")) GFilsProgramme = std::atoi(t);
  GJournalSlapd = Option(argc, argv, "--journal-slapd") != nullptr;
}

// The calling thread on the server's cores, or on the peers'.
void EpinglerServeur() { sched_setaffinity(0, sizeof GCoeurs.Serveur, &GCoeurs.Serveur); }
void EpinglerClient() { sched_setaffinity(0, sizeof GCoeurs.Clients, &GCoeurs.Clients); }

// ---------------------------------------------------------------------------------------------
// The floor of the identification: AES-128 decryption of one block with AES-NI, the decryption key
// schedule expanded once per user (the equivalent inverse cipher).

bool AesNiPresent() { return __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse2"); }

__attribute__((target("aes,sse2"))) __m128i EtapeCle(__m128i ACle, __m128i AAssist) {
  AAssist = _mm_shuffle_epi32(AAssist, 0xff);
  ACle = _mm_xor_si128(ACle, _mm_slli_si128(ACle, 4));
  ACle = _mm_xor_si128(ACle, _mm_slli_si128(ACle, 4));
  ACle = _mm_xor_si128(ACle, _mm_slli_si128(ACle, 4));
  return _mm_xor_si128(ACle, AAssist);
}

struct alignas(16) TCleDechiffrement {
  __m128i Tours[11];
};

__attribute__((target("aes,sse2"))) void ExpanserCle(const TypeCleAES128& ACle, TCleDechiffrement& ASortie) {
  __m128i c[11];
  c[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ACle.data()));
  c[1] = EtapeCle(c[0], _mm_aeskeygenassist_si128(c[0], 0x01));
  c[2] = EtapeCle(c[1], _mm_aeskeygenassist_si128(c[1], 0x02));
  c[3] = EtapeCle(c[2], _mm_aeskeygenassist_si128(c[2], 0x04));
  c[4] = EtapeCle(c[3], _mm_aeskeygenassist_si128(c[3], 0x08));
  c[5] = EtapeCle(c[4], _mm_aeskeygenassist_si128(c[4], 0x10));
  c[6] = EtapeCle(c[5], _mm_aeskeygenassist_si128(c[5], 0x20));
  c[7] = EtapeCle(c[6], _mm_aeskeygenassist_si128(c[6], 0x40));
  c[8] = EtapeCle(c[7], _mm_aeskeygenassist_si128(c[7], 0x80));
  c[9] = EtapeCle(c[8], _mm_aeskeygenassist_si128(c[8], 0x1b));
  c[10] = EtapeCle(c[9], _mm_aeskeygenassist_si128(c[9], 0x36));
  ASortie.Tours[0] = c[10];
  for (int i = 1; i < 10; ++i) ASortie.Tours[i] = _mm_aesimc_si128(c[10 - i]);
  ASortie.Tours[10] = c[0];
}

__attribute__((target("aes,sse2"))) __m128i DechiffrerBloc(const TCleDechiffrement& ACle, __m128i ABloc) {
  ABloc = _mm_xor_si128(ABloc, ACle.Tours[0]);
  for (int i = 1; i < 10; ++i) ABloc = _mm_aesdec_si128(ABloc, ACle.Tours[i]);
  return _mm_aesdeclast_si128(ABloc, ACle.Tours[10]);
}

// How many keys leave the envelope's last block with a full block of padding (sixteen 16s after
// the CBC xor with the block before it): the same test as the server's, nothing else.
__attribute__((target("aes,sse2"))) int CandidatsPlancher(const std::vector<TCleDechiffrement>& ACles,
                                                            const uint8_t* AEnveloppe) {
  const __m128i precedent = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AEnveloppe + 40));
  const __m128i dernier = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AEnveloppe + 56));
  const __m128i attendu = _mm_xor_si128(precedent, _mm_set1_epi8(16));
  int n = 0;
  for (const TCleDechiffrement& cle : ACles) {
    const __m128i b = DechiffrerBloc(cle, dernier);
    n += _mm_movemask_epi8(_mm_cmpeq_epi8(b, attendu)) == 0xFFFF;
  }
  return n;
}

// The floor's cipher checked against OpenSSL's on a few random keys and blocks.
__attribute__((target("aes,sse2"))) bool PlancherConforme() {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  bool ok = ctx != nullptr;
  for (int essai = 0; ok && essai < 8; ++essai) {
    TypeCleAES128 cle;
    uint8_t bloc[16], attendu[16], obtenu[16];
    RAND_bytes(cle.data(), 16);
    RAND_bytes(bloc, 16);
    int t = 0;
    ok = EVP_DecryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, cle.data(), nullptr) == 1;
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    ok = ok && EVP_DecryptUpdate(ctx, attendu, &t, bloc, 16) == 1 && t == 16;
    TCleDechiffrement d;
    ExpanserCle(cle, d);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(obtenu),
                     DechiffrerBloc(d, _mm_loadu_si128(reinterpret_cast<const __m128i*>(bloc))));
    ok = ok && std::memcmp(attendu, obtenu, 16) == 0;
  }
  EVP_CIPHER_CTX_free(ctx);
  return ok;
}

// ---------------------------------------------------------------------------------------------
// One TCP channel of frames, as a peer (or the bare server) sees it: orders built with the
// library's record builder, compressor and envelope; received frames cut, opened and inflated here.

struct TOrdreRecu {
  uint32_t Code = 0;
  int32_t Ident = 0;
  QByteArray Donnees;
};

void NonBloquant(int AFd) { fcntl(AFd, F_SETFL, fcntl(AFd, F_GETFL) | O_NONBLOCK); }

bool EcrireTout(int AFd, const char* AOctets, qsizetype ATaille) {
  while (ATaille > 0) {
    const ssize_t n = ::send(AFd, AOctets, size_t(ATaille), MSG_NOSIGNAL);
    if (n > 0) {
      AOctets += n;
      ATaille -= n;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{AFd, POLLOUT, 0};
      if (::poll(&p, 1, 10000) <= 0) return false;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

class TCanal {
 public:
  explicit TCanal(int AFd) : Fd(AFd) { NonBloquant(Fd); }
  ~TCanal() {
    if (Fd >= 0) ::close(Fd);
    EffacerSecret(Cle);
  }
  TCanal(const TCanal&) = delete;
  TCanal& operator=(const TCanal&) = delete;

  // The order in one frame, encrypted under the session key when there is one.
  bool Envoyer(uint32_t ACode, int32_t AIdent, const void* ADonnees, uint32_t ATaille) {
    const QByteArray record = ConstruireOrdre(ACode, TypeInfosEchange{AIdent, GE_Unique}, ADonnees, ATaille);
    if (!FCompresseur.CompresserTrame(record.constData(), record.size(), FClaire)) return false;
    TypeFormatFlux format;
    if (!Cle.isEmpty()) {
      format.Genre = FormatFluxChiffre;
      format.Cle = Cle;
    }
    FChiffreur.ChiffrerTrame(format, FClaire, FTrame);
    return EcrireTout(Fd, FTrame.constData(), FTrame.size());
  }
  bool Envoyer(uint32_t ACode, int32_t AIdent, const QByteArray& ADonnees) {
    return Envoyer(ACode, AIdent, ADonnees.constData(), uint32_t(ADonnees.size()));
  }

  // Reads what the socket holds; false when it was closed or failed.
  bool Lire() {
    char tampon[65536];
    for (;;) {
      const ssize_t n = ::recv(Fd, tampon, sizeof tampon, 0);
      if (n > 0) {
        FRecu.append(tampon, n);
        if (n < ssize_t(sizeof tampon)) return true;
      } else if (n == 0) {
        return false;
      } else {
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
      }
    }
  }

  // 1: an order taken out of what was received; 0: no whole frame yet; -1: a frame that does not
  // decode (code 0 is an order that was dropped: a frame encrypted under another key).
  int Extraire(TOrdreRecu& AOrdre) {
    if (FRecu.size() - FDebut < TailleEnteteTrame) return Compacter(0);
    const auto* p = reinterpret_cast<const uint8_t*>(FRecu.constData()) + FDebut;
    const int32_t longueur = int32_t(uint32_t(p[2]) | uint32_t(p[3]) << 8 | uint32_t(p[4]) << 16 | uint32_t(p[5]) << 24);
    if (p[0] != VersionTrame || longueur < 0 || uint32_t(longueur) > TailleMaxTrame) return -1;
    if (FRecu.size() - FDebut < TailleEnteteTrame + longueur) return Compacter(0);
    const uint8_t format = p[1];
    const uint8_t* corps = p + TailleEnteteTrame;
    qint64 tailleCorps = longueur;
    FDebut += TailleEnteteTrame + longueur;
    AOrdre = TOrdreRecu();
    if (format == FormatFluxChiffre) {
      if (Cle.isEmpty()) return 1;
      if (!FOuvreur || FCleOuvreur != Cle) {
        FOuvreur = std::make_unique<TChiffreurClientServeur>(Cle);
        FCleOuvreur = Cle;
      }
      qint64 taille = 0;
      try {
        taille = TChiffreurClientServeur::TailleApresDechiffrement(corps, tailleCorps);
      } catch (const Exception&) {
        return -1;
      }
      FOuvert.resize(taille);
      if (!FOuvreur->TryDechiffrer(corps, tailleCorps, FOuvert.data(), taille) || taille < TailleEnteteTrame) return 1;
      corps = reinterpret_cast<const uint8_t*>(FOuvert.constData()) + TailleEnteteTrame;
      tailleCorps = taille - TailleEnteteTrame;
    } else if (format > FormatFluxClair) {
      return -1;
    }
    FGonfle.resize(1 << 16);
    uLongf taille = uLongf(FGonfle.size());
    if (::uncompress(reinterpret_cast<Bytef*>(FGonfle.data()), &taille, corps, uLong(tailleCorps)) != Z_OK ||
        taille < uLongf(TailleEnteteOrdre))
      return -1;
    const TypeEnteteOrdre entete = TypeEnteteOrdre::DepuisOctets(reinterpret_cast<const uint8_t*>(FGonfle.constData()));
    if (entete.Taille > taille - TailleEnteteOrdre) return -1;
    AOrdre.Code = entete.OrdreID;
    AOrdre.Ident = entete.Infos.IdentConnexion;
    AOrdre.Donnees = QByteArray(FGonfle.constData() + TailleEnteteOrdre, entete.Taille);
    return 1;
  }

  // Waits (blocking, at most ADelai seconds) for an order of that code; others are dropped.
  bool Attendre(uint32_t ACode, TOrdreRecu& AOrdre, double ADelai = 10.0) {
    const auto fin = THorlogeBanc::now() + std::chrono::duration_cast<THorlogeBanc::duration>(std::chrono::duration<double>(ADelai));
    for (;;) {
      int r;
      while ((r = Extraire(AOrdre)) == 1) {
        if (qEnvironmentVariableIsSet("ORB_BANC_TRACE")) std::fprintf(stderr, "reçu 0x%x (%d octets) %s\n", AOrdre.Code, int(AOrdre.Donnees.size()), AOrdre.Donnees.left(8).toHex().constData());
        if (AOrdre.Code == ACode) return true;
      }
      if (r < 0) return false;
      const int reste = int(std::chrono::duration_cast<std::chrono::milliseconds>(fin - THorlogeBanc::now()).count());
      if (reste <= 0) return false;
      pollfd p{Fd, POLLIN, 0};
      if (::poll(&p, 1, reste) <= 0) return false;
      if (!Lire()) {
        if (qEnvironmentVariableIsSet("ORB_BANC_TRACE")) std::fprintf(stderr, "fermé par le serveur\n");
        return false;
      }
    }
  }

  int Fd;
  QString Cle;  // the session key text; empty: clear frames

 private:
  int Compacter(int AResultat) {
    if (FDebut > 0 && (FDebut == FRecu.size() || FDebut > 65536)) {
      FRecu.remove(0, FDebut);
      FDebut = 0;
    }
    return AResultat;
  }

  QByteArray FRecu;
  qsizetype FDebut = 0;
  TCompresseurTrames FCompresseur;
  TChiffreurTrames FChiffreur;
  std::unique_ptr<TChiffreurClientServeur> FOuvreur;
  QString FCleOuvreur;
  QByteArray FClaire, FTrame, FOuvert, FGonfle;
};

int Connecter(uint16_t APort) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(APort);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  const int un = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &un, sizeof un);
  return fd;
}

// A free loopback port (bound, read, released).
uint16_t PortLibre() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t t = sizeof a;
  uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &t) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

uint32_t Lire32(const QByteArray& AOctets, int AOffset) {
  const auto* p = reinterpret_cast<const uint8_t*>(AOctets.constData()) + AOffset;
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// ---------------------------------------------------------------------------------------------
// The peer: a client workstation (kind 3) that identifies with its own login.

// 16 mask bytes whose positions modulo 32 all differ, so that the scattered challenge keeps them all.
TypeMasqueCryptage MasqueAleatoire() {
  uint8_t positions[32], hasard[48];
  RAND_bytes(hasard, sizeof hasard);
  for (int i = 0; i < 32; ++i) positions[i] = uint8_t(i);
  for (int i = 31; i > 0; --i) std::swap(positions[i], positions[hasard[i] % (i + 1)]);
  TypeMasqueCryptage m{};
  for (int i = 0; i < 16; ++i) m[std::size_t(i)] = uint8_t(positions[i] + 32 * (hasard[32 + i] % 8));
  return m;
}

QByteArray AnnonceHote() {
  TypeEnvoiHostClient h;
  h.GenreProcess = GP_Client;
  h.GenreProduit = 0;
  h.Host = QStringLiteral("poste-banc");
  h.Version.NoVersion = 1;
  return h.EnOctets();
}

enum class TypeEtape : uint8_t { Identification, Authentification, Login };

class TPair {
 public:
  TPair(int AFd, const QString& ALogin, const QString& AMotDePasse)
      : Canal(AFd),
        FTexteUn(TChiffreurClientServeur::TexteIdentifiants(ALogin, QString())),
        FTexteDeux(TChiffreurClientServeur::TexteIdentifiants(ALogin, AMotDePasse, QString(), QString())),
        FUn(FTexteUn),
        FDeux(FTexteDeux) {}

  // Connection number, host announce, then the whole check; blocking. False at the first failure.
  bool Ouvrir() {
    TOrdreRecu o;
    if (!Canal.Attendre(CM_REPONDRE_IDENT_CONNEXION, o) || o.Donnees.size() != 16) return Echec("numéro de connexion");
    FIdent = int32_t(Lire32(o.Donnees, 4));
    if (!Canal.Envoyer(CM_ENVOYER_HOST, FIdent, AnnonceHote()) || !Canal.Attendre(CM_ENVOYER_HOST, o))
      return Echec("annonce d'hôte");
    if (!EnvoyerIdentification()) return Echec("envoi");
    for (;;) {
      if (!Canal.Attendre(Attendu(), o)) return Echec("réponse attendue");
      const int r = Traiter(o);
      if (r < 0) return Echec("réponse refusée");
      if (r == 1) return true;
    }
  }

  bool EnvoyerIdentification() {
    FEtape = TypeEtape::Identification;
    FMasque = MasqueAleatoire();
    QByteArray d(1 + TChiffreurClientServeur::TailleApresChiffrement(16), Qt::Uninitialized);
    d[0] = char(ML_ModeAdministratif);
    FUn.Chiffrer(FMasque.data(), 16, d.data() + 1, d.size() - 1);
    return Canal.Envoyer(CM_DEMANDER_IDENTIFICATION, FIdent, d);
  }
  bool EnvoyerLogin() {
    FEtape = TypeEtape::Login;
    TypeDemandeLogin l;
    l.IdentProfilServeur = 0;
    l.Statut = DemandeModif;
    return Canal.Envoyer(CM_DEMANDER_LOGIN, FIdent, l.EnOctets());
  }
  // Cancels the login (encrypted, as the channel still is), then identifies again in clear.
  bool Recommencer() {
    if (!Canal.Envoyer(CM_ANNULER_LOGIN, FIdent, nullptr, 0)) return false;
    EffacerSecret(Canal.Cle);
    Canal.Cle.clear();
    return EnvoyerIdentification();
  }

  uint32_t Attendu() const {
    switch (FEtape) {
      case TypeEtape::Identification: return CM_REPONDRE_IDENTIFICATION;
      case TypeEtape::Authentification: return CM_REPONDRE_AUTHENTIFICATION;
      default: return CM_REPONDRE_LOGIN;
    }
  }

  // One answer of the check: -1 refused or unreadable, 0 the next request sent, 1 logged in.
  int Traiter(const TOrdreRecu& AOrdre) {
    if (AOrdre.Code != Attendu()) return 0;  // anything else is not for the check
    switch (FEtape) {
      case TypeEtape::Identification: {
        if (AOrdre.Donnees.size() != TypeReponseIdentification::Taille ||
            uint8_t(AOrdre.Donnees[TypeReponseIdentification::OffsetResultat]) != ResultatIdentificationOk)
          return -1;
        if (!FDeux.TryDechiffrer(AOrdre.Donnees.constData() + TypeReponseIdentification::OffsetEnveloppe,
                                 TypeReponseIdentification::TailleEnveloppe, FChallenge.data(), 16))
          return -1;
        RAND_bytes(FContre.data(), 16);
        uint8_t clair[TailleClairAuthentification];
        const auto bloc = DisperserSelonMasque(FMasque, FChallenge);
        std::memcpy(clair, bloc.data(), bloc.size());
        std::memcpy(clair + TailleBlocDisperse, FContre.data(), 16);
        QByteArray d(TChiffreurClientServeur::TailleApresChiffrement(TailleClairAuthentification), Qt::Uninitialized);
        FDeux.Chiffrer(clair, TailleClairAuthentification, d.data(), d.size());
        EffacerSecret(clair, sizeof clair);
        FEtape = TypeEtape::Authentification;
        return Canal.Envoyer(CM_DEMANDER_AUTHENTIFICATION, FIdent, d) ? 0 : -1;
      }
      case TypeEtape::Authentification: {
        TypeReponseAuthentification r;
        if (!TypeReponseAuthentification::Lire(AOrdre.Donnees, r) || r.Resultat != ResultatAuthentificationOk ||
            !VerifierDispersion(r.ContreChallenge.data(), FMasque, FContre))
          return -1;
        char cle[TypeChaineCourte60::Taille];
        if (!FDeux.TryDechiffrer(r.Enveloppe.data(), TypeReponseAuthentification::TailleEnveloppe, cle, sizeof cle))
          return -1;
        Canal.Cle = TypeChaineCourte60::DepuisOctets(QByteArrayView(cle, sizeof cle)).Texte();
        EffacerSecret(cle, sizeof cle);
        if (Canal.Cle.isEmpty()) return -1;
        return EnvoyerLogin() ? 0 : -1;
      }
      case TypeEtape::Login:
        if (AOrdre.Donnees.size() != 2 || AOrdre.Donnees[0] != char(AutoriseModif) || AOrdre.Donnees[1] != 0) return -1;
        return 1;
    }
    return -1;
  }

  TCanal Canal;
  int32_t Ident() const { return FIdent; }

 private:
  bool Echec(const char* AEtape) const {
    std::fprintf(stderr, "poignée de main (étape %d) : %s\n", int(FEtape), AEtape);
    return false;
  }

  QString FTexteUn, FTexteDeux;
  TChiffreurClientServeur FUn, FDeux;
  int32_t FIdent = 0;
  TypeEtape FEtape = TypeEtape::Identification;
  TypeMasqueCryptage FMasque{};
  std::array<uint8_t, 16> FChallenge{}, FContre{};
};

enum class TypeCharge : uint8_t { Login, Controle };

struct TResultatCharge {
  bool Ok = false;
  int64_t Operations = 0;
  double Duree = 0;
  int64_t Erreurs = 0;
  double Debit() const { return Duree > 0 ? double(Operations) / Duree : 0; }
};

// Called, when set, as the measure of ChargePairs starts and once it is over (on the peers' threads).
std::function<void()> GDebutMesure, GFinMesure;

// 64 peers on APort, each with its user (AUtilisateur(i)), opened one after the other, then driven
// together for the measure by one thread per client core: each has one request in flight at a time.
TResultatCharge ChargePairs(uint16_t APort, TypeCharge ACharge, const std::function<int(int)>& AUtilisateur,
                            double ADuree = KDureeMesure) {
  TResultatCharge r;
  EpinglerClient();
  std::vector<std::unique_ptr<TPair>> pairs;
  for (int i = 0; i < KPairs; ++i) {
    const int fd = Connecter(APort);
    if (fd < 0) return r;
    const int u = AUtilisateur(i);
    pairs.push_back(std::make_unique<TPair>(fd, LoginNumero(u), MotDePasseNumero(u)));
    if (!pairs.back()->Ouvrir()) {
      std::fprintf(stderr, "pair %d : poignée de main refusée\n", i);
      return r;
    }
  }
  const auto relancer = [&](TPair& APair) {
    return ACharge == TypeCharge::Login ? APair.EnvoyerLogin() : APair.Recommencer();
  };
  const int nombreFils = GCoeurs.NombreClients;
  const auto debutMesure =
      THorlogeBanc::now() + std::chrono::duration_cast<THorlogeBanc::duration>(std::chrono::duration<double>(KDureeChauffe));
  const auto fin = debutMesure + std::chrono::duration_cast<THorlogeBanc::duration>(std::chrono::duration<double>(ADuree));
  std::atomic<int64_t> operations{0}, erreurs{0};
  std::vector<std::thread> fils;
  for (int f = 0; f < nombreFils; ++f)
    fils.emplace_back([&, f] {
      EpinglerClient();
      const int ep = ::epoll_create1(0);
      int64_t ops = 0, errs = 0;
      for (int i = f; i < KPairs; i += nombreFils) {
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.u32 = uint32_t(i);
        ::epoll_ctl(ep, EPOLL_CTL_ADD, pairs[std::size_t(i)]->Canal.Fd, &e);
        if (!relancer(*pairs[std::size_t(i)])) ++errs;
      }
      epoll_event evenements[KPairs];
      bool mesure = false;
      for (;;) {
        const auto maintenant = THorlogeBanc::now();
        if (!mesure && maintenant >= debutMesure) {
          mesure = true;
          ops = 0;
          if (f == 0 && GDebutMesure) GDebutMesure();
        }
        if (maintenant >= fin) break;
        const int n = ::epoll_wait(ep, evenements, KPairs, 100);
        for (int k = 0; k < n; ++k) {
          TPair& p = *pairs[evenements[k].data.u32];
          if (!p.Canal.Lire()) {
            ++errs;
            ::epoll_ctl(ep, EPOLL_CTL_DEL, p.Canal.Fd, nullptr);
            continue;
          }
          TOrdreRecu o;
          int e;
          while ((e = p.Canal.Extraire(o)) == 1) {
            const int t = p.Traiter(o);
            if (t < 0) ++errs;
            if (t == 1) {
              ++ops;
              if (!relancer(p)) ++errs;
            }
          }
          if (e < 0) ++errs;
        }
      }
      ::close(ep);
      operations += ops;
      erreurs += errs;
    });
  for (std::thread& t : fils) t.join();
  if (GFinMesure) GFinMesure();
  r.Duree = Secondes(THorlogeBanc::now() - debutMesure);
  r.Operations = operations;
  r.Erreurs = erreurs;
  r.Ok = r.Erreurs == 0;
  return r;
}

// Runs AWork on a thread of its own while this thread turns the event loop (the server's).
template <class F>
void PendantBoucle(F ATravail) {
  QEventLoop boucle;
  std::thread t([&] {
    ATravail();
    QMetaObject::invokeMethod(&boucle, [&boucle] { boucle.quit(); }, Qt::QueuedConnection);
  });
  boucle.exec();
  t.join();
}

// Turns the event loop until the condition holds or the delay is over.
bool PatienterQue(const std::function<bool()>& ACondition, int ADelaiMs) {
  const auto fin = THorlogeBanc::now() + std::chrono::milliseconds(ADelaiMs);
  while (!ACondition()) {
    if (THorlogeBanc::now() >= fin) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// The floor of the credential check: a bare server that answers the same frames with the same codec
// and envelopes for one user whose keys it holds, with no table, record, journal or blacklist. On
// one thread (epoll, as the component's main thread), or on ANombreFils threads, each connection
// kept whole on one of them (the first accepts and hands every other connection to the next
// thread in turn), so that it uses every core the server is given.

class TServeurPlancher {
 public:
  TServeurPlancher(const QString& ALogin, const QString& AMotDePasse, int ANombreFils = 1)
      : FTexteUn(TChiffreurClientServeur::TexteIdentifiants(ALogin, QString())),
        FTexteDeux(TChiffreurClientServeur::TexteIdentifiants(ALogin, AMotDePasse, QString(), QString())) {
    FEcoute = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t t = sizeof a;
    if (::bind(FEcoute, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(FEcoute, 128) == 0 &&
        ::getsockname(FEcoute, reinterpret_cast<sockaddr*>(&a), &t) == 0)
      Port = ntohs(a.sin_port);
    ::pipe(FArret);
    const int nombre = std::max(1, ANombreFils);
    FPassages.resize(std::size_t(nombre));
    for (auto& passage : FPassages) ::pipe2(passage.data(), O_CLOEXEC);
    for (int f = 0; f < nombre; ++f)
      FFils.emplace_back([this, f] {
        EpinglerServeur();
        Servir(f);
      });
  }
  ~TServeurPlancher() {
    ::write(FArret[1], "x", 1);
    for (std::thread& f : FFils) f.join();
    ::close(FArret[0]);
    ::close(FArret[1]);
    for (auto& passage : FPassages) {
      // Connections handed over and not yet taken.
      int32_t recu[2];
      NonBloquant(passage[0]);
      while (::read(passage[0], recu, sizeof recu) == ssize_t(sizeof recu)) ::close(recu[0]);
      ::close(passage[0]);
      ::close(passage[1]);
    }
    ::close(FEcoute);
  }

  uint16_t Port = 0;

 private:
  struct TConnexion {
    explicit TConnexion(int AFd) : Canal(AFd) {}
    TCanal Canal;
    int32_t Ident = 0;
    TypeMasqueCryptage Masque{};
    std::array<uint8_t, 16> Challenge{};
  };

  // Keys of the epoll events that are not connections (a connection's is its record's address).
  static constexpr uint64_t KEcoute = 0, KArret = 1, KPassage = 2;

  void Servir(int AFil) {
    TChiffreurClientServeur un(FTexteUn), deux(FTexteDeux);
    const int ep = ::epoll_create1(0);
    epoll_event e{};
    e.events = EPOLLIN;
    if (AFil == 0) {
      e.data.u64 = KEcoute;
      ::epoll_ctl(ep, EPOLL_CTL_ADD, FEcoute, &e);
    }
    e.data.u64 = KArret;
    ::epoll_ctl(ep, EPOLL_CTL_ADD, FArret[0], &e);
    e.data.u64 = KPassage;
    ::epoll_ctl(ep, EPOLL_CTL_ADD, FPassages[std::size_t(AFil)][0], &e);
    std::vector<std::unique_ptr<TConnexion>> connexions;
    // Takes a connection into this thread: its number told, then its frames read here alone.
    const auto adopter = [&](int AFd, int32_t AIdent) {
      const int un1 = 1;
      ::setsockopt(AFd, IPPROTO_TCP, TCP_NODELAY, &un1, sizeof un1);
      connexions.push_back(std::make_unique<TConnexion>(AFd));
      TConnexion& c = *connexions.back();
      c.Ident = AIdent;
      epoll_event a{};
      a.events = EPOLLIN;
      a.data.ptr = &c;
      ::epoll_ctl(ep, EPOLL_CTL_ADD, AFd, &a);
      const int32_t ids[4] = {c.Ident, c.Ident, c.Ident, c.Ident};
      c.Canal.Envoyer(CM_REPONDRE_IDENT_CONNEXION, c.Ident, ids, sizeof ids);
    };
    epoll_event evenements[128];
    for (bool fini = false; !fini;) {
      const int n = ::epoll_wait(ep, evenements, 128, 1000);
      for (int k = 0; k < n; ++k) {
        const uint64_t cle = evenements[k].data.u64;
        if (cle == KArret) {
          fini = true;
        } else if (cle == KEcoute) {
          const int fd = ::accept(FEcoute, nullptr, nullptr);
          if (fd < 0) continue;
          const int32_t ident = ++FAcceptees;
          const std::size_t fil = std::size_t(ident - 1) % FPassages.size();
          const int32_t passage[2] = {fd, ident};
          if (fil == 0) adopter(fd, ident);
          else if (::write(FPassages[fil][1], passage, sizeof passage) != ssize_t(sizeof passage)) ::close(fd);
        } else if (cle == KPassage) {
          int32_t recu[2];
          if (::read(FPassages[std::size_t(AFil)][0], recu, sizeof recu) == ssize_t(sizeof recu)) adopter(recu[0], recu[1]);
        } else {
          TConnexion& c = *static_cast<TConnexion*>(evenements[k].data.ptr);
          if (!c.Canal.Lire()) {
            ::epoll_ctl(ep, EPOLL_CTL_DEL, c.Canal.Fd, nullptr);
            continue;
          }
          TOrdreRecu o;
          while (c.Canal.Extraire(o) == 1) Repondre(c, o, un, deux);
        }
      }
    }
    connexions.clear();
    ::close(ep);
  }

  void Repondre(TConnexion& AConnexion, const TOrdreRecu& AOrdre, TChiffreurClientServeur& AUn,
                TChiffreurClientServeur& ADeux) {
    TCanal& canal = AConnexion.Canal;
    switch (AOrdre.Code) {
      case CM_ENVOYER_HOST: {
        const QByteArray h(TypeEnvoiHostServeur::Taille, '\0');
        canal.Envoyer(CM_ENVOYER_HOST, AConnexion.Ident, h);
        break;
      }
      case CM_DEMANDER_IDENTIFICATION: {
        TypeReponseIdentification r;
        if (AOrdre.Donnees.size() == 73 &&
            AUn.TryDechiffrer(AOrdre.Donnees.constData() + 1, 72, AConnexion.Masque.data(), TailleMasque)) {
          RAND_bytes(AConnexion.Challenge.data(), 16);
          r.Resultat = ResultatIdentificationOk;
          ADeux.Chiffrer(AConnexion.Challenge.data(), 16, r.Enveloppe.data(), TypeReponseIdentification::TailleEnveloppe);
        }
        canal.Envoyer(CM_REPONDRE_IDENTIFICATION, AConnexion.Ident, r.EnOctets());
        break;
      }
      case CM_DEMANDER_AUTHENTIFICATION: {
        TypeReponseAuthentification r;
        uint8_t clair[TailleClairAuthentification];
        const bool ok = AOrdre.Donnees.size() == TChiffreurClientServeur::TailleApresChiffrement(TailleClairAuthentification) &&
                        ADeux.TryDechiffrer(AOrdre.Donnees.constData(), AOrdre.Donnees.size(), clair, sizeof clair) &&
                        VerifierDispersion(clair, AConnexion.Masque, AConnexion.Challenge);
        QString cle;
        if (ok) {
          std::array<uint8_t, 16> contre;
          std::memcpy(contre.data(), clair + TailleBlocDisperse, 16);
          r.Resultat = ResultatAuthentificationOk;
          r.ContreChallenge = DisperserSelonMasque(AConnexion.Masque, contre);
          uint8_t hasard[30];
          RAND_bytes(hasard, sizeof hasard);
          cle = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(hasard), sizeof hasard).toHex());
          const TypeChaineCourte60 courte(cle);
          char octets[TypeChaineCourte60::Taille];
          courte.EcrireOctets(octets);
          ADeux.Chiffrer(octets, sizeof octets, r.Enveloppe.data(), TypeReponseAuthentification::TailleEnveloppe);
        }
        canal.Envoyer(CM_REPONDRE_AUTHENTIFICATION, AConnexion.Ident, r.EnOctets());
        if (ok) canal.Cle = cle;
        break;
      }
      case CM_DEMANDER_LOGIN: {
        const char reponse[2] = {char(AutoriseModif), char(LoginOk)};
        canal.Envoyer(CM_REPONDRE_LOGIN, AConnexion.Ident, reponse, 2);
        break;
      }
      case CM_ANNULER_LOGIN:
        canal.Cle.clear();
        break;
      default:
        break;
    }
  }

  QString FTexteUn, FTexteDeux;
  int FEcoute = -1;
  int FArret[2] = {-1, -1};
  // Each thread's pipe of handed-over connections (descriptor and number).
  std::vector<std::array<int, 2>> FPassages;
  int32_t FAcceptees = 0;  // the accepting thread's
  std::vector<std::thread> FFils;
};

// ---------------------------------------------------------------------------------------------
// slapd on loopback: a directory of 10,000 people with salted SHA-1 passwords, loaded offline,
// and simple binds written here in BER.

QByteArray Ssha(const QByteArray& AMotDePasse) {
  uint8_t sel[8];
  RAND_bytes(sel, sizeof sel);
  QByteArray d = AMotDePasse + QByteArray(reinterpret_cast<const char*>(sel), sizeof sel);
  uint8_t h[20];
  unsigned int t = 0;
  EVP_Digest(d.constData(), size_t(d.size()), h, &t, EVP_sha1(), nullptr);
  return "{SSHA}" + (QByteArray(reinterpret_cast<const char*>(h), 20) + QByteArray(reinterpret_cast<const char*>(sel), 8)).toBase64();
}

QByteArray LongueurBer(qsizetype ATaille) {
  if (ATaille < 128) return QByteArray(1, char(ATaille));
  return QByteArray("\x82", 1) + char(ATaille >> 8) + char(ATaille & 0xFF);
}
QByteArray Tlv(char ABalise, const QByteArray& AValeur) { return QByteArray(1, ABalise) + LongueurBer(AValeur.size()) + AValeur; }
QByteArray EntierBer(uint32_t AValeur) {
  QByteArray o;
  do {
    o.prepend(char(AValeur & 0xFF));
    AValeur >>= 8;
  } while (AValeur);
  if (uint8_t(o[0]) & 0x80) o.prepend('\0');
  return Tlv(0x02, o);
}

QString DnUtilisateur(int i) { return QStringLiteral("cn=%1,ou=utilisateurs,dc=orbalis,dc=test").arg(LoginNumero(i)); }

QByteArray RequeteBind(uint32_t AMessage, const QString& ADn, const QString& AMotDePasse) {
  const QByteArray bind = EntierBer(3) + Tlv(0x04, ADn.toUtf8()) + Tlv(char(0x80), AMotDePasse.toUtf8());
  return Tlv(0x30, EntierBer(AMessage) + Tlv(0x60, bind));
}

// The length of the first whole BER message in the bytes (0 while incomplete, -1 malformed).
qsizetype MessageBer(const QByteArray& AOctets) {
  if (AOctets.size() < 2) return 0;
  if (AOctets[0] != 0x30) return -1;
  const uint8_t l = uint8_t(AOctets[1]);
  if (l < 128) return AOctets.size() >= 2 + l ? 2 + l : 0;
  const int n = l & 0x7F;
  if (n == 0 || n > 3) return -1;
  if (AOctets.size() < 2 + n) return 0;
  qsizetype taille = 0;
  for (int i = 0; i < n; ++i) taille = taille << 8 | uint8_t(AOctets[2 + i]);
  return AOctets.size() >= 2 + n + taille ? 2 + n + taille : 0;
}
// The result code of a bind answer (-1 when it is none).
int ResultatBind(const QByteArray& AMessage) {
  // The sequence's head, the message number, then the bind answer's head and its result code.
  qsizetype i = 1 + ((uint8_t(AMessage[1]) & 0x80) ? 1 + (AMessage[1] & 0x7F) : 1);
  if (i + 2 > AMessage.size() || AMessage[i] != 0x02) return -1;
  i += 2 + uint8_t(AMessage[i + 1]);
  if (i + 2 > AMessage.size() || AMessage[i] != 0x61) return -1;
  i += 1 + ((uint8_t(AMessage[i + 1]) & 0x80) ? 1 + (AMessage[i + 1] & 0x7F) : 1);
  if (i + 3 > AMessage.size() || AMessage[i] != 0x0a || AMessage[i + 1] != 0x01) return -1;
  return uint8_t(AMessage[i + 2]);
}

class TSlapd {
 public:
  explicit TSlapd(const QString& ADossier) : FDossier(ADossier) {}
  ~TSlapd() { Arreter(); }

  // Config, data loaded with slapadd, then slapd in the foreground on a free loopback port. The
  // reason of a failure in AErreur.
  bool Demarrer(int AUtilisateurs, QString& AErreur) {
    QDir(FDossier).mkpath(QStringLiteral("db"));
    const QString conf = FDossier + QStringLiteral("/slapd.conf");
    QFile c(conf);
    if (!c.open(QIODevice::WriteOnly)) return (AErreur = QStringLiteral("slapd.conf")), false;
    // slapd at its fastest: no log of each operation (its default level writes several lines a
    // bind), unless --journal-slapd asks for it.
    c.write(QStringLiteral("include /etc/ldap/schema/core.schema\n"
                           "pidfile %1/slapd.pid\nargsfile %1/slapd.args\n%2"
                           "modulepath /usr/lib/ldap\nmoduleload back_mdb\n"
                           "database mdb\nmaxsize 1073741824\nsuffix \"dc=orbalis,dc=test\"\n"
                           "rootdn \"cn=admin,dc=orbalis,dc=test\"\ndirectory %1/db\n")
                .arg(FDossier, GJournalSlapd ? QString() : QStringLiteral("loglevel none\n"))
                .toUtf8());
    c.close();
    const QString ldif = FDossier + QStringLiteral("/base.ldif");
    QFile l(ldif);
    if (!l.open(QIODevice::WriteOnly)) return (AErreur = QStringLiteral("base.ldif")), false;
    l.write("dn: dc=orbalis,dc=test\nobjectClass: dcObject\nobjectClass: organization\ndc: orbalis\no: Orbalis\n\n"
            "dn: ou=utilisateurs,dc=orbalis,dc=test\nobjectClass: organizationalUnit\nou: utilisateurs\n\n");
    for (int i = 0; i < AUtilisateurs; ++i)
      l.write(QStringLiteral("dn: %1\nobjectClass: person\ncn: %2\nsn: Nom%3\nuserPassword: %4\n\n")
                  .arg(DnUtilisateur(i), LoginNumero(i))
                  .arg(i)
                  .arg(QString::fromLatin1(Ssha(MotDePasseNumero(i).toUtf8())))
                  .toUtf8());
    l.close();
    QProcess ajout;
    ajout.setProcessChannelMode(QProcess::MergedChannels);
    ajout.start(QStringLiteral("/usr/sbin/slapadd"), {"-q", "-f", conf, "-l", ldif});
    if (!ajout.waitForFinished(120000) || ajout.exitStatus() != QProcess::NormalExit || ajout.exitCode() != 0)
      return (AErreur = QStringLiteral("slapadd : ") + QString::fromLocal8Bit(ajout.readAll()).trimmed()), false;
    Port = PortLibre();
    FProcessus.setProcessChannelMode(QProcess::MergedChannels);
    // On the server's cores, as the controller's server.
    FProcessus.setChildProcessModifier([] { sched_setaffinity(0, sizeof GCoeurs.Serveur, &GCoeurs.Serveur); });
    FProcessus.start(QStringLiteral("/usr/sbin/slapd"),
                     {"-d", "0", "-f", conf, "-h", QStringLiteral("ldap://127.0.0.1:%1/").arg(Port)});
    if (!FProcessus.waitForStarted(10000)) return (AErreur = QStringLiteral("slapd ne démarre pas")), false;
    for (int essai = 0; essai < 200; ++essai) {
      const int fd = Connecter(Port);
      if (fd >= 0) {
        ::close(fd);
        return true;
      }
      if (FProcessus.waitForFinished(50)) break;
    }
    AErreur = QStringLiteral("slapd n'écoute pas : ") + QString::fromLocal8Bit(FProcessus.readAll()).trimmed();
    Arreter();
    return false;
  }

  void Arreter() {
    if (FProcessus.state() == QProcess::NotRunning) return;
    FProcessus.terminate();
    if (!FProcessus.waitForFinished(10000)) {
      FProcessus.kill();
      FProcessus.waitForFinished(5000);
    }
  }

  uint16_t Port = 0;
  qint64 Pid() const { return FProcessus.processId(); }

 private:
  QString FDossier;
  QProcess FProcessus;
};

// 64 connections binding again and again, one bind in flight on each, each bind for a user drawn
// at random among AUtilisateurs, driven by one thread per client core.
TResultatCharge ChargeSlapd(uint16_t APort, int AUtilisateurs, double ADuree = KDureeMesure) {
  TResultatCharge r;
  struct TLien {
    int Fd = -1;
    uint32_t Message = 1;
    QByteArray Recu;
  };
  EpinglerClient();
  std::vector<TLien> liens(KPairs);
  for (TLien& l : liens) {
    l.Fd = Connecter(APort);
    if (l.Fd < 0) return r;
    NonBloquant(l.Fd);
  }
  const int nombreFils = GCoeurs.NombreClients;
  const auto debutMesure =
      THorlogeBanc::now() + std::chrono::duration_cast<THorlogeBanc::duration>(std::chrono::duration<double>(KDureeChauffe));
  const auto fin = debutMesure + std::chrono::duration_cast<THorlogeBanc::duration>(std::chrono::duration<double>(ADuree));
  std::atomic<int64_t> operations{0}, erreurs{0};
  std::vector<std::thread> fils;
  for (int f = 0; f < nombreFils; ++f)
    fils.emplace_back([&, f] {
      EpinglerClient();
      std::mt19937 hasard(uint32_t(f * 7919 + 17) ^ uint32_t(THorlogeBanc::now().time_since_epoch().count()));
      const auto envoyer = [&](TLien& ALien) {
        ALien.Message = ALien.Message % 0x7FFFFFFF + 1;
        const int u = int(hasard() % uint32_t(AUtilisateurs));
        const QByteArray q = RequeteBind(ALien.Message, DnUtilisateur(u), MotDePasseNumero(u));
        return EcrireTout(ALien.Fd, q.constData(), q.size());
      };
      const int ep = ::epoll_create1(0);
      int64_t ops = 0, errs = 0;
      for (int i = f; i < KPairs; i += nombreFils) {
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.u32 = uint32_t(i);
        ::epoll_ctl(ep, EPOLL_CTL_ADD, liens[std::size_t(i)].Fd, &e);
        if (!envoyer(liens[std::size_t(i)])) ++errs;
      }
      epoll_event evenements[KPairs];
      char tampon[4096];
      bool mesure = false;
      for (;;) {
        const auto maintenant = THorlogeBanc::now();
        if (!mesure && maintenant >= debutMesure) {
          mesure = true;
          ops = 0;
        }
        if (maintenant >= fin) break;
        const int n = ::epoll_wait(ep, evenements, KPairs, 100);
        for (int k = 0; k < n; ++k) {
          TLien& l = liens[evenements[k].data.u32];
          const ssize_t lu = ::recv(l.Fd, tampon, sizeof tampon, 0);
          if (lu <= 0) {
            if (lu < 0 && errno == EAGAIN) continue;
            ++errs;
            ::epoll_ctl(ep, EPOLL_CTL_DEL, l.Fd, nullptr);
            continue;
          }
          l.Recu.append(tampon, lu);
          qsizetype t;
          while ((t = MessageBer(l.Recu)) > 0) {
            if (ResultatBind(l.Recu.left(t)) != 0) ++errs;
            else ++ops;
            l.Recu.remove(0, t);
            if (!envoyer(l)) ++errs;
          }
          if (t < 0) ++errs;
        }
      }
      ::close(ep);
      operations += ops;
      erreurs += errs;
    });
  for (std::thread& t : fils) t.join();
  r.Duree = Secondes(THorlogeBanc::now() - debutMesure);
  r.Operations = operations;
  r.Erreurs = erreurs;
  r.Ok = r.Erreurs == 0;
  for (auto& l : liens) ::close(l.Fd);
  return r;
}

// ---------------------------------------------------------------------------------------------
// The server and its base.

void CreerUtilisateurs(TBaseXiUtilisateurs* ABase, int ADebut, int AFin) {
  TRef<ITransactionBase> t;
  ABase->CreerTransaction(false, t);
  TXiUtilisateur* table = ABase->GetTableUtilisateur();
  for (int i = ADebut; i < AFin; ++i) {
    TypeUtilisateur u;
    table->RemplirParDefaut(&u);
    u.LoginUtilisateur.SetValeur(LoginNumero(i));
    u.MotDePasse.SetValeur(MotDePasseNumero(i));
    u.Nom = QStringLiteral("Nom%1").arg(i);
    u.Prenom = QStringLiteral("Prénom %1").arg(i % 977);
    u.GenreUtilisateur = GU_Standard;
    table->Creer(&u);
  }
  t->Valider();
}

struct TMesureIdentification {
  double Identification = 0;  // seconds per identification
  double Plancher = 0;        // seconds per pass of the floor
  int Refus = 0;
  int CandidatsPlancher = 0;  // keys passing the floor's padding test, summed over the envelopes
  bool PlancherMesure = false;
};

// KIdentificationsMesurees envelopes of users spread over the base, identified by the server's
// handshake (as a client in the administrative mode); the floor on the same envelopes.
TMesureIdentification MesurerIdentification(TPoigneeMainServeur* APoignee, int AUtilisateurs) {
  TMesureIdentification m;
  std::vector<QByteArray> enveloppes;
  std::vector<uint32_t> idents;
  TXiUtilisateur* table = GetGestionNetBaseUtilisateurs()->GetBaseXi()->GetTableUtilisateur();
  for (int k = 0; k < KIdentificationsMesurees; ++k) {
    const int i = int((int64_t(k) * 7919 + 13) % AUtilisateurs);
    TChiffreurClientServeur c(TChiffreurClientServeur::TexteIdentifiants(LoginNumero(i), QString()));
    const TypeMasqueCryptage masque = MasqueAleatoire();
    QByteArray e(TChiffreurClientServeur::TailleApresChiffrement(16), Qt::Uninitialized);
    c.Chiffrer(masque.data(), 16, e.data(), e.size());
    enveloppes.push_back(e);
    TypeLoginCrypte l;
    l.SetValeur(LoginNumero(i));
    idents.push_back(table->IdentParNumero(table->RechercherParLogin(l)));
  }
  const bool plancher = AesNiPresent() && PlancherConforme();
  std::vector<TCleDechiffrement> cles;
  if (plancher) {
    cles.resize(std::size_t(AUtilisateurs));
    for (int i = 0; i < AUtilisateurs; ++i)
      ExpanserCle(TCacheClesIdentification::CleFormeUn(LoginNumero(i), QString()), cles[std::size_t(i)]);
  }
  // One untimed pass of each warms the caches; then rounds that alternate the two, the median round
  // of each kept (the machine is shared: a round can lose its core for a while).
  APoignee->IdentifierClient(GP_Client, 0, ML_ModeAdministratif, reinterpret_cast<const uint8_t*>(enveloppes[0].constData()), 72);
  if (plancher) CandidatsPlancher(cles, reinterpret_cast<const uint8_t*>(enveloppes[0].constData()));
  std::vector<double> tours, toursPlancher;
  for (int tour = 0; tour < KToursIdentification; ++tour) {
    m.Refus = 0;
    const auto debut = THorlogeBanc::now();
    for (int k = 0; k < KIdentificationsMesurees; ++k) {
      const auto r = APoignee->IdentifierClient(GP_Client, 0, ML_ModeAdministratif,
                                                reinterpret_cast<const uint8_t*>(enveloppes[std::size_t(k)].constData()), 72);
      m.Refus += !r.Identifie || r.IdentUtilisateur != idents[std::size_t(k)];
    }
    tours.push_back(Secondes(THorlogeBanc::now() - debut) / KIdentificationsMesurees);
    if (!plancher) continue;
    m.CandidatsPlancher = 0;
    const auto debutPlancher = THorlogeBanc::now();
    for (int k = 0; k < KIdentificationsMesurees; ++k)
      m.CandidatsPlancher += CandidatsPlancher(cles, reinterpret_cast<const uint8_t*>(enveloppes[std::size_t(k)].constData()));
    toursPlancher.push_back(Secondes(THorlogeBanc::now() - debutPlancher) / KIdentificationsMesurees);
  }
  const auto mediane = [](std::vector<double> AValeurs) {
    std::sort(AValeurs.begin(), AValeurs.end());
    return AValeurs.empty() ? 0.0 : AValeurs[AValeurs.size() / 2];
  };
  m.Identification = mediane(tours);
  m.Plancher = mediane(toursPlancher);
  m.PlancherMesure = plancher;
  return m;
}

void ImprimerIdentification(const char* ANom, int AUtilisateurs, const TMesureIdentification& AMesure, double AObjectif) {
  std::printf("identification, %s (%d utilisateurs), médiane de %d tours : %.1f µs (objectif < %.0f µs)%s\n", ANom, AUtilisateurs,
              KToursIdentification, AMesure.Identification * 1e6, AObjectif * 1e6, AMesure.Refus ? "  ÉCHECS" : "");
  if (AMesure.Refus) std::printf("  identifications manquées : %d sur %d\n", AMesure.Refus, KIdentificationsMesurees);
  if (AMesure.PlancherMesure)
    std::printf("  plancher (1 bloc AES-128 par utilisateur, clés expansées, AES-NI) : %.1f µs ; ratio %.2f ; "
                "candidats au test de remplissage : %.2f par enveloppe\n",
                AMesure.Plancher * 1e6, AMesure.Identification / AMesure.Plancher,
                double(AMesure.CandidatsPlancher) / KIdentificationsMesurees);
  else
    std::printf("  plancher : non mesuré (pas d'AES-NI, ou résultat différent d'OpenSSL)\n");
}

int64_t OctetsTas() {
  const struct mallinfo2 i = mallinfo2();
  return int64_t(i.uordblks + i.hblkhd);
}
int64_t OctetsResidents() {
  QFile f(QStringLiteral("/proc/self/statm"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> champs = f.readAll().split(' ');
  return champs.size() > 1 ? champs[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// The child that holds the idle connections: at each word of the parent (a byte on AGo) it starts
// a wave of KVague connections at once, non-blocking, four from each loopback address (127.1.x.y,
// 2,500 addresses for 10,000: the blacklist sees many peers, as on a site), says so (a byte on
// AFait), then at the last word closes them all. A wave stays below the listening backlog
// (SOMAXCONN, 4096): an idle client whose handshake the kernel completed with a SYN cookie while
// the accept queue was full is dropped for good, since it never sends again; a real peer sends its
// first frame at once and is taken when it is sent again. Run at the start of the child (this
// program started again, see TEnfantConnexions), before anything else: only system calls.
constexpr int KConnexionsParAdresse = 4;
constexpr int KVague = 2500;
[[noreturn]] void EnfantConnexions(uint16_t APort, int ANombre, int AGo, int AFait, const char* ACoeurs) {
  static int fds[KConnexionsInactives];
  // The peers' cores.
  cpu_set_t coeurs;
  if (ACoeurs && LireCoeurs(ACoeurs, coeurs)) sched_setaffinity(0, sizeof coeurs, &coeurs);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(APort);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int faites = 0;
  char c;
  while (faites < ANombre) {
    if (::read(AGo, &c, 1) != 1) ::_exit(3);
    for (int k = 0; k < KVague && faites < ANombre; ++k) {
      sockaddr_in source{};
      source.sin_family = AF_INET;
      const uint32_t adresse = uint32_t(faites / KConnexionsParAdresse);
      source.sin_addr.s_addr = htonl(0x7F010000u + adresse / 250 * 256u + adresse % 250 + 1u);
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
          (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS)) {
        ::_exit(2);
      }
      fds[faites++] = fd;
    }
    if (::write(AFait, "b", 1) != 1) ::_exit(4);
  }
  ::read(AGo, &c, 1);  // the order to close
  for (int i = 0; i < faites; ++i) ::close(fds[i]);
  ::_exit(0);
}

bool RelerverLimiteFichiers(rlim_t ABesoin) {
  rlimit l{};
  if (::getrlimit(RLIMIT_NOFILE, &l) != 0) return false;
  if (l.rlim_cur >= ABesoin) return true;
  if (l.rlim_max < ABesoin) {
    l.rlim_max = ABesoin;
    l.rlim_cur = ABesoin;
    return ::setrlimit(RLIMIT_NOFILE, &l) == 0;
  }
  l.rlim_cur = ABesoin;
  return ::setrlimit(RLIMIT_NOFILE, &l) == 0;
}

// The child that makes the connections, with its two pipes: this program again, started with
// posix_spawn (no copy of the parent's memory), so that the server pays no copy-on-write fault for
// each page it writes while the child lives, as a fork would make it.
constexpr char KOptionEnfant[] = "--enfant-connexions";
struct TEnfantConnexions {
  pid_t Pid = -1;
  int Go = -1, Fait = -1;
  bool Demarrer(uint16_t APort) {
    int go[2], fait[2];
    if (::pipe(go) != 0 || ::pipe(fait) != 0) return false;
    std::fflush(nullptr);
    const std::string port = std::to_string(APort), nombre = std::to_string(KConnexionsInactives),
                      lecture = std::to_string(go[0]), ecriture = std::to_string(fait[1]);
    char* arguments[] = {const_cast<char*>("charge_serveur"),  const_cast<char*>(KOptionEnfant),
                         const_cast<char*>(port.c_str()),      const_cast<char*>(nombre.c_str()),
                         const_cast<char*>(lecture.c_str()),   const_cast<char*>(ecriture.c_str()),
                         const_cast<char*>(GCoeurs.TexteClients.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, go[1]);
    posix_spawn_file_actions_addclose(&actions, fait[0]);
    const int erreur = ::posix_spawn(&Pid, "/proc/self/exe", &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (erreur != 0) Pid = -1;
    ::close(go[0]);
    ::close(fait[1]);
    Go = go[1];
    Fait = fait[0];
    NonBloquant(Fait);
    return Pid > 0;
  }
  bool Partir() { return ::write(Go, "g", 1) == 1; }
  bool Parti() {
    char c;
    return ::read(Fait, &c, 1) == 1;
  }
  void Fermer() {
    if (Pid > 0) {
      ::write(Go, "f", 1);
      int statut = 0;
      ::waitpid(Pid, &statut, 0);
      Pid = -1;
    }
    if (Go >= 0) ::close(Go);
    if (Fait >= 0) ::close(Fait);
    Go = Fait = -1;
  }
  ~TEnfantConnexions() { Fermer(); }
};

struct TMesureMemoire {
  bool Mesuree = false;
  QString Raison;
  int Connexions = 0;
  int64_t Tas = 0, Residents = 0;
  double Acceptation = 0, Fermeture = 0;  // seconds to take them all, and to remove them all
  TResultatCharge Logins;                 // 64 peers' repeated logins while they are held
};

// The floor of accepting and closing: a bare listening socket (the same backlog) whose thread
// accepts the same 10,000 connections with accept4, then waits with epoll for each to be closed by
// the child and closes its end. No event loop, no table, no blacklist.
TMesureMemoire PlancherConnexions() {
  TMesureMemoire m;
  if (!RelerverLimiteFichiers(rlim_t(KConnexionsInactives) + 1024)) {
    m.Raison = QStringLiteral("limite de fichiers ouverts");
    return m;
  }
  const int ecoute = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t l = sizeof a;
  if (ecoute < 0 || ::bind(ecoute, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(ecoute, SOMAXCONN) != 0 ||
      ::getsockname(ecoute, reinterpret_cast<sockaddr*>(&a), &l) != 0) {
    m.Raison = QStringLiteral("écoute du plancher impossible");
    if (ecoute >= 0) ::close(ecoute);
    return m;
  }
  TEnfantConnexions enfant;
  if (!enfant.Demarrer(ntohs(a.sin_port))) {
    m.Raison = QStringLiteral("fork");
    ::close(ecoute);
    return m;
  }
  std::vector<int> fds;
  fds.reserve(KConnexionsInactives);
  const auto debut = THorlogeBanc::now();
  for (int demandees = 0; demandees < KConnexionsInactives;) {
    enfant.Partir();
    demandees = std::min(demandees + KVague, KConnexionsInactives);
    while (int(fds.size()) < demandees) {
      const int fd = ::accept4(ecoute, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) break;
      fds.push_back(fd);
    }
    if (int(fds.size()) < demandees) break;
  }
  m.Acceptation = Secondes(THorlogeBanc::now() - debut);
  m.Connexions = int(fds.size());
  const int ep = ::epoll_create1(EPOLL_CLOEXEC);
  for (const int fd : fds) {
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.fd = fd;
    ::epoll_ctl(ep, EPOLL_CTL_ADD, fd, &e);
  }
  const auto debutFermeture = THorlogeBanc::now();
  ::write(enfant.Go, "f", 1);
  int restantes = int(fds.size());
  epoll_event evenements[256];
  while (restantes > 0) {
    const int n = ::epoll_wait(ep, evenements, 256, 20000);
    if (n <= 0) break;
    for (int k = 0; k < n; ++k) {
      char tampon[64];
      if (::read(evenements[k].data.fd, tampon, sizeof tampon) > 0) continue;
      ::close(evenements[k].data.fd);  // closing also takes it out of epoll
      --restantes;
    }
  }
  m.Fermeture = Secondes(THorlogeBanc::now() - debutFermeture);
  enfant.Fermer();
  ::close(ep);
  ::close(ecoute);
  m.Mesuree = m.Connexions == KConnexionsInactives && restantes == 0;
  return m;
}

TMesureMemoire MesurerConnexionsInactives(TVmServeur* AServeur, uint16_t APort) {
  TMesureMemoire m;
  if (!RelerverLimiteFichiers(rlim_t(KConnexionsInactives) + 1024)) {
    m.Raison = QStringLiteral("la limite de fichiers ouverts ne peut être portée à %1").arg(KConnexionsInactives + 1024);
    return m;
  }
  const auto nombre = [AServeur] {
    TXiClientConnecte* t = AServeur->GetClientsConnectes();
    return t ? int(t->NombreArticles()) : 0;
  };
  PatienterQue([&] { return nombre() == 0; }, 10000);
  const int depart = nombre();
  malloc_trim(0);
  const int64_t tasAvant = OctetsTas(), residentsAvant = OctetsResidents();
  TEnfantConnexions enfant;
  bool ok = enfant.Demarrer(APort);
  const auto debut = THorlogeBanc::now();
  // Each wave started by the child, then taken by the server.
  for (int demandees = 0; ok && demandees < KConnexionsInactives;) {
    ok = enfant.Partir();
    demandees = std::min(demandees + KVague, KConnexionsInactives);
    ok = ok && PatienterQue([&] { return enfant.Parti(); }, 60000);
    ok = ok && PatienterQue([&] { return nombre() >= depart + demandees; }, 60000);
  }
  m.Acceptation = Secondes(THorlogeBanc::now() - debut);
  // Let the server's first answers and timers settle.
  PatienterQue([] { return false; }, 300);
  m.Connexions = nombre() - depart;
  m.Tas = OctetsTas() - tasAvant;
  m.Residents = OctetsResidents() - residentsAvant;
  m.Mesuree = ok && m.Connexions == KConnexionsInactives;
  if (!m.Mesuree) m.Raison = QStringLiteral("%1 connexions seulement").arg(m.Connexions);
  // The 64 active peers' logins with the idle connections held.
  if (m.Mesuree) PendantBoucle([&] { m.Logins = ChargePairs(APort, TypeCharge::Login, [](int i) { return 1 + i; }); });
  const int avantFermeture = nombre();
  enfant.Fermer();
  const auto debutFermeture = THorlogeBanc::now();
  PatienterQue([&] { return nombre() <= avantFermeture - m.Connexions; }, 120000);
  m.Fermeture = Secondes(THorlogeBanc::now() - debutFermeture);
  return m;
}

QString ChargeMachine() {
  QFile f(QStringLiteral("/proc/loadavg"));
  return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).trimmed() : QStringLiteral("?");
}

void ImprimerDebit(const char* ANom, const TResultatCharge& AResultat) {
  std::printf("%s : %.0f /s (%lld en %.2f s, %lld erreurs)\n", ANom, AResultat.Debit(), (long long)AResultat.Operations,
              AResultat.Duree, (long long)AResultat.Erreurs);
}


// ---------------------------------------------------------------------------------------------
// Users created through the user service (IServiceUtilisateur.Creer) by one peer in lock step: the
// super user's workstation sends a service-call order and waits for its answer before the next.

constexpr char KOptionServeurCreations[] = "--serveur-creations";
constexpr int32_t KMethodeUnique = 3;  // the published-base service's one method
constexpr int32_t KMethodeCreer = 3;   // IServiceUtilisateur.Creer
constexpr uint32_t KInterlocuteurServices = 8;
const TGUID KServiceBasePubliee = TGUID::Depuis("{988F0D37-21DE-4D17-BADE-3E2A30EE991B}");
const TGUID KServiceUtilisateur = TGUID::Depuis("{962FC43B-DBEB-4C81-901F-C9CC16B65FCD}");

QByteArray ChaineBinaire(const QString& ATexte) {
  const QByteArray o = ATexte.toUtf8();
  QByteArray r(4, '\0');
  qToLittleEndian<qint32>(qint32(o.size()), r.data());
  return r + o;
}

QByteArray Entier32(int32_t AValeur) {
  QByteArray r(4, '\0');
  qToLittleEndian<qint32>(AValeur, r.data());
  return r;
}

// The service-call order in its request form, carried by CM_ENVOYER_OrdreReseau.
QByteArray OrdreAppel(int32_t AIdent, const TGUID& AListe, const TGUID& AService, int32_t AMethode,
                      const QByteArray& AParametres) {
  const QByteArray requete = ChaineBinaire(QStringLiteral("TORDREINVOCATIONSERVICE")) + QByteArray(1, '\1') +
                             AListe.VersOctets() + AService.VersOctets() + Entier32(AMethode) +
                             Entier32(int32_t(AParametres.size())) + AParametres + Entier32(0);
  TypeEnvoiOrdreReseau envoi;
  envoi.Destination = TypeInfosEchange{AIdent, GE_Unique};
  envoi.NomClasse = QStringLiteral("TORDREINVOCATIONSERVICE");
  envoi.ValeurA = 0;
  envoi.ValeurB = KInterlocuteurServices;
  envoi.Ordre = requete;
  return envoi.EnOctets();
}

// The parameters of Creer for a standard user of that login.
QByteArray ParametresCreer(const QString& ALogin) {
  TypeLoginCrypte login;
  login.SetValeur(ALogin);
  return ChaineBinaire(QStringLiteral("M.")) + ChaineBinaire(ALogin + QStringLiteral(" nom")) +
         ChaineBinaire(QStringLiteral("Jean")) +
         QByteArray(reinterpret_cast<const char*>(login.FValeurCryptee), TypeLoginCrypte::Taille) +
         QByteArray(1, char(GU_Standard));
}

// One call and its answer: the results' bytes (after the answer's own parts), or nothing with
// AOk false (an exception order, a refused or lost answer).
QByteArray Appeler(TPair& APair, const TGUID& AListe, const TGUID& AService, int32_t AMethode,
                   const QByteArray& AParametres, bool& AOk) {
  AOk = false;
  if (!APair.Canal.Envoyer(CM_ENVOYER_OrdreReseau, APair.Ident(),
                           OrdreAppel(APair.Ident(), AListe, AService, AMethode, AParametres)))
    return {};
  TOrdreRecu o;
  if (!APair.Canal.Attendre(CM_REPONDRE_OrdreReseau, o, 30.0)) return {};
  TypeReponseOrdreReseau reponse;
  if (!TypeReponseOrdreReseau::Lire(o.Donnees, reponse) ||
      reponse.NomClasse.Texte() != QStringLiteral("TORDREINVOCATIONSERVICE"))
    return {};
  AOk = true;
  return reponse.Ordre.toByteArray();
}

// The identifier of the list of the user base's services, as a peer finds it: the published-base
// service on the default list answers it (its 16 bytes end the answer).
bool ListeServices(TPair& APair, TGUID& AListe) {
  bool ok = false;
  const QByteArray r = Appeler(APair, TGUID{}, KServiceBasePubliee, KMethodeUnique, {}, ok);
  if (!ok || r.size() < 16) return false;
  const auto guid = TGUID::DepuisOctets(r.constData() + r.size() - 16, 16);
  if (!guid) return false;
  AListe = *guid;
  return true;
}

struct TMesureCreations {
  bool Ok = false;
  int64_t Creations = 0;
  double Duree = 0;
  int64_t Appels = 0;  // cheap calls
  double DureeAppels = 0;
  int64_t Syncs = 0;   // the floor's appends
  double DureeSyncs = 0;
  double Creation() const { return Creations > 0 ? Duree / double(Creations) : 0; }
  double Appel() const { return Appels > 0 ? DureeAppels / double(Appels) : 0; }
  double Sync() const { return Syncs > 0 ? DureeSyncs / double(Syncs) : 0; }
};

// The floor of a creation's durability: appends of AOctets bytes at the end of a file of the same
// folder, each followed by fdatasync, for ADuree seconds; adds to the count and the time.
void PlancherEcritureSynchronisee(const QString& ADossier, qint64 AOctets, double ADuree, int64_t& ANombre,
                                  double& ATemps) {
  const QByteArray chemin = QFile::encodeName(ADossier + QStringLiteral("/plancher.bin"));
  const int fd = ::open(chemin.constData(), O_CREAT | O_WRONLY | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const QByteArray octets(int(std::max<qint64>(AOctets, 1)), 'x');
  const auto debut = THorlogeBanc::now();
  const auto fin = debut + std::chrono::duration<double>(ADuree);
  while (THorlogeBanc::now() < fin) {
    if (::write(fd, octets.constData(), size_t(octets.size())) != octets.size() || ::fdatasync(fd) != 0) break;
    ++ANombre;
  }
  ATemps += Secondes(THorlogeBanc::now() - debut);
  ::close(fd);
}

// The super user's peer on APort: after a warm-up, ATranches slices of ADuree seconds each of
// creations (logins APrefixe + number), of the floor's appends of AOctets bytes + fdatasync in
// ADossier, and of the published-base call on the same connection, one after the other, so that
// the three meet the same disk and the same load; after each slice ARemettre puts the base back to
// its size.
TMesureCreations MesurerCreations(uint16_t APort, const QString& APrefixe, int ATranches, double ADuree,
                                  const QString& ADossier, qint64 AOctets, const std::function<void()>& ARemettre) {
  TMesureCreations m;
  TPair pair(Connecter(APort), QStringLiteral("SPR"), QString());
  TGUID liste;
  if (pair.Canal.Fd < 0 || !pair.Ouvrir() || !ListeServices(pair, liste)) return m;
  int numero = 0;
  const auto creer = [&] {
    bool ok = false;
    Appeler(pair, liste, KServiceUtilisateur, KMethodeCreer, ParametresCreer(APrefixe + QString::number(++numero)), ok);
    return ok;
  };
  for (auto fin = THorlogeBanc::now() + std::chrono::duration<double>(KDureeChauffe); THorlogeBanc::now() < fin;)
    if (!creer()) return m;
  for (int tranche = 0; tranche < ATranches; ++tranche) {
    auto debut = THorlogeBanc::now();
    auto fin = debut + std::chrono::duration<double>(ADuree);
    while (THorlogeBanc::now() < fin) {
      if (!creer()) return m;
      ++m.Creations;
    }
    m.Duree += Secondes(THorlogeBanc::now() - debut);
    PlancherEcritureSynchronisee(ADossier, AOctets, ADuree / 2, m.Syncs, m.DureeSyncs);
    debut = THorlogeBanc::now();
    fin = debut + std::chrono::duration<double>(ADuree / 4);
    while (THorlogeBanc::now() < fin) {
      TGUID l;
      if (!ListeServices(pair, l)) return m;
      ++m.Appels;
    }
    m.DureeAppels += Secondes(THorlogeBanc::now() - debut);
    // The base back to its size (not measured).
    if (ARemettre) ARemettre();
  }
  m.Ok = true;
  return m;
}

// The users of the base raised to ANombre (numbered users after those it has), then saved whole.
void CompleterBase(TBaseXiUtilisateurs* ABase, int ANombre) {
  const int present = ABase->GetTableUtilisateur()->NombreArticles();
  if (present < ANombre) CreerUtilisateurs(ABase, 1000000 + present, 1000000 + ANombre);
  GetGestionNetBaseUtilisateurs()->Enregistrer();
}

// "charge_serveur creations": one peer creating users in lock step, on a base of 100 users and
// then of 10,000, beside the floors measured in slices between the creations: an fdatasync'd append
// of a creation's journal bytes in the same folder, and a cheap service call on the same connection.
int ChargeCreations(const QString& ADossier) {
  TServeurBanc serveur;
  if (!serveur.Demarrer() || !serveur.Activer()) {
    std::fprintf(stderr, "le serveur ne démarre pas\n");
    return 1;
  }
  const QString fichier = GetGestionNetBaseUtilisateurs()->GetNomFichier();
  // The bytes one creation appends (its "CMD" section), as the first creation shows them.
  constexpr qint64 KOctetsCreation = 341;
  std::vector<std::pair<int, TMesureCreations>> resultats;
  for (const int taille : {100, 10000}) {
    TBaseXiUtilisateurs* base = serveur.Base();
    CompleterBase(base, taille);
    char titre[112];
    std::snprintf(titre, sizeof titre, "créations par IServiceUtilisateur.Creer, un pair pas à pas, base de %d utilisateurs",
                  taille);
    Titre(titre);
    std::printf("fichier : %lld octets\n", (long long)QFileInfo(fichier).size());
    TNetBaseUtilisateurs* net = GetGestionNetBaseUtilisateurs()->GetNetBase();
    const int compactionsAvant = net->NombreCompactions();
    // Between the slices the users they created are deleted (on the server's thread, in one
    // transaction), so that every slice meets a base of that size.
    std::vector<uint32_t> initiaux = base->GetTableUtilisateur()->GetNumerosArticles();
    std::sort(initiaux.begin(), initiaux.end());
    QObject contexte;
    const auto remettre = [&] {
      QMetaObject::invokeMethod(
          &contexte,
          [&] {
            TXiUtilisateur* table = base->GetTableUtilisateur();
            TRef<ITransactionBase> t;
            base->CreerTransaction(false, t);
            for (const uint32_t n : table->GetNumerosArticles())
              if (!std::binary_search(initiaux.begin(), initiaux.end(), n)) table->Supprimer(n);
            t->Valider();
          },
          Qt::BlockingQueuedConnection);
    };
    TMesureCreations m;
    PendantBoucle([&] {
      m = MesurerCreations(serveur.Port(), QStringLiteral("C%1X").arg(taille), 8, 0.75, ADossier, KOctetsCreation,
                           remettre);
    });
    if (!m.Ok) {
      std::fprintf(stderr, "créations interrompues\n");
      return 1;
    }
    const qint64 octets = net->GetFichier()->NombreCommandesJournal() > 0
                              ? net->GetFichier()->OctetsJournal() / net->GetFichier()->NombreCommandesJournal()
                              : 0;
    std::printf("créations : %.0f /s (%lld en %.2f s, %.3f ms chacune) ; %d compaction(s) ; %d utilisateurs à la fin ; "
                "journal : %d commande(s), %lld octets par commande\n",
                1.0 / m.Creation(), (long long)m.Creations, m.Duree, m.Creation() * 1e3,
                net->NombreCompactions() - compactionsAvant, base->GetTableUtilisateur()->NombreArticles(),
                net->GetFichier()->NombreCommandesJournal(), (long long)octets);
    std::printf("plancher, %lld octets ajoutés + fdatasync, même dossier, entre les tranches : %.0f /s (%.3f ms)\n",
                (long long)KOctetsCreation, 1.0 / m.Sync(), m.Sync() * 1e3);
    std::printf("plancher, appel de service simple (base publiée), même connexion : %.0f /s (%.3f ms)\n",
                1.0 / m.Appel(), m.Appel() * 1e3);
    std::printf("  création / (écriture + fdatasync) : %.2f ; création - (écriture + fdatasync) - appel simple : "
                "%.3f ms\n",
                m.Creation() / m.Sync(), (m.Creation() - m.Sync() - m.Appel()) * 1e3);
    resultats.emplace_back(taille, m);
  }
  Titre("résumé des créations");
  const TMesureCreations& petite = resultats.front().second;
  const TMesureCreations& grande = resultats.back().second;
  std::printf("base de 100 : %.0f /s ; base de 10 000 : %.0f /s (objectif >= 300) ; ratio 10 000 / 100 : %.2f "
              "(objectif >= 0.8)\n",
              1.0 / petite.Creation(), 1.0 / grande.Creation(), petite.Creation() / grande.Creation());
  std::printf("ratio 10 000 / 100 rapporté au plancher de chacune (le disque est partagé) : %.2f\n",
              (petite.Creation() / petite.Sync()) / (grande.Creation() / grande.Sync()));
  std::printf("10 000 : création %.3f ms, plancher écriture + fdatasync %.3f ms (ratio %.2f), appel simple %.3f ms\n",
              grande.Creation() * 1e3, grande.Sync() * 1e3, grande.Creation() / grande.Sync(), grande.Appel() * 1e3);
  return 0;
}

// The server of the kill campaign, in a child process: the base of ADossier (made up to 10,000
// users the first time), the server on a loopback port written on standard output; runs until
// killed.
int ServeurCreations() {
  TServeurBanc serveur;
  if (!serveur.Demarrer()) return 1;
  if (serveur.Base()->GetTableUtilisateur()->NombreArticles() < KUtilisateurs) CompleterBase(serveur.Base(), KUtilisateurs);
  if (!serveur.Activer()) return 1;
  std::printf("PORT %d\n", int(serveur.Port()));
  std::fflush(stdout);
  QEventLoop boucle;
  boucle.exec();
  return 0;
}

// The temporary files of whole writes beside the base.
QStringList Temporaires(const QString& ADossier) {
  return QDir(ADossier).entryList({QStringLiteral(".ZevUdaOb2012.profils*.tmp")}, QDir::Files | QDir::Hidden);
}

// "charge_serveur interruptions [rounds]": a stream of confirmed creations on a 10,000-user base,
// its server killed with SIGKILL at a random moment of each round (inside a creation: its call, its
// commit, its sync; or inside a compaction, after each creation in every other round); after each
// kill the base is opened as the next start opens it and every confirmed user is looked for.
int CampagneInterruptions(const QString& ADossier, int ATours) {
  QStringList confirmes;
  int manquants = 0, ouvertures = 0, compactionsFrequentes = 0, dansCompaction = 0;
  std::mt19937 alea(uint32_t(std::random_device{}()));
  const auto debutCampagne = THorlogeBanc::now();
  for (int tour = 0; tour < ATours; ++tour) {
    QProcess enfant;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Every other round compacts after each creation (a compaction of the 10,000-user file takes
    // tens of milliseconds), and the kill comes in the next 60 ms: inside one, most of the time.
    const bool frequentes = tour % 2 == 1;
    if (frequentes) {
      env.insert(QStringLiteral("ORB_COMPACTION_PART"), QStringLiteral("0.0001"));
      env.insert(QStringLiteral("ORB_COMPACTION_OCTETS_MIN"), QStringLiteral("1"));
      ++compactionsFrequentes;
    }
    enfant.setProcessEnvironment(env);
    enfant.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    enfant.start(QStringLiteral("/proc/self/exe"), {QString::fromLatin1(KOptionServeurCreations)});
    const QStringList temporaires = Temporaires(ADossier);
    QByteArray ligne;
    if (enfant.waitForStarted(10000))
      while (!ligne.contains('\n') && enfant.waitForReadyRead(120000)) ligne += enfant.readAllStandardOutput();
    if (!ligne.startsWith("PORT ")) {
      std::fprintf(stderr, "tour %d : le serveur ne démarre pas\n", tour);
      return 1;
    }
    ++ouvertures;
    const uint16_t port = uint16_t(ligne.mid(5).trimmed().toInt());
    TPair pair(Connecter(port), QStringLiteral("SPR"), QString());
    TGUID liste;
    if (pair.Canal.Fd < 0 || !pair.Ouvrir() || !ListeServices(pair, liste)) {
      std::fprintf(stderr, "tour %d : pair refusé\n", tour);
      return 1;
    }
    // Confirmed creations, then one more during which the server dies.
    const int nombre = 1 + int(alea() % (frequentes ? 10 : 150));
    for (int i = 1; i <= nombre; ++i) {
      const QString login = QStringLiteral("R%1N%2").arg(tour).arg(i);
      bool ok = false;
      Appeler(pair, liste, KServiceUtilisateur, KMethodeCreer, ParametresCreer(login), ok);
      if (!ok) {
        std::fprintf(stderr, "tour %d : création %d refusée\n", tour, i);
        return 1;
      }
      confirmes << login;
    }
    pair.Canal.Envoyer(CM_ENVOYER_OrdreReseau, pair.Ident(),
                       OrdreAppel(pair.Ident(), liste, KServiceUtilisateur, KMethodeCreer,
                                  ParametresCreer(QStringLiteral("R%1PERDU").arg(tour))));
    std::this_thread::sleep_for(std::chrono::microseconds(alea() % (frequentes ? 60000 : 3000)));
    ::kill(pid_t(enfant.processId()), SIGKILL);
    enfant.waitForFinished(10000);
    // A temporary file left beside the base: the kill came while a compaction copied the former file
    // (its new file has no name until it is whole, so a kill there leaves nothing to count: a floor).
    if (Temporaires(ADossier) != temporaires) ++dansCompaction;
    // The next start's reading.
    TRef<TInstanciateurBaseUTIObControleur> instanciateur = Creer<TInstanciateurBaseUTIObControleur>();
    TRef<IGestionNetBaseUtilisateurs> gestion(
        Creer<TGestionBaseUtilisateurs>(instanciateur.get(), NomFichierProfilsControleur(), nullptr));
    gestion->Instancier();
    if (!gestion->Ouvrir(false)) {
      std::fprintf(stderr, "tour %d : la base ne s'ouvre pas\n", tour);
      return 1;
    }
    TXiUtilisateur* table = gestion->GetBaseXi()->GetTableUtilisateur();
    int absents = 0;
    for (const QString& login : confirmes) absents += table->RechercherParLogin(login) == 0;
    manquants += absents;
    if ((tour + 1) % 10 == 0 || absents)
      std::printf("tour %d : %lld confirmés en tout, %d absent(s), %d utilisateurs dans la base\n", tour + 1,
                  (long long)confirmes.size(), absents, table->NombreArticles());
    gestion->Fermer();
  }
  Titre("résumé de la campagne");
  std::printf("%d tours (%d avec compactions fréquentes, au moins %d tués pendant une compaction) en %.1f s : %lld "
              "créations confirmées, %d absente(s) après redémarrage, la base ouverte %d fois sur %d\n",
              ATours, compactionsFrequentes, dansCompaction, Secondes(THorlogeBanc::now() - debutCampagne),
              (long long)confirmes.size(), manquants, ouvertures, ATours);
  return manquants == 0 ? 0 : 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The identification alone (charge_serveur identification): the handshake's search over a base of
// 10,000 and then 100,000 users, without the server and its peers, with the key stores as the
// processor allows (worker threads included), on the calling thread alone, and through the kept
// AES-NI schedules.

int ChargeIdentification() {
  TRef<TInstanciateurBaseUTIObControleur> instanciateur = Creer<TInstanciateurBaseUTIObControleur>();
  if (!DemarrerBaseUtilisateurs(instanciateur.get(), nullptr)) {
    std::fprintf(stderr, "la base d'utilisateurs ne démarre pas\n");
    return 1;
  }
  int code = 0;
  {
    TBaseXiUtilisateurs* base = GetGestionNetBaseUtilisateurs()->GetBaseXi();
    TCommunicationTcpServeur transport;
    TPoigneeMainServeur poignee(&transport, base);
    using TypeCalcul = TMagasinClesAES128::TypeCalcul;
    struct Variante {
      const char* Nom;
      TypeCalcul Calcul;
      bool Equipe;
    };
    const Variante variantes[] = {{"meilleur calcul, équipe", TMagasinClesAES128::MeilleurCalcul(), true},
                                  {"meilleur calcul, un seul fil", TMagasinClesAES128::MeilleurCalcul(), false},
                                  {"AES-NI, schedules gardés, un seul fil", TypeCalcul::AesNi, false}};
    int avant = 0;
    for (const int nombre : {KUtilisateurs, KUtilisateursGrandeBase}) {
      Titre(nombre == KUtilisateurs ? "identification, 10 000 utilisateurs" : "identification, 100 000 utilisateurs");
      CreerUtilisateurs(base, avant, nombre);
      avant = nombre;
      poignee.RechargerCles();
      for (const Variante& v : variantes) {
        for (const bool forme : {false, true}) {
          TMagasinClesAES128& magasin = poignee.CacheCles().Magasin(forme);
          if (!magasin.SetCalcul(v.Calcul)) magasin.SetCalcul(TypeCalcul::Portable);
          magasin.SetSeuilParallele(v.Equipe ? 16384 : SIZE_MAX);
        }
        std::printf("-- %s (charge : %s)\n", v.Nom, qPrintable(ChargeMachine()));
        const TMesureIdentification m = MesurerIdentification(&poignee, nombre);
        ImprimerIdentification(nombre == KUtilisateurs ? "10 000" : "100 000", nombre, m,
                               nombre == KUtilisateurs ? 1e-3 : 200e-6);
        if (m.Refus) code = 1;
      }
    }
  }
  ArreterBaseUtilisateurs();
  return code;
}

// ---------------------------------------------------------------------------------------------
// Rounds, medians, and the independent client.

constexpr double KDureeTour = 2.0;  // seconds of each rate in a round
constexpr int KToursParDefaut = 10;

double Mediane(std::vector<double> AValeurs) {
  if (AValeurs.empty()) return 0;
  std::sort(AValeurs.begin(), AValeurs.end());
  const size_t n = AValeurs.size();
  return n % 2 ? AValeurs[n / 2] : (AValeurs[n / 2 - 1] + AValeurs[n / 2]) / 2;
}

// The base of 10,000 users (U000000 to U009999, passwords MDP0 to MDP9999) and its server, started
// on loopback; nil when it does not start.
bool PreparerServeur(TServeurBanc& ABanc) {
  if (!ABanc.Demarrer() || !ABanc.Base()) return false;
  ABanc.FServeur->GetTransportTcp()->SetNombreFils(GNombreFils);
  CreerUtilisateurs(ABanc.Base(), 0, KUtilisateurs);
  ABanc.FServeur->GetPoigneeMain()->RechargerCles();
  return ABanc.Activer();
}

// Runs the independent client (pinned to the peers' cores) while this thread serves; its rate, 0
// when it failed.
double LancerClient(const QString& AProgramme, const QStringList& AArguments, QString& ALigne) {
  QProcess client;
  client.setChildProcessModifier([] { sched_setaffinity(0, sizeof GCoeurs.Clients, &GCoeurs.Clients); });
  QEventLoop boucle;
  QObject::connect(&client, &QProcess::finished, &boucle, &QEventLoop::quit);
  QObject::connect(&client, &QProcess::errorOccurred, &boucle, &QEventLoop::quit);
  client.start(AProgramme, AArguments);
  if (!client.waitForStarted(10000)) return 0;
  if (client.state() != QProcess::NotRunning) boucle.exec();
  client.waitForFinished(60000);
  ALigne = QString::fromLatin1(client.readAllStandardOutput()).trimmed();
  const QStringList champs = ALigne.split(QLatin1Char(' '));
  if (client.exitCode() != 0 || champs.size() < 5 || champs[4].toLongLong() != 0) return 0;
  return champs[1].chopped(2).toDouble();
}

// The processor time of every thread of process APid so far (ns, the scheduler's count).
int64_t TempsProcessus(qint64 APid) {
  int64_t total = 0;
  const QString dossier = QStringLiteral("/proc/%1/task").arg(APid);
  for (const QString& tid : QDir(dossier).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile f(dossier + QLatin1Char('/') + tid + QStringLiteral("/schedstat"));
    if (f.open(QIODevice::ReadOnly)) total += f.readAll().split(' ').value(0).toLongLong();
  }
  return total;
}

// The processor time of each thread of this process so far (ns, the scheduler's count).
std::unordered_map<int, int64_t> TempsFils() {
  std::unordered_map<int, int64_t> temps;
  for (const QString& tid : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile f(QStringLiteral("/proc/self/task/%1/schedstat").arg(tid));
    if (f.open(QIODevice::ReadOnly)) temps[tid.toInt()] = f.readAll().split(' ').value(0).toLongLong();
  }
  return temps;
}
// What the threads of AFils ran between AAvant and AApres (ns).
int64_t TempsEntre(const std::unordered_map<int, int64_t>& AAvant, const std::unordered_map<int, int64_t>& AApres,
                   const std::unordered_set<int>& AFils) {
  int64_t total = 0;
  for (const auto& [tid, t] : AAvant) {
    if (!AFils.count(tid)) continue;
    const auto apres = AApres.find(tid);
    if (apres != AApres.end()) total += apres->second - t;
  }
  return total;
}

// The whole credential check alone, round after round beside its floors (the bare server on one
// thread, and on two threads that share the server's cores), each round measuring the server and
// then each floor on the same cores: their rates, each round's ratios, and the medians.
int ChargeControles(int ANombreTours) {
  EpinglerServeur();
  TServeurBanc banc;
  if (!PreparerServeur(banc)) {
    std::fprintf(stderr, "le serveur ne démarre pas\n");
    return 1;
  }
  const uint16_t port = banc.Port();
  std::printf("%d fil(s) de connexions ; %d tours de %.0f s ; charge de la machine au départ : %s\n",
              banc.FServeur->GetTransportTcp()->GetNombreFils(), ANombreTours, KDureeTour, qPrintable(ChargeMachine()));
  // The server's threads: those there before the floors and the peers (this one, its loops, Qt's).
  const std::unordered_map<int, int64_t> avantPlanchers = TempsFils();
  TServeurPlancher plancher(LoginNumero(7), MotDePasseNumero(7));
  const std::unordered_map<int, int64_t> avantPlancherDeux = TempsFils();
  TServeurPlancher plancherDeux(LoginNumero(7), MotDePasseNumero(7), 2);
  std::unordered_set<int> filsPlancher, filsPlancherDeux, filsServeur;
  for (const auto& [tid, t] : TempsFils()) {
    if (avantPlanchers.count(tid)) filsServeur.insert(tid);
    else if (avantPlancherDeux.count(tid)) filsPlancher.insert(tid);
    else filsPlancherDeux.insert(tid);
  }
  std::vector<double> serveur, nu, nuDeux, ratios, ratiosDeux, cpuServeur, cpuPlancher, cpuPlancherDeux, cpuPrincipal;
  std::unordered_map<int, int64_t> debut, finMesure;
  GDebutMesure = [&] { debut = TempsFils(); };
  GFinMesure = [&] { finMesure = TempsFils(); };
  int code = 0;
  const auto parControle = [](const TResultatCharge& ACharge, int64_t ANs) {
    return ACharge.Operations > 0 ? 1e-3 * double(ANs) / double(ACharge.Operations) : 0.0;
  };
  for (int t = 0; t < ANombreTours; ++t) {
    TResultatCharge c, p, p2;
    PendantBoucle([&] { c = ChargePairs(port, TypeCharge::Controle, [](int i) { return 101 + i; }, KDureeTour); });
    const std::unordered_map<int, int64_t> debutC = debut, finC = finMesure;
    {
      std::thread fil([&] { p = ChargePairs(plancher.Port, TypeCharge::Controle, [](int) { return 7; }, KDureeTour); });
      fil.join();
    }
    const std::unordered_map<int, int64_t> debutP = debut, finP = finMesure;
    {
      std::thread fil([&] { p2 = ChargePairs(plancherDeux.Port, TypeCharge::Controle, [](int) { return 7; }, KDureeTour); });
      fil.join();
    }
    // The processor time per check of the server's threads, and of the floors'.
    const double usC = parControle(c, TempsEntre(debutC, finC, filsServeur));
    const double usP = parControle(p, TempsEntre(debutP, finP, filsPlancher));
    const double usP2 = parControle(p2, TempsEntre(debut, finMesure, filsPlancherDeux));
    const double usM = parControle(c, TempsEntre(debutC, finC, {int(::getpid())}));
    cpuServeur.push_back(usC);
    cpuPlancher.push_back(usP);
    cpuPlancherDeux.push_back(usP2);
    cpuPrincipal.push_back(usM);
    if (!c.Ok || !p.Ok || !p2.Ok) code = 1;
    const double ratio = p.Debit() > 0 ? c.Debit() / p.Debit() : 0;
    const double ratioDeux = p2.Debit() > 0 ? c.Debit() / p2.Debit() : 0;
    std::printf("tour %2d : contrôles complets %7.0f /s (%lld err.), plancher à deux fils %7.0f /s (%lld err.), "
                "à un fil %7.0f /s (%lld err.) ; ratios %.2f et %.2f (charge %s)\n",
                t + 1, c.Debit(), (long long)c.Erreurs, p2.Debit(), (long long)p2.Erreurs, p.Debit(),
                (long long)p.Erreurs, ratioDeux, ratio, qPrintable(ChargeMachine()));
    std::printf("          processeur par contrôle : serveur %.1f µs (fil principal %.1f µs), planchers %.1f µs "
                "(deux fils) et %.1f µs (un fil)\n",
                usC, usM, usP2, usP);
    serveur.push_back(c.Debit());
    nu.push_back(p.Debit());
    nuDeux.push_back(p2.Debit());
    ratios.push_back(ratio);
    ratiosDeux.push_back(ratioDeux);
  }
  Titre("résumé");
  std::printf("médianes : contrôles complets %.0f /s, plancher à deux fils %.0f /s, à un fil %.0f /s\n", Mediane(serveur),
              Mediane(nuDeux), Mediane(nu));
  std::printf("serveur / plancher à deux fils : ratio des médianes %.2f, médiane des ratios %.2f (objectif >= 0.6)\n",
              Mediane(serveur) / std::max(Mediane(nuDeux), 1e-9), Mediane(ratiosDeux));
  std::printf("serveur / plancher à un fil : ratio des médianes %.2f, médiane des ratios %.2f\n",
              Mediane(serveur) / std::max(Mediane(nu), 1e-9), Mediane(ratios));
  std::printf("processeur par contrôle (médianes) : serveur %.1f µs (fil principal %.1f µs), planchers %.1f µs (deux "
              "fils) et %.1f µs (un fil) ; ratio plancher à deux fils / serveur %.2f\n",
              Mediane(cpuServeur), Mediane(cpuPrincipal), Mediane(cpuPlancherDeux), Mediane(cpuPlancher),
              Mediane(cpuPlancherDeux) / std::max(Mediane(cpuServeur), 1e-9));
  GDebutMesure = GFinMesure = nullptr;
  std::printf("charge de la machine à la fin : %s\n", qPrintable(ChargeMachine()));
  return code;
}

// Peers that never read: N connections of one plain user (U000300), logged in, each sending host
// requests as fast as the server takes them; the server's memory sampled on its own thread, beside
// the bound on what waits to be sent, while 64 other peers repeat their logins.
int ChargeNonLecteurs(int ANombre, double ADuree, int ABorneMio) {
  EpinglerServeur();
  if (ABorneMio > 0) {
    // Set as a site sets it: the machine setting, read when the server starts.
    TRegistre registre;
    registre.FPath = QString::fromLatin1(TCommunicationTcpServeur::CleReglagesConnexions);
    registre.EcrireMachineClefInt(QString::fromLatin1(TCommunicationTcpServeur::NomReglageTailleMaxEmissionTotale),
                                  ABorneMio * 1024 * 1024);
  }
  TServeurBanc banc;
  if (!PreparerServeur(banc)) {
    std::fprintf(stderr, "le serveur ne démarre pas\n");
    return 1;
  }
  TCommunicationTcpServeur* tcp = banc.FServeur->GetTransportTcp();
  const uint16_t port = banc.Port();
  const qint64 borne = tcp->GetTailleMaxEmissionTotale();
  std::printf("%d fil(s) de connexions ; borne de l'émission totale : %lld octets (%.0f Mio)\n", tcp->GetNombreFils(),
              (long long)borne, double(borne) / (1 << 20));
  Titre("logins répétés sans pairs qui ne lisent pas (64 pairs)");
  TResultatCharge sans;
  PendantBoucle([&] { sans = ChargePairs(port, TypeCharge::Login, [](int i) { return 1 + i; }, 3.0); });
  ImprimerDebit("logins répétés", sans);

  Titre("pairs qui ne lisent pas");
  const int64_t tasDepart = OctetsTas(), residentDepart = OctetsResidents();
  std::atomic<bool> arret{false};
  std::atomic<int> ouverts{0}, coupes{0};
  std::atomic<int64_t> demandes{0};
  TResultatCharge avec;
  int64_t picResident = 0, picTas = 0, picEmission = 0;
  QTimer echantillon;
  const auto debut = THorlogeBanc::now();
  int seconde = 0;
  QObject::connect(&echantillon, &QTimer::timeout, [&] {
    const int64_t resident = OctetsResidents() - residentDepart, tas = OctetsTas() - tasDepart;
    const int64_t emission = tcp->GetEmissionTotale();
    picResident = std::max(picResident, resident);
    picTas = std::max(picTas, tas);
    picEmission = std::max(picEmission, emission);
    const double t = Secondes(THorlogeBanc::now() - debut);
    if (int(t) > seconde) {
      seconde = int(t);
      std::printf("  %3d s : résident +%7.1f Mio, tas +%7.1f Mio, en attente d'émission %7.1f Mio (borne %.0f Mio) ; "
                  "%d non-lecteurs ouverts, %d coupés, %lld demandes envoyées\n",
                  seconde, double(resident) / (1 << 20), double(tas) / (1 << 20), double(emission) / (1 << 20),
                  double(borne) / (1 << 20), ouverts.load(), coupes.load(), (long long)demandes.load());
    }
  });
  echantillon.start(100);
  PendantBoucle([&] {
    std::thread nonLecteurs([&] {
      EpinglerClient();
      std::vector<std::unique_ptr<TPair>> pairs;
      for (int i = 0; i < ANombre; ++i) {
        const int fd = Connecter(port);
        if (fd < 0) break;
        pairs.push_back(std::make_unique<TPair>(fd, LoginNumero(300), MotDePasseNumero(300)));
        if (!pairs.back()->Ouvrir()) {
          pairs.pop_back();
          continue;
        }
      }
      std::vector<bool> vivant(pairs.size(), true);
      ouverts = int(pairs.size());
      while (!arret.load()) {
        bool un = false;
        for (size_t i = 0; i < pairs.size(); ++i) {
          if (!vivant[i]) continue;
          for (int k = 0; k < 64; ++k) {
            if (!pairs[i]->Canal.Envoyer(CM_DEMANDER_HOST, pairs[i]->Ident(), nullptr, 0)) {
              vivant[i] = false;
              --ouverts;
              ++coupes;
              break;
            }
            ++demandes;
          }
          un = un || vivant[i];
        }
        if (!un) break;
      }
    });
    avec = ChargePairs(port, TypeCharge::Login, [](int i) { return 1 + i; }, ADuree);
    arret = true;
    nonLecteurs.join();
  });
  echantillon.stop();
  ImprimerDebit("logins répétés pendant ce temps", avec);
  std::printf("résumé : %d connexions d'un compte qui ne lisent pas, %.0f s : pic résident +%.1f Mio, pic de tas +%.1f Mio, "
              "pic en attente d'émission %.1f Mio, borne %.1f Mio (pic résident / borne %.2f) ; %d coupées ; logins "
              "pendant / sans %.2f\n",
              ANombre, ADuree, double(picResident) / (1 << 20), double(picTas) / (1 << 20), double(picEmission) / (1 << 20),
              double(borne) / (1 << 20), double(picResident) / double(borne), coupes.load(),
              sans.Debit() > 0 ? avec.Debit() / sans.Debit() : 0.0);
  return avec.Ok ? 0 : 1;
}

// The send bound at its smallest value the server allows: a change order fanned out every 20 ms
// to every logged-in peer, 24 honest peers (24 users) that read everything, and 10 connections of
// one user that read 16 KiB/s each, for ADuree seconds, with 0, 2 and 4 connection loops. Who the
// bound cuts, beside the bytes the fan-out sent and those the honest peers read.
struct TResultatBorne {
  int Fils = 0;
  qint64 Borne = 0;
  int HonnetesCoupes = 0, LentsCoupes = 0, Diffusions = 0;
  int64_t OctetsDiffuses = 0, OctetsLusHonnetes = 0, PicEmission = 0;
};

TResultatBorne MesurerBorneEmission(int AFils, double ADuree) {
  constexpr int NombreHonnetes = 24, NombreLents = 10;
  constexpr int TailleOrdre = 32 * 1024;
  constexpr int64_t LectureLenteParSeconde = 16 * 1024;
  TResultatBorne r;
  r.Fils = AFils;
  {
    // The smallest value: the setting is raised to the floor the server keeps (journalled).
    TRegistre registre;
    registre.FPath = QString::fromLatin1(TCommunicationTcpServeur::CleReglagesConnexions);
    registre.EcrireMachineClefInt(QString::fromLatin1(TCommunicationTcpServeur::NomReglageTailleMaxEmissionTotale), 1);
  }
  GNombreFils = AFils;
  TServeurBanc banc;
  // The base of the previous round is kept in the folder: its users are made once.
  const bool demarre = banc.Demarrer() && banc.Base();
  if (demarre) {
    banc.FServeur->GetTransportTcp()->SetNombreFils(AFils);
    if (banc.Base()->GetTableUtilisateur()->NombreArticles() < KUtilisateurs)
      CreerUtilisateurs(banc.Base(), 0, KUtilisateurs);
    banc.FServeur->GetPoigneeMain()->RechargerCles();
  }
  if (!demarre || !banc.Activer()) {
    std::fprintf(stderr, "le serveur ne démarre pas\n");
    return r;
  }
  TCommunicationTcpServeur* tcp = banc.FServeur->GetTransportTcp();
  r.Borne = tcp->GetTailleMaxEmissionTotale();
  const uint16_t port = banc.Port();
  // The change order: bytes no compression shrinks, as a large change is.
  QByteArray ordre(TailleOrdre, Qt::Uninitialized);
  RAND_bytes(reinterpret_cast<unsigned char*>(ordre.data()), int(ordre.size()));
  std::atomic<bool> prets{false}, arret{false};
  std::atomic<int64_t> lusHonnetes{0};
  std::atomic<int> honnetesCoupes{0}, lentsCoupes{0}, ouverts{0};
  QTimer diffusion;
  QObject::connect(&diffusion, &QTimer::timeout, [&] {
    if (!prets.load()) return;
    if (tcp->EnvoyerOrdre(tcp->GetDestinataireTousLogues(), 0x7779, ordre.constData(), uint32_t(ordre.size()))) {
      ++r.Diffusions;
      r.OctetsDiffuses += int64_t(ordre.size()) * ouverts.load();
    }
    r.PicEmission = std::max<int64_t>(r.PicEmission, tcp->GetEmissionTotale());
  });
  diffusion.start(20);
  std::vector<std::unique_ptr<TPair>> pairs;
  std::vector<bool> lent;
  PendantBoucle([&] {
    EpinglerClient();
    for (int i = 0; i < NombreHonnetes + NombreLents; ++i) {
      const bool estLent = i >= NombreHonnetes;
      const int fd = Connecter(port);
      if (fd < 0) continue;
      const int utilisateur = estLent ? 300 : 1 + i;
      pairs.push_back(std::make_unique<TPair>(fd, LoginNumero(utilisateur), MotDePasseNumero(utilisateur)));
      if (!pairs.back()->Ouvrir()) {
        std::fprintf(stderr, "login du pair %d impossible\n", i);
        pairs.pop_back();
        continue;
      }
      if (estLent) {
        const int petit = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &petit, sizeof petit);
      }
      lent.push_back(estLent);
    }
    ouverts = int(pairs.size());
    std::vector<bool> vivant(pairs.size(), true);
    std::vector<int64_t> permis(pairs.size(), 0);
    prets = true;
    const auto debut = THorlogeBanc::now();
    auto precedent = debut;
    char tampon[65536];
    while (Secondes(THorlogeBanc::now() - debut) < ADuree) {
      std::vector<pollfd> attente;
      std::vector<size_t> indices;
      for (size_t i = 0; i < pairs.size(); ++i)
        if (vivant[i]) {
          attente.push_back({pairs[i]->Canal.Fd, POLLIN, 0});
          indices.push_back(i);
        }
      if (attente.empty()) break;
      ::poll(attente.data(), attente.size(), 10);
      const auto maintenant = THorlogeBanc::now();
      const double ecoule = Secondes(maintenant - precedent);
      precedent = maintenant;
      for (size_t k = 0; k < attente.size(); ++k) {
        const size_t i = indices[k];
        if (lent[i]) permis[i] = std::min<int64_t>(permis[i] + int64_t(ecoule * LectureLenteParSeconde), 65536);
        if (!(attente[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        for (;;) {
          const size_t voulu = lent[i] ? size_t(std::min<int64_t>(permis[i], sizeof tampon)) : sizeof tampon;
          if (voulu == 0) break;
          const ssize_t n = ::recv(pairs[i]->Canal.Fd, tampon, voulu, MSG_DONTWAIT);
          if (n > 0) {
            if (lent[i]) permis[i] -= n;
            else lusHonnetes += n;
            if (lent[i] || size_t(n) < voulu) break;
            continue;
          }
          if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            vivant[i] = false;
            --ouverts;
            (lent[i] ? lentsCoupes : honnetesCoupes)++;
          }
          break;
        }
      }
    }
    arret = true;
  });
  diffusion.stop();
  // Cut: what the server no longer holds (a slow reader learns it only once it has read what its
  // socket still holds), or what a peer saw closed.
  for (size_t i = 0; i < pairs.size(); ++i)
    if (!tcp->ClientStocke(pairs[i]->Ident())) (lent[i] ? r.LentsCoupes : r.HonnetesCoupes)++;
  r.HonnetesCoupes = std::max(r.HonnetesCoupes, honnetesCoupes.load());
  r.LentsCoupes = std::max(r.LentsCoupes, lentsCoupes.load());
  r.OctetsLusHonnetes = lusHonnetes.load();
  return r;
}

int ChargeBorneEmission(double ADuree) {
  EpinglerServeur();
  Titre("borne de l'émission totale à sa plus petite valeur : 24 pairs qui lisent tout, 10 connexions d'un compte "
        "qui lisent 16 Kio/s, un ordre de modification de 32 Kio diffusé toutes les 20 ms");
  int code = 0;
  for (const int fils : {0, 2, 4}) {
    const TResultatBorne r = MesurerBorneEmission(fils, ADuree);
    // What the fan-out gave the honest peers, and what they read of it (the floor: all of it).
    const int64_t donneHonnetes = r.Diffusions * int64_t(32 * 1024) * 24;
    std::printf("%d fil(s) : borne %.2f Mio ; %d diffusions ; pairs honnêtes coupés %d / 24, lents coupés %d / 10 ; "
                "pic en attente d'émission %.2f Mio ; lu par les honnêtes %.1f Mio de %.1f Mio diffusés vers eux "
                "(ratio %.3f)\n",
                r.Fils, double(r.Borne) / (1 << 20), r.Diffusions, r.HonnetesCoupes, r.LentsCoupes,
                double(r.PicEmission) / (1 << 20), double(r.OctetsLusHonnetes) / (1 << 20),
                double(donneHonnetes) / (1 << 20), donneHonnetes > 0 ? double(r.OctetsLusHonnetes) / double(donneHonnetes) : 0.0);
    if (r.HonnetesCoupes != 0 || r.Diffusions == 0) code = 1;
  }
  return code;
}

// ---------------------------------------------------------------------------------------------
// The built program, as a site runs it: orbalis-controleur -svc with its default settings (its
// connection loops, security level, blacklist, event journal, traces and connection reports), in a
// data folder of its own that holds a base of 10,000 users made here beforehand (the users of
// PreparerServeur, so the same peers and clients serve both), with registry roots of its own that
// give it ports chosen by the system and a listening address on loopback, pinned to the server's
// cores. --programme=CHEMIN names the program; by default the one built beside the benchmarks.

QString CheminProgrammeParDefaut() {
  return QDir::cleanPath(QFileInfo(QCoreApplication::applicationFilePath()).absolutePath() +
                         QStringLiteral("/../controller/orbalis-controleur"));
}

// How the program was built, as the CMake cache of the build folder that holds it says: its build
// type and that type's compiler flags ("?" when no cache is found above it). A program built for
// the tests (-O1) is measured too, but its figures are not the program's a site runs.
QString ConstructionProgramme(const QString& AProgramme) {
  for (QDir d = QFileInfo(AProgramme).absoluteDir();; ) {
    QFile cache(d.filePath(QStringLiteral("CMakeCache.txt")));
    if (cache.open(QIODevice::ReadOnly)) {
      QString type, drapeaux;
      QHash<QString, QString> valeurs;
      while (!cache.atEnd()) {
        const QString ligne = QString::fromUtf8(cache.readLine()).trimmed();
        const qsizetype deuxPoints = ligne.indexOf(QLatin1Char(':')), egal = ligne.indexOf(QLatin1Char('='));
        if (deuxPoints > 0 && egal > deuxPoints) valeurs.insert(ligne.left(deuxPoints), ligne.mid(egal + 1));
      }
      type = valeurs.value(QStringLiteral("CMAKE_BUILD_TYPE"));
      drapeaux = valeurs.value(QStringLiteral("CMAKE_CXX_FLAGS_") + type.toUpper());
      return QStringLiteral("%1 (%2)").arg(type.isEmpty() ? QStringLiteral("?") : type, drapeaux);
    }
    if (!d.cdUp()) return QStringLiteral("?");
  }
}

// The base of the program's data folder ADonnees: opened (made with its initial articles) as the
// program opens it, its users raised to KUtilisateurs, then written whole and closed.
bool PreparerBaseProgramme(const QString& ADonnees, QString& AErreur) {
  const QByteArray avant = qgetenv("ORB_DOSSIER_DONNEES");
  qputenv("ORB_DOSSIER_DONNEES", ADonnees.toUtf8());
  bool ok = false;
  {
    TRef<TInstanciateurBaseUTIObControleur> instanciateur = Creer<TInstanciateurBaseUTIObControleur>();
    if (DemarrerBaseUtilisateurs(instanciateur.get(), nullptr, &AErreur)) {
      CreerUtilisateurs(GetGestionNetBaseUtilisateurs()->GetBaseXi(), 0, KUtilisateurs);
      GetGestionNetBaseUtilisateurs()->Enregistrer();
      ok = true;
    }
    ArreterBaseUtilisateurs();
  }
  qputenv("ORB_DOSSIER_DONNEES", avant);
  return ok;
}

// The inodes of the sockets process APid holds.
std::unordered_set<std::string> InodesSockets(qint64 APid) {
  std::unordered_set<std::string> inodes;
  const QString dossier = QStringLiteral("/proc/%1/fd").arg(APid);
  for (const QString& fd : QDir(dossier).entryList(QDir::System | QDir::NoDotAndDotDot)) {
    char cible[128];
    const ssize_t n = ::readlink(QFile::encodeName(dossier + QLatin1Char('/') + fd).constData(), cible, sizeof cible - 1);
    if (n <= 9 || std::strncmp(cible, "socket:[", 8) != 0) continue;
    inodes.insert(std::string(cible + 8, std::size_t(n - 9)));
  }
  return inodes;
}

// The TCP port process APid listens on (0 while it listens on none).
uint16_t PortEcouteProcessus(qint64 APid) {
  const std::unordered_set<std::string> inodes = InodesSockets(APid);
  QFile table(QStringLiteral("/proc/net/tcp"));
  if (inodes.empty() || !table.open(QIODevice::ReadOnly)) return 0;
  table.readLine();
  while (!table.atEnd()) {
    const QList<QByteArray> champs = table.readLine().simplified().split(' ');
    if (champs.size() > 9 && champs[3] == "0A" && inodes.count(champs[9].toStdString()))
      return uint16_t(champs[1].split(':').value(1).toUInt(nullptr, 16));
  }
  return 0;
}

// One key value of the machine settings file, as the registry stand-in writes it (letters,
// digits and _-. kept, anything else as %XX).
QByteArray NiveauIni(const QString& ANom) {
  QByteArray r;
  for (const char c : ANom.toUtf8()) {
    if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80) r += c;
    else if (c == '_' || c == '-' || c == '.') r += c;
    else r += QByteArray("%") + QByteArray::number(static_cast<unsigned char>(c), 16).toUpper().rightJustified(2, '0');
  }
  return r;
}

class TProgrammeControleur {
 public:
  // Makes the folders and the base under ARacine and starts the program (behind APrefixe, a
  // profiler's command line, when given); false with AErreur when it does not serve within the
  // delay.
  bool Demarrer(const QString& AProgramme, const QString& ARacine, const QStringList& APrefixe, int ADelaiS,
                QString& AErreur) {
    FRacine = ARacine;
    FChemin = QFileInfo(AProgramme).absoluteFilePath();
    const QString donnees = ARacine + QStringLiteral("/donnees");
    for (const char* d : {"donnees", "registre", "verrous", "appdata", "temp", "config", "runtime", "communes", "maison"}) {
      const QString chemin = ARacine + QLatin1Char('/') + QLatin1String(d);
      QDir().mkpath(chemin);
      QFile::setPermissions(chemin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    if (!QFileInfo(AProgramme).isExecutable()) {
      AErreur = QStringLiteral("programme introuvable : %1").arg(AProgramme);
      return false;
    }
    if (!PreparerBaseProgramme(donnees, AErreur)) {
      AErreur = QStringLiteral("base du programme : %1").arg(AErreur);
      return false;
    }
    // Ports chosen by the system: "Port TCP Serveur" and "Port UDP Serveur" 0 in the machine root.
    {
      QFile ini(ARacine + QStringLiteral("/registre/HKEY_LOCAL_MACHINE.ini"));
      if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        AErreur = QStringLiteral("réglages de la machine impossibles");
        return false;
      }
      const QStringList niveaux = QStringLiteral("Software\\Velmora\\Orbalis\\Controleur\\Connexion").split(QLatin1Char('\\'));
      QByteArray prefixe;
      for (int i = 1; i < niveaux.size(); ++i) prefixe += (i > 1 ? "\\" : "") + NiveauIni(niveaux[i]);
      ini.write("[" + NiveauIni(niveaux[0]) + "]\n");
      for (const char* nom : {"Port TCP Serveur", "Port UDP Serveur"})
        ini.write(prefixe + "\\" + NiveauIni(QString::fromLatin1(nom)) + "=sz:0\n");
      // --fils-programme=N: its connection loops ("Fils reseau"), to compare; by default its own.
      if (GFilsProgramme >= 0)
        ini.write(prefixe + "\\" + NiveauIni(QStringLiteral("Fils reseau")) + "=dword:" +
                  QByteArray::number(GFilsProgramme, 16).rightJustified(8, '0') + "\n");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"NOTIFY_SOCKET", "DISPLAY", "WAYLAND_DISPLAY", "ORB_DOSSIER_DONNEES", "STATE_DIRECTORY"})
      env.remove(QString::fromLatin1(v));
    const auto sous = [&](const char* ANom) { return ARacine + QLatin1Char('/') + QLatin1String(ANom); };
    env.insert(QStringLiteral("ORB_DOSSIER_DONNEES"), donnees);
    env.insert(QStringLiteral("ORB_DOSSIER_VERROUS"), sous("verrous"));
    env.insert(QStringLiteral("ORB_REGISTRE_MACHINE"), sous("registre"));
    env.insert(QStringLiteral("ORB_REGISTRE_UTILISATEUR"), sous("registre"));
    env.insert(QStringLiteral("ORB_DONNEES_COMMUNES"), sous("communes"));
    env.insert(QStringLiteral("ORB_ADRESSE_ECOUTE"), QStringLiteral("127.0.0.1"));
    env.insert(QStringLiteral("APPDATA"), sous("appdata"));
    env.insert(QStringLiteral("TEMP"), sous("temp"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), sous("config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), sous("runtime"));
    env.insert(QStringLiteral("HOME"), sous("maison"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    FProcessus.setProcessEnvironment(env);
    FProcessus.setWorkingDirectory(ARacine);
    FProcessus.setStandardOutputFile(ARacine + QStringLiteral("/sortie.txt"));
    FProcessus.setStandardErrorFile(ARacine + QStringLiteral("/sortie.txt"), QIODevice::Append);
    FProcessus.setStandardInputFile(QProcess::nullDevice());
    FProcessus.setChildProcessModifier([] { sched_setaffinity(0, sizeof GCoeurs.Serveur, &GCoeurs.Serveur); });
    QStringList arguments = APrefixe;
    arguments << FChemin << QStringLiteral("-svc");
    FProcessus.start(arguments.takeFirst(), arguments);
    if (!FProcessus.waitForStarted(10000)) {
      AErreur = QStringLiteral("le programme ne démarre pas : %1").arg(FProcessus.errorString());
      return false;
    }
    const auto echeance = THorlogeBanc::now() + std::chrono::seconds(ADelaiS);
    while (THorlogeBanc::now() < echeance && FProcessus.state() == QProcess::Running) {
      FPort = PortEcouteProcessus(FProcessus.processId());
      if (FPort != 0) {
        const int fd = Connecter(FPort);
        if (fd >= 0) {
          ::close(fd);
          return true;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    FPort = 0;
    AErreur = QStringLiteral("le programme ne sert pas (sortie : %1)").arg(Sortie().right(2000));
    return false;
  }
  qint64 Pid() const { return FProcessus.processId(); }
  QString Chemin() const { return FChemin; }
  uint16_t Port() const { return FPort; }
  QString Sortie() const {
    QFile f(FRacine + QStringLiteral("/sortie.txt"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  // Stopped as its service is, by SIGTERM; its exit code (-1 when it had to be killed).
  int Arreter() {
    if (FProcessus.state() == QProcess::NotRunning) return FProcessus.exitCode();
    ::kill(pid_t(FProcessus.processId()), SIGTERM);
    if (FProcessus.waitForFinished(60000)) return FProcessus.exitStatus() == QProcess::NormalExit ? FProcessus.exitCode() : -1;
    FProcessus.kill();
    FProcessus.waitForFinished(10000);
    return -1;
  }
  ~TProgrammeControleur() { Arreter(); }

 private:
  QProcess FProcessus;
  QString FRacine, FChemin;
  uint16_t FPort = 0;
};

// The server alone, for a client run by hand: "port N" on standard output, until standard input
// closes.
int ModeServeur(const QString& ADossier) {
  EpinglerServeur();
  TServeurBanc banc;
  if (!PreparerServeur(banc)) {
    std::fprintf(stderr, "le serveur ne démarre pas\n");
    return 1;
  }
  std::printf("serveur sur les cœurs %s, %d fil(s) de connexions ; port %d\n", GCoeurs.TexteServeur.c_str(),
              banc.FServeur->GetTransportTcp()->GetNombreFils(), int(banc.Port()));
  QSocketNotifier entree(0, QSocketNotifier::Read);
  QObject::connect(&entree, &QSocketNotifier::activated, &entree, [&entree] {
    char c[64];
    if (::read(0, c, sizeof c) <= 0) {
      entree.setEnabled(false);
      QCoreApplication::quit();
    }
  });
  QCoreApplication::exec();
  Q_UNUSED(ADossier);
  return 0;
}

// The built program alone over its base of 10,000 users, for a client or a profiler run by hand:
// its process and port on standard output, until standard input closes (then stopped by SIGTERM).
// --prefixe="valgrind --tool=callgrind ..." starts it behind that command line.
int ModeProgramme(int argc, char** argv, const QString& ADossier) {
  const char* chemin = Option(argc, argv, "--programme=");
  const char* prefixe = Option(argc, argv, "--prefixe=");
  TProgrammeControleur programme;
  QString erreur;
  if (!programme.Demarrer(chemin ? QString::fromLocal8Bit(chemin) : CheminProgrammeParDefaut(), ADossier + QStringLiteral("/programme"),
                          prefixe ? QString::fromLocal8Bit(prefixe).split(QLatin1Char(' '), Qt::SkipEmptyParts) : QStringList(),
                          prefixe ? 600 : 60, erreur)) {
    std::fprintf(stderr, "%s\n", qPrintable(erreur));
    return 1;
  }
  std::printf("programme %s, construit en %s, sur les cœurs %s : processus %lld, port %d, dossier %s\n",
              qPrintable(programme.Chemin()), qPrintable(ConstructionProgramme(programme.Chemin())),
              GCoeurs.TexteServeur.c_str(), (long long)programme.Pid(), int(programme.Port()),
              qPrintable(ADossier + QStringLiteral("/programme")));
  char c[64];
  while (::read(0, c, sizeof c) > 0) {
  }
  const int code = programme.Arreter();
  std::printf("programme arrêté (code %d)\n", code);
  return code == 0 ? 0 : 1;
}

// The independent client against this server and the machine's slapd on the same cores, round
// after round: the medians and their ratios. With --programme (or --programme=CHEMIN) each round
// also drives the built program (TProgrammeControleur) with the same client on the same cores;
// --programme-seul measures only the program and the floor (no in-benchmark server, no slapd).
int ModeIndependant(int argc, char** argv, const QString& ADossier) {
  const char* tours = Option(argc, argv, "--tours=");
  const int nombreTours = tours ? std::max(1, std::atoi(tours)) : KToursParDefaut;
  const char* chemin = Option(argc, argv, "--client=");
  const QString client = chemin ? QString::fromLocal8Bit(chemin)
                                : QFileInfo(QCoreApplication::applicationFilePath()).absolutePath() +
                                      QStringLiteral("/client_independant");
  const bool avecProgramme = Option(argc, argv, "--programme") != nullptr;
  const bool seulProgramme = Option(argc, argv, "--programme-seul") != nullptr;
  EpinglerServeur();
  // The program first: its base is made with the user-base manager that the in-benchmark server
  // then opens again over its own folder.
  std::unique_ptr<TProgrammeControleur> programme;
  if (avecProgramme) {
    const char* cheminProgramme = Option(argc, argv, "--programme=");
    programme = std::make_unique<TProgrammeControleur>();
    QString erreur;
    if (!programme->Demarrer(cheminProgramme ? QString::fromLocal8Bit(cheminProgramme) : CheminProgrammeParDefaut(),
                             ADossier + QStringLiteral("/programme"), {}, 60, erreur)) {
      std::fprintf(stderr, "programme : %s\n", qPrintable(erreur));
      return 1;
    }
  }
  std::unique_ptr<TServeurBanc> banc;
  std::unique_ptr<TSlapd> slapd;
  if (!seulProgramme) {
    banc = std::make_unique<TServeurBanc>();
    if (!PreparerServeur(*banc)) {
      std::fprintf(stderr, "le serveur ne démarre pas\n");
      return 1;
    }
    slapd = std::make_unique<TSlapd>(ADossier + QStringLiteral("/slapd"));
    QString erreur;
    if (!slapd->Demarrer(KUtilisateurs, erreur)) {
      std::fprintf(stderr, "slapd : %s\n", qPrintable(erreur));
      return 1;
    }
  }
  // The floor of the whole check: the bare server on two threads sharing the server's cores, every
  // peer on the one user it knows. The server's threads are those there before it.
  std::unordered_set<int> filsServeur, filsPlancher;
  for (const auto& [tid, t] : TempsFils()) filsServeur.insert(tid);
  TServeurPlancher plancherDeux(LoginNumero(7), MotDePasseNumero(7), 2);
  for (const auto& [tid, t] : TempsFils())
    if (!filsServeur.count(tid)) filsPlancher.insert(tid);
  std::printf("client indépendant %s, %d tours ; serveur du banc : %s ; programme : %s ; charge de la machine au "
              "départ : %s\n",
              qPrintable(client), nombreTours,
              banc ? qPrintable(QStringLiteral("%1 fil(s) de connexions").arg(banc->FServeur->GetTransportTcp()->GetNombreFils()))
                   : "non mesuré",
              programme ? qPrintable(QStringLiteral("%1, construit en %2, processus %3, port %4")
                                         .arg(programme->Chemin(), ConstructionProgramme(programme->Chemin()))
                                         .arg(programme->Pid())
                                         .arg(programme->Port()))
                        : "non mesuré",
              qPrintable(ChargeMachine()));
  const QString duree = QString::number(KDureeTour), fils = QString::number(GCoeurs.NombreClients);
  // A run of the client: its rate, and the processor time per operation of the threads that served
  // it (this process's, the program's or slapd's), which a machine shared with other work changes
  // less than rates.
  struct TMesure {
    double Debit = 0;
    double ProcesseurUs = 0;
  };
  const auto mesurer = [&](const QStringList& AArguments, const std::function<int64_t()>& ATemps, QString& ALigne) {
    TMesure m;
    const int64_t avant = ATemps();
    m.Debit = LancerClient(client, AArguments, ALigne);
    const int64_t apres = ATemps();
    const double operations = ALigne.split(QLatin1Char(' ')).value(2).toDouble();
    if (m.Debit > 0 && operations > 0) m.ProcesseurUs = 1e-3 * double(apres - avant) / operations;
    return m;
  };
  const auto tempsDe = [](const std::unordered_set<int>& AFils) {
    return [&AFils] {
      int64_t total = 0;
      for (const auto& [tid, t] : TempsFils())
        if (AFils.count(tid)) total += t;
      return total;
    };
  };
  const auto tempsServeur = tempsDe(filsServeur), tempsPlancher = tempsDe(filsPlancher);
  const auto tempsSlapd = [&slapd] { return slapd ? TempsProcessus(slapd->Pid()) : 0; };
  const auto tempsProgramme = [&programme] { return programme ? TempsProcessus(programme->Pid()) : 0; };
  std::vector<double> logins, controles, binds, planchers, cpuLogins, cpuControles, cpuBinds, cpuPlanchers;
  std::vector<double> loginsProgramme, controlesProgramme, cpuLoginsProgramme, cpuControlesProgramme, ratiosProgramme;
  int code = 0;
  for (int t = 0; t < nombreTours; ++t) {
    QString l1, l2, l3, l4, l5, l6;
    TMesure l, c, b, lp, cp;
    if (banc) {
      const QString port = QString::number(banc->Port());
      l = mesurer({"logins", port, "-t", fils, "-d", duree, "-u", "1"}, tempsServeur, l1);
      c = mesurer({"controle", port, "-t", fils, "-d", duree, "-u", "101"}, tempsServeur, l2);
      b = mesurer({"ldap", QString::number(slapd->Port), "-t", fils, "-d", duree, "-n", QString::number(KUtilisateurs)},
                  tempsSlapd, l3);
    }
    if (programme) {
      const QString port = QString::number(programme->Port());
      lp = mesurer({"logins", port, "-t", fils, "-d", duree, "-u", "1"}, tempsProgramme, l5);
      cp = mesurer({"controle", port, "-t", fils, "-d", duree, "-u", "101"}, tempsProgramme, l6);
    }
    const TMesure p = mesurer({"controle", QString::number(plancherDeux.Port), "-t", fils, "-d", duree, "-u", "7", "-s",
                               "1"}, tempsPlancher, l4);
    if (banc) {
      std::printf("tour %2d : serveur du banc : logins %7.0f /s, contrôles %7.0f /s, binds slapd %7.0f /s, contrôles "
                  "du plancher à deux fils %7.0f /s ; ratios %.2f, %.2f et contrôles / plancher %.2f (charge %s)\n",
                  t + 1, l.Debit, c.Debit, b.Debit, p.Debit, b.Debit > 0 ? l.Debit / b.Debit : 0,
                  b.Debit > 0 ? c.Debit / b.Debit : 0, p.Debit > 0 ? c.Debit / p.Debit : 0, qPrintable(ChargeMachine()));
      std::printf("          processeur par opération : login %.1f µs, bind %.1f µs, contrôle %.1f µs, contrôle du "
                  "plancher %.1f µs\n",
                  l.ProcesseurUs, b.ProcesseurUs, c.ProcesseurUs, p.ProcesseurUs);
      if (l.Debit <= 0 || c.Debit <= 0 || b.Debit <= 0) code = 1;
    }
    if (programme) {
      std::printf("tour %2d : programme : logins %7.0f /s, contrôles %7.0f /s, contrôles du plancher à deux fils "
                  "%7.0f /s ; contrôles / plancher %.2f ; processeur par opération : login %.1f µs, contrôle %.1f µs, "
                  "contrôle du plancher %.1f µs (charge %s)\n",
                  t + 1, lp.Debit, cp.Debit, p.Debit, p.Debit > 0 ? cp.Debit / p.Debit : 0, lp.ProcesseurUs,
                  cp.ProcesseurUs, p.ProcesseurUs, qPrintable(ChargeMachine()));
      if (lp.Debit <= 0 || cp.Debit <= 0) code = 1;
    }
    if (p.Debit <= 0) code = 1;
    if (code != 0)
      std::printf("  %s | %s | %s | %s | %s | %s\n", qPrintable(l1), qPrintable(l2), qPrintable(l3), qPrintable(l4),
                  qPrintable(l5), qPrintable(l6));
    logins.push_back(l.Debit);
    controles.push_back(c.Debit);
    binds.push_back(b.Debit);
    planchers.push_back(p.Debit);
    cpuLogins.push_back(l.ProcesseurUs);
    cpuControles.push_back(c.ProcesseurUs);
    cpuBinds.push_back(b.ProcesseurUs);
    cpuPlanchers.push_back(p.ProcesseurUs);
    loginsProgramme.push_back(lp.Debit);
    controlesProgramme.push_back(cp.Debit);
    cpuLoginsProgramme.push_back(lp.ProcesseurUs);
    cpuControlesProgramme.push_back(cp.ProcesseurUs);
    ratiosProgramme.push_back(p.Debit > 0 ? cp.Debit / p.Debit : 0);
  }
  if (banc) {
    std::vector<double> ratiosLogins, ratiosControles, ratiosPlancher;
    for (size_t i = 0; i < binds.size(); ++i) {
      ratiosLogins.push_back(binds[i] > 0 ? logins[i] / binds[i] : 0);
      ratiosControles.push_back(binds[i] > 0 ? controles[i] / binds[i] : 0);
      ratiosPlancher.push_back(planchers[i] > 0 ? controles[i] / planchers[i] : 0);
    }
    Titre("résumé (client indépendant, serveur du banc)");
    std::printf("médianes : logins répétés %.0f /s, contrôles complets %.0f /s, binds slapd %.0f /s, contrôles du "
                "plancher à deux fils %.0f /s\n",
                Mediane(logins), Mediane(controles), Mediane(binds), Mediane(planchers));
    std::printf("ratio des médianes : logins / binds %.2f (objectif >= 3), contrôles / plancher à deux fils %.2f "
                "(objectif >= 0.6), contrôles / binds %.2f\n",
                Mediane(logins) / std::max(Mediane(binds), 1e-9), Mediane(controles) / std::max(Mediane(planchers), 1e-9),
                Mediane(controles) / std::max(Mediane(binds), 1e-9));
    std::printf("médiane des ratios par tour : %.2f, %.2f et %.2f\n", Mediane(ratiosLogins), Mediane(ratiosPlancher),
                Mediane(ratiosControles));
    std::printf("processeur par opération (médianes) : login %.1f µs, bind slapd %.1f µs (bind / login %.2f) ; contrôle "
                "%.1f µs, contrôle du plancher %.1f µs (plancher / contrôle %.2f)\n",
                Mediane(cpuLogins), Mediane(cpuBinds), Mediane(cpuBinds) / std::max(Mediane(cpuLogins), 1e-9),
                Mediane(cpuControles), Mediane(cpuPlanchers),
                Mediane(cpuPlanchers) / std::max(Mediane(cpuControles), 1e-9));
  }
  if (programme) {
    Titre("résumé (client indépendant, programme construit orbalis-controleur -svc)");
    std::printf("médianes : logins répétés %.0f /s, contrôles complets %.0f /s, contrôles du plancher à deux fils "
                "%.0f /s\n",
                Mediane(loginsProgramme), Mediane(controlesProgramme), Mediane(planchers));
    std::printf("contrôles / plancher à deux fils : ratio des médianes %.2f, médiane des ratios par tour %.2f "
                "(objectif >= 0.6)\n",
                Mediane(controlesProgramme) / std::max(Mediane(planchers), 1e-9), Mediane(ratiosProgramme));
    std::printf("processeur par opération (médianes) : login %.1f µs ; contrôle %.1f µs (objectif <= 150 µs), contrôle "
                "du plancher %.1f µs (plancher / contrôle %.2f)\n",
                Mediane(cpuLoginsProgramme), Mediane(cpuControlesProgramme), Mediane(cpuPlanchers),
                Mediane(cpuPlanchers) / std::max(Mediane(cpuControlesProgramme), 1e-9));
    const int arret = programme->Arreter();
    if (arret != 0) {
      std::printf("le programme s'est arrêté avec le code %d\n%s\n", arret, qPrintable(programme->Sortie().right(4000)));
      code = 1;
    }
  }
  std::printf("charge de la machine à la fin : %s\n", qPrintable(ChargeMachine()));
  return code;
}

int main(int argc, char** argv) {
  if (argc >= 6 && std::strcmp(argv[1], KOptionEnfant) == 0)
    EnfantConnexions(uint16_t(std::atoi(argv[2])), std::min(std::atoi(argv[3]), KConnexionsInactives), std::atoi(argv[4]),
                     std::atoi(argv[5]), argc >= 7 ? argv[6] : nullptr);
  plateforme::DefinirParametres(argc, argv);
  // The program's epoll loop, unless ORB_BANC_BOUCLE_QT asks for Qt's (to compare).
  const bool boucleQt = qEnvironmentVariableIsSet("ORB_BANC_BOUCLE_QT");
  if (!boucleQt) plateforme::InstallerDistributeurEvenements();
  QCoreApplication application(argc, argv);
  ::signal(SIGPIPE, SIG_IGN);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is measured
  EnregistrerModuleFondation();
  EnregistrerModuleDonnees();
  EnregistrerModuleApplication();
  EnregistrerModuleUtilisateurs();
  EnregistrerModuleReseau();
  ChoisirCoeurs(argc, argv);

  // The other modes: the creations and their kill campaign (and the campaign's server child).
  if (argc >= 2 && std::strcmp(argv[1], KOptionServeurCreations) == 0) {
    const int r = ServeurCreations();
    TerminerModules();
    return r;
  }
  if (argc >= 2 && (std::strcmp(argv[1], "creations") == 0 || std::strcmp(argv[1], "interruptions") == 0 ||
                    std::strcmp(argv[1], "identification") == 0)) {
    QTemporaryDir dossier;
    if (!dossier.isValid()) return 1;
    qputenv("ORB_DOSSIER_DONNEES", dossier.path().toUtf8());
    qputenv("ORB_REGISTRE_MACHINE", (dossier.path() + "/registre").toUtf8());
    qputenv("ORB_REGISTRE_UTILISATEUR", (dossier.path() + "/registre").toUtf8());
    std::printf("charge_serveur %s : charge de la machine au départ : %s\n", argv[1], qPrintable(ChargeMachine()));
    const int r = std::strcmp(argv[1], "identification") == 0 ? ChargeIdentification()
                  : std::strcmp(argv[1], "creations") == 0
                      ? ChargeCreations(dossier.path())
                      : CampagneInterruptions(dossier.path(), argc >= 3 ? std::max(1, std::atoi(argv[2])) : 100);
    TerminerModules();
    return r;
  }

  QTemporaryDir dossier;
  if (!dossier.isValid()) {
    std::fprintf(stderr, "dossier temporaire impossible\n");
    return 1;
  }
  qputenv("ORB_DOSSIER_DONNEES", dossier.path().toUtf8());
  qputenv("ORB_REGISTRE_MACHINE", (dossier.path() + "/registre").toUtf8());
  qputenv("ORB_REGISTRE_UTILISATEUR", (dossier.path() + "/registre").toUtf8());
  std::printf("charge_serveur : serveur sur les cœurs %s, pairs sur les cœurs %s%s ; charge de la machine au départ : "
              "%s ; boucle %s\n",
              GCoeurs.TexteServeur.c_str(), GCoeurs.TexteClients.c_str(), GCoeurs.Partages ? " (partagés)" : "",
              qPrintable(ChargeMachine()), boucleQt ? "de Qt" : "epoll");
  if (argc >= 2 && std::strcmp(argv[1], "serveur") == 0) {
    const int r = ModeServeur(dossier.path());
    TerminerModules();
    return r;
  }
  if (argc >= 2 && std::strcmp(argv[1], "plancher") == 0) {
    // The floor of the whole check alone (two threads by default, --fils=N), for a client or a
    // profiler run by hand: every peer on user U000007 (client_independant -u 7 -s 1).
    const char* fils = Option(argc, argv, "--fils=");
    TServeurPlancher plancher(LoginNumero(7), MotDePasseNumero(7), fils ? std::max(1, std::atoi(fils)) : 2);
    std::printf("plancher sur les cœurs %s ; port %d\n", GCoeurs.TexteServeur.c_str(), int(plancher.Port));
    char c[64];
    while (::read(0, c, sizeof c) > 0) {
    }
    TerminerModules();
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "controles") == 0) {
    const char* tours = Option(argc, argv, "--tours=");
    const int r = ChargeControles(tours ? std::max(1, std::atoi(tours)) : KToursParDefaut);
    TerminerModules();
    return r;
  }
  if (argc >= 2 && std::strcmp(argv[1], "non_lecteurs") == 0) {
    const int r = ChargeNonLecteurs(argc >= 3 && argv[2][0] != '-' ? std::max(1, std::atoi(argv[2])) : 12,
                                    argc >= 4 && argv[3][0] != '-' ? std::max(1.0, std::atof(argv[3])) : 20.0,
                                    Option(argc, argv, "--borne-emission=") ? std::atoi(Option(argc, argv, "--borne-emission=")) : 0);
    TerminerModules();
    return r;
  }
  if (argc >= 2 && std::strcmp(argv[1], "borne_emission") == 0) {
    const int r = ChargeBorneEmission(argc >= 3 && argv[2][0] != '-' ? std::max(1.0, std::atof(argv[2])) : 10.0);
    TerminerModules();
    return r;
  }
  if (argc >= 2 && std::strcmp(argv[1], "programme") == 0) {
    const int r = ModeProgramme(argc, argv, dossier.path());
    TerminerModules();
    return r;
  }
  if (argc >= 2 && std::strcmp(argv[1], "independant") == 0) {
    const int r = ModeIndependant(argc, argv, dossier.path());
    TerminerModules();
    return r;
  }
  const char* optionTours = Option(argc, argv, "--tours=");
  const int nombreTours = optionTours ? std::max(1, std::atoi(optionTours)) : KToursParDefaut;
  int code = 0;
  {
    // The server (this thread and its connection loops, which it starts) on the server's cores.
    EpinglerServeur();
    TServeurBanc banc;
    [&] {
      Titre("base d'utilisateurs");
      auto debut = THorlogeBanc::now();
      if (!PreparerServeur(banc)) {
        std::fprintf(stderr, "le serveur ne démarre pas\n");
        code = 1;
        return;
      }
      TVmServeurLicences* serveur = banc.FServeur;
      TBaseXiUtilisateurs* base = banc.Base();
      const uint16_t port = banc.Port();
      std::printf("%d utilisateurs créés en %.2f s ; clés d'identification en cache : %d ; %d fil(s) de connexions\n",
                  base->GetTableUtilisateur()->NombreArticles(), Secondes(THorlogeBanc::now() - debut),
                  serveur->GetPoigneeMain()->CacheCles().Nombre(), serveur->GetTransportTcp()->GetNombreFils());

      Titre("identification");
      const TMesureIdentification id10 = MesurerIdentification(serveur->GetPoigneeMain(), KUtilisateurs);
      ImprimerIdentification("10 000", KUtilisateurs, id10, 1e-3);

      Titre("logins répétés (64 pairs, 64 comptes), contrôles complets (annulation, identification, "
            "authentification, login) et binds slapd (utilisateurs au hasard parmi 10 000), par tours");
      TSlapd slapd(dossier.path() + QStringLiteral("/slapd"));
      QString erreurSlapd;
      if (!QFile::exists(QStringLiteral("/usr/sbin/slapd"))) erreurSlapd = QStringLiteral("/usr/sbin/slapd absent");
      else if (slapd.Demarrer(KUtilisateurs, erreurSlapd)) erreurSlapd.clear();
      if (!erreurSlapd.isEmpty()) std::printf("slapd : non mesuré (%s)\n", qPrintable(erreurSlapd));
      std::vector<double> logins, controles, binds, planchers, ratiosLogins, ratiosControles, ratiosPlancher;
      // The floor of the whole check in each round: the bare server on two threads sharing the
      // server's cores (every peer on its one user).
      TServeurPlancher plancherDeux(LoginNumero(7), MotDePasseNumero(7), 2);
      for (int t = 0; t < nombreTours; ++t) {
        TResultatCharge l, c, b, p;
        PendantBoucle([&] { l = ChargePairs(port, TypeCharge::Login, [](int i) { return 1 + i; }, KDureeTour); });
        PendantBoucle([&] { c = ChargePairs(port, TypeCharge::Controle, [](int i) { return 101 + i; }, KDureeTour); });
        {
          std::thread fil([&] { p = ChargePairs(plancherDeux.Port, TypeCharge::Controle, [](int) { return 7; }, KDureeTour); });
          fil.join();
        }
        if (erreurSlapd.isEmpty()) {
          std::thread fil([&] { b = ChargeSlapd(slapd.Port, KUtilisateurs, KDureeTour); });
          fil.join();
        }
        std::printf("tour %2d : logins %7.0f /s (%lld err.), contrôles %7.0f /s (%lld err.), plancher à deux fils "
                    "%7.0f /s, binds slapd %7.0f /s ; logins / binds %.2f, contrôles / plancher %.2f, contrôles / "
                    "binds %.2f (charge %s)\n",
                    t + 1, l.Debit(), (long long)l.Erreurs, c.Debit(), (long long)c.Erreurs, p.Debit(), b.Debit(),
                    b.Debit() > 0 ? l.Debit() / b.Debit() : 0, p.Debit() > 0 ? c.Debit() / p.Debit() : 0,
                    b.Debit() > 0 ? c.Debit() / b.Debit() : 0, qPrintable(ChargeMachine()));
        if (!l.Ok || !c.Ok || !p.Ok) code = 1;
        logins.push_back(l.Debit());
        controles.push_back(c.Debit());
        planchers.push_back(p.Debit());
        binds.push_back(b.Debit());
        if (p.Debit() > 0) ratiosPlancher.push_back(c.Debit() / p.Debit());
        if (b.Debit() > 0) {
          ratiosLogins.push_back(l.Debit() / b.Debit());
          ratiosControles.push_back(c.Debit() / b.Debit());
        }
      }
      const double mLogins = Mediane(logins), mControles = Mediane(controles), mBinds = Mediane(binds);
      const double mPlancher = Mediane(planchers);
      std::printf("médianes : logins %.0f /s, contrôles %.0f /s, plancher à deux fils %.0f /s, binds slapd %.0f /s ; "
                  "ratios des médianes : logins / binds %.2f (objectif >= 3), contrôles / plancher %.2f (objectif >= "
                  "0.6), contrôles / binds %.2f ; médianes des ratios %.2f, %.2f et %.2f\n",
                  mLogins, mControles, mPlancher, mBinds, mBinds > 0 ? mLogins / mBinds : 0,
                  mPlancher > 0 ? mControles / mPlancher : 0, mBinds > 0 ? mControles / mBinds : 0,
                  Mediane(ratiosLogins), Mediane(ratiosPlancher), Mediane(ratiosControles));

      Titre("contrôle complet : plancher à un fil (un serveur nu qui répond les mêmes trames, sans base)");
      TResultatCharge plancherControles;
      {
        TServeurPlancher plancher(LoginNumero(7), MotDePasseNumero(7));
        std::thread t([&] { plancherControles = ChargePairs(plancher.Port, TypeCharge::Controle, [](int) { return 7; }); });
        t.join();
      }
      ImprimerDebit("contrôles complets (plancher à un fil : mêmes trames, sans base)", plancherControles);
      if (plancherControles.Debit() > 0)
        std::printf("  ratio médiane du serveur / plancher à un fil : %.2f\n", mControles / plancherControles.Debit());

      Titre("10 000 connexions de 2 500 adresses, en 4 vagues de 2 500 ensemble, tenues inactives, puis fermées");
      const TMesureMemoire plancherCnx = PlancherConnexions();
      const TMesureMemoire memoire = MesurerConnexionsInactives(serveur, port);
      if (memoire.Mesuree)
        std::printf("%d connexions : tas +%lld octets (%.0f par connexion, objectif <= 8192), résident +%lld octets "
                    "(%.0f par connexion) ; mémoire du noyau non comptée\n",
                    memoire.Connexions, (long long)memoire.Tas, double(memoire.Tas) / memoire.Connexions,
                    (long long)memoire.Residents, double(memoire.Residents) / memoire.Connexions);
      else
        std::printf("non mesuré : %s\n", qPrintable(memoire.Raison));
      std::printf("  acceptées en %.2f s (objectif <= 5 s ; plancher accept4 nu : %.2f s%s), retirées en %.2f s après "
                  "leur fermeture (plancher epoll nu : %.2f s)\n",
                  memoire.Acceptation, plancherCnx.Acceptation, plancherCnx.Mesuree ? "" : ", incomplet",
                  memoire.Fermeture, plancherCnx.Fermeture);
      ImprimerDebit("logins répétés, 10 000 connexions inactives tenues", memoire.Logins);
      if (mLogins > 0)
        std::printf("  ratio avec / sans connexions inactives : %.2f (objectif >= 0.9)\n", memoire.Logins.Debit() / mLogins);

      Titre("identification, 100 000 utilisateurs");
      serveur->DesactiverCommunications(MDA_Aucun, 0, true);
      debut = THorlogeBanc::now();
      CreerUtilisateurs(base, KUtilisateurs, KUtilisateursGrandeBase);
      serveur->GetPoigneeMain()->RechargerCles();
      std::printf("%d utilisateurs de plus en %.2f s ; clés en cache : %d\n", KUtilisateursGrandeBase - KUtilisateurs,
                  Secondes(THorlogeBanc::now() - debut), serveur->GetPoigneeMain()->CacheCles().Nombre());
      const TMesureIdentification id100 = MesurerIdentification(serveur->GetPoigneeMain(), KUtilisateursGrandeBase);
      ImprimerIdentification("100 000", KUtilisateursGrandeBase, id100, 200e-6);

      Titre("résumé");
      std::printf("identification 10 000 : %.1f µs (plancher %.1f µs, ratio %.2f)\n", id10.Identification * 1e6,
                  id10.Plancher * 1e6, id10.PlancherMesure ? id10.Identification / id10.Plancher : 0.0);
      std::printf("identification 100 000 : %.1f µs (plancher %.1f µs, ratio %.2f)\n", id100.Identification * 1e6,
                  id100.Plancher * 1e6, id100.PlancherMesure ? id100.Identification / id100.Plancher : 0.0);
      std::printf("médianes sur %d tours : logins répétés %.0f /s, contrôles complets %.0f /s, binds slapd %.0f /s ; "
                  "logins / binds %.2f, contrôles / binds %.2f\n",
                  nombreTours, mLogins, mControles, mBinds, mBinds > 0 ? mLogins / mBinds : 0,
                  mBinds > 0 ? mControles / mBinds : 0);
      std::printf("contrôles complets : plancher à deux fils %.0f /s (ratio serveur / plancher %.2f), à un fil %.0f /s "
                  "(ratio %.2f)\n",
                  mPlancher, mPlancher > 0 ? mControles / mPlancher : 0.0, plancherControles.Debit(),
                  plancherControles.Debit() > 0 ? mControles / plancherControles.Debit() : 0.0);
      std::printf("logins répétés avec 10 000 connexions inactives : %.0f /s ; ratio %.2f (objectif >= 0.9)\n",
                  memoire.Logins.Debit(), mLogins > 0 ? memoire.Logins.Debit() / mLogins : 0.0);
      std::printf("10 000 connexions ensemble : acceptées en %.2f s (plancher %.2f s), retirées en %.2f s (plancher %.2f s)\n",
                  memoire.Acceptation, plancherCnx.Acceptation, memoire.Fermeture, plancherCnx.Fermeture);
      if (memoire.Mesuree)
        std::printf("connexion inactive : %.0f octets de tas, %.0f octets résidents\n",
                    double(memoire.Tas) / memoire.Connexions, double(memoire.Residents) / memoire.Connexions);
      std::printf("charge de la machine à la fin : %s\n", qPrintable(ChargeMachine()));
      if (id10.Refus || id100.Refus) code = 1;
    }();
  }
  dossier.remove();
  TerminerModules();
  return code;
}
