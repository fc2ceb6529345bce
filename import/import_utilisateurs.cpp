/*
 * Imports users into the user base and holds the screens that set up such an import.
 * DeclarerChamps builds the field tree; InitialiserImport keeps a copy of the base, sets up the
 * report, the journal and the witness; PreparerTuple keeps the source, and ValiderTuple sends each
 * record through ValiderEnregistrement inside a transaction batch. That path checks the values,
 * finds or creates the user (TrouverOuCreerUtilisateur), then changes its fields one service call
 * at a time (MettreAJourUtilisateur). Pending and committed counts flow through the batch
 * callbacks into FTemoin, and FinaliserImport commits the last batch, ends the witness and resumes
 * the compactions that the first real record suspended.
 */
#include "import_utilisateurs.h"

#include "chaines_utilitaires.h"
#include "enregistrements_utilisateurs.h"
#include "exceptions.h"
#include "format.h"
#include "gestionnaire_utilisateurs.h"
#include "identites_textes.h"
#include "login_chiffre.h"
#include "net_base_utilisateurs.h"
#include "proprietes.h"
#include "services_utilisateurs.h"
#include "tables_utilisateurs.h"
#include "traitements_utilisateurs.h"
#include "temoin_import.h"
#include "transaction_base.h"
#include "journal_evenements.h"

#include <exception>

namespace {

// A field counts as given only when it exists and its value is not empty: a null field and an
// empty cell are treated alike, so every check below can take optional fields as they are.
bool ChampImportDonne(const TChampImportString* AChamp) { return AChamp && !AChamp->Val().isEmpty(); }

}  // namespace

// --- TImportUtilisateurs ------------------------------------------------------------------------

void TImportUtilisateurs::DeclarerChamps() {
  // The raw pointers are taken before the unique_ptrs are moved into the tree; the tree then owns
  // the fields, and the members stay valid for as long as this import keeps its field list.
  auto idCAS = std::make_unique<TChampImportString>(QStringLiteral("CAS"), false);
  auto login = std::make_unique<TChampImportString>(QStringLiteral("Login"), true);
  auto nom = std::make_unique<TChampImportString>(QStringLiteral("Nom"), true);
  FIdCAS = idCAS.get();
  FLogin = login.get();
  FNom = nom.get();
  TListeChampsImportExport idEtNom;
  idEtNom.push_back(std::move(login));
  idEtNom.push_back(std::move(nom));
  TListeChampsImportExport casOuNom;
  casOuNom.push_back(std::move(idCAS));
  // CASouNOM is the only top-level group: it holds CAS beside IDetNOM, which groups Login and Nom,
  // so a record is keyed either by CAS or by the login and name together.
  casOuNom.push_back(std::make_unique<TChampImportExport>(QStringLiteral("IDetNOM"), false, std::move(idEtNom)));
  AjouterChamp(std::make_unique<TChampImportExport>(QStringLiteral("CASouNOM"), true, std::move(casOuNom)));

  // Both helpers add one top-level field flagged false and store its pointer in the member passed
  // by reference, so each of the calls below fills one member.
  const auto texte = [this](const char* ANom, TChampImportString*& AChamp) {
    auto champ = std::make_unique<TChampImportString>(QString::fromLatin1(ANom), false);
    AChamp = champ.get();
    AjouterChamp(std::move(champ));
  };
  const auto telephone = [this](const char* ANom, TChampImportTelephone*& AChamp) {
    auto champ = std::make_unique<TChampImportTelephone>(QString::fromLatin1(ANom), false);
    AChamp = champ.get();
    AjouterChamp(std::move(champ));
  };
  // The order of these calls sets the top-level positions after CASouNOM, which is at position 0.
  texte("IDLDAP", FIdentLDAP);
  texte("Civ", FCiv);
  texte("Prenom", FPreNom);
  texte("NewCAS", FNewCAS);
  texte("Pwd", FPwd);
  texte("Mail", FEmail);
  telephone("Fixe", FFixe);
  telephone("Port", FPort);
}

