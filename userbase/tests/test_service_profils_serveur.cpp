// The server-profile service through the real call path (request bytes -> local proxy list ->
// transaction -> dispatch -> results): the administrator's operations refused to a guest and a
// standard user, the planning-state rules with a fake server component (host, other machine,
// unknown sender, loopback), the caller identified by its connection and never by the value it
// sends, simulation and failure leaving nothing; the local proxies and the services they reach.

#include "aide_services_utilisateurs.h"
#include "import_base_utilisateurs.h"
#include "service_profils_serveur.h"

#include "dictionnaire_extensions.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace {

// The server component as the service sees it: connections with their peer addresses, and the
// profiles attached to them.
class TConnexionsEssai : public TObjetInterfacable, public IConnexionsProfilsServeur {
  ORB_INTERFACES(TObjetInterfacable, IConnexionsProfilsServeur)
 public:
  TConnexionsEssai() : TObjetInterfacable(true) {}
  bool GetAdresseConnexion(int32_t AIdentConnexion, TypeAdresseSocketIPv4& AAdresse) override {
    // Work of this process that runs while the call is open (a nested message loop), once.
    if (FPendantAppel) std::exchange(FPendantAppel, nullptr)();
    const auto it = FAdresses.find(AIdentConnexion);
    if (it == FAdresses.end()) return false;
    AAdresse = it->second;
    return true;
  }
  void AttacherProfilServeur(int32_t AIdentConnexion, uint32_t AIdentProfilServeur) override {
    FAttaches.push_back({AIdentConnexion, AIdentProfilServeur});
  }
  bool GetGenreConnexion(int32_t AIdentConnexion, TypeGenreProcess& AGenre) override {
    if (!FAdresses.count(AIdentConnexion)) return false;
    const auto it = FGenres.find(AIdentConnexion);
    AGenre = it == FGenres.end() ? GP_Serveur : it->second;
    return true;
  }
  bool DetenteurRepond(uint32_t AIdentProfil, int32_t AIdentAppelant) override {
    FDemandesDetenteur.push_back({AIdentProfil, AIdentAppelant});
    if (FDetenteur) return FDetenteur(AIdentProfil, AIdentAppelant);
    return false;
  }
  int32_t DetenteurPlanning(uint32_t AIdentProfil) override {
    const auto it = FDetenteursPlannings.find(AIdentProfil);
    return it == FDetenteursPlannings.end() ? 0 : it->second;
  }
  std::map<int32_t, TypeAdresseSocketIPv4> FAdresses;
  // The kind of each connection's peer (a data server when not given).
  std::map<int32_t, TypeGenreProcess> FGenres;
  std::vector<std::pair<int32_t, uint32_t>> FAttaches;
  std::vector<std::pair<uint32_t, int32_t>> FDemandesDetenteur;
  std::function<bool(uint32_t, int32_t)> FDetenteur;
  // The connection holding each profile's loaded planning (none when not given).
  std::map<uint32_t, int32_t> FDetenteursPlannings;
  std::function<void()> FPendantAppel;
};

constexpr uint32_t AdresseLocale = 0xC0A80114;  // 192.168.1.20
constexpr int32_t ConnexionA = 1, ConnexionB = 2, ConnexionBouclage = 3, ConnexionSansAdresse = 4, ConnexionInconnue = 9;
// Another connection of A's machine (another port).
constexpr int32_t ConnexionA2 = 5;

class ServiceProfilsServeur : public EnvironnementServicesUtilisateurs {
 protected:
  void SetUp() override {
    EnvironnementServicesUtilisateurs::SetUp();
    FLocaux = std::make_unique<TProxiesServicesLocauxUTI>(FBase);
    FInvocateurLocal = Creer<TInvocateurServicesEssai>(FLocaux.get());
    FConnexions = Creer<TConnexionsEssai>();
    FConnexions->FAdresses[ConnexionA] = TypeAdresseSocketIPv4::Depuis(0x0A000005, 5000);
    FConnexions->FAdresses[ConnexionB] = TypeAdresseSocketIPv4::Depuis(0x0A000006, 5000);
    FConnexions->FAdresses[ConnexionBouclage] = TypeAdresseSocketIPv4::Depuis(0x7F000001, 5000);
    FConnexions->FAdresses[ConnexionA2] = TypeAdresseSocketIPv4::Depuis(0x0A000005, 5001);
    // A peer carried by an intermediary that did not give its address.
    FConnexions->FAdresses[ConnexionSansAdresse] = TypeAdresseSocketIPv4::Depuis(0, 0);
    TSingletonDictionnaireExtensions::AjouterExtension(IConnexionsProfilsServeur::IID,
                                                       TRef<IInterface>(FConnexions->CommeInterface()));
    DefinirSourceAdressesIPLocales([] { return std::vector<uint32_t>{AdresseLocale, 0x0A0A0A0A}; });
    FAbonnementProfils = std::make_unique<TAbonnementChangement>(AbonnerChangementProfilsServeurs(
        [this](TypeGenreModif g, uint32_t i, TXiProfilServeur*) { Noter("P", g, i); }));
    FIdentProfil = FBase->GetTableProfilServeur()->IdentParNumero(FProfil);
  }
  void TearDown() override {
    FAbonnementProfils.reset();
    DefinirSourceAdressesIPLocales(nullptr);
    TSingletonDictionnaireExtensions::SupprimerExtension(IConnexionsProfilsServeur::IID);
    FConnexions = nullptr;
    FClientsLocaux.clear();
    FInvocateurLocal = nullptr;
    FLocaux.reset();
    EnvironnementServicesUtilisateurs::TearDown();
  }

