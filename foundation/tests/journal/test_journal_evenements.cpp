#include "aide_journal.h"
#include "journaux_essai.h"
#include "chemins.h"
#include "journal_evenements.h"
#include "journal_evenements_html.h"
#include "journal_evenements_systeme.h"
#include "registre.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

class Journaux : public JournalFixture {
 protected:
  void SetUp() override {
    JournalFixture::SetUp();
    FJournaux = TRef<IJournauxEvenements>(Creer<TJournaux>(FDossier.path()));
    FJournaux->CreerJournaux();
  }
  void Declarer(const QString& AIdent, uint32_t ANiveau = 1) {
    FJournaux->DeclarerCategorie(AIdent, AIdent, QString(), true, 1, ANiveau);
  }
  QString Fichier() { return FJournaux->GetNomFichier(GJE_HTML); }

  TRef<IJournauxEvenements> FJournaux;
};

TEST_F(Journaux, FichierEtJournalSystemeCommeDecrits) {
  EXPECT_EQ(Fichier(), FDossier.path() + "/JournalEvenements/Journal.log");
  EXPECT_EQ(FJournaux->GetNomFichier(GJE_Windows), QString());
  EXPECT_EQ(FJournaux->GetFlux(GJE_HTML), nullptr);
  EXPECT_EQ(FJournaux->GetFlux(GJE_Windows), nullptr);
  EXPECT_FALSE(QFileInfo::exists(Fichier()));

  Declarer(QStringLiteral("Application"));
  FJournaux->AjouterEvenement(QStringLiteral("Application"), LireChaine(PrioriteInfo), QStringLiteral("Lancement"),
                              QStringLiteral("Détail"), 1);
  ASSERT_NE(FJournaux->GetFlux(GJE_HTML), nullptr);
  const QByteArray contenu = Lire(Fichier());
  ASSERT_TRUE(contenu.startsWith("\xEF\xBB\xBF<HTML>\r\n"));
  const QByteArray entete = EnteteJournalHTML().toUtf8() + "\r\n";
  ASSERT_TRUE(contenu.startsWith(entete));
  const QByteArray ligne = contenu.mid(entete.size());
  const QByteArray debut = "<SCRIPT>AjouterEvenement (\"" + QByteArray::number(QCoreApplication::applicationPid()) +
                           "\", \"Application\", \"Informations\", \"Lancement\", \"D\xC3\xA9tail\", \"";
  EXPECT_TRUE(ligne.startsWith(debut)) << ligne.constData();
  EXPECT_TRUE(ligne.endsWith("\");</SCRIPT>\r\n")) << ligne.constData();

  // The system journal: the program's name with a blank for an extension, the category's number.
  ASSERT_EQ(FEvenements.size(), 1u);
  EXPECT_EQ(FEvenements[0].Source, NomSourceEvenementsProgramme());
  EXPECT_EQ(FEvenements[0].Source, QFileInfo(CheminExecutable()).fileName() + " ");
  EXPECT_EQ(FEvenements[0].Message, QStringLiteral("Application\r\nLancement\r\nDétail\r\n"));
  EXPECT_EQ(FEvenements[0].Identifiant, 9u);
  EXPECT_EQ(FEvenements[0].Categorie, 0);
  EXPECT_EQ(FEvenements[0].Type, plateforme::EVENEMENT_INFORMATION);
  // Its source recorded under the machine key.
  TRegistre registre;
  registre.FPath = QLatin1String(CleSourcesJournalSysteme) + "\\" + NomSourceEvenementsProgramme();
  EXPECT_EQ(registre.LireMachineClefStr(QStringLiteral("EventMessageFile"), QString()), CheminExecutable());
  EXPECT_EQ(registre.LireMachineClefInt(QStringLiteral("TypesSupported"), 0), 7);
  TEventLogger(NomSourceEvenementsProgramme()).SupprimerClesDeRegistre();
  EXPECT_EQ(registre.LireMachineClefInt(QStringLiteral("TypesSupported"), 0), 0);
}

