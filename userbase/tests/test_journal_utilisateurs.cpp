// The command journal of the user-base file: a committed change is durable by the "MA" sections its
// commit appends and syncs; the whole file is rewritten only by a compaction (the journal past its
// bound, at a quiet moment of the event loop; at the manager's stop; at open). A file read with its
// journal, by the controller and by the independent Python reader, holds the same base as the file
// compacted from it; a process killed at any moment of a stream of confirmed creations leaves a file
// that opens with every confirmed user. A base file of 0 bytes at open is set aside and the newest
// readable kept copy takes its place; a damaged one stops the open with what to do about it.

#include "aide_gestionnaire_utilisateurs.h"
#include "aide_services_utilisateurs.h"
#include "aide_vecteurs_utilisateurs.h"
#include "attente_essai.h"
#include "articles_initiaux.h"
#include "flux_fichier.h"
#include "transaction_base.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

#include <unistd.h>

namespace {

// The tables of a file as the Python reader gives them, each table's articles in identifier order.
QJsonObject TablesPythonTriees(const QString& AFichier, QJsonObject* AFichierLu = nullptr) {
  QString erreur;
  const QJsonObject lu = LireFichierUtilisateursPython(AFichier, &erreur);
  EXPECT_FALSE(lu.isEmpty()) << erreur.toStdString();
  if (AFichierLu) *AFichierLu = lu;
  QJsonObject tables = lu.value(QStringLiteral("tables")).toObject();
  for (const QString& nom : tables.keys()) {
    QJsonObject table = tables.value(nom).toObject();
    QJsonArray articles = table.value(QStringLiteral("articles")).toArray();
    QList<QJsonValue> liste(articles.begin(), articles.end());
    std::sort(liste.begin(), liste.end(), [](const QJsonValue& a, const QJsonValue& b) {
      return a.toObject().value(QStringLiteral("Ident")).toDouble() < b.toObject().value(QStringLiteral("Ident")).toDouble();
    });
    table.insert(QStringLiteral("articles"), QJsonArray::fromVariantList(QVariantList()));
    QJsonArray triees;
    for (const QJsonValue& v : liste) triees.append(v);
    table.insert(QStringLiteral("articles"), triees);
    tables.insert(nom, table);
  }
  return tables;
}

QString TexteJson(const QJsonObject& AObjet) { return QString::fromUtf8(QJsonDocument(AObjet).toJson(QJsonDocument::Compact)); }

// Turns the event loop for a moment: it waits, so its quiet-moment work runs.
void TournerBoucleUnMoment(int AMs = 20) {
  QEventLoop boucle;
  QTimer::singleShot(AMs, &boucle, &QEventLoop::quit);
  boucle.exec();
}

class JournalUtilisateurs : public EnvironnementBaseControleur {
 protected:
  TNetBaseUtilisateurs* Net() { return FGestion->GetNetBase(); }
  // The temporary files of whole writes beside the base.
  QStringList Temporaires() const {
    return QDir(FDossier.path()).entryList({QStringLiteral(".ZevUdaOb2012.profils*.tmp")}, QDir::Files | QDir::Hidden);
  }
  QString Fichier() const { return Chemin(QStringLiteral("ZevUdaOb2012.profils")); }

