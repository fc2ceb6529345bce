#include "annuaire_ldap.h"

#include "format.h"

#include <QDateTime>
#include <QLocale>
#include <QStringDecoder>
#include <QTimeZone>
#include <QUrl>

#include <ldap.h>
#include <ldap_schema.h>

namespace {

const QString PrefixeSyntaxeLDAP = QStringLiteral("1.3.6.1.4.1.1466.115.121.1.");

struct LibererMessageLDAP {
  void operator()(LDAPMessage* AMessage) const { ldap_msgfree(AMessage); }
};
using MessageLDAP = std::unique_ptr<LDAPMessage, LibererMessageLDAP>;

struct ClasseSchemaLDAP {
  QStringList Sup;
  QStringList Must;
  QStringList May;
};
struct AttributSchemaLDAP {
  QString Sup;
  QString Syntaxe;
};

QStringList ListeCLDAP(char** ANoms) {
  QStringList liste;
  for (char** p = ANoms; p && *p; ++p) liste << QString::fromUtf8(*p);
  return liste;
}

class TConnexionAnnuaire final : public IAnnuaire {
 public:
  explicit TConnexionAnnuaire(const TypeParametresAnnuaire& AParametres) : FParametres(AParametres) {}
  ~TConnexionAnnuaire() override {
    if (FLdap) ldap_unbind_ext_s(FLdap, nullptr, nullptr);
  }

  void Connecter() override;
  QStringList ObjectClasses(const QString& ARacine) override;
  bool AttributsClasse(const QString& AClasse, QStringList& AObligatoires, QStringList& AOptionnels) override;
  QString SyntaxeAttribut(const QString& AAttribut) override;
  TypeResultatAnnuaire Rechercher(const QString& ARacine, const QString& AFiltre, int32_t ALimite) override;

 private:
  [[noreturn]] static void Echec(int ACode) { throw EErreurAnnuaire(ACode, QString::fromUtf8(ldap_err2string(ACode))); }
  // A search; answers the code (LDAP_SIZELIMIT_EXCEEDED comes with its entries).
  int Chercher(const QString& ABase, int APortee, const QString& AFiltre, const char* const* AAttributs, int ALimite,
               MessageLDAP& AResultat);
  void LireSchema();
  void AjouterAttributsClasse(const QString& AClasse, QStringList& AObligatoires, QStringList& AOptionnels, int AProfondeur);

