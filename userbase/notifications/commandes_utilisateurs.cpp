/*
 * Implements the user-base network commands and the trust test they share. Each command's Traiter
 * runs on the receiving side: it checks the sender's kind or trust, then asks the registered
 * user-base manager or server component for the work. The two data commands also journal what they
 * hand over. Checks and journalling apply only when FRecu is set, that is for a command read from
 * a peer by DeserialiserRequete, not one built locally. Streams travel as binary blocks written by
 * EcrireBloc and read by LireBloc, and every formatter result here passes through Lu.
 */
#include "commandes_utilisateurs.h"

#include "base_xi.h"
#include "dictionnaire_extensions.h"
#include "format.h"
#include "formatteur_binaire.h"
#include "gestionnaire_utilisateurs.h"
#include "journal_evenements.h"
#include "net_base_utilisateurs.h"
#include "resultat.h"
#include "autorisation_utilisateur_actif.h"
#include "tables_utilisateurs.h"

namespace {
// The ident of the journal's security category.
constexpr const char* CategorieJournalSecurite = "Sécurité";

// A negative formatter result is treated as an incomplete command and raised as EReadError, so
// deserialisation stops instead of going on with fields left at their defaults.
void Lu(int32_t AResultat) {
  if (AResultat < 0) throw EReadError(QStringLiteral("Commande de la base utilisateurs incomplète"));
}

// Stream blocks need IBinaryFormatter; with any other formatter the call raises EInvalidOperation.
IBinaryFormatter* FormateurBinaire(IFormatter* AFormateur) {
  auto* binaire = dynamic_cast<IBinaryFormatter*>(AFormateur);
  if (!binaire) throw EInvalidOperation(QStringLiteral("Un flux ne s'écrit qu'avec un formateur binaire"));
  return binaire;
}

// The buffer is opened for reading and writing, so one object can be filled by the manager or the
// formatter and then read back.
std::unique_ptr<QBuffer> NouveauFlux() {
  auto flux = std::make_unique<QBuffer>();
  flux->open(QIODevice::ReadWrite);
  return flux;
}

// The stream block: written from the stream's start, read in place of the stream's content.
void EcrireBloc(IFormatter* AFormateur, QBuffer* AFlux) { Lu(FormateurBinaire(AFormateur)->EcrireFlux(AFlux)); }

// Reuses the command's buffer when there is one and empties it first, so the received block
// replaces earlier content; the final seek leaves it at its start for a later LireFlux.
void LireBloc(IFormatter* AFormateur, std::unique_ptr<QBuffer>& AFlux) {
  if (!AFlux) AFlux = NouveauFlux();
  AFlux->buffer().clear();
  AFlux->seek(0);
  Lu(FormateurBinaire(AFormateur)->LireFlux(AFlux.get()));
  AFlux->seek(0);
}

// The loading operations of the object registered under IServeur; nil when none is registered.
TRef<IServeurChargementBases> ServeurChargement() {
  // Nil from GetExtension means no server component runs here, and callers then do nothing.
  TRef<IInterface> serveur = TSingletonDictionnaireExtensions::GetExtension(IServeur::IID);
  if (!serveur) return nullptr;
  // A registered object without the loading operations is an error, not an absence, so this throws
  // instead of returning nil.
  TRef<IServeurChargementBases> chargement = Supports<IServeurChargementBases>(serveur);
  if (!chargement)
    throw EExceptionCommandeUtilisateursRefusee(LireChaine(OrdresBaseUtilisateurs_RS_ServeurSansChargement));
  return chargement;
}
}  // namespace

// ---------------------------------------------------------------------------------------------

