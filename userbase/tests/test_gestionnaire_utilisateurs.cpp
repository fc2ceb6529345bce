// The user-base manager on real files in a temporary data folder: creation and reopening,
// saving with one previous copy, replacement by another file, refusal of a bad file with the
// stored file left as it was, the whole-base stream, the product start.

#include "aide_gestionnaire_utilisateurs.h"
#include "services_controleur.h"

#include "dictionnaire_extensions.h"
#include "exceptions.h"

#include <QBuffer>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

class GestionnaireUtilisateurs : public EnvironnementBaseUtilisateurs {
 protected:
  QString Fichier() const { return Chemin("ZevUdaOb2012.profils"); }
};

TEST_F(GestionnaireUtilisateurs, SansCheminRienNEstOuvert) {
  TRef<IGestionNetBaseUtilisateurs> g(Creer<TGestionBaseUtilisateurs>(FInstanciateur.get(), QString(), nullptr));
  g->Instancier();
  EXPECT_FALSE(g->Ouvrir(true));
  EXPECT_TRUE(FEvenements.empty());
}

TEST_F(GestionnaireUtilisateurs, CreeEnregistreEtRouvreALIdentique) {
  {
    TRef<IGestionNetBaseUtilisateurs> g = NouveauGestionnaire();
    EXPECT_EQ(g->GetNomFichier(), Fichier());
    EXPECT_EQ(g->GetBaseXi(), nullptr);
    g->Instancier();
    ASSERT_TRUE(g->Ouvrir(true));
    ASSERT_TRUE(QFileInfo::exists(Fichier()));
    CreerProfil(g->GetBaseXi(), QStringLiteral("Planning A"), QStringLiteral("49401"));
    ASSERT_TRUE(g->Enregistrer());
    // Closing writes nothing.
    const QByteArray ecrit = Lire(Fichier());
    g->Fermer();
    EXPECT_EQ(g->GetBaseXi(), nullptr);
    EXPECT_EQ(g->GetNetBase(), nullptr);
    EXPECT_EQ(Lire(Fichier()), ecrit);
  }
  const QByteArray avant = Lire(Fichier());
  TRef<IGestionNetBaseUtilisateurs> g = NouveauGestionnaire();
  g->Instancier();
  ASSERT_TRUE(g->Ouvrir(false));
  EXPECT_TRUE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Planning A")));
  EXPECT_NE(g->GetFluxFichier(), nullptr);
  g->Fermer();
  EXPECT_EQ(Lire(Fichier()), avant);
  // A save keeps the former file as the previous copy.
  g->Instancier();
  ASSERT_TRUE(g->Ouvrir(true));
  EXPECT_TRUE(QFileInfo::exists(Fichier() + ".bak"));
}

TEST_F(GestionnaireUtilisateurs, FichierIllisibleRefuseEtIntact) {
  const QByteArray mauvais = QByteArrayLiteral("ceci n'est pas une base utilisateurs");
  Ecrire(Fichier(), mauvais);
  TRef<IGestionNetBaseUtilisateurs> g = NouveauGestionnaire();
  g->Instancier();
  EXPECT_FALSE(g->Ouvrir(true));
  EXPECT_EQ(Lire(Fichier()), mauvais);
  EXPECT_TRUE(Journalise(QStringLiteral("Lecture de la base utilisateurs ZevUdaOb2012.profils impossible")));
}

TEST_F(GestionnaireUtilisateurs, RemplacerPrendLaBaseDeLAutreFichier) {
  // The other base, in its own folder.
  const QString autre = Chemin("autre/ZevUdaOb2012.profils");
  ASSERT_TRUE(QDir().mkpath(Chemin("autre")));
  {
    TRef<IGestionNetBaseUtilisateurs> g(Creer<TGestionBaseUtilisateurs>(FInstanciateur.get(), QString(), nullptr));
    g->SetNomFichier(autre);
    g->Instancier();
    ASSERT_TRUE(g->Ouvrir(true));
    CreerProfil(g->GetBaseXi(), QStringLiteral("Venu d'ailleurs"), QStringLiteral("49402"));
    ASSERT_TRUE(g->Enregistrer());
  }
  const QByteArray source = Lire(autre);
  TRef<IGestionNetBaseUtilisateurs> g = NouveauGestionnaire();
  g->Instancier();
  ASSERT_TRUE(g->Ouvrir(true));
  CreerProfil(g->GetBaseXi(), QStringLiteral("Local"), QStringLiteral("49403"));
  const QByteArray ancien = Lire(Fichier());
  EXPECT_TRUE(g->Remplacer(autre));
  EXPECT_TRUE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Venu d'ailleurs")));
  EXPECT_FALSE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Local")));
  EXPECT_EQ(g->GetNetBase()->GetNomFichier(), Fichier());
  // The source is only read; the former file is the previous copy.
  EXPECT_EQ(Lire(autre), source);
  EXPECT_EQ(Lire(Fichier() + ".bak"), ancien);
}