void TImportUtilisateurs::InitialiserImport(TCorrespondanceImport& ACorresp) {
  // A real run first keeps the base as it stands (every committed change in it): the way back to
  // the base before the import. Without it nothing is imported.
  if (!FEnSimulation) {
    // When the copy fails, erreur carries its text out of InitialiserImport before the report, the
    // counters or the witness are set.
    QString erreur;
    if (!GarderCopieBaseAvantOperation(TypeOperationMassive::Import, erreur)) throw Exception(erreur);
  }
  TImportAvecRapport::InitialiserImport(ACorresp);
  // Two report entities: users, with their creation and modification texts, and CAS identifiers,
  // whose texts describe errors, so a CAS conflict is counted apart from the user it concerns.
  InitialiserTexteRapport({
      {EntiteRapportUtilisateurs, &SupImportUtilisateurs_RS_ImportCreationUnUtilisateur,
       &SupImportUtilisateurs_RS_ImportCreationPlusieursUtilisateurs, &SupImportUtilisateurs_RS_ImportModificationUnUtilisateur,
       &SupImportUtilisateurs_RS_ImportModificationPlusieursUtilisateurs},
      {EntiteRapportIdCAS, &SupImportUtilisateurs_RS_ErreurCreationUnUtilisateur,
       &SupImportUtilisateurs_RS_ErreurCreationPlusieursUtilisateurs, &SupImportUtilisateurs_RS_ErreurModificationUnUtilisateur,
       &SupImportUtilisateurs_RS_ErreurModificationPlusieursUtilisateurs},
  });
  // FAcceptesLot counts records accepted into the batch not yet committed, FAcceptesValides those
  // whose batch is committed; the batch callbacks add to these, so they must start at zero for
  // each run.
  FAcceptesLot = 0;
  FDesignationLot.clear();
  FAcceptesValides = 0;
  FDesignationValidee.clear();
  FSource = nullptr;
  // A simulation writes no journal event and starts no witness.
  if (FEnSimulation) return;
  // With no source name the journal uses the resource text SupImportUtilisateurs_RS_SourceSansNom
  // instead of an empty name.
  const QString source = NomSource().isEmpty() ? LireChaine(SupImportUtilisateurs_RS_SourceSansNom) : NomSource();
  if (const TRef<IJournauxEvenements> journaux = GetJournauxEvenements())
    journaux->AjouterEvenement(QStringLiteral("Import"), LireChaine(PrioriteInfo),
                               Format(LireChaine(SupImportUtilisateurs_RS_ImportCommence), source), QString(), 0);
  const TRef<IGestionNetBaseUtilisateurs> gestion = GetGestionNetBaseUtilisateurs();
  QString raison;
  // The witness is started only when the base has a file name; when it cannot start, the reason is
  // logged as a warning and the import goes on without it.
  if (gestion && !gestion->GetNomFichier().isEmpty() && !FTemoin.Commencer(gestion->GetNomFichier(), source, &raison)) {
    const QString texte = Format(LireChaine(SupImportUtilisateurs_RS_SansTemoin_SS), source, raison);
    if (const TRef<IJournauxEvenements> journaux = GetJournauxEvenements())
      journaux->AjouterEvenement(QStringLiteral("Import"), LireChaine(PrioriteWarning), texte, QString(), 0);
    else
      qWarning("%s", qUtf8Printable(texte));
  }
}

// Throws rather than answering null, so each caller can use the base directly.
TBaseXiUtilisateurs* TImportUtilisateurs::Base() const {
  const TRef<IGestionNetBaseUtilisateurs> gestion = GetGestionNetBaseUtilisateurs();
  TBaseXiUtilisateurs* base = gestion ? gestion->GetBaseXi() : nullptr;
  if (!base) throw Exception(TexteTraitementSansBase);
  return base;
}

// Follows the same chain as Base, throwing the same text when any link is missing.
TListeProxiesServicesInvocables* TImportUtilisateurs::Services() const {
  const TRef<IGestionNetBaseUtilisateurs> gestion = GetGestionNetBaseUtilisateurs();
  TNetBaseUtilisateurs* netBase = gestion ? gestion->GetNetBase() : nullptr;
  TListeProxiesServicesInvocables* liste = netBase ? netBase->GetListeProxiesLocale() : nullptr;
  if (!liste) throw Exception(TexteTraitementSansBase);
  return liste;
}

// Each service call gets a new transaction on the base, handed to ValiderOuAnnuler with the call;
// the steps of MettreAJourUtilisateur are therefore separate calls, which the CAS identifier
// change relies on.
template <class F>
void TImportUtilisateurs::Appeler(F&& AAppel) {
  TRef<ITransactionBase> transaction;
  Base()->CreerTransaction(false, transaction);
  ValiderOuAnnuler(*transaction, [&] { AAppel(*GetServiceUtilisateur(Services())); });
}

void TImportUtilisateurs::PreparerTuple(int32_t ANumeroTuple, TSourceImport& ASource, TCorrespondanceImport& ACorresp) {
  // The base step runs first; FSource is kept so that ValiderTuple can ask the source how to name
  // the record just read.
  TImportAvecRapport::PreparerTuple(ANumeroTuple, ASource, ACorresp);
  FSource = &ASource;
  // FLot is null until the first real record of a run, so nothing is asked of a batch before one
  // exists.
  if (FLot) FLot->ValiderSiEchu();
}

