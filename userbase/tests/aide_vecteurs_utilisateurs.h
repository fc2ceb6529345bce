#pragma once
// The golden files of the independent Python writer of user-base files, and its reader; the
// independent reader that takes the base-file format to the letter.

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

// Runs userbase/tests/vecteurs_fichier_utilisateurs.py once: name -> bytes.
const QMap<QString, QByteArray>& VecteursFichierUtilisateurs();
// Has the Python reader read a current user-base file: its content, or an empty object when it
// refused the file (the reason then goes to AErreur).
QJsonObject LireFichierUtilisateursPython(const QString& ANomFichier, QString* AErreur = nullptr);

// Has lecteur_base_format.py (a reader of the base-file format taken to the letter, which stops at
// the first section that is no command) read those bytes: the base they hold, or an empty object
// when it refused them (the reason then goes to AErreur).
QJsonObject LireBaseFormatPython(const QByteArray& AOctets, QString* AErreur = nullptr);