  // A mix of every kind of change, in transactions and outside, with a rollback among them.
  void FaireDesChangements() {
    const uint32_t planning = CreerProfil(B, QStringLiteral("Lycée Nord"), QStringLiteral("4500"));
    ASSERT_NE(planning, 0u);
    uint32_t ada = 0, bob = 0, profs = 0;
    {
      TRef<ITransactionBase> t;
      B->CreerTransaction(false, t);
      ada = CreerUtilisateurTable(QStringLiteral("ADA"), [](TypeUtilisateur& u) { u.Nom = QStringLiteral("Lovelace"); });
      bob = CreerUtilisateurTable(QStringLiteral("BOB"), [](TypeUtilisateur& u) { u.Nom = QStringLiteral("Morane"); });
      profs = CreerGroupeTable(QStringLiteral("Professeurs"), GA_Modif);
      ASSERT_NE(Affecter(ada, profs, planning), 0u);
      t->Valider();
    }
    ASSERT_NE(ada * bob * profs, 0u);
    // A modification outside a transaction.
    TypeUtilisateur u;
    B->GetTableUtilisateur()->Lire(ada, u);
    u.Prenom = QStringLiteral("Augusta");
    u.Email = QStringLiteral("ada@lycée.fr");
    B->GetTableUtilisateur()->Modifier(ada, u);
    {
      TRef<ITransactionBase> t;
      B->CreerTransaction(false, t);
      B->GetTableUtilisateur()->Supprimer(bob);
      t->Valider();
    }
    {
      // Rolled back: nothing of it reaches the file.
      TRef<ITransactionBase> t;
      B->CreerTransaction(false, t);
      CreerUtilisateurTable(QStringLiteral("FANTOME"), [](TypeUtilisateur&) {});
      t->Annuler();
    }
    CreerUtilisateurTable(QStringLiteral("CLEO"), [](TypeUtilisateur& u) { u.Nom = QStringLiteral("Patra"); });
  }
};

// A base after its changes, killed (its file as it is), reopens identical to the same base
// compacted; the Python reader replays the journal to the same tables; the compaction keeps the
// file it replaces, journal included, as the one copy.
TEST_F(JournalUtilisateurs, AFileWithItsJournalOpensToTheBaseItsCompactionWrites) {
  Net()->SetReglagesCompaction({1e9, int64_t(1) << 40, 1 << 30});
  const QByteArray avant = Lire(Fichier());
  ASSERT_NO_FATAL_FAILURE(FaireDesChangements());
  const QByteArray tue = Lire(Fichier());
  // The changes were appended: the file as it was is still its beginning (bar the commit record in
  // the header's fill, bytes 232 to 259).
  ASSERT_GT(tue.size(), avant.size());
  EXPECT_EQ(tue.left(232), avant.left(232));
  EXPECT_EQ(tue.mid(260, avant.size() - 260), avant.mid(260));
  EXPECT_EQ(Net()->NombreCompactions(), 0);

  QJsonObject lu;
  const QJsonObject avecJournal = TablesPythonTriees(Fichier(), &lu);
  EXPECT_EQ(lu.value(QStringLiteral("commandes")).toInt(), Net()->GetFichier()->NombreCommandesJournal());
  EXPECT_EQ(lu.value(QStringLiteral("commandes")).toInt(), 8);
  EXPECT_EQ(lu.value(QStringLiteral("fin_coupee")).toInt(), 0);
  EXPECT_EQ(lu.value(QStringLiteral("octets_journal")).toInt(), tue.size() - avant.size());

  // What a kill leaves, opened by a controller elsewhere: the journal replayed.
  QTemporaryDir ailleurs;
  ASSERT_TRUE(ailleurs.isValid());
  Ecrire(ailleurs.filePath(QStringLiteral("ZevUdaOb2012.profils")), tue);
  qputenv("ORB_DOSSIER_DONNEES", ailleurs.path().toUtf8());
  TRef<IGestionNetBaseUtilisateurs> relu(
      Creer<TGestionBaseUtilisateurs>(FControleur.get(), QStringLiteral("ZevUdaOb2012.profils"), nullptr));
  qputenv("ORB_DOSSIER_DONNEES", FDossier.path().toUtf8());
  relu->Instancier();
  ASSERT_TRUE(relu->Ouvrir(false));
  EXPECT_EQ(relu->GetNetBase()->GetFichier()->NombreCommandesJournal(), 8);
  TXiUtilisateur* utilisateurs = relu->GetBaseXi()->GetTableUtilisateur();
  EXPECT_NE(utilisateurs->RechercherParLogin(QStringView(u"ADA")), 0u);
  EXPECT_NE(utilisateurs->RechercherParLogin(QStringView(u"CLEO")), 0u);
  EXPECT_EQ(utilisateurs->RechercherParLogin(QStringView(u"BOB")), 0u);
  EXPECT_EQ(utilisateurs->RechercherParLogin(QStringView(u"FANTOME")), 0u);
  ASSERT_TRUE(relu->GetNetBase()->Compacter());

  // The live base compacted.
  ASSERT_TRUE(Net()->Compacter());
  EXPECT_EQ(Net()->NombreCompactions(), 1);
  EXPECT_EQ(Net()->GetFichier()->OctetsJournal(), 0);
  // Its copy is the base it folded, without the journal: the image it wrote.
  const QString generation = TNetFichierParametresUtilisateurs::Generations(Fichier()).value(0);
  EXPECT_EQ(Lire(generation), Lire(Fichier()));
  EXPECT_LT(Lire(generation).size(), tue.size());
  QJsonObject compacte;
  const QJsonObject sansJournal = TablesPythonTriees(Fichier(), &compacte);
  EXPECT_EQ(compacte.value(QStringLiteral("commandes")).toInt(), 0);
  EXPECT_EQ(compacte.value(QStringLiteral("octets_journal")).toInt(), 0);

  // Four readings, one base.
  EXPECT_EQ(TexteJson(avecJournal), TexteJson(sansJournal));
  EXPECT_EQ(TexteJson(TablesPythonTriees(generation)), TexteJson(sansJournal));
  EXPECT_EQ(TexteJson(TablesPythonTriees(ailleurs.filePath(QStringLiteral("ZevUdaOb2012.profils")))), TexteJson(sansJournal));
  relu = nullptr;
}

// The journal past its bound plans a compaction; it runs when the loop is about to wait, not while a
// transaction is open, and not inside the change's own call.
TEST_F(JournalUtilisateurs, TheCompactionWaitsForAQuietMomentOutsideAnyTransaction) {
  Net()->SetReglagesCompaction({0.0001, 1, 1 << 30});
  ASSERT_NE(CreerProfil(B, QStringLiteral("Planning 1"), QStringLiteral("4500")), 0u);
  EXPECT_TRUE(Net()->CompactionPlanifiee());
  EXPECT_EQ(Net()->NombreCompactions(), 0);
  EXPECT_GT(Net()->GetFichier()->OctetsJournal(), 0);
  {
    TRef<ITransactionBase> t;
    B->CreerTransaction(false, t);
    CreerProfil(B, QStringLiteral("Planning 2"), QStringLiteral("4501"));
    TournerBoucleUnMoment();
    // Still planned: the open transaction holds it off.
    EXPECT_EQ(Net()->NombreCompactions(), 0);
    EXPECT_TRUE(Net()->CompactionPlanifiee());
    t->Valider();
  }
  TournerBoucleUnMoment();
  EXPECT_EQ(Net()->NombreCompactions(), 1);
  EXPECT_FALSE(Net()->CompactionPlanifiee());
  EXPECT_EQ(Net()->GetFichier()->OctetsJournal(), 0);
  QJsonObject lu;
  TablesPythonTriees(Fichier(), &lu);
  EXPECT_EQ(lu.value(QStringLiteral("commandes")).toInt(), 0);
  EXPECT_EQ(ArticlesPython(lu, "ProfilServeur").size(), 2u);
  EXPECT_FALSE(TNetFichierParametresUtilisateurs::Generations(Fichier()).isEmpty());

  // The bound in commands.
  Net()->SetReglagesCompaction({1e9, int64_t(1) << 40, 3});
  CreerProfil(B, QStringLiteral("Planning 3"), QStringLiteral("4502"));
  CreerProfil(B, QStringLiteral("Planning 4"), QStringLiteral("4503"));
  EXPECT_FALSE(Net()->CompactionPlanifiee());
  CreerProfil(B, QStringLiteral("Planning 5"), QStringLiteral("4504"));
  EXPECT_TRUE(Net()->CompactionPlanifiee());
  TournerBoucleUnMoment();
  EXPECT_EQ(Net()->NombreCompactions(), 2);
}

// The default bound keeps a small base from being rewritten every few changes.
TEST_F(JournalUtilisateurs, UnderTheDefaultBoundAChangeIsOnlyAppended) {
  EXPECT_EQ(Net()->ReglagesCompaction().PartBase, TypeReglagesCompaction().PartBase);
  const int64_t taille = QFileInfo(Fichier()).size();
  // The copy the open's own save kept.
  const QByteArray copie = Lire(TNetFichierParametresUtilisateurs::Generations(Fichier()).value(0));
  for (int i = 0; i < 20; ++i) CreerProfil(B, QStringLiteral("Planning %1").arg(i), QString::number(4500 + i));
  TournerBoucleUnMoment();
  EXPECT_EQ(Net()->NombreCompactions(), 0);
  EXPECT_EQ(Net()->GetFichier()->NombreCommandesJournal(), 20);
  EXPECT_GT(QFileInfo(Fichier()).size(), taille);
  EXPECT_EQ(Lire(TNetFichierParametresUtilisateurs::Generations(Fichier()).value(0)), copie);
}

// The manager's stop folds the journal into the file.
TEST_F(JournalUtilisateurs, TheStopCompactsTheJournal) {
  Net()->SetReglagesCompaction({1e9, int64_t(1) << 40, 1 << 30});
  ASSERT_NO_FATAL_FAILURE(FaireDesChangements());
  const QJsonObject avecJournal = TablesPythonTriees(Fichier());
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionNetBaseUtilisateurs::IID);
  B = nullptr;
  FGestion = nullptr;
  QJsonObject lu;
  EXPECT_EQ(TexteJson(TablesPythonTriees(Fichier(), &lu)), TexteJson(avecJournal));
  EXPECT_EQ(lu.value(QStringLiteral("commandes")).toInt(), 0);
}

