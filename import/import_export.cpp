/*
 * Holds the field list shared by imports and exports and runs both loops. LancerImport resets its
 * counters and calls InitialiserImport, then InitialiserSource. For each record it calls
 * PreparerTuple, InitialiserChamps, ImporterTuple, the mandatory check and ValiderTuple, and
 * reports every record it refuses through TupleNonImporte and the optional handler.
 * ValiderEtTransfererImport follows the loop, and FinaliserSource then FinaliserImport end every
 * run that got past InitialiserSource, even when it throws. LancerExport follows the same shape
 * with the export target. Name lookups search the whole sub-field tree without case, and path
 * lookups split the path at its first '~'.
 */
#include "import_export.h"

#include "application_velmora.h"
#include "comparaison_textes.h"
#include "proprietes.h"

// --- TSourceImport ------------------------------------------------------------------------------

QString TSourceImport::GetChampSource(int32_t APosition) const {
  // A position out of range gives an empty text.
  return APosition >= 0 && APosition < FChampSource.size() ? FChampSource.at(APosition) : QString();
}

// --- TImportExport ------------------------------------------------------------------------------

TImportExport::~TImportExport() = default;

// Adding an object already held returns its first position. The release keeps the unique_ptr from
// deleting an object the list already owns.
int32_t TImportExport::AjouterChamp(std::unique_ptr<TChampImportExport> AChamp) {
  for (size_t i = 0; i < FChamps.size(); ++i)
    if (FChamps[i].get() == AChamp.get()) {
      (void)AChamp.release();  // the same object is held already
      return int32_t(i);
    }
  // A field that already belongs to a composite is refused with EInvalidOperation.
  if (AChamp && AChamp->PereComposite())
    throw EInvalidOperation(QStringLiteral("Le champ \"%1\" appartient déjà à un composite").arg(AChamp->Nom()));
  FChamps.push_back(std::move(AChamp));
  return int32_t(FChamps.size()) - 1;
}

TChampImportExport* TImportExport::GetChamp(int32_t N) const {
  // A position out of range gives null.
  return N >= 0 && N < GetNbChamps() ? FChamps[size_t(N)].get() : nullptr;
}

int32_t TImportExport::GetNbChampsEtSousChamps() const {
  int32_t n = 0;
  for (const auto& champ : FChamps) n += champ->GetNbChamps();
  return n;
}

namespace {

// Runs the two ending steps of a run in order: the second even when the first raises, whose
// exception then goes on.
void TerminerDansLOrdre(const std::function<void()>& APremier, const std::function<void()>& ASecond) {
  try {
    // ASecond runs exactly once on both paths. If it throws while the first exception is in
    // flight, its own exception replaces the first one.
    APremier();
  } catch (...) {
    ASecond();
    throw;
  }
  ASecond();
}
TChampImportExport* ChercherChampImportParNom(TChampImportExport* AChamp, const QString& ANom) {
  // Searches depth first, checking the field itself before its sub-fields, and returns the first
  // match.
  if (TextesEgauxSansCasse(AChamp->Nom(), ANom)) return AChamp;
  for (TChampImportExport* sous : AChamp->GetListeSousChamps())
    if (TChampImportExport* trouve = ChercherChampImportParNom(sous, ANom)) return trouve;
  return nullptr;
}
}  // namespace

TChampImportExport* TImportExport::ChercherChampParNomRef(const QString& ANom) const {
  for (const auto& champ : FChamps)
    if (TChampImportExport* trouve = ChercherChampImportParNom(champ.get(), ANom)) return trouve;
  return nullptr;
}

TChampImportExport* TImportExport::ChercherChampParPath(const QString& APath) const {
  const qsizetype tilde = APath.indexOf(u'~');
  const QString tete = tilde < 0 ? APath : APath.left(tilde);
  // The head is matched without case against the top-level fields only. The first match decides
  // the result: when the rest of the path names no sub-field, the result is null and no other
  // field is tried (for example "Adresse~Ville").
  for (const auto& champ : FChamps)
    if (TextesEgauxSansCasse(champ->Nom(), tete))
      return tilde < 0 ? champ.get() : champ->GetSousChamp(APath.mid(tilde + 1));
  return nullptr;
}

