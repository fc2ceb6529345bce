// The directory import window on the offscreen platform, end to end against a real slapd on
// loopback (started by the fixture) and a real user base: an anonymous connection fills the class
// combo, a class offers its attributes, the column choice keeps five of them, the field menu maps
// them, the preview shows the directory's entries with their complaints, the import creates the
// users with a report that counts the entry it could not take, and the users screen is refreshed
// once. Also: the window's pure rules, a connection that fails, and clicks made while the
// directory is waited for.

#include "../../../userbase/tests/aide_gestionnaire_utilisateurs.h"
#include "../../tests/slapd_essai.h"
#include "autorisation_utilisateur_actif.h"
#include "case_a_cocher.h"
#include "controles_pack.h"
#include "dictionnaire_extensions.h"
#include "fantome.h"
#include "fenetres_import_commun.h"
#include "fiche_import_ldap.h"
#include "fichiers_dialogues.h"
#include "gestion_skin.h"
#include "liste_moteur.h"
#include "import_utilisateurs.h"
#include "menu_popup.h"
#include "pile_gestion_message_simple.h"
#include "placement_fenetres.h"
#include "sauvegarde_format.h"
#include "selec_dialogue.h"
#include "selection_champs.h"
#include "services_interface_utilisateur.h"
#include "source_ldap.h"

#include "attente_patience.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

// Keeps each box's title and text; answers as nobody would (No to a question).
class MessagesTitresEssai : public TObjetInterfacable, public IGestionMessageSimple {
  ORB_INTERFACES(TObjetInterfacable, IGestionMessageSimple)
 public:
  MessagesTitresEssai() : TObjetInterfacable(true) {}
  // Each entry is the box's title, " | ", then its text, kept in the order the boxes came. A box
  // with an empty text still leaves the trailing separator, as in "Connexion impossible, vérifier
  // les informations saisies. | ".
  QStringList Boites;
  // The parent, modal and other flags are ignored. Only the type and buttons decide the answer
  // given back.
  int32_t AfficherMessage(bool, const QString& AMessage, const QString& ATitre, uint8_t AType, uint8_t ABoutons, QObject*, bool,
                          bool) override {
    Boites << ATitre + QStringLiteral(" | ") + AMessage;
    return ReponseSansInterface(AType, ABoutons);
  }
  // Boxes shown with a delay go into the same list, so a test's Boites() sees them in call order
  // with the others.
  void AfficherMessageAvecDelai(const QString& AMessage, const QString& ATitre, int32_t, uint8_t, uint8_t, bool) override {
    Boites << ATitre + QStringLiteral(" | ") + AMessage;
  }
  // Always false, whatever is asked.
  bool GetValeur() override { return false; }

 protected:
  // The destructor is protected, so the object is never deleted with a plain delete. The fixture
  // holds it only through the TRef made in SetUp.
  ~MessagesTitresEssai() override = default;
};

// The selection dialog open now (nil when none).
TVmSelec* SelecOuverte() {
  // Only a visible TVmSelec counts, so a selection dialog that was closed but not yet destroyed is
  // skipped. The first visible one found is returned.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = dynamic_cast<TVmSelec*>(w); d != nullptr && d->isVisible()) return d;
  return nullptr;
}

// The file dialogs answer from a script (an empty answer cancels).
class DialoguesAutoriteEssai : public IExecuteurDialogueFichier {
 public:
  // One answer is taken from the front for each dialog opened, so the answers must be listed in
  // the order the dialogs appear.
  QStringList Reponses;
  TypeReponseDialogueFichier Executer(const TypeDemandeDialogueFichier&, QWidget*) override {
    TypeReponseDialogueFichier r;
    // Once the script runs out, each further dialog gets an empty answer and is cancelled, with
    // r.Ok false and no file.
    const QString fichier = Reponses.isEmpty() ? QString() : Reponses.takeFirst();
    r.Ok = !fichier.isEmpty();
    if (r.Ok) r.Fichiers << fichier;
    return r;
  }
};

// Counts the refreshes the import window asks of the users screen. The tests expect exactly 1 per
// window, whether the import succeeded, failed or was never run.
struct EcranLDAPEssai : IActualisable {
  int Actualisations = 0;
  void Actualiser() override { ++Actualisations; }
};

// Saves a picture of the widget under the build folder's captures directory, creating it first if
// needed. The result of save is not checked, so a failed capture never fails a test.
void CapturerFenetreLDAP(QWidget* AFenetre, const char* ANom) {
  const QString dossier = QStringLiteral(ORB_BINARY_DIR "/import/fenetres/captures");
  QDir().mkpath(dossier);
  AFenetre->grab().save(dossier + u'/' + QString::fromLatin1(ANom) + QStringLiteral(".png"));
}

TEST(FicheImportLDAPRegles, URLFilterAndShownClass) {
  const std::pair<const char*, const char*> urls[] = {
      {"", ""}, {"Serveur", "LDAP://Serveur/"}, {"ldap://Serveur", "LDAP://Serveur/"}, {"LDAP://Serveur/", "LDAP://Serveur/"},
      {"srv:1389", "LDAP://srv:1389/"},
      // TLS from the start: as typed.
      {"ldaps://srv:636", "ldaps://srv:636/"}, {"LDAPS://Srv/", "LDAPS://Srv/"}};
  // The input is streamed into the failure message, so a failing case names the URL that produced
  // it.
  for (const auto& [entree, attendu] : urls) EXPECT_EQ(NormaliserURLLDAP(QString::fromUtf8(entree)), QString::fromUtf8(attendu)) << entree;
  // With an empty filter the class test stands alone. A typed filter is wrapped together with it
  // in "(&...)".
  EXPECT_EQ(FiltreRequeteLDAP(QString()), QStringLiteral("(objectclass=*)"));
  EXPECT_EQ(FiltreRequeteLDAP(QStringLiteral("uid=x")), QStringLiteral("(&(objectclass=*)(uid=x))"));
  // Outer parentheses typed by the user are doubled (the directory refuses the filter).
  EXPECT_EQ(FiltreRequeteLDAP(QStringLiteral("(uid=x)")), QStringLiteral("(&(objectclass=*)((uid=x)))"));
  // ClasseAfficheeLDAP gives the combo index to show, with 0 standing for "-- Sélection multiple
  // --". Index 0 is also shown for an unknown class or for two classes chosen. A single known
  // class gives its position plus one, so posixAccount at position 2 gives 3. An empty choice
  // gives 1 with this list and 0 with no classes.
  const QStringList classes{"inetOrgPerson", "organization", "posixAccount"};
  EXPECT_EQ(ClasseAfficheeLDAP(classes, {}), 1);
  EXPECT_EQ(ClasseAfficheeLDAP({}, {}), 0);
  EXPECT_EQ(ClasseAfficheeLDAP(classes, {"posixAccount"}), 3);
  EXPECT_EQ(ClasseAfficheeLDAP(classes, {"inconnue"}), 0);
  EXPECT_EQ(ClasseAfficheeLDAP(classes, {"inetOrgPerson", "posixAccount"}), 0);
}

