// The controller's server component: its set-up and ports, the start by options, which received
// orders run and as whom, the stop an order can ask for, the undeliverable answer, the relay of
// server messages, the broadcast of the changes of the user base (which peer gets which record),
// the loading of bases for carried peers and a peer's own disconnection. The peers are
// client_controleur.py (a client written apart from the server's code) over real loopback
// sockets; the handshake itself is not replayed here (it has its own tests): the peers' records are
// put in the state the handshake leaves them in. Orders that travel only on encrypted frames are
// checked where the server hands them to the network, per destination.

#include "aide_defaillance_hachage.h"
#include "aide_serveur_local.h"

#include "application_commune.h"
#include "articles_initiaux.h"
#include "autorisation_utilisateur_actif.h"
#include "commandes_utilisateurs.h"
#include "empreinte_compte.h"
#include "dictionnaire_extensions.h"
#include "formatteur_binaire.h"
#include "gestionnaire_utilisateurs.h"
#include "interlocuteur.h"
#include "interlocuteurs_reseau.h"
#include "liste_noire_ip.h"
#include "notificateurs_utilisateurs.h"
#include "ordres_services.h"
#include "serveur_controleur.h"
#include "service_profils_serveur.h"
#include "services_controleur.h"
#include "tables_utilisateurs.h"

#include <gtest/gtest.h>

#include <QString>
#include <QTcpServer>

#include <arpa/inet.h>

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A service-call order with nothing to call.
QByteArray OrdreInvocationVide() {
  auto ordre = CreerOrdre<TOrdreInvocationService>();
  return RequeteOrdre(ordre.get(), false);
}

// An order that fails when it runs: with Arret, by asking the server to stop. Written as awaited,
// so that its sender gets the failure as the answer.
class TOrdreEchecServeurEssai : public TCommandeReseau {
  ORB_CLASSE(TOrdreEchecServeurEssai)
 public:
  using TCommandeReseau::TCommandeReseau;
  void MarquerAttendu() { FSynchroneMaintenant = true; }
  void Traiter(TRef<IResultat>&) override {
    if (Arret) throw EExceptionArretServeurNecessaire(TRef<IResultat>(CreerErreur(QStringLiteral("arrêt demandé"))));
    throw Exception(QStringLiteral("échec ordinaire"));
  }
  static inline bool Arret = false;
};
ORB_DEFINIR_SERIALIZABLE(TOrdreEchecServeurEssai, TCommandeReseau, &ConstruireObjet<TOrdreEchecServeurEssai>)

// The application's exclusive mode, registered for the life of the object.
class TModeExclusifEssai : public TObjetInterfacable, public IConsultationEtatModeExclusif {
  ORB_INTERFACES(TObjetInterfacable, IConsultationEtatModeExclusif)
 public:
  TModeExclusifEssai() : TObjetInterfacable(true) {}
  bool GetModeExclusifDemande() override { return Actif; }
  bool GetModeExclusifDisponible() override { return true; }
  bool GetModeExclusifActif() override { return Actif; }
  bool Actif = false;

 protected:
  ~TModeExclusifEssai() override = default;
};
struct TModeExclusifEnregistre {
  TRef<TModeExclusifEssai> Mode{Creer<TModeExclusifEssai>()};
  TModeExclusifEnregistre() {
    TSingletonDictionnaireExtensions::AjouterExtension(
        IConsultationEtatModeExclusif::IID, TRef<IInterface>(static_cast<IConsultationEtatModeExclusif*>(Mode.get())));
  }
  ~TModeExclusifEnregistre() { TSingletonDictionnaireExtensions::SupprimerExtension(IConsultationEtatModeExclusif::IID); }
};

// The controller's server, which also notes every order it sends without waiting: to which
// connection, the order's class and interlocutor number, and what a user, server-profile or
// base-loading order carries.
class TServeurEssai : public TVmServeurLicences {
 public:
  struct TEnvoi {
    int32_t Ident;
    QString Classe;
    int32_t Interlocuteur;
    std::optional<TypeUtilisateur> Utilisateur;
    std::optional<TypeProfilServeur> Profil;
    std::optional<std::tuple<uint32_t, QString, uint8_t>> Chargement;  // connection, base, state
  };
  std::vector<TEnvoi> Envois;

  void EnvoyerOrdreReseauAsynchrone(uint8_t ASelecteurTransport, const TypeInfosEchange& ADestination,
                                    TOrdreReseau* AOrdre, uint8_t AOptionsEnvoi, TRef<IResultat>& AResultat) override {
    TEnvoi envoi{ADestination.Genre == GE_Unique ? ADestination.IdentConnexion : -1,
                 AOrdre->ClassType()->NomClasse(),
                 AOrdre->GetInterlocuteur() ? AOrdre->GetInterlocuteur()->GetNumero() : -1,
                 {},
                 {},
                 {}};
    if (auto* u = dynamic_cast<TOrdreModificationUtilisateur*>(AOrdre)) envoi.Utilisateur = u->Utilisateur();
    if (auto* p = dynamic_cast<TOrdreModificationProfilServeur*>(AOrdre)) envoi.Profil = p->Profil();
    if (auto* c = dynamic_cast<TCommandeModificationChargementBase*>(AOrdre))
      envoi.Chargement = std::make_tuple(c->IdentConnexion(), c->NomBase(), c->EtatChargement());
    Envois.push_back(envoi);
    TVmServeurLicences::EnvoyerOrdreReseauAsynchrone(ASelecteurTransport, ADestination, AOrdre, AOptionsEnvoi, AResultat);
  }
  // The sends to connection AIdent.
  std::vector<TEnvoi> EnvoisA(int32_t AIdent) const {
    std::vector<TEnvoi> resultat;
    for (const TEnvoi& e : Envois)
      if (e.Ident == AIdent) resultat.push_back(e);
    return resultat;
  }

 protected:
  ~TServeurEssai() override = default;
};

