/*
 * Shared helpers for the import windows: the wait window used during a run, the logging of
 * interrupted or failed runs, the display of reports and errors, the choice of format files, and
 * small widget factories. TAttenteImport wraps its wait window in TProgressionServie, which
 * throttles updates and keeps the event loop still while a user-base transaction is open. Runs
 * stopped by a lock leave their text in a process-wide list that PrendreRapportsImportsVerrouilles
 * empties. Two process-wide observer hooks let a caller see the wait window as a run ends and
 * drive a dialog that is shown without its own modal loop.
 */
#include "fenetres_import_commun.h"

#include <utility>

#include "format.h"
#include "gestionnaire_utilisateurs.h"
#include "tables_utilisateurs.h"
#include "transaction_base.h"
#include "import_avec_rapport.h"
#include "import_export.h"
#include "journal_evenements.h"

#include "attente_patience.h"
#include "controles_pack.h"
#include "memo_barres.h"
#include "images.h"
#include "exceptions.h"
#include "fichiers_dialogues.h"
#include "pile_gestion_message_simple.h"
#include "selection_champs.h"
#include "services_interface_utilisateur.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QBitmap>
#include <QLabel>
#include <QPixmap>

#include <algorithm>
#include <QScreen>
#include <QWidget>

// The placement class is the window's object name prefixed with "T": an object name "Rapport"
// gives "TRapport".
QString ClassePlacementImport(const QWidget* AFenetre) { return QLatin1Char('T') + AFenetre->objectName(); }

namespace {
std::function<void(IProgression*)>& AttenteImportObservateur() {
  // This is a function-local static built on first use, and an empty function means there is no
  // observer.
  static std::function<void(IProgression*)> observateur;
  return observateur;
}

// A report of more lines than this goes in a text that scrolls.
constexpr int LignesRapportSansDefilement = 12;
}  // namespace

namespace {

// Whether a transaction of the live user base is open (a run's batch between two records).
bool TransactionBaseOuverte() {
  // Any link of this chain may be missing, and any missing one counts as no open transaction.
  const TRef<IGestionNetBaseUtilisateurs> gestion = GetGestionNetBaseUtilisateurs();
  TBaseXiUtilisateurs* base = gestion ? gestion->GetBaseXi() : nullptr;
  IBaseTrans* transactions = base ? base->BaseTrans() : nullptr;
  if (!transactions) return false;
  TRef<ITransactionBase> courante;
  transactions->GetTransactionCourante(courante);
  return courante.get() != nullptr;
}

// The wait window's progression as the run's source sees it: its values are handed to the window,
// and the event loop turned, only between two batches (see TAttenteImport).
class TProgressionServie : public TProgressionRelayee<TRef<IProgression>> {
 public:
  explicit TProgressionServie(IProgression* AFenetre) : TProgressionRelayee(TRef<IProgression>(AFenetre)) {}
  // Each poll for interruption is also a chance to serve the window.
  bool GetInterrompu() override {
    Servir();
    return TProgressionRelayee::GetInterrompu();
  }
  void SetValeur(uint32_t AValeur) override {
    // The value is only recorded here; the window learns it at the next Servir that gets through,
    // or at Actualiser.
    FValeur = AValeur;
    FValeurAJour = false;
    Servir();
  }
  void Incrementer(int32_t ADelta) override {
    // The sum is computed in 64 bits and clamped at zero so a negative delta cannot wrap: 3 with
    // -5 gives 0.
    FValeur = uint32_t(std::max<int64_t>(0, int64_t(FValeur) + ADelta));
    FValeurAJour = false;
    Servir();
  }
  void Masquer() override {
    // The count last recorded reaches the window before it is hidden.
    Actualiser();
    TProgressionRelayee::Masquer();
  }
  // The window told the last count, without turning the event loop.
  void Actualiser() {
    if (FFenetre && !FValeurAJour) FFenetre->SetValeur(FValeur);
    // The value is marked current even without a window, so repeated calls do nothing.
    FValeurAJour = true;
  }

 protected:
  // The destructor is protected, so instances cannot be deleted from outside the class.
  ~TProgressionServie() override = default;

