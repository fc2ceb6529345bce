// The delimited-text user import window on the offscreen platform, over a real user base: the file
// asked first (a cancelled choice never shows the window), the preview in the mapping grid, the
// mapping chosen through the field menu, the import with its report and one refresh of the users
// screen, the close after the import and the save question, and an import without file.

#include "../../../userbase/tests/aide_gestionnaire_utilisateurs.h"
#include "../../tests/aide_import.h"
#include "application_velmora.h"
#include "appels_fichier.h"
#include "temoin_import.h"
#include "transaction_base.h"
#include "attente_patience.h"
#include "autorisation_utilisateur_actif.h"
#include "case_a_cocher.h"
#include "controles_pack.h"
#include "dictionnaire_extensions.h"
#include "fenetres_import_commun.h"
#include "fiche_import_ascii.h"
#include "fichiers_dialogues.h"
#include "fichier_texte.h"
#include "gestion_skin.h"
#include "import_utilisateurs.h"
#include "liste_moteur.h"
#include "menu_popup.h"
#include "placement_fenetres.h"
#include "selection_champs.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file dialogs answer from a script.
class DialoguesEssai : public IExecuteurDialogueFichier {
 public:
  QStringList Reponses;  // an empty answer cancels
  std::vector<TypeDemandeDialogueFichier> Demandes;
  TypeReponseDialogueFichier Executer(const TypeDemandeDialogueFichier& ADemande, QWidget*) override {
    Demandes.push_back(ADemande);
    TypeReponseDialogueFichier r;
    const QString fichier = Reponses.isEmpty() ? QString() : Reponses.takeFirst();
    r.Ok = !fichier.isEmpty();
    if (r.Ok) r.Fichiers << fichier;
    return r;
  }
};

// Saves the window's picture under the build folder, for the eye.
void CapturerFenetre(QWidget* AFenetre, const char* ANom) {
  const QString dossier = QStringLiteral(ORB_BINARY_DIR "/import/fenetres/captures");
  QDir().mkpath(dossier);
  AFenetre->grab().save(dossier + u'/' + QString::fromLatin1(ANom) + QStringLiteral(".png"));
}

struct EcranEssai : IActualisable {
  int Actualisations = 0;
  void Actualiser() override { ++Actualisations; }
};

class FicheImportAscii : public EnvironnementBaseControleur {
 public:
  void SetUp() override {
    EnvironnementBaseControleur::SetUp();
    if (HasFatalFailure()) return;
    FActeur = std::make_unique<TPorteeUtilisateurActif>(TPorteeUtilisateurActif::SuperUtilisateur(B->GetTableUtilisateur()));
    FMessages = TRef<IGestionMessageSimple>(Creer<MessagesEssai>());
    TSingletonDictionnaireExtensions::AjouterExtension(
        IPileGestionMessageSimple::IID,
        TRef<IPileGestionMessageSimple>(Creer<TPileGestionMessageSimple>(TRef<IGestionMessageSimple>(FMessages.get()))));
    FDialogues = std::make_shared<DialoguesEssai>();
    TVmDialogueFichiers::DefinirExecuteur(FDialogues);
    ASSERT_TRUE(FDossier.isValid());
    FFichier = FDossier.filePath(QStringLiteral("utilisateurs.csv"));
    QFile f(FFichier);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("Nom,Prénom,Login\nLeroy,Marc,mleroy\nBlanc,Luc,lblanc\nNoir,Zoé,znoir\n").toUtf8());
  }
  void TearDown() override {
    DefinirObservateurFichesImport(nullptr);
    DefinirObservateurAttenteImport(nullptr);
    TVmDialogueFichiers::DefinirExecuteur(nullptr);
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
    FActeur.reset();
    EnvironnementBaseControleur::TearDown();
  }
  const QStringList& Messages() const { return static_cast<MessagesEssai*>(FMessages.get())->Messages; }
  uint32_t ParLogin(const char* ALogin) {
    return B->GetTableUtilisateur()->RechercherParLogin(QStringView(QString::fromUtf8(ALogin)));
  }
  // Chooses the field of that label for the grid column through the field menu.
  static bool Associer(TFrameImportSelectionChamps* AGrille, int AColonne, const QString& ALibelle) {
    AGrille->PreparerMenuChamps(AColonne);
    for (QAction* a : AGrille->MenuChamps()->actions()) {
      if (a->text().trimmed() != ALibelle) continue;
      AGrille->ChoisirElementMenu(a);
      return true;
    }
    return false;
  }

  TRef<IGestionMessageSimple> FMessages;
  std::shared_ptr<DialoguesEssai> FDialogues;
  QTemporaryDir FDossier;
  QString FFichier;
  EcranEssai FEcran;
};

TEST_F(FicheImportAscii, ACancelledFileChoiceNeverShowsTheWindow) {
  bool montree = false;
  DefinirObservateurFichesImport([&](QDialog*) { montree = true; });
  OuvrirImportAsciiUtilisateurs(&FEcran);
  EXPECT_FALSE(montree);
  ASSERT_EQ(FDialogues->Demandes.size(), 1u);
  EXPECT_EQ(FDialogues->Demandes[0].Titre, QStringLiteral("Choisissez le fichier à importer"));
  EXPECT_EQ(FEcran.Actualisations, 0);
}

