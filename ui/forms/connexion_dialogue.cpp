/*
 * Asks for a login and password through an IDemandeConnexion, checks them with the connected-user
 * service, and reads the user record to return its ident. TPasswordDlgSkinee is the skinned dialog
 * behind that interface: DemanderConnexion calls Preparer once, then Demander, Login, MotDePasse
 * and EffacerMotDePasse for each try, and Signaler after each failure. Two file-wide values
 * outlive each call: the last login that connected, which pre-fills the next request, and the
 * count of failures in a row, which makes the pause after each failure grow.
 * ConfirmerIdentiteUtilisateur runs the same request and then checks the rights a given kind of
 * confirmation needs.
 */
#include "connexion_dialogue.h"

#include "attente_patience.h"
#include "controles_pack.h"
#include "fin_saisie.h"
#include "format.h"
#include "gestionnaire_utilisateurs.h"
#include "journal_evenements.h"
#include "ligne_commande.h"
#include "pile_gestion_message_simple.h"
#include "placement_fenetres.h"
#include "tables_utilisateurs.h"
#include "utilisateur_connecte.h"

#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

#include <algorithm>

void DeclarerChainesConnexion() {
  TCatalogueChaines::Declarer({&Connexion_RS_Identification, &Connexion_RS_IdentifiantConnexion, &Connexion_RS_MotDePasse,
                               &Connexion_RS_Valider, &Connexion_RS_Annuler, &Connexion_RS_ProfilRefuse,
                               &Connexion_RS_LoginIncorrect, &Connexion_RS_AucuneAutorisation,
                               &Connexion_RS_AutorisationsInsuffisantes, &Connexion_RS_PasAdministrateur,
                               &Connexion_RS_EchecConnexion});
}

namespace {
// The login of the last connection (with AConnecter set), kept encrypted; used when a caller gives
// no login.
TypeLoginCrypte GConnexionDernierLogin;
// Counts failures across calls, not per call: it drops to 0 only on a success or through
// OublierDernierLogin, so the pause keeps growing from one request to the next.
int GConnexionEchecsSuccessifs = 0;
const QString ConnexionLoginSuperviseur = QStringLiteral("SPR");

// The characters are overwritten with zeros before the string is emptied.
void ConnexionEffacer(QString& ATexte) {
  ATexte.fill(QChar(0));
  ATexte.clear();
}

// A context's own wait takes the place of the event loop below.
void ConnexionAttendre(const TContexteConnexion& AContexte, int AMillisecondes) {
  if (AContexte.Attendre) {
    AContexte.Attendre(AMillisecondes);
    return;
  }
  // Waits without answering the user: input is left aside, painting goes on.
  QEventLoop boucle;
  QTimer::singleShot(AMillisecondes, &boucle, &QEventLoop::quit);
  boucle.exec(QEventLoop::ExcludeUserInputEvents);
}

// Goes to the event journal under "Sécurité" when one exists, otherwise to the Qt warning output.
void ConnexionJournaliserEchec(const QString& ALogin) {
  const QString texte = Format(LireChaine(Connexion_RS_EchecConnexion), ALogin);
  if (const TRef<IJournauxEvenements> journaux = GetJournauxEvenements())
    journaux->AjouterEvenement(QString::fromUtf8("Sécurité"), LireChaine(PrioriteEchecSecurite), texte,
                               QStringLiteral("DemanderConnexion"), 0);
  else
    qWarning("%s : %s", qUtf8Printable(LireChaine(PrioriteEchecSecurite)), qUtf8Printable(texte));
}

// The context's base comes first; otherwise the one from the user-base manager, or null.
TBaseXiUtilisateurs* ConnexionBase(const TContexteConnexion& AContexte) {
  if (AContexte.Base) return AContexte.Base;
  const TRef<IGestionBaseUtilisateurs> gestion = GetGestionBaseUtilisateurs();
  return gestion ? gestion->GetBaseXi() : nullptr;
}

// False when there is no table, when the number is 0, or when the record cannot be read.
bool ConnexionLireUtilisateur(const TContexteConnexion& AContexte, uint32_t ANumero, TypeUtilisateur& AUtilisateur) {
  TBaseXiUtilisateurs* base = ConnexionBase(AContexte);
  TXiUtilisateur* table = base ? base->GetTableUtilisateur() : nullptr;
  return table && ANumero != 0 && table->EssayerLire(ANumero, AUtilisateur);
}
}  // namespace

