#pragma once
// The boxes the screens ask for, as the message service receives them: a handler pushed on the
// process's message stack (a stack of its own is registered when there is none) records each
// request whole (kind, title, text, buttons, the control to embed) and answers from a queue, or as
// a box nobody sees. Removed with the object.

#include "dictionnaire_extensions.h"
#include "pile_gestion_message_simple.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <deque>
#include <vector>

class TMessagesEnregistres {
 public:
  struct Demande {
    uint8_t Type = 0;
    QString Titre;
    QString Texte;
    uint8_t Boutons = 0;
    // The control the caller gave to embed (nil: none), and whether it gave one at all.
    QPointer<QObject> Controle;
    bool AvecControle = false;
  };

  TMessagesEnregistres() {
    FGestionnaire = TRef<IGestionMessageSimple>(Creer<TGestionnaire>(this));
    FPile = GetPileGestionMessageSimple();
    if (FPile) {
      FPile->Empiler(FGestionnaire);
    } else {
      FPile = TRef<IPileGestionMessageSimple>(Creer<TPileGestionMessageSimple>(FGestionnaire));
      TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(FPile));
      FPileAMoi = true;
    }
  }
  ~TMessagesEnregistres() {
    if (FPileAMoi)
      TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
    else
      FPile->Depiler();
  }
  TMessagesEnregistres(const TMessagesEnregistres&) = delete;
  TMessagesEnregistres& operator=(const TMessagesEnregistres&) = delete;

  // The answers of the next questions, in order.
  void Repondre(int32_t AReponse) { FReponses.push_back(AReponse); }
  QStringList Textes() const {
    QStringList t;
    for (const Demande& d : Demandes) t << d.Texte;
    return t;
  }
  void Vider() {
    Demandes.clear();
    FReponses.clear();
  }

  std::vector<Demande> Demandes;

 private:
  class TGestionnaire : public TObjetInterfacable, public IGestionMessageSimple {
    ORB_INTERFACES(TObjetInterfacable, IGestionMessageSimple)
   public:
    explicit TGestionnaire(TMessagesEnregistres* AProprietaire) : TObjetInterfacable(true), FProprietaire(AProprietaire) {}
    int32_t AfficherMessage(bool, const QString& AMessage, const QString& ATitre, uint8_t AType, uint8_t ABoutons,
                            QObject* AControle, bool, bool) override {
      FProprietaire->Demandes.push_back({AType, ATitre, AMessage, ABoutons, AControle, AControle != nullptr});
      if (FProprietaire->FReponses.empty()) return ReponseSansInterface(AType, ABoutons);
      const int32_t r = FProprietaire->FReponses.front();
      FProprietaire->FReponses.pop_front();
      return r;
    }
    void AfficherMessageAvecDelai(const QString& AMessage, const QString& ATitre, int32_t, uint8_t AType,
                                  uint8_t ABoutons, bool) override {
      FProprietaire->Demandes.push_back({AType, ATitre, AMessage, ABoutons, nullptr, false});
    }
    bool GetValeur() override { return true; }

   protected:
    ~TGestionnaire() override = default;

   private:
    TMessagesEnregistres* FProprietaire;
  };

  TRef<IGestionMessageSimple> FGestionnaire;
  TRef<IPileGestionMessageSimple> FPile;
  bool FPileAMoi = false;
  std::deque<int32_t> FReponses;
};