class ServeurControleur : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDossier.EstValide());
    FGestionnaireAjoute = InstallerGestionnaireInterlocuteurs();
    DeclarerMetaInfoClasse<TOrdreEchecServeurEssai>();
    FServeur = Creer<TServeurEssai>();
    // The local ports, not the published ones: the published defaults stay the constructor's.
    FServeur->SetPortTcp(QStringLiteral("0"));
    FServeur->SetPortUdp(QStringLiteral("0"));
    FInterlocuteur8 = PreparerServeurLocal(FServeur, std::make_unique<TListeProxiesServicesInvocables>());
    ASSERT_TRUE(DemarrerBaseControleur(FInstanciateur, FBase));
    FBaseDemarree = true;
    ASSERT_NE(FBase, nullptr);
    FAdmin = CreerUtilisateur(QStringLiteral("ADM"), true);
    FStandard = CreerUtilisateur(QStringLiteral("STD"), false);
    // A user with the AdminPotentiel every new user has, who administers nothing.
    FPotentiel = CreerUtilisateur(QStringLiteral("POT"), true);
    // ADM administers a planning (the administration group).
    AffecterUtilisateur(FBase, FAdmin, FBase->GetTableGroupeUtilisateurs()->NumeroGroupeAdministration(),
                        CreerPlanning(QStringLiteral("Planning ADM"), QStringLiteral("49411")));
    // The blacklist has its own tests; here it lets everybody through.
    FServeur->GetBlackListe()->SetDesactiverLaBlackliste(true);
  }

  void TearDown() override {
    if (FServeur) FServeur->DesactiverCommunications(MDA_Aucun, 0, true);
    Patienter(0);
    if (FBaseDemarree) ArreterBaseUtilisateurs();
    FInstanciateur = nullptr;
    LibererServeurLocal(FServeur, FInterlocuteur8, FGestionnaireAjoute);
    FServeur = nullptr;
  }

  // A planning (a server profile) of that name listening on that port; its number.
  uint32_t CreerPlanning(const QString& ANom, const QString& APort) {
    TypeProfilServeur profil;
    FBase->GetTableProfilServeur()->RemplirParDefaut(&profil);
    profil.Nom = ANom;
    profil.PortTcpEcoute = APort;
    return FBase->GetTableProfilServeur()->Creer(profil);
  }
  // A group "Saisie" whose members may change what they are assigned to; its number.
  uint32_t CreerGroupeSaisie() {
    TypeGroupeUtilisateurs groupe;
    FBase->GetTableGroupeUtilisateurs()->RemplirParDefaut(&groupe);
    groupe.Nom = QStringLiteral("Saisie");
    groupe.Autorisations = GA_Modif;
    return FBase->GetTableGroupeUtilisateurs()->Creer(groupe);
  }

  uint32_t CreerUtilisateur(const QString& ALogin, bool AAdmin) {
    return CreerUtilisateurEssai(FBase, ALogin, ALogin + QStringLiteral("SECRET"), [&](TypeUtilisateur& u) {
      u.Nom = ALogin;
      u.AdminPotentiel = AAdmin;
    });
  }
  uint32_t Ident(uint32_t ANumero) const { return FBase->GetTableUtilisateur()->IdentParNumero(ANumero); }

  void Demarrer() {
    FServeur->ActiverSelonOptions();
    ASSERT_TRUE(FServeur->EstActif());
    FPortTcp = FServeur->GetTransportTcp()->GetPortServeur();
  }
  // A peer connected; the identifier the server gave it (told by CM_REPONDRE_IDENT_CONNEXION).
  int32_t Connecter(const QString& ANom) {
    const QString r = FClient.Commande(QStringLiteral("connecter %1 %2").arg(ANom).arg(FPortTcp));
    if (!r.startsWith(QLatin1String("IDENT "))) {
      ADD_FAILURE() << r.toStdString();
      return 0;
    }
    return r.mid(6).toInt();
  }
  // The record as the handshake leaves it after a login (frames left clear).
  void Loguer(int32_t AIdent, TypeGenreProcess AGenre, uint32_t AUtilisateur, const QString& ALogin,
              TypeStatutConnection AStatut = AutoriseModif, bool AAuthentifie = true) {
    uint32_t article = 0;
    TypeClientIP client;
    ASSERT_TRUE(FServeur->GetTransportTcp()->LireClient(AIdent, article, client));
    client.GenreClient = AGenre;
    client.GenreFixe = true;
    client.Authentifie = AAuthentifie;
    client.Statut = AStatut;
    client.IdentUtilisateur = AUtilisateur ? Ident(AUtilisateur) : 0;
    client.Login.SetValeur(ALogin);
    client.LoginInvite = ALogin == QLatin1String(LoginInvite);
    ASSERT_TRUE(FServeur->GetTransportTcp()->ModifierClient(article, client));
  }
  QString Cmd(const QString& ALigne) { return FClient.Commande(ALigne); }
  // Peer ARelais (a relay) asks a connection number for a station it carries
  // (CM_DEMANDER_IDENT_CONNEXION); the number the server gave, 0 when none.
  int32_t Porter(const QString& ARelais, int32_t AIdentRelais) {
    const QString r = Cmd(QStringLiteral("envoyer %1 110001 %2 %3 %4")
                              .arg(ARelais)
                              .arg(AIdentRelais)
                              .arg(int(GE_Unique))
                              .arg(Hex(Entiers32({7}))));
    EXPECT_TRUE(r.startsWith(QLatin1String("OK"))) << r.toStdString();
    EXPECT_TRUE(Cmd(QStringLiteral("attendre %1 110002").arg(ARelais)).startsWith(QLatin1String("TRAME")));
    int32_t porte = 0;
    Attendre([&] {
      TXiClientConnecte* clients = FServeur->GetClientsConnectes();
      for (const uint32_t numero : clients ? clients->GetNumerosArticles() : std::vector<uint32_t>{}) {
        const TypeClientIP* client = clients->Article(numero);
        if (client && !client->EstDirect() && client->IdentConnexionParent == AIdentRelais) porte = client->IdentConnexion;
      }
      return porte != 0;
    });
    return porte;
  }
  // The server started, peer "relais" logged in as a relay of the administrator, and a station it
  // carries: their connection numbers.
  void DemarrerRelaisEtPostePorte(int32_t& ARelais, int32_t& APorte) {
    ASSERT_TRUE(FClient.Demarre());
    Demarrer();
    ARelais = Connecter(QStringLiteral("relais"));
    ASSERT_GT(ARelais, 0);
    Loguer(ARelais, GP_Relais, FAdmin, QStringLiteral("INV"));
    APorte = Porter(QStringLiteral("relais"), ARelais);
    ASSERT_GT(APorte, 0);
  }
  // A server message for the connections logged in as ALogin, as sent on the wire.
  static QByteArray MessageServeur(const QString& ALogin, const QString& ATexte) {
    TypeMessageServeur message;
    message.Login.SetValeur(ALogin);
    message.Texte = ATexte;
    return message.EnOctets();
  }
  // Peer APair sends AMessage to the server (order 12, to be relayed); whether it went out.
  bool EnvoyerMessageServeur(const QString& APair, const QByteArray& AMessage) {
    return Cmd(QStringLiteral("envoyer %1 12 0 2 %2").arg(APair, Hex(AMessage))).startsWith(QLatin1String("OK"));
  }
  // Whether peer ANom receives no frame within ADelai seconds.
  bool RienPour(const QString& ANom, double ADelai = 0.5) {
    return !Cmd(QStringLiteral("lire %1 delai=%2").arg(ANom).arg(ADelai)).startsWith(QLatin1String("TRAME"));
  }

  TClientPython FClient{60000};
  TDossierDonneesEssai FDossier;
  bool FGestionnaireAjoute = false;
  bool FBaseDemarree = false;
  TServeurEssai* FServeur = nullptr;
  TRef<IInterlocuteur> FInterlocuteur8;
  TRef<TInstanciateurBaseUTIObControleur> FInstanciateur;
  TBaseXiUtilisateurs* FBase = nullptr;
  uint32_t FAdmin = 0;
  uint32_t FStandard = 0;
  uint32_t FPotentiel = 0;
  uint16_t FPortTcp = 0;
};

}  // namespace

TEST(OrdresAdmis, SelonLeGenreDuCorrespondant) {
  struct Cas {
    TypeGenreProcess Genre;
    const char* Classe;
    bool Admis;
  };
  const Cas cas[] = {
      {GP_Client, "TOrdreInvocationService", true},
      {GP_Client, "TORDREIDENTIFIANTCONNEXION", true},
      {GP_Client, "TCommandeRecupererBaseUtilisateurs", false},
      {GP_Client, "TCommandeFichierProfils", false},
      {GP_Client, "TOrdreModificationUtilisateur", false},
      {GP_Serveur, "TCommandeRecupererBaseUtilisateurs", true},
      {GP_ServeurHttp, "TCommandeFichierProfils", true},
      {GP_Relais, "TCommandeModificationChargementBase", true},
      {GP_ServiceWeb, "TCommandeSignalerDechargementBase", true},
      {GP_Serveur, "TOrdreModificationUtilisateur", false},
      {GP_Serveur, "TOrdreDeclencherException", false},
      {GP_Inconnu, "TOrdreInvocationService", false},
      {GP_Controleur, "TOrdreInvocationService", false},
  };
  for (const Cas& c : cas)
    EXPECT_EQ(OrdreAdmisPourGenre(c.Genre, QString::fromLatin1(c.Classe)), c.Admis) << int(c.Genre) << " " << c.Classe;
}

TEST_F(ServeurControleur, MiseEnPlaceEtInterfaces) {
  EXPECT_EQ(FServeur->GetGenreProcess(), GP_Serveur);
  EXPECT_EQ(FServeur->GetGenreProduit(), PVM_Ob);
  EXPECT_EQ(FServeur->GetGenreRelais(), 1);
  EXPECT_TRUE(FServeur->GetUdpActive());
  EXPECT_TRUE(FServeur->GetTcpActive());
  EXPECT_EQ(FServeur->GetTransportTcp()->GetBlackListe(), FServeur->GetBlackListe());
  EXPECT_EQ(FServeur->GetTransportUdp()->GetBlackListe(), FServeur->GetBlackListe());
  // The published ports read the ports in use (the fixture's); a port written is read back, and
  // the UDP one is also where the other servers are looked for.
  EXPECT_EQ(FServeur->GetPortTcpServeur(), QStringLiteral("0"));
  EXPECT_EQ(FServeur->GetPortUdpServeur(), QStringLiteral("0"));
  FServeur->SetPortTcpServeur(QStringLiteral("50001"));
  FServeur->SetPortUdpServeur(QStringLiteral("50002"));
  EXPECT_EQ(FServeur->GetPortTcpServeur(), QStringLiteral("50001"));
  EXPECT_EQ(FServeur->GetPortTcp(), QStringLiteral("50001"));
  EXPECT_EQ(FServeur->GetPortUdpServeur(), QStringLiteral("50002"));
  EXPECT_EQ(FServeur->GetTransportUdp()->GetPortDistant(), QStringLiteral("50002"));
  EXPECT_EQ(FServeur->GetTransportUdp()->GetPortDiffusion(), QStringLiteral("50002"));
  // The first ports ever given (the constructor's) are the defaults put back.
  FServeur->InitialiserPorts();
  for (const QString& port : {FServeur->GetPortTcpServeur(), FServeur->GetPortTcp(), FServeur->GetPortUdpServeur(),
                              FServeur->GetPortUdp(), FServeur->GetTransportUdp()->GetPortDistant(),
                              FServeur->GetTransportUdp()->GetPortDiffusion()})
    EXPECT_EQ(port, QStringLiteral("49300"));
  // One object under the three interfaces the other layers look for; releasing them frees nothing.
  {
    TRef<IServeur> serveur(static_cast<IServeur*>(FServeur));
    EXPECT_TRUE(bool(Supports<IServeurChargementBases>(serveur.get())));
    EXPECT_TRUE(bool(Supports<IConnexionsProfilsServeur>(serveur.get())));
    EXPECT_NE(dynamic_cast<IOperationsServeur*>(serveur.get()), nullptr);
  }
  EXPECT_FALSE(FServeur->EstUnTransportActif());
}

TEST_F(ServeurControleur, ActiverSelonOptions) {
  // UDP off: only TCP starts.
  FServeur->SetUdpActive(false);
  FServeur->ActiverSelonOptions();
  EXPECT_TRUE(FServeur->EstActif());
  EXPECT_FALSE(FServeur->EstUdpActif());
  FServeur->DesactiverCommunications(MDA_Aucun, 0, true);
  EXPECT_FALSE(FServeur->EstUnTransportActif());
  // Both on.
  FServeur->SetUdpActive(true);
  FServeur->ActiverSelonOptions();
  EXPECT_TRUE(FServeur->EstActif());
  EXPECT_TRUE(FServeur->EstUdpActif());
  FServeur->DesactiverCommunications(MDA_Aucun, 0, true);
  // TCP cannot start (its port is held): UDP is stopped again, and the failure passes on.
  QTcpServer occupant;
  ASSERT_TRUE(occupant.listen(QHostAddress::LocalHost));
  FServeur->SetPortTcp(QString::number(occupant.serverPort()));
  EXPECT_ANY_THROW(FServeur->ActiverSelonOptions());
  EXPECT_FALSE(FServeur->EstUnTransportActif());
}

