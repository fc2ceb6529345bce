/*
 * Builds the report of an import run. PreparerTuple keeps the current source and record number,
 * and TupleNonImporte and the concrete import's notes count each ignored or failed record only
 * once. The entity counters gather what was created and modified. FNumeroNote is the state shared
 * by these steps: it holds the last record already counted, and InitialiserImport must reset it
 * and the lists before each run. RecupererRapportFinal then writes the entities in the order of
 * their first count, followed by the two line counters, as CR LF separated text that names at most
 * MaxLignesNommeesRapport lines of each kind.
 */
#include "import_avec_rapport.h"

#include "champs_standard.h"
#include "comparaison_textes.h"
#include "format.h"

namespace {
const QString SautRapport = QStringLiteral("\r\n");

// Returns the singular text for one, or the plural text with its "%d" filled in for two or more
// (ACount 3 gives the plural text with 3). Zero, a negative count or a null resource gives an
// empty text.
QString TexteCompteRapport(const TypeChaineRessource* AUn, const TypeChaineRessource* APlusieurs, int32_t ACount) {
  if (ACount == 1) return AUn ? LireChaine(*AUn) : QString();
  if (ACount >= 2) return APlusieurs ? Format(LireChaine(*APlusieurs), ACount) : QString();
  return QString();
}

// Some simple field below holds a value.
bool ChampAvecValeur(const TChampImportExport& AChamp) {
  // A composite field counts as holding a value when any of its sub-fields does, searched
  // recursively at any depth.
  if (!AChamp.EstComposite()) return AChamp.ValeurEstRenseignee();
  for (const TChampImportExport* sous : AChamp.GetListeSousChamps())
    if (ChampAvecValeur(*sous)) return true;
  return false;
}

// The detail of one kind of lines: one line each, then, past the lines named, how many more (a
// count set by hand names no line).
// AMarge goes before each line (the detail of a count that is itself an item of a list).
void AjouterDetailRapport(QString& ARapport, const std::vector<TypeLigneRapportImport>& ALignes, int32_t ANombre,
                          const QString& AMarge = QString()) {
  for (const TypeLigneRapportImport& ligne : ALignes)
    ARapport += SautRapport + AMarge + Format(LireChaine(ImportAvecRapport_RS_DetailLigne), ligne.Designation, ligne.Raison);
  // The "… and N more" line appears only once the list has reached its cap. For example, 100 named
  // lines and a count of 130 add "… et 30 autres". A count raised by SetNbLignesErreurs above a
  // shorter list adds no such line.
  if (int32_t(ALignes.size()) >= MaxLignesNommeesRapport && ANombre > int32_t(ALignes.size()))
    ARapport += SautRapport + AMarge + FormatNombre(ImportAvecRapport_RS_DetailAutres, ANombre - int32_t(ALignes.size()));
}
}  // namespace

void TImportAvecRapport::InitialiserImport(TCorrespondanceImport& /*ACorresp*/) {
  FRapportFinal.clear();
  FNbLigneIgnoree = 0;
  FCodeErreur = -1;
  FNbLignesErreurs = 0;
  FLignesIgnorees.clear();
  FLignesEnErreur.clear();
  FSourceEnCours = nullptr;
  FNumeroEnCours = 0;
  // Record numbers start at 1, so a FNumeroNote of 0 never matches a record of the new run.
  FNumeroNote = 0;
}

void TImportAvecRapport::PreparerTuple(int32_t ANumeroTuple, TSourceImport& ASource, TCorrespondanceImport& ACorresp) {
  TImport::PreparerTuple(ANumeroTuple, ASource, ACorresp);
  // LigneEnCours asks this source for the record's designation.
  FSourceEnCours = &ASource;
  FNumeroEnCours = ANumeroTuple;
}

QString TImportAvecRapport::RaisonTupleIncomplet() const { return LireChaine(ImportAvecRapport_RS_LigneIncomplete); }

