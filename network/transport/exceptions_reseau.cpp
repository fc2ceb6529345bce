/*
 * Builds the messages of the network exceptions, and the words for kinds of socket error, from the
 * catalogue strings the header declares. Each constructor calls its own class's TexteMessage and
 * stores the result with SetMessage, so the message is fixed when the exception is made. Every
 * message goes through FormatSur, which reads the catalogue's current text and, if formatting
 * throws, falls back to the string's built-in text. Only EActivationImpossible looks anything up
 * beyond its fields: it asks the TCP or UDP port table for the port's owner and picks the precise
 * or the standard text from the answer.
 */
#include "exceptions_reseau.h"

#include "adresses_ip.h"
#include "format.h"
#include "trace_simple.h"

void DeclarerChainesExceptionsReseau() {
  // Lists all twelve strings the header declares; a string added there must be added here too to
  // be declared.
  TCatalogueChaines::Declarer({&Type_CommIp_RS_ErreurConversionPortTcp, &Type_CommIp_RS_ErreurActivationIpPrecis,
                               &Type_CommIp_RS_ErreurActivationIpStandard, &Type_CommIp_RS_ErreurReseauFormat,
                               &Type_CommIp_RS_ErreurGenerale, &Type_CommIp_RS_ErreurEnvoi,
                               &Type_CommIp_RS_ErreurLecture, &Type_CommIp_RS_ErreurConnexion,
                               &Type_CommIp_RS_ErreurFermetureConnexion, &Type_CommIp_RS_ErreurAcceptationConnexion,
                               &Type_CommIp_RS_ErreurInconnue, &Type_CommIp_RS_VerifierParametresCommunication});
}

QString TexteGenreErreurSocket(TypeGenreErreurSocket AGenre) {
  switch (AGenre) {
    case TypeGenreErreurSocket::Generale:
      return LireChaine(Type_CommIp_RS_ErreurGenerale);
    case TypeGenreErreurSocket::Envoi:
      return LireChaine(Type_CommIp_RS_ErreurEnvoi);
    case TypeGenreErreurSocket::Lecture:
      return LireChaine(Type_CommIp_RS_ErreurLecture);
    case TypeGenreErreurSocket::Connexion:
      return LireChaine(Type_CommIp_RS_ErreurConnexion);
    case TypeGenreErreurSocket::Deconnexion:
      return LireChaine(Type_CommIp_RS_ErreurFermetureConnexion);
    case TypeGenreErreurSocket::Acceptation:
      return LireChaine(Type_CommIp_RS_ErreurAcceptationConnexion);
    // Autre, and any value outside the enumeration, leaves the switch and gets the unknown-error
    // text.
    case TypeGenreErreurSocket::Autre:
      break;
  }
  return LireChaine(Type_CommIp_RS_ErreurInconnue);
}

namespace {

// A translated text that does not fit its arguments must not lose the exception: the French text
// is used instead.
template <class... A>
QString FormatSur(const TypeChaineRessource& AChaine, const A&... AArguments) {
  try {
    return Format(LireChaine(AChaine), AArguments...);
  } catch (const Exception&) {
    // AChaine.Texte is the text given in the header's declaration, so the fallback keeps the
    // message when a catalogue text has the wrong placeholders.
    return Format(QString::fromUtf8(AChaine.Texte), AArguments...);
  }
}

QString NomProtocole(TypeDefinitionProtocole AProtocole) {
  switch (AProtocole) {
    case UDP:
      return QStringLiteral("UDP");
    case TCP:
      return QStringLiteral("TCP");
  }
  // Reached only by a value that is neither UDP nor TCP.
  return QStringLiteral("???");
}

}  // namespace

EConversionPortImpossible::EConversionPortImpossible(const QString& APort) : FPort(APort) {
  // Qualified, so the call is not dispatched virtually; FPort is already set by the initializer
  // list.
  SetMessage(EConversionPortImpossible::TexteMessage());
}

QString EConversionPortImpossible::TexteMessage() const {
  return FormatSur(Type_CommIp_RS_ErreurConversionPortTcp, FPort);
}

EActivationImpossible::EActivationImpossible(TypeDefinitionProtocole AProtocole, int32_t APortNum)
    : FProtocole(AProtocole), FPortNum(APortNum) {
  SetMessage(EActivationImpossible::TexteMessage());
}

QString EActivationImpossible::TexteMessage() const {
  QString programme;
  bool trouve = false;
  // The lookup runs only for a value that fits a 16-bit port, so the uint16_t cast cannot wrap: -1
  // or 70000 skip it and get the standard text, and so does a protocol other than TCP or UDP.
  if (FPortNum >= 0 && FPortNum <= 0xFFFF) {
    if (FProtocole == TCP)
      trouve = GetProprietairePortTcp(uint16_t(FPortNum), programme);
    else if (FProtocole == UDP)
      trouve = GetProprietairePortUdp(uint16_t(FPortNum), programme);
  }
  // The program's name is its file's, which any local user chooses: its control characters are
  // shown escaped, so that it can neither forge a paragraph of the box nor reach the terminal.
  if (trouve && !programme.isEmpty())
    return FormatSur(Type_CommIp_RS_ErreurActivationIpPrecis, NomProtocole(FProtocole), FPortNum,
                     TexteLigneTrace(programme));
  // Also used when the owner is found but its name is empty.
  return FormatSur(Type_CommIp_RS_ErreurActivationIpStandard, NomProtocole(FProtocole), FPortNum);
}

EErreurReseau::EErreurReseau(int32_t ACodeErreur, const QString& AAdresse)
    : FCodeErreur(ACodeErreur), FAdresse(AAdresse) {
  SetMessage(EErreurReseau::TexteMessage());
}

// A code of 5 gives "(5)", which fills the first %s of the format text; the address fills the
// second.
QString EErreurReseau::MessageDErreur() const { return Format("(%d)", FCodeErreur); }

QString EErreurReseau::TexteMessage() const {
  return FormatSur(Type_CommIp_RS_ErreurReseauFormat, MessageDErreur(), FAdresse);
}
