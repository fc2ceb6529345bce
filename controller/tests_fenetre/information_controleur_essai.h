// The controller's application information (its names, its version's count and its kind), put in
// place of any other before a window test builds a window that shows them.

#pragma once

#include "dictionnaire_extensions.h"
#include "noyau_information.h"

inline void InstallerInformationControleurEssai() {
  TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
  TSingletonDictionnaireExtensions::AjouterExtension(
      IInformationApplication::IID,
      TRef<IInterface>(static_cast<IInformationApplication*>(
          Creer<TInformationApplicationOb>(QStringLiteral("CONTROLEUR"), 5, QStringLiteral("Ob")))));
}
