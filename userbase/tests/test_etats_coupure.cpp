// What a power cut may leave of the user base. The file system calls of a run (the data folder
// made, the first creation of the base, a transaction of several articles, a compaction, a
// transaction of several articles after it, a transaction of one) are recorded, then every state a
// power cut may leave at each point of the run is rebuilt in a folder of its own and opened by the
// controller's manager: what was synced stays; an unsynced write may be dropped, kept, or kept in
// part, sector by sector (512 bytes) in any order; a rename or a new folder stays only once its
// folder was synced (or, before that, in the order made). The base must open with every
// transaction confirmed before the cut, and the one in flight whole or absent.

#include "aide_gestionnaire_utilisateurs.h"
#include "fichier_utilisateurs.h"
#include "flux_fichier.h"
#include "transaction_base.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int TailleSecteur = 512;

// One recorded call that changed what a power cut may leave.
struct TAppel {
  enum TGenre { Ecriture, SyncFichier, SyncDossier, Renommage, NouveauDossier } Genre = Ecriture;
  ino_t Ino = 0;         // the file written or synced, the entry renamed or made, the folder synced
  off_t Position = 0;    // Ecriture
  QByteArray Octets;     // Ecriture
  QString Chemin;        // Renommage, NouveauDossier: the entry's new path
  ino_t Dossier = 0;     // Renommage, NouveauDossier: the folder it is in
};

std::vector<TAppel>& Appels() {
  static std::vector<TAppel> appels;
  return appels;
}

ino_t InoDe(int ADescripteur) {
  struct stat e {};
  return ::fstat(ADescripteur, &e) == 0 ? e.st_ino : 0;
}
ino_t InoChemin(const QString& AChemin) {
  struct stat e {};
  return ::stat(QFile::encodeName(AChemin).constData(), &e) == 0 ? e.st_ino : 0;
}

ssize_t EcrireEnregistre(int ADescripteur, const void* ABuffer, size_t ANombre, off_t APosition) {
  const ssize_t r = ::pwrite(ADescripteur, ABuffer, ANombre, APosition);
  if (r > 0) {
    TAppel a;
    a.Genre = TAppel::Ecriture;
    a.Ino = InoDe(ADescripteur);
    a.Position = APosition;
    a.Octets = QByteArray(static_cast<const char*>(ABuffer), qsizetype(r));
    Appels().push_back(a);
  }
  return r;
}
int SynchroniserEnregistre(int ADescripteur) {
  struct stat e {};
  if (::fstat(ADescripteur, &e) != 0) return -1;
  const bool dossier = S_ISDIR(e.st_mode);
  const int r = dossier ? ::fsync(ADescripteur) : ::fdatasync(ADescripteur);
  if (r == 0) {
    TAppel a;
    a.Genre = dossier ? TAppel::SyncDossier : TAppel::SyncFichier;
    a.Ino = e.st_ino;
    Appels().push_back(a);
  }
  return r;
}
int RenommerEnregistre(const char* ASource, const char* ADestination) {
  const ino_t ino = InoChemin(QFile::decodeName(ASource));
  const int r = ::rename(ASource, ADestination);
  if (r == 0) {
    TAppel a;
    a.Genre = TAppel::Renommage;
    a.Ino = ino;
    a.Chemin = QFileInfo(QFile::decodeName(ADestination)).absoluteFilePath();
    a.Dossier = InoChemin(QFileInfo(a.Chemin).absolutePath());
    Appels().push_back(a);
  }
  return r;
}
int CreerDossierEnregistre(const char* AChemin, mode_t AMode) {
  const int r = ::mkdir(AChemin, AMode);
  if (r == 0) {
    TAppel a;
    a.Genre = TAppel::NouveauDossier;
    a.Chemin = QFileInfo(QFile::decodeName(AChemin)).absoluteFilePath();
    a.Ino = InoChemin(a.Chemin);
    a.Dossier = InoChemin(QFileInfo(a.Chemin).absolutePath());
    Appels().push_back(a);
  }
  return r;
}
const TAppelsSystemeFichier AppelsEnregistres{&EcrireEnregistre, &SynchroniserEnregistre, &RenommerEnregistre,
                                              &CreerDossierEnregistre};

