/*
 * Named traces that each write lines to a file, kept only when the trace's activation level
 * reaches the line's level. Each TTraceSimple enters a process-wide list when constructed and
 * leaves it when destroyed. The list is created on the first construction, with a finalization
 * that frees the traces still in it. Each line is written under a process-wide mutex: the file is
 * opened afresh, its folders and the file itself are created owner-only, and links and non-regular
 * files are refused. The line is then appended whole under a non-blocking exclusive lock, and the
 * file is closed. The text helpers escape control characters, and an installed message handler
 * applies them to the process's Qt messages.
 */
#include "trace_simple.h"

#include "chemins.h"
#include "classe_finalisable.h"
#include "exceptions.h"
#include "trace.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// Empty means the executable's folder.
QString& DossierTracesChoisi() {
  static QString dossier;
  return dossier;
}

// One line at a time for the whole process: two threads would otherwise each take the file's
// lock in turn and the second one's line would be lost.
std::mutex& VerrouEcriture() {
  static std::mutex verrou;
  return verrou;
}

// The folder of a trace file, made readable by its owner only for each level it creates.
bool CreerDossierPrive(const QString& ADossier) {
  // The recursion climbs to the first existing ancestor, then creates the levels on the way down:
  // for /a/b/c with only /a present, b and then c are made, each 0700.
  const QString dossier = QDir::cleanPath(QDir(ADossier).absolutePath());
  if (QFileInfo(dossier).isDir()) return true;
  const QString parent = QFileInfo(dossier).absolutePath();
  // At the root the parent equals the path, which stops the recursion when even the root is not a
  // folder.
  if (parent == dossier || !CreerDossierPrive(parent)) return false;
  // EEXIST is accepted because another process or thread may have just made the folder.
  return ::mkdir(QFile::encodeName(dossier).constData(), 0700) == 0 || errno == EEXIST;
}

