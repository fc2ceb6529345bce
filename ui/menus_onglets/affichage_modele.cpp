/*
 * Keeps a tree of named display objects: a collection holds items, and an item may own a child
 * collection whose owner object is what its children report as their parent, which gives work
 * groups, then their tabs, then the displays. Ownership goes from each collection to its items,
 * and each item keeps a back pointer to the collection holding it, so either side can detach the
 * other when it is destroyed. Update recomputes texts, visibility and activity through per-item
 * callbacks, while Activer asks for permission along the chain and then moves the current pointer
 * in each collection. Dotted addresses built from IDs find objects across the levels, and colours
 * come from the work group at the top.
 */
#include "affichage_modele.h"

#include <QGuiApplication>
#include <QPalette>
#include <algorithm>

namespace {

// Identifiers are program names: ASCII case folding, whatever the locale.
bool AffichageMemeID(const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive) == 0; }

}  // namespace

// Without a QGuiApplication (no application object, or only a QCoreApplication), there is no
// palette to read, so a fixed colour is returned.
TColor CouleurAffichageFaceBouton() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    return DepuisQColor(QGuiApplication::palette().color(QPalette::Button));
  return 0xF0F0F0;
}

// Same fallback as the button face colour: the palette value only when a GUI application exists.
TColor CouleurAffichageSurbrillance() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    return DepuisQColor(QGuiApplication::palette().color(QPalette::Highlight));
  return 0xD77800;
}

// A null pointer does nothing; otherwise the object is freed through Liberer rather than by a
// direct delete.
void TLibererObjetAffichage::operator()(TObjetAffichage* AObjet) const {
  if (AObjet != nullptr) AObjet->Liberer();
}

// ----------------------------------------------------------------------------------------------

TCollectionAffichage::TCollectionAffichage(void* AOwner) : FOwner(AOwner) {}

// Only this constructor sets FOwnerAffichage, which is what lets children find their parent
// object; the bool parameter only selects this overload.
TCollectionAffichage::TCollectionAffichage(TObjetAffichage* AOwner, bool) : FOwner(AOwner), FOwnerAffichage(AOwner) {}

TCollectionAffichage::~TCollectionAffichage() {
  ObjetAffichageCourant = nullptr;
  // Items first lose their collection, so that nothing they free looks back into this one.
  std::vector<TObjetAffichagePtr> items = std::move(FItems);
  for (auto& i : items) i->FCollection = nullptr;
  // Clearing the local vector frees the items; because their FCollection is already null, their
  // destructors skip the self-removal branch.
  items.clear();
}

int TCollectionAffichage::Ajouter(TObjetAffichage* AObjetAffichage) { return Inserer(AObjetAffichage, Nombre()); }

// A null object, or one whose ID matches an existing item without regard to case, is refused with
// -1 and stays owned by the caller. Otherwise AIndex is clamped: -5 becomes 0, and 99 in a
// collection of 3 becomes 3, an append.
int TCollectionAffichage::Inserer(TObjetAffichage* AObjetAffichage, int AIndex) {
  if (AObjetAffichage == nullptr || GetItemFromID(AObjetAffichage->ID) != nullptr) return -1;
  AIndex = std::clamp(AIndex, 0, Nombre());
  FItems.insert(FItems.begin() + AIndex, TObjetAffichagePtr(AObjetAffichage));
  AObjetAffichage->FCollection = this;
  return AIndex;
}

// release() comes before erase so that erasing the slot does not free the object; ownership goes
// back to the caller. The result is the remaining count, not an index, and it is also returned
// unchanged when the object was not found.
int TCollectionAffichage::Supprimer(TObjetAffichage* AObjetAffichage) {
  const int i = IndexOf(AObjetAffichage);
  if (i >= 0) {
    FItems[std::size_t(i)].release();
    FItems.erase(FItems.begin() + i);
    AObjetAffichage->FCollection = nullptr;
    if (ObjetAffichageCourant == AObjetAffichage) ObjetAffichageCourant = nullptr;
  }
  return Nombre();
}

