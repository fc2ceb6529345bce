/*
 * Implements the base IP transport around an order table that maps each code to a name, a minimum
 * and maximum data length, and a handler. TraiterBuffer pulls frames out of a connection's receive
 * buffer through the frame decoder, and Dispatcher checks each order's code, size and origin
 * before calling its handler. Sending builds the inner header, compresses the record and passes
 * the frame to EmettreTrame, which the base class accepts without sending anything. Activer and
 * Desactiver consult optional callbacks, flip FActive and trace matching opening and closing
 * lines. The decoder's size lookup reads the same order table that DeclarerOrdre fills.
 */
#include "communication_ip.h"

#include "adresses_ip.h"
#include "format.h"
#include "information_application.h"
#include "journal_evenements.h"
#include "journal_evenements_html.h"
#include "journal_evenements_systeme.h"
#include "liste_noire_ip.h"
#include "tampon_dynamique.h"
#include "trace_simple.h"
#include "traces_reseau.h"

#include <QtEndian>

#include <cstring>
#include <new>
#include <typeinfo>

// --- the application's product code ---

namespace {

// A function-local static set by DefinirCodeProduitApplication; while it stays empty,
// CodeProduitApplication falls back to the application information.
QString& CodeProduitApplicationStocke() {
  static QString code;
  return code;
}

using trace_communication::NomTrace;

// Whether a line of that level would be written: the arguments of the per-order lines are built
// only then.
bool TraceActive(int ANiveau) {
  // True only when a trace with this name exists and its level reaches ANiveau; for example, a
  // trace at level 1 skips the level-2 per-order lines.
  const TTraceSimple* trace = TTraceSimple::Trouver(NomTrace());
  return trace && trace->Niveau() >= ANiveau;
}

using trace_communication::ValeurPointeur;

// Codes and identities are written in lower-case hexadecimal: each "%x" of a text becomes "%s" and
// takes the value already written (Hexa).
QString HexaEnTexte(const QString& AFormat) {
  // Rewrites the format character by character. For example, "Ordre %x (%%)" becomes "Ordre %s
  // (%%)", and a lone "%" at the end is copied as it is.
  QString r;
  r.reserve(AFormat.size());
  for (qsizetype i = 0; i < AFormat.size(); ++i) {
    if (AFormat[i] == u'%' && i + 1 < AFormat.size()) {
      if (AFormat[i + 1] == u'x') {
        r += QStringLiteral("%s");
        ++i;
        continue;
      }
      // "%%" is copied as a pair and both characters are skipped, so its second "%" is never read
      // as the start of "%x": "%%x" stays "%%x".
      if (AFormat[i + 1] == u'%') {
        r += QStringLiteral("%%");
        ++i;
        continue;
      }
    }
    r += AFormat[i];
  }
  return r;
}

// Lower-case hexadecimal with no prefix or padding; for example, 0x40001 gives "40001" and 255
// gives "ff".
QString Hexa(quint64 AValeur) { return QString::number(AValeur, 16); }

// A line of the transports' trace; its "%x" take values written by Hexa.
void TracerCommunication(const QString& AFormat, std::initializer_list<TVarRec> AArguments, int ANiveau) {
  // Returns before HexaEnTexte and the formatting run, so a disabled level costs only the lookup.
  if (!TraceActive(ANiveau)) return;
  TTraceSimple::FormatterEtTracer(NomTrace(), HexaEnTexte(AFormat), AArguments, ANiveau);
}

// Formats a report text; a translation that does not fit its arguments falls back to the French
// text, so that a report is never lost.
template <class... A>
QString FormatRapport(const TypeChaineRessource& AChaine, const A&... AArguments) {
  // Tries the text LireChaine returns first. If Format raises because that text's specifiers do
  // not match the arguments, the French text stored in the resource is formatted instead.
  try {
    return Format(HexaEnTexte(LireChaine(AChaine)), AArguments...);
  } catch (const Exception&) {
    return Format(HexaEnTexte(QString::fromUtf8(AChaine.Texte)), AArguments...);
  }
}

// A handler raised something that is not an exception of this system: a programming error, written
// to the journal and to the trace.
void JournaliserExceptionHandler(const QString& AOrdre, const std::exception& AException) {
  // typeid's name is the compiler's own text for the type, and what() is decoded as local 8-bit
  // text.
  const QString texte = Format("Exception %s : %s (ordre %s)", QString::fromLatin1(typeid(AException).name()),
                               QString::fromLocal8Bit(AException.what()), AOrdre);
  TTraceSimple::Tracer(NomTrace(), texte, 1);
  // Recorded at error priority with the dispatcher named as the source, so the journal points to
  // where the exception was caught.
  JournaliserEvenementReseau(LireChaine(PrioriteErreur), texte, QStringLiteral("TCommunicationIp.TraiterOrdreReseau"));
}

// Activer and Desactiver: the indent and the closing line also when the transport raises.
class TGardeTraceActivation {
 public:
  // Indents on construction, so every line traced while the transport activates or deactivates is
  // nested under the opening line.
  TGardeTraceActivation(const QString& AFormatFin, quint64 AIdentite, const QString& AProtocole)
      : FFormatFin(AFormatFin), FIdentite(AIdentite), FProtocole(AProtocole) {
    TTraceSimple::Indenter(NomTrace());
  }
  // Exceptions are swallowed here because this destructor also runs while an exception from the
  // transport is unwinding.
  ~TGardeTraceActivation() {
    try {
      TTraceSimple::Desindenter(NomTrace());
      TracerCommunication(FFormatFin, {Hexa(FIdentite), FProtocole}, 1);
    } catch (...) {
    }
  }
  TGardeTraceActivation(const TGardeTraceActivation&) = delete;
  TGardeTraceActivation& operator=(const TGardeTraceActivation&) = delete;