TEST_F(ServeurControleur, RegleDesOrdresRecus) {
  ASSERT_TRUE(FClient.Demarre());
  Demarrer();
  const int32_t ident = Connecter(QStringLiteral("a"));
  ASSERT_GT(ident, 0);
  QString raison;
  const QString invocation = QStringLiteral("TORDREINVOCATIONSERVICE");
  EXPECT_FALSE(FServeur->AutoriserOrdreRecu(ident + 100, invocation, 0, 8, raison));
  EXPECT_EQ(raison, LireChaine(VclServeur_RS_ConnexionInconnue));
  // Connected, but neither authenticated nor logged in.
  EXPECT_FALSE(FServeur->AutoriserOrdreRecu(ident, invocation, 0, 8, raison));
  EXPECT_EQ(raison, LireChaine(VclServeur_RS_NonAuthentifie));
  Loguer(ident, GP_Client, FStandard, QStringLiteral("STD"), NonAutorise);
  EXPECT_FALSE(FServeur->AutoriserOrdreRecu(ident, invocation, 0, 8, raison));
  EXPECT_EQ(raison, LireChaine(VclServeur_RS_NonLogue));
  Loguer(ident, GP_Client, FStandard, QStringLiteral("STD"));
  EXPECT_TRUE(FServeur->AutoriserOrdreRecu(ident, invocation, 0, 8, raison));
  // A client does not fetch the user base.
  EXPECT_FALSE(FServeur->AutoriserOrdreRecu(ident, QStringLiteral("TCommandeRecupererBaseUtilisateurs"), 0, 8, raison));
  EXPECT_EQ(raison, Format(LireChaine(VclServeur_RS_OrdreNonAdmis_D), int64_t(GP_Client)));
  // A server kind fetches it only when its user is trusted: AdminPotentiel is not enough.
  for (const TypeGenreProcess genre : {GP_Serveur, GP_ServeurHttp, GP_Relais, GP_ServiceWeb}) {
    Loguer(ident, genre, FPotentiel, QStringLiteral("POT"));
    EXPECT_FALSE(FServeur->AutoriserOrdreRecu(ident, QStringLiteral("TCommandeRecupererBaseUtilisateurs"), 0, 8, raison));
    EXPECT_FALSE(FServeur->AutoriserOrdreRecu(ident, QStringLiteral("TCommandeFichierProfils"), 0, 8, raison));
    EXPECT_TRUE(FServeur->AutoriserOrdreRecu(ident, QStringLiteral("TCommandeSignalerDechargementBase"), 0, 8, raison));
    Loguer(ident, genre, FAdmin, QStringLiteral("ADM"));
    EXPECT_TRUE(FServeur->AutoriserOrdreRecu(ident, QStringLiteral("TCommandeRecupererBaseUtilisateurs"), 0, 8, raison));
    EXPECT_TRUE(FServeur->AutoriserOrdreRecu(ident, QStringLiteral("TCommandeFichierProfils"), 0, 8, raison));
  }
  Loguer(ident, GP_Client, FStandard, QStringLiteral("STD"));
  // A class unknown here is let through: it is answered as undeliverable.
  EXPECT_TRUE(FServeur->AutoriserOrdreRecu(ident, QStringLiteral("TCLASSEINCONNUE"), 0, 8, raison));
  // The application's hook has the last word.
  FServeur->SurAutoriserOrdre = [](int32_t, const QString&, uint32_t, uint32_t) { return false; };
  EXPECT_FALSE(FServeur->AutoriserOrdreRecu(ident, invocation, 0, 8, raison));
  EXPECT_EQ(raison, LireChaine(VclServeur_RS_RefusApplication));
}

TEST_F(ServeurControleur, OrdreNonDelivrableEtOrdreAvantLogin) {
  ASSERT_TRUE(FClient.Demarre());
  Demarrer();
  const int32_t ident = Connecter(QStringLiteral("a"));
  ASSERT_GT(ident, 0);
  // Before the login the order does not run, and this sender, which does not wait, gets nothing.
  EXPECT_EQ(Cmd(QStringLiteral("ordre a TORDREINVOCATIONSERVICE 0 8 %1").arg(Hex(OrdreInvocationVide()))),
            QStringLiteral("OK"));
  EXPECT_FALSE(Cmd(QStringLiteral("reponse a delai=0.5")).startsWith(QLatin1String("REPONSE")));
  // Logged in: an unknown class, and a known one for an unknown interlocutor, are undeliverable.
  Loguer(ident, GP_Client, FStandard, QStringLiteral("STD"));
  const QString texte = Hex(LireChaine(VclServeur_RS_RetransmissionImpossible).toUtf8());
  for (const QString& ordre : {QStringLiteral("TCLASSEINCONNUE 0 8 00"),
                               QStringLiteral("TORDREINVOCATIONSERVICE 0 77 %1").arg(Hex(OrdreInvocationVide()))}) {
    EXPECT_EQ(Cmd(QStringLiteral("ordre a %1").arg(ordre)), QStringLiteral("OK"));
    const QString reponse = Cmd(QStringLiteral("reponse a"));
    EXPECT_TRUE(reponse.startsWith(QLatin1String("REPONSE TORDREDECLENCHEREXCEPTION "))) << reponse.toStdString();
    EXPECT_TRUE(reponse.contains(texte)) << reponse.toStdString();
  }
}

TEST_F(ServeurControleur, UnOrdreCourtSousLUtilisateurDuCorrespondant) {
  ASSERT_TRUE(FClient.Demarre());
  Demarrer();
  const int32_t ident = Connecter(QStringLiteral("a"));
  ASSERT_GT(ident, 0);
  TXiUtilisateur* utilisateurs = FBase->GetTableUtilisateur();
  const uint32_t invite = utilisateurs->NumeroInvite();
  const uint32_t superUtilisateur = utilisateurs->NumeroSuperUtilisateur();
  ASSERT_NE(invite, 0u);
  ASSERT_NE(superUtilisateur, 0u);
  std::optional<TypeUtilisateurActif> pendant;
  int32_t connexionPendant = 0;
  FServeur->SurDebutRequete = [&](TOrdreReseau*) {
    pendant = LireUtilisateurActif();
    ConnexionAppelante(connexionPendant);
  };
  struct Cas {
    TypeGenreProcess Genre;
    uint32_t Utilisateur;
    uint32_t Attendu;
  };
  const Cas cas[] = {
      {GP_Client, invite, invite},                  // a guest stays a guest
      {GP_Client, FAdmin, FAdmin},
      {GP_ServiceWeb, FStandard, FStandard},
      {GP_Serveur, FAdmin, superUtilisateur},       // a server whose user administers
      {GP_ServeurHttp, superUtilisateur, superUtilisateur},
      {GP_Relais, FStandard, FStandard},            // one whose user does not keeps its own user
      {GP_Serveur, FPotentiel, FPotentiel},         // AdminPotentiel alone is not enough
      {GP_ServeurHttp, FPotentiel, FPotentiel},
      {GP_ServiceWeb, FAdmin, FAdmin},              // a web service runs as its user
  };
  const QByteArray ordre = OrdreInvocationVide();
  const TypeUtilisateurActif avant = LireUtilisateurActif();
  for (const Cas& c : cas) {
    Loguer(ident, c.Genre, c.Utilisateur, QStringLiteral("X"));
    pendant.reset();
    TypeInfosEchange origine;
    origine.Genre = GE_Unique;
    origine.IdentConnexion = ident;
    EXPECT_TRUE(FServeur->DeserialiserEtGererOrdreReseauTcp(sockaddr_in{}, origine, QStringLiteral("TORDREINVOCATIONSERVICE"),
                                                            0, TVmServeur::NumeroInterlocuteurDiffusion, ordre, true));
    ASSERT_TRUE(pendant.has_value()) << int(c.Genre);
    EXPECT_EQ(pendant->IdentUtilisateur, Ident(c.Attendu)) << int(c.Genre);
    EXPECT_EQ(pendant->Statut, AutoriseModif);
    EXPECT_EQ(connexionPendant, ident);
    EXPECT_EQ(LireUtilisateurActif(), avant);
    int32_t apres = 0;
    EXPECT_FALSE(ConnexionAppelante(apres));
  }
  // An unknown interlocutor: not run here.
  TypeInfosEchange origine;
  origine.Genre = GE_Unique;
  origine.IdentConnexion = ident;
  pendant.reset();
  EXPECT_FALSE(FServeur->DeserialiserEtGererOrdreReseauTcp(sockaddr_in{}, origine, QStringLiteral("TORDREINVOCATIONSERVICE"),
                                                           0, 77, ordre, true));
  EXPECT_FALSE(pendant.has_value());
}

TEST_F(ServeurControleur, MessagesServeurRelayesParLogin) {
  ASSERT_TRUE(FClient.Demarre());
  Demarrer();
  const int32_t serveur = Connecter(QStringLiteral("serveur"));
  const int32_t std1 = Connecter(QStringLiteral("std1"));
  const int32_t std2 = Connecter(QStringLiteral("std2"));
  const int32_t autre = Connecter(QStringLiteral("autre"));
  const int32_t client = Connecter(QStringLiteral("client"));
  Loguer(serveur, GP_Serveur, FAdmin, QStringLiteral("INV"));
  Loguer(std1, GP_Client, FStandard, QStringLiteral("STD"));
  Loguer(std2, GP_Client, FStandard, QStringLiteral("STD"));
  Loguer(autre, GP_Client, FAdmin, QStringLiteral("ADM"));
  Loguer(client, GP_Client, FAdmin, QStringLiteral("ADM"));
  const QByteArray message = MessageServeur(QStringLiteral("STD"), QStringLiteral("Arrêt du planning dans 5 minutes"));
  // From a logged-in data server: both peers logged in with that login, nobody else.
  EXPECT_TRUE(EnvoyerMessageServeur(QStringLiteral("serveur"), message));
  for (const char* nom : {"std1", "std2"}) {
    const QString recu = Cmd(QStringLiteral("attendre %1 12").arg(QLatin1String(nom)));
    EXPECT_TRUE(recu.startsWith(QLatin1String("TRAME ")) && recu.endsWith(Hex(message)))
        << nom << " " << recu.toStdString();
  }
  EXPECT_FALSE(Cmd(QStringLiteral("lire autre delai=0.5")).startsWith(QLatin1String("TRAME")));
  // From a client: not relayed.
  EXPECT_TRUE(EnvoyerMessageServeur(QStringLiteral("client"), message));
  EXPECT_FALSE(Cmd(QStringLiteral("lire std1 delai=0.5")).startsWith(QLatin1String("TRAME")));
  // A data server past its share is not relayed until the window moves on.
  for (int i = 1; i < TVmServeur::NbMaxMessagesServeur; ++i) EnvoyerMessageServeur(QStringLiteral("serveur"), message);
  for (int i = 1; i < TVmServeur::NbMaxMessagesServeur; ++i)
    EXPECT_TRUE(Cmd(QStringLiteral("attendre std1 12")).startsWith(QLatin1String("TRAME"))) << i;
  EnvoyerMessageServeur(QStringLiteral("serveur"), message);
  EXPECT_FALSE(Cmd(QStringLiteral("lire std1 delai=0.5")).startsWith(QLatin1String("TRAME")));
}

