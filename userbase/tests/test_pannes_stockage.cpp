// A disk that fills up or fails under the user base, on a commit and on a compaction: a change
// reported done is in the base read again, a change reported failed is not, and the base always
// reads again with what was there before.

#include "aide_gestionnaire_utilisateurs.h"
#include "flux_fichier.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class TPanne { Aucune, DisquePlein, ErreurEcriture, Synchronisation, Renommage, DossierSynchronisation };

struct TPannesStockage {
  static inline TPanne Panne = TPanne::Aucune;
  static ssize_t Ecrire(int d, const void* b, size_t n, off_t p) {
    if (Panne == TPanne::DisquePlein || Panne == TPanne::ErreurEcriture) {
      errno = Panne == TPanne::DisquePlein ? ENOSPC : EIO;
      return -1;
    }
    return ::pwrite(d, b, n, p);
  }
  static int Synchroniser(int d) {
    struct stat e {};
    const bool dossier = ::fstat(d, &e) == 0 && S_ISDIR(e.st_mode);
    if ((Panne == TPanne::Synchronisation && !dossier) || (Panne == TPanne::DossierSynchronisation && dossier)) {
      errno = EIO;
      return -1;
    }
    return dossier ? ::fsync(d) : ::fdatasync(d);
  }
  static int Renommer(const char* s, const char* d) {
    if (Panne == TPanne::Renommage) {
      errno = EIO;
      return -1;
    }
    return ::rename(s, d);
  }
};
const TAppelsSystemeFichier AppelsPannesStockage{&TPannesStockage::Ecrire, &TPannesStockage::Synchroniser,
                                                 &TPannesStockage::Renommer};

class PannesStockage : public EnvironnementBaseUtilisateurs {
 protected:
  void TearDown() override {
    DefinirAppelsSystemeFichier(nullptr);
    TPannesStockage::Panne = TPanne::Aucune;
    EnvironnementBaseUtilisateurs::TearDown();
  }
};

TEST_F(PannesStockage, UnChangementDitFaitEstReluEtUnChangementDitEchoueNeLEstPas) {
  const struct {
    const char* Nom;
    TPanne Panne;
  } pannes[] = {{"disque plein", TPanne::DisquePlein},
                {"erreur d'écriture", TPanne::ErreurEcriture},
                {"synchronisation", TPanne::Synchronisation},
                {"renommage", TPanne::Renommage},
                {"synchronisation du dossier", TPanne::DossierSynchronisation}};
  for (const auto& p : pannes) {
    for (bool compaction : {false, true}) {
      SCOPED_TRACE(testing::Message() << p.Nom << (compaction ? ", compaction" : ", commit"));
      for (const QString& f : QDir(FDossier.path()).entryList(QDir::Files | QDir::Hidden)) QFile::remove(FDossier.filePath(f));
      bool fait = false;
      {
        TRef<IGestionNetBaseUtilisateurs> g = NouveauGestionnaire();
        g->Instancier();
        ASSERT_TRUE(g->Ouvrir(true));
        ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Avant"), QStringLiteral("4500")), 0u);
        TPannesStockage::Panne = p.Panne;
        DefinirAppelsSystemeFichier(&AppelsPannesStockage);
        try {
          if (compaction) {
            fait = g->GetNetBase()->Compacter();
            // After the compaction, a commit.
            fait = CreerProfil(g->GetBaseXi(), QStringLiteral("Pendant"), QStringLiteral("4501")) != 0;
          } else {
            fait = CreerProfil(g->GetBaseXi(), QStringLiteral("Pendant"), QStringLiteral("4501")) != 0;
          }
        } catch (const std::exception&) {
          fait = false;
        }
        DefinirAppelsSystemeFichier(nullptr);
        TPannesStockage::Panne = TPanne::Aucune;
        // A process that ends here writes nothing more.
        g->Fermer();
      }
      TRef<IGestionNetBaseUtilisateurs> relue = NouveauGestionnaire();
      relue->Instancier();
      ASSERT_TRUE(relue->Ouvrir(false));
      EXPECT_TRUE(ProfilExiste(relue->GetBaseXi(), QStringLiteral("Avant")));
      EXPECT_EQ(ProfilExiste(relue->GetBaseXi(), QStringLiteral("Pendant")), fait);
      relue->Fermer();
    }
  }
}

}  // namespace
