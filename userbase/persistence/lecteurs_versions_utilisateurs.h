#pragma once
// The readers of user-base files written before the base-file format: four lists of fixed-size
// binary records (server profiles, users, groups, assignments), each as its record version, a
// signed count, the next identifier, the records and an end marker (555 after profiles and
// assignments, 666 after users and groups). TNetFormatterBaseUtilisateursAncienne reads such a file
// straight into the in-memory tables of the user base; it never writes.
//
// The file is first parsed whole into plain values (AnalyserAncienneBaseUtilisateurs): every
// count is checked against the bytes left, every record against its version's size, every marker
// against its value, before any table is touched. A truncated or foreign file is thus refused with
// one clear error and the tables stay as they were. Only then are the lists put into the tables,
// one per step of the generic read. What the lists hold and cannot be kept (assignments whose
// profile, group or user is missing, profiles and groups without identifier or name, enumeration
// bytes out of range, records a unique key of the tables refuses) is counted and journalled once,
// as one summary entry naming the refused records in its details, at the end of the read.

#include "net_database_formatter.h"
#include "net_formatter.h"
#include "fichier_utilisateurs.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

ORB_CHAINE_RESSOURCE(SLectureProfilsServeur, "NetFormattersBaseUtilisateurs", "SLectureProfilsServeur",
                     "Un problème est survenu lors de la lecture des profils serveur !");
ORB_CHAINE_RESSOURCE(SLectureUtilisateurs, "NetFormattersBaseUtilisateurs", "SLectureUtilisateurs",
                     "Un problème est survenu lors de la lecture des utilisateurs !");
ORB_CHAINE_RESSOURCE(SVersionProfilServeurInconnue, "NetFormattersBaseUtilisateurs", "SVersionProfilServeurInconnue",
                     "Version ProfilServeur inconnue");
ORB_CHAINE_RESSOURCE(SVersionUtilisateursInconnue, "NetFormattersBaseUtilisateurs", "SVersionUtilisateursInconnue",
                     "Version Utilisateurs inconnue");
ORB_CHAINE_RESSOURCE(SVersionGroupeInconnue, "NetFormattersBaseUtilisateurs", "SVersionGroupeInconnue",
                     "Version groupe utilisateurs inconnue");
ORB_CHAINE_RESSOURCE(SLectureGroupes, "NetFormattersBaseUtilisateurs", "SLectureGroupes",
                     "Problème de lecture des groupes utilisateurs");
ORB_CHAINE_RESSOURCE(SLectureAffectations, "NetFormattersBaseUtilisateurs", "SLectureAffectations",
                     "Problème de lecture de l'affectation utilisateur");
// A file that is neither a current base nor a readable older one (short, or a count that does not
// fit in what is left).
ORB_CHAINE_RESSOURCE(SAncienFichierTronque_SSS, "NetFormattersBaseUtilisateurs", "SAncienFichierTronque",
                     "Fichier profils illisible : liste des %s incomplète (%s, %s)");
// Its two counts, each in the form its number asks.
ORB_CHAINE_NOMBRE(SAncienFichierOctetsAttendus_D, "NetFormattersBaseUtilisateurs", "SAncienFichierOctetsAttendus",
                  "%d octet attendu", "%d octets attendus");
ORB_CHAINE_NOMBRE(SAncienFichierOctetsRestants_D, "NetFormattersBaseUtilisateurs", "SAncienFichierOctetsRestants",
                  "%d restant", "%d restants");
ORB_CHAINE_RESSOURCE(SAncienFichierNombre_SD, "NetFormattersBaseUtilisateurs", "SAncienFichierNombre",
                     "Fichier profils illisible : nombre de %s incorrect (%d)");
// The summary of what an older file held and could not be kept.
ORB_CHAINE_RESSOURCE(SAncienFichierPertes_SSSSS, "NetFormattersBaseUtilisateurs", "SAncienFichierPertes",
                     "Lecture d'une base utilisateurs d'une version antérieure : %s, %s et %s sans identifiant ou "
                     "sans nom ignorés, %s, %s");
// Its counts, each in the form its number asks.
ORB_CHAINE_NOMBRE(SAncienFichierAffectations_D, "NetFormattersBaseUtilisateurs", "SAncienFichierAffectations",
                  "%d affectation sans profil, groupe ou utilisateur ignorée",
                  "%d affectations sans profil, groupe ou utilisateur ignorées");
ORB_CHAINE_NOMBRE(SAncienFichierProfils_D, "NetFormattersBaseUtilisateurs", "SAncienFichierProfils",
                  "%d profil serveur", "%d profils serveur");