 private:
  QString FFormatFin;
  quint64 FIdentite;
  QString FProtocole;
};

}  // namespace

QString CodeProduitApplication() {
  // A code set through DefinirCodeProduitApplication wins; otherwise the application's product
  // code is used, cut to TailleMaxCodeProduit characters.
  if (!CodeProduitApplicationStocke().isEmpty()) return CodeProduitApplicationStocke();
  const TRef<IInformationApplication> information = GetInformationApplication();
  // Empty when no application information is available.
  return information ? information->GetCodeProduit().left(TCommunicationIp::TailleMaxCodeProduit) : QString();
}

void DefinirCodeProduitApplication(const QString& ACode) { CodeProduitApplicationStocke() = ACode; }

void JournaliserEvenementReseau(const QString& APriorite, const QString& ATexte, const QString& ASource) {
  // Does nothing when no journal service is available; otherwise it adds an entry in the Base
  // category.
  if (const TRef<IJournauxEvenements> journaux = GetJournauxEvenements())
    journaux->AjouterEvenement(CategorieJournal::Base(), APriorite, ATexte, ASource, 0);
}

// --- the order table ---

bool TXiOrdreReseau::Ajouter(const TypeOrdreReseau& AOrdre) { return FOrdres.emplace(AOrdre.OrdreID, AOrdre).second; }

// Returns null for an unregistered code.
const TypeOrdreReseau* TXiOrdreReseau::Chercher(uint32_t AOrdreID) const {
  const auto it = FOrdres.find(AOrdreID);
  return it == FOrdres.end() ? nullptr : &it->second;
}

// True only when an entry was actually removed.
bool TXiOrdreReseau::Supprimer(uint32_t AOrdreID) { return FOrdres.erase(AOrdreID) > 0; }

// --- the transport ---

TCommunicationIp::TCommunicationIp(TypeDefinitionProtocole AProtocole) : FProtocole(AProtocole) {
  // A registered code gives its TailleMax, and an unregistered one gives 0. The decoder therefore
  // drops the data of an unknown code instead of allocating for it, and Dispatcher then reports
  // the code as unknown.
  FDecodeur.SetRechercheTailleMax([this](uint32_t AOrdreID) -> uint32_t {
    const TypeOrdreReseau* ordre = FListeOrdres.Chercher(AOrdreID);
    return ordre ? ordre->TailleMax : 0;
  });
  // CM_DEMANDER_HOST carries no data, so both its minimum and its maximum are 0.
  DeclarerOrdre(CM_DEMANDER_HOST, QStringLiteral("CM_DEMANDER_HOST"), 0, 0,
                [this](const sockaddr_in& AAdresse, const TypeInfosEchange& AInfos, uint32_t AOrdreId,
                       const void* AParametre, uint32_t ATaille) {
                  return TraiterDemandeHost(AAdresse, AInfos, AOrdreId, AParametre, ATaille);
                });
  // 53 bytes is the smallest host record that ConvertirHostClient accepts (its oldest layout).
  DeclarerOrdre(CM_ENVOYER_HOST, QStringLiteral("CM_ENVOYER_HOST"), 53, 10240,
                [this](const sockaddr_in& AAdresse, const TypeInfosEchange& AInfos, uint32_t AOrdreId,
                       const void* AParametre, uint32_t ATaille) {
                  return TraiterEnvoiHost(AAdresse, AInfos, AOrdreId, AParametre, ATaille);
                });
  // The disconnection record must be exactly 16 bytes long.
  DeclarerOrdre(CM_DECONNEXION, QStringLiteral("CM_DECONNEXION"), TypeDonneesDeconnexion::Taille,
                TypeDonneesDeconnexion::Taille,
                [this](const sockaddr_in& AAdresse, const TypeInfosEchange& AInfos, uint32_t AOrdreId,
                       const void* AParametre, uint32_t ATaille) {
                  return TraiterDeconnexion(AAdresse, AInfos, AOrdreId, AParametre, ATaille);
                });
}

