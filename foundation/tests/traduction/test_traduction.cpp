// The translation table and its two sources (CHAINES texts, DRC lists), the format check of
// translations, and the dictionary routed behind LireChaine.

#include "chaines_ressources.h"
#include "changement_de_langue.h"
#include "format.h"
#include "hooks_traduction.h"
#include "table_traductions.h"
#include "traduction.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

QByteArray Chaines(std::initializer_list<std::pair<const char*, const char*>> AEntrees) {
  QByteArray r = "<chaines>\n";
  for (const auto& [cle, texte] : AEntrees) r += QByteArray("<chaine cle=\"") + cle + "\">" + texte + "</chaine>\n";
  return r + "</chaines>\n";
}

bool EcrireTraduction(const QString& AChemin, const QByteArray& AOctets) {
  QFile f(AChemin);
  return f.open(QIODevice::WriteOnly) && f.write(AOctets) == AOctets.size();
}

}  // namespace

TEST(TableTraductions, LectureDesChaines) {
  TTableTraductions table;
  LireChaines(QByteArray("<x><chaine cle=\"M_RS_A\">l&apos;&quot;un&quot; &amp; &lt;b&gt; &#233;t&#xE9;</chaine>"
                         "<chaine cle=\"M_RS_B\">ligne1\nligne2\rligne3</chaine>"
                         "<chaine cle=\"m_rs_a\">second</chaine>"
                         "<chaine cle=\"M_RS_&amp;\">nom décodé</chaine></x>"),
              table, nullptr);
  ASSERT_EQ(table.NombreArticles(), 3);
  EXPECT_EQ(table.ChercherTraduction("M_RS_A")->FValeur, QStringLiteral("l'\"un\" & <b> été"));
  EXPECT_EQ(table.ChercherTraduction("M_RS_B")->FValeur, QStringLiteral("ligne1\r\nligne2\r\nligne3"));
  EXPECT_EQ(table.ChercherTraduction("M_RS_&")->FValeur, QStringLiteral("nom décodé"));
  // A stray "&" or an unknown entity is kept as it is.
  TTableTraductions table2;
  LireChaines("<chaine cle=\"K\">Tom & Jerry &eacute;</chaine>", table2, nullptr);
  EXPECT_EQ(table2.ChercherTraduction("K")->FValeur, QStringLiteral("Tom & Jerry &eacute;"));
}

TEST(TableTraductions, LitterauxDRC) {
  struct Cas {
    const char* source;
    QString attendu;
  } cas[] = {{R"("\x00E9t\x00e9")", QStringLiteral("été")},
             {R"(L"dit \"oui\"")", QStringLiteral("dit \"oui\"")},
             {R"("a\r\nb\\c\q")", QStringLiteral("a\r\nb\\cq")},
             {R"("a
b")", QStringLiteral("a\r\nb")},
             {R"("non terminé)", QStringLiteral("non terminé")}};
  for (const Cas& c : cas) {
    qsizetype pos = 0;
    EXPECT_EQ(LireLitteralDRC(QString::fromUtf8(c.source), pos), c.attendu) << c.source;
  }
}

