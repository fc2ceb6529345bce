/*
 * Holds the country-version setting and its code, the screenless tooltip manager and image cache,
 * and the product's image tables, and implements TApplicationOb on top of
 * TApplicationCommuneGraphique. Toolkit hooks arrive in GOutils through DefinirOutilsInterfaceOb.
 * Initialiser uses each hook when set and a fallback otherwise, then registers the image cache,
 * the dialog-text service and the application information in the locator. Demarrer declares
 * journal categories, loads the declared options, declares the images into the registered cache
 * and configures the tooltips. Terminer removes those entries at count 1, before the inherited
 * termination.
 */
#include "application_ob.h"

#include "dictionnaire_extensions.h"
#include "journal_application.h"
#include "options_declarees.h"
#include "services_partages.h"

#include <algorithm>

// --- Country version ---

namespace {
// Read when a TApplicationOb is constructed; DefinirVersionPays must come before that to affect
// its feature set.
uint8_t GVersionPays = 1;
}  // namespace

uint8_t VersionPays() { return GVersionPays; }
void DefinirVersionPays(uint8_t AValeur) { GVersionPays = AValeur; }

QString CodeVersionPays(uint8_t AValeur) {
  static const char* const codes[] = {"fr", "it", "be", "ch", "ne", "al", "en", "ar"};
  // Only the low 7 bits index the codes: 0x81 gives 1, "it", and values 8 to 127 give an empty
  // string.
  const uint8_t valeur = AValeur & 0x7F;
  return valeur < 8 ? QString::fromLatin1(codes[valeur]) : QString();
}

QString CodeVersionPays() { return CodeVersionPays(GVersionPays); }

// --- The stand-ins of the toolkit ---

void THintManager::AssocierClasseBulle(TypeClasseControle AControle, TypeClasseBulle ABulle) {
  // One entry per control class: a second association replaces the first.
  for (auto& association : FAssociations)
    if (association.first == AControle) {
      association.second = ABulle;
      return;
    }
  FAssociations.emplace_back(AControle, ABulle);
}

TypeClasseBulle THintManager::ClasseBulle(TypeClasseControle AControle) const {
  for (const auto& association : FAssociations)
    if (association.first == AControle) return association.second;
  // Control classes without an association get FClasseParDefaut.
  return FClasseParDefaut;
}

QString TGestionCacheImagesSansInterface::DeclarerImage(const QString& ANom) {
  // The name itself is the key; declaring a name twice keeps one entry.
  if (!FImages.contains(ANom)) FImages << ANom;
  return ANom;
}

void TGestionCacheImagesSansInterface::AttacherTraitement(const QString& ACle,
                                                          const TEcritureSurImage& ATraitement) {
  // Same replace-or-append rule as AssocierClasseBulle, keyed by the image key.
  for (auto& traitement : FTraitements)
    if (traitement.first == ACle) {
      traitement.second = ATraitement;
      return;
    }
  FTraitements.emplace_back(ACle, ATraitement);
}

const TEcritureSurImage* TGestionCacheImagesSansInterface::Traitement(const QString& ACle) const {
  for (const auto& traitement : FTraitements)
    if (traitement.first == ACle) return &traitement.second;
  // nullptr when no treatment was attached under ACle.
  return nullptr;
}

namespace {

// Hooks installed by DefinirOutilsInterfaceOb; an empty member makes the code use its fallback.
TOutilsInterfaceOb GOutils;
// "class/name" entries, recorded only when no toolkit hook handles colour-blind variants.
QStringList GVariantesDaltonien;

// The stand-in dialog-text service.
class TMonsieurFicheSansInterface : public TObjetInterfacable, public IMonsieurFiche {
  ORB_INTERFACES(TObjetInterfacable, IMonsieurFiche)
 public:
  TMonsieurFicheSansInterface() : TObjetInterfacable(true) {}
  // Every query answers 0, and every title comes back empty.
  int32_t AfficherFiche(const QString&) override { return 0; }
  void GetTitreFiche(const QString&, QString& ATitre) override { ATitre.clear(); }
  int32_t AfficherFiche2(const QString&) override { return 0; }
  void GetTitreFiche2(const QString&, QString& ATitre) override { ATitre.clear(); }

