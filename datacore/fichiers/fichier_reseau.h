#pragma once
// TFichierReseau: a file, or any stream, seen through a formatter that it owns. It opens or creates
// a file with a sharing mode, replaces an existing file safely when asked, and answers IFormatter
// by passing every call to its formatter (and IBinaryFormatter with the formatter's own interface,
// when the formatter has one). The formatter is made with the network file as the object that
// answers for it, so both are reached through one reference.
//
// Replacement: with the replace flag, the new content does not go into the file itself. It goes to
// a file without a name in the same folder (or, where the file system cannot make one, a hidden
// temporary name there), which takes the file's place only when the writer calls Valider: the new
// content is synced to disk, renamed over the former file in one step and the folder synced. Until
// then the former file stays whole under its name, and held against other openers; a network file
// freed without Valider, after a failed write or an exception, leaves it as it was and leaves no
// temporary file behind.

#include "flux_fichier.h"
#include "formatteur_binaire.h"

#include <QString>

#include <cstdint>
#include <memory>

ORB_CHAINE_RESSOURCE(SFichierReseauCreationImpossible, "RTLConsts", "SFCreateError", "Impossible de créer le fichier %s");

enum TypeModeOuvertureFichier : uint8_t {
  GOF_Aucun = 0,
  GOF_LectureSeule = 1,
  GOF_LectureEcriture = 2,
  GOF_LectureEcritureExclusive = 3,
  GOF_LectureSeuleExclusive = 4
};

// The access and sharing of an opening mode: any value other than GOF_LectureSeule,
// GOF_LectureEcriture and GOF_LectureEcritureExclusive reads and lets others read only.
TAccesFichier ModeOuvertureFichierReseau(TypeModeOuvertureFichier AMode);

// A formatter class as a value: its name and its constructor.
struct TClasseFormatterReseau {
  const char* Nom;
  TCustomFormatter* (*Instancier)(TEncoding AEncoding, bool AStrict, TStream* AFlux, bool AProprietaireFlux,
                                  IInterface* AConteneur);
};
using TypeClasseFormatter = const TClasseFormatterReseau*;
extern const TClasseFormatterReseau ClasseTBinaryFormatter;
extern const TClasseFormatterReseau ClasseTBinaryFormatterWithSize;

class TFichierReseau : public TObjetInterfacable, public virtual IFormatter {
 public:
  // How many times a busy file is tried when the retry flag is set, and the pause between tries.
  static constexpr int NombreEssaisOuverture = 10;
  static constexpr int PauseEntreEssaisMs = 50;

  // Over a stream (Create): the formatter is strict, in UTF-8.
  TFichierReseau(TypeClasseFormatter AClasse, TStream* AFlux, bool AProprietaireFlux);
  // Over a file (OuvrirFichierReseau). A missing file without ACreer, or a file that cannot be
  // created, opened, locked or set aside for replacement, raises EFCreateError with
  // "Impossible de créer le fichier %s" (full path). With AReessayer a file held by another opener
  // is tried again a bounded number of times.
  TFichierReseau(const QString& ANomFichier, TypeModeOuvertureFichier AMode, TypeClasseFormatter AClasse,
                 bool ACreer, bool ARemplacer, bool AReessayer);
  // A copy (CreateCopie): opened as above (a nil class takes the source's), then the source's whole
  // content, when it has any, copied in.
  TFichierReseau(TFichierReseau* ASource, const QString& ANomFichier, TypeModeOuvertureFichier AMode,
                 TypeClasseFormatter AClasse, bool ACreer, bool ARemplacer, bool AReessayer);

  static TFichierReseau* Create(TypeClasseFormatter AClasse, TStream* AFlux, bool AProprietaireFlux);
  static TFichierReseau* OuvrirFichierReseau(const QString& ANomFichier, TypeModeOuvertureFichier AMode,
                                             TypeClasseFormatter AClasse, bool ACreer, bool ARemplacer,
                                             bool AReessayer);
  static TFichierReseau* CreateCopie(TFichierReseau* ASource, const QString& ANomFichier,
                                     TypeModeOuvertureFichier AMode, TypeClasseFormatter AClasse, bool ACreer,
                                     bool ARemplacer, bool AReessayer);

