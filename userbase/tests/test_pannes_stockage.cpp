// A disk that fills up or fails under the user base, on a commit and on a compaction: a change
// reported done is in the base read again, a change reported failed is not, and the base always
// reads again with what was there before. The same of the restore of an empty base from its kept
// copy (a failure stops the start, and never leaves a default base), of the settings file and of
// the registry stand-in's root files (a save reported failed changes nothing, on the disk or in
// memory), and of the copy of a generation (a failure is journalled).

#include "aide_gestionnaire_utilisateurs.h"
#include "fichier_utilisateurs.h"
#include "flux_fichier.h"
#include "persistance_parametres.h"
#include "registre_windows.h"
#include "utilitaires_xml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

const struct {
  const char* Nom;
  TPanne Panne;
} Pannes[] = {{"disque plein", TPanne::DisquePlein},
              {"erreur d'écriture", TPanne::ErreurEcriture},
              {"synchronisation", TPanne::Synchronisation},
              {"renommage", TPanne::Renommage},
              {"synchronisation du dossier", TPanne::DossierSynchronisation}};

TEST_F(PannesStockage, UnChangementDitFaitEstReluEtUnChangementDitEchoueNeLEstPas) {
  for (const auto& p : Pannes) {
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

// The base found empty at start, its kept copy failing to take its place: the start stops with the
// reason, and no default base (with its empty supervisor password) is made; the next start, the
// disk repaired, restores the copy.
TEST_F(PannesStockage, UneRepriseEchoueeArreteLeDemarrageSansBaseParDefaut) {
  const QString base = Chemin(QStringLiteral("ZevUdaOb2012.profils"));
  for (const auto& p : Pannes) {
    SCOPED_TRACE(p.Nom);
    for (const QString& f : QDir(FDossier.path()).entryList(QDir::Files | QDir::Hidden)) QFile::remove(FDossier.filePath(f));
    Messages().clear();
    {
      TRef<IGestionNetBaseUtilisateurs> g = NouveauGestionnaire();
      g->Instancier();
      ASSERT_TRUE(g->Ouvrir(true));
      ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Gardé"), QStringLiteral("4500")), 0u);
      ASSERT_TRUE(g->GetNetBase()->Compacter());
      g->Fermer();
    }
    ASSERT_FALSE(TNetFichierParametresUtilisateurs::Generations(base).isEmpty());
    Ecrire(base, QByteArray());
    {
      TPannesStockage::Panne = p.Panne;
      DefinirAppelsSystemeFichier(&AppelsPannesStockage);
      TRef<IGestionNetBaseUtilisateurs> g = NouveauGestionnaire();
      g->Instancier();
      const bool ouvert = g->Ouvrir(true);
      DefinirAppelsSystemeFichier(nullptr);
      TPannesStockage::Panne = TPanne::Aucune;
      EXPECT_FALSE(ouvert);
      // The base is as the start found it: empty.
      EXPECT_TRUE(QFileInfo(base).isFile());
      EXPECT_EQ(QFileInfo(base).size(), 0);
      EXPECT_TRUE(Journalise(QStringLiteral("n'a pas pu être remise à sa place")));
      g->Fermer();
    }
    TRef<IGestionNetBaseUtilisateurs> relue = NouveauGestionnaire();
    relue->Instancier();
    ASSERT_TRUE(relue->Ouvrir(false));
    EXPECT_TRUE(ProfilExiste(relue->GetBaseXi(), QStringLiteral("Gardé")));
    relue->Fermer();
  }
}

// The settings file: a save that fails at any step before the new file takes the name is reported
// failed, leaves the file on the disk as it was, and leaves nothing in memory that a later save
// would write as if saved; one whose folder alone could not be synced is made.
TEST_F(PannesStockage, UnEnregistrementDesParametresEchoueNeChangeRien) {
  const QString fichier = Chemin(QStringLiteral("orbalis-controleur.xcfg"));
  const auto ecrireSection = [](IPersistanceParametresApplicatif* AParametres, const QString& ATag, const QString& AValeur) {
    QDomElement noeud;
    AParametres->EcrireSection(ATag, 1, noeud, true);
    noeud.appendChild(noeud.ownerDocument().createTextNode(AValeur));
  };
  const auto lireSection = [](IPersistanceParametresApplicatif* AParametres, const QString& ATag) {
    QDomElement noeud;
    int version = 0;
    bool ancienne = false;
    return AParametres->LireSection(ATag, noeud, version, ancienne) ? noeud.text() : QString();
  };
  for (const auto& p : Pannes) {
    SCOPED_TRACE(p.Nom);
    QFile::remove(fichier);
    TRef<TPersistanceParametresApplicatif> parametres(Creer<TPersistanceParametresApplicatif>(fichier, nullptr));
    ecrireSection(parametres.get(), QStringLiteral("Securite"), QStringLiteral("haute"));
    ASSERT_TRUE(parametres->Enregistrer());
    const QByteArray avant = Lire(fichier);
    ASSERT_FALSE(avant.isEmpty());

    ecrireSection(parametres.get(), QStringLiteral("Securite"), QStringLiteral("basse"));
    TPannesStockage::Panne = p.Panne;
    DefinirAppelsSystemeFichier(&AppelsPannesStockage);
    const bool enregistre = parametres->Enregistrer();
    DefinirAppelsSystemeFichier(nullptr);
    TPannesStockage::Panne = TPanne::Aucune;
    if (p.Panne == TPanne::DossierSynchronisation) {
      // The new file took the name: the save is made (a clean restart reads it), never told failed.
      EXPECT_TRUE(enregistre);
      EXPECT_EQ(lireSection(parametres.get(), QStringLiteral("Securite")), QStringLiteral("basse"));
      TRef<TPersistanceParametresApplicatif> relus(Creer<TPersistanceParametresApplicatif>(fichier, nullptr));
      EXPECT_EQ(lireSection(relus.get(), QStringLiteral("Securite")), QStringLiteral("basse"));
      continue;
    }
    EXPECT_FALSE(enregistre);
    EXPECT_EQ(Lire(fichier), avant);
    EXPECT_EQ(lireSection(parametres.get(), QStringLiteral("Securite")), QStringLiteral("haute"));
    // No file of the failed save is left beside it.
    EXPECT_EQ(QDir(FDossier.path()).entryList({QStringLiteral("*.xcfg*")}, QDir::Files | QDir::Hidden).size(), 1);

    // The next save, of another section, does not carry the change reported failed.
    ecrireSection(parametres.get(), QStringLiteral("Messagerie"), QStringLiteral("profil"));
    ASSERT_TRUE(parametres->Enregistrer());
    TRef<TPersistanceParametresApplicatif> relus(Creer<TPersistanceParametresApplicatif>(fichier, nullptr));
    EXPECT_EQ(lireSection(relus.get(), QStringLiteral("Securite")), QStringLiteral("haute"));
    EXPECT_EQ(lireSection(relus.get(), QStringLiteral("Messagerie")), QStringLiteral("profil"));
  }
}

// The registry stand-in's root file: a change whose write fails at any step before the rename is
// refused, and the file keeps what it held; after it, the change is made.
TEST_F(PannesStockage, UnChangementDuRegistreEchoueLaisseLeFichier) {
  using namespace plateforme;
  const auto valeur = [](const QString& ATexte) {
    TypeValeurBrute v;
    v.Type = TypeValeurRegistre::Chaine;
    v.Octets = QByteArray(reinterpret_cast<const char*>(ATexte.utf16()), ATexte.size() * 2) + QByteArray(2, '\0');
    return v;
  };
  const QString cle = QStringLiteral("Software\\Velmora\\Orbalis\\Controleur\\Connexion");
  for (const auto& p : Pannes) {
    SCOPED_TRACE(p.Nom);
    const QString fichier = FichierRacineRegistre(RacineRegistre::Machine);
    QFile::remove(fichier);
    ASSERT_EQ(EcrireValeurRegistre(RacineRegistre::Machine, cle, QStringLiteral("Port TCP Serveur"), valeur(QStringLiteral("49300"))),
              ERREUR_AUCUNE);
    const QByteArray avant = Lire(fichier);
    ASSERT_FALSE(avant.isEmpty());
    TPannesStockage::Panne = p.Panne;
    DefinirAppelsSystemeFichier(&AppelsPannesStockage);
    const int r = EcrireValeurRegistre(RacineRegistre::Machine, cle, QStringLiteral("Port TCP Serveur"), valeur(QStringLiteral("49400")));
    DefinirAppelsSystemeFichier(nullptr);
    TPannesStockage::Panne = TPanne::Aucune;
    if (p.Panne == TPanne::DossierSynchronisation) {
      // The new file took the name: the change is made, as a clean restart reads it.
      EXPECT_EQ(r, ERREUR_AUCUNE);
      EXPECT_TRUE(Lire(fichier).contains("49400"));
    } else {
      EXPECT_EQ(r, ERREUR_ECRITURE);
      EXPECT_EQ(Lire(fichier), avant);
    }
    EXPECT_EQ(QDir(QFileInfo(fichier).absolutePath()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".tmp")).size(), 0);
  }
}

// A disk that fills while the server runs: the refused change says so (the peer that asked reads
// it), and the compaction that cannot run is journalled once, the full disk named, not at every try;
// so is the copy of the generation it could not keep.
TEST_F(PannesStockage, UnDisquePleinEstNommeUneFois) {
  TRef<IGestionNetBaseUtilisateurs> g = NouveauGestionnaire();
  g->Instancier();
  ASSERT_TRUE(g->Ouvrir(true));
  ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Avant"), QStringLiteral("4500")), 0u);
  Messages().clear();
  TPannesStockage::Panne = TPanne::DisquePlein;
  DefinirAppelsSystemeFichier(&AppelsPannesStockage);
  QString refus;
  try {
    CreerProfil(g->GetBaseXi(), QStringLiteral("Pendant"), QStringLiteral("4501"));
  } catch (const std::exception& e) {
    refus = MessageException(e);
  }
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(g->GetNetBase()->Compacter());
  DefinirAppelsSystemeFichier(nullptr);
  TPannesStockage::Panne = TPanne::Aucune;
  EXPECT_TRUE(refus.contains(QStringLiteral("Disque plein"))) << refus.toStdString();
  const QStringList compactions = Messages().filter(QStringLiteral("Compaction du journal"));
  ASSERT_EQ(compactions.size(), 1) << Messages().join(u'\n').toStdString();
  EXPECT_TRUE(compactions[0].contains(QStringLiteral("Disque plein"))) << compactions[0].toStdString();
  // The copy of the generation that each try would make fails the same way: said once too.
  EXPECT_EQ(Messages().filter(QStringLiteral("Copie de la base utilisateurs")).size(), 1)
      << Messages().join(u'\n').toStdString();
  // The disk repaired, the compaction runs again.
  EXPECT_TRUE(g->GetNetBase()->Compacter());
  g->Fermer();
}

}  // namespace
