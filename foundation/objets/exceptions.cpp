#include "exceptions.h"

Exception::Exception(const QString& AMessage) { SetMessage(AMessage); }

void Exception::SetMessage(const QString& AMessage) {
  FMessage = AMessage;
  FMessageUtf8 = AMessage.toUtf8();
}
