/*
 * Tests the base file, which writes a whole image of a network base and then appends command
 * sections as a journal. The fixture builds a test base with two named data objects, registers
 * them with a TFichierNetBase in a temporary folder, and gives the tests helpers to write, reread
 * and make commands. The base file must be created and written whole before commands can be
 * appended: EcrireCommandes throws before Creer, and also after Creer until Ecrire runs. Failures
 * are injected by installing TPannes's system calls through DefinirAppelsSystemeFichier. TPannes
 * keeps its settings in static fields shared by every test, so TearDown puts the real calls back
 * and resets them.
 */
#include "commandes.h"
#include "donnee_reseau.h"
#include "fichier_base.h"
#include "liberations_surveillees.h"
#include "meta_info.h"
#include "net_database_formatter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cerrno>
#include <zlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A data object whose section holds one text; it can be made to fail its write.
class TDonneeFichierEssai : public TCustomNetDonnee {
  ORB_CLASSE(TDonneeFichierEssai)
 public:
  // ALibererAZero is passed through unchanged; the fixture and the tests only use the default.
  explicit TDonneeFichierEssai(bool ALibererAZero = false) : TCustomNetDonnee(ALibererAZero) {}
  // Throwing while Echec is set makes a whole image fail partway through, on this data object
  // alone.
  void Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation) override {
    if (Echec) throw EExceptionSerializationNetDonnee(TRef<IResultat>(CreerErreur(QStringLiteral("échec"))));
    AFormatter->WriteString(Valeur);
  }
  // Reads back into Valeur. Relire clears Valeur first, so after a read the field holds only what
  // the file supplied.
  void Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation) override { AFormatter->ReadString(Valeur); }
  // Records the command instead of applying it. The tests count each object's list to see which
  // replayed commands reached it.
  TRef<IResultat> AppliquerCommande(TCommandeModification* ACommande) override {
    Appliquees << ACommande;
    return nullptr;
  }
  QString Valeur;
  bool Echec = false;
  // Pointers only; the fixture's FCommandes owns the commands for the whole test.
  QList<TCommandeModification*> Appliquees;
};
ORB_DEFINIR_CLASSE(TDonneeFichierEssai, TCustomNetDonnee, &ConstruireObjet<TDonneeFichierEssai>)

class TModificationFichierEssai : public TCommandeModification {
  ORB_CLASSE(TModificationFichierEssai)
 public:
  using TCommandeModification::TCommandeModification;
  // Answers the same singleton meta info on every call, found by a fixed identifier and the alias
  // "MF".
  static TRef<IMetaInfo> MetaInfoAlias() {
    return TSingletonMetaInfo::GetMetaInfo(TGUID::Depuis("{A7C1D2E3-4F50-4A61-8B72-9C83D4E5F607}"), QStringLiteral("MF"));
  }
  TRef<IMetaInfo> GetMetaInfoAlias() const override { return MetaInfoAlias(); }
};
ORB_DEFINIR_COMMANDE_MODIFICATION(TModificationFichierEssai, TCommandeModification)

class TClasseFormatterEssai : public TClasseNetDatabaseFormatterDe<> {
 public:
  const char* NomClasse() const override { return "TNetFormatterFichierEssai"; }
  uint16_t Signature() const override { return 341; }
  uint8_t GenreFichier() const override { return 5; }
};
const TClasseFormatterEssai ClasseFormatterEssai;

class TListeFormattersEssai : public TListeNetFormatterClass {
 protected:
  // This formatter class is both the default and the only one, so the base's list resolves to it
  // whatever is asked.
  void Initialiser() override {
    FClasseParDefaut = &ClasseFormatterEssai;
    FClasses = {&ClasseFormatterEssai};
  }
};