TCommunicationIp::~TCommunicationIp() = default;

// The code is cut to TailleMaxCodeProduit characters.
void TCommunicationIp::SetCodeProduit(const QString& AValeur) { FCodeProduit = AValeur.left(TailleMaxCodeProduit); }

// --- virtual operations ---

void TCommunicationIp::SignalerErreurProtocole(const sockaddr_in& AAdresse, const QString& AIdentifiantMachine,
                                               const QString& ARaison) {
  // The machine's name is the peer's own text, and the reason may quote it: escaped as the event
  // journal does, so that neither can break the line or forge another.
  if (trace_reseau::Active(NomTraceReseau, 1))
    trace_reseau::Tracer(NomTraceReseau, QStringLiteral("%s : erreur de protocole de %s (%s) : %s"),
                         {GetNomProtocole(), AdresseEnTexte(AAdresse), EchapperChaineScript(AIdentifiantMachine),
                          EchapperChaineScript(ARaison)});
  // With a blacklist attached, the failure is recorded against the peer's address and machine
  // name, along with the reason and the transport kind.
  if (FBlackListe)
    FBlackListe->EnregistrerResultatEvenement(
        QString::fromUtf8(EvenementEchangeDonnees), AdresseEnTexte(AAdresse), AIdentifiantMachine, true, ARaison,
        FProtocole == UDP ? TypeTransportEvenement::Udp : TypeTransportEvenement::Tcp);
  // The user's callback runs last, after the trace line and the blacklist record.
  if (SurErreurProtocole) SurErreurProtocole(AAdresse, AIdentifiantMachine, ARaison);
}

void TCommunicationIp::AvantTraiterOrdre(const sockaddr_in&, const TypeInfosEchange&, uint32_t) {}

// The base class sends nothing and reports success.
bool TCommunicationIp::EmettreTrame(const TypeInfosEchange&, const QByteArray&) { return true; }

bool TCommunicationIp::TraiterEnvoiHost(const sockaddr_in&, const TypeInfosEchange&, uint32_t, const void*,
                                        uint32_t) {
  return true;
}

bool TCommunicationIp::TraiterDeconnexion(const sockaddr_in&, const TypeInfosEchange&, uint32_t, const void*,
                                          uint32_t) {
  // Returns false, which Dispatcher passes back; TraiterBuffer then stops reading the buffer after
  // a disconnection order.
  return false;
}

bool TCommunicationIp::TraiterDemandeHost(const sockaddr_in&, const TypeInfosEchange&, uint32_t, const void*,
                                          uint32_t) {
  return true;
}

bool TCommunicationIp::ActiverCommunication() {
  FActive = true;
  TracerCommunication( QStringLiteral("TCommunicationIp(%x %s).ActiverCommunication () !"),
                                  {Hexa(ValeurPointeur(this)), GetNomProtocole()}, 1);
  return true;
}

// With a cause, CM_DECONNEXION is sent to the default destination before the transport is marked
// inactive, with its parameter left at 0.0. With MDA_Aucun, nothing is sent.
bool TCommunicationIp::DesactiverCommunication(TypeModeDeconnexionApplicatif ACause) {
  if (ACause != MDA_Aucun) {
    TypeDonneesDeconnexion donnees;
    donnees.Mode = ACause;
    const QByteArray octets = donnees.EnOctets();
    EnvoyerOrdre(GetDestinataireParDefaut(), CM_DECONNEXION, octets.constData(), uint32_t(octets.size()));
  }
  FActive = false;
  TracerCommunication( QStringLiteral("TCommunicationIp(%x %s).DesactiverCommunication () !"),
                                  {Hexa(ValeurPointeur(this)), GetNomProtocole()}, 1);
  return true;
}

// The default destination is every connected peer, with identifier 0.
TypeInfosEchange TCommunicationIp::GetDestinataireParDefaut() { return TypeInfosEchange{0, GE_TousConnectes}; }

void TCommunicationIp::ViderEmission(const TypeInfosEchange&) {}

QString TCommunicationIp::ControlerOrigine(int32_t, TypeInfosEchange&) { return QString(); }

