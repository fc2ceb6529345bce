/*
 * Builds the field views of an import or export table and stores their choices in TProprietes. A
 * TViewImportExportTable lists a table's fields with a label, categories and fixed size. It keeps
 * two path lists: FChampsDisponibles, the display order, and FChampsAExporter, the selected
 * fields. Every move in one list is mirrored in the other. TViewImportExportBase keeps one
 * description per declared table and builds a fresh table view from it when a table becomes
 * active. The export, import, source and target views then read and write their options under the
 * active table's NomRef or fixed keys.
 */
#include "vues_import_export.h"

#include "comparaison_textes.h"
#include "proprietes.h"
#include "sources_texte.h"

namespace {
// Key of the last file name inside a table's sub-properties.
const QString CleDernierFichier = QStringLiteral("DernierFichier");
// Prefix of a field's export flag, e.g. "Exporter_" followed by the field's path.
const QString PrefixeExporter = QStringLiteral("Exporter_");
}  // namespace

// --- TViewImportExportTable ---------------------------------------------------------------------

TViewImportExportTable::TViewImportExportTable(const QString& ALibelle,
                                               const std::vector<TypeViewImportExportChampCategorie>& ACategories,
                                               const std::vector<TypeViewImportExportChamp>& AChamps,
                                               const TypeClasseTable& AClasse)
    : FTable(AClasse ? AClasse() : nullptr), FLibelle(ALibelle) {
  // Entries are added before the table check; without a table AjouterEntree resolves no path and
  // adds nothing.
  AjouterChamps(AChamps);
  // Without a table no categories are given, so every label is the bare display name.
  if (!FTable) return;
  // Each category is appended to the entry whose path resolves from the category's NomRef;
  // categories naming no entry are dropped.
  for (const TypeViewImportExportChampCategorie& c : ACategories)
    if (TypeViewImportExportChampComplet* e = Entree(FTable->GetPathChampParNomRef(c.NomRef))) e->Categories.append(c.Categorie);
  // Only composite fields of the table whose path equals a description's NomRef start a category
  // walk. The description's display name, when set, becomes the first category of every subfield
  // below it.
  for (int32_t i = 0; i < FTable->GetNbChamps(); ++i) {
    const TChampImportExport* champ = FTable->GetChamp(i);
    if (!champ->EstComposite()) continue;
    for (const TypeViewImportExportChamp& r : AChamps) {
      if (r.NomRef != champ->GetPath()) continue;
      QStringList categories;
      if (!r.NomAffichage.isEmpty()) categories.append(r.NomAffichage);
      // Only the first matching description is used, hence the break.
      CategoriesParComposites(*champ, categories, AChamps);
      break;
    }
  }
}

TViewImportExportTable::~TViewImportExportTable() = default;

// Walks a composite depth first, with ACategories as a stack of the labels of the enclosing
// composites. Example: a composite "Adresse" containing a composite "Domicile" that holds "Ville"
// gives Ville the categories {Adresse, Domicile}.
void TViewImportExportTable::CategoriesParComposites(const TChampImportExport& AComposite, QStringList& ACategories,
                                                     const std::vector<TypeViewImportExportChamp>& AChamps) {
  for (const TChampImportExport* sous : AComposite.GetListeSousChamps()) {
    // Leaves get the current stack. Nested composites get it only when their own entry has a fixed
    // size. Nothing is appended while the stack is empty.
    if (!ACategories.isEmpty())
      if (TypeViewImportExportChampComplet* e = Entree(sous->GetPath()))
        if (!sous->EstComposite() || e->TailleFixe > 0) e->Categories.append(ACategories);
    if (!sous->EstComposite()) continue;
    for (const TypeViewImportExportChamp& r : AChamps) {
      // Nested composites are matched by Nom, while top-level ones in the constructor are matched
      // by path.
      if (r.NomRef != sous->Nom()) continue;
      const bool ajoute = !r.NomAffichage.isEmpty();
      if (ajoute) ACategories.append(r.NomAffichage);
      CategoriesParComposites(*sous, ACategories, AChamps);
      // Pops the label pushed above, so sibling subfields see the stack as it was before this
      // composite.
      if (ajoute) ACategories.removeLast();
      break;
    }
  }
}

