#include "connexion_dialogue.h"

#include "longueur_saisie.h"

#include "attente_patience.h"
#include "boucle_locale.h"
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

#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <chrono>

void DeclarerChainesConnexion() {
  TCatalogueChaines::Declarer({&Connexion_RS_Identification, &Connexion_RS_IdentifiantConnexion, &Connexion_RS_MotDePasse,
                               &Connexion_RS_Valider, &Connexion_RS_Annuler, &Connexion_RS_ProfilRefuse,
                               &Connexion_RS_LoginIncorrect, &Connexion_RS_AucuneAutorisation,
                               &Connexion_RS_AutorisationsInsuffisantes, &Connexion_RS_PasAdministrateur,
                               &Connexion_RS_EchecConnexion, &Connexion_RS_LoginVide});
}

namespace {
TypeLoginCrypte GConnexionDernierLogin;
int GConnexionEchecsSuccessifs = 0;
// No login is checked before this instant (the steady clock's milliseconds): the pause after a
// failure, for every try of the process.
qint64 GConnexionPasAvant = 0;
// A check waits out its pause: the program runs on meanwhile, its window included (no dialog shows
// during the pause of a login tried without one, -autologin), so a click or a key there may ask for
// another check. That one is refused at once: waiting its own pause inside the first, every
// further click would nest one more, until the stack ends.
bool GConnexionEnPause = false;
const QString ConnexionLoginSuperviseur = QStringLiteral("SPR");

qint64 ConnexionMaintenant() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Waits what is left of the pause after a failure, the program running on (its windows answer,
// its server serves); false when the program stops meanwhile.
bool ConnexionAttendreFinPause() {
  const qint64 reste = GConnexionPasAvant - ConnexionMaintenant();
  if (reste <= 0) return true;
  TBoucleLocale boucle;
  QTimer minuterie;
  minuterie.setSingleShot(true);
  QObject::connect(&minuterie, &QTimer::timeout, [&boucle] { boucle.Quitter(); });
  minuterie.start(static_cast<int>(reste));
  return boucle.Executer([] { return ConnexionMaintenant() >= GConnexionPasAvant; });
}

void ConnexionJournaliserEchec(const QString& ALogin) {
  const QString texte = Format(LireChaine(Connexion_RS_EchecConnexion), ALogin);
  if (const TRef<IJournauxEvenements> journaux = GetJournauxEvenements())
    journaux->AjouterEvenement(QString::fromUtf8("Sécurité"), LireChaine(PrioriteEchecSecurite), texte,
                               QStringLiteral("DemanderConnexion"), 0);
  else
    qWarning("%s : %s", qUtf8Printable(LireChaine(PrioriteEchecSecurite)), qUtf8Printable(texte));
}

TBaseXiUtilisateurs* ConnexionBase(const TContexteConnexion& AContexte) {
  if (AContexte.Base) return AContexte.Base;
  const TRef<IGestionBaseUtilisateurs> gestion = GetGestionBaseUtilisateurs();
  return gestion ? gestion->GetBaseXi() : nullptr;
}

bool ConnexionLireUtilisateur(const TContexteConnexion& AContexte, uint32_t ANumero, TypeUtilisateur& AUtilisateur) {
  TBaseXiUtilisateurs* base = ConnexionBase(AContexte);
  TXiUtilisateur* table = base ? base->GetTableUtilisateur() : nullptr;
  return table && ANumero != 0 && table->EssayerLire(ANumero, AUtilisateur);
}
}  // namespace

int DelaiApresEchecsConnexion(int AEchecsSuccessifs) {
  if (AEchecsSuccessifs <= 0) return 0;
  return std::min(1000 << std::min(AEchecsSuccessifs - 1, 5), 30000);
}

const TypeLoginCrypte& DernierLogin() { return GConnexionDernierLogin; }

void OublierDernierLogin() {
  GConnexionDernierLogin = TypeLoginCrypte();
  GConnexionEchecsSuccessifs = 0;
  GConnexionPasAvant = 0;
}

int PauseRestanteConnexion() {
  const qint64 reste = GConnexionPasAvant - ConnexionMaintenant();
  return reste <= 0 ? 0 : static_cast<int>(reste);  // never more than one pause
}

void EffacerTexteEnPlace(QString& ATexte) {
  // Written through the shared buffer on purpose: every copy of the text, the edit's own among
  // them, reads zeros afterwards. A text in the program's constant data (a literal, never typed)
  // has no buffer of its own to overwrite.
  if (!ATexte.isEmpty() && ATexte.data_ptr().isMutable()) {
    QChar* donnees = const_cast<QChar*>(ATexte.constData());
    std::fill(donnees, donnees + ATexte.size(), QChar(0));
  }
  ATexte.clear();
}

uint32_t DemanderConnexion(IDemandeConnexion& ADialog, const QString& ALogin, bool AConnecter, bool AMotDePasseSeul,
                           const QString& APassword, uint32_t& ANumeroUtilisateur, const TContexteConnexion& AContexte) {
  ANumeroUtilisateur = 0;
  if (GConnexionEnPause) return 0;
  TRef<IOperationsUtilisateurConnecte> service(AContexte.Service);
  if (!service) service = GetOperationsUtilisateurConnecte();
  const QString login = ALogin.isEmpty() ? GConnexionDernierLogin.GetValeur() : ALogin;
  ADialog.Preparer(login, APassword, AMotDePasseSeul);
  QString inutile;
  const bool autoLogin = AContexte.AutoLogin ? *AContexte.AutoLogin : TCmdLine::ValeurParam(QStringLiteral("autologin"), inutile);
  int echecs = 0;
  while (echecs < NombreEssaisConnexion) {
    if (!autoLogin && !ADialog.Demander()) break;
    QString loginSaisi = ADialog.Login().trimmed();
    // A copy of our own (wiped below): the dialog wipes the buffer it typed into.
    QString motDePasse = ADialog.MotDePasse();
    motDePasse.detach();
    ADialog.EffacerMotDePasse();
    // An empty login asks again; without anyone to type (autologin) it counts as a failed try,
    // or the loop would never end.
    if (loginSaisi.isEmpty() && !autoLogin) {
      EffacerTexteEnPlace(motDePasse);
      continue;
    }
    // The pause after the last failure holds the check back, whoever asks for it.
    if (!AContexte.Attendre) {
      GConnexionEnPause = true;
      const bool attendue = ConnexionAttendreFinPause();
      GConnexionEnPause = false;
      if (!attendue) {
        EffacerTexteEnPlace(motDePasse);
        break;
      }
    }
    TypeLoginCrypte loginCrypte;
    loginCrypte.SetValeur(loginSaisi);
    // A stored password holds Capacite characters: a longer one typed is no password of anyone (cut
    // to its start, it would match a user whose password is that start).
    const bool tropLong = motDePasse.size() > int(TypeMotDePasseCrypte::Capacite);
    TypeMotDePasseCrypte motDePasseCrypte;
    QString majuscules = motDePasse.toUpper();
    majuscules.detach();
    motDePasseCrypte.SetValeur(majuscules);
    EffacerTexteEnPlace(majuscules);
    EffacerTexteEnPlace(motDePasse);
    uint32_t numero = 0;
    TypeResultatReponseLogin resultat = LoginInconnu;
    const bool ok = !loginSaisi.isEmpty() && !tropLong && service &&
                    service->ControlerIdentification(loginCrypte, motDePasseCrypte, numero, resultat);
    motDePasseCrypte = TypeMotDePasseCrypte();
    TypeUtilisateur utilisateur;
    if (ok && ConnexionLireUtilisateur(AContexte, numero, utilisateur)) {
      GConnexionEchecsSuccessifs = 0;
      ANumeroUtilisateur = numero;
      if (AConnecter) {
        GConnexionDernierLogin.SetValeur(utilisateur.LoginUtilisateur.GetValeur());
        service->Connecter(AutoriseModif, 0, utilisateur.Ident, 0);
      }
      return utilisateur.Ident;
    }
    ++echecs;
    ++GConnexionEchecsSuccessifs;
    const int pause = DelaiApresEchecsConnexion(GConnexionEchecsSuccessifs);
    // The pause holds back the next check only: the dialog refuses a try until it is over, and the
    // program runs on meanwhile.
    GConnexionPasAvant = ConnexionMaintenant() + pause;
    ConnexionJournaliserEchec(loginSaisi.toUpper());
    ADialog.Signaler(LireChaine(resultat == ConnexionRefusee ? Connexion_RS_ProfilRefuse : Connexion_RS_LoginIncorrect));
    if (AContexte.Attendre) AContexte.Attendre(pause);
  }
  return 0;
}

bool ConfirmerIdentiteUtilisateur(IDemandeConnexion& ADialog, uint32_t ANumeroProfil, int AType, bool AConnecter,
                                  uint32_t& ANumeroUtilisateur, const TContexteConnexion& AContexte) {
  const QString login = AType == 0 ? ConnexionLoginSuperviseur : GConnexionDernierLogin.GetValeur();
  if (DemanderConnexion(ADialog, login, AConnecter, AType == 0, QString(), ANumeroUtilisateur, AContexte) == 0)
    return false;
  TypeUtilisateur utilisateur;
  if (!ConnexionLireUtilisateur(AContexte, ANumeroUtilisateur, utilisateur)) return false;
  if (utilisateur.LoginUtilisateur.GetValeur() == ConnexionLoginSuperviseur) return true;
  switch (AType) {
    case 1: {
      TBaseXiUtilisateurs* base = ConnexionBase(AContexte);
      TXiAffectationUtilisateur* affectations = base ? base->GetTableAffectationUtilisateur() : nullptr;
      TypeGroupeUtilisateurs groupe;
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
    default:
      return false;
  }
}

// ---- the dialog

namespace {
// Upper-cases an edit's text, overwriting the text it replaces (the password's among them).
void ConnexionMajuscules(QLineEdit* AEdit) {
  QString texte = AEdit->text();
  const QString majuscules = texte.toUpper();
  if (majuscules == texte) return;
  EffacerTexteEnPlace(texte);
  AEdit->setText(majuscules);
}
}  // namespace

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
  FCancelBtn = new TVmbsSkinButton(client);
  FCancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  FOKBtn = new TVmbsSkinButton(client);
  FOKBtn->setObjectName(QStringLiteral("OKBtn"));
  for (QWidget* w : {static_cast<QWidget*>(FEditLogin), static_cast<QWidget*>(FEditMotDePasse),
                     static_cast<QWidget*>(FOKBtn), static_cast<QWidget*>(FCancelBtn)})
    w->installEventFilter(this);
  QObject::connect(FOKBtn, &QPushButton::clicked, this, [this] {
    if (RefuserLoginVide()) return;
    ConnexionMajuscules(FEditLogin);
    ConnexionMajuscules(FEditMotDePasse);
    done(1);
  });
  QObject::connect(FCancelBtn, &QPushButton::clicked, this, [this] { done(2); });
  // Client 208 x 135 under the band.
  const QRect c = RectangleClient();
  resize(208 + width() - c.width(), 135 + height() - c.height());
  Disposer();
}

void TPasswordDlgSkinee::Disposer() {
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
  // What a login and a stored password hold: more is refused with the limit said, never cut.
  LimiterLongueurSaisie(FEditLogin, 32);
  LimiterLongueurSaisie(FEditMotDePasse, int(TypeMotDePasseCrypte::Capacite));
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
      if (touche == Qt::Key_Return || touche == Qt::Key_Enter) {
        if (AObjet == FEditLogin) {
          if (!RefuserLoginVide()) FEditMotDePasse->setFocus();
        } else {
          FOKBtn->setFocus();
        }
        return true;
      }
    } else if (AEvenement->type() == QEvent::FocusOut) {
      ConnexionMajuscules(edit);
    }
  } else if ((AObjet == FOKBtn || AObjet == FCancelBtn) && AEvenement->type() == QEvent::MouseButtonPress) {
    TerminerSaisieEnCours(false);
  }
  return TVmSkinFormArrondie::eventFilter(AObjet, AEvenement);
}