// A message by login goes to whoever holds that login now, by the accounts the connections proved:
// after the login was given to another user (its holder renamed first), the former holder's
// connection gets nothing, the new holder's gets it, relayed or sent by the controller alike.
TEST_F(ServeurControleur, MessagesParLoginAuTitulaireDuLoginParSonNumero) {
  ASSERT_TRUE(FClient.Demarre());
  Demarrer();
  const int32_t serveur = Connecter(QStringLiteral("serveur"));
  const int32_t ancien = Connecter(QStringLiteral("ancien"));
  const int32_t nouveau = Connecter(QStringLiteral("nouveau"));
  Loguer(serveur, GP_Serveur, FAdmin, QStringLiteral("INV"));
  Loguer(ancien, GP_Client, FStandard, QStringLiteral("STD"));
  Loguer(nouveau, GP_Client, FPotentiel, QStringLiteral("POT"));
  TXiUtilisateur* utilisateurs = FBase->GetTableUtilisateur();
  for (const auto& [numero, login] : {std::pair{FStandard, QStringLiteral("STDX")}, std::pair{FPotentiel, QStringLiteral("STD")}}) {
    TypeUtilisateur u;
    ASSERT_TRUE(utilisateurs->Lire(numero, &u));
    u.LoginUtilisateur.SetValeur(login);
    utilisateurs->Modifier(numero, u);
  }
  const QByteArray message = MessageServeur(QStringLiteral("STD"), QStringLiteral("Pour le titulaire du login"));
  EXPECT_TRUE(EnvoyerMessageServeur(QStringLiteral("serveur"), message));
  EXPECT_TRUE(Cmd(QStringLiteral("attendre nouveau 12")).startsWith(QLatin1String("TRAME ")));
  EXPECT_TRUE(FServeur->EnvoyerMessageServeurParLogin(QStringLiteral("std"), QStringLiteral("Bonjour")));
  EXPECT_TRUE(Cmd(QStringLiteral("attendre nouveau 12")).startsWith(QLatin1String("TRAME ")));
  EXPECT_TRUE(RienPour(QStringLiteral("ancien")));
  // His new login reaches him.
  EXPECT_TRUE(FServeur->EnvoyerMessageServeurParLogin(QStringLiteral("STDX"), QStringLiteral("Bonjour")));
  EXPECT_TRUE(Cmd(QStringLiteral("attendre ancien 12")).startsWith(QLatin1String("TRAME ")));
}

// A plain user passes as a data server (AdminPotentiel lets him identify as one): the messages
// he sends by login must not reach other users' screens as the server's.
TEST_F(ServeurControleur, MessagesServeurRefusesAUnServeurQuiNEstPasDeConfiance) {
  ASSERT_TRUE(FClient.Demarre());
  Demarrer();
  const int32_t serveur = Connecter(QStringLiteral("serveur"));
  const int32_t cible = Connecter(QStringLiteral("cible"));
  Loguer(serveur, GP_Serveur, FPotentiel, QStringLiteral("INV"));
  Loguer(cible, GP_Client, FStandard, QStringLiteral("STD"));
  const QByteArray message = MessageServeur(QStringLiteral("STD"), QStringLiteral("Saisissez de nouveau votre mot de passe"));
  EXPECT_TRUE(EnvoyerMessageServeur(QStringLiteral("serveur"), message));
  EXPECT_FALSE(Cmd(QStringLiteral("lire cible delai=0.5")).startsWith(QLatin1String("TRAME")));
}

TEST_F(ServeurControleur, ChangementsDiffusesAuxPairsLogues) {
  ASSERT_TRUE(FClient.Demarre());
  // TCP stopped: nothing is broadcast (and nothing fails).
  TXiGroupeUtilisateurs* groupes = FBase->GetTableGroupeUtilisateurs();
  const uint32_t groupe = groupes->NumeroGroupeAdministration();
  const uint32_t identGroupe = groupes->IdentParNumero(groupe);
  NotifierChangementGroupesUtilisateurs(groupes, GM_Modification, identGroupe);
  Demarrer();
  const int32_t logue = Connecter(QStringLiteral("logue"));
  const int32_t serveur = Connecter(QStringLiteral("serveur"));
  const int32_t connecte = Connecter(QStringLiteral("connecte"));
  ASSERT_GT(connecte, 0);
  Loguer(logue, GP_Client, FStandard, QStringLiteral("STD"));
  Loguer(serveur, GP_Serveur, FAdmin, QStringLiteral("INV"));
  NotifierChangementGroupesUtilisateurs(groupes, GM_Modification, identGroupe);
  // Each logged-in peer receives the change once.
  const QString classe = QStringLiteral("TORDREMODIFICATIONGROUPEUTILISATEURS");
  for (const QString& nom : {QStringLiteral("logue"), QStringLiteral("serveur")}) {
    const QString recu = Cmd(QStringLiteral("attendre %1 %2").arg(nom).arg(CM_ENVOYER_OrdreReseau, 0, 16));
    EXPECT_TRUE(recu.startsWith(QLatin1String("TRAME "))) << recu.toStdString();
    EXPECT_TRUE(recu.contains(Hex(QByteArray(reinterpret_cast<const char*>(classe.utf16()), classe.size() * 2))))
        << recu.toStdString();
    EXPECT_TRUE(RienPour(nom, 1.0)) << nom.toStdString();
  }
  EXPECT_TRUE(RienPour(QStringLiteral("connecte")));
  // A change in a base that is not the controller's own is not broadcast.
  TBaseTemporaireUtilisateurs temporaire;
  GetGestionNetBaseUtilisateurs()->CreerBaseTemporaire(temporaire);
  ASSERT_NE(temporaire.BaseXi(), nullptr);
  NotifierChangementGroupesUtilisateurs(temporaire.BaseXi()->GetTableGroupeUtilisateurs(), GM_Suppression, 12345,
                                        temporaire.BaseXi());
  EXPECT_FALSE(Cmd(QStringLiteral("lire logue delai=0.5")).startsWith(QLatin1String("TRAME")));
}

TEST_F(ServeurControleur, ConnexionsVuesDesAutresCouches) {
  ASSERT_TRUE(FClient.Demarre());
  Demarrer();
  const int32_t ident = Connecter(QStringLiteral("a"));
  ASSERT_GT(ident, 0);
  TypeAdresseSocketIPv4 adresse;
  ASSERT_TRUE(FServeur->GetAdresseConnexion(ident, adresse));
  EXPECT_EQ(adresse.Famille, TypeAdresseSocketIPv4::FamilleIPv4);
  EXPECT_EQ(adresse.Adresse, htonl(0x7F000001));
  EXPECT_FALSE(FServeur->GetAdresseConnexion(ident + 100, adresse));
  // A profile attached to the connection; logged in on it.
  FServeur->AttacherProfilServeur(ident, 4242);
  EXPECT_FALSE(FServeur->ExisteClientLogue(4242));
  Loguer(ident, GP_Serveur, FAdmin, QStringLiteral("INV"));
  EXPECT_TRUE(FServeur->ExisteClientLogue(4242));
  EXPECT_FALSE(FServeur->ExisteClientLogue(4243));
  // The base a direct connection asks for is kept in its record.
  FServeur->DemanderBase(uint32_t(ident), uint8_t(GBD_BasePubliee), QStringLiteral("Planning"));
  TypeClientIP client;
  ASSERT_TRUE(FServeur->LireClient(ident, client));
  EXPECT_EQ(client.GenreBaseDemandee, GBD_BasePubliee);
  EXPECT_EQ(client.StrBaseDemandee, QStringLiteral("Planning"));
  // A loading state this program does not know is refused, and changes nothing.
  EXPECT_THROW(FServeur->DemanderBase(uint32_t(ident), uint8_t(GBD_BaseSauvegarde + 1), QStringLiteral("Autre")),
               EExceptionCommandeUtilisateursRefusee);
  ASSERT_TRUE(FServeur->LireClient(ident, client));
  EXPECT_EQ(client.GenreBaseDemandee, GBD_BasePubliee);
  EXPECT_EQ(client.StrBaseDemandee, QStringLiteral("Planning"));
  // A direct connection carries nobody.
  EXPECT_FALSE(FServeur->ConnexionPortee(uint32_t(ident), uint32_t(ident)));
  FServeur->DeconnecterClientParIdent(ident, MDA_DeconnexionParAdministrateur);
  EXPECT_TRUE(Attendre([&] { return !FServeur->LireClient(ident, client); }));
}

