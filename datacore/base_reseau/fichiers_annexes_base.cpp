/*
 * Derives the names of a base's companion and per-user files from its path, lists them and copies
 * them to another base name. The path helpers work on "/"-separated strings. The base folder is
 * the file's folder plus its trimmed name without extension, and the user folder lies beneath it.
 * ListerFichiersAnnexes builds the list that CopierFichiersBase maps from the source base folder
 * to the destination's, creating the destination user folder with owner-only rights.
 */
#include "fichiers_annexes_base.h"

#include "fichier_base.h"
#include "format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <sys/stat.h>

namespace {

// The position just after the last "/" of the path (0 when it has none).
qsizetype DebutNom(const QString& AChemin) { return AChemin.lastIndexOf(QLatin1Char('/')) + 1; }

// The position of the extension's dot in the path, -1 when its file name has none.
qsizetype PositionExtension(const QString& AChemin) {
  // A dot counts only inside the file name: for "a.b/c" the dot at 1 lies before the name start 4,
  // so the result is -1.
  const qsizetype point = AChemin.lastIndexOf(QLatin1Char('.'));
  return point >= DebutNom(AChemin) ? point : -1;
}

// Blanks and control characters removed at both ends.
QString SansBlancsNiControles(const QString& ATexte) {
  // Every code unit up to 0x20 counts as blank, so a name with a leading space and a trailing tab
  // loses both; a text of blanks only becomes empty.
  qsizetype debut = 0, fin = ATexte.size();
  while (debut < fin && ATexte[debut].unicode() <= 0x20) ++debut;
  while (fin > debut && ATexte[fin - 1].unicode() <= 0x20) --fin;
  return ATexte.mid(debut, fin - debut);
}

QChar MinusculeAscii(QChar c) {
  // Only A to Z are shifted, by 0x20 to a to z; accented and other letters compare exactly.
  return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ? QChar(c.unicode() + 0x20) : c;
}

// The files (not folders, links followed) of a folder, sorted by name.
QStringList FichiersDe(const QString& ADossier) {
  QStringList noms;
  const QDir dossier(ADossier);
  if (!dossier.exists()) return noms;
  const QFileInfoList entrees =
      dossier.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo& entree : entrees) noms << entree.absoluteFilePath();
  return noms;
}

// Makes a relative path absolute against the current folder and removes "." and ".." levels, so
// equal paths compare as equal strings.
QString CheminAbsoluPropre(const QString& AChemin) { return QDir::cleanPath(QFileInfo(AChemin).absoluteFilePath()); }

}  // namespace

QString NomSansExtension(const QString& ANomFichier) {
  const qsizetype debut = DebutNom(ANomFichier);
  const qsizetype point = PositionExtension(ANomFichier);
  // For "D/Base.profils" the start is 2 and the dot is at 6, giving "Base"; with no dot the rest
  // of the name is taken.
  return ANomFichier.mid(debut, (point < 0 ? ANomFichier.size() : point) - debut);
}

QString ExtensionDe(const QString& ANomFichier) {
  const qsizetype point = PositionExtension(ANomFichier);
  return point < 0 ? QString() : ANomFichier.mid(point);
}

bool EgauxSansCasseAscii(const QString& A, const QString& B) {
  if (A.size() != B.size()) return false;
  for (qsizetype i = 0; i < A.size(); ++i)
    if (MinusculeAscii(A[i]) != MinusculeAscii(B[i])) return false;
  return true;
}

bool MemeFichierSansCasse(const QString& A, const QString& B) {
  if (A.isEmpty() || B.isEmpty()) return false;
  struct stat a {}, b {};
  // The same device and inode means the same file whatever the spelling; when either stat fails,
  // the paths are compared as strings without case.
  if (::stat(QFile::encodeName(A).constData(), &a) == 0 && ::stat(QFile::encodeName(B).constData(), &b) == 0 &&
      a.st_dev == b.st_dev && a.st_ino == b.st_ino)
    return true;
  return CheminAbsoluPropre(A).compare(CheminAbsoluPropre(B), Qt::CaseInsensitive) == 0;
}

QString RepertoireBase(const QString& ANomFichierBase) {
  // The part up to and including the last "/" is kept as is: "D/ Base .profils" gives "D/Base".
  return ANomFichierBase.left(DebutNom(ANomFichierBase)) + SansBlancsNiControles(NomSansExtension(ANomFichierBase));
}

QString RepertoireUtilisateursBase(const QString& ANomFichierBase) {
  return RepertoireBase(ANomFichierBase) + QLatin1Char('/') + cRepertoireUtilisateurs;
}

bool CreerDossierPrive(const QString& ADossier) {
  const QFileInfo dossier(ADossier);
  if (dossier.isDir()) return true;
  const QString absolu = dossier.absoluteFilePath();
  // The parents are made with default rights; only the last level gets owner-only rights. After a
  // failed mkdir, the isDir check still accepts a folder that now exists.
  if (!QDir().mkpath(QFileInfo(absolu).absolutePath())) return false;
  const QFile::Permissions proprietaire = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
  // Made with those rights from the start: no moment where another user could enter it.
  return QDir().mkdir(absolu, proprietaire) || QFileInfo(absolu).isDir();
}