TEST_F(FicheImportAscii, AThreeLineFileImportedWithItsReportAndOneRefresh) {
  FDialogues->Reponses << FFichier;
  QStringList apercu;
  QString nomFormat;
  int resultat = -1;
  uint32_t maximum = 0, atteint = 0;
  QString compte;
  DefinirObservateurAttenteImport([&](IProgression* AProgression) {
    if (TVmMerePatience* attente = FenetreDeProgression(AProgression)) {
      maximum = attente->Valeurs().ValeurMax();
      atteint = attente->Valeurs().Valeur();
      compte = attente->Valeurs().TexteProgression();
      CapturerFenetre(attente, "attente_import");
    }
  });
  DefinirObservateurFichesImport([&](QDialog* AFiche) {
    auto* fiche = static_cast<TFicheImportAsciiUtilisateurOb*>(AFiche);
    nomFormat = AFiche->findChild<QLabel*>(QStringLiteral("LabelNomFormat"))->text();
    EXPECT_EQ(fiche->RectangleClient().size(), QSize(774, 480));
    TFrameImportSelectionChamps* grille = fiche->Grille();
    ASSERT_NE(grille, nullptr);
    AFiche->findChild<TVmCustomCBRB*>(QStringLiteral("SelVirgule"))->Click();
    // The preview of the file, before any mapping: every column unmapped, three records.
    ASSERT_EQ(grille->Modele().Colonnes().size(), 3);
    ASSERT_EQ(grille->Modele().NbLignes(), 3);
    EXPECT_EQ(grille->Modele().TexteEntete(0, 0), QStringLiteral("Champ ignoré"));
    for (int row = 1; row <= 3; ++row) apercu << grille->Modele().TexteCellule(2, row);
    // A column without field takes the grid's inactive background, a mapped one the cells' own.
    TKrVStringList* liste = grille->Liste();
    const QRect cellule = liste->Liste.CellRect(0, liste->Liste.FixedRows());
    const QPoint fond(cellule.right() - 3, cellule.bottom() - 3);
    EXPECT_EQ(liste->viewport()->grab().toImage().pixelColor(fond), VersQColor(liste->Peinture.FixedColor));
    ASSERT_TRUE(Associer(grille, 0, QStringLiteral("Nom d'utilisateur")));
    EXPECT_EQ(liste->viewport()->grab().toImage().pixelColor(fond), VersQColor(liste->Peinture.Color));
    ASSERT_TRUE(Associer(grille, 1, QStringLiteral("Prénom")));
    ASSERT_TRUE(Associer(grille, 2, QStringLiteral("Identifiant de connexion")));
    EXPECT_TRUE(fiche->FormatModifie());
    EXPECT_FALSE(grille->Modele().TexteEntete(0, 0).contains(QStringLiteral("Champ ignoré")));
    CapturerFenetre(AFiche, "fiche_import_ascii");
    // Nothing was written by the preview.
    EXPECT_EQ(ParLogin("MLEROY"), 0u);
    auto* fermer = AFiche->findChild<TVmCustomCheckBox*>(QStringLiteral("CheckBoxFermerImport"));
    if (!fermer->Checked()) fermer->Click();
    AFiche->findChild<TVmbsSkinButton*>(QStringLiteral("BtnImporter"))->click();
    resultat = fiche->ResultatFermeture();
  });
  OuvrirImportAsciiUtilisateurs(&FEcran);
  DefinirObservateurAttenteImport(nullptr);
  // The last wait window is the import's: it counted the file's lines as they were read.
  EXPECT_EQ(maximum, 4u);
  EXPECT_EQ(atteint, 4u);
  EXPECT_TRUE(compte.endsWith(QStringLiteral(" / 4"))) << compte.toStdString();  // lines done of lines read
  EXPECT_EQ(nomFormat, QStringLiteral("DefautImport"));
  EXPECT_EQ(apercu, (QStringList{"mleroy", "lblanc", "znoir"}));
  EXPECT_EQ(resultat, int(mrOk));
  EXPECT_EQ(FEcran.Actualisations, 1);
  ASSERT_GE(Messages().size(), 2);
  EXPECT_EQ(Messages()[0], QStringLiteral("\r\n- 3 utilisateurs ont été ajoutés"));
  // Leaving after a change asks once whether to save the format (answered No here).
  EXPECT_EQ(Messages().mid(1), QStringList{QStringLiteral("Avant de quitter, voulez-vous enregistrer ce format d'import ?")});
  for (const char* login : {"MLEROY", "LBLANC", "ZNOIR"}) EXPECT_NE(ParLogin(login), 0u) << login;
  TypeUtilisateur noir;
  B->GetTableUtilisateur()->Lire(ParLogin("ZNOIR"), noir);
  EXPECT_EQ(noir.Prenom, QStringLiteral("Zoé"));
}

