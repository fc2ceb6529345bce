#pragma once
// The serialisation formats of the command journal. Every command appended to a base file is
// written in TFSFichierCommandes: an object answering IFSFichierCommandes writes and reads itself
// through it, any other object as the complete format does. Two older formats read the layouts of
// commands written by earlier versions (through their own interfaces, or as the current format
// reads for an object without them) and refuse to write.

#include "formatteur.h"

ORB_CHAINE_RESSOURCE(FSFichierCommandes_RS_PasDeCompatibiliteDescendante, "FSFichierCommandes",
                     "FSFichierCommandes_RS_PasDeCompatibiliteDescendante",
                     "L'écriture dans un ancien format n'est pas supportée");

// The journal form of an object.
class IFSFichierCommandes : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{E6ADD6D5-013E-48E1-A802-9EACCB18B426}");
  virtual void SerialiserCommande(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) = 0;
  virtual void DeserialiserCommande(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) = 0;

 protected:
  ~IFSFichierCommandes() = default;
};

// The journal form of the versions that wrote a format text before each command.
class IFSFichierCommandesPlusFormat : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{0AC4070A-43C5-4752-BCAE-F31F25003DDD}");
  virtual void DeserialiserCommandePlusFormat(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) = 0;

 protected:
  ~IFSFichierCommandesPlusFormat() = default;
};

// The journal form of the versions before articles were serialised with their table.
class IFSFichierCommandesAvantArticleNetXiSerialise : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{7200DF01-7484-4F81-9318-53C7E8302601}");
  virtual void DeserialiserCommandeAvantArticleNetXiSerialise(IFormatter* AFormatter,
                                                              TypeClasseFormatSerialisation AFormat) = 0;

 protected:
  ~IFSFichierCommandesAvantArticleNetXiSerialise() = default;
};

class TFSFichierCommandes : public TFSComplet {
 public:
  static TypeClasseFormatSerialisation Classe();
  void Serialiser(IInterface* AObjet, IFormatter* AFormatter) const override;
  void Deserialiser(IInterface* AObjet, IFormatter* AFormatter) const override;
  const char* NomClasse() const override { return "TFSFichierCommandes"; }
  TClasse ClasseFormat() const override;
};
extern const TDescripteurClasse ClasseTFSFichierCommandes;

class TFSFichierCommandesPlusFormat : public TFSFichierCommandes {
 public:
  static TypeClasseFormatSerialisation Classe();
  // Refused: raises with FSFichierCommandes_RS_PasDeCompatibiliteDescendante.
  void Serialiser(IInterface* AObjet, IFormatter* AFormatter) const override;
  void Deserialiser(IInterface* AObjet, IFormatter* AFormatter) const override;
  const char* NomClasse() const override { return "TFSFichierCommandesPlusFormat"; }
  TClasse ClasseFormat() const override;
};
extern const TDescripteurClasse ClasseTFSFichierCommandesPlusFormat;

class TFSFichierCommandesAvantArticleNetXiSerialise : public TFSFichierCommandes {
 public:
  static TypeClasseFormatSerialisation Classe();
  // Refused: raises with FSFichierCommandes_RS_PasDeCompatibiliteDescendante.
  void Serialiser(IInterface* AObjet, IFormatter* AFormatter) const override;
  void Deserialiser(IInterface* AObjet, IFormatter* AFormatter) const override;
  const char* NomClasse() const override { return "TFSFichierCommandesAvantArticleNetXiSerialise"; }
  TClasse ClasseFormat() const override;
};
extern const TDescripteurClasse ClasseTFSFichierCommandesAvantArticleNetXiSerialise;
