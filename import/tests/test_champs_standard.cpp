// The text and telephone fields and the validation exceptions: each refusal with its exact French
// message, its solution and its value, and each automatic correction.

#include "aide_import.h"
#include "champs_standard.h"
#include "format.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Holds the field's value after SetFrom and the fields of the caught exception. When nothing is
// thrown, Classe, Message and Valeur stay empty and Solution stays -1, which is what the rows
// expecting no refusal compare against.
struct ResultatSetFrom {
  QString Val;                // the value afterwards
  QString Classe;             // the exception's class, empty when none
  int Solution = -1;
  QString Message;
  QString Valeur;
};

// A text field named "Champ", optionally inside a composite "Pere".
ResultatSetFrom Appliquer(const QString& AValeur, bool AObligatoire, int APere /* -1 none, 0 optional, 1 mandatory */,
                          bool AAuto, int32_t AMax, int32_t AMin, const QString& ADefaut, bool AAccepterVide,
                          bool ATelephone = false) {
  // The telephone variant is built as a TChampImportTelephone but held as a unique_ptr to
  // TChampImportString, so both branches of the conditional have the same type.
  auto champ = ATelephone ? std::unique_ptr<TChampImportString>(std::make_unique<TChampImportTelephone>(QStringLiteral("Champ"), AObligatoire, AMax, AMin))
                          : std::make_unique<TChampImportString>(QStringLiteral("Champ"), AObligatoire, AMax, AMin);
  // A raw pointer is kept because ownership of champ may move into the composite below. The
  // pointer stays usable while pere lives, which is until this function returns.
  TChampImportString* c = champ.get();
  c->SetValDefaut(ADefaut);
  c->SetAccepterChaineVide(AAccepterVide);
  std::unique_ptr<TChampImportExport> pere;
  // -1 leaves the field on its own; 0 or 1 wraps it in a composite whose mandatory flag is APere
  // == 1. The table shows that an empty mandatory field under an optional parent raises nothing.
  if (APere >= 0) {
    TListeChampsImportExport sous;
    sous.push_back(std::move(champ));
    pere = std::make_unique<TChampImportExport>(QStringLiteral("Pere"), APere == 1, std::move(sous));
  }
  // The value is initialised after the field has been placed under its parent and before SetFrom
  // runs.
  c->InitialiserValeur();
  ResultatSetFrom r;
  // Only EExceptionImportStatut is caught here; any other exception escapes and fails the test.
  try {
    c->SetFrom(AValeur, TOptionsFormatImportExport(), AAuto);
  } catch (const EExceptionImportStatut& e) {
    r.Classe = e.NomClasse();
    r.Solution = e.Solution();
    r.Message = e.Message();
    r.Valeur = e.Valeur();
  }
  // The value is read after the catch too, so a row checks what a refusal leaves behind. For
  // example, "trop long" keeps all 31 characters without correction, while with correction it is
  // cut to 30.
  r.Val = c->Val();
  return r;
}

