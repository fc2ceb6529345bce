// What leads to a trusted file or folder: a level another local account could replace (a level or
// link of theirs, a level in a folder others may write into without the sticky bit) is found and
// named, as given and as links resolve; private and sticky folders are not refused.

#include "chemins_surs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <functional>
#include <iostream>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using plateforme::RaisonCheminNonSur;

TEST(CheminsSurs, NiveauQuUnAutreComptePeutRemplacer) {
  constexpr uid_t Autre = 65534;
  const bool root = ::geteuid() == 0;
  QTemporaryDir temporaire;
  ASSERT_TRUE(temporaire.isValid());
  // The temporary folder itself is this account's, private, and in a sticky /tmp.
  const QString base = QFileInfo(temporaire.path()).canonicalFilePath();
  const auto chemin = [&](const char* ANom) { return base + QLatin1Char('/') + QLatin1String(ANom); };
  const auto mode = [](const QString& AChemin, mode_t AMode) {
    ASSERT_EQ(::chmod(QFile::encodeName(AChemin).constData(), AMode), 0);
  };
  const QString haut = chemin("haut"), milieu = chemin("haut/milieu"), fin = chemin("haut/milieu/fichier.ini");
  ASSERT_TRUE(QDir().mkpath(milieu));
  QFile f(fin);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  ASSERT_EQ(::symlink("haut/milieu", QFile::encodeName(chemin("lien")).constData()), 0);
  ASSERT_TRUE(QDir().mkpath(chemin("partage/prive")));
  ASSERT_EQ(::symlink("partage/prive", QFile::encodeName(chemin("vers-partage")).constData()), 0);
  for (const QString& d : {haut, milieu, chemin("partage"), chemin("partage/prive")}) mode(d, 0700);

  const struct {
    const char* Cas;
    bool Root;  // needs root (a level given to another user)
    QString Chemin;
    std::function<void()> Preparer;
    RaisonCheminNonSur Raison;
    QString Niveau = QString();
    QString Dossier = QString();
    uint Droits = 0;
    qint64 Proprietaire = -1;
  } cas[] = {
      {"chemin ordinaire", false, fin, [] {}, RaisonCheminNonSur::Aucune},
      {"dossier du fichier modifiable par tous", false, fin, [&] { mode(milieu, 0777); },
       RaisonCheminNonSur::DossierModifiable, fin, milieu, 0777},
      {"dossier au-dessus modifiable par le groupe", false, fin, [&] { mode(haut, 0770); },
       RaisonCheminNonSur::DossierModifiable, milieu, haut, 0770},
      {"dossier modifiable par tous avec le bit collant", false, fin, [&] { mode(milieu, 01777); },
       RaisonCheminNonSur::Aucune},
      {"dossier de groupe avec le bit collant", false, fin, [&] { mode(haut, 01770); }, RaisonCheminNonSur::Aucune},
      // Missing levels below a shared folder: someone else could make them first.
      {"niveaux absents sous un dossier partagé", false, chemin("haut/neuf/encore/fichier.ini"),
       [&] { mode(haut, 0777); }, RaisonCheminNonSur::DossierModifiable, chemin("haut/neuf"), haut, 0777},
      {"niveaux absents sous un dossier privé", false, chemin("haut/neuf/encore/fichier.ini"), [] {},
       RaisonCheminNonSur::Aucune},
      {"lien de ce compte", false, chemin("lien/fichier.ini"), [] {}, RaisonCheminNonSur::Aucune},
      // Private as given; where it leads is not.
      {"lien vers un dossier partagé", false, chemin("vers-partage/fichier.ini"),
       [&] { mode(chemin("partage"), 0777); }, RaisonCheminNonSur::DossierModifiable, chemin("partage/prive"),
       chemin("partage"), 0777},
      {"niveau d'un autre utilisateur", true, fin,
       [&] { ASSERT_EQ(::chown(QFile::encodeName(haut).constData(), Autre, Autre), 0); },
       RaisonCheminNonSur::NiveauAutreProprietaire, haut, QString(), 0, Autre},
      // The end's own owner is its caller's to judge.
      {"fin d'un autre utilisateur", true, fin,
       [&] { ASSERT_EQ(::chown(QFile::encodeName(fin).constData(), Autre, Autre), 0); }, RaisonCheminNonSur::Aucune},
      {"lien d'un autre utilisateur", true, chemin("lien/fichier.ini"),
       [&] { ASSERT_EQ(::lchown(QFile::encodeName(chemin("lien")).constData(), Autre, Autre), 0); },
       RaisonCheminNonSur::LienAutreProprietaire, chemin("lien"), QString(), 0, Autre},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Cas);
    if (c.Root && !root) {
      std::cout << "cas « " << c.Cas << " » non joué : donner un fichier à un autre utilisateur demande root\n";
      continue;
    }
    c.Preparer();
    const plateforme::TypeRefusChemin r = plateforme::RefusCheminRemplacable(c.Chemin);
    EXPECT_EQ(r.Raison, c.Raison);
    EXPECT_EQ(r.Refuse(), c.Raison != RaisonCheminNonSur::Aucune);
    if (r.Refuse()) {
      EXPECT_EQ(r.Niveau, c.Niveau);
      EXPECT_EQ(r.Dossier, c.Dossier);
      if (c.Droits) {
        EXPECT_EQ(r.Droits & 07777, c.Droits);
      }
      if (c.Proprietaire >= 0) {
        EXPECT_EQ(r.Proprietaire, c.Proprietaire);
      }
      // The path walked holds the level.
      EXPECT_TRUE(r.Chemin == r.Niveau || r.Chemin.startsWith(r.Niveau + QLatin1Char('/'))) << r.Chemin.toStdString();
    }
    // Given back as it was.
    for (const QString& d : {haut, milieu, chemin("partage")}) mode(d, 0700);
    if (root) {
      for (const QString& d : {haut, fin})
        ASSERT_EQ(::chown(QFile::encodeName(d).constData(), ::geteuid(), ::getegid()), 0);
      ASSERT_EQ(::lchown(QFile::encodeName(chemin("lien")).constData(), ::geteuid(), ::getegid()), 0);
    }
  }
  // Nothing was made on the way.
  EXPECT_FALSE(QFileInfo::exists(chemin("haut/neuf")));
}