// Each member is taken and cleared before the batch is committed, so a commit that throws still
// leaves no batch, no source and no suspended base behind for the next run.
void TImportUtilisateurs::FinaliserImport() {
  // The report's end raising does not keep the batch from the disk.
  std::exception_ptr erreurRapport;
  try {
    TImportAvecRapport::FinaliserImport();
  } catch (...) {
    erreurRapport = std::current_exception();
  }
  TNetBaseUtilisateurs* const base = FBaseSuspendue;
  FBaseSuspendue = nullptr;
  std::unique_ptr<TLotTransactions> lot = std::move(FLot);
  FSource = nullptr;
  // TFin's destructor runs on every way out of this method, including a throwing commit and the
  // rethrow, so the witness ends and compactions resume in each case.
  struct TFin {
    TImportUtilisateurs* I;
    TNetBaseUtilisateurs* B;
    ~TFin() {
      // The run is over, however it ended: nothing to tell the next start.
      I->FTemoin.Terminer();
      if (B) B->ReprendreCompactions();
    }
  } fin{this, base};
  // The commit runs before fin is destroyed, so the batch callbacks report the last records to the
  // witness before Terminer.
  if (lot) lot->Valider();
  // The report's error is raised only once the batch has been committed.
  if (erreurRapport) std::rethrow_exception(erreurRapport);
}

bool TImportUtilisateurs::ValiderTuple(int32_t /*ANumeroLigne*/, TCorrespondanceImport& ACorresp,
                                       const TypeHandlerImportExport& /*AHandlerErreur*/) {
  // A simulation accepts the record without touching the base: no batch, no lookup, no user
  // created.
  if (FEnSimulation) return true;
  // Compactions are suspended once per run, at its first real record, and FinaliserImport resumes
  // them on the same base pointer.
  if (!FBaseSuspendue) {
    const TRef<IGestionNetBaseUtilisateurs> gestion = GetGestionNetBaseUtilisateurs();
    if (TNetBaseUtilisateurs* netBase = gestion ? gestion->GetNetBase() : nullptr) {
      FBaseSuspendue = netBase;
      netBase->SuspendreCompactions();
    }
  }
  if (!FLot) {
    FLot = std::make_unique<TLotTransactions>(Base(), MaxEnregistrementsLot, FDureeMaxLot);
    // Whoever commits the batch (this run, or a peer's call between two records), the witness
    // says first which lines are being committed, then which ones are on the disk.
    FLot->AvantValidation = [this] {
      // Given 40 records already committed and 10 pending, the witness hears (40, last committed
      // name, 50, name of the last pending record) before the commit.
      FTemoin.Avancer(FAcceptesValides, FDesignationValidee, FAcceptesValides + FAcceptesLot, FDesignationLot);
    };
    FLot->ApresValidation = [this] {
      // After that commit the counts become 50 and 0, and the pending name becomes the committed
      // one only when one was set.
      FAcceptesValides += std::exchange(FAcceptesLot, 0);
      if (!FDesignationLot.isEmpty()) FDesignationValidee = std::exchange(FDesignationLot, QString());
      FTemoin.Avancer(FAcceptesValides, FDesignationValidee, 0, QString());
    };
  }
  // What the record did is kept in its batch, a refused call having rolled back alone (a failure
  // of the commit itself goes to the run, as any failure of the base).
  const bool resultat = FLot->Element([&] { return ValiderEnregistrement(ACorresp); });
  // Only accepted records count toward the batch.
  if (resultat) ++FAcceptesLot;
  const QString designation = FSource ? FSource->DesignationEntreeLue() : QString();
  // The name is taken for every record read, accepted or not, so the witness names the last record
  // of the batch; a source with no name of its own gives the resource text formatted with
  // FNbTuplesLus, such as 12.
  FDesignationLot = designation.isEmpty() ? Format(LireChaine(ImportAvecRapport_RS_Enregistrement), FNbTuplesLus) : designation;
  return resultat;
}

