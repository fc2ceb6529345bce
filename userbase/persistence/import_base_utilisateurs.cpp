/*
 * Carries a user base as a memory stream through binary formatters, maps record numbers of an
 * imported base onto the live one, declares the remote import service and runs the import.
 * RecupererDonnees reads the stream into a temporary base, then TImport walks groups, users and
 * assignments in that order, each record in a nested transaction inside one transaction for the
 * whole call. Groups are matched by name and users by login; each match or creation records a
 * number pair in the TTranslateurCle. The assignment pass needs those pairs, so it must run last.
 * Counts come back through out parameters.
 */
#include "import_base_utilisateurs.h"

#include "autorisation_utilisateur_actif.h"
#include "exceptions.h"
#include "format.h"
#include "formatteur_binaire.h"
#include "gestionnaire_utilisateurs.h"
#include "net_base_utilisateurs.h"
#include "notificateurs_utilisateurs.h"
#include "services_groupes.h"
#include "services_utilisateurs.h"
#include "tables_utilisateurs.h"
#include "transaction_base.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

// --- TFluxSerialisable -----------------------------------------------------------------------------

namespace {

// Factory the class descriptor uses to build an empty stream that is already open.
TObject* ConstruireFlux(bool ALibererAZero) { return new TFluxSerialisable(ALibererAZero); }

// Both a null formatter and one without IBinaryFormatter throw, so callers can dereference the
// result without checking.
TRef<IBinaryFormatter> FormatterBinaire(IFormatter* AFormatter) {
  TRef<IBinaryFormatter> binaire = AFormatter ? Supports<IBinaryFormatter>(AFormatter) : nullptr;
  if (!binaire) throw EInvalidOperation(QStringLiteral("Un flux sérialisable ne passe que par un formateur binaire"));
  return binaire;
}

}  // namespace

const TDescripteurClasse TFluxSerialisable::DescripteurClasse{"TFluxSerialisable", &ClasseTObject, &ConstruireFlux,
                                                              &TFluxSerialisable::DeclarerInstanciateurs,
                                                              &TFluxSerialisable::DeclarerMetaInfoClasse};

// Opened at once for reading and writing, so a formatter can fill or read it with no further call.
TFluxSerialisable::TFluxSerialisable(bool) { open(QIODevice::ReadWrite); }

TFluxSerialisable::TFluxSerialisable(const QByteArray& AOctets) {
  setData(AOctets);
  open(QIODevice::ReadWrite);
}

// IInterface and IFSComplet answer the same pointer; any other IID leaves the output null and
// answers E_NOINTERFACE.
int32_t TFluxSerialisable::QueryInterface(const TGUID& AIID, void** AObjet) {
  *AObjet = nullptr;
  if (AIID == IInterface::IID || AIID == IFSComplet::IID)
    *AObjet = static_cast<IFSComplet*>(this);
  else if (AIID == IAvecMetaInfoClasse::IID)
    *AObjet = static_cast<IAvecMetaInfoClasse*>(this);
  return *AObjet ? S_OK : E_NOINTERFACE;
}

// Writes the whole contents, then the position the stream had, the order Deserialiser reads them
// in. EcrireFlux moves the position, so it is restored before the position is written. Example:
// 100 bytes at position 40 write 100 bytes, then 40.
void TFluxSerialisable::Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation) {
  TRef<IBinaryFormatter> binaire = FormatterBinaire(AFormatter);
  const qint64 position = pos();
  const int32_t ecrit = binaire->EcrireFlux(this);
  seek(position);
  if (ecrit < 0 || AFormatter->WriteInt64(position) < 0)
    throw EWriteError(QStringLiteral("Écriture du flux de la base utilisateurs impossible"));
}