// The content of a file: what its writes make of it.
void Appliquer(QByteArray& AContenu, off_t APosition, const QByteArray& AOctets) {
  const qsizetype fin = qsizetype(APosition) + AOctets.size();
  if (AContenu.size() < fin) AContenu.append(QByteArray(fin - AContenu.size(), '\0'));
  std::copy(AOctets.begin(), AOctets.end(), AContenu.begin() + qsizetype(APosition));
}

// The contents the file ADurable may have after a cut, its unsynced writes AEnAttente being lost,
// kept, or kept sector by sector: each sector alone missing, each alone kept, and the prefixes.
std::vector<QByteArray> ContenusPossibles(const QByteArray& ADurable, const std::vector<const TAppel*>& AEnAttente) {
  QByteArray tout = ADurable;
  std::set<qsizetype> secteurs;
  for (const TAppel* a : AEnAttente) {
    Appliquer(tout, a->Position, a->Octets);
    for (qsizetype s = qsizetype(a->Position) / TailleSecteur; s * TailleSecteur < qsizetype(a->Position) + a->Octets.size(); ++s)
      secteurs.insert(s);
  }
  if (secteurs.empty()) return {ADurable};
  const std::vector<qsizetype> liste(secteurs.begin(), secteurs.end());
  // The file with the given sectors of the writes on the disk, the others as they were (zeros past
  // the former end, up to the last sector that came).
  const auto avec = [&](const std::set<qsizetype>& AGardes) {
    QByteArray r = ADurable;
    for (qsizetype s : AGardes) {
      const qsizetype debut = s * TailleSecteur;
      const qsizetype fin = std::min<qsizetype>(debut + TailleSecteur, tout.size());
      if (debut < fin) Appliquer(r, off_t(debut), tout.mid(debut, fin - debut));
    }
    return r;
  };
  std::vector<QByteArray> r{ADurable, tout};
  for (std::size_t i = 0; i < liste.size(); ++i) {
    std::set<qsizetype> sauf(liste.begin(), liste.end());
    sauf.erase(liste[i]);
    r.push_back(avec(sauf));
    r.push_back(avec({liste[i]}));
    r.push_back(avec(std::set<qsizetype>(liste.begin(), liste.begin() + std::ptrdiff_t(i))));
  }
  return r;
}

// A state of the folders after a cut: which folders exist, which file each name leads to.
struct TArborescence {
  QSet<QString> Dossiers;
  QMap<QString, ino_t> Fichiers;
  QMap<ino_t, QString> NomsDossiers;

  void Appliquer(const TAppel& A) {
    if (A.Genre == TAppel::NouveauDossier) {
      Dossiers.insert(A.Chemin);
      NomsDossiers.insert(A.Ino, A.Chemin);
      return;
    }
    // A rename: the name now leads to the file, whatever other name it had goes.
    for (auto i = Fichiers.begin(); i != Fichiers.end();)
      i = i.value() == A.Ino ? Fichiers.erase(i) : std::next(i);
    Fichiers.insert(A.Chemin, A.Ino);
  }
};

// What a cut after the first AK calls of a run leaves, from a start where ADepart's files hold
// AContenus (all of it on the disk): the synced part, and what still waits for a sync.
struct TEtatCoupure {
  TArborescence Durable;
  std::map<ino_t, QByteArray> Contenus;
  std::map<ino_t, std::vector<const TAppel*>> EcrituresEnAttente;
  std::vector<const TAppel*> EntreesEnAttente;
};
TEtatCoupure EtatApres(const std::vector<TAppel>& AAppels, std::size_t AK, const TArborescence& ADepart,
                       const std::map<ino_t, QByteArray>& AContenus) {
  TEtatCoupure r{ADepart, AContenus, {}, {}};
  for (std::size_t i = 0; i < AK; ++i) {
    const TAppel& a = AAppels[i];
    switch (a.Genre) {
      case TAppel::Ecriture:
        r.EcrituresEnAttente[a.Ino].push_back(&a);
        break;
      case TAppel::SyncFichier:
        for (const TAppel* e : r.EcrituresEnAttente[a.Ino]) Appliquer(r.Contenus[a.Ino], e->Position, e->Octets);
        r.EcrituresEnAttente[a.Ino].clear();
        break;
      case TAppel::SyncDossier:
        for (auto e = r.EntreesEnAttente.begin(); e != r.EntreesEnAttente.end();)
          if ((*e)->Dossier == a.Ino) {
            r.Durable.Appliquer(**e);
            e = r.EntreesEnAttente.erase(e);
          } else {
            ++e;
          }
        break;
      case TAppel::Renommage:
      case TAppel::NouveauDossier:
        r.EntreesEnAttente.push_back(&a);
        break;
    }
  }
  return r;
}