// Linear search by path; null when no entry has it.
TypeViewImportExportChampComplet* TViewImportExportTable::Entree(const QString& APath) {
  for (TypeViewImportExportChampComplet& e : FListeViewChamps)
    if (e.NomRef == APath) return &e;
  return nullptr;
}

// Shares the search of the non-const overload; the result is handed back as const.
const TypeViewImportExportChampComplet* TViewImportExportTable::Entree(const QString& APath) const {
  return const_cast<TViewImportExportTable*>(this)->Entree(APath);
}

// Resolves ANomRef to a path through the table and adds the path to both the entry list and
// FChampsDisponibles. Empty paths and paths already available are skipped, so each path appears
// once.
void TViewImportExportTable::AjouterEntree(const QString& ANomRef, const QString& ALibelle, int32_t ATailleFixe) {
  const QString path = FTable ? FTable->GetPathChampParNomRef(ANomRef) : QString();
  if (path.isEmpty() || FChampsDisponibles.contains(path)) return;
  FListeViewChamps.push_back(TypeViewImportExportChampComplet{path, QStringList(), ALibelle, ATailleFixe});
  FChampsDisponibles.append(path);
}

// Only descriptions with a display name and a positive fixed size become entries.
void TViewImportExportTable::AjouterChamps(const std::vector<TypeViewImportExportChamp>& AChamps) {
  for (const TypeViewImportExportChamp& r : AChamps)
    if (!r.NomAffichage.isEmpty() && r.TailleFixe > 0) AjouterEntree(r.NomRef, r.NomAffichage, r.TailleFixe);
}

// Every resource description is offered, its label read from the resource (empty without one);
// AjouterEntree still drops empty and duplicate paths.
void TViewImportExportTable::AjouterChamps(const std::vector<TypeViewImportExportPRS>& AChamps) {
  for (const TypeViewImportExportPRS& r : AChamps)
    AjouterEntree(r.NomRef, r.NomAffichage ? LireChaine(*r.NomAffichage) : QString(), r.TailleFixe);
}

// Removes up to ANbChamps entries from the end of the entry list and their paths from the display
// order. It stops early when the list empties; the export selection is left as it is.
void TViewImportExportTable::SupprimerLesDerniersChamps(int32_t ANbChamps) {
  for (int32_t i = 0; i < ANbChamps && !FListeViewChamps.empty(); ++i) {
    FChampsDisponibles.removeAll(FListeViewChamps.back().NomRef);
    FListeViewChamps.pop_back();
  }
}

QString TViewImportExportTable::GetNomChampParPosition(int32_t APosition) const {
  return APosition >= 0 && APosition < FChampsDisponibles.size() ? FChampsDisponibles.at(APosition) : QString();
}

// Empty for a path that is not available or has no entry. With categories, each one is followed by
// " - ": {Adresse, Domicile} and "Ville" give "Adresse - Domicile - Ville".
QString TViewImportExportTable::GetLibelleChampParNom(const QString& ANomChamp, bool AAvecCategorie) const {
  if (!FChampsDisponibles.contains(ANomChamp)) return QString();
  const TypeViewImportExportChampComplet* e = Entree(ANomChamp);
  if (!e) return QString();
  if (!AAvecCategorie) return e->NomAffichage;
  QString libelle;
  for (const QString& c : e->Categories) libelle += c + QStringLiteral(" - ");
  return libelle + e->NomAffichage;
}

QString TViewImportExportTable::GetLibelleChampParPosition(int32_t APosition, bool AAvecCategorie) const {
  return GetLibelleChampParNom(GetNomChampParPosition(APosition), AAvecCategorie);
}

QStringList TViewImportExportTable::GetCategoriesChampParPosition(int32_t APosition) const {
  const TypeViewImportExportChampComplet* e = Entree(GetNomChampParPosition(APosition));
  return e ? e->Categories : QStringList();
}

// Selects every available field in display order, or none.
void TViewImportExportTable::SetChoixTous(bool AEstAExporter) {
  FChampsAExporter.clear();
  if (AEstAExporter) FChampsAExporter = FChampsDisponibles;
}

