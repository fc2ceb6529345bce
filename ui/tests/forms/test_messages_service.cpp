// The simple-message service on the message stack, driven by a scripted responder: the buttons a
// button byte gives and what Escape answers, the answer of a request not shown (a question does
// not go ahead and the journal says so, unless the caller named its answer), the fitted width, a
// non-blocking information shown at the next drain, a caller's control lent to the box and given
// back, a window or a screen refused as a box's control (the box shows its text, the journal
// says so), the delayed box, and no box at all off the main thread.

#include "messages_cases.h"
#include "messages_service.h"

#include "dictionnaire_extensions.h"
#include "forme_arrondie.h"
#include "gestion_skin.h"
#include "journaux_essai.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

// The application framework's maker of its message service (installed by the toolkit).
TRef<IGestionMessageSimple> CreerGestionMessageSimpleSkin(bool AValeur);

namespace {

// Looks at every modal box as it appears: notes its buttons' captions from left to right, lets
// the test look at it, then presses Escape (or nothing, for the boxes that close themselves).
struct RepondeurService {
  QList<QStringList> Boutons;
  std::function<void(TVmCustomBoiteDeDialogue*)> SurBoite;
  bool Echap = true;
  QTimer Minuterie;
  QPointer<QWidget> Derniere;
  RepondeurService() {
    Minuterie.setInterval(5);
    QObject::connect(&Minuterie, &QTimer::timeout, [this] {
      auto* boite = dynamic_cast<TVmCustomBoiteDeDialogue*>(QApplication::activeModalWidget());
      if (boite == nullptr || !boite->isVisible() || boite == Derniere) return;
      Derniere = boite;
      std::vector<std::pair<int, QString>> places;
      for (int v = VmBYes; v <= VmBExporter; ++v)
        if (TVmbsSkinButton* b = boite->Bouton(TVmBDBouton(v))) places.emplace_back(b->x(), b->text());
      std::sort(places.begin(), places.end());
      QStringList captions;
      for (const auto& [x, caption] : places) captions << caption;
      Boutons << captions;
      if (SurBoite) SurBoite(boite);
      if (!Echap) return;
      QApplication::setActiveWindow(boite);
      QTest::keyClick(boite, Qt::Key_Escape);
    });
    Minuterie.start();
  }
};

// The dialog boxes still alive (shown or not).
int BoitesRestantes() {
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (dynamic_cast<TVmCustomBoiteDeDialogue*>(w)) ++n;
  return n;
}

class MessagesService : public ::testing::Test {
 protected:
  void SetUp() override {
    FService = CreerGestionMessageSimpleSkin(true);
    const TRef<IPileGestionMessageSimple> pile(Creer<TPileGestionMessageSimple>(FService));
    TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, pile);
  }
  void TearDown() override { TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID); }
  TRef<IGestionMessageSimple> FService;
};

TEST_F(MessagesService, LeServiceDeLaBoiteAOutilsEstInstalle) {
  EXPECT_NE(dynamic_cast<TGestionMessageSimpleSkin*>(FService.get()), nullptr);
  EXPECT_TRUE(FService->GetValeur());
  EXPECT_TRUE(QuelquUnPeutRepondre());
}

