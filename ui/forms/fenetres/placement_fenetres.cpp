/*
 * Stores strings in the registry through the platform layer, and builds the remembered state of
 * the user interface on top of it. TRegistre writes a value as UTF-16 bytes, decodes them on read,
 * and keeps its error state for the last operation only. The Registre functions share one registry
 * object and the application key. InitialiserRegistreApplication sets both,
 * LibererRegistreApplication drops them, and the functions do nothing without them.
 */
#include "placement_fenetres.h"

#include "chemins.h"
#include "registre_windows.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace ObjRegistre {

void TRegistre::Echec(const QString& AMessage) {
  FWasError = true;
  FErrorMessage = AMessage;
}

void TRegistre::Ecrire(bool AMachine, const QString& Path, const QString& Key, const QString& Value) {
  // Reset first, so WasError afterwards describes this call only.
  FWasError = false;
  FErrorMessage.clear();
  const auto racine = AMachine ? plateforme::RacineRegistre::Machine : plateforme::RacineRegistre::Utilisateur;
  if (plateforme::CreerCleRegistre(racine, Path) != plateforme::ERREUR_AUCUNE) {
    Echec(QStringLiteral("CreateKey failed for path \"%1\"").arg(Path));
    return;
  }
  plateforme::TypeValeurBrute valeur;
  valeur.Type = plateforme::TypeValeurRegistre::Chaine;
  // The characters without terminator.
  valeur.Octets.reserve(Value.size() * 2);
  // Each UTF-16 unit is stored low byte first: 'A' (0x0041) gives the bytes 0x41, 0x00.
  for (const QChar c : Value) {
    valeur.Octets.append(char(c.unicode() & 0xFF));
    valeur.Octets.append(char(c.unicode() >> 8));
  }
  if (plateforme::EcrireValeurRegistre(racine, Path, Key, valeur) != plateforme::ERREUR_AUCUNE)
    Echec(QStringLiteral("RegSetValueEx failed for path \"%1\" key \"%2\"").arg(Path, Key));
}

QString TRegistre::Lire(bool AMachine, const QString& Path, const QString& Key) {
  FWasError = false;
  FErrorMessage.clear();
  const auto racine = AMachine ? plateforme::RacineRegistre::Machine : plateforme::RacineRegistre::Utilisateur;
  if (plateforme::OuvrirCleRegistre(racine, Path) != plateforme::ERREUR_AUCUNE) {
    Echec(QStringLiteral("OpenKey failed for path \"%1\"").arg(Path));
    return QString();
  }
  plateforme::TypeValeurBrute valeur;
  const int code = plateforme::LireValeurRegistre(racine, Path, Key, valeur);
  // Only string values are read here, and only as many bytes as the buffer holds.
  if (code != plateforme::ERREUR_AUCUNE || valeur.Type != plateforme::TypeValeurRegistre::Chaine ||
      valeur.Octets.size() > TailleTampon) {
    Echec(QStringLiteral("Key \"%1\" not found in path \"%2\"").arg(Key, Path));
    return QString();
  }
  QString texte;
  texte.reserve(valeur.Octets.size() / 2);
  // Bytes are paired back low byte first. The text ends at the first zero unit, and a lone last
  // byte is dropped.
  for (qsizetype i = 0; i + 1 < valeur.Octets.size(); i += 2) {
    const char16_t c = char16_t(uint8_t(valeur.Octets[i]) | (uint8_t(valeur.Octets[i + 1]) << 8));
    if (c == 0) break;
    texte.append(QChar(c));
  }
  return texte;
}

void TRegistre::EcrireClef(const QString& Path, const QString& Key, const QString& Value) {
  Ecrire(true, Path, Key, Value);
}
QString TRegistre::LireClef(const QString& Path, const QString& Key) { return Lire(true, Path, Key); }
void TRegistre::EcrireUserClef(const QString& Path, const QString& Key, const QString& Value) {
  Ecrire(false, Path, Key, Value);
}
QString TRegistre::LireUserClef(const QString& Path, const QString& Key) { return Lire(false, Path, Key); }

}  // namespace ObjRegistre

