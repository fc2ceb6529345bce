/*
 * Implements the field tree of the import framework. A composite owns its sub-fields, and each
 * sub-field keeps a pointer back to its parent; paths, lookups, the mandatory checks and the
 * dependency check all walk these links. The checks compute their answers recursively over the
 * tree and report through the optional handler; they never throw. TIterateurSousChamps walks the
 * simple fields depth first by stacking one nested iterator per composite. The only state shared
 * across fields is the module's QLocale, which SetLocaleMode resets and LocaleFormat copies.
 */
#include "champs_import_export.h"

#include "comparaison_textes.h"
#include "format.h"

namespace {

// Function-local static, so it is built on first use; SetLocaleMode assigns into it and
// LocaleFormat returns a copy.
QLocale& LocaleFormatChampsImport() {
  static QLocale locale;
  return locale;
}

// The names of a sub-field text: "~" separates them, so does a run of blanks; a name between
// double quotes keeps its blanks (two double quotes inside stand for one).
QStringList DecouperNomsSousChamps(const QString& ATexte) {
  QStringList noms;
  const qsizetype n = ATexte.size();
  qsizetype i = 0;
  // A blank is any character with code 32 or less, so tabs and line breaks separate names too.
  const auto sauterBlancs = [&] {
    while (i < n && ATexte.at(i).unicode() <= 32) ++i;
  };
  sauterBlancs();
  while (i < n) {
    QString nom;
    if (ATexte.at(i) == u'"') {
      ++i;
      while (i < n) {
        if (ATexte.at(i) == u'"') {
          if (i + 1 < n && ATexte.at(i + 1) == u'"') {
            nom += u'"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        nom += ATexte.at(i++);
      }
      while (i < n && ATexte.at(i).unicode() > 32 && ATexte.at(i) != u'~') nom += ATexte.at(i++);
    } else {
      while (i < n && ATexte.at(i).unicode() > 32 && ATexte.at(i) != u'~') nom += ATexte.at(i++);
    }
    // Two "~" in a row give an empty name between them, e.g. "A~~B" gives A, an empty name, and B;
    // an empty or all-blank text gives no name at all.
    noms.append(nom);
    sauterBlancs();
    if (i < n && ATexte.at(i) == u'~') {
      ++i;
      sauterBlancs();
      // A trailing "~" adds a final empty name, so "A~" gives A and an empty name, which only a
      // sub-field with an empty name can match.
      if (i >= n) noms.append(QString());
    }
  }
  return noms;
}

}  // namespace

EChampExportVide::EChampExportVide(const QString& AChampSource)
    : EExceptionImportExport(Format(u"*DEBUG* Champ d'export vide : \"%s\"", AChampSource)), FChampSource(AChampSource) {}

// --- TChampImportExport -------------------------------------------------------------------------

TChampImportExport::TChampImportExport(const QString& ANom, bool AObligatoire)
    : FNom(ANom), FEstObligatoire(AObligatoire) {}

// Each entry goes through AddSousChamp, so null entries are skipped and an entry that already has
// a parent makes this constructor throw EInvalidOperation.
TChampImportExport::TChampImportExport(const QString& ANom, bool AObligatoire, TListeChampsImportExport ASousChamps)
    : FNom(ANom), FEstObligatoire(AObligatoire) {
  for (auto& champ : ASousChamps) AddSousChamp(std::move(champ));
}

TChampImportExport::~TChampImportExport() = default;

// Recurses into every sub-field; on a simple field the base does nothing, so an override should
// call it to keep the recursion.
void TChampImportExport::Initialiser(const TOptionsFormatImportExport& AFormat) {
  for (auto& champ : FSousChamps) champ->Initialiser(AFormat);
}

void TChampImportExport::InitialiserValeur() {
  for (auto& champ : FSousChamps) champ->InitialiserValeur();
}

QString TChampImportExport::GetPath() const {
  // Example: "Ville" under "Adresse" under a top field "Client" gives "Client~Adresse~Ville".
  return FPereComposite ? FPereComposite->GetPath() + u'~' + FNom : FNom;
}

int32_t TChampImportExport::GetNbChamps() const {
  // Counts leaves only: a composite holding one simple field and a composite of two simple fields
  // gives 3.
  if (FSousChamps.empty()) return 1;
  int32_t n = 0;
  for (const auto& champ : FSousChamps) n += champ->GetNbChamps();
  return n;
}

bool TChampImportExport::AUnFilsDirectObligatoire() const {
  for (const auto& champ : FSousChamps)
    if (champ->EstObligatoire()) return true;
  return false;
}

// The pointers stay owned by this field; DeleteTousLesSousChamps destroys the objects they point
// to.
std::vector<TChampImportExport*> TChampImportExport::GetListeSousChamps() const {
  std::vector<TChampImportExport*> liste;
  liste.reserve(FSousChamps.size());
  for (const auto& champ : FSousChamps) liste.push_back(champ.get());
  return liste;
}

std::unique_ptr<TIterateurSousChamps> TChampImportExport::GetIterateur() const {
  // The iterator copies the current direct list, so sub-fields added afterwards are not visited.
  return std::make_unique<TIterateurSousChamps>(GetListeSousChamps());
}

TChampImportExport* TChampImportExport::GetSousChamp(const QString& ASousNoms) const {
  const TChampImportExport* courant = this;
  // An all-blank text also returns this field, because splitting it yields no name.
  if (ASousNoms.isEmpty()) return const_cast<TChampImportExport*>(courant);
  // Each name descends one level: with "A~B", A is looked up among the direct sub-fields and B
  // among A's.
  for (const QString& nom : DecouperNomsSousChamps(ASousNoms)) {
    const TChampImportExport* trouve = nullptr;
    for (const auto& champ : courant->FSousChamps)
      if (TextesEgauxSansCasse(champ->FNom, nom)) trouve = champ.get();
    if (!trouve) return nullptr;
    courant = trouve;
  }
  return const_cast<TChampImportExport*>(courant);
}

void TChampImportExport::AddSousChamp(std::unique_ptr<TChampImportExport> ASousChamp) {
  if (!ASousChamp) return;
  // The check comes before any change, so a refused field leaves both trees as they were.
  if (ASousChamp->FPereComposite)
    throw EInvalidOperation(Format(u"Le champ \"%s\" appartient déjà au composite \"%s\"", ASousChamp->FNom,
                                   ASousChamp->FPereComposite->GetPath()));
  // The back-pointer feeds GetPath, EstObligatoireEffectif and every rule check.
  ASousChamp->FPereComposite = this;
  FSousChamps.push_back(std::move(ASousChamp));
}

// With no sub-field left, this field counts as simple: EstComposite becomes false and GetNbChamps
// returns 1.
void TChampImportExport::DeleteTousLesSousChamps() { FSousChamps.clear(); }

TListeChampsImportExport TChampImportExport::DetacherSousChamp() {
  // Clearing the parents first lets the caller pass the fields to AddSousChamp again.
  for (auto& champ : FSousChamps) champ->FPereComposite = nullptr;
  TListeChampsImportExport detaches = std::move(FSousChamps);
  // A moved-from vector is valid but in an unspecified state, so it is emptied explicitly.
  FSousChamps.clear();
  return detaches;
}

bool TChampImportExport::EstObligatoireEffectif() const {
  // Example: a mandatory simple field under an optional composite gives false; the same field at
  // the top gives true.
  return !EstComposite() && FEstObligatoire && (!FPereComposite || FPereComposite->FEstObligatoire);
}

bool TChampImportExport::ValiderObligations(const std::function<bool(const TChampImportExport&)>& APredicat,
                                            const TypeHandlerImportExport& AHandlerErreur) {
  const auto signaler = [&](TChampImportExport* AChamp) {
    if (AHandlerErreur) AHandlerErreur(CodeObligationNonSatisfaite, AChamp, nullptr, 0, QStringList());
  };
  if (!EstComposite()) {
    if (!FEstObligatoire || APredicat(*this)) return true;
    signaler(this);
    return false;
  }
  // An optional composite passes unchecked when it is at the top or when its parent has a
  // mandatory direct child.
  if (!FEstObligatoire && (!FPereComposite || FPereComposite->AUnFilsDirectObligatoire())) return true;
  if (AUnFilsDirectObligatoire()) {
    bool valide = true;
    for (auto& champ : FSousChamps)
      if (!champ->ValiderObligations(APredicat, TypeHandlerImportExport())) {
        signaler(champ.get());
        valide = false;
      }
    return valide;
  }
  // With no mandatory child, one child holding is enough. Simple children are tested by the
  // predicate alone, so their own mandatory flag is ignored here.
  for (auto& champ : FSousChamps) {
    if (champ->EstComposite() ? champ->ValiderObligations(APredicat, TypeHandlerImportExport()) : APredicat(*champ))
      return true;
  }
  // Example: a mandatory "Adresse" whose optional "Rue" and "Ville" are both empty reports code 1
  // with "Adresse" as sender.
  signaler(this);
  return false;
}

bool TChampImportExport::ObligationsValeursValidees(const TypeHandlerImportExport& AHandlerErreur) {
  return ValiderObligations([](const TChampImportExport& AChamp) { return AChamp.ValeurEstRenseignee(); },
                            AHandlerErreur);
}

bool TChampImportExport::ValeursRenseignees(QStringList& AManquants) const {
  if (!EstComposite()) {
    // Optional simple fields are examined only when none of their siblings is mandatory, that is,
    // inside a "one of" group.
    const bool examine = FEstObligatoire || (FPereComposite && !FPereComposite->AUnFilsDirectObligatoire());
    if (examine && !ValeurEstRenseignee()) {
      AManquants.append(GetPath());
      return false;
    }
    return true;
  }
  if (AUnFilsDirectObligatoire()) {
    bool valide = true;
    for (const auto& champ : FSousChamps)
      if (champ->FEstObligatoire && !champ->ValeursRenseignees(AManquants)) valide = false;
    return valide;
  }
  // A mandatory group with no mandatory child holds as soon as one child holds.
  if (FEstObligatoire) {
    for (const auto& champ : FSousChamps)
      if (champ->ValeursRenseignees(AManquants)) return true;
    return false;
  }
  return true;
}

bool TChampImportExport::VerificationDependances(const TypeHandlerImportExport& AHandlerErreur, int32_t ANumTuple) {
  if (EstComposite() || !FPereComposite) return true;
  const auto signaler = [&](TypeCodeValidationImportExport ACode, const QStringList& AListe) {
    if (AHandlerErreur) AHandlerErreur(ACode, this, nullptr, ANumTuple, AListe);
  };
  TChampImportExport* pere = FPereComposite;
  QStringList manquants;
  bool resultat = true;
  // The parent is a mandatory "one of" group: an empty field is an error only if no other member
  // holds.
  if (pere->FEstObligatoire && !pere->AUnFilsDirectObligatoire()) {
    if (!ValeurEstRenseignee()) {
      resultat = pere->ValeursRenseignees(manquants);
      if (!resultat) signaler(CodeChampObligatoireVide, QStringList());
    }
  } else if (pere->AUnFilsDirectObligatoire()) {
    if (FEstObligatoire && !ValeurEstRenseignee()) {
      if (pere->FEstObligatoire) {
        resultat = false;
        signaler(CodeChampObligatoireVide, QStringList());
      }
    } else if (!pere->ValeursRenseignees(manquants)) {
      resultat = false;
      signaler(CodeChampsComplementaires, manquants);
    }
  }
  TChampImportExport* exterieur = pere;
  // Each higher ancestor is checked in turn, and the answer is replaced each time, so the value
  // returned is the outermost ancestor's check. The list of missing paths keeps growing, so each
  // code 2 report carries every path gathered so far.
  for (TChampImportExport* ancetre = pere->FPereComposite; ancetre; ancetre = ancetre->FPereComposite) {
    exterieur = ancetre;
    resultat = ancetre->ValeursRenseignees(manquants);
    if (!resultat) signaler(CodeChampsComplementaires, manquants);
  }
  // The outermost composite is the parent itself when the parent has no ancestor.
  if (!resultat && exterieur->FEstObligatoire) signaler(CodeObligationNonSatisfaite, QStringList());
  return resultat;
}

void TChampImportExport::SetLocaleMode(int32_t ALCID) {
  // 1024 is the user's default locale; no other identifier is used by this system.
  (void)ALCID;
  // A default-built QLocale takes the default locale at the time of the call, so later changes to
  // the default are not seen until the next call.
  LocaleFormatChampsImport() = QLocale();
}

QLocale TChampImportExport::LocaleFormat() { return LocaleFormatChampsImport(); }

// --- TIterateurSousChamps -----------------------------------------------------------------------

TIterateurSousChamps::TIterateurSousChamps(std::vector<TChampImportExport*> ASousChamps)
    : FSousChamps(std::move(ASousChamps)) {}

bool TIterateurSousChamps::MoveNext() {
  // A pending nested iterator is finished first, then dropped so that Current falls back to the
  // index.
  if (FIterComposite) {
    if (FIterComposite->MoveNext()) return true;
    FIterComposite.reset();
  }
  while (++FIdxCourant < int32_t(FSousChamps.size())) {
    TChampImportExport* champ = FSousChamps[size_t(FIdxCourant)];
    if (!champ->EstComposite()) return true;
    // A composite child gets its own iterator, so simple fields come out depth first: for children
    // A, C holding B1 and B2, then D, the order is A, B1, B2, D.
    FIterComposite = champ->GetIterateur();
    if (FIterComposite->MoveNext()) return true;
    FIterComposite.reset();
  }
  return false;
}

TChampImportExport* TIterateurSousChamps::Current() const {
  if (FIterComposite) return FIterComposite->Current();
  // Gives nil before the first MoveNext (index -1) and after the end (index equal to the size).
  if (FIdxCourant < 0 || FIdxCourant >= int32_t(FSousChamps.size())) return nullptr;
  return FSousChamps[size_t(FIdxCourant)];
}
