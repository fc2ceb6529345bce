#pragma once
// TVmbsSkinData: the skin data of the toolkit. It holds the skin pictures read from the skin file
// (our own Qt resource bundle) with their file names, the named glyph bitmaps, a current colour
// set, master copies of the pictures and glyphs in the set they were first given, and seven fonts.
// Every change of colour set restores the masters and recolours them, so recolourings never
// accumulate.

#include "couleurs.h"
#include "jeux_couleurs.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// A font with its colour (nullopt: the default text colour of the palette).
struct TPolice {
  QFont Font;
  std::optional<TColor> Couleur;
};

// A named bitmap (glyph); transparency is the magenta key.
struct TBitmapNomme {
  QString Nom;
  QImage Bitmap;
};

// What Recolorer and RemplacerCouleur work on: one bitmap, a list of bitmaps (with the file names of
// the skin pictures when it is the skin's own list), a list of named bitmaps, or a list of such
// targets handled in turn.
struct TCibleRecoloration {
  enum TypeGenre { Aucune, Bitmap, ListeBitmaps, ListeBitmapsNommes, ListeDeListes };
  TypeGenre Genre = Aucune;
  QImage* FBitmap = nullptr;
  std::vector<QImage>* FListe = nullptr;
  const QStringList* FNomsImagesSkin = nullptr;
  std::vector<TBitmapNomme>* FListeNommee = nullptr;
  std::vector<TCibleRecoloration> FListes;

  static TCibleRecoloration DeBitmap(QImage& ABitmap);
  static TCibleRecoloration DeListe(std::vector<QImage>& AListe, const QStringList* ANomsImagesSkin = nullptr);
  static TCibleRecoloration DeListeNommee(std::vector<TBitmapNomme>& AListe);
  static TCibleRecoloration DeListes(std::vector<TCibleRecoloration> AListes);
};

class TVmbsSkinData {
 public:
  TVmbsSkinData();
  virtual ~TVmbsSkinData();
  TVmbsSkinData(const TVmbsSkinData&) = delete;
  TVmbsSkinData& operator=(const TVmbsSkinData&) = delete;

  // Reads the skin pictures of a skin file (a Qt resource bundle whose pictures lie under
  // "/skin/"); false, and nothing changed, when the file cannot be read or its structure is not
  // whole (verification_skin.h). A picture that does not decode is left out.
  bool ChargerFichierSkin(const QString& AFichier);
  // The same from the file's bytes.
  bool ChargerOctetsSkin(const QByteArray& AOctets);

  const TJeuxCouleurs& SkinJeuxCouleurs() const { return FJeuxCouleurs; }
  void SetSkinJeuxCouleurs(const TJeuxCouleurs& AJeuxCouleurs);
  const TJeuxCouleurs& JeuxCouleursMaitre() const { return FJeuxCouleursMaitre; }

  // The font of a slot; a missing slot gets a new font ("Arial" 8) there.
  TPolice* GetPolice(int ASlot);
  // Inserts a font at a slot (after the last one when beyond); nothing for nullopt.
  void AjouterPolice(const std::optional<TPolice>& APolice, int ASlot);
  int NombrePolices() const { return int(FPolices.size()); }

  void AjouterGlyphe(const QImage& ABitmap, const QString& ANom, bool ARecolorer,
                     const TJeuxCouleurs* AJeuSource = nullptr);
  // The first glyph of that name (case ignored); nil when none.
  QImage* GetGlyphe(const QString& ANom);
  void RechargerGlyphes();
  bool Recolorer(TCibleRecoloration& ACible, const TJeuxCouleurs& ASource, const TJeuxCouleurs* ADestination,
                 bool ASeulementCouleursDuJeu);
  bool RemplacerCouleur(TCibleRecoloration& ACible, TColor ASource, TColor ADestination,
                        bool ASeulementCouleursDuJeu);

  // The skin pictures and their file names (same order), the glyphs and the masters.
  std::vector<QImage>& ImagesSkin() { return FImagesSkin; }
  QStringList& NomsImagesSkin() { return FNomsImagesSkin; }
  std::vector<TBitmapNomme>& Glyphes() { return FGlyphes; }
  const std::vector<QImage>& MaitresImagesSkin() const { return FMaitresImagesSkin; }
  const std::optional<std::vector<TBitmapNomme>>& MaitresGlyphes() const { return FMaitresGlyphes; }

  bool EnableSkinEffects = true;

 private:
  // Runs the pass of one recolourer over a target; false at the first picture that fails.
  bool Appliquer(TBitmapChangeColor& ARecoloreur, TCibleRecoloration& ACible, bool AListesAutorisees);

  TJeuxCouleurs FJeuxCouleurs;
  TJeuxCouleurs FJeuxCouleursMaitre;
  std::vector<QImage> FImagesSkin;
  QStringList FNomsImagesSkin;
  std::vector<QImage> FMaitresImagesSkin;
  std::vector<TBitmapNomme> FGlyphes;
  std::optional<std::vector<TBitmapNomme>> FMaitresGlyphes;
  std::vector<TPolice> FPolices;
};