namespace Registre {

namespace {
std::unique_ptr<ObjRegistre::TRegistre> GPlacementRegistre;
QString GPlacementCle;
int GPlacementNombreBases = 0;
constexpr int PlacementNombreMaxBases = 20;

QString PlacementCheminFenetres(const QStringList& ASousCles) {
  QString chemin = GPlacementCle + QStringLiteral("Windows");
  for (const QString& s : ASousCles) chemin += QLatin1Char('\\') + s;
  return chemin;
}

QString PlacementNomValeur(const QWidget* AForm, const QString& AClasse, const QString& ASuffixe) {
  QString classe = AClasse;
  // The value's name falls back from AClasse to the object name, then to the Qt class name, so the
  // same form finds the same value on each run.
  if (classe.isEmpty()) classe = AForm->objectName();
  if (classe.isEmpty()) classe = QString::fromLatin1(AForm->metaObject()->className());
  return classe + ASuffixe;
}

QWidget* PlacementFichePrincipale() {
  const auto fenetres = QApplication::topLevelWidgets();
  for (QWidget* w : fenetres)
    if (qobject_cast<QMainWindow*>(w)) return w;
  return nullptr;
}

int PlacementDiv(int A, int B) { return A / B; }  // truncation towards zero, as div
}  // namespace

QString FormaterPlacement(const TypePlacementFenetre& APlacement) {
  const QRect& r = APlacement.Rectangle;
  return QStringLiteral("%1;%2;%3;%4;%5")
      .arg(APlacement.Maximise ? 1 : 0)
      .arg(r.top())
      .arg(r.left())
      .arg(r.top() + r.height())
      .arg(r.left() + r.width());
}

std::optional<TypePlacementFenetre> AnalyserPlacement(const QString& ATexte) {
  const QStringList parties = ATexte.split(QLatin1Char(';'));
  // A count of fields other than five, or any field that is not an integer, rejects the whole
  // text.
  if (parties.size() != 5) return std::nullopt;
  int v[5];
  for (int i = 0; i < 5; ++i) {
    bool ok = false;
    v[i] = parties[i].toInt(&ok);
    if (!ok) return std::nullopt;
  }
  TypePlacementFenetre p;
  p.Maximise = v[0] == 1;
  // (left, top, right, bottom)
  p.Rectangle = QRect(QPoint(v[2], v[1]), QSize(v[4] - v[2], v[3] - v[1]));
  return p;
}

bool PlacementApplicable(const TypePlacementFenetre& APlacement, const QRect& ABureau) {
  if (APlacement.Maximise) return true;
  const QRect& r = APlacement.Rectangle;
  // isValid needs a positive width and height. The intersection equals the rectangle only when no
  // part of it lies outside the desktop.
  return r.isValid() && ABureau.intersected(r) == r;
}

std::optional<QPoint> CalculerPositionDefaut(int APositionDefaut, const TypeGeometriePositionDefaut& G) {
  const auto auMoinsBureau = [&G](QPoint p) {
    return QPoint(std::max(p.x(), G.Bureau.left()), std::max(p.y(), G.Bureau.top()));
  };
  const auto centreSur = [&G](const QRect& r) {
    // Example: a form 500 wide centred on a rectangle 1920 wide starting at x = 0 goes to 710. A
    // form wider than the rectangle gets a negative offset: (1000 - 1201) div 2 = -100.
    return QPoint(r.left() + PlacementDiv(r.width() - G.Fiche.width(), 2),
                  r.top() + PlacementDiv(r.height() - G.Fiche.height(), 2));
  };
  const auto centreEcran = [&G] {
    return QPoint(PlacementDiv(G.Ecran.width() - G.Fiche.width(), 2),
                  PlacementDiv(G.Ecran.height() - G.Fiche.height(), 2));
  };
  switch (APositionDefaut) {
    case 0:
      return std::nullopt;
    case 4:
      // The screen centre is taken from the origin. It is then pushed right and down to the
      // desktop's top-left corner when it lies above or to the left of it.
      return auMoinsBureau(centreEcran());
    case 5:
      // Unlike case 4, this position is not clamped, and it is measured from the origin rather
      // than from the desktop's left and top.
      return QPoint(PlacementDiv(G.Bureau.width() - G.Fiche.width(), 2),
                    PlacementDiv(G.Bureau.height() - G.Fiche.height(), 2));
    case 6:
    case 7: {
      std::optional<QRect> sur = G.FichePrincipale;
      // Case 7 prefers the owner and falls back to the main form. Both cases fall back to the
      // screen centre when neither rectangle is present.
      if (APositionDefaut == 7 && G.Proprietaire) sur = G.Proprietaire;
      return auMoinsBureau(sur ? centreSur(*sur) : centreEcran());
    }
    default:
      return QPoint(0, 0);
  }
}

void InitialiserRegistreApplication(const TypeVersion& AVersion, int ANombreBases) {
  GPlacementRegistre = std::make_unique<ObjRegistre::TRegistre>();
  // The key is the application's name and a version text from TypeVersion under a fixed prefix. It
  // ends with a backslash for the sub-keys appended after it.
  GPlacementCle = QStringLiteral("Software\\Velmora\\") + AVersion.NomApplication + QLatin1Char('\\') +
                  TypeVersion::Create(AVersion, 2).EnChaine(QStringLiteral(".")) + QLatin1Char('\\');
  const QString nom = QStringLiteral("NombreBasesMemorisees");
  bool ok = false;
  // GPlacementCle must already be set here, since LireValeurSession builds its path from it. An
  // empty or non-numeric value fails toInt, so ANombreBases = 10 gives 5. The value is written
  // back for the next run.
  const int lu = LireValeurSession(nom).toInt(&ok);
  GPlacementNombreBases = ok ? lu : ANombreBases / 2;
  EcrireValeurSession(nom, QString::number(GPlacementNombreBases));
}

void LibererRegistreApplication() {
  GPlacementRegistre.reset();
  GPlacementCle.clear();
  GPlacementNombreBases = 0;
}

ObjRegistre::TRegistre* RegistreApplication() { return GPlacementRegistre.get(); }
QString CleApplication() { return GPlacementCle; }
int NombreBasesMemorisees() { return GPlacementNombreBases; }

void EcrireValeurSession(const QString& ANom, const QString& AValeur) {
  if (!GPlacementRegistre) return;
  GPlacementRegistre->EcrireClef(GPlacementCle + QStringLiteral("Session"), ANom, AValeur);
}

QString LireValeurSession(const QString& ANom) {
  if (!GPlacementRegistre) return QString();
  const QString chemin = GPlacementCle + QStringLiteral("Session");
  // The machine root is read first; only an empty answer leads to the user root. WasError then
  // reflects that second read.
  QString valeur = GPlacementRegistre->LireClef(chemin, ANom);
  if (valeur.isEmpty()) valeur = GPlacementRegistre->LireUserClef(chemin, ANom);
  return GPlacementRegistre->WasError() ? QString() : valeur;
}

void SauverPlacementFenetre(QWidget* AForm, const QStringList& ASousCles, const QString& ASuffixe,
                            const QString& AClasse) {
  if (!GPlacementRegistre || !AForm) return;
  TypePlacementFenetre p;
  p.Maximise = AForm->isMaximized();
  // normalGeometry keeps the unmaximised rectangle, so a maximised window is saved with the place
  // it returns to. An invalid result falls back to geometry().
  p.Rectangle = AForm->normalGeometry();
  if (!p.Rectangle.isValid()) p.Rectangle = AForm->geometry();
  GPlacementRegistre->EcrireUserClef(PlacementCheminFenetres(ASousCles), PlacementNomValeur(AForm, AClasse, ASuffixe),
                                     FormaterPlacement(p));
}

bool RestaurerPlacementFenetre(QWidget* AForm, int APositionDefaut, const QStringList& ASousCles,
                               const QString& ASuffixe, const QString& AClasse) {
  if (!AForm) return false;
  bool applique = false;
  QScreen* ecran = QGuiApplication::primaryScreen();
  // The primary screen's virtual geometry spans every screen of the desktop. Without a screen it
  // is empty, so only a maximised placement can pass PlacementApplicable.
  const QRect bureau = ecran ? ecran->virtualGeometry() : QRect();
  if (GPlacementRegistre) {
    const QString texte = GPlacementRegistre->LireUserClef(PlacementCheminFenetres(ASousCles),
                                                           PlacementNomValeur(AForm, AClasse, ASuffixe));
    if (!GPlacementRegistre->WasError())
      if (const auto p = AnalyserPlacement(texte); p && PlacementApplicable(*p, bureau)) {
        // The rectangle is set before the maximised state, so that it stands as the normal
        // geometry beneath that state.
        AForm->setGeometry(p->Rectangle);
        if (p->Maximise)
          AForm->setWindowState(AForm->windowState() | Qt::WindowMaximized);
        else
          AForm->setWindowState(AForm->windowState() & ~Qt::WindowMaximized);
        applique = true;
      }
  }
  if (!applique) {
    TypeGeometriePositionDefaut g;
    g.Fiche = AForm->size();
    g.Ecran = ecran ? ecran->geometry() : QRect();
    g.Bureau = bureau;
    if (QWidget* principale = PlacementFichePrincipale(); principale && principale != AForm)
      g.FichePrincipale = principale->geometry();
    if (QWidget* parent = AForm->parentWidget()) g.Proprietaire = parent->window()->geometry();
    if (const auto pos = CalculerPositionDefaut(APositionDefaut, g)) AForm->move(*pos);
  }
  return applique;
}

QString LireBaseMemorisee(int N) { return LireValeurSession(QStringLiteral("Base ") + QString::number(N)); }

QString GetCheminDerniereBase(const QString& AExtension, const QString& ASousDossier, bool AVideSiMotif) {
  QString extension = AExtension;
  if (!extension.startsWith(QLatin1Char('.'))) extension.prepend(QLatin1Char('.'));
  const QString motif = QStringLiteral("*") + extension;
  const QString derniere = LireBaseMemorisee(1);
  const bool echec = !GPlacementRegistre || GPlacementRegistre->WasError();
  QString resultat;
  bool estMotif = false;
  // When there is no registry or the read failed, the result is the pattern in ASousDossier under
  // the executable's directory.
  if (echec) {
    resultat = RepertoireExecutable() + ASousDossier + motif;
    estMotif = true;
  } else {
    resultat = derniere;
    const QFileInfo fichier(derniere);
    // The remembered path is kept when it has the wanted extension (case ignored) or when the file
    // exists. Otherwise the pattern is looked for in its folder.
    if (QString::compare(QLatin1Char('.') + fichier.suffix(), extension, Qt::CaseInsensitive) != 0 &&
        !fichier.exists()) {
      resultat = QDir(fichier.path()).filePath(motif);
      estMotif = true;
    }
  }
  // Whatever was chosen, a folder that does not exist leaves only the bare pattern.
  if (!QFileInfo(QFileInfo(resultat).path()).isDir()) {
    resultat = motif;
    estMotif = true;
  }
  if (AVideSiMotif && estMotif) return QString();
  return resultat;
}

void MemoriserBase(const QString& ACheminBase) {
  if (!GPlacementRegistre) return;
  QString precedente;
  // Shifts entries down one slot: each pass writes the previous slot's value into slot n. It stops
  // at an empty slot, a failed read, or the slot holding ACheminBase, which is overwritten.
  // Example: with A, B, C stored and B added, Base 2 gets A and the loop stops; writing Base 1
  // then gives B, A, C. With all twenty slots full, Base 20 takes Base 19's value and the old last
  // entry is lost.
  for (int n = 1; n <= PlacementNombreMaxBases; ++n) {
    const QString valeur = LireBaseMemorisee(n);
    const bool echec = GPlacementRegistre->WasError();
    if (n > 1) EcrireValeurSession(QStringLiteral("Base ") + QString::number(n), precedente);
    // This platform's file names are case-sensitive: only the same name is the same base.
    if (echec || valeur.isEmpty() || valeur == ACheminBase) break;
    precedente = valeur;
  }
  EcrireValeurSession(QStringLiteral("Base 1"), ACheminBase);
}

}  // namespace Registre
