// The base-loading and user-base commands, sent from bytes as a peer sends them: the whole base and
// the file only for server kinds of peer, the loading reports only for the sender's own connection
// or those an intermediary carries and only to the component registered under IServeur, the
// fetched base loaded only on the requesting side.

#include "aide_gestionnaire_utilisateurs.h"
#include "autorisation_utilisateur_actif.h"
#include "commandes_utilisateurs.h"

#include "dictionnaire_extensions.h"
#include "disque_plein_essai.h"
#include "interlocuteur.h"
#include "journaux_essai.h"
#include "reception_ordres.h"
#include "tables_utilisateurs.h"
#include "transaction_base.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The server component's side, registered under IServeur, recording what it is told.
class ServeurEssai : public TObjetInterfacable, public IServeur, public IServeurChargementBases {
  ORB_INTERFACES(TObjetInterfacable, IServeur, IServeurChargementBases)
 public:
  ServeurEssai() : TObjetInterfacable(true) {}
  void DemanderBase(uint32_t AIdentConnexion, uint8_t AEtat, const QString& ANomBase) override {
    Appels.push_back(QStringLiteral("%1/%2/%3").arg(AIdentConnexion).arg(AEtat).arg(ANomBase));
  }
  bool ConnexionPortee(uint32_t AIntermediaire, uint32_t AConnexion) override {
    return AIntermediaire == 20 && AConnexion == 21;
  }
  std::vector<QString> Appels;

 protected:
  ~ServeurEssai() override = default;
};

// A server component that does not serve the loading operations.
class ServeurSansChargement : public TObjetInterfacable, public IServeur {
  ORB_INTERFACES(TObjetInterfacable, IServeur)
 public:
  ServeurSansChargement() : TObjetInterfacable(true) {}

 protected:
  ~ServeurSansChargement() override = default;
};

// A peer reached without network: a synchronous order is received by RecevoirOrdre as the
// controller would receive it from a peer of kind TypeClient on connection Connexion.
class InterlocuteurBoucle : public TInterlocuteur, public IComportementSynchrone {
  ORB_INTERFACES(TInterlocuteur, IComportementSynchrone)
 public:
  InterlocuteurBoucle() : TInterlocuteur(3, nullptr) {}
  void ExecuterOrdre(TOrdreReseau* AOrdre, uint8_t, TRef<IResultat>& AResultat) override {
    const TReceptionOrdre reception = RecevoirOrdre(EcrireRequeteOrdre(AOrdre), TypeClient, nullptr, Connexion);
    Erreur = reception.Erreur;
    LireReponseOrdre(reception.Reponse, AOrdre, AResultat);
  }
  uint32_t TypeClient = MasqueGenreProcessUtilisateurs(GP_Serveur);
  uint32_t Connexion = 42;
  QString Erreur;
};

const TDescripteurClasse* const Commandes[] = {
    &TCommandeRecupererBaseUtilisateurs::DescripteurClasse, &TCommandeFichierProfils::DescripteurClasse,
    &TCommandeModificationChargementBase::DescripteurClasse, &TCommandeSignalerDechargementBase::DescripteurClasse};

