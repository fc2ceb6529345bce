// The user-base manager on real files in a temporary data folder: creation and reopening,
// saving with one previous copy, replacement by another file, refusal of a bad file with the
// stored file left as it was, a file read with refused articles kept aside, a file of a later
// version refused before the tables are touched, the whole-base stream (read errors raised
// before the live base changes, a refused merge rolled back), the product start.

#include "aide_gestionnaire_utilisateurs.h"
#include "aide_vecteurs_utilisateurs.h"
#include "services_controleur.h"
#include "resultat.h"

#include "dictionnaire_extensions.h"
#include "exceptions.h"

#include <QBuffer>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

class GestionnaireUtilisateurs : public EnvironnementBaseUtilisateurs {
 protected:
  QString Fichier() const { return Chemin("ZevUdaOb2012.profils"); }

  static uint32_t CreerUtilisateur(TBaseXiUtilisateurs* ABaseXi, const QString& ALogin, const QString& ANom) {
    TXiUtilisateur* table = ABaseXi->GetTableUtilisateur();
    TypeUtilisateur u;
    table->InitialiserArticle(u);
    u.LoginUtilisateur.SetValeur(ALogin);
    u.Nom = ANom;
    return table->Creer(u);
  }
  static void ChangerLogin(TBaseXiUtilisateurs* ABaseXi, uint32_t ANumero, const QString& ALogin) {
    TXiUtilisateur* table = ABaseXi->GetTableUtilisateur();
    TypeUtilisateur u;
    ASSERT_TRUE(table->EssayerLire(ANumero, u));
    u.LoginUtilisateur.SetValeur(ALogin);
    table->Modifier(ANumero, u);
  }
  // Login of each user and whether every article of the five tables is marked synchronised.
  static QStringList Logins(TBaseXiUtilisateurs* ABaseXi) {
    QStringList logins;
    TXiUtilisateur* table = ABaseXi->GetTableUtilisateur();
    for (uint32_t n : table->GetNumerosArticles()) {
      TypeUtilisateur u;
      if (table->EssayerLire(n, u)) logins << u.LoginUtilisateur.GetValeur();
    }
    return logins;
  }
  template <class T>
  static bool ToutSynchronise(TXiClientServeur<T>* ATable) {
    for (uint32_t n : ATable->GetNumerosArticles()) {
      T d;
      if (ATable->EssayerLire(n, d) && !d.Synchronise) return false;
    }
    return true;
  }
  static bool ToutSynchronise(TBaseXiUtilisateurs* ABaseXi) {
    return ToutSynchronise(ABaseXi->GetTableTessaly()) && ToutSynchronise(ABaseXi->GetTableUtilisateur()) &&
           ToutSynchronise(ABaseXi->GetTableGroupeUtilisateurs()) && ToutSynchronise(ABaseXi->GetTableProfilServeur()) &&
           ToutSynchronise(ABaseXi->GetTableAffectationUtilisateur());
  }
  // The Python writer's current file with the online-service account renumbered (Ident 1 -> 7):
  // its user "EZ" and that user's assignment then name an account that does not exist.
  static QByteArray FichierAvecCompteManquant() {
    QByteArray octets = VecteursFichierUtilisateurs().value(QStringLiteral("courant"));
    const QByteArray motif = QByteArray("\x01\x00\x00\x00\x10\x00\x00\x00", 8) + QByteArray("ecole@exemple.fr");
    const qsizetype i = octets.indexOf(motif);
    if (i < 0 || octets.indexOf(motif, i + 1) >= 0) return {};
    octets[i] = 7;
    return octets;
  }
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

// A file whose reading refuses articles opens; the errors are journalled and the file as read is
// kept once under a fresh name before the save rewrites it without them.
TEST_F(GestionnaireUtilisateurs, ArticlesRefusesJournalisesEtFichierLuConserve) {
  const QByteArray original = FichierAvecCompteManquant();
  ASSERT_FALSE(original.isEmpty());
  Ecrire(Fichier(), original);
  {
    TRef<IGestionNetBaseUtilisateurs> g = NouveauGestionnaire();
    g->Instancier();
    ASSERT_TRUE(g->Ouvrir(true));
    EXPECT_FALSE(Logins(g->GetBaseXi()).contains(QStringLiteral("EZ")));
    EXPECT_TRUE(Logins(g->GetBaseXi()).contains(QStringLiteral("SPR")));
  }
  EXPECT_TRUE(Journalise(QStringLiteral("Articles refusés à la lecture de la base utilisateurs ZevUdaOb2012.profils")));
  EXPECT_TRUE(Journalise(QStringLiteral("Erreur conversion")));
  EXPECT_EQ(Lire(Fichier() + ".erreur.bak"), original);
  EXPECT_NE(Lire(Fichier()), original);
  // The rewritten file reads without errors: no second copy.
  const QByteArray propre = Lire(Fichier());
  {
    TRef<IGestionNetBaseUtilisateurs> g = NouveauGestionnaire();
    g->Instancier();
    ASSERT_TRUE(g->Ouvrir(true));
  }
  EXPECT_FALSE(QFileInfo::exists(Fichier() + ".erreur.1.bak"));
  EXPECT_EQ(Lire(Fichier() + ".erreur.bak"), original);

  // A second damaged file never overwrites the first copy; when no fresh name is left, the open
  // does not rewrite the file.
  Ecrire(Fichier(), original);
  {
    TRef<IGestionNetBaseUtilisateurs> g = NouveauGestionnaire();
    g->Instancier();
    ASSERT_TRUE(g->Ouvrir(true));
  }
  EXPECT_EQ(Lire(Fichier() + ".erreur.bak"), original);
  EXPECT_EQ(Lire(Fichier() + ".erreur.1.bak"), original);
  for (int i = 2; i < 100; ++i) Ecrire(Fichier() + QStringLiteral(".erreur.%1.bak").arg(i), QByteArray());
  Ecrire(Fichier(), original);
  Messages().clear();
  {
    TRef<IGestionNetBaseUtilisateurs> g = NouveauGestionnaire();
    g->Instancier();
    EXPECT_TRUE(g->Ouvrir(true));
  }
  EXPECT_EQ(Lire(Fichier()), original);
  EXPECT_TRUE(Journalise(QStringLiteral("copie du fichier lu impossible")));
  EXPECT_NE(propre, original);
}

// A file of a later version is refused by the version check of the opening, before the tables are
// emptied: the open base keeps its content.
TEST_F(GestionnaireUtilisateurs, VersionUlterieureRefuseeAvantLaLecture) {
  const QByteArray ulterieure = VecteursFichierUtilisateurs().value(QStringLiteral("courant_version_ulterieure"));
  ASSERT_FALSE(ulterieure.isEmpty());
  const QString autre = Chemin("ulterieure.profils");
  Ecrire(autre, ulterieure);
  TRef<IGestionNetBaseUtilisateurs> g = NouveauGestionnaire();
  g->Instancier();
  ASSERT_TRUE(g->Ouvrir(true));
  CreerProfil(g->GetBaseXi(), QStringLiteral("Local"), QStringLiteral("49403"));
  TRef<IErreur> erreur;
  EXPECT_THROW(g->GetNetBase()->Ouvrir(autre, {GOF_LectureSeule}, erreur), EExceptionNet);
  ASSERT_TRUE(erreur);
  EXPECT_EQ(erreur->GetMessage(), QStringLiteral("Lecture de base ultérieure impossible"));
  EXPECT_TRUE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Local")));
  EXPECT_EQ(g->GetNetBase()->GetNomFichier(), Fichier());

  // As the stored file: refused, journalled with its reason, left as it was.
  g->Fermer();
  Ecrire(Fichier(), ulterieure);
  g->Instancier();
  EXPECT_FALSE(g->Ouvrir(true));
  EXPECT_EQ(Lire(Fichier()), ulterieure);
  EXPECT_TRUE(Journalise(QStringLiteral("Lecture de base ultérieure impossible")));
}

// A stream whose base the reader only partly takes (a user naming a missing account) is refused by
// both paths before the live base changes.
TEST_F(GestionnaireUtilisateurs, FluxAvecArticlesRefusesLeveSansToucherLaBase) {
  const QByteArray original = FichierAvecCompteManquant();
  ASSERT_FALSE(original.isEmpty());
  const QString autre = Chemin("autre.profils");
  Ecrire(autre, original);
  QBuffer flux;
  flux.open(QIODevice::ReadWrite);
  {
    TRef<IGestionNetBaseUtilisateurs> source(Creer<TGestionBaseUtilisateurs>(FInstanciateur.get(), QString(), nullptr));
    source->SetNomFichier(autre);
    source->Instancier();
    ASSERT_TRUE(source->Ouvrir(false));
    source->EcrireFlux(&flux, false);
  }
  TRef<IGestionNetBaseUtilisateurs> g = NouveauGestionnaire();
  g->Instancier();
  ASSERT_TRUE(g->Ouvrir(true));
  CreerProfil(g->GetBaseXi(), QStringLiteral("Local"), QStringLiteral("49403"));
  CreerUtilisateur(g->GetBaseXi(), QStringLiteral("dupont"), QStringLiteral("Dupont"));
  const QByteArray avant = Lire(Fichier());
  for (const bool directement : {false, true}) {
    SCOPED_TRACE(directement);
    EXPECT_ANY_THROW(g->LireFlux(&flux, directement));
    EXPECT_TRUE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Local")));
    EXPECT_FALSE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Lycée")));
    EXPECT_EQ(Logins(g->GetBaseXi()), QStringList{QStringLiteral("DUPONT")});
    EXPECT_TRUE(ToutSynchronise(g->GetBaseXi()));
    EXPECT_EQ(Lire(Fichier()), avant);
  }
  // A stream cut short in its extra state: refused by both paths too.
  QBuffer propre;
  propre.open(QIODevice::ReadWrite);
  g->EcrireFlux(&propre, false);
  CreerProfil(g->GetBaseXi(), QStringLiteral("En trop"), QStringLiteral("49405"));
  QBuffer tronque;
  tronque.setData(propre.data().left(propre.data().size() - 3));
  tronque.open(QIODevice::ReadOnly);
  for (const bool directement : {false, true}) {
    SCOPED_TRACE(directement);
    EXPECT_ANY_THROW(g->LireFlux(&tronque, directement));
    EXPECT_TRUE(ProfilExiste(g->GetBaseXi(), QStringLiteral("En trop")));
    EXPECT_TRUE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Local")));
  }
  // The whole stream is taken by the direct path as well.
  g->LireFlux(&propre, true);
  EXPECT_FALSE(ProfilExiste(g->GetBaseXi(), QStringLiteral("En trop")));
  EXPECT_TRUE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Local")));
}

// Two users who swapped logins since the stream was written: the merge is refused half way (the
// unique login is still held by the other live user) and the whole synchronisation rolls back.
TEST_F(GestionnaireUtilisateurs, FusionRefuseeAnnuleeEntierement) {
  TRef<IGestionNetBaseUtilisateurs> g = NouveauGestionnaire();
  g->Instancier();
  ASSERT_TRUE(g->Ouvrir(true));
  TBaseXiUtilisateurs* base = g->GetBaseXi();
  CreerProfil(base, QStringLiteral("Garde"), QStringLiteral("49404"));
  const uint32_t a = CreerUtilisateur(base, QStringLiteral("alpha"), QStringLiteral("A"));
  const uint32_t b = CreerUtilisateur(base, QStringLiteral("beta"), QStringLiteral("B"));
  QBuffer flux;
  flux.open(QIODevice::ReadWrite);
  g->EcrireFlux(&flux, false);
  ChangerLogin(base, a, QStringLiteral("temporaire"));
  ChangerLogin(base, b, QStringLiteral("alpha"));
  ChangerLogin(base, a, QStringLiteral("beta"));
  CreerProfil(base, QStringLiteral("Nouveau"), QStringLiteral("49405"));
  const QStringList logins = Logins(base);
  const QByteArray avant = Lire(Fichier());
  const uint32_t dernierIdent = base->GetTableUtilisateur()->DernierIdent();

  EXPECT_THROW(g->LireFlux(&flux, false), EExceptionModificationImpossible);
  EXPECT_EQ(Logins(base), logins);
  EXPECT_TRUE(ToutSynchronise(base));
  EXPECT_TRUE(ProfilExiste(base, QStringLiteral("Nouveau")));
  EXPECT_EQ(base->GetTableUtilisateur()->DernierIdent(), dernierIdent);
  EXPECT_EQ(Lire(Fichier()), avant);
  EXPECT_FALSE(base->EstEnTransaction());
  // The base still works: a change is written.
  CreerProfil(base, QStringLiteral("Apres"), QStringLiteral("49406"));
  EXPECT_NE(Lire(Fichier()), avant);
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
