/*
 * Keeps the mail profiles, each a named set of SMTP settings filed under a generated identifier
 * and stored as a PROFIL element of one section of the application's settings document, with the
 * password as hexadecimal of a scrambled buffer. The manager loads that section once when built
 * and keeps the profiles in a map by identifier. On every change it writes the whole section and
 * saves, putting the previous map back when saving fails. AppelantProfilsMessagerie works out
 * whether the caller is an administrator and may receive passwords. The published service stands
 * before the manager for remote peers: each change needs an administrator and is logged, and the
 * list hides passwords from callers not entitled to them.
 */
#include "profils_messagerie.h"

#include "autorisation_utilisateur_actif.h"
#include "brouilleur.h"
#include "chemins.h"
#include "dictionnaire_extensions.h"
#include "exceptions.h"
#include "format.h"
#include "gestionnaire_utilisateurs.h"
#include "interlocuteur.h"
#include "journal_evenements.h"
#include "persistance_parametres.h"
#include "proxies_services.h"
#include "service_profils_serveur.h"
#include "articles_initiaux.h"

#include <QDomDocument>

#include <algorithm>
#include <cstddef>
#include <exception>

// ---- the record descriptions (original offsets, then ours)

namespace {

// Each entry pairs a member with its offset in the stored layout and its type description.
const TypeChampInfo ChampsParametresSmtpProfils[] = {
    ORB_CHAMP_INFO(TypeParametresSmtp, Confirmes, 0, TypeInfoBoolean),
    ORB_CHAMP_INFO(TypeParametresSmtp, NomServeur, 4, TypeInfoUnicodeString),
    ORB_CHAMP_INFO(TypeParametresSmtp, PortIpServeur, 8, TypeInfoWord),
    ORB_CHAMP_INFO(TypeParametresSmtp, NomExpediteur, 12, TypeInfoUnicodeString),
    ORB_CHAMP_INFO(TypeParametresSmtp, AdresseExpediteur, 16, TypeInfoUnicodeString),
    ORB_CHAMP_INFO(TypeParametresSmtp, AdresseReponse, 20, TypeInfoUnicodeString),
    ORB_CHAMP_INFO(TypeParametresSmtp, ConserverUneCopie, 24, TypeInfoBoolean),
    ORB_CHAMP_INFO(TypeParametresSmtp, AdresseDesCopies, 28, TypeInfoUnicodeString),
    ORB_CHAMP_INFO(TypeParametresSmtp, TousEnCopieCachee, 32, TypeInfoBoolean),
    ORB_CHAMP_INFO(TypeParametresSmtp, AvecAuthentification, 33, TypeInfoBoolean),
    ORB_CHAMP_INFO(TypeParametresSmtp, Identifiant, 36, TypeInfoUnicodeString),
    ORB_CHAMP_INFO(TypeParametresSmtp, MotDePasse, 40, TypeInfoUnicodeString),
    ORB_CHAMP_INFO(TypeParametresSmtp, TLSImplicite, 44, TypeInfoBoolean),
    ORB_CHAMP_INFO(TypeParametresSmtp, IgnorerStartTls, 45, TypeInfoBoolean),
    ORB_CHAMP_INFO(TypeParametresSmtp, TimeOut, 48, TypeInfoCardinal),
};

}  // namespace

// Taille is the stored layout's size: TimeOut, the last field and a 32-bit value, sits at 48,
// giving 52. TailleMemoire is the C++ struct's own size.
const TypeInfoType TypeInfoTypeParametresSmtp{.Genre = TTypeKind::tkRecord,
                                              .Nom = "TypeParametresSmtp",
                                              .Taille = 52,
                                              .TailleMemoire = int32_t(sizeof(TypeParametresSmtp)),
                                              .Champs = ChampsParametresSmtpProfils,
                                              .NombreChamps = 15};