TEST_F(Journaux, NumerosDesCategoriesDuJournalSysteme) {
  // Built-in categories keep their numbers; the product's new ones follow 8 in their order.
  const struct {
    const char* Ident;
    uint32_t Numero;
  } cas[] = {{"Application", 9}, {"Base", 2}, {"Archivage", 3}, {"Sauvegarde", 4},
             {"Import", 10},     {"Export", 8}, {"Sécurité", 11}};
  for (const auto& c : cas) Declarer(QString::fromUtf8(c.Ident));
  // A second declaration and one without a name change nothing.
  Declarer(QStringLiteral("Application"));
  FJournaux->DeclarerCategorie(QStringLiteral("SansNom"), QString(), QString(), false, 1, 1);
  for (const auto& c : cas) {
    FEvenements.clear();
    FJournaux->AjouterEvenement(QString::fromUtf8(c.Ident), LireChaine(PrioriteInfo), "i", "d", 0);
    ASSERT_EQ(FEvenements.size(), 1u);
    EXPECT_EQ(FEvenements[0].Identifiant, c.Numero) << c.Ident;
  }
  auto windows = Supports<IJournalEvenements>(FJournaux->GetJournal(GJE_Windows));
  auto* systeme = dynamic_cast<TJournalEvenementsWindows*>(windows.get());
  ASSERT_NE(systeme, nullptr);
  EXPECT_EQ(systeme->NbCategories(), 11u);
  EXPECT_EQ(systeme->NumeroCategorie(QStringLiteral("SansNom")), 0u);
}

TEST_F(Journaux, PrioritesEnTypesDEvenement) {
  const struct {
    QString Priorite;
    uint16_t Type;
  } cas[] = {{LireChaine(PrioriteInfo), plateforme::EVENEMENT_INFORMATION},
             {LireChaine(PrioriteWarning), plateforme::EVENEMENT_AVERTISSEMENT},
             {LireChaine(PrioriteSuccesSecurite), plateforme::EVENEMENT_SUCCES_AUDIT},
             {LireChaine(PrioriteEchecSecurite), plateforme::EVENEMENT_ECHEC_AUDIT},
             {LireChaine(PrioriteErreur), plateforme::EVENEMENT_ERREUR},
             {QStringLiteral("informations"), plateforme::EVENEMENT_ERREUR},
             {QString(), plateforme::EVENEMENT_ERREUR}};
  for (const auto& c : cas) {
    FEvenements.clear();
    FJournaux->AjouterEvenement(QStringLiteral("Base"), c.Priorite, "i", "d", 0);
    ASSERT_EQ(FEvenements.size(), 1u);
    EXPECT_EQ(FEvenements[0].Type, c.Type) << qPrintable(c.Priorite);
  }
}

TEST_F(Journaux, NiveauxCategoriesEtJournauxActifs) {
  Declarer(QStringLiteral("Application"), 1);
  const QString info = LireChaine(PrioriteInfo);
  // Above the category's level, or in an undeclared category: the system journal only (id 0 for
  // the unknown category).
  FJournaux->AjouterEvenement(QStringLiteral("Application"), info, "niveau 2", "", 2);
  FJournaux->AjouterEvenement(QStringLiteral("Inconnue"), info, "inconnue", "", 0);
  EXPECT_EQ(FJournaux->GetFlux(GJE_HTML), nullptr);
  ASSERT_EQ(FEvenements.size(), 2u);
  EXPECT_EQ(FEvenements[1].Identifiant, 0u);

  FJournaux->SetNiveauActivation(QStringLiteral("Application"), 2);
  FJournaux->SetJournalActif(GJE_Windows, false);
  FJournaux->AjouterEvenement(QStringLiteral("Application"), info, "niveau 2 admis", "", 2);
  EXPECT_EQ(FEvenements.size(), 2u);
  FJournaux->SetJournalActif(GJE_HTML, false);
  FJournaux->SetJournalActif(GJE_Windows, true);
  FJournaux->AjouterEvenement(QStringLiteral("Application"), info, "fichier inactif", "", 0);
  EXPECT_EQ(FEvenements.size(), 3u);
  const QByteArray contenu = Lire(Fichier());
  EXPECT_TRUE(contenu.contains("niveau 2 admis"));
  EXPECT_FALSE(contenu.contains("\"niveau 2\""));
  EXPECT_FALSE(contenu.contains("inconnue"));
  EXPECT_FALSE(contenu.contains("fichier inactif"));
  // The journals' own category is declared from the start.
  FJournaux->SetJournalActif(GJE_HTML, true);
  FJournaux->AjouterEvenement(QStringLiteral("Interne"), info, "interne", "", 1);
  FJournaux->AjouterEvenement(QStringLiteral("Interne"), info, "interne 2", "", 2);
  EXPECT_TRUE(Lire(Fichier()).contains("\"Interne\", \"Informations\", \"interne\""));
  EXPECT_FALSE(Lire(Fichier()).contains("interne 2"));
}