TEST(ChampImportString, SetFromTable) {
  struct Cas {
    const char* Nom;
    QString Valeur;
    bool Obligatoire;
    int Pere;
    bool Auto;
    int32_t Max, Min;
    QString Defaut;
    bool AccepterVide;
    QString Val, Classe;
    int Solution;
    QString Message, ValeurException;
  };
  // Thirty 'a' characters; with "b" appended the value has 31 characters, one over the maximum of
  // 30 used below.
  const QString trente = QString(30, u'a');
  // Each row gives the input, the field's settings, the expected value and the expected exception
  // fields. A Max or Min of -1 produces no length refusal in any row.
  const std::vector<Cas> cas = {
      {"obligatoire vide", "", true, -1, false, -1, -1, "", true, "", "EExceptionImportExportChaineObligatoireVide",
       SEI_PasDeSolution, "Le champ obligatoire \"Champ\" est vide", "Champ"},
      {"obligatoire vide, correction", "", true, -1, true, -1, -1, "", true, "", "EExceptionImportExportChaineObligatoireVide",
       SEI_PasDeSolution, "Le champ obligatoire \"Champ\" est vide", "Champ"},
      {"obligatoire sous un pere obligatoire", "", true, 1, false, -1, -1, "", true, "",
       "EExceptionImportExportChaineObligatoireVide", SEI_PasDeSolution, "Le champ obligatoire \"Champ\" est vide", "Champ"},
      {"obligatoire sous un pere facultatif", "", true, 0, false, -1, -1, "", true, "", "", -1, "", ""},
      {"vide refuse", "", false, -1, false, -1, -1, "", false, "", "EExceptionImportExportChaineVide", SEI_ValeurDefaut,
       "Le champ Champ est vide et sera remplacé par la valeur par défaut", "Champ"},
      {"vide refuse, defaut", "", false, -1, true, -1, -1, "D", false, "D", "", -1, "", ""},
      {"vide refuse, sans defaut", "", false, -1, true, -1, -1, "", false, "", "EExceptionImportExportChaineVide",
       SEI_ValeurDefaut, "Le champ Champ est vide et sera remplacé par la valeur par défaut", "Champ"},
      {"blancs", " ab\t", false, -1, false, -1, -1, "", true, " ab\t", "EExceptionImportExportTrim", SEI_Modification,
       "Les espaces présents au début ou à la fin de la valeur seront supprimés.", "\" ab\t\""},
      {"blancs corriges", QStringLiteral(" a\u0001b \u0001"), false, -1, true, -1, -1, "", true, QStringLiteral("a\u0001b"), "",
       -1, "", ""},
      {"trop long", trente + "b", false, -1, false, 30, -1, "", true, trente + "b", "EExceptionImportExportChaineTropLongue",
       SEI_Modification, "La valeur \"" + trente + "b\" est trop longue (30 caractères maximum)", trente + "b"},
      {"trop long coupe", trente + "b", false, -1, true, 30, -1, "", true, trente, "", -1, "", ""},
      {"trop court", "ab", false, -1, false, -1, 3, "", true, "ab", "EExceptionImportExportChaineTropCourte", SEI_AIgnorer,
       "La valeur \"ab\" n'est pas assez longue (3 caractères minimum)", "ab"},
      {"trop court, defaut", "ab", false, -1, true, -1, 3, "xyz", true, "xyz", "", -1, "", ""},
      {"vide admis sous le minimum", "", false, -1, false, -1, 3, "", true, "", "", -1, "", ""},
  };
  // Each expectation is tagged with the row's Nom, so a failure names its case.
  for (const Cas& c : cas) {
    const ResultatSetFrom r = Appliquer(c.Valeur, c.Obligatoire, c.Pere, c.Auto, c.Max, c.Min, c.Defaut, c.AccepterVide);
    EXPECT_EQ(r.Val, c.Val) << c.Nom;
    EXPECT_EQ(r.Classe, c.Classe) << c.Nom;
    EXPECT_EQ(r.Solution, c.Solution) << c.Nom;
    EXPECT_EQ(r.Message, c.Message) << c.Nom;
    EXPECT_EQ(r.Valeur, c.ValeurException) << c.Nom;
  }
}

// Every case runs with Max 20, no minimum and an empty value accepted. With correction, only
// digits and '+' survive: "Tel: +33 (0)1" becomes "+3301". Without correction, "01 23" is left as
// it is and CaractereIncorrect is raised.
TEST(ChampImportTelephone, OnlyDigitsAndPlusAreKept) {
  struct Cas {
    QString Valeur;
    bool Auto;
    QString Val, Classe, Message;
  };
  const std::vector<Cas> cas = {
      {"01 23-45 67", true, "01234567", "", ""},
      {"+33123456789", false, "+33123456789", "", ""},
      {"01 23", false, "01 23", "EExceptionImportExportCaractereIncorrect",
       "Les caractères non numériques de la valeur \"01 23\" seront supprimés."},
      {"Tel: +33 (0)1", true, "+3301", "", ""},
  };
  for (const Cas& c : cas) {
    const ResultatSetFrom r = Appliquer(c.Valeur, false, -1, c.Auto, 20, -1, "", true, true);
    EXPECT_EQ(r.Val, c.Val) << qPrintable(c.Valeur);
    EXPECT_EQ(r.Classe, c.Classe) << qPrintable(c.Valeur);
    EXPECT_EQ(r.Message, c.Message) << qPrintable(c.Valeur);
  }
  // The digits then go through the text rules: the maximum still applies.
  EXPECT_EQ(Appliquer("0 1 2 3 4", false, -1, true, 3, -1, "", true, true).Val, QStringLiteral("012"));
}

