// The lines an import does not take, counted and named alike by both import windows: the same
// people, one of them without a login, imported from a delimited text and from a directory (a real
// slapd on loopback) give the same count and the same reason, each window naming the line its own
// way; and the report of several bad lines, shown by the program's own message box, saved to a
// picture for the eye.

#include "../../../userbase/tests/aide_gestionnaire_utilisateurs.h"
#include "../../tests/aide_import.h"
#include "../../tests/slapd_essai.h"
#include "autorisation_utilisateur_actif.h"
#include "case_a_cocher.h"
#include "controles_pack.h"
#include "dictionnaire_extensions.h"
#include "fenetres_import_commun.h"
#include "fiche_import_ascii.h"
#include "fiche_import_ldap.h"
#include "fichiers_dialogues.h"
#include "menu_popup.h"
#include "pile_gestion_message_simple.h"
#include "selection_champs.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

// The application framework's maker of the program's message service (installed by the toolkit).
TRef<IGestionMessageSimple> CreerGestionMessageSimpleSkin(bool AValeur);

namespace {

class DialoguesLignesEssai : public IExecuteurDialogueFichier {
 public:
  QStringList Reponses;
  TypeReponseDialogueFichier Executer(const TypeDemandeDialogueFichier&, QWidget*) override {
    TypeReponseDialogueFichier r;
    const QString fichier = Reponses.isEmpty() ? QString() : Reponses.takeFirst();
    r.Ok = !fichier.isEmpty();
    if (r.Ok) r.Fichiers << fichier;
    return r;
  }
};

struct EcranLignesEssai : IActualisable {
  int Actualisations = 0;
  void Actualiser() override { ++Actualisations; }
};

bool AssocierColonne(TFrameImportSelectionChamps* AGrille, int AColonne, const QString& ALibelle) {
  if (AColonne < 0) return false;
  AGrille->PreparerMenuChamps(AColonne);
  for (QAction* a : AGrille->MenuChamps()->actions()) {
    if (a->text().trimmed() != ALibelle) continue;
    AGrille->ChoisirElementMenu(a);
    return true;
  }
  return false;
}

class LignesNonImportees : public EnvironnementBaseControleur {
 public:
  void SetUp() override {
    EnvironnementBaseControleur::SetUp();
    if (HasFatalFailure()) return;
    FActeur = std::make_unique<TPorteeUtilisateurActif>(TPorteeUtilisateurActif::SuperUtilisateur(B->GetTableUtilisateur()));
    FDialogues = std::make_shared<DialoguesLignesEssai>();
    TVmDialogueFichiers::DefinirExecuteur(FDialogues);
    ASSERT_TRUE(FDossier.isValid());
  }
  void TearDown() override {
    DefinirObservateurFichesImport(nullptr);
    TFrameImportSelectionChamps::DefinirObservateurChoixColonnes(nullptr);
    TVmDialogueFichiers::DefinirExecuteur(nullptr);
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
    FActeur.reset();
    EnvironnementBaseControleur::TearDown();
  }
  void Messages(const TRef<IGestionMessageSimple>& AService) {
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
    TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID,
                                                       TRef<IPileGestionMessageSimple>(Creer<TPileGestionMessageSimple>(AService)));
  }
  QString Fichier(const char* ANom, const QByteArray& ATexte) {
    const QString nom = FDossier.filePath(QString::fromLatin1(ANom));
    QFile f(nom);
    if (f.open(QIODevice::WriteOnly)) f.write(ATexte);
    return nom;
  }
  // The delimited-text window: the file, ";" as the separator, the columns mapped by their labels
  // in order (empty: not mapped), then the import.
  void ImporterTexte(const QString& AFichier, const QStringList& ALibelles) {
    FDialogues->Reponses << AFichier;
    DefinirObservateurFichesImport([&](QDialog* AFiche) {
      auto* fiche = static_cast<TFicheImportAsciiUtilisateurOb*>(AFiche);
      AFiche->findChild<TVmCustomCBRB*>(QStringLiteral("SelPointVirgule"))->Click();
      for (int i = 0; i < ALibelles.size(); ++i) {
        if (!ALibelles[i].isEmpty()) {
          ASSERT_TRUE(AssocierColonne(fiche->Grille(), i, ALibelles[i]));
        }
      }
      AFiche->findChild<TVmbsSkinButton*>(QStringLiteral("BtnImporter"))->click();
    });
    OuvrirImportAsciiUtilisateurs(&FEcran);
    DefinirObservateurFichesImport(nullptr);
  }
  uint32_t ParLogin(const char* ALogin) {
    return B->GetTableUtilisateur()->RechercherParLogin(QStringView(QString::fromUtf8(ALogin)));
  }

