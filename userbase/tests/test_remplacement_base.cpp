// Replacing the user base by another file, on real files in a temporary data folder: a good file
// (current or older layout) becomes the base, the former base is kept as the dated copy before a
// restore, a generation whose name is never reused, and no temporary file stays; a file that cannot be read (garbage, cut short,
// empty, missing, a super user that does not read) or a rename that the system refuses leaves the live base open with the same
// tables and its file with the same bytes, and nothing beside it; a new file that the live base
// then cannot read gives way to the former file again.

#include "aide_gestionnaire_utilisateurs.h"
#include "aide_vecteurs_utilisateurs.h"
#include "appels_fichier_essai.h"
#include "articles_initiaux.h"
#include "exceptions.h"
#include "flux_fichier.h"
#include "transaction_base.h"

#include <QDir>
#include <QRegularExpression>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class RemplacementBase : public EnvironnementBaseUtilisateurs {
 protected:
  void SetUp() override {
    EnvironnementBaseUtilisateurs::SetUp();
    G = NouveauGestionnaire();
    G->Instancier();
    ASSERT_TRUE(G->Ouvrir(true));
    CreerProfil(G->GetBaseXi(), QStringLiteral("Local"), QStringLiteral("49403"));
    ASSERT_TRUE(G->Enregistrer());
  }
  void TearDown() override {
    G = nullptr;
    EnvironnementBaseUtilisateurs::TearDown();
  }

  QString Fichier() const { return Chemin("ZevUdaOb2012.profils"); }
  QStringList Entrees() const {
    return QDir(FDossier.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  }
  QStringList Sauvegardes() const {
    // The copies kept before the restores (the other generations of the whole rewrites aside).
    return QDir(FDossier.path())
        .entryList({QStringLiteral("ZevUdaOb2012.profils.copie-*.avant-restauration.bak")}, QDir::Files, QDir::Name);
  }

  // A current user-base file in its own folder, with a profile and a user of its own.
  QString FichierAutre() {
    const QString autre = Chemin("autre/ZevUdaOb2012.profils");
    EXPECT_TRUE(QDir().mkpath(Chemin("autre")));
    TRef<IGestionNetBaseUtilisateurs> g(Creer<TGestionBaseUtilisateurs>(FInstanciateur.get(), QString(), nullptr));
    g->SetNomFichier(autre);
    g->Instancier();
    EXPECT_TRUE(g->Ouvrir(true));
    CreerProfil(g->GetBaseXi(), QStringLiteral("Venu d'ailleurs"), QStringLiteral("49402"));
    TXiUtilisateur* table = g->GetBaseXi()->GetTableUtilisateur();
    TypeUtilisateur u;
    table->InitialiserArticle(u);
    u.LoginUtilisateur.SetValeur(QStringLiteral("DURAND"));
    u.Nom = QStringLiteral("Durand");
    table->Creer(u);
    EXPECT_TRUE(g->Enregistrer());
    return autre;
  }

  static bool UtilisateurExiste(TBaseXiUtilisateurs* ABaseXi, const QString& ANom) {
    TXiUtilisateur* table = ABaseXi->GetTableUtilisateur();
    for (uint32_t n : table->GetNumerosArticles()) {
      TypeUtilisateur u;
      if (table->EssayerLire(n, u) && u.Nom == ANom) return true;
    }
    return false;
  }

  TRef<IGestionNetBaseUtilisateurs> G;
};

