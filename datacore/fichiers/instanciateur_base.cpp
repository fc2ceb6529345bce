/*
 * Supplies the default hooks of a base instantiator and keeps at most one published base in
 * FNetBasePubliee. A loaded base numbered 0 becomes the published base, and closing that base
 * withdraws it. SetNetBasePubliee hands the base's proxies and a serialisation context to the
 * publication target, or takes them back.
 */
#include "instanciateur_base.h"
#include "fichiers_net_base.h"

#include "format.h"
#include "proxies_services.h"

TCustomInstanciateurBase::TCustomInstanciateurBase(bool APublierServices)
    : TObjetInterfacable(true), FPublierServices(APublierServices) {}

void TCustomInstanciateurBase::ViderDonnees(INetBaseFichier*) {}

void TCustomInstanciateurBase::NetBaseChargee(INetBaseFichier* ANetBase, int32_t ANumero) {
  // Bases loaded with any other number are not published here.
  if (ANumero == 0) SetNetBasePubliee(ANetBase);
}

void TCustomInstanciateurBase::NetBaseFermee(INetBaseFichier* ANetBase) {
  // Closing a base other than the published one, or passing null, changes nothing.
  if (ANetBase && ANetBase == FNetBasePubliee) SetNetBasePubliee(nullptr);
}

void TCustomInstanciateurBase::CrochetPersonnalisation(INetBaseFichier*) {}

TRef<IListeNetFormatterClass> TCustomInstanciateurBase::CreerListeNetFormatterClass() { return nullptr; }

TRef<IInterface> TCustomInstanciateurBase::CreerSessionDeTravail(INetBaseFichier* ANetBase) {
  return CreerSessionDeTravailNetBase(ANetBase);
}

INetBaseFichier* TCustomInstanciateurBase::GetNetBasePubliee() {
  if (!FNetBasePubliee) throw EInvalidOperation(LireChaine(SInstanciateurBaseAucuneBasePubliee));
  return FNetBasePubliee;
}

void TCustomInstanciateurBase::SetNetBasePubliee(INetBaseFichier* ANetBase) {
  // This test comes before the two-base check, so re-publishing the same base, or withdrawing when
  // none is published (null equals null), returns quietly.
  if (ANetBase == FNetBasePubliee) return;
  if (ANetBase && FNetBasePubliee) throw EInvalidOperation(LireChaine(SInstanciateurBaseDeuxBasesPubliees));
  INetBaseFichier* ancienne = FNetBasePubliee;
  // The target is asked for the new base when publishing and for the old one when withdrawing.
  TRef<IInterlocuteur> cible = GetCiblePublication(ANetBase ? ANetBase : ancienne);
  if (cible) {
    if (ANetBase) {
      if (FPublierServices) cible->AjouterListeProxies(ANetBase->GetListeProxiesLocale());
      TRef<IContexteSerialisation> contexte(Creer<TContexteSerialisationNetBase>(ANetBase));
      cible->SetObjetAssocie(contexte.get());
    } else {
      if (FPublierServices) cible->RetirerListeProxies(ancienne->GetListeProxiesLocale());
      cible->SetObjetAssocie(nullptr);
    }
  }
  // Updated only after the target has been served. If the target raises, the previous publication
  // stays recorded. A null target still records the base.
  FNetBasePubliee = ANetBase;
}
