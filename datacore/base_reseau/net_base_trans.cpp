#include "net_base_trans.h"

#include "commande_parametres.h"
#include "format.h"
#include "publisher_base.h"

TNetBaseTrans::~TNetBaseTrans() {
  if (FBaseXi && FBaseXi->BaseTrans() == static_cast<IBaseTrans*>(this)) FBaseXi->SetBaseTrans(nullptr);
}

void TNetBaseTrans::BeforeDestruction() {
  // Transactions still held by their callers are ended first: they must not outlive their base
  // while open.
  AnnulerTransactionsOuvertes();
  TNetBase::BeforeDestruction();
  // The in-memory base may hold the last reference: its release can complete the destruction, so
  // it comes last.
  if (TBaseXi* baseXi = FBaseXi; baseXi && baseXi->BaseTrans() == static_cast<IBaseTrans*>(this))
    baseXi->SetBaseTrans(nullptr);
}

void TNetBaseTrans::SetBaseXi(TBaseXi* ABaseXi) {
  if (!(FOptions & OptionNetBaseCopie)) {
    if (FBaseXi && FBaseXi != ABaseXi && FBaseXi->BaseTrans() == static_cast<IBaseTrans*>(this))
      FBaseXi->SetBaseTrans(nullptr);
    if (ABaseXi) ABaseXi->SetBaseTrans(this);
  }
  TNetBase::SetBaseXi(ABaseXi);
}

void TNetBaseTrans::Fermer() {
  AnnulerTransactionsOuvertes();
  TNetBase::Fermer();
  RetirerAbonnes();
}

void TNetBaseTrans::ViderDonnees() {
  TNetBase::ViderDonnees();
  RetirerAbonnes();
}

void TNetBaseTrans::RetirerAbonnes() {
  if (FBaseXi && !(FOptions & OptionNetBaseCopie)) FBaseXi->Publisher().ViderAbonnesBase();
}

TNetDonneeParametresBase* TNetBaseTrans::DonneeParametresBase() {
  return dynamic_cast<TNetDonneeParametresBase*>(GetNetDonneeParNom(QStringLiteral("PARAMBASE")));
}

void TNetBaseTrans::Ecrire(IBinaryFormatter* ADestination, IProgression* AProgression, TRef<IErreur>& AErreur) {
  // A long operation's batch open between two of its items goes to the disk first, as for any
  // other caller.
  if (!ADestination && LotOuvert() && TransactionCourante() == LotOuvert()->TransactionLot())
    LotOuvert()->ValiderAvantAutreAppel();
  if (!ADestination && TransactionEnCours())
    throw EExceptionEcritureFichier(CreerErreur(Format(LireChaine(SNetBaseEcritureEnTransaction), FNomFichier)));
  TNetBase::Ecrire(ADestination, AProgression, AErreur);
}
