#include "verification_detenteurs.h"

#include "boucle_epoll.h"

#include <QTimer>

#include <utility>
#include <vector>

TVerificationDetenteurs::TVerificationDetenteurs(TypeActions AActions) : FActions(std::move(AActions)) {}

TVerificationDetenteurs::~TVerificationDetenteurs() = default;

bool TVerificationDetenteurs::ARepondu(int32_t AIdentConnexion) const {
  return AIdentConnexion != 0 && AIdentConnexion == FRejeuDetenteur && FRejeuRepondu;
}

void TVerificationDetenteurs::Verifier(int32_t AIdentConnexion) {
  if (EnVerification(AIdentConnexion)) return;
  TypeVerification& verification = FEnCours[AIdentConnexion];
  verification.Debut = plateforme::TBoucleEpoll::MaintenantMs();
  verification.Minuteur = std::make_unique<QTimer>();
  verification.Minuteur->setSingleShot(true);
  QObject::connect(verification.Minuteur.get(), &QTimer::timeout, verification.Minuteur.get(),
                   [this, AIdentConnexion] { Echeance(AIdentConnexion); });
  verification.Minuteur->start(FDelaiReponse);
  // A request that cannot even be sent (the connection is closing) is no answer: the deadline
  // decides as for any other.
  if (FActions.Sonder) (void)FActions.Sonder(AIdentConnexion);
}

bool TVerificationDetenteurs::Place(int32_t AIdentConnexion, qsizetype ATaille) const {
  size_t ordres = 0;
  qsizetype octets = ATaille;
  for (const auto& [detenteur, ordre] : FDifferes)
    if (ordre.Origine.IdentConnexion == AIdentConnexion) {
      ++ordres;
      octets += ordre.Ordre.size();
    }
  return ordres < MaxOrdresEnAttenteParConnexion && octets <= MaxOctetsEnAttenteParConnexion &&
         FOctetsEnAttente + ATaille <= FMaxOctetsEnAttenteTotal;
}

bool TVerificationDetenteurs::Differer(int32_t ADetenteur, TypeOrdreDiffere AOrdre) {
  if (!Place(AOrdre.Origine.IdentConnexion, AOrdre.Ordre.size())) return false;
  FOctetsEnAttente += AOrdre.Ordre.size();
  FDifferes.emplace_back(ADetenteur, std::move(AOrdre));
  Verifier(ADetenteur);
  return true;
}

TVerificationDetenteurs::TypeAttente TVerificationDetenteurs::DiffererDerriere(const TypeOrdreDiffere& AOrdre) {
  for (const auto& [detenteur, ordre] : FDifferes)
    if (ordre.Origine.IdentConnexion == AOrdre.Origine.IdentConnexion) {
      if (!Place(AOrdre.Origine.IdentConnexion, AOrdre.Ordre.size())) return TypeAttente::Refusee;
      const int32_t cle = detenteur;
      FOctetsEnAttente += AOrdre.Ordre.size();
      FDifferes.emplace_back(cle, AOrdre);
      return TypeAttente::Derriere;
    }
  return TypeAttente::Aucune;
}

void TVerificationDetenteurs::SigneDeVie(int32_t AIdentConnexion) {
  if (EnVerification(AIdentConnexion)) Terminer(AIdentConnexion, true, false);
}

void TVerificationDetenteurs::ConnexionPartie(int32_t AIdentConnexion) {
  // What it had waiting goes with it.
  for (auto i = FDifferes.begin(); i != FDifferes.end();) {
    if (i->second.Origine.IdentConnexion == AIdentConnexion) {
      FOctetsEnAttente -= i->second.Ordre.size();
      i = FDifferes.erase(i);
    } else {
      ++i;
    }
  }
  if (EnVerification(AIdentConnexion)) Terminer(AIdentConnexion, false, false);
}

void TVerificationDetenteurs::Vider() {
  FEnCours.clear();
  FDifferes.clear();
  FOctetsEnAttente = 0;
}

void TVerificationDetenteurs::Echeance(int32_t AIdentConnexion) {
  const auto trouve = FEnCours.find(AIdentConnexion);
  if (trouve == FEnCours.end()) return;
  // Bytes read from it since the request was sent prove it alive, whatever they were.
  const int64_t derniere = FActions.DerniereLecture ? FActions.DerniereLecture(AIdentConnexion) : -1;
  Terminer(AIdentConnexion, derniere >= trouve->second.Debut, derniere >= 0);
}

void TVerificationDetenteurs::Terminer(int32_t AIdentConnexion, bool ARepondu, bool ACouper) {
  const auto trouve = FEnCours.find(AIdentConnexion);
  if (trouve == FEnCours.end()) return;
  // The timer may be the one whose signal runs this: it goes once the signal has returned.
  if (QTimer* minuteur = trouve->second.Minuteur.release()) {
    minuteur->stop();
    minuteur->deleteLater();
  }
  FEnCours.erase(trouve);
  // Cutting the holder unloads what it held (ConnexionPartie then finds no check running).
  if (!ARepondu && ACouper && FActions.Couper) FActions.Couper(AIdentConnexion);
  std::vector<TypeOrdreDiffere> rejouer;
  for (auto i = FDifferes.begin(); i != FDifferes.end();) {
    if (i->first == AIdentConnexion) {
      FOctetsEnAttente -= i->second.Ordre.size();
      rejouer.push_back(std::move(i->second));
      i = FDifferes.erase(i);
    } else {
      ++i;
    }
  }
  // Each runs as if it had just arrived, knowing the outcome: one that must wait again waits, and
  // the later ones of its connection behind it.
  struct TRejeu {
    TVerificationDetenteurs* V;
    int32_t Detenteur;
    bool Repondu;
    ~TRejeu() {
      V->FRejeuDetenteur = Detenteur;
      V->FRejeuRepondu = Repondu;
    }
  } rejeu{this, FRejeuDetenteur, FRejeuRepondu};
  FRejeuDetenteur = AIdentConnexion;
  FRejeuRepondu = ARepondu;
  for (const TypeOrdreDiffere& ordre : rejouer)
    if (FActions.Rejouer) FActions.Rejouer(ordre);
}
