/*
 * TNetBase links a file, through TFichierNetBase, to in-memory tables and to the data objects
 * declared for the base's version. Opening checks the file's version, opens it in the first mode
 * that works, copies it into memory through a read-stream provider, reads it, fills unread tables,
 * runs post-read hooks and patches and loads the user parameters, converting the file once after a
 * backup when the read asks for it. Creation prepares empty data, writes the file, reads it back
 * and writes it again. Bits of FOptions mark phases such as reading, writing, creation, loaded and
 * older version, and scope guards clear them on every exit. The instantiator supplies the file,
 * formatters and session and hears of loads, empties and closes.
 */
#include "net_base.h"
#include "transaction_base.h"
#include "fichiers_annexes_base.h"
#include "fichiers_net_base.h"

#include "commandes.h"
#include "flux_fichier.h"
#include "format.h"
#include "journal_evenements.h"
#include "proxies_services.h"
#include "dictionnaire_extensions.h"
#include "interface_information_application.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <filesystem>
#include <new>
#include <optional>
#include <stdexcept>

namespace {

// Process-wide hooks for remembering an opened base's name and for removing a verifier at
// destruction; null means none, and each Definir call answers the former one.
TNetBase::TypeMemorisationBase GMemorisationBases = nullptr;
TNetBase::TypeRetraitVerification GRetraitVerification = nullptr;

// A null error adds nothing; otherwise it is hung under AErreurs with the heading.
void RassemblerErreurBase(const TRef<IErreur>& AErreur, TRef<IErreur>& AErreurs, const QString& AEntete) {
  if (AErreur) AErreur->AjouterAErreurParent(AErreurs, AEntete);
}

QString VersionEnTexte(const TypeVersion& AVersion) { return TypeVersion::Create(AVersion, 4).EnChaine(); }

// A fresh UUID in braces and upper case.
QString NouvelIdentifiant() { return QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); }

