// The work session (a session of this system never starts; one that may start fires its change
// once per change), the readiness of drives (the mapping of the probe's findings to statuses, the
// message with the drive, and real folders), and the naming, listing and copying of the files
// around a base in a temporary folder.

#include "fichier_base.h"
#include "fichiers_annexes_base.h"
#include "session_travail.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

namespace {

// --- Work session

class TSessionActivable : public TNetSessionDeTravail {
 public:
  using TNetSessionDeTravail::TNetSessionDeTravail;
  bool EstActivable() override { return true; }
};

struct TEcouteSession {
  int Nombre = 0;
  bool DernierEtat = false;
  void Changement(ISessionDeTravail* ASession) {
    ++Nombre;
    DernierEtat = ASession->EstCommencee();
  }
};

TEST(SessionDeTravail, SessionDuSystemeJamaisCommencee) {
  TMulticastEventsManager evenements;
  TEcouteSession ecoute;
  evenements.Event<TSessionDeTravailChangeEvent>().Add(&ecoute, &TEcouteSession::Changement);
  TRef<ISessionDeTravail> session(static_cast<ISessionDeTravail*>(Creer<TNetSessionDeTravail>(&evenements, nullptr)));
  session->Commencer();
  EXPECT_FALSE(session->EstCommencee());
  session->Terminer();
  EXPECT_EQ(ecoute.Nombre, 0);
}

TEST(SessionDeTravail, ChangementSignaleUneFoisParChangement) {
  TMulticastEventsManager evenements;
  TEcouteSession ecoute;
  evenements.Event<TSessionDeTravailChangeEvent>().Add(&ecoute, &TEcouteSession::Changement);
  TRef<ISessionDeTravail> session(static_cast<ISessionDeTravail*>(Creer<TSessionActivable>(&evenements, nullptr)));
  session->Terminer();  // not started: nothing
  EXPECT_EQ(ecoute.Nombre, 0);
  session->Commencer();
  session->Commencer();
  EXPECT_TRUE(session->EstCommencee());
  EXPECT_EQ(ecoute.Nombre, 1);
  EXPECT_TRUE(ecoute.DernierEtat);
  session->Terminer();
  session->Terminer();
  EXPECT_EQ(ecoute.Nombre, 2);
  EXPECT_FALSE(ecoute.DernierEtat);
  // Without an events manager the session still changes, silently.
  TRef<ISessionDeTravail> seule(static_cast<ISessionDeTravail*>(Creer<TSessionActivable>(nullptr, nullptr)));
  seule->Commencer();
  EXPECT_TRUE(seule->EstCommencee());
}

// --- Disks

// Replaces the probe for the time of a test.
class SondeImposee {
 public:
  explicit SondeImposee(TypeSondeDisque ASonde)
      : FAncienne(TDisqueInfos::RemplacerSonde([ASonde](const QString&) { return ASonde; })) {}
  ~SondeImposee() { TDisqueInfos::RemplacerSonde(FAncienne); }

