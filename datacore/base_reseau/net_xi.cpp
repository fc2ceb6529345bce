/*
 * Makes a network table the write delegate of an in-memory table: each creation, modification or
 * deletion goes through Changer, calls the table, then sends notifications and journal commands,
 * and replayed or received commands come back through AppliquerCommande. A table's file form is an
 * 8-byte header (last identifier, then article count) followed by the articles; with a canary,
 * each article is preceded by a 4-byte marker that also flags articles that could not be written.
 * Reading restores the header, reserves room, and creates each article from the reused record
 * buffer. TNetXiTrans defers publication of changes until their commit and holds a deletion's
 * command until the deletion is done. A dictionary of converters maps former identifiers to new
 * ones and runs post-read hooks.
 */
#include "net_xi.h"

#include "commande_article.h"
#include "format.h"
#include "formatteur_binaire.h"
#include "index_xi.h"
#include "publisher_base.h"
#include "transaction_base.h"
#include "table_courante.h"

#include <QBuffer>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <typeindex>

ORB_DEFINIR_CLASSE(TResultatArticleIgnore, TResultat, nullptr)
ORB_DEFINIR_CLASSE(TCustomNetTable, TCustomNetDonnee, nullptr)
ORB_DEFINIR_CLASSE(TNetXi, TCustomNetTable, nullptr)
ORB_DEFINIR_CLASSE(TNetXiTrans, TNetXi, nullptr)

namespace {

// A record buffer of the table, given back in every case.
class TTamponArticle {
 public:
  // The buffer is taken in the constructor and returned in the destructor with the same flag, so
  // an exception thrown while it is in use still returns it; copying is deleted so it is never
  // returned twice.
  explicit TTamponArticle(TXi& ATable) : FTable(ATable), FDonnees(ATable.PrendreBuffer(true)) {}
  ~TTamponArticle() { FTable.RendreBuffer(FDonnees, true); }
  TTamponArticle(const TTamponArticle&) = delete;
  TTamponArticle& operator=(const TTamponArticle&) = delete;
  void* Get() const { return FDonnees; }

 private:
  TXi& FTable;
  void* FDonnees;
};

// Gives 0 without a stream, and never a negative count. A sequential stream reports what is
// available; a seekable one reports size minus position, e.g. size 100 at position 30 gives 70.
int64_t OctetsRestantsFormatter(IFormatter* AFormatter) {
  TStream* flux = AFormatter->GetStream();
  if (!flux) return 0;
  if (flux->isSequential()) return std::max<int64_t>(0, flux->bytesAvailable());
  return std::max<int64_t>(0, flux->size() - flux->pos());
}

// Runs a hook whose exceptions are ignored (a lack of memory still passes).
template <class F>
void SansExceptions(F AAppel) {
  // Only std::exception descendants are swallowed: bad_alloc is rethrown, and an exception of any
  // other type still propagates.
  try {
    AAppel();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
  }
}

}  // namespace

// Does nothing without a verifier. The flags are 0xC, with bit 1 added when the extra option is
// asked; the errors found are added to AErreur under a heading made of the separator and the
// end-of-read heading.
void VerifierFinLecture(IVerificationFinLecture* AVerification, bool AOptionSupplementaire, TRef<IErreur>& AErreur) {
  if (!AVerification) return;
  TRef<IErreur> erreurs;
  AVerification->Verifier(0xC | (AOptionSupplementaire ? 1u : 0u), erreurs);
  AjouterResultatAErreur(erreurs.get(), AErreur,
                         LireChaine(SSeparateurVerifications) + u'\n' + LireChaine(SErreursVerificationsFinLecture));
}

// ---------------------------------------------------------------------------------------------
// TCustomNetTable

TCustomNetTable::TCustomNetTable(TObject* ABase, std::initializer_list<uint8_t> AVersion, const QString& ANom,
                                 bool ALibererAZero)
    : TCustomNetDonnee(ABase, ANom, ALibererAZero) {
  // The version bytes are stored as given.
  SetVersion(AVersion);
}

// Exceptions while the container is emptied are swallowed because a destructor must not throw. The
// container was created from the manager, so it is released before the manager.
TCustomNetTable::~TCustomNetTable() {
  if (FConteneurArticle && FSerialisateur) {
    try {
      FSerialisateur->ViderConteneur(FConteneurArticle.get(), true);
    } catch (...) {
    }
  }
  FConteneurArticle.reset();
  FGestionnaireConteneurs.reset();
}

// Initialiser runs here rather than in the constructor: it calls the virtual RemplirFormat and
// CreerSerialisateur, whose overrides in a descendant a constructor cannot reach.
void TCustomNetTable::AfterConstruction() {
  TCustomNetDonnee::AfterConstruction();
  Initialiser();
}

// Runs only once a serialiser is missing, so a second call changes nothing. When
// CreerSerialisateur returns null, no container is made, and a later call tries again from a
// freshly reset format.
void TCustomNetTable::Initialiser() {
  if (FSerialisateur) return;
  RemplirFormat(FFormat);
  FSerialisateur = CreerSerialisateur();
  FGestionnaireConteneurs = std::make_unique<TGestionnaireConteneurs>();
  if (FSerialisateur) FConteneurArticle = FSerialisateur->CreerConteneur(FGestionnaireConteneurs.get(), NomConteneur());
}

// The container is named after the runtime class, so each descendant gets its own name.
QString TCustomNetTable::NomConteneur() const { return QString::fromUtf8(ClassType()->Nom); }

// The default is an all-zero format: no field serialisation, no canary, no own article format.
void TCustomNetTable::RemplirFormat(TypeFormatNetTable& AFormat) { AFormat = TypeFormatNetTable{}; }

// Fills the record buffer from the container's value; the kind of read passes through (0 for file
// reads, 1 for commands in this file).
TRef<IResultat> TCustomNetTable::LireArticle(TConteneurParametre* AConteneur, void* ADonnees, int32_t AGenreLecture) {
  return ValeurVersArticle(ADonnees, AGenreLecture, AConteneur->FValeur);
}

