#pragma once
// The network formatter and the formatter registry of a kind of base.
//
// TNetFormatter is the binary formatter through which a base file is read and written: it adds the
// operations of the base file's sections (header, data objects, commands), which it leaves empty,
// and its class operations (encoding, which files it accepts, the version and kind of a file). A
// formatter class is a value of a TClasseNetFormatter descendant with one constant instance, as the
// serialisation formats are: the class operations are its virtual functions, and it makes the
// formatters of its class.
//
// TListeNetFormatterClass holds a kind of base's formatter classes: the default one, which writes,
// and the accepted ones in order of preference for reading, chosen by the first 16 bits of a file.

#include "fichier_reseau.h"
#include "formatteur_binaire.h"
#include "resultat.h"
#include "version.h"

#include <QString>

#include <cstdint>
#include <vector>

class TCustomNetDonnee;
class TCommandeModification;
class TNetFormatter;

// A formatter class (the class reference of TNetFormatter and its descendants).
class TClasseNetFormatter {
 public:
  virtual ~TClasseNetFormatter() = default;
  virtual const char* NomClasse() const = 0;
  // The text encoding of the strings.
  virtual TEncoding Encodage() const { return TEncoding::UTF8; }
  // This class reads a file of that signature (its first 16 bits) and extension (with its dot).
  virtual bool AccepteFichier(uint16_t ASignature, const QString& AExtension, IFormatter* AFormatter) const;
  virtual int32_t InfoFormat() const { return 0; }
  // The kind of base the class writes.
  virtual uint8_t GenreFichier() const = 0;

  // A formatter over the stream of the base file's open network file (AFichierReseau, the file's
  // GetFichierReseau), which first takes the class's encoding; strict, not owning the stream; it
  // keeps AFichier (the base file). The caller frees it (Liberer).
  TNetFormatter* CreatePourFichier(IInterface* AFichier, TFichierReseau* AFichierReseau) const;
  // A formatter over the same stream, with the same encoding, strict, not owning the stream.
  TNetFormatter* CreateDepuisFormatter(IFormatter* AFormatter) const;

 protected:
  // The constructor of the class: a strict formatter over AFlux, not owning it.
  virtual TNetFormatter* Instancier(TEncoding AEncoding, TStream* AFlux, IInterface* AFichier) const = 0;
};
using TypeClasseNetFormatter = const TClasseNetFormatter*;

// The descendant formatter classes derive from this with their formatter F.
template <class F, class Base = TClasseNetFormatter>
class TClasseNetFormatterDe : public Base {
 protected:
  TNetFormatter* Instancier(TEncoding AEncoding, TStream* AFlux, IInterface* AFichier) const override {
    return Creer<F>(AEncoding, AFlux, AFichier);
  }
};

class INetFormatter : public virtual IFormatter {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{C7CE68D5-9BC1-43B9-AD49-890A4CF81D71}");
  virtual void LireEnteteFichier(TRef<IErreur>& AErreur) = 0;
  virtual bool EstNetDonneeSuivante() = 0;
  virtual void LireNetDonnee(TCustomNetDonnee*& ANetDonnee, TRef<IErreur>& AErreur) = 0;
  virtual bool EstCommandeSuivante() = 0;
  virtual void LireCommande(TCommandeModification*& ACommande, TRef<IErreur>& AErreur) = 0;
  virtual void EcrireEnteteFichier(TRef<IErreur>& AErreur) = 0;
  virtual void EcrireNetDonnee(TCustomNetDonnee* ANetDonnee, TRef<IErreur>& AErreur) = 0;
  virtual void EcrireCommande(TCommandeModification* ACommande, TRef<IErreur>& AErreur) = 0;

 protected:
  ~INetFormatter() = default;
};

class INetTranslateurNomNetDonnee : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{AB69B256-2F5A-4B71-80F4-A321DA8A1CF4}");
  // The current name of a data object stored under ANom.
  virtual QString TraduireNomNetDonnee(const QString& ANom) = 0;

 protected:
  ~INetTranslateurNomNetDonnee() = default;
};

class TNetFormatter : public TBinaryFormatter, public INetFormatter, public INetTranslateurNomNetDonnee {
  ORB_INTERFACES(TBinaryFormatter, INetFormatter, INetTranslateurNomNetDonnee)