QString NomFichierParametresBase(const QString& ANomFichierBase, uint8_t APremiereCle, uint32_t ASecondeCle,
                                 const QString& AExtension) {
  // The first key is padded to two hex digits and the second to eight, after the base folder and
  // the user folder name.
  return Format(QStringLiteral("%s/%s/%.2x_%.8x.%s"), RepertoireBase(ANomFichierBase), cRepertoireUtilisateurs,
                int32_t(APremiereCle), int32_t(ASecondeCle), AExtension);
}

QStringList ListerFichiersAnnexes(const QString& ANomFichier, const QStringList& AExtensions, IFichierNetBase* AFichier,
                                  bool AAvecRepertoireUtilisateurs, bool AExclusion) {
  QStringList resultat;
  // With neither exclusion nor extensions the base's folder is not scanned, since an empty
  // inclusion list matches nothing.
  if (AExclusion || !AExtensions.isEmpty()) {
    const QString nom = NomSansExtension(ANomFichier);
    const QString dossier = QFileInfo(ANomFichier).absolutePath();
    const QString fichierBase = AFichier ? AFichier->GetNomFichier() : QString();
    for (const QString& candidat : FichiersDe(dossier)) {
      // Names are compared exactly, so "base.cfg" is not a companion of "Base.profils".
      if (NomSansExtension(candidat) != nom) continue;
      const QString extension = ExtensionDe(candidat);
      const bool listee = std::any_of(AExtensions.begin(), AExtensions.end(),
                                      [&](const QString& e) { return EgauxSansCasseAscii(e, extension); });
      // A file is kept when being listed differs from AExclusion: with exclusion listed extensions
      // are dropped, without it unlisted ones.
      if (listee == AExclusion) continue;
      // The base's own file is left out even when its extension would qualify, its path compared
      // without case.
      if (AFichier && CheminAbsoluPropre(candidat).compare(CheminAbsoluPropre(fichierBase), Qt::CaseInsensitive) == 0)
        continue;
      resultat << candidat;
    }
  }
  // The user folder comes from the absolute path, so its files are appended after the companions
  // as absolute paths.
  if (AAvecRepertoireUtilisateurs) resultat << FichiersDe(RepertoireUtilisateursBase(CheminAbsoluPropre(ANomFichier)));
  return resultat;
}

void CopierFichiersBase(const QString& ASource, const QString& ADestination, TRef<IErreur>& AErreur,
                        int32_t AModeCopie, const QStringList& AFichiers, IFichierNetBase* AFichier) {
  AErreur = nullptr;
  try {
    // The destination is emptied and the base file copied before any companion; an error there
    // returns at once, with no companion copied.
    if (AFichier) {
      AFichier->ViderFichierDestination(ADestination, AErreur);
      if (AErreur) return;
      AFichier->Copier(ADestination, AModeCopie, AErreur);
      if (AErreur) return;
    }
    const QString dossierSource = RepertoireBase(CheminAbsoluPropre(ASource));
    const QString dossierDestination = RepertoireBase(CheminAbsoluPropre(ADestination));
    for (const QString& fichier : AFichiers) {
      if (!QFileInfo(fichier).isFile()) continue;
      // Only a file under the source's base folder has a place among the destination's files.
      const QString absolu = CheminAbsoluPropre(fichier);
      QString nouveau = absolu;
      // With source D/Base.profils and destination E/Copie.profils, D/Base.cfg becomes E/Copie.cfg
      // and D/Base/UTILISATEURS/x becomes E/Copie/UTILISATEURS/x.
      if (absolu.startsWith(dossierSource)) nouveau = dossierDestination + absolu.mid(dossierSource.size());
      const QString dossierNouveau = QFileInfo(nouveau).absolutePath();
      // Only the destination's user folder is created owner-only; other folders get default
      // rights.
      const bool dossierPret = dossierNouveau == RepertoireUtilisateursBase(CheminAbsoluPropre(ADestination))
                                   ? CreerDossierPrive(dossierNouveau)
                                   : QDir().mkpath(dossierNouveau);
      // A path left unchanged, because it lies outside the source folder, counts as a failure
      // instead of being copied onto itself.
      const bool copie = nouveau != absolu && dossierPret && CopierFichier(absolu, nouveau, true);
      if (!copie) {
        AErreur = CreerErreur(Format(LireChaine(SErreurCopieFichier_SS), fichier, nouveau));
        return;
      }
    }
  } catch (const std::exception& e) {
    // Any standard exception raised during the copy becomes the error instead of propagating.
    AErreur = CreerErreur(QString::fromUtf8(e.what()));
  }
}
