// Where the built program keeps its data, run from a copy of it in a temporary folder (that copy's
// folder is "the program's folder"): as a desktop program in the user's data folder, as a service in
// its state folder, never beside the program; the data an earlier version left beside the program
// (user base, settings file, journal) moved once into the data folder, also across file systems,
// and journalled; a move that cannot be made leaves them in place and the program runs on them
// there, saying so; a data folder that already has its base leaves the earlier one alone.

#include "environnement_programme_essai.h"
#include "flux_fichier.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <vector>

#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString NomBase = QStringLiteral("ZevUdaOb2012.profils");
const QString NomParametres = QStringLiteral("orbalis-controleur.xcfg");
const QString SousDossierUtilisateur = QStringLiteral("Velmora/ORBALIS/Controleur");

QByteArray Empreinte(const QString& AChemin) {
  QFile f(AChemin);
  return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

// Every journal text under a folder, the script escapes taken off.
QString Journaux(const QString& ADossier) {
  QString texte;
  QDirIterator it(ADossier, {QStringLiteral("Journal.log")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile f(it.next());
    if (f.open(QIODevice::ReadOnly)) texte += QString::fromUtf8(f.readAll());
  }
  return texte.replace(QStringLiteral("\\'"), QStringLiteral("'"));
}

class DossierDonnees : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FRacine.isValid());
    const QString source = QStringLiteral(ORB_BINARY_DIR "/controller/orbalis-controleur");
    if (!QFile::exists(source)) GTEST_SKIP() << "programme orbalis-controleur absent";
    for (const char* d : {"programme", "verrous", "temp", "config", "runtime", "maison"}) ASSERT_TRUE(QDir().mkpath(Chemin(d)));
    QFile::setPermissions(Chemin("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(QFile::copy(source, Programme()));
    ASSERT_TRUE(QFile::setPermissions(Programme(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QFile machine(Chemin("config") + QStringLiteral("/HKEY_LOCAL_MACHINE.ini"));
    ASSERT_TRUE(machine.open(QIODevice::WriteOnly));
    machine.write("[Software]\n"
                  "Velmora\\Orbalis\\Controleur\\Connexion\\Port%20TCP%20Serveur=sz:0\n"
                  "Velmora\\Orbalis\\Controleur\\Connexion\\Port%20UDP%20Serveur=sz:0\n");
  }
  QString Chemin(const char* ANom) const { return FRacine.filePath(QLatin1String(ANom)); }
  QString Programme() const { return Chemin("programme") + QStringLiteral("/orbalis-controleur"); }
  QString DossierProgramme() const { return Chemin("programme"); }
  QString DonneesUtilisateur() const { return Chemin("maison") + QStringLiteral("/.local/share/") + SousDossierUtilisateur; }
  QString DonneesMachine() const { return Chemin("communes") + QStringLiteral("/orbalis"); }
  // A run to its end (a service command); its output and exit status.
  QString Commande(const QProcessEnvironment& AEnvironnement, const QStringList& AArguments, int* ACode = nullptr) {
    QProcess p;
    p.setProcessEnvironment(AEnvironnement);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(Programme(), AArguments);
    if (!p.waitForFinished(90000)) p.kill();
    p.waitForFinished(10000);
    if (ACode) *ACode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
  }

  // One run until it started, then SIGTERM; its output. ADonnees: $ORB_DOSSIER_DONNEES (none when
  // empty); AEtat: $STATE_DIRECTORY of a service (a desktop program when empty).
  QString Executer(const QString& ADonnees, const QString& AEtat) { return ExecuterEnsemble(ADonnees, AEtat, 1).value(0); }
  // ANombre copies started together, each run until it started or ended, then SIGTERM; their outputs.
  QProcessEnvironment Environnement(const QString& ADonnees, const QString& AEtat) const {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    PlacerProgrammeEssai(e, ADonnees, FRacine.path());
    for (const char* v : {"ORB_DOSSIER_DONNEES", "APPDATA", "XDG_DATA_HOME", "STATE_DIRECTORY"}) e.remove(QLatin1String(v));
    if (!ADonnees.isEmpty()) e.insert(QStringLiteral("ORB_DOSSIER_DONNEES"), ADonnees);
    if (!AEtat.isEmpty()) e.insert(QStringLiteral("STATE_DIRECTORY"), AEtat);
    e.insert(QStringLiteral("HOME"), Chemin("maison"));
    // The machine's data folder (root's and the service's data in "orbalis" there), never the real one.
    e.insert(QStringLiteral("ORB_DONNEES_COMMUNES"), Chemin("communes"));
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    e.insert(QStringLiteral("ORB_REPERTOIRE_LANGUES"), QStringLiteral(ORB_BINARY_DIR "/controller"));
    return e;
  }
  QStringList ExecuterEnsemble(const QString& ADonnees, const QString& AEtat, int ANombre) {
    const QProcessEnvironment e = Environnement(ADonnees, AEtat);
    std::vector<std::unique_ptr<QProcess>> processus;
    for (int i = 0; i < ANombre; ++i) {
      processus.push_back(std::make_unique<QProcess>());
      processus.back()->setProcessEnvironment(e);
      processus.back()->setProcessChannelMode(QProcess::MergedChannels);
    }
    for (const auto& p : processus)
      p->start(Programme(), AEtat.isEmpty() ? QStringList{} : QStringList{QStringLiteral("-svc")});
    QStringList sorties;
    for (const auto& p : processus) {
      if (!p->waitForStarted(30000)) {
        sorties << QStringLiteral("non démarré");
        continue;
      }
      QByteArray sortie;
      QElapsedTimer t;
      t.start();
      while (!sortie.contains("Application démarrée") && p->state() == QProcess::Running && t.elapsed() < 90000)
        if (p->waitForReadyRead(1000)) sortie += p->readAll();
      sorties << QString::fromUtf8(sortie);
    }
    for (int i = 0; i < ANombre; ++i) {
      QProcess& p = *processus[std::size_t(i)];
      p.terminate();
      if (!p.waitForFinished(60000)) p.kill();
      p.waitForFinished(10000);
      sorties[i] += QString::fromUtf8(p.readAll());
    }
    return sorties;
  }
  // A first run as an earlier version made it: its data beside the program.
  void DonneesAnciennes() {
    const QString sortie = Executer(DossierProgramme(), QString());
    ASSERT_TRUE(sortie.contains(QStringLiteral("Application démarrée"))) << sortie.toStdString();
    for (const QString& nom : {NomBase, NomParametres, QStringLiteral("JournalEvenements")})
      ASSERT_TRUE(QFileInfo::exists(DossierProgramme() + QLatin1Char('/') + nom)) << nom.toStdString();
    FEmpreinteBase = Empreinte(DossierProgramme() + QLatin1Char('/') + NomBase);
  }
  void VerifierDeplacement(const QString& ANouveau, const QString& ASortie) {
    EXPECT_TRUE(ASortie.contains(QStringLiteral("Application démarrée"))) << ASortie.toStdString();
    for (const QString& nom : {NomBase, NomParametres, QStringLiteral("JournalEvenements")}) {
      EXPECT_FALSE(QFileInfo::exists(DossierProgramme() + QLatin1Char('/') + nom)) << nom.toStdString();
      EXPECT_TRUE(QFileInfo::exists(ANouveau + QLatin1Char('/') + nom)) << nom.toStdString();
    }
    // The same base, opened there.
    EXPECT_EQ(Empreinte(ANouveau + QLatin1Char('/') + NomBase), FEmpreinteBase);
    const QString journal = Journaux(ANouveau);
    EXPECT_EQ(journal.count(QStringLiteral("Les données du contrôleur ont été déplacées de %1 vers %2")
                                .arg(DossierProgramme(), ANouveau)),
              1)
        << journal.toStdString();
    // The earlier run's journal came along.
    EXPECT_EQ(journal.count(QStringLiteral("Lancement de l'application")), 2);
  }

  QTemporaryDir FRacine;
  QByteArray FEmpreinteBase;
};

// A desktop program keeps its data in its user's data folder; root's, in the machine's folder that
// the service's unit gets as its state folder: one base for root's window and the service.
TEST_F(DossierDonnees, ProgrammeDeBureauDansLeDossierDeDonneesDeLUtilisateur) {
  const QString sortie = Executer(QString(), QString());
  const QString dossier = ::geteuid() == 0 ? DonneesMachine() : DonneesUtilisateur();
  ASSERT_TRUE(sortie.contains(QStringLiteral("Application démarrée"))) << sortie.toStdString();
  EXPECT_TRUE(QFileInfo::exists(dossier + QLatin1Char('/') + NomBase));
  EXPECT_TRUE(QFileInfo::exists(dossier + QLatin1Char('/') + NomParametres));
  EXPECT_TRUE(Journaux(dossier).contains(QStringLiteral("Arrêt de l'application")));
  // Private, and nothing beside the program.
  struct stat etat {};
  ASSERT_EQ(::stat(QFile::encodeName(dossier).constData(), &etat), 0);
  EXPECT_EQ(etat.st_mode & 0777, 0700u);
  EXPECT_EQ(QDir(DossierProgramme()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"orbalis-controleur"});
}

// Root's window kept its base in root's own data folder, and the service started on a new empty
// base in its state folder, without the users, settings and copies administered so far. The
// installation of the service carries them there (moved once, kept copies and settings with the
// base), and the service then opens that base.
TEST_F(DossierDonnees, InstallerLeServiceEmporteLaBaseDeRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "le dossier de données de root";
  // The earlier window of root: its data in root's user folder, with kept copies.
  ASSERT_TRUE(Executer(DonneesUtilisateur(), QString()).contains(QStringLiteral("Application démarrée")));
  const QString base = DonneesUtilisateur() + QLatin1Char('/') + NomBase;
  const QStringList copies{NomBase + QStringLiteral(".20261201-101010.bak"), NomBase + QStringLiteral(".20261202-101010.bak")};
  for (const QString& copie : copies) ASSERT_TRUE(QFile::copy(base, DonneesUtilisateur() + QLatin1Char('/') + copie));
  FEmpreinteBase = Empreinte(base);
  QProcessEnvironment e = Environnement(QString(), QString());
  ASSERT_TRUE(QDir().mkpath(Chemin("unites")));
  e.insert(QStringLiteral("ORB_DOSSIER_UNITES_SYSTEMD"), Chemin("unites"));
  e.insert(QStringLiteral("ORB_DOSSIERS_SYSTEMD"), Chemin("unites"));
  e.insert(QStringLiteral("ORB_SYSTEMCTL"), QStringLiteral("/bin/true"));
  int code = -1;
  const QString sortie = Commande(e,
                                  {QStringLiteral("-InstallerServiceNT"), QStringLiteral("-Identifiant"),
                                   QStringLiteral("CTRLOb100Service"), QStringLiteral("-Titre"), QStringLiteral("Ctrl Ob100"),
                                   QStringLiteral("-Descriptif"), QStringLiteral("D"), QStringLiteral("-NomApplication"),
                                   QStringLiteral("Contrôleur ORBALIS")},
                                  &code);
  EXPECT_EQ(code, 0) << sortie.toStdString();
  EXPECT_TRUE(QFileInfo::exists(Chemin("unites") + QStringLiteral("/CTRLOb100Service.service"))) << sortie.toStdString();
  EXPECT_TRUE(sortie.contains(QStringLiteral("Les données du contrôleur ont été déplacées de %1 vers %2")
                                  .arg(DonneesUtilisateur(), DonneesMachine())))
      << sortie.toStdString();
  for (const QString& nom : QStringList{NomBase, NomParametres, QStringLiteral("JournalEvenements")} + copies) {
    EXPECT_TRUE(QFileInfo::exists(DonneesMachine() + QLatin1Char('/') + nom)) << nom.toStdString();
    EXPECT_FALSE(QFileInfo::exists(DonneesUtilisateur() + QLatin1Char('/') + nom)) << nom.toStdString();
  }
  EXPECT_EQ(Empreinte(DonneesMachine() + QLatin1Char('/') + NomBase), FEmpreinteBase);
  // The service, on its state folder, opens that base; so does root's window afterwards.
  EXPECT_TRUE(Executer(QString(), DonneesMachine()).contains(QStringLiteral("Application démarrée")));
  EXPECT_TRUE(Executer(QString(), QString()).contains(QStringLiteral("Application démarrée")));
  EXPECT_EQ(Journaux(DonneesMachine()).count(QStringLiteral("Lancement de l'application")), 3);
  EXPECT_FALSE(QFileInfo::exists(DonneesUtilisateur() + QLatin1Char('/') + NomBase));
}

// A window of another user than root works on its own base, which the service (root's) never
// reads: installing the service from there says where the service's base is.
TEST_F(DossierDonnees, UnAutreUtilisateurApprendOuEstLaBaseDuService) {
  if (::geteuid() == 0 && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
    GTEST_SKIP() << "setpriv absent";
  // The command as user 65534 (nobody) when the test runs as root: its folders open to it.
  ASSERT_EQ(::chmod(QFile::encodeName(FRacine.path()).constData(), 0711), 0);
  const QString unites = Chemin("unites-autre");
  ASSERT_TRUE(QDir().mkpath(unites));
  ASSERT_EQ(::chmod(QFile::encodeName(unites).constData(), 01777), 0);
  QProcessEnvironment e = Environnement(QString(), QString());
  e.insert(QStringLiteral("ORB_DOSSIER_UNITES_SYSTEMD"), unites);
  e.insert(QStringLiteral("ORB_DOSSIERS_SYSTEMD"), unites);
  e.insert(QStringLiteral("ORB_SYSTEMCTL"), QStringLiteral("/bin/true"));
  const QString maison = Chemin("maison-autre");
  ASSERT_TRUE(QDir().mkpath(maison));
  e.insert(QStringLiteral("HOME"), maison);
  const QString programme = QStringLiteral(ORB_BINARY_DIR "/controller/orbalis-controleur");
  const QStringList commande{QStringLiteral("-InstallerServiceNT"), QStringLiteral("-Identifiant"),
                             QStringLiteral("CTRLOb100Service"), QStringLiteral("-Titre"), QStringLiteral("Ctrl Ob100"),
                             QStringLiteral("-Descriptif"), QStringLiteral("D"), QStringLiteral("-NomApplication"),
                             QStringLiteral("Contrôleur ORBALIS")};
  QProcess p;
  p.setProcessEnvironment(e);
  p.setProcessChannelMode(QProcess::MergedChannels);
  if (::geteuid() == 0)
    p.start(QStringLiteral("setpriv"), QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", programme} + commande);
  else
    p.start(programme, commande);
  ASSERT_TRUE(p.waitForFinished(90000));
  const QString sortie = QString::fromUtf8(p.readAll());
  EXPECT_EQ(p.exitCode(), 0) << sortie.toStdString();
  EXPECT_TRUE(QFileInfo::exists(unites + QStringLiteral("/CTRLOb100Service.service"))) << sortie.toStdString();
  EXPECT_TRUE(sortie.contains(QStringLiteral("Le service utilise la base utilisateurs du dossier %1, celle de root.")
                                  .arg(DonneesMachine())))
      << sortie.toStdString();
  EXPECT_TRUE(sortie.contains(QStringLiteral("travaille sur celle du dossier %1/.local/share/%2")
                                  .arg(maison, SousDossierUtilisateur)))
      << sortie.toStdString();
}

// A data folder that cannot hold the base stops the start, and standard error says what is wrong
// there and names the folder: it said only "problème fichier profils" (a full folder, a folder on a
// read-only file system, a folder anyone may write to, or one inside such a folder).
TEST_F(DossierDonnees, UnDossierInutilisableDitPourquoi) {
  const QString dossier = Chemin("donnees");
  ASSERT_TRUE(QDir().mkpath(dossier));
  ASSERT_EQ(::chmod(QFile::encodeName(dossier).constData(), 0700), 0);
  // A base made there first, for the read-only case.
  ASSERT_TRUE(Executer(dossier, QString()).contains(QStringLiteral("Application démarrée")));
  // The file systems are mounted in a mount namespace of the run alone.
  QProcess essai;
  essai.start(QStringLiteral("unshare"), ::geteuid() == 0 ? QStringList{"-m", "true"} : QStringList{"-rm", "true"});
  const bool montages = essai.waitForFinished(10000) && essai.exitStatus() == QProcess::NormalExit && essai.exitCode() == 0;
  struct TypeCas {
    const char* Nom;
    QString Preparation;  // shell commands run before the program, in its namespace
    bool Montage;
    QString Attendu;
    QString Donnees = QString();  // the data folder when not the usual one
  };
  const QString d = Chemin("monte");
  const QString partage = Chemin("partage") + QStringLiteral("/donnees");
  ASSERT_TRUE(QDir().mkpath(d));
  const QString copie = QStringLiteral("cp '%1/%2' '%3'/").arg(dossier, NomBase, d);
  const TypeCas cas[] = {
      {"plein", QStringLiteral("mount -t tmpfs -o size=64k,mode=0700 tmpfs '%1' && (cat /dev/zero > '%1/remplissage' 2>/dev/null; true)").arg(d),
       true, QStringLiteral("problème fichier profils : plus assez de place dans le dossier de données %1 : 0 octet libre, il en "
                     "faut au moins").arg(d)},
      {"lecture seule", QStringLiteral("mount -t tmpfs -o size=1m,mode=0700 tmpfs '%1' && %2 && mount -o remount,ro '%1'").arg(d, copie),
       true, QStringLiteral("problème fichier profils : le dossier de données %1 est sur un système de fichiers monté en lecture seule").arg(d)},
      {"modifiable par tous", QStringLiteral("chmod 0777 '%1'").arg(dossier), false,
       QStringLiteral("problème fichier profils : %1 est modifiable par tous : base utilisateurs refusée (droits 0777").arg(dossier)},
      // Private itself, in a folder anyone may write to: anyone could put another folder in its place.
      {"dans un dossier modifiable par tous",
       QStringLiteral("mkdir -p '%1' && chmod 0700 '%1' && chmod 0777 '%2'").arg(partage, QFileInfo(partage).path()),
       false,
       QStringLiteral("problème fichier profils : %1 est dans le dossier %2, où d'autres utilisateurs peuvent écrire "
                      "(droits 0777) et donc le remplacer : base utilisateurs refusée (chmod go-w %2")
           .arg(partage, QFileInfo(partage).path()),
       partage},
  };
  for (const TypeCas& c : cas) {
    SCOPED_TRACE(c.Nom);
    if (c.Montage && !montages) {
      std::cout << "cas « " << c.Nom << " » non joué : pas d'espace de noms de montage\n";
      continue;
    }
    const QString donnees = c.Montage ? d : !c.Donnees.isEmpty() ? c.Donnees : dossier;
    QProcessEnvironment e = Environnement(donnees, QString());
    QStringList arguments = ::geteuid() == 0 ? QStringList{"-m"} : QStringList{"-rm"};
    arguments << QStringLiteral("sh") << QStringLiteral("-c") << c.Preparation + QStringLiteral(" && exec \"$0\" -svc")
              << Programme();
    QProcess p;
    p.setProcessEnvironment(e);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(QStringLiteral("unshare"), c.Montage ? arguments : QStringList{});
    if (!c.Montage) {
      p.close();
      ASSERT_EQ(::system(c.Preparation.toLocal8Bit().constData()), 0);
      p.start(Programme(), {QStringLiteral("-svc")});
    }
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString erreurs = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1) << erreurs.toStdString();
    EXPECT_TRUE(erreurs.contains(c.Attendu)) << erreurs.toStdString();
  }
  ::chmod(QFile::encodeName(dossier).constData(), 0700);
}

// A desktop program whose user may not make its data folder (a home it may not write to): the start
// says once where the making stopped, whose that folder is, and the command that makes the data
// folder the user's; typed as root as it stands, the next start opens a base there.
TEST_F(DossierDonnees, UnDossierQuiNePeutEtreCreeDitLaCommandeQuiLeCree) {
  const bool root = ::geteuid() == 0;
  if (root && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty()) GTEST_SKIP() << "setpriv absent";
  // As root, the program runs as user 65534 (nobody), in folders of its own; its home is root's.
  const QString autre = Chemin("autre");
  for (const char* d : {"verrous", "temp", "config", "runtime", "appdata", "communes"})
    ASSERT_TRUE(QDir().mkpath(autre + QLatin1Char('/') + QLatin1String(d)));
  const QString maison = autre + QStringLiteral("/mai son");
  ASSERT_TRUE(QDir().mkpath(maison));
  if (root) {
    ASSERT_EQ(::chmod(QFile::encodeName(FRacine.path()).constData(), 0711), 0);
    ASSERT_EQ(::system(QStringLiteral("chown -R 65534:65534 '%1' && chown 0:0 '%2' && chmod 0755 '%2'")
                           .arg(autre, maison)
                           .toLocal8Bit()
                           .constData()),
              0);
  } else {
    ASSERT_EQ(::chmod(QFile::encodeName(maison).constData(), 0555), 0);
  }
  QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
  PlacerProgrammeEssai(e, QString(), autre);
  for (const char* v : {"ORB_DOSSIER_DONNEES", "XDG_DATA_HOME", "STATE_DIRECTORY"}) e.remove(QLatin1String(v));
  e.insert(QStringLiteral("HOME"), maison);
  e.insert(QStringLiteral("ORB_DONNEES_COMMUNES"), autre + QStringLiteral("/communes"));
  e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  e.insert(QStringLiteral("ORB_REPERTOIRE_LANGUES"), QStringLiteral(ORB_BINARY_DIR "/controller"));
  const QString programme = QStringLiteral(ORB_BINARY_DIR "/controller/orbalis-controleur");
  const auto lancer = [&](QProcess& AProcessus) {
    AProcessus.setProcessEnvironment(e);
    AProcessus.setProcessChannelMode(QProcess::SeparateChannels);
    if (root)
      AProcessus.start(QStringLiteral("setpriv"),
                       {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                        programme, QStringLiteral("-svc")});
    else
      AProcessus.start(programme, {QStringLiteral("-svc")});
  };
  QProcess p;
  lancer(p);
  ASSERT_TRUE(p.waitForFinished(90000));
  const QString erreurs = QString::fromUtf8(p.readAllStandardError());
  EXPECT_EQ(p.exitCode(), 1) << erreurs.toStdString();
  const QString donnees = maison + QStringLiteral("/.local/share/") + SousDossierUtilisateur;
  EXPECT_EQ(erreurs.count(QStringLiteral("problème fichier profils")), 1) << erreurs.toStdString();
  EXPECT_EQ(erreurs.count(donnees), 4) << erreurs.toStdString();
  EXPECT_TRUE(erreurs.contains(QStringLiteral("problème fichier profils : le dossier de données %1 n'existe pas et ne "
                                              "peut pas être créé dans %2 (")
                                   .arg(donnees, maison)))
      << erreurs.toStdString();
  EXPECT_FALSE(erreurs.contains(QStringLiteral("Vous ne possédez pas"))) << erreurs.toStdString();
  EXPECT_FALSE(QFileInfo::exists(maison + QStringLiteral("/.local")));
  if (!root) return;  // the command is root's to type
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("créez-le en root : (.+), ou choisissez")).match(erreurs);
  ASSERT_TRUE(m.hasMatch()) << erreurs.toStdString();
  QProcess bash;
  bash.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), m.captured(1)});
  ASSERT_TRUE(bash.waitForFinished(30000));
  ASSERT_EQ(bash.exitCode(), 0) << m.captured(1).toStdString() << bash.readAllStandardError().toStdString();
  QProcess ensuite;
  lancer(ensuite);
  ensuite.setReadChannel(QProcess::StandardError);
  ASSERT_TRUE(ensuite.waitForStarted(30000));
  QByteArray sortie;
  QElapsedTimer t;
  t.start();
  while (!sortie.contains("Application démarrée") && ensuite.state() == QProcess::Running && t.elapsed() < 90000)
    if (ensuite.waitForReadyRead(1000)) sortie += ensuite.readAllStandardError();
  ensuite.terminate();
  ensuite.waitForFinished(60000);
  sortie += ensuite.readAllStandardError();
  EXPECT_TRUE(sortie.contains("Application démarrée")) << sortie.toStdString();
  EXPECT_TRUE(QFileInfo::exists(donnees + QLatin1Char('/') + NomBase));
}

TEST_F(DossierDonnees, LesDonneesAnciennesVontDansLEtatDuService) {
  DonneesAnciennes();
  const QString etat = Chemin("etat");
  VerifierDeplacement(etat, Executer(QString(), etat));
  // Once only: the next start finds nothing to move.
  Executer(QString(), etat);
  EXPECT_EQ(Journaux(etat).count(QStringLiteral("Les données du contrôleur ont été déplacées")), 1);
}

TEST_F(DossierDonnees, DeplaceesDUnSystemeDeFichiersALAutre) {
  QTemporaryDir ailleurs(QStringLiteral("/dev/shm/orbalis-essai-XXXXXX"));
  if (!ailleurs.isValid() ||
      QStorageInfo(ailleurs.path()).device() == QStorageInfo(FRacine.path()).device())
    GTEST_SKIP() << "pas d'autre système de fichiers sous /dev/shm";
  DonneesAnciennes();
  const QString etat = ailleurs.filePath(QStringLiteral("etat"));
  VerifierDeplacement(etat, Executer(QString(), etat));
}

// Two copies started at once (a double start, or the service and a desktop copy of one program)
// both find the earlier data to move: the second waits for the first and then finds nothing left to
// move. It removed the first one's copy of the base as it failed to make its own (the entry was
// there already), and the base was lost in both folders. A large journal folder makes each start
// look at the data long enough for the two to overlap.
TEST_F(DossierDonnees, DeuxDemarragesEnMemeTempsNePerdentPasLaBase) {
  QTemporaryDir ailleurs(QStringLiteral("/dev/shm/orbalis-essai-XXXXXX"));
  if (!ailleurs.isValid() ||
      QStorageInfo(ailleurs.path()).device() == QStorageInfo(FRacine.path()).device())
    GTEST_SKIP() << "pas d'autre système de fichiers sous /dev/shm";
  DonneesAnciennes();
  const QString anciens = DossierProgramme() + QStringLiteral("/JournalEvenements/anciens");
  ASSERT_TRUE(QDir().mkpath(anciens));
  for (int i = 0; i < 20000; ++i) {
    QFile f(anciens + QStringLiteral("/%1.log").arg(i));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  const QString etat = ailleurs.filePath(QStringLiteral("etat"));
  const QStringList sorties = ExecuterEnsemble(QString(), etat, 2);
  const QString tout = sorties.join(QStringLiteral("\n----\n"));
  // The base is whole in the data folder, and no new one was made anywhere.
  EXPECT_EQ(Empreinte(etat + QLatin1Char('/') + NomBase), FEmpreinteBase) << tout.toStdString();
  EXPECT_FALSE(QFileInfo::exists(DossierProgramme() + QLatin1Char('/') + NomBase)) << tout.toStdString();
  EXPECT_EQ(Journaux(etat).count(QStringLiteral("Les données du contrôleur ont été déplacées")), 1) << tout.toStdString();
  EXPECT_EQ(tout.count(QStringLiteral("n'ont pas pu être déplacées")), 0) << tout.toStdString();
  EXPECT_EQ(QDir(anciens).entryList(QDir::Files).size(), 0);
  EXPECT_EQ(QDir(etat + QStringLiteral("/JournalEvenements/anciens")).entryList(QDir::Files).size(), 20000);
}

// An entry beside the earlier base that another local user could have planted (a link, a file
// anyone may write to) stays where it is and is named in the journal; the base and the rest still
// move. The whole move was given up for it, and the program started on a new base whose super user
// has no password.
TEST_F(DossierDonnees, UnElementDeposeALaCoteNEmpechePasLeDeplacement) {
  struct TypeCas {
    const char* Nom;
    bool Lien;
  };
  for (const TypeCas& c : {TypeCas{"lien", true}, TypeCas{"modifiable par tous", false}}) {
    SCOPED_TRACE(c.Nom);
    ASSERT_TRUE(QDir(DossierProgramme()).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(DossierProgramme()));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORB_BINARY_DIR "/controller/orbalis-controleur"), Programme()));
    ASSERT_TRUE(QFile::setPermissions(Programme(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    DonneesAnciennes();
    const QString cible = Chemin("cible");
    QFile fichierCible(cible);
    ASSERT_TRUE(fichierCible.open(QIODevice::WriteOnly));
    fichierCible.write("à ne pas toucher");
    fichierCible.close();
    const QString depose = DossierProgramme() + QLatin1Char('/') + NomBase + QStringLiteral(".1.bak");
    if (c.Lien) {
      ASSERT_TRUE(QFile::link(cible, depose));
    } else {
      ASSERT_TRUE(QFile::copy(cible, depose));
      ASSERT_EQ(::chmod(QFile::encodeName(depose).constData(), 0666), 0);
    }
    const QString etat = Chemin("etat") + QLatin1Char('-') + QString::number(c.Lien);
    VerifierDeplacement(etat, Executer(QString(), etat));
    EXPECT_TRUE(QFileInfo(depose).isSymLink() == c.Lien && QFileInfo::exists(depose));
    EXPECT_FALSE(QFileInfo::exists(etat + QLatin1Char('/') + NomBase + QStringLiteral(".1.bak")));
    EXPECT_EQ(Empreinte(cible), QCryptographicHash::hash("à ne pas toucher", QCryptographicHash::Sha256));
    EXPECT_TRUE(Journaux(etat).contains(QStringLiteral("Laissés dans l'ancien dossier, ni déplacés ni utilisés : %1")
                                            .arg(depose)));
  }
}

TEST_F(DossierDonnees, DeplacementImpossibleLesDonneesRestentEtServent) {
  DonneesAnciennes();
  // The state folder cannot be made: its parent is a file.
  QFile obstacle(Chemin("obstacle"));
  ASSERT_TRUE(obstacle.open(QIODevice::WriteOnly));
  obstacle.close();
  const QString etat = Chemin("obstacle") + QStringLiteral("/etat");
  const QString sortie = Executer(QString(), etat);
  EXPECT_TRUE(sortie.contains(QStringLiteral("Application démarrée"))) << sortie.toStdString();
  EXPECT_TRUE(sortie.contains(QStringLiteral("n'ont pas pu être déplacées"))) << sortie.toStdString();
  EXPECT_EQ(Empreinte(DossierProgramme() + QLatin1Char('/') + NomBase), FEmpreinteBase);
  const QString journal = Journaux(DossierProgramme());
  EXPECT_EQ(journal.count(QStringLiteral("Les données du contrôleur n'ont pas pu être déplacées de %1 vers %2")
                              .arg(DossierProgramme(), etat)),
            1)
      << journal.toStdString();
  EXPECT_EQ(journal.count(QStringLiteral("Arrêt de l'application")), 2);
}

// An earlier program still running keeps the earlier base open: the start waits for it (at most a
// minute) before anything else, the window included, shows. It waited without a word; it says at
// once on its error output why, and the journal tells of the wait once the data have moved.
TEST_F(DossierDonnees, UneBaseAncienneOuverteFaitAttendreEnLeDisant) {
  DonneesAnciennes();
  const QString etat = Chemin("etat");
  // The base held open as a running program holds it.
  const QByteArray base = QFile::encodeName(DossierProgramme() + QLatin1Char('/') + NomBase);
  const int tenue = ::open(base.constData(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(tenue, 0);
  ASSERT_EQ(PoserVerrousPartage(tenue, TAccesFichier{true, true, true, false}), TResultatVerrou::Pose);
  QProcess p;
  p.setProcessEnvironment(Environnement(QString(), etat));
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(Programme(), {QStringLiteral("-svc")});
  ASSERT_TRUE(p.waitForStarted(30000));
  const QString attente = QStringLiteral("La base utilisateurs %1 est ouverte par un autre programme").arg(
      DossierProgramme() + QLatin1Char('/') + NomBase);
  QByteArray sortie;
  QElapsedTimer t;
  t.start();
  while (!QString::fromUtf8(sortie).contains(attente) && p.state() == QProcess::Running && t.elapsed() < 20000)
    if (p.waitForReadyRead(500)) sortie += p.readAll();
  // Said while the base is still held, long before the wait ends.
  EXPECT_TRUE(QString::fromUtf8(sortie).contains(attente)) << sortie.toStdString();
  ::close(tenue);
  t.restart();
  while (!sortie.contains("Application démarrée") && p.state() == QProcess::Running && t.elapsed() < 90000)
    if (p.waitForReadyRead(1000)) sortie += p.readAll();
  p.terminate();
  if (!p.waitForFinished(60000)) p.kill();
  p.waitForFinished(10000);
  sortie += p.readAll();
  VerifierDeplacement(etat, QString::fromUtf8(sortie));
  EXPECT_TRUE(Journaux(etat).contains(QStringLiteral("La base utilisateurs %1 était ouverte par un autre programme")
                                          .arg(DossierProgramme() + QLatin1Char('/') + NomBase)))
      << Journaux(etat).toStdString();
}

TEST_F(DossierDonnees, UneBaseDejaDansLeDossierDeDonneesLaisseLAncienne) {
  DonneesAnciennes();
  const QString etat = Chemin("etat");
  ASSERT_TRUE(QDir().mkpath(etat));
  QFile::setPermissions(etat, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // A base of its own in the data folder.
  ASSERT_TRUE(Executer(etat, QString()).contains(QStringLiteral("Application démarrée")));
  const QByteArray propre = Empreinte(etat + QLatin1Char('/') + NomBase);
  const QString sortie = Executer(QString(), etat);
  EXPECT_TRUE(sortie.contains(QStringLiteral("Application démarrée"))) << sortie.toStdString();
  EXPECT_EQ(Empreinte(DossierProgramme() + QLatin1Char('/') + NomBase), FEmpreinteBase);
  EXPECT_EQ(Empreinte(etat + QLatin1Char('/') + NomBase), propre);
  EXPECT_TRUE(Journaux(etat).contains(QStringLiteral("Une base utilisateurs d'une version précédente reste dans %1")
                                          .arg(DossierProgramme())));
}

}  // namespace
