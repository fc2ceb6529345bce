#include "chemins.h"
#include "trace.h"
#include "trace_simple.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <type_traits>

#include <sys/resource.h>
#include <sys/stat.h>

#include <thread>
#include <vector>

namespace {

QByteArray LireTrace(const QString& AChemin) {
  QFile f(AChemin);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(TCustomTraceur, FichierNeufEtFichierExistant) {
  QTemporaryDir d;
  ASSERT_TRUE(d.isValid());
  const QString nom = d.filePath("objets.trace");
  {
    TCustomTraceur t(nom);
    EXPECT_EQ(t.TracerChaine(QStringLiteral("Début é")), QStringLiteral("Début é\r\n"));
    t.TracerAttribut(QStringLiteral("Nom"), QStringLiteral("Valeur"));
    EXPECT_EQ(t.TracerDebutParagraphe(QStringLiteral("classe"), QStringLiteral("TObjet")), QStringLiteral("TObjet\r\n"));
    EXPECT_EQ(t.TracerFinParagraphe(QStringLiteral("classe")), QString());
    // Other writers are kept out while the tracer lives: a second one falls back to memory.
    TCustomTraceur second(nom);
    second.TracerChaine(QStringLiteral("perdu"));
    EXPECT_NE(qobject_cast<QFile*>(second.Stream()), qobject_cast<QFile*>(t.Stream()));
  }
  EXPECT_EQ(LireTrace(nom), QByteArray("\xEF\xBB\xBF" "D\xC3\xA9" "but \xC3\xA9\r\nNom = Valeur\r\nTObjet\r\n"));
  {
    TCustomTraceur t(nom);
    t.TracerChaine(QStringLiteral("suite"));
  }
  EXPECT_EQ(LireTrace(nom), QByteArray("\xEF\xBB\xBF" "D\xC3\xA9" "but \xC3\xA9\r\nNom = Valeur\r\nTObjet\r\nsuite\r\n"));
  {
    TCustomTraceur t(nom);
    t.Effacer();
    t.TracerChaine(QStringLiteral("neuf"));
  }
  EXPECT_EQ(LireTrace(nom), QByteArray("\xEF\xBB\xBFneuf\r\n"));
  // A file that cannot be created: memory.
  TCustomTraceur m(d.filePath("absent/x.trace"));
  m.TracerChaine(QStringLiteral("x"));
  EXPECT_FALSE(QFile::exists(d.filePath("absent/x.trace")));
}

TEST(TCustomTraceur, FormeDesLignes) {
  TCustomTraceur t;
  QStringList recues;
  t.SetOnTraceChangeEvent([&](TCustomTraceur* ATraceur, const QString& ALigne) {
    EXPECT_EQ(ATraceur, &t);
    recues << ALigne;
  });
  t.SetAvecNumerosDeLigne(true);
  for (int i = 1; i <= 3; ++i) t.TracerChaine(QStringLiteral("ligne"));
  EXPECT_EQ(t.TracerChaine(QString()), QString());
  EXPECT_EQ(t.LigneCourante(), 3);
  EXPECT_EQ(t.TracerChaine(QStringLiteral("quatre")), QStringLiteral("[     4 ] quatre\r\n"));
  t.SetAvecNumerosDeLigne(false);
  t.SetIndentation(2);
  EXPECT_EQ(t.TracerChaine(QStringLiteral("a\r\nb")), QStringLiteral("    a\r\n    b\r\n"));
  t.SetAvecDateEtHeure(true);
  t.SetIndentation(0);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d \\| x\\r\\n$"))
                  .match(t.TracerChaine(QStringLiteral("x")))
                  .hasMatch());
  EXPECT_EQ(recues.size(), 6);
  EXPECT_EQ(recues[0], QStringLiteral("[     1 ] ligne\r\n"));
  // The memory destination starts with the byte-order mark, lines follow in UTF-8.
  auto* memoire = t.Stream();
  memoire->seek(0);
  EXPECT_TRUE(memoire->readAll().startsWith("\xEF\xBB\xBF[     1 ] ligne\r\n"));
  t.SetActif(false);
  EXPECT_EQ(t.TracerChaine(QStringLiteral("rien")), QString());
  EXPECT_EQ(TCustomTraceur::TracerChaine(nullptr, QStringLiteral("rien")), QString());
  EXPECT_EQ(TCustomTraceur::TracerAttribut(nullptr, QStringLiteral("a"), QStringLiteral("b")), QString());

  const struct {
    int Valeur, Indentation, Taille;
  } bornes[] = {{-3, 0, 1}, {0, 0, 1}, {5, 5, 5}, {20, 20, 8}};
  for (const auto& b : bornes) {
    t.SetIndentation(b.Valeur);
    t.SetTailleIndent(b.Valeur);
    EXPECT_EQ(t.Indentation(), b.Indentation);
    EXPECT_EQ(t.TailleIndent(), b.Taille);
  }
  TCustomTraceur f;
  EXPECT_EQ(f.TracerChaine(QStringLiteral("%s = %d"), {QStringLiteral("n"), 3}), QStringLiteral("n = 3\r\n"));
}

TEST(TCustomTraceur, UnFormatQuiNeConvientPasPerdLaLigneSansLever) {
  TCustomTraceur t;
  t.SetAvecNumerosDeLigne(true);
  int evenements = 0;
  t.SetOnTraceChangeEvent([&](TCustomTraceur*, const QString&) { ++evenements; });
  QString r = QStringLiteral("?");
  EXPECT_NO_THROW(r = t.TracerChaine(QStringLiteral("%d octets"), {QStringLiteral("pas un nombre")}));
  EXPECT_EQ(r, QString());
  EXPECT_NO_THROW(r = t.TracerChaine(QStringLiteral("%s et %s"), {QStringLiteral("un")}));
  EXPECT_EQ(r, QString());
  EXPECT_NO_THROW(r = TCustomTraceur::TracerChaine(&t, QStringLiteral("%"), {1}));
  EXPECT_EQ(r, QString());
  EXPECT_EQ(t.LigneCourante(), 0);
  EXPECT_EQ(evenements, 0);
  EXPECT_EQ(t.TracerChaine(QStringLiteral("%d octets"), {12}), QStringLiteral("[     1 ] 12 octets\r\n"));
}

// The size beyond which this process may not write a file, for one block: a write that crosses it
// is cut short and the next one fails, as on a full disk.
class TLimiteTailleFichiers {
 public:
  explicit TLimiteTailleFichiers(qint64 ALimite) {
    FSignal = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &FAncienne);
    rlimit l = FAncienne;
    l.rlim_cur = rlim_t(ALimite);
    setrlimit(RLIMIT_FSIZE, &l);
  }
  ~TLimiteTailleFichiers() {
    setrlimit(RLIMIT_FSIZE, &FAncienne);
    std::signal(SIGXFSZ, FSignal);
  }

