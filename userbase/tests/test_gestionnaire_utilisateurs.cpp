// The user-base manager on real files in a temporary data folder: creation and reopening,
// saving with one previous copy, replacement by another file (more in test_remplacement_base.cpp), refusal of a bad file with the
// stored file left as it was, a file read with refused articles kept aside, a file of a later
// version refused before the tables are touched, the whole-base stream (read errors raised
// before the live base changes, a refused merge rolled back), the product start, the publication
// of the opened base to the peers, every login found again in a reopened base, and the hostile
// cases: a data folder or base file another local user made first, a rewrite that the folder
// refuses.

#include "aide_gestionnaire_utilisateurs.h"
#include "aide_vecteurs_utilisateurs.h"
#include "articles_initiaux.h"
#include "chemins_surs.h"
#include "interlocuteur.h"
#include "services_controleur.h"
#include "resultat.h"

#include "dictionnaire_extensions.h"
#include "exceptions.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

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
  // A save of the unchanged base writes the same bytes and keeps no copy: the file holds no state
  // that a copy lacks.
  const QStringList copies = TNetFichierParametresUtilisateurs::Generations(Fichier());
  g->Instancier();
  ASSERT_TRUE(g->Ouvrir(true));
  EXPECT_EQ(Lire(Fichier()), avant);
  EXPECT_EQ(TNetFichierParametresUtilisateurs::Generations(Fichier()), copies);
  // A change is kept by the next save: the former file becomes the newest copy.
  CreerProfil(g->GetBaseXi(), QStringLiteral("Planning B"), QStringLiteral("49402"));
  const QByteArray avecJournal = Lire(Fichier());
  ASSERT_TRUE(g->Enregistrer());
  // The former file, journal included, numbered below the file that replaced it.
  const QString copie = TNetFichierParametresUtilisateurs::Generations(Fichier()).value(0);
  EXPECT_TRUE(TNetFichierParametresUtilisateurs::MemeBase(Lire(copie), avecJournal));
  EXPECT_GT(TNetFichierParametresUtilisateurs::GenerationFichier(copie), 0u);
  EXPECT_GT(TNetFichierParametresUtilisateurs::GenerationFichier(Fichier()),
            TNetFichierParametresUtilisateurs::GenerationFichier(copie));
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
  // The source is only read; the former base is kept as the copy before the restore, which takes
  // back the profile committed just before it (the journal folded into it).
  EXPECT_EQ(Lire(autre), source);
  const QStringList copies =
      QDir(Chemin(QString())).entryList({QStringLiteral("ZevUdaOb2012.profils.copie-*.avant-restauration.bak")});
  ASSERT_EQ(copies.size(), 1);
  EXPECT_NE(Lire(Chemin(copies.first())), ancien);
  EXPECT_TRUE(g->Remplacer(Chemin(copies.first())));
  EXPECT_TRUE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Local")));
  EXPECT_FALSE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Venu d'ailleurs")));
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

  // Nor does the stop, which folds a journal of changes into the file, when no change came since.
  const QString autre = Chemin("journal/ZevUdaOb2012.profils");
  ASSERT_TRUE(QDir().mkpath(Chemin("journal")));
  Ecrire(autre, original);
  const auto gestionnaire = [&] {
    TRef<IGestionNetBaseUtilisateurs> g(Creer<TGestionBaseUtilisateurs>(FInstanciateur.get(), QString(), nullptr));
    g->SetNomFichier(autre);
    g->Instancier();
    return g;
  };
  {
    TRef<IGestionNetBaseUtilisateurs> g = gestionnaire();
    ASSERT_TRUE(g->Ouvrir(false));
    CreerProfil(g->GetBaseXi(), QStringLiteral("Journalisé"), QStringLiteral("4700"));
    g->Fermer();
  }
  const QByteArray avecJournal = Lire(autre);
  ASSERT_GT(avecJournal.size(), original.size());
  for (int i = 0; i < 100; ++i)
    Ecrire(i == 0 ? autre + QStringLiteral(".erreur.bak") : autre + QStringLiteral(".erreur.%1.bak").arg(i), QByteArray());
  {
    TRef<IGestionNetBaseUtilisateurs> g = gestionnaire();
    EXPECT_TRUE(g->Ouvrir(true));
    EXPECT_TRUE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Journalisé")));
  }
  EXPECT_EQ(Lire(autre), avecJournal);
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

