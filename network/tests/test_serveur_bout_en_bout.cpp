// The controller's server end to end: the real server component on loopback over the user base
// the controller builds, and client_controleur.py as the peer, a client written apart from the
// server's code (frames, envelope, handshake, service calls and their answers from their wire
// layouts; its service call is compared once with the bytes the controller's own proxy writes).
// It finds the server over UDP, connects, identifies, authenticates, logs in, calls a service on
// the encrypted channel, and receives the change that call made (a client without the password
// carrier a server kind receives); a relay carries a station through the whole handshake and a
// call; then the hostile cases: orders before each step, a forged origin, a clear frame after
// authentication, a wrong proof, oversized and truncated frames, wrong passwords until the
// address is blacklisted, and a flood of forged handshakes while another peer is served.

#include "aide_serveur_local.h"

#include "articles_initiaux.h"
#include "autorisation_utilisateur_actif.h"
#include "dictionnaire_extensions.h"
#include "fichier_base.h"
#include "formatteur_binaire.h"
#include "gestionnaire_utilisateurs.h"
#include "interlocuteur.h"
#include "interlocuteurs_reseau.h"
#include "liste_noire_ip.h"
#include "ordres_services.h"
#include "parametres_securite.h"
#include "proxy_generique.h"
#include "serveur_controleur.h"
#include "services_controleur.h"
#include "services_utilisateurs.h"
#include "net_base_utilisateurs.h"
#include "tables_utilisateurs.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QString>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <vector>

namespace {

// An outer frame header: version 1, clear, the body length.
QByteArray EnTeteTrame(uint32_t ALongueur) { return QByteArray("\x01\x01", 2) + Entiers32({ALongueur}); }

bool Reussi(const QString& AResultat) { return AResultat.startsWith(QLatin1String("RESULTAT ")); }

QByteArray Utf16(const QString& ATexte) {
  return QByteArray(reinterpret_cast<const char*>(ATexte.utf16()), ATexte.size() * 2);
}

// Captures a call made through a calling proxy instead of carrying it: what a peer would put in
// its service-call order.
class TInvocateurCapture : public TObjetInterfacable, public IInvocateurService {
  ORB_INTERFACES(TObjetInterfacable, IInvocateurService)
 public:
  TInvocateurCapture() : TObjetInterfacable(true) {}
  void InvoquerService(const TGUID& AService, int32_t AIndiceMethode, const QByteArray& AParametres,
                       QByteArray&) override {
    FService = AService;
    FIndice = AIndiceMethode;
    FParametres = AParametres;
  }
  TRef<IContexteSerialisation> GetContexteSerialisation() override { return nullptr; }

  TGUID FService{};
  int32_t FIndice = -1;
  QByteArray FParametres;

 protected:
  ~TInvocateurCapture() override = default;
};

// Stands for the network under an interlocutor: writes the order it is given, as a peer's
// component does at the moment it sends it (a synchronous send marks the order as waited for).
class TCommuniquantCapture : public TObjetInterfacable, public ICommuniquantReseau {
  ORB_INTERFACES(TObjetInterfacable, ICommuniquantReseau)
 public:
  TCommuniquantCapture() : TObjetInterfacable(true) {}
  void EnvoyerOrdreReseauSynchrone(uint8_t, const TypeInfosEchange&, TOrdreReseau* AOrdre, uint8_t,
                                   TRef<IResultat>& AResultat) override {
    Capturer(AOrdre);
    AResultat = nullptr;
  }
  void EnvoyerOrdreReseauAsynchrone(uint8_t, const TypeInfosEchange&, TOrdreReseau* AOrdre, uint8_t,
                                    TRef<IResultat>& AResultat) override {
    Capturer(AOrdre);
    AResultat = nullptr;
  }
  bool EstUdpActif() override { return true; }
  bool EstTcpActif() override { return true; }

  QByteArray FOctets;

 protected:
  ~TCommuniquantCapture() override = default;

 private:
  void Capturer(TOrdreReseau* AOrdre) { FOctets = RequeteOrdre(AOrdre, false); }
};

// The user service's methods as a peer numbers them: the three every interface starts with come
// first.
constexpr int MethodeModifierNom = 5;
constexpr int MethodeModifierMotDePasse = 8;

// Whether the service-call order is known by its name once the modules are registered, before
// any test of the binary has written one (writing an order declares its class too).
class TEtatOrdreAppel : public ::testing::Environment {
 public:
  void SetUp() override {
    Connu = TVmClientServeur::ChercherClasseOrdre(QStringLiteral("TORDREINVOCATIONSERVICE")) != nullptr;
  }
  static inline bool Connu = false;
};
::testing::Environment* const GEtatOrdreAppel = ::testing::AddGlobalTestEnvironment(new TEtatOrdreAppel);

// The HTTP server is the kind of peer that calls the user-base services in most of these tests.
class ServeurBoutEnBout : public ServeurSurBoucleLocale {
 protected:
  ServeurBoutEnBout() { FAvecUdp = true; }

  // A planning, an administrator (ADM) and a user who may modify it (STD), with passwords.
  void PreparerUtilisateurs() override {
    TRef<ITransactionBase> t;
    FBase->CreerTransaction(false, t);
    CreerPlanning();
    const uint32_t groupeModif = CreerGroupeModification();
    FAdmin = CreerUtilisateur(QStringLiteral("ADM"), QStringLiteral("ADMSECRET"),
                              [](TypeUtilisateur& u) { u.AdminPotentiel = true; });
    FStandard = CreerUtilisateur(QStringLiteral("STD"), QStringLiteral("STDSECRET"),
                                 [](TypeUtilisateur& u) { u.AdminPotentiel = false; });
    Affecter(FAdmin, FBase->GetTableGroupeUtilisateurs()->NumeroGroupeAdministration());
    Affecter(FStandard, groupeModif);
    t->Valider();
  }

