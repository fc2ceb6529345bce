/* An independent load client of the controller, and of an LDAP server, written in C from the wire
 * layouts alone (those that network/tests/protocole_essai.py describes): nothing of the project is
 * linked, only OpenSSL (AES-128-CBC, MD5, random bytes) and zlib. It drives peers from outside the
 * server's process, so that the server and its peers never share a processor unless asked to.
 *
 *   client_independant logins   PORT [options]   repeated logins of logged-in peers
 *   client_independant controle PORT [options]   the whole credential check: cancel, identification,
 *                                                authentication, login
 *   client_independant ldap     PORT [options]   simple binds of random users
 *
 * Options: -p PEERS (64), -t THREADS (4), -d SECONDS measured (5), -c SECONDS of warm-up (0.5),
 * -u FIRST (1: peer i is user FIRST + i), -s 1 (every peer is user FIRST, for a bare server that
 * knows one user), -n USERS (10000: the binds' users), -r ROUNDS (1: the rate printed per round). The users are those of charge_serveur: login "U%06d", password "MDP%d"
 * (and cn=U%06d,ou=utilisateurs,dc=orbalis,dc=test for LDAP). Each peer has one request in flight.
 * Output, one line per round: "<mode> <rate>/s <operations> <seconds> <errors>".
 *
 * Frames: version 1, format (1 clear, 2 encrypted), body length (32-bit LE), body; a clear body is
 * the zlib stream (default level) of the inner record (version 1, 0, code, ident, kind, length,
 * data); an encrypted body is the envelope of the whole clear frame: IV, MD5 of the plaintext, E, P,
 * AES-128-CBC (PKCS#7) with the MD5 of the key text's UTF-8 bytes as key. Credentials texts: 0x01
 * login 0x1F extended login 0x01, and 0x01 login 0x1E password 0x1F extended login 0x1E extended
 * password 0x01. */

#define _GNU_SOURCE
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <poll.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>

enum {
  CM_ENVOYER_HOST = 0x6,
  CM_DEMANDER_LOGIN = 0x40001,
  CM_ANNULER_LOGIN = 0x40002,
  CM_REPONDRE_LOGIN = 0x40003,
  CM_DEMANDER_IDENTIFICATION = 0x40101,
  CM_REPONDRE_IDENTIFICATION = 0x40102,
  CM_DEMANDER_AUTHENTIFICATION = 0x40103,
  CM_REPONDRE_AUTHENTIFICATION = 0x40104,
  CM_REPONDRE_IDENT_CONNEXION = 0x110002,
  GE_UNIQUE = 2,
  GP_CLIENT = 3,
  TAILLE_MAX = 0xC800000,
};

