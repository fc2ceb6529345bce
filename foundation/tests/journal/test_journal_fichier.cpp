#include "aide_journal.h"
#include "journal_evenements_html.h"
#include "variable_environnement_essai.h"

#include <QDir>
#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <csignal>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The page read by Python's HTML parser: the start tags in order, the comments, and the seven
// fields of every event script decoded as script string literals. A script that is not exactly
// one well-formed event call is reported as it is.
const char* const LecteurPage = R"PY(
import json, re, sys
from html.parser import HTMLParser

CHAINE = re.compile(r'"((?:[^"\\\r\n\u2028\u2029<]|\\.)*)"')

def decoder(s):
    r, i = [], 0
    while i < len(s):
        c = s[i]
        if c != '\\':
            r.append(c); i += 1; continue
        n = s[i + 1]
        if n in '\\"\'': r.append(n); i += 2
        elif n == 'n': r.append('\n'); i += 2
        elif n == 'r': r.append('\r'); i += 2
        elif n == 'u': r.append(chr(int(s[i + 2:i + 6], 16))); i += 6
        else: raise ValueError('escape ' + n)
    return ''.join(r)

def appel(texte):
    debut, fin = 'AjouterEvenement (', ');'
    if not texte.startswith(debut) or not texte.endswith(fin): return None
    corps, champs, pos = texte[len(debut):-len(fin)], [], 0
    while True:
        m = CHAINE.match(corps, pos)
        if not m: return None
        champs.append(decoder(m.group(1)))
        pos = m.end()
        if pos == len(corps): break
        if not corps.startswith(', ', pos): return None
        pos += 2
    return champs if len(champs) == 7 else None

class Lecteur(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.balises, self.commentaires, self.scripts, self.script = [], 0, [], None
    def handle_starttag(self, balise, attributs):
        self.balises.append(balise)
        if balise == 'script': self.script = ''
    def handle_startendtag(self, balise, attributs):
        self.balises.append(balise)
    def handle_endtag(self, balise):
        if balise == 'script' and self.script is not None:
            self.scripts.append(self.script); self.script = None
    def handle_data(self, donnees):
        if self.script is not None: self.script += donnees
    def handle_comment(self, donnees):
        self.commentaires += 1

with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:
    page = f.read()
lecteur = Lecteur()
lecteur.feed(page)
lecteur.close()
evenements, rejets = [], []
for s in lecteur.scripts[1:]:
    champs = appel(s)
    if champs is None: rejets.append(s)
    else: evenements.append(champs)
if lecteur.script is not None: rejets.append(lecteur.script)
print(json.dumps({'balises': lecteur.balises, 'commentaires': lecteur.commentaires,
                  'evenements': evenements, 'rejets': rejets}))
)PY";

struct TypePageLue {
  QStringList Balises;
  int Commentaires = 0;
  QList<QStringList> Evenements;
  QStringList Rejets;
};

TypePageLue LirePage(const QString& AChemin) {
  QProcess python;
  python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(LecteurPage), AChemin});
  EXPECT_TRUE(python.waitForFinished(60000));
  EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
  const QJsonObject o = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
  TypePageLue page;
  for (const auto& b : o.value("balises").toArray()) page.Balises << b.toString();
  page.Commentaires = o.value("commentaires").toInt();
  for (const auto& e : o.value("evenements").toArray()) {
    QStringList champs;
    for (const auto& c : e.toArray()) champs << c.toString();
    page.Evenements << champs;
  }
  for (const auto& r : o.value("rejets").toArray()) page.Rejets << r.toString();
  return page;
}

QStringList BalisesAttendues(int ANbEvenements) {
  QStringList b{"html", "head", "meta", "style", "script", "body", "div", "div", "div", "div", "noscript"};
  for (int i = 0; i < ANbEvenements; ++i) b << "script";
  return b;
}

