#pragma once
// The golden files of the independent Python writer of user-base files, and its reader.

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

// Runs userbase/tests/vecteurs_fichier_utilisateurs.py once: name -> bytes.
const QMap<QString, QByteArray>& VecteursFichierUtilisateurs();
// Has the Python reader read a current user-base file: its content, or an empty object when it
// refused the file (the reason then goes to AErreur).
QJsonObject LireFichierUtilisateursPython(const QString& ANomFichier, QString* AErreur = nullptr);
