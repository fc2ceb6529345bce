// The registry's root files: failed writes, damaged and oversized files, and the INI text itself
// checked against QSettings.
#include "appels_fichier.h"
#include "chemins_surs.h"
#include "registre.h"
#include "registre_windows.h"
#include "variable_environnement_essai.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <functional>
#include <iterator>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using plateforme::RacineRegistre;

QByteArray Contenu(const QString& AFichier) {
  QFile f(AFichier);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Remplacer(const QString& AFichier, const QByteArray& AContenu) {
  QFile f(AFichier);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(AContenu), AContenu.size());
}

class RegistreFichier : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDossier.isValid());
    FRegistre.FPath = QStringLiteral("Software\\Velmora\\Essai");
  }
  QString FichierUtilisateur() const { return plateforme::FichierRacineRegistre(RacineRegistre::Utilisateur); }

  QTemporaryDir FDossier;
  TVariableEnvironnementEssai FVariableMachine{"ORB_REGISTRE_MACHINE", (FDossier.path() + "/machine").toUtf8()};
  TVariableEnvironnementEssai FVariableUtilisateur{"ORB_REGISTRE_UTILISATEUR", (FDossier.path() + "/utilisateur").toUtf8()};
  TRegistre FRegistre;
};

// A way to make the writes of the user root fail for a while, as a read-only folder or a full disk do.
struct TypePanne {
  const char* Nom;
  std::function<bool()> Possible;  // false where the panne cannot happen (root ignores permissions)
  std::function<void(const QString& ADossier, const QString& AFichier)> Commencer;
  std::function<void(const QString& ADossier)> Finir;
  QString MessageAttendu;
};

// A full disk: the process may not write files past their present size (any user, root included).
rlimit GLimiteAvant;
void (*GSignalAvant)(int) = nullptr;

void LimiterTailleFichiers(const QString&, const QString& AFichier) {
  GSignalAvant = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &GLimiteAvant), 0);
  rlimit limite = GLimiteAvant;
  limite.rlim_cur = rlim_t(QFileInfo(AFichier).size() + 16);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limite), 0);
}

void LibererTailleFichiers(const QString&) {
  setrlimit(RLIMIT_FSIZE, &GLimiteAvant);
  std::signal(SIGXFSZ, GSignalAvant);
}