bool EstUtilisateurDeConfiance(TBaseXiUtilisateurs* ABase, uint8_t AGenreUtilisateur, uint32_t AIdentUtilisateur) {
  // An identity from outside the users table (an extended login) is nobody's administrator.
  if (AGenreUtilisateur != 0 || AIdentUtilisateur == 0) return false;
  // With no base given, the registered manager's is used; without a manager every table stays nil
  // and the answer is false.
  if (!ABase) {
    const TRef<IGestionNetBaseUtilisateurs> gestion = GetGestionNetBaseUtilisateurs();
    ABase = gestion ? gestion->GetBaseXi() : nullptr;
  }
  TXiUtilisateur* utilisateurs = ABase ? ABase->GetTableUtilisateur() : nullptr;
  TXiGroupeUtilisateurs* groupes = ABase ? ABase->GetTableGroupeUtilisateurs() : nullptr;
  TXiAffectationUtilisateur* affectations = ABase ? ABase->GetTableAffectationUtilisateur() : nullptr;
  if (!utilisateurs) return false;
  // The Ident is mapped to a record number of the users table; 0 means no such user.
  const uint32_t numero = utilisateurs->NumeroParIdent(AIdentUtilisateur);
  TypeUtilisateur u;
  if (numero == 0 || !utilisateurs->EssayerLire(numero, u)) return false;
  // The super user is trusted before any guest or group test.
  if (TXiUtilisateur::EstSuperUtilisateur(u)) return true;
  // The guest is refused whether recognised by its kind or as the table's guest record; missing
  // group or assignment tables also give false.
  if (u.GenreUtilisateur == GU_Invite || numero == utilisateurs->NumeroInvite() || !groupes || !affectations)
    return false;
  // 0 means the base has no administration group, so no ordinary user can qualify.
  const uint32_t administration = groupes->NumeroGroupeAdministration();
  if (administration == 0) return false;
  TypeAffectationUtilisateur affectation;
  // Any one readable assignment of the user to the administration group is enough; unreadable
  // assignments are skipped.
  for (const uint32_t a : affectations->ListerAffectationsDeLUtilisateur(numero))
    if (affectations->EssayerLire(a, affectation) && affectation.NumeroGroupeUtilisateurs == administration)
      return true;
  return false;
}

bool EstPairDeConfiance(TBaseXiUtilisateurs* ABase, uint32_t AMasqueGenres, uint8_t AGenreUtilisateur,
                        uint32_t AIdentUtilisateur) {
  // The mask test runs first, so table lookups happen only for server kinds. Example: a relay's
  // bit, 1 << GP_Relais, shares a bit with MasqueGenresServeursUtilisateurs and goes on to the
  // user test.
  return (AMasqueGenres & MasqueGenresServeursUtilisateurs) != 0 &&
         EstUtilisateurDeConfiance(ABase, AGenreUtilisateur, AIdentUtilisateur);
}

// ---------------------------------------------------------------------------------------------

ORB_DEFINIR_SERIALIZABLE(TCommandeReseauBaseUtilisateurs, TCommandeReseau, nullptr)

void TCommandeReseauBaseUtilisateurs::DeserialiserRequete(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) {
  // Set before the base reads the request; only commands that pass through here are subject to
  // VerifierGenreOrigine, VerifierPairDeConfiance and JournaliserEnvoi.
  FRecu = true;
  TCommandeReseau::DeserialiserRequete(AFormateur, AFormat);
}

void TCommandeReseauBaseUtilisateurs::VerifierGenreOrigine(uint32_t AMasque) const {
  if (!FRecu) return;
  // TypeClientOrigine is a mask of kind bits; an empty intersection with AMasque refuses the
  // command, naming its class in the message.
  if ((TypeClientOrigine() & AMasque) == 0)
    throw EExceptionCommandeUtilisateursRefusee(
        Format(LireChaine(OrdresBaseUtilisateurs_RS_CorrespondantNonAutorise_S), ClassType()->NomClasse()));
}

void TCommandeReseauBaseUtilisateurs::VerifierPairDeConfiance() const {
  if (!FRecu) return;
  // Judges the acting user from LireUtilisateurActif together with the origin mask; the nil base
  // lets EstUtilisateurDeConfiance use the registered manager's.
  const TypeUtilisateurActif actif = LireUtilisateurActif();
  if (!EstPairDeConfiance(nullptr, TypeClientOrigine(), actif.GenreUtilisateur, actif.IdentUtilisateur))
    throw EExceptionCommandeUtilisateursRefusee(
        Format(LireChaine(OrdresBaseUtilisateurs_RS_CorrespondantNonAutorise_S), ClassType()->NomClasse()));
}

void TCommandeReseauBaseUtilisateurs::JournaliserEnvoi() const {
  if (!FRecu) return;
  // The connection identifier is cast to signed for the %d placeholder; the kind mask prints as
  // eight hex digits.
  const QString texte = Format(LireChaine(OrdresBaseUtilisateurs_RS_Envoi_SDD), ClassType()->NomClasse(),
                               int32_t(IdentifiantConnexionOrigine()), TypeClientOrigine());
  // Goes to the event journals when they are registered; otherwise the record falls back to the Qt
  // info log.
  if (const TRef<IJournauxEvenements> journaux = GetJournauxEvenements()) {
    journaux->AjouterEvenement(QString::fromUtf8(CategorieJournalSecurite), LireChaine(PrioriteInfo), texte, QString(), 0);
    return;
  }
  qInfo("%s", qUtf8Printable(texte));
}

