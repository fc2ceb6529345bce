#pragma once
// The documents of one generation: each page the report completes is registered with the name of
// its document, its number and its orientation. The list keeps the documents in the order they
// were first named, a document that holds every page, and the range of pages chosen for output.

#include "chaines_ressources.h"
#include "ensemble_pages.h"

#include <QString>

#include <memory>
#include <vector>

ORB_CHAINE_RESSOURCE(SDocumentSansNom, "Impression", "DocumentSansNom", "DocumentSansNom");

// The text in ASCII as the best-fit conversion to the US-ASCII code page makes it: a letter keeps
// its base letter without its accent (É gives E), the ligatures æ, œ and ß are spelt out, and what
// has no ASCII form is left as it is (NomFichierValide then drops it).
QString TexteAsciiApproche(const QString& ATexte);
// A file name made of the text: TexteAsciiApproche, then NomFichierValide.
QString NomFichierAscii(const QString& ATexte);

class TDocument {
 public:
  TDocument() = default;
  explicit TDocument(const QString& ANom) : FNom(ANom) {}

  // False, and nothing changes, when the page number is already there.
  bool AjouterPage(int32_t ANumeroPage, TPrinterOrientation AOrientation);
  // Takes ADocument's pages (a page of both keeps this document's orientation), and its name when
  // this one has none; false for nil.
  bool Add(const TDocument* ADocument);
  // The name made fit for a file name (NomFichierAscii).
  QString NomEnAscii() const;

  QString FNom;
  TypeEnsemblePages FPages;
};

class TListeDocuments {
 public:
  using TypeDocumentDynArray = std::vector<std::unique_ptr<TDocument>>;

  TListeDocuments();

  bool AjouterPage(const QString& ANom, int32_t ANumeroPage, TPrinterOrientation AOrientation);
  void Clear();
  int32_t NombrePagesTotal() const;
  int32_t NombrePagesDocumentCourant() const;
  // The document at that position; nil outside the list.
  TDocument* GetValeur(int32_t APosition) const;
  int32_t Count() const { return FCount; }
  const TDocument& DocumentUnique() const { return *FDocumentUnique; }
  void SetPremierePage(int32_t AValue);
  void SetDernierePage(int32_t AValue);
  int32_t NumeroPremierePage() const { return FNumeroPremierePage; }
  int32_t NumeroDernierePage() const { return FNumeroDernierePage; }

 private:
  int32_t Borner(int32_t AValue) const;

  TypeDocumentDynArray FListeDocuments;
  std::unique_ptr<TDocument> FDocumentUnique;
  int32_t FCount = 0;
  int32_t FNumeroPremierePage = 0;
  int32_t FNumeroDernierePage = 0;
};
