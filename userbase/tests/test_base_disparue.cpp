// The user-base file taken away from under the open base, as an administrator might do it: deleted,
// moved to another name or emptied. The base is written anew at its name at the next quiet moment
// of the event loop, before the next change goes to its journal (or by that change's commit), or at
// the stop, said once; what stands at the name (a link, a file or a folder put there) is never
// written through nor over, and the base it took the place of is kept as a copy. A rewrite that
// cannot be made stops the writes as a failing disk does.
// A start that finds neither the base nor a copy where a base was written refuses to make a
// default base.

#include "aide_gestionnaire_utilisateurs.h"
#include "attente_essai.h"
#include "avertissements_demarrage.h"
#include "disque_plein_essai.h"
#include "transaction_base.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>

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
  // A base that held something: written once, a profile created, then closed.
  void BaseEcrite() {
    TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
    ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Du site"), QStringLiteral("4600")), 0u);
  }
  // The base's kept copies deleted.
  void SansCopies() {
    for (const QString& c : QDir(FDossier.path()).entryList({QStringLiteral("*.bak")}, QDir::Files))
      ASSERT_TRUE(QFile::remove(Chemin(c)));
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

// A link left at the name (dangling) is not written through: the change is refused, and undone in
// the table that held it; nothing appears where the link points. Once it is gone the stop writes
// the base at its name, though the refused commit's retry had closed the former file, without the
// refused change.
TEST_F(BaseDisparue, UnLienALaPlaceNEstPasSuivi) {
  const QString cible = Chemin(QStringLiteral("cible-du-lien"));
  {
    TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
    ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Avant"), QStringLiteral("4600")), 0u);
    Enlever(false);
    ASSERT_EQ(::symlink(QFile::encodeName(cible).constData(), QFile::encodeName(Fichier()).constData()), 0);
    EXPECT_ANY_THROW(CreerProfil(g->GetBaseXi(), QStringLiteral("Refusé"), QStringLiteral("4601")));
    EXPECT_FALSE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Refusé")));
    EXPECT_FALSE(QFileInfo::exists(cible));
    EXPECT_TRUE(S_ISLNK(Mode(Fichier())));
    EXPECT_EQ(FoisDit(), 0);
    ASSERT_TRUE(QFile::remove(Fichier()));
  }
  EXPECT_FALSE(QFileInfo::exists(cible));
  ASSERT_TRUE(S_ISREG(Mode(Fichier())));
  EXPECT_TRUE(ProfilsDansLeFichier({QStringLiteral("Avant")}));
  TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
  EXPECT_FALSE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Refusé")));
  EXPECT_EQ(FoisDit(), 1);
}

// Deleted, then nothing: the event loop's next quiet moment writes the base back, within seconds,
// with the change committed before the deletion. A crash right then (the stop's own work never
// done) finds it.
TEST_F(BaseDisparue, LaBaseSupprimeeEstReecriteAuReposSansAttendreUnChangement) {
  QByteArray apresLeRepos;
  {
    TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
    ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Confirmé"), QStringLiteral("4600")), 0u);
    Enlever(false);
    ASSERT_TRUE(Attendre([this] { return QFileInfo::exists(Fichier()); }));
    EXPECT_EQ(Mode(Fichier()) & 07777, mode_t(0600));
    EXPECT_TRUE(g->GetNetBase()->GetFichier()->EstOuvertValide());
    apresLeRepos = Lire(Fichier());
  }
  // As a kill -9 would leave it: the file written at the quiet moment.
  Ecrire(Fichier(), apresLeRepos);
  EXPECT_TRUE(ProfilsDansLeFichier({QStringLiteral("Confirmé")}));
  EXPECT_EQ(FoisDit(), 1);
}

// Emptied in place (a "> file", a copy over it that a full disk cut) or replaced by an empty file,
// then nothing: the quiet moment writes the base back as for a file deleted, said as emptied; a
// crash then loses nothing. A change made right after it, before the loop turns, is accepted and
// written with it.
TEST_F(BaseDisparue, LaBaseVideeEstReecriteSansAttendreLArret) {
  const QString texteVide = QStringLiteral("a été vidé pendant le fonctionnement : la base a été réécrite à sa place");
  const struct {
    const char* Cas;
    bool SurPlace;
    bool Changement;
  } cas[] = {{"vidée sur place, au repos", true, false},
             {"remplacée par un fichier vide, au repos", false, false},
             {"vidée sur place, un changement aussitôt", true, true}};
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Cas);
    for (const QFileInfo& f : QDir(FDossier.path()).entryInfoList(QDir::Files | QDir::Hidden))
      ASSERT_TRUE(QFile::remove(f.filePath()));
    Messages().clear();
    FEvenements.clear();
    QByteArray disque;
    {
      TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
      ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Confirmé"), QStringLiteral("4600")), 0u);
      if (c.SurPlace) {
        ASSERT_EQ(::truncate(QFile::encodeName(Fichier()).constData(), 0), 0);
      } else {
        Enlever(false);
        Ecrire(Fichier(), QByteArray());
      }
      if (c.Changement) ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Ensuite"), QStringLiteral("4601")), 0u);
      ASSERT_TRUE(Attendre([this] { return QFileInfo(Fichier()).size() > 0; }));
      // The base's own rights where it was emptied in place; an empty file made there keeps its own.
      if (c.SurPlace) EXPECT_EQ(Mode(Fichier()) & 07777, mode_t(0600));
      EXPECT_TRUE(g->GetNetBase()->GetFichier()->EstOuvertValide());
      // As a kill -9 would leave it.
      disque = Lire(Fichier());
    }
    Ecrire(Fichier(), disque);
    EXPECT_TRUE(ProfilsDansLeFichier({QStringLiteral("Confirmé")}));
    if (c.Changement) EXPECT_TRUE(ProfilsDansLeFichier({QStringLiteral("Ensuite")}));
    EXPECT_TRUE(Journalise(texteVide));
  }
}

