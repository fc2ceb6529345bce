#pragma once
// Network orders and their behaviours. An order is a serialisable object whose parameters are its
// published properties (ResultatTraiter first, at position 0); its class says what it does
// (Traiter), a behaviour says where: in this process (TComportementLocal), at the peer with the
// caller waiting for the answer (TComportementSynchrone) or at the peer without answer
// (TComportementAsynchrone). The remote behaviours hand the order to the interlocutor of the peer,
// which implements IComportementSynchrone / IComportementAsynchrone (the network layer).
//
// On the wire an order travels in object form: its class name, then in the request format the
// synchronous-now flag and the parameters the request accepts, or in the response format the
// parameters the response accepts (by default ResultatTraiter alone). Behaviours, like formats,
// are class references: each class has one constant instance, handed around as
// TypeComportement.
//
// Also here: the commands (orders that need not run synchronously), the built-in order that asks
// a peer for the number of the requester's connection, and the order that carries an exception
// back to the peer that waits for an answer.

#include "chaines_ressources.h"
#include "formatteur.h"
#include "interlocuteur.h"
#include "objet_serialisable.h"
#include "resultat.h"
#include "serialisable.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <memory>

class TOrdreReseau;

ORB_CHAINE_RESSOURCE(SObjetPasOrdreReseau_S, "Ordres", "SObjetPasOrdreReseau_S",
                     "L'objet de classe %s n'est pas un TOrdreReseau");
ORB_CHAINE_RESSOURCE(SComportementNonImplemente_S, "Ordres", "SComportementNonImplemente_S",
                     "Le comportement client serveur %s n'est pas implémenté par la classe");
ORB_CHAINE_RESSOURCE(SExceptionSansDescription, "Ordres", "SExceptionSansDescription",
                     "Le correspondant a signalé une erreur sans la décrire");

// ---------------------------------------------------------------------------------------------
// Interfaces

// Marker of the behaviours.
class IComportementCS : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{031A1462-D7F3-4FF9-9566-1D3F30E4EDA5}");

 protected:
  ~IComportementCS() = default;
};

// What the local behaviour runs: the order itself.
class IComportementLocal : public IComportementCS {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{388BA9D1-8568-4F44-BC4B-4B18DEDAA09C}");
  virtual void ExecuterLocalement(TRef<IResultat>& AResultat) = 0;

 protected:
  ~IComportementLocal() = default;
};

// What an interlocutor implements to carry an order to its peer and wait for the answer.
class IComportementSynchrone : public IComportementCS {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{0AE82C36-8AF5-41E1-84AA-1FBB65383F4D}");
  virtual void ExecuterOrdre(TOrdreReseau* AOrdre, uint8_t AOptionsEnvoi, TRef<IResultat>& AResultat) = 0;

 protected:
  ~IComportementSynchrone() = default;
};

// What an interlocutor implements to carry an order to its peer without waiting.
class IComportementAsynchrone : public IComportementCS {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{1D9F4BD9-D2A7-47D6-AA38-51750D1E6469}");
  virtual void ExecuterOrdre(TOrdreReseau* AOrdre, uint8_t AOptionsEnvoi, TRef<IResultat>& AResultat) = 0;

 protected:
  ~IComportementAsynchrone() = default;
};

class IFSModeRequete : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{3F828176-B7DA-4D94-90E9-EB1D10C367B5}");
  virtual void SerialiserRequete(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) = 0;
  virtual void DeserialiserRequete(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) = 0;

 protected:
  ~IFSModeRequete() = default;
};

class IFSModeReponse : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{6B787D55-DE66-44C9-B1AD-CD53F57D8B4D}");
  virtual void SerialiserReponse(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) = 0;
  virtual void DeserialiserReponse(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) = 0;

 protected:
  ~IFSModeReponse() = default;
};

// ---------------------------------------------------------------------------------------------
// Formats

