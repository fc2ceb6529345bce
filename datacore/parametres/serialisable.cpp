/*
 * Turns a class's published property declarations into a per-class list of parameter factories,
 * and fills each instance with one parameter per property. DeclarerMetaInfoClasseAvec lays the
 * declarations out by position through TListeProprietesPubliees, resolves each property's
 * parameter class from meta information, and attaches the resulting TInstanciateurParametres to
 * the class meta information. TSerializable::AfterConstruction fetches that attachment and
 * instantiates the parameters, which Serialiser, Deserialiser and the typed accessors then use by
 * position. The meta information lock is taken both when the declaration is built and when it is
 * instantiated.
 */
#include "serialisable.h"

#include "format.h"
#include "liste_valeurs.h"

QString TracerParagrapheClasse(ITracable* AObjet, const QString& ANomClasse, int ADetail, TCustomTraceur* ATraceur) {
  if (!AObjet || !AObjet->GetTracageActif()) return QString();
  TCustomTraceur* t = ATraceur ? ATraceur : TraceurParDefaut();
  QString r = TCustomTraceur::TracerDebutParagraphe(t, QStringLiteral("classe"), ANomClasse);
  {
    // The indentation is raised one level only for the declaration and the values, so with the
    // tracer at 2 they are written at 3 and the closing marker at 2 again.
    const int indentation = t->Indentation();
    t->SetIndentation(indentation + 1);
    // The destructor restores the indentation even when TracerDeclaration or TracerValeurs throws,
    // so the tracer's indentation is not left raised.
    struct TRetablir {
      TCustomTraceur* Traceur;
      int Valeur;
      ~TRetablir() { Traceur->SetIndentation(Valeur); }
    } retablir{t, indentation};
    r += AObjet->TracerDeclaration(t);
    r += AObjet->TracerValeurs(ADetail, t);
  }
  r += TCustomTraceur::TracerFinParagraphe(t, QStringLiteral("classe"));
  return r;
}

// --- Parameter declarations ------------------------------------------------------------------------------

void TInstanciateurParametres::DeclarerParametre(const QString& ANom, IInstanciateurParametre* AInstanciateur) {
  // FNoms and FInstanciateurs grow together, so index i of one always matches index i of the
  // other, in declaration (position) order.
  FNoms.push_back(ANom);
  FInstanciateurs.emplace_back(AInstanciateur);
}

TTableauParametres TInstanciateurParametres::InstancierParametres() {
  TTableauParametres r;
  r.reserve(FNoms.size());
  // A nil factory gives a nil slot rather than being skipped, so array indexes keep matching
  // property positions.
  for (std::size_t i = 0; i < FNoms.size(); ++i)
    r.push_back(FInstanciateurs[i] ? FInstanciateurs[i]->InstancierParametre(FNoms[i]) : TRef<ICustomParametre>());
  return r;
}

TDeclarationsProprietes ConcatenerProprietes(const TDeclarationsProprietes& AParent,
                                             std::initializer_list<TDeclarationPropriete> APropres) {
  // The parent's declarations come first; duplicates are kept, and when two share a position the
  // later one wins because Placer frees the earlier descriptor.
  TDeclarationsProprietes r = AParent;
  r.insert(r.end(), APropres.begin(), APropres.end());
  return r;
}

// --- Published properties --------------------------------------------------------------------------------

TProprietePubliee::TProprietePubliee(TClasse AClasseParente, bool AStocke, TClasse AClasse, TTypeKind AType,
                                     const QString& ANomDuType, const QString& ALibelle)
    : TObjetInterfacable(false),
      FClasseParente(AClasseParente),
      FStocke(AStocke),
      FClasse(AClasse ? AClasse : &ClasseTObject),
      FType(AType),
      FNomDuType(ANomDuType),
      FLibelle(ALibelle) {}

// A class is passed only for the class kind; any other kind passes nil, which the main constructor
// turns into ClasseTObject.
TProprietePubliee::TProprietePubliee(TClasse AClasseParente, const TDeclarationPropriete& AInfoPropriete)
    : TProprietePubliee(AClasseParente, AInfoPropriete.Stocke,
                        AInfoPropriete.Type == TTypeKind::tkClass ? AInfoPropriete.Classe : nullptr, AInfoPropriete.Type,
                        QString::fromUtf8(AInfoPropriete.NomDuType), QString::fromUtf8(AInfoPropriete.Libelle)) {}