 private:
  rlimit FAncienne{};
  void (*FSignal)(int) = SIG_DFL;
};

// A line that does not fit is lost whole: neither half of it nor a line glued to a fragment.
TEST(TCustomTraceur, DisquePleinLaLigneEntiereOuRien) {
  QTemporaryDir d;
  ASSERT_TRUE(d.isValid());
  const struct {
    int LignesAvant;  // lines written before the disk fills up
    int Place;        // bytes left then (less than the line: 3 lines the BOM alone)
  } cas[] = {{0, 2}, {0, 5}, {2, 6}};
  for (const auto& c : cas) {
    SCOPED_TRACE(c.LignesAvant * 100 + c.Place);
    const QString nom = d.filePath(QStringLiteral("plein%1-%2.trace").arg(c.LignesAvant).arg(c.Place));
    TCustomTraceur t(nom);
    t.SetAvecNumerosDeLigne(true);
    QByteArray attendu("\xEF\xBB\xBF");
    for (int i = 1; i <= c.LignesAvant; ++i) attendu += t.TracerChaine(QStringLiteral("avant")).toUtf8();
    QString perdue = QStringLiteral("?");
    {
      TLimiteTailleFichiers limite(QFileInfo(nom).size() + c.Place);
      perdue = t.TracerChaine(QStringLiteral("ligne coupée par le disque plein"));
    }
    EXPECT_EQ(perdue, QString());
    EXPECT_EQ(t.LigneCourante(), c.LignesAvant);
    const QString apres = t.TracerChaine(QStringLiteral("après"));
    EXPECT_EQ(apres, Format(u"[ %5d ] après\r\n", c.LignesAvant + 1));
    attendu += apres.toUtf8();
    EXPECT_EQ(LireTrace(nom), attendu);
  }
}

