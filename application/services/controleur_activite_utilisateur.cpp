#include "controleur_activite_utilisateur.h"

#include "persistance_parametres.h"
#include "utilitaires_xml.h"

#include <algorithm>
#include <limits>

namespace {
TypeFabriqueSurveillanceSaisies GFabriqueSurveillance;
TControleurActiviteUtilisateur* GCourant = nullptr;
// The last pointer position seen, for the process.
QPoint GDernierePosition(-1, -1);

const QString NoeudControleur = QStringLiteral("ControleurActiviteUtilisateur");
const QString NoeudDelai = QStringLiteral("Delai");
}  // namespace

void DefinirFabriqueSurveillanceSaisies(TypeFabriqueSurveillanceSaisies AFabrique) {
  GFabriqueSurveillance = std::move(AFabrique);
}

TControleurActiviteUtilisateur::TControleurActiviteUtilisateur(const TRef<IPersistanceParametresApplicatif>& AParametres,
                                                               int32_t ADelai, TypeHorloge AHorloge)
    : TObjetInterfacable(true), FParametres(AParametres), FHorloge(std::move(AHorloge)) {
  GCourant = this;
  FEcheance = Maintenant();
  if (GFabriqueSurveillance) FSurveillance = GFabriqueSurveillance();
  // Precise, so that the lock comes when the deadline says, not up to 5 % later.
  FMinuterie.setTimerType(Qt::PreciseTimer);
  QObject::connect(&FMinuterie, &QTimer::timeout, &FMinuterie, [this] { SurEcheance(); });
  if (ADelai == 0)
    DelaiParDefaut();
  else
    FDelai = ADelai;
  LireParametres();
}

TControleurActiviteUtilisateur::~TControleurActiviteUtilisateur() {
  FSurveillance.reset();
  if (GCourant == this) GCourant = nullptr;
  FMinuterie.stop();
}

TControleurActiviteUtilisateur* TControleurActiviteUtilisateur::Courant() { return GCourant; }

QDateTime TControleurActiviteUtilisateur::Maintenant() const {
  return FHorloge ? FHorloge() : QDateTime::currentDateTime();
}

void TControleurActiviteUtilisateur::Arreter() {
  if (FMinuterie.isActive()) FMinuterie.stop();
}

void TControleurActiviteUtilisateur::Demarrer() {
  const int32_t delai = GetDelai();
  if (delai <= 0) {
    Arreter();
    return;
  }
  FIntervalleMs = IntervalleMs(delai);
  if (!FMinuterie.isActive()) {
    RelancerDecompte();
    return;
  }
  // Already watching: the count goes on from its last restart. Setting the interval of a running
  // QTimer would start it again, so the timer is given only what remains of the (possibly new)
  // interval, and nothing at all when the interval is the one it runs with.
  const int64_t restant = FIntervalleMs - FDepuisRelance.elapsed();
  FEcheance = FRelance.addMSecs(FIntervalleMs);
  if (FMinuterie.interval() == FIntervalleMs) return;
  FMinuterie.start(int(std::clamp<int64_t>(restant, 0, FIntervalleMs)));
}

int TControleurActiviteUtilisateur::IntervalleMs(int32_t ADelai) {
  // The timer counts in milliseconds on an int: a longer delay waits the longest it can.
  return int(std::min<int64_t>(int64_t(ADelai) * 1000, std::numeric_limits<int>::max()));
}

int TControleurActiviteUtilisateur::TempsRestantMs() const { return FMinuterie.remainingTime(); }

void TControleurActiviteUtilisateur::RelancerDecompte() {
  FMinuterie.start(FIntervalleMs);
  FDepuisRelance.start();
  FRelance = Maintenant();
  FEcheance = FRelance.addMSecs(FIntervalleMs);
}

void TControleurActiviteUtilisateur::SetDelai(int32_t ASecondes) {
  const int32_t avant = FDelai;
  FDelai = ASecondes;
  // A delay whose save failed is not kept (the settings file reports the failure): the lock keeps
  // the delay that a restart would read.
  if (!EcrireParametres()) FDelai = avant;
}

void TControleurActiviteUtilisateur::SignalerSaisie() {
  if (FMinuterie.isActive()) RelancerDecompte();
}

void TControleurActiviteUtilisateur::SignalerMouvementSouris(const QPoint& APosition, bool AApplicationActive) {
  if (!FMinuterie.isActive() || !AApplicationActive || APosition == GDernierePosition) return;
  GDernierePosition = APosition;
  RelancerDecompte();
}

void TControleurActiviteUtilisateur::SurEcheance() {
  Verrouiller();
  FMinuterie.stop();
}

void TControleurActiviteUtilisateur::LireParametres() {
  if (!FParametres) return;
  const QDomElement racine = FParametres->GetRacine();
  if (racine.isNull()) return;
  const QDomNode noeud = SelectionnerNoeud(racine, NoeudControleur);
  if (noeud.isNull()) return;
  const QDomNode delai = SelectionnerNoeud(noeud, NoeudDelai);
  if (delai.isNull()) return;
  if (const std::optional<int32_t> valeur = LireEntierTexte(LireTexteNoeud(delai))) FDelai = *valeur;
}

bool TControleurActiviteUtilisateur::EcrireParametres() {
  if (!FParametres) return true;
  QDomElement racine = FParametres->GetRacine();
  if (racine.isNull()) return false;
  QDomDocument document = racine.ownerDocument();
  QDomElement controleur = racine.firstChildElement(NoeudControleur);
  if (controleur.isNull()) controleur = racine.appendChild(document.createElement(NoeudControleur)).toElement();
  // One "Delai" element, whose text is replaced: the reading takes the first one.
  QDomElement delai = controleur.firstChildElement(NoeudDelai);
  if (delai.isNull()) delai = controleur.appendChild(document.createElement(NoeudDelai)).toElement();
  while (delai.hasChildNodes()) delai.removeChild(delai.firstChild());
  delai.appendChild(document.createTextNode(QString::number(FDelai)));
  return FParametres->Enregistrer();
}