// ---- publication of the opened base -----------------------------------------------------------

// The broadcast interlocutor of the user base, tracing the proxy lists given to it and taken back.
class TInterlocuteurTrace : public TInterlocuteur {
 public:
  TInterlocuteurTrace() : TInterlocuteur(NumeroInterlocuteurDiffusionUtilisateurs, nullptr) {}
  void AjouterListeProxies(TListeProxiesServicesInvocables* AListe) override {
    Trace << QStringLiteral("+");
    Listes.push_back(AListe);
    TInterlocuteur::AjouterListeProxies(AListe);
  }
  void RetirerListeProxies(TListeProxiesServicesInvocables* AListe) override {
    Trace << (!Listes.empty() && Listes.back() == AListe ? QStringLiteral("-") : QStringLiteral("-?"));
    TInterlocuteur::RetirerListeProxies(AListe);
  }
  QStringList Trace;
  std::vector<TListeProxiesServicesInvocables*> Listes;

 protected:
  ~TInterlocuteurTrace() override = default;
};

// Opening, replacing (with a good file, then with a bad one) and closing the base: each opened base
// is published once and withdrawn once, never "two bases", and the interlocutor's associated object
// follows.
TEST_F(GestionnaireUtilisateurs, BaseOuvertePublieeUneFoisEtRetiree) {
  const bool gestionnaireAjoute = !GetGestionnaireInterlocuteurs();
  if (gestionnaireAjoute)
    TSingletonDictionnaireExtensions::AjouterExtension(IGestionnaireInterlocuteurs::IID, CreerGestionnaireInterlocuteurs());
  TRef<TInterlocuteurTrace> interlocuteur(Creer<TInterlocuteurTrace>());
  GetGestionnaireInterlocuteurs()->Enregistrer({NumeroInterlocuteurDiffusionUtilisateurs}, interlocuteur.get());
  const QString autre = Chemin("autre/ZevUdaOb2012.profils");
  ASSERT_TRUE(QDir().mkpath(Chemin("autre")));
  {
    TRef<IGestionNetBaseUtilisateurs> source(Creer<TGestionBaseUtilisateurs>(FInstanciateur.get(), QString(), nullptr));
    source->SetNomFichier(autre);
    source->Instancier();
    ASSERT_TRUE(source->Ouvrir(true));
  }
  {
    TRef<TInstanciateurBaseUTIObControleur> instanciateur(Creer<TInstanciateurBaseUTIObControleur>());
    TRef<IGestionNetBaseUtilisateurs> g(
        Creer<TGestionBaseUtilisateurs>(instanciateur.get(), QStringLiteral("ZevUdaOb2012.profils"), nullptr));
    g->Instancier();
    auto publiee = [&] {
      ASSERT_NE(g->GetNetBase(), nullptr);
      EXPECT_EQ(instanciateur->GetNetBasePubliee(), static_cast<INetBaseFichier*>(g->GetNetBase()));
      ASSERT_FALSE(interlocuteur->Listes.empty());
      EXPECT_EQ(interlocuteur->Listes.back(), g->GetNetBase()->GetListeProxiesLocale());
      EXPECT_NE(interlocuteur->Listes.back(), nullptr);
      EXPECT_TRUE(interlocuteur->GetObjetAssocie());
    };
    ASSERT_TRUE(g->Ouvrir(true));
    EXPECT_EQ(interlocuteur->Trace.join(u' '), QStringLiteral("+"));
    publiee();
    ASSERT_TRUE(g->Remplacer(autre));
    EXPECT_EQ(interlocuteur->Trace.join(u' '), QStringLiteral("+ - +"));
    publiee();
    const QString mauvais = Chemin("mauvais.profils");
    Ecrire(mauvais, QByteArray(600, 'x'));
    // A file that cannot be read leaves the live base open and published as it was.
    EXPECT_THROW(g->Remplacer(mauvais), Exception);
    EXPECT_EQ(interlocuteur->Trace.join(u' '), QStringLiteral("+ - +"));
    publiee();
    g->Fermer();
    EXPECT_EQ(interlocuteur->Trace.join(u' '), QStringLiteral("+ - + -"));
    EXPECT_THROW(instanciateur->GetNetBasePubliee(), EInvalidOperation);
    EXPECT_FALSE(interlocuteur->GetObjetAssocie());
  }
  EXPECT_FALSE(Journalise(QStringLiteral("Impossible de publier deux bases")));
  GetGestionnaireInterlocuteurs()->Vider();
  if (gestionnaireAjoute) TSingletonDictionnaireExtensions::SupprimerExtension(IGestionnaireInterlocuteurs::IID);
}