// Each tracable class names itself: there is no name to inherit from the base by mistake.
static_assert(std::is_abstract_v<TCustomTracable>);

class TObjetTrace : public TCustomTracable {
 public:
  QString NomClasseTracable() const override { return QStringLiteral("TObjetTrace"); }
  QString TracerDeclaration(TCustomTraceur* ATraceur) override {
    return TCustomTraceur::TracerAttribut(ATraceur, QStringLiteral("Declaration"), QStringLiteral("x"));
  }
  QString TracerValeurs(int ADetail, TCustomTraceur* ATraceur) override {
    return TCustomTraceur::TracerChaine(ATraceur, QStringLiteral("Detail %d"), {ADetail});
  }
};

class TObjetTraceDerive : public TObjetTrace {
 public:
  QString NomClasseTracable() const override { return QStringLiteral("TObjetTraceDerive"); }
};

TEST(TCustomTracable, ParagrapheDeLObjet) {
  TObjetTrace* o = Creer<TObjetTrace>();
  TCustomTraceur t;
  EXPECT_EQ(o->Tracer(2, &t), QStringLiteral("TObjetTrace\r\n  Declaration = x\r\n  Detail 2\r\n"));
  EXPECT_EQ(t.Indentation(), 0);
  EXPECT_EQ(o->Tracer(1, nullptr), QStringLiteral("TObjetTrace\r\n  Declaration = x\r\n  Detail 1\r\n"));
  EXPECT_EQ(TraceurParDefaut()->LigneCourante() >= 3, true);
  o->SetTracageActif(false);
  EXPECT_EQ(o->Tracer(2, &t), QString());
  TRef<ITracable> i = Supports<ITracable>(o->CommeInterface());
  EXPECT_TRUE(i);
  i = nullptr;
  o->Liberer();
  // The paragraph is headed by the object's own class, through the interface too.
  TObjetTraceDerive* derive = Creer<TObjetTraceDerive>();
  i = Supports<ITracable>(derive->CommeInterface());
  EXPECT_EQ(i->Tracer(0, &t), QStringLiteral("TObjetTraceDerive\r\n  Declaration = x\r\n  Detail 0\r\n"));
  i = nullptr;
  derive->Liberer();
}

class TraceSimple : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(FDossier.isValid()); }
  QTemporaryDir FDossier;
};

TEST_F(TraceSimple, LignesDeControleEtNiveaux) {
  const QString nom = FDossier.filePath("journaux/Controleur.Reseau.traces");
  auto* t = new TTraceSimple(QStringLiteral("Reseau"), nom, false, 3, true);
  t->Tracer(QStringLiteral("éteinte"), 1);
  EXPECT_FALSE(QFile::exists(nom));
  TTraceSimple::Activer(QStringLiteral("Reseau"), 2);
  TTraceSimple::Activer(QStringLiteral("Reseau"), 2);
  TTraceSimple::Activer(QStringLiteral("reseau"), 5);  // names are exact
  t->Tracer(QStringLiteral("niveau 2"), 2);
  t->Tracer(QStringLiteral("niveau 3"), 3);
  t->Indenter();
  TTraceSimple::FormatterEtTracer(QStringLiteral("Reseau"), QStringLiteral("%s : %d octets"), {QStringLiteral("trame"), 12}, 1);
  TTraceSimple::FormatterEtTracer(t, QStringLiteral("%d"), {QStringLiteral("pas un nombre")}, 1);  // lost, not raised
  t->Desindenter();
  t->Desindenter();
  EXPECT_EQ(t->NiveauIndentation(), 0);
  t->TracerSi(QStringLiteral("si faux"), false, 1);
  t->TracerSi(QStringLiteral("si vrai"), true, 1);
  t->Desactiver();
  t->Desactiver();
  EXPECT_EQ(LireTrace(nom), QByteArray("Trace activée (2).\r\nniveau 2\r\n  trame : 12 octets\r\nsi vrai\r\nTrace désactivée.\r\n"));
  TTraceSimple::Effacer(QStringLiteral("Reseau"));
  EXPECT_FALSE(QFile::exists(nom));
  EXPECT_EQ(TTraceSimple::Trouver(QStringLiteral("Reseau")), t);
  delete t;
  EXPECT_EQ(TTraceSimple::Trouver(QStringLiteral("Reseau")), nullptr);
  TTraceSimple::Tracer(QStringLiteral("Reseau"), QStringLiteral("personne"), 0);
  TTraceSimple::Activer(static_cast<TTraceSimple*>(nullptr), 1);
}