// One slapd is shared by every test of the suite and started once. Tests that need a server skip
// when it could not be started; others build their own SlapdEssai.
class FicheImportLDAP : public EnvironnementBaseControleur {
 public:
  static void SetUpTestSuite() {
    // Without the slapd binary FServeur stays null, and ServeurPret then reports the server as
    // absent.
    if (!QFile::exists(QStringLiteral("/usr/sbin/slapd"))) return;
    FServeur = new SlapdEssai;
    // A failed start leaves FServeur set but fills FErreur with the reason, so ServeurPret checks
    // both.
    if (!FServeur->Demarrer(false, 0, FErreur)) return;
  }
  static void TearDownTestSuite() {
    delete FServeur;
    FServeur = nullptr;
  }
  // Each test gets a fresh base from the base fixture. If that setup failed fatally, nothing here
  // is attempted.
  void SetUp() override {
    EnvironnementBaseControleur::SetUp();
    if (HasFatalFailure()) return;
    // The import runs as the super user of the base's user table. The scope is released in
    // TearDown before the base fixture tears down.
    FActeur = std::make_unique<TPorteeUtilisateurActif>(TPorteeUtilisateurActif::SuperUtilisateur(B->GetTableUtilisateur()));
    FMessages = TRef<IGestionMessageSimple>(Creer<MessagesTitresEssai>());
    // Routes the application's message boxes into FMessages, so every box shown during a test is
    // recorded and answered without a screen.
    TSingletonDictionnaireExtensions::AjouterExtension(
        IPileGestionMessageSimple::IID,
        TRef<IPileGestionMessageSimple>(Creer<TPileGestionMessageSimple>(TRef<IGestionMessageSimple>(FMessages.get()))));
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
  }
  // Every observer and the wait runner are cleared, so a lambda that captured a finished test's
  // locals is never called by a later test. The actor is released before the base goes.
  void TearDown() override {
    DefinirObservateurFichesImport(nullptr);
    TFrameImportSelectionChamps::DefinirObservateurChoixColonnes(nullptr);
    DefinirExecuterAvecAttente(nullptr);
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
    FActeur.reset();
    EnvironnementBaseControleur::TearDown();
  }
  // When REQUIRE_SLAPD is set, a missing or failed server becomes a test failure instead of a
  // silent skip.
  bool ServeurPret() {
    if (FServeur != nullptr && FErreur.isEmpty()) return true;
    if (qEnvironmentVariableIsSet("REQUIRE_SLAPD")) ADD_FAILURE() << "slapd absent " << FErreur.toStdString();
    return false;
  }
  // FMessages is always created as a MessagesTitresEssai in SetUp, which is what makes this cast
  // hold.
  const QStringList& Boites() const { return static_cast<MessagesTitresEssai*>(FMessages.get())->Boites; }
  // Returns 0 when no user has that login, which the tests use as "not imported". The lookups use
  // upper-case logins.
  uint32_t ParLogin(const char* ALogin) {
    return B->GetTableUtilisateur()->RechercherParLogin(QStringView(QString::fromUtf8(ALogin)));
  }
  // The field must exist under that object name, since the result of findChild is used directly.
  static void Saisir(QDialog* AFiche, const char* ANom, const QString& ATexte) {
    AFiche->findChild<QLineEdit*>(QString::fromLatin1(ANom))->setText(ATexte);
  }
  // Maps a source column to a user field the way the header menu does. It finds the column by
  // name, fills the menu for that column and picks the action whose trimmed text equals the label.
  // It returns false when either the column or the label is missing.
  static bool Associer(TFrameImportSelectionChamps* AGrille, const char* AColonne, const QString& ALibelle) {
    const int colonne = int(AGrille->Modele().Colonnes().indexOf(QString::fromLatin1(AColonne)));
    if (colonne < 0) return false;
    AGrille->PreparerMenuChamps(colonne);
    for (QAction* a : AGrille->MenuChamps()->actions()) {
      if (a->text().trimmed() != ALibelle) continue;
      AGrille->ChoisirElementMenu(a);
      return true;
    }
    return false;
  }

  // Static so the one server started in SetUpTestSuite serves every test of the suite.
  static inline SlapdEssai* FServeur = nullptr;
  static inline QString FErreur;
  TRef<IGestionMessageSimple> FMessages;
  // Handed to each import window, which asks it to refresh.
  EcranLDAPEssai FEcran;
};

