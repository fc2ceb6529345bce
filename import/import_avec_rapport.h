#pragma once
// An import run with a final report: while records are accepted, the concrete import counts, per
// kind of data (entity), the items it created and modified; at the end the screen asks for the
// report text. The texts of each entity come from a table the concrete import supplies. Two
// counters add the ignored lines and the lines in error.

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
};

class TImportAvecRapport : public TImport {
 public:
  TypeCodeValidationImportExport CodeErreur() const { return FCodeErreur; }
  void SetCodeErreur(TypeCodeValidationImportExport AValeur) { FCodeErreur = AValeur; }
  int32_t NbLignesErreurs() const { return FNbLignesErreurs; }
  void SetNbLignesErreurs(int32_t AValeur) { FNbLignesErreurs = AValeur; }

  // Empties the report and sets the counters (ignored lines 0, error code -1, error lines 0).
  void InitialiserImport(TCorrespondanceImport& ACorresp) override;
  void InitialiserTexteRapport(std::initializer_list<TypeMessageRapportImport> ATextes);
  void AjouterCreationEntite(const QString& AEntite, bool AEstPrincipale, int32_t AIncrement);
  void AjouterModificationEntite(const QString& AEntite, bool AEstPrincipale, int32_t AIncrement);
  void AjouterCreationAutresEntites(const QStringList& AEntites);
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

 private:
  std::vector<TypeMessageRapportImport> FListeMessageRapportImport;
  // Entities in the order of their first count, names matched without case.
  std::vector<std::pair<QString, TEntitePourRapport>> FRapportFinal;
  TypeCodeValidationImportExport FCodeErreur = -1;

 protected:
  int32_t FNbLignesErreurs = 0;
};
