#pragma once
// The character-entity tables of SGML and XML texts: each holds both directions, code to entity
// text and entity text to code, entity texts stored whole ("&amp;"). TEntitesSgml knows the four
// entities of SGML markup, TEntitesXml adds "&apos;"; larger sets (HTML's) are built by their
// users with SetVal. The replacements check every entity they meet and raise EConvertError on an
// unterminated, invalid or unknown one.

#include "chaines_ressources.h"
#include "chaines_utilitaires.h"

#include <QHash>
#include <QString>

class TEntitesSgml : public TTableEntites {
 public:
  // "&quot;" 34, "&amp;" 38, "&lt;" 60, "&gt;" 62.
  TEntitesSgml();

  // Adds or replaces the pair in both directions (an entity the code had before still reads as
  // that code).
  void SetVal(char32_t ACode, const QString& AEntite);

  // Its entity, else "&#" + decimal code + ";".
  QString EntiteDuCaractere(char32_t ACode) const override;
  // Every named entity (known, exact case) becomes "&#" + decimal code + ";"; numeric entities
  // ("&#" then decimal digits, or hexadecimal digits after "$" or "x", a code up to 65535) are
  // checked and left as they are; the text outside entities is copied unchanged.
  QString RemplacerNomsEntitesParCodes(const QString& ATexte) const override;
  // Every numeric entity, checked the same way, becomes its name when its code has one.
  QString RemplacerCodesEntitesParNoms(const QString& ATexte) const override;

  qsizetype Nombre() const { return FEntitesParCode.size(); }

 private:
  QHash<char32_t, QString> FEntitesParCode;
  QHash<QString, char32_t> FCodesParEntite;
};

// The SGML entities and "&apos;" 39.
class TEntitesXml : public TEntitesSgml {
 public:
  TEntitesXml();
};

ORB_CHAINE_RESSOURCE(EntitesSgml_RS_EntiteNonTerminee, "EntitesSgml", "SEntiteNonTerminee",
                     "Une entité n'est pas terminée dans la chaîne '%0:s' à la position %1:d");
ORB_CHAINE_RESSOURCE(EntitesSgml_RS_EntiteInvalide, "EntitesSgml", "SEntiteInvalide",
                     "L'entité '&#%0:s;' est invalide, chaîne '%1:s', position %2:d");
ORB_CHAINE_RESSOURCE(EntitesSgml_RS_EntiteInconnue, "EntitesSgml", "SEntiteInconnue", "L'entité '%s' est inconnue");