// A data folder of its own for one state: "<AEtat>/orbalis" (empty when it cannot be made).
QString DossierEtat(const QTemporaryDir& AEtat) {
  const QString dossier = AEtat.path() + QStringLiteral("/orbalis");
  return AEtat.isValid() && QDir().mkpath(dossier) ? dossier : QString();
}

// The users the test follows, by login, with their first names.
using TUtilisateurs = QMap<QString, QString>;
const QStringList LoginsSuivis{QStringLiteral("ADA"), QStringLiteral("BOB"), QStringLiteral("CLEO"),
                               QStringLiteral("DORA"), QStringLiteral("EVE")};

class EtatsCoupure : public EnvironnementBaseUtilisateurs {
 protected:
  void SetUp() override {
    EnvironnementBaseUtilisateurs::SetUp();
    FControleur = Creer<TInstanciateurBaseUTIObControleur>();
  }
  void TearDown() override {
    DefinirAppelsSystemeFichier(nullptr);
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionNetBaseUtilisateurs::IID);
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionBaseUtilisateurs::IID);
    FControleur = nullptr;
    EnvironnementBaseUtilisateurs::TearDown();
  }

  // The controller's manager over the data folder ADossier, opened.
  TRef<IGestionNetBaseUtilisateurs> Ouvrir(const QString& ADossier, bool AEnregistrer, bool* AOuvert) {
    qputenv("ORB_DOSSIER_DONNEES", QFile::encodeName(ADossier));
    TRef<IGestionNetBaseUtilisateurs> g(
        Creer<TGestionBaseUtilisateurs>(FControleur.get(), QStringLiteral("ZevUdaOb2012.profils"), nullptr));
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionNetBaseUtilisateurs::IID);
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionBaseUtilisateurs::IID);
    TSingletonDictionnaireExtensions::AjouterExtension({IGestionBaseUtilisateurs::IID, IGestionNetBaseUtilisateurs::IID},
                                                       TRef<IInterface>(g.get()));
    g->Instancier();
    *AOuvert = g->Ouvrir(AEnregistrer);
    return g;
  }

  static TUtilisateurs Suivis(TBaseXiUtilisateurs* ABase) {
    TUtilisateurs r;
    TXiUtilisateur* t = ABase->GetTableUtilisateur();
    for (const QString& login : LoginsSuivis)
      if (const uint32_t n = t->RechercherParLogin(QStringView(login))) {
        TypeUtilisateur u;
        t->Lire(n, &u);
        r.insert(login, u.Prenom);
      }
    return r;
  }

  static uint32_t Creer1(TBaseXiUtilisateurs* ABase, const QString& ALogin, const QString& APrenom) {
    TXiUtilisateur* t = ABase->GetTableUtilisateur();
    TypeUtilisateur u;
    t->RemplirParDefaut(&u);
    u.LoginUtilisateur.SetValeur(ALogin);
    u.Nom = ALogin.toLower();
    u.Prenom = APrenom;
    return t->Creer(&u);
  }

  TRef<TInstanciateurBaseUTIObControleur> FControleur;
};

