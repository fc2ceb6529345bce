// Skinned windows on a real X server, for the tests that look at them from outside (their frame
// under a window manager, a drag of their band with real pointer events, a wait window seen by
// the X server while its task works). Run under a private Xvfb started by the tests:
//
//   fenetres_x_essai <folder of RuRova2012.skn> <scenario> [output folder]
//
// Scenarios:
//  "forme": a main window, and a plain Qt window beside it as a witness of the manager's frames;
//    prints "PRET <id> <x> <y> <w> <h> <band x> <band y> <band w> <band h>" (the band in the
//    window's coordinates) and "TEMOIN <id>";
//  "boite": a confirmation box over a main window; prints "PRET ..." for the main window, then
//    "BOITE <id> <x> <y> <w> <h> <band ...>" once the box is on screen;
//  "attente": a wait window whose task busy-runs on the main thread, calling its window, until it
//    has looked at the gauge 15 times at least 100 ms apart (about 1.5 s on a quiet machine);
//    the task looks at the screen through the X server: "EXPOSEE <share of the window painted>" at
//    its first instruction, then "POSITIONS <x> ..." (the gauge's block, seen every 100 ms), and it
//    saves the screen mid-task as <output folder>/attente.png; then "FIN";
//  "capture <file>": saves the screen and ends.
// Each line it prints ends with a newline and is flushed at once; the test writes commands on its
// standard input:
//   "GEOMETRIE"        answers "GEOMETRIE <x> <y> <w> <h>" (the window of the scenario, as Qt sees it)
//   "CAPTURE <file>"   saves the whole screen as PNG, answers "CAPTURE <file>"
//   "QUITTER"          ends the program
// and it prints "FERMEE" when the window of the scenario closes.

#include "application_graphique.h"
#include "attente_patience.h"
#include "boite_dialogue.h"
#include "dictionnaire_extensions.h"
#include "forme_arrondie.h"
#include "gestion_skin.h"
#include "jauge_infinie.h"
#include "messages_service.h"
#include "module_ui.h"
#include "pile_gestion_message_simple.h"
#include "skin_data.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

void Dire(const QString& ALigne) {
  std::fputs(qPrintable(ALigne + QLatin1Char('\n')), stdout);
  std::fflush(stdout);
}

QString TexteRect(const QRect& R) { return QStringLiteral("%1 %2 %3 %4").arg(R.x()).arg(R.y()).arg(R.width()).arg(R.height()); }

