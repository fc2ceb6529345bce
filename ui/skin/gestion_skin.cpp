/*
 * Builds and serves the application's skin state. The constructor fills and name-sorts the
 * built-in colour sets, then resolves the skin file's path, reporting and clearing it when the
 * file is absent or fails verification. AfterConstruction lets the subclass fill numbered skin
 * data slots through CreerSkinDatas and subscribes to window colour-set changes, which only slot 1
 * follows. Forms and menus are dressed by number through GetSkinData and SkinDataExistante. A
 * separate map holds per-number colour sets, and only SetJeuCouleursNumero fills it.
 */
#include "gestion_skin.h"

#include "verification_skin.h"

#include "chemins.h"
#include "comparaison_textes.h"
#include "dictionnaire_extensions.h"
#include "exceptions.h"
#include "format.h"
#include "images.h"
#include "pile_gestion_message_simple.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// The built-in sets in the order they are added before sorting (declaration positions).
constexpr int GestionSkinOrdreAjout[] = {0, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 5, 18, 1, 19, 20};

// AjouterGlyphesCommuns loads each of these from the bitmap resource of the same name and
// registers it, unrecoloured, under that name.
const char* const GestionSkinGlyphesCommuns[] = {
    "CroixPourFermetureFenetre", "MonsieurFiche",           "OutilsPourBandeauTitre",       "PhotoPourBandeauTitre",
    "ContactPourBandeauTitre",   "PunaisePourBandeauTitre", "AssistantSaisieAppreciation", "PleinEcranPourBandeauTitre"};

}  // namespace

TGestionSkin::TGestionSkin(const QString& ANomFichierSkin, TMulticastEventsManager* AGestionnaireEvenements,
                           const QString& ARepertoire)
    : TObjetInterfacable(true), FNomFichierSkin(ANomFichierSkin), FGestionnaireEvenements(AGestionnaireEvenements) {
  // The sets are sorted by name just after, so numbers used by GetJeuCouleurs and
  // GetNomJeuCouleurs follow name order, not the order of this table.
  for (int position : GestionSkinOrdreAjout) FJeuxCouleurs.push_back(JeuCouleursPredefini(position));
  // stable_sort keeps the table's order among names that compare equal, so the table only decides
  // ties; this sort is case-sensitive while ChercherJeuCouleurs ignores case.
  std::stable_sort(FJeuxCouleurs.begin(), FJeuxCouleurs.end(), [](const TJeuxCouleurs& a, const TJeuxCouleurs& b) {
    return ComparerTexteAvecCasse(a.Nom, b.Nom) < 0;
  });
  VerifierFichierSkin(ARepertoire);
}

void TGestionSkin::AfterConstruction() {
  TObjetInterfacable::AfterConstruction();
  CreerSkinDatas();
  // Without an events manager, slot 1 never follows window colour changes.
  if (FGestionnaireEvenements != nullptr)
    FGestionnaireEvenements->Event<TJeuCouleursFenetreChangeEvent>().Add(this, &TGestionSkin::SurChangementJeuCouleurs);
}

TGestionSkin::~TGestionSkin() {
  // Removes the handler AfterConstruction added, under the same null test, so the events no longer
  // reach a destroyed manager.
  if (FGestionnaireEvenements != nullptr)
    FGestionnaireEvenements->Event<TJeuCouleursFenetreChangeEvent>().Remove(this, &TGestionSkin::SurChangementJeuCouleurs);
}

void TGestionSkin::VerifierFichierSkin(const QString& ARepertoire) {
  // An empty folder means the program's own folder.
  const QString repertoire = ARepertoire.isEmpty() ? RepertoireExecutable() : ARepertoire;
  // QDir::filePath keeps an absolute name unchanged and joins a relative one to the folder.
  FNomFichierSkin = QDir(repertoire).filePath(FNomFichierSkin);
  // A damaged file is no skin file: Qt would follow its offsets out of it.
  if (!QFileInfo(FNomFichierSkin).isFile() || LireFichierSkinVerifie(FNomFichierSkin).isEmpty()) {
    // Reported once, naming the file and the folder it is looked for in (the one to put it in);
    // without a screen the message service journals it and nothing waits.
    const QFileInfo fichier(FNomFichierSkin);
    const QString message = LireChaine(ImplGestionSkin_RS_FichierSkinAbsent) + QStringLiteral("\r\n") +
                            Format(LireChaine(ImplGestionSkin_RS_FichierSkinCherche_SS), fichier.fileName(),
                                   QDir::toNativeSeparators(fichier.absolutePath()));
    AfficherMessageSimple(true, message, QString(), GMS_InformationOk, GMS_BoutonFermer, nullptr, false, false);
    // The empty name marks that no usable file exists; CreerSkinData then skips loading.
    FNomFichierSkin.clear();
  }
}

