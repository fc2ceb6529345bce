/*
 * Builds the about box and the logo pictures: each logo is loaded as a PNG resource chosen by
 * application kind, and each label is filled from resource strings and the application
 * information. FormCreate makes every child widget once, after the rounded skin form's own
 * initialisation. Placer then sets their fixed pixel geometry, and it runs again on each resize.
 * Each link label opens its address through a replaceable opener, or through the desktop services
 * when none is set. AfficherAPropos makes the box through the skin service when one exists, runs
 * it modally, then deletes it.
 */
#include "fenetre_a_propos.h"

#include "controles_pack.h"
#include "gestion_skin.h"
#include "images.h"
#include "information_application.h"
#include "noyau_information.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>

namespace {

// A function-local static, so the opener exists at first use and is shared by
// DefinirOuvreurAdresse and every click; it stays empty until set.
TOuvreurAdresse& OuvreurAdresseAPropos() {
  static TOuvreurAdresse ouvreur;
  return ouvreur;
}

// An empty std::function tests false, so without a set opener the system's handler opens the
// address.
void OuvrirAdresseAPropos(const QUrl& AAdresse) {
  if (OuvreurAdresseAPropos())
    OuvreurAdresseAPropos()(AAdresse);
  else
    QDesktopServices::openUrl(AAdresse);
}

QImage ChargerLogoAPropos(const QString& ANom) {
  const std::unique_ptr<TGraphique> graphique = ChargerGraphiqueRessource(TClasseGraphique::TVmPngImage, ANom);
  // A failed load gives a null QImage, so the logo label shows no picture rather than failing.
  return graphique ? graphique->Image : QImage();
}

// A label that answers a click (the links).
class TLienAPropos : public QLabel {
 public:
  TLienAPropos(QWidget* AParent, std::function<void()> AClic) : QLabel(AParent), FClic(std::move(AClic)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* AEvenement) override {
    // Fires only for a left-button release inside the label, so pressing and then dragging off
    // cancels the click, as on a button.
    if (AEvenement->button() == Qt::LeftButton && rect().contains(AEvenement->position().toPoint()) && FClic) FClic();
  }

 private:
  std::function<void()> FClic;
};

// Every text label uses Arial at a pixel size (11 by default), so that the fixed heights in Placer
// hold; the object name lets tests find the label.
QLabel* EtiquetteAPropos(QWidget* AParent, const char* ANom, const QString& ATexte, int ATaillePixels = 11,
                         bool AGras = false) {
  auto* etiquette = new QLabel(ATexte, AParent);
  etiquette->setObjectName(QString::fromLatin1(ANom));
  QFont police(QStringLiteral("Arial"));
  police.setPixelSize(ATaillePixels);
  police.setBold(AGras);
  etiquette->setFont(police);
  return etiquette;
}

}  // namespace

QImage TGestionLogo::GetGraphic(uint8_t AGenre, int AHauteurEcran) {
  return ChargerLogoAPropos(NomLogoAccueil(AGenre, AHauteurEcran));
}

QImage TGestionLogo::GetGraphicAPropos(uint8_t AGenre) { return ChargerLogoAPropos(NomLogoAPropos(AGenre)); }

void DefinirOuvreurAdresse(TOuvreurAdresse AOuvreur) { OuvreurAdresseAPropos() = std::move(AOuvreur); }

TAboutBox::TAboutBox(QWidget* AParent) : TVmSkinFormArrondie(AParent) {}

void TAboutBox::Initialiser() {
  TVmSkinFormArrondie::Initialiser();
  FormCreate();
}

