#pragma once
// Setters that change a check box, a radio button or a memo of the skinned toolkit without firing
// its change or click handler; the handler stays attached for what follows, also when the change
// raises. Templates over the controls' own operations, so that the report engine needs no widget:
// - the check boxes and radio buttons (TVmSkinCheckBox, TVmSkinRadioButton: Checked, SetChecked,
//   State, their Clicked signal), whose signals are held while the state changes; checking a radio
//   button still unchecks the other buttons of its group, which never notify an unchecking;
// - the memo with its scroll bars (TVmSkinMemoScrollBars: SetText and its OnChange handler), whose
//   handler is taken off while the text changes, the memo keeping its bars in step;
// - a plain memo (TVmSkinMemo, a QPlainTextEdit), whose signals are held while the text changes,
//   its bar then brought in step (Synchroniser) and its page repainted.

#include <QSignalBlocker>
#include <QString>
#include <QStringList>

#include <utility>

template <class TRadio>
void CocherRadioSansEvenement(TRadio* ARadio, bool ACoche) {
  const QSignalBlocker bloqueur(ARadio);
  ARadio->SetChecked(ACoche);
}

template <class TCase>
void CocherCaseSansEvenement(TCase* ACase, bool ACoche) {
  const QSignalBlocker bloqueur(ACase);
  ACase->SetChecked(ACoche);
}

// Checked, not greyed.
template <class TCase>
bool EstCaseCochee(const TCase* ACase) {
  return ACase->Checked();
}

template <class TMemo>
void AffecterTexteMemoSansEvenement(TMemo* AMemo, const QString& ATexte) {
  if constexpr (requires { AMemo->OnChange = nullptr; AMemo->SetText(ATexte); }) {
    // The handler is given back however the change ends.
    struct TGestionnaireRendu {
      TMemo* Memo;
      decltype(AMemo->OnChange) Gestionnaire;
      ~TGestionnaireRendu() { Memo->OnChange = std::move(Gestionnaire); }
    } rendu{AMemo, std::exchange(AMemo->OnChange, nullptr)};
    AMemo->SetText(ATexte);
  } else {
    {
      const QSignalBlocker bloqueur(AMemo);
      AMemo->setPlainText(ATexte);
    }
    if constexpr (requires { AMemo->Synchroniser(); }) AMemo->Synchroniser();
    AMemo->viewport()->update();
  }
}

template <class TMemo>
void AffecterLignesMemoSansEvenement(TMemo* AMemo, const QStringList& ALignes) {
  AffecterTexteMemoSansEvenement(AMemo, ALignes.join(QLatin1Char('\n')));
}
