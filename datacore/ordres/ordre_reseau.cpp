/*
 * Implements the request and response formats, the three behaviours and the network orders.
 * Executer picks a behaviour (the given one, else the interlocutor's), lets ComportementAdmis
 * refuse it and sets FSynchroneMaintenant for the run. It then runs ExecuterLocalement or hands
 * the order to the behaviour's Traiter, which for the remote behaviours reaches the interlocutor's
 * IComportementSynchrone or IComportementAsynchrone. The formats dispatch to the order's request
 * or response pair, which writes the object header and then the parameters that
 * AccepterParametreRequete or AccepterParametreReponse let through. Both peers must therefore
 * agree on which positions each class accepts.
 */
#include "ordre_reseau.h"

#include "exceptions.h"
#include "format.h"

// ---------------------------------------------------------------------------------------------
// Formats

const TDescripteurClasse ClasseTFSModeRequete{"TFSModeRequete", &ClasseTFSComplet, nullptr, nullptr, nullptr};
const TDescripteurClasse ClasseTFSModeReponse{"TFSModeReponse", &ClasseTFSComplet, nullptr, nullptr, nullptr};

// A function-local static gives one constant instance, built on first use; its address is what
// callers hold as the class reference.
TypeClasseFormatSerialisation TFSModeRequete::Classe() {
  static const TFSModeRequete instance;
  return &instance;
}

TClasse TFSModeRequete::ClasseFormat() const { return &ClasseTFSModeRequete; }

// An object with neither IFSModeRequete nor IFSComplet writes nothing. Passing this format down
// keeps nested orders in their request form.
void TFSModeRequete::Serialiser(IInterface* AObjet, IFormatter* AFormatter) const {
  if (TRef<IFSModeRequete> mode = Supports<IFSModeRequete>(AObjet))
    mode->SerialiserRequete(AFormatter, this);
  else if (TRef<IFSComplet> complet = Supports<IFSComplet>(AObjet))
    complet->Serialiser(AFormatter, this);
}

// Must take the same branch as Serialiser for the same object, or the reader falls out of step
// with the bytes.
void TFSModeRequete::Deserialiser(IInterface* AObjet, IFormatter* AFormatter) const {
  if (TRef<IFSModeRequete> mode = Supports<IFSModeRequete>(AObjet))
    mode->DeserialiserRequete(AFormatter, this);
  else if (TRef<IFSComplet> complet = Supports<IFSComplet>(AObjet))
    complet->Deserialiser(AFormatter, this);
}

TypeClasseFormatSerialisation TFSModeReponse::Classe() {
  static const TFSModeReponse instance;
  return &instance;
}

TClasse TFSModeReponse::ClasseFormat() const { return &ClasseTFSModeReponse; }

// Same dispatch as the request format, with the response pair of IFSModeReponse.
void TFSModeReponse::Serialiser(IInterface* AObjet, IFormatter* AFormatter) const {
  if (TRef<IFSModeReponse> mode = Supports<IFSModeReponse>(AObjet))
    mode->SerialiserReponse(AFormatter, this);
  else if (TRef<IFSComplet> complet = Supports<IFSComplet>(AObjet))
    complet->Serialiser(AFormatter, this);
}

void TFSModeReponse::Deserialiser(IInterface* AObjet, IFormatter* AFormatter) const {
  if (TRef<IFSModeReponse> mode = Supports<IFSModeReponse>(AObjet))
    mode->DeserialiserReponse(AFormatter, this);
  else if (TRef<IFSComplet> complet = Supports<IFSComplet>(AObjet))
    complet->Deserialiser(AFormatter, this);
}

// ---------------------------------------------------------------------------------------------
// Behaviours