// Raises an EExceptionAbandonLecture with the cause and the errors.
[[noreturn]] void Abandonner(TypeCauseAbandonLecture ACause, const TRef<IErreur>& AErreurs) {
  throw EExceptionAbandonLecture(ACause, TRef<IResultat>(AErreurs));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Read-stream providers

TFournisseurFluxLecture::~TFournisseurFluxLecture() {
  if (FMemoire) FMemoire->Liberer();
}

// Copies the file into a memory file of the same class and puts it in AFichier's place, so the
// read works from memory while the open file waits in FMisDeCote; Restaurer must follow to give it
// back.
void TFournisseurFluxLecture::Preparer(TFichierNetBase* AFichier) {
  auto* memoire = new QBuffer();
  memoire->open(QIODevice::ReadWrite);
  TFichierReseau* fichier = TFichierReseau::Create(AFichier->ClasseFichier(), memoire, true);
  try {
    Remplir(memoire, AFichier);
    // Rewound so the read starts at the first byte.
    memoire->seek(0);
  } catch (...) {
    // On failure nothing has been swapped in; only the memory file is freed.
    fichier->Liberer();
    throw;
  }
  if (FMemoire) FMemoire->Liberer();
  FMemoire = fichier;
  FMisDeCote = AFichier->GetFichierReseau();
  // From here AFichier reads the memory copy.
  AFichier->SetFichierReseau(FMemoire);
  FPrepare = true;
}

// Puts the open file back before freeing the memory copy; without an earlier Preparer it does
// nothing.
void TFournisseurFluxLecture::Restaurer(TFichierNetBase* AFichier) {
  if (!FPrepare) return;
  FPrepare = false;
  AFichier->SetFichierReseau(FMisDeCote);
  FMisDeCote = nullptr;
  if (FMemoire) FMemoire->Liberer();
  FMemoire = nullptr;
}

// Copies the whole locked stream into memory in 64 KiB pieces and restores the stream's position;
// a 150 KiB file is read as 64, 64 and 22 KiB.
void TFournisseurFluxLectureFichiersVerrouilles::Remplir(TStream* AMemoire, TFichierNetBase* AFichier) {
  TFichierReseau* ouvert = AFichier->GetFichierReseau();
  TStream* flux = ouvert ? ouvert->GetStream() : nullptr;
  // Without an open stream the file is not held, and the read is refused.
  if (!flux)
    throw EExceptionLectureFichier(
        CreerErreur(Format(LireChaine(SNetBaseFichierNonVerrouille_S), AFichier->GetNomFichier())));
  const qint64 position = flux->pos();
  const qint64 taille = flux->size();
  flux->seek(0);
  // The copy takes the file's size at once rather than growing while it is written.
  if (auto* tampon = qobject_cast<QBuffer*>(AMemoire); tampon && taille > 0 && taille < INT32_MAX)
    tampon->buffer().reserve(qsizetype(taille));
  qint64 copies = 0;
  QByteArray morceau(64 * 1024, Qt::Uninitialized);
  while (copies < taille) {
    const qint64 lus = flux->read(morceau.data(), std::min<qint64>(morceau.size(), taille - copies));
    // A short read or write stops the loop; the size check below turns it into an error.
    if (lus <= 0) break;
    if (AMemoire->write(morceau.constData(), lus) != lus) break;
    copies += lus;
  }
  // Restored before the possible error, so the open file is left where it was.
  flux->seek(position);
  if (copies != taille)
    throw EExceptionLectureFichier(
        CreerErreur(Format(LireChaine(SNetFichierErreurLecture), AFichier->GetNomFichier())));
}

// The formatter writes its stream into memory; the base's file plays no part.
void TFournisseurFluxLectureFluxAgglomere::Remplir(TStream* AMemoire, TFichierNetBase* /*AFichier*/) {
  FFormatter->LireFlux(AMemoire);
}

// ---------------------------------------------------------------------------------------------
// Construction and destruction

TNetBase::TNetBase(int32_t ANumeroBase, TMulticastEventsManager* AGestionnaireApplication,
                   IPersonnalisationNetBase* AInstanciateur, uint32_t AOptions, TBaseXi* ABaseXi)
    : TObjetInterfacable(false),
      FNumeroBase(ANumeroBase),
      FGestionnaireApplication(AGestionnaireApplication),
      FInstanciateurCreation(AInstanciateur),
      FOptions(AOptions) {
  // A copy keeps no instantiator for load, empty and close hooks, yet FInstanciateurCreation still
  // makes its parts.
  if (!(FOptions & OptionNetBaseCopie)) FInstanciateur = AInstanciateur;
  // Held until AfterConstruction, which attaches it.
  FBaseXiDonnee = ABaseXi;
}

// The formatters and file come first, then the session, and the tables are attached last.
void TNetBase::AfterConstruction() {
  TObjetInterfacable::AfterConstruction();
  IPersonnalisationNetBase* instanciateur = FInstanciateurCreation;
  if (instanciateur) {
    FListeFormatters = instanciateur->CreerListeNetFormatterClass();
    FFichier = instanciateur->CreerFichierNetBase(this);
  }
  if (FFichier) {
    FFichier->SetGestionnaireEvenements(FGestionnaireApplication);
    TRef<IErreur> erreur;
    // The file starts without a name; its error is not kept.
    FFichier->SetNomFichier(QString(), false, erreur);
    if (FOptions & OptionNetBaseEnvoiPartiel) FFichier->ActiverEnvoiPartiel();
  }
  if (instanciateur) FSessionDeTravail = instanciateur->CreerSessionDeTravail(this);
  FModeOuverture = GOF_Aucun;
  SetBaseXi(FBaseXiDonnee);
}

// The order matters: data objects are withdrawn from the file while it still exists, the proxy
// list is detached while FBaseXi still points at the tables, and the file is freed last, after the
// destruction event.
TNetBase::~TNetBase() {
  if (FVerification && GRetraitVerification) {
    try {
      GRetraitVerification(FVerification.get());
    } catch (...) {
      // A destruction goes on.
    }
  }
  FVerification = nullptr;
  FNotificateurModification = nullptr;
  OublierNetDonnees();
  FNotificateurLot.reset();
  DetacherProxies();
  FProxiesLocaux.reset();
  FProxiesDistants = nullptr;
  FBaseXi = nullptr;
  try {
    Signaler(evt_DestructionBase);
  } catch (...) {
    // A handler's failure cannot stop a destruction.
  }
  if (FFichier) FFichier->Liberer();
  FFichier = nullptr;
  FConvertisseurs.reset();
}

void TNetBase::BeforeDestruction() {
  DetacherProxies();
  TObjetInterfacable::BeforeDestruction();
}

void TNetBase::DetacherProxies() {
  // Only the list this base gave: a copy of a base works over another base's tables.
  if (FBaseXi && FProxiesDonnes && FBaseXi->ListeProxies() == FProxiesDonnes) FBaseXi->SetListeProxies(nullptr);
  FProxiesDonnes = nullptr;
}

TNetBase::TypeMemorisationBase TNetBase::DefinirMemorisationBases(TypeMemorisationBase AFonction) {
  return std::exchange(GMemorisationBases, AFonction);
}

TNetBase::TypeRetraitVerification TNetBase::DefinirRetraitVerification(TypeRetraitVerification AFonction) {
  return std::exchange(GRetraitVerification, AFonction);
}

void TNetBase::SetNotificateurModification(INotificationModificationNetBase* ANotificateur) {
  // The base itself would call itself without end.
  if (ANotificateur == static_cast<INotificationModificationNetBase*>(this)) ANotificateur = nullptr;
  FNotificateurModification = ANotificateur;
}

void TNetBase::ModificationEffectuee() {
  if (FNotificateurModification) FNotificateurModification->ModificationEffectuee();
}

void TNetBase::PourChaqueNetTable(const std::function<void(TCustomNetTable*)>& AHook) {
  // A copy: a hook may not change the list it is called from.
  const std::vector<TCustomNetDonnee*> tables = FNetTables;
  for (TCustomNetDonnee* donnee : tables)
    if (auto* table = dynamic_cast<TCustomNetTable*>(donnee)) AHook(table);
}

// ---------------------------------------------------------------------------------------------
// Events

void TNetBase::Signaler(TypeEvenementNetBase AEvenement) {
  // The base's own events manager, distinct from the application's one used for opening and
  // closing notices.
  FGestionnaireEvenements.Event<TEvenementNetBase>().Invoke(this, AEvenement);
}

void TNetBase::NotifierOuvertureFermeture(TypeOperationOuverture AOperation) {
  // Carries the tables, not the base; without an application manager nothing is sent.
  if (FGestionnaireApplication) FGestionnaireApplication->Event<TNotifOpenCloseBaseXi>().Invoke(FBaseXi, AOperation);
}

// ---------------------------------------------------------------------------------------------
// Versions and options

void TNetBase::GetVersionApplication(TypeVersion& AVersion) {
  // Empty when no application information service is found.
  AVersion = TypeVersion();
  if (TRef<IInformationApplication> informations = GetService<IInformationApplication>())
    AVersion = informations->GetVersion();
}

TypeVersion TNetBase::GetVersionProgramme() {
  TypeVersion version;
  GetVersionApplication(version);
  return version;
}

void TNetBase::SetVersion(const TypeVersion& AVersion, bool AOuverture) {
  // Versions equal on the first three numbers (as TypeVersion::Create cuts them) only store the
  // new value, and the data objects stay declared.
  if (TypeVersion::Create(AVersion, 3) == TypeVersion::Create(FVersion, 3)) {
    FVersion = AVersion;
    if (AOuverture) FVersionOrigine = AVersion;
    return;
  }
  // A base that had a version and is moved above it at the level of two numbers gets a fresh
  // identifier.
  if (!FVersion.Numeros.empty() && FVersion < TypeVersion::Create(AVersion, 2)) FIdentifiant = NouvelIdentifiant();
  FVersion = AVersion;
  if (AOuverture) FVersionOrigine = AVersion;
  const TypeVersion programme = GetVersionProgramme();
  // Converters are made for a non-empty version other than the program's, and kept until a read
  // uses them.
  if (!AVersion.Numeros.empty() && AVersion != programme && !FConvertisseurs)
    FConvertisseurs = std::make_unique<TDictionnaireConvertisseurs>();
  // The data objects are redeclared for the new version; an empty version leaves none and clears
  // the origin.
  OublierNetDonnees();
  if (AVersion.Numeros.empty()) {
    FVersionOrigine = TypeVersion();
    return;
  }
  DeclarerNetDonnees();
  // Marks a base whose version is below the program's at three numbers; a write to the base's own
  // file clears the mark.
  if (TypeVersion::Create(FVersion, 3) < TypeVersion::Create(programme, 3))
    FOptions |= OptionNetBaseVersionAnterieure;
  else
    FOptions &= ~OptionNetBaseVersionAnterieure;
}

void TNetBase::ActiverOption(int ABit) {
  // Bits outside 0 to 31 are ignored, and a bit already in the asked state changes nothing.
  if (ABit < 0 || ABit > 31) return;
  const uint32_t masque = uint32_t(1) << ABit;
  if (FOptions & masque) return;
  // Tables hear of an activation before the bit is set, and of a deactivation after it is cleared.
  PourChaqueNetTable([ABit](TCustomNetTable* ATable) { ATable->ChangementOption(ABit, true); });
  FOptions |= masque;
  if (masque == OptionNetBaseEnvoiPartiel && FFichier) FFichier->ActiverEnvoiPartiel();
}

void TNetBase::DesactiverOption(int ABit) {
  if (ABit < 0 || ABit > 31) return;
  const uint32_t masque = uint32_t(1) << ABit;
  if (!(FOptions & masque)) return;
  FOptions &= ~masque;
  if (masque == OptionNetBaseEnvoiPartiel && FFichier) FFichier->DesactiverEnvoiPartiel();
  PourChaqueNetTable([ABit](TCustomNetTable* ATable) { ATable->ChangementOption(ABit, false); });
}

bool TNetBase::LectureSansArticlesParDefaut() {
  // Reading without default articles holds unless the overriding option is also set.
  return (FOptions & OptionNetBaseLectureSansArticlesParDefaut) &&
         !(FOptions & OptionNetBaseArticlesParDefautMalgreLecture);
}

QString TNetBase::GetNomEnteteBase() {
  if (FOptions & OptionNetBaseSansIdentifiantEntete) return QString();
  return FIdentifiant;
}

QString TNetBase::GetNomAffichage() const {
  if (!FNomAffichage.isEmpty()) return FNomAffichage;
  return QFileInfo(FNomFichier).fileName();
}

// ---------------------------------------------------------------------------------------------
// Data objects and tables

void TNetBase::OublierNetDonnees() {
  // Taken out first, so a lookup made while objects are released finds nothing.
  const QHash<QString, TEntreeNetDonnee> entrees = std::exchange(FNetDonnees, {});
  FNetTables.clear();
  FDeleguesIdentsAuto.clear();
  for (const TEntreeNetDonnee& entree : entrees) {
    // The file writes only the data objects the base knows: a forgotten one leaves it too.
    if (FFichier) FFichier->RetirerNetDonnee(entree.Donnee);
    // An owned object gives back the reference taken when it was declared; Liberer follows only
    // for one that does not free itself at zero.
    if (entree.Possedee) {
      const bool libererAZero = entree.Donnee->LibererAZero();
      entree.Donnee->_Release();
      if (!libererAZero) entree.Donnee->Liberer();
    }
  }
}

// A null object is ignored; an owned one gets a reference that OublierNetDonnees gives back, and
// the map is keyed by the object's name.
void TNetBase::DeclarerNetDonnee(TCustomNetDonnee* ADonnee, bool APosseder) {
  if (!ADonnee) return;
  if (APosseder) ADonnee->_AddRef();
  FNetDonnees.insert(ADonnee->GetNom(), TEntreeNetDonnee{ADonnee, APosseder, QString()});
  if (FFichier) FFichier->AjouterNetDonnee(ADonnee);
}

TCustomNetDonnee* TNetBase::CreerNetTable(const TypeFabriqueNetTable& AFabrique, std::type_index AClasseTable,
                                          const TypeVersion& AVersionMinimum, const QString& ANom) {
  TXiClientServeur_* table = FBaseXi ? FBaseXi->GetTableFromType(AClasseTable) : nullptr;
  // A factory and a base version at least the minimum make a data object; otherwise the table, if
  // any, gets a delegate. With a minimum of 3.2 and a base at 3.1 no object is made.
  if (AFabrique && FVersion >= AVersionMinimum) {
    TCustomNetDonnee* netTable = AFabrique(this, table);
    if (!netTable) return nullptr;
    // A table without a name of its own takes ANom.
    if (netTable->GetNom().isEmpty()) netTable->SetNom(ANom);
    netTable->_AddRef();
    // The table class name kept here is what NomClasseTableXi answers.
    FNetDonnees.insert(ANom, TEntreeNetDonnee{netTable, true, table ? table->NomClasse() : QString()});
    FNetTables.push_back(netTable);
    if (FFichier) FFichier->AjouterNetDonnee(netTable);
    return netTable;
  }
  if (table && !(FOptions & OptionNetBaseCopie)) {
    // Kept in memory only: its articles still receive identifiers.
    TRef<IPersistanceXi> delegue(::Creer<TPersistanceBidonPourIdentsAuto>(table));
    table->SetDelegue(delegue.get());
    // Kept so the delegate lives until OublierNetDonnees clears the list.
    FDeleguesIdentsAuto.push_back(delegue);
  }
  return nullptr;
}

TCustomNetDonnee* TNetBase::GetNetDonneeParNom(const QString& ANom) {
  // During a read, names coming from the file are translated before the lookup.
  const QString nom = (LectureEnCours() && FTranslateur) ? FTranslateur->TraduireNomNetDonnee(ANom) : ANom;
  const auto i = FNetDonnees.constFind(nom);
  return i == FNetDonnees.constEnd() ? nullptr : i->Donnee;
}

TCustomNetDonnee* TNetBase::GetNetTableParNom(const QString& ANom) {
  const QString nom = (LectureEnCours() && FTranslateur) ? FTranslateur->TraduireNomNetDonnee(ANom) : ANom;
  for (TCustomNetDonnee* table : FNetTables)
    if (table->GetNom() == nom) return table;
  return nullptr;
}

TCustomNetDonnee* TNetBase::GetNetTableParNum(int32_t APosition) const {
  if (APosition < 0 || std::size_t(APosition) >= FNetTables.size()) return nullptr;
  return FNetTables[std::size_t(APosition)];
}

QString TNetBase::NomClasseTableXi(TCustomNetDonnee* ANetDonnee) {
  for (const TEntreeNetDonnee& entree : FNetDonnees)
    if (entree.Donnee == ANetDonnee) return entree.ClasseTableXi;
  return QString();
}

// ---------------------------------------------------------------------------------------------
// Parts

void TNetBase::SetBaseXi(TBaseXi* ABaseXi) {
  // The former tables lose the list this base gave them; a copy never gives one.
  if (FBaseXi != ABaseXi) DetacherProxies();
  FBaseXi = ABaseXi;
  FProxiesDonnes = nullptr;
  if (FBaseXi && !(FOptions & OptionNetBaseCopie)) {
    FProxiesDonnes = ListeProxiesCourante();
    FBaseXi->SetListeProxies(FProxiesDonnes);
  }
}

TListeProxiesServicesInvocables* TNetBase::ListeProxiesCourante() {
  // A remote list takes precedence over the local one.
  return FProxiesDistants ? FProxiesDistants : FProxiesLocaux.get();
}

void TNetBase::SetProxiesServicesLocaux(std::unique_ptr<TListeProxiesServicesInvocables> AListe) {
  // The in-memory base lets go of the former list before it is freed.
  DetacherProxies();
  FProxiesLocaux = std::move(AListe);
  // Hands the new list to the same tables.
  SetBaseXi(FBaseXi);
}

void TNetBase::SetProxiesServicesDistants(TListeProxiesServicesInvocables* AListe) {
  FProxiesDistants = AListe;
  SetBaseXi(FBaseXi);
}

void TNetBase::SetNotificateurLot(std::unique_ptr<TEnvoyeurNotifications> ANotificateur) {
  FNotificateurLot = std::move(ANotificateur);
}

void TNetBase::AjouterControleurPostLecture(IControleurPostLecture* AControleur) {
  if (AControleur) FControleursPostLecture.emplace_back(AControleur);
}

// Only the kind and the file extension pass from the source.
void TNetBase::Assigner(TNetBase* ASource) {
  if (!ASource) return;
  FGenre = ASource->FGenre;
  if (FFichier && ASource->FFichier && FFichier->GetExtension() != ASource->FFichier->GetExtension())
    FFichier->SetExtension(ASource->FFichier->GetExtension());
}

void TNetBase::TerminerSessionDeTravail() {
  if (TRef<ISessionDeTravail> session = Supports<ISessionDeTravail>(FSessionDeTravail)) session->Terminer();
}

// ---------------------------------------------------------------------------------------------
// Names

bool TNetBase::SetNomFichier(const QString& ANom, bool ANomSeulement) {
  const QString ancien = FNomFichier;
  // An empty name stays empty; any other becomes absolute and cleaned.
  const QString complet = ANom.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(ANom).absoluteFilePath());
  if (ANomSeulement || !FFichier) {
    FNomFichier = complet;
  } else {
    const QString ancienFichier = FFichier->GetNomFichier();
    TRef<IErreur> erreur;
    FFichier->SetNomFichier(complet, true, erreur);
    // A name the file refuses is undone: the file's former name is put back and the base keeps its
    // own.
    if (erreur) {
      TRef<IErreur> retour;
      FFichier->SetNomFichier(ancienFichier, true, retour);
      return false;
    }
    // The base takes the file's own form of the name.
    FNomFichier = FFichier->GetNomFichier();
  }
  // The event is sent only when the name actually changes.
  if (FNomFichier != ancien) Signaler(evt_NomBaseChange);
  return true;
}