// ---------------------------------------------------------------------------------------------

ORB_DEFINIR_SERIALIZABLE(TCommandeRecupererBaseUtilisateurs, TCommandeReseauBaseUtilisateurs,
                         &ConstruireObjet<TCommandeRecupererBaseUtilisateurs>)

TCommandeRecupererBaseUtilisateurs::TCommandeRecupererBaseUtilisateurs(IInterlocuteur* AInterlocuteur,
                                                                       bool ATablesNommeesSeulement)
    : TCommandeReseauBaseUtilisateurs(AInterlocuteur), FTablesNommeesSeulement(ATablesNommeesSeulement) {}

// Created lazily and owned through FFlux, so the pointer stays valid while the command lives.
QBuffer* TCommandeRecupererBaseUtilisateurs::Flux() {
  if (!FFlux) FFlux = NouveauFlux();
  return FFlux.get();
}

TRef<IInterface> TCommandeRecupererBaseUtilisateurs::GetInterfaceTransport() {
  // Giving the transport the IOrdreConnexionChiffreeRequise view is what marks this command as one
  // that must travel encrypted.
  return TRef<IInterface>(static_cast<IOrdreConnexionChiffreeRequise*>(this));
}

void TCommandeRecupererBaseUtilisateurs::Traiter(TRef<IResultat>& AResultat) {
  // The result stays nil on success; refusals are raised, not returned.
  AResultat = nullptr;
  // The trust check comes before anything is written, so a refused peer causes no stream to be
  // built.
  VerifierPairDeConfiance();
  TRef<IGestionNetBaseUtilisateurs> gestion = GetGestionNetBaseUtilisateurs();
  // Without a manager the answer carries an empty stream, since SerialiserReponse creates one
  // through Flux.
  if (!gestion) return;
  QBuffer* flux = Flux();
  // Clearing and rewinding keep a reused command from sending stale bytes; the rewind after
  // writing lets EcrireBloc start at the first byte.
  flux->buffer().clear();
  flux->seek(0);
  gestion->EcrireFlux(flux, FTablesNommeesSeulement);
  flux->seek(0);
  // Journalled only after the base was written, so refusals and a missing manager leave no send
  // record.
  JournaliserEnvoi();
}

void TCommandeRecupererBaseUtilisateurs::SerialiserRequete(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) {
  TCommandeReseauBaseUtilisateurs::SerialiserRequete(AFormateur, AFormat);
  // Written after the order's own fields; DeserialiserRequete reads them back in the same order.
  AFormateur->WriteBoolean(FTablesNommeesSeulement);
}

void TCommandeRecupererBaseUtilisateurs::DeserialiserRequete(IFormatter* AFormateur,
                                                             TypeClasseFormatSerialisation AFormat) {
  TCommandeReseauBaseUtilisateurs::DeserialiserRequete(AFormateur, AFormat);
  Lu(AFormateur->ReadBoolean(FTablesNommeesSeulement));
}

void TCommandeRecupererBaseUtilisateurs::SerialiserReponse(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) {
  TCommandeReseauBaseUtilisateurs::SerialiserReponse(AFormateur, AFormat);
  // Field order must match DeserialiserReponse: the flag, then the block.
  AFormateur->WriteBoolean(FTablesNommeesSeulement);
  EcrireBloc(AFormateur, Flux());
}

void TCommandeRecupererBaseUtilisateurs::DeserialiserReponse(IFormatter* AFormateur,
                                                             TypeClasseFormatSerialisation AFormat) {
  TCommandeReseauBaseUtilisateurs::DeserialiserReponse(AFormateur, AFormat);
  Lu(AFormateur->ReadBoolean(FTablesNommeesSeulement));
  LireBloc(AFormateur, FFlux);
  // Set only after the block was fully read, since ChargerBaseRecue relies on it.
  FReponseLue = true;
}

