// The witness of a running import: made beside the base file when an import starts, told how far
// its batches went, removed at its end; left by a killed process, it is said at the next opening
// of the base (the journal and the notices of the start) with the lines kept, then removed.

#include "aide_gestionnaire_utilisateurs.h"
#include "appels_fichier_essai.h"
#include "avertissements_demarrage.h"
#include "temoin_import.h"
#include "transaction_base.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class TemoinImport : public EnvironnementAvertissementsBase {
 protected:
  void SetUp() override {
    EnvironnementAvertissementsBase::SetUp();
    FBase = Fichier();
    // The base the imports fill, made as at a first start.
    OuvrirBase();
    OublierAvertissementsDemarrage();
  }
  // The witness as a process killed in the middle of an import leaves it: the process does its
  // part, then ends without any clean-up.
  void Tue(const std::function<void(TTemoinImport&)>& APartie) {
    const pid_t enfant = ::fork();
    ASSERT_GE(enfant, 0);
    if (enfant == 0) {
      auto* temoin = new TTemoinImport();
      const bool commence = temoin->Commencer(FBase, QStringLiteral("/srv/import/élèves 2026.csv"));
      if (commence) APartie(*temoin);
      ::_exit(commence ? 0 : 3);
    }
    int statut = 0;
    ASSERT_EQ(::waitpid(enfant, &statut, 0), enfant);
    ASSERT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0);
    ASSERT_TRUE(QFileInfo::exists(TTemoinImport::NomTemoin(FBase)));
  }
  // The base opened as at the start: the notices it gave.
  QStringList OuvrirBase() {
    TRef<IGestionNetBaseUtilisateurs> g = NouveauGestionnaire();
    g->Instancier();
    EXPECT_TRUE(g->Ouvrir(true));
    const QStringList avertissements = AvertissementsDemarrage();
    g->Fermer();
    return avertissements;
  }

  QString FBase;
};

}  // namespace

TEST_F(TemoinImport, UnImportTueEstDitALOuvertureSuivanteAvecSesLignesGardees) {
  struct TCas {
    const char* Nom;
    std::function<void(TTemoinImport&)> Partie;
    QStringList Attendus;  // in the notice
    QStringList Absents;
  };
  const TCas cas[] = {
      {"deux lots écrits",
       [](TTemoinImport& t) {
         t.Avancer(0, QString(), 998, QStringLiteral("Ligne 1001"));
         t.Avancer(998, QStringLiteral("Ligne 1001"), 0, QString());
         t.Avancer(998, QStringLiteral("Ligne 1001"), 1990, QStringLiteral("Ligne 2001"));
         t.Avancer(1990, QStringLiteral("Ligne 2001"), 0, QString());
       },
       {"élèves 2026.csv", "1990 lignes importées, jusqu'à « Ligne 2001 »", "arrêt brutal"},
       {"en cours"}},
      {"tué pendant l'écriture d'un lot",
       [](TTemoinImport& t) {
         t.Avancer(0, QString(), 998, QStringLiteral("Ligne 1001"));
         t.Avancer(998, QStringLiteral("Ligne 1001"), 0, QString());
         t.Avancer(998, QStringLiteral("Ligne 1001"), 1990, QStringLiteral("Ligne 2001"));
       },
       {"998 lignes importées, jusqu'à « Ligne 1001 »", "jusqu'à « Ligne 2001 » (1990 lignes importées en tout",
        "en cours d'enregistrement"},
       {"aucune"}},
      {"tué avant son premier lot", [](TTemoinImport&) {}, {"aucune ligne n'a été importée", "élèves 2026.csv"}, {"en cours"}},
      // One line is said in the singular, two in the plural.
      {"un lot d'une ligne écrit, le suivant en cours",
       [](TTemoinImport& t) {
         t.Avancer(0, QString(), 1, QStringLiteral("Ligne 2"));
         t.Avancer(1, QStringLiteral("Ligne 2"), 0, QString());
         t.Avancer(1, QStringLiteral("Ligne 2"), 2, QStringLiteral("Ligne 3"));
       },
       {": 1 ligne importée, jusqu'à « Ligne 2 »", "jusqu'à « Ligne 3 » (2 lignes importées en tout"},
       {"1 lignes"}},
      {"tué pendant son premier lot d'une ligne",
       [](TTemoinImport& t) { t.Avancer(0, QString(), 1, QStringLiteral("Ligne 2")); },
       {"son premier lot, jusqu'à « Ligne 2 » (1 ligne importée), était en cours"},
       {"1 lignes"}},
      {"un lot d'une ligne écrit",
       [](TTemoinImport& t) {
         t.Avancer(0, QString(), 1, QStringLiteral("Ligne 2"));
         t.Avancer(1, QStringLiteral("Ligne 2"), 0, QString());
       },
       {": 1 ligne importée, jusqu'à « Ligne 2 » ; les lignes suivantes"},
       {"1 lignes", "en cours"}},
  };
  for (const TCas& c : cas) {
    SCOPED_TRACE(c.Nom);
    OublierAvertissementsDemarrage();
    Tue(c.Partie);
    const QStringList avertissements = OuvrirBase();
    ASSERT_EQ(avertissements.size(), 1) << avertissements.join(u'\n').toStdString();
    for (const QString& attendu : c.Attendus)
      EXPECT_TRUE(avertissements[0].contains(attendu)) << avertissements[0].toStdString();
    for (const QString& absent : c.Absents)
      EXPECT_FALSE(avertissements[0].contains(absent)) << avertissements[0].toStdString();
    // Said once: the witness is gone.
    EXPECT_FALSE(QFileInfo::exists(TTemoinImport::NomTemoin(FBase)));
    OublierAvertissementsDemarrage();
    EXPECT_TRUE(OuvrirBase().isEmpty());
  }
}