  // IServiceProfilServeur as a peer calls it, through the local proxy list.
  TRef<IServiceProfilServeur> Profils() {
    TRef<TProxyAutoServiceInvocable> proxy(Creer<TProxyAutoServiceInvocable>(DeclarationServiceProfilServeur()));
    proxy->SetService(IServiceProfilServeur::IID);
    DeclarerArticlesServiceProfilServeur(proxy.get(), FBase);
    proxy->SetInvocateur(FInvocateurLocal.get());
    FClientsLocaux.push_back(TRef<IInterface>(proxy->CommeInterface()));
    return Supports<IServiceProfilServeur>(proxy->CommeInterface());
  }
  // The service as the screens and the server component call it, in this process.
  TRef<IServiceProfilServeur> ProfilsLocal() {
    return Supports<IServiceProfilServeur>(FLocaux->GetService(IServiceProfilServeur::IID));
  }
  TypeProfilServeur LireProfil() {
    TypeProfilServeur p;
    FBase->GetTableProfilServeur()->Lire(FProfil, p);
    return p;
  }
  // A peer's call on connection AConnexion (0: a peer's call whose connection nobody gave).
  QString Appel(int32_t AConnexion, const std::function<void(IServiceProfilServeur*)>& AAction, uint32_t AActeur = 0) {
    TRef<IServiceProfilServeur> s = Profils();
    const uint32_t numero = AActeur ? AActeur : FSuper;
    TPorteeUtilisateurActif acteur(Acteur(numero, numero == FInvite ? AutoriseConsult : AutoriseModif));
    if (AConnexion == 0) return Refus([&] { AAction(s.get()); });
    TPorteeConnexionAppelante connexion(AConnexion);
    return Refus([&] { AAction(s.get()); });
  }
  QString Annonce() const { return QStringLiteral("P~%1").arg(FIdentProfil); }

  std::unique_ptr<TProxiesServicesLocauxUTI> FLocaux;
  TRef<TInvocateurServicesEssai> FInvocateurLocal;
  TRef<TConnexionsEssai> FConnexions;
  std::vector<TRef<IInterface>> FClientsLocaux;
  std::unique_ptr<TAbonnementChangement> FAbonnementProfils;
  uint32_t FIdentProfil = 0;
};

const QString AucuneServiceProfilsServeur = QStringLiteral("<aucune>");

TEST_F(ServiceProfilsServeur, OperationsDAdministrationSelonLActeur) {
  struct Cas {
    const char* Nom;
    std::function<void(IServiceProfilServeur*, uint32_t)> Action;
  };
  const std::vector<Cas> operations = {
      {"Creer", [](IServiceProfilServeur* s, uint32_t) { uint32_t n = 0; s->Creer("Autre", "49500", n); }},
      {"ModifierNom", [](IServiceProfilServeur* s, uint32_t p) { s->ModifierNom(p, "Renommé"); }},
      {"ModifierPortTcp", [](IServiceProfilServeur* s, uint32_t p) { s->ModifierPortTcp(p, "49999"); }},
      {"SupprimerAssociationPosteHote", [](IServiceProfilServeur* s, uint32_t p) { s->SupprimerAssociationPosteHote(p); }},
      {"Supprimer", [](IServiceProfilServeur* s, uint32_t p) { s->Supprimer(p); }},
  };
  const QByteArray fichier = Lire(Chemin("ZevUdaOb2012.profils"));
  for (const Cas& c : operations) {
    for (uint32_t acteur : {FInvite, FStandard}) {
      SCOPED_TRACE(std::string(c.Nom) + (acteur == FInvite ? " invité" : " standard"));
      TPorteeUtilisateurActif portee(Acteur(acteur, acteur == FInvite ? AutoriseConsult : AutoriseModif));
      TRef<IServiceProfilServeur> s = Profils();
      EXPECT_EQ(Refus([&] { c.Action(s.get(), FProfil); }), TexteModificationBaseRefusee);
    }
  }
  EXPECT_TRUE(FAnnonces.isEmpty());
  EXPECT_EQ(Lire(Chemin("ZevUdaOb2012.profils")), fichier);
  EXPECT_EQ(FBase->GetTableProfilServeur()->NombreArticles(), 1);

  // The administrator of a planning, and the super user.
  for (uint32_t acteur : {FAdmin, FSuper}) {
    TPorteeUtilisateurActif portee(Acteur(acteur));
    TRef<IServiceProfilServeur> s = Profils();
    uint32_t cree = 0;
    ASSERT_EQ(Refus([&] { s->Creer(acteur == FAdmin ? "A" : "S", acteur == FAdmin ? "1" : "2", cree); }), AucuneServiceProfilsServeur);
    EXPECT_EQ(Refus([&] { s->ModifierNom(cree, acteur == FAdmin ? "A2" : "S2"); }), AucuneServiceProfilsServeur);
    EXPECT_EQ(Refus([&] { s->ModifierPortTcp(cree, acteur == FAdmin ? "3" : "4"); }), AucuneServiceProfilsServeur);
    EXPECT_EQ(Refus([&] { s->SupprimerAssociationPosteHote(cree); }), AucuneServiceProfilsServeur);
    EXPECT_EQ(Refus([&] { s->Supprimer(cree); }), AucuneServiceProfilsServeur);
  }
  EXPECT_EQ(FAnnonces.size(), 10);
  // The unique keys of the table refuse a name or a port in use.
  TPorteeUtilisateurActif portee(Acteur(FSuper));
  uint32_t n = 0;
  EXPECT_NE(Refus([&] { Profils()->Creer("Planning", "1", n); }), AucuneServiceProfilsServeur);
  EXPECT_NE(Refus([&] { Profils()->Creer("X", "49400", n); }), AucuneServiceProfilsServeur);
}

