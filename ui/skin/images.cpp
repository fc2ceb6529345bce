/*
 * Loads pictures from the Qt resources by graphic class and name. Bitmaps and JPEG images are
 * converted to opaque RGB32, icons and PNG images to ARGB32, and a declared colour-blind variant
 * is swapped in while that mode is on. Keys of the form "<class name>-#<name>" link the variant
 * set, the cache and its processings. The image cache searches an insertion-ordered list, makes a
 * missing picture through a registered processing or else by loading it, and returns either its
 * own pointer or a copy the caller owns.
 */
#include "images.h"

#include "dictionnaire_extensions.h"

#include <QFontMetrics>
#include <QPainter>
#include <QSet>

namespace {

// A function-local static, created on first use, holding keys built by ImagesCle.
QSet<QString>& ImagesVariantes() {
  static QSet<QString> variantes;
  return variantes;
}
bool ImagesModeDaltonien = false;

// For example, TBitmap and "Corbeille" give "TBitmap-#Corbeille".
QString ImagesCle(TClasseGraphique AClasse, const QString& ANom) {
  return QStringLiteral("%1-#%2").arg(NomClasseGraphique(AClasse), ANom);
}

// A class outside the switch gives an empty path, which loads as a null image and so ends as the 2
// x 2 picture.
QString ImagesChemin(TClasseGraphique AClasse, const QString& ANom) {
  switch (AClasse) {
    case TClasseGraphique::TBitmap: return QStringLiteral(":/img/bmp/%1.bmp").arg(ANom);
    case TClasseGraphique::TIcon: return QStringLiteral(":/img/ico/%1.ico").arg(ANom);
    case TClasseGraphique::TVmPngImage: return QStringLiteral(":/img/png/%1.png").arg(ANom);
    case TClasseGraphique::TJPEGImage: return QStringLiteral(":/img/jpeg/%1.jpg").arg(ANom);
  }
  return {};
}

// Only PNG gets its subclass; other classes are a plain TGraphique tagged with the class.
std::unique_ptr<TGraphique> ImagesNouveau(TClasseGraphique AClasse) {
  if (AClasse == TClasseGraphique::TVmPngImage) return std::make_unique<TVmPngImage>();
  return std::make_unique<TGraphique>(AClasse);
}

}  // namespace

QString NomClasseGraphique(TClasseGraphique AClasse) {
  switch (AClasse) {
    case TClasseGraphique::TBitmap: return QStringLiteral("TBitmap");
    case TClasseGraphique::TIcon: return QStringLiteral("TIcon");
    case TClasseGraphique::TVmPngImage: return QStringLiteral("TVmPngImage");
    case TClasseGraphique::TJPEGImage: return QStringLiteral("TJPEGImage");
  }
  return {};
}

// Classe is not copied, so the target keeps its own class.
void TGraphique::Assign(const TGraphique& ASource) {
  Image = ASource.Image;
  Transparent = ASource.Transparent;
  TransparentColor = ASource.TransparentColor;
}

// RGB32 has no alpha, so the PNG's alpha is blended into the fill colour: fully transparent pixels
// become exactly the key colour.
void TVmPngImage::InitTransparentBitmap(TGraphique& ABitmap, TColor ATransparentColor) const {
  QImage fond(Image.size(), QImage::Format_RGB32);
  fond.fill(VersQColor(ATransparentColor));
  {
    QPainter p(&fond);
    // The painter's scope ends before the image is taken, so drawing is finished.
    p.drawImage(0, 0, Image);
  }
  ABitmap.Image = fond;
  ABitmap.Transparent = true;
  ABitmap.TransparentColor = ATransparentColor;
}