TEST_F(ServeurControleur, UnRefusJournaliseUneFoisParConnexion) {
  ASSERT_TRUE(FClient.Demarre());
  Demarrer();
  const int32_t a = Connecter(QStringLiteral("a"));
  const int32_t b = Connecter(QStringLiteral("b"));
  const int32_t d = Connecter(QStringLiteral("d"));
  ASSERT_GT(d, 0);
  TJournalInstalle journal;
  const QString invocation = QStringLiteral("TORDREINVOCATIONSERVICE");
  auto refus = [&](int32_t AIdent) {
    return Format(LireChaine(VclServeur_RS_OrdreRefuse_SDS), invocation, int64_t(AIdent),
                  LireChaine(VclServeur_RS_NonAuthentifie));
  };
  QString raison;
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(FServeur->AutoriserOrdreRecu(a, invocation, 0, 8, raison));
  EXPECT_FALSE(FServeur->AutoriserOrdreRecu(b, invocation, 0, 8, raison));
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(FServeur->AutoriserOrdreRecu(d, invocation, 0, 8, raison));
  EXPECT_EQ(journal.Journal->Compter(refus(a)), 1);
  EXPECT_EQ(journal.Journal->Compter(refus(b)), 1);
  EXPECT_EQ(journal.Journal->Compter(refus(d)), 1);
  // When the connection goes, the refusals that were only counted are journalled in one line.
  const QString compte = QStringLiteral("2 autres ordres refusés sur la connexion #%1").arg(a);
  EXPECT_EQ(Cmd(QStringLiteral("fermer a")), QStringLiteral("OK"));
  EXPECT_TRUE(Attendre([&] { return journal.Journal->Compter(compte) == 1; }));
  // b was refused once: nothing was counted; d's one other refusal is said in the singular when
  // the server stops.
  FServeur->DesactiverCommunications(MDA_Aucun, 0, true);
  EXPECT_EQ(journal.Journal->Compter(QStringLiteral("1 autre ordre refusé sur la connexion #%1").arg(d)), 1)
      << journal.Journal->Lignes.join(u'\n').toStdString();
  EXPECT_EQ(journal.Journal->Compter(QStringLiteral("autre ordre refusé")) +
                journal.Journal->Compter(QStringLiteral("autres ordres refusés")),
            2);
  // After a new start, a connection's first refusal is journalled again.
  Demarrer();
  const int32_t c = Connecter(QStringLiteral("c"));
  EXPECT_FALSE(FServeur->AutoriserOrdreRecu(c, invocation, 0, 8, raison));
  EXPECT_EQ(journal.Journal->Compter(refus(c)), 1);
}

TEST_F(ServeurControleur, RegleDesRequetesSansCrochet) {
  ASSERT_TRUE(FClient.Demarre());
  Demarrer();
  const int32_t ident = Connecter(QStringLiteral("a"));
  ASSERT_GT(ident, 0);
  const QString requete = QStringLiteral("TORDREINVOCATIONSERVICE");
  const QString commande = QStringLiteral("TORDREMODIFICATIONGROUPEUTILISATEURS");
  // With no exclusive mode known, a request is let through.
  EXPECT_TRUE(FServeur->EstOrdreAutoriseComposant(ident, requete, 0, 8));
  {
    TModeExclusifEnregistre exclusif;
    EXPECT_TRUE(FServeur->EstOrdreAutoriseComposant(ident, requete, 0, 8));
    exclusif.Mode->Actif = true;
    EXPECT_FALSE(FServeur->EstOrdreAutoriseComposant(ident, requete, 0, 8));
    // Any other order needs a known connection, exclusive mode or not.
    EXPECT_TRUE(FServeur->EstOrdreAutoriseComposant(ident, commande, 0, 8));
    EXPECT_FALSE(FServeur->EstOrdreAutoriseComposant(ident + 100, commande, 0, 8));
    // The application's hook, when set, answers alone.
    FServeur->SurAutoriserOrdre = [](int32_t, const QString&, uint32_t, uint32_t) { return true; };
    EXPECT_TRUE(FServeur->EstOrdreAutoriseComposant(ident, requete, 0, 8));
    FServeur->SurAutoriserOrdre = nullptr;
  }
  EXPECT_TRUE(FServeur->EstOrdreAutoriseComposant(ident, requete, 0, 8));
}

TEST_F(ServeurControleur, UnOrdreQuiDemandeLArretArreteLeServeur) {
  ASSERT_TRUE(FClient.Demarre());
  Demarrer();
  ASSERT_TRUE(FServeur->EstUdpActif());
  const int32_t ident = Connecter(QStringLiteral("a"));
  ASSERT_GT(ident, 0);
  Loguer(ident, GP_Client, FStandard, QStringLiteral("STD"));
  TJournalInstalle journal;
  TypeInfosEchange origine;
  origine.Genre = GE_Unique;
  origine.IdentConnexion = ident;
  auto ordre = CreerOrdre<TOrdreEchecServeurEssai>();
  ordre->MarquerAttendu();
  const QByteArray octets = RequeteOrdre(ordre.get(), false);
  const QString classe = QStringLiteral("TORDREECHECSERVEURESSAI");
  const QString arret = QStringLiteral("Base|Anomalie|DeserialiserEtGererOrdreReseauTcp|GestionExceptionArretServeur");
  const TypeUtilisateurActif avant = LireUtilisateurActif();
  // A plain failure: the peer gets it as the answer, the acting user comes back, the server serves.
  TOrdreEchecServeurEssai::Arret = false;
  EXPECT_TRUE(FServeur->DeserialiserEtGererOrdreReseauTcp(sockaddr_in{}, origine, classe, 0,
                                                          TVmServeur::NumeroInterlocuteurDiffusion, octets, true));
  const QString reponse = Cmd(QStringLiteral("reponse a"));
  EXPECT_TRUE(reponse.startsWith(QLatin1String("REPONSE TORDREDECLENCHEREXCEPTION "))) << reponse.toStdString();
  EXPECT_TRUE(reponse.contains(Hex(QStringLiteral("échec ordinaire").toUtf8()))) << reponse.toStdString();
  EXPECT_EQ(LireUtilisateurActif(), avant);
  EXPECT_TRUE(FServeur->EstActif());
  EXPECT_TRUE(FServeur->EstUdpActif());
  EXPECT_EQ(journal.Journal->Compter(arret), 0);
  // A failure that asks the server to stop: both transports stop, once journalled.
  TOrdreEchecServeurEssai::Arret = true;
  EXPECT_TRUE(FServeur->DeserialiserEtGererOrdreReseauTcp(sockaddr_in{}, origine, classe, 0,
                                                          TVmServeur::NumeroInterlocuteurDiffusion, octets, true));
  TOrdreEchecServeurEssai::Arret = false;
  EXPECT_FALSE(FServeur->EstUnTransportActif());
  EXPECT_EQ(journal.Journal->Compter(arret), 1) << journal.Journal->Lignes.join(u'\n').toStdString();
  EXPECT_EQ(LireUtilisateurActif(), avant);
  // A controller without its server ends, not with 0 (the service manager restarts it), and the
  // journal says why.
  EXPECT_TRUE(TApplicationPlateforme::Terminated());
  EXPECT_EQ(TApplicationPlateforme::CodeEchecDemande(), CodeSortieArretStockage);
  EXPECT_EQ(journal.Journal->Compter(QStringLiteral("Serveur arrêté : la base n'a pas pu être écrite sur le disque (")), 1)
      << journal.Journal->Lignes.join(u'\n').toStdString();
  TApplicationPlateforme::Reinitialiser();
}

TEST_F(ServeurControleur, ProfilsServeursAuxPairsAuthentifies) {
  ASSERT_TRUE(FClient.Demarre());
  TXiProfilServeur* profils = FBase->GetTableProfilServeur();
  const uint32_t numero = CreerPlanning(QStringLiteral("Planning"), QStringLiteral("49401"));
  ASSERT_NE(numero, 0u);
  Demarrer();
  const int32_t clair = Connecter(QStringLiteral("clair"));
  const int32_t authentifie = Connecter(QStringLiteral("authentifie"));
  const int32_t logue = Connecter(QStringLiteral("logue"));
  ASSERT_GT(logue, 0);
  Loguer(authentifie, GP_Client, FStandard, QStringLiteral("STD"), NonAutorise);
  Loguer(logue, GP_Client, FStandard, QStringLiteral("STD"));
  FServeur->Envois.clear();
  NotifierChangementProfilsServeurs(profils, GM_Creation, profils->IdentParNumero(numero));
  // Every connected peer that has authenticated, logged in or not, gets one order; a peer that
  // has not proven who it is learns nothing.
  for (const int32_t ident : {authentifie, logue}) {
    const auto envois = FServeur->EnvoisA(ident);
    ASSERT_EQ(envois.size(), 1u) << ident;
    EXPECT_EQ(envois[0].Classe, QStringLiteral("TOrdreModificationProfilServeur"));
    EXPECT_EQ(envois[0].Interlocuteur, TVmServeur::NumeroInterlocuteurDiffusion);
    ASSERT_TRUE(envois[0].Profil.has_value());
    EXPECT_EQ(envois[0].Profil->Nom, QStringLiteral("Planning"));
  }
  EXPECT_TRUE(FServeur->EnvoisA(clair).empty());
  EXPECT_EQ(FServeur->Envois.size(), 2u);
  const QString classe = QStringLiteral("TORDREMODIFICATIONPROFILSERVEUR");
  for (const QString& nom : {QStringLiteral("authentifie"), QStringLiteral("logue")}) {
    const QString recu = Cmd(QStringLiteral("attendre %1 %2").arg(nom).arg(CM_ENVOYER_OrdreReseau, 0, 16));
    EXPECT_TRUE(recu.contains(Hex(QByteArray(reinterpret_cast<const char*>(classe.utf16()), classe.size() * 2))))
        << recu.toStdString();
    EXPECT_TRUE(RienPour(nom, 1.0)) << nom.toStdString();
  }
  EXPECT_TRUE(RienPour(QStringLiteral("clair")));
}

