#pragma once
// The runner of the developer self-tests: each test has a name and the names of its ancestors in
// the test tree; a test may be left out (unchecked). A failed check, an error and a test marked as
// not yet written are told apart: the last is shown with its own marker, is not handed to the
// error handling, and is left unchecked when the failed tests are selected again.

#include "exceptions.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// A test marks itself as not yet written.
ORB_DECLARER_EXCEPTION(ETestNonImplemente, EAbort)
// A check that does not hold.
ORB_DECLARER_EXCEPTION(EEchecTestVelmora, Exception)

enum class TypeIssueTestVelmora { NonLance, Reussi, Echec, Erreur, NonImplemente };

struct TypeTestVelmora {
  QString Nom;
  QStringList Ancetres;  // outermost first
  std::function<void()> Corps;
  bool Coche = true;
  TypeIssueTestVelmora Issue = TypeIssueTestVelmora::NonLance;
  QString Message;
};

class TExecuteurTestsVelmora {
 public:
  std::vector<TypeTestVelmora> Tests;
  // Handed the errors other than a test not yet written (by default nothing).
  std::function<void(const TypeTestVelmora& ATest)> SurErreur;

  // Runs the checked tests in order; each outcome is kept.
  void Executer();
  // The failure list: each failed, erroneous or unwritten test, captioned with its ancestors.
  QStringList ListeEchecs() const;
  static QString Libelle(const TypeTestVelmora& ATest);
  // Unchecks every test, then checks the failed ones that are not marked as unwritten.
  void SelectionnerEchecs();
};

// Checks for the tests' bodies.
void VerifierVelmora(bool ACondition, const QString& AMessage);
// The step must be refused: it raises, and not by a failed check.
void VerifierRefusVelmora(const std::function<void()>& AEtape, const QString& AMessage);