 private:
  void Servir() {
    // This throttles service to at most once per IntervalleServicePairsImport milliseconds. The
    // first call always passes because the timer starts invalid.
    if (FDernier.isValid() && FDernier.elapsed() < IntervalleServicePairsImport) return;
    // While a batch's transaction is open nothing is served and the timer is not restarted. The
    // first call after the commit therefore serves at once if the interval has run out.
    if (TransactionBaseOuverte()) return;
    FDernier.start();
    Actualiser();
    // User input is excluded, so clicks and keys wait until the run ends while other pending
    // events are handled.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  QElapsedTimer FDernier;
  uint32_t FValeur = 0;
  bool FValeurAJour = true;
};

}  // namespace

TAttenteImport::TAttenteImport(const QString& ATexte)
    : FProgression(CreerFenetreAttente(ATexte.isEmpty() ? LireChaine(FicheImport_RS_ImportEnCours) : ATexte,
                                       opAfficherTexteProgression | opRafraichissementLimite, true)) {
  // FServie holds the reference that keeps servie alive. FActualiser captures the raw pointer,
  // which stays valid only while FServie holds it.
  auto* servie = Creer<TProgressionServie>(FProgression.get());
  FServie = TRef<IProgression>(servie);
  FActualiser = [servie] { servie->Actualiser(); };
}

TAttenteImport::~TAttenteImport() {
  // There is nothing to do when no window was created.
  if (!FProgression) return;
  // The last count the run reached, which the window was not told while a batch was open.
  if (FActualiser) FActualiser();
  // The observer sees the window with its final count, before it is hidden.
  if (AttenteImportObservateur()) AttenteImportObservateur()(FProgression.get());
  FProgression->Masquer();
  // The relay is released before the window it refers to.
  FServie = nullptr;
  FProgression = nullptr;
}

void DefinirObservateurAttenteImport(std::function<void(IProgression*)> AObservateur) {
  // Passing an empty function removes the observer.
  AttenteImportObservateur() = std::move(AObservateur);
}

namespace {
QStringList& RapportsImportsVerrouilles() {
  static QStringList rapports;
  return rapports;
}
}  // namespace

// Returns the collected texts and leaves the list empty, so each text is handed out once.
QStringList PrendreRapportsImportsVerrouilles() { return std::exchange(RapportsImportsVerrouilles(), QStringList()); }

void JournaliserImportInterrompu(const TImport& AImport, TSourceImport& ASource, const QString& ANomSource) {
  // A run that was not interrupted logs nothing.
  if (!AImport.Interrompu()) return;
  const QString texte = Format(LireChaine(AImport.InterrompuParVerrouillage() ? FicheImport_RS_ImportInterrompuVerrouillage
                                                                               : FicheImport_RS_ImportInterrompu),
                               FormatNombre(FicheImport_RS_LignesImportees_D, AImport.NbTuplesAcceptes()),
                               FormatNombre(FicheImport_RS_LignesLues_D, AImport.NbTuplesLus()), ASource.DesignationEntreeLue(),
                               ANomSource);
  // Only lock interruptions are queued for the next unlock. Every interruption is written to the
  // debug output and, when event journals are available, logged as a warning.
  if (AImport.InterrompuParVerrouillage()) RapportsImportsVerrouilles() << texte;
  qInfo("%s", qUtf8Printable(texte));
  if (const TRef<IJournauxEvenements> journaux = GetJournauxEvenements())
    journaux->AjouterEvenement(QStringLiteral("Import"), LireChaine(PrioriteWarning), texte, QString(), 0);
}

QString JournaliserImportEnEchec(const TImport& AImport, const QString& ANomSource, const QString& AArret,
                                 const std::exception_ptr& AErreur) {
  // Without an error nothing is logged and an empty string is returned.
  if (!AErreur) return QString();
  const QString designation = AImport.DesignationDernierEnregistre();
  // With no stop point given, one is built from the read count: 42 rows read gives the record text
  // for 42. With no rows read it stays empty.
  const QString arret = AArret.isEmpty() && AImport.NbTuplesLus() > 0
                            ? Format(LireChaine(ImportAvecRapport_RS_Enregistrement), AImport.NbTuplesLus())
                            : AArret;
  QString texte;
  // There are three texts. No stop point means the failure came before any row. No designation and
  // no saved row give the text without an imported count. Otherwise the full text is used, with
  // both counts and the last saved designation.
  if (arret.isEmpty())
    texte = Format(LireChaine(FicheImport_RS_ImportInterrompuErreurAvantLignes), ANomSource);
  else if (designation.isEmpty() && AImport.NbTuplesEnregistres() == 0)
    texte = Format(LireChaine(FicheImport_RS_ImportInterrompuErreurSansLigne), arret, ANomSource,
                   FormatNombre(FicheImport_RS_LignesLues_D, AImport.NbTuplesLus()));
  else
    texte = Format(LireChaine(FicheImport_RS_ImportInterrompuErreur), arret, ANomSource,
                   FormatNombre(FicheImport_RS_LignesImportees_D, AImport.NbTuplesEnregistres()),
                   FormatNombre(FicheImport_RS_LignesLues_D, AImport.NbTuplesLus()), designation);
  const QString cause = MessageErreurImport(AErreur);
  // A run the lock stopped whose last batch then failed: whoever unlocks next is told.
  if (AImport.InterrompuParVerrouillage()) RapportsImportsVerrouilles() << texte + QStringLiteral(" : ") + cause;
  qInfo("%s : %s", qUtf8Printable(texte), qUtf8Printable(cause));
  if (const TRef<IJournauxEvenements> journaux = GetJournauxEvenements())
    journaux->AjouterEvenement(QStringLiteral("Import"), LireChaine(PrioriteErreur), texte, cause, 0);
  // The returned text leaves out the cause, which goes only to the logs and to the lock list.
  return texte;
}

void AfficherRapportImport(const QString& ARapport, const QString& ATitre) {
  // CRLF breaks are counted: fewer than 12, that is a report of up to 12 lines, goes to a plain
  // message box.
  if (ARapport.count(QStringLiteral("\r\n")) < LignesRapportSansDefilement) {
    AfficherMessageSimple(true, ARapport, ATitre, GMS_Information, GMS_BoutonFermer);
    return;
  }
  // The box lends its frame to the title and the text while it is shown, and gives them back.
  QWidget hote;
  hote.setObjectName(QStringLiteral("RapportImport"));
  hote.resize(560, 340);
  // The title and memo are children of the host, which lives on the stack, so they are deleted
  // with it when the function returns.
  auto* titre = new QLabel(ATitre, &hote);
  QFont police(QStringLiteral("Arial"));
  police.setPointSize(9);
  police.setBold(true);
  titre->setFont(police);
  titre->setGeometry(14, 8, hote.width() - 28, 20);
  auto* texte = new TVmSkinMemoScrollBars(&hote);
  texte->SetName(QStringLiteral("MemoRapportImport"));
  texte->SetReadOnly(true);
  texte->SetWordWrap(true);
  texte->SetScrollBars(TScrollStyle::ssVertical);
  QString lignes = ARapport;
  // The memo takes plain LF breaks.
  lignes.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // A report that counts data starts with a break: no empty first line in the text.
  while (lignes.startsWith(u'\n')) lignes.remove(0, 1);
  texte->Memo()->setPlainText(lignes);
  texte->setGeometry(8, 34, hote.width() - 16, hote.height() - 42);
  // The raw report is still passed to the box, together with the host that carries its content.
  AfficherMessageSimple(true, ARapport, ATitre, GMS_Information, GMS_BoutonFermer, &hote);
}

namespace {
std::function<void(QDialog*)>& FenetresImportObservateur() {
  static std::function<void(QDialog*)> observateur;
  return observateur;
}
}  // namespace

int ExecuterFicheImport(QDialog* AFiche) {
  // Without an observer, the dialog runs its own modal loop.
  if (!FenetresImportObservateur()) return AFiche->exec();
  // The result is reset to 0 so that a dialog the observer never closes reports the same result as
  // a reject.
  AFiche->setResult(0);
  AFiche->show();
  FenetresImportObservateur()(AFiche);
  // A dialog still open after the observer returns is rejected, which also hides it.
  if (AFiche->isVisible()) AFiche->reject();
  return AFiche->result();
}

void DefinirObservateurFichesImport(std::function<void(QDialog*)> AObservateur) {
  FenetresImportObservateur() = std::move(AObservateur);
}

QString FiltreFormatsImport() {
  // This yields the resource label followed by " (*.xml)|*.xml".
  return QStringLiteral("%1 (*.%2)|*.%3").arg(LireChaine(FicheImport_RS_FichiersFormat), QStringLiteral("xml"), QStringLiteral("xml"));
}

QLabel* CreerLabelImport(QWidget* AParent, const char* ANom, const QString& ATexte, bool AGras, bool ABleu) {
  // The parent takes ownership of the label.
  auto* label = new QLabel(ATexte, AParent);
  label->setObjectName(QString::fromLatin1(ANom));
  QFont police(QStringLiteral("Arial"));
  police.setPointSize(8);
  police.setBold(AGras);
  label->setFont(police);
  if (ABleu) label->setStyleSheet(QStringLiteral("color: #0000FF"));
  label->adjustSize();
  return label;
}

QLabel* CreerPoigneeRetaillage(QWidget* AParent) {
  auto* poignee = new QLabel(AParent);
  poignee->setObjectName(QStringLiteral("ImageResizeBox"));
  const auto grip = ChargerGraphiqueRessource(TClasseGraphique::TBitmap, QStringLiteral("RetaillageFenetre"));
  QPixmap image = QPixmap::fromImage(grip->Image);
  // Pixels of colour (255, 0, 255) in the bitmap become transparent.
  image.setMask(image.createMaskFromColor(QColor(255, 0, 255)));
  poignee->setPixmap(image);
  // The grip is at least 2 by 2 pixels even if the bitmap reports a smaller size.
  poignee->resize(std::max(2, grip->Width()), std::max(2, grip->Height()));
  return poignee;
}

TVmbsSkinButton* CreerBoutonImport(QWidget* AParent, const char* ANom, const QString& ATexte, int ALargeur) {
  auto* bouton = new TVmbsSkinButton(AParent);
  bouton->setObjectName(QString::fromLatin1(ANom));
  bouton->setText(ATexte);
  bouton->resize(ALargeur, 22);
  return bouton;
}

QString MessageErreurImport(const std::exception_ptr& AErreur) {
  try {
    // The pointer is rethrown to inspect its type. Exception gives its Message, std::exception
    // gives what() read in the local 8-bit encoding, and anything else gives an empty string.
    std::rethrow_exception(AErreur);
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return QString::fromLocal8Bit(e.what());
  } catch (...) {
  }
  return QString();
}

void AfficherErreurImport(const std::exception_ptr& AErreur, const QString& ATitre, const QString& AComplement) {
  QString message = MessageErreurImport(AErreur);
  // The complement follows after a blank line.
  if (!AComplement.isEmpty()) message += QStringLiteral("\r\n\r\n") + AComplement;
  AfficherMessageSimple(true, message, ATitre, GMS_Information, GMS_BoutonFermer);
}

bool ChoisirFormatAOuvrir(QWidget* AParent, QString& ANom) {
  // The dialog starts in the folder of the name passed in.
  const QString dossier = QFileInfo(ANom).absolutePath();
  return TVmDialogueFichiers::ChoisirFichier(ANom, FiltreFormatsImport(), AParent, ofHideReadOnly | ofPathMustExist | ofFileMustExist,
                                             QString(), QString(), dossier, QStringLiteral("xml"));
}

bool ChoisirFormatAEnregistrer(QWidget* AParent, QString& ANom, const QString& AFichierCourant) {
  const QString dossier = QFileInfo(ANom).absolutePath();
  // The dialog asks nothing itself: saving again over the format's own file asks nothing, and
  // replacing any other file (another format, a file of the same name in another folder or under
  // another extension) asks once, below.
  if (!TVmDialogueFichiers::ChoisirFichierPourSauvegarde(ANom, FiltreFormatsImport(), AParent,
                                                         ofHideReadOnly | ofPathMustExist, QString(),
                                                         QString(), dossier, QStringLiteral("xml")))
    return false;
  // A file that does not yet exist needs no confirmation.
  if (!QFile::exists(ANom)) return true;
  const QFileInfo choisi(ANom), courant(AFichierCourant);
  // canonicalFilePath resolves links and relative parts and is empty for a missing file. So an
  // empty or missing current file never matches, and the user is asked.
  const QString reelChoisi = choisi.canonicalFilePath(), reelCourant = courant.canonicalFilePath();
  if (!AFichierCourant.isEmpty() && !reelCourant.isEmpty() && reelChoisi == reelCourant) return true;
  return AfficherMessageSimple(true, LireChaine(FicheImport_RS_RemplacerFormat), QString(), GMS_Confirmation,
                               GMS_BoutonOui | GMS_BoutonNon) == mrYes;
}

// Returns the name without its folder and last extension: "dir/a.b.xml" gives "a.b".
QString NomCourtFormat(const QString& AFichier) { return QFileInfo(AFichier).completeBaseName(); }

void DeclarerChainesFenetresImport() {
  // The field-selection strings are declared along with these.
  DeclarerChainesSelectionChamps();
  TCatalogueChaines::Declarer({&FicheImport_RS_TypeDonnees, &FicheImport_RS_FormatImport, &FicheImport_RS_Ouvrir,
                               &FicheImport_RS_Enregistrer, &FicheImport_RS_ToutVisualiser, &FicheImport_RS_FermerApresImport,
                               &FicheImport_RS_Fermer, &FicheImport_RS_Importer, &FicheImport_RS_RapportImport,
                               &FicheImport_RS_FichiersFormat, &FicheImport_RS_RemplacerFormat,
                               &FicheImport_RS_EnregistrerAvantDeQuitter, &FicheImport_RS_PasDeFichier,
                               &FicheImport_RS_ImportEnCours,
                               &FicheImport_RS_ImportInterrompu, &FicheImport_RS_ImportInterrompuVerrouillage,
                               &FicheImport_RS_ImportInterrompuErreur, &FicheImport_RS_ImportInterrompuErreurSansLigne,
                               &FicheImport_RS_ImportInterrompuErreurAvantLignes});
  TCatalogueChaines::Declarer(
      {&FicheImport_RS_LignesNonImportees, &FicheImport_RS_LignesImportees_D, &FicheImport_RS_LignesLues_D});
}