TEST(TableTraductions, DRCAppliqueeAuxTraductions) {
  TTableTraductions table;
  LireChaines(Chaines({{"mod_rs_texte", "Translated"}, {"Mod_RS_Seule", "Only in CHAINES"},
                       {"Mod_RS_Format", "Value %s of %d"}, {"Mod_RS_Ordre", "%1:s then %0:d"}}),
              table, nullptr);
  const QString drc = QStringLiteral(
      "/* c */\r\n#define Mod_RS_Texte 65535\r\n#define Mod_RS_Compile 65534\r\n#define Mod_RS_Format 65533\r\n"
      "#define Mod_RS_Ordre 65532\r\n\r\nSTRINGTABLE\r\nBEGIN\r\n\tMod_RS_Texte,\t\"Texte\"\r\n"
      "\tMod_RS_Compile,\t\"Compil\\x00E9\"\r\n\tMod_RS_Format,\t\"Valeur %d sur %d\"\r\n"
      "\tMod_RS_Ordre,\t\"%d puis %s\"\r\nEND\r\n");
  std::vector<TypeTraductionRefusee> refus;
  AppliquerDRC(drc, HandleModuleExecutable, table, false, false, nullptr, refus);
  // A CHAINES name differing only in case translates the compiled string.
  EXPECT_EQ(table.ChercherTraduction(65535, HandleModuleExecutable)->FValeur, QStringLiteral("Translated"));
  // A compiled string absent from CHAINES keeps its compiled text.
  EXPECT_EQ(table.ChercherTraduction(65534, HandleModuleExecutable)->FValeur, QStringLiteral("Compilé"));
  // A translation whose specifiers differ is refused: the compiled text stays and the refusal is
  // reported; reordered arguments of the same kinds are accepted.
  EXPECT_EQ(table.ChercherTraduction(65533, HandleModuleExecutable)->FValeur, QStringLiteral("Valeur %d sur %d"));
  ASSERT_EQ(refus.size(), 1u);
  EXPECT_EQ(refus[0].Cle, QStringLiteral("Mod_RS_Format"));
  EXPECT_EQ(table.ChercherTraduction(65532, HandleModuleExecutable)->FValeur, QStringLiteral("%1:s then %0:d"));
  // A CHAINES-only entry has no number.
  EXPECT_EQ(table.ChercherTraduction("Mod_RS_Seule")->FIdRessource, 0);
  // A second list defining a name again raises the duplicate error.
  try {
    AppliquerDRC(QStringLiteral("#define Mod_RS_Texte 65000\r\n"), HandleModuleExecutable, table, false, false, nullptr,
                 refus);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Chaîne de ressource dupliquée Mod_RS_Texte"));
  }
}

TEST(TableTraductions, LitterauxDRCCherchesApresLePrecedent) {
  // Each name's literal is the first line of that name after the previous literal read; a name
  // without a line, or whose lines all come before, keeps no text.
  const QString drc = QStringLiteral(
      "#define M_RS_B 65003\r\n#define M_RS_A 65001\r\n#define M_RS_Absent 65002\r\n#define M_RS_D 65005\r\n#define M_RS_C 65004\r\n"
      "#define M_RS_E 65006\r\nSTRINGTABLE\r\nBEGIN\r\n\tM_RS_E,\t\"e1\"\r\n\tM_RS_A,\t\"a1\"\r\n"
      "\tM_RS_B,\t\"b1\"\r\n\tM_RS_A,\t\"a2\"\r\n\tX\tM_RS_C,\t\"c1\"\r\n\tM_RS_D,\t\"d1\"\r\n"
      "\tM_RS_C,\t\"c2\"\r\n\tM_RS_B,\t\"b2\"\r\nEND\r\n");
  TTableTraductions table;
  std::vector<TypeTraductionRefusee> refus;
  AppliquerDRC(drc, HandleModuleExecutable, table, false, false, nullptr, refus);
  EXPECT_EQ(table.ChercherTraduction("M_RS_B")->FValeur, QStringLiteral("b1"));
  EXPECT_EQ(table.ChercherTraduction("M_RS_A")->FValeur, QStringLiteral("a2"));
  EXPECT_EQ(table.ChercherTraduction("M_RS_Absent"), nullptr);
  EXPECT_EQ(table.ChercherTraduction("M_RS_D")->FValeur, QStringLiteral("d1"));
  EXPECT_EQ(table.ChercherTraduction("M_RS_C")->FValeur, QStringLiteral("c2"));
  EXPECT_EQ(table.ChercherTraduction("M_RS_E"), nullptr);
}

TEST(TableTraductions, DRCLueEnUnPassageQuelQueSoitLeNombreDeLitterauxManquants) {
  // 100,000 names without literal before a list of 100,000 literals of other names: the text (5
  // million characters) is read once. Searching the list again for each missing name read 2e11
  // characters (two and a half minutes under the sanitizers, against a few seconds).
  constexpr int N = 100000;
  std::string texte;
  texte.reserve(N * 48);
  char ligne[64];
  for (int i = 0; i < N; ++i) texte.append(ligne, size_t(snprintf(ligne, sizeof ligne, "#define M_RS_Sans%d %d\r\n", i, 10000 + i % 50000)));
  texte += "#define M_RS_Dernier 65535\r\nSTRINGTABLE\r\nBEGIN\r\n";
  for (int i = 0; i < N; ++i) texte.append(ligne, size_t(snprintf(ligne, sizeof ligne, "\tM_RS_Autre%d,\t\"t\"\r\n", i)));
  texte += "\tM_RS_Dernier,\t\"fin\"\r\nEND\r\n";
  const QString drc = QString::fromLatin1(texte);
  TTableTraductions table;
  std::vector<TypeTraductionRefusee> refus;
  AppliquerDRC(drc, HandleModuleExecutable, table, false, false, nullptr, refus);
  EXPECT_EQ(table.NombreArticles(), 1);
  EXPECT_EQ(table.ChercherTraduction(65535, HandleModuleExecutable)->FValeur, QStringLiteral("fin"));
}

