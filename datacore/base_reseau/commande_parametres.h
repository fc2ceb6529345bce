#pragma once
// The base parameters on the network side. Each parameter object of a base (TParametresBase) is
// served by a TNetParametresBase, which names it, writes and reads it (its name, then its values),
// backs it up in every open base transaction before its first change there (so that a rollback
// restores it) and reports each change to the base, which makes a modification command "MP"
// (TCommandeModificationParametreBase) journalled with the article commands. The objects of a base
// are gathered in its data object "PARAMBASE" (TNetDonneeParametresBase), which applies the "MP"
// commands of the base's own journal when the base is read; an "MP" command never comes from a peer
// (no kind of peer is allowed to send it, and the data object refuses it outside a read).
//
// "MP" layout, after the data object's name: the parameter object's name (string), the kind (32
// bits), the number of parameters (32 bits), then for each parameter its name (string) and the
// parameter as an interface in the element-by-element format (class name, then its value).

#include "chaines_ressources.h"
#include "commandes.h"
#include "donnee_reseau.h"
#include "parametres.h"
#include "parametres_base.h"
#include "transaction_base.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <vector>

ORB_CHAINE_RESSOURCE(SNomParametresBaseIncorrect, "ParametresBase", "SNomParametresBaseIncorrect",
                     "Nom de paramètres de base incorrect (décalage ?)");
ORB_CHAINE_RESSOURCE(SParametresBaseEnDouble_S, "ParametresBase", "SParametresBaseEnDouble_S",
                     "Paramètres de base %s déjà déclarés");
ORB_CHAINE_RESSOURCE(SSauvegardeParametresBaseImpossible_S, "ParametresBase", "SSauvegardeParametresBaseImpossible_S",
                     "Sauvegarde des paramètres de base %s impossible");
ORB_CHAINE_RESSOURCE(SCommandeParametresBaseRefusee, "ParametresBase", "SCommandeParametresBaseRefusee",
                     "Commande de paramètres de base refusée hors relecture du journal");
ORB_CHAINE_RESSOURCE(SNombreParametresIncorrect_D, "ParametresBase", "SNombreParametresIncorrect_D",
                     "Nombre de paramètres incorrect : %d");

class TNetParametresBase : public TObjetInterfacable, public IPersistanceParametresBase {
  ORB_INTERFACES(TObjetInterfacable, IPersistanceParametresBase)
 public:
  // Serves AParametres (held, and told of this object) under ANom, for the base (nil: none).
  TNetParametresBase(const QString& ANom, TTransactionsNetBase* ABase, TParametresBase* AParametres);

  const QString& Nom() const { return FNom; }
  TParametresBase* Parametres() const { return FParametres.get(); }
  TTransactionsNetBase* Base() const { return FBase; }

  // The name, which must equal this object's without regard to case (else EExceptionLectureFichier
  // "Nom de paramètres de base incorrect (décalage ?)"), then the values.
  virtual void Lire(IFormatter* AFormatter);
  // The name, then the values.
  virtual void Ecrire(IFormatter* AFormatter);

  // IPersistanceParametresBase
  void AvantModification() override;
  void ModificationEffectuee(int32_t AGenre, int32_t AMode, const std::vector<TRef<ICustomParametre>>& AParametres) override;
  bool ConserverLocalement() override;
  TObject* GetObjetCreationBase() override;
  QString GetNomBase() override;
  bool GetBaseChargee() override;

 protected:
  ~TNetParametresBase() override;

 private:
  QString FNom;
  TTransactionsNetBase* FBase;
  TRef<TParametresBase> FParametres;
};

// Name → parameter object, owned; a second object of the same name is refused.
class TDictionnaireNetParametresBase {
 public:
  TDictionnaireNetParametresBase() = default;
  TDictionnaireNetParametresBase(const TDictionnaireNetParametresBase&) = delete;
  TDictionnaireNetParametresBase& operator=(const TDictionnaireNetParametresBase&) = delete;

  // Raises EListError for a name already held.
  void AjouterNetParametresBase(TNetParametresBase* AParametres);
  // Nil when none.
  TNetParametresBase* GetParametre(const QString& ANom) const;
  int32_t Nombre() const { return int32_t(FParametres.size()); }

