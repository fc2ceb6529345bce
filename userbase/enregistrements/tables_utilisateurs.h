#pragma once
// The five tables of the user base and their container. Each table is a client/server table of its
// record (enregistrements_utilisateurs.h) with its lookup keys, declared by field name in a fixed
// order, its references to the other tables, the defaults of a new record and the queries the rest
// of the program asks of it: who is the super user, which group a user has on a planning, what
// authorisation follows from it.
//
// Unique keys: a user's login (compared on the clear login without case) and his surname with first
// name; a group's name; a profile's name and its TCP port; one assignment per user and profile. A
// creation or modification that would break one, a missing reference target and the deletion of a
// referenced article are refused by the generic layer with its exceptions.
//
// After a read of the file, the indexes that only some screens and services read (users by surname
// and first name, by online-service account and by CAS identifier; assignments by group) are built
// on their first use (index_xi.h); the others, and the logins' keys, are built during the read.
//
// Users and groups have protected articles (the initial ones): EstModifiable and EstSupprimable
// answer false for them, and the services consult these tests before changing them. Deleting the
// article that holds an initial role (super user, guest, administration group), whatever the path,
// forgets the role and the protection of its number, since the table gives freed numbers to the
// next articles created; a rollback brings both back with the article.
//
// Authorisations: GetNiveauAutorisation answers GA_Consult where a user has none (unknown user, no
// assignment, no group); that value is only for display. Access decisions use
// NiveauAutorisationAccorde, which answers nullopt in those cases: no access.
//
// Synchronisation: to make this copy of the base equal to another, the container marks every
// article as not synchronised, merges the other copy's articles into it (references translated
// through the Ident of their targets, articles matched by Ident) and deletes the articles left
// unmarked. These steps use the plain operations of the tables: no Ident drawn, no reference check,
// no write delegate. The merge raises the ident counter past every Ident it takes over, and leaves
// out (with a journal entry) an assignment whose profile, user or group has no counterpart here.
// A merge refused half way (a unique key still held by a live article not yet merged, as when two
// users swap logins) raises and leaves the tables half merged: callers run the steps inside one
// base transaction and roll it back when a step raises.
//
// Main thread only.

#include "base_xi.h"
#include "chaines_ressources.h"
#include "cles_utilisateurs.h"
#include "enregistrements_utilisateurs.h"
#include "ensemble_valeurs.h"
#include "table_client_serveur.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

class TXiTessaly;
class TXiUtilisateur;
class TXiGroupeUtilisateurs;
class TXiProfilServeur;
class TXiAffectationUtilisateur;

// ---- the synchronisation steps shared by the five tables

template <class T>
class TXiSynchronisable : public TXiClientServeur<T> {
 public:
  using TXiClientServeur<T>::TXiClientServeur;

  // Every article read, its Synchronise set False and written back with the plain modify.
  void MarquerNonSynchronises();
  // Every article whose Synchronise is False deleted with the plain delete; answers how many.
  int32_t SupprimerNonSynchronises();
  // Takes over every article of AAutre (same record type), in increasing article number: its
  // references translated (TraduireReferences), Synchronise set True, then the article of the same
  // Ident modified, or the record created with its Ident kept. A refused plain change raises the
  // generic exception. Afterwards the ident counter is at least every Ident taken over and
  // AAutre's counter.
  void FusionnerDepuis(TXiSynchronisable<T>& AAutre);

 protected:
  // Turns the record's references, article numbers of AAutre's copy, into numbers of this copy
  // through their Ident. False leaves the record out of the merge. Here: nothing to translate.
  virtual bool TraduireReferences(T& /*ADonnees*/, TXiSynchronisable<T>& /*AAutre*/) { return true; }
};

// An article number of ASource turned into the number of the article of the same Ident in
// ADestination; 0 for 0, for a missing article and for an Ident unknown to ADestination.
uint32_t TraduireNumeroParIdent(const TXiClientServeur_* ASource, TXiClientServeur_* ADestination, uint32_t ANumero);

// ---- online-service accounts

