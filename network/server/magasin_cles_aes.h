#pragma once
// TMagasinClesAES128, the identification keys of every user kept to be tried all at once: which of
// them encipher a given AES-128 block to a given other one. The identification of a peer asks this
// of every user of the base; the answer is the same whichever way it is worked out, only the time
// differs:
// - on a processor with AVX-512 and the vector AES instructions, the keys lie one after the other
//   and the block is enciphered under sixteen of them at once (four keys to a register), their round
//   keys worked out as it goes: the sixteen keys are held with their words transposed (one register
//   per word, one column per key), so that a single last round of AES gives SubWord of the last word
//   of all of them, and the round keys are transposed back for the rounds. Three such streams of
//   sixteen keys are in flight at different rounds, a new one starting as the oldest ends, so that
//   the processor always has work that does not wait for the round key being worked out. Nothing is
//   kept but the 16 bytes of each key;
// - on a processor with the AES instructions only, the expanded schedule of each key (176 bytes)
//   is kept beside it and four blocks are enciphered at once;
// - otherwise, key by key through OpenSSL's generic cipher.
// Past a few thousand keys the keys are shared out between the calling thread and a small team of
// worker threads (one fewer than the cores the process may run on, three at most), which take
// slices of keys in turn until none is left; the caller gets the answer once every slice is done.
// The workers touch nothing but the keys and their own slice's answer; the keys do not change while
// a search runs: the store's owner changes them on its own thread, and keeps other threads'
// searches (which never use the team) from running meanwhile.
//
// Every key is tried, whatever the outcome and wherever the matching keys stand: the work, and so
// the time, depends on the number of keys only. Each slice writes one bit per key, with no branch
// on the outcome; the matching positions are read out of those bits at the end.
//
// Keys and schedules are wiped when they are removed, replaced, moved by a growth of the store and
// when the store goes; the stack under a vector search, where its round keys may have spilled, is
// overwritten after it.

#include "chiffrement_aes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TMagasinClesAES128 {
 public:
  enum class TypeCalcul : uint8_t {
    Portable,  // key by key through OpenSSL
    AesNi,     // the AES instructions, expanded schedules kept
    Avx512,    // AVX-512 with the vector AES instructions, schedules worked out as it goes
  };

  // The store starts with the fastest way the processor offers.
  TMagasinClesAES128();
  ~TMagasinClesAES128();
  TMagasinClesAES128(const TMagasinClesAES128&) = delete;
  TMagasinClesAES128& operator=(const TMagasinClesAES128&) = delete;

  std::size_t Nombre() const { return FNombre; }
  void Vider();
  void Reserver(std::size_t ANombre);
  // The key at APosition (0 to Nombre()), those after it moving up one place.
  void Inserer(std::size_t APosition, const TypeCleAES128& ACle);
  void Retirer(std::size_t APosition);
  void Remplacer(std::size_t APosition, const TypeCleAES128& ACle);
  TypeCleAES128 Cle(std::size_t APosition) const;

  // The positions, increasing, of the keys under which the 16 bytes ABloc encipher (AES-128, one
  // block, no chaining) to the 16 bytes ACible. AEquipe false keeps the whole search on the calling
  // thread: the team serves one search at a time, and threads that search side by side (the
  // connection loops) are parallel enough.
  std::vector<uint32_t> Chercher(const uint8_t* ABloc, const uint8_t* ACible, bool AEquipe = true) const;
  // The same, key by key through OpenSSL's generic cipher, whatever the way chosen.
  std::vector<uint32_t> ChercherPortable(const uint8_t* ABloc, const uint8_t* ACible) const;

  static bool CalculDisponible(TypeCalcul ACalcul);
  static TypeCalcul MeilleurCalcul();
  TypeCalcul Calcul() const { return FCalcul; }
  // Another way, when the processor offers it (false otherwise, nothing changed).
  bool SetCalcul(TypeCalcul ACalcul);
  // From this many keys on, the search is shared with the worker threads (16,384 by default).
  void SetSeuilParallele(std::size_t ASeuil) { FSeuilParallele = ASeuil; }
  std::size_t SeuilParallele() const { return FSeuilParallele; }

 private:
  struct TypeTranche;
  void Redimensionner(std::size_t ACapacite);
  void EtendreSchedules();
  void ChercherTranche(const uint8_t* ABloc, const uint8_t* ACible, std::size_t ADebut, std::size_t AFin,
                       uint32_t* ABits) const;

  // FCapacite keys of 16 bytes, 64-byte aligned, the places past FNombre zero; with AesNi,
  // FCapacite schedules of 176 bytes as well.
  uint8_t* FCles = nullptr;
  uint8_t* FSchedules = nullptr;
  std::size_t FNombre = 0;
  std::size_t FCapacite = 0;
  TypeCalcul FCalcul;
  std::size_t FSeuilParallele = 16384;
};
