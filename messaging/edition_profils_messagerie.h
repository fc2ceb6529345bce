#pragma once
// What the profiles window edits, without the window: a copy of the profiles, each with its state
// (unchanged, created, changed), names unique without regard to case, the identifiers of the
// stored profiles deleted, and, once the window is validated, the changes sent to the service:
// the deletions first (the first failure ends them), then the creations and changes in the rows'
// order (each failure counted, the others still sent).

#include "chaines_ressources.h"
#include "profils_messagerie.h"

#include <QString>
#include <QStringList>

#include <vector>

ORB_CHAINE_RESSOURCE(FicheGestionProfilsMessagerie_RS_NomExistant, "FicheGestionProfilsMessagerie", "NomExistant",
                     "Un profil de messagerie existe déjà avec ce nom");
ORB_CHAINE_RESSOURCE(FicheGestionProfilsMessagerie_RS_Echecs_D, "FicheGestionProfilsMessagerie", "Echecs",
                     "%d échec(s)");

enum TypeStatutModificationProfil : uint8_t { SMP_NonModifie, SMP_Cree, SMP_Modifie };

struct TypeAffProfilMessagerie {
  TypeProfilMessagerie Profil;
  TypeStatutModificationProfil Statut = SMP_NonModifie;
};

class TAffichageProfilMessagerie {
 public:
  // The service's list, every profile unchanged.
  void Remplir(const TArrayProfilMessagerie& AProfils);
  // The rows in their numbers' order, and the order in which the list shows them (by name).
  const std::vector<TypeAffProfilMessagerie>& Lignes() const { return FLignes; }
  std::vector<int> OrdreAffichage() const;

  // The creation row's name: a new profile with the default server part; its row, or -1 when the
  // name is empty (nothing happens) or already used (ANomExistant set).
  int Creer(const QString& ANom, bool& ANomExistant);
  // A row's new name; false when empty (nothing happens) or already used (ANomExistant set).
  bool Renommer(int ALigne, const QString& ANom, bool& ANomExistant);
  // The settings frame's values committed to a row: only a real change marks it changed.
  void ValiderParametres(int ALigne, const TypeParametresSmtp& ACadre);
  // A stored profile's identifier joins the deletions; a created one simply goes.
  void Supprimer(int ALigne);
  const QStringList& Suppressions() const { return FSuppressions; }

 private:
  bool NomUtilise(const QString& ANom, int ALigneExclue) const;
  std::vector<TypeAffProfilMessagerie> FLignes;
  QStringList FSuppressions;
};

// Sends the changes; empty when all went, else "%d échec(s)" followed by the messages (each after
// "\r\n"), for the information box.
QString AppliquerModificationsProfils(IServiceProfilsMessagerie* AService, const TAffichageProfilMessagerie& AAffichage);