// An import killed after its batches, then the base deleted by mistake (or found empty): the start
// takes back a copy kept before the import, or makes the default base. What the witness says was
// kept is not in that base, and the start says so rather than the lines the lost base held.
TEST_F(TemoinImport, UnImportCoupeDontLaBaseAEteRepriseEstDitCommeTel) {
  const auto lots = [](TTemoinImport& t) {
    t.Avancer(0, QString(), 998, QStringLiteral("Ligne 1001"));
    t.Avancer(998, QStringLiteral("Ligne 1001"), 0, QString());
  };
  for (const bool avecCopie : {true, false}) {
    SCOPED_TRACE(avecCopie ? "reprise d'une copie" : "base par défaut");
    if (avecCopie) {
      // As the program keeps its copies: its own, readable by nobody else.
      ASSERT_TRUE(QFile::copy(FBase, FBase + QStringLiteral(".copie-20260110-080000-000.avant-import.bak")));
      ASSERT_TRUE(QFile::setPermissions(FBase + QStringLiteral(".copie-20260110-080000-000.avant-import.bak"),
                                        QFile::ReadOwner | QFile::WriteOwner));
    }
    Tue(lots);
    ASSERT_TRUE(QFile::remove(FBase));
    OublierAvertissementsDemarrage();
    const QStringList avertissements = OuvrirBase().filter(QStringLiteral("Import d'utilisateurs interrompu"));
    ASSERT_EQ(avertissements.size(), 1) << qPrintable(AvertissementsDemarrage().join(u'\n'));
    EXPECT_FALSE(avertissements[0].contains(QStringLiteral("998 lignes importées"))) << qPrintable(avertissements[0]);
    EXPECT_TRUE(avertissements[0].contains(QStringLiteral("élèves 2026.csv")));
    EXPECT_TRUE(avertissements[0].contains(QStringLiteral("n'a aucune des lignes qu'il avait importées"))) << qPrintable(avertissements[0]);
    EXPECT_FALSE(QFileInfo::exists(TTemoinImport::NomTemoin(FBase)));
    for (const QString& n : QDir(QFileInfo(FBase).absolutePath()).entryList({QStringLiteral("*.bak")}, QDir::Files))
      QFile::remove(QFileInfo(FBase).absolutePath() + QLatin1Char('/') + n);
  }
}