class JournalFichier : public JournalFixture {
 protected:
  void SetUp() override {
    JournalFixture::SetUp();
    CreerJournal(FDossier.path());
  }
  void CreerJournal(const QString& ADossier) {
    FJournal = TRef<IJournalEvenementsFichier>(Creer<TJournalEvenementsHTML>(ADossier));
    Objet()->SetHorloge([this] { return FMoment; });
    FJournal->DeclarerCategorie("Base", "Base de données", "", true, 1, 1);
  }
  TJournalEvenementsHTML* Objet() { return dynamic_cast<TJournalEvenementsHTML*>(FJournal.get()); }
  void Ajouter(const QString& AInfos, const QString& ADetail = QString()) {
    FMoment = FMoment.addMSecs(1);
    FJournal->AjouterEvenement("Base", LireChaine(PrioriteInfo), AInfos, ADetail, 1);
  }
  QStringList Sauvegardes() const {
    QStringList noms;
    for (const QString& nom : QDir(Objet0()->DossierJournal()).entryList(QDir::Files, QDir::Name))
      if (nom.startsWith("Backup")) noms << nom;
    return noms;
  }
  const TJournalEvenementsHTML* Objet0() const { return dynamic_cast<const TJournalEvenementsHTML*>(FJournal.get()); }
  // Pads the log with blanks (a line of them) up to exactly ATaille bytes.
  void Completer(int64_t ATaille) {
    QFile f(FJournal->GetNomFichier());
    ASSERT_TRUE(f.open(QIODevice::Append));
    const int64_t manque = ATaille - f.size();
    ASSERT_GE(manque, 2);
    f.write(QByteArray(manque - 2, ' ') + "\r\n");
  }

  QDateTime FMoment{QDate(2013, 3, 7), QTime(14, 5, 9, 42)};
  TRef<IJournalEvenementsFichier> FJournal;
};

TEST_F(JournalFichier, TextesHostilesRestentDesTextes) {
  const QStringList hostiles = {
      QStringLiteral("<script>alert(1)</script>"),
      QStringLiteral("</SCRIPT><img src=x onerror=alert(1)>"),
      QStringLiteral("</script\t><b>gras</b>"),
      QStringLiteral("ligne 1\r\nligne 2"),
      QStringLiteral("LF seul\n<SCRIPT>AjouterEvenement (\"1\", \"a\", \"b\", \"c\", \"d\", \"e\", \"f\");</SCRIPT>"),
      QStringLiteral("CR seul\rsuite"),
      QStringLiteral("sépar\u2028ateurs\u2029Unicode"),
      QStringLiteral("guillemets \" et ' et \\ et \\\" fin\\"),
      QStringLiteral("<!-- commentaire --> ]]> &lt;b&gt; &amp;"),
      QString::fromUtf16(u"contr\u0000\u0001\u001b\u007f\u0085ôles \U0001F600"),
      QString::fromUtf16(u"C1 : NEL\u0085CSI\u009b31m fin\u0080\u009f"),
  };
  // A hostile category name and priority, as texts from elsewhere could be.
  const QString categorie = QStringLiteral("Cat</script><i>\"'\\\r\n");
  const QString priorite = QStringLiteral("Prio<svg onload=x>\u2028");
  FJournal->DeclarerCategorie("Hostile", categorie, "", true, 1, 1);
  for (const QString& h : hostiles) {
    FMoment = FMoment.addMSecs(1);
    FJournal->AjouterEvenement("Hostile", priorite, h, QStringLiteral("détail ") + h, 0);
  }
  const QByteArray octets = Lire(FJournal->GetNomFichier());
  const QByteArray lignes = octets.mid(EnteteJournalHTML().toUtf8().size() + 2);
  EXPECT_FALSE(lignes.toLower().contains("</script\t")) << "a script closed by a text";
  EXPECT_EQ(lignes.count("\r\n"), hostiles.size());
  EXPECT_FALSE(lignes.contains("\xE2\x80\xA8"));
  // No C1 control (U+0080 to U+009F, UTF-8 C2 80 to C2 9F) reaches the file: NEL would end a line
  // for the tools that follow Unicode's line breaks, CSI starts a terminal's command.
  for (int c = 0x80; c <= 0x9F; ++c) EXPECT_FALSE(lignes.contains(QByteArray("\xC2") + char(c))) << c;

  const TypePageLue page = LirePage(FJournal->GetNomFichier());
  EXPECT_EQ(page.Balises, BalisesAttendues(hostiles.size()));
  EXPECT_EQ(page.Commentaires, 0);
  EXPECT_TRUE(page.Rejets.isEmpty()) << qPrintable(page.Rejets.join("\n"));
  ASSERT_EQ(page.Evenements.size(), hostiles.size());
  // A CR LF pair is one line break of the format; everything else comes back as it was.
  auto lu = [](QString ATexte) { return ATexte.replace("\r\n", "\n"); };
  for (int i = 0; i < hostiles.size(); ++i) {
    const QStringList& e = page.Evenements[i];
    EXPECT_EQ(e[0], QString::number(QCoreApplication::applicationPid()));
    EXPECT_EQ(e[1], lu(categorie)) << qPrintable(e[1]);
    EXPECT_EQ(e[2], priorite) << qPrintable(e[2]);
    EXPECT_EQ(e[3], lu(hostiles[i])) << qPrintable(e[3]);
    EXPECT_EQ(e[4], QStringLiteral("détail ") + lu(hostiles[i])) << qPrintable(e[4]);
    EXPECT_EQ(e[5], QStringLiteral("07/03/2013"));
    EXPECT_EQ(e[6], QStringLiteral("14:05:09:%1").arg(43 + i));
  }
}

