#pragma once
// The user-base file: "ZevUdaOb2012.profils" next to the program, a base file of kind 341 (file
// header with the version 3.0.2.0 "ORBALIS", base header with 5 data objects, "PARAM", the five
// "DATA" sections "Tessaly", "ProfilServeur", "Utilisateur", "GroupeUtilisateurs",
// "AffectationUtilisateur", then the appended "CMD" sections). TNetFormatterBaseUtilisateurs reads
// and writes it; a file whose first 16 bits are not 341 goes to the reader of older versions
// (lecteurs_versions_utilisateurs.h).
//
// - TNetFormatterBaseUtilisateurs: the base-file formatter of kind 341, format number 5; its header
//   reading checks the product name (the base's own, without case, or a further accepted one) and
//   refuses a file of a later version than the base's.
// - TListeNetFormatterClassBaseUtilisateurs: the current formatter (which writes), then the older one.
// - TNetFichierParametresUtilisateurs: the file object (extension ".profils"). A whole rewrite keeps
//   the file it replaces as a generation "<name>.profils.copie-<yyyyMMdd-HHmmss-zzz>.bak" (UTC), never
//   over an existing copy, and only of a state no copy holds yet (not when the rewrite changes
//   nothing, nor when the newest copy holds the same bytes). A compaction, whose new image holds
//   the same base as the former file and its journal, keeps that image (the journal folded, so a
//   copy never takes several times the room of the base it holds); other rewrites keep the former
//   file as it is. An operation that changes many users at once (an import, a restore, a multiple
//   deletion) first keeps the base as it stands under "<name>.profils.copie-<date>.avant-<operation>.bak"
//   (GarderCopieOperation). Every whole image of the base and every copy kept carries a generation
//   in its header (fichier_base.h): a number that only grows, above that of every copy and image
//   made before it, counted by the program and never taken from a clock or a name; an image that
//   changes nothing keeps the former one's. The newest copy is the one of the highest generation;
//   copies of earlier versions, without one, are older than every copy that has one, and ordered
//   among themselves by the date in their name (or on the file when the name has none), a date
//   ahead of the clock counting as older than every date before it. The copies kept follow the
//   rule of GenerationsEnTrop, which always reaches back before the newest burst of rewrites,
//   before the last day of changes and before the last such operation (by generation), and never
//   lets go of the copy just made. Only the program's own copies count (a regular file of the
//   program's user that nobody else may read or write, not a link). Dates in names stay for people
//   to read. A base made from nothing and not changed since is not kept, so that
//   its rewrites never push out the copies of a base that held something (a "<name>.profils.bak" of
//   an earlier version is left as it is). The first rewrite over a file of an older version also
//   keeps it: as "<name>.profils.ancien.bak" the first time, under a dated name
//   "<name>.profils.ancien.<date>.bak" for each later older file put in place; the rewrite itself
//   is the base file's atomic replacement.
//   Beside the base, once it holds a base of its own (not a default base never changed), a mark
//   ("<name>.profils.base-ecrite", owner only) says that a base was written there: a start that then
//   finds neither the base nor a copy to take back does not make a default base in its place.
//   A commit that finds nothing of the base at its name (the file deleted, moved away or emptied
//   while the base runs) writes the whole base anew there, its own changes in it, instead of
//   appending to the file that went; when that cannot be done, the base stops writing as on a
//   failing disk. A base put back at its name from an older state (below a kept copy) gets the
//   next generation at its first rewrite, which keeps a copy of it.
// - TInstanciateurBaseUTI: the customisation of the user base that supplies the two above.

#include "fichier_base.h"
#include "instanciateur_base.h"
#include "net_database_formatter.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <typeinfo>
#include <vector>

ORB_CHAINE_RESSOURCE(SGenerationImpossible_S, "NetFormattersBaseUtilisateurs", "SGenerationImpossible",
                     "Copie de la base utilisateurs %s avant sa réécriture impossible : aucune copie n'a été gardée de cet état");
ORB_CHAINE_RESSOURCE(SFichierIllisible, "NetFormattersBaseUtilisateurs", "SFichierIllisible",
                     "le fichier ne peut pas être lu");
// The mark of a folder where a base was written: its text, and why it could not be put there.
ORB_CHAINE_RESSOURCE(SMarqueBaseTexte, "NetFormattersBaseUtilisateurs", "SMarqueBaseTexte",
                     "Une base utilisateurs a été écrite dans ce dossier. Tant que ce fichier est là, le contrôleur ne "
                     "crée pas de base par défaut à la place d'une base disparue ; pour repartir exprès d'une base "
                     "neuve, le contrôleur arrêté, supprimez ce fichier.");