// Something else put at the name while the base runs, which is never written over: a file renamed
// over the base's (an administrator's restore made without stopping), a directory. The committed
// base, which the open file still held, is kept as a copy of the newest generation and said once;
// the changes stay refused. After a crash the file put there is what the next start opens (a base
// put there by hand is its own, and becomes the newest); once a directory is taken away, the start
// takes back the kept copy with every confirmed change.
TEST_F(BaseDisparue, UneBaseRemplaceeEnMarcheEstGardeeEnCopie) {
  const QString texteGarde = QStringLiteral("la base validée jusque-là est gardée dans la copie ");
  for (const bool dossier : {false, true}) {
    SCOPED_TRACE(dossier ? "un dossier à la place" : "un fichier renommé par-dessus");
    for (const QFileInfo& f : QDir(FDossier.path()).entryInfoList(QDir::Files | QDir::Hidden))
      ASSERT_TRUE(QFile::remove(f.filePath()));
    FEvenements.clear();
    Messages().clear();
    {
      TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
      ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Ancien"), QStringLiteral("4600")), 0u);
      ASSERT_TRUE(g->GetNetBase()->Compacter());
      const QByteArray ancienne = Lire(Fichier());
      ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Confirmé"), QStringLiteral("4601")), 0u);
      const QStringList avant = TNetFichierParametresUtilisateurs::Generations(Fichier());
      if (dossier) {
        Enlever(false);
        ASSERT_TRUE(QDir().mkdir(Fichier()));
      } else {
        const QString pose = Chemin(QStringLiteral("posee"));
        Ecrire(pose, ancienne);
        ASSERT_TRUE(QFile::setPermissions(pose, QFile::ReadOwner | QFile::WriteOwner));
        ASSERT_EQ(::rename(QFile::encodeName(pose).constData(), QFile::encodeName(Fichier()).constData()), 0);
      }
      // The quiet moment keeps it; the next change, refused, keeps nothing more.
      ASSERT_TRUE(Attendre([&] { return TNetFichierParametresUtilisateurs::Generations(Fichier()).size() > avant.size(); }));
      EXPECT_ANY_THROW(CreerProfil(g->GetBaseXi(), QStringLiteral("Refusé"), QStringLiteral("4602")));
      const QStringList apres = TNetFichierParametresUtilisateurs::Generations(Fichier());
      ASSERT_EQ(apres.size(), avant.size() + 1);
      EXPECT_GT(TNetFichierParametresUtilisateurs::GenerationFichier(apres[0]),
                TNetFichierParametresUtilisateurs::GenerationFichier(avant.value(0)));
      int fois = 0;
      for (const auto& e : FEvenements) fois += e.Message.contains(texteGarde + apres[0]) ? 1 : 0;
      for (const QString& m : Messages()) fois += m.contains(texteGarde + apres[0]) ? 1 : 0;
      EXPECT_EQ(fois, 1);
      EXPECT_EQ(FoisDit(), 0);
    }
    if (dossier) {
      ASSERT_TRUE(QDir().rmdir(Fichier()));
      EXPECT_TRUE(ProfilsDansLeFichier({QStringLiteral("Ancien"), QStringLiteral("Confirmé")}));
    } else {
      TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
      EXPECT_FALSE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Confirmé")));
    }
    TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
    EXPECT_FALSE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Refusé")));
  }
}

