/*
 * Groups the pages of a generation into named documents and builds ASCII file names from those
 * names. TListeDocuments::AjouterPage trims the name, finds or appends the TDocument of that name,
 * and records the page there and in the single document that gathers every page. It also widens
 * the chosen page range, which Borner and the two setters keep inside [1, total page count].
 * TexteAsciiApproche feeds NomEnAscii, which the printer target uses for per-document job titles.
 */
#include "documents.h"

#include "chaines_utilitaires.h"

#include <algorithm>

bool TDocument::AjouterPage(int32_t ANumeroPage, TPrinterOrientation AOrientation) {
  return FPages.Add(TPage::Creer(ANumeroPage, AOrientation));
}

bool TDocument::Add(const TDocument* ADocument) {
  if (!ADocument) return false;
  if (FNom.isEmpty()) FNom = ADocument->FNom;
  FPages.Add(ADocument->FPages);
  return true;
}

QString TexteAsciiApproche(const QString& ATexte) {
  QString r;
  r.reserve(ATexte.size());
  // The compatibility decomposition: a base letter followed by its accents, ligatures such as "ﬁ"
  // and forms such as "²" as their plain letters or digits.
  for (const QChar c : ATexte.normalized(QString::NormalizationForm_KD)) {
    // These letters have no compatibility decomposition, so NFKD leaves them whole. Each is spelt
    // out or mapped to its base letter, and continue skips the accent test below.
    switch (c.unicode()) {
      case u'Æ': r += QStringLiteral("AE"); continue;
      case u'æ': r += QStringLiteral("ae"); continue;
      case u'Œ': r += QStringLiteral("OE"); continue;
      case u'œ': r += QStringLiteral("oe"); continue;
      case u'ß': r += QStringLiteral("ss"); continue;
      case u'Ø': r += u'O'; continue;
      case u'ø': r += u'o'; continue;
      case u'Đ': r += u'D'; continue;
      case u'đ': r += u'd'; continue;
      case u'Ł': r += u'L'; continue;
      case u'ł': r += u'l'; continue;
      default: break;
    }
    // Only non-ASCII non-spacing marks are dropped, which are what NFKD split off: "É" becomes "E"
    // plus U+0301, and U+0301 goes, giving "E". Any other character, ASCII or not, is kept.
    if (c.unicode() > 127 && c.category() == QChar::Mark_NonSpacing) continue;  // an accent
    r += c;
  }
  return r;
}

QString NomFichierAscii(const QString& ATexte) { return NomFichierValide(TexteAsciiApproche(ATexte)); }

QString TDocument::NomEnAscii() const { return NomFichierAscii(FNom); }

TListeDocuments::TListeDocuments() : FDocumentUnique(std::make_unique<TDocument>()) {}

bool TListeDocuments::AjouterPage(const QString& ANom, int32_t ANumeroPage, TPrinterOrientation AOrientation) {
  // The first page added after construction or Clear starts the chosen range at 1; a first page
  // set earlier through SetPremierePage is kept.
  if (FNumeroPremierePage == 0) FNumeroPremierePage = 1;
  // Characters below 33, the controls and the space, are trimmed at both ends. A name made only of
  // them becomes the resource's unnamed-document text, so every blank name lands in one document.
  qsizetype debut = 0, fin = ANom.size();
  while (debut < fin && ANom[debut].unicode() < 33) ++debut;
  while (fin > debut && ANom[fin - 1].unicode() < 33) --fin;
  QString nom = ANom.mid(debut, fin - debut);
  if (nom.isEmpty()) nom = LireChaine(SDocumentSansNom);
  const TPage page = TPage::Creer(ANumeroPage, AOrientation);
  // A page number already held by any document refuses the whole call: no document is created, and
  // the single document and the last page number stay as they were.
  for (const auto& d : FListeDocuments)
    if (d->FPages.Contains(page)) return false;
  TDocument* document = nullptr;
  // Names match exactly, case and accents included, and the first document with that name is used.
  for (const auto& d : FListeDocuments)
    if (d->FNom == nom) {
      document = d.get();
      break;
    }
  if (!document) {
    FListeDocuments.push_back(std::make_unique<TDocument>(nom));
    // FCount must follow the vector's size, since GetValeur bounds its index by it.
    FCount = int32_t(FListeDocuments.size());
    document = FListeDocuments.back().get();
  }
  const bool resultat = document->AjouterPage(ANumeroPage, AOrientation);
  // The single document takes every page too; Lancer prints it when documents are not split.
  FDocumentUnique->AjouterPage(ANumeroPage, AOrientation);
  // The last page number only grows here: adding pages 3 then 2 leaves 3.
  FNumeroDernierePage = std::max(FNumeroDernierePage, ANumeroPage);
  return resultat;
}

void TListeDocuments::Clear() {
  FListeDocuments.clear();
  FCount = 0;
  FDocumentUnique->FPages.Clear();
  FNumeroPremierePage = 0;
  FNumeroDernierePage = 0;
}

int32_t TListeDocuments::NombrePagesTotal() const {
  int32_t total = 0;
  for (const auto& d : FListeDocuments) total += d->FPages.Count();
  return total;
}

int32_t TListeDocuments::NombrePagesDocumentCourant() const {
  // The last document in the list is the one most recently created, not necessarily the one that
  // got the latest page; 0 when there is no document.
  return FListeDocuments.empty() ? 0 : FListeDocuments.back()->FPages.Count();
}

TDocument* TListeDocuments::GetValeur(int32_t APosition) const {
  if (APosition < 0 || APosition >= FCount) return nullptr;
  return FListeDocuments[size_t(APosition)].get();
}

// Clamps to [1, total]: with 12 pages, 0 or −3 gives 1 and 15 gives 12. With no page at all the
// result is 0, since 1 is then cut down to the total.
int32_t TListeDocuments::Borner(int32_t AValue) const {
  if (AValue <= 0) AValue = 1;
  const int32_t total = NombrePagesTotal();
  if (AValue > total) AValue = total;
  return AValue;
}

// Moving the first page past the last drags the last along, so the range never ends before it
// starts: first 8 with last 5 gives 8 to 8.
void TListeDocuments::SetPremierePage(int32_t AValue) {
  const int32_t v = Borner(AValue);
  FNumeroPremierePage = v;
  if (FNumeroDernierePage < v) FNumeroDernierePage = v;
}

// Moving the last page before the first drags the first along: last 3 with first 6 gives 3 to 3.
void TListeDocuments::SetDernierePage(int32_t AValue) {
  const int32_t v = Borner(AValue);
  FNumeroDernierePage = v;
  if (FNumeroPremierePage > v) FNumeroPremierePage = v;
}
