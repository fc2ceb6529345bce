/*
 * The window that imports users from a delimited text file: it builds and lays out its controls,
 * opens the chosen source, previews it in a field-selection grid, runs the import under a wait
 * window, and offers to save the import format when it closes. OuvrirImportAsciiUtilisateurs
 * drives it: it creates the window, then PreparerFenetre builds the table view, the text source
 * view, the format and the grid, then ChoisirFichierSource opens the file into FFlux, and only
 * then is the window shown. On the first showEvent, the session's format file is loaded and pushed
 * into the controls. Each option change writes into the text source view and redraws the preview.
 * done intercepts the first close to propose saving. FChargementOptions silences the handlers
 * while options are loaded into the controls.
 */
#include "fiche_import_ascii.h"

#include "application_velmora.h"
#include "attente_patience.h"
#include "case_a_cocher.h"
#include "controles_pack.h"
#include "exceptions.h"
#include "fichiers_dialogues.h"
#include "fichier_texte.h"
#include "format.h"
#include "gestion_skin.h"
#include "import_utilisateurs.h"
#include "pile_gestion_message_simple.h"
#include "placement_fenetres.h"
#include "sauvegarde_format.h"
#include "selection_champs.h"
#include "services_interface_utilisateur.h"
#include "sources_texte.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>

#include <cerrno>
#include <cstring>
#include <exception>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Height of one row of the top panel; the file and separator rows take two of them.
constexpr int ImportAsciiHauteurLigne = 30;
// Room kept below the options box for the close-after-import box and the buttons.
constexpr int ImportAsciiHauteurBoutons = 34;

// The silence after which a pipe or device is given up, in milliseconds. A function-local static,
// so DefinirDelaiAttenteTubeImport and the reader below share it.
int& DelaiAttenteTubeMs() {
  static int delai = 30000;
  return delai;
}

// The most bytes taken from a pipe or device. It starts at TailleMaximaleFluxTexte and
// DefinirTailleMaxFluxImport can change it.
qint64& TailleMaxFlux() {
  static qint64 taille = TailleMaximaleFluxTexte;
  return taille;
}

// Opens the chosen file for reading; the reason when it cannot be. A plain file is opened as it
// is. A named pipe or a device is neither waited for nor read by a call that blocks (nobody may
// ever write to it, a writer may stop half way, a device may give without end, and the window,
// the peers and the lock would wait with it): it is read whole here, as it comes, under the wait
// window that offers to give up, at most TailleMaximaleFluxTexte, and given up when nothing comes
// for DelaiAttenteTubeMs; the text is then kept in memory and previewed and imported from there.
QString OuvrirFichierSourceAscii(const QString& ANom, std::unique_ptr<QIODevice>& AFlux) {
  // stat and open take the file name in the local 8-bit encoding.
  const QByteArray chemin = QFile::encodeName(ANom);
  struct stat etat {};
  // A name that stat cannot read takes the QFile path too, so a missing file is reported with
  // QFile's own error text.
  if (::stat(chemin.constData(), &etat) != 0 || !(S_ISFIFO(etat.st_mode) || S_ISCHR(etat.st_mode))) {
    auto fichier = std::make_unique<QFile>(ANom);
    if (!fichier->open(QIODevice::ReadOnly)) return fichier->errorString();
    AFlux = std::move(fichier);
    return QString();
  }
  // Only a pipe can mean "no writer": a device that gave nothing gets the endless-stream message
  // instead.
  const bool tube = S_ISFIFO(etat.st_mode);
  const QString nom = QDir::toNativeSeparators(ANom);
  // O_NONBLOCK lets the open of a pipe return at once even with no writer yet. O_NOCTTY keeps a
  // terminal from becoming the program's controlling one. O_CLOEXEC keeps the descriptor out of
  // child processes.
  const int d = ::open(chemin.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (d < 0) return QString::fromLocal8Bit(std::strerror(errno));
  // Closes the descriptor on every return below, the errors included.
  struct TFermeture {
    int D;
    ~TFermeture() { ::close(D); }
  } fermeture{d};
  QByteArray octets;
  std::vector<char> tampon(64 * 1024);
  // Created on the first pass that does not end the read, so a source that ends at once shows no
  // window.
  TRef<IProgression> attente;
  // silence counts from the last bytes received; evenements counts from the last turn of the event
  // loop.
  QElapsedTimer silence, evenements;
  silence.start();
  evenements.start();
  for (;;) {
    pollfd attendu{d, POLLIN, 0};
    int pret = 0;
    do {
      // No wait on the first pass (there is no window to keep alive yet), then 50 ms per poll; a
      // signal that cuts poll short only repeats it.
      pret = ::poll(&attendu, 1, attente ? 50 : 0);
    } while (pret < 0 && errno == EINTR);
    if (pret < 0) return QString::fromLocal8Bit(std::strerror(errno));
    if (pret > 0) {
      // Ready: bytes, or the end once every writer has gone (a pipe before its first writer is
      // never ready).
      const ssize_t lus = ::read(d, tampon.data(), tampon.size());
      // Zero bytes from a ready descriptor is the end of the data.
      if (lus == 0) break;
      // EAGAIN, EWOULDBLOCK and EINTR mean nothing this time and the loop goes on; any other error
      // ends the read with its reason.
      if (lus < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
        return QString::fromLocal8Bit(std::strerror(errno));
      if (lus > 0) {
        // Checked before appending. For example, with 64 KiB just read and only 10 KiB left under
        // the limit, the read stops, and the message gives the limit in whole MiB (integer
        // division).
        if (octets.size() + lus > TailleMaxFlux())
          return Format(LireChaine(FicheImportAscii_RS_FluxTropGrand_SD), nom, int64_t(TailleMaxFlux() / (1024 * 1024)));
        octets.append(tampon.data(), qsizetype(lus));
        // Only bytes reset the silence, so a source that keeps its writer but sends nothing still
        // times out.
        silence.restart();
      }
    }
    // The wait window's stop button, or the program stopping.
    const bool interrompu = (attente && attente->GetInterrompu()) || TApplicationPlateforme::Terminated();
    if (interrompu || silence.elapsed() >= DelaiAttenteTubeMs()) {
      if (attente) attente->Masquer();
      // Tested before the interruption case: an empty pipe reads as having had no writer, even
      // when the user gave up.
      if (tube && octets.isEmpty()) return Format(LireChaine(FicheImportAscii_RS_TubeSansEcrivain_S), nom);
      if (interrompu) return Format(LireChaine(FicheImportAscii_RS_LectureInterrompue_S), nom);
      // With the default 30000 ms, the message says 30 seconds.
      return Format(LireChaine(FicheImportAscii_RS_FluxSansFin_SD), nom, int64_t(DelaiAttenteTubeMs() / 1000));
    }
    if (!attente) {
      // A stop button and a gauge with no end, since the size of the stream is unknown.
      attente = CreerFenetreAttente(
          Format(LireChaine(tube ? FicheImportAscii_RS_AttenteTube_S : FicheImportAscii_RS_AttenteFlux_S), nom),
          opBoutonInterrompre | opJaugeInfinie, true);
      evenements.restart();
    }
    // Only the wait window takes input meanwhile (it is modal); the peers and the timers run.
    if (pret == 0 || evenements.elapsed() >= 50) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      evenements.restart();
    }
  }
  if (attente) attente->Masquer();
  // The whole text is kept in memory, and the preview and the import both read it from this buffer
  // (kept in FFlux).
  auto memoire = std::make_unique<QBuffer>();
  memoire->setData(octets);
  // A buffer that will not open is reported with the generic read error text.
  if (!memoire->open(QIODevice::ReadOnly)) return LireChaine(SReadError);
  AFlux = std::move(memoire);
  return QString();
}

}  // namespace

