#pragma once
// The base file's layout and its formatter.
//
// A network base lives in one file: a 276-byte file header (the signature of the formatter class
// that wrote it, the file's version bytes 1 and 1, the version of the program that wrote it), a
// 44-byte base header (the number of data sections and the base's identifier), a "PARAM" section,
// one "DATA" section per named data object, then the "CMD" sections of the command journal,
// appended one after another. Every section after its tag carries a signed 32-bit size: the bytes
// that follow it up to the section's end. TNetDatabaseFormatter reads and writes that layout; a
// kind of base derives its formatter class from TClasseNetDatabaseFormatter (its signature and
// kind) and keeps the layout.
//
// Everything read from a file is checked before use: a size or a count that is negative or goes
// past the end of the file is a read error with the section's own message, and nothing is
// allocated or skipped on its word.
//
// The skeleton of a file (TSqueletteNetFichier, built by ConstruireSquelette) lists its sections
// with their positions and sizes; CopierElementsSquelette copies a chosen part of them to another
// stream, for instance a base without some of its tables.
//
// The formatter reaches its base and its base file through two narrow interfaces
// (INetBaseFormatter, IFichierNetBaseFormatter) that the network base and the base file answer.

#include "chaine_courte.h"
#include "net_formatter.h"
#include "resultat.h"
#include "version.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class TCustomNetDonnee;
class TCommandeModification;

// ---------------------------------------------------------------------------------------------
// Texts

ORB_CHAINE_RESSOURCE(SNetDbLireEnteteFichier_S, "NetDatabaseFormatter", "SNetDbLireEnteteFichier_S",
                     "LireEnteteFichier %s : Erreur chargement");
ORB_CHAINE_RESSOURCE(SNetDbDifferenceTaille_S, "NetDatabaseFormatter", "SNetDbDifferenceTaille_S",
                     "Différence de taille écrite et lue de la netdonnee %s");
ORB_CHAINE_RESSOURCE(SNetDbNombreTablesLues, "NetDatabaseFormatter", "SNetDbNombreTablesLues",
                     "Nombre de tables lues inférieur au nombre de tables écrites");
ORB_CHAINE_RESSOURCE(SNetDbLireCommande_S, "NetDatabaseFormatter", "SNetDbLireCommande_S",
                     "LireCommande %s : Erreur chargement");
ORB_CHAINE_RESSOURCE(SNetDbNetDonneeInconnue_S, "NetDatabaseFormatter", "SNetDbNetDonneeInconnue_S",
                     "La netdonnee %s est écrite dans le fichier mais n'est plus connue (peut-être normal)");
// Refusals of a copy of sections that would make an unreadable file.
ORB_CHAINE_RESSOURCE(SNetDbExcluAbsent_S, "NetDatabaseFormatter", "SNetDbExcluAbsent_S",
                     "Copie du fichier impossible : la netdonnee %s à exclure n'est pas dans le fichier");
ORB_CHAINE_RESSOURCE(SNetDbCopieCourte, "NetDatabaseFormatter", "SNetDbCopieCourte",
                     "Copie du fichier impossible : écriture incomplète");
// A data object count that differs from the number of sections written.
ORB_CHAINE_RESSOURCE(SNetDbNombreNetDonneesEcrites_DD, "NetDatabaseFormatter", "SNetDbNombreNetDonneesEcrites_DD",
                     "Nombre de netdonnees annoncé (%d) différent du nombre écrit (%d)");
// Bytes after the last section that are not a command (the warning of the journal).
ORB_CHAINE_NOMBRE(SNetDbOctetsApresCommandes_DS, "NetDatabaseFormatter", "SNetDbOctetsApresCommandes_DS",
                  "%d octet non nul après la dernière commande du fichier %s a été ignoré",
                  "%d octets non nuls après la dernière commande du fichier %s ont été ignorés");

// ---------------------------------------------------------------------------------------------
// Headers

// The file header: 276 bytes at offset 0.
struct TypeEnteteNetFichier {
  static constexpr int Taille = 276;

  uint16_t Signature = 0;
  uint8_t VersionFichier = 0;
  uint8_t SousVersionFichier = 0;
  TypeNetVersion VersionBase;

  // A file of version 1, sub-version 0 has only the count of its base header.
  bool EnteteNetBaseCourte() const { return VersionFichier == 1 && SousVersionFichier == 0; }

  QByteArray EnOctets() const;
  // From exactly Taille bytes (else the capacity error of the raw records).
  static TypeEnteteNetFichier DepuisOctets(QByteArrayView AOctets);
};