  // --- the client's steps ---
  // AOptions: "source=127.0.0.n" connects from another loopback address (the blacklist counts
  // per address).
  int32_t Connecter(const QString& ANom, const QString& AOptions = QString()) {
    const QString r = Cmd(QStringLiteral("connecter %1 %2 %3").arg(ANom).arg(FPortTcp).arg(AOptions));
    if (!r.startsWith(QLatin1String("IDENT "))) {
      ADD_FAILURE() << "connexion " << ANom.toStdString() << " : " << r.toStdString();
      return 0;
    }
    return r.mid(6).toInt();
  }
  QString Hote(const QString& ANom, int AGenre = GenreClient) {
    return Cmd(QStringLiteral("hote %1 genre=%2").arg(ANom).arg(AGenre));
  }
  // A client identifies with its user's login; the server kinds with the guest login and their
  // user's account.
  QString Identifier(const QString& ANom, const QString& ALogin, const QString& AMotDePasse, int AGenre = GenreClient) {
    return Cmd(QStringLiteral("identifier %1 %2 %3 genre=%4")
                   .arg(ANom, ALogin, AMotDePasse, AGenre == GenreClient ? QStringLiteral("client") : QStringLiteral("serveur")));
  }
  QString Login(const QString& ANom, uint32_t AProfil, int AStatut) {
    return Cmd(QStringLiteral("login %1 %2 %3").arg(ANom).arg(AProfil).arg(AStatut));
  }
  // Every step up to the login; the connection number. A client asks to modify the planning, an
  // HTTP server logs in as a guest-login server (no planning).
  int32_t Loguer(const QString& ANom, const QString& ALogin, const QString& AMotDePasse, int AGenre = GenreClient,
                 const QString& AOptions = QString()) {
    const int32_t ident = Connecter(ANom, AOptions);
    EXPECT_TRUE(Hote(ANom, AGenre).startsWith(QLatin1String("HOTE ")));
    EXPECT_TRUE(Identifier(ANom, ALogin, AMotDePasse, AGenre).startsWith(QLatin1String("IDENTIFIE ")));
    EXPECT_EQ(Cmd(QStringLiteral("authentifier %1").arg(ANom)), QStringLiteral("AUTHENTIFIE"));
    if (AGenre == GenreClient) EXPECT_EQ(Login(ANom, IdentProfil(), DemandeModif), QStringLiteral("LOGIN 0 0"));
    else EXPECT_EQ(Login(ANom, 0, DemandeInvite), QStringLiteral("LOGIN 0 0"));
    return ident;
  }
  TypeClientIP Client(int32_t AIdent) {
    TypeClientIP client;
    EXPECT_TRUE(FServeur->LireClient(AIdent, client)) << "connexion #" << AIdent;
    return client;
  }

  // The bytes of a service-call order as the controller's own proxy and order write them: the call
  // AAppel makes on the user service, in the request format.
  QByteArray AppelEcritParLeControleur(const std::function<void(IServiceUtilisateur*)>& AAppel) {
    TRef<TInvocateurCapture> capture(Creer<TInvocateurCapture>());
    TRef<TProxyAutoServiceInvocable> proxy(Creer<TProxyAutoServiceInvocable>(DeclarationServiceUtilisateur()));
    proxy->SetService(IServiceUtilisateur::IID);
    DeclarerArticlesServiceUtilisateur(proxy.get(), FBase);
    proxy->SetInvocateur(capture.get());
    try {
      AAppel(Supports<IServiceUtilisateur>(proxy->CommeInterface()).get());
    } catch (...) {
      // No results come back from the capture; only the parameters matter here.
    }
    EXPECT_EQ(capture->FService, IServiceUtilisateur::IID);
    // Sent as a peer sends it: through its interlocutor 8, waiting for the answer.
    TRef<TCommuniquantCapture> reseau(Creer<TCommuniquantCapture>());
    TRef<IInterlocuteur> interlocuteur = CreerInterlocuteurClientUnique(
        TVmServeur::NumeroInterlocuteurDiffusion, reseau.get(), SelecteurTransportTcp, 1);
    auto ordre = CreerOrdre<TOrdreInvocationService>(interlocuteur.get());
    ordre->SetIdentifiantListe(IdentifiantListe());
    ordre->SetService(capture->FService);
    ordre->SetIndiceMethode(capture->FIndice);
    ordre->SetParametres(capture->FParametres);
    TRef<IResultat> resultat;
    try {
      ordre->Executer(TComportementSynchrone::Classe(), 0, resultat);
    } catch (...) {
      // No answer comes back from the capture.
    }
    EXPECT_FALSE(reseau->FOctets.isEmpty());
    return reseau->FOctets;
  }
  // The list the controller publishes its user-base services in (a peer learns it from the
  // proxy-management service).
  static TGUID IdentifiantListe() {
    return GetGestionNetBaseUtilisateurs()->GetNetBase()->GetListeProxiesLocale()->GetIdentifiantReseau();
  }
  // The words of a call of the user service for the Python client: list, service, method and
  // parameters.
  static QString AppelServiceUtilisateur(int AMethode, const QString& AParametres) {
    return QStringLiteral("%1 %2 %3 %4")
        .arg(IdentifiantListe().VersTexte(), IServiceUtilisateur::IID.VersTexte())
        .arg(AMethode)
        .arg(AParametres);
  }
  static QString ParametreTexte(const QString& ATexte) {
    return QStringLiteral("s:") + QString::fromLatin1(QUrl::toPercentEncoding(ATexte));
  }
  // ModifierNom of user ANumero, written and sent by the Python client.
  QString OrdreModifierNom(const QString& ANom, uint32_t AUtilisateur, const QString& ANouveauNom,
                           const QString& AOptions = QString()) {
    return Cmd(QStringLiteral("appeler %1 %2 %3")
                   .arg(ANom,
                        AppelServiceUtilisateur(MethodeModifierNom, QStringLiteral("c:%1 %2")
                                                                        .arg(IdentUtilisateur(AUtilisateur))
                                                                        .arg(ParametreTexte(ANouveauNom))),
                        AOptions));
  }
  // The answer to a service call as the Python client reads it: RESULTAT ..., EXCEPTION ...
  QString Resultat(const QString& ANom, const QString& AOptions = QString()) {
    return Cmd(QStringLiteral("resultat %1 %2").arg(ANom, AOptions));
  }