// Selects the available fields not in ASauf, keeping display order.
void TViewImportExportTable::SetChoixTousSauf(const QStringList& ASauf) {
  FChampsAExporter.clear();
  for (const QString& p : FChampsDisponibles)
    if (!ASauf.contains(p)) FChampsAExporter.append(p);
}

// Inserts the field into the selection at the place that keeps the selection in display order.
// Example: available [A,B,C,D], selected [A,D]. Adding C (position 2) passes A (index 0 < 2),
// stops at D (index 3) and gives [A,C,D]. Out-of-range positions and already selected fields
// change nothing.
void TViewImportExportTable::SetExportChampParPosition(int32_t APosition) {
  if (APosition < 0 || APosition >= FChampsDisponibles.size()) return;
  const QString& path = FChampsDisponibles.at(APosition);
  if (FChampsAExporter.contains(path)) return;
  qsizetype j = 0;
  while (j < FChampsAExporter.size() && FChampsDisponibles.indexOf(FChampsAExporter.at(j)) < APosition) ++j;
  FChampsAExporter.insert(j, path);
}

void TViewImportExportTable::SetExportChampParNom(const QString& ANom) { SetExportChampParPosition(GetPositionChampParNom(ANom)); }

void TViewImportExportTable::SetNotExportChampParPositionExport(int32_t APosition) {
  if (APosition >= 0 && APosition < FChampsAExporter.size()) FChampsAExporter.removeAt(APosition);
}

QString TViewImportExportTable::GetNomChampParPositionExport(int32_t APosition) const {
  return APosition >= 0 && APosition < FChampsAExporter.size() ? FChampsAExporter.at(APosition) : QString();
}

// Swaps two fields in display order. When both are selected their places in the selection are
// swapped too, so the selection stays in display order. Example: available [A,B,C], selected
// [A,C]; Exchange(0,2) gives [C,B,A] and [C,A].
void TViewImportExportTable::Exchange(int32_t AOrig, int32_t ADestin) {
  const qsizetype n = FChampsDisponibles.size();
  if (AOrig < 0 || AOrig >= n || ADestin < 0 || ADestin >= n) return;
  const QString a = FChampsDisponibles.at(AOrig);
  const QString b = FChampsDisponibles.at(ADestin);
  FChampsDisponibles.swapItemsAt(AOrig, ADestin);
  const qsizetype ea = FChampsAExporter.indexOf(a);
  const qsizetype eb = FChampsAExporter.indexOf(b);
  if (ea >= 0 && eb >= 0) FChampsAExporter.swapItemsAt(ea, eb);
}

// Moves a selected field from AOrig to ADestin. In display order the field takes the place of the
// field that was at ADestin. Example: selected [A,C,D], available [A,B,C,D]; ExchangeExport(0,2)
// gives [C,D,A] and [B,C,D,A].
void TViewImportExportTable::ExchangeExport(int32_t AOrig, int32_t ADestin) {
  const qsizetype n = FChampsAExporter.size();
  if (AOrig < 0 || AOrig >= n || ADestin < 0 || ADestin >= n) return;
  const QString origine = FChampsAExporter.at(AOrig);
  const QString destination = FChampsAExporter.at(ADestin);
  FChampsAExporter.move(AOrig, ADestin);
  const qsizetype po = FChampsDisponibles.indexOf(origine);
  const qsizetype pd = FChampsDisponibles.indexOf(destination);
  if (po >= 0 && pd >= 0) FChampsDisponibles.move(po, pd);
}

// Whether field positions are saved and restored by the export options; true when there is no
// table.
bool TViewImportExportTable::MemoriserOrdreDesChamps() const {
  return FTable ? FTable->AvecOrdreDesChampsIndifferent() : true;
}

// Null when the table is not an export; otherwise the export's fields are looked up by path in
// selection order.
std::unique_ptr<TCorrespondanceExport> TViewImportExportTable::CreerCorrespondanceExport() const {
  auto* export_ = dynamic_cast<TExport*>(FTable.get());
  if (!export_) return nullptr;
  auto correspondance = std::make_unique<TCorrespondanceExport>(FLibelle);
  for (const QString& path : FChampsAExporter) correspondance->AjouterChampAExporter(export_->GetChampParPath(path));
  return correspondance;
}

