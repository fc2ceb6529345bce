/*
 * Declares and implements the invocable services for users and for Tessaly accounts. It holds the
 * client forwarders, the parameter type infos that describe each call, the binding of number
 * parameters to their tables, and the server-side implementations. On the server, each service
 * method first runs an authorisation check, then reaches its table through Table() or FTessaly.
 * User edits go through the read-modify-write helper Modifier, which writes the whole record back
 * and then notifies. A proxy must be tagged with its service IID before its articles are declared,
 * because the Declarer* functions ignore proxies of any other service. Deleting a user, and
 * creating an account for a user, each call another registered service inside a transaction.
 */
#include "services_utilisateurs.h"

#include "aide_services_utilisateurs.h"
#include "exceptions.h"
#include "net_tables_utilisateurs.h"
#include "notificateurs_utilisateurs.h"
#include "services_groupes.h"
#include "tables_utilisateurs.h"

#include <QtEndian>

#include <cstddef>

#include <exception>

// --- shared helper ------------------------------------------------------------------------------

namespace {

// The article-number serialiser, also carrying the value in the 4 raw bytes by which the typed
// proxies hand 32-bit values over. It travels to peers as the plain article-number serialiser.
class TSerialisateurNumeroArticleType : public TSerialisateurNumeroArticle {
 public:
  using TSerialisateurNumeroArticle::TSerialisateurNumeroArticle;
  // The number can arrive in either form: Cardinal, or four little-endian bytes when Cardinal is
  // zero. For example, Cardinal 0 with Octets 2A 00 00 00 gives 42. The destination always leaves
  // with both forms set.
  void Copier(const TValeurParametre& ASource, TValeurParametre& ADestination, bool) override {
    uint32_t numero = ASource.Cardinal;
    // A real number 0 with four zero bytes still yields 0, so this fallback can only ever raise a
    // zero.
    if (numero == 0 && ASource.Octets.size() == 4) numero = qFromLittleEndian<uint32_t>(ASource.Octets.constData());
    Fixer(ADestination, numero);
  }
  // An emptied value still carries four bytes (all zero), so readers of Octets never see a short
  // array.
  void Vider(TValeurParametre& AValeur, bool) override { Fixer(AValeur, 0); }
  void Lire(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool AContenuSeul) override {
    TSerialisateurNumeroArticle::Lire(AConteneur, AFormatter, AContenuSeul);
    // The base reader fills only Cardinal. Re-fixing copies it into the four bytes so typed
    // proxies reading Octets get the same number.
    Fixer(AConteneur->FValeur, AConteneur->FValeur.Cardinal);
  }
  void Ecrire(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool AContenuSeul) override {
    // Before the base writer runs, a number that a typed proxy left only in the bytes is copied
    // into Cardinal. The base then writes the number that was actually passed, not 0.
    Fixer(AConteneur->FValeur, AConteneur->FValeur.Cardinal != 0 || AConteneur->FValeur.Octets.size() != 4
                                   ? AConteneur->FValeur.Cardinal
                                   : qFromLittleEndian<uint32_t>(AConteneur->FValeur.Octets.constData()));
    TSerialisateurNumeroArticle::Ecrire(AConteneur, AFormatter, AContenuSeul);
  }

 protected:
  ~TSerialisateurNumeroArticleType() override = default;

 private:
  // Keeps Cardinal and Octets equal. The bytes are little-endian whatever the host order, and
  // their size is always 4.
  static void Fixer(TValeurParametre& AValeur, uint32_t ANumero) {
    AValeur.Cardinal = ANumero;
    AValeur.Octets = QByteArray(4, '\0');
    qToLittleEndian<uint32_t>(ANumero, AValeur.Octets.data());
  }
};

}  // namespace

void DeclarerParametreArticle(TProxyGeneriqueServiceInvocable* AProxy, const char* ANomMethode,
                              const char* ANomParametre, TXiClientServeur_* ATable, const QString& ANomTable) {
  // A null proxy or table, or a method name the declaration lacks, leaves the proxy unchanged
  // without any error. A misspelt name therefore fails silently.
  if (!AProxy || !ATable) return;
  TInfoMethodeServiceInvocable* methode = AProxy->GetInfoMethode(QString::fromLatin1(ANomMethode));
  if (!methode) return;
  const QString nom = QString::fromLatin1(ANomParametre);
  TRef<ISerialisateurParametre> article(Creer<TSerialisateurNumeroArticleType>(ATable, ANomTable));
  TRef<ISerialisateurParametre> actuel = methode->GetSerialisateurParametre(nom);
  // Open-array parameters (such as aTableau) already hold an array serialiser. Only its element
  // serialiser is replaced, so each element becomes an article number and the array handling
  // stays.
  if (auto* tableau = dynamic_cast<TSerialisateurParametreTableau*>(actuel.get())) {
    tableau->SetSerialisateurElements(article.get());
    return;
  }
  // Any other parameter has its serialiser replaced by the article-number one.
  methode->SetSerialisateurParametre(nom, article.get());
}

