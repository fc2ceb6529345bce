/*
 * Implements the network test helpers: byte and frame builders, a pause that turns the event loop,
 * a Python peer driven over its standard input and output, and the capture of the event journal
 * for a test's life. Each answer of the Python peer is awaited with Attendre, so the event loop
 * keeps turning while the script works.
 */
#include "aide_reseau.h"

#include "dictionnaire_extensions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

void Patienter(int ADelai) {
  QEventLoop boucle;
  QTimer::singleShot(ADelai, &boucle, &QEventLoop::quit);
  boucle.exec();
  // Deferred deletions posted meanwhile are sent now, so objects released with deleteLater are
  // gone when the caller resumes.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString Hex(const QByteArray& AOctets) {
  return AOctets.isEmpty() ? QStringLiteral("-") : QString::fromLatin1(AOctets.toHex());
}

QByteArray Octets(int ANombre, int ADebut) {
  QByteArray r(ANombre, Qt::Uninitialized);
  // char truncates: Octets(3, 254) gives fe ff 00.
  for (int i = 0; i < ANombre; ++i) r[i] = char(ADebut + i);
  return r;
}

QByteArray Entiers32(std::initializer_list<uint32_t> AValeurs) {
  QByteArray octets;
  for (const uint32_t v : AValeurs)
    for (int i = 0; i < 4; ++i) octets.append(char((v >> (8 * i)) & 0xFF));
  return octets;
}

QByteArray TrameOrdre(uint32_t ACode, const TypeInfosEchange& AOrigine, const QByteArray& ADonnees, uint8_t AVersion) {
  TCompresseurTrames compresseur;
  TypeEnteteOrdre entete;
  entete.Version = AVersion;
  entete.OrdreID = ACode;
  entete.Infos = AOrigine;
  entete.Taille = uint32_t(ADonnees.size());
  QByteArray trame;
  // A frame the compressor refuses fails the test, which still goes on with whatever trame holds.
  EXPECT_TRUE(compresseur.CompresserOrdre(entete, ADonnees.constData(), trame));
  return trame;
}

void TBufferEssai::Put(const QByteArray& AOctets) { ASSERT_TRUE(B->Put(AOctets.constData(), AOctets.size())); }

QString DemarrerPythonTenantUnPort(QProcess& AProcessus, const QString& ALiaison, const QString& ASuite) {
  AProcessus.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-c"), QStringLiteral("import socket,sys\n") + ALiaison +
                                              QStringLiteral("print(s.getsockname()[1],flush=True)\n") + ASuite});
  if (!AProcessus.waitForStarted(30000)) return {};
  // The script prints its port as its first line; no line within 30 s gives an empty text, as a
  // failed start does.
  if (!Attendre([&] { return AProcessus.canReadLine(); }, 30000)) return {};
  return QString::fromLatin1(AProcessus.readLine()).trimmed();
}

TProcessusPython::TProcessusPython(const QString& AScript, int ADelaiReponse) : FDelaiReponse(ADelaiReponse) {
  FProcessus.setProgram(QStringLiteral("/usr/bin/python3"));
  FProcessus.setArguments({QStringLiteral(ORB_SOURCE_DIR "/network/tests/") + AScript});
  FProcessus.start();
  FDemarre = FProcessus.waitForStarted(30000);
}

TProcessusPython::~TProcessusPython() {
  if (FProcessus.state() == QProcess::Running) {
    // Commande waits up to the answer delay for the reply to fin, then the script gets 5 s to
    // exit.
    Commande(QStringLiteral("fin"));
    if (!FProcessus.waitForFinished(5000)) FProcessus.kill();
  }
}

void TProcessusPython::Poster(const QString& ALigne) {
  FProcessus.write(ALigne.toUtf8() + '\n');
  // Handed to the script now, even while the caller does not turn the event loop.
  FProcessus.waitForBytesWritten(5000);
}

QString TProcessusPython::Reponse() {
  // The wait also stops when the script exits, so a crashed script answers at once with its error
  // output rather than after the whole delay.
  const bool recu = Attendre([this] { return FProcessus.canReadLine() || FProcessus.state() != QProcess::Running; },
                             FDelaiReponse);
  if (!recu || !FProcessus.canReadLine())
    return QStringLiteral("ERR pas de réponse: ") + QString::fromUtf8(FProcessus.readAllStandardError());
  return QString::fromUtf8(FProcessus.readLine()).trimmed();
}

QString TProcessusPython::Commande(const QString& ALigne) {
  Poster(ALigne);
  return Reponse();
}

void TJournauxEssai::AjouterEvenement(const QString& ACategorie, const QString& APriorite, const QString& AInfos,
                                      const QString& ADetail, uint32_t ANiveau) {
  QStringList champs({ACategorie, APriorite, AInfos, ADetail});
  if (FAvecNiveau) champs << QString::number(ANiveau);
  Lignes << champs.join(u'|');
}

TJournalInstalle::TJournalInstalle(bool AAvecNiveau)
    : Journal(Creer<TJournauxEssai>(AAvecNiveau)),
      FAncien(TSingletonDictionnaireExtensions::GetExtension(IJournauxEvenements::IID)) {
  // The previous journal is removed first so the test's journal is the one registered under the
  // interface; the destructor puts the old one back.
  TSingletonDictionnaireExtensions::SupprimerExtension(IJournauxEvenements::IID);
  TSingletonDictionnaireExtensions::AjouterExtension(IJournauxEvenements::IID, TRef<IInterface>(Journal->CommeInterface()));
}

TJournalInstalle::~TJournalInstalle() {
  TSingletonDictionnaireExtensions::SupprimerExtension(IJournauxEvenements::IID);
  if (FAncien) TSingletonDictionnaireExtensions::AjouterExtension(IJournauxEvenements::IID, FAncien);
}
