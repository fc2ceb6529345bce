#pragma once
// The skin manager: the one place that knows the skin file, owns the application's skin data
// (number 0 for the main window, 1 for forms and dialogs), keeps the 21 built-in colour sets
// (numbered by sorted name) and dresses forms and owner-drawn menus. It is a service of the
// locator (IGestionSkin), reached through GetGestionSkin. A missing skin file is reported once,
// through the message service (which, without a screen, writes it to the journal and goes on).
//
// Forms are created in two phases (construction, then their Initialiser hook when they have one),
// so that hooks a form overrides run as the form's own.

#include "chaines_ressources.h"
#include "evenements_multicast.h"
#include "interface.h"
#include "jeux_couleurs.h"
#include "menu_popup.h"
#include "objet_interfacable.h"
#include "skin_data.h"
#include "skinnable.h"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

ORB_CHAINE_RESSOURCE(ImplGestionSkin_RS_FichierSkinAbsent, "ImplGestionSkin", "ImplGestionSkin_RS_FichierSkinAbsent",
                     "Le fichier de skin n'est pas installé !");
// Where the missing skin file was looked for, after the message above.
ORB_CHAINE_RESSOURCE(ImplGestionSkin_RS_FichierSkinCherche_SS, "ImplGestionSkin",
                     "ImplGestionSkin_RS_FichierSkinCherche_SS", "Fichier attendu : %s\r\nDans le dossier : %s");
ORB_CHAINE_RESSOURCE(ImplGestionSkin_RS_JeuNonDefini, "ImplGestionSkin", "ImplGestionSkin_RS_JeuNonDefini",
                     "Aucun jeu de couleurs pour le numéro %d");

// A form class: makes the form with its owner.
using TClasseFiche = std::function<QWidget*(QWidget* AOwner)>;

// The class of a form type: constructed, then its Initialiser hook run when it has one.
template <class F>
TClasseFiche ClasseFiche() {
  return [](QWidget* AOwner) -> QWidget* {
    F* fiche = new F(AOwner);
    if constexpr (requires(F* f) { f->Initialiser(); }) fiche->Initialiser();
    return fiche;
  };
}

// The event a window raises when its colour set changes.
struct TJeuCouleursFenetreChangeEvent {
  using Signature = void(const TJeuxCouleurs& AJeuxCouleurs);
};

class IGestionSkin : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{963E875E-9014-4F46-8E76-BC030FBE1F9A}");
  // A new skin data (the caller owns it), with the skin file's pictures when there is one.
  virtual std::unique_ptr<TVmbsSkinData> CreerSkinData() = 0;
  virtual void RechargerGlyphes() = 0;
  // Numbers out of range raise EListError; a number left empty gives nil.
  virtual TVmbsSkinData* GetSkinData(int ANumero) = 0;
  virtual QWidget* CreerFiche(const TClasseFiche& AClasse, QWidget* AOwner, int ANumero) = 0;
  virtual void CreerFicheApplication(const TClasseFiche& AClasse, QWidget*& AReference) = 0;
  // A form that does not answer ISkinnable raises EIntfCastError.
  virtual void AppliquerSkin(QWidget* AFiche, int ANumero) = 0;
  virtual void AppliquerCouleursMenu(TVmPopupMenu* AMenu, int ANumero) = 0;
  virtual void AppliquerCouleursMenuDegrade(TVmPopupMenu* AMenu, int ANumero) = 0;
  virtual QImage* GetGlyphe(const QString& ANom, int ANumero) = 0;
  virtual void GetJeuCouleursSkin(int ANumero, TJeuxCouleurs& AJeu) = 0;
  virtual TVmbsSkinData* GetSkinDataFiches() = 0;
  // A number never set raises EListError.
  virtual void GetJeuCouleursNumero(int ANumero, TJeuxCouleurs& AJeu) = 0;
  virtual void SetJeuCouleursNumero(int ANumero, const TJeuxCouleurs& AJeu) = 0;
  // The bitmap resource recoloured from "Olive" into that skin data's set (the caller owns it).
  virtual QImage ChargerImageRecoloree(const QString& ANomRessource, int ANumero, bool ASeulementCouleursDuJeu) = 0;
  virtual void AjouterGlyphesCommuns(TVmbsSkinData* ASkinData) = 0;
  virtual int GetNbJeuxCouleurs() = 0;
  virtual void GetNomJeuCouleurs(int ANumero, QString& ANom) = 0;
  virtual bool ChercherJeuCouleurs(const QString& ANom, TJeuxCouleurs& AJeu) = 0;
  virtual void GetJeuCouleurs(int ANumero, TJeuxCouleurs& AJeu) = 0;

 protected:
  ~IGestionSkin() = default;
};