TEST_F(JournalFichier, EchappementDesChampsSelonLeFormat) {
  // The escapes of the format for backslash, CR LF and quotes, in that order.
  EXPECT_EQ(EchapperChaineScript(QStringLiteral("a\\b\r\nc\"d'e")), QStringLiteral("a\\\\b\\nc\\\"d\\'e"));
  EXPECT_EQ(EchapperChaineScript(QStringLiteral("</x>")), QStringLiteral("\\u003C/x\\u003E"));
  // Every control as \uXXXX: C1 (NEL, CSI and the others) as C0 and DEL; U+00A0 is a text's.
  const struct {
    const char16_t* Texte;
    const char* Echappe;
  } controles[] = {
      {u"a\u0001b", "a\\u0001b"},   {u"a\u007fb", "a\\u007Fb"},   {u"a\u0080b", "a\\u0080b"},
      {u"a\u0085b", "a\\u0085b"},   {u"a\u009bb", "a\\u009Bb"},   {u"a\u009fb", "a\\u009Fb"},
      {u"a\u00a0b", "a\u00a0b"},     {u"a\u2028b", "a\\u2028b"},
  };
  for (const auto& c : controles)
    EXPECT_EQ(EchapperChaineScript(QString::fromUtf16(c.Texte)), QString::fromUtf8(c.Echappe)) << c.Echappe;
  EXPECT_EQ(HeureJournal(QDateTime(QDate(2013, 3, 7), QTime(4, 5, 9, 7))), QStringLiteral("04:05:09:7"));
  EXPECT_EQ(DateJournal(QDateTime(QDate(2013, 3, 7), QTime(4, 5, 9, 7))), QStringLiteral("07/03/2013"));
  EXPECT_EQ(HorodatageSauvegarde(QDateTime(QDate(2013, 3, 7), QTime(14, 5, 9, 42))),
            QStringLiteral("07_03_13__14_05_09_042"));
}