ORB_CHAINE_RESSOURCE(SMarqueBasePrise_S, "NetFormattersBaseUtilisateurs", "SMarqueBasePrise",
                     "%s existe et n'est pas un fichier du contrôleur (lien, fichier d'un autre compte, ou que d'autres "
                     "peuvent modifier) : la marque d'une base écrite dans ce dossier n'y est pas posée");
ORB_CHAINE_RESSOURCE(SFichierProfilsMauvaisProduit, "NetFormattersBaseUtilisateurs", "SMauvaisNomProduit",
                     "Fichier profils avec mauvais nom de produit");

// The kind written in the first 16 bits of a current user-base file, and its format number.
inline constexpr uint16_t SignatureFichierUtilisateurs = 341;
inline constexpr int32_t NumeroFormatFichierUtilisateurs = 5;
// The file's name (without folder and extension), its extension, and the extensions of the copies.
inline constexpr char NomFichierBaseUtilisateurs[] = "ZevUdaOb2012";
inline constexpr char ExtensionFichierUtilisateurs[] = ".profils";
inline constexpr char ExtensionCopiePrecedente[] = ".bak";
inline constexpr char ExtensionCopieAncienneVersion[] = ".ancien.bak";
// The generations of the file: "<name>" DebutNomGeneration "<date>" ExtensionCopiePrecedente, and
// those kept before an operation that changes many users at once: "<name>" DebutNomGeneration
// "<date>" DebutNomOperation "<operation>" ExtensionCopiePrecedente.
inline constexpr char DebutNomGeneration[] = ".copie-";
inline constexpr char DebutNomOperation[] = ".avant-";
inline constexpr int GenerationsGardees = 5;
// Generations made less than this apart belong to one burst (the compactions of an import).
inline constexpr int64_t EcartRafaleGenerationsMs = 10 * 60 * 1000;
// A day: the rule keeps the base as it was before its last day of changes.
inline constexpr int64_t EcartJourGenerationsMs = 24 * 3600 * 1000;
// The product name checked when the base gives none.
inline constexpr char NomProduitBaseUtilisateurs[] = "ORBALIS";
// The mark of a folder where a base was written: "<name>" ExtensionMarqueBase.
inline constexpr char ExtensionMarqueBase[] = ".base-ecrite";

class TNetFormatterBaseUtilisateurs;

// The operations that change many users at once, before which the base is kept as it stands.
enum class TypeOperationMassive : uint8_t { Import, Restauration, Suppression };
// Their names in the copies' names ("import", "restauration", "suppression").
QString NomOperationMassive(TypeOperationMassive AOperation);

class TClasseNetFormatterBaseUtilisateurs
    : public TClasseNetDatabaseFormatterDe<TNetFormatterBaseUtilisateurs, TClasseNetDatabaseFormatter> {
 public:
  const char* NomClasse() const override { return "TNetFormatterBaseUtilisateurs"; }
  uint16_t Signature() const override { return SignatureFichierUtilisateurs; }
  int32_t InfoFormat() const override { return NumeroFormatFichierUtilisateurs; }
  uint8_t GenreFichier() const override { return 5; }
};
extern const TClasseNetFormatterBaseUtilisateurs ClasseNetFormatterBaseUtilisateurs;

class TNetFormatterBaseUtilisateurs : public TNetDatabaseFormatter {
 public:
  using TNetDatabaseFormatter::TNetDatabaseFormatter;
  QString NomClasse() const override { return QStringLiteral("TNetFormatterBaseUtilisateurs"); }

  // The generic reading, then the product-name check ("Fichier profils avec mauvais nom de
  // produit", EExceptionLectureStream) and the refusal of a later version ("Lecture de base
  // ultérieure impossible").
  void LireEnteteFichier(TRef<IErreur>& AErreur) override;
  using TNetDatabaseFormatter::LireEnteteFichier;
  // The file's version with the format number 5 (-1 when its header cannot be read).
  int32_t LireVersionFichier(TypeVersion& AVersion, uint8_t& AGenre) override;

 protected:
  ~TNetFormatterBaseUtilisateurs() override = default;
  // Only the header differs from the base-file formatter: the values take its direct path (not
  // for a class below this one, which may read them its own way).
  bool ValeursDirectes() const override { return typeid(*this) == typeid(TNetFormatterBaseUtilisateurs); }
};

