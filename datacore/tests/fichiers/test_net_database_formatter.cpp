/*
 * Tests the base-file formatter against golden files read from "vecteurs_fichier_base.py". Such a
 * file holds a file header, a base header that stores the section count, a parameters section, one
 * section per data object and a trailing commands section. TBaseFormatEssai plays both the base
 * file and the base, and as serialisation context it resolves data objects by name. TFormatEssai
 * binds a formatter to its own QBuffer, and LireTout reads a file the way a base file does:
 * header, then data sections, then commands. The tests cover writing, reading, damaged files, the
 * section skeleton and its copy, and the low-level reads that must match TBinaryFormatter.
 */
#include "aide_formatteur.h"
#include "commandes.h"
#include "dictionnaire_extensions.h"
#include "journaux_essai.h"
#include "donnee_reseau.h"
#include "meta_info.h"
#include "net_database_formatter.h"

#include <QBuffer>
#include <QMap>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

const QString Identifiant = QStringLiteral("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");

// Looks up a named golden vector. An empty result fails the test with the name, and the empty
// array is still returned, so the caller's comparison fails too.
QByteArray Vecteur(const char* ANom) {
  const QByteArray octets = VecteursDe(QStringLiteral("vecteurs_fichier_base.py")).value(QString::fromUtf8(ANom));
  EXPECT_FALSE(octets.isEmpty()) << ANom;
  return octets;
}

// A data object whose content is a text and a number; it can be made to fail.
class TDonneeFormatEssai : public TCustomNetDonnee {
  ORB_CLASSE(TDonneeFormatEssai)
 public:
  explicit TDonneeFormatEssai(bool ALibererAZero = false) : TCustomNetDonnee(ALibererAZero) {}
  // Writes the text, then the number. EchecEcriture throws between the two, so a failed section
  // holds a partial payload that the formatter must still size correctly.
  void Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation) override {
    AFormatter->WriteString(Valeur);
    if (EchecEcriture) throw EExceptionSerializationNetDonnee(TRef<IResultat>(CreerErreur(QStringLiteral("écriture"))));
    AFormatter->WriteInteger(Nombre);
  }
  // EchecLecture throws only after both values are read, so the object keeps what it read:
  // SauteUneDonneeInconnueEtCelleQuiEchoue expects Nombre to be -1 afterwards.
  void Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation) override {
    AFormatter->ReadString(Valeur);
    AFormatter->ReadInteger(Nombre);
    if (EchecLecture) throw EExceptionDeserializationNetDonnee(TRef<IResultat>(CreerErreur(QStringLiteral("lecture"))));
  }
  QString Valeur;
  int32_t Nombre = 0;
  bool EchecEcriture = false;
  bool EchecLecture = false;
};
ORB_DEFINIR_CLASSE(TDonneeFormatEssai, TCustomNetDonnee, &ConstruireObjet<TDonneeFormatEssai>)

class TModificationFormatEssai : public TCommandeModification {
  ORB_CLASSE(TModificationFormatEssai)
 public:
  using TCommandeModification::TCommandeModification;
  // Commands are written under this alias meta-info. Reading them back yields
  // TModificationFormatEssai once SetUpTestSuite has declared the class.
  static TRef<IMetaInfo> MetaInfoAlias() {
    return TSingletonMetaInfo::GetMetaInfo(TGUID::Depuis("{B4193B4C-1A8C-41B0-B8BB-19010B7E5B49}"), QStringLiteral("MX"));
  }
  TRef<IMetaInfo> GetMetaInfoAlias() const override { return MetaInfoAlias(); }
};
ORB_DEFINIR_COMMANDE_MODIFICATION(TModificationFormatEssai, TCommandeModification)

class TClasse341 : public TClasseNetDatabaseFormatterDe<> {
 public:
  // Classe341 writes signature 341 and file kind 5; VersionEtGenreDuFichier reads kind 5 back from
  // deux_donnees.
  uint16_t Signature() const override { return 341; }
  uint8_t GenreFichier() const override { return 5; }
};
class TClasse0 : public TClasseNetDatabaseFormatterDe<> {
 public:
  // Overrides only the kind and keeps the inherited signature; AccepteFichier takes signature 0
  // with no extension for it.
  uint8_t GenreFichier() const override { return 2; }
};
const TClasse341 Classe341;
const TClasse0 Classe0;