namespace {
TRef<IResultat> ErreurResultat(const QString& AMessage) { return TRef<IResultat>(CreerErreur(AMessage)); }

// The remote behaviours: the interlocutor's implementation of I, else the error naming ANom.
template <class I>
void TraiterADistance(const char* ANom, TObjetSerialisable* AOrdre, IInterlocuteur* AInterlocuteur,
                      uint8_t AOptionsEnvoi, TRef<IResultat>& AResultat) {
  // Without an interlocutor nothing is sent and no error is given: the result is simply cleared.
  if (!AInterlocuteur) {
    AResultat = nullptr;
    return;
  }
  // Both the interlocutor's interface and a TOrdreReseau are needed, because ExecuterOrdre takes
  // the order type. If either is missing, the error names the behaviour class, for example
  // "TComportementSynchrone".
  TRef<I> comportement = Supports<I>(AInterlocuteur);
  auto* ordre = dynamic_cast<TOrdreReseau*>(AOrdre);
  if (!comportement || !ordre) {
    AResultat = ErreurResultat(Format(LireChaine(SComportementNonImplemente_S), QString::fromUtf8(ANom)));
    return;
  }
  comportement->ExecuterOrdre(ordre, AOptionsEnvoi, AResultat);
}
}  // namespace

// Executer and SynchronePour compare behaviours by pointer, so each behaviour must only ever be
// handed around through its Classe instance.
TypeComportement TComportementLocal::Classe() {
  static const TComportementLocal instance;
  return &instance;
}

// The interlocutor and the send options are ignored. A non-order gets an error naming its class,
// or "nil" for a null object.
void TComportementLocal::Traiter(TObjetSerialisable* AOrdre, IInterlocuteur*, uint8_t, TRef<IResultat>& AResultat) const {
  if (auto* ordre = dynamic_cast<TOrdreReseau*>(AOrdre)) {
    ordre->ExecuterLocalement(AResultat);
    return;
  }
  const QString nom = AOrdre ? AOrdre->ClassType()->NomClasse() : QStringLiteral("nil");
  AResultat = ErreurResultat(Format(LireChaine(SObjetPasOrdreReseau_S), nom));
}

TypeComportement TComportementSynchrone::Classe() {
  static const TComportementSynchrone instance;
  return &instance;
}

void TComportementSynchrone::Traiter(TObjetSerialisable* AOrdre, IInterlocuteur* AInterlocuteur, uint8_t AOptionsEnvoi,
                                     TRef<IResultat>& AResultat) const {
  TraiterADistance<IComportementSynchrone>(NomClasse(), AOrdre, AInterlocuteur, AOptionsEnvoi, AResultat);
}

TypeComportement TComportementAsynchrone::Classe() {
  static const TComportementAsynchrone instance;
  return &instance;
}

void TComportementAsynchrone::Traiter(TObjetSerialisable* AOrdre, IInterlocuteur* AInterlocuteur, uint8_t AOptionsEnvoi,
                                      TRef<IResultat>& AResultat) const {
  TraiterADistance<IComportementAsynchrone>(NomClasse(), AOrdre, AInterlocuteur, AOptionsEnvoi, AResultat);
}

// ---------------------------------------------------------------------------------------------
// Orders

const TDescripteurClasse TOrdreReseau::DescripteurClasse{"TOrdreReseau", &TSerializable::DescripteurClasse, nullptr,
                                                         &TOrdreReseau::DeclarerInstanciateurs,
                                                         &DeclarerMetaInfoClasseSerializable<TOrdreReseau>};

// FToujoursSynchrone keeps its default of true here; only the interlocutor constructor of
// TCommandeReseau changes it.
TOrdreReseau::TOrdreReseau(bool ALibererAZero) : TSerializable(ALibererAZero) {}

TOrdreReseau::TOrdreReseau(IInterlocuteur* AInterlocuteur) : TSerializable(false), FInterlocuteur(AInterlocuteur) {}

void TOrdreReseau::DeclarerInstanciateurs(TClasse AClasse, IMetaInfoClasse* AMetaInfo) {
  if (!AMetaInfo) return;
  // Each factory is built for AClasse and handed to the meta info as an extension under its
  // interface IID.
  TRef<IAvecConteneur> instanciateur(Creer<TInstanciateurOrdreReseau>(AClasse));
  AMetaInfo->AjouterExtension(IInstanciateur::IID, instanciateur.get());
  // Read as an interface, an order frees itself with its last reference.
  instanciateur = Creer<TInstanciateurObjetSerialisable>(AClasse);
  AMetaInfo->AjouterExtension(IInstanciateurObjetSerialisable::IID, instanciateur.get());
}

