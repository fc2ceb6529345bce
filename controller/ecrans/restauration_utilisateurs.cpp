#include "restauration_utilisateurs.h"

#include "chaines_ecrans.h"
#include "exceptions.h"
#include "fichiers_dialogues.h"
#include "format.h"
#include "gestionnaire_utilisateurs.h"
#include "pile_gestion_message_simple.h"
#include "services_controleur.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The toolkit's open dialog: read the file only, leave the current folder, both the folder and the
// file must exist; it opens on the suggested file, in its folder when there is one.
QString ChoisirFichierRestaurationParDefaut(const QString& ATitre, const QString& AFiltre,
                                            const QString& AFichierSuggere) {
  const QFileInfo suggere(AFichierSuggere);
  QString fichier = suggere.fileName();
  if (!TVmDialogueFichiers::ChoisirFichier(fichier, AFiltre, nullptr, ofPathMustExist | ofFileMustExist, QString(),
                                           ATitre, DossierInitialRestauration(AFichierSuggere)))
    return QString();
  return fichier;
}

}  // namespace

QString DossierInitialRestauration(const QString& AFichierSuggere) {
  const QFileInfo dossier(QFileInfo(AFichierSuggere).absolutePath());
  if (!AFichierSuggere.isEmpty() && dossier.isDir()) return dossier.absoluteFilePath();
  // The older version's folder is not on this machine: the data folder, where the copies of the
  // base are kept (never the process's working folder).
  return DossierDonneesControleur();
}

QString FichierSuggereRestauration(const QString& AAnnee) {
  return QDir(QDir::homePath()).filePath(QStringLiteral("ORBALIS ") + AAnnee + QStringLiteral("/ZevUdaOb") + AAnnee +
                                         QStringLiteral(".Profils"));
}

bool RecupererProfilUtilisateurs(const QString& AFichierSuggere, const TContexteRestauration& AContexte) {
  // Copied whole: the context may belong to the screen that the logout releases.
  const TContexteRestauration contexte = AContexte;
  const auto message = [&contexte](const QString& AMessage) {
    if (contexte.Message)
      contexte.Message(AMessage, QString());
    else
      AfficherMessageSimple(true, AMessage, QString(), GMS_Information, 0);
  };

  const QString titre = LireChaine(RestaurationUtilisateurs_RS_TitreDialogue);
  // The older versions' files first (the dialog shows them at its opening), then the kept copies.
  const QString filtre =
      LireChaine(RestaurationUtilisateurs_RS_Filtre) + QLatin1Char('|') + LireChaine(RestaurationUtilisateurs_RS_FiltreCopies);
  const QString fichier = contexte.ChoisirFichier ? contexte.ChoisirFichier(titre, filtre, AFichierSuggere)
                                                  : ChoisirFichierRestaurationParDefaut(titre, filtre, AFichierSuggere);
  if (fichier.isEmpty()) return false;

  const bool serveurActif = contexte.ServeurActif && contexte.ServeurActif();
  QString question = Format(LireChaine(RestaurationUtilisateurs_RS_Remplacement_S), QFileInfo(fichier).fileName());
  if (serveurActif) question += QLatin1Char('\n') + LireChaine(RestaurationUtilisateurs_RS_Desactivation);
  question += QLatin1Char('\n') + LireChaine(RestaurationUtilisateurs_RS_Confirmation);
  const bool oui = contexte.Confirmer ? contexte.Confirmer(question)
                                      : AfficherMessageSimple(true, question, QString(), GMS_Confirmation,
                                                              GMS_BoutonOui | GMS_BoutonNon) == mrYes;
  if (!oui) return false;

  if (serveurActif && contexte.ArreterServeur) contexte.ArreterServeur();
  if (contexte.DeconnecterUtilisateur) contexte.DeconnecterUtilisateur();
  // From here on, nothing of the calling screen is used.
  const auto redemarrer = [&contexte, serveurActif] {
    if (serveurActif && contexte.RedemarrerServeur) contexte.RedemarrerServeur();
  };
  try {
    const TRef<IGestionNetBaseUtilisateurs> gestion = GetGestionNetBaseUtilisateurs();
    if (!gestion)
      message(Format(LireChaine(ImplGestionBaseUtilisateurs_RS_LectureImpossible_S), QFileInfo(fichier).fileName()));
    else
      gestion->Remplacer(fichier);
  } catch (const Exception& e) {
    message(e.Message());
  } catch (...) {
    redemarrer();
    throw;
  }
  redemarrer();
  return true;
}
