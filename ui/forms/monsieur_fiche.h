#pragma once
// The dialog-text service: shows, on request, the dialogs described by text form resources (help
// pages, notices) and gives their titles. Title bands and rounded forms ask it for the dialog named
// by their help identifier. Neither operation raises.

#include "dictionnaire_extensions.h"
#include "interface.h"

#include <QString>

#include <cstdint>

class IMonsieurFiche : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{DA2A1438-2E27-402D-9781-EA0A61FE00FE}");
  // Shows the dialog of that resource modally; the modal result of the closing button, 0 for an
  // empty name or on any error.
  virtual int32_t AfficherFiche(const QString& ANomRessource) = 0;
  // The dialog's title as its resource states it, or empty.
  virtual void GetTitreFiche(const QString& ANomRessource, QString& ATitre) = 0;
  // The same two operations again, with the same behaviour.
  virtual int32_t AfficherFiche2(const QString& ANomRessource) = 0;
  virtual void GetTitreFiche2(const QString& ANomRessource, QString& ATitre) = 0;

 protected:
  ~IMonsieurFiche() = default;
};

// The registered service, or nil.
inline TRef<IMonsieurFiche> GetMonsieurFiche() { return GetService<IMonsieurFiche>(); }
