#pragma once
// The display model of a main window: work groups hold tabs, tabs hold displays (one display is one
// view of a tab). Every node carries its identifier, captions, hint, visible and active states, the
// current item of its children and the colours of its level. Nothing here draws: the tab control
// draws the tree, the screens build it and answer its activation queries.
//
// A collection owns its items and frees them with itself; an item frees its own children. Lookups
// answer nil or -1 and never raise. Identifiers are compared without regard to case and must not
// hold ".", which joins them into addresses ("group.tab.display").

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "images.h"
#include "jeux_couleurs.h"
#include "objet_interfacable.h"

class QWidget;
class TObjetAffichage;
class TGroupeDeTravail;
class TGroupesDeTravail;
class TOnglet;
class TOnglets;
class TAffichage;
class TAffichages;

// The states an update handler may change.
struct TypeEtatObjetAffichage {
  bool Visible = true;
  bool Actif = true;
  bool Forcer = false;
};

// What an update pass changed: a visible or active state, a text.
enum TypeChangementAffichage : unsigned { caEtat = 1, caTextes = 2 };
using TypeChangementsAffichage = unsigned;

using TOnMiseAJourAffichage =
    std::function<void(void* AContexte, TObjetAffichage* AObjetAffichage, TypeEtatObjetAffichage& AEtat)>;
using TOnActivationAffichage = std::function<void(TObjetAffichage* ASender, bool AFromUserInterface, bool ADirect)>;
using TOnDemandeActivationAffichage =
    std::function<void(TObjetAffichage* ASender, bool AFromUserInterface, bool& AActivate)>;
using TOnDesactivationAffichage = std::function<void(TObjetAffichage* ASender, bool AFromUserInterface)>;

// Frees a display object the way its class is freed (the collection is its only owner).
struct TLibererObjetAffichage {
  void operator()(TObjetAffichage* AObjet) const;
};
using TObjetAffichagePtr = std::unique_ptr<TObjetAffichage, TLibererObjetAffichage>;

// An ordered list of display objects with a current item.
class TCollectionAffichage {
 public:
  explicit TCollectionAffichage(void* AOwner);
  virtual ~TCollectionAffichage();
  TCollectionAffichage(const TCollectionAffichage&) = delete;
  TCollectionAffichage& operator=(const TCollectionAffichage&) = delete;

  // The position of the new item, or -1 (nothing taken) when its identifier is already there.
  // On success the collection owns the item.
  int Ajouter(TObjetAffichage* AObjetAffichage);
  int Inserer(TObjetAffichage* AObjetAffichage, int AIndex);
  // Removes the item (without freeing it: the caller owns it again); answers the count left.
  int Supprimer(TObjetAffichage* AObjetAffichage);

  TObjetAffichage* GetItemFromIndex(int AIndex) const;
  TObjetAffichage* GetItemFromID(const QString& AID) const;
  int IndexOf(const TObjetAffichage* AObjetAffichage) const;
  int Nombre() const { return int(FItems.size()); }
  int NombreVisibles() const;

  TObjetAffichage* ObjetAffichageCourant = nullptr;
  // The owner: the display object for a child collection, any object otherwise (not owned).
  void* Owner() const { return FOwner; }
  // The owner when it is a display object.
  TObjetAffichage* OwnerAffichage() const { return FOwnerAffichage; }

  // "A.ID"; the parts of an address (runs of "." give no empty part; empty: no address); whether
  // an identifier can go into an address.
  static QString FabriqueAdresse(const QString& AAdresse, const QString& AID);
  static QStringList SplitAdresse(const QString& AAdresse);
  static bool IDValide(const QString& AID);

  // The update pass: every item's handler, then its children; the current item, when it became
  // invisible or inactive, is replaced without events.
  void Update(void* AContexte, TypeChangementsAffichage& AChangements);

 protected:
  TCollectionAffichage(TObjetAffichage* AOwner, bool);
  friend class TObjetAffichage;

 private:
  void* FOwner;
  TObjetAffichage* FOwnerAffichage = nullptr;
  std::vector<TObjetAffichagePtr> FItems;
};

class TObjetAffichage : public TObjetInterfacable {
 public:
  explicit TObjetAffichage(const QString& AID);
  TObjetAffichage(TCollectionAffichage* ACollection, const QString& AID);

