#include "services_controleur.h"

#include "chemins.h"
#include "dictionnaire_extensions.h"
#include "exceptions.h"
#include "fichier_utilisateurs.h"
#include "gestionnaire_utilisateurs.h"
#include "journal_evenements.h"
#include "journal_evenements_systeme.h"

#include <QDir>
#include <QFileInfo>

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

bool DemarrerBaseUtilisateurs(IInstanciateurBase* AInstanciateur, TMulticastEventsManager* AGestionnaireEvenements) {
  TRef<IGestionNetBaseUtilisateurs> gestion(
      Creer<TGestionBaseUtilisateurs>(AInstanciateur, NomFichierProfilsControleur(), AGestionnaireEvenements));
  TSingletonDictionnaireExtensions::AjouterExtension({IGestionBaseUtilisateurs::IID, IGestionNetBaseUtilisateurs::IID},
                                                     TRef<IInterface>(gestion.get()));
  bool ouvert = false;
  QString detail;
  try {
    gestion->Instancier();
    ouvert = gestion->Ouvrir(true);
  } catch (const std::exception& e) {
    detail = QString::fromUtf8(e.what());
  }
  if (ouvert) return true;
  // Nobody may be watching: the reason goes to the journal, and the caller stops with a failure.
  if (const TRef<IJournauxEvenements> journaux = GetJournauxEvenements())
    journaux->AjouterEvenement(LireChaine(IdBase), LireChaine(PrioriteErreur),
                               LireChaine(ApplicationControleur_RS_ProblemeFichierProfils),
                               detail.isEmpty() ? gestion->GetNomFichier() : detail, 0);
  else
    qWarning("%s %s", qUtf8Printable(LireChaine(ApplicationControleur_RS_ProblemeFichierProfils)),
             qUtf8Printable(gestion->GetNomFichier()));
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionNetBaseUtilisateurs::IID);
  return false;
}

void ArreterBaseUtilisateurs() {
  if (!TSingletonDictionnaireExtensions::GetExtension(IGestionNetBaseUtilisateurs::IID)) return;
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionNetBaseUtilisateurs::IID);
}