TRef<IResultat> TCustomNetTable::EcrireArticle(const void* ADonnees, TConteneurParametre* AConteneur, uint32_t ANumero,
                                               bool ADrapeau) {
  // The value is emptied first so nothing from the previously converted article remains in it.
  if (FSerialisateur) FSerialisateur->Vider(AConteneur->FValeur, true);
  return ArticleVersValeur(ADonnees, AConteneur->FValeur, ANumero, ADrapeau);
}

// A field-by-field serialiser is built only when the format asks for it and type information
// exists; otherwise, or when that creation returns null, a raw serialiser of ATaille bytes is
// used.
TRef<ISerialisateurParametre> TCustomNetTable::CreerSerialisateurArticle(const TypeInfoType* AInfoType, int32_t ATaille,
                                                                         const TypeFormatNetTable& AFormat,
                                                                         const QString& ANom) {
  if (AFormat.SerialisationChamps != 0 && AInfoType) {
    TRef<ISerialisateurParametre> s = ::CreerSerialisateur(ANom, AInfoType, false, nullptr);
    if (s) return s;
  }
  return TRef<ISerialisateurParametre>(static_cast<ISerialisateurParametre*>(Creer<TSerialisateurParametreRaw>(ATaille)));
}

// ---------------------------------------------------------------------------------------------
// TNetXi

TNetXi::TNetXi(TObject* ABase, std::initializer_list<uint8_t> AVersion, INotificationModificationNetBase* ANotificateur,
               const QString& ANom, TXiClientServeur_* ATable, TBaseXi* ABaseXi, bool ALibererAZero)
    : TCustomNetTable(ABase, AVersion, ANom, ALibererAZero), FTable(ATable), FBaseXi(ABaseXi), FNotificateur(ANotificateur) {}

TNetXi::~TNetXi() = default;

void TNetXi::AfterConstruction() {
  TCustomNetTable::AfterConstruction();
  // The delegate is installed only for a table of a base that is not a copy, and the flag records
  // it so that BeforeDestruction removes only what was installed.
  if (FTable && (OptionsBase() & OptionNetBaseCopie) == 0) {
    FTable->SetDelegue(this);
    FDelegueInstalle = true;
  }
}

void TNetXi::BeforeDestruction() {
  TCustomNetTable::BeforeDestruction();
  if (!FDelegueInstalle) return;
  FDelegueInstalle = false;
  // The table's reference goes last: when it is the last one, it completes the destruction.
  TRef<IPersistanceXi> garde = FTable->GetDelegue();
  if (garde.get() == static_cast<IPersistanceXi*>(this)) FTable->SetDelegue(nullptr);
}

// Activation and deactivation both start from an empty list of identifiers.
void TNetXi::ActiverEnvoiPartiel() { FIdentsEnvoiPartiel.clear(); }
void TNetXi::DesactiverEnvoiPartiel() { FIdentsEnvoiPartiel.clear(); }

QString TNetXi::TexteArticleInexistant() const {
  return ::Format(LireChaine(SArticleInexistantNetXi_SS), GetNom(), QString::fromUtf8(ClassType()->Nom));
}

QString TNetXi::TexteRefus() const {
  // The refusal text comes from the index that refused the change, when the table's refusal hook
  // is one; otherwise it is empty.
  if (const auto* index = dynamic_cast<const TIndexXi*>(FTable->HookRefus())) return index->ToString();
  return QString();
}

// 0 without a table.
int32_t TNetXi::NombreArticles() { return FTable ? FTable->NombreArticles() : 0; }

TRef<IResultat> TNetXi::ApresLecture() {
  TRef<IResultat> r = TCustomNetTable::ApresLecture();
  if (FBaseXi && FTable) {
    const uint32_t options = OptionsBase();
    // Defaults are left out only when the read-without-default option is set and the override
    // option is not: with both set, initial articles are still created. The table is identified by
    // its dynamic type.
    const bool sansDefaut =
        (options & OptionNetBaseLectureSansArticlesParDefaut) != 0 && (options & OptionNetBaseArticlesParDefautMalgreLecture) == 0;
    FBaseXi->CreerArticlesInitiaux(std::type_index(typeid(*FTable)), sansDefaut);
  }
  return r;
}

// --- The write delegate --------------------------------------------------------------------------

uint32_t TNetXi::Creer(const void* ADonnees) { return CreerArticleDelegue(ADonnees, nullptr); }

// The non-const overload passes the caller's buffer as the refresh target, so it gets back the
// stored article with its new identifier.
uint32_t TNetXi::Creer(void* ADonnees) { return CreerArticleDelegue(ADonnees, ADonnees); }

bool TNetXi::Modifier(uint32_t ANumero, const void* ADonnees) { return ModifierArticleDelegue(ANumero, ADonnees, nullptr); }

bool TNetXi::Modifier(uint32_t ANumero, void* ADonnees) { return ModifierArticleDelegue(ANumero, ADonnees, ADonnees); }

uint32_t TNetXi::CreerArticleDelegue(const void* ADonnees, void* ARafraichi) {
  uint32_t numero = 0;
  // The number is captured from inside the change, which Changer may run within a transaction of
  // its own; a failure comes out as an exception, not as 0.
  Changer([&] { numero = EffectuerCreation(ADonnees, ARafraichi); });
  return numero;
}

bool TNetXi::ModifierArticleDelegue(uint32_t ANumero, const void* ADonnees, void* ARafraichi) {
  // Always true: a refused modification is raised as an exception inside the change.
  Changer([&] { EffectuerModification(ANumero, ADonnees, ARafraichi); });
  return true;
}

bool TNetXi::Supprimer(uint32_t ANumero) {
  // A subscriber's refusal before the deletion is told once the deletion is done.
  std::exception_ptr avant;
  // EffectuerSuppression stores a failure of the read or of the before-notification in avant and
  // still deletes; it is rethrown only after Changer has returned.
  Changer([&] { EffectuerSuppression(ANumero, avant); });
  if (avant) std::rethrow_exception(avant);
  return true;
}

