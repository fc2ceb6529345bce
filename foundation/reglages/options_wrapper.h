#pragma once
// Options wrappers: a set of option variables bound to a property tree, so that every option has a
// dotted name, a description, a default and a current value, can be listed, shown as text, edited,
// reset to its default, and saved to or loaded from "<name>.xml" in the options folder (the
// program's folder, or $ORB_DOSSIER_OPTIONS).
//
// Loading never raises and never half-applies a file: the whole file is read and checked first; a
// file that cannot be parsed or holds a value of the wrong kind is renamed aside (never deleted),
// reported, and the variables keep the values they had. Names the wrapper does not declare are
// left out of what is taken (and reported): every option listed has its description and type. Options that lower the system's security
// are taken from a file only in a development configuration or when the file and its folder
// belong to root or to the running user and nobody else may write them; otherwise they are
// ignored, and that is reported. Saving replaces the file atomically.
//
// TOptionsWrapperRTTI<T> binds the fields of an options record from a hand-written table (name,
// description, offset, type descriptor) instead of attributes.

#include "chaines_ressources.h"
#include "interface.h"
#include "attributs_types.h"
#include "liste_valeurs.h"
#include "proprietes.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

class QObject;

enum TypeModeLiaison : uint8_t {
  mlInitWrapper = 0,   // each variable writes its value and its default into the trees
  mlValidWrapper = 1,  // each variable takes the value stored in the value tree, when there is one
};

// The editor of non-Boolean option values, supplied by the user interface.
class IOptionSaisiesDiverses : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{5B0E39C2-7D41-4E8A-9C36-2F1A8D4E6B17}");
  // Edits AValeur (its kind must stay the same); true when the user confirmed.
  virtual bool SaisirValeur(TypeValeurProp& AValeur, const QString& ACaption, const TypeListeString& AListeValeurs,
                            QObject* AParent) = 0;

 protected:
  ~IOptionSaisiesDiverses() = default;
};

// What is known of an option besides its values.
class TAutreInfo {
 public:
  QString Description;
  QString StrDuType;           // the enumeration or set type's name; empty for other kinds
  TypeListeString ListeEnum;   // the names of the enumeration's values, or of the set's elements
};

// One option of an options record: its dotted name, its description, the field's offset in the
// record, its type descriptor, and whether a value other than the default lowers security.
struct TypeDeclOption {
  const char* Nom;
  const char* Descr;
  int32_t Offset;
  const TypeInfoType* TypeInf;
  bool AbaisseSecurite = false;
};

// An options record's declaration: the set's name (also its file's name) and its options.
struct TypeDeclarationOptions {
  const char* NomOptions;
  std::span<const TypeDeclOption> Options;
};

class TOptionsWrapper {
 public:
  explicit TOptionsWrapper(const QString& ANomOptions);
  virtual ~TOptionsWrapper();
  TOptionsWrapper(const TOptionsWrapper&) = delete;
  TOptionsWrapper& operator=(const TOptionsWrapper&) = delete;

  // One Bind call per option.
  virtual void BindOptions(TypeModeLiaison AMode) = 0;
  // The wrapper's class name, as the loading question shows it.
  virtual QString NomClasse() const { return QStringLiteral("TOptionsWrapper"); }

  void Bind(const QString& APathProp, int32_t& AVal, int32_t AValDef, const QString& ADescr, TypeModeLiaison AMode);
  void Bind(const QString& APathProp, uint32_t& AVal, uint32_t AValDef, const QString& ADescr, TypeModeLiaison AMode);
  void Bind(const QString& APathProp, int64_t& AVal, int64_t AValDef, const QString& ADescr, TypeModeLiaison AMode);
  void Bind(const QString& APathProp, long double& AVal, long double AValDef, const QString& ADescr,
            TypeModeLiaison AMode);
  void Bind(const QString& APathProp, TDateTimeProp& AVal, TDateTimeProp AValDef, const QString& ADescr,
            TypeModeLiaison AMode);
  void Bind(const QString& APathProp, QString& AVal, const QString& AValDef, const QString& ADescr,
            TypeModeLiaison AMode);
  void Bind(const QString& APathProp, bool& AVal, bool AValDef, const QString& ADescr, TypeModeLiaison AMode);
  void Bind(const QString& APathProp, TProprietes& AVal, const TProprietes& AValDef, const QString& ADescr,
            TypeModeLiaison AMode);
  // An enumeration stored as its ordinal. With type information its name and value names are
  // recorded, and a stored ordinal outside its values is refused.
  template <class E>
  void BindEnum(const QString& APathProp, E& AVal, E AValDef, const QString& ADescr, const TypeInfoType* ATypeInfoEnum,
                TypeModeLiaison AMode) {
    static_assert(sizeof(E) <= 4);
    BindEnumBrut(APathProp, &AVal, &AValDef, int32_t(sizeof(E)), ADescr, ATypeInfoEnum, AMode);
  }
  void BindEnumBrut(const QString& APathProp, void* AVal, const void* AValDef, int32_t ATaille, const QString& ADescr,
                    const TypeInfoType* ATypeInfoEnum, TypeModeLiaison AMode);
  // A set of ATaille bytes (at most 32); with type information (a set type whose element type is
  // an enumeration) the set type's name and the element names are recorded.
  void BindSet(const QString& APathProp, void* AVal, const void* AValDef, const QString& ADescr, int32_t ATaille,
               const TypeInfoType* ATypeInfoSetof, TypeModeLiaison AMode);
  void BindSet(const QString& APathProp, void* AVal, const void* AValDef, const QString& ADescr, int32_t ATaille,
               TypeModeLiaison AMode) {
    BindSet(APathProp, AVal, AValDef, ADescr, ATaille, nullptr, AMode);
  }