QString TProprietePubliee::TracerDeclaration(TCustomTraceur* ATraceur) {
  QString r = TCustomTraceur::TracerAttribut(ATraceur, QStringLiteral("Libelle"), FLibelle);
  r += TCustomTraceur::TracerAttribut(ATraceur, QStringLiteral("NomDuType"), FNomDuType);
  r += TCustomTraceur::TracerAttribut(ATraceur, QStringLiteral("Type"), NomGenreType(FType));
  if (FType == TTypeKind::tkClass)
    r += TCustomTraceur::TracerAttribut(ATraceur, QStringLiteral("Classe"), FClasse ? FClasse->NomClasse() : QString());
  return r;
}

QString TProprietePubliee::TracerValeurs(int, TCustomTraceur*) { return QString(); }

QString TProprietePubliee::Tracer(int ADetail, TCustomTraceur* ATraceur) {
  return TracerParagrapheClasse(this, QStringLiteral("TProprietePubliee"), ADetail, ATraceur);
}

QString TProprietePubliee::GetTexteTrace() { return Tracer(0, nullptr); }

QString TProprietePubliee::TexteTrace(TProprietePubliee* APropriete) {
  return APropriete ? APropriete->GetTexteTrace() : QStringLiteral("NULL");
}

// With no element factory given, plain TProprietePubliee descriptors are created.
TListeProprietesPubliees::TListeProprietesPubliees(TClasse AClasseParente, TypeClasseProprietePubliee AClasseElements)
    : FClasseParente(AClasseParente),
      FClasseElements(AClasseElements ? AClasseElements : &CreerProprietePubliee<TProprietePubliee>) {}

// Slots may be nil, for example after Creer threw in AjouterProprieteVide, so they are skipped.
TListeProprietesPubliees::~TListeProprietesPubliees() {
  for (TProprietePubliee* p : FElements)
    if (p) p->Liberer();
}

TProprietePubliee* TListeProprietesPubliees::Creer(bool AStocke, TClasse AClasse, TTypeKind AType,
                                                   const QString& ANomDuType, const QString& ALibelle) {
  return FClasseElements(FClasseParente, AStocke, AClasse, AType, ANomDuType, ALibelle);
}

int32_t TListeProprietesPubliees::AjouterProprieteVide() {
  // The slot exists before the descriptor is created, so a failure to grow the vector cannot leave
  // a created descriptor unowned.
  FElements.push_back(nullptr);
  FElements.back() = Creer(false, &ClasseTObject, TTypeKind::tkUnknown, QString(), QString());
  return int32_t(FElements.size()) - 1;
}

void TListeProprietesPubliees::Placer(const TDeclarationPropriete& AInfoPropriete) {
  // Negative positions are refused through LeverErreurEtendue before any slot is added.
  if (AInfoPropriete.Position < 0) LeverErreurEtendue();
  while (Nombre() <= AInfoPropriete.Position) AjouterProprieteVide();
  // Declaring position 3 into an empty list first appends empty descriptors at 0 to 3, then
  // replaces slot 3; slots 0 to 2 keep kind tkUnknown with no type name until another declaration
  // fills them.
  TProprietePubliee*& place = FElements[std::size_t(AInfoPropriete.Position)];
  TProprietePubliee* nouvelle =
      Creer(AInfoPropriete.Stocke, AInfoPropriete.Type == TTypeKind::tkClass ? AInfoPropriete.Classe : nullptr,
            AInfoPropriete.Type, QString::fromUtf8(AInfoPropriete.NomDuType), QString::fromUtf8(AInfoPropriete.Libelle));
  // The new descriptor is created before the old one is freed, so a throwing Creer leaves the
  // previous descriptor in place.
  if (place) place->Liberer();
  place = nouvelle;
}

void TListeProprietesPubliees::PlacerTout(const TDeclarationsProprietes& ADeclarations) {
  for (const TDeclarationPropriete& d : ADeclarations) Placer(d);
}

// --- Serialisable parameter objects -------------------------------------------------------------------

