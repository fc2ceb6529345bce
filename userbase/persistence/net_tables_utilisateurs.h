#pragma once
// The network tables of the user base: each of the five in-memory tables wrapped in a network
// table of the transactional network base (TNetXiTrans), so that it is written to the user-base
// file and to streams, read back, and kept under transactions.
//
// Each table has a network record, the form in which its articles travel field by field through
// the formatter of the file or stream. A network record names the articles it refers to by their
// Ident, never by their local article number, so that a file or stream reads into tables whose
// numbers differ. TNetXiBaseUtilisateursType<T, TNet> converts between the in-memory record T and
// its network record TNet (DeserialiserArticle, SerialiserArticle); conversions never raise: a
// failure is an error result that the generic layer reports. Ordinals read from a file or a peer
// are checked: one out of range is mapped to its safe value (a standard user, read-only
// authorisation, a failed account creation) with a journal entry.
//
// Users and groups have two older network layouts (files before 3.0.1 and before 3.0.2); their
// tables only read, and the base always writes the current layout. The instanciators create each
// table through its base (TNetBase::CreerNetTable) and choose the layout from the version of the
// file being read.
//
// After each change of an article the table tells its base (TNetBaseUtilisateurs), which rewrites
// the base file once the change is committed (see net_base_utilisateurs.h).

#include "enregistrements_utilisateurs.h"
#include "formatteur.h"
#include "net_xi.h"
#include "resultat.h"
#include "serialiseurs.h"
#include "version.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <initializer_list>

class TBaseXiUtilisateurs;
class IInterventionsBaseUtilisateurs;
class TNetBase;
class TNetBaseUtilisateurs;

// ---------------------------------------------------------------------------------------------
// Texts

ORB_CHAINE_RESSOURCE(SNetUtiErreurDeserialisation_S, "NetTableUTI", "SErreurDeserialisation",
                     "Erreur conversion déserialisation %s");
ORB_CHAINE_RESSOURCE(SNetUtiErreurSerialisation_S, "NetTableUTI", "SErreurSerialisation",
                     "Erreur conversion sérialisation %s");
ORB_CHAINE_RESSOURCE(SNetUtiIdentInconnu_SD, "NetTableUTI", "SIdentInconnu", "%s - IDENT = %d");
ORB_CHAINE_RESSOURCE(SNetUtiNumeroInconnu_SD, "NetTableUTI", "SNumeroInconnu", "%s - Numero = %d");
ORB_CHAINE_RESSOURCE(SNetUtiArticleInexistant_S, "NetTableUTI", "SArticleInexistant", "Article inexistant %s");
ORB_CHAINE_RESSOURCE(SNetUtiTableObsolete, "NetTableUTI", "STableObsolete", "Table obsolète et supprimée");
// A table that only reads older files was asked to write.
ORB_CHAINE_RESSOURCE(SNetUtiEcritureAncienFormat_S, "NetTableUTI", "SEcritureAncienFormat",
                     "%s : table en lecture seule (ancien format)");
// The extra state of a table in the whole-base stream.
ORB_CHAINE_RESSOURCE(SNetUtiDecalage, "NetTableUTI", "SDecalage", "décalage");
ORB_CHAINE_RESSOURCE(SNetUtiDecalageNombre, "NetTableUTI", "SDecalageNombre", "décalage entre nombre d'articles");

// The marker before a table's extra state in the whole-base stream.
inline constexpr uint32_t MarqueurEtatSupplementaire = 0x01020304u;

// The network data names of the five tables, in their order in the file and in streams.
inline const QString NomNetTableTessaly = QStringLiteral("Tessaly");
inline const QString NomNetTableProfilServeur = QStringLiteral("ProfilServeur");
inline const QString NomNetTableUtilisateur = QStringLiteral("Utilisateur");
inline const QString NomNetTableGroupeUtilisateurs = QStringLiteral("GroupeUtilisateurs");
inline const QString NomNetTableAffectationUtilisateur = QStringLiteral("AffectationUtilisateur");

// The kind of change a conversion serves (creation, modification, deletion); not used by the
// user-base tables.
enum class TypeNetCommande : uint8_t { C, M, S };

// ---------------------------------------------------------------------------------------------
// Network records (fields in their order on the wire)

struct TypeNetTessaly {
  uint32_t Ident = 0;
  QString Email;
  TypeMotDePasseCrypte MotDePasse;  // the 28 enciphered bytes as they are
  QString Guid;
  uint8_t Etat = 0;  // TypeEtatTessaly, checked on reading
  QString Details;
};