  TCollectionAffichage* Collection() const { return FCollection; }
  QString ID;
  QString Libelle;
  QString LibelleCourt;
  QString Bulle;
  bool Visible() const { return FVisible; }
  bool Actif() const { return FActif; }
  TCollectionAffichage* Enfants() const { return FEnfants.get(); }

  TOnMiseAJourAffichage OnMiseAJour;
  TOnActivationAffichage OnActivation;
  TOnDemandeActivationAffichage OnDemandeActivation;
  TOnDesactivationAffichage OnDesactivation;

  int GetIndex() const;
  int GetIndexVisible() const;
  bool EstCourant() const;
  TObjetAffichage* GetParent() const;
  TObjetAffichage* GetRacine();
  TObjetAffichage* GetAncetreSousRacine();

  // The first visible and active other item to take this one's place (climbing the tree).
  TObjetAffichage* GetSuivantActivable(bool ADansCollection);
  // Makes this object (with its ancestors when asked) current after every query agreed.
  bool Activer(bool AAvecAncetres, bool AFromUserInterface);

  virtual TColor GetCouleurSelection() = 0;
  virtual TColor GetCouleurFond();
  virtual TColor GetCouleurSurbrillance();
  virtual TColor GetCouleurBordure();
  // The bitmap beside the object in a menu (nil: none).
  virtual const TGraphique* GetImageMenu() { return nullptr; }

 protected:
  ~TObjetAffichage() override;
  friend class TCollectionAffichage;
  friend class TSetupObjetAffichage;
  friend struct TLibererObjetAffichage;
  std::unique_ptr<TCollectionAffichage> FEnfants;

 private:
  static void Desactiver(TObjetAffichage* AObjet, bool AFromUserInterface);
  TObjetAffichage* PremierAutreActivable() const;
  TCollectionAffichage* FCollection = nullptr;
  bool FVisible = true;
  bool FActif = true;
};

// The only writers of the two states besides the constructor.
class TSetupObjetAffichage {
 public:
  TSetupObjetAffichage() = delete;
  static void SetActif(TObjetAffichage* AObjetAffichage, bool AActif);
  static void SetVisible(TObjetAffichage* AObjetAffichage, bool AVisible);
};

// Typed views of a collection.
template <class T>
class TCollectionAffichageTypee : public TCollectionAffichage {
 public:
  using TCollectionAffichage::TCollectionAffichage;
  T* GetItemFromIndex(int AIndex) const { return dynamic_cast<T*>(TCollectionAffichage::GetItemFromIndex(AIndex)); }
  T* GetItemFromID(const QString& AID) const { return dynamic_cast<T*>(TCollectionAffichage::GetItemFromID(AID)); }
  T* Courant() const { return dynamic_cast<T*>(ObjetAffichageCourant); }
};

class TOnglets : public TCollectionAffichageTypee<TOnglet> {
 public:
  explicit TOnglets(TGroupeDeTravail* AOwner);
  TOnglet* OngletCourant() const { return Courant(); }
};

class TAffichages : public TCollectionAffichageTypee<TAffichage> {
 public:
  explicit TAffichages(TOnglet* AOwner);
  TAffichage* AffichageCourant() const { return Courant(); }
};

class TGroupeDeTravail : public TObjetAffichage {
 public:
  explicit TGroupeDeTravail(const QString& AID);
  TGroupeDeTravail(TCollectionAffichage* ACollection, const QString& AID);
  TOnglets* GetOnglets() const;
  virtual TJeuxCouleurs GetJeuCouleurs();
  virtual void SetJeuCouleurs(const TJeuxCouleurs& AJeu);
  TColor GetCouleurSelection() override;
  TColor GetCouleurFond() override;
  TColor GetCouleurSurbrillance() override;
  TColor GetCouleurBordure() override;

 protected:
  TJeuxCouleurs JeuCouleurs;
};

// The work groups of an application; it derives the class to answer the activation queries of
// every tab and display below.
class TGroupesDeTravail : public TCollectionAffichageTypee<TGroupeDeTravail> {
 public:
  explicit TGroupesDeTravail(void* AOwner = nullptr) : TCollectionAffichageTypee(AOwner) {}
  bool AffichageEnGris = false;
  TGroupeDeTravail* GroupeDeTravailCourant() const { return Courant(); }
  virtual void OnQueryActivation(TObjetAffichage* AObjetAffichage, bool AFromUserInterface, bool& AActivate) = 0;