// Registers this window's text resources with the string catalogue.
void DeclarerChainesFicheImportAscii() {
  TCatalogueChaines::Declarer({&FicheImportAscii_RS_Titre, &FicheImportAscii_RS_FichierAImporter, &FicheImportAscii_RS_Parcourir,
                               &FicheImportAscii_RS_SeparateurChamps, &FicheImportAscii_RS_Tabulation,
                               &FicheImportAscii_RS_PointVirgule, &FicheImportAscii_RS_Espace, &FicheImportAscii_RS_Virgule,
                               &FicheImportAscii_RS_Autre, &FicheImportAscii_RS_Options, &FicheImportAscii_RS_NePasImporter,
                               &FicheImportAscii_RS_PremieresLignes, &FicheImportAscii_RS_DefinitionRubriques,
                               &FicheImportAscii_RS_ChoisirFichier, &FicheImportAscii_RS_AucuneLigne_S,
                               &FicheImportAscii_RS_AttenteTube_S, &FicheImportAscii_RS_TubeSansEcrivain_S,
                               &FicheImportAscii_RS_AttenteFlux_S, &FicheImportAscii_RS_FluxSansFin_SD,
                               &FicheImportAscii_RS_LectureInterrompue_S, &FicheImportAscii_RS_FluxTropGrand_SD});
}

void DefinirDelaiAttenteTubeImport(int AMillisecondes) { DelaiAttenteTubeMs() = AMillisecondes; }

void DefinirTailleMaxFluxImport(qint64 AOctets) { TailleMaxFlux() = AOctets; }

// Only the object name is set here; the controls come in Initialiser. The placement is stored as
// "T" plus this name, which gives "TFicheImportAsciiUtilisateurOb".
TFicheImportAsciiUtilisateurOb::TFicheImportAsciiUtilisateurOb(QWidget* AParent) : TVmSkinFormArrondie(AParent) {
  setObjectName(QStringLiteral("FicheImportAsciiUtilisateurOb"));
}

TFicheImportAsciiUtilisateurOb::~TFicheImportAsciiUtilisateurOb() {
  // FormDestroy: the grid first (it holds the views and the correspondences).
  delete FGrille;
  FGrille = nullptr;
}

