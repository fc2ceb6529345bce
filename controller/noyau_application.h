#pragma once
// The controller's application object. Its start opens the user base "ZevUdaOb2012.profils" in the
// data folder (services_controleur.h: $ORB_DOSSIER_DONNEES, else the service's state folder or the
// user's data folder; the data an earlier version kept in the program's folder are moved there
// first, before the journal opens, and the move is journalled), creating it with its
// initial articles when missing, registers the connected-user service, makes the network server
// with its broadcast interlocutors 2, 8 and 4 (the base publishes its services on 8), and starts
// the server under the window core's vetoes, on every address or on the one IPv4 address that
// $ORB_ADRESSE_ECOUTE names (copies side by side on one machine); a base that cannot be opened, or
// that has no super user or no administration group, stops the start with a failure and a journal
// entry. Its stop stops the server first, then closes the base without writing, each step
// tolerating what the start never made. The program runs this object headless (the service); the
// window program derives from it and fills the window's hooks.

#include "application_ob.h"
#include "controleur_activite_utilisateur.h"
#include "noyau_acces.h"
#include "parametres_securite.h"
#include "articles_initiaux.h"
#include "services_controleur.h"

#include <QString>

#include <functional>

class TVmServeurLicences;

// The copy of the controller that holds its single place on the machine (and its user base): the
// service, a window, or another copy; Texte says which (the window's user) and how to hand over.
struct TypeDetenteurControleur {
  bool Service = false;
  bool Fenetre = false;
  QString Texte;
};
TypeDetenteurControleur DetenteurControleur(qint64 APid, qint64 AUid);

class TApplicationControleur : public TApplicationOb {
 public:
  // The start's steps, in order, then the stop's: each name is announced before its step runs.
  static const QStringList& EtapesDemarrage();
  static const QStringList& EtapesArret();
  std::function<void(const QString& AEtape)> SurEtape;

  QString NomClasse() const override { return QStringLiteral("TApplicationControleur"); }
  // The journal lives in the data folder with the base ($APPDATA, when set, still moves it).
  QString DossierJournal() const override;
  QString GetNomCommercial() override;
  void DeclarerServiceNT() override;
  TRef<IInformationApplication> CreerInformationApplication() override;
  void Demarrer() override;
  void Terminer() override;
  // The stop asked by a signal, said in the journal first.
  void ArretDemandeParSignal(int ASignal) override;

  // Whether the program runs with no widget at all: as a service ("-svc") or with no display (the
  // offscreen or minimal platform, or no platform named and neither DISPLAY nor WAYLAND_DISPLAY).
  static bool SansFenetre(const QStringList& AArguments, const QString& ADisplay, const QString& AWayland,
                          const QString& APlateforme);

  TNoyauServeurLicences& Noyau() { return FNoyau; }
  // The callback of every idle moment (the start sets the refresh; the inactivity lock replaces it
  // for one moment), and one idle moment's run of it.
  const std::function<void()>& RappelInactivite() const { return FRappelInactivite; }
  void SetRappelInactivite(std::function<void()> ARappel) { FRappelInactivite = std::move(ARappel); }
  void ExecuterRappelInactivite() {
    const std::function<void()> rappel = FRappelInactivite;
    if (rappel) rappel();
  }
  void Initialiser() override;
  TVmServeurLicences* Serveur() const { return FServeur; }
  // The security settings applied to the server (nil before the start-up activation).
  TParametreSecuriteClientServeur* Securite() const { return FSecurite.get(); }
  // The application's title, set by the start ("Contrôleur ORBALIS").
  QString TitreApplication() const { return FTitreApplication; }
  // Who asks for the server's start and stop: the program's own start and stop as a service when
  // there is no window, an operator otherwise.
  bool AvecFenetre() const { return FAvecFenetre; }
  void SetAvecFenetre(bool AValeur) { FAvecFenetre = AValeur; }
  // True when the service commands are done by an elevated copy of the program (the unit folder
  // needs administrator rights): that copy shows nothing in this process.
  bool ServicesParCopieElevee() { return DroitsAdministrateurRequis(); }
  // For a window of another user than root: where the service's base is, which is not this one's
  // (empty for root, whose window and service share one data folder).
  static QString AvisBaseDuService();

