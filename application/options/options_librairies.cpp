/*
 * Holds the libraries' option set and the assertion handling. The options live in one static
 * record, described by a table of field offsets for TOptionsWrapperLibrairies. Each failed
 * assertion goes through EchecAssertion to a replaceable handler, by default one that throws
 * EAssertionFailed. InstallerIntercepteurAssertion puts an interceptor in its place: at each
 * failure it reads assertions.asm_int_3 and then passes the failure to the previous handler, stops
 * in a debugger, logs it, or asks through the box set by DefinirBoiteAssertion. The interceptor's
 * state is shared by the whole process.
 */
#include "options_librairies.h"

#include "exceptions.h"
#include "format.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <csignal>
#include <cstddef>

TypeOptionsLibrairies& OptionsLibrairies() {
  static TypeOptionsLibrairies options;
  return options;
}

namespace {
// Indexed by TypeOptionAssert values, so the order must follow the enumeration; the type info
// below bounds them from cAssertStd to cAssertDialogue.
const char* const NomsTypeOptionAssert[] = {"cAssertStd", "cAssertAsmInt3", "cAssertDialogue"};
}  // namespace

const TypeInfoType TypeInfoTypeOptionAssert{.Genre = TTypeKind::tkEnumeration,
                                            .Nom = "TypeOptionAssert",
                                            .Taille = 1,
                                            .TailleMemoire = sizeof(TypeOptionAssert),
                                            .TypeOrdinal = TOrdType::otUByte,
                                            .ValeurMin = cAssertStd,
                                            .ValeurMax = cAssertDialogue,
                                            .NomsValeurs = NomsTypeOptionAssert};