QString TNetBase::DossierBase() const { return RepertoireBase(FNomFichier); }

QString TNetBase::NomFichierParametresUtilisateur(uint8_t ACle1, uint32_t ACle2) {
  return NomFichierParametresBase(FNomFichier, ACle1, ACle2, cExtensionParametresUtilisateur);
}

QString TNetBase::NomFichierParametresImport(uint8_t ACle1, uint32_t ACle2) {
  return NomFichierParametresBase(FNomFichier, ACle1, ACle2, cExtensionParametresImport);
}

void TNetBase::MemoriserNomBase() {
  // Nothing is remembered without a hook or for an unnamed base.
  if (GMemorisationBases && !FNomFichier.isEmpty()) GMemorisationBases(FNomFichier);
}

// ---------------------------------------------------------------------------------------------
// Version check and opening of the file

int32_t TNetBase::ControlerVersion(IListeNetFormatterClass* /*AListe*/, int32_t AResultatInfos, TRef<IErreur>& AErreur,
                                   uint8_t /*AGenre*/, const TypeVersion& AVersion, TypeClasseNetFormatter /*AClasse*/) {
  // Only a file whose information was read (result 1) and whose version is above the program's at
  // three numbers gets -1 and an error; every other case answers 0. OuvrirUneFois goes on only for
  // results other than these two.
  if (AResultatInfos == 1 && TypeVersion::Create(AVersion, 3) > TypeVersion::Create(GetVersionProgramme(), 3)) {
    AErreur = CreerErreur(LireChaine(SNetBaseLectureUlterieure));
    return -1;
  }
  return 0;
}