// The life of a planning, call after call, each from a connection.
TEST_F(ServiceProfilsServeur, EtatsDuPlanningSelonLAppelant) {
  using S = IServiceProfilServeur*;
  const uint32_t p = FProfil;
  struct Etape {
    const char* Nom;
    int32_t Connexion;
    std::function<void(S)> Action;
    QString Refus;
    bool Annonce;
  };
  const int32_t C = IdentConnexionControleur;
  const std::vector<Etape> etapes = {
      {"chargé par A", ConnexionA, [=](S s) { s->ModifierPlanningCharge(p, 0, true, "POSTE-A"); }, AucuneServiceProfilsServeur, true},
      // Loading a loaded planning is done for its host only: anyone else would be told done while
      // the planning stays on another machine.
      {"chargé à nouveau, émetteur inconnu", ConnexionInconnue, [=](S s) { s->ModifierPlanningCharge(p, 0, true, "X"); },
       TexteEmetteurInconnu, false},
      {"chargé à nouveau par B", ConnexionB, [=](S s) { s->ModifierPlanningCharge(p, 0, true, "B"); },
       TexteChargementAutrePoste, false},
      {"chargé à nouveau par B se disant le contrôleur", ConnexionB, [=](S s) { s->ModifierPlanningCharge(p, C, true, "B"); },
       TexteChargementAutrePoste, false},
      {"chargé à nouveau par A", ConnexionA, [=](S s) { s->ModifierPlanningCharge(p, 0, true, "POSTE-A"); },
       AucuneServiceProfilsServeur, false},
      {"chargé à nouveau par A sous un autre nom", ConnexionA, [=](S s) { s->ModifierPlanningCharge(p, 0, true, "POSTE-A2"); },
       AucuneServiceProfilsServeur, true},
      {"B met en service", ConnexionB, [=](S s) { s->ModifierPlanningEnService(p, ConnexionA, true); },
       TexteMiseEnServiceAutrePoste, false},
      {"inconnu met en service", ConnexionInconnue, [=](S s) { s->ModifierPlanningEnService(p, 0, true); },
       TexteEmetteurInconnu, false},
      {"A met en service", ConnexionA, [=](S s) { s->ModifierPlanningEnService(p, 0, true); }, AucuneServiceProfilsServeur, true},
      {"B change la base", ConnexionB, [=](S s) { s->ModifierBaseAssociee(p, ConnexionA, "Base2", false); },
       TexteBaseAssocieeAutrePoste, false},
      {"A change la base", ConnexionA, [=](S s) { s->ModifierBaseAssociee(p, 0, "Base2", false); }, AucuneServiceProfilsServeur, true},
      {"même base, autre casse", ConnexionB, [=](S s) { s->ModifierBaseAssociee(p, 0, "BASE2", false); }, AucuneServiceProfilsServeur,
       false},
      {"B vide l'association d'un planning chargé", ConnexionB, [=](S s) { s->SupprimerAssociationPosteHote(p); },
       TexteViderAssociationPlanningCharge, false},
      {"B décharge en se disant le contrôleur", ConnexionB, [=](S s) { s->ModifierPlanningCharge(p, C, false, ""); },
       TexteDechargementAutrePoste, false},
      {"appel distant sans connexion connue", 0, [=](S s) { s->ModifierPlanningCharge(p, C, false, ""); },
       TexteEmetteurInconnu, false},
      {"A décharge", ConnexionA, [=](S s) { s->ModifierPlanningCharge(p, 0, false, ""); }, AucuneServiceProfilsServeur, true},
      {"déchargé à nouveau, émetteur inconnu", ConnexionInconnue, [=](S s) { s->ModifierPlanningCharge(p, 0, false, ""); },
       AucuneServiceProfilsServeur, false},
      {"B charge un planning associé à A", ConnexionB, [=](S s) { s->ModifierPlanningCharge(p, 0, true, "B"); },
       TexteChargementAutrePoste, false},
      {"base changée sans chargement", ConnexionA, [=](S s) { s->ModifierBaseAssociee(p, 0, "Base3", false); },
       TexteBaseAssocieeSansChargement, false},
      {"copie de planning par un autre poste", ConnexionB, [=](S s) { s->ModifierBaseAssociee(p, 0, "Base3", true); },
       AucuneServiceProfilsServeur, true},
      {"copie de planning par l'hôte", ConnexionA, [=](S s) { s->ModifierBaseAssociee(p, 0, "Base4", true); }, AucuneServiceProfilsServeur,
       true},
      {"copie de planning sans connexion connue", 0, [=](S s) { s->ModifierBaseAssociee(p, 0, "Base5", true); },
       AucuneServiceProfilsServeur, true},
      {"association vidée", ConnexionB, [=](S s) { s->SupprimerAssociationPosteHote(p); }, AucuneServiceProfilsServeur, true},
      {"B charge", ConnexionB, [=](S s) { s->ModifierPlanningCharge(p, 0, true, ""); }, AucuneServiceProfilsServeur, true},
  };
  for (const Etape& e : etapes) {
    SCOPED_TRACE(e.Nom);
    const TypeProfilServeur avant = LireProfil();
    const qsizetype annonces = FAnnonces.size();
    EXPECT_EQ(Appel(e.Connexion, e.Action), e.Refus);
    EXPECT_EQ(FAnnonces.size(), annonces + (e.Annonce ? 1 : 0));
    if (e.Annonce) {
      EXPECT_EQ(FAnnonces.last(), Annonce());
    } else {
      EXPECT_TRUE(MemesValeurs(avant, LireProfil()));
    }
  }
  const TypeProfilServeur fin = LireProfil();
  EXPECT_TRUE(fin.Charge);
  EXPECT_FALSE(fin.EnService);
  EXPECT_EQ(fin.AdresseHote, TypeAdresseSocketIPv4::Depuis(0x0A000006, 5000));
  EXPECT_EQ(fin.PosteHote, QString());  // cleared with the association, no name given since
  EXPECT_EQ(fin.BaseAssociee, QStringLiteral("Base5"));
  // The connections that loaded the planning serve it, after each commit.
  const std::vector<std::pair<int32_t, uint32_t>> attaches = {{ConnexionA, FIdentProfil}, {ConnexionB, FIdentProfil}};
  EXPECT_EQ(FConnexions->FAttaches, attaches);
}

