// Peers reach the controller's services as they are published: the real server on loopback over
// the user base the controller builds, interlocutor 8 set up as the program sets it up, and
// client_controleur.py as the peer. The peer knows two GUIDs only: the published-base service
// (on interlocutor 8's default list) names the list of the user base's services; the
// proxy-management service of that list gives their proxies, from which the peer takes each
// method's number. A proxy's client mask says to which kinds of peer the list advertises it, not
// who may call it: what a call may do is the service's own rule on the peer's own user.

#include "aide_serveur_local.h"
#include "attente_essai.h"
#include "transaction_base.h"

#include "articles_initiaux.h"
#include "autorisation_utilisateur_actif.h"
#include "dictionnaire_extensions.h"
#include "gestionnaire_utilisateurs.h"
#include "interlocuteur.h"
#include "interlocuteurs_reseau.h"
#include "liste_bases.h"
#include "net_base_utilisateurs.h"
#include "ordres_services.h"
#include "parametres_securite.h"
#include "persistance_parametres.h"
#include "serveur_controleur.h"
#include "service_profils_serveur.h"
#include "services_groupes.h"
#include "services_controleur.h"
#include "services_utilisateurs.h"
#include "tables_utilisateurs.h"
#include "utilisateur_connecte.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <vector>

namespace {

// The mask with which the user-base services are advertised.
constexpr uint32_t MasqueServicesUtilisateurs = 16;

// As the program starts: interlocutor 8 with the server list of the published services, the server
// as the server-profile connections, then the user base, which publishes itself there.
class ServicesPairs : public ServeurSurBoucleLocale {
 protected:
  ServicesPairs() {
    FPublierServices = false;
    FConnexionsProfils = true;
  }
  std::unique_ptr<TListeProxiesServicesInvocables> CreerListeInterlocuteur8() override {
    return std::make_unique<TListeProxiesServicesApplicatifServeur>();
  }

  // A planning no data server has loaded yet; the super user's password; a data server's account
  // (SRV) and a plain user (STD, who may change his own password), both with the defaults the
  // services give new users.
  void PreparerUtilisateurs() override {
    TRef<ITransactionBase> t;
    FBase->CreerTransaction(false, t);
    CreerPlanning();
    DonnerMotDePasseSuper(QStringLiteral("SPRSECRET"));
    const auto nouveau = [](TypeUtilisateur& u) {
      u.AdminPotentiel = true;
      u.MDPModifiable = true;
    };
    FServeurDonnees = CreerUtilisateur(QStringLiteral("SRV"), QStringLiteral("SRVSECRET"), nouveau);
    FStandard = CreerUtilisateur(QStringLiteral("STD"), QStringLiteral("STDSECRET"), nouveau);
    Affecter(FStandard, CreerGroupeModification());
    t->Valider();
  }

  // Every step up to the login; the connection number. A client logs in to the planning, a data
  // server with the guest-login form and no planning.
  int32_t Loguer(const QString& ANom, const QString& ALogin, const QString& AMotDePasse, int AGenre) {
    const QString r = Cmd(QStringLiteral("connecter %1 %2").arg(ANom).arg(FPortTcp));
    EXPECT_TRUE(r.startsWith(QLatin1String("IDENT "))) << r.toStdString();
    EXPECT_TRUE(Cmd(QStringLiteral("hote %1 genre=%2").arg(ANom).arg(AGenre)).startsWith(QLatin1String("HOTE ")));
    EXPECT_TRUE(Cmd(QStringLiteral("identifier %1 %2 %3 genre=%4")
                        .arg(ANom, ALogin, AMotDePasse,
                             AGenre == GenreClient ? QStringLiteral("client") : QStringLiteral("serveur")))
                    .startsWith(QLatin1String("IDENTIFIE ")));
    EXPECT_EQ(Cmd(QStringLiteral("authentifier %1").arg(ANom)), QStringLiteral("AUTHENTIFIE"));
    if (AGenre == GenreClient)
      EXPECT_EQ(Cmd(QStringLiteral("login %1 %2 %3").arg(ANom).arg(IdentProfil()).arg(int(DemandeModif))),
                QStringLiteral("LOGIN 0 0"));
    else
      EXPECT_EQ(Cmd(QStringLiteral("login %1 0 %2").arg(ANom).arg(int(DemandeInvite))), QStringLiteral("LOGIN 0 0"));
    return r.mid(6).toInt();
  }

