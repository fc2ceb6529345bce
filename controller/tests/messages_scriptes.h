/*
 * Records every message the code under test shows and answers it from a queue the test fills. The
 * constructor builds a handler pointing back at this object, wraps it in a message stack and
 * registers that stack in the extensions dictionary under IPileGestionMessageSimple's IID,
 * replacing any earlier entry. The destructor removes the entry again. Queue answers with Repondre
 * before the code shows the messages they are meant for.
 */
#pragma once
// Scripted messages for the controller's tests: every message is recorded (kind, title, text) and
// answered from a queue; an empty queue answers as a box nobody sees. Registered for the life of
// the object.

#include "dictionnaire_extensions.h"
#include "pile_gestion_message_simple.h"

#include <QStringList>

#include <deque>

class TMessagesScriptes {
 public:
  struct Message {
    uint8_t Type;
    QString Titre;
    QString Texte;
  };

  TMessagesScriptes() {
    FGestionnaire = Creer<TGestionnaire>(this);
    TRef<IPileGestionMessageSimple> pile = Creer<TPileGestionMessageSimple>(FGestionnaire);
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
    TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(pile));
  }
  // Removal goes by IID alone, so whatever is registered under it at that moment goes, not only
  // this object's stack.
  ~TMessagesScriptes() { TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID); }
  // The handler keeps a raw pointer to this object, so a copy's Messages would never be filled.
  TMessagesScriptes(const TMessagesScriptes&) = delete;
  TMessagesScriptes& operator=(const TMessagesScriptes&) = delete;

  // Answers are consumed in order, one per AfficherMessage call: after Repondre(6) and
  // Repondre(7), the first message gets 6, the second 7, and the third falls back to
  // ReponseSansInterface.
  void Repondre(int32_t AReponse) { FReponses.push_back(AReponse); }
  std::vector<Message> Messages;
  QStringList Textes() const {
    QStringList t;
    for (const Message& m : Messages) t << m.Texte;
    return t;
  }

 private:
  class TGestionnaire : public TObjetInterfacable, public IGestionMessageSimple {
    ORB_INTERFACES(TObjetInterfacable, IGestionMessageSimple)
   public:
    explicit TGestionnaire(TMessagesScriptes* AProprietaire) : TObjetInterfacable(true), FProprietaire(AProprietaire) {}
    int32_t AfficherMessage(bool, const QString& AMessage, const QString& ATitre, uint8_t AType, uint8_t ABoutons,
                            QObject*, bool, bool) override {
      FProprietaire->Messages.push_back({AType, ATitre, AMessage});
      if (FProprietaire->FReponses.empty()) return ReponseSansInterface(AType, ABoutons);
      const int32_t r = FProprietaire->FReponses.front();
      FProprietaire->FReponses.pop_front();
      return r;
    }
    // Delayed messages are recorded but take no answer from the queue.
    void AfficherMessageAvecDelai(const QString& AMessage, const QString& ATitre, int32_t, uint8_t AType, uint8_t,
                                  bool) override {
      FProprietaire->Messages.push_back({AType, ATitre, AMessage});
    }
    bool GetValeur() override { return true; }

   private:
    TMessagesScriptes* FProprietaire;
  };

  TRef<IGestionMessageSimple> FGestionnaire;
  std::deque<int32_t> FReponses;
};
