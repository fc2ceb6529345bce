#pragma once
// The table of translations behind the translation dictionary, and the readers of its two sources:
// the "CHAINES" text of a language module (translated texts by name) and the DRC lists of the
// program's compiled strings (name, resource number and compiled text). A translation is data used
// as a format: it is kept only when its format specifiers are those of the compiled text.

#include "chaines_ressources.h"
#include "exceptions.h"
#include "guid.h"
#include "interface.h"
#include "modules_ressources.h"
#include "objet.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class TCustomTraceur;

// One resource string.
struct TTraduction {
  QString FCle;                   // "Module_RS_Nom"
  uint16_t FIdRessource = 0;      // 0 while unknown
  TypeHandleModule FModule = 0;   // 0 while unknown
  QString FValeur;                // the text served
};

struct TypeCleParIdRessourceEtModule {
  uint16_t IdRessource = 0;
  TypeHandleModule Module = 0;
  friend bool operator==(const TypeCleParIdRessourceEtModule&, const TypeCleParIdRessourceEtModule&) = default;
};
inline size_t qHash(const TypeCleParIdRessourceEtModule& ACle, size_t AGraine = 0) {
  return qHashMulti(AGraine, ACle.IdRessource, ACle.Module);
}

// Receives every translated text of the table and may change it.
class IPersonnalisationTraductions : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{3E0B7B6A-5C1D-4F2E-9A47-0C8D2E61B9F3}");
  virtual void Personnaliser(QString& ATexte) = 0;

 protected:
  ~IPersonnalisationTraductions() = default;
};

class TTableTraductions : public TObject {
 public:
  // False and nothing added when the name is already present (without case).
  bool CreerTraduction(const QString& ACle, uint16_t AIdRessource, const QString& AValeur, TypeHandleModule AModule);
  // Moves the entry to a new (number, module) key.
  void ModifierTraduction(TTraduction* AArticleTraduction, uint16_t AIdRessource, TypeHandleModule AModule);
  TTraduction* ChercherTraduction(const QString& ACle) const;
  TTraduction* ChercherTraduction(uint16_t AIdRessource, TypeHandleModule AModule) const;
  int NombreArticles() const { return int(FDictParCle.size()); }
  void PersonnaliserTraductions(IPersonnalisationTraductions* APersonnalisation);
  // The translated values by key, and their replacement (keys the table no longer has are
  // skipped): a personalisation that must run outside the dictionary's lock works on the copy.
  std::vector<std::pair<QString, QString>> Valeurs() const;
  void RemplacerValeurs(const std::vector<std::pair<QString, QString>>& AValeurs);
  // Traces every entry (other than the runtime's own) whose text is shared with another holder.
  void VerifierCompteursDeReferences(TCustomTraceur* ATraceur) const;

 private:
  static QString CleMinuscule(const QString& ACle) { return ACle.toLower(); }
  struct HachageCle {
    size_t operator()(const TypeCleParIdRessourceEtModule& ACle) const noexcept { return qHash(ACle); }
  };
  std::unordered_map<QString, std::unique_ptr<TTraduction>> FDictParCle;
  std::unordered_map<TypeCleParIdRessourceEtModule, TTraduction*, HachageCle> FDictParIdRessource;
};

// A translation refused because its format specifiers differ from the compiled text's.
struct TypeTraductionRefusee {
  QString Cle;
  QString Traduction;
  QString TexteCompile;
};

// Adds the elements cle="NAME">TEXT</chaine> of a CHAINES text (UTF-8) to the table; a repeated
// name keeps its first text.
void LireChaines(const QByteArray& AOctets, TTableTraductions& ATable, TCustomTraceur* ATrace);
// Why the CHAINES text of a module cannot serve: empty when it can; otherwise it holds no text
// (empty, or not a list of texts) or it is cut short (a text begun and not ended, or a list
// opened and not closed).
QString DefautModuleChaines(const QByteArray& AOctets);

// Applies one DRC text to the table for a module. Raises Exception "Chaîne de ressource dupliquée "
// + name when a name already has a number. A translation whose specifiers differ from the compiled
// text's is replaced by the compiled text and listed in ARefus.
void AppliquerDRC(const QString& ATexte, TypeHandleModule AModule, TTableTraductions& ATable, bool AComparerValeurs,
                  bool ASignalerInconnues, TCustomTraceur* ATrace, std::vector<TypeTraductionRefusee>& ARefus);

// Reads a DRC literal ([L]"...") starting at APosition; APosition ends after the closing quote.
// An unterminated literal runs to the end of the text.
QString LireLitteralDRC(QStringView ATexte, qsizetype& APosition);

// True when the translation may stand for the compiled text as a format: the compiled text is not
// a valid format (no argument is ever given to it), or both use the same arguments with the same
// kinds (integer, real, text, pointer).
bool SpecificateursCompatibles(const QString& ATexteCompile, const QString& ATraduction);

// The catalogue's compiled texts as a CHAINES text: the French language module shipped with the
// program.
QByteArray TexteChainesDuCatalogue();

ORB_CHAINE_RESSOURCE(Traduction_RS_ChaineDupliquee, "Traduction", "Traduction_RS_ChaineDupliquee",
                     "Chaîne de ressource dupliquée ");
ORB_CHAINE_RESSOURCE(Traduction_RS_TraductionRefusee, "Traduction", "Traduction_RS_TraductionRefusee",
                     "Traduction refusée pour %0:s : ses paramètres ne correspondent pas au texte d'origine, "
                     "qui est conservé.");
