/*
 * Reads a whole stream into text by detecting its byte-order mark and writes text as a preamble
 * followed by the encoded bytes, after emptying the stream. Reads pull bounded pieces through
 * LirePieceFlux into LireOctetsFlux, and the result is decoded by LireTexteFluxAvecEncodage.
 * TFichierTexte holds a QFile that Ouvrir opens according to the mode. EcrireContenu writes
 * through a QSaveFile and then reopens the file, because the committed file replaces the one held
 * open. FContenuVide makes reads answer empty in Creation mode until the first write.
 * TRessourceTexte reads a resource through the same functions.
 */
#include "fichier_texte.h"

#include "format.h"

#include <QBuffer>
#include <QFileDevice>
#include <QSaveFile>

#include <algorithm>

namespace {

[[noreturn]] void ErreurLecture() { throw EReadError(LireChaine(SReadError)); }
[[noreturn]] void ErreurEcriture() { throw EWriteError(LireChaine(SWriteError)); }

// Only a QFileDevice reports an error state, so every other device answers false here and relies
// on read's -1.
bool ErreurFichier(const QIODevice& AFlux) {
  const auto* fichier = qobject_cast<const QFileDevice*>(&AFlux);
  return fichier && fichier->error() != QFileDevice::NoError;
}

// Empties the stream before a new content is written.
void Vider(QIODevice& AFlux) {
  // A QBuffer is cleared directly and a file is truncated, but any other seekable device is only
  // rewound, so its old bytes beyond the new content remain; a sequential device is left as it is.
  if (auto* tampon = qobject_cast<QBuffer*>(&AFlux)) {
    tampon->buffer().clear();
    tampon->seek(0);
  } else if (auto* fichier = qobject_cast<QFileDevice*>(&AFlux)) {
    if (!fichier->resize(0) || !fichier->seek(0)) ErreurEcriture();
  } else if (!AFlux.isSequential() && !AFlux.seek(0)) {
    ErreurEcriture();
  }
}

void Ecrire(QIODevice& AFlux, const QByteArray& AOctets) {
  if (AOctets.isEmpty()) return;
  // A short write counts as a failure.
  if (AFlux.write(AOctets) != AOctets.size()) ErreurEcriture();
}

}  // namespace

namespace {

// How much to ask of a stream at its next read (see LirePieceFlux).
qint64 TailleALire(const QIODevice& AFlux, qint64 AMax) {
  // A sequential stream cannot tell what is left, so it is asked for AMax. The clamp keeps at
  // least 1 at a file's end: with size 100 and pos 100 the request is 1, the read returns 0, and
  // the piece is empty.
  if (AFlux.isSequential()) return AMax;
  const qint64 taille = AFlux.size();
  if (taille <= 0) return std::min<qint64>(AMax, 64 * 1024);
  return std::clamp<qint64>(taille - AFlux.pos(), 1, AMax);
}

}  // namespace

QByteArray LirePieceFlux(QIODevice& AFlux, qint64 AMax) {
  auto* fichier = qobject_cast<QFileDevice*>(&AFlux);
  // Clears any earlier error, so ErreurFichier below sees only a failure of this read.
  if (fichier) fichier->unsetError();
  QByteArray piece(TailleALire(AFlux, AMax), Qt::Uninitialized);
  // A failed read answers -1 whatever the stream (a file also says it by its error); the empty
  // piece is the end.
  const qint64 lus = AFlux.read(piece.data(), piece.size());
  if (lus < 0 || ErreurFichier(AFlux)) ErreurLecture();
  // The buffer was not initialised, so only the lus bytes read are kept.
  piece.truncate(lus);
  return piece;
}

QByteArray LireOctetsFlux(QIODevice& AFlux) {
  if (!AFlux.isOpen() || !AFlux.isReadable()) ErreurLecture();
  if (!AFlux.isSequential()) {
    // A seekable stream above the limit is refused before anything is read; seeking to 0 makes the
    // read start at the beginning whatever the current position.
    if (AFlux.size() > TailleMaximaleFluxTexte || !AFlux.seek(0)) ErreurLecture();
  }
  // Read in bounded pieces: asking for the limit at once would reserve it whatever the size.
  QByteArray octets;
  for (;;) {
    const QByteArray piece = LirePieceFlux(AFlux, 64 * 1024);
    if (piece.isEmpty()) break;
    // Sequential streams have no size to check up front, so their total is checked as the pieces
    // arrive.
    if (octets.size() + piece.size() > TailleMaximaleFluxTexte) ErreurLecture();
    octets += piece;
  }
  return octets;
}

qint64 LireTexteFluxAvecEncodage(QIODevice& AFlux, QString& ATexte, const TEncodage* ADefaut,
                                 const TEncodage*& AEffectif) {
  const TEncodage* defaut = ADefaut ? ADefaut : TEncodage::Defaut();
  const QByteArray octets = LireOctetsFlux(AFlux);
  if (octets.isEmpty()) {
    ATexte.clear();
    return 0;
  }
  // The caller's default may come back as the effective encoding of an earlier read: it is not
  // ours to free.
  if (AEffectif == ADefaut || AEffectif == defaut)
    AEffectif = nullptr;
  else
    LibererEncodage(AEffectif);
  // The returned length of the mark is skipped, so only the text after it is decoded.
  const int marque = DetecterEncodage(octets, AEffectif, defaut);
  ATexte = AEffectif->Decoder(QByteArrayView(octets).sliced(marque));
  return octets.size();
}