TEST_F(EtatsCoupure, ChaqueEtatLaisseOuvreLaBaseAvecLesTransactionsConfirmees) {
  const QString racine = QDir(FDossier.path()).absolutePath();
  const QString donnees = racine + QStringLiteral("/donnees/orbalis");
  const QString base = donnees + QStringLiteral("/ZevUdaOb2012.profils");

  // The run, each step with the calls it made and the users it leaves.
  struct TEtape {
    std::size_t Debut, Fin;
    TUtilisateurs Apres;
  };
  std::vector<TEtape> etapes;
  Appels().clear();
  DefinirAppelsSystemeFichier(&AppelsEnregistres);
  TRef<IGestionNetBaseUtilisateurs> g;
  {
    // 1. The data folder made, and the first creation of the base.
    const std::size_t debut = Appels().size();
    ASSERT_TRUE(CreerDossiersSynchronises(donnees, 0700));
    bool ouvert = false;
    g = Ouvrir(donnees, true, &ouvert);
    ASSERT_TRUE(ouvert);
    etapes.push_back({debut, Appels().size(), {}});
  }
  TBaseXiUtilisateurs* b = g->GetBaseXi();
  TUtilisateurs attendus;
  {
    // 2. Three users in one transaction.
    const std::size_t debut = Appels().size();
    TRef<ITransactionBase> t;
    b->CreerTransaction(false, t);
    for (const QString& login : LoginsSuivis.mid(0, 3)) {
      ASSERT_NE(Creer1(b, login, QStringLiteral("un")), 0u);
      attendus.insert(login, QStringLiteral("un"));
    }
    t->Valider();
    etapes.push_back({debut, Appels().size(), attendus});
  }
  {
    // 3. A compaction.
    const std::size_t debut = Appels().size();
    ASSERT_TRUE(g->GetNetBase()->Compacter());
    etapes.push_back({debut, Appels().size(), attendus});
  }
  {
    // 4. The first transaction after it: three users changed, one created.
    const std::size_t debut = Appels().size();
    TRef<ITransactionBase> t;
    b->CreerTransaction(false, t);
    TXiUtilisateur* table = b->GetTableUtilisateur();
    for (const QString& login : LoginsSuivis.mid(0, 3)) {
      const uint32_t n = table->RechercherParLogin(QStringView(login));
      TypeUtilisateur u;
      table->Lire(n, &u);
      u.Prenom = QStringLiteral("deux");
      table->Modifier(n, &u);
      attendus.insert(login, QStringLiteral("deux"));
    }
    ASSERT_NE(Creer1(b, LoginsSuivis[3], QStringLiteral("deux")), 0u);
    attendus.insert(LoginsSuivis[3], QStringLiteral("deux"));
    t->Valider();
    etapes.push_back({debut, Appels().size(), attendus});
  }
  {
    // 5. One user alone.
    const std::size_t debut = Appels().size();
    ASSERT_NE(Creer1(b, LoginsSuivis[4], QStringLiteral("trois")), 0u);
    attendus.insert(LoginsSuivis[4], QStringLiteral("trois"));
    etapes.push_back({debut, Appels().size(), attendus});
  }
  DefinirAppelsSystemeFichier(nullptr);
  const std::vector<TAppel> appels = Appels();
  ASSERT_GT(appels.size(), 10u);
  // The run's own base, as a check of the check.
  ASSERT_EQ(Suivis(b), attendus);
  g = nullptr;

  // Every state, each content tried once.
  QSet<QByteArray> essayes;
  int etats = 0;
  for (std::size_t k = 0; k <= appels.size(); ++k) {
    // What was done before the cut: the synced part, and what waits for a sync.
    TArborescence depart;
    depart.Dossiers.insert(racine);
    TEtatCoupure e = EtatApres(appels, k, depart, {});
    const TArborescence& durable = e.Durable;
    std::map<ino_t, QByteArray>& contenus = e.Contenus;
    std::map<ino_t, std::vector<const TAppel*>>& ecrituresEnAttente = e.EcrituresEnAttente;
    const std::vector<const TAppel*>& entreesEnAttente = e.EntreesEnAttente;
    // The steps confirmed before the cut, and the one in flight.
    std::size_t confirmees = 0;
    while (confirmees < etapes.size() && etapes[confirmees].Fin <= k) ++confirmees;
    const bool enCours = confirmees < etapes.size() && etapes[confirmees].Debut < k;
    SCOPED_TRACE(testing::Message() << "coupure après " << k << " appels, " << confirmees << " étapes confirmées");

    for (std::size_t entrees = 0; entrees <= entreesEnAttente.size(); ++entrees) {
      TArborescence arbre = durable;
      for (std::size_t i = 0; i < entrees; ++i) arbre.Appliquer(*entreesEnAttente[i]);
      // The base exists when its folder and its name do.
      const bool dossiers = arbre.Dossiers.contains(racine + QStringLiteral("/donnees")) && arbre.Dossiers.contains(donnees);
      std::optional<ino_t> ino;
      if (dossiers && arbre.Fichiers.contains(base)) ino = arbre.Fichiers.value(base);
      // Once its creation is confirmed the base must be there.
      if (confirmees >= 1) {
        ASSERT_TRUE(ino.has_value()) << "base perdue après sa création";
      }
      const std::vector<QByteArray> possibles =
          ino ? ContenusPossibles(contenus[*ino], ecrituresEnAttente[*ino]) : std::vector<QByteArray>{QByteArray()};
      for (const QByteArray& contenu : possibles) {
        QByteArray cle = QByteArray::number(confirmees) + (enCours ? "+" : "=") + (ino ? "f" : "-") +
                         QCryptographicHash::hash(contenu, QCryptographicHash::Sha1);
        if (essayes.contains(cle)) continue;
        essayes.insert(cle);
        ++etats;
        QTemporaryDir etat;
        const QString dossier = DossierEtat(etat);
        ASSERT_FALSE(dossier.isEmpty());
        if (ino) Ecrire(dossier + QStringLiteral("/ZevUdaOb2012.profils"), contenu);
        bool ouvert = false;
        TRef<IGestionNetBaseUtilisateurs> relue = Ouvrir(dossier, false, &ouvert);
        ASSERT_TRUE(ouvert) << "la base ne s'ouvre pas (" << contenu.size() << " octets)";
        const TUtilisateurs lus = Suivis(relue->GetBaseXi());
        const TUtilisateurs avant = confirmees == 0 ? TUtilisateurs() : etapes[confirmees - 1].Apres;
        const bool admis = lus == avant || (enCours && lus == etapes[confirmees].Apres);
        ASSERT_TRUE(admis) << "utilisateurs lus : " << QStringList(lus.keys()).join(u',').toStdString() << " / "
                           << QStringList(lus.values()).join(u',').toStdString();
        relue->Fermer();
      }
    }
  }
  // Enough states to mean something, few enough for every run.
  EXPECT_GT(etats, 30);
  RecordProperty("etats", etats);
}