// The pause doubles from one second per failure and stops at 30 s: 1 failure gives 1000 ms, 2 give
// 2000, 5 give 16000, and 6 or more give 1000 << 5 = 32000, held to 30000. The shift is capped at
// 5, so a large count cannot push it past the int's width.
int DelaiApresEchecsConnexion(int AEchecsSuccessifs) {
  if (AEchecsSuccessifs <= 0) return 0;
  return std::min(1000 << std::min(AEchecsSuccessifs - 1, 5), 30000);
}

const TypeLoginCrypte& DernierLogin() { return GConnexionDernierLogin; }

void OublierDernierLogin() {
  GConnexionDernierLogin = TypeLoginCrypte();
  GConnexionEchecsSuccessifs = 0;
}

// Returns the user's ident and stores the record number in ANumeroUtilisateur. On Cancel, or after
// NombreEssaisConnexion failures, it returns 0 and leaves the number at 0.
uint32_t DemanderConnexion(IDemandeConnexion& ADialog, const QString& ALogin, bool AConnecter, bool AMotDePasseSeul,
                           const QString& APassword, uint32_t& ANumeroUtilisateur, const TContexteConnexion& AContexte) {
  ANumeroUtilisateur = 0;
  TRef<IOperationsUtilisateurConnecte> service(AContexte.Service);
  if (!service) service = GetOperationsUtilisateurConnecte();
  const QString login = ALogin.isEmpty() ? GConnexionDernierLogin.GetValeur() : ALogin;
  ADialog.Preparer(login, APassword, AMotDePasseSeul);
  QString inutile;
  // With autologin the dialog is never shown: each try reads back what Preparer put in the edits.
  // A wrong password therefore fails each try and ends the loop.
  const bool autoLogin = AContexte.AutoLogin ? *AContexte.AutoLogin : TCmdLine::ValeurParam(QStringLiteral("autologin"), inutile);
  int echecs = 0;
  while (echecs < NombreEssaisConnexion) {
    // Cancel (Demander false) leaves at once with 0.
    if (!autoLogin && !ADialog.Demander()) break;
    QString loginSaisi = ADialog.Login().trimmed();
    QString motDePasse = ADialog.MotDePasse();
    ADialog.EffacerMotDePasse();
    // An empty login asks again; without anyone to type (autologin) it counts as a failed try,
    // or the loop would never end.
    if (loginSaisi.isEmpty() && !autoLogin) {
      ConnexionEffacer(motDePasse);
      continue;
    }
    TypeLoginCrypte loginCrypte;
    loginCrypte.SetValeur(loginSaisi);
    TypeMotDePasseCrypte motDePasseCrypte;
    // The password is encrypted in capitals, as the dialog also shows it on focus-out and OK.
    motDePasseCrypte.SetValeur(motDePasse.toUpper());
    ConnexionEffacer(motDePasse);
    uint32_t numero = 0;
    TypeResultatReponseLogin resultat = LoginInconnu;
    // An empty login only reaches here under autologin; it fails without calling the service, and
    // resultat stays LoginInconnu, so the user is told "login incorrect".
    const bool ok = !loginSaisi.isEmpty() && service &&
                    service->ControlerIdentification(loginCrypte, motDePasseCrypte, numero, resultat);
    motDePasseCrypte = TypeMotDePasseCrypte();
    TypeUtilisateur utilisateur;
    // A correct identification whose user record cannot be read still counts as a failure.
    if (ok && ConnexionLireUtilisateur(AContexte, numero, utilisateur)) {
      GConnexionEchecsSuccessifs = 0;
      ANumeroUtilisateur = numero;
      if (AConnecter) {
        // What is remembered is the login as the record holds it, not as typed.
        GConnexionDernierLogin.SetValeur(utilisateur.LoginUtilisateur.GetValeur());
        service->Connecter(AutoriseModif, 0, utilisateur.Ident, 0);
      }
      return utilisateur.Ident;
    }
    ++echecs;
    ++GConnexionEchecsSuccessifs;
    ConnexionJournaliserEchec(loginSaisi.toUpper());
    ADialog.Signaler(LireChaine(resultat == ConnexionRefusee ? Connexion_RS_ProfilRefuse : Connexion_RS_LoginIncorrect));
    // The pause also follows the last failure, before 0 is returned.
    ConnexionAttendre(AContexte, DelaiApresEchecsConnexion(GConnexionEchecsSuccessifs));
  }
  return 0;
}