// --- declarations -------------------------------------------------------------------------------

namespace {

// Client side of IServiceUtilisateur. Each method passes its arguments unchanged to Appeler with
// the matching interface member, and out parameters such as aNumeroCree are passed by reference.
class TClientServiceUtilisateur : public TConcentrateurType<IServiceUtilisateur> {
 public:
  using TConcentrateurType::TConcentrateurType;
  using I = IServiceUtilisateur;
  void Creer(const QString& aCivilite, const QString& aNom, const QString& aPrenom, const TypeLoginCrypte& aLogin,
             TypeGenreUtilisateur aGenre, uint32_t& aNumeroCree) override {
    Appeler<&I::Creer>(aCivilite, aNom, aPrenom, aLogin, aGenre, aNumeroCree);
  }
  void ModifierCivilite(uint32_t n, const QString& v) override { Appeler<&I::ModifierCivilite>(n, v); }
  void ModifierNom(uint32_t n, const QString& v) override { Appeler<&I::ModifierNom>(n, v); }
  void ModifierPrenom(uint32_t n, const QString& v) override { Appeler<&I::ModifierPrenom>(n, v); }
  void ModifierLogin(uint32_t n, const TypeLoginCrypte& v) override { Appeler<&I::ModifierLogin>(n, v); }
  void ModifierMotDePasse(uint32_t n, const TypeMotDePasseCrypte& v) override { Appeler<&I::ModifierMotDePasse>(n, v); }
  void ModifierAdminPotentiel(uint32_t n, bool v) override { Appeler<&I::ModifierAdminPotentiel>(n, v); }
  void ModifierMDPModifiable(uint32_t n, bool v) override { Appeler<&I::ModifierMDPModifiable>(n, v); }
  void ModifierEmail(uint32_t n, const QString& v) override { Appeler<&I::ModifierEmail>(n, v); }
  void ModifierTelephonePortable(uint32_t n, const QString& v) override { Appeler<&I::ModifierTelephonePortable>(n, v); }
  void ModifierTelephoneFixe(uint32_t n, const QString& v) override { Appeler<&I::ModifierTelephoneFixe>(n, v); }
  void ModifierIdentifiantLDAP(uint32_t n, const QString& v) override { Appeler<&I::ModifierIdentifiantLDAP>(n, v); }
  void ModifierIdentifiantCAS(uint32_t n, const QString& v) override { Appeler<&I::ModifierIdentifiantCAS>(n, v); }
  void EffacerIdentifiantCASTableau(const std::vector<uint32_t>& t) override {
    Appeler<&I::EffacerIdentifiantCASTableau>(t);
  }
  void Supprimer(uint32_t n) override { Appeler<&I::Supprimer>(n); }
  void CreerTessalyUtilisateur(uint32_t n, const QString& e, const QString& m) override {
    Appeler<&I::CreerTessalyUtilisateur>(n, e, m);
  }

 protected:
  ~TClientServiceUtilisateur() override = default;
};

// Client side of IServiceTessaly. The two state-change methods return whatever IResultat the call
// hands back.
class TClientServiceTessaly : public TConcentrateurType<IServiceTessaly> {
 public:
  using TConcentrateurType::TConcentrateurType;
  using I = IServiceTessaly;
  void Creer(const QString& e, const QString& m, uint32_t& n) override { Appeler<&I::Creer>(e, m, n); }
  TRef<IResultat> ModifierSurSuccesCreation(uint32_t n, const QString& g) override {
    return Appeler<&I::ModifierSurSuccesCreation>(n, g);
  }
  TRef<IResultat> ModifierSurEchecCreation(uint32_t n, const QString& e) override {
    return Appeler<&I::ModifierSurEchecCreation>(n, e);
  }