TEST_F(RegistreFichier, EcritureEchoueeNeChangeRienEtNeRevientPas) {
  const QString cle = QStringLiteral("Software\\Velmora\\Essai");
  const TypePanne pannes[] = {
      {"disque plein", [] { return true; }, LimiterTailleFichiers, LibererTailleFichiers,
       QStringLiteral("RegSetValueEx failed for path \"%1\" key \"Nom\"").arg(cle)},
      {"dossier en lecture seule", [] { return geteuid() != 0; },
       [](const QString& ADossier, const QString&) {
         QFile::setPermissions(ADossier, QFile::ReadOwner | QFile::ExeOwner);
       },
       [](const QString& ADossier) {
         QFile::setPermissions(ADossier, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
       },
       QStringLiteral("Échec de création de la clé de registre \"%1\". Erreur #5").arg(cle)},
  };
  int essais = 0;
  for (const TypePanne& panne : pannes) {
    if (!panne.Possible()) continue;
    ++essais;
    SCOPED_TRACE(panne.Nom);
    TRegistre r;
    r.FPath = cle;
    r.DetruireUserClef(QStringLiteral("Software"), QStringLiteral("Velmora"));
    // Enough in the file that the lock file stays smaller than it.
    r.EcrireUserClefStr(QStringLiteral("Remplissage"), QString(200, u'r'));
    r.EcrireUserClefStr(QStringLiteral("Nom"), QStringLiteral("avant"));
    ASSERT_FALSE(r.WasError()) << r.ErrorMessage().toStdString();
    const QString dossier = plateforme::DossierRacineRegistre(RacineRegistre::Utilisateur);
    const QByteArray avant = Contenu(FichierUtilisateur());

    panne.Commencer(dossier, FichierUtilisateur());
    r.EcrireUserClefStr(QStringLiteral("Nom"), QString(200, u'p'));
    const bool echec = r.WasError();
    const QString message = r.ErrorMessage();
    // While the panne lasts: reads answer the file's values, other writes fail the same way.
    const QString luPendant = r.LireUserClefStr(QStringLiteral("Nom"), QStringLiteral("défaut"));
    const bool erreurLecturePendant = r.WasError();
    r.EcrireUserClefStr(QStringLiteral("Nom"), QString(200, u'q'));
    const bool echecSuivant = r.WasError();
    panne.Finir(dossier);

    EXPECT_TRUE(echec);
    EXPECT_EQ(message, panne.MessageAttendu);
    EXPECT_EQ(luPendant, QStringLiteral("avant"));
    EXPECT_FALSE(erreurLecturePendant);
    EXPECT_TRUE(echecSuivant);
    EXPECT_EQ(Contenu(FichierUtilisateur()), avant);
    // Once writes work again, neither a read nor another write brings back the refused values.
    EXPECT_EQ(r.LireUserClefStr(QStringLiteral("Nom"), QStringLiteral("défaut")), QStringLiteral("avant"));
    EXPECT_FALSE(r.WasError());
    r.EcrireUserClefStr(QStringLiteral("Autre"), QStringLiteral("x"));
    EXPECT_FALSE(r.WasError()) << r.ErrorMessage().toStdString();
    EXPECT_EQ(r.LireUserClefStr(QStringLiteral("Nom"), QStringLiteral("défaut")), QStringLiteral("avant"));
    EXPECT_FALSE(Contenu(FichierUtilisateur()).contains("ppp"));
    EXPECT_FALSE(Contenu(FichierUtilisateur()).contains("qqq"));
    // Nothing left behind: no temporary file, no lock.
    EXPECT_EQ(QDir(dossier).entryList(QDir::Files | QDir::Hidden), QStringList{"HKEY_CURRENT_USER.ini"});
  }
  EXPECT_GE(essais, 1);
}

TEST_F(RegistreFichier, FichierEndommageRefuseSansJamaisEtreModifie) {
  const QByteArray valide = "[Software]\nVelmora\\Essai\\%25=\nVelmora\\Essai\\Nom=sz:ok\n";
  const struct {
    const char* Nom;
    QByteArray Defaut;
  } cas[] = {
      {"ligne sans =", "ceci n'est pas une ligne de registre\n"},
      {"UTF-8 invalide", "Velmora\\Essai\\X=sz:\xC3\x28\n"},
      {"guillemet non fermé", "Velmora\\Essai\\X=\"sz:abc\n"},
      {"section non fermée", "[Autre\nX=1\n"},
      {"octet nul", QByteArray("Velmora\\Essai\\X=sz:a\0b\n", 23)},
      {"échappement trop grand", "Velmora\\Essai\\X=sz:\\x123456\n"},
      {"clé trop profonde", QByteArray("X") + QByteArray(600 * 2, '\\').replace("\\\\", "a\\") + "=1\n"},
      {"trop de clés", [] {
         QByteArray b;
         for (int i = 0; i < 70000; ++i) b += "k" + QByteArray::number(i) + "\\a=1\n";
         return b;
       }()},
  };
  const QString fichier = FichierUtilisateur();
  const QString echecOuverture =
      QStringLiteral("Échec à l'ouverture de la clé de registre \"Software\\Velmora\\Essai\". Erreur #1015");
  const QString echecCreation =
      QStringLiteral("Échec de création de la clé de registre \"Software\\Velmora\\Essai\". Erreur #1015");
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Nom);
    QDir().mkpath(plateforme::DossierRacineRegistre(RacineRegistre::Utilisateur));
    const QByteArray endommage = valide + c.Defaut;
    Remplacer(fichier, endommage);
    // Every operation fails the same way, every time, and the file stays as it is.
    for (int fois = 0; fois < 2; ++fois) {
      EXPECT_EQ(FRegistre.LireUserClefStr(QStringLiteral("Nom"), QStringLiteral("d")), QStringLiteral("d"));
      EXPECT_EQ(FRegistre.ErrorMessage(), echecOuverture);
      FRegistre.EcrireUserClefStr(QStringLiteral("Nom"), QStringLiteral("nouveau"));
      EXPECT_EQ(FRegistre.ErrorMessage(), echecCreation);
      FRegistre.DetruireUserClef(QStringLiteral("Sous"));
      EXPECT_EQ(FRegistre.ErrorMessage(), echecOuverture);
      TRegistreComposant composant;
      composant.SetRacine(FRegistre.FPath);
      composant.SupprimerUtilisateur(QStringLiteral("Nom"));
      EXPECT_EQ(composant.ErrorMessage(), echecOuverture);
      EXPECT_EQ(Contenu(fichier), endommage);
    }
    // The other root is not concerned.
    FRegistre.EcrireMachineClefStr(QStringLiteral("Nom"), QStringLiteral("m"));
    EXPECT_FALSE(FRegistre.WasError());
    // Repaired by hand, the file serves again.
    Remplacer(fichier, valide);
    EXPECT_EQ(FRegistre.LireUserClefStr(QStringLiteral("Nom"), QStringLiteral("d")), QStringLiteral("ok"));
    EXPECT_FALSE(FRegistre.WasError());
  }
  EXPECT_EQ(TexteErreurRegistre(plateforme::ERREUR_REGISTRE_ENDOMMAGE),
            QStringLiteral("Le fichier du registre est endommagé : il n'est ni lu ni modifié."));
}

// A value continued over many lines of backslashes (each line ends on an odd run, which goes on
// over the next line) is read past: each line is looked at once, whatever came before it, and the
// key after it reads.
TEST_F(RegistreFichier, ValeurContinueSurDeNombreusesLignes) {
  QByteArray texte = "[Software]\nVelmora\\Essai\\Long=sz:";
  for (int i = 0; i < 50000; ++i) texte += "\\\\\\\n";
  texte += "y\nVelmora\\Essai\\Nom=sz:ok\n";
  QDir().mkpath(plateforme::DossierRacineRegistre(RacineRegistre::Utilisateur));
  Remplacer(FichierUtilisateur(), texte);
  EXPECT_EQ(FRegistre.LireUserClefStr(QStringLiteral("Nom"), QStringLiteral("d")), QStringLiteral("ok"));
  EXPECT_FALSE(FRegistre.WasError()) << FRegistre.ErrorMessage().toStdString();
}