// ---- hostile surroundings ------------------------------------------------------------------------

// While it lives, this thread writes as a plain user would: root's override of the file modes is
// dropped from its effective capabilities (they are per thread) and given back at the end.
class TSansPassePartout {
 public:
  TSansPassePartout() {
    if (::geteuid() != 0) return;
    FEntete.version = _LINUX_CAPABILITY_VERSION_3;
    if (::syscall(SYS_capget, &FEntete, FDonnees) != 0) return;
    __user_cap_data_struct reduites[2] = {FDonnees[0], FDonnees[1]};
    reduites[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
    FActif = ::syscall(SYS_capset, &FEntete, reduites) == 0;
  }
  ~TSansPassePartout() {
    if (FActif) ::syscall(SYS_capset, &FEntete, FDonnees);
  }
  TSansPassePartout(const TSansPassePartout&) = delete;
  TSansPassePartout& operator=(const TSansPassePartout&) = delete;
  // Writes are now refused by the modes alone.
  bool Pret() const { return ::geteuid() != 0 || FActif; }

 private:
  __user_cap_header_struct FEntete{};
  __user_cap_data_struct FDonnees[2]{};
  bool FActif = false;
};

// A compaction that the folder refuses (read-only) after a commit: the commit stands (its journal
// section is appended to the file, which stays writable), the failure is journalled with the file's
// name, the file read elsewhere holds every committed change, and the next compaction, once the
// folder is writable, puts everything in a whole file.
TEST_F(GestionnaireUtilisateurs, ReecritureRefuseeRienNEstPerdu) {
  TRef<IGestionNetBaseUtilisateurs> g = NouveauGestionnaire();
  g->Instancier();
  ASSERT_TRUE(g->Ouvrir(true));
  CreerProfil(g->GetBaseXi(), QStringLiteral("Avant"), QStringLiteral("49410"));
  const int32_t reecritures = g->GetNetBase()->NombreReecritures();
  const QFile::Permissions droits = QFile::permissions(FDossier.path());
  {
    ASSERT_TRUE(QFile::setPermissions(FDossier.path(), QFile::ReadOwner | QFile::ExeOwner));
    TSansPassePartout sansPassePartout;
    ASSERT_TRUE(sansPassePartout.Pret());
    TRef<ITransactionBase> transaction;
    g->GetBaseXi()->CreerTransaction(false, transaction);
    CreerProfil(g->GetBaseXi(), QStringLiteral("Pendant"), QStringLiteral("49411"));
    EXPECT_NO_THROW(transaction->Valider());
    EXPECT_FALSE(g->GetNetBase()->Compacter());
  }
  ASSERT_TRUE(QFile::setPermissions(FDossier.path(), droits));
  EXPECT_EQ(g->GetNetBase()->NombreReecritures(), reecritures + 1);
  EXPECT_TRUE(Journalise(QStringLiteral("Compaction du journal de la base utilisateurs %1 impossible").arg(Fichier())));
  EXPECT_TRUE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Pendant")));
  // The file as it is now, read by another manager: both profiles are there.
  auto relu = [&](const QString& ANom) {
    TRef<IGestionNetBaseUtilisateurs> lecteur(Creer<TGestionBaseUtilisateurs>(FInstanciateur.get(), QString(), nullptr));
    const QString copie = Chemin("copie/ZevUdaOb2012.profils");
    EXPECT_TRUE(QDir().mkpath(Chemin("copie")));
    QFile::remove(copie);
    EXPECT_TRUE(QFile::copy(Fichier(), copie));
    lecteur->SetNomFichier(copie);
    lecteur->Instancier();
    return lecteur->Ouvrir(false) && ProfilExiste(lecteur->GetBaseXi(), ANom);
  };
  EXPECT_TRUE(relu(QStringLiteral("Avant")));
  EXPECT_TRUE(relu(QStringLiteral("Pendant")));
  // Writable again: the next change is journalled, and the compaction writes the whole image.
  CreerProfil(g->GetBaseXi(), QStringLiteral("Apres"), QStringLiteral("49412"));
  EXPECT_EQ(g->GetNetBase()->NombreReecritures(), reecritures + 2);
  EXPECT_TRUE(g->GetNetBase()->Compacter());
  EXPECT_EQ(g->GetNetBase()->GetFichier()->OctetsJournal(), 0);
  EXPECT_TRUE(relu(QStringLiteral("Pendant")));
  EXPECT_TRUE(relu(QStringLiteral("Apres")));
}

// The data folder, or the base file itself, made first by another local user (uid 65534), or a
// folder or file anyone but its owner may write to (its group, or everyone, with the sticky bit or
// without: another user may rename the base away or plant copies there): the start refuses the
// base before reading it, says why, and leaves the file as it was; one given back starts as before.
TEST_F(GestionnaireUtilisateurs, DossierOuFichierDUnAutreUtilisateurRefuses) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  constexpr uid_t Autre = 65534;
  {
    TRef<IGestionNetBaseUtilisateurs> g = NouveauGestionnaire();
    g->Instancier();
    ASSERT_TRUE(g->Ouvrir(true));
    CreerProfil(g->GetBaseXi(), QStringLiteral("Existant"), QStringLiteral("49420"));
  }
  const QByteArray avant = Lire(Fichier());
  const QByteArray dossier = QFile::encodeName(FDossier.path());
  const QByteArray fichier = QFile::encodeName(Fichier());
  struct stat etat {};
  ASSERT_EQ(::stat(dossier.constData(), &etat), 0);
  const mode_t modeDossier = etat.st_mode & 07777;
  const struct {
    const char* Cas;
    std::function<void()> Preparer;
    QString Attendu;
  } cas[] = {
      {"dossier d'un autre", [&] { ASSERT_EQ(::chown(dossier.constData(), Autre, Autre), 0); },
       QStringLiteral("%1 appartient à l'utilisateur %2 : base utilisateurs refusée (s'il est bien celui du "
                      "contrôleur, vérifiez son contenu, puis, en root : chown -R %3 %1)")
           .arg(FDossier.path(), plateforme::NomCompte(Autre), plateforme::NomCompte(::geteuid()))},
      {"fichier d'un autre", [&] { ASSERT_EQ(::chown(fichier.constData(), Autre, Autre), 0); },
       QStringLiteral("%1 appartient à l'utilisateur %2").arg(Fichier(), plateforme::NomCompte(Autre))},
      {"dossier modifiable par tous", [&] { ASSERT_EQ(::chmod(dossier.constData(), 0777), 0); },
       QStringLiteral("%1 est modifiable par tous").arg(FDossier.path())},
      {"fichier modifiable par tous", [&] { ASSERT_EQ(::chmod(fichier.constData(), 0666), 0); },
       QStringLiteral("%1 est modifiable par tous").arg(Fichier())},
      {"dossier partagé avec le bit collant", [&] { ASSERT_EQ(::chmod(dossier.constData(), 01777), 0); },
       QStringLiteral("%1 est modifiable par tous").arg(FDossier.path())},
      {"dossier modifiable par son groupe", [&] { ASSERT_EQ(::chmod(dossier.constData(), 0770), 0); },
       QStringLiteral("%1 est modifiable par les autres membres de son groupe").arg(FDossier.path())},
      {"dossier de groupe avec le bit collant", [&] { ASSERT_EQ(::chmod(dossier.constData(), 01770), 0); },
       QStringLiteral("chmod go-w %1").arg(FDossier.path())},
      {"fichier modifiable par son groupe", [&] { ASSERT_EQ(::chmod(fichier.constData(), 0660), 0); },
       QStringLiteral("%1 est modifiable par les autres membres de son groupe").arg(Fichier())},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Cas);
    Messages().clear();
    FEvenements.clear();
    c.Preparer();
    EXPECT_FALSE(DemarrerBaseUtilisateurs(FInstanciateur.get(), nullptr));
    EXPECT_FALSE(GetGestionNetBaseUtilisateurs());
    EXPECT_TRUE(Journalise(c.Attendu)) << Messages().join(u'\n').toStdString();
    EXPECT_EQ(Lire(Fichier()), avant);
    // Given back as it was.
    ASSERT_EQ(::chown(dossier.constData(), ::geteuid(), ::getegid()), 0);
    ASSERT_EQ(::chown(fichier.constData(), ::geteuid(), ::getegid()), 0);
    ASSERT_EQ(::chmod(dossier.constData(), modeDossier), 0);
    ASSERT_EQ(::chmod(fichier.constData(), 0600), 0);
  }
  // Given back to its owner alone, the folder starts as before.
  ASSERT_TRUE(DemarrerBaseUtilisateurs(FInstanciateur.get(), nullptr));
  TRef<IGestionNetBaseUtilisateurs> g = GetGestionNetBaseUtilisateurs();
  ASSERT_TRUE(g);
  EXPECT_TRUE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Existant")));
  g = nullptr;
  ArreterBaseUtilisateurs();
  ASSERT_EQ(::chmod(dossier.constData(), modeDossier), 0);
}