// OuvrirImportUtilisateurs opens the window and the observer drives it while it is open. Results
// are copied into locals and checked only after the window returns, since an ASSERT inside a
// lambda only leaves the lambda.
TEST_F(FicheImportLDAP, ConnectChooseMapPreviewAndImport) {
  if (!ServeurPret()) GTEST_SKIP() << "slapd absent";
  QStringList combo, colonnes, apercu, indication;
  QString rapport, bulle;
  // importerAvant starts true, so a false afterwards proves the observer ran and found the import
  // button disabled.
  bool importerAvant = true, importerApres = false;
  int actualisationsApresImport = -1;
  int lignesApercu = -1;
  // Called when the column choice window opens from ChoisirColonnes below. It must end with
  // Valider so that window returns.
  TFrameImportSelectionChamps::DefinirObservateurChoixColonnes([&](TFicheImportSelectionChamps* AChoix) {
    // Untick everything through the header, then tick the five attributes wanted.
    if (AChoix->Modele().ToutCoche()) AChoix->CliquerCoche(0);
    AChoix->CliquerCoche(0);
    AChoix->CliquerCoche(0);
    EXPECT_TRUE(AChoix->Modele().AucunCoche());
    for (size_t i = 0; i < AChoix->Modele().Lignes().size(); ++i) {
      const TypeChampAffiche& l = AChoix->Modele().Lignes()[i];
      // Click index i + 1 because index 0 is the header's check. Group rows are never ticked, even
      // when their name matches.
      if (!l.EstGroupe && QStringList{"uid", "sn", "givenName", "mail", "telephoneNumber"}.contains(l.Nom))
        AChoix->CliquerCoche(int(i) + 1);
    }
    // With only some rows ticked, the header shows the grey, framed check.
    EXPECT_EQ(AChoix->Modele().ImageEntete(), QStringLiteral("CocheGriseAvecCadre"));
    CapturerFenetreLDAP(AChoix, "fiche_import_selection_champs");
    AChoix->Valider();
  });
  DefinirObservateurFichesImport([&](QDialog* AFiche) {
    auto* fiche = static_cast<TFicheImportUtilisateurOb*>(AFiche);
    importerAvant = AFiche->findChild<QWidget*>(QStringLiteral("BtnImporter"))->isEnabled();
    EXPECT_EQ(fiche->RectangleClient().size(), QSize(792, 510));
    Saisir(AFiche, "EditURL", QStringLiteral("127.0.0.1:%1").arg(FServeur->Port));
    Saisir(AFiche, "EditRacine", BaseLDAPEssai);
    // Anonymous is ticked when the window opens, so no login or password is given here.
    ASSERT_TRUE(AFiche->findChild<TVmCustomCBRB*>(QStringLiteral("CBAnonyme"))->Checked());
    AFiche->findChild<TVmbsSkinButton*>(QStringLiteral("BtnConnexion"))->click();
    auto* classes = AFiche->findChild<QComboBox*>(QStringLiteral("CBObjectClass"));
    for (int i = 0; i < classes->count(); ++i) combo << classes->itemText(i);
    classes->setCurrentIndex(classes->findText(QStringLiteral("inetOrgPerson")));
    // Called directly after the index is set, so the attributes of inetOrgPerson are offered
    // before the filter is applied.
    fiche->CBObjectClassChange();
    // The chosen classes only choose the offered attributes: the filter chooses the entries.
    Saisir(AFiche, "EditFiltre", QStringLiteral("uid=*"));
    AFiche->findChild<TVmbsSkinButton*>(QStringLiteral("BtnApply"))->click();
    TFrameImportSelectionChamps* grille = fiche->Grille();
    // Opens the column choice, whose observer above keeps the five attributes. The grid then holds
    // exactly those columns.
    grille->ChoisirColonnes();
    colonnes = grille->Modele().Colonnes();
    ASSERT_TRUE(Associer(grille, "uid", QStringLiteral("Identifiant de connexion")));
    ASSERT_TRUE(Associer(grille, "sn", QStringLiteral("Nom d'utilisateur")));
    ASSERT_TRUE(Associer(grille, "givenName", QStringLiteral("Prénom")));
    ASSERT_TRUE(Associer(grille, "mail", QStringLiteral("Adresse EMail")));
    ASSERT_TRUE(Associer(grille, "telephoneNumber", QStringLiteral("Téléphone fixe")));
    // Read only after the five columns are mapped, whereas importerAvant was read before any
    // connection.
    importerApres = AFiche->findChild<QWidget*>(QStringLiteral("BtnImporter"))->isEnabled();
    lignesApercu = grille->Modele().NbLignes();
    const int uid = int(grille->Modele().Colonnes().indexOf(QStringLiteral("uid")));
    const int tel = int(grille->Modele().Colonnes().indexOf(QStringLiteral("telephoneNumber")));
    // Preview rows are counted from 1 up to NbLignes.
    for (int row = 1; row <= lignesApercu; ++row) {
      apercu << grille->Modele().TexteCellule(uid, row);
      indication << grille->Modele().Indication(tel, row);
    }
    {
      // The hint over a cell with a complaint.
      TKrVStringList* liste = grille->Liste();
      // Finds the first preview row whose telephone cell carries a complaint. If none has one, row
      // ends past the last row and the tooltip checks below fail.
      int row = 1;
      while (row <= lignesApercu && grille->Modele().Indication(tel, row).isEmpty()) ++row;
      // A preview row is turned into a grid row by adding the fixed header rows less one. With 2
      // fixed rows, preview row 1 is grid row 2.
      const QPoint centre = liste->Liste.CellRect(tel, liste->Liste.FixedRows() + row - 1).center();
      QHelpEvent aide(QEvent::ToolTip, centre, liste->viewport()->mapToGlobal(centre));
      QCoreApplication::sendEvent(liste->viewport(), &aide);
      bulle = QToolTip::text();
    }
    CapturerFenetreLDAP(AFiche, "fiche_import_ldap");
    // The preview alone must create no user; MMARTIN only appears after the import.
    EXPECT_EQ(ParLogin("MMARTIN"), 0u);  // the preview writes nothing
    AFiche->findChild<TVmbsSkinButton*>(QStringLiteral("BtnImporter"))->click();
    // Read straight after the import click and before the window closes. Together with the final
    // check, this shows the one refresh comes from the import and closing adds none.
    actualisationsApresImport = FEcran.Actualisations;
    // The first box recorded is the import report, since no box came before it in this run.
    rapport = Boites().value(0);
  });
  OuvrirImportUtilisateurs(&FEcran);
  EXPECT_FALSE(importerAvant);
  // Every object class found in the directory, with the multiple-selection entry first, in exactly
  // this order.
  EXPECT_EQ(combo, (QStringList{"-- Sélection multiple --", "dcObject", "inetOrgPerson", "organization", "organizationalUnit",
                                "posixAccount", "testExtras"}));
  EXPECT_EQ(colonnes.size(), 5);
  for (const char* c : {"uid", "sn", "givenName", "mail", "telephoneNumber"}) EXPECT_TRUE(colonnes.contains(QString::fromLatin1(c))) << c;
  EXPECT_TRUE(importerApres);
  // Three entries match "uid=*" in the shared directory.
  ASSERT_EQ(lignesApercu, 3);
  apercu.sort();
  EXPECT_EQ(apercu, (QStringList{"jdupont", "mmartin", "pdurand"}));
  // Of the three preview rows, exactly one telephone cell carries the complaint.
  EXPECT_EQ(indication.filter(QStringLiteral("Ce champ sera modifié !")).size(), 1) << indication.join(u'|').toStdString();
  EXPECT_TRUE(bulle.startsWith(QStringLiteral("Ce champ sera modifié !"))) << bulle.toStdString();
  EXPECT_TRUE(bulle.contains(QStringLiteral("\"+33 1 23 45 67 89\""))) << bulle.toStdString();
  EXPECT_EQ(actualisationsApresImport, 1);
  // jdupont's telephone has blanks: without correction the entry cannot be taken, and the report
  // says so, naming the entry and why, instead of dropping it silently.
  EXPECT_EQ(rapport, QStringLiteral("Rapport d'import | \r\n- 2 utilisateurs ont été ajoutés\r\n\r\nUne ligne n'a pas été "
                                    "traitée correctement\r\n- Entrée 1 (uid=jdupont,ou=people,dc=example,dc=test) : valeur "
                                    "refusée : Les caractères non numériques de la valeur \"+33 1 23 45 67 89\" seront supprimés."));
  EXPECT_NE(ParLogin("MMARTIN"), 0u);
  EXPECT_NE(ParLogin("PDURAND"), 0u);
  // The refused entry created no user, while the two others did.
  EXPECT_EQ(ParLogin("JDUPONT"), 0u);
  // Leaving with "Fermer" (here: Cancel by the observer's end, which asks nothing).
  EXPECT_EQ(FEcran.Actualisations, 1);
}

