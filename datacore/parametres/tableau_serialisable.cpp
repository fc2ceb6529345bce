/*
 * Implements the part of serialisable arrays that does not depend on the element type: virtual
 * construction through a class descriptor, emptying, and copying of settings. It also writes the
 * array through a formatter and reads it back with checks, traces it as nested paragraphs, and
 * registers the factories and the two-way meta-information link between an array class and its
 * element type. Serialiser and Deserialiser must handle the same fields in the same order. The
 * typed-parameter bridges cast the parameter, then hand its value to GetElement, SetElement,
 * Inserer, Ajouter, Retirer or Rechercher of TArrayClasse<T>.
 */
#include "tableau_serialisable.h"

#include "chaines_ressources.h"
#include "formatteur.h"
#include "parametres.h"

#include <QIODevice>

// --- The array base -------------------------------------------------------------------------------

const TDescripteurClasse TCustomArray::DescripteurClasse{"TCustomArray", &TObjetSerialisable::DescripteurClasse,
                                                         nullptr, &TCustomArray::DeclarerInstanciateurs, nullptr};

// The step is clamped like SetIncrementTaille: 0 or -5 both become 1, so a full storage always
// gains at least one place in InsererPlace.
TCustomArray::TCustomArray(bool ALibererAZero, int32_t AIncrementTaille)
    : TObjetSerialisable(ALibererAZero), FIncrementTaille(AIncrementTaille < 1 ? 1 : AIncrementTaille) {}

// Refuses a nil class, a class without constructor, or one not descending from TCustomArray. An
// object that still fails the cast is released rather than leaked.
TCustomArray* TCustomArray::CreerArray(TClasse AClasse, int32_t ATaille, int32_t AIncrementTaille,
                                       bool ALibererAZero) {
  if (!AClasse || !AClasse->Constructeur || !AClasse->HeriteDe(&TCustomArray::DescripteurClasse)) return nullptr;
  TObject* objet = AClasse->Constructeur(ALibererAZero);
  auto* tableau = dynamic_cast<TCustomArray*>(objet);
  if (!tableau) {
    LibererInstance(objet);
    return nullptr;
  }
  // The new array has count 0, so any ATaille above 0 sets the capacity; the step is then clamped
  // to at least 1.
  tableau->SetTaille(ATaille);
  tableau->SetIncrementTaille(AIncrementTaille);
  return tableau;
}

// Setting the same pointer returns early, so a parameter read from a stream stays alive. Any other
// value, nil included, drops the counted reference to it.
void TCustomArray::SetParamComparaison(TObject* AValeur) {
  if (AValeur == FParamComparaison) return;
  FParamComparaison = AValeur;
  FParamComparaisonLu = nullptr;
}

// The count is read once before the loop; the capacity is left as it was.
void TCustomArray::Vider() {
  const int32_t nombre = GetNombreElements();
  for (int32_t i = 0; i < nombre; ++i) LibererElement(i);
  SetNombreElements(0);
}

// Empties this array before copying settings. Sharing FParamComparaisonLu keeps a read comparison
// parameter alive in the copy even after the source dies. Elements are copied only by the
// TArrayClasse override.
void TCustomArray::Assigner(TCustomArray* ASource) {
  if (!ASource || ASource == this) return;
  Vider();
  FIncrementTaille = ASource->FIncrementTaille;
  FLibererElements = ASource->FLibererElements;
  FTrie = ASource->FTrie;
  FModeComparaison = ASource->FModeComparaison;
  FParamComparaison = ASource->FParamComparaison;
  FParamComparaisonLu = ASource->FParamComparaisonLu;
  FToujoursTrie = ASource->FToujoursTrie;
  FDoublonsAutorises = ASource->FDoublonsAutorises;
  FTracageActif = ASource->FTracageActif;
}

TCustomArray* TCustomArray::Cloner() {
  // TCustomArray's own descriptor has no constructor, so this answers nil unless the class is a
  // concrete array; the step given here is overwritten by Assigner.
  TCustomArray* copie = CreerArray(ClassType(), 0, IncrementTailleParDefaut);
  if (copie) copie->Assigner(this);
  return copie;
}

// --- Serialised form ------------------------------------------------------------------------------

