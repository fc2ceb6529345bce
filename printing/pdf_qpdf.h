#pragma once
// What libqpdf adds to a PDF that Qt cannot write: the producer and author of the document
// information, and the protection (AES-256 with an owner password; printing allowed or not). Plain
// standard types only: the file that calls libqpdf is compiled apart, in C++17, because libqpdf's
// headers do not compile with clang in C++20 (a vector of a class that is still incomplete).

#include <string>

// The PDF ABrut completed; raises std::runtime_error (libqpdf's exceptions derive from it) when it
// cannot be read or written.
std::string CompleterPDFQpdf(const std::string& ABrut, const std::string& AProducteur, const std::string& AAuteur,
                             bool AProteger, const std::string& AMotDePasseProprietaire, bool AImpressionAutorisee);