TEST_F(RegistreFichier, FichierTropGrandRefuseSansEtreLu) {
  FRegistre.EcrireUserClefStr(QStringLiteral("Nom"), QStringLiteral("petit"));
  ASSERT_FALSE(FRegistre.WasError());
  const QString fichier = FichierUtilisateur();
  // A write that would take the file past the limit is refused, and the file kept.
  const QByteArray avant = Contenu(fichier);
  FRegistre.EcrireUserClefMultiStr(QStringLiteral("Liste"),
                                   QStringList(5, QString(int(plateforme::TailleMaxFichierRegistre / 4), u'z')));
  EXPECT_EQ(FRegistre.ErrorMessage(),
            QStringLiteral("RegSetValueEx failed for path \"Software\\Velmora\\Essai\" key \"Liste\""));
  EXPECT_EQ(Contenu(fichier), avant);

  // 100 MB of holes: refused from its size alone, for reads and writes alike, and left alone.
  {
    QFile f(fichier);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.resize(100 * 1024 * 1024));
  }
  EXPECT_EQ(FRegistre.LireUserClefStr(QStringLiteral("Nom"), QStringLiteral("d")), QStringLiteral("d"));
  EXPECT_EQ(FRegistre.ErrorMessage(),
            QStringLiteral("Échec à l'ouverture de la clé de registre \"Software\\Velmora\\Essai\". Erreur #223"));
  FRegistre.EcrireUserClefStr(QStringLiteral("Nom"), QStringLiteral("autre"));
  EXPECT_EQ(FRegistre.ErrorMessage(),
            QStringLiteral("Échec de création de la clé de registre \"Software\\Velmora\\Essai\". Erreur #223"));
  EXPECT_EQ(QFileInfo(fichier).size(), 100 * 1024 * 1024);
  EXPECT_EQ(Contenu(fichier).left(avant.size()), avant);
  // Just under the limit is still read.
  ASSERT_TRUE(QFile::resize(fichier, avant.size()));
  {
    QFile f(fichier);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(QByteArray(plateforme::TailleMaxFichierRegistre - avant.size(), '\n'));
  }
  EXPECT_EQ(FRegistre.LireUserClefStr(QStringLiteral("Nom"), QStringLiteral("d")), QStringLiteral("petit"));
  EXPECT_FALSE(FRegistre.WasError());
}

// Stored texts that exercise the INI escaping: QSettings must read what the registry writes, and
// the registry what QSettings writes.
const QString TextesDifficiles[] = {
    QStringLiteral("simple"),
    QString(),
    QStringLiteral(" espaces autour "),
    QStringLiteral("a;b,c=d \"guillemets\" \\ barre"),
    QStringLiteral("tab\there\nligne\rretour\x01\x1f\x7f fin"),
    QStringLiteral("\x01" "1a après un échappement"),
    QStringLiteral("@arobase"),
    QStringLiteral("accents éèà € 😀 中文"),
    QString::fromUtf16(u"avec\u00a0insécable\u00a0"),
    QStringLiteral("multi_sz:a") + QChar(0) + QStringLiteral("b") + QChar(0) + QChar(0),
    // Last: QSettings itself loses a lone surrogate, so only the registry's writes carry it.
    QStringLiteral("orpheline ") + QChar(0xD800) + QStringLiteral(" fin"),
};
constexpr int NombreTextesPourQSettings = int(std::size(TextesDifficiles)) - 1;

TEST_F(RegistreFichier, TexteIniLuParQSettings) {
  const QString noms[] = {QStringLiteral("N0"), QStringLiteral("General"), QStringLiteral("nom é"),
                          QStringLiteral("a/b")};
  const QString codes[] = {QStringLiteral("N0"), QStringLiteral("General"), QStringLiteral("nom é"),
                           QStringLiteral("a%2Fb")};
  // Values at several depths, including a top-level key named like the INI's own section.
  const QString chemins[] = {QStringLiteral("Software\\Velmora\\Essai"), QStringLiteral("General"),
                             QStringLiteral("Un")};
  int i = 0;
  for (const QString& chemin : chemins)
    for (const QString& texte : TextesDifficiles) {
      const QString nom = noms[i % 4] + QString::number(i);
      plateforme::TypeValeurBrute v{plateforme::TypeValeurRegistre::MultiChaine,
                                    QByteArray(reinterpret_cast<const char*>(texte.utf16()), texte.size() * 2)};
      ASSERT_EQ(plateforme::EcrireValeurRegistre(RacineRegistre::Utilisateur, chemin, nom, v), 0);
      ++i;
    }
  QSettings oracle(FichierUtilisateur(), QSettings::IniFormat);
  ASSERT_EQ(oracle.status(), QSettings::NoError);
  i = 0;
  for (const QString& chemin : chemins)
    for (const QString& texte : TextesDifficiles) {
      const QString cle = QString(chemin).replace(u'\\', u'/') + u'/' + codes[i % 4] + QString::number(i);
      EXPECT_EQ(oracle.value(cle).toString(), QStringLiteral("multi_sz:") + texte) << cle.toStdString();
      EXPECT_EQ(oracle.value(QString(chemin).replace(u'\\', u'/') + QStringLiteral("/%")).toString(), QString());
      ++i;
    }
}