TEST_F(ServeurControleur, LeMotDePasseNeVaQuAuxPairsDeConfiance) {
  ASSERT_TRUE(FClient.Demarre());
  Demarrer();
  struct Pair {
    const char* Nom;
    TypeGenreProcess Genre;
    uint32_t Utilisateur;
    bool RecoitLeMotDePasse;
    int32_t Ident = 0;
  };
  const uint32_t invite = FBase->GetTableUtilisateur()->NumeroInvite();
  Pair pairs[] = {
      {"client", GP_Client, FStandard, false},       {"invite", GP_Client, invite, false},
      {"donnees", GP_Serveur, FAdmin, true},         {"http", GP_ServeurHttp, FAdmin, true},
      {"relais", GP_Relais, FAdmin, true},           {"web", GP_ServiceWeb, FStandard, false},
      {"webadmin", GP_ServiceWeb, FAdmin, true},     {"potentiel", GP_ServeurHttp, FPotentiel, false},
      {"donneespot", GP_Serveur, FPotentiel, false},
  };
  for (Pair& p : pairs) {
    p.Ident = Connecter(QString::fromLatin1(p.Nom));
    ASSERT_GT(p.Ident, 0);
    Loguer(p.Ident, p.Genre, p.Utilisateur, QStringLiteral("X"));
  }
  const int32_t nonLogue = Connecter(QStringLiteral("nonlogue"));
  Loguer(nonLogue, GP_Serveur, FAdmin, QStringLiteral("INV"), NonAutorise);
  TypeUtilisateur stocke;
  ASSERT_TRUE(FBase->GetTableUtilisateur()->EssayerLire(FStandard, stocke));
  ASSERT_GT(stocke.MotDePasse.Longueur(), 0);
  const QByteArray porteur(reinterpret_cast<const char*>(stocke.MotDePasse.FValeurCryptee), TypeMotDePasseCrypte::Taille);

  FServeur->Envois.clear();
  NotifierChangementUtilisateurs(FBase->GetTableUtilisateur(), GM_Modification, Ident(FStandard));
  for (const Pair& p : pairs) {
    const auto envois = FServeur->EnvoisA(p.Ident);
    ASSERT_EQ(envois.size(), 1u) << p.Nom;
    EXPECT_EQ(envois[0].Classe, QStringLiteral("TOrdreModificationUtilisateur")) << p.Nom;
    EXPECT_EQ(envois[0].Interlocuteur, TVmServeur::NumeroInterlocuteurDiffusion) << p.Nom;
    ASSERT_TRUE(envois[0].Utilisateur.has_value()) << p.Nom;
    const TypeUtilisateur& u = *envois[0].Utilisateur;
    EXPECT_EQ(u.Nom, stocke.Nom) << p.Nom;
    EXPECT_TRUE(u.LoginUtilisateur.MemeValeurQue(stocke.LoginUtilisateur)) << p.Nom;
    const QByteArray recu(reinterpret_cast<const char*>(u.MotDePasse.FValeurCryptee), TypeMotDePasseCrypte::Taille);
    if (p.RecoitLeMotDePasse) {
      EXPECT_EQ(recu, porteur) << p.Nom;
    } else {
      EXPECT_NE(recu, porteur) << p.Nom;
      EXPECT_EQ(u.MotDePasse.Longueur(), 0) << p.Nom;
    }
  }
  EXPECT_TRUE(FServeur->EnvoisA(nonLogue).empty());
  EXPECT_EQ(FServeur->Envois.size(), std::size(pairs));
}

TEST_F(ServeurControleur, BaseDemandeePourUnPairPorte) {
  int32_t relais = 0, porte = 0;
  ASSERT_NO_FATAL_FAILURE(DemarrerRelaisEtPostePorte(relais, porte));
  EXPECT_TRUE(FServeur->ConnexionPortee(uint32_t(relais), uint32_t(porte)));
  FServeur->Envois.clear();
  // A base of the archive is kept in the record; the relay is not told.
  FServeur->DemanderBase(porte, GBD_BaseArchive, QStringLiteral("A"));
  TypeClientIP client;
  ASSERT_TRUE(FServeur->LireClient(porte, client));
  EXPECT_EQ(client.GenreBaseDemandee, GBD_BaseArchive);
  EXPECT_TRUE(FServeur->Envois.empty());
  // The published base: the relay is told which base its station works on (interlocutor 16).
  FServeur->DemanderBase(porte, GBD_BasePubliee, QStringLiteral("P"));
  const auto envois = FServeur->EnvoisA(relais);
  ASSERT_EQ(envois.size(), 1u);
  EXPECT_EQ(FServeur->Envois.size(), 1u);
  EXPECT_EQ(envois[0].Classe, QStringLiteral("TCommandeModificationChargementBase"));
  EXPECT_EQ(envois[0].Interlocuteur, TVmServeur::NumeroInterlocuteurChargementBase);
  ASSERT_TRUE(envois[0].Chargement.has_value());
  EXPECT_EQ(*envois[0].Chargement, std::make_tuple(uint32_t(porte), QStringLiteral("P"), uint8_t(GBD_BasePubliee)));
}

TEST_F(ServeurControleur, DeconnexionDemandeeParLePair) {
  ASSERT_TRUE(FClient.Demarre());
  Demarrer();
  const int32_t relais = Connecter(QStringLiteral("relais"));
  const int32_t direct = Connecter(QStringLiteral("direct"));
  ASSERT_GT(direct, 0);
  Loguer(relais, GP_Relais, FAdmin, QStringLiteral("INV"));
  Loguer(direct, GP_Client, FStandard, QStringLiteral("STD"));
  const int32_t porte = Porter(QStringLiteral("relais"), relais);
  ASSERT_GT(porte, 0);
  auto supprimes = std::make_shared<std::vector<uint32_t>>();
  FServeur->SurChangementClientsConnectes = [supprimes](uint32_t, TypeGenreChangementClientsConnectes AChangement,
                                                        uint32_t AIdent) {
    if (AChangement == GCCC_Suppression) supprimes->push_back(AIdent);
  };
  TypeDonneesDeconnexion deconnexion;
  deconnexion.Mode = MDA_Aucun;
  const QString donnees = Hex(deconnexion.EnOctets());
  TypeClientIP client;
  // A carried station leaves: its record goes, with notice; the relay stays.
  EXPECT_TRUE(Cmd(QStringLiteral("envoyer relais a0001 %1 %2 %3").arg(porte).arg(int(GE_Unique)).arg(donnees))
                  .startsWith(QLatin1String("OK")));
  EXPECT_TRUE(Attendre([&] { return !FServeur->LireClient(porte, client); }));
  EXPECT_EQ(*supprimes, std::vector<uint32_t>{uint32_t(porte)});
  EXPECT_TRUE(FServeur->LireClient(relais, client));
  // A direct peer leaves: its socket is closed.
  EXPECT_TRUE(Cmd(QStringLiteral("envoyer direct a0001 %1 %2 %3").arg(direct).arg(int(GE_Unique)).arg(donnees))
                  .startsWith(QLatin1String("OK")));
  EXPECT_EQ(Cmd(QStringLiteral("fermeture direct")), QStringLiteral("FERME"));
  EXPECT_TRUE(Attendre([&] { return !FServeur->LireClient(direct, client); }));
  EXPECT_TRUE(FServeur->LireClient(relais, client));
}

TEST_F(ServeurControleur, MessagesParLoginAuxSeulsPairsLogues) {
  ASSERT_TRUE(FClient.Demarre());
  Demarrer();
  const int32_t pretendu = Connecter(QStringLiteral("pretendu"));
  const int32_t authentifie = Connecter(QStringLiteral("authentifie"));
  const int32_t logue = Connecter(QStringLiteral("logue"));
  ASSERT_GT(logue, 0);
  // The login is named at identification, before any proof.
  Loguer(pretendu, GP_Client, FAdmin, QStringLiteral("ADM"), NonAutorise, false);
  Loguer(authentifie, GP_Client, FAdmin, QStringLiteral("ADM"), NonAutorise, true);
  Loguer(logue, GP_Client, FAdmin, QStringLiteral("ADM"));
  EXPECT_TRUE(FServeur->EnvoyerMessageServeurParLogin(QStringLiteral("adm"), QStringLiteral("Bonjour")));
  EXPECT_TRUE(Cmd(QStringLiteral("attendre logue 12")).startsWith(QLatin1String("TRAME ")));
  EXPECT_TRUE(RienPour(QStringLiteral("pretendu")));
  EXPECT_TRUE(RienPour(QStringLiteral("authentifie")));
  // Nobody logged in with that login: nothing sent.
  EXPECT_FALSE(FServeur->EnvoyerMessageServeurParLogin(QStringLiteral("STD"), QStringLiteral("Bonjour")));
}