  // The path a peer follows: the published-base service names the user base's list, whose
  // proxy-management service gives the proxies advertised for AMasque. The list's identifier;
  // the proxies line in AProxies.
  QString ListeDesServices(const QString& ANom, QString& AProxies, uint32_t AMasque = MasqueServicesUtilisateurs) {
    const QString liste = Cmd(QStringLiteral("base_publiee %1").arg(ANom));
    EXPECT_TRUE(liste.startsWith(QLatin1String("LISTE "))) << liste.toStdString();
    const QString identifiant = liste.mid(6);
    AProxies = Cmd(QStringLiteral("proxies %1 %2 %3").arg(ANom, identifiant).arg(AMasque));
    EXPECT_TRUE(AProxies.startsWith(QLatin1String("PROXIES"))) << AProxies.toStdString();
    return identifiant;
  }
  // The number of method AMethode of service AService in the proxies line; -1 when absent.
  static int NumeroMethode(const QString& AProxies, const TGUID& AService, const QString& AMethode) {
    const QString tete = AService.VersTexte() + QLatin1Char('=');
    for (const QString& proxy : AProxies.split(u' ')) {
      if (!proxy.startsWith(tete, Qt::CaseInsensitive)) continue;
      const QStringList methodes = proxy.section(u':', 1).split(u',');
      return int(methodes.indexOf(AMethode));
    }
    return -1;
  }
  static bool Annonce(const QString& AProxies, const TGUID& AService) {
    return AProxies.contains(AService.VersTexte() + QLatin1Char('='), Qt::CaseInsensitive);
  }

  // A call of AService's method AMethode as the peer makes it; its answer line.
  QString Appeler(const QString& ANom, const QString& AListe, const TGUID& AService, int AMethode,
                  const QString& AParametres) {
    const QString envoi = Cmd(QStringLiteral("appeler %1 %2 %3 %4 %5")
                                  .arg(ANom, AListe, AService.VersTexte())
                                  .arg(AMethode)
                                  .arg(AParametres));
    EXPECT_EQ(envoi, QStringLiteral("OK"));
    return Cmd(QStringLiteral("resultat %1").arg(ANom));
  }
  static QString Texte(const QString& ATexte) {
    return QStringLiteral("s:") + QString::fromLatin1(QUrl::toPercentEncoding(ATexte));
  }
  static QString Login(const QString& AClair) {
    TypeLoginCrypte l;
    l.SetValeur(AClair);
    return QStringLiteral("x:") + Hex(QByteArray(reinterpret_cast<const char*>(l.FValeurCryptee), TypeLoginCrypte::Taille));
  }
  static QString MotDePasse(const TypeMotDePasseCrypte& AMotDePasse) {
    return QStringLiteral("x:") +
           Hex(QByteArray(reinterpret_cast<const char*>(AMotDePasse.FValeurCryptee), TypeMotDePasseCrypte::Taille));
  }
  // The parameters of IServiceUtilisateur.Creer for a standard user.
  static QString ParametresCreer(const QString& ALogin) {
    return QStringLiteral("%1 %2 %3 %4 x:%5")
        .arg(Texte(QStringLiteral("M.")), Texte(ALogin + QStringLiteral(" nom")), Texte(QStringLiteral("Jean")),
             Login(ALogin))
        .arg(int(GU_Standard), 2, 16, QLatin1Char('0'));
  }
  uint32_t NumeroParLogin(const QString& ALogin) {
    TXiUtilisateur* table = FBase->GetTableUtilisateur();
    for (uint32_t n : table->GetNumerosArticles()) {
      TypeUtilisateur u;
      table->Lire(n, u);
      if (u.LoginUtilisateur.GetValeur() == ALogin) return n;
    }
    return 0;
  }

