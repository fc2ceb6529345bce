/*
 * Chooses the formatter class of a network file and reads the file's version through it.
 * ClasseFormatter reads the first 16-bit word of the stream as the signature and asks each
 * registered class in turn whether it accepts it. InfosFormatter then makes a formatter of that
 * class over the same stream, and InfosFichier does the same for a file name, opening it
 * read-only. The base TNetFormatter's read and write steps do nothing and report no error;
 * LireVersionFichier raises the abstract error.
 */
#include "net_formatter.h"

#include <QFileInfo>

namespace {
// Puts a stream back where it was when the object is destroyed, raising or not.
class TPositionFluxGardee {
 public:
  // The position is taken when the guard is built, and the destructor seeks back to it even when
  // an exception unwinds the scope.
  explicit TPositionFluxGardee(TStream* AFlux) : FFlux(AFlux), FPosition(AFlux->pos()) {}
  ~TPositionFluxGardee() { FFlux->seek(FPosition); }
  TPositionFluxGardee(const TPositionFluxGardee&) = delete;
  TPositionFluxGardee& operator=(const TPositionFluxGardee&) = delete;

 private:
  TStream* FFlux;
  qint64 FPosition;
};

// Frees a formatter or a network file (not counted) when the object is destroyed.
template <class T>
class TLibere {
 public:
  explicit TLibere(T* AObjet) : FObjet(AObjet) {}
  ~TLibere() { FObjet->Liberer(); }
  TLibere(const TLibere&) = delete;
  TLibere& operator=(const TLibere&) = delete;

 private:
  T* FObjet;
};

// The extension of a file name with its dot ("" when it has none).
QString ExtensionAvecPoint(const QString& ANomFichier) {
  const QString suffixe = QFileInfo(ANomFichier).suffix();
  // QFileInfo::suffix takes what follows the last dot, so "base.ndb" gives ".ndb", "a.tar.gz"
  // gives ".gz", and "base" gives "".
  return suffixe.isEmpty() ? QString() : QStringLiteral(".") + suffixe;
}
}  // namespace

// ---------------------------------------------------------------------------------------------

bool TClasseNetFormatter::AccepteFichier(uint16_t, const QString&, IFormatter*) const { return false; }

// The encoding is set on the network file before the formatter is made, so the file and its
// formatter share one encoding.
TNetFormatter* TClasseNetFormatter::CreatePourFichier(IInterface* AFichier, TFichierReseau* AFichierReseau) const {
  const TEncoding encodage = Encodage();
  AFichierReseau->SetEncoding(encodage);
  return Instancier(encodage, AFichierReseau->GetStream(), AFichier);
}

TNetFormatter* TClasseNetFormatter::CreateDepuisFormatter(IFormatter* AFormatter) const {
  // No file object is passed: the new formatter works on the other formatter's stream without a
  // base file.
  return Instancier(AFormatter->GetEncoding(), AFormatter->GetStream(), nullptr);
}

// ---------------------------------------------------------------------------------------------

TNetFormatter::TNetFormatter(TEncoding AEncoding, TStream* AFlux, IInterface* AFichier)
    : TBinaryFormatter(AEncoding, true, AFlux, false), FFichier(AFichier) {}

// These defaults only clear AErreur, so a caller sees success for a step this class does not carry
// out.
void TNetFormatter::LireEnteteFichier(TRef<IErreur>& AErreur) { AErreur = nullptr; }

void TNetFormatter::LireNetDonnee(TCustomNetDonnee*&, TRef<IErreur>& AErreur) { AErreur = nullptr; }

void TNetFormatter::LireCommande(TCommandeModification*&, TRef<IErreur>& AErreur) { AErreur = nullptr; }

void TNetFormatter::EcrireEnteteFichier(TRef<IErreur>& AErreur) { AErreur = nullptr; }

void TNetFormatter::EcrireNetDonnee(TCustomNetDonnee*, TRef<IErreur>& AErreur) { AErreur = nullptr; }

void TNetFormatter::EcrireCommande(TCommandeModification*, TRef<IErreur>& AErreur) { AErreur = nullptr; }

int32_t TNetFormatter::LireVersionFichier(TypeVersion&, uint8_t&) { throw EAbstractError(LireChaine(SAbstractError)); }

// ---------------------------------------------------------------------------------------------

TListeNetFormatterClass::TListeNetFormatterClass() : TObjetInterfacable(true) {}

void TListeNetFormatterClass::AfterConstruction() {
  Initialiser();
  TObjetInterfacable::AfterConstruction();
}

TypeClasseNetFormatter TListeNetFormatterClass::ClasseFormatterFichier(TFichierReseau* AFichierReseau,
                                                                       const QString& AExtension) {
  return ClasseFormatter(AFichierReseau, AExtension);
}

TypeClasseNetFormatter TListeNetFormatterClass::ClasseFormatter(IFormatter* AFormatter, const QString& AExtension) {
  uint16_t signature = 0;
  TStream* flux = AFormatter->GetStream();
  // With fewer than 2 bytes the signature stays 0, and the classes are still asked with that 0.
  if (flux && flux->size() >= 2) {
    TPositionFluxGardee position(flux);
    flux->seek(0);
    AFormatter->ReadWord(signature);
  }
  // The first class that accepts wins, in the order of FClasses; null entries are skipped.
  for (TypeClasseNetFormatter classe : FClasses)
    if (classe && classe->AccepteFichier(signature, AExtension, AFormatter)) return classe;
  return nullptr;
}

int32_t TListeNetFormatterClass::InfosFormatter(IFormatter* AFormatter, const QString& AExtension, uint8_t& AGenre,
                                                TypeVersion& AVersion, TypeClasseNetFormatter& AClasse) {
  // AClasse is cleared first, so a -1 return always leaves it null.
  AClasse = nullptr;
  AVersion = TypeVersion();
  AClasse = ClasseFormatter(AFormatter, AExtension);
  if (!AClasse) return -1;
  // The guard is declared before the release, so the formatter is freed first and the stream
  // position is restored after it.
  TPositionFluxGardee position(AFormatter->GetStream());
  TNetFormatter* formatter = AClasse->CreateDepuisFormatter(AFormatter);
  TLibere<TNetFormatter> liberation(formatter);
  return formatter->LireVersionFichier(AVersion, AGenre);
}

int32_t TListeNetFormatterClass::InfosFichier(const QString& ANomFichier, TypeClasseNetFormatter& AClasse,
                                              uint8_t& AGenre, TypeVersion& AVersion) {
  AClasse = nullptr;
  AVersion = TypeVersion();
  // -3 means the name is not an existing regular file; -1 comes from InfosFormatter when no class
  // accepts the file.
  if (!QFileInfo(ANomFichier).isFile()) return -3;
  try {
    TFichierReseau* fichier = TFichierReseau::OuvrirFichierReseau(ANomFichier, GOF_LectureSeule,
                                                                  &ClasseTBinaryFormatter, false, false, false);
    TLibere<TFichierReseau> liberation(fichier);
    return InfosFormatter(fichier->Formatter()->CommeFormatter(), ExtensionAvecPoint(ANomFichier), AGenre,
                          AVersion, AClasse);
  } catch (...) {
    // Whatever went wrong, this only answers what it could not read.
    AClasse = nullptr;
    // -2 covers any exception raised while opening or reading, with AClasse left null.
    return -2;
  }
}
