/*
 * Tests the multicast event, whose handlers are object and method pairs called in the order added.
 * Add, Remove and IndexOf match on both the object and the method. Invoke stops at the first
 * exception, while InvokeChacun passes each exception to a report callback and goes on. A Disable
 * and Enable counter silences the event. TEcouteur writes each call to its own journal and to a
 * shared trace argument, so the tests can see both the call order and the sharing of the argument.
 */
#include "evenements_multicast.h"

#include "exceptions.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

struct TEcouteur {
  QString FJournal;
  void Noter(int AValeur, QString& ATrace) {
    FJournal += QString::number(AValeur);
    ATrace += u'n';
  }
  void Doubler(int AValeur, QString& ATrace) {
    FJournal += QString::number(AValeur * 2);
    ATrace += u'd';
  }
  void Lever(int, QString&) { throw Exception(QStringLiteral("arrêt")); }
};

using TEvenementTest = void(int, QString&);
// TEvenementA and TEvenementB have the same signature, so only the type itself can tell them apart
// in the manager.
struct TEvenementA {
  using Signature = void(int);
};
struct TEvenementB {
  using Signature = void(int);
};

}  // namespace

// Trace for 3: Noter writes 3, Doubler writes 6, Noter writes 3 again, giving 363.
TEST(TMulticastEvent, AjoutsRetraitsEtArgumentsPartages) {
  TMulticastEvent<TEvenementTest> evenement;
  TEcouteur e;
  evenement.Add(&e, &TEcouteur::Noter);
  evenement.Add(&e, &TEcouteur::Doubler);
  evenement.Add(&e, &TEcouteur::Noter);
  QString trace;
  evenement.Invoke(3, trace);
  EXPECT_EQ(e.FJournal, QStringLiteral("363"));
  EXPECT_EQ(trace, QStringLiteral("ndn")) << "a var parameter is shared along the chain";

  EXPECT_EQ(evenement.IndexOf(&e, &TEcouteur::Doubler), 1);
  // Remove returns the index of the pair it took out, the first match, and removes only that one,
  // so Count goes from 3 to 2.
  EXPECT_EQ(evenement.Remove(&e, &TEcouteur::Noter), 0);
  EXPECT_EQ(evenement.Count(), 2);
  TEcouteur autre;
  EXPECT_EQ(evenement.Remove(&autre, &TEcouteur::Noter), -1) << "same method, other object";
  EXPECT_EQ(evenement.Remove(&e, &TEcouteur::Lever), -1);
}

// Two Disable calls and one Enable still leave the event silent; only the second Enable brings it
// back.
TEST(TMulticastEvent, CompteurDeDesactivation) {
  TMulticastEvent<TEvenementTest> evenement;
  TEcouteur e;
  evenement.Add(&e, &TEcouteur::Noter);
  QString trace;
  evenement.Disable();
  evenement.Disable();
  evenement.Enable();
  evenement(1, trace);
  EXPECT_TRUE(e.FJournal.isEmpty());
  evenement.Enable();
  evenement(1, trace);
  EXPECT_EQ(e.FJournal, QStringLiteral("1"));
  evenement.Enable();  // no lower bound: a further Disable leaves it enabled
  evenement.Disable();
  evenement(2, trace);
  EXPECT_EQ(e.FJournal, QStringLiteral("12"));
}

TEST(TMulticastEvent, UneExceptionArreteLaDiffusion) {
  TMulticastEvent<TEvenementTest> evenement;
  TEcouteur e;
  evenement.Add(&e, &TEcouteur::Noter);
  evenement.Add(&e, &TEcouteur::Lever);
  evenement.Add(&e, &TEcouteur::Doubler);
  QString trace;
  EXPECT_THROW(evenement.Invoke(5, trace), Exception);
  // Only Noter wrote; Lever threw, so Doubler, added after it, never ran and the exception reached
  // the caller.
  EXPECT_EQ(e.FJournal, QStringLiteral("5"));
}

TEST(TMulticastEvent, InvokeChacunAppelleToutMalgreLesExceptions) {
  TMulticastEvent<TEvenementTest> evenement;
  TEcouteur e;
  evenement.Add(&e, &TEcouteur::Lever);
  evenement.Add(&e, &TEcouteur::Noter);
  evenement.Add(&e, &TEcouteur::Lever);
  evenement.Add(&e, &TEcouteur::Doubler);
  QStringList rapportees;
  const auto rapporter = [&](std::exception_ptr AException) {
    try {
      std::rethrow_exception(AException);
    } catch (const Exception& x) {
      rapportees << x.Message();
    }
  };
  QString trace;
  // Lever throws, Noter writes 5, Lever throws again, Doubler writes 10; Lever leaves the trace
  // alone, so only n and d are added.
  evenement.InvokeChacun(rapporter, 5, trace);
  // Every handler ran, in order, sharing the reference argument; each failure was reported once.
  EXPECT_EQ(e.FJournal, QStringLiteral("510"));
  EXPECT_EQ(trace, QStringLiteral("nd"));
  EXPECT_EQ(rapportees, (QStringList{QStringLiteral("arrêt"), QStringLiteral("arrêt")}));
  // A disabled event calls nothing; a failing report ends the dispatch.
  evenement.Disable();
  evenement.InvokeChacun(rapporter, 1, trace);
  EXPECT_EQ(e.FJournal, QStringLiteral("510"));
  evenement.Enable();
  e.FJournal.clear();
  // This report rethrows, and Lever is first in the list, so the dispatch ends before anything is
  // written.
  EXPECT_THROW(evenement.InvokeChacun([](std::exception_ptr AException) { std::rethrow_exception(AException); }, 2, trace),
               Exception);
  EXPECT_EQ(e.FJournal, QString());
}

TEST(TMulticastEvent, RetraitPendantLaDiffusion) {
  // A handler that removes a later one and adds another: the removed one is not called, the
  // added one waits for the next raise, and nothing reads past the list.
  TMulticastEvent<TEvenementB> evenement;
  QString journal;
  int jetonAjoute = 0;
  int jetonRetire = 0;
  evenement.Add(&journal, [&](int v) {
    journal += QStringLiteral("a%1").arg(v);
    // Remove with only the object takes out the handler registered under that key.
    evenement.Remove(&jetonRetire);
    evenement.Add(&jetonAjoute, [&](int w) { journal += QStringLiteral("n%1").arg(w); });
  });
  evenement.Add(&jetonRetire, [&](int v) { journal += QStringLiteral("r%1").arg(v); });
  evenement.Invoke(1);
  EXPECT_EQ(journal, QStringLiteral("a1"));
  evenement.Remove(&journal);
  // With the first handler gone, the second raise runs only the one it added, which appends n2.
  evenement.Invoke(2);
  EXPECT_EQ(journal, QStringLiteral("a1n2"));
}

// Event returns one instance per event type; the two addresses are compared as void pointers
// because the two event classes differ.
TEST(TMulticastEventsManager, UnEvenementParType) {
  TMulticastEventsManager gestionnaire;
  auto& a1 = gestionnaire.Event<TEvenementA>();
  auto& a2 = gestionnaire.Event<TEvenementA>();
  auto& b = gestionnaire.Event<TEvenementB>();
  EXPECT_EQ(&a1, &a2);
  EXPECT_NE(static_cast<void*>(&a1), static_cast<void*>(&b)) << "same parameters, other event type";
}
