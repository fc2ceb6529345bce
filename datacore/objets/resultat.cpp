/*
 * Implements the result tree and the exceptions that carry it. A TResultat keeps its sub-results
 * in FResultats, walks them depth first for GetTousResultats and FormaterResultat, and writes them
 * as a count followed by each object. Errors and table-operation results override only the message
 * or the cancellation test, or append one string after the inherited part, so each Deserialiser
 * calls its base first, in the order Serialiser wrote. EResultat holds a result, takes its message
 * from it and serialises it after its own part. The process-wide debug reader only lengthens the
 * messages of index-refused results.
 */
#include "resultat.h"

#include "formatteur.h"

#include <atomic>

namespace {
// Holds the installed reader as an atomic pointer, so installing it on one thread and reading it
// on another needs no lock; nullptr means no reader, and the option is then off.
std::atomic<TypeLectureOptionDebug> GLectureOptionDebug{nullptr};
}

void DefinirLectureOptionDebug(TypeLectureOptionDebug ALecture) { GLectureOptionDebug.store(ALecture); }

bool OptionDebugActive() {
  TypeLectureOptionDebug lecture = GLectureOptionDebug.load();
  // A missing reader answers false without any call; otherwise the option is what the reader
  // answers at this moment, so messages computed before and after a change can differ.
  return lecture && lecture();
}

// --- Descriptors ----------------------------------------------------------------------------------

ORB_DEFINIR_CLASSE(TResultat, TObjetSerialisable, &ConstruireObjet<TResultat>)
ORB_DEFINIR_CLASSE(TErreur_, TResultat, &ConstruireObjet<TErreur_>)
ORB_DEFINIR_CLASSE(TErreur, TErreur_, &ConstruireErreur<TErreur>)
ORB_DEFINIR_CLASSE(TErreurAnnulation, TErreur, &ConstruireErreur<TErreurAnnulation>)
ORB_DEFINIR_CLASSE(TResultatBase, TErreur_, &ConstruireObjet<TResultatBase>)
ORB_DEFINIR_CLASSE(TResultatBaseOperationTable, TResultatBase, &ConstruireObjet<TResultatBaseOperationTable>)
ORB_DEFINIR_CLASSE(TResultatBaseArticleInexistant, TResultatBaseOperationTable,
                   &ConstruireObjet<TResultatBaseArticleInexistant>)
ORB_DEFINIR_CLASSE(TResultatBaseInfosIndex, TResultatBaseOperationTable, &ConstruireObjet<TResultatBaseInfosIndex>)
ORB_DEFINIR_CLASSE(TResultatBaseCreationImpossible, TResultatBaseInfosIndex,
                   &ConstruireObjet<TResultatBaseCreationImpossible>)
ORB_DEFINIR_CLASSE(TResultatBaseModificationImpossible, TResultatBaseInfosIndex,
                   &ConstruireObjet<TResultatBaseModificationImpossible>)
ORB_DEFINIR_CLASSE(TResultatBaseSuppressionImpossible, TResultatBaseOperationTable,
                   &ConstruireObjet<TResultatBaseSuppressionImpossible>)
ORB_DEFINIR_CLASSE(TResultatBaseArticleParDefaut, TResultatBaseOperationTable,
                   &ConstruireObjet<TResultatBaseArticleParDefaut>)

const TDescripteurClasse EResultat::DescripteurClasse{"EResultat", &EExceptionSerialisable::DescripteurClasse,
                                                      &ConstruireEResultat<EResultat>, &EResultat::DeclarerInstanciateurs,
                                                      nullptr};