  std::shared_ptr<DialoguesLignesEssai> FDialogues;
  QTemporaryDir FDossier;
  EcranLignesEssai FEcran;
};

TEST_F(LignesNonImportees, BothWindowsCountAndNameTheLinesAlike) {
  if (!QFile::exists(QStringLiteral("/usr/sbin/slapd"))) {
    if (qEnvironmentVariableIsSet("REQUIRE_SLAPD")) FAIL() << "slapd absent";
    GTEST_SKIP() << "slapd absent";
  }
  // The fixture's three people and a person without login.
  QFile fixture(FichierDonneesLDAP("fixture.ldif"));
  ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
  const QString ldif = Fichier("annuaire.ldif", fixture.readAll() +
                                                    "\ndn: cn=Sans Login,ou=people,dc=example,dc=test\nobjectClass: person\n"
                                                    "cn: Sans Login\nsn: SansLogin\n");
  SlapdEssai serveur;
  QString erreur;
  ASSERT_TRUE(serveur.Demarrer(false, 0, erreur, ldif)) << erreur.toStdString();
  TRef<IGestionMessageSimple> messages(Creer<MessagesEssai>());
  Messages(messages);
  const QStringList& vus = static_cast<MessagesEssai*>(messages.get())->Messages;
  const QString raison = QStringLiteral(" : clé manquante : ni identifiant CAS, ni nom et identifiant de connexion");

  // The directory first: the entries of the class person, uid and sn mapped.
  TFrameImportSelectionChamps::DefinirObservateurChoixColonnes([&](TFicheImportSelectionChamps* AChoix) {
    if (AChoix->Modele().ToutCoche()) AChoix->CliquerCoche(0);
    AChoix->CliquerCoche(0);
    AChoix->CliquerCoche(0);
    for (size_t i = 0; i < AChoix->Modele().Lignes().size(); ++i) {
      const TypeChampAffiche& l = AChoix->Modele().Lignes()[i];
      if (!l.EstGroupe && QStringList{"uid", "sn"}.contains(l.Nom)) AChoix->CliquerCoche(int(i) + 1);
    }
    AChoix->Valider();
  });
  DefinirObservateurFichesImport([&](QDialog* AFiche) {
    auto* fiche = static_cast<TFicheImportUtilisateurOb*>(AFiche);
    AFiche->findChild<QLineEdit*>(QStringLiteral("EditURL"))->setText(QStringLiteral("127.0.0.1:%1").arg(serveur.Port));
    AFiche->findChild<QLineEdit*>(QStringLiteral("EditRacine"))->setText(BaseLDAPEssai);
    AFiche->findChild<TVmbsSkinButton*>(QStringLiteral("BtnConnexion"))->click();
    auto* classes = AFiche->findChild<QComboBox*>(QStringLiteral("CBObjectClass"));
    classes->setCurrentIndex(classes->findText(QStringLiteral("inetOrgPerson")));
    fiche->CBObjectClassChange();
    AFiche->findChild<QLineEdit*>(QStringLiteral("EditFiltre"))->setText(QStringLiteral("objectclass=person"));
    AFiche->findChild<TVmbsSkinButton*>(QStringLiteral("BtnApply"))->click();
    fiche->Grille()->ChoisirColonnes();
    const QStringList colonnes = fiche->Grille()->Modele().Colonnes();
    ASSERT_TRUE(AssocierColonne(fiche->Grille(), int(colonnes.indexOf(QStringLiteral("uid"))), QStringLiteral("Identifiant de connexion")));
    ASSERT_TRUE(AssocierColonne(fiche->Grille(), int(colonnes.indexOf(QStringLiteral("sn"))), QStringLiteral("Nom d'utilisateur")));
    AFiche->findChild<TVmbsSkinButton*>(QStringLiteral("BtnImporter"))->click();
  });
  OuvrirImportUtilisateurs(&FEcran);
  ASSERT_EQ(vus.size(), 1);
  EXPECT_EQ(vus[0], QStringLiteral("\r\n- 3 utilisateurs ont été ajoutés\r\n\r\nUne ligne n'a pas été traitée correctement"
                                   "\r\n- Entrée 4 (cn=Sans Login,ou=people,dc=example,dc=test)") + raison);
  for (const char* login : {"JDUPONT", "MMARTIN", "PDURAND"}) EXPECT_NE(ParLogin(login), 0u) << login;

  // The same people from a text: they are there already; the person without login is counted and
  // named as the directory's entry was.
  ImporterTexte(Fichier("personnes.csv", "Nom;Login\nDupont;jdupont\nMartin;mmartin\nDurand;pdurand\nSansLogin;\n"),
                {QStringLiteral("Nom d'utilisateur"), QStringLiteral("Identifiant de connexion")});
  ASSERT_EQ(vus.size(), 2);
  EXPECT_EQ(vus[1], QStringLiteral("Aucune nouvelle donnée n'a été importée\r\n\r\nUne ligne n'a pas été traitée correctement"
                                   "\r\n- Ligne 5") + raison);
  EXPECT_EQ(FEcran.Actualisations, 2);
}