// The base header: 44 bytes after the file header (only the 4 bytes of the count in a file of
// sub-version 0).
struct TypeEnteteNetBase {
  static constexpr int Taille = 44;
  static constexpr int TailleCourte = 4;

  int32_t NombreNetDonnees = 0;
  TChaineCourteAnsi<38> IdentifiantBase;
  uint8_t Reserve = 0;

  // The identifier as text, at most 38 characters whatever its stored length says.
  QString Identifiant() const { return IdentifiantBase.TexteBorne(); }

  QByteArray EnOctets() const;
  static TypeEnteteNetBase DepuisOctets(QByteArrayView AOctets);
};

// ---------------------------------------------------------------------------------------------
// What the formatter asks of the base and of the base file

// The network base, as the base-file formatter sees it.
class INetBaseFormatter : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{639F46B3-8F58-41F1-A6F2-0FDE8DDDFDB8}");
  // The program's version (by default the application-information service's).
  virtual void GetVersionApplication(TypeVersion& AVersion) = 0;
  // The current version, and with AOuverture also the version at opening (may prepare a conversion).
  virtual void SetVersion(const TypeVersion& AVersion, bool AOuverture) = 0;
  // The number of the base's data objects.
  virtual int32_t NombreNetDonnees() = 0;
  // The identifier written in the base header (empty with the base's option 0x2000).
  virtual QString GetNomEnteteBase() = 0;
  // The identifier read from the base header.
  virtual void SetIdentifiantBase(const QString& AIdentifiant) = 0;
  virtual uint32_t GetOptions() = 0;
  // Empties the base's tables.
  virtual void ViderDonnees() = 0;
  // The data object of that name (through the base's name translator during a read), or nil.
  virtual TCustomNetDonnee* GetNetDonneeParNom(const QString& ANom) = 0;

 protected:
  ~INetBaseFormatter() = default;
};

// The base file, as the base-file formatter sees it (the object given to CreatePourFichier).
class IFichierNetBaseFormatter : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{154D8AA9-612B-41F2-BC8A-5E2EB7709333}");
  // The full file name, as the read messages show it.
  virtual QString GetNomFichier() = 0;
  // The base (nil: the headers are read and written without a base).
  virtual INetBaseFormatter* GetNetBaseFormatter() = 0;
  // The content of the parameters section (nothing in this system).
  virtual void LireParametres(IFormatter* AFormatter, TRef<IErreur>& AErreur) = 0;
  virtual void EcrireParametres(IFormatter* AFormatter, TRef<IErreur>& AErreur) = 0;

 protected:
  ~IFichierNetBaseFormatter() = default;
};

// ---------------------------------------------------------------------------------------------
// Skeleton of a file

enum TypeGenreElementSquelette : uint8_t {
  GES_EnteteNetFichier = 0,
  GES_EnteteNetBase = 1,
  GES_ParametresBase = 2,
  GES_NetDonnee = 3,
  GES_Commandes = 4
};
// A set of kinds: bit n for kind n; 0 (empty) means every kind.
using TypeGenresElementSquelette = uint8_t;
constexpr TypeGenresElementSquelette GenreSquelette(TypeGenreElementSquelette AGenre) {
  return TypeGenresElementSquelette(1u << AGenre);
}

// One piece of a section's raw bytes with its fingerprint, as a raw-data cutter cuts them.
struct TypeInfosDonneesBrute {
  int32_t Ordre = 0;
  QByteArray Empreinte;
  int64_t Debut = 0;
  int64_t Taille = 0;
};

struct TElementSquelette {
  int64_t FDebut = 0;   // position of the section's tag
  int64_t FTaille = 0;  // bytes from the tag to the end of the section's content
  QString FNom;
  TypeGenreElementSquelette FGenre = GES_ParametresBase;
  std::vector<TypeInfosDonneesBrute> FInfosDonneesBrute;

  int32_t NombreEmpreintes() const { return int32_t(FInfosDonneesBrute.size()); }
};

class TSqueletteNetFichier {
 public:
  TypeEnteteNetFichier FEnteteNetFichier;
  bool FGestionEnteteNetBase = false;
  TypeEnteteNetBase FEnteteNetBase;
  std::vector<std::unique_ptr<TElementSquelette>> FElementsSquelette;  // in file order
  uint32_t FTailleEmpreinte = 0;

  int32_t NombreElements() const { return int32_t(FElementsSquelette.size()); }
  TElementSquelette* Element(int32_t AIndice) const { return FElementsSquelette.at(std::size_t(AIndice)).get(); }
  // The first element of that name and kind, or nil.
  TElementSquelette* ChercherElement(const QString& ANom, TypeGenreElementSquelette AGenre) const;
  int32_t NombreElementsDeGenre(TypeGenreElementSquelette AGenre) const;
};