// With the default "-" and after InitialiserValeur, the field does not count as filled in.
// LaValeurEstChangee copies the current value into ancien when it reports a change.
TEST(ChampImportString, ValuesChangeOnlyFromTheDefault) {
  TChampImportString champ(QStringLiteral("C"), false);
  champ.SetValDefaut(QStringLiteral("-"));
  champ.InitialiserValeur();
  EXPECT_FALSE(champ.ValeurEstRenseignee());
  QString ancien = QStringLiteral("-");
  // The value still equals ancien "-", so no change is reported.
  EXPECT_FALSE(champ.LaValeurEstChangee(ancien, false));
  champ.SetVal(QStringLiteral("x"));
  // With the flag set, a change counts only from the default: "-" to "x" is reported here, while
  // "x" to "y" is not (next check), though it is reported once the flag is cleared.
  EXPECT_TRUE(champ.LaValeurEstChangee(ancien, true));
  EXPECT_EQ(ancien, QStringLiteral("x"));
  champ.SetVal(QStringLiteral("y"));
  EXPECT_FALSE(champ.LaValeurEstChangee(ancien, true));  // the old value was not empty
  EXPECT_TRUE(champ.LaValeurEstChangee(ancien, false));
  EXPECT_EQ(ancien, QStringLiteral("y"));
}

// The 25 values are joined by ", " with a "\r\n" after the 11th value and then after each further
// 10, and the list ends with ".". The message puts "\r\n " in front of that same text, and a
// one-value list is just "a.".
TEST(ExceptionsImportStatut, TheMessagesOfTheFieldsOfOtherSystems) {
  QStringList valeurs;
  for (int i = 1; i <= 25; ++i) valeurs.append(QString::number(i));
  const EExceptionImportExportEnumere enumere(SEI_PasDeSolution, valeurs);
  const QString liste = QStringLiteral("1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, \r\n12, 13, 14, 15, 16, 17, 18, 19, 20, 21, "
                                       "\r\n22, 23, 24, 25.");
  EXPECT_EQ(enumere.Valeur(), liste);
  EXPECT_EQ(enumere.Message(), "La valeur doit appartenir à la liste de valeurs suivantes : \r\n " + liste);
  EXPECT_EQ(EExceptionImportExportEnumere::TexteListe({QStringLiteral("a")}), QStringLiteral("a."));

  struct Bornes {
    QString Min, Max, Message;
    int Solution;
    QString Valeur;
  };
  // The message names only the bounds that are given. With both bounds empty, the message and the
  // value are empty and Solution reads SEI_OK, although every case is built with SEI_Modification.
  // Genre stays HorsBornes in all four cases.
  for (const Bornes& b : {Bornes{"1", "9", "La valeur est hors bornes.\r\nElle doit être supérieure ou égale à 1 et inférieure ou égale à 9.",
                                 SEI_Modification, "12"},
                          Bornes{"1", "", "La valeur est hors bornes.\r\nElle doit être supérieure ou égale à 1.", SEI_Modification, "12"},
                          Bornes{"", "9", "La valeur est hors bornes.\r\nElle doit être inférieure ou égale à 9.", SEI_Modification, "12"},
                          Bornes{"", "", "", SEI_OK, ""}}) {
    const EExceptionImportExportHorsBornes e(SEI_Modification, b.Min, b.Max, QStringLiteral("12"));
    EXPECT_EQ(e.Message(), b.Message);
    EXPECT_EQ(e.Solution(), b.Solution);
    EXPECT_EQ(e.Valeur(), b.Valeur);
    EXPECT_EQ(e.Genre(), TypeGenreExceptionImport::HorsBornes);
  }
  const EExceptionImportExportDureeIncorrecte duree(SEI_AIgnorer, QStringLiteral("1h"));
  // The second example embeds the decimal separator from ParametresFormat, so the expected text
  // follows the current format settings.
  EXPECT_EQ(duree.Message(), QStringLiteral("La valeur 1h ne peut être convertie en durée.\r\nExemples corrects : 1.15 pour 75 "
                                            "minutes ou 1") + ParametresFormat().SeparateurDecimal +
                                 QStringLiteral("25 pour 75 minutes."));
  EXPECT_EQ(EExceptionImportExportDureeMultiplePasHoraire(SEI_AIgnorer, "7", "15").Message(),
            QStringLiteral("La durée doit être un multiple du pas horaire 15"));
  // The FormatDate message is the caller's text, returned unchanged.
  const EExceptionImportExportFormatDate date(SEI_AIgnorer, QStringLiteral("v"), QStringLiteral("donné par l'appelant"));
  EXPECT_EQ(date.Message(), QStringLiteral("donné par l'appelant"));
  // One family: a single catch of the root takes every member.
  try {
    // Caught through a reference to the base class, Genre still reports the concrete kind,
    // ChaineTropCourte.
    throw EExceptionImportExportChaineTropCourte(SEI_AIgnorer, 3, QStringLiteral("ab"));
  } catch (const EExceptionImportExport& e) {
    EXPECT_EQ(e.Genre(), TypeGenreExceptionImport::ChaineTropCourte);
  }
}

}  // namespace