// Tries the modes in order, closing the file before each, and the first success sets
// FModeOuverture and stops. With modes A then B both failing, the observer hears EchecMode(A, B)
// then EchecMode(B, GOF_Aucun), and FModeOuverture stays GOF_Aucun.
void TNetBase::OuvrirFichier(const std::vector<TypeModeOuvertureFichier>& AModes,
                             IGestionResultatVerrouillageFichier* AObservateur) {
  IGestionResultatVerrouillageFichier* observateur = AObservateur ? AObservateur : FObservateurOuverture.get();
  FModeOuverture = GOF_Aucun;
  if (!FFichier) return;
  for (std::size_t i = 0; i < AModes.size(); ++i) {
    const TypeModeOuvertureFichier mode = AModes[i];
    FFichier->Fermer();
    bool reussi = false;
    try {
      TRef<IErreur> erreur;
      // During a creation, or when a missing file may be made, an existing file is opened and a
      // missing one created.
      if (FOptions & (OptionNetBaseCreationEnCours | OptionNetBaseCreerFichierAbsent)) {
        if (FFichier->Existe())
          FFichier->Ouvrir(mode, false, erreur);
        else
          FFichier->Creer(mode, erreur);
        reussi = !erreur;
      } else if (FFichier->Existe()) {
        FFichier->Ouvrir(mode, false, erreur);
        reussi = !erreur;
      } else if (FOptions & OptionNetBaseEcritureEnCours) {
        // A write may create the file it lacks.
        FFichier->Creer(mode, erreur);
        reussi = !erreur;
      } else {
        // A missing file counts as opened: the read that follows reports it.
        reussi = true;
      }
    } catch (const std::bad_alloc&) {
      // Memory exhaustion passes; any other std exception only fails this mode.
      throw;
    } catch (const std::exception&) {
      reussi = false;
    }
    if (reussi) {
      FModeOuverture = mode;
      if (observateur) observateur->SuccesMode(mode);
      return;
    }
    FFichier->Fermer();
    // The next mode is named so the observer can report what comes next.
    if (observateur) observateur->EchecMode(mode, i + 1 < AModes.size() ? AModes[i + 1] : GOF_Aucun);
  }
}

// ---------------------------------------------------------------------------------------------
// Opening

void TNetBase::Ouvrir(const QString& ANomFichier, std::vector<TypeModeOuvertureFichier> AModes,
                      TRef<IErreur>& AErreur, IGestionResultatVerrouillageFichier* AObservateur, uint32_t ACle2,
                      uint8_t ACle1, IProgression* AProgression) {
  // A file that needs converting is converted once, after a backup copy; a converter that leaves
  // it still unreadable ends the opening instead of starting it again and again.
  bool converti = false;
  for (;;) {
    try {
      OuvrirUneFois(ANomFichier, AModes, AErreur, AObservateur, ACle2, ACle1, AProgression);
      return;
    } catch (const EExceptionLectureCommandesSurConversion& e) {
      TRef<IErreur> erreurs = ErreurDeException(e);
      const QString nom = QFileInfo(ANomFichier).absoluteFilePath();
      // A second conversion request after a conversion ends the opening with both errors.
      if (converti) {
        TRef<IErreur> echec = CreerErreur(Format(LireChaine(SNetBaseConversionSansEffet_S), nom));
        echec->AjouterResultat(erreurs.get());
        Abandonner(TypeCauseAbandonLecture::ErreurInconnue, echec);
      }
      // Without a converter the request cannot be met.
      if (!FConvertisseur) Abandonner(TypeCauseAbandonLecture::ErreurInconnue, erreurs);
      const QString sauvegarde = SauvegarderAvantConversion(nom);
      // No free backup name or a failed copy ends the opening before the converter touches the
      // file.
      if (sauvegarde.isEmpty()) {
        TRef<IErreur> echec = CreerErreur(Format(LireChaine(SNetBaseSauvegardeAvantConversion_SS), nom,
                                                 nom + QStringLiteral(".sauv")));
        echec->AjouterResultat(erreurs.get());
        Abandonner(TypeCauseAbandonLecture::ErreurInconnue, echec);
      }
      bool reussi = false;
      try {
        reussi = FConvertisseur->ConvertirFichier(nom, FGenre, AProgression, FVersionOrigine);
      } catch (const std::bad_alloc&) {
        throw;
      } catch (const std::exception& ex) {
        erreurs->AjouterResultat(ErreurDeException(ex).get());
      }
      // A converter that answers false or raises ends the opening with the collected errors.
      if (!reussi) Abandonner(TypeCauseAbandonLecture::ErreurInconnue, erreurs);
      converti = true;
    }
  }
}