// A change that makes no command (commands switched off) is still written: the whole file after
// its commit, as every change once was.
TEST_F(JournalUtilisateurs, AChangeWithoutCommandIsRewrittenWhole) {
  Net()->SetJournal(false);
  const int32_t avant = Net()->NombreReecritures();
  CreerProfil(B, QStringLiteral("Sans journal"), QStringLiteral("4600"));
  EXPECT_EQ(Net()->NombreReecritures(), avant + 1);
  QJsonObject lu;
  TablesPythonTriees(Fichier(), &lu);
  EXPECT_EQ(lu.value(QStringLiteral("commandes")).toInt(), 0);
  EXPECT_EQ(ArticlesPython(lu, "ProfilServeur").size(), 1u);
  Net()->SetJournal(true);
}

// ---- killed at random moments

// The system's file calls, each made 8 ms slower: a kill then lands inside them, inside the writes,
// syncs and renames of a compaction above all.
const TAppelsSystemeFichier* AppelsSystemeRapides = nullptr;
ssize_t EcrireLentement(int ADescripteur, const void* ABuffer, size_t ANombre, off_t APosition) {
  ::usleep(8000);
  return AppelsSystemeRapides->Ecrire(ADescripteur, ABuffer, ANombre, APosition);
}
int SynchroniserLentement(int ADescripteur) {
  ::usleep(8000);
  return AppelsSystemeRapides->Synchroniser(ADescripteur);
}
int RenommerLentement(const char* ASource, const char* ADestination) {
  ::usleep(8000);
  return AppelsSystemeRapides->Renommer(ASource, ADestination);
}
const TAppelsSystemeFichier AppelsSystemeLents{&EcrireLentement, &SynchroniserLentement, &RenommerLentement};