TObjetAffichage* TCollectionAffichage::GetItemFromIndex(int AIndex) const {
  if (AIndex < 0 || AIndex >= Nombre()) return nullptr;
  return FItems[std::size_t(AIndex)].get();
}

// A linear search that returns the first case-insensitive match.
TObjetAffichage* TCollectionAffichage::GetItemFromID(const QString& AID) const {
  for (const auto& i : FItems)
    if (AffichageMemeID(i->ID, AID)) return i.get();
  return nullptr;
}

int TCollectionAffichage::IndexOf(const TObjetAffichage* AObjetAffichage) const {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == AObjetAffichage) return int(i);
  return -1;
}

// Counts the Visible flags as they now stand, which is after an Update of this collection.
int TCollectionAffichage::NombreVisibles() const {
  return int(std::count_if(FItems.begin(), FItems.end(), [](const auto& i) { return i->Visible(); }));
}

// For example "G" and "O" give "G.O".
QString TCollectionAffichage::FabriqueAdresse(const QString& AAdresse, const QString& AID) {
  return AAdresse + QLatin1Char('.') + AID;
}

// Empty parts are dropped, so "G..O." splits into "G" and "O".
QStringList TCollectionAffichage::SplitAdresse(const QString& AAdresse) {
  return AAdresse.split(QLatin1Char('.'), Qt::SkipEmptyParts);
}

// An ID that contains a dot would be split in two by SplitAdresse; Inserer does not call this
// check.
bool TCollectionAffichage::IDValide(const QString& AID) { return !AID.contains(QLatin1Char('.')); }

// AChangements is reset, then gets caTextes when any label, short label or tooltip changed, and
// caEtat when any visibility or activity changed or a handler forced it.
void TCollectionAffichage::Update(void* AContexte, TypeChangementsAffichage& AChangements) {
  AChangements = 0;
  for (const auto& ptr : FItems) {
    TObjetAffichage* item = ptr.get();
    const bool ancienVisible = item->Visible();
    const bool ancienActif = item->Actif();
    const QString ancienLibelle = item->Libelle;
    const QString ancienCourt = item->LibelleCourt;
    const QString ancienneBulle = item->Bulle;
    TypeEtatObjetAffichage etat;
    // Each pass starts from visible, so an item is shown unless its handler hides it; activity
    // starts from its previous value.
    etat.Visible = true;
    etat.Actif = ancienActif;
    etat.Forcer = false;
    // The handler may rewrite the texts directly, which is why they were copied beforehand, and
    // may set the fields of etat.
    if (item->OnMiseAJour) item->OnMiseAJour(AContexte, item, etat);
    if (item->Libelle != ancienLibelle || item->LibelleCourt != ancienCourt || item->Bulle != ancienneBulle)
      AChangements |= caTextes;
    // Children are updated only under a visible, active item that has children; the item's
    // visibility then depends on having at least one visible child, so a tab whose three displays
    // are all hidden is hidden too.
    if (TCollectionAffichage* enfants = item->Enfants();
        enfants != nullptr && etat.Visible && etat.Actif && enfants->Nombre() > 0) {
      TypeChangementsAffichage changementsEnfants = 0;
      enfants->Update(AContexte, changementsEnfants);
      AChangements |= changementsEnfants;
      etat.Visible = enfants->NombreVisibles() > 0;
    }
    // The flags are written through TSetupObjetAffichage, and only when something differs or
    // Forcer was set.
    if (etat.Visible != ancienVisible || etat.Actif != ancienActif || etat.Forcer) {
      AChangements |= caEtat;
      TSetupObjetAffichage::SetActif(item, etat.Actif);
      TSetupObjetAffichage::SetVisible(item, etat.Visible);
    }
  }
  // If the current item has just become hidden or inactive, it moves to the first other visible,
  // active item in this collection; when there is none, it stays where it was.
  if ((AChangements & caEtat) != 0 && ObjetAffichageCourant != nullptr &&
      (!ObjetAffichageCourant->Visible() || !ObjetAffichageCourant->Actif())) {
    if (TObjetAffichage* suivant = ObjetAffichageCourant->GetSuivantActivable(true)) ObjetAffichageCourant = suivant;
  }
}