class TXiTessaly_Base : public TXiSynchronisable<TypeTessaly> {
 public:
  TXiTessaly_Base();
  // Every field zero or empty (Etat = ETS_DemandeCreation), Synchronise True.
  void InitialiserArticle(TypeTessaly& ADonnees) override;
  QString NomClasse() const override { return QStringLiteral("TXiTessaly_Base"); }

  TIndexComparaison<TypeTessaly>* IndexEtat = nullptr;
};

class TXiTessaly : public TXiTessaly_Base {
 public:
  TXiTessaly() = default;
  QString NomClasse() const override { return QStringLiteral("TXiTessaly"); }
};

// ---- users' logins by the key of their clear text

// The users' logins by the key of their clear text (cle_login.h), so that finding the user of a
// login is one hash lookup instead of a search on the login key, which rebuilds both clear logins
// at each comparison. A hook of the users table: kept in step with every creation, modification,
// deletion and emptying, and with the table's levels (each level journals the keys it added and
// took out; a rollback undoes them, a commit hands them to the enclosing level). Keys live in
// buffers of their own, wiped when they go: a changed or deleted login, an emptying, a level
// settled, the table closed. A key already held by another user refuses the change, as the unique
// login key does.
class TDonneesLoginsClairs;
class TIndexLoginsClairs : public THookXi {
 public:
  TIndexLoginsClairs();
  ~TIndexLoginsClairs() override;

  // The number of the user whose login equals ALogin without case, 0 when none.
  uint32_t Rechercher(const TypeLoginCrypte& ALogin) const;
  int32_t Nombre() const;
  // The unique login index of the same table, a hook placed before this one: during a read this
  // hook takes the key that index took of each login rather than work it out again. Ignored unless
  // the index compares the login alone.
  void SetIndexLogin(TIndexComparaison_* AIndex);

  bool AvantCreation(uint32_t ANumero, const void* ADonnees) override;
  void ApresCreation(uint32_t ANumero) override;
  bool AvantModification(uint32_t ANumero, const void* AActuelles, const void* ANouvelles) override;
  void ApresModification(uint32_t ANumero) override;
  bool AvantSuppression(uint32_t ANumero, const void* ADonnees) override;
  void ApresSuppression(uint32_t ANumero) override;
  void Vidage() override;
  void Reserver(int32_t ANombre) override;
  // A read into the empty table: its keys are placed together at its end.
  void DebutChargement() override;
  void FinChargement() override;
  std::unique_ptr<TObject> InitTransaction() override;
  void Commit(TObject* ACopie) override;
  void Rollback(TObject* ACopie) override;

 private:
  std::unique_ptr<TDonneesLoginsClairs> FDonnees;
  TIndexComparaison_* FIndexLogin = nullptr;
};

// ---- users

struct TEtatXiUtilisateur : TEtatXiClientServeur {
  uint32_t FNumeroSuperUtilisateur = 0;
  uint32_t FNumeroInvite = 0;
  TypeEnsembleCardinal FArticlesProteges;
};

class TXiUtilisateur : public TXiSynchronisable<TypeUtilisateur> {
 public:
  // ATessaly: the accounts table, target of NumeroTessaly. AMode: the container's mode, kept.
  explicit TXiUtilisateur(TXiTessaly* ATessaly = nullptr, uint8_t AMode = 1);

  // GenreUtilisateur = GU_Standard, empty login and password carriers (set from empty clear text,
  // once per table), AdminPotentiel True, Synchronise True, the rest zero or empty.
  void InitialiserArticle(TypeUtilisateur& ADonnees) override;
  void DeclarerReferences() override;

