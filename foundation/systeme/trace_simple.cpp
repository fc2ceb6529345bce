#include "trace_simple.h"

#include "classe_finalisable.h"
#include "exceptions.h"
#include "trace.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/file.h>

#include <algorithm>
#include <vector>

namespace {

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

TTraceSimple::TTraceSimple(const QString& aNomTrace, const QString& aNomFichier, bool aTraceDatee, int aNbNiveaux,
                           bool aTracesDeControle)
    : FNomTrace(aNomTrace),
      FNomFichierTrace(aNomFichier),
      FNbNiveaux(aNbNiveaux),
      FTraceDatee(aTraceDatee),
      FTracesControle(aTracesDeControle) {
  Liste().push_back(this);
}

TTraceSimple::~TTraceSimple() {
  try {
    Desactiver();
  } catch (...) {
  }
  if (std::vector<TTraceSimple*>* liste = ListeTraces()) liste->erase(std::remove(liste->begin(), liste->end(), this), liste->end());
}

void TTraceSimple::EcrireLigne(const QString& ATexte) {
  try {
    QFile f(FNomFichierTrace);
    if (!f.exists()) {
      const QString dossier = QFileInfo(FNomFichierTrace).absolutePath();
      if (!QDir().mkpath(dossier)) return;
    }
    if (!f.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) return;
    // Other writers are kept out for the length of the line.
    if (::flock(f.handle(), LOCK_EX | LOCK_NB) != 0) return;
    const QString blancs(FNiveauIndentation, u' ');
    QString ligne;
    if (FTraceDatee)
      ligne = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss:zzz")) + QStringLiteral(" : ");
    ligne += blancs + ATexte + QStringLiteral("\r\n");
    // Appended in one piece: on a full disk the line is lost whole, never left half written.
    EcrireEnEntier(f.handle(), f.size(), ligne.toUtf8());
    f.close();
  } catch (...) {
    // A trace never raises.
  }
}

void TTraceSimple::Activer(int aNiveau) {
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
  if (FTracesControle && FNiveauActivation >= 1) EcrireLigne(LireChaine(STraceDesactivee));
  FNiveauActivation = 0;
}

void TTraceSimple::Indenter() { FNiveauIndentation += 2; }

void TTraceSimple::Desindenter() {
  if (FNiveauIndentation > 1) FNiveauIndentation -= 2;
}

void TTraceSimple::Effacer() { QFile::remove(FNomFichierTrace); }

void TTraceSimple::Tracer(const QString& aTrace, int aNiveau) {
  if (FNiveauActivation >= aNiveau) EcrireLigne(aTrace);
}

void TTraceSimple::FormatterEtTracer(const QString& aFormat, std::initializer_list<TVarRec> aArguments, int aNiveau) {
  if (FNiveauActivation < aNiveau) return;
  try {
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