const TDescripteurClasse TSerializable::DescripteurClasse{"TSerializable", &TObjetSerialisable::DescripteurClasse,
                                                          &ConstruireObjet<TSerializable>, nullptr,
                                                          &DeclarerMetaInfoClasseSerializable<TSerializable>};

void TSerializable::AfterConstruction() {
  TObjetSerialisable::AfterConstruction();
  try {
    // The lock is held for the whole lookup and instantiation, the same lock
    // DeclarerMetaInfoClasseAvec takes while building the declaration.
    TVerrouMetaInfo verrou;
    TRef<IMetaInfoClasse> meta = ClassType()->AppelerDeclarerMetaInfoClasse();
    // When the meta information carries no declaration, FParametres stays empty and the object has
    // no parameters.
    if (TRef<IInstanciateurParametres> instanciateurs = Supports<IInstanciateurParametres>(meta))
      FParametres = instanciateurs->InstancierParametres();
  } catch (...) {
    // Nobody holds the object yet: it dies here, and its creator sees the exception.
    Liberer();
    throw;
  }
}

// The parent's content is written first, then each parameter in array order; Deserialiser reads in
// the same order, so a stream only fits a receiver with the same declarations.
void TSerializable::Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  TObjetSerialisable::Serialiser(AFormatter, AFormat);
  for (const TRef<ICustomParametre>& p : FParametres) AFormat->Serialiser(p.get(), AFormatter);
}

void TSerializable::Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  TObjetSerialisable::Deserialiser(AFormatter, AFormat);
  for (const TRef<ICustomParametre>& p : FParametres) AFormat->Deserialiser(p.get(), AFormatter);
}

// A position outside 0..size-1 is refused through LeverErreurEtendue; a nil slot, or a parameter
// whose object is not a TCustomParametre, gives nil.
TCustomParametre* TSerializable::ParametreA(int32_t APosition) const {
  if (APosition < 0 || std::size_t(APosition) >= FParametres.size()) LeverErreurEtendue();
  const TRef<ICustomParametre>& p = FParametres[std::size_t(APosition)];
  return p ? dynamic_cast<TCustomParametre*>(p->GetObjet()) : nullptr;
}

QString TSerializable::TracerDeclaration(TCustomTraceur*) { return QString(); }

// Parameters that do not support ITracable add nothing to the trace.
QString TSerializable::TracerValeurs(int ADetail, TCustomTraceur* ATraceur) {
  QString r;
  for (const TRef<ICustomParametre>& p : FParametres)
    if (TRef<ITracable> t = Supports<ITracable>(p)) r += t->Tracer(ADetail, ATraceur);
  return r;
}

QString TSerializable::Tracer(int ADetail, TCustomTraceur* ATraceur) {
  return TracerParagrapheClasse(this, ClassType()->NomClasse(), ADetail, ATraceur);
}

QString TSerializable::GetTexteTrace() { return FTracageActif ? Tracer(0, nullptr) : QString(); }

// Called from DeclarerMetaInfoClasseAvec just before the properties are resolved, whose lookups go
// through these classes' meta information.
void TSerializable::DeclarerClassesParametres() {
  ::DeclarerMetaInfoClasse<TParametreCardinal>();
  ::DeclarerMetaInfoClasse<TParametreInteger>();
  ::DeclarerMetaInfoClasse<TParametreInt64>();
  ::DeclarerMetaInfoClasse<TParametreBooleen>();
  ::DeclarerMetaInfoClasse<TParametreSingle>();
  ::DeclarerMetaInfoClasse<TParametreReal>();
  ::DeclarerMetaInfoClasse<TParametreDuree>();
  ::DeclarerMetaInfoClasse<TParametreString>();
  ::DeclarerMetaInfoClasse<TParametreDateTime>();
  ::DeclarerMetaInfoClasse<TParametreObject>();
  ::DeclarerMetaInfoClasse<TParametreInterface>();
}

// A single empty list shared by all callers; ORB_PROPRIETES_PUBLIEES appends a descendant's
// declarations to it.
const TDeclarationsProprietes& TSerializable::ProprietesPubliees() {
  static const TDeclarationsProprietes aucune;
  return aucune;
}