TEST_F(GestionnaireUtilisateurs, RemplacerParUnMauvaisFichierGardeLaBase) {
  TRef<IGestionNetBaseUtilisateurs> g = NouveauGestionnaire();
  g->Instancier();
  ASSERT_TRUE(g->Ouvrir(true));
  CreerProfil(g->GetBaseXi(), QStringLiteral("Local"), QStringLiteral("49403"));
  const QByteArray avant = Lire(Fichier());
  const QString mauvais = Chemin("mauvais.profils");
  Ecrire(mauvais, QByteArray(600, 'x'));
  for (const QString& source : {mauvais, Chemin("absent.profils")}) {
    SCOPED_TRACE(source.toStdString());
    try {
      g->Remplacer(source);
      FAIL() << "accepted";
    } catch (const Exception& e) {
      EXPECT_FALSE(e.Message().isEmpty());
    }
    EXPECT_EQ(Lire(Fichier()), avant);
    ASSERT_NE(g->GetBaseXi(), nullptr);
    EXPECT_TRUE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Local")));
  }
}

TEST_F(GestionnaireUtilisateurs, FluxDeLaBaseEntiere) {
  TRef<IGestionNetBaseUtilisateurs> g = NouveauGestionnaire();
  g->Instancier();
  ASSERT_TRUE(g->Ouvrir(true));
  CreerProfil(g->GetBaseXi(), QStringLiteral("Garde"), QStringLiteral("49404"));
  QBuffer flux;
  flux.open(QIODevice::ReadWrite);
  g->EcrireFlux(&flux, false);
  // A profile that the stream lacks goes; the one it holds stays.
  CreerProfil(g->GetBaseXi(), QStringLiteral("En trop"), QStringLiteral("49405"));
  g->LireFlux(&flux, false);
  EXPECT_TRUE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Garde")));
  EXPECT_FALSE(ProfilExiste(g->GetBaseXi(), QStringLiteral("En trop")));
  // A stream out of step is refused.
  QBuffer tronque;
  tronque.setData(flux.data().left(flux.data().size() - 3));
  tronque.open(QIODevice::ReadOnly);
  EXPECT_ANY_THROW(g->LireFlux(&tronque, false));
}

TEST_F(GestionnaireUtilisateurs, DemarrageEtArretDuProduit) {
  ASSERT_TRUE(DemarrerBaseUtilisateurs(FInstanciateur.get(), nullptr));
  TRef<IGestionBaseUtilisateurs> simple = GetGestionBaseUtilisateurs();
  TRef<IGestionNetBaseUtilisateurs> complet = GetGestionNetBaseUtilisateurs();
  ASSERT_TRUE(simple);
  ASSERT_TRUE(complet);
  EXPECT_EQ(simple->GetBaseXi(), complet->GetBaseXi());
  EXPECT_TRUE(QFileInfo::exists(Fichier()));
  simple = nullptr;
  complet = nullptr;
  ArreterBaseUtilisateurs();
  EXPECT_FALSE(GetGestionBaseUtilisateurs());
  EXPECT_FALSE(GetGestionNetBaseUtilisateurs());
  // A file that cannot be read stops the start, with the journal's entry.
  Ecrire(Fichier(), QByteArray(400, '\x01'));
  EXPECT_FALSE(DemarrerBaseUtilisateurs(FInstanciateur.get(), nullptr));
  EXPECT_FALSE(GetGestionNetBaseUtilisateurs());
  EXPECT_TRUE(Journalise(QStringLiteral("problème fichier profils")));
}

}  // namespace
