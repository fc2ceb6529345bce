/*
 * TCustomTraceur writes lines to a file it keeps open and holds an advisory lock on, or to a
 * memory buffer when no name is given or the file cannot be opened or locked. TracerChaine builds
 * each line with an optional number, an optional date and an indentation that is repeated after
 * each embedded CRLF. It puts a UTF-8 byte-order mark before the line when the stream is at
 * position 0, and writes to files through EcrireEnEntier so that a failure leaves no fragment. The
 * static overloads pass through a tracer that may be nil. TCustomTracable::Tracer wraps a
 * descendant's declaration and values in a class paragraph, one level deeper.
 */
#include "trace.h"

#include "classe_finalisable.h"
#include "exceptions.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>

#include <cerrno>

#include <sys/file.h>
#include <unistd.h>

namespace {

// Opens the file for writing, other writers kept out (an advisory lock, as every writer of these
// files takes); nullptr when it cannot be opened or is held by another writer. Unbuffered: each
// line goes to the file in one piece, as soon as it is traced.
QFile* OuvrirFichierExclusif(const QString& ANomFichier) {
  auto* f = new QFile(ANomFichier);
  // LOCK_NB makes the lock fail at once instead of waiting when another writer holds it; either
  // failure frees the QFile, and the constructor then falls back to memory.
  if (!f->open(QIODevice::ReadWrite | QIODevice::Unbuffered) || ::flock(f->handle(), LOCK_EX | LOCK_NB) != 0) {
    delete f;
    return nullptr;
  }
  // Appends after the existing content; TracerChaine reads this position to decide whether a
  // byte-order mark is due.
  f->seek(f->size());
  return f;
}

QBuffer* NouvelleMemoire() {
  auto* b = new QBuffer();
  b->open(QIODevice::ReadWrite);
  return b;
}

TCustomTraceur*& TraceurGlobal() {
  static TCustomTraceur* traceur = nullptr;
  return traceur;
}

void LibererTraceurParDefaut() {
  delete TraceurGlobal();
  TraceurGlobal() = nullptr;
}

}  // namespace

TCustomTraceur::TCustomTraceur(const QString& ANomFichier) {
  if (!ANomFichier.isEmpty()) FStream = OuvrirFichierExclusif(ANomFichier);
  // This also covers a failed open or lock, so FStream is never null after construction.
  if (!FStream) FStream = NouvelleMemoire();
}

TCustomTraceur::~TCustomTraceur() { delete FStream; }

QString TCustomTraceur::TracerChaine(const QString& AChaine) {
  if (!FActif || AChaine.isEmpty()) return QString();
  // Incremented first so the number can appear in the line; it is taken back if the write fails.
  ++FLigneCourante;
  QString ligne;
  if (FAvecNumerosDeLigne) ligne += Format(u"[ %5d ] ", FLigneCourante);
  if (FAvecDateEtHeure) ligne += QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yy hh:mm:ss")) + QStringLiteral(" | ");
  if (FIndentation != 0) {
    // FIndentation times FTailleIndent spaces: indentation 3 with size 2 gives six spaces.
    const QString blancs(qsizetype(FIndentation) * FTailleIndent, u' ');
    QString texte = AChaine;
    // Continuation lines after each CRLF get the same blanks so they stay aligned; a lone LF gets
    // none.
    texte.replace(QStringLiteral("\r\n"), QStringLiteral("\r\n") + blancs);
    ligne += blancs + texte;
  } else {
    ligne += AChaine;
  }
  ligne += QStringLiteral("\r\n");
  bool ecrite = false;
  try {
    const qint64 position = FStream->pos();
    QByteArray octets;
    // The mark goes only at offset 0 (a new or emptied file or buffer), so it appears once, at the
    // start.
    if (position == 0) octets = QByteArray("\xEF\xBB\xBF");
    octets += ligne.toUtf8();
    if (auto* f = qobject_cast<QFile*>(FStream)) {
      // pwrite at the recorded offset, then the position moves past the bytes only on success;
      // after a failure it stays, since EcrireEnEntier has cut the file back to it.
      ecrite = EcrireEnEntier(f->handle(), position, octets);
      f->seek(ecrite ? position + octets.size() : position);
    } else {
      ecrite = FStream->write(octets) == octets.size();
    }
  } catch (...) {
    // A trace never raises.
  }
  if (!ecrite) {
    // The line is lost whole.
    --FLigneCourante;
    return QString();
  }
  // The event gets the line without the byte-order mark.
  if (FOnTraceChangeEvent) FOnTraceChangeEvent(this, ligne);
  return ligne;
}

QString TCustomTraceur::TracerChaine(const QString& AFormat, std::initializer_list<TVarRec> AArguments) {
  if (!FActif) return QString();
  QString texte;
  try {
    texte = FormatListe(AFormat, AArguments);
  } catch (...) {
    // A format that does not fit its arguments (a translated text, say) loses the line.
    return QString();
  }
  return TracerChaine(texte);
}