uint32_t TNetXi::EffectuerCreation(const void* ADonnees, void* ARafraichi) {
  // The data is copied into a buffer of its own so the caller's record is not altered before
  // success. For example, with a last identifier of 41 the new article gets 42.
  TTamponArticle tampon(*FTable);
  FTable->Descripteur().Copier(ADonnees, tampon.Get());
  const uint32_t ident = FTable->DernierIdent() + 1;
  FTable->SetIdent(tampon.Get(), ident);
  // Subscribers are told before the creation, and they see the buffer with its identifier already
  // set.
  AvantChangementArticle(KChangementCreation, 0, tampon.Get());
  const uint32_t numero = FTable->CreerArticle(tampon.Get());
  // A number of 0 means refusal; the refusal text is fetched only when the status says creation
  // was refused.
  if (numero == 0) {
    const QString infos = FTable->Statut() == KStatutCreationRefusee ? TexteRefus() : QString();
    throw EResultat(CreerResultat<TResultatBaseCreationImpossible>(static_cast<TObject*>(FTable), GetNom(), infos));
  }
  // The last identifier is advanced only after success and only for a table with identifiers, so a
  // refused creation leaves 41 and the next attempt gets 42 again.
  if (FTable->AIdent()) FTable->SetDernierIdent(ident);
  // The journal command is made before the modification notifier and the after-notification, and
  // the stored article is read back into the caller's buffer last.
  ChangementEffectue(KChangementCreation, numero);
  if (FNotificateur) FNotificateur->ModificationEffectuee();
  ApresChangementArticle(KChangementCreation, numero);
  if (ARafraichi) FTable->Lire(numero, ARafraichi);
  return numero;
}

void TNetXi::EffectuerModification(uint32_t ANumero, const void* ADonnees, void* ARafraichi) {
  // Subscribers see the new data before the table is changed; a refusal raises before any command
  // is made or notification sent.
  AvantChangementArticle(KChangementModification, ANumero, ADonnees);
  if (!FTable->ModifierArticle(ANumero, ADonnees)) {
    const QString infos = FTable->Statut() == KStatutModificationRefusee ? TexteRefus() : QString();
    throw EResultat(CreerResultat<TResultatBaseModificationImpossible>(static_cast<TObject*>(FTable), GetNom(), infos));
  }
  ChangementEffectue(KChangementModification, ANumero);
  if (FNotificateur) FNotificateur->ModificationEffectuee();
  ApresChangementArticle(KChangementModification, ANumero);
  if (ARafraichi) FTable->Lire(ANumero, ARafraichi);
}

void TNetXi::EffectuerSuppression(uint32_t ANumero, std::exception_ptr& AAvant) {
  std::exception_ptr& avant = AAvant;
  try {
    TTamponArticle tampon(*FTable);
    // The article is read so subscribers see what is deleted; an exception here is kept, not
    // raised.
    FTable->Lire(ANumero, tampon.Get());
    AvantChangementArticle(KChangementSuppression, ANumero, tampon.Get());
  } catch (...) {
    avant = std::current_exception();
  }
  bool supprime = false;
  try {
    // The command is made while the article still exists.
    if (FTable->ArticleExiste(ANumero)) ChangementEffectue(KChangementSuppression, ANumero);
    supprime = FTable->SupprimerArticle(ANumero);
  } catch (...) {
    // A deletion that throws releases the held command through FinSuppression(false) before the
    // exception goes on.
    FinSuppression(false);
    throw;
  }
  // The held deletion command joins the journal only if the deletion happened; a deletion that did
  // not happen raises, without notification.
  FinSuppression(supprime);
  if (!supprime) throw EResultat(CreerResultat<TResultatBaseSuppressionImpossible>(static_cast<TObject*>(FTable), GetNom()));
  if (FNotificateur) FNotificateur->ModificationEffectuee();
  ApresChangementArticle(KChangementSuppression, ANumero);
}

// --- Commands ----------------------------------------------------------------------------------------

TRef<IResultat> TNetXi::AppliquerCommande(TCommandeModification* ACommande) {
  try {
    // Only article modification commands are handled; any other kind gives null. Errors become an
    // error result rather than an exception, except a lack of memory.
    if (auto* commande = dynamic_cast<TCommandeModificationArticle*>(ACommande)) {
      TRef<IErreur> erreur;
      TConteneurParametre* conteneur = commande->GetConteneur();
      const uint32_t ident = commande->GetIdent();
      TraiterCommande(conteneur, commande->GetGenre(), erreur, ident);
      return TRef<IResultat>(erreur);
    }
    return nullptr;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    return TRef<IResultat>(CreerErreur(MessageException(e)));
  }
}