// The child: opens the base of ORB_ENFANT_JOURNAL as the controller does and creates users through
// the user service, as a peer's calls reach it, one after the other from its event loop; after each
// call has returned it prints "OK <login>". It runs until killed (its file calls slowed down with
// ORB_ENFANT_LENT).
TEST(JournalUtilisateursEnfant, CreationsJusquALaMort) {
  const QByteArray dossier = qgetenv("ORB_ENFANT_JOURNAL");
  if (dossier.isEmpty()) GTEST_SKIP() << "processus enfant de l'essai des interruptions";
  qputenv("ORB_DOSSIER_DONNEES", dossier);
  if (qEnvironmentVariableIsSet("ORB_ENFANT_LENT")) {
    AppelsSystemeRapides = &AppelsSystemeFichier();
    DefinirAppelsSystemeFichier(&AppelsSystemeLents);
  }
  TRef<TInstanciateurBaseUTIObControleur> instanciateur(Creer<TInstanciateurBaseUTIObControleur>());
  TRef<IGestionNetBaseUtilisateurs> gestion(
      Creer<TGestionBaseUtilisateurs>(instanciateur.get(), QStringLiteral("ZevUdaOb2012.profils"), nullptr));
  gestion->Instancier();
  ASSERT_TRUE(gestion->Ouvrir(true));
  TBaseXiUtilisateurs* base = gestion->GetBaseXi();
  TListeProxiesServicesInvocables liste;
  liste.SetGestionDonneesAnnexes(Creer<TGestionDonneesAnnexesBaseXi>(static_cast<TBaseXi*>(base)));
  TRef<TServiceUtilisateur> service(Creer<TServiceUtilisateur>(&liste, base));
  TRef<TInvocateurServicesEssai> invocateur(Creer<TInvocateurServicesEssai>(&liste));
  TRef<TProxyAutoServiceInvocable> proxy(Creer<TProxyAutoServiceInvocable>(DeclarationServiceUtilisateur()));
  proxy->SetService(IServiceUtilisateur::IID);
  DeclarerArticlesServiceUtilisateur(proxy.get(), base);
  proxy->SetInvocateur(invocateur.get());
  TRef<IServiceUtilisateur> utilisateurs = Supports<IServiceUtilisateur>(proxy->CommeInterface());
  TXiUtilisateur* table = base->GetTableUtilisateur();
  TPorteeUtilisateurActif portee(
      TypeUtilisateurActif{AutoriseModif, 0, table->IdentParNumero(table->NumeroSuperUtilisateur()), 0});
  const QByteArray prefixe = qgetenv("ORB_ENFANT_PREFIXE");
  int numero = 0;
  QTimer minuteur;
  QObject::connect(&minuteur, &QTimer::timeout, [&] {
    const QString login = QString::fromLatin1(prefixe) + QString::number(++numero);
    TypeLoginCrypte l;
    l.SetValeur(login);
    uint32_t cree = 0;
    utilisateurs->Creer(QStringLiteral("M."), login, QStringLiteral("Jean"), l, GU_Standard, cree);
    std::printf("OK %s\n", qPrintable(login));
    std::fflush(stdout);
  });
  minuteur.start(1);
  QEventLoop boucle;
  boucle.exec();
}

