#pragma once
// Shared by the formatter tests: the golden vectors of the Python generator, and formatters over a
// memory buffer.

#include "formatteur_binaire.h"
#include "objet_interfacable.h"

#include <QBuffer>
#include <QByteArray>
#include <QMap>
#include <QString>

// Runs datacore/tests/generer_vecteurs.py with /usr/bin/python3: name -> bytes.
const QMap<QString, QByteArray>& VecteursDeReference();
// The same for another generator of datacore/tests (its file name), run once per test binary. Each
// generator prints one line per vector: its name, a blank, its bytes in hexadecimal.
const QMap<QString, QByteArray>& VecteursDe(const QString& AScript);

// A formatter over its own memory stream, freed with the holder.
template <class F>
class TFormateurEssai {
 public:
  template <class... A>
  explicit TFormateurEssai(A&&... AArguments) : FFormatter(Creer<F>(std::forward<A>(AArguments)...)) {}
  ~TFormateurEssai() { FFormatter->Liberer(); }
  TFormateurEssai(const TFormateurEssai&) = delete;
  TFormateurEssai& operator=(const TFormateurEssai&) = delete;

  F* operator->() const { return FFormatter; }
  F* get() const { return FFormatter; }
  IFormatter* Formatter() const { return FFormatter->CommeFormatter(); }
  // The bytes of the formatter's own stream.
  QByteArray Octets() const { return static_cast<QBuffer*>(FFormatter->TCustomFormatter::GetStream())->data(); }

 private:
  F* FFormatter;
};

// A reader over the given bytes (the buffer is owned by the reader).
template <class F>
F* LecteurSur(const QByteArray& AOctets, bool AStrict = true) {
  auto* tampon = new QBuffer();
  tampon->setData(AOctets);
  tampon->open(QIODevice::ReadOnly);
  return Creer<F>(TEncoding::UTF8, AStrict, tampon, true);
}

// Writes one object (its class name, then its whole content) with a strict binary formatter.
QByteArray EcrireObjetBinaire(IInterface* AObjet);
// Reads one object back with a strict binary formatter, as an interface or as an owned object;
// the number of bytes left unread goes to AReste.
TRef<IInterface> LireInterfaceBinaire(const QByteArray& AOctets, qint64* AReste = nullptr);
TObject* LireObjetBinaire(const QByteArray& AOctets, qint64* AReste = nullptr);