TypeControleOrigine TCommunicationIp::EvaluerOrigine(int32_t AIdentConnexion, TypeInfosEchange& AOrigine,
                                                     QString& ARaison) {
  // An empty reason means accepted, and any text means refused. The base class never returns
  // Ignoree.
  ARaison = ControlerOrigine(AIdentConnexion, AOrigine);
  return ARaison.isEmpty() ? TypeControleOrigine::Acceptee : TypeControleOrigine::Refusee;
}

// The base class treats every connection as present, so TraiterBuffer's loop runs for as long as
// FActive holds.
bool TCommunicationIp::ConnexionExiste(int32_t) { return true; }

// --- activation ---

bool TCommunicationIp::Activer(bool AForcer) {
  // An active transport is left as it is and false is returned; the garde below makes sure the
  // closing line is still written if a callback raises.
  if (FActive) return false;
  TracerCommunication( QStringLiteral("TCommunicationIp(%x %s).Activer () --->"),
                                  {Hexa(ValeurPointeur(this)), GetNomProtocole()}, 1);
  TGardeTraceActivation garde(QStringLiteral("TCommunicationIp(%x %s).Activer () <---"), ValeurPointeur(this),
                              GetNomProtocole());
  // AForcer skips the request callback, and a missing request callback counts as consent.
  // SurActivation fires only when activation succeeded.
  if (AForcer || !SurDemandeActivation || SurDemandeActivation(this)) {
    FActive = ActiverCommunication();
    if (FActive && SurActivation) SurActivation(this);
  }
  return FActive;
}

// Reports no state, so TraiterBuffer keeps the format and cap it was given.
bool TCommunicationIp::EtatReceptionConnexion(int32_t, TypeFormatFlux&, uint32_t&) { return false; }

bool TCommunicationIp::Desactiver(TypeModeDeconnexionApplicatif ACause, bool AForcer) {
  // Returns false without doing anything when the transport is already inactive.
  if (!FActive) return false;
  TracerCommunication( QStringLiteral("TCommunicationIp(%x %s).Desactiver () --->"),
                                  {Hexa(ValeurPointeur(this)), GetNomProtocole()}, 1);
  TGardeTraceActivation garde(QStringLiteral("TCommunicationIp(%x %s).Desactiver () <---"), ValeurPointeur(this),
                              GetNomProtocole());
  if (AForcer || !SurDemandeDesactivation || SurDemandeDesactivation(this)) {
    // FActive stays true only if DesactiverCommunication reports failure. The return value tells
    // whether the transport is now inactive.
    FActive = !DesactiverCommunication(ACause);
    if (!FActive && SurDesactivation) SurDesactivation(this);
  }
  return !FActive;
}

// --- the order table ---

bool TCommunicationIp::DeclarerOrdre(uint32_t AOrdreID, const QString& ANom, uint32_t ATailleMin, uint32_t ATailleMax,
                                     TypeTraitementOrdre ATraitement) {
  TypeOrdreReseau ordre;
  ordre.OrdreID = AOrdreID;
  ordre.Nom = ANom;
  // Both bounds are clamped to TailleMaxTrame; for example, a maximum of 0xFFFFFFFF is stored as
  // 0xC800000.
  ordre.TailleMin = ATailleMin > TailleMaxTrame ? TailleMaxTrame : ATailleMin;
  ordre.TailleMax = ATailleMax > TailleMaxTrame ? TailleMaxTrame : ATailleMax;
  ordre.TraitementOrdre = std::move(ATraitement);
  // The version is bumped even when Ajouter refuses a duplicate code, in which case the existing
  // entry is kept.
  ++FVersionListeOrdres;
  return FListeOrdres.Ajouter(ordre);
}

bool TCommunicationIp::ChercherOrdre(uint32_t AOrdreID, TypeOrdreReseau& AOrdre) const {
  const TypeOrdreReseau* ordre = FListeOrdres.Chercher(AOrdreID);
  if (!ordre) return false;
  // Copies the entry, so the caller's copy stays valid even if the table changes later.
  AOrdre = *ordre;
  return true;
}

QString TCommunicationIp::GetNomOrdre(uint32_t AOrdreID) const {
  const TypeOrdreReseau* ordre = FListeOrdres.Chercher(AOrdreID);
  // An unregistered code is shown by its hexadecimal value.
  return ordre ? ordre->Nom : Hexa(AOrdreID);
}

// --- receiving ---

void TCommunicationIp::SurTailleImpossible(int32_t) {}

