/*
 * Implements the internal-use menu's visibility test and its three database commands. Each command
 * first asks the supervisor callback and stops with false when it is empty or refuses. Otherwise
 * it does its work, reports through the report callback when one is given, and sets the verifier
 * state to true: after a toggle in every case, after a check or a correction only when no error
 * came back.
 */
#include "menu_velmora.h"

#include "format.h"
#include "options_declarees.h"
#include "registre.h"
#include "registre_windows.h"

#include <QAction>
#include <QElapsedTimer>

bool TMenuVelmora::EstVisible() {
  // With the registry check option off the menu always shows; with it on, the machine key must
  // open and its value must read exactly "1".
  if (!OptionsCommunProduits().VerifRegistreMenuVelmora) return true;
  const QString cle = QString::fromLatin1(CleUsageInterne);
  // Any nonzero answer from opening the key counts as absence and hides the menu.
  if (plateforme::OuvrirCleRegistre(plateforme::RacineRegistre::Machine, cle) != 0) return false;
  TRegistre registre;
  registre.FPath = cle;
  return registre.LireMachineClefStr(QString::fromLatin1(ValeurMenuVelmora), QString()) == QLatin1String("1");
}

bool TMenuVelmora::ActiverDesactiverVerificateurBase(QAction* AMenuItem, const TRef<IVerifiable>&,
                                                     const TypeEtatVerificateur& AEtat,
                                                     const TypeVerificationSuperviseur& ASuperviseur) {
  // An empty supervisor function counts as a refusal, like a check that answers false.
  if (!ASuperviseur || !ASuperviseur()) return false;
  bool coche = true;
  if (AMenuItem) {
    AMenuItem->setCheckable(true);
    // Each call flips the check mark, so the item toggles the service; with no item the service is
    // switched on.
    AMenuItem->setChecked(!AMenuItem->isChecked());
    coche = AMenuItem->isChecked();
  }
  TSingletonVerifiables::SetServiceActif(coche);
  if (AEtat) AEtat(true);
  return true;
}

bool TMenuVelmora::VerifierBaseManuellement(const TRef<IVerifiable>& AVerificateur, const TypeEtatVerificateur& AEtat,
                                            const TypeRapport& ARapport,
                                            const TypeVerificationSuperviseur& ASuperviseur) {
  if (!ASuperviseur || !ASuperviseur() || !AVerificateur) return false;
  QElapsedTimer chrono;
  chrono.start();
  // Only the verification call is timed; its milliseconds fill the %d of the report title.
  TRef<IErreur> erreur = AVerificateur->Verifier(CreerOptionsVerification(12));
  const int ms = int(chrono.elapsed());
  if (erreur) {
    if (ARapport) ARapport(Format(LireChaine(RS_ErreurBaseDonnees), ms), FormaterResultat(erreur.get()));
  } else {
    if (ARapport) ARapport(Format(LireChaine(RS_AucuneErreurBase), ms), QString());
    if (AEtat) AEtat(true);
  }
  return true;
}

bool TMenuVelmora::CorrigerBase(const TRef<IVerifiable>& AVerificateur, const TypeEtatVerificateur& AEtat,
                                const TypeRapport& ARapport, const TypeVerificationSuperviseur& ASuperviseur) {
  if (!ASuperviseur || !ASuperviseur() || !AVerificateur) return false;
  // Same flow as the manual check, untimed and with another options code; an error found still
  // answers true, since false only means refused.
  TRef<IErreur> erreur = AVerificateur->Verifier(CreerOptionsVerification(13));
  if (erreur) {
    if (ARapport) ARapport(LireChaine(RS_CorrectionBase), FormaterResultat(erreur.get()));
  } else {
    if (ARapport) ARapport(LireChaine(RS_AucuneCorrection), QString());
    if (AEtat) AEtat(true);
  }
  return true;
}