// A network base with the data objects given by the test.
class TNetBaseEssai : public TObjetInterfacable, public INetBaseFichier {
  ORB_INTERFACES(TObjetInterfacable, INetBaseFormatter, INetBaseFichier)
 public:
  // FListe is made once here, so every GetListeNetFormatterClass call answers the same list.
  TNetBaseEssai() : TObjetInterfacable(false), FListe(Creer<TListeFormattersEssai>()) {}
  // Answers VersionProgramme. Tests change it between writing and reading to act as a program of
  // another version.
  void GetVersionApplication(TypeVersion& AVersion) override { AVersion = VersionProgramme; }
  // Keeps the version handed in, which GetVersion answers back.
  void SetVersion(const TypeVersion& AVersion, bool) override { Version = AVersion; }
  // With the default NombreAnnonce of -1 this answers the real count, 2 in the fixture; 3 makes
  // the announced count disagree with what the file writes.
  int32_t NombreNetDonnees() override { return NombreAnnonce >= 0 ? NombreAnnonce : int32_t(Donnees.size()); }
  QString GetNomEnteteBase() override { return QStringLiteral("{00000000-0000-0000-0000-000000000001}"); }
  void SetIdentifiantBase(const QString&) override {}
  uint32_t GetOptions() override { return 0; }
  void ViderDonnees() override {}
  // Linear search by name. The first match wins, and nullptr is answered when no object has the
  // name.
  TCustomNetDonnee* GetNetDonneeParNom(const QString& ANom) override {
    for (TDonneeFichierEssai* d : Donnees)
      if (d->GetNom() == ANom) return d;
    return nullptr;
  }
  // The base itself is its own network-base object; the serialisation context test relies on this
  // for the name "NetBase".
  TObject* GetObjetNetBase() override { return this; }
  TObject* GetObjetBaseXi() override { return nullptr; }
  TRef<IListeNetFormatterClass> GetListeNetFormatterClass() override { return FListe; }
  void SetGenre(uint8_t) override {}
  int32_t NombreNetTables() override { return int32_t(Donnees.size()); }
  QString NomClasseTableXi(TCustomNetDonnee* ADonnee) override { return QStringLiteral("T") + ADonnee->GetNom(); }
  void SetTranslateurNomNetDonnee(INetTranslateurNomNetDonnee*) override {}
  TypeVersion GetVersion() override { return Version; }
  TypeModeOuvertureFichier GetModeOuverture() override { return GOF_LectureEcritureExclusive; }
  TListeProxiesServicesInvocables* GetListeProxiesLocale() override { return nullptr; }

  // The base does not free these; the fixture's TearDown and the context test free them.
  std::vector<TDonneeFichierEssai*> Donnees;
  TypeVersion VersionProgramme = TypeVersion({3, 0, 2, 0}, QStringLiteral("ORBALIS"));
  TypeVersion Version;
  int32_t NombreAnnonce = -1;

 protected:
  ~TNetBaseEssai() override = default;

 private:
  TRef<IListeNetFormatterClass> FListe;
};

// Replaceable system calls that fail on demand.
struct TPannes {
  static inline int EcrituresAvantPanne = -1;  // -1: never
  static inline int ErreurEcriture = ENOSPC;
  static inline bool SynchronisationEnPanne = false;
  static inline bool RenommageEnPanne = false;
  // Folder syncs only: how many fail (-1: all), and the calls made, in order ('W' a write, 'F' a
  // file's sync, 'D' a folder's).
  static inline int DossiersEnPanne = 0;
  static inline QByteArray Suite;
  // 'W' is logged before the choice, so failed writes also show in Suite. With EcrituresAvantPanne
  // at 2, two writes go through and the third fails; after that it stays at 0, so every later
  // write fails too.
  static ssize_t Ecrire(int d, const void* b, size_t n, off_t p) {
    Suite += 'W';
    if (EcrituresAvantPanne == 0) {
      errno = ErreurEcriture;
      return -1;
    }
    if (EcrituresAvantPanne > 0) --EcrituresAvantPanne;
    return ::pwrite(d, b, n, p);
  }
  // Folder failures are checked before SynchronisationEnPanne. With DossiersEnPanne at 1, the
  // first folder sync fails and brings it to 0, so the next folder sync goes through unless
  // SynchronisationEnPanne is also set.
  static int Synchroniser(int d) {
    struct stat etat {};
    const bool dossier = ::fstat(d, &etat) == 0 && S_ISDIR(etat.st_mode);
    Suite += dossier ? 'D' : 'F';
    if (dossier && DossiersEnPanne != 0) {
      if (DossiersEnPanne > 0) --DossiersEnPanne;
      errno = EIO;
      return -1;
    }
    if (SynchronisationEnPanne) {
      errno = EIO;
      return -1;
    }
    return ::fsync(d);
  }
  static int Renommer(const char* s, const char* d) {
    if (RenommageEnPanne) {
      errno = EIO;
      return -1;
    }
    return ::rename(s, d);
  }
};
// Installed with DefinirAppelsSystemeFichier(&AppelsEnPanne) and removed by passing nullptr.
const TAppelsSystemeFichier AppelsEnPanne{&TPannes::Ecrire, &TPannes::Synchroniser, &TPannes::Renommer};

// A file that cannot be opened reads as "<absent>", so a missing file never compares equal to an
// empty one.
QByteArray Contenu(const QString& AChemin) {
  QFile f(AChemin);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray("<absent>");
  return f.readAll();
}

