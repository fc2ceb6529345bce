#pragma once
// Dialogs described by text form resources (type "DFM"): the kind of dialog, its title, its
// buttons and its rich text. TVmTraductionEditeur is what such a description is read into: it
// builds the dialog of the chosen kind around a rich-text frame. TVmMrFicheEditeur is the
// help-sheet kind, whose title can be typed in place while the text is written. TMonsieurFiche is
// the dialog-text service (IMonsieurFiche): it shows such a dialog by its resource name and reads
// its title.
// The resources may come from a language pack: their reading is bounded and every error gives an
// empty result, never a crash.

#include "messages.h"
#include "monsieur_fiche.h"
#include "objet_interfacable.h"
#include "texte_riche.h"

#include <QLineEdit>
#include <QPointer>

#include <array>
#include <memory>
#include <optional>
#include <vector>

// ---- The text form format ----

struct TTexteValeurDfm {
  enum TGenre { Entier, Reel, Chaine, Identifiant, Ensemble, Binaire, Liste, Collection };
  TGenre Genre = Entier;
  qint64 Nombre = 0;
  double NombreReel = 0;
  QString Texte;                                                        // string, identifier
  QStringList Elements;                                                 // set
  QByteArray Octets;                                                    // binary
  std::vector<TTexteValeurDfm> Valeurs;                                 // list
  std::vector<std::vector<std::pair<QString, TTexteValeurDfm>>> Items;  // collection
};

struct TTexteObjetDfm {
  QString Nom;
  QString Classe;
  std::vector<std::pair<QString, TTexteValeurDfm>> Proprietes;
  std::vector<TTexteObjetDfm> Enfants;
};

struct TLimitesDfm {
  qsizetype TailleMaximale = 1024 * 1024;  // characters
  int ProfondeurMaximale = 16;             // nested objects, lists and collections
};

// Reads a text form description. False, with the reason, on anything malformed or beyond limits.
bool LireTexteDfm(const QString& ATexte, TTexteObjetDfm& AObjet, QString* AErreur = nullptr,
                  const TLimitesDfm& ALimites = TLimitesDfm());

// The text of the resource ANom of type "DFM" (its encoding from its byte-order mark, else the
// process default); nullopt when there is none, when the name is not a plain name or when it is
// too large.
std::optional<QString> LireRessourceDfm(const QString& ANom);

// The title a description states on its line "  Titre = '…'" in the form text syntax: quoted
// parts and #nnn character codes; empty when it has none or when it goes on with "+".
QString ExtraireTitreFiche(const QString& ATexte);

// ---- The editors ----

class TEditeurPossible {
 public:
  bool Possible = false;
  TVmBDBoutons Boutons;
  bool operator==(const TEditeurPossible&) const = default;
};

class TVmMrFicheEditeur : public TVmCustomMrFiche {
 public:
  using TVmCustomMrFiche::TVmCustomMrFiche;
  // A help sheet with "&Fermer", hosting a rich-text frame of kind VmAide; the RTF file, when
  // named, is loaded into the frame.
  static std::unique_ptr<TVmMrFicheEditeur> Creer(QWidget* AOwner, TVmModeEditeur AMode, TVmbsSkinData* ASkinData,
                                                  const QString& AFichier = QString());

  TVmModeEditeur Mode() const { return FMode; }
  void SetMode(TVmModeEditeur AMode);
  // The title: the edit's text while it is written, else the band's caption.
  QString Caption() const;
  void SetCaption(const QString& ACaption);
  TVmSkinCadreEditeur* CadreEditeur() const { return dynamic_cast<TVmSkinCadreEditeur*>(Cadre()); }
  QLineEdit* EditTitre() const { return FEditTitre; }
  QString FichierRTF() const { return FFichier; }

 protected:
  void resizeEvent(QResizeEvent* AEvenement) override;
  void showEvent(QShowEvent* AEvenement) override;

 private:
  void PlacerEditTitre();
  TVmModeEditeur FMode = VmMVisualisation;
  QPointer<QLineEdit> FEditTitre;
  QString FFichier;
};