// Opens the trace file for a line: created readable by its owner only, never through a link; a
// file of this user found readable by others is narrowed first. -1 when it cannot be written.
int OuvrirFichierTrace(const QString& AChemin) {
  const QByteArray chemin = QFile::encodeName(AChemin);
  // O_NOFOLLOW fails on a final link, and O_NONBLOCK keeps the open from waiting on a named pipe,
  // which fstat then refuses. The mode 0600 applies only on creation.
  int d = ::open(chemin.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  // A missing folder: it is created, then the open is tried once more.
  if (d < 0 && errno == ENOENT) {
    if (!CreerDossierPrive(QFileInfo(AChemin).absolutePath())) return -1;
    d = ::open(chemin.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  }
  if (d < 0) return -1;
  struct stat etat {};
  if (::fstat(d, &etat) != 0 || !S_ISREG(etat.st_mode)) {
    ::close(d);
    return -1;
  }
  // Only the group and other bits are cleared, and only for a file of the effective user: 0644
  // becomes 0600. A failure is ignored.
  if ((etat.st_mode & 077) != 0 && etat.st_uid == ::geteuid()) (void)::fchmod(d, etat.st_mode & 0700);
  return d;
}

std::vector<TTraceSimple*>*& ListeTraces() {
  static std::vector<TTraceSimple*>* liste = nullptr;
  return liste;
}

// At shut-down every trace still listed is freed, then the list.
void FinaliserTraces() {
  std::vector<TTraceSimple*>*& liste = ListeTraces();
  while (liste && !liste->empty()) delete liste->back();  // each one leaves the list
  delete liste;
  liste = nullptr;
}

std::vector<TTraceSimple*>& Liste() {
  std::vector<TTraceSimple*>*& liste = ListeTraces();
  if (!liste) {
    liste = new std::vector<TTraceSimple*>();
    TClasseFinalisable::InscrireFinalisation({"TTraceSimple", &FinaliserTraces});
  }
  return *liste;
}

}  // namespace

QString DossierTracesProgramme() {
  const QString& choisi = DossierTracesChoisi();
  if (choisi.isEmpty()) return RepertoireExecutable();
  // The slash lets a file name be appended directly: "/var/log" becomes "/var/log/".
  return choisi.endsWith(u'/') ? choisi : choisi + u'/';
}

void DefinirDossierTracesProgramme(const QString& ADossier) { DossierTracesChoisi() = ADossier; }

QString FichierTraceDuProgramme(const QString& AFin) {
  // completeBaseName drops only the last suffix: an executable "serveur.bin" with AFin ".log"
  // gives "serveur.log" in that folder.
  return DossierTracesProgramme() + QFileInfo(CheminExecutable()).completeBaseName() + AFin;
}

QString TexteLigneTrace(const QString& ATexte) {
  // C0 characters, DEL with C1 (0x7F to 0x9F), and the line and paragraph separators: characters
  // that could break a line or make up a false one.
  const auto controle = [](char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029; };
  // Text with none of them comes back unchanged.
  if (std::none_of(ATexte.cbegin(), ATexte.cend(), [&](QChar c) { return controle(c.unicode()); })) return ATexte;
  QString r;
  r.reserve(ATexte.size() + 16);
  for (const QChar c : ATexte) {
    if (controle(c.unicode()))
      r += QLatin1String("\\u") + QString::number(int(c.unicode()), 16).toUpper().rightJustified(4, QLatin1Char('0'));
    else
      r += c;
  }
  return r;
}

QString TexteSortieErreur(const QString& ATexte) {
  // Each line is escaped on its own, so the LFs between them stay while a CR inside a line is
  // escaped.
  QStringList lignes = ATexte.split(QLatin1Char('\n'));
  for (QString& ligne : lignes) ligne = TexteLigneTrace(ligne);
  return lignes.join(QLatin1Char('\n'));
}

namespace {
QtMessageHandler GGestionnaireMessagesPrecedent = nullptr;
void GestionnaireMessagesEchappes(QtMsgType AType, const QMessageLogContext& AContexte, const QString& AMessage) {
  const QString texte = TexteSortieErreur(AMessage);
  if (GGestionnaireMessagesPrecedent)
    GGestionnaireMessagesPrecedent(AType, AContexte, texte);
  else
    std::fprintf(stderr, "%s\n", texte.toLocal8Bit().constData());
}
}  // namespace

void EchapperMessagesProcessus() {
  static std::once_flag une;
  // call_once keeps a second call from recording this handler as its own predecessor, which would
  // make it call itself.
  std::call_once(une, [] { GGestionnaireMessagesPrecedent = qInstallMessageHandler(&GestionnaireMessagesEchappes); });
}

TTraceSimple::TTraceSimple(const QString& aNomTrace, const QString& aNomFichier, bool aTraceDatee, int aNbNiveaux,
                           bool aTracesDeControle)
    : FNomTrace(aNomTrace),
      FNomFichierTrace(aNomFichier),
      FNbNiveaux(aNbNiveaux),
      FTraceDatee(aTraceDatee),
      FTracesControle(aTracesDeControle) {
  // Trouver finds it here by name; with duplicate names, the first one listed wins.
  Liste().push_back(this);
}

TTraceSimple::~TTraceSimple() {
  try {
    // Desactiver may write a closing line; nothing may leave a destructor.
    Desactiver();
  } catch (...) {
  }
  // Reads ListeTraces rather than Liste(), so a destruction during FinaliserTraces never recreates
  // the list.
  if (std::vector<TTraceSimple*>* liste = ListeTraces()) liste->erase(std::remove(liste->begin(), liste->end(), this), liste->end());
}

void TTraceSimple::EcrireLigne(const QString& ATexte) {
  try {
    QString ligne;
    if (FTraceDatee)
      ligne = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss:zzz")) + QStringLiteral(" : ");
    // The CRLF is added after escaping, so it is the only line break kept.
    ligne += QString(FNiveauIndentation, u' ') + TexteLigneTrace(ATexte) + QStringLiteral("\r\n");
    const QByteArray octets = ligne.toUtf8();
    std::lock_guard<std::mutex> verrou(VerrouEcriture());
    const int d = OuvrirFichierTrace(FNomFichierTrace);
    if (d < 0) return;
    // Other writers are kept out for the length of the line. Appended in one piece: on a full disk
    // the line is lost whole, never left half written.
    struct stat etat {};
    // If another process holds the lock, the line is dropped. The offset is the size read under
    // the lock, so concurrent writers never overlap.
    if (::flock(d, LOCK_EX | LOCK_NB) == 0 && ::fstat(d, &etat) == 0) EcrireEnEntier(d, etat.st_size, octets);
    ::close(d);
  } catch (...) {
    // A trace never raises.
  }
}

void TTraceSimple::Activer(int aNiveau) {
  // The same level again writes nothing, so no duplicate control line appears.
  if (aNiveau == FNiveauActivation) return;
  FNiveauActivation = aNiveau;
  if (FTracesControle) {
    if (aNiveau <= 0) EcrireLigne(LireChaine(STraceDesactivee));
    else {
      try {
        EcrireLigne(Format(LireChaine(STraceActivee), aNiveau));
      } catch (...) {
      }
    }
  }
}

void TTraceSimple::Desactiver() {
  if (FNiveauActivation == 0) return;
  // A negative level leaves without a deactivation line.
  if (FTracesControle && FNiveauActivation >= 1) EcrireLigne(LireChaine(STraceDesactivee));
  FNiveauActivation = 0;
}

void TTraceSimple::Indenter() { FNiveauIndentation += 2; }

void TTraceSimple::Desindenter() {
  // Steps of two that stop above 1, so the indentation never goes below zero: 2 becomes 0, and 0
  // stays 0.
  if (FNiveauIndentation > 1) FNiveauIndentation -= 2;
}

// The next line recreates the file.
void TTraceSimple::Effacer() { QFile::remove(FNomFichierTrace); }

void TTraceSimple::Tracer(const QString& aTrace, int aNiveau) {
  // With activation 2, lines of level 2 or below are written; a level-0 line is written even while
  // the trace is deactivated (activation 0).
  if (FNiveauActivation >= aNiveau) EcrireLigne(aTrace);
}

void TTraceSimple::FormatterEtTracer(const QString& aFormat, std::initializer_list<TVarRec> aArguments, int aNiveau) {
  if (FNiveauActivation < aNiveau) return;
  try {
    // A format that does not fit its arguments drops the line.
    EcrireLigne(FormatListe(aFormat, aArguments));
  } catch (...) {
  }
}

void TTraceSimple::TracerSi(const QString& aTrace, bool aCond, int aNiveau) {
  if (aCond && FNiveauActivation >= aNiveau) EcrireLigne(aTrace);
}

TTraceSimple* TTraceSimple::Trouver(const QString& aNomTrace) {
  std::vector<TTraceSimple*>* liste = ListeTraces();
  if (!liste) return nullptr;
  for (TTraceSimple* t : *liste)
    if (t->FNomTrace == aNomTrace) return t;
  return nullptr;
}

void TTraceSimple::Activer(TTraceSimple* aTrace, int aNiveau) {
  if (aTrace) aTrace->Activer(aNiveau);
}
void TTraceSimple::Desactiver(TTraceSimple* aTrace) {
  if (aTrace) aTrace->Desactiver();
}
void TTraceSimple::Indenter(TTraceSimple* aTrace) {
  if (aTrace) aTrace->Indenter();
}
void TTraceSimple::Desindenter(TTraceSimple* aTrace) {
  if (aTrace) aTrace->Desindenter();
}
void TTraceSimple::Effacer(TTraceSimple* aTrace) {
  if (aTrace) aTrace->Effacer();
}
void TTraceSimple::Tracer(TTraceSimple* aTrace, const QString& aTexte, int aNiveau) {
  if (aTrace) aTrace->Tracer(aTexte, aNiveau);
}
void TTraceSimple::FormatterEtTracer(TTraceSimple* aTrace, const QString& aFormat,
                                     std::initializer_list<TVarRec> aArguments, int aNiveau) {
  if (aTrace) aTrace->FormatterEtTracer(aFormat, aArguments, aNiveau);
}
void TTraceSimple::TracerSi(TTraceSimple* aTrace, const QString& aTexte, bool aCond, int aNiveau) {
  if (aTrace) aTrace->TracerSi(aTexte, aCond, aNiveau);
}

// Each call looks up the name again; an unknown name does nothing.
void TTraceSimple::Activer(const QString& aNomTrace, int aNiveau) { Activer(Trouver(aNomTrace), aNiveau); }
void TTraceSimple::Desactiver(const QString& aNomTrace) { Desactiver(Trouver(aNomTrace)); }
void TTraceSimple::Indenter(const QString& aNomTrace) { Indenter(Trouver(aNomTrace)); }
void TTraceSimple::Desindenter(const QString& aNomTrace) { Desindenter(Trouver(aNomTrace)); }
void TTraceSimple::Effacer(const QString& aNomTrace) { Effacer(Trouver(aNomTrace)); }
void TTraceSimple::Tracer(const QString& aNomTrace, const QString& aTexte, int aNiveau) {
  Tracer(Trouver(aNomTrace), aTexte, aNiveau);
}
void TTraceSimple::FormatterEtTracer(const QString& aNomTrace, const QString& aFormat,
                                     std::initializer_list<TVarRec> aArguments, int aNiveau) {
  FormatterEtTracer(Trouver(aNomTrace), aFormat, aArguments, aNiveau);
}
void TTraceSimple::TracerSi(const QString& aNomTrace, const QString& aTexte, bool aCond, int aNiveau) {
  TracerSi(Trouver(aNomTrace), aTexte, aCond, aNiveau);
}