// Nil for a missing class or a class without a virtual constructor. The false argument makes the
// caller responsible for freeing the instance.
TObject* TInstanciateurOrdreReseau::Instancier() {
  if (!FClasse || !FClasse->Constructeur) return nullptr;
  return FClasse->Constructeur(false);
}

void TLibererOrdre::operator()(TOrdreReseau* AOrdre) const {
  // Goes through Liberer rather than delete, and tolerates nil so an empty TOrdrePossede can be
  // destroyed.
  if (AOrdre) AOrdre->Liberer();
}

// For an order with parameters 0 to 2, the request carries 1 and 2 and the response carries 0
// (ResultatTraiter) alone.
bool TOrdreReseau::AccepterParametreRequete(int32_t APosition, TypeClasseFormatSerialisation&) { return APosition != 0; }

bool TOrdreReseau::AccepterParametreReponse(int32_t APosition, TypeClasseFormatSerialisation&) { return APosition == 0; }

// The header, then the flag, then the parameters; DeserialiserRequete reads them in this order.
// The format is copied for each position, so an override that changes it for one parameter does
// not affect the next.
void TOrdreReseau::SerialiserRequete(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) {
  TObjetSerialisable::Serialiser(AFormateur, AFormat);
  AFormateur->WriteBoolean(FSynchroneMaintenant);
  const int32_t nombre = NombreParametres();
  for (int32_t i = 0; i < nombre; ++i) {
    TypeClasseFormatSerialisation format = AFormat;
    if (AccepterParametreRequete(i, format)) SerialiserObjet(format, Parametres()[std::size_t(i)].get(), AFormateur);
  }
}

void TOrdreReseau::DeserialiserRequete(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) {
  TObjetSerialisable::Deserialiser(AFormateur, AFormat);
  bool synchrone = false;
  // A negative return from ReadBoolean leaves FSynchroneMaintenant as it was.
  if (AFormateur->ReadBoolean(synchrone) >= 0) FSynchroneMaintenant = synchrone;
  const int32_t nombre = NombreParametres();
  for (int32_t i = 0; i < nombre; ++i) {
    TypeClasseFormatSerialisation format = AFormat;
    if (AccepterParametreRequete(i, format)) DeserialiserObjet(format, Parametres()[std::size_t(i)].get(), AFormateur);
  }
}

// No flag here, so DeserialiserReponse reads the parameters directly after the header.
void TOrdreReseau::SerialiserReponse(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) {
  TObjetSerialisable::Serialiser(AFormateur, AFormat);
  const int32_t nombre = NombreParametres();
  for (int32_t i = 0; i < nombre; ++i) {
    TypeClasseFormatSerialisation format = AFormat;
    if (AccepterParametreReponse(i, format)) SerialiserObjet(format, Parametres()[std::size_t(i)].get(), AFormateur);
  }
}

void TOrdreReseau::DeserialiserReponse(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) {
  TObjetSerialisable::Deserialiser(AFormateur, AFormat);
  const int32_t nombre = NombreParametres();
  for (int32_t i = 0; i < nombre; ++i) {
    TypeClasseFormatSerialisation format = AFormat;
    if (AccepterParametreReponse(i, format)) DeserialiserObjet(format, Parametres()[std::size_t(i)].get(), AFormateur);
  }
}

// A TOrdreReseau (FToujoursSynchrone true) is synchronous under any behaviour. A command made with
// an interlocutor is synchronous only under TComportementSynchrone, so under
// TComportementAsynchrone it gives false.
bool TOrdreReseau::SynchronePour(TypeComportement AClasseComportement) const {
  return FToujoursSynchrone || AClasseComportement == TComportementSynchrone::Classe();
}

bool TOrdreReseau::ComportementAdmis(TypeComportement, TRef<IResultat>&) const { return true; }

