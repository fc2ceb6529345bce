#pragma once
// An import run with a final report: while records are accepted, the concrete import counts, per
// kind of data (entity), the items it created and modified; at the end the screen asks for the
// report text. The texts of each entity come from a table the concrete import supplies. Two
// counters add the ignored lines and the lines in error.
//
// Every line the run did not take is counted and named with its reason, whether or not the run has
// a handler: one that could not be read (its exception's message), one without the mandatory values
// (an empty line counts as ignored), one the concrete import refused (the import notes its own
// reason, NoterLigneIgnoree / NoterLigneEnErreur). Below each count's sentence, the report names the
// first lines (MaxLignesNommeesRapport of each kind), then how many more there were; below the
// count of the items modified, the records that modified them, each with what it changed.

#include "chaines_ressources.h"
#include "import_export.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <vector>

ORB_CHAINE_RESSOURCE(ImportAvecRapport_RS_ImportAucuneDonneeTraitee, "ImportAvecRapport",
                     "ImportAvecRapport_RS_ImportAucuneDonneeTraitee", "Aucune nouvelle donnée n'a été importée");
ORB_CHAINE_RESSOURCE(ImportAvecRapport_RS_ImportAutreDonneeTraitee, "ImportAvecRapport",
                     "ImportAvecRapport_RS_ImportAutreDonneeTraitee", "Autre donnée créée ou modifiée");
ORB_CHAINE_RESSOURCE(ImportAvecRapport_RS_ImportAutresDonneesTraitees, "ImportAvecRapport",
                     "ImportAvecRapport_RS_ImportAutresDonneesTraitees", "Autres données créées ou modifiées");
ORB_CHAINE_RESSOURCE(ImportAvecRapport_RS_ImportUneLigneIgnoree, "ImportAvecRapport",
                     "ImportAvecRapport_RS_ImportUneLigneIgnoree", "Une ligne a été ignorée");
ORB_CHAINE_RESSOURCE(ImportAvecRapport_RS_ImportPlusieursLignesIgnorees, "ImportAvecRapport",
                     "ImportAvecRapport_RS_ImportPlusieursLignesIgnorees", "%d lignes ont été ignorées");
ORB_CHAINE_RESSOURCE(ImportAvecRapport_RS_ImportUneLigneEnErreur, "ImportAvecRapport",
                     "ImportAvecRapport_RS_ImportUneLigneEnErreur", "Une ligne n'a pas été traitée correctement");
ORB_CHAINE_RESSOURCE(ImportAvecRapport_RS_ImportPlusieursLignesEnErreurs, "ImportAvecRapport",
                     "ImportAvecRapport_RS_ImportPlusieursLignesEnErreurs", "%d lignes n'ont pas étés traitées correctement");
ORB_CHAINE_RESSOURCE(ImportAvecRapport_RS_DetailLigne, "ImportAvecRapport", "ImportAvecRapport_RS_DetailLigne", "- %s : %s");
ORB_CHAINE_NOMBRE(ImportAvecRapport_RS_DetailAutres, "ImportAvecRapport", "ImportAvecRapport_RS_DetailAutres",
                  "… et %d autre", "… et %d autres");
ORB_CHAINE_RESSOURCE(ImportAvecRapport_RS_Enregistrement, "ImportAvecRapport", "ImportAvecRapport_RS_Enregistrement",
                     "Enregistrement %d");
ORB_CHAINE_RESSOURCE(ImportAvecRapport_RS_LigneIllisible, "ImportAvecRapport", "ImportAvecRapport_RS_LigneIllisible",
                     "ligne mal formée : %s");
ORB_CHAINE_RESSOURCE(ImportAvecRapport_RS_ValeurRefusee, "ImportAvecRapport", "ImportAvecRapport_RS_ValeurRefusee",
                     "valeur refusée : %s");
ORB_CHAINE_RESSOURCE(ImportAvecRapport_RS_LigneIncomplete, "ImportAvecRapport", "ImportAvecRapport_RS_LigneIncomplete",
                     "valeurs obligatoires manquantes");
ORB_CHAINE_RESSOURCE(ImportAvecRapport_RS_LigneVide, "ImportAvecRapport", "ImportAvecRapport_RS_LigneVide",
                     "ligne vide, ou sans valeur dans les colonnes importées");
ORB_CHAINE_RESSOURCE(ImportAvecRapport_RS_LigneRefusee, "ImportAvecRapport", "ImportAvecRapport_RS_LigneRefusee",
                     "refusée");

// The most lines of each kind (ignored, in error) the report names one by one.
inline constexpr int32_t MaxLignesNommeesRapport = 100;