// Builds a directory of 1,200 people behind a soft size limit of 500, serves it over TLS and logs
// in with a password. Every entry must still be imported.
TEST_F(FicheImportLDAP, ADirectoryBeyondItsLimitOverLdapsFromAPrivateAuthorityImportedWhole) {
  if (!ServeurPret()) GTEST_SKIP() << "slapd absent";
  // A server of this test's own: 1,200 people behind a limit of 500 that paging passes, its
  // certificate from an authority of the test's own (given to the window as a folder).
  QTemporaryDir dossier;
  const QString ldif = dossier.filePath(QStringLiteral("personnes.ldif"));
  ASSERT_TRUE(EcrireLdifPersonnesEssai(ldif, 1200));
  SlapdEssai serveur;
  TypeOptionsSlapdEssai options;
  options.AvecTLS = true;
  // size.prtotal=unlimited lets paged searches go past the soft limit of 500, so reading all 1,200
  // depends on paging.
  options.Limites = QStringLiteral("size.soft=500 size.prtotal=unlimited");
  options.Ldif = ldif;
  QString erreur;
  ASSERT_TRUE(serveur.Demarrer(options, erreur)) << erreur.toStdString();
  uint32_t maximum = 0, atteint = 0;
  // Keeps the values seen at each progress call. After the import, the last call's maximum and
  // value remain.
  DefinirObservateurAttenteImport([&](IProgression* AProgression) {
    if (TVmMerePatience* attente = FenetreDeProgression(AProgression)) {
      maximum = attente->Valeurs().ValeurMax();
      atteint = attente->Valeurs().Valeur();
    }
  });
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
  QString url;
  QStringList combo;
  DefinirObservateurFichesImport([&](QDialog* AFiche) {
    auto* fiche = static_cast<TFicheImportUtilisateurOb*>(AFiche);
    Saisir(AFiche, "EditURL", serveur.URLTLS());
    Saisir(AFiche, "EditRacine", BaseLDAPEssai);
    // Anonymous starts ticked, so this click unticks it and the login and password below are used.
    AFiche->findChild<TVmCustomCBRB*>(QStringLiteral("CBAnonyme"))->Click();
    Saisir(AFiche, "EditLogin", LoginJDupont);
    Saisir(AFiche, "EditPwd", QStringLiteral("motdepasse1"));
    // The folder of the test's own certificate authority, given to the window for the ldaps
    // connection.
    Saisir(AFiche, "EditAutoriteCertification", serveur.DossierCA);
    AFiche->findChild<TVmbsSkinButton*>(QStringLiteral("BtnConnexion"))->click();
    url = AFiche->findChild<QLineEdit*>(QStringLiteral("EditURL"))->text();
    auto* classes = AFiche->findChild<QComboBox*>(QStringLiteral("CBObjectClass"));
    for (int i = 0; i < classes->count(); ++i) combo << classes->itemText(i);
    classes->setCurrentIndex(classes->findText(QStringLiteral("inetOrgPerson")));
    fiche->CBObjectClassChange();
    Saisir(AFiche, "EditFiltre", QStringLiteral("uid=u*"));
    AFiche->findChild<TVmbsSkinButton*>(QStringLiteral("BtnApply"))->click();
    fiche->Grille()->ChoisirColonnes();
    ASSERT_TRUE(Associer(fiche->Grille(), "uid", QStringLiteral("Identifiant de connexion")));
    ASSERT_TRUE(Associer(fiche->Grille(), "sn", QStringLiteral("Nom d'utilisateur")));
    CapturerFenetreLDAP(AFiche, "fiche_import_ldap_tls");
    AFiche->findChild<TVmbsSkinButton*>(QStringLiteral("BtnImporter"))->click();
  });
  OuvrirImportUtilisateurs(&FEcran);
  DefinirObservateurAttenteImport(nullptr);
  // The URL field is rewritten on connecting: ldaps is kept as given and only the trailing slash
  // is added.
  EXPECT_EQ(url, serveur.URLTLS() + u'/');
  EXPECT_TRUE(combo.contains(QStringLiteral("inetOrgPerson")));
  EXPECT_EQ(Boites(), QStringList{QStringLiteral("Rapport d'import | \r\n- 1200 utilisateurs ont été ajoutés")});
  // Logins on both sides of the server limit (U00499, U00500) and the last one (U01199) prove the
  // pages beyond 500 were read.
  for (const char* login : {"U00000", "U00499", "U00500", "U01199"}) EXPECT_NE(ParLogin(login), 0u) << login;
  // The wait window counted the entries as they went.
  EXPECT_EQ(maximum, 1200u);
  // The value counts from 0, so the 1,200th entry leaves 1199 against a maximum of 1200.
  EXPECT_EQ(atteint, 1199u);
  EXPECT_EQ(FEcran.Actualisations, 1);
}