// Sends a left press, a move and a release at viewport points of the list.
void GlisserDansListe(TKrVStringList* AListe, QPoint ADe, QPoint AVers) {
  QWidget* v = AListe->viewport();
  QMouseEvent presse(QEvent::MouseButtonPress, QPointF(ADe), QPointF(v->mapToGlobal(ADe)), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
  QCoreApplication::sendEvent(v, &presse);
  QMouseEvent bouge(QEvent::MouseMove, QPointF(AVers), QPointF(v->mapToGlobal(AVers)), Qt::NoButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(v, &bouge);
  QMouseEvent relache(QEvent::MouseButtonRelease, QPointF(AVers), QPointF(v->mapToGlobal(AVers)), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(v, &relache);
}

TEST_F(FicheImportAscii, TwelveColumnsMappedInTheGridLandInTheirFields) {
  const QString fichier = FDossier.filePath(QStringLiteral("douze.csv"));
  QFile f(fichier);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QStringLiteral("Nom;c2;c3;c4;c5;c6;c7;c8;c9;Prénom;Identifiant;Mail\n"
                         "Legrand;2;3;4;5;6;7;8;9;Anne;alegrand;anne@x.fr\n"
                         "Moreau;2;3;4;5;6;7;8;9;Bruno;bmoreau;bruno@x.fr\n")
              .toUtf8());
  f.close();
  FDialogues->Reponses << fichier;
  QStringList entetes;
  DefinirObservateurFichesImport([&](QDialog* AFiche) {
    auto* fiche = static_cast<TFicheImportAsciiUtilisateurOb*>(AFiche);
    AFiche->findChild<TVmCustomCBRB*>(QStringLiteral("SelPointVirgule"))->Click();
    TFrameImportSelectionChamps* grille = fiche->Grille();
    ASSERT_EQ(grille->Modele().Colonnes().size(), 12);
    ASSERT_TRUE(Associer(grille, 11, QStringLiteral("Adresse EMail")));
    ASSERT_TRUE(Associer(grille, 9, QStringLiteral("Prénom")));
    ASSERT_TRUE(Associer(grille, 10, QStringLiteral("Identifiant de connexion")));
    ASSERT_TRUE(Associer(grille, 0, QStringLiteral("Nom d'utilisateur")));
    for (int c = 0; c < 12; ++c) entetes << grille->Modele().TexteEntete(c, 0);
    EXPECT_EQ(grille->Modele().TexteCellule(11, 1), QStringLiteral("anne@x.fr"));
    AFiche->findChild<TVmbsSkinButton*>(QStringLiteral("BtnImporter"))->click();
  });
  OuvrirImportAsciiUtilisateurs(&FEcran);
  EXPECT_EQ(entetes.value(11), QStringLiteral("Adresse EMail"));
  EXPECT_EQ(entetes.value(1), QStringLiteral("Champ ignoré"));
  ASSERT_FALSE(Messages().isEmpty());
  EXPECT_EQ(Messages()[0], QStringLiteral("\r\n- 2 utilisateurs ont été ajoutés"));
  TypeUtilisateur u;
  B->GetTableUtilisateur()->Lire(ParLogin("BMOREAU"), u);
  EXPECT_EQ(u.Nom, QStringLiteral("Moreau"));
  EXPECT_EQ(u.Prenom, QStringLiteral("Bruno"));
  EXPECT_EQ(u.Email, QStringLiteral("bruno@x.fr"));
}

TEST_F(FicheImportAscii, TheHeaderOpensTheFieldMenuAndItsBorderSizesAColumnForGood) {
  FDialogues->Reponses << FFichier;
  QPoint menuA;
  QPoint menuAttendu;
  int largeurLue = -1, largeurApres = -1, largeurVoulue = -1;
  bool menuApresBord = true;
  DefinirObservateurFichesImport([&](QDialog* AFiche) {
    auto* fiche = static_cast<TFicheImportAsciiUtilisateurOb*>(AFiche);
    AFiche->findChild<TVmCustomCBRB*>(QStringLiteral("SelVirgule"))->Click();
    TFrameImportSelectionChamps* grille = fiche->Grille();
    TKrVStringList* liste = grille->Liste();
    TKrVListeColonnes& l = liste->Liste;
    ASSERT_EQ(l.FixedRows(), 1);
    // A press on the field header opens the menu just under that column's header.
    const QRect titre = l.CellRect(1, 0);
    menuAttendu = liste->viewport()->mapToGlobal(QPoint(titre.left(), titre.bottom() + 1));
    QTimer::singleShot(0, grille->MenuChamps(), [&menuA, grille] {
      menuA = grille->MenuChamps()->pos();
      grille->MenuChamps()->close();
    });
    GlisserDansListe(liste, titre.center(), titre.center());
    // A press on the header's right border sizes the column instead: the new width is the one the
    // grid keeps for the column, and a rebuild gives it back.
    bool ouvert = false;
    QTimer::singleShot(0, grille->MenuChamps(), [&ouvert, grille] {
      ouvert = grille->MenuChamps()->isVisible();
      grille->MenuChamps()->close();
    });
    const QPoint bord(titre.right() + 1, titre.center().y());
    largeurVoulue = titre.width() + 40;
    GlisserDansListe(liste, bord, bord + QPoint(40, 0));
    QCoreApplication::processEvents();
    menuApresBord = ouvert;
    const auto mesure = [](const QString&) { return int32_t(1); };
    largeurLue = grille->Modele().LargeurColonne(1, mesure, 100000);
    ASSERT_TRUE(Associer(grille, 0, QStringLiteral("Nom d'utilisateur")));
    largeurApres = l.GetLargeurColParNum(2);
  });
  OuvrirImportAsciiUtilisateurs(&FEcran);
  EXPECT_EQ(menuA, menuAttendu);
  EXPECT_FALSE(menuApresBord);
  EXPECT_EQ(largeurLue, largeurVoulue);
  EXPECT_EQ(largeurApres, largeurVoulue);
}

TEST_F(FicheImportAscii, ThePlacementIsRememberedInTheRegistryForTheNextWindow) {
  FDialogues->Reponses << FFichier << FFichier;
  QList<QPoint> positions;
  DefinirObservateurFichesImport([&](QDialog* AFiche) {
    positions << AFiche->pos();
    AFiche->move(3, 5);  // wholly on the offscreen desktop
    AFiche->reject();
  });
  OuvrirImportAsciiUtilisateurs(&FEcran);
  ObjRegistre::TRegistre registre;
  const auto lu = Registre::AnalyserPlacement(
      registre.LireUserClef(Registre::CleApplication() + QStringLiteral("Windows"), QStringLiteral("TFicheImportAsciiUtilisateurOb")));
  ASSERT_TRUE(lu.has_value());
  EXPECT_EQ(lu->Rectangle.topLeft(), QPoint(3, 5));
  OuvrirImportAsciiUtilisateurs(&FEcran);
  registre.EcrireUserClef(Registre::CleApplication() + QStringLiteral("Windows"), QStringLiteral("TFicheImportAsciiUtilisateurOb"),
                          QString());
  ASSERT_EQ(positions.size(), 2);
  EXPECT_EQ(positions[1], QPoint(3, 5));
}

TEST_F(FicheImportAscii, AnImportThatRaisesStillRefreshesAndCloses) {
  FDialogues->Reponses << FFichier;
  int resultat = -1;
  DefinirObservateurFichesImport([&](QDialog* AFiche) {
    auto* fiche = static_cast<TFicheImportAsciiUtilisateurOb*>(AFiche);
    AFiche->findChild<TVmCustomCBRB*>(QStringLiteral("SelVirgule"))->Click();
    ASSERT_TRUE(Associer(fiche->Grille(), 0, QStringLiteral("Nom d'utilisateur")));
    ASSERT_TRUE(Associer(fiche->Grille(), 2, QStringLiteral("Identifiant de connexion")));
    auto* fermer = AFiche->findChild<TVmCustomCheckBox*>(QStringLiteral("CheckBoxFermerImport"));
    if (!fermer->Checked()) fermer->Click();
    // No user base any more: the importer raises.
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionNetBaseUtilisateurs::IID);
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionBaseUtilisateurs::IID);
    AFiche->findChild<TVmbsSkinButton*>(QStringLiteral("BtnImporter"))->click();
    TSingletonDictionnaireExtensions::AjouterExtension({IGestionBaseUtilisateurs::IID, IGestionNetBaseUtilisateurs::IID},
                                                       TRef<IInterface>(FGestion.get()));
    resultat = fiche->ResultatFermeture();
  });
  OuvrirImportAsciiUtilisateurs(&FEcran);
  EXPECT_EQ(FEcran.Actualisations, 1);
  EXPECT_EQ(resultat, int(mrOk));
  // The failure is shown, no report.
  ASSERT_FALSE(Messages().isEmpty());
  EXPECT_FALSE(Messages().first().contains(QStringLiteral("ajout")));
  EXPECT_FALSE(Messages().first().isEmpty());
  EXPECT_EQ(ParLogin("MLEROY"), 0u);
}