// ----------------------------------------------------------------------------------------------

TObjetAffichage::TObjetAffichage(const QString& AID) : TObjetInterfacable(false), ID(AID) {}

// If Ajouter refuses the object because its ID is taken, it stays outside any collection and the
// caller keeps ownership.
TObjetAffichage::TObjetAffichage(TCollectionAffichage* ACollection, const QString& AID) : TObjetAffichage(AID) {
  if (ACollection != nullptr) ACollection->Ajouter(this);
}

// Children go first; then release() stops the collection's slot from freeing this object a second
// time while it is being destroyed.
TObjetAffichage::~TObjetAffichage() {
  FEnfants.reset();
  if (FCollection != nullptr) {
    // Freed from outside its collection: the collection forgets it first.
    TCollectionAffichage* c = FCollection;
    const int i = c->IndexOf(this);
    if (i >= 0) {
      c->FItems[std::size_t(i)].release();
      c->FItems.erase(c->FItems.begin() + i);
    }
    if (c->ObjetAffichageCourant == this) c->ObjetAffichageCourant = nullptr;
  }
}

int TObjetAffichage::GetIndex() const { return FCollection ? FCollection->IndexOf(this) : -1; }

// With items A visible, B hidden and C visible, C has index 2 and one hidden item before it, so it
// gets 1; the object's own visibility is not counted.
int TObjetAffichage::GetIndexVisible() const {
  if (FCollection == nullptr) return -1;
  const int i = GetIndex();
  int invisibles = 0;
  for (int k = 0; k < i; ++k)
    if (!FCollection->GetItemFromIndex(k)->Visible()) ++invisibles;
  return i - invisibles;
}

bool TObjetAffichage::EstCourant() const {
  return FCollection != nullptr && FCollection->ObjetAffichageCourant == this;
}

// An item in a collection with no owner object, such as a top-level group, has no parent.
TObjetAffichage* TObjetAffichage::GetParent() const { return FCollection ? FCollection->OwnerAffichage() : nullptr; }

TObjetAffichage* TObjetAffichage::GetRacine() {
  TObjetAffichage* o = this;
  while (TObjetAffichage* p = o->GetParent()) o = p;
  return o;
}

// Returns the ancestor just below the root, or null for the root itself. For a display under a tab
// under a group, p climbs from the tab to the group and the result is the tab.
TObjetAffichage* TObjetAffichage::GetAncetreSousRacine() {
  TObjetAffichage* o = this;
  TObjetAffichage* p = o->GetParent();
  if (p == nullptr) return nullptr;
  while (p->GetParent() != nullptr) {
    o = p;
    p = p->GetParent();
  }
  return o;
}

// Scans in index order and skips this object, so it cannot be chosen again.
TObjetAffichage* TObjetAffichage::PremierAutreActivable() const {
  if (FCollection == nullptr) return nullptr;
  for (int i = 0; i < FCollection->Nombre(); ++i) {
    TObjetAffichage* o = FCollection->GetItemFromIndex(i);
    if (o != this && o->Actif() && o->Visible()) return o;
  }
  return nullptr;
}

// When asked for its own collection, or when it has no parent, it searches only its siblings.
// Otherwise its siblings count only under a visible, active parent, and the search then moves up
// to the parent's siblings, stopping at a root.
TObjetAffichage* TObjetAffichage::GetSuivantActivable(bool ADansCollection) {
  TObjetAffichage* parent = GetParent();
  if (parent == nullptr || ADansCollection) return PremierAutreActivable();
  if (parent->Visible() && parent->Actif())
    if (TObjetAffichage* o = PremierAutreActivable()) return o;
  return parent->GetSuivantActivable(false);
}