QString TNetBase::SauvegarderAvantConversion(const QString& ANomFichier) {
  // A fresh name beside the file: "<name>.sauv", then "<name>.1.sauv" ...
  for (int i = 0; i < 1000; ++i) {
    // Names tried in turn: "f.sauv", "f.1.sauv", "f.2.sauv", up to "f.999.sauv".
    const QString nom = i == 0 ? ANomFichier + QStringLiteral(".sauv")
                               : ANomFichier + QStringLiteral(".%1.sauv").arg(i);
    // Any entry already there is passed over, a dangling link or another user's file included: the
    // copy never writes through it.
    const auto pris = [&nom] { return QFileInfo::exists(nom) || QFileInfo(nom).isSymLink(); };
    if (pris()) continue;
    if (CopierFichier(ANomFichier, nom, false)) return nom;
    if (!pris()) return QString();  // a real failure, not a name taken meanwhile
  }
  // With all thousand names taken the answer is empty, as for a failure.
  return QString();
}

void TNetBase::OuvrirUneFois(const QString& ANomFichier, const std::vector<TypeModeOuvertureFichier>& AModes,
                             TRef<IErreur>& AErreur, IGestionResultatVerrouillageFichier* AObservateur,
                             uint32_t ACle2, uint8_t ACle1, IProgression* AProgression) {
  // 1.
  AErreur = nullptr;
  // Cleared, so a failed opening keeps no identifier from a former base.
  FIdentifiant.clear();
  FModeOuverture = GOF_Aucun;

  // 2.
  const QString nomComplet = ANomFichier.isEmpty() ? QString() : QFileInfo(ANomFichier).absoluteFilePath();
  TypeClasseNetFormatter classe = nullptr;
  uint8_t genre = 0;
  TypeVersion version;
  // Without a formatter list the information result is -1 and no kind or version is known.
  const int32_t infos = FListeFormatters ? FListeFormatters->InfosFichier(nomComplet, classe, genre, version) : -1;
  TRef<IErreur> erreurVersion;
  const int32_t decision = ControlerVersion(FListeFormatters.get(), infos, erreurVersion, genre, version, classe);
  if (decision == 0) {
    // For a decision of 0: -3 reads as a missing file, -2 as a file in use, any other result as an
    // invalid file.
    switch (infos) {
      case -3:
        erreurVersion = CreerErreur(LireChaine(SNetBaseFichierInexistant));
        break;
      case -2:
        erreurVersion = CreerErreur(LireChaine(SNetBaseFichierUtilise));
        break;
      default:
        erreurVersion = CreerErreur(LireChaine(SNetBaseFichierInvalide));
        break;
    }
  }
  // Both 0 and -1 refuse the file; the error goes to AErreur and into the exception.
  if (decision == 0 || decision == -1) {
    if (!erreurVersion) erreurVersion = CreerErreur(LireChaine(SNetBaseFichierInvalide));
    AErreur = erreurVersion;
    throw EExceptionNet(TRef<IResultat>(erreurVersion));
  }
  FGenre = genre;
  // Records the file's version as the origin and declares the data objects it holds.
  SetVersion(version, true);

  bool lu = false;
  // Held so the cleanup below runs before Ouvrir gets the conversion request.
  std::optional<EExceptionLectureCommandesSurConversion> conversion;
  try {
    // 3.
    SetNomFichier(ANomFichier, false);
    // An empty list means the default modes.
    std::vector<TypeModeOuvertureFichier> modes = AModes.empty() ? ModesOuvertureParDefaut() : AModes;
    // 4.
    OuvrirFichier(modes, AObservateur);
    // The tables are emptied before reading, so no article of a former base remains.
    ViderDonnees();
    AvantLectureFichier();
    const TypeVersion programme = GetVersionProgramme();
    if (AProgression) {
      if (TypeVersion::Create(FVersionOrigine, 3) < TypeVersion::Create(programme, 3) ||
          (FOptions & OptionNetBaseVersionAnterieure))
        AProgression->SetTexte(
            Format(LireChaine(SNetBaseConversionBase_SS), VersionEnTexte(FVersionOrigine), VersionEnTexte(programme)));
      else
        AProgression->SetTexte(Format(LireChaine(SNetBaseLectureBase_S), FNomFichier));
      // One step per data table and one for the file: five tables give a maximum of 6.
      AProgression->SetValeurMax(uint32_t(NombreNetTables() + 1));
    }
    // 5.
    TRef<IFournisseurFluxLecture> fournisseur(::Creer<TFournisseurFluxLectureFichiersVerrouilles>());
    LireBase(fournisseur.get(), AProgression, AErreur);
    // Loads the user parameters when the base handles them; otherwise sets the defaults, when
    // allowed.
    if (GererParametresUtilisateur(true)) {
      ChargerParametresUtilisateur(ACle1, ACle2, AProgression);
    } else if (ParametresUtilisateurParDefautAutorises()) {
      TRef<IErreur> erreur;
      ParametresUtilisateurParDefaut(erreur);
    }
    // 7.
    SetVersion(programme, false);
    // The data now counts as the program's version, while FVersionOrigine keeps the file's and is
    // what this hook receives.
    ApresLectureReussie(FVersionOrigine);
    for (const TRef<IControleurPostLecture>& controleur : FControleursPostLecture) {
      try {
        controleur->ControlerPostLecture(this);
      } catch (const EExceptionAbandonLecture& e) {
        // A controller's abandonment is raised again, carrying the read's errors when there are
        // any, its message rewritten by TexteAbandon unless it must stay silent.
        EExceptionAbandonLecture abandon(e.Cause(), AErreur ? TRef<IResultat>(AErreur)
                                                            : const_cast<EExceptionAbandonLecture&>(e).GetResultat());
        abandon.SetMessage(e.Message());
        if (e.Cause() != TypeCauseAbandonLecture::ResterSilencieux) {
          QString texte1 = e.Message(), texte2;
          if (TexteAbandon(e.Cause(), FVersionOrigine, texte1, texte2)) abandon.SetMessage(texte1);
        }
        throw abandon;
      }
    }
    // 8.
    ApresOuverture(FVersionOrigine, true, AProgression);
    Signaler(evt_FinLectureBase);
    lu = true;
  } catch (const EExceptionLectureCommandesSurConversion& e) {
    // 6.
    conversion = e;
  } catch (...) {
    // 9. (on exception)
    if (FFichier) FFichier->Fermer();
    // Any other failure closes the file and the base, and the exception passes on.
    FModeOuverture = GOF_Aucun;
    Fermer();
    ApresEchecOuverture();
    throw;
  }
  // 9.
  if (lu) {
    // The name is remembered only after a full success.
    MemoriserNomBase();
    return;
  }
  if (FFichier) FFichier->Fermer();
  FModeOuverture = GOF_Aucun;
  Fermer();
  ApresEchecOuverture();
  // Reached only for a conversion request: the same cleanup, then the request goes up to Ouvrir.
  if (conversion) throw *conversion;
}

// ---------------------------------------------------------------------------------------------
// Reading