void TCustomArray::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) {
  // Writes the capacity, not just the count, ahead of the settings; the count and the elements
  // come last, in index order.
  TObjetSerialisable::Serialiser(AFormateur, AFormat);
  AFormateur->WriteLongint(GetTaille());
  AFormateur->WriteLongint(FIncrementTaille);
  AFormateur->WriteBoolean(FLibererElements);
  AFormateur->WriteBoolean(FTrie);
  AFormateur->WriteLongint(FModeComparaison);
  AFormateur->EcrireObjet(FParamComparaison, AFormat);
  AFormateur->WriteBoolean(FToujoursTrie);
  AFormateur->WriteBoolean(FDoublonsAutorises);
  AFormateur->WriteBoolean(FTracageActif);
  const int32_t nombre = GetNombreElements();
  AFormateur->WriteLongint(nombre);
  for (int32_t i = 0; i < nombre; ++i) SerialiserElement(i, AFormateur, AFormat);
}

namespace {
// A 32-bit value that must be read: a short read refuses the whole array, even from a lenient
// formatter (a count taken from nowhere would decide what is allocated).
int32_t LireEntier(IFormatter* AFormateur) {
  int32_t valeur = 0;
  if (AFormateur->ReadLongint(valeur) < 0) LeverErreurLecture();
  return valeur;
}
}  // namespace

void TCustomArray::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) {
  TObjetSerialisable::Deserialiser(AFormateur, AFormat);
  // Existing elements are released before the count is replaced, so none is lost when the stream
  // holds fewer.
  Vider();
  // The capacity is checked against the count (read further on) before it is applied.
  const int32_t taille = LireEntier(AFormateur);
  if (taille < 0) LeverErreurLecture();
  const int32_t increment = LireEntier(AFormateur);
  if (increment < 1) LeverErreurLecture();
  // The step is applied only after the check above, so a stream can never set a step below 1.
  FIncrementTaille = increment;
  AFormateur->ReadBoolean(FLibererElements);
  AFormateur->ReadBoolean(FTrie);
  AFormateur->ReadLongint(FModeComparaison);
  // The parameter read belongs to no one else: the array keeps it alive by a counted reference.
  FParamComparaisonLu = AFormateur->LireInterface(AFormat);
  // The raw pointer is the object side of the counted interface; it stays nil when what was read
  // is not a TObject.
  FParamComparaison = dynamic_cast<TObject*>(FParamComparaisonLu.get());
  AFormateur->ReadBoolean(FToujoursTrie);
  AFormateur->ReadBoolean(FDoublonsAutorises);
  AFormateur->ReadBoolean(FTracageActif);
  const int32_t nombre = LireEntier(AFormateur);
  // Each element takes at least one byte of the stream, and a capacity holds its count with a
  // bounded reserve: nothing is allocated for elements the stream cannot hold.
  if (nombre < 0 || nombre > taille || taille - nombre > ReserveLectureMaximale) LeverErreurLecture();
  // When the formatter exposes a stream, 50 elements announced with 20 bytes left are refused
  // before any storage is sized.
  if (TStream* flux = AFormateur->GetStream(); flux && nombre > flux->bytesAvailable()) LeverErreurLecture();
  // Capacity before count: SetNombreElements ignores a count above the capacity, and after Vider
  // the count is 0, so any positive taille is applied.
  SetTaille(taille);
  SetNombreElements(nombre);
  for (int32_t i = 0; i < nombre; ++i) DeserialiserElement(i, AFormateur, AFormat);
}

// --- Traces ---------------------------------------------------------------------------------------

namespace {
QString Booleen(bool AValeur) { return AValeur ? QStringLiteral("1") : QStringLiteral("0"); }

// A paragraph: its title, then its content one level in (the level comes back even when the
// content raises).
template <class F>
QString Paragraphe(TCustomTraceur* ATraceur, const QString& AType, const QString& ANom, F AContenu) {
  // The content is produced one level in; the local guard restores the saved level on every exit,
  // including an exception thrown by AContenu.
  QString r = TCustomTraceur::TracerDebutParagraphe(ATraceur, AType, ANom);
  const int indentation = ATraceur->Indentation();
  ATraceur->SetIndentation(indentation + 1);
  struct TRetablir {
    TCustomTraceur* Traceur;
    int Valeur;
    ~TRetablir() { Traceur->SetIndentation(Valeur); }
  } retablir{ATraceur, indentation};
  r += AContenu();
  r += TCustomTraceur::TracerFinParagraphe(ATraceur, AType);
  return r;
}
}  // namespace