 protected:
  ~TClientServiceTessaly() override = default;
};

// Result type of the two Tessaly state-change methods. Taille is fixed at 4, while TailleMemoire
// follows the host pointer size (8 on a 64-bit build).
const TypeInfoType TypeInfoIResultatTessaly{.Genre = TTypeKind::tkInterface, .Nom = "IResultat", .Taille = 4,
                                            .TailleMemoire = int32_t(sizeof(void*)), .Guid = IResultat::IID};

// The declarations and DeclarerArticlesServiceUtilisateur find the user parameter by this same
// text. Sharing it keeps the two in step.
const char* const NomParametreUtilisateur = "aNumeroUtilisateur";

// The credential carriers as call parameters: their enciphered bytes, as one block.
const TypeChampInfo ChampsLoginCrypte[] = {
    {"FValeurCryptee", 0, int32_t(offsetof(TypeLoginCrypte, FValeurCryptee)), nullptr}};
const TypeChampInfo ChampsMotDePasseCrypte[] = {
    {"FValeurCryptee", 0, int32_t(offsetof(TypeMotDePasseCrypte, FValeurCryptee)), nullptr}};
// Taille is the carrier's own declared byte count, and TailleMemoire the size of the C++ object.
// The single field starts at the offset of FValeurCryptee.
const TypeInfoType TypeInfoParametreLogin{.Genre = TTypeKind::tkRecord, .Nom = "TypeLoginCrypte",
                                          .Taille = TypeLoginCrypte::Taille,
                                          .TailleMemoire = int32_t(sizeof(TypeLoginCrypte)),
                                          .Champs = ChampsLoginCrypte, .NombreChamps = 1};
const TypeInfoType TypeInfoParametreMotDePasse{.Genre = TTypeKind::tkRecord, .Nom = "TypeMotDePasseCrypte",
                                               .Taille = TypeMotDePasseCrypte::Taille,
                                               .TailleMemoire = int32_t(sizeof(TypeMotDePasseCrypte)),
                                               .Champs = ChampsMotDePasseCrypte, .NombreChamps = 1};

}  // namespace

// Built once on first call as a function-local static, and returned as the same object afterwards.
// The parameter names given here are the ones DeclarerArticlesServiceUtilisateur later looks up.
const TDeclarationInterface& DeclarationServiceUtilisateur() {
  using I = IServiceUtilisateur;
  const TypeInfoType& s = TypeInfoUnicodeString;
  const TypeInfoType& c = TypeInfoCardinal;
  static const TDeclarationInterface d = DeclarerInterface<I, TClientServiceUtilisateur>(
      "IServiceUtilisateur",
      {Methode<&I::Creer>("Creer", {Const("aCivilite", s), Const("aNom", s), Const("aPrenom", s),
                                    Const("aLogin", TypeInfoParametreLogin),
                                    Valeur("aGenre", TypeInfoTypeGenreUtilisateur), Out("aNumeroCree", c)}),
       Methode<&I::ModifierCivilite>("ModifierCivilite", {Valeur(NomParametreUtilisateur, c), Const("aCivilite", s)}),
       Methode<&I::ModifierNom>("ModifierNom", {Valeur(NomParametreUtilisateur, c), Const("aNom", s)}),
       Methode<&I::ModifierPrenom>("ModifierPrenom", {Valeur(NomParametreUtilisateur, c), Const("aPrenom", s)}),
       Methode<&I::ModifierLogin>("ModifierLogin",
                                  {Valeur(NomParametreUtilisateur, c), Const("aLogin", TypeInfoParametreLogin)}),
       Methode<&I::ModifierMotDePasse>(
           "ModifierMotDePasse", {Valeur(NomParametreUtilisateur, c), Const("aMotDePasse", TypeInfoParametreMotDePasse)}),
       Methode<&I::ModifierAdminPotentiel>("ModifierAdminPotentiel",
                                           {Valeur(NomParametreUtilisateur, c), Valeur("aAdminPotentiel", TypeInfoBoolean)}),
       Methode<&I::ModifierMDPModifiable>("ModifierMDPModifiable",
                                          {Valeur(NomParametreUtilisateur, c), Valeur("aMDPModifiable", TypeInfoBoolean)}),
       Methode<&I::ModifierEmail>("ModifierEmail", {Valeur(NomParametreUtilisateur, c), Const("AEmail", s)}),
       Methode<&I::ModifierTelephonePortable>("ModifierTelephonePortable",
                                              {Valeur(NomParametreUtilisateur, c), Const("aTelPortable", s)}),
       Methode<&I::ModifierTelephoneFixe>("ModifierTelephoneFixe",
                                          {Valeur(NomParametreUtilisateur, c), Const("aTelFixe", s)}),
       Methode<&I::ModifierIdentifiantLDAP>("ModifierIdentifiantLDAP",
                                            {Valeur(NomParametreUtilisateur, c), Const("AIdentifiantLDAP", s)}),
       Methode<&I::ModifierIdentifiantCAS>("ModifierIdentifiantCAS",
                                           {Valeur(NomParametreUtilisateur, c), Const("aIdentifiantCAS", s)}),
       Methode<&I::EffacerIdentifiantCASTableau>("EffacerIdentifiantCASTableau", {ConstTableauOuvert("aTableau", c)}),
       Methode<&I::Supprimer>("Supprimer", {Valeur(NomParametreUtilisateur, c)}),
       Methode<&I::CreerTessalyUtilisateur>(
           "CreerTessalyUtilisateur", {Valeur(NomParametreUtilisateur, c), Const("aEmail", s), Const("aMotDePasse", s)})});
  return d;
}