void TOrdreReseau::Executer(TypeComportement AClasseComportement, uint8_t AOptionsEnvoi, TRef<IResultat>& AResultat) {
  TypeComportement comportement = AClasseComportement;
  // An explicit behaviour wins over the interlocutor's default behaviour.
  if (!comportement && FInterlocuteur) comportement = FInterlocuteur->GetDonnee();
  if (!comportement) {
    AResultat = nullptr;
    return;
  }
  TRef<IResultat> refus;
  // ComportementAdmis is consulted only once a behaviour is known; its refusal result becomes the
  // caller's result.
  if (!ComportementAdmis(comportement, refus)) {
    AResultat = refus;
    return;
  }
  // The destructor puts the flag back on return or on an exception. Any serialisation of the
  // request during the run writes the value set for this run.
  struct TRestauration {
    bool& Drapeau;
    bool Ancien;
    ~TRestauration() { Drapeau = Ancien; }
  } restauration{FSynchroneMaintenant, FSynchroneMaintenant};
  FSynchroneMaintenant = SynchronePour(comportement);
  // The local behaviour is recognised by identity and calls the virtual ExecuterLocalement
  // directly, so subclass overrides take effect.
  if (comportement == TComportementLocal::Classe())
    ExecuterLocalement(AResultat);
  else
    comportement->Traiter(this, FInterlocuteur.get(), AOptionsEnvoi, AResultat);
}

void TOrdreReseau::ExecuterLocalement(TRef<IResultat>& AResultat) {
  AvantExecution();
  // If Traiter raises, ResultatTraiter is not updated and ApresExecution does not run.
  Traiter(AResultat);
  SetResultatTraiter(AResultat.get());
  ApresExecution();
}

// Nil when parameter 0 does not support IResultat.
TRef<IResultat> TOrdreReseau::GetResultatTraiter() { return Supports<IResultat>(GetParametreInterface(0)); }

void TOrdreReseau::SetResultatTraiter(IResultat* AResultat) {
  SetParametreInterface(0, TRef<IInterface>(static_cast<IInterface*>(AResultat)));
}

// --- Commands -------------------------------------------------------------------------------------

ORB_DEFINIR_SERIALIZABLE(TCommandeReseau, TOrdreReseau, nullptr)

TCommandeReseau::TCommandeReseau(IInterlocuteur* AInterlocuteur) : TOrdreReseau(AInterlocuteur) {
  // Only this constructor clears the flag; an order built by the bool constructor stays always
  // synchronous.
  FToujoursSynchrone = false;
}

// --- The connection number --------------------------------------------------------------------------

ORB_DEFINIR_SERIALIZABLE(TOrdreIdentifiantConnexion, TCommandeReseau, &ConstruireObjet<TOrdreIdentifiantConnexion>)

uint32_t TOrdreIdentifiantConnexion::GetIdentifiantConnexion() { return GetParametreCardinal(1); }

void TOrdreIdentifiantConnexion::SetIdentifiantConnexion(uint32_t AValeur) { SetParametreCardinal(1, AValeur); }

// The number comes from the connection the received order came from. It is stored at position 1,
// which the response carries back with the result.
void TOrdreIdentifiantConnexion::Traiter(TRef<IResultat>& AResultat) {
  AResultat = nullptr;
  SetIdentifiantConnexion(IdentifiantConnexionOrigine());
}

bool TOrdreIdentifiantConnexion::AccepterParametreRequete(int32_t APosition, TypeClasseFormatSerialisation&) {
  // This class's request carries no parameter after the synchronous-now flag.
  return APosition != 0 && APosition != 1;
}

bool TOrdreIdentifiantConnexion::AccepterParametreReponse(int32_t APosition, TypeClasseFormatSerialisation&) {
  return APosition == 0 || APosition == 1;
}

