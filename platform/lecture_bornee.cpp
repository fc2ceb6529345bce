#include "lecture_bornee.h"

#include <algorithm>

namespace plateforme {

QByteArray LireAuPlus(QIODevice& AFlux, qint64 AMaximum) {
  constexpr qint64 Morceau = 64 * 1024;
  const qint64 limite = std::max<qint64>(AMaximum, 0) + 1;
  QByteArray r;
  // A file announces its size: read at once, with one byte more to see whether it grew since,
  // into memory of that size. A short read of a file is its end; a pipe is read in pieces until
  // it answers nothing.
  const bool fichier = !AFlux.isSequential();
  qint64 demande = fichier ? std::clamp<qint64>(AFlux.size() - AFlux.pos(), 0, limite - 1) + 1 : Morceau;
  if (fichier) r.reserve(qsizetype(demande));
  while (r.size() < limite) {
    const qsizetype avant = r.size();
    demande = std::min<qint64>(demande, limite - avant);
    r.resize(avant + qsizetype(demande));
    const qint64 lus = AFlux.read(r.data() + avant, demande);
    r.resize(avant + qsizetype(std::max<qint64>(lus, 0)));
    if (lus <= 0 || (fichier && lus < demande)) break;
    demande = Morceau;
  }
  return r;
}

}  // namespace plateforme