static double maintenant(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static void le32(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
  p[2] = (uint8_t)(v >> 16);
  p[3] = (uint8_t)(v >> 24);
}
static uint32_t lire32(const uint8_t* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

/* --- the envelope ---------------------------------------------------------------------------- */

typedef struct {
  uint8_t cle[16];
  EVP_CIPHER_CTX* chiffre;
  EVP_CIPHER_CTX* dechiffre;
} Cle;

static void cle_de_texte(Cle* c, const uint8_t* texte, size_t n) {
  unsigned int t = 0;
  EVP_Digest(texte, n, c->cle, &t, EVP_md5(), NULL);
  if (!c->chiffre) c->chiffre = EVP_CIPHER_CTX_new();
  if (!c->dechiffre) c->dechiffre = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(c->chiffre, EVP_aes_128_cbc(), NULL, c->cle, NULL);
  EVP_DecryptInit_ex(c->dechiffre, EVP_aes_128_cbc(), NULL, c->cle, NULL);
}

static size_t taille_enveloppe(size_t p) { return (p | 15) + 1 + 40; }

/* Seals p bytes into out (taille_enveloppe(p) bytes). */
static void sceller(Cle* c, const uint8_t* clair, size_t p, uint8_t* out) {
  size_t e = taille_enveloppe(p);
  unsigned int t = 0;
  int n1 = 0, n2 = 0;
  RAND_bytes(out, 16);
  EVP_Digest(clair, p, out + 16, &t, EVP_md5(), NULL);
  le32(out + 32, (uint32_t)e);
  le32(out + 36, (uint32_t)p);
  EVP_EncryptInit_ex(c->chiffre, NULL, NULL, NULL, out);
  EVP_EncryptUpdate(c->chiffre, out + 40, &n1, clair, (int)p);
  EVP_EncryptFinal_ex(c->chiffre, out + 40 + n1, &n2);
}

/* Opens an envelope of e bytes into out (room for e bytes); the plaintext size, or -1. */
static long ouvrir(Cle* c, const uint8_t* env, size_t e, uint8_t* out) {
  uint8_t md5[16];
  unsigned int t = 0;
  int n1 = 0, n2 = 0;
  size_t p;
  if (e < 56 || lire32(env + 32) != e) return -1;
  p = lire32(env + 36);
  if (taille_enveloppe(p) != e) return -1;
  EVP_DecryptInit_ex(c->dechiffre, NULL, NULL, NULL, env);
  if (EVP_DecryptUpdate(c->dechiffre, out, &n1, env + 40, (int)(e - 40)) != 1) return -1;
  if (EVP_DecryptFinal_ex(c->dechiffre, out + n1, &n2) != 1) return -1;
  if ((size_t)(n1 + n2) != p) return -1;
  EVP_Digest(out, p, md5, &t, EVP_md5(), NULL);
  if (memcmp(md5, env + 16, 16) != 0) return -1;
  return (long)p;
}

/* A credentials text, UTF-8 (the logins and passwords here are ASCII). */
static size_t texte_identifiants(uint8_t* out, const char* login, const char* mdp, int seconde_forme) {
  size_t n = 0;
  out[n++] = 0x01;
  memcpy(out + n, login, strlen(login));
  n += strlen(login);
  if (seconde_forme) {
    out[n++] = 0x1E;
    memcpy(out + n, mdp, strlen(mdp));
    n += strlen(mdp);
    out[n++] = 0x1F;
    out[n++] = 0x1E;
  } else {
    out[n++] = 0x1F;
  }
  out[n++] = 0x01;
  return n;
}

/* --- a peer of the controller ---------------------------------------------------------------- */

enum Etape { ETAPE_IDENT_CONNEXION, ETAPE_HOTE, ETAPE_IDENTIFICATION, ETAPE_AUTHENTIFICATION, ETAPE_LOGIN, ETAPE_BIND };

typedef struct {
  int fd;
  int32_t ident;
  enum Etape etape;
  int ouvert; /* the first check is done */
  Cle un, deux, session;
  int chiffre; /* frames encrypted with the session key */
  uint8_t masque[16], challenge[16], contre[16];
  uint8_t* recu;
  size_t taille, capacite;
  uint32_t message;  /* LDAP */
  char login[32], mdp[32];
} Pair;

/* Every thread opens all its peers before any starts the measure: a source address may hold only
 * a few connections that are not logged in, and the check's loop keeps many of them so. */
static pthread_barrier_t depart;

typedef struct {
  int mode; /* 0 logins, 1 controle, 2 ldap */
  int port;
  int premier, seul, nombre_pairs, utilisateurs;
  double chauffe, duree;
  int indice, fils;
  long operations, erreurs;
  double debut_mesure, fin_mesure;
  unsigned graine;
} Fil;

static int envoyer_tout(int fd, const uint8_t* o, size_t n) {
  while (n > 0) {
    ssize_t k = send(fd, o, n, MSG_NOSIGNAL);
    if (k > 0) {
      o += k;
      n -= (size_t)k;
    } else if (k < 0 && (errno == EAGAIN || errno == EINTR)) {
      struct pollfd p = {fd, POLLOUT, 0};
      poll(&p, 1, 1000);
    } else {
      return -1;
    }
  }
  return 0;
}

/* zlib's default level, with one stream a thread (a stream made for each frame costs far more than
 * the frame). */
static int compresser(const uint8_t* entree, size_t n, uint8_t* sortie, size_t* taille) {
  static _Thread_local z_stream flux;
  static _Thread_local int pret = 0;
  int r;
  if (!pret) {
    if (deflateInit(&flux, Z_DEFAULT_COMPRESSION) != Z_OK) return -1;
    pret = 1;
  } else if (deflateReset(&flux) != Z_OK) {
    return -1;
  }
  flux.next_in = (Bytef*)entree;
  flux.avail_in = (uInt)n;
  flux.next_out = sortie;
  flux.avail_out = (uInt)*taille;
  r = deflate(&flux, Z_FINISH);
  *taille = *taille - flux.avail_out;
  return r == Z_STREAM_END ? 0 : -1;
}

static int decompresser(const uint8_t* entree, size_t n, uint8_t* sortie, size_t* taille) {
  static _Thread_local z_stream flux;
  static _Thread_local int pret = 0;
  int r;
  if (!pret) {
    if (inflateInit(&flux) != Z_OK) return -1;
    pret = 1;
  } else if (inflateReset(&flux) != Z_OK) {
    return -1;
  }
  flux.next_in = (Bytef*)entree;
  flux.avail_in = (uInt)n;
  flux.next_out = sortie;
  flux.avail_out = (uInt)*taille;
  r = inflate(&flux, Z_FINISH);
  *taille = *taille - flux.avail_out;
  return r == Z_STREAM_END ? 0 : -1;
}

static int envoyer_ordre(Pair* p, uint32_t code, const uint8_t* donnees, uint32_t n) {
  uint8_t record[1024], trame[1536], sortie[2048];
  size_t compresse = sizeof trame - 6;
  size_t total;
  record[0] = 1;
  record[1] = 0;
  le32(record + 2, code);
  le32(record + 6, (uint32_t)p->ident);
  record[10] = GE_UNIQUE;
  le32(record + 11, n);
  if (n) memcpy(record + 15, donnees, n);
  if (compresser(record, 15 + n, trame + 6, &compresse) != 0) return -1;
  trame[0] = 1;
  trame[1] = 1;
  le32(trame + 2, (uint32_t)compresse);
  total = 6 + compresse;
  if (!p->chiffre) return envoyer_tout(p->fd, trame, total);
  {
    size_t e = taille_enveloppe(total);
    sortie[0] = 1;
    sortie[1] = 2;
    le32(sortie + 2, (uint32_t)e);
    sceller(&p->session, trame, total, sortie + 6);
    return envoyer_tout(p->fd, sortie, 6 + e);
  }
}

/* 1: an order taken out (code, data), 0: no whole frame, -1: a frame that does not decode. */
static int extraire(Pair* p, uint32_t* code, uint8_t* donnees, uint32_t* n) {
  uint8_t clair[4096], record[8192];
  const uint8_t* corps;
  size_t longueur;
  size_t taille = sizeof record;
  if (p->taille < 6) return 0;
  longueur = lire32(p->recu + 2);
  if (p->recu[0] != 1 || longueur > TAILLE_MAX) return -1;
  if (p->taille < 6 + longueur) return 0;
  corps = p->recu + 6;
  if (p->recu[1] == 2) {
    long c;
    if (longueur > sizeof clair) return -1;
    c = ouvrir(&p->session, corps, longueur, clair);
    if (c < 6) return -1;
    corps = clair + 6;
    longueur = lire32(clair + 2);
    if (longueur + 6 > (size_t)c) return -1;
  }
  if (decompresser(corps, longueur, record, &taille) != 0 || taille < 15) return -1;
  *code = lire32(record + 2);
  *n = lire32(record + 11);
  if (*n > taille - 15 || *n > 4096) return -1;
  memcpy(donnees, record + 15, *n);
  {
    size_t pris = (p->recu[1] == 2 ? 6 + lire32(p->recu + 2) : 6 + lire32(p->recu + 2));
    memmove(p->recu, p->recu + pris, p->taille - pris);
    p->taille -= pris;
  }
  return 1;
}

static int lire(Pair* p) {
  for (;;) {
    ssize_t n;
    if (p->capacite - p->taille < 4096) {
      p->capacite = p->capacite ? p->capacite * 2 : 16384;
      p->recu = realloc(p->recu, p->capacite);
    }
    n = recv(p->fd, p->recu + p->taille, p->capacite - p->taille, 0);
    if (n > 0) {
      p->taille += (size_t)n;
      if ((size_t)n < p->capacite - p->taille + (size_t)n) return 0;
    } else if (n == 0) {
      return -1;
    } else {
      return (errno == EAGAIN || errno == EINTR) ? 0 : -1;
    }
  }
}

static void masque_aleatoire(uint8_t* m) {
  uint8_t positions[32], hasard[48];
  int i;
  RAND_bytes(hasard, sizeof hasard);
  for (i = 0; i < 32; ++i) positions[i] = (uint8_t)i;
  for (i = 31; i > 0; --i) {
    int j = hasard[i] % (i + 1);
    uint8_t t = positions[i];
    positions[i] = positions[j];
    positions[j] = t;
  }
  for (i = 0; i < 16; ++i) m[i] = (uint8_t)(positions[i] + 32 * (hasard[32 + i] % 8));
}

static int envoyer_identification(Pair* p) {
  uint8_t d[1 + 72];
  p->etape = ETAPE_IDENTIFICATION;
  masque_aleatoire(p->masque);
  d[0] = 0; /* administrative mode */
  sceller(&p->un, p->masque, 16, d + 1);
  return envoyer_ordre(p, CM_DEMANDER_IDENTIFICATION, d, sizeof d);
}

static int envoyer_login(Pair* p) {
  uint8_t d[8] = {0, 0, 0, 0, 3, 0, 0, 0}; /* no planning, modification asked */
  p->etape = ETAPE_LOGIN;
  return envoyer_ordre(p, CM_DEMANDER_LOGIN, d, sizeof d);
}

static int recommencer(Pair* p) {
  if (envoyer_ordre(p, CM_ANNULER_LOGIN, NULL, 0) != 0) return -1;
  p->chiffre = 0;
  return envoyer_identification(p);
}

/* The next request after an answer; 1 when the peer is logged in (an operation done), 0 when the
 * check goes on, -1 on a refusal or an unexpected answer. */
static int traiter(Pair* p, uint32_t code, const uint8_t* d, uint32_t n) {
  switch (p->etape) {
    case ETAPE_IDENT_CONNEXION: {
      uint8_t hote[306];
      if (code != CM_REPONDRE_IDENT_CONNEXION) return 0;
      if (n != 16) return -1;
      p->ident = (int32_t)lire32(d + 4);
      memset(hote, 0, sizeof hote);
      hote[0] = GP_CLIENT;
      hote[2] = 13;
      memcpy(hote + 3, "poste-externe", 13);
      le32(hote + 34 + 256, 1);
      p->etape = ETAPE_HOTE;
      return envoyer_ordre(p, CM_ENVOYER_HOST, hote, sizeof hote) == 0 ? 0 : -1;
    }
    case ETAPE_HOTE:
      if (code != CM_ENVOYER_HOST) return 0;
      return envoyer_identification(p) == 0 ? 0 : -1;
    case ETAPE_IDENTIFICATION: {
      uint8_t clair[48], bloc[32];
      uint8_t authentification[96];
      int i;
      if (code != CM_REPONDRE_IDENTIFICATION) return 0;
      if (n != 154 || d[80] != 0 || ouvrir(&p->deux, d + 82, 72, p->challenge) != 16) return -1;
      RAND_bytes(bloc, sizeof bloc);
      for (i = 0; i < 16; ++i) bloc[p->masque[i] % 32] = p->challenge[i];
      RAND_bytes(p->contre, 16);
      memcpy(clair, bloc, 32);
      memcpy(clair + 32, p->contre, 16);
      sceller(&p->deux, clair, 48, authentification);
      p->etape = ETAPE_AUTHENTIFICATION;
      return envoyer_ordre(p, CM_DEMANDER_AUTHENTIFICATION, authentification, (uint32_t)taille_enveloppe(48)) == 0 ? 0
                                                                                                                   : -1;
    }
    case ETAPE_AUTHENTIFICATION: {
      uint8_t cle[168], texte[256];
      unsigned longueur, i;
      size_t n8 = 0;
      if (code != CM_REPONDRE_AUTHENTIFICATION) return 0;
      if (n < 340 || d[0] != 0 || lire32(d + 168) != 168) return -1;
      for (i = 0; i < 16; ++i)
        if (d[12 + p->masque[i] % 32] != p->contre[i]) return -1;
      if (ouvrir(&p->deux, d + 172, 168, cle) != 122) return -1;
      /* A 60-character UTF-16 short string: the session key text (ASCII here). */
      longueur = (unsigned)cle[0] | (unsigned)cle[1] << 8;
      if (longueur == 0 || longueur > 60) return -1;
      for (i = 0; i < longueur; ++i) texte[n8++] = cle[2 + 2 * i];
      cle_de_texte(&p->session, texte, n8);
      p->chiffre = 1;
      return envoyer_login(p) == 0 ? 0 : -1;
    }
    case ETAPE_LOGIN:
      if (code != CM_REPONDRE_LOGIN) return 0;
      if (n != 2 || d[0] != 0 || d[1] != 0) return -1;
      return 1;
    default:
      return -1;
  }
}

/* --- LDAP simple binds ------------------------------------------------------------------------ */

static size_t ber_longueur(uint8_t* o, size_t n) {
  if (n < 128) {
    o[0] = (uint8_t)n;
    return 1;
  }
  o[0] = 0x82;
  o[1] = (uint8_t)(n >> 8);
  o[2] = (uint8_t)n;
  return 3;
}

static size_t ber_entier(uint8_t* o, uint32_t v) {
  uint8_t t[5];
  size_t n = 0, i;
  do {
    t[n++] = (uint8_t)v;
    v >>= 8;
  } while (v);
  if (t[n - 1] & 0x80) t[n++] = 0;
  o[0] = 0x02;
  o[1] = (uint8_t)n;
  for (i = 0; i < n; ++i) o[2 + i] = t[n - 1 - i];
  return 2 + n;
}

static int envoyer_bind(Pair* p, int utilisateur) {
  uint8_t corps[256], bind[256], requete[300];
  char dn[96], mdp[32];
  size_t c = 0, b = 0, r = 0;
  size_t ldn = (size_t)snprintf(dn, sizeof dn, "cn=U%06d,ou=utilisateurs,dc=orbalis,dc=test", utilisateur);
  size_t lmdp = (size_t)snprintf(mdp, sizeof mdp, "MDP%d", utilisateur);
  p->message = p->message % 0x7FFFFFFF + 1;
  c += ber_entier(corps + c, 3);
  corps[c++] = 0x04;
  c += ber_longueur(corps + c, ldn);
  memcpy(corps + c, dn, ldn);
  c += ldn;
  corps[c++] = 0x80;
  c += ber_longueur(corps + c, lmdp);
  memcpy(corps + c, mdp, lmdp);
  c += lmdp;
  b += ber_entier(bind + b, p->message);
  bind[b++] = 0x60;
  b += ber_longueur(bind + b, c);
  memcpy(bind + b, corps, c);
  b += c;
  requete[r++] = 0x30;
  r += ber_longueur(requete + r, b);
  memcpy(requete + r, bind, b);
  r += b;
  return envoyer_tout(p->fd, requete, r);
}

/* The length of the first whole BER message (0 while incomplete, -1 malformed); its result code. */
static long message_ber(const uint8_t* o, size_t n, int* resultat) {
  size_t i, taille = 0, entete;
  int k;
  if (n < 2) return 0;
  if (o[0] != 0x30) return -1;
  if (o[1] < 128) {
    taille = o[1];
    entete = 2;
  } else {
    k = o[1] & 0x7F;
    if (k == 0 || k > 3) return -1;
    if (n < 2 + (size_t)k) return 0;
    for (i = 0; i < (size_t)k; ++i) taille = taille << 8 | o[2 + i];
    entete = 2 + (size_t)k;
  }
  if (n < entete + taille) return 0;
  /* message number, then the bind answer [APPLICATION 1] and its ENUMERATED result */
  i = entete;
  if (o[i] != 0x02) return -1;
  i += 2 + o[i + 1];
  if (o[i] != 0x61) return -1;
  i += (o[i + 1] & 0x80) ? 2 + (o[i + 1] & 0x7F) : 2;
  if (o[i] != 0x0a || o[i + 1] != 0x01) return -1;
  *resultat = o[i + 2];
  return (long)(entete + taille);
}

/* --- the threads ----------------------------------------------------------------------------- */

static int connecter(int port) {
  struct sockaddr_in a;
  int fd = socket(AF_INET, SOCK_STREAM, 0), un = 1;
  memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_port = htons((uint16_t)port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || connect(fd, (struct sockaddr*)&a, sizeof a) != 0) return -1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &un, sizeof un);
  return fd;
}

static int relancer(Fil* f, Pair* p) {
  if (f->mode == 0) return envoyer_login(p);
  if (f->mode == 1) return recommencer(p);
  return envoyer_bind(p, (int)(rand_r(&f->graine) % (unsigned)f->utilisateurs));
}

/* Reads and handles what a peer received; counts a login as an operation once the peer is open. */
static void servir(Fil* f, int ep, Pair* p, int* prets) {
  if (lire(p) != 0) {
    ++f->erreurs;
    epoll_ctl(ep, EPOLL_CTL_DEL, p->fd, NULL);
    return;
  }
  if (f->mode == 2) {
    long m;
    int resultat = -1;
    while ((m = message_ber(p->recu, p->taille, &resultat)) > 0) {
      if (resultat != 0) ++f->erreurs;
      else ++f->operations;
      memmove(p->recu, p->recu + m, p->taille - (size_t)m);
      p->taille -= (size_t)m;
      if (relancer(f, p) != 0) ++f->erreurs;
    }
    if (m < 0) ++f->erreurs;
    return;
  }
  for (;;) {
    uint32_t code = 0, taille = 0;
    uint8_t donnees[4096];
    int e = extraire(p, &code, donnees, &taille), r;
    if (e == 0) break;
    if (e < 0) {
      ++f->erreurs;
      break;
    }
    r = traiter(p, code, donnees, taille);
    if (r < 0) {
      ++f->erreurs;
    } else if (r == 1) {
      if (!p->ouvert) {
        /* Logged in for the first time: it waits for the measure. */
        p->ouvert = 1;
        ++*prets;
      } else {
        ++f->operations;
        if (relancer(f, p) != 0) ++f->erreurs;
      }
    }
  }
}

static void* executer(void* argument) {
  Fil* f = argument;
  int nombre = f->nombre_pairs, i, ep = epoll_create1(0), prets = 0;
  Pair* pairs = calloc((size_t)nombre, sizeof(Pair));
  struct epoll_event evenements[256];
  double debut, fin;
  int mesure = 0;
  /* The peers one after the other, each logged in before the next connects (a source address holds
   * few connections that are not logged in). */
  for (i = 0; i < nombre; ++i) {
    Pair* p = &pairs[i];
    int u = f->seul ? f->premier : f->premier + f->indice + i * f->fils;
    uint8_t texte[128];
    struct epoll_event e;
    p->fd = connecter(f->port);
    if (p->fd < 0) {
      fprintf(stderr, "connexion impossible\n");
      exit(1);
    }
    snprintf(p->login, sizeof p->login, "U%06d", u);
    snprintf(p->mdp, sizeof p->mdp, "MDP%d", u);
    cle_de_texte(&p->un, texte, texte_identifiants(texte, p->login, "", 0));
    cle_de_texte(&p->deux, texte, texte_identifiants(texte, p->login, p->mdp, 1));
    p->etape = f->mode == 2 ? ETAPE_BIND : ETAPE_IDENT_CONNEXION;
    memset(&e, 0, sizeof e);
    e.events = EPOLLIN;
    e.data.u32 = (uint32_t)i;
    epoll_ctl(ep, EPOLL_CTL_ADD, p->fd, &e);
    if (f->mode == 2) {
      p->ouvert = 1;
      ++prets;
      continue;
    }
    debut = maintenant();
    while (prets <= i && maintenant() < debut + 10) {
      int n = epoll_wait(ep, evenements, 256, 100), k;
      for (k = 0; k < n; ++k) servir(f, ep, &pairs[evenements[k].data.u32], &prets);
    }
    if (prets <= i) {
      fprintf(stderr, "pair %s : contrôle initial refusé\n", p->login);
      exit(1);
    }
  }
  pthread_barrier_wait(&depart);
  /* Every peer sends its first request of the measure. */
  for (i = 0; i < nombre; ++i)
    if (relancer(f, &pairs[i]) != 0) ++f->erreurs;
  f->erreurs = 0;
  debut = maintenant();
  fin = debut + 60;
  for (;;) {
    double t = maintenant();
    int n, k;
    if (!mesure && prets == nombre) {
      mesure = 1;
      f->debut_mesure = t + f->chauffe;
      fin = f->debut_mesure + f->duree;
    }
    if (mesure == 1 && t >= f->debut_mesure) {
      mesure = 2;
      f->operations = 0;
      f->erreurs = 0;
    }
    if (t >= fin) break;
    n = epoll_wait(ep, evenements, 256, 50);
    for (k = 0; k < n; ++k) servir(f, ep, &pairs[evenements[k].data.u32], &prets);
  }
  f->fin_mesure = maintenant();
  for (i = 0; i < nombre; ++i) close(pairs[i].fd);
  close(ep);
  return NULL;
}

int main(int argc, char** argv) {
  int mode, port, pairs = 64, fils = 4, premier = 1, seul = 0, utilisateurs = 10000, tours = 1, i, tour;
  double duree = 5, chauffe = 0.5;
  const char* nom;
  if (argc < 3) {
    fprintf(stderr, "usage: %s logins|controle|ldap PORT [-p pairs] [-t fils] [-d secondes] [-c chauffe] "
                    "[-u premier] [-s 1] [-n utilisateurs] [-r tours]\n", argv[0]);
    return 2;
  }
  nom = argv[1];
  mode = strcmp(nom, "logins") == 0 ? 0 : strcmp(nom, "controle") == 0 ? 1 : strcmp(nom, "ldap") == 0 ? 2 : -1;
  port = atoi(argv[2]);
  if (mode < 0 || port <= 0) return 2;
  for (i = 3; i + 1 < argc; i += 2) {
    if (!strcmp(argv[i], "-p")) pairs = atoi(argv[i + 1]);
    else if (!strcmp(argv[i], "-t")) fils = atoi(argv[i + 1]);
    else if (!strcmp(argv[i], "-d")) duree = atof(argv[i + 1]);
    else if (!strcmp(argv[i], "-c")) chauffe = atof(argv[i + 1]);
    else if (!strcmp(argv[i], "-u")) premier = atoi(argv[i + 1]);
    else if (!strcmp(argv[i], "-s")) seul = atoi(argv[i + 1]) != 0;
    else if (!strcmp(argv[i], "-n")) utilisateurs = atoi(argv[i + 1]);
    else if (!strcmp(argv[i], "-r")) tours = atoi(argv[i + 1]);
  }
  if (fils < 1) fils = 1;
  if (fils > pairs) fils = pairs;
  setvbuf(stdout, NULL, _IOLBF, 0);
  for (tour = 0; tour < tours; ++tour) {
    pthread_t t[64];
    Fil f[64];
    long operations = 0, erreurs = 0;
    double debut = 1e300, fin = 0;
    pthread_barrier_init(&depart, NULL, (unsigned)fils);
    for (i = 0; i < fils; ++i) {
      memset(&f[i], 0, sizeof f[i]);
      f[i].mode = mode;
      f[i].port = port;
      f[i].premier = premier;
      f[i].seul = seul;
      f[i].indice = i;
      f[i].fils = fils;
      f[i].nombre_pairs = pairs / fils + (i < pairs % fils);
      f[i].utilisateurs = utilisateurs;
      f[i].chauffe = chauffe;
      f[i].duree = duree;
      f[i].graine = (unsigned)(time(NULL) ^ (i * 7919) ^ (tour << 16));
      pthread_create(&t[i], NULL, executer, &f[i]);
    }
    for (i = 0; i < fils; ++i) {
      pthread_join(t[i], NULL);
      operations += f[i].operations;
      erreurs += f[i].erreurs;
      if (f[i].debut_mesure < debut) debut = f[i].debut_mesure;
      if (f[i].fin_mesure > fin) fin = f[i].fin_mesure;
    }
    pthread_barrier_destroy(&depart);
    printf("%s %.0f/s %ld %.2f %ld\n", nom, (double)operations / (fin - debut), operations, fin - debut, erreurs);
  }
  return 0;
}