ORB_CHAINE_NOMBRE(SAncienFichierGroupes_D, "NetFormattersBaseUtilisateurs", "SAncienFichierGroupes",
                  "%d groupe", "%d groupes");
ORB_CHAINE_NOMBRE(SAncienFichierAutorisations_D, "NetFormattersBaseUtilisateurs", "SAncienFichierAutorisations",
                  "%d valeur d'autorisation hors limites ramenée à la consultation",
                  "%d valeurs d'autorisation hors limites ramenées à la consultation");
ORB_CHAINE_NOMBRE(SAncienFichierDoubles_D, "NetFormattersBaseUtilisateurs", "SAncienFichierDoubles",
                  "%d article en double (nom, login ou port déjà pris) ignoré",
                  "%d articles en double (nom, login ou port déjà pris) ignorés");
ORB_CHAINE_RESSOURCE(SAncienFichierCategorie, "NetFormattersBaseUtilisateurs", "SAncienFichierCategorie", "Base");

// One record that the tables refused (a duplicate name, login or port in the older file), in the
// details of the summary.
ORB_CHAINE_RESSOURCE(SAncienArticleRefuse_SDS, "NetFormattersBaseUtilisateurs", "SAncienArticleRefuse",
                     "Fichier profils : l'article %s d'identifiant %d (%s) ne peut être créé");

// The end markers of the lists.
inline constexpr uint32_t MarqueurFinProfilsAffectations = 555;
inline constexpr uint32_t MarqueurFinUtilisateursGroupes = 666;
// The size of an assignment record, whatever its version.
inline constexpr int TailleAncienneAffectation = 16;

// The record sizes of each version (0: no such version).
int TailleAncienProfilServeur(uint32_t AVersion);
int TailleAncienUtilisateur(uint32_t AVersion);
int TailleAncienGroupe(uint32_t AVersion);

// A server profile as an older record holds it.
struct TypeAncienProfilServeur {
  uint32_t Ident = 0;
  QString Nom;
  QString PortTcpEcoute;  // versions 1 and 2: the 16-bit number as decimal text
  QString BaseAssociee;
  QString PosteHote;
  std::array<uint8_t, 16> AdresseHote{};
  bool Iconifier = false;
  bool DemarrerEnService = false;
  // Versions 1 to 4 take the fields only when the identifier is not 0 and the name not empty.
  bool Pris = true;
};

// How a user record holds its login.
enum TypeFormeAncienLogin : uint8_t {
  FAL_Clair = 0,      // versions 1, 2 and 7: up to 3 ANSI characters in clear
  FAL_Brouille = 1,   // version 9: the older scrambled byte form (36 bytes)
  FAL_Porteur = 2,    // version 10: the 68 bytes of the current carrier
};

struct TypeAncienUtilisateur {
  uint32_t Ident = 0;
  QString Nom;
  TypeFormeAncienLogin FormeLogin = FAL_Clair;
  QByteArray Login;       // clear ANSI bytes, scrambled bytes or carrier bytes
  QByteArray MotDePasse;  // 16 bytes of the older scrambled form, or the 28 carrier bytes
  bool MDPModifiable = false;
  bool AdminPotentiel = false;
};

struct TypeAncienGroupe {
  uint32_t Ident = 0;
  QString Nom;
  uint8_t Autorisations = 0;  // the byte as stored
  QByteArray Droits;          // 32 bytes
  bool DeconnexionAuto = false;
  uint32_t DelaiDeconnexion = 900;
};

struct TypeAncienneAffectation {
  uint32_t Ident = 0;
  uint32_t IdentProfilServeur = 0;
  uint32_t IdentGroupeUtilisateurs = 0;
  uint32_t IdentUtilisateur = 0;
};

template <class T>
struct TypeAncienneListe {
  uint32_t Version = 0;  // the version its records were read with
  uint32_t VersionLue = 0;  // the version the file gives
  uint32_t IdentSuivant = 0;
  std::vector<T> Articles;
};

struct TypeAncienneBaseUtilisateurs {
  TypeAncienneListe<TypeAncienProfilServeur> Profils;
  TypeAncienneListe<TypeAncienUtilisateur> Utilisateurs;
  TypeAncienneListe<TypeAncienGroupe> Groupes;
  TypeAncienneListe<TypeAncienneAffectation> Affectations;
  int64_t TailleLue = 0;  // bytes used by the four lists
};

// Parses the four lists. Raises Exception with the texts above (unknown version, wrong marker) or
// EExceptionLectureStream (a list that does not fit in the bytes). Never reads past AOctets and
// allocates nothing that the bytes do not hold.
TypeAncienneBaseUtilisateurs AnalyserAncienneBaseUtilisateurs(QByteArrayView AOctets);