TEST_F(Journaux, ServiceEtJournauxAbsents) {
  EXPECT_FALSE(ExisteJournauxEvenements());
  TSingletonDictionnaireExtensions::AjouterExtension(IJournauxEvenements::IID, FJournaux);
  EXPECT_TRUE(ExisteJournauxEvenements());
  EXPECT_EQ(GetJournauxEvenements(), FJournaux);
  TSingletonDictionnaireExtensions::SupprimerExtension(IJournauxEvenements::IID);
  EXPECT_FALSE(ExisteJournauxEvenements());
  // Before CreerJournaux nothing exists and nothing happens.
  TRef<IJournauxEvenements> vide(Creer<TJournaux>(FDossier.path()));
  EXPECT_FALSE(vide->GetJournal(GJE_HTML));
  vide->Afficher(GJE_HTML);
  vide->AjouterEvenement(QStringLiteral("Interne"), "p", "i", "d", 0);
  EXPECT_TRUE(FEvenements.empty());
  EXPECT_EQ(vide->GetNomFichier(GJE_HTML), QString());
}

TEST(JournalSysteme, LigneSansRetourNiCaractereDeControle) {
  const struct {
    QString Message;
    QString Ligne;
  } cas[] = {
      {QStringLiteral("Base\r\nInfos\r\nDétail\r\n"), QStringLiteral("[2] Base | Infos | Détail")},
      {QStringLiteral("a\nb\rc\u2028d"), QStringLiteral("[2] a | b | c | d")},
      {QStringLiteral("x\x1b[31my\x7f"), QStringLiteral("[2] x\\x1B[31my\\x7F")},
  };
  for (const auto& c : cas) EXPECT_EQ(plateforme::LigneJournalSysteme(2, c.Message), c.Ligne);
  EXPECT_EQ(plateforme::EnregistrerSourceEvenements(QStringLiteral("  ")), 0);
  EXPECT_FALSE(plateforme::SignalerEvenement(0, 1, 0, 0, QStringLiteral("x")));
}


// Keeps the lines it is given.
class TJournauxRetenus : public TJournauxEssaiVides {
 public:
  QStringList Lignes;
  void AjouterEvenement(const QString&, const QString&, const QString& AInfos, const QString&, uint32_t) override {
    Lignes << AInfos;
  }

 protected:
  ~TJournauxRetenus() override = default;
};

// What the start reports before the journal can take it (no journal yet, or categories not
// declared yet) is written, in order, once it can; afterwards events go in at once.
TEST(JournalisationDesQuePossible, LesEvenementsDuDemarrageAttendentLeJournal) {
  ReprendreJournalisation();  // whatever earlier tests left waiting goes nowhere
  JournaliserDesQuePossible(QStringLiteral("Application"), QStringLiteral("Avertissement"), QStringLiteral("avant 1"));
  TRef<TJournauxRetenus> journaux(Creer<TJournauxRetenus>());
  SuspendreJournalisation();
  TSingletonDictionnaireExtensions::AjouterExtension(IJournauxEvenements::IID,
                                                     TRef<IInterface>(static_cast<IJournauxEvenements*>(journaux.get())));
  JournaliserDesQuePossible(QStringLiteral("Application"), QStringLiteral("Avertissement"), QStringLiteral("avant 2"));
  EXPECT_TRUE(journaux->Lignes.isEmpty());
  ReprendreJournalisation();
  EXPECT_EQ(journaux->Lignes, (QStringList{"avant 1", "avant 2"}));
  JournaliserDesQuePossible(QStringLiteral("Application"), QStringLiteral("Avertissement"), QStringLiteral("après"));
  EXPECT_EQ(journaux->Lignes, (QStringList{"avant 1", "avant 2", "après"}));
  TSingletonDictionnaireExtensions::SupprimerExtension(IJournauxEvenements::IID);
}

}  // namespace