// A named pipe chosen in the dialog: with a program writing the lines into it, they are previewed
// and imported (a pipe reads once: the import takes the lines the preview read); with nobody
// writing, the window waits a moment under the wait window, then says so instead of hanging or
// importing nothing in silence; a writer that closes without writing is a file without lines.
TEST_F(FicheImportAscii, ANamedPipeGivesItsLinesOrSaysThatNobodyWritesToIt) {
  const QString tube = FDossier.filePath(QStringLiteral("eleves.fifo"));
  const QByteArray cheminTube = QFile::encodeName(tube);
  QFile source(FFichier);
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  const QByteArray octets = source.readAll();
  struct Cas {
    const char* Nom;
    bool Ecrivain;
    QByteArray Lignes;
    QStringList Attendus;  // the messages, the report first
  };
  const QString nom = QDir::toNativeSeparators(tube);
  const Cas cas[] = {
      {"un programme y écrit", true, octets, {QStringLiteral("\r\n- 3 utilisateurs ont été ajoutés")}},
      {"personne n'y écrit", false, QByteArray(),
       {QStringLiteral("Rien n'arrive par le tube %1 : aucun programme n'y écrit. Lancez d'abord le programme qui "
                       "l'alimente, puis choisissez-le à nouveau.").arg(nom),
        QStringLiteral("Aucun fichier à importer n'est ouvert : choisissez d'abord le fichier.")}},
      {"un programme l'ouvre et le ferme", true, QByteArray(),
       {QStringLiteral("Aucune nouvelle donnée n'a été importée\r\n\r\nLe fichier %1 ne contient aucune ligne à importer.").arg(nom)}},
  };
  DefinirDelaiAttenteTubeImport(1500);
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    QFile::remove(tube);
    ASSERT_EQ(::mkfifo(cheminTube.constData(), 0600), 0);
    static_cast<MessagesEssai*>(FMessages.get())->Messages.clear();
    // The writer opens the pipe (waiting for its reader), writes the lines and closes it.
    std::atomic<bool> fini{!c.Ecrivain};
    std::thread ecrivain;
    if (c.Ecrivain)
      ecrivain = std::thread([&] {
        const int d = ::open(cheminTube.constData(), O_WRONLY | O_CLOEXEC);
        if (d >= 0) {
          if (!c.Lignes.isEmpty()) (void)!::write(d, c.Lignes.constData(), size_t(c.Lignes.size()));
          ::close(d);
        }
        fini = true;
      });
    FDialogues->Reponses << tube;
    const int32_t avant = B->GetTableUtilisateur()->NombreArticles();
    int lignesApercu = -1;
    DefinirObservateurFichesImport([&](QDialog* AFiche) {
      auto* fiche = static_cast<TFicheImportAsciiUtilisateurOb*>(AFiche);
      AFiche->findChild<TVmCustomCBRB*>(QStringLiteral("SelVirgule"))->Click();
      lignesApercu = fiche->Grille()->Modele().NbLignes();
      if (lignesApercu == 3) {
        ASSERT_TRUE(Associer(fiche->Grille(), 0, QStringLiteral("Nom d'utilisateur")));
        ASSERT_TRUE(Associer(fiche->Grille(), 2, QStringLiteral("Identifiant de connexion")));
      }
      AFiche->findChild<TVmbsSkinButton*>(QStringLiteral("BtnImporter"))->click();
    });
    OuvrirImportAsciiUtilisateurs(&FEcran);
    DefinirObservateurFichesImport(nullptr);
    // A writer still waiting for its reader (the window never opened the pipe) is let go.
    if (!fini) ::close(::open(cheminTube.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (ecrivain.joinable()) ecrivain.join();
    ASSERT_GE(Messages().size(), c.Attendus.size());
    EXPECT_EQ(Messages().mid(0, c.Attendus.size()), c.Attendus);
    EXPECT_EQ(B->GetTableUtilisateur()->NombreArticles() - avant, c.Lignes == octets ? 3 : 0);
    EXPECT_EQ(lignesApercu, c.Lignes == octets ? 3 : 0);
  }
  DefinirDelaiAttenteTubeImport(30000);
}

// What comes through a pipe or a device never holds the window: a writer that writes slowly has its
// lines imported while the window's timers (and the peers) go on; one that stops half way without
// closing, or a device that never gives anything (a terminal's master side), is given up after the
// wait with its reason; a device that gives without end (zeros) stops at the bound. Nothing is
// imported from those.
TEST_F(FicheImportAscii, APipeOrADeviceThatStallsOrNeverEndsNeverHoldsTheWindow) {
  const QString tube = FDossier.filePath(QStringLiteral("lent.fifo"));
  const QByteArray cheminTube = QFile::encodeName(tube);
  QFile source(FFichier);
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  const QByteArray octets = source.readAll();
  const qsizetype premiere = octets.indexOf('\n') + 1;
  enum Genre { Lent, Arrete, Terminal, Zeros };
  struct Cas {
    const char* Nom;
    Genre G;
    QString Fichier;
    QString Attendu;  // the first message
  };
  const QString nomTube = QDir::toNativeSeparators(tube);
  const Cas cas[] = {
      {"un programme écrit lentement", Lent, tube, QStringLiteral("\r\n- 3 utilisateurs ont été ajoutés")},
      {"un programme s'arrête d'écrire sans fermer", Arrete, tube,
       QStringLiteral("Rien n'arrive plus de %1 depuis 1 s et ses données ne se terminent pas : rien n'en a été lu. "
                      "Choisissez-le à nouveau quand le programme qui l'alimente aura fini d'écrire.").arg(nomTube)},
      {"un terminal dont personne n'écrit", Terminal, QStringLiteral("/dev/ptmx"),
       QStringLiteral("Rien n'arrive plus de /dev/ptmx depuis 1 s et ses données ne se terminent pas : rien n'en a été "
                      "lu. Choisissez-le à nouveau quand le programme qui l'alimente aura fini d'écrire.")},
      {"des zéros sans fin", Zeros, QStringLiteral("/dev/zero"),
       QStringLiteral("/dev/zero donne plus de 1 Mo sans se terminer : ce n'est pas un fichier de texte à importer.")},
  };
  DefinirDelaiAttenteTubeImport(1500);
  DefinirTailleMaxFluxImport(1024 * 1024);
  // The window's timers: they tick only while the window serves its events.
  std::atomic<int> tops{0};
  QTimer minuterie;
  minuterie.setInterval(10);
  QObject::connect(&minuterie, &QTimer::timeout, [&] { ++tops; });
  minuterie.start();
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    if (c.G == Terminal && !QFileInfo::exists(c.Fichier)) continue;
    static_cast<MessagesEssai*>(FMessages.get())->Messages.clear();
    std::atomic<bool> libere{false};
    std::atomic<int> topsPendantLecture{-1};
    std::thread ecrivain;
    if (c.G == Lent || c.G == Arrete) {
      QFile::remove(tube);
      ASSERT_EQ(::mkfifo(cheminTube.constData(), 0600), 0);
      // Its first line, then (slowly) the rest once the window has ticked a few times, or nothing
      // more until the test lets it go; at worst it gives up after a minute.
      ecrivain = std::thread([&, g = c.G] {
        const int d = ::open(cheminTube.constData(), O_WRONLY | O_CLOEXEC);
        if (d < 0) return;
        (void)!::write(d, octets.constData(), size_t(premiere));
        const int depart = tops;
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < limite && !libere && (g == Arrete || tops < depart + 3))
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        topsPendantLecture = tops - depart;
        if (g == Lent) (void)!::write(d, octets.constData() + premiere, size_t(octets.size() - premiere));
        ::close(d);
      });
    }
    FDialogues->Reponses << c.Fichier;
    const int32_t avant = B->GetTableUtilisateur()->NombreArticles();
    int lignesApercu = -1;
    DefinirObservateurFichesImport([&](QDialog* AFiche) {
      auto* fiche = static_cast<TFicheImportAsciiUtilisateurOb*>(AFiche);
      AFiche->findChild<TVmCustomCBRB*>(QStringLiteral("SelVirgule"))->Click();
      lignesApercu = fiche->Grille()->Modele().NbLignes();
      if (lignesApercu == 3) {
        ASSERT_TRUE(Associer(fiche->Grille(), 0, QStringLiteral("Nom d'utilisateur")));
        ASSERT_TRUE(Associer(fiche->Grille(), 2, QStringLiteral("Identifiant de connexion")));
      }
      AFiche->findChild<TVmbsSkinButton*>(QStringLiteral("BtnImporter"))->click();
    });
    OuvrirImportAsciiUtilisateurs(&FEcran);
    DefinirObservateurFichesImport(nullptr);
    libere = true;
    if (ecrivain.joinable()) ecrivain.join();
    ASSERT_FALSE(Messages().isEmpty());
    EXPECT_EQ(Messages().first(), c.Attendu);
    EXPECT_EQ(B->GetTableUtilisateur()->NombreArticles() - avant, c.G == Lent ? 3 : 0);
    EXPECT_EQ(lignesApercu, c.G == Lent ? 3 : 0);
    if (c.G == Lent) {
      EXPECT_GE(topsPendantLecture, 3);
    }
  }
  DefinirTailleMaxFluxImport(TailleMaximaleFluxTexte);
  DefinirDelaiAttenteTubeImport(30000);
}

