// The user-base file taken away from under the open base, as an administrator might do it: deleted
// or moved to another name. The base is written anew at its name before the next change goes to
// its journal, or at the stop, owner-only and said once; what stands at the name (a link, a file
// put there) is never written through nor over.

#include "aide_gestionnaire_utilisateurs.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString TexteDisparu = QStringLiteral("a été supprimé ou déplacé pendant le fonctionnement");

class BaseDisparue : public EnvironnementBaseUtilisateurs {
 protected:
  QString Fichier() const { return Chemin(QStringLiteral("ZevUdaOb2012.profils")); }
  TRef<IGestionNetBaseUtilisateurs> Ouvert() {
    TRef<IGestionNetBaseUtilisateurs> g = NouveauGestionnaire();
    g->Instancier();
    EXPECT_TRUE(g->Ouvrir(true));
    return g;
  }
  // Takes the file away: deleted, or moved to another name in the same folder.
  void Enlever(bool ADeplacer) {
    const QByteArray nom = QFile::encodeName(Fichier());
    if (ADeplacer) ASSERT_EQ(::rename(nom.constData(), QFile::encodeName(Chemin(QStringLiteral("ailleurs"))).constData()), 0);
    else ASSERT_EQ(::unlink(nom.constData()), 0);
  }
  int FoisDit() const {
    int n = 0;
    for (const QString& m : Messages()) n += m.contains(TexteDisparu) ? 1 : 0;
    for (const auto& e : FEvenements) n += e.Message.contains(TexteDisparu) ? 1 : 0;
    return n;
  }
  // The profiles the file at the base's name holds, read by a new manager (after the first closed).
  bool ProfilsDansLeFichier(std::initializer_list<QString> ANoms) {
    TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
    bool tous = true;
    for (const QString& nom : ANoms) {
      const bool la = ProfilExiste(g->GetBaseXi(), nom);
      EXPECT_TRUE(la) << qPrintable(nom);
      tous = tous && la;
    }
    return tous;
  }
  static mode_t Mode(const QString& AChemin) {
    struct stat etat {};
    return ::lstat(QFile::encodeName(AChemin).constData(), &etat) == 0 ? etat.st_mode : 0;
  }
};

// Deleted or moved: the next change (in a transaction of its own or in the caller's) is accepted,
// the base is written anew at its name before it, owner-only, and the change is appended there;
// the stop and the next open find every change. Said once.
TEST_F(BaseDisparue, LaBaseEstReecriteASaPlaceAvantLeChangementSuivant) {
  for (const bool deplacer : {false, true}) {
    SCOPED_TRACE(deplacer ? "déplacée" : "supprimée");
    Messages().clear();
    FEvenements.clear();
    {
      TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
      ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Avant"), QStringLiteral("4600")), 0u);
      Enlever(deplacer);
      TRef<ITransactionBase> t;
      g->GetBaseXi()->CreerTransaction(false, t);
      ASSERT_TRUE(QFileInfo::exists(Fichier()));
      EXPECT_EQ(Mode(Fichier()) & 07777, mode_t(0600));
      ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Dans la transaction"), QStringLiteral("4601")), 0u);
      t->Valider();
      ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Ensuite"), QStringLiteral("4602")), 0u);
      // The later commits go to the new file's journal.
      EXPECT_GT(g->GetNetBase()->GetFichier()->OctetsJournal(), 0);
      EXPECT_TRUE(g->GetNetBase()->GetFichier()->EstOuvertValide());
    }
    EXPECT_TRUE(ProfilsDansLeFichier({QStringLiteral("Avant"), QStringLiteral("Dans la transaction"), QStringLiteral("Ensuite")}));
    EXPECT_EQ(FoisDit(), 1);
    // The next case starts from nothing: no base, no kept copies.
    for (const QFileInfo& f : QDir(FDossier.path()).entryInfoList(QDir::Files | QDir::Hidden))
      ASSERT_TRUE(QFile::remove(f.filePath()));
  }
}

// Deleted with no change after it: the stop writes the base at its name.
TEST_F(BaseDisparue, LArretEcritLaBaseASaPlace) {
  {
    TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
    ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Avant"), QStringLiteral("4600")), 0u);
    Enlever(false);
  }
  ASSERT_TRUE(QFileInfo::exists(Fichier()));
  EXPECT_EQ(Mode(Fichier()) & 07777, mode_t(0600));
  EXPECT_TRUE(ProfilsDansLeFichier({QStringLiteral("Avant")}));
  EXPECT_EQ(FoisDit(), 1);
}

// A link left at the name (dangling) is not written through: the change is refused, nothing appears
// where it points. Once it is gone the stop writes the base at its name, though the refused commit's
// retry had closed the former file.
TEST_F(BaseDisparue, UnLienALaPlaceNEstPasSuivi) {
  const QString cible = Chemin(QStringLiteral("cible-du-lien"));
  {
    TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
    ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Avant"), QStringLiteral("4600")), 0u);
    Enlever(false);
    ASSERT_EQ(::symlink(QFile::encodeName(cible).constData(), QFile::encodeName(Fichier()).constData()), 0);
    EXPECT_ANY_THROW(CreerProfil(g->GetBaseXi(), QStringLiteral("Refusé"), QStringLiteral("4601")));
    EXPECT_FALSE(QFileInfo::exists(cible));
    EXPECT_TRUE(S_ISLNK(Mode(Fichier())));
    EXPECT_EQ(FoisDit(), 0);
    ASSERT_TRUE(QFile::remove(Fichier()));
  }
  EXPECT_FALSE(QFileInfo::exists(cible));
  ASSERT_TRUE(S_ISREG(Mode(Fichier())));
  EXPECT_TRUE(ProfilsDansLeFichier({QStringLiteral("Avant")}));
  EXPECT_EQ(FoisDit(), 1);
}

// A file renamed over the base's (an administrator's own base put there by hand) is not the base's
// to rewrite: the stop leaves it as it was, and nothing is said of a file gone.
TEST_F(BaseDisparue, UnFichierMisALaPlaceResteTelQuel) {
  const QByteArray autre("une base posée là par l'administrateur");
  {
    TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
    ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Avant"), QStringLiteral("4600")), 0u);
    const QString pose = Chemin(QStringLiteral("posee"));
    Ecrire(pose, autre);
    ASSERT_EQ(::rename(QFile::encodeName(pose).constData(), QFile::encodeName(Fichier()).constData()), 0);
    EXPECT_FALSE(g->GetNetBase()->ReecrireSiFichierDisparu());
  }
  EXPECT_EQ(Lire(Fichier()), autre);
  EXPECT_EQ(FoisDit(), 0);
}

}  // namespace
