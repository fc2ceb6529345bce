#pragma once
// Colour sets: seven colours from the lightest to the darkest, and a name. Every skinned control
// takes its colours from one. "Olive" is the reference set every picture and glyph is drawn in;
// "Souris" is the fallback set.

#include "chaines_ressources.h"
#include "couleurs.h"

#include <QString>

#include <array>

enum TypeEnumFlagCouleurs { fcLight, fcLegere, fcClaire, fcMoyen1, fcMoyen2, fcFoncee, fcSombre };

struct TJeuxCouleurs {
  TColor CouleurLight = 0;
  TColor CouleurLegere = 0;
  TColor CouleurClaire = 0;
  TColor CouleurMoyen1 = 0;
  TColor CouleurMoyen2 = 0;
  TColor CouleurFoncee = 0;
  TColor CouleurSombre = 0;
  QString Nom;

  // The colour of a flag; CouleurLight for fcLight and any other value.
  TColor GetCouleur(TypeEnumFlagCouleurs AFlag) const;
  // All seven colours 0: the state of a new skin data.
  bool EstVide() const;
  bool MemesCouleurs(const TJeuxCouleurs& AAutre) const;
};

// Positions of the built-in sets in declaration order.
inline constexpr int JC_Souris = 0;
inline constexpr int JC_Olive = 3;
inline constexpr int JC_Iris = 5;
inline constexpr int JC_Banquise = 19;
inline constexpr int NombreJeuxCouleursPredefinis = 21;

// The built-in set at a declaration position (names read through the translation); "Souris"
// for a position out of range.
TJeuxCouleurs JeuCouleursPredefini(int APosition);
TJeuxCouleurs JeuCouleursSouris();
TJeuxCouleurs JeuCouleursOlive();
// Declares the names' resource strings in the catalogue.
void DeclarerChainesJeuxCouleurs();

ORB_CHAINE_RESSOURCE(VmConstantes_RS_VmConstantesCouleurGris, "VmConstantes", "VmConstantes_RS_VmConstantesCouleurGris", "Souris");
ORB_CHAINE_RESSOURCE(VmConstantes_RS_VmConstantesCouleurArdoise, "VmConstantes", "VmConstantes_RS_VmConstantesCouleurArdoise", "Ardoise");
ORB_CHAINE_RESSOURCE(VmConstantes_RS_VmConstantesCouleurTomette, "VmConstantes", "VmConstantes_RS_VmConstantesCouleurTomette", "Tomette");
ORB_CHAINE_RESSOURCE(VmConstantes_RS_VmConstantesCouleurOlive, "VmConstantes", "VmConstantes_RS_VmConstantesCouleurOlive", "Olive");
ORB_CHAINE_RESSOURCE(VmConstantes_RS_VmConstantesCouleurCaramel, "VmConstantes", "VmConstantes_RS_VmConstantesCouleurCaramel", "Caramel");
ORB_CHAINE_RESSOURCE(VmConstantes_RS_VmConstantesCouleurIris, "VmConstantes", "VmConstantes_RS_VmConstantesCouleurIris", "Iris");
ORB_CHAINE_RESSOURCE(VmConstantes_RS_VmConstantesCouleurMenthe, "VmConstantes", "VmConstantes_RS_VmConstantesCouleurMenthe", "Menthe");
ORB_CHAINE_RESSOURCE(VmConstantes_RS_VmConstantesCouleurGivre, "VmConstantes", "VmConstantes_RS_VmConstantesCouleurGivre", "Givré");
ORB_CHAINE_RESSOURCE(VmConstantes_RS_VmConstantesCouleurViolette, "VmConstantes", "VmConstantes_RS_VmConstantesCouleurViolette", "Violette");
ORB_CHAINE_RESSOURCE(VmConstantes_RS_VmConstantesCouleurChocolat, "VmConstantes", "VmConstantes_RS_VmConstantesCouleurChocolat", "Chocolat");
ORB_CHAINE_RESSOURCE(VmConstantes_RS_VmConstantesCouleurNoisette, "VmConstantes", "VmConstantes_RS_VmConstantesCouleurNoisette", "Noisette");
ORB_CHAINE_RESSOURCE(VmConstantes_RS_VmConstantesCouleurAmande, "VmConstantes", "VmConstantes_RS_VmConstantesCouleurAmande", "Amande");
ORB_CHAINE_RESSOURCE(VmConstantes_RS_VmConstantesCouleurBonbon, "VmConstantes", "VmConstantes_RS_VmConstantesCouleurBonbon", "Bonbon");
ORB_CHAINE_RESSOURCE(VmConstantes_RS_VmConstantesCouleurMauve, "VmConstantes", "VmConstantes_RS_VmConstantesCouleurMauve", "Mauve");
ORB_CHAINE_RESSOURCE(VmConstantes_RS_VmConstantesCouleurBleuet, "VmConstantes", "VmConstantes_RS_VmConstantesCouleurBleuet", "Bleuet");
ORB_CHAINE_RESSOURCE(VmConstantes_RS_VmConstantesCouleurMandarine, "VmConstantes", "VmConstantes_RS_VmConstantesCouleurMandarine", "Mandarine");
ORB_CHAINE_RESSOURCE(VmConstantes_RS_VmConstantesCouleurPrairie, "VmConstantes", "VmConstantes_RS_VmConstantesCouleurPrairie", "Prairie");
ORB_CHAINE_RESSOURCE(VmConstantes_RS_VmConstantesCouleurFraise, "VmConstantes", "VmConstantes_RS_VmConstantesCouleurFraise", "Fraise");
ORB_CHAINE_RESSOURCE(VmConstantes_RS_VmConstantesCouleurChamois, "VmConstantes", "VmConstantes_RS_VmConstantesCouleurChamois", "Chamois");
ORB_CHAINE_RESSOURCE(VmConstantes_RS_VmConstantesCouleurBanquise, "VmConstantes", "VmConstantes_RS_VmConstantesCouleurBanquise", "Banquise");
ORB_CHAINE_RESSOURCE(VmConstantes_RS_VmConstantesCouleurAzur, "VmConstantes", "VmConstantes_RS_VmConstantesCouleurAzur", "Azur");