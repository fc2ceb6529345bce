#include "net_base_utilisateurs.h"

#include "base_xi.h"
#include "comparaison_textes.h"
#include "droits_utilisateurs.h"
#include "exceptions.h"
#include "format.h"
#include "tables_utilisateurs.h"

#include <typeindex>


TNetBaseUtilisateurs::TNetBaseUtilisateurs(int32_t ANumeroBase, TMulticastEventsManager* AGestionnaireApplication,
                                           IPersonnalisationNetBase* AInstanciateur, uint32_t AOptions, TBaseXi* ABaseXi)
    : TNetBaseTrans(ANumeroBase, AGestionnaireApplication, AInstanciateur, AOptions, ABaseXi),
      FVersionPropre{3, 0, 2, 0} {
  FOuvertureNonExclusive = false;
  FAutresNomsAcceptes.clear();
}

TNetBaseUtilisateurs::~TNetBaseUtilisateurs() = default;

// ---- product version

void TNetBaseUtilisateurs::DefinirVersionProduit(const QString& ANomProduit, uint8_t ANumero,
                                                 std::initializer_list<QString> AAutresNoms) {
  FVersionPropre = TypeVersion({3, 0, 2, ANumero}, ANomProduit);
  FAutresNomsAcceptes = QStringList(AAutresNoms);
}

bool TNetBaseUtilisateurs::EstProduitAccepte(const QString& ANomProduit) const {
  return TextesEgauxSansCasse(ANomProduit, FVersionPropre.NomApplication) || FAutresNomsAcceptes.contains(ANomProduit);
}

// ---- parts

void TNetBaseUtilisateurs::SetInterventions(IInterventionsBaseUtilisateurs* AInterventions) {
  FInterventions = AInterventions;
  for (TNetXiBaseUtilisateurs* table : NetTablesUtilisateurs())
    if (table != NetTableTessaly()) table->SetInterventions(AInterventions);
}

void TNetBaseUtilisateurs::SetGestionnaireArticlesInitiauxProfils(IGestionnaireArticlesInitiaux* AGestionnaire) {
  FGestionnaireProfils = AGestionnaire;
}
void TNetBaseUtilisateurs::SetGestionnaireArticlesInitiauxUtilisateurs(IGestionnaireArticlesInitiaux* AGestionnaire) {
  FGestionnaireUtilisateurs = AGestionnaire;
}
void TNetBaseUtilisateurs::SetGestionnaireArticlesInitiauxGroupes(IGestionnaireArticlesInitiaux* AGestionnaire) {
  FGestionnaireGroupes = AGestionnaire;
}
void TNetBaseUtilisateurs::SetGestionnaireArticlesInitiauxAffectations(IGestionnaireArticlesInitiaux* AGestionnaire) {
  FGestionnaireAffectations = AGestionnaire;
}

TNetTessalyUTI* TNetBaseUtilisateurs::NetTableTessaly() {
  return dynamic_cast<TNetTessalyUTI*>(GetNetTableParNom(NomNetTableTessaly));
}
TNetProfilServeur* TNetBaseUtilisateurs::NetTableProfilServeur() {
  return dynamic_cast<TNetProfilServeur*>(GetNetTableParNom(NomNetTableProfilServeur));
}
TNetXiBaseUtilisateurs* TNetBaseUtilisateurs::NetTableUtilisateur() {
  return dynamic_cast<TNetXiBaseUtilisateurs*>(GetNetTableParNom(NomNetTableUtilisateur));
}
TNetXiBaseUtilisateurs* TNetBaseUtilisateurs::NetTableGroupeUtilisateurs() {
  return dynamic_cast<TNetXiBaseUtilisateurs*>(GetNetTableParNom(NomNetTableGroupeUtilisateurs));
}
TNetAffectationUtilisateur* TNetBaseUtilisateurs::NetTableAffectationUtilisateur() {
  return dynamic_cast<TNetAffectationUtilisateur*>(GetNetTableParNom(NomNetTableAffectationUtilisateur));
}

std::vector<TNetXiBaseUtilisateurs*> TNetBaseUtilisateurs::NetTablesUtilisateurs() {
  std::vector<TNetXiBaseUtilisateurs*> tables;
  for (const QString& nom : {NomNetTableTessaly, NomNetTableProfilServeur, NomNetTableUtilisateur,
                             NomNetTableGroupeUtilisateurs, NomNetTableAffectationUtilisateur})
    if (auto* table = dynamic_cast<TNetXiBaseUtilisateurs*>(GetNetTableParNom(nom))) tables.push_back(table);
  return tables;
}