TEST_F(FicheImportAscii, ImportWithoutAFileSaysSoAndReadsNothing) {
  std::unique_ptr<TFicheImportAsciiUtilisateurOb> fiche(
      static_cast<TFicheImportAsciiUtilisateurOb*>(ClasseFiche<TFicheImportAsciiUtilisateurOb>()(nullptr)));
  fiche->PreparerFenetre();
  fiche->SetEcran(&FEcran);
  fiche->BtnImporterClick();
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("Aucun fichier à importer n'est ouvert : choisissez d'abord le fichier.")});
  EXPECT_EQ(FEcran.Actualisations, 0);
}

TEST_F(FicheImportAscii, SeparatorAndHeaderOptionsShownFromTheView) {
  std::unique_ptr<TFicheImportAsciiUtilisateurOb> fiche(
      static_cast<TFicheImportAsciiUtilisateurOb*>(ClasseFiche<TFicheImportAsciiUtilisateurOb>()(nullptr)));
  fiche->PreparerFenetre();
  struct Cas {
    QChar Separateur;
    const char* Coche;
    int Entete;
    QString Combo;
  };
  for (const Cas& c : {Cas{u' ', "SelEspace", 3, "3"}, Cas{u'|', "SelAutre", 7, "2"}, Cas{u'\t', "SelTab", 1, "1"}}) {
    TViewSourceImportTxt* txt = fiche->VueSimulation()->ViewSourceTxt();
    txt->SetSeparateur(c.Separateur);
    txt->SetNePasImporterXPremieresLignes(c.Entete);
    fiche->AfficherOptionsSource();
    for (const char* nom : {"SelTab", "SelPointVirgule", "SelEspace", "SelVirgule", "SelAutre"})
      EXPECT_EQ(fiche->findChild<TVmCustomCBRB*>(QString::fromLatin1(nom))->Checked(), qstrcmp(nom, c.Coche) == 0) << nom;
    EXPECT_EQ(fiche->findChild<QComboBox*>(QStringLiteral("ComboLignesIgnorees"))->currentText(), c.Combo);
    EXPECT_EQ(txt->NePasImporterXPremieresLignes(), c.Entete);
    if (c.Separateur == u'|') {
      EXPECT_EQ(fiche->findChild<QLineEdit*>(QStringLiteral("EditAutre"))->text(), QStringLiteral("|"));
    }
  }
  EXPECT_FALSE(fiche->FormatModifie());
  // The smallest size the window accepts is within the size it opens at.
  EXPECT_LE(fiche->minimumWidth(), fiche->width());
  EXPECT_LE(fiche->minimumHeight(), fiche->height());
}

