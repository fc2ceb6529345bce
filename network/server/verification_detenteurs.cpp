#include "verification_detenteurs.h"

#include "boucle_epoll.h"

#include <QTimer>
#include <QtEndian>

#include <set>
#include <unordered_map>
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

bool TVerificationDetenteurs::AttendUneReponse(const QByteArray& AOrdre) {
  const qint64 n = AOrdre.size() >= 4 ? qFromLittleEndian<qint32>(AOrdre.constData()) : -1;
  return n < 0 || n + 5 > AOrdre.size() || AOrdre.at(qsizetype(4 + n)) != 0;
}

TVerificationDetenteurs::TypePlace TVerificationDetenteurs::Place(const TypeOrdreDiffere& AOrdre, bool APremier) const {
  const qsizetype taille = AOrdre.Ordre.size();
  const int32_t connexion = AOrdre.Origine.IdentConnexion;
  qsizetype octetsConnexion = taille, octetsCompte = taille, octetsAdresse = taille;
  // Whether its account has something waiting from its address already.
  bool compteDejaALAdresse = false;
  // What each connection holds within each bound, to name the one that holds most.
  std::unordered_map<int32_t, qsizetype> dansCompte, dansAdresse, dansTotal;
  for (const auto& [detenteur, ordre] : FDifferes) {
    const qsizetype n = ordre.Ordre.size();
    const int32_t c = ordre.Origine.IdentConnexion;
    dansTotal[c] += n;
    if (c == connexion) octetsConnexion += n;
    if (AOrdre.Compte != 0 && ordre.Compte == AOrdre.Compte) {
      octetsCompte += n;
      dansCompte[c] += n;
    }
    if (ordre.AdresseMachine == AOrdre.AdresseMachine) {
      octetsAdresse += n;
      dansAdresse[c] += n;
      if (AOrdre.Compte != 0 && ordre.Compte == AOrdre.Compte) compteDejaALAdresse = true;
    }
  }
  TypePlace place;
  const auto pleine = [&](TypeBorne ABorne, qsizetype AOccupe, const std::unordered_map<int32_t, qsizetype>* AParConnexion) {
    place.Borne = ABorne;
    place.Occupe = AOccupe;
    if (!AParConnexion) {
      place.Occupant = connexion;
      place.OctetsOccupant = AOccupe - taille;
      return place;
    }
    for (const auto& [c, n] : *AParConnexion)
      if (n > place.OctetsOccupant || (n == place.OctetsOccupant && n > 0 && c < place.Occupant)) {
        place.Occupant = c;
        place.OctetsOccupant = n;
      }
    return place;
  };
  if (octetsConnexion > MaxOctetsEnAttenteParConnexion) return pleine(TypeBorne::OctetsConnexion, octetsConnexion, nullptr);
  if (AOrdre.Compte != 0 && octetsCompte > FMaxOctetsEnAttenteParCompte)
    return pleine(TypeBorne::Compte, octetsCompte, &dansCompte);
  // An address's share is what the other accounts of that machine (or of the peers its relay
  // carries) hold too: the first order of an account there is never refused for it, or one account
  // that filled it would hold back every other one behind the same address (a data server coming
  // back beside a plain user's machine or through the same relay). It still counts there, and the
  // total bounds it.
  const bool premierDuCompte = APremier && AOrdre.Compte != 0 && !compteDejaALAdresse;
  if (!premierDuCompte && octetsAdresse > FMaxOctetsEnAttenteParAdresse)
    return pleine(TypeBorne::Adresse, octetsAdresse, &dansAdresse);
  // A connection's first order is never refused for the total alone, which it may pass up to
  // twice: the memory stays bounded, and nobody holds back another's turn.
  const qsizetype total = FOctetsEnAttente + taille;
  if (total > (APremier ? 2 : 1) * FMaxOctetsEnAttenteTotal) return pleine(TypeBorne::Total, total, &dansTotal);
  return place;
}

