#pragma once
// What the user interface remembers between runs, in the registry (platform/registre_windows.h):
// the placement of windows under the user root, the Session values (the recently used bases, the
// screens' own values) written under the machine root and read from the machine root, then from
// the user root when the machine gives nothing. Nothing here raises: failures set the registry
// object's error state, and the module's operations then do nothing or answer empty texts.

#include "objet.h"
#include "version.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace ObjRegistre {

// A reader and writer of string values under the two registry roots. Every operation first clears
// the error state; a failure sets WasError and ErrorMessage and never raises.
class TRegistre : public TObject {
 public:
  // The largest value a read accepts, in bytes (its UTF-16 units and terminator).
  static constexpr int TailleTampon = 16383;

  bool WasError() const { return FWasError; }
  const QString& ErrorMessage() const { return FErrorMessage; }

  // Machine root (HKEY_LOCAL_MACHINE).
  void EcrireClef(const QString& Path, const QString& Key, const QString& Value);
  QString LireClef(const QString& Path, const QString& Key);
  // User root (HKEY_CURRENT_USER).
  void EcrireUserClef(const QString& Path, const QString& Key, const QString& Value);
  QString LireUserClef(const QString& Path, const QString& Key);

 private:
  void Ecrire(bool AMachine, const QString& Path, const QString& Key, const QString& Value);
  QString Lire(bool AMachine, const QString& Path, const QString& Key);
  void Echec(const QString& AMessage);

  bool FWasError = false;
  QString FErrorMessage;
};

}  // namespace ObjRegistre

// The module's operations. They live in a namespace of their own: the application object keeps
// a per-user list of bases under the same names for the programs without this toolkit.
namespace Registre {

// One window placement: maximised, and the normal rectangle in screen coordinates.
struct TypePlacementFenetre {
  bool Maximise = false;
  QRect Rectangle;
  bool operator==(const TypePlacementFenetre&) const = default;
};

// "maximised;top;left;bottom;right", bottom and right past the last row and column.
QString FormaterPlacement(const TypePlacementFenetre& APlacement);
// The reverse: exactly five integers separated by ";" (nothing else separates); nullopt otherwise.
std::optional<TypePlacementFenetre> AnalyserPlacement(const QString& ATexte);
// Whether a saved placement may be applied over that desktop: when maximised, or when its
// rectangle lies wholly inside the desktop.
bool PlacementApplicable(const TypePlacementFenetre& APlacement, const QRect& ABureau);

// The geometry a default position is computed from.
struct TypeGeometriePositionDefaut {
  QSize Fiche;                        // the form's size
  QRect Ecran;                        // the primary screen
  QRect Bureau;                       // the whole desktop
  std::optional<QRect> FichePrincipale;  // the application's main form, when there is one
  std::optional<QRect> Proprietaire;     // the form's owner, when it is a form
};
// Where the form goes for a default position (4 screen centre, 5 desktop centre, 6 main form
// centre, 7 owner centre, any other non-zero value the origin); nullopt for 0.
std::optional<QPoint> CalculerPositionDefaut(int APositionDefaut, const TypeGeometriePositionDefaut& AGeometrie);

// Creates the registry object and the application key, then reads the number of remembered bases
// (the Session value "NombreBasesMemorisees", else ANombreBases div 2) and writes it back.
void InitialiserRegistreApplication(const TypeVersion& AVersion, int ANombreBases);
// Frees the registry object; the module's operations then do nothing.
void LibererRegistreApplication();
// The registry object (nil before initialisation), the application key, the number of bases.
ObjRegistre::TRegistre* RegistreApplication();
QString CleApplication();
int NombreBasesMemorisees();

void EcrireValeurSession(const QString& ANom, const QString& AValeur);
QString LireValeurSession(const QString& ANom);

// The placement of AForm under "Windows" and each of ASousCles, named by its class name + ASuffixe.
// AClasse: the form's class name as the system knows it; when empty, the form's object name, or its
// Qt class name when it has none.
void SauverPlacementFenetre(QWidget* AForm, const QStringList& ASousCles, const QString& ASuffixe,
                            const QString& AClasse = QString());
// Applies a saved placement (true) or moves the form to its default position (false).
bool RestaurerPlacementFenetre(QWidget* AForm, int APositionDefaut, const QStringList& ASousCles,
                               const QString& ASuffixe, const QString& AClasse = QString());

QString LireBaseMemorisee(int N);
// The last base used, or a pattern ("*" + extension) of where to look for one; empty instead of
// a pattern when AVideSiMotif.
QString GetCheminDerniereBase(const QString& AExtension, const QString& ASousDossier, bool AVideSiMotif);
// Puts ACheminBase first among "Base 1" to "Base 20", the others moving down.
void MemoriserBase(const QString& ACheminBase);

}  // namespace Registre
