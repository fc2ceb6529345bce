// The single-instance guard within one process: one holder per name and machine folder, the
// request to come forward, and the refusal, naming it, of a lock folder others could tamper with.

#include "instance_unique.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using plateforme::TInstanceUnique;
using plateforme::TypeEtatInstance;

TEST(InstanceUnique, OneHolderAndTheRequestToComeForward) {
  QTemporaryDir racine;
  const QString dossier = racine.filePath(QStringLiteral("verrous"));
  int activations = 0;
  {
    TInstanceUnique premier(QStringLiteral("Global\\Essai"), dossier);
    ASSERT_EQ(premier.Acquerir(), TypeEtatInstance::Detenu) << qPrintable(premier.Erreur());
    EXPECT_TRUE(premier.DetientVerrouMachine());
    premier.DefinirSurActivation([&] { ++activations; });
    // The folder is created for the others to look into, but only its owner writes there.
    EXPECT_EQ(QFileInfo(dossier).permissions() & (QFile::WriteGroup | QFile::WriteOther), QFile::Permissions());
    TInstanceUnique second(QStringLiteral("Global\\Essai"), dossier);
    EXPECT_EQ(second.Acquerir(), TypeEtatInstance::AutreInstance);
    QElapsedTimer chrono;
    chrono.start();
    while (activations == 0 && chrono.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(activations, 1);
    // Another name, or the same name in another machine folder, is another guard.
    TInstanceUnique autreNom(QStringLiteral("Global\\Autre"), dossier);
    EXPECT_EQ(autreNom.Acquerir(), TypeEtatInstance::Detenu);
    TInstanceUnique autreDossier(QStringLiteral("Global\\Essai"), racine.filePath(QStringLiteral("ailleurs")));
    EXPECT_EQ(autreDossier.Acquerir(), TypeEtatInstance::Detenu);
    EXPECT_NE(autreDossier.NomAbstrait(), premier.NomAbstrait());
  }
  // Free again once the holder is gone.
  TInstanceUnique troisieme(QStringLiteral("Global\\Essai"), dossier);
  EXPECT_EQ(troisieme.Acquerir(), TypeEtatInstance::Detenu);
}

TEST(InstanceUnique, LockFolderOthersCouldTamperWithIsRefusedByName) {
  QTemporaryDir racine;
  const QString reel = racine.filePath(QStringLiteral("reel"));
  ASSERT_TRUE(QDir().mkpath(reel));
  struct Cas {
    QString Dossier;
    std::function<void(const QString&)> Preparer;
    QString Raison;
  };
  std::vector<Cas> cas = {
      {racine.filePath(QStringLiteral("lien")), [&](const QString& d) { QFile::link(reel, d); }, QStringLiteral("lien symbolique")},
      {racine.filePath(QStringLiteral("ouvert")), [](const QString& d) {
         QDir().mkpath(d);
         ::chmod(QFile::encodeName(d).constData(), 0777);
       }, QStringLiteral("peut être modifié par d'autres utilisateurs")},
      {racine.filePath(QStringLiteral("fichier")), [](const QString& d) {
         QFile f(d);
         f.open(QIODevice::WriteOnly);
       }, QStringLiteral("n'est pas un dossier")},
      {racine.filePath(QStringLiteral("parent-ouvert/verrous")), [&](const QString& d) {
         QDir().mkpath(d);
         ::chmod(QFile::encodeName(racine.filePath(QStringLiteral("parent-ouvert"))).constData(), 0777);
       }, QStringLiteral("peut être modifié par d'autres utilisateurs")},
  };
  // A folder another user made (only root can make one here).
  if (::geteuid() == 0)
    cas.push_back({racine.filePath(QStringLiteral("autrui")), [](const QString& d) {
                     QDir().mkpath(d);
                     ::chmod(QFile::encodeName(d).constData(), 0755);
                     if (::chown(QFile::encodeName(d).constData(), 65534, 65534) != 0) ADD_FAILURE();
                   }, QStringLiteral("appartient à un autre utilisateur (uid 65534)")});
  for (const Cas& c : cas) {
    c.Preparer(c.Dossier);
    TInstanceUnique instance(QStringLiteral("Global\\Essai"), c.Dossier);
    EXPECT_EQ(instance.Acquerir(), TypeEtatInstance::Erreur) << qPrintable(c.Dossier);
    EXPECT_TRUE(instance.Erreur().contains(c.Dossier)) << qPrintable(instance.Erreur());
    EXPECT_TRUE(instance.Erreur().contains(c.Raison)) << qPrintable(instance.Erreur());
    EXPECT_FALSE(instance.Detenu());
  }
}

TEST(InstanceUnique, PrivateFolderCheck) {
  QTemporaryDir racine;
  QString raison;
  const QString neuf = racine.filePath(QStringLiteral("neuf"));
  ASSERT_TRUE(plateforme::VerifierDossierPrive(neuf, true, &raison)) << qPrintable(raison);
  EXPECT_EQ(QFileInfo(neuf).permissions() & 0x0077, 0);
  // A folder of ours readable by others is closed again; one that others could write in is refused
  // (they may have left links in it).
  ::chmod(QFile::encodeName(neuf).constData(), 0755);
  ASSERT_TRUE(plateforme::VerifierDossierPrive(neuf, false, &raison));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(neuf).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ::chmod(QFile::encodeName(neuf).constData(), 0770);
  EXPECT_FALSE(plateforme::VerifierDossierPrive(neuf, false, &raison));
  EXPECT_EQ(raison, QStringLiteral("le dossier %1 peut être modifié par d'autres utilisateurs").arg(neuf));
  ::chmod(QFile::encodeName(neuf).constData(), 0700);
  // In a parent that every user writes to without the sticky bit, another user could swap it.
  const QString ouvert = racine.filePath(QStringLiteral("ouvert"));
  ASSERT_TRUE(QDir().mkpath(ouvert + QStringLiteral("/prive")));
  ::chmod(QFile::encodeName(ouvert).constData(), 0777);
  EXPECT_FALSE(plateforme::VerifierDossierPrive(ouvert + QStringLiteral("/prive"), false, &raison));
  EXPECT_TRUE(raison.contains(QStringLiteral("n'est pas protégé"))) << qPrintable(raison);
  ::chmod(QFile::encodeName(ouvert).constData(), 0700);
  const QString lien = racine.filePath(QStringLiteral("lien"));
  ASSERT_TRUE(QFile::link(neuf, lien));
  EXPECT_FALSE(plateforme::VerifierDossierPrive(lien, true, &raison));
  EXPECT_EQ(raison, QStringLiteral("le dossier %1 est un lien symbolique").arg(lien));
  EXPECT_FALSE(plateforme::VerifierDossierPrive(racine.filePath(QStringLiteral("absent")), false, &raison));
}