TEST_F(JournalFichier, RotationAuDelaDeLaTailleMaximale) {
  Ajouter("premier");
  ASSERT_NE(FJournal->GetFlux(), nullptr);
  Completer(TJournalEvenementsHTML::TailleMax);
  EXPECT_EQ(QFileInfo(FJournal->GetNomFichier()).size(), 1000000);
  // Exactly the maximum: no rotation, the event goes after.
  Ajouter("deuxième");
  EXPECT_TRUE(Sauvegardes().isEmpty());
  const QByteArray avant = Lire(FJournal->GetNomFichier());
  ASSERT_GT(avant.size(), 1000000);

  Ajouter("troisième");
  const QString nom = "Backup_07_03_13__14_05_09_045.log";
  ASSERT_EQ(Sauvegardes(), QStringList{nom});
  EXPECT_EQ(Lire(Objet()->DossierJournal() + "/" + nom), avant);
  const TypePageLue page = LirePage(FJournal->GetNomFichier());
  EXPECT_EQ(page.Balises, BalisesAttendues(2));
  ASSERT_EQ(page.Evenements.size(), 2);
  EXPECT_EQ(page.Evenements[0].mid(1, 5), (QStringList{"Interne", "Informations", "Taille maximale atteinte",
                                                      "Sauvegarde dans le fichier : " + nom, "07/03/2013"}));
  EXPECT_EQ(page.Evenements[0][6], "14:05:09:45");
  EXPECT_EQ(page.Evenements[1][3], "troisième");
  EXPECT_EQ(Objet()->NbEchecsEcriture(), 0);
  EXPECT_TRUE(FEvenements.empty());
}

// A backup that cannot be made (here a folder holds its name) keeps the log whole; the next try
// waits a minute, and a log that reaches ten times its maximum is emptied all the same, saying why.
TEST_F(JournalFichier, SauvegardeImpossibleBornee) {
  Ajouter("premier");
  Completer(TJournalEvenementsHTML::TailleMax + 10);
  ASSERT_TRUE(QDir().mkpath(Objet()->DossierJournal() + "/Backup_07_03_13__14_05_09_044.log"));
  Ajouter("deuxième");
  EXPECT_EQ(Objet()->NbEchecsEcriture(), 1);
  EXPECT_GT(QFileInfo(FJournal->GetNomFichier()).size(), TJournalEvenementsHTML::TailleMax);
  // Within the minute nothing is tried again: the failure count stays.
  FMoment = FMoment.addSecs(30);
  Ajouter("troisième");
  EXPECT_EQ(Objet()->NbEchecsEcriture(), 1);

  // Past ten times the maximum, with the backup still impossible, the log starts again.
  Completer(TJournalEvenementsHTML::TailleMax * TJournalEvenementsHTML::FacteurTailleSansSauvegarde + 10);
  FMoment = FMoment.addSecs(31);
  ASSERT_TRUE(QDir().mkpath(Objet()->DossierJournal() + "/Backup_" +
                            FMoment.addMSecs(1).toString("dd_MM_yy__hh_mm_ss_zzz") + ".log"));
  Ajouter("quatrième");
  const TypePageLue page = LirePage(FJournal->GetNomFichier());
  ASSERT_EQ(page.Evenements.size(), 2);
  EXPECT_EQ(page.Evenements[0][3], "Taille maximale atteinte");
  EXPECT_TRUE(page.Evenements[0][4].startsWith("Journal vidé sans copie de sauvegarde : "))
      << page.Evenements[0][4].toStdString();
  EXPECT_EQ(page.Evenements[1][3], "quatrième");
  EXPECT_EQ(Objet()->NbEchecsEcriture(), 2);
}

TEST_F(JournalFichier, DixSauvegardesAuPlus) {
  Ajouter("premier");
  const QString dossier = Objet()->DossierJournal();
  // Another case of the prefix is neither counted nor deleted, nor is a folder.
  auto creerFichier = [&](const QString& ANom) {
    QFile f(dossier + "/" + ANom);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("ancienne");
  };
  creerFichier("backup_minuscule.log");
  ASSERT_TRUE(QDir(dossier).mkdir("Backup_dossier"));
  QStringList anciennes;
  for (int i = 0; i < 10; ++i) {
    // Distinct creation times, oldest first: the file system stamps them with a clock of a few
    // milliseconds' grain (one kernel tick, up to 10 ms).
    QThread::msleep(25);
    anciennes << QStringLiteral("Backup_0%1_01_13__00_00_00_000.log").arg(i);
    creerFichier(anciennes.last());
  }
  QThread::msleep(25);
  Completer(TJournalEvenementsHTML::TailleMax + 1);
  Ajouter("déclencheur");
  QStringList attendues = anciennes.mid(1);
  attendues << "Backup_07_03_13__14_05_09_044.log";
  attendues.sort();
  EXPECT_EQ(Sauvegardes().join(" "), attendues.join(" "));
  EXPECT_TRUE(QFileInfo::exists(dossier + "/backup_minuscule.log"));
  EXPECT_TRUE(QFileInfo(dossier + "/Backup_dossier").isDir());
  // A smaller maximum still removes one backup per rotation.
  FJournal->SetNbSauvegardesMax(5);
  EXPECT_EQ(FJournal->GetNbSauvegardesMax(), 5);
  Completer(TJournalEvenementsHTML::TailleMax + 1);
  Ajouter("encore");
  EXPECT_EQ(Sauvegardes().size(), 10);
  EXPECT_FALSE(Sauvegardes().contains(anciennes[1]));
}