// Parameter names here are capitalised (ANumeroCree, ANumeroTessaly).
// DeclarerArticlesServiceTessaly must use exactly this spelling, or its binding silently does
// nothing.
const TDeclarationInterface& DeclarationServiceTessaly() {
  using I = IServiceTessaly;
  const TypeInfoType& s = TypeInfoUnicodeString;
  const TypeInfoType& c = TypeInfoCardinal;
  static const TDeclarationInterface d = DeclarerInterface<I, TClientServiceTessaly>(
      "IServiceTessaly",
      {Methode<&I::Creer>("Creer", {Const("AEmail", s), Const("AMotDePasse", s), Out("ANumeroCree", c)}),
       Methode<&I::ModifierSurSuccesCreation>("ModifierSurSuccesCreation",
                                              {Valeur("ANumeroTessaly", c), Const("AGuid", s)}, &TypeInfoIResultatTessaly),
       Methode<&I::ModifierSurEchecCreation>("ModifierSurEchecCreation",
                                             {Valeur("ANumeroTessaly", c), Const("AErreur", s)}, &TypeInfoIResultatTessaly)});
  return d;
}

void DeclarerArticlesServiceUtilisateur(TProxyGeneriqueServiceInvocable* AProxy, TBaseXiUtilisateurs* ABase) {
  // The IID guard makes this a no-op on proxies of another service. It also means the proxy must
  // already carry its IID when this is called.
  if (!AProxy || !ABase || AProxy->GetService() != IServiceUtilisateur::IID) return;
  TXiUtilisateur* table = ABase->GetTableUtilisateur();
  DeclarerParametreArticle(AProxy, "Creer", "aNumeroCree", table, NomNetTableUtilisateur);
  // These fourteen methods plus Creer and EffacerIdentifiantCASTableau cover all sixteen declared
  // methods. Every parameter naming a user is therefore bound to the user table.
  for (const char* methode : {"ModifierCivilite", "ModifierNom", "ModifierPrenom", "ModifierLogin", "ModifierMotDePasse",
                              "ModifierAdminPotentiel", "ModifierMDPModifiable", "ModifierEmail",
                              "ModifierTelephonePortable", "ModifierTelephoneFixe", "ModifierIdentifiantLDAP",
                              "ModifierIdentifiantCAS", "Supprimer", "CreerTessalyUtilisateur"})
    DeclarerParametreArticle(AProxy, methode, NomParametreUtilisateur, table, NomNetTableUtilisateur);
  // aTableau is an open array, so DeclarerParametreArticle binds its elements rather than the
  // array itself.
  DeclarerParametreArticle(AProxy, "EffacerIdentifiantCASTableau", "aTableau", table, NomNetTableUtilisateur);
}

void DeclarerArticlesServiceTessaly(TProxyGeneriqueServiceInvocable* AProxy, TBaseXiUtilisateurs* ABase) {
  // Same guard as for the user service. The account-number parameters of all three methods are
  // bound to the Tessaly table.
  if (!AProxy || !ABase || AProxy->GetService() != IServiceTessaly::IID) return;
  TXiTessaly* table = ABase->GetTableTessaly();
  DeclarerParametreArticle(AProxy, "Creer", "ANumeroCree", table, NomNetTableTessaly);
  DeclarerParametreArticle(AProxy, "ModifierSurSuccesCreation", "ANumeroTessaly", table, NomNetTableTessaly);
  DeclarerParametreArticle(AProxy, "ModifierSurEchecCreation", "ANumeroTessaly", table, NomNetTableTessaly);
}

// --- TServiceUtilisateur ------------------------------------------------------------------------