// The slot written last torn (a power cut in its write): the other one, older, is told.
TEST_F(TemoinImport, UnEmplacementDechireLaisseLAutre) {
  Tue([](TTemoinImport& t) {
    t.Avancer(0, QString(), 500, QStringLiteral("Ligne 501"));
    t.Avancer(500, QStringLiteral("Ligne 501"), 0, QString());
  });
  const QString nom = TTemoinImport::NomTemoin(FBase);
  QByteArray o = Lire(nom);
  // Three writes (the start, then two): the last went to the second slot (sequence 3).
  ASSERT_GT(o.size(), 1536);
  o[1024 + 20] = char(o[1024 + 20] ^ 0x40);
  Ecrire(nom, o);
  const QStringList avertissements = OuvrirBase();
  ASSERT_EQ(avertissements.size(), 1);
  EXPECT_TRUE(avertissements[0].contains(QStringLiteral("son premier lot, jusqu'à « Ligne 501 » (500 lignes importées), était en cours")))
      << avertissements[0].toStdString();
}

// An import that ends, however it ends, leaves nothing to say; a file under the witness's name that
// is not the program's own is neither read nor removed.
TEST_F(TemoinImport, UnImportTermineNeLaisseRienEtUnFichierDAutruiResteEnPlace) {
  {
    TTemoinImport t;
    ASSERT_TRUE(t.Commencer(FBase, QStringLiteral("a.csv")));
    t.Avancer(3, QStringLiteral("Ligne 4"), 0, QString());
    struct stat infos {};
    ASSERT_EQ(::stat(QFile::encodeName(TTemoinImport::NomTemoin(FBase)).constData(), &infos), 0);
    EXPECT_EQ(infos.st_mode & 0777, 0600u);
    t.Terminer();
    EXPECT_FALSE(QFileInfo::exists(TTemoinImport::NomTemoin(FBase)));
  }
  {
    TTemoinImport t;
    ASSERT_TRUE(t.Commencer(FBase, QStringLiteral("b.csv")));
  }
  EXPECT_FALSE(QFileInfo::exists(TTemoinImport::NomTemoin(FBase)));
  EXPECT_TRUE(OuvrirBase().isEmpty());
  // A link under the name: not followed, not removed; an import then goes without a witness, and
  // is told why and what mends it.
  ASSERT_EQ(::symlink("/etc/passwd", QFile::encodeName(TTemoinImport::NomTemoin(FBase)).constData()), 0);
  EXPECT_TRUE(SignalerImportCoupe(FBase).isEmpty());
  EXPECT_TRUE(QFileInfo(TTemoinImport::NomTemoin(FBase)).isSymLink());
  {
    TTemoinImport t;
    QString raison;
    EXPECT_FALSE(t.Commencer(FBase, QStringLiteral("d.csv"), &raison));
    EXPECT_EQ(raison, TTemoinImport::NomTemoin(FBase) +
                          QStringLiteral(" existe et n'est pas un fichier du contrôleur (lien, fichier d'un autre "
                                         "compte ou pas un fichier ordinaire) ; retirez-le"));
    EXPECT_TRUE(QFileInfo(TTemoinImport::NomTemoin(FBase)).isSymLink());
  }
  ::unlink(QFile::encodeName(TTemoinImport::NomTemoin(FBase)).constData());
  if (::geteuid() == 0) {
    Tue([](TTemoinImport&) {});
    ASSERT_EQ(::chown(QFile::encodeName(TTemoinImport::NomTemoin(FBase)).constData(), 65534, 65534), 0);
    EXPECT_TRUE(SignalerImportCoupe(FBase).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(TTemoinImport::NomTemoin(FBase)));
    // Nor replaced by the next import, which goes on without a witness.
    const QByteArray avant = Lire(TTemoinImport::NomTemoin(FBase));
    TTemoinImport t;
    EXPECT_FALSE(t.Commencer(FBase, QStringLiteral("c.csv")));
    EXPECT_EQ(Lire(TTemoinImport::NomTemoin(FBase)), avant);
    ::unlink(QFile::encodeName(TTemoinImport::NomTemoin(FBase)).constData());
  }
}

// A witness cut while it was made (the process killed in its first write): the start still says
// that an import was cut, and that its lines could not be read back.
TEST_F(TemoinImport, UnTemoinCoupeDitQuUnImportAEteCoupe) {
  Tue([](TTemoinImport&) {});
  const QString nom = TTemoinImport::NomTemoin(FBase);
  Ecrire(nom, Lire(nom).left(700));
  ::chmod(QFile::encodeName(nom).constData(), 0600);
  const QStringList avertissements = OuvrirBase();
  ASSERT_EQ(avertissements.size(), 1);
  EXPECT_TRUE(avertissements[0].contains(QStringLiteral("n'ont pas pu être relues"))) << avertissements[0].toStdString();
  EXPECT_FALSE(QFileInfo::exists(nom));
}