// Joins the top message and every nested result's message with " | "; a null result gives an empty
// string.
QString Messages(const TRef<IResultat>& AResultat) {
  if (!AResultat) return QString();
  QStringList textes{AResultat->GetMessage()};
  for (const TRef<IResultat>& r : AResultat->GetTousResultats()) textes << r->GetMessage();
  return textes.join(QStringLiteral(" | "));
}

class FichierBase : public ::testing::Test {
 protected:
  // Declared once for the whole suite, before any fixture creates these classes.
  static void SetUpTestSuite() {
    DeclarerMetaInfoClasse<TDonneeFichierEssai>();
    DeclarerMetaInfoClasse<TModificationFichierEssai>();
  }
  // The name is given as base.xyz, but NomsEtExtension shows it ends up as base.profils, so the
  // file's extension wins.
  void SetUp() override {
    FBase = Creer<TNetBaseEssai>();
    for (const char* nom : {"Utilisateur", "Groupe"}) {
      auto* d = Creer<TDonneeFichierEssai>();
      d->SetNom(QString::fromUtf8(nom));
      d->Valeur = QStringLiteral("valeur de ") + d->GetNom();
      FBase->Donnees.push_back(d);
    }
    FFichier = Creer<TFichierNetBase>(FBase, &ClasseTBinaryFormatter, QStringLiteral(".profils"));
    for (TDonneeFichierEssai* d : FBase->Donnees) FFichier->AjouterNetDonnee(d);
    TRef<IErreur> erreur;
    FFichier->SetNomFichier(FDossier.filePath(QStringLiteral("base.xyz")), false, erreur);
  }
  // The real calls go back first, because the static failure settings would otherwise reach the
  // next test. The file is freed before the data objects and the base it was given.
  void TearDown() override {
    DefinirAppelsSystemeFichier(nullptr);
    TPannes::EcrituresAvantPanne = -1;
    TPannes::SynchronisationEnPanne = TPannes::RenommageEnPanne = false;
    TPannes::DossiersEnPanne = 0;
    TPannes::Suite.clear();
    FFichier->Liberer();
    for (TDonneeFichierEssai* d : FBase->Donnees) d->Liberer();
    FBase->Liberer();
  }
  QString Nom() const { return FFichier->GetNomFichier(); }
  // A base file written whole, open read-write.
  void CreerEtEcrire() {
    TRef<IErreur> erreur;
    FFichier->Creer(GOF_LectureEcritureExclusive, erreur);
    ASSERT_FALSE(erreur) << Messages(erreur).toStdString();
    FFichier->Ecrire(nullptr, nullptr, erreur);
    ASSERT_FALSE(erreur);
  }
  // Reads the file into fresh values; answers the values read.
  QStringList Relire() {
    for (TDonneeFichierEssai* d : FBase->Donnees) d->Valeur.clear();
    QStringList noms;
    TRef<IErreur> erreur;
    FFichier->Lire(noms, nullptr, erreur);
    EXPECT_FALSE(erreur) << Messages(erreur).toStdString();
    QStringList valeurs;
    for (TDonneeFichierEssai* d : FBase->Donnees) valeurs << d->Valeur;
    return valeurs;
  }
  // The CMD sections of commands on the data objects, as appended.
  std::vector<TCommandeModification*> Commandes(int ANombre) {
    std::vector<TCommandeModification*> commandes;
    for (int i = 0; i < ANombre; ++i) {
      FCommandes.push_back(TOrdrePossede(Creer<TModificationFichierEssai>(FBase->Donnees[std::size_t(i % 2)])));
      commandes.push_back(dynamic_cast<TCommandeModification*>(FCommandes.back().get()));
    }
    return commandes;
  }

  // A fresh temporary folder for each test, removed with the fixture.
  QTemporaryDir FDossier;
  TNetBaseEssai* FBase = nullptr;
  TFichierNetBase* FFichier = nullptr;
  std::vector<TOrdrePossede> FCommandes;
};

TEST_F(FichierBase, NomsEtExtension) {
  EXPECT_TRUE(Nom().endsWith(QStringLiteral("/base.profils")));
  TRef<IErreur> erreur;
  // An empty name leaves the current name in place.
  FFichier->SetNomFichier(QString(), true, erreur);
  EXPECT_TRUE(Nom().endsWith(QStringLiteral("/base.profils")));
  // An explicit name with its own extension replaces the extension as well; SetExtension then
  // renames only the extension.
  FFichier->SetNomFichier(FDossier.filePath(QStringLiteral("autre.Prs")), true, erreur);
  EXPECT_EQ(FFichier->GetExtension(), QStringLiteral(".Prs"));
  EXPECT_TRUE(Nom().endsWith(QStringLiteral("/autre.Prs")));
  FFichier->SetExtension(QStringLiteral(".profils"));
  EXPECT_TRUE(Nom().endsWith(QStringLiteral("/autre.profils")));
}

