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
//   nothing, nor when the newest copy holds the same bytes); the copies kept follow the rule of
//   GenerationsEnTrop, which always reaches back before the newest burst of rewrites and before the
//   last day of changes. A base made from nothing and not changed since is not kept, so that its
//   rewrites never push out the copies of a base that held something (a "<name>.profils.bak" of an
//   earlier version is left as it is). The first rewrite over a file of an older version also keeps
//   it: as "<name>.profils.ancien.bak" the first time, under a dated name
//   "<name>.profils.ancien.<date>.bak" for each later older file put in place; the rewrite itself
//   is the base file's atomic replacement.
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

ORB_CHAINE_RESSOURCE(SGenerationImpossible_S, "NetFormattersBaseUtilisateurs", "SGenerationImpossible",
                     "Copie de la base utilisateurs %s avant sa réécriture impossible : aucune copie n'a été gardée de cet état");
ORB_CHAINE_RESSOURCE(SFichierIllisible, "NetFormattersBaseUtilisateurs", "SFichierIllisible",
                     "le fichier ne peut pas être lu");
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
// The generations of the file: "<name>" DebutNomGeneration "<date>" ExtensionCopiePrecedente.
inline constexpr char DebutNomGeneration[] = ".copie-";
inline constexpr int GenerationsGardees = 5;
// Generations made less than this apart belong to one burst (the compactions of an import).
inline constexpr int64_t EcartRafaleGenerationsMs = 10 * 60 * 1000;
// A day: the rule keeps the base as it was before its last day of changes.
inline constexpr int64_t EcartJourGenerationsMs = 24 * 3600 * 1000;
// The product name checked when the base gives none.
inline constexpr char NomProduitBaseUtilisateurs[] = "ORBALIS";

class TNetFormatterBaseUtilisateurs;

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

  // The names of the two copies of a file name.
  static QString NomCopiePrecedente(const QString& ANomFichier);
  static QString NomCopieAncienneVersion(const QString& ANomFichier);
  // The dated name of the original of a later older-version file ("<name>.ancien.<date>.bak").
  static QString NomCopieAncienneVersionDatee(const QString& ANomFichier, const QString& ADate);
  // The name of a generation of the file, and the generations beside it, the newest first (a name
  // without a generation's date is none).
  static QString NomGeneration(const QString& ANomFichier, const QString& ADate);
  static QStringList Generations(const QString& ANomFichier);
  // The date in a generation's name (UTC; invalid when the name holds none).
  static QDateTime DateGeneration(const QString& AGeneration);
  // Of the generations of a file (the newest first), those that the rule of the kept copies lets
  // go: it keeps the newest GenerationsGardees; the first copy of the newest burst (copies less
  // than EcartRafaleGenerationsMs apart) and the one before it, the base before the burst; and the
  // newest copy made a day or more before the newest one, the base before its last day of changes.
  static QStringList GenerationsEnTrop(const QStringList& AGenerations);
  // Keeps the file on disk as a new generation before AImage replaces it, unless it holds nothing
  // to keep (a base made from nothing and never changed), AImage holds the same bytes (the rewrite
  // changes nothing), or the newest generation holds it already; then lets go of the generations
  // the rule does not keep. True when a copy was made; AEchec (when given) gets why a copy that
  // was due could not be made (empty otherwise).
  static bool GarderGeneration(const QString& ANomFichier, const QByteArray& AImage, QString* AEchec = nullptr);

 protected:
  ~TNetFichierParametresUtilisateurs() override = default;
  // Keeps the former file as a generation; a copy that cannot be made is journalled, once until a
  // copy is made again.
  void AvantInstallationImage(const QByteArray& AImage) override;

 private:
  bool FEchecGenerationDit = false;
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
