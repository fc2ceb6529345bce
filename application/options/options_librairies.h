#pragma once
// The developer options of the libraries, and the assertion interceptor they drive.

#include "chaines_ressources.h"
#include "options_wrapper.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

enum TypeOptionAssert : uint8_t { cAssertStd = 0, cAssertAsmInt3 = 1, cAssertDialogue = 2 };
extern const TypeInfoType TypeInfoTypeOptionAssert;

struct TypeOptionsLibrairies {
  bool debug = false;
  struct {
    bool actif = false;
  } trace;
  struct {
    bool debugxi = false;
    bool decalagenumeros = false;
    bool verifximodifie = false;
    bool verifindexes = false;
    bool IgnoreCheckCurrent = false;
  } xi;
  struct {
    TypeOptionAssert asm_int_3 = cAssertAsmInt3;
  } assertions;
  struct {
    bool affichageTrace = false;
    bool verificationpostlecture = false;
  } netbase;
  struct {
    bool coutVerificateurs = false;
  } database;
  struct {
    bool tracer = false;
    bool tracerpileappel = false;
    int32_t profondeurpileappels = -1;
  } resultatbase;
  struct {
    bool TracesThreadEcoute = false;
  } serveurhttp;
  struct {
    uint32_t TaillePaquetsFlux = 64;
    uint32_t TraceChargementBase = 0;
  } reseau;
  struct {
    bool CalculEmpreinteFluxComplet = false;
  } GestionTransfertFlux;
};

// The options of the process (defaults until an options file is loaded over them).
TypeOptionsLibrairies& OptionsLibrairies();

// The options of the record, in declaration order: dotted name, description, field, type.
const std::vector<TypeDeclOption>& DeclarationsOptionsLibrairies();
// The set "Options Librairies" (file "Options Librairies.xml").
const TypeDeclarationOptions& DeclarationOptionsLibrairies();

// The wrapper of the libraries' options over OptionsLibrairies(), with the record's defaults.
class TOptionsWrapperLibrairies : public TOptionsWrapperRTTI<TypeOptionsLibrairies> {
 public:
  TOptionsWrapperLibrairies();
  QString NomClasse() const override { return QStringLiteral("TOptionsWrapperLibrairies"); }
};

// --- Assertions ---

// A failed assertion: the message, the source file, the line, and the place's identity (the
// disabled set is keyed by it).
using TypeGestionnaireAssertion =
    std::function<void(const QString& AMessage, const QString& AFichier, int ALigne, const QString& AAdresse)>;

// The installed handler (by default: raises EAssertionFailed).
TypeGestionnaireAssertion GestionnaireAssertion();
// Installs a handler; answers the previous one.
TypeGestionnaireAssertion DefinirGestionnaireAssertion(TypeGestionnaireAssertion AGestionnaire);
// Reports a failed assertion to the installed handler.
void EchecAssertion(const QString& AMessage, const char* AFichier, int ALigne);

#define ORB_ASSERT(Condition, Message)                                        \
  do {                                                                        \
    if (!(Condition)) ::EchecAssertion((Message), __FILE__, __LINE__);        \
  } while (false)

// The assertion dialog of the program (title, text, question): 2 disables the assertion, 1 breaks
// into the debugger, anything else goes on. Without one (no screen), the assertion is written to
// the log and the program goes on.
using TypeBoiteAssertion = std::function<int(const QString& ATitre, const QString& ATexte, const QString& AQuestion)>;
void DefinirBoiteAssertion(TypeBoiteAssertion ABoite);

// The interceptor of the application object: installed at initialisation when none is installed
// yet (the previous handler is kept), removed at termination when it is still the installed one.
// Both empty the set of disabled assertions.
void InstallerIntercepteurAssertion();
void RetirerIntercepteurAssertion();
bool IntercepteurAssertionInstalle();
// True when a debugger traces the process.
bool DebogueurPresent();

// The three texts of the assertion dialog.
struct TypeTextesAssertion {
  QString Titre;
  QString Texte;
  QString Question;
};
TypeTextesAssertion TextesAssertion(const QString& AMessage, const QString& AFichier, int ALigne);

ORB_CHAINE_RESSOURCE(RS_AssertionNonValide, "ApplicationVelmora", "RS_AssertionNonValide", "Assertion non valide : ");
ORB_CHAINE_RESSOURCE(RS_AucunMessageAssertion, "ApplicationVelmora", "RS_AucunMessageAssertion", "(Aucun message)");
ORB_CHAINE_RESSOURCE(RS_LigneAssertion, "ApplicationVelmora", "RS_LigneAssertion", " (ligne %d)");
ORB_CHAINE_RESSOURCE(RS_EchecAssertion, "ApplicationVelmora", "RS_EchecAssertion", "Echec de l'assertion");
ORB_CHAINE_RESSOURCE(RS_QuestionDesactiverAssertion, "ApplicationVelmora", "RS_QuestionDesactiverAssertion",
                     "Etes vous certains de vouloir désactiver cette assertion ?");
ORB_CHAINE_RESSOURCE(RS_LigneNumeroAssertion, "ApplicationVelmora", "RS_LigneNumeroAssertion", "Ligne : %d");