void TServiceUtilisateur::DeclarerProxies() {
  TRef<TProxyAutoServiceInvocable> proxy(::Creer<TProxyAutoServiceInvocable>(DeclarationServiceUtilisateur()));
  // Must come before DeclarerArticlesServiceUtilisateur. That function returns early unless
  // GetService() already equals IServiceUtilisateur::IID.
  proxy->SetService(IServiceUtilisateur::IID);
  DeclarerArticlesServiceUtilisateur(proxy.get(), BaseXiUTI());
  // Registered for TypesClientsServicesUtilisateurs, whereas the Tessaly proxy is registered for
  // TousTypesClients.
  RecenserProxy(IServiceUtilisateur::IID, proxy.get(), TypesClientsServicesUtilisateurs);
}

TXiUtilisateur* TServiceUtilisateur::Table() const {
  TXiUtilisateur* table = BaseXiUTI() ? BaseXiUTI()->GetTableUtilisateur() : nullptr;
  // A missing base or table is raised as EInvalidOperation, so callers of Table() never receive
  // null.
  if (!table) throw EInvalidOperation(QStringLiteral("Service des utilisateurs sans table des utilisateurs"));
  return table;
}

// Read-modify-write of one whole user record. If AChangement throws, as the CAS check does,
// nothing is written and nothing is notified. The notification carries the Ident read from the
// stored record.
template <class F>
void TServiceUtilisateur::Modifier(uint32_t aNumeroUtilisateur, F AChangement) {
  TXiUtilisateur* table = Table();
  TypeUtilisateur donnees;
  table->Lire(aNumeroUtilisateur, donnees);
  AChangement(donnees);
  table->Modifier(aNumeroUtilisateur, &donnees);
  NotifierChangementUtilisateurs(table, GM_Modification, donnees.Ident, BaseXiUTI());
}

namespace {
// A login as a caller sent it, made the way every login is stored (trimmed of the characters up to
// the blank, upper-cased): a peer's carrier holds whatever its sender scrambled, and a login kept
// with blanks or in lower case could never be typed again. Blank: refused.
TypeLoginCrypte LoginNormalise(const TypeLoginCrypte& ALogin) {
  TypeLoginCrypte login;
  login.SetValeur(ALogin.GetValeur());
  // The emptiness test runs on the value after SetValeur, not on the caller's carrier.
  if (login.GetValeur().isEmpty()) throw Exception(TexteLoginVide);
  return login;
}
}  // namespace

void TServiceUtilisateur::Creer(const QString& aCivilite, const QString& aNom, const QString& aPrenom,
                                const TypeLoginCrypte& aLogin, TypeGenreUtilisateur aGenre, uint32_t& aNumeroCree) {
  // Checks run in this order: authorisation, the single user allowed per non-standard genre, a
  // non-empty name, then the login. The first failure raises its exception, and nothing is
  // written.
  VerifierModificationBaseAutorisee(BaseXiUTI());
  TXiUtilisateur* table = Table();
  if (aGenre != GU_Standard) {
    TypeUtilisateur cle;
    cle.GenreUtilisateur = aGenre;
    // Only genres other than GU_Standard are limited to one user. Without an IndexGenre the limit
    // is not checked.
    if (table->IndexGenre && table->IndexGenre->Rechercher(&cle, 1) != 0) throw Exception(TexteGenreUniqueExistant);
  }
  if (aNom.isEmpty()) throw Exception(TexteUtilisateurSansNom);
  const TypeLoginCrypte login = LoginNormalise(aLogin);
  const QString loginClair = login.GetValeur();
  // The user number passed is 0 here. ModifierLogin passes the user's own number instead.
  if (const QString refus = RaisonLoginRefuse(*table, loginClair, 0); !refus.isEmpty()) throw Exception(refus);
  TypeUtilisateur donnees;
  table->RemplirParDefaut(&donnees);
  donnees.Civilite = aCivilite;
  donnees.Nom = aNom;
  donnees.Prenom = aPrenom;
  donnees.LoginUtilisateur = login;
  donnees.GenreUtilisateur = aGenre;
  // The comparison is with the normalised clear login and is case-sensitive. Any other login keeps
  // the MDPModifiable default from RemplirParDefaut.
  if (loginClair == QLatin1String("SPR")) donnees.MDPModifiable = true;
  aNumeroCree = table->Creer(&donnees);
  TypeUtilisateur cree;
  // The notification uses the Ident of the record read back after creation. If that read fails,
  // the user stays created but nothing is announced.
  if (table->EssayerLire(aNumeroCree, cree))
    NotifierChangementUtilisateurs(table, GM_Creation, cree.Ident, BaseXiUTI());
}

