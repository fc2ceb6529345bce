/*
 * Defines the product's two option sets and their start-up loading. Each set lives in a
 * function-local static record that the program reads directly. A wrapper ties each record's
 * fields to option names: field by field through Bind for the debug set, or through a table of
 * field offsets and type infos for the common set. ChargerOptionsDeclarees resets the records
 * before loading each file, so the order of its steps decides which values a file can override.
 */
#include "options_declarees.h"

#include "options_librairies.h"

#include <cstddef>

// --- Options Ob Debug ---

TypeOptionsObDebug& OptionsObDebug() {
  // Built on first call and shared by every caller. Loading assigns to it in place, so references
  // taken earlier stay valid.
  static TypeOptionsObDebug options;
  return options;
}

// Starts from the defaults and turns on six switches, with LimiteNbMessagesNouveauCalculateur at 2
// instead of 0. SauvegardeEnMinutes, NumeroMemoCours and EspaceMobileAppariteur stay off.
TypeOptionsObDebug OptionsObDebugDeveloppement() {
  TypeOptionsObDebug o;
  o.NumeroCoursDansColonne = true;
  o.NumeroCoursDansBloc = true;
  o.NumeroCoursDansFicheCours = true;
  o.LimiteNbMessagesNouveauCalculateur = 2;
  o.AvecDemandeReservation = true;
  o.AncienneGrilleVisible = true;
  o.PageDebogageServiceWeb = true;
  return o;
}

// The marked name is the one given to Bind for PageDebogageServiceWeb below; the two must be kept
// identical.
TOptionsWrapperDebug::TOptionsWrapperDebug() : TOptionsWrapper(QStringLiteral("Options Ob Debug")) {
  // A debugging page open on the web service lowers security.
  FOptionsSensibles << QStringLiteral("PageDebogageServiceWeb");
}

// Binds each field of the global record under a name, with a default value and a description. A
// load through this wrapper therefore changes what the whole program reads.
void TOptionsWrapperDebug::BindOptions(TypeModeLiaison AMode) {
  TypeOptionsObDebug& o = OptionsObDebug();
  Bind(QStringLiteral("NumeroCoursDansColonne"), o.NumeroCoursDansColonne, false,
       QStringLiteral("Active une colonne dans la liste avec le numéro du cours"), AMode);
  Bind(QStringLiteral("NumeroCoursDansBloc"), o.NumeroCoursDansBloc, false,
       QStringLiteral("Ajoute dans chaque bloc le numéro du cours"), AMode);
  Bind(QStringLiteral("NumeroCoursDansFicheCours"), o.NumeroCoursDansFicheCours, false,
       QStringLiteral("Ajoute le numéro du cours et la place du gabarit dans le titre de la fiche cours"), AMode);
  Bind(QStringLiteral("SauvegardeEnMinutes"), o.SauvegardeEnMinutes, false,
       QStringLiteral("Remplace les heures par des minutes dans les fréquences des sauvegardes (monoposte et serveur)"),
       AMode);
  Bind(QStringLiteral("LimiteNbMessagesNouveauCalculateur"), o.LimiteNbMessagesNouveauCalculateur, 0,
       QStringLiteral("Limite le nb de messages (place, semaine) si l'évaluation diffère entre ancien et nouveau"), AMode);
  Bind(QStringLiteral("NumeroMemoCours"), o.NumeroMemoCours, false,
       QStringLiteral("Affiche le numéro article du mémo cours dans la cellule mémo avant le mémo"), AMode);
  Bind(QStringLiteral("AvecDemandeReservation"), o.AvecDemandeReservation, false,
       QStringLiteral("Affiche l'onglet demande de réservation en monoposte"), AMode);
  Bind(QStringLiteral("AncienneGrilleVisible"), o.AncienneGrilleVisible, false,
       QStringLiteral("Affiche les anciennes grilles"), AMode);
  Bind(QStringLiteral("PageDebogageServiceWeb"), o.PageDebogageServiceWeb, false,
       QStringLiteral("Active ou désactive la page de débogage du service web sous /debug"), AMode);
  // This option is bound under the spaced text "Espace mobile appariteur", not under the field
  // name EspaceMobileAppariteur.
  Bind(QStringLiteral("Espace mobile appariteur"), o.EspaceMobileAppariteur, false,
       QStringLiteral("Activer l'espace mobile appariteur"), AMode);
}

// --- Options CommunProduits ---

TypeOptionsCommunProduits& OptionsCommunProduits() {
  static TypeOptionsCommunProduits options;
  return options;
}

