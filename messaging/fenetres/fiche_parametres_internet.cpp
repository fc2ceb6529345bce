/*
 * Builds the window where the user sets up outgoing e-mail, along with shared helpers for the
 * messaging windows: fixed-font labels, buttons sized to their text, client-area sizing and
 * message boxes. TFrameParametresMessagerie edits the server part of the SMTP settings: host,
 * port, timeout, authentication and TLS choice. TFicheParametresInternet wraps it with the sender
 * fields, the SMTP and SMS tests and a menu of server profiles.
 * TDemandeParametresInternet::EditerParametres drives a session: ChargerParametres fills the
 * fields and hands the server part to the frame's EcrireServeur, SetProfils adds the profile
 * button, exec runs the window, and after Valider closes it with mrOk, LireParametres collects
 * everything again through the frame's LireServeur.
 */
#include "fiche_parametres_internet.h"

#include "attente_patience.h"
#include "attente_retour.h"
#include "client_smtp.h"
#include "dossiers.h"
#include "exceptions.h"
#include "format.h"
#include "gestion_skin.h"
#include "gestionnaire_sms.h"
#include "interlocuteur.h"
#include "messages_service.h"
#include "pile_gestion_message_simple.h"
#include "stockage_parametres_smtp.h"
#include "trace.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace {

constexpr int LargeurCadreParametres = 440;
constexpr int HauteurLigneParametres = 21;

// Every edit line has the same 21 px height; only its position and width vary.
TVmbsSkinEdit* EditParametres(QWidget* AParent, int AX, int AY, int ALargeur) {
  auto* e = new TVmbsSkinEdit(AParent);
  e->setGeometry(AX, AY, ALargeur, HauteurLigneParametres);
  return e;
}

// A port as the settings take it: decimal digits only, 1 to 65535.
bool PortParametresValide(const QString& ATexte, uint16_t& APort) {
  // Examples: " 587 " gives 587, "00025" gives 25, while "0", "65536", "+25" and "123456" are
  // refused. APort is written only on success.
  const QString t = ATexte.trimmed();
  if (t.isEmpty() || t.size() > 5) return false;
  for (QChar c : t)
    if (c < u'0' || c > u'9') return false;
  const uint v = t.toUInt();
  if (v < 1 || v > 65535) return false;
  APort = uint16_t(v);
  return true;
}

// The server name without surrounding blanks and control characters.
QString NomServeurNettoye(const QString& ATexte) {
  qsizetype debut = 0, fin = ATexte.size();
  while (debut < fin && ATexte[debut] <= u' ') ++debut;
  while (fin > debut && ATexte[fin - 1] <= u' ') --fin;
  return ATexte.mid(debut, fin - debut);
}

// Whether the system declares a proxy for this program (the variables every HTTP client reads).
bool ProxySystemeDeclare() {
  // Returns true when any of these six variables is set to a non-empty value.
  for (const char* nom : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    if (!qEnvironmentVariableIsEmpty(nom)) return true;
  return false;
}

}  // namespace

QString CheminTraceTestSmtp() {
  // An empty result means there is no trace file: the local data folder is unknown, or its
  // subfolder cannot be created.
  const QString donnees = TDirectory::SpecialFolder(CSIDL_LOCAL_APPDATA);
  if (donnees.isEmpty()) return QString();
  const QString dossier = QDir(donnees).filePath(QStringLiteral("Velmora"));
  if (!QDir().mkpath(dossier)) return QString();
  return QDir(dossier).filePath(QString::fromUtf16(NomTraceTestSmtp));
}

QLabel* EtiquetteFenetreMessagerie(QWidget* AParent, const QString& ATexte, int AX, int AY, bool AGras) {
  auto* l = new QLabel(ATexte, AParent);
  // The forms' font of the skin data ("Arial" 8 points).
  QFont f(QStringLiteral("Arial"), 8);
  f.setBold(AGras);
  l->setFont(f);
  // The label is first sized to its text and then placed. Callers that need a fixed width resize
  // it afterwards.
  l->adjustSize();
  l->move(AX, AY);
  return l;
}

