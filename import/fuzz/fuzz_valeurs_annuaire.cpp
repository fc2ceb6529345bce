// libFuzzer target: the values a directory server sends, as the directory import turns them into
// the texts its fields receive and its preview shows. The first byte chooses the syntax (every
// syntax the import knows, an unknown one, none) and whether for a preview; the rest is the value.
// The rest is also read as a small schema (lines "class SUP a b MUST x MAY y"), whose attributes
// are closed over SUP: each class once, whatever its parents. Any error must be one of the
// system's exceptions: a crash, a leak or an unbounded time is a finding.

#include "annuaire_ldap.h"
#include "module_application.h"
#include "module_donnees.h"
#include "module_fondation.h"
#include "module_import.h"
#include "module_utilisateurs.h"

#include <QByteArray>
#include <QLocale>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const char* const Syntaxes[] = {
    "1.3.6.1.4.1.1466.115.121.1.15", "1.3.6.1.4.1.1466.115.121.1.7",  "1.3.6.1.4.1.1466.115.121.1.27",
    "1.3.6.1.4.1.1466.115.121.1.24", "1.3.6.1.4.1.1466.115.121.1.53", "1.3.6.1.4.1.1466.115.121.1.40",
    "1.3.6.1.4.1.1466.115.121.1.5",  "1.3.6.1.4.1.1466.115.121.1.26", "1.3.6.1.4.1.1466.115.121.1.12",
    "1.3.6.1.4.1.1466.115.121.1.36", "1.3.6.1.4.1.1466.115.121.1.50", "1.3.6.1.4.1.1466.115.121.1.99",
    "1.2.840.113556.1.4.906",        "1.2.840.113556.1.4.907",        "1.3.6.1.4.1.1466.115.121.1.",
    "1.3.6.1.4.1.1466.115.121.1.-7", "1.3.6.1.4.1.1466.115.121.1.99999999999", "",
};
constexpr size_t NbSyntaxes = sizeof(Syntaxes) / sizeof(Syntaxes[0]);

// Lines "name SUP a b MUST x MAY y": a class each.
TypeClassesSchemaLDAP Schema(const QByteArray& ATexte) {
  TypeClassesSchemaLDAP classes;
  int numero = 0;
  for (const QByteArray& ligne : ATexte.split('\n')) {
    const QList<QByteArray> mots = ligne.simplified().split(' ');
    if (mots.isEmpty() || mots.first().isEmpty()) continue;
    TypeClasseSchemaLDAP classe;
    classe.Oid = QStringLiteral("9.%1").arg(++numero);
    QStringList* liste = nullptr;
    for (qsizetype i = 1; i < mots.size(); ++i) {
      if (mots[i] == "SUP") liste = &classe.Sup;
      else if (mots[i] == "MUST") liste = &classe.Must;
      else if (mots[i] == "MAY") liste = &classe.May;
      else if (liste) *liste << QString::fromUtf8(mots[i]);
    }
    classes.insert(QString::fromUtf8(mots.first()).toLower(), classe);
  }
  return classes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnregistrerModuleFondation();
  EnregistrerModuleDonnees();
  EnregistrerModuleApplication();
  EnregistrerModuleUtilisateurs();
  EnregistrerModuleImport();
  QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AOctets, size_t ATaille) {
  if (ATaille == 0) return 0;
  const uint8_t choix = AOctets[0];
  const QByteArray valeur(reinterpret_cast<const char*>(AOctets + 1), qsizetype(ATaille - 1));
  const QString syntaxe = QString::fromLatin1(Syntaxes[choix % NbSyntaxes]);
  const bool apercu = choix & 0x80;
  try {
    const QString texte = TexteValeurAnnuaire(syntaxe, !syntaxe.isEmpty(), valeur, apercu);
    // Never more text than the value has bytes, beyond the fixed placeholders and a date's text.
    if (texte.size() > valeur.size() + 32) std::abort();
  } catch (const Exception&) {
  }

  const TypeClassesSchemaLDAP classes = Schema(valeur);
  for (auto it = classes.constBegin(); it != classes.constEnd(); ++it) {
    QStringList obligatoires, optionnels;
    int visites = 0;
    if (!FermetureAttributsClasse(classes, it.key(), obligatoires, optionnels, &visites)) std::abort();
    if (visites > classes.size()) std::abort();
    break;
  }
  return 0;
}