// A stream of confirmed creations killed with SIGKILL at random moments, compactions (made frequent
// here) included: every confirmed user is there after the restart, and the base opens every time.
TEST_F(JournalUtilisateurs, EveryConfirmedCreationSurvivesAKillAtAnyMoment) {
  const int tours = qEnvironmentVariableIntValue("ORB_TOURS_INTERRUPTIONS") > 0
                        ? qEnvironmentVariableIntValue("ORB_TOURS_INTERRUPTIONS")
                        : 10;
  // The live base of the fixture leaves the file to the children.
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionNetBaseUtilisateurs::IID);
  B = nullptr;
  FGestion = nullptr;
  QStringList confirmes;
  int dansReecriture = 0;
  QRandomGenerator alea{uint32_t(QDateTime::currentMSecsSinceEpoch())};
  for (int tour = 0; tour < tours; ++tour) {
    SCOPED_TRACE(tour);
    QProcess enfant;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORB_ENFANT_JOURNAL"), FDossier.path());
    env.insert(QStringLiteral("ORB_ENFANT_PREFIXE"), QStringLiteral("T%1U").arg(tour));
    // A compaction after nearly every creation in most rounds (with slow file calls in some: the
    // kill then comes inside a compaction most of the time), at the default bound in the others.
    if (tour % 3 != 2) {
      env.insert(QStringLiteral("ORB_COMPACTION_PART"), QStringLiteral("0.001"));
      env.insert(QStringLiteral("ORB_COMPACTION_OCTETS_MIN"), QStringLiteral("1"));
    }
    const bool lent = tour % 3 == 1;
    if (lent) env.insert(QStringLiteral("ORB_ENFANT_LENT"), QStringLiteral("1"));
    for (const char* v : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE"})
      env.remove(QString::fromLatin1(v));
    enfant.setProcessEnvironment(env);
    enfant.setProcessChannelMode(QProcess::SeparateChannels);
    enfant.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=JournalUtilisateursEnfant.CreationsJusquALaMort")});
    ASSERT_TRUE(enfant.waitForStarted(10000));
    const QStringList temporaires = Temporaires();
    QByteArray sortie;
    const int attendus = lent ? 1 + int(alea.bounded(4)) : 2 + int(alea.bounded(30));
    QElapsedTimer chrono;
    chrono.start();
    while (sortie.count("OK ") < attendus && enfant.state() == QProcess::Running && chrono.elapsed() < 60000) {
      enfant.waitForReadyRead(50);
      sortie += enfant.readAllStandardOutput();
    }
    ASSERT_EQ(enfant.state(), QProcess::Running) << enfant.readAllStandardError().constData();
    // Somewhere inside a creation, its commit or a compaction.
    const int64_t fin = QDateTime::currentMSecsSinceEpoch() + int64_t(alea.bounded(lent ? 60 : 12));
    while (QDateTime::currentMSecsSinceEpoch() < fin) {
    }
    ::kill(pid_t(enfant.processId()), SIGKILL);
    ASSERT_TRUE(enfant.waitForFinished(10000));
    // A new temporary file beside the base: the kill came while a compaction copied the former file
    // (its new file has no name until it is whole: a kill there leaves nothing to count).
    if (Temporaires() != temporaires) ++dansReecriture;
    sortie += enfant.readAllStandardOutput();
    for (const QByteArray& ligne : sortie.split('\n'))
      if (ligne.startsWith("OK ")) confirmes << QString::fromLatin1(ligne.mid(3));

    // The restart: the base opens, with every user ever confirmed.
    TRef<IGestionNetBaseUtilisateurs> g = NouveauGestionnaire();
    g->Instancier();
    ASSERT_TRUE(g->Ouvrir(false)) << "tour " << tour;
    TXiUtilisateur* table = g->GetBaseXi()->GetTableUtilisateur();
    for (const QString& login : confirmes) EXPECT_NE(table->RechercherParLogin(login), 0u) << qPrintable(login);
    g->Fermer();
    // The independent reader reads it too.
    QJsonObject lu;
    TablesPythonTriees(Fichier(), &lu);
    EXPECT_GE(ArticlesPython(lu, "Utilisateur").size(), std::size_t(confirmes.size()));
  }
  EXPECT_GE(confirmes.size(), tours * 2);
  std::printf("[ info ] at least %d of %d kills came during a compaction\n", dansReecriture, tours);
}