void TCommandeRecupererBaseUtilisateurs::ChargerBaseRecue() {
  // Also refused when this instance was itself received from a peer, so a request arriving at the
  // controller can never load a base.
  if (!FReponseLue || FRecu) throw EExceptionCommandeUtilisateursRefusee(LireChaine(OrdresBaseUtilisateurs_RS_PasDeReponse));
  TRef<IGestionNetBaseUtilisateurs> gestion = GetGestionNetBaseUtilisateurs();
  if (!gestion) return;
  QBuffer* flux = Flux();
  // Rewound in case the stream was read since; the manager reads with the flag carried by the
  // answer.
  flux->seek(0);
  gestion->LireFlux(flux, FTablesNommeesSeulement);
}

void TCommandeRecupererBaseUtilisateurs::RecupererBase(IInterlocuteur* AInterlocuteur, bool ATablesNommeesSeulement) {
  auto commande = CreerOrdre<TCommandeRecupererBaseUtilisateurs>(AInterlocuteur, ATablesNommeesSeulement);
  TRef<IResultat> resultat;
  commande->Executer(TComportementSynchrone::Classe(), 0, resultat);
  // An error result is raised here, so a failed fetch never reaches ChargerBaseRecue.
  if (resultat && resultat->EstErreur()) resultat->Lever();
  commande->ChargerBaseRecue();
}

// ---------------------------------------------------------------------------------------------

ORB_DEFINIR_SERIALIZABLE(TCommandeFichierProfils, TCommandeReseauBaseUtilisateurs,
                         &ConstruireObjet<TCommandeFichierProfils>)

QBuffer* TCommandeFichierProfils::Flux() {
  // Lazy creation, as in TCommandeRecupererBaseUtilisateurs::Flux.
  if (!FFlux) FFlux = NouveauFlux();
  return FFlux.get();
}

TRef<IInterface> TCommandeFichierProfils::GetInterfaceTransport() {
  return TRef<IInterface>(static_cast<IOrdreConnexionChiffreeRequise*>(this));
}

// The rightmost of the three separators wins; with none, lastIndexOf gives -1 and mid(0) returns
// the whole path. Example: "C:\bases/profils.dat" has ':' at 1, '\' at 2 and '/' at 8, so the
// result is "profils.dat".
QString TCommandeFichierProfils::NomSansDossier(const QString& AChemin) {
  const qsizetype position = std::max({AChemin.lastIndexOf(QLatin1Char('\\')), AChemin.lastIndexOf(QLatin1Char('/')),
                                       AChemin.lastIndexOf(QLatin1Char(':'))});
  return AChemin.mid(position + 1);
}

void TCommandeFichierProfils::Traiter(TRef<IResultat>& AResultat) {
  AResultat = nullptr;
  // The kind check runs first, whether or not a file is open.
  VerifierGenreOrigine(MasqueGenresServeursUtilisateurs);
  TRef<IGestionNetBaseUtilisateurs> gestion = GetGestionNetBaseUtilisateurs();
  TStream* fichier = gestion ? gestion->GetFluxFichier() : nullptr;
  TNetBaseUtilisateurs* netBase = gestion ? gestion->GetNetBase() : nullptr;
  // Answered with an error result rather than an exception.
  if (!fichier || !netBase) {
    // No open base: nothing to hand over, and nobody to judge against it.
    AResultat = TRef<IResultat>(CreerErreur(LireChaine(CommandeFichierProfils_RS_ProfilPasDispo)));
    return;
  }
  // Trust is judged only once a file exists.
  VerifierPairDeConfiance();
  // Only the bare name is sent, without the controller's folders.
  FNomFichier = NomSansDossier(netBase->GetNomFichier());
  // The file as a reader of the format reads it, holding only what was reported done; an image
  // that cannot be made whole is not sent (a part of a file would pass for a base).
  QByteArray octets;
  // Any failure to build the full image gives the same error result, never partial bytes.
  if (!gestion->LireImageFichier(octets)) {
    AResultat = TRef<IResultat>(CreerErreur(LireChaine(CommandeFichierProfils_RS_ProfilPasDispo)));
    return;
  }
  QBuffer* flux = Flux();
  // The image replaces the buffer content; rewinding lets EcrireBloc send from its first byte.
  flux->buffer() = octets;
  flux->seek(0);
  JournaliserEnvoi();
}

void TCommandeFichierProfils::SerialiserReponse(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) {
  TCommandeReseauBaseUtilisateurs::SerialiserReponse(AFormateur, AFormat);
  // Field order must match DeserialiserReponse: the name, then the block.
  AFormateur->WriteString(FNomFichier);
  EcrireBloc(AFormateur, Flux());
}