// The product check of a header, shared with the tests: the name is the base's own product name
// without case, or one of its further accepted names (without a user base: "ORBALIS" without case).
bool ProduitAccepteParBase(INetBaseFormatter* ABase, const QString& ANomProduit);

class TListeNetFormatterClassBaseUtilisateurs : public TListeNetFormatterClass {
 protected:
  ~TListeNetFormatterClassBaseUtilisateurs() override = default;
  void Initialiser() override;
};

class TNetFichierParametresUtilisateurs : public TFichierNetBase {
 public:
  explicit TNetFichierParametresUtilisateurs(INetBaseFichier* ANetBase);

  // A whole rewrite of the file (ADestination nil) first keeps the former file as a generation,
  // once the new image is built (AvantInstallationImage); a copy that cannot be made does not stop
  // the rewrite, which never damages the file.
  void Ecrire(IBinaryFormatter* ADestination, IProgression* AProgression, TRef<IErreur>& AErreur) override;
  // The commit's append. Refused (EExceptionArretServeurNecessaire) once the base stopped writing.
  // When nothing at all stands at the base's name (the file deleted or moved away), the whole base
  // (the tables hold the committed base and these commands) is written anew at the name instead,
  // through the base (TNetBaseUtilisateurs::EcrireFichierDisparu); its failure stops the writes.
  void EcrireCommandes(const std::vector<TCommandeModification*>& ACommandes, TRef<IErreur>& AErreur) override;

  // The names of the two copies of a file name.
  static QString NomCopiePrecedente(const QString& ANomFichier);
  static QString NomCopieAncienneVersion(const QString& ANomFichier);
  // The dated name of the original of a later older-version file ("<name>.ancien.<date>.bak").
  static QString NomCopieAncienneVersionDatee(const QString& ANomFichier, const QString& ADate);
  // The name of a generation of the file (with AOperation, the copy kept before that operation),
  // and the generations beside it, the newest first: the program's own copies (EstCopiePropre)
  // whose name holds a copy's date, those dated up to AMaintenant by their dates, then those dated
  // ahead of it (made while the clock was ahead: older than the others) by theirs.
  static QString NomGeneration(const QString& ANomFichier, const QString& ADate, const QString& AOperation = {});
  // The generations are ordered by the generation each carries, the highest first (a tie, the
  // larger first: the same image with more of its journal); those without one come after, by
  // their dates as said above.
  static QStringList Generations(const QString& ANomFichier, const QDateTime& AMaintenant = QDateTime::currentDateTimeUtc());
  // Orders kept copies the newest first by the same rule (the date of a copy without generation:
  // the one in its name, else the file's).
  static void TrierCopiesRecentesDAbord(QStringList& ACopies,
                                        const QDateTime& AMaintenant = QDateTime::currentDateTimeUtc());
  // The generation a copy or base file carries (0: none), and the next one for a new image or copy
  // of ANomFichier: above AActuelle and above every generation kept beside it.
  static uint64_t GenerationFichier(const QString& AChemin);
  static uint64_t ProchaineGeneration(const QString& ANomFichier, uint64_t AActuelle);
  // The highest generation of the program's own copies kept beside ANomFichier (0: none has one).
  static uint64_t PlusHauteGenerationCopies(const QString& ANomFichier);
  // Whether two images hold the same base: equal but for the program's records in the header.
  static bool MemeBase(const QByteArray& AImage1, const QByteArray& AImage2);
  // The date in a generation's name (UTC; invalid when the name holds none).
  static QDateTime DateGeneration(const QString& AGeneration);
  // Whether a generation was kept before an operation that changes many users at once.
  static bool EstCopieAvantOperation(const QString& AGeneration);
  // Whether the file is one of the program's own copies: a regular file (not a link) of the
  // program's user that nobody else may read or write. Another account's file, even named as a
  // copy, is never counted, let go nor read back as one.
  static bool EstCopiePropre(const QString& AChemin);
  // Of the generations of a file (in the order of Generations), those that the rule of the kept
  // copies lets go: it keeps the newest GenerationsGardees; the first copy of the newest burst
  // (copies less than EcartRafaleGenerationsMs apart) and the one before it, the base before the
  // burst; the newest copy made a day or more before the newest one, the base before its last day
  // of changes; the newest copy kept before an operation of many users; and AGardee, the copy just
  // made. A date ahead of AMaintenant, or later than that of a newer copy (a clock set back since),
  // is no date for these rules.
  static QStringList GenerationsEnTrop(const QStringList& AGenerations, const QString& AGardee = {},
                                       const QDateTime& AMaintenant = QDateTime::currentDateTimeUtc());
  // Keeps the file on disk as a new generation before AImage replaces it, unless it holds nothing
  // to keep (a base made from nothing and never changed), AImage holds the same base (the rewrite
  // changes nothing), or the newest generation holds it already; then lets go of the generations
  // the rule does not keep. With ACopieImage (a compaction: AImage holds the same base as the file
  // and its journal) the copy is AImage itself, its generation with it; otherwise the copy is the
  // former file given the generation AGenerationCopie (0: the next one, ProchaineGeneration), or
  // as it is when its header has no room for one (a file of an earlier version). True when a copy
  // was made; AEchec (when given) gets why a copy that was due could not be made (empty otherwise).
  static bool GarderGeneration(const QString& ANomFichier, const QByteArray& AImage, QString* AEchec = nullptr,
                               bool ACopieImage = false, uint64_t AGenerationCopie = 0);
  // Keeps AImage (the whole image of the base as it stands) as the copy before AOperation, under a
  // dated name nothing has yet, synced, with the next generation (given in AGeneration when asked);
  // then lets go of the generations the rule does not keep. True when it was kept (its name in
  // ANom); false with the reason in AEchec.
  static bool GarderCopieOperation(const QString& ANomFichier, const QByteArray& AImage,
                                   TypeOperationMassive AOperation, QString* ANom, QString* AEchec,
                                   uint64_t* AGeneration = nullptr);
  // Keeps AImage as a plain generation (dated name, synced, owner only) carrying AGeneration as it
  // is; the copy's name in ANom. False with the reason in AEchec.
  static bool GarderCopieImage(const QString& ANomFichier, const QByteArray& AImage, QString* ANom, QString* AEchec);