  int32_t QueryInterface(const TGUID& AIID, void** AObjet) override {
    return TObjetInterfacable::QueryInterface(AIID, AObjet);
  }
  int32_t _AddRef() override { return TObjetInterfacable::_AddRef(); }
  int32_t _Release() override { return TObjetInterfacable::_Release(); }
  // IFormatter and its simple values; IBinaryFormatter is the formatter's own, when it has one.
  bool ChercherInterface(const TGUID& AIID, void** AObjet) override;

  // Puts a replacement in place: the new content is synced, renamed over the former file and the
  // folder synced; the network file stays open on the new file. Nothing when no replacement is
  // pending. A stream on which a write failed, or a failed sync or rename, raises EFCreateError
  // and leaves the former file as it was (the replacement is then dropped when the network file
  // is freed).
  // With AExigerDossierSynchronise false, a failed sync of the folder after the rename does not
  // raise: the network file is then open on the new file, whose name NomDurable tells may still be
  // taken back by a power cut.
  void Valider(bool AExigerDossierSynchronise = true);
  bool RemplacementEnAttente() const { return FRemplacement != nullptr; }
  bool NomDurable() const { return FNomDurable; }

  // The stream is a disk file whose times can be read.
  bool EstFichierPhysique() const;
  // The formatter (owned) and its class.
  TCustomFormatter* Formatter() const { return FFormatter; }
  TypeClasseFormatter ClasseFormatter() const { return FClasse; }
  // The file stream when the network file was opened over a file (else nil).
  TFluxFichier* FluxFichier() const { return FFluxFichier; }
  const QString& NomFichier() const { return FNomFichier; }