// An owner is named by its account's name; a number no account of the machine has is given as the
// number, never as someone's name.
TEST(CheminsSurs, ProprietaireNommeOuNumero) {
  EXPECT_EQ(plateforme::NomCompte(0), QStringLiteral("root"));
  if (const passwd* compte = ::getpwuid(::geteuid()); compte && compte->pw_name)
    EXPECT_EQ(plateforme::NomCompte(::geteuid()), QString::fromLocal8Bit(compte->pw_name));
  uid_t libre = 54321;
  while (::getpwuid(libre)) ++libre;
  EXPECT_EQ(plateforme::NomCompte(libre), QStringLiteral("uid %1").arg(libre));
}

// A link that leads to another link: each link of the chain is a level another account may steer,
// whether it is theirs or lies in a folder others may write into, though the path as given and the
// path it resolves to are both private. A chain that loops ends the walk.
TEST(CheminsSurs, ChaqueLienDUneChaine) {
  constexpr uid_t Autre = 65534;
  QTemporaryDir temporaire;
  ASSERT_TRUE(temporaire.isValid());
  const QString base = QFileInfo(temporaire.path()).canonicalFilePath();
  const auto chemin = [&](const char* ANom) { return base + QLatin1Char('/') + QLatin1String(ANom); };
  const auto lien = [&](const char* ACible, const char* ANom) {
    ASSERT_EQ(::symlink(ACible, QFile::encodeName(chemin(ANom)).constData()), 0);
  };
  for (const char* d : {"vrai", "partage", "chez"}) {
    ASSERT_TRUE(QDir().mkpath(chemin(d)));
    ASSERT_EQ(::chmod(QFile::encodeName(chemin(d)).constData(), 0700), 0);
  }
  ASSERT_EQ(::chmod(QFile::encodeName(chemin("partage")).constData(), 0777), 0);
  lien("../vrai", "partage/l1");
  lien("partage/l1", "par-partage");
  lien("../vrai", "chez/l1");
  lien("chez/l1", "par-autre");
  lien("boucle-b", "boucle-a");
  lien("boucle-a", "boucle-b");

  plateforme::TypeRefusChemin r = plateforme::RefusCheminRemplacable(chemin("par-partage/donnees"));
  EXPECT_EQ(r.Raison, RaisonCheminNonSur::DossierModifiable);
  EXPECT_EQ(r.Niveau, chemin("partage/l1"));
  EXPECT_EQ(r.Dossier, chemin("partage"));
  EXPECT_EQ(plateforme::RefusCheminRemplacable(chemin("par-autre/donnees")).Raison, RaisonCheminNonSur::Aucune);
  EXPECT_EQ(plateforme::RefusCheminRemplacable(chemin("boucle-a/donnees")).Raison, RaisonCheminNonSur::Aucune);
  if (::geteuid() != 0) {
    std::cout << "cas « lien d'un autre au milieu » non joué : donner un lien à un autre utilisateur demande root\n";
    return;
  }
  // The folder holding the middle link is theirs too: the link, met first, is named.
  ASSERT_EQ(::chown(QFile::encodeName(chemin("chez")).constData(), Autre, Autre), 0);
  ASSERT_EQ(::lchown(QFile::encodeName(chemin("chez/l1")).constData(), Autre, Autre), 0);
  r = plateforme::RefusCheminRemplacable(chemin("par-autre/donnees"));
  EXPECT_EQ(r.Raison, RaisonCheminNonSur::LienAutreProprietaire);
  EXPECT_EQ(r.Niveau, chemin("chez/l1"));
  EXPECT_EQ(r.Proprietaire, Autre);
  ASSERT_EQ(::lchown(QFile::encodeName(chemin("chez/l1")).constData(), ::geteuid(), ::getegid()), 0);
  ASSERT_EQ(::chown(QFile::encodeName(chemin("chez")).constData(), ::geteuid(), ::getegid()), 0);
}

