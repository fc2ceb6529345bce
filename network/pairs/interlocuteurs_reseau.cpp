/*
 * Implements the network interlocutors and the exception answer. A send goes through
 * ExecuterOrdreSynchrone or ExecuterOrdreAsynchrone: the interlocutor is held, the component is
 * fetched and its TCP transport checked, and the order is handed over with the destination the
 * subclass's GetDestinataire computes from the options byte. The broadcast interlocutor maps
 * option bits to a set of peers; the single-client one always names its connection. The factories
 * wrap each new object in a counted reference. ConstruireReponseException builds a single-client
 * interlocutor, makes an exception order over it, and serialises it into bytes with the name they
 * are sent under.
 */
#include "interlocuteurs_reseau.h"

#include "formatteur.h"
#include "formatteur_binaire.h"

#include <QBuffer>

#include <utility>

// --- Base -----------------------------------------------------------------------------------------

TInterlocuteurReseau::TInterlocuteurReseau(int32_t ANumero, TypeComportement ADonnee, uint8_t ASelecteurTransport)
    : TInterlocuteur(ANumero, ADonnee), FSelecteurTransport(ASelecteurTransport) {}

bool TInterlocuteurReseau::EstConnecte() {
  // The reference keeps the component alive while its transport state is read.
  TRef<ICommuniquantReseau> communiquant = GetCommuniquant();
  if (!communiquant) return false;
  switch (FSelecteurTransport) {
    case SelecteurTransportUdp:
      return communiquant->EstUdpActif();
    case SelecteurTransportTcp:
      return communiquant->EstTcpActif();
    default:
      return false;
  }
}

namespace {
// The component when an order may be sent through it: present, with its TCP transport active.
// Else the error result, and nil.
TRef<ICommuniquantReseau> CommuniquantPourEnvoi(TInterlocuteurReseau* AInterlocuteur, TRef<IResultat>& AResultat) {
  TRef<ICommuniquantReseau> communiquant = AInterlocuteur->GetCommuniquant();
  // TCP is tested whatever FSelecteurTransport holds; the selector only reaches the component's
  // send call.
  if (communiquant && communiquant->EstTcpActif()) return communiquant;
  // The error replaces AResultat, and the nil return tells the caller to stop before sending.
  AResultat = TRef<IResultat>(CreerErreur(LireChaine(InterlocuteursReseau_RS_EnvoiSurConnexionClose)));
  return nullptr;
}
}  // namespace

void TInterlocuteurReseau::ExecuterOrdreSynchrone(TOrdreReseau* AOrdre, uint8_t AOptionsEnvoi,
                                                  TRef<IResultat>& AResultat) {
  // Kept alive through the send: the wait pumps events that may release the interlocutor.
  TRef<IInterlocuteur> garde(this);
  TRef<ICommuniquantReseau> communiquant = CommuniquantPourEnvoi(this, AResultat);
  if (!communiquant) return;
  // The destination is recomputed on each send, because a broadcast set depends on this order's
  // options.
  communiquant->EnvoyerOrdreReseauSynchrone(FSelecteurTransport, GetDestinataire(AOptionsEnvoi), AOrdre,
                                            AOptionsEnvoi, AResultat);
}

void TInterlocuteurReseau::ExecuterOrdreAsynchrone(TOrdreReseau* AOrdre, uint8_t AOptionsEnvoi,
                                                   TRef<IResultat>& AResultat) {
  // Held for the whole hand-off, as in the synchronous send, so the interlocutor outlives the call
  // even if it is released meanwhile.
  TRef<IInterlocuteur> garde(this);
  TRef<ICommuniquantReseau> communiquant = CommuniquantPourEnvoi(this, AResultat);
  if (!communiquant) return;
  communiquant->EnvoyerOrdreReseauAsynchrone(FSelecteurTransport, GetDestinataire(AOptionsEnvoi), AOrdre,
                                             AOptionsEnvoi, AResultat);
}

// --- Component-bound interlocutors ----------------------------------------------------------------

TInterlocuteurClient::TInterlocuteurClient(int32_t ANumero, ICommuniquantReseau* ACommuniquant,
                                           uint8_t ASelecteurTransport)
    : TInterlocuteurReseau(ANumero, TComportementAsynchrone::Classe(), ASelecteurTransport),
      FCommuniquant(ACommuniquant) {}

TypeGenreEchange GenreEchangeDiffusion(uint8_t AOptionsEnvoi) {
  // The bits are tested in priority order: 0xC0 (0x40|0x80) gives GE_TousLogues, 0x60 gives
  // GE_TousConnectes, and 0x00 falls through to GE_TousConnectes.
  if (AOptionsEnvoi & OptionEnvoiTousConnectes) return GE_TousConnectes;
  if (AOptionsEnvoi & OptionEnvoiTousLogues) return GE_TousLogues;
  if (AOptionsEnvoi & OptionEnvoiTousLoguesAvecBasePubliee) return GE_TousLoguesAvecBasePublieeDemandee;
  return GE_TousConnectes;
}