void TNetBase::LireBase(IFournisseurFluxLecture* AFournisseur, IProgression* AProgression, TRef<IErreur>& AErreur) {
  // Errors are gathered under one heading; std exceptions other than memory exhaustion and
  // conversion requests leave as an abandonment carrying them.
  const QString entete = LireChaine(SNetBaseErreurLectureBase);
  TRef<IErreur> erreurs;
  struct TLecture {
    TNetBase* B;
    // Clears the reading mark on any exit once it is set below.
    ~TLecture() { B->FOptions &= ~OptionNetBaseLectureEnCours; }
  } lecture{this};
  try {
    // 1.
    NotifierOuvertureFermeture(cNotifAvantOuverture);
    if (AProgression) AProgression->SetValeur(0);
    TRef<IErreur> erreur;
    AvantLecture(erreur);
    RassemblerErreurBase(erreur, erreurs, entete);
    // 2.
    FOptions &= ~OptionNetBaseChargee;
    // The base stops counting as loaded and is marked as reading for the whole read.
    FOptions |= OptionNetBaseLectureEnCours;
    // 3.
    QStringList lues;
    if (!FFichier)
      throw EExceptionLectureFichier(
          CreerErreur(Format(LireChaine(SNetBaseFichierNonVerrouille_S), FNomFichier)));
    try {
      AFournisseur->Preparer(FFichier);
      struct TRestauration {
        IFournisseurFluxLecture* P;
        TFichierNetBase* F;
        // Gives the open file back even when the read raises.
        ~TRestauration() { P->Restaurer(F); }
      } restauration{AFournisseur, FFichier};
      erreur = nullptr;
      FFichier->Lire(lues, AProgression, erreur);
      RassemblerErreurBase(erreur, erreurs, entete);
      if (AProgression) AProgression->Incrementer(1);
    } catch (const EExceptionFormatFichierInconnu& e) {
      // An unknown format and a failed file read both end the read as an abandonment.
      RassemblerErreurBase(ErreurDeException(e), erreurs, entete);
      Abandonner(TypeCauseAbandonLecture::ErreurInconnue, erreurs);
    } catch (const EExceptionLectureFichier& e) {
      RassemblerErreurBase(ErreurDeException(e), erreurs, entete);
      Abandonner(TypeCauseAbandonLecture::ErreurInconnue, erreurs);
    }
    // A journal tail that holds no committed transaction is kept aside and cut off the open file.
    if (dynamic_cast<TFournisseurFluxLectureFichiersVerrouilles*>(AFournisseur)) FFichier->EcarterFinNonValidee();
    // 4.
    if (FBaseXi) {
      const bool sansDefaut = LectureSansArticlesParDefaut();
      for (int32_t i = 0; i < FBaseXi->NombreTables(); ++i) {
        TXiClientServeur_* table = FBaseXi->GetTableFromIndex(i);
        // Each table the file did not contain gets its initial articles, with the
        // no-default-articles choice passed on.
        if (!lues.contains(table->NomClasse()))
          FBaseXi->CreerArticlesInitiaux(std::type_index(typeid(*table)), sansDefaut);
      }
    }
    PourChaqueNetTable([](TCustomNetTable* ATable) { ATable->ApresChargement(); });
    if (FConvertisseurs) {
      // Converters run once after the read and are then dropped.
      FConvertisseurs->TraiterPostLecture();
      FConvertisseurs.reset();
    }
    // 5.
    if (LectureSansArticlesParDefaut() && FInstanciateur) FInstanciateur->NetBaseChargee(this, FNumeroBase);
    // 6.
    Signaler(evt_FinLectureDonnees);
    // 7.
    erreur = nullptr;
    ApresLectureDonnees(erreur);
    RassemblerErreurBase(erreur, erreurs, entete);
    if (FInstanciateur) {
      TRef<IErreur> patchs;
      for (const TRef<IInterface>& p : FInstanciateur->PatchsNetBase())
        if (TRef<IPatchNetBase> patch = Supports<IPatchNetBase>(p)) {
          TRef<IErreur> e;
          patch->Appliquer(this, FVersionOrigine, (FOptions & OptionNetBaseVersionAnterieure) != 0, e);
          // Patch errors are gathered under their own heading, which then goes under the read's.
          RassemblerErreurBase(e, patchs, LireChaine(SNetBasePatchsCorrectifs));
        }
      RassemblerErreurBase(patchs, erreurs, entete);
      if (TRef<IControleurTablesChargees> controleur =
              Supports<IControleurTablesChargees>(FInstanciateur->ControleurTablesChargees())) {
        erreur = nullptr;
        controleur->ControlerTables(this, erreur);
        RassemblerErreurBase(erreur, erreurs, entete);
      }
    }
    erreur = nullptr;
    ApresLecture(AProgression, erreur);
    RassemblerErreurBase(erreur, erreurs, entete);
    // 8. The option a developer asks for by holding Ctrl down is never added: the data core
    // reads no keyboard (it runs in the service too), and this program installs no verifier.
    erreur = nullptr;
    VerifierFinLecture(FVerification.get(), false, erreur);
    RassemblerErreurBase(erreur, erreurs, entete);
    // 9.
    FOptions |= OptionNetBaseChargee;
    // Loaded is set only after every step; an earlier failure leaves the base unloaded.
    Signaler(evt_ChargementBaseChange);
    NotifierOuvertureFermeture(cNotifApresOuverture);
  } catch (const EExceptionLectureCommandesSurConversion&) {
    // A conversion request passes unchanged, to reach Ouvrir.
    throw;
  } catch (const EExceptionAbandonLecture& e) {
    // The result is the gathered errors, or the exception's own when there are none; the
    // exception's result is added when it is another one.
    TRef<IErreur> resultat = erreurs ? erreurs : ErreurDeException(e);
    if (erreurs && const_cast<EExceptionAbandonLecture&>(e).GetResultat().get() != erreurs.get()) RassemblerErreurBase(ErreurDeException(e), resultat, entete);
    EExceptionAbandonLecture abandon(e.Cause(), TRef<IResultat>(resultat));
    abandon.SetMessage(e.Message());
    if (e.Cause() != TypeCauseAbandonLecture::ResterSilencieux) {
      QString texte1 = e.Message(), texte2;
      if (TexteAbandon(e.Cause(), FVersionOrigine, texte1, texte2)) abandon.SetMessage(texte1);
    }
    AErreur = resultat;
    throw abandon;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    RassemblerErreurBase(ErreurDeException(e), erreurs, entete);
    AErreur = erreurs;
    // Any other std exception becomes an abandonment carrying the gathered errors.
    Abandonner(TypeCauseAbandonLecture::ErreurInconnue, erreurs);
  }
  AErreur = erreurs;
}

void TNetBase::LireDepuisFlux(IBinaryFormatter* AFormatter, IProgression* AProgression, TRef<IErreur>& AErreur) {
  // Forced for this read and removed afterwards only if it was off before.
  const bool avait = (FOptions & OptionNetBaseLectureSansArticlesParDefaut) != 0;
  FOptions |= OptionNetBaseLectureSansArticlesParDefaut;
  struct TRetour {
    TNetBase* B;
    bool Avait;
    ~TRetour() {
      if (!Avait) B->FOptions &= ~OptionNetBaseLectureSansArticlesParDefaut;
    }
  } retour{this, avait};
  TRef<IFournisseurFluxLecture> fournisseur(::Creer<TFournisseurFluxLectureFluxAgglomere>(AFormatter));
  LireBase(fournisseur.get(), AProgression, AErreur);
  Signaler(evt_FinLectureBase);
}

