#pragma once
// The developer option sets of the product: "Options Ob Debug" (the product's debug switches),
// "Options CommunProduits" (the options common to the products) beside "Options Librairies"
// (options_librairies.h), each in a global record that the program reads directly, and the
// product's feature switches (TFonctionnaliteOb). ChargerOptionsDeclarees sets them at start-up
// and loads each from its file in the options folder when there is one.

#include "objet.h"
#include "options_wrapper.h"

#include <QString>

#include <cstdint>
#include <vector>

// --- Options Ob Debug ---

struct TypeOptionsObDebug {
  bool NumeroCoursDansColonne = false;
  bool NumeroCoursDansBloc = false;
  bool NumeroCoursDansFicheCours = false;
  bool SauvegardeEnMinutes = false;
  int32_t LimiteNbMessagesNouveauCalculateur = 0;
  bool NumeroMemoCours = false;
  bool AvecDemandeReservation = false;
  bool AncienneGrilleVisible = false;
  bool PageDebogageServiceWeb = false;
  bool EspaceMobileAppariteur = false;  // option "Espace mobile appariteur"
};
TypeOptionsObDebug& OptionsObDebug();
// The starting values of a development session (the libraries' debug option on at start-up).
TypeOptionsObDebug OptionsObDebugDeveloppement();

class TOptionsWrapperDebug : public TOptionsWrapper {
 public:
  TOptionsWrapperDebug();
  void BindOptions(TypeModeLiaison AMode) override;
  QString NomClasse() const override { return QStringLiteral("TOptionsWrapperDebug"); }
};

// --- Options CommunProduits ---

struct TypeOptionsCommunProduits {
  bool debug = false;
  bool autoriser_mdpSPR_vide = false;
  bool tracetachecompactage = false;
  bool autoriser_motdepasseadminvide = false;
  struct {
    bool urltestactive = false;
    QString urltest = QStringLiteral("https://export-sts.test.velmora.invalid/demande");
  } demandeexportsts;
  struct {
    bool urltestactive = false;
    QString urltest = QStringLiteral("https://export-ent.test.velmora.invalid/demande");
  } demandeexportent;
  struct {
    bool actif = true;
    bool testserveurmaj = false;
    bool urltestactive = false;
    QString urltest = QStringLiteral("https://maj.test.velmora.invalid/service");
    uint32_t timersleep = 0;
  } majautoserviceweb;
  struct {
    bool urltestactive = false;
    QString urltest = QStringLiteral("https://infos.test.velmora.invalid/service");
  } infosdynserviceweb;
  struct {
    bool Envoyer = true;
    bool TracerEnvoi = false;
    bool TracerReponse = false;
    bool ModeTest = false;
    QString NomServeurTest = QStringLiteral("sms.test.velmora.invalid");
    int32_t PortServeurTest = 80;
    int32_t VersionGestionnaireSMS = 30;
  } SMS;
  bool VerifRegistreMenuVelmora = true;
  struct {
    int32_t Seuil = 20;
    int32_t NbNotifications = 10;
  } NotifiantReseau;
  struct {
    bool TracesThreadEcoute = false;
  } serveurhttp;
};
TypeOptionsCommunProduits& OptionsCommunProduits();
const std::vector<TypeDeclOption>& DeclarationsOptionsCommunProduits();
const TypeDeclarationOptions& DeclarationOptionsCommunProduits();

class TOptionsWrapperCommunProduits : public TOptionsWrapperRTTI<TypeOptionsCommunProduits> {
 public:
  TOptionsWrapperCommunProduits();
  QString NomClasse() const override { return QStringLiteral("TOptionsWrapperCommunProduits"); }
};

// --- Start-up ---

// In this order: the libraries' options to their defaults; the debug options to the development
// values when the libraries' debug option is on at that moment (never, with the defaults), else
// off, then "Options Ob Debug.xml"; "Options Librairies.xml"; the common products' options to
// their defaults, then "Options CommunProduits.xml".
void ChargerOptionsDeclarees();

// --- Feature switches ---

enum TypePaysDistribution : uint8_t { FRANCE, ITALIE, BELGIQUE, SUISSE, PAYSBAS, ALLEMAGNE, ANGLETERRE, MAROC };

class TFonctionnaliteOb : public TObject {
 public:
  explicit TFonctionnaliteOb(TypePaysDistribution AVersionPays) : FVersionPays(AVersionPays) {}
  // On when the debug option AvecDemandeReservation is, else the switch's own value.
  bool GestionDemandeReservation() const;

  TypePaysDistribution FVersionPays;
  bool FGestionDemandeReservation = false;
  bool FObligationSuiviPublicationHTML = true;
};
