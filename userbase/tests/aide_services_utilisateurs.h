#pragma once
// The surroundings of the user-base service tests: a user base on its file in a temporary folder
// with a super user, a guest, an administration group, a planning, an administrator and a standard
// user; the four services registered in a proxy list framed by the service-call transaction; and,
// as a peer would, proxies of the same interfaces that turn each call into request bytes carried to
// that list (receiving side: bytes -> transaction -> dispatch -> results bytes). Announcements on
// the four notifier lists are noted in order.

#include "aide_gestionnaire_utilisateurs.h"
#include "autorisation_utilisateur_actif.h"
#include "impression_qt_essai.h"
#include "notificateurs_utilisateurs.h"
#include "services_groupes.h"
#include "services_utilisateurs.h"
#include "transaction_appel_service.h"

#include <QStringList>

#include <functional>
#include <ostream>

// Carries calls as bytes to a proxy list, as the receiving side of a peer's service-call order.
class TInvocateurServicesEssai : public TObjetInterfacable, public IInvocateurService {
  ORB_INTERFACES(TObjetInterfacable, IInvocateurService)
 public:
  explicit TInvocateurServicesEssai(TListeProxiesServicesInvocables* AListe) : TObjetInterfacable(true), FListe(AListe) {}
  void InvoquerService(const TGUID& AService, int32_t AIndiceMethode, const QByteArray& AParametres,
                       QByteArray& AResultats) override {
    ++FAppels;
    FListe->InvoquerViaProxy(AService, AIndiceMethode, AResultats, nullptr, AParametres, FDonneesAnnexes, FTypeClient);
  }
  TRef<IContexteSerialisation> GetContexteSerialisation() override { return nullptr; }

  TListeProxiesServicesInvocables* FListe;
  QByteArray FDonneesAnnexes;
  uint32_t FTypeClient = TypesClientsServicesUtilisateurs;
  int FAppels = 0;
};

inline const QString TexteEchecProvoque = QStringLiteral("Échec provoqué de la suppression d'une affectation");

// The real assignment service whose deletion fails at call AEchec (counted from 1), after the
// earlier ones were done: a failure in the middle of a multi-step deletion.
class TAffectationsQuiEchouent : public TServiceAffectationUtilisateur {
 public:
  TAffectationsQuiEchouent(TListeProxiesServicesInvocables* AListe, TBaseXiUtilisateurs* ABase, int AEchec)
      : TServiceAffectationUtilisateur(AListe, ABase), FEchec(AEchec) {}
  void Supprimer(uint32_t aNumeroAffectation) override {
    if (++FAppels == FEchec) throw Exception(TexteEchecProvoque);
    TServiceAffectationUtilisateur::Supprimer(aNumeroAffectation);
    ++FReussies;
  }
  int FAppels = 0;
  int FReussies = 0;

 protected:
  ~TAffectationsQuiEchouent() override = default;

 private:
  int FEchec;
};

class EnvironnementServicesUtilisateurs : public EnvironnementBaseUtilisateurs {
 protected:
  void SetUp() override {
    EnvironnementBaseUtilisateurs::SetUp();
    FGestion = NouveauGestionnaire();
    FGestion->Instancier();
    ASSERT_TRUE(FGestion->Ouvrir(true));
    FBase = FGestion->GetBaseXi();
    PreparerArticles();
    FListe.SetGestionDonneesAnnexes(Creer<TGestionDonneesAnnexesBaseXi>(static_cast<TBaseXi*>(FBase)));
    FServiceAffectations = Creer<TServiceAffectationUtilisateur>(&FListe, FBase);
    FServiceUtilisateurs = Creer<TServiceUtilisateur>(&FListe, FBase);
    FServiceGroupes = Creer<TServiceGroupeUtilisateurs>(&FListe, FBase);
    FServiceTessaly = Creer<TServiceTessaly>(&FListe, FBase);
    FInvocateur = Creer<TInvocateurServicesEssai>(&FListe);
    FAbonnements.push_back(AbonnerChangementUtilisateurs(
        [this](TypeGenreModif g, uint32_t i, TXiUtilisateur*) { Noter("U", g, i); }));
    FAbonnements.push_back(AbonnerChangementGroupesUtilisateurs(
        [this](TypeGenreModif g, uint32_t i, TXiGroupeUtilisateurs*) { Noter("G", g, i); }));
    FAbonnements.push_back(AbonnerChangementAffectationsUtilisateurs(
        [this](TypeGenreModif g, uint32_t i, TXiAffectationUtilisateur*) { Noter("A", g, i); }));
  }
  void TearDown() override {
    FAbonnements.clear();
    FClients.clear();
    FInvocateur = nullptr;
    FServiceTessaly = nullptr;
    FServiceGroupes = nullptr;
    FServiceUtilisateurs = nullptr;
    FServiceAffectations = nullptr;
    FListe.Vider();
    FListe.SetGestionDonneesAnnexes(nullptr);
    FGestion = nullptr;
    EnvironnementBaseUtilisateurs::TearDown();
  }

