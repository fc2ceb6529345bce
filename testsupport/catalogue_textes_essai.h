#pragma once
// The texts a library declares that its registration left out of the catalogue.

#include "chaines_ressources.h"
#include "textes_declares_essai.h"

#include <QStringList>

#include <vector>

// Each text of ATextes the catalogue does not hold, as "Module.Identifiant".
inline QStringList TextesAbsentsDuCatalogue(const std::vector<TypeTexteDeclareEssai>& ATextes) {
  QStringList absents;
  for (const TypeTexteDeclareEssai& t : ATextes)
    if (!TCatalogueChaines::Chercher(t.Module, t.Identifiant)) absents << t.Module + u'.' + t.Identifiant;
  return absents;
}