  // ---- queries
  static bool EstSuperUtilisateur(const TypeUtilisateur& ADonnees) {
    return ADonnees.GenreUtilisateur == GU_SuperUtilisateur;
  }
  // User ANumero exists and has AdminPotentiel.
  bool EstAdminPotentiel(uint32_t ANumero) const;
  // The user with that login (the same as the unique key finds, through LoginsClairs), 0 when none.
  uint32_t RechercherParLogin(const TypeLoginCrypte& ALogin) const;
  // The same from the login typed by someone (trimmed and upper-cased as logins are stored).
  uint32_t RechercherParLogin(QStringView ALoginClair) const;
  // The users whose name is the same person's name as ANom, whatever its case, its accents and the
  // blanks around it (identites_textes.h), in increasing number.
  std::vector<uint32_t> RechercherParIdentiteNom(QStringView ANom);
  // The same among the users whose first name is also the same person's as APrenom (an empty first
  // name finds the users with none): an import's line finds its user without reading every user of
  // a last name shared by a whole school.
  std::vector<uint32_t> RechercherParIdentiteNomPrenom(QStringView ANom, QStringView APrenom);
  // The users whose login looks like ALoginClair on a screen (the same confusables skeleton; the
  // user holding that very login among them), in increasing number. ALoginClair is taken as logins
  // are stored (trimmed and upper-cased).
  std::vector<uint32_t> RechercherLoginsConfondus(QStringView ALoginClair);
  // Brings every login not in the form a login takes (an older program kept some in lower case,
  // or with blanks around them: nobody could log in with them) to that form, by the table's own
  // modification (no command: the next whole image of the base keeps it). A login whose form is
  // already another user's, or that holds nothing but blanks, is kept as it was and named in
  // ALaisses, with the user's name. Answers how many logins changed.
  int32_t NormaliserLoginsLus(QStringList& ALaisses);
  // The user's login; the login of empty clear text when there is no such user.
  TypeLoginCrypte GetLoginParNumero(uint32_t ANumero) const;
  TypeLoginCrypte GetLoginParIdent(uint32_t AIdent);
  // "Civilite Nom Prenom" when Nom is not empty (no blank left at either end by an empty civility
  // or first name), else the clear login; empty for no such user.
  QString GetNomAffichage(uint32_t ANumero) const;
  // The same, of a record already read.
  static QString NomAffichage(const TypeUtilisateur& AUtilisateur);

  // ---- initial articles and protection (set within the current level: a rollback restores them)
  uint32_t NumeroSuperUtilisateur() const { return FNumeroSuperUtilisateur; }
  uint32_t NumeroInvite() const { return FNumeroInvite; }
  void SetNumeroSuperUtilisateur(uint32_t ANumero);
  void SetNumeroInvite(uint32_t ANumero);
  const TypeEnsembleCardinal& ArticlesProteges() const { return FArticlesProteges; }
  void Proteger(uint32_t ANumero);
  bool EstModifiable(uint32_t ANumero) override;
  bool EstSupprimable(uint32_t ANumero) override;

  // The plain delete; the deleted number is no longer the super user, the guest nor protected.
  bool SupprimerArticle(uint32_t ANumero) override;
  // Also forgets the super user, the guest and the protected set.
  void Vider() override;
  std::unique_ptr<TEtatXi> CreerEtat() const override;
  void Assigner(const TEtatXi& AEtat) override;

  uint8_t Mode() const { return FMode; }
  TXiTessaly* GetTableTessaly() const { return FTessaly; }
  QString NomClasse() const override { return QStringLiteral("TXiUtilisateur"); }
  // A number no other users table of the process had before: what a reader worked out from one
  // table (its keys, its logins) is never taken for another table given the same address once
  // the first was freed (a base closed and opened again, a restore).
  uint64_t Instance() const { return FInstance; }

  TIndexComparaison<TypeUtilisateur>* IndexLogin = nullptr;
  TIndexComparaison<TypeUtilisateur>* IndexNomPrenom = nullptr;
  TIndexComparaison<TypeUtilisateur>* IndexGenre = nullptr;
  TIndexComparaison<TypeUtilisateur>* IndexNumeroTessaly = nullptr;
  TIndexComparaison<TypeUtilisateur>* IndexIdentifiantCAS = nullptr;
  // The logins by the key of their clear text (a hook of the table, which owns it).
  TIndexLoginsClairs* LoginsClairs = nullptr;
  // The users by the identity of their name and by the look of their login (hooks of the table,
  // worked out on first use).
  TIndexCleUtilisateur* IdentitesNoms = nullptr;
  TIndexCleUtilisateur* IdentitesNomsPrenoms = nullptr;
  TIndexCleUtilisateur* SquelettesLogins = nullptr;

