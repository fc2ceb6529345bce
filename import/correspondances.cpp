/*
 * Implements the correspondences between column names and fields as one vector of (name, field)
 * pairs searched without case. The vector is kept sorted by name for import and in insertion order
 * for export. Lookups, additions and renamings all go through Chercher and AjouterEntree, which
 * keep names unique and, when sorted, keep the order. The import side hands each source value to
 * its field's SetFrom and wraps foreign exceptions with the column name. The export side is walked
 * through GetNextNomColonne and GetNextDonneeExport with the FIdxSousChamp cursor, which
 * InitialiserParcoursArbre resets. RequiertChamp and ChampEstManquant read the field tree through
 * each field's composite parent and sub-fields.
 */
#include "correspondances.h"

#include "chaines_ressources.h"
#include "comparaison_textes.h"
#include "proprietes.h"

#include <algorithm>
#include <exception>
#include <unordered_map>

// --- TCorrespondanceImportExport ----------------------------------------------------------------

int32_t TCorrespondanceImportExport::Chercher(const QString& ANom) const {
  // The binary search holds only because the sorted list is ordered by this same case-insensitive
  // comparison. lower_bound gives the first entry not below ANom, which is a match only if it
  // compares equal.
  if (FTriee) {
    const auto it = std::lower_bound(FListe.begin(), FListe.end(), ANom, [](const Entree& AEntree, const QString& ANom) {
      return ComparerTexteSansCasse(AEntree.first, ANom) < 0;
    });
    if (it != FListe.end() && ComparerTexteSansCasse(it->first, ANom) == 0) return int32_t(it - FListe.begin());
    return -1;
  }
  // In the unsorted (export) list a linear scan is used, and the first equal name wins.
  for (size_t i = 0; i < FListe.size(); ++i)
    if (ComparerTexteSansCasse(FListe[i].first, ANom) == 0) return int32_t(i);
  return -1;
}

int32_t TCorrespondanceImportExport::AjouterEntree(const QString& ANom, TChampImportExport* AChamp) {
  // The check runs first in both modes, so a name that differs only in case from an existing one
  // is refused too.
  if (Chercher(ANom) >= 0) throw EListError(LireChaine(SDuplicateItem));
  if (!FTriee) {
    FListe.emplace_back(ANom, AChamp);
    return int32_t(FListe.size()) - 1;
  }
  // Inserting at the lower bound keeps the list sorted. For example, with "a" and "c" present, "B"
  // goes to position 1, which is returned.
  const auto it = std::lower_bound(FListe.begin(), FListe.end(), ANom, [](const Entree& AEntree, const QString& ANom) {
    return ComparerTexteSansCasse(AEntree.first, ANom) < 0;
  });
  return int32_t(FListe.insert(it, Entree(ANom, AChamp)) - FListe.begin());
}

bool TCorrespondanceImportExport::EstAssocie(const TChampImportExport* AChamp) const {
  if (!AChamp) return false;
  for (const Entree& e : FListe)
    if (e.second == AChamp) return true;
  return false;
}

bool TCorrespondanceImportExport::ConcerneChamp(const TChampImportExport* AChamp) const {
  if (!AChamp) return false;
  if (EstAssocie(AChamp)) return true;
  // The recursion goes down the whole sub-field tree, so a composite is concerned as soon as any
  // descendant at any depth is associated.
  for (const TChampImportExport* sous : AChamp->GetListeSousChamps())
    if (ConcerneChamp(sous)) return true;
  return false;
}