// The refusal of a list that does not fit in what is left of the file, each count in its form.
QString TexteAncienFichierTronque(const QString& ANomListe, int64_t AAttendus, int64_t ARestants);

// ---------------------------------------------------------------------------------------------
// The formatter

class TClasseNetFormatterBaseUtilisateursAncienne;
class TNetBaseUtilisateurs;
class TNetXiBaseUtilisateurs;
class TXiClientServeur_;

class TNetFormatterBaseUtilisateursAncienne : public TNetFormatter {
 public:
  TNetFormatterBaseUtilisateursAncienne(const TClasseNetFormatterBaseUtilisateursAncienne* AClasse, TEncoding AEncoding,
                                        TStream* AFlux, IInterface* AFichier);

  QString NomClasse() const override { return QStringLiteral("TNetFormatterBaseUtilisateursAncienne"); }

  // Begin: parses the whole stream (refusing it before anything is changed), resets the list
  // counter, and with the base's option 0x800 gives the base the version 1.0.0.0.
  void LireEnteteFichier(TRef<IErreur>& AErreur) override;
  // True while fewer than four lists were read.
  bool EstNetDonneeSuivante() override;
  // Puts the next list into its table, between the network table's before-read and after-read
  // hooks; the network table is given back.
  void LireNetDonnee(TCustomNetDonnee*& ANetDonnee, TRef<IErreur>& AErreur) override;
  bool EstCommandeSuivante() override { return false; }
  // Never writes.
  void EcrireEnteteFichier(TRef<IErreur>& AErreur) override;
  void EcrireNetDonnee(TCustomNetDonnee* ANetDonnee, TRef<IErreur>& AErreur) override;
  void EcrireCommande(TCommandeModification* ACommande, TRef<IErreur>& AErreur) override;
  // The format number 5 and the version 1.0.0.0, without reading anything.
  int32_t LireVersionFichier(TypeVersion& AVersion, uint8_t& AGenre) override;

  // What the last read could not keep.
  struct TypePertes {
    int32_t AffectationsIgnorees = 0;
    int32_t ProfilsIgnores = 0;
    int32_t GroupesIgnores = 0;
    int32_t AutorisationsHorsLimites = 0;
    // Records of any list that a unique key refused (two logins equal once upper-cased, a name or
    // a port taken twice): skipped, the rest of the file read.
    int32_t ArticlesRefuses = 0;
    bool Aucune() const {
      return AffectationsIgnorees == 0 && ProfilsIgnores == 0 && GroupesIgnores == 0 &&
             AutorisationsHorsLimites == 0 && ArticlesRefuses == 0;
    }
  };
  const TypePertes& Pertes() const { return FPertes; }

 protected:
  ~TNetFormatterBaseUtilisateursAncienne() override = default;

 private:
  void LireProfils(TNetBaseUtilisateurs* ABase, TNetXiBaseUtilisateurs* ADonnee);
  void LireUtilisateurs(TNetBaseUtilisateurs* ABase, TNetXiBaseUtilisateurs* ADonnee);
  void LireGroupes(TNetBaseUtilisateurs* ABase, TNetXiBaseUtilisateurs* ADonnee);
  void LireAffectations(TNetBaseUtilisateurs* ABase, TNetXiBaseUtilisateurs* ADonnee);
  void JournaliserPertes();
  // Creates the record as it is (its identifier kept, no identifier drawn, no delegate); a record
  // the table refuses is counted, named in the details of the summary, and gives false.
  template <class T>
  bool CreerTelQuel(TXiClientServeur_* ATable, const T& ARecord, const QString& ANom);

  const TClasseNetFormatterBaseUtilisateursAncienne* FClasse;
  TypeAncienneBaseUtilisateurs FContenu;
  int32_t FCompteurListes = 0;
  bool FAnalyse = false;
  TypePertes FPertes;
  QStringList FRefus;  // the first refused records, as lines of the summary's details
};

class TClasseNetFormatterBaseUtilisateursAncienne : public TClasseNetFormatter {
 public:
  const char* NomClasse() const override { return "TNetFormatterBaseUtilisateursAncienne"; }
  // Any first 16 bits other than those of a current user-base file.
  bool AccepteFichier(uint16_t ASignature, const QString& AExtension, IFormatter* AFormatter) const override;
  int32_t InfoFormat() const override { return 5; }
  uint8_t GenreFichier() const override { return 5; }

 protected:
  TNetFormatter* Instancier(TEncoding AEncoding, TStream* AFlux, IInterface* AFichier) const override;
};
extern const TClasseNetFormatterBaseUtilisateursAncienne ClasseNetFormatterBaseUtilisateursAncienne;