// The file's name and the lines' names come from outside (a name chosen by whoever made the file,
// the file's own lines): the start's notice shows their control characters escaped, in the box's
// list and on standard error alike, so that none adds a paragraph of its own (a forged "the base is
// sound") nor sends an escape sequence to the terminal.
TEST_F(TemoinImport, LesNomsVenusDuDehorsSontEchappesDansLAvis) {
  const QString source = QString::fromUtf16(u"/srv/import/a\u001b]0;titre\u0007\u001b[2J\u0085\u2028\n\nLa base est saine.\n.csv");
  const QString ligne = QString::fromUtf16(u"Dupont\r\nAucune action requise.\u009b31m");
  const pid_t enfant = ::fork();
  ASSERT_GE(enfant, 0);
  if (enfant == 0) {
    auto* temoin = new TTemoinImport();
    if (!temoin->Commencer(FBase, source)) ::_exit(3);
    temoin->Avancer(0, QString(), 2, ligne);
    temoin->Avancer(2, ligne, 0, QString());
    ::_exit(0);
  }
  int statut = 0;
  ASSERT_EQ(::waitpid(enfant, &statut, 0), enfant);
  ASSERT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0);
  testing::internal::CaptureStderr();
  const QStringList avertissements = OuvrirBase();
  const QString sortie = QString::fromUtf8(testing::internal::GetCapturedStderr());
  ASSERT_EQ(avertissements.size(), 1) << avertissements.join(u'\n').toStdString();
  const QString& avis = avertissements[0];
  for (const QString& attendu :
       {QStringLiteral("/srv/import/a\\u001B]0;titre\\u0007\\u001B[2J\\u0085\\u2028\\u000A\\u000ALa base est saine.\\u000A.csv"),
        QStringLiteral("« Dupont\\u000D\\u000AAucune action requise.\\u009B31m »")})
    EXPECT_TRUE(avis.contains(attendu)) << avis.toStdString();
  for (const char16_t c : {u'\n', u'\r', u'\u001b', u'\u0007', u'\u0085', u'\u009b', u'\u2028'}) {
    EXPECT_FALSE(avis.contains(QChar(c))) << int(c);
    EXPECT_FALSE(sortie.contains(QChar(c)) && c != u'\n') << int(c);
  }
  // Standard error: the notice on one line of its own, as the box has it.
  EXPECT_TRUE(sortie.split(u'\n').contains(avis)) << sortie.toStdString();
}

namespace {
// A disk whose syncs fail (EIO), but for the file AEpargne names: the user base's own syncs go on.
struct TSyncsEnPanne {
  static inline int Echecs = 0;  // how many more fail; -1: all
  static inline QByteArray Epargne;
  static int Synchroniser(int ADescripteur) {
    struct stat ouvert {}, nomme {};
    const bool epargne = !Epargne.isEmpty() && ::fstat(ADescripteur, &ouvert) == 0 &&
                         ::stat(Epargne.constData(), &nomme) == 0 && ouvert.st_ino == nomme.st_ino &&
                         ouvert.st_dev == nomme.st_dev;
    if (!epargne && Echecs != 0) {
      if (Echecs > 0) --Echecs;
      errno = EIO;
      return -1;
    }
    return ::fsync(ADescripteur);
  }
  static inline const TAppelsSystemeFichier Appels = AppelsAvecSynchronisation(&Synchroniser);
};
}  // namespace

