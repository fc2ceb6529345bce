// What leads to a trusted file or folder: a level another local account could replace (a level or
// link of theirs, a level in a folder others may write into without the sticky bit) is found and
// named, as given and as links resolve; private and sticky folders are not refused.

#include "chemins_surs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

}  // namespace