// --- TViewImportExportBase ----------------------------------------------------------------------

TViewImportExportBase::~TViewImportExportBase() = default;

// Records the table's description only; no table is built until SetTableActive. Categories are
// left empty here.
void TViewImportExportBase::DeclarerTable(const QString& ANomRef, const TypeChaineRessource* ALibelle, const QString& ANomFic,
                                          const std::vector<TypeViewImportExportPRS>& AChamps, const TypeClasseTable& AClasse) {
  TypeDescriptionTable d;
  d.NomRef = ANomRef;
  d.Libelle = ALibelle ? LireChaine(*ALibelle) : QString();
  d.ClasseTable = AClasse;
  d.NomFic = ANomFic;
  for (const TypeViewImportExportPRS& r : AChamps)
    d.Champs.push_back(TypeViewImportExportChamp{r.NomRef, r.NomAffichage ? LireChaine(*r.NomAffichage) : QString(), r.TailleFixe});
  FListeDescTable.push_back(std::move(d));
}

// Out-of-range positions leave the active view unchanged. The view is always rebuilt from the
// description, so earlier order and selection are lost unless read again from options.
void TViewImportExportBase::SetTableActive(int32_t APosition) {
  if (APosition < 0 || APosition >= GetNombreTables()) return;
  // The old view, with its table, is destroyed before the new one is constructed.
  FViewTable.reset();
  const TypeDescriptionTable& d = FListeDescTable[size_t(APosition)];
  FViewTable = std::make_unique<TViewImportExportTable>(d.Libelle, d.Categories, d.Champs, d.ClasseTable);
  FPositionCourante = APosition;
}

QString TViewImportExportBase::GetLibelleTableParPosition(int32_t APosition) const {
  return APosition >= 0 && APosition < GetNombreTables() ? FListeDescTable[size_t(APosition)].Libelle : QString();
}

// Matches ALibelle against each description's NomRef.
int32_t TViewImportExportBase::GetPositionParNomRefTable(const QString& ALibelle) const {
  for (size_t i = 0; i < FListeDescTable.size(); ++i)
    if (FListeDescTable[i].NomRef == ALibelle) return int32_t(i);
  // An unknown name gives 0, the first table, not an error value.
  return 0;
}

// Empty while no table is active.
QString TViewImportExportBase::GetNomRefTableCourante() const {
  return FViewTable && FPositionCourante >= 0 && FPositionCourante < GetNombreTables()
             ? FListeDescTable[size_t(FPositionCourante)].NomRef
             : QString();
}

// --- TViewExportBase ----------------------------------------------------------------------------

void TViewExportBase::SetNombreDeLignes(bool AToutes) {
  // -1 asks for every record, otherwise 10.
  if (auto* export_ = dynamic_cast<TExport*>(Table())) export_->SetNombreTuple(AToutes ? -1 : 10);
}

std::unique_ptr<TCorrespondanceExport> TViewExportBase::CreerCorrespondanceExport() const {
  return FViewTable ? FViewTable->CreerCorrespondanceExport() : nullptr;
}