// ---- a base file of 0 bytes at open

class BaseVideAOuverture : public EnvironnementBaseUtilisateurs {
 protected:
  QString Fichier() const { return Chemin(QStringLiteral("ZevUdaOb2012.profils")); }
  // A base file holding one planning of that name, kept under ANom with its date.
  void Copie(const QString& ANom, const QString& APlanning, const QDateTime& ADate) {
    // Made in a folder of its own (beside the copies, a missing base would be restored from them),
    // with nothing but itself: only the copies the test makes are beside the file.
    QTemporaryDir fabrique;
    ASSERT_TRUE(fabrique.isValid());
    const QString fichier = fabrique.filePath(QStringLiteral("ZevUdaOb2012.profils"));
    TRef<IGestionNetBaseUtilisateurs> g(Creer<TGestionBaseUtilisateurs>(FInstanciateur.get(), QString(), nullptr));
    g->SetNomFichier(fichier);
    g->Instancier();
    ASSERT_TRUE(g->Ouvrir(true));
    CreerProfil(g->GetBaseXi(), APlanning, QStringLiteral("4500"));
    g = nullptr;
    ASSERT_TRUE(QFile::rename(fichier, Chemin(ANom)));
    QFile f(Chemin(ANom));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(ADate, QFileDevice::FileModificationTime));
  }
  QStringList MisesDeCote() const {
    return QDir(FDossier.path()).entryList({QStringLiteral("ZevUdaOb2012.profils.vide-*")}, QDir::Files);
  }
};

