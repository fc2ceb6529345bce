/* A clock set wrong, for the acceptance suite: loaded into the built program with LD_PRELOAD, it
 * moves the wall clock (the calendar time the program reads to date its files and names) by a
 * number of seconds, forward or back; the monotonic clocks are left alone.
 *
 *   ORB_DECALAGE_HORLOGE   the shift in seconds ("86400": a day ahead; "-2592000": thirty days behind)
 *
 * Built by the suite itself: cc -shared -fPIC -o horloge_decalee.so horloge_decalee.c -ldl
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/time.h>
#include <time.h>

static long decalage(void) {
  const char* texte = getenv("ORB_DECALAGE_HORLOGE");
  return texte ? strtol(texte, NULL, 10) : 0;
}

typedef int (*TypeClockGettime)(clockid_t, struct timespec*);
typedef int (*TypeGettimeofday)(struct timeval*, void*);
typedef time_t (*TypeTime)(time_t*);

int clock_gettime(clockid_t AHorloge, struct timespec* AValeur) {
  static TypeClockGettime vrai;
  if (!vrai) vrai = (TypeClockGettime)dlsym(RTLD_NEXT, "clock_gettime");
  const int r = vrai(AHorloge, AValeur);
  if (r == 0 && (AHorloge == CLOCK_REALTIME || AHorloge == CLOCK_REALTIME_COARSE)) AValeur->tv_sec += decalage();
  return r;
}

int gettimeofday(struct timeval* AValeur, void* AZone) {
  static TypeGettimeofday vrai;
  if (!vrai) vrai = (TypeGettimeofday)dlsym(RTLD_NEXT, "gettimeofday");
  const int r = vrai(AValeur, AZone);
  if (r == 0) AValeur->tv_sec += decalage();
  return r;
}

time_t time(time_t* AValeur) {
  static TypeTime vrai;
  if (!vrai) vrai = (TypeTime)dlsym(RTLD_NEXT, "time");
  time_t t = vrai(NULL);
  if (t != (time_t)-1) t += decalage();
  if (AValeur) *AValeur = t;
  return t;
}