bool TImportUtilisateurs::ValiderEnregistrement(TCorrespondanceImport& ACorresp) {
  // A record is keyed by name only when both Nom and Login are mapped and given; CAS alone is
  // enough otherwise.
  const bool parNom = ACorresp.ConcerneChamp(FNom) && ChampImportDonne(FNom) && ACorresp.ConcerneChamp(FLogin) &&
                      ChampImportDonne(FLogin);
  const bool parCAS = ACorresp.ConcerneChamp(FIdCAS) && ChampImportDonne(FIdCAS);
  if (!parNom && !parCAS) {
    NoterLigneEnErreur(LireChaine(SupImportUtilisateurs_RS_LigneSansCle));
    return false;
  }
  // A value the users screen would not take is refused whole, before anything is written.
  const QString refus = RaisonValeursRefusees();
  if (!refus.isEmpty()) {
    NoterLigneEnErreur(refus);
    return false;
  }
  // These flags are filled by the two steps below and decide what the report counts.
  bool cree = false;
  bool modifie = false;
  bool erreurCAS = false;
  FRaisonIgnoree.clear();
  FChampsModifies.clear();
  // The user modified and what changed, for the report.
  uint32_t numero = 0;
  // Counts one modified user, then reads it back to name it; when the read fails, only the count
  // is reported.
  const auto noterModification = [&] {
    AjouterModificationEntite(EntiteRapportUtilisateurs, true, 1);
    TypeUtilisateur u;
    if (!Base()->GetTableUtilisateur()->EssayerLire(numero, u)) return;
    const QString nom = (u.Nom + u' ' + u.Prenom).trimmed();
    NoterLigneModifiee(EntiteRapportUtilisateurs, Format(LireChaine(SupImportUtilisateurs_RS_DetailModification), nom,
                                                         u.LoginUtilisateur.GetValeur(), FChampsModifies.join(QStringLiteral(", "))));
  };
  try {
    // A result of 0 means no user was found or created; FRaisonIgnoree and FRaisonRefus say why.
    numero = TrouverOuCreerUtilisateur(FNom->Val(), FLogin->Val(), cree);
    // An ignored reason wins over a refusal, and with neither the record is reported as not found.
    if (numero == 0) {
      if (!FRaisonIgnoree.isEmpty()) NoterLigneIgnoree(FRaisonIgnoree);
      else if (!FRaisonRefus.isEmpty()) NoterLigneEnErreur(FRaisonRefus);
      else NoterLigneEnErreur(LireChaine(SupImportUtilisateurs_RS_LigneIntrouvable));
      return false;
    }
    if (cree) AjouterCreationEntite(EntiteRapportUtilisateurs, true, 1);
    const bool resultat = MettreAJourUtilisateur(numero, modifie, erreurCAS);
    // A created user is reported as a creation only, even though its fields were then set.
    if (resultat && !cree && modifie) noterModification();
    // A CAS conflict does not refuse the record: it is counted against the CAS entity, on the
    // creation side for a new user and on the modification side otherwise.
    if (resultat && erreurCAS) {
      if (cree) AjouterCreationEntite(EntiteRapportIdCAS, false, 1);
      else AjouterModificationEntite(EntiteRapportIdCAS, false, 1);
    }
    return resultat;
  } catch (const std::exception& e) {
    // A refused call ends this record; what was done before it stays done and is reported.
    if (!cree && modifie && numero != 0) noterModification();
    // The base exception's own message is preferred; any other exception gives its what() text.
    const auto* exception = dynamic_cast<const Exception*>(&e);
    NoterLigneEnErreur(Format(LireChaine(SupImportUtilisateurs_RS_LigneRefuseeBase),
                              exception ? exception->Message() : QString::fromLocal8Bit(e.what())));
    return false;
  }
}

QString TImportUtilisateurs::RaisonTupleIncomplet() const { return LireChaine(SupImportUtilisateurs_RS_LigneSansCle); }

// Rules are checked in the table's order and the first one broken gives the reason; lengths are
// counted in QString units.
QString TImportUtilisateurs::RaisonValeursRefusees() const {
  struct Regle {
    const TChampImportString* Champ;
    const TypeChaineRessource* Libelle;
    int Longueur;
    bool SansControle;
  };
  // Only login, name and first name are checked for control characters.
  const Regle regles[] = {
      {FLogin, &SupImportUtilisateurs_RS_LibLogin, LongueurMaxLogin, true},
      {FNom, &SupImportUtilisateurs_RS_LibNomUser, LongueurMaxNom, true},
      {FPreNom, &SupImportUtilisateurs_RS_LibPrenomUser, LongueurMaxPrenom, true},
      {FCiv, &SupImportUtilisateurs_RS_LibCivUser, LongueurMaxCivilite, false},
      {FIdCAS, &SupImportUtilisateurs_RS_LibIDCas, LongueurMaxIdentifiantCAS, false},
      {FNewCAS, &SupImportUtilisateurs_RS_LibNewCas, LongueurMaxIdentifiantCAS, false},
      {FIdentLDAP, &SupImportUtilisateurs_RS_LibIdLDAP, LongueurMaxIdentifiantLDAP, false},
      {FPwd, &SupImportUtilisateurs_RS_LibPwd, LongueurMaxMotDePasse, false},
      {FEmail, &SupImportUtilisateurs_RS_LibMail, LongueurMaxEmail, false},
      {FFixe, &SupImportUtilisateurs_RS_LibTel, LongueurMaxTelephone, false},
      {FPort, &SupImportUtilisateurs_RS_LibMobile, LongueurMaxTelephone, false},
  };
  for (const Regle& r : regles) {
    if (!ChampImportDonne(r.Champ)) continue;
    const QString& valeur = r.Champ->Val();
    if (valeur.size() > r.Longueur)
      return Format(LireChaine(SupImportUtilisateurs_RS_ValeurTropLongue), LireChaine(*r.Libelle), int32_t(valeur.size()),
                    int32_t(r.Longueur));
    if (r.SansControle && ContientCaractereControle(valeur))
      return Format(LireChaine(SupImportUtilisateurs_RS_CaractereControle), LireChaine(*r.Libelle));
  }
  // A login holding a character that shows nothing, a blank of another kind, or letters no one
  // language writes together (a fullwidth or mathematical letter) would pass for another one:
  // refused, unless a user already has that very login, character for character (the line then
  // designates him). The login key ignores such differences: without this, the line would designate
  // the user whose login it only looks like.
  if (ChampImportDonne(FLogin)) {
    // The login is passed through TypeLoginCrypte and read back, so the check and the lookup see
    // the same form the base would store.
    TypeLoginCrypte login;
    login.SetValeur(FLogin->Val());
    const QString clair = login.GetValeur();
    if (!RaisonCaracteresLoginRefuses(clair).isEmpty()) {
      // RechercherParLogin finds a user by the login key, which ignores such differences; the line
      // is refused unless that user's stored login equals clair exactly.
      TXiUtilisateur* table = Base()->GetTableUtilisateur();
      // Said as the rule says it: the look of another user's login first, naming it.
      if (table->GetLoginParNumero(table->RechercherParLogin(login)).GetValeur() != clair)
        return RaisonLoginRefuse(*table, clair, 0);
    }
  }
  return QString();
}