bool TPasswordDlgSkinee::RefuserLoginVide() {
  if (!FEditLogin->isEnabled() || !FEditLogin->text().trimmed().isEmpty()) return false;
  Signaler(LireChaine(Connexion_RS_LoginVide));
  FEditLogin->setFocus();
  return true;
}

void TPasswordDlgSkinee::Preparer(const QString& ALogin, const QString& AMotDePasse, bool AMotDePasseSeul) {
  FEditLogin->setText(ALogin);
  FEditMotDePasse->setText(AMotDePasse);
  FEditLogin->setEnabled(!AMotDePasseSeul);
}

bool TPasswordDlgSkinee::Demander() {
  // Showing empties the password edit; during the pause after a failure, OK refuses a new try
  // (the rest of the dialog, Cancel among it, answers).
  EffacerMotDePasse();
  const int pause = PauseRestanteConnexion();
  FOKBtn->setEnabled(pause == 0);
  if (pause > 0) QTimer::singleShot(pause, FOKBtn, [bouton = FOKBtn] { bouton->setEnabled(true); });
  return exec() == 1;
}

QString TPasswordDlgSkinee::Login() const { return FEditLogin->text(); }
QString TPasswordDlgSkinee::MotDePasse() const { return FEditMotDePasse->text(); }

void TPasswordDlgSkinee::EffacerMotDePasse() {
  // The edit's own buffer is overwritten, then the edit emptied (which also forgets its undo
  // history of the typing).
  QString texte = FEditMotDePasse->text();
  EffacerTexteEnPlace(texte);
  FEditMotDePasse->setText(QString());
}

void TPasswordDlgSkinee::Signaler(const QString& AMessage) {
  AfficherMessageSimple(true, AMessage, LireChaine(Connexion_RS_Identification), GMS_InformationOk, GMS_BoutonFermer);
}