void TObjetAffichage::Desactiver(TObjetAffichage* AObjet, bool AFromUserInterface) {
  // The object, then its current child, and so on down.
  for (TObjetAffichage* o = AObjet; o != nullptr; o = o->Enfants() ? o->Enfants()->ObjetAffichageCourant : nullptr) {
    // Handlers are called from the top down; the current pointers themselves are left as they are.
    if (o->OnDesactivation) o->OnDesactivation(o, AFromUserInterface);
  }
}

// Two passes: any OnDemandeActivation that clears its flag stops the call with false before any
// state has changed.
bool TObjetAffichage::Activer(bool AAvecAncetres, bool AFromUserInterface) {
  // The chain from the top: root ... parent, the object, its current child ... the deepest one.
  std::vector<TObjetAffichage*> chaine;
  if (AAvecAncetres)
    for (TObjetAffichage* p = GetParent(); p != nullptr; p = p->GetParent()) chaine.insert(chaine.begin(), p);
  chaine.push_back(this);
  for (TCollectionAffichage* e = Enfants(); e != nullptr && e->ObjetAffichageCourant != nullptr;
       e = e->ObjetAffichageCourant->Enfants())
    chaine.push_back(e->ObjetAffichageCourant);

  for (TObjetAffichage* o : chaine) {
    if (!o->OnDemandeActivation) continue;
    bool activer = true;
    o->OnDemandeActivation(o, AFromUserInterface, activer);
    if (!activer) return false;
  }
  // Each object in the chain becomes current in its collection after the previous current item and
  // its current descendants have been deactivated; objects with no collection, such as the root,
  // are asked but not switched.
  for (TObjetAffichage* o : chaine) {
    TCollectionAffichage* c = o->Collection();
    if (c == nullptr) continue;
    if (c->ObjetAffichageCourant != nullptr) Desactiver(c->ObjetAffichageCourant, AFromUserInterface);
    c->ObjetAffichageCourant = o;
    // The last argument is true only for the object Activer was called on, not for its ancestors
    // or descendants.
    if (o->OnActivation) o->OnActivation(o, AFromUserInterface, o == this);
  }
  return true;
}

// Base colours: the palette's button face and highlight, and 0 for the border.
TColor TObjetAffichage::GetCouleurFond() { return CouleurAffichageFaceBouton(); }
TColor TObjetAffichage::GetCouleurSurbrillance() { return CouleurAffichageSurbrillance(); }
TColor TObjetAffichage::GetCouleurBordure() { return 0; }

// Both setters ignore a null object; Update writes the flags through them.
void TSetupObjetAffichage::SetActif(TObjetAffichage* AObjetAffichage, bool AActif) {
  if (AObjetAffichage) AObjetAffichage->FActif = AActif;
}

void TSetupObjetAffichage::SetVisible(TObjetAffichage* AObjetAffichage, bool AVisible) {
  if (AObjetAffichage) AObjetAffichage->FVisible = AVisible;
}

// ----------------------------------------------------------------------------------------------

TOnglets::TOnglets(TGroupeDeTravail* AOwner) : TCollectionAffichageTypee(AOwner, true) {}
TAffichages::TAffichages(TOnglet* AOwner) : TCollectionAffichageTypee(AOwner, true) {}

// The tab collection is created with this group as its owner object, so each tab's GetParent
// returns this group.
TGroupeDeTravail::TGroupeDeTravail(const QString& AID) : TObjetAffichage(AID) {
  FEnfants = std::make_unique<TOnglets>(this);
}

TGroupeDeTravail::TGroupeDeTravail(TCollectionAffichage* ACollection, const QString& AID) : TGroupeDeTravail(AID) {
  if (ACollection != nullptr) ACollection->Ajouter(this);
}