// Any failure, including contents above TailleMaximaleFluxSerialisable, leaves the stream empty
// and open before throwing, so no partial bytes survive.
void TFluxSerialisable::Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation) {
  TRef<IBinaryFormatter> binaire = FormatterBinaire(AFormatter);
  // Close, empty and reopen, so the stream is always left open for reading and writing.
  const auto vider = [this] {
    close();
    setData(QByteArray());
    open(QIODevice::ReadWrite);
  };
  vider();
  int64_t position = 0;
  bool lu = false;
  try {
    // The formatter refuses a block longer than the bytes it holds before copying anything.
    lu = binaire->LireFlux(this) >= 0 && size() <= TailleMaximaleFluxSerialisable &&
         AFormatter->ReadInt64(position) >= 0;
  } catch (...) {
    vider();
    throw;
  }
  if (!lu) {
    vider();
    throw EReadError(QStringLiteral("Lecture du flux de la base utilisateurs impossible"));
  }
  // The position comes from the stream's writer and may lie outside the bytes: 250 over 100 bytes
  // seeks 100, and -5 seeks 0.
  seek(std::clamp<int64_t>(position, 0, size()));
}

// Delegates to the class's own declaration hook.
TRef<IMetaInfoClasse> TFluxSerialisable::GetMetaInfoClasse() { return ClassType()->AppelerDeclarerMetaInfoClasse(); }

// Registers an instanciator extension so the meta info can build instances; a null meta info is
// ignored.
void TFluxSerialisable::DeclarerInstanciateurs(TClasse AClasse, IMetaInfoClasse* AMetaInfo) {
  if (!AMetaInfo) return;
  TRef<IAvecConteneur> instanciateur(Creer<TInstanciateurFluxSerialisable>(AClasse));
  AMetaInfo->AjouterExtension(IInstanciateur::IID, instanciateur.get());
}

TRef<IMetaInfoClasse> TFluxSerialisable::DeclarerMetaInfoClasse(TClasse AClasse) {
  // Under the lock the check and the addition happen together, so the instanciator is added only
  // when the meta info does not yet answer for IInstanciateur.
  TVerrouMetaInfo verrou;
  TRef<IMetaInfoClasse> meta = TSingletonMetaInfo::GetMetaInfoClasse(AClasse);
  if (meta && !Supports<IInstanciateur>(meta)) DeclarerInstanciateurs(AClasse, meta.get());
  return meta;
}

TObject* TInstanciateurFluxSerialisable::Instancier() { return new TFluxSerialisable(false); }

// A function-local static is built once, on the first call.
const TypeInfoType& TypeInfoTFluxSerialisable() {
  static const TypeInfoClasse type("TFluxSerialisable", &TFluxSerialisable::DescripteurClasse);
  return type;
}

// --- TTranslateurCle -------------------------------------------------------------------------------

void TTranslateurCle::Ajouter(const QString& ACleTable, uint32_t ASource, uint32_t ACible) {
  // Tables are keyed by class name; adding an existing source number overwrites its target.
  FTables[ACleTable][ASource] = ACible;
}

// Answers false when the table or the number is unknown, and then leaves ACible untouched.
bool TTranslateurCle::Chercher(const QString& ACleTable, uint32_t ASource, uint32_t& ACible) const {
  const auto table = FTables.find(ACleTable);
  if (table == FTables.end()) return false;
  const auto paire = table->second.find(ASource);
  if (paire == table->second.end()) return false;
  ACible = paire->second;
  return true;
}

bool TTranslateurCle::Traduire(const QString& ACleTable, uint32_t& ANumero) const {
  // Translation in place works because ASource is a copy taken before ACible is written; on
  // failure the number stays as it was.
  return Chercher(ACleTable, ANumero, ANumero);
}

void TTranslateurCle::AjouterPourClasse(const TXi* ATable, uint32_t ASource, uint32_t ACible) {
  // A null table maps to the empty class name, the same key TraduirePourClasse uses.
  Ajouter(ATable ? ATable->NomClasse() : QString(), ASource, ACible);
}

bool TTranslateurCle::TraduirePourClasse(const TXi* ATable, uint32_t& ANumero) const {
  return Traduire(ATable ? ATable->NomClasse() : QString(), ANumero);
}

// --- Declaration -----------------------------------------------------------------------------------

