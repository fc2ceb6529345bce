// The controller program started as a real process in a temporary data folder: the first start
// creates the default user base, a second start opens it unchanged, the journal warns at each
// start that the super user has no password, nothing still referenced is freed at the stop, a
// base that cannot be opened or administered stops the start with a failure status, and a base file
// of 0 bytes is set aside and replaced by the copy kept beside it.

#include "aide_gestionnaire_utilisateurs.h"
#include "articles_initiaux.h"
#include "tables_utilisateurs.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>

namespace {

QString Programme() { return QStringLiteral(ORB_BINARY_DIR "/controller/orbalis-controleur"); }

class DemarrageControleur : public EnvironnementBaseUtilisateurs {
 protected:
  void SetUp() override {
    if (!QFileInfo::exists(Programme())) GTEST_SKIP() << "programme non construit";
    EnvironnementBaseUtilisateurs::SetUp();
    FEnv = QProcessEnvironment::systemEnvironment();
    const QString racine = FDossier.path() + QStringLiteral("/programme");
    for (const char* d : {"/appdata", "/temp", "/config", "/runtime", "/verrous"}) QDir().mkpath(racine + QLatin1String(d));
    FEnv.insert(QStringLiteral("ORB_DOSSIER_DONNEES"), FDossier.path());
    FEnv.insert(QStringLiteral("ORB_DOSSIER_VERROUS"), racine + QStringLiteral("/verrous"));
    FEnv.insert(QStringLiteral("APPDATA"), racine + QStringLiteral("/appdata"));
    FEnv.insert(QStringLiteral("TEMP"), racine + QStringLiteral("/temp"));
    FEnv.insert(QStringLiteral("XDG_CONFIG_HOME"), racine + QStringLiteral("/config"));
    FEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), racine + QStringLiteral("/runtime"));
    FEnv.insert(QStringLiteral("ORB_REGISTRE_UTILISATEUR"), racine + QStringLiteral("/config"));
    FEnv.insert(QStringLiteral("ORB_REGISTRE_MACHINE"), racine + QStringLiteral("/config"));
    FEnv.insert(QStringLiteral("HOME"), racine);
    for (const char* v : {"NOTIFY_SOCKET", "DISPLAY", "WAYLAND_DISPLAY"}) FEnv.remove(QString::fromLatin1(v));
  }

  // Starts the program, waits until it has started, stops it with SIGTERM; its output.
  QByteArray DemarrerEtArreter(int& ACode) {
    QProcess p;
    p.setProcessEnvironment(FEnv);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(Programme(), {});
    EXPECT_TRUE(p.waitForStarted(10000));
    QByteArray sortie;
    QElapsedTimer chrono;
    chrono.start();
    while (!sortie.contains("Application démarrée") && p.state() != QProcess::NotRunning && chrono.elapsed() < 30000) {
      p.waitForReadyRead(100);
      sortie += p.readAll();
    }
    if (p.state() != QProcess::NotRunning) {
      ::kill(pid_t(p.processId()), SIGTERM);
      EXPECT_TRUE(p.waitForFinished(30000));
    }
    sortie += p.readAll();
    ACode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return sortie;
  }
  // The program's event journal.
  QByteArray Journal() const {
    QDirIterator fichiers(FEnv.value(QStringLiteral("APPDATA")), {QStringLiteral("Journal.log")}, QDir::Files,
                          QDirIterator::Subdirectories);
    return fichiers.hasNext() ? Lire(fichiers.next()) : QByteArray();
  }

 public:
  QString Base() const { return Chemin(QStringLiteral("ZevUdaOb2012.profils")); }
  using EnvironnementBaseUtilisateurs::Ecrire;
  using EnvironnementBaseUtilisateurs::NouveauGestionnaire;

 protected:

  QProcessEnvironment FEnv;
};