 protected:
  bool TraduireReferences(TypeUtilisateur& ADonnees, TXiSynchronisable<TypeUtilisateur>& AAutre) override;

 private:
  TXiTessaly* FTessaly;
  uint8_t FMode;
  uint64_t FInstance;
  TypeLoginCrypte FLoginVide;          // the empty login, scrambled once for the defaults
  TypeMotDePasseCrypte FMotDePasseVide;
  uint32_t FNumeroSuperUtilisateur = 0;
  uint32_t FNumeroInvite = 0;
  TypeEnsembleCardinal FArticlesProteges;
};

// ---- user groups

struct TEtatXiGroupeUtilisateurs : TEtatXiClientServeur {
  uint32_t FNumeroGroupeAdministration = 0;
  TypeEnsembleCardinal FArticlesProteges;
};

class TXiGroupeUtilisateurs : public TXiSynchronisable<TypeGroupeUtilisateurs> {
 public:
  explicit TXiGroupeUtilisateurs(TXiTessaly* ATessaly = nullptr, uint8_t AMode = 1);

  // Autorisations = GA_Modif, empty Droits and DroitsKRV, DelaiDeconnexion 900, Synchronise True,
  // the rest zero or empty.
  void InitialiserArticle(TypeGroupeUtilisateurs& ADonnees) override;
  void DeclarerReferences() override;

  // Group ANumero has Autorisations = GA_Admin; a missing group raises EExceptionArticleInexistant.
  bool EstGroupeAdmin(uint32_t ANumero) const;
  // The group with that name (on the unique key), 0 when none.
  uint32_t RechercherParNom(const QString& ANom);

  uint32_t NumeroGroupeAdministration() const { return FNumeroGroupeAdministration; }
  void SetNumeroGroupeAdministration(uint32_t ANumero);
  const TypeEnsembleCardinal& ArticlesProteges() const { return FArticlesProteges; }
  void Proteger(uint32_t ANumero);
  bool EstModifiable(uint32_t ANumero) override;
  bool EstSupprimable(uint32_t ANumero) override;

  // The plain delete; the deleted number is no longer the administration group nor protected.
  bool SupprimerArticle(uint32_t ANumero) override;
  // Forgets the administration group and the protected set.
  void Vider() override;
  // The level's state keeps the administration group and the protected set.
  std::unique_ptr<TEtatXi> CreerEtat() const override;
  void Assigner(const TEtatXi& AEtat) override;

  uint8_t Mode() const { return FMode; }
  TXiTessaly* GetTableTessaly() const { return FTessaly; }
  QString NomClasse() const override { return QStringLiteral("TXiGroupeUtilisateurs"); }

  TIndexComparaison<TypeGroupeUtilisateurs>* IndexNom = nullptr;
  TIndexComparaison<TypeGroupeUtilisateurs>* IndexAutorisations = nullptr;
  TIndexComparaison<TypeGroupeUtilisateurs>* IndexNumeroTessaly = nullptr;

 protected:
  bool TraduireReferences(TypeGroupeUtilisateurs& ADonnees, TXiSynchronisable<TypeGroupeUtilisateurs>& AAutre) override;

 private:
  TXiTessaly* FTessaly;
  uint8_t FMode;
  uint32_t FNumeroGroupeAdministration = 0;
  TypeEnsembleCardinal FArticlesProteges;
};

// ---- server profiles

class TXiProfilServeur : public TXiSynchronisable<TypeProfilServeur> {
 public:
  explicit TXiProfilServeur(uint8_t AMode = 1);
  // Every field zero or empty, Iconifier and DemarrerEnService False, Synchronise True.
  void InitialiserArticle(TypeProfilServeur& ADonnees) override;

  uint8_t Mode() const { return FMode; }
  QString NomClasse() const override { return QStringLiteral("TXiProfilServeur"); }