  uint32_t FAdmin = 0, FStandard = 0;
};

TEST_F(ServeurBoutEnBout, UnPosteTrouveLeServeurParUdp) {
  EXPECT_EQ(Cmd(QStringLiteral("presence %1").arg(FPortUdp)), QStringLiteral("PRESENCE 127.0.0.1 %1").arg(FPortUdp));
  // Another product's stations are not answered.
  EXPECT_EQ(Cmd(QStringLiteral("presence %1 code=AUTREPROD delai=1").arg(FPortUdp)), QStringLiteral("AUCUNE"));
}

// Starting the user base publishes its services on interlocutor 8, where peers call them.
TEST_F(ServeurBoutEnBout, LesServicesDeLaBaseSontPublies) { EXPECT_TRUE(FServicesPubliesParLaBase); }

// The modules' registration makes the service-call order known by its name before anything of
// this process has written one: the first call a peer makes is run, not answered "cannot be
// passed on".
TEST_F(ServeurBoutEnBout, LOrdreDAppelDeServiceEstConnuParSonNom) { EXPECT_TRUE(TEtatOrdreAppel::Connu); }

// The client's service call is byte for byte the one the controller's own proxy and order write,
// and the client reads the controller's answers: the results, and the exception of a failure.
TEST_F(ServeurBoutEnBout, LeClientEcritEtLitLesAppelsDeServiceCommeLeControleur) {
  TypeMotDePasseCrypte motDePasse;
  motDePasse.SetValeur(u"SECRET");
  const QByteArray porteur(reinterpret_cast<const char*>(motDePasse.FValeurCryptee), TypeMotDePasseCrypte::Taille);
  struct TypeCas {
    const char* Nom;
    int Methode;
    QString Parametres;
    std::function<void(IServiceUtilisateur*)> Appel;
  };
  const uint32_t ident = IdentUtilisateur(FStandard);
  const std::vector<TypeCas> cas = {
      {"ModifierNom", MethodeModifierNom, QStringLiteral("c:%1 %2").arg(ident).arg(ParametreTexte(QStringLiteral("Élodie d'Arc"))),
       [this](IServiceUtilisateur* s) { s->ModifierNom(FStandard, QStringLiteral("Élodie d'Arc")); }},
      {"ModifierNom vide", MethodeModifierNom, QStringLiteral("c:%1 %2").arg(ident).arg(ParametreTexte(QString())),
       [this](IServiceUtilisateur* s) { s->ModifierNom(FStandard, QString()); }},
      {"ModifierMotDePasse", MethodeModifierMotDePasse, QStringLiteral("c:%1 x:%2").arg(ident).arg(Hex(porteur)),
       [&](IServiceUtilisateur* s) { s->ModifierMotDePasse(FStandard, motDePasse); }},
  };
  for (const TypeCas& c : cas) {
    SCOPED_TRACE(c.Nom);
    EXPECT_EQ(Cmd(QStringLiteral("requete %1").arg(AppelServiceUtilisateur(c.Methode, c.Parametres))),
              QStringLiteral("REQUETE ") + Hex(AppelEcritParLeControleur(c.Appel)));
  }

  // The answers, in the response format.
  auto reponse = [](TOrdreReseau* AOrdre) {
    TBinaryFormatter* ecrivain = Creer<TBinaryFormatter>(TEncoding::UTF8, true);
    ecrivain->CommeFormatter()->EcrireObjet(AOrdre, TFSModeReponse::Classe());
    const QByteArray octets = static_cast<QBuffer*>(ecrivain->TCustomFormatter::GetStream())->data();
    ecrivain->Liberer();
    return Hex(octets);
  };
  auto appel = CreerOrdre<TOrdreInvocationService>();
  appel->SetResultats(QByteArray::fromHex("0102030405"));
  EXPECT_EQ(Cmd(QStringLiteral("decoder %1").arg(reponse(appel.get()))), QStringLiteral("RESULTAT 0102030405"));
  appel->SetResultats(QByteArray());
  EXPECT_EQ(Cmd(QStringLiteral("decoder %1").arg(reponse(appel.get()))), QStringLiteral("RESULTAT -"));
  auto echec = CreerOrdre<TOrdreDeclencherException>(EExceptionSerialisable(QStringLiteral("Accès refusé")), nullptr);
  EXPECT_EQ(Cmd(QStringLiteral("decoder %1").arg(reponse(echec.get()))),
            QStringLiteral("EXCEPTION EEXCEPTIONSERIALISABLE Accès refusé"));
  // Bytes that are no answer are refused, not misread.
  EXPECT_TRUE(Cmd(QStringLiteral("decoder %1").arg(reponse(appel.get()).left(40))).startsWith(QLatin1String("ERR ")));
}

TEST_F(ServeurBoutEnBout, PoigneeDeMainCompleteEtAppelDeServiceChiffre) {
  const int32_t ident = Connecter(QStringLiteral("a"));
  ASSERT_GT(ident, 0);
  EXPECT_EQ(Hote(QStringLiteral("a"), GenreServeurHttp), QStringLiteral("HOTE %1 0").arg(FPortTcp));
  EXPECT_EQ(Identifier(QStringLiteral("a"), QStringLiteral("ADM"), QStringLiteral("ADMSECRET"), GenreServeurHttp),
            QStringLiteral("IDENTIFIE 0 %1").arg(IdentUtilisateur(FAdmin)));
  EXPECT_EQ(Cmd(QStringLiteral("authentifier a")), QStringLiteral("AUTHENTIFIE"));
  EXPECT_TRUE(Client(ident).Authentifie);
  EXPECT_EQ(Client(ident).InfosFluxDonnees.Format[IndiceFluxEnvoi].Genre, FormatFluxChiffre);
  EXPECT_EQ(Login(QStringLiteral("a"), 0, DemandeInvite), QStringLiteral("LOGIN 0 0"));
  EXPECT_EQ(Client(ident).Statut, AutoriseModif);

  // A service call on the encrypted channel runs with the administrator's rights and answers with its
  // results; the change is made in the base.
  EXPECT_EQ(OrdreModifierNom(QStringLiteral("a"), FStandard, QStringLiteral("Nouveau nom")), QStringLiteral("OK"));
  const QString reponse = Resultat(QStringLiteral("a"));
  EXPECT_TRUE(Reussi(reponse)) << reponse.toStdString();
  EXPECT_EQ(NomUtilisateur(FStandard), QStringLiteral("Nouveau nom"));
}

// A change made through a service call reaches every other logged-in peer, encrypted. The user's
// password carrier goes to the server kinds only: a client receives the record with the carrier
// emptied.
TEST_F(ServeurBoutEnBout, UnChangementParvientChiffreAuxAutresPairsLogues) {
  Loguer(QStringLiteral("admin"), QStringLiteral("ADM"), QStringLiteral("ADMSECRET"), GenreServeurHttp);
  Loguer(QStringLiteral("serveur"), QStringLiteral("ADM"), QStringLiteral("ADMSECRET"), GenreServeurHttp);
  Loguer(QStringLiteral("second"), QStringLiteral("STD"), QStringLiteral("STDSECRET"));
  // Connected and identified, but not logged in: never told.
  Connecter(QStringLiteral("anonyme"));
  ASSERT_TRUE(Hote(QStringLiteral("anonyme")).startsWith(QLatin1String("HOTE ")));

  // The administrator gives STD a new password.
  TypeMotDePasseCrypte nouveau;
  nouveau.SetValeur(u"NOUVEAUSTD");
  const QByteArray porteur(reinterpret_cast<const char*>(nouveau.FValeurCryptee), TypeMotDePasseCrypte::Taille);
  ASSERT_EQ(Cmd(QStringLiteral("appeler admin %1")
                    .arg(AppelServiceUtilisateur(MethodeModifierMotDePasse, QStringLiteral("c:%1 x:%2")
                                                                                 .arg(IdentUtilisateur(FStandard))
                                                                                 .arg(Hex(porteur))))),
            QStringLiteral("OK"));
  const QString reponse = Resultat(QStringLiteral("admin"));
  ASSERT_TRUE(Reussi(reponse)) << reponse.toStdString();
  TypeUtilisateur u;
  FBase->GetTableUtilisateur()->Lire(FStandard, u);
  EXPECT_TRUE(u.MotDePasse.MemeValeurQue(nouveau));
  const QString hexa = u.MotDePasse.GetValeurHexa();

  const QString recuClient = Cmd(QStringLiteral("attendre second 70003"));
  ASSERT_TRUE(recuClient.startsWith(QLatin1String("TRAME 2 70003"))) << recuClient.toStdString();
  const QByteArray ordreClient = DonneesTrame(recuClient);
  EXPECT_TRUE(ordreClient.contains(Utf16(QStringLiteral("TORDREMODIFICATIONUTILISATEUR"))));
  for (const QByteArray& secret : {hexa.toUtf8(), hexa.toLower().toUtf8(), Utf16(hexa), porteur})
    EXPECT_FALSE(ordreClient.contains(secret)) << "le porteur du mot de passe parvient au client";

  const QString recuServeur = Cmd(QStringLiteral("attendre serveur 70003"));
  ASSERT_TRUE(recuServeur.startsWith(QLatin1String("TRAME 2 70003"))) << recuServeur.toStdString();
  const QByteArray ordreServeur = DonneesTrame(recuServeur);
  EXPECT_TRUE(ordreServeur.contains(Utf16(QStringLiteral("TORDREMODIFICATIONUTILISATEUR"))));
  EXPECT_TRUE(ordreServeur.contains(hexa.toUtf8())) << "le serveur HTTP doit recevoir l'enregistrement entier";

  EXPECT_EQ(Cmd(QStringLiteral("attendre anonyme 70003 delai=1")), QStringLiteral("AUCUNE"));
  // The new password is the one the handshake checks from now on.
  Loguer(QStringLiteral("retour"), QStringLiteral("STD"), QStringLiteral("NOUVEAUSTD"));
}

// A relay carries a station: it asks the controller a connection number for it, the station's
// handshake and its service call travel on the relay's connection under that number, and the
// answers come back to the relay under it. Nobody else may speak for the carried station, and a
// client carries nobody.
TEST_F(ServeurBoutEnBout, UnRelaisPorteUnPoste) {
  const int32_t relais = Loguer(QStringLiteral("relais"), QStringLiteral("ADM"), QStringLiteral("ADMSECRET"), GenreRelais);
  const QString porte = Cmd(QStringLiteral("porter relais poste numero=7"));
  ASSERT_TRUE(porte.startsWith(QLatin1String("IDENT "))) << porte.toStdString();
  const int32_t poste = porte.mid(6).toInt();
  EXPECT_NE(poste, relais);
  {
    const TypeClientIP client = Client(poste);
    EXPECT_EQ(client.IdentConnexionParent, relais);
    EXPECT_FALSE(client.EstDirect());
    EXPECT_FALSE(client.Authentifie);
  }

  // The station's whole handshake, through the relay. Its host announce is taken (the relay, not
  // the controller, answers its stations with a host).
  EXPECT_EQ(Cmd(QStringLiteral("hote poste genre=%1 delai=1").arg(GenreClient)), QStringLiteral("AUCUNE"));
  EXPECT_EQ(Client(poste).GenreClient, GP_Client);
  EXPECT_EQ(Identifier(QStringLiteral("poste"), QStringLiteral("STD"), QStringLiteral("STDSECRET")),
            QStringLiteral("IDENTIFIE 0 %1").arg(IdentUtilisateur(FStandard)));
  EXPECT_EQ(Cmd(QStringLiteral("authentifier poste")), QStringLiteral("AUTHENTIFIE"));
  EXPECT_EQ(Login(QStringLiteral("poste"), IdentProfil(), DemandeModif), QStringLiteral("LOGIN 0 0"));
  {
    const TypeClientIP client = Client(poste);
    EXPECT_TRUE(client.Authentifie);
    EXPECT_TRUE(client.EstLogue());
    EXPECT_EQ(client.GenreClient, GP_Client);
  }

  // Its service call runs as the station, and the answer reaches the relay under the station's
  // number (the client reads only frames that name it): the user service's own rule refuses it for
  // the station's user (a plain user), whereas the relay's (the administrator) could make it.
  const QString nomInitial = NomUtilisateur(FStandard);
  ASSERT_EQ(OrdreModifierNom(QStringLiteral("poste"), FStandard, QStringLiteral("Par le relais")), QStringLiteral("OK"));
  const QString reponse = Resultat(QStringLiteral("poste"));
  EXPECT_EQ(reponse, QStringLiteral("EXCEPTION EEXCEPTIONSERIALISABLE ") + TexteModificationBaseRefusee);
  EXPECT_EQ(NomUtilisateur(FStandard), nomInitial);
  // Nothing for the relay itself.
  EXPECT_EQ(Resultat(QStringLiteral("relais"), QStringLiteral("delai=1")), QStringLiteral("AUCUNE"));

  // A logged-in HTTP server naming the carried station as its order's origin reaches nothing. (Its
  // address may be blacklisted for that: the last peers come from other addresses.)
  Loguer(QStringLiteral("autre"), QStringLiteral("ADM"), QStringLiteral("ADMSECRET"), GenreServeurHttp,
         QStringLiteral("source=127.0.3.1"));
  EXPECT_EQ(OrdreModifierNom(QStringLiteral("autre"), FStandard, QStringLiteral("Usurpé"),
                             QStringLiteral("ident=%1").arg(poste)),
            QStringLiteral("OK"));
  EXPECT_FALSE(Reussi(Resultat(QStringLiteral("autre"), QStringLiteral("delai=1"))));
  EXPECT_EQ(Resultat(QStringLiteral("poste"), QStringLiteral("delai=1")), QStringLiteral("AUCUNE"));
  EXPECT_EQ(NomUtilisateur(FStandard), nomInitial);

  // A client asks no number for a peer of its own.
  Loguer(QStringLiteral("client"), QStringLiteral("STD"), QStringLiteral("STDSECRET"), GenreClient,
         QStringLiteral("source=127.0.3.2"));
  const QString refus = Cmd(QStringLiteral("porter client intrus numero=8 delai=1"));
  EXPECT_FALSE(refus.startsWith(QLatin1String("IDENT "))) << refus.toStdString();
}

// Before the login, no order of the peer runs, whatever step it stopped at; the refusal never
// makes the server answer with more than a refusal.
TEST_F(ServeurBoutEnBout, AucunOrdreNeCourtAvantLeLogin) {
  const QString nomInitial = NomUtilisateur(FStandard);
  struct TypeEtape {
    const char* Nom;
    std::function<void(const QString&)> Preparer;
  };
  const std::vector<TypeEtape> etapes = {
      {"connecté", [](const QString&) {}},
      {"hôte annoncé", [this](const QString& n) { Hote(n, GenreServeurHttp); }},
      {"identifié",
       [this](const QString& n) {
         Hote(n, GenreServeurHttp);
         EXPECT_TRUE(Identifier(n, QStringLiteral("ADM"), QStringLiteral("ADMSECRET"), GenreServeurHttp)
                         .startsWith(QLatin1String("IDENTIFIE")));
       }},
      {"authentifié",
       [this](const QString& n) {
         Hote(n, GenreServeurHttp);
         Identifier(n, QStringLiteral("ADM"), QStringLiteral("ADMSECRET"), GenreServeurHttp);
         EXPECT_EQ(Cmd(QStringLiteral("authentifier %1").arg(n)), QStringLiteral("AUTHENTIFIE"));
       }},
  };
  int numero = 0;
  for (const TypeEtape& etape : etapes) {
    SCOPED_TRACE(etape.Nom);
    const QString nom = QStringLiteral("p%1").arg(++numero);
    const int32_t ident = Connecter(nom, QStringLiteral("source=127.0.1.%1").arg(numero));
    etape.Preparer(nom);
    EXPECT_EQ(OrdreModifierNom(nom, FStandard, QStringLiteral("Pirate")), QStringLiteral("OK"));
    const QString reponse = Resultat(nom, QStringLiteral("delai=1"));
    EXPECT_FALSE(Reussi(reponse)) << reponse.toStdString();
    EXPECT_EQ(NomUtilisateur(FStandard), nomInitial);
    TypeClientIP client;
    if (FServeur->LireClient(ident, client)) {
      EXPECT_GE(client.Statut, DemandeModif);
    }
  }
  // Nor does a login before the authentication log anybody in.
  Connecter(QStringLiteral("presse"), QStringLiteral("source=127.0.1.9"));
  Hote(QStringLiteral("presse"));
  Identifier(QStringLiteral("presse"), QStringLiteral("ADM"), QStringLiteral("ADMSECRET"));
  const QString login = Login(QStringLiteral("presse"), IdentProfil(), DemandeModif);
  EXPECT_FALSE(login.startsWith(QLatin1String("LOGIN 0")) || login.startsWith(QLatin1String("LOGIN 1")) ||
               login.startsWith(QLatin1String("LOGIN 2")))
      << login.toStdString();
}

// A peer that names another connection as the origin of its order reaches nobody with it.
TEST_F(ServeurBoutEnBout, UneOrigineUsurpeeEstRefusee) {
  const int32_t victime = Loguer(QStringLiteral("victime"), QStringLiteral("STD"), QStringLiteral("STDSECRET"));
  Loguer(QStringLiteral("fraudeur"), QStringLiteral("ADM"), QStringLiteral("ADMSECRET"), GenreServeurHttp);
  const QString nomInitial = NomUtilisateur(FStandard);
  EXPECT_EQ(OrdreModifierNom(QStringLiteral("fraudeur"), FStandard, QStringLiteral("Usurpé"),
                             QStringLiteral("ident=%1").arg(victime)),
            QStringLiteral("OK"));
  EXPECT_EQ(Cmd(QStringLiteral("attendre victime 70004 delai=1")), QStringLiteral("AUCUNE"));
  EXPECT_EQ(NomUtilisateur(FStandard), nomInitial);
}

// Once a connection is encrypted, a clear frame on it runs nothing; the encrypted channel still
// works (when the server kept the connection).
TEST_F(ServeurBoutEnBout, UneTrameClaireApresAuthentificationNeCourtPas) {
  Loguer(QStringLiteral("a"), QStringLiteral("ADM"), QStringLiteral("ADMSECRET"), GenreServeurHttp);
  const QString nomInitial = NomUtilisateur(FStandard);
  EXPECT_EQ(OrdreModifierNom(QStringLiteral("a"), FStandard, QStringLiteral("En clair"), QStringLiteral("clair=1")),
            QStringLiteral("OK"));
  const QString reponse = Resultat(QStringLiteral("a"), QStringLiteral("delai=1"));
  EXPECT_FALSE(Reussi(reponse)) << reponse.toStdString();
  EXPECT_EQ(NomUtilisateur(FStandard), nomInitial);
  // The clear frame counts as a protocol error against the address, which the security level in
  // force may blacklist at once: what follows on that connection is not this test's concern.
}

// A wrong proof of the challenge is refused; the connection stays clear and logs nobody in.
TEST_F(ServeurBoutEnBout, UnePreuveFausseEstRefusee) {
  const int32_t ident = Connecter(QStringLiteral("a"));
  Hote(QStringLiteral("a"));
  ASSERT_TRUE(Identifier(QStringLiteral("a"), QStringLiteral("STD"), QStringLiteral("STDSECRET")).startsWith(QLatin1String("IDENTIFIE")));
  EXPECT_EQ(Cmd(QStringLiteral("authentifier a faux=1")), QStringLiteral("REFUSE 3"));
  const TypeClientIP client = Client(ident);
  EXPECT_FALSE(client.Authentifie);
  EXPECT_EQ(client.InfosFluxDonnees.Format[IndiceFluxEnvoi].Genre, FormatFluxClair);
  // The answer to a login still comes in clear, and refuses.
  const QString login = Cmd(QStringLiteral("envoyer a 40001 %1 2 0000000003000000").arg(ident));
  EXPECT_TRUE(login.startsWith(QLatin1String("OK")));
  const QString reponse = Cmd(QStringLiteral("attendre a 40003 delai=2"));
  if (reponse.startsWith(QLatin1String("TRAME"))) {
    EXPECT_TRUE(reponse.startsWith(QLatin1String("TRAME 1 40003"))) << reponse.toStdString();
    const QByteArray donnees = DonneesTrame(reponse);
    ASSERT_EQ(donnees.size(), 2);
    EXPECT_GE(uint8_t(donnees[0]), uint8_t(DemandeModif));
  }
  // The password that the identification does not check is checked by the proof.
  Connecter(QStringLiteral("b"));
  Hote(QStringLiteral("b"));
  Identifier(QStringLiteral("b"), QStringLiteral("STD"), QStringLiteral("MAUVAIS"));
  EXPECT_EQ(Cmd(QStringLiteral("authentifier b")), QStringLiteral("REFUSE 3"));
}

// Frames too long for a peer that has not logged in, or cut short, cost only their own
// connection: another peer is served meanwhile and afterwards.
TEST_F(ServeurBoutEnBout, TramesSurdimensionneesEtTronquees) {
  // A header announcing 1,000 bytes, then only 10 of them, and the sender goes silent.
  Connecter(QStringLiteral("tronque"), QStringLiteral("source=127.0.0.4"));
  EXPECT_EQ(Cmd(QStringLiteral("brut tronque %1").arg(Hex(EnTeteTrame(1000) + QByteArray(10, '\0')))),
            QStringLiteral("OK 16"));
  // A length above the frame bound.
  Connecter(QStringLiteral("geant"), QStringLiteral("source=127.0.0.5"));
  Cmd(QStringLiteral("brut geant %1").arg(Hex(EnTeteTrame(0xC800001))));
  {
    const QString r = Cmd(QStringLiteral("lire geant delai=1"));
    EXPECT_FALSE(r.startsWith(QLatin1String("TRAME"))) << r.toStdString();
  }
  // An identification above its bound (501 bytes).
  Connecter(QStringLiteral("gros"), QStringLiteral("source=127.0.0.6"));
  ASSERT_TRUE(Hote(QStringLiteral("gros")).startsWith(QLatin1String("HOTE")));
  Cmd(QStringLiteral("envoyer gros 40101 0 2 %1").arg(Hex(QByteArray(502, '\x01'))));
  {
    const QString r = Cmd(QStringLiteral("attendre gros 40102 delai=1"));
    EXPECT_FALSE(r.startsWith(QLatin1String("TRAME"))) << r.toStdString();
  }
  // A body larger than what a peer may send before its login (well within the frame bound).
  Connecter(QStringLiteral("lourd"), QStringLiteral("source=127.0.0.7"));
  const int taille = int(TCommunicationTcpServeur::TailleMaxReceptionNonAuthentifieParDefaut) + 1024;
  Cmd(QStringLiteral("brut lourd %1").arg(Hex(EnTeteTrame(uint32_t(taille)) + QByteArray(taille, '\x07'))));
  {
    const QString r = Cmd(QStringLiteral("lire lourd delai=1"));
    EXPECT_FALSE(r.startsWith(QLatin1String("TRAME"))) << r.toStdString();
  }

  // The silent, truncated peer holds nothing up: another goes through the whole handshake.
  Loguer(QStringLiteral("sain"), QStringLiteral("STD"), QStringLiteral("STDSECRET"));
}

// Wrong passwords from one address end with that address refused, while another address is
// still served.
TEST_F(ServeurBoutEnBout, MauvaisMotsDePasseJusquALaListeNoire) {
  bool refuse = false;
  for (int i = 0; i < 40 && !refuse; ++i) {
    const QString nom = QStringLiteral("essai%1").arg(i);
    const QString r = Cmd(QStringLiteral("connecter %1 %2 source=127.0.0.3 delai=3").arg(nom).arg(FPortTcp));
    if (!r.startsWith(QLatin1String("IDENT "))) {
      refuse = true;
      break;
    }
    const QString hote = Hote(nom);
    if (!hote.startsWith(QLatin1String("HOTE"))) {
      refuse = true;
      break;
    }
    Identifier(nom, QStringLiteral("STD"), QStringLiteral("FAUX%1").arg(i));
    const QString a = Cmd(QStringLiteral("authentifier %1 delai=3").arg(nom));
    if (a == QLatin1String("FERME")) refuse = true;
    else EXPECT_EQ(a, QStringLiteral("REFUSE 3"));
    Cmd(QStringLiteral("fermer %1").arg(nom));
  }
  EXPECT_TRUE(refuse) << "l'adresse n'a jamais été refusée";
  // The blacklisted address cannot go on, even with the right password.
  const QString r = Cmd(QStringLiteral("connecter fin1 %1 source=127.0.0.3 delai=3").arg(FPortTcp));
  if (r.startsWith(QLatin1String("IDENT "))) {
    Hote(QStringLiteral("fin1"));
    const QString i = Identifier(QStringLiteral("fin1"), QStringLiteral("STD"), QStringLiteral("STDSECRET"));
    const QString a = i.startsWith(QLatin1String("IDENTIFIE")) ? Cmd(QStringLiteral("authentifier fin1 delai=3")) : i;
    EXPECT_NE(a, QStringLiteral("AUTHENTIFIE"));
  }
  Loguer(QStringLiteral("autre"), QStringLiteral("STD"), QStringLiteral("STDSECRET"));
}

// A flood of forged handshakes from one address does not keep a peer at another address from
// being served while it lasts.
TEST_F(ServeurBoutEnBout, UnFloodDePoigneesDeMainNEmpechePasLesAutres) {
  TClientPython inondeur;
  ASSERT_TRUE(inondeur.Demarre());
  inondeur.Poster(QStringLiteral("inonder %1 60 source=127.0.0.2 delai=20").arg(FPortTcp));
  Loguer(QStringLiteral("sain"), QStringLiteral("STD"), QStringLiteral("STDSECRET"));
  EXPECT_EQ(OrdreModifierNom(QStringLiteral("sain"), FStandard, QStringLiteral("Pendant le flot")), QStringLiteral("OK"));
  const QString reponse = Resultat(QStringLiteral("sain"));
  const QString flot = inondeur.Reponse();
  EXPECT_TRUE(flot.startsWith(QLatin1String("INONDE "))) << flot.toStdString();
  // STD may modify the planning but is no administrator: its call is answered either way.
  EXPECT_TRUE(Reussi(reponse) || reponse.startsWith(QLatin1String("EXCEPTION "))) << reponse.toStdString();
}

// Thousands of idle connections from many loopback addresses (as on a large site) do not keep a
// peer from logging in: the loop's cost follows what is ready, not what is held. The bound is
// generous (a guard against a return to a loop that walks every connection), not a measure.
TEST_F(ServeurBoutEnBout, MilliersDeConnexionsInactivesNeRetardentPasUnLogin) {
  constexpr int Nombre = 3000, ParAdresse = 4;
  rlimit limite{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limite), 0);
  if (limite.rlim_cur < rlim_t(2 * Nombre + 512)) {
    limite.rlim_cur = std::min<rlim_t>(limite.rlim_max, rlim_t(2 * Nombre + 512));
    setrlimit(RLIMIT_NOFILE, &limite);
  }
  if (limite.rlim_cur < rlim_t(2 * Nombre + 512)) GTEST_SKIP() << "limite de descripteurs trop basse";
  std::vector<int> inactives;
  struct TFermeture {
    std::vector<int>& Fds;
    ~TFermeture() {
      for (const int fd : Fds) ::close(fd);
    }
  } fermeture{inactives};
  sockaddr_in serveur{};
  serveur.sin_family = AF_INET;
  serveur.sin_port = htons(FPortTcp);
  serveur.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // 127.3.x.y, four connections each: 750 addresses, started together without waiting.
  for (int i = 0; i < Nombre; ++i) {
    const uint32_t adresse = uint32_t(i / ParAdresse);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    source.sin_addr.s_addr = htonl(0x7F030000u + adresse / 250 * 256u + adresse % 250 + 1u);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    inactives.push_back(fd);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source), 0);
    const int r = ::connect(fd, reinterpret_cast<sockaddr*>(&serveur), sizeof serveur);
    ASSERT_TRUE(r == 0 || errno == EINPROGRESS) << errno;
  }
  TXiClientConnecte* clients = FServeur->GetClientsConnectes();
  ASSERT_NE(clients, nullptr);
  ASSERT_TRUE(Attendre([&] { return clients->NombreArticles() >= Nombre; }, 120000))
      << clients->NombreArticles() << " connexions acceptées";
  QElapsedTimer chrono;
  chrono.start();
  Loguer(QStringLiteral("actif"), QStringLiteral("STD"), QStringLiteral("STDSECRET"));
  EXPECT_EQ(OrdreModifierNom(QStringLiteral("actif"), FStandard, QStringLiteral("Parmi les inactifs")), QStringLiteral("OK"));
  const QString reponse = Resultat(QStringLiteral("actif"));
  EXPECT_TRUE(Reussi(reponse) || reponse.startsWith(QLatin1String("EXCEPTION "))) << reponse.toStdString();
  EXPECT_LT(chrono.elapsed(), 15000) << "login et ordre en " << chrono.elapsed() << " ms";
  EXPECT_GE(clients->NombreArticles(), Nombre) << "les connexions inactives sont tenues";
  for (const int fd : inactives) ::close(fd);
  inactives.clear();
  EXPECT_TRUE(Attendre([&] { return clients->NombreArticles() < 10; }, 120000)) << clients->NombreArticles();
}

}  // namespace