  uint32_t FServeurDonnees = 0, FStandard = 0;
};

// The super user at a workstation finds the user base's services through the published-base
// service, fetches their proxies and creates a user with IServiceUtilisateur.Creer.
TEST_F(ServicesPairs, UnPosteDuSuperUtilisateurTrouveLesServicesEtCreeUnUtilisateur) {
  Loguer(QStringLiteral("spr"), QStringLiteral("SPR"), QStringLiteral("SPRSECRET"), GenreClient);
  QString proxies;
  const QString liste = ListeDesServices(QStringLiteral("spr"), proxies);
  EXPECT_EQ(liste, GetGestionNetBaseUtilisateurs()->GetNetBase()->GetListeProxiesLocale()->GetIdentifiantReseau().VersTexte());
  for (const TGUID& service : {IServiceUtilisateur::IID, IServiceProfilServeur::IID, IServiceGroupeUtilisateurs::IID,
                               IServiceAffectationUtilisateur::IID})
    EXPECT_TRUE(Annonce(proxies, service)) << service.VersTexte().toStdString();
  // The mask filters what is advertised: the proxy-management service is offered only to those
  // who ask for its own mask.
  EXPECT_FALSE(Annonce(proxies, IServiceGestionProxies::IID));
  QString gestion;
  ListeDesServices(QStringLiteral("spr"), gestion, TypesClientsGestionProxies);
  EXPECT_TRUE(Annonce(gestion, IServiceGestionProxies::IID));
  EXPECT_FALSE(Annonce(gestion, IServiceUtilisateur::IID));

  const int creer = NumeroMethode(proxies, IServiceUtilisateur::IID, QStringLiteral("Creer"));
  ASSERT_EQ(creer, 3) << proxies.toStdString();
  const QString reponse =
      Appeler(QStringLiteral("spr"), liste, IServiceUtilisateur::IID, creer, ParametresCreer(QStringLiteral("NOUVEAU")));
  ASSERT_TRUE(reponse.startsWith(QLatin1String("RESULTAT "))) << reponse.toStdString();
  const uint32_t numero = NumeroParLogin(QStringLiteral("NOUVEAU"));
  ASSERT_NE(numero, 0u);
  // The result is the new user's identifier, as the article parameter travels.
  EXPECT_EQ(reponse.mid(9), Hex(Entiers32({IdentUtilisateur(numero)})));
  TypeUtilisateur u;
  FBase->GetTableUtilisateur()->Lire(numero, u);
  EXPECT_EQ(u.Nom, QStringLiteral("NOUVEAU nom"));
}

// A data server reports that it loaded its planning through IServiceProfilServeur, found the same
// way: the profile is loaded and its host is the data server's machine.
TEST_F(ServicesPairs, UnServeurDeDonneesSignaleSonPlanning) {
  const int32_t connexion = Loguer(QStringLiteral("srv"), QStringLiteral("SRV"), QStringLiteral("SRVSECRET"), GenreServeur);
  QString proxies;
  const QString liste = ListeDesServices(QStringLiteral("srv"), proxies);
  const int methode = NumeroMethode(proxies, IServiceProfilServeur::IID, QStringLiteral("ModifierPlanningCharge"));
  ASSERT_EQ(methode, 8) << proxies.toStdString();
  const QString reponse = Appeler(QStringLiteral("srv"), liste, IServiceProfilServeur::IID, methode,
                                  QStringLiteral("c:%1 c:%2 x:01 %3").arg(IdentProfil()).arg(connexion).arg(Texte(QStringLiteral("machine-planning"))));
  ASSERT_TRUE(reponse.startsWith(QLatin1String("RESULTAT "))) << reponse.toStdString();
  TypeProfilServeur profil;
  FBase->GetTableProfilServeur()->Lire(FProfil, profil);
  EXPECT_TRUE(profil.Charge);
  EXPECT_EQ(profil.PosteHote, QStringLiteral("machine-planning"));
  TypeClientIP client;
  ASSERT_TRUE(FServeur->LireClient(connexion, client));
  EXPECT_EQ(client.IdentProfilServeur, IdentProfil());
}

// A plain user's workstation changes its own password, but the user service's own rule refuses it
// the creation of a user.
TEST_F(ServicesPairs, UnPosteDUtilisateurChangeSonMotDePasseMaisNeCreePersonne) {
  Loguer(QStringLiteral("std"), QStringLiteral("STD"), QStringLiteral("STDSECRET"), GenreClient);
  QString proxies;
  const QString liste = ListeDesServices(QStringLiteral("std"), proxies);
  const int modifier = NumeroMethode(proxies, IServiceUtilisateur::IID, QStringLiteral("ModifierMotDePasse"));
  ASSERT_EQ(modifier, 8) << proxies.toStdString();
  TypeMotDePasseCrypte nouveau;
  nouveau.SetValeur(u"NOUVEAUSTD");
  QString reponse = Appeler(QStringLiteral("std"), liste, IServiceUtilisateur::IID, modifier,
                            QStringLiteral("c:%1 %2").arg(IdentUtilisateur(FStandard)).arg(MotDePasse(nouveau)));
  ASSERT_TRUE(reponse.startsWith(QLatin1String("RESULTAT "))) << reponse.toStdString();
  TypeUtilisateur u;
  FBase->GetTableUtilisateur()->Lire(FStandard, u);
  EXPECT_TRUE(u.MotDePasse.MemeValeurQue(nouveau));

  // Not somebody else's.
  reponse = Appeler(QStringLiteral("std"), liste, IServiceUtilisateur::IID, modifier,
                    QStringLiteral("c:%1 %2").arg(IdentUtilisateur(FServeurDonnees)).arg(MotDePasse(nouveau)));
  EXPECT_EQ(reponse, QStringLiteral("EXCEPTION EEXCEPTIONSERIALISABLE ") + TexteModificationMotDePasseRefusee);

  const int creer = NumeroMethode(proxies, IServiceUtilisateur::IID, QStringLiteral("Creer"));
  reponse = Appeler(QStringLiteral("std"), liste, IServiceUtilisateur::IID, creer, ParametresCreer(QStringLiteral("INTRUS")));
  EXPECT_EQ(reponse, QStringLiteral("EXCEPTION EEXCEPTIONSERIALISABLE ") + TexteModificationBaseRefusee);
  EXPECT_EQ(NumeroParLogin(QStringLiteral("INTRUS")), 0u);
}

// A planning's host, on each number of connection loops: loading is for data servers; a connection
// that goes unloads every planning it loaded; a data server that comes back from its machine while
// its former connection still stands (and says nothing) gets its planning once that connection was
// checked and cut, and a second data server of that machine, while the first answers, does not.
class PlanningsPairs : public ServicesPairs, public ::testing::WithParamInterface<int> {
 protected:
  int NombreFilsReseau() const override { return GetParam(); }
  void PreparerUtilisateurs() override {
    ServicesPairs::PreparerUtilisateurs();
    TRef<ITransactionBase> t;
    FBase->CreerTransaction(false, t);
    TypeProfilServeur profil;
    FBase->GetTableProfilServeur()->RemplirParDefaut(&profil);
    profil.Nom = QStringLiteral("Second planning");
    profil.PortTcpEcoute = QStringLiteral("49402");
    FProfil2 = FBase->GetTableProfilServeur()->Creer(profil);
    t->Valider();
  }
  // SRV on a new connection as a peer of that kind (a client: STD on the planning); its number.
  int32_t Pair(const QString& ANom, int AGenre = GenreServeur) {
    const int32_t connexion = AGenre == GenreClient
                                  ? Loguer(ANom, QStringLiteral("STD"), QStringLiteral("STDSECRET"), GenreClient)
                                  : Loguer(ANom, QStringLiteral("SRV"), QStringLiteral("SRVSECRET"), AGenre);
    QString proxies;
    FListe = ListeDesServices(ANom, proxies);
    FCharger = NumeroMethode(proxies, IServiceProfilServeur::IID, QStringLiteral("ModifierPlanningCharge"));
    EXPECT_EQ(FCharger, 8);
    return connexion;
  }
  QString ParametresCharger(uint32_t AProfil, int32_t AConnexion, bool ACharge = true) const {
    return QStringLiteral("c:%1 c:%2 x:%3 %4")
        .arg(FBase->GetTableProfilServeur()->IdentParNumero(AProfil))
        .arg(AConnexion)
        .arg(ACharge ? QStringLiteral("01") : QStringLiteral("00"))
        .arg(Texte(QStringLiteral("machine-planning")));
  }
  // The peer loads (or unloads) the planning; the answer line.
  // The peer's command that sends the load call without waiting for its result.
  QString AppelCharger(const QString& ANom, uint32_t AProfil, int32_t AConnexion) const {
    return QStringLiteral("appeler %1 %2 %3 %4 %5")
        .arg(ANom, FListe, IServiceProfilServeur::IID.VersTexte())
        .arg(FCharger)
        .arg(ParametresCharger(AProfil, AConnexion));
  }
  QString Charger(const QString& ANom, uint32_t AProfil, int32_t AConnexion, bool ACharge = true) {
    return Appeler(ANom, FListe, IServiceProfilServeur::IID, FCharger, ParametresCharger(AProfil, AConnexion, ACharge));
  }
  TypeProfilServeur Profil(uint32_t AProfil) {
    TypeProfilServeur p;
    FBase->GetTableProfilServeur()->Lire(AProfil, p);
    return p;
  }
  uint16_t PortDe(int32_t AConnexion) {
    TypeClientIP client;
    return FServeur->LireClient(AConnexion, client) ? PortHoteDe(client.Adresse) : 0;
  }
  bool Present(int32_t AConnexion) {
    TypeClientIP client;
    return FServeur->LireClient(AConnexion, client);
  }

