/*
 * Routes simple message boxes through a stack of handlers, which only the main thread reaches
 * through its service. The topmost non-nil handler answers. When no handler is reachable, a fixed
 * reply stands in, chosen from the message type and buttons. A caller may name the default reply
 * for one message: it is kept in a thread-local for the length of that call, restored on exit even
 * when a handler throws, and wins over the fixed choice. Handlers without an interface write the
 * message to a replaceable journal function and answer in the same way.
 */
#include "pile_gestion_message_simple.h"

#include "chaines_ressources.h"
#include "dictionnaire_extensions.h"
#include "thread_principal.h"

#include <QtGlobal>

namespace {
// The default answer named by the caller of AfficherMessageSimple, while its message is shown.
thread_local std::optional<int32_t> GReponseParDefaut;

// Names the caller's default answer for the length of one message (nested messages included).
class TReponseParDefautEnCours {
 public:
  // Saves the value it replaces, so a nested message restores the outer caller's default when it
  // ends.
  explicit TReponseParDefautEnCours(std::optional<int32_t> AReponse) : FPrecedente(GReponseParDefaut) {
    GReponseParDefaut = AReponse;
  }
  ~TReponseParDefautEnCours() { GReponseParDefaut = FPrecedente; }
  TReponseParDefautEnCours(const TReponseParDefautEnCours&) = delete;
  TReponseParDefautEnCours& operator=(const TReponseParDefautEnCours&) = delete;

 private:
  std::optional<int32_t> FPrecedente;
};
}  // namespace

int32_t ReponseSansInterface(uint8_t AType, uint8_t ABoutons) {
  // A named default wins over every fixed choice, even Information's mrYes; nullopt falls through.
  if (GReponseParDefaut) return *GReponseParDefaut;
  switch (AType) {
    // These types answer without looking at the buttons.
    case GMS_Information:
      return mrYes;
    case GMS_InformationOk:
    case GMS_Image:
      return mrOk;
    default:
      break;
  }
  // As if the box were closed with Escape: Cancel, else No to all, else No, else the close button.
  if (ABoutons & GMS_BoutonAnnuler) return mrCancel;
  if (ABoutons & GMS_BoutonNonPourTous) return mrNoToAll;
  if (ABoutons & GMS_BoutonNon) return mrNo;
  // E.g. Yes and No buttons without Cancel give mrNo; a lone Ok gives mrOk.
  return mrOk;
}

TPileGestionMessageSimple::TPileGestionMessageSimple(const TRef<IGestionMessageSimple>& AGestionnaireInitial)
    : TObjetInterfacable(true) {
  // A nil initial handler is not pushed, so the stack starts empty.
  if (AGestionnaireInitial) FPile.push_back(AGestionnaireInitial);
}

int32_t TPileGestionMessageSimple::AfficherMessage(bool AAfficher, const QString& AMessage, const QString& ATitre,
                                                   uint8_t AType, uint8_t ABoutons, QObject* AControle,
                                                   bool AAjusterLargeur, bool ABloquant) {
  // Held while it runs: the handler may pop itself.
  TRef<IGestionMessageSimple> sommet = Sommet();
  // With no handler, answers as a box without interface would, but does not journal the message.
  if (!sommet) return ReponseSansInterface(AType, ABoutons);
  return sommet->AfficherMessage(AAfficher, AMessage, ATitre, AType, ABoutons, AControle, AAjusterLargeur, ABloquant);
}

void TPileGestionMessageSimple::AfficherMessageAvecDelai(const QString& AMessage, const QString& ATitre,
                                                         int32_t ADelai, uint8_t AType, uint8_t ABoutons,
                                                         bool ABloquant) {
  TRef<IGestionMessageSimple> sommet = Sommet();
  // With no handler, the timed message is dropped.
  if (!sommet) return;
  sommet->AfficherMessageAvecDelai(AMessage, ATitre, ADelai, AType, ABoutons, ABloquant);
}

TRef<IGestionMessageSimple> TPileGestionMessageSimple::Sommet() const {
  // Skips nil entries, which Empiler accepts, so a nil push does not hide the handlers below it.
  for (auto i = FPile.rbegin(); i != FPile.rend(); ++i)
    if (*i) return *i;
  return nullptr;
}