bool TCorrespondanceImportExport::RequiertChamp(const TChampImportExport* AChamp) const {
  if (!AChamp) return false;
  const TChampImportExport* pere = AChamp->PereComposite();
  // A mandatory field is required only at the top or when its composite parent is itself required.
  // So a mandatory child of an optional composite is demanded only once that composite is.
  if (AChamp->EstObligatoire()) return !pere || RequiertChamp(pere);
  // An optional composite is required when the mapping touches it and it has a mandatory direct
  // child. It is also required when its parent is mandatory, not concerned and has no mandatory
  // direct child.
  if (AChamp->EstComposite()) {
    if (ConcerneChamp(AChamp) && AChamp->AUnFilsDirectObligatoire()) return true;
    return pere && !pere->AUnFilsDirectObligatoire() && pere->EstObligatoire() && !ConcerneChamp(pere);
  }
  // An optional plain field inherits its parent's requirement only when that parent has no
  // mandatory direct child, that is, when any of its children may meet it.
  return pere && RequiertChamp(pere) && !pere->AUnFilsDirectObligatoire();
}

bool TCorrespondanceImportExport::ChampEstManquant(const TChampImportExport* AChamp) const {
  // Only a field that is required and untouched can be missing.
  if (!RequiertChamp(AChamp) || ConcerneChamp(AChamp)) return false;
  const TChampImportExport* pere = AChamp->PereComposite();
  // When the parent's requirement can be met by any of its children, this field counts as missing
  // only while the parent is not concerned.
  if (pere && RequiertChamp(pere) && !pere->AUnFilsDirectObligatoire()) return !ConcerneChamp(pere);
  return true;
}

void TCorrespondanceImportExport::Sauvegarder(TProprietes& AProprietes) const {
  for (const Entree& e : FListe) {
    // A column that the tree holds already (the table's own "DernierFichier" read back as a
    // column) keeps the tree's value instead of failing the whole save.
    if (e.first.isEmpty() || e.first.contains(u'.') || AProprietes.ProprieteExiste(e.first)) continue;
    // A null field is stored as an empty value, so the column still gets its property.
    AProprietes.Ajouter(e.first, TypeValeurProp(e.second ? e.second->Nom() : QString()));
  }
}

void TCorrespondanceImportExport::AssocierChamp(const QString& ANom, TChampImportExport* AChamp) {
  // Every earlier entry holding this single-use field is cleared, not removed, so its columns stay
  // listed. This runs before the lookup, so re-associating the same name ends with the field on
  // it.
  if (AChamp && !AChamp->AutoriseAssociationMultiple())
    for (Entree& e : FListe)
      if (e.second == AChamp) e.second = nullptr;
  const int32_t position = Chercher(ANom);
  if (position >= 0) FListe[size_t(position)].second = AChamp;
  else AjouterEntree(ANom, AChamp);
}

// --- TCorrespondanceImport ----------------------------------------------------------------------