std::unique_ptr<TGraphique> ChargerGraphiqueRessource(TClasseGraphique AClasse, const QString& ANomRessource) {
  QString nom = ANomRessource;
  // The variant check uses the original name, and only the loaded path gets the suffix; a declared
  // but missing variant gives 2 x 2, with no fallback to the plain picture.
  if (ImagesModeDaltonien && EstVarianteDaltonienDeclaree(AClasse, ANomRessource))
    nom += QStringLiteral("Daltonien");
  auto graphique = ImagesNouveau(AClasse);
  QImage image(ImagesChemin(AClasse, nom));
  if (image.isNull()) {
    // A missing picture is a small empty one, never an error.
    graphique->Image = QImage(2, 2, AClasse == TClasseGraphique::TBitmap ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    // Zero pixels: black in RGB32, fully transparent in ARGB32.
    graphique->Image.fill(0);
    return graphique;
  }
  if (AClasse == TClasseGraphique::TBitmap || AClasse == TClasseGraphique::TJPEGImage)
    graphique->Image = image.convertToFormat(QImage::Format_RGB32);
  else
    graphique->Image = image.convertToFormat(QImage::Format_ARGB32);
  return graphique;
}

void DeclarerVarianteDaltonien(TClasseGraphique AClasse, const QString& ANomRessource) {
  ImagesVariantes().insert(ImagesCle(AClasse, ANomRessource));
}
bool EstVarianteDaltonienDeclaree(TClasseGraphique AClasse, const QString& ANomRessource) {
  return EstVarianteDaltonienDeclaree(ImagesCle(AClasse, ANomRessource));
}
bool EstVarianteDaltonienDeclaree(const QString& ACle) { return ImagesVariantes().contains(ACle); }
void DefinirModeDaltonien(bool AActif) { ImagesModeDaltonien = AActif; }
bool ModeDaltonien() { return ImagesModeDaltonien; }
void OublierVariantesDaltonien() { ImagesVariantes().clear(); }

void EcrireTexteSurImage(TGraphique& AGraphique, const QString& ATexte, const QString& AFontName,
                         QFont::Weight AFontStyle, TColor AFontColor, int AFontSize, bool AItalique) {
  QImage cible;
  // Only bitmaps keep their pixels as they are; other classes lose their alpha over magenta, and
  // only a PNG is then flagged transparent.
  if (AGraphique.Classe == TClasseGraphique::TBitmap) {
    cible = AGraphique.Image.convertToFormat(QImage::Format_RGB32);
  } else {
    cible = QImage(AGraphique.Image.size(), QImage::Format_RGB32);
    cible.fill(VersQColor(clFuchsia));
    QPainter p(&cible);
    p.drawImage(0, 0, AGraphique.Image);
  }
  {
    QPainter p(&cible);
    QFont police(AFontName);
    police.setPointSize(AFontSize);
    police.setWeight(AFontStyle);
    police.setItalic(AItalique);
    p.setFont(police);
    p.setPen(VersQColor(AFontColor));
    p.setBrush(Qt::NoBrush);
    const QFontMetrics m(police);
    // Centres by integer halves: a 32-pixel-wide image with 20-pixel text gives x = 6; text wider
    // than the image gives a negative x.
    const int x = (cible.width() - m.horizontalAdvance(ATexte)) / 2;
    const int y = (cible.height() - m.height()) / 2;
    p.drawText(QRect(x, y, m.horizontalAdvance(ATexte), m.height()), Qt::AlignLeft | Qt::AlignTop, ATexte);
  }
  AGraphique.Image = cible;
  if (AGraphique.Classe == TClasseGraphique::TVmPngImage) {
    AGraphique.Transparent = true;
    AGraphique.TransparentColor = clFuchsia;
  }
}

TTraitementImageEcriture::TTraitementImageEcriture(TClasseGraphique AClassGraphic, const QString& ANomRessource,
                                                   const QString& ATexte, const QString& AFontName, int AFontSize,
                                                   TColor AFontColor, QFont::Weight AFontStyle)
    : FClassGraphic(AClassGraphic), FNomRessource(ANomRessource), FTexte(ATexte), FFontName(AFontName),
      FFontSize(AFontSize), FFontColor(AFontColor), FFontStyle(AFontStyle) {}

std::unique_ptr<TGraphique> TTraitementImageEcriture::Traitement() {
  auto graphique = ChargerGraphiqueRessource(FClassGraphic, FNomRessource);
  if (graphique) EcrireTexteSurImage(*graphique, FTexte, FFontName, FFontStyle, FFontColor, FFontSize);
  return graphique;
}

// ----------------------------------------------------------------------------------------------

TGestionCacheImages::TGestionCacheImages() : TObjetInterfacable(true) {
  // The listener gets a back pointer to this cache and is registered for language changes.
  FNotifiable = TRef<INotifiableChangementDeLangue>(Creer<TNotifiableGestionCacheImages>(this));
  TChangementDeLangue::EnregistrerNotifiable(FNotifiable.get());
}

TGestionCacheImages::~TGestionCacheImages() {
  TChangementDeLangue::DesenregistrerNotifiable(FNotifiable.get());
  // After unregistering, the back pointer is cleared, so a later notification to the listener
  // empties nothing.
  static_cast<TNotifiableGestionCacheImages*>(FNotifiable.get())->Detacher();
}

void TGestionCacheImages::CalculerCle(const QString& ANomRessource, const TClasseGraphique* AClasse, QString& ACle) {
  // A null class means TVmPngImage, as in GetImageCache.
  ACle = ImagesCle(AClasse ? *AClasse : TClasseGraphique::TVmPngImage, ANomRessource);
}

TGraphique* TGestionCacheImages::GetImage(TClasseGraphique AClasse, const QString& ANomRessource, bool ACopie) {
  QString cle;
  CalculerCle(ANomRessource, &AClasse, cle);
  TGraphique* graphique = nullptr;
  // Linear search by key; the first entry found wins.
  for (const auto& [k, g] : FCache)
    if (k == cle) {
      graphique = g.get();
      break;
    }
  if (graphique == nullptr) {
    std::unique_ptr<TGraphique> nouveau;
    // Processings are found by the same key, so AjouterTraitement needs a key built as CalculerCle
    // builds it.
    const auto traitement = FTraitements.find(cle);
    if (traitement != FTraitements.end())
      nouveau = traitement->second->Traitement();
    else
      nouveau = ChargerGraphiqueRessource(AClasse, ANomRessource);
    // A processing that gives nullptr caches nothing, so the next call tries again.
    if (!nouveau) return nullptr;
    graphique = nouveau.get();
    // The cache is keyed by the requested name, not the variant loaded, so after a mode change
    // OublierImagesDaltonien is needed to reload.
    FCache.emplace_back(cle, std::move(nouveau));
  }
  if (!ACopie) return graphique;
  auto copie = ImagesNouveau(AClasse);
  copie->Assign(*graphique);
  // The copy is a fresh graphic of the requested class; the cached one stays owned here.
  return copie.release();
}

void TGestionCacheImages::AjouterTraitement(const QString& ACle, std::unique_ptr<TTraitementImage> ATraitement) {
  if (ATraitement) FTraitements[ACle] = std::move(ATraitement);
}

void TGestionCacheImages::OublierImagesDaltonien() {
  // Walks backwards, so erasing never shifts an entry not yet visited.
  for (auto i = FCache.size(); i-- > 0;)
    if (EstVarianteDaltonienDeclaree(FCache[i].first)) FCache.erase(FCache.begin() + std::ptrdiff_t(i));
}

void TGestionCacheImages::Vider() { FCache.clear(); }

bool TNotifiableGestionCacheImages::AccepterModule(TypeHandleModule) {
  // Always accepts the module, emptying the cache first.
  if (FCache) FCache->Vider();
  return true;
}
void TNotifiableGestionCacheImages::ModuleChange(TypeHandleModule) {
  if (FCache) FCache->Vider();
}

TRef<IGestionCacheImages> GetGestionCacheImages() { return GetService<IGestionCacheImages>(); }

TGraphique* GetImageCache(const QString& ANomRessource, const TClasseGraphique* AClasse, bool ACopie) {
  const TRef<IGestionCacheImages> cache = GetGestionCacheImages();
  // With no registered cache this raises instead of returning nullptr.
  if (!cache) throw EIntfCastError(LireChaine(SIntfCastError));
  return cache->GetImage(AClasse ? *AClasse : TClasseGraphique::TVmPngImage, ANomRessource, ACopie);
}