// The request of an order: objects implementing IFSModeRequete write their request; any other is
// written in its complete form, and what it holds in this format again (an order held in a
// parameter keeps its request form).
class TFSModeRequete : public TFSComplet {
 public:
  static TypeClasseFormatSerialisation Classe();
  void Serialiser(IInterface* AObjet, IFormatter* AFormatter) const override;
  void Deserialiser(IInterface* AObjet, IFormatter* AFormatter) const override;
  const char* NomClasse() const override { return "TFSModeRequete"; }
  TClasse ClasseFormat() const override;
};
extern const TDescripteurClasse ClasseTFSModeRequete;

// The response of an order, as TFSModeRequete with IFSModeReponse.
class TFSModeReponse : public TFSComplet {
 public:
  static TypeClasseFormatSerialisation Classe();
  void Serialiser(IInterface* AObjet, IFormatter* AFormatter) const override;
  void Deserialiser(IInterface* AObjet, IFormatter* AFormatter) const override;
  const char* NomClasse() const override { return "TFSModeReponse"; }
  TClasse ClasseFormat() const override;
};
extern const TDescripteurClasse ClasseTFSModeReponse;

// ---------------------------------------------------------------------------------------------
// Behaviours

class TComportementCS {
 public:
  virtual ~TComportementCS() = default;
  // The class name ("TComportementLocal").
  virtual const char* NomClasse() const = 0;
  // Runs AOrdre where the behaviour says. Failures of the behaviour itself are answered as TErreur
  // results, never raised; what the order's own work raises passes through.
  virtual void Traiter(TObjetSerialisable* AOrdre, IInterlocuteur* AInterlocuteur, uint8_t AOptionsEnvoi,
                       TRef<IResultat>& AResultat) const = 0;
};

// In this process: the order's ExecuterLocalement; anything else than an order gets a TErreur.
class TComportementLocal final : public TComportementCS {
 public:
  static TypeComportement Classe();
  const char* NomClasse() const override { return "TComportementLocal"; }
  void Traiter(TObjetSerialisable* AOrdre, IInterlocuteur* AInterlocuteur, uint8_t AOptionsEnvoi,
               TRef<IResultat>& AResultat) const override;
};

// At the peer, waiting: nil interlocutor gives a nil result; an interlocutor without
// IComportementSynchrone a TErreur.
class TComportementSynchrone final : public TComportementCS {
 public:
  static TypeComportement Classe();
  const char* NomClasse() const override { return "TComportementSynchrone"; }
  void Traiter(TObjetSerialisable* AOrdre, IInterlocuteur* AInterlocuteur, uint8_t AOptionsEnvoi,
               TRef<IResultat>& AResultat) const override;
};

// At the peer, without answer: as TComportementSynchrone with IComportementAsynchrone.
class TComportementAsynchrone final : public TComportementCS {
 public:
  static TypeComportement Classe();
  const char* NomClasse() const override { return "TComportementAsynchrone"; }
  void Traiter(TObjetSerialisable* AOrdre, IInterlocuteur* AInterlocuteur, uint8_t AOptionsEnvoi,
               TRef<IResultat>& AResultat) const override;
};

// ---------------------------------------------------------------------------------------------
// Orders

class TOrdreReseau : public TSerializable, public IComportementLocal, public IFSModeRequete, public IFSModeReponse {
  ORB_INTERFACES(TSerializable, IComportementCS, IComportementLocal, IFSModeRequete, IFSModeReponse)
  ORB_CLASSE(TOrdreReseau)
  ORB_PROPRIETES_PUBLIEES(TSerializable, {0, "ResultatTraiter", "IResultat", TTypeKind::tkInterface})
 public:
  // The virtual constructor: an order that always runs synchronously, without interlocutor (an
  // order read from the wire is made so).
  explicit TOrdreReseau(bool ALibererAZero = false);
  // The virtual constructor with free at zero false, then the interlocutor kept.
  explicit TOrdreReseau(IInterlocuteur* AInterlocuteur);