// Each exception below is built through ConstruireEResultat with a nil result, so a freshly made
// one has an empty message until Deserialiser or AjouterResultatParent sets it.
#define ORB_DEFINIR_CLASSE_ERESULTAT(T, Parent) ORB_DEFINIR_CLASSE(T, Parent, &ConstruireEResultat<T>)
ORB_DEFINIR_CLASSE_ERESULTAT(EResultatAnnulation, EResultat)
ORB_DEFINIR_CLASSE_ERESULTAT(EExceptionNet, EResultat)
ORB_DEFINIR_CLASSE_ERESULTAT(EExceptionDeserializationNetDonnee, EExceptionNet)
ORB_DEFINIR_CLASSE_ERESULTAT(EExceptionLectureStream, EExceptionNet)
ORB_DEFINIR_CLASSE_ERESULTAT(EExceptionLectureFichier, EExceptionNet)
ORB_DEFINIR_CLASSE_ERESULTAT(EExceptionFormatFichierInconnu, EExceptionNet)
ORB_DEFINIR_CLASSE_ERESULTAT(EExceptionFichierManquant, EExceptionNet)
ORB_DEFINIR_CLASSE_ERESULTAT(EExceptionLectureCommandesSurConversion, EExceptionNet)
ORB_DEFINIR_CLASSE_ERESULTAT(EExceptionAbandonLecture, EExceptionNet)
ORB_DEFINIR_CLASSE_ERESULTAT(EExceptionSerializationNetDonnee, EExceptionNet)
ORB_DEFINIR_CLASSE_ERESULTAT(EExceptionEcritureFichier, EExceptionNet)
ORB_DEFINIR_CLASSE_ERESULTAT(EExceptionEcritureFichierPhysique, EExceptionEcritureFichier)
ORB_DEFINIR_CLASSE_ERESULTAT(EExceptionEcritureCommande, EExceptionNet)
ORB_DEFINIR_CLASSE_ERESULTAT(EExceptionSerialisationArticle, EExceptionNet)
ORB_DEFINIR_CLASSE_ERESULTAT(EExceptionDeserialisationArticle, EExceptionNet)
ORB_DEFINIR_CLASSE_ERESULTAT(EExceptionVerrouillageFichier, EExceptionNet)
ORB_DEFINIR_CLASSE_ERESULTAT(EExceptionControlePostLecture, EExceptionNet)
ORB_DEFINIR_CLASSE_ERESULTAT(EExceptionArretServeurNecessaire, EExceptionNet)

// --- TResultat ------------------------------------------------------------------------------------

TResultat::TResultat(bool) : TObjetSerialisable(true) {}

// A plain result has no message and is neither an error nor a cancellation; subclasses override
// these three.
QString TResultat::GetMessage() { return QString(); }
bool TResultat::EstErreur() { return false; }
bool TResultat::EstAnnulation() { return false; }

// Pre-order walk: for children A (holding A1) and B, the answer is A, A1, B; the recursion goes
// through the interface, so each child's own override is used.
TTableauResultats TResultat::GetTousResultats() {
  TTableauResultats tous;
  for (const TRef<IResultat>& r : FResultats) {
    tous.push_back(r);
    TTableauResultats descendants = r->GetTousResultats();
    tous.insert(tous.end(), descendants.begin(), descendants.end());
  }
  return tous;
}

// Takes a counted reference to itself before throwing, so the exception keeps the result alive;
// the virtual cancellation test means, for instance, a creation refused by a named index raises
// EResultatAnnulation.
void TResultat::Lever() {
  TRef<IResultat> moi(static_cast<IResultat*>(this));
  if (EstAnnulation()) throw EResultatAnnulation(moi);
  throw EResultat(moi);
}

void TResultat::AjouterResultat(IResultat* AResultat) {
  // Null is ignored, but duplicates are not checked, so adding the same result twice lists it
  // twice.
  if (AResultat) FResultats.emplace_back(AResultat);
}

void TResultat::AjouterA(IResultat* AParent) {
  // Goes through the parent's AjouterResultat, so a parent that overrides it sees the addition.
  if (AParent) AParent->AjouterResultat(static_cast<IResultat*>(this));
}

void TResultat::Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  TObjetSerialisable::Serialiser(AFormatter, AFormat);
  // The count is written as a 32-bit integer before the items; Deserialiser reads it back first.
  AFormatter->WriteLongint(int32_t(FResultats.size()));
  for (const TRef<IResultat>& r : FResultats) AFormatter->EcrireInterface(r.get(), AFormat);
}

void TResultat::Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  TObjetSerialisable::Deserialiser(AFormatter, AFormat);
  int32_t nombre = 0;
  // A failed read, a zero or a negative count leaves FResultats as it was; sub-results read are
  // appended after any already held, never substituted.
  if (AFormatter->ReadLongint(nombre) < 0 || nombre <= 0) return;
  // Nothing is reserved from the count; a count beyond what the stream holds fails on the first
  // missing sub-result, strict or not.
  for (int32_t i = 0; i < nombre; ++i) {
    // Items are read with TResultat's descriptor as the expected class; an object that does not
    // support IResultat is skipped and the loop goes on to the next.
    TRef<IInterface> objet = AFormatter->LireInterface(AFormat, &TResultat::DescripteurClasse);
    if (TRef<IResultat> r = Supports<IResultat>(objet)) FResultats.push_back(r);
  }
}

// --- Errors ---------------------------------------------------------------------------------------

bool TErreur_::EstErreur() { return true; }

void TErreur_::AjouterAErreurParent(TRef<IErreur>& AErreurParent, const QString& ATexte) {
  // A nil parent is first created as a plain TErreur with ATexte; the text is unused when a parent
  // already exists.
  if (!AErreurParent) AErreurParent = CreerErreur(ATexte);
  AErreurParent->AjouterResultat(static_cast<IErreur*>(this));
}

