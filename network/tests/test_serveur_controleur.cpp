// The controller's server component: its set-up, the start by options, which received orders run
// and as whom, the undeliverable answer, the relay of server messages and the broadcast of the
// changes of the user base. The peers are client_controleur.py (a client written apart from the
// server's code) over real loopback sockets; the handshake itself is not replayed here (it has its
// own tests): the peers' records are put in the state the handshake leaves them in.

#include "aide_reseau.h"

#include "articles_initiaux.h"
#include "autorisation_utilisateur_actif.h"
#include "dictionnaire_extensions.h"
#include "formatteur_binaire.h"
#include "gestionnaire_utilisateurs.h"
#include "interlocuteur.h"
#include "interlocuteurs_reseau.h"
#include "liste_noire_ip.h"
#include "ordres_services.h"
#include "serveur_controleur.h"
#include "service_profils_serveur.h"
#include "services_controleur.h"
#include "tables_utilisateurs.h"

#include <QString>

#include <ostream>

static void PrintTo(const QString& ATexte, std::ostream* ASortie) { *ASortie << '"' << ATexte.toStdString() << '"'; }

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTcpServer>
#include <QTemporaryDir>

#include <arpa/inet.h>

#include <optional>
#include <vector>

namespace {

// The independent client: one command a line, one answer a line; the event loop turns meanwhile.
class TClientPython : public TProcessusPython {
 public:
  TClientPython() : TProcessusPython(QStringLiteral("client_controleur.py"), 60000) {}
};

// A service-call order as a peer writes it (request format), with nothing to call.
QByteArray OrdreInvocationVide() {
  auto ordre = CreerOrdre<TOrdreInvocationService>();
  TBinaryFormatter* ecrivain = Creer<TBinaryFormatter>(TEncoding::UTF8, true);
  ecrivain->CommeFormatter()->EcrireObjet(ordre.get(), TFSModeRequete::Classe());
  const QByteArray octets = static_cast<QBuffer*>(ecrivain->TCustomFormatter::GetStream())->data();
  ecrivain->Liberer();
  return octets;
}

class ServeurControleur : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDossier.isValid());
    for (const char* v : {"ORB_DOSSIER_DONNEES", "ORB_REGISTRE_MACHINE", "ORB_REGISTRE_UTILISATEUR"})
      FAnciennesVariables.push_back({v, qgetenv(v)});
    qputenv("ORB_DOSSIER_DONNEES", FDossier.path().toUtf8());
    qputenv("ORB_REGISTRE_MACHINE", (FDossier.path() + "/registre").toUtf8());
    qputenv("ORB_REGISTRE_UTILISATEUR", (FDossier.path() + "/registre").toUtf8());
    if (!GetGestionnaireInterlocuteurs()) {
      TSingletonDictionnaireExtensions::AjouterExtension(IGestionnaireInterlocuteurs::IID,
                                                         CreerGestionnaireInterlocuteurs());
      FGestionnaireAjoute = true;
    }
    FServeur = Creer<TVmServeurLicences>();
    FServeur->SetPortTcp(QStringLiteral("0"));
    FServeur->SetPortUdp(QStringLiteral("0"));
    FServeur->GetTransportTcp()->SetAdresseLocale(QStringLiteral("127.0.0.1"));
    FServeur->GetTransportUdp()->SetAdresseLocale(QStringLiteral("127.0.0.1"));
    FInterlocuteur8 = CreerInterlocuteurDiffusionTCP(TVmServeur::NumeroInterlocuteurDiffusion, FServeur,
                                                     std::make_unique<TListeProxiesServicesInvocables>());
    GetGestionnaireInterlocuteurs()->Enregistrer({TVmServeur::NumeroInterlocuteurDiffusion}, FInterlocuteur8.get());
    FInstanciateur = Creer<TInstanciateurBaseUTIObControleur>();
    ASSERT_TRUE(DemarrerBaseUtilisateurs(FInstanciateur.get(), nullptr));
    FBaseDemarree = true;
    FBase = GetGestionNetBaseUtilisateurs()->GetBaseXi();
    ASSERT_NE(FBase, nullptr);
    FAdmin = CreerUtilisateur(QStringLiteral("ADM"), true);
    FStandard = CreerUtilisateur(QStringLiteral("STD"), false);
    // The blacklist has its own tests; here it lets everybody through.
    FServeur->GetBlackListe()->SetDesactiverLaBlackliste(true);
  }

  void TearDown() override {
    if (FServeur) FServeur->DesactiverCommunications(MDA_Aucun, 0, true);
    Patienter(0);
    if (FBaseDemarree) ArreterBaseUtilisateurs();
    FInstanciateur = nullptr;
    if (auto g = GetGestionnaireInterlocuteurs()) g->Vider();
    FInterlocuteur8 = nullptr;
    if (FServeur) FServeur->Liberer();
    FServeur = nullptr;
    if (FGestionnaireAjoute) TSingletonDictionnaireExtensions::SupprimerExtension(IGestionnaireInterlocuteurs::IID);
    Patienter(0);
    for (const auto& [nom, valeur] : FAnciennesVariables) {
      if (valeur.isNull()) qunsetenv(nom);
      else qputenv(nom, valeur);
    }
  }

  uint32_t CreerUtilisateur(const QString& ALogin, bool AAdmin) {
    TXiUtilisateur* table = FBase->GetTableUtilisateur();
    TypeUtilisateur u;
    table->RemplirParDefaut(&u);
    u.LoginUtilisateur.SetValeur(ALogin);
    u.MotDePasse.SetValeur(ALogin + QStringLiteral("SECRET"));
    u.Nom = ALogin;
    u.GenreUtilisateur = GU_Standard;
    u.AdminPotentiel = AAdmin;
    return table->Creer(&u);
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
    client.Authentifie = AAuthentifie;
    client.Statut = AStatut;
    client.IdentUtilisateur = AUtilisateur ? Ident(AUtilisateur) : 0;
    client.Login.SetValeur(ALogin);
    ASSERT_TRUE(FServeur->GetTransportTcp()->ModifierClient(article, client));
  }
  QString Cmd(const QString& ALigne) { return FClient.Commande(ALigne); }

  QTemporaryDir FDossier;
  std::vector<std::pair<const char*, QByteArray>> FAnciennesVariables;
  TClientPython FClient;
  bool FGestionnaireAjoute = false;
  bool FBaseDemarree = false;
  TVmServeurLicences* FServeur = nullptr;
  TRef<IInterlocuteur> FInterlocuteur8;
  TRef<TInstanciateurBaseUTIObControleur> FInstanciateur;
  TBaseXiUtilisateurs* FBase = nullptr;
  uint32_t FAdmin = 0;
  uint32_t FStandard = 0;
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
  EXPECT_EQ(FServeur->GetPortTcpServeur(), QStringLiteral("49300"));
  EXPECT_EQ(FServeur->GetTransportTcp()->GetBlackListe(), FServeur->GetBlackListe());
  EXPECT_EQ(FServeur->GetTransportUdp()->GetBlackListe(), FServeur->GetBlackListe());
  // The first ports given are the ones put back.
  FServeur->SetPortTcpServeur(QStringLiteral("50001"));
  EXPECT_EQ(FServeur->GetPortTcp(), QStringLiteral("50001"));
  FServeur->InitialiserPorts();
  EXPECT_EQ(FServeur->GetPortTcp(), QStringLiteral("49300"));
  EXPECT_EQ(FServeur->GetPortUdp(), QStringLiteral("49300"));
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
      {GP_Serveur, FAdmin, superUtilisateur},       // a server that may administer
      {GP_Relais, FStandard, FStandard},            // one that may not keeps its own user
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
  TypeMessageServeur message;
  message.Login.SetValeur(QStringLiteral("STD"));
  message.Texte = QStringLiteral("Arrêt du planning dans 5 minutes");
  const QString envoi = QStringLiteral("envoyer %1 12 0 2 ") + Hex(message.EnOctets());
  // From a logged-in data server: both peers logged in with that login, nobody else.
  EXPECT_TRUE(Cmd(envoi.arg(QStringLiteral("serveur"))).startsWith(QLatin1String("OK")));
  for (const char* nom : {"std1", "std2"}) {
    const QString recu = Cmd(QStringLiteral("attendre %1 12").arg(QLatin1String(nom)));
    EXPECT_TRUE(recu.startsWith(QLatin1String("TRAME ")) && recu.endsWith(Hex(message.EnOctets())))
        << nom << " " << recu.toStdString();
  }
  EXPECT_FALSE(Cmd(QStringLiteral("lire autre delai=0.5")).startsWith(QLatin1String("TRAME")));
  // From a client: not relayed.
  EXPECT_TRUE(Cmd(envoi.arg(QStringLiteral("client"))).startsWith(QLatin1String("OK")));
  EXPECT_FALSE(Cmd(QStringLiteral("lire std1 delai=0.5")).startsWith(QLatin1String("TRAME")));
  // A data server past its share is not relayed until the window moves on.
  for (int i = 1; i < TVmServeur::NbMaxMessagesServeur; ++i) Cmd(envoi.arg(QStringLiteral("serveur")));
  for (int i = 1; i < TVmServeur::NbMaxMessagesServeur; ++i)
    EXPECT_TRUE(Cmd(QStringLiteral("attendre std1 12")).startsWith(QLatin1String("TRAME"))) << i;
  Cmd(envoi.arg(QStringLiteral("serveur")));
  EXPECT_FALSE(Cmd(QStringLiteral("lire std1 delai=0.5")).startsWith(QLatin1String("TRAME")));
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
  const int32_t connecte = Connecter(QStringLiteral("connecte"));
  ASSERT_GT(connecte, 0);
  Loguer(logue, GP_Client, FStandard, QStringLiteral("STD"));
  NotifierChangementGroupesUtilisateurs(groupes, GM_Modification, identGroupe);
  const QString recu = Cmd(QStringLiteral("attendre logue %1").arg(CM_ENVOYER_OrdreReseau, 0, 16));
  EXPECT_TRUE(recu.startsWith(QLatin1String("TRAME "))) << recu.toStdString();
  const QString classe = QStringLiteral("TORDREMODIFICATIONGROUPEUTILISATEURS");
  EXPECT_TRUE(recu.contains(Hex(QByteArray(reinterpret_cast<const char*>(classe.utf16()), classe.size() * 2))))
      << recu.toStdString();
  EXPECT_FALSE(Cmd(QStringLiteral("lire connecte delai=0.5")).startsWith(QLatin1String("TRAME")));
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
  // A direct connection carries nobody.
  EXPECT_FALSE(FServeur->ConnexionPortee(uint32_t(ident), uint32_t(ident)));
  FServeur->DeconnecterClientParIdent(ident, MDA_DeconnexionParAdministrateur);
  EXPECT_TRUE(Attendre([&] { return !FServeur->LireClient(ident, client); }));
}