class CommandesUtilisateurs : public EnvironnementBaseUtilisateurs {
 protected:
  void SetUp() override {
    EnvironnementBaseUtilisateurs::SetUp();
    FGestion = NouveauGestionnaire();
    FGestion->Instancier();
    ASSERT_TRUE(FGestion->Ouvrir(true));
    TSingletonDictionnaireExtensions::AjouterExtension(
        {IGestionBaseUtilisateurs::IID, IGestionNetBaseUtilisateurs::IID}, TRef<IInterface>(FGestion.get()));
    // The allow-list lets every kind in: what is checked here is the commands' own rule.
    for (const TDescripteurClasse* c : Commandes) TOrdresAutorises::Autoriser(c, TousTypesClients);
    FBoucle = Creer<InterlocuteurBoucle>();
  }
  void TearDown() override {
    for (const TDescripteurClasse* c : Commandes) TOrdresAutorises::Retirer(c);
    TSingletonDictionnaireExtensions::SupprimerExtension(IServeur::IID);
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionBaseUtilisateurs::IID);
    FGestion = nullptr;
    FBoucle = nullptr;
    EnvironnementBaseUtilisateurs::TearDown();
  }
  // The super user as the acting user (made first when the fresh base has none): what the server
  // sets for a trusted server's orders.
  TypeUtilisateurActif ActeurSuper() {
    TXiUtilisateur* utilisateurs = FGestion->GetBaseXi()->GetTableUtilisateur();
    if (utilisateurs->NumeroSuperUtilisateur() == 0) {
      TypeUtilisateur u;
      utilisateurs->RemplirParDefaut(&u);
      u.LoginUtilisateur.SetValeur(u"SPR");
      u.Nom = QStringLiteral("Superviseur");
      u.GenreUtilisateur = GU_SuperUtilisateur;
      utilisateurs->SetNumeroSuperUtilisateur(utilisateurs->Creer(&u));
    }
    return TPorteeUtilisateurActif::SuperUtilisateur(utilisateurs);
  }
  void InstallerServeur() {
    FServeur = Creer<ServeurEssai>();
    TSingletonDictionnaireExtensions::AjouterExtension(IServeur::IID,
                                                       TRef<IInterface>(static_cast<IServeur*>(FServeur.get())));
  }
  // Runs the command synchronously through the loop; the refusal's text, empty when it ran.
  QString Executer(TOrdreReseau* ACommande) {
    TRef<IResultat> resultat;
    try {
      ACommande->Executer(TComportementSynchrone::Classe(), 0, resultat);
    } catch (const Exception& e) {
      return e.Message();
    }
    return resultat && resultat->EstErreur() ? resultat->GetMessage() : QString();
  }

  TRef<IGestionNetBaseUtilisateurs> FGestion;
  TRef<InterlocuteurBoucle> FBoucle;
  TRef<ServeurEssai> FServeur;
};

TEST_F(CommandesUtilisateurs, BaseEtFichierPourLesServeursSeulement) {
  struct Cas {
    TypeGenreProcess Genre;
    bool Accepte;
  };
  const Cas cas[] = {{GP_Inconnu, false}, {GP_Controleur, false}, {GP_Client, false},
                     {GP_Serveur, true},  {GP_ServeurHttp, true}, {GP_Relais, true}, {GP_ServiceWeb, true}};
  // The server runs a trusted server's orders as the super user.
  TPorteeUtilisateurActif super(ActeurSuper());
  // A file without journal goes as it is, but for the header's name fill, where the file keeps its
  // journal's record: a peer gets the format's zero bytes there.
  QByteArray fichier = Lire(FGestion->GetNetBase()->GetNomFichier());
  ASSERT_GT(fichier.size(), 276);
  ASSERT_NE(fichier.mid(5 + uint8_t(fichier.at(4)), 260 - 5 - uint8_t(fichier.at(4))),
            QByteArray(260 - 5 - uint8_t(fichier.at(4)), '\0'));
  fichier.replace(5 + uint8_t(fichier.at(4)), 260 - 5 - uint8_t(fichier.at(4)), QByteArray(260 - 5 - uint8_t(fichier.at(4)), '\0'));
  // The super user made above was committed: its "CMD" section goes, the file's closing section
  // after it (a check of this program's own) does not.
  const QByteArray cloture("\x03\x00\x00\x00" "VAL" "\x18\x00\x00\x00", 11);
  for (qsizetype p = fichier.indexOf(cloture); p >= 0; p = fichier.indexOf(cloture, p)) fichier.remove(p, 11 + 24);
  for (const Cas& c : cas) {
    SCOPED_TRACE(int(c.Genre));
    FBoucle->TypeClient = MasqueGenreProcessUtilisateurs(c.Genre);

    auto base = CreerOrdre<TCommandeRecupererBaseUtilisateurs>(FBoucle.get(), true);
    const QString erreurBase = Executer(base.get());
    auto profils = CreerOrdre<TCommandeFichierProfils>(FBoucle.get());
    const QString erreurFichier = Executer(profils.get());
    if (!c.Accepte) {
      EXPECT_TRUE(erreurBase.contains(QStringLiteral("n'est pas autorisée"))) << erreurBase.toStdString();
      EXPECT_TRUE(erreurFichier.contains(QStringLiteral("n'est pas autorisée"))) << erreurFichier.toStdString();
      EXPECT_TRUE(!base->AFlux() || base->Flux()->size() == 0);
      EXPECT_TRUE(!profils->AFlux() || profils->Flux()->size() == 0);
      continue;
    }
    EXPECT_TRUE(erreurBase.isEmpty()) << erreurBase.toStdString();
    EXPECT_TRUE(base->TablesNommeesSeulement());
    EXPECT_GT(base->Flux()->size(), 0);
    EXPECT_EQ(base->Flux()->pos(), 0);
    EXPECT_TRUE(erreurFichier.isEmpty()) << erreurFichier.toStdString();
    EXPECT_EQ(profils->NomFichier(), QStringLiteral("ZevUdaOb2012.profils"));
    EXPECT_EQ(profils->Flux()->data(), fichier);
    EXPECT_EQ(profils->Flux()->pos(), 0);
  }
  EXPECT_TRUE(Journalise(QStringLiteral("TCommandeFichierProfils envoyée à la connexion 42")));
}

