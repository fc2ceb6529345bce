#pragma once
// Results and errors. An operation that reports more than success or failure answers a result: a
// tree that can be accumulated, shown, stored, sent to a peer and raised. An error is a result with
// a message; a cancellation is a result that asks to stop without any message. EResultat carries a
// result through the exception mechanism and, being serialisable, through the network.

#include "chaines_ressources.h"
#include "format.h"
#include "objet_serialisable.h"

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

class IResultat;
using TTableauResultats = std::vector<TRef<IResultat>>;

class IResultat : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{AC15BF1D-9D54-4066-8558-52E28EF62EC8}");
  virtual QString GetMessage() = 0;
  virtual bool EstErreur() = 0;
  virtual bool EstAnnulation() = 0;
  virtual int32_t NombreResultats() = 0;
  virtual TTableauResultats GetResultats() = 0;
  // Every descendant, depth first: each sub-result followed by its own descendants.
  virtual TTableauResultats GetTousResultats() = 0;
  // Raises the result as an exception (EResultatAnnulation for a cancellation, else EResultat).
  [[noreturn]] virtual void Lever() = 0;
  // Appends a sub-result; nil is ignored.
  virtual void AjouterResultat(IResultat* AResultat) = 0;
  // Appends this result to the parent; a nil parent is ignored.
  virtual void AjouterA(IResultat* AParent) = 0;

 protected:
  ~IResultat() = default;
};

class IErreur : public IResultat {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{7EDE7C0D-59E9-48A2-9F86-DB5750D81117}");
  // Appends this error to AErreurParent, which becomes a new TErreur with the text when nil.
  virtual void AjouterAErreurParent(TRef<IErreur>& AErreurParent, const QString& ATexte) = 0;

 protected:
  ~IErreur() = default;
};

class IExceptionAvecResultat : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{C275F90D-68F5-418E-82DF-A3280560C496}");
  virtual TRef<IResultat> GetResultat() = 0;

 protected:
  ~IExceptionAvecResultat() = default;
};

// Marker: the result of an operation on an article that does not exist.
class IBaseArticleInexistant : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{9FB55C4A-5A37-429F-B84B-40BDEACD8CC8}");

 protected:
  ~IBaseArticleInexistant() = default;
};

// Marker: a failure after which the server must stop.
class IArretServeurNecessaire : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{511D0675-E0BC-4961-9430-12E78C7B8C2E}");

 protected:
  ~IArretServeurNecessaire() = default;
};

ORB_CHAINE_RESSOURCE(SArticleInexistant, "Resultats", "SArticleInexistant", "Article Inexistant");
ORB_CHAINE_RESSOURCE(SArticleExisteDeja, "Resultats", "SArticleExisteDeja", "Cet article existe déjà");
ORB_CHAINE_RESSOURCE(SModificationImpossible, "Resultats", "SModificationImpossible", "Modification impossible");
ORB_CHAINE_RESSOURCE(SSuppressionImpossible, "Resultats", "SSuppressionImpossible", "Suppression impossible");
ORB_CHAINE_RESSOURCE(SArticleParDefaut, "Resultats", "SArticleParDefaut",
                     "Le traitement n'est pas autorisé sur un article par défaut");
ORB_CHAINE_RESSOURCE(SDetailResultat, "Resultats", "SDetailResultat", "Détail :");
ORB_CHAINE_RESSOURCE(SInfosIndexResultat, "Resultats", "SInfosIndexResultat", ": %s (%s)");
ORB_CHAINE_RESSOURCE(STableInconnueResultat, "Resultats", "STableInconnueResultat", "???");

// The library option "debug" (library options of the application framework), read when a
// message is computed. Its owner installs the reader; without one the option is off.
using TypeLectureOptionDebug = bool (*)();
void DefinirLectureOptionDebug(TypeLectureOptionDebug ALecture);
bool OptionDebugActive();

// ----------------------------------------------------------------------------------------------

class TResultat : public TObjetSerialisable, public IResultat {
  ORB_INTERFACES(TObjetSerialisable, IResultat)
  ORB_CLASSE(TResultat)
 public:
  // Results always free themselves at zero, whatever the Boolean says.
  explicit TResultat(bool ALibererAZero = true);

  QString GetMessage() override;
  bool EstErreur() override;
  bool EstAnnulation() override;
  int32_t NombreResultats() override { return int32_t(FResultats.size()); }
  TTableauResultats GetResultats() override { return FResultats; }
  TTableauResultats GetTousResultats() override;
  [[noreturn]] void Lever() override;
  void AjouterResultat(IResultat* AResultat) override;
  void AjouterA(IResultat* AParent) override;