void TNetBase::EcrireDansFlux(IBinaryFormatter* AFormatter, bool AVerrou) {
  if (!FFichier) throw EExceptionEcritureFichier(CreerErreur(LireChaine(SNetBaseErreurEcritureBase)));
  if (AVerrou) FFichier->Reouvrir(true);
  // Peers get either the file's whole content or its compact image.
  if (!ImageCompactePourPairs()) {
    FFichier->EcrireContenuDans(AFormatter);
    return;
  }
  QBuffer image;
  image.setData(FFichier->ImageCompacte());
  image.open(QIODevice::ReadOnly);
  AFormatter->EcrireFlux(&image);
}

// ---------------------------------------------------------------------------------------------
// Creation

void TNetBase::Creer(const QString& ANomFichier, std::vector<TypeModeOuvertureFichier> AModes, TRef<IErreur>& AErreur,
                     IGestionResultatVerrouillageFichier* AObservateur,
                     const std::function<void(TNetBase*)>& AInitialiseur, uint8_t ACle1, uint32_t ACle2,
                     IProgression* AProgression) {
  AErreur = nullptr;
  SetNomFichier(ANomFichier, true);
  PreparerCreation(AInitialiseur, false, AErreur);
  // The file knows that this base comes from nothing: its kept copies then never push out those of
  // a base that held something.
  if (FFichier) FFichier->SetDrapeauxBase(FFichier->DrapeauxBase() | DrapeauBaseCreeeDeRien);
  CreerFichierBase(ANomFichier, std::move(AModes), AErreur, ACle1, ACle2, AObservateur, AProgression);
}

// Empties the data, runs the initializer, makes a fresh identifier, tells the tables of the
// creation, makes initial articles for every table and sets default user parameters; any failure
// closes the base.
void TNetBase::PreparerCreation(const std::function<void(TNetBase*)>& AInitialiseur, bool ANotifier,
                                TRef<IErreur>& AErreur) {
  AErreur = nullptr;
  try {
    TypeClasseNetFormatter classe = FListeFormatters ? FListeFormatters->GetClasseParDefaut() : nullptr;
    FGenre = classe ? classe->GenreFichier() : 0;
    const TypeVersion programme = GetVersionProgramme();
    SetVersion(programme, true);
    // The origin is the program's version, as nothing was read.
    FVersionOrigine = programme;
    ViderDonnees();
    if (AInitialiseur) AInitialiseur(this);
    FIdentifiant = NouvelIdentifiant();
    PourChaqueNetTable([](TCustomNetTable* ATable) { ATable->CreationBase(); });
    if (FBaseXi) FBaseXi->CreerArticlesInitiaux(std::nullopt, false);
    PourChaqueNetTable([](TCustomNetTable* ATable) { ATable->ApresChargement(); });
    TRef<IErreur> erreur;
    ParametresUtilisateurParDefaut(erreur);
    // With ANotifier the base announces itself loaded, as if just read.
    if (ANotifier) {
      FOptions |= OptionNetBaseChargee;
      Signaler(evt_ChargementBaseChange);
      Signaler(evt_FinLectureBase);
      Signaler(evt_FinLectureParametresUtilisateurs);
    }
  } catch (...) {
    Fermer();
    throw;
  }
}

// Writes the prepared data, reads it back through the normal read path, then writes again, so the
// file holds what the read back produced.
void TNetBase::CreerFichierBase(const QString& ANomFichier, std::vector<TypeModeOuvertureFichier> AModes,
                                TRef<IErreur>& AErreur, uint8_t ACle1, uint32_t ACle2,
                                IGestionResultatVerrouillageFichier* AObservateur, IProgression* AProgression) {
  AErreur = nullptr;
  try {
    SetNomFichier(ANomFichier, false);
    // Restored only when it was off before, so a nested creation keeps it.
    const bool avait = (FOptions & OptionNetBaseCreationEnCours) != 0;
    FOptions |= OptionNetBaseCreationEnCours;
    struct TRetour {
      TNetBase* B;
      bool Avait;
      ~TRetour() {
        if (!Avait) B->FOptions &= ~OptionNetBaseCreationEnCours;
      }
    } retour{this, avait};
    if (AModes.empty()) AModes = ModesOuvertureParDefaut();
    OuvrirFichier(AModes, AObservateur);
    // No mode worked, so the creation cannot go on.
    if (FModeOuverture == GOF_Aucun)
      throw EExceptionEcritureFichier(
          CreerErreur(Format(LireChaine(SNetFichierOuvertureImpossible), FNomFichier)));
    if (AProgression) AProgression->SetTexte(Format(LireChaine(SNetBaseCreationBase_S), FNomFichier));
    Ecrire(nullptr, nullptr, AErreur);
    if (GererParametresUtilisateur(false)) EnregistrerParametresUtilisateur(ACle1, ACle2, AProgression);
    // The instantiator hears of a close before the reread, as LibererDonnees tells it.
    if (FInstanciateur) FInstanciateur->NetBaseFermee(this);
    ViderDonnees();
    AvantLectureFichier();
    TRef<IFournisseurFluxLecture> fournisseur(::Creer<TFournisseurFluxLectureFichiersVerrouilles>());
    LireBase(fournisseur.get(), AProgression, AErreur);
    if (GererParametresUtilisateur(true)) ChargerParametresUtilisateur(ACle1, ACle2, AProgression);
    ApresOuverture(FVersionOrigine, true, AProgression);
    Signaler(evt_FinLectureBase);
    Signaler(evt_FinLectureParametresUtilisateurs);
    Ecrire(nullptr, nullptr, AErreur);
    if (GererParametresUtilisateur(false)) EnregistrerParametresUtilisateur(ACle1, ACle2, AProgression);
    MemoriserNomBase();
  } catch (...) {
    // A failed creation closes without saving the user parameters.
    FermerBase(false, ACle1, nullptr, ACle2);
    ApresEchecOuverture();
    throw;
  }
}

// ---------------------------------------------------------------------------------------------
// Writing

void TNetBase::Ecrire(IBinaryFormatter* ADestination, IProgression* AProgression, TRef<IErreur>& AErreur) {
  // Without a destination the base writes its own file and is marked as writing, which lets
  // OuvrirFichier create a missing file.
  AErreur = nullptr;
  const QString entete = LireChaine(SNetBaseErreurEcritureBase);
  TRef<IErreur> erreurs;
  const uint32_t avant = FOptions;
  if (!ADestination) {
    FOptions |= OptionNetBaseEcritureEnCours;
  }
  // Cleared only by the call that set it, so a nested write keeps the mark.
  struct TRetour {
    TNetBase* B;
    bool Remettre;
    ~TRetour() {
      if (Remettre) B->FOptions &= ~OptionNetBaseEcritureEnCours;
    }
  } retour{this, !ADestination && !(avant & OptionNetBaseEcritureEnCours)};
  try {
    if (!FFichier) throw EExceptionEcritureFichier(CreerErreur(entete));
    if (AProgression) {
      AProgression->SetValeur(0);
      AProgression->SetValeurMax(uint32_t(NombreNetTables() + 1));
    }
    TRef<IErreur> erreur;
    FFichier->Ecrire(ADestination, AProgression, erreur);
    RassemblerErreurBase(erreur, erreurs, entete);
    if (AProgression) AProgression->Incrementer(1);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    RassemblerErreurBase(ErreurDeException(e), erreurs, entete);
    AErreur = erreurs;
    // Failures come back both in AErreur and as a write exception.
    throw EExceptionEcritureFichier(TRef<IResultat>(erreurs));
  }
  // The base is no longer older than the program only once its file holds the current layout.
  if (!ADestination) FOptions &= ~OptionNetBaseVersionAnterieure;
  // Ends the work session after each write unless told to keep it.
  if (!(FOptions & OptionNetBaseGarderSession)) TerminerSessionDeTravail();
  // The write observer hears only of writes to the base's own file, and only while journaling.
  if (!ADestination && FJournal && FObservateurEcriture) FObservateurEcriture->BaseEcrite(this);
  AErreur = erreurs;
}