TEST_F(MessagesService, BoutonsDeLOctetEtEchap) {
  struct Cas {
    int Type;
    int Octet;
    QStringList Captions;
    int Echap;
  };
  const Cas cas[] = {{2, 3, {"&Oui", "&Non"}, mrNo},
                     {1, 12, {"&Annuler", "&Valider"}, mrCancel},
                     {2, 8, {"&Fermer"}, mrOk},
                     {2, 0xC0, {"Oui pour tous", "Non pour tous"}, mrNoToAll},
                     // A box with no way to refuse: Escape answers nothing, never a yes.
                     {1, 1, {"&Oui"}, mrNone},
                     {0, 3, {"&Fermer"}, mrOk}};
  for (const Cas& c : cas) {
    RepondeurService repondeur;
    const int reponse = AfficherMessageSimple(true, QStringLiteral("Supprimer la salle B12 ?"), QStringLiteral("Salles"),
                                              uint8_t(c.Type), uint8_t(c.Octet));
    EXPECT_EQ(reponse, c.Echap) << c.Type << " " << c.Octet;
    ASSERT_EQ(repondeur.Boutons.size(), 1);
    EXPECT_EQ(repondeur.Boutons.front(), c.Captions) << c.Type << " " << c.Octet;
  }
  // "&Oui" pressed on a confirmation.
  RepondeurService repondeur;
  repondeur.Echap = false;
  repondeur.SurBoite = [](TVmCustomBoiteDeDialogue* ABoite) {
    QTimer::singleShot(0, ABoite, [ABoite] { QTest::mouseClick(ABoite->Bouton(VmBYes), Qt::LeftButton); });
  };
  EXPECT_EQ(AfficherMessageSimple(true, QStringLiteral("Publier ?"), QString(), GMS_Confirmation, 3), mrYes);
  // Not blocking: shown at once all the same, and freed once answered.
  EXPECT_EQ(AfficherMessageSimple(true, QStringLiteral("Publier ?"), QString(), GMS_Confirmation, 3, nullptr, false,
                                  false),
            mrYes);
  EXPECT_EQ(BoitesRestantes(), 0);
}

TEST_F(MessagesService, TextesEtLargeurAjustee) {
  RepondeurService repondeur;
  QString titre, texte, caption;
  int largeur = 0;
  repondeur.SurBoite = [&](TVmCustomBoiteDeDialogue* ABoite) {
    auto* cases = dynamic_cast<INCheckBoxable*>(ABoite);
    ASSERT_NE(cases, nullptr);
    titre = cases->TitreMessage();
    texte = cases->TexteMessage();
    largeur = cases->Largeur();
    caption = ABoite->Caption();
  };
  QFont police(QStringLiteral("Arial"));
  police.setPointSize(9);
  const QString longue = QString(70, QLatin1Char('W'));
  const int attendue = QFontMetrics(police).horizontalAdvance(longue) + 30;
  ASSERT_GT(attendue, 300);
  AfficherMessageSimple(true, QStringLiteral("Court\r\n") + longue, QStringLiteral("Import"), GMS_InformationOk,
                        GMS_BoutonFermer, nullptr, true);
  EXPECT_EQ(largeur, attendue);
  EXPECT_EQ(titre, QStringLiteral("Import"));
  EXPECT_EQ(texte, QStringLiteral("Court\r\n") + longue);
  // Short text: 300; a general box keeps its title as caption and no message title.
  AfficherMessageSimple(true, QStringLiteral("Court"), QStringLiteral("Import"), 7, 3, nullptr, true);
  EXPECT_EQ(largeur, 300);
  EXPECT_EQ(caption, QStringLiteral("Import"));
  EXPECT_TRUE(titre.isEmpty());
  // Without fitting: the frame's own width.
  AfficherMessageSimple(true, QStringLiteral("Court"), QString(), GMS_Confirmation, 3);
  EXPECT_EQ(largeur, 418);
  // The picture box takes the message as caption.
  AfficherMessageSimple(true, QStringLiteral("Bonjour"), QStringLiteral("Aide"), GMS_Image, 3);
  EXPECT_EQ(caption, QStringLiteral("Bonjour"));
}

QStringList& AvertissementsEssai() {
  static QStringList liste;
  return liste;
}