 protected:
  ~TApplicationControleur() override = default;
  // The service runs as root on the machine's data folder: root's data kept elsewhere by an earlier
  // run (root's own data folder, the program's folder) go there first, once, as at a start, so that
  // the service opens the base administered so far; a move that fails refuses the installation.
  bool AvantInstallationServiceNT(QString& AMessage) override;
  void GererException(std::exception_ptr AException) override;

  // The window's hooks (nothing without a window): the automatic update at start (true when an
  // installer was launched and the program must stop), the window made over the core, shown, and
  // freed, the start-up activation's end (plannings tab, lock), the refresh at every idle moment,
  // and the warning of a rival controller.
  virtual bool MiseAJourAuDemarrage() { return false; }
  virtual void CreerFenetre() {}
  virtual void MontrerFenetre() {}
  virtual void TerminerActivationFenetre() {}
  virtual void LibererFenetre() {}
  virtual void RafraichirSurInactivite() {}
  virtual void SignalerAutreControleur(const QString& AMessage);
  // The server's start at start-up failed on the network (journalled; the window also shows it).
  virtual void SignalerErreurReseau(const QString& AMessage);
  // The server started or stopped (the title and the button), the user base or the connected clients
  // changed (the screen shown refreshes).
  virtual void SurEtatServeur() {}
  virtual void SurChangementServeur() {}

 private:
  // The name of the controller's single place on the machine.
  static QString NomLancementUnique() { return QStringLiteral("Contrôleur Ob"); }
  // The service refused by a copy that is not a service (a window): waits until its process has ended and the place is
  // free (true), or until a stop is asked (false). ADescripteur: a descriptor of the holder's process, which the wait
  // closes (-1: its number alone is watched).
  bool AttendreFinDetenteur(int ADescripteur);
  // The settings file registered (read as it now stands) and the inactivity watcher over it: at the
  // initialisation, and again once a copy that held the place has handed over.
  void ChargerParametresApplication();
  void Etape(const QString& ANom);
  void SurDemarrage(TObject*);
  void CreerServeur();
  void EnregistrerInterlocuteurs();
  void DemarrerBase();
  void ActiverAuDemarrage();
  TypeContexteAcces ContexteDemarrage() const;

  TNoyauServeurLicences FNoyau;
  std::function<void()> FRappelInactivite;
  TRef<IControleurActiviteUtilisateur> FControleurActivite;
  bool FAvecFenetre = false;
  bool FArretEnCours = false;
  bool FArretSignale = false;
  QString FTitreApplication;
  TRef<TInstanciateurBaseUTIObControleur> FInstanciateur;
  bool FBaseDemarree = false;
  // The user base was opened (or made) in this run: its data folder holds it.
  bool FBaseOuverte = false;
  bool FUtilisateurConnecteEnregistre = false;
  TVmServeurLicences* FServeur = nullptr;
  bool FProfilsMessagerieDemarres = false;
  TRef<TParametreSecuriteClientServeur> FSecurite;
  bool FInterlocuteursEnregistres = false;
  bool FServeurEnregistre = false;
  bool FLancementAnnonce = false;
  // What the start did with the data an earlier version kept in the program's folder.
  TypeDeplacementDonneesControleur FDeplacementDonnees;
};

// The inactivity watcher of the controller: when the delay has expired it stops, lets the window
// end the input in progress and close its secondary windows, and defers the log-out to the next
// idle moment (a one-shot callback that sets the connected user to none, then puts the saved
// callback back).
class TControleurActiviteUtilisateurControleur : public TControleurActiviteUtilisateur {
 public:
  TControleurActiviteUtilisateurControleur(TApplicationControleur* AApplication, int32_t ADelai,
                                           TypeHorloge AHorloge = {});
  void Verrouiller() override;
  void DeconnecterUtilisateur();
  std::function<void()> AvantVerrouillage;

 protected:
  ~TControleurActiviteUtilisateurControleur() override = default;

 private:
  TApplicationControleur* FApplication;
  std::function<void()> FRappelSauve;
  bool FDeconnexionEnAttente = false;
};
