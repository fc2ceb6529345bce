/*
 * Builds a directory import source and the view that stores its settings. The source opens one
 * connection on first use through Annuaire() and lists object classes and their attributes to form
 * the offered columns. InitialiserSource then runs a single search, and ProchainTupleImport walks
 * its entries through FNoLigne. ImporterTuple and GetEntreeCourante turn attribute values into
 * text through Texte, which caches each attribute's syntax. The simulation view reads and writes
 * the server settings and a remembered, encrypted password, and stores the classes and filter
 * chosen for each table under a REQUETES sub-property.
 */
#include "source_ldap.h"

#include "brouilleur.h"
#include "comparaison_textes.h"
#include "format.h"
#include "pile_gestion_message_simple.h"
#include "proprietes.h"

#include <algorithm>

namespace {

// "LDAP://server:port/" to "ldap://server:port" (the scheme in lower case, no final "/").
QString AdresseLDAP(const QString& AURL) {
  QString adresse = AURL.trimmed();
  while (adresse.endsWith(u'/')) adresse.chop(1);
  const qsizetype separateur = adresse.indexOf(QStringLiteral("://"));
  if (separateur > 0) adresse = adresse.left(separateur).toLower() + adresse.mid(separateur);
  return adresse;
}

const QString NomRequetesLDAP = QStringLiteral("REQUETES");
constexpr int TailleBlobMotDePasseLDAP = 28;

}  // namespace

// ---------------------------------------------------------------------------------------------
// TSourceImportLDAP

TSourceImportLDAP::TSourceImportLDAP(const QString& ALogin, const QString& APassword, const QString& AURL,
                                     const QString& ARacine, const QString& AFiltreRequete)
    : TSourceImportAvecSelection(nullptr),
      FURL(AURL),
      FRacine(ARacine),
      FLogin(ALogin),
      FPassword(APassword),
      FObjetRequete(AURL + ARacine),
      FFiltreRequete(AFiltreRequete),
      FOptions(std::make_unique<TOptionsFormatImportExport>()) {
  FOptions->SetTypeFormat(ieFormatString);
  // The base class reads options through FOptionsFormat; it points into the object FOptions owns,
  // so both last as long as the source.
  FOptionsFormat = FOptions.get();
}

TSourceImportLDAP::~TSourceImportLDAP() = default;

QString TSourceImportLDAP::Racine() const {
  return FObjetRequete.startsWith(FURL) ? FObjetRequete.mid(FURL.size()) : FRacine;
}

IAnnuaire& TSourceImportLDAP::Annuaire() {
  // The connection is made once and kept, so later calls to SetConnexionAnonyme or SetFichierCA do
  // not reach it.
  if (!FDirectory) {
    TypeParametresAnnuaire parametres;
    parametres.URL = AdresseLDAP(FURL);
    parametres.Anonyme = FConnexionAnonyme;
    parametres.Login = FLogin;
    parametres.MotDePasse = FPassword;
    parametres.FichierCA = FFichierCA;
    auto annuaire = CreerConnexionAnnuaire(parametres);
    annuaire->Connecter();
    // Stored only after Connecter returns: a failed connection leaves FDirectory empty, and the
    // next call tries again.
    FDirectory = std::move(annuaire);
  }
  return *FDirectory;
}

void TSourceImportLDAP::ListerObjectClasses(QStringList& AListe) {
  IAnnuaire* annuaire = nullptr;
  try {
    annuaire = &Annuaire();
  } catch (const EErreurAnnuaire&) {
    throw EErreurRechercheLDAP(LireChaine(ImportLDAP_RS_ErrConnexionImpossible));
  }
  QStringList classes;
  try {
    classes = annuaire->ObjectClasses(Racine());
  } catch (const EErreurAnnuaire&) {
    throw EErreurRechercheLDAP(LireChaine(ImportLDAP_RS_ErrRechercheInterrompue));
  }
  // AListe is expected to be sorted without regard to case. The equality check skips a class
  // already present in any case, so "Person" is not added next to "person".
  const auto avant = [](const QString& A, const QString& B) { return ComparerTexteSansCasse(A, B) < 0; };
  for (const QString& classe : classes) {
    const auto place = std::lower_bound(AListe.begin(), AListe.end(), classe, avant);
    if (place != AListe.end() && ComparerTexteSansCasse(*place, classe) == 0) continue;
    AListe.insert(place, classe);
  }
}