// What an account is, as far as the server decides anything on it: each field of a user record,
// and each change of his rights through his assignments, changes the parts it should, and only
// those; a field no decision reads changes nothing.
TEST_F(ServeurControleur, EmpreinteDuCompteSelonLesChamps) {
  TXiUtilisateur* utilisateurs = FBase->GetTableUtilisateur();
  TXiGroupeUtilisateurs* groupes = FBase->GetTableGroupeUtilisateurs();
  TXiAffectationUtilisateur* affectations = FBase->GetTableAffectationUtilisateur();
  const uint32_t saisie = CreerGroupeSaisie();
  const uint32_t planning = CreerPlanning(QStringLiteral("Planning STD"), QStringLiteral("49412"));
  ASSERT_NE(AffecterUtilisateur(FBase, FStandard, saisie, planning), 0u);
  const auto modifierUtilisateur = [&](const std::function<void(TypeUtilisateur&)>& AChangement) {
    return [&, AChangement] {
      TypeUtilisateur u;
      ASSERT_TRUE(utilisateurs->Lire(FStandard, &u));
      AChangement(u);
      utilisateurs->Modifier(FStandard, u);
    };
  };
  struct Cas {
    const char* Nom;
    std::function<void()> Changement;
    uint8_t Parties;
  };
  const Cas cas[] = {
      {"nom", modifierUtilisateur([](TypeUtilisateur& u) { u.Nom = QStringLiteral("Autre"); }), 0},
      {"prénom, civilité, e-mail, téléphones", modifierUtilisateur([](TypeUtilisateur& u) {
         u.Prenom = QStringLiteral("Jean");
         u.Civilite = QStringLiteral("Mme");
         u.Email = QStringLiteral("std@ecole.example");
         u.NumTelephoneFixe = QStringLiteral("0102030405");
         u.NumTelephonePortable = QStringLiteral("0607080910");
       }), 0},
      {"identifiants d'annuaire", modifierUtilisateur([](TypeUtilisateur& u) {
         u.IdentifiantLDAP = QStringLiteral("uid=std");
         u.IdentifiantCAS = QStringLiteral("std-cas");
       }), 0},
      // The same login and password stored again (new random prefixes in the carriers).
      {"mêmes identifiants", modifierUtilisateur([](TypeUtilisateur& u) {
         u.LoginUtilisateur.SetValeur(QStringLiteral("STD"));
         u.MotDePasse.SetValeur(QStringLiteral("STDSECRET"));
       }), 0},
      {"login", modifierUtilisateur([](TypeUtilisateur& u) { u.LoginUtilisateur.SetValeur(QStringLiteral("STDX")); }),
       PC_Login},
      {"mot de passe", modifierUtilisateur([](TypeUtilisateur& u) { u.MotDePasse.SetValeur(QStringLiteral("AUTRE")); }),
       PC_MotDePasse},
      {"genre", modifierUtilisateur([](TypeUtilisateur& u) { u.GenreUtilisateur = GU_ENT; }), PC_Genre},
      {"administrateur potentiel", modifierUtilisateur([](TypeUtilisateur& u) { u.AdminPotentiel = !u.AdminPotentiel; }),
       PC_Droits},
      {"mot de passe modifiable", modifierUtilisateur([](TypeUtilisateur& u) { u.MDPModifiable = !u.MDPModifiable; }),
       PC_Droits},
      {"niveau du groupe",
       [&] {
         TypeGroupeUtilisateurs g;
         ASSERT_TRUE(groupes->EssayerLire(saisie, g));
         g.Autorisations = GA_Consult;
         groupes->Modifier(saisie, g);
       },
       PC_Affectations},
      {"nom du groupe",
       [&] {
         TypeGroupeUtilisateurs g;
         ASSERT_TRUE(groupes->EssayerLire(saisie, g));
         g.Nom = QStringLiteral("Saisie bis");
         groupes->Modifier(saisie, g);
       },
       0},
      {"autre groupe sur le planning",
       [&] {
         TypeAffectationUtilisateur a;
         ASSERT_NE(affectations->RechercherAffectation(FStandard, planning, a), 0u);
         a.NumeroGroupeUtilisateurs = groupes->NumeroGroupeAdministration();
         affectations->Modifier(affectations->NumeroParIdent(a.Ident), a);
       },
       PC_Affectations},
      {"nouvelle affectation",
       [&] {
         ASSERT_NE(AffecterUtilisateur(FBase, FStandard, saisie,
                                       CreerPlanning(QStringLiteral("Autre planning"), QStringLiteral("49413"))),
                   0u);
       },
       PC_Affectations},
      {"affectation retirée",
       [&] {
         TypeAffectationUtilisateur a;
         const uint32_t numero = affectations->RechercherAffectation(FStandard, planning, a);
         ASSERT_NE(numero, 0u);
         affectations->Supprimer(numero);
       },
       PC_Affectations},
      {"affectation d'un autre", [&] { ASSERT_NE(AffecterUtilisateur(FBase, FPotentiel, saisie, planning), 0u); }, 0},
  };
  for (const Cas& c : cas) {
    TypeEmpreinteCompte avant;
    ASSERT_TRUE(LireEmpreinteCompte(FBase, Ident(FStandard), avant)) << c.Nom;
    c.Changement();
    TypeEmpreinteCompte apres;
    ASSERT_TRUE(LireEmpreinteCompte(FBase, Ident(FStandard), apres)) << c.Nom;
    EXPECT_EQ(int(PartiesChangees(avant, apres)), int(c.Parties)) << c.Nom;
    // What a password is kept as says nothing of it.
    EXPECT_FALSE(apres.MotDePasse.contains(QByteArray("AUTRE"))) << c.Nom;
  }
  // The assignments and groups it was read from.
  TypeEmpreinteCompte empreinte;
  ASSERT_TRUE(LireEmpreinteCompte(FBase, Ident(FAdmin), empreinte));
  TypeAffectationUtilisateur a;
  ASSERT_EQ(affectations->ListerAffectationsDeLUtilisateur(FAdmin).size(), 1u);
  ASSERT_TRUE(affectations->EssayerLire(affectations->ListerAffectationsDeLUtilisateur(FAdmin)[0], a));
  EXPECT_TRUE(EmpreinteLitAffectation(empreinte, a.Ident));
  EXPECT_TRUE(EmpreinteLitGroupe(empreinte, groupes->IdentParNumero(groupes->NumeroGroupeAdministration())));
  EXPECT_FALSE(EmpreinteLitGroupe(empreinte, groupes->IdentParNumero(saisie)));
  // A user gone has none.
  EXPECT_FALSE(LireEmpreinteCompte(FBase, 0x7FFFFFF0u, empreinte));
}

// A provider that cannot make a digest changes nothing of what an account reads as: the same
// digests, worked out otherwise, so that a connection is neither cut nor kept for it.
TEST(EmpreinteIdentifiant, LaMemeQuandLeFournisseurEchoue) {
  const QString textes[] = {QString(), QStringLiteral("STD"), QStringLiteral("MOT DE PASSE À ACCENTS"),
                            QString(300, QLatin1Char('X'))};
  for (const QString& texte : textes) {
    const QByteArray attendue = EmpreinteIdentifiant(texte);
    ASSERT_EQ(attendue.size(), 32) << texte.size();
    EXPECT_NE(EmpreinteIdentifiant(texte + QLatin1Char('.')), attendue);
    TDefaillanceSha256 defaillance;
    EXPECT_EQ(EmpreinteIdentifiant(texte), attendue) << texte.size();
    EXPECT_GT(TDefaillanceSha256::Refus(), 0) << "the provider was not asked";
  }
}

