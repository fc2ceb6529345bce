#pragma once
// Makes a test fail when a counted object is freed while someone still references it: the object
// model reports it as "TObjetInterfacable libéré avec N références" on the Qt message stream. A
// test binary whose libraries must stop cleanly calls SurveillerLiberationsReferencees() once,
// when its modules are registered. Messages go on to the handler that was installed before.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace detail_liberations {

inline QtMessageHandler& Precedent() {
  static QtMessageHandler precedent = nullptr;
  return precedent;
}

inline QStringList& Vues() {
  static QStringList vues;
  return vues;
}

// The reports a test of that fault path expects (see TLiberationsReferenceesAttendues).
inline QStringList& Attendues() {
  static QStringList attendues;
  return attendues;
}
inline int& NiveauAttente() {
  static int niveau = 0;
  return niveau;
}

inline void Gestionnaire(QtMsgType AType, const QMessageLogContext& AContexte, const QString& AMessage) {
  if (AMessage.startsWith(QStringLiteral("TObjetInterfacable libéré avec"))) {
    (NiveauAttente() > 0 ? Attendues() : Vues()) << AMessage;
    if (NiveauAttente() > 0) return;
  }
  if (Precedent()) Precedent()(AType, AContexte, AMessage);
}

class TSurveillance : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override { Vues().clear(); }
  // Still inside the test: the failure is the test's own.
  void OnTestEnd(const ::testing::TestInfo&) override {
    if (!Vues().isEmpty()) ADD_FAILURE() << "objets libérés encore référencés :\n" << qPrintable(Vues().join('\n'));
    Vues().clear();
  }
};

}  // namespace detail_liberations

// Within its scope a test deliberately frees a counted object that something still references
// (to check that the reference stays valid): the report is expected, kept in Messages().
class TLiberationsReferenceesAttendues {
 public:
  TLiberationsReferenceesAttendues() {
    detail_liberations::Attendues().clear();
    ++detail_liberations::NiveauAttente();
  }
  ~TLiberationsReferenceesAttendues() { --detail_liberations::NiveauAttente(); }
  TLiberationsReferenceesAttendues(const TLiberationsReferenceesAttendues&) = delete;
  TLiberationsReferenceesAttendues& operator=(const TLiberationsReferenceesAttendues&) = delete;
  const QStringList& Messages() const { return detail_liberations::Attendues(); }
};

inline void SurveillerLiberationsReferencees() {
  detail_liberations::Precedent() = qInstallMessageHandler(&detail_liberations::Gestionnaire);
  ::testing::UnitTest::GetInstance()->listeners().Append(new detail_liberations::TSurveillance);
}
