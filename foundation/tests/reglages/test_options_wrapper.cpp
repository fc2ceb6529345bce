/*
 * Exercises an options wrapper bound to the global struct Essai. A table of declarations gives
 * each field its name, description, byte offset, type information and an optional flag. The
 * fixture points the options folder at a temporary directory through an environment variable,
 * forces the release configuration and collects reports in FRapports. On request it also installs
 * a message stack whose responder answers Yes and records each question. The tests cover listing
 * texts, editing and defaults, and loading and saving "Options Essai.xml": partial files, bad
 * files set aside, permission checks for the flagged option, the confirmation rule and a failed
 * save.
 */
#include "options_wrapper.h"

#include "dictionnaire_extensions.h"
#include "pile_gestion_message_simple.h"
#include "variable_environnement_essai.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstddef>

namespace {

// TypeInfoCouleur describes the names and the range 0..2. TypeInfoCouleurs describes a one-byte
// set of these values, where bit n stands for value n.
enum TypeCouleur : uint8_t { Rouge, Vert, Bleu };
const char* const NomsCouleur[] = {"Rouge", "Vert", "Bleu"};
const TypeInfoType TypeInfoCouleur{.Genre = TTypeKind::tkEnumeration, .Nom = "TypeCouleur", .Taille = 1,
                                   .TailleMemoire = 1, .TypeOrdinal = TOrdType::otUByte, .ValeurMin = 0,
                                   .ValeurMax = 2, .NomsValeurs = NomsCouleur};
const TypeInfoType TypeInfoCouleurs{.Genre = TTypeKind::tkSet, .Nom = "TypeCouleurs", .Taille = 1, .TailleMemoire = 1,
                                    .TypeElement = &TypeInfoCouleur};

struct TypeOptionsEssai {
  bool actif = false;
  int32_t nombre = 3;
  struct {
    QString nom = QStringLiteral("x");
    TypeCouleur couleur = Rouge;
    uint8_t couleurs = 0;
    bool secret = false;
  } groupe;
  uint32_t taille = 64;
};

// The stringified path is both the option name and the end of its description. offsetof tells the
// wrapper where the field lies inside TypeOptionsEssai, and any extra argument follows the type.
#define OPTION(Champ, Type, ...) \
  TypeDeclOption { #Champ, "description de " #Champ, int32_t(offsetof(TypeOptionsEssai, Champ)), &Type, ##__VA_ARGS__ }
// Only groupe.secret carries the extra true. The permission test shows such an option is honoured
// only when the file is writable by its owner alone, or in a development configuration.
const TypeDeclOption DeclarationsEssai[] = {
    OPTION(actif, TypeInfoBoolean),          OPTION(nombre, TypeInfoInteger),
    OPTION(groupe.nom, TypeInfoUnicodeString), OPTION(groupe.couleur, TypeInfoCouleur),
    OPTION(groupe.couleurs, TypeInfoCouleurs), OPTION(groupe.secret, TypeInfoBoolean, true),
    OPTION(taille, TypeInfoCardinal),
};
#undef OPTION

// The variable the wrapper reads and writes; SetUp and TearDown reset it so values do not leak
// from one test into the next.
TypeOptionsEssai Essai;

class TOptionsWrapperEssai : public TOptionsWrapperRTTI<TypeOptionsEssai> {
 public:
  // Binds Essai and uses a default-constructed TypeOptionsEssai as the defaults. The name "Options
  // Essai" matches the file name that Fichier builds.
  TOptionsWrapperEssai() : TOptionsWrapperRTTI(Essai, TypeOptionsEssai{}, {"Options Essai", DeclarationsEssai}) {}
  QString NomClasse() const override { return QStringLiteral("TOptionsWrapperEssai"); }
};

// Answers every question with Yes and counts them.
class TRepondeurOui : public TObjetInterfacable, public IGestionMessageSimple {
  ORB_INTERFACES(TObjetInterfacable, IGestionMessageSimple)
 public:
  explicit TRepondeurOui(QStringList* AQuestions) : TObjetInterfacable(true), FQuestions(AQuestions) {}
  // Records the question text and answers mrYes, so a load that asks for confirmation goes ahead.
  int32_t AfficherMessage(bool, const QString& AMessage, const QString&, uint8_t, uint8_t, QObject*, bool, bool) override {
    *FQuestions << AMessage;
    return mrYes;
  }
  void AfficherMessageAvecDelai(const QString&, const QString&, int32_t, uint8_t, uint8_t, bool) override {}
  bool GetValeur() override { return false; }

 private:
  QStringList* FQuestions;
};

class TEditeur : public TObjetInterfacable, public IOptionSaisiesDiverses {
  ORB_INTERFACES(TObjetInterfacable, IOptionSaisiesDiverses)
 public:
  TEditeur() : TObjetInterfacable(true) {}
  // Records the caption and the number of names offered, always proposes Bleu, and returns
  // Confirme so a test can choose between confirming and cancelling.
  bool SaisirValeur(TypeValeurProp& AValeur, const QString& ACaption, const TypeListeString& AListe, QObject*) override {
    Titre = ACaption;
    NombreNoms = AListe.Count();
    AValeur = TypeValeurProp(int32_t(Bleu));
    return Confirme;
  }
  bool Confirme = true;
  QString Titre;
  int NombreNoms = -1;
};

class OptionsWrapper : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDossier.isValid());
    // Forces the release configuration so that loading a file asks for confirmation; TearDown
    // restores the previous setting.
    FAncienneConfiguration = ConfigurationDeveloppement();
    DefinirConfigurationDeveloppement(false);
    DefinirJournalOptions([this](const QString& AMessage) { FRapports << AMessage; });
    Essai = TypeOptionsEssai{};
  }
  void TearDown() override {
    DefinirConfigurationDeveloppement(FAncienneConfiguration);
    DefinirJournalOptions(nullptr);
    // Removing the message stack stops a responder installed by one test from answering questions
    // in the next.
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
    Essai = TypeOptionsEssai{};
  }
  void RepondreOui() {
    // Registered as the IPileGestionMessageSimple extension, the stack passes each question to a
    // TRepondeurOui that appends it to FQuestions.
    TRef<IPileGestionMessageSimple> pile =
        Creer<TPileGestionMessageSimple>(TRef<IGestionMessageSimple>(Creer<TRepondeurOui>(&FQuestions)));
    TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(pile));
  }
  QString Fichier() const { return FDossier.filePath(QStringLiteral("Options Essai.xml")); }
  // By default the file gets owner read and write only, which the permission test treats as
  // private.
  void Ecrire(const QByteArray& AContenu, QFile::Permissions ADroits = QFile::ReadOwner | QFile::WriteOwner) {
    QFile f(Fichier());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(AContenu);
    f.close();
    ASSERT_TRUE(QFile::setPermissions(Fichier(), ADroits));
  }
  QStringList FichiersMisDeCote() const {
    // Bad files are renamed next to the original with an ".invalide-" suffix; this pattern finds
    // them.
    return QDir(FDossier.path()).entryList({QStringLiteral("Options Essai.xml.invalide-*")}, QDir::Files);
  }

  QTemporaryDir FDossier;
  // Declared after FDossier, so the temporary directory already exists and its path is known when
  // the variable is set.
  TVariableEnvironnementEssai FVariableOptions{"ORB_DOSSIER_OPTIONS", FDossier.path().toUtf8()};
  bool FAncienneConfiguration = false;
  QStringList FRapports;
  QStringList FQuestions;
};

}  // namespace

