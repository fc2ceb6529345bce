#pragma once
// The inactivity controller: it watches the user's keyboard and mouse input on the main thread and
// calls Verrouiller when no input has come for a given number of seconds (180 by default). There
// is one per process. The watch of the input events needs the graphic library, which installs it
// with DefinirFabriqueSurveillanceSaisies; a program without a screen has no input and no watch.
// The delay can be kept in the application's XML settings, under
// "ControleurActiviteUtilisateur/Delai". The clock is injectable, so that the rules are tested
// without waiting.

#include "objet_interfacable.h"
#include "services_partages.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QPoint>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

class IPersistanceParametresApplicatif;

// What watches the input events for the current controller; it stops watching when destroyed.
class TSurveillanceSaisies {
 public:
  virtual ~TSurveillanceSaisies() = default;
};
using TypeFabriqueSurveillanceSaisies = std::function<std::unique_ptr<TSurveillanceSaisies>()>;
void DefinirFabriqueSurveillanceSaisies(TypeFabriqueSurveillanceSaisies AFabrique);

class TControleurActiviteUtilisateur : public TObjetInterfacable, public IControleurActiviteUtilisateur {
  ORB_INTERFACES(TObjetInterfacable, IControleurActiviteUtilisateur)
 public:
  using TypeHorloge = std::function<QDateTime()>;
  static constexpr int32_t DelaiDefaut = 180;

  // Becomes the current controller, stopped; the delay is ADelai, or the default for 0, then the
  // one of the settings when they hold one. AHorloge gives the time (the system's when empty).
  TControleurActiviteUtilisateur(const TRef<IPersistanceParametresApplicatif>& AParametres, int32_t ADelai,
                                 TypeHorloge AHorloge = {});

  // What to do when the delay has expired.
  virtual void Verrouiller() = 0;
  int32_t GetDelai() override { return FDelai; }
  void DelaiParDefaut() override { FDelai = DelaiDefaut; }

  void Arreter() override;
  // Watches with the current delay (a delay of 0 stops); a running count goes on from its last
  // restart, with the new delay when it changed.
  void Demarrer() override;
  // Stores the delay and writes it to the settings (a delay that could not be saved is not kept);
  // a running count keeps its interval until the next Demarrer.
  void SetDelai(int32_t ASecondes) override;
  bool EstActif() override { return FMinuterie.isActive(); }
  QDateTime GetEcheance() override { return FEcheance; }
  // What the timer has left before it fires (-1 when stopped).
  int TempsRestantMs() const;

  // The input watch reports here: any keyboard or mouse input other than a move restarts the
  // count; a move restarts it only when the application is active and the pointer is not where
  // it was last seen (that place is then recorded). Nothing while the controller is stopped.
  void SignalerSaisie();
  void SignalerMouvementSouris(const QPoint& APosition, bool AApplicationActive);
  // The tick of the timer: Verrouiller, then the controller stops.
  void SurEcheance();

  // The current controller of the process; nil when none.
  static TControleurActiviteUtilisateur* Courant();

 protected:
  ~TControleurActiviteUtilisateur() override;

 private:
  void RelancerDecompte();
  static int IntervalleMs(int32_t ADelai);
  QDateTime Maintenant() const;
  void LireParametres();
  // False when the settings could not be saved.
  bool EcrireParametres();

  TRef<IPersistanceParametresApplicatif> FParametres;
  int32_t FDelai = 0;
  TypeHorloge FHorloge;
  QDateTime FEcheance;
  // The interval of the running count, when it was last restarted (by the clock and by a
  // monotonic timer).
  int FIntervalleMs = 0;
  QDateTime FRelance;
  QElapsedTimer FDepuisRelance;
  QTimer FMinuterie;
  std::unique_ptr<TSurveillanceSaisies> FSurveillance;
};
