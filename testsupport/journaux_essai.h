#pragma once
// A set of event journals for tests: every operation does nothing and nothing is shown; a test
// derives from it and overrides only what it watches (most often AjouterEvenement).

#include "journal_evenements.h"
#include "objet_interfacable.h"

#include <QStringList>

class TJournauxEssaiVides : public TObjetInterfacable, public IJournauxEvenements {
  ORB_INTERFACES(TObjetInterfacable, IJournauxEvenements)
 public:
  TJournauxEssaiVides() : TObjetInterfacable(true) {}

  void CreerJournaux() override {}
  void AjouterEvenement(const QString&, const QString&, const QString&, const QString&, uint32_t) override {}
  void DeclarerCategorie(const QString&, const QString&, const QString&, bool, uint32_t, uint32_t) override {}
  void SetNiveauActivation(const QString&, uint32_t) override {}
  void SetJournalActif(TypeGenreJournalEvenement, bool) override {}
  TRef<IJournalEvenements> GetJournal(TypeGenreJournalEvenement) override { return {}; }
  QString GetNomFichier(TypeGenreJournalEvenement) override { return {}; }
  QIODevice* GetFlux(TypeGenreJournalEvenement) override { return nullptr; }
  void Afficher(TypeGenreJournalEvenement) override {}

 protected:
  ~TJournauxEssaiVides() override = default;
};

// Keeps the information text of every event added, in order.
class TJournauxLignes : public TJournauxEssaiVides {
 public:
  QStringList Lignes;
  void AjouterEvenement(const QString&, const QString&, const QString& AInfos, const QString&, uint32_t) override {
    Lignes << AInfos;
  }

 protected:
  ~TJournauxLignes() override = default;
};