void TNetXi::TraiterCommande(TConteneurParametre* AConteneur, int32_t AGenre, TRef<IErreur>& AErreur, uint32_t AIdent) {
  // A replay skips every subscriber hook; a command received from elsewhere runs them, with their
  // exceptions ignored so that no subscriber can stop it.
  const bool rejeu = EstRejeu();
  uint32_t numero = 0;
  if (AGenre != KChangementCreation) {
    numero = FTable->NumeroParIdent(AIdent);
    // A modification or deletion of an identifier no longer present is dropped silently, with no
    // error.
    if (numero == 0) return;
  }
  if (!rejeu) SansExceptions([&] { AvantCommande(AGenre, numero); });
  // The buffer starts from the existing article or, for a creation, from the table's defaults; the
  // command's value is then laid over it, so fields it leaves out keep their current values.
  TTamponArticle tampon(*FTable);
  if (AGenre != KChangementCreation)
    FTable->Lire(numero, tampon.Get());
  else
    FTable->RemplirParDefaut(tampon.Get());
  if (AGenre != KChangementSuppression && AConteneur) {
    TRef<IResultat> r = LireArticle(AConteneur, tampon.Get(), 1);
    if (r) {
      // A conversion failure is added to the errors and the command is not applied.
      AjouterResultatAErreur(r.get(), AErreur, ::Format(LireChaine(SLireArticleErreurConvertion_S), GetNom()));
      return;
    }
  }
  if (!rejeu) SansExceptions([&] { AvantChangementArticle(AGenre, numero, tampon.Get()); });
  const QString nom = GetNom();
  bool erreur = false;
  switch (AGenre) {
    case KChangementCreation:
    case KChangementModification: {
      // The identifier is read from the buffer before creation, so a replayed creation keeps the
      // identifier it had when it was recorded.
      const uint32_t ident = FTable->GetIdent(tampon.Get());
      if (AGenre == KChangementCreation) {
        numero = FTable->CreerArticle(tampon.Get());
        erreur = numero == 0;
      } else {
        erreur = !FTable->ModifierArticle(numero, tampon.Get());
      }
      if (erreur) {
        const auto& texte = AGenre == KChangementCreation ? SImpossibleCreerArticle_SD : SImpossibleModifierArticle_SD;
        // The error is added and the switch is left, so ApresCommande is not called.
        AjouterAErreur(CreerErreur(::Format(LireChaine(texte), nom, -EtatAccesCourant)).get(), AErreur, QString());
        break;
      }
      // Keeps the last identifier at least as high as any applied one: with a last identifier of
      // 10, a command creating identifier 15 raises it to 15, and the next local creation gets 16.
      if (FTable->AIdent() && ident > FTable->DernierIdent()) FTable->SetDernierIdent(ident);
      if (rejeu) {
        // A replay finishes the article as a file read does, with an empty value when the command
        // has no container.
        TRef<IResultat> r = ApresCreationParLecture(AConteneur ? AConteneur->FValeur : TValeurParametre(), numero, tampon.Get());
        AjouterResultatAErreur(r.get(), AErreur, ::Format(LireChaine(SLireArticleErreurConvertion_S), nom));
      } else {
        ApresChangementArticle(AGenre, numero);
      }
      break;
    }
    case KChangementSuppression:
      if (!FTable->SupprimerArticle(numero)) {
        erreur = true;
        AjouterAErreur(CreerErreur(::Format(LireChaine(SImpossibleSupprimerArticle_SD), nom, -EtatAccesCourant)).get(),
                       AErreur, QString());
        break;
      }
      if (!rejeu) ApresChangementArticle(KChangementSuppression, numero);
      break;
    // Unknown kinds of command are ignored, without ApresCommande.
    default:
      return;
  }
  if (!rejeu && !erreur) SansExceptions([&] { ApresCommande(AGenre, numero); });
}

// --- Reading and writing the table -------------------------------------------------------------------

std::vector<uint32_t> TNetXi::IdentsAEcrire() const {
  std::vector<uint32_t> idents;
  if (!FTable) return idents;
  // A partial send keeps its list order and drops identifiers deleted since they were listed. A
  // full write sorts all identifiers, so articles numbered 3, 1 and 2 holding identifiers 30, 10
  // and 20 are written as 10, 20, 30.
  if (EnvoiPartiel()) {
    // Only the identifiers that still exist: the count announced must be the count that follows.
    for (uint32_t ident : FIdentsEnvoiPartiel)
      if (FTable->NumeroParIdent(ident) != 0) idents.push_back(ident);
    return idents;
  }
  for (uint32_t numero : FTable->GetNumerosArticles()) idents.push_back(FTable->IdentParNumero(numero));
  std::sort(idents.begin(), idents.end());
  return idents;
}

TRef<IResultat> TNetXi::EcrireEntete(IFormatter* AFormatter) {
  const uint32_t nombre = uint32_t(IdentsAEcrire().size());
  uint8_t octets[8];
  // Both header fields are little-endian, the last identifier first; 0 stands for it without a
  // table.
  qToLittleEndian(FTable ? FTable->DernierIdent() : 0u, octets);
  qToLittleEndian(nombre, octets + 4);
  bool ecrit = false;
  try {
    ecrit = AFormatter->WriteBytes(octets, 8) == 8;
  } catch (const EWriteError&) {
  }
  // A short write and a write error both raise the same exception.
  if (!ecrit)
    throw EExceptionEcritureFichier(TRef<IResultat>(CreerErreur(::Format(LireChaine(SErreurEcritureEntete_S), GetNom()))));
  // The announced count is kept so EcrireDonnees can check that it wrote as many articles.
  FNombreArticlesEntete = nombre;
  return nullptr;
}

TRef<IResultat> TNetXi::EcrireDonnees(IFormatter* AFormatter) {
  TRef<IErreur> erreurs;
  const std::vector<uint32_t> idents = IdentsAEcrire();
  uint32_t ecrits = 0;
  // An article that failed still counts: it either has its not-written marker or raised an
  // exception already.
  for (uint32_t ident : idents) {
    EcrireUnArticle(AFormatter, ident, erreurs);
    ++ecrits;
  }
  // A difference means the set of identifiers changed between the header and the data, e.g. a
  // header of 5 followed by 4 articles, which would shift every reader.
  if (ecrits != FNombreArticlesEntete)
    throw EExceptionEcritureFichier(TRef<IResultat>(
        CreerErreur(FormatNombre(SNombreArticlesEcrits_SDD, int64_t(ecrits), GetNom(), int64_t(FNombreArticlesEntete)))));
  return TRef<IResultat>(erreurs);
}