void TCommunicationIp::TraiterBuffer(TBufferDynamique* ABuffer, const sockaddr_in& AAdresse,
                                     const QString& AIdentifiantMachine, int32_t AIdentConnexion,
                                     const TypeFormatFlux& AFormatReception, uint32_t ATailleMaxGlobale) {
  if (!ABuffer) return;
  // A handler may close the connection: the buffer stays alive for this loop, and the arguments,
  // which may live in the connection's record, are copied first.
  TReferenceBuffer reference(ABuffer);
  // These copies keep the address, machine name, format and cap usable even after a handler frees
  // the connection's record.
  const sockaddr_in adresse = AAdresse;
  const QString machine = AIdentifiantMachine;
  TypeFormatFlux format = AFormatReception;
  uint32_t tailleMax = ATailleMaxGlobale;
  // Ends once the transport is deactivated or a handler has removed this connection.
  while (FActive && ConnexionExiste(AIdentConnexion)) {
    // The previous frame's handler may have switched the connection's format or lifted its cap.
    EtatReceptionConnexion(AIdentConnexion, format, tailleMax);
    // A handler may have decoded another connection's buffer in a nested loop: the cap is set again.
    FDecodeur.SetTailleMaxGlobale(tailleMax);
    TypeResultatDecodage resultat = FDecodeur.DecoderOrdre(*ABuffer, format);
    // The frame is incomplete; the buffer is left untouched until more bytes arrive.
    if (resultat.Etat == TypeEtatDecodage::Attente) break;
    if (resultat.Etat == TypeEtatDecodage::Erreur) {
      // After an error, the frames that follow cannot be trusted, so reading stops. When the
      // announced length is impossible and the connection still exists, SurTailleImpossible (a
      // no-op in the base class) is called.
      SignalerErreurProtocole(adresse, machine, resultat.Erreur);
      if (resultat.TailleImpossible && ConnexionExiste(AIdentConnexion)) SurTailleImpossible(AIdentConnexion);
      break;
    }
    const TypeOrdreDecode& ordre = resultat.Ordre;
    // Once a connection receives encrypted frames, a clear one is not its peer's: dropped, and
    // counted as a protocol error.
    if (format.Genre == 2 && ordre.FormatRecu != 2) {
      SignalerErreurProtocole(adresse, machine, LireChaine(CommunicationIp_RS_TrameClaireRefusee));
      // Only this frame is discarded; the loop moves on to the next one.
      continue;
    }
    // Dropped data reach Dispatcher as a null pointer with their announced length, so the size
    // check reports them.
    const void* donnees = ordre.DonneesIgnorees ? nullptr : ordre.Donnees.constData();
    // Passing the connection turns on the origin check. A false result stops the loop, and the
    // frames still unread stay in the buffer.
    if (!Dispatcher(adresse, machine, ordre.Taille, donnees, ordre.OrdreID, ordre.Origine, &AIdentConnexion)) break;
  }
}

bool TCommunicationIp::TraiterOrdreReseau(const sockaddr_in& AAdresse, const QString& AIdentifiantMachine,
                                          uint32_t ATaille, const void* ADonnees, uint32_t AOrdreID,
                                          const TypeInfosEchange& AOrigine) {
  // With no connection given, Dispatcher skips the origin evaluation.
  return Dispatcher(AAdresse, AIdentifiantMachine, ATaille, ADonnees, AOrdreID, AOrigine, nullptr);
}

