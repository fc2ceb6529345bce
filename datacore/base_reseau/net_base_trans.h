#pragma once
// TNetBaseTrans: the network base with transactions. It is the transaction provider (IBaseTrans)
// of its in-memory base, collects the modification commands of its transactions and commits them
// through its command journal (the mix-in TTransactionsNetBase), and answers the mix-in's hooks
// with its own parts: its tables, its file, its events manager, its options, its journal switch
// and its batch notifier. The kinds of base that serve peers (the user base) derive from it.

#include "net_base.h"
#include "transaction_base.h"

ORB_CHAINE_RESSOURCE(SNetBaseEcritureEnTransaction, "NetBase", "SEcritureEnTransaction",
                     "Réécriture du fichier %s refusée pendant une transaction");

class TNetDonneeParametresBase;

class TNetBaseTrans : public TNetBase, public TTransactionsNetBase {
  ORB_INTERFACES(TNetBase, IBaseTrans, INetBaseTrans, IGestionNetModifParametreBase, INetBaseCommandes)
 public:
  using TNetBase::TNetBase;

  // The in-memory base receives this base as its transaction provider (unless option 0x200); the
  // former one loses it.
  void SetBaseXi(TBaseXi* ABaseXi) override;
  // Open transactions are rolled back first; the subscribers of the in-memory base's publisher are
  // removed.
  void Fermer() override;
  // Also removes every subscriber of the in-memory base's publisher (not for a copy, which works
  // over another base's tables).
  void ViderDonnees() override;
  // Rewriting the base's own file is refused while a transaction is open: it would write changes
  // not committed and empty the journal (a batch of a long operation open between two of its items
  // is committed first). A copy to a destination is allowed.
  void Ecrire(IBinaryFormatter* ADestination, IProgression* AProgression, TRef<IErreur>& AErreur) override;
  TMulticastEventsManager* GetGestionnaireEvenements() override { return TNetBase::GetGestionnaireEvenements(); }

 protected:
  ~TNetBaseTrans() override;
  // The in-memory base loses its transaction provider, which it holds counted.
  void BeforeDestruction() override;

  TBaseXi* BaseXiTransactions() override { return FBaseXi; }
  IFichierNetBase* FichierTransactions() override { return FFichier; }
  TMulticastEventsManager* GestionnaireEvenementsTransactions() override { return &FGestionnaireEvenements; }
  uint32_t OptionsTransactions() override { return FOptions; }
  bool JournalCommandesActif() override { return FJournal; }
  TEnvoyeurNotifications* NotificateurCommandes() override { return FNotificateurLot.get(); }
  QString NomBaseTransactions() override { return FNomFichier; }
  // A change kept locally: the base's modification notifier.
  void NotifierModificationLocale() override { ModificationEffectuee(); }
  // The base's data object "PARAMBASE", nil when it has none.
  TNetDonneeParametresBase* DonneeParametresBase() override;

 private:
  void RetirerAbonnes();
};