uint32_t TOrdreIdentifiantConnexion::DemanderIdentifiantConnexion(IInterlocuteur* AInterlocuteur) {
  // Owned through TLibererOrdre and freed when the function returns. The answer is read from
  // parameter 1 after Executer returns; the IResultat is not inspected.
  auto ordre = CreerOrdre<TOrdreIdentifiantConnexion>(AInterlocuteur);
  TRef<IResultat> resultat;
  ordre->Executer(TComportementSynchrone::Classe(), 0, resultat);
  return ordre->GetIdentifiantConnexion();
}

// --- The exception order ------------------------------------------------------------------------

ORB_DEFINIR_SERIALIZABLE(TOrdreDeclencherException, TCommandeReseau, &ConstruireObjet<TOrdreDeclencherException>)

TOrdreDeclencherException::TOrdreDeclencherException(const std::exception& AException, IInterlocuteur* AInterlocuteur)
    : TCommandeReseau(AInterlocuteur) {
  // A serialisable exception is cloned with its class. A library Exception keeps only its message,
  // and any other std::exception keeps the text of what().
  if (const auto* serialisable = dynamic_cast<const EExceptionSerialisable*>(&AException))
    FException.reset(serialisable->Cloner());
  else if (const auto* exception = dynamic_cast<const Exception*>(&AException))
    FException = std::make_unique<EExceptionSerialisable>(exception->Message());
  else
    FException = std::make_unique<EExceptionSerialisable>(QString::fromUtf8(AException.what()));
}

void TOrdreDeclencherException::Declencher(TRef<IResultat>& AResultat) {
  AResultat = nullptr;
  // An order read without an exception raises a generic description instead.
  if (!FException) throw EExceptionSerialisable(LireChaine(SExceptionSansDescription));
  FException->Lever();
  // (Lever always raises.)
  throw EExceptionSerialisable(FException->Message());
}

void TOrdreDeclencherException::Traiter(TRef<IResultat>& AResultat) { Declencher(AResultat); }

// The override skips AvantExecution, ApresExecution and the storing of ResultatTraiter, since
// Declencher always raises.
void TOrdreDeclencherException::ExecuterLocalement(TRef<IResultat>& AResultat) { Declencher(AResultat); }

void TOrdreDeclencherException::LireException(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) {
  TObject* objet = AFormateur->LireObjet(AFormat, &EExceptionSerialisable::DescripteurClasse);
  auto* exception = dynamic_cast<EExceptionSerialisable*>(objet);
  // An object of another class is freed and leaves FException nil, as does a nil read. reset frees
  // any exception held before.
  if (objet && !exception) {
    LibererInstance(objet);
    objet = nullptr;
  }
  FException.reset(exception);
}

void TOrdreDeclencherException::SerialiserRequete(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) {
  TCommandeReseau::SerialiserRequete(AFormateur, AFormat);
  // The exception follows the order's own fields; DeserialiserRequete reads it at the same place
  // through LireException.
  AFormateur->EcrireObjet(FException.get(), AFormat);
}

void TOrdreDeclencherException::DeserialiserRequete(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) {
  TCommandeReseau::DeserialiserRequete(AFormateur, AFormat);
  LireException(AFormateur, AFormat);
}

void TOrdreDeclencherException::SerialiserReponse(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) {
  TCommandeReseau::SerialiserReponse(AFormateur, AFormat);
  // As in the request, the exception comes after the accepted response parameters.
  AFormateur->EcrireObjet(FException.get(), AFormat);
}

void TOrdreDeclencherException::DeserialiserReponse(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) {
  TCommandeReseau::DeserialiserReponse(AFormateur, AFormat);
  LireException(AFormateur, AFormat);
}

bool DoitArreterServeur(const std::exception& AException) {
  const auto* serialisable = dynamic_cast<const EExceptionSerialisable*>(&AException);
  // Non-serialisable exceptions and those marked remote never stop the server.
  if (!serialisable || serialisable->EstDistante()) return false;
  void* arret = nullptr;
  auto* avecInterface = const_cast<EExceptionSerialisable*>(serialisable);
  // True only when the query succeeds and hands back a non-nil interface.
  if (avecInterface->QueryInterface(IArretServeurNecessaire::IID, &arret) != S_OK) return false;
  return arret != nullptr;
}