TEST_F(TraceSimple, LignesDateesEtDossierImpossible) {
  const QString nom = FDossier.filePath("DebugME.traces");
  TTraceSimple t(QStringLiteral("Debug"), nom, true, 1, false);
  t.Activer(1);
  t.Tracer(QStringLiteral("ligne"), 1);
  t.Activer(0);
  t.Tracer(QStringLiteral("coupée"), 1);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d:\\d{3} : ligne\\r\\n$"))
                  .match(QString::fromUtf8(LireTrace(nom)))
                  .hasMatch())
      << LireTrace(nom).toStdString();
  // A folder that cannot be created (a file is in the way): the lines are lost silently.
  TTraceSimple perdue(QStringLiteral("Perdue"), nom + QStringLiteral("/dessous/x.traces"), false, 1, true);
  perdue.Activer(1);
  perdue.Tracer(QStringLiteral("x"), 1);
  EXPECT_FALSE(QFile::exists(nom + QStringLiteral("/dessous/x.traces")));
}

TEST_F(TraceSimple, DisquePleinLaLigneEntiereOuRien) {
  const QString nom = FDossier.filePath("Controleur.TempsTransfertFlux.traces");
  TTraceSimple t(QStringLiteral("Flux"), nom, false, 1, false);
  t.Activer(1);
  t.Tracer(QStringLiteral("première"), 1);
  {
    TLimiteTailleFichiers limite(QFileInfo(nom).size() + 4);
    t.Tracer(QStringLiteral("coupée par le disque plein"), 1);
  }
  t.Tracer(QStringLiteral("suivante"), 1);
  EXPECT_EQ(LireTrace(nom), QByteArray("premi\xC3\xA8re\r\nsuivante\r\n"));
  // A device that is always full: nothing written, nothing raised.
  if (QFileInfo::exists(QStringLiteral("/dev/full"))) {
    TTraceSimple plein(QStringLiteral("Plein"), QStringLiteral("/dev/full"), false, 1, true);
    EXPECT_NO_THROW(plein.Activer(1));
    EXPECT_NO_THROW(plein.Tracer(QStringLiteral("x"), 1));
  }
}

// A line's text never breaks it: every control character, C1 included, is written \uXXXX (the
// indentation and the date are the trace's own).
TEST_F(TraceSimple, LesCaracteresDeControleNeCoupentPasLaLigne) {
  const QString nom = FDossier.filePath("Controle.traces");
  TTraceSimple t(QStringLiteral("Controle"), nom, false, 1, false);
  t.Activer(1);
  t.Indenter();
  t.Tracer(QString::fromUtf16(u"PC\r\n01/01/2026 : faux\u0085NEL\u009b31mCSI\u0080\u009f\u007f\u2028\u2029\tfin \u00a0é"), 1);
  EXPECT_EQ(LireTrace(nom), QString::fromUtf16(u"  PC\\u000D\\u000A01/01/2026 : faux\\u0085NEL\\u009B31mCSI\\u0080"
                                               u"\\u009F\\u007F\\u2028\\u2029\\u0009fin \u00a0é\r\n")
                                .toUtf8());
  EXPECT_EQ(TexteLigneTrace(QStringLiteral("sans contrôle")), QStringLiteral("sans contrôle"));
  // On standard error a message keeps its own line feeds; nothing else of it reaches the terminal.
  EXPECT_EQ(TexteSortieErreur(QString::fromUtf16(u"un\u001b[2J\r\ndeux\u0085\u2028\n\ttrois")),
            QString::fromUtf16(u"un\\u001B[2J\\u000D\ndeux\\u0085\\u2028\n\\u0009trois"));
}