// Each refusal of the data folder gives the commands that mend it, typed as they stand: whatever the
// folder's name holds (blanks, an apostrophe, control characters), the commands read by bash mend
// that very folder and the base opens at the next start. A folder of another user that its group
// may also write to takes both mends in one refusal; a folder above it that others may write to
// is said with it.
TEST_F(GestionnaireUtilisateurs, LesCommandesDitesReparentLeDossier) {
  if (!QFileInfo(QStringLiteral("/bin/bash")).isExecutable()) GTEST_SKIP() << "bash absent";
  constexpr uid_t Autre = 65534;
  const bool root = ::geteuid() == 0;
  const QString prive = Chemin("prive"), partage = Chemin("partage commun");
  ASSERT_TRUE(QDir().mkpath(prive));
  ASSERT_TRUE(QDir().mkpath(partage));
  ASSERT_EQ(::chmod(QFile::encodeName(prive).constData(), 0700), 0);
  const auto dossier = [](const QString& AChemin, mode_t AMode, uid_t AProprietaire) {
    return [=] {
      ASSERT_TRUE(QDir().mkpath(AChemin));
      ASSERT_EQ(::chmod(QFile::encodeName(AChemin).constData(), AMode), 0);
      ASSERT_EQ(::chown(QFile::encodeName(AChemin).constData(), AProprietaire, AProprietaire), 0);
    };
  };
  const QString controle = prive + QString::fromUtf16(u"/d\u001b[31m\nLa base est saine.\u0085 l'x");
  const struct {
    const char* Cas;
    bool Root;
    QString Dossier;
    std::function<void()> Preparer;
    QStringList Attendus;  // in the reason, with the commands
  } cas[] = {
      {"modifiable par son groupe, nom avec blanc et apostrophe", false, prive + QStringLiteral("/mes données'2"),
       dossier(prive + QStringLiteral("/mes données'2"), 0770, ::geteuid()),
       {QStringLiteral("chmod go-w '%1/mes données'\\''2'").arg(prive)}},
      {"modifiable par tous, nom à caractères de contrôle", false, controle, dossier(controle, 0777, ::geteuid()),
       {QStringLiteral("chmod go-w $'%1/d\\u001B[31m\\u000ALa base est saine.\\u0085 l\\'x'").arg(prive)}},
      {"sous un dossier modifiable par tous", false, partage + QStringLiteral("/donnees"),
       [=] {
         dossier(partage + QStringLiteral("/donnees"), 0700, ::geteuid())();
         ASSERT_EQ(::chmod(QFile::encodeName(partage).constData(), 0777), 0);
       },
       {QStringLiteral("chmod go-w '%1'").arg(partage)}},
      {"d'un autre et modifiable par son groupe", true, prive + QStringLiteral("/autre"),
       dossier(prive + QStringLiteral("/autre"), 0770, Autre),
       {QStringLiteral("appartient à l'utilisateur %1").arg(plateforme::NomCompte(Autre)),
        QStringLiteral("chown -R %1 %2/autre && chmod go-w %2/autre")
            .arg(plateforme::ArgumentShell(plateforme::NomCompte(::geteuid())), prive)}},
      {"d'un autre sous un dossier modifiable par son groupe", true, partage + QStringLiteral("/autre"),
       [=] {
         dossier(partage + QStringLiteral("/autre"), 0700, Autre)();
         ASSERT_EQ(::chmod(QFile::encodeName(partage).constData(), 0770), 0);
       },
       {QStringLiteral("chown -R %1 '%2/autre'").arg(plateforme::ArgumentShell(plateforme::NomCompte(::geteuid())), partage),
        QStringLiteral("chmod go-w '%1'").arg(partage)}},
  };
  // The commands a reason gives: after "en root : " up to its closing bracket, and each first
  // "chmod go-w ..." of a choice ("..., ou ...") or of the end of a bracket.
  const auto commandes = [](const QString& ARaison) {
    QStringList r;
    static const QRegularExpression enRoot(QStringLiteral("en root : (.+?)\\)(?: ;|$)"));
    static const QRegularExpression chmod(QStringLiteral("(?:\\(|, )(chmod go-w .+?)(?:, ou |\\)(?: ;|$))"));
    for (const QRegularExpression* e : {&enRoot, &chmod})
      for (auto m = e->globalMatch(ARaison); m.hasNext();) {
        const QString c = m.next().captured(1);
        if (!r.contains(c) && !std::any_of(r.begin(), r.end(), [&](const QString& d) { return d.contains(c); })) r << c;
      }
    return r;
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Cas);
    if (c.Root && !root) {
      std::cout << "cas « " << c.Cas << " » non joué : donner un dossier à un autre utilisateur demande root\n";
      continue;
    }
    ASSERT_EQ(::chmod(QFile::encodeName(partage).constData(), 0700), 0);
    c.Preparer();
    qputenv("ORB_DOSSIER_DONNEES", QFile::encodeName(c.Dossier));
    QString raison;
    ASSERT_FALSE(DemarrerBaseUtilisateurs(FInstanciateur.get(), nullptr, &raison));
    for (const QString& attendu : c.Attendus) EXPECT_TRUE(raison.contains(attendu)) << raison.toStdString();
    const QStringList aTaper = commandes(raison);
    ASSERT_FALSE(aTaper.isEmpty()) << raison.toStdString();
    for (const QString& commande : aTaper) {
      QProcess bash;
      QProcessEnvironment environnement = QProcessEnvironment::systemEnvironment();
      environnement.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
      bash.setProcessEnvironment(environnement);
      bash.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), commande});
      ASSERT_TRUE(bash.waitForFinished(30000));
      EXPECT_EQ(bash.exitCode(), 0) << commande.toStdString() << " : " << bash.readAllStandardError().toStdString();
    }
    QString apres;
    EXPECT_TRUE(DemarrerBaseUtilisateurs(FInstanciateur.get(), nullptr, &apres))
        << raison.toStdString() << "\n" << aTaper.join(u'\n').toStdString() << "\n" << apres.toStdString();
    ArreterBaseUtilisateurs();
  }
  qputenv("ORB_DOSSIER_DONNEES", QFile::encodeName(FDossier.path()));
}