namespace {

// Type info of the method's result interface, the size of a pointer in memory.
const TypeInfoType TypeInfoIResultatImport{.Genre = TTypeKind::tkInterface, .Nom = "IResultat", .Taille = 4,
                                           .TailleMemoire = int32_t(sizeof(void*)), .Guid = IResultat::IID};

}  // namespace

TRef<IResultat> TClientServiceImportBaseUtilisateurs::RecupererDonnees(
    TFluxSerialisable* AFluxBaseUtilisateurs, bool ACreer, bool AMettreAJour, uint32_t& ANbGroupesUtilisateursCrees,
    uint32_t& ANbGroupesUtilisateursModifies, uint32_t& ANbUtilisateursCrees, uint32_t& ANbUtilisateursModifies) {
  // Forwards the call and all its arguments to the service through Appeler.
  return Appeler<&IServiceImportBaseUtilisateurs::RecupererDonnees>(
      AFluxBaseUtilisateurs, ACreer, AMettreAJour, ANbGroupesUtilisateursCrees, ANbGroupesUtilisateursModifies,
      ANbUtilisateursCrees, ANbUtilisateursModifies);
}

const TDeclarationInterface& DeclarationServiceImportBaseUtilisateurs() {
  using I = IServiceImportBaseUtilisateurs;
  // Built once. The parameters follow the method's signature in order: three in values, then four
  // cardinals out.
  static const TDeclarationInterface d = DeclarerInterface<I, TClientServiceImportBaseUtilisateurs>(
      "IServiceImportBaseUtilisateurs",
      {Methode<&I::RecupererDonnees>(
          "RecupererDonnees",
          {Valeur("AFluxBaseUtilisateurs", TypeInfoTFluxSerialisable()), Valeur("ACreer", TypeInfoBoolean),
           Valeur("AMettreAJour", TypeInfoBoolean), Out("ANbGroupesUtilisateursCrees", TypeInfoCardinal),
           Out("ANbGroupesUtilisateursModifies", TypeInfoCardinal), Out("ANbUtilisateursCrees", TypeInfoCardinal),
           Out("ANbUtilisateursModifies", TypeInfoCardinal)},
          &TypeInfoIResultatImport)});
  return d;
}

void TServiceImportBaseUtilisateurs::DeclarerProxies() {
  // Registers the proxy for the service's IID with the user service client types.
  RecenserProxy(IServiceImportBaseUtilisateurs::IID,
                Creer<TProxyAutoServiceInvocable>(DeclarationServiceImportBaseUtilisateurs()),
                TypesClientsServicesUtilisateurs);
}

// --- The import ------------------------------------------------------------------------------------