namespace {
const TypeChampInfo ChampsProfilMessagerie[] = {
    ORB_CHAMP_INFO(TypeProfilMessagerie, Identifiant, 0, TypeInfoUnicodeString),
    ORB_CHAMP_INFO(TypeProfilMessagerie, Nom, 4, TypeInfoUnicodeString),
    ORB_CHAMP_INFO(TypeProfilMessagerie, Parametres, 8, TypeInfoTypeParametresSmtp),
};
}  // namespace

// Parametres starts at offset 8 and takes the 52 bytes above, so the profile record's stored size
// is 60.
const TypeInfoType TypeInfoTypeProfilMessagerie{.Genre = TTypeKind::tkRecord,
                                                .Nom = "TypeProfilMessagerie",
                                                .Taille = 60,
                                                .TailleMemoire = int32_t(sizeof(TypeProfilMessagerie)),
                                                .Champs = ChampsProfilMessagerie,
                                                .NombreChamps = 3};
// The element description lets the list RecupererListe returns be described in the service
// declaration below.
const TypeInfoType TypeInfoTArrayProfilMessagerie{.Genre = TTypeKind::tkDynArray,
                                                  .Nom = "TArrayProfilMessagerie",
                                                  .Taille = 4,
                                                  .TailleMemoire = int32_t(sizeof(TArrayProfilMessagerie)),
                                                  .TypeElement = &TypeInfoTypeProfilMessagerie};

// ---- the stored form

