#pragma once
// Reading a device whole, up to a limit, without setting aside memory for the limit itself: the
// readers of files from outside (XML files, the registry's roots, language modules) take at most
// a few megabytes, and most files are a few hundred bytes.

#include <QByteArray>
#include <QIODevice>

namespace plateforme {

// The device's bytes from its position to its end, at most AMaximum + 1 of them: a result longer
// than AMaximum tells a larger content. Read in pieces; the memory taken follows what the device
// holds. A read error ends the result where it happened (the device's error tells it).
QByteArray LireAuPlus(QIODevice& AFlux, qint64 AMaximum);

}  // namespace plateforme