TEST(TableTraductions, SpecificateursComparesAuTexteCompile) {
  struct Cas {
    const char* compile;
    const char* traduction;
    bool accepte;
  } cas[] = {
      {"Fichier %s", "File %s", true},
      {"%d éléments", "%x items", true},            // same kind: integer
      {"%0:s et %1:d", "%1:d and %0:s", true},      // reordered
      {"%s : %d", "%s : %s", false},                 // an integer read as text
      {"%s", "%s %s", false},                        // one argument more
      {"%s %s", "%s", false},                        // one argument fewer
      {"%.*f", "%f", false},                         // "*" takes an argument
      {"Bonjour", "Hello %s", false},
      {"Bonjour", "100 %", false},                   // not a valid format
      {"Taux : 50 %", "Rate: %s", true},             // the compiled text is no format
      {"%5.2f %%", "%-8.3f %%", true},
      // A width of any length is read to its end without overflowing (the sanitizers' build
      // stops on an overflow), and one past the largest width makes the text no format.
      {"%s", "%99999999999999999999999999999s", false},
      {"%0:99999999999999999999999999999.9999999999999999999999d", "%d", true},
  };
  for (const Cas& c : cas)
    EXPECT_EQ(SpecificateursCompatibles(QString::fromUtf8(c.compile), QString::fromUtf8(c.traduction)), c.accepte)
        << c.compile << " / " << c.traduction;
  // Format itself never reads past its arguments.
  EXPECT_THROW(Format("%s %s", "a"), EConvertError);
  EXPECT_THROW(Format("%3:s", "a"), EConvertError);
}

// The dictionary behind LireChaine: a module is loaded, its translations served, a second module
// switches them, a module without CHAINES is refused.
class DictionnaireTraductions : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDossier.isValid());
    TSingletonDictionnaireTraductions::Finaliser();
    TSingletonDictionnaireTraductions::Reouvrir();
  }
  void TearDown() override {
    RouterChainesRessources(false);
    TSingletonDictionnaireTraductions::Finaliser();
    TSingletonDictionnaireTraductions::Reouvrir();
    TModulesRessources::Finaliser();
  }
  QString Module(const QString& ANom, const QByteArray& AContenu) {
    const QString chemin = FDossier.filePath(ANom);
    EXPECT_TRUE(EcrireTraduction(chemin, AContenu));
    return chemin;
  }
  QTemporaryDir FDossier;
};