// The search runs in order: CAS identifier, then name with first name, then login; each step runs
// only when the one before found nobody.
uint32_t TImportUtilisateurs::TrouverOuCreerUtilisateur(const QString& ANom, const QString& ALogin, bool& ACree) {
  ACree = false;
  FRaisonIgnoree.clear();
  FRaisonRefus.clear();
  FTrouveParLogin = false;
  TXiUtilisateur* table = Base()->GetTableUtilisateur();
  TypeUtilisateur k;
  uint32_t n = 0;
  const bool prenomDonne = ChampImportDonne(FPreNom);
  // A CAS hit is dropped when the line gives a name, or a first name, that differs from that
  // user's, and the search goes on by name.
  if (ChampImportDonne(FIdCAS) && table->IndexIdentifiantCAS) {
    k.IdentifiantCAS = FIdCAS->Val();
    n = table->IndexIdentifiantCAS->RechercherEtLire(k, 1);
    if (n != 0 && !ANom.isEmpty()) {
      const bool memeNom = MemeIdentiteNom(k.Nom, ANom);
      const bool memePrenom = !prenomDonne || MemeIdentiteNom(k.Prenom, FPreNom->Val());
      if (!memeNom || !memePrenom) n = 0;
    }
  }
  bool nomAmbigu = false;
  bool parNom = false;
  if (n == 0 && !ANom.isEmpty()) {
    // The same person whatever the case, the accents and the blanks around the names: the users
    // of that name, and of that first name when the line gives one.
    const std::vector<uint32_t> memes =
        prenomDonne ? table->RechercherParIdentiteNomPrenom(ANom, FPreNom->Val()) : table->RechercherParIdentiteNom(ANom);
    // Exactly one match designates the user; two or more leave n at 0 and mark the name as
    // ambiguous, which is reported only if the login finds nobody either.
    if (memes.size() == 1) n = memes.front();
    nomAmbigu = memes.size() > 1;
    parNom = n != 0;
  }
  if (n == 0 && !ALogin.isEmpty()) {
    n = table->RechercherParLogin(QStringView(ALogin));
    FTrouveParLogin = n != 0;
  }
  // The super user and the guest are never changed: their lines are ignored.
  if (n != 0 && (n == table->NumeroSuperUtilisateur() || n == table->NumeroInvite())) {
    FRaisonIgnoree = LireChaine(SupImportUtilisateurs_RS_LigneUtilisateurProtege);
    return 0;
  }
  if (FTrouveParLogin) {
    // The login designates a user; a name (or first name) given must be that user's, or the
    // record speaks of another person given the same login.
    TypeUtilisateur designe;
    table->Lire(n, designe);
    const QString prenom = prenomDonne ? FPreNom->Val() : QString();
    const bool autreNom = !ANom.isEmpty() && !MemeIdentiteNom(designe.Nom, ANom);
    const bool autrePrenom = prenomDonne && !MemeIdentiteNom(designe.Prenom, prenom);
    if (autreNom || autrePrenom) {
      // With no name on the line and first name "Anne", the line is named by the designated user's
      // name followed by " Anne".
      const QString nomLigne = (ANom.isEmpty() ? designe.Nom + u' ' + prenom : ANom + u' ' + prenom).trimmed();
      FRaisonRefus = Format(LireChaine(SupImportUtilisateurs_RS_LigneLoginAutrePersonne), designe.LoginUtilisateur.GetValeur(),
                            (designe.Nom + u' ' + designe.Prenom).trimmed(), nomLigne);
      return 0;
    }
  }
  if (parNom && !ALogin.isEmpty()) {
    // The name designates a user; a login given must be that user's, or the record speaks of
    // another person of the same name.
    TypeUtilisateur designe;
    table->Lire(n, designe);
    TypeLoginCrypte donne;
    donne.SetValeur(ALogin);
    if (!designe.LoginUtilisateur.MemeValeurQue(donne)) {
      // A login that only looks like another says so: two logins shown alike would say nothing.
      FRaisonRefus = RaisonLoginRefuse(*table, donne.GetValeur(), 0);
      if (FRaisonRefus.isEmpty())
        FRaisonRefus = Format(LireChaine(SupImportUtilisateurs_RS_LigneHomonyme), designe.LoginUtilisateur.GetValeur(),
                              donne.GetValeur());
      return 0;
    }
  }
  // Reached only when the name matched several users and the login found none.
  if (n == 0 && nomAmbigu) {
    FRaisonIgnoree = Format(LireChaine(SupImportUtilisateurs_RS_LigneNomAmbigu), ANom);
    return 0;
  }
  // A user is created only when the line gives both a name and a login; a CAS identifier alone
  // never creates one.
  if (n == 0 && !ANom.isEmpty() && !ALogin.isEmpty()) {
    TypeLoginCrypte login;
    login.SetValeur(FLogin->Val());
    // A login that would pass for another user's is not given (the reason names that login).
    FRaisonRefus = RaisonLoginRefuse(*table, login.GetValeur(), 0);
    if (!FRaisonRefus.isEmpty()) return 0;
    const QString prenom = FPreNom->Val();
    // Creer writes the new number into n, which stays 0 when nothing was created.
    Appeler([&](IServiceUtilisateur& AService) { AService.Creer(QString(), ANom, prenom, login, GU_Standard, n); });
    ACree = n != 0;
    // A created user starts as no potential administrator.
    if (ACree) ModifierAdminPotentielUtilisateur(n, false);
  }
  return n;
}