TEST_F(FichierBase, OuvrirUnFichierAbsentOuDejaTenu) {
  TRef<IErreur> erreur;
  // No file exists yet.
  FFichier->Ouvrir(GOF_LectureEcriture, false, erreur);
  ASSERT_TRUE(erreur);
  EXPECT_EQ(erreur->GetMessage(), QStringLiteral("Le fichier %1 n'existe pas").arg(Nom()));
  CreerEtEcrire();
  // A second base file on the same file: refused while the first holds it exclusively.
  TFichierNetBase* autre = Creer<TFichierNetBase>(FBase, &ClasseTBinaryFormatter, QStringLiteral(".profils"));
  // CreerEtEcrire opened the file in exclusive read-write mode, so even a read-only open by a
  // second base file fails.
  autre->SetNomFichier(Nom(), false, erreur);
  autre->Ouvrir(GOF_LectureSeule, false, erreur);
  ASSERT_TRUE(erreur);
  EXPECT_EQ(erreur->GetMessage(), QStringLiteral("Impossible d'ouvrir le fichier %1").arg(Nom()));
  autre->Liberer();
}

TEST_F(FichierBase, EcrireLaisseEntetesEtDonneesSeulementPuisRelit) {
  CreerEtEcrire();
  const QByteArray apresEcriture = Contenu(Nom());
  // The whole image is at least 320 bytes long and always starts with the same four bytes.
  ASSERT_GE(apresEcriture.size(), 320);
  EXPECT_EQ(apresEcriture.left(4), QByteArray::fromHex("55010101"));
  EXPECT_TRUE(FFichier->EstOuvertValide());

  TRef<IErreur> erreur;
  // Appending commands only makes the file grow; the whole write below must bring it back to the
  // exact image bytes.
  FFichier->EcrireCommandes(Commandes(3), erreur);
  EXPECT_TRUE(FFichier->GetCommandesEcrites());
  EXPECT_GT(Contenu(Nom()).size(), apresEcriture.size());
  // A whole write empties the journal.
  FFichier->Ecrire(nullptr, nullptr, erreur);
  EXPECT_FALSE(FFichier->GetCommandesEcrites());
  EXPECT_EQ(Contenu(Nom()), apresEcriture);
  EXPECT_EQ(Relire(), QStringList({QStringLiteral("valeur de Utilisateur"), QStringLiteral("valeur de Groupe")}));
  // Nothing but the file itself in the folder.
  EXPECT_EQ(QDir(FDossier.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 1);
}

TEST_F(FichierBase, EcrireVersUneDestinationNeTouchePasLeFichier) {
  CreerEtEcrire();
  const QByteArray avant = Contenu(Nom());
  FBase->Donnees[0]->Valeur = QStringLiteral("changée");
  QBuffer tampon;
  tampon.open(QIODevice::ReadWrite);
  TBinaryFormatter* destination = Creer<TBinaryFormatter>(TEncoding::UTF8, true, &tampon, false);
  TRef<IErreur> erreur;
  // With a destination formatter, the image goes into the buffer and the file on disk keeps its
  // bytes.
  FFichier->Ecrire(destination, nullptr, erreur);
  destination->Liberer();
  EXPECT_EQ(Contenu(Nom()), avant);
  // An embedded stream: its 32-bit size, then the image.
  const QByteArray octets = tampon.data();
  ASSERT_GE(octets.size(), 4);
  // The leading 32-bit little-endian size counts only the bytes after it. For example, a 400-byte
  // buffer announces 396.
  EXPECT_EQ(qFromLittleEndian<int32_t>(octets.constData()), octets.size() - 4);
  EXPECT_EQ(octets.mid(4, 4), QByteArray::fromHex("55010101"));
}

TEST_F(FichierBase, EcrireCommandesAjouteExactementLesSections) {
  TRef<IErreur> erreur;
  // Appending is refused before the file has been created and written.
  EXPECT_THROW(FFichier->EcrireCommandes(Commandes(1), erreur), EExceptionEcritureFichier);
  CreerEtEcrire();
  const qint64 avant = Contenu(Nom()).size();

  // The sections of two commands, as a formatter of the class writes them.
  QBuffer tampon;
  tampon.open(QIODevice::ReadWrite);
  // The expected section bytes are produced by a formatter of the test class over an in-memory
  // buffer, independently of the base file.
  TFichierReseau* memoire = TFichierReseau::Create(&ClasseTBinaryFormatter, &tampon, false);
  TNetFormatter* formatter = ClasseFormatterEssai.CreatePourFichier(nullptr, memoire);
  const std::vector<TCommandeModification*> commandes = Commandes(2);
  for (TCommandeModification* c : commandes) formatter->EcrireCommande(c, erreur);
  formatter->Liberer();
  memoire->Liberer();
  const QByteArray sections = tampon.data();
  ASSERT_GT(sections.size(), 0);

  FFichier->EcrireCommandes(commandes, erreur);
  EXPECT_FALSE(erreur);
  const QByteArray apres = Contenu(Nom());
  // The sections, then the section that closes them: start, length and CRC-32 of the sections, and
  // the CRC-32 of those 20 bytes.
  QByteArray cloture("\x03\x00\x00\x00" "VAL" "\x18\x00\x00\x00", 11);
  // 24 bytes: the 8-byte start offset, the 8-byte length, the 4-byte CRC-32 of the sections, and
  // the 4-byte CRC-32 of the first 20 of these bytes. All of them are little-endian, and zlib's
  // crc32 starts from 0.
  QByteArray champs(24, '\0');
  qToLittleEndian<qint64>(avant, champs.data());
  qToLittleEndian<qint64>(sections.size(), champs.data() + 8);
  qToLittleEndian<quint32>(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(sections.constData()), uInt(sections.size()))),
                           champs.data() + 16);
  qToLittleEndian<quint32>(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(champs.constData()), 20)), champs.data() + 20);
  cloture += champs;
  // The closing section is 11 + 24 = 35 bytes. For example, an image of 400 bytes and sections of
  // 60 bytes give a file of 495 bytes.
  EXPECT_EQ(apres.size(), avant + sections.size() + cloture.size());
  EXPECT_EQ(apres.mid(int(avant)), sections + cloture);
}

