/*
 * Shows the result of an update check in a skinned modal window and runs the package download from
 * it. Remplir fills the labels and, when no update is available, switches to the shorter mode 3
 * through SetMode. The download button calls OnClickLancerTelech, which runs the Telecharger
 * callback and ends in either FinTelechargement or EchecTelechargement. InterlocuteurMajFenetres
 * builds the callbacks the update core uses, and they share a guarded pointer to the open window
 * so that progress reaches its gauge. LancerMiseAJourManuelle chooses the MAJAuto request from the
 * application kind.
 */
#include "fiche_maj_auto.h"

#include "dictionnaire_extensions.h"
#include "exceptions.h"
#include "format.h"
#include "gestion_skin.h"
#include "interface_information_application.h"
#include "pile_gestion_message_simple.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace {

constexpr int LargeurClientMaj = 520;
constexpr int HauteurClientMaj = 195;
// How much shorter the window is when no update is available.
constexpr int ReductionMemeVersionMaj = 70;

// Gives an empty name when the information service is not available.
QString NomApplicationMaj() {
  const TRef<IInformationApplication> info = GetService<IInformationApplication>();
  return info ? info->GetNomApplication() : QString();
}

}  // namespace

TFicheSkinMAJAuto::TFicheSkinMAJAuto(QWidget* AParent) : TVmSkinFormArrondie(AParent) {}

void TFicheSkinMAJAuto::Initialiser() {
  TVmSkinFormArrondie::Initialiser();
  SetResizeable(true);
  SetCaption(LireChaine(FicheSkinMAJAuto_RS_Titre));
  QWidget* client = Client();
  LabelVersionDisponible = EtiquetteFenetreMessagerie(client, QString(), 10, 10, true);
  LabelVersionDisponible->setWordWrap(true);
  LabelVersionDisponible->setGeometry(10, 10, 500, 32);
  LabelDateMaj = EtiquetteFenetreMessagerie(client, QString(), 10, 46);
  LabelDateMaj->resize(500, 16);
  LienHypertexte = EtiquetteFenetreMessagerie(client, LireChaine(FicheSkinMAJAuto_RS_Lien), 10, 66);
  LienHypertexte->setCursor(Qt::PointingHandCursor);
  {
    QPalette p = LienHypertexte->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 0xCC));
    LienHypertexte->setPalette(p);
  }
  LienHypertexte->setAttribute(Qt::WA_Hover);
  LienHypertexte->installEventFilter(this);
  // The progress label and the gauge take the places of the date label and the link. They stay
  // hidden until a download starts.
  lbProgression = EtiquetteFenetreMessagerie(client, QString(), 10, 46);
  lbProgression->setWordWrap(true);
  lbProgression->resize(360, 16);
  VmbsSkinGauge = new TVmbsSkinGauge(client);
  VmbsSkinGauge->setRange(0, 100);
  VmbsSkinGauge->setGeometry(10, 66, 360, 18);
  CBAlerteMaj = new TVmSkinCheckBox(client);
  CBAlerteMaj->move(10, 100);
  LabelIndicationMenuAssistance = EtiquetteFenetreMessagerie(client, QString(), 10, 124);
  LabelIndicationMenuAssistance->resize(500, 16);
  PanelBouton = new QWidget(client);
  // Wide enough for both its captions.
  BtnFermer = BoutonFenetreMessagerie(PanelBouton, LireChaine(FicheSkinMAJAuto_RS_Telecharger));
  // The width is the larger of the skin's own width and the "Installer" caption plus 24 px.
  // FinTelechargement can then swap the caption without resizing or moving the button.
  const QFontMetrics mesure(BtnFermer->font());
  BtnFermer->resize(
      std::max(BtnFermer->width(), mesure.horizontalAdvance(LireChaine(FicheSkinMAJAuto_RS_Installer)) + 24), 25);
  btnAnnuler = BoutonFenetreMessagerie(PanelBouton, LireChaine(FicheSkinMAJAuto_RS_Fermer));
  btnAnnuler->SetModalResult(mrCancel);
  QObject::connect(BtnFermer, &QPushButton::clicked, this, [this] {
    if (FTelechargementOK) return;  // the modal result Yes closes the window
    OnClickLancerTelech();
  });
  // The new state is handed to the callback on each click, so the caller can store it without
  // waiting for the window to close.
  QObject::connect(CBAlerteMaj, &TVmCustomCBRB::Clicked, this, [this] {
    if (OnMouseUpAlerteMaj) OnMouseUpAlerteMaj(CBAlerteMaj->Checked());
  });

  // What the window shows each time (the display of the original's show handler).
  VmbsSkinGauge->setValue(0);
  VmbsSkinGauge->setVisible(false);
  lbProgression->setVisible(false);
  CBAlerteMaj->SetCaption(LireChaine(FicheSkinMAJAuto_RS_Alerte));
  LabelIndicationMenuAssistance->setText(LireChaine(FicheSkinMAJAuto_RS_IndicationMenu));
  LabelIndicationMenuAssistance->adjustSize();
  // Sizes the window so its client area is 520×195 whatever the skin's borders. Disposer then
  // places the buttons for that size.
  AjusterClientFenetreMessagerie(this, LargeurClientMaj, HauteurClientMaj);
  Disposer();
}