// The base file and its base in one object; the serialisation context finds its data objects.
class TBaseFormatEssai : public TObjetInterfacable,
                         public IFichierNetBaseFormatter,
                         public INetBaseFormatter,
                         public IContexteSerialisation {
  ORB_INTERFACES(TObjetInterfacable, IFichierNetBaseFormatter, INetBaseFormatter, IContexteSerialisation)
 public:
  TBaseFormatEssai() : TObjetInterfacable(false) {}
  QString GetNomFichier() override { return QStringLiteral("base.profils"); }
  INetBaseFormatter* GetNetBaseFormatter() override { return this; }
  void LireParametres(IFormatter*, TRef<IErreur>&) override {}
  void EcrireParametres(IFormatter*, TRef<IErreur>&) override {}
  void GetVersionApplication(TypeVersion& AVersion) override { AVersion = VersionProgramme; }
  // Only calls with AOuverture set update VersionOuverture, which the reading tests inspect.
  void SetVersion(const TypeVersion& AVersion, bool AOuverture) override {
    Version = AVersion;
    if (AOuverture) VersionOuverture = AVersion;
  }
  int32_t NombreNetDonnees() override { return int32_t(Donnees.size()); }
  QString GetNomEnteteBase() override { return IdentifiantEcrit; }
  void SetIdentifiantBase(const QString& AIdentifiant) override { IdentifiantLu = AIdentifiant; }
  uint32_t GetOptions() override { return Options; }
  // Counts the calls: one full read empties the base exactly once (RelitLaBaseEtSesCommandes).
  void ViderDonnees() override { ++Vidages; }
  // Linear search by name. A name the base does not hold gives null, which the formatter reports
  // as an unknown section and skips.
  TCustomNetDonnee* GetNetDonneeParNom(const QString& ANom) override {
    for (TDonneeFormatEssai* d : Donnees)
      if (d->GetNom() == ANom) return d;
    return nullptr;
  }
  // The context resolves names to data objects, so a command read from the file finds the object
  // it targets.
  TObject* GetObjet(const QString& ANom) override { return GetNetDonneeParNom(ANom); }
  void SetObjet(const QString&, TObject*) override {}
  TRef<IInterface> GetInterface(const QString&) override { return nullptr; }
  void SetInterface(const QString&, IInterface*) override {}

  // The data objects, named, in file order (owned).
  void Ajouter(const QString& ANom, const QString& AValeur, int32_t ANombre) {
    auto* d = Creer<TDonneeFormatEssai>();
    d->SetNom(ANom);
    d->Valeur = AValeur;
    d->Nombre = ANombre;
    Donnees.push_back(d);
  }

  std::vector<TDonneeFormatEssai*> Donnees;
  TypeVersion VersionProgramme = TypeVersion({3, 0, 2, 0}, QStringLiteral("ORBALIS"));
  TypeVersion Version;
  TypeVersion VersionOuverture;
  // What the header is written with, kept apart from what reading sets, so a test can see the read
  // overwrite IdentifiantLu.
  QString IdentifiantEcrit = Identifiant;
  QString IdentifiantLu;
  uint32_t Options = 0;
  int Vidages = 0;

 protected:
  ~TBaseFormatEssai() override {
    for (TDonneeFormatEssai* d : Donnees) d->Liberer();
  }
};

// A base-file formatter over its own buffer.
class TFormatEssai {
 public:
  TFormatEssai(TBaseFormatEssai* ABase, const QByteArray& AOctets = QByteArray(),
               const TClasseNetDatabaseFormatter* AClasse = &Classe341,
               QIODevice::OpenMode AMode = QIODevice::ReadWrite) {
    // The buffer is filled and opened before the formatter is built on it. A read-only mode makes
    // every write fail (UnEchecDEcritureEstUneErreurDeFichier).
    FTampon.setData(AOctets);
    FTampon.open(AMode);
    // A null base gives a formatter with no file and no context, which is enough for skeletons and
    // copies that work on raw sections.
    IInterface* fichier = ABase ? static_cast<IFichierNetBaseFormatter*>(ABase) : nullptr;
    F = Creer<TNetDatabaseFormatter>(AClasse, TEncoding::UTF8, &FTampon, fichier);
    if (ABase) F->SetContexte(ABase);
  }
  // Runs before the QBuffer member is destroyed, so the formatter never outlives its stream.
  ~TFormatEssai() { F->Liberer(); }
  TFormatEssai(const TFormatEssai&) = delete;
  TFormatEssai& operator=(const TFormatEssai&) = delete;

  QByteArray Octets() const { return FTampon.data(); }

  QBuffer FTampon;
  TNetDatabaseFormatter* F;
};

// What a base file does with a file: the header, the data sections, the commands. Answers the
// out errors' messages; the commands read are freed.
QStringList LireTout(TNetDatabaseFormatter* AFormatter, std::vector<TCustomNetDonnee*>* ADonnees = nullptr,
                     QStringList* ACommandes = nullptr) {
  // The same error out-parameter is reused for every call. Each call sets or clears it, as the
  // tests' sequences of one error then none show, so every error set is collected once.
  QStringList erreurs;
  TRef<IErreur> erreur;
  AFormatter->LireEnteteFichier(erreur);
  if (erreur) erreurs << erreur->GetMessage();
  while (AFormatter->EstNetDonneeSuivante()) {
    TCustomNetDonnee* donnee = nullptr;
    AFormatter->LireNetDonnee(donnee, erreur);
    if (erreur) erreurs << erreur->GetMessage();
    // A section that the base does not know pushes null, which keeps positions aligned with the
    // file order.
    if (ADonnees) ADonnees->push_back(donnee);
  }
  while (AFormatter->EstCommandeSuivante()) {
    TCommandeModification* commande = nullptr;
    AFormatter->LireCommande(commande, erreur);
    if (erreur) erreurs << erreur->GetMessage();
    if (ACommandes && commande)
      *ACommandes << QString::fromUtf8(commande->ClassType()->Nom) + u':' + commande->GetDonnee()->GetNom();
    if (commande) LibererInstance(commande);
  }
  return erreurs;
}