// The file written over in place while the base runs (a copy copied over it: the same file, other
// bytes, of the same size or not): no peer gets those bytes as the base, no change is appended
// after them, and the base as committed is kept as a copy at the next quiet moment. Its rights
// changed (its change time moves, its bytes do not) change nothing: the next change is appended.
// So when the base was only read at its opening (no whole rewrite, no image of it sent since).
TEST_F(BaseDisparue, UneBaseReecriteSurPlaceNeSortNiNePrendDeChangement) {
  for (const bool relue : {false, true})
  for (const bool memeTaille : {true, false}) {
    SCOPED_TRACE(memeTaille ? "même taille" : "autre taille");
    SCOPED_TRACE(relue ? "base relue à l'ouverture" : "base réécrite en marche");
    for (const QFileInfo& f : QDir(FDossier.path()).entryInfoList(QDir::Files | QDir::Hidden))
      ASSERT_TRUE(QFile::remove(f.filePath()));
    QByteArray autre;
    if (relue) {
      TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
      ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Avant"), QStringLiteral("4600")), 0u);
    }
    {
      TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
      if (!relue) {
        ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Avant"), QStringLiteral("4600")), 0u);
        ASSERT_TRUE(g->GetNetBase()->Compacter());
      }
      ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Confirmé"), QStringLiteral("4601")), 0u);
      // Rights set again: the same bytes.
      ASSERT_EQ(::chmod(QFile::encodeName(Fichier()).constData(), 0600), 0);
      ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Après les droits"), QStringLiteral("4602")), 0u);
      QByteArray image;
      if (!relue) ASSERT_TRUE(g->LireImageFichier(image));
      const QStringList avant = TNetFichierParametresUtilisateurs::Generations(Fichier());
      // Another base over it, in place: a profile renamed in its bytes, the journal gone or kept.
      autre = Lire(Fichier());
      const qsizetype ou = autre.indexOf(QByteArray("Avant"));
      ASSERT_GE(ou, 0);
      autre.replace(ou, 5, QByteArray("Autre"));
      if (!memeTaille) autre.truncate(g->GetNetBase()->GetFichier()->DebutJournal());
      {
        QFile f(Fichier());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_EQ(f.write(autre), autre.size());
        ASSERT_TRUE(f.resize(autre.size()));
      }
      EXPECT_FALSE(g->LireImageFichier(image));
      EXPECT_ANY_THROW(CreerProfil(g->GetBaseXi(), QStringLiteral("Refusé"), QStringLiteral("4603")));
      EXPECT_EQ(Lire(Fichier()), autre);
      ASSERT_TRUE(Attendre([&] { return TNetFichierParametresUtilisateurs::Generations(Fichier()).size() > avant.size(); }));
      EXPECT_TRUE(Journalise(QStringLiteral("la base validée jusque-là est gardée dans la copie ") +
                             TNetFichierParametresUtilisateurs::Generations(Fichier()).value(0)));
    }
    // The file put there stays, the stop too leaves it; the kept copy holds every confirmed change.
    EXPECT_EQ(Lire(Fichier()), autre);
    const QString copie = TNetFichierParametresUtilisateurs::Generations(Fichier()).value(0);
    ASSERT_TRUE(QFile::remove(Fichier()));
    ASSERT_TRUE(QFile::copy(copie, Fichier()));
    EXPECT_TRUE(ProfilsDansLeFichier({QStringLiteral("Avant"), QStringLiteral("Confirmé"), QStringLiteral("Après les droits")}));
    TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
    EXPECT_FALSE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Refusé")));
  }
}