  void Initialiser();
  void Valider();
  void Vider();
  void AddSubTree(const QString& ANomClef);
  int NbOptions() const;
  // The option at position ANumero, in the order of enumeration of the value tree.
  QString StrIdentifiant(int ANumero) const;
  QString StrDescription(int ANumero) const;
  QString StrType(int ANumero) const;
  QString StrValeur(int ANumero) const;
  bool EstValeurParDefaut(int ANumero) const;
  // A Boolean option is switched at once; another goes to the editor and is stored when confirmed.
  // True once done or shown to the editor (confirmed or cancelled); false when there is no editor.
  bool EditerOptionNumero(int ANumero, QObject* AParent);
  bool AffecterValeurParDefautAOptionNumero(int ANumero);

  QString FichierSauvegarde() const;
  // Writes the value tree as the options file, atomically; false (reported) on failure.
  bool ToFile();
  // Reads the options file into the variables; true when values were taken from it.
  bool FromFile();
  bool DeleteFile();

  template <class W>
  static bool ChargerDepuisFichier() {
    W wrapper;
    return wrapper.FromFile();
  }

  // The options whose non-default values lower security (dotted names).
  const QStringList& OptionsAbaissantSecurite() const { return FOptionsSensibles; }

  QString FNomOptions;
  TProprietes FValeurOptions;
  TProprietes FValeursParDefaut;
  std::vector<std::pair<QString, std::unique_ptr<TAutreInfo>>> FAutresInfos;
  TRef<IOptionSaisiesDiverses> FOptionSaisiesDiverses;

 protected:
  // Binds one declared field by its type descriptor (the other kinds are not bound).
  void LierChamp(const QString& ANom, const QString& ADescr, const TypeInfoType* AType, void* AVal, const void* AValDef,
                 TypeModeLiaison AMode);
  QStringList FOptionsSensibles;

 private:
  TAutreInfo& AjouterInfo(const QString& APathProp, const QString& ADescr);
  const TAutreInfo& InfoOption(const QString& APathProp) const;
  const TAutreInfo* ChercherInfo(const QString& APathProp) const;
  bool OptionDeclaree(const QString& APathProp) const;
  TProprietes::TypeCoupleEnumere OptionNumero(int ANumero) const;
  // The dotted names of the value tree's leaves, in order, made once for every row of a listing;
  // remade after the wrapper changes the tree's names, or when NbOptions finds another count.
  const std::vector<QString>& NomsFeuilles() const;
  void OublierNomsFeuilles() const { FNomsFeuillesValides = false; }
  mutable std::vector<QString> FNomsFeuilles;
  mutable bool FNomsFeuillesValides = false;
  // The information of each option by its name without case, for the listing's rows.
  mutable QHash<QString, std::size_t> FIndexInfos;
  mutable std::size_t FTailleIndexInfos = std::size_t(-1);
  void MettreDeCote(const QString& AChemin, const QString& ARaison);
};

// A wrapper over the fields of an options record T, declared by a table.
struct TypeInfoOpt {
  QString Name;
  QString Descr;
  int32_t Offset;
  int32_t Taille;
  const TypeInfoType* TypeInf;
};