namespace {

// A length-prefixed binary formatter over a stream, freed with the scope.
struct TFormatterImport {
  // UTF-8 formatter over the stream. The destructor frees it even when the read throws; copying is
  // deleted so Liberer runs once.
  explicit TFormatterImport(TStream* AFlux) : F(Creer<TBinaryFormatterWithSize>(TEncoding::UTF8, true, AFlux, false)) {}
  ~TFormatterImport() { F->Liberer(); }
  TFormatterImport(const TFormatterImport&) = delete;
  TFormatterImport& operator=(const TFormatterImport&) = delete;
  TBinaryFormatterWithSize* F;
};

std::vector<uint8_t> VersOctets(const QByteArray& AOctets) {
  return std::vector<uint8_t>(AOctets.begin(), AOctets.end());
}

// The group's disconnection delay as the group service takes it (a signed number of seconds): a
// larger value refuses the group, whether it is created or updated.
int32_t DelaiImporte(const TypeGroupeUtilisateurs& AGroupe) {
  // Example: 3600 passes as 3600, while 2147483648 throws with that value in the message.
  if (AGroupe.DelaiDeconnexion > uint32_t(std::numeric_limits<int32_t>::max()))
    throw Exception(Format(LireChaine(ImplServiceUTI_Import_RS_DelaiInvalide_D), int64_t(AGroupe.DelaiDeconnexion)));
  return int32_t(AGroupe.DelaiDeconnexion);
}

bool MemesOctets(const TypeMotDePasseCrypte& A, const TypeMotDePasseCrypte& B) {
  // Compares the whole fixed-size buffer byte by byte.
  return std::memcmp(A.FValeurCryptee, B.FValeurCryptee, sizeof(A.FValeurCryptee)) == 0;
}

template <class I>
TRef<I> ServiceDeLaListe(TListeProxiesServicesInvocables* AListe) {
  // A null list or a missing service throws, so TImport's service fields are never null.
  TRef<I> service = AListe ? Supports<I>(AListe->GetService(I::IID)) : nullptr;
  if (!service) throw EInvalidOperation(QStringLiteral("Un service de la base utilisateurs manque à la liste des services"));
  return service;
}

// The work of one import call: the live base, the imported one and the services.
class TImport {
 public:
  // Fetches the three services up front: a missing one throws before any record is touched.
  TImport(TServiceImportBaseUtilisateurs* AService, TBaseXiUtilisateurs* AVive, TBaseXiUtilisateurs* AImportee)
      : FService(AService),
        FVive(AVive),
        FImportee(AImportee),
        FGroupes(ServiceDeLaListe<IServiceGroupeUtilisateurs>(AService->Liste())),
        FUtilisateurs(ServiceDeLaListe<IServiceUtilisateur>(AService->Liste())),
        FAffectations(ServiceDeLaListe<IServiceAffectationUtilisateur>(AService->Liste())) {}

  // One article in a transaction of its own (nested in the import's): all of it or nothing of it.
  // A refusal is journalled and answers false.
  template <class F>
  bool Article(const QString& ATexte, F ATravail) {
    TRef<ITransactionBase> transaction = FService->CreerTransaction(false);
    try {
      ATravail();
    } catch (const std::bad_alloc&) {
      transaction->Annuler();
      throw;
    } catch (const std::exception& e) {
      transaction->Annuler();
      JournaliserAnomalieBase(ATexte, QString::fromUtf8(e.what()));
      return false;
    }
    transaction->Valider();
    return true;
  }

  // An absent group is created when ACreer is set, or when GroupeNecessaire finds an existing
  // login assigned to it. An existing group is paired, then updated, only with AMettreAJour.
  // Without that flag it gets no pair, so its assignments are skipped later. Example: imported
  // group 7 found live as 12 records 7→12.
  void Groupes(bool ACreer, bool AMettreAJour, uint32_t& ACrees, uint32_t& AModifies) {
    TXiGroupeUtilisateurs* importes = FImportee->GetTableGroupeUtilisateurs();
    TXiGroupeUtilisateurs* vivants = FVive->GetTableGroupeUtilisateurs();
    for (const uint32_t numero : importes->GetNumerosArticles()) {
      TypeGroupeUtilisateurs groupe;
      importes->Lire(numero, groupe);
      const QString texte = Format(LireChaine(ImplServiceUTI_Import_RS_GroupeIgnore_S), groupe.Nom);
      const uint32_t vivant = vivants->RechercherParNom(groupe.Nom);
      if (vivant == 0) {
        if (!ACreer && !GroupeNecessaire(numero)) continue;
        uint32_t cree = 0;
        const bool fait = Article(texte, [&] {
          // The delay is checked first, so a value too large refuses the group before anything is
          // created.
          const int32_t delai = DelaiImporte(groupe);
          FGroupes->Creer(groupe.Autorisations, groupe.Nom, VersOctets(groupe.Droits), VersOctets(groupe.DroitsKRV), cree);
          // The rest of the record, announced with the creation (the change orders read the
          // article after the commit).
          TypeGroupeUtilisateurs nouveau;
          // Re-read after creation so only the remaining fields are written over the service's
          // record.
          vivants->Lire(cree, nouveau);
          nouveau.DeconnexionAuto = groupe.DeconnexionAuto;
          nouveau.DelaiDeconnexion = uint32_t(delai);
          nouveau.Synchronise = groupe.Synchronise;
          vivants->Modifier(cree, nouveau);
        });
        if (fait) {
          ++ACrees;
          // The pair exists only for a committed article; a refused group leaves its assignments
          // untranslated, and they are skipped.
          FTranslateur.AjouterPourClasse(vivants, numero, cree);
        }
      } else if (AMettreAJour) {
        FTranslateur.AjouterPourClasse(vivants, numero, vivant);
        // The admin group keeps its pair, so assignments to it still translate, but it is never
        // changed.
        if (vivants->EstGroupeAdmin(vivant)) continue;
        if (Article(texte, [&] { MettreAJourGroupe(vivant, groupe); })) ++AModifies;
      }
    }
  }