void TImportAvecRapport::TupleNonImporte(TypeCodeValidationImportExport ACode, int32_t ANumeroTuple,
                                         const EExceptionImportExport* AExcept) {
  // Returns when the concrete import already noted this record, so the record is counted only
  // once.
  if (ANumeroTuple == FNumeroNote) return;
  FNumeroEnCours = ANumeroTuple;
  if (ACode == CodeErreurLectureTuple) {
    // A field that refused its value, or a line that could not be read.
    const bool valeur = dynamic_cast<const EExceptionImportStatut*>(AExcept) != nullptr;
    NoterLigneEnErreur(Format(LireChaine(valeur ? ImportAvecRapport_RS_ValeurRefusee : ImportAvecRapport_RS_LigneIllisible),
                              AExcept ? AExcept->Message() : QString()));
  } else if (ACode == CodeTupleIncomplet) {
    bool valeur = false;
    // The record is an error only when some field holds a value; a record with no value anywhere
    // is an empty line and is counted as ignored.
    for (const auto& champ : FChamps) valeur = valeur || ChampAvecValeur(*champ);
    if (valeur) NoterLigneEnErreur(RaisonTupleIncomplet());
    else NoterLigneIgnoree(LireChaine(ImportAvecRapport_RS_LigneVide));
  } else {
    NoterLigneEnErreur(LireChaine(ImportAvecRapport_RS_LigneRefusee));
  }
}

TypeLigneRapportImport TImportAvecRapport::LigneEnCours(const QString& ARaison) const {
  QString designation = FSourceEnCours ? FSourceEnCours->DesignationEntreeLue() : QString();
  // When the source gives no designation, the record is named by its number ("Enregistrement 7").
  if (designation.isEmpty()) designation = Format(LireChaine(ImportAvecRapport_RS_Enregistrement), FNumeroEnCours);
  return TypeLigneRapportImport{FNumeroEnCours, designation, ARaison};
}

void TImportAvecRapport::NoterLigne(std::vector<TypeLigneRapportImport>& ALignes, const QString& ARaison) {
  // Marks the record as noted before the cap check, so records past the cap are still counted once
  // while the list stops growing.
  FNumeroNote = FNumeroEnCours;
  if (int32_t(ALignes.size()) >= MaxLignesNommeesRapport) return;
  ALignes.push_back(LigneEnCours(ARaison));
}

void TImportAvecRapport::NoterLigneModifiee(const QString& AEntite, const QString& ADetail) {
  // Adds the entity as principal when absent. Nothing is counted here, since FNbModification grows
  // only through AjouterModificationEntite.
  std::vector<TypeLigneRapportImport>& lignes = FRapportFinal[size_t(IndiceEntite(AEntite, true))].second.FModifiees;
  if (int32_t(lignes.size()) < MaxLignesNommeesRapport) lignes.push_back(LigneEnCours(ADetail));
}

void TImportAvecRapport::NoterLigneIgnoree(const QString& ARaison) {
  // Outside a record (number 0) every note counts. Inside a record only its first note counts.
  if (FNumeroEnCours != 0 && FNumeroNote == FNumeroEnCours) return;
  ++FNbLigneIgnoree;
  NoterLigne(FLignesIgnorees, ARaison);
}

void TImportAvecRapport::NoterLigneEnErreur(const QString& ARaison) {
  if (FNumeroEnCours != 0 && FNumeroNote == FNumeroEnCours) return;
  ++FNbLignesErreurs;
  NoterLigne(FLignesEnErreur, ARaison);
}

void TImportAvecRapport::InitialiserTexteRapport(std::initializer_list<TypeMessageRapportImport> ATextes) {
  FListeMessageRapportImport.assign(ATextes.begin(), ATextes.end());
}

int32_t TImportAvecRapport::IndiceEntite(const QString& AEntite, bool AEstPrincipale) {
  // The first match wins, without case, and keeps the principal flag it was created with; a later
  // call with another flag does not change it.
  for (size_t i = 0; i < FRapportFinal.size(); ++i)
    if (TextesEgauxSansCasse(FRapportFinal[i].first, AEntite)) return int32_t(i);
  FRapportFinal.emplace_back(AEntite, TEntitePourRapport(AEstPrincipale));
  return int32_t(FRapportFinal.size()) - 1;
}

