#pragma once
// Our own RTF reader and writer, for the rich texts the application authors (dialog texts, help
// sheets): paragraphs and their alignment, bold, italic, underline, size, font, colour, tabs and
// line breaks, tables, \'hh and \uN characters (code page 1252) and HYPERLINK fields. Other groups
// are skipped. The reader is bounded: too large an input, too deep a nesting, too many columns or
// a malformed number, too many paragraphs or format runs give an error and leave the document as it was.

#include <QByteArray>
#include <QString>

class QTextDocument;

struct TLimitesRTF {
  qsizetype TailleMaximale = qsizetype(8) * 1024 * 1024;  // bytes of RTF
  int ProfondeurMaximale = 64;                            // nested groups
  int ColonnesMaximales = 63;                             // cells of one table row
  int ChiffresMaximaux = 10;                              // digits of a numeric parameter
  int ElementsMaximaux = 100000;                          // paragraphs, cells, rows and format runs
};

// Reads RTF into the document (replacing its content). False, with the reason, on an input it
// refuses; the document is then left unchanged.
bool LireRTF(const QByteArray& ARtf, QTextDocument& ADocument, QString* AErreur = nullptr,
             const TLimitesRTF& ALimites = TLimitesRTF());

// The document as RTF (7-bit text: other characters as \'hh or \uN).
QByteArray EcrireRTF(const QTextDocument& ADocument);
