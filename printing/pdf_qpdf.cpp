/*
 * Loads the raw PDF from memory, writes the producer and author into its document information
 * dictionary, optionally encrypts it with an owner password, and returns the rewritten file as a
 * string.
 */
#include "pdf_qpdf.h"

// Only std::shared_ptr is used with libqpdf.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

std::string CompleterPDFQpdf(const std::string& ABrut, const std::string& AProducteur, const std::string& AAuteur,
                             bool AProteger, const std::string& AMotDePasseProprietaire, bool AImpressionAutorisee) {
  QPDF pdf;
  pdf.processMemoryFile("rapport", ABrut.data(), ABrut.size());
  QPDFObjectHandle trailer = pdf.getTrailer();
  QPDFObjectHandle info = trailer.getKey("/Info");
  // A trailer without an /Info dictionary gets a new indirect one, so both keys always have a
  // place.
  if (!info.isDictionary()) {
    info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    trailer.replaceKey("/Info", info);
  }
  info.replaceKey("/Producer", QPDFObjectHandle::newUnicodeString(AProducteur));
  info.replaceKey("/Author", QPDFObjectHandle::newUnicodeString(AAuteur));
  QPDFWriter w(pdf);
  w.setOutputMemory();
  // The empty user password opens the file without a prompt; printing is the only permission that
  // may be granted, and metadata is encrypted too.
  if (AProteger)
    w.setR6EncryptionParameters("", AMotDePasseProprietaire.c_str(), false, false, false, false, false, false,
                                AImpressionAutorisee ? qpdf_r3p_full : qpdf_r3p_none, true);
  w.write();
  const std::shared_ptr<Buffer> sortie = w.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(sortie->getBuffer()), sortie->getSize());
}