// The static_cast relies on FEnfants holding the TOnglets created by the constructor.
TOnglets* TGroupeDeTravail::GetOnglets() const { return static_cast<TOnglets*>(FEnfants.get()); }
TJeuxCouleurs TGroupeDeTravail::GetJeuCouleurs() { return JeuCouleurs; }
void TGroupeDeTravail::SetJeuCouleurs(const TJeuxCouleurs& AJeu) { JeuCouleurs = AJeu; }
// Selection and background both use CouleurMoyen1.
TColor TGroupeDeTravail::GetCouleurSelection() { return GetJeuCouleurs().CouleurMoyen1; }
TColor TGroupeDeTravail::GetCouleurFond() { return GetJeuCouleurs().CouleurMoyen1; }
TColor TGroupeDeTravail::GetCouleurSurbrillance() { return GetJeuCouleurs().CouleurFoncee; }
TColor TGroupeDeTravail::GetCouleurBordure() { return GetJeuCouleurs().CouleurLight; }

// Null when either the group or the tab is not found.
TOnglet* TGroupesDeTravail::Onglet(const QString& AIDGroupeDeTravail, const QString& AIDOnglet) const {
  TGroupeDeTravail* g = GetItemFromID(AIDGroupeDeTravail);
  return g ? g->GetOnglets()->GetItemFromID(AIDOnglet) : nullptr;
}

TAffichage* TGroupesDeTravail::Affichage(const QString& AIDGroupeDeTravail, const QString& AIDOnglet,
                                         const QString& AIDAffichage) const {
  TGroupeDeTravail* g = GetItemFromID(AIDGroupeDeTravail);
  if (g == nullptr) return nullptr;
  // An empty tab ID selects the group's current tab, and an empty display ID selects that tab's
  // current display.
  TOnglet* o = AIDOnglet.isEmpty() ? g->GetOnglets()->OngletCourant() : g->GetOnglets()->GetItemFromID(AIDOnglet);
  if (o == nullptr) return nullptr;
  return AIDAffichage.isEmpty() ? o->GetAffichages()->AffichageCourant()
                                : o->GetAffichages()->GetItemFromID(AIDAffichage);
}

// Only the first two parts are used: "G.O.A" finds tab O of group G, and "G" alone gives null.
TOnglet* TGroupesDeTravail::OngletFromAdresse(const QString& AAdresse) const {
  const QStringList parties = SplitAdresse(AAdresse);
  if (parties.size() < 2) return nullptr;
  return Onglet(parties[0], parties[1]);
}

// Walks down to any depth; an address that ends on something other than a display, such as "G.O",
// logs a warning and gives null.
TAffichage* TGroupesDeTravail::AffichageFromAdresse(const QString& AAdresse) const {
  const QStringList parties = SplitAdresse(AAdresse);
  if (parties.isEmpty()) return nullptr;
  TObjetAffichage* o = GetItemFromID(parties[0]);
  for (int i = 1; i < parties.size() && o != nullptr; ++i)
    o = o->Enfants() ? o->Enfants()->GetItemFromID(parties[i]) : nullptr;
  if (o == nullptr) return nullptr;
  auto* affichage = dynamic_cast<TAffichage*>(o);
  if (affichage == nullptr)
    qWarning("Affichage : l'adresse \"%s\" ne désigne pas un affichage", qUtf8Printable(AAdresse));
  return affichage;
}

// The display ID is dropped when the tab ID is empty: "G", "" and "A" give "G".
QString TGroupesDeTravail::Adresse(const QString& AIDGroupe, const QString& AIDOnglet, const QString& AIAffichage) {
  QString a = AIDGroupe;
  if (!AIDOnglet.isEmpty()) {
    a = TCollectionAffichage::FabriqueAdresse(a, AIDOnglet);
    if (!AIAffichage.isEmpty()) a = TCollectionAffichage::FabriqueAdresse(a, AIAffichage);
  }
  return a;
}

// ----------------------------------------------------------------------------------------------

TOnglet::TOnglet(const QString& AID) : TObjetAffichage(AID) { FEnfants = std::make_unique<TAffichages>(this); }

TOnglet::TOnglet(TCollectionAffichage* ACollection, const QString& AID) : TOnglet(AID) {
  if (ACollection != nullptr) ACollection->Ajouter(this);
}