// Fields are changed one service call at a time, so a failure keeps the changes made before it;
// only the CAS step catches its own failures.
bool TImportUtilisateurs::MettreAJourUtilisateur(uint32_t ANumero, bool& AModifie, bool& AErreurCAS) {
  AModifie = false;
  AErreurCAS = false;
  TXiUtilisateur* table = Base()->GetTableUtilisateur();
  TypeUtilisateur u;
  table->Lire(ANumero, u);
  FChampsModifies.clear();
  // A field is named once its call has succeeded.
  const auto changement = [&](const TypeChaineRessource& ALibelle) {
    AModifie = true;
    FChampsModifies << LireChaine(ALibelle);
  };
  // A field is skipped when it is not given or already holds that value; the method pointer picks
  // which service call changes it.
  const auto modifier = [&](const TChampImportString* AChamp, const TypeChaineRessource& ALibelle, const QString& AActuel,
                            void (IServiceUtilisateur::*AMethode)(uint32_t, const QString&)) {
    if (!ChampImportDonne(AChamp) || AChamp->Val() == AActuel) return;
    const QString valeur = AChamp->Val();
    Appeler([&](IServiceUtilisateur& AService) { (AService.*AMethode)(ANumero, valeur); });
    changement(ALibelle);
  };
  modifier(FCiv, SupImportUtilisateurs_RS_LibCivUser, u.Civilite, &IServiceUtilisateur::ModifierCivilite);
  // A user found by the login alone keeps the first name it has (the record's is the same but
  // for its case).
  // A first name that only changes its case, its accents or its blanks is the one stored.
  if (!FTrouveParLogin && !(ChampImportDonne(FPreNom) && MemeIdentiteNom(FPreNom->Val(), u.Prenom)))
    modifier(FPreNom, SupImportUtilisateurs_RS_LibPrenomUser, u.Prenom, &IServiceUtilisateur::ModifierPrenom);

  // CAS identifiers: a conflict (or any failure) is counted, the rest of the record goes on.
  const auto detenuParAutre = [&](const QString& AIdentifiant) {
    TypeUtilisateur cle;
    cle.IdentifiantCAS = AIdentifiant;
    return table->IndexIdentifiantCAS && table->IndexIdentifiantCAS->Rechercher(&cle, 1) != 0;
  };
  try {
    // NewCAS replaces the identifier; CAS only fills one that is empty.
    if (ChampImportDonne(FNewCAS) && FNewCAS->Val() != u.IdentifiantCAS) {
      const QString nouveau = FNewCAS->Val();
      if (detenuParAutre(nouveau)) {
        AErreurCAS = true;
      } else {
        const QString ancien = u.IdentifiantCAS;
        // The old identifier is cleared before the new one is set; when setting fails, the old one
        // is put back if possible, a failure of that restore is dropped, and the first error goes
        // to the outer catch.
        if (!ancien.isEmpty())
          Appeler([&](IServiceUtilisateur& AService) { AService.ModifierIdentifiantCAS(ANumero, QString()); });
        try {
          Appeler([&](IServiceUtilisateur& AService) { AService.ModifierIdentifiantCAS(ANumero, nouveau); });
        } catch (const std::exception&) {
          if (!ancien.isEmpty()) {
            try {
              Appeler([&](IServiceUtilisateur& AService) { AService.ModifierIdentifiantCAS(ANumero, ancien); });
            } catch (const std::exception&) {
            }
          }
          throw;
        }
        changement(SupImportUtilisateurs_RS_LibIDCas);
      }
    } else if (ChampImportDonne(FIdCAS) && u.IdentifiantCAS.isEmpty()) {
      const QString valeur = FIdCAS->Val();
      if (detenuParAutre(valeur)) {
        AErreurCAS = true;
      } else {
        Appeler([&](IServiceUtilisateur& AService) { AService.ModifierIdentifiantCAS(ANumero, valeur); });
        changement(SupImportUtilisateurs_RS_LibIDCas);
      }
    }
  } catch (const std::exception&) {
    // Any failure of the CAS step marks the conflict and lets the remaining fields go on.
    AErreurCAS = true;
  }

  modifier(FIdentLDAP, SupImportUtilisateurs_RS_LibIdLDAP, u.IdentifiantLDAP, &IServiceUtilisateur::ModifierIdentifiantLDAP);
  // The password is compared in the form TypeMotDePasseCrypte gives, so an unchanged password
  // makes no call.
  if (ChampImportDonne(FPwd)) {
    // Its length was checked with the record's values: the stored form holds it whole.
    TypeMotDePasseCrypte motDePasse;
    motDePasse.SetValeur(FPwd->Val());
    if (motDePasse.GetValeur() != u.MotDePasse.GetValeur()) {
      Appeler([&](IServiceUtilisateur& AService) { AService.ModifierMotDePasse(ANumero, motDePasse); });
      changement(SupImportUtilisateurs_RS_LibPwd);
    }
  }
  modifier(FEmail, SupImportUtilisateurs_RS_LibMail, u.Email, &IServiceUtilisateur::ModifierEmail);
  modifier(FFixe, SupImportUtilisateurs_RS_LibTel, u.NumTelephoneFixe, &IServiceUtilisateur::ModifierTelephoneFixe);
  modifier(FPort, SupImportUtilisateurs_RS_LibMobile, u.NumTelephonePortable, &IServiceUtilisateur::ModifierTelephonePortable);
  // Always true: failures of calls outside the CAS step propagate to ValiderEnregistrement
  // instead.
  return true;
}

