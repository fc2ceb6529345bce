/*
 * Builds the support question mail and runs the command around it. TCourrierAssistance holds the
 * form's fields. Init resets them and takes the screen capture from the reader set through
 * DefinirLectureCaptureEcran. CorpsHtml turns the fields into an escaped HTML body, and
 * EnvoyerMailAssistance hands that body, the zip and the capture to a TEnvoiCourriersHtml batch.
 * LancerCourrierAssistance first tests the server until it answers or the user gives up, then
 * calls Init once, then loops over the form and the sending.
 */
#include "courrier_assistance.h"

#include "attente_retour.h"
#include "chaines_utilitaires.h"
#include "client_smtp.h"
#include "courrier_html.h"
#include "encodage_texte.h"
#include "entite_html.h"
#include "envoi_courriers_html.h"
#include "exceptions.h"
#include "dictionnaire_extensions.h"
#include "format.h"
#include "interface_information_application.h"
#include "resultat.h"
#include "stockage_parametres_smtp.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Joins the description's lines. CorpsHtml later replaces each occurrence with an HTML break, so
// both steps must use this same mark.
const QString FinLigneAssistance = QStringLiteral("\r\n");

// Builds one two-cell table row. Only the value goes through EchapperTexteSgml; the label is
// inserted exactly as written.
QString LigneTableauAssistance(const QString& ALibelle, const QString& AValeur) {
  return QStringLiteral("   <TR>\r\n      <TD>") + ALibelle + QStringLiteral("</TD>\r\n      <TD><B>") +
         EchapperTexteSgml(AValeur, false) + QStringLiteral("</B></TD>\r\n   </TR>\r\n");
}

// May be null when no application service is registered; both callers check it before use.
TRef<IInformationApplication> InformationAssistance() { return GetService<IInformationApplication>(); }

}  // namespace