void TCorrespondanceImport::AjouterColonnes(const QStringList& ANoms, const std::vector<TChampImportExport*>* AChamps) {
  // The bounds check means a null or shorter AChamps simply leaves the remaining columns without a
  // field.
  const auto champ = [&](qsizetype i) { return AChamps && size_t(i) < AChamps->size() ? (*AChamps)[size_t(i)] : nullptr; };
  // The entries there (order -1), then the new ones in their order: a stable sort keeps, among equal
  // names, the order in which they came, and the last of each run holds the field to keep.
  struct Numerotee {
    Entree E;
    qsizetype Ordre;
  };
  std::vector<Numerotee> toutes;
  toutes.reserve(FListe.size() + size_t(ANoms.size()));
  // Existing entries are moved out here, and FListe is cleared below before being refilled.
  for (Entree& e : FListe) toutes.push_back({std::move(e), -1});
  // Where each field that may be associated once was given last (as successive Associer calls
  // leave it).
  std::unordered_map<const TChampImportExport*, qsizetype> dernier;
  for (qsizetype i = 0; i < ANoms.size(); ++i) {
    toutes.push_back({Entree(ANoms.at(i), champ(i)), i});
    // Only the last position of each single-use field is kept. For example, field f given at
    // positions 1 and 4 gives dernier[f] = 4.
    if (champ(i) && !champ(i)->AutoriseAssociationMultiple()) dernier[champ(i)] = i;
  }
  // Existing entries, pushed first, stay ahead of new ones that have an equal name.
  std::stable_sort(toutes.begin(), toutes.end(),
                   [](const Numerotee& A, const Numerotee& B) { return ComparerTexteSansCasse(A.E.first, B.E.first) < 0; });
  std::vector<Numerotee> fusion;
  fusion.reserve(toutes.size());
  for (Numerotee& e : toutes) {
    // Equal names collapse into the first of their run. The spelling kept is therefore the
    // earliest one (an existing entry's if there is one), while the field and the order come from
    // the last.
    if (!fusion.empty() && ComparerTexteSansCasse(fusion.back().E.first, e.E.first) == 0) {
      fusion.back().E.second = e.E.second;
      fusion.back().Ordre = e.Ordre;
    } else {
      fusion.push_back(std::move(e));
    }
  }
  FListe.clear();
  FListe.reserve(fusion.size());
  for (Numerotee& e : fusion) {
    const auto it = e.E.second ? dernier.find(e.E.second) : dernier.end();
    // A single-use field survives only on the entry that came from its last position, and older
    // entries (order -1) lose it. Example: existing "a"→x and new "A","b" both with single-use y.
    // The "a" run ends with y at order 0, which is not 1, so the result is "a"→none and "b"→y.
    if (it != dernier.end() && it->second != e.Ordre) e.E.second = nullptr;
    FListe.push_back(std::move(e.E));
  }
}

TChampImportExport* TCorrespondanceImport::GetAssocie(const QString& AChampSource) const {
  const int32_t position = Chercher(AChampSource);
  return position >= 0 ? FListe[size_t(position)].second : nullptr;
}

TChampImportExport* TCorrespondanceImport::GetAssocie(int32_t APosition) const {
  return APosition >= 0 && APosition < NbEntrees() ? FListe[size_t(APosition)].second : nullptr;
}

QString TCorrespondanceImport::GetChampSource(int32_t APosition) const {
  return APosition >= 0 && APosition < NbEntrees() ? FListe[size_t(APosition)].first : QString();
}

int32_t TCorrespondanceImport::NbChampsAssocies() const {
  // Counts the entries that have a field, out of NbEntrees.
  return int32_t(std::count_if(FListe.begin(), FListe.end(), [](const Entree& e) { return e.second != nullptr; }));
}

QString TCorrespondanceImport::ChampSourceOf(const TChampImportExport* AChamp) const {
  // The scan follows sorted order, so a field allowed on several columns returns the
  // alphabetically first one.
  if (AChamp)
    for (const Entree& e : FListe)
      if (e.second == AChamp) return e.first;
  return QString();
}

void TCorrespondanceImport::ChangerChampSource(const QString& AOldChampSource, const QString& ANewChampSource) {
  const int32_t position = Chercher(AOldChampSource);
  // An absent old name changes nothing.
  if (position < 0) return;
  TChampImportExport* champ = FListe[size_t(position)].second;
  // The old entry is removed before the add, so renaming to a spelling that differs only in case
  // does not meet its own entry as a duplicate.
  SupprimerEntree(position);
  AjouterEntree(ANewChampSource, champ);
}

bool TCorrespondanceImport::NotifierDonneeImport(const QString& AChampSource, const TOptionsFormatImportExport& AFormat,
                                                 const QVariant& AData) {
  // The cast yields null both for a column without a field and for a field that is not an import
  // field, and both cases return false.
  auto* champ = dynamic_cast<TChampImport*>(GetAssocie(AChampSource));
  if (!champ) return false;
  try {
    champ->SetFrom(AData, AFormat, FAutoCorrection);
  } catch (const EExceptionImportExport&) {
    throw;
  } catch (const Exception& e) {
    throw EWrappeurExceptionChampImportExport(AChampSource, e.Message());
  } catch (const std::exception& e) {
    throw EWrappeurExceptionChampImportExport(AChampSource, QString::fromUtf8(e.what()));
  }
  return true;
}