bool TCommunicationIp::Dispatcher(const sockaddr_in& AAdresse, const QString& AIdentifiantMachine, uint32_t ATaille,
                                  const void* ADonnees, uint32_t AOrdreID, const TypeInfosEchange& AOrigineLue,
                                  const int32_t* AIdentConnexion) {
  // A local copy, because EvaluerOrigine may rewrite the origin before it is handed to the
  // handler.
  TypeInfosEchange AOrigine = AOrigineLue;
  AvantTraiterOrdre(AAdresse, AOrigine, AOrdreID);
  // Code 0 is a no-op that lets reading continue. With data attached, it is reported as an unknown
  // order 0.
  if (AOrdreID == 0) {
    if (ATaille != 0)
      SignalerErreurProtocole(AAdresse, AIdentifiantMachine, FormatRapport(CommunicationIp_RS_OrdreNonTrouve_D, 0));
    return true;
  }
  const TypeOrdreReseau* trouve = FListeOrdres.Chercher(AOrdreID);
  if (!trouve) {
    // An unknown code is reported, but true is returned so the following frames are still read.
    SignalerErreurProtocole(AAdresse, AIdentifiantMachine,
                            FormatRapport(CommunicationIp_RS_OrdreNonTrouve_X, Hexa(AOrdreID)));
    return true;
  }
  // The handler may change the table: what is needed of the entry is copied.
  const TypeOrdreReseau ordre = *trouve;
  if (trace_reseau::Active(NomTraceReseau, 1))
    trace_reseau::Tracer(NomTraceReseau, QStringLiteral("%s #%d : reçu de %s : %s (%s), %s"),
                         {GetNomProtocole(), AOrigine.IdentConnexion, AdresseEnTexte(AAdresse), ordre.Nom,
                          Hexa(AOrdreID), FormatNombre(CommunicationIp_RS_Octets_D, ATaille)});
  // Checked first so that the argument list is built only when level 2 is on.
  if (TraceActive(2))
    TracerCommunication(QStringLiteral("TCommunicationIp(%x, %s/#%d).TraiterOrdreReseau (Ordre : %s(%x)) !"),
                        {Hexa(ValeurPointeur(this)), GetNomProtocole(), AOrigine.IdentConnexion, ordre.Nom,
                         Hexa(AOrdreID)},
                        2);
  // For example, a CM_DECONNEXION order with 15 bytes fails the test 15 < 16 and is reported. A
  // positive length with null data (dropped data) is reported in the same way.
  if (ATaille < ordre.TailleMin || ATaille > ordre.TailleMax || (ATaille > 0 && !ADonnees)) {
    SignalerErreurProtocole(AAdresse, AIdentifiantMachine,
                            FormatRapport(CommunicationIp_RS_TailleOrdreErronee, qint64(ATaille),
                                          qint64(ordre.TailleMin), qint64(ordre.TailleMax), ordre.Nom, Hexa(AOrdreID)));
    return true;
  }
  if (AIdentConnexion) {
    QString raison;
    switch (EvaluerOrigine(*AIdentConnexion, AOrigine, raison)) {
      case TypeControleOrigine::Acceptee:
        break;
      // An ignored order is only traced; it does not count as a protocol error.
      case TypeControleOrigine::Ignoree:
        TracerCommunication(QStringLiteral("TCommunicationIp(%x, %s/#%d).TraiterOrdreReseau (Ordre : %s) ignoré : %s"),
                            {Hexa(ValeurPointeur(this)), GetNomProtocole(), *AIdentConnexion, ordre.Nom, raison}, 2);
        return true;
      case TypeControleOrigine::Refusee:
        SignalerErreurProtocole(AAdresse, AIdentifiantMachine, raison);
        return true;
    }
  }
  // A code registered without a handler returns false, which stops TraiterBuffer's loop.
  if (!ordre.TraitementOrdre) return false;
  try {
    return ordre.TraitementOrdre(AAdresse, AOrigine, AOrdreID, ADonnees, ATaille);
  } catch (const Exception& e) {
    TracerCommunication(QStringLiteral("TCommunicationIp(%x, %s/#%d).TraiterOrdreReseau (Ordre : %s) exception %s : %s"),
                        {Hexa(ValeurPointeur(this)), GetNomProtocole(), AOrigine.IdentConnexion, ordre.Nom,
                         e.NomClasse(), e.Message()},
                        1);
    return false;
  } catch (const std::bad_alloc&) {
    // An allocation failure propagates to the caller.
    throw;
  } catch (const std::exception& e) {
    // A programming error of a handler: it must not unwind into the event loop, so it is swallowed
    // like the others, but always written to the journal.
    JournaliserExceptionHandler(ordre.Nom, e);
    return false;
  }
}

// --- sending ---

bool TCommunicationIp::EmettreOrdre(const TypeInfosEchange& ADestination, const TypeEnteteOrdre& AEntete,
                                    const void* ADonnees) {
  QByteArray trame;
  // If compression fails, nothing is emitted and false is returned.
  if (!FCompresseur.CompresserOrdre(AEntete, ADonnees, trame)) return false;
  return EmettreTrame(ADestination, trame);
}

bool TCommunicationIp::EnvoyerOrdre(const TypeInfosEchange& ADestination, uint32_t AOrdreID, const void* ADonnees,
                                    uint32_t ATaille, uint8_t AVersion) {
  TypeEnteteOrdre entete;
  // Version 0 is sent as VersionOrdre, and null data force a length of 0 whatever ATaille says.
  entete.Version = AVersion == 0 ? VersionOrdre : AVersion;
  entete.OrdreID = AOrdreID;
  entete.Infos = ADestination;
  entete.Taille = ADonnees ? ATaille : 0;
  if (TraceActive(2))
    TracerCommunication(QStringLiteral("TCommunicationIp(%x, %s/#%d).EnvoyerOrdre (Ordre : %s)"),
                                  {Hexa(ValeurPointeur(this)), GetNomProtocole(), ADestination.IdentConnexion,
                                   GetNomOrdre(AOrdreID)},
                                  2);
  if (trace_reseau::Active(NomTraceReseau, 1))
    trace_reseau::Tracer(NomTraceReseau, QStringLiteral("%s #%d : émis (genre %d) : %s (%s), %s"),
                         {GetNomProtocole(), ADestination.IdentConnexion, int(ADestination.Genre),
                          GetNomOrdre(AOrdreID), Hexa(AOrdreID), FormatNombre(CommunicationIp_RS_Octets_D, entete.Taille)});
  return EmettreOrdre(ADestination, entete, ADonnees);
}