// A connection without an address names no machine: it is the host of no planning, loaded or
// not (its load would record none and every other such peer would pass for it); a copy of a
// planning still changes the base from anywhere.
TEST_F(ServiceProfilsServeur, UneConnexionSansAdresseNEstLHoteDAucunPlanning) {
  using S = IServiceProfilServeur*;
  const uint32_t p = FProfil;
  const TypeProfilServeur vierge = LireProfil();
  EXPECT_EQ(Appel(ConnexionSansAdresse, [=](S s) { s->ModifierPlanningCharge(p, 0, true, "PORTE"); }), TexteEmetteurInconnu);
  EXPECT_EQ(Appel(ConnexionSansAdresse, [=](S s) { s->ModifierPlanningEnService(p, 0, true); }), TexteEmetteurInconnu);
  EXPECT_TRUE(MemesValeurs(vierge, LireProfil()));
  ASSERT_EQ(Appel(ConnexionA, [=](S s) { s->ModifierPlanningCharge(p, 0, true, "POSTE-A"); }), AucuneServiceProfilsServeur);
  const TypeProfilServeur charge = LireProfil();
  const std::vector<std::pair<const char*, std::function<void(S)>>> refus = {
      {"décharger", [=](S s) { s->ModifierPlanningCharge(p, 0, false, ""); }},
      {"charger à nouveau", [=](S s) { s->ModifierPlanningCharge(p, 0, true, "PORTE"); }},
      {"mettre en service", [=](S s) { s->ModifierPlanningEnService(p, 0, true); }},
      {"changer la base", [=](S s) { s->ModifierBaseAssociee(p, 0, "Autre", false); }},
  };
  for (const auto& [nom, action] : refus) {
    SCOPED_TRACE(nom);
    EXPECT_NE(Appel(ConnexionSansAdresse, action), AucuneServiceProfilsServeur);
    EXPECT_TRUE(MemesValeurs(charge, LireProfil()));
  }
  EXPECT_EQ(Appel(ConnexionSansAdresse, [=](S s) { s->ModifierBaseAssociee(p, 0, "Copie", true); }),
            AucuneServiceProfilsServeur);
  EXPECT_EQ(LireProfil().BaseAssociee, QStringLiteral("Copie"));
}

// Only a data server becomes the host of a planning: every other kind of peer is refused, loaded
// or not, with nothing changed and nothing attached; the controller itself loads.
TEST_F(ServiceProfilsServeur, SeulUnServeurDeDonneesChargeUnPlanning) {
  using S = IServiceProfilServeur*;
  const uint32_t p = FProfil;
  const TypeGenreProcess autres[] = {GP_Inconnu, GP_Controleur, GP_Client, GP_ServeurHttp, GP_Relais, GP_ServiceWeb};
  for (const bool charge : {false, true}) {
    if (charge) {
      ASSERT_EQ(Appel(ConnexionB, [=](S s) { s->ModifierPlanningCharge(p, 0, true, "POSTE-B"); }), AucuneServiceProfilsServeur);
    }
    for (const TypeGenreProcess genre : autres) {
      SCOPED_TRACE(QStringLiteral("genre %1, %2").arg(int(genre)).arg(charge ? "chargé" : "libre").toStdString());
      FConnexions->FGenres[ConnexionA] = genre;
      const TypeProfilServeur avant = LireProfil();
      const qsizetype annonces = FAnnonces.size();
      EXPECT_EQ(Appel(ConnexionA, [=](S s) { s->ModifierPlanningCharge(p, 0, true, "POSTE-A"); }), TexteChargementAutrePoste);
      EXPECT_TRUE(MemesValeurs(avant, LireProfil()));
      EXPECT_EQ(FAnnonces.size(), annonces);
    }
  }
  EXPECT_EQ(FConnexions->FAttaches.size(), 1u);
  // The data server's own kind, and the controller.
  FConnexions->FGenres[ConnexionA] = GP_Serveur;
  ASSERT_EQ(Appel(ConnexionB, [=](S s) { s->ModifierPlanningCharge(p, 0, false, ""); }), AucuneServiceProfilsServeur);
  ASSERT_EQ(Appel(0, [=](S s) { s->SupprimerAssociationPosteHote(p); }), AucuneServiceProfilsServeur);
  EXPECT_EQ(Appel(ConnexionA, [=](S s) { s->ModifierPlanningCharge(p, 0, true, "POSTE-A"); }), AucuneServiceProfilsServeur);
  EXPECT_TRUE(LireProfil().Charge);
  {
    TPorteeAppelControleur controleur;
    TPorteeUtilisateurActif acteur(Acteur(FSuper, AutoriseModif));
    ProfilsLocal()->ModifierPlanningCharge(p, IdentConnexionControleur, false, QString());
    ProfilsLocal()->SupprimerAssociationPosteHote(p);
    ProfilsLocal()->ModifierPlanningCharge(p, IdentConnexionControleur, true, QString());
  }
  EXPECT_TRUE(LireProfil().Charge);
}