TEST_F(OptionsWrapper, ListingTexts) {
  Essai.actif = true;
  Essai.groupe.couleur = Bleu;
  Essai.groupe.couleurs = 0x05;  // {Rouge, Bleu}
  TOptionsWrapperEssai w;
  w.Initialiser();
  struct Cas {
    const char* Nom;
    const char* Type;
    const char* Valeur;
    bool ParDefaut;
  };
  // The options are listed in name order, not declaration order: groupe.couleur comes before
  // groupe.nom although it is declared after it. A value counts as default when it equals its
  // TypeOptionsEssai{} field, so the three fields changed above report false.
  const Cas cas[] = {
      {"actif", "Boolean", "TRUE", false},
      {"groupe.couleur", "TypeCouleur", "Bleu", false},
      {"groupe.couleurs", "TypeCouleurs", "[Rouge, Bleu]", false},
      {"groupe.nom", "STRING", "x", true},
      {"groupe.secret", "Boolean", "FALSE", true},
      {"nombre", "Integer", "3", true},
      {"taille", "Cardinal", "64", true},
  };
  ASSERT_EQ(w.NbOptions(), int(std::size(cas)));
  for (int i = 0; i < w.NbOptions(); ++i) {
    EXPECT_EQ(w.StrIdentifiant(i).toStdString(), cas[i].Nom);
    EXPECT_EQ(w.StrType(i).toStdString(), cas[i].Type) << cas[i].Nom;
    EXPECT_EQ(w.StrValeur(i).toStdString(), cas[i].Valeur) << cas[i].Nom;
    EXPECT_EQ(w.EstValeurParDefaut(i), cas[i].ParDefaut) << cas[i].Nom;
    EXPECT_EQ(w.StrDescription(i), QStringLiteral("description de ") + cas[i].Nom);
  }
  // An index equal to NbOptions is one past the end and throws.
  EXPECT_THROW(w.StrIdentifiant(w.NbOptions()), EListError);
  // An option that was never bound has no information.
  w.FValeurOptions.Ajouter(QStringLiteral("zzz"), 1);
  EXPECT_THROW(w.StrDescription(w.NbOptions() - 1), EListError);
}