bool TCommunicationIp::EnvoyerOrdre(const TypeInfosEchange& ADestination, uint32_t AOrdreID) {
  // An order with no data: a 15-byte record whose length field is 0.
  return EnvoyerOrdre(ADestination, AOrdreID, nullptr, 0);
}

bool TCommunicationIp::EnvoyerOrdreReseau(const TypeInfosEchange& ADestination, const QString& ANomClasse,
                                          uint32_t AValeurA, uint32_t AValeurB, const QByteArray& AOrdre) {
  TypeEnvoiOrdreReseau envoi;
  envoi.Destination = ADestination;
  envoi.NomClasse = ANomClasse;
  envoi.ValeurA = AValeurA;
  envoi.ValeurB = AValeurB;
  // The view points into AOrdre, which lives for the whole call and is only read by EnOctets,
  // which builds the 277-byte header followed by the order bytes.
  envoi.Ordre = QByteArrayView(AOrdre);
  const QByteArray octets = envoi.EnOctets();
  TracerCommunication(
      QStringLiteral("TCommunicationIp(%x, %s/#%d).EnvoyerOrdreReseau (OrdreReseau : %s)"),
      {Hexa(ValeurPointeur(this)), GetNomProtocole(), ADestination.IdentConnexion, ANomClasse}, 2);
  return EnvoyerOrdre(ADestination, CM_ENVOYER_OrdreReseau, octets.constData(), uint32_t(octets.size()));
}

bool TCommunicationIp::RepondreOrdreReseau(const TypeInfosEchange& ADestination, const QString& ANomClasse,
                                           const QByteArray& AOrdre) {
  TypeReponseOrdreReseau reponse;
  reponse.NomClasse = ANomClasse;
  // EnOctets builds the 262-byte header and then appends the bytes AOrdre holds.
  reponse.Ordre = QByteArrayView(AOrdre);
  const QByteArray octets = reponse.EnOctets();
  TracerCommunication(
      QStringLiteral("TCommunicationIp(%x, %s/#%d).RepondreOrdreReseau (OrdreReseau : %s)"),
      {Hexa(ValeurPointeur(this)), GetNomProtocole(), ADestination.IdentConnexion, ANomClasse}, 2);
  return EnvoyerOrdre(ADestination, CM_REPONDRE_OrdreReseau, octets.constData(), uint32_t(octets.size()));
}

bool TCommunicationIp::EnvoyerDeconnexion(const TypeInfosEchange& ADestination, TypeModeDeconnexionApplicatif ACause,
                                          double AParametre) {
  TypeDonneesDeconnexion donnees;
  donnees.Mode = ACause;
  donnees.Parametre = AParametre;
  const QByteArray octets = donnees.EnOctets();
  const bool envoye = EnvoyerOrdre(ADestination, CM_DECONNEXION, octets.constData(), uint32_t(octets.size()));
  // The frame must leave before the caller closes the connection.
  ViderEmission(ADestination);
  return envoye;
}

bool TCommunicationIp::DemanderHost(const TypeInfosEchange& ADestination) {
  return EnvoyerOrdre(ADestination, CM_DEMANDER_HOST);
}

bool TCommunicationIp::RepondreDemandeHost(const TypeInfosEchange& ADestination) {
  TypeEnvoiHostServeur host;
  // The callback fills the record first, but Host is then always replaced by the local host name,
  // cut to 31 characters.
  if (SurRemplirHost) SurRemplirHost(this, ADestination.IdentConnexion, host);
  host.Host = GetNomPosteLocal().left(31);
  return EnvoyerHostServeur(ADestination, host);
}

bool TCommunicationIp::EnvoyerHostServeur(const TypeInfosEchange& ADestination, const TypeEnvoiHostServeur& AHost) {
  const QByteArray octets = AHost.EnOctets();
  return EnvoyerOrdre(ADestination, CM_ENVOYER_HOST, octets.constData(), uint32_t(octets.size()));
}

// --- host records and checks ---

