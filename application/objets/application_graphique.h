#pragma once
// The application object of the programs with a user interface: before anything else it puts the
// stack of message handlers in the service locator, with the toolkit's message service at its
// bottom, and it shows titled messages in a wait window. The toolkit installs the makers of its
// objects here; without them (a program without a screen, the tests) the message service is the
// screenless one and the wait window writes to the log and never waits for anyone.

#include "application_commune.h"
#include "pile_gestion_message_simple.h"

#include <QString>

#include <functional>

// Makes the toolkit's message service (its setting is the Boolean given); the toolkit installs
// its own maker. The default: the handler of a program without a screen.
using TypeFabriqueGestionMessageSimple = std::function<TRef<IGestionMessageSimple>(bool AValeur)>;
void DefinirFabriqueGestionMessageSimple(TypeFabriqueGestionMessageSimple AFabrique);
TRef<IGestionMessageSimple> CreerGestionMessageSimpleSkin(bool AValeur);

class TApplicationCommuneGraphique : public TApplicationCommuneVelmora {
 public:
  TApplicationCommuneGraphique() = default;
  QString NomClasse() const override { return QStringLiteral("TApplicationCommuneGraphique"); }

  // The message stack first (so that the platform checks can already show why they refuse), then
  // the inherited initialisation.
  void Initialiser() override;
  // The message stack leaves the service locator, then the inherited termination.
  void Terminer() override;
  // A wait window captioned with the application's name shows the title and the text, and is
  // closed by the user (at once when nobody can see it).
  void AfficherPatience(const QString& ATitre, const QString& ATexte) override;

 protected:
  ~TApplicationCommuneGraphique() override = default;
};
