/*
 * Keeps each message both as text and as UTF-8 bytes, so what() returns a pointer that lives as
 * long as the exception.
 */
#include "exceptions.h"

Exception::Exception(const QString& AMessage) { SetMessage(AMessage); }

void Exception::SetMessage(const QString& AMessage) {
  FMessage = AMessage;
  FMessageUtf8 = AMessage.toUtf8();
}

QString MessageException(const std::exception& AException) {
  if (const auto* e = dynamic_cast<const Exception*>(&AException)) return e->Message();
  return QString::fromUtf8(AException.what());
}