// Deleted or moved while a transaction is open (a batch of an import or of a deletion, a nested
// loop of the window): its commit writes the base anew at the name with its own changes, and the
// changes after it go to the new file's journal. So does a change outside any transaction made
// right after the deletion, before the loop turns.
TEST_F(BaseDisparue, LeCommitQuiTrouveLeFichierPartiLeReecrit) {
  for (const bool lot : {true, false}) {
    SCOPED_TRACE(lot ? "lot ouvert" : "hors transaction");
    for (const QFileInfo& f : QDir(FDossier.path()).entryInfoList(QDir::Files | QDir::Hidden))
      ASSERT_TRUE(QFile::remove(f.filePath()));
    Messages().clear();
    FEvenements.clear();
    {
      TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
      ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Avant"), QStringLiteral("4600")), 0u);
      if (lot) {
        TLotTransactions l(g->GetBaseXi(), 1000, std::chrono::hours(1));
        l.Element([&] { CreerProfil(g->GetBaseXi(), QStringLiteral("Lot 1"), QStringLiteral("4601")); });
        Enlever(true);
        l.Element([&] { CreerProfil(g->GetBaseXi(), QStringLiteral("Lot 2"), QStringLiteral("4602")); });
        l.Valider();
      } else {
        Enlever(false);
        ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Lot 1"), QStringLiteral("4601")), 0u);
        ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Lot 2"), QStringLiteral("4602")), 0u);
      }
      ASSERT_TRUE(QFileInfo::exists(Fichier()));
      EXPECT_EQ(Mode(Fichier()) & 07777, mode_t(0600));
      ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Ensuite"), QStringLiteral("4603")), 0u);
      EXPECT_GT(g->GetNetBase()->GetFichier()->OctetsJournal(), 0);
      // A kill -9 now: what is on the disk.
      const QByteArray disque = Lire(Fichier());
      g = nullptr;
      Ecrire(Fichier(), disque);
    }
    EXPECT_TRUE(ProfilsDansLeFichier({QStringLiteral("Avant"), QStringLiteral("Lot 1"), QStringLiteral("Lot 2"),
                                      QStringLiteral("Ensuite")}));
    EXPECT_EQ(FoisDit(), 1);
  }
}

// Deleted, and the disk full: the base cannot be written back. Whether the quiet moment or a change
// finds it, that is a failing disk: the program's stop is asked with the reason, the change is
// refused and undone, every later change is refused (the disk back too), the file is not handed to
// a peer, and the stop writes nothing.
TEST_F(BaseDisparue, UneReecritureImpossibleArreteLesEcritures) {
  for (const bool auRepos : {true, false}) {
    SCOPED_TRACE(auRepos ? "au repos" : "au changement");
    for (const QFileInfo& f : QDir(FDossier.path()).entryInfoList(QDir::Files | QDir::Hidden))
      ASSERT_TRUE(QFile::remove(f.filePath()));
    QStringList arrets;
    DefinirArretStockage([&](const QString& ARaison) { arrets << ARaison; });
    {
      TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
      ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Avant"), QStringLiteral("4600")), 0u);
      TDisquePleinEssai disque;
      disque.Remplir();
      Enlever(false);
      if (auRepos) ASSERT_TRUE(Attendre([&] { return !arrets.isEmpty(); }));
      EXPECT_ANY_THROW(CreerProfil(g->GetBaseXi(), QStringLiteral("Refusé"), QStringLiteral("4601")));
      EXPECT_FALSE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Refusé")));
      // Asked by the base, and by the commit it refused (the program stops once).
      ASSERT_FALSE(arrets.isEmpty());
      EXPECT_TRUE(arrets[0].contains(QStringLiteral("n'a pas pu être réécrite à sa place"))) << arrets[0].toStdString();
      EXPECT_FALSE(g->GetNetBase()->RaisonArretEcritures().isEmpty());
      QByteArray image;
      EXPECT_FALSE(g->LireImageFichier(image));
      EXPECT_TRUE(image.isEmpty());
      disque.Vider();
      EXPECT_ANY_THROW(CreerProfil(g->GetBaseXi(), QStringLiteral("Après"), QStringLiteral("4602")));
      EXPECT_FALSE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Après")));
      EXPECT_FALSE(QFileInfo::exists(Fichier()));
    }
    // The stop wrote nothing at the name.
    EXPECT_FALSE(QFileInfo::exists(Fichier()));
    DefinirArretStockage(nullptr);
  }
}