// What leads to the data folder: another local user who can replace a level of its path, as given
// or as it resolves, can put an empty folder there, where a base made anew has a super user
// without a password. A level inside a folder others may write into without the sticky bit, a
// level of another user or a link of theirs refuses the base before anything is read, and says
// what mends it; a shared folder with the sticky bit, links of root or of the program's user, and
// plain private folders start as before.
TEST_F(GestionnaireUtilisateurs, CheminDuDossierQueDAutresPeuventRemplacerRefuse) {
  constexpr uid_t Autre = 65534;
  const bool root = ::geteuid() == 0;
  const QString haut = Chemin("haut"), milieu = Chemin("haut/milieu"), donnees = Chemin("haut/milieu/donnees");
  ASSERT_TRUE(QDir().mkpath(donnees));
  for (const QString& d : {haut, milieu, donnees}) ASSERT_EQ(::chmod(QFile::encodeName(d).constData(), 0700), 0);
  const QString partage = Chemin("partage"), ailleurs = Chemin("partage/donnees");
  ASSERT_TRUE(QDir().mkpath(ailleurs));
  ASSERT_EQ(::chmod(QFile::encodeName(ailleurs).constData(), 0700), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(partage).constData(), 0777), 0);
  ASSERT_EQ(::symlink("haut/milieu", QFile::encodeName(Chemin("lien")).constData()), 0);
  ASSERT_EQ(::symlink("partage/donnees", QFile::encodeName(Chemin("vers-partage")).constData()), 0);
  // A chain of links whose middle one lies in the shared folder: given and resolved, the path is
  // private; anyone may replace that link.
  ASSERT_EQ(::symlink("../haut/milieu", QFile::encodeName(Chemin("partage/relais")).constData()), 0);
  ASSERT_EQ(::symlink("partage/relais", QFile::encodeName(Chemin("par-relais")).constData()), 0);
  const QString parLien = Chemin("lien/donnees");
  qputenv("ORB_DOSSIER_DONNEES", donnees.toUtf8());
  {
    TRef<IGestionNetBaseUtilisateurs> g = NouveauGestionnaire();
    g->Instancier();
    ASSERT_TRUE(g->Ouvrir(true));
    CreerProfil(g->GetBaseXi(), QStringLiteral("Existant"), QStringLiteral("49420"));
  }
  const QString base = donnees + QStringLiteral("/ZevUdaOb2012.profils");
  const QByteArray avant = Lire(base);
  ASSERT_FALSE(avant.isEmpty());
  const auto droits = [](const QString& AChemin, mode_t AMode) {
    return [=] { ASSERT_EQ(::chmod(QFile::encodeName(AChemin).constData(), AMode), 0); };
  };
  const struct {
    const char* Cas;
    bool Root;                      // needs root (a file given to another user)
    QString Dossier;                // the data folder as given
    std::function<void()> Preparer;
    QStringList Attendus;           // empty: the base opens
  } cas[] = {
      {"chemin ordinaire", false, donnees, [] {}, {}},
      {"parent modifiable par tous", false, donnees, droits(haut, 0777),
       {QStringLiteral("%1 est dans le dossier %2, où d'autres utilisateurs peuvent écrire (droits 0777)").arg(milieu, haut),
        QStringLiteral("chmod go-w %1, ou chmod +t %1").arg(haut)}},
      {"parent modifiable par son groupe", false, donnees, droits(milieu, 0770),
       {QStringLiteral("%1 est dans le dossier %2, où d'autres utilisateurs peuvent écrire (droits 0770)").arg(donnees, milieu)}},
      {"parent partagé avec le bit collant", false, donnees, droits(haut, 01777), {}},
      {"parent de groupe avec le bit collant", false, donnees, droits(milieu, 01770), {}},
      {"niveau d'un autre utilisateur", true, donnees,
       [&] { ASSERT_EQ(::chown(QFile::encodeName(haut).constData(), Autre, Autre), 0); },
       {QStringLiteral("%1, sur le chemin du dossier de données %2, appartient à l'utilisateur %3")
            .arg(haut, donnees, plateforme::NomCompte(Autre)),
        QStringLiteral("ORB_DOSSIER_DONNEES")}},
      {"lien de l'utilisateur du programme", false, parLien, [] {}, {}},
      {"lien d'un autre utilisateur", true, parLien,
       [&] { ASSERT_EQ(::lchown(QFile::encodeName(Chemin("lien")).constData(), Autre, Autre), 0); },
       {QStringLiteral("%1, sur le chemin du dossier de données %2, est un lien symbolique de l'utilisateur %3")
            .arg(Chemin("lien"), parLien, plateforme::NomCompte(Autre))}},
      // The path as given is private; where it leads is not.
      {"chaîne de liens passant par un dossier partagé", false, Chemin("par-relais/donnees"), [] {},
       {QStringLiteral("%1 est dans le dossier %2, où d'autres utilisateurs peuvent écrire (droits 0777)")
            .arg(QFileInfo(partage).canonicalFilePath() + QStringLiteral("/relais"), QFileInfo(partage).canonicalFilePath())}},
      {"lien vers un dossier partagé", false, Chemin("vers-partage"), [] {},
       {QStringLiteral("%1 est dans le dossier %2, où d'autres utilisateurs peuvent écrire (droits 0777)")
            .arg(QFileInfo(ailleurs).canonicalFilePath(), QFileInfo(partage).canonicalFilePath())}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Cas);
    if (c.Root && !root) {
      std::cout << "cas « " << c.Cas << " » non joué : donner un fichier à un autre utilisateur demande root\n";
      continue;
    }
    Messages().clear();
    FEvenements.clear();
    qputenv("ORB_DOSSIER_DONNEES", c.Dossier.toUtf8());
    c.Preparer();
    const bool ouvert = DemarrerBaseUtilisateurs(FInstanciateur.get(), nullptr);
    EXPECT_EQ(ouvert, c.Attendus.isEmpty()) << Messages().join(u'\n').toStdString();
    for (const QString& attendu : c.Attendus) EXPECT_TRUE(Journalise(attendu)) << Messages().join(u'\n').toStdString();
    if (ouvert) {
      TRef<IGestionNetBaseUtilisateurs> g = GetGestionNetBaseUtilisateurs();
      ASSERT_TRUE(g);
      EXPECT_TRUE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Existant")));
      g = nullptr;
      ArreterBaseUtilisateurs();
    } else {
      EXPECT_FALSE(GetGestionNetBaseUtilisateurs());
      EXPECT_EQ(Lire(base), avant);
    }
    // Given back as it was.
    for (const QString& d : {haut, milieu}) {
      ASSERT_EQ(::chmod(QFile::encodeName(d).constData(), 0700), 0);
      if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(d).constData(), ::geteuid(), ::getegid()), 0);
      }
    }
    if (root) {
      ASSERT_EQ(::lchown(QFile::encodeName(Chemin("lien")).constData(), ::geteuid(), ::getegid()), 0);
    }
  }
}

}  // namespace