  // The count of sub-results, then each as an object in the same format. Reading appends.
  void Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;

 protected:
  ~TResultat() override = default;

 private:
  TTableauResultats FResultats;
};

// A result that is an error.
class TErreur_ : public TResultat, public IErreur {
  ORB_INTERFACES(TResultat, IErreur)
  ORB_CLASSE(TErreur_)
 public:
  using TResultat::TResultat;

  QString GetMessage() override { return TResultat::GetMessage(); }
  bool EstErreur() override;
  bool EstAnnulation() override { return TResultat::EstAnnulation(); }
  int32_t NombreResultats() override { return TResultat::NombreResultats(); }
  TTableauResultats GetResultats() override { return TResultat::GetResultats(); }
  TTableauResultats GetTousResultats() override { return TResultat::GetTousResultats(); }
  [[noreturn]] void Lever() override { TResultat::Lever(); }
  void AjouterResultat(IResultat* AResultat) override { TResultat::AjouterResultat(AResultat); }
  void AjouterA(IResultat* AParent) override { TResultat::AjouterA(AParent); }
  void AjouterAErreurParent(TRef<IErreur>& AErreurParent, const QString& ATexte) override;

 protected:
  ~TErreur_() override = default;
};

class TErreur : public TErreur_ {
  ORB_CLASSE(TErreur)
 public:
  // (The virtual constructor of the class reference gives an empty message.)
  explicit TErreur(const QString& AMessage = QString()) : TErreur_(true), FMessage(AMessage) {}

  QString GetMessage() override { return FMessage; }
  // The result part, then the message.
  void Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;

 protected:
  ~TErreur() override = default;

 private:
  QString FMessage;
};

class TErreurAnnulation : public TErreur {
  ORB_CLASSE(TErreurAnnulation)
 public:
  using TErreur::TErreur;
  bool EstAnnulation() override { return true; }

 protected:
  ~TErreurAnnulation() override = default;
};

// The virtual constructor of the TErreur family given to their descriptors: an empty message.
template <class T>
TObject* ConstruireErreur(bool) {
  return Creer<T>(QString());
}

// Creates a result of class T (any of the TResultat family) and answers it as IResultat.
template <class T, class... A>
TRef<IResultat> CreerResultat(A&&... AArguments) {
  return TRef<IResultat>(static_cast<IResultat*>(static_cast<TResultat*>(Creer<T>(std::forward<A>(AArguments)...))));
}

// Creates a new error with its message (free at zero, answered counted).
TRef<IErreur> CreerErreur(const QString& AMessage);
TRef<IErreur> CreerErreurAnnulation(const QString& AMessage);
// The error an exception stands for: the error it carries; else a new error with its message,
// holding the result it carries if any.
TRef<IErreur> ErreurDeException(const std::exception& AException);

// --- Results of table operations -----------------------------------------------------------------

class TResultatBase : public TErreur_ {
  ORB_CLASSE(TResultatBase)
 public:
  using TErreur_::TErreur_;

 protected:
  ~TResultatBase() override = default;
};

// The table concerned is neither counted nor serialised; its name is kept when the result is made,
// so that the message never needs the table itself.
class TResultatBaseOperationTable : public TResultatBase {
  ORB_CLASSE(TResultatBaseOperationTable)
 public:
  explicit TResultatBaseOperationTable(bool ALibererAZero = true) : TResultatBase(ALibererAZero) {}
  TResultatBaseOperationTable(TObject* ATable, const QString& ANomTable)
      : TResultatBase(true), FTable(ATable), FNomTable(ANomTable) {}

  TObject* Table() const { return FTable; }
  // The table's name; "???" when the result has no table (for instance when read from a peer).
  QString NomTable() const;

 protected:
  ~TResultatBaseOperationTable() override = default;

 private:
  TObject* FTable = nullptr;
  QString FNomTable;
};

class TResultatBaseArticleInexistant : public TResultatBaseOperationTable, public IBaseArticleInexistant {
  ORB_INTERFACES(TResultatBaseOperationTable, IBaseArticleInexistant)
  ORB_CLASSE(TResultatBaseArticleInexistant)
 public:
  using TResultatBaseOperationTable::TResultatBaseOperationTable;
  QString GetMessage() override;

 protected:
  ~TResultatBaseArticleInexistant() override = default;
};