  uint32_t FProfil2 = 0;
  QString FListe;
  int FCharger = -1;
};
INSTANTIATE_TEST_SUITE_P(Boucles, PlanningsPairs, ::testing::Values(0, 2, 4),
                         [](const ::testing::TestParamInfo<int>& AInfo) {
                           return AInfo.param == 0 ? std::string("FilPrincipal") : std::to_string(AInfo.param) + "Fils";
                         });

TEST_P(PlanningsPairs, SeulUnServeurDeDonneesChargeUnPlanning) {
  const QString refus = QStringLiteral("EXCEPTION EEXCEPTIONSERIALISABLE ") + TexteChargementAutrePoste;
  for (const int genre : {GenreClient, GenreServeurHttp, GenreRelais}) {
    SCOPED_TRACE(genre);
    const QString nom = QStringLiteral("pair%1").arg(genre);
    const int32_t connexion = Pair(nom, genre);
    EXPECT_EQ(Charger(nom, FProfil, connexion), refus);
    EXPECT_FALSE(Profil(FProfil).Charge);
    EXPECT_TRUE(Profil(FProfil).PosteHote.isEmpty());
  }
  const int32_t srv = Pair(QStringLiteral("srv"));
  EXPECT_TRUE(Charger(QStringLiteral("srv"), FProfil, srv).startsWith(QLatin1String("RESULTAT ")));
  EXPECT_TRUE(Profil(FProfil).Charge);
  // Loaded, it stays refused to the others.
  EXPECT_EQ(Charger(QStringLiteral("pair3"), FProfil, 0), refus);
}

TEST_P(PlanningsPairs, LeDepartDUneConnexionDechargeTousSesPlannings) {
  const int32_t srv = Pair(QStringLiteral("srv"));
  ASSERT_TRUE(Charger(QStringLiteral("srv"), FProfil, srv).startsWith(QLatin1String("RESULTAT ")));
  ASSERT_TRUE(Charger(QStringLiteral("srv"), FProfil2, srv).startsWith(QLatin1String("RESULTAT ")));
  ASSERT_TRUE(Profil(FProfil).Charge && Profil(FProfil2).Charge);
  EXPECT_EQ(Cmd(QStringLiteral("fermer srv")), QStringLiteral("OK"));
  EXPECT_TRUE(Attendre([&] { return !Profil(FProfil).Charge && !Profil(FProfil2).Charge; }));
  EXPECT_FALSE(Present(srv));
}

TEST_P(PlanningsPairs, UnServeurRevenuReprendSonPlanningQuandLAncienneConnexionSeTait) {
  TJournalInstalle journal;
  FServeur->VerificationDetenteurs().SetDelaiReponse(300);
  const int32_t ancien = Pair(QStringLiteral("ancien"));
  ASSERT_TRUE(Charger(QStringLiteral("ancien"), FProfil, ancien).startsWith(QLatin1String("RESULTAT ")));
  // The machine lost its link: the former connection still stands here and says nothing. The data
  // server comes back on a new one and asks again: the answer comes once the former was cut.
  const int32_t revenu = Pair(QStringLiteral("revenu"));
  EXPECT_TRUE(Charger(QStringLiteral("revenu"), FProfil, revenu).startsWith(QLatin1String("RESULTAT ")));
  EXPECT_FALSE(Present(ancien));
  EXPECT_EQ(Cmd(QStringLiteral("fermeture ancien")), QStringLiteral("FERME"));
  const TypeProfilServeur p = Profil(FProfil);
  EXPECT_TRUE(p.Charge);
  EXPECT_EQ(p.AdresseHote.PortHote(), PortDe(revenu));
  EXPECT_EQ(journal.Journal->Compter(QStringLiteral("La connexion #%1, qui a chargé le planning").arg(ancien)), 1);
  // It holds it now: its own departure unloads it.
  EXPECT_EQ(Cmd(QStringLiteral("fermer revenu")), QStringLiteral("OK"));
  EXPECT_TRUE(Attendre([&] { return !Profil(FProfil).Charge; }));
}

TEST_P(PlanningsPairs, UnSecondServeurDuPosteHoteResteRefuseTantQueLePremierRepond) {
  // Only the answer decides here.
  FServeur->VerificationDetenteurs().SetDelaiReponse(120000);
  const int32_t premier = Pair(QStringLiteral("premier"));
  ASSERT_TRUE(Charger(QStringLiteral("premier"), FProfil, premier).startsWith(QLatin1String("RESULTAT ")));
  const int32_t second = Pair(QStringLiteral("second"));
  ASSERT_EQ(Cmd(AppelCharger(QStringLiteral("second"), FProfil, second)),
            QStringLiteral("OK"));
  // The first is asked, and answers.
  EXPECT_EQ(Cmd(QStringLiteral("repondre premier")), QStringLiteral("REPONDU TORDREINVOCATIONSERVICE"));
  EXPECT_EQ(Cmd(QStringLiteral("resultat second")),
            QStringLiteral("EXCEPTION EEXCEPTIONSERIALISABLE ") + TexteChargementAutrePoste);
  EXPECT_TRUE(Present(premier));
  EXPECT_EQ(Profil(FProfil).AdresseHote.PortHote(), PortDe(premier));
  // The second's later calls are served again (its order that waited ran first).
  EXPECT_TRUE(Charger(QStringLiteral("second"), FProfil2, second).startsWith(QLatin1String("RESULTAT ")));
  EXPECT_EQ(FServeur->VerificationDetenteurs().NombreOrdresEnAttente(), 0u);
}

// A holder that announced a long treatment may be silent for that long: it is not asked, and the
// other data server of its machine is refused at once.
TEST_P(PlanningsPairs, UnDetenteurEnTraitementLongNEstPasCoupe) {
  FServeur->VerificationDetenteurs().SetDelaiReponse(300);
  const int32_t premier = Pair(QStringLiteral("premier"));
  ASSERT_TRUE(Charger(QStringLiteral("premier"), FProfil, premier).startsWith(QLatin1String("RESULTAT ")));
  const QString etat = QStringLiteral("01") + QString(402 * 2, QLatin1Char('0'));
  ASSERT_TRUE(Cmd(QStringLiteral("envoyer premier C0001 %1 2 %2").arg(premier).arg(etat)).startsWith(QLatin1String("OK")));
  TypeClientIP client;
  ASSERT_TRUE(Attendre([&] { return FServeur->LireClient(premier, client) && client.TraitementLongEnCours; }));
  const int32_t second = Pair(QStringLiteral("second"));
  EXPECT_EQ(Charger(QStringLiteral("second"), FProfil, second),
            QStringLiteral("EXCEPTION EEXCEPTIONSERIALISABLE ") + TexteChargementAutrePoste);
  EXPECT_TRUE(Present(premier));
}

// A peer that goes on sending while its load waits is no data server waiting for its answer: past
// what may wait behind it, it is cut; the holder stays.
TEST_P(PlanningsPairs, UnPairQuiEnchaineSesOrdresPendantSonAttenteEstCoupe) {
  TJournalInstalle journal;
  FServeur->VerificationDetenteurs().SetDelaiReponse(120000);
  const int32_t premier = Pair(QStringLiteral("premier"));
  ASSERT_TRUE(Charger(QStringLiteral("premier"), FProfil, premier).startsWith(QLatin1String("RESULTAT ")));
  const int32_t second = Pair(QStringLiteral("second"));
  const QString appel = AppelCharger(QStringLiteral("second"), FProfil, second);
  for (size_t i = 0; i <= TVerificationDetenteurs::MaxOrdresEnAttenteParConnexion; ++i) ASSERT_EQ(Cmd(appel), QStringLiteral("OK"));
  EXPECT_EQ(Cmd(QStringLiteral("fermeture second")), QStringLiteral("FERME"));
  EXPECT_FALSE(Present(second));
  EXPECT_EQ(journal.Journal->Compter(QStringLiteral("La connexion #%1 a envoyé plus d'ordres").arg(second)), 1);
  EXPECT_TRUE(Present(premier));
  EXPECT_EQ(Profil(FProfil).AdresseHote.PortHote(), PortDe(premier));
  // Its orders that waited go with it, and so does the check of the holder, which nobody waits for
  // any more: the holder is not cut for nobody.
  EXPECT_TRUE(Attendre([&] { return FServeur->VerificationDetenteurs().NombreOrdresEnAttente() == 0; }));
  EXPECT_FALSE(FServeur->VerificationDetenteurs().EnVerification(premier));
}

// A peer from the holder's machine asks for the planning, then ends its sending side and keeps
// reading: its order's answer reaches it before the close, whether the holder stays silent (cut at
// its deadline, the load done) or answers (the load refused, the holder kept).
TEST_P(PlanningsPairs, UnPairQuiFinitSonEmissionRecoitLaReponseDeSonOrdreEnAttente) {
  for (const bool detenteurMuet : {true, false}) {
    SCOPED_TRACE(detenteurMuet ? "détenteur muet" : "détenteur qui répond");
    FServeur->VerificationDetenteurs().SetDelaiReponse(detenteurMuet ? 300 : 120000);
    const int32_t premier = Pair(QStringLiteral("premier"));
    ASSERT_TRUE(Charger(QStringLiteral("premier"), FProfil, premier).startsWith(QLatin1String("RESULTAT ")));
    const int32_t second = Pair(QStringLiteral("second"));
    ASSERT_EQ(Cmd(AppelCharger(QStringLiteral("second"), FProfil, second)),
              QStringLiteral("OK"));
    ASSERT_TRUE(Attendre([&] { return FServeur->VerificationDetenteurs().OrdresEnAttente(second) == 1; }));
    ASSERT_EQ(Cmd(QStringLiteral("finir second")), QStringLiteral("OK"));
    if (detenteurMuet) {
      EXPECT_TRUE(Cmd(QStringLiteral("resultat second")).startsWith(QLatin1String("RESULTAT ")));
      EXPECT_EQ(Cmd(QStringLiteral("fermeture premier")), QStringLiteral("FERME"));
    } else {
      EXPECT_EQ(Cmd(QStringLiteral("repondre premier")), QStringLiteral("REPONDU TORDREINVOCATIONSERVICE"));
      EXPECT_EQ(Cmd(QStringLiteral("resultat second")),
                QStringLiteral("EXCEPTION EEXCEPTIONSERIALISABLE ") + TexteChargementAutrePoste);
      EXPECT_TRUE(Present(premier));
    }
    EXPECT_EQ(Cmd(QStringLiteral("fermeture second")), QStringLiteral("FERME"));
    EXPECT_TRUE(Attendre([&] { return !Present(second); }));
    Cmd(QStringLiteral("fermer premier"));
    Cmd(QStringLiteral("fermer second"));
    ASSERT_TRUE(Attendre([&] { return !Present(premier) && !Profil(FProfil).Charge; }));
  }
}

// What may wait is shared: an order past its account's share (or past the total) is refused and
// told so in its turn, never cut; a data server's first order, coming back for its own planning
// from its machine, waits whatever the others hold, and gets its planning. The journal names the
// connection that holds most of the bound.
TEST_P(PlanningsPairs, UnOrdreQuiNePeutAttendreEstRefuseEtUnServeurRevenuPasseQuandMeme) {
  TJournalInstalle journal;
  TVerificationDetenteurs& verification = FServeur->VerificationDetenteurs();
  verification.SetDelaiReponse(120000);
  verification.SetMaxOctetsEnAttenteParCompte(20000);
  // SRV holds the first planning; another of its connections asks for it, and pads calls behind
  // (their annex data nobody reads): past its account's share, refused.
  const int32_t premier = Pair(QStringLiteral("premier"));
  ASSERT_TRUE(Charger(QStringLiteral("premier"), FProfil, premier).startsWith(QLatin1String("RESULTAT ")));
  const int32_t second = Pair(QStringLiteral("second"));
  const QString charger = AppelCharger(QStringLiteral("second"), FProfil, second);
  ASSERT_EQ(Cmd(charger), QStringLiteral("OK"));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Cmd(charger + QStringLiteral(" remplissage=9000")), QStringLiteral("OK"));
  ASSERT_TRUE(Attendre([&] { return verification.OrdresEnAttente(second) == 4; }));
  EXPECT_EQ(journal.Journal->Compter(
                QStringLiteral("refusé sur la connexion #%1 : les ordres en attente de son compte").arg(second)),
            1);
  EXPECT_EQ(journal.Journal->Compter(QStringLiteral("la connexion #%1 en tient le plus").arg(second)), 1);
  // The super user's data server held the second planning; its machine lost its link and it comes
  // back: its first order waits though the others fill the total, and once the former connection
  // was cut for its silence it gets its planning.
  const int32_t ancien = Loguer(QStringLiteral("ancien"), QStringLiteral("SPR"), QStringLiteral("SPRSECRET"), GenreServeur);
  ASSERT_TRUE(Charger(QStringLiteral("ancien"), FProfil2, ancien).startsWith(QLatin1String("RESULTAT ")));
  const int32_t revenu = Loguer(QStringLiteral("revenu"), QStringLiteral("SPR"), QStringLiteral("SPRSECRET"), GenreServeur);
  // What waits fills the total to one byte short.
  ASSERT_GE(verification.OctetsEnAttente(), 18000);
  verification.SetMaxOctetsEnAttenteTotal(verification.OctetsEnAttente() + 1);
  verification.SetDelaiReponse(300);
  ASSERT_EQ(Cmd(AppelCharger(QStringLiteral("revenu"), FProfil2, revenu)),
            QStringLiteral("OK"));
  EXPECT_TRUE(Cmd(QStringLiteral("resultat revenu")).startsWith(QLatin1String("RESULTAT ")));
  EXPECT_EQ(Cmd(QStringLiteral("fermeture ancien")), QStringLiteral("FERME"));
  EXPECT_TRUE(Present(revenu));
  EXPECT_EQ(Profil(FProfil2).AdresseHote.PortHote(), PortDe(revenu));
  // The first holder answers: the second gets its calls' answers in turn (its load refused as a load
  // from another connection, the padded calls that could wait as they run), the one past its share
  // refused as such; it is never cut.
  EXPECT_EQ(Cmd(QStringLiteral("repondre premier")), QStringLiteral("REPONDU TORDREINVOCATIONSERVICE"));
  EXPECT_EQ(Cmd(QStringLiteral("resultat second")), QStringLiteral("EXCEPTION EEXCEPTIONSERIALISABLE ") + TexteChargementAutrePoste);
  for (int i = 0; i < 2; ++i) {
    const QString r = Cmd(QStringLiteral("resultat second"));
    EXPECT_TRUE(r.startsWith(QLatin1String("EXCEPTION ")) && !r.contains(QStringLiteral("trop d'ordres"))) << r.toStdString();
  }
  const QString refus = Cmd(QStringLiteral("resultat second"));
  EXPECT_TRUE(refus.startsWith(QLatin1String("EXCEPTION ")) && refus.contains(QStringLiteral("trop d'ordres attendent déjà leur tour")))
      << refus.toStdString();
  EXPECT_TRUE(Present(second));
  EXPECT_TRUE(Present(premier));
  EXPECT_EQ(journal.Journal->Compter(QStringLiteral("a envoyé plus d'ordres")), 0);
}