TEST_F(FicheImportAscii, TheWindowsComponentsByName) {
  std::unique_ptr<TFicheImportAsciiUtilisateurOb> fiche(
      static_cast<TFicheImportAsciiUtilisateurOb*>(ClasseFiche<TFicheImportAsciiUtilisateurOb>()(nullptr)));
  fiche->PreparerFenetre();
  for (const char* nom : {"PanelHaut", "PanelH2", "PanelHB", "LabelTitreTypeDonneesImport", "CBChoixDonnees",
                          "LabelLibelleNomFormat", "LabelNomFormat", "BtnLoadFormat", "BtnSaveFormat", "LabelTitreFichierAImporter",
                          "BtnChangerSource", "LabelNomFichier", "LabelSeparateurChamp", "SelTab", "SelPointVirgule", "SelEspace",
                          "SelVirgule", "SelAutre", "EditAutre", "GroupBoxOptionsImport", "CBChampsPremiereLigne",
                          "ComboLignesIgnorees", "LabelFinLignesIgnorees", "LabelTitreVisualisation", "CBToutVisualiser",
                          "PanelFondVisualisation", "CheckBoxFermerImport", "BtnFermer", "BtnImporter", "ImageResizeBox",
                          "AffListe", "PopupChoixColonne", "LabelChampsObligatoires", "LabelMessageErreur"})
    EXPECT_NE(fiche->findChild<QObject*>(QString::fromLatin1(nom)), nullptr) << nom;
  const std::pair<const char*, int> tags[] = {{"SelTab", 9}, {"SelPointVirgule", 59}, {"SelEspace", 32}, {"SelVirgule", 44}, {"SelAutre", 0}};
  for (const auto& [nom, tag] : tags) EXPECT_EQ(fiche->findChild<QObject*>(QString::fromLatin1(nom))->property("Tag").toInt(), tag);
  EXPECT_EQ(fiche->findChild<QLineEdit*>(QStringLiteral("EditAutre"))->maxLength(), 1);
  EXPECT_EQ(fiche->Caption(), QStringLiteral("Import de données"));
}

TEST_F(FicheImportAscii, SavingAFormatAsksOnlyBeforeReplacingAnotherOne) {
  const QString autre = FDossier.filePath(QStringLiteral("autre.xml"));
  QFile f(autre);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("<?xml version=\"1.0\"?><IMPORT/>");
  f.close();
  const QString propre = FDossier.filePath(QStringLiteral("propre.xml"));
  FDialogues->Reponses << FFichier << propre << propre << autre;
  QStringList vus;
  DefinirObservateurFichesImport([&](QDialog* AFiche) {
    auto* fiche = static_cast<TFicheImportAsciiUtilisateurOb*>(AFiche);
    auto* enregistrer = AFiche->findChild<TVmbsSkinButton*>(QStringLiteral("BtnSaveFormat"));
    enregistrer->click();  // a new file: nothing asked
    vus << QString::number(Messages().size()) << fiche->FichierFormat();
    enregistrer->click();  // the current format's own name: nothing asked
    vus << QString::number(Messages().size());
    enregistrer->click();  // another existing format: asked, answered No, nothing written
    vus << QString::number(Messages().size()) << fiche->FichierFormat();
    AFiche->reject();  // the title band's close: no question
  });
  OuvrirImportAsciiUtilisateurs(&FEcran);
  EXPECT_EQ(vus, (QStringList{"0", propre, "0", "1", propre}));
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("Voulez-vous vraiment remplacer ce fichier par le nouveau format ?")});
  ASSERT_EQ(FDialogues->Demandes.size(), 4u);
  EXPECT_EQ(FDialogues->Demandes[1].Filtre, QStringLiteral("Fichiers de format d'import (*.xml)|*.xml"));
  EXPECT_EQ(FDialogues->Demandes[1].ExtensionParDefaut, QStringLiteral("xml"));
  // The save dialogs ask nothing themselves (the question above is the only one).
  for (size_t i = 1; i < FDialogues->Demandes.size(); ++i) {
    EXPECT_EQ(FDialogues->Demandes[i].Type, TypeDemandeDialogueFichier::Genre::Enregistrer);
    EXPECT_EQ(FDialogues->Demandes[i].Options & ofOverwritePrompt, 0u);
  }
  EXPECT_TRUE(QFile::exists(propre));
  QFile lu(autre);
  ASSERT_TRUE(lu.open(QIODevice::ReadOnly));
  EXPECT_EQ(lu.readAll(), QByteArray("<?xml version=\"1.0\"?><IMPORT/>"));
  // The format used last is remembered for the next window, as a Session value of the machine.
  ObjRegistre::TRegistre registre;
  EXPECT_EQ(registre.LireClef(Registre::CleApplication() + QStringLiteral("Session"), QStringLiteral("Format Import")), propre);
}