#define ORB_OPTION(Champ, Type, Descr, ...) \
  TypeDeclOption { #Champ, Descr, int32_t(offsetof(TypeOptionsLibrairies, Champ)), &Type, ##__VA_ARGS__ }

const std::vector<TypeDeclOption>& DeclarationsOptionsLibrairies() {
  // Fields are reached by offset, so each type info must fit its field: assertions.asm_int_3 uses
  // TypeInfoTypeOptionAssert above. Only debug carries the true mark in this table.
  static const std::vector<TypeDeclOption> d = {
      // Opens the internal menus and detailed information: lowers security.
      ORB_OPTION(debug, TypeInfoBoolean, "active le mode de debug (accès aux menus + infos détaillées)", true),
      ORB_OPTION(trace.actif, TypeInfoBoolean, "activation des traces"),
      ORB_OPTION(xi.debugxi, TypeInfoBoolean, "debug des xi"),
      ORB_OPTION(xi.decalagenumeros, TypeInfoBoolean, "décalage numéros articles des xi (désactivez pour cacher les bugs)"),
      ORB_OPTION(xi.verifximodifie, TypeInfoBoolean, "vérification de non validation"),
      ORB_OPTION(xi.verifindexes, TypeInfoBoolean, "vérification des indexes"),
      ORB_OPTION(xi.IgnoreCheckCurrent, TypeInfoBoolean, "ignore interdiction usage article \"courant\""),
      ORB_OPTION(assertions.asm_int_3, TypeInfoTypeOptionAssert, "Point d'arrêt automatique sur assertion fausse"),
      ORB_OPTION(netbase.affichageTrace, TypeInfoBoolean, "Affichage du compte rendu de la lecture et écriture"),
      ORB_OPTION(netbase.verificationpostlecture, TypeInfoBoolean, "Déclenche une vérification postlecture"),
      ORB_OPTION(database.coutVerificateurs, TypeInfoBoolean, "Trace la durée des vérificateurs les plus coûteux"),
      ORB_OPTION(resultatbase.tracer, TypeInfoBoolean, "Trace chaque déclenchement d'un résultat de base"),
      ORB_OPTION(resultatbase.tracerpileappel, TypeInfoBoolean,
                 "Trace la pile d'appels de chaque déclenchement d'un résultat de base"),
      ORB_OPTION(resultatbase.profondeurpileappels, TypeInfoInteger,
                 "Profondeur pile d'appels (-1 pour tracer la pile complète)"),
      ORB_OPTION(serveurhttp.TracesThreadEcoute, TypeInfoBoolean, "Active les traces du thread d'écoute du TServeurHttp"),
      ORB_OPTION(reseau.TaillePaquetsFlux, TypeInfoCardinal, "Taille des \"paquets\" lors de l'envoi de flux (en Ko)"),
      ORB_OPTION(reseau.TraceChargementBase, TypeInfoCardinal, "Trace des temps de transfert de flux"),
      ORB_OPTION(GestionTransfertFlux.CalculEmpreinteFluxComplet, TypeInfoBoolean,
                 "Calcule une empreinte du flux complet côté serveur"),
  };
  return d;
}
#undef ORB_OPTION

const TypeDeclarationOptions& DeclarationOptionsLibrairies() {
  static const TypeDeclarationOptions d{"Options Librairies", DeclarationsOptionsLibrairies()};
  return d;
}

TOptionsWrapperLibrairies::TOptionsWrapperLibrairies()
    : TOptionsWrapperRTTI(OptionsLibrairies(), TypeOptionsLibrairies{}, DeclarationOptionsLibrairies()) {}

// --- Assertions ---

namespace {

// The default handler throws, so a failed assertion ends the caller's flow unless caught. The
// place text in the fourth argument is ignored.
void GestionnaireStandard(const QString& AMessage, const QString& AFichier, int ALigne, const QString&) {
  throw EAssertionFailed(Format(u"%s (%s, ligne %d)", AMessage, AFichier, ALigne));
}

TypeGestionnaireAssertion& Gestionnaire() {
  // A function-local static has its value on first use, whatever the order in which static objects
  // are initialised.
  static TypeGestionnaireAssertion g = &GestionnaireStandard;
  return g;
}

TypeBoiteAssertion& Boite() {
  static TypeBoiteAssertion b;
  return b;
}

// Precedent is the handler the interceptor replaced, and it receives failures in cAssertStd mode.
// Desactivees holds the "file:line" places silenced by a dialog answer of 2, and it is emptied at
// each install and removal.
struct TEtatIntercepteur {
  bool Installe = false;
  TypeGestionnaireAssertion Precedent;
  QSet<QString> Desactivees;
};
TEtatIntercepteur& Etat() {
  static TEtatIntercepteur e;
  return e;
}

// Marks the interceptor when it is the installed handler.
struct TMarqueIntercepteur {
  // Having its own type lets RetirerIntercepteurAssertion recognise the installed handler through
  // std::function::target.
  void operator()(const QString& AMessage, const QString& AFichier, int ALigne, const QString& AAdresse) const;
};

void ArretDebogueur() {
  // With no tracer attached, SIGTRAP's default action ends the process, hence the check.
  if (DebogueurPresent()) std::raise(SIGTRAP);
}

void TMarqueIntercepteur::operator()(const QString& AMessage, const QString& AFichier, int ALigne,
                                     const QString& AAdresse) const {
  TEtatIntercepteur& e = Etat();
  // The mode is read at each failure, so changing the option changes the behaviour without
  // reinstalling the interceptor.
  switch (OptionsLibrairies().assertions.asm_int_3) {
    case cAssertStd:
      // Here the interceptor only relays: the previous handler gets the failure unchanged, and
      // with no previous handler the failure is dropped.
      if (e.Precedent) e.Precedent(AMessage, AFichier, ALigne, AAdresse);
      return;
    case cAssertDialogue: {
      // A place silenced earlier is skipped before any output.
      if (e.Desactivees.contains(AAdresse)) return;
      const QString trace = QStringLiteral("Assertion non valide ") + AFichier + QLatin1Char('(') +
                            QString::number(ALigne) + QStringLiteral(") :") + AMessage;
      if (DebogueurPresent()) qDebug("%s", qUtf8Printable(trace));
      const TypeTextesAssertion t = TextesAssertion(AMessage, AFichier, ALigne);
      if (!Boite()) {
        // Nobody can answer: the assertion is written to the log and the program goes on.
        qWarning("%s", qUtf8Printable(t.Titre + QStringLiteral(" — ") + t.Texte));
        return;
      }
      const int reponse = Boite()(t.Titre, t.Texte, t.Question);
      // Answer 2 silences this place until the next install or removal; answer 1 stops in a
      // debugger only when one is attached; any other answer goes on.
      if (reponse == 2)
        e.Desactivees.insert(AAdresse);
      else if (reponse == 1)
        ArretDebogueur();
      return;
    }
    case cAssertAsmInt3:
    // The default label also takes values outside the enumeration, which are treated like
    // cAssertAsmInt3.
    default:
      // Without a debugger the assertion would pass unseen: it is written to the log.
      if (DebogueurPresent())
        std::raise(SIGTRAP);
      else
        qWarning("Assertion non valide : %s (%s, ligne %d)", qUtf8Printable(AMessage), qUtf8Printable(AFichier), ALigne);
      return;
  }
}

}  // namespace

TypeGestionnaireAssertion GestionnaireAssertion() { return Gestionnaire(); }

TypeGestionnaireAssertion DefinirGestionnaireAssertion(TypeGestionnaireAssertion AGestionnaire) {
  // The current handler is moved out first so the caller gets the one replaced. An empty argument
  // restores the throwing standard handler, so the installed handler is never empty.
  TypeGestionnaireAssertion ancien = std::move(Gestionnaire());
  Gestionnaire() = AGestionnaire ? std::move(AGestionnaire) : TypeGestionnaireAssertion(&GestionnaireStandard);
  return ancien;
}

void EchecAssertion(const QString& AMessage, const char* AFichier, int ALigne) {
  const QString fichier = QString::fromUtf8(AFichier);
  // The place "file:line", for example "a.cpp:12", identifies the assertion for silencing.
  const QString adresse = fichier + QLatin1Char(':') + QString::number(ALigne);
  // Copied before the call, so a handler that replaces the installed one while it runs does not
  // destroy the function being run.
  TypeGestionnaireAssertion g = Gestionnaire();
  g(AMessage, fichier, ALigne, adresse);
}

void DefinirBoiteAssertion(TypeBoiteAssertion ABoite) { Boite() = std::move(ABoite); }

// The silenced places are cleared on every call, even when already installed. A second install
// returns early, so Precedent keeps the first handler instead of capturing the interceptor itself.
void InstallerIntercepteurAssertion() {
  TEtatIntercepteur& e = Etat();
  e.Desactivees.clear();
  if (e.Installe) return;
  e.Precedent = DefinirGestionnaireAssertion(TMarqueIntercepteur{});
  e.Installe = true;
}

void RetirerIntercepteurAssertion() {
  TEtatIntercepteur& e = Etat();
  e.Desactivees.clear();
  if (!e.Installe) return;
  // Put the previous handler back only when ours is still the installed one.
  if (Gestionnaire().target<TMarqueIntercepteur>()) DefinirGestionnaireAssertion(std::move(e.Precedent));
  // Precedent is dropped even when it was not put back because another handler had been installed
  // over ours; that other handler stays in place.
  e.Precedent = nullptr;
  e.Installe = false;
}

bool IntercepteurAssertionInstalle() { return Etat().Installe; }

// Reads the TracerPid line among the first 16384 bytes of /proc/self/status; a non-zero pid means
// a tracer is attached. A missing file, a missing line or an unreadable number gives false.
bool DebogueurPresent() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray contenu = f.read(16384);
  const int i = contenu.indexOf("TracerPid:");
  if (i < 0) return false;
  const int fin = contenu.indexOf('\n', i);
  // 10 is the length of "TracerPid:". For "TracerPid:\t1234\n" the trimmed "1234" gives true; a 0
  // there gives false.
  return contenu.mid(i + 10, fin < 0 ? -1 : fin - i - 10).trimmed().toInt() != 0;
}

