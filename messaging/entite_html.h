#pragma once
// The character entities of HTML 4.01 (Latin-1, symbols and Greek letters, special characters),
// added to the four of SGML markup: the table the HTML mails use to write every character that
// US-ASCII cannot carry. One table serves the whole process.

#include "entites_sgml.h"

class TEntitesHtml : public TEntitesSgml {
 public:
  TEntitesHtml();

  // Every known named entity becomes its numeric form; numeric entities (any code point, those
  // beyond the 16-bit range written for characters outside it included) and anything unknown or
  // malformed are left as they are, so that a page received from elsewhere always reads.
  QString RemplacerNomsEntitesParCodes(const QString& ATexte) const override;
  // The number of entities this table adds to those of SGML.
  static constexpr int NombreEntitesHtml = 248;

 private:
  QHash<QString, char32_t> FCodesParNom;
};

// The process's table, made on first use.
const TEntitesHtml& EntitesHtml();