// Another existing file that only shares the format's name (another folder, or the data file beside
// it under another extension) is another file: replacing it is asked, as for any other one.
TEST_F(FicheImportAscii, SavingAFormatAsksBeforeReplacingAFileOfTheSameNameElsewhere) {
  ASSERT_TRUE(QDir(FDossier.path()).mkdir(QStringLiteral("partage")));
  const QString partage = FDossier.filePath(QStringLiteral("partage/utilisateurs.xml"));
  QFile f(partage);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("<?xml version=\"1.0\"?><IMPORT/>");
  f.close();
  QFile donnees(FFichier);
  ASSERT_TRUE(donnees.open(QIODevice::ReadOnly));
  const QByteArray csv = donnees.readAll();
  donnees.close();
  const QString propre = FDossier.filePath(QStringLiteral("utilisateurs.xml"));
  FDialogues->Reponses << FFichier << propre << partage << FFichier;
  DefinirObservateurFichesImport([&](QDialog* AFiche) {
    auto* enregistrer = AFiche->findChild<TVmbsSkinButton*>(QStringLiteral("BtnSaveFormat"));
    enregistrer->click();  // a new file "utilisateurs.xml": nothing asked
    enregistrer->click();  // "partage/utilisateurs.xml", another format: must be asked (answered No)
    enregistrer->click();  // "utilisateurs.csv", the data file itself: must be asked (answered No)
    AFiche->reject();
  });
  OuvrirImportAsciiUtilisateurs(&FEcran);
  EXPECT_EQ(Messages().size(), 2) << Messages().join(QStringLiteral(" | ")).toStdString();
  QFile lu(partage);
  ASSERT_TRUE(lu.open(QIODevice::ReadOnly));
  EXPECT_EQ(lu.readAll(), QByteArray("<?xml version=\"1.0\"?><IMPORT/>"));
  ASSERT_TRUE(donnees.open(QIODevice::ReadOnly));
  EXPECT_EQ(donnees.readAll(), csv);
}

}  // namespace

namespace {

// A disk that fails under the base file once its first append is there: its writes (a full disk)
// or its syncs (a dying disk). Every other file writes as usual.
struct TPanneSousLaBase {
  static inline bool Ecritures = false;
  static inline bool Syncs = false;
  static inline bool Armee = false;
  static inline QByteArray Base;
  // The file under the base's name (a descriptor's path in /proc does not tell it: the file was
  // made nameless, then linked).
  static bool EstLaBase(int ADescripteur) {
    struct stat ouvert {}, nomme {};
    return ::fstat(ADescripteur, &ouvert) == 0 && ::stat(Base.constData(), &nomme) == 0 && ouvert.st_dev == nomme.st_dev &&
           ouvert.st_ino == nomme.st_ino;
  }
  static ssize_t Ecrire(int d, const void* b, size_t n, off_t p) {
    if (EstLaBase(d)) {
      if (Armee && Ecritures) {
        errno = ENOSPC;
        return -1;
      }
      // The record of the journal (28 bytes) follows each append: the first append is there.
      if (n == 28) Armee = true;
    }
    return ::pwrite(d, b, n, p);
  }
  static int Synchroniser(int d) {
    if (Armee && Syncs && EstLaBase(d)) {
      errno = EIO;
      return -1;
    }
    return ::fdatasync(d);
  }
};
const TAppelsSystemeFichier AppelsPanneSousLaBase{&TPanneSousLaBase::Ecrire, &TPanneSousLaBase::Synchroniser, &::rename};

}  // namespace

// The disk fills up after the import's first batch: the box says why, and how many lines went in
// and after which line nothing was kept; the journal says the same; the base holds those lines.
// Its syncs failing instead, the program stops (the base's stop is asked), with no box waiting.
// While the window imports, the event loop turns (the peers' orders and the timers run) between two
// batches of records, never while a batch is open: what runs then finds no transaction of the base
// open, so a peer's change never makes the import commit a batch early. A timer that fires at every
// turn of the loop sees it.
TEST_F(FicheImportAscii, ThePeersAreServedBetweenTwoBatchesOnly) {
  QFile f(FFichier);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("Nom,Prénom,Login\n");
  constexpr int KLignes = 4000;
  for (int i = 1; i <= KLignes; ++i) f.write(QStringLiteral("Lot%1,Eleve,lot%1\n").arg(i).toUtf8());
  f.close();
  FDialogues->Reponses << FFichier;
  int tours = 0, toursDansUnLot = 0;
  QTimer chaqueTour;
  chaqueTour.setInterval(0);
  QObject::connect(&chaqueTour, &QTimer::timeout, [&] {
    if (!FenetreAttenteAffichee()) return;
    ++tours;
    TRef<ITransactionBase> courante;
    B->BaseTrans()->GetTransactionCourante(courante);
    if (courante) ++toursDansUnLot;
  });
  DefinirObservateurFichesImport([&](QDialog* AFiche) {
    auto* fiche = static_cast<TFicheImportAsciiUtilisateurOb*>(AFiche);
    AFiche->findChild<TVmCustomCBRB*>(QStringLiteral("SelVirgule"))->Click();
    ASSERT_TRUE(Associer(fiche->Grille(), 0, QStringLiteral("Nom d'utilisateur")));
    ASSERT_TRUE(Associer(fiche->Grille(), 2, QStringLiteral("Identifiant de connexion")));
    chaqueTour.start();
    AFiche->findChild<TVmbsSkinButton*>(QStringLiteral("BtnImporter"))->click();
    chaqueTour.stop();
  });
  OuvrirImportAsciiUtilisateurs(&FEcran);
  EXPECT_NE(ParLogin("LOT1"), 0u);
  EXPECT_NE(ParLogin("LOT4000"), 0u);
  EXPECT_GT(tours, 0);
  EXPECT_EQ(toursDansUnLot, 0);
}