void Poser32(QByteArray& AOctets, int APosition, int32_t AValeur) {
  // Overwrites four bytes at a fixed offset in little-endian order, the order in which the
  // formatter's integers are read in ValeursLuesCommeLeFormatteurBinaire.
  qToLittleEndian<int32_t>(AValeur, AOctets.data() + APosition);
}

class NetDatabaseFormatter : public ::testing::Test {
 protected:
  // Declaring the command's meta-info once for the suite lets the formatter map the alias stored
  // in files back to the class.
  static void SetUpTestSuite() { DeclarerMetaInfoClasse<TModificationFormatEssai>(); }
  void SetUp() override { FBase = Creer<TBaseFormatEssai>(); }
  void TearDown() override { FBase->Liberer(); }
  // The base of the golden files: "Utilisateurs" ("Rémi", 7) and "Groupes" ("", -1).
  void DeuxDonnees() {
    FBase->Ajouter(QStringLiteral("Utilisateurs"), QStringLiteral("Rémi"), 7);
    FBase->Ajouter(QStringLiteral("Groupes"), QString(), -1);
  }
  void EcrireBase(TNetDatabaseFormatter* AFormatter) {
    TRef<IErreur> erreur;
    AFormatter->EcrireEnteteFichier(erreur);
    // An ASSERT in this void helper returns only from the helper; the test goes on and fails on
    // its byte comparison.
    ASSERT_FALSE(erreur);
    for (TDonneeFormatEssai* d : FBase->Donnees) {
      AFormatter->EcrireNetDonnee(d, erreur);
      ASSERT_FALSE(erreur);
    }
  }
  void EcrireCommande(TNetDatabaseFormatter* AFormatter, int ADonnee) {
    // The command targets the ADonnee-th data object and is freed right after it is written.
    auto* commande = Creer<TModificationFormatEssai>(FBase->Donnees[std::size_t(ADonnee)]);
    TRef<IErreur> erreur;
    AFormatter->EcrireCommande(commande, erreur);
    commande->Liberer();
    EXPECT_FALSE(erreur);
  }

  TBaseFormatEssai* FBase = nullptr;
};

// --- Writing ---------------------------------------------------------------------------------

TEST_F(NetDatabaseFormatter, EcritLesFichiersDeReference) {
  {
    TFormatEssai f(FBase);
    EcrireBase(f.F);
    EXPECT_EQ(f.Octets().toHex(), Vecteur("vide_341").toHex());
    // An empty base's file is 333 bytes: the 320 bytes before the parameters section plus its 13
    // bytes, which is where the first data section starts in SqueletteEtCopieDeSections.
    EXPECT_EQ(f.Octets().size(), 333);
  }
  {
    // A three-part version, an accented application name and an empty identifier, written by
    // Classe0.
    FBase->VersionProgramme = TypeVersion({1, 2, 3}, QStringLiteral("Contrôleur Ob"));
    FBase->IdentifiantEcrit.clear();
    TFormatEssai f(FBase, QByteArray(), &Classe0);
    EcrireBase(f.F);
    EXPECT_EQ(f.Octets().toHex(), Vecteur("vide_0").toHex());
  }
  {
    // A 300-character application name and a 50-character identifier (two braces plus 48
    // characters).
    FBase->VersionProgramme = TypeVersion({3, 0, 2, 0}, QString(300, u'A'));
    FBase->IdentifiantEcrit = u'{' + QString(48, u'B') + u'}';
    TFormatEssai f(FBase);
    EcrireBase(f.F);
    EXPECT_EQ(f.Octets().toHex(), Vecteur("noms_longs").toHex());
  }
  FBase->VersionProgramme = TypeVersion({3, 0, 2, 0}, QStringLiteral("ORBALIS"));
  FBase->IdentifiantEcrit = Identifiant;
  DeuxDonnees();
  TFormatEssai f(FBase);
  EcrireBase(f.F);
  EXPECT_EQ(f.Octets().toHex(), Vecteur("deux_donnees").toHex());
  // The count written in the base header matches the two sections written.
  EXPECT_TRUE(f.F->NombreNetDonneesCoherent());
  // Commands go to the end, wherever the stream stood, under their alias.
  f.FTampon.seek(10);
  // The Groupes command comes first, then the Utilisateurs command, the order that
  // RelitLaBaseEtSesCommandes reads back.
  EcrireCommande(f.F, 1);
  EcrireCommande(f.F, 0);
  EXPECT_EQ(f.Octets().toHex(), Vecteur("deux_donnees_commandes").toHex());
}

