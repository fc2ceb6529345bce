#pragma once
// Storages of the application services' items (one list for the process, or one per calling
// thread with a clean-up of ended threads), and TStockage, a small queue or stack of integers.

#include "liste_objets.h"
#include "objet.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class TStockageDonnees : public TObject {
 public:
  explicit TStockageDonnees(TObject* AProprietaire) : FProprietaire(AProprietaire) {}
  // The object that owns the storage: a service frees its storage only when it is that owner.
  TObject* Proprietaire() const { return FProprietaire; }
  // The data object.
  virtual TObject* GetDonnees() = 0;
  // Clean-up before each use by a service; nothing here.
  virtual void Nettoyer() {}

 protected:
  TObject* FProprietaire;
};

// One interface list for the whole process.
class TStockageInterfaces : public TStockageDonnees {
 public:
  explicit TStockageInterfaces(TObject* AProprietaire);
  ~TStockageInterfaces() override;
  TObject* GetDonnees() override { return FInterfaces; }

 private:
  TInterfaceList* FInterfaces;
};

// One data object per calling thread.
class TStockageParThread : public TStockageDonnees {
 public:
  explicit TStockageParThread(TObject* AProprietaire);
  ~TStockageParThread() override;

  // The calling thread's data object, made on its first request.
  TObject* GetDonnees() override;
  // Releases the data of the threads that have ended.
  void Nettoyer() override;
  // Number of threads that have an entry.
  int NombreThreads();

 protected:
  struct TObjetDeThread {
    std::weak_ptr<void> FHandleThread;
    TObject* FObjet;
  };
  virtual TObject* CreerDonnees() = 0;
  // Releases one thread's data object: frees it here.
  virtual void LibererDonnees(TObject* ADonnees, bool AEstThreadCourant, bool AThreadTermine);
  virtual void LibererDonneesThreadsTermines(std::vector<TObject*>& ADonnees);
  // Releases every entry; each descendant calls it from its own destructor so that its own
  // LibererDonnees is the one used.
  void LibererEntrees();

 private:
  std::mutex FVerrou;
  std::vector<TObjetDeThread> FObjetsParThread;
};

// Per-thread object lists. With AOwnsObjects, the objects of an ended thread are handed to the
// thread that cleans up, so that they survive their thread.
class TStockageObjetsParThread : public TStockageParThread {
 public:
  TStockageObjetsParThread(TObject* AProprietaire, bool AOwnsObjects);
  ~TStockageObjetsParThread() override;

 protected:
  TObject* CreerDonnees() override;
  void LibererDonnees(TObject* ADonnees, bool AEstThreadCourant, bool AThreadTermine) override;
  void LibererDonneesThreadsTermines(std::vector<TObject*>& ADonnees) override;

 private:
  bool FOwnsObjects;
};

// Per-thread interface lists.
class TStockageInterfacesParThread : public TStockageParThread {
 public:
  using TStockageParThread::TStockageParThread;

 protected:
  TObject* CreerDonnees() override { return new TInterfaceList; }
};

// 32-bit integers kept in pages of 10, taken out first-in-first-out or last-in-first-out.
class TStockage : public TObject {
 public:
  static constexpr int TaillePage = 10;
  explicit TStockage(bool AStockageFILO);

  void Add(int32_t AValeur);
  // Appends the values of another store in order (nothing when either is nil).
  void Add(const TStockage* AAutre);
  // The next value (the last added when last-in-first-out, else the first), 0 when empty.
  int32_t Extraire();
  bool Encore() const { return FNombre > 0; }
  int Len() const { return FNombre; }
  void Vider();

  int Nombre() const { return FNombre; }
  int NbPages() const { return FNbPages; }
  bool StockageFILO() const { return FStockageFILO; }

 private:
  int FNombre = 0;
  int FNbPages = 0;
  std::vector<int32_t> FTableStockage;
  bool FStockageFILO;
};

// The process's integer stack.
class TPile : public TStockage {
 public:
  TPile() : TStockage(true) {}
  // The one instance, made by the module's registration and freed at shutdown.
  static TPile* Instance();
  static void Creer();
  static void Finaliser();
};
