#pragma once
// The exceptions of the network transports, and the words the screens use for socket errors. Each
// exception makes its message from its own text operation when it is created: a port text that
// names no port, a port that cannot be opened (naming the program that holds it when the system's
// socket tables tell), and a socket error with its code and the socket's address.

#include "chaines_ressources.h"
#include "exceptions.h"
#include "trames_reseau.h"

#include <QString>

#include <cstdint>

ORB_CHAINE_RESSOURCE(Type_CommIp_RS_ErreurConversionPortTcp, "Type_CommIp", "Type_CommIp_RS_ErreurConversionPortTcp",
                     "Impossible d'activer l'application sur le port '%s'. Vérifier votre configuration réseau ou "
                     "essayer avec le n° de port correspondant.");
ORB_CHAINE_RESSOURCE(Type_CommIp_RS_ErreurActivationIpPrecis, "Type_CommIp", "Type_CommIp_RS_ErreurActivationIpPrecis",
                     "Impossible d'activer l'application sur le port %s %d car l'application %s utilise ce port.");
ORB_CHAINE_RESSOURCE(Type_CommIp_RS_ErreurActivationIpStandard, "Type_CommIp",
                     "Type_CommIp_RS_ErreurActivationIpStandard",
                     "Impossible d'activer l'application sur le port %s %d. Vérifier qu'il n'est pas déjà utilisé "
                     "par une autre application.");
ORB_CHAINE_RESSOURCE(Type_CommIp_RS_ErreurReseauFormat, "Type_CommIp", "Type_CommIp_RS_ErreurReseauFormat",
                     "Une erreur réseau est survenue (\"%s\" sur le socket \"%s\").");
ORB_CHAINE_RESSOURCE(Type_CommIp_RS_ErreurGenerale, "Type_CommIp", "Type_CommIp_RS_ErreurGenerale", "Erreur générale");
ORB_CHAINE_RESSOURCE(Type_CommIp_RS_ErreurEnvoi, "Type_CommIp", "Type_CommIp_RS_ErreurEnvoi", "Erreur d'envoi");
ORB_CHAINE_RESSOURCE(Type_CommIp_RS_ErreurLecture, "Type_CommIp", "Type_CommIp_RS_ErreurLecture", "Erreur de lecture");
ORB_CHAINE_RESSOURCE(Type_CommIp_RS_ErreurConnexion, "Type_CommIp", "Type_CommIp_RS_ErreurConnexion",
                     "Connexion impossible");
ORB_CHAINE_RESSOURCE(Type_CommIp_RS_ErreurFermetureConnexion, "Type_CommIp", "Type_CommIp_RS_ErreurFermetureConnexion",
                     "Erreur fermeture de connexion");
ORB_CHAINE_RESSOURCE(Type_CommIp_RS_ErreurAcceptationConnexion, "Type_CommIp",
                     "Type_CommIp_RS_ErreurAcceptationConnexion", "Problème acceptation connexion cliente");
ORB_CHAINE_RESSOURCE(Type_CommIp_RS_ErreurInconnue, "Type_CommIp", "Type_CommIp_RS_ErreurInconnue", "Erreur inconnue");
ORB_CHAINE_RESSOURCE(Type_CommIp_RS_VerifierParametresCommunication, "Type_CommIp",
                     "Type_CommIp_RS_VerifierParametresCommunication",
                     "Vérifier les paramètres de communication et l'état des applications.");

// Declares every string above in the catalogue (called from the unit's registration).
void DeclarerChainesExceptionsReseau();

// The kinds of socket error the screens put into words.
enum class TypeGenreErreurSocket : uint8_t { Generale, Envoi, Lecture, Connexion, Deconnexion, Acceptation, Autre };

// The words for a kind of socket error ("Erreur générale", "Erreur d'envoi", ...).
QString TexteGenreErreurSocket(TypeGenreErreurSocket AGenre);

class EExceptionReseau : public Exception {
 public:
  using Exception::Exception;
  QString NomClasse() const override { return QStringLiteral("EExceptionReseau"); }

 protected:
  // The message of the exception, made from its fields.
  virtual QString TexteMessage() const { return Message(); }
};

// A port text that is neither a number nor a known TCP service.
class EConversionPortImpossible : public EExceptionReseau {
 public:
  explicit EConversionPortImpossible(const QString& APort);
  QString NomClasse() const override { return QStringLiteral("EConversionPortImpossible"); }
  const QString& Port() const { return FPort; }

 protected:
  QString TexteMessage() const override;

 private:
  QString FPort;
};

// A port that cannot be listened on.
class EActivationImpossible : public EExceptionReseau {
 public:
  EActivationImpossible(TypeDefinitionProtocole AProtocole, int32_t APortNum);
  QString NomClasse() const override { return QStringLiteral("EActivationImpossible"); }
  TypeDefinitionProtocole Protocole() const { return FProtocole; }
  int32_t PortNum() const { return FPortNum; }

 protected:
  // The precise text when the owner of the port is found (TCP or UDP table by protocol), else the
  // standard one.
  QString TexteMessage() const override;

 private:
  TypeDefinitionProtocole FProtocole;
  int32_t FPortNum;
};

// A socket error: its code and the socket's address text.
class EErreurReseau : public EExceptionReseau {
 public:
  EErreurReseau(int32_t ACodeErreur, const QString& AAdresse);
  QString NomClasse() const override { return QStringLiteral("EErreurReseau"); }
  int32_t CodeErreur() const { return FCodeErreur; }
  const QString& Adresse() const { return FAdresse; }
  // The code as "(%d)".
  QString MessageDErreur() const;

 protected:
  QString TexteMessage() const override;

 private:
  int32_t FCodeErreur;
  QString FAdresse;
};