TEST_F(NetDatabaseFormatter, UneDonneeQuiEchoueLaisseUnFluxLisible) {
  DeuxDonnees();
  FBase->Donnees[0]->EchecEcriture = true;
  TFormatEssai f(FBase);
  TRef<IErreur> erreur;
  f.F->EcrireEnteteFichier(erreur);
  f.F->EcrireNetDonnee(FBase->Donnees[0], erreur);
  ASSERT_TRUE(erreur);
  EXPECT_EQ(erreur->GetMessage(), QStringLiteral("écriture"));
  f.F->EcrireNetDonnee(FBase->Donnees[1], erreur);
  EXPECT_FALSE(erreur);
  // The failed section keeps a true size: the skeleton still finds both sections.
  TFormatEssai lecteur(nullptr, f.Octets());
  auto squelette = lecteur.F->ConstruireSquelette(nullptr);
  // Three elements: parameters and both data sections. Element(2) is the one after the failed
  // section, reachable only if that section's size is right.
  ASSERT_EQ(squelette->NombreElements(), 3);
  EXPECT_EQ(squelette->Element(2)->FNom, QStringLiteral("Groupes"));
}

TEST_F(NetDatabaseFormatter, UnEchecDEcritureEstUneErreurDeFichier) {
  DeuxDonnees();
  TFormatEssai f(FBase, QByteArray(), &Classe341, QIODevice::ReadOnly);
  TRef<IErreur> erreur;
  // Header and data writes raise a file-write exception, while a command write raises the
  // command-specific one.
  EXPECT_THROW(f.F->EcrireEnteteFichier(erreur), EExceptionEcritureFichier);
  EXPECT_THROW(f.F->EcrireNetDonnee(FBase->Donnees[0], erreur), EExceptionEcritureFichier);
  auto* commande = Creer<TModificationFormatEssai>(FBase->Donnees[0]);
  EXPECT_THROW(f.F->EcrireCommande(commande, erreur), EExceptionEcritureCommande);
  commande->Liberer();
}

// --- Reading ---------------------------------------------------------------------------------

TEST_F(NetDatabaseFormatter, RelitLaBaseEtSesCommandes) {
  DeuxDonnees();
  // Values are overwritten with "?" so the checks below prove they came from the file.
  for (TDonneeFormatEssai* d : FBase->Donnees) d->Valeur = QStringLiteral("?");
  FBase->Options = 0x800;
  TFormatEssai f(FBase, Vecteur("deux_donnees_commandes"));
  std::vector<TCustomNetDonnee*> donnees;
  QStringList commandes;
  EXPECT_TRUE(LireTout(f.F, &donnees, &commandes).isEmpty());
  EXPECT_EQ(FBase->IdentifiantLu, Identifiant);
  EXPECT_EQ(FBase->VersionOuverture.EnChaine(), QStringLiteral("3.0.2.0"));
  EXPECT_EQ(FBase->VersionOuverture.NomApplication, QStringLiteral("ORBALIS"));
  EXPECT_EQ(FBase->Vidages, 1);
  EXPECT_EQ(FBase->Donnees[0]->Valeur, QStringLiteral("Rémi"));
  EXPECT_EQ(FBase->Donnees[0]->Nombre, 7);
  EXPECT_EQ(FBase->Donnees[1]->Nombre, -1);
  // Each section resolves by name to the base's own object, in file order.
  EXPECT_EQ(donnees, (std::vector<TCustomNetDonnee*>{FBase->Donnees[0], FBase->Donnees[1]}));
  EXPECT_EQ(commandes, (QStringList{QStringLiteral("TModificationFormatEssai:Groupes"),
                                    QStringLiteral("TModificationFormatEssai:Utilisateurs")}));
  EXPECT_EQ(f.F->NombreNetDonneesLues(), 2);
}

TEST_F(NetDatabaseFormatter, LitUnFichierDeSousVersionZero) {
  DeuxDonnees();
  const QByteArray octets = Vecteur("sous_version_0");
  TFormatEssai f(FBase, octets);
  // Preset so that the check below proves reading a sub-version 0 file clears the identifier.
  FBase->IdentifiantLu = QStringLiteral("x");
  EXPECT_TRUE(LireTout(f.F).isEmpty());
  EXPECT_TRUE(FBase->IdentifiantLu.isEmpty());
  EXPECT_EQ(FBase->Donnees[0]->Valeur, QStringLiteral("ancien"));
  EXPECT_EQ(FBase->VersionOuverture.EnChaine(), QStringLiteral("2.5.0.0"));
  // Its parameters start at 280, at 320 in a current file; a copy keeps the short header.
  TFormatEssai lecteur(nullptr, octets);
  auto squelette = lecteur.F->ConstruireSquelette(nullptr);
  EXPECT_EQ(squelette->Element(0)->FDebut, 280);
  TFormatEssai destination(nullptr);
  // Kinds 0 and no exclusions copy every element, and the copy keeps the shorter layout byte for
  // byte.
  lecteur.F->CopierElementsSquelette(squelette.get(), destination.F, 0, {});
  EXPECT_EQ(destination.Octets().toHex(), octets.toHex());
  TFormatEssai courant(nullptr, Vecteur("deux_donnees"));
  EXPECT_EQ(courant.F->ConstruireSquelette(nullptr)->Element(0)->FDebut, 320);
}