 public:
  // Strict, not owning the stream; AFichier (the base file, or nil) is kept.
  TNetFormatter(TEncoding AEncoding, TStream* AFlux, IInterface* AFichier);

  QString NomClasse() const override { return QStringLiteral("TNetFormatter"); }
  IInterface* Fichier() const { return FFichier.get(); }

  // Nothing read or written here, and no error.
  void LireEnteteFichier(TRef<IErreur>& AErreur) override;
  bool EstNetDonneeSuivante() override { return false; }
  void LireNetDonnee(TCustomNetDonnee*& ANetDonnee, TRef<IErreur>& AErreur) override;
  bool EstCommandeSuivante() override { return false; }
  void LireCommande(TCommandeModification*& ACommande, TRef<IErreur>& AErreur) override;
  void EcrireEnteteFichier(TRef<IErreur>& AErreur) override;
  void EcrireNetDonnee(TCustomNetDonnee* ANetDonnee, TRef<IErreur>& AErreur) override;
  void EcrireCommande(TCommandeModification* ACommande, TRef<IErreur>& AErreur) override;
  QString TraduireNomNetDonnee(const QString& ANom) override { return ANom; }
  // The version and kind of the file: 1 on success, -1 on failure. Only a descendant knows its
  // layout: here it raises EAbstractError.
  virtual int32_t LireVersionFichier(TypeVersion& AVersion, uint8_t& AGenre);

 protected:
  ~TNetFormatter() override = default;

 private:
  TRef<IInterface> FFichier;
};

class IListeNetFormatterClass : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{2010B855-F1C3-4C45-8AEF-4FFC27F847D0}");
  virtual TypeClasseNetFormatter GetClasseParDefaut() = 0;
  // ClasseFormatter for the stream of the base file's open network file and its extension.
  virtual TypeClasseNetFormatter ClasseFormatterFichier(TFichierReseau* AFichierReseau,
                                                        const QString& AExtension) = 0;
  // The class that reads the stream, or nil.
  virtual TypeClasseNetFormatter ClasseFormatter(IFormatter* AFormatter, const QString& AExtension) = 0;
  // 1 (or what the class's LireVersionFichier answers) on success, -1 when no class reads the file
  // or its version, -2 when opening or reading failed, -3 for a missing file. Never raises.
  virtual int32_t InfosFichier(const QString& ANomFichier, TypeClasseNetFormatter& AClasse, uint8_t& AGenre,
                               TypeVersion& AVersion) = 0;
  virtual int32_t InfosFormatter(IFormatter* AFormatter, const QString& AExtension, uint8_t& AGenre,
                                 TypeVersion& AVersion, TypeClasseNetFormatter& AClasse) = 0;

 protected:
  ~IListeNetFormatterClass() = default;
};

class TListeNetFormatterClass : public TObjetInterfacable, public IListeNetFormatterClass {
  ORB_INTERFACES(TObjetInterfacable, IListeNetFormatterClass)

 public:
  // Freed at zero; Initialiser fills the classes when construction ends.
  TListeNetFormatterClass();
  void AfterConstruction() override;

  TypeClasseNetFormatter GetClasseParDefaut() override { return FClasseParDefaut; }
  TypeClasseNetFormatter ClasseFormatterFichier(TFichierReseau* AFichierReseau, const QString& AExtension) override;
  TypeClasseNetFormatter ClasseFormatter(IFormatter* AFormatter, const QString& AExtension) override;
  int32_t InfosFichier(const QString& ANomFichier, TypeClasseNetFormatter& AClasse, uint8_t& AGenre,
                       TypeVersion& AVersion) override;
  int32_t InfosFormatter(IFormatter* AFormatter, const QString& AExtension, uint8_t& AGenre, TypeVersion& AVersion,
                         TypeClasseNetFormatter& AClasse) override;

  const std::vector<TypeClasseNetFormatter>& Classes() const { return FClasses; }

 protected:
  ~TListeNetFormatterClass() override = default;
  // Sets the default class and the accepted classes in order of preference.
  virtual void Initialiser() = 0;

  TypeClasseNetFormatter FClasseParDefaut = nullptr;
  std::vector<TypeClasseNetFormatter> FClasses;
};