void TServiceUtilisateur::ModifierCivilite(uint32_t aNumeroUtilisateur, const QString& aCivilite) {
  VerifierModificationBaseAutorisee(BaseXiUTI());
  Modifier(aNumeroUtilisateur, [&](TypeUtilisateur& u) { u.Civilite = aCivilite; });
}

void TServiceUtilisateur::ModifierNom(uint32_t aNumeroUtilisateur, const QString& aNom) {
  VerifierModificationBaseAutorisee(BaseXiUTI());
  // The same empty-name refusal as at creation, raised before the record is read.
  if (aNom.isEmpty()) throw Exception(TexteUtilisateurSansNom);
  Modifier(aNumeroUtilisateur, [&](TypeUtilisateur& u) { u.Nom = aNom; });
}

void TServiceUtilisateur::ModifierPrenom(uint32_t aNumeroUtilisateur, const QString& aPrenom) {
  VerifierModificationBaseAutorisee(BaseXiUTI());
  Modifier(aNumeroUtilisateur, [&](TypeUtilisateur& u) { u.Prenom = aPrenom; });
}

void TServiceUtilisateur::ModifierLogin(uint32_t aNumeroUtilisateur, const TypeLoginCrypte& aLogin) {
  VerifierModificationBaseAutorisee(BaseXiUTI());
  const TypeLoginCrypte login = LoginNormalise(aLogin);
  // The user's own number is passed as the third argument, unlike Creer, which passes 0.
  if (const QString refus = RaisonLoginRefuse(*Table(), login.GetValeur(), aNumeroUtilisateur); !refus.isEmpty())
    throw Exception(refus);
  Modifier(aNumeroUtilisateur, [&](TypeUtilisateur& u) { u.LoginUtilisateur = login; });
}

void TServiceUtilisateur::ModifierMotDePasse(uint32_t aNumeroUtilisateur, const TypeMotDePasseCrypte& aMotDePasse) {
  // Password changes use their own check, which is given the target user's number, instead of the
  // general base-modification check.
  VerifierModificationMotDePasseAutorisee(BaseXiUTI(), aNumeroUtilisateur);
  Modifier(aNumeroUtilisateur, [&](TypeUtilisateur& u) { u.MotDePasse = aMotDePasse; });
}

void TServiceUtilisateur::ModifierAdminPotentiel(uint32_t aNumeroUtilisateur, bool aAdminPotentiel) {
  VerifierModificationBaseAutorisee(BaseXiUTI());
  // Only the flag changes; no assignment of this user is examined here.
  Modifier(aNumeroUtilisateur, [&](TypeUtilisateur& u) { u.AdminPotentiel = aAdminPotentiel; });
}

void TServiceUtilisateur::ModifierMDPModifiable(uint32_t aNumeroUtilisateur, bool aMDPModifiable) {
  VerifierModificationBaseAutorisee(BaseXiUTI());
  Modifier(aNumeroUtilisateur, [&](TypeUtilisateur& u) { u.MDPModifiable = aMDPModifiable; });
}

void TServiceUtilisateur::ModifierEmail(uint32_t aNumeroUtilisateur, const QString& AEmail) {
  VerifierModificationBaseAutorisee(BaseXiUTI());
  Modifier(aNumeroUtilisateur, [&](TypeUtilisateur& u) { u.Email = AEmail; });
}

void TServiceUtilisateur::ModifierTelephonePortable(uint32_t aNumeroUtilisateur, const QString& aTelPortable) {
  VerifierModificationBaseAutorisee(BaseXiUTI());
  Modifier(aNumeroUtilisateur, [&](TypeUtilisateur& u) { u.NumTelephonePortable = aTelPortable; });
}

void TServiceUtilisateur::ModifierTelephoneFixe(uint32_t aNumeroUtilisateur, const QString& aTelFixe) {
  VerifierModificationBaseAutorisee(BaseXiUTI());
  Modifier(aNumeroUtilisateur, [&](TypeUtilisateur& u) { u.NumTelephoneFixe = aTelFixe; });
}

void TServiceUtilisateur::ModifierIdentifiantLDAP(uint32_t aNumeroUtilisateur, const QString& AIdentifiantLDAP) {
  VerifierModificationBaseAutorisee(BaseXiUTI());
  Modifier(aNumeroUtilisateur, [&](TypeUtilisateur& u) { u.IdentifiantLDAP = AIdentifiantLDAP; });
}