// A base found empty at start is restored from its newest kept copy. Every state a power cut may
// leave during that restore (and the start's save after it) opens with the copy's users: never the
// default base, which would come with an empty supervisor password.
TEST_F(EtatsCoupure, ChaqueEtatDUneRepriseOuvreLaCopie) {
  const QString donnees = QDir(FDossier.path()).absolutePath() + QStringLiteral("/orbalis");
  const QString base = donnees + QStringLiteral("/ZevUdaOb2012.profils");
  ASSERT_TRUE(QDir().mkpath(donnees));
  TUtilisateurs attendus;
  {
    // A base with users, compacted: the file before the compaction is kept as a generation.
    bool ouvert = false;
    TRef<IGestionNetBaseUtilisateurs> g = Ouvrir(donnees, true, &ouvert);
    ASSERT_TRUE(ouvert);
    for (const QString& login : LoginsSuivis.mid(0, 3)) {
      ASSERT_NE(Creer1(g->GetBaseXi(), login, QStringLiteral("un")), 0u);
      attendus.insert(login, QStringLiteral("un"));
    }
    ASSERT_TRUE(g->GetNetBase()->Compacter());
    g->Fermer();
  }
  ASSERT_FALSE(TNetFichierParametresUtilisateurs::Generations(base).isEmpty());
  // The disk filled up: the base is left with nothing in it.
  Ecrire(base, QByteArray());

  // What the folder holds before the start, all of it on the disk.
  QMap<QString, ino_t> initiaux;
  std::map<ino_t, QByteArray> contenusInitiaux;
  for (const QString& nom : QDir(donnees).entryList(QDir::Files | QDir::Hidden)) {
    const QString chemin = donnees + QLatin1Char('/') + nom;
    initiaux.insert(chemin, InoChemin(chemin));
    contenusInitiaux[InoChemin(chemin)] = Lire(chemin);
  }

  // The start, recorded.
  Appels().clear();
  DefinirAppelsSystemeFichier(&AppelsEnregistres);
  {
    bool ouvert = false;
    TRef<IGestionNetBaseUtilisateurs> g = Ouvrir(donnees, true, &ouvert);
    DefinirAppelsSystemeFichier(nullptr);
    ASSERT_TRUE(ouvert);
    ASSERT_EQ(Suivis(g->GetBaseXi()), attendus);
    g->Fermer();
  }
  const std::vector<TAppel> appels = Appels();
  ASSERT_GT(appels.size(), 3u);

  QSet<QByteArray> essayes;
  int etats = 0;
  for (std::size_t k = 0; k <= appels.size(); ++k) {
    TArborescence depart;
    depart.Fichiers = initiaux;
    TEtatCoupure e = EtatApres(appels, k, depart, contenusInitiaux);
    std::map<ino_t, QByteArray>& contenus = e.Contenus;
    SCOPED_TRACE(testing::Message() << "coupure après " << k << " appels sur " << appels.size());
    for (std::size_t entrees = 0; entrees <= e.EntreesEnAttente.size(); ++entrees) {
      TArborescence arbre = e.Durable;
      for (std::size_t i = 0; i < entrees; ++i) arbre.Appliquer(*e.EntreesEnAttente[i]);
      // The files of the folder, each with what is surely on the disk; the base with each content
      // its unsynced writes may leave.
      const std::optional<ino_t> inoBase =
          arbre.Fichiers.contains(base) ? std::optional<ino_t>(arbre.Fichiers.value(base)) : std::nullopt;
      const std::vector<QByteArray> possibles =
          inoBase ? ContenusPossibles(contenus[*inoBase], e.EcrituresEnAttente[*inoBase]) : std::vector<QByteArray>{{}};
      for (const QByteArray& contenu : possibles) {
        QByteArray cle = QByteArray::number(qulonglong(entrees)) + (inoBase ? "f" : "-") +
                         QCryptographicHash::hash(contenu, QCryptographicHash::Sha1);
        for (auto f = arbre.Fichiers.cbegin(); f != arbre.Fichiers.cend(); ++f)
          if (f.key() != base) cle += f.key().toUtf8() + QCryptographicHash::hash(contenus[f.value()], QCryptographicHash::Sha1);
        if (essayes.contains(cle)) continue;
        essayes.insert(cle);
        ++etats;
        QTemporaryDir etat;
        const QString dossier = DossierEtat(etat);
        ASSERT_FALSE(dossier.isEmpty());
        for (auto f = arbre.Fichiers.cbegin(); f != arbre.Fichiers.cend(); ++f) {
          if (QFileInfo(f.key()).absolutePath() != donnees) continue;
          Ecrire(dossier + QLatin1Char('/') + QFileInfo(f.key()).fileName(),
                 f.key() == base ? contenu : contenus[f.value()]);
        }
        bool ouvert = false;
        TRef<IGestionNetBaseUtilisateurs> relue = Ouvrir(dossier, false, &ouvert);
        ASSERT_TRUE(ouvert) << "la base ne s'ouvre pas (" << contenu.size() << " octets)";
        EXPECT_EQ(Suivis(relue->GetBaseXi()), attendus)
            << "fichiers : " << QDir(dossier).entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString();
        relue->Fermer();
      }
    }
  }
  EXPECT_GT(etats, 3);
  RecordProperty("etats", etats);
}

}  // namespace