void TSourceImportLDAP::InitialiserListeChamps(const QStringList& AObjectClass) {
  // Both the selected and the offered columns are emptied before the classes are read.
  ViderChamps();
  IAnnuaire& annuaire = Annuaire();
  for (const QString& classe : AObjectClass) {
    QStringList obligatoires;
    QStringList optionnels;
    // An unknown class throws EErreurAnnuaire directly; it is not turned into
    // EErreurRechercheLDAP.
    if (!annuaire.AttributsClasse(classe, obligatoires, optionnels))
      throw EErreurAnnuaire(32, Format(u"Classe inconnue du schéma : %s", classe));
    for (const QStringList* noms : {&obligatoires, &optionnels}) {
      for (const QString& nom : *noms) {
        // Names are compared without case, so an attribute shared by several classes stays under
        // the first class listed.
        if (FChampSource.contains(nom, Qt::CaseInsensitive)) continue;
        AjouterTableChamps(classe, nom);
        FChampSource.append(nom);
      }
    }
  }
}

void TSourceImportLDAP::InitialiserSource() {
  IAnnuaire& annuaire = Annuaire();
  try {
    FResultat = annuaire.Rechercher(Racine(), FFiltreRequete, FNombreLignes);
  } catch (const EErreurAnnuaire&) {
    // The result is emptied so that a failed search leaves no entries from an earlier search for
    // ProchainTupleImport to walk.
    FResultat = TypeResultatAnnuaire();
    throw EErreurRechercheLDAP(LireChaine(ImportLDAP_RS_ErrRechercheInterrompue));
  }
  // Reset so that the next ProchainTupleImport starts at entry 0 instead of advancing.
  FDonneesEnCours = false;
  FNoLigne = 0;
  if (FProgression) {
    // The bar runs up to the row limit when one is set, otherwise up to the number of entries
    // received.
    FProgression->SetValeurMax(uint32_t(FNombreLignes > 0 ? FNombreLignes : int32_t(FResultat.Entrees.size())));
    FProgression->SetValeur(0);
  }
}

bool TSourceImportLDAP::ProchainTupleImport() {
  // The first call stays on row 0 and later calls advance, so an empty result returns false at
  // once.
  if (!FDonneesEnCours) {
    FDonneesEnCours = true;
    FNoLigne = 0;
  } else {
    ++FNoLigne;
  }
  return FNoLigne < int32_t(FResultat.Entrees.size());
}

QString TSourceImportLDAP::Texte(const TypeEntreeAnnuaire& AEntree, const QString& AAttribut) {
  // Both the entry and the syntax cache are looked up by the lowercased attribute name.
  const auto valeur = AEntree.constFind(AAttribut.toLower());
  if (valeur == AEntree.constEnd()) return QString();
  auto syntaxe = FSyntaxes.constFind(AAttribut.toLower());
  // A syntax is asked for once per attribute. A failed request, or one made with no connection,
  // caches "", which also marks the value as having no known syntax.
  if (syntaxe == FSyntaxes.constEnd()) {
    QString lue;
    try {
      lue = FDirectory ? FDirectory->SyntaxeAttribut(AAttribut) : QString();
    } catch (const EErreurAnnuaire&) {
    }
    syntaxe = FSyntaxes.insert(AAttribut.toLower(), lue);
  }
  return TexteValeurAnnuaire(*syntaxe, !syntaxe->isEmpty(), *valeur, FEnApercu);
}