TEST_F(RegistreFichier, TexteQSettingsLuParLeRegistre) {
  const QString fichier = FDossier.path() + "/qsettings/HKEY_CURRENT_USER.ini";
  qputenv("ORB_REGISTRE_UTILISATEUR", (FDossier.path() + "/qsettings").toUtf8());
  {
    QSettings ecrivain(fichier, QSettings::IniFormat);
    for (int i = 0; i < NombreTextesPourQSettings; ++i) {
      const QString& texte = TextesDifficiles[i];
      ecrivain.setValue(QStringLiteral("Software/Velmora/Essai/T%1").arg(i), QStringLiteral("multi_sz:") + texte);
      ecrivain.setValue(QStringLiteral("General/%1").arg(i), QStringLiteral("dword:%1").arg(i, 8, 16, QChar(u'0')));
    }
    ecrivain.setValue(QStringLiteral("Haut"), QStringLiteral("sz:tout en haut"));
    ecrivain.sync();
    ASSERT_EQ(ecrivain.status(), QSettings::NoError);
  }
  for (int i = 0; i < NombreTextesPourQSettings; ++i) {
    const QString& texte = TextesDifficiles[i];
    plateforme::TypeValeurBrute v;
    ASSERT_EQ(plateforme::LireValeurRegistre(RacineRegistre::Utilisateur, QStringLiteral("Software\\Velmora\\Essai"),
                                             QStringLiteral("t%1").arg(i), v),
              0);
    EXPECT_EQ(v.Type, plateforme::TypeValeurRegistre::MultiChaine);
    EXPECT_EQ(v.Octets, QByteArray(reinterpret_cast<const char*>(texte.utf16()), texte.size() * 2)) << i;
    TRegistre r;
    r.FPath = QStringLiteral("GENERAL");
    EXPECT_EQ(r.LireUserClefInt(QString::number(i), -1), i);
  }
  EXPECT_EQ(FRegistre.LireUserClef(QString(), QStringLiteral("haut")), QStringLiteral("tout en haut"));
  // Rewritten by the registry, the file keeps what QSettings had stored.
  FRegistre.EcrireUserClefStr(QStringLiteral("Ajout"), QStringLiteral("1"));
  ASSERT_FALSE(FRegistre.WasError());
  QSettings relu(fichier, QSettings::IniFormat);
  EXPECT_EQ(relu.value(QStringLiteral("Software/Velmora/Essai/T9")).toString(),
            QStringLiteral("multi_sz:") + TextesDifficiles[9]);
  EXPECT_EQ(relu.value(QStringLiteral("Haut")).toString(), QStringLiteral("sz:tout en haut"));
  EXPECT_EQ(relu.value(QStringLiteral("Software/Velmora/Essai/Ajout")).toString(), QStringLiteral("sz:1"));
}

}  // namespace