class TResultatBaseInfosIndex : public TResultatBaseOperationTable {
  ORB_CLASSE(TResultatBaseInfosIndex)
 public:
  explicit TResultatBaseInfosIndex(bool ALibererAZero = true) : TResultatBaseOperationTable(ALibererAZero) {}
  TResultatBaseInfosIndex(TObject* ATable, const QString& ANomTable, const QString& AInfosIndex = QString())
      : TResultatBaseOperationTable(ATable, ANomTable), FInfosIndex(AInfosIndex) {}

  const QString& InfosIndex() const { return FInfosIndex; }
  void SetInfosIndex(const QString& AValeur) { FInfosIndex = AValeur; }

  // The result part, then the index description.
  void Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;

 protected:
  ~TResultatBaseInfosIndex() override = default;
  // The text, followed in debug mode by the index description and the table name.
  QString MessageAvecInfosIndex(const QString& ATexte);

 private:
  QString FInfosIndex;
};

class TResultatBaseCreationImpossible : public TResultatBaseInfosIndex {
  ORB_CLASSE(TResultatBaseCreationImpossible)
 public:
  using TResultatBaseInfosIndex::TResultatBaseInfosIndex;
  QString GetMessage() override;
  // Refused by a named unique index: a cancellation.
  bool EstAnnulation() override { return !InfosIndex().isEmpty(); }

 protected:
  ~TResultatBaseCreationImpossible() override = default;
};

class TResultatBaseModificationImpossible : public TResultatBaseInfosIndex {
  ORB_CLASSE(TResultatBaseModificationImpossible)
 public:
  using TResultatBaseInfosIndex::TResultatBaseInfosIndex;
  QString GetMessage() override;
  bool EstAnnulation() override { return !InfosIndex().isEmpty(); }

 protected:
  ~TResultatBaseModificationImpossible() override = default;
};

class TResultatBaseSuppressionImpossible : public TResultatBaseOperationTable {
  ORB_CLASSE(TResultatBaseSuppressionImpossible)
 public:
  using TResultatBaseOperationTable::TResultatBaseOperationTable;
  QString GetMessage() override;

 protected:
  ~TResultatBaseSuppressionImpossible() override = default;
};

class TResultatBaseArticleParDefaut : public TResultatBaseOperationTable {
  ORB_CLASSE(TResultatBaseArticleParDefaut)
 public:
  using TResultatBaseOperationTable::TResultatBaseOperationTable;
  QString GetMessage() override;

 protected:
  ~TResultatBaseArticleParDefaut() override = default;
};

// --- Exceptions carrying a result -------------------------------------------------------------

class EResultat : public EExceptionSerialisable, public IExceptionAvecResultat {
  ORB_CLASSE_EXCEPTION(EResultat)
 public:
  // The virtual constructor: the message is the result's message (empty for nil).
  explicit EResultat(const TRef<IResultat>& AResultat);
  EResultat(const EResultat&) = default;
  EResultat& operator=(const EResultat&) = default;

  int32_t QueryInterface(const TGUID& AIID, void** AObjet) override {
    return EExceptionSerialisable::QueryInterface(AIID, AObjet);
  }
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }

  TRef<IResultat> GetResultat() override { return FResultat; }
  // Wraps the failure: the carried result becomes a sub-result of AResultat, which becomes the
  // carried result and gives the message.
  void AjouterResultatParent(const TRef<IResultat>& AResultat);

  // The message, then the carried result as an object ("NIL" for none).
  void Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;

  // Registers a TInstanciateurEResultat under IInstanciateur (and nothing else).
  static void DeclarerInstanciateurs(TClasse AClasse, IMetaInfoClasse* AMetaInfo);

 protected:
  bool ChercherInterface(const TGUID& AIID, void** AObjet) override;

 private:
  TRef<IResultat> FResultat;
};

// The virtual constructor of the EResultat family given to their descriptors: a nil result.
template <class T>
TObject* ConstruireEResultat(bool) {
  return new T(TRef<IResultat>());
}

class TInstanciateurEResultat : public TCustomInstanciateur {
 public:
  using TCustomInstanciateur::TCustomInstanciateur;
  // The class's virtual constructor with a nil result.
  TObject* Instancier() override;

 protected:
  ~TInstanciateurEResultat() override = default;
};