// Each whole base or file handed to a trusted server is a line of the security category at the
// information priority: a data server's ordinary work, not an anomaly among the real ones.
TEST_F(CommandesUtilisateurs, EnvoisJournalisesEnInformationsDeSecurite) {
  class TJournauxEnvois : public TJournauxEssaiVides {
   public:
    QStringList Lignes;
    void AjouterEvenement(const QString& ACategorie, const QString& APriorite, const QString& AInfos, const QString&,
                          uint32_t) override {
      Lignes << ACategorie + u'|' + APriorite + u'|' + AInfos;
    }

   protected:
    ~TJournauxEnvois() override = default;
  };
  TRef<TJournauxEnvois> journaux(Creer<TJournauxEnvois>());
  TSingletonDictionnaireExtensions::AjouterExtension(IJournauxEvenements::IID,
                                                     TRef<IInterface>(static_cast<IJournauxEvenements*>(journaux.get())));
  TPorteeUtilisateurActif super(ActeurSuper());
  FBoucle->TypeClient = MasqueGenreProcessUtilisateurs(GP_Serveur);
  auto base = CreerOrdre<TCommandeRecupererBaseUtilisateurs>(FBoucle.get(), false);
  EXPECT_TRUE(Executer(base.get()).isEmpty());
  auto profils = CreerOrdre<TCommandeFichierProfils>(FBoucle.get());
  EXPECT_TRUE(Executer(profils.get()).isEmpty());
  // A refused request hands nothing over and says nothing of an envoy.
  FBoucle->TypeClient = MasqueGenreProcessUtilisateurs(GP_Client);
  auto refusee = CreerOrdre<TCommandeFichierProfils>(FBoucle.get());
  EXPECT_FALSE(Executer(refusee.get()).isEmpty());
  TSingletonDictionnaireExtensions::SupprimerExtension(IJournauxEvenements::IID);

  const QString type = QStringLiteral("%1").arg(MasqueGenreProcessUtilisateurs(GP_Serveur), 8, 16, QLatin1Char('0'));
  const QStringList attendues = {
      QStringLiteral("Sécurité|Informations|TCommandeRecupererBaseUtilisateurs envoyée à la connexion 42 "
                     "(type de correspondant %1)").arg(type),
      QStringLiteral("Sécurité|Informations|TCommandeFichierProfils envoyée à la connexion 42 "
                     "(type de correspondant %1)").arg(type)};
  QStringList envois;
  for (const QString& l : journaux->Lignes)
    if (l.contains(QStringLiteral("envoyée"))) envois << l;
  EXPECT_EQ(envois, attendues);
  for (const QString& l : journaux->Lignes) EXPECT_FALSE(l.contains(QStringLiteral("|Anomalie|"))) << l.toStdString();
}