  TIndexComparaison<TypeProfilServeur>* IndexNom = nullptr;
  TIndexComparaison<TypeProfilServeur>* IndexPortTcpEcoute = nullptr;
  TIndexComparaison<TypeProfilServeur>* IndexEnServiceCharge = nullptr;

 private:
  uint8_t FMode;
};

// ---- assignments

class TXiAffectationUtilisateur : public TXiSynchronisable<TypeAffectationUtilisateur> {
 public:
  TXiAffectationUtilisateur(TXiProfilServeur* AProfils, TXiUtilisateur* AUtilisateurs, TXiGroupeUtilisateurs* AGroupes,
                            uint8_t AMode = 1);

  // Synchronise True, the references 0.
  void InitialiserArticle(TypeAffectationUtilisateur& ADonnees) override;
  void DeclarerReferences() override;

  // The matching assignments, in key order.
  std::vector<uint32_t> ListerAffectationsDeLUtilisateur(uint32_t AUtilisateur);
  std::vector<uint32_t> ListerAffectationsDuGroupe(uint32_t AGroupe);
  std::vector<uint32_t> ListerAffectationsDuProfilServeur(uint32_t AProfil);
  // The assignment of the user on the profile, read into ADonnees; its number, 0 when none.
  uint32_t RechercherAffectation(uint32_t AUtilisateur, uint32_t AProfil, TypeAffectationUtilisateur& ADonnees);
  // The super user always gets the administration group; another user the group of his assignment
  // on the profile; 0 when none.
  uint32_t GetNumeroGroupeSurProfil(uint32_t AUtilisateur, uint32_t AProfil);
  // The same, the group read into AGroupe when the number is not 0.
  uint32_t GetGroupeUtilisateurSurProfil(uint32_t AUtilisateur, uint32_t AProfil, TypeGroupeUtilisateurs& AGroupe);
  // No assignment uses the group.
  bool EstGroupeSansAffectation(uint32_t AGroupe);

  // The authorisation of the user on the planning, for access decisions: nullopt when the user does
  // not exist or has no group there (the super user: when the administration group is missing).
  // nullopt means no access.
  std::optional<TypeGenreAutorisation> NiveauAutorisationAccorde(uint32_t AUtilisateur, uint32_t AProfil);
  // The same for display: GA_Consult where NiveauAutorisationAccorde answers nullopt.
  TypeGenreAutorisation GetNiveauAutorisation(uint32_t AUtilisateur, uint32_t AProfil);
  // True for the super user; else true when, for some profile (in the order of the profiles' name
  // key), the user's group there exists and is GA_Admin.
  bool EstAdministrateurDUnProfil(uint32_t AUtilisateur);
  // False for the guest; true for the super user; else the user's group on the profile is GA_Admin.
  bool EstAdministrateurDuProfil(uint32_t AUtilisateur, uint32_t AProfil);
  // False for no such user; true for a GU_SuperUtilisateur; else he has an assignment.
  bool EstUtilisateurAffecte(uint32_t AUtilisateur);

  uint8_t Mode() const { return FMode; }
  TXiProfilServeur* GetTableProfilServeur() const { return FProfils; }
  TXiUtilisateur* GetTableUtilisateur() const { return FUtilisateurs; }
  TXiGroupeUtilisateurs* GetTableGroupeUtilisateurs() const { return FGroupes; }
  QString NomClasse() const override { return QStringLiteral("TXiAffectationUtilisateur"); }

  TIndexComparaison<TypeAffectationUtilisateur>* IndexProfilUtilisateur = nullptr;
  TIndexComparaison<TypeAffectationUtilisateur>* IndexGroupe = nullptr;
  TIndexComparaison<TypeAffectationUtilisateur>* IndexUtilisateur = nullptr;

 protected:
  // The three references through their Ident; false (journalled) when one has no counterpart.
  bool TraduireReferences(TypeAffectationUtilisateur& ADonnees,
                          TXiSynchronisable<TypeAffectationUtilisateur>& AAutre) override;