  TOnglet* Onglet(const QString& AIDGroupeDeTravail, const QString& AIDOnglet) const;
  TAffichage* Affichage(const QString& AIDGroupeDeTravail, const QString& AIDOnglet, const QString& AIDAffichage) const;
  TOnglet* OngletFromAdresse(const QString& AAdresse) const;
  // The display an address names; nil (and a trace) when the address stops short of a display.
  TAffichage* AffichageFromAdresse(const QString& AAdresse) const;
  static QString Adresse(const QString& AIDGroupe, const QString& AIDOnglet, const QString& AIDAffichage);
};

class TOnglet : public TObjetAffichage {
 public:
  explicit TOnglet(const QString& AID);
  TOnglet(TCollectionAffichage* ACollection, const QString& AID);
  TGroupeDeTravail* GetGroupeDeTravail() const;
  TAffichages* GetAffichages() const;
  TColor GetCouleurSelection() override;
  TColor GetCouleurFond() override;
  TColor GetCouleurSurbrillance() override;
  TColor GetCouleurBordure() override;

 private:
  // The work group of the tab; nil (traced when the collection belongs to something else).
  TGroupeDeTravail* GroupeDesCouleurs() const;
};

class TAffichage : public TObjetAffichage {
 public:
  using TObjetAffichage::TObjetAffichage;
  // A strip of six frames side by side.
  const TGraphique* Image() const { return FImage; }
  // Frees the present image when the display owns it, then keeps this one without owning it.
  void SetImage(const TGraphique* AImage);
  virtual bool ProprietaireImage() const { return FImagePropre != nullptr; }
  bool Transparent = true;
  TColor TransparentColor = clFuchsia;
  TColor GetCouleurSelection() override;
  // The fourth frame of the strip on a square bitmap, cached.
  const TGraphique* GetImageMenu() override;

 protected:
  ~TAffichage() override;
  // Gives the display an image of its own.
  void SetImagePropre(std::unique_ptr<TGraphique> AImage);

 private:
  const TGraphique* FImage = nullptr;
  std::unique_ptr<TGraphique> FImagePropre;
  std::unique_ptr<TGraphique> FImageMenu;
};

class TVmGroupeDeTravail : public TGroupeDeTravail {
 public:
  using TGroupeDeTravail::TGroupeDeTravail;
  TGroupesDeTravail* GetGroupesDeTravail() const;
  // The greyed set while the work groups show greyed, else the group's own.
  TJeuxCouleurs GetJeuCouleurs() override;
  void SetJeuCouleurs(const TJeuxCouleurs& AJeu) override;
};

class TGroupeDeTravailOb : public TVmGroupeDeTravail {
 public:
  using TVmGroupeDeTravail::TVmGroupeDeTravail;
};

class TVmOnglet : public TOnglet {
 public:
  explicit TVmOnglet(const QString& AID);
  TVmOnglet(TCollectionAffichage* ACollection, const QString& AID);
  // The PNG picture of that name, loaded on the first request and kept by the tab.
  const TGraphique* GetImage(const QString& ANom);

 private:
  std::map<QString, std::unique_ptr<TGraphique>> FImages;
};

class TAffichageCommun : public TAffichage {
 public:
  using TAffichage::TAffichage;
};

using TClasseFrame = std::function<QWidget*(QWidget* AOwner)>;

class TVmAffichage : public TAffichageCommun {
 public:
  explicit TVmAffichage(const QString& AID);
  TVmAffichage(TCollectionAffichage* ACollection, const QString& AID);
  // Nothing in this program answers an associated object.
  virtual void* ObjetAssocie() const { return nullptr; }
  // A new frame of that class owned by AOwner; nil without class.
  virtual QWidget* CreerFrame(QWidget* AOwner, const TClasseFrame& AClasse);
};

class TAffichageOb : public TVmAffichage {
 public:
  using TVmAffichage::TVmAffichage;
  void SetClasseFrame(TClasseFrame AClasse) { FClasseFrame = std::move(AClasse); }
  const TClasseFrame& ClasseFrame() const { return FClasseFrame; }

 private:
  TClasseFrame FClasseFrame;
};

// The system colours the base levels answer (button face, highlight).
TColor CouleurAffichageFaceBouton();
TColor CouleurAffichageSurbrillance();
