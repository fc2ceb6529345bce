/*
 * Keeps the data modules loaded from files under one mutex in a function-local static. Each module
 * is stored under a handle and holds its absolute path, its whole content and a holder count.
 * Charger shares one entry per path and Liberer drops holders. Ressource serves a module's content
 * under "CHAINES", or the catalogue's DRC text for the program. The program's attached resource
 * module and its DRC flag live in the same state. Finaliser clears it all and is registered on the
 * first load.
 */
#include "modules_ressources.h"

#include "chaines_ressources.h"
#include "chemins.h"
#include "classe_finalisable.h"
#include "lecture_bornee.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <mutex>

namespace {

struct TypeModuleDonnees {
  QString Fichier;
  QByteArray Contenu;
  int Detenteurs = 0;
};

struct TypeEtatModules {
  std::mutex Verrou;
  QHash<TypeHandleModule, TypeModuleDonnees> Modules;
  // Handles start at 0x10000, above 0 and HandleModuleExecutable (1), so a data handle never
  // equals either; the counter only grows, so freed handles are not handed out again.
  TypeHandleModule Prochain = 0x10000;
  TypeHandleModule RessourcesExecutable = HandleModuleExecutable;
  bool DRCExecutable = true;
  bool Inscrit = false;
};
TypeEtatModules& EtatModules() {
  static TypeEtatModules etat;
  return etat;
}

// Caller holds the lock.
void InscrireFinalisation(TypeEtatModules& AEtat) {
  // Registers once; Finaliser resets the flag so that a load after finalisation registers again.
  if (AEtat.Inscrit) return;
  AEtat.Inscrit = true;
  TClasseFinalisable::InscrireFinalisation({"TModulesRessources", &TModulesRessources::Finaliser});
}

// Quotes a text as a DRC literal that LireLitteralDRC reads back: quote and backslash get a
// backslash, CR and LF become \r and \n, and any other character outside printable ASCII becomes
// \x and four hex digits.
QString LitteralDRC(const QString& ATexte) {
  QString r = QStringLiteral("\"");
  for (QChar c : ATexte) {
    const char16_t u = c.unicode();
    if (u == u'"' || u == u'\\') {
      r += u'\\';
      r += c;
    } else if (u == u'\r') {
      r += QStringLiteral("\\r");
    } else if (u == u'\n') {
      r += QStringLiteral("\\n");
    } else if (u < 0x20 || u > 0x7E) {
      // For 0xE9, arg gives "\x00e9", toUpper makes it "\X00E9", and the replace turns the marker
      // back into a lowercase x: "\x00E9".
      r += QStringLiteral("\\x%1").arg(uint(u), 4, 16, QChar(u'0')).toUpper().replace(u'X', u'x');
    } else {
      r += c;
    }
  }
  r += u'"';
  return r;
}

}  // namespace

TypeHandleModule TModulesRessources::Charger(const QString& AFichier) {
  if (AFichier.isEmpty()) return 0;
  const QFileInfo info(AFichier);
  if (!info.isFile()) return 0;
  const QString chemin = info.absoluteFilePath();
  TypeEtatModules& e = EtatModules();
  {
    std::lock_guard verrou(e.Verrou);
    for (auto it = e.Modules.begin(); it != e.Modules.end(); ++it) {
      if (it->Fichier == chemin) {
        ++it->Detenteurs;
        return it.key();
      }
    }
  }
  QFile f(chemin);
  // The size is checked on the open file and again on what was read, and a read error also refuses
  // the file.
  if (!f.open(QIODevice::ReadOnly) || f.size() > TailleMaximaleModuleRessources) return 0;
  QByteArray contenu = plateforme::LireAuPlus(f, TailleMaximaleModuleRessources);
  if (contenu.size() > TailleMaximaleModuleRessources || f.error() != QFileDevice::NoError) return 0;
  std::lock_guard verrou(e.Verrou);
  InscrireFinalisation(e);
  const TypeHandleModule h = e.Prochain++;
  e.Modules.insert(h, TypeModuleDonnees{chemin, std::move(contenu), 1});
  return h;
}