TEST_F(LignesNonImportees, TheReportOfSeveralBadLinesInTheProgramsBox) {
  // The program's own message service; each box is looked at, saved to a picture, then closed.
  Messages(CreerGestionMessageSimpleSkin(true));
  QStringList textes;
  QSize taille;
  QTimer minuterie;
  minuterie.setInterval(5);
  QPointer<QWidget> derniere;
  QString capture = QStringLiteral("rapport_import_court");
  QObject::connect(&minuterie, &QTimer::timeout, [&] {
    QWidget* boite = QApplication::activeModalWidget();
    if (boite == nullptr || !boite->isVisible() || boite == derniere || boite->inherits("TVmMerePatience")) return;
    derniere = boite;
    if (auto* memo = boite->findChild<QPlainTextEdit*>()) textes << memo->toPlainText();
    taille = boite->size();
    const QString dossier = QStringLiteral(ORB_BINARY_DIR "/import/fenetres/captures");
    QDir().mkpath(dossier);
    boite->grab().save(dossier + u'/' + capture + QStringLiteral(".png"));
    QApplication::setActiveWindow(boite);
    QTest::keyClick(boite, Qt::Key_Escape);
  });
  minuterie.start();
  // A short report: a plain box.
  ImporterTexte(Fichier("court.csv", "Nom;Login\nNoir;znoir\nGris;\n"),
                {QStringLiteral("Nom d'utilisateur"), QStringLiteral("Identifiant de connexion")});
  EXPECT_TRUE(textes.isEmpty());
  capture = QStringLiteral("rapport_import");
  QByteArray texte = "Nom;Prénom;Identifiant;Mail\n";
  texte += "Leroy;Marc;mleroy;marc.leroy@ecole.test\n";
  texte += "Martin;Paul;;paul.martin@ecole.test\n";
  texte += "\n";
  texte += "Superviseur;;spr;pirate@ecole.test\n";
  for (int i = 0; i < 25; ++i) texte += QStringLiteral("Élève%1;;;\n").arg(i).toUtf8();
  texte += "Blanc;Luc;lblanc;luc.blanc@ecole.test\n";
  ImporterTexte(Fichier("classe.csv", texte),
                {QStringLiteral("Nom d'utilisateur"), QStringLiteral("Prénom"), QStringLiteral("Identifiant de connexion"),
                 QStringLiteral("Adresse EMail")});
  minuterie.stop();
  ASSERT_EQ(textes.size(), 1);
  const QStringList lignes = textes[0].split(u'\n');
  EXPECT_EQ(lignes.value(0), QStringLiteral("- 2 utilisateurs ont été ajoutés"));
  EXPECT_TRUE(textes[0].contains(QStringLiteral("2 lignes ont été ignorées\n- Ligne 4 : ligne vide")));
  EXPECT_TRUE(textes[0].contains(QStringLiteral("26 lignes n'ont pas étés traitées correctement\n- Ligne 3 : clé manquante")));
  EXPECT_TRUE(textes[0].contains(QStringLiteral("- Ligne 30 : clé manquante")));
  // The box keeps a size that fits a screen, the text scrolls.
  EXPECT_LT(taille.height(), 600);
  EXPECT_NE(ParLogin("LBLANC"), 0u);
}

}  // namespace