namespace {

// Binary values keep their bytes, a hand-edited value that is not hexadecimal is refused as
// invalid data, and the subkeys of a key are listed by name.
TEST_F(RegistreFichier, ValeursBinairesEtSousCles) {
  const QString cle = QStringLiteral("Software\\Velmora\\Binaire");
  const QByteArray octets("\x00\x01\xfe\xff=\n", 6);
  for (const QByteArray& valeur : {octets, QByteArray()}) {
    ASSERT_EQ(plateforme::EcrireValeurRegistre(RacineRegistre::Utilisateur, cle, QStringLiteral("B"),
                                               {plateforme::TypeValeurRegistre::Binaire, valeur}),
              0);
    plateforme::TypeValeurBrute lu;
    ASSERT_EQ(plateforme::LireValeurRegistre(RacineRegistre::Utilisateur, cle, QStringLiteral("b"), lu), 0);
    EXPECT_EQ(lu.Type, plateforme::TypeValeurRegistre::Binaire);
    EXPECT_EQ(lu.Octets, valeur);
  }
  QSettings ini(FichierUtilisateur(), QSettings::IniFormat);
  for (const char* mauvais : {"hex:0", "hex:zz", "hex:0g"}) {
    ini.setValue(QStringLiteral("Software/Velmora/Binaire/B"), QString::fromLatin1(mauvais));
    ini.sync();
    plateforme::TypeValeurBrute lu;
    plateforme::EtapeRegistre etape = plateforme::EtapeRegistre::Cle;
    EXPECT_EQ(plateforme::LireValeurRegistre(RacineRegistre::Utilisateur, cle, QStringLiteral("B"), lu, &etape),
              plateforme::ERREUR_DONNEES_INVALIDES)
        << mauvais;
    EXPECT_EQ(etape, plateforme::EtapeRegistre::Valeur);
  }
  ASSERT_EQ(plateforme::CreerCleRegistre(RacineRegistre::Utilisateur, cle + QStringLiteral("\\Un\\Profond")), 0);
  ASSERT_EQ(plateforme::CreerCleRegistre(RacineRegistre::Utilisateur, cle + QStringLiteral("\\Deux")), 0);
  QStringList noms;
  ASSERT_EQ(plateforme::ListerSousClesRegistre(RacineRegistre::Utilisateur, cle, noms), 0);
  noms.sort();
  EXPECT_EQ(noms, QStringList({"Deux", "Un"}));
  EXPECT_EQ(plateforme::ListerSousClesRegistre(RacineRegistre::Utilisateur, cle + QStringLiteral("\\Aucune"), noms),
            plateforme::ERREUR_FICHIER_INTROUVABLE);
  EXPECT_TRUE(noms.isEmpty());
}

// What the registry says on the process's log (where the journal's words go while no journal is
// registered), captured.
struct TCaptureLog {
  static inline QStringList Textes;
  static void Noter(QtMsgType, const QMessageLogContext&, const QString& ATexte) { Textes << ATexte; }
  QtMessageHandler Avant = qInstallMessageHandler(&TCaptureLog::Noter);
  TCaptureLog() { Textes.clear(); }
  ~TCaptureLog() { qInstallMessageHandler(Avant); }
  static QStringList Contenant(const QString& AMot) { return Textes.filter(AMot); }
};

// A root file (or its lock) that another local user could have made or may change is refused
// before it is opened for good: a named pipe would hold the start forever, a link could be pointed
// elsewhere, a file of another owner or writable by others could carry that user's values. Reads
// answer their defaults, writes change nothing, the journal says which file and why (once), and
// the file serves again once put right.
TEST_F(RegistreFichier, FichierQuUnAutreUtilisateurPeutOrienterRefuse) {
  const QByteArray valide = "[Software]\nVelmora\\Essai\\%25=\nVelmora\\Essai\\Nom=sz:ok\n";
  const struct {
    const char* Nom;
    bool Possible;
    bool SurLeVerrou;
    std::function<void(const QString& AFichier)> Preparer;
    std::function<void(const QString& AFichier)> Reparer;
    QString Raison;
    QString Remede = QStringLiteral("pour le reprendre : chmod go-w %1)");
  } cas[] = {
      {"tube nommé", true, false,
       [](const QString& f) { ASSERT_EQ(::mkfifo(QFile::encodeName(f).constData(), 0600), 0); },
       [&](const QString& f) { QFile::remove(f); Remplacer(f, valide); },
       QStringLiteral("(ce n'est pas un fichier ordinaire (tube nommé"),
       QStringLiteral("pour le reprendre : mettez à la place de %1 un fichier ordinaire")},
      {"lien symbolique", true, false,
       [&](const QString& f) {
         Remplacer(f + QStringLiteral(".ailleurs"), valide);
         ASSERT_TRUE(QFile::link(f + QStringLiteral(".ailleurs"), f));
       },
       [&](const QString& f) { QFile::remove(f); Remplacer(f, valide); },
       QStringLiteral("(c'est un lien symbolique"),
       QStringLiteral("pour le reprendre : mettez à la place de %1 un fichier ordinaire (le fichier lui-même")},
      {"autre propriétaire", ::geteuid() == 0, false,
       [&](const QString& f) {
         Remplacer(f, valide);
         ASSERT_EQ(::chown(QFile::encodeName(f).constData(), 65534, 65534), 0);
       },
       [](const QString& f) { ASSERT_EQ(::chown(QFile::encodeName(f).constData(), ::geteuid(), ::getegid()), 0); },
       QStringLiteral("(il appartient à l'utilisateur %1, ni ce compte ni root").arg(plateforme::NomCompte(65534)),
       QStringLiteral("pour le reprendre : vérifiez son contenu, puis chown root %1)")},
      {"modifiable par le groupe", true, false,
       [&](const QString& f) {
         Remplacer(f, valide);
         ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0660), 0);
       },
       [](const QString& f) { ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0600), 0); },
       QStringLiteral("peuvent le modifier (droits 0660)")},
      {"modifiable par tous", true, false,
       [&](const QString& f) {
         Remplacer(f, valide);
         ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0606), 0);
       },
       [](const QString& f) { ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0600), 0); },
       QStringLiteral("peuvent le modifier (droits 0606)")},
      {"verrou en tube nommé", true, true,
       [&](const QString& f) {
         Remplacer(f, valide);
         ASSERT_EQ(::mkfifo(QFile::encodeName(f + QStringLiteral(".lock")).constData(), 0600), 0);
       },
       [](const QString& f) { QFile::remove(f + QStringLiteral(".lock")); },
       QStringLiteral("(son fichier de verrou %1.lock : ce n'est pas un fichier ordinaire"),
       QStringLiteral("pour le reprendre : mettez à la place de %1.lock un fichier ordinaire")},
  };
  const QString echecOuverture =
      QStringLiteral("Échec à l'ouverture de la clé de registre \"Software\\Velmora\\Essai\". Erreur #222");
  const QString echecCreation =
      QStringLiteral("Échec de création de la clé de registre \"Software\\Velmora\\Essai\". Erreur #222");
  int essais = 0;
  for (const auto& c : cas) {
    if (!c.Possible) continue;
    ++essais;
    SCOPED_TRACE(c.Nom);
    // A root of its own for each case: the refusal of a file is journalled once per process.
    const QString dossier = FDossier.path() + QStringLiteral("/") + QString::number(essais);
    TVariableEnvironnementEssai racine("ORB_REGISTRE_UTILISATEUR", dossier.toUtf8());
    ASSERT_TRUE(QDir().mkpath(dossier));
    const QString fichier = FichierUtilisateur();
    c.Preparer(fichier);
    // Its kind, rights and bytes (a named pipe is not read: that would wait for a writer).
    const auto etat = [&] {
      struct stat e {};
      ::lstat(QFile::encodeName(fichier).constData(), &e);
      return std::make_pair(e.st_mode, S_ISFIFO(e.st_mode) ? QByteArray() : Contenu(fichier));
    };
    const auto avant = c.SurLeVerrou ? std::make_pair(mode_t(0), Contenu(fichier)) : etat();
    TCaptureLog log;
    for (int fois = 0; fois < 2; ++fois) {
      const QString lu = FRegistre.LireUserClefStr(QStringLiteral("Nom"), QStringLiteral("d"));
      if (c.SurLeVerrou) {
        // Reading takes no lock.
        EXPECT_EQ(lu, QStringLiteral("ok"));
      } else {
        EXPECT_EQ(lu, QStringLiteral("d"));
        EXPECT_EQ(FRegistre.ErrorMessage(), echecOuverture);
      }
      FRegistre.EcrireUserClefStr(QStringLiteral("Nom"), QStringLiteral("nouveau"));
      EXPECT_EQ(FRegistre.ErrorMessage(), echecCreation);
      if (c.SurLeVerrou) {
        EXPECT_EQ(Contenu(fichier), valide);
      } else {
        EXPECT_EQ(etat(), avant);
      }
    }
    const QStringList refus = TCaptureLog::Contenant(QStringLiteral("refusé"));
    ASSERT_EQ(refus.size(), 1) << TCaptureLog::Textes.join(u'\n').toStdString();
    EXPECT_TRUE(refus[0].contains(fichier)) << refus[0].toStdString();
    EXPECT_TRUE(refus[0].contains(c.Raison.contains(QStringLiteral("%1")) ? c.Raison.arg(fichier) : c.Raison))
        << refus[0].toStdString();
    // What mends it, said with it; the start says the same among its notices.
    EXPECT_TRUE(refus[0].contains(c.Remede.arg(fichier))) << refus[0].toStdString();
    EXPECT_TRUE(refus[0].contains(QStringLiteral("ports du serveur compris"))) << refus[0].toStdString();
    EXPECT_EQ(refus[0].trimmed(), TexteRacineRegistreNonSure(plateforme::RacineRegistre::Utilisateur));
    // Put right by hand, the file serves again, for reads and writes.
    c.Reparer(fichier);
    EXPECT_TRUE(TexteRacineRegistreNonSure(plateforme::RacineRegistre::Utilisateur).isEmpty());
    FRegistre.EcrireUserClefStr(QStringLiteral("Nom"), QStringLiteral("réparé"));
    EXPECT_FALSE(FRegistre.WasError()) << FRegistre.ErrorMessage().toStdString();
    EXPECT_EQ(FRegistre.LireUserClefStr(QStringLiteral("Nom"), QStringLiteral("d")), QStringLiteral("réparé"));
  }
  EXPECT_GE(essais, 5);
}