std::unique_ptr<TVmbsSkinData> TGestionSkin::CreerSkinData() {
  auto skin = std::make_unique<TVmbsSkinData>();
  if (!FNomFichierSkin.isEmpty()) skin->ChargerFichierSkin(FNomFichierSkin);
  skin->EnableSkinEffects = false;
  return skin;
}

void TGestionSkin::RechargerGlyphes() {
  for (auto& s : FSkinDatas)
    if (s) s->RechargerGlyphes();
}

TVmbsSkinData& TGestionSkin::SkinDataExistante(int ANumero) {
  // GetSkinData raises only outside the slots; this also raises for an empty slot, so callers get
  // a reference they need not test.
  TVmbsSkinData* skin = GetSkinData(ANumero);
  if (skin == nullptr) throw EListError(Format(LireChaine(SListIndexError), ANumero));
  return *skin;
}

TVmbsSkinData* TGestionSkin::GetSkinData(int ANumero) {
  // The bound is the slot count, not the filled slots: an in-range empty slot gives nullptr.
  if (ANumero < 0 || ANumero >= int(FSkinDatas.size())) throw EListError(Format(LireChaine(SListIndexError), ANumero));
  return FSkinDatas[std::size_t(ANumero)].get();
}

QWidget* TGestionSkin::CreerFiche(const TClasseFiche& AClasse, QWidget* AOwner, int ANumero) {
  // The form is created before it is skinned, so it already exists when AppliquerSkin raises.
  QWidget* fiche = AClasse(AOwner);
  AppliquerSkin(fiche, ANumero);
  return fiche;
}

void TGestionSkin::CreerFicheApplication(const TClasseFiche& AClasse, QWidget*& AReference) {
  // Application forms have no owner and always take slot 1; the reference is set first, so it
  // holds the form even if skinning raises.
  AReference = AClasse(nullptr);
  AppliquerSkin(AReference, 1);
}

void TGestionSkin::AppliquerSkin(QWidget* AFiche, int ANumero) {
  auto* skinnable = dynamic_cast<ISkinnable*>(AFiche);
  if (skinnable == nullptr) throw EIntfCastError(LireChaine(SIntfCastError));
  // The form keeps a pointer into FSkinDatas; SetSkinData on that number frees the object it
  // points to.
  skinnable->SetVmSkinData(&SkinDataExistante(ANumero));
}

void TGestionSkin::AppliquerCouleursMenu(TVmPopupMenu* AMenu, int ANumero) {
  TVmbsSkinData* skin = GetSkinData(ANumero);
  // An out-of-range number still raises through GetSkinData; only an empty slot or a null menu is
  // silently skipped.
  if (skin == nullptr || AMenu == nullptr) return;
  AppliquerCouleursMenuJeu(*AMenu, skin->SkinJeuxCouleurs(), false);
}

void TGestionSkin::AppliquerCouleursMenuDegrade(TVmPopupMenu* AMenu, int ANumero) {
  TVmbsSkinData* skin = GetSkinData(ANumero);
  if (skin == nullptr || AMenu == nullptr) return;
  AppliquerCouleursMenuJeu(*AMenu, skin->SkinJeuxCouleurs(), true);
}

QImage* TGestionSkin::GetGlyphe(const QString& ANom, int ANumero) { return SkinDataExistante(ANumero).GetGlyphe(ANom); }

void TGestionSkin::GetJeuCouleursSkin(int ANumero, TJeuxCouleurs& AJeu) {
  // Reads the set the skin data holds now (Olive after SetSkinData, unless changed since), not the
  // map of GetJeuCouleursNumero.
  AJeu = SkinDataExistante(ANumero).SkinJeuxCouleurs();
}