ORB_DECLARER_EXCEPTION_SERIALISABLE(EResultatAnnulation, EResultat)
ORB_DECLARER_EXCEPTION_SERIALISABLE(EExceptionNet, EResultat)
ORB_DECLARER_EXCEPTION_SERIALISABLE(EExceptionDeserializationNetDonnee, EExceptionNet)
ORB_DECLARER_EXCEPTION_SERIALISABLE(EExceptionLectureStream, EExceptionNet)
ORB_DECLARER_EXCEPTION_SERIALISABLE(EExceptionLectureFichier, EExceptionNet)
ORB_DECLARER_EXCEPTION_SERIALISABLE(EExceptionFormatFichierInconnu, EExceptionNet)
ORB_DECLARER_EXCEPTION_SERIALISABLE(EExceptionFichierManquant, EExceptionNet)
ORB_DECLARER_EXCEPTION_SERIALISABLE(EExceptionLectureCommandesSurConversion, EExceptionNet)
ORB_DECLARER_EXCEPTION_SERIALISABLE(EExceptionSerializationNetDonnee, EExceptionNet)
ORB_DECLARER_EXCEPTION_SERIALISABLE(EExceptionEcritureFichier, EExceptionNet)
ORB_DECLARER_EXCEPTION_SERIALISABLE(EExceptionEcritureFichierPhysique, EExceptionEcritureFichier)
ORB_DECLARER_EXCEPTION_SERIALISABLE(EExceptionEcritureCommande, EExceptionNet)
ORB_DECLARER_EXCEPTION_SERIALISABLE(EExceptionSerialisationArticle, EExceptionNet)
ORB_DECLARER_EXCEPTION_SERIALISABLE(EExceptionDeserialisationArticle, EExceptionNet)
ORB_DECLARER_EXCEPTION_SERIALISABLE(EExceptionVerrouillageFichier, EExceptionNet)
ORB_DECLARER_EXCEPTION_SERIALISABLE(EExceptionControlePostLecture, EExceptionNet)

enum class TypeCauseAbandonLecture : uint8_t {
  PasDErreur,
  DateModifiee,
  FinFormation,
  VersionUlterieure,
  VersionTropAncienne,
  BaseNonConsultable,
  ResterSilencieux,
  ErreurInconnue,
  CommandeSurConversion,
};

// A read of a base abandoned, with its cause (which does not travel).
class EExceptionAbandonLecture : public EExceptionNet {
  ORB_CLASSE_EXCEPTION(EExceptionAbandonLecture)
 public:
  explicit EExceptionAbandonLecture(const TRef<IResultat>& AErreur) : EExceptionNet(AErreur) {}
  EExceptionAbandonLecture(TypeCauseAbandonLecture ACause, const TRef<IResultat>& AErreur)
      : EExceptionNet(AErreur), FCause(ACause) {}

  TypeCauseAbandonLecture Cause() const { return FCause; }

 private:
  TypeCauseAbandonLecture FCause = TypeCauseAbandonLecture::PasDErreur;
};

// A failure after which the server must stop.
class EExceptionArretServeurNecessaire : public EExceptionNet, public IArretServeurNecessaire {
  ORB_CLASSE_EXCEPTION(EExceptionArretServeurNecessaire)
 public:
  using EExceptionNet::EExceptionNet;
  EExceptionArretServeurNecessaire(const EExceptionArretServeurNecessaire&) = default;

  int32_t QueryInterface(const TGUID& AIID, void** AObjet) override { return EExceptionNet::QueryInterface(AIID, AObjet); }
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }

 protected:
  bool ChercherInterface(const TGUID& AIID, void** AObjet) override;
};

// --- Helpers ---------------------------------------------------------------------------------------

// Appends AResultat (which must implement IResultat: else EIntfCastError) to AErreur, created
// with the text when nil. A nil result does nothing. The Fmt forms apply the format only when
// they create the error.
void AjouterAErreur(IInterface* AResultat, TRef<IErreur>& AErreur, const QString& ATexte);
void AjouterAErreurFmt(IInterface* AResultat, TRef<IErreur>& AErreur, const QString& AFormat,
                       std::initializer_list<TVarRec> AArguments);
void AjouterResultatAErreur(IResultat* AResultat, TRef<IErreur>& AErreur, const QString& ATexte);
void AjouterResultatAErreurFmt(IResultat* AResultat, TRef<IErreur>& AErreur, const QString& AFormat,
                               std::initializer_list<TVarRec> AArguments);

// The text shown for a result: its message, then, when it has descendants, two line breaks,
// "Détail :" and a line break, then each descendant's message after a line break (a blank line
// sets the details apart from their heading).
QString FormaterResultat(IResultat* AResultat);