  // IFormatter, passed to the formatter.
  int32_t WriteBoolean(bool AValeur) override { return F()->WriteBoolean(AValeur); }
  int32_t ReadBoolean(bool& AValeur) override { return F()->ReadBoolean(AValeur); }
  int32_t WriteChar(char16_t AValeur) override { return F()->WriteChar(AValeur); }
  int32_t ReadChar(char16_t& AValeur) override { return F()->ReadChar(AValeur); }
  int32_t WriteShortInt(int8_t AValeur) override { return F()->WriteShortInt(AValeur); }
  int32_t ReadShortInt(int8_t& AValeur) override { return F()->ReadShortInt(AValeur); }
  int32_t WriteSmallInt(int16_t AValeur) override { return F()->WriteSmallInt(AValeur); }
  int32_t ReadSmallInt(int16_t& AValeur) override { return F()->ReadSmallInt(AValeur); }
  int32_t WriteInteger(int32_t AValeur) override { return F()->WriteInteger(AValeur); }
  int32_t ReadInteger(int32_t& AValeur) override { return F()->ReadInteger(AValeur); }
  int32_t WriteInt64(int64_t AValeur) override { return F()->WriteInt64(AValeur); }
  int32_t ReadInt64(int64_t& AValeur) override { return F()->ReadInt64(AValeur); }
  int32_t WriteLongint(int32_t AValeur) override { return F()->WriteLongint(AValeur); }
  int32_t ReadLongint(int32_t& AValeur) override { return F()->ReadLongint(AValeur); }
  int32_t WriteByte(uint8_t AValeur) override { return F()->WriteByte(AValeur); }
  int32_t ReadByte(uint8_t& AValeur) override { return F()->ReadByte(AValeur); }
  int32_t WriteWord(uint16_t AValeur) override { return F()->WriteWord(AValeur); }
  int32_t ReadWord(uint16_t& AValeur) override { return F()->ReadWord(AValeur); }
  int32_t WriteCardinal(uint32_t AValeur) override { return F()->WriteCardinal(AValeur); }
  int32_t ReadCardinal(uint32_t& AValeur) override { return F()->ReadCardinal(AValeur); }
  int32_t WriteLongWord(uint32_t AValeur) override { return F()->WriteLongWord(AValeur); }
  int32_t ReadLongWord(uint32_t& AValeur) override { return F()->ReadLongWord(AValeur); }
  int32_t WriteSingle(float AValeur) override { return F()->WriteSingle(AValeur); }
  int32_t ReadSingle(float& AValeur) override { return F()->ReadSingle(AValeur); }
  int32_t WriteDouble(double AValeur) override { return F()->WriteDouble(AValeur); }
  int32_t ReadDouble(double& AValeur) override { return F()->ReadDouble(AValeur); }
  int32_t WriteExtended(long double AValeur) override { return F()->WriteExtended(AValeur); }
  int32_t ReadExtended(long double& AValeur) override { return F()->ReadExtended(AValeur); }
  int32_t WriteReal(double AValeur) override { return F()->WriteReal(AValeur); }
  int32_t ReadReal(double& AValeur) override { return F()->ReadReal(AValeur); }
  int32_t WriteDateTime(double AValeur) override { return F()->WriteDateTime(AValeur); }
  int32_t ReadDateTime(double& AValeur) override { return F()->ReadDateTime(AValeur); }
  int32_t WriteString(const QString& AValeur) override { return F()->WriteString(AValeur); }
  int32_t ReadString(QString& AValeur) override { return F()->ReadString(AValeur); }
  int32_t EcrireClasse(TClasse AClasse) override { return F()->EcrireClasse(AClasse); }
  int32_t LireClasse(TClasse& AClasse) override { return F()->LireClasse(AClasse); }
  int32_t WriteGUID(const TGUID& AValeur) override { return F()->WriteGUID(AValeur); }
  int32_t ReadGUID(TGUID& AValeur) override { return F()->ReadGUID(AValeur); }
  int32_t WriteBytes(const void* ABuffer, int32_t ANombre) override { return F()->WriteBytes(ABuffer, ANombre); }
  int32_t ReadBytes(void* ABuffer, int32_t ANombre) override { return F()->ReadBytes(ABuffer, ANombre); }
  int32_t Write(const void* AValeur, const TypeInfoType* AInfo) override { return F()->Write(AValeur, AInfo); }
  int32_t Read(void* AValeur, const TypeInfoType* AInfo) override { return F()->Read(AValeur, AInfo); }
  int32_t DebutEcritureElement(const QString& ANom) override { return F()->DebutEcritureElement(ANom); }
  int32_t DebutLectureElement(const QString& ANom) override { return F()->DebutLectureElement(ANom); }
  int32_t FinEcritureElement() override { return F()->FinEcritureElement(); }
  int32_t FinLectureElement() override { return F()->FinLectureElement(); }
  TStream* GetStream() override { return F()->GetStream(); }
  TEncoding GetEncoding() override { return F()->GetEncoding(); }
  void SetEncoding(TEncoding AEncoding) override { F()->SetEncoding(AEncoding); }
  bool GetModeStrict() override { return F()->GetModeStrict(); }
  IFormatter* SetModeStrict(bool AStrict) override {
    F()->SetModeStrict(AStrict);
    return this;
  }
  TRef<IContexteSerialisation> GetContexte() override { return F()->GetContexte(); }
  void SetContexte(IContexteSerialisation* AContexte) override { F()->SetContexte(AContexte); }
  void EcrireInterface(IInterface* AObjet, TypeClasseFormatSerialisation AFormat) override {
    F()->EcrireInterface(AObjet, AFormat);
  }
  TRef<IInterface> LireInterface(TypeClasseFormatSerialisation AFormat, TClasse AClasseAttendue = nullptr) override {
    return F()->LireInterface(AFormat, AClasseAttendue);
  }
  void EcrireObjet(TObject* AObjet, TypeClasseFormatSerialisation AFormat) override {
    F()->EcrireObjet(AObjet, AFormat);
  }
  TObject* LireObjet(TypeClasseFormatSerialisation AFormat, TClasse AClasseAttendue = nullptr) override {
    return F()->LireObjet(AFormat, AClasseAttendue);
  }

 protected:
  ~TFichierReseau() override;

 private:
  struct TRemplacement;

  IFormatter* F() const { return FFormatter->CommeFormatter(); }
  // One attempt at opening the file; raises on failure (nothing left behind).
  void Ouvrir(TypeModeOuvertureFichier AMode, bool ACreer, bool ARemplacer);
  // Frees the formatter and drops a pending replacement.
  void Fermer() noexcept;
  [[noreturn]] void ErreurCreation() const;

  TypeClasseFormatter FClasse;
  TCustomFormatter* FFormatter = nullptr;
  TFluxFichier* FFluxFichier = nullptr;
  QString FNomFichier;
  std::unique_ptr<TRemplacement> FRemplacement;
  bool FNomDurable = true;
};