void TServiceUtilisateur::ModifierIdentifiantCAS(uint32_t aNumeroUtilisateur, const QString& aIdentifiantCAS) {
  VerifierModificationBaseAutorisee(BaseXiUTI());
  // The public path checks authorisation once. EffacerIdentifiantCASTableau calls the unchecked
  // variant directly after a single check for the whole batch.
  ModifierIdentifiantCASSansControle(aNumeroUtilisateur, aIdentifiantCAS);
}

void TServiceUtilisateur::ModifierIdentifiantCASSansControle(uint32_t aNumeroUtilisateur,
                                                             const QString& aIdentifiantCAS) {
  TXiUtilisateur* table = Table();
  // A non-empty identifier must not be found by IndexIdentifiantCAS on any user. The search does
  // not exclude the target user. Without the index this step is skipped.
  if (!aIdentifiantCAS.isEmpty() && table->IndexIdentifiantCAS) {
    TypeUtilisateur cle;
    cle.IdentifiantCAS = aIdentifiantCAS;
    if (table->IndexIdentifiantCAS->Rechercher(&cle, 1) != 0) throw Exception(TexteIdentifiantCASDejaAffecte);
  }
  Modifier(aNumeroUtilisateur, [&](TypeUtilisateur& u) {
    // An identifier already set can only be cleared, not replaced. For example, stored A and new B
    // is refused, while stored A and new empty clears it.
    if (!u.IdentifiantCAS.isEmpty() && !aIdentifiantCAS.isEmpty() && u.IdentifiantCAS != aIdentifiantCAS)
      throw Exception(TexteIdentifiantCASDejaRenseigne);
    u.IdentifiantCAS = aIdentifiantCAS;
  });
}

void TServiceUtilisateur::EffacerIdentifiantCASTableau(const std::vector<uint32_t>& aTableau) {
  VerifierModificationBaseAutorisee(BaseXiUTI());
  // Each user is handled on its own. For [3, 7], where 7 cannot be cleared, user 3 is still
  // cleared and the failure for 7 is written to the log instead of being raised.
  for (const uint32_t numero : aTableau) {
    try {
      ModifierIdentifiantCASSansControle(numero, QString());
    } catch (const std::exception& e) {
      JournaliserAnomalieBase(QStringLiteral("Effacement de l'identifiant CAS de l'utilisateur %1 impossible").arg(numero),
                              QString::fromUtf8(e.what()));
    }
  }
}

void TServiceUtilisateur::Supprimer(uint32_t aNumeroUtilisateur) {
  VerifierModificationBaseAutorisee(BaseXiUTI());
  TXiUtilisateur* table = Table();
  // The authorisation and deletion checks run before the transaction opens, so a refusal starts no
  // work.
  VerifierSuppressionAutorisee(table, aNumeroUtilisateur);
  ExecuterEnTransaction(this, [&] {
    TXiAffectationUtilisateur* affectations = BaseXiUTI()->GetTableAffectationUtilisateur();
    const std::vector<uint32_t> numeros =
        affectations ? affectations->ListerAffectationsDeLUtilisateur(aNumeroUtilisateur) : std::vector<uint32_t>{};
    if (!numeros.empty()) {
      TRef<IServiceAffectationUtilisateur> service =
          Supports<IServiceAffectationUtilisateur>(Liste() ? Liste()->GetService(IServiceAffectationUtilisateur::IID)
                                                           : TRef<IInterface>());
      // If the user has assignments but no assignment service is registered, the whole deletion is
      // refused with this exception.
      if (!service) throw Exception(Format(LireChaine(SServiceNonRecense), QStringLiteral("IServiceAffectationUtilisateur")));
      // Assignments are removed through the service, one call per number, before the user row
      // goes.
      for (const uint32_t a : numeros) service->Supprimer(a);
    }
    TypeUtilisateur donnees;
    // The record is read before Supprimer because its Ident is still needed for the notification
    // once the row is gone.
    table->Lire(aNumeroUtilisateur, donnees);
    table->Supprimer(aNumeroUtilisateur);
    NotifierChangementUtilisateurs(table, GM_Suppression, donnees.Ident, BaseXiUTI());
  });
}