// A root whose folder another local user could replace from above (a level in a folder others may
// write into without the sticky bit, a level of theirs) is refused as a root file of theirs is:
// reads answer their defaults, writes change and make nothing, the journal says once which level
// and what mends it, and the start's notice says the same. A sticky shared folder and a private
// path serve as before.
TEST_F(RegistreFichier, RacineQuUnAutreUtilisateurPeutRemplacerParLeHautRefusee) {
  constexpr uid_t Autre = 65534;
  const QByteArray valide = "[Software]\nVelmora\\Essai\\%25=\nVelmora\\Essai\\Nom=sz:ok\n";
  const auto mode = [](const QString& AChemin, mode_t AMode) {
    ASSERT_EQ(::chmod(QFile::encodeName(AChemin).constData(), AMode), 0);
  };
  const struct {
    const char* Nom;
    bool Root;        // needs root (a folder given to another user)
    bool Existant;    // the root's folder and file are there beforehand
    const char* Haut; // the level whose rights or owner change, below the case's own folder
    std::function<void(const QString& AHaut)> Preparer;
    QStringList Attendus;  // empty: the root serves
  } cas[] = {
      {"chemin ordinaire", false, true, "haut", [](const QString&) {}, {}},
      {"dossier au-dessus modifiable par tous", false, true, "haut", [&](const QString& h) { mode(h, 0777); },
       {QStringLiteral("%1/racine est dans le dossier %1, où d'autres utilisateurs peuvent écrire (droits 0777) et donc "
                       "le remplacer"),
        QStringLiteral("pour le reprendre : chmod go-w %1, ou chmod +t %1"), QStringLiteral("ORB_REGISTRE_UTILISATEUR")}},
      {"dossier de la racine modifiable par son groupe", false, true, "haut/racine",
       [&](const QString& h) { mode(h, 0770); },
       {QStringLiteral("%1/HKEY_CURRENT_USER.ini est dans le dossier %1, où d'autres utilisateurs peuvent écrire "
                       "(droits 0770)"),
        QStringLiteral("chmod go-w %1, ou chmod +t %1")}},
      {"dossier partagé avec le bit collant", false, true, "haut", [&](const QString& h) { mode(h, 01777); }, {}},
      // Nothing is made there: someone else could make the folder first.
      {"dossier absent sous un dossier partagé", false, false, "haut", [&](const QString& h) { mode(h, 0777); },
       {QStringLiteral("%1/racine est dans le dossier %1, où d'autres utilisateurs peuvent écrire (droits 0777)")}},
      {"dossier au-dessus d'un autre utilisateur", true, true, "haut",
       [](const QString& h) { ASSERT_EQ(::chown(QFile::encodeName(h).constData(), Autre, Autre), 0); },
       {QStringLiteral("%1, sur le chemin "), QStringLiteral(", appartient à l'utilisateur %1,").arg(plateforme::NomCompte(Autre)),
        QStringLiteral("pour le reprendre : placez ce registre dans un dossier hors de portée des autres utilisateurs "
                       "avec ORB_REGISTRE_UTILISATEUR")}},
  };
  int essais = 0;
  for (const auto& c : cas) {
    if (c.Root && ::geteuid() != 0) continue;
    ++essais;
    SCOPED_TRACE(c.Nom);
    // A root of its own for each case: the refusal of a file is journalled once per process.
    const QString dossierCas = FDossier.path() + QStringLiteral("/chemin") + QString::number(essais);
    const QString racine = dossierCas + QStringLiteral("/haut/racine");
    const QString haut = dossierCas + QLatin1Char('/') + QLatin1String(c.Haut);
    TVariableEnvironnementEssai variable("ORB_REGISTRE_UTILISATEUR", racine.toUtf8());
    ASSERT_TRUE(QDir().mkpath(c.Existant ? racine : dossierCas + QStringLiteral("/haut")));
    for (const QString& d : {dossierCas, dossierCas + QStringLiteral("/haut")}) mode(d, 0700);
    const QString fichier = FichierUtilisateur();
    if (c.Existant) {
      mode(racine, 0700);
      Remplacer(fichier, valide);
      mode(fichier, 0600);
    }
    c.Preparer(haut);
    const bool refuse = !c.Attendus.isEmpty();
    TCaptureLog log;
    const QString lu = FRegistre.LireUserClefStr(QStringLiteral("Nom"), QStringLiteral("d"));
    EXPECT_EQ(lu, refuse ? QStringLiteral("d") : c.Existant ? QStringLiteral("ok") : QStringLiteral("d"));
    FRegistre.EcrireUserClefStr(QStringLiteral("Nom"), QStringLiteral("nouveau"));
    if (refuse) {
      EXPECT_EQ(FRegistre.ErrorMessage(),
                QStringLiteral("Échec de création de la clé de registre \"Software\\Velmora\\Essai\". Erreur #222"));
      EXPECT_EQ(Contenu(fichier), c.Existant ? valide : QByteArray());
      EXPECT_EQ(QFileInfo::exists(racine), c.Existant);
      const QStringList refus = TCaptureLog::Contenant(QStringLiteral("refusé"));
      ASSERT_EQ(refus.size(), 1) << TCaptureLog::Textes.join(u'\n').toStdString();
      EXPECT_TRUE(refus[0].contains(fichier)) << refus[0].toStdString();
      for (const QString& attendu : c.Attendus)
        EXPECT_TRUE(refus[0].contains(attendu.contains(QStringLiteral("%1")) ? attendu.arg(haut) : attendu))
            << refus[0].toStdString() << "\n" << attendu.arg(haut).toStdString();
      EXPECT_TRUE(refus[0].contains(QStringLiteral("ports du serveur compris"))) << refus[0].toStdString();
      // The start says the same among its notices.
      EXPECT_EQ(refus[0].trimmed(), TexteRacineRegistreNonSure(RacineRegistre::Utilisateur));
      // Put right as the message says, it serves again.
      mode(haut, 0700);
      if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(haut).constData(), ::geteuid(), ::getegid()), 0);
      }
      EXPECT_TRUE(TexteRacineRegistreNonSure(RacineRegistre::Utilisateur).isEmpty());
      FRegistre.EcrireUserClefStr(QStringLiteral("Nom"), QStringLiteral("réparé"));
      EXPECT_FALSE(FRegistre.WasError()) << FRegistre.ErrorMessage().toStdString();
      EXPECT_EQ(FRegistre.LireUserClefStr(QStringLiteral("Nom"), QStringLiteral("d")), QStringLiteral("réparé"));
    } else {
      EXPECT_FALSE(FRegistre.WasError()) << FRegistre.ErrorMessage().toStdString();
      EXPECT_EQ(FRegistre.LireUserClefStr(QStringLiteral("Nom"), QStringLiteral("d")), QStringLiteral("nouveau"));
      EXPECT_TRUE(TexteRacineRegistreNonSure(RacineRegistre::Utilisateur).isEmpty());
      EXPECT_TRUE(TCaptureLog::Contenant(QStringLiteral("refusé")).isEmpty()) << TCaptureLog::Textes.join(u'\n').toStdString();
    }
  }
  EXPECT_GE(essais, 5);
}