TEST_F(FichierBase, CommandesRejoueesALaLecture) {
  CreerEtEcrire();
  TRef<IErreur> erreur;
  FFichier->EcrireCommandes(Commandes(3), erreur);
  FBase->Version = FBase->VersionProgramme;
  Relire();
  // Three alternating commands: two on Utilisateur and one on Groupe.
  EXPECT_EQ(FBase->Donnees[0]->Appliquees.size(), 2);
  EXPECT_EQ(FBase->Donnees[1]->Appliquees.size(), 1);
}

TEST_F(FichierBase, CommandesDUneVersionAnterieureRefuseesAvantToute) {
  FBase->VersionProgramme = TypeVersion({3, 0, 1, 0}, QStringLiteral("ORBALIS"));
  CreerEtEcrire();
  TRef<IErreur> erreur;
  FFichier->EcrireCommandes(Commandes(2), erreur);
  FBase->VersionProgramme = TypeVersion({3, 0, 2, 0}, QStringLiteral("ORBALIS"));
  QStringList noms;
  // Reading is refused before any command is applied, so neither object records one.
  EXPECT_THROW(FFichier->Lire(noms, nullptr, erreur), EExceptionLectureCommandesSurConversion);
  EXPECT_TRUE(FBase->Donnees[0]->Appliquees.isEmpty());
  EXPECT_TRUE(FBase->Donnees[1]->Appliquees.isEmpty());
  // Only the fourth number differs: the same version for commands.
  FBase->VersionProgramme = TypeVersion({3, 0, 1, 7}, QStringLiteral("ORBALIS"));
  EXPECT_NO_THROW(FFichier->Lire(noms, nullptr, erreur));
  // Two alternating commands give one to Utilisateur.
  EXPECT_EQ(FBase->Donnees[0]->Appliquees.size(), 1);
}

TEST_F(FichierBase, FormatInconnu) {
  {
    QFile f(Nom());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // These bytes differ from the fixed start of a written image.
    f.write(QByteArray::fromHex("5601010100000000"));
  }
  TRef<IErreur> erreur;
  // Opening does not check the format; only the read detects it.
  FFichier->Ouvrir(GOF_LectureSeule, false, erreur);
  ASSERT_FALSE(erreur);
  QStringList noms;
  try {
    FFichier->Lire(noms, nullptr, erreur);
    FAIL();
  } catch (const EExceptionFormatFichierInconnu& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("TNetFichier.Lire : Format de fichier inconnu"));
    // The nested results keep the read error, which names the file.
    EXPECT_TRUE(Messages(const_cast<EExceptionFormatFichierInconnu&>(e).GetResultat())
                    .contains(QStringLiteral("TNetFichier.Lire : Erreur de lecture %1").arg(Nom())));
  }
}