// --- TViewImportBaseUtilisateurs ----------------------------------------------------------------

void TViewImportBaseUtilisateurs::DeclarerTables() {
  // The column names are those of the import's fields, so a saved correspondence maps onto them;
  // the factory goes through Creer so that DeclarerChamps runs.
  DeclarerTable(QStringLiteral("Users"), &SupImportBaseUtilisateurs_RS_LibTableUtilisateurs, QString(),
                {
                    {QStringLiteral("IDLDAP"), &SupImportUtilisateurs_RS_LibIdLDAP, 255},
                    {QStringLiteral("Civ"), &SupImportUtilisateurs_RS_LibCivUser, 255},
                    {QStringLiteral("Nom"), &SupImportUtilisateurs_RS_LibNomUser, 255},
                    {QStringLiteral("Prenom"), &SupImportUtilisateurs_RS_LibPrenomUser, 255},
                    {QStringLiteral("CAS"), &SupImportUtilisateurs_RS_LibIDCas, 80},
                    {QStringLiteral("NewCAS"), &SupImportUtilisateurs_RS_LibNewCas, 80},
                    {QStringLiteral("Login"), &SupImportUtilisateurs_RS_LibLogin, 255},
                    {QStringLiteral("Pwd"), &SupImportUtilisateurs_RS_LibPwd, 255},
                    {QStringLiteral("Mail"), &SupImportUtilisateurs_RS_LibMail, 255},
                    {QStringLiteral("Fixe"), &SupImportUtilisateurs_RS_LibTel, 20},
                    {QStringLiteral("Port"), &SupImportUtilisateurs_RS_LibMobile, 20},
                },
                [] { return TImportExport::Creer<TImportUtilisateurs>(); });
}