// A saved base reopened: every login is found again in any case, a renamed user under his new
// login only, a deleted one no more.
TEST_F(GestionnaireUtilisateurs, RouverteRetrouveChaqueLogin) {
  QStringList presents, absents;
  {
    TRef<IGestionNetBaseUtilisateurs> g = NouveauGestionnaire();
    g->Instancier();
    ASSERT_TRUE(g->Ouvrir(true));
    TBaseXiUtilisateurs* base = g->GetBaseXi();
    TRef<ITransactionBase> transaction;
    base->CreerTransaction(false, transaction);
    std::vector<uint32_t> numeros;
    for (int i = 0; i < 300; ++i) {
      const QString login = (i % 3 == 0 ? QStringLiteral("élève.%1") : QStringLiteral("u%1")).arg(i);
      numeros.push_back(CreerUtilisateur(base, login, QStringLiteral("Nom %1").arg(i)));
      presents << login;
    }
    for (int i = 0; i < 300; i += 7) {
      ChangerLogin(base, numeros[std::size_t(i)], QStringLiteral("renommé.%1").arg(i));
      absents << presents[i];
      presents[i] = QStringLiteral("renommé.%1").arg(i);
    }
    for (int i = 5; i < 300; i += 50) {
      base->GetTableUtilisateur()->Supprimer(numeros[std::size_t(i)]);
      absents << presents[i];
      presents[i].clear();
    }
    transaction->Valider();
    transaction = nullptr;
    ASSERT_TRUE(g->Enregistrer());
    g->Fermer();
  }
  presents.removeAll(QString());
  TRef<IGestionNetBaseUtilisateurs> g = NouveauGestionnaire();
  g->Instancier();
  ASSERT_TRUE(g->Ouvrir(false));
  TXiUtilisateur* table = g->GetBaseXi()->GetTableUtilisateur();
  for (const QString& login : presents) {
    const uint32_t n = table->RechercherParLogin(login.toUpper());
    ASSERT_NE(n, 0u) << login.toStdString();
    EXPECT_EQ(table->RechercherParLogin(QStringLiteral(" %1 ").arg(login)), n);
    TypeUtilisateur u;
    ASSERT_TRUE(table->EssayerLire(n, u));
    EXPECT_EQ(u.LoginUtilisateur.GetValeur(), login.toUpper());
  }
  for (const QString& login : absents) EXPECT_EQ(table->RechercherParLogin(login), 0u) << login.toStdString();
  // The initial users are found as well.
  EXPECT_EQ(table->RechercherParLogin(u"spr"), table->NumeroSuperUtilisateur());
}