bool TNetXi::EcrireUnArticle(IFormatter* AFormatter, uint32_t AIdent, TRef<IErreur>& AErreur) {
  const auto entete = [this] { return ::Format(LireChaine(SErreurEcritureDonneesTable_S), GetNom()); };
  TRef<IResultat> erreur;
  QByteArray valeur;
  // An identifier that vanished gives an article error, not an exception.
  const uint32_t numero = FTable->NumeroParIdent(AIdent);
  if (numero == 0) {
    erreur = TRef<IResultat>(CreerErreur(LireChaine(SEcritureArticleInexistant)));
  } else {
    try {
      TTamponArticle tampon(*FTable);
      FTable->Lire(numero, tampon.Get());
      erreur = EcrireArticle(tampon.Get(), FConteneurArticle.get(), numero, false);
      if (!erreur) {
        // The value is made whole before its marker is written: a failure leaves nothing behind.
        auto* memoire = new QBuffer();
        // The article is serialised into memory through a temporary formatter with the
        // destination's encoding; only a complete value is kept.
        memoire->open(QIODevice::ReadWrite);
        TBinaryFormatter* f = ::Creer<TBinaryFormatter>(AFormatter->GetEncoding(), true, memoire, true);
        try {
          EcrireValeurConteneur(f->CommeFormatter(), FConteneurArticle.get());
          valeur = memoire->data();
        } catch (...) {
          f->Liberer();
          throw;
        }
        f->Liberer();
      }
    } catch (const EExceptionSerialisationArticle& e) {
      // Serialisation and other errors become an article error; only a lack of memory propagates.
      erreur = TRef<IResultat>(CreerErreur(e.Message()));
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& e) {
      erreur = TRef<IResultat>(CreerErreur(LireChaine(SExceptionEgal) + MessageException(e)));
    }
  }
  if (erreur && FFormat.Canary == 0) {
    // Without canary nothing can mark the article as missing: the data would silently lose it.
    AjouterResultatAErreur(erreur.get(), AErreur, entete());
    throw EExceptionEcritureFichier(TRef<IResultat>(AErreur));
  }
  if (FFormat.Canary != 0) {
    uint8_t marqueur[4];
    // The marker tells readers whether the article's bytes follow, so a failed article does not
    // shift the ones after it.
    qToLittleEndian(erreur ? KMarqueurArticleNonEcrit : KMarqueurArticle, marqueur);
    bool ecrit = false;
    try {
      ecrit = AFormatter->WriteBytes(marqueur, 4) == 4;
    } catch (const EWriteError&) {
    }
    if (!ecrit)
      throw EExceptionEcritureFichier(TRef<IResultat>(CreerErreur(::Format(LireChaine(SErreurEcritureMarqueur_S), GetNom()))));
  }
  if (erreur) {
    // A failed article gets only its marker; its error is collected under the table's heading.
    AjouterResultatAErreur(erreur.get(), AErreur, entete());
    return false;
  }
  // An empty value writes nothing after its marker; a short write of the value is an exception.
  if (!valeur.isEmpty() && AFormatter->WriteBytes(valeur.constData(), int32_t(valeur.size())) != int32_t(valeur.size()))
    throw EExceptionEcritureFichier(TRef<IResultat>(CreerErreur(entete())));
  return true;
}

void TNetXi::EcrireValeurConteneur(IFormatter* AFormatter, TConteneurParametre* AConteneur) {
  // Tables with their own article format write themselves; others go through the serialiser.
  if (FFormat.ArticlesPropres != 0)
    EcrireArticlePropre(AFormatter, AConteneur);
  else
    FSerialisateur->Ecrire(AConteneur, AFormatter, false);
}

void TNetXi::LireValeurConteneur(IFormatter* AFormatter, TConteneurParametre* AConteneur) {
  // Tables with their own format read into an emptied value. Others try the direct read first and
  // fall back to the serialiser when it does not apply.
  if (FFormat.ArticlesPropres != 0) {
    FSerialisateur->Vider(AConteneur->FValeur, true);
    LireArticlePropre(AFormatter, AConteneur);
  } else if (!LireValeurDirecte(AFormatter, AConteneur)) {
    FSerialisateur->Lire(AConteneur, AFormatter, false);
  }
}

void TNetXi::PreparerLectureDirecte() {
  FChampsLectureDirecte.clear();
  FTailleMinimaleArticle = 0;
  // The plan stays empty, and direct reading off, unless every condition below holds.
  if (FFormat.ArticlesPropres != 0 || !FSerialisateur) return;
  auto* record = dynamic_cast<TSerialisateurParametreRecord*>(FSerialisateur.get());
  auto* conteneur = dynamic_cast<TConteneurParametreRecord*>(FConteneurArticle.get());
  // Only the record serialiser itself: a descendant may read otherwise.
  if (!record || !conteneur || record->ClassType() != &TSerialisateurParametreRecord::DescripteurClasse) return;
  TListeInfoParametresServiceInvocable* champs = record->Champs();
  // The container must have exactly one element per field of the serialiser.
  if (!champs || champs->Nombre() == 0 || conteneur->NombreChamps() != champs->Nombre()) return;
  std::vector<int32_t> plan;
  // The minimum size counts 4 bytes for the canary, each raw field's size and 4 bytes per string.
  // For example, with a canary and fields raw 8, string, raw 2, the plan is [8, -1, 2] and the
  // minimum is 18.
  int64_t taille = FFormat.Canary != 0 ? 4 : 0;
  for (int32_t i = 0; i < champs->Nombre(); ++i) {
    TInfoParametreServiceInvocable* champ = champs->GetIemeParametre(i);
    auto* s = champ ? dynamic_cast<TSerialisateurParametre*>(champ->Serialisateur.get()) : nullptr;
    if (!s) return;
    const TClasse classe = s->ClassType();
    if (classe == &TSerialisateurParametreRaw::DescripteurClasse) {
      plan.push_back(s->GetTaille());
      taille += s->GetTaille();
    } else if (classe == &TSerialisateurParametreString::DescripteurClasse ||
               classe == &TSerialisateurParametreWideString::DescripteurClasse) {
      plan.push_back(-1);
      taille += 4;
    } else {
      // Any field kind other than raw or string leaves the plan empty.
      return;
    }
  }
  FChampsLectureDirecte = std::move(plan);
  FTailleMinimaleArticle = taille;
}