bool TModulesRessources::Liberer(TypeHandleModule AModule) {
  TypeEtatModules& e = EtatModules();
  std::lock_guard verrou(e.Verrou);
  auto it = e.Modules.find(AModule);
  if (it == e.Modules.end()) return false;
  // The entry goes with its last holder; its handle is not reused.
  if (--it->Detenteurs <= 0) e.Modules.erase(it);
  return true;
}

std::optional<QByteArray> TModulesRessources::Ressource(TypeHandleModule AModule, const QString& ANom) {
  TypeEtatModules& e = EtatModules();
  // For the program only "DRC" is served, and only while DRCExecutable is set.
  if (AModule == HandleModuleExecutable) {
    {
      std::lock_guard verrou(e.Verrou);
      if (!e.DRCExecutable) return std::nullopt;
    }
    if (ANom.compare(QLatin1String("DRC"), Qt::CaseInsensitive) != 0) return std::nullopt;
    // The three bytes are the UTF-8 byte order mark put before the UTF-8 text.
    return QByteArray("\xEF\xBB\xBF") + TexteDRCDuCatalogue().toUtf8();
  }
  std::lock_guard verrou(e.Verrou);
  auto it = e.Modules.constFind(AModule);
  // A data module serves its content only under the name "CHAINES", in any case.
  if (it == e.Modules.cend() || ANom.compare(QLatin1String("CHAINES"), Qt::CaseInsensitive) != 0)
    return std::nullopt;
  return it->Contenu;
}

QString TModulesRessources::NomFichier(TypeHandleModule AModule) {
  if (AModule == HandleModuleExecutable) return CheminExecutable();
  TypeEtatModules& e = EtatModules();
  std::lock_guard verrou(e.Verrou);
  auto it = e.Modules.constFind(AModule);
  return it == e.Modules.cend() ? QString() : it->Fichier;
}

std::vector<TypeHandleModule> TModulesRessources::ListeModules() { return {HandleModuleExecutable}; }

TypeHandleModule TModulesRessources::ModuleRessources(TypeHandleModule AModule) {
  // A data module is its own resource module.
  if (AModule != HandleModuleExecutable) return AModule;
  TypeEtatModules& e = EtatModules();
  std::lock_guard verrou(e.Verrou);
  return e.RessourcesExecutable;
}

void TModulesRessources::AttacherModuleRessources(TypeHandleModule AModule, TypeHandleModule ARessources) {
  if (AModule != HandleModuleExecutable) return;
  TypeEtatModules& e = EtatModules();
  std::lock_guard verrou(e.Verrou);
  // A 0 handle detaches: the program becomes its own resource module again.
  e.RessourcesExecutable = ARessources ? ARessources : HandleModuleExecutable;
}

void TModulesRessources::DefinirDRCExecutable(bool AActif) {
  TypeEtatModules& e = EtatModules();
  std::lock_guard verrou(e.Verrou);
  e.DRCExecutable = AActif;
}

// All modules are dropped whatever their holder counts, so handles given out earlier name nothing
// afterwards.
void TModulesRessources::Finaliser() {
  TypeEtatModules& e = EtatModules();
  std::lock_guard verrou(e.Verrou);
  e.Modules.clear();
  e.RessourcesExecutable = HandleModuleExecutable;
  e.Inscrit = false;
}

// Strings come in the catalogue's order; each gets its number from the catalogue in the define
// line and its literal in the table line.
QString TexteDRCDuCatalogue() {
  const std::vector<const TypeChaineRessource*> chaines = TCatalogueChaines::Toutes();
  const QString fin = QStringLiteral("\r\n");
  QString definitions;
  QString table;
  for (const TypeChaineRessource* c : chaines) {
    const QString nom = TCatalogueChaines::NomRessource(*c);
    const uint16_t numero =
        TCatalogueChaines::NumeroRessource(QString::fromUtf8(c->Module), QString::fromUtf8(c->Identifiant));
    definitions += QStringLiteral("#define ") + nom + u' ' + QString::number(numero) + fin;
    table += u'\t' + nom + QStringLiteral(",\t") + LitteralDRC(QString::fromUtf8(c->Texte)) + fin;
  }
  return QStringLiteral("/* Chaînes de ressource compilées dans le programme */") + fin + definitions + fin +
         QStringLiteral("STRINGTABLE") + fin + QStringLiteral("BEGIN") + fin + table + QStringLiteral("END") + fin;
}