TVerificationDetenteurs::TypePlace TVerificationDetenteurs::Differer(int32_t ADetenteur, TypeOrdreDiffere AOrdre) {
  const TypePlace place = Place(AOrdre, true);
  if (!place.Libre()) {
    // The check that order started waits for nobody now.
    TerminerSiPersonne(ADetenteur);
    return place;
  }
  FOctetsEnAttente += AOrdre.Ordre.size();
  FDifferes.emplace_back(ADetenteur, std::move(AOrdre));
  Verifier(ADetenteur);
  return place;
}

TVerificationDetenteurs::TypeAttente TVerificationDetenteurs::DiffererDerriere(const TypeOrdreDiffere& AOrdre,
                                                                               TypePlace& APlace) {
  APlace = TypePlace();
  int32_t cle = 0;
  size_t ordres = 0;
  for (const auto& [detenteur, ordre] : FDifferes)
    if (ordre.Origine.IdentConnexion == AOrdre.Origine.IdentConnexion && ordres++ == 0) cle = detenteur;
  if (ordres == 0) return TypeAttente::Aucune;
  if (ordres >= MaxOrdresEnAttenteParConnexion) return TypeAttente::Coupee;
  APlace = Place(AOrdre, false);
  TypeOrdreDiffere ordre = AOrdre;
  if (!APlace.Libre()) {
    // Its refusal keeps its turn; its bytes are not kept.
    ordre.Refuse = true;
    ordre.AttendReponse = AttendUneReponse(AOrdre.Ordre);
    ordre.Ordre = QByteArray();
  }
  FOctetsEnAttente += ordre.Ordre.size();
  FDifferes.emplace_back(cle, std::move(ordre));
  return APlace.Libre() ? TypeAttente::Derriere : TypeAttente::Refusee;
}

bool TVerificationDetenteurs::RemettreDerriere(const TypeOrdreDiffere& AOrdre) {
  for (const auto& [detenteur, ordre] : FDifferes)
    if (ordre.Origine.IdentConnexion == AOrdre.Origine.IdentConnexion) {
      const int32_t cle = detenteur;
      FOctetsEnAttente += AOrdre.Ordre.size();
      FDifferes.emplace_back(cle, AOrdre);
      return true;
    }
  return false;
}

size_t TVerificationDetenteurs::OrdresEnAttente(int32_t AIdentConnexion) const {
  size_t n = 0;
  for (const auto& [detenteur, ordre] : FDifferes)
    if (ordre.Origine.IdentConnexion == AIdentConnexion) ++n;
  return n;
}

void TVerificationDetenteurs::TerminerSiPersonne(int32_t ADetenteur) {
  if (!EnVerification(ADetenteur)) return;
  for (const auto& [detenteur, ordre] : FDifferes)
    if (detenteur == ADetenteur) return;
  Terminer(ADetenteur, false, false);
}

void TVerificationDetenteurs::SigneDeVie(int32_t AIdentConnexion) {
  if (EnVerification(AIdentConnexion)) Terminer(AIdentConnexion, true, false);
}

void TVerificationDetenteurs::ConnexionPartie(int32_t AIdentConnexion) {
  // What it had waiting goes with it, and the checks it alone waited for: nobody is cut for it.
  std::set<int32_t> attendus;
  for (auto i = FDifferes.begin(); i != FDifferes.end();) {
    if (i->second.Origine.IdentConnexion == AIdentConnexion) {
      attendus.insert(i->first);
      FOctetsEnAttente -= i->second.Ordre.size();
      i = FDifferes.erase(i);
    } else {
      ++i;
    }
  }
  for (const int32_t detenteur : attendus)
    if (detenteur != AIdentConnexion) TerminerSiPersonne(detenteur);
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
  std::set<int32_t> connexions;
  for (const TypeOrdreDiffere& ordre : rejouer) {
    connexions.insert(ordre.Origine.IdentConnexion);
    if (FActions.Rejouer) FActions.Rejouer(ordre);
  }
  // Those whose orders all ran (none waits again) are told, in turn.
  for (const int32_t connexion : connexions)
    if (FActions.OrdresTermines && OrdresEnAttente(connexion) == 0) FActions.OrdresTermines(connexion);
}
