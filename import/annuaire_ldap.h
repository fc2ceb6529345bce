#pragma once
// The directory behind the directory import source: a small interface (IAnnuaire) and its
// OpenLDAP implementation (TConnexionAnnuaire). A connection binds once, then lists the object
// classes found below a root, gives the attributes of a class and the syntax of an attribute (both
// closed over the schema's SUP chains, read on the same bound session), and runs subtree searches
// whose entries keep the first value of each attribute.
//
// Policies: LDAPv3, referrals not chased, network and operation time limits; an empty server
// refused before any connection; a password is only ever sent over TLS (ldaps://, or StartTLS on
// ldap://) with the certificate and the host name checked, against the system's authorities or
// those of a file or a folder the settings name; a login without password refused.
//
// A search asks for pages (RFC 2696) when the server offers them (the control is listed in its
// root entry), so that a directory larger than the server's size limit is read whole; with a limit
// of ours it stops there. Where paging is refused, or the server cuts the paged search too, before
// the end and before a limit of ours, the result says it was cut.
//
// One thread at a time per connection.

#include "champs_import_export.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

// A failure of the directory itself (the library's text for its code).
class EErreurAnnuaire : public Exception {
 public:
  EErreurAnnuaire(int ACode, const QString& AMessage) : Exception(AMessage), FCode(ACode) {}
  QString NomClasse() const override { return QStringLiteral("EErreurAnnuaire"); }
  int Code() const { return FCode; }

 private:
  int FCode;
};

struct TypeParametresAnnuaire {
  // "ldap://host[:port]" or "ldaps://host[:port]".
  QString URL;
  QString Login;
  QString MotDePasse;
  bool Anonyme = true;
  // The certificate authorities to trust: a file of certificates (PEM), or a folder of such files
  // (empty: the system's).
  QString FichierCA;
  // The entries asked for per page.
  int TaillePage = 500;
  int DelaiConnexionSecondes = 10;
  int DelaiOperationSecondes = 60;
};

// One entry: attribute name (lower case) to its first value.
using TypeEntreeAnnuaire = QHash<QString, QByteArray>;

struct TypeResultatAnnuaire {
  std::vector<TypeEntreeAnnuaire> Entrees;
  // The distinguished name of each entry, in the same order.
  QStringList Noms;
  // The server stopped before the end, and before a limit of ours: the directory was not read
  // whole.
  bool Tronque = false;
  // The pages the search took (1 without paging).
  int32_t Pages = 0;
};

class IAnnuaire {
 public:
  virtual ~IAnnuaire() = default;
  // Binds (anonymously, or with the login over TLS). Raises EErreurAnnuaire.
  virtual void Connecter() = 0;
  // Every value of "objectClass" below the root (paged like a search).
  virtual QStringList ObjectClasses(const QString& ARacine) = 0;
  // The mandatory and optional attributes of the class, its SUP classes' included; false when the
  // schema has no such class.
  virtual bool AttributsClasse(const QString& AClasse, QStringList& AObligatoires, QStringList& AOptionnels) = 0;
  // The syntax OID of the attribute, following its SUP chain; empty when unknown.
  virtual QString SyntaxeAttribut(const QString& AAttribut) = 0;
  // A subtree search for every attribute, page by page when the server offers paging; ALimite > 0:
  // at most that many entries.
  virtual TypeResultatAnnuaire Rechercher(const QString& ARacine, const QString& AFiltre, int32_t ALimite) = 0;
  // The server lists paged results among its controls.
  virtual bool PaginationOfferte() = 0;
};

// One object class of a schema, as the closure over its SUP classes needs it.
struct TypeClasseSchemaLDAP {
  QString Oid;
  QStringList Sup;
  QStringList Must;
  QStringList May;
};
// The classes of a schema by every name (lower case) and by OID.
using TypeClassesSchemaLDAP = QHash<QString, TypeClasseSchemaLDAP>;

// The mandatory and optional attributes of the class and of every class it reaches through SUP,
// each name once (without case), the class's own first, then its SUP classes' depth first in their
// order. Each class is visited once however many paths lead to it (a schema where every class has
// two parents costs its number of classes, not two to the power of its depth), and a cycle ends.
// A name mandatory through any class is not optional as well. AVisites (when given) counts the
// classes visited. False when the schema has no such class.
bool FermetureAttributsClasse(const TypeClassesSchemaLDAP& AClasses, const QString& AClasse, QStringList& AObligatoires,
                              QStringList& AOptionnels, int* AVisites = nullptr);

// Opens a connection with libldap (not yet bound).
std::unique_ptr<IAnnuaire> CreerConnexionAnnuaire(const TypeParametresAnnuaire& AParametres);

// The text of a first value by its syntax. Placeholders ("Chaine d'octets.", "Security
// Descriptor") only when APourApercu; a field receives "" for them. An unknown syntax gives "";
// without syntax (schema unreadable), the value as text when it is valid UTF-8, else as binary. An
// integer is the signed decimal value the directory holds (a negative one stays negative, never
// read as an unsigned number); a time, the date of its UTC moment in the short date form.
QString TexteValeurAnnuaire(const QString& ASyntaxe, bool ASyntaxeConnue, const QByteArray& AValeur, bool APourApercu);