// The screen as the X server holds it.
QImage EcranX() {
  QScreen* ecran = QGuiApplication::primaryScreen();
  return ecran ? ecran->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

// Waits, turning the event loop, until the window is shown and exposed (at most 5 s).
bool AttendreExpose(QWidget* AFenetre) {
  QElapsedTimer chrono;
  chrono.start();
  while (chrono.elapsed() < 5000) {
    if (AFenetre->isVisible() && AFenetre->windowHandle() && AFenetre->windowHandle()->isExposed()) return true;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return false;
}

// The band of a form, in the form's coordinates.
QString TexteBande(TVmCustomFormArrondie* AForme) {
  QWidget* bande = AForme->BarreDeTitre();
  return TexteRect(QRect(bande->mapTo(AForme, QPoint(0, 0)), bande->size()));
}

// The first column of the gauge's inside where its red block shows; -1 when none.
int PositionBloc(const QImage& AInterieur) {
  for (int x = 0; x < AInterieur.width(); ++x)
    for (int y = 0; y < AInterieur.height(); ++y) {
      const QColor c(AInterieur.pixel(x, y));
      if (c.red() > 150 && c.green() < 110 && c.blue() < 110) return x;
    }
  return -1;
}

// The main window of the scenarios: a skinned rounded form with its band.
TVmSkinFormArrondie* CreerFormePrincipale(TVmbsSkinData* ASkin) {
  auto* forme = new TVmSkinFormArrondie;
  forme->Initialiser();
  forme->setObjectName(QStringLiteral("FormePrincipale"));
  forme->SetVmSkinData(ASkin);
  forme->SetCaption(QString::fromUtf8("Contrôleur - fenêtre d'essai"));
  forme->resize(520, 320);
  forme->setAttribute(Qt::WA_DeleteOnClose, false);
  return forme;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: fenetres_x_essai <dossier du fichier de skin> <scenario> [dossier de sortie]\n");
    return 2;
  }
  EnregistrerModuleUI();
  TRef<TGestionSkinOb> gestion(Creer<TGestionSkinOb>(QStringLiteral("RuRova2012.skn"), nullptr,
                                                     QString::fromLocal8Bit(argv[1])));
  TJeuxCouleurs jeu;
  gestion->ChercherJeuCouleurs(QStringLiteral("Banquise"), jeu);
  gestion->SetJeuCouleursNumero(0, jeu);
  gestion->ChercherJeuCouleurs(QStringLiteral("Souris"), jeu);
  gestion->SetJeuCouleursNumero(1, jeu);
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionSkin::IID, TRef<IGestionSkin>(gestion.get()));
  const TRef<IPileGestionMessageSimple> pile(Creer<TPileGestionMessageSimple>(CreerGestionMessageSimpleSkin(true)));
  TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, pile);

  const QString scenario = QString::fromLocal8Bit(argv[2]);
  QPointer<QWidget> fenetre;

  QSocketNotifier entree(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&entree, &QSocketNotifier::activated, [&] {
    char tampon[1024];
    const ssize_t lus = read(STDIN_FILENO, tampon, sizeof(tampon) - 1);
    if (lus <= 0) {
      entree.setEnabled(false);
      QCoreApplication::exit(0);
      return;
    }
    for (const QString& ligne : QString::fromUtf8(tampon, int(lus)).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
      if (ligne == QLatin1String("QUITTER")) {
        QCoreApplication::exit(0);
      } else if (ligne == QLatin1String("GEOMETRIE")) {
        Dire(QStringLiteral("GEOMETRIE ") + (fenetre ? TexteRect(fenetre->geometry()) : QStringLiteral("-")));
      } else if (ligne.startsWith(QLatin1String("CAPTURE "))) {
        const QString fichier = ligne.mid(8);
        EcranX().save(fichier);
        Dire(QStringLiteral("CAPTURE ") + fichier);
      }
    }
  });

  if (scenario == QLatin1String("capture") && argc > 3) {
    // The screen as it is (the tests look at other programs' windows with it).
    return EcranX().save(QString::fromLocal8Bit(argv[3])) ? 0 : 4;
  }
  const QString sortie = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
  std::unique_ptr<QWidget> temoin;
  std::unique_ptr<TVmSkinFormArrondie> principale;
  if (scenario == QLatin1String("forme") || scenario == QLatin1String("boite")) {
    principale.reset(CreerFormePrincipale(gestion->GetSkinData(0)));
    TVmSkinFormArrondie* forme = principale.get();
    fenetre = forme;
    forme->OnBoutonFermerTitreClick = [](QObject*) { Dire(QStringLiteral("FERMEE")); };
    forme->show();
    if (!AttendreExpose(forme)) return 3;
    Dire(QStringLiteral("PRET %1 %2 %3").arg(forme->winId()).arg(TexteRect(forme->geometry()), TexteBande(forme)));
    if (scenario == QLatin1String("forme")) {
      // A plain window: the manager frames it, which shows what a frame looks like from outside.
      temoin = std::make_unique<QWidget>();
      temoin->setWindowTitle(QString::fromUtf8("Témoin"));
      temoin->setGeometry(20, 20, 200, 100);
      temoin->show();
      if (!AttendreExpose(temoin.get())) return 3;
      Dire(QStringLiteral("TEMOIN %1").arg(temoin->winId()));
    } else {
      // The box reports itself once it is on screen (seen from inside its own modal loop).
      auto* guetteur = new QTimer(&application);
      guetteur->setInterval(20);
      QObject::connect(guetteur, &QTimer::timeout, [guetteur, &fenetre] {
        auto* b = dynamic_cast<TVmCustomBoiteDeDialogue*>(QApplication::activeModalWidget());
        if (b == nullptr || !b->windowHandle() || !b->windowHandle()->isExposed()) return;
        guetteur->stop();
        fenetre = b;
        Dire(QStringLiteral("BOITE %1 %2 %3").arg(b->winId()).arg(TexteRect(b->geometry()), TexteBande(b)));
      });
      guetteur->start();
      QTimer::singleShot(0, [] {
        const int reponse = AfficherMessageSimple(true, QString::fromUtf8("Supprimer l'utilisateur « Dupont Jean » ?"),
                                                  QStringLiteral("Utilisateurs"), GMS_Confirmation, 3);
        Dire(QStringLiteral("REPONSE %1").arg(reponse));
      });
    }
  } else if (scenario == QLatin1String("attente")) {
    constexpr qsizetype NombreVuesJauge = 15;
    QTimer::singleShot(0, [sortie] {
      TRef<IProgression> progression =
          CreerFenetreAttente(QString::fromUtf8("Lecture de l'annuaire LDAP en cours ..."), opJaugeInfinie, true);
      TVmMerePatience* attente = FenetreDeProgression(progression.get());
      // The task's first instruction: what the X server shows of its window.
      const QImage vue = EcranX().copy(attente->geometry());
      int peints = 0;
      for (int y = 0; y < vue.height(); ++y)
        for (int x = 0; x < vue.width(); ++x) peints += (vue.pixel(x, y) & 0xFFFFFF) != 0;
      Dire(QStringLiteral("EXPOSEE %1").arg(double(peints) / std::max(1, vue.width() * vue.height())));
      // The task keeps the main thread busy and calls its window now and then.
      const QRect jauge(attente->Jauge()->mapToGlobal(QPoint(2, 2)), attente->Jauge()->size() - QSize(4, 4));
      QStringList positions;
      QElapsedTimer chrono;
      chrono.start();
      qint64 prochaine = 0;
      bool capturee = false;
      volatile quint64 travail = 0;
      // Fifteen looks at least 100 ms apart, however long each look takes on a busy machine (the
      // task then simply lasts longer); a minute at most.
      while (positions.size() < NombreVuesJauge && chrono.elapsed() < 60000) {
        for (int i = 0; i < 20000; ++i) travail = travail + quint64(i);
        (void)progression->GetInterrompu();
        if (chrono.elapsed() >= prochaine) {
          prochaine = chrono.elapsed() + 100;
          positions << QString::number(PositionBloc(EcranX().copy(jauge)));
        }
        if (!capturee && positions.size() >= NombreVuesJauge / 2 && !sortie.isEmpty()) {
          capturee = true;
          EcranX().save(sortie + QStringLiteral("/attente.png"));
        }
      }
      Dire(QStringLiteral("POSITIONS ") + positions.join(QLatin1Char(' ')));
      progression->Masquer();
      progression = nullptr;
      Dire(QStringLiteral("FIN"));
    });
  } else {
    std::fprintf(stderr, "scénario inconnu : %s\n", argv[2]);
    return 2;
  }
  const int resultat = application.exec();
  temoin.reset();
  principale.reset();
  TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionSkin::IID);
  return resultat;
}