class TVmTraductionEditeur : public TVmSkinFrame {
 public:
  explicit TVmTraductionEditeur(QWidget* AOwner = nullptr);
  ~TVmTraductionEditeur() override;
  // The editor in its phases: the frame (bound to the skin data when given), then its settings and
  // the help-sheet kind. Detached: the dialog it builds stays a window of its own.
  static TVmTraductionEditeur* Creer(QWidget* AOwner, bool ADetache = false, TVmbsSkinData* ASkinData = nullptr);

  const TTexteEntetePage& Header() const { return FHeader; }
  void SetHeader(const TTexteEntetePage& AHeader);
  QByteArray TexteRiche() const { return FTexteRiche; }
  void SetTexteRiche(const QByteArray& ATexte);
  QString Titre() const { return FTitre; }
  void SetTitre(const QString& ATitre);
  int LargeurEditeur() const;
  int HauteurEditeur() const;
  void SetLargeurEditeur(int AValeur);
  void SetHauteurEditeur(int AValeur);
  const TEditeurPossible& Possible(TVmTypeEditeur AType) const { return FPossibles[AType]; }
  void SetPossible(TVmTypeEditeur AType, const TEditeurPossible& AValeur);
  TVmTypeEditeur TypeCourant() const { return FTypeCourant; }
  void SetTypeCourant(TVmTypeEditeur AType);
  TVmModeEditeur Mode() const { return FMode; }
  void SetMode(TVmModeEditeur AMode);
  bool Detache() const { return FDetache; }

  // The host: the dialog (nil for VmAucun) and the rich-text frame.
  TVmCustomBoiteDeDialogue* Boite() const { return FBoite; }
  TVmSkinCadreEditeur* Cadre() const { return FCadre; }

  // Reads the description of the resource ANom of type "DFM" into the editor; false (the reason
  // in AErreur) when it is missing or malformed.
  bool ChargerDepuisRessource(const QString& ANom, QString* AErreur = nullptr);
  // The same from the text of a description.
  bool ChargerDepuisTexte(const QString& ATexte, QString* AErreur = nullptr);

 protected:
  bool ChargerRessourceFiche() override { return false; }
  void resizeEvent(QResizeEvent* AEvenement) override;

 private:
  void InitialiserEditeur();
  TVmTypeEditeur TypeAdmis(TVmTypeEditeur AType) const;
  void SauverHote();
  void LibererHote();
  void ConstruireHote();
  void RemplirEditeur();
  QWidget* Hote() const;
  bool AppliquerPropriete(const QString& ANom, const TTexteValeurDfm& AValeur, QString& AErreur);

  TTexteEntetePage FHeader;
  bool FHeaderDefini = false;
  QByteArray FTexteRiche;
  QString FTitre;
  std::array<TEditeurPossible, VmAide + 1> FPossibles{};
  TVmTypeEditeur FTypeCourant = VmAucun;
  TVmModeEditeur FMode = VmMVisualisation;
  QPointer<TVmCustomBoiteDeDialogue> FBoite;
  QPointer<TVmSkinCadreEditeur> FCadre;
  bool FDetache = false;
  bool FEnSauvegarde = false;
  bool FInitialise = false;
};

// The dialog-text service.
class TMonsieurFiche : public TObjetInterfacable, public IMonsieurFiche {
  ORB_INTERFACES(TObjetInterfacable, IMonsieurFiche)
 public:
  TMonsieurFiche() : TObjetInterfacable(true) {}
  int32_t AfficherFiche(const QString& ANomRessource) override;
  void GetTitreFiche(const QString& ANomRessource, QString& ATitre) override;
  int32_t AfficherFiche2(const QString& ANomRessource) override { return AfficherFiche(ANomRessource); }
  void GetTitreFiche2(const QString& ANomRessource, QString& ATitre) override { GetTitreFiche(ANomRessource, ATitre); }

 protected:
  ~TMonsieurFiche() override = default;
};

// Registers the service in the locator (what the application does at its initialisation).
void EnregistrerMonsieurFiche();
