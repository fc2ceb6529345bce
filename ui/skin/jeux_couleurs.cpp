/*
 * Holds the built-in colour sets and the helpers that read them. Each set is a row of the table: a
 * pointer to its name's resource string and seven colours whose positions 0 to 6 map onto the
 * fields CouleurLight to CouleurSombre when JeuCouleursPredefini builds a TJeuxCouleurs. Callers
 * pick a set by its position in the table, and a position out of range falls back to position 0.
 * The names are resource strings, so DeclarerChainesJeuxCouleurs must declare them in the
 * catalogue for their translations to be known.
 */
#include "jeux_couleurs.h"

namespace {

// One row of the table; the index in Couleurs gives the rank of the colour, and
// JeuCouleursPredefini copies index 0 into CouleurLight and index 6 into CouleurSombre.
struct JeuxCouleursPredefini {
  // A pointer to the resource string, not the text, so the name is read again on each call and
  // follows the current translation.
  const TypeChaineRessource* Nom;
  std::array<TColor, 7> Couleurs;
};

// In declaration order; the colours from the lightest to the darkest, as TColor values.
const JeuxCouleursPredefini JeuxCouleursTable[NombreJeuxCouleursPredefinis] = {
{&VmConstantes_RS_VmConstantesCouleurGris, {0xF2F2F2, 0xD9D9D9, 0xCCCCCC, 0xB3B3B3, 0x999999, 0x737373, 0x4D4D4D}},
{&VmConstantes_RS_VmConstantesCouleurArdoise, {0xFFF0F1, 0xE5CFD1, 0xD6C3C5, 0xBBABAD, 0xA49395, 0x826B6D, 0x604F51}},
{&VmConstantes_RS_VmConstantesCouleurTomette, {0xF2F4FF, 0xCED3F2, 0xB8BDE5, 0x8D96D9, 0x606BBF, 0x364199, 0x1D2773}},
{&VmConstantes_RS_VmConstantesCouleurOlive, {0xE5FFFE, 0xC2F2F1, 0x8DD9D6, 0x66CCC9, 0x3EB3AF, 0x1C8C89, 0x0A6663}},
{&VmConstantes_RS_VmConstantesCouleurCaramel, {0xF2F9FF, 0xCCE7FF, 0x8CC6FF, 0x66B2FF, 0x3D97F2, 0x1369BF, 0x004C99}},
{&VmConstantes_RS_VmConstantesCouleurIris, {0xFFF4F2, 0xFADDD9, 0xF2BDB6, 0xF29D91, 0xCC7B70, 0xB35447, 0x8C362A}},
{&VmConstantes_RS_VmConstantesCouleurMenthe, {0xF5FFF2, 0xD5F2CE, 0xC1E5B8, 0xA5D998, 0x7ABF69, 0x50993D, 0x327322}},
{&VmConstantes_RS_VmConstantesCouleurGivre, {0xFFFCF2, 0xF2EACE, 0xE5DAAC, 0xD9C782, 0xBFAA56, 0x99842E, 0x736017}},
{&VmConstantes_RS_VmConstantesCouleurViolette, {0xFFF2FA, 0xF9D8EC, 0xE5B8D4, 0xE5A1CB, 0xCC70A9, 0xB3508D, 0x80265D}},
{&VmConstantes_RS_VmConstantesCouleurChocolat, {0xF2F8FF, 0xCEDFF2, 0xA1BDE5, 0x7FA4D7, 0x5682BF, 0x2E5B99, 0x173D73}},
{&VmConstantes_RS_VmConstantesCouleurNoisette, {0xE5F7FF, 0xC3DBE5, 0x8FBACC, 0x71AEC8, 0x4B8AA6, 0x1C617E, 0x014664}},
{&VmConstantes_RS_VmConstantesCouleurAmande, {0xF2FFFB, 0xCFE5DF, 0xAAD1C6, 0x8CCCB8, 0x63A692, 0x367D68, 0x11644B}},
{&VmConstantes_RS_VmConstantesCouleurBonbon, {0xF9F2FF, 0xE0CEF2, 0xD7B2FB, 0xC893FB, 0xAB63F1, 0x852CDE, 0x6600CC}},
{&VmConstantes_RS_VmConstantesCouleurMauve, {0xFFF2FF, 0xEFCDEF, 0xDFA1DE, 0xD683D5, 0xBF60BE, 0xA41FA1, 0x870285}},
{&VmConstantes_RS_VmConstantesCouleurBleuet, {0xFFF6F2, 0xFCD5C6, 0xFCB89E, 0xFEA380, 0xFB7743, 0xFC4B05, 0x993B00}},
{&VmConstantes_RS_VmConstantesCouleurMandarine, {0xEDF5FF, 0xC8DEFC, 0xA1C7FB, 0x80B6FE, 0x4392FD, 0x0266EE, 0x0044CC}},
{&VmConstantes_RS_VmConstantesCouleurPrairie, {0xE5FFE5, 0xC8EFC8, 0x8CD88C, 0x6DD06D, 0x36A836, 0x177317, 0x015901}},
{&VmConstantes_RS_VmConstantesCouleurFraise, {0xF2F2FF, 0xDADAF2, 0xAAAAF2, 0x9999FA, 0x5555E7, 0x2525CC, 0x080899}},
{&VmConstantes_RS_VmConstantesCouleurChamois, {0xEEFBFA, 0xD7EEED, 0xB2D7D6, 0x99CAC8, 0x7CB5B3, 0x619896, 0x517E7C}},
{&VmConstantes_RS_VmConstantesCouleurBanquise, {0xFFF7E5, 0xE2D4B6, 0xE3CFA3, 0xE2C17A, 0xE3B44F, 0xB18525, 0xB07902}},
{&VmConstantes_RS_VmConstantesCouleurAzur, {0xFFF2E6, 0xF3D8C2, 0xE6C1A1, 0xE6A873, 0xD4853F, 0xD37320, 0xD46300}},
};

}  // namespace