TEST_F(MessagesService, NonAfficheUneQuestionNAvancePas) {
  RepondeurService repondeur;
  AvertissementsEssai().clear();
  const QtMessageHandler precedent = qInstallMessageHandler([](QtMsgType AType, const QMessageLogContext&, const QString& AMessage) {
    if (AType == QtWarningMsg) AvertissementsEssai() << AMessage;
  });
  const int info = AfficherMessageSimple(false, QStringLiteral("Fait"), QString(), GMS_InformationOk, 8);
  const int image = AfficherMessageSimple(false, QStringLiteral("Fait"), QString(), GMS_Image, 8);
  const int zero = AfficherMessageSimple(false, QStringLiteral("Fait"), QString(), GMS_Information, 8);
  const QStringList apresInformations = AvertissementsEssai();
  const int question = AfficherMessageSimple(false, QStringLiteral("Supprimer B12 ?"), QString(), GMS_Confirmation, 3);
  const int annuler = AfficherMessageSimple(false, QStringLiteral("Supprimer B12 ?"), QString(), GMS_Dialogue, 0x0E);
  // A caller that wants a yes when nobody answers says so.
  const int voulue = AfficherMessageSimple(false, QStringLiteral("Continuer ?"), QString(), GMS_Confirmation, 3,
                                           nullptr, false, true, mrYes);
  qInstallMessageHandler(precedent);
  EXPECT_EQ(info, mrOk);
  EXPECT_EQ(image, mrOk);
  EXPECT_EQ(zero, mrYes);
  EXPECT_TRUE(apresInformations.isEmpty());
  EXPECT_EQ(question, mrNo);
  EXPECT_EQ(annuler, mrCancel);
  EXPECT_EQ(voulue, mrYes);
  ASSERT_EQ(AvertissementsEssai().size(), 2);
  EXPECT_TRUE(AvertissementsEssai().front().contains(QStringLiteral("Supprimer B12 ?")));
  EXPECT_TRUE(repondeur.Boutons.isEmpty());
}

TEST_F(MessagesService, InformationNonBloquanteAuProchainVidage) {
  RepondeurService repondeur;
  EXPECT_EQ(AfficherMessageSimple(true, QStringLiteral("Import terminé"), QString(), GMS_Information, 8, nullptr,
                                  false, false),
            mrNone);
  EXPECT_TRUE(repondeur.Boutons.isEmpty());
  EXPECT_EQ(NombreMessagesEnAttente(), 1);
  QTRY_COMPARE(repondeur.Boutons.size(), 1);
  QTRY_COMPARE(NombreMessagesEnAttente(), 0);
  // Closed, it frees itself.
  QTRY_COMPARE(BoitesRestantes(), 0);
}

TEST_F(MessagesService, ControlePreteEtRendu) {
  QWidget proprietaire;
  auto* controle = new QLabel(QStringLiteral("Aperçu"), &proprietaire);
  controle->setGeometry(5, 6, 240, 90);
  RepondeurService repondeur;
  bool dansLaBoite = false;
  QSize tailleDansLaBoite;
  repondeur.SurBoite = [&](TVmCustomBoiteDeDialogue* ABoite) {
    dansLaBoite = BoiteDeDialogueDe(controle) == ABoite && controle->isVisibleTo(ABoite);
    tailleDansLaBoite = controle->size();
  };
  // Not blocking asked, yet the box waits: the control must come back only once it is closed.
  const int reponse = AfficherMessageSimple(true, QStringLiteral("ignoré"), QStringLiteral("Aperçu"), GMS_Confirmation,
                                            3, controle, false, false);
  EXPECT_EQ(reponse, mrNo);
  EXPECT_TRUE(dansLaBoite);
  EXPECT_EQ(tailleDansLaBoite, QSize(240, 90));
  EXPECT_EQ(controle->parentWidget(), &proprietaire);
  EXPECT_EQ(controle->geometry(), QRect(5, 6, 240, 90));
  EXPECT_FALSE(controle->isHidden());
}