void TSourceImportLDAP::ImporterTuple(TCorrespondanceImport& ACorresp) {
  // Guards calls made before the first tuple or after the last.
  if (FNoLigne < 0 || FNoLigne >= int32_t(FResultat.Entrees.size()))
    throw EExceptionImportExport(QStringLiteral("Import demandé après fin des données"));
  const TypeEntreeAnnuaire& entree = FResultat.Entrees[size_t(FNoLigne)];
  // Each value is taken by the name of its source column; an attribute the entry lacks gives "".
  for (int32_t i = 0; i < ACorresp.NbChampsSources(); ++i) {
    const QString colonne = ACorresp.GetChampSource(i);
    ACorresp.NotifierDonneeImport(colonne, *FOptions, Texte(entree, colonne));
  }
  if (FProgression) FProgression->SetValeur(uint32_t(FNoLigne));
}

QString TSourceImportLDAP::DesignationEntreeLue() {
  // Noms may be shorter than Entrees; an entry without a name shows an empty name.
  const QString nom = FNoLigne >= 0 && FNoLigne < FResultat.Noms.size() ? FResultat.Noms.at(FNoLigne) : QString();
  return Format(LireChaine(ImportLDAP_RS_Entree), FNoLigne + 1, nom);
}

std::unique_ptr<QStringList> TSourceImportLDAP::GetEntreeCourante() {
  // Returns null before ProchainTupleImport has started the walk, and past the last entry.
  if (!FDonneesEnCours || FNoLigne < 0 || FNoLigne >= int32_t(FResultat.Entrees.size())) return nullptr;
  auto liste = std::make_unique<QStringList>();
  for (const QString& colonne : FChampSource) liste->append(Texte(FResultat.Entrees[size_t(FNoLigne)], colonne));
  return liste;
}

// ---------------------------------------------------------------------------------------------
// TViewImportSimulationLDAP

TViewImportSimulationLDAP::TViewImportSimulationLDAP() : TViewImportSimulation(tsiLDAP) {
  FViewSource = std::make_unique<TViewSourceImportLDAP>();
}

void TViewImportSimulationLDAP::LireOptions(const TProprietes& AProprietes) {
  TViewImportSimulation::LireOptions(AProprietes);
  TViewSourceImportLDAP& vue = *ViewSourceLDAP();
  vue.FURLServeur = AProprietes.Get(QStringLiteral("URL"), QString());
  vue.FRacine = AProprietes.Get(QStringLiteral("RACINE"), QString());
  vue.FLogin = AProprietes.Get(QStringLiteral("LOGIN"), QString());
  vue.FAutoriteCertification = AProprietes.Get(QStringLiteral("AUTORITECERTIFICATION"), QString());
  vue.FAnonyme = AProprietes.Get(QStringLiteral("ANONYME"), true);
  vue.FMemoPwd = AProprietes.Get(QStringLiteral("MEMORISERMDP"), false);
  // Cleared first, so that settings without a remembered password leave none from earlier
  // settings. A blob shorter than 4 bytes is ignored.
  vue.FPwd.clear();
  if (vue.FMemoPwd) {
    const QByteArray blob = AProprietes.GetBlob(QStringLiteral("PWD"));
    if (blob.size() >= 4) vue.FPwd = DecrypterTamponEnChaine(reinterpret_cast<const uint8_t*>(blob.constData()), int(blob.size()));
  }
}