TVmbsSkinButton* BoutonFenetreMessagerie(QWidget* AParent, const QString& ACaption) {
  auto* b = new TVmbsSkinButton(AParent);
  b->SetCaption(ACaption);
  b->UseSkinSize = false;
  // Width is the caption's width plus 24 px, and at least 75 px. A 40 px caption gives 75, a 90 px
  // caption gives 114. Height is always 25.
  const int largeur = QFontMetrics(b->font()).horizontalAdvance(ACaption) + 24;
  b->resize(std::max(75, largeur), 25);
  return b;
}

void AjusterClientFenetreMessagerie(TVmCustomFormArrondie* AFiche, int ALargeur, int AHauteur) {
  const QRect c = AFiche->RectangleClient();
  // The skin's borders are kept as they are and only the client area gets the asked size. A
  // 540-wide window with a 500-wide client asked to reach 520 becomes 560 wide.
  AFiche->resize(AFiche->width() - c.width() + ALargeur, AFiche->height() - c.height() + AHauteur);
}

void MessageFenetreMessagerie(const QString& ATitre, const QString& ATexte, bool AErreur) {
  // A failure shows the error sign; anything else is an information.
  if (AErreur)
    AfficherMessageErreur(ATexte, ATitre);
  else
    AfficherMessageSimple(true, ATexte, ATitre, GMS_InformationOk, GMS_BoutonFermer);
}

// ---------------------------------------------------------------- the server frame

TFrameParametresMessagerie::TFrameParametresMessagerie(QWidget* AParent) : TVmSkinFrame(AParent) {}

