/*
 * Path helpers for a slash-separated file system, plus the executable's location, volume queries
 * and random GUIDs. TPath joins, compares and expands paths as strings, touching the disk only in
 * Exists and through the current directory. CheminExecutable falls back to /proc/self/exe when no
 * application object gives a path, and RepertoireExecutable caches its folder for the whole
 * process. The GUID factory fills 16 random bytes and stamps the version and variant bits.
 */
#include "chemins.h"

#include "brouilleur.h"
#include "crypto.h"
#include "volumes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

bool PorteSaRacine(const QString& AChemin) { return AChemin.startsWith(u'/'); }

bool AUnDossier(const QString& AChemin) { return AChemin.contains(u'/'); }

QString NomSeul(const QString& AChemin) { return AChemin.mid(AChemin.lastIndexOf(u'/') + 1); }

// Folds only ASCII A to Z, so comparisons do not depend on the locale; other letters keep their
// case.
QString MinusculesAZ(QString ATexte) {
  for (QChar& c : ATexte)
    if (c >= u'A' && c <= u'Z') c = QChar(char16_t(c.unicode() + 32));
  return ATexte;
}

// A '?' on either side matches any single character.
inline bool Concordent(QChar A, QChar B) { return A == B || A == u'?' || B == u'?'; }

}  // namespace

QString TPath::Make(const QString& ARepertoire, const QString& ANomFichier, bool AEtendre) {
  QString r;
  // An absolute file name ignores the folder, and exactly one '/' goes between the parts: "a" +
  // "b" and "a/" + "b" both give "a/b".
  if (ARepertoire.isEmpty() || PorteSaRacine(ANomFichier)) r = ANomFichier;
  else if (ARepertoire.endsWith(u'/')) r = ARepertoire + ANomFichier;
  else r = ARepertoire + u'/' + ANomFichier;
  // With AEtendre the result is resolved against the current directory, and "." and ".." are
  // removed.
  if (AEtendre && !r.isEmpty()) r = QDir::cleanPath(QDir::current().absoluteFilePath(r));
  return r;
}

bool TPath::Exists(const QString& AChemin) { return !AChemin.isEmpty() && QFileInfo::exists(AChemin); }

bool TPath::Correspondent(const QString& AChemin1, const QString& AChemin2) {
  QString a, b;
  // Full paths are compared only when both contain a folder; otherwise only the last names are
  // compared.
  if (AUnDossier(AChemin1) && AUnDossier(AChemin2)) {
    a = QDir::current().absoluteFilePath(AChemin1);
    b = QDir::current().absoluteFilePath(AChemin2);
  } else {
    a = NomSeul(AChemin1);
    b = NomSeul(AChemin2);
  }
  a = MinusculesAZ(a);
  b = MinusculesAZ(b);
  const qsizetype n = std::min(a.size(), b.size());
  qsizetype i = 0;
  // Example: "*.txt" against "notes.txt" stops at index 0, and the backward scan then matches
  // "txt" and "." before meeting the star.
  for (; i < n; ++i) {
    if (a[i] == u'*' || b[i] == u'*') break;
    if (!Concordent(a[i], b[i])) return false;
  }
  // If no star is reached, the paths match only when they have the same length.
  if (i == n) return a.size() == b.size();
  // Stopped at a star: the ends must agree back to the first star met from the end.
  qsizetype ia = a.size() - 1, ib = b.size() - 1;
  while (ia >= i && ib >= i) {
    if (a[ia] == u'*' || b[ib] == u'*') break;
    if (!Concordent(a[ia], b[ib])) return false;
    --ia;
    --ib;
  }
  return true;
}

QString TPath::SubstituerVariablesDEnvironnement(const QString& AChemin) {
  QString r;
  qsizetype i = 0;
  // Example: "%HOME%/x" with HOME set to "/h" gives "/h/x". "50%x%" with x unset stays "50%x%",
  // because the scan restarts at the second '%', which has no partner.
  while (i < AChemin.size()) {
    const qsizetype debut = AChemin.indexOf(u'%', i);
    if (debut < 0) {
      r += AChemin.mid(i);
      break;
    }
    const qsizetype fin = AChemin.indexOf(u'%', debut + 1);
    if (fin < 0) {
      r += AChemin.mid(i);
      break;
    }
    r += AChemin.mid(i, debut - i);
    const QString nom = AChemin.mid(debut + 1, fin - debut - 1);
    if (!nom.isEmpty() && qEnvironmentVariableIsSet(nom.toLocal8Bit().constData())) {
      r += qEnvironmentVariable(nom.toLocal8Bit().constData());
      i = fin + 1;
    } else {
      // Not a variable: the first "%" stays and the scan goes on from the second.
      r += AChemin.mid(debut, fin - debut);
      i = fin;
    }
  }
  // The result is cut at its first null character, including one that a variable's value brings
  // in.
  const qsizetype nul = r.indexOf(QChar(0));
  if (nul >= 0) r.truncate(nul);
  return r;
}

QString TPath::RepertoireTemporaire() {
  QString d = qEnvironmentVariable("TMPDIR").trimmed();
  // A missing or relative TMPDIR falls back to /tmp, and the result always ends with '/'.
  if (d.isEmpty() || !QDir::isAbsolutePath(d)) d = QStringLiteral("/tmp");
  d = QDir::cleanPath(d);
  return d.endsWith(u'/') ? d : d + u'/';
}

QString TPath::CheminCourt(const QString&) { return QString(); }

QString CheminExecutable() {
  QString f;
  if (QCoreApplication::instance()) f = QCoreApplication::applicationFilePath();
  if (f.isEmpty()) f = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
  return QDir::cleanPath(f);
}

QString RepertoireExecutable() {
  // Computed once, at the first call.
  static const QString repertoire = [] {
    const QString d = QFileInfo(CheminExecutable()).absolutePath();
    return d.endsWith(u'/') ? d : d + u'/';
  }();
  return repertoire;
}

uint32_t TVmPartition::GetVolumeInformation(const QString& AChemin) {
  if (AChemin.isEmpty()) return 0;
  // Only a fixed drive reports a serial number; an empty path or any other drive kind gives 0.
  if (plateforme::TypeLecteurChemin(AChemin) != plateforme::TypeLecteur::Fixe) return 0;
  return plateforme::NumeroSerieVolume(AChemin);
}

bool TVmPartition::EstDisqueDistant(const QString& AChemin) {
  if (AChemin.isEmpty()) return false;
  return plateforme::TypeLecteurChemin(AChemin) != plateforme::TypeLecteur::Fixe;
}

TGUID TVmFactoryGUID::CreateTGUID() {
  uint8_t o[16];
  try {
    OctetsAleatoires(o, sizeof o);
  } catch (const EErreurCryptographie&) {
    // A failure of the random source is reported as EOleSysError.
    throw EOleSysError(LireChaine(SEchecCreationGUID));
  }
  TGUID g = *TGUID::DepuisOctets(reinterpret_cast<const char*>(o), sizeof o);
  // The top nibble of D3 becomes 4, and the top two bits of D4[0] become binary 10.
  g.D3 = uint16_t((g.D3 & 0x0FFF) | 0x4000);   // version 4
  g.D4[0] = uint8_t((g.D4[0] & 0x3F) | 0x80);  // RFC 4122 variant
  return g;
}

QString TVmFactoryGUID::CreateGUID() { return CreateTGUID().VersTexte(); }

QString TVmFactoryGUID::CreateGUIDHexa() { return OctetsEnHexa(CreateTGUID().VersOctets()); }