void TFicheImportAsciiUtilisateurOb::Initialiser() {
  TVmSkinFormArrondie::Initialiser();
  SetCaption(LireChaine(FicheImportAscii_RS_Titre));
  SetAide(false);
  SetConfiguration(false);
  SetMaximiser(false);
  SetFermer(true);
  SetResizeable(true);
  // Escape closes with mrOk, as Fermer does, so done still offers to save the format; reject's
  // mrCancel would skip that offer.
  OnKeyDown = [this](QKeyEvent* AEvenement) {
    // Escape presses "Fermer".
    if (AEvenement->key() == Qt::Key_Escape) done(mrOk);
  };
  // Disposer and AjusterHauteurs find PanelH2, PanelHB, PanelChoixSource, PanelBas and
  // PanelPremiereLigne by object name, so renaming any of them breaks the layout.
  QWidget* c = Client();
  FPanelHaut = new TVmbsSkinPanel(c);
  FPanelHaut->setObjectName(QStringLiteral("PanelHaut"));
  auto* h2 = new TVmbsSkinPanel(FPanelHaut);
  h2->setObjectName(QStringLiteral("PanelH2"));
  auto* hb = new TVmbsSkinPanel(FPanelHaut);
  hb->setObjectName(QStringLiteral("PanelHB"));
  auto* choixSource = new QWidget(hb);
  choixSource->setObjectName(QStringLiteral("PanelChoixSource"));
  FLabelTitreTypeDonnees = CreerLabelImport(h2, "LabelTitreTypeDonneesImport", LireChaine(FicheImport_RS_TypeDonnees));
  FCBChoixDonnees = new TVmbsSkinComboBox(h2);
  FCBChoixDonnees->setObjectName(QStringLiteral("CBChoixDonnees"));
  FLabelLibelleNomFormat = CreerLabelImport(h2, "LabelLibelleNomFormat", LireChaine(FicheImport_RS_FormatImport));
  FLabelNomFormat = CreerLabelImport(h2, "LabelNomFormat", QString(), true, true);
  FBtnLoadFormat = CreerBoutonImport(h2, "BtnLoadFormat", LireChaine(FicheImport_RS_Ouvrir));
  FBtnSaveFormat = CreerBoutonImport(h2, "BtnSaveFormat", LireChaine(FicheImport_RS_Enregistrer));
  FLabelTitreFichier = CreerLabelImport(choixSource, "LabelTitreFichierAImporter", LireChaine(FicheImportAscii_RS_FichierAImporter));
  FBtnChangerSource = CreerBoutonImport(choixSource, "BtnChangerSource", LireChaine(FicheImportAscii_RS_Parcourir), 90);
  FLabelNomFichier = CreerLabelImport(choixSource, "LabelNomFichier", QString());
  FLabelSeparateur = CreerLabelImport(choixSource, "LabelSeparateurChamp", LireChaine(FicheImportAscii_RS_SeparateurChamps));
  // Tag is the separator's character code, which ChoixSeparateurClick turns into a QChar (44 gives
  // ','). Tag 0 marks "Autre", whose character is taken from FEditAutre.
  struct Radio {
    TVmCustomRadioButton** Controle;
    const char* Nom;
    const TypeChaineRessource* Texte;
    int Tag;
  };
  for (const Radio& r : {Radio{&FSelTab, "SelTab", &FicheImportAscii_RS_Tabulation, 9},
                         Radio{&FSelPointVirgule, "SelPointVirgule", &FicheImportAscii_RS_PointVirgule, 59},
                         Radio{&FSelEspace, "SelEspace", &FicheImportAscii_RS_Espace, 32},
                         Radio{&FSelVirgule, "SelVirgule", &FicheImportAscii_RS_Virgule, 44},
                         Radio{&FSelAutre, "SelAutre", &FicheImportAscii_RS_Autre, 0}}) {
    auto* radio = CreerCaseImport<TVmSkinRadioButton>(choixSource, r.Nom, LireChaine(*r.Texte));
    radio->setProperty("Tag", r.Tag);
    *r.Controle = radio;
    connect(radio, &TVmCustomCBRB::Clicked, this, [this, radio] { ChoixSeparateurClick(radio); });
  }
  FEditAutre = new TVmbsSkinEdit(choixSource);
  FEditAutre->setObjectName(QStringLiteral("EditAutre"));
  // A separator is one character.
  FEditAutre->setMaxLength(1);
  FEditAutre->resize(24, 20);
  // textChanged also fires on setText, which is why AfficherOptionsSource blocks this edit's
  // signals while it fills it.
  connect(FEditAutre, &QLineEdit::textChanged, this, [this] { EditAutreChange(); });

  FLabelTitreVisualisation = CreerLabelImport(c, "LabelTitreVisualisation", LireChaine(FicheImportAscii_RS_DefinitionRubriques));
  FCBToutVisualiser = CreerCaseImport<TVmSkinCheckBox>(c, "CBToutVisualiser", LireChaine(FicheImport_RS_ToutVisualiser));
  FPanelFondVisualisation = new QWidget(c);
  FPanelFondVisualisation->setObjectName(QStringLiteral("PanelFondVisualisation"));

  auto* bas = new TVmbsSkinPanel(c);
  bas->setObjectName(QStringLiteral("PanelBas"));
  FGroupBoxOptions = new QGroupBox(LireChaine(FicheImportAscii_RS_Options), bas);
  FGroupBoxOptions->setObjectName(QStringLiteral("GroupBoxOptionsImport"));
  auto* premiereLigne = new QWidget(FGroupBoxOptions);
  premiereLigne->setObjectName(QStringLiteral("PanelPremiereLigne"));
  FCBChampsPremiereLigne = CreerCaseImport<TVmSkinCheckBox>(premiereLigne, "CBChampsPremiereLigne", LireChaine(FicheImportAscii_RS_NePasImporter));
  FComboLignesIgnorees = new TVmbsSkinComboBox(premiereLigne);
  FComboLignesIgnorees->setObjectName(QStringLiteral("ComboLignesIgnorees"));
  // From one to five lines can be skipped.
  for (int i = 1; i <= 5; ++i) FComboLignesIgnorees->addItem(QString::number(i));
  FComboLignesIgnorees->resize(40, 20);
  FLabelFinLignesIgnorees = CreerLabelImport(premiereLigne, "LabelFinLignesIgnorees", LireChaine(FicheImportAscii_RS_PremieresLignes));
  FCheckBoxFermerImport = CreerCaseImport<TVmSkinCheckBox>(bas, "CheckBoxFermerImport", LireChaine(FicheImport_RS_FermerApresImport));
  // Checked by default; AfficherOptionsSource then sets it from the loaded format.
  FCheckBoxFermerImport->SetCheckedSansClic(true);
  FBtnFermer = CreerBoutonImport(bas, "BtnFermer", LireChaine(FicheImport_RS_Fermer));
  FBtnFermer->SetCancel(true);
  // Fermer ends with mrOk, which lets done offer to save a changed format.
  FBtnFermer->SetModalResult(mrOk);
  FBtnImporter = CreerBoutonImport(bas, "BtnImporter", LireChaine(FicheImport_RS_Importer));
  FImageResizeBox = CreerPoigneeRetaillage(c);

  connect(FCBChoixDonnees, &QComboBox::activated, this, [this] { ChoixTypeDonneesChange(); });
  connect(FBtnChangerSource, &QPushButton::clicked, this, [this] { BtnChangerSourceClick(); });
  connect(FComboLignesIgnorees, &QComboBox::activated, this, [this] { ComboLignesIgnoreesChange(); });
  connect(FCBChampsPremiereLigne, &TVmCustomCBRB::Clicked, this, [this] { ChampsPremiereLigneClick(); });
  connect(FCBToutVisualiser, &TVmCustomCBRB::Clicked, this, [this] { CBToutVisualiserClick(); });
  connect(FCheckBoxFermerImport, &TVmCustomCBRB::Clicked, this, [this] { CheckBoxFermerImportClick(); });
  connect(FBtnImporter, &QPushButton::clicked, this, [this] { BtnImporterClick(); });
  connect(FBtnSaveFormat, &QPushButton::clicked, this, [this] { BtnSaveFormatClick(); });
  connect(FBtnLoadFormat, &QPushButton::clicked, this, [this] { BtnLoadFormatClick(); });
  connect(FBtnFermer, &QPushButton::clicked, this, [this] { done(mrOk); });

  const QRect client = RectangleClient();
  // The window's borders are added to a client area of 774 by 480. For example, a window 800 wide
  // whose client is 780 wide (20 of borders) becomes 794 wide.
  resize(width() - client.width() + 774, height() - client.height() + 480);
  Disposer();
}

