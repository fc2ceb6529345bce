#include "controleur_activite_utilisateur.h"

#include "persistance_parametres.h"
#include "utilitaires_xml.h"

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
  // The timer counts in milliseconds on an int: a longer delay waits the longest it can.
  const int64_t ms = int64_t(delai) * 1000;
  FMinuterie.setInterval(int(std::min<int64_t>(ms, std::numeric_limits<int>::max())));
  if (!FMinuterie.isActive()) RelancerDecompte();
}

void TControleurActiviteUtilisateur::RelancerDecompte() {
  FMinuterie.stop();
  FMinuterie.start();
  FEcheance = Maintenant().addMSecs(int64_t(GetDelai()) * 1000);
}

void TControleurActiviteUtilisateur::SetDelai(int32_t ASecondes) {
  FDelai = ASecondes;
  EcrireParametres();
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

void TControleurActiviteUtilisateur::EcrireParametres() {
  if (!FParametres) return;
  QDomElement racine = FParametres->GetRacine();
  if (racine.isNull()) return;
  QDomDocument document = racine.ownerDocument();
  QDomElement controleur = racine.firstChildElement(NoeudControleur);
  if (controleur.isNull()) controleur = racine.appendChild(document.createElement(NoeudControleur)).toElement();
  // One "Delai" element, whose text is replaced: the reading takes the first one.
  QDomElement delai = controleur.firstChildElement(NoeudDelai);
  if (delai.isNull()) delai = controleur.appendChild(document.createElement(NoeudDelai)).toElement();
  while (delai.hasChildNodes()) delai.removeChild(delai.firstChild());
  delai.appendChild(document.createTextNode(QString::number(FDelai)));
  FParametres->Enregistrer();
}