struct TypeNetProfilServeur {
  uint32_t Ident = 0;
  QString Nom;
  QString PortTcpEcoute;
  QString BaseAssociee;
  QString PosteHote;
  uint32_t AdresseHote = 0;  // the IPv4 address as stored in the socket address (network order)
  bool Iconifier = false;
  bool DemarrerEnService = false;
};

struct TypeNetUtilisateur {
  uint32_t Ident = 0;
  uint32_t GenreUtilisateur = 0;  // TypeGenreUtilisateur, checked on reading
  QString Civilite;
  QString Nom;
  QString Prenom;
  QString LoginUtilisateurHexa;  // 136 hexadecimal digits
  QString MotDePasseHexa;        // 56 hexadecimal digits
  bool MDPModifiable = false;
  bool AdminPotentiel = false;
  QString Email;
  QString NumTelephoneFixe;
  QString NumTelephonePortable;
  QString IdentifiantLDAP;
  QString IdentifiantCAS;
  uint32_t IdentTessaly = 0;  // optional reference (0 = none)
};

// Files before 3.0.1.
struct TypeNetUtilisateurAvant_3_0_1 {
  uint32_t Ident = 0;
  uint32_t GenreUtilisateur = 0;
  QString NomUtilisateur;  // read into Nom
  QString LoginUtilisateurHexa;
  QString MotDePasseHexa;
  bool MDPModifiable = false;
  bool AdminPotentiel = false;
  QString Email;
  QString IdentifiantLDAP;
};

// Files before 3.0.2: the same followed by the account.
struct TypeNetUtilisateurAvant_3_0_2 {
  uint32_t Ident = 0;
  uint32_t GenreUtilisateur = 0;
  QString NomUtilisateur;
  QString LoginUtilisateurHexa;
  QString MotDePasseHexa;
  bool MDPModifiable = false;
  bool AdminPotentiel = false;
  QString Email;
  QString IdentifiantLDAP;
  uint32_t IdentTessaly = 0;
};

struct TypeNetGroupeUtilisateurs {
  uint32_t Ident = 0;
  QString Nom;
  uint32_t Autorisations = 0;  // TypeGenreAutorisation, checked on reading
  QByteArray Droits;           // the rights set
  bool DeconnexionAuto = false;
  uint32_t DelaiDeconnexion = 0;
  uint32_t IdentTessaly = 0;  // optional reference
  QByteArray DroitsKRV;
};

// Files before 3.0.1 have the first six fields, files before 3.0.2 the first seven; the same
// record serves both, the descriptor saying how many fields travel.
using TypeNetGroupeUtilisateursAvant_3_0_1 = TypeNetGroupeUtilisateurs;
using TypeNetGroupeUtilisateursAvant_3_0_2 = TypeNetGroupeUtilisateurs;

struct TypeNetAffectationUtilisateur {
  uint32_t Ident = 0;
  uint32_t IdentProfilServeur = 0;       // required
  uint32_t IdentUtilisateur = 0;         // required
  uint32_t IdentGroupeUtilisateurs = 0;  // required
};

// The descriptors of the network records (field order and kinds drive the serialiser).
extern const TypeInfoType TypeInfoTypeNetTessaly;
extern const TypeInfoType TypeInfoTypeNetProfilServeur;
extern const TypeInfoType TypeInfoTypeNetUtilisateur;
extern const TypeInfoType TypeInfoTypeNetUtilisateurAvant_3_0_1;
extern const TypeInfoType TypeInfoTypeNetUtilisateurAvant_3_0_2;
extern const TypeInfoType TypeInfoTypeNetGroupeUtilisateurs;
extern const TypeInfoType TypeInfoTypeNetGroupeUtilisateursAvant_3_0_1;
extern const TypeInfoType TypeInfoTypeNetGroupeUtilisateursAvant_3_0_2;
extern const TypeInfoType TypeInfoTypeNetAffectationUtilisateur;

// A network record <-> the value the field-by-field serialiser holds (one element per field of
// the descriptor, in order). ValeurVersNet answers an error result for a value that does not
// match the descriptor; it never raises.
TValeurParametre NetVersValeur(const TypeInfoType* AInfo, const void* ANet);
TRef<IErreur> ValeurVersNet(const TypeInfoType* AInfo, const TValeurParametre& AValeur, void* ANet);