TEST_F(NetDatabaseFormatter, SauteUneDonneeInconnueEtCelleQuiEchoue) {
  // Only "Groupes" is known. The file's "Utilisateurs" section is skipped with the first message,
  // and Groupes then fails after reading, giving "lecture".
  FBase->Ajouter(QStringLiteral("Groupes"), QStringLiteral("?"), 0);
  FBase->Donnees[0]->EchecLecture = true;
  TFormatEssai f(FBase, Vecteur("deux_donnees"));
  std::vector<TCustomNetDonnee*> donnees;
  const QStringList erreurs = LireTout(f.F, &donnees);
  EXPECT_EQ(erreurs, (QStringList{QStringLiteral("La netdonnee Utilisateurs est écrite dans le fichier mais n'est "
                                                 "plus connue (peut-être normal)"),
                                  QStringLiteral("lecture")}));
  EXPECT_EQ(donnees, (std::vector<TCustomNetDonnee*>{nullptr, FBase->Donnees[0]}));
  // -1 is the value stored in the file for Groupes, kept despite the failure.
  EXPECT_EQ(FBase->Donnees[0]->Nombre, -1);
}

TEST_F(NetDatabaseFormatter, AutreChoseQuUneCommandeTermineLaLecture) {
  DeuxDonnees();
  // Bytes other than zeros after the last section are counted in the journal's warning.
  TJournauxLignes* journaux = Creer<TJournauxLignes>();
  // Registers the line journal as the process-wide events journal. TRetrait's destructor removes
  // it even when an assertion leaves the test early.
  TSingletonDictionnaireExtensions::AjouterExtension(IJournauxEvenements::IID, TRef<IJournauxEvenements>(journaux));
  struct TRetrait {
    ~TRetrait() { TSingletonDictionnaireExtensions::SupprimerExtension(IJournauxEvenements::IID); }
  } retrait;
  const struct {
    QByteArray Suite;
    int NonNuls;
  } cas[] = {{QByteArray("XYZ n'importe quoi"), 18}, {QByteArray(7, '\0'), 0}, {QByteArray("\x03\0\0\0CMX", 7), 4},
             {QByteArray("\0\x05\0", 3), 1}};
  for (const auto& c : cas) {
    journaux->Lignes.clear();
    TFormatEssai f(FBase, Vecteur("deux_donnees") + c.Suite);
    EXPECT_TRUE(LireTout(f.F).isEmpty());
    // Reading stops at 449, the end of the last data section in deux_donnees, whatever follows.
    EXPECT_EQ(f.FTampon.pos(), 449);
    const QString nom = QStringLiteral("base.profils");
    QStringList attendues;
    // A single byte takes the singular message, more than one take the plural, and zeros alone
    // produce no line.
    if (c.NonNuls == 1)
      attendues << QStringLiteral("1 octet non nul après la dernière commande du fichier %1 a été ignoré").arg(nom);
    else if (c.NonNuls > 1)
      attendues << QStringLiteral("%1 octets non nuls après la dernière commande du fichier %2 ont été ignorés")
                       .arg(c.NonNuls)
                       .arg(nom);
    EXPECT_EQ(journaux->Lignes, attendues);
  }
}

