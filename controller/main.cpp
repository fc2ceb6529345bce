// The controller program: it starts, runs its message loop with the idle-time services (headless),
// stops in order on SIGTERM or SIGINT, and refuses a second copy on the same machine. Its product
// start opens the user base "ZevUdaOb2012.profils" in the data folder ($ORB_DOSSIER_DONNEES, else
// the program's folder when writable), creating it with its initial articles when missing, and
// registers the connected-user service; a base that cannot be opened, or that has no super user or
// no administration group, stops the start with a failure status and a journal entry. The network
// server (its broadcast interlocutors 2, 8 and 4 first, since the base publishes its services on
// interlocutor 8) is made before the base and started after it, UDP first, with the ports and the
// UDP option of the connection settings and the security settings applied before anything
// listens. At stop the server stops first, then the base is closed without writing.

#include <sys/resource.h>

#include "application_ob.h"
#include "application_qt.h"
#include "articles_initiaux.h"
#include "chaines_controleur.h"
#include "dictionnaire_extensions.h"
#include "distributeur_evenements.h"
#include "exceptions.h"
#include "gestionnaire_utilisateurs.h"
#include "hooks_traduction.h"
#include "information_application.h"
#include "interlocuteur.h"
#include "interlocuteurs_reseau.h"
#include "initialisation_application.h"
#include "journal_application.h"
#include "module_fondation.h"
#include "ordres_services.h"
#include "parametres_processus.h"
#include "parametres_securite.h"
#include "persistance_parametres.h"
#include "profils_messagerie.h"
#include "proxies_services.h"
#include "registre.h"
#include "serveur_controleur.h"
#include "services_controleur.h"
#include "services_partages.h"
#include "traduction.h"
#include "utilisateur_connecte.h"

namespace {

// The product code the controller announces and accepts from its peers.
const QString CodeProduitControleur = QStringLiteral("Ob");

class TApplicationControleur : public TApplicationOb {
 public:
  QString NomClasse() const override { return QStringLiteral("TApplicationControleur"); }
  QString GetNomCommercial() override { return LireChaine(ApplicationOb_RS_NomCommercialControleur); }

  void DeclarerServiceNT() override {
    SetIdentifiantServiceNT(QStringLiteral("CTRLOb100Service"));
    SetTitreServiceNT(QStringLiteral("Ctrl Ob100"));
    SetDescriptionServiceNT(LireChaine(ApplicationControleur_RS_ServiceDescription));
    SetNomGroupeServiceNT(QStringLiteral("ORBALIS"));
  }

  TRef<IInformationApplication> CreerInformationApplication() override {
    return TRef<IInformationApplication>(Creer<TInformationApplication>(
        TypeVersion{10, 0, 5, 3}, LireChaine(ApplicationOb_RS_NomCommercialControleur), QStringLiteral("ORBALIS"),
        QStringLiteral("CONTROLEUR"), CodeProduitControleur));
  }

  void Demarrer() override {
    TApplicationOb::Demarrer();
    qInfo("%s", qUtf8Printable(LireChaine(ApplicationControleur_RS_Lancement)));
    JournaliserEvenementApplication(LireChaine(PrioriteInfo), LireChaine(ApplicationControleur_RS_Lancement));
    try {
      VerifierLancementUnique(!EstLanceCommeServiceNT(), QStringLiteral("Contrôleur Ob"), 1);
    } catch (const Exception& e) {
      // The service shows nothing, but its refusal is written to the journal.
      const QString raison = e.Message().isEmpty() ? LireChaine(ApplicationCommuneVelmora_RS_LancementUnique) : e.Message();
      if (e.Message().isEmpty()) qWarning("%s", qUtf8Printable(raison));
      JournaliserErreurApplication(raison);
      throw;
    }
    DemarrerProduit();
    // Only a copy that holds the guard says that it started.
    EvenementDemarrage().Add(this, &TApplicationControleur::SurDemarrage);
  }

  void Terminer() override {
    if (CompteurInitialisation() == 1) {
      EvenementDemarrage().Remove(this, &TApplicationControleur::SurDemarrage);
      qInfo("%s", qUtf8Printable(LireChaine(ApplicationControleur_RS_Arret)));
      JournaliserEvenementApplication(LireChaine(PrioriteInfo), LireChaine(ApplicationControleur_RS_Arret));
    }
    ArreterProduit();
    TApplicationOb::Terminer();
  }

 protected:
  ~TApplicationControleur() override = default;

  void GererException(std::exception_ptr AException) override {
    try {
      if (AException) std::rethrow_exception(AException);
    } catch (const std::exception& e) {
      JournaliserErreurApplication(QString::fromUtf8(e.what()));
    } catch (...) {
    }
    TApplicationOb::GererException(AException);
  }