  // An existing user is paired only after the EstInitial check, so the super user's and the
  // guest's imported assignments are skipped. A created user gets every other field through
  // MettreAJourUtilisateur, in the same article.
  void Utilisateurs(bool ACreer, bool AMettreAJour, uint32_t& ACrees, uint32_t& AModifies) {
    TXiUtilisateur* importes = FImportee->GetTableUtilisateur();
    TXiUtilisateur* vivants = FVive->GetTableUtilisateur();
    for (const uint32_t numero : importes->GetNumerosArticles()) {
      TypeUtilisateur utilisateur;
      importes->Lire(numero, utilisateur);
      const QString texte = Format(LireChaine(ImplServiceUTI_Import_RS_UtilisateurIgnore_S),
                                   utilisateur.LoginUtilisateur.GetValeur());
      const uint32_t vivant = vivants->RechercherParLogin(utilisateur.LoginUtilisateur);
      if (vivant != 0) {
        if (!AMettreAJour || EstInitial(vivants, vivant)) continue;
        FTranslateur.AjouterPourClasse(vivants, numero, vivant);
        if (Article(texte, [&] { MettreAJourUtilisateur(vivant, utilisateur); })) ++AModifies;
      } else if (ACreer) {
        uint32_t cree = 0;
        bool sansMotDePasse = false;
        const bool fait = Article(texte, [&] {
          FUtilisateurs->Creer(utilisateur.Civilite, utilisateur.Nom, utilisateur.Prenom, utilisateur.LoginUtilisateur,
                               utilisateur.GenreUtilisateur, cree);
          // False means the imported password was not taken; the count is kept only if the article
          // commits.
          sansMotDePasse = !MettreAJourUtilisateur(cree, utilisateur);
        });
        if (fait) {
          ++ACrees;
          if (sansMotDePasse) ++FCreesSansMotDePasse;
          FTranslateur.AjouterPourClasse(vivants, numero, cree);
        }
      }
    }
  }

  // Each of the three numbers must translate, or the assignment is skipped. Only the profile pair
  // 0→0 is seeded, so only assignments on profile 0 pass. An existing assignment of the same user
  // and profile only has its group changed, and only when it differs. Failures are journalled by
  // Article and not counted.
  void Affectations(bool ACreer, bool AMettreAJour) {
    TXiAffectationUtilisateur* importees = FImportee->GetTableAffectationUtilisateur();
    TXiAffectationUtilisateur* vivantes = FVive->GetTableAffectationUtilisateur();
    const QString texte = LireChaine(ImplServiceUTI_Import_RS_AffectationIgnoree);
    for (const uint32_t numero : importees->GetNumerosArticles()) {
      TypeAffectationUtilisateur affectation;
      importees->Lire(numero, affectation);
      uint32_t profil = affectation.NumeroProfilServeur;
      uint32_t groupe = affectation.NumeroGroupeUtilisateurs;
      uint32_t utilisateur = affectation.NumeroUtilisateur;
      if (!FTranslateur.TraduirePourClasse(FVive->GetTableProfilServeur(), profil) ||
          !FTranslateur.TraduirePourClasse(FVive->GetTableGroupeUtilisateurs(), groupe) ||
          !FTranslateur.TraduirePourClasse(FVive->GetTableUtilisateur(), utilisateur))
        continue;
      TypeAffectationUtilisateur existante;
      // Looks up by user and profile and fills existante when found.
      const uint32_t vivante = vivantes->RechercherAffectation(utilisateur, profil, existante);
      if (vivante != 0) {
        if (AMettreAJour && existante.NumeroGroupeUtilisateurs != groupe)
          Article(texte, [&] { FAffectations->ModifierGroupe(vivante, groupe); });
      } else if (ACreer) {
        Article(texte, [&] {
          uint32_t cree = 0;
          FAffectations->Creer(profil, utilisateur, groupe, cree);
        });
      }
    }
  }

