#pragma once
// The resource strings a library declares, read from its sources (each ORB_CHAINE_RESSOURCE, and
// each ORB_CHAINE_NOMBRE with its plural and its "_Un" singular, written out or through a macro of
// the sources that names the text by its own name, #Nom): what the catalogue, and the language
// modules written from it, must hold once the library is registered.

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

struct TypeTexteDeclareEssai {
  QString Module;
  QString Identifiant;
  QString Fichier;
  // The name the catalogue and the language modules know it by: module + "_RS_" + identifier, or
  // the identifier alone when it already starts so.
  QString NomRessource() const {
    const QString prefixe = Module + QStringLiteral("_RS_");
    return Identifiant.startsWith(prefixe) ? Identifiant : prefixe + Identifiant;
  }
};

// Every declaration in the .h and .cpp files under ADossier, except in a path that holds one of
// AExclus ("/tests/").
inline std::vector<TypeTexteDeclareEssai> TextesDeclaresDansLesSources(const QString& ADossier,
                                                                       const QStringList& AExclus) {
  static const QRegularExpression declaration(
      QStringLiteral("ORB_CHAINE_(RESSOURCE|NOMBRE)\\(\\s*\\w+\\s*,\\s*\"([^\"]+)\"\\s*,\\s*\"([^\"]+)\""));
  // A macro that declares a text under its own name: its module written in it, or given first.
  static const QRegularExpression enveloppe(QStringLiteral(
      "#define\\s+(\\w+)\\(\\s*Nom\\s*,\\s*(Module\\s*,\\s*)?Texte\\s*\\)\\s*ORB_CHAINE_RESSOURCE\\(\\s*Nom\\s*,"
      "\\s*(?:\"([^\"]+)\"|Module)\\s*,\\s*#Nom"));
  std::vector<TypeTexteDeclareEssai> textes;
  std::vector<std::pair<QString, QString>> sources;
  QDirIterator fichiers(ADossier, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
  while (fichiers.hasNext()) {
    const QString chemin = fichiers.next();
    bool exclu = false;
    for (const QString& e : AExclus) exclu = exclu || chemin.contains(e);
    if (exclu) continue;
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly)) continue;
    sources.emplace_back(chemin, QString::fromUtf8(f.readAll()));
  }
  // The macros first (one of a header serves other files), then every declaration.
  std::vector<std::pair<QString, QString>> macros;  // name, module ("" when given first)
  for (const auto& [chemin, texte] : sources)
    for (auto it = enveloppe.globalMatch(texte); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      macros.emplace_back(m.captured(1), m.captured(2).isEmpty() ? m.captured(3) : QString());
    }
  for (const auto& [chemin, texte] : sources) {
    for (auto it = declaration.globalMatch(texte); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      textes.push_back({m.captured(2), m.captured(3), chemin});
      if (m.captured(1) == QStringLiteral("NOMBRE"))
        textes.push_back({m.captured(2), m.captured(3) + QStringLiteral("_Un"), chemin});
    }
    for (const auto& [nom, module] : macros) {
      const QRegularExpression usage(QStringLiteral("(?<![#\\w])") + nom +
                                     QStringLiteral("\\(\\s*(\\w+)\\s*,\\s*(?:\"([^\"]*)\")?"));
      for (auto it = usage.globalMatch(texte); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The macro's own parameters (its definition) name no text.
        if (m.captured(1) == QStringLiteral("Nom")) continue;
        textes.push_back({module.isEmpty() ? m.captured(2) : module, m.captured(1), chemin});
      }
    }
  }
  return textes;
}
