#pragma once
// The resource strings a library declares, read from its sources (each ORB_CHAINE_RESSOURCE, and
// each ORB_CHAINE_NOMBRE with its plural and its "_Un" singular): what the catalogue, and the
// language modules written from it, must hold once the library is registered.

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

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
  std::vector<TypeTexteDeclareEssai> textes;
  QDirIterator fichiers(ADossier, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
  while (fichiers.hasNext()) {
    const QString chemin = fichiers.next();
    bool exclu = false;
    for (const QString& e : AExclus) exclu = exclu || chemin.contains(e);
    if (exclu) continue;
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QString texte = QString::fromUtf8(f.readAll());
    for (auto it = declaration.globalMatch(texte); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      textes.push_back({m.captured(2), m.captured(3), chemin});
      if (m.captured(1) == QStringLiteral("NOMBRE"))
        textes.push_back({m.captured(2), m.captured(3) + QStringLiteral("_Un"), chemin});
    }
  }
  return textes;
}
