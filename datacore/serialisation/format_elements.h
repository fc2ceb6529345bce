#pragma once
// The format "element by element": an object that answers IFSElements writes and reads itself
// through that interface (a parameter writes its value alone); any other object is written whole,
// as the complete format does.

#include "formatteur.h"
#include "objet_serialisable.h"

class IFSElements : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{AAFF827C-3801-422D-9B48-C8EE525F3E50}");
  virtual void SerialiserElements(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) = 0;
  virtual void DeserialiserElements(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) = 0;

 protected:
  ~IFSElements() = default;
};

// The format itself. Both paths receive this format, so that an object falling back to its
// complete form sees that it is written element by element (EstFormat<TFSElements>), and still
// sees a complete format (EstFormat<TFSComplet>).
class TFSElements : public TFSComplet {
 public:
  static TypeClasseFormatSerialisation Classe();
  void Serialiser(IInterface* AObjet, IFormatter* AFormatter) const override;
  void Deserialiser(IInterface* AObjet, IFormatter* AFormatter) const override;
  const char* NomClasse() const override { return "TFSElements"; }
  TClasse ClasseFormat() const override;
};
extern const TDescripteurClasse ClasseTFSElements;
