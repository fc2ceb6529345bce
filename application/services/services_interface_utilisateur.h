#pragma once
// What the application objects call of the user-interface toolkit, with the implementations of a
// program without a screen: a wait window that writes its traces to the log and never waits for
// anyone, the long-operation hook, and the identifiers of the toolkit's shared services (the
// toolkit registers its own objects under them).

#include "chaines_ressources.h"
#include "interface.h"
#include "objet_interfacable.h"
#include "progression.h"
#include "version.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// The toolkit's shared services, registered by the graphic application objects.
struct TIdentifiantsServicesInterface {
  static constexpr TGUID IGestionSkin = TGUID::Depuis("{963E875E-9014-4F46-8E76-BC030FBE1F9A}");
  static constexpr TGUID IGestionCacheImages = TGUID::Depuis("{61D38BE1-8361-4210-A72C-F5B20F6DD396}");
  static constexpr TGUID IMonsieurFiche = TGUID::Depuis("{DA2A1438-2E27-402D-9781-EA0A61FE00FE}");
};

// The dialog-text service: shows, on request, the dialogs described by text form resources (help
// pages, notices) and gives their titles. Title bands and rounded forms ask it for the dialog named
// by their help identifier. Neither operation raises. The toolkit registers the real one; a program
// without it gets a stand-in that shows nothing.
class IMonsieurFiche : public IInterface {
 public:
  static constexpr TGUID IID = TIdentifiantsServicesInterface::IMonsieurFiche;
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

// The wait window of a long operation. Without a screen, its caption, text and traces go to the
// log, and TerminerEtAttendre returns at once (nobody is there to close it).
class TFichePatience : public TObjetInterfacable, public IProgression {
  ORB_INTERFACES(TObjetInterfacable, IProgression)
 public:
  TFichePatience(const QString& ACaption, const QString& ATexte, bool AOccupe, bool AJaugeVisible,
                 bool ABoutonInterrompre, bool APanneauTrace, bool APlusRecentEnTete);

  // Adds a line to the traces (in front when newest first).
  virtual void AjouterTrace(const QString& ATexte);
  // Traces "Fin de traitement" and waits until the window is closed.
  virtual void TerminerEtAttendre();

  bool GetInterrompu() override { return false; }
  void SetTexte(const QString& ATexte) override;
  void SetTexteInfoProgression(const QString& ATexte) override { FTexteInfo = ATexte; }
  void SetValeur(uint32_t AValeur) override { FValeur = AValeur; }
  void SetValeurMin(uint32_t AValeur) override { FValeurMin = AValeur; }
  void SetValeurMax(uint32_t AValeur) override { FValeurMax = AValeur; }
  void Incrementer(int32_t ADelta) override;
  void SetOptions(uint8_t AOptions) override { FOptions = AOptions; }
  uint8_t GetOptions() override { return FOptions; }
  void Afficher() override { FVisible = true; }
  void Masquer() override { FVisible = false; }

  const QStringList& Traces() const { return FTraces; }
  uint32_t Valeur() const { return FValeur; }
  bool Visible() const { return FVisible; }

 protected:
  ~TFichePatience() override = default;

 private:
  QString FCaption;
  QString FTexte;
  QString FTexteInfo;
  QStringList FTraces;
  bool FPlusRecentEnTete;
  uint32_t FValeur = 0;
  uint32_t FValeurMin = 0;
  uint32_t FValeurMax = 100;
  uint8_t FOptions = 0;
  bool FVisible = false;
};

// Makes a wait window: the toolkit installs its own maker; without one, the window of a program
// without a screen. The caller shows, hides and frees it (Liberer).
using TypeFabriqueFichePatience =
    std::function<TFichePatience*(const QString& ACaption, const QString& ATexte, bool AOccupe, bool AJaugeVisible,
                                  bool ABoutonInterrompre, bool APanneauTrace, bool APlusRecentEnTete)>;
void DefinirFabriqueFichePatience(TypeFabriqueFichePatience AFabrique);
TFichePatience* CreerFichePatience(const QString& ACaption, const QString& ATexte, bool AOccupe, bool AJaugeVisible,
                                   bool ABoutonInterrompre, bool APanneauTrace, bool APlusRecentEnTete);

// The long-operation hook: runs the task under a wait indicator showing the text, which is
// closed whatever happens. The default writes the text to the log and runs the task.
using TypeExecutionAvecAttente = std::function<void(const QString& ATexte, const std::function<void()>& ATache)>;
void DefinirExecuterAvecAttente(TypeExecutionAvecAttente AExecution);
void ExecuterAvecAttente(const QString& ATexte, const std::function<void()>& ATache);

ORB_CHAINE_RESSOURCE(RS_FinDeTraitement, "Patience", "RS_FinDeTraitement", "Fin de traitement");

// --- The per-user registry key of the application ---

namespace VCLRegis {
class TRegistre;
}

// Creates the per-user registry component of the application, over the key "Software\Velmora\"
// + the version's application name + "\" + its first two numbers joined with "." + "\"; reads
// "NombreBasesMemorisees" (half of ANombreBases when absent) and writes it back.
void InitialiserRegistreApplication(const TypeVersion& AVersion, int ANombreBases);
// The component made by InitialiserRegistreApplication; nil before.
VCLRegis::TRegistre* RegistreApplication();
// Puts the base's full file name first ("Base 1") in the user's list of remembered bases
// ("Base 1" to "Base 20"), moving the others down and dropping its former entry (file names are
// compared exactly: this platform's names are case-sensitive).
void MemoriserBase(const QString& ANomFichier);
