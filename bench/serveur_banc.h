#pragma once
// What the server benchmarks share: the controller's server started as the program starts it (the
// interlocutor manager, the server with its interlocutor 8, the user base of the data folder, the
// connected-user service), on loopback, any port; stopped and freed by the destructor.

#include "articles_initiaux.h"
#include "communication_tcp_serveur.h"
#include "dictionnaire_extensions.h"
#include "interlocuteur.h"
#include "interlocuteurs_reseau.h"
#include "net_base_utilisateurs.h"
#include "parametres_securite.h"
#include "persistance_parametres.h"
#include "proxies_services.h"
#include "serveur_controleur.h"
#include "services_controleur.h"
#include "utilisateur_connecte.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <memory>

class TServeurBanc {
 public:
  // The server made and the base started, not yet listening (see Activer).
  bool Demarrer() {
    if (!GetGestionnaireInterlocuteurs()) {
      TSingletonDictionnaireExtensions::AjouterExtension(IGestionnaireInterlocuteurs::IID, CreerGestionnaireInterlocuteurs());
      FGestionnaireAjoute = true;
    }
    FServeur = Creer<TVmServeurLicences>();
    FServeur->SetPortTcpServeur(QStringLiteral("0"));
    FServeur->SetPortUdpServeur(QStringLiteral("0"));
    FServeur->SetPortTcp(QStringLiteral("0"));
    FServeur->SetPortUdp(QStringLiteral("0"));
    FServeur->SetUdpActive(false);
    FServeur->GetTransportTcp()->SetAdresseLocale(QStringLiteral("127.0.0.1"));
    FInterlocuteur8 = CreerInterlocuteurDiffusionTCP(TVmServeur::NumeroInterlocuteurDiffusion, FServeur,
                                                      std::make_unique<TListeProxiesServicesInvocables>());
    GetGestionnaireInterlocuteurs()->Enregistrer({TVmServeur::NumeroInterlocuteurDiffusion}, FInterlocuteur8.get());
    FInstanciateur = Creer<TInstanciateurBaseUTIObControleur>();
    FBaseDemarree = DemarrerBaseUtilisateurs(FInstanciateur.get(), nullptr);
    if (!FBaseDemarree) return false;
    TSingletonDictionnaireExtensions::AjouterExtension(
        IGestionUtilisateurConnecte::IID, TRef<IInterface>(static_cast<IGestionUtilisateurConnecte*>(
                                              Creer<TGestionUtilisateurConnecte>(GetGestionNetBaseUtilisateurs().get()))));
    FSecurite = TRef<TParametreSecuriteClientServeur>(
        Creer<TParametreSecuriteClientServeur>(TRef<IPersistanceParametresApplicatif>(), true));
    FSecurite->AttacherProtections(FServeur->GetBlackListe(), FServeur->GetLimitationDemandeDePresence());
    FSecurite->Recharger();
    return true;
  }
  // Listening, as the options say; false when it is not, or has no port.
  bool Activer() {
    FServeur->ActiverSelonOptions();
    return FServeur->EstActif() && Port() != 0;
  }
  uint16_t Port() const { return FServeur->GetTransportTcp()->GetPortServeur(); }
  TBaseXiUtilisateurs* Base() const { return FBaseDemarree ? GetGestionNetBaseUtilisateurs()->GetBaseXi() : nullptr; }
  ~TServeurBanc() {
    if (!FServeur) return;
    FServeur->DesactiverCommunications(MDA_Aucun, 0, true);
    Tourner();
    FSecurite = nullptr;
    if (FBaseDemarree) {
      TSingletonDictionnaireExtensions::SupprimerExtension(IGestionUtilisateurConnecte::IID);
      ArreterBaseUtilisateurs();
    }
    FInstanciateur = nullptr;
    if (auto g = GetGestionnaireInterlocuteurs()) g->Vider();
    FInterlocuteur8 = nullptr;
    FServeur->Liberer();
    if (FGestionnaireAjoute) TSingletonDictionnaireExtensions::SupprimerExtension(IGestionnaireInterlocuteurs::IID);
    Tourner();
  }

  TVmServeurLicences* FServeur = nullptr;

 private:
  // The event loop turned for 50 ms: what the stop posted (closings, deferred deletions) runs.
  static void Tourner() {
    QElapsedTimer debut;
    debut.start();
    while (debut.elapsed() < 50) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }

  bool FGestionnaireAjoute = false;
  bool FBaseDemarree = false;
  TRef<IInterlocuteur> FInterlocuteur8;
  TRef<TInstanciateurBaseUTIObControleur> FInstanciateur;
  TRef<TParametreSecuriteClientServeur> FSecurite;
};