// --- TCorrespondanceExport ----------------------------------------------------------------------

void TCorrespondanceExport::AjouterChampAExporter(TChampExport* AChamp) {
  if (!AChamp) return;
  // Removing first means a repeated add moves the field to the end instead of failing as a
  // duplicate.
  SupprimerChampAExporter(AChamp);
  // AjouterEntree still throws EListError if another field already uses the same name.
  AjouterEntree(AChamp->Nom(), AChamp);
}

void TCorrespondanceExport::SupprimerChampAExporter(TChampExport* AChamp) {
  // Only the first entry that holds the field is removed.
  for (size_t i = 0; i < FListe.size(); ++i)
    if (FListe[i].second == AChamp) {
      SupprimerEntree(int32_t(i));
      return;
    }
}

void TCorrespondanceExport::InitialiserArbre(const TOptionsFormatImportExport& AFormat) {
  for (Entree& e : FListe)
    if (e.second) e.second->Initialiser(AFormat);
  // Every field has been initialised above whatever the list option is; only the expansion depends
  // on it.
  if (AFormat.OptionListe() != tfelUneParColonne) return;
  // The walk goes backwards and stops at the first replaceable composite, so only the last one in
  // the list is expanded. Example: in [A, C, B], where C holds c1 and c2, c1 goes to 1, c2 to 2,
  // and C is pushed to 3 and removed, giving [A, c1, c2, B].
  for (int32_t i = NbEntrees() - 1; i >= 0; --i) {
    TChampImportExport* composite = FListe[size_t(i)].second;
    if (!composite || !composite->EstCompositeRemplacable()) continue;
    int32_t position = i;
    for (TChampImportExport* sous : composite->GetListeSousChamps()) {
      // A sub-field path already present is refused before that sub-field is inserted.
      if (Chercher(sous->GetPath()) >= 0) throw EListError(LireChaine(SDuplicateItem));
      FListe.insert(FListe.begin() + position, Entree(sous->GetPath(), sous));
      sous->Initialiser(AFormat);
      ++position;
    }
    // After the insertions the composite sits at position, just after its last sub-field.
    SupprimerEntree(position);
    return;
  }
}

bool TCorrespondanceExport::GetNextNomColonne(TChampExport*& AChamp, QString& ANomColonne) {
  if (FIdxSousChamp >= NbEntrees()) return false;
  // An entry whose field is not an export field gives a null AChamp and an empty column name, and
  // the cursor still advances.
  AChamp = dynamic_cast<TChampExport*>(FListe[size_t(FIdxSousChamp)].second);
  ANomColonne = AChamp ? AChamp->GetNomColonne() : QString();
  ++FIdxSousChamp;
  return true;
}

bool TCorrespondanceExport::GetNextDonneeExport(const TOptionsFormatImportExport& AFormat, TChampExport*& AChamp,
                                                QVariant& AData) {
  if (FIdxSousChamp >= NbEntrees()) return false;
  const Entree& e = FListe[size_t(FIdxSousChamp)];
  auto* champ = dynamic_cast<TChampExport*>(e.second);
  // This is raised before the cursor moves, so the cursor stays on the faulty entry.
  if (!champ) throw EChampExportVide(e.first);
  try {
    champ->GetAs(AData, AFormat);
  } catch (const EExceptionImportExport&) {
    throw;
  } catch (const Exception& ex) {
    throw EWrappeurExceptionChampImportExport(champ->Nom(), ex.Message());
  } catch (const std::exception& ex) {
    throw EWrappeurExceptionChampImportExport(champ->Nom(), QString::fromUtf8(ex.what()));
  }
  // AChamp is set and the cursor advanced only once GetAs has succeeded.
  AChamp = champ;
  ++FIdxSousChamp;
  return true;
}