TEST_F(DemarrageControleur, TheFirstStartCreatesTheDefaultBaseAndTheSecondOpensItUnchanged) {
  int code = -1;
  QByteArray sortie = DemarrerEtArreter(code);
  ASSERT_EQ(code, 0) << sortie.constData();
  ASSERT_TRUE(sortie.contains("Application démarrée")) << sortie.constData();
  // A normal start and stop frees nothing that is still referenced.
  EXPECT_FALSE(sortie.contains("libéré avec")) << sortie.constData();
  const QByteArray premier = Lire(Base());
  ASSERT_FALSE(premier.isEmpty());

  // What the program made, read here by the controller's own manager (nothing saved).
  {
    TRef<TInstanciateurBaseUTIObControleur> instanciateur(Creer<TInstanciateurBaseUTIObControleur>());
    TRef<IGestionNetBaseUtilisateurs> gestion(
        Creer<TGestionBaseUtilisateurs>(instanciateur.get(), QStringLiteral("ZevUdaOb2012.profils"), nullptr));
    gestion->Instancier();
    ASSERT_TRUE(gestion->Ouvrir(false));
    TBaseXiUtilisateurs* b = gestion->GetBaseXi();
    TXiUtilisateur* u = b->GetTableUtilisateur();
    EXPECT_EQ(u->NombreArticles(), 2);
    TypeUtilisateur spr, inv;
    ASSERT_TRUE(u->EssayerLire(u->RechercherParLogin(QStringView(u"SPR")), spr));
    ASSERT_TRUE(u->EssayerLire(u->RechercherParLogin(QStringView(u"INV")), inv));
    EXPECT_EQ(spr.GenreUtilisateur, GU_SuperUtilisateur);
    EXPECT_EQ(inv.GenreUtilisateur, GU_Invite);
    QStringList groupes;
    for (uint32_t n : b->GetTableGroupeUtilisateurs()->GetNumerosArticles()) {
      TypeGroupeUtilisateurs g;
      b->GetTableGroupeUtilisateurs()->Lire(n, g);
      groupes << g.Nom;
    }
    groupes.sort();
    EXPECT_EQ(groupes, (QStringList{"Administration", "Consultation", "Modification"}));
    EXPECT_EQ(b->GetTableProfilServeur()->NombreArticles(), 0);
    EXPECT_EQ(b->GetTableAffectationUtilisateur()->NombreArticles(), 0);
  }
  EXPECT_EQ(Lire(Base()), premier);

  sortie = DemarrerEtArreter(code);
  ASSERT_EQ(code, 0) << sortie.constData();
  EXPECT_FALSE(sortie.contains("libéré avec")) << sortie.constData();
  EXPECT_EQ(Lire(Base()), premier);

  // The empty password of the super user is told once at each start.
  const QByteArray journal = Journal();
  EXPECT_EQ(journal.count("Le super utilisateur de la base utilisateurs n\\'a pas de mot de passe"), 2)
      << journal.constData();
}