  TypeParametresAnnuaire FParametres;
  LDAP* FLdap = nullptr;
  bool FSchemaLu = false;
  QHash<QString, ClasseSchemaLDAP> FClasses;       // every name and the OID, lower case
  QHash<QString, AttributSchemaLDAP> FAttributs;   // every name and the OID, lower case
};

void TConnexionAnnuaire::Connecter() {
  const QUrl url(FParametres.URL);
  const QString schema = url.scheme().toLower();
  // An empty server would let the library fall back to its configured default host.
  if (url.host().isEmpty() || (schema != QLatin1String("ldap") && schema != QLatin1String("ldaps"))) Echec(LDAP_PARAM_ERROR);
  const bool avecMotDePasse = !FParametres.Anonyme;
  // A login without password is an unauthenticated bind that some servers take for anonymous.
  if (avecMotDePasse && FParametres.MotDePasse.isEmpty()) Echec(LDAP_INAPPROPRIATE_AUTH);
  const QByteArray adresse = (schema + QStringLiteral("://") + url.host() +
                              (url.port() > 0 ? QStringLiteral(":%1").arg(url.port()) : QString()))
                                 .toUtf8();
  if (FLdap) {
    ldap_unbind_ext_s(FLdap, nullptr, nullptr);
    FLdap = nullptr;
  }
  int rc = ldap_initialize(&FLdap, adresse.constData());
  if (rc != LDAP_SUCCESS) Echec(rc);
  const int version = LDAP_VERSION3;
  ldap_set_option(FLdap, LDAP_OPT_PROTOCOL_VERSION, &version);
  ldap_set_option(FLdap, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
  timeval reseau{FParametres.DelaiConnexionSecondes, 0};
  ldap_set_option(FLdap, LDAP_OPT_NETWORK_TIMEOUT, &reseau);
  timeval operation{FParametres.DelaiOperationSecondes, 0};
  ldap_set_option(FLdap, LDAP_OPT_TIMEOUT, &operation);
  const int exiger = LDAP_OPT_X_TLS_DEMAND;
  ldap_set_option(FLdap, LDAP_OPT_X_TLS_REQUIRE_CERT, &exiger);
  if (!FParametres.FichierCA.isEmpty()) {
    const QByteArray ca = FParametres.FichierCA.toLocal8Bit();
    ldap_set_option(FLdap, LDAP_OPT_X_TLS_CACERTFILE, ca.constData());
  }
  const int serveur = 0;
  ldap_set_option(FLdap, LDAP_OPT_X_TLS_NEWCTX, &serveur);
  // A password goes over TLS only: StartTLS on a plain URL, refused when it cannot be set up.
  if (avecMotDePasse && schema == QLatin1String("ldap")) {
    rc = ldap_start_tls_s(FLdap, nullptr, nullptr);
    if (rc != LDAP_SUCCESS) Echec(rc);
  }
  const QByteArray login = avecMotDePasse ? FParametres.Login.toUtf8() : QByteArray();
  QByteArray motDePasse = avecMotDePasse ? FParametres.MotDePasse.toUtf8() : QByteArray();
  berval cred{ber_len_t(motDePasse.size()), motDePasse.data()};
  rc = ldap_sasl_bind_s(FLdap, login.constData(), LDAP_SASL_SIMPLE, &cred, nullptr, nullptr, nullptr);
  motDePasse.fill('\0');
  if (rc != LDAP_SUCCESS) Echec(rc);
}

int TConnexionAnnuaire::Chercher(const QString& ABase, int APortee, const QString& AFiltre, const char* const* AAttributs,
                                 int ALimite, MessageLDAP& AResultat) {
  if (!FLdap) Echec(LDAP_SERVER_DOWN);
  const QByteArray base = ABase.toUtf8();
  const QByteArray filtre = AFiltre.toUtf8();
  timeval delai{FParametres.DelaiOperationSecondes, 0};
  LDAPMessage* resultat = nullptr;
  const int rc = ldap_search_ext_s(FLdap, base.constData(), APortee, filtre.constData(), const_cast<char**>(AAttributs), 0,
                                   nullptr, nullptr, &delai, ALimite, &resultat);
  AResultat.reset(resultat);
  return rc;
}

QStringList TConnexionAnnuaire::ObjectClasses(const QString& ARacine) {
  static const char* const attributs[] = {"objectClass", nullptr};
  MessageLDAP resultat;
  const int rc = Chercher(ARacine, LDAP_SCOPE_SUBTREE, QStringLiteral("(objectclass=*)"), attributs, 0, resultat);
  if (rc != LDAP_SUCCESS && rc != LDAP_SIZELIMIT_EXCEEDED) Echec(rc);
  QStringList classes;
  for (LDAPMessage* e = ldap_first_entry(FLdap, resultat.get()); e; e = ldap_next_entry(FLdap, e)) {
    berval** valeurs = ldap_get_values_len(FLdap, e, "objectClass");
    for (berval** v = valeurs; v && *v; ++v) classes << QString::fromUtf8((*v)->bv_val, qsizetype((*v)->bv_len));
    ldap_value_free_len(valeurs);
  }
  return classes;
}

void TConnexionAnnuaire::LireSchema() {
  if (FSchemaLu) return;
  FSchemaLu = true;
  QString entree = QStringLiteral("cn=Subschema");
  {
    static const char* const attributs[] = {"subschemaSubentry", nullptr};
    MessageLDAP resultat;
    if (Chercher(QString(), LDAP_SCOPE_BASE, QStringLiteral("(objectClass=*)"), attributs, 0, resultat) == LDAP_SUCCESS) {
      if (LDAPMessage* e = ldap_first_entry(FLdap, resultat.get())) {
        berval** valeurs = ldap_get_values_len(FLdap, e, "subschemaSubentry");
        if (valeurs && valeurs[0]) entree = QString::fromUtf8(valeurs[0]->bv_val, qsizetype(valeurs[0]->bv_len));
        ldap_value_free_len(valeurs);
      }
    }
  }
  static const char* const attributs[] = {"objectClasses", "attributeTypes", nullptr};
  MessageLDAP resultat;
  if (Chercher(entree, LDAP_SCOPE_BASE, QStringLiteral("(objectClass=subschema)"), attributs, 0, resultat) != LDAP_SUCCESS)
    return;
  LDAPMessage* e = ldap_first_entry(FLdap, resultat.get());
  if (!e) return;
  berval** classes = ldap_get_values_len(FLdap, e, "objectClasses");
  for (berval** v = classes; v && *v; ++v) {
    const QByteArray texte((*v)->bv_val, qsizetype((*v)->bv_len));
    int code = 0;
    const char* fin = nullptr;
    LDAPObjectClass* oc = ldap_str2objectclass(texte.constData(), &code, &fin, LDAP_SCHEMA_ALLOW_ALL);
    if (!oc) continue;
    const ClasseSchemaLDAP classe{ListeCLDAP(oc->oc_sup_oids), ListeCLDAP(oc->oc_at_oids_must), ListeCLDAP(oc->oc_at_oids_may)};
    for (const QString& nom : ListeCLDAP(oc->oc_names)) FClasses.insert(nom.toLower(), classe);
    if (oc->oc_oid) FClasses.insert(QString::fromUtf8(oc->oc_oid), classe);
    ldap_objectclass_free(oc);
  }
  ldap_value_free_len(classes);
  berval** types = ldap_get_values_len(FLdap, e, "attributeTypes");
  for (berval** v = types; v && *v; ++v) {
    const QByteArray texte((*v)->bv_val, qsizetype((*v)->bv_len));
    int code = 0;
    const char* fin = nullptr;
    LDAPAttributeType* at = ldap_str2attributetype(texte.constData(), &code, &fin, LDAP_SCHEMA_ALLOW_ALL);
    if (!at) continue;
    const AttributSchemaLDAP attribut{QString::fromUtf8(at->at_sup_oid), QString::fromUtf8(at->at_syntax_oid)};
    for (const QString& nom : ListeCLDAP(at->at_names)) FAttributs.insert(nom.toLower(), attribut);
    if (at->at_oid) FAttributs.insert(QString::fromUtf8(at->at_oid), attribut);
    ldap_attributetype_free(at);
  }
  ldap_value_free_len(types);
}

void TConnexionAnnuaire::AjouterAttributsClasse(const QString& AClasse, QStringList& AObligatoires, QStringList& AOptionnels,
                                               int AProfondeur) {
  const auto it = FClasses.constFind(AClasse.toLower());
  if (it == FClasses.constEnd() || AProfondeur > 32) return;
  const ClasseSchemaLDAP classe = it.value();
  for (const QString& nom : classe.Must)
    if (!AObligatoires.contains(nom, Qt::CaseInsensitive)) AObligatoires << nom;
  for (const QString& nom : classe.May)
    if (!AOptionnels.contains(nom, Qt::CaseInsensitive)) AOptionnels << nom;
  for (const QString& sup : classe.Sup) AjouterAttributsClasse(sup, AObligatoires, AOptionnels, AProfondeur + 1);
}

bool TConnexionAnnuaire::AttributsClasse(const QString& AClasse, QStringList& AObligatoires, QStringList& AOptionnels) {
  LireSchema();
  AObligatoires.clear();
  AOptionnels.clear();
  if (!FClasses.contains(AClasse.toLower())) return false;
  AjouterAttributsClasse(AClasse, AObligatoires, AOptionnels, 0);
  // A name mandatory through a SUP class is not optional as well.
  AOptionnels.erase(std::remove_if(AOptionnels.begin(), AOptionnels.end(),
                                   [&](const QString& ANom) { return AObligatoires.contains(ANom, Qt::CaseInsensitive); }),
                    AOptionnels.end());
  return true;
}

QString TConnexionAnnuaire::SyntaxeAttribut(const QString& AAttribut) {
  LireSchema();
  // "cn;lang-fr" has the syntax of "cn".
  QString nom = AAttribut.section(u';', 0, 0).toLower();
  for (int profondeur = 0; profondeur < 32; ++profondeur) {
    const auto it = FAttributs.constFind(nom);
    if (it == FAttributs.constEnd()) return QString();
    if (!it->Syntaxe.isEmpty()) return it->Syntaxe.section(u'{', 0, 0);
    if (it->Sup.isEmpty()) return QString();
    nom = it->Sup.toLower();
  }
  return QString();
}

TypeResultatAnnuaire TConnexionAnnuaire::Rechercher(const QString& ARacine, const QString& AFiltre, int32_t ALimite) {
  MessageLDAP resultat;
  const int limite = ALimite > 0 ? ALimite : 0;
  const int rc = Chercher(ARacine, LDAP_SCOPE_SUBTREE, AFiltre, nullptr, limite, resultat);
  if (rc != LDAP_SUCCESS && rc != LDAP_SIZELIMIT_EXCEEDED) Echec(rc);
  TypeResultatAnnuaire lu;
  lu.Tronque = rc == LDAP_SIZELIMIT_EXCEEDED && limite == 0;
  for (LDAPMessage* e = ldap_first_entry(FLdap, resultat.get()); e; e = ldap_next_entry(FLdap, e)) {
    TypeEntreeAnnuaire entree;
    BerElement* ber = nullptr;
    for (char* a = ldap_first_attribute(FLdap, e, &ber); a; a = ldap_next_attribute(FLdap, e, ber)) {
      berval** valeurs = ldap_get_values_len(FLdap, e, a);
      if (valeurs && valeurs[0]) entree.insert(QString::fromUtf8(a).toLower(), QByteArray(valeurs[0]->bv_val, qsizetype(valeurs[0]->bv_len)));
      ldap_value_free_len(valeurs);
      ldap_memfree(a);
    }
    if (ber) ber_free(ber, 0);
    lu.Entrees.push_back(std::move(entree));
  }
  return lu;
}

// "YYYYMMDDHHMM[SS[.f]](Z|+hhmm|-hhmm)" or the two-digit-year UTC time; the UTC date.
QDate DateUtcLDAP(const QByteArray& AValeur, bool AAnneeCourte) {
  const QString texte = QString::fromLatin1(AValeur).trimmed();
  const int longueurAnnee = AAnneeCourte ? 2 : 4;
  if (texte.size() < longueurAnnee + 8) return QDate();
  bool ok = true;
  int annee = texte.left(longueurAnnee).toInt(&ok);
  if (!ok) return QDate();
  if (AAnneeCourte) annee += annee < 50 ? 2000 : 1900;
  const int p = longueurAnnee;
  const QDate date(annee, texte.mid(p, 2).toInt(), texte.mid(p + 2, 2).toInt());
  const QTime heure(texte.mid(p + 4, 2).toInt(), texte.mid(p + 6, 2).toInt());
  if (!date.isValid() || !heure.isValid()) return QDate();
  int decalage = 0;
  const qsizetype signe = std::max(texte.lastIndexOf(u'+'), texte.lastIndexOf(u'-'));
  if (signe > p && texte.size() >= signe + 5) {
    decalage = (texte.mid(signe + 1, 2).toInt() * 60 + texte.mid(signe + 3, 2).toInt()) * 60;
    if (texte.at(signe) == u'-') decalage = -decalage;
  }
  const QDateTime moment(date, heure, Qt::OffsetFromUTC, decalage);
  return moment.toUTC().date();
}

}  // namespace

std::unique_ptr<IAnnuaire> CreerConnexionAnnuaire(const TypeParametresAnnuaire& AParametres) {
  return std::make_unique<TConnexionAnnuaire>(AParametres);
}

QString TexteValeurAnnuaire(const QString& ASyntaxe, bool ASyntaxeConnue, const QByteArray& AValeur, bool APourApercu) {
  const QString octets = APourApercu ? QStringLiteral("Chaine d'octets.") : QString();
  if (!ASyntaxeConnue) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString texte = utf8.decode(AValeur);
    return utf8.hasError() ? octets : texte;
  }
  if (ASyntaxe == QLatin1String("1.2.840.113556.1.4.906")) {
    bool ok = false;
    const qint64 n = QString::fromLatin1(AValeur).toLongLong(&ok);
    return ok ? QString::number(n) : QString();
  }
  if (ASyntaxe == QLatin1String("1.2.840.113556.1.4.907")) return APourApercu ? QStringLiteral("Security Descriptor") : QString();
  if (!ASyntaxe.startsWith(PrefixeSyntaxeLDAP)) return QString();
  const int numero = ASyntaxe.mid(PrefixeSyntaxeLDAP.size()).toInt();
  switch (numero) {
    case 11: case 12: case 15: case 26: case 36: case 38: case 41: case 44: case 50:
      return QString::fromUtf8(AValeur);
    case 7:
      return AValeur == "TRUE" ? QStringLiteral("VRAI") : QStringLiteral("FAUX");
    case 27: {
      bool ok = false;
      const qint64 n = QString::fromLatin1(AValeur).toLongLong(&ok);
      return ok ? QString::number(n) : QString();
    }
    case 24:
    case 53: {
      const QDate date = DateUtcLDAP(AValeur, numero == 53);
      return date.isValid() ? QLocale().toString(date, QLocale::ShortFormat) : QString();
    }
    case 5: case 8: case 28: case 40:
      return octets;
    default:
      return QString();
  }
}