// ---------------------------------------------------------------------------------------------
// Emptying and closing

void TNetBase::ViderDonnees() {
  if (FBaseXi) {
    FBaseXi->Vider();
    FBaseXi->ApresVidage();
  }
  // The instantiator's data is not emptied while reading without default articles.
  if (FInstanciateur && !LectureSansArticlesParDefaut()) FInstanciateur->ViderDonnees(this);
}

void TNetBase::LibererDonnees() {
  if (FInstanciateur) {
    // The instantiator's hooks run before the base stops counting as loaded.
    FInstanciateur->CrochetPersonnalisation(this);
    FInstanciateur->NetBaseFermee(this);
  }
  FOptions &= ~OptionNetBaseChargee;
  Signaler(evt_ChargementBaseChange);
  FNomFichier.clear();
  DetacherProxies();
  // Both proxy lists are emptied after the tables have let go of them.
  if (FProxiesLocaux) FProxiesLocaux->Vider();
  if (FProxiesDistants) FProxiesDistants->Vider();
}

void TNetBase::Fermer() {
  // Observers are told before and after, with the data freed and the tables emptied in between.
  NotifierOuvertureFermeture(cNotifAvantFermeture);
  LibererDonnees();
  if (FBaseXi) FBaseXi->Vider();
  NotifierOuvertureFermeture(cNotifApresFermeture);
}

void TNetBase::FermerBase(bool ASauverParametres, uint8_t ACle1, IProgression* AProgression, uint32_t ACle2) {
  if (ASauverParametres && GererParametresUtilisateur(false)) {
    try {
      EnregistrerParametresUtilisateur(ACle1, ACle2, AProgression);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception&) {
      // The parameters of one user never stop a base from closing.
    }
  }
  Fermer();
}

bool TNetBase::SupprimerBase() {
  // Without a file there is nothing to delete, which counts as success.
  if (!FFichier) return true;
  const bool supprime = FFichier->Supprimer();
  if (supprime) {
    // The users' files go only after the base file; subfolders stay, as only files are listed.
    const QDir dossier(DossierBase() + QStringLiteral("/UTILISATEURS"));
    for (const QString& nom : dossier.entryList(QDir::Files | QDir::Hidden | QDir::System))
      QFile::remove(dossier.filePath(nom));
  }
  return supprime;
}

void TNetBase::SauverCourants() {
  if (!FBaseXi) return;
  // Each table with a current-position manager saves it; RestaurerCourants gives them back the
  // same way.
  for (int32_t i = 0; i < FBaseXi->NombreTables(); ++i) 
    if (TGestionCourant_* courant = FBaseXi->GetTableFromIndex(i)->GestionCourant()) courant->Sauver();
}

void TNetBase::RestaurerCourants() {
  if (!FBaseXi) return;
  for (int32_t i = 0; i < FBaseXi->NombreTables(); ++i) 
    if (TGestionCourant_* courant = FBaseXi->GetTableFromIndex(i)->GestionCourant()) courant->Restaurer();
}

// ---------------------------------------------------------------------------------------------
// User parameters

void TNetBase::ChargerParametresUtilisateur(uint8_t ACle1, uint32_t ACle2, IProgression* AProgression) {
  if (AProgression) AProgression->SetTexte(LireChaine(SChargementParametresUtilisateur));
  const QString nom = NomFichierParametresUtilisateur(ACle1, ACle2);
  TRef<IErreur> erreur;
  // A missing or non-regular file gives the defaults instead.
  if (QFileInfo(nom).isFile()) {
    try {
      TFichierReseau* fichier =
          TFichierReseau::OuvrirFichierReseau(nom, GOF_LectureSeule, &ClasseTBinaryFormatter, false, false, true);
      struct TLiberation {
        TFichierReseau* F;
        // The file is freed even when reading it raises.
        ~TLiberation() { F->Liberer(); }
      } liberation{fichier};
      LireParametresUtilisateur(fichier, nullptr, erreur);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception&) {
      // A damaged parameters file leaves the parameters as they are.
    }
  } else {
    ParametresUtilisateurParDefaut(erreur);
  }
  // The event is sent whether the file was read, damaged or absent.
  Signaler(evt_FinLectureParametresUtilisateurs);
  erreur = nullptr;
  ApresParametresUtilisateur(erreur);
}

void TNetBase::EnregistrerParametresUtilisateur(uint8_t ACle1, uint32_t ACle2, IProgression* AProgression) {
  EnregistrerParametresUtilisateurDans(*this, NomFichierParametresUtilisateur(ACle1, ACle2), AProgression);
}

// ---------------------------------------------------------------------------------------------
// Batches and switches

bool TNetBase::DebutLot() {
  // A batch already open is not nested: false is answered and the batch goes on.
  if (FLot) return false;
  FLot = true;
  if (FNotificateurLot) FNotificateurLot->DebutGroupe();
  return true;
}

void TNetBase::FinLot() {
  // Ends the batch whatever DebutLot answered; the file is flushed only when commands were
  // written.
  FLot = false;
  if (FNotificateurLot) FNotificateurLot->FinGroupe();
  if (!FFichier || !FFichier->GetCommandesEcrites()) return;
  try {
    FFichier->FlushFichier();
  } catch (const EExceptionEcritureFichierPhysique&) {
    // A physical write failure is logged, the base closed and the storage asked to stop before the
    // exception requiring a server stop is raised.
    if (const TRef<IJournauxEvenements> journaux = GetJournauxEvenements())
      journaux->AjouterEvenement(CategorieJournal::Base(), LireChaine(SNetBaseAnomalie),
                                 LireChaine(SNetBaseFlushEnErreur), LireChaine(SNetBaseFermetureSurErreurEcriture), 1);
    Fermer();
    DemanderArretStockage(LireChaine(SNetBaseErreurFlush));
    throw EExceptionArretServeurNecessaire(TRef<IResultat>(CreerErreur(LireChaine(SNetBaseErreurFlush))));
  }
}

void TNetBase::SetJournal(bool AValeur) {
  FJournal = AValeur;
  // Turning the journal on tells the write observer at once.
  if (AValeur && FObservateurEcriture) FObservateurEcriture->BaseEcrite(this);
}