#include <QtEndian>

// The time a server message carries is the local date and time counted as days since 1899-12-30,
// whatever the zone's offsets were then or daylight saving is now (run under TZ=Europe/Paris, a
// count through the zone is 50 to 60 minutes off).
TEST_F(ServeurBoutEnBout, LHeureDUnMessageEstLHeureLocale) {
  const int32_t ident = Loguer(QStringLiteral("a"), QStringLiteral("ADM"), QStringLiteral("ADMSECRET"), GenreServeurHttp);
  const QDateTime avant = QDateTime::currentDateTime();
  ASSERT_TRUE(FServeur->EnvoyerMessageServeurSimple(ident, QStringLiteral("Arrêt prévu")));
  const QString recu = Cmd(QStringLiteral("attendre a 12"));
  ASSERT_TRUE(recu.startsWith(QLatin1String("TRAME "))) << recu.toStdString();
  const QByteArray message = DonneesTrame(recu);
  ASSERT_EQ(message.size(), TypeMessageServeur::Taille);
  const double heure = qFromLittleEndian<double>(message.constData() + TypeMessageServeur::PositionHeureEnvoi);
  const double attendue = double(QDate(1899, 12, 30).daysTo(avant.date())) +
                          avant.time().msecsSinceStartOfDay() / 86400000.0;
  // Within a minute of the moment before sending.
  EXPECT_NEAR(heure, attendue, 60.0 / 86400.0);
}

