// Reading a device whole up to a limit: the bytes, one more past the limit, and memory that
// follows the content rather than the limit.

#include "lecture_bornee.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using plateforme::LireAuPlus;

TEST(LectureBornee, JusquALaLimitePlusUn) {
  QTemporaryDir dossier;
  const struct {
    qsizetype Taille;
    qint64 Maximum;
    qsizetype Attendu;
  } cas[] = {{0, 10, 0}, {9, 10, 9}, {10, 10, 10}, {11, 10, 11}, {200000, 10, 11},
             {200000, 150000, 150001}, {200000, 200000, 200000}, {5, 0, 1}};
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Taille);
    QByteArray contenu(c.Taille, 0);
    for (qsizetype i = 0; i < c.Taille; ++i) contenu[i] = char(i * 7 + i / 256);
    QFile f(dossier.filePath(QStringLiteral("f")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(contenu), c.Taille);
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray lu = LireAuPlus(f, c.Maximum);
    EXPECT_EQ(lu, contenu.left(c.Attendu));
  }
}

TEST(LectureBornee, LaMemoirePriseSuitLeContenuPasLaLimite) {
  // A file of a few bytes under a limit of 64 MiB: the former reading set aside the whole limit
  // for each file.
  QTemporaryDir dossier;
  QFile f(dossier.filePath(QStringLiteral("petit.xml")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("<ROOT/>");
  f.close();
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray lu = LireAuPlus(f, qint64(64) * 1024 * 1024);
  EXPECT_EQ(lu, QByteArray("<ROOT/>"));
  EXPECT_LE(lu.capacity(), 64);
}

TEST(LectureBornee, FluxSequentiel) {
  // A pipe announces no size: read in pieces until its end, or one byte past the limit.
  int tube[2];
  ASSERT_EQ(pipe(tube), 0);
  // Within the pipe's buffer (64 KiB), so that the writes never wait.
  const QByteArray contenu(60000, 'p');
  ASSERT_EQ(write(tube[1], contenu.constData(), 30000), 30000);
  ASSERT_EQ(write(tube[1], contenu.constData() + 30000, 30000), 30000);
  close(tube[1]);
  QFile f;
  ASSERT_TRUE(f.open(tube[0], QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
  ASSERT_TRUE(f.isSequential());
  EXPECT_EQ(LireAuPlus(f, 40000), contenu.left(40001));
}