// Lists the settings as attributes; the comparison parameter is traced separately by
// TracerValeurs.
QString TCustomArray::TracerDeclaration(TCustomTraceur* ATraceur) {
  if (!FTracageActif) return QString();
  TCustomTraceur* t = ATraceur ? ATraceur : TraceurParDefaut();
  QString r;
  r += TCustomTraceur::TracerAttribut(t, QStringLiteral("NombreElements"), QString::number(GetNombreElements()));
  r += TCustomTraceur::TracerAttribut(t, QStringLiteral("Taille"), QString::number(GetTaille()));
  r += TCustomTraceur::TracerAttribut(t, QStringLiteral("IncrementTaille"), QString::number(FIncrementTaille));
  r += TCustomTraceur::TracerAttribut(t, QStringLiteral("LibererElements"), Booleen(FLibererElements));
  r += TCustomTraceur::TracerAttribut(t, QStringLiteral("Trie"), Booleen(FTrie));
  r += TCustomTraceur::TracerAttribut(t, QStringLiteral("ModeComparaison"), QString::number(FModeComparaison));
  r += TCustomTraceur::TracerAttribut(t, QStringLiteral("ToujoursTrie"), Booleen(FToujoursTrie));
  r += TCustomTraceur::TracerAttribut(t, QStringLiteral("DoublonsAutorises"), Booleen(FDoublonsAutorises));
  return r;
}

QString TCustomArray::TracerValeurs(int ADetail, TCustomTraceur* ATraceur) {
  if (!FTracageActif) return QString();
  TCustomTraceur* t = ATraceur ? ATraceur : TraceurParDefaut();
  // Any nonzero detail asks for the complete trace of the parameter and of each element.
  const bool complet = ADetail != 0;
  const QString param = QStringLiteral("ParamComparaison");
  QString r = Paragraphe(t, param, param, [&] { return TMethodesObject::Tracer(FParamComparaison, complet, t); });
  const QString elements = QStringLiteral("Elements");
  r += Paragraphe(t, elements, elements, [&] {
    QString e;
    // Each element gets its own paragraph named by its index, e.g. "0", "1".
    for (int32_t i = 0; i < GetNombreElements(); ++i)
      e += Paragraphe(t, QStringLiteral("Element"), QString::number(i), [&] { return TracerElement(i, complet, t); });
    return e;
  });
  return r;
}

QString TCustomArray::Tracer(int ADetail, TCustomTraceur* ATraceur) {
  if (!FTracageActif) return QString();
  TCustomTraceur* t = ATraceur ? ATraceur : TraceurParDefaut();
  // The paragraph carries the name of the actual class, since ClassType is virtual.
  return Paragraphe(t, QStringLiteral("Tableau"), ClassType()->NomClasse(),
                    [&] { return TracerDeclaration(t) + TracerValeurs(ADetail, t); });
}

QString TCustomArray::GetTexteTrace() {
  if (!FTracageActif) return QString();
  // Always traces at detail 0 with the default tracer.
  return Tracer(0, TraceurParDefaut());
}

// --- Factories and meta information ---------------------------------------------------------------

void TCustomArray::DeclarerInstanciateurs(TClasse AClasse, IMetaInfoClasse* AMetaInfo) {
  if (!AMetaInfo) return;
  // Each factory is counted by the meta information once attached; a refused one dies here. The
  // serialisable factory lets a reader of interfaces make an array that frees itself at zero.
  TRef<IAvecConteneur> instanciateur(Creer<TInstanciateurArray>(AClasse));
  AMetaInfo->AjouterExtension(IInstanciateur::IID, instanciateur.get());
  instanciateur = Creer<TInstanciateurArray>(AClasse);
  AMetaInfo->AjouterExtension(IInstanciateurArray::IID, instanciateur.get());
  instanciateur = Creer<TInstanciateurArray>(AClasse);
  AMetaInfo->AjouterExtension(IInstanciateurObjetSerialisable::IID, instanciateur.get());
}

TRef<IMetaInfoClasse> TCustomArray::DeclarerMetaInfoClasseArray(TClasse AClasse,
                                                                TRef<IMetaInfo> (*AMetaInfoTypeElements)()) {
  // Runs under the meta-information lock. Meta information that already carries the element link
  // is returned unchanged, so repeated declarations link only once.
  TVerrouMetaInfo verrou;
  TRef<IMetaInfoClasse> meta = TObjetSerialisable::DeclarerMetaInfoClasse(AClasse);
  if (!meta || Supports<IAvecMetaInfoTypeElements>(meta)) return meta;
  TRef<IMetaInfo> elements = AMetaInfoTypeElements();
  // Without element meta information, the class meta information is returned unlinked.
  if (!elements) return meta;
  TRef<IAvecConteneur> lien(Creer<TAvecMetaInfoTypeElements>(elements.get(), meta.get()));
  meta->AjouterExtension(IAvecMetaInfoTypeElements::IID, lien.get());
  // When the element type already has a back-link, it is only told of this class;
  // RecenserClasseArray does nothing in TAvecClasseArray, so the first array class keeps the link.
  if (TRef<IAvecClasseArray> retour = Supports<IAvecClasseArray>(elements)) {
    retour->RecenserClasseArray(AClasse);
  } else {
    // The back-link does not count the class meta information, which avoids a reference cycle with
    // the counted forward link.
    lien = Creer<TAvecClasseArray>(meta.get());
    elements->AjouterExtension(IAvecClasseArray::IID, lien.get());
  }
  return meta;
}