 private:
  bool EstSuperUtilisateur(uint32_t AUtilisateur) const;
  bool EstInvite(uint32_t AUtilisateur) const;

  TXiProfilServeur* FProfils;
  TXiUtilisateur* FUtilisateurs;
  TXiGroupeUtilisateurs* FGroupes;
  uint8_t FMode;
};

// ---- the container

class TBaseXiUtilisateurs : public TBaseXi {
 public:
  // AMode: 1 for the controller's base (its changes are broadcast), kept and handed to the tables.
  explicit TBaseXiUtilisateurs(uint8_t AMode = 1);

  // Accounts, users, groups, server profiles, assignments, in this order.
  void CreerTables() override;

  uint8_t Mode() const { return FMode; }
  TXiTessaly* GetTableTessaly() const { return FTessaly; }
  TXiUtilisateur* GetTableUtilisateur() const { return FUtilisateurs; }
  TXiGroupeUtilisateurs* GetTableGroupeUtilisateurs() const { return FGroupes; }
  TXiProfilServeur* GetTableProfilServeur() const { return FProfils; }
  TXiAffectationUtilisateur* GetTableAffectationUtilisateur() const { return FAffectations; }

  // The synchronisation steps on the five tables, in the order of the tables.
  void MarquerTablesNonSynchronisees();
  void SupprimerTablesNonSynchronisees();
  void FusionnerTablesDepuis(TBaseXiUtilisateurs& AAutre);
  void FusionnerTablesDepuis(TBaseXiUtilisateurs* AAutre) {
    if (AAutre) FusionnerTablesDepuis(*AAutre);
  }

  QString NomClasse() const { return QStringLiteral("TBaseXiUtilisateurs"); }

 private:
  uint8_t FMode;
  TXiTessaly* FTessaly = nullptr;
  TXiUtilisateur* FUtilisateurs = nullptr;
  TXiGroupeUtilisateurs* FGroupes = nullptr;
  TXiProfilServeur* FProfils = nullptr;
  TXiAffectationUtilisateur* FAffectations = nullptr;
};

// ---- what a login may be

// Why a login is refused to a person (identites_textes.h): a character that shows nothing or
// passes for a plain blank, named by its code; the look of another user's login, named.
ORB_CHAINE_RESSOURCE(TablesUtilisateurs_RS_LoginCaractereInterdit_SS, "TablesUtilisateurs",
                     "TablesUtilisateurs_RS_LoginCaractereInterdit_SS",
                     "L'identifiant de connexion \"%s\" contient le caractère %s, invisible ou espace autre que "
                     "l'espace ordinaire : il passerait pour un autre");
ORB_CHAINE_RESSOURCE(TablesUtilisateurs_RS_LoginConfondu_SSS, "TablesUtilisateurs", "TablesUtilisateurs_RS_LoginConfondu_SSS",
                     "L'identifiant de connexion \"%s\" se confond à l'écran avec l'identifiant existant \"%s\" "
                     "(caractères qui diffèrent : %s)");
// Why the letters of a login are no one language's (identites_textes.h, DefautEcritureLogin).
ORB_CHAINE_RESSOURCE(TablesUtilisateurs_RS_LoginHorsUsage_SS, "TablesUtilisateurs", "TablesUtilisateurs_RS_LoginHorsUsage_SS",
                     "L'identifiant de connexion \"%s\" contient le caractère %s, qu'aucune langue n'écrit dans un "
                     "identifiant (petite capitale, lettre phonétique ou technique) : il passerait pour un autre");
ORB_CHAINE_RESSOURCE(TablesUtilisateurs_RS_LoginMarqueEtrangere_SS, "TablesUtilisateurs",
                     "TablesUtilisateurs_RS_LoginMarqueEtrangere_SS",
                     "L'identifiant de connexion \"%s\" contient le signe %s sur une lettre d'une autre écriture, ou "
                     "sur aucune lettre : il passerait pour un autre");
