#pragma once
// The dialog-text service: shows, on request, the dialogs described by text form resources (help
// pages, notices) and gives their titles. Title bands and rounded forms ask it for the dialog named
// by their help identifier. Neither operation raises. The interface is the application framework's.

#include "dictionnaire_extensions.h"
#include "interface.h"
#include "services_interface_utilisateur.h"

#include <QString>

#include <cstdint>

// The registered service, or nil.
inline TRef<IMonsieurFiche> GetMonsieurFiche() { return GetService<IMonsieurFiche>(); }