void TImportAvecRapport::AjouterCreationEntite(const QString& AEntite, bool AEstPrincipale, int32_t AIncrement) {
  FRapportFinal[size_t(IndiceEntite(AEntite, AEstPrincipale))].second.FNbCreation += AIncrement;
}

void TImportAvecRapport::AjouterModificationEntite(const QString& AEntite, bool AEstPrincipale, int32_t AIncrement) {
  FRapportFinal[size_t(IndiceEntite(AEntite, AEstPrincipale))].second.FNbModification += AIncrement;
}

void TImportAvecRapport::AjouterCreationAutresEntites(const QStringList& AEntites) {
  for (const QString& entite : AEntites) AjouterCreationEntite(entite, false, 1);
}

QString TImportAvecRapport::TexteCreation(const QString& AEntite, int32_t ACount) const {
  // Unlike IndiceEntite, this lookup matches the entity name exactly, so an entity with no entry
  // in the table gives an empty text after the "- ".
  for (const TypeMessageRapportImport& m : FListeMessageRapportImport)
    if (m.Entite == AEntite) return TexteCompteRapport(m.Cree, m.Crees, ACount);
  return QString();
}

QString TImportAvecRapport::TexteModification(const QString& AEntite, int32_t ACount) const {
  for (const TypeMessageRapportImport& m : FListeMessageRapportImport)
    if (m.Entite == AEntite) return TexteCompteRapport(m.Modif, m.Modifs, ACount);
  return QString();
}

void TImportAvecRapport::RecupererRapportFinal(QString& ARapport) const {
  if (FRapportFinal.empty()) {
    ARapport += LireChaine(ImportAvecRapport_RS_ImportAucuneDonneeTraitee);
  } else {
    QString autres;
    int32_t principales = 0;
    int32_t secondaires = 0;
    for (const auto& [nom, entite] : FRapportFinal) {
      // Principal entities are written straight into ARapport. Secondary ones are collected in
      // autres and appended after them, under a heading only when some principal entity exists.
      QString& cible = entite.FEstEntitePrincipale ? ARapport : autres;
      (entite.FEstEntitePrincipale ? principales : secondaires)++;
      if (entite.FNbCreation > 0) cible += SautRapport + QStringLiteral("- ") + TexteCreation(nom, entite.FNbCreation);
      if (entite.FNbModification > 0) {
        cible += SautRapport + QStringLiteral("- ") + TexteModification(nom, entite.FNbModification);
        AjouterDetailRapport(cible, entite.FModifiees, entite.FNbModification, QStringLiteral("  "));
      }
    }
    if (!autres.isEmpty() && secondaires > 0) {
      if (principales > 0)
        ARapport += SautRapport + SautRapport +
                    LireChaine(secondaires == 1 ? ImportAvecRapport_RS_ImportAutreDonneeTraitee
                                                : ImportAvecRapport_RS_ImportAutresDonneesTraitees);
      ARapport += SautRapport + autres;
    }
  }
  // After the entities come the ignored-lines count with its detail, then the error count with its
  // detail.
  if (FNbLigneIgnoree == 1)
    ARapport += SautRapport + SautRapport + LireChaine(ImportAvecRapport_RS_ImportUneLigneIgnoree);
  else if (FNbLigneIgnoree > 1)
    ARapport += SautRapport + SautRapport + Format(LireChaine(ImportAvecRapport_RS_ImportPlusieursLignesIgnorees), FNbLigneIgnoree);
  AjouterDetailRapport(ARapport, FLignesIgnorees, FNbLigneIgnoree);
  if (FNbLignesErreurs == 1)
    ARapport += SautRapport + SautRapport + LireChaine(ImportAvecRapport_RS_ImportUneLigneEnErreur);
  else if (FNbLignesErreurs > 1)
    ARapport += SautRapport + SautRapport +
                Format(LireChaine(ImportAvecRapport_RS_ImportPlusieursLignesEnErreurs), FNbLignesErreurs);
  AjouterDetailRapport(ARapport, FLignesEnErreur, FNbLignesErreurs);
}