// Reads the sub-properties stored under the active table's NomRef. The saved 1-based positions are
// applied through Exchange and the export flags through SetExportChampParNom.
void TViewExportBase::LireOptions(const TProprietes& AProprietes) {
  TViewImportExportTable* vue = FViewTable.get();
  if (!vue) return;
  const TProprietes* sous = AProprietes.Get(GetNomRefTableCourante(), static_cast<const TProprietes*>(nullptr));
  if (sous) {
    if (sous->ProprieteExiste(CleDernierFichier)) vue->SetNomFichier(sous->Get(CleDernierFichier, vue->NomFichier()));
    // Selection is cleared first, so only fields with a true saved flag end up selected.
    vue->SetChoixTous(false);
    // A copy of the paths taken before any exchange, so swaps during the loop do not change which
    // paths are visited.
    const QStringList chemins = vue->ListeChamps();
    const int32_t nombre = vue->GetNombreChamps();
    for (const QString& path : chemins) {
      if (vue->MemoriserOrdreDesChamps()) {
        const int32_t position = sous->Get(path, int32_t(0));
        const int32_t actuelle = vue->GetPositionChampParNom(path);
        // Position 0, the default, means nothing saved. Example: a path now at index 0 with saved
        // position 3 gives Exchange(2, 0), which also moves the field from index 2 to index 0.
        if (position >= 1 && position <= nombre && position != actuelle + 1) vue->Exchange(position - 1, actuelle);
      }
      if (sous->Get(PrefixeExporter + path, false)) vue->SetExportChampParNom(path);
    }
  }
  // With nothing selected, whether or not options existed, every field is selected except those
  // the export asks to leave out. FFormatTableVide records that this default was used.
  FFormatTableVide = vue->GetNombreChampsAExporter() == 0;
  if (FFormatTableVide) {
    const auto* export_ = dynamic_cast<const TExport*>(Table());
    vue->SetChoixTousSauf(export_ ? export_->ChampsANePasSelectionnerAutomatiquement() : QStringList());
  }
}

// Writes into the active table's sub-properties without clearing them, so keys of fields no longer
// listed stay.
void TViewExportBase::EcrireOptions(TProprietes& AProprietes) const {
  const TViewImportExportTable* vue = FViewTable.get();
  if (!vue) return;
  const QString nom = GetNomRefTableCourante();
  if (!AProprietes.ProprieteExiste(nom)) AProprietes.Ajouter(nom, TypeValeurProp(TProprietes()));
  TProprietes* sous = AProprietes.SousProprietes(nom);
  sous->Affecter(CleDernierFichier, TypeValeurProp(vue->NomFichier()));
  for (int32_t i = 0; i < vue->GetNombreChamps(); ++i) {
    const QString path = vue->GetNomChampParPosition(i);
    // Positions are saved 1-based, matching LireOptions where 0 means unset.
    if (vue->MemoriserOrdreDesChamps()) sous->Affecter(path, TypeValeurProp(int32_t(i + 1)));
    sous->Affecter(PrefixeExporter + path, TypeValeurProp(vue->GetPositionExportParNom(path) >= 0));
  }
}

// --- TViewImportBase ----------------------------------------------------------------------------

void TViewImportBase::LireOptions(const TProprietes& AProprietes, TCorrespondanceImport* ACorresp) {
  // Without an active table the correspondence is not touched.
  if (!FViewTable) return;
  const TProprietes* sous = AProprietes.Get(GetNomRefTableCourante(), static_cast<const TProprietes*>(nullptr));
  // No saved options for this table empties the given correspondence.
  if (!sous) {
    if (ACorresp) ACorresp->Vider();
    return;
  }
  if (sous->ProprieteExiste(CleDernierFichier)) FViewTable->SetNomFichier(sous->Get(CleDernierFichier, FViewTable->NomFichier()));
  // The correspondence is loaded by the table itself from the same sub-properties.
  if (ACorresp && Table()) Table()->ChargerCorrespondance(*ACorresp, *sous);
}

// Unlike the export view, the sub-properties are cleared first, so only the last file and the
// current correspondence remain.
void TViewImportBase::EcrireOptions(TProprietes& AProprietes, const TCorrespondanceImport* ACorresp) const {
  if (!FViewTable) return;
  const QString nom = GetNomRefTableCourante();
  if (!AProprietes.ProprieteExiste(nom)) AProprietes.Ajouter(nom, TypeValeurProp(TProprietes()));
  TProprietes* sous = AProprietes.SousProprietes(nom);
  sous->Vider();
  sous->Ajouter(CleDernierFichier, TypeValeurProp(FViewTable->NomFichier()));
  if (ACorresp) ACorresp->Sauvegarder(*sous);
}

// --- source and target views --------------------------------------------------------------------