TObject* TInstanciateurArray::Instancier() {
  // ALibererAZero keeps its default false, so the caller owns the array.
  return TCustomArray::CreerArray(FClasse, 0, TCustomArray::IncrementTailleParDefaut);
}

TCustomArray* TInstanciateurArray::InstancierArray(int32_t ATaille, int32_t AIncrementTaille) {
  return TCustomArray::CreerArray(FClasse, ATaille, AIncrementTaille);
}

TObject* TInstanciateurArray::InstancierSerialisable(bool ALibererAZero) {
  return TCustomArray::CreerArray(FClasse, 0, TCustomArray::IncrementTailleParDefaut, ALibererAZero);
}

TAvecMetaInfoTypeElements::TAvecMetaInfoTypeElements(IMetaInfo* AMetaInfoTypeElements,
                                                     IMetaInfoClasse* AMetaInfoClasseArray)
    : TObjetInterfacable(true), FMetaInfoTypeElements(AMetaInfoTypeElements),
      FMetaInfoClasseArray(AMetaInfoClasseArray) {}

TAvecMetaInfoTypeElements::~TAvecMetaInfoTypeElements() {
  // The element type may outlive this array class: its link back must not name a dead class.
  if (!FMetaInfoTypeElements) return;
  if (TRef<IAvecClasseArray> retour = Supports<IAvecClasseArray>(FMetaInfoTypeElements)) {
    auto* lien = dynamic_cast<TAvecClasseArray*>(retour.get());
    // Compares pointers, so a back-link already bound to another array class is left untouched.
    if (lien && lien->MetaInfoClasseArray() == FMetaInfoClasseArray) lien->SetMetaInfoClasseArray(nullptr);
  }
}

// --- Bridges with the typed parameters -------------------------------------------------------------

template <class T>
TParametreValeur<T>* TArrayClasse<T>::ParametreDe(TCustomParametre* AParametre) {
  auto* parametre = dynamic_cast<TParametreValeur<T>*>(AParametre);
  // The message is read from the string resources; any parameter not carrying T raises, including
  // a nil one.
  if (!parametre) throw EInvalidCast(LireChaine(SInvalidCast));
  return parametre;
}

template <class T>
void TArrayClasse<T>::LireElementParametre(int32_t AIndice, TCustomParametre* AParametre) {
  // An out-of-range index gives the parameter the empty value of T.
  ParametreDe(AParametre)->SetValeur(GetElement(AIndice));
}

template <class T>
void TArrayClasse<T>::EcrireElementParametre(int32_t AIndice, TCustomParametre* AParametre) {
  // Goes through SetElement, so nothing changes when the array must stay sorted or the index is
  // out of range.
  SetElement(AIndice, ParametreDe(AParametre)->GetValeur());
}

template <class T>
void TArrayClasse<T>::InsererParametre(TCustomParametre* AParametre, int32_t AIndice) {
  Inserer(ParametreDe(AParametre)->GetValeur(), AIndice);
}

template <class T>
int32_t TArrayClasse<T>::AjouterParametre(TCustomParametre* AParametre) {
  // Answers the position used, or -1 when the storage cannot grow.
  return Ajouter(ParametreDe(AParametre)->GetValeur());
}

template <class T>
int32_t TArrayClasse<T>::RetirerParametre(TCustomParametre* AParametre, int32_t ANombre) {
  // ANombre -1 removes every occurrence; the answer is the number removed.
  return Retirer(ParametreDe(AParametre)->GetValeur(), ANombre);
}

template <class T>
bool TArrayClasse<T>::RechercherParametre(TCustomParametre* AParametre, int32_t AMode, bool AVersLaFin,
                                          int32_t ADebut, int32_t& APosition, TObject* AParam) {
  // APosition receives the position found or, when absent, the insertion point or the bound, as
  // Rechercher describes.
  return Rechercher(ParametreDe(AParametre)->GetValeur(), AMode, AVersLaFin, ADebut, APosition, AParam);
}

// --- The array of strings -------------------------------------------------------------------------

template class TArrayClasse<QString>;

// The explicit instantiation just above holds the QString array code that the header's extern
// template declaration keeps other files from generating.
ORB_DEFINIR_CLASSE(TArrayOfString, TArrayClasse<QString>, &ConstruireObjet<TArrayOfString>)