// Null when the collection's owner object is not a work group.
TGroupeDeTravail* TOnglet::GetGroupeDeTravail() const {
  return Collection() ? dynamic_cast<TGroupeDeTravail*>(Collection()->OwnerAffichage()) : nullptr;
}

TAffichages* TOnglet::GetAffichages() const { return static_cast<TAffichages*>(FEnfants.get()); }

// Warns only when the tab is inside a collection whose owner is not a group; a tab with no
// collection gives null without a warning.
TGroupeDeTravail* TOnglet::GroupeDesCouleurs() const {
  if (Collection() == nullptr) return nullptr;
  TGroupeDeTravail* g = GetGroupeDeTravail();
  if (g == nullptr) qWarning("Affichage : l'onglet \"%s\" n'appartient pas à un groupe de travail", qUtf8Printable(ID));
  return g;
}

// Without a group the selection colour is 0, while the other colours fall back to the base class.
TColor TOnglet::GetCouleurSelection() {
  TGroupeDeTravail* g = GroupeDesCouleurs();
  return g ? g->GetJeuCouleurs().CouleurSombre : 0;
}
TColor TOnglet::GetCouleurFond() {
  TGroupeDeTravail* g = GroupeDesCouleurs();
  return g ? g->GetJeuCouleurs().CouleurMoyen1 : TObjetAffichage::GetCouleurFond();
}
TColor TOnglet::GetCouleurSurbrillance() {
  TGroupeDeTravail* g = GroupeDesCouleurs();
  return g ? g->GetJeuCouleurs().CouleurFoncee : TObjetAffichage::GetCouleurSurbrillance();
}
TColor TOnglet::GetCouleurBordure() {
  TGroupeDeTravail* g = GroupeDesCouleurs();
  return g ? g->GetJeuCouleurs().CouleurLight : TObjetAffichage::GetCouleurBordure();
}

// ----------------------------------------------------------------------------------------------

TAffichage::~TAffichage() = default;

// Points at an image owned elsewhere, frees any owned one, and drops the cached menu image so that
// it is built again.
void TAffichage::SetImage(const TGraphique* AImage) {
  FImagePropre.reset();
  FImage = AImage;
  FImageMenu.reset();
}

// The display now owns the image and FImage points at it; the menu cache is dropped for the same
// reason as in SetImage.
void TAffichage::SetImagePropre(std::unique_ptr<TGraphique> AImage) {
  FImagePropre = std::move(AImage);
  FImage = FImagePropre.get();
  FImageMenu.reset();
}

// The colour comes from the root only when that root is a work group; otherwise a warning is
// logged and 0 is returned.
TColor TAffichage::GetCouleurSelection() {
  if (auto* g = dynamic_cast<TGroupeDeTravail*>(GetRacine())) return g->GetCouleurSelection();
  qWarning("Affichage : l'affichage \"%s\" n'est pas sous un groupe de travail", qUtf8Printable(ID));
  return 0;
}

// Built once and cached until the image changes. It copies the h-by-h square that starts at x =
// 3h, so for h = 16 it copies columns 48 to 63.
const TGraphique* TAffichage::GetImageMenu() {
  if (FImageMenu) return FImageMenu.get();
  if (FImage == nullptr || FImage->Image.isNull()) return nullptr;
  const int h = FImage->Height();
  // The fourth frame of the strip, its transparent pixels in the display's transparent colour.
  const QImage source = FImage->Image.convertToFormat(QImage::Format_RGB32);
  QImage carre(h, h, QImage::Format_RGB32);
  carre.fill(VersQColor(TransparentColor));
  const QRgb cle = VersQColor(FImage->TransparentColor).rgb();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < h && 3 * h + x < source.width(); ++x) {
      const QRgb pixel = source.pixel(3 * h + x, y);
      // Pixels that match the source's transparent colour in their low 24 bits are skipped when
      // the source is transparent, so they keep the fill.
      if (!(FImage->Transparent && (pixel & 0xFFFFFF) == (cle & 0xFFFFFF))) carre.setPixel(x, y, pixel);
    }
  auto menu = std::make_unique<TGraphique>(TClasseGraphique::TBitmap);
  menu->Image = carre;
  // The menu image takes its transparency settings from this display, not from the source image.
  menu->Transparent = Transparent;
  menu->TransparentColor = TransparentColor;
  FImageMenu = std::move(menu);
  return FImageMenu.get();
}