TEST_F(OptionsWrapper, EditingAndDefaults) {
  Essai.actif = true;
  TOptionsWrapperEssai w;
  w.Initialiser();
  // A Boolean switches at once, without an editor.
  EXPECT_TRUE(w.EditerOptionNumero(0, nullptr));
  // Others need the editor.
  EXPECT_FALSE(w.EditerOptionNumero(1, nullptr));
  TRef<TEditeur> editeur = Creer<TEditeur>();
  // With the editor installed, options that are not Boolean can be edited through it.
  w.FOptionSaisiesDiverses = TRef<IOptionSaisiesDiverses>(editeur.get());
  // Cancelled in the editor: shown, nothing stored.
  editeur->Confirme = false;
  EXPECT_TRUE(w.EditerOptionNumero(1, nullptr));
  // Cancelling keeps the previous value, Rouge.
  EXPECT_EQ(w.StrValeur(1), QStringLiteral("Rouge"));
  editeur->Confirme = true;
  EXPECT_TRUE(w.EditerOptionNumero(1, nullptr));
  EXPECT_EQ(editeur->Titre, QStringLiteral("Modification de groupe.couleur (TypeCouleur)"));
  // The editor is offered the three names of TypeCouleur.
  EXPECT_EQ(editeur->NombreNoms, 3);
  w.Valider();
  // Valider writes the edits into Essai: index 0 was switched from true to false, and index 1 was
  // set to Bleu.
  EXPECT_FALSE(Essai.actif);
  EXPECT_EQ(Essai.groupe.couleur, Bleu);
  // Restores the default Rouge, which reaches Essai only at the next Valider.
  EXPECT_TRUE(w.AffecterValeurParDefautAOptionNumero(1));
  w.Valider();
  EXPECT_EQ(Essai.groupe.couleur, Rouge);
}

TEST_F(OptionsWrapper, NoFileChangesNothingAndAsksNothing) {
  RepondreOui();
  Essai.nombre = 9;
  EXPECT_FALSE(TOptionsWrapper::ChargerDepuisFichier<TOptionsWrapperEssai>());
  EXPECT_EQ(Essai.nombre, 9);
  EXPECT_TRUE(FQuestions.isEmpty());
  EXPECT_TRUE(FRapports.isEmpty());
}