 private:
  void SurDemarrage(TObject*) { qInfo("%s", qUtf8Printable(LireChaine(ApplicationControleur_RS_Demarree))); }

  // The server and its interlocutors, the user base opened or created with its initial articles,
  // the connected-user service, then the server started.
  void DemarrerProduit() {
    CreerServeur();
    FInstanciateur = Creer<TInstanciateurBaseUTIObControleur>(&Evenements());
    FBaseDemarree = true;
    if (!DemarrerBaseUtilisateurs(FInstanciateur.get(), &Evenements()))
      throw Exception(LireChaine(ApplicationControleur_RS_ProblemeFichierProfils));
    const TRef<IGestionNetBaseUtilisateurs> gestion = GetGestionNetBaseUtilisateurs();
    QString erreur;
    // A base that nobody could administer is not opened (the reason is journalled).
    if (!gestion || !VerifierArticlesInitiaux(gestion->GetBaseXi(), erreur))
      throw Exception(erreur.isEmpty() ? LireChaine(ApplicationControleur_RS_ProblemeFichierProfils) : erreur);
    TSingletonDictionnaireExtensions::AjouterExtension(
        IGestionUtilisateurConnecte::IID,
        TRef<IInterface>(static_cast<IGestionUtilisateurConnecte*>(Creer<TGestionUtilisateurConnecte>(gestion.get()))));
    FUtilisateurConnecteEnregistre = true;
    // The mail profiles, published on the services' interlocutor; their passwords go only to
    // trusted server peers.
    DemarrerProfilsMessagerie(GetPersistanceParametresApplicatif().get());
    FProfilsMessagerieDemarres = true;
    DefinirTestServeurAppelantProfils([serveur = FServeur](int32_t AIdentConnexion) {
      TypeClientIP client;
      return serveur && static_cast<IOperationsServeur*>(serveur)->LireClient(AIdentConnexion, client) &&
             PairDeConfiance(client) && serveur->PorteurDeConfiance(client);
    });
    DemarrerServeur();
  }

  // The server component as the main window sets it up, with its broadcast interlocutors.
  void CreerServeur() {
    FServeur = Creer<TVmServeurLicences>();
    FServeur->SetGenreProcess(GP_Serveur);
    FServeur->SetGenreProduit(PVM_Ob);
    FServeur->SetCodeProduit(CodeProduitControleur);
    FServeur->SetTemporisationTcpActive(false);
    FServeur->SetSurDetectionServeurPresent([this](const sockaddr_in& AAdresse, const TypeClientIP&) {
      // Another controller answered our start-up request from the same port and proved itself
      // over TCP (the server component checks that; a datagram alone never gets here).
      // The port in use (the settings may have replaced the default given first).
      const QString port = FServeur->GetPortUdp();
      FServeur->DesactiverCommunications(MDA_Silencieux, TVmClientServeur::MasqueUdp | TVmClientServeur::MasqueTcp,
                                         true);
      JournaliserErreurApplication(QStringLiteral("Impossible d'activer ce contrôleur : détection d'un autre "
                                                  "Contrôleur ORBALIS à l'adresse %1 avec le même port d'écoute (%2) !")
                                       .arg(TCommunicationIp::AdresseEnTexte(AAdresse), port));
    });
    // The connection settings (the registry values replace the defaults when present).
    VCLRegis::TRegistre registre;
    registre.SetRacine(QStringLiteral("Software\\Velmora\\Orbalis\\Controleur\\Connexion"));
    FServeur->SetUdpActive(registre.LireEntier(QStringLiteral("Activation UDP"), FServeur->GetUdpActive() ? 1 : 0,
                                               OLC_MachineUser) != 0);
    FServeur->SetPortUdpServeur(
        registre.LireChaine(QStringLiteral("Port UDP Serveur"), FServeur->GetPortUdpServeur(), OLC_MachineUser));
    FServeur->SetPortTcpServeur(
        registre.LireChaine(QStringLiteral("Port TCP Serveur"), FServeur->GetPortTcpServeur(), OLC_MachineUser));
    const TRef<IGestionnaireInterlocuteurs> interlocuteurs = GetGestionnaireInterlocuteurs();
    if (interlocuteurs) {
      for (const int32_t numero : {2, TVmServeur::NumeroInterlocuteurDiffusion, 4}) {
        // Interlocutor 8 carries the services the controller publishes to its peers, on a server
        // list that offers their proxies (RecupererProxies): the published-base service of the user
        // base, which the base's start adds once the base is open (DemarrerBaseUtilisateurs), and
        // the mail-profiles service, added here when the messaging part is built.
        std::unique_ptr<TListeProxiesServicesInvocables> liste;
        if (numero == TVmServeur::NumeroInterlocuteurDiffusion)
          liste = std::make_unique<TListeProxiesServicesApplicatifServeur>();
        TRef<IInterlocuteur> interlocuteur = CreerInterlocuteurDiffusionTCP(numero, FServeur, std::move(liste));
        interlocuteurs->Enregistrer({numero}, interlocuteur.get());
      }
      FInterlocuteursEnregistres = true;
    }
    // The user base finds the server here: the base-loading commands and the server-profile
    // service (the locator's references never free it).
    TSingletonDictionnaireExtensions::AjouterExtension(IServeur::IID, TRef<IInterface>(static_cast<IServeur*>(FServeur)));
    TSingletonDictionnaireExtensions::AjouterExtension(
        IConnexionsProfilsServeur::IID, TRef<IInterface>(static_cast<IConnexionsProfilsServeur*>(FServeur)));
    FServeurEnregistre = true;
  }