TInterlocuteurDiffusionTCP::TInterlocuteurDiffusionTCP(int32_t ANumero, ICommuniquantReseau* ACommuniquant,
                                                       std::unique_ptr<TListeProxiesServicesInvocables> AListeProxies)
    : TInterlocuteurClient(ANumero, ACommuniquant, SelecteurTransportTcp) {
  // With a nil list, the default list is left as it was; otherwise ownership moves to the
  // interlocutor.
  if (AListeProxies) SetListeProxiesParDefaut(std::move(AListeProxies));
}

TypeInfosEchange TInterlocuteurDiffusionTCP::GetDestinataire(uint8_t AOptionsEnvoi) {
  TypeInfosEchange destination{};
  // A broadcast names no single connection, so Genre alone picks the peers.
  destination.IdentConnexion = 0;
  destination.Genre = GenreEchangeDiffusion(AOptionsEnvoi);
  return destination;
}

TInterlocuteurClientUnique::TInterlocuteurClientUnique(int32_t ANumero, ICommuniquantReseau* ACommuniquant,
                                                       uint8_t ASelecteurTransport, uint32_t AIdentifiantConnexion)
    : TInterlocuteurClient(ANumero, ACommuniquant, ASelecteurTransport), FIdentifiantConnexion(AIdentifiantConnexion) {}

// The options are ignored: the destination is always the one stored connection.
TypeInfosEchange TInterlocuteurClientUnique::GetDestinataire(uint8_t) {
  TypeInfosEchange destination{};
  // Identifiers above 0x7FFFFFFF wrap to negative: 0x80000000 becomes -2147483648.
  destination.IdentConnexion = static_cast<int32_t>(FIdentifiantConnexion);
  destination.Genre = GE_Unique;
  return destination;
}

// --- Factories ------------------------------------------------------------------------------------

TRef<IInterlocuteur> CreerInterlocuteurDiffusionTCP(int32_t ANumero, ICommuniquantReseau* ACommuniquant,
                                                     std::unique_ptr<TListeProxiesServicesInvocables> AListeProxies) {
  // The counted reference becomes the object's owner; the interlocutor is freed when the last one
  // goes.
  return TRef<IInterlocuteur>(Creer<TInterlocuteurDiffusionTCP>(ANumero, ACommuniquant, std::move(AListeProxies)));
}

TRef<IInterlocuteur> CreerInterlocuteurClientUnique(int32_t ANumero, ICommuniquantReseau* ACommuniquant,
                                                     uint8_t ASelecteurTransport, uint32_t AIdentifiantConnexion) {
  return TRef<IInterlocuteur>(
      Creer<TInterlocuteurClientUnique>(ANumero, ACommuniquant, ASelecteurTransport, AIdentifiantConnexion));
}

// --- The answer carrying an exception -------------------------------------------------------------

TReponseOrdreReseau ConstruireReponseException(const std::exception& AException, ICommuniquantReseau* ACommuniquant,
                                               int32_t ANumeroInterlocuteur, uint32_t AIdentifiantConnexion,
                                               uint8_t ASelecteurTransport) {
  // This interlocutor only names the destination connection and gives the serialisation context;
  // the local reference holds it until return.
  TRef<IInterlocuteur> interlocuteur =
      CreerInterlocuteurClientUnique(ANumeroInterlocuteur, ACommuniquant, ASelecteurTransport, AIdentifiantConnexion);
  auto ordre = CreerOrdre<TOrdreDeclencherException>(AException, interlocuteur.get());

  // A strict binary formatter in UTF-8 over its own memory stream, freed on every path.
  TBinaryFormatter* ecrivain = Creer<TBinaryFormatter>(TEncoding::UTF8, true);
  // Its destructor calls Liberer on a normal return and during unwinding, for example if
  // EcrireObjet throws.
  struct TLiberation {
    TBinaryFormatter* F;
    ~TLiberation() { F->Liberer(); }
  } liberation{ecrivain};
  // The context is whatever the interlocutor's associated object offers as IContexteSerialisation;
  // it is passed on as is.
  TRef<IContexteSerialisation> contexte = Supports<IContexteSerialisation>(interlocuteur->GetObjetAssocie());
  ecrivain->SetContexte(contexte.get());
  ecrivain->CommeFormatter()->EcrireObjet(ordre.get(), TFSModeReponse::Classe());

  TReponseOrdreReseau reponse;
  // A class name such as TOrdreDeclencherException is sent as TORDREDECLENCHEREXCEPTION.
  reponse.NomClasse = ordre->ClassType()->NomClasse().toUpper();
  // The formatter's memory stream is read as a QBuffer here, before liberation's destructor frees
  // the formatter at return.
  reponse.Octets = static_cast<QBuffer*>(ecrivain->TCustomFormatter::GetStream())->data();
  return reponse;
}