TEST_F(RemplacementBase, UnBonFichierDevientLaBaseEtLAncienEstGardeDate) {
  const QString autre = FichierAutre();
  const QByteArray source = Lire(autre);
  const QByteArray ancien = Lire(Fichier());

  EXPECT_TRUE(G->Remplacer(autre));
  EXPECT_TRUE(ProfilExiste(G->GetBaseXi(), QStringLiteral("Venu d'ailleurs")));
  EXPECT_TRUE(UtilisateurExiste(G->GetBaseXi(), QStringLiteral("Durand")));
  EXPECT_FALSE(ProfilExiste(G->GetBaseXi(), QStringLiteral("Local")));
  EXPECT_EQ(G->GetNetBase()->GetNomFichier(), Fichier());
  EXPECT_EQ(Lire(autre), source);

  QStringList copies = Sauvegardes();
  ASSERT_EQ(copies.size(), 1);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^ZevUdaOb2012\\.profils\\.copie-\\d{8}-\\d{6}-\\d{3}\\.avant-restauration\\.bak$"))
                  .match(copies[0])
                  .hasMatch())
      << qPrintable(copies[0]);
  // Kept as it stood (numbered: its header's fill apart, the same bytes), below the base restored,
  // kept too as the newest generation.
  const QStringList generations = TNetFichierParametresUtilisateurs::Generations(Fichier());
  EXPECT_EQ(generations.value(1), Chemin(copies[0]));
  EXPECT_TRUE(TNetFichierParametresUtilisateurs::MemeBase(Lire(Chemin(copies[0])), ancien));
  EXPECT_TRUE(TNetFichierParametresUtilisateurs::MemeBase(Lire(generations.value(0)), Lire(Fichier())));
  EXPECT_EQ(TNetFichierParametresUtilisateurs::GenerationFichier(generations.value(0)),
            TNetFichierParametresUtilisateurs::GenerationFichier(Fichier()));
  // Only the base, its copy and the folders' own files: no temporary file is left.
  for (const QString& e : Entrees()) EXPECT_FALSE(e.contains(QStringLiteral("remplacement"))) << qPrintable(e);

  // The file written is what a plain open reads.
  {
    const QByteArray remplace = Lire(Fichier());
    G->Fermer();
    G->Instancier();
    ASSERT_TRUE(G->Ouvrir(false));
    EXPECT_TRUE(UtilisateurExiste(G->GetBaseXi(), QStringLiteral("Durand")));
    EXPECT_EQ(Lire(Fichier()), remplace);
  }

  // A second replacement within the same second keeps another copy; the first is left alone.
  const QByteArray deuxieme = Lire(Fichier());
  EXPECT_TRUE(G->Remplacer(autre));
  const QStringList apres = Sauvegardes();
  ASSERT_EQ(apres.size(), 2);
  for (const QString& c : apres)
    EXPECT_TRUE(TNetFichierParametresUtilisateurs::MemeBase(Lire(Chemin(c)), c == copies[0] ? ancien : deuxieme))
        << qPrintable(c);
}

// The older layouts (".Prs" and the older ".Profils") are taken as they are read at an open.
TEST_F(RemplacementBase, FichierDUneAncienneVersion) {
  const QByteArray octets = VecteursFichierUtilisateurs().value(QStringLiteral("ancien_p5_u10"));
  ASSERT_FALSE(octets.isEmpty());
  for (const QString& nom : {QStringLiteral("ancien/ZevUdaOb2006.Prs"), QStringLiteral("ancien/ZevUdaOb2011.Profils")}) {
    SCOPED_TRACE(nom.toStdString());
    ASSERT_TRUE(QDir().mkpath(Chemin("ancien")));
    Ecrire(Chemin(nom), octets);
    EXPECT_TRUE(G->Remplacer(Chemin(nom)));
    EXPECT_TRUE(ProfilExiste(G->GetBaseXi(), QStringLiteral("Collège Sud")));
    EXPECT_TRUE(UtilisateurExiste(G->GetBaseXi(), QStringLiteral("Dupont")));
    EXPECT_FALSE(ProfilExiste(G->GetBaseXi(), QStringLiteral("Local")));
    // The older file itself is only read.
    EXPECT_EQ(Lire(Chemin(nom)), octets);
  }
}