  // Public so RecupererDonnees can seed the profile pair before the passes run.
  TTranslateurCle FTranslateur;
  // Users created without the password of their imported record (the acting user may not set it).
  uint32_t FCreesSansMotDePasse = 0;

 private:
  // An imported assignment of the imported group names a user whose login is found here.
  bool GroupeNecessaire(uint32_t AGroupeImporte) {
    // EssayerLire skips unreadable records instead of throwing.
    TXiAffectationUtilisateur* affectations = FImportee->GetTableAffectationUtilisateur();
    for (const uint32_t numero : affectations->ListerAffectationsDuGroupe(AGroupeImporte)) {
      TypeAffectationUtilisateur affectation;
      TypeUtilisateur utilisateur;
      if (affectations->EssayerLire(numero, affectation) &&
          FImportee->GetTableUtilisateur()->EssayerLire(affectation.NumeroUtilisateur, utilisateur) &&
          FVive->GetTableUtilisateur()->RechercherParLogin(utilisateur.LoginUtilisateur) != 0)
        return true;
    }
    return false;
  }

  // The super user and the guest are never taken over.
  static bool EstInitial(TXiUtilisateur* AUtilisateurs, uint32_t ANumero) {
    // A user is initial by its number or by its recorded kind.
    if (ANumero == AUtilisateurs->NumeroSuperUtilisateur() || ANumero == AUtilisateurs->NumeroInvite()) return true;
    TypeUtilisateur utilisateur;
    return AUtilisateurs->EssayerLire(ANumero, utilisateur) &&
           (utilisateur.GenreUtilisateur == GU_SuperUtilisateur || utilisateur.GenreUtilisateur == GU_Invite);
  }

  // The imported values, each through the group service and its rules; the name is the key.
  void MettreAJourGroupe(uint32_t AVivant, const TypeGroupeUtilisateurs& AImporte) {
    TXiGroupeUtilisateurs* vivants = FVive->GetTableGroupeUtilisateurs();
    TypeGroupeUtilisateurs groupe;
    vivants->Lire(AVivant, groupe);
    bool annonce = false;
    if (groupe.Droits != AImporte.Droits) {
      FGroupes->ModifierDroits(AVivant, VersOctets(AImporte.Droits));
      annonce = true;
    }
    if (groupe.DroitsKRV != AImporte.DroitsKRV) {
      FGroupes->ModifierDroitsKRV(AVivant, VersOctets(AImporte.DroitsKRV));
      annonce = true;
    }
    if (groupe.Autorisations != AImporte.Autorisations) {
      FGroupes->ModifierAutorisations(AVivant, AImporte.Autorisations);
      annonce = true;
    }
    if (groupe.DeconnexionAuto != AImporte.DeconnexionAuto || groupe.DelaiDeconnexion != AImporte.DelaiDeconnexion) {
      // DelaiImporte may throw here; the article then rolls back the changes made above.
      FGroupes->ModifierOptionsDeconnexionAutomatique(AVivant, AImporte.DeconnexionAuto, DelaiImporte(AImporte));
      annonce = true;
    }
    EcrireSynchronise<TypeGroupeUtilisateurs>(vivants, AVivant, AImporte.Synchronise);
    if (!annonce) NotifierChangementGroupesUtilisateurs(vivants, GM_Modification, groupe.Ident, FVive);
  }

