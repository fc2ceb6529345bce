#pragma once
// TFormateurOrdre: the formatter every order travels with between peers, a strict binary formatter
// in UTF-8 whose serialisation context is the object attached to the peer's interlocutor (none
// without an interlocutor or an attached object). Built without bytes it writes into its own memory
// stream (Octets gives what was written); built over bytes it reads them from the start (Position
// tells how far it read). The formatter is freed with the holder.

#include "formatteur.h"
#include "interlocuteur.h"

#include <QBuffer>
#include <QByteArray>
#include <QByteArrayView>

class TBinaryFormatter;

class TFormateurOrdre {
 public:
  // For writing.
  explicit TFormateurOrdre(IInterlocuteur* AInterlocuteur);
  // For reading AOctets (copied).
  TFormateurOrdre(QByteArrayView AOctets, IInterlocuteur* AInterlocuteur);
  ~TFormateurOrdre();
  TFormateurOrdre(const TFormateurOrdre&) = delete;
  TFormateurOrdre& operator=(const TFormateurOrdre&) = delete;

  IFormatter* Formatter() const;
  // The bytes written so far (writing form).
  QByteArray Octets() const;
  // The reading position in the bytes (reading form).
  qint64 Position() const { return FTampon.pos(); }

 private:
  void DefinirContexte(IInterlocuteur* AInterlocuteur);

  QByteArray FOctets;
  QBuffer FTampon;
  TBinaryFormatter* FFormatter = nullptr;
};