// An error comes in a box of the general kind with its "&Fermer" button, its text beside the
// error sign; its caption is the title given, or "Erreur" captioned as an information box. The box
// is grabbed into $ORB_CAPTURES_MESSAGES when it is set, for people to look at.
TEST_F(MessagesService, ErreurAvecSonSigne) {
  RepondeurService repondeur;
  QString caption, texte;
  bool signe = false;
  repondeur.SurBoite = [&](TVmCustomBoiteDeDialogue* ABoite) {
    caption = ABoite->Caption();
    const auto* icone = ABoite->findChild<QLabel*>(QStringLiteral("IconeErreur"));
    signe = icone && !icone->pixmap().isNull() && icone->isVisibleTo(ABoite);
    if (const auto* t = ABoite->findChild<QLabel*>(QStringLiteral("TexteErreur"))) texte = t->text();
    if (const QString dossier = qEnvironmentVariable("ORB_CAPTURES_MESSAGES"); !dossier.isEmpty())
      ABoite->grab().save(dossier + QStringLiteral("/MessageErreur%1.png").arg(repondeur.Boutons.size()));
  };
  const QString message = QStringLiteral("Le serveur a refusé le courrier.\r\nVérifiez l'adresse du destinataire.");
  EXPECT_EQ(AfficherMessageErreur(message), mrOk);
  EXPECT_EQ(caption, CaptionMessageApplication(QStringLiteral("Erreur")));
  EXPECT_TRUE(signe);
  EXPECT_EQ(texte, message);
  ASSERT_EQ(repondeur.Boutons.size(), 1);
  EXPECT_EQ(repondeur.Boutons[0], QStringList{QStringLiteral("&Fermer")});
  EXPECT_EQ(AfficherMessageErreur(QStringLiteral("Échec"), QStringLiteral("L'envoi de SMS est impossible")), mrOk);
  EXPECT_EQ(caption, QStringLiteral("L'envoi de SMS est impossible"));
  EXPECT_EQ(BoitesRestantes(), 0);
}

// Keeps each event's category, priority and information text.
class JournauxEvenementsEssai : public TJournauxEssaiVides {
 public:
  QStringList Lignes;
  void AjouterEvenement(const QString& ACategorie, const QString& APriorite, const QString& AInfos, const QString&,
                        uint32_t) override {
    Lignes << ACategorie + QLatin1Char('|') + APriorite + QLatin1Char('|') + AInfos;
  }

 protected:
  ~JournauxEvenementsEssai() override = default;
};

