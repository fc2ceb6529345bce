#include "chemins_surs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plateforme {

namespace {

bool AutreUtilisateur(uid_t AUid) { return AUid != 0 && AUid != ::geteuid(); }

// One walk, from the end of an absolute path (its ".." levels kept as given) up to "/".
TypeRefusChemin Parcourir(const QString& AChemin) {
  TypeRefusChemin r;
  QString niveau = AChemin;
  while (!niveau.isEmpty() && niveau != QLatin1String("/")) {
    const QString parent = QFileInfo(niveau).path();
    struct stat entree {}, contenant {};
    const bool present = ::lstat(QFile::encodeName(niveau).constData(), &entree) == 0;
    if (!present && errno != ENOENT) return r;
    if (::stat(QFile::encodeName(parent).constData(), &contenant) != 0) {
      // A missing parent is looked at as a level of its own, with its parent.
      if (errno != ENOENT) return r;
      niveau = parent;
      continue;
    }
    r.Niveau = niveau;
    r.Chemin = AChemin;
    if (present && S_ISLNK(entree.st_mode) && AutreUtilisateur(entree.st_uid)) {
      r.Raison = RaisonCheminNonSur::LienAutreProprietaire;
      r.Proprietaire = qint64(entree.st_uid);
      return r;
    }
    if (present && niveau != AChemin && AutreUtilisateur(entree.st_uid)) {
      r.Raison = RaisonCheminNonSur::NiveauAutreProprietaire;
      r.Proprietaire = qint64(entree.st_uid);
      return r;
    }
    if ((contenant.st_mode & (S_IWGRP | S_IWOTH)) && !(contenant.st_mode & S_ISVTX)) {
      r.Raison = RaisonCheminNonSur::DossierModifiable;
      r.Dossier = parent;
      r.Proprietaire = present ? qint64(entree.st_uid) : -1;
      r.Droits = uint(contenant.st_mode);
      return r;
    }
    niveau = parent;
  }
  return TypeRefusChemin();
}

// Where the path leads: its deepest existing level resolved, the missing ones below it as written
// (empty when nothing of it resolves).
QString CheminResolu(const QString& AChemin) {
  QString existant = AChemin, reste;
  while (!existant.isEmpty()) {
    const QString reel = QFileInfo(existant).canonicalFilePath();
    if (!reel.isEmpty()) return QDir::cleanPath(reel + reste);
    if (existant == QLatin1String("/")) break;
    reste.prepend(QLatin1Char('/') + QFileInfo(existant).fileName());
    existant = QFileInfo(existant).path();
  }
  return QString();
}

}  // namespace

QString NomCompte(qint64 AUid) {
  if (AUid >= 0) {
    long taille = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> tampon(size_t(taille > 0 ? taille : 16384));
    passwd compte {};
    passwd* trouve = nullptr;
    int r;
    while ((r = ::getpwuid_r(uid_t(AUid), &compte, tampon.data(), tampon.size(), &trouve)) == ERANGE &&
           tampon.size() < 1024 * 1024)
      tampon.resize(tampon.size() * 2);
    if (r == 0 && trouve && trouve->pw_name && *trouve->pw_name) return QString::fromLocal8Bit(trouve->pw_name);
  }
  return QStringLiteral("uid %1").arg(AUid);
}