QString TImportExport::GetPathChampParNomRef(const QString& ANom) const {
  // An empty name returns before any search.
  if (ANom.isEmpty()) return QString();
  const TChampImportExport* champ = ChercherChampParNomRef(ANom);
  return champ ? champ->GetPath() : QString();
}

bool TImportExport::ValiderCorrespondance(TCorrespondanceImport& ACorresp, const TypeHandlerImportExport& AHandlerErreur) {
  const auto associe = [&ACorresp](const TChampImportExport& AChamp) { return ACorresp.EstAssocie(&AChamp); };
  bool valide = true;
  for (const auto& champ : FChamps) {
    if (champ->ValiderObligations(associe, AHandlerErreur)) continue;
    valide = false;
    // Without a handler the check stops at the first invalid field and reports nothing. With a
    // handler every field is checked and can report, then CodeCorrespondanceIncomplete is reported
    // once.
    if (!AHandlerErreur) return false;
  }
  if (!valide && AHandlerErreur) AHandlerErreur(CodeCorrespondanceIncomplete, &ACorresp, nullptr, 0, QStringList());
  return valide;
}

void TImportExport::ChargerCorrespondance(TCorrespondanceImportExport& ACorresp, const TProprietes& AProprietes) const {
  ACorresp.Vider();
  for (int i = 0; i < AProprietes.NbProprietes(); ++i) {
    QString nom;
    TypeValeurProp valeur;
    AProprietes.GetPropNumero(i, nom, valeur);
    // Only string properties are used. Each one links the property's name to the field whose
    // reference name is the value, and passes null when no field matches.
    if (valeur.TypeProp() != tvString) continue;
    ACorresp.AssocierChamp(nom, ChercherChampParNomRef(valeur.AsString()));
  }
}

void TImportExport::InitialiserChamps() {
  for (auto& champ : FChamps) champ->InitialiserValeur();
}

// --- TImport ------------------------------------------------------------------------------------

bool TImport::ValiderChampsObligatoires(const TypeHandlerImportExport& AHandlerErreur, int32_t /*ANumeroTuple*/) {
  bool valide = true;
  // Follows the same pattern as ValiderCorrespondance: without a handler it stops at the first
  // failure, with one every field is checked.
  for (auto& champ : FChamps) {
    if (champ->ObligationsValeursValidees(AHandlerErreur)) continue;
    valide = false;
    if (!AHandlerErreur) return false;
  }
  return valide;
}

TChampImport* TImport::GetChampParPath(const QString& APath) const {
  return dynamic_cast<TChampImport*>(ChercherChampParPath(APath));
}

namespace {
// The window locked while a run was going (main thread only, as the runs are).
bool GArretVerrouillage = false;
}  // namespace

bool TImport::ArretDemande() { return TApplicationPlateforme::Terminated() || GArretVerrouillage; }

void TImport::DemanderArretVerrouillage() { GArretVerrouillage = true; }