namespace {

// The caps on connections, met through the whole handshake of the independent client, on the main
// thread's loop, two worker loops and four: a peer past a cap is refused before anything tells it
// it succeeded (an authentication refused, a login refused with "connexion refusée"), never let in
// and cut afterwards; a refusal for a cap counts as no failure of its credentials, and room made
// by a peer that goes is given to the next.
class PlafondsBoutEnBout : public ServeurBoutEnBout, public ::testing::WithParamInterface<int> {
 protected:
  int NombreFilsReseau() const override { return GetParam(); }
  TCommunicationTcpServeur* Tcp() { return FServeur->GetTransportTcp(); }
  bool Ferme(int32_t AIdent) {
    return Attendre([&] { return Tcp()->ClientStocke(AIdent) == nullptr; }, 10000);
  }
  // Every step but the login.
  int32_t Authentifier(const QString& ANom, const QString& ALogin, const QString& AMotDePasse) {
    const int32_t ident = Connecter(ANom);
    EXPECT_TRUE(Hote(ANom).startsWith(QLatin1String("HOTE ")));
    EXPECT_TRUE(Identifier(ANom, ALogin, AMotDePasse).startsWith(QLatin1String("IDENTIFIE ")));
    EXPECT_EQ(Cmd(QStringLiteral("authentifier %1").arg(ANom)), QStringLiteral("AUTHENTIFIE"));
    return ident;
  }
};
INSTANTIATE_TEST_SUITE_P(Boucles, PlafondsBoutEnBout, ::testing::Values(0, 2, 4),
                         [](const ::testing::TestParamInfo<int>& AInfo) {
                           return AInfo.param == 0 ? std::string("FilPrincipal") : std::to_string(AInfo.param) + "Fils";
                         });

TEST_P(PlafondsBoutEnBout, UnLoginAuDelaDUnPlafondEstRefuseAvantToutSucces) {
  TJournalInstalle journal;
  const QString refus = QStringLiteral("LOGIN %1 %2").arg(int(NonAutorise)).arg(int(ConnexionRefusee));
  // Logged-in connections of one account.
  Tcp()->SetNbMaxConnexionsParCompte(2);
  const int32_t a = Loguer(QStringLiteral("a"), QStringLiteral("STD"), QStringLiteral("STDSECRET"));
  Loguer(QStringLiteral("b"), QStringLiteral("STD"), QStringLiteral("STDSECRET"));
  const int32_t c = Authentifier(QStringLiteral("c"), QStringLiteral("STD"), QStringLiteral("STDSECRET"));
  EXPECT_EQ(Login(QStringLiteral("c"), IdentProfil(), DemandeModif), refus);
  EXPECT_FALSE(Client(c).EstLogue());
  EXPECT_EQ(Tcp()->Compteurs().Compte(IdentUtilisateur(FStandard), true), 2);
  // The refused peer is told nothing else: no order of it runs, and it is not cut.
  Patienter(100);
  EXPECT_EQ(Cmd(QStringLiteral("fermeture c delai=0.3")), QStringLiteral("OUVERT"));
  EXPECT_NE(Tcp()->ClientStocke(c), nullptr);
  // One goes: the refused peer, once it has shown its credentials again (a refused login leaves
  // it no login), logs in.
  EXPECT_EQ(Cmd(QStringLiteral("fermer a")), QStringLiteral("OK"));
  ASSERT_TRUE(Ferme(a));
  EXPECT_TRUE(Identifier(QStringLiteral("c"), QStringLiteral("STD"), QStringLiteral("STDSECRET")).startsWith(QLatin1String("IDENTIFIE ")));
  EXPECT_EQ(Cmd(QStringLiteral("authentifier c")), QStringLiteral("AUTHENTIFIE"));
  EXPECT_EQ(Login(QStringLiteral("c"), IdentProfil(), DemandeModif), QStringLiteral("LOGIN 0 0"));
  EXPECT_TRUE(Client(c).EstLogue());
  EXPECT_GE(journal.Journal->Compter(QStringLiteral("Login de la connexion #%1 refusé").arg(c)), 1);

  // Authenticated connections of one account not logged in: the one past the cap is identified
  // (that proves no password and takes no slot), and refused its authentication.
  Tcp()->SetNbMaxConnexionsParCompte(4);
  Tcp()->SetNbMaxConnexionsNonLogueesParCompte(1);
  const int32_t d = Authentifier(QStringLiteral("d"), QStringLiteral("STD"), QStringLiteral("STDSECRET"));
  const int32_t e = Connecter(QStringLiteral("e"));
  EXPECT_TRUE(Hote(QStringLiteral("e")).startsWith(QLatin1String("HOTE ")));
  EXPECT_TRUE(Identifier(QStringLiteral("e"), QStringLiteral("STD"), QStringLiteral("STDSECRET")).startsWith(QLatin1String("IDENTIFIE ")));
  EXPECT_TRUE(Cmd(QStringLiteral("authentifier e")).startsWith(QLatin1String("REFUSE ")));
  EXPECT_FALSE(Client(e).Authentifie);
  EXPECT_EQ(Client(e).IdentUtilisateur, 0u);
  EXPECT_EQ(Client(e).NbEchecsConnexionConsecutifs, 0u);
  EXPECT_EQ(Tcp()->Compteurs().Compte(IdentUtilisateur(FStandard), false), 1);
  // The first logs in: room for the second.
  EXPECT_EQ(Login(QStringLiteral("d"), IdentProfil(), DemandeModif), QStringLiteral("LOGIN 0 0"));
  EXPECT_TRUE(Identifier(QStringLiteral("e"), QStringLiteral("STD"), QStringLiteral("STDSECRET")).startsWith(QLatin1String("IDENTIFIE ")));
  EXPECT_EQ(Cmd(QStringLiteral("authentifier e")), QStringLiteral("AUTHENTIFIE"));
  EXPECT_EQ(Login(QStringLiteral("e"), IdentProfil(), DemandeModif), QStringLiteral("LOGIN 0 0"));
  EXPECT_NE(Tcp()->ClientStocke(d), nullptr);

  // Connections of one address not logged in: the one past the cap is closed before its ident.
  Tcp()->SetNbMaxConnexionsNonLogueesParAdresse(1);
  Connecter(QStringLiteral("f"), QStringLiteral("source=127.0.0.3"));
  const QString g = Cmd(QStringLiteral("connecter g %1 source=127.0.0.3 delai=2").arg(FPortTcp));
  EXPECT_FALSE(g.startsWith(QLatin1String("IDENT "))) << g.toStdString();
}

}  // namespace