// A data server of the host's machine on another connection: the connection that holds the
// planning is asked whether it still answers. While that is not known the call waits (nothing is
// kept of it); a holder that answers keeps the planning; once the holder is gone (cut, its
// planning unloaded) the same call loads it. A data server of another machine is refused without
// asking anyone.
TEST_F(ServiceProfilsServeur, LaMachineHoteDemandeAuDetenteurSIlRepondEncore) {
  using S = IServiceProfilServeur*;
  const uint32_t p = FProfil;
  ASSERT_EQ(Appel(ConnexionA, [=](S s) { s->ModifierPlanningCharge(p, 0, true, "POSTE-A"); }), AucuneServiceProfilsServeur);
  const TypeProfilServeur charge = LireProfil();
  const qsizetype annonces = FAnnonces.size();
  // Another machine: refused, nobody asked.
  EXPECT_EQ(Appel(ConnexionB, [=](S s) { s->ModifierPlanningCharge(p, 0, true, "POSTE-B"); }), TexteChargementAutrePoste);
  EXPECT_TRUE(FConnexions->FDemandesDetenteur.empty());
  // The holder's check runs: the call waits.
  FConnexions->FDetenteur = [](uint32_t, int32_t) -> bool { throw EExecutionDifferee(ConnexionA); };
  EXPECT_EQ(Appel(ConnexionA2, [=](S s) { s->ModifierPlanningCharge(p, 0, true, "POSTE-A"); }), QStringLiteral("Exécution différée"));
  const std::vector<std::pair<uint32_t, int32_t>> demande = {{FIdentProfil, ConnexionA2}};
  EXPECT_EQ(FConnexions->FDemandesDetenteur, demande);
  EXPECT_TRUE(MemesValeurs(charge, LireProfil()));
  // The holder answered: refused.
  FConnexions->FDetenteur = [](uint32_t, int32_t) { return true; };
  EXPECT_EQ(Appel(ConnexionA2, [=](S s) { s->ModifierPlanningCharge(p, 0, true, "POSTE-A"); }), TexteChargementAutrePoste);
  EXPECT_TRUE(MemesValeurs(charge, LireProfil()));
  EXPECT_EQ(FAnnonces.size(), annonces);
  // The holder was cut: its planning was unloaded as it went; the call made again loads it.
  {
    TPorteeAppelControleur controleur;
    TPorteeUtilisateurActif acteur(Acteur(FSuper, AutoriseModif));
    ProfilsLocal()->ModifierPlanningCharge(p, IdentConnexionControleur, false, QString());
  }
  FConnexions->FDemandesDetenteur.clear();
  EXPECT_EQ(Appel(ConnexionA2, [=](S s) { s->ModifierPlanningCharge(p, 0, true, "POSTE-A"); }), AucuneServiceProfilsServeur);
  EXPECT_TRUE(FConnexions->FDemandesDetenteur.empty());
  EXPECT_TRUE(LireProfil().Charge);
  EXPECT_EQ(LireProfil().AdresseHote, TypeAdresseSocketIPv4::Depuis(0x0A000005, 5001));
  EXPECT_EQ(FConnexions->FAttaches.back(), std::make_pair(ConnexionA2, FIdentProfil));
}

TEST_F(ServiceProfilsServeur, ChargementEtMiseEnServiceParLHote) {
  EXPECT_EQ(Appel(ConnexionA, [&](IServiceProfilServeur* s) { s->ModifierPlanningCharge(FProfil, 0, true, "POSTE-A"); }),
            AucuneServiceProfilsServeur);
  TypeProfilServeur p = LireProfil();
  EXPECT_EQ(p.PosteHote, QStringLiteral("POSTE-A"));
  EXPECT_EQ(p.AdresseHote.AdresseTexte(), QStringLiteral("10.0.0.5"));
  EXPECT_EQ(p.AdresseHote.PortHote(), 5000);
  const double avant = QDate(1899, 12, 30).daysTo(QDate::currentDate());
  EXPECT_EQ(Appel(ConnexionA, [&](IServiceProfilServeur* s) { s->ModifierPlanningEnService(FProfil, 0, true); }),
            AucuneServiceProfilsServeur);
  p = LireProfil();
  EXPECT_TRUE(p.EnService);
  EXPECT_GE(p.HeureActivation, avant);
  EXPECT_LT(p.HeureActivation, avant + 2);
  // Unloading takes the planning out of service.
  EXPECT_EQ(Appel(ConnexionA, [&](IServiceProfilServeur* s) { s->ModifierPlanningCharge(FProfil, 0, false, ""); }),
            AucuneServiceProfilsServeur);
  p = LireProfil();
  EXPECT_FALSE(p.Charge);
  EXPECT_FALSE(p.EnService);
  EXPECT_EQ(p.PosteHote, QStringLiteral("POSTE-A"));  // the host stays associated
}