// Needs no server: the format is only saved and read back.
TEST_F(FicheImportLDAP, TheCertificateAuthorityIsKeptWithTheFormat) {
  QTemporaryDir dossier;
  const QString format = dossier.filePath(QStringLiteral("annuaire.xml"));
  const QString autorite = dossier.filePath(QStringLiteral("autorites"));
  auto dialogues = std::make_shared<DialoguesAutoriteEssai>();
  // The only scripted answer, used by the save dialog opened by BtnSaveFormat.
  dialogues->Reponses << format;
  TVmDialogueFichiers::DefinirExecuteur(dialogues);
  DefinirObservateurFichesImport([&](QDialog* AFiche) {
    Saisir(AFiche, "EditURL", QStringLiteral("ldaps://annuaire.ecole.test:636"));
    AFiche->findChild<QLineEdit*>(QStringLiteral("EditAutoriteCertification"))->setText(autorite);
    AFiche->findChild<TVmbsSkinButton*>(QStringLiteral("BtnSaveFormat"))->click();
  });
  OuvrirImportUtilisateurs(&FEcran);
  TImportExportSauvegardeFormat relu;
  TViewImportSimulationLDAP vue;
  // Reads the saved format into a simulation view, so the stored LDAP source can be checked
  // without opening a window.
  relu.LireLesParametresDImport(format, nullptr, &vue, nullptr, true);
  EXPECT_EQ(vue.ViewSourceLDAP()->FAutoriteCertification, autorite);
  // The URL is stored already normalised, with the trailing slash added.
  EXPECT_EQ(vue.ViewSourceLDAP()->FURLServeur, QStringLiteral("ldaps://annuaire.ecole.test:636/"));
  // The next window opens the format and shows the authority again.
  QString montree;
  DefinirObservateurFichesImport([&](QDialog* AFiche) {
    montree = AFiche->findChild<QLineEdit*>(QStringLiteral("EditAutoriteCertification"))->text();
  });
  // This second window's observer only reads the authority field.
  OuvrirImportUtilisateurs(&FEcran);
  EXPECT_EQ(montree, autorite);
  // The executor is restored even when a check above failed, since only EXPECTs come before it.
  TVmDialogueFichiers::DefinirExecuteur(nullptr);
}

TEST_F(FicheImportLDAP, TheWindowsComponentsByName) {
  // Built directly through the form factory with no parent. The window is owned by the unique_ptr
  // and is not shown.
  std::unique_ptr<TFicheImportUtilisateurOb> fiche(
      static_cast<TFicheImportUtilisateurOb*>(ClasseFiche<TFicheImportUtilisateurOb>()(nullptr)));
  for (const char* nom : {"LabelTypeDonnees", "CBChoixDonnees", "LabelLibelleNomFormat", "LabelNomFormat", "BtnLoadFormat",
                          "BtnSaveFormat", "LabelTitreConnexion", "LabelURL", "EditURL", "LabelRacine", "EditRacine", "LabelLogin",
                          "EditLogin", "LabelPwd", "EditPwd", "CBAnonyme", "CBMemoriserMdp", "BtnConnexion",
                          "LabelTitreVisualisation", "LabelObjet", "CBObjectClass", "LabelFiltre", "EditFiltre", "BtnApply",
                          "CBToutVisualiser", "PanelVisualisation", "PanelFondVisualisation", "CheckBoxFermerImport", "BtnFermer",
                          "BtnImporter", "ImageResizeBox", "BtnChoixColonnes", "LabelAutoriteCertification",
                          "EditAutoriteCertification", "BtnAutoriteCertification"})
    EXPECT_NE(fiche->findChild<QObject*>(QString::fromLatin1(nom)), nullptr) << nom;
  EXPECT_EQ(fiche->findChild<QLineEdit*>(QStringLiteral("EditPwd"))->echoMode(), QLineEdit::Password);
  EXPECT_EQ(fiche->Caption(), QStringLiteral("Import de données depuis un LDAP"));
  EXPECT_EQ(fiche->findChild<QComboBox*>(QStringLiteral("CBChoixDonnees"))->itemText(0), QStringLiteral("Utilisateurs"));
  // Its placement is remembered under its own class name when it goes.
  fiche->setGeometry(4, 6, 700, 400);
  // Destroying the window writes its placement to the user registry under its class name.
  fiche.reset();
  ObjRegistre::TRegistre registre;
  const auto lu = Registre::AnalyserPlacement(
      registre.LireUserClef(Registre::CleApplication() + QStringLiteral("Windows"), QStringLiteral("TFicheImportUtilisateurOb")));
  // The other tests open the window at its default place.
  registre.EcrireUserClef(Registre::CleApplication() + QStringLiteral("Windows"), QStringLiteral("TFicheImportUtilisateurOb"), QString());
  ASSERT_TRUE(lu.has_value());
  EXPECT_EQ(lu->Rectangle, QRect(4, 6, 700, 400));
}

// Needs no server: an empty URL stays empty after normalising, so the connection cannot succeed.
TEST_F(FicheImportLDAP, AFailedConnectionShowsItsMessageAsTheTitle) {
  bool visualisation = true, importer = true;
  DefinirObservateurFichesImport([&](QDialog* AFiche) {
    Saisir(AFiche, "EditURL", QString());
    Saisir(AFiche, "EditRacine", BaseLDAPEssai);
    AFiche->findChild<TVmbsSkinButton*>(QStringLiteral("BtnConnexion"))->click();
    visualisation = AFiche->findChild<QWidget*>(QStringLiteral("PanelVisualisation"))->isEnabled();
    importer = AFiche->findChild<QWidget*>(QStringLiteral("BtnImporter"))->isEnabled();
  });
  OuvrirImportUtilisateurs(&FEcran);
  // The failure text is the box's title and its text is empty.
  EXPECT_EQ(Boites(), QStringList{QStringLiteral("Connexion impossible, vérifier les informations saisies. | ")});
  EXPECT_FALSE(visualisation);
  EXPECT_FALSE(importer);
}

