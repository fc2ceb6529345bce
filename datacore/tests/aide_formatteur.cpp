/*
 * Supports the formatter tests in two ways: it runs Python generator scripts and caches the
 * name-to-bytes vectors they print, and it writes or reads one object through a strict UTF-8
 * binary formatter over an in-memory buffer. VecteursDe keeps a static map keyed by script name,
 * so each generator runs only on the first request, and LancerGenerateur parses the script's
 * output. Both read helpers share one template that wraps the bytes in a read-only QBuffer and
 * reports how many bytes the read left over.
 */
#include "aide_formatteur.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {
// If the process does not finish within 60 seconds or exits nonzero, this records a non-fatal test
// failure carrying the script's stderr and returns an empty map, so the other tests still run.
QMap<QString, QByteArray> LancerGenerateur(const QString& AScript) {
  QMap<QString, QByteArray> r;
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(ORB_SOURCE_DIR "/datacore/tests/") + AScript});
  if (!python.waitForFinished(60000) || python.exitCode() != 0) {
    ADD_FAILURE() << AScript.toStdString() << ": " << python.readAllStandardError().toStdString();
    return r;
  }
  // Each line is split on blanks. Two fields give a name and its hex-decoded bytes, and a lone
  // non-empty field gives a name with empty bytes. Any other shape, such as a blank line or three
  // fields, is skipped. When a name repeats, the later line wins because insert replaces.
  for (const QByteArray& ligne : python.readAllStandardOutput().split('\n')) {
    const QList<QByteArray> champs = ligne.trimmed().split(' ');
    if (champs.size() == 2) r.insert(QString::fromLatin1(champs[0]), QByteArray::fromHex(champs[1]));
    else if (champs.size() == 1 && !champs[0].isEmpty()) r.insert(QString::fromLatin1(champs[0]), QByteArray());
  }
  return r;
}
}  // namespace

const QMap<QString, QByteArray>& VecteursDeReference() { return VecteursDe(QStringLiteral("generer_vecteurs.py")); }

const QMap<QString, QByteArray>& VecteursDe(const QString& AScript) {
  // A failed run is cached as its empty map, so even a failing script runs only once per test
  // binary.
  static QMap<QString, QMap<QString, QByteArray>> parScript;
  auto it = parScript.find(AScript);
  if (it == parScript.end()) it = parScript.insert(AScript, LancerGenerateur(AScript));
  return *it;
}

QByteArray EcrireObjetBinaire(IInterface* AObjet) {
  // The true argument makes the formatter strict. The holder frees the formatter when the function
  // returns, after Octets has returned the buffer's bytes.
  TFormateurEssai<TBinaryFormatter> f(TEncoding::UTF8, true);
  f->EcrireInterface(AObjet, TFSComplet::Classe());
  return f.Octets();
}

namespace {
template <class R, class L>
R LireBinaire(const QByteArray& AOctets, qint64* AReste, L ALecture) {
  // Works on a copy because QBuffer needs a non-const QByteArray. Unlike LecteurSur, the false
  // last argument leaves this stack buffer owned by the function rather than by the formatter.
  QByteArray copie = AOctets;
  QBuffer tampon(&copie);
  tampon.open(QIODevice::ReadOnly);
  TFormateurEssai<TBinaryFormatter> f(TEncoding::UTF8, true, &tampon, false);
  R lu = ALecture(f.get());
  // bytesAvailable after the read is the count left unread. For example, 10 bytes of which the
  // object took 8 leave 2, which lets a test check that a read consumed exactly its bytes.
  if (AReste) *AReste = tampon.bytesAvailable();
  return lu;
}
}  // namespace

TRef<IInterface> LireInterfaceBinaire(const QByteArray& AOctets, qint64* AReste) {
  return LireBinaire<TRef<IInterface>>(AOctets, AReste,
                                       [](TBinaryFormatter* f) { return f->LireInterface(TFSComplet::Classe()); });
}

TObject* LireObjetBinaire(const QByteArray& AOctets, qint64* AReste) {
  return LireBinaire<TObject*>(AOctets, AReste, [](TBinaryFormatter* f) { return f->LireObjet(TFSComplet::Classe()); });
}
