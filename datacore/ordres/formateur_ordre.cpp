/*
 * Wraps a binary UTF-8 formatter that either writes to its own stream or reads a private copy of
 * the given bytes through a read-only buffer, with the interlocutor's serialisation context
 * attached when there is one.
 */
#include "formateur_ordre.h"

#include "formatteur_binaire.h"

TFormateurOrdre::TFormateurOrdre(IInterlocuteur* AInterlocuteur)
    : FFormatter(Creer<TBinaryFormatter>(TEncoding::UTF8, true)) {
  DefinirContexte(AInterlocuteur);
}

TFormateurOrdre::TFormateurOrdre(QByteArrayView AOctets, IInterlocuteur* AInterlocuteur)
    : FOctets(AOctets.toByteArray()), FTampon(&FOctets) {
  FTampon.open(QIODevice::ReadOnly);
  FFormatter = Creer<TBinaryFormatter>(TEncoding::UTF8, true, &FTampon, false);
  DefinirContexte(AInterlocuteur);
}

// The formatter is released explicitly when this object goes.
TFormateurOrdre::~TFormateurOrdre() { FFormatter->Liberer(); }

IFormatter* TFormateurOrdre::Formatter() const { return FFormatter->CommeFormatter(); }

QByteArray TFormateurOrdre::Octets() const {
  return static_cast<QBuffer*>(FFormatter->TCustomFormatter::GetStream())->data();
}

void TFormateurOrdre::DefinirContexte(IInterlocuteur* AInterlocuteur) {
  // Without an interlocutor, no context is set.
  if (!AInterlocuteur) return;
  TRef<IContexteSerialisation> contexte = Supports<IContexteSerialisation>(AInterlocuteur->GetObjetAssocie());
  FFormatter->SetContexte(contexte.get());
}