bool ConfirmerIdentiteUtilisateur(IDemandeConnexion& ADialog, uint32_t ANumeroProfil, int AType, bool AConnecter,
                                  uint32_t& ANumeroUtilisateur, const TContexteConnexion& AContexte) {
  // Kind 0 confirms the supervisor: its login is fixed and only the password can be typed. The
  // other kinds start from the last login.
  const QString login = AType == 0 ? ConnexionLoginSuperviseur : GConnexionDernierLogin.GetValeur();
  if (DemanderConnexion(ADialog, login, AConnecter, AType == 0, QString(), ANumeroUtilisateur, AContexte) == 0)
    return false;
  TypeUtilisateur utilisateur;
  if (!ConnexionLireUtilisateur(AContexte, ANumeroUtilisateur, utilisateur)) return false;
  // The supervisor login passes each kind of check.
  if (utilisateur.LoginUtilisateur.GetValeur() == ConnexionLoginSuperviseur) return true;
  switch (AType) {
    case 1: {
      TBaseXiUtilisateurs* base = ConnexionBase(AContexte);
      TXiAffectationUtilisateur* affectations = base ? base->GetTableAffectationUtilisateur() : nullptr;
      TypeGroupeUtilisateurs groupe;
      // Kind 1: the user needs a group on the given profile, and that group's rights must be
      // exactly GA_Admin.
      if (!affectations || affectations->GetGroupeUtilisateurSurProfil(ANumeroUtilisateur, ANumeroProfil, groupe) == 0) {
        ADialog.Signaler(LireChaine(Connexion_RS_AucuneAutorisation));
        return false;
      }
      if (groupe.Autorisations != GA_Admin) {
        ADialog.Signaler(LireChaine(Connexion_RS_AutorisationsInsuffisantes));
        return false;
      }
      return true;
    }
    case 2:
      if (utilisateur.AdminPotentiel) return true;
      ADialog.Signaler(LireChaine(Connexion_RS_PasAdministrateur));
      return false;
    // Any other kind is refused, even after a correct login, unless the user is the supervisor.
    default:
      return false;
  }
}

// ---- the dialog

TPasswordDlgSkinee::TPasswordDlgSkinee(QWidget* AParent) : TVmSkinFormArrondie(AParent) {}

void TPasswordDlgSkinee::Initialiser() {
  TVmSkinFormArrondie::Initialiser();
  setObjectName(QStringLiteral("PasswordDlgSkinee"));
  SetAide(false);
  SetConfiguration(false);
  SetFermer(true);
  setMinimumSize(100, 100);
  QWidget* client = Client();
  FLabel2 = new QLabel(client);
  FLabel2->setObjectName(QStringLiteral("Label2"));
  FEditLogin = new TVmbsSkinEdit(client);
  FEditLogin->setObjectName(QStringLiteral("EditLogin"));
  FLabel1 = new QLabel(client);
  FLabel1->setObjectName(QStringLiteral("Label1"));
  FEditMotDePasse = new TVmbsSkinPasswordEdit(client);
  FEditMotDePasse->setObjectName(QStringLiteral("EditMotDePasse"));
  // Round marks in place of the characters.
  FEditMotDePasse->setStyleSheet(QStringLiteral("lineedit-password-character: 9679"));
  FCancelBtn = new TVmbsSkinButton(client);
  FCancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  FOKBtn = new TVmbsSkinButton(client);
  FOKBtn->setObjectName(QStringLiteral("OKBtn"));
  for (QWidget* w : {static_cast<QWidget*>(FEditLogin), static_cast<QWidget*>(FEditMotDePasse),
                     static_cast<QWidget*>(FOKBtn), static_cast<QWidget*>(FCancelBtn)})
    w->installEventFilter(this);
  // OK turns both edits to capitals before closing, so Login and MotDePasse read capitals. Result
  // 1 is what Demander takes for acceptance.
  QObject::connect(FOKBtn, &QPushButton::clicked, this, [this] {
    FEditLogin->setText(FEditLogin->text().toUpper());
    FEditMotDePasse->setText(FEditMotDePasse->text().toUpper());
    done(1);
  });
  // Any result other than 1 makes Demander return false.
  QObject::connect(FCancelBtn, &QPushButton::clicked, this, [this] { done(2); });
  // Client 208 x 135 under the band.
  const QRect c = RectangleClient();
  // The frame's size is added around the wanted client: the window grows by its width and height
  // minus the client's.
  resize(208 + width() - c.width(), 135 + height() - c.height());
  Disposer();
}