// A disk that fills up: a small memory file system when the tests may mount one, and always a
// file-size limit of the process, which the system enforces in the same way.
enum class GenreDisquePlein { SystemeDeFichiersPlein, LimiteTailleFichier };

class DisquePlein : public JournalFichier, public ::testing::WithParamInterface<GenreDisquePlein> {
 protected:
  void TearDown() override {
    if (FMonte) {
      FJournal = nullptr;
      ::umount(QFile::encodeName(FPoint).constData());
    }
    JournalFichier::TearDown();
  }
  bool Monter() {
    if (::geteuid() != 0) return false;
    FPoint = FDossier.path() + "/petit";
    QDir().mkpath(FPoint);
    FMonte = ::mount("tmpfs", QFile::encodeName(FPoint).constData(), "tmpfs", 0, "size=1200k,mode=0700") == 0;
    return FMonte;
  }
  QString FPoint;
  bool FMonte = false;
};

TEST_P(DisquePlein, LesAnciennesEntreesRestent) {
  const QString gros(20000, QLatin1Char('x'));
  int ecrits = 0;
  if (GetParam() == GenreDisquePlein::SystemeDeFichiersPlein) {
    if (!Monter()) GTEST_SKIP() << "no memory file system can be mounted here";
    CreerJournal(FPoint);
    while (QFileInfo(FJournal->GetNomFichier()).size() <= TJournalEvenementsHTML::TailleMax) {
      Ajouter(QString::number(ecrits++), gros);
      ASSERT_EQ(Objet()->NbEchecsEcriture(), 0);
    }
    // No room for the backup: the log is kept whole; events go on until the disk is full.
    for (int i = 0; i < 30 && QFileInfo(FJournal->GetNomFichier()).size() > 0; ++i) {
      const int64_t taille = QFileInfo(FJournal->GetNomFichier()).size();
      Ajouter(QString::number(ecrits), gros);
      if (QFileInfo(FJournal->GetNomFichier()).size() == taille) break;
      ++ecrits;
    }
  } else {
    while (QFileInfo(FJournal->GetNomFichier()).size() <= TJournalEvenementsHTML::TailleMax) {
      Ajouter(QString::number(ecrits++), gros);
      ASSERT_EQ(Objet()->NbEchecsEcriture(), 0);
    }
    const QByteArray avant = Lire(FJournal->GetNomFichier());
    struct rlimit ancienne {};
    ::getrlimit(RLIMIT_FSIZE, &ancienne);
    const auto ancienSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limite = ancienne;
    limite.rlim_cur = 500000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limite), 0);
    Ajouter("perdu 1", gros);
    Ajouter("perdu 2", gros);
    ::setrlimit(RLIMIT_FSIZE, &ancienne);
    std::signal(SIGXFSZ, ancienSignal);
    EXPECT_EQ(Lire(FJournal->GetNomFichier()), avant);
    EXPECT_TRUE(Sauvegardes().isEmpty());
    // Room again, and the minute between two tries gone: the backup holds every earlier entry, and
    // the return is reported.
    FMoment = FMoment.addSecs(61);
    Ajouter("retour");
    ASSERT_EQ(Sauvegardes().size(), 1);
    EXPECT_EQ(Lire(Objet()->DossierJournal() + "/" + Sauvegardes()[0]), avant);
    EXPECT_EQ(NombreEvenements(plateforme::EVENEMENT_INFORMATION), 1);
    EXPECT_TRUE(FEvenements.back().Message.contains("2 évènements n'y ont pas été écrits")) << qPrintable(FEvenements.back().Message);
    const TypePageLue apres = LirePage(FJournal->GetNomFichier());
    ASSERT_EQ(apres.Evenements.size(), 2);
    EXPECT_EQ(apres.Evenements[1][3], "retour");
  }
  EXPECT_GT(Objet()->NbEchecsEcriture(), 1);
  EXPECT_FALSE(Objet()->DerniereErreur().isEmpty());
  // One report of the failure, however many writes failed.
  EXPECT_EQ(NombreEvenements(plateforme::EVENEMENT_ERREUR), 1);
  // Nothing half-written is left: neither a partial backup nor a partial line.
  const QString journal = GetParam() == GenreDisquePlein::LimiteTailleFichier && !Sauvegardes().isEmpty()
                              ? Objet()->DossierJournal() + "/" + Sauvegardes()[0]
                              : FJournal->GetNomFichier();
  const TypePageLue page = LirePage(journal);
  EXPECT_TRUE(page.Rejets.isEmpty());
  ASSERT_EQ(page.Evenements.size(), ecrits);
  for (int i = 0; i < ecrits; ++i) EXPECT_EQ(page.Evenements[i][3], QString::number(i));
  QStringList attendus{"Journal.log"};
  if (GetParam() == GenreDisquePlein::LimiteTailleFichier) attendus << Sauvegardes();
  attendus.sort();
  EXPECT_EQ(QDir(Objet()->DossierJournal())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)
                .join(" "),
            attendus.join(" "));
}