void TFicheImportAsciiUtilisateurOb::Disposer() {
  // resizeEvent can arrive before Initialiser has built the controls.
  if (FPanelHaut == nullptr) return;
  const QSize c = Client()->size();
  auto* h2 = FPanelHaut->findChild<QWidget*>(QStringLiteral("PanelH2"));
  auto* hb = FPanelHaut->findChild<QWidget*>(QStringLiteral("PanelHB"));
  auto* choixSource = hb->findChild<QWidget*>(QStringLiteral("PanelChoixSource"));
  h2->setGeometry(0, 0, c.width(), ImportAsciiHauteurLigne);
  FLabelTitreTypeDonnees->move(8, 8);
  FCBChoixDonnees->setGeometry(FLabelTitreTypeDonnees->x() + FLabelTitreTypeDonnees->width() + 5, 4, 150, 22);
  FLabelLibelleNomFormat->move(FCBChoixDonnees->x() + FCBChoixDonnees->width() + 30, 8);
  FLabelNomFormat->adjustSize();
  FLabelNomFormat->move(FLabelLibelleNomFormat->x() + FLabelLibelleNomFormat->width() + 5, 8);
  // The save button is aligned on the right edge, and the load button sits to its left.
  FBtnSaveFormat->move(c.width() - FBtnSaveFormat->width() - 8, 4);
  FBtnLoadFormat->move(FBtnSaveFormat->x() - FBtnLoadFormat->width() - 5, 4);
  hb->setGeometry(0, ImportAsciiHauteurLigne, c.width(), 2 * ImportAsciiHauteurLigne);
  choixSource->setGeometry(0, 0, c.width(), 2 * ImportAsciiHauteurLigne);
  FLabelTitreFichier->move(8, 8);
  FBtnChangerSource->move(FLabelTitreFichier->x() + FLabelTitreFichier->width() + 8, 4);
  FLabelNomFichier->adjustSize();
  FLabelNomFichier->move(FBtnChangerSource->x() + FBtnChangerSource->width() + 8, 8);
  FLabelSeparateur->move(8, ImportAsciiHauteurLigne + 6);
  int x = FLabelSeparateur->x() + FLabelSeparateur->width() + 10;
  // The radio buttons flow left to right, 14 pixels apart, and the edit for another separator
  // follows the last one.
  for (TVmCustomRadioButton* r : {FSelTab, FSelPointVirgule, FSelEspace, FSelVirgule, FSelAutre}) {
    r->move(x, ImportAsciiHauteurLigne + 6);
    x += r->width() + 14;
  }
  FEditAutre->move(FSelAutre->x() + FSelAutre->width() + 4, ImportAsciiHauteurLigne + 3);
  // 30 + 60 + 10, that is 100 pixels high.
  FPanelHaut->setGeometry(0, 0, c.width(), h2->height() + hb->height() + 10);

  FLabelTitreVisualisation->move(8, FPanelHaut->height() + 2);
  FCBToutVisualiser->move(c.width() - FCBToutVisualiser->width() - 8, FPanelHaut->height() + 2);
  auto* bas = Client()->findChild<QWidget*>(QStringLiteral("PanelBas"));
  auto* premiereLigne = FGroupBoxOptions->findChild<QWidget*>(QStringLiteral("PanelPremiereLigne"));
  premiereLigne->setGeometry(8, 18, c.width() - 40, 22);
  FCBChampsPremiereLigne->move(0, 3);
  FComboLignesIgnorees->move(FCBChampsPremiereLigne->x() + FCBChampsPremiereLigne->width() + 5, 0);
  FLabelFinLignesIgnorees->move(FComboLignesIgnorees->x() + FComboLignesIgnorees->width() + 5, 3);
  // Must come before bas->height() is read: it sets the bottom panel's height from the options
  // box.
  AjusterHauteurs();
  const int hauteurBas = bas->height();
  // The bottom panel is anchored to the bottom of the client area.
  bas->setGeometry(0, c.height() - hauteurBas, c.width(), hauteurBas);
  FGroupBoxOptions->setGeometry(8, 2, c.width() - 16, FGroupBoxOptions->height());
  const int yBoutons = FGroupBoxOptions->y() + FGroupBoxOptions->height() + 6;
  FCheckBoxFermerImport->move(8, yBoutons + 5);
  FBtnImporter->move(c.width() - FBtnImporter->width() - 24, yBoutons);
  FBtnFermer->move(FBtnImporter->x() - FBtnFermer->width() - 8, yBoutons);
  FImageResizeBox->move(c.width() - FImageResizeBox->width(), c.height() - FImageResizeBox->height());
  const int yGrille = FLabelTitreVisualisation->y() + FLabelTitreVisualisation->height() + 6;
  // The grid takes what is left between its title and the bottom panel; max(0, ...) avoids a
  // negative height in a window that is too small.
  FPanelFondVisualisation->setGeometry(8, yGrille, c.width() - 16, std::max(0, bas->y() - yGrille - 4));
  // The smallest size keeps the data type and the format row whole, and 160 pixels of grid.
  const int largeurType = FCBChoixDonnees->x() + FCBChoixDonnees->width();
  const int largeurFormat = 30 + FLabelLibelleNomFormat->width() + 5 + FLabelNomFormat->width() + 10 +
                            FBtnLoadFormat->width() + 5 + FBtnSaveFormat->width() + 8;
  const QRect client = RectangleClient();
  const int bords = width() - client.width();
  const int hauteurVisualisation = FLabelTitreVisualisation->height() + 8;
  // For example, the minimum height is the 96-pixel bottom panel, the 100-pixel top panel, the
  // grid title plus 8, the 160 pixels of grid, and the borders.
  setMinimumSize(largeurType + largeurFormat + bords + 25,
                 bas->height() + FPanelHaut->height() + hauteurVisualisation + 160 + (height() - client.height()));
}