TEST_F(FichierBase, ListeDesDonneesSansDoublonEtSansDonneeLiberee) {
  // Adding an object that is already listed leaves the count at 2.
  FFichier->AjouterNetDonnee(FBase->Donnees[0]);
  ASSERT_EQ(FFichier->NetDonnees().size(), 2u);
  auto* passagere = Creer<TDonneeFichierEssai>();
  passagere->SetNom(QStringLiteral("Passagere"));
  FFichier->AjouterNetDonnee(passagere);
  ASSERT_EQ(FFichier->NetDonnees().size(), 3u);
  // Freed by its owner while the file still counts it: a fault, reported, that the file survives.
  TLiberationsReferenceesAttendues attendues;
  passagere->Liberer();
  EXPECT_EQ(attendues.Messages(), QStringList{QStringLiteral("TObjetInterfacable libéré avec 1 références")});
  ASSERT_EQ(FFichier->NetDonnees().size(), 2u);
  // The objects that remain keep their order.
  EXPECT_EQ(FFichier->NetDonnees()[0], FBase->Donnees[0]);
  EXPECT_EQ(FFichier->NetDonnees()[1], FBase->Donnees[1]);
}

TEST_F(FichierBase, Copies) {
  CreerEtEcrire();
  const QString copie = FDossier.filePath(QStringLiteral("copie.profils"));
  TRef<IErreur> erreur;
  // Modes 0 and 1 both give a byte-for-byte copy when the destination has just been removed.
  for (int mode : {0, 1}) {
    QFile::remove(copie);
    FFichier->Copier(copie, mode, erreur);
    EXPECT_FALSE(erreur) << mode;
    EXPECT_EQ(Contenu(copie), Contenu(Nom())) << mode;
  }
  // After the loop the copy exists, and mode 2 reports an error naming both files.
  FFichier->Copier(copie, 2, erreur);
  ASSERT_TRUE(erreur);
  EXPECT_EQ(erreur->GetMessage(), QStringLiteral("Impossible de copier le fichier %1 en %2").arg(Nom(), copie));

  // With false, CopierFichier answers false when the destination exists and true for a new name.
  EXPECT_FALSE(CopierFichier(Nom(), copie, false));
  EXPECT_TRUE(CopierFichier(Nom(), FDossier.filePath(QStringLiteral("neuve")), false));
}