void TErreur::Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  // The message follows the result part, so Deserialiser must read it after
  // TErreur_::Deserialiser.
  TErreur_::Serialiser(AFormatter, AFormat);
  AFormatter->WriteString(FMessage);
}

void TErreur::Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  TErreur_::Deserialiser(AFormatter, AFormat);
  QString message;
  // A failed read keeps the message already held, such as the empty one given by ConstruireErreur.
  if (AFormatter->ReadString(message) >= 0) FMessage = message;
}

TRef<IErreur> CreerErreur(const QString& AMessage) {
  // The static_cast picks the IErreur base of an object that has several interface bases.
  return TRef<IErreur>(static_cast<IErreur*>(Creer<TErreur>(AMessage)));
}

TRef<IErreur> CreerErreurAnnulation(const QString& AMessage) {
  return TRef<IErreur>(static_cast<IErreur*>(Creer<TErreurAnnulation>(AMessage)));
}

// --- Results of table operations ------------------------------------------------------------------

QString TResultatBaseOperationTable::NomTable() const {
  // Only the table pointer decides: a result made with a table but an empty name answers an empty
  // name, while one read from a stream, which has no table, answers the resource string.
  return FTable ? FNomTable : LireChaine(STableInconnueResultat);
}

QString TResultatBaseArticleInexistant::GetMessage() { return LireChaine(SArticleInexistant); }

void TResultatBaseInfosIndex::Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  TResultatBaseOperationTable::Serialiser(AFormatter, AFormat);
  AFormatter->WriteString(FInfosIndex);
}

void TResultatBaseInfosIndex::Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  TResultatBaseOperationTable::Deserialiser(AFormatter, AFormat);
  QString infos;
  // As for TErreur, a failed read keeps the index description already held.
  if (AFormatter->ReadString(infos) >= 0) FInfosIndex = infos;
}

QString TResultatBaseInfosIndex::MessageAvecInfosIndex(const QString& ATexte) {
  // Infos are appended only when non-empty and with the debug option on; for instance, infos "CLE"
  // on table "CLIENTS" turn "Modification impossible" into "Modification impossible: CLE
  // (CLIENTS)".
  if (FInfosIndex.isEmpty() || !OptionDebugActive()) return ATexte;
  return ATexte + Format(LireChaine(SInfosIndexResultat), FInfosIndex, NomTable());
}

// The text depends on the debug option at call time, not when the result was made.
QString TResultatBaseCreationImpossible::GetMessage() { return MessageAvecInfosIndex(LireChaine(SArticleExisteDeja)); }

QString TResultatBaseModificationImpossible::GetMessage() {
  return MessageAvecInfosIndex(LireChaine(SModificationImpossible));
}

// Deletion and default-article messages carry no index description, so they ignore the debug
// option.
QString TResultatBaseSuppressionImpossible::GetMessage() { return LireChaine(SSuppressionImpossible); }

QString TResultatBaseArticleParDefaut::GetMessage() { return LireChaine(SArticleParDefaut); }

// --- EResultat ------------------------------------------------------------------------------------

EResultat::EResultat(const TRef<IResultat>& AResultat)
    : EExceptionSerialisable(AResultat ? AResultat->GetMessage() : QString()), FResultat(AResultat) {}

// For carried R and new parent P, P gains R as a sub-result, then the exception carries P and
// takes its message; a nil P changes nothing.
void EResultat::AjouterResultatParent(const TRef<IResultat>& AResultat) {
  if (!AResultat) return;
  AResultat->AjouterResultat(FResultat.get());
  FResultat = AResultat;
  SetMessage(FResultat->GetMessage());
}

// Hands out the exception itself, whose _AddRef and _Release always answer 1, so the pointer is
// not counted; other interfaces go to the inherited lookup.
bool EResultat::ChercherInterface(const TGUID& AIID, void** AObjet) {
  if (AIID == IExceptionAvecResultat::IID) {
    *AObjet = static_cast<IExceptionAvecResultat*>(this);
    return true;
  }
  return EExceptionSerialisable::ChercherInterface(AIID, AObjet);
}

void EResultat::Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  EExceptionSerialisable::Serialiser(AFormatter, AFormat);
  // The result comes after the base part; Deserialiser reads it from the same place.
  AFormatter->EcrireInterface(FResultat.get(), AFormat);
}

void EResultat::Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  EExceptionSerialisable::Deserialiser(AFormatter, AFormat);
  TRef<IInterface> objet = AFormatter->LireInterface(AFormat, &TResultat::DescripteurClasse);
  FResultat = Supports<IResultat>(objet);
  // The message is reset from the result only when one was read; with nil, the message read by the
  // base part stays.
  if (FResultat) SetMessage(FResultat->GetMessage());
}