bool TFrameParametresMessagerie::ChargerRessourceFiche() {
  LabelServeurSMTP = EtiquetteFenetreMessagerie(this, LireChaine(FrameParametresMessagerie_RS_ServeurSmtp), 0, 4);
  EditSmtp = EditParametres(this, 250, 0, 190);
  LabelPortSMTP =
      EtiquetteFenetreMessagerie(this, LireChaine(FrameParametresMessagerie_RS_PortSmtp), 0, 32);
  EditPortSmtp = EditParametres(this, 250, 28, 60);
  LabelTimeout = EtiquetteFenetreMessagerie(this, LireChaine(FrameParametresMessagerie_RS_Timeout), 0, 60);
  RegletteTimeout = new TVmbsSkinSlider(this);
  RegletteTimeout->setOrientation(Qt::Horizontal);
  // The timeout is in whole seconds from 10 to 60. The stored value is in milliseconds and is
  // converted in EcrireServeur and LireServeur.
  RegletteTimeout->setRange(10, 60);
  RegletteTimeout->setValue(10);
  RegletteTimeout->setGeometry(170, 56, 170, 24);
  LabelValeurTimeout = EtiquetteFenetreMessagerie(this, QString(), 350, 60);
  LabelValeurTimeout->resize(90, 16);
  QObject::connect(RegletteTimeout, &QSlider::valueChanged, this, [this] { AfficherDelai(); });
  // The slider's value does not change after the connection is made, so the text is shown once
  // here.
  AfficherDelai();

  CheckBoxRequiertAuthentification = new TVmSkinCheckBox(this);
  CheckBoxRequiertAuthentification->SetCaption(LireChaine(FrameParametresMessagerie_RS_RequiertAuthentification));
  CheckBoxRequiertAuthentification->move(0, 88);
  PanelAuthentificationSMTP = new TVmbsSkinPanel(this);
  PanelAuthentificationSMTP->setGeometry(16, 106, LargeurCadreParametres - 16, 54);
  LabelNomCompteSMTP = EtiquetteFenetreMessagerie(PanelAuthentificationSMTP, LireChaine(FrameParametresMessagerie_RS_NomCompte), 4, 6);
  EditNomCompteSMTP = EditParametres(PanelAuthentificationSMTP, 120, 3, 200);
  LabelMotDePasseSMTP = EtiquetteFenetreMessagerie(PanelAuthentificationSMTP, LireChaine(FrameParametresMessagerie_RS_MotDePasse), 4, 31);
  EditMotDePasseSMTP = new TVmbsSkinPasswordEdit(PanelAuthentificationSMTP);
  EditMotDePasseSMTP->setGeometry(120, 28, 200, HauteurLigneParametres);
  // The account fields stay disabled until authentication is ticked. The click handler below keeps
  // them in step with the box.
  PanelAuthentificationSMTP->setEnabled(false);
  QObject::connect(CheckBoxRequiertAuthentification, &TVmCustomCBRB::Clicked, this,
                   [this] { PanelAuthentificationSMTP->setEnabled(CheckBoxRequiertAuthentification->Checked()); });

  GroupBoxTLS = new TVmbsSkinPanel(this);
  GroupBoxTLS->setGeometry(0, 166, LargeurCadreParametres, 86);
  EtiquetteFenetreMessagerie(GroupBoxTLS, LireChaine(FrameParametresMessagerie_RS_GroupeTLS), 8, 4, true);
  const auto radio = [this](const QString& ACaption, int AY) {
    auto* r = new TVmSkinRadioButton(GroupBoxTLS);
    // All three radio buttons get group index 1, which is the group that links them.
    r->SetGroupeIndex(1);
    r->SetCaption(ACaption);
    r->move(12, AY);
    return r;
  };
  rbTLSImplicite = radio(LireChaine(FrameParametresMessagerie_RS_TLSImplicite), 24);
  rbTLSExplicite = radio(LireChaine(FrameParametresMessagerie_RS_TLSExplicite), 43);
  rbIgnorerStartTls = radio(LireChaine(FrameParametresMessagerie_RS_IgnorerStartTls), 62);
  // Explicit TLS is the starting choice until EcrireServeur loads the stored settings.
  rbTLSExplicite->SetChecked(true);
  LabelAvertissementClair =
      EtiquetteFenetreMessagerie(this, LireChaine(FrameParametresMessagerie_RS_AuthentificationEnClair), 0, 256);
  {
    QPalette p = LabelAvertissementClair->palette();
    p.setColor(QPalette::WindowText, QColor(0xC0, 0, 0));
    LabelAvertissementClair->setPalette(p);
  }
  // Any click that can change authentication or the TLS choice re-evaluates the warning.
  for (TVmCustomCBRB* c : std::initializer_list<TVmCustomCBRB*>{CheckBoxRequiertAuthentification, rbTLSImplicite,
                                                                rbTLSExplicite, rbIgnorerStartTls})
    QObject::connect(c, &TVmCustomCBRB::Clicked, this, [this] { AfficherAvertissementClair(); });
  AfficherAvertissementClair();
  resize(LargeurCadreParametres, 274);
  return true;
}

void TFrameParametresMessagerie::AfficherAvertissementClair() {
  // The warning is shown only when credentials would be sent with STARTTLS ignored.
  LabelAvertissementClair->setVisible(CheckBoxRequiertAuthentification->Checked() && rbIgnorerStartTls->Checked());
}

void TFrameParametresMessagerie::AfficherDelai() {
  LabelValeurTimeout->setText(Format(LireChaine(FrameParametresMessagerie_RS_Secondes_D), RegletteTimeout->value()));
}

void TFrameParametresMessagerie::EcrireServeur(const TypeParametresSmtp& AParametres) {
  EditSmtp->setText(AParametres.NomServeur);
  EditPortSmtp->setText(QString::number(AParametres.PortIpServeur));
  // The slider clamps to its range: 5000 ms shows 10 s and 90000 ms shows 60 s, so LireServeur can
  // write back a different value.
  RegletteTimeout->setValue(int(AParametres.TimeOut / 1000));
  AfficherDelai();
  // The plain connection wins over implicit TLS: it is the administrator's explicit choice.
  if (AParametres.IgnorerStartTls)
    rbIgnorerStartTls->SetChecked(true);
  else if (AParametres.TLSImplicite)
    rbTLSImplicite->SetChecked(true);
  else
    rbTLSExplicite->SetChecked(true);
  EditMotDePasseSMTP->setText(AParametres.MotDePasse);
  EditNomCompteSMTP->setText(AParametres.Identifiant);
  // The panel and the warning are updated directly below rather than through the box's click
  // handler.
  CheckBoxRequiertAuthentification->SetCheckedSansClic(AParametres.AvecAuthentification);
  PanelAuthentificationSMTP->setEnabled(AParametres.AvecAuthentification);
  AfficherAvertissementClair();
}