TEST_F(FicheImportAscii, AStorageFailureMidImportSaysWhatWasKept) {
  for (const bool disqueMourant : {false, true}) {
    SCOPED_TRACE(disqueMourant ? "syncs en panne" : "disque plein");
    QFile f(FFichier);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("Nom,Prénom,Login\n");
    for (int i = 1; i <= 2500; ++i) f.write(QStringLiteral("Panne%1,Eleve,panne%1\n").arg(i).toUtf8());
    f.close();
    FDialogues->Reponses << FFichier;
    static_cast<MessagesEssai*>(FMessages.get())->Messages.clear();
    EnvironnementBaseUtilisateurs::Messages().clear();
    TPanneSousLaBase::Armee = false;
    TPanneSousLaBase::Base = QFile::encodeName(FGestion->GetNomFichier());
    TPanneSousLaBase::Ecritures = !disqueMourant;
    TPanneSousLaBase::Syncs = disqueMourant;
    QStringList arrets;
    DefinirArretStockage([&](const QString& ARaison) {
      arrets << ARaison;
      TApplicationPlateforme::TerminerEnEchec(74);
    });
    int resultat = -1;
    DefinirObservateurFichesImport([&](QDialog* AFiche) {
      auto* fiche = static_cast<TFicheImportAsciiUtilisateurOb*>(AFiche);
      AFiche->findChild<TVmCustomCBRB*>(QStringLiteral("SelVirgule"))->Click();
      ASSERT_TRUE(Associer(fiche->Grille(), 0, QStringLiteral("Nom d'utilisateur")));
      ASSERT_TRUE(Associer(fiche->Grille(), 2, QStringLiteral("Identifiant de connexion")));
      DefinirAppelsSystemeFichier(&AppelsPanneSousLaBase);
      AFiche->findChild<TVmbsSkinButton*>(QStringLiteral("BtnImporter"))->click();
      DefinirAppelsSystemeFichier(nullptr);
      resultat = fiche->ResultatFermeture();
      if (AFiche->isVisible()) CapturerFenetre(AFiche, disqueMourant ? "import_syncs_en_panne" : "import_disque_plein");
    });
    OuvrirImportAsciiUtilisateurs(&FEcran);
    DefinirAppelsSystemeFichier(nullptr);
    DefinirArretStockage(nullptr);
    const bool termine = TApplicationPlateforme::Terminated();
    TApplicationPlateforme::Reinitialiser();
    // As the next start reads it.
    EnregistrerEtRouvrir();
    int gardes = 0;
    for (int i = 1; i <= 2500; ++i) gardes += ParLogin(QStringLiteral("PANNE%1").arg(i).toUtf8().constData()) != 0;
    ASSERT_GT(gardes, 0);
    ASSERT_LT(gardes, 2500);
    for (int i = 1; i <= gardes; ++i) ASSERT_NE(ParLogin(QStringLiteral("PANNE%1").arg(i).toUtf8().constData()), 0u) << i;
    const QString attendu = (gardes == 1 ? QStringLiteral(" : %1 ligne importée sur ") : QStringLiteral(" : %1 lignes importées sur "))
                                .arg(gardes);
    const QString apres = QStringLiteral("rien n'a été gardé après « Ligne %1 »").arg(gardes + 1);
    QString journal;
    for (const QString& m : EnvironnementBaseUtilisateurs::Messages())
      if (m.startsWith(QStringLiteral("Import interrompu par une erreur à « Ligne "))) journal = m;
    EXPECT_TRUE(journal.contains(attendu)) << journal.toStdString();
    // Where it stopped: a line read after the last one kept.
    const QRegularExpression lignes(QStringLiteral("à « Ligne (\\d+) » de .* : \\d+ lignes? importées? sur (\\d+) lues?"));
    const QRegularExpressionMatch m = lignes.match(journal);
    ASSERT_TRUE(m.hasMatch()) << journal.toStdString();
    EXPECT_EQ(m.captured(1).toInt(), m.captured(2).toInt() + 1);
    EXPECT_GT(m.captured(2).toInt(), gardes);
    EXPECT_TRUE(journal.contains(apres)) << journal.toStdString();
    if (disqueMourant) {
      EXPECT_TRUE(termine);
      EXPECT_EQ(arrets.size(), 1);
      EXPECT_EQ(resultat, int(mrCancel));
      EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
    } else {
      EXPECT_FALSE(termine);
      EXPECT_TRUE(arrets.isEmpty());
      ASSERT_FALSE(Messages().isEmpty());
      EXPECT_TRUE(Messages().first().startsWith(QStringLiteral("Disque plein"))) << Messages().first().toStdString();
      EXPECT_TRUE(Messages().first().contains(attendu)) << Messages().first().toStdString();
      EXPECT_TRUE(Messages().first().contains(apres)) << Messages().first().toStdString();
    }
    // Nothing left to say at the next start.
    EXPECT_FALSE(QFileInfo::exists(TTemoinImport::NomTemoin(FGestion->GetNomFichier())));
  }
}

// A file of one line whose saving fails: the box and the journal count it in the singular.
TEST_F(FicheImportAscii, AOneLineFileWhoseSavingFailsSaysItInTheSingular) {
  QFile f(FFichier);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("Nom,Prénom,Login\nSeul,Eleve,seul\n");
  f.close();
  FDialogues->Reponses << FFichier;
  EnvironnementBaseUtilisateurs::Messages().clear();
  // The disk is full from the start: the one line is read and nothing is kept.
  TPanneSousLaBase::Armee = true;
  TPanneSousLaBase::Base = QFile::encodeName(FGestion->GetNomFichier());
  TPanneSousLaBase::Ecritures = true;
  TPanneSousLaBase::Syncs = false;
  DefinirObservateurFichesImport([&](QDialog* AFiche) {
    auto* fiche = static_cast<TFicheImportAsciiUtilisateurOb*>(AFiche);
    AFiche->findChild<TVmCustomCBRB*>(QStringLiteral("SelVirgule"))->Click();
    ASSERT_TRUE(Associer(fiche->Grille(), 0, QStringLiteral("Nom d'utilisateur")));
    ASSERT_TRUE(Associer(fiche->Grille(), 2, QStringLiteral("Identifiant de connexion")));
    DefinirAppelsSystemeFichier(&AppelsPanneSousLaBase);
    AFiche->findChild<TVmbsSkinButton*>(QStringLiteral("BtnImporter"))->click();
    DefinirAppelsSystemeFichier(nullptr);
  });
  OuvrirImportAsciiUtilisateurs(&FEcran);
  DefinirAppelsSystemeFichier(nullptr);
  TApplicationPlateforme::Reinitialiser();
  QString journal;
  for (const QString& m : EnvironnementBaseUtilisateurs::Messages())
    if (m.startsWith(QStringLiteral("Import interrompu par une erreur à « Ligne "))) journal = m;
  EXPECT_TRUE(journal.contains(QStringLiteral("utilisateurs.csv : aucune ligne importée sur 1 lue : "))) << journal.toStdString();
  EXPECT_EQ(ParLogin("SEUL"), 0u);
  ASSERT_FALSE(Messages().isEmpty());
  EXPECT_TRUE(Messages().first().startsWith(QStringLiteral("Disque plein"))) << Messages().first().toStdString();
  EXPECT_TRUE(Messages().first().contains(QStringLiteral("aucune ligne importée sur 1 lue"))) << Messages().first().toStdString();
}