ORB_CHAINE_RESSOURCE(TablesUtilisateurs_RS_LoginMarqueRepetee_SS, "TablesUtilisateurs",
                     "TablesUtilisateurs_RS_LoginMarqueRepetee_SS",
                     "L'identifiant de connexion \"%s\" porte deux fois le signe %s sur la même lettre : il "
                     "passerait pour un autre");
ORB_CHAINE_RESSOURCE(TablesUtilisateurs_RS_LoginEcrituresMelangees_SS, "TablesUtilisateurs",
                     "TablesUtilisateurs_RS_LoginEcrituresMelangees_SS",
                     "L'identifiant de connexion \"%s\" mêle des écritures qu'aucune langue n'écrit ensemble (à "
                     "partir du caractère %s) : il passerait pour un autre");
// Why ALoginClair (as typed: taken as logins are stored, trimmed and upper-cased) may not be the
// login of user ANumero (0: a user not yet created): a character no login holds, the look of
// another user's login (that user's login named), or letters no one language writes together (the
// first character that shows it named); empty when it may. Every way a login is given (the user
// service, the text and directory imports, the users screen) asks here; logins already in a base
// are never asked again. A login that another user holds as it is, is left to the unique login key
// and its own message.
QString RaisonLoginRefuse(TXiUtilisateur& ATable, QStringView ALoginClair, uint32_t ANumero);
// The part of that rule that looks at the login alone (ALoginClair as stored): a character no login
// holds, or letters no one language writes together; empty when neither. A text that fails it
// may still find a user through the login key, which ignores such differences.
QString RaisonCaracteresLoginRefuses(const QString& ALoginClair);
void DeclarerChainesTablesUtilisateurs();

// ---- accessors: the tables of the registered user-base manager's container; nil when the manager
// is not registered or has no container. They never raise.
TXiProfilServeur* GetTableProfilServeur() noexcept;
TXiGroupeUtilisateurs* GetTableGroupeUtilisateurs() noexcept;
TXiUtilisateur* GetTableUtilisateur() noexcept;
TXiAffectationUtilisateur* GetTableAffectationUtilisateur() noexcept;
TXiTessaly* GetTableTessaly() noexcept;

// ---- template members

template <class T>
void TXiSynchronisable<T>::MarquerNonSynchronises() {
  T donnees{};
  for (const uint32_t numero : this->GetNumerosArticles()) {
    this->Lire(numero, donnees);
    donnees.Synchronise = false;
    if (!this->ModifierArticle(numero, &donnees)) throw EExceptionModificationImpossible();
  }
}

template <class T>
int32_t TXiSynchronisable<T>::SupprimerNonSynchronises() {
  std::vector<uint32_t> aSupprimer;
  T donnees{};
  for (const uint32_t numero : this->GetNumerosArticles()) {
    this->Lire(numero, donnees);
    if (!donnees.Synchronise) aSupprimer.push_back(numero);
  }
  for (const uint32_t numero : aSupprimer)
    if (!this->SupprimerArticle(numero)) throw EExceptionArticleInexistant(this, numero);
  return int32_t(aSupprimer.size());
}

template <class T>
void TXiSynchronisable<T>::FusionnerDepuis(TXiSynchronisable<T>& AAutre) {
  if (&AAutre == this) return;
  uint32_t dernierIdent = std::max(this->DernierIdent(), AAutre.DernierIdent());
  T donnees{};
  for (const uint32_t numeroAutre : AAutre.GetNumerosArticles()) {
    AAutre.Lire(numeroAutre, donnees);
    if (!TraduireReferences(donnees, AAutre)) continue;
    donnees.Synchronise = true;
    dernierIdent = std::max(dernierIdent, donnees.Ident);
    const uint32_t numero = donnees.Ident != 0 ? this->NumeroParIdent(donnees.Ident) : 0;
    if (numero != 0) {
      if (!this->ModifierArticle(numero, &donnees)) throw EExceptionModificationImpossible();
    } else if (this->CreerArticle(&donnees) == 0) {
      throw EExceptionCreationImpossible(this);
    }
  }
  if (dernierIdent > this->DernierIdent()) this->SetDernierIdent(dernierIdent);
}