// A data server on the controller's machine: the machine's first local address is kept, and a
// loopback connection on the same port is that host.
TEST_F(ServiceProfilsServeur, ChargementDepuisLaMachineDuControleur) {
  EXPECT_EQ(Appel(ConnexionBouclage, [&](IServiceProfilServeur* s) { s->ModifierPlanningCharge(FProfil, 0, true, ""); }),
            AucuneServiceProfilsServeur);
  const TypeProfilServeur p = LireProfil();
  EXPECT_EQ(p.AdresseHote, TypeAdresseSocketIPv4::Depuis(AdresseLocale, 5000));
  EXPECT_TRUE(TServiceProfilServeur::EstPosteHote(p, TypeAdresseSocketIPv4::Depuis(0x7F000001, 5000)));
  EXPECT_FALSE(TServiceProfilServeur::EstPosteHote(p, TypeAdresseSocketIPv4::Depuis(0x7F000001, 5001)));
  EXPECT_TRUE(TServiceProfilServeur::EstPosteHote(p, TypeAdresseSocketIPv4::Depuis(AdresseLocale, 5000)));
  EXPECT_FALSE(TServiceProfilServeur::EstPosteHote(p, TypeAdresseSocketIPv4::Depuis(AdresseLocale, 5001)));
  EXPECT_EQ(Appel(ConnexionBouclage, [&](IServiceProfilServeur* s) { s->ModifierPlanningEnService(FProfil, 0, true); }),
            AucuneServiceProfilsServeur);
}

// A data server on the controller's machine holds its planning over loopback: another program of
// that machine reaches the controller from another of its addresses (another loopback address, or
// the machine's own) with the holder's port. While the holder's connection holds the planning, that
// one is not its host: its load waits for the holder's check (refused once the holder answered), and
// it may not unload the planning, put it out of service or change its base. The holder may.
TEST_F(ServiceProfilsServeur, LeDetenteurSeulEstLHoteParmiLesAdressesDeSaMachine) {
  using S = IServiceProfilServeur*;
  const uint32_t p = FProfil;
  ASSERT_EQ(Appel(ConnexionBouclage, [=](S s) { s->ModifierPlanningCharge(p, 0, true, "TITULAIRE"); }),
            AucuneServiceProfilsServeur);
  ASSERT_EQ(Appel(ConnexionBouclage, [=](S s) { s->ModifierPlanningEnService(p, 0, true); }), AucuneServiceProfilsServeur);
  FConnexions->FDetenteursPlannings[FIdentProfil] = ConnexionBouclage;
  FConnexions->FDetenteur = [](uint32_t, int32_t) { return true; };
  const TypeProfilServeur avant = LireProfil();
  const qsizetype annonces = FAnnonces.size();
  constexpr int32_t Jumelle = 6;
  for (const uint32_t adresse : {0x7F000002u, AdresseLocale}) {
    SCOPED_TRACE(adresse);
    FConnexions->FAdresses[Jumelle] = TypeAdresseSocketIPv4::Depuis(adresse, 5000);
    ASSERT_TRUE(TServiceProfilServeur::EstPosteHote(avant, FConnexions->FAdresses[Jumelle]));
    FConnexions->FDemandesDetenteur.clear();
    EXPECT_EQ(Appel(Jumelle, [=](S s) { s->ModifierPlanningCharge(p, 0, true, "INTRUS"); }), TexteChargementAutrePoste);
    const std::vector<std::pair<uint32_t, int32_t>> demande = {{FIdentProfil, Jumelle}};
    EXPECT_EQ(FConnexions->FDemandesDetenteur, demande);
    EXPECT_EQ(Appel(Jumelle, [=](S s) { s->ModifierPlanningCharge(p, 0, false, ""); }), TexteDechargementAutrePoste);
    EXPECT_EQ(Appel(Jumelle, [=](S s) { s->ModifierPlanningEnService(p, 0, false); }), TexteMiseEnServiceAutrePoste);
    EXPECT_EQ(Appel(Jumelle, [=](S s) { s->ModifierBaseAssociee(p, 0, "Autre", false); }), TexteBaseAssocieeAutrePoste);
    EXPECT_TRUE(MemesValeurs(avant, LireProfil()));
    EXPECT_EQ(FAnnonces.size(), annonces);
  }
  EXPECT_EQ(FConnexions->FAttaches.size(), 1u);
  // The holder itself.
  EXPECT_EQ(Appel(ConnexionBouclage, [=](S s) { s->ModifierBaseAssociee(p, 0, "Sienne", false); }), AucuneServiceProfilsServeur);
  EXPECT_EQ(Appel(ConnexionBouclage, [=](S s) { s->ModifierPlanningCharge(p, 0, false, ""); }), AucuneServiceProfilsServeur);
  EXPECT_FALSE(LireProfil().Charge);
}