void TFicheImportAsciiUtilisateurOb::AjusterHauteurs() {
  auto* premiereLigne = FGroupBoxOptions->findChild<QWidget*>(QStringLiteral("PanelPremiereLigne"));
  // With the 22-pixel row that Disposer gives it, the options box is 52 high, and the bottom panel
  // is then 52 + 34 + 10 = 96.
  FGroupBoxOptions->resize(FGroupBoxOptions->width(), premiereLigne->height() + 30);
  auto* bas = Client()->findChild<QWidget*>(QStringLiteral("PanelBas"));
  bas->resize(bas->width(), FGroupBoxOptions->height() + ImportAsciiHauteurBoutons + 10);
}

void TFicheImportAsciiUtilisateurOb::resizeEvent(QResizeEvent* AEvenement) {
  // Every resize lays the whole window out again.
  TVmSkinFormArrondie::resizeEvent(AEvenement);
  Disposer();
}

void TFicheImportAsciiUtilisateurOb::PreparerFenetre() {
  // Must come first: RemplirTypesDonnees and ChoisirTable read the tables of this view.
  FVueBase = TViewImportExportBase::Creer<TViewImportBaseUtilisateurs>();
  RemplirTypesDonnees();
  FVue = std::make_unique<TViewImportSimulationUtilisateurs>();
  FFormat = std::make_unique<TImportExportSauvegardeFormat>();
  FReference = std::make_unique<TCorrespondanceImport>(false);
  FFormatModifie = false;
  // The grid lives in the preview area; any change the user makes in it goes through
  // SurModificationCorrespondance.
  FGrille = CreerFrame<TFrameImportSelectionChamps>(FPanelFondVisualisation);
  FGrille->PlacerDans(FPanelFondVisualisation);
  FGrille->SetSurChangement([this] { SurModificationCorrespondance(); });
  // The first table becomes active, and its correspondence is read into FReference.
  ChoisirTable(0);
}

void TFicheImportAsciiUtilisateurOb::RemplirTypesDonnees() {
  FCBChoixDonnees->clear();
  // The combo's positions match the view's table positions, which ChoisirTable relies on.
  for (int i = 0; i < FVueBase->GetNombreTables(); ++i) FCBChoixDonnees->addItem(FVueBase->GetLibelleTableParPosition(i));
  FCBChoixDonnees->setCurrentIndex(0);
}

void TFicheImportAsciiUtilisateurOb::ChoisirTable(int APosition) {
  // -1 keeps the current table; the combo is then set to the position the view actually holds.
  if (APosition != -1) FVueBase->SetTableActive(APosition);
  FCBChoixDonnees->setCurrentIndex(FVueBase->PositionCourante());
  // The active table's correspondence is reread into FReference.
  FFormat->LireLaCorrespondance(FVueBase.get(), FReference.get());
  AjusterHauteurs();
}