void TServiceUtilisateur::CreerTessalyUtilisateur(uint32_t aNumeroUtilisateur, const QString& aEmail,
                                                  const QString& aMotDePasse) {
  VerifierModificationBaseAutorisee(BaseXiUTI());
  TXiUtilisateur* table = Table();
  TypeUtilisateur donnees;
  table->Lire(aNumeroUtilisateur, donnees);
  // The account and its reference go together: a refused write leaves no account behind.
  ExecuterEnTransaction(this, [&] {
    // The account service is looked up in Liste() at each call. Its absence is raised as an
    // exception before any account is made.
    TRef<IServiceTessaly> tessaly = GetServiceTessaly<IServiceTessaly>(Liste());
    if (!tessaly) throw Exception(Format(LireChaine(SServiceNonRecense), QStringLiteral("IServiceTessaly")));
    uint32_t compte = 0;
    tessaly->Creer(aEmail, aMotDePasse, compte);
    // The account number returned by Creer is stored in the user's NumeroTessaly through the usual
    // read-modify-write.
    Modifier(aNumeroUtilisateur, [&](TypeUtilisateur& u) { u.NumeroTessaly = compte; });
  });
}

// --- TServiceTessaly ----------------------------------------------------------------------------

TServiceTessaly::TServiceTessaly(TListeProxiesServicesInvocables* AListe, TBaseXiUtilisateurs* ABaseXiUTI)
    : TServicesBaseTransactionnel(AListe, ABaseXiUTI),
      FBaseXiUTI(ABaseXiUTI),
      FTessaly(ABaseXiUTI ? ABaseXiUTI->GetTableTessaly() : nullptr) {}

void TServiceTessaly::DeclarerProxies() {
  TRef<TProxyAutoServiceInvocable> proxy(::Creer<TProxyAutoServiceInvocable>(DeclarationServiceTessaly()));
  proxy->SetService(IServiceTessaly::IID);
  DeclarerArticlesServiceTessaly(proxy.get(), FBaseXiUTI);
  // Registered for TousTypesClients, unlike the user service proxy.
  RecenserProxy(IServiceTessaly::IID, proxy.get(), TousTypesClients);
}

void TServiceTessaly::Creer(const QString& AEmail, const QString& AMotDePasse, uint32_t& ANumeroCree) {
  VerifierModificationBaseAutorisee(FBaseXiUTI);
  // FTessaly is taken once at construction. A base without the Tessaly table makes every Creer
  // raise this exception after the authorisation check.
  if (!FTessaly) throw EInvalidOperation(QStringLiteral("Service des comptes sans table des comptes"));
  ExecuterEnTransaction(this, [&] {
    TypeTessaly donnees;
    FTessaly->RemplirParDefaut(&donnees);
    donnees.Email = AEmail;
    // Upper-cased before enciphering, as every stored password.
    donnees.MotDePasse.SetValeur(AMotDePasse);
    // A new account starts in ETS_DemandeCreation. ModifierSurSuccesCreation later moves it to
    // ETS_Normal, and ModifierSurEchecCreation to ETS_EchecCreation.
    donnees.Etat = ETS_DemandeCreation;
    ANumeroCree = FTessaly->Creer(&donnees);
  });
}

void TServiceTessaly::ModifierEtat(uint32_t ANumeroTessaly, const QString* AGuid, const QString* ADetails,
                                   TypeEtatTessaly AEtat) {
  // Needs only an authenticated session plus the per-article check, not the base-modification
  // authorisation that Creer requires.
  VerifierSessionAuthentifiee(FBaseXiUTI);
  VerifierModificationAutorisee(FTessaly, ANumeroTessaly);
  ExecuterEnTransaction(this, [&] {
    TypeTessaly donnees;
    FTessaly->Lire(ANumeroTessaly, donnees);
    // A null pointer leaves its field untouched. Success sets Guid and keeps Details; failure sets
    // Details and keeps Guid.
    if (AGuid) donnees.Guid = *AGuid;
    if (ADetails) donnees.Details = *ADetails;
    donnees.Etat = AEtat;
    FTessaly->Modifier(ANumeroTessaly, &donnees);
  });
}

TRef<IResultat> TServiceTessaly::ModifierSurSuccesCreation(uint32_t ANumeroTessaly, const QString& AGuid) {
  ModifierEtat(ANumeroTessaly, &AGuid, nullptr, ETS_Normal);
  // The declared IResultat result is always null from this implementation.
  return nullptr;
}

TRef<IResultat> TServiceTessaly::ModifierSurEchecCreation(uint32_t ANumeroTessaly, const QString& AErreur) {
  ModifierEtat(ANumeroTessaly, nullptr, &AErreur, ETS_EchecCreation);
  // The failure text goes into Details, and a null IResultat is returned as on success.
  return nullptr;
}