 private:
  TDisqueInfos::TypeFonctionSonde FAncienne;
};

QString TexteErreur(int AErreur) { return QString::fromLocal8Bit(std::strerror(AErreur)); }

TEST(DisqueInfos, StatutsEtDisponibiliteSelonLaSonde) {
  struct Cas {
    TypeSondeDisque Sonde;
    EDiskStatus Statut;
    bool Pret;
    int ErreurMessage;  // 0: no message; -1: the undetermined-state text
  };
  const Cas cas[] = {
      {{0, true, false, false}, DS_DiskHasFiles, true, 0},
      {{0, false, false, false}, DS_DiskIsEmpty, true, 0},
      {{0, true, false, true}, DS_DiskIsFull, true, ENOSPC},
      {{ENOSPC, false, false, false}, DS_DiskIsFull, true, ENOSPC},
      {{0, true, true, false}, DS_DiskIsWriteProtected, false, EROFS},
      {{ENOMEDIUM, false, false, false}, DS_NoDiskInDrive, false, ENOMEDIUM},
      {{ENOENT, false, false, false}, DS_PathNotFound, false, ENOENT},
      {{EACCES, false, false, false}, DS_DiskIsUnAccessible, false, EACCES},
      {{EIO, false, false, false}, DS_DiskIsCorrupted, false, EIO},
      {{ENOTCONN, false, false, false}, DS_NetworkUnReachable, false, ENOTCONN},
      {{ESTALE, false, false, false}, DS_NetworkUnReachable, false, ESTALE},
      {{ELOOP, false, false, false}, DS_UnKnown, false, -1},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(int(c.Statut));
    SondeImposee sonde(c.Sonde);
    QString message = QStringLiteral("avant");
    EXPECT_EQ(TDisqueInfos::GetStatutDisque(QStringLiteral("/media/cle"), &message, true), c.Statut);
    const QString attendu = c.ErreurMessage == 0    ? QStringLiteral("avant")
                            : c.ErreurMessage == -1 ? QStringLiteral("Le disque est dans un état indéterminé. (/media/cle/)")
                                                    : TexteErreur(c.ErreurMessage) + QStringLiteral(" (/media/cle/)");
    EXPECT_EQ(message, attendu);
    EXPECT_EQ(TDisqueInfos::LeDisqueEstPret(QStringLiteral("/media/cle"), nullptr, true), c.Pret);
    EXPECT_EQ(TDisqueInfos(QStringLiteral("/media/cle")).LeDisqueEstPret(), c.Pret);
  }
}

TEST(DisqueInfos, DossiersReels) {
  QTemporaryDir dossier;
  ASSERT_TRUE(dossier.isValid());
  // The drive of a path not yet made is the mount point holding its nearest folder.
  const QString chemin = dossier.filePath(QStringLiteral("a/b/Base.profils"));
  const QString lecteur = TDisqueInfos::LecteurDe(chemin);
  EXPECT_TRUE(QFileInfo(lecteur).isDir());
  EXPECT_TRUE(chemin.startsWith(lecteur));
  EXPECT_EQ(TDisqueInfos(chemin).Lecteur(), lecteur);
  QString message;
  EXPECT_TRUE(TDisqueInfos::LeDisqueEstPret(chemin, &message, false)) << message.toStdString();

  // A folder taken as the drive itself: empty, then holding a file.
  const QString vide = dossier.filePath(QStringLiteral("vide"));
  ASSERT_TRUE(QDir().mkpath(vide));
  EXPECT_EQ(TDisqueInfos::GetStatutDisque(vide, nullptr, true), DS_DiskIsEmpty);
  QFile f(vide + QStringLiteral("/x"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  EXPECT_EQ(TDisqueInfos::GetStatutDisque(vide, nullptr, true), DS_DiskHasFiles);

  // A drive that does not exist is not ready, and says which.
  const QString absent = dossier.filePath(QStringLiteral("absent"));
  EXPECT_EQ(TDisqueInfos::GetStatutDisque(absent, &message, true), DS_PathNotFound);
  EXPECT_EQ(message, TexteErreur(ENOENT) + QStringLiteral(" (") + absent + QStringLiteral("/)"));
  EXPECT_FALSE(TDisqueInfos::LeDisqueEstPret(absent, nullptr, true));
  EXPECT_EQ(TDisqueInfos::GetTypeDisque(absent, true), plateforme::TypeLecteur::SansRacine);
}

// --- Files around a base

TEST(FichiersAnnexesBase, NomsDesFichiersParametres) {
  struct Cas {
    const char* Base;
    uint8_t Cle1;
    uint32_t Cle2;
    QString Extension;
    const char* Attendu;
  };
  const Cas cas[] = {
      {"/data/Base.profils", 1, 42, cExtensionParametresUtilisateur, "/data/Base/UTILISATEURS/01_0000002A.util"},
      {"/data/Base.profils", 255, 4294967295u, cExtensionParametresUtilisateur, "/data/Base/UTILISATEURS/FF_FFFFFFFF.util"},
      {"/data/Base.profils", 0, 0, cExtensionParametresImport, "/data/Base/UTILISATEURS/00_00000000.imp"},
      // Blanks around the name do not make the folder; the folder's own case is kept.
      {"/Data/Mes Bases/ Base .v2.profils", 16, 0xABCDEF, cExtensionParametresUtilisateur,
       "/Data/Mes Bases/Base .v2/UTILISATEURS/10_00ABCDEF.util"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Attendu);
    EXPECT_EQ(NomFichierParametresBase(QString::fromUtf8(c.Base), c.Cle1, c.Cle2, c.Extension), QString::fromUtf8(c.Attendu));
  }
  EXPECT_EQ(RepertoireBase(QStringLiteral("/data/Base.profils")), QStringLiteral("/data/Base"));
  EXPECT_EQ(RepertoireUtilisateursBase(QStringLiteral("/data/Base.profils")), QStringLiteral("/data/Base/UTILISATEURS"));
  EXPECT_EQ(ExtensionDe(QStringLiteral("/a.b/Base")), QString());
  EXPECT_EQ(NomSansExtension(QStringLiteral("/a.b/Base")), QStringLiteral("Base"));
}

TEST(FichiersAnnexesBase, ComparaisonsSansCasse) {
  EXPECT_TRUE(EgauxSansCasseAscii(QStringLiteral(".CfG"), QStringLiteral(".cfg")));
  // Only the ASCII letters fold.
  EXPECT_FALSE(EgauxSansCasseAscii(QStringLiteral(".É"), QStringLiteral(".é")));
  EXPECT_FALSE(EgauxSansCasseAscii(QStringLiteral(".cfg"), QStringLiteral(".cfgx")));
  EXPECT_TRUE(MemeFichierSansCasse(QStringLiteral("/d/BASE.Profils"), QStringLiteral("/d/x/../Base.profils")));
  EXPECT_FALSE(MemeFichierSansCasse(QStringLiteral("/d/Base.profils"), QStringLiteral("/d/Base2.profils")));
}

// A base file object over no base, freed by its owner.
struct FichierSeul {
  TFichierNetBase* F = Creer<TFichierNetBase>(nullptr, &ClasseTBinaryFormatter, QStringLiteral(".profils"));
  ~FichierSeul() { F->Liberer(); }
  TFichierNetBase* operator->() const { return F; }
};

// A base folder with a base file, companions, look-alikes and user files.
class DossierDeBase : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDossier.isValid());
    for (const char* nom : {"Base.profils", "Base.cfg", "Base.CFG", "Base.log", "Based.cfg", "Base.tar.gz",
                            "Base/UTILISATEURS/01_0000002A.util", "Base/UTILISATEURS/02_00000001.imp", "Ailleurs/Base.cfg"})
      Ecrire(QString::fromLatin1(nom), QByteArray("contenu de ") + nom);
    ASSERT_TRUE(QDir().mkpath(Chemin("Base.dossier")));
  }
  QString Chemin(const char* ANom) const { return FDossier.filePath(QString::fromLatin1(ANom)); }
  void Ecrire(const QString& ANom, const QByteArray& AContenu) {
    const QString chemin = FDossier.filePath(ANom);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(chemin).absolutePath()));
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(AContenu);
  }
  QStringList Noms(const QStringList& AChemins) const {
    QStringList noms;
    for (const QString& c : AChemins) noms << QDir(FDossier.path()).relativeFilePath(c);
    return noms;
  }
  QByteArray Lire(const char* ANom) const {
    QFile f(Chemin(ANom));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
  }

  QTemporaryDir FDossier;
};