// Damaged files: each is refused with its section's message, before anything is allocated or
// skipped on a count read from the file.
TEST_F(NetDatabaseFormatter, RefuseLesFichiersAbimes) {
  DeuxDonnees();
  const QString entete = QStringLiteral("LireEnteteFichier base.profils : Erreur chargement");
  const QString nombre = QStringLiteral("Nombre de tables lues inférieur au nombre de tables écrites");
  const QString taille = QStringLiteral("Différence de taille écrite et lue de la netdonnee Utilisateurs");
  const QString commande = QStringLiteral("LireCommande base.profils : Erreur chargement");
  struct Cas {
    const char* Nom;
    std::function<void(QByteArray&)> Abimer;
    QString Message;
  };
  // Offsets are into deux_donnees_commandes: 276 holds the section count (2), PARAMETRES starts at
  // 320, Utilisateurs at 333 and COMMANDES at 449. Offsets 329, 379 and 456 hold the sizes that
  // the case names cite.
  const std::vector<Cas> cas = {
      {"entete court", [](QByteArray& o) { o.truncate(100); }, entete},
      {"entete de base court", [](QByteArray& o) { o.truncate(300); }, entete},
      {"pas de PARAM", [](QByteArray& o) { o[324] = 'X'; }, entete},
      {"taille PARAM negative", [](QByteArray& o) { Poser32(o, 329, -1); }, entete},
      {"taille PARAM trop grande", [](QByteArray& o) { Poser32(o, 329, 1000); }, entete},
      {"taille PARAM differente", [](QByteArray& o) { Poser32(o, 329, 4); }, entete},
      {"une section de moins", [](QByteArray& o) { Poser32(o, 276, 3); }, nombre},
      {"une section de plus", [](QByteArray& o) { Poser32(o, 276, 1); }, nombre},
      {"compte negatif", [](QByteArray& o) { Poser32(o, 276, -5); }, nombre},
      {"taille DATA negative", [](QByteArray& o) { Poser32(o, 379, -20); }, taille},
      {"taille DATA au-dela du fichier", [](QByteArray& o) { Poser32(o, 379, 0x7FFFFFFF); }, taille},
      {"taille DATA plus courte", [](QByteArray& o) { Poser32(o, 379, 12); }, taille},
      {"taille DATA plus longue", [](QByteArray& o) { Poser32(o, 379, 14); }, taille},
      {"taille CMD negative", [](QByteArray& o) { Poser32(o, 456, -8); }, commande},
      {"taille CMD au-dela du fichier", [](QByteArray& o) { Poser32(o, 456, 1 << 30); }, commande},
      {"taille CMD differente", [](QByteArray& o) { Poser32(o, 456, 16); }, commande},
  };
  // Each case starts from a fresh copy, so only one field is damaged at a time.
  for (const Cas& c : cas) {
    QByteArray octets = Vecteur("deux_donnees_commandes");
    c.Abimer(octets);
    TFormatEssai f(FBase, octets);
    try {
      LireTout(f.F);
      ADD_FAILURE() << c.Nom << ": lu sans erreur";
    } catch (const EExceptionLectureStream& e) {
      EXPECT_EQ(e.Message(), c.Message) << c.Nom;
    }
  }
  // A count of string bytes beyond the file: the formatter's read error, nothing allocated.
  QByteArray octets = Vecteur("deux_donnees");
  // Offset 341 lies inside the Utilisateurs section and holds the length of its string.
  Poser32(octets, 341, 0x7FFFFFF0);
  TFormatEssai f(FBase, octets);
  EXPECT_THROW(LireTout(f.F), EReadError);
}

TEST_F(NetDatabaseFormatter, VersionEtGenreDuFichier) {
  TFormatEssai f(nullptr, Vecteur("deux_donnees"));
  // The stream is moved away from 0. The version still comes back correct and the position is
  // restored to 17 afterwards.
  f.FTampon.seek(17);
  TypeVersion version;
  uint8_t genre = 0;
  EXPECT_EQ(f.F->LireVersionFichier(version, genre), 1);
  EXPECT_EQ(version, TypeVersion({3, 0, 2, 0}));
  EXPECT_EQ(version.NomApplication, QStringLiteral("ORBALIS"));
  EXPECT_EQ(genre, 5);
  EXPECT_EQ(f.FTampon.pos(), 17);
  // 275 bytes is one short of the 276-byte file header that the copy below keeps. The result is -1
  // and the stream is left at its earlier position 0.
  TFormatEssai court(nullptr, Vecteur("deux_donnees").left(275));
  EXPECT_EQ(court.F->LireVersionFichier(version, genre), -1);
  EXPECT_EQ(court.FTampon.pos(), 0);

  // Classe341 accepts signature 341 with the ".profils" extension and refuses signature 0.
  EXPECT_TRUE(Classe341.AccepteFichier(341, QStringLiteral(".profils"), nullptr));
  EXPECT_FALSE(Classe341.AccepteFichier(0, QStringLiteral(".profils"), nullptr));
  EXPECT_TRUE(Classe0.AccepteFichier(0, QString(), nullptr));
  EXPECT_EQ(Classe0.ClasseFormatCommandes(), TFSFichierCommandes::Classe());
}

// --- Skeleton ----------------------------------------------------------------------------------