TCourrierAssistance::TCourrierAssistance() {
  // The folder and everything left in it are removed when the object is destroyed.
  FRepertoireTemp.setAutoRemove(true);
  // QTemporaryDir makes the folder owner-only already; say so for whoever reads the code.
  QFile::setPermissions(FRepertoireTemp.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

namespace {
// Holds one reader for the whole program in a function-local static. DefinirLectureCaptureEcran
// replaces it, and Init calls it only when it is set.
std::function<QByteArray()>& LectureCaptureEcran() {
  static std::function<QByteArray()> lecture;
  return lecture;
}
}  // namespace

void DefinirLectureCaptureEcran(std::function<QByteArray()> ALecture) { LectureCaptureEcran() = std::move(ALecture); }

TCourrierAssistance::~TCourrierAssistance() = default;

QString TCourrierAssistance::GetTexteVersionLogiciel() { return FVersionLogiciel.EnChaine(); }
QString TCourrierAssistance::GetTexteVersionBase() { return FVersionBase.EnChaine(); }

QString TCourrierAssistance::GetTitreProduit() {
  const TRef<IInformationApplication> info = InformationAssistance();
  return info ? info->GetNomApplication() : FVersionLogiciel.NomApplication;
}

void TCourrierAssistance::Init() {
  NomBase.clear();
  NomFichierZip.clear();
  Description.clear();
  NomEtablissement.clear();
  NomExpediteur.clear();
  FTelephone.clear();
  NomContact.clear();
  EMailContact.clear();
  ExtensionBase.clear();
  EmplacementBaseParDefaut.clear();
  FiltreRecherche.clear();
  AvecBase = true;
  TelephoneDirect = true;
  InclureCaptureEcran = false;
  FAvecVersionBase = false;
  FVersionBase = TypeVersion();
  // Runs on every Init, so the capture is the clipboard's picture at that moment, not at
  // construction. With no reader set, the capture is empty.
  CaptureEcran = LectureCaptureEcran() ? LectureCaptureEcran()() : QByteArray();
}

QString TCourrierAssistance::FormatageTelephonePourAffichage(const QString& AStrTelephone) {
  // leftJustified pads but never cuts. For example, "0123" gains eight blanks, while a 14-digit
  // number stays 14 characters long.
  const QString t = AStrTelephone.leftJustified(12, QLatin1Char(' '));
  return t.trimmed().isEmpty() ? QString() : t;
}

QString TCourrierAssistance::FormatageTelephonePourCourrier() {
  // The trimmed number is written back to FTelephone. A blank follows each odd index: "0123456789"
  // gives "01 23 45 67 89 " with a final blank, and "012" gives "01 2".
  FTelephone = FTelephone.trimmed();
  QString r;
  for (qsizetype n = 0; n < FTelephone.size(); ++n) {
    r += FTelephone[n];
    if (n % 2 == 1) r += QLatin1Char(' ');
  }
  return r;
}

void TCourrierAssistance::SetTelephone(const QString& ATelephone) {
  FTelephone = ATelephone;
  // Blanks are removed before storing, so "01 23 45" is kept as "012345" and the mail formatting
  // regroups it later.
  FTelephone.remove(QLatin1Char(' '));
}

bool TCourrierAssistance::VerificationExistenceBase(const QString& ANomBase) {
  // A regular file only: a device or a pipe named here would be read without end when attached.
  return !ANomBase.isEmpty() && QFileInfo(ANomBase).isFile();
}

TypeErreurConformiteInfos TCourrierAssistance::VerificationConformiteInfos() const {
  // The checks run in a fixed order and the first failure is returned. An empty NomBase passes,
  // since it means no database is attached. The description counts as empty only when the list is
  // empty or holds a single empty line.
  if (!NomBase.isEmpty() && !VerificationExistenceBase(NomBase)) return TECIBase;
  if (Description.join(FinLigneAssistance).isEmpty()) return TECIDescription;
  if (NomExpediteur.isEmpty()) return TECINomExpediteur;
  if (FTelephone.isEmpty()) return TECITelephone;
  if (EMailContact.isEmpty()) return TECIEmail;
  return TECIAucun;
}

bool TCourrierAssistance::TestConnectionInternet(QString& AErreur) {
  AErreur.clear();
  // Read outside the try, so an abort raised while reading the settings reaches the caller
  // untouched.
  const TypeParametresSmtp parametres = ObtenirParametresSmtp();  // the silent abort passes through
  try {
    // The wait object keeps the thread's loop running while the client waits. The client is given
    // no tracer, so the test writes no trace.
    TRef<IAttenteRetourAsynchrone> attente(static_cast<IAttenteRetourAsynchrone*>(Creer<TAttenteRetourAsynchrone>()));
    TClientSmtp client(parametres, nullptr, attente.get());
    client.Tester();
    return true;
  } catch (const EAbort&) {
    // Rethrown so that a silent abort is never turned into a connection error message.
    throw;
  } catch (const std::exception& e) {
    AErreur = Format(LireChaine(CourrierAssistance_RS_EchecConnexion_S), MessageException(e));
    return false;
  }
}

QString TCourrierAssistance::Sujet() {
  return FVersionLogiciel.NomApplication + QStringLiteral(" - ") + LireChaine(CourrierAssistance_RS_SAV);
}

QString TCourrierAssistance::CorpsHtml() {
  const QString sujet = Sujet();
  QString c = TCourrierHtml::DebutHTML(sujet);
  if (!NomContact.isEmpty()) {
    c += QStringLiteral("<Table>\r\n") + LigneTableauAssistance(QStringLiteral("Contact :"), NomContact) +
         QStringLiteral("</Table>\r\n<br>\r\n");
  }
  c += QStringLiteral("<Table>\r\n");
  if (!NomEtablissement.trimmed().isEmpty())
    c += LigneTableauAssistance(QStringLiteral("Établissement :"), NomEtablissement);
  c += LigneTableauAssistance(QStringLiteral("Expéditeur :"), NomExpediteur);
  c += LigneTableauAssistance(QStringLiteral("Ligne ") + (TelephoneDirect ? QStringLiteral("directe") : QStringLiteral("standard")) +
                                  QStringLiteral(" :"),
                              FormatageTelephonePourCourrier());
  c += QStringLiteral("</Table>\r\n<br><br>\r\n");
  c += QStringLiteral("<B>") + EchapperTexteSgml(GetTitreProduit(), false) + QStringLiteral("</B>\r\n");
  c += QStringLiteral("<Table>\r\n");
  // The database version row appears only when a zip is attached and the version has been filled.
  if (FAvecVersionBase && !NomFichierZip.isEmpty())
    c += LigneTableauAssistance(QStringLiteral("Version de la base :"), GetTexteVersionBase());
  c += LigneTableauAssistance(QStringLiteral("Version du logiciel :"), GetTexteVersionLogiciel());
  c += QStringLiteral("</Table>\r\n<br><br>\r\n");
  c += QStringLiteral("Description du problème :\r\n<br>");
  // Order matters: escape first, then turn characters the default encoding cannot hold into
  // entities, then turn line ends into breaks. Inserting the breaks earlier would get their "<"
  // escaped.
  QString description = EncoderCaracteresNonRepresentables(EchapperTexteSgml(Description.join(FinLigneAssistance), false),
                                                           TEncodage::Defaut(), EntitesHtml());
  description.replace(FinLigneAssistance, QStringLiteral("<br>\r\n"));
  // The body is cut into CR LF lines of at most 998 characters, the line length SMTP allows.
  c += CouperTexteEnLignesStyle(QStringLiteral("<B>") + description + QStringLiteral("</B>"), 998, TypeStyleFinLigne::CRLF) +
       FinLigneAssistance;
  c += TCourrierHtml::FinHTML();
  return c;
}

bool TCourrierAssistance::EnvoyerMailAssistance(TRef<IResultat>& AResultat) {
  const QString sujet = Sujet();
  TEnvoiCourriersHtml envoi(FVersionLogiciel.NomApplication,
                            FVersionLogiciel.NomApplication + QLatin1Char(' ') + FVersionLogiciel.EnChaine());
  TCourrierHtml* courrier = envoi.AjouterCourrierHtml();
  // The support address is wrapped in angle brackets and added as the single direct recipient.
  courrier->AjouterDestinataire(QLatin1Char('<') + EMailContact + QLatin1Char('>'), TCourrierHtml::Direct);
  courrier->SetTitre(sujet);
  courrier->SetContenuHtml(CorpsHtml());
  // Declared at method scope, like the buffer below, so the file stays open until EnvoyerTout has
  // returned.
  QFile piece(NomFichierZip);
  if (!NomFichierZip.isEmpty()) {
    // A zip that cannot be opened throws, with its name and the reason, before anything is sent.
    if (!piece.open(QIODevice::ReadOnly)) throw EFOpenError(Format(LireChaine(SFOpenErrorEx), NomFichierZip, piece.errorString()));
    courrier->AjouterPieceJointe(&piece, QFileInfo(NomFichierZip).fileName());
  }
  // Reads CaptureEcran in place. It is opened and attached only when the capture is wanted and not
  // empty.
  QBuffer capture(&CaptureEcran);
  if (InclureCaptureEcran && !CaptureEcran.isEmpty()) {
    capture.open(QIODevice::ReadOnly);
    courrier->AjouterPieceJointe(&capture, QStringLiteral("CaptureEcran.png"));
  }
  // The wait window goes before the result is shown, whatever happened.
  const TMasquageProgression finAttente(Progession.get());
  if (Progession) Progession->Afficher();
  envoi.EnvoyerTout(AResultat);
  // A missing result counts as a failure, just like an error result.
  return AResultat && !AResultat->EstErreur();
}

QString TCourrierAssistanceOb::GetTitreProduit() { return FVersionLogiciel.NomApplication.trimmed(); }

void TCourrierAssistanceOb::Init() {
  // The base Init runs first because it clears EMailContact; the support address is set after it.
  TCourrierAssistance::Init();
  if (const TRef<IInformationApplication> info = InformationAssistance()) {
    FVersionLogiciel = info->GetVersion();
    // When the version carries no name, the service's application name is used instead.
    if (FVersionLogiciel.NomApplication.isEmpty()) FVersionLogiciel.NomApplication = info->GetNomApplication();
  }
  EMailContact = LireChaine(SupEnvoiBaseAssistance_RS_EmailSAV);
}

bool LancerCourrierAssistance(const TypeInterlocuteurAssistance& AInterlocuteur) {
  const auto message = [&](const QString& ATexte, bool AErreur) {
    if (AInterlocuteur.Message) AInterlocuteur.Message(ATexte, AErreur);
  };
  TCourrierAssistanceOb courrier;
  try {
    // The server must answer; the settings window is offered while it does not.
    QString erreur;
    // Repeats until the test passes. Refusing or lacking the settings window ends the command with
    // false.
    for (;;) {
      {
        const TRef<IProgression> verification =
            AInterlocuteur.Attente ? AInterlocuteur.Attente(LireChaine(CourrierAssistance_RS_VerificationConnexion))
                                   : TRef<IProgression>();
        const TMasquageProgression finVerification(verification.get());
        if (verification) verification->Afficher();
        if (courrier.TestConnectionInternet(erreur)) break;
      }
      // The wait window is gone before the message and the settings window.
      message(erreur, true);
      // After the settings window is validated, the loop tests again with the new settings.
      if (!AInterlocuteur.EditerParametresSmtp || !AInterlocuteur.EditerParametresSmtp()) return false;
    }
    // Init runs once, after the server has answered. The sending loop below never calls it again.
    courrier.Init();
    if (AInterlocuteur.Attente) courrier.Progession = AInterlocuteur.Attente(LireChaine(CourrierAssistance_RS_EnvoiEnCours));
    for (;;) {
      if (!AInterlocuteur.Formulaire || !AInterlocuteur.Formulaire(courrier)) return false;
      TRef<IResultat> resultat;
      const bool envoye = courrier.EnvoyerMailAssistance(resultat);
      // The result's message is shown for success as well as failure.
      if (resultat) message(resultat->GetMessage(), resultat->EstErreur());
      if (envoye) return true;
      // The question typed is not lost: it is offered again, as it was.
      if (!AInterlocuteur.Confirmer || !AInterlocuteur.Confirmer(LireChaine(CourrierAssistance_RS_NouvelEssai))) return false;
    }
  } catch (const EAbort&) {
    // A silent abort, such as one from reading the settings, ends the command as a plain cancel.
    // Other exceptions, like the zip's open error, leave the function.
    return false;
  }
}