  // The interface I as a peer calls it (every call travels as bytes).
  template <class I>
  TRef<I> Distant(const TDeclarationInterface& ADeclaration,
                  void (*ALier)(TProxyGeneriqueServiceInvocable*, TBaseXiUtilisateurs*)) {
    TRef<TProxyAutoServiceInvocable> proxy(Creer<TProxyAutoServiceInvocable>(ADeclaration));
    proxy->SetService(I::IID);
    ALier(proxy.get(), FBase);
    proxy->SetInvocateur(FInvocateur.get());
    FClients.push_back(TRef<IInterface>(proxy->CommeInterface()));
    return Supports<I>(proxy->CommeInterface());
  }
  TRef<IServiceUtilisateur> Utilisateurs() {
    return Distant<IServiceUtilisateur>(DeclarationServiceUtilisateur(), &DeclarerArticlesServiceUtilisateur);
  }
  TRef<IServiceTessaly> Tessaly() {
    return Distant<IServiceTessaly>(DeclarationServiceTessaly(), &DeclarerArticlesServiceTessaly);
  }
  TRef<IServiceGroupeUtilisateurs> Groupes() {
    return Distant<IServiceGroupeUtilisateurs>(DeclarationServiceGroupeUtilisateurs(),
                                               &DeclarerArticlesServiceGroupeUtilisateurs);
  }
  TRef<IServiceAffectationUtilisateur> Affectations() {
    return Distant<IServiceAffectationUtilisateur>(DeclarationServiceAffectationUtilisateur(),
                                                   &DeclarerArticlesServiceAffectationUtilisateur);
  }

  // The acting users of the tests.
  TypeUtilisateurActif Acteur(uint32_t ANumero, TypeStatutConnection AStatut = AutoriseModif) {
    return TypeUtilisateurActif{AStatut, 0, ANumero ? FBase->GetTableUtilisateur()->IdentParNumero(ANumero) : 0, 0};
  }

  static TypeLoginCrypte Login(const QString& AClair) {
    TypeLoginCrypte l;
    l.SetValeur(AClair);
    return l;
  }
  static TypeMotDePasseCrypte MotDePasse(const QString& AClair) {
    TypeMotDePasseCrypte m;
    m.SetValeur(AClair);
    return m;
  }
  TypeUtilisateur LireUtilisateur(uint32_t ANumero) {
    TypeUtilisateur u;
    FBase->GetTableUtilisateur()->Lire(ANumero, u);
    return u;
  }
  TypeGroupeUtilisateurs LireGroupe(uint32_t ANumero) {
    TypeGroupeUtilisateurs g;
    FBase->GetTableGroupeUtilisateurs()->Lire(ANumero, g);
    return g;
  }
  uint32_t IdentUtilisateur(uint32_t ANumero) { return FBase->GetTableUtilisateur()->IdentParNumero(ANumero); }

