/*
 * Runs the checked tests, sorts what they throw into outcomes, and offers the checks the test
 * bodies use.
 */
#include "executeur_tests.h"

void TExecuteurTestsVelmora::Executer() {
  for (TypeTestVelmora& t : Tests) {
    // Unchecked tests keep their outcome and message from an earlier run.
    if (!t.Coche) continue;
    t.Message.clear();
    try {
      // A test without a body counts as passed.
      if (t.Corps) t.Corps();
      t.Issue = TypeIssueTestVelmora::Reussi;
    } catch (const ETestNonImplemente& e) {
      t.Issue = TypeIssueTestVelmora::NonImplemente;
      t.Message = e.Message();
    } catch (const EEchecTestVelmora& e) {
      t.Issue = TypeIssueTestVelmora::Echec;
      t.Message = e.Message();
    } catch (const std::exception& e) {
      t.Issue = TypeIssueTestVelmora::Erreur;
      t.Message = QString::fromUtf8(e.what());
      if (SurErreur) SurErreur(t);
    }
  }
}

QString TExecuteurTestsVelmora::Libelle(const TypeTestVelmora& ATest) {
  // e.g. ancestors {"A", "B"} and name "C" give "A.B.C".
  return ATest.Ancetres.isEmpty() ? ATest.Nom : ATest.Ancetres.join(QLatin1Char('.')) + QLatin1Char('.') + ATest.Nom;
}

QStringList TExecuteurTestsVelmora::ListeEchecs() const {
  QStringList r;
  for (const TypeTestVelmora& t : Tests)
    if (t.Issue == TypeIssueTestVelmora::Echec || t.Issue == TypeIssueTestVelmora::Erreur ||
        t.Issue == TypeIssueTestVelmora::NonImplemente)
      r << Libelle(t);
  return r;
}

void TExecuteurTestsVelmora::SelectionnerEchecs() {
  for (TypeTestVelmora& t : Tests)
    t.Coche = t.Issue == TypeIssueTestVelmora::Echec || t.Issue == TypeIssueTestVelmora::Erreur;
}

void VerifierVelmora(bool ACondition, const QString& AMessage) {
  if (!ACondition) throw EEchecTestVelmora(AMessage);
}

void VerifierRefusVelmora(const std::function<void()>& AEtape, const QString& AMessage) {
  try {
    AEtape();
  } catch (const EEchecTestVelmora&) {
    // A failed check inside the step stays a failure and does not count as a refusal.
    throw;
  } catch (const std::exception&) {
    return;  // the expected refusal
  }
  throw EEchecTestVelmora(AMessage);
}