  // The mark beside a base file that tells a base was written there: its name; whether anything
  // stands there (one that is not as the program writes it counts too: a mark only ever stops a
  // start); and writing it (owner only, synced with its folder; nothing when the program's own, a
  // regular file of its user that nobody else may write, is there). False with the reason in
  // AEchec when it could not be written (something that is not the program's holds its name:
  // left alone).
  static QString NomMarqueBase(const QString& ANomFichier);
  static bool MarqueBasePresente(const QString& ANomFichier);
  static bool EcrireMarqueBase(const QString& ANomFichier, QString* AEchec = nullptr);

  // The next whole rewrite holds the same base as the file and its journal (a compaction): its
  // copy is the new image. Cleared by that rewrite.
  void SetProchaineCopieDeLImage(bool AValeur) { FCopieDeLImage = AValeur; }

 protected:
  ~TNetFichierParametresUtilisateurs() override = default;
  // Keeps the former file as a generation; a copy that cannot be made is journalled, once until a
  // copy is made again.
  void AvantInstallationImage(const QByteArray& AImage) override;
  // An image that takes the file's place and changes its base gets the generation after the one
  // its former file's copy gets; one that changes nothing keeps the file's, unless a kept copy is
  // above it (a base put back by hand from an older state: the image then gets the next
  // generation and is kept as a copy). Another destination gets the file's.
  uint64_t GenerationNouvelleImage(const QByteArray& AImage, bool AVersFichier) override;

 private:
  bool FEchecGenerationDit = false;
  bool FCopieDeLImage = false;
  // The generation the copy of the former file takes at the rewrite in progress (0: none to give).
  uint64_t FGenerationCopieAncien = 0;
  // The rewrite in progress gives a base put back from an older state the newest generation: its
  // image is kept as a copy.
  bool FCopieBaseRemise = false;
  // A whole image of the base was put in place by this file object (the base as memory holds it).
  bool FImageInstallee = false;
};

class TInstanciateurBaseUTI : public TCustomInstanciateurBase {
 public:
  // APublierServices: the base's invocable services are published; AOptionSousClasse is kept for
  // the subclasses.
  TInstanciateurBaseUTI(bool APublierServices, bool AOptionSousClasse);

  TFichierNetBase* CreerFichierNetBase(INetBaseFichier* ANetBase) override;
  TRef<IListeNetFormatterClass> CreerListeNetFormatterClass() override;
  TRef<IInterlocuteur> GetCiblePublication(INetBaseFichier*) override { return nullptr; }
  // The subclasses make the base objects.
  TypeCoupleBaseXiNetBase CreerBase(int32_t ANumero) override = 0;

  bool OptionSousClasse() const { return FOptionSousClasse; }

 protected:
  ~TInstanciateurBaseUTI() override = default;

 private:
  bool FOptionSousClasse;
};