// fcLight has no case of its own: it reaches the default branch, as does any value cast from
// outside the enum.
TColor TJeuxCouleurs::GetCouleur(TypeEnumFlagCouleurs AFlag) const {
  switch (AFlag) {
    case fcLegere: return CouleurLegere;
    case fcClaire: return CouleurClaire;
    case fcMoyen1: return CouleurMoyen1;
    case fcMoyen2: return CouleurMoyen2;
    case fcFoncee: return CouleurFoncee;
    case fcSombre: return CouleurSombre;
    default: return CouleurLight;
  }
}

// Only the seven colours are tested; a set with a name but all colours at 0 still counts as empty.
bool TJeuxCouleurs::EstVide() const {
  return CouleurLight == 0 && CouleurLegere == 0 && CouleurClaire == 0 && CouleurMoyen1 == 0 && CouleurMoyen2 == 0 &&
         CouleurFoncee == 0 && CouleurSombre == 0;
}

// The name is not compared, so two sets with different names but the same seven colours are the
// same here.
bool TJeuxCouleurs::MemesCouleurs(const TJeuxCouleurs& AAutre) const {
  return CouleurLight == AAutre.CouleurLight && CouleurLegere == AAutre.CouleurLegere &&
         CouleurClaire == AAutre.CouleurClaire && CouleurMoyen1 == AAutre.CouleurMoyen1 &&
         CouleurMoyen2 == AAutre.CouleurMoyen2 && CouleurFoncee == AAutre.CouleurFoncee &&
         CouleurSombre == AAutre.CouleurSombre;
}

TJeuxCouleurs JeuCouleursPredefini(int APosition) {
  // For example, -1 or 21 both become position 0 (JC_Souris), so the table is never read outside
  // its bounds.
  if (APosition < 0 || APosition >= NombreJeuxCouleursPredefinis) APosition = JC_Souris;
  const auto& p = JeuxCouleursTable[APosition];
  TJeuxCouleurs j;
  j.CouleurLight = p.Couleurs[0];
  j.CouleurLegere = p.Couleurs[1];
  j.CouleurClaire = p.Couleurs[2];
  j.CouleurMoyen1 = p.Couleurs[3];
  j.CouleurMoyen2 = p.Couleurs[4];
  j.CouleurFoncee = p.Couleurs[5];
  j.CouleurSombre = p.Couleurs[6];
  // LireChaine runs on every call, so two calls made under different translations can give
  // different names.
  j.Nom = LireChaine(*p.Nom);
  return j;
}

// Shortcuts for the fallback set and the reference set.
TJeuxCouleurs JeuCouleursSouris() { return JeuCouleursPredefini(JC_Souris); }
TJeuxCouleurs JeuCouleursOlive() { return JeuCouleursPredefini(JC_Olive); }

void DeclarerChainesJeuxCouleurs() {
  // Visits all 21 rows, so every set name in the table is declared.
  for (const auto& p : JeuxCouleursTable) TCatalogueChaines::Declarer({p.Nom});
}