void TCommandeFichierProfils::DeserialiserReponse(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) {
  TCommandeReseauBaseUtilisateurs::DeserialiserReponse(AFormateur, AFormat);
  Lu(AFormateur->ReadString(FNomFichier));
  LireBloc(AFormateur, FFlux);
}

// ---------------------------------------------------------------------------------------------

ORB_DEFINIR_SERIALIZABLE(TCommandeModificationChargementBase, TCommandeReseauBaseUtilisateurs,
                         &ConstruireObjet<TCommandeModificationChargementBase>)

TCommandeModificationChargementBase::TCommandeModificationChargementBase(IInterlocuteur* AInterlocuteur,
                                                                         uint32_t AIdentConnexion,
                                                                         const QString& ANomBase,
                                                                         uint8_t AEtatChargement)
    : TCommandeReseauBaseUtilisateurs(AInterlocuteur),
      FIdentConnexion(AIdentConnexion),
      FNomBase(ANomBase),
      FEtatChargement(AEtatChargement) {}

void TCommandeModificationChargementBase::Traiter(TRef<IResultat>& AResultat) {
  AResultat = nullptr;
  VerifierGenreOrigine(MasqueGenresServeursUtilisateurs);
  TRef<IServeurChargementBases> serveur = ServeurChargement();
  if (!serveur) return;
  // Local commands, and peers speaking for their own connection, skip this check.
  if (FRecu && FIdentConnexion != IdentifiantConnexionOrigine()) {
    // Only an intermediary speaks for another connection, and only for one it carries.
    const bool intermediaire = (TypeClientOrigine() & MasqueGenresIntermediairesUtilisateurs) != 0;
    // Example: a relay on connection 5 reporting for connection 9 passes only when
    // ConnexionPortee(5, 9) is true.
    if (!intermediaire || !serveur->ConnexionPortee(IdentifiantConnexionOrigine(), FIdentConnexion))
      throw EExceptionCommandeUtilisateursRefusee(
          Format(LireChaine(CommandeModificationChargementBase_RS_ConnexionNonPortee_DD),
                 int32_t(IdentifiantConnexionOrigine()), int32_t(FIdentConnexion)));
  }
  // Reached locally, from a peer for its own connection, or from a relay that carries the named
  // one.
  serveur->DemanderBase(FIdentConnexion, FEtatChargement, FNomBase);
}

void TCommandeModificationChargementBase::SerialiserRequete(IFormatter* AFormateur,
                                                            TypeClasseFormatSerialisation AFormat) {
  TCommandeReseauBaseUtilisateurs::SerialiserRequete(AFormateur, AFormat);
  AFormateur->WriteCardinal(FIdentConnexion);
  AFormateur->WriteString(FNomBase);
  // The state goes out as a 32-bit cardinal.
  AFormateur->WriteCardinal(FEtatChargement);
}

void TCommandeModificationChargementBase::DeserialiserRequete(IFormatter* AFormateur,
                                                              TypeClasseFormatSerialisation AFormat) {
  TCommandeReseauBaseUtilisateurs::DeserialiserRequete(AFormateur, AFormat);
  Lu(AFormateur->ReadCardinal(FIdentConnexion));
  Lu(AFormateur->ReadString(FNomBase));
  uint32_t etat = 0;
  Lu(AFormateur->ReadCardinal(etat));
  // Only the low byte is kept, so a received value of 0x101 becomes 1.
  FEtatChargement = uint8_t(etat & 0xFFu);
}

// ---------------------------------------------------------------------------------------------

ORB_DEFINIR_SERIALIZABLE(TCommandeSignalerDechargementBase, TCommandeReseauBaseUtilisateurs,
                         &ConstruireObjet<TCommandeSignalerDechargementBase>)

void TCommandeSignalerDechargementBase::Traiter(TRef<IResultat>& AResultat) {
  AResultat = nullptr;
  VerifierGenreOrigine(MasqueGenresServeursUtilisateurs);
  TRef<IServeurChargementBases> serveur = ServeurChargement();
  if (!serveur) return;
  // Always the sender's own connection, with no identifier taken from the request, so no
  // intermediary check is needed; state 0 with an empty name reports an unloading.
  serveur->DemanderBase(IdentifiantConnexionOrigine(), 0, QString());
}