// Builds one declaration from a field path. The stringified path is the option name, and offsetof
// places the field in the record, nested paths such as SMS.Envoyer included. ##__VA_ARGS__ drops
// the comma when the trailing true mark is absent.
#define ORB_OPTION(Champ, Type, Descr, ...) \
  TypeDeclOption { #Champ, Descr, int32_t(offsetof(TypeOptionsCommunProduits, Champ)), &Type, ##__VA_ARGS__ }

// The options marked true lower security (an empty password accepted, a test server trusted,
// personal data traced, the internal menu's check skipped): a file sets them only in a development
// configuration or from an administrator's folder.
const std::vector<TypeDeclOption>& DeclarationsOptionsCommunProduits() {
  // Fields are reached by offset, so each type info must fit the field's C++ type: bool with
  // TypeInfoBoolean, QString with TypeInfoUnicodeString, uint32_t with TypeInfoCardinal, and
  // int32_t with TypeInfoInteger.
  static const std::vector<TypeDeclOption> d = {
      ORB_OPTION(debug, TypeInfoBoolean, "active le mode de debug", true),
      ORB_OPTION(autoriser_mdpSPR_vide, TypeInfoBoolean, "autorise un mot de passe vide pour SPR", true),
      ORB_OPTION(tracetachecompactage, TypeInfoBoolean,
                 "active les traces de la tache de compactage dans le journal d'événements"),
      ORB_OPTION(autoriser_motdepasseadminvide, TypeInfoBoolean,
                 "supprime le contrôle sur la taille du mot de passe administrateur", true),
      ORB_OPTION(demandeexportsts.urltestactive, TypeInfoBoolean, "activation url de test de demande d'export KRV vers STS",
                 true),
      ORB_OPTION(demandeexportsts.urltest, TypeInfoUnicodeString, "url de test de demande d'export KRV vers STS", true),
      ORB_OPTION(demandeexportent.urltestactive, TypeInfoBoolean,
                 "activation url de test de demande d'export KRV vers les ENT", true),
      ORB_OPTION(demandeexportent.urltest, TypeInfoUnicodeString, "url de test de demande d'export KRV vers les ENT", true),
      ORB_OPTION(majautoserviceweb.actif, TypeInfoBoolean,
                 "active la mise à jour automatique par le service web (sinon l'ancien outil de mise à jour)"),
      ORB_OPTION(majautoserviceweb.testserveurmaj, TypeInfoBoolean, "activation du serveur-test d'install des MAJ", true),
      ORB_OPTION(majautoserviceweb.urltestactive, TypeInfoBoolean,
                 "activation url de test du service web de MAJ Automatique", true),
      ORB_OPTION(majautoserviceweb.urltest, TypeInfoUnicodeString, "url de test du service web de MAJ Automatique", true),
      ORB_OPTION(majautoserviceweb.timersleep, TypeInfoCardinal, "Temps (en ms) que l'application va mettre pour quitter"),
      ORB_OPTION(infosdynserviceweb.urltestactive, TypeInfoBoolean,
                 "activation url de test du service web des infos dynamiques", true),
      ORB_OPTION(infosdynserviceweb.urltest, TypeInfoUnicodeString, "url de test du service web des infos dynamiques",
                 true),
      ORB_OPTION(SMS.Envoyer, TypeInfoBoolean, "Désactiver cette option pour tests"),
      ORB_OPTION(SMS.TracerEnvoi, TypeInfoBoolean, "Tracer la requête émise", true),
      ORB_OPTION(SMS.TracerReponse, TypeInfoBoolean, "Tracer la réponse", true),
      ORB_OPTION(SMS.ModeTest, TypeInfoBoolean, "Utiliser le serveur sms de test", true),
      ORB_OPTION(SMS.NomServeurTest, TypeInfoUnicodeString, "Nom du Serveur SMS de test", true),
      ORB_OPTION(SMS.PortServeurTest, TypeInfoInteger, "Port du Serveur SMS de test", true),
      ORB_OPTION(SMS.VersionGestionnaireSMS, TypeInfoInteger,
                 "Numero de version du gestionnaire de SMS (par défaut 30 = 3.0)"),
      ORB_OPTION(VerifRegistreMenuVelmora, TypeInfoBoolean, "vérifie le registre avant d'afficher le menu interne",
                 true),
      ORB_OPTION(NotifiantReseau.Seuil, TypeInfoInteger, "Seuil de déclenchement d'envoi des notifications"),
      ORB_OPTION(NotifiantReseau.NbNotifications, TypeInfoInteger, "Nombre de notifications simultanné"),
      ORB_OPTION(serveurhttp.TracesThreadEcoute, TypeInfoBoolean, ""),
  };
  return d;
}
#undef ORB_OPTION

const TypeDeclarationOptions& DeclarationOptionsCommunProduits() {
  static const TypeDeclarationOptions d{"Options CommunProduits", DeclarationsOptionsCommunProduits()};
  return d;
}

// The wrapper gets the global record to fill, a record holding the struct's initial values, and
// the table that places each field by offset.
TOptionsWrapperCommunProduits::TOptionsWrapperCommunProduits()
    : TOptionsWrapperRTTI(OptionsCommunProduits(), TypeOptionsCommunProduits{}, DeclarationOptionsCommunProduits()) {}

// --- Start-up ---

void ChargerOptionsDeclarees() {
  // The libraries' options are reset first, so the debug test on the next line reads the record's
  // default value. A value from the libraries' file cannot reach it, because that file is loaded
  // only two steps later.
  OptionsLibrairies() = TypeOptionsLibrairies{};
  OptionsObDebug() = OptionsLibrairies().debug ? OptionsObDebugDeveloppement() : TypeOptionsObDebug{};
  // The debug file is loaded before the libraries' file, so values it sets replace whichever
  // starting set the line above chose.
  TOptionsWrapper::ChargerDepuisFichier<TOptionsWrapperDebug>();
  TOptionsWrapper::ChargerDepuisFichier<TOptionsWrapperLibrairies>();
  // Reset right before its own load, so a repeated call also starts from the struct's initial
  // values.
  OptionsCommunProduits() = TypeOptionsCommunProduits{};
  TOptionsWrapper::ChargerDepuisFichier<TOptionsWrapperCommunProduits>();
}

// --- TFonctionnaliteOb ---

bool TFonctionnaliteOb::GestionDemandeReservation() const {
  // The debug option can only force the feature on. With the option off, the object's own switch
  // decides.
  return OptionsObDebug().AvecDemandeReservation || FGestionDemandeReservation;
}
