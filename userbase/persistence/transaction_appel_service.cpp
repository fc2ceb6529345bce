/*
 * Turns a service call's annex data into a transaction of the base of tables, and ends that
 * transaction once the call is over. On the calling side, GetDonneesAnnexes yields the simulation
 * marker when the base's current transaction is a simulation. On the receiving side,
 * DebuterInvocation opens a transaction or a simulation from that marker, and TerminerInvocation
 * commits it or rolls it back. TProxyServiceLocal refuses invocation in both directions. The rest
 * are the transactional service base and the checks that raise an EResultat when an article may
 * not be modified or deleted.
 */
#include "transaction_appel_service.h"

#include "exceptions.h"
#include "format.h"
#include "formatteur.h"
#include "resultat.h"
#include "table_xi.h"
#include "tables_utilisateurs.h"

#include <exception>

// --- TGestionDonneesAnnexesBaseXi -------------------------------------------------------------

ORB_DEFINIR_CLASSE(TGestionDonneesAnnexesBaseXi, TObjetSerialisable, &ConstruireObjet<TGestionDonneesAnnexesBaseXi>)

TGestionDonneesAnnexesBaseXi::TGestionDonneesAnnexesBaseXi(bool ALibererAZero) : TObjetSerialisable(ALibererAZero) {}

TGestionDonneesAnnexesBaseXi::TGestionDonneesAnnexesBaseXi(TBaseXi* ABaseXi)
    : TObjetSerialisable(true), FBaseXi(ABaseXi) {}

QByteArray TGestionDonneesAnnexesBaseXi::GetDonneesAnnexes() {
  // No base, or a base without a transaction provider, gives empty annex data, so the receiving
  // side opens an ordinary transaction.
  IBaseTrans* fournisseur = FBaseXi ? FBaseXi->BaseTrans() : nullptr;
  if (!fournisseur) return QByteArray();
  TRef<ITransactionBase> courante;
  fournisseur->GetTransactionCourante(courante);
  // A nested transaction inherits the simulation of the one that encloses it.
  return courante && courante->EstSimulation() ? DonneesAnnexesSimulation() : QByteArray();
}

TRef<IInterface> TGestionDonneesAnnexesBaseXi::DebuterInvocation(const QByteArray& ADonneesAnnexes) {
  bool simulation = false;
  // The match is byte for byte: any other content, even a prefix of the marker, reaches the
  // exception before anything is opened.
  if (ADonneesAnnexes.isEmpty())
    simulation = false;
  else if (ADonneesAnnexes == DonneesAnnexesSimulation())
    simulation = true;
  else
    throw Exception(LireChaine(GestionDonneesAnnexesBaseXi_RS_FormatInconnu));
  // The annex data are checked before the base, so an unknown format is reported even by a manager
  // that has no base.
  if (!FBaseXi) throw EInvalidOperation(LireChaine(RS_BaseSansFournisseurTransactions));
  TRef<ITransactionBase> transaction;
  FBaseXi->CreerTransaction(simulation, transaction);
  return TRef<IInterface>(transaction.get());
}

void TGestionDonneesAnnexesBaseXi::TerminerInvocation(IInterface* ATransaction, bool ASucces) {
  TRef<ITransactionBase> transaction = Supports<ITransactionBase>(ATransaction);
  if (!transaction) return;
  // A memory transaction that is no longer open has already ended during the call, so it is
  // neither committed nor rolled back again.
  if (auto* memoire = dynamic_cast<TTransactionBaseMemoire*>(transaction.get()); memoire && !memoire->EstOuverte())
    return;
  if (ASucces && !transaction->EstSimulation()) {
    // A commit that fails (the journal could not be written) has rolled back: the call fails.
    transaction->Valider();
    return;
  }
  // A successful simulation is still rolled back. Here a rollback failure reaches the caller,
  // unlike on the failed-call path below.
  if (ASucces) {
    transaction->Annuler();
    return;
  }
  // The call's own exception goes on to the caller: a failure of the rollback is only journalled.
  try {
    transaction->Annuler();
  } catch (const std::exception& e) {
    JournaliserAnomalieBase(LireChaine(GestionDonneesAnnexesBaseXi_RS_EchecAnnulation), QString::fromUtf8(e.what()));
  }
}

void TGestionDonneesAnnexesBaseXi::Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  TObjetSerialisable::Serialiser(AFormatter, AFormat);
}

void TGestionDonneesAnnexesBaseXi::Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  TObjetSerialisable::Deserialiser(AFormatter, AFormat);
  // Cleared first, so a formatter without a context, or a context with no TBaseXi under
  // NomContexteBaseXi, leaves no base rather than an old one.
  FBaseXi = nullptr;
  if (TRef<IContexteSerialisation> contexte = AFormatter ? AFormatter->GetContexte() : nullptr)
    FBaseXi = dynamic_cast<TBaseXi*>(contexte->GetObjet(NomContexteBaseXi));
}

// --- TProxyServiceLocal -------------------------------------------------------------------------

ORB_DEFINIR_CLASSE(TProxyServiceLocal, TProxyAutoServiceInvocable, &ConstruireObjet<TProxyServiceLocal>)

void TProxyServiceLocal::InvoquerADistance(int32_t, TBlocArguments&) {
  throw Exception(LireChaine(ProxyServiceLocal_RS_InvocationDistanteInterdite));
}

void TProxyServiceLocal::Invoquer(int32_t, IInterface*, const QByteArray&, QByteArray&) {
  throw Exception(LireChaine(ProxyServiceLocal_RS_InvocationDistanteInterdite));
}

// --- Helpers of the user-base services ----------------------------------------------------------

TRef<ITransactionBase> TServicesBaseTransactionnel::CreerTransaction(bool ASimulation) {
  // Same rule as DebuterInvocation: a service built without a base cannot open a transaction.
  if (!FBaseXiTransactions) throw EInvalidOperation(LireChaine(RS_BaseSansFournisseurTransactions));
  TRef<ITransactionBase> transaction;
  FBaseXiTransactions->CreerTransaction(ASimulation, transaction);
  return transaction;
}

TServiceBaseUtilisateurs::TServiceBaseUtilisateurs(TListeProxiesServicesInvocables* AListe,
                                                   TBaseXiUtilisateurs* ABaseXiUTI)
    : TServicesBaseTransactionnel(AListe, ABaseXiUTI), FBaseXiUTI(ABaseXiUTI) {}

namespace {

void LeverArticleParDefaut(TXi* ATable) {
  throw EResultat(CreerResultat<TResultatBaseArticleParDefaut>(ATable, ATable ? ATable->NomClasse() : QString()));
}

}  // namespace

void VerifierModificationAutorisee(TXi* ATable, uint32_t ANumero) {
  // A missing article is reported the same way as a protected one. With a null table, the raised
  // result carries an empty class name.
  if (!ATable || !ATable->ArticleExiste(ANumero) || !ATable->EstModifiable(ANumero)) LeverArticleParDefaut(ATable);
}

void VerifierSuppressionAutorisee(TXi* ATable, uint32_t ANumero) {
  if (!ATable || !ATable->ArticleExiste(ANumero) || !ATable->EstSupprimable(ANumero)) LeverArticleParDefaut(ATable);
}
