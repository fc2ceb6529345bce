#include "logger_debug.h"

#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <new>

namespace {

QString Texte(const TBaseDbgLogger& ALogger) { return QString::fromUtf8(ALogger.Contenu()); }

TEST(LoggerDebug, PrefixesEnTeteDeChaqueLigne) {
  auto* s = new TStringStorage;
  TLogger logger(s);
  logger.PushPrefixe(QStringLiteral("[a]"));
  logger.ad(QStringLiteral("x"));  // the first push wrote "[a]" at once
  logger.PushPrefixe(QStringLiteral("[b]"));  // the line is prefixed: shows from the next line
  logger.adln().ad(int32_t(42)).ad_().ad(true).adln(QStringLiteral(" fin"));
  logger.ad_(uint16_t(7)).adln(1.5);
  // At the start of a line the first pop writes the prefixes left at once; the next ones show
  // from the next line, and a pop with none left does nothing.
  logger.PopPrefixe();
  logger.PopPrefixe();
  logger.PopPrefixe();
  logger.adfln(QStringLiteral("%s=%d"), QStringLiteral("n"), 3);
  EXPECT_EQ(s->GetAsString().toStdString(), std::string("[a]x\r\n[a][b]42 true fin\r\n[a][b]7 1,5\r\n[a]n=3\r\n"));
}

struct CasStyle {
  TypeIndentStyle Style;
  const char* Attendu;
};

TEST(LoggerDebug, BlocsEtEntreesParStyle) {
  const CasStyle cas[] = {
      {indArrow, "--> bloc\r\n  *** message\r\n<-- bloc\r\n"},
      {indXML, "<node name=\"bloc\">\r\n  <log val=\"message\"/>\r\n</node> <!-- bloc -->\r\n"},
      {indYAML, "bloc\r\n  log : message\r\n"},
  };
  for (const CasStyle& c : cas) {
    TDebugLogger logger;
    if (c.Style == indXML) logger.IndentXML();
    if (c.Style == indYAML) logger.IndentYAML();
    {
      TRef<IIndentInterface> bloc = logger.push(QStringLiteral("bloc"));
      TRef<IIndentInterface> copie = bloc;
      bloc = nullptr;  // another reference still holds the block open
      logger.logln(QStringLiteral("message"));
    }
    logger.pop();  // nothing is open any more
    EXPECT_EQ(Texte(logger), QString::fromUtf8(c.Attendu)) << c.Style;
  }
}

// A block released after its logger went closes nothing: not another logger that took the
// freed logger's place in memory either.
TEST(LoggerDebug, BlocLibereApresSonLogger) {
  alignas(TDebugLogger) unsigned char place[sizeof(TDebugLogger)];
  auto* premier = new (place) TDebugLogger;
  TRef<IIndentInterface> orphelin = premier->push(QStringLiteral("premier"));
  premier->~TDebugLogger();
  auto* second = new (place) TDebugLogger;
  TRef<IIndentInterface> bloc = second->push(QStringLiteral("second"));
  orphelin = nullptr;
  second->logln(QStringLiteral("dans le bloc"));
  bloc = nullptr;
  EXPECT_EQ(Texte(*second), QStringLiteral("--> second\r\n  *** dans le bloc\r\n<-- second\r\n"));
  second->~TDebugLogger();
  // Released last, as when a block outlives the process's logger.
  auto* dernier = new TDebugLogger;
  TRef<IIndentInterface> tardif = dernier->push(QStringLiteral("tardif"));
  delete dernier;
  tardif = nullptr;
}

TEST(LoggerDebug, FiltrageParEtiquettes) {
  TDebugLogger logger;
  int objet = 0, autre = 0;
  logger.Tag(&objet);
  logger.Tag(&objet);
  logger.logln(&autre, QStringLiteral("caché")).ad(QStringLiteral(" suite")).adln();
  EXPECT_FALSE(logger.push(&autre, QStringLiteral("bloc")));
  logger.logln(&objet, QStringLiteral("vu"));
  logger.Untag(&objet);
  EXPECT_TRUE(logger.isNotTagged(&objet));
  logger.log_(&objet, QStringLiteral("caché aussi"));
  EXPECT_EQ(Texte(logger), QStringLiteral("*** vu\r\n"));
}

TEST(LoggerDebug, EchoVersUnMemoEtVidage) {
  QPlainTextEdit memo;
  auto logger = std::make_unique<TDebugLogger>();
  logger->ToMemo(&memo);
  logger->ad(QStringLiteral("un")).adln().ad(QStringLiteral("deux"));
  EXPECT_EQ(memo.toPlainText(), QStringLiteral("un"));
  QTemporaryDir dossier;
  logger->Dump(dossier.filePath(QStringLiteral("trace.log")));
  QFile f(dossier.filePath(QStringLiteral("trace.log")));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("un\r\ndeux"));
  // The line left open reaches the memo when its sink goes.
  logger->Silent();
  EXPECT_EQ(memo.toPlainText(), QStringLiteral("un\ndeux"));
  // A file that cannot be written is told to the debugger output.
  QString sortie;
  DefinirSortieDebogueur([&](const QString& t) { sortie = t; });
  logger->Dump(dossier.filePath(QStringLiteral("absent/trace.log")));
  DefinirSortieDebogueur({});
  EXPECT_EQ(sortie, QStringLiteral("Debug Logger : save to file failed"));
}

TEST(LoggerDebug, LoggersGlobaux) {
  EXPECT_EQ(&TNilLogger::Instance(), &TNilLogger::Instance());
  EXPECT_EQ(DebugLogger().Style(), indYAML);
  QBuffer b;
  b.open(QIODevice::ReadWrite);
  TUTF8StreamStorage s(&b);
  s.ad(QStringLiteral("é"));
  s.ad(QString());
  s.ad_();
  s.adln();
  EXPECT_EQ(b.data(), QByteArray("\xC3\xA9 \r\n"));
  s.clear();
  EXPECT_TRUE(b.data().isEmpty());
}

}  // namespace