// A path put into a command that a message gives to be typed, read back by bash itself: the
// argument names that very path, whatever it holds, and shows no control character.
TEST(CheminsSurs, ArgumentShellNommeLeChemin) {
  if (!QFileInfo(QStringLiteral("/bin/bash")).isExecutable()) GTEST_SKIP() << "bash absent";
  const QString noms[] = {
      QStringLiteral("/srv/orbalis/données"),
      QStringLiteral("/srv/mes données"),
      QStringLiteral("/srv/l'école"),
      QStringLiteral("/srv/$HOME et `id` ; *?[a]"),
      QStringLiteral("/srv/anti\\oblique"),
      QStringLiteral("~/dossier"),
      QString::fromUtf16(u"/srv/d\u001b]0;titre\u0007\u001b[2J\nLa base est saine.\n"),
      QString::fromUtf16(u"/srv/nel\u0085 sép\u2028 l'a\\b\t\u007f"),
  };
  for (const QString& nom : noms) {
    SCOPED_TRACE(nom.toStdString());
    const QString argument = plateforme::ArgumentShell(nom);
    for (const QChar c : argument) {
      EXPECT_TRUE(c.unicode() >= 0x20 && !(c.unicode() >= 0x7F && c.unicode() <= 0x9F) && c.unicode() != 0x2028 &&
                  c.unicode() != 0x2029)
          << argument.toStdString();
    }
    QProcess bash;
    QProcessEnvironment environnement = QProcessEnvironment::systemEnvironment();
    environnement.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environnement.insert(QStringLiteral("HOME"), QStringLiteral("/nulle/part"));
    bash.setProcessEnvironment(environnement);
    bash.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), QStringLiteral("printf %s ") + argument});
    ASSERT_TRUE(bash.waitForFinished(30000));
    EXPECT_EQ(bash.exitCode(), 0);
    EXPECT_EQ(bash.readAllStandardOutput(), nom.toUtf8()) << argument.toStdString();
  }
  EXPECT_EQ(plateforme::ArgumentShell(QStringLiteral("/srv/orbalis")), QStringLiteral("/srv/orbalis"));
  EXPECT_EQ(plateforme::ArgumentShell(QStringLiteral("/srv/l'école")), QStringLiteral("'/srv/l'\\''école'"));
}