bool TNetXi::LireValeurDirecte(IFormatter* AFormatter, TConteneurParametre* AConteneur) {
  // Applies only to the table's own container with a plan made; otherwise the caller falls back to
  // the serialiser.
  if (FChampsLectureDirecte.empty() || AConteneur != FConteneurArticle.get()) return false;
  std::vector<TValeurParametre>& elements = AConteneur->FValeur.Elements;
  const size_t nombre = FChampsLectureDirecte.size();
  if (elements.size() < nombre) return false;
  // What the serialiser checks fails here the same way (a short read raises the same error);
  // neighbouring raw values are read in one go.
  constexpr int32_t KTailleGroupe = 64;
  char groupe[KTailleGroupe];
  size_t i = 0;
  // Strings are read one by one, and runs of raw fields are read together up to 64 bytes. For
  // example, plan [8, -1, 30, 30, 10] reads 8 bytes, a string, 60 bytes split into two fields,
  // then 10 bytes, since 70 would exceed the group.
  while (i < nombre) {
    const int32_t taille = FChampsLectureDirecte[i];
    if (taille < 0) {
      QString chaine;
      if (AFormatter->ReadString(chaine) < 0) LeverErreurLecture();
      elements[i].Chaine = std::move(chaine);
      ++i;
      continue;
    }
    size_t fin = i;
    int32_t total = 0;
    while (fin < nombre && FChampsLectureDirecte[fin] >= 0 && total + FChampsLectureDirecte[fin] <= KTailleGroupe)
      total += FChampsLectureDirecte[fin++];
    // Only a raw field larger than 64 bytes leaves the run empty.
    if (fin == i) {
      // A raw value too large for the group: read on its own.
      QByteArray& octets = elements[i].Octets;
      // The element is reallocated only when its size differs, so the same bytes are reused
      // article after article.
      if (octets.size() != taille) octets = QByteArray(taille, '\0');
      if (AFormatter->ReadBytes(octets.data(), taille) < 0) LeverErreurLecture();
      ++i;
      continue;
    }
    // A run of zero-size fields reads nothing but still sets each element to an empty value.
    if (total > 0 && AFormatter->ReadBytes(groupe, total) < 0) LeverErreurLecture();
    int32_t position = 0;
    for (; i < fin; ++i) {
      const int32_t t = FChampsLectureDirecte[i];
      QByteArray& octets = elements[i].Octets;
      if (octets.size() != t) octets = QByteArray(t, '\0');
      if (t > 0) std::memcpy(octets.data(), groupe + position, size_t(t));
      position += t;
    }
  }
  return true;
}

TRef<IResultat> TNetXi::LireEntete(IFormatter* AFormatter) {
  uint8_t octets[8];
  bool lu = false;
  try {
    lu = AFormatter->ReadBytes(octets, 8) == 8;
  } catch (const EReadError&) {
  }
  // A short read and a read error both raise the same exception.
  if (!lu) throw EExceptionLectureStream(TRef<IResultat>(CreerErreur(::Format(LireChaine(SErreurLectureEntete_S), GetNom()))));
  // The last identifier comes from the file, so creations after the read continue from it.
  if (FTable) FTable->SetDernierIdent(qFromLittleEndian<uint32_t>(octets));
  FNombreArticlesEntete = qFromLittleEndian<uint32_t>(octets + 4);
  return nullptr;
}

TRef<IResultat> TNetXi::LireDonnees(IFormatter* AFormatter) {
  TRef<IErreur> erreurs;
  // Each article takes at least its marker: a count the bytes left cannot hold is a shifted stream.
  if (FFormat.Canary != 0 && int64_t(FNombreArticlesEntete) * 4 > OctetsRestantsFormatter(AFormatter))
    throw EExceptionLectureStream(TRef<IResultat>(CreerErreur(::Format(LireChaine(SCanaryNonVerifie_S), GetNom()))));
  PreparerLectureDirecte();
  // Room for the articles announced, as far as the bytes left can hold them.
  if (FTable && FTailleMinimaleArticle > 0) {
    // For example, 1000 announced, an 18-byte minimum and 9000 bytes left reserve room for 500.
    const int64_t possibles = OctetsRestantsFormatter(AFormatter) / FTailleMinimaleArticle;
    FTable->ReserverArticles(int32_t(std::min<int64_t>(FNombreArticlesEntete, std::min<int64_t>(possibles, INT32_MAX))));
  }
  // One buffer serves every article of the read.
  TTamponArticle tampon(*FTable);
  // The indexes place the articles read all at once when the read ends, whichever way it ends (a
  // placement that fails then is done again by the next use of the index).
  struct TChargementTable {
    TXi* Table;
    explicit TChargementTable(TXi* ATable) : Table(ATable) { Table->DebutChargement(); }
    ~TChargementTable() {
      try {
        Table->FinChargement();
      } catch (...) {
      }
    }
  } chargement(FTable);
  // The articles are read in one lot: the formatter looks at its stream once for all of them.
  TBinaryFormatter::TLot lot(AFormatter);
  // A shifted stream raises from LireUnArticle and stops the loop; article errors are collected
  // and the loop goes on.
  for (uint32_t i = 0; i < FNombreArticlesEntete; ++i) LireUnArticle(AFormatter, erreurs, tampon.Get());
  return TRef<IResultat>(erreurs);
}

