/* A disk that fails under one file, for the acceptance suite: loaded into the built program with
 * LD_PRELOAD, it makes the writes or the syncs of that file fail as a full disk or a dying disk
 * would, at the moment the suite chooses, and leaves every other file (the journal, the settings,
 * the witness of an import) alone.
 *
 *   ORB_PANNE_FICHIER   the file the faults hit (the user base); found again by its device and
 *                       inode, whatever descriptor or name the program holds it by
 *   ORB_PANNE_COMMANDE  a file the suite writes: empty or absent, no fault; "plein", the writes of
 *                       the file fail with ENOSPC; "sync", its syncs fail with EIO; "dossier-plein",
 *                       the writes of every file of its folder fail with ENOSPC (the file gone, its
 *                       copies, its temporary files: a full disk under the data folder; the journal,
 *                       kept elsewhere by the suite, is left alone); "sync-temoin", the syncs of the
 *                       witness of an import beside it ("<file>.import-en-cours") fail with EIO
 *
 * Built by the suite itself: cc -shared -fPIC -o panne_disque.so panne_disque.c -ldl
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

enum { AUCUNE = 0, PLEIN = 1, SYNC = 2, DOSSIER_PLEIN = 3, SYNC_TEMOIN = 4 };

static int panne(void) {
  const char* commande = getenv("ORB_PANNE_COMMANDE");
  if (!commande) return AUCUNE;
  const int sauve = errno;
  int d = open(commande, O_RDONLY | O_CLOEXEC);
  int resultat = AUCUNE;
  if (d >= 0) {
    char texte[16] = {0};
    ssize_t n = read(d, texte, sizeof texte - 1);
    close(d);
    if (n >= 5 && strncmp(texte, "plein", 5) == 0) resultat = PLEIN;
    else if (n >= 13 && strncmp(texte, "dossier-plein", 13) == 0) resultat = DOSSIER_PLEIN;
    else if (n >= 11 && strncmp(texte, "sync-temoin", 11) == 0) resultat = SYNC_TEMOIN;
    else if (n >= 4 && strncmp(texte, "sync", 4) == 0) resultat = SYNC;
  }
  errno = sauve;
  return resultat;
}

static int cible(int ADescripteur) {
  const char* fichier = getenv("ORB_PANNE_FICHIER");
  if (!fichier) return 0;
  const int sauve = errno;
  struct stat ouvert, nomme;
  const int oui = fstat(ADescripteur, &ouvert) == 0 && stat(fichier, &nomme) == 0 && ouvert.st_dev == nomme.st_dev &&
                  ouvert.st_ino == nomme.st_ino;
  errno = sauve;
  return oui;
}

/* The witness of an import beside the file. */
static int temoin(int ADescripteur) {
  const char* fichier = getenv("ORB_PANNE_FICHIER");
  if (!fichier) return 0;
  const int sauve = errno;
  char nom[4096];
  int oui = 0;
  if (snprintf(nom, sizeof nom, "%s.import-en-cours", fichier) < (int)sizeof nom) {
    struct stat ouvert, nomme;
    oui = fstat(ADescripteur, &ouvert) == 0 && stat(nom, &nomme) == 0 && ouvert.st_dev == nomme.st_dev &&
          ouvert.st_ino == nomme.st_ino;
  }
  errno = sauve;
  return oui;
}

/* A regular file whose path (as the process opened it) is in the file's folder. */
static int dans_dossier(int ADescripteur) {
  const char* fichier = getenv("ORB_PANNE_FICHIER");
  const char* fin = fichier ? strrchr(fichier, '/') : NULL;
  if (!fin) return 0;
  const int sauve = errno;
  char lien[64], chemin[4096];
  snprintf(lien, sizeof lien, "/proc/self/fd/%d", ADescripteur);
  const ssize_t n = readlink(lien, chemin, sizeof chemin - 1);
  struct stat ouvert;
  int oui = 0;
  if (n > 0 && fstat(ADescripteur, &ouvert) == 0 && S_ISREG(ouvert.st_mode)) {
    chemin[n] = 0;
    const size_t longueur = (size_t)(fin - fichier);
    oui = strncmp(chemin, fichier, longueur) == 0 && chemin[longueur] == '/' && !strchr(chemin + longueur + 1, '/');
  }
  errno = sauve;
  return oui;
}

typedef ssize_t (*TypePwrite)(int, const void*, size_t, off_t);
typedef int (*TypeSync)(int);

static ssize_t ecrire(const char* ANom, int ADescripteur, const void* ATampon, size_t ANombre, off_t APosition) {
  const int mode = panne();
  if ((mode == PLEIN && cible(ADescripteur)) || (mode == DOSSIER_PLEIN && dans_dossier(ADescripteur))) {
    errno = ENOSPC;
    return -1;
  }
  TypePwrite vrai = (TypePwrite)dlsym(RTLD_NEXT, ANom);
  return vrai(ADescripteur, ATampon, ANombre, APosition);
}

static int synchroniser(const char* ANom, int ADescripteur) {
  const int mode = panne();
  if ((mode == SYNC && cible(ADescripteur)) || (mode == SYNC_TEMOIN && temoin(ADescripteur))) {
    errno = EIO;
    return -1;
  }
  TypeSync vrai = (TypeSync)dlsym(RTLD_NEXT, ANom);
  return vrai(ADescripteur);
}

ssize_t pwrite(int d, const void* t, size_t n, off_t p) { return ecrire("pwrite", d, t, n, p); }
ssize_t pwrite64(int d, const void* t, size_t n, off_t p) { return ecrire("pwrite64", d, t, n, p); }
int fdatasync(int d) { return synchroniser("fdatasync", d); }
int fsync(int d) { return synchroniser("fsync", d); }