// Whatever the reason the other file cannot be taken, the live base goes on as it was: the same
// tables object, the same articles, the same file bytes, nothing new beside it.
TEST_F(RemplacementBase, UnFichierIllisibleLaisseLaBaseIntacte) {
  const QByteArray courant = Lire(FichierAutre());
  const QByteArray ancienFormat = VecteursFichierUtilisateurs().value(QStringLiteral("ancien_p5_u10"));
  ASSERT_GT(courant.size(), 200);
  ASSERT_GT(ancienFormat.size(), 200);
  struct Cas {
    const char* Nom;
    QByteArray Octets;  // none: the file is missing
    bool Absent;
  };
  const std::vector<Cas> cas = {
      {"n'importe-quoi.profils", QByteArray(600, 'x'), false},
      {"coupe.profils", courant.left(courant.size() / 2), false},
      {"entete-seul.profils", courant.left(40), false},
      {"vide.profils", QByteArray(), false},
      {"ancien-coupe.Prs", ancienFormat.left(ancienFormat.size() - 7), false},
      {"absent.Profils", QByteArray(), true},
  };
  TBaseXiUtilisateurs* baseAvant = G->GetBaseXi();
  TNetBaseUtilisateurs* netAvant = G->GetNetBase();
  const QByteArray avant = Lire(Fichier());
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    const QString chemin = Chemin(QStringLiteral("sources/") + QString::fromUtf8(c.Nom));
    ASSERT_TRUE(QDir().mkpath(Chemin("sources")));
    if (!c.Absent) Ecrire(chemin, c.Octets);
    const QStringList entrees = Entrees();
    QString message;
    try {
      G->Remplacer(chemin);
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      message = e.Message();
    }
    EXPECT_FALSE(message.isEmpty());
    EXPECT_TRUE(message.contains(QFileInfo(chemin).fileName()) || message.contains(QStringLiteral("impossible")))
        << qPrintable(message);
    EXPECT_EQ(G->GetBaseXi(), baseAvant);
    EXPECT_EQ(G->GetNetBase(), netAvant);
    EXPECT_TRUE(ProfilExiste(G->GetBaseXi(), QStringLiteral("Local")));
    EXPECT_EQ(Lire(Fichier()), avant);
    EXPECT_EQ(Entrees(), entrees);
  }
  // The base still works on its file.
  EXPECT_TRUE(G->Enregistrer());
  EXPECT_TRUE(Sauvegardes().isEmpty());
}