INSTANTIATE_TEST_SUITE_P(Journal, DisquePlein,
                         ::testing::Values(GenreDisquePlein::SystemeDeFichiersPlein,
                                           GenreDisquePlein::LimiteTailleFichier),
                         [](const auto& AInfo) {
                           return AInfo.param == GenreDisquePlein::SystemeDeFichiersPlein ? "SystemeDeFichiers"
                                                                                          : "LimiteTaille";
                         });

TEST_F(JournalFichier, CopieDeVisualisationPrivee) {
  const QString temporaire = FDossier.path() + "/tmp";
  QDir().mkpath(temporaire);
  const TVariableEnvironnementEssai tmpdir("TMPDIR", temporaire.toUtf8());
  QStringList ouverts;
  DefinirOuvertureVisionneuse([&](const QString& AChemin) { ouverts << AChemin; });
  // A link planted at the name a shared folder would use is never followed.
  const QString cible = FDossier.path() + "/cible";
  ASSERT_TRUE(QFile::link(cible, temporaire + "/Journal.html"));

  EXPECT_EQ(FJournal->GetFlux(), nullptr);
  FJournal->Afficher();
  EXPECT_NE(FJournal->GetFlux(), nullptr);
  ASSERT_EQ(ouverts.size(), 1);
  const QString copie = ouverts[0];
  const QFileInfo dossier(QFileInfo(copie).absolutePath());
  EXPECT_EQ(QFileInfo(copie).fileName(), "Journal.html");
  EXPECT_NE(dossier.absoluteFilePath(), QFileInfo(temporaire).absoluteFilePath());
  EXPECT_EQ(QFileInfo(dossier.absolutePath()).absoluteFilePath(), QFileInfo(temporaire).absoluteFilePath());
  struct stat etat {};
  ASSERT_EQ(::lstat(QFile::encodeName(dossier.absoluteFilePath()).constData(), &etat), 0);
  EXPECT_EQ(etat.st_mode & 0777, 0700u);
  ASSERT_EQ(::lstat(QFile::encodeName(copie).constData(), &etat), 0);
  EXPECT_TRUE(S_ISREG(etat.st_mode));
  EXPECT_EQ(etat.st_mode & 0777, 0600u);
  EXPECT_EQ(Lire(copie), EnteteJournalHTML().toUtf8() + "\r\n");
  EXPECT_FALSE(QFileInfo::exists(cible));

  // A second display replaces the copy in the same private folder.
  Ajouter("après");
  FJournal->Afficher();
  ASSERT_EQ(ouverts.size(), 2);
  EXPECT_EQ(ouverts[1], copie);
  EXPECT_EQ(Lire(copie), Lire(FJournal->GetNomFichier()));
  // The copy and its folder go with the journal.
  FJournal = nullptr;
  EXPECT_FALSE(dossier.exists());
  DefinirOuvertureVisionneuse(nullptr);
}

