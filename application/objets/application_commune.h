#pragma once
// The application object common to the product family's programs: the platform checks, the
// service commands of the command line, the single-instance guard, the default commit mode and
// the display of the data layer's verification errors.

#include "application_velmora.h"
#include "chaines_ressources.h"
#include "instance_unique.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class IModeCommit : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{1AA6C10B-46CB-48C3-9999-09DF1B9ED3DB}");
  // True when committed changes must not produce their commands; false: committing runs normally.
  virtual bool GetSansCommandes() = 0;

 protected:
  ~IModeCommit() = default;
};

class TModeCommitApplication : public TObjetInterfacable, public IModeCommit {
  ORB_INTERFACES(TObjetInterfacable, IModeCommit)
 public:
  TModeCommitApplication() : TObjetInterfacable(true) {}
  bool GetSansCommandes() override { return false; }

 protected:
  ~TModeCommitApplication() override = default;
};

// Looked up only: nothing in this program registers it.
class IConsultationEtatModeExclusif : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{19A0488E-871A-4A51-95C1-8135CB9E4BCD}");
  virtual bool GetModeExclusifDemande() = 0;
  virtual bool GetModeExclusifDisponible() = 0;
  virtual bool GetModeExclusifActif() = 0;

 protected:
  ~IConsultationEtatModeExclusif() = default;
};

// The interlocutor manager's identifier; its object is made by the network layer.
inline constexpr TGUID IID_IGestionnaireInterlocuteurs = TGUID::Depuis("{6AAF7AC2-78F7-4884-A0F7-A18F86661A73}");
// The maker of the interlocutor manager, set by the library that provides it; without one, no
// manager is registered.
using TypeFabriqueGestionnaireInterlocuteurs = std::function<TRef<IInterface>()>;
void DefinirFabriqueGestionnaireInterlocuteurs(TypeFabriqueGestionnaireInterlocuteurs AFabrique);

TRef<IModeCommit> GetModeCommit();
// Raises "Erreur interne : Extension "IConsultationEtatModeExclusif" non trouvée" when absent.
TRef<IConsultationEtatModeExclusif> GetConsultationEtatModeExclusif();
bool GetConsultationEtatModeExclusif(TRef<IConsultationEtatModeExclusif>& AService);

// The refusal message of the Windows-version rule (empty: accepted), kept for the record of
// which versions the product family accepts.
QString RefusVersionWindows(int AMajeure, int AMineure, const QString& AServicePack, bool APosteDeTravail);

class TApplicationCommuneVelmora : public TApplicationDBVelmora {
 public:
  TApplicationCommuneVelmora() = default;
  QString NomClasse() const override { return QStringLiteral("TApplicationCommuneVelmora"); }

  virtual QString GetNomCommercial() { return QString(); }
  // What this platform needs: the Qt and OpenSSL versions present; raises when refused.
  virtual void VerifierVersionWindows();
  // The XML layer: a namespaced document written and read back.
  virtual void VerifierMSXML();
  virtual bool EstEnModeExclusif(int AGenre);

  bool TraiterCommandesService() override;
  void Initialiser() override;
  void Demarrer() override;
  void Terminer() override;
  bool InstallerServiceNT() override;
  using TApplicationVelmora::InstallerServiceNT;
  bool DesinstallerServiceNT() override;
  using TApplicationVelmora::DesinstallerServiceNT;
  void SurErreurVerification(const TRef<IErreur>& AErreur) override;

  // Holds one of ANombreInstances slots; raises when all are taken (the message is empty when
  // AAfficherMessage is false).
  void VerifierLancementUnique(bool AAfficherMessage, const QString& ANom, int ANombreInstances,
                               const QString& AClasseFenetre = QString());
  // True when another instance holds the name (it has then been asked to come forward); false
  // when this process now holds it. Raises, naming the folder, when the lock folder is unusable.
  bool ExisteAutreInstance(const QString& ANom, const QString& AClasseFenetre = QString());
  // Starts a program with administrator rights and waits for its end at most AAttenteMs; true
  // when it ran and ended with success.
  bool LancerEnAdministrateur(const QString& AProgramme, const QStringList& AParametres, int AAttenteMs);
  // Removes every service of the maker whose title contains the criterion.
  void LancerDesinstallationServicesNT(const QString& ACritere);

  // The names the guard tested, in order (for the record of a run).
  const QStringList& NomsInstancesTestes() const { return FNomsTestes; }
  // The copy found holding the last name refused (its process and user; 0 and -1 when unknown).
  qint64 PidAutreInstance() const { return FPidAutreInstance; }
  qint64 UidAutreInstance() const { return FUidAutreInstance; }