TEST_F(OptionsWrapper, SaveThenLoadAfterTheQuestion) {
  RepondreOui();
  Essai.nombre = -12;
  // The text holds a CR LF pair and an accented letter, and taille is beyond the int32 range; both
  // must survive the file.
  Essai.groupe.nom = QStringLiteral("ligne\r\nsuite é");
  Essai.groupe.couleur = Vert;
  Essai.groupe.couleurs = 0x06;
  Essai.taille = 4000000000u;
  TOptionsWrapperEssai w;
  w.Initialiser();
  ASSERT_TRUE(w.ToFile());
  const TypeOptionsEssai sauve = Essai;
  Essai = TypeOptionsEssai{};

  EXPECT_TRUE(TOptionsWrapper::ChargerDepuisFichier<TOptionsWrapperEssai>());
  // There is exactly one question, because the configuration is release and a responder is
  // installed. Its Yes lets the file be read.
  ASSERT_EQ(FQuestions.size(), 1);
  EXPECT_EQ(FQuestions.first(),
            QStringLiteral("Voulez-vous lire le fichier xml (TOptionsWrapperEssai) d'options alors que le logiciel a été "
                           "compilé en mode release\r\net que le fichier xml ne contient pas forcément les options de "
                           "production ?"));
  EXPECT_EQ(Essai.nombre, sauve.nombre);
  EXPECT_EQ(Essai.groupe.nom, sauve.groupe.nom);
  EXPECT_EQ(Essai.groupe.couleur, Vert);
  EXPECT_EQ(Essai.groupe.couleurs, 0x06);
  EXPECT_EQ(Essai.taille, 4000000000u);
  EXPECT_TRUE(FRapports.isEmpty()) << FRapports.join(u'\n').toStdString();
}

TEST_F(OptionsWrapper, PartialFileChangesOnlyItsOptions) {
  RepondreOui();
  // The file names only nombre and groupe.nom, plus an option the wrapper does not know; the
  // unknown option does not stop the load.
  Ecrire("<?xml version=\"1.0\"?>\n<Options>\n  <Integer nom=\"nombre\" val=\"42\"/>\n"
         "  <Proprietes nom=\"groupe\"><String nom=\"nom\">abc</String></Proprietes>\n"
         "  <Integer nom=\"inconnue\" val=\"1\"/>\n</Options>\n");
  Essai.actif = true;
  EXPECT_TRUE(TOptionsWrapper::ChargerDepuisFichier<TOptionsWrapperEssai>());
  EXPECT_EQ(Essai.nombre, 42);
  EXPECT_EQ(Essai.groupe.nom, QStringLiteral("abc"));
  // Options absent from the file keep their current values, here actif true and taille 64.
  EXPECT_TRUE(Essai.actif);
  EXPECT_EQ(Essai.taille, 64u);
}

// A bad file is never half-applied nor deleted: it is renamed aside, reported, and the variables
// keep the values they had.
TEST_F(OptionsWrapper, BadFileIsSetAsideAndReported) {
  RepondreOui();
  struct Cas {
    QByteArray Contenu;
    QString DansRapport;
  };
  // Each case starts with a valid actif entry and then breaks the file: a type mismatch, an
  // unclosed element, an unknown tag, or an enumeration value outside 0..2. Because actif stays
  // false, nothing was applied.
  const Cas cas[] = {
      {"<Options><Boolean nom=\"actif\" val=\"-1\"/><String nom=\"nombre\">12</String></Options>",
       QStringLiteral("Type mismatch : 0 attendu 4 trouvé")},
      {"<Options><Boolean nom=\"actif\" val=\"-1\"/>\n<Integer nom=\"nombre\" val=\"5\">", QStringLiteral("ligne 2, colonne")},
      {"<Options><Boolean nom=\"actif\" val=\"-1\"/><Inconnu nom=\"x\"/></Options>",
       QStringLiteral("Tag de type inconnu : Inconnu")},
      {"<Options><Boolean nom=\"actif\" val=\"-1\"/><Proprietes nom=\"groupe\"><Integer nom=\"couleur\" val=\"7\"/>"
       "</Proprietes></Options>",
       QStringLiteral("Valeur 7 hors de l'énumération TypeCouleur pour \"groupe.couleur\"")},
  };
  for (const Cas& c : cas) {
    // Removing the files set aside by earlier cases lets each case expect exactly one.
    for (const QString& f : FichiersMisDeCote()) QFile::remove(FDossier.filePath(f));
    FRapports.clear();
    Ecrire(c.Contenu);
    Essai = TypeOptionsEssai{};
    EXPECT_FALSE(TOptionsWrapper::ChargerDepuisFichier<TOptionsWrapperEssai>());
    EXPECT_FALSE(Essai.actif) << c.Contenu.constData();
    EXPECT_EQ(Essai.nombre, 3);
    EXPECT_EQ(Essai.groupe.couleur, Rouge);
    // The bad file is gone under its own name. It was renamed with its bytes unchanged, and the
    // report names the new file.
    EXPECT_FALSE(QFile::exists(Fichier()));
    const QStringList aside = FichiersMisDeCote();
    ASSERT_EQ(aside.size(), 1) << c.Contenu.constData();
    QFile f(FDossier.filePath(aside.first()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), c.Contenu);
    ASSERT_EQ(FRapports.size(), 1);
    EXPECT_TRUE(FRapports.first().contains(c.DansRapport)) << FRapports.first().toStdString();
    EXPECT_TRUE(FRapports.first().contains(aside.first())) << FRapports.first().toStdString();
  }
  // Nothing is read until a sound file is saved again.
  TOptionsWrapperEssai w;
  w.Initialiser();
  // Saving writes a valid file back under the expected name, after which loading succeeds again.
  EXPECT_TRUE(w.ToFile());
  EXPECT_TRUE(TOptionsWrapper::ChargerDepuisFichier<TOptionsWrapperEssai>());
}