class TGestionSkin : public TObjetInterfacable, public IGestionSkin {
  ORB_INTERFACES(TObjetInterfacable, IGestionSkin)
 public:
  // The file is looked for in the program's folder (ARepertoire when given, for tests).
  TGestionSkin(const QString& ANomFichierSkin, TMulticastEventsManager* AGestionnaireEvenements,
               const QString& ARepertoire = QString());
  // Runs CreerSkinDatas and attaches the colour-change handler (after construction, so that the
  // manager's own CreerSkinDatas runs).
  void AfterConstruction() override;

  std::unique_ptr<TVmbsSkinData> CreerSkinData() override;
  void RechargerGlyphes() override;
  TVmbsSkinData* GetSkinData(int ANumero) override;
  QWidget* CreerFiche(const TClasseFiche& AClasse, QWidget* AOwner, int ANumero) override;
  void CreerFicheApplication(const TClasseFiche& AClasse, QWidget*& AReference) override;
  void AppliquerSkin(QWidget* AFiche, int ANumero) override;
  void AppliquerCouleursMenu(TVmPopupMenu* AMenu, int ANumero) override;
  void AppliquerCouleursMenuDegrade(TVmPopupMenu* AMenu, int ANumero) override;
  QImage* GetGlyphe(const QString& ANom, int ANumero) override;
  void GetJeuCouleursSkin(int ANumero, TJeuxCouleurs& AJeu) override;
  TVmbsSkinData* GetSkinDataFiches() override { return GetSkinData(1); }
  void GetJeuCouleursNumero(int ANumero, TJeuxCouleurs& AJeu) override;
  void SetJeuCouleursNumero(int ANumero, const TJeuxCouleurs& AJeu) override;
  QImage ChargerImageRecoloree(const QString& ANomRessource, int ANumero, bool ASeulementCouleursDuJeu) override;
  void AjouterGlyphesCommuns(TVmbsSkinData* ASkinData) override;
  int GetNbJeuxCouleurs() override { return int(FJeuxCouleurs.size()); }
  void GetNomJeuCouleurs(int ANumero, QString& ANom) override;
  bool ChercherJeuCouleurs(const QString& ANom, TJeuxCouleurs& AJeu) override;
  void GetJeuCouleurs(int ANumero, TJeuxCouleurs& AJeu) override;

  // Puts a skin data at a number (freeing the one there): common glyphs, then "Olive".
  void SetSkinData(int ANumero, std::unique_ptr<TVmbsSkinData> ASkinData);
  void SurChangementJeuCouleurs(const TJeuxCouleurs& AJeuxCouleurs);
  const QString& NomFichierSkin() const { return FNomFichierSkin; }
  int NombreSkinDatas() const { return int(FSkinDatas.size()); }

 protected:
  ~TGestionSkin() override;
  virtual void CreerSkinDatas() {}
  // Registers glyphs from the bitmap resources of the same names.
  void AjouterGlyphesRessources(TVmbsSkinData& ASkinData, std::initializer_list<const char*> ANoms, bool ARecolorer);

 private:
  void VerifierFichierSkin(const QString& ARepertoire);
  TVmbsSkinData& SkinDataExistante(int ANumero);

  QString FNomFichierSkin;
  TMulticastEventsManager* FGestionnaireEvenements;
  std::vector<std::unique_ptr<TVmbsSkinData>> FSkinDatas;
  std::vector<TJeuxCouleurs> FJeuxCouleurs;
  std::map<int, TJeuxCouleurs> FJeuxParNumero;
};

// The product's manager: skin data 0 for the main window, 1 for forms and dialogs.
class TGestionSkinOb : public TGestionSkin {
 public:
  using TGestionSkin::TGestionSkin;

 protected:
  ~TGestionSkinOb() override = default;
  void CreerSkinDatas() override;

 private:
  void InitialiserSkinDataPrincipale();
  void InitialiserSkinDataFiches();
};

// The registered skin manager, or nil.
TRef<IGestionSkin> GetGestionSkin();
