#include "import_avec_rapport.h"

#include "comparaison_textes.h"
#include "format.h"

namespace {
const QString SautRapport = QStringLiteral("\r\n");

QString TexteCompteRapport(const TypeChaineRessource* AUn, const TypeChaineRessource* APlusieurs, int32_t ACount) {
  if (ACount == 1) return AUn ? LireChaine(*AUn) : QString();
  if (ACount >= 2) return APlusieurs ? Format(LireChaine(*APlusieurs), ACount) : QString();
  return QString();
}
}  // namespace

void TImportAvecRapport::InitialiserImport(TCorrespondanceImport& /*ACorresp*/) {
  FRapportFinal.clear();
  FNbLigneIgnoree = 0;
  FCodeErreur = -1;
  FNbLignesErreurs = 0;
}

void TImportAvecRapport::InitialiserTexteRapport(std::initializer_list<TypeMessageRapportImport> ATextes) {
  FListeMessageRapportImport.assign(ATextes.begin(), ATextes.end());
}

int32_t TImportAvecRapport::IndiceEntite(const QString& AEntite, bool AEstPrincipale) {
  for (size_t i = 0; i < FRapportFinal.size(); ++i)
    if (TextesEgauxSansCasse(FRapportFinal[i].first, AEntite)) return int32_t(i);
  FRapportFinal.emplace_back(AEntite, TEntitePourRapport(AEstPrincipale));
  return int32_t(FRapportFinal.size()) - 1;
}

void TImportAvecRapport::AjouterCreationEntite(const QString& AEntite, bool AEstPrincipale, int32_t AIncrement) {
  FRapportFinal[size_t(IndiceEntite(AEntite, AEstPrincipale))].second.FNbCreation += AIncrement;
}

void TImportAvecRapport::AjouterModificationEntite(const QString& AEntite, bool AEstPrincipale, int32_t AIncrement) {
  FRapportFinal[size_t(IndiceEntite(AEntite, AEstPrincipale))].second.FNbModification += AIncrement;
}

void TImportAvecRapport::AjouterCreationAutresEntites(const QStringList& AEntites) {
  for (const QString& entite : AEntites) AjouterCreationEntite(entite, false, 1);
}

QString TImportAvecRapport::TexteCreation(const QString& AEntite, int32_t ACount) const {
  for (const TypeMessageRapportImport& m : FListeMessageRapportImport)
    if (m.Entite == AEntite) return TexteCompteRapport(m.Cree, m.Crees, ACount);
  return QString();
}

QString TImportAvecRapport::TexteModification(const QString& AEntite, int32_t ACount) const {
  for (const TypeMessageRapportImport& m : FListeMessageRapportImport)
    if (m.Entite == AEntite) return TexteCompteRapport(m.Modif, m.Modifs, ACount);
  return QString();
}

void TImportAvecRapport::RecupererRapportFinal(QString& ARapport) const {
  if (FRapportFinal.empty()) {
    ARapport += LireChaine(ImportAvecRapport_RS_ImportAucuneDonneeTraitee);
  } else {
    QString autres;
    int32_t principales = 0;
    int32_t secondaires = 0;
    for (const auto& [nom, entite] : FRapportFinal) {
      QString& cible = entite.FEstEntitePrincipale ? ARapport : autres;
      (entite.FEstEntitePrincipale ? principales : secondaires)++;
      if (entite.FNbCreation > 0) cible += SautRapport + QStringLiteral("- ") + TexteCreation(nom, entite.FNbCreation);
      if (entite.FNbModification > 0)
        cible += SautRapport + QStringLiteral("- ") + TexteModification(nom, entite.FNbModification);
    }
    if (!autres.isEmpty() && secondaires > 0) {
      if (principales > 0)
        ARapport += SautRapport + SautRapport +
                    LireChaine(secondaires == 1 ? ImportAvecRapport_RS_ImportAutreDonneeTraitee
                                                : ImportAvecRapport_RS_ImportAutresDonneesTraitees);
      ARapport += SautRapport + autres;
    }
  }
  if (FNbLigneIgnoree == 1)
    ARapport += SautRapport + SautRapport + LireChaine(ImportAvecRapport_RS_ImportUneLigneIgnoree);
  else if (FNbLigneIgnoree > 1)
    ARapport += SautRapport + SautRapport + Format(LireChaine(ImportAvecRapport_RS_ImportPlusieursLignesIgnorees), FNbLigneIgnoree);
  if (FNbLignesErreurs == 1)
    ARapport += SautRapport + SautRapport + LireChaine(ImportAvecRapport_RS_ImportUneLigneEnErreur);
  else if (FNbLignesErreurs > 1)
    ARapport += SautRapport + SautRapport +
                Format(LireChaine(ImportAvecRapport_RS_ImportPlusieursLignesEnErreurs), FNbLignesErreurs);
}