bool TFicheImportAsciiUtilisateurOb::ChoisirFichierSource() {
  TViewImportExportTable* table = FVueBase->ViewTable();
  // The dialog opens in the folder of the table's previous file, or in the dialog's default folder
  // when there is none.
  const QFileInfo precedent(table != nullptr ? table->NomFichier() : QString());
  QString nom = precedent.fileName();
  FLabelNomFichier->setText(nom);
  // A cancelled dialog answers false and leaves the source, the name and the format untouched.
  if (!TVmDialogueFichiers::ChoisirFichier(nom, FVue->GetFiltreSource(), this,
                                           ofOverwritePrompt | ofHideReadOnly | ofFileMustExist | ofEnableSizing, QString(),
                                           LireChaine(FicheImportAscii_RS_ChoisirFichier),
                                           precedent.fileName().isEmpty() ? QString() : precedent.absolutePath(),
                                           FVue->GetExtensionSource()))
    return false;
  std::unique_ptr<QIODevice> flux;
  if (const QString raison = OuvrirFichierSourceAscii(nom, flux); raison.isEmpty()) {
    // The grid is emptied and the view given no device before the assignment below frees the
    // previous stream.
    if (FGrille != nullptr) FGrille->Effacer();
    FVue->SetFichier(nullptr, QString());
    FFlux = std::move(flux);
  } else {
    // An unopenable source only gets its reason shown; the name is still recorded below and true
    // is answered.
    AfficherMessageSimple(true, raison, QString(), GMS_Information, GMS_BoutonFermer);
  }
  // The source's name is part of the format (the table keeps it), so a new name counts as a
  // change.
  if (nom != FNomSource) SetFormatModifie(true);
  FLabelNomFichier->setText(nom);
  FLabelNomFichier->adjustSize();
  FNomSource = nom;
  if (table != nullptr) table->SetNomFichier(nom);
  return true;
}

void TFicheImportAsciiUtilisateurOb::showEvent(QShowEvent* AEvenement) {
  TVmSkinFormArrondie::showEvent(AEvenement);
  // Only the first display loads the format; later shows (after a hide) keep the window's state.
  if (!FPremierAffichage) return;
  FPremierAffichage = false;
  // Zero means not closed yet, so done will offer to save at the first close.
  FResultatFermeture = 0;
  // The session's format file, or the default format when the session has none.
  FFichierFormat = Registre::LireValeurSession(SessionFormatImport);
  if (FFichierFormat.isEmpty()) FFichierFormat = CheminFormatParDefaut(NomFormatImportParDefaut);
  FLabelNomFormat->setText(NomCourtFormat(FFichierFormat));
  FFormat->LireLesParametresDImport(FFichierFormat, FVueBase.get(), FVue.get(), FReference.get(), true);
  AfficherOptionsSource();
  // Else the middle of the main window (or of the screen).
  Registre::RestaurerPlacementFenetre(this, 6, {}, QString(), ClassePlacementImport(this));
  // The source was chosen before the window appeared, which marked the format changed; that choice
  // does not count as a change.
  FFormatModifie = false;
  Disposer();
  ActualiserVisualisation(true);
}

void TFicheImportAsciiUtilisateurOb::AfficherOptionsSource() {
  TViewSourceImportTxt* txt = FVue->ViewSourceTxt();
  // While this is set, the option handlers return without writing back or marking a change.
  FChargementOptions = true;
  const QChar separateur = txt->Separateur();
  FSelTab->SetCheckedSansClic(separateur == u'\t');
  FSelVirgule->SetCheckedSansClic(separateur == u',');
  FSelPointVirgule->SetCheckedSansClic(separateur == u';');
  FSelEspace->SetCheckedSansClic(separateur == u' ');
  // QChar(0) means no separator: no radio button is checked. A ':' separator checks "Autre" and
  // shows ':' in the edit.
  const bool autre = separateur != u'\t' && separateur != u',' && separateur != u';' && separateur != u' ' &&
                     separateur != QChar(0);
  FSelAutre->SetCheckedSansClic(autre);
  if (autre) {
    const QSignalBlocker bloque(FEditAutre);
    FEditAutre->setText(QString(separateur));
  }
  FCBChampsPremiereLigne->SetCheckedSansClic(txt->AvecEntete());
  const int position = FComboLignesIgnorees->findText(QString::number(txt->NePasImporterXPremieresLignes()));
  // A count that is not in the list (1 to 5) selects the second entry, "2".
  FComboLignesIgnorees->setCurrentIndex(position >= 0 ? position : 1);
  FComboLignesIgnorees->setEnabled(txt->AvecEntete());
  // -1 is the view's "simulate every line"; CBToutVisualiserClick otherwise sets 10.
  FCBToutVisualiser->SetCheckedSansClic(txt->NombreLignesASimuler() == -1);
  FCheckBoxFermerImport->SetCheckedSansClic(FVue->GetOptionsFormatOb()->FermerApresAction());
  FChargementOptions = false;
}

void TFicheImportAsciiUtilisateurOb::ActualiserVisualisation(bool APremiereFois) {
  if (FGrille == nullptr) return;
  // Without a stream there is nothing to preview: the grid is emptied.
  if (!FFlux) {
    FGrille->Effacer();
    return;
  }
  FVue->SetFichier(FFlux.get(), QString());
  // The preview is only built for a table that is a TImport; with any other table, the grid keeps
  // what it showed.
  if (auto* import = dynamic_cast<TImport*>(FVueBase->Table())) {
    import->PreparerImport(*FVue->OptionsFormat());
    try {
      FGrille->InitialiserSourceTexte(FVue.get(), FVueBase->ViewTable(), import, FReference.get(), APremiereFois);
    } catch (const EExceptionImportExport&) {
      // A source the grid cannot show (too many columns: a wrong separator, a file that is no
      // table): the grid is emptied and the reason said.
      FGrille->Effacer();
      AfficherErreurImport(std::current_exception());
    }
  }
}