  // The message of the exception AAction raises; "<aucune>" when none.
  static QString Refus(const std::function<void()>& AAction) {
    try {
      AAction();
    } catch (const Exception& e) {
      return e.Message();
    } catch (const std::exception& e) {
      return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<aucune>");
  }

  // A user and an assignment made through the tables (outside the services).
  uint32_t CreerUtilisateurTable(const QString& ALogin, const QString& ANom, TypeGenreUtilisateur AGenre,
                                 bool AAdminPotentiel, bool AMDPModifiable) {
    TXiUtilisateur* t = FBase->GetTableUtilisateur();
    TypeUtilisateur u;
    t->RemplirParDefaut(&u);
    u.LoginUtilisateur.SetValeur(ALogin);
    u.Nom = ANom;
    u.GenreUtilisateur = AGenre;
    u.AdminPotentiel = AAdminPotentiel;
    u.MDPModifiable = AMDPModifiable;
    return t->Creer(&u);
  }
  uint32_t AffecterTable(uint32_t AUtilisateur, uint32_t AGroupe, uint32_t AProfil) {
    TypeAffectationUtilisateur a;
    FBase->GetTableAffectationUtilisateur()->RemplirParDefaut(&a);
    a.NumeroUtilisateur = AUtilisateur;
    a.NumeroGroupeUtilisateurs = AGroupe;
    a.NumeroProfilServeur = AProfil;
    return FBase->GetTableAffectationUtilisateur()->Creer(&a);
  }

  void Noter(const char* ATable, TypeGenreModif AGenre, uint32_t AIdent) {
    static const char* const genres[] = {"+", "~", "-"};
    FAnnonces.append(QStringLiteral("%1%2%3").arg(QLatin1String(ATable), QLatin1String(genres[AGenre])).arg(AIdent));
  }

  TRef<IGestionNetBaseUtilisateurs> FGestion;
  TBaseXiUtilisateurs* FBase = nullptr;
  TListeProxiesServicesInvocables FListe;
  TRef<TServiceAffectationUtilisateur> FServiceAffectations;
  TRef<TServiceUtilisateur> FServiceUtilisateurs;
  TRef<TServiceGroupeUtilisateurs> FServiceGroupes;
  TRef<TServiceTessaly> FServiceTessaly;
  TRef<TInvocateurServicesEssai> FInvocateur;
  std::vector<TRef<IInterface>> FClients;
  std::vector<TAbonnementChangement> FAbonnements;
  QStringList FAnnonces;

  uint32_t FSuper = 0, FInvite = 0, FAdmin = 0, FStandard = 0;
  uint32_t FGroupeAdmin = 0, FGroupeModif = 0, FProfil = 0;

 private:
  // The initial articles (when the base has none yet), then the test's own, committed to the file.
  void PreparerArticles() {
    TRef<ITransactionBase> t;
    FBase->CreerTransaction(false, t);
    TXiUtilisateur* utilisateurs = FBase->GetTableUtilisateur();
    TXiGroupeUtilisateurs* groupes = FBase->GetTableGroupeUtilisateurs();
    FSuper = utilisateurs->NumeroSuperUtilisateur();
    if (FSuper == 0) {
      FSuper = CreerUtilisateurTable("SPR", "Superviseur", GU_SuperUtilisateur, true, true);
      utilisateurs->SetNumeroSuperUtilisateur(FSuper);
      utilisateurs->Proteger(FSuper);
    }
    FInvite = utilisateurs->NumeroInvite();
    if (FInvite == 0) {
      FInvite = CreerUtilisateurTable("INV", "Invité", GU_Invite, false, true);
      utilisateurs->SetNumeroInvite(FInvite);
      utilisateurs->Proteger(FInvite);
    }
    FGroupeAdmin = groupes->NumeroGroupeAdministration();
    if (FGroupeAdmin == 0) {
      TypeGroupeUtilisateurs g;
      groupes->RemplirParDefaut(&g);
      g.Nom = QStringLiteral("Administrateurs");
      g.Autorisations = GA_Admin;
      FGroupeAdmin = groupes->Creer(&g);
      groupes->SetNumeroGroupeAdministration(FGroupeAdmin);
      groupes->Proteger(FGroupeAdmin);
    }
    TypeGroupeUtilisateurs g;
    groupes->RemplirParDefaut(&g);
    g.Nom = QStringLiteral("Modification");
    g.Autorisations = GA_Modif;
    FGroupeModif = groupes->Creer(&g);
    FProfil = CreerProfil(FBase, QStringLiteral("Planning"), QStringLiteral("49400"));
    FAdmin = CreerUtilisateurTable("ADM", "Admin", GU_Standard, true, false);
    FStandard = CreerUtilisateurTable("STD", "Standard", GU_Standard, false, true);
    AffecterTable(FAdmin, FGroupeAdmin, FProfil);
    AffecterTable(FStandard, FGroupeModif, FProfil);
    t->Valider();
  }
};