bool TCommunicationIp::ConvertirHostClient(const void* ADonnees, uint32_t ATaille, TypeEnvoiHostClient& AHost) const {
  // Null data are refused. Otherwise the layout is chosen by the exact length, and any other
  // length is refused.
  if (!ADonnees) return false;
  const QByteArrayView octets(static_cast<const char*>(ADonnees), qsizetype(ATaille));
  const auto* o = static_cast<const uint8_t*>(ADonnees);
  constexpr int TailleHost = TypeChaineCourte31Ansi::Taille;
  switch (ATaille) {
    // The current layout, with the product byte included.
    case TypeEnvoiHostClient::Taille:
      return TypeEnvoiHostClient::Lire(octets, AHost);
    case TypeEnvoiHostClient::Taille - 1: {
      // The older layout without the product byte: kind, host, version.
      TypeEnvoiHostClient host;
      host.GenreProcess = o[0];
      // This layout has no product byte, so the product kind is taken from this transport's
      // FGenreProduit.
      host.GenreProduit = FGenreProduit;
      host.Host = TypeChaineCourte31Ansi::DepuisOctets(octets.sliced(1, TailleHost));
      // A stored host length larger than its capacity is refused instead of being used to read the
      // string.
      if (host.Host.FLongueur > TypeChaineCourte31Ansi::Capacite) return false;
      host.Version = TypeNetVersion::DepuisOctets(octets.sliced(1 + TailleHost, TypeNetVersion::Taille));
      AHost = host;
      return true;
    }
    case 53: {
      // The oldest layout: kind, host, four bytes unused, four version numbers.
      TypeEnvoiHostClient host;
      host.GenreProcess = o[0];
      host.GenreProduit = FGenreProduit;
      host.Host = TypeChaineCourte31Ansi::DepuisOctets(octets.sliced(1, TailleHost));
      if (host.Host.FLongueur > TypeChaineCourte31Ansi::Capacite) return false;
      // The four little-endian version numbers sit at offsets 37, 41, 45 and 49, ending exactly at
      // byte 53.
      host.Version.NoVersion = qFromLittleEndian<uint32_t>(o + 37);
      host.Version.NoSousVersion = qFromLittleEndian<uint32_t>(o + 41);
      host.Version.NoRelease = qFromLittleEndian<uint32_t>(o + 45);
      host.Version.NoSousRelease = qFromLittleEndian<uint32_t>(o + 49);
      AHost = host;
      return true;
    }
    default:
      return false;
  }
}

bool TCommunicationIp::EstCodeProduitAccepte(const QString& ACode) const {
  // An empty code, or one equal to this transport's own code, the application's code or an entry
  // of FCodesProduitAcceptes, is accepted.
  if (ACode.isEmpty() || ACode == FCodeProduit) return true;
  const QString application = CodeProduitApplication();
  if (!application.isEmpty() && ACode == application) return true;
  return FCodesProduitAcceptes.contains(ACode);
}

QString TCommunicationIp::GetNomProtocole() const {
  switch (FProtocole) {
    case UDP:
      return QStringLiteral("UDP");
    case TCP:
      return QStringLiteral("TCP");
  }
  // Reached only for a value outside the two enumerators.
  return QStringLiteral("???");
}

bool TCommunicationIp::FiltrerAdresse(const sockaddr_in& AAdresse) {
  // With no filter callback set, every address is accepted.
  return SurFiltrerAdresse ? SurFiltrerAdresse(AAdresse) : true;
}

void TCommunicationIp::SignalerSuppressionConnexion(int32_t AIdentConnexion, int32_t AIdentConnexionServeur) {
  if (SurSuppressionConnexion) SurSuppressionConnexion(AIdentConnexion, AIdentConnexionServeur);
}

void TCommunicationIp::SignalerReceptionHostClient(int32_t AIdentConnexion, const TypeEnvoiHostClient& AHost) {
  if (SurReceptionHostClient) SurReceptionHostClient(this, AIdentConnexion, AHost);
}

QString TCommunicationIp::AdresseEnTexte(const sockaddr_in& AAdresse) {
  // Only the IPv4 address is converted; the port is not included.
  return TIPAddress::EnChaine(AAdresse.sin_addr.s_addr);
}

void trace_communication::Tracer(const QString& AFormat, std::initializer_list<TVarRec> AArguments) {
  // Unlike TracerCommunication, the format is not passed through HexaEnTexte, and the line is
  // written at NiveauTrace.
  TTraceSimple::FormatterEtTracer(NomTrace(), AFormat, AArguments, NiveauTrace);
}

const QString& trace_communication::NomTrace() {
  // Built once, on the first call, from NomTraceCommunication.
  static const QString nom = QString::fromLatin1(NomTraceCommunication);
  return nom;
}