void TNetXi::LireUnArticle(IFormatter* AFormatter, TRef<IErreur>& AErreur, void* ATampon) {
  // The texts of the errors are made only when an error is added.
  const auto entete = [this] { return ::Format(LireChaine(SLireDonneeErreurChargement_S), GetNom()); };
  const auto conversion = [this] { return ::Format(LireChaine(SLireArticleErreurConvertion_S), GetNom()); };
  if (FFormat.Canary != 0) {
    uint8_t octets[4];
    bool lu = false;
    try {
      lu = AFormatter->ReadBytes(octets, 4) == 4;
    } catch (const EReadError&) {
    }
    const uint32_t marqueur = qFromLittleEndian<uint32_t>(octets);
    // An article marked as not written is recorded as an error and skipped: nothing follows its
    // marker.
    if (lu && marqueur == KMarqueurArticleNonEcrit) {
      AjouterAErreur(CreerErreur(::Format(LireChaine(SArticleNonEcrit_S), GetNom())).get(), AErreur, entete());
      return;
    }
    // Any other marker means the stream is shifted, and the whole read stops.
    if (!lu || marqueur != KMarqueurArticle)
      throw EExceptionLectureStream(TRef<IResultat>(CreerErreur(::Format(LireChaine(SCanaryNonVerifie_S), GetNom()))));
  }
  TRef<IErreur> erreur;
  try {
    LireValeurConteneur(AFormatter, FConteneurArticle.get());
    // Defaults first, so fields the value leaves out keep the table's defaults.
    FTable->RemplirParDefaut(ATampon);
    TRef<IResultat> r = LireArticle(FConteneurArticle.get(), ATampon, 0);
    if (r) {
      // A result saying the article is ignored drops it with no error.
      if (Supports<IArticleIgnore>(r)) return;
      AjouterResultatAErreur(r.get(), erreur, conversion());
    } else {
      const uint32_t ident = FTable->GetIdent(ATampon);
      // An identifier of 0 in a table with identifiers is rejected, not created.
      if (FTable->AIdent() && ident == 0) {
        AjouterAErreur(CreerErreur(::Format(LireChaine(SLireArticleIdentZero_S), GetNom())).get(), erreur, conversion());
      } else {
        // Raising the last identifier to the highest one read keeps later creations from reusing
        // any of them.
        if (ident > FTable->DernierIdent()) FTable->SetDernierIdent(ident);
        // The buffer is filled again for the next article: the new one takes its fields.
        const uint32_t numero = FTable->CreerArticleDepuisTampon(ATampon);
        if (numero == 0) {
          AjouterAErreur(CreerErreur(::Format(LireChaine(SLireArticleErreurCreation_SS), GetNom(), TexteRefus())).get(),
                         erreur, conversion());
        } else {
          r = ApresCreationParLecture(FConteneurArticle->FValeur, numero, ATampon);
          if (r) AjouterResultatAErreur(r.get(), erreur, conversion());
        }
      }
    }
  } catch (const EExceptionDeserialisationArticle& e) {
    // A deserialisation error counts against this article only; reading goes on with the next one.
    AjouterAErreur(CreerErreur(e.Message()).get(), erreur, conversion());
  }
  // Article errors sit under the conversion heading and are then added under the table's loading
  // heading.
  if (erreur) AjouterAErreur(erreur.get(), AErreur, entete());
}

// ---------------------------------------------------------------------------------------------
// TNetXiTrans

TNetXiTrans::~TNetXiTrans() {
  // A deletion command still held is released with its owner.
  if (FCommandeSuppression) TLibererOrdre()(FCommandeSuppression);
}

void TNetXiTrans::AvantChangementArticle(int32_t AGenre, uint32_t ANumero, const void* ADonnees) {
  if (!FBaseXi) return;
  static constexpr TypeOperation operations[] = {cNotifAvantCreation, cNotifAvantModification, cNotifAvantSuppression};
  // The operations table is indexed by the kind, in the order creation, modification, deletion;
  // kinds outside 0 to 2 are not notified.
  if (AGenre < 0 || AGenre > 2) return;
  FBaseXi->Publisher().NotifierTable(FTable, operations[AGenre], const_cast<void*>(ADonnees), ANumero);
}

void TNetXiTrans::ApresChangementArticle(int32_t AGenre, uint32_t ANumero) {
  if (!FBaseXi) return;
  TypeOperation operation;
  switch (AGenre) {
    case KChangementCreation:
      operation = cNotifApresCreation;
      break;
    case KChangementModification:
      operation = cNotifApresModification;
      break;
    case KChangementSuppression:
      operation = cNotifApresSuppression;
      // After a deletion the number is 0: the article no longer exists.
      ANumero = 0;
      break;
    default:
      return;
  }
  TBaseXi* baseXi = FBaseXi;
  TXiClientServeur_* table = FTable;
  // The lambda holds copies of the base, table and number, not this object, so it can run at
  // commit time.
  auto publier = [baseXi, table, operation, ANumero] {
    baseXi->Publisher().NotifierTable(table, operation, nullptr, ANumero);
  };
  // The subscribers learn of a change only once it is committed.
  if (auto* base = dynamic_cast<INetBaseTrans*>(GetBase()))
    base->AjouterEffetApresCommit(std::move(publier));
  else
    publier();
}

void TNetXiTrans::Changer(const std::function<void()>& AChangement) {
  // Outside any transaction, a change goes to the journal at once. Made in a transaction of its
  // own, a change whose commit is refused (the disk full, the file gone) is rolled back where it
  // is held, in the table: it is never written later by a rewrite of the whole base, nor seen.
  auto* base = dynamic_cast<INetBaseCommandes*>(GetBase());
  // The change runs directly when a transaction is already open, when no provider or command base
  // exists, or when tracking, commands or the journal are off.
  IBaseTrans* transactions = FBaseXi ? FBaseXi->BaseTrans() : nullptr;
  TRef<ITransactionBase> courante;
  if (transactions) transactions->GetTransactionCourante(courante);
  if (!base || !transactions || courante || !base->SuiviModificationsActif() || !base->CommandesRequises() ||
      !base->JournalCommandesActif()) {
    AChangement();
    return;
  }
  TRef<ITransactionBase> transaction;
  transactions->CreerTransaction(false, transaction);
  // When no transaction can be created, the change runs without one.
  if (!transaction) {
    AChangement();
    return;
  }
  ValiderOuAnnuler(*transaction, AChangement);
}

void TNetXiTrans::ChangementEffectue(int32_t AGenre, uint32_t ANumero) {
  INetBaseCommandes* base = dynamic_cast<INetBaseCommandes*>(GetBase());
  if (!base) return;
  // No command is made while tracking, required commands or the journal is off.
  if (!base->SuiviModificationsActif() || !base->CommandesRequises() || !base->JournalCommandesActif()) return;
  auto commande = CreerOrdre<TCommandeModificationArticle>(this, ANumero, AGenre);
  // A deletion's command is held until FinSuppression knows whether the deletion happened; a held
  // one not yet settled is released and replaced.
  if (AGenre == KChangementSuppression) {
    if (FCommandeSuppression) TLibererOrdre()(FCommandeSuppression);
    FCommandeSuppression = commande.release();
    return;
  }
  base->AjouterCommande(commande.release(), 0);
}

