/*
 * Gives the base behaviour of the named network data objects: the base's options read through
 * IInfosNetBase, the partial-send switch, the header and data steps that derived classes must
 * supply, the read and write that gather errors, and the destruction event. Serialiser and
 * Deserialiser each run four steps and raise one exception built from every step that failed.
 */
#include "donnee_reseau.h"

#include "format.h"

ORB_DEFINIR_CLASSE(TCustomNetDonnee, TObjetSerialisable, nullptr)

TCustomNetDonnee::TCustomNetDonnee(TObject* ABase, const QString& ANom, bool ALibererAZero)
    : TObjetSerialisable(ALibererAZero), FNom(ANom), FBase(ABase), FInfosNetBase(dynamic_cast<IInfosNetBase*>(ABase)) {}

// The IInfosNetBase pointer comes from the constructor's cast; a base that is not a network base
// gives 0.
uint32_t TCustomNetDonnee::OptionsBase() const { return FInfosNetBase ? FInfosNetBase->GetOptions() : 0; }

void TCustomNetDonnee::SetEnvoiPartiel(bool AValeur) {
  // Only a real change calls the activation or deactivation hook, so setting the same value again
  // calls neither.
  if (AValeur == FEnvoiPartiel) return;
  FEnvoiPartiel = AValeur;
  if (AValeur)
    ActiverEnvoiPartiel();
  else
    DesactiverEnvoiPartiel();
}

// These bodies raise EAbstractError naming the step, so a derived class must override the steps it
// uses.
TRef<IResultat> TCustomNetDonnee::LireEntete(IFormatter*) { throw EAbstractError(QStringLiteral("LireEntete")); }
TRef<IResultat> TCustomNetDonnee::LireDonnees(IFormatter*) { throw EAbstractError(QStringLiteral("LireDonnees")); }
TRef<IResultat> TCustomNetDonnee::EcrireEntete(IFormatter*) { throw EAbstractError(QStringLiteral("EcrireEntete")); }
TRef<IResultat> TCustomNetDonnee::EcrireDonnees(IFormatter*) { throw EAbstractError(QStringLiteral("EcrireDonnees")); }

// By default a command changes nothing and reports no error.
TRef<IResultat> TCustomNetDonnee::AppliquerCommande(TCommandeModification*) { return nullptr; }

void TCustomNetDonnee::Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation) {
  // Every step runs even after an earlier one failed; each non-nil result joins the same error
  // under the header naming the object.
  const QString entete = Format(LireChaine(SErreurSerialisationNetDonnee_S), FNom);
  TRef<IErreur> erreurs;
  AjouterResultatAErreur(AvantEcriture().get(), erreurs, entete);
  AjouterResultatAErreur(EcrireEntete(AFormatter).get(), erreurs, entete);
  AjouterResultatAErreur(EcrireDonnees(AFormatter).get(), erreurs, entete);
  AjouterResultatAErreur(ApresEcriture().get(), erreurs, entete);
  // Raised only when at least one step gave a result.
  if (erreurs) throw EExceptionSerializationNetDonnee(TRef<IResultat>(erreurs));
}

void TCustomNetDonnee::Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation) {
  const QString entete = Format(LireChaine(SErreurDeserialisationNetDonnee_S), FNom);
  TRef<IErreur> erreurs;
  AjouterResultatAErreur(AvantLecture().get(), erreurs, entete);
  AjouterResultatAErreur(LireEntete(AFormatter).get(), erreurs, entete);
  AjouterResultatAErreur(LireDonnees(AFormatter).get(), erreurs, entete);
  AjouterResultatAErreur(ApresLecture().get(), erreurs, entete);
  if (erreurs) throw EExceptionDeserializationNetDonnee(TRef<IResultat>(erreurs));
}

void TCustomNetDonnee::BeforeDestruction() {
  // Destroying first: a handler that lets its reference go cannot start a second destruction.
  TObjetSerialisable::BeforeDestruction();
  // The handlers are told after the base class's BeforeDestruction, while the object is still
  // whole.
  FEvenementDestruction.Invoke(this);
}