void TFrameParametresMessagerie::LireServeur(TypeParametresSmtp& AParametres) const {
  uint16_t port = 0;
  // The port is checked before any field is written, so a refused port leaves every field of
  // AParametres unchanged.
  if (!PortParametresValide(EditPortSmtp->text(), port))
    throw EConvertError(Format(LireChaine(FrameParametresMessagerie_RS_PortInvalide_S), EditPortSmtp->text()));
  // Only the server name is cleaned. The account name and password are taken exactly as typed.
  AParametres.NomServeur = NomServeurNettoye(EditSmtp->text());
  AParametres.PortIpServeur = port;
  AParametres.AvecAuthentification = CheckBoxRequiertAuthentification->Checked();
  AParametres.Identifiant = EditNomCompteSMTP->text();
  AParametres.MotDePasse = EditMotDePasseSMTP->text();
  AParametres.TLSImplicite = rbTLSImplicite->Checked();
  AParametres.IgnorerStartTls = rbIgnorerStartTls->Checked();
  AParametres.TimeOut = uint32_t(RegletteTimeout->value()) * 1000;
}

bool TFrameParametresMessagerie::Verifier(QString& AMessage, QWidget*& AFocus) {
  // An empty port field is filled with 25 first, so leaving it empty is never an error.
  if (EditPortSmtp->text().trimmed().isEmpty()) EditPortSmtp->setText(QStringLiteral("25"));
  // The checks run in screen order, and the first failure sets both the message and the field to
  // focus.
  if (EditSmtp->text().isEmpty()) {
    AMessage = LireChaine(FrameParametresMessagerie_RS_ServeurVide);
    AFocus = EditSmtp;
    return false;
  }
  uint16_t port = 0;
  if (!PortParametresValide(EditPortSmtp->text(), port)) {
    AMessage = Format(LireChaine(FrameParametresMessagerie_RS_PortInvalide_S), EditPortSmtp->text());
    AFocus = EditPortSmtp;
    return false;
  }
  if (CheckBoxRequiertAuthentification->Checked() && EditNomCompteSMTP->text().isEmpty()) {
    AMessage = LireChaine(FrameParametresMessagerie_RS_IdentifiantVide);
    AFocus = EditNomCompteSMTP;
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- the window

namespace {
constexpr int LargeurClientParametres = 476;
}

TFicheParametresInternet::TFicheParametresInternet(QWidget* AParent) : TVmSkinFormArrondie(AParent) {}

void TFicheParametresInternet::Initialiser() {
  TVmSkinFormArrondie::Initialiser();
  SetCaption(LireChaine(FicheParametresInternet_RS_Titre));
  QWidget* client = Client();
  // The groups are 468 px wide. The edits start at x 190 and are 262 px wide, which leaves a 16 px
  // right margin.
  const int largeurGroupe = LargeurClientParametres - 8;

  GroupBoxSmtp = new TVmbsSkinPanel(client);
  EtiquetteFenetreMessagerie(GroupBoxSmtp, LireChaine(FicheParametresInternet_RS_EnvoiEmails), 8, 4, true);
  PuceParametresUtilisateurs =
      EtiquetteFenetreMessagerie(GroupBoxSmtp, LireChaine(FicheParametresInternet_RS_ParametresUtilisateurs), 8, 26, true);
  LabelNom = EtiquetteFenetreMessagerie(GroupBoxSmtp, LireChaine(FicheParametresInternet_RS_Nom), 16, 50);
  EditName = EditParametres(GroupBoxSmtp, 190, 46, largeurGroupe - 206);
  LabelEmail = EtiquetteFenetreMessagerie(GroupBoxSmtp, LireChaine(FicheParametresInternet_RS_Email), 16, 76);
  EditEmail = EditParametres(GroupBoxSmtp, 190, 72, largeurGroupe - 206);
  LabelReply = EtiquetteFenetreMessagerie(GroupBoxSmtp, LireChaine(FicheParametresInternet_RS_Reponse), 16, 102);
  EditReplyTo = EditParametres(GroupBoxSmtp, 190, 98, largeurGroupe - 206);
  CBConserverUneCopie = new TVmSkinCheckBox(GroupBoxSmtp);
  CBConserverUneCopie->SetCaption(LireChaine(FicheParametresInternet_RS_ConserverUneCopie));
  CBConserverUneCopie->move(16, 128);
  EditAdresseDesCopies = EditParametres(GroupBoxSmtp, 32, 146, largeurGroupe - 48);
  CBEnCopieCachee = new TVmSkinCheckBox(GroupBoxSmtp);
  CBEnCopieCachee->SetCaption(LireChaine(FicheParametresInternet_RS_EnCopieCachee));
  CBEnCopieCachee->move(16, 174);

  PanelServeurSMTP = new QWidget(GroupBoxSmtp);
  PuceParametresServeurSMTP =
      EtiquetteFenetreMessagerie(PanelServeurSMTP, LireChaine(FicheParametresInternet_RS_ParametresServeur), 0, 0, true);
  BtnRecuperationProfils =
      BoutonFenetreMessagerie(PanelServeurSMTP, LireChaine(FicheParametresInternet_RS_RecuperationProfils));
  // The profile button stays hidden until SetProfils receives at least one profile.
  BtnRecuperationProfils->setVisible(false);
  Frame = CreerFrame<TFrameParametresMessagerie>(PanelServeurSMTP);
  BtnTesterSmtp = BoutonFenetreMessagerie(GroupBoxSmtp, LireChaine(FicheParametresInternet_RS_TesterSmtp));
  PopupChoixChoixProfil = new TVmSkinPopupMenu(this);

  GroupBoxSMS = new TVmbsSkinPanel(client);
  EtiquetteFenetreMessagerie(GroupBoxSMS, LireChaine(FicheParametresInternet_RS_EnvoiSms), 8, 4, true);
  BtnTesterSMS = BoutonFenetreMessagerie(GroupBoxSMS, LireChaine(FicheParametresInternet_RS_TesterSms));
  BtnTesterSMS->move(16, 24);
  GroupBoxSMS->resize(largeurGroupe, 56);

  PanelBoutons = new QWidget(client);
  BtnAnnuler = BoutonFenetreMessagerie(PanelBoutons, LireChaine(FicheParametresInternet_RS_Annuler));
  BtnAnnuler->SetModalResult(mrCancel);
  BtnValider = BoutonFenetreMessagerie(PanelBoutons, LireChaine(FicheParametresInternet_RS_Valider));
  // Return anywhere in the window that no control keeps validates it (the checks first).
  BtnValider->SetDefault(true);

  QObject::connect(BtnValider, &QPushButton::clicked, this, [this] { Valider(); });
  QObject::connect(BtnTesterSmtp, &QPushButton::clicked, this, [this] {
    const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
    // Holding Ctrl and Alt together while clicking runs the test with a trace file.
    TesterSmtp((m & Qt::ControlModifier) && (m & Qt::AltModifier));
  });
  QObject::connect(BtnTesterSMS, &QPushButton::clicked, this, [this] { TesterSms(); });
  QObject::connect(BtnRecuperationProfils, &QPushButton::clicked, this, [this] { OuvrirMenuProfils(); });
  // Disposer also sets the window's final size, so it runs once every control exists.
  Disposer();
}

void TFicheParametresInternet::Disposer() {
  const int largeurGroupe = LargeurClientParametres - 8;
  // The server panel: its title, the profile button when shown, the frame below them.
  int y = PuceParametresServeurSMTP->height() + 4;
  // isVisibleTo is used because the window may not be shown yet, and isVisible would report false
  // for every control before that.
  if (BtnRecuperationProfils->isVisibleTo(this)) {
    BtnRecuperationProfils->move(8, y);
    y += BtnRecuperationProfils->height() + 4;
  }
  Frame->move(8, y);
  PanelServeurSMTP->setGeometry(8, 198, largeurGroupe - 16, y + Frame->height());
  BtnTesterSmtp->move(16, PanelServeurSMTP->y() + PanelServeurSMTP->height() + 6);
  GroupBoxSmtp->setGeometry(4, 4, largeurGroupe, BtnTesterSmtp->y() + BtnTesterSmtp->height() + 8);
  GroupBoxSMS->move(4, GroupBoxSmtp->y() + GroupBoxSmtp->height() + 4);
  // When the SMS group is hidden, the button strip takes its place.
  int bas = GroupBoxSMS->isVisibleTo(this) ? GroupBoxSMS->y() + GroupBoxSMS->height() + 4 : GroupBoxSMS->y();
  PanelBoutons->setGeometry(4, bas, largeurGroupe, 33);
  BtnValider->move(largeurGroupe - BtnValider->width(), 4);
  BtnAnnuler->move(BtnValider->x() - 6 - BtnAnnuler->width(), 4);
  // The client height ends 4 px below the button strip, and the width is always 476.
  AjusterClientFenetreMessagerie(this, LargeurClientParametres, PanelBoutons->y() + PanelBoutons->height() + 4);
}

void TFicheParametresInternet::showEvent(QShowEvent* AEvenement) {
  TVmSkinFormArrondie::showEvent(AEvenement);
  // The menu's colours follow the skin and are applied each time the window is shown.
  if (const TRef<IGestionSkin> gestion = GetGestionSkin()) gestion->AppliquerCouleursMenu(PopupChoixChoixProfil, 1);
}

void TFicheParametresInternet::ChargerParametres(const TypeParametresSmtp& AParametres) {
  EditName->setText(AParametres.NomExpediteur);
  EditEmail->setText(AParametres.AdresseExpediteur);
  EditReplyTo->setText(AParametres.AdresseReponse);
  CBConserverUneCopie->SetCheckedSansClic(AParametres.ConserverUneCopie);
  EditAdresseDesCopies->setText(AParametres.AdresseDesCopies);
  CBEnCopieCachee->SetCheckedSansClic(AParametres.TousEnCopieCachee);
  // The confirmed flag is not edited on screen. It is kept here and returned by LireParametres.
  FConfirmes = AParametres.Confirmes;
  Frame->EcrireServeur(AParametres);
}

TypeParametresSmtp TFicheParametresInternet::LireParametres() const {
  TypeParametresSmtp p;
  p.Confirmes = FConfirmes;
  p.NomExpediteur = EditName->text();
  p.AdresseExpediteur = EditEmail->text();
  p.AdresseReponse = EditReplyTo->text();
  p.ConserverUneCopie = CBConserverUneCopie->Checked();
  p.AdresseDesCopies = EditAdresseDesCopies->text();
  p.TousEnCopieCachee = CBEnCopieCachee->Checked();
  // This can raise EConvertError on a bad port. Callers go through VerifierSaisies first, which
  // refuses such ports.
  Frame->LireServeur(p);
  return p;
}

bool TFicheParametresInternet::VerifierSaisies() {
  QString message;
  QWidget* focus = nullptr;
  if (EditName->text().isEmpty()) {
    message = LireChaine(FicheParametresInternet_RS_NomVide);
    focus = EditName;
  } else if (EditEmail->text().isEmpty()) {
    message = LireChaine(FicheParametresInternet_RS_EmailVide);
    focus = EditEmail;
  } else if (CBConserverUneCopie->Checked() && EditAdresseDesCopies->text().isEmpty()) {
    message = LireChaine(FicheParametresInternet_RS_CopiesVide);
    focus = EditAdresseDesCopies;
  } else if (Frame->Verifier(message, focus)) {
    return true;
  }
  // The faulty field gets the focus, and the message is passed on without the error flag.
  if (focus) focus->setFocus();
  if (OnMessage) OnMessage(QString(), message, false);
  return false;
}

void TFicheParametresInternet::Valider() {
  if (!VerifierSaisies()) return;
  // Setting the flag before closing makes the LireParametres call after exec report the settings
  // as confirmed.
  FConfirmes = true;
  done(mrOk);
}

void TFicheParametresInternet::TesterSmtp(bool AAvecTrace) {
  if (!VerifierSaisies()) return;
  std::unique_ptr<TCustomTraceur> traceFichier;
  TCustomTraceur* trace = FTraceur;
  QString cheminTrace;
  if (AAvecTrace) {
    cheminTrace = CheminTraceTestSmtp();
    // When no trace path is available, or the file cannot be opened, the test falls back to the
    // window's own tracer.
    if (!cheminTrace.isEmpty()) {
      // Emptied, and readable by its owner only before anything is written into it.
      QFile f(cheminTrace);
      if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.close();
        traceFichier = std::make_unique<TCustomTraceur>(cheminTrace);
        trace = traceFichier.get();
      }
    }
  }
  // The wait window while the server is asked; hidden before the answer is shown.
  TRef<IProgression> patience = CreerFenetreAttente(LireChaine(Patience_RS_TraitementEnCours), opJaugeInfinie, true);
  QString titre, texte;
  bool erreur = false;
  try {
    // The test is on what the window shows, validated or not yet: the checks above passed.
    TypeParametresSmtp p = LireParametres();
    // Only this copy is marked confirmed. FConfirmes is left unchanged, so a test does not count
    // as validation.
    p.Confirmes = true;
    TRef<IAttenteRetourAsynchrone> attente(static_cast<IAttenteRetourAsynchrone*>(Creer<TAttenteRetourAsynchrone>()));
    TClientSmtp client(p, trace, attente.get());
    client.Tester();
    titre = LireChaine(FicheParametresInternet_RS_SmtpReussi);
  } catch (const std::exception& e) {
    titre = LireChaine(FicheParametresInternet_RS_SmtpEchoue);
    texte = MessageException(e);
    erreur = true;
  }
  // The wait window is hidden and released before the result box, so the box is not shown behind
  // it.
  patience->Masquer();
  patience = nullptr;
  if (OnMessage) OnMessage(titre, texte, erreur);
  if (traceFichier) {
    // The file tracer is destroyed before the file is opened, so everything it wrote is finished
    // first.
    traceFichier.reset();
    if (OnOuvrirFichier)
      OnOuvrirFichier(cheminTrace);
    else
      QDesktopServices::openUrl(QUrl::fromLocalFile(cheminTrace));
  }
}

void TFicheParametresInternet::TesterSms() {
  bool reussi = false;
  try {
    std::unique_ptr<TGestionnaireSMS> gestionnaire = CreerGestionnaireSMS();
    TypeEnteteSMS entete;
    // A fixed test header is used for the query; only whether the call throws matters.
    entete.NoClient = QStringLiteral("12345");
    entete.NoEtablissement = QStringLiteral("1234567A");
    entete.Produit = QStringLiteral("KRV");
    QDate fin;
    QString titreErreur, texteErreur;
    CodeRetourServeurSMS code{};
    gestionnaire->GetDateEcheance(entete, fin, titreErreur, texteErreur, code);
    // Any exception counts as failure. The reply's date and codes are not looked at.
    reussi = true;
  } catch (const std::exception&) {
  }
  if (reussi) {
    if (OnMessage)
      OnMessage(LireChaine(FicheParametresInternet_RS_SmsReussi), LireChaine(FicheParametresInternet_RS_SmsReussiTexte),
                false);
    return;
  }
  const QString programme = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  const TypeParametresProxy proxy = LireParametresProxy();
  QString texte;
  // The proxy tip is given only when the program has a proxy configured but no proxy variable is
  // set in its environment. The tip then names the host and port.
  if (!proxy.NomProxy.isEmpty() && !ProxySystemeDeclare())
    texte = Format(LireChaine(FicheParametresInternet_RS_ConseilsProxy_SSD), programme, proxy.NomProxy,
                   int(proxy.PortIpProxy));
  else
    texte = Format(LireChaine(FicheParametresInternet_RS_Conseils_S), programme);
  if (OnMessage) OnMessage(LireChaine(FicheParametresInternet_RS_SmsImpossible), texte, true);
}

void TFicheParametresInternet::SetProfils(const TArrayProfilMessagerie& AProfils) {
  FProfils = AProfils;
  // An empty list hides the button again, and Disposer closes up the gap.
  BtnRecuperationProfils->setVisible(!FProfils.empty());
  Disposer();
}

void TFicheParametresInternet::ChoisirProfil(int AIndex) {
  // Out-of-range indexes are ignored. A chosen profile replaces only the server part, and the
  // sender fields are kept.
  if (AIndex < 0 || AIndex >= int(FProfils.size())) return;
  Frame->EcrireServeur(FProfils[size_t(AIndex)].Parametres);
}

void TFicheParametresInternet::OuvrirMenuProfils() {
  // The menu is rebuilt at each opening, with each action holding its index by value.
  PopupChoixChoixProfil->clear();
  for (size_t i = 0; i < FProfils.size(); ++i) {
    QAction* a = PopupChoixChoixProfil->addAction(FProfils[i].Nom);
    QObject::connect(a, &QAction::triggered, this, [this, i] { ChoisirProfil(int(i)); });
  }
  // The button stays pressed while the menu is open; exec blocks until an item is chosen or the
  // menu is dismissed.
  BtnRecuperationProfils->SetDown(true);
  const QPoint p = BtnRecuperationProfils->mapToGlobal(QPoint(0, BtnRecuperationProfils->height()));
  PopupChoixChoixProfil->exec(p);
  BtnRecuperationProfils->SetDown(false);
}

bool TDemandeParametresInternet::EditerParametres(TypeParametresSmtp& AParametres, TCustomTraceur* ATraceur) {
  std::unique_ptr<TFicheParametresInternet> fiche(
      static_cast<TFicheParametresInternet*>(ClasseFiche<TFicheParametresInternet>()(nullptr)));
  fiche->ChargerParametres(AParametres);
  fiche->SetTraceur(ATraceur);
  if (TListeProxiesServicesInvocables* liste = GetListeProxiesInterlocuteur(8)) {
    if (const TRef<IServiceProfilsMessagerie> service = GetServiceProfilsMessagerie(liste)) {
      TArrayProfilMessagerie profils;
      try {
        profils = service->RecupererListe();
      } catch (const std::exception&) {
        // With an empty list, SetProfils keeps the profile button hidden.
        profils.clear();  // a failure counts as no profile
      }
      fiche->SetProfils(profils);
    }
  }
  if (const TRef<IGestionSkin> gestion = GetGestionSkin()) gestion->AppliquerSkin(fiche.get(), 1);
  // AParametres is changed only when the window closed with mrOk.
  if (fiche->exec() != mrOk) return false;
  AParametres = fiche->LireParametres();
  return true;
}

void InstallerCompletionParametresSmtp() {
  // The registered callback opens the window without a tracer, so a test from there uses a trace
  // file only when Ctrl+Alt is held.
  DefinirCompletionParametresSmtp([](TypeParametresSmtp& AParametres) {
    return TDemandeParametresInternet::EditerParametres(AParametres, nullptr);
  });
}

bool EditerParametresSmtp() {
  TypeParametresSmtp p = LireParametresSmtp();
  // The stored settings are written back only when the user validated the window.
  if (!TDemandeParametresInternet::EditerParametres(p, nullptr)) return false;
  EcrireParametresSmtp(p);
  return true;
}