int32_t TViewImportSource::PositionDuChamp(const QString& AChampSource) const {
  // -1 without a source or when no source column matches. Names are compared with
  // TextesEgauxSansCasse, and the first match wins.
  if (!FSource) return -1;
  const QStringList& noms = FSource->ChampsSource();
  for (qsizetype i = 0; i < noms.size(); ++i)
    if (TextesEgauxSansCasse(noms.at(i), AChampSource)) return int32_t(i);
  return -1;
}

// Null when the view's source is not a text source.
TSourceImportTxt* TViewSourceImportTxt::SourceTxt() const { return dynamic_cast<TSourceImportTxt*>(FSource); }

// Text-only options apply only to text source views. Defaults: with header, one line skipped,
// separator code 9. TOUTVOIR maps to -1 (all records), otherwise 10 records are previewed.
void LireOptionsVisualisation(const TProprietes& AProprietes, TViewImportSource& ASource) {
  if (auto* texte = dynamic_cast<TViewSourceImportTxt*>(&ASource)) {
    texte->SetAvecEntete(AProprietes.Get(QStringLiteral("AVECENTETE"), true));
    texte->SetNePasImporterXPremieresLignes(AProprietes.Get(QStringLiteral("LIGNESENTETE"), int32_t(1)));
    // The separator is stored as its UTF-16 code.
    texte->SetSeparateur(QChar(char16_t(AProprietes.Get(QStringLiteral("SEPARATEUR"), int32_t(9)))));
  }
  ASource.SetNombreLignesASimuler(AProprietes.Get(QStringLiteral("TOUTVOIR"), false) ? -1 : 10);
  ASource.SetMasquerChampsIgnores(AProprietes.Get(QStringLiteral("MASQUERIGNORE"), false));
}

void EcrireOptionsVisualisation(TProprietes& AProprietes, const TViewImportSource& ASource) {
  if (const auto* texte = dynamic_cast<const TViewSourceImportTxt*>(&ASource)) {
    AProprietes.Affecter(QStringLiteral("AVECENTETE"), TypeValeurProp(texte->AvecEntete()));
    AProprietes.Affecter(QStringLiteral("LIGNESENTETE"), TypeValeurProp(texte->NePasImporterXPremieresLignes()));
    AProprietes.Affecter(QStringLiteral("SEPARATEUR"), TypeValeurProp(int32_t(texte->Separateur().unicode())));
  }
  AProprietes.Affecter(QStringLiteral("TOUTVOIR"), TypeValeurProp(ASource.NombreLignesASimuler() == -1));
  AProprietes.Affecter(QStringLiteral("MASQUERIGNORE"), TypeValeurProp(ASource.MasquerChampsIgnores()));
}

// Stored values outside the enum ranges fall back: type to tceTexteAvecSeparateur, encoding to
// TEF_Unicode.
void TViewExportCible::LireOptions(const TProprietes& AProprietes) {
  const int32_t type = AProprietes.Get(QStringLiteral("TYPECIBLE"), int32_t(1));
  FTypeCible = type >= 0 && type <= 5 ? TypeCibleExport(type) : tceTexteAvecSeparateur;
  FAvecEntete = AProprietes.Get(QStringLiteral("AVECENTETE"), true);
  FSeparateur = QChar(char16_t(AProprietes.Get(QStringLiteral("SEPARATEUR"), int32_t(9))));
  const int32_t encodage = AProprietes.Get(QStringLiteral("ENCODAGE"), int32_t(1));
  FEncodage = encodage >= 0 && encodage <= 2 ? TypeEncodageFichier(encodage) : TEF_Unicode;
}

// Stores the same keys LireOptions reads: enums as integers, the separator as its UTF-16 code.
void TViewExportCible::EcrireOptions(TProprietes& AProprietes) const {
  AProprietes.Affecter(QStringLiteral("TYPECIBLE"), TypeValeurProp(int32_t(FTypeCible)));
  AProprietes.Affecter(QStringLiteral("AVECENTETE"), TypeValeurProp(FAvecEntete));
  AProprietes.Affecter(QStringLiteral("SEPARATEUR"), TypeValeurProp(int32_t(FSeparateur.unicode())));
  AProprietes.Affecter(QStringLiteral("ENCODAGE"), TypeValeurProp(int32_t(FEncodage)));
}
