/*
 * Implements IAnnuaire over one OpenLDAP handle owned by TConnexionAnnuaire, along with the schema
 * closure and value-to-text helpers the import uses. Connecter must come first: it checks the
 * settings, sets the TLS options and time limits, then binds. Without a handle, every search
 * raises LDAP_SERVER_DOWN. Every search goes through Chercher, and ChercherTout picks between
 * pages (ChercherPage) and one plain search according to PaginationOfferte, whose answer is cached
 * until the next Connecter. The schema is read lazily, once, into FClasses and FAttributs;
 * AttributsClasse closes over SUP through FermetureAttributsClasse, and SyntaxeAttribut follows
 * the SUP chain.
 */
#include "annuaire_ldap.h"

#include "format.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QStringDecoder>
#include <QTimeZone>
#include <QUrl>

#include <ldap.h>
#include <ldap_schema.h>

#include <algorithm>
#include <functional>

namespace {

// The common prefix of the syntax OIDs that TexteValeurAnnuaire tells apart by the number
// following it.
const QString PrefixeSyntaxeLDAP = QStringLiteral("1.3.6.1.4.1.1466.115.121.1.");

// Releases a search result with ldap_msgfree on every way out of a function, including an
// exception thrown by Echec.
struct LibererMessageLDAP {
  void operator()(LDAPMessage* AMessage) const { ldap_msgfree(AMessage); }
};
using MessageLDAP = std::unique_ptr<LDAPMessage, LibererMessageLDAP>;

// An attribute type as SyntaxeAttribut needs it: Sup names the parent (by name or OID), and
// Syntaxe is its own syntax OID, possibly with a brace suffix. Either may be empty.
struct AttributSchemaLDAP {
  QString Sup;
  QString Syntaxe;
};

// Converts a null-terminated C array of UTF-8 strings; a null array gives an empty list.
QStringList ListeCLDAP(char** ANoms) {
  QStringList liste;
  for (char** p = ANoms; p && *p; ++p) liste << QString::fromUtf8(*p);
  return liste;
}

class TConnexionAnnuaire final : public IAnnuaire {
 public:
  explicit TConnexionAnnuaire(const TypeParametresAnnuaire& AParametres) : FParametres(AParametres) {}
  // ldap_unbind_ext_s also releases the handle; a connection never initialised has nothing to
  // release.
  ~TConnexionAnnuaire() override {
    if (FLdap) ldap_unbind_ext_s(FLdap, nullptr, nullptr);
  }

  void Connecter() override;
  QStringList ObjectClasses(const QString& ARacine) override;
  bool AttributsClasse(const QString& AClasse, QStringList& AObligatoires, QStringList& AOptionnels) override;
  QString SyntaxeAttribut(const QString& AAttribut) override;
  TypeResultatAnnuaire Rechercher(const QString& ARacine, const QString& AFiltre, int32_t ALimite) override;
  bool PaginationOfferte() override;

 private:
  // Every LDAP failure leaves through here as EErreurAnnuaire with the library's text for the
  // code; callers rely on it never returning.
  [[noreturn]] static void Echec(int ACode) { throw EErreurAnnuaire(ACode, QString::fromUtf8(ldap_err2string(ACode))); }
  // A search; answers the code (LDAP_SIZELIMIT_EXCEEDED comes with its entries). AControles: the
  // request's controls (null: none).
  int Chercher(const QString& ABase, int APortee, const QString& AFiltre, const char* const* AAttributs, int ALimite,
               MessageLDAP& AResultat, LDAPControl** AControles = nullptr);
  // A subtree search of every entry (paged when offered, else at most ALimite when above 0), each
  // entry handed to AEntree with its name; answers whether the server cut it, and the pages.
  bool ChercherTout(const QString& ABase, const QString& AFiltre, const char* const* AAttributs, int ALimite,
                    const std::function<void(LDAPMessage*)>& AEntree, int32_t& APages);
  // One page: the request with the page control (ACookie: where the last page ended, empty at
  // first); answers the code, and in ACookie where this page ended (empty at the end).
  int ChercherPage(const QString& ABase, const QString& AFiltre, const char* const* AAttributs, int ATaille,
                   QByteArray& ACookie, MessageLDAP& AResultat);
  // FSchemaLu is set before any search, so a failed read is not retried and leaves the caches
  // empty: every class is then unknown and every syntax empty.
  void LireSchema();

