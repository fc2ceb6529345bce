/*
 * Implements nested in-memory transactions, the network-base transaction that writes modification
 * commands to a journal file, the base's transaction provider, and batching of many items into one
 * transaction. Ouvrir makes a transaction the base's current one above its enclosing one; Valider
 * or Annuler end it and make the enclosing one current again. On a nested commit, commands and
 * after-commit effects pass up to the enclosing transaction. They are written (journal first, then
 * tables) or run only at the outermost commit. Once a journal write calls for a server stop, the
 * base keeps the reason and refuses every later write. A failure that happens after a commit has
 * stood is journalled, not thrown.
 */
#include "transaction_base.h"

#include "appels_fichier.h"
#include "commande_parametres.h"
#include "fichier_base.h"
#include "format.h"
#include "journal_evenements.h"
#include "journal_evenements_systeme.h"
#include "resultat.h"

#include <cerrno>

#include <exception>
#include <stdexcept>

namespace {

// Process-wide hooks, set by DefinirModeCommitSansCommandes and DefinirArretStockage; empty means
// no hook is set.
std::function<bool()>& ModeCommitSansCommandes() {
  static std::function<bool()> mode;
  return mode;
}

std::function<void(const QString&)>& ArretStockage() {
  static std::function<void(const QString&)> arret;
  return arret;
}

void LeverSiTerminee(bool AOuverte) {
  // A logic_error marks a caller's misuse (calling into an ended transaction), not a storage
  // failure.
  if (!AOuverte) throw std::logic_error(LireChaine(STransactionTerminee).toStdString());
}

// A TErreur with the message, holding beneath it the result the exception carries, else its message.
TRef<IResultat> ErreurAvecCause(const QString& AMessage, const std::exception& ACause) {
  TRef<IErreur> erreur = CreerErreur(AMessage);
  TRef<IResultat> cause;
  // An EResultat brings its own result as the cause; any other exception contributes only its
  // message.
  if (const auto* resultat = dynamic_cast<const EResultat*>(&ACause))
    cause = const_cast<EResultat*>(resultat)->GetResultat();
  if (!cause) cause = TRef<IResultat>(CreerErreur(MessageException(ACause)));
  erreur->AjouterResultat(cause.get());
  return TRef<IResultat>(erreur);
}

// After a commit that stands: an exception is written to the event journal instead of reaching the
// caller, which would take the committed change for a failed one.
void JournaliserApresValidation(std::exception_ptr AException) noexcept {
  QString detail;
  try {
    // The exception is rethrown only to read its message; a non-standard exception is shown as
    // "?".
    std::rethrow_exception(AException);
  } catch (const std::exception& e) {
    detail = MessageException(e);
  } catch (...) {
    detail = QStringLiteral("?");
  }
  // The whole body is guarded because the function is noexcept: a throw from the journal would
  // otherwise terminate the process.
  try {
    if (const TRef<IJournauxEvenements> journaux = GetJournauxEvenements()) {
      journaux->AjouterEvenement(CategorieJournal::Base(), LireChaine(PrioriteErreur), LireChaine(SExceptionApresValidation),
                                 detail, 1);
      return;
    }
    qWarning("%s %s", qUtf8Printable(LireChaine(SExceptionApresValidation)), qUtf8Printable(detail));
  } catch (...) {
  }
}

template <class F>
void ApresValidation(F AAppel) noexcept {
  try {
    AAppel();
  } catch (...) {
    // Every exception from the call is journalled and swallowed, so the caller carries on as if
    // the call had succeeded.
    JournaliserApresValidation(std::current_exception());
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TTransactionBaseMemoire::TTransactionBaseMemoire(INetBaseTrans* ABase, bool ASimulation, TBaseXi* ABaseXi)
    : TObjetInterfacable(true), FBase(ABase), FBaseXi(ABaseXi), FSimulation(ASimulation) {}

TTransactionBaseMemoire::~TTransactionBaseMemoire() = default;

IBaseTrans* TTransactionBaseMemoire::BaseTrans() const { return dynamic_cast<IBaseTrans*>(FBase); }

void TTransactionBaseMemoire::Ouvrir() {
  IBaseTrans* base = BaseTrans();
  if (!base) throw EInvalidOperation(LireChaine(RS_BaseSansFournisseurTransactions));
  // A nested transaction sits one level above the enclosing one. A real transaction opened inside
  // a simulation becomes a simulation too, so nothing inside a simulation is ever kept.
  base->GetTransactionCourante(FTransactionEnglobante);
  if (FTransactionEnglobante) {
    FNiveau = FTransactionEnglobante->GetNiveau() + 1;
    if (!FSimulation) FSimulation = FTransactionEnglobante->EstSimulation();
  }
  // This transaction becomes current before BaseXi starts. If BaseXi fails, the partial BaseXi
  // transaction is rolled back and the enclosing one is made current again before rethrowing.
  base->SetTransactionCourante(this);
  try {
    if (FBaseXi) FBaseXi->DebuterTransaction(FTransactionBaseXi);
  } catch (...) {
    FTransactionBaseXi.Rollback();
    base->SetTransactionCourante(FTransactionEnglobante.get());
    FOuverte = false;
    throw;
  }
  // The start event fires only once opening has fully succeeded.
  LeverEvenement(evtDebutTransaction);
}

void TTransactionBaseMemoire::LeverEvenement(TypeEvenementTransaction AEvenement) {
  IBaseTrans* base = BaseTrans();
  if (TMulticastEventsManager* evenements = base ? base->GetGestionnaireEvenements() : nullptr)
    evenements->Event<TEvenementTransaction>().Invoke(this, AEvenement);
}

// If the current transaction is at this level, nothing is done. Otherwise, inner transactions left
// open are cancelled innermost first until this level is current again. For example, with this at
// level 1 and the current at 3, levels 3 and then 2 are cancelled. This one is then rolled back
// and ended, and the caller gets an exception, so a forgotten inner level never lets the outer
// level commit.
void TTransactionBaseMemoire::GestionOubliFinTransaction() {
  IBaseTrans* base = BaseTrans();
  TRef<ITransactionBase> courante;
  base->GetTransactionCourante(courante);
  if (courante && courante->GetNiveau() == FNiveau) return;
  while (courante && courante->GetNiveau() != FNiveau) {
    courante->Annuler();
    base->GetTransactionCourante(courante);
  }
  AnnulerTravail();
  TerminerTransaction();
  throw Exception(LireChaine(STransactionGestionOubliFin));
}

void TTransactionBaseMemoire::Annuler() {
  LeverSiTerminee(FOuverte);
  // The guard keeps this alive after TerminerTransaction drops the base's reference to it.
  TRef<ITransactionBase> garde(this);
  GestionOubliFinTransaction();
  try {
    AnnulerTravail();
  } catch (...) {
    // A failed rollback still ends the transaction, so the enclosing one becomes current again.
    TerminerTransaction();
    throw;
  }
  TerminerTransaction();
}

void TTransactionBaseMemoire::Valider() {
  LeverSiTerminee(FOuverte);
  TRef<ITransactionBase> garde(this);
  GestionOubliFinTransaction();
  try {
    ValiderTravail();
  } catch (...) {
    // On a failed commit the transaction is ended only if still open, and the error is rethrown;
    // no after-commit effects run.
    if (FOuverte) TerminerTransaction();
    throw;
  }
  TerminerTransaction();
  // After-commit effects run only once the enclosing transaction is current again.
  ApresTerminer();
}

void TTransactionBaseMemoire::AnnulerNiveau() {
  // Rollback drops pending effects, rolls back BaseXi, fires the rollback event, then rolls back
  // each extra info in the order it was added.
  FEffets.clear();
  FTransactionBaseXi.Rollback();
  LeverEvenement(evtRollbackTransaction);
  for (const auto& infos : FInfos) infos->Rollback();
}

void TTransactionBaseMemoire::ValiderNiveau() {
  // The BaseXi commit comes first; everything after it is after-commit work whose failures are
  // journalled, never thrown.
  FTransactionBaseXi.Commit();
  // Every handler of the commit event runs; each failure is journalled on its own.
  ApresValidation([this] {
    IBaseTrans* base = BaseTrans();
    if (TMulticastEventsManager* evenements = base ? base->GetGestionnaireEvenements() : nullptr)
      evenements->Event<TEvenementTransaction>().InvokeChacun(&JournaliserApresValidation, this, evtCommitTransaction);
  });
  for (const auto& infos : FInfos) ApresValidation([&infos] { infos->Commit(); });
  // Where effects go: a simulation drops them. A real nested level appends them to an enclosing
  // memory transaction. Otherwise they are kept in FEffetsAExecuter for ApresTerminer. An
  // enclosing transaction that is not a memory one also takes the last branch.
  if (FSimulation) {
    FEffets.clear();
  } else if (auto* englobante = dynamic_cast<TTransactionBaseMemoire*>(FTransactionEnglobante.get())) {
    for (auto& effet : FEffets) englobante->FEffets.push_back(std::move(effet));
    FEffets.clear();
  } else {
    FEffetsAExecuter = std::exchange(FEffets, {});
  }
}

void TTransactionBaseMemoire::AnnulerTravail() { AnnulerNiveau(); }

bool TTransactionBaseMemoire::SimulationExterieure() const {
  // True only at the outermost simulation level: a simulation whose enclosing transaction, if any,
  // is not one. A simulation nested in a real transaction is outermost.
  return FSimulation && !(FTransactionEnglobante && FTransactionEnglobante->EstSimulation());
}

void TTransactionBaseMemoire::ValiderTravail() {
  // Committing the outermost level of a simulation keeps nothing: its changes never reached the
  // journal, so keeping them in the tables would let the next save write them.
  if (SimulationExterieure()) AnnulerNiveau();
  else ValiderNiveau();
}

void TTransactionBaseMemoire::TerminerTransaction() {
  FOuverte = false;
  // Without a transaction provider the flag is still cleared.
  if (IBaseTrans* base = BaseTrans()) base->SetTransactionCourante(FTransactionEnglobante.get());
}

void TTransactionBaseMemoire::ApresTerminer() {
  // The list is emptied before running, so each effect runs at most once.
  const auto effets = std::exchange(FEffetsAExecuter, {});
  for (const auto& effet : effets) ApresValidation(effet);
}

void TTransactionBaseMemoire::CreerTransactionImbriquee(bool ASimulation, TRef<ITransactionBase>& ATransaction) {
  LeverSiTerminee(FOuverte);
  IBaseTrans* base = BaseTrans();
  // The new transaction finds this one current when it opens, so this one becomes its enclosing
  // transaction.
  base->CreerTransaction(ASimulation, ATransaction);
}

void TTransactionBaseMemoire::AjouterInfosSupplementaires(TListeInfosTransaction AInfos) {
  // Null entries are skipped.
  for (auto& infos : AInfos)
    if (infos) FInfos.push_back(std::move(infos));
}

TInfosTransactionSupplementaire* TTransactionBaseMemoire::GetInfosSupplementaires(const QString& ANom) {
  for (const auto& infos : FInfos)
    if (const auto* nommee = dynamic_cast<const TInfosTransactionNommee*>(infos.get()); nommee && nommee->Nom() == ANom)
      return infos.get();
  return nullptr;
}

void TTransactionBaseMemoire::AjouterEffetApresCommit(std::function<void()> AEffet) {
  // In a simulation, effects are dropped at once and never run.
  if (FSimulation) return;
  FEffets.push_back(std::move(AEffet));
}

// ---------------------------------------------------------------------------------------------

TNetTransaction::TNetTransaction(INetBaseTrans* ABase, bool ASimulation, TBaseXi* ABaseXi)
    : TTransactionBaseMemoire(ABase, ASimulation, ABaseXi) {}

TNetTransaction::~TNetTransaction() {
  // A simulation still counted (never ended) is uncounted here.
  if (FSimulationComptee) FBase->RetirerTransactionSimulation();
}

void TNetTransaction::Ouvrir() {
  TTransactionBaseMemoire::Ouvrir();
  // The simulation is counted only after a successful opening, so a failed Ouvrir leaves the
  // base's count unchanged.
  if (FSimulation) {
    FBase->AjouterTransactionSimulation();
    FSimulationComptee = true;
  }
}

void TNetTransaction::AjouterCommandes(TListeCommandesModification ACommandes) {
  for (auto& commande : ACommandes)
    if (commande) FCommandes.push_back(std::move(commande));
}

void TNetTransaction::AnnulerTravail() {
  FCommandes.clear();
  AnnulerNiveau();
}

void TNetTransaction::ValiderTravail() {
  if (FSimulation) {
    // A simulation never reaches the journal nor the peers, and leaves the tables as they were once
    // its outermost level ends.
    FCommandes.clear();
    // The base class rolls back an outermost simulation level, or commits a nested one into its
    // enclosing simulation.
    TTransactionBaseMemoire::ValiderTravail();
    return;
  }
  // On a real nested commit the commands move up to the enclosing network transaction. If the
  // enclosing one is not a network transaction, the clear drops them.
  if (FTransactionEnglobante) {
    ValiderNiveau();
    if (TRef<ITransactionNetBase> englobante = Supports<ITransactionNetBase>(FTransactionEnglobante.get()))
      englobante->AjouterCommandes(std::exchange(FCommandes, {}));
    FCommandes.clear();
    return;
  }
  // The outermost commit: the journal on disk first, then the tables.
  if (!FCommandes.empty()) {
    // A TTransactionsNetBase writes the journal and hands back the commands to notify, which are
    // sent in ApresTerminer after the transaction ends. Any other base commits the commands
    // directly.
    auto* base = dynamic_cast<TTransactionsNetBase*>(FBase);
    try {
      if (base) FANotifier = base->EcrireCommandesTransaction(std::exchange(FCommandes, {}));
      else FBase->CommitCommandes(FCommandes, true, 0);
    } catch (...) {
      // When the journal write fails, the level is rolled back so the tables never hold a change
      // the journal lacks.
      FCommandes.clear();
      AnnulerNiveau();
      throw;
    }
  }
  ValiderNiveau();
}

void TNetTransaction::TerminerTransaction() {
  TTransactionBaseMemoire::TerminerTransaction();
  // The flag is cleared before uncounting so the destructor cannot uncount a second time.
  if (FSimulationComptee) {
    FSimulationComptee = false;
    FBase->RetirerTransactionSimulation();
  }
}

void TNetTransaction::ApresTerminer() {
  TTransactionBaseMemoire::ApresTerminer();
  // FANotifier is empty when nothing was written or notification is off.
  if (FANotifier.empty()) return;
  if (auto* base = dynamic_cast<TTransactionsNetBase*>(FBase))
    ApresValidation([base, this] { base->NotifierCommandes(std::exchange(FANotifier, {})); });
  // The list is cleared even when the base is not a TTransactionsNetBase and nothing was sent.
  FANotifier.clear();
}

// ---------------------------------------------------------------------------------------------

void TTransactionsNetBase::DefinirModeCommitSansCommandes(std::function<bool()> AModeCommit) {
  ModeCommitSansCommandes() = std::move(AModeCommit);
}

void TTransactionsNetBase::CreerTransaction(bool ASimulation, TRef<ITransactionBase>& ATransaction) {
  // A caller that is not the batch's owner: the batch goes to the disk first, so that this caller's
  // change never depends on the batch's fate (a failure of that commit is this caller's too).
  ValiderLotEntreElements();
  CreerTransactionInterne(ASimulation, ATransaction);
}

void TTransactionsNetBase::ValiderLotEntreElements() {
  // This acts only when the current transaction is the batch's own. While an item is open the item
  // is current, so nothing is committed.
  if (FLotOuvert && FTransactionCourante && FTransactionCourante.get() == FLotOuvert->TransactionLot())
    FLotOuvert->ValiderAvantAutreAppel();
}

void TTransactionsNetBase::CreerTransactionInterne(bool ASimulation, TRef<ITransactionBase>& ATransaction) {
  ATransaction = nullptr;
  // The hook runs only before an outermost transaction.
  if (!FTransactionCourante) AvantTransactionExterieure();
  auto* transaction = Creer<TNetTransaction>(static_cast<INetBaseTrans*>(this), ASimulation, BaseXiTransactions());
  // The reference keeps the transaction alive during Ouvrir. ATransaction is set only on success,
  // so after a failure it stays null.
  TRef<ITransactionBase> tenue(static_cast<ITransactionBase*>(transaction));
  if (TNetDonneeParametresBase* parametres = DonneeParametresBase()) {
    TListeInfosTransaction infos;
    // Each transaction carries a rollback record for the base's parameter dictionary, so rolling
    // it back restores the parameters.
    infos.push_back(std::make_unique<TInfosRollbackParametresBase>(&parametres->Dictionnaire()));
    transaction->AjouterInfosSupplementaires(std::move(infos));
  }
  transaction->Ouvrir();
  ATransaction = tenue;
}

void TTransactionsNetBase::GetTransactionCourante(TRef<ITransactionBase>& ATransaction) {
  ATransaction = FTransactionCourante;
}

void TTransactionsNetBase::SetTransactionCourante(ITransactionBase* ATransaction) {
  FTransactionCourante = TRef<ITransactionBase>(ATransaction);
}

bool TTransactionsNetBase::EstEnTransaction() {
  // Any current simulation counts as being in a transaction.
  return EstEnTransactionPropre() || (FTransactionCourante && FTransactionCourante->EstSimulation());
}

TMulticastEventsManager* TTransactionsNetBase::GetGestionnaireEvenements() {
  return GestionnaireEvenementsTransactions();
}

void TTransactionsNetBase::AnnulerTransactionsOuvertes() {
  // A batch still open goes with the others; its owner learns it at its next item.
  FLotOuvert = nullptr;
  while (FTransactionCourante) {
    TRef<ITransactionBase> courante = FTransactionCourante;
    // Each Annuler makes the enclosing transaction current again, so the loop climbs out to no
    // transaction. The local reference keeps each one alive through its own ending.
    courante->Annuler();
  }
}

bool TTransactionsNetBase::CommandesRequises() {
  // Commands are needed only outside transactions, when no hook asks otherwise and no reading or
  // no-commands option is set, and only once the base is loaded.
  if (EstEnTransaction()) return false;
  if (const auto& mode = ModeCommitSansCommandes(); mode && mode()) return false;
  const uint32_t options = OptionsTransactions();
  if (options & (OptionNetBaseLectureEnCours | OptionNetBaseSansCommandes)) return false;
  return (options & OptionNetBaseChargee) != 0;
}

void TTransactionsNetBase::AjouterCommande(TCommandeModificationPossedee ACommande, int32_t AMode) {
  if (!ACommande) return;
  TListeCommandesModification liste;
  liste.push_back(std::move(ACommande));
  // Inside a network transaction the command waits for that transaction's commit; otherwise it is
  // committed at once.
  if (FTransactionCourante) {
    if (TRef<ITransactionNetBase> transaction = Supports<ITransactionNetBase>(FTransactionCourante.get())) {
      transaction->AjouterCommandes(std::move(liste));
      return;
    }
  }
  CommitCommandes(liste, true, AMode);
}

void TTransactionsNetBase::AjouterEffetApresCommit(std::function<void()> AEffet) {
  if (!AEffet) return;
  if (auto* transaction = dynamic_cast<TTransactionBaseMemoire*>(FTransactionCourante.get())) {
    transaction->AjouterEffetApresCommit(std::move(AEffet));
    return;
  }
  // With no memory transaction current, the effect runs now and any exception reaches the caller.
  AEffet();
}

bool TTransactionsNetBase::DecisionCommit(int32_t AMode, bool& ANotifier) {
  ANotifier = false;
  // With the command journal active, the commit is made and notified. Otherwise only mode 1
  // commits, and without notifying.
  if (JournalCommandesActif()) {
    ANotifier = true;
    return true;
  }
  return AMode == 1;
}

void TTransactionsNetBase::JournaliserEchecEcriture(const QString& AInfos, const QString& ADetail) {
  if (const TRef<IJournauxEvenements> journaux = GetJournauxEvenements()) {
    journaux->AjouterEvenement(CategorieJournal::Base(), LireChaine(PrioriteErreur), AInfos, ADetail, 1);
    return;
  }
  qWarning("%s %s", qUtf8Printable(AInfos), qUtf8Printable(ADetail));
}

void TTransactionsNetBase::EcrireJournal(const TListeCommandesModification& ACommandes, bool AReessayer,
                                         bool AArretSiEchec) {
  std::vector<TCommandeModification*> commandes;
  commandes.reserve(ACommandes.size());
  for (const auto& commande : ACommandes) commandes.push_back(commande.get());
  IFichierNetBase* fichier = FichierTransactions();
  try {
    if (!fichier) throw EExceptionEcritureFichier(TRef<IResultat>(CreerErreur(LireChaine(SCommitErreurEcritureArticle))));
    TRef<IErreur> erreur;
    fichier->EcrireCommandes(commandes, erreur);
    if (erreur) throw EExceptionEcritureCommande(TRef<IResultat>(erreur));
  } catch (const EExceptionArretServeurNecessaire&) {
    // The file could not be cut back to its former end.
    throw;
  } catch (const EExceptionEcritureCommande& e) {
    // With AArretSiEchec, a failed command write becomes a server stop. Without it (the
    // transaction path) the error reaches the transaction, which rolls back.
    if (AArretSiEchec) throw EExceptionArretServeurNecessaire(ErreurAvecCause(LireChaine(SCommitEcritureCommande), e));
    throw;
  } catch (const EExceptionEcritureFichier& e) {
    const QString detail = e.Message().isEmpty() ? LireChaine(SCommitErreurEcritureArticle) : e.Message();
    JournaliserEchecEcriture(LireChaine(SCommitErreurEcritureArticle), detail);
    // There is a single retry: the file is reopened and written again with AReessayer false, so it
    // is never reopened twice.
    if (!AReessayer || !fichier) throw;
    try {
      fichier->Reouvrir(true);
      EcrireJournal(ACommandes, false, AArretSiEchec);
    } catch (const EExceptionArretServeurNecessaire&) {
      throw;
    } catch (const std::exception& e2) {
      // A disk still full is said first, with the room it lacks: the peer that asked reads why.
      TRef<IResultat> erreur = ErreurAvecCause(
          DerniereErreurEcriture() == ENOSPC ? MessageException(e2) : LireChaine(SCommitReconnexionEchec), e2);
      if (AArretSiEchec) throw EExceptionArretServeurNecessaire(erreur);
      throw EExceptionEcritureFichier(erreur);
    }
  } catch (const std::exception& e) {
    // Any other exception is wrapped, either as a server stop or as a command write failure.
    TRef<IResultat> erreur = ErreurAvecCause(LireChaine(SCommitExceptionInattendue), e);
    if (AArretSiEchec) throw EExceptionArretServeurNecessaire(erreur);
    throw EExceptionEcritureCommande(erreur);
  }
}

void TTransactionsNetBase::EntrerArretStockage(const std::exception& AException) {
  // Only the first reason is kept, and the stop is requested once.
  if (!FRaisonArretStockage.isEmpty()) return;
  FRaisonArretStockage = MessageException(AException);
  if (FRaisonArretStockage.isEmpty()) FRaisonArretStockage = LireChaine(SCommitExceptionInattendue);
  DemanderArretStockage(FRaisonArretStockage);
}

void TTransactionsNetBase::VerifierEcritureAutorisee() {
  if (FRaisonArretStockage.isEmpty()) return;
  // Once storage is stopped, every write is refused with the reason stored.
  throw EExceptionArretServeurNecessaire(
      TRef<IResultat>(CreerErreur(Format(LireChaine(SCommitBaseArretee), FRaisonArretStockage))));
}

void TTransactionsNetBase::CommitCommandes(TListeCommandesModification& ACommandes, bool AReessayer, int32_t AMode) {
  if (ACommandes.empty()) return;
  bool notifier = false;
  if (!DecisionCommit(AMode, notifier)) {
    // When the mode declines the commit, the commands are dropped unwritten and the caller's list
    // is emptied.
    ACommandes.clear();
    return;
  }
  VerifierEcritureAutorisee();
  try {
    EcrireJournal(ACommandes, AReessayer, true);
  } catch (const EExceptionArretServeurNecessaire& e) {
    EntrerArretStockage(e);
    throw;
  }
  // The caller's list is left empty after a successful write.
  TListeCommandesModification ecrites = std::exchange(ACommandes, {});
  // The commands are in the journal: a failure to hand them on does not undo that.
  if (notifier) ApresValidation([this, &ecrites] { NotifierCommandes(std::move(ecrites)); });
}

TListeCommandesModification TTransactionsNetBase::EcrireCommandesTransaction(TListeCommandesModification ACommandes) {
  if (ACommandes.empty()) return {};
  bool notifier = false;
  // With the journal inactive, mode 0 is always declined: nothing is written and nothing is
  // returned to notify.
  if (!DecisionCommit(0, notifier)) return {};
  VerifierEcritureAutorisee();
  try {
    // Without the stop flag, a write failure reaches the transaction as an ordinary error. Only a
    // server stop raised by the file itself is rethrown here as a stop.
    EcrireJournal(ACommandes, true, false);
  } catch (const EExceptionArretServeurNecessaire& e) {
    EntrerArretStockage(e);
    throw;
  }
  if (!notifier) return {};
  return ACommandes;
}

void TTransactionsNetBase::NotifierCommandes(TListeCommandesModification ACommandes) {
  TEnvoyeurNotifications* notificateur = NotificateurCommandes();
  if (!notificateur) return;
  std::vector<TOrdrePossede> ordres;
  ordres.reserve(ACommandes.size());
  // Each command's ownership passes to an order.
  for (auto& commande : ACommandes) ordres.emplace_back(commande.release());
  notificateur->AjouterCommandes(std::move(ordres));
}

void TTransactionsNetBase::ModificationParametreBase(const QString& ANom, int32_t AGenre, int32_t AMode,
                                                     const std::vector<TRef<ICustomParametre>>& AParametres) {
  if (!SuiviModificationsActif()) return;
  TNetDonneeParametresBase* donnee = DonneeParametresBase();
  if (!donnee) return;
  // A parameter change is recorded only when commands are required and either the journal is
  // active or the mode is 1.
  if (!CommandesRequises() || !(JournalCommandesActif() || AMode == 1)) return;
  TCommandeModificationPossedee commande(
      Creer<TCommandeModificationParametreBase>(donnee, AParametres, AGenre, ANom));
  AjouterCommande(std::move(commande), AMode);
}

// ---------------------------------------------------------------------------------------------

TLotTransactions::TLotTransactions(TBaseXi* ABaseXi, int32_t AMaxElements, std::chrono::milliseconds ADureeMax)
    : FBaseXi(ABaseXi), FMaxElements(AMaxElements), FDureeMax(ADureeMax) {
  // A batch needs a base with a transaction provider; it is also linked to the network base when
  // the provider is one.
  if (!FBaseXi || !FBaseXi->BaseTrans()) throw EInvalidOperation(LireChaine(RS_BaseSansFournisseurTransactions));
  FFournisseur = TRef<IBaseTrans>(FBaseXi->BaseTrans());
  FBaseNet = dynamic_cast<TTransactionsNetBase*>(FFournisseur.get());
}

TLotTransactions::~TLotTransactions() {
  try {
    // Destroying a batch rolls back what was not committed, and every error is swallowed; it is
    // still unregistered afterwards.
    Annuler();
  } catch (...) {
  }
  Desinscrire();
}

void TLotTransactions::Desinscrire() {
  if (FBaseNet && FBaseNet->FLotOuvert == this) FBaseNet->FLotOuvert = nullptr;
}

bool TLotTransactions::Echu() const {
  // A batch is due once it holds FMaxElements items or FDureeMax has passed since it opened: with
  // a maximum of 100, the 100th item makes it due.
  return FElements >= FMaxElements || std::chrono::steady_clock::now() - FDebut >= FDureeMax;
}

void TLotTransactions::RelancerEchec() {
  // A failure kept from a commit forced by another caller is rethrown once, at the owner's next
  // call.
  if (FEchec) std::rethrow_exception(std::exchange(FEchec, nullptr));
}

void TLotTransactions::Ouvrir() {
  // Opened as any caller's transaction: a batch of another operation open between its items goes
  // to the disk first.
  TRef<ITransactionBase> transaction;
  FFournisseur->CreerTransaction(false, transaction);
  FTransaction = transaction;
  FElements = 0;
  FDebut = std::chrono::steady_clock::now();
  // Registering lets another caller's CreerTransaction commit this batch first.
  if (FBaseNet) FBaseNet->FLotOuvert = this;
}

TRef<ITransactionBase> TLotTransactions::DebuterElement() {
  if (FProfondeur > 0) {
    // An item inside an item: a transaction nested in it, which the batch does not count.
    TRef<ITransactionBase> imbrique;
    // A nested item is created directly, skipping the check that might commit the batch.
    if (FBaseNet) FBaseNet->CreerTransactionInterne(false, imbrique);
    else FFournisseur->CreerTransaction(false, imbrique);
    ++FProfondeur;
    return imbrique;
  }
  RelancerEchec();
  if (FTransaction) {
    auto* memoire = dynamic_cast<TTransactionBaseMemoire*>(FTransaction.get());
    // Ended under the batch (its base closed): what it held is gone, which the owner is told.
    if (memoire && !memoire->EstOuverte()) {
      FTransaction = nullptr;
      Desinscrire();
      throw Exception(LireChaine(STransactionTerminee));
    }
    // A due batch is committed before the item, so the item opens a new batch.
    if (Echu()) Valider();
  }
  if (!FTransaction) Ouvrir();
  ++FElements;
  TRef<ITransactionBase> element;
  // The item is also created directly: the batch's own transaction is current, so going through
  // CreerTransaction would commit the batch.
  if (FBaseNet) FBaseNet->CreerTransactionInterne(false, element);
  else FFournisseur->CreerTransaction(false, element);
  ++FProfondeur;
  return element;
}

void TLotTransactions::TerminerElement(TRef<ITransactionBase>& AElement) {
  TRef<ITransactionBase> element = std::exchange(AElement, nullptr);
  --FProfondeur;
  // The depth drops before the commit, so a throwing commit still leaves the depth right.
  element->Valider();
}

void TLotTransactions::AnnulerElement(TRef<ITransactionBase>& AElement) noexcept {
  TRef<ITransactionBase> element = std::exchange(AElement, nullptr);
  if (!element) return;
  --FProfondeur;
  try {
    // Only elements still open are cancelled; a non-memory transaction is always cancelled.
    if (auto* memoire = dynamic_cast<TTransactionBaseMemoire*>(element.get()); !memoire || memoire->EstOuverte())
      element->Annuler();
  } catch (...) {
  }
}

void TLotTransactions::VerifierHorsElement() const {
  // Committing or rolling back a batch from inside an item is refused.
  if (FProfondeur > 0) throw std::logic_error("TLotTransactions : validation demandée dans un élément");
}

void TLotTransactions::ValiderSiEchu() {
  VerifierHorsElement();
  RelancerEchec();
  if (FTransaction && Echu()) Valider();
}

void TLotTransactions::Valider() {
  VerifierHorsElement();
  RelancerEchec();
  if (!FTransaction) return;
  TRef<ITransactionBase> lot = std::exchange(FTransaction, nullptr);
  Desinscrire();
  auto* memoire = dynamic_cast<TTransactionBaseMemoire*>(lot.get());
  // A batch ended beneath it has nothing to commit: the item count resets and the owner is told.
  if (memoire && !memoire->EstOuverte()) {
    FElements = 0;
    throw Exception(LireChaine(STransactionTerminee));
  }
  if (AvantValidation) AvantValidation();
  const int32_t elements = std::exchange(FElements, 0);
  try {
    lot->Valider();
  } catch (...) {
    // The commit rolled the batch back; a batch that a forgotten item kept open goes too.
    if (memoire && memoire->EstOuverte()) {
      try {
        lot->Annuler();
      } catch (...) {
      }
    }
    throw;
  }
  // Items are counted as committed only after a successful commit.
  FElementsValides += elements;
  if (ApresValidation) ApresValidation();
}

void TLotTransactions::ValiderAvantAutreAppel() {
  try {
    Valider();
  } catch (...) {
    // The failure is kept for the batch's owner while the other caller also receives it.
    FEchec = std::current_exception();
    throw;
  }
}

void TLotTransactions::Annuler() {
  VerifierHorsElement();
  // A rollback forgets any failure that was kept.
  FEchec = nullptr;
  if (!FTransaction) return;
  TRef<ITransactionBase> lot = std::exchange(FTransaction, nullptr);
  Desinscrire();
  FElements = 0;
  // A batch already ended is not rolled back again.
  if (auto* memoire = dynamic_cast<TTransactionBaseMemoire*>(lot.get()); memoire && !memoire->EstOuverte()) return;
  lot->Annuler();
}

// ---------------------------------------------------------------------------------------------

void DefinirArretStockage(std::function<void(const QString& ARaison)> AArret) { ArretStockage() = std::move(AArret); }

void DemanderArretStockage(const QString& ARaison) {
  // A copy: the stop may remove itself.
  const std::function<void(const QString&)> arret = ArretStockage();
  if (!arret) return;
  // An exception thrown by the stop handler is swallowed.
  try {
    arret(ARaison);
  } catch (...) {
  }
}
