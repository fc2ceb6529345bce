/*
 * File-level helpers on QFile and QFileInfo. The time and size queries accept a file name holding
 * "*" or "?" and act on the first entry in name order, found by PremiereEntree. A symbolic link is
 * handled as an entry: deleting removes the link, not its target. SameFile raises EFOpenError when
 * a file cannot be opened. Write-test files and temporary names are created with NewOnly, so an
 * existing entry is never opened.
 */
#include "fichiers.h"

#include "brouilleur.h"
#include "chemins.h"
#include "comparaison_textes.h"
#include "crypto.h"
#include "format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace {

// The first entry matching a path whose file name may be a mask.
QFileInfo PremiereEntree(const QString& AChemin) {
  if (AChemin.isEmpty()) return QFileInfo();
  const QFileInfo info(AChemin);
  const QString nom = info.fileName();
  // A plain name gives its entry only when exists() holds, which follows links; a dangling link
  // therefore gives an empty QFileInfo.
  if (!nom.contains(u'*') && !nom.contains(u'?')) return info.exists() ? info : QFileInfo();
  // Only the file name may be a mask; the folder part is taken literally, made absolute.
  QDir dossier = info.absoluteDir();
  const QFileInfoList entrees =
      dossier.entryInfoList(QStringList{nom}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDir::Name);
  return entrees.isEmpty() ? QFileInfo() : entrees.first();
}

[[noreturn]] void ErreurOuverture(const QFile& AFichier) {
  throw EFOpenError(Format(LireChaine(SFOpenErrorEx), AFichier.fileName(), AFichier.errorString()));
}

}  // namespace

bool TFile::Delete(const QString& AChemin) {
  if (AChemin.isEmpty()) return false;
  const QFileInfo info(AChemin);
  if (info.isSymLink()) return QFile::remove(AChemin);  // the link, never its target
  if (info.isDir()) return false;
  return QFile::remove(AChemin);
}

bool TFile::Exists(const QString& AChemin) {
  if (AChemin.isEmpty()) return false;
  const QFileInfo info(AChemin);
  return info.exists() && !info.isDir();
}

bool TFile::SameFile(const QString& AChemin1, const QString& AChemin2) {
  QFile a(AChemin1), b(AChemin2);
  if (!a.open(QIODevice::ReadOnly)) ErreurOuverture(a);
  if (!b.open(QIODevice::ReadOnly)) ErreurOuverture(b);
  // Different sizes answer false without reading either file.
  if (a.size() != b.size()) return false;
  constexpr qint64 Morceau = 65536;
  QByteArray ta(Morceau, Qt::Uninitialized), tb(Morceau, Qt::Uninitialized);
  for (;;) {
    const qint64 la = a.read(ta.data(), Morceau);
    const qint64 lb = b.read(tb.data(), Morceau);
    if (la != lb) return false;
    // Equal counts of 0 mean both ended together, giving true; equal counts of -1 mean a read
    // error, giving false.
    if (la <= 0) return la == 0;
    if (std::memcmp(ta.constData(), tb.constData(), size_t(la)) != 0) return false;
  }
}

QDateTime TFile::CreationTime(const QString& AChemin) {
  const QFileInfo info = PremiereEntree(AChemin);
  // Only a masked lookup can hand back a dangling link; such a link still gets a time instead of
  // an invalid QDateTime.
  if (!info.exists() && !info.isSymLink()) return QDateTime();
  const QDateTime naissance = info.birthTime();
  // Where the file system records no birth time, the last modification stands in; either way the
  // result is in local time.
  return (naissance.isValid() ? naissance : info.lastModified()).toLocalTime();
}

QDateTime TFile::LastWriteTime(const QString& AChemin) {
  const QFileInfo info = PremiereEntree(AChemin);
  if (!info.exists() && !info.isSymLink()) return QDateTime();
  return info.lastModified().toLocalTime();
}

int64_t TFile::GetSize(const QString& AChemin) {
  const QFileInfo info = PremiereEntree(AChemin);
  // A missing entry and a folder both answer 0.
  if (!info.exists() || info.isDir()) return 0;
  return info.size();
}