// Another local user who may create entries in the data folder (a folder with the sticky bit is
// accepted) knows the program's process number: files of its own under every name built from it
// neither block the replacement nor lend their permissions to the new base, and stay as they are.
TEST_F(RemplacementBase, DesFichiersAuxNomsPrevisiblesNeGenentPas) {
  const QString autre = FichierAutre();
  const QString debut = Chemin(".ZevUdaOb2012.profils.remplacement-") + QString::number(::getpid());
  QStringList poses;
  for (int i = 0; i < 1000; ++i) {
    poses << debut + (i == 0 ? QString() : QStringLiteral("-%1").arg(i)) + QStringLiteral(".profils");
    Ecrire(poses.last(), "a moi");
    ASSERT_TRUE(QFile::setPermissions(poses.last(), QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup |
                                                        QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
  }
  EXPECT_TRUE(G->Remplacer(autre));
  EXPECT_TRUE(ProfilExiste(G->GetBaseXi(), QStringLiteral("Venu d'ailleurs")));
  EXPECT_EQ(QFileInfo(Fichier()).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther |
                                                   QFile::WriteOther),
            QFile::Permissions());
  for (const QString& p : poses) EXPECT_EQ(Lire(p), QByteArray("a moi")) << qPrintable(p);
  int restes = 0;
  for (const QString& e : Entrees()) restes += e.contains(QStringLiteral("remplacement")) ? 1 : 0;
  EXPECT_EQ(restes, 1000);
}

// ---- a rename the system refuses -------------------------------------------------------------

QByteArray& CibleRefusee() {
  static QByteArray cible;
  return cible;
}

// Replaces the base by AAutre with the system's rename replaced by ARenommer (aimed at ACible), and
// answers the message raised (a failure is noted when the replace went through).
QString MessageRemplacementRenomme(IGestionNetBaseUtilisateurs& AGestion, const QString& AAutre,
                                   int (*ARenommer)(const char*, const char*), const QString& ACible) {
  TAppelsSystemeFichier appels = AppelsSystemeFichier();
  appels.Renommer = ARenommer;
  CibleRefusee() = QFile::encodeName(ACible);
  const TAppelsSystemeFichier* precedents = DefinirAppelsSystemeFichier(&appels);
  QString message;
  try {
    AGestion.Remplacer(AAutre);
    ADD_FAILURE() << "accepted";
  } catch (const Exception& e) {
    message = e.Message();
  }
  DefinirAppelsSystemeFichier(precedents);
  CibleRefusee().clear();
  return message;
}
int RenommerSaufCible(const char* ASource, const char* ADestination) {
  if (CibleRefusee() == ADestination) {
    errno = EACCES;
    return -1;
  }
  return ::rename(ASource, ADestination);
}

TEST_F(RemplacementBase, UnRenommageRefuseLaisseLaBaseIntacte) {
  const QString autre = FichierAutre();
  const QByteArray avant = Lire(Fichier());
  const QStringList entrees = Entrees();
  TBaseXiUtilisateurs* baseAvant = G->GetBaseXi();

  const QString message = MessageRemplacementRenomme(*G, autre, &RenommerSaufCible, Fichier());

  EXPECT_TRUE(message.contains(QStringLiteral("ZevUdaOb2012.profils"))) << qPrintable(message);
  EXPECT_EQ(G->GetBaseXi(), baseAvant);
  EXPECT_TRUE(ProfilExiste(G->GetBaseXi(), QStringLiteral("Local")));
  EXPECT_FALSE(ProfilExiste(G->GetBaseXi(), QStringLiteral("Venu d'ailleurs")));
  EXPECT_EQ(Lire(Fichier()), avant);
  EXPECT_EQ(Entrees(), entrees);

  // Once the system lets it, the same file goes through.
  EXPECT_TRUE(G->Remplacer(autre));
  EXPECT_TRUE(ProfilExiste(G->GetBaseXi(), QStringLiteral("Venu d'ailleurs")));
}

// The new file is damaged right after it took the name (as a disk could): the live base cannot read
// it, so the former file is put back from its copy and read again, and the caller is told.
int RenommerPuisAbimer(const char* ASource, const char* ADestination) {
  const int r = ::rename(ASource, ADestination);
  if (r == 0 && CibleRefusee() == ADestination) {
    (void)::truncate(ADestination, 24);
    CibleRefusee().clear();  // once: the copy put back is left whole
  }
  return r;
}

TEST_F(RemplacementBase, RelectureImpossibleRemetLAncienFichier) {
  const QString autre = FichierAutre();
  const QByteArray avant = Lire(Fichier());

  const QString message = MessageRemplacementRenomme(*G, autre, &RenommerPuisAbimer, Fichier());

  EXPECT_EQ(message, QStringLiteral("Erreur relecture fichier profils suite à remplacement"));
  EXPECT_TRUE(TNetFichierParametresUtilisateurs::MemeBase(Lire(Fichier()), avant));
  ASSERT_NE(G->GetBaseXi(), nullptr);
  EXPECT_TRUE(ProfilExiste(G->GetBaseXi(), QStringLiteral("Local")));
  EXPECT_FALSE(ProfilExiste(G->GetBaseXi(), QStringLiteral("Venu d'ailleurs")));
  // The copy stays beside it; no temporary file is left.
  ASSERT_EQ(Sauvegardes().size(), 1);
  EXPECT_TRUE(TNetFichierParametresUtilisateurs::MemeBase(Lire(Chemin(Sauvegardes().first())), avant));
  for (const QString& e : Entrees()) EXPECT_FALSE(e.contains(QStringLiteral("remplacement"))) << qPrintable(e);
  // The base that could not be read back is no generation to take back.
  EXPECT_EQ(TNetFichierParametresUtilisateurs::Generations(Fichier()).value(0), Chemin(Sauvegardes().first()));
}

// The controller's own base: a file whose super user cannot be read would come in with a super
// user made again without a password; it is refused as a file that cannot be read.
class RemplacementBaseControleur : public EnvironnementBaseControleur {};

TEST_F(RemplacementBaseControleur, SuperUtilisateurIllisibleRefuse) {
  CreerProfil(FGestion->GetBaseXi(), QStringLiteral("Local"), QStringLiteral("49403"));
  ASSERT_TRUE(FGestion->Enregistrer());
  QByteArray octets = Lire(FGestion->GetNomFichier());
  const QByteArray nom = LireChaine(Const_BaseUtilisateurs_RS_UtilisateurSuperviseur).toUtf8();
  QByteArray motif(4, '\0');
  qToLittleEndian<qint32>(qint32(nom.size()), motif.data());
  motif += nom + QByteArray(4, '\0') + QByteArray("\x88\x00\x00\x00", 4);
  const qsizetype i = octets.indexOf(motif);
  ASSERT_GE(i, 0);
  octets[i + motif.size()] = 'Z';  // the scrambled login's text no longer reads
  ASSERT_TRUE(QDir().mkpath(Chemin("abime")));
  const QString abime = Chemin("abime/ZevUdaOb2011.Profils");
  Ecrire(abime, octets);

  const QByteArray avant = Lire(FGestion->GetNomFichier());
  const QStringList entrees = QDir(FDossier.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  TBaseXiUtilisateurs* baseAvant = FGestion->GetBaseXi();
  QString message;
  try {
    FGestion->Remplacer(abime);
    ADD_FAILURE() << "accepted";
  } catch (const Exception& e) {
    message = e.Message();
  }
  EXPECT_EQ(message, QStringLiteral("Lecture de la base utilisateurs ZevUdaOb2011.Profils impossible"));
  EXPECT_EQ(FGestion->GetBaseXi(), baseAvant);
  EXPECT_TRUE(ProfilExiste(FGestion->GetBaseXi(), QStringLiteral("Local")));
  EXPECT_EQ(Lire(FGestion->GetNomFichier()), avant);
  EXPECT_EQ(QDir(FDossier.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), entrees);
}

}  // namespace

namespace {
// Folders that cannot be synced once the base's name holds another file than AInode (the restore
// renamed its new file there); every other sync as the system does it.
struct TSyncDossierApresRenommage {
  static inline QByteArray Base;
  static inline ino_t Inode = 0;
  static inline bool Panne = true;
  static int Synchroniser(int ADescripteur) {
    struct stat ouvert {}, nomme {};
    if (Panne && ::fstat(ADescripteur, &ouvert) == 0 && S_ISDIR(ouvert.st_mode) &&
        ::stat(Base.constData(), &nomme) == 0 && nomme.st_ino != Inode) {
      errno = EIO;
      return -1;
    }
    return ::fsync(ADescripteur);
  }
  static inline const TAppelsSystemeFichier Appels = AppelsAvecSynchronisation(&Synchroniser);
};
}  // namespace

// The folder cannot be synced after the restore's rename: a power cut could give the former file
// back. The restore is made, said in the journal, and the base takes no change before a sync of
// its folder succeeds: the next change syncs it first; when that fails twice too, the disk is
// failing, the change is refused and undone, and the program's stop is asked.
TEST_F(RemplacementBase, UnDossierQuiNeSeSynchronisePasApresLeRenommage) {
  const QString autre = FichierAutre();
  for (const bool panneDurable : {false, true}) {
    SCOPED_TRACE(panneDurable ? "synchronisations toujours en panne" : "une synchronisation en panne");
    QStringList arrets;
    DefinirArretStockage([&](const QString& ARaison) { arrets << ARaison; });
    struct stat etat {};
    ASSERT_EQ(::stat(QFile::encodeName(Fichier()).constData(), &etat), 0);
    TSyncDossierApresRenommage::Base = QFile::encodeName(Fichier());
    TSyncDossierApresRenommage::Inode = etat.st_ino;
    TSyncDossierApresRenommage::Panne = true;
    const TAppelsSystemeFichier* precedents = DefinirAppelsSystemeFichier(&TSyncDossierApresRenommage::Appels);
    Messages().clear();
    EXPECT_TRUE(G->Remplacer(autre));
    TSyncDossierApresRenommage::Panne = panneDurable;
    EXPECT_TRUE(ProfilExiste(G->GetBaseXi(), QStringLiteral("Venu d'ailleurs")));
    EXPECT_TRUE(Journalise(QStringLiteral("n'a pas pu être synchronisé après son remplacement")));
    EXPECT_FALSE(G->GetNetBase()->GetFichier()->NomDurable());
    if (panneDurable) {
      EXPECT_ANY_THROW(CreerProfil(G->GetBaseXi(), QStringLiteral("Après"), QStringLiteral("49500")));
      EXPECT_FALSE(ProfilExiste(G->GetBaseXi(), QStringLiteral("Après")));
      EXPECT_FALSE(arrets.isEmpty());
    } else {
      EXPECT_NE(CreerProfil(G->GetBaseXi(), QStringLiteral("Après une synchronisation"), QStringLiteral("49501")), 0u);
      EXPECT_TRUE(G->GetNetBase()->GetFichier()->NomDurable());
      EXPECT_TRUE(arrets.isEmpty());
    }
    DefinirAppelsSystemeFichier(precedents);
    DefinirArretStockage(nullptr);
    if (panneDurable) break;
    // The next case from a base that writes.
    G->Fermer();
    G->Instancier();
    ASSERT_TRUE(G->Ouvrir(true));
  }
}