  // The security settings applied to the blacklist and the limiter, then the transports started.
  void DemarrerServeur() {
    FSecurite = Creer<TParametreSecuriteClientServeur>(GetPersistanceParametresApplicatif(), true);
    FSecurite->AttacherProtections(FServeur->GetBlackListe(), FServeur->GetLimitationDemandeDePresence());
    FSecurite->Recharger();
    FSecurite->SetDossierProgramme(DossierDonneesControleur());
    FSecurite->SetNomDossierJournal(QStringLiteral("journaux"));
    FSecurite->SetNomSousDossierJournal(QStringLiteral("connexions_controleur"));
    FSecurite->ActualiserTimerJournal();
    if (FServeur->GetPoigneeMain()) FServeur->GetPoigneeMain()->RechargerCles();
    FServeur->ActiverSelonOptions();
  }

  // The server stops first (its connections closed), then the connected-user service, the base,
  // the interlocutors and the server itself.
  void ArreterProduit() {
    if (FServeur) FServeur->DesactiverCommunications(MDA_ArretFonctionServeur, 0, true);
    FSecurite = nullptr;
    if (FProfilsMessagerieDemarres) {
      FProfilsMessagerieDemarres = false;
      DefinirTestServeurAppelantProfils(nullptr);
      ArreterProfilsMessagerie();
    }
    if (FUtilisateurConnecteEnregistre) {
      FUtilisateurConnecteEnregistre = false;
      TSingletonDictionnaireExtensions::SupprimerExtension(IGestionUtilisateurConnecte::IID);
    }
    if (FBaseDemarree) {
      FBaseDemarree = false;
      ArreterBaseUtilisateurs();
    }
    FInstanciateur = nullptr;
    if (FInterlocuteursEnregistres) {
      FInterlocuteursEnregistres = false;
      if (const TRef<IGestionnaireInterlocuteurs> interlocuteurs = GetGestionnaireInterlocuteurs())
        interlocuteurs->Vider();
    }
    if (FServeurEnregistre) {
      FServeurEnregistre = false;
      TSingletonDictionnaireExtensions::SupprimerExtension(IConnexionsProfilsServeur::IID);
      TSingletonDictionnaireExtensions::SupprimerExtension(IServeur::IID);
    }
    if (FServeur) {
      FServeur->Liberer();
      FServeur = nullptr;
    }
  }

  TRef<TInstanciateurBaseUTIObControleur> FInstanciateur;
  bool FBaseDemarree = false;
  bool FUtilisateurConnecteEnregistre = false;
  TVmServeurLicences* FServeur = nullptr;
  bool FProfilsMessagerieDemarres = false;
  TRef<TParametreSecuriteClientServeur> FSecurite;
  bool FInterlocuteursEnregistres = false;
  bool FServeurEnregistre = false;
};

// Every peer costs a descriptor: the soft limit is raised to the hard one before anything listens.
void LeverLimiteDescripteurs() {
  rlimit limite{};
  if (getrlimit(RLIMIT_NOFILE, &limite) != 0 || limite.rlim_cur >= limite.rlim_max) return;
  limite.rlim_cur = limite.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limite);
}

}  // namespace

int main(int argc, char** argv) {
  LeverLimiteDescripteurs();
  plateforme::DefinirParametres(argc, argv);
  // The epoll loop, which holds thousands of connections at the cost of the ready ones only.
  plateforme::InstallerDistributeurEvenements();
  int resultat = 0;
  {
    TApplicationQt application(argc, argv);
    EnregistrerModulesControleur();
    // Every text comes from the language module; without one the program does not start.
    InitialiserTraduction();
    ChainerVerificationTraduction(plateforme::CrochetInitialisationApplication());
    TApplicationControleur* controleur = Creer<TApplicationControleur>();
    TInstanceApplicationVelmora::DeclarerInstance(controleur);
    controleur->Executer();
    resultat = controleur->CodeSortie();
    TerminerModules();
  }
  return resultat;
}
