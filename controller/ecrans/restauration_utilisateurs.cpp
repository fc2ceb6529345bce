// Placeholder until the restore lands: nothing is restored.
#include "restauration_utilisateurs.h"

#include <QDir>

QString FichierSuggereRestauration(const QString& AAnnee) {
  return QDir::homePath() + QStringLiteral("/ORBALIS ") + AAnnee + QStringLiteral("/ZevUdaOb") + AAnnee +
         QStringLiteral(".Profils");
}

bool RecupererProfilUtilisateurs(const QString&, const TContexteRestauration&) { return false; }