void TPileGestionMessageSimple::Empiler(const TRef<IGestionMessageSimple>& AGestionnaire) {
  FPile.push_back(AGestionnaire);
}

void TPileGestionMessageSimple::Depiler() {
  // A Depiler with no matching Empiler raises EListError with the unbalanced-operation text.
  if (FPile.empty()) throw EListError(LireChaine(SUnbalancedOperation));
  // Moved out before pop_back, so the handler's last release runs after the stack is already
  // shortened, when the function returns.
  TRef<IGestionMessageSimple> sommet = std::move(FPile.back());
  FPile.pop_back();
}

namespace {
// Starts at the process journal; DefinirJournalMessageSimple replaces it.
TypeJournalMessageSimple GJournal = &JournalMessageSimpleProcessus;
}  // namespace

void JournalMessageSimpleProcessus(const QString& ATitre, const QString& AMessage) {
  if (ATitre.isEmpty())
    qInfo("%s", qUtf8Printable(AMessage));
  else
    qInfo("%s : %s", qUtf8Printable(ATitre), qUtf8Printable(AMessage));
}

void DefinirJournalMessageSimple(TypeJournalMessageSimple AJournal) {
  // A null function restores the process journal, so GJournal is never null.
  GJournal = AJournal ? AJournal : &JournalMessageSimpleProcessus;
}

int32_t TGestionMessageSimpleSansInterface::AfficherMessage(bool AAfficher, const QString& AMessage,
                                                            const QString& ATitre, uint8_t AType, uint8_t ABoutons,
                                                            QObject*, bool, bool) {
  // Journals only when AAfficher is set, but always returns the fixed reply.
  if (AAfficher) GJournal(ATitre, AMessage);
  return ReponseSansInterface(AType, ABoutons);
}

void TGestionMessageSimpleSansInterface::AfficherMessageAvecDelai(const QString& AMessage, const QString& ATitre,
                                                                  int32_t, uint8_t, uint8_t, bool) {
  // Timed messages are always journaled; delay, type, buttons and blocking are ignored.
  GJournal(ATitre, AMessage);
}

TRef<IPileGestionMessageSimple> GetPileGestionMessageSimple() {
  // Off the main thread there is no stack, so callers fall back to the fixed reply.
  if (!EstThreadPrincipal()) return nullptr;
  return GetService<IPileGestionMessageSimple>();
}

bool QuelquUnPeutRepondre() {
  const TRef<IPileGestionMessageSimple> pile = GetPileGestionMessageSimple();
  if (!pile) return false;
  // Another kind of stack is trusted to reach someone.
  const auto* notre = dynamic_cast<const TPileGestionMessageSimple*>(pile.get());
  if (!notre) return true;
  const TRef<IGestionMessageSimple> sommet = notre->Sommet();
  // False when the stack is empty or its top handler only journals, since neither puts up a box
  // that can be answered.
  return sommet && !dynamic_cast<TGestionMessageSimpleSansInterface*>(sommet.get());
}

int32_t AfficherMessageSimple(bool AAfficher, const QString& AMessage, const QString& ATitre, uint8_t AType,
                              uint8_t ABoutons, QObject* AControle, bool AAjusterLargeur, bool ABloquant,
                              std::optional<int32_t> AReponseParDefaut) {
  // Set before the stack is fetched, so the default also covers the off-thread and no-handler
  // replies.
  TReponseParDefautEnCours reponseParDefaut(AReponseParDefaut);
  TRef<IPileGestionMessageSimple> pile = GetPileGestionMessageSimple();
  if (!pile) return ReponseSansInterface(AType, ABoutons);
  return pile->AfficherMessage(AAfficher, AMessage, ATitre, AType, ABoutons, AControle, AAjusterLargeur, ABloquant);
}

void AfficherMessageSimpleAvecDelai(const QString& AMessage, const QString& ATitre, int32_t ADelai, uint8_t AType,
                                    uint8_t ABoutons, bool ABloquant) {
  // Off the main thread the timed message is dropped, not journaled.
  if (TRef<IPileGestionMessageSimple> pile = GetPileGestionMessageSimple())
    pile->AfficherMessageAvecDelai(AMessage, ATitre, ADelai, AType, ABoutons, ABloquant);
}