// ----------------------------------------------------------------------------------------------

TGroupesDeTravail* TVmGroupeDeTravail::GetGroupesDeTravail() const {
  // Null when the holding collection is not a TGroupesDeTravail, in which case the greyed mode
  // below never applies.
  return dynamic_cast<TGroupesDeTravail*>(Collection());
}

TJeuxCouleurs TVmGroupeDeTravail::GetJeuCouleurs() {
  TGroupesDeTravail* g = GetGroupesDeTravail();
  // While the collection is greyed, the predefined set replaces this group's own colours.
  if (g != nullptr && g->AffichageEnGris) return JeuCouleursPredefini(JC_Souris);
  return JeuCouleurs;
}

void TVmGroupeDeTravail::SetJeuCouleurs(const TJeuxCouleurs& AJeu) {
  TGroupesDeTravail* g = GetGroupesDeTravail();
  // While greyed, a new set is ignored, so the stored one comes back once greyed mode ends.
  if (g != nullptr && g->AffichageEnGris) return;
  JeuCouleurs = AJeu;
}

namespace {

// Routes the activation queries of a tab or display to the work groups' collection that holds the
// tree's work group, else copies the work group's own handler.
void AffichageBrancherDemande(TObjetAffichage* AObjet, TObjetAffichage* AGroupe) {
  // Nothing happens without a group. The lambda keeps a pointer to the collection that holds the
  // group, which through the tree holds this object; the other branch copies the handler as it is
  // now, so later changes to the group's handler are not seen.
  if (AGroupe == nullptr) return;
  if (auto* groupes = dynamic_cast<TGroupesDeTravail*>(AGroupe->Collection())) {
    AObjet->OnDemandeActivation = [groupes](TObjetAffichage* ASender, bool AFromUserInterface, bool& AActivate) {
      groupes->OnQueryActivation(ASender, AFromUserInterface, AActivate);
    };
  } else {
    AObjet->OnDemandeActivation = AGroupe->OnDemandeActivation;
  }
}

}  // namespace

TVmOnglet::TVmOnglet(const QString& AID) : TOnglet(AID) {}

TVmOnglet::TVmOnglet(TCollectionAffichage* ACollection, const QString& AID) : TOnglet(ACollection, AID) {
  // Routed only when the tab was added to a collection; a null group makes the routing do nothing.
  if (Collection() != nullptr) AffichageBrancherDemande(this, GetGroupeDeTravail());
}

// Each name is loaded at most once: whatever the loader returns is stored under that name and
// returned on later calls.
const TGraphique* TVmOnglet::GetImage(const QString& ANom) {
  auto i = FImages.find(ANom);
  if (i == FImages.end())
    i = FImages.emplace(ANom, ChargerGraphiqueRessource(TClasseGraphique::TVmPngImage, ANom)).first;
  return i->second.get();
}

TVmAffichage::TVmAffichage(const QString& AID) : TAffichageCommun(AID) {}

TVmAffichage::TVmAffichage(TCollectionAffichage* ACollection, const QString& AID) : TAffichageCommun(ACollection, AID) {
  // Routed through the root, which for a display under a tab is the work group, and only when the
  // display has a parent.
  if (Collection() != nullptr && GetParent() != nullptr) AffichageBrancherDemande(this, GetRacine());
}

// An empty frame class gives null; otherwise the factory builds the frame with AOwner as its
// owner.
QWidget* TVmAffichage::CreerFrame(QWidget* AOwner, const TClasseFrame& AClasse) {
  if (!AClasse) return nullptr;
  return AClasse(AOwner);
}