QString TFile::ReplaceIllegalChars(const QString& AChemin, QChar ARemplacement, const QString& AAutres) {
  static const QString interdits = QStringLiteral("\\/:*?\"<>|");
  QString r = AChemin;
  // Characters are replaced in place, one for one, so the length is kept: "a:b?.txt" becomes
  // "a_b_.txt" with "_".
  for (QChar& c : r)
    if (interdits.contains(c) || AAutres.contains(c)) c = ARemplacement;
  return r;
}

QString TFile::ExactFileCase(const QString& AChemin) {
  const QFileInfo info(AChemin);
  const QString nom = info.fileName();
  if (nom.isEmpty()) return QString();
  const QDir dossier = info.absoluteDir();
  const QStringList entrees = dossier.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  QString trouve;
  // An exact match wins over a case-insensitive one, so with both "Readme" and "README" present
  // the asked spelling is returned.
  if (entrees.contains(nom)) {
    trouve = nom;
  } else {
    for (const QString& e : entrees)
      if (TextesEgauxSansCasse(e, nom)) {
        trouve = e;
        break;
      }
  }
  // No match answers ""; otherwise the answer is the absolute folder plus the name as stored on
  // disk.
  if (trouve.isEmpty()) return QString();
  return TPath::Make(dossier.absolutePath(), trouve);
}

QString TFile::ExpandName(const QString& AChemin) {
  // Any "/" leaves the path untouched, even a relative one like "a/b"; only a bare name is made
  // absolute against the current folder.
  if (AChemin.isEmpty() || AChemin.contains(u'/')) return AChemin;
  return QDir::current().absoluteFilePath(AChemin);
}

void TFile::ModifierDateDeCreationDuFichier(const QString& ANomFichier, const QDateTime& ADate) {
  QFile f(ANomFichier);
  // ExistingOnly means no file is ever created here; a missing or unopenable file is left alone
  // and nothing is reported.
  if (!f.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) return;
  f.setFileTime(ADate, QFileDevice::FileBirthTime);
}

bool TFile::DroitReelDEcrireDansRepertoire(const QString& ARepertoire) {
  try {
    // A GUID-named file is unlikely to collide, and NewOnly refuses an existing one; the catch
    // turns a GUID creation failure into false. True only when the file was both created and
    // removed.
    QFile f(TPath::Make(ARepertoire, TVmFactoryGUID::CreateGUID()));
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
    f.close();
    return f.remove();
  } catch (const Exception&) {
    return false;
  }
}

bool TFile::EstCheminUNC(const QString& AChemin) {
  // Both the backslash form and the slash form of a UNC root are accepted.
  return AChemin.startsWith(QStringLiteral("\\\\")) || AChemin.startsWith(QStringLiteral("//"));
}

QString TFile::NomFichierTemporaire(const QString& ARepertoire, const QString& APrefixe, const QString& AExtension) {
  const QString dossier = ARepertoire.isEmpty() ? TPath::RepertoireTemporaire() : ARepertoire;
  QString extension = AExtension.isEmpty() ? QStringLiteral(".tmp") : AExtension;
  // "log" becomes ".log"; an empty extension becomes ".tmp".
  if (!extension.startsWith(u'.')) extension.prepend(u'.');
  for (int essai = 0; essai < 100; ++essai) {
    uint8_t alea[4];
    try {
      OctetsAleatoires(alea, sizeof alea);
    } catch (const Exception&) {
      return QString();
    }
    // At most three prefix characters, then two hexadecimal digits per random byte: "journal"
    // gives "jou" + 8 digits + ".tmp".
    const QString nom = TPath::Make(dossier, APrefixe.left(3) + OctetsEnHexa(alea, sizeof alea) + extension);
    QFile f(nom);
    // Created exclusively: an existing file or link of that name is never used.
    if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
      return nom;
    // Only a name already taken is worth another draw.
    if (!QFileInfo::exists(nom) && !QFileInfo(nom).isSymLink()) return QString();
  }
  // After 100 draws that all hit taken names, "" is returned.
  return QString();
}