// A server kind whose acting user is not trusted (nobody, the guest, a user who administers
// nothing) gets the refusal, not the base nor the file.
TEST_F(CommandesUtilisateurs, BaseEtFichierRefusesSousUnUtilisateurSansConfiance) {
  TXiUtilisateur* utilisateurs = FGestion->GetBaseXi()->GetTableUtilisateur();
  TypeUtilisateur u;
  utilisateurs->RemplirParDefaut(&u);
  u.LoginUtilisateur.SetValeur(u"SIMPLE");
  u.Nom = QStringLiteral("Simple");
  const uint32_t simple = utilisateurs->Creer(&u);
  ASSERT_NE(simple, 0u);
  ASSERT_TRUE(utilisateurs->EstAdminPotentiel(simple));
  const TypeUtilisateurActif acteurs[] = {
      TypeUtilisateurActif{},
      TypeUtilisateurActif{AutoriseModif, 0, utilisateurs->IdentParNumero(utilisateurs->NumeroInvite()), 0},
      TypeUtilisateurActif{AutoriseModif, 0, utilisateurs->IdentParNumero(simple), 0},
      // An identity from outside the users table.
      TypeUtilisateurActif{AutoriseModif, 1, ActeurSuper().IdentUtilisateur, 7}};
  int i = 0;
  for (const TypeUtilisateurActif& acteur : acteurs) {
    SCOPED_TRACE(i++);
    TPorteeUtilisateurActif portee(acteur);
    FBoucle->TypeClient = MasqueGenreProcessUtilisateurs(GP_ServeurHttp);
    auto base = CreerOrdre<TCommandeRecupererBaseUtilisateurs>(FBoucle.get(), false);
    const QString erreurBase = Executer(base.get());
    EXPECT_TRUE(erreurBase.contains(QStringLiteral("n'est pas autorisée"))) << erreurBase.toStdString();
    EXPECT_TRUE(!base->AFlux() || base->Flux()->size() == 0);
    auto profils = CreerOrdre<TCommandeFichierProfils>(FBoucle.get());
    const QString erreurFichier = Executer(profils.get());
    EXPECT_TRUE(erreurFichier.contains(QStringLiteral("n'est pas autorisée"))) << erreurFichier.toStdString();
    EXPECT_TRUE(!profils->AFlux() || profils->Flux()->size() == 0);
  }
  // The rule itself, on the users: only the super user and the administration group's members.
  EXPECT_TRUE(EstUtilisateurDeConfiance(nullptr, 0, ActeurSuper().IdentUtilisateur));
  EXPECT_FALSE(EstUtilisateurDeConfiance(nullptr, 0, utilisateurs->IdentParNumero(simple)));
  EXPECT_FALSE(EstUtilisateurDeConfiance(nullptr, 0, utilisateurs->IdentParNumero(utilisateurs->NumeroInvite())));
  EXPECT_FALSE(EstUtilisateurDeConfiance(nullptr, 0, 0));
  const uint32_t profil = CreerProfil(FGestion->GetBaseXi(), QStringLiteral("Planning"), QStringLiteral("49400"));
  TXiAffectationUtilisateur* affectations = FGestion->GetBaseXi()->GetTableAffectationUtilisateur();
  TXiGroupeUtilisateurs* groupes = FGestion->GetBaseXi()->GetTableGroupeUtilisateurs();
  if (groupes->NumeroGroupeAdministration() == 0) {
    TypeGroupeUtilisateurs g;
    groupes->RemplirParDefaut(&g);
    g.Nom = QStringLiteral("Administration");
    g.Autorisations = GA_Admin;
    groupes->SetNumeroGroupeAdministration(groupes->Creer(&g));
  }
  // A group of administrators other than the administration group is not enough.
  TypeGroupeUtilisateurs autre;
  groupes->RemplirParDefaut(&autre);
  autre.Nom = QStringLiteral("Autres administrateurs");
  autre.Autorisations = GA_Admin;
  const uint32_t autreGroupe = groupes->Creer(&autre);
  TypeAffectationUtilisateur a;
  affectations->RemplirParDefaut(&a);
  a.NumeroProfilServeur = profil;
  a.NumeroUtilisateur = simple;
  a.NumeroGroupeUtilisateurs = autreGroupe;
  const uint32_t affectation = affectations->Creer(&a);
  ASSERT_NE(affectation, 0u);
  EXPECT_FALSE(EstUtilisateurDeConfiance(nullptr, 0, utilisateurs->IdentParNumero(simple)));
  affectations->Lire(affectation, a);
  a.NumeroGroupeUtilisateurs = groupes->NumeroGroupeAdministration();
  affectations->Modifier(affectation, &a);
  EXPECT_TRUE(EstUtilisateurDeConfiance(nullptr, 0, utilisateurs->IdentParNumero(simple)));
  EXPECT_FALSE(EstPairDeConfiance(nullptr, MasqueGenreProcessUtilisateurs(GP_Client), 0,
                                  utilisateurs->IdentParNumero(simple)));
  EXPECT_TRUE(EstPairDeConfiance(nullptr, MasqueGenreProcessUtilisateurs(GP_ServiceWeb), 0,
                                 utilisateurs->IdentParNumero(simple)));
}