void TFicheSkinMAJAuto::Disposer() {
  // resizeEvent can reach here before Initialiser has created the button panel. Until then there
  // is nothing to place.
  if (PanelBouton == nullptr) return;
  const QRect c = RectangleClient();
  // The button strip is the bottom 35 px of the client area. With a 520×195 client it spans y 160
  // to 195.
  PanelBouton->setGeometry(0, c.height() - 35, c.width(), 35);
  // The download button is right-aligned with a 10 px margin. With a 520-wide client and a
  // 120-wide button it sits at x 390.
  BtnFermer->move(c.width() - 10 - BtnFermer->width(), 4);
  // Without the download button, "Fermer" takes its place at the right.
  if (FMode == ModeAucuneMiseAJour)
    btnAnnuler->move(c.width() - 10 - btnAnnuler->width(), 4);
  else
    btnAnnuler->move(BtnFermer->x() - 6 - btnAnnuler->width(), 4);
  // In mode 3 the date and the link are hidden, so the check box moves up into their space.
  CBAlerteMaj->move(10, FMode == ModeAucuneMiseAJour ? 56 : 100);
}

void TFicheSkinMAJAuto::resizeEvent(QResizeEvent* AEvenement) {
  TVmSkinFormArrondie::resizeEvent(AEvenement);
  Disposer();
}

void TFicheSkinMAJAuto::SetMode(int AMode) {
  // Returning on an unchanged mode keeps the 70 px shrink from being applied twice. No branch
  // restores the controls once mode 3 is set.
  if (FMode == AMode) return;
  FMode = AMode;
  if (FMode == ModeAucuneMiseAJour) {
    BtnFermer->setEnabled(false);
    BtnFermer->setVisible(false);
    btnAnnuler->setVisible(true);
    LabelDateMaj->setVisible(false);
    LienHypertexte->setVisible(false);
    LabelIndicationMenuAssistance->setVisible(false);
    // This is the window's height, not the client's. A 195 px client becomes 125 px, and Disposer
    // then moves the button strip up.
    resize(width(), height() - ReductionMemeVersionMaj);
  }
  Disposer();
}

void TFicheSkinMAJAuto::Remplir(const TypeFicheMaj& AFiche) {
  LabelVersionDisponible->setText(AFiche.LabelVersionDisponible);
  LabelDateMaj->setText(AFiche.LabelDateMaj);
  FUrlDetail = AFiche.LienHypertexte;
  // The link is shown only when the record gives an address.
  LienHypertexte->setVisible(!FUrlDetail.isEmpty());
  CBAlerteMaj->SetCheckedSansClic(AFiche.AlerteMaj);
  // Only the no-update case changes the mode. An available update leaves the mode as it is.
  if (!AFiche.MiseAJourDisponible) SetMode(ModeAucuneMiseAJour);
}