// ---------------------------------------------------------------------------------------------
// References between tables

// Ident -> local number. Ident 0 gives 0 when the reference is optional. An unknown Ident, or 0
// for a required reference, gives 0 and sets AErreur to "Erreur conversion déserialisation <the
// converting table's class>" (or "... Table obsolète et supprimée" without one) holding
// "Article inexistant <the referenced table's class> - IDENT = <ident>".
uint32_t ConvertirIdentEnNumero(TXiClientServeur_* ATableReferencee, uint32_t AIdent, bool AObligatoire,
                                TRef<IErreur>& AErreur, TXiClientServeur_* ATableConvertissante);
// Local number -> Ident, with "Erreur conversion sérialisation %s" and "%s - Numero = %d".
uint32_t ConvertirNumeroEnIdent(TXiClientServeur_* ATableReferencee, uint32_t ANumero, bool AObligatoire,
                                TRef<IErreur>& AErreur, TXiClientServeur_* ATableConvertissante);

// ---------------------------------------------------------------------------------------------
// Network tables

class TNetXiBaseUtilisateurs : public TNetXiTrans {
  ORB_CLASSE(TNetXiBaseUtilisateurs)
 public:
  explicit TNetXiBaseUtilisateurs(bool ALibererAZero = false) : TNetXiTrans(ALibererAZero) {}
  // ABase: the user base (its container of tables is taken from it); ATable: the in-memory table.
  TNetXiBaseUtilisateurs(TNetBaseUtilisateurs* ABase, const QString& ANom, TXiClientServeur_* ATable);

  TBaseXiUtilisateurs* BaseXiUtilisateurs() const { return FBaseXiUtilisateurs; }
  TNetBaseUtilisateurs* NetBaseUtilisateurs() const { return FNetBaseUtilisateurs; }
  IInterventionsBaseUtilisateurs* Interventions() const { return FInterventions; }
  void SetInterventions(IInterventionsBaseUtilisateurs* AInterventions) { FInterventions = AInterventions; }

  // The version of the data being read (the file's original version) and the base's own version.
  TypeVersion VersionLue() const;
  TypeVersion VersionReference() const;

  // Extra state in the whole-base stream: the marker 0x01020304 and the article count, then what
  // a table adds (the server profiles: their state). Reading raises "décalage" on another marker
  // and "décalage entre nombre d'articles" on another count.
  virtual void EcrireEtatSupplementaire(IFormatter* AFormatter);
  virtual void LireEtatSupplementaire(IFormatter* AFormatter);

  // The inherited announcements, then the base is told (it rewrites its file once the change is
  // committed).
  void ApresChangementArticle(int32_t AGenre, uint32_t ANumero) override;

 protected:
  ~TNetXiBaseUtilisateurs() override;

  // The container's table of class T (one of its five), looked up by its class until found (the
  // container's tables live as long as it does); nil without one.
  template <class T>
  TXiClientServeur_* TableDuConteneur() const;

  TNetBaseUtilisateurs* FNetBaseUtilisateurs = nullptr;
  TBaseXiUtilisateurs* FBaseXiUtilisateurs = nullptr;
  IInterventionsBaseUtilisateurs* FInterventions = nullptr;

 private:
  mutable std::array<TXiClientServeur_*, 5> FTablesDuConteneur{};
};

// The table of records T whose network record is TNet, described by AInfoNet.
template <class T, class TNet>
class TNetXiBaseUtilisateursType : public TNetXiBaseUtilisateurs {
 public:
  using TNetXiBaseUtilisateurs::TNetXiBaseUtilisateurs;

  // Network record -> in-memory record; nil on success, else the error.
  virtual TRef<IErreur> DeserialiserArticle(const TNet& ANetArticle, T& AXiArticle, TypeNetCommande ACommande) = 0;
  // The same from a network record that goes afterwards: its texts may be taken rather than copied.
  virtual TRef<IErreur> DeserialiserArticleTemporaire(TNet& ANetArticle, T& AXiArticle, TypeNetCommande ACommande) {
    return DeserialiserArticle(ANetArticle, AXiArticle, ACommande);
  }
  // In-memory record of article ANumero -> network record (initialised first).
  virtual TRef<IErreur> SerialiserArticle(const T& AXiArticle, TNet& ANetArticle, TypeNetCommande ACommande,
                                          uint32_t ANumero) = 0;
  // The descriptor of the network record.
  virtual const TypeInfoType* InfoNet() const = 0;