TEST_F(DossierDeBase, ListeDesFichiersAnnexes) {
  const QString base = Chemin("Base.profils");
  const QStringList cfg{QStringLiteral(".cfg")};
  EXPECT_EQ(Noms(ListerFichiersAnnexes(base, cfg, nullptr, false, false)),
            (QStringList{"Base.CFG", "Base.cfg"}));
  EXPECT_EQ(Noms(ListerFichiersAnnexes(base, cfg, nullptr, false, true)),
            (QStringList{"Base.log", "Base.profils"}));
  // Neither a list nor the exclusion flag: no companion; the user files only with their flag.
  EXPECT_TRUE(ListerFichiersAnnexes(base, {}, nullptr, false, false).isEmpty());
  EXPECT_EQ(Noms(ListerFichiersAnnexes(base, {}, nullptr, true, false)),
            (QStringList{"Base/UTILISATEURS/01_0000002A.util", "Base/UTILISATEURS/02_00000001.imp"}));

  // The base file given is never listed, whatever the case of its name.
  FichierSeul fichier;
  TRef<IErreur> erreur;
  fichier->SetNomFichier(Chemin("BASE.PROFILS"), false, erreur);
  EXPECT_EQ(Noms(ListerFichiersAnnexes(base, {QStringLiteral(".PROFILS"), QStringLiteral(".log")}, fichier.F, true, false)),
            (QStringList{"Base.log", "Base/UTILISATEURS/01_0000002A.util", "Base/UTILISATEURS/02_00000001.imp"}));
}