void EResultat::DeclarerInstanciateurs(TClasse AClasse, IMetaInfoClasse* AMetaInfo) {
  // Without meta info nothing is registered.
  if (!AMetaInfo) return;
  // The counted reference keeps the instanciateur alive while it is passed as a raw pointer.
  TRef<IAvecConteneur> instanciateur(Creer<TInstanciateurEResultat>(AClasse));
  AMetaInfo->AjouterExtension(IInstanciateur::IID, instanciateur.get());
}

TObject* TInstanciateurEResultat::Instancier() {
  // Answers nullptr when the class or its constructor is missing; false is the constructor's
  // Boolean, which ConstruireEResultat ignores.
  if (!FClasse || !FClasse->Constructeur) return nullptr;
  return FClasse->Constructeur(false);
}

// Same pattern as EResultat::ChercherInterface, answering IArretServeurNecessaire before the
// inherited lookup, which still reaches IExceptionAvecResultat.
bool EExceptionArretServeurNecessaire::ChercherInterface(const TGUID& AIID, void** AObjet) {
  if (AIID == IArretServeurNecessaire::IID) {
    *AObjet = static_cast<IArretServeurNecessaire*>(this);
    return true;
  }
  return EExceptionNet::ChercherInterface(AIID, AObjet);
}

// --- Helpers --------------------------------------------------------------------------------------

namespace {
// Shared by the four helpers below: the error is created with ATexte only when AErreur is nil,
// then the result is appended; callers have already rejected a nil result.
void Rattacher(IResultat* AResultat, TRef<IErreur>& AErreur, const QString& ATexte) {
  if (!AErreur) AErreur = CreerErreur(ATexte);
  AErreur->AjouterResultat(AResultat);
}
}  // namespace

void AjouterAErreur(IInterface* AResultat, TRef<IErreur>& AErreur, const QString& ATexte) {
  if (!AResultat) return;
  // Unlike the IResultat forms, the argument is first converted with As, so an object without
  // IResultat never reaches Rattacher.
  TRef<IResultat> resultat = As<IResultat>(AResultat);
  Rattacher(resultat.get(), AErreur, ATexte);
}

void AjouterAErreurFmt(IInterface* AResultat, TRef<IErreur>& AErreur, const QString& AFormat,
                       std::initializer_list<TVarRec> AArguments) {
  if (!AResultat) return;
  TRef<IResultat> resultat = As<IResultat>(AResultat);
  // The format runs only when the error will be created; with AErreur already set an empty text is
  // passed, and Rattacher never uses it.
  Rattacher(resultat.get(), AErreur, AErreur ? QString() : FormatListe(AFormat, AArguments));
}

void AjouterResultatAErreur(IResultat* AResultat, TRef<IErreur>& AErreur, const QString& ATexte) {
  if (!AResultat) return;
  Rattacher(AResultat, AErreur, ATexte);
}

void AjouterResultatAErreurFmt(IResultat* AResultat, TRef<IErreur>& AErreur, const QString& AFormat,
                               std::initializer_list<TVarRec> AArguments) {
  if (!AResultat) return;
  Rattacher(AResultat, AErreur, AErreur ? QString() : FormatListe(AFormat, AArguments));
}

QString FormaterResultat(IResultat* AResultat) {
  if (!AResultat) return QString();
  QString texte = AResultat->GetMessage();
  const TTableauResultats tous = AResultat->GetTousResultats();
  // Without descendants only the message is answered, with no heading.
  if (tous.empty()) return texte;
  texte += QStringLiteral("\r\n\r\n") + LireChaine(SDetailResultat) + QStringLiteral("\r\n");
  // Every descendant, not only direct children, is listed flat in depth-first order: children A
  // (holding A1) give one line for A and one for A1.
  for (const TRef<IResultat>& r : tous) texte += QStringLiteral("\r\n") + r->GetMessage();
  return texte;
}

TRef<IErreur> ErreurDeException(const std::exception& AException) {
  // An exception whose carried result is already an error answers that same error; otherwise a new
  // error with the exception's message wraps the carried result, if any.
  if (const auto* resultat = dynamic_cast<const EResultat*>(&AException)) {
    // The const_cast is needed because GetResultat is not const.
    TRef<IResultat> porte = const_cast<EResultat*>(resultat)->GetResultat();
    if (TRef<IErreur> erreur = Supports<IErreur>(porte)) return erreur;
    TRef<IErreur> erreur = CreerErreur(resultat->Message());
    if (porte) erreur->AjouterResultat(porte.get());
    return erreur;
  }
  // Other framework exceptions give only their message; any other std::exception gives what() read
  // as UTF-8.
  if (const auto* exception = dynamic_cast<const Exception*>(&AException)) return CreerErreur(exception->Message());
  return CreerErreur(QString::fromUtf8(AException.what()));
}
