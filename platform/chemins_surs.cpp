#include "chemins_surs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plateforme {

namespace {

bool AutreUtilisateur(uid_t AUid) { return AUid != 0 && AUid != ::geteuid(); }

// One walk, from the end of an absolute, clean path up to "/".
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

TypeRefusChemin RefusCheminRemplacable(const QString& AChemin) {
  if (AChemin.isEmpty()) return TypeRefusChemin();
  const QString donne = QDir::cleanPath(QDir(AChemin).absolutePath());
  TypeRefusChemin r = Parcourir(donne);
  if (r.Refuse()) return r;
  const QString resolu = CheminResolu(donne);
  if (resolu.isEmpty() || resolu == donne) return r;
  return Parcourir(resolu);
}

}  // namespace plateforme
