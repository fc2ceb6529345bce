#pragma once
// The waiting interface of code that waits for an answer without blocking its thread: the waiter
// calls Attendre between its checks, the side that completes the work calls Reveiller. The wait
// object itself belongs to the network layer; the HTTP client only uses this interface.

#include "guid.h"
#include "interface.h"

class IAttenteRetourAsynchrone : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{6D833844-7B19-415A-8A8E-41181CDF1B18}");
  // Handles one event of the thread's loop (waiting for one when there is none); raises EAbort
  // when the wait was interrupted or the application is closing.
  virtual void Attendre() = 0;
  // Wakes the thread's loop, so that a pending Attendre returns.
  virtual void Reveiller() = 0;
  // Marks the wait interrupted, then wakes the loop.
  virtual void Interrompre() = 0;

 protected:
  ~IAttenteRetourAsynchrone() = default;
};