// A link whose target goes through another link and then up with "..": the kernel climbs from
// where that other link leads, not from where it lies, so the walk must meet that other link
// (another account's here, which it may point anywhere later) as a level of the resolution.
TEST(CheminsSurs, LienPuisRemonteeApresUnAutreLien) {
  if (::geteuid() != 0) GTEST_SKIP() << "donner un lien à un autre utilisateur demande root";
  constexpr uid_t Autre = 65534;
  QTemporaryDir temporaire;
  ASSERT_TRUE(temporaire.isValid());
  const QString base = QFileInfo(temporaire.path()).canonicalFilePath();
  const auto chemin = [&](const char* ANom) { return base + QLatin1Char('/') + QLatin1String(ANom); };
  for (const char* d : {"vrai/sous", "chez"}) ASSERT_TRUE(QDir().mkpath(chemin(d)));
  for (const char* d : {"vrai", "vrai/sous", "chez"}) ASSERT_EQ(::chmod(QFile::encodeName(chemin(d)).constData(), 0700), 0);
  ASSERT_EQ(::symlink("../vrai/sous", QFile::encodeName(chemin("chez/l1")).constData()), 0);
  ASSERT_EQ(::lchown(QFile::encodeName(chemin("chez/l1")).constData(), Autre, Autre), 0);
  ASSERT_EQ(::symlink("chez/l1/../donnees", QFile::encodeName(chemin("entree")).constData()), 0);
  ASSERT_TRUE(QDir().mkpath(chemin("vrai/donnees")));
  // The kernel's own resolution goes through chez/l1.
  ASSERT_EQ(QFileInfo(chemin("entree")).canonicalFilePath(), chemin("vrai/donnees"));
  const plateforme::TypeRefusChemin r = plateforme::RefusCheminRemplacable(chemin("entree"));
  EXPECT_EQ(r.Raison, RaisonCheminNonSur::LienAutreProprietaire);
  EXPECT_EQ(r.Niveau, chemin("chez/l1"));
}

}  // namespace

namespace {

// A plain folder followed by "..": the system climbs to that folder's own parent, which nobody who
// may write into the folder (nor its owner) can change. Only the levels the path really goes
// through are judged: a shared folder passed through and climbed out of again refuses nothing.
TEST(CheminsSurs, RemonteeDepuisUnDossierOrdinairePartage) {
  QTemporaryDir temporaire;
  ASSERT_TRUE(temporaire.isValid());
  const QString base = QFileInfo(temporaire.path()).canonicalFilePath();
  const auto chemin = [&](const char* ANom) { return base + QLatin1Char('/') + QLatin1String(ANom); };
  ASSERT_TRUE(QDir().mkpath(chemin("partage")));
  ASSERT_TRUE(QDir().mkpath(chemin("donnees")));
  ASSERT_EQ(::chmod(QFile::encodeName(chemin("donnees")).constData(), 0700), 0);
  // A folder every account may write into, without the sticky bit (a careless share).
  ASSERT_EQ(::chmod(QFile::encodeName(chemin("partage")).constData(), 0777), 0);
  QFile f(chemin("donnees/base.ini"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  // The same file, plainly named: nothing to refuse.
  ASSERT_FALSE(plateforme::RefusCheminRemplacable(chemin("donnees/base.ini")).Refuse());
  const QString parLePartage = chemin("partage/../donnees/base.ini");
  ASSERT_EQ(QFileInfo(parLePartage).canonicalFilePath(), chemin("donnees/base.ini"));
  const plateforme::TypeRefusChemin r = plateforme::RefusCheminRemplacable(parLePartage);
  EXPECT_FALSE(r.Refuse()) << r.Niveau.toStdString() << " / " << r.Dossier.toStdString();
  // Relative, from the shared folder.
  const QString avant = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(chemin("partage")));
  const plateforme::TypeRefusChemin relatif = plateforme::RefusCheminRemplacable(QStringLiteral("../donnees/base.ini"));
  QDir::setCurrent(avant);
  EXPECT_FALSE(relatif.Refuse()) << relatif.Niveau.toStdString() << " / " << relatif.Dossier.toStdString();
}

}  // namespace