  // The synchronisation flag is plain data with no service of its own: written to the table, and
  // announced with the rest of the article.
  template <class TRecord, class TTable>
  static void EcrireSynchronise(TTable* ATable, uint32_t ANumero, bool ASynchronise) {
    // Reads the record again after the service calls so their changes are not overwritten, and
    // writes only when the flag differs.
    TRecord article;
    ATable->Lire(ANumero, article);
    if (article.Synchronise == ASynchronise) return;
    article.Synchronise = ASynchronise;
    ATable->Modifier(ANumero, article);
  }

  // The imported values, each through the user service and its rules. The kind, the login (the
  // key), the account reference (a number of the other base) and the Ident stay; the password is
  // taken only when the acting user may set anybody's. False when the imported password differs
  // and was not taken.
  bool MettreAJourUtilisateur(uint32_t AVivant, const TypeUtilisateur& AImporte) {
    TXiUtilisateur* vivants = FVive->GetTableUtilisateur();
    TypeUtilisateur utilisateur;
    vivants->Lire(AVivant, utilisateur);
    bool annonce = false;
    // Runs a modification only when the field differs, and records that a service call ran.
    const auto si = [&annonce](bool ADiffere, const auto& AModification) {
      if (!ADiffere) return;
      AModification();
      annonce = true;
    };
    IServiceUtilisateur* s = FUtilisateurs.get();
    si(utilisateur.Civilite != AImporte.Civilite, [&] { s->ModifierCivilite(AVivant, AImporte.Civilite); });
    si(utilisateur.Nom != AImporte.Nom, [&] { s->ModifierNom(AVivant, AImporte.Nom); });
    si(utilisateur.Prenom != AImporte.Prenom, [&] { s->ModifierPrenom(AVivant, AImporte.Prenom); });
    si(utilisateur.Email != AImporte.Email, [&] { s->ModifierEmail(AVivant, AImporte.Email); });
    si(utilisateur.NumTelephonePortable != AImporte.NumTelephonePortable,
       [&] { s->ModifierTelephonePortable(AVivant, AImporte.NumTelephonePortable); });
    si(utilisateur.NumTelephoneFixe != AImporte.NumTelephoneFixe,
       [&] { s->ModifierTelephoneFixe(AVivant, AImporte.NumTelephoneFixe); });
    si(utilisateur.IdentifiantLDAP != AImporte.IdentifiantLDAP,
       [&] { s->ModifierIdentifiantLDAP(AVivant, AImporte.IdentifiantLDAP); });
    si(utilisateur.IdentifiantCAS != AImporte.IdentifiantCAS,
       [&] { s->ModifierIdentifiantCAS(AVivant, AImporte.IdentifiantCAS); });
    si(utilisateur.AdminPotentiel != AImporte.AdminPotentiel,
       [&] { s->ModifierAdminPotentiel(AVivant, AImporte.AdminPotentiel); });
    si(utilisateur.MDPModifiable != AImporte.MDPModifiable,
       [&] { s->ModifierMDPModifiable(AVivant, AImporte.MDPModifiable); });
    const bool autreMotDePasse = !MemesOctets(utilisateur.MotDePasse, AImporte.MotDePasse);
    // Same bytes: nothing to change and true. Different bytes with an active super user: changed
    // and true. Different bytes otherwise: left as is and false.
    const bool motDePassePris = !autreMotDePasse || EstSuperUtilisateurActif(FVive);
    si(autreMotDePasse && motDePassePris, [&] { s->ModifierMotDePasse(AVivant, AImporte.MotDePasse); });
    EcrireSynchronise<TypeUtilisateur>(vivants, AVivant, AImporte.Synchronise);
    // With no service call the notice is sent here, as for groups.
    if (!annonce) NotifierChangementUtilisateurs(vivants, GM_Modification, utilisateur.Ident, FVive);
    return motDePassePris;
  }

  // None of these pointers are owned. The temporary base lives in RecupererDonnees and is declared
  // before the TImport there, so it outlives it.
  TServiceImportBaseUtilisateurs* FService;
  TBaseXiUtilisateurs* FVive;
  TBaseXiUtilisateurs* FImportee;
  TRef<IServiceGroupeUtilisateurs> FGroupes;
  TRef<IServiceUtilisateur> FUtilisateurs;
  TRef<IServiceAffectationUtilisateur> FAffectations;
};

}  // namespace