qint64 LireTexteFlux(QIODevice& AFlux, QString& ATexte, const TEncodage* ADefaut) {
  const TEncodage* effectif = nullptr;
  const qint64 lus = LireTexteFluxAvecEncodage(AFlux, ATexte, ADefaut, effectif);
  // The detected encoding is freed here unless it is the caller's own default, which the caller
  // still owns.
  if (effectif != ADefaut) LibererEncodage(effectif);
  return lus;
}

qint64 EcrireTexteFlux(QIODevice& AFlux, const QString& ATexte, const TEncodage* AEncodage) {
  const TEncodage* encodage = AEncodage ? AEncodage : TEncodage::Defaut();
  if (!AFlux.isOpen() || !AFlux.isWritable()) ErreurEcriture();
  // Emptying comes before the empty-text test, so writing "" leaves an empty stream rather than
  // the old content.
  Vider(AFlux);
  if (ATexte.isEmpty()) return 0;
  const QByteArray marque = encodage->Preambule();
  const QByteArray texte = encodage->Encoder(ATexte);
  Ecrire(AFlux, marque);
  Ecrire(AFlux, texte);
  return marque.size() + texte.size();
}

// ---------------------------------------------------------------------------------------------

TFichierTexte::TFichierTexte(const QString& ANomFichier, TypeModeFichierTexte AMode)
    : FNomFichier(ANomFichier), FMode(AMode) {
  if (FMode == TypeModeFichierTexte::Creation && !QFile::exists(FNomFichier)) {
    // A new file is made empty at once; an existing one keeps its content until written.
    QFile nouveau(FNomFichier);
    // NewOnly makes the open fail if the file appears between the exists test and the open.
    if (!nouveau.open(QIODevice::WriteOnly | QIODevice::NewOnly))
      throw EFCreateError(Format(LireChaine(SFCreateErrorEx), FNomFichier, nouveau.errorString()));
  }
  // In Creation mode reads answer empty until the first write, even when the file already existed.
  FContenuVide = FMode == TypeModeFichierTexte::Creation;
  Ouvrir();
}

TFichierTexte::~TFichierTexte() = default;

void TFichierTexte::Ouvrir() {
  auto fichier = std::make_unique<QFile>(FNomFichier);
  const QIODevice::OpenMode mode =
      FMode == TypeModeFichierTexte::Lecture ? QIODevice::ReadOnly : QIODevice::ReadWrite | QIODevice::ExistingOnly;
  if (!fichier->open(mode)) throw EFOpenError(Format(LireChaine(SFOpenErrorEx), FNomFichier, fichier->errorString()));
  FFichier = std::move(fichier);
}

QIODevice& TFichierTexte::FluxLecture() {
  // Only Ecriture refuses reads, with EReadError; the mode is checked before the empty-content
  // shortcut.
  if (FMode == TypeModeFichierTexte::Ecriture) ErreurLecture();
  return *FFichier;
}

qint64 TFichierTexte::LireContenu(QString& ATexte, const TEncodage* ADefaut) {
  QIODevice& flux = FluxLecture();
  if (FContenuVide) {
    ATexte.clear();
    return 0;
  }
  return LireTexteFlux(flux, ATexte, ADefaut);
}

qint64 TFichierTexte::LireContenu(QString& ATexte, const TEncodage* ADefaut, const TEncodage*& AEffectif) {
  QIODevice& flux = FluxLecture();
  if (FContenuVide) {
    ATexte.clear();
    return 0;
  }
  return LireTexteFluxAvecEncodage(flux, ATexte, ADefaut, AEffectif);
}

qint64 TFichierTexte::EcrireContenu(const QString& ATexte, const TEncodage* AEncodage) {
  if (FMode == TypeModeFichierTexte::Lecture) ErreurEcriture();
  // QSaveFile writes to a temporary file and replaces the target only on commit. If an exception
  // or a failed commit stops the write, the old file stays whole.
  QSaveFile fichier(FNomFichier);
  if (!fichier.open(QIODevice::WriteOnly)) ErreurEcriture();
  const qint64 ecrits = EcrireTexteFlux(fichier, ATexte, AEncodage);
  if (!fichier.commit()) ErreurEcriture();
  // The name now designates the new file.
  FContenuVide = false;
  // The handle opened earlier refers to the replaced file. A new QFile is opened on the name, and
  // the old one is released only once the new open succeeds.
  Ouvrir();
  return ecrits;
}

// ---------------------------------------------------------------------------------------------

TRessourceTexte::TRessourceTexte(const QString& ANom, const QString& AType)
    : FRessource(QStringLiteral(":/") + AType + u'/' + ANom) {
  // The path is ":/" + type + "/" + name, for example ":/RCDATA/aide"; an empty name is refused
  // before any open.
  if (ANom.isEmpty() || !FRessource.open(QIODevice::ReadOnly))
    throw EResNotFound(Format(LireChaine(SResNotFound), ANom));
}

TRessourceTexte::~TRessourceTexte() = default;

qint64 TRessourceTexte::LireContenu(QString& ATexte, const TEncodage* ADefaut) {
  return LireTexteFlux(FRessource, ATexte, ADefaut);
}

qint64 TRessourceTexte::LireContenu(QString& ATexte, const TEncodage* ADefaut, const TEncodage*& AEffectif) {
  return LireTexteFluxAvecEncodage(FRessource, ATexte, ADefaut, AEffectif);
}
