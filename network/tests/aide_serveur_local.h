#pragma once
// Shared by the tests that run the controller's real server on loopback with client_controleur.py
// as the peer: the data folder moved into a temporary folder, the peer, the kinds of peer, the
// request bytes of an order, and the fixture that starts the server over the user base the
// controller builds. Kept apart from aide_reseau.h so that the transport tests do not depend on
// the server and the user base.

#include "aide_reseau.h"

#include "articles_initiaux.h"
#include "impression_qt_essai.h"
#include "interlocuteur.h"
#include "ordre_reseau.h"
#include "parametres_securite.h"
#include "proxies_services.h"
#include "serveur_controleur.h"
#include "tables_utilisateurs.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

// The kinds of peer as they announce themselves (2: a data server).
constexpr int GenreServeur = 2;
constexpr int GenreClient = 3;
constexpr int GenreServeurHttp = 4;
constexpr int GenreRelais = 5;
constexpr int GenreServiceWeb = 6;

// The independent client: one command a line, one answer a line. While it works, the server in
// this process keeps running: the event loop turns until the answer comes.
class TClientPython : public TProcessusPython {
 public:
  explicit TClientPython(int ADelaiReponse = 180000)
      : TProcessusPython(QStringLiteral("client_controleur.py"), ADelaiReponse) {}
};

// The data of a "TRAME ..." answer (the last word in hexadecimal); empty otherwise.
QByteArray DonneesTrame(const QString& AReponse);

// The request bytes of an order as the controller's own writer makes them. AAttendue: marked as
// sent by a peer that waits for the answer (the Boolean after the class name), as a peer sends it.
QByteArray RequeteOrdre(TOrdreReseau* AOrdre, bool AAttendue = true);

// The data folder and both registries moved into a temporary folder for the life of the object;
// the variables are put back as they were afterwards.
class TDossierDonneesEssai {
 public:
  TDossierDonneesEssai();
  ~TDossierDonneesEssai();
  TDossierDonneesEssai(const TDossierDonneesEssai&) = delete;
  TDossierDonneesEssai& operator=(const TDossierDonneesEssai&) = delete;
  bool EstValide() const { return FDossier.isValid(); }
  QString Chemin() const { return FDossier.path(); }

 private:
  QTemporaryDir FDossier;
  std::vector<std::pair<const char*, QByteArray>> FAnciennesVariables;
};

// Installs the interlocutor manager when none is there; true when it was installed (then the
// caller removes it at the end).
bool InstallerGestionnaireInterlocuteurs();

// Puts the server's transports on 127.0.0.1 and gives it its interlocutor 8 with the list, registered
// with the interlocutor manager; the interlocutor.
TRef<IInterlocuteur> PreparerServeurLocal(TVmServeur* AServeur, std::unique_ptr<TListeProxiesServicesInvocables> AListe);

// Starts the user base as the controller does, with a new instantiator put in AInstanciateur;
// whether it started (then the caller stops it at the end); its tables in ABase.
bool DemarrerBaseControleur(TRef<TInstanciateurBaseUTIObControleur>& AInstanciateur, TBaseXiUtilisateurs*& ABase);

// The end of PreparerServeurLocal: the interlocutors emptied, the server released, the interlocutor
// manager removed when AGestionnaireAjoute (InstallerGestionnaireInterlocuteurs installed it),
// the deferred deletions run. The caller forgets the server.
void LibererServeurLocal(TVmServeur* AServeur, TRef<IInterlocuteur>& AInterlocuteur8, bool AGestionnaireAjoute);

// A standard user "<login> nom" with the password and what AAjuster changes; his number.
uint32_t CreerUtilisateurEssai(TBaseXiUtilisateurs* ABase, const QString& ALogin, const QString& AMotDePasse,
                               const std::function<void(TypeUtilisateur&)>& AAjuster = nullptr);

// The user in the group on the server profile; the assignment's number (0 when refused).
uint32_t AffecterUtilisateur(TBaseXiUtilisateurs* ABase, uint32_t AUtilisateur, uint32_t AGroupe, uint32_t AProfil);

// The real server on loopback, started as the controller starts it: the interlocutor manager, the
// server on ports 0 of 127.0.0.1, its interlocutor 8 (the published services and the change
// broadcasts), the user base, the connected-user service (which the server sets to each peer's
// user around its orders), the users the test prepares, the security settings (applied before
// the server starts, as in the program), then the server. What the tests set apart:
// - PreparerUtilisateurs: the users, groups and planning (FProfil) the test needs;
// - CreerListeInterlocuteur8: the list of services interlocutor 8 starts with;
// - FPublierServices: the user base's services made reachable on interlocutor 8 with the base's
//   serialisation context when starting the base did not put them there
//   (FServicesPubliesParLaBase says whether it did);
// - FConnexionsProfils: the server registered as the server-profile connections before the base
//   starts;
// - FAvecUdp: the UDP port read into FPortUdp, and checked.
class ServeurSurBoucleLocale : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  virtual void PreparerUtilisateurs() = 0;
  // The server's connection loops (its transport's SetNombreFils); -1 leaves the machine's choice.
  virtual int NombreFilsReseau() const { return -1; }
  virtual std::unique_ptr<TListeProxiesServicesInvocables> CreerListeInterlocuteur8() {
    return std::make_unique<TListeProxiesServicesInvocables>();
  }

  // --- preparing the users (inside the test's transaction) ---
  // The planning FProfil (port 49401).
  void CreerPlanning();
  // A group that may modify ("Essai modification"); its number.
  uint32_t CreerGroupeModification();
  // Gives the super user the password; his number.
  uint32_t DonnerMotDePasseSuper(const QString& AMotDePasse);
  // A standard user "<login> nom" with the password and what AAjuster changes; his number.
  uint32_t CreerUtilisateur(const QString& ALogin, const QString& AMotDePasse,
                            const std::function<void(TypeUtilisateur&)>& AAjuster = nullptr);
  // The user in the group, on the planning FProfil.
  void Affecter(uint32_t AUtilisateur, uint32_t AGroupe);

  uint32_t IdentUtilisateur(uint32_t ANumero) const;
  uint32_t IdentProfil() const;
  QString NomUtilisateur(uint32_t ANumero);

  QString Cmd(const QString& ALigne) { return FClient.Commande(ALigne); }

  bool FPublierServices = true;
  bool FConnexionsProfils = false;
  bool FAvecUdp = false;

  // The peer first: it starts before the data folder is moved, and stops after it is put back.
  TClientPython FClient;
  TDossierDonneesEssai FDossier;
  TVmServeurLicences* FServeur = nullptr;
  TRef<IInterlocuteur> FInterlocuteur8;
  TRef<TInstanciateurBaseUTIObControleur> FInstanciateur;
  TRef<TParametreSecuriteClientServeur> FSecurite;
  TBaseXiUtilisateurs* FBase = nullptr;
  bool FServicesPubliesParLaBase = true;
  // Whether TearDown stops the user base (a test that stops it itself sets it to false).
  bool FBaseDemarree = false;
  uint32_t FProfil = 0;
  uint16_t FPortTcp = 0, FPortUdp = 0;

 private:
  void PublierServicesSiAbsents();

  bool FGestionnaireAjoute = false;
  bool FUtilisateurConnecteEnregistre = false;
  bool FConnexionsEnregistrees = false;
  TListeProxiesServicesInvocables* FListeAjoutee = nullptr;
};