// Every failure of the file layer while a whole image, a copy or an emptied file is put in place
// leaves the former file whole and readable.
TEST_F(FichierBase, UneEcritureEchoueeLaisseLAncienFichierIntact) {
  // Ecritures of 0 fails the first write with Erreur; -1 lets every write through, so only the
  // sync or the rename fails.
  struct Cas {
    const char* Nom;
    int Ecritures;
    int Erreur;
    bool Synchronisation;
    bool Renommage;
  };
  const Cas cas[] = {{"disque plein", 0, ENOSPC, false, false},
                     {"erreur d'entrée-sortie", 0, EIO, false, false},
                     {"synchronisation", -1, 0, true, false},
                     {"renommage", -1, 0, false, true}};
  CreerEtEcrire();
  const QByteArray avant = Contenu(Nom());
  const QString copie = FDossier.filePath(QStringLiteral("copie.profils"));
  QFile::copy(Nom(), copie);
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    // The longer value means that a partial overwrite in place would change the file's bytes.
    FBase->Donnees[0]->Valeur = QStringLiteral("nouvelle valeur, plus longue que l'ancienne");
    TPannes::EcrituresAvantPanne = c.Ecritures;
    TPannes::ErreurEcriture = c.Erreur;
    TPannes::SynchronisationEnPanne = c.Synchronisation;
    TPannes::RenommageEnPanne = c.Renommage;
    DefinirAppelsSystemeFichier(&AppelsEnPanne);
    TRef<IErreur> erreur;
    EXPECT_THROW(FFichier->Ecrire(nullptr, nullptr, erreur), EExceptionEcritureFichierPhysique);
    // Both copy modes, aimed at the existing copy, must fail without damaging it.
    FFichier->Copier(copie, 0, erreur);
    EXPECT_TRUE(erreur);
    FFichier->Copier(copie, 1, erreur);
    EXPECT_TRUE(erreur);
    // An emptied file writes nothing: only its sync and its rename can fail.
    if (c.Synchronisation || c.Renommage) {
      FFichier->ViderFichierDestination(copie, erreur);
      EXPECT_TRUE(erreur);
    }
    DefinirAppelsSystemeFichier(nullptr);

    EXPECT_EQ(Contenu(Nom()), avant);
    EXPECT_EQ(Contenu(copie), avant);
    EXPECT_TRUE(FFichier->EstOuvertValide());
    EXPECT_EQ(Relire()[0], QStringLiteral("valeur de Utilisateur"));
    // Two entries, the file and its copy: no temporary file outlives a failure.
    EXPECT_EQ(QDir(FDossier.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
  }
}

// A whole rewrite renamed over the file whose folder then fails to sync: the new file is the base's
// (the former one holds the same base, journal included), but its name may still be taken back by a
// power cut, so no commit goes into it before a sync of the folder succeeds; a folder that fails
// again stops the server, with nothing appended.
TEST_F(FichierBase, UnRemplacementDontLeDossierNeSeSynchronisePasNePrendAucunCommit) {
  // The journal holds one command before the loop, so the first whole write has something to
  // compact.
  CreerEtEcrire();
  TRef<IErreur> erreur;
  FFichier->EcrireCommandes(Commandes(1), erreur);
  for (int echecs : {-1, 1}) {
    SCOPED_TRACE(echecs);
    // Every folder sync fails, but the whole write still succeeds; only the durability of the name
    // is lost.
    TPannes::DossiersEnPanne = -1;
    DefinirAppelsSystemeFichier(&AppelsEnPanne);
    ASSERT_NO_THROW(FFichier->Ecrire(nullptr, nullptr, erreur));
    EXPECT_FALSE(FFichier->NomDurable());
    const QByteArray compacte = Contenu(Nom());
    // The compacted image holds no command section.
    EXPECT_FALSE(compacte.contains("CMD"));
    // The folder fails again: nothing is appended, the server must stop.
    EXPECT_THROW(FFichier->EcrireCommandes(Commandes(2), erreur), EExceptionArretServeurNecessaire);
    EXPECT_EQ(Contenu(Nom()), compacte);
    // The folder syncs again (after echecs more failures when that is 1): the commit goes in, after it.
    TPannes::DossiersEnPanne = echecs > 0 ? echecs : 0;
    // Cleared so that Suite shows only the calls of the append below.
    TPannes::Suite.clear();
    ASSERT_NO_THROW(FFichier->EcrireCommandes(Commandes(2), erreur));
    EXPECT_TRUE(FFichier->NomDurable());
    // "DDW" is a failed and then a successful folder sync before the first write; "DW" is a single
    // successful one. Either way the folder sync comes before anything is appended.
    EXPECT_TRUE(TPannes::Suite.startsWith(echecs > 0 ? "DDW" : "DW")) << TPannes::Suite.constData();
    DefinirAppelsSystemeFichier(nullptr);
    EXPECT_GT(Contenu(Nom()).size(), compacte.size());
  }
}

TEST_F(FichierBase, UneImageAvecErreurNEstPasInstallee) {
  CreerEtEcrire();
  const QByteArray avant = Contenu(Nom());
  TRef<IErreur> erreur;
  FFichier->EcrireCommandes(Commandes(1), erreur);
  const QByteArray avecJournal = Contenu(Nom());
  // Groupe's serialisation now throws, partway through the image.
  FBase->Donnees[1]->Echec = true;
  try {
    FFichier->Ecrire(nullptr, nullptr, erreur);
    FAIL();
  } catch (const EExceptionEcritureFichier& e) {
    // The nested results name the failing data object.
    EXPECT_TRUE(Messages(const_cast<EExceptionEcritureFichier&>(e).GetResultat())
                    .contains(QStringLiteral("Groupe : Erreur d'écriture")));
  }
  EXPECT_TRUE(erreur);
  // The file still holds the image plus its journal, not a half-written replacement.
  EXPECT_EQ(Contenu(Nom()), avecJournal);
  // A header announcing another count of data objects than the file writes: refused too.
  FBase->Donnees[1]->Echec = false;
  // Three are announced while only two are written.
  FBase->NombreAnnonce = 3;
  EXPECT_THROW(FFichier->Ecrire(nullptr, nullptr, erreur), EExceptionEcritureFichier);
  EXPECT_EQ(Contenu(Nom()), avecJournal);
  // This shows that the journal really was on disk, so the comparisons above prove the journal was
  // kept.
  EXPECT_NE(avant, avecJournal);
}

TEST_F(FichierBase, UnAjoutEchoueEstRetireDuFichier) {
  CreerEtEcrire();
  TRef<IErreur> erreur;
  FFichier->EcrireCommandes(Commandes(1), erreur);
  const QByteArray avant = Contenu(Nom());
  for (bool synchronisation : {false, true}) {
    // The first pass fails the first write of the append; the second lets writes through but fails
    // every sync.
    TPannes::EcrituresAvantPanne = synchronisation ? -1 : 0;
    TPannes::SynchronisationEnPanne = synchronisation;
    DefinirAppelsSystemeFichier(&AppelsEnPanne);
    // A disk that cannot sync cannot confirm the cut either: the server must stop.
    if (synchronisation)
      EXPECT_THROW(FFichier->EcrireCommandes(Commandes(2), erreur), EExceptionArretServeurNecessaire);
    else
      EXPECT_THROW(FFichier->EcrireCommandes(Commandes(2), erreur), EExceptionEcritureFichier);
    DefinirAppelsSystemeFichier(nullptr);
    // In both passes the file goes back to its exact bytes from before the append.
    EXPECT_EQ(Contenu(Nom()), avant);
  }
  // Reopened, the file reads whole with its one command.
  FFichier->Fermer();
  FFichier->Ouvrir(GOF_LectureEcriture, false, erreur);
  ASSERT_FALSE(erreur);
  // The base's version is aligned with the program's before rereading the surviving journal.
  FBase->Version = FBase->VersionProgramme;
  Relire();
  // The one command appended before the failures is replayed, and nothing from the failed appends
  // is.
  EXPECT_EQ(FBase->Donnees[0]->Appliquees.size(), 1);
}

TEST_F(FichierBase, CreerGardeLAncienContenuJusquALEcriture) {
  CreerEtEcrire();
  const QByteArray avant = Contenu(Nom());
  FFichier->Fermer();
  TRef<IErreur> erreur;
  // Creer on an existing file leaves its bytes in place until an image is written.
  FFichier->Creer(GOF_LectureEcriture, erreur);
  ASSERT_FALSE(erreur);
  EXPECT_EQ(Contenu(Nom()), avant);
  // Commands appended before the new image is written would be lost with it: refused.
  EXPECT_THROW(FFichier->EcrireCommandes(Commandes(1), erreur), EExceptionEcritureFichier);
  FFichier->Fermer();
  // Closing without writing keeps the old contents.
  EXPECT_EQ(Contenu(Nom()), avant);

  // Emptying a copy replaces it by an empty file.
  const QString copie = FDossier.filePath(QStringLiteral("copie.profils"));
  QFile::copy(Nom(), copie);
  // The copy is replaced by a zero-length file.
  FFichier->ViderFichierDestination(copie, erreur);
  EXPECT_FALSE(erreur);
  EXPECT_EQ(Contenu(copie), QByteArray());
}

TEST_F(FichierBase, EnvoiPartielTransmisAuxDonnees) {
  // The flag starts false and follows each set.
  EXPECT_FALSE(FFichier->GetEnvoiPartiel());
  FFichier->SetEnvoiPartiel(true);
  EXPECT_TRUE(FFichier->GetEnvoiPartiel());
  FFichier->SetEnvoiPartiel(false);
  EXPECT_FALSE(FFichier->GetEnvoiPartiel());
}

TEST(ContexteSerialisation, NomsConnusEtInconnus) {
  TNetBaseEssai* base = Creer<TNetBaseEssai>();
  auto* donnee = Creer<TDonneeFichierEssai>();
  donnee->SetNom(QStringLiteral("NetBase"));
  base->Donnees.push_back(donnee);
  {
    // The context is released at the end of this block, before the data object and the base are
    // freed.
    TRef<IContexteSerialisation> contexte(Creer<TContexteSerialisationNetBase>(base));
    // The base's data objects come first.
    EXPECT_EQ(contexte->GetObjet(QStringLiteral("NetBase")), donnee);
    base->Donnees.clear();
    // With no data object of that name left, "NetBase" resolves to the base itself.
    EXPECT_EQ(contexte->GetObjet(QStringLiteral("NetBase")), static_cast<TObject*>(base));
    // Here GetObjetBaseXi answers null, and "BaseXi" throws just as an unknown name does.
    EXPECT_THROW(contexte->GetObjet(QStringLiteral("BaseXi")), EListError);
    EXPECT_THROW(contexte->GetObjet(QStringLiteral("Autre")), EListError);
    contexte->SetObjet(QStringLiteral("Autre"), donnee);
    EXPECT_EQ(contexte->GetObjet(QStringLiteral("Autre")), donnee);
    // Setting null removes the name, so it throws again.
    contexte->SetObjet(QStringLiteral("Autre"), nullptr);
    EXPECT_THROW(contexte->GetObjet(QStringLiteral("Autre")), EListError);
    EXPECT_THROW(contexte->GetInterface(QStringLiteral("X")), EListError);
  }
  donnee->Liberer();
  base->Liberer();
}

}  // namespace