// The disk fails once the new file took the name: its folder cannot be synced, or the rename tells
// a failure after it took effect. The change is made (a clean restart reads it; told failed, it
// would come back then), and the journal says that a power cut may still undo it.
TEST_F(RegistreFichier, ChangementDontLeNomNEstPasDurableEstFaitEtDit) {
  struct TPanne {
    static int SynchroniserDossierEnPanne(int d) {
      struct stat e {};
      if (::fstat(d, &e) == 0 && S_ISDIR(e.st_mode)) return errno = EIO, -1;
      return ::fsync(d);
    }
    static int RenommerPuisEchouer(const char* s, const char* d) {
      if (::rename(s, d) != 0) return -1;
      errno = EIO;
      return -1;
    }
  };
  const TAppelsSystemeFichier pannes[] = {{&::pwrite, &TPanne::SynchroniserDossierEnPanne, &::rename},
                                          {&::pwrite, &::fsync, &TPanne::RenommerPuisEchouer}};
  FRegistre.EcrireUserClefStr(QStringLiteral("Nom"), QStringLiteral("avant"));
  ASSERT_FALSE(FRegistre.WasError());
  int n = 0;
  for (const TAppelsSystemeFichier& appels : pannes) {
    SCOPED_TRACE(n);
    const QString valeur = QStringLiteral("après ") + QString::number(++n);
    TCaptureLog log;
    DefinirAppelsSystemeFichier(&appels);
    FRegistre.EcrireUserClefStr(QStringLiteral("Nom"), valeur);
    DefinirAppelsSystemeFichier(nullptr);
    EXPECT_FALSE(FRegistre.WasError()) << FRegistre.ErrorMessage().toStdString();
    EXPECT_EQ(FRegistre.LireUserClefStr(QStringLiteral("Nom"), QStringLiteral("d")), valeur);
    EXPECT_TRUE(Contenu(FichierUtilisateur()).contains(valeur.toUtf8()));
    const QStringList avis = TCaptureLog::Contenant(QStringLiteral("coupure de courant"));
    ASSERT_EQ(avis.size(), 1) << TCaptureLog::Textes.join(u'\n').toStdString();
    EXPECT_TRUE(avis[0].contains(FichierUtilisateur())) << avis[0].toStdString();
    // Nothing left beside it.
    EXPECT_EQ(QDir(plateforme::DossierRacineRegistre(RacineRegistre::Utilisateur)).entryList(QDir::Files | QDir::Hidden),
              QStringList{"HKEY_CURRENT_USER.ini"});
  }
}