 private:
  std::map<QString, TRef<TNetParametresBase>> FParametres;
};

// The backups of the parameter objects changed under one transaction level.
class TInfosRollbackParametresBase : public TInfosTransactionNommee {
 public:
  explicit TInfosRollbackParametresBase(TDictionnaireNetParametresBase* ADictParametres);

  // Keeps the object's written form unless one is already kept under its name. A backup that
  // cannot be written is not skipped: it raises EExceptionEcritureFichier "Sauvegarde des
  // paramètres de base %s impossible" (with the cause beneath), so that the change it precedes is
  // not made. A change made without its backup would be kept by a later rollback of the level
  // while every other change of that level is undone, silently.
  void AddBackupSiNecessaire(TNetParametresBase* AParametres);
  // Each object backed up reads itself back, in name order.
  void Rollback() override;
  bool AUneSauvegarde(const QString& ANom) const { return FAssociationNomParametreStreamBackup.count(ANom) != 0; }

 private:
  TDictionnaireNetParametresBase* FDictParametres;
  std::map<QString, QByteArray> FAssociationNomParametreStreamBackup;
};

class TNetDonneeParametresBase;

class TCommandeModificationParametreBase : public TCommandeModification {
  ORB_CLASSE(TCommandeModificationParametreBase)
 public:
  explicit TCommandeModificationParametreBase(bool ALibererAZero = false) : TCommandeModification(ALibererAZero) {}
  // The parameters are kept in its dictionary under their names.
  TCommandeModificationParametreBase(TNetDonneeParametresBase* ADonnee,
                                     const std::vector<TRef<ICustomParametre>>& AParametres, int32_t AGenre,
                                     const QString& ANom);

  const QString& NomParametres() const { return FNomParametres; }
  int32_t Genre() const { return FGenre; }
  const TDictionnaireParametres& ParametresModifies() const { return FParametres; }

  void SerialiserRequete(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void DeserialiserRequete(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void SerialiserCommande(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void DeserialiserCommande(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void DeserialiserCommandePlusFormat(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void DeserialiserCommandeAvantArticleNetXiSerialise(IFormatter* AFormateur,
                                                     TypeClasseFormatSerialisation AFormat) override;

  static TRef<IMetaInfo> MetaInfoAlias();
  TRef<IMetaInfo> GetMetaInfoAlias() const override { return MetaInfoAlias(); }

 protected:
  ~TCommandeModificationParametreBase() override;

 private:
  void EcrireCorps(IFormatter* AFormateur);
  void LireCorps(IFormatter* AFormateur);

  // The data object the command names, counted for as long as the command lives.
  TRef<TNetDonneeParametresBase> FDonneeTenue;
  QString FNomParametres;
  int32_t FGenre = 0;
  TDictionnaireParametres FParametres;
};

// The data object "PARAMBASE" of a base: its parameter objects. Its header and data are empty.
class TNetDonneeParametresBase : public TCustomNetDonnee {
  ORB_CLASSE(TNetDonneeParametresBase)
 public:
  explicit TNetDonneeParametresBase(bool ALibererAZero = false);
  // Named "PARAMBASE", for a base (nil: none) whose options say when a read is in progress.
  explicit TNetDonneeParametresBase(TObject* ABase);

  TDictionnaireNetParametresBase& Dictionnaire() { return FDictionnaire; }

  TRef<IResultat> LireEntete(IFormatter*) override { return nullptr; }
  TRef<IResultat> LireDonnees(IFormatter*) override { return nullptr; }
  TRef<IResultat> EcrireEntete(IFormatter*) override { return nullptr; }
  TRef<IResultat> EcrireDonnees(IFormatter*) override { return nullptr; }

  // The parameter object named by an "MP" command receives its kind and parameters; an unknown
  // name changes nothing. Refused (an error result) on a network base that is not reading its file
  // (replaying its journal).
  TRef<IResultat> AppliquerCommande(TCommandeModification* ACommande) override;

 protected:
  ~TNetDonneeParametresBase() override = default;

 private:
  TDictionnaireNetParametresBase FDictionnaire;
};