// Cuts a section's raw bytes into pieces with fingerprints. Nothing in this system implements it.
class IDecoupeurDonneesBrutes : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{D1423AF5-8F23-4BE3-A396-CF9C674EF442}");
  virtual uint32_t TailleEmpreinte() = 0;
  virtual std::vector<TypeInfosDonneesBrute> Decouper(const QByteArray& AOctets, TypeGenreElementSquelette AGenre) = 0;

 protected:
  ~IDecoupeurDonneesBrutes() = default;
};

// Fills a skeleton while a formatter reads a file through it.
class TConstructeurSquelette {
 public:
  TConstructeurSquelette(TSqueletteNetFichier* ASquelette, IDecoupeurDonneesBrutes* ADecoupeur);

  TSqueletteNetFichier* FSquelette;
  TRef<IDecoupeurDonneesBrutes> FDecoupeurDonneesBrutes;
  int64_t FPositionSignature = 0;  // where the section being read began (its tag)
  TElementSquelette* FElementCommandes = nullptr;

  // Appends an element; with a cutter, its raw bytes (read from AFlux, position restored) cut.
  TElementSquelette* AjouterElement(TStream* AFlux, const QString& ANom, TypeGenreElementSquelette AGenre,
                                    int64_t ADebut, int64_t ATaille);
};

class INetFormatterMonoFichier : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{D8AE344D-0C41-4DD1-A594-E9D5D837969B}");
  // The reads of a file while a skeleton is built: the base is not touched.
  virtual void LireEnteteFichier(TConstructeurSquelette* AConstructeur, TRef<IErreur>& AErreur) = 0;
  virtual void LireNetDonnee(TConstructeurSquelette* AConstructeur, TCustomNetDonnee*& ANetDonnee,
                             TRef<IErreur>& AErreur) = 0;
  virtual void LireCommande(TConstructeurSquelette* AConstructeur, TCommandeModification*& ACommande,
                            TRef<IErreur>& AErreur) = 0;
  // A new skeleton of the whole stream (the caller owns it); the position is kept.
  virtual std::unique_ptr<TSqueletteNetFichier> ConstruireSquelette(IDecoupeurDonneesBrutes* ADecoupeur) = 0;
  // Copies the skeleton's elements of the kinds asked (0: every kind), except the data sections
  // named in AExclus, from this formatter's stream to ADestination's.
  virtual void CopierElementsSquelette(TSqueletteNetFichier* ASquelette, IFormatter* ADestination,
                                       TypeGenresElementSquelette AGenres, const QStringList& AExclus) = 0;

 protected:
  ~INetFormatterMonoFichier() = default;
};

// ---------------------------------------------------------------------------------------------
// The formatter

// The class of a base-file formatter: its class operations (GenreFichier stays with each kind).
class TClasseNetDatabaseFormatter : public TClasseNetFormatter {
 public:
  const char* NomClasse() const override { return "TNetDatabaseFormatter"; }
  // True when the signature is the class's (extension and stream are not consulted).
  bool AccepteFichier(uint16_t ASignature, const QString& AExtension, IFormatter* AFormatter) const override;
  // The file has a base header.
  virtual bool GestionEnteteNetBase() const { return true; }
  virtual uint16_t Signature() const { return 0; }
  // The serialisation format of the commands (TFSFichierCommandes).
  virtual TypeClasseFormatSerialisation ClasseFormatCommandes() const;
};

class TNetDatabaseFormatter;

// The classes of base-file formatters derive from this with their formatter F (made with its
// class value first, then the arguments of TNetFormatter).
template <class F = TNetDatabaseFormatter, class Base = TClasseNetDatabaseFormatter>
class TClasseNetDatabaseFormatterDe : public Base {
 protected:
  TNetFormatter* Instancier(TEncoding AEncoding, TStream* AFlux, IInterface* AFichier) const override {
    return Creer<F>(static_cast<const TClasseNetDatabaseFormatter*>(this), AEncoding, AFlux, AFichier);
  }
};

class TNetDatabaseFormatter : public TNetFormatter, public INetFormatterMonoFichier {
  ORB_INTERFACES(TNetFormatter, INetFormatterMonoFichier)

 public:
  // Strict, not owning the stream; AFichier (the base file, answering IFichierNetBaseFormatter,
  // or nil) is kept.
  TNetDatabaseFormatter(const TClasseNetDatabaseFormatter* AClasse, TEncoding AEncoding, TStream* AFlux,
                        IInterface* AFichier);