// A connection's answers keep their order when its waiting order has to wait again: the holder it
// waited for goes, another connection of the machine takes the planning and is asked in its turn;
// the refusal that waited behind that order (past its account's share) waits behind it again, and
// is answered after it.
TEST_P(PlanningsPairs, UnRefusQuiAttendaitResteDerriereLOrdreQuiAttendDeNouveau) {
  TVerificationDetenteurs& verification = FServeur->VerificationDetenteurs();
  verification.SetDelaiReponse(120000);
  verification.SetMaxOctetsEnAttenteParCompte(32000);
  const int32_t premier = Pair(QStringLiteral("premier"));
  ASSERT_TRUE(Charger(QStringLiteral("premier"), FProfil, premier).startsWith(QLatin1String("RESULTAT ")));
  const auto charger = [&](const QString& ANom, int32_t AConnexion, int ARemplissage) {
    return Cmd(AppelCharger(ANom, FProfil, AConnexion) + QStringLiteral(" remplissage=%1").arg(ARemplissage));
  };
  // Both ask for the planning the first holds, each with padded calls behind: the third's last one
  // is past the account's share.
  const int32_t second = Pair(QStringLiteral("second"));
  const int32_t troisieme = Pair(QStringLiteral("troisieme"));
  for (const auto& pair : {std::pair{QStringLiteral("second"), second}, std::pair{QStringLiteral("troisieme"), troisieme}}) {
    const QString& nom = pair.first;
    const int32_t connexion = pair.second;
    ASSERT_EQ(charger(nom, connexion, 0), QStringLiteral("OK"));
    for (int i = 0; i < 2; ++i) ASSERT_EQ(charger(nom, connexion, 9000), QStringLiteral("OK"));
    ASSERT_TRUE(Attendre([&] { return verification.OrdresEnAttente(connexion) == 3; }));
  }
  // The holder goes: the second takes the planning, and is asked when the third's load runs again.
  // (A padded call is answered as a call the server cannot read.)
  const auto illisible = [](const QString& AReponse) {
    return AReponse.startsWith(QLatin1String("EXCEPTION ")) && !AReponse.contains(QStringLiteral("trop d'ordres"));
  };
  EXPECT_EQ(Cmd(QStringLiteral("fermer premier")), QStringLiteral("OK"));
  EXPECT_TRUE(Cmd(QStringLiteral("resultat second")).startsWith(QLatin1String("RESULTAT ")));
  for (int i = 0; i < 2; ++i) {
    const QString r = Cmd(QStringLiteral("resultat second"));
    EXPECT_TRUE(illisible(r)) << r.toStdString();
  }
  EXPECT_EQ(Cmd(QStringLiteral("repondre second")), QStringLiteral("REPONDU TORDREINVOCATIONSERVICE"));
  // The third's answers, in the order of its calls.
  EXPECT_EQ(Cmd(QStringLiteral("resultat troisieme")),
            QStringLiteral("EXCEPTION EEXCEPTIONSERIALISABLE ") + TexteChargementAutrePoste);
  const QString rembourre = Cmd(QStringLiteral("resultat troisieme"));
  EXPECT_TRUE(illisible(rembourre)) << rembourre.toStdString();
  const QString refus = Cmd(QStringLiteral("resultat troisieme"));
  EXPECT_TRUE(refus.contains(QStringLiteral("trop d'ordres attendent déjà leur tour"))) << refus.toStdString();
  EXPECT_EQ(verification.NombreOrdresEnAttente(), 0u);
  EXPECT_TRUE(Present(second) && Present(troisieme));
}

// The base's stop withdraws its published-base service; the list keeps its proxy-management
// service.
TEST_F(ServicesPairs, LArretDeLaBaseRetireLeServiceDeLaBasePubliee) {
  TListeProxiesServicesInvocables* liste = FInterlocuteur8->GetListeProxiesParDefaut();
  ASSERT_NE(liste, nullptr);
  ASSERT_TRUE(liste->ProxyRecense(IServiceBasePubliee::IID));
  ArreterBaseUtilisateurs();
  FBaseDemarree = false;
  EXPECT_FALSE(liste->ProxyRecense(IServiceBasePubliee::IID));
  EXPECT_TRUE(liste->ProxyRecense(IServiceGestionProxies::IID));
  EXPECT_FALSE(GetGestionNetBaseUtilisateurs());
}

}  // namespace