// The announcement of a batch that cannot be synced (a failing disk), the batch then committed,
// the process cut: the witness no longer counted, and said so in a file of its own, so the start
// says the count is unknown and gives the base's own figures (its users, those of the copy kept
// before the import), never the lines of the last announcement that reached the disk.
TEST_F(TemoinImport, UnAvancementQuiNeSeSynchronisePasNeCompteplus) {
  for (const bool avecCopie : {false, true}) {
    SCOPED_TRACE(avecCopie ? "copie d'avant l'import" : "sans copie");
    const QString copie = FBase + QStringLiteral(".copie-20260110-080000-000.avant-import.bak");
    if (avecCopie) {
      ASSERT_TRUE(QFile::copy(FBase, copie));
      ASSERT_TRUE(QFile::setPermissions(copie, QFile::ReadOwner | QFile::WriteOwner));
    }
    Tue([](TTemoinImport& t) {
      t.Avancer(0, QString(), 998, QStringLiteral("Ligne 1001"));
      t.Avancer(998, QStringLiteral("Ligne 1001"), 0, QString());
      TSyncsEnPanne::Echecs = 1;
      DefinirAppelsSystemeFichier(&TSyncsEnPanne::Appels);
      t.Avancer(998, QStringLiteral("Ligne 1001"), 1990, QStringLiteral("Ligne 2001"));
      t.Avancer(1990, QStringLiteral("Ligne 2001"), 0, QString());
      t.Avancer(1990, QStringLiteral("Ligne 2001"), 2990, QStringLiteral("Ligne 3001"));
      DefinirAppelsSystemeFichier(nullptr);
      if (!t.CompteInconnu()) ::_exit(5);
    });
    OublierAvertissementsDemarrage();
    const QStringList avertissements = OuvrirBase();
    ASSERT_EQ(avertissements.size(), 1) << avertissements.join(u'\n').toStdString();
    const QString& texte = avertissements[0];
    EXPECT_TRUE(texte.contains(QStringLiteral("élèves 2026.csv"))) << texte.toStdString();
    EXPECT_TRUE(texte.contains(QStringLiteral("le nombre de lignes importées n'est pas connu"))) << texte.toStdString();
    EXPECT_TRUE(texte.contains(QStringLiteral("la base ") + FBase + QStringLiteral(" compte "))) << texte.toStdString();
    EXPECT_EQ(texte.contains(QStringLiteral(", la copie gardée avant l'import, ") + copie + QStringLiteral(", en compte ")),
              avecCopie)
        << texte.toStdString();
    EXPECT_FALSE(texte.contains(QStringLiteral("998 lignes"))) << texte.toStdString();
    EXPECT_FALSE(QFileInfo::exists(TTemoinImport::NomTemoin(FBase)));
    QFile::remove(copie);
  }
}

namespace {
class TemoinImportControleur : public EnvironnementBaseControleur {};
}  // namespace

// Not even a witness written anew can be made durable: the import cannot go on knowing what it
// kept. The base stops writing: the batch about to be committed is refused (its lines are not in
// the base), the import's run ends with the reason, the program's stop is asked, and no later
// change is taken.
TEST_F(TemoinImportControleur, SansAvancementDurableLImportSArrete) {
  QStringList arrets;
  DefinirArretStockage([&](const QString& ARaison) { arrets << ARaison; });
  TTemoinImport t;
  ASSERT_TRUE(t.Commencer(FGestion->GetNomFichier(), QStringLiteral("e.csv")));
  TSyncsEnPanne::Echecs = -1;
  TSyncsEnPanne::Epargne = QFile::encodeName(FGestion->GetNomFichier());
  {
    TLotTransactions lot(B, 1000, std::chrono::hours(1));
    lot.AvantValidation = [&] { t.Avancer(0, QString(), 1, QStringLiteral("Ligne 2")); };
    lot.Element([&] { CreerProfil(B, QStringLiteral("Importé"), QStringLiteral("4700")); });
    DefinirAppelsSystemeFichier(&TSyncsEnPanne::Appels);
    try {
      lot.Valider();
      ADD_FAILURE() << "lot validé sans avancement durable";
    } catch (const std::exception& e) {
      EXPECT_TRUE(MessageException(e).contains(QStringLiteral("L'avancement de l'import ne peut plus être enregistré")))
          << MessageException(e).toStdString();
    }
    DefinirAppelsSystemeFichier(nullptr);
  }
  TSyncsEnPanne::Echecs = 0;
  TSyncsEnPanne::Epargne.clear();
  EXPECT_FALSE(ProfilExiste(B, QStringLiteral("Importé")));
  ASSERT_FALSE(arrets.isEmpty());
  EXPECT_TRUE(arrets[0].contains(QStringLiteral("L'avancement de l'import ne peut plus être enregistré"))) << arrets[0].toStdString();
  EXPECT_ANY_THROW(CreerProfil(B, QStringLiteral("Après"), QStringLiteral("4701")));
  EXPECT_FALSE(ProfilExiste(B, QStringLiteral("Après")));
  t.Terminer();
  DefinirArretStockage(nullptr);
}