  TRef<ISerialisateurParametre> CreerSerialisateur() override {
    return CreerSerialisateurArticle(InfoNet(), InfoNet()->Taille, FormatTable(), NomConteneur());
  }
  TRef<IResultat> ValeurVersArticle(void* ADonnees, int32_t AGenreLecture, const TValeurParametre& AValeur) override {
    TNet net;
    if (TRef<IErreur> erreur = ValeurVersNet(InfoNet(), AValeur, &net)) return TRef<IResultat>(erreur);
    T& article = *static_cast<T*>(ADonnees);
    const TypeNetCommande commande = AGenreLecture == 0 ? TypeNetCommande::C : TypeNetCommande::M;
    return TRef<IResultat>(DeserialiserArticleTemporaire(net, article, commande));
  }
  TRef<IResultat> ArticleVersValeur(const void* ADonnees, TValeurParametre& AValeur, uint32_t ANumero,
                                    bool /*ADrapeau*/) override {
    TNet net;
    if (TRef<IErreur> erreur = SerialiserArticle(*static_cast<const T*>(ADonnees), net, TypeNetCommande::M, ANumero))
      return TRef<IResultat>(erreur);
    AValeur = NetVersValeur(InfoNet(), &net);
    return nullptr;
  }

 protected:
  ~TNetXiBaseUtilisateursType() override = default;
};

// Online-service accounts ("Tessaly").
class TNetTessalyUTI : public TNetXiBaseUtilisateursType<TypeTessaly, TypeNetTessaly> {
  ORB_CLASSE(TNetTessalyUTI)
 public:
  using TNetXiBaseUtilisateursType::TNetXiBaseUtilisateursType;
  TRef<IErreur> DeserialiserArticle(const TypeNetTessaly& ANetArticle, TypeTessaly& AXiArticle,
                                    TypeNetCommande ACommande) override;
  TRef<IErreur> SerialiserArticle(const TypeTessaly& AXiArticle, TypeNetTessaly& ANetArticle, TypeNetCommande ACommande,
                                  uint32_t ANumero) override;
  const TypeInfoType* InfoNet() const override { return &TypeInfoTypeNetTessaly; }

 protected:
  ~TNetTessalyUTI() override = default;
};

// The conversions of the online-service accounts, shared with whoever carries accounts.
struct TGestionNetTableTessaly {
  static TRef<IErreur> DeserialiserArticle(const TypeNetTessaly& ANetArticle, TypeTessaly& AXiArticle,
                                           TypeNetCommande ACommande);
  static TRef<IErreur> SerialiserArticle(const TypeTessaly& AXiArticle, TypeNetTessaly& ANetArticle,
                                         TypeNetCommande ACommande, uint32_t ANumero);
};

// Server profiles ("ProfilServeur").
class TNetProfilServeur : public TNetXiBaseUtilisateursType<TypeProfilServeur, TypeNetProfilServeur> {
  ORB_CLASSE(TNetProfilServeur)
 public:
  using TNetXiBaseUtilisateursType::TNetXiBaseUtilisateursType;
  TRef<IErreur> DeserialiserArticle(const TypeNetProfilServeur& ANetArticle, TypeProfilServeur& AXiArticle,
                                    TypeNetCommande ACommande) override;
  TRef<IErreur> SerialiserArticle(const TypeProfilServeur& AXiArticle, TypeNetProfilServeur& ANetArticle,
                                  TypeNetCommande ACommande, uint32_t ANumero) override;
  const TypeInfoType* InfoNet() const override { return &TypeInfoTypeNetProfilServeur; }
  // Per profile in table order: Ident, Charge, EnService, HeureActivation; read back by Ident
  // (the values of an Ident the table does not hold are read and dropped).
  void EcrireEtatSupplementaire(IFormatter* AFormatter) override;
  void LireEtatSupplementaire(IFormatter* AFormatter) override;

 protected:
  ~TNetProfilServeur() override = default;
  // With a base and interventions, a profile read from data older than version 2 is handed to
  // the interventions.
  void AjusterProfilLu(TypeProfilServeur& AProfil);
};