// The trace files may hold what peers sent: readable by their owner only, in folders made so,
// never written through a link, and one of ours left readable by others is narrowed.
TEST_F(TraceSimple, FichiersPrivesEtLiensRefuses) {
  const QString nom = FDossier.filePath("nouveau/sous/Prive.traces");
  TTraceSimple t(QStringLiteral("Prive"), nom, false, 1, false);
  t.Activer(1);
  t.Tracer(QStringLiteral("x"), 1);
  EXPECT_EQ(QFileInfo(nom).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
            QFile::Permissions());
  for (const QString& dossier : {FDossier.filePath("nouveau"), FDossier.filePath("nouveau/sous")}) {
    struct stat etat {};
    ASSERT_EQ(::stat(QFile::encodeName(dossier).constData(), &etat), 0);
    EXPECT_EQ(etat.st_mode & 0777, 0700u) << dossier.toStdString();
  }
  // A file of an earlier run, readable by all.
  const QString ancien = FDossier.filePath("Ancien.traces");
  {
    QFile f(ancien);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("ancienne\r\n");
  }
  ASSERT_TRUE(QFile::setPermissions(ancien, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
  TTraceSimple a(QStringLiteral("Ancien"), ancien, false, 1, false);
  a.Activer(1);
  a.Tracer(QStringLiteral("nouvelle"), 1);
  EXPECT_EQ(LireTrace(ancien), QByteArray("ancienne\r\nnouvelle\r\n"));
  EXPECT_EQ(QFileInfo(ancien).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
  // A link in the file's place (to a file another would have us write): nothing written through it.
  const QString cible = FDossier.filePath("cible");
  {
    QFile f(cible);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  const QString lien = FDossier.filePath("Lien.traces");
  ASSERT_TRUE(QFile::link(cible, lien));
  TTraceSimple l(QStringLiteral("Lien"), lien, false, 1, false);
  l.Activer(1);
  l.Tracer(QStringLiteral("détournée"), 1);
  EXPECT_EQ(QFileInfo(cible).size(), 0);
}

// Lines traced from several threads at once are all written, whole.
TEST_F(TraceSimple, LignesDePlusieursFilsToutesEcrites) {
  const QString nom = FDossier.filePath("Fils.traces");
  TTraceSimple t(QStringLiteral("Fils"), nom, false, 1, false);
  t.Activer(1);
  constexpr int NombreFils = 4, Lignes = 200;
  std::vector<std::thread> fils;
  for (int f = 0; f < NombreFils; ++f)
    fils.emplace_back([&t, f] {
      for (int i = 0; i < Lignes; ++i) t.Tracer(QStringLiteral("fil %1 ligne %2").arg(f).arg(i), 1);
    });
  for (std::thread& f : fils) f.join();
  const QList<QByteArray> lignes = LireTrace(nom).split('\n');
  ASSERT_EQ(lignes.size(), NombreFils * Lignes + 1);
  for (int i = 0; i < NombreFils * Lignes; ++i)
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^fil \\d ligne \\d+\r$")).match(QString::fromUtf8(lignes[i])).hasMatch())
        << lignes[i].toStdString();
}

// The program's traces lie in the program's folder until the program names another.
TEST(TraceSimpleDossier, DossierDesTracesDuProgramme) {
  const QString programme = QFileInfo(CheminExecutable()).completeBaseName();
  EXPECT_EQ(DossierTracesProgramme(), RepertoireExecutable());
  DefinirDossierTracesProgramme(QStringLiteral("/var/lib/orbalis"));
  EXPECT_EQ(DossierTracesProgramme(), QStringLiteral("/var/lib/orbalis/"));
  EXPECT_EQ(FichierTraceDuProgramme(QStringLiteral(".Reseau.traces")),
            QStringLiteral("/var/lib/orbalis/") + programme + QStringLiteral(".Reseau.traces"));
  DefinirDossierTracesProgramme(QString());
  EXPECT_EQ(FichierTraceDuProgramme(QStringLiteral(".DebugME.traces")),
            RepertoireExecutable() + programme + QStringLiteral(".DebugME.traces"));
}

}  // namespace