 protected:
  ~TMonsieurFicheSansInterface() override = default;
};

void DeclarerVarianteDaltonien(const QString& AClasseImage, const QString& ANom) {
  // When the toolkit hook is set, it receives the declaration and nothing is recorded here.
  if (GOutils.DeclarerVarianteDaltonien) {
    GOutils.DeclarerVarianteDaltonien(AClasseImage, ANom);
    return;
  }
  // For example, PNG and VerrouVert give "PNG/VerrouVert", stored once.
  const QString entree = AClasseImage + QLatin1Char('/') + ANom;
  if (!GVariantesDaltonien.contains(entree)) GVariantesDaltonien << entree;
}

const QString ClasseImagePNG = QStringLiteral("PNG");

}  // namespace

void DefinirOutilsInterfaceOb(TOutilsInterfaceOb AOutils) { GOutils = std::move(AOutils); }

// Lists only the declarations made without a toolkit hook.
const QStringList& VariantesDaltonienDeclarees() { return GVariantesDaltonien; }

// --- The product's images ---

#define ORB_LETTRE(Nom, Lettre) \
  ORB_CHAINE_RESSOURCE(ApplicationOb_RS_ImageLettre##Nom, "ApplicationOb", "ApplicationOb_RS_ImageLettre" #Nom, Lettre)
namespace {
// Each image gets its own resource key, ApplicationOb_RS_ImageLettre plus the name, with its
// default letter; images sharing a letter still keep separate keys.
ORB_LETTRE(CoursCumulable, "C");
ORB_LETTRE(CoursFixe, "F");
ORB_LETTRE(CoursMobile, "M");
ORB_LETTRE(CoursVariable, "V");
ORB_LETTRE(JoursFeries, "F");
ORB_LETTRE(PauseDejeuner, "D");
ORB_LETTRE(Pauses, "P");
ORB_LETTRE(IncompatibiliteMatiere, "M");
ORB_LETTRE(Intercours, "I");
ORB_LETTRE(IncompatibiliteSite, "S");
ORB_LETTRE(MaximumHoraireRessourceJour, "J");
ORB_LETTRE(MaximumHoraireMatiereJour, "J");
ORB_LETTRE(MaximumHoraireRessourceHebdo, "H");
ORB_LETTRE(MaximumHoraireMatiereHebdo, "H");
ORB_LETTRE(MaximumJoursParAn, "A");
ORB_LETTRE(MaximumJoursParSemaine, "H");
ORB_LETTRE(MaximumDemiJourParSemaine, "H");
ORB_LETTRE(GroupeSalle, "G");
ORB_LETTRE(CoursCumulable12Encadrer, "C");
ORB_LETTRE(CoursFixe12Encadrer, "F");
ORB_LETTRE(CoursMobile12Encadrer, "M");
ORB_LETTRE(CoursVariable12Encadrer, "V");
ORB_LETTRE(MotifAbsenceJustifie, "J");
ORB_LETTRE(MotifAbsenceInjustifie, "I");
// Letter colours used in ImagesLettres.
constexpr uint32_t Noir = 0x000000, Blanc = 0xFFFFFF, Rouge = 0xFF0000;
}  // namespace
#undef ORB_LETTRE

const QStringList& ImagesVarianteDaltonien() {
  // The names DeclarerImages passes to DeclarerVarianteDaltonien under the PNG class.
  static const QStringList images = {
      "AbsProfMotifAdministratif", "AbsProfMotifPersonnel", "CoursExportNQCours", "CoursExportNQCours&Service",
      "CoursExportNQCours&ServiceRouge", "CoursExportNQCoursRouge", "CoursExportSTSExportable",
      "CoursExportSTSNonExportable", "CoursPerso", "CoursPersoFils", "CoursPersoFilsMalPrecise",
      "CoursPersoMalPrecise", "DiagFicheCoursDemiIndispo", "DiagFicheCoursDemiIndispoOptionnelle",
      "DiagFicheCoursDemiVoeu", "DiagFicheCoursIndispo", "DiagFicheCoursIndispoOptionnelle", "DiagFicheCoursVoeu",
      "EtatEnEchec", "i+Rouge", "i+Vert", "PinceauBleu", "PinceauBleuClair", "PinceauMagenta", "PinceauOrange",
      "PinceauRouge", "PinceauVert", "PinceauViolet", "RencontrePasDeRencontre", "RencontrePrioritaire",
      "RencontreSouhaitee", "VerrouRouge", "VerrouRougeBarre", "VerrouRougePetit", "VerrouVert"};
  return images;
}

const std::vector<TypeImageLettre>& ImagesLettres() {
  // Each entry gives the image name, base image, letter resource, font size and letter colour;
  // CoursFixe, for example, draws "F" at size 9 in white on CarreOrange16.
  static const std::vector<TypeImageLettre> lettres = {
      {"CoursCumulable", "CarreBlanc16", &ApplicationOb_RS_ImageLettreCoursCumulable, 9, Noir},
      {"CoursFixe", "CarreOrange16", &ApplicationOb_RS_ImageLettreCoursFixe, 9, Blanc},
      {"CoursMobile", "CarreBlanc16", &ApplicationOb_RS_ImageLettreCoursMobile, 9, Noir},
      {"CoursVariable", "CarreMarron16", &ApplicationOb_RS_ImageLettreCoursVariable, 9, Blanc},
      {"JoursFeries", "DiagFicheCoursBlanc", &ApplicationOb_RS_ImageLettreJoursFeries, 7, Rouge},
      {"PauseDejeuner", "DiagFicheCoursMarron", &ApplicationOb_RS_ImageLettrePauseDejeuner, 7, Blanc},
      {"Pauses", "DiagFicheCoursMarron", &ApplicationOb_RS_ImageLettrePauses, 7, Blanc},
      {"IncompatibiliteMatiere", "DiagFicheCoursBleuClair", &ApplicationOb_RS_ImageLettreIncompatibiliteMatiere, 7, Noir},
      {"Intercours", "DiagFicheCoursMarron", &ApplicationOb_RS_ImageLettreIntercours, 7, Blanc},
      {"IncompatibiliteSite", "DiagFicheCoursRose", &ApplicationOb_RS_ImageLettreIncompatibiliteSite, 7, Blanc},
      {"MaximumHoraireRessourceJour", "DiagFicheCoursJaune", &ApplicationOb_RS_ImageLettreMaximumHoraireRessourceJour, 7,
       Noir},
      {"MaximumHoraireMatiereJour", "DiagFicheCoursBleuClair", &ApplicationOb_RS_ImageLettreMaximumHoraireMatiereJour, 7,
       Noir},
      {"MaximumHoraireRessourceHebdo", "DiagFicheCoursJaune", &ApplicationOb_RS_ImageLettreMaximumHoraireRessourceHebdo,
       7, Noir},
      {"MaximumHoraireMatiereHebdo", "DiagFicheCoursBleuClair", &ApplicationOb_RS_ImageLettreMaximumHoraireMatiereHebdo,
       7, Noir},
      {"MaximumJoursParAn", "DiagFicheCoursMauve", &ApplicationOb_RS_ImageLettreMaximumJoursParAn, 7, Noir},
      {"MaximumJoursParSemaine", "DiagFicheCoursMauve", &ApplicationOb_RS_ImageLettreMaximumJoursParSemaine, 7, Noir},
      {"MaximumDemiJourParSemaine", "DiagFicheCoursMauveDemi", &ApplicationOb_RS_ImageLettreMaximumDemiJourParSemaine, 7,
       Noir},
      {"GroupeSalle", "DiagFicheCoursBlanc", &ApplicationOb_RS_ImageLettreGroupeSalle, 9, Noir},
      {"CoursCumulable12Encadrer", "CarreBlanc12", &ApplicationOb_RS_ImageLettreCoursCumulable12Encadrer, 8, Noir},
      {"CoursFixe12Encadrer", "CarreOrange12", &ApplicationOb_RS_ImageLettreCoursFixe12Encadrer, 8, Blanc},
      {"CoursMobile12Encadrer", "CarreBlanc12", &ApplicationOb_RS_ImageLettreCoursMobile12Encadrer, 8, Noir},
      {"CoursVariable12Encadrer", "CarreMarron12", &ApplicationOb_RS_ImageLettreCoursVariable12Encadrer, 8, Blanc},
      {"MotifAbsenceJustifie", "AbsProfMotifVert", &ApplicationOb_RS_ImageLettreMotifAbsenceJustifie, 7, Blanc},
      {"MotifAbsenceInjustifie", "AbsProfMotifPersonnel", &ApplicationOb_RS_ImageLettreMotifAbsenceInjustifie, 7, Blanc},
  };
  return lettres;
}

void DeclarerChainesApplicationOb() {
  // Every letter resource is declared to the string catalogue first, then the product's journal
  // strings.
  for (const TypeImageLettre& lettre : ImagesLettres()) TCatalogueChaines::Declarer({lettre.Lettre});
  DeclarerChainesJournauxProduit();
}

// --- The application object ---

TApplicationOb::TApplicationOb()
    : FFonctionnalite(std::make_unique<TFonctionnaliteOb>(TypePaysDistribution(VersionPays()))) {
  // The country version is read once, by the initialiser above; a later DefinirVersionPays does
  // not change this object's feature set.
  FFonctionnalite->FGestionDemandeReservation = false;
  FFonctionnalite->FObligationSuiviPublicationHTML = true;
}

TApplicationOb::~TApplicationOb() = default;

void TApplicationOb::Initialiser() {
  // The inherited initialisation comes first, message stack and platform checks included; the rest
  // runs only at count 1.
  TApplicationCommuneGraphique::Initialiser();
  if (CompteurInitialisation() != 1) return;
  if (GOutils.ExecutionAvecAttente) DefinirExecuterAvecAttente(GOutils.ExecutionAvecAttente);
  // A hook that is absent or yields null leaves the built-in THintManager in place.
  FGestionnaireBulles = GOutils.CreerGestionnaireBulles ? GOutils.CreerGestionnaireBulles() : nullptr;
  if (!FGestionnaireBulles) FGestionnaireBulles = std::make_unique<THintManager>();
  // Every random value of the program comes from the system's generator (OctetsAleatoires):
  // there is no generator of its own to seed.
  InscrireJournauxEvenements(DossierJournal());
  // The toolkit's cache when it provides one, else the screenless cache, so exactly one is
  // registered.
  TRef<IDeclarationImagesCache> cache = GOutils.CreerCacheImages ? GOutils.CreerCacheImages() : TRef<IDeclarationImagesCache>();
  if (!cache) cache = TRef<IDeclarationImagesCache>(Creer<TGestionCacheImagesSansInterface>());
  TSingletonDictionnaireExtensions::AjouterExtension(IDeclarationImagesCache::IID, cache);
  TRef<IMonsieurFiche> fiche = GOutils.CreerMonsieurFiche ? GOutils.CreerMonsieurFiche() : TRef<IMonsieurFiche>();
  if (!fiche) fiche = TRef<IMonsieurFiche>(Creer<TMonsieurFicheSansInterface>());
  TSingletonDictionnaireExtensions::AjouterExtension(IMonsieurFiche::IID, fiche);
  // Without application information, neither the locator entry nor the registry initialisation
  // happens, and GetTexteVersion then returns an empty string.
  if (const TRef<IInformationApplication> information = CreerInformationApplication()) {
    TSingletonDictionnaireExtensions::AjouterExtension(IInformationApplication::IID, information);
    InitialiserRegistreApplication(information->GetVersion(), 10);
  }
}

void TApplicationOb::Demarrer() {
  TApplicationCommuneGraphique::Demarrer();
  // Runs after the inherited start, once the commit mode and the message stack exist.
  DeclarerCategoriesJournaux();
  // The developer option sets, from their files: now that the message stack exists, a release
  // build can ask whether to read them (without a screen nobody can, and they are not read), and
  // the journal takes what their loading reports.
  ChargerOptionsDeclarees();
  // Must follow Initialiser, which registered the image cache that DeclarerImages looks up.
  DeclarerImages();
  ConfigurerBulles();
}

void TApplicationOb::DeclarerImages() {
  // Colour-blind variants are declared even when no cache is registered.
  for (const QString& nom : ImagesVarianteDaltonien()) DeclarerVarianteDaltonien(ClasseImagePNG, nom);
  const TRef<IDeclarationImagesCache> cache = GetService<IDeclarationImagesCache>();
  if (!cache) return;
  for (const TypeImageLettre& lettre : ImagesLettres()) {
    TEcritureSurImage traitement;
    traitement.ClasseImage = ClasseImagePNG;
    traitement.Gras = true;
    traitement.Couleur = lettre.Couleur;
    traitement.Taille = lettre.Taille;
    traitement.Police = QStringLiteral("Arial");
    traitement.Texte = LireChaine(*lettre.Lettre);
    traitement.RessourceBase = QString::fromLatin1(lettre.Base);
    // The treatment is attached to the key DeclarerImage returns, not to the name. For CoursFixe
    // that is bold Arial "F", size 9, white, on CarreOrange16.
    cache->AttacherTraitement(cache->DeclarerImage(QString::fromLatin1(lettre.Nom)), traitement);
  }
}

void TApplicationOb::ConfigurerBulles() {
  if (!FGestionnaireBulles) return;
  FGestionnaireBulles->SetClasseBulleParDefaut(TypeClasseBulle::Bulle);
  // String grids get the white rounded bubble; every other control class gets the default Bulle.
  FGestionnaireBulles->AssocierClasseBulle(TypeClasseControle::GrilleChaines, TypeClasseBulle::ArrondieBlanche);
  FGestionnaireBulles->InstallerSurAffichageBulle();
}

void TApplicationOb::Terminer() {
  // Only at count 1, as in Initialiser. The bubble manager is released first, then the locator
  // entries, then the journals, all before the inherited termination.
  if (CompteurInitialisation() == 1) {
    FGestionnaireBulles.reset();
    TSingletonDictionnaireExtensions::SupprimerExtension(IDeclarationImagesCache::IID);
    TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionUtilisateurConnecte::IID);
    TSingletonDictionnaireExtensions::SupprimerExtension(IMonsieurFiche::IID);
    SupprimerJournauxEvenements();
  }
  TApplicationCommuneGraphique::Terminer();
}

QString TApplicationOb::GetTexteVersion() {
  const TRef<IInformationApplication> information = GetInformationApplication();
  return information ? information->GetTexteVersion() : QString();
}

TApplicationOb* ApplicationOb() {
  TApplicationVelmora* application = TInstanceApplicationVelmora::Instance();
  // A null instance and an instance of another class both raise EInvalidCast, so callers never
  // receive null.
  auto* ob = dynamic_cast<TApplicationOb*>(application);
  if (!ob) throw EInvalidCast(LireChaine(SInvalidCast));
  return ob;
}

// Raises like ApplicationOb when the running application is not a TApplicationOb.
TFonctionnaliteOb& FonctionnaliteOb() { return ApplicationOb()->Fonctionnalite(); }