void TViewImportBaseUtilisateurs::LireOptions(const TProprietes& AProprietes, TCorrespondanceImport* ACorresp) {
  // Nothing happens when the current position is out of range or has no table.
  if (FPositionCourante < 0 || FPositionCourante >= GetNombreTables() || !Table()) return;
  const TProprietes* sous = AProprietes.Get(GetNomRefTableCourante(), static_cast<const TProprietes*>(nullptr));
  if (!ACorresp) return;
  // With no saved sub-properties for the current table the correspondence is emptied, so no column
  // of another table stays mapped.
  if (sous) Table()->ChargerCorrespondance(*ACorresp, *sous);
  else ACorresp->Vider();
}

void TViewImportBaseUtilisateurs::EcrireOptions(TProprietes& AProprietes, const TCorrespondanceImport* ACorresp) const {
  if (FPositionCourante < 0 || FPositionCourante >= GetNombreTables()) return;
  const QString nom = GetNomRefTableCourante();
  // The table's sub-properties are created even when there is no correspondence to save.
  if (!AProprietes.ProprieteExiste(nom)) AProprietes.Ajouter(nom, TypeValeurProp(TProprietes()));
  if (!ACorresp) return;
  TProprietes* sous = AProprietes.SousProprietes(nom);
  // Emptied first so that columns dropped from the correspondence do not stay in the saved
  // options.
  sous->Vider();
  ACorresp->Sauvegarder(*sous);
}

// --- TOptionsFormatImportOb ---------------------------------------------------------------------

void TOptionsFormatImportOb::LireOptions(const TProprietes& AProps) {
  const int32_t format = AProps.Get(QStringLiteral("FORMATCIBLE"), int32_t(0));
  // A stored value out of range falls back to the default: a format of 5 gives ieFormatString.
  FTypeFormat = format >= 0 && format <= 2 ? TypeFormatImportExport(format) : ieFormatString;
  FDureeEnDecimal = AProps.Get(QStringLiteral("DUREEENDECIMAL"), false);
  const int32_t liste = AProps.Get(QStringLiteral("MODEDEPLOIEMENTLISTE"), int32_t(0));
  // The same range check applies to the list mode and to the creation mode below.
  FOptionListe = liste >= 0 && liste <= 3 ? TypeFormatExportListe(liste) : tfelValeurUnique;
  FSeparateurListe = QChar(char16_t(AProps.Get(QStringLiteral("SEPARATEURLISTE"), int32_t(44))));
  const int32_t mode = AProps.Get(QStringLiteral("MODECREATIONIMPORT"), int32_t(0));
  FModeCreationImport = mode >= 0 && mode <= 2 ? TypeModeCreationImport(mode) : mciAjout;
  FFermerApresAction = AProps.Get(QStringLiteral("FERMERAPRESACTION"), false);
  FDetruireAffectationEtudiant = AProps.Get(QStringLiteral("DETRUIREAFFECTATIONETUDIANT"), false);
}

void TOptionsFormatImportOb::EcrireOptions(TProprietes& AProps) const {
  // The keys are the ones LireOptions reads, so writing then reading keeps every option.
  AProps.Affecter(QStringLiteral("FORMATCIBLE"), TypeValeurProp(int32_t(FTypeFormat)));
  AProps.Affecter(QStringLiteral("DUREEENDECIMAL"), TypeValeurProp(FDureeEnDecimal));
  AProps.Affecter(QStringLiteral("MODEDEPLOIEMENTLISTE"), TypeValeurProp(int32_t(FOptionListe)));
  AProps.Affecter(QStringLiteral("SEPARATEURLISTE"), TypeValeurProp(int32_t(FSeparateurListe.unicode())));
  AProps.Affecter(QStringLiteral("MODECREATIONIMPORT"), TypeValeurProp(int32_t(FModeCreationImport)));
  AProps.Affecter(QStringLiteral("FERMERAPRESACTION"), TypeValeurProp(FFermerApresAction));
  AProps.Affecter(QStringLiteral("DETRUIREAFFECTATIONETUDIANT"), TypeValeurProp(FDetruireAffectationEtudiant));
}

// ---------------------------------------------------------------------------------------------
// TViewImportSimulationUtilisateurs

TViewImportSimulationUtilisateurs::TViewImportSimulationUtilisateurs()
    : TViewImportSimulation(tsiTexteAvecSeparateur, std::make_unique<TOptionsFormatImportOb>()) {}

void TViewImportSimulationUtilisateurs::LireOptions(const TProprietes& AProprietes) {
  TViewImportSimulation::LireOptions(AProprietes);
  // The base options are read before the format options, in the same order EcrireOptions writes
  // them.
  GetOptionsFormatOb()->LireOptions(AProprietes);
}

void TViewImportSimulationUtilisateurs::EcrireOptions(TProprietes& AProprietes) const {
  TViewImportSimulation::EcrireOptions(AProprietes);
  GetOptionsFormatOb()->EcrireOptions(AProprietes);
}