namespace {
[[noreturn]] void LeverMetaInfoIncompletes(const QString& ANomDuType) {
  throw Exception(Format(LireChaine(RS_MetaInfoIncompletes_S), ANomDuType));
}

// The meta information holding the parameter-class link of a property's type, nil for none.
TRef<IAvecClasseParametre> LienClasseParametre(TProprietePubliee* APropriete) {
  // Serialisable classes go through their own DeclarerMetaInfoClasse, which builds their
  // declaration too; others use the singleton's meta information. The parent chain is then walked
  // up to the first level that carries a parameter-class link.
  if (APropriete->Type() == TTypeKind::tkClass) {
    TClasse classe = APropriete->Classe();
    TRef<IMetaInfoClasse> meta = classe && classe->HeriteDe(&TObjetSerialisable::DescripteurClasse)
                                     ? classe->AppelerDeclarerMetaInfoClasse()
                                     : TSingletonMetaInfo::GetMetaInfoClasse(classe);
    for (; meta; meta = meta->GetMetaInfoParent())
      if (TRef<IAvecClasseParametre> lien = Supports<IAvecClasseParametre>(meta)) return lien;
    return nullptr;
  }
  // Every interface-kind property shares the "IINTERFACE" entry; any other kind is looked up by
  // its type name, and a descriptor with no type name gets no link.
  const QString nom = APropriete->Type() == TTypeKind::tkInterface ? QStringLiteral("IINTERFACE") : APropriete->NomDuType();
  if (nom.isEmpty()) return nullptr;
  return Supports<IAvecClasseParametre>(TSingletonMetaInfo::GetMetaInfoParNom(nom));
}
}  // namespace

void TSerializable::DeclarerProprietesPubliees(TClasse AClasse, IInstanciateurParametres* AInstanciateurs,
                                               const TDeclarationsProprietes& AProprietes) {
  // The local list owns the descriptors and frees them on return or on a throw.
  TListeProprietesPubliees liste(AClasse);
  liste.PlacerTout(AProprietes);
  // Resolution stops at the first position without a parameter factory; the error carries that
  // property's type name, and the factories already declared stay in a container that is never
  // attached.
  for (int32_t i = 0; i < liste.Nombre(); ++i) {
    TProprietePubliee* propriete = liste.Element(i);
    TRef<IAvecClasseParametre> lien = LienClasseParametre(propriete);
    TRef<IMetaInfoClasse> classeParametre = lien ? lien->GetMetaInfoClasseParametre() : nullptr;
    TRef<IInstanciateurParametre> instanciateur = Supports<IInstanciateurParametre>(classeParametre);
    if (!instanciateur) LeverMetaInfoIncompletes(propriete->NomDuType());
    AInstanciateurs->DeclarerParametre(propriete->Libelle(), instanciateur.get());
  }
}

TRef<IMetaInfoClasse> TSerializable::DeclarerMetaInfoClasseAvec(TClasse AClasse, void (*ADeclarerClassesParametres)(),
                                                                const TDeclarationsProprietes& (*AProprietes)()) {
  TRef<IMetaInfoClasse> meta = TObjetSerialisable::DeclarerMetaInfoClasse(AClasse);
  // Checked once without the lock so that already declared classes skip locking, and again under
  // the lock so that concurrent first uses attach a single declaration.
  if (!meta || Supports<IInstanciateurParametres>(meta)) return meta;
  TVerrouMetaInfo verrou;
  if (Supports<IInstanciateurParametres>(meta)) return meta;
  // The declaration is attached only once complete: a class that cannot be declared fails on
  // every use, never leaving a partial declaration behind.
  TRef<IAvecConteneur> instanciateurs(Creer<TInstanciateurParametres>());
  // Parameter classes are declared before the properties are resolved against their meta
  // information.
  if (ADeclarerClassesParametres) ADeclarerClassesParametres();
  // The static_cast is sound because the container was just created as a TInstanciateurParametres.
  DeclarerProprietesPubliees(AClasse, static_cast<TInstanciateurParametres*>(instanciateurs.get()),
                             AProprietes ? AProprietes() : ProprietesPubliees());
  meta->AjouterExtension(IInstanciateurParametres::IID, instanciateurs.get());
  return meta;
}