TEST_F(DossierDeBase, CopieDesFichiersVersLaBaseDestination) {
  const QString base = Chemin("Base.profils");
  const QString copie = Chemin("Copie.profils");
  TRef<IErreur> erreur;
  CopierFichiersBase(base, copie, erreur, 1, ListerFichiersAnnexes(base, {QStringLiteral(".cfg")}, nullptr, true, false),
                     nullptr);
  EXPECT_FALSE(erreur);
  EXPECT_EQ(Lire("Copie.cfg"), QByteArray("contenu de Base.cfg"));
  EXPECT_EQ(Lire("Copie/UTILISATEURS/01_0000002A.util"), QByteArray("contenu de Base/UTILISATEURS/01_0000002A.util"));
  EXPECT_EQ(Lire("Copie.log"), QByteArray("<absent>"));
  EXPECT_EQ(Lire("Copie.profils"), QByteArray("<absent>"));  // no base file given

  // With the exclusion flag and .cfg listed, every other companion goes, and not it.
  const QString autre = Chemin("Autre.profils");
  CopierFichiersBase(base, autre, erreur, 1, ListerFichiersAnnexes(base, {QStringLiteral(".cfg")}, nullptr, false, true),
                     nullptr);
  EXPECT_FALSE(erreur);
  EXPECT_EQ(Lire("Autre.log"), QByteArray("contenu de Base.log"));
  EXPECT_EQ(Lire("Autre.profils"), QByteArray("contenu de Base.profils"));
  EXPECT_EQ(Lire("Autre.cfg"), QByteArray("<absent>"));
}

TEST_F(DossierDeBase, CopieRefuseUnFichierHorsDeLaBase) {
  // A listed file that does not lie under the source's base folder has no place in the
  // destination: it is reported, not copied over itself or elsewhere.
  const QString etranger = Chemin("Ailleurs/Base.cfg");
  TRef<IErreur> erreur;
  CopierFichiersBase(Chemin("Base.profils"), Chemin("Copie.profils"), erreur, 1,
                     {Chemin("Base.log"), etranger, Chemin("Base.cfg")}, nullptr);
  ASSERT_TRUE(erreur);
  EXPECT_EQ(erreur->GetMessage(), QStringLiteral("Erreur de copie du fichier %1 en %1").arg(etranger));
  EXPECT_EQ(Lire("Copie.log"), QByteArray("contenu de Base.log"));
  EXPECT_EQ(Lire("Copie.cfg"), QByteArray("<absent>"));  // the first failure stops the copy
  EXPECT_EQ(Lire("Ailleurs/Base.cfg"), QByteArray("contenu de Ailleurs/Base.cfg"));

  // Files that no longer exist are passed over.
  CopierFichiersBase(Chemin("Base.profils"), Chemin("Copie.profils"), erreur, 1, {Chemin("Base.absent")}, nullptr);
  EXPECT_FALSE(erreur);
}

TEST_F(DossierDeBase, CopieAvecLeFichierDeBase) {
  FichierSeul fichier;
  TRef<IErreur> erreur;
  fichier->SetNomFichier(Chemin("Base.profils"), false, erreur);
  ASSERT_FALSE(erreur);
  Ecrire(QStringLiteral("Copie.profils"), "ancienne copie plus longue que la base");
  CopierFichiersBase(Chemin("Base.profils"), Chemin("Copie.profils"), erreur, 1, {Chemin("Base.cfg")}, fichier.F);
  EXPECT_FALSE(erreur);
  EXPECT_EQ(Lire("Copie.profils"), QByteArray("contenu de Base.profils"));
  EXPECT_EQ(Lire("Copie.cfg"), QByteArray("contenu de Base.cfg"));

  // A copy mode the file does not know stops everything with the file's error.
  CopierFichiersBase(Chemin("Base.profils"), Chemin("Trois.profils"), erreur, 2, {Chemin("Base.cfg")}, fichier.F);
  ASSERT_TRUE(erreur);
  EXPECT_EQ(Lire("Trois.cfg"), QByteArray("<absent>"));
}

}  // namespace