 protected:
  ~TApplicationCommuneVelmora() override = default;
  // Another launch asked this instance to come forward: the window is raised; without one the
  // request is written to the log.
  virtual void AmenerAuPremierPlan();
  // True when the service commands need administrator rights (the unit folder cannot be written).
  virtual bool DroitsAdministrateurRequis();

 private:
  std::vector<std::unique_ptr<plateforme::TInstanceUnique>> FInstances;
  QStringList FNomsTestes;
  qint64 FPidAutreInstance = 0;
  qint64 FUidAutreInstance = -1;
};

ORB_CHAINE_RESSOURCE(ApplicationCommuneVelmora_RS_VersionMinimaleXP32, "ApplicationCommuneVelmora",
                     "ApplicationCommuneVelmora_RS_VersionMinimaleXP32",
                     "Ce programme nécessite au minimum Windows XP Service Pack 3");
ORB_CHAINE_RESSOURCE(ApplicationCommuneVelmora_RS_VersionMinimaleXP64, "ApplicationCommuneVelmora",
                     "ApplicationCommuneVelmora_RS_VersionMinimaleXP64",
                     "Ce programme nécessite au minimum Windows XP 64 bits Service Pack 2");
ORB_CHAINE_RESSOURCE(ApplicationCommuneVelmora_RS_VersionMinimaleWin2003, "ApplicationCommuneVelmora",
                     "ApplicationCommuneVelmora_RS_VersionMinimaleWin2003",
                     "Ce programme nécessite au minimum Windows 2003 serveur Service Pack 2");
ORB_CHAINE_RESSOURCE(ApplicationCommuneVelmora_RS_VersionMinimaleQt, "ApplicationCommuneVelmora",
                     "ApplicationCommuneVelmora_RS_VersionMinimaleQt",
                     "Ce programme nécessite au minimum la version %s de Qt (version présente : %s)");
ORB_CHAINE_RESSOURCE(ApplicationCommuneVelmora_RS_VersionMinimaleOpenSSL, "ApplicationCommuneVelmora",
                     "ApplicationCommuneVelmora_RS_VersionMinimaleOpenSSL",
                     "Ce programme nécessite au minimum la version %s d'OpenSSL (version présente : %s)");
ORB_CHAINE_RESSOURCE(ApplicationCommuneVelmora_RS_CapacitesMsXmlInsuffisantes, "ApplicationCommuneVelmora",
                     "ApplicationCommuneVelmora_RS_CapacitesMsXmlInsuffisantes",
                     "Microsoft XML Core Services (MSXML) est introuvable ou trop ancien.");
ORB_CHAINE_RESSOURCE(ApplicationCommuneVelmora_RS_InstallerMisesAJour, "ApplicationCommuneVelmora",
                     "ApplicationCommuneVelmora_RS_InstallerMisesAJour",
                     "Veuillez installer les mises à jour du système, y compris les mises à jour facultatives.");
ORB_CHAINE_RESSOURCE(ApplicationCommuneVelmora_RS_ParametreManquant, "ApplicationCommuneVelmora",
                     "ApplicationCommuneVelmora_RS_ParametreManquant", "Paramètre \"%s\" manquant");
ORB_CHAINE_RESSOURCE(ApplicationCommuneVelmora_RS_ErreurBaseDeDonnees, "ApplicationCommuneVelmora",
                     "ApplicationCommuneVelmora_RS_ErreurBaseDeDonnees", "Erreur Base de données");
ORB_CHAINE_RESSOURCE(ApplicationCommuneVelmora_RS_LancementUnique, "ApplicationCommuneVelmora",
                     "ApplicationCommuneVelmora_RS_LancementUnique",
                     "Cette application ne peut être lancée qu'une seule fois sur ce poste.");
ORB_CHAINE_RESSOURCE(ApplicationCommuneVelmora_RS_LancementMultiple, "ApplicationCommuneVelmora",
                     "ApplicationCommuneVelmora_RS_LancementMultiple",
                     "Cette application ne peut être lancée que %d fois sur ce poste.");
ORB_CHAINE_RESSOURCE(ApplicationCommuneVelmora_RS_VerrouInutilisable, "ApplicationCommuneVelmora",
                     "ApplicationCommuneVelmora_RS_VerrouInutilisable",
                     "Le contrôle de lancement unique est impossible : %s");
ORB_CHAINE_RESSOURCE(ApplicationCommuneVelmora_RS_ExtensionNonTrouvee, "ApplicationCommuneVelmora",
                     "ApplicationCommuneVelmora_RS_ExtensionNonTrouvee",
                     "Erreur interne : Extension \"%s\" non trouvée");
ORB_CHAINE_RESSOURCE(ApplicationCommuneVelmora_RS_ActivationDemandee, "ApplicationCommuneVelmora",
                     "ApplicationCommuneVelmora_RS_ActivationDemandee",
                     "Un autre lancement de l'application a demandé son activation.");