// A logged-in connection stands on what its account was at its login: a committed change of its
// password, login or rights cuts its connections (journalled, the peer told it was disconnected
// by the administrator), but the one whose own call made it; a change of a field no decision
// reads, a change rolled back, or a change of another account cuts nothing.
TEST_F(ServeurControleur, UnCompteChangeCoupeSesConnexionsLoguees) {
  ASSERT_TRUE(FClient.Demarre());
  TXiUtilisateur* utilisateurs = FBase->GetTableUtilisateur();
  TXiGroupeUtilisateurs* groupes = FBase->GetTableGroupeUtilisateurs();
  TXiAffectationUtilisateur* affectations = FBase->GetTableAffectationUtilisateur();
  const uint32_t saisie = CreerGroupeSaisie();
  ASSERT_NE(AffecterUtilisateur(FBase, FPotentiel, saisie, CreerPlanning(QStringLiteral("Planning POT"), QStringLiteral("49414"))),
            0u);
  Demarrer();
  TJournalInstalle journal;
  struct Pair {
    const char* Nom;
    TypeGenreProcess Genre;
    uint32_t Utilisateur;
    int32_t Ident = 0;
  };
  Pair pairs[] = {{"appelant", GP_Client, FStandard}, {"autre", GP_Serveur, FStandard}, {"adm", GP_Client, FAdmin},
                  {"pot", GP_Serveur, FPotentiel}};
  for (Pair& p : pairs) {
    p.Ident = Connecter(QString::fromLatin1(p.Nom));
    ASSERT_GT(p.Ident, 0);
    Loguer(p.Ident, p.Genre, p.Utilisateur, QStringLiteral("X"));
  }
  // Authenticated, not logged in: the handshake voids its identification; nothing is cut here.
  const int32_t authentifie = Connecter(QStringLiteral("authentifie"));
  Loguer(authentifie, GP_Client, FStandard, QStringLiteral("STD"), NonAutorise);
  const auto changerUtilisateur = [&](uint32_t ANumero, const std::function<void(TypeUtilisateur&)>& AChangement) {
    TypeUtilisateur u;
    ASSERT_TRUE(utilisateurs->Lire(ANumero, &u));
    AChangement(u);
    utilisateurs->Modifier(ANumero, u);
    NotifierChangementUtilisateurs(utilisateurs, GM_Modification, u.Ident, FBase);
  };
  // The connections whose orders still run (one being cut is refused before its record goes).
  const auto vivants = [&] {
    std::vector<std::string> noms;
    QString raison;
    for (const Pair& p : pairs)
      if (FServeur->AutoriserOrdreRecu(p.Ident, QStringLiteral("TORDREINVOCATIONSERVICE"), 0, 8, raison))
        noms.push_back(p.Nom);
    return noms;
  };
  const auto coupe = [&](const Pair& APair) {
    // Told it was disconnected by the administrator, then closed.
    TypeDonneesDeconnexion deconnexion;
    deconnexion.Mode = MDA_DeconnexionParAdministrateur;
    const QString recu = Cmd(QStringLiteral("attendre %1 %2").arg(QLatin1String(APair.Nom)).arg(CM_DECONNEXION, 0, 16));
    EXPECT_TRUE(recu.startsWith(QLatin1String("TRAME ")) && recu.endsWith(Hex(deconnexion.EnOctets())))
        << APair.Nom << " " << recu.toStdString();
    EXPECT_EQ(Cmd(QStringLiteral("fermeture %1").arg(QLatin1String(APair.Nom))), QStringLiteral("FERME")) << APair.Nom;
    TypeClientIP client;
    EXPECT_TRUE(Attendre([&] { return !FServeur->LireClient(APair.Ident, client); })) << APair.Nom;
  };
  const std::vector<std::string> tous = {"appelant", "autre", "adm", "pot"};

  // Fields no decision reads.
  changerUtilisateur(FStandard, [](TypeUtilisateur& u) {
    u.Nom = QStringLiteral("Renommé");
    u.Email = QStringLiteral("std@ecole.example");
  });
  EXPECT_EQ(vivants(), tous);
  // A new password rolled back: announced to nobody, nobody cut.
  {
    TRef<ITransactionBase> transaction;
    FBase->CreerTransaction(false, transaction);
    changerUtilisateur(FStandard, [](TypeUtilisateur& u) { u.MotDePasse.SetValeur(QStringLiteral("NOUVEAU")); });
    transaction->Annuler();
  }
  EXPECT_EQ(vivants(), tous);
  EXPECT_EQ(journal.Journal->Compter(QStringLiteral("a changé depuis son login")), 0);

  // A new password set by the account's own call on one of its connections: the other goes.
  {
    TPorteeConnexionAppelante portee(pairs[0].Ident);
    TRef<ITransactionBase> transaction;
    FBase->CreerTransaction(false, transaction);
    changerUtilisateur(FStandard, [](TypeUtilisateur& u) { u.MotDePasse.SetValeur(QStringLiteral("NOUVEAU")); });
    transaction->Valider();
  }
  coupe(pairs[1]);
  EXPECT_EQ(journal.Journal->Compter(QStringLiteral("La connexion #%1 est coupée : le compte sous lequel elle s'est "
                                                    "authentifiée (utilisateur %2, login STD) a changé depuis son login "
                                                    "(mot de passe)")
                                         .arg(pairs[1].Ident)
                                         .arg(Ident(FStandard))),
            1)
      << journal.Journal->Lignes.join(u'\n').toStdString();
  EXPECT_EQ(vivants(), (std::vector<std::string>{"appelant", "adm", "pot"}));
  // The caller goes on, as its account is now: a later change of a field no decision reads
  // leaves it.
  changerUtilisateur(FStandard, [](TypeUtilisateur& u) { u.Prenom = QStringLiteral("Jean"); });
  EXPECT_EQ(vivants(), (std::vector<std::string>{"appelant", "adm", "pot"}));
  // The connection not logged in is left to the handshake.
  TypeClientIP client;
  EXPECT_TRUE(FServeur->LireClient(authentifie, client));

  // A group's level lowered: the rights of whoever is assigned with it.
  {
    TypeGroupeUtilisateurs g;
    ASSERT_TRUE(groupes->EssayerLire(saisie, g));
    g.Autorisations = GA_Consult;
    groupes->Modifier(saisie, g);
    NotifierChangementGroupesUtilisateurs(groupes, GM_Modification, g.Ident, FBase);
  }
  coupe(pairs[3]);
  EXPECT_EQ(journal.Journal->Compter(QStringLiteral("(affectations aux plannings et niveau de leurs groupes)")), 1);
  EXPECT_EQ(vivants(), (std::vector<std::string>{"appelant", "adm"}));

  // An assignment taken away, and a login changed, in one transaction: one cut naming both.
  {
    TRef<ITransactionBase> transaction;
    FBase->CreerTransaction(false, transaction);
    ASSERT_EQ(affectations->ListerAffectationsDeLUtilisateur(FAdmin).size(), 1u);
    const uint32_t numero = affectations->ListerAffectationsDeLUtilisateur(FAdmin)[0];
    TypeAffectationUtilisateur a;
    ASSERT_TRUE(affectations->EssayerLire(numero, a));
    affectations->Supprimer(numero);
    NotifierChangementAffectationsUtilisateurs(affectations, GM_Suppression, a.Ident, FBase);
    changerUtilisateur(FAdmin, [](TypeUtilisateur& u) { u.LoginUtilisateur.SetValeur(QStringLiteral("ADMX")); });
    // Nothing before the commit.
    EXPECT_EQ(vivants(), (std::vector<std::string>{"appelant", "adm"}));
    transaction->Valider();
  }
  coupe(pairs[2]);
  EXPECT_EQ(journal.Journal->Compter(QStringLiteral("(utilisateur %1, login ADMX) a changé depuis son login "
                                                    "(login, affectations aux plannings et niveau de leurs groupes)")
                                         .arg(Ident(FAdmin))),
            1)
      << journal.Journal->Lignes.join(u'\n').toStdString();
  EXPECT_EQ(vivants(), (std::vector<std::string>{"appelant"}));
  EXPECT_EQ(journal.Journal->Compter(QStringLiteral("a changé depuis son login")), 3);

  // Logged in again, a connection stands on its account as it is then.
  const int32_t revenu = Connecter(QStringLiteral("revenu"));
  Loguer(revenu, GP_Client, FAdmin, QStringLiteral("ADMX"));
  changerUtilisateur(FAdmin, [](TypeUtilisateur& u) { u.Nom = QStringLiteral("Admin"); });
  QString raison;
  EXPECT_TRUE(FServeur->AutoriserOrdreRecu(revenu, QStringLiteral("TORDREINVOCATIONSERVICE"), 0, 8, raison));
  changerUtilisateur(FAdmin, [](TypeUtilisateur& u) { u.AdminPotentiel = false; });
  coupe({"revenu", GP_Client, FAdmin, revenu});
  EXPECT_EQ(journal.Journal->Compter(QStringLiteral("(droits (administrateur potentiel, mot de passe modifiable))")), 1);
}

// A base that replaced the former announces no change of its own: the logged-in connections are
// judged against it before the next order runs; those whose account changed there are cut, the
// others go on.
TEST_F(ServeurControleur, UneBaseQuiRemplaceLaPrecedenteJugeLesConnexionsLoguees) {
  ASSERT_TRUE(FClient.Demarre());
  Demarrer();
  TJournalInstalle journal;
  const int32_t standard = Connecter(QStringLiteral("standard"));
  const int32_t admin = Connecter(QStringLiteral("admin"));
  Loguer(standard, GP_Client, FStandard, QStringLiteral("STD"));
  Loguer(admin, GP_Client, FAdmin, QStringLiteral("ADM"));
  const uint32_t identStandard = Ident(FStandard);
  // The base as the next one will be: STD's password changed, unannounced; then the base closed and
  // opened again from its file.
  {
    TRef<ITransactionBase> transaction;
    FBase->CreerTransaction(false, transaction);
    TypeUtilisateur u;
    ASSERT_TRUE(FBase->GetTableUtilisateur()->Lire(FStandard, &u));
    u.MotDePasse.SetValeur(QStringLiteral("AUTRE"));
    FBase->GetTableUtilisateur()->Modifier(FStandard, u);
    transaction->Valider();
  }
  QString raison;
  EXPECT_TRUE(FServeur->AutoriserOrdreRecu(standard, QStringLiteral("TORDREINVOCATIONSERVICE"), 0, 8, raison));
  ArreterBaseUtilisateurs();
  FInstanciateur = nullptr;
  ASSERT_TRUE(DemarrerBaseControleur(FInstanciateur, FBase));
  // The next order, whoever sends it.
  EXPECT_TRUE(FServeur->AutoriserOrdreRecu(admin, QStringLiteral("TORDREINVOCATIONSERVICE"), 0, 8, raison));
  EXPECT_FALSE(FServeur->AutoriserOrdreRecu(standard, QStringLiteral("TORDREINVOCATIONSERVICE"), 0, 8, raison));
  EXPECT_EQ(raison, LireChaine(VclServeur_RS_CompteChange));
  EXPECT_EQ(Cmd(QStringLiteral("fermeture standard")), QStringLiteral("FERME"));
  EXPECT_EQ(journal.Journal->Compter(QStringLiteral("(utilisateur %1, login STD) a changé depuis son login (mot de passe)")
                                         .arg(identStandard)),
            1)
      << journal.Journal->Lignes.join(u'\n').toStdString();
  TypeClientIP client;
  EXPECT_TRUE(FServeur->LireClient(admin, client));
}

// A relay that goes takes the stations it carried with it, without a change notice for them: what
// the server kept for each of them (the account it logged in as, first of all) goes too.
TEST_F(ServeurControleur, LeRelaisQuiPartEmporteCeQueLeServeurGardaitDeSesPostes) {
  int32_t relais = 0, porte = 0;
  ASSERT_NO_FATAL_FAILURE(DemarrerRelaisEtPostePorte(relais, porte));
  Loguer(porte, GP_Client, FStandard, QStringLiteral("STD"));
  ASSERT_TRUE(FServeur->GardeEtatConnexion(porte));
  EXPECT_EQ(Cmd(QStringLiteral("rompre relais")), QStringLiteral("OK"));
  TypeClientIP client;
  ASSERT_TRUE(Attendre([&] { return !FServeur->LireClient(relais, client); }));
  EXPECT_FALSE(FServeur->LireClient(porte, client));
  EXPECT_FALSE(FServeur->GardeEtatConnexion(porte));
  EXPECT_FALSE(FServeur->GardeEtatConnexion(relais));
}