// Each option change marks the format changed and redraws the preview from the start of the
// stream.
void TFicheImportAsciiUtilisateurOb::ModifierEtActualiser() {
  SetFormatModifie(true);
  ActualiserVisualisation(true);
}

void TFicheImportAsciiUtilisateurOb::ChoixTypeDonneesChange() {
  // The chosen table's correspondence is read before the preview is drawn with it.
  ChoisirTable(FCBChoixDonnees->currentIndex());
  ActualiserVisualisation(true);
}

void TFicheImportAsciiUtilisateurOb::BtnChangerSourceClick() {
  // The preview is redrawn even when the dialog was cancelled.
  ChoisirFichierSource();
  ActualiserVisualisation(true);
}

void TFicheImportAsciiUtilisateurOb::ChoixSeparateurClick(TVmCustomRadioButton* ARadio) {
  if (FChargementOptions) return;
  const int tag = ARadio->property("Tag").toInt();
  QChar separateur{char16_t(tag)};
  // For "Autre", an empty edit sets no separator (QChar(0)), which the options display later shows
  // with no radio checked.
  if (tag == 0) separateur = FEditAutre->text().isEmpty() ? QChar(0) : FEditAutre->text().at(0);
  FVue->ViewSourceTxt()->SetSeparateur(separateur);
  ModifierEtActualiser();
}

void TFicheImportAsciiUtilisateurOb::EditAutreChange() {
  // Typing only counts while "Autre" is selected.
  if (FChargementOptions || !FSelAutre->Checked()) return;
  FVue->ViewSourceTxt()->SetSeparateur(FEditAutre->text().isEmpty() ? QChar(0) : FEditAutre->text().at(0));
  ModifierEtActualiser();
}

// No FChargementOptions guard is needed: QComboBox::activated is emitted only for user choices,
// not for setCurrentIndex.
void TFicheImportAsciiUtilisateurOb::ComboLignesIgnoreesChange() {
  FVue->ViewSourceTxt()->SetNePasImporterXPremieresLignes(FComboLignesIgnorees->currentText().toInt());
  ModifierEtActualiser();
}

void TFicheImportAsciiUtilisateurOb::ChampsPremiereLigneClick() {
  if (FChargementOptions) return;
  FVue->ViewSourceTxt()->SetAvecEntete(FCBChampsPremiereLigne->Checked());
  // The number of lines to skip can only be chosen with a header.
  FComboLignesIgnorees->setEnabled(FCBChampsPremiereLigne->Checked());
  ModifierEtActualiser();
}

void TFicheImportAsciiUtilisateurOb::CBToutVisualiserClick() {
  if (FChargementOptions) return;
  // 10 lines of preview, or -1 for all of them.
  FVue->ViewSourceTxt()->SetNombreLignesASimuler(FCBToutVisualiser->Checked() ? -1 : 10);
  ModifierEtActualiser();
}

void TFicheImportAsciiUtilisateurOb::CheckBoxFermerImportClick() {
  if (FChargementOptions) return;
  // Closing after the import is an option of the format: it marks a change, but the preview is
  // left as it is.
  FVue->GetOptionsFormatOb()->SetFermerApresAction(FCheckBoxFermerImport->Checked());
  SetFormatModifie(true);
}

void TFicheImportAsciiUtilisateurOb::BtnImporterClick() {
  if (!FFlux) {
    // Nothing to read: say so instead of running on an absent file.
    AfficherMessageSimple(true, LireChaine(FicheImport_RS_PasDeFichier), LireChaine(FicheImport_RS_RapportImport),
                          GMS_Information, GMS_BoutonFermer);
    return;
  }
  // Only a table with a report can be imported from here; any other does nothing.
  auto* import = dynamic_cast<TImportAvecRapport*>(FVueBase->Table());
  if (import == nullptr) return;
  std::exception_ptr erreur;
  QString rapport;
  QString arretSur;
  const QString nomSource = QDir::toNativeSeparators(FNomSource);
  import->SetNomSource(nomSource);
  {
    // The wait window counts the lines read; it goes before the report is shown.
    const TAttenteImport attente;
    // Declared after the wait window, so the source and the correspondence are destroyed before it
    // at the end of the block.
    std::unique_ptr<TSourceImport> source;
    std::unique_ptr<TCorrespondanceImport> corresp;
    try {
      // The run reads FFlux from where the view puts it, and the source is named by the file name
      // alone.
      FVue->SetFichier(FFlux.get(), QFileInfo(FNomSource).fileName());
      import->PreparerImport(*FVue->OptionsFormat());
      source = FVue->InitSourceImport(false);
      // No source goes the failure path, so the journal and the error box report it.
      if (!source) throw Exception(LireChaine(FicheImport_RS_PasDeFichier));
      // corresp gets one entry per source column; the loop below gives each column the field the
      // grid associates with it, and a column the grid leaves free stays free.
      source->InitialiserCorrespondance(corresp);
      const TCorrespondanceImport* travail = FGrille->GetCorrespondance();
      for (int32_t i = 0; travail != nullptr && i < corresp->NbChampsSources(); ++i) {
        const QString colonne = corresp->GetChampSource(i);
        if (TChampImportExport* champ = travail->GetAssocie(colonne)) corresp->Associer(colonne, champ);
      }
      // The count of lines read goes to the wait window, which also lets the peers be served
      // between batches.
      source->SetProgression(attente.Progression());
      // The lines not taken are counted and named by the import itself.
      import->LancerImport(*source, *corresp, TypeHandlerImportExport());
      rapport = import->RecupererRapportFinal();
      // With no line read, the report says so after an empty line.
      if (import->NbTuplesLus() == 0)
        rapport += QStringLiteral("\r\n\r\n") + Format(LireChaine(FicheImportAscii_RS_AucuneLigne_S), nomSource);
      // The journal only gets an entry when the program's stop ended the run before the end of its
      // source.
      JournaliserImportInterrompu(*import, *source, nomSource);
    } catch (...) {
      erreur = std::current_exception();
      // The last record read is named only when at least one was read; otherwise the failure is
      // placed before the first line.
      if (source && import->NbTuplesLus() > 0) arretSur = source->DesignationEntreeLue();
    }
    // The source is unhooked from the progression before the wait window goes, and the view from
    // the source before the source is freed.
    if (source) source->SetProgression(nullptr);
    FVue->ViewSource()->SetSource(nullptr);
  }
  // A run that failed: what it kept, in the journal and in the box.
  const QString arret = JournaliserImportEnEchec(*import, nomSource, arretSur, erreur);
  if (import->Interrompu() || TApplicationPlateforme::Terminated()) {
    // The program stops (asked to, or because its base could not be written): no report waits for
    // an answer, the window goes as the lock makes it go.
    if (FEcran != nullptr) FEcran->Actualiser();
    // mrCancel skips the offer to save the format; the placement is still saved.
    done(mrCancel);
    return;
  }
  // A failed run shows the error box below instead of the report.
  if (!erreur) AfficherRapportImport(rapport, LireChaine(FicheImport_RS_RapportImport));
  // Once, after the whole run: the screen is not refreshed per line.
  if (FEcran != nullptr) FEcran->Actualiser();
  // The application's handler would show what went wrong: here, after the clean-up.
  if (erreur) AfficherErreurImport(erreur, LireChaine(FicheImport_RS_RapportImport), arret);
  // Closing with mrOk after a run lets done offer to save a changed format.
  if (FCheckBoxFermerImport->Checked()) done(mrOk);
}