TEST_F(NetDatabaseFormatter, SqueletteEtCopieDeSections) {
  const QByteArray source = Vecteur("deux_donnees_commandes");
  TFormatEssai f(nullptr, source);
  // Building the skeleton puts the stream back where it stood.
  f.FTampon.seek(33);
  auto squelette = f.F->ConstruireSquelette(nullptr);
  EXPECT_EQ(f.FTampon.pos(), 33);
  ASSERT_EQ(squelette->NombreElements(), 4);
  struct Attendu {
    const char* Nom;
    TypeGenreElementSquelette Genre;
    int64_t Debut, Taille;
  };
  // Each start plus size gives the next start: 320+13=333, 333+63=396, 396+53=449.
  const Attendu attendus[] = {{"PARAMETRES", GES_ParametresBase, 320, 13},
                              {"Utilisateurs", GES_NetDonnee, 333, 63},
                              {"Groupes", GES_NetDonnee, 396, 53},
                              {"COMMANDES", GES_Commandes, 449, 61}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(squelette->Element(i)->FNom, QString::fromUtf8(attendus[i].Nom));
    EXPECT_EQ(squelette->Element(i)->FGenre, attendus[i].Genre);
    EXPECT_EQ(squelette->Element(i)->FDebut, attendus[i].Debut);
    EXPECT_EQ(squelette->Element(i)->FTaille, attendus[i].Taille);
  }
  EXPECT_EQ(squelette->FEnteteNetBase.Identifiant(), Identifiant);

  auto copier = [&](TypeGenresElementSquelette AGenres, const QStringList& AExclus) {
    TFormatEssai destination(nullptr);
    f.F->CopierElementsSquelette(squelette.get(), destination.F, AGenres, AExclus);
    return destination.Octets();
  };
  // Kinds 0 with no exclusion copy every section unchanged.
  EXPECT_EQ(copier(0, {}).toHex(), source.toHex());
  // Without "Utilisateurs": one section fewer in the count and in the file.
  QByteArray attendu = source.left(333) + source.mid(396);
  // The count at offset 276 goes from 2 to 1.
  Poser32(attendu, 276, 1);
  EXPECT_EQ(copier(0, {QStringLiteral("Utilisateurs")}).toHex(), attendu.toHex());
  TFormatEssai relu(nullptr, attendu);
  EXPECT_EQ(relu.F->ConstruireSquelette(nullptr)->NombreElements(), 3);
  // Chosen kinds only.
  EXPECT_EQ(copier(GenreSquelette(GES_NetDonnee), {}).toHex(), source.mid(333, 116).toHex());
  // The first 276 bytes are the file header alone; the base header with its count is dropped.
  EXPECT_EQ(copier(GenreSquelette(GES_EnteteNetFichier) | GenreSquelette(GES_Commandes), {}).toHex(),
            (source.left(276) + source.mid(449)).toHex());
  // A name that is no section of the file is refused before anything is written.
  TFormatEssai destination(nullptr);
  EXPECT_THROW(f.F->CopierElementsSquelette(squelette.get(), destination.F, 0, {QStringLiteral("Absent")}),
               EExceptionEcritureFichier);
  EXPECT_TRUE(destination.Octets().isEmpty());
}

// A cutter sees each section but the commands' and keeps its pieces.
class TDecoupeurEssai : public TObjetInterfacable, public IDecoupeurDonneesBrutes {
  ORB_INTERFACES(TObjetInterfacable, IDecoupeurDonneesBrutes)
 public:
  TDecoupeurEssai() : TObjetInterfacable(true) {}
  // One piece per section: the first four bytes as its print and the whole section as its size, so
  // Element(1) shows size 63.
  uint32_t TailleEmpreinte() override { return 4; }
  std::vector<TypeInfosDonneesBrute> Decouper(const QByteArray& AOctets, TypeGenreElementSquelette) override {
    return {TypeInfosDonneesBrute{0, AOctets.left(4), 0, AOctets.size()}};
  }
};

TEST_F(NetDatabaseFormatter, SqueletteAvecDecoupeur) {
  TFormatEssai f(nullptr, Vecteur("deux_donnees_commandes"));
  TRef<IDecoupeurDonneesBrutes> decoupeur(Creer<TDecoupeurEssai>());
  auto squelette = f.F->ConstruireSquelette(decoupeur.get());
  EXPECT_EQ(squelette->FTailleEmpreinte, 4u);
  EXPECT_EQ(squelette->Element(1)->NombreEmpreintes(), 1);
  EXPECT_EQ(squelette->Element(1)->FInfosDonneesBrute[0].Empreinte, QByteArray("\x04\0\0\0", 4));
  EXPECT_EQ(squelette->Element(1)->FInfosDonneesBrute[0].Taille, 63);
  // The commands section gets no prints.
  EXPECT_EQ(squelette->Element(3)->NombreEmpreintes(), 0);
}

// A base-file formatter of a kind that reads its bytes another way (here, it counts them).
class TNetDatabaseFormatterCompteur : public TNetDatabaseFormatter {
 public:
  using TNetDatabaseFormatter::TNetDatabaseFormatter;
  // Both byte-reading entry points are counted; the test checks that the formatter's direct reads
  // still go through one of them.
  int32_t ReadBytes(void* ABuffer, int32_t ANombre) override {
    ++Appels;
    return TNetDatabaseFormatter::ReadBytes(ABuffer, ANombre);
  }
  int32_t LireBrut(void* ABuffer, int32_t ANombre) override {
    ++Appels;
    return TNetDatabaseFormatter::LireBrut(ABuffer, ANombre);
  }
  int32_t Appels = 0;

