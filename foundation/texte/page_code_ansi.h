#pragma once
// The "ANSI" code page of the system: Windows-1252, from a fixed table of our own (never the
// machine's locale). A character with no byte in the page becomes '?'; the five undefined bytes
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of the same value, both ways.

#include <QByteArray>
#include <QString>

#include <cstdint>

QString AnsiVersTexte(const QByteArray& AOctets);
QString AnsiVersTexte(const char* AOctets, int ATaille);
QByteArray TexteVersAnsi(QStringView ATexte);
// The character of one byte.
char16_t CaractereAnsi(uint8_t AOctet);
// The byte of one character; false when the page has none.
bool OctetAnsi(char16_t ACaractere, uint8_t& AOctet);