  QString NomClasse() const override { return QStringLiteral("TNetDatabaseFormatter"); }
  const TClasseNetDatabaseFormatter* Classe() const { return FClasse; }

  // Reading, in this order: the header; while EstNetDonneeSuivante, LireNetDonnee; while
  // EstCommandeSuivante, LireCommande.
  void LireEnteteFichier(TRef<IErreur>& AErreur) override;
  bool EstNetDonneeSuivante() override;
  void LireNetDonnee(TCustomNetDonnee*& ANetDonnee, TRef<IErreur>& AErreur) override;
  bool EstCommandeSuivante() override;
  // ACommande is the command read (the caller owns it and frees it with LibererInstance).
  void LireCommande(TCommandeModification*& ACommande, TRef<IErreur>& AErreur) override;
  // Writing, on a fresh formatter over an empty stream: the header, then each data object; or
  // commands, each appended at the end of the stream.
  void EcrireEnteteFichier(TRef<IErreur>& AErreur) override;
  void EcrireNetDonnee(TCustomNetDonnee* ANetDonnee, TRef<IErreur>& AErreur) override;
  void EcrireCommande(TCommandeModification* ACommande, TRef<IErreur>& AErreur) override;
  // The version and kind of the file from its header: 1, or -1 when the header cannot be read.
  int32_t LireVersionFichier(TypeVersion& AVersion, uint8_t& AGenre) override;

  void LireEnteteFichier(TConstructeurSquelette* AConstructeur, TRef<IErreur>& AErreur) override;
  void LireNetDonnee(TConstructeurSquelette* AConstructeur, TCustomNetDonnee*& ANetDonnee,
                     TRef<IErreur>& AErreur) override;
  void LireCommande(TConstructeurSquelette* AConstructeur, TCommandeModification*& ACommande,
                    TRef<IErreur>& AErreur) override;
  std::unique_ptr<TSqueletteNetFichier> ConstruireSquelette(IDecoupeurDonneesBrutes* ADecoupeur) override;
  void CopierElementsSquelette(TSqueletteNetFichier* ASquelette, IFormatter* ADestination,
                               TypeGenresElementSquelette AGenres, const QStringList& AExclus) override;

  // Command aliases: a class whose meta information has an alias is written under the alias's
  // name; an alias read stands for its command class.
  int32_t EcrireMetaInfo(IMetaInfo* AMetaInfo) override;
  TRef<IMetaInfo> LireMetaInfo(int32_t& ACompte) override;

  // What was read or written last.
  const TypeEnteteNetFichier& EnteteNetFichier() const { return FEnteteNetFichier; }
  const TypeEnteteNetBase& EnteteNetBase() const { return FEnteteNetBase; }
  int32_t NombreNetDonneesLues() const { return FNombreNetDonneesLues; }
  // The number of data sections this formatter wrote since its header.
  int32_t NombreNetDonneesEcrites() const { return FNombreNetDonneesEcrites; }
  // The count the header announces and the sections written agree (to check before an image
  // written by this formatter is installed).
  bool NombreNetDonneesCoherent() const { return FNombreNetDonneesEcrites == FEnteteNetBase.NombreNetDonnees; }

 protected:
  ~TNetDatabaseFormatter() override = default;

  // This class reads and writes values as the binary formatter does (a descendant may not).
  bool ValeursDirectes() const override;

  // The base file and the base, when there are.
  IFichierNetBaseFormatter* FichierBase() const { return FFichierBase.get(); }
  INetBaseFormatter* NetBase() const;
  QString NomFichier() const;

 private:
  // The probe of a section's tag (EstNetDonneeSuivante, EstCommandeSuivante).
  bool EstSectionSuivante(const QString& ATag);
  void LireEnteteFichierInterne(TConstructeurSquelette* AConstructeur, TRef<IErreur>& AErreur);
  // A size field read and checked against the bytes left in the stream: false when it cannot be.
  bool LireTaille(int32_t& ATaille);
  // The current position of the stream.
  int64_t Position();
  void Positionner(int64_t APosition);
  // Reserves a size field; patches it with the bytes written since.
  int64_t ReserverTaille();
  void CorrigerTaille(int64_t APositionTaille);
  [[noreturn]] void ErreurEcriture(const QString& AMessage);

  const TClasseNetDatabaseFormatter* FClasse;
  TRef<IFichierNetBaseFormatter> FFichierBase;
  TypeEnteteNetFichier FEnteteNetFichier;
  TypeEnteteNetBase FEnteteNetBase;
  int32_t FNombreNetDonneesLues = 0;
  int32_t FNombreNetDonneesEcrites = 0;
};