void TGestionSkin::GetJeuCouleursNumero(int ANumero, TJeuxCouleurs& AJeu) {
  // Only numbers stored by SetJeuCouleursNumero are found; the built-in list and the skin data are
  // not consulted.
  const auto it = FJeuxParNumero.find(ANumero);
  if (it == FJeuxParNumero.end()) throw EListError(Format(LireChaine(ImplGestionSkin_RS_JeuNonDefini), ANumero));
  AJeu = it->second;
}

void TGestionSkin::SetJeuCouleursNumero(int ANumero, const TJeuxCouleurs& AJeu) {
  // The map is written before the lookup, so for a number without skin data the set stays stored
  // though EListError is raised.
  FJeuxParNumero[ANumero] = AJeu;
  SkinDataExistante(ANumero).SetSkinJeuxCouleurs(AJeu);
}

QImage TGestionSkin::ChargerImageRecoloree(const QString& ANomRessource, int ANumero, bool ASeulementCouleursDuJeu) {
  // The lookup comes first, so an invalid number raises before any resource is loaded.
  TVmbsSkinData* skin = &SkinDataExistante(ANumero);
  const auto charge = ChargerGraphiqueRessource(TClasseGraphique::TBitmap, ANomRessource);
  QImage image = charge->Image;
  TCibleRecoloration cible = TCibleRecoloration::DeBitmap(image);
  skin->Recolorer(cible, JeuCouleursOlive(), nullptr, ASeulementCouleursDuJeu);
  return image;
}

void TGestionSkin::AjouterGlyphesCommuns(TVmbsSkinData* ASkinData) {
  if (ASkinData == nullptr) return;
  for (const char* nom : GestionSkinGlyphesCommuns) {
    const auto charge = ChargerGraphiqueRessource(TClasseGraphique::TBitmap, QString::fromUtf8(nom));
    ASkinData->AjouterGlyphe(charge->Image, QString::fromUtf8(nom), false);
  }
}

void TGestionSkin::GetNomJeuCouleurs(int ANumero, QString& ANom) {
  // Indexes the name-sorted list; outside it the name is empty, not an error.
  ANom = ANumero >= 0 && ANumero < int(FJeuxCouleurs.size()) ? FJeuxCouleurs[std::size_t(ANumero)].Nom : QString();
}

bool TGestionSkin::ChercherJeuCouleurs(const QString& ANom, TJeuxCouleurs& AJeu) {
  // Case is ignored; the first match in sorted order wins.
  for (const auto& j : FJeuxCouleurs)
    if (ComparerTexteSansCasse(j.Nom, ANom) == 0) {
      AJeu = j;
      return true;
    }
  return false;
}

void TGestionSkin::GetJeuCouleurs(int ANumero, TJeuxCouleurs& AJeu) {
  // Outside the list the answer is the JeuCouleursSouris set instead of an error.
  AJeu = ANumero >= 0 && ANumero < int(FJeuxCouleurs.size()) ? FJeuxCouleurs[std::size_t(ANumero)] : JeuCouleursSouris();
}

void TGestionSkin::SetSkinData(int ANumero, std::unique_ptr<TVmbsSkinData> ASkinData) {
  if (ANumero < 0) throw EListError(Format(LireChaine(SListIndexError), ANumero));
  // Common glyphs and the Olive set are applied before the slot takes ownership, so every stored
  // skin data starts from Olive.
  AjouterGlyphesCommuns(ASkinData.get());
  ASkinData->SetSkinJeuxCouleurs(JeuCouleursOlive());
  if (ANumero < int(FSkinDatas.size()))
    FSkinDatas[std::size_t(ANumero)] = std::move(ASkinData);
  else {
    // Pads with empty slots: SetSkinData(3, x) on an empty list makes slots 0 to 2 empty and puts
    // x at 3.
    FSkinDatas.resize(std::size_t(ANumero));
    FSkinDatas.push_back(std::move(ASkinData));
  }
}

void TGestionSkin::SurChangementJeuCouleurs(const TJeuxCouleurs& AJeuxCouleurs) {
  // Only slot 1 follows window colour changes; with fewer than two slots or an empty slot 1 the
  // event is ignored.
  if (FSkinDatas.size() > 1 && FSkinDatas[1]) FSkinDatas[1]->SetSkinJeuxCouleurs(AJeuxCouleurs);
}