namespace {

void AjouterTexteProfil(QDomElement& AParent, const QString& ANom, const QString& ATexte) {
  QDomDocument document = AParent.ownerDocument();
  QDomElement e = document.createElement(ANom);
  // An empty text is written without a text node.
  if (!ATexte.isEmpty()) e.appendChild(document.createTextNode(ATexte));
  AParent.appendChild(e);
}

QString TexteBooleenProfil(bool AValeur) { return AValeur ? QStringLiteral("true") : QStringLiteral("false"); }

// A missing element gives a null element whose text is empty, so absent fields read as empty
// strings.
QString ChampProfil(const QDomElement& AProfil, const QString& ANom) { return AProfil.firstChildElement(ANom).text(); }

uint32_t EntierProfil(const QDomElement& AProfil, const QString& ANom) {
  bool ok = false;
  // Surrounding blanks are ignored, so " 587 " reads as 587; a missing or non-numeric text reads
  // as 0.
  const qlonglong v = ChampProfil(AProfil, ANom).trimmed().toLongLong(&ok);
  return ok ? uint32_t(v) : 0;
}

bool BooleenProfil(const QDomElement& AProfil, const QString& ANom) {
  // "true" in any letter case is true; any other text, a missing element included, is false.
  return ChampProfil(AProfil, ANom).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

QString MotDePasseStockeProfil(const QString& AMotDePasse) {
  // The buffer holds two bytes per character plus four, with 16 bytes at least: a 3-character
  // password fills 16 bytes, stored as 32 hexadecimal digits; a 10-character one fills 24 bytes,
  // 48 digits.
  const int taille = std::max(2 * int(AMotDePasse.size()) + 4, 16);
  QByteArray tampon(taille, '\0');
  CrypterChaineDansTampon(AMotDePasse, reinterpret_cast<uint8_t*>(tampon.data()), taille);
  return OctetsEnHexa(tampon);
}

QString MotDePasseLuProfil(const QString& AHexa) {
  // An empty or odd-length text cannot make whole bytes and reads as no password.
  if (AHexa.isEmpty() || AHexa.size() % 2 != 0) return QString();
  QByteArray tampon(AHexa.size() / 2, '\0');
  // A text that does not convert to bytes, or a buffer that does not unscramble (the catch below),
  // reads as an empty password instead of failing the load.
  if (!EssayerHexaEnOctets(AHexa, tampon.data(), tampon.size())) return QString();
  try {
    return DecrypterTamponEnChaine(reinterpret_cast<const uint8_t*>(tampon.constData()), int(tampon.size()));
  } catch (const std::exception&) {
    return QString();
  }
}

// A text an XML file can hold: no control character but tab and line ends, no non-character, no
// half of a surrogate pair.
bool TexteXmlValideProfil(const QString& ATexte) {
  for (qsizetype i = 0; i < ATexte.size(); ++i) {
    const char16_t c = ATexte[i].unicode();
    // A high surrogate followed by a low one is a valid pair and both are skipped: U+D83D U+DE00
    // passes, while U+D83D alone or U+0007 fails.
    if (QChar::isHighSurrogate(c) && i + 1 < ATexte.size() && ATexte[i + 1].isLowSurrogate()) {
      ++i;
      continue;
    }
    if (QChar::isSurrogate(c) || c == 0xFFFE || c == 0xFFFF) return false;
    if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') return false;
  }
  return true;
}

// The texts of a profile that go into the settings file as they are (the password goes scrambled).
void VerifierTextesProfil(const QString& AIdentifiant, const TypeProfilMessagerie& AProfil) {
  // Only the four free texts are checked, because numbers and booleans are written as digits and
  // "true"/"false". The message names the profile by Nom, whichever text failed.
  for (const QString* texte : {&AIdentifiant, &AProfil.Nom, &AProfil.Parametres.NomServeur, &AProfil.Parametres.Identifiant})
    if (!TexteXmlValideProfil(*texte))
      throw Exception(Format(LireChaine(GestionProfilsMessagerie_RS_TexteInvalide_S), AProfil.Nom));
}

}  // namespace

// Ten elements are written: the sender, reply, copy, Confirmes and TousEnCopieCachee fields are
// not stored, so LireProfilMessagerie leaves them at their defaults.
void EcrireProfilMessagerie(QDomElement& AProfil, const TypeProfilMessagerie& ADonnees) {
  const TypeParametresSmtp& p = ADonnees.Parametres;
  AjouterTexteProfil(AProfil, QStringLiteral("IDENTIFIANTPROFIL"), ADonnees.Identifiant);
  AjouterTexteProfil(AProfil, QStringLiteral("NOM"), ADonnees.Nom);
  AjouterTexteProfil(AProfil, QStringLiteral("NOMSERVEUR"), p.NomServeur);
  AjouterTexteProfil(AProfil, QStringLiteral("PORTIPSERVEUR"), QString::number(p.PortIpServeur));
  AjouterTexteProfil(AProfil, QStringLiteral("AVECAUTHENTIFICATION"), TexteBooleenProfil(p.AvecAuthentification));
  AjouterTexteProfil(AProfil, QStringLiteral("IDENTIFIANT"), p.Identifiant);
  AjouterTexteProfil(AProfil, QStringLiteral("MOTDEPASSE"), MotDePasseStockeProfil(p.MotDePasse));
  AjouterTexteProfil(AProfil, QStringLiteral("TLSIMPLICITE"), TexteBooleenProfil(p.TLSImplicite));
  AjouterTexteProfil(AProfil, QStringLiteral("IGNORERSTARTTLS"), TexteBooleenProfil(p.IgnorerStartTls));
  AjouterTexteProfil(AProfil, QStringLiteral("TIMEOUT"), QString::number(p.TimeOut));
}

// The elements are found by name, so their order in the file does not matter.
TypeProfilMessagerie LireProfilMessagerie(const QDomElement& AProfil) {
  TypeProfilMessagerie d;
  d.Identifiant = ChampProfil(AProfil, QStringLiteral("IDENTIFIANTPROFIL"));
  d.Nom = ChampProfil(AProfil, QStringLiteral("NOM"));
  TypeParametresSmtp& p = d.Parametres;
  p.NomServeur = ChampProfil(AProfil, QStringLiteral("NOMSERVEUR"));
  p.PortIpServeur = uint16_t(EntierProfil(AProfil, QStringLiteral("PORTIPSERVEUR")));
  p.AvecAuthentification = BooleenProfil(AProfil, QStringLiteral("AVECAUTHENTIFICATION"));
  p.Identifiant = ChampProfil(AProfil, QStringLiteral("IDENTIFIANT"));
  p.MotDePasse = MotDePasseLuProfil(ChampProfil(AProfil, QStringLiteral("MOTDEPASSE")));
  p.TLSImplicite = BooleenProfil(AProfil, QStringLiteral("TLSIMPLICITE"));
  p.IgnorerStartTls = BooleenProfil(AProfil, QStringLiteral("IGNORERSTARTTLS"));
  p.TimeOut = EntierProfil(AProfil, QStringLiteral("TIMEOUT"));
  return d;
}

// ---- the manager

TGestionProfilsMessagerie::TGestionProfilsMessagerie(IPersistanceParametresApplicatif* AParametres)
    : TObjetInterfacable(true), FParametres(AParametres) {
  // Loading happens once, here; a manager built without settings starts with no profiles.
  Charger();
}

void TGestionProfilsMessagerie::Charger() {
  if (!FParametres) return;
  const QDomElement racine = FParametres->GetRacine();
  const QDomElement section = racine.firstChildElement(SectionProfilsMessagerie);
  for (QDomElement e = section.firstChildElement(QStringLiteral("PROFIL")); !e.isNull();
       e = e.nextSiblingElement(QStringLiteral("PROFIL"))) {
    TypeProfilMessagerie p = LireProfilMessagerie(e);
    // When two PROFIL elements have the same identifier, the later one replaces the earlier.
    FProfils[p.Identifiant] = std::move(p);
  }
}

TArrayProfilMessagerie TGestionProfilsMessagerie::RecupererListe() {
  TArrayProfilMessagerie r;
  r.reserve(FProfils.size());
  // The list follows the map's order, sorted by identifier, not the order of addition.
  for (const auto& [identifiant, profil] : FProfils) r.push_back(profil);
  return r;
}

void TGestionProfilsMessagerie::VerifierNomUnique(const QString& ANom, const QString& AIdentifiantExclu) const {
  for (const auto& [identifiant, profil] : FProfils) {
    // Names compare ignoring letter case, so "Bureau" and "BUREAU" clash; the profile being
    // modified is skipped so it may keep its own name.
    if (identifiant != AIdentifiantExclu && profil.Nom.compare(ANom, Qt::CaseInsensitive) == 0)
      throw Exception(Format(LireChaine(GestionProfilsMessagerie_RS_NomExistant_S), ANom));
  }
}

void TGestionProfilsMessagerie::AjouterProfil(const TypeProfilMessagerie& AProfil) {
  // An addition compares with every stored profile: no identifier is excluded.
  VerifierNomUnique(AProfil.Nom, QStringLiteral("\x01"));
  TypeProfilMessagerie p = AProfil;
  // Any identifier the caller put in the record is replaced by a new one.
  p.Identifiant = TVmFactoryGUID::CreateGUID();
  // Checked after the identifier is set, since the identifier is one of the texts checked.
  VerifierTextesProfil(p.Identifiant, p);
  // The map as it was, put back by Enregistrer when the save fails.
  const std::map<QString, TypeProfilMessagerie> avant = FProfils;
  FProfils[p.Identifiant] = p;
  Enregistrer(avant);
}

void TGestionProfilsMessagerie::ModifierProfil(const QString& AIdentifiant, const TypeProfilMessagerie& AProfil) {
  VerifierNomUnique(AProfil.Nom, AIdentifiant);
  VerifierTextesProfil(AIdentifiant, AProfil);
  // The copy stored keeps the identifier it is filed under, whatever the record names: the file is
  // read back by the stored identifier, where another profile's would replace that profile.
  TypeProfilMessagerie p = AProfil;
  p.Identifiant = AIdentifiant;
  const std::map<QString, TypeProfilMessagerie> avant = FProfils;
  FProfils[AIdentifiant] = std::move(p);
  Enregistrer(avant);
}

void TGestionProfilsMessagerie::SupprimerProfil(const QString& AIdentifiant) {
  const std::map<QString, TypeProfilMessagerie> avant = FProfils;
  // An unknown identifier erases nothing, but the unchanged list is still written and saved.
  FProfils.erase(AIdentifiant);
  Enregistrer(avant);
}

// Writes one PROFIL element per profile, in identifier order, into the section element the
// settings hand back; it is reached only from Enregistrer, after its check that FParametres is
// set.
void TGestionProfilsMessagerie::EcrireSection() {
  QDomElement section;
  FParametres->EcrireSection(SectionProfilsMessagerie, 1, section, true);
  QDomDocument document = section.ownerDocument();
  for (const auto& [identifiant, profil] : FProfils) {
    QDomElement e = document.createElement(QStringLiteral("PROFIL"));
    EcrireProfilMessagerie(e, profil);
    section.appendChild(e);
  }
}

void TGestionProfilsMessagerie::Enregistrer(const std::map<QString, TypeProfilMessagerie>& AAvant) {
  // Without settings, changes live only in the map.
  if (!FParametres) return;
  std::exception_ptr erreur;
  try {
    EcrireSection();
    // A save reported as failed, with no exception, falls through to the map being put back and
    // SWriteError being thrown.
    if (FParametres->Enregistrer()) return;
  } catch (...) {
    erreur = std::current_exception();
  }
  // A change reported not saved is not kept: neither the list given to the callers nor the next
  // save (of a profile or of another section) carries it. A failed save puts the settings back as
  // the file holds them; a failure before it, the section is put back from the profiles kept.
  FProfils = AAvant;
  if (erreur) {
    // The section is rewritten from the restored map; a second failure is swallowed so that the
    // first error is the one that propagates.
    try {
      EcrireSection();
    } catch (...) {
    }
    std::rethrow_exception(erreur);
  }
  throw Exception(LireChaine(SWriteError));
}

// ---- who calls

namespace {
// Empty until DefinirTestServeurAppelantProfils is called; while empty, no caller on another
// connection receives passwords.
std::function<bool(int32_t)> TestServeurAppelantProfils;
}  // namespace

void DefinirTestServeurAppelantProfils(std::function<bool(int32_t AIdentConnexion)> ATest) {
  TestServeurAppelantProfils = std::move(ATest);
}

TypeAppelantProfilsMessagerie AppelantProfilsMessagerie() {
  TypeAppelantProfilsMessagerie a;
  const TRef<IGestionNetBaseUtilisateurs> gestion = GetGestionNetBaseUtilisateurs();
  TBaseXiUtilisateurs* base = gestion ? gestion->GetBaseXi() : nullptr;
  // With no user manager or no user base, the caller is not an administrator.
  a.Administrateur = base && EstAdministrateurActif(base);
  const TypeUtilisateurActif actif = LireUtilisateurActif();
  int32_t connexion = 0;
  // With no calling connection, or the controller's own, the caller receives passwords; any other
  // connection depends on the registered test.
  if (!ConnexionAppelante(connexion) || connexion == IdentConnexionControleur) {
    a.RecoitMotsDePasse = true;
    a.Description = QStringLiteral("utilisateur %1 sur le contrôleur").arg(actif.IdentUtilisateur);
  } else {
    a.RecoitMotsDePasse = TestServeurAppelantProfils && TestServeurAppelantProfils(connexion);
    a.Description = QStringLiteral("utilisateur %1, connexion %2").arg(actif.IdentUtilisateur).arg(connexion);
  }
  return a;
}

// ---- the published service

namespace {

// The client side of the published interface: each method forwards its arguments through Appeler
// and returns the remote result.
class TClientServiceProfilsMessagerie : public TConcentrateurType<IServiceProfilsMessagerie> {
 public:
  using TConcentrateurType::TConcentrateurType;
  using I = IServiceProfilsMessagerie;
  TArrayProfilMessagerie RecupererListe() override { return Appeler<&I::RecupererListe>(); }
  void AjouterProfil(const TypeProfilMessagerie& p) override { Appeler<&I::AjouterProfil>(p); }
  void ModifierProfil(const QString& i, const TypeProfilMessagerie& p) override { Appeler<&I::ModifierProfil>(i, p); }
  void SupprimerProfil(const QString& i) override { Appeler<&I::SupprimerProfil>(i); }