// Users ("Utilisateur"), current layout.
class TNetUtilisateur : public TNetXiBaseUtilisateursType<TypeUtilisateur, TypeNetUtilisateur> {
  ORB_CLASSE(TNetUtilisateur)
 public:
  using TNetXiBaseUtilisateursType::TNetXiBaseUtilisateursType;
  TRef<IErreur> DeserialiserArticle(const TypeNetUtilisateur& ANetArticle, TypeUtilisateur& AXiArticle,
                                    TypeNetCommande ACommande) override;
  TRef<IErreur> DeserialiserArticleTemporaire(TypeNetUtilisateur& ANetArticle, TypeUtilisateur& AXiArticle,
                                              TypeNetCommande ACommande) override;
  TRef<IErreur> SerialiserArticle(const TypeUtilisateur& AXiArticle, TypeNetUtilisateur& ANetArticle,
                                  TypeNetCommande ACommande, uint32_t ANumero) override;
  const TypeInfoType* InfoNet() const override { return &TypeInfoTypeNetUtilisateur; }

 protected:
  ~TNetUtilisateur() override = default;

 private:
  // Every field but the texts, which the two forms copy or take.
  TRef<IErreur> DeserialiserSaufTextes(const TypeNetUtilisateur& ANetArticle, TypeUtilisateur& AXiArticle);
};

// Users of files before 3.0.2 (read only).
class TNetUtilisateurAvant_3_0_2 : public TNetXiBaseUtilisateursType<TypeUtilisateur, TypeNetUtilisateurAvant_3_0_2> {
  ORB_CLASSE(TNetUtilisateurAvant_3_0_2)
 public:
  using TNetXiBaseUtilisateursType::TNetXiBaseUtilisateursType;
  TRef<IErreur> DeserialiserArticle(const TypeNetUtilisateurAvant_3_0_2& ANetArticle, TypeUtilisateur& AXiArticle,
                                    TypeNetCommande ACommande) override;
  // An error: the older layouts are never written.
  TRef<IErreur> SerialiserArticle(const TypeUtilisateur& AXiArticle, TypeNetUtilisateurAvant_3_0_2& ANetArticle,
                                  TypeNetCommande ACommande, uint32_t ANumero) override;
  const TypeInfoType* InfoNet() const override { return &TypeInfoTypeNetUtilisateurAvant_3_0_2; }

 protected:
  ~TNetUtilisateurAvant_3_0_2() override = default;
};

// Users of files before 3.0.1 (read only).
class TNetUtilisateurAvant_3_0_1 : public TNetXiBaseUtilisateursType<TypeUtilisateur, TypeNetUtilisateurAvant_3_0_1> {
  ORB_CLASSE(TNetUtilisateurAvant_3_0_1)
 public:
  using TNetXiBaseUtilisateursType::TNetXiBaseUtilisateursType;
  TRef<IErreur> DeserialiserArticle(const TypeNetUtilisateurAvant_3_0_1& ANetArticle, TypeUtilisateur& AXiArticle,
                                    TypeNetCommande ACommande) override;
  TRef<IErreur> SerialiserArticle(const TypeUtilisateur& AXiArticle, TypeNetUtilisateurAvant_3_0_1& ANetArticle,
                                  TypeNetCommande ACommande, uint32_t ANumero) override;
  const TypeInfoType* InfoNet() const override { return &TypeInfoTypeNetUtilisateurAvant_3_0_1; }

 protected:
  ~TNetUtilisateurAvant_3_0_1() override = default;
};

// Groups ("GroupeUtilisateurs"), current layout.
class TNetGroupeUtilisateurs : public TNetXiBaseUtilisateursType<TypeGroupeUtilisateurs, TypeNetGroupeUtilisateurs> {
  ORB_CLASSE(TNetGroupeUtilisateurs)
 public:
  using TNetXiBaseUtilisateursType::TNetXiBaseUtilisateursType;
  TRef<IErreur> DeserialiserArticle(const TypeNetGroupeUtilisateurs& ANetArticle, TypeGroupeUtilisateurs& AXiArticle,
                                    TypeNetCommande ACommande) override;
  TRef<IErreur> SerialiserArticle(const TypeGroupeUtilisateurs& AXiArticle, TypeNetGroupeUtilisateurs& ANetArticle,
                                  TypeNetCommande ACommande, uint32_t ANumero) override;
  const TypeInfoType* InfoNet() const override { return &TypeInfoTypeNetGroupeUtilisateurs; }

