/*
 * Gives tests two scoped fixtures whose constructors change process-wide state and whose
 * destructors undo it. TSystemctlEssai writes a shell script named systemctl into a temporary
 * folder, puts that folder first on PATH and points the unit folder variables at its subfolders;
 * tests then set unit states and read the recorded calls and the written unit files.
 * TPileEnregistree registers a message stack built on TMessagesEnregistres, so messages are
 * collected instead of shown.
 */
#pragma once
// Test helpers: a stand-in systemctl on PATH that records its arguments, and a message stack
// that records what the program shows.

#include "dictionnaire_extensions.h"
#include "pile_gestion_message_simple.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A folder with a stand-in "systemctl": each call appends its arguments (one "[arg]" each) to
// a journal; "show" answers the state written in etats/<unit> ("active", ...) or not-found.
// The unit folder is unites/, and systeme/ stands for the folders of the system's own units.
class TSystemctlEssai {
 public:
  TSystemctlEssai() {
    QDir(FDossier.path()).mkpath(QStringLiteral("bin"));
    QDir(FDossier.path()).mkpath(QStringLiteral("etats"));
    QDir(FDossier.path()).mkpath(QStringLiteral("unites"));
    QDir(FDossier.path()).mkpath(QStringLiteral("systeme"));
    const QString script = Bin() + QStringLiteral("/systemctl");
    QFile f(script);
    f.open(QIODevice::WriteOnly);
    // Each call logs one line of bracketed arguments: `systemctl enable a.service` logs
    // "[enable][a.service]". For show, the last argument names a file in etats/: if it exists, the
    // answer is LoadState=loaded with the file's content as ActiveState; otherwise it is not-found
    // and inactive. Every call exits with 0.
    f.write(QStringLiteral("#!/bin/sh\n"
                           "for a in \"$@\"; do printf '[%s]' \"$a\" >> '%1'; done\n"
                           "echo >> '%1'\n"
                           "if [ \"$1\" = show ]; then\n"
                           "  eval u=\\${$#}\n"
                           "  if [ -f '%2/'\"$u\" ]; then echo LoadState=loaded; echo ActiveState=$(cat '%2/'\"$u\");\n"
                           "  else echo LoadState=not-found; echo ActiveState=inactive; fi\n"
                           "fi\n"
                           "exit 0\n")
                .arg(Journal(), Etats())
                .toUtf8());
    f.close();
    // The script must be executable by its owner for the shell to run it through PATH.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    FAncienPath = qgetenv("PATH");
    // Prepended, so this script comes before any other systemctl for the process and the programs
    // it starts.
    qputenv("PATH", Bin().toUtf8() + ':' + FAncienPath);
    // The previous values are kept so the destructor can restore them.
    FAncienDossier = qgetenv("ORB_DOSSIER_UNITES_SYSTEMD");
    qputenv("ORB_DOSSIER_UNITES_SYSTEMD", Unites().toUtf8());
    FAnciensDossiersSysteme = qgetenv("ORB_DOSSIERS_SYSTEMD");
    qputenv("ORB_DOSSIERS_SYSTEMD", Systeme().toUtf8());
  }
  ~TSystemctlEssai() {
    qputenv("PATH", FAncienPath);
    Restaurer("ORB_DOSSIER_UNITES_SYSTEMD", FAncienDossier);
    Restaurer("ORB_DOSSIERS_SYSTEMD", FAnciensDossiersSysteme);
  }
  QString Racine() const { return FDossier.path(); }
  QString Bin() const { return FDossier.path() + QStringLiteral("/bin"); }
  QString Unites() const { return FDossier.path() + QStringLiteral("/unites"); }
  QString Etats() const { return FDossier.path() + QStringLiteral("/etats"); }
  QString Systeme() const { return FDossier.path() + QStringLiteral("/systeme"); }
  // A unit of the system (its text does not matter).
  void AjouterUniteSysteme(const QString& AFichier) const {
    QFile f(Systeme() + QLatin1Char('/') + AFichier);
    f.open(QIODevice::WriteOnly);
    f.write("[Unit]\nDescription=unité du système\n");
  }
  QString Journal() const { return FDossier.path() + QStringLiteral("/systemctl.journal"); }
  // Before any call there is no journal file and the list is empty; each element holds one call's
  // bracketed arguments.
  QStringList Appels() const {
    QFile f(Journal());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
  // The file name must be the unit name as show receives it last, such as "x.service"; a value
  // such as "active" is written without a newline.
  void DefinirEtat(const QString& AUnite, const QString& AEtat) const {
    QFile f(Etats() + QLatin1Char('/') + AUnite);
    f.open(QIODevice::WriteOnly);
    f.write(AEtat.toUtf8());
  }
  QString LireUnite(const QString& ANom) const {
    QFile f(Unites() + QLatin1Char('/') + ANom);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
  }

 private:
  // An empty saved value is taken as unset, so a variable that held an empty string comes back
  // unset.
  static void Restaurer(const char* AVariable, const QByteArray& AValeur) {
    if (AValeur.isEmpty())
      qunsetenv(AVariable);
    else
      qputenv(AVariable, AValeur);
  }
  // QTemporaryDir deletes the whole tree, journal and unit files included, when the fixture is
  // destroyed.
  QTemporaryDir FDossier;
  QByteArray FAncienPath;
  QByteArray FAncienDossier;
  QByteArray FAnciensDossiersSysteme;
};

// The messages shown while it is registered.
class TMessagesEnregistres : public TObjetInterfacable, public IGestionMessageSimple {
  ORB_INTERFACES(TObjetInterfacable, IGestionMessageSimple)
 public:
  TMessagesEnregistres() : TObjetInterfacable(true) {}
  QStringList Messages;
  int32_t AfficherMessage(bool, const QString& AMessage, const QString&, uint8_t AType, uint8_t ABoutons, QObject*,
                          bool, bool) override {
    Messages << AMessage;
    // The reply is the one given without a screen, chosen from the message type and the buttons,
    // so code that waits for an answer carries on.
    return ReponseSansInterface(AType, ABoutons);
  }
  void AfficherMessageAvecDelai(const QString& AMessage, const QString&, int32_t, uint8_t, uint8_t, bool) override {
    Messages << AMessage;
  }
  bool GetValeur() override { return false; }

 protected:
  ~TMessagesEnregistres() override = default;
};

class TPileEnregistree {
 public:
  // The recorder is kept in FMessages so Messages can read it after the stack has taken its own
  // reference.
  TPileEnregistree() : FMessages(Creer<TMessagesEnregistres>()) {
    TSingletonDictionnaireExtensions::AjouterExtension(
        IPileGestionMessageSimple::IID,
        TRef<IPileGestionMessageSimple>(Creer<TPileGestionMessageSimple>(TRef<IGestionMessageSimple>(FMessages.get()))));
  }
  ~TPileEnregistree() { TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID); }
  // The cast relies on FMessages being created as a TMessagesEnregistres in the constructor and
  // never reassigned.
  const QStringList& Messages() const { return static_cast<TMessagesEnregistres*>(FMessages.get())->Messages; }

 private:
  TRef<IGestionMessageSimple> FMessages;
};