TEST_F(CommandesUtilisateurs, FichierIndisponible) {
  TPorteeUtilisateurActif super(ActeurSuper());
  FGestion->Fermer();
  auto profils = CreerOrdre<TCommandeFichierProfils>(FBoucle.get());
  EXPECT_EQ(Executer(profils.get()), QStringLiteral("Profil pas dispo"));
}

// The base file deleted under the running base and the disk full: the base cannot be written back,
// and stops writing. Neither the file nor the whole base goes to a peer, answered with the reason,
// never as done with an empty or uncommitted base.
TEST_F(CommandesUtilisateurs, BaseDisparueNonReecriteNiEnvoyee) {
  TPorteeUtilisateurActif super(ActeurSuper());
  QStringList arrets;
  DefinirArretStockage([&](const QString& ARaison) { arrets << ARaison; });
  {
    TDisquePleinEssai disque;
    disque.Remplir();
    ASSERT_EQ(::unlink(QFile::encodeName(FGestion->GetNetBase()->GetNomFichier()).constData()), 0);
    EXPECT_FALSE(FGestion->GetNetBase()->ReecrireSiFichierDisparu());
  }
  ASSERT_EQ(arrets.size(), 1);
  FBoucle->TypeClient = MasqueGenreProcessUtilisateurs(GP_Serveur);
  for (const bool nommees : {true, false}) {
    auto base = CreerOrdre<TCommandeRecupererBaseUtilisateurs>(FBoucle.get(), nommees);
    EXPECT_FALSE(Executer(base.get()).isEmpty());
    EXPECT_TRUE(!base->AFlux() || base->Flux()->size() == 0);
  }
  auto profils = CreerOrdre<TCommandeFichierProfils>(FBoucle.get());
  EXPECT_EQ(Executer(profils.get()), QStringLiteral("Profil pas dispo"));
  EXPECT_TRUE(!profils->AFlux() || profils->Flux()->size() == 0);
  EXPECT_TRUE(profils->NomFichier().isEmpty());
  DefinirArretStockage(nullptr);
}

// A file that cannot be read whole from its start is never sent as a short copy.
TEST_F(CommandesUtilisateurs, FichierIllisibleNonEnvoye) {
  TPorteeUtilisateurActif super(ActeurSuper());
  TStream* fichier = FGestion->GetFluxFichier();
  ASSERT_NE(fichier, nullptr);
  fichier->close();
  auto profils = CreerOrdre<TCommandeFichierProfils>(FBoucle.get());
  EXPECT_EQ(Executer(profils.get()), QStringLiteral("Profil pas dispo"));
  EXPECT_TRUE(!profils->AFlux() || profils->Flux()->size() == 0);
}

TEST_F(CommandesUtilisateurs, NomSansDossier) {
  EXPECT_EQ(TCommandeFichierProfils::NomSansDossier(QStringLiteral("C:\\Ob\\ZevUdaOb2012.profils")),
            QStringLiteral("ZevUdaOb2012.profils"));
  EXPECT_EQ(TCommandeFichierProfils::NomSansDossier(QStringLiteral("C:x.profils")), QStringLiteral("x.profils"));
  EXPECT_EQ(TCommandeFichierProfils::NomSansDossier(QStringLiteral("/var/lib/a.profils")), QStringLiteral("a.profils"));
  EXPECT_EQ(TCommandeFichierProfils::NomSansDossier(QStringLiteral("seul")), QStringLiteral("seul"));
}

TEST_F(CommandesUtilisateurs, ChargementDeBaseParConnexion) {
  // Without a server component nothing happens.
  auto sans = CreerOrdre<TCommandeSignalerDechargementBase>(FBoucle.get());
  EXPECT_TRUE(Executer(sans.get()).isEmpty());

  InstallerServeur();
  struct Cas {
    const char* Nom;
    TypeGenreProcess Genre;
    uint32_t Emetteur;
    uint32_t Connexion;
    bool Accepte;
  };
  const Cas cas[] = {{"sa propre connexion", GP_Serveur, 42, 42, true},
                     {"une autre connexion", GP_Serveur, 42, 43, false},
                     {"un client", GP_Client, 42, 42, false},
                     {"relais, connexion portée", GP_Relais, 20, 21, true},
                     {"relais, connexion non portée", GP_Relais, 20, 22, false}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    FServeur->Appels.clear();
    FBoucle->TypeClient = MasqueGenreProcessUtilisateurs(c.Genre);
    FBoucle->Connexion = c.Emetteur;
    auto commande =
        CreerOrdre<TCommandeModificationChargementBase>(FBoucle.get(), c.Connexion, QStringLiteral("Base A"), uint8_t(3));
    const QString erreur = Executer(commande.get());
    EXPECT_EQ(erreur.isEmpty(), c.Accepte) << erreur.toStdString();
    EXPECT_EQ(FServeur->Appels,
              c.Accepte ? std::vector<QString>{QStringLiteral("%1/3/Base A").arg(c.Connexion)} : std::vector<QString>{});
  }

  FServeur->Appels.clear();
  FBoucle->TypeClient = MasqueGenreProcessUtilisateurs(GP_Serveur);
  FBoucle->Connexion = 42;
  auto dechargement = CreerOrdre<TCommandeSignalerDechargementBase>(FBoucle.get());
  EXPECT_TRUE(Executer(dechargement.get()).isEmpty());
  EXPECT_EQ(FServeur->Appels, std::vector<QString>{QStringLiteral("42/0/")});
}

