/*
 * Loads skin pictures from a checked Qt resource bundle, keeps glyphs and fonts, and recolours
 * pictures between colour sets. The first SetSkinJeuxCouleurs stores master copies; each later
 * call restores the masters and then recolours them from the master set to the new set. Recolorer
 * and RemplacerCouleur each build one TBitmapChangeColor and pass it to Appliquer, which walks a
 * TCibleRecoloration target. A target only borrows pointers to the lists, so it must not outlive
 * them.
 */
#include "skin_data.h"

#include "images.h"
#include "verification_skin.h"

#include <QDir>
#include <QDirIterator>
#include <QResource>

#include <atomic>

namespace {

// The default font of a slot: Arial 8, bold or not, with an optional colour.
TPolice SkinDataPolice(bool AGras, std::optional<TColor> ACouleur) {
  QFont f(QStringLiteral("Arial"));
  f.setPointSize(8);
  f.setBold(AGras);
  return TPolice{f, ACouleur};
}

// A picture already stored as 32-bit pixels comes back as it is; any other format comes back as a
// converted copy.
QImage SkinDataTransparent(const QImage& ABitmap) {
  // The magenta key is the transparency; a bitmap is kept as 32-bit pixels so that recolouring
  // walks them directly.
  return ABitmap.format() == QImage::Format_RGB32 ? ABitmap : ABitmap.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

TCibleRecoloration TCibleRecoloration::DeBitmap(QImage& ABitmap) {
  TCibleRecoloration c;
  c.Genre = Bitmap;
  c.FBitmap = &ABitmap;
  return c;
}
TCibleRecoloration TCibleRecoloration::DeListe(std::vector<QImage>& AListe, const QStringList* ANomsImagesSkin) {
  TCibleRecoloration c;
  c.Genre = ListeBitmaps;
  c.FListe = &AListe;
  c.FNomsImagesSkin = ANomsImagesSkin;
  return c;
}
TCibleRecoloration TCibleRecoloration::DeListeNommee(std::vector<TBitmapNomme>& AListe) {
  TCibleRecoloration c;
  c.Genre = ListeBitmapsNommes;
  c.FListeNommee = &AListe;
  return c;
}
// The sub-targets are moved in; Appliquer visits them in order.
TCibleRecoloration TCibleRecoloration::DeListes(std::vector<TCibleRecoloration> AListes) {
  TCibleRecoloration c;
  c.Genre = ListeDeListes;
  c.FListes = std::move(AListes);
  return c;
}

TVmbsSkinData::TVmbsSkinData() {
  // Seven slots: 3, 5 and 6 are bold; slot 3 has colour 0xFFFFFF, and slot 6 has nullopt, so it
  // takes the palette's text colour.
  FPolices = {SkinDataPolice(false, 0),        SkinDataPolice(false, 0),        SkinDataPolice(false, 0),
              SkinDataPolice(true, 0xFFFFFF),  SkinDataPolice(false, 0),        SkinDataPolice(true, 0),
              SkinDataPolice(true, std::nullopt)};
}

TVmbsSkinData::~TVmbsSkinData() = default;

bool TVmbsSkinData::ChargerFichierSkin(const QString& AFichier) {
  const QByteArray octets = LireFichierSkinVerifie(AFichier);
  // An empty result counts as failure, and the short-circuit means ChargerOctetsSkin is never
  // called for it.
  return !octets.isEmpty() && ChargerOctetsSkin(octets);
}

bool TVmbsSkinData::ChargerOctetsSkin(const QByteArray& AOctets) {
  // Qt follows the bundle's offsets as they stand: only bytes checked whole are registered, and
  // from this copy, which no one can change in between.
  if (!VerifierStructureSkin(AOctets)) return false;
  // Each load gets a fresh root, such as "/orb_skin_1" and then "/orb_skin_2", so two loads never
  // register under the same root.
  static std::atomic<int> compteur{0};
  const QString racine = QStringLiteral("/orb_skin_%1").arg(++compteur);
  const auto* donnees = reinterpret_cast<const uchar*>(AOctets.constData());
  // A failure here returns before any field changes.
  if (!QResource::registerResource(donnees, racine)) return false;
  std::vector<QImage> images;
  QStringList noms;
  QStringList chemins;
  QDirIterator it(QStringLiteral(":") + racine + QStringLiteral("/skin"), QDir::Files);
  while (it.hasNext()) chemins << it.next();
  // Sorting fixes the order, so the pictures and names have the same order on every load.
  chemins.sort();
  for (const QString& chemin : chemins) {
    QImage image(chemin);
    // A picture that does not decode adds neither an image nor a name, so the two lists stay
    // matched by index.
    if (image.isNull()) continue;
    images.push_back(image.convertToFormat(QImage::Format_RGB32));
    noms << QFileInfo(chemin).fileName();
  }
  // The bundle is registered only while the pictures are read; the decoded images no longer need
  // it.
  QResource::unregisterResource(donnees, racine);
  // The fields are replaced only once the whole bundle is read.
  FImagesSkin = std::move(images);
  FNomsImagesSkin = noms;
  return true;
}

void TVmbsSkinData::SetSkinJeuxCouleurs(const TJeuxCouleurs& AJeuxCouleurs) {
  // While the current set is empty, the first set given becomes the master set.
  if (FJeuxCouleurs.EstVide()) {
    // The first set: the pictures are taken as drawn in it.
    FJeuxCouleurs = AJeuxCouleurs;
    FJeuxCouleursMaitre = AJeuxCouleurs;
    FMaitresImagesSkin.clear();
    // copy() makes deep copies, so recolouring FImagesSkin later never changes a master.
    for (const QImage& i : FImagesSkin) FMaitresImagesSkin.push_back(i.copy());
    // From now on, the glyph masters exist, so AjouterGlyphe and RechargerGlyphes keep them up to
    // date.
    FMaitresGlyphes.emplace();
    for (const auto& g : FGlyphes) FMaitresGlyphes->push_back({g.Nom, g.Bitmap.copy()});
    return;
  }
  const TJeuxCouleurs maitre = FJeuxCouleursMaitre;
  // Only indices present in both lists are restored from the masters.
  for (std::size_t i = 0; i < FImagesSkin.size() && i < FMaitresImagesSkin.size(); ++i)
    FImagesSkin[i] = FMaitresImagesSkin[i].copy();
  if (FMaitresGlyphes)
    for (std::size_t i = 0; i < FGlyphes.size() && i < FMaitresGlyphes->size(); ++i)
      FGlyphes[i].Bitmap = (*FMaitresGlyphes)[i].Bitmap.copy();
  // The skin list carries its names so that mask pictures can be skipped; the glyphs are
  // recoloured in the same pass.
  TCibleRecoloration cible = TCibleRecoloration::DeListes(
      {TCibleRecoloration::DeListe(FImagesSkin, &FNomsImagesSkin), TCibleRecoloration::DeListeNommee(FGlyphes)});
  // The destination is given explicitly, so FJeuxCouleurs is not read here and is updated only
  // afterwards.
  Recolorer(cible, maitre, &AJeuxCouleurs, false);
  FJeuxCouleurs = AJeuxCouleurs;
}

TPolice* TVmbsSkinData::GetPolice(int ASlot) {
  // A negative slot gives nullptr; for example, with 7 fonts, slot 9 appends three defaults (slots
  // 7, 8, 9) and returns slot 9. The pointer lasts until the vector next grows.
  if (ASlot < 0) return nullptr;
  while (int(FPolices.size()) <= ASlot) FPolices.push_back(SkinDataPolice(false, 0));
  return &FPolices[std::size_t(ASlot)];
}

void TVmbsSkinData::AjouterPolice(const std::optional<TPolice>& APolice, int ASlot) {
  if (!APolice) return;
  // For example, with 7 fonts, slot 10 becomes 7 (appended) and -2 becomes 0; the fonts after the
  // slot move up by one.
  ASlot = std::clamp(ASlot, 0, int(FPolices.size()));
  FPolices.insert(FPolices.begin() + ASlot, *APolice);
}

void TVmbsSkinData::AjouterGlyphe(const QImage& ABitmap, const QString& ANom, bool ARecolorer,
                                  const TJeuxCouleurs* AJeuSource) {
  QImage bitmap = SkinDataTransparent(ABitmap);
  // The master is stored before recolouring, so it keeps the pixels as drawn.
  if (FMaitresGlyphes) FMaitresGlyphes->push_back({ANom, bitmap.copy()});
  if (ARecolorer) {
    // With no source, the glyph is taken as drawn in Olive; the destination is the current set.
    const TJeuxCouleurs source = AJeuSource ? *AJeuSource : JeuCouleursOlive();
    TCibleRecoloration cible = TCibleRecoloration::DeBitmap(bitmap);
    Recolorer(cible, source, nullptr, false);
  }
  FGlyphes.push_back({ANom, bitmap});
}

QImage* TVmbsSkinData::GetGlyphe(const QString& ANom) {
  // A linear search; the first glyph whose name matches, ignoring case, wins.
  for (auto& g : FGlyphes)
    if (g.Nom.compare(ANom, Qt::CaseInsensitive) == 0) return &g.Bitmap;
  return nullptr;
}

void TVmbsSkinData::RechargerGlyphes() {
  QStringList noms;
  for (const auto& g : FGlyphes) noms << g.Nom;
  const TJeuxCouleurs olive = JeuCouleursOlive();
  for (const QString& nom : noms) {
    const auto charge = ChargerGraphiqueRessource(TClasseGraphique::TBitmap, nom);
    const QImage bitmap = SkinDataTransparent(charge->Image);
    // The first master of that name gets the picture as loaded, not recoloured.
    if (FMaitresGlyphes)
      for (auto& m : *FMaitresGlyphes)
        if (m.Nom == nom) {
          m.Bitmap = bitmap.copy();
          break;
        }
    for (auto& g : FGlyphes)
      if (g.Nom == nom) {
        g.Bitmap = bitmap.copy();
        TCibleRecoloration cible = TCibleRecoloration::DeBitmap(g.Bitmap);
        // Reloaded glyphs are taken as drawn in Olive and brought into the current set.
        Recolorer(cible, olive, nullptr, false);
        break;
      }
  }
}

bool TVmbsSkinData::Recolorer(TCibleRecoloration& ACible, const TJeuxCouleurs& ASource,
                              const TJeuxCouleurs* ADestination, bool ASeulementCouleursDuJeu) {
  // A null destination means the current set.
  const TJeuxCouleurs& d = ADestination ? *ADestination : FJeuxCouleurs;
  TBitmapChangeColor recoloreur;
  // Each colour of the source maps onto the colour of the same rank in the destination, from the
  // darkest to the lightest.
  recoloreur.AjouterCouleursEnCorrespondance(ASource.CouleurSombre, d.CouleurSombre);
  recoloreur.AjouterCouleursEnCorrespondance(ASource.CouleurFoncee, d.CouleurFoncee);
  recoloreur.AjouterCouleursEnCorrespondance(ASource.CouleurMoyen2, d.CouleurMoyen2);
  recoloreur.AjouterCouleursEnCorrespondance(ASource.CouleurMoyen1, d.CouleurMoyen1);
  recoloreur.AjouterCouleursEnCorrespondance(ASource.CouleurClaire, d.CouleurClaire);
  recoloreur.AjouterCouleursEnCorrespondance(ASource.CouleurLegere, d.CouleurLegere);
  recoloreur.AjouterCouleursEnCorrespondance(ASource.CouleurLight, d.CouleurLight);
  recoloreur.ChangeSeulementCouleursDuJeuDeCouleur = ASeulementCouleursDuJeu;
  // Towards a grey set the greys follow too.
  recoloreur.IgnoreNiveauxGris = !TUtilitairesCouleur::EstUnNiveauDeGris(d.CouleurSombre);
  // Only Recolorer allows a list of lists as the target.
  return Appliquer(recoloreur, ACible, true);
}

bool TVmbsSkinData::RemplacerCouleur(TCibleRecoloration& ACible, TColor ASource, TColor ADestination,
                                     bool ASeulementCouleursDuJeu) {
  TBitmapChangeColor recoloreur;
  recoloreur.AjouterCouleursEnCorrespondance(ASource, ADestination);
  recoloreur.ChangeSeulementCouleursDuJeuDeCouleur = ASeulementCouleursDuJeu;
  // A ListeDeListes target is refused here, and false comes back with nothing changed.
  return Appliquer(recoloreur, ACible, false);
}

bool TVmbsSkinData::Appliquer(TBitmapChangeColor& ARecoloreur, TCibleRecoloration& ACible, bool AListesAutorisees) {
  switch (ACible.Genre) {
    case TCibleRecoloration::Bitmap:
      return ACible.FBitmap != nullptr && ARecoloreur.ChangeImage(*ACible.FBitmap);
    case TCibleRecoloration::ListeBitmaps: {
      if (ACible.FListe == nullptr) return false;
      for (std::size_t i = 0; i < ACible.FListe->size(); ++i) {
        // A picture is skipped only when names are given and its index has a name.
        if (ACible.FNomsImagesSkin != nullptr && int(i) < ACible.FNomsImagesSkin->size()) {
          const QString nom = ACible.FNomsImagesSkin->at(int(i)).toUpper();
          // Names are upper-cased first, so "btn_mask.png" becomes "BTN_MASK.PNG" and is skipped.
          if (nom.contains(QStringLiteral("MASK")) || nom.contains(QStringLiteral("CI_"))) continue;
        }
        // Stops at the first failure; the pictures before it stay changed.
        if (!ARecoloreur.ChangeImage((*ACible.FListe)[i])) return false;
      }
      return true;
    }
    case TCibleRecoloration::ListeBitmapsNommes: {
      if (ACible.FListeNommee == nullptr) return false;
      for (auto& g : *ACible.FListeNommee)
        if (!ARecoloreur.ChangeImage(g.Bitmap)) return false;
      return true;
    }
    case TCibleRecoloration::ListeDeListes: {
      // Nesting goes one level deep: sub-targets run with false, so a list of lists inside a list
      // of lists fails.
      if (!AListesAutorisees) return false;
      bool resultat = true;
      // Appliquer comes first in the expression, so every sub-target is still processed after a
      // failure.
      for (auto& sous : ACible.FListes) resultat = Appliquer(ARecoloreur, sous, false) && resultat;
      return resultat;
    }
    default:
      // An Aucune target gives false.
      return false;
  }
}