void TPasswordDlgSkinee::Disposer() {
  // resizeEvent can arrive before Initialiser has made the controls.
  if (!FEditLogin) return;
  FLabel2->setGeometry(8, 8, 193, 16);
  FEditLogin->setGeometry(8, 24, 194, 23);
  FLabel1->setGeometry(8, 52, 193, 16);
  FEditMotDePasse->setGeometry(8, 72, 194, 23);
  // The buttons keep their distance to the right edge.
  const int decalage = Client()->width() - 208;
  FCancelBtn->setGeometry(49 + decalage, 102, 75, 27);
  FOKBtn->setGeometry(124 + decalage, 102, 75, 27);
}

void TPasswordDlgSkinee::resizeEvent(QResizeEvent* AEvenement) {
  TVmSkinFormArrondie::resizeEvent(AEvenement);
  Disposer();
}

void TPasswordDlgSkinee::showEvent(QShowEvent* AEvenement) {
  SetCaption(LireChaine(Connexion_RS_Identification));
  FLabel2->setText(LireChaine(Connexion_RS_IdentifiantConnexion) + QStringLiteral(" :"));
  FLabel1->setText(LireChaine(Connexion_RS_MotDePasse) + QStringLiteral(" :"));
  FOKBtn->SetCaption(LireChaine(Connexion_RS_Valider));
  FCancelBtn->SetCaption(LireChaine(Connexion_RS_Annuler));
  FEditLogin->setMaxLength(32);
  // Centred on the screen.
  if (const auto pos = Registre::CalculerPositionDefaut(4, AttenteGeometrie(this))) move(*pos);
  TVmSkinFormArrondie::showEvent(AEvenement);
  // The edit to type in first.
  if (FEditLogin->isEnabled())
    FEditLogin->setFocus();
  else
    FEditMotDePasse->setFocus();
}

bool TPasswordDlgSkinee::eventFilter(QObject* AObjet, QEvent* AEvenement) {
  if (AObjet == FEditLogin || AObjet == FEditMotDePasse) {
    auto* edit = static_cast<QLineEdit*>(AObjet);
    if (AEvenement->type() == QEvent::KeyPress) {
      const int touche = static_cast<QKeyEvent*>(AEvenement)->key();
      // Enter moves on from login to password to OK instead of closing the dialog; the key is
      // swallowed.
      if (touche == Qt::Key_Return || touche == Qt::Key_Enter) {
        if (AObjet == FEditLogin)
          FEditMotDePasse->setFocus();
        else
          FOKBtn->setFocus();
        return true;
      }
    } else if (AEvenement->type() == QEvent::FocusOut) {
      // Leaving an edit turns its text to capitals.
      edit->setText(edit->text().toUpper());
    }
  } else if ((AObjet == FOKBtn || AObjet == FCancelBtn) && AEvenement->type() == QEvent::MouseButtonPress) {
    // Pressing a button first ends the typing in progress.
    TerminerSaisieEnCours(false);
  }
  return TVmSkinFormArrondie::eventFilter(AObjet, AEvenement);
}

void TPasswordDlgSkinee::Preparer(const QString& ALogin, const QString& AMotDePasse, bool AMotDePasseSeul) {
  FEditLogin->setText(ALogin);
  FEditMotDePasse->setText(AMotDePasse);
  FEditLogin->setEnabled(!AMotDePasseSeul);
}

bool TPasswordDlgSkinee::Demander() {
  // Showing empties the password edit.
  FEditMotDePasse->clear();
  return exec() == 1;
}

QString TPasswordDlgSkinee::Login() const { return FEditLogin->text(); }
QString TPasswordDlgSkinee::MotDePasse() const { return FEditMotDePasse->text(); }
void TPasswordDlgSkinee::EffacerMotDePasse() { FEditMotDePasse->clear(); }

void TPasswordDlgSkinee::Signaler(const QString& AMessage) {
  // An information box with a single Fermer button, titled like the dialog.
  AfficherMessageSimple(true, AMessage, LireChaine(Connexion_RS_Identification), GMS_InformationOk, GMS_BoutonFermer);
}