namespace {
// An absolute path without its empty and "." levels, each ".." that follows a plain folder folded
// with it: the system climbs to that folder's own parent, which nobody who may write into it can
// change. A ".." after a symbolic link stays: the system climbs from where the link leads, which
// only the walk itself can tell (folding it as text would take the link away with it).
QString SansNiveauxVides(const QString& AChemin) {
  QStringList niveaux;
  const auto prefixe = [&niveaux] { return QLatin1Char('/') + niveaux.join(QLatin1Char('/')); };
  for (const QString& n : AChemin.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (n == QLatin1String(".")) continue;
    if (n == QLatin1String("..")) {
      // The root's parent is the root.
      if (niveaux.isEmpty()) continue;
      struct stat entree {};
      if (niveaux.last() != QLatin1String("..") &&
          !(::lstat(QFile::encodeName(prefixe()).constData(), &entree) == 0 && S_ISLNK(entree.st_mode))) {
        niveaux.removeLast();
        continue;
      }
    }
    niveaux << n;
  }
  return prefixe();
}

// AChemin with its first symbolic link from the top replaced by what the link holds (relative to
// the link's folder), what is below it kept; empty when no level of it is a link.
QString PremierLienRemplace(const QString& AChemin) {
  const QStringList niveaux = AChemin.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  QString courant;
  for (qsizetype i = 0; i < niveaux.size(); ++i) {
    const QString dossier = courant.isEmpty() ? QStringLiteral("/") : courant;
    courant += QLatin1Char('/') + niveaux[i];
    struct stat entree {};
    if (::lstat(QFile::encodeName(courant).constData(), &entree) != 0) return QString();
    if (!S_ISLNK(entree.st_mode)) continue;
    QByteArray lu(PATH_MAX, '\0');
    const ssize_t n = ::readlink(QFile::encodeName(courant).constData(), lu.data(), size_t(lu.size()));
    if (n <= 0) return QString();
    const QString cible = QFile::decodeName(lu.left(n));
    QString suite = cible.startsWith(QLatin1Char('/')) ? cible : dossier + QLatin1Char('/') + cible;
    for (qsizetype j = i + 1; j < niveaux.size(); ++j) suite += QLatin1Char('/') + niveaux[j];
    return SansNiveauxVides(suite);
  }
  return QString();
}
}  // namespace

QString ArgumentShell(const QString& ATexte) {
  const auto simple = [](QChar c) {
    return c.isLetterOrNumber() || QStringView(u"_@%+=:,./-").contains(c);
  };
  const auto controle = [](QChar c) {
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029;
  };
  if (!ATexte.isEmpty() && std::all_of(ATexte.begin(), ATexte.end(), simple)) return ATexte;
  if (std::none_of(ATexte.begin(), ATexte.end(), controle)) {
    QString r = ATexte;
    r.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + r + QLatin1Char('\'');
  }
  // Bash's $'...': every control character by its code, as the journal writes it, so that the
  // command reads (and is shown) on one line and names the very file.
  QString r = QStringLiteral("$'");
  for (const QChar c : ATexte) {
    if (controle(c))
      r += QStringLiteral("\\u") + QStringLiteral("%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0')).toUpper();
    else if (c == QLatin1Char('\\') || c == QLatin1Char('\''))
      r += QLatin1Char('\\') + c;
    else
      r += c;
  }
  return r + QLatin1Char('\'');
}

TypeRefusChemin RefusCheminRemplacable(const QString& AChemin) {
  if (AChemin.isEmpty()) return TypeRefusChemin();
  // Made absolute by hand: QDir's own absolute path cleans ".." away as text.
  const QString donne = SansNiveauxVides(QDir::isAbsolutePath(AChemin) ? AChemin
                                                                        : QDir::currentPath() + QLatin1Char('/') + AChemin);
  // The path as given, then each step of its resolution, one link at a time: every link met on the
  // way (one that leads to another link included) is a level of one of these paths, with the folder
  // that holds it. A chain that does not end (a loop) is walked as far as links may be followed.
  QStringList vus;
  for (QString chemin = donne; !chemin.isEmpty() && !vus.contains(chemin) && vus.size() < 41;
       chemin = PremierLienRemplace(chemin)) {
    vus << chemin;
    if (TypeRefusChemin r = Parcourir(chemin); r.Refuse()) return r;
  }
  const QString resolu = CheminResolu(donne);
  if (resolu.isEmpty() || vus.contains(resolu)) return TypeRefusChemin();
  return Parcourir(resolu);
}

}  // namespace plateforme