bool TFicheSkinMAJAuto::eventFilter(QObject* AObjet, QEvent* AEvenement) {
  if (AObjet == LienHypertexte) {
    switch (AEvenement->type()) {
      case QEvent::Enter:
      case QEvent::Leave: {
        QFont f = LienHypertexte->font();
        // Enter underlines the link and Leave removes the underline, giving a hover effect on a
        // plain label.
        f.setUnderline(AEvenement->type() == QEvent::Enter);
        LienHypertexte->setFont(f);
        break;
      }
      case QEvent::MouseButtonRelease:
        // Only web addresses are opened.
        if (FUrlDetail.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
            FUrlDetail.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
          if (OnOuvrirLien)
            OnOuvrirLien(FUrlDetail);
          else
            QDesktopServices::openUrl(QUrl(FUrlDetail));
        }
        // The release is consumed whatever the address, so the base filter never sees clicks on
        // the link.
        return true;
      default:
        break;
    }
  }
  // Events on other objects, and other events on the link, follow the base class's handling.
  return TVmSkinFormArrondie::eventFilter(AObjet, AEvenement);
}

void TFicheSkinMAJAuto::OnClickLancerTelech() {
  // Clears any red style left by an earlier failure and puts the label back at its normal size
  // over the date label.
  lbProgression->setText(LireChaine(FicheSkinMAJAuto_RS_EnCours));
  lbProgression->setStyleSheet(QString());
  lbProgression->setGeometry(LabelDateMaj->x(), LabelDateMaj->y(), 360, 16);
  lbProgression->setVisible(true);
  LabelDateMaj->setVisible(false);
  LienHypertexte->setVisible(false);
  // The gauge sits 20 px under the progress label, at x 10, y 66 when the date label is at its
  // usual place.
  VmbsSkinGauge->move(lbProgression->x(), lbProgression->y() + 20);
  VmbsSkinGauge->setValue(0);
  VmbsSkinGauge->setVisible(true);
  CBAlerteMaj->setVisible(false);
  LabelIndicationMenuAssistance->setVisible(false);
  // Set before the download so that, after success, the next click on the button closes the window
  // with mrYes. EchecTelechargement puts it back to 0.
  BtnFermer->SetModalResult(mrYes);
  DebutTelechargement();
  QString paquet;
  try {
    if (!Telecharger) throw EExceptionEchecTelech(LireChaine(MAJAutomatique_RS_EchecTelechargement));
    // The call returns only when the download is over. Progress reported meanwhile reaches
    // Progression through the interlocutor's callback.
    paquet = Telecharger();
  } catch (const std::exception& e) {
    EchecTelechargement(MessageException(e));
    return;
  }
  // An empty path is treated as a failure, just like an exception.
  if (paquet.isEmpty()) {
    EchecTelechargement(LireChaine(MAJAutomatique_RS_EchecTelechargement));
    return;
  }
  FinTelechargement();
}

void TFicheSkinMAJAuto::DebutTelechargement() {
  BtnFermer->setEnabled(false);
  btnAnnuler->setEnabled(false);
}

void TFicheSkinMAJAuto::FinTelechargement() {
  BtnFermer->setEnabled(true);
  btnAnnuler->setEnabled(true);
  BtnFermer->SetCaption(LireChaine(FicheSkinMAJAuto_RS_Installer));
  lbProgression->setText(LireChaine(FicheSkinMAJAuto_RS_Termine));
  lbProgression->setStyleSheet(QStringLiteral("QLabel { color: #008000; font-weight: bold; }"));
  VmbsSkinGauge->setValue(100);
  // Read by the button's click handler and by InterlocuteurMajFenetres to decide whether the
  // update may be installed.
  FTelechargementOK = true;
}