TEST_F(BaseVideAOuverture, TheNewestReadableCopyTakesThePlaceOfAnEmptyFile) {
  const QDateTime maintenant = QDateTime::currentDateTime();
  ASSERT_NO_FATAL_FAILURE(Copie(QStringLiteral("ZevUdaOb2012.profils.20240101-101010.bak"), QStringLiteral("Ancienne"),
                                maintenant.addDays(-30)));
  ASSERT_NO_FATAL_FAILURE(Copie(QStringLiteral("ZevUdaOb2012.profils.bak"), QStringLiteral("Récente"), maintenant.addDays(-1)));
  // The newest of all cannot be read.
  Ecrire(Chemin(QStringLiteral("ZevUdaOb2012.profils.20250101-101010.bak")), QByteArray("abîmée", 7));
  QFile f(Chemin(QStringLiteral("ZevUdaOb2012.profils.20250101-101010.bak")));
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(maintenant, QFileDevice::FileModificationTime));
  f.close();
  Ecrire(Fichier(), QByteArray());

  TRef<IGestionNetBaseUtilisateurs> g = NouveauGestionnaire();
  g->Instancier();
  ASSERT_TRUE(g->Ouvrir(true));
  EXPECT_TRUE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Récente")));
  EXPECT_FALSE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Ancienne")));
  // The empty file is aside under a dated name; the copies are all still there.
  ASSERT_EQ(MisesDeCote().size(), 1);
  EXPECT_EQ(QFileInfo(Chemin(MisesDeCote().at(0))).size(), 0);
  EXPECT_TRUE(QFileInfo::exists(Chemin(QStringLiteral("ZevUdaOb2012.profils.20240101-101010.bak"))));
  EXPECT_TRUE(QFileInfo::exists(Chemin(QStringLiteral("ZevUdaOb2012.profils.20250101-101010.bak"))));
  bool securite = false;
  for (const auto& e : FEvenements)
    if (e.Message.contains(QStringLiteral("vide (0 octet)")) && e.Message.contains(QStringLiteral("ZevUdaOb2012.profils.bak")))
      securite = true;
  EXPECT_TRUE(securite || Journalise(QStringLiteral("base reprise de la copie")));
}

TEST_F(BaseVideAOuverture, WithoutAReadableCopyTheDefaultBaseIsCreated) {
  Ecrire(Fichier(), QByteArray());
  TRef<IGestionNetBaseUtilisateurs> g = NouveauGestionnaire();
  g->Instancier();
  ASSERT_TRUE(g->Ouvrir(true));
  EXPECT_EQ(g->GetBaseXi()->GetTableProfilServeur()->NombreArticles(), 0);
  EXPECT_GT(QFileInfo(Fichier()).size(), 0);
  EXPECT_EQ(MisesDeCote().size(), 1);
  EXPECT_TRUE(Journalise(QStringLiteral("aucune copie lisible")));
}

// A file that is not empty and cannot be read stops the open, names the file, the copies beside it
// and the way back, and stays as it was.
TEST_F(BaseVideAOuverture, ADamagedBaseStopsTheOpenAndSaysWhatToDo) {
  ASSERT_NO_FATAL_FAILURE(Copie(QStringLiteral("ZevUdaOb2012.profils.bak"), QStringLiteral("Gardée"),
                                QDateTime::currentDateTime()));
  const QByteArray abime("pas une base utilisateurs", 25);
  Ecrire(Fichier(), abime);
  TRef<IGestionNetBaseUtilisateurs> g = NouveauGestionnaire();
  g->Instancier();
  EXPECT_FALSE(g->Ouvrir(true));
  EXPECT_EQ(Lire(Fichier()), abime);
  EXPECT_TRUE(MisesDeCote().isEmpty());
  EXPECT_TRUE(Journalise(QStringLiteral("Lecture de la base utilisateurs ZevUdaOb2012.profils impossible (fichier ") +
                         Fichier()));
  EXPECT_TRUE(Journalise(Chemin(QStringLiteral("ZevUdaOb2012.profils.bak"))));
  EXPECT_TRUE(Journalise(QStringLiteral("« Récupérer les utilisateurs ... d'une version »")));
}

}  // namespace