  // The order's work.
  virtual void Traiter(TRef<IResultat>& AResultat) = 0;
  // Whether the parameter at APosition travels in the request (respectively the response), and
  // with which format (AFormat comes in as the format of the whole). Request: every position but
  // 0; response: position 0 alone.
  virtual bool AccepterParametreRequete(int32_t APosition, TypeClasseFormatSerialisation& AFormat);
  virtual bool AccepterParametreReponse(int32_t APosition, TypeClasseFormatSerialisation& AFormat);

  // Request: the synchronous-now flag, then the accepted parameters in position order. Response:
  // the accepted parameters. No count: both sides know the class's parameters.
  void SerialiserRequete(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void DeserialiserRequete(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void SerialiserReponse(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void DeserialiserReponse(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

  // Hooks around a local execution; empty.
  virtual void AvantExecution() {}
  virtual void ApresExecution() {}

  // Runs the order with the behaviour AClasseComportement, else the interlocutor's default one;
  // with neither, AResultat becomes nil and nothing runs. SynchroneMaintenant holds, during the
  // run, whether it is synchronous, and gets its former value back afterwards, exceptions included.
  void Executer(TypeComportement AClasseComportement, uint8_t AOptionsEnvoi, TRef<IResultat>& AResultat);
  // AvantExecution, Traiter, ResultatTraiter := the result, ApresExecution.
  void ExecuterLocalement(TRef<IResultat>& AResultat) override;
  // An interface an order may offer its transport; nil for every order of the data core.
  virtual TRef<IInterface> GetInterfaceTransport() { return nullptr; }

  TRef<IResultat> GetResultatTraiter();
  void SetResultatTraiter(IResultat* AResultat);
  TRef<IInterlocuteur> GetInterlocuteur() const { return FInterlocuteur; }
  void SetInterlocuteur(IInterlocuteur* AInterlocuteur) { FInterlocuteur = AInterlocuteur; }
  bool ToujoursSynchrone() const { return FToujoursSynchrone; }
  bool SynchroneMaintenant() const { return FSynchroneMaintenant; }
  uint32_t IdentifiantConnexionOrigine() const { return FIdentifiantConnexionOrigine; }
  void SetIdentifiantConnexionOrigine(uint32_t AValeur) { FIdentifiantConnexionOrigine = AValeur; }
  // The client kind of the connection the order came from (set with the connection number; not
  // sent on the wire), 0 for an order made here.
  uint32_t TypeClientOrigine() const { return FTypeClientOrigine; }
  void SetTypeClientOrigine(uint32_t AValeur) { FTypeClientOrigine = AValeur; }

  // Registers a TInstanciateurOrdreReseau under IInstanciateur, and the serialisable factory.
  static void DeclarerInstanciateurs(TClasse AClasse, IMetaInfoClasse* AMetaInfo);

 protected:
  ~TOrdreReseau() override = default;

  // Whether a run with AClasseComportement is synchronous: ToujoursSynchrone, or the synchronous
  // behaviour.
  virtual bool SynchronePour(TypeComportement AClasseComportement) const;
  // False (with the error result in ARefus) when the order may not run with that behaviour;
  // every behaviour is admitted here.
  virtual bool ComportementAdmis(TypeComportement AClasseComportement, TRef<IResultat>& ARefus) const;

  bool FToujoursSynchrone = true;
  bool FSynchroneMaintenant = false;

 private:
  TRef<IInterlocuteur> FInterlocuteur;
  uint32_t FIdentifiantConnexionOrigine = 0;
  uint32_t FTypeClientOrigine = 0;
};

// Raised by the work of an order received from a peer when it cannot be decided yet: it waits for
// something that ends within a known time (a check of another connection). Nothing of the order is
// kept (its transaction rolls back) and nothing is answered: the receiver runs the order again,
// whole, once the wait that ACle names is over.
class EExecutionDifferee : public Exception {
 public:
  explicit EExecutionDifferee(int64_t ACle) : Exception(QStringLiteral("Exécution différée")), FCle(ACle) {}
  QString NomClasse() const override { return QStringLiteral("EExecutionDifferee"); }
  int64_t Cle() const { return FCle; }

 private:
  int64_t FCle;
};

// Order factory: the class's virtual constructor with free at zero false.
class TInstanciateurOrdreReseau : public TCustomInstanciateur {
 public:
  using TCustomInstanciateur::TCustomInstanciateur;
  TObject* Instancier() override;

 protected:
  ~TInstanciateurOrdreReseau() override = default;
};

// Frees an order its caller owns (free at zero false), whatever references remain.
struct TLibererOrdre {
  void operator()(TOrdreReseau* AOrdre) const;
};
using TOrdrePossede = std::unique_ptr<TOrdreReseau, TLibererOrdre>;

// Creates an order of class T owned by the caller.
template <class T, class... A>
std::unique_ptr<T, TLibererOrdre> CreerOrdre(A&&... AArguments) {
  return std::unique_ptr<T, TLibererOrdre>(Creer<T>(std::forward<A>(AArguments)...));
}

// An order that need not run synchronously: made with an interlocutor, ToujoursSynchrone is false.
class TCommandeReseau : public TOrdreReseau {
  ORB_CLASSE(TCommandeReseau)
 public:
  explicit TCommandeReseau(bool ALibererAZero = false) : TOrdreReseau(ALibererAZero) {}
  explicit TCommandeReseau(IInterlocuteur* AInterlocuteur);

 protected:
  ~TCommandeReseau() override = default;
};

// Asks a peer for the number of the requester's connection: the request carries no parameter, the
// response the result and IdentifiantConnexion.
class TOrdreIdentifiantConnexion : public TCommandeReseau {
  ORB_CLASSE(TOrdreIdentifiantConnexion)
  ORB_PROPRIETES_PUBLIEES(TCommandeReseau, {1, "IdentifiantConnexion", "Cardinal", TTypeKind::tkInteger})
 public:
  using TCommandeReseau::TCommandeReseau;

  uint32_t GetIdentifiantConnexion();
  void SetIdentifiantConnexion(uint32_t AValeur);

  void Traiter(TRef<IResultat>& AResultat) override;
  bool AccepterParametreRequete(int32_t APosition, TypeClasseFormatSerialisation& AFormat) override;
  bool AccepterParametreReponse(int32_t APosition, TypeClasseFormatSerialisation& AFormat) override;

  // Runs the order synchronously through AInterlocuteur and answers the number.
  static uint32_t DemanderIdentifiantConnexion(IInterlocuteur* AInterlocuteur);

 protected:
  ~TOrdreIdentifiantConnexion() override = default;
};

// Carries an exception to the peer that waits for an answer: running it raises that exception
// again. Request and response: the order's, then the exception in object form (a serialisable
// exception; any other was copied into an EExceptionSerialisable with its message).
class TOrdreDeclencherException : public TCommandeReseau {
  ORB_CLASSE(TOrdreDeclencherException)
 public:
  explicit TOrdreDeclencherException(bool ALibererAZero = false) : TCommandeReseau(ALibererAZero) {}
  TOrdreDeclencherException(const std::exception& AException, IInterlocuteur* AInterlocuteur);

  // Nil for an order read without exception.
  const EExceptionSerialisable* GetException() const { return FException.get(); }

  // Clears the result and raises the exception (a copy, with its own class). An order read from a
  // peer raises an exception marked as remote.
  void Traiter(TRef<IResultat>& AResultat) override;
  void ExecuterLocalement(TRef<IResultat>& AResultat) override;

  void SerialiserRequete(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void DeserialiserRequete(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void SerialiserReponse(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void DeserialiserReponse(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

 protected:
  ~TOrdreDeclencherException() override = default;

 private:
  [[noreturn]] void Declencher(TRef<IResultat>& AResultat);
  void LireException(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat);

  std::unique_ptr<EExceptionSerialisable> FException;
};

// True when AException asks the server to stop and was raised in this process: an exception
// read from a peer (or a file) never stops the server, whatever its class.
bool DoitArreterServeur(const std::exception& AException);