void TFicheImportAsciiUtilisateurOb::EnregistrerFormat() {
  QString nom = FFichierFormat;
  // AFichierCourant is the current format's file, so overwriting it is not asked about again.
  if (!ChoisirFormatAEnregistrer(this, nom, FFichierFormat)) return;
  // A write that fails leaves the name, the session and the change flag as they were.
  if (!FFormat->EcrireLesParametresDImport(nom, FVueBase.get(), FVue.get(), FGrille->GetCorrespondance())) return;
  // FReference is reread so that it matches what was just saved.
  FFormat->LireLaCorrespondance(FVueBase.get(), FReference.get());
  FLabelNomFormat->setText(NomCourtFormat(nom));
  FLabelNomFormat->adjustSize();
  FFichierFormat = nom;
  // The next window opens with this format.
  Registre::EcrireValeurSession(SessionFormatImport, nom);
  SetFormatModifie(false);
}

void TFicheImportAsciiUtilisateurOb::BtnLoadFormatClick() {
  QString nom = FFichierFormat;
  if (!ChoisirFormatAOuvrir(this, nom)) return;
  FLabelNomFormat->setText(NomCourtFormat(nom));
  FLabelNomFormat->adjustSize();
  // false here, where the first showEvent passes true.
  FFormat->LireLesParametresDImport(nom, FVueBase.get(), FVue.get(), FReference.get(), false);
  FFichierFormat = nom;
  Registre::EcrireValeurSession(SessionFormatImport, nom);
  // The controls show the loaded options without their handlers marking a change.
  AfficherOptionsSource();
  SetFormatModifie(false);
  ActualiserVisualisation(true);
}

void TFicheImportAsciiUtilisateurOb::ProposerEnregistrementFormat() {
  // Nothing is offered when closing with mrCancel, or when nothing changed since the last load or
  // save.
  if (FFormatModifie && FResultatFermeture != mrCancel &&
      AfficherMessageSimple(true, LireChaine(FicheImport_RS_EnregistrerAvantDeQuitter), QString(), GMS_Confirmation,
                            GMS_BoutonOui | GMS_BoutonNon) == mrYes)
    EnregistrerFormat();
  // The placement is saved at every first close, cancelled ones included.
  Registre::SauverPlacementFenetre(this, {}, QString(), ClassePlacementImport(this));
}

// Cancel ends the window with no offer to save the format.
void TFicheImportAsciiUtilisateurOb::reject() { done(mrCancel); }

void TFicheImportAsciiUtilisateurOb::done(int AResultat) {
  // Only the first close of a visible window records its result and offers to save; later calls go
  // straight through.
  if (FResultatFermeture != 0 || !isVisible()) {
    TVmSkinFormArrondie::done(AResultat);
    return;
  }
  FResultatFermeture = AResultat;
  ProposerEnregistrementFormat();  // FormHide
  TVmSkinFormArrondie::done(AResultat);
}

void OuvrirImportAsciiUtilisateurs(IActualisable* AEcran) {
  // The window is created with WA_DeleteOnClose off, so this unique_ptr frees it when the function
  // returns.
  const std::unique_ptr<TFicheImportAsciiUtilisateurOb> fiche = CreerFicheImport<TFicheImportAsciiUtilisateurOb>();
  if (!fiche) return;
  fiche->PreparerFenetre();
  fiche->SetEcran(AEcran);
  // A cancelled file dialog means the window is never shown.
  if (fiche->ChoisirFichierSource()) ExecuterFicheImport(fiche.get());
}