void TGestionSkin::AjouterGlyphesRessources(TVmbsSkinData& ASkinData, std::initializer_list<const char*> ANoms,
                                            bool ARecolorer) {
  // Each name is both the resource loaded and the glyph name registered.
  for (const char* nom : ANoms) {
    const QString n = QString::fromUtf8(nom);
    const auto charge = ChargerGraphiqueRessource(TClasseGraphique::TBitmap, n);
    ASkinData.AjouterGlyphe(charge->Image, n, ARecolorer);
  }
}

// ----------------------------------------------------------------------------------------------

void TGestionSkinOb::CreerSkinDatas() {
  // Slot 0 goes first, so SetSkinData(1, ...) then appends after it without padding.
  InitialiserSkinDataPrincipale();
  InitialiserSkinDataFiches();
}

void TGestionSkinOb::InitialiserSkinDataPrincipale() {
  auto skin = CreerSkinData();
  AjouterGlyphesRessources(*skin,
                           {"+AjoutItem", "+RetraitItem", "BtnVide", "Btn3Points", "Btn3PointsPetit",
                            "ModifEnMultiSelection", "FlecheVersLeHautPourListe", "FlecheVersLeBasPourListe", "crayon",
                            "DeployerDetailLigne", "choixFamille", "IntervertirColonne", "CumulSombre", "CumulFonce",
                            "CumulMoyen", "CumulClair", "CumulLight", "CumulerListe", "BtnPeriodeSkine"},
                           false);
  const auto deployer = ChargerGraphiqueRessource(TClasseGraphique::TBitmap, QStringLiteral("DeployerPourListe"));
  // Resource and glyph name differ here: the DeployerPourListe bitmap is stored as
  // DeployerPourLigne.
  skin->AjouterGlyphe(deployer->Image, QStringLiteral("DeployerPourLigne"), false);
  AjouterGlyphesRessources(*skin, {"DeployerDetailLigneFerme", "DeployerDetailLigneOuvert", "InsererImage",
                                   "CorrecteurOrthographe"},
                           false);
  // The only group of this skin data registered with recolouring.
  AjouterGlyphesRessources(*skin,
                           {"AfficherCoursPromo+TD", "AfficherCoursTD+Promo", "AfficherCoursTD+TD",
                            "AfficherCoursGroupe+Promo+TD", "BtnCoursNonPlaces"},
                           true);
  AjouterGlyphesRessources(*skin,
                           {"Corbeille", "Duplication", "AfficherCours+DemandeReservation", "OeilPourScrollInactif",
                            "PortraitSilhouette", "CumulSombre1Etat", "CumulFonce1Etat", "CumulMoyen1Etat",
                            "CumulClair1Etat", "MasquerCoursAnnules", "PassageAuPrecedent", "PassageAuSuivant"},
                           false);
  SetSkinData(0, std::move(skin));
}

void TGestionSkinOb::InitialiserSkinDataFiches() {
  auto skin = CreerSkinData();
  AjouterGlyphesRessources(
      *skin,
      {"+AjoutItem", "+RetraitItem", "BtnVide", "BtnListeVide", "Btn3Points", "Btn3PointsPetit", "ModifEnMultiSelection",
       "TriCurseur", "FlecheVersLeHautPourListe", "FlecheVersLeBasPourListe", "AgrandissementFicheCours", "crayon",
       "DeployerDetailLigne", "CumulFonce", "CumulMoyen", "CumulClair", "CumulLight", "CumulerListe", "BtnPeriodeSkine",
       "choixFamille", "AgrandissementFicheCours", "IntervertirColonne", "IntervertirLigneDerriere",
       "IntervertirLigneDevant", "DeployerDetailLigneFerme", "DeployerDetailLigneOuvert", "TriPourParametres",
       "TexteCentre", "TexteFerGauche", "TexteFerDroite", "OeilPourScrollInactif", "Rotation+90", "Rotation-90",
       "PortraitSilhouette"},
      false);
  // Slot 1 is the one CreerFicheApplication, GetSkinDataFiches and window colour changes use.
  SetSkinData(1, std::move(skin));
}

TRef<IGestionSkin> GetGestionSkin() { return GetService<IGestionSkin>(); }