TEST_F(JournalFichier, DossierImpossibleNeLevePas) {
  // The journal folder would be under a file: writing fails quietly, is counted and reported once.
  QFile bouchon(FDossier.path() + "/bouchon");
  ASSERT_TRUE(bouchon.open(QIODevice::WriteOnly));
  bouchon.close();
  CreerJournal(FDossier.path() + "/bouchon");
  Ajouter("un");
  Ajouter("deux");
  EXPECT_EQ(FJournal->GetFlux(), nullptr);
  EXPECT_EQ(Objet()->NbEchecsEcriture(), 2);
  EXPECT_EQ(NombreEvenements(plateforme::EVENEMENT_ERREUR), 1);
  EXPECT_THROW(FJournal->Afficher(), EFOpenError);
}


// The journal is written neither through a link (in the log's place or the folder's) nor into a
// folder others can write; its backups are readable by the program's user alone, like the log.
TEST_F(JournalFichier, NiLienNiDossierOuvertAuxAutres) {
  const QString cible = FDossier.path() + "/cible.txt";
  {
    QFile f(cible);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("intact");
  }
  auto mode = [](const QString& AChemin) {
    struct stat etat {};
    return ::lstat(QFile::encodeName(AChemin).constData(), &etat) == 0 ? int(etat.st_mode & 07777) : -1;
  };

  // A link in the log's place.
  ASSERT_TRUE(QDir().mkpath(Objet()->DossierJournal()));
  ASSERT_TRUE(QFile::link(cible, FJournal->GetNomFichier()));
  Ajouter("un");
  EXPECT_EQ(Lire(cible), "intact");
  EXPECT_EQ(Objet()->NbEchecsEcriture(), 1);
  EXPECT_EQ(FJournal->GetFlux(), nullptr);

  // A link in the folder's place.
  const QString autre = FDossier.path() + "/autre";
  ASSERT_TRUE(QDir().mkpath(autre));
  ASSERT_TRUE(QDir().mkpath(FDossier.path() + "/lien"));
  CreerJournal(FDossier.path() + "/lien");
  ASSERT_TRUE(QFile::link(autre, Objet()->DossierJournal().chopped(Objet()->DossierJournal().endsWith('/') ? 1 : 0)));
  Ajouter("deux");
  EXPECT_TRUE(QDir(autre).entryList(QDir::Files).isEmpty());
  EXPECT_EQ(Objet()->NbEchecsEcriture(), 1);

  // A folder other users can write.
  CreerJournal(FDossier.path() + "/ouvert");
  ASSERT_TRUE(QDir().mkpath(Objet()->DossierJournal()));
  ASSERT_EQ(::chmod(QFile::encodeName(Objet()->DossierJournal()).constData(), 0777), 0);
  Ajouter("trois");
  EXPECT_FALSE(QFileInfo::exists(FJournal->GetNomFichier()));
  EXPECT_EQ(Objet()->NbEchecsEcriture(), 1);

  // A sound folder: the log and its backup are the user's alone.
  CreerJournal(FDossier.path() + "/sain");
  Ajouter("premier");
  Completer(TJournalEvenementsHTML::TailleMax + 10);
  Ajouter("deuxième");
  ASSERT_EQ(Sauvegardes().size(), 1);
  EXPECT_EQ(mode(FJournal->GetNomFichier()), 0600);
  EXPECT_EQ(mode(Objet()->DossierJournal() + "/" + Sauvegardes().first()), 0600);
  EXPECT_EQ(mode(Objet()->DossierJournal().chopped(Objet()->DossierJournal().endsWith('/') ? 1 : 0)), 0700);
  EXPECT_EQ(Objet()->NbEchecsEcriture(), 0);
}

}  // namespace