// Replaces the wait runner. At each wait it records the text and whether the window was enabled,
// posts a click on "Appliquer", then runs the task.
TEST_F(FicheImportLDAP, ClicksMadeWhileTheDirectoryIsWaitedForAreDropped) {
  if (!ServeurPret()) GTEST_SKIP() << "slapd absent";
  QStringList attentes;
  QList<bool> actives;
  QDialog* fenetre = nullptr;
  DefinirExecuterAvecAttente([&](const QString& ATexte, const std::function<void()>& ATache) {
    attentes << ATexte;
    // fenetre is set by the window observer before the connect click, which is what triggers the
    // first wait.
    actives << fenetre->isEnabled();
    // A click on "Appliquer" arrives while the directory is busy.
    QWidget* appliquer = fenetre->findChild<QWidget*>(QStringLiteral("BtnApply"));
    const QPointF centre(appliquer->width() / 2.0, appliquer->height() / 2.0);
    // Posted, not sent: the press and release only reach the button when the event loop next runs,
    // after the window was seen disabled.
    QCoreApplication::postEvent(appliquer, new QMouseEvent(QEvent::MouseButtonPress, centre, appliquer->mapToGlobal(centre),
                                                           Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(appliquer, new QMouseEvent(QEvent::MouseButtonRelease, centre, appliquer->mapToGlobal(centre),
                                                           Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    ATache();
  });
  DefinirObservateurFichesImport([&](QDialog* AFiche) {
    fenetre = AFiche;
    Saisir(AFiche, "EditURL", QStringLiteral("127.0.0.1:%1").arg(FServeur->Port));
    Saisir(AFiche, "EditRacine", BaseLDAPEssai);
    AFiche->findChild<TVmbsSkinButton*>(QStringLiteral("BtnConnexion"))->click();
    // Lets the posted clicks be delivered before the observer returns.
    QCoreApplication::processEvents();
  });
  OuvrirImportUtilisateurs(&FEcran);
  // Exactly these two waits: neither posted click on "Appliquer" started another read.
  EXPECT_EQ(attentes, (QStringList{"Connexion au LDAP...", "Lecture des données du LDAP..."}));
  EXPECT_EQ(actives, (QList<bool>{false, false}));
}

// The product's window, noting the result each import passes on.
class FicheImportLDAPResultats : public TFicheImportUtilisateurOb {
 public:
  using TFicheImportUtilisateurOb::TFicheImportUtilisateurOb;
  QList<bool> Resultats;
  // Records each result the window passes on after an import, in order.
  void ApresImportResultat(bool AResultat) override { Resultats << AResultat; }
};

// Connects anonymously to the test server and chooses inetOrgPerson with the filter.
void ConnecterEssai(QDialog* AFiche, quint16 APort, const QString& AFiltre) {
  // The window given by the observer is a TFicheImportLDAP, which CBObjectClassChange needs.
  auto* fiche = static_cast<TFicheImportLDAP*>(AFiche);
  AFiche->findChild<QLineEdit*>(QStringLiteral("EditURL"))->setText(QStringLiteral("127.0.0.1:%1").arg(APort));
  AFiche->findChild<QLineEdit*>(QStringLiteral("EditRacine"))->setText(BaseLDAPEssai);
  AFiche->findChild<TVmbsSkinButton*>(QStringLiteral("BtnConnexion"))->click();
  auto* classes = AFiche->findChild<QComboBox*>(QStringLiteral("CBObjectClass"));
  // CBObjectClassChange is called right after, so the class's attributes are offered before the
  // filter is applied.
  classes->setCurrentIndex(classes->findText(QStringLiteral("inetOrgPerson")));
  fiche->CBObjectClassChange();
  AFiche->findChild<QLineEdit*>(QStringLiteral("EditFiltre"))->setText(AFiltre);
  AFiche->findChild<TVmbsSkinButton*>(QStringLiteral("BtnApply"))->click();
}

// The window is built here instead of through OuvrirImportUtilisateurs, so its import results can
// be read after it closes.
TEST_F(FicheImportLDAP, AFailedImportIsShownAndReportedAsFailed) {
  if (!ServeurPret()) GTEST_SKIP() << "slapd absent";
  // A server of this test's own, stopped between the preview and the import.
  SlapdEssai serveur;
  QString erreur;
  ASSERT_TRUE(serveur.Demarrer(false, 0, erreur)) << erreur.toStdString();
  std::unique_ptr<FicheImportLDAPResultats> fiche(
      static_cast<FicheImportLDAPResultats*>(ClasseFiche<FicheImportLDAPResultats>()(nullptr)));
  // The refresh count still comes from FEcran, as in the windows opened by
  // OuvrirImportUtilisateurs.
  fiche->SetEcran(&FEcran);
  QString boite;
  DefinirObservateurFichesImport([&](QDialog* AFiche) {
    ConnecterEssai(AFiche, serveur.Port, QStringLiteral("uid=*"));
    ASSERT_TRUE(Associer(fiche->Grille(), "uid", QStringLiteral("Identifiant de connexion")));
    ASSERT_TRUE(Associer(fiche->Grille(), "sn", QStringLiteral("Nom d'utilisateur")));
    // No box before the stop, so the first box afterwards is the import's own.
    ASSERT_TRUE(Boites().isEmpty()) << Boites().join(u'/').toStdString();
    serveur.Arreter();
    AFiche->findChild<TVmbsSkinButton*>(QStringLiteral("BtnImporter"))->click();
    boite = Boites().value(0);
  });
  ExecuterFicheImport(fiche.get());
  // The failure is shown (never a report of success) and passed on as a failure.
  EXPECT_TRUE(boite.startsWith(QStringLiteral("Rapport d'import | "))) << boite.toStdString();
  // "ajout" appears in each success line ("ajoutés", "ajouté"), so its absence means nothing is
  // reported as added.
  EXPECT_FALSE(boite.contains(QStringLiteral("ajout")));
  EXPECT_GT(boite.size(), QStringLiteral("Rapport d'import | ").size());
  EXPECT_EQ(fiche->Resultats, QList<bool>{false});
  // The screen is refreshed once even though the import failed.
  EXPECT_EQ(FEcran.Actualisations, 1);
  EXPECT_EQ(ParLogin("MMARTIN"), 0u);
}

TEST_F(FicheImportLDAP, WhereTheServerCutsTheDirectoryTheReportSaysSo) {
  if (!ServeurPret()) GTEST_SKIP() << "slapd absent";
  // A server whose limit of 3 holds for paged searches too: the import reads 3 of the 5 entries.
  SlapdEssai serveur;
  QString erreur;
  // The 3 sets the server's size limit, which also holds for paged searches.
  ASSERT_TRUE(serveur.Demarrer(false, 3, erreur)) << erreur.toStdString();
  DefinirObservateurFichesImport([&](QDialog* AFiche) {
    // An empty filter reads every entry, so the limit of 3 cuts the 5 entries short.
    ConnecterEssai(AFiche, serveur.Port, QString());
    ASSERT_TRUE(Associer(static_cast<TFicheImportLDAP*>(AFiche)->Grille(), "uid", QStringLiteral("Identifiant de connexion")));
    AFiche->findChild<TVmbsSkinButton*>(QStringLiteral("BtnImporter"))->click();
  });
  OuvrirImportUtilisateurs(&FEcran);
  ASSERT_FALSE(Boites().isEmpty());
  EXPECT_TRUE(Boites().last().startsWith(QStringLiteral("Rapport d'import | "))) << Boites().last().toStdString();
  // The truncation notice ends the report, after the lines on the entries read.
  EXPECT_TRUE(Boites().last().endsWith(QStringLiteral("\r\n\r\nLe serveur a limité le nombre d'entrées renvoyées : une partie de "
                                                      "l'annuaire n'a pas été lue.")))
      << Boites().last().toStdString();
}

TEST_F(FicheImportLDAP, AFilterTheDirectoryRefusesEmptiesThePreview) {
  if (!ServeurPret()) GTEST_SKIP() << "slapd absent";
  bool importer = true;
  DefinirObservateurFichesImport([&](QDialog* AFiche) {
    ConnecterEssai(AFiche, FServeur->Port, QStringLiteral("uid=*"));
    TFrameImportSelectionChamps* grille = static_cast<TFicheImportLDAP*>(AFiche)->Grille();
    ASSERT_TRUE(Associer(grille, "uid", QStringLiteral("Identifiant de connexion")));
    // The window is never shown smaller than its own minimum size.
    EXPECT_LE(AFiche->minimumWidth(), AFiche->width());
    EXPECT_LE(AFiche->minimumHeight(), AFiche->height());
    // The keyboard selects the second column and Delete removes it from the source's columns.
    const QStringList avant = grille->Modele().Colonnes();
    // Two Right keys select the second column, the one at index 1, which Delete then removes, as
    // attendu shows.
    QKeyEvent droite(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(grille->Liste(), &droite);
    QCoreApplication::sendEvent(grille->Liste(), &droite);
    QKeyEvent supprimer(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(grille->Liste(), &supprimer);
    QStringList attendu = avant;
    attendu.removeAt(1);
    EXPECT_EQ(grille->Modele().Colonnes(), attendu);
    // Removing a column counts as changing the import format.
    EXPECT_TRUE(static_cast<TFicheImportLDAP*>(AFiche)->FormatModifie());
    {
      // A column's name (the first header row) dragged out of the list removes that column; the
      // dragged ghost shows its name.
      TKrVStringList* liste = grille->Liste();
      QWidget* v = liste->viewport();
      // Two fixed rows, the first holding the column names, so cell (0, 0) is the first column's
      // name.
      ASSERT_EQ(liste->Liste.FixedRows(), 2);
      const QPoint nom = liste->Liste.CellRect(0, 0).center();
      // 200 pixels below the viewport, well outside the list, so the release drops the column
      // instead of moving it.
      const QPoint dehors(nom.x(), v->height() + 200);
      QMouseEvent presse(QEvent::MouseButtonPress, QPointF(nom), QPointF(v->mapToGlobal(nom)), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
      QCoreApplication::sendEvent(v, &presse);
      EXPECT_EQ(grille->ColonneSelectionnee(), 0);
      // A move with the left button held starts the drag, which shows the ghost.
      QMouseEvent bouge(QEvent::MouseMove, QPointF(dehors), QPointF(v->mapToGlobal(dehors)), Qt::NoButton, Qt::LeftButton,
                        Qt::NoModifier);
      QCoreApplication::sendEvent(v, &bouge);
      ASSERT_NE(liste->Fantome(), nullptr);
      EXPECT_EQ(liste->Fantome()->Texte(), attendu.value(0));
      QMouseEvent relache(QEvent::MouseButtonRelease, QPointF(dehors), QPointF(v->mapToGlobal(dehors)), Qt::LeftButton,
                          Qt::NoButton, Qt::NoModifier);
      QCoreApplication::sendEvent(v, &relache);
      attendu.removeAt(0);
      EXPECT_EQ(grille->Modele().Colonnes(), attendu);
    }
    // A filter typed with its parentheses: doubled, the directory refuses it.
    AFiche->findChild<QLineEdit*>(QStringLiteral("EditFiltre"))->setText(QStringLiteral("(uid=*)"));
    AFiche->findChild<TVmbsSkinButton*>(QStringLiteral("BtnApply"))->click();
    importer = AFiche->findChild<QWidget*>(QStringLiteral("BtnImporter"))->isEnabled();
    // Painting the emptied grid after the refused search.
    AFiche->grab();  // the emptied grid paints
  });
  OuvrirImportUtilisateurs(&FEcran);
  // The refusal has an empty title and its message as the text.
  EXPECT_EQ(Boites().value(0), QStringLiteral(" | Execution de la recherche interrompue."));
  EXPECT_FALSE(importer);
}

// With CheckBoxFermerImport ticked, the import closes the window with mrOk, but only after the
// save question. The question gets No from the recording boxes.
TEST_F(FicheImportLDAP, WithTheCloseBoxTheSaveQuestionComesBeforeTheImport) {
  if (!ServeurPret()) GTEST_SKIP() << "slapd absent";
  int resultat = -1;
  int choixProposes = -1;
  QString titreChoix;
  DefinirObservateurFichesImport([&](QDialog* AFiche) {
    auto* fiche = static_cast<TFicheImportLDAP*>(AFiche);
    ConnecterEssai(AFiche, FServeur->Port, QStringLiteral("uid=mmartin"));
    // "-- Sélection multiple --" then cancelling the choice changes nothing.
    auto* classes = AFiche->findChild<QComboBox*>(QStringLiteral("CBObjectClass"));
    classes->setCurrentIndex(0);
    // Runs once the selection dialog opened by CBObjectClassChange is up and its event loop turns.
    // Without a dialog, nothing is recorded and choixProposes stays -1.
    QTimer::singleShot(0, [&] {
      TVmSelec* choix = SelecOuverte();
      if (choix == nullptr) return;
      choixProposes = choix->Liste()->Modele().Nombre;
      titreChoix = choix->Caption();
      // Closing with 2 leaves the classes as they were: inetOrgPerson stays chosen and shown.
      choix->Fermer(2);
    });
    fiche->CBObjectClassChange();
    EXPECT_EQ(fiche->ClassesChoisies(), QStringList{QStringLiteral("inetOrgPerson")});
    EXPECT_EQ(classes->currentText(), QStringLiteral("inetOrgPerson"));
    ASSERT_TRUE(Associer(fiche->Grille(), "uid", QStringLiteral("Identifiant de connexion")));
    ASSERT_TRUE(Associer(fiche->Grille(), "sn", QStringLiteral("Nom d'utilisateur")));
    AFiche->findChild<TVmCustomCBRB*>(QStringLiteral("CheckBoxFermerImport"))->Click();
    AFiche->findChild<TVmbsSkinButton*>(QStringLiteral("BtnImporter"))->click();
    // Read inside the observer, once the import has closed the window.
    resultat = fiche->ResultatFermeture();
  });
  OuvrirImportUtilisateurs(&FEcran);
  // The six directory classes, without the combo's multiple-selection entry.
  EXPECT_EQ(choixProposes, 6);
  EXPECT_EQ(titreChoix, QStringLiteral("Sélection des Classes"));
  EXPECT_EQ(resultat, int(mrOk));
  // The save question comes first and the report second, both in one run.
  EXPECT_EQ(Boites(), (QStringList{QStringLiteral(" | Avant de quitter, voulez-vous enregistrer ce format d'import ?"),
                                   QStringLiteral("Rapport d'import | \r\n- Un utilisateur a été ajouté")}));
  EXPECT_NE(ParLogin("MMARTIN"), 0u);
}

TEST_F(FicheImportLDAP, SeveralClassesChosenInTheSelectionDialog) {
  if (!ServeurPret()) GTEST_SKIP() << "slapd absent";
  QStringList choisies, preselection;
  QString affichee;
  DefinirObservateurFichesImport([&](QDialog* AFiche) {
    auto* fiche = static_cast<TFicheImportLDAP*>(AFiche);
    ConnecterEssai(AFiche, FServeur->Port, QStringLiteral("uid=*"));
    auto* classes = AFiche->findChild<QComboBox*>(QStringLiteral("CBObjectClass"));
    classes->setCurrentIndex(0);
    // Runs once the selection dialog is up. It reads the preselected positions, then ticks
    // posixAccount.
    QTimer::singleShot(0, [&] {
      TVmSelec* choix = SelecOuverte();
      if (choix == nullptr) return;
      for (const int32_t p : choix->Liste()->GetSelection().GetItems()) preselection << QString::number(p);
      // inetOrgPerson is ticked already: posixAccount (position 4) joins it, by a click on its
      // check cell in the dialog's list.
      const QRect coche = choix->Liste()->RectangleCellule(4, -1);
      if (coche.isEmpty()) return;
      QTest::mouseClick(choix->Liste()->ListeInterne()->viewport(), Qt::LeftButton, {}, coche.center());
      CapturerFenetreLDAP(choix, "fiche_import_ldap_choix_classes");
      choix->BoutonValider()->click();
      // Closes the dialog if validating left it open, so CBObjectClassChange always returns.
      if (choix->isVisible()) choix->Fermer(2);  // never left waiting
    });
    fiche->CBObjectClassChange();
    choisies = fiche->ClassesChoisies();
    affichee = classes->currentText();
  });
  OuvrirImportUtilisateurs(&FEcran);
  // Position 1 in the dialog's list is inetOrgPerson, the class already chosen.
  EXPECT_EQ(preselection, QStringList{QStringLiteral("1")});
  EXPECT_EQ(choisies, (QStringList{QStringLiteral("inetOrgPerson"), QStringLiteral("posixAccount")}));
  // With two classes chosen, the combo shows the multiple-selection entry, as ClasseAfficheeLDAP's
  // rule gives.
  EXPECT_EQ(affichee, QStringLiteral("-- Sélection multiple --"));
}

TEST(FicheImportSelectionChampsPlacement, TheWindowStaysOnItsScreen) {
  const QRect ecran(0, 0, 1024, 768);
  const QSize fenetre(250, 397);
  // Where the window fits, it opens at the anchor's top-left.
  EXPECT_EQ(TFicheImportSelectionChamps::Placer(fenetre, QRect(100, 100, 20, 20), ecran), QPoint(100, 100));
  // At (900, 500) a 250×397 window would overflow, so it is pulled back to (1024 − 250, 768 − 397)
  // = (774, 371).
  EXPECT_EQ(TFicheImportSelectionChamps::Placer(fenetre, QRect(900, 500, 20, 20), ecran), QPoint(1024 - 250, 768 - 397));
  // On a screen starting at x 1024, (1100, 100) fits within 1824 × 600 and is kept.
  EXPECT_EQ(TFicheImportSelectionChamps::Placer(fenetre, QRect(1100, 100, 20, 20), QRect(1024, 0, 800, 600)),
            QPoint(1100, 100));
}

}  // namespace