  TypeParametresAnnuaire FParametres;
  LDAP* FLdap = nullptr;
  bool FSchemaLu = false;
  int FPagination = -1;  // unknown, 0 or 1
  TypeClassesSchemaLDAP FClasses;                  // every name and the OID, lower case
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
  // Only scheme, host and port are passed on, so a path or query in the URL never reaches the
  // library. url.port() is -1 when absent, so no ":" is added then.
  const QByteArray adresse = (schema + QStringLiteral("://") + url.host() +
                              (url.port() > 0 ? QStringLiteral(":%1").arg(url.port()) : QString()))
                                 .toUtf8();
  // A second Connecter drops the former session first, so the object never holds two handles.
  if (FLdap) {
    ldap_unbind_ext_s(FLdap, nullptr, nullptr);
    FLdap = nullptr;
  }
  // Paging support belongs to the server just reached, so it is asked again.
  FPagination = -1;
  int rc = ldap_initialize(&FLdap, adresse.constData());
  if (rc != LDAP_SUCCESS) Echec(rc);
  const int version = LDAP_VERSION3;
  // Version 3 is needed for StartTLS and for the paged-results control.
  ldap_set_option(FLdap, LDAP_OPT_PROTOCOL_VERSION, &version);
  ldap_set_option(FLdap, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
  // The network timeout bounds the connection itself; LDAP_OPT_TIMEOUT bounds synchronous calls
  // such as the bind. Searches pass their own limit in Chercher.
  timeval reseau{FParametres.DelaiConnexionSecondes, 0};
  ldap_set_option(FLdap, LDAP_OPT_NETWORK_TIMEOUT, &reseau);
  timeval operation{FParametres.DelaiOperationSecondes, 0};
  ldap_set_option(FLdap, LDAP_OPT_TIMEOUT, &operation);
  // Demand: a certificate that fails checking, or a host name that does not match it, ends the TLS
  // handshake.
  const int exiger = LDAP_OPT_X_TLS_DEMAND;
  ldap_set_option(FLdap, LDAP_OPT_X_TLS_REQUIRE_CERT, &exiger);
  if (!FParametres.FichierCA.isEmpty()) {
    const QByteArray ca = QFile::encodeName(FParametres.FichierCA);
    // A folder is taken as a directory of authorities; anything else is taken as one file.
    ldap_set_option(FLdap, QFileInfo(FParametres.FichierCA).isDir() ? LDAP_OPT_X_TLS_CACERTDIR : LDAP_OPT_X_TLS_CACERTFILE,
                    ca.constData());
  }
  // NEWCTX builds a fresh client TLS context (0 means not a server) from the options set above;
  // without it, they would not apply to this handle.
  const int serveur = 0;
  ldap_set_option(FLdap, LDAP_OPT_X_TLS_NEWCTX, &serveur);
  // A password goes over TLS only: StartTLS on a plain URL, refused when it cannot be set up.
  if (avecMotDePasse && schema == QLatin1String("ldap")) {
    rc = ldap_start_tls_s(FLdap, nullptr, nullptr);
    if (rc != LDAP_SUCCESS) Echec(rc);
  }
  // Anonymous: an empty name with empty credentials, a simple anonymous bind.
  const QByteArray login = avecMotDePasse ? FParametres.Login.toUtf8() : QByteArray();
  QByteArray motDePasse = avecMotDePasse ? FParametres.MotDePasse.toUtf8() : QByteArray();
  // The berval points into motDePasse's own buffer, which is what lets the bytes be wiped after
  // the bind.
  berval cred{ber_len_t(motDePasse.size()), motDePasse.data()};
  rc = ldap_sasl_bind_s(FLdap, login.constData(), LDAP_SASL_SIMPLE, &cred, nullptr, nullptr, nullptr);
  // Wiped before the result is checked, so the password bytes are cleared even when Echec throws.
  motDePasse.fill('\0');
  if (rc != LDAP_SUCCESS) Echec(rc);
}

// attrsonly 0 asks for values. The operation delay bounds the wait, and ALimite 0 means no size
// limit. The result is kept even on an error code, since a size-limit reply still carries entries
// and controls.
int TConnexionAnnuaire::Chercher(const QString& ABase, int APortee, const QString& AFiltre, const char* const* AAttributs,
                                 int ALimite, MessageLDAP& AResultat, LDAPControl** AControles) {
  if (!FLdap) Echec(LDAP_SERVER_DOWN);
  const QByteArray base = ABase.toUtf8();
  const QByteArray filtre = AFiltre.toUtf8();
  timeval delai{FParametres.DelaiOperationSecondes, 0};
  LDAPMessage* resultat = nullptr;
  const int rc = ldap_search_ext_s(FLdap, base.constData(), APortee, filtre.constData(), const_cast<char**>(AAttributs), 0,
                                   AControles, nullptr, &delai, ALimite, &resultat);
  AResultat.reset(resultat);
  return rc;
}

bool TConnexionAnnuaire::PaginationOfferte() {
  // Set to 0 before asking, so a failed root entry read counts as no paging and is not asked again
  // until the next Connecter.
  if (FPagination >= 0) return FPagination == 1;
  FPagination = 0;
  static const char* const attributs[] = {"supportedControl", nullptr};
  MessageLDAP resultat;
  // The root entry: empty base, base scope.
  if (Chercher(QString(), LDAP_SCOPE_BASE, QStringLiteral("(objectClass=*)"), attributs, 0, resultat) != LDAP_SUCCESS) return false;
  if (LDAPMessage* e = ldap_first_entry(FLdap, resultat.get())) {
    berval** valeurs = ldap_get_values_len(FLdap, e, "supportedControl");
    for (berval** v = valeurs; v && *v; ++v)
      if (QByteArray((*v)->bv_val, qsizetype((*v)->bv_len)) == LDAP_CONTROL_PAGEDRESULTS) FPagination = 1;
    ldap_value_free_len(valeurs);
  }
  return FPagination == 1;
}

int TConnexionAnnuaire::ChercherPage(const QString& ABase, const QString& AFiltre, const char* const* AAttributs, int ATaille,
                                     QByteArray& ACookie, MessageLDAP& AResultat) {
  // Not critical: a server that ignores the control answers as to a plain search.
  berval cookie{ber_len_t(ACookie.size()), ACookie.data()};
  LDAPControl* page = nullptr;
  // The page control asks for ATaille entries; the cookie is sent only after the first page.
  int rc = ldap_create_page_control(FLdap, ATaille, ACookie.isEmpty() ? nullptr : &cookie, 0, &page);
  if (rc != LDAP_SUCCESS) Echec(rc);
  LDAPControl* controles[] = {page, nullptr};
  // A size limit of 0: the page size alone bounds each answer.
  rc = Chercher(ABase, LDAP_SCOPE_SUBTREE, AFiltre, AAttributs, 0, AResultat, controles);
  ldap_control_free(page);
  // Cleared first, so any failure to read the reply's control leaves an empty cookie, which
  // ChercherTout takes as the last page.
  ACookie.clear();
  LDAPControl** reponse = nullptr;
  int code = 0;
  // freeit 0 keeps AResultat for the caller's entry loop; the reply's controls come back
  // separately and are freed here.
  if (AResultat && ldap_parse_result(FLdap, AResultat.get(), &code, nullptr, nullptr, nullptr, &reponse, 0) == LDAP_SUCCESS &&
      reponse) {
    if (LDAPControl* suite = ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, reponse, nullptr)) {
      ber_int_t estimation = 0;
      berval fin{0, nullptr};
      // A null or zero-length cookie means the server has no further page.
      if (ldap_parse_pageresponse_control(FLdap, suite, &estimation, &fin) == LDAP_SUCCESS && fin.bv_val) {
        ACookie = QByteArray(fin.bv_val, qsizetype(fin.bv_len));
        ber_memfree(fin.bv_val);
      }
    }
    ldap_controls_free(reponse);
  }
  return rc;
}

bool TConnexionAnnuaire::ChercherTout(const QString& ABase, const QString& AFiltre, const char* const* AAttributs, int ALimite,
                                      const std::function<void(LDAPMessage*)>& AEntree, int32_t& APages) {
  int lues = 0;
  // Hands entries on until ALimite have been read in total across pages; the entries past it in
  // the last answer are skipped.
  const auto lire = [&](const MessageLDAP& AResultat) {
    for (LDAPMessage* e = ldap_first_entry(FLdap, AResultat.get()); e && (ALimite <= 0 || lues < ALimite);
         e = ldap_next_entry(FLdap, e)) {
      AEntree(e);
      ++lues;
    }
  };
  // The server stopped before the end, and before a limit of ours.
  const auto coupe = [&](int ACode) { return ACode == LDAP_SIZELIMIT_EXCEEDED && (ALimite <= 0 || lues < ALimite); };
  APages = 0;
  if (PaginationOfferte()) {
    // A server may refuse the size asked for a page (then a smaller one), or paging itself (then a
    // plain search).
    std::vector<int> tailles{std::max(1, FParametres.TaillePage)};
    // Example: TaillePage 500 tries 500, then 100 if the first request is refused. A TaillePage of
    // 100 or less tries only that size, and 0 or less becomes 1.
    if (tailles.front() > 100) tailles.push_back(100);
    for (const int taille : tailles) {
      QByteArray cookie;
      for (;;) {
        MessageLDAP resultat;
        // With a limit, the last page asks only for what is missing: a limit of 1200 with size 500
        // asks for 500, 500, then 200.
        const int page = ALimite > 0 ? std::min(taille, ALimite - lues) : taille;
        const int rc = ChercherPage(ABase, AFiltre, AAttributs, page, cookie, resultat);
        // Only a refusal of the first page moves on to the next size, or to the plain search after
        // the last size. A refusal later on raises through Echec.
        if (APages == 0 && (rc == LDAP_ADMINLIMIT_EXCEEDED || rc == LDAP_UNAVAILABLE_CRITICAL_EXTENSION ||
                            rc == LDAP_UNWILLING_TO_PERFORM))
          break;
        if (rc != LDAP_SUCCESS && rc != LDAP_SIZELIMIT_EXCEEDED) Echec(rc);
        ++APages;
        lire(resultat);
        // The server's own total for a paged search stops it too.
        if (rc == LDAP_SIZELIMIT_EXCEEDED) return coupe(rc);
        // No cookie: the server sent its last page, so the directory was read whole.
        if (cookie.isEmpty()) return false;
        // Enough: the server drops the rest when the connection searches again or closes.
        if (ALimite > 0 && lues >= ALimite) return false;
      }
    }
  }
  // Reached when paging is not offered or every page size was refused. The limit goes to the
  // server as its size limit, and a size-limit reply still hands its entries on.
  MessageLDAP resultat;
  const int rc = Chercher(ABase, LDAP_SCOPE_SUBTREE, AFiltre, AAttributs, std::max(ALimite, 0), resultat);
  if (rc != LDAP_SUCCESS && rc != LDAP_SIZELIMIT_EXCEEDED) Echec(rc);
  APages = 1;
  lire(resultat);
  return coupe(rc);
}

// Distinct objectClass values in the order first met over every entry below the root. The
// comparison keeps case, so "top" and "Top" are both listed.
QStringList TConnexionAnnuaire::ObjectClasses(const QString& ARacine) {
  static const char* const attributs[] = {"objectClass", nullptr};
  QStringList classes;
  int32_t pages = 0;
  ChercherTout(ARacine, QStringLiteral("(objectclass=*)"), attributs, 0, [&](LDAPMessage* AEntree) {
    berval** valeurs = ldap_get_values_len(FLdap, AEntree, "objectClass");
    for (berval** v = valeurs; v && *v; ++v) {
      const QString classe = QString::fromUtf8((*v)->bv_val, qsizetype((*v)->bv_len));
      if (!classes.contains(classe)) classes << classe;
    }
    ldap_value_free_len(valeurs);
  }, pages);
  return classes;
}

void TConnexionAnnuaire::LireSchema() {
  if (FSchemaLu) return;
  FSchemaLu = true;
  // The name used when the root entry names no subschema entry.
  QString entree = QStringLiteral("cn=Subschema");
  {
    static const char* const attributs[] = {"subschemaSubentry", nullptr};
    MessageLDAP resultat;
    // Only the first value of subschemaSubentry is used.
    if (Chercher(QString(), LDAP_SCOPE_BASE, QStringLiteral("(objectClass=*)"), attributs, 0, resultat) == LDAP_SUCCESS) {
      if (LDAPMessage* e = ldap_first_entry(FLdap, resultat.get())) {
        berval** valeurs = ldap_get_values_len(FLdap, e, "subschemaSubentry");
        if (valeurs && valeurs[0]) entree = QString::fromUtf8(valeurs[0]->bv_val, qsizetype(valeurs[0]->bv_len));
        ldap_value_free_len(valeurs);
      }
    }
  }
  // Both schema lists come from one base search of that entry; a failure leaves the caches empty.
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
    // ALLOW_ALL accepts descriptions that stray from the strict grammar; a description the parser
    // still rejects is skipped alone.
    LDAPObjectClass* oc = ldap_str2objectclass(texte.constData(), &code, &fin, LDAP_SCHEMA_ALLOW_ALL);
    if (!oc) continue;
    // Sup, Must and May keep names or OIDs as written, in their case; FermetureAttributsClasse
    // lowers them at lookup.
    const TypeClasseSchemaLDAP classe{QString::fromUtf8(oc->oc_oid), ListeCLDAP(oc->oc_sup_oids), ListeCLDAP(oc->oc_at_oids_must),
                                      ListeCLDAP(oc->oc_at_oids_may)};
    // Each name is a lower-case key and the OID a key as is; a later definition with the same key
    // replaces the earlier one.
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

bool TConnexionAnnuaire::AttributsClasse(const QString& AClasse, QStringList& AObligatoires, QStringList& AOptionnels) {
  LireSchema();
  return FermetureAttributsClasse(FClasses, AClasse, AObligatoires, AOptionnels);
}

QString TConnexionAnnuaire::SyntaxeAttribut(const QString& AAttribut) {
  LireSchema();
  // "cn;lang-fr" has the syntax of "cn".
  QString nom = AAttribut.section(u';', 0, 0).toLower();
  // Follows SUP for at most 32 steps, so a cycle ends with an empty answer. An attribute with a
  // SUP and no syntax takes its parent's syntax.
  for (int profondeur = 0; profondeur < 32; ++profondeur) {
    const auto it = FAttributs.constFind(nom);
    if (it == FAttributs.constEnd()) return QString();
    // An OID followed by a brace suffix such as "{32}" is cut before the brace.
    if (!it->Syntaxe.isEmpty()) return it->Syntaxe.section(u'{', 0, 0);
    if (it->Sup.isEmpty()) return QString();
    nom = it->Sup.toLower();
  }
  return QString();
}

TypeResultatAnnuaire TConnexionAnnuaire::Rechercher(const QString& ARacine, const QString& AFiltre, int32_t ALimite) {
  TypeResultatAnnuaire lu;
  // A null attribute list asks for every user attribute; the limit is passed on only when
  // positive.
  lu.Tronque = ChercherTout(ARacine, AFiltre, nullptr, ALimite > 0 ? ALimite : 0, [&](LDAPMessage* e) {
    TypeEntreeAnnuaire entree;
    BerElement* ber = nullptr;
    for (char* a = ldap_first_attribute(FLdap, e, &ber); a; a = ldap_next_attribute(FLdap, e, ber)) {
      berval** valeurs = ldap_get_values_len(FLdap, e, a);
      // Only the first value is kept, as raw bytes, under a lower-case name; an attribute returned
      // without values is skipped.
      if (valeurs && valeurs[0]) entree.insert(QString::fromUtf8(a).toLower(), QByteArray(valeurs[0]->bv_val, qsizetype(valeurs[0]->bv_len)));
      ldap_value_free_len(valeurs);
      ldap_memfree(a);
    }
    // ber_free with 0 leaves the buffer to the message, which MessageLDAP frees later.
    if (ber) ber_free(ber, 0);
    char* nom = ldap_get_dn(FLdap, e);
    // An entry whose name cannot be read gets an empty name, so Noms stays aligned with Entrees.
    lu.Noms << (nom ? QString::fromUtf8(nom) : QString());
    if (nom) ldap_memfree(nom);
    lu.Entrees.push_back(std::move(entree));
  }, lu.Pages);
  return lu;
}

// "YYYYMMDDHHMM[SS[.f]](Z|+hhmm|-hhmm)" or the two-digit-year UTC time; the UTC date.
QDate DateUtcLDAP(const QByteArray& AValeur, bool AAnneeCourte) {
  const QString texte = QString::fromLatin1(AValeur).trimmed();
  const int longueurAnnee = AAnneeCourte ? 2 : 4;
  // Year, month, day, hour and minute at least: 12 characters with a four-digit year, 10 with two.
  if (texte.size() < longueurAnnee + 8) return QDate();
  bool ok = true;
  int annee = texte.left(longueurAnnee).toInt(&ok);
  if (!ok) return QDate();
  // Two-digit years 00 to 49 become 2000 to 2049, and 50 to 99 become 1950 to 1999.
  if (AAnneeCourte) annee += annee < 50 ? 2000 : 1900;
  const int p = longueurAnnee;
  const QDate date(annee, texte.mid(p, 2).toInt(), texte.mid(p + 2, 2).toInt());
  // Seconds and fractions are not read; offsets are whole minutes, so they never change the UTC
  // day.
  const QTime heure(texte.mid(p + 4, 2).toInt(), texte.mid(p + 6, 2).toInt());
  if (!date.isValid() || !heure.isValid()) return QDate();
  int decalage = 0;
  // The last "+" or "-" after the year starts the offset, and needs four digits after it; "Z" or
  // no sign leaves 0, that is UTC.
  const qsizetype signe = std::max(texte.lastIndexOf(u'+'), texte.lastIndexOf(u'-'));
  if (signe > p && texte.size() >= signe + 5) {
    decalage = (texte.mid(signe + 1, 2).toInt() * 60 + texte.mid(signe + 3, 2).toInt()) * 60;
    if (texte.at(signe) == u'-') decalage = -decalage;
  }
  const QDateTime moment(date, heure, Qt::OffsetFromUTC, decalage);
  return moment.toUTC().date();
}

}  // namespace

bool FermetureAttributsClasse(const TypeClassesSchemaLDAP& AClasses, const QString& AClasse, QStringList& AObligatoires,
                              QStringList& AOptionnels, int* AVisites) {
  // Cleared first, so a false answer leaves both lists empty.
  AObligatoires.clear();
  AOptionnels.clear();
  if (AVisites) *AVisites = 0;
  if (!AClasses.contains(AClasse.toLower())) return false;
  // A class is known by its names and its OID: it is marked by its OID (its first name without one).
  QSet<QString> vues;
  QSet<QString> obligatoires;
  QSet<QString> optionnels;
  // The stack starts with the name as given; each lookup lowers it.
  std::vector<QString> pile{AClasse};
  while (!pile.empty()) {
    const QString nom = std::move(pile.back());
    pile.pop_back();
    const auto it = AClasses.constFind(nom.toLower());
    if (it == AClasses.constEnd()) continue;
    const TypeClasseSchemaLDAP& classe = it.value();
    const QString marque = classe.Oid.isEmpty() ? nom.toLower() : classe.Oid;
    if (vues.contains(marque)) continue;
    vues.insert(marque);
    if (AVisites) ++*AVisites;
    // Each attribute is listed once, in the case of its first occurrence; later spellings
    // differing only in case are dropped.
    for (const QString& attribut : classe.Must)
      if (!obligatoires.contains(attribut.toLower())) {
        obligatoires.insert(attribut.toLower());
        AObligatoires << attribut;
      }
    for (const QString& attribut : classe.May)
      if (!optionnels.contains(attribut.toLower())) {
        optionnels.insert(attribut.toLower());
        AOptionnels << attribut;
      }
    // Depth first, in the order of the SUP list.
    for (auto sup = classe.Sup.crbegin(); sup != classe.Sup.crend(); ++sup) pile.push_back(*sup);
  }
  // Mandatory names are removed from the optional list only at the end, catching a class visited
  // later. For example, May "description" here with Must "description" in a SUP class leaves it in
  // AObligatoires alone.
  AOptionnels.erase(std::remove_if(AOptionnels.begin(), AOptionnels.end(),
                                   [&](const QString& ANom) { return obligatoires.contains(ANom.toLower()); }),
                    AOptionnels.end());
  return true;
}

std::unique_ptr<IAnnuaire> CreerConnexionAnnuaire(const TypeParametresAnnuaire& AParametres) {
  return std::make_unique<TConnexionAnnuaire>(AParametres);
}

QString TexteValeurAnnuaire(const QString& ASyntaxe, bool ASyntaxeConnue, const QByteArray& AValeur, bool APourApercu) {
  const QString octets = APourApercu ? QStringLiteral("Chaine d'octets.") : QString();
  // Strict decoding: an invalid sequence makes the value binary instead of being replaced by
  // substitute characters.
  if (!ASyntaxeConnue) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString texte = utf8.decode(AValeur);
    return utf8.hasError() ? octets : texte;
  }
  // Two syntaxes outside the common prefix are matched by their full OIDs: one is read as a signed
  // 64-bit decimal, the other shown only as a preview placeholder.
  if (ASyntaxe == QLatin1String("1.2.840.113556.1.4.906")) {
    bool ok = false;
    const qint64 n = QString::fromLatin1(AValeur).toLongLong(&ok);
    return ok ? QString::number(n) : QString();
  }
  if (ASyntaxe == QLatin1String("1.2.840.113556.1.4.907")) return APourApercu ? QStringLiteral("Security Descriptor") : QString();
  // Any other OID outside the prefix is unknown, so its text is empty.
  if (!ASyntaxe.startsWith(PrefixeSyntaxeLDAP)) return QString();
  // A suffix that is not a number gives 0, which falls to the default case.
  const int numero = ASyntaxe.mid(PrefixeSyntaxeLDAP.size()).toInt();
  switch (numero) {
    // These syntaxes are shown as their UTF-8 text.
    case 11: case 12: case 15: case 26: case 36: case 38: case 41: case 44: case 50:
      return QString::fromUtf8(AValeur);
    case 7:
      // Exactly "TRUE" is true; anything else, "true" included, reads as false.
      return AValeur == "TRUE" ? QStringLiteral("VRAI") : QStringLiteral("FAUX");
    case 27: {
      bool ok = false;
      // A value that is not a 64-bit integer gives an empty text.
      const qint64 n = QString::fromLatin1(AValeur).toLongLong(&ok);
      return ok ? QString::number(n) : QString();
    }
    case 24:
    case 53: {
      // 53 carries a two-digit year, 24 a four-digit one.
      const QDate date = DateUtcLDAP(AValeur, numero == 53);
      // In the default locale's short date form.
      return date.isValid() ? QLocale().toString(date, QLocale::ShortFormat) : QString();
    }
    // These syntaxes are binary: the placeholder in a preview, empty in a field.
    case 5: case 8: case 28: case 40:
      return octets;
    default:
      return QString();
  }
}