// In this process (the server component when a data server's connection goes, the screens), the
// controller's own value is honoured: the planning is unloaded and taken out of service.
// A machine with no address but loopback records its loopback address as the host, and stays the
// host: it puts its planning in service and unloads it.
TEST_F(ServiceProfilsServeur, ChargementDUneMachineSansAutreAdresse) {
  using S = IServiceProfilServeur*;
  const uint32_t p = FProfil;
  DefinirSourceAdressesIPLocales([] { return std::vector<uint32_t>{}; });
  ASSERT_EQ(Appel(ConnexionBouclage, [=](S s) { s->ModifierPlanningCharge(p, 0, true, "SEUL"); }), AucuneServiceProfilsServeur);
  EXPECT_EQ(LireProfil().AdresseHote, TypeAdresseSocketIPv4::Depuis(0x7F000001, 5000));
  EXPECT_FALSE(TServiceProfilServeur::EstPosteHote(LireProfil(), TypeAdresseSocketIPv4::Depuis(0x7F000001, 5001)));
  EXPECT_FALSE(TServiceProfilServeur::EstPosteHote(LireProfil(), TypeAdresseSocketIPv4::Depuis(0x0A000005, 5000)));
  EXPECT_EQ(Appel(ConnexionBouclage, [=](S s) { s->ModifierPlanningEnService(p, 0, true); }), AucuneServiceProfilsServeur);
  EXPECT_EQ(Appel(ConnexionA, [=](S s) { s->ModifierPlanningCharge(p, 0, false, ""); }), TexteDechargementAutrePoste);
  EXPECT_EQ(Appel(ConnexionBouclage, [=](S s) { s->ModifierPlanningCharge(p, 0, false, ""); }), AucuneServiceProfilsServeur);
  EXPECT_FALSE(LireProfil().Charge);
  EXPECT_FALSE(LireProfil().EnService);
}

TEST_F(ServiceProfilsServeur, DechargementParLeControleur) {
  ASSERT_EQ(Appel(ConnexionA, [&](IServiceProfilServeur* s) { s->ModifierPlanningCharge(FProfil, 0, true, ""); }),
            AucuneServiceProfilsServeur);
  ASSERT_EQ(Appel(ConnexionA, [&](IServiceProfilServeur* s) { s->ModifierPlanningEnService(FProfil, 0, true); }),
            AucuneServiceProfilsServeur);
  EXPECT_EQ(Refus([&] { ProfilsLocal()->ModifierPlanningEnService(FProfil, IdentConnexionControleur, false); }),
            TexteEmetteurInconnu);
  EXPECT_EQ(Refus([&] { ProfilsLocal()->ModifierPlanningCharge(FProfil, ConnexionB, false, ""); }),
            TexteDechargementAutrePoste);
  EXPECT_EQ(Refus([&] { ProfilsLocal()->ModifierPlanningCharge(FProfil, IdentConnexionControleur, false, ""); }), AucuneServiceProfilsServeur);
  EXPECT_FALSE(LireProfil().Charge);
  EXPECT_FALSE(LireProfil().EnService);
}

// Work of this process running inside a peer's open call (a nested message loop): with its own
// scope it is the controller, and unloads; without one it is judged as that peer.
TEST_F(ServiceProfilsServeur, DechargementParLeControleurPendantUnAppelDistant) {
  ASSERT_EQ(Appel(ConnexionA, [&](IServiceProfilServeur* s) { s->ModifierPlanningCharge(FProfil, 0, true, ""); }),
            AucuneServiceProfilsServeur);
  const uint32_t autre = CreerProfil(FBase, QStringLiteral("Autre"), QStringLiteral("49600"));
  for (const bool portee : {false, true}) {
    SCOPED_TRACE(portee);
    QString interne = QStringLiteral("non appelé");
    FConnexions->FPendantAppel = [&] {
      interne = Refus([&] {
        std::optional<TPorteeAppelControleur> controleur;
        if (portee) controleur.emplace();
        ProfilsLocal()->ModifierPlanningCharge(FProfil, IdentConnexionControleur, false, "");
      });
    };
    EXPECT_EQ(Appel(ConnexionB, [&](IServiceProfilServeur* s) { s->ModifierPlanningEnService(autre, 0, !portee); }),
              AucuneServiceProfilsServeur);
    EXPECT_EQ(interne, portee ? AucuneServiceProfilsServeur : TexteDechargementAutrePoste);
    EXPECT_EQ(LireProfil().Charge, !portee);
  }
  int32_t connexion = 0;
  EXPECT_FALSE(ConnexionAppelante(connexion));
}

// A guest session changes no planning state, whatever machine it comes from; the same value stays
// a no-op.
TEST_F(ServiceProfilsServeur, EtatsDuPlanningRefusesAUnInvite) {
  using S = IServiceProfilServeur*;
  const uint32_t p = FProfil;
  const std::vector<std::pair<const char*, std::function<void(S)>>> actions = {
      {"charger", [=](S s) { s->ModifierPlanningCharge(p, 0, true, "A"); }},
      {"mettre en service", [=](S s) { s->ModifierPlanningEnService(p, 0, true); }},
      {"copier", [=](S s) { s->ModifierBaseAssociee(p, 0, "Copie", true); }},
  };
  for (const auto& [nom, action] : actions) {
    SCOPED_TRACE(nom);
    EXPECT_EQ(Appel(ConnexionA, action, FInvite), TexteModificationBaseRefusee);
  }
  EXPECT_EQ(Appel(ConnexionA, [=](S s) { s->ModifierPlanningCharge(p, 0, false, ""); }, FInvite), AucuneServiceProfilsServeur);
  EXPECT_FALSE(LireProfil().Charge);
  EXPECT_TRUE(LireProfil().BaseAssociee.isEmpty());
  EXPECT_TRUE(FAnnonces.isEmpty());
}