namespace {

// Identification is answered before any password is proven (the password only opens the
// challenge), so a slot of an account's connections not logged in must not go to a peer that only
// knows the account's login: a stranger that identifies as the account on as many connections as
// its cap allows, and never authenticates, must not keep the account's owner out.
TEST_P(PlafondsBoutEnBout, UnInconnuNeBloquePasUnCompteEnSIdentifiantSansMotDePasse) {
  Tcp()->SetNbMaxConnexionsNonLogueesParCompte(2);
  for (const QString& nom : {QStringLiteral("x1"), QStringLiteral("x2")}) {
    Connecter(nom);
    EXPECT_TRUE(Hote(nom).startsWith(QLatin1String("HOTE ")));
    // The server identifies it; only the challenge stays closed to a wrong password.
    const QString r = Identifier(nom, QStringLiteral("STD"), QStringLiteral("PAS-LE-BON"));
    EXPECT_FALSE(r.startsWith(QLatin1String("REFUSE"))) << r.toStdString();
  }
  // The owner, with its password.
  const int32_t proprietaire = Connecter(QStringLiteral("proprietaire"));
  EXPECT_TRUE(Hote(QStringLiteral("proprietaire")).startsWith(QLatin1String("HOTE ")));
  const QString r = Identifier(QStringLiteral("proprietaire"), QStringLiteral("STD"), QStringLiteral("STDSECRET"));
  EXPECT_TRUE(r.startsWith(QLatin1String("IDENTIFIE "))) << r.toStdString();
  EXPECT_EQ(Cmd(QStringLiteral("authentifier proprietaire")), QStringLiteral("AUTHENTIFIE"));
  EXPECT_EQ(Login(QStringLiteral("proprietaire"), IdentProfil(), DemandeModif), QStringLiteral("LOGIN 0 0"));
  EXPECT_TRUE(Client(proprietaire).EstLogue());
}

}  // namespace