template <class T>
class TOptionsWrapperRTTI : public TOptionsWrapper {
 public:
  TOptionsWrapperRTTI(T& AGlobale, const T& ADefaut, const TypeDeclarationOptions& ADeclaration)
      : TOptionsWrapper(QString::fromUtf8(ADeclaration.NomOptions)), FAddrGlobale(&AGlobale), FOptionsDef(ADefaut) {
    for (const TypeDeclOption& d : ADeclaration.Options) {
      const int32_t taille = d.TypeInf ? d.TypeInf->TailleMemoire : 0;
      // A declaration outside the record is a programming error: it is not bound.
      if (d.Offset < 0 || taille <= 0 || size_t(d.Offset) + size_t(taille) > sizeof(T)) continue;
      FOpts.push_back({QString::fromUtf8(d.Nom), QString::fromUtf8(d.Descr), d.Offset, taille, d.TypeInf});
      if (d.AbaisseSecurite) FOptionsSensibles.append(QString::fromUtf8(d.Nom));
    }
  }

  void BindOptions(TypeModeLiaison AMode) override {
    for (const TypeInfoOpt& o : FOpts)
      LierChamp(o.Name, o.Descr, o.TypeInf, reinterpret_cast<char*>(FAddrGlobale) + o.Offset,
                reinterpret_cast<const char*>(&FOptionsDef) + o.Offset, AMode);
  }

  T* FAddrGlobale;
  T FOptionsDef;
  std::vector<TypeInfoOpt> FOpts;
};

// --- Configuration and reports ---

// True in a development build (without NDEBUG) unless changed: security-lowering options are then
// taken from any options file, and files are read without the confirmation question.
bool ConfigurationDeveloppement();
void DefinirConfigurationDeveloppement(bool ADeveloppement);

// True when the file is a regular file (not a link) owned by root or by the running user, its
// folder too, and neither may be written by anybody else.
bool FichierAdministrateur(const QString& AChemin);

// Where the options' reports go (a file set aside, options ignored, a failed save); the process's
// log until the event journal installs itself.
using TypeJournalOptions = std::function<void(const QString& AMessage)>;
void DefinirJournalOptions(TypeJournalOptions AJournal);

// The folder of the options files, with its trailing "/".
QString DossierOptions();

ORB_CHAINE_RESSOURCE(SOptionsQuestionLecture, "OptionsWrapper", "SQuestionLecture",
                     "Voulez-vous lire le fichier xml (%s) d'options alors que le logiciel a été compilé en mode release"
                     "\r\net que le fichier xml ne contient pas forcément les options de production ?");
ORB_CHAINE_RESSOURCE(SOptionsModification, "OptionsWrapper", "SModification", "Modification de %s (%s)");
ORB_CHAINE_RESSOURCE(SOptionsFichierMisDeCote, "OptionsWrapper", "SFichierMisDeCote",
                     "Fichier d'options \"%s\" invalide (%s) : renommé en \"%s\", ses valeurs ne sont pas appliquées.");
ORB_CHAINE_RESSOURCE(SOptionsFichierNonRenomme, "OptionsWrapper", "SFichierNonRenomme",
                     "Fichier d'options \"%s\" invalide (%s) : impossible de le renommer, ses valeurs ne sont pas appliquées.");
ORB_CHAINE_RESSOURCE(SOptionsFichierIllisible, "OptionsWrapper", "SFichierIllisible",
                     "Fichier d'options \"%s\" illisible : %s");
ORB_CHAINE_RESSOURCE(SOptionsNonConfirme, "OptionsWrapper", "SNonConfirme",
                     "Fichier d'options \"%s\" non lu : personne ne peut confirmer sa lecture.");
ORB_CHAINE_RESSOURCE(SOptionsIgnorees, "OptionsWrapper", "SIgnorees",
                     "Options ignorées dans \"%s\" (le fichier ou son dossier peut être modifié par un autre "
                     "utilisateur que l'administrateur) : %s");
ORB_CHAINE_RESSOURCE(SOptionsInconnues, "OptionsWrapper", "SInconnues",
                     "Options inconnues ignorées dans \"%s\" : %s");
ORB_CHAINE_RESSOURCE(SOptionsEchecEnregistrement, "OptionsWrapper", "SEchecEnregistrement",
                     "Impossible d'enregistrer les options dans \"%s\" : %s");
ORB_CHAINE_RESSOURCE(SOptionsFichierTropGrand, "OptionsWrapper", "SFichierTropGrand", "fichier trop grand");
ORB_CHAINE_RESSOURCE(SOptionsEnumerationHorsLimites, "OptionsWrapper", "SEnumerationHorsLimites",
                     "Valeur %d hors de l'énumération %s pour \"%s\"");