// A simulated call: nothing kept, written, announced nor attached.
TEST_F(ServiceProfilsServeur, SimulationNeLaissePasDeTrace) {
  const QByteArray fichier = Lire(Chemin("ZevUdaOb2012.profils"));
  FInvocateurLocal->FDonneesAnnexes = QByteArrayLiteral("SIMULATION");
  EXPECT_EQ(Appel(ConnexionA, [&](IServiceProfilServeur* s) { s->ModifierPlanningCharge(FProfil, 0, true, "A"); }),
            AucuneServiceProfilsServeur);
  FInvocateurLocal->FDonneesAnnexes.clear();
  EXPECT_FALSE(LireProfil().Charge);
  EXPECT_TRUE(FConnexions->FAttaches.empty());
  EXPECT_TRUE(FAnnonces.isEmpty());
  EXPECT_EQ(Lire(Chemin("ZevUdaOb2012.profils")), fichier);
}

// The deletion removes the assignments through their service, each announced, then the profile.
TEST_F(ServiceProfilsServeur, SuppressionAvecSesAffectations) {
  TPorteeUtilisateurActif acteur(Acteur(FSuper));
  TXiAffectationUtilisateur* affectations = FBase->GetTableAffectationUtilisateur();
  std::vector<uint32_t> idents;
  for (uint32_t a : affectations->ListerAffectationsDuProfilServeur(FProfil)) idents.push_back(affectations->IdentParNumero(a));
  ASSERT_EQ(idents.size(), 2u);
  EXPECT_EQ(Refus([&] { Profils()->Supprimer(FProfil); }), AucuneServiceProfilsServeur);
  EXPECT_EQ(FAnnonces, (QStringList{QStringLiteral("A-%1").arg(idents[0]), QStringLiteral("A-%1").arg(idents[1]),
                                    QStringLiteral("P-%1").arg(FIdentProfil)}));
  EXPECT_EQ(FBase->GetTableProfilServeur()->NombreArticles(), 0);
  EXPECT_EQ(affectations->NombreArticles(), 0);
}

// The local list: its annex-data manager, then every user-base service, each reachable in this
// process and by peers.
TEST_F(ServiceProfilsServeur, ProxiesLocauxAtteignentChaqueService) {
  EXPECT_TRUE(FLocaux->GetGestionDonneesAnnexes());
  EXPECT_EQ(FLocaux->GestionDonneesAnnexes()->GetBaseXi(), static_cast<TBaseXi*>(FBase));
  std::vector<TGUID> ordre;
  for (const TRef<IProxyServiceInvocable>& p : FLocaux->TableauProxies(TousTypesClients)) ordre.push_back(p->GetService());
  const std::vector<TGUID> attendu = {TGUID::Depuis("{0EC02013-FAA4-4916-BCD2-556B43D6F34E}"),
                                      IServiceAffectationUtilisateur::IID,
                                      IServiceUtilisateur::IID,
                                      IServiceProfilServeur::IID,
                                      IServiceGroupeUtilisateurs::IID,
                                      IServiceImportBaseUtilisateurs::IID,
                                      IServiceTessaly::IID};
  EXPECT_EQ(ordre, attendu);
  EXPECT_TRUE(Supports<IServiceAffectationUtilisateur>(FLocaux->GetService(IServiceAffectationUtilisateur::IID)));
  EXPECT_TRUE(Supports<IServiceUtilisateur>(FLocaux->GetService(IServiceUtilisateur::IID)));
  EXPECT_TRUE(Supports<IServiceProfilServeur>(FLocaux->GetService(IServiceProfilServeur::IID)));
  EXPECT_TRUE(Supports<IServiceGroupeUtilisateurs>(FLocaux->GetService(IServiceGroupeUtilisateurs::IID)));
  EXPECT_TRUE(Supports<IServiceImportBaseUtilisateurs>(FLocaux->GetService(IServiceImportBaseUtilisateurs::IID)));
  EXPECT_TRUE(Supports<IServiceTessaly>(FLocaux->GetService(IServiceTessaly::IID)));
  for (const TGUID& g : attendu) {
    if (g == attendu.front() || g == IServiceTessaly::IID) continue;
    EXPECT_EQ(FLocaux->GetProxy(g)->GetTypesClients(), 16u) << g.VersTexte().toStdString();
  }
  // The mask says to which kinds the list advertises a service, not who may call it: a client
  // (kind mask 8) is offered none of the four, yet a call runs under the service's own rules.
  for (const TRef<IProxyServiceInvocable>& p : FLocaux->TableauProxies(8)) EXPECT_EQ(p->GetService(), IServiceTessaly::IID);
  TPorteeUtilisateurActif acteur(Acteur(FSuper));
  uint32_t n = 0;
  EXPECT_EQ(Refus([&] { Profils()->Creer("X", "1", n); }), AucuneServiceProfilsServeur);
  EXPECT_EQ(FBase->GetTableProfilServeur()->NombreArticles(), 2);
}

}  // namespace