// The component registered under IServeur must serve the loading operations: the commands fail
// rather than succeed without telling anybody.
TEST_F(CommandesUtilisateurs, ServeurSansChargementRefuse) {
  TSingletonDictionnaireExtensions::AjouterExtension(
      IServeur::IID, TRef<IInterface>(static_cast<IServeur*>(Creer<ServeurSansChargement>())));
  const QString attendu = QStringLiteral("Le composant serveur ne gère pas le chargement des bases");
  auto dechargement = CreerOrdre<TCommandeSignalerDechargementBase>(FBoucle.get());
  EXPECT_TRUE(Executer(dechargement.get()).contains(attendu));
  auto chargement = CreerOrdre<TCommandeModificationChargementBase>(FBoucle.get(), 42u, QStringLiteral("B"), uint8_t(1));
  EXPECT_TRUE(Executer(chargement.get()).contains(attendu));
}

TEST_F(CommandesUtilisateurs, EtatDeChargementGardeLOctetBas) {
  InstallerServeur();
  auto commande = CreerOrdre<TCommandeModificationChargementBase>(FBoucle.get(), 42u, QStringLiteral("B"), uint8_t(1));
  QByteArray requete = EcrireRequeteOrdre(commande.get());
  // EtatChargement is the last 32 bits: 0x00000201 keeps 1.
  requete[requete.size() - 3] = 2;
  const TReceptionOrdre r = RecevoirOrdre(requete, MasqueGenreProcessUtilisateurs(GP_Serveur), nullptr, 42);
  EXPECT_TRUE(r.Execute) << r.Erreur.toStdString();
  EXPECT_EQ(FServeur->Appels, std::vector<QString>{QStringLiteral("42/1/B")});
}

TEST_F(CommandesUtilisateurs, LaBaseRecueNeSeChargeQueChezLeDemandeur) {
  // A request read by the controller never loads its (empty) stream.
  auto demande = CreerOrdre<TCommandeRecupererBaseUtilisateurs>(FBoucle.get(), false);
  EXPECT_THROW(demande->ChargerBaseRecue(), EExceptionCommandeUtilisateursRefusee);
  const int profils = FGestion->GetBaseXi()->GetTableProfilServeur()->NombreArticles();
  CreerProfil(FGestion->GetBaseXi(), QStringLiteral("Planning"), QStringLiteral("49400"));
  TPorteeUtilisateurActif super(ActeurSuper());
  // The round trip: the answer's stream goes back into the base, which stays the same.
  TCommandeRecupererBaseUtilisateurs::RecupererBase(FBoucle.get(), false);
  EXPECT_EQ(FGestion->GetBaseXi()->GetTableProfilServeur()->NombreArticles(), profils + 1);
  EXPECT_TRUE(ProfilExiste(FGestion->GetBaseXi(), QStringLiteral("Planning")));
}

TEST(CommandesUtilisateursMarque, TelechargementsChiffres) {
  auto base = CreerOrdre<TCommandeRecupererBaseUtilisateurs>();
  auto fichier = CreerOrdre<TCommandeFichierProfils>();
  auto chargement = CreerOrdre<TCommandeModificationChargementBase>();
  EXPECT_TRUE(ConnexionChiffreeRequise(base.get()));
  EXPECT_TRUE(ConnexionChiffreeRequise(fichier.get()));
  EXPECT_FALSE(ConnexionChiffreeRequise(chargement.get()));
}

}  // namespace