void TFicheSkinMAJAuto::EchecTelechargement(const QString& AMessage) {
  // The reason stays on screen; only "Fermer" goes on.
  BtnFermer->setEnabled(false);
  // With a zero modal result the button cannot close the window as a success.
  BtnFermer->SetModalResult(0);
  btnAnnuler->setEnabled(true);
  VmbsSkinGauge->setVisible(false);
  lbProgression->setText(AMessage);
  lbProgression->setStyleSheet(QStringLiteral("QLabel { color: #C00000; }"));
  // The label stretches from just above the date label down to the button strip, so a long reason
  // wraps. With the date label at y 46 and the strip at 160, the label is 500×114 at y 42.
  lbProgression->setGeometry(LabelDateMaj->x(), LabelDateMaj->y() - 4, 500, PanelBouton->y() - LabelDateMaj->y());
  lbProgression->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TFicheSkinMAJAuto::Progression(qint64 AFait, qint64 ATotal) {
  // Rounds to the nearest percent. 1 of 3 gives (100+1)/3 = 33, 2 of 3 gives (200+1)/3 = 67. A
  // zero or negative total leaves the gauge at 0.
  VmbsSkinGauge->setValue(ATotal <= 0 ? 0 : int((AFait * 100 + ATotal / 2) / ATotal));
}

TypeInterlocuteurMaj InterlocuteurMajFenetres(const TypeMessageFenetreMessagerie& AMessage) {
  TypeInterlocuteurMaj r;
  // The window on screen, for the download's progress.
  auto courante = std::make_shared<QPointer<TFicheSkinMAJAuto>>();
  r.Progression = [courante](qint64 AFait, qint64 ATotal) {
    if (*courante) (*courante)->Progression(AFait, ATotal);
  };
  r.Fiche = [courante](TypeFicheMaj& AFiche, const std::function<QString()>& ATelecharger) {
    std::unique_ptr<TFicheSkinMAJAuto> fiche(
        static_cast<TFicheSkinMAJAuto*>(ClasseFiche<TFicheSkinMAJAuto>()(nullptr)));
    *courante = fiche.get();
    if (const TRef<IGestionSkin> gestion = GetGestionSkin()) gestion->AppliquerSkin(fiche.get(), 1);
    fiche->Remplir(AFiche);
    fiche->Telecharger = ATelecharger;
    fiche->OnMouseUpAlerteMaj = [](bool AActive) { SetMAJAutoActive(NomApplicationMaj(), AActive); };
    // exec blocks until the window closes. Telecharger runs inside it, from the button's click.
    const int resultat = fiche->exec();
    // The switch's state is returned to the core however the window was closed.
    AFiche.AlerteMaj = fiche->CBAlerteMaj->Checked();
    if (!AFiche.MiseAJourDisponible) return true;  // the box's state is kept however it closed
    // An install is requested only when the window closed with mrYes after a successful download.
    return resultat == mrYes && fiche->TelechargementOK();
  };
  r.Message = [AMessage](const QString& ATexte, bool AErreur) {
    // The message has an empty title. Nothing is shown when no message function was given.
    if (AMessage) AMessage(QString(), ATexte, AErreur);
  };
  r.PaquetDisponible = [AMessage](const QString& AFichier) {
    if (AMessage)
      AMessage(LireChaine(FicheSkinMAJAuto_RS_Titre),
               Format(LireChaine(FicheSkinMAJAuto_RS_PaquetDisponible_S), AFichier), false);
  };
  return r;
}

bool LancerMiseAJourManuelle(QObject* ASender, const TypeVersion& AVersion, int AGenreApplication,
                             const TypeInterlocuteurMaj& AInterlocuteur) {
  Q_UNUSED(ASender);
  // The executable's folder is handed to MAJAuto as the folder of the installation.
  const QString dossier = QCoreApplication::applicationDirPath();
  if (AGenreApplication == 0 || AGenreApplication == 5)
    return MAJAuto(true, false, MajOR_VersionSuperieure, TypeVersion{10, 0, 5, 3}, dossier, AInterlocuteur);
  if (AGenreApplication == 3 || (AGenreApplication >= 7 && AGenreApplication <= 127)) return false;
  return MAJAuto(true, false, MajOR_VersionExacte, AVersion, dossier, AInterlocuteur);
}
