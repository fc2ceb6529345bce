/*
 * Keeps the profile editor's rows in a vector of profile-plus-status, with the identifiers of
 * deleted stored profiles collected apart. Row numbers are vector indices, so they shift after
 * each Supprimer. OrdreAffichage gives those indices sorted for display without moving the rows.
 * AppliquerModificationsProfils reads the finished state and calls the service.
 */
#include "edition_profils_messagerie.h"

#include "comparaison_textes.h"
#include "exceptions.h"
#include "format.h"

#include <algorithm>
#include <numeric>

namespace {

bool MemePartieServeurProfil(const TypeParametresSmtp& A, const TypeParametresSmtp& B) {
  return A.NomServeur == B.NomServeur && A.PortIpServeur == B.PortIpServeur &&
         A.AvecAuthentification == B.AvecAuthentification && A.Identifiant == B.Identifiant &&
         A.MotDePasse == B.MotDePasse && A.TLSImplicite == B.TLSImplicite && A.IgnorerStartTls == B.IgnorerStartTls &&
         A.TimeOut == B.TimeOut;
}

}  // namespace

void TAffichageProfilMessagerie::Remplir(const TArrayProfilMessagerie& AProfils) {
  FLignes.clear();
  FSuppressions.clear();
  for (const auto& p : AProfils) FLignes.push_back({p, SMP_NonModifie});
}

std::vector<int> TAffichageProfilMessagerie::OrdreAffichage() const {
  std::vector<int> r(FLignes.size());
  std::iota(r.begin(), r.end(), 0);
  // The sort is stable, so rows whose names compare equal without case keep their row order.
  std::stable_sort(r.begin(), r.end(), [&](int A, int B) {
    return ComparerTexteSansCasse(FLignes[size_t(A)].Profil.Nom, FLignes[size_t(B)].Profil.Nom) < 0;
  });
  return r;
}

bool TAffichageProfilMessagerie::NomUtilise(const QString& ANom, int ALigneExclue) const {
  for (size_t n = 0; n < FLignes.size(); ++n)
    if (int(n) != ALigneExclue && FLignes[n].Profil.Nom.compare(ANom, Qt::CaseInsensitive) == 0) return true;
  return false;
}

int TAffichageProfilMessagerie::Creer(const QString& ANom, bool& ANomExistant) {
  ANomExistant = false;
  if (ANom.isEmpty()) return -1;
  if (NomUtilise(ANom, -1)) {
    ANomExistant = true;
    return -1;
  }
  TypeAffProfilMessagerie l;
  // Stored names are at most 100 characters.
  l.Profil.Nom = ANom.left(100);
  l.Statut = SMP_Cree;
  FLignes.push_back(l);
  return int(FLignes.size()) - 1;
}

bool TAffichageProfilMessagerie::Renommer(int ALigne, const QString& ANom, bool& ANomExistant) {
  ANomExistant = false;
  if (ANom.isEmpty() || ALigne < 0 || ALigne >= int(FLignes.size())) return false;
  if (NomUtilise(ANom, ALigne)) {
    ANomExistant = true;
    return false;
  }
  TypeAffProfilMessagerie& l = FLignes[size_t(ALigne)];
  l.Profil.Nom = ANom.left(100);
  // A row created in this session stays "created", so it is later added rather than modified.
  if (l.Statut != SMP_Cree) l.Statut = SMP_Modifie;
  return true;
}

void TAffichageProfilMessagerie::ValiderParametres(int ALigne, const TypeParametresSmtp& ACadre) {
  if (ALigne < 0 || ALigne >= int(FLignes.size())) return;
  TypeAffProfilMessagerie& l = FLignes[size_t(ALigne)];
  // Only the server part is compared and copied; the name and the profile's other settings stay as
  // they are. An identical frame leaves the status untouched.
  if (MemePartieServeurProfil(l.Profil.Parametres, ACadre)) return;
  TypeParametresSmtp& p = l.Profil.Parametres;
  p.NomServeur = ACadre.NomServeur;
  p.PortIpServeur = ACadre.PortIpServeur;
  p.AvecAuthentification = ACadre.AvecAuthentification;
  p.Identifiant = ACadre.Identifiant;
  p.MotDePasse = ACadre.MotDePasse;
  p.TLSImplicite = ACadre.TLSImplicite;
  p.IgnorerStartTls = ACadre.IgnorerStartTls;
  p.TimeOut = ACadre.TimeOut;
  if (l.Statut != SMP_Cree) l.Statut = SMP_Modifie;
}

void TAffichageProfilMessagerie::Supprimer(int ALigne) {
  if (ALigne < 0 || ALigne >= int(FLignes.size())) return;
  if (FLignes[size_t(ALigne)].Statut != SMP_Cree) FSuppressions << FLignes[size_t(ALigne)].Profil.Identifiant;
  // Erasing shifts later rows down by one, so row numbers the caller held go stale.
  FLignes.erase(FLignes.begin() + ALigne);
}

QString AppliquerModificationsProfils(IServiceProfilsMessagerie* AService, const TAffichageProfilMessagerie& AAffichage) {
  if (!AService) return QString();
  int echecs = 0;
  QString messages;
  for (const QString& identifiant : AAffichage.Suppressions()) {
    try {
      AService->SupprimerProfil(identifiant);
    } catch (const std::exception& e) {
      ++echecs;
      messages += QStringLiteral("\r\n") + MessageException(e);
      // The first failed deletion stops the remaining deletions, yet the creations and changes
      // below still run.
      break;
    }
  }
  for (const TypeAffProfilMessagerie& l : AAffichage.Lignes()) {
    try {
      if (l.Statut == SMP_Cree)
        AService->AjouterProfil(l.Profil);
      else if (l.Statut == SMP_Modifie)
        AService->ModifierProfil(l.Profil.Identifiant, l.Profil);
    } catch (const std::exception& e) {
      ++echecs;
      messages += QStringLiteral("\r\n") + MessageException(e);
    }
  }
  if (echecs == 0) return QString();
  // The count covers every failure, deletions and rows alike.
  return Format(LireChaine(FicheGestionProfilsMessagerie_RS_Echecs_D), echecs) + messages;
}