int32_t TImport::LancerImport(TSourceImport& ASource, TCorrespondanceImport& ACorresp,
                              const TypeHandlerImportExport& AHandlerErreur) {
  FInterrompu = false;
  FInterrompuParVerrouillage = false;
  // A lock before this run (the window unlocked since) does not stop it.
  GArretVerrouillage = false;
  FNbTuplesLus = 0;
  FNbTuplesAcceptes = 0;
  // If InitialiserSource throws, FinaliserImport runs but FinaliserSource does not.
  InitialiserImport(ACorresp);
  try {
    ASource.InitialiserSource();
  } catch (...) {
    FinaliserImport();
    throw;
  }
  int32_t acceptes = 0;
  try {
    int32_t n = 0;
    // A stop breaks out of the loop, so ValiderEtTransfererImport still runs for the records
    // accepted before it.
    while (ASource.ProchainTupleImport()) {
      // Between two records: each record's work is committed whole, so a stop here keeps every
      // user handled so far and leaves none half-written.
      if (ArretDemande()) {
        FInterrompu = true;
        FInterrompuParVerrouillage = !TApplicationPlateforme::Terminated();
        break;
      }
      ++n;
      PreparerTuple(n, ASource, ACorresp);
      // Counted read once it is about to be (a failure of PreparerTuple comes before it).
      FNbTuplesLus = n;
      InitialiserChamps();
      try {
        ASource.ImporterTuple(ACorresp);
      } catch (const EExceptionImportExport& e) {
        TupleNonImporte(CodeErreurLectureTuple, n, &e);
        // The handler receives the import itself here, while the two later codes receive the
        // source.
        if (AHandlerErreur) AHandlerErreur(CodeErreurLectureTuple, this, &e, n, QStringList());
        // A record that could not be read skips the mandatory check and validation.
        continue;
      }
      if (!ValiderChampsObligatoires(AHandlerErreur, n)) {
        TupleNonImporte(CodeTupleIncomplet, n, nullptr);
        if (AHandlerErreur) AHandlerErreur(CodeTupleIncomplet, &ASource, nullptr, n, QStringList());
        continue;
      }
      if (ValiderTuple(n, ACorresp, AHandlerErreur)) {
        ++acceptes;
        // Kept in step with the local count so the accepted total can be read while the run goes
        // on.
        FNbTuplesAcceptes = acceptes;
      } else {
        TupleNonImporte(CodeTupleRefuse, n, nullptr);
        if (AHandlerErreur) AHandlerErreur(CodeTupleRefuse, &ASource, nullptr, n, QStringList());
      }
    }
    ValiderEtTransfererImport(ACorresp, AHandlerErreur);
  } catch (...) {
    // The ending steps run in order; one that raises replaces the exception in flight, the
    // next one still runs.
    TerminerDansLOrdre([&] { ASource.FinaliserSource(); }, [&] { FinaliserImport(); });
    throw;
  }
  TerminerDansLOrdre([&] { ASource.FinaliserSource(); }, [&] { FinaliserImport(); });
  // Returns the number of records ValiderTuple accepted, not the number read.
  return acceptes;
}

// --- TExport ------------------------------------------------------------------------------------

TChampExport* TExport::GetChamp(int32_t N) const { return dynamic_cast<TChampExport*>(TImportExport::GetChamp(N)); }

TChampExport* TExport::GetChampParPath(const QString& APath) const {
  return dynamic_cast<TChampExport*>(ChercherChampParPath(APath));
}

TChampExport* TExport::GetChampParNomRef(const QString& ANomRef) const {
  return dynamic_cast<TChampExport*>(ChercherChampParNomRef(ANomRef));
}

int32_t TExport::LancerExport(TCibleExport& ACible, TCorrespondanceExport& ACorresp,
                              const TypeHandlerImportExport& AHandlerErreur, IProgression* AProgression) {
  FProgression = AProgression;
  InitialiserExport(ACible);
  try {
    ACible.InitialiserCible(ACorresp);
  } catch (...) {
    FinaliserExport();
    throw;
  }
  int32_t ecrits = 0;
  try {
    int32_t i = 0;
    // FNombreTuple -1 means no cap. ProchainTupleExport is evaluated before the cap test, so it is
    // called once more when the cap ends the loop.
    while (ProchainTupleExport(ACible, ACorresp) && (FNombreTuple == -1 || i < FNombreTuple)) {
      // Progress is set from FCptData before each record is written.
      if (FProgression) FProgression->SetValeur(uint32_t(FCptData));
      ++i;
      try {
        ACible.ExporterTuple(ACorresp);
        ++ecrits;
      } catch (const EExceptionImportExport& e) {
        // A failed write is reported and the loop goes on; it is not counted in the written total.
        if (AHandlerErreur) AHandlerErreur(CodeErreurEcritureTuple, this, &e, i, QStringList());
      }
    }
  } catch (...) {
    TerminerDansLOrdre([&] { ACible.FinaliserCible(); }, [&] { FinaliserExport(); });
    throw;
  }
  TerminerDansLOrdre([&] { ACible.FinaliserCible(); }, [&] { FinaliserExport(); });
  // Returns the number of records written without error.
  return ecrits;
}