// ---- the rewrite after a change

void TNetBaseUtilisateurs::ArticleModifie() {
  // Bit 0 is also set while a file is read or the journal replayed: nothing is rewritten then.
  if (GetOptions() & OptionNetBaseUtiSansReecriture) return;
  const TypeModeOuvertureFichier mode = GetModeOuverture();
  if (mode == GOF_Aucun || mode == GOF_LectureSeule || mode == GOF_LectureSeuleExclusive) return;
  FReecritureEnAttente = true;
  // Inside a transaction: after the outermost commit, dropped on rollback and in simulation. The
  // first effect that runs writes every change committed with it; the others find nothing waiting.
  AjouterEffetApresCommit([this] {
    if (FReecritureEnAttente) Reecrire();
  });
}

void TNetBaseUtilisateurs::Reecrire() {
  FReecritureEnAttente = false;
  ++FNombreReecritures;
  QString detail;
  try {
    TRef<IErreur> erreur;
    Ecrire(nullptr, nullptr, erreur);
    return;
  } catch (const std::exception& e) {
    detail = MessageException(e);
  } catch (...) {
    detail = QStringLiteral("?");
  }
  // The former file is whole; the next change or an explicit save writes again.
  FReecritureEnAttente = true;
  try {
    JournaliserEchecEcriture(Format(LireChaine(SNetBaseUtiReecritureEchouee_S), GetNomFichier()), detail);
  } catch (...) {
  }
}

// ---- overrides

void TNetBaseUtilisateurs::SetBaseXi(TBaseXi* ABaseXi) {
  TNetBaseTrans::SetBaseXi(ABaseXi);
  FBaseXiUtilisateurs = dynamic_cast<TBaseXiUtilisateurs*>(ABaseXi);
}

void TNetBaseUtilisateurs::ApresLecture(IProgression* AProgression, TRef<IErreur>& AErreur) {
  TNetBaseTrans::ApresLecture(AProgression, AErreur);
  if (FInterventions) FInterventions->AdapterBase(GetVersionOrigine());
}

void TNetBaseUtilisateurs::DeclarerNetDonnees() {
  TNetBaseTrans::DeclarerNetDonnees();
  TInstanciateurTessaly::Instancier(this);
  TInstanciateurProfilServeur::Instancier(this);
  TInstanciateurUtilisateur::Instancier(this);
  TInstanciateurGroupeUtilisateurs::Instancier(this);
  TInstanciateurAffectationUtilisateur::Instancier(this);
  for (TNetXiBaseUtilisateurs* table : NetTablesUtilisateurs())
    if (table != NetTableTessaly()) table->SetInterventions(FInterventions.get());
  if (!FBaseXi) return;
  const std::pair<std::type_index, IGestionnaireArticlesInitiaux*> gestionnaires[] = {
      {std::type_index(typeid(TXiProfilServeur)), FGestionnaireProfils.get()},
      {std::type_index(typeid(TXiUtilisateur)), FGestionnaireUtilisateurs.get()},
      {std::type_index(typeid(TXiGroupeUtilisateurs)), FGestionnaireGroupes.get()},
      {std::type_index(typeid(TXiAffectationUtilisateur)), FGestionnaireAffectations.get()},
  };
  for (const auto& [classe, gestionnaire] : gestionnaires)
    if (gestionnaire) FBaseXi->DeclarerGestionnaireArticlesInitiaux(classe, TRef<IGestionnaireArticlesInitiaux>(gestionnaire));
}

void TNetBaseUtilisateurs::Assigner(TNetBase* ASource) {
  TNetBaseTrans::Assigner(ASource);
  if (auto* source = dynamic_cast<TNetBaseUtilisateurs*>(ASource)) FVersionPropre = source->FVersionPropre;
}

int32_t TNetBaseUtilisateurs::ControlerVersion(IListeNetFormatterClass*, int32_t AResultatInfos, TRef<IErreur>& AErreur,
                                               uint8_t, const TypeVersion& AVersion, TypeClasseNetFormatter) {
  // Any readable file (the formatters answer their format number, not 1) is checked; the check runs
  // before the tables are emptied.
  if (AResultatInfos >= 0 && TypeVersion::Create(AVersion, 3) > TypeVersion::Create(FVersionPropre, 3)) {
    AErreur = CreerErreur(LireChaine(SNetBaseLectureUlterieure));
    return -1;
  }
  return 1;
}
