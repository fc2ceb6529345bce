#pragma once
// Whole text files and text resources, read and written with their byte-order mark.
//
// Reading goes to the start of the stream and takes all of it: the byte-order mark chooses the
// encoding (the default one without a mark) and the returned count is the size of the stream,
// mark included. Writing replaces the whole content: the encoding's mark then the encoded text;
// an empty text writes nothing at all. A file is always replaced atomically: its previous content
// stays whole until the new one is complete on disk.

#include "chaines_ressources.h"
#include "encodage_texte.h"
#include "exceptions.h"
#include "fichiers.h"
#include "objet.h"

#include <QFile>
#include <QIODevice>
#include <QString>

#include <cstdint>
#include <memory>

// A stream that cannot be read or written raises EReadError or EWriteError; a file that cannot be
// opened raises EFOpenError, one that cannot be created EFCreateError.

// Beyond this size a stream is not read as one text.
inline constexpr qint64 TailleMaximaleFluxTexte = qint64(512) * 1024 * 1024;

// The next piece of a stream, at most AMax bytes: no more than what is left of a file, so that a
// small file is not read into a buffer of AMax; one byte at a file's end (a file that grew gives its
// bytes, one that did not gives none); AMax from a stream that cannot seek, 64 KiB from a file that
// tells no size (those of /proc). Empty at the end; a read that fails raises EReadError.
QByteArray LirePieceFlux(QIODevice& AFlux, qint64 AMax);
// The bytes of the whole stream from its start (as they come, for a stream that cannot seek), read
// in bounded pieces: a stream that cannot be read, fails while read or holds more than
// TailleMaximaleFluxTexte raises EReadError.
QByteArray LireOctetsFlux(QIODevice& AFlux);
// Reads the whole stream. An empty stream gives an empty text and 0 (the effective encoding is
// left as it is). Otherwise the effective encoding passed in is freed (LibererEncodage) unless it
// is the default, the encoding is detected, the bytes after the mark are decoded with it and it is
// handed back as the effective encoding. A null default is the process default (ANSI page).
qint64 LireTexteFluxAvecEncodage(QIODevice& AFlux, QString& ATexte, const TEncodage* ADefaut,
                                 const TEncodage*& AEffectif);
// The same; the detected encoding is freed afterwards when it is not the default.
qint64 LireTexteFlux(QIODevice& AFlux, QString& ATexte, const TEncodage* ADefaut);
// Empties the stream, then writes the encoding's mark and the encoded text; an empty text writes
// nothing. Answers the number of bytes written.
qint64 EcrireTexteFlux(QIODevice& AFlux, const QString& ATexte, const TEncodage* AEncodage);

enum class TypeModeFichierTexte : uint8_t {
  Lecture,          // an existing file, read only
  Ecriture,         // an existing file, written only
  LectureEcriture,  // an existing file, read and written
  Creation,         // created when missing; its content counts as empty until written
};

// A text file opened by its caller with one of the modes above. Opening and creation failures
// raise EFOpenError; writes replace the file atomically.
class TFichierTexte : public TObject {
 public:
  TFichierTexte(const QString& ANomFichier, TypeModeFichierTexte AMode);
  ~TFichierTexte() override;

  const QString& NomFichier() const { return FNomFichier; }
  TypeModeFichierTexte Mode() const { return FMode; }

  qint64 LireContenu(QString& ATexte, const TEncodage* ADefaut);
  qint64 LireContenu(QString& ATexte, const TEncodage* ADefaut, const TEncodage*& AEffectif);
  qint64 EcrireContenu(const QString& ATexte, const TEncodage* AEncodage);

 private:
  void Ouvrir();
  QIODevice& FluxLecture();

  QString FNomFichier;
  TypeModeFichierTexte FMode;
  std::unique_ptr<QFile> FFichier;
  bool FContenuVide = false;  // created, not written yet
};

// A text resource of the program (the resource ":/<type>/<name>"), read like a text file.
class TRessourceTexte : public TObject {
 public:
  // Raises EResNotFound when there is no such resource.
  explicit TRessourceTexte(const QString& ANom, const QString& AType = QStringLiteral("RCDATA"));
  ~TRessourceTexte() override;

  qint64 LireContenu(QString& ATexte, const TEncodage* ADefaut);
  qint64 LireContenu(QString& ATexte, const TEncodage* ADefaut, const TEncodage*& AEffectif);

 private:
  QFile FRessource;
};
