// The single-instance guard within one process: one holder per name and machine folder, the
// request to come forward, and the refusal, naming it, of a lock folder others could tamper with,
// with the command that mends it.

#include "chemins_surs.h"
#include "instance_unique.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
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
    // The command the refusal gives (an expression capturing it in the text), typed as it stands:
    // afterwards the folder serves. Empty: the mend is in words.
    QString Commande = QString();
  };
  const QString chaine = racine.filePath(QStringLiteral("chaine"));
  std::vector<Cas> cas = {
      {racine.filePath(QStringLiteral("lien")), [&](const QString& d) { QFile::link(reel, d); }, QStringLiteral("lien symbolique"),
       QStringLiteral("en root : (rm .+ && mkdir -m 0755 .+), ou choisissez")},
      {racine.filePath(QStringLiteral("ouvert")), [](const QString& d) {
         QDir().mkpath(d);
         ::chmod(QFile::encodeName(d).constData(), 0777);
       }, QStringLiteral("peut être modifié par d'autres utilisateurs (droits 0777 : chmod go-w"),
       QStringLiteral(": (chmod go-w .+), ou choisissez")},
      {racine.filePath(QStringLiteral("fichier")), [](const QString& d) {
         QFile f(d);
         f.open(QIODevice::WriteOnly);
       }, QStringLiteral("n'est pas un dossier")},
      {racine.filePath(QStringLiteral("parent-ouvert/verrous")), [&](const QString& d) {
         QDir().mkpath(d);
         ::chmod(QFile::encodeName(racine.filePath(QStringLiteral("parent-ouvert"))).constData(), 0777);
       }, QStringLiteral("peut être modifié par d'autres utilisateurs"), QStringLiteral(": (chmod go-w .+)\\)$")},
      // Private as given and where it leads; the link in the middle of the chain is not.
      {racine.filePath(QStringLiteral("par-chaine/verrous")), [&](const QString&) {
         QDir().mkpath(chaine);
         ::chmod(QFile::encodeName(chaine).constData(), 0777);
         QFile::link(reel, chaine + QStringLiteral("/relais"));
         QFile::link(chaine + QStringLiteral("/relais"), racine.filePath(QStringLiteral("par-chaine")));
       }, QStringLiteral("est dans le dossier %1, où d'autres utilisateurs peuvent écrire").arg(chaine),
       QStringLiteral(": (chmod go-w .+), ou choisissez")},
  };
  // A folder another user made (only root can make one here).
  if (::geteuid() == 0)
    cas.push_back({racine.filePath(QStringLiteral("autrui")), [](const QString& d) {
                     QDir().mkpath(d);
                     ::chmod(QFile::encodeName(d).constData(), 0755);
                     if (::chown(QFile::encodeName(d).constData(), 65534, 65534) != 0) ADD_FAILURE();
                   }, QStringLiteral("appartient à l'utilisateur %1").arg(plateforme::NomCompte(65534)),
                   QStringLiteral("en root : (chown -R root .+ && chmod go-w .+), ou choisissez")});
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Dossier.toStdString());
    c.Preparer(c.Dossier);
    QString commande;
    {
      TInstanceUnique instance(QStringLiteral("Global\\Essai"), c.Dossier);
      EXPECT_EQ(instance.Acquerir(), TypeEtatInstance::Erreur) << qPrintable(c.Dossier);
      EXPECT_TRUE(instance.Erreur().contains(c.Dossier)) << qPrintable(instance.Erreur());
      EXPECT_TRUE(instance.Erreur().contains(c.Raison)) << qPrintable(instance.Erreur());
      EXPECT_FALSE(instance.Detenu());
      if (c.Commande.isEmpty()) continue;
      const QRegularExpressionMatch m = QRegularExpression(c.Commande).match(instance.Erreur());
      ASSERT_TRUE(m.hasMatch()) << qPrintable(instance.Erreur());
      commande = m.captured(1);
    }
    QProcess bash;
    bash.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), commande});
    ASSERT_TRUE(bash.waitForFinished(30000));
    EXPECT_EQ(bash.exitCode(), 0) << qPrintable(commande) << bash.readAllStandardError().constData();
    TInstanceUnique repare(QStringLiteral("Global\\Essai"), c.Dossier);
    EXPECT_EQ(repare.Acquerir(), TypeEtatInstance::Detenu) << qPrintable(commande) << " : " << qPrintable(repare.Erreur());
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
  EXPECT_EQ(raison, QStringLiteral("le dossier %1 peut être modifié par d'autres utilisateurs (droits 0770 : chmod go-w %1)")
                        .arg(neuf));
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