// Several values of a key in one change: all written, or none.
TEST_F(RegistreFichier, PlusieursValeursEnUnSeulChangement) {
  using plateforme::TypeEcritureRegistre;
  using plateforme::TypeValeurBrute;
  using plateforme::TypeValeurRegistre;
  const QString cle = QStringLiteral("Software\\Velmora\\Lot");
  const auto chaine = [](const QString& ATexte) {
    return TypeValeurBrute{TypeValeurRegistre::Chaine,
                           QByteArray(reinterpret_cast<const char*>(ATexte.utf16()), ATexte.size() * 2)};
  };
  const auto lire = [&](const QString& ANom) {
    TypeValeurBrute v;
    return plateforme::LireValeurRegistre(RacineRegistre::Utilisateur, cle, ANom, v) == 0
               ? QString::fromUtf16(reinterpret_cast<const char16_t*>(v.Octets.constData()), v.Octets.size() / 2 - 1)
               : QStringLiteral("absente");
  };
  ASSERT_EQ(plateforme::EcrireValeursRegistre(RacineRegistre::Utilisateur, cle,
                                              {{QStringLiteral("A"), chaine(QStringLiteral("a1"))},
                                               {QStringLiteral("B"), chaine(QStringLiteral("b1"))}}),
            0);
  const QByteArray avant = Contenu(FichierUtilisateur());
  // A value of the wrong form refuses the whole change.
  EXPECT_EQ(plateforme::EcrireValeursRegistre(RacineRegistre::Utilisateur, cle,
                                              {{QStringLiteral("A"), chaine(QStringLiteral("a2"))},
                                               {QStringLiteral("N"), TypeValeurBrute{TypeValeurRegistre::Entier, "123"}}}),
            plateforme::ERREUR_DONNEES_INVALIDES);
  EXPECT_EQ(Contenu(FichierUtilisateur()), avant);
  // A full disk too.
  const TAppelsSystemeFichier plein{[](int, const void*, size_t, off_t) -> ssize_t { return errno = ENOSPC, -1; },
                                    &::fsync, &::rename};
  DefinirAppelsSystemeFichier(&plein);
  EXPECT_EQ(plateforme::EcrireValeursRegistre(RacineRegistre::Utilisateur, cle,
                                              {{QStringLiteral("A"), chaine(QStringLiteral("a2"))},
                                               {QStringLiteral("B"), std::nullopt}}),
            plateforme::ERREUR_ECRITURE);
  DefinirAppelsSystemeFichier(nullptr);
  EXPECT_EQ(Contenu(FichierUtilisateur()), avant);
  // Written, removed (a missing one too), in one change.
  ASSERT_EQ(plateforme::EcrireValeursRegistre(RacineRegistre::Utilisateur, cle,
                                              {{QStringLiteral("A"), chaine(QStringLiteral("a2"))},
                                               {QStringLiteral("B"), std::nullopt},
                                               {QStringLiteral("Jamais"), std::nullopt}}),
            0);
  EXPECT_EQ(lire(QStringLiteral("A")), QStringLiteral("a2"));
  EXPECT_EQ(lire(QStringLiteral("B")), QStringLiteral("absente"));
}

}  // namespace