 protected:
  ~TNetDatabaseFormatterCompteur() override = default;
};

// The values the base-file formatter reads straight from memory are, result, error and position,
// those of the plain binary formatter, in a lot or not, strict or not; a kind below it that reads
// its bytes another way is still asked for each of them.
TEST_F(NetDatabaseFormatter, ValeursLuesCommeLeFormatteurBinaire) {
  // A 4-byte little-endian byte count, then the UTF-8 bytes. "Prénom" counts 7 bytes because é
  // takes two.
  auto chaine = [](const QByteArray& AUtf8) {
    QByteArray r(4, '\0');
    qToLittleEndian(int32_t(AUtf8.size()), r.data());
    return r + AUtf8;
  };
  auto entier = [](int32_t AValeur) {
    QByteArray r(4, '\0');
    qToLittleEndian(AValeur, r.data());
    return r;
  };
  const QByteArray complet = entier(42) + chaine("Prénom") + QByteArray("\x01\x02\x03", 3) + chaine("") + entier(-1);
  // The cases are the complete input, a cut inside the first integer, and a cut at 9 bytes, 1 byte
  // into the string's 7. Then come a string length of 1000 with 3 bytes behind it, and a negative
  // string length.
  const QByteArray cas[] = {complet,
                            complet.left(2),
                            complet.left(9),
                            entier(42) + entier(1000) + "abc",
                            entier(42) + entier(-7) + QByteArray("\x01\x02\x03", 3) + chaine("x") + entier(5)};
  // The trace of the reads: each result (or "E" for a read error) and the position after it.
  auto lire = [](TBinaryFormatter* AFormatter, bool AStrict, bool ALot) {
    AFormatter->SetModeStrict(AStrict);
    QStringList trace;
    std::optional<TBinaryFormatter::TLot> lot;
    if (ALot) lot.emplace(AFormatter->CommeFormatter());
    const std::function<int32_t()> lectures[] = {
        [&] { int32_t i = 0; const int32_t r = AFormatter->ReadInteger(i); return r < 0 ? r : i; },
        [&] { QString t; const int32_t r = AFormatter->ReadString(t); trace << t; return r; },
        [&] { char o[3] = {}; const int32_t r = AFormatter->ReadBytes(o, 3); return r < 0 ? r : int32_t(o[2]); },
        [&] { QString t = QStringLiteral("avant"); const int32_t r = AFormatter->ReadString(t); trace << t; return r; },
        [&] { uint32_t c = 0; const int32_t r = AFormatter->ReadCardinal(c); return r < 0 ? r : int32_t(c); }};
    for (const auto& lecture : lectures) {
      try {
        trace << QString::number(lecture());
      } catch (const EReadError&) {
        trace << QStringLiteral("E");
      }
      // In a lot, the stream is asked for only once the lot ends (asking it lets the memory go).
      if (!ALot) trace << QString::number(AFormatter->GetStream()->pos());
    }
    // Ends the lot before the final position is asked for.
    lot.reset();
    trace << QString::number(AFormatter->GetStream()->pos());
    return trace.join(u' ');
  };
  for (const QByteArray& octets : cas) {
    for (bool strict : {true, false}) {
      for (bool avecLot : {false, true}) {
        SCOPED_TRACE(octets.toHex().toStdString() + (strict ? " strict" : "") + (avecLot ? " lot" : ""));
        QBuffer tamponBinaire;
        tamponBinaire.setData(octets);
        tamponBinaire.open(QIODevice::ReadOnly);
        // The plain binary formatter gives the reference trace, which the two base-file formatters
        // must reproduce on the same bytes.
        TBinaryFormatter* binaire = Creer<TBinaryFormatter>(TEncoding::UTF8, true, &tamponBinaire, false);
        const QString attendu = lire(binaire, strict, avecLot);
        binaire->Liberer();
        QBuffer tamponBase;
        tamponBase.setData(octets);
        tamponBase.open(QIODevice::ReadOnly);
        TNetDatabaseFormatter* base = Creer<TNetDatabaseFormatter>(&Classe341, TEncoding::UTF8, &tamponBase, nullptr);
        EXPECT_EQ(lire(base, strict, avecLot), attendu);
        base->Liberer();
        QBuffer tamponCompteur;
        tamponCompteur.setData(octets);
        tamponCompteur.open(QIODevice::ReadOnly);
        auto* compteur = Creer<TNetDatabaseFormatterCompteur>(&Classe341, TEncoding::UTF8, &tamponCompteur, nullptr);
        EXPECT_EQ(lire(compteur, strict, avecLot), attendu);
        // Each of the five reads went through the descendant's own byte reads.
        EXPECT_GE(compteur->Appels, 5);
        compteur->Liberer();
      }
    }
  }
}

}  // namespace