 protected:
  ~TClientServiceProfilsMessagerie() override = default;
};

const QString CategorieSecuriteProfils = QString::fromUtf8("Sécurité");

}  // namespace

const TDeclarationInterface& DeclarationServiceProfilsMessagerie() {
  using I = IServiceProfilsMessagerie;
  // Built once on first use and then shared: the interface name, then each method with its
  // parameters' names, passing modes and types, with RecupererListe also giving its result type.
  static const TDeclarationInterface d = DeclarerInterface<I, TClientServiceProfilsMessagerie>(
      "IServiceProfilsMessagerie",
      {Methode<&I::RecupererListe>("RecupererListe", {}, &TypeInfoTArrayProfilMessagerie),
       Methode<&I::AjouterProfil>("AjouterProfil", {Const("AProfil", TypeInfoTypeProfilMessagerie)}),
       Methode<&I::ModifierProfil>("ModifierProfil", {Valeur("AIdentifiant", TypeInfoUnicodeString),
                                                      Const("AProfil", TypeInfoTypeProfilMessagerie)}),
       Methode<&I::SupprimerProfil>("SupprimerProfil", {Valeur("AIdentifiant", TypeInfoUnicodeString)})});
  return d;
}

TServiceProfilsMessagerie::TServiceProfilsMessagerie(TListeProxiesServicesInvocables* AListe,
                                                     IGestionProfilsMessagerie* AGestion,
                                                     TypeSourceAppelantProfils AAppelant)
    : TServiceInvocable(AListe), FGestion(AGestion), FAppelant(std::move(AAppelant)) {}

void TServiceProfilsMessagerie::DeclarerProxies() {
  // The proxy is built from the declaration above and bound to the service's identifier.
  TRef<TProxyAutoServiceInvocable> proxy(::Creer<TProxyAutoServiceInvocable>(DeclarationServiceProfilsMessagerie()));
  proxy->SetService(IServiceProfilsMessagerie::IID);
  // Every kind of peer may call; what each may do is decided per call.
  RecenserProxy(IServiceProfilsMessagerie::IID, proxy.get(), 0xFFFFFFFFu);
}

TypeAppelantProfilsMessagerie TServiceProfilsMessagerie::Autoriser(const QString& ANom) {
  // The caller is worked out afresh on each call and returned, so ModifierProfil can reuse it.
  TypeAppelantProfilsMessagerie appelant = FAppelant();
  if (appelant.Administrateur) return appelant;
  // A refused change is logged as a security failure, naming what was asked and the caller, before
  // the exception leaves.
  JournaliserDesQuePossible(CategorieSecuriteProfils, LireChaine(PrioriteEchecSecurite),
                            Format(LireChaine(ServiceProfilsMessagerie_RS_Refus_S), ANom), appelant.Description);
  throw Exception(LireChaine(ServiceProfilsMessagerie_RS_ModificationRefusee));
}

TArrayProfilMessagerie TServiceProfilsMessagerie::RecupererListe() {
  TArrayProfilMessagerie r = FGestion->RecupererListe();
  // Passwords are blanked only in the copy returned, not in the manager.
  if (!FAppelant().RecoitMotsDePasse)
    for (TypeProfilMessagerie& p : r) p.Parametres.MotDePasse.clear();
  return r;
}

void TServiceProfilsMessagerie::AjouterProfil(const TypeProfilMessagerie& AProfil) {
  Autoriser(AProfil.Nom);
  FGestion->AjouterProfil(AProfil);
  // Success is logged only after the manager has stored and saved the change; a failure there
  // throws before the log.
  JournaliserDesQuePossible(CategorieSecuriteProfils, LireChaine(PrioriteSuccesSecurite),
                            Format(LireChaine(ServiceProfilsMessagerie_RS_Ajout_S), AProfil.Nom), FAppelant().Description);
}

void TServiceProfilsMessagerie::ModifierProfil(const QString& AIdentifiant, const TypeProfilMessagerie& AProfil) {
  const TypeAppelantProfilsMessagerie appelant = Autoriser(AProfil.Nom);
  TypeProfilMessagerie profil = AProfil;
  // A caller shown blank passwords sends one back blank: the stored password stays.
  if (!appelant.RecoitMotsDePasse && profil.Parametres.MotDePasse.isEmpty()) {
    // When no stored profile has this identifier, the password stays blank.
    for (const TypeProfilMessagerie& stocke : FGestion->RecupererListe())
      if (stocke.Identifiant == AIdentifiant) profil.Parametres.MotDePasse = stocke.Parametres.MotDePasse;
  }
  FGestion->ModifierProfil(AIdentifiant, profil);
  JournaliserDesQuePossible(CategorieSecuriteProfils, LireChaine(PrioriteSuccesSecurite),
                            Format(LireChaine(ServiceProfilsMessagerie_RS_Modification_S), AProfil.Nom),
                            FAppelant().Description);
}

void TServiceProfilsMessagerie::SupprimerProfil(const QString& AIdentifiant) {
  // A deletion has no name at hand, so the identifier appears in the refusal and in the log.
  Autoriser(AIdentifiant);
  FGestion->SupprimerProfil(AIdentifiant);
  JournaliserDesQuePossible(CategorieSecuriteProfils, LireChaine(PrioriteSuccesSecurite),
                            Format(LireChaine(ServiceProfilsMessagerie_RS_Suppression_S), AIdentifiant),
                            FAppelant().Description);
}

// ---- registration

TRef<IGestionProfilsMessagerie> GetGestionProfilsMessagerie() { return GetService<IGestionProfilsMessagerie>(); }

TRef<IServiceProfilsMessagerie> GetServiceProfilsMessagerie(TListeProxiesServicesInvocables* AListe) {
  // No list, or no proxy registered for the interface, gives a null reference.
  if (!AListe || !AListe->ProxyRecense(IServiceProfilsMessagerie::IID)) return nullptr;
  return Supports<IServiceProfilsMessagerie>(AListe->GetService(IServiceProfilsMessagerie::IID));
}

namespace {
TListeProxiesServicesInvocables* ListePublicationProfils() {
  const TRef<IGestionnaireInterlocuteurs> gestionnaire = GetGestionnaireInterlocuteurs();
  // The result is null at the first missing link: no interlocutor manager, no broadcast
  // interlocutor, or no default proxy list.
  const TRef<IInterlocuteur> interlocuteur =
      gestionnaire ? gestionnaire->GetInterlocuteur(NumeroInterlocuteurDiffusionUtilisateurs) : TRef<IInterlocuteur>();
  return interlocuteur ? interlocuteur->GetListeProxiesParDefaut() : nullptr;
}
}  // namespace

void DemarrerProfilsMessagerie(IPersistanceParametresApplicatif* AParametres) {
  // The manager loads the profiles as it is built, then is registered as an extension under its
  // interface identifier.
  TRef<IGestionProfilsMessagerie> gestion(Creer<TGestionProfilsMessagerie>(AParametres));
  TSingletonDictionnaireExtensions::AjouterExtension({IGestionProfilsMessagerie::IID}, TRef<IInterface>(gestion.get()));
  // The service is built only when the publication list exists; the manager stays available
  // locally either way.
  if (TListeProxiesServicesInvocables* liste = ListePublicationProfils())
    TRef<TServiceProfilsMessagerie> service(Creer<TServiceProfilsMessagerie>(liste, gestion.get()));
}

void ArreterProfilsMessagerie() {
  if (TListeProxiesServicesInvocables* liste = ListePublicationProfils())
    liste->SetProxy(IServiceProfilsMessagerie::IID, nullptr);
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionProfilsMessagerie::IID);
}