TEST_F(MessagesService, FenetreOuEcranJamaisPretesALaBoite) {
  TRef<JournauxEvenementsEssai> journal(Creer<JournauxEvenementsEssai>());
  TSingletonDictionnaireExtensions::AjouterExtension(IJournauxEvenements::IID, TRef<IJournauxEvenements>(journal.get()));
  // A main window on screen with one of its screens; a form and a dialog not shown; a widget shown
  // as a window of its own.
  QWidget principale;
  principale.resize(400, 300);
  auto* ecran = new QWidget(&principale);
  ecran->setObjectName(QStringLiteral("EcranUtilisateurs"));
  ecran->setGeometry(0, 0, 400, 300);
  principale.show();
  std::unique_ptr<TVmSkinFormArrondie> forme(static_cast<TVmSkinFormArrondie*>(ClasseFiche<TVmSkinFormArrondie>()(nullptr)));
  QDialog dialogue;
  QWidget montree;
  montree.show();
  struct Cas {
    const char* Nom;
    QWidget* Controle;
  };
  const Cas cas[] = {{"écran d'une fenêtre affichée", ecran},
                     {"fiche", forme.get()},
                     {"dialogue", &dialogue},
                     {"fenêtre affichée", &montree}};
  const QString question = QString::fromUtf8("Supprimer l'utilisateur Dupont ?");
  for (const Cas& c : cas) {
    journal->Lignes.clear();
    QWidget* parentAvant = c.Controle->parentWidget();
    const bool visibleAvant = c.Controle->isVisible();
    RepondeurService repondeur;
    QString texte;
    bool controleDansLaBoite = true;
    repondeur.SurBoite = [&](TVmCustomBoiteDeDialogue* ABoite) {
      if (auto* cases = dynamic_cast<INCheckBoxable*>(ABoite)) texte = cases->TexteMessage();
      controleDansLaBoite = BoiteDeDialogueDe(c.Controle) == ABoite;
    };
    const int reponse = AfficherMessageSimple(true, question, QStringLiteral("Utilisateurs"), GMS_Confirmation, 3,
                                              c.Controle);
    // The box showed the question, and Escape answered it; the control never left its place.
    EXPECT_EQ(reponse, mrNo) << c.Nom;
    EXPECT_EQ(texte, question) << c.Nom;
    EXPECT_FALSE(controleDansLaBoite) << c.Nom;
    EXPECT_EQ(c.Controle->parentWidget(), parentAvant) << c.Nom;
    EXPECT_EQ(c.Controle->isVisible(), visibleAvant) << c.Nom;
    ASSERT_EQ(journal->Lignes.size(), 1) << c.Nom;
    EXPECT_TRUE(journal->Lignes.front().startsWith(QStringLiteral("Interne|Anomalie|"))) << c.Nom;
  }
  EXPECT_TRUE(journal->Lignes.front().contains(QStringLiteral("fenêtre")));
  // A small free control made for the box is still lent, silently, and given back.
  journal->Lignes.clear();
  auto* apercu = new QLabel(QStringLiteral("Aperçu"));
  apercu->resize(200, 60);
  RepondeurService repondeur;
  bool dansLaBoite = false;
  repondeur.SurBoite = [&](TVmCustomBoiteDeDialogue* ABoite) {
    dansLaBoite = BoiteDeDialogueDe(apercu) == ABoite && apercu->isVisibleTo(ABoite);
  };
  AfficherMessageSimple(true, QStringLiteral("ignoré"), QStringLiteral("Aperçu"), GMS_Information, 8, apercu);
  EXPECT_TRUE(dansLaBoite);
  EXPECT_EQ(apercu->parentWidget(), nullptr);
  EXPECT_TRUE(journal->Lignes.isEmpty());
  delete apercu;
  TSingletonDictionnaireExtensions::SupprimerExtension(IJournauxEvenements::IID);
}

TEST_F(MessagesService, BoiteAvecDelai) {
  RepondeurService repondeur;
  repondeur.Echap = false;
  int delai = -1;
  bool avecDelai = false;
  repondeur.SurBoite = [&](TVmCustomBoiteDeDialogue* ABoite) {
    avecDelai = dynamic_cast<TVmConfirmationNCheckBoxAvecDelai*>(ABoite) != nullptr;
    if (auto* d = dynamic_cast<IDelai*>(ABoite)) delai = d->Delai();
  };
  // The box closes itself: the call returns without anyone pressing anything.
  AfficherMessageSimpleAvecDelai(QStringLiteral("Sauvegarde"), QString(), 40, GMS_Confirmation, 3, true);
  EXPECT_TRUE(avecDelai);
  EXPECT_EQ(delai, 40);
  EXPECT_EQ(repondeur.Boutons.size(), 1);
}

TEST_F(MessagesService, HorsDuThreadPrincipalAucuneBoite) {
  RepondeurService repondeur;
  int reponse = -1;
  AvertissementsEssai().clear();
  const QtMessageHandler precedent = qInstallMessageHandler([](QtMsgType AType, const QMessageLogContext&, const QString& AMessage) {
    if (AType == QtWarningMsg) AvertissementsEssai() << AMessage;
  });
  std::thread fil([&] {
    reponse = FService->AfficherMessage(true, QStringLiteral("Supprimer B12 ?"), QString(), GMS_Confirmation, 3,
                                        nullptr, false, true);
  });
  fil.join();
  qInstallMessageHandler(precedent);
  EXPECT_EQ(reponse, mrNo);
  ASSERT_EQ(AvertissementsEssai().size(), 1);
  EXPECT_TRUE(AvertissementsEssai().front().contains(QStringLiteral("Supprimer B12 ?")));
  QTest::qWait(20);
  EXPECT_TRUE(repondeur.Boutons.isEmpty());
}

}  // namespace