TRef<IResultat> TServiceImportBaseUtilisateurs::RecupererDonnees(
    TFluxSerialisable* AFluxBaseUtilisateurs, bool ACreer, bool AMettreAJour, uint32_t& ANbGroupesUtilisateursCrees,
    uint32_t& ANbGroupesUtilisateursModifies, uint32_t& ANbUtilisateursCrees, uint32_t& ANbUtilisateursModifies) {
  // Counters are zeroed first so they read 0 if the call throws before the import.
  ANbGroupesUtilisateursCrees = 0;
  ANbGroupesUtilisateursModifies = 0;
  ANbUtilisateursCrees = 0;
  ANbUtilisateursModifies = 0;
  TBaseXiUtilisateurs* vive = BaseXiUTI();
  // The permission check runs before the stream is checked.
  VerifierModificationBaseAutorisee(vive);
  if (!AFluxBaseUtilisateurs) throw Exception(LireChaine(ImplServiceUTI_Import_RS_FluxAbsent));
  TRef<IGestionNetBaseUtilisateurs> gestion = GetGestionNetBaseUtilisateurs();
  if (!vive || !gestion) throw EInvalidOperation(QStringLiteral("Aucune base utilisateurs n'est ouverte"));

  // The imported base, whole, in a temporary base that goes at the end, failure or not.
  TBaseTemporaireUtilisateurs temporaire;
  // The temporary base is destroyed at scope end, whether or not the import succeeds.
  gestion->CreerBaseTemporaire(temporaire);
  {
    // Reading starts at the beginning whatever position the stream was left at, for instance by
    // Deserialiser.
    AFluxBaseUtilisateurs->seek(0);
    TFormatterImport formatter(AFluxBaseUtilisateurs);
    TRef<IErreur> erreur;
    temporaire.NetBase()->LireDepuisFlux(formatter.F, nullptr, erreur);
    // Articles the read refused would be missing from the import without a word: the stream is
    // refused whole.
    if (erreur) throw EExceptionLectureStream(TRef<IResultat>(erreur));
  }

  // Reads the temporary base as the imported one.
  TImport import(this, vive, temporaire.BaseXi());
  // Server profiles are never taken over: the only pair is that of the single-profile article,
  // which no profiles table of the controller has.
  import.FTranslateur.AjouterPourClasse(vive->GetTableProfilServeur(), 0, 0);

  // The whole import in one transaction (nested in the call's own when there is one).
  TRef<ITransactionBase> transaction = CreerTransaction(false);
  try {
    import.Groupes(ACreer, AMettreAJour, ANbGroupesUtilisateursCrees, ANbGroupesUtilisateursModifies);
    import.Utilisateurs(ACreer, AMettreAJour, ANbUtilisateursCrees, ANbUtilisateursModifies);
    import.Affectations(ACreer, AMettreAJour);
  } catch (...) {
    // Nothing of the import is kept, so the counters go back to 0 before the exception goes on.
    transaction->Annuler();
    ANbGroupesUtilisateursCrees = ANbGroupesUtilisateursModifies = ANbUtilisateursCrees = ANbUtilisateursModifies = 0;
    throw;
  }
  transaction->Valider();
  // The accounts created without their password, in one entry once the import is kept.
  if (const uint32_t sansMotDePasse = import.FCreesSansMotDePasse) {
    const QString texte = FormatNombre(ImplServiceUTI_Import_RS_CreesSansMotDePasse_D, int64_t(sansMotDePasse));
    const auto journaliser = [texte] { JournaliserAnomalieBase(texte, QString()); };
    if (TRef<INetBaseTrans> trans = Supports<INetBaseTrans>(vive->BaseTrans()))
      trans->AjouterEffetApresCommit(journaliser);
    else
      journaliser();
  }
  // A successful import answers no result object; the counts travel through the out parameters.
  return nullptr;
}