TEST_F(OptionsWrapper, SecurityLoweringOptionsNeedAnAdministratorsFile) {
  RepondreOui();
  const QByteArray contenu =
      "<Options><Boolean nom=\"actif\" val=\"-1\"/><Proprietes nom=\"groupe\"><Boolean nom=\"secret\" val=\"-1\"/>"
      "</Proprietes></Options>";
  struct Cas {
    bool Developpement;
    QFile::Permissions Droits;
    bool Honore;
  };
  const QFile::Permissions prive = QFile::ReadOwner | QFile::WriteOwner;
  // A private file in release is honoured. Group write, or other read and write, in release is
  // refused with one report naming groupe.secret. A development configuration is honoured even
  // when others may write. actif is applied in every case.
  const Cas cas[] = {
      {false, prive, true},
      {false, prive | QFile::WriteGroup, false},
      {false, prive | QFile::ReadOther | QFile::WriteOther, false},
      {true, prive | QFile::WriteOther, true},
  };
  for (const Cas& c : cas) {
    DefinirConfigurationDeveloppement(c.Developpement);
    FRapports.clear();
    Essai = TypeOptionsEssai{};
    Ecrire(contenu, c.Droits);
    EXPECT_TRUE(TOptionsWrapper::ChargerDepuisFichier<TOptionsWrapperEssai>());
    EXPECT_TRUE(Essai.actif);
    EXPECT_EQ(Essai.groupe.secret, c.Honore);
    EXPECT_EQ(FRapports.size(), c.Honore ? 0 : 1);
    if (!c.Honore && !FRapports.isEmpty()) {
      EXPECT_TRUE(FRapports.first().contains(QStringLiteral("groupe.secret")));
    }
  }
}

TEST_F(OptionsWrapper, NobodyToConfirmMeansNotReadAndReported) {
  // No responder is installed, so in release nobody can confirm. The file is not read but, unlike
  // a bad file, it stays where it is.
  Ecrire("<Options><Boolean nom=\"actif\" val=\"-1\"/></Options>");
  EXPECT_FALSE(TOptionsWrapper::ChargerDepuisFichier<TOptionsWrapperEssai>());
  EXPECT_FALSE(Essai.actif);
  ASSERT_EQ(FRapports.size(), 1);
  EXPECT_TRUE(FRapports.first().contains(QStringLiteral("personne ne peut confirmer")));
  EXPECT_TRUE(QFile::exists(Fichier()));
  // A development build reads it without asking.
  DefinirConfigurationDeveloppement(true);
  EXPECT_TRUE(TOptionsWrapper::ChargerDepuisFichier<TOptionsWrapperEssai>());
  EXPECT_TRUE(Essai.actif);
}

TEST_F(OptionsWrapper, FailedSaveKeepsThePreviousFile) {
  TOptionsWrapperEssai w;
  w.Initialiser();
  ASSERT_TRUE(w.ToFile());
  QFile f(Fichier());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray avant = f.readAll();
  f.close();
  // \x02 is a control character that XML cannot carry, so the save fails with one report.
  Essai.groupe.nom = QStringLiteral("a\x02");
  w.Initialiser();
  EXPECT_FALSE(w.ToFile());
  ASSERT_EQ(FRapports.size(), 1);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The earlier file is kept byte for byte.
  EXPECT_EQ(f.readAll(), avant);
  EXPECT_TRUE(w.DeleteFile());
  EXPECT_FALSE(QFile::exists(Fichier()));
}
