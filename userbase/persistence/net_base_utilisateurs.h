#pragma once
// TNetBaseUtilisateurs: the user base as a transactional network base. It groups the five network
// tables of the user base (net_tables_utilisateurs.h), created in their fixed order ("Tessaly",
// "ProfilServeur", "Utilisateur", "GroupeUtilisateurs", "AffectationUtilisateur", which is also
// their order in the file and in streams), over the container of tables TBaseXiUtilisateurs given
// at construction. It carries its own version (3.0.2.n with the product name), written in the file
// header, refuses only files of a later version, tells the interventions object the version of the
// file it read, and never adds itself to the list of remembered bases.
//
// Every creation, modification or deletion of an article rewrites the whole base file while the
// file is open (and option bit 0 is clear). The rewrite follows the transaction: inside one it is
// written once, after the outermost commit, and dropped on rollback and in simulation; outside a
// transaction it is written at once. The write itself replaces the file atomically (the base
// file's own write); a failure is journalled and leaves the former file whole, and the next change
// or an explicit save writes again. Closing the base writes nothing.

#include "net_base_trans.h"
#include "net_tables_utilisateurs.h"
#include "version.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <vector>

class TBaseXiUtilisateurs;
class IInterventionsBaseUtilisateurs;
class IGestionnaireArticlesInitiaux;

ORB_CHAINE_RESSOURCE(SNetBaseUtiReecritureEchouee_S, "NetBaseUtilisateurs", "SReecritureEchouee",
                     "Réécriture de la base utilisateurs %s impossible");

// Option bit 0 of the user base: changes do not rewrite the file.
inline constexpr uint32_t OptionNetBaseUtiSansReecriture = 0x1;

// The version numbers of the user-base layouts.
inline const TypeVersion VersionUtilisateurs_3_0_1{3, 0, 1};
inline const TypeVersion VersionUtilisateurs_3_0_2{3, 0, 2};

class TNetBaseUtilisateurs : public TNetBaseTrans {
 public:
  // As the generic base; the further accepted names are empty and OuvertureNonExclusive False.
  TNetBaseUtilisateurs(int32_t ANumeroBase, TMulticastEventsManager* AGestionnaireApplication,
                       IPersonnalisationNetBase* AInstanciateur, uint32_t AOptions, TBaseXi* ABaseXi);

  // ---- product version
  // The base's own version becomes 3.0.2.ANumero with that product name; AAutresNoms the further
  // accepted product names.
  void DefinirVersionProduit(const QString& ANomProduit, uint8_t ANumero,
                             std::initializer_list<QString> AAutresNoms = {});
  // The base's product name without case, or one of the further accepted names.
  bool EstProduitAccepte(const QString& ANomProduit) const;
  const TypeVersion& VersionPropre() const { return FVersionPropre; }
  const QStringList& AutresNomsAcceptes() const { return FAutresNomsAcceptes; }

  // ---- parts
  TBaseXiUtilisateurs* BaseXiUtilisateurs() const { return FBaseXiUtilisateurs; }
  IInterventionsBaseUtilisateurs* Interventions() const { return FInterventions.get(); }
  // Given to every table but the online-service accounts (now and when the tables are made again).
  void SetInterventions(IInterventionsBaseUtilisateurs* AInterventions);
  bool OuvertureNonExclusive() const { return FOuvertureNonExclusive; }
  void SetOuvertureNonExclusive(bool AValeur) { FOuvertureNonExclusive = AValeur; }

  // The initial-article managers (nil allowed), registered with the container for their tables
  // when the network tables are made.
  void SetGestionnaireArticlesInitiauxProfils(IGestionnaireArticlesInitiaux* AGestionnaire);
  void SetGestionnaireArticlesInitiauxUtilisateurs(IGestionnaireArticlesInitiaux* AGestionnaire);
  void SetGestionnaireArticlesInitiauxGroupes(IGestionnaireArticlesInitiaux* AGestionnaire);
  void SetGestionnaireArticlesInitiauxAffectations(IGestionnaireArticlesInitiaux* AGestionnaire);

  // The five network tables, found by name (nil while the base has none).
  TNetTessalyUTI* NetTableTessaly();
  TNetProfilServeur* NetTableProfilServeur();
  TNetXiBaseUtilisateurs* NetTableUtilisateur();
  TNetXiBaseUtilisateurs* NetTableGroupeUtilisateurs();
  TNetAffectationUtilisateur* NetTableAffectationUtilisateur();
  // The five tables in their order (those that exist).
  std::vector<TNetXiBaseUtilisateurs*> NetTablesUtilisateurs();

  // ---- the rewrite after a change
  // Called by the tables after each change of an article: with the file open for writing and
  // option bit 0 clear, the whole base is written once the change is committed.
  void ArticleModifie();
  // Number of rewrites done (successful or not) since construction.
  int32_t NombreReecritures() const { return FNombreReecritures; }

  // ---- protected articles made again
  // The initial-article managers report each protected article (the super user, the administration
  // group) they had to make again in a table that was not empty: its record could not be read, and
  // the new one would open the base with an empty super-user password.
  void SignalerArticleProtegeRecree(const QString& ANom) { FArticlesProtegesRecrees.append(ANom); }
  const QStringList& ArticlesProtegesRecrees() const { return FArticlesProtegesRecrees; }
  void OublierArticlesProtegesRecrees() { FArticlesProtegesRecrees.clear(); }

  // ---- overrides of the generic base
  void SetBaseXi(TBaseXi* ABaseXi) override;
  void ApresLecture(IProgression* AProgression, TRef<IErreur>& AErreur) override;
  void DeclarerNetDonnees() override;
  void Assigner(TNetBase* ASource) override;
  // Refuses a readable file whose version is later on its first three numbers ("Lecture de base
  // ultérieure impossible"); accepts every other outcome, the opening then reporting it.
  int32_t ControlerVersion(IListeNetFormatterClass* AListe, int32_t AResultatInfos, TRef<IErreur>& AErreur,
                           uint8_t AGenre, const TypeVersion& AVersion, TypeClasseNetFormatter AClasse) override;
  // The user base is never remembered.
  void MemoriserNomBase() override {}
  // The base's own version.
  TypeVersion GetVersionProgramme() override { return FVersionPropre; }
  void GetVersionApplication(TypeVersion& AVersion) override { AVersion = FVersionPropre; }

 protected:
  ~TNetBaseUtilisateurs() override;

 private:
  // The rewrite itself (after the commit); its failure is journalled.
  void Reecrire();

  TypeVersion FVersionPropre;
  QStringList FAutresNomsAcceptes;
  TBaseXiUtilisateurs* FBaseXiUtilisateurs = nullptr;
  TRef<IInterventionsBaseUtilisateurs> FInterventions;
  bool FOuvertureNonExclusive = false;
  TRef<IGestionnaireArticlesInitiaux> FGestionnaireProfils;
  TRef<IGestionnaireArticlesInitiaux> FGestionnaireUtilisateurs;
  TRef<IGestionnaireArticlesInitiaux> FGestionnaireGroupes;
  TRef<IGestionnaireArticlesInitiaux> FGestionnaireAffectations;
  // A change waits for its rewrite; cleared by the rewrite.
  bool FReecritureEnAttente = false;
  int32_t FNombreReecritures = 0;
  QStringList FArticlesProtegesRecrees;
};