// ---- the start without a base where one was written

// The base (and every copy) gone where a base was written before: the start makes no default base
// (its super user would have no password) and says why, which copies it saw, and how to start anew
// on purpose; done, a new base is made. The very first start, and the empty file an interrupted
// first start leaves, make the default base; so does a default base never changed, which held
// nothing. A mark that is not as the program writes it (a link, a file others may change, as a
// backup put back with other rights leaves it) still stops the start: ignored, it would let a
// super user without a password be served.
TEST_F(BaseDisparue, SansBaseNiCopieLaOuUneBaseAEteEcriteLeDemarrageRefuse) {
  const QString marque = TNetFichierParametresUtilisateurs::NomMarqueBase(Fichier());
  const struct {
    const char* Cas;
    std::function<void()> Preparer;
    bool Refuse;
  } cas[] = {
      {"premier démarrage", [] {}, false},
      {"fichier vide d'un premier démarrage interrompu", [this] { Ecrire(Fichier(), QByteArray()); }, false},
      {"base par défaut jamais changée, supprimée",
       [this] {
         { Ouvert(); }
         ASSERT_TRUE(QFile::remove(Fichier()));
       },
       false},
      {"base écrite, supprimée avec ses copies",
       [this] {
         ASSERT_NO_FATAL_FAILURE(BaseEcrite());
         ASSERT_NO_FATAL_FAILURE(SansCopies());
         ASSERT_TRUE(QFile::remove(Fichier()));
       },
       true},
      {"base écrite, vide, copies illisibles",
       [this] {
         ASSERT_NO_FATAL_FAILURE(BaseEcrite());
         for (const QString& c : QDir(FDossier.path()).entryList({QStringLiteral("*.bak")}, QDir::Files))
           Ecrire(Chemin(c), QByteArray("abîmée"));
         Ecrire(Fichier(), QByteArray());
       },
       true},
      {"marque qui n'est pas au programme (un lien), base et copies supprimées",
       [this, marque] {
         ASSERT_NO_FATAL_FAILURE(BaseEcrite());
         ASSERT_NO_FATAL_FAILURE(SansCopies());
         ASSERT_TRUE(QFile::remove(Fichier()));
         ASSERT_TRUE(QFile::rename(marque, Chemin(QStringLiteral("ailleurs"))));
         ASSERT_EQ(::symlink("ailleurs", QFile::encodeName(marque).constData()), 0);
       },
       true},
      {"base écrite, supprimée avec ses copies, un lien sans cible à sa place",
       [this] {
         ASSERT_NO_FATAL_FAILURE(BaseEcrite());
         ASSERT_NO_FATAL_FAILURE(SansCopies());
         ASSERT_TRUE(QFile::remove(Fichier()));
         // A link to a backup whose disk is not mounted.
         ASSERT_EQ(::symlink("sauvegarde-absente/base", QFile::encodeName(Fichier()).constData()), 0);
       },
       true},
      {"base écrite, ses copies là, un lien sans cible à sa place",
       [this] {
         ASSERT_NO_FATAL_FAILURE(BaseEcrite());
         ASSERT_TRUE(QFile::remove(Fichier()));
         ASSERT_EQ(::symlink("sauvegarde-absente/base", QFile::encodeName(Fichier()).constData()), 0);
       },
       true},
      {"marque que d'autres peuvent modifier, sans base",
       [this, marque] {
         Ecrire(marque, QByteArray("x"));
         ASSERT_EQ(::chmod(QFile::encodeName(marque).constData(), 0660), 0);
       },
       true},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Cas);
    for (const QFileInfo& f : QDir(FDossier.path()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
      ASSERT_TRUE(QFile::remove(f.filePath()));
    c.Preparer();
    Messages().clear();
    FEvenements.clear();
    const QByteArray avant = Lire(Fichier());
    const bool existait = QFileInfo::exists(Fichier());
    {
      TRef<IGestionNetBaseUtilisateurs> g = NouveauGestionnaire();
      g->Instancier();
      EXPECT_EQ(g->Ouvrir(true), !c.Refuse);
      if (!c.Refuse) {
        EXPECT_FALSE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Du site")));
        continue;
      }
    }
    // Refused: nothing made or changed, and said with the way to start anew.
    EXPECT_EQ(QFileInfo::exists(Fichier()), existait);
    EXPECT_EQ(Lire(Fichier()), avant);
    // A link at the base's name is neither followed nor replaced, and said as such.
    if (QFileInfo(Fichier()).isSymLink()) {
      EXPECT_TRUE(Journalise(Fichier() + QStringLiteral(" est un lien symbolique : base utilisateurs refusée")));
      EXPECT_FALSE(QFileInfo::exists(Chemin(QStringLiteral("sauvegarde-absente"))));
      // The link taken away: the base comes back from its copy, or, none left, the start refuses.
      ASSERT_TRUE(QFile::remove(Fichier()));
      const bool copies = !TNetFichierParametresUtilisateurs::Generations(Fichier()).isEmpty();
      TRef<IGestionNetBaseUtilisateurs> g = NouveauGestionnaire();
      g->Instancier();
      EXPECT_EQ(g->Ouvrir(true), copies);
      if (copies) {
        EXPECT_TRUE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Du site")));
        continue;
      }
    } else {
      EXPECT_TRUE(Journalise(QStringLiteral("alors qu'une base a déjà été écrite dans ce dossier (sa marque ") + marque));
      EXPECT_TRUE(Journalise(QStringLiteral("pour repartir exprès d'une base neuve, supprimez le fichier ") + marque));
    }
    // Followed: a new base.
    ASSERT_TRUE(QFile::remove(marque));
    TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
    EXPECT_FALSE(ProfilExiste(g->GetBaseXi(), QStringLiteral("Du site")));
  }
}

// The mark taken away while the base runs (a folder cleaned by hand, a tool that removes old files):
// put back at the next quiet moment, so that the base and its copies gone later still stop the start.
TEST_F(BaseDisparue, LaMarqueEnleveeEnMarcheEstRemise) {
  const QString marque = TNetFichierParametresUtilisateurs::NomMarqueBase(Fichier());
  {
    TRef<IGestionNetBaseUtilisateurs> g = Ouvert();
    ASSERT_NE(CreerProfil(g->GetBaseXi(), QStringLiteral("Du site"), QStringLiteral("4600")), 0u);
    ASSERT_TRUE(QFileInfo::exists(marque));
    ASSERT_TRUE(QFile::remove(marque));
    ASSERT_TRUE(Attendre([&] { return QFileInfo::exists(marque); }));
    EXPECT_EQ(Mode(marque) & 07777, mode_t(0600));
    // Taken away again while the disk is full: said once, then put back once there is room, no
    // change needed.
    {
      TDisquePleinEssai disque;
      disque.Remplir();
      const qsizetype messages = Messages().size();
      ASSERT_TRUE(QFile::remove(marque));
      ASSERT_TRUE(Attendre([&] { return Messages().size() > messages; }));
      EXPECT_FALSE(QFileInfo::exists(marque));
    }
    ASSERT_TRUE(Attendre([&] { return QFileInfo::exists(marque); }));
  }
  for (const QString& c : QDir(FDossier.path()).entryList({QStringLiteral("*.bak")}, QDir::Files))
    ASSERT_TRUE(QFile::remove(Chemin(c)));
  ASSERT_TRUE(QFile::remove(Fichier()));
  TRef<IGestionNetBaseUtilisateurs> g = NouveauGestionnaire();
  g->Instancier();
  EXPECT_FALSE(g->Ouvrir(true));
  EXPECT_FALSE(QFileInfo::exists(Fichier()));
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