TEST_F(DictionnaireTraductions, ServiParLireChaineEtChangeAvecLeModule) {
  const QString anglais = Module("anglais.lng", Chaines({{"ChangementDeLangue_RS_LocaleModuleDeRessources", "1033"},
                                                        {"Classes_RS_SDuplicateItem", "Duplicates not allowed"},
                                                        {"Classes_RS_SListIndexError", "List index out of bounds (%s)"}}));
  const QString allemand = Module("allemand.lng", Chaines({{"ChangementDeLangue_RS_LocaleModuleDeRessources", "1031"},
                                                          {"Classes_RS_SDuplicateItem", "Duplikate nicht zulässig"}}));
  const QString vide = Module("vide.lng", "<chaines></chaines>");

  TRef<IDictionnaireTraductions> d = TSingletonDictionnaireTraductions::GetDictionnaire();
  ASSERT_TRUE(d);
  EXPECT_FALSE(d->EstOperationnel());  // no language module yet
  RouterChainesRessources(true);
  EXPECT_EQ(LireChaine(SDuplicateItem), QStringLiteral("Doublons non autorisés"));

  ASSERT_TRUE(TChangementDeLangue::ChargerModuleDeRessources(anglais, nullptr));
  EXPECT_TRUE(d->EstOperationnel());
  EXPECT_EQ(LireChaine(SDuplicateItem), QStringLiteral("Duplicates not allowed"));
  // The translation with a text where the compiled string has an integer is refused.
  EXPECT_EQ(LireChaine(SListIndexError), QStringLiteral("Index de liste hors limites (%d)"));
  EXPECT_EQ(Format(LireChaine(SListIndexError), 4), QStringLiteral("Index de liste hors limites (4)"));
  EXPECT_EQ(LireChaine(SRangeError), QStringLiteral("Erreur de vérification d'étendue"));
  EXPECT_EQ(d->Traduire("classes_rs_sduplicateitem"), QStringLiteral("Duplicates not allowed"));
  EXPECT_EQ(d->Traduire("Inconnue"), QString());

  EXPECT_FALSE(TChangementDeLangue::ChargerModuleDeRessources(vide, nullptr));
  EXPECT_EQ(LireChaine(SDuplicateItem), QStringLiteral("Duplicates not allowed"));
  EXPECT_FALSE(TChangementDeLangue::ChargerModuleDeRessources(FDossier.filePath("absent.lng"), nullptr));

  ASSERT_TRUE(TChangementDeLangue::ChargerModuleDeRessources(allemand, nullptr));
  EXPECT_EQ(LireChaine(SDuplicateItem), QStringLiteral("Duplikate nicht zulässig"));
  EXPECT_EQ(ChargerChaineRessource(TCatalogueChaines::NumeroRessource("Classes", "SDuplicateItem"),
                                   HandleModuleExecutable),
            QStringLiteral("Duplikate nicht zulässig"));
  EXPECT_NO_THROW(VerifierTraductionChargee());

  // Once finalised, no new dictionary is made and the compiled texts come back.
  d = nullptr;
  TSingletonDictionnaireTraductions::Finaliser();
  EXPECT_FALSE(TSingletonDictionnaireTraductions::GetDictionnaire());
  EXPECT_EQ(LireChaine(SDuplicateItem), QStringLiteral("Doublons non autorisés"));
  EXPECT_THROW(VerifierTraductionChargee(), EExceptionTraductionAbsente);
}

TEST_F(DictionnaireTraductions, FichierDRCAuLieuDuCatalogue) {
  const QString drc = FDossier.filePath("programme.drc");
  // Windows-1252 without a mark: "é" is one byte.
  ASSERT_TRUE(EcrireTraduction(drc, QByteArray("#define Classes_RS_SDuplicateItem 65535\r\nSTRINGTABLE\r\nBEGIN\r\n"
                                     "\tClasses_RS_SDuplicateItem,\t\"R\xE9p\xE9t\xE9\"\r\nEND\r\n")));
  TDictionnaireTraductions* d = Creer<TDictionnaireTraductions>(drc);
  TRef<IDictionnaireTraductions> r(d);
  EXPECT_EQ(d->TraduireRessource(65535, HandleModuleExecutable), QStringLiteral("Répété"));
  EXPECT_EQ(d->TraduireRessource(65534, HandleModuleExecutable), QString());
  TModulesRessources::DefinirDRCExecutable(true);
}

// A personalisation that reads resource strings itself (through the routed LireChaine) runs to the
// end, and its changes are kept.
TEST_F(DictionnaireTraductions, PersonnalisationQuiLitDesChaines) {
  const QString anglais = Module("anglais.lng", Chaines({{"ChangementDeLangue_RS_LocaleModuleDeRessources", "1033"},
                                                        {"Classes_RS_SDuplicateItem", "Duplicates not allowed"}}));
  TRef<IDictionnaireTraductions> d = TSingletonDictionnaireTraductions::GetDictionnaire();
  ASSERT_TRUE(d);
  RouterChainesRessources(true);
  ASSERT_TRUE(TChangementDeLangue::ChargerModuleDeRessources(anglais, nullptr));

  class TPersonnalisation : public TObjetInterfacable, public IPersonnalisationTraductions {
    ORB_INTERFACES(TObjetInterfacable, IPersonnalisationTraductions)
   public:
    TPersonnalisation() : TObjetInterfacable(nullptr, true) {}
    void Personnaliser(QString& ATexte) override {
      if (ATexte == QLatin1String("Duplicates not allowed")) ATexte += QLatin1String(" / ") + LireChaine(SRangeError);
    }

   protected:
    ~TPersonnalisation() override = default;
  };
  TRef<IPersonnalisationTraductions> p(Creer<TPersonnalisation>());
  static_cast<TDictionnaireTraductions*>(d.get())->Personnaliser(p.get());
  EXPECT_EQ(LireChaine(SDuplicateItem), QStringLiteral("Duplicates not allowed / Erreur de vérification d'étendue"));
}
