#pragma once
// The check of a skin file before Qt's resource system is given it. A skin file is a Qt resource
// bundle (rcc's binary form: a header, a tree of nodes, a name table and a data table), and Qt
// follows every offset of it as it stands: a damaged file would make it read outside the file.
// VerifierStructureSkin walks the whole tree once, each node at most once, and checks that every
// node, name and data block lies inside the bytes, that directories have no loop, and that every
// compressed block announces a size within TailleMaxImageSkin, so that registering the checked
// bytes is safe and no decompression allocates more than that.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

// Larger skin files are refused without being read.
inline constexpr qint64 TailleMaxFichierSkin = 64 * 1024 * 1024;
// The largest picture a skin file may hold, once decompressed.
inline constexpr qint64 TailleMaxImageSkin = 64 * 1024 * 1024;

// True when the bytes are a whole resource bundle Qt may register; otherwise false, with the first
// fault found in AErreur (for the journal and the tests).
bool VerifierStructureSkin(QByteArrayView AOctets, QString* AErreur = nullptr);

// Reads a skin file whole (at most TailleMaxFichierSkin bytes) and checks it; empty when the file
// cannot be read or is not a sound bundle.
QByteArray LireFichierSkinVerifie(const QString& AFichier, QString* AErreur = nullptr);
