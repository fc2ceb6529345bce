#pragma once
// The application object of the product family's programs: over the graphic application it
// registers the event journals (and declares the product's journal categories), the image cache,
// the dialog-text service and the application information, declares the product's images and
// sets up the hint manager. It also keeps the process-wide country version, whose code is the
// language key of the maker's addresses.
//
// The user-interface toolkit installs the makers of its objects (image cache, dialog-text
// service, hint manager, colour-blind variants, long-operation handler) with
// DefinirOutilsInterfaceOb; without them, objects that draw nothing and only keep what they are
// told stand in, so that a program without a screen runs the same start and stop.

#include "application_graphique.h"
#include "chaines_ressources.h"
#include "exceptions.h"
#include "information_application.h"
#include "options_declarees.h"
#include "services_interface_utilisateur.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>


// --- Country version ---

// The process-wide country-version byte (1 once the application module is registered).
uint8_t VersionPays();
void DefinirVersionPays(uint8_t AValeur);
// The code of a country-version byte, from its low seven bits: "fr", "it", "be", "ch", "ne",
// "al", "en", "ar" for 0 to 7, empty otherwise.
QString CodeVersionPays(uint8_t AValeur);
QString CodeVersionPays();

// --- What the application object asks of the toolkit ---

// A text written over a resource image: the drawing treatment of the letter images.
struct TEcritureSurImage {
  QString ClasseImage;     // the graphic class of the image ("PNG")
  bool Gras = false;       // bold font
  uint32_t Couleur = 0;    // text colour, 0xRRGGBB
  int Taille = 0;          // font size, in points
  QString Police;          // font name
  QString Texte;           // the text written
  QString RessourceBase;   // the resource image written over
};

// What the application declares to the toolkit's image cache: the letter images and their
// drawing, under an identifier of its own (the toolkit's cache has a wider interface).
class IDeclarationImagesCache : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{3C6B1F52-7D0A-4E8B-9A51-2F4C86D07E13}");
  // Declares an image by name; answers the key under which it is kept.
  virtual QString DeclarerImage(const QString& ANom) = 0;
  // Attaches a drawing treatment to the image of a key.
  virtual void AttacherTraitement(const QString& ACle, const TEcritureSurImage& ATraitement) = 0;

 protected:
  ~IDeclarationImagesCache() = default;
};

// Hint classes and control classes known to the hint manager.
enum class TypeClasseBulle : uint8_t { Plateforme, Bulle, ArrondieBlanche };
enum class TypeClasseControle : uint8_t { GrilleChaines };

// The hint manager: the toolkit derives it to draw the hints; this one only keeps its settings.
class THintManager {
 public:
  THintManager() = default;
  THintManager(const THintManager&) = delete;
  THintManager& operator=(const THintManager&) = delete;
  virtual ~THintManager() = default;

  virtual void SetClasseBulleParDefaut(TypeClasseBulle AClasse) { FClasseParDefaut = AClasse; }
  virtual void AssocierClasseBulle(TypeClasseControle AControle, TypeClasseBulle ABulle);
  // Makes the manager's show-hint handler the application's.
  virtual void InstallerSurAffichageBulle() { FInstalle = true; }

  TypeClasseBulle ClasseParDefaut() const { return FClasseParDefaut; }
  // The hint class associated with a control class; the default class when none.
  TypeClasseBulle ClasseBulle(TypeClasseControle AControle) const;
  bool Installe() const { return FInstalle; }

 private:
  TypeClasseBulle FClasseParDefaut = TypeClasseBulle::Plateforme;
  std::vector<std::pair<TypeClasseControle, TypeClasseBulle>> FAssociations;
  bool FInstalle = false;
};

// The toolkit's makers; an empty one keeps the stand-in.
struct TOutilsInterfaceOb {
  std::function<TRef<IDeclarationImagesCache>()> CreerCacheImages;
  std::function<TRef<IMonsieurFiche>()> CreerMonsieurFiche;
  std::function<std::unique_ptr<THintManager>()> CreerGestionnaireBulles;
  // Records that the resource image of that class has a colour-blind variant.
  std::function<void(const QString& AClasseImage, const QString& ANom)> DeclarerVarianteDaltonien;
  // The product's handler of long operations run under a wait indicator.
  TypeExecutionAvecAttente ExecutionAvecAttente;
};
void DefinirOutilsInterfaceOb(TOutilsInterfaceOb AOutils);

// The stand-in image cache: keeps the declared names (the key is the name) and the treatments.
class TGestionCacheImagesSansInterface : public TObjetInterfacable, public IDeclarationImagesCache {
  ORB_INTERFACES(TObjetInterfacable, IDeclarationImagesCache)
 public:
  TGestionCacheImagesSansInterface() : TObjetInterfacable(true) {}
  QString DeclarerImage(const QString& ANom) override;
  void AttacherTraitement(const QString& ACle, const TEcritureSurImage& ATraitement) override;

  const QStringList& Images() const { return FImages; }
  // The treatment attached to a key; nil when none.
  const TEcritureSurImage* Traitement(const QString& ACle) const;

 protected:
  ~TGestionCacheImagesSansInterface() override = default;

 private:
  QStringList FImages;
  std::vector<std::pair<QString, TEcritureSurImage>> FTraitements;
};

// The colour-blind variants declared while no toolkit was installed ("class/name").
const QStringList& VariantesDaltonienDeclarees();

// --- The application object ---

class TApplicationOb : public TApplicationCommuneGraphique {
 public:
  TApplicationOb();
  QString NomClasse() const override { return QStringLiteral("TApplicationOb"); }

  void Initialiser() override;
  void Demarrer() override;
  void Terminer() override;

  virtual void ConfigurerBulles();
  virtual int32_t Reserve() { return 0; }
  // The application information to register; nil here (each program supplies its own).
  virtual TRef<IInformationApplication> CreerInformationApplication() { return {}; }
  // The version text for display, from the application information.
  virtual QString GetTexteVersion();

  TFonctionnaliteOb& Fonctionnalite() { return *FFonctionnalite; }
  // Nil outside the run (before Initialiser and after Terminer).
  THintManager* GestionnaireBulles() const { return FGestionnaireBulles.get(); }

 protected:
  ~TApplicationOb() override;

 private:
  void DeclarerImages();

  std::unique_ptr<THintManager> FGestionnaireBulles;
  std::unique_ptr<TFonctionnaliteOb> FFonctionnalite;
};

// The global application object as a TApplicationOb; raises EInvalidCast when it is of another
// class (and the error of TInstanceApplicationVelmora when none is declared).
TApplicationOb* ApplicationOb();
TFonctionnaliteOb& FonctionnaliteOb();

// The colour-blind PNG images and the letter images of the product.
const QStringList& ImagesVarianteDaltonien();
struct TypeImageLettre {
  const char* Nom;
  const char* Base;
  const TypeChaineRessource* Lettre;
  int Taille;
  uint32_t Couleur;
};
const std::vector<TypeImageLettre>& ImagesLettres();

// Declares the resource strings of the product application (module registration).
void DeclarerChainesApplicationOb();