void TNetXiTrans::FinSuppression(bool AEffectuee) {
  // The field is cleared before anything else, so the command is handed on or released exactly
  // once.
  TCommandeModification* commande = FCommandeSuppression;
  FCommandeSuppression = nullptr;
  if (!commande) return;
  if (!AEffectuee) {
    TLibererOrdre()(commande);
    return;
  }
  if (auto* base = dynamic_cast<INetBaseCommandes*>(GetBase()))
    base->AjouterCommande(commande, 0);
  else
    TLibererOrdre()(commande);
}

// ---------------------------------------------------------------------------------------------
// TPersistanceBidonPourIdentsAuto

uint32_t TPersistanceBidonPourIdentsAuto::Creer(void* ADonnees) {
  TTamponArticle tampon(*FTable);
  FTable->Descripteur().Copier(ADonnees, tampon.Get());
  // The identifier is taken and advanced before the creation and restored on failure. For example,
  // with a last identifier of 7 the article gets 8; if the creation is refused or throws, the last
  // identifier returns to 7.
  const uint32_t ancien = FTable->DernierIdent();
  FTable->SetDernierIdent(ancien + 1);
  FTable->SetIdent(tampon.Get(), ancien + 1);
  uint32_t numero = 0;
  try {
    numero = FTable->CreerArticle(tampon.Get());
  } catch (...) {
    FTable->SetDernierIdent(ancien);
    throw;
  }
  if (numero == 0) {
    FTable->SetDernierIdent(ancien);
    throw EExceptionCreationImpossible(FTable);
  }
  return numero;
}

bool TPersistanceBidonPourIdentsAuto::Modifier(uint32_t ANumero, void* ADonnees) {
  // A refusal raises rather than returning false.
  if (!FTable->ModifierArticle(ANumero, ADonnees)) throw EExceptionModificationImpossible();
  return true;
}

bool TPersistanceBidonPourIdentsAuto::Supprimer(uint32_t ANumero) {
  // A failed deletion is reported as a nonexistent article.
  if (!FTable->SupprimerArticle(ANumero)) throw EExceptionArticleInexistant(FTable, ANumero);
  return true;
}

// The table's class name followed by "_tmp".
QString TPersistanceBidonPourIdentsAuto::GetNom() const { return FTable->NomClasse() + QStringLiteral("_tmp"); }

// ---------------------------------------------------------------------------------------------
// Converters

void TTranslateurCardinal::AjouterTranslation(uint32_t AAncien, uint32_t ANouveau) {
  // A duplicate former identifier raises and the first mapping stays.
  if (!FTranslations.emplace(AAncien, ANouveau).second) throw EListError(LireChaine(SDuplicateItem));
}

uint32_t TTranslateurCardinal::Translater(uint32_t AAncien) {
  // 0 maps to 0, and an identifier with no mapping also gives 0.
  if (AAncien == 0) return 0;
  const auto i = FTranslations.find(AAncien);
  return i == FTranslations.end() ? 0 : i->second;
}

TDictionnaireConvertisseurs::~TDictionnaireConvertisseurs() {
  // The dictionary owns its converters and releases each one.
  for (auto& [nom, convertisseur] : FConvertisseurs) convertisseur->Liberer();
  FConvertisseurs.clear();
}

TObjetInterfacable* TDictionnaireConvertisseurs::Get(const QString& ANom) const {
  const auto i = FConvertisseurs.find(ANom);
  return i == FConvertisseurs.end() ? nullptr : i->second;
}

void TDictionnaireConvertisseurs::AjouterTranslateur(const QString& ANom, TObjetInterfacable* ATranslateur) {
  // A null converter is ignored. On a duplicate name the converter is released before raising, so
  // the dictionary owns it even when adding fails.
  if (!ATranslateur) return;
  if (FConvertisseurs.count(ANom) != 0) {
    ATranslateur->Liberer();
    throw EListError(LireChaine(SDuplicateItem));
  }
  FConvertisseurs.emplace(ANom, ATranslateur);
  // Converters with a post-read hook are listed in the order they were added.
  if (Supports<IConvertisseurPostLecture>(ATranslateur->CommeInterface())) FListeConvertisseursPostLecture << ANom;
}

void TDictionnaireConvertisseurs::AjouterTranslateurCardinal(const QString& ANom) {
  AjouterTranslateur(ANom, ::Creer<TTranslateurCardinal>());
}

void TDictionnaireConvertisseurs::AjouterTranslation(const QString& ANom, uint32_t AAncien, uint32_t ANouveau) {
  TObjetInterfacable* convertisseur = Get(ANom);
  // An unknown name, or a converter that is not a cardinal translator, is ignored.
  if (!convertisseur) return;
  if (TRef<ITranslateurCardinal> t = Supports<ITranslateurCardinal>(convertisseur->CommeInterface()))
    t->AjouterTranslation(AAncien, ANouveau);
}

uint32_t TDictionnaireConvertisseurs::Translater(const QString& ANom, uint32_t AAncien) const {
  TObjetInterfacable* convertisseur = Get(ANom);
  // 0 when the name is unknown or is not a translator.
  if (!convertisseur) return 0;
  if (TRef<ITranslateurCardinal> t = Supports<ITranslateurCardinal>(convertisseur->CommeInterface()))
    return t->Translater(AAncien);
  return 0;
}

void TDictionnaireConvertisseurs::TraiterPostLecture() {
  for (const QString& nom : FListeConvertisseursPostLecture) {
    TObjetInterfacable* convertisseur = Get(nom);
    if (!convertisseur) continue;
    // Each hook runs in the order it was added; a failure other than a lack of memory is ignored
    // so the remaining hooks still run.
    try {
      if (TRef<IConvertisseurPostLecture> c = Supports<IConvertisseurPostLecture>(convertisseur->CommeInterface()))
        c->TraiterPostLecture();
    } catch (const std::bad_alloc&) {
      throw;
    } catch (...) {
    }
  }
}