// One line the run did not take (or took in part), as the report names it.
struct TypeLigneRapportImport {
  int32_t Numero = 0;   // the record's number in the run
  QString Designation;  // "Ligne 12", an entry of a directory, ...
  QString Raison;
};

// The texts of one entity; each resource may be absent (null).
struct TypeMessageRapportImport {
  QString Entite;
  const TypeChaineRessource* Cree = nullptr;
  const TypeChaineRessource* Crees = nullptr;  // with one "%d"
  const TypeChaineRessource* Modif = nullptr;
  const TypeChaineRessource* Modifs = nullptr;  // with one "%d"
};

class TEntitePourRapport {
 public:
  explicit TEntitePourRapport(bool AEstEntitePrincipale) : FEstEntitePrincipale(AEstEntitePrincipale) {}
  bool FEstEntitePrincipale;
  int32_t FNbCreation = 0;
  int32_t FNbModification = 0;
  // The first records that modified an item of this entity, with what they changed.
  std::vector<TypeLigneRapportImport> FModifiees;
};

class TImportAvecRapport : public TImport {
 public:
  TypeCodeValidationImportExport CodeErreur() const { return FCodeErreur; }
  void SetCodeErreur(TypeCodeValidationImportExport AValeur) { FCodeErreur = AValeur; }
  int32_t NbLignesErreurs() const { return FNbLignesErreurs; }
  void SetNbLignesErreurs(int32_t AValeur) { FNbLignesErreurs = AValeur; }

  // Empties the report and sets the counters (ignored lines 0, error code -1, error lines 0).
  void InitialiserImport(TCorrespondanceImport& ACorresp) override;
  // Keeps the source and the record's number, to name the record if it is not taken.
  void PreparerTuple(int32_t ANumeroTuple, TSourceImport& ASource, TCorrespondanceImport& ACorresp) override;
  // Counts and names a record the run did not take, unless the import noted it already.
  void TupleNonImporte(TypeCodeValidationImportExport ACode, int32_t ANumeroTuple, const EExceptionImportExport* AExcept) override;
  // The record being handled is counted as ignored, or in error, for that reason (once per record:
  // a later note of the same record is dropped).
  void NoterLigneIgnoree(const QString& ARaison);
  void NoterLigneEnErreur(const QString& ARaison);
  // The first lines of each kind, in the run's order.
  const std::vector<TypeLigneRapportImport>& LignesIgnorees() const { return FLignesIgnorees; }
  const std::vector<TypeLigneRapportImport>& LignesEnErreur() const { return FLignesEnErreur; }
  void InitialiserTexteRapport(std::initializer_list<TypeMessageRapportImport> ATextes);
  void AjouterCreationEntite(const QString& AEntite, bool AEstPrincipale, int32_t AIncrement);
  void AjouterModificationEntite(const QString& AEntite, bool AEstPrincipale, int32_t AIncrement);
  void AjouterCreationAutresEntites(const QStringList& AEntites);
  // Names the record being handled below the modifications of the entity (the first
  // MaxLignesNommeesRapport of each entity), with what it changed (ADetail).
  void NoterLigneModifiee(const QString& AEntite, const QString& ADetail);
  // Appends the report of the last run to ARapport (the screens give an empty text).
  void RecupererRapportFinal(QString& ARapport) const;
  QString RecupererRapportFinal() const {
    QString rapport;
    RecupererRapportFinal(rapport);
    return rapport;
  }

 protected:
  TImportAvecRapport() = default;
  // The entity's position in the report, after adding it (with that principal flag) when absent.
  int32_t IndiceEntite(const QString& AEntite, bool AEstPrincipale);
  QString TexteCreation(const QString& AEntite, int32_t ACount) const;
  QString TexteModification(const QString& AEntite, int32_t ACount) const;
  // Why a record without its mandatory values is not taken (the concrete import says which).
  virtual QString RaisonTupleIncomplet() const;

 private:
  std::vector<TypeMessageRapportImport> FListeMessageRapportImport;
  // Entities in the order of their first count, names matched without case.
  std::vector<std::pair<QString, TEntitePourRapport>> FRapportFinal;
  TypeCodeValidationImportExport FCodeErreur = -1;
  void NoterLigne(std::vector<TypeLigneRapportImport>& ALignes, const QString& ARaison);
  // The record being handled, as the report names it.
  TypeLigneRapportImport LigneEnCours(const QString& ARaison) const;
  std::vector<TypeLigneRapportImport> FLignesIgnorees;
  std::vector<TypeLigneRapportImport> FLignesEnErreur;
  TSourceImport* FSourceEnCours = nullptr;  // during a run only
  int32_t FNumeroEnCours = 0;
  int32_t FNumeroNote = 0;  // the last record counted by a note

 protected:
  int32_t FNbLignesErreurs = 0;
};