// There are three cases for the title. A blank message gives the generic title with the place,
// plus a fixed message. A message equal to the RS_EchecAssertion text becomes the title itself.
// Any other message follows the generic title. The place uses the file name only, while Question
// ends with the full path and the line.
TypeTextesAssertion TextesAssertion(const QString& AMessage, const QString& AFichier, int ALigne) {
  const QString lieu = QFileInfo(AFichier).fileName() + Format(LireChaine(RS_LigneAssertion), ALigne);
  TypeTextesAssertion t;
  QString message = AMessage;
  if (AMessage.trimmed().isEmpty()) {
    t.Titre = LireChaine(RS_AssertionNonValide) + lieu;
    message = LireChaine(RS_AucunMessageAssertion);
  } else if (AMessage == LireChaine(RS_EchecAssertion)) {
    t.Titre = AMessage;
  } else {
    t.Titre = LireChaine(RS_AssertionNonValide) + AMessage;
  }
  t.Texte = lieu + QStringLiteral("\r\n\r\n") + message;
  t.Question = LireChaine(RS_QuestionDesactiverAssertion) + QStringLiteral("\r\n\r\n") + AFichier +
               QStringLiteral("\r\n") + Format(LireChaine(RS_LigneNumeroAssertion), ALigne);
  return t;
}