TEST_F(DemarrageControleur, ABaseThatCannotBeReadOrAdministeredStopsTheStart) {
  struct Cas {
    const char* Nom;
    std::function<void(DemarrageControleur&)> Preparer;
    QByteArray Raison;
  };
  const std::vector<Cas> cas = {
      {"fichier illisible",
       [](DemarrageControleur& t) { Ecrire(t.Base(), QByteArray("pas une base utilisateurs", 25)); },
       "problème fichier profils"},
      {"super utilisateur impossible",
       [](DemarrageControleur& t) {
         // A plain base where an ordinary user holds the login "SPR".
         TRef<IGestionNetBaseUtilisateurs> gestion = t.NouveauGestionnaire();
         gestion->Instancier();
         ASSERT_TRUE(gestion->Ouvrir(true));
         TXiUtilisateur* table = gestion->GetBaseXi()->GetTableUtilisateur();
         TypeUtilisateur u;
         table->RemplirParDefaut(&u);
         u.LoginUtilisateur.SetValeur(QStringLiteral("SPR"));
         u.Nom = QStringLiteral("Usurpateur");
         table->Creer(&u);
         ASSERT_TRUE(gestion->Enregistrer());
       },
       "La base utilisateurs n\\'a pas de super utilisateur"},
      {"dossier à la place de la base",
       [](DemarrageControleur& t) { ASSERT_TRUE(QDir().mkpath(t.Base())); },
       "est un dossier et non le fichier de la base utilisateurs"},
      {"lien symbolique",
       [](DemarrageControleur& t) {
         // A whole base elsewhere, reached through a link under the base's name.
         const QString ailleurs = t.Base() + QStringLiteral(".ailleurs");
         {
           TRef<IGestionNetBaseUtilisateurs> gestion = t.NouveauGestionnaire();
           gestion->Instancier();
           ASSERT_TRUE(gestion->Ouvrir(true));
         }
         ASSERT_TRUE(QFile::rename(t.Base(), ailleurs));
         ASSERT_TRUE(QFile::link(ailleurs, t.Base()));
       },
       "est un lien symbolique"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    QFile::remove(Base());
    QDir().rmdir(Base());
    c.Preparer(*this);
    int code = -1;
    const QByteArray sortie = DemarrerEtArreter(code);
    EXPECT_EQ(code, 1) << sortie.constData();
    EXPECT_FALSE(sortie.contains("Application démarrée")) << sortie.constData();
    EXPECT_TRUE(Journal().contains(c.Raison)) << Journal().constData();
    // Said on standard error too, to whoever started it.
    EXPECT_TRUE(sortie.contains(QByteArray(c.Raison).replace("\\'", "'"))) << sortie.constData();
  }
  // Neither the link nor the folder was replaced.
  EXPECT_TRUE(QFileInfo(Base()).isSymLink());
}

// A settings file that cannot be read is set aside, and the start says so everywhere the base's
// damage is said, with what was lost: the security settings, and the lock's delay and the mail
// profiles (with their SMTP passwords) as far as the file's bytes tell.
TEST_F(DemarrageControleur, ADamagedSettingsFileIsSaidAtTheStart) {
  const QString parametres = Chemin(QStringLiteral("orbalis-controleur.xcfg"));
  const QByteArray inconnus = "les profils de messagerie qu'il pouvait contenir sont perdus, avec leurs mots de passe SMTP";
  const QByteArray delai = "comme le délai de verrouillage de la fenêtre (180 s)";
  const struct {
    QByteArray Contenu;
    QList<QByteArray> Dits;
    QList<QByteArray> NonDits;
  } cas[] = {
      {QByteArray(), {inconnus, delai}, {}},
      {QByteArray("\x01\x02 pas du XML"), {inconnus, delai}, {}},
      {QByteArray("<ROOT><Secu"), {}, {"profil", delai}},
      {QByteArray("<ROOT><PROFILSMESSAGERIE VERSION=\"1\"><PROFIL><NOM>a</NOM></PROFIL><PROFIL><NOM>b</NOM></PROFIL>"
                  "</PROFILSMESSAGERIE><ControleurActiviteUtilisateur><Delai>12</Delai></ControleurActiviteUtilisateur>"
                  "<PARAMETRESSECURITECLIENTSERVEUR"),
       {"les 2 profils de messagerie qu'il contenait sont perdus, avec leurs mots de passe SMTP", delai},
       {inconnus}},
      {QByteArray("<ROOT><PROFILSMESSAGERIE VERSION=\"1\"><PROFIL><NOM>a</NOM></PROFIL>"),
       {"le profil de messagerie qu'il contenait est perdu, avec son mot de passe SMTP"},
       {inconnus, delai}},
  };
  for (const auto& c : cas) {
    const QByteArray& contenu = c.Contenu;
    SCOPED_TRACE(contenu.toStdString());
    for (const QString& f : QDir(FDossier.path()).entryList({QStringLiteral("orbalis-controleur.xcfg*")}, QDir::Files))
      QFile::remove(Chemin(f));
    Ecrire(parametres, contenu);
    int code = -1;
    const QByteArray sortie = DemarrerEtArreter(code);
    ASSERT_EQ(code, 0) << sortie.constData();
    const QStringList misesDeCote =
        QDir(FDossier.path()).entryList({QStringLiteral("orbalis-controleur.xcfg.corrompu-*")}, QDir::Files);
    ASSERT_EQ(misesDeCote.size(), 1);
    QList<QByteArray> dits{QByteArray("Les réglages de sécurité sont revenus à leurs valeurs par défaut"),
                           misesDeCote.first().toUtf8()};
    dits += c.Dits;
    for (const QByteArray& texte : dits) {
      EXPECT_TRUE(sortie.contains(texte)) << sortie.constData();
      // The journal escapes the apostrophes of its lines.
      EXPECT_TRUE(Journal().contains(QByteArray(texte).replace("'", "\\'"))) << Journal().constData();
    }
    // The notice of this start only (the journal keeps the earlier ones).
    const qsizetype debut = sortie.indexOf("est illisible");
    const QByteArray avis = sortie.mid(debut, sortie.indexOf('\n', debut) - debut);
    for (const QByteArray& texte : c.NonDits) EXPECT_FALSE(avis.contains(texte)) << avis.constData();
  }
}

// A base file of 0 bytes (a full disk, a copy cut short): the start sets it aside and starts from the
// copy kept beside it, says so in the "Sécurité" journal, and the base is the copy's.
TEST_F(DemarrageControleur, AnEmptyBaseFileIsSetAsideAndTheKeptCopyTakesItsPlace) {
  int code = -1;
  QByteArray sortie = DemarrerEtArreter(code);
  ASSERT_EQ(code, 0) << sortie.constData();
  // A copy with a planning of its own, then the base file emptied.
  {
    TRef<IGestionNetBaseUtilisateurs> gestion = NouveauGestionnaire();
    gestion->Instancier();
    ASSERT_TRUE(gestion->Ouvrir(false));
    CreerProfil(gestion->GetBaseXi(), QStringLiteral("Lycée gardé"), QStringLiteral("4500"));
  }
  QFile::remove(Base() + QStringLiteral(".bak"));
  ASSERT_TRUE(QFile::copy(Base(), Base() + QStringLiteral(".bak")));
  Ecrire(Base(), QByteArray());

  sortie = DemarrerEtArreter(code);
  ASSERT_EQ(code, 0) << sortie.constData();
  ASSERT_TRUE(sortie.contains("Application démarrée")) << sortie.constData();
  EXPECT_GT(QFileInfo(Base()).size(), 0);
  const QStringList misesDeCote =
      QDir(FDossier.path()).entryList({QStringLiteral("ZevUdaOb2012.profils.vide-*")}, QDir::Files);
  ASSERT_EQ(misesDeCote.size(), 1);
  const QByteArray journal = Journal();
  EXPECT_TRUE(journal.contains("vide (0 octet)")) << journal.constData();
  EXPECT_TRUE(journal.contains("Sécurité")) << journal.constData();
  TRef<IGestionNetBaseUtilisateurs> gestion = NouveauGestionnaire();
  gestion->Instancier();
  ASSERT_TRUE(gestion->Ouvrir(false));
  EXPECT_TRUE(ProfilExiste(gestion->GetBaseXi(), QStringLiteral("Lycée gardé")));
}

}  // namespace
