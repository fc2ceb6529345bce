#include "services_controleur.h"

#include "articles_initiaux.h"
#include "chemins.h"
#include "dictionnaire_extensions.h"
#include "exceptions.h"
#include "fichier_utilisateurs.h"
#include "format.h"
#include "gestionnaire_utilisateurs.h"
#include "interlocuteur.h"
#include "liste_bases.h"
#include "net_base_utilisateurs.h"
#include "journal_evenements.h"
#include "journal_evenements_systeme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

QString NomFichierProfilsControleur() {
  return QString::fromLatin1(NomFichierBaseUtilisateurs) + QString::fromLatin1(ExtensionFichierUtilisateurs);
}

QString DossierDonneesControleur() {
  const QString force = qEnvironmentVariable("ORB_DOSSIER_DONNEES");
  if (!force.isEmpty()) return QDir::cleanPath(QDir(force).absolutePath());
  // The program's folder when it can be written to; never the root of the file system.
  const QString programme = QFileInfo(CheminExecutable()).absolutePath();
  if (!programme.isEmpty() && programme != QLatin1String("/") && QFileInfo(programme).isWritable())
    return QDir::cleanPath(programme);
  const QString etat = qEnvironmentVariable("STATE_DIRECTORY").section(QLatin1Char(':'), 0, 0);
  if (!etat.isEmpty()) return QDir::cleanPath(etat);
  return QStringLiteral("/var/lib/orbalis");
}

namespace {
// Why the user base may not be trusted at that path (empty: it may be, or it does not exist): a
// folder or file of another local user, or one that anyone may write to, could be swapped by that
// user for a base of their own making, logins and passwords included.
QString RefusProprietaire(const QString& AChemin) {
  struct stat etat {};
  if (::stat(QFile::encodeName(AChemin).constData(), &etat) != 0) return QString();
  if (etat.st_uid != 0 && etat.st_uid != ::geteuid())
    return Format(LireChaine(ApplicationControleur_RS_AutreProprietaire_SD), AChemin, int64_t(etat.st_uid));
  // A folder with the sticky bit lets nobody else replace or remove the file once it is this user's.
  if ((etat.st_mode & S_IWOTH) && !(S_ISDIR(etat.st_mode) && (etat.st_mode & S_ISVTX)))
    return Format(LireChaine(ApplicationControleur_RS_ModifiableParTous_S), AChemin);
  return QString();
}
}  // namespace

namespace {
// The default proxy list of the interlocutor through which the controller publishes its services;
// nil when there is no such interlocutor or it has no list.
TListeProxiesServicesInvocables* ListeServicesPublies() {
  const TRef<IGestionnaireInterlocuteurs> gestionnaire = GetGestionnaireInterlocuteurs();
  const TRef<IInterlocuteur> interlocuteur =
      gestionnaire ? gestionnaire->GetInterlocuteur(NumeroInterlocuteurDiffusionUtilisateurs) : TRef<IInterlocuteur>();
  return interlocuteur ? interlocuteur->GetListeProxiesParDefaut() : nullptr;
}

// What the published-base service asks of the manager: the network base it holds now (nil once
// closed).
class TFournisseurNetBaseGestionnaire : public TObjetInterfacable, public IFournisseurNetBaseUtilisateurs {
  ORB_INTERFACES(TObjetInterfacable, IFournisseurNetBaseUtilisateurs)
 public:
  explicit TFournisseurNetBaseGestionnaire(IGestionNetBaseUtilisateurs* AGestion)
      : TObjetInterfacable(true), FGestion(AGestion) {}
  TNetBase* GetNetBaseUtilisateurs() override { return FGestion ? FGestion->GetNetBase() : nullptr; }

 protected:
  ~TFournisseurNetBaseGestionnaire() override = default;

 private:
  TRef<IGestionNetBaseUtilisateurs> FGestion;
};

// The published-base service over the manager; it lives in the list, through its proxy.
void PublierServiceBasePubliee(IGestionNetBaseUtilisateurs* AGestion) {
  TListeProxiesServicesInvocables* liste = ListeServicesPublies();
  if (!liste) return;
  TRef<IFournisseurNetBaseUtilisateurs> fournisseur(Creer<TFournisseurNetBaseGestionnaire>(AGestion));
  TRef<TServiceBasePublieeBaseUtilisateurs> service(
      Creer<TServiceBasePublieeBaseUtilisateurs>(liste, fournisseur.get()));
}

// Withdrawn before the manager goes, which the service holds.
void RetirerServiceBasePubliee() {
  if (TListeProxiesServicesInvocables* liste = ListeServicesPublies()) liste->SetProxy(IServiceBasePubliee::IID, nullptr);
}
}  // namespace

bool DemarrerBaseUtilisateurs(IInstanciateurBase* AInstanciateur, TMulticastEventsManager* AGestionnaireEvenements) {
  TRef<IGestionNetBaseUtilisateurs> gestion(
      Creer<TGestionBaseUtilisateurs>(AInstanciateur, NomFichierProfilsControleur(), AGestionnaireEvenements));
  TSingletonDictionnaireExtensions::AjouterExtension({IGestionBaseUtilisateurs::IID, IGestionNetBaseUtilisateurs::IID},
                                                     TRef<IInterface>(gestion.get()));
  bool ouvert = false;
  QString detail = RefusProprietaire(DossierDonneesControleur());
  if (detail.isEmpty()) detail = RefusProprietaire(gestion->GetNomFichier());
  if (detail.isEmpty()) {
    try {
      gestion->Instancier();
      ouvert = gestion->Ouvrir(true);
    } catch (const std::exception& e) {
      detail = QString::fromUtf8(e.what());
    }
  }
  if (ouvert) {
    PublierServiceBasePubliee(gestion.get());
    return true;
  }
  // Nobody may be watching: the reason goes to the journal, and the caller stops with a failure.
  if (const TRef<IJournauxEvenements> journaux = GetJournauxEvenements())
    journaux->AjouterEvenement(LireChaine(IdBase), LireChaine(PrioriteErreur),
                               LireChaine(ApplicationControleur_RS_ProblemeFichierProfils),
                               detail.isEmpty() ? gestion->GetNomFichier() : detail, 0);
  else
    qWarning("%s %s", qUtf8Printable(LireChaine(ApplicationControleur_RS_ProblemeFichierProfils)),
             qUtf8Printable(detail.isEmpty() ? gestion->GetNomFichier() : detail));
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionNetBaseUtilisateurs::IID);
  return false;
}

void ArreterBaseUtilisateurs() {
  if (!TSingletonDictionnaireExtensions::GetExtension(IGestionNetBaseUtilisateurs::IID)) return;
  RetirerServiceBasePubliee();
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionNetBaseUtilisateurs::IID);
}