QString TCustomTraceur::TracerDebutParagraphe(const QString&, const QString& ANomParagraphe) {
  return TracerChaine(ANomParagraphe);
}

QString TCustomTraceur::TracerFinParagraphe(const QString&) { return QString(); }

QString TCustomTraceur::TracerAttribut(const QString& ANomAttribut, const QString& AValeur) {
  return TracerChaine(ANomAttribut + QStringLiteral(" = ") + AValeur);
}

QString TCustomTraceur::TracerDebutParagraphe(TCustomTraceur* ATraceur, const QString& ATypeParagraphe,
                                              const QString& ANomParagraphe) {
  return ATraceur ? ATraceur->TracerDebutParagraphe(ATypeParagraphe, ANomParagraphe) : QString();
}

QString TCustomTraceur::TracerChaine(TCustomTraceur* ATraceur, const QString& AChaine) {
  return ATraceur ? ATraceur->TracerChaine(AChaine) : QString();
}

QString TCustomTraceur::TracerChaine(TCustomTraceur* ATraceur, const QString& AFormat,
                                     std::initializer_list<TVarRec> AArguments) {
  return ATraceur ? ATraceur->TracerChaine(AFormat, AArguments) : QString();
}

QString TCustomTraceur::TracerFinParagraphe(TCustomTraceur* ATraceur, const QString& ATypeParagraphe) {
  return ATraceur ? ATraceur->TracerFinParagraphe(ATypeParagraphe) : QString();
}

QString TCustomTraceur::TracerAttribut(TCustomTraceur* ATraceur, const QString& ANomAttribut, const QString& AValeur) {
  return ATraceur ? ATraceur->TracerAttribut(ANomAttribut, AValeur) : QString();
}

void TCustomTraceur::Effacer() {
  // After clearing and rewinding, the next line starts at 0 and gets the byte-order mark again.
  if (auto* b = qobject_cast<QBuffer*>(FStream)) {
    b->buffer().clear();
    b->seek(0);
  } else if (auto* f = qobject_cast<QFile*>(FStream)) {
    // The file is rewound and truncated to zero, so the next line also starts with the mark.
    f->seek(0);
    f->resize(0);
  }
}

bool EcrireEnEntier(int ADescripteur, qint64 AOffset, const QByteArray& AOctets) {
  if (ADescripteur < 0 || AOffset < 0) return false;
  const char* donnees = AOctets.constData();
  qint64 reste = AOctets.size();
  qint64 position = AOffset;
  while (reste > 0) {
    // pwrite may write fewer bytes than asked, so the loop goes on from where it stopped.
    const ssize_t n = ::pwrite(ADescripteur, donnees, size_t(reste), off_t(position));
    // Interrupted by a signal before writing anything: try again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Cut back only if some bytes went in: 10 of 30 bytes written at offset 100 truncates the
      // file back to 100.
      if (position != AOffset) (void)::ftruncate(ADescripteur, off_t(AOffset));
      return false;
    }
    donnees += n;
    reste -= n;
    position += n;
  }
  return true;
}

TCustomTraceur* TraceurParDefaut() {
  TCustomTraceur*& t = TraceurGlobal();
  if (!t) {
    // An empty name, so this tracer writes to memory.
    t = new TCustomTraceur();
    // Registered once, on the first creation; the finalization resets the pointer, so a later call
    // creates a new tracer.
    TClasseFinalisable::InscrireFinalisation({"TraceurParDefaut", &LibererTraceurParDefaut});
  }
  return t;
}

// ---------------------------------------------------------------------------------------------------
// TCustomTracable

QString TCustomTracable::TracerDeclaration(TCustomTraceur*) { return QString(); }

QString TCustomTracable::TracerValeurs(int, TCustomTraceur*) { return QString(); }

QString TCustomTracable::GetTexteTrace() { return QString(); }

QString TCustomTracable::Tracer(int ADetail, TCustomTraceur* ATraceur) {
  if (!FTracageActif) return QString();
  TCustomTraceur* t = ATraceur ? ATraceur : TraceurParDefaut();
  QString r = TCustomTraceur::TracerDebutParagraphe(t, QStringLiteral("classe"), NomClasseTracable());
  {
    // The indentation comes back even when a descendant's trace raises.
    const int indentation = t->Indentation();
    t->SetIndentation(indentation + 1);
    struct TRetablir {
      TCustomTraceur* Traceur;
      int Valeur;
      ~TRetablir() { Traceur->SetIndentation(Valeur); }
    } retablir{t, indentation};
    r += TracerDeclaration(t);
    r += TracerValeurs(ADetail, t);
  }
  r += TCustomTraceur::TracerFinParagraphe(t, QStringLiteral("classe"));
  return r;
}