void TViewImportSimulationLDAP::EcrireOptions(TProprietes& AProprietes) const {
  const TViewSourceImportLDAP& vue = *ViewSourceLDAP();
  AProprietes.Affecter(QStringLiteral("URL"), TypeValeurProp(vue.FURLServeur));
  AProprietes.Affecter(QStringLiteral("RACINE"), TypeValeurProp(vue.FRacine));
  AProprietes.Affecter(QStringLiteral("LOGIN"), TypeValeurProp(vue.FLogin));
  AProprietes.Affecter(QStringLiteral("AUTORITECERTIFICATION"), TypeValeurProp(vue.FAutoriteCertification));
  AProprietes.Affecter(QStringLiteral("MEMORISERMDP"), TypeValeurProp(vue.FMemoPwd));
  // A password no longer remembered leaves no blob behind.
  AProprietes.Supprimer(QStringLiteral("PWD"), false);
  if (vue.FMemoPwd && !vue.FPwd.isEmpty()) {
    // A password that is too long is only reported: no blob is written, yet MEMORISERMDP stays
    // true, so reading these settings back gives an empty password.
    if (vue.FPwd.size() > LongueurMaxMotDePasseMemorise) {
      AfficherMessageSimple(true, Format(LireChaine(ImportLDAP_RS_MotDePasseTropLong), LongueurMaxMotDePasseMemorise), QString(),
                            GMS_InformationOk, GMS_BoutonFermer);
    } else {
      uint8_t blob[TailleBlobMotDePasseLDAP];
      // The blob is always TailleBlobMotDePasseLDAP bytes long, whatever the length of the
      // password.
      CrypterChaineDansTampon(vue.FPwd, blob, TailleBlobMotDePasseLDAP);
      AProprietes.AffecterBlob(QStringLiteral("PWD"), blob, TailleBlobMotDePasseLDAP);
    }
  }
  AProprietes.Affecter(QStringLiteral("ANONYME"), TypeValeurProp(vue.FAnonyme));
  // The base settings are written after the LDAP ones.
  TViewImportSimulation::EcrireOptions(AProprietes);
}

void TViewImportSimulationLDAP::LireOptionsTable(const TProprietes& AProprietes, const QString& ANomTable) {
  TViewImportSimulation::LireOptionsTable(AProprietes, ANomTable);
  TViewSourceImportLDAP& vue = *ViewSourceLDAP();
  // An empty default keeps requetes non-null when the settings have no REQUETES entry.
  const TProprietes vide;
  const TProprietes* requetes = AProprietes.Get(NomRequetesLDAP, &vide);
  vue.FObjet.clear();
  // Classes are read by rank from 0 until the first missing key: OBJET_T_0 and OBJET_T_1 give two
  // classes, and a gap ends the list.
  for (int32_t rang = 0;; ++rang) {
    const QString nom = QStringLiteral("OBJET_%1_%2").arg(ANomTable).arg(rang);
    if (!requetes->ProprieteExiste(nom)) break;
    vue.FObjet << requetes->Get(nom, QString());
  }
  vue.FFiltre = requetes->Get(QStringLiteral("FILTRE_%1").arg(ANomTable), QString());
  TSourceImportLDAP* source = vue.SourceLDAP();
  // The selected columns are the offered fields that this table's mapping names, each once, in
  // offered order. When none match, the first offered field is used, so the selection is never
  // empty while fields are offered.
  const TProprietes* correspondance = AProprietes.Get(ANomTable, static_cast<const TProprietes*>(nullptr));
  if (!source || !correspondance) return;
  QStringList colonnes;
  for (const TypeChampSelection& offert : source->TousLesChampsSource())
    if (correspondance->ProprieteExiste(offert.Champs) && !colonnes.contains(offert.Champs)) colonnes << offert.Champs;
  if (colonnes.isEmpty() && !source->TousLesChampsSource().empty()) colonnes << source->TousLesChampsSource().front().Champs;
  source->SetListeChamps(colonnes);
}

void TViewImportSimulationLDAP::EcrireOptionsTable(TProprietes& AProprietes, const QString& ANomTable) const {
  const TViewSourceImportLDAP& vue = *ViewSourceLDAP();
  // The REQUETES sub-property is created on first use so that SousProprietes can find it.
  if (!AProprietes.ProprieteExiste(NomRequetesLDAP)) AProprietes.Ajouter(NomRequetesLDAP, TypeValeurProp(TProprietes()));
  TProprietes* requetes = AProprietes.SousProprietes(NomRequetesLDAP);
  if (requetes) {
    for (int32_t rang = 0; rang < vue.FObjet.size(); ++rang)
      requetes->Affecter(QStringLiteral("OBJET_%1_%2").arg(ANomTable).arg(rang), TypeValeurProp(vue.FObjet.at(rang)));
    requetes->Affecter(QStringLiteral("FILTRE_%1").arg(ANomTable), TypeValeurProp(vue.FFiltre));
  }
  // The base table settings are written after the classes and filter.
  TViewImportSimulation::EcrireOptionsTable(AProprietes, ANomTable);
}
