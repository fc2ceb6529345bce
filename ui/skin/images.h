#pragma once
// Pictures of the toolkit and of the screens, loaded from the program's Qt resources by name and
// graphic class: bitmaps (":/img/bmp/<name>.bmp"), icons (":/img/ico/<name>.ico"), PNG images
// (":/img/png/<name>.png") and JPEG images (":/img/jpeg/<name>.jpg"). A missing picture is a 2 x 2
// picture, never an error. The image cache service keeps loaded pictures by class and name and can
// produce a picture by a registered processing instead of loading it.

#include "changement_de_langue.h"
#include "chaines_ressources.h"
#include "couleurs.h"
#include "interface.h"
#include "objet_interfacable.h"

#include <QFont>
#include <QImage>
#include <QString>

#include <map>
#include <memory>
#include <vector>

// The graphic classes; their names make the cache keys.
enum class TClasseGraphique { TBitmap, TIcon, TVmPngImage, TJPEGImage };
QString NomClasseGraphique(TClasseGraphique AClasse);

// A picture of one graphic class. Transparency is a colour key (magenta for the toolkit's
// pictures), not an alpha channel.
class TGraphique {
 public:
  explicit TGraphique(TClasseGraphique AClasse) : Classe(AClasse) {}
  virtual ~TGraphique() = default;
  TGraphique(const TGraphique&) = default;
  TGraphique& operator=(const TGraphique&) = default;
  int Width() const { return Image.width(); }
  int Height() const { return Image.height(); }
  // Takes the picture of another graphic (whatever its class).
  void Assign(const TGraphique& ASource);

  TClasseGraphique Classe;
  QImage Image;
  bool Transparent = false;
  TColor TransparentColor = clFuchsia;
};

// The toolkit's PNG image.
class TVmPngImage : public TGraphique {
 public:
  TVmPngImage() : TGraphique(TClasseGraphique::TVmPngImage) {}
  // The bitmap takes the PNG's size, is filled with the colour, receives the PNG drawn over it and
  // becomes transparent with that colour.
  void InitTransparentBitmap(TGraphique& ABitmap, TColor ATransparentColor) const;
};

// Loads a picture resource; the caller owns the result. Missing or unreadable: 2 x 2.
std::unique_ptr<TGraphique> ChargerGraphiqueRessource(TClasseGraphique AClasse, const QString& ANomRessource);

// Colour-blind variants: a picture that has one is loaded under its name + "Daltonien" while the
// colour-blind mode is on (off at start).
void DeclarerVarianteDaltonien(TClasseGraphique AClasse, const QString& ANomRessource);
bool EstVarianteDaltonienDeclaree(TClasseGraphique AClasse, const QString& ANomRessource);
bool EstVarianteDaltonienDeclaree(const QString& ACle);
void DefinirModeDaltonien(bool AActif);
bool ModeDaltonien();
// Forgets the declared variants (unit end).
void OublierVariantesDaltonien();

// Writes a text in the middle of a picture; a picture other than a bitmap is first drawn on a
// magenta bitmap of its size (a PNG then keeps magenta as its transparent colour).
void EcrireTexteSurImage(TGraphique& AGraphique, const QString& ATexte, const QString& AFontName,
                         QFont::Weight AFontStyle, TColor AFontColor, int AFontSize, bool AItalique = false);

// Produces a picture instead of loading it.
class TTraitementImage {
 public:
  virtual ~TTraitementImage() = default;
  virtual std::unique_ptr<TGraphique> Traitement() { return nullptr; }
};

// Loads a resource and writes a text on it.
class TTraitementImageEcriture : public TTraitementImage {
 public:
  TTraitementImageEcriture(TClasseGraphique AClassGraphic, const QString& ANomRessource, const QString& ATexte,
                           const QString& AFontName, int AFontSize, TColor AFontColor, QFont::Weight AFontStyle);
  std::unique_ptr<TGraphique> Traitement() override;

 private:
  TClasseGraphique FClassGraphic;
  QString FNomRessource;
  QString FTexte;
  QString FFontName;
  int FFontSize;
  TColor FFontColor;
  QFont::Weight FFontStyle;
};

class IGestionCacheImages : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{61D38BE1-8361-4210-A72C-F5B20F6DD396}");
  // The picture of a class and name, loaded (or produced) once and kept. Without copy the cache
  // keeps owning it; with copy the answer is a new graphic that the caller owns.
  virtual TGraphique* GetImage(TClasseGraphique AClasse, const QString& ANomRessource, bool ACopie) = 0;
  // Registers a processing under a key; the cache owns it (a key already used is replaced).
  virtual void AjouterTraitement(const QString& ACle, std::unique_ptr<TTraitementImage> ATraitement) = 0;
  virtual void CalculerCle(const QString& ANomRessource, const TClasseGraphique* AClasse, QString& ACle) = 0;
  // Frees every cached picture that has a declared colour-blind variant.
  virtual void OublierImagesDaltonien() = 0;

 protected:
  ~IGestionCacheImages() = default;
};

class TNotifiableGestionCacheImages;

class TGestionCacheImages : public TObjetInterfacable, public IGestionCacheImages {
  ORB_INTERFACES(TObjetInterfacable, IGestionCacheImages)
 public:
  TGestionCacheImages();
  TGraphique* GetImage(TClasseGraphique AClasse, const QString& ANomRessource, bool ACopie) override;
  void AjouterTraitement(const QString& ACle, std::unique_ptr<TTraitementImage> ATraitement) override;
  void CalculerCle(const QString& ANomRessource, const TClasseGraphique* AClasse, QString& ACle) override;
  void OublierImagesDaltonien() override;
  // Frees every cached picture (a change of language).
  void Vider();
  int NombreImages() const { return int(FCache.size()); }

 protected:
  ~TGestionCacheImages() override;

 private:
  // Key -> picture, in insertion order.
  std::vector<std::pair<QString, std::unique_ptr<TGraphique>>> FCache;
  std::map<QString, std::unique_ptr<TTraitementImage>> FTraitements;
  TRef<INotifiableChangementDeLangue> FNotifiable;
};

// The cache's listener of language changes: both operations empty the cache.
class TNotifiableGestionCacheImages : public TObjetInterfacable, public INotifiableChangementDeLangue {
  ORB_INTERFACES(TObjetInterfacable, INotifiableChangementDeLangue)
 public:
  explicit TNotifiableGestionCacheImages(TGestionCacheImages* ACache) : TObjetInterfacable(true), FCache(ACache) {}
  bool AccepterModule(TypeHandleModule AModule) override;
  void ModuleChange(TypeHandleModule AModule) override;
  void Detacher() { FCache = nullptr; }

 protected:
  ~TNotifiableGestionCacheImages() override = default;

 private:
  TGestionCacheImages* FCache;
};

// The registered cache, or nil.
TRef<IGestionCacheImages> GetGestionCacheImages();
// A picture through the registered cache (which must be registered); nil class: TVmPngImage.
TGraphique* GetImageCache(const QString& ANomRessource, const TClasseGraphique* AClasse, bool ACopie);