 protected:
  ~TNetGroupeUtilisateurs() override = default;
  // The fields common to every layout (the first AChamps: 6, 7 or 8), without adjustment.
  TRef<IErreur> DeserialiserChamps(const TypeNetGroupeUtilisateurs& ANetArticle, TypeGroupeUtilisateurs& AXiArticle,
                                   int AChamps);
  // With a base and interventions: a GA_Admin group goes to the administration-group hook; any
  // other group to the rights adjustment when the data is older than the base's own version.
  void AjusterGroupeLu(TypeGroupeUtilisateurs& AGroupe);
};

// Groups of files before 3.0.2 (read only; seven fields).
class TNetGroupeUtilisateursAvant_3_0_2 : public TNetGroupeUtilisateurs {
  ORB_CLASSE(TNetGroupeUtilisateursAvant_3_0_2)
 public:
  using TNetGroupeUtilisateurs::TNetGroupeUtilisateurs;
  TRef<IErreur> DeserialiserArticle(const TypeNetGroupeUtilisateurs& ANetArticle, TypeGroupeUtilisateurs& AXiArticle,
                                    TypeNetCommande ACommande) override;
  TRef<IErreur> SerialiserArticle(const TypeGroupeUtilisateurs& AXiArticle, TypeNetGroupeUtilisateurs& ANetArticle,
                                  TypeNetCommande ACommande, uint32_t ANumero) override;
  const TypeInfoType* InfoNet() const override { return &TypeInfoTypeNetGroupeUtilisateursAvant_3_0_2; }

 protected:
  ~TNetGroupeUtilisateursAvant_3_0_2() override = default;
  virtual int NombreChamps() const { return 7; }
  // A file of the product "KRV": the rights read go to DroitsKRV and Droits stays empty.
  void AjusterGroupeAncienLu(TypeGroupeUtilisateurs& AGroupe);
};

// Groups of files before 3.0.1 (read only; six fields).
class TNetGroupeUtilisateursAvant_3_0_1 : public TNetGroupeUtilisateursAvant_3_0_2 {
  ORB_CLASSE(TNetGroupeUtilisateursAvant_3_0_1)
 public:
  using TNetGroupeUtilisateursAvant_3_0_2::TNetGroupeUtilisateursAvant_3_0_2;
  const TypeInfoType* InfoNet() const override { return &TypeInfoTypeNetGroupeUtilisateursAvant_3_0_1; }

 protected:
  ~TNetGroupeUtilisateursAvant_3_0_1() override = default;
  int NombreChamps() const override { return 6; }
};

// Assignments ("AffectationUtilisateur"): the three references are required.
class TNetAffectationUtilisateur
    : public TNetXiBaseUtilisateursType<TypeAffectationUtilisateur, TypeNetAffectationUtilisateur> {
  ORB_CLASSE(TNetAffectationUtilisateur)
 public:
  using TNetXiBaseUtilisateursType::TNetXiBaseUtilisateursType;
  TRef<IErreur> DeserialiserArticle(const TypeNetAffectationUtilisateur& ANetArticle,
                                    TypeAffectationUtilisateur& AXiArticle, TypeNetCommande ACommande) override;
  TRef<IErreur> SerialiserArticle(const TypeAffectationUtilisateur& AXiArticle,
                                  TypeNetAffectationUtilisateur& ANetArticle, TypeNetCommande ACommande,
                                  uint32_t ANumero) override;
  const TypeInfoType* InfoNet() const override { return &TypeInfoTypeNetAffectationUtilisateur; }

 protected:
  ~TNetAffectationUtilisateur() override = default;
};

// ---------------------------------------------------------------------------------------------
// Instanciators: each asks the base to create its table (users and groups in the layout of the
// version of the file being read: before 3.0.1, before 3.0.2, else current).

struct TInstanciateurTessaly {
  static TNetXi* Instancier(TNetBaseUtilisateurs* ANetBase);
};
struct TInstanciateurProfilServeur {
  static TNetXi* Instancier(TNetBaseUtilisateurs* ANetBase);
};
struct TInstanciateurUtilisateur {
  static TNetXi* Instancier(TNetBaseUtilisateurs* ANetBase);
};
struct TInstanciateurGroupeUtilisateurs {
  static TNetXi* Instancier(TNetBaseUtilisateurs* ANetBase);
};
struct TInstanciateurAffectationUtilisateur {
  static TNetXi* Instancier(TNetBaseUtilisateurs* ANetBase);
};

// The layout of users and groups for a file version: 0 before 3.0.1, 1 before 3.0.2, 2 current.
int DispositionPourVersion(const TypeVersion& AVersion);