void TAboutBox::FormCreate() {
  setObjectName(QStringLiteral("AboutBox"));
  QWidget* client = Client();
  uint8_t genre = 5;
  TRef<TInformationApplicationOb> informationOb;
  // Only an information object of the concrete Ob kind is kept; any other kind leaves a null
  // reference and falls through to the controller's own.
  if (const TRef<IInformationApplication> information = GetInformationApplication())
    informationOb = TRef<TInformationApplicationOb>(dynamic_cast<TInformationApplicationOb*>(information.get()));
  // Without a registered one (a test of the box alone), the controller's own.
  if (!informationOb) informationOb = TRef<TInformationApplicationOb>(Creer<TInformationApplicationOb>(QStringLiteral("CONTROLEUR"), 5));
  genre = informationOb->GetGenreApplication();

  FImageLogo = new QLabel(client);
  FImageLogo->setObjectName(QStringLiteral("ImageLogo"));
  FImageLogo->setAlignment(Qt::AlignCenter);
  FImageLogo->setPixmap(QPixmap::fromImage(TGestionLogo::GetGraphicAPropos(genre)));

  SetCaption(LireChaine(EcrPropo_RS_Titre));
  const QString produit = informationOb->TexteVersionPropre(4, 0);
  FProductName = EtiquetteAPropos(client, "ProductName", produit, 15, true);
  FVersion = EtiquetteAPropos(client, "Version", TexteVersionAPropos(GetPaysDistribution()), 12);
  FNotice = EtiquetteAPropos(client, "Notice", LireChaine(EcrPropo_RS_Notice) + QLatin1Char(' '));
  FNotice->setWordWrap(true);
  FCommentaires = EtiquetteAPropos(client, "Commentaires", LireChaine(EcrPropo_RS_Commentaires));
  FSociete = EtiquetteAPropos(client, "Societe", LireChaine(EcrPropo_RS_Societe), 11, true);
  FVille = EtiquetteAPropos(client, "Ville", LireChaine(EcrPropo_RS_Ville));
  FTelephone = EtiquetteAPropos(client, "Telephone", LireChaine(EcrPropo_RS_Telephone));
  FFax = EtiquetteAPropos(client, "Fax", LireChaine(EcrPropo_RS_Fax));
  FLabel1 = EtiquetteAPropos(client, "Label1", LireChaine(EcrPropo_RS_SiteWeb));
  FLabel2 = EtiquetteAPropos(client, "Label2", LireChaine(EcrPropo_RS_EMail));
  QFont lien(QStringLiteral("Arial"));
  lien.setPixelSize(11);
  lien.setUnderline(true);
  // The click lambdas capture this; the labels are children of the client area, so they are
  // destroyed with the box.
  FLabelWeb = new TLienAPropos(client, [this] { LabelWebClick(); });
  FLabelWeb->setObjectName(QStringLiteral("LabelWeb"));
  FLabelWeb->setText(LireChaine(EcrPropo_RS_AdresseWeb));
  FLabelWeb->setFont(lien);
  FLabelWeb->setStyleSheet(QStringLiteral("color: #1a4fa0"));
  FLabelEMail = new TLienAPropos(client, [this] { LabelEMailClick(); });
  FLabelEMail->setObjectName(QStringLiteral("LabelEMail"));
  FLabelEMail->setText(LireChaine(EcrPropo_RS_AdresseEMail));
  FLabelEMail->setFont(lien);
  FLabelEMail->setStyleSheet(QStringLiteral("color: #1a4fa0"));
  FOkButton = new TVmbsSkinButton(client);
  FOkButton->setObjectName(QStringLiteral("OkButton"));
  FOkButton->setText(LireChaine(EcrPropo_RS_Fermer));
  FOkButton->SetDefault(true);
  // accept ends the modal exec in AfficherAPropos.
  QObject::connect(FOkButton, &QPushButton::clicked, this, [this] { accept(); });

  // The client area: 345 x 620.
  const QRect zone = RectangleClient();
  // The wanted client size plus the frame's current extra; for example, a 400 x 700 window with a
  // 360 x 640 client becomes 385 x 680.
  resize(width() - zone.width() + 345, height() - zone.height() + 620);
  Placer();
}

void TAboutBox::resizeEvent(QResizeEvent* AEvenement) {
  TVmSkinFormArrondie::resizeEvent(AEvenement);
  Placer();
}

void TAboutBox::Placer() {
  // A resize can arrive before FormCreate has run; the button is made last, so once it exists
  // every widget Placer touches exists too.
  if (!FOkButton) return;
  const int largeur = Client()->width();
  const int gauche = 16;
  // The logo is centred: in a 345-wide client its x is (345 - 340) / 2 = 2.
  FImageLogo->setGeometry((largeur - 340) / 2, 8, 340, 120);
  // Each row starts below the previous one plus its gap: the product name at 150, the version at
  // 178, the notice at 220, the comments at 304, the contact lines from 332 to 392, and the links
  // at 436 and 458.
  int y = 150;
  auto ligne = [&](QLabel* AEtiquette, int AHauteur, int AEcart) {
    AEtiquette->setGeometry(gauche, y, largeur - 2 * gauche, AHauteur);
    y += AHauteur + AEcart;
  };
  ligne(FProductName, 22, 6);
  ligne(FVersion, 18, 24);
  ligne(FNotice, 48, 36);
  ligne(FCommentaires, 16, 12);
  ligne(FSociete, 16, 4);
  ligne(FVille, 16, 4);
  ligne(FTelephone, 16, 4);
  ligne(FFax, 16, 28);
  // The links right after their captions.
  auto lien = [&](QLabel* ALibelle, QLabel* ALien) {
    ALibelle->adjustSize();
    ALibelle->move(gauche, y);
    ALien->adjustSize();
    // The link sits 4 px after its caption's natural width, so a longer translated caption pushes
    // it right.
    ALien->move(ALibelle->x() + ALibelle->width() + 4, y);
    y += 22;
  };
  lien(FLabel1, FLabelWeb);
  lien(FLabel2, FLabelEMail);
  FOkButton->setGeometry((largeur - 90) / 2, Client()->height() - 40, 90, 25);
}

void TAboutBox::LabelWebClick() { OuvrirAdresseAPropos(QUrl(FLabelWeb->text())); }

// The label shows a bare address, so the mailto scheme is added to open the mail program.
void TAboutBox::LabelEMailClick() { OuvrirAdresseAPropos(QUrl(QStringLiteral("mailto:") + FLabelEMail->text())); }

void AfficherAPropos(QWidget* AProprietaire) {
  const TRef<IGestionSkin> skin = GetGestionSkin();
  // Without a skin service, the class's factory makes the box directly with the owner.
  QWidget* fiche = skin ? skin->CreerFiche(ClasseFiche<TAboutBox>(), AProprietaire, 1)
                        : ClasseFiche<TAboutBox>()(AProprietaire);
  auto* boite = dynamic_cast<TAboutBox*>(fiche);
  // A form of another kind is not shown, but it is still deleted.
  if (boite) boite->exec();
  delete fiche;
}

void DeclarerChainesFenetreControleur() {
  TCatalogueChaines::Declarer({&EcrPropo_RS_Titre, &EcrPropo_RS_Commentaires, &EcrPropo_RS_SiteWeb, &EcrPropo_RS_EMail,
                               &EcrPropo_RS_Fermer, &EcrPropo_RS_Notice, &EcrPropo_RS_Societe, &EcrPropo_RS_Ville,
                               &EcrPropo_RS_Telephone, &EcrPropo_RS_Fax, &EcrPropo_RS_AdresseWeb,
                               &EcrPropo_RS_AdresseEMail});
}
