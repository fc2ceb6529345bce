/*
 * Builds and serves the translation table. A module's CHAINES text is read first, then DRC lists
 * from a named file and from every module's resources are applied, and refused translations are
 * journalled. Lookups by name or by (number, module) run under the dictionary's lock. A language
 * change takes two steps: AccepterModule builds the new table and parks it, and ModuleChange swaps
 * it in only for that same module. A process-wide singleton state with its own mutex creates the
 * dictionary on the main thread and keeps one counted reference until finalisation.
 * ChargerChaineRessource reads through that singleton and falls back on the compiled catalogue.
 */
#include "traduction.h"

#include "encodage_texte.h"
#include "format.h"
#include "journal_evenements.h"
#include "thread_principal.h"
#include "trace.h"

#include <QFile>

namespace {

// The presence of this entry turns on the reporting of unknown strings, its value (tested at 173)
// turns on value comparison, and EstOperationnel requires it to be non-empty.
const QString CleLocale = QStringLiteral("ChangementDeLangue_RS_LocaleModuleDeRessources");
// EstOperationnel requires the table to know this number for the executable module.
constexpr uint16_t PremierIdRessource = 65535;
// Limit applied only to the compiled catalogue fallback in ChargerChaineRessource.
constexpr int LongueurMaximaleTableChaines = 4096;

// The byte-order mark is detected with ANSI as the default, and its length (the returned count) is
// skipped before decoding. The encoding object is released once the text is decoded.
QString DecoderTexteDRC(const QByteArray& AOctets) {
  const TEncodage* encodage = nullptr;
  const int marque = DetecterEncodage(AOctets, encodage, TEncodage::Ansi());
  const QString texte = encodage->Decoder(QByteArrayView(AOctets).sliced(marque));
  LibererEncodage(encodage);
  return texte;
}

// One warning entry per refusal, naming the key and quoting the translation and the compiled text
// side by side.
void JournaliserRefus(const std::vector<TypeTraductionRefusee>& ARefus) {
  for (const TypeTraductionRefusee& r : ARefus)
    JournaliserTraduction(LireChaine(PrioriteWarning), Format(LireChaine(Traduction_RS_TraductionRefusee), r.Cle),
                          QStringLiteral("« ") + r.Traduction + QStringLiteral(" » / « ") + r.TexteCompile +
                              QStringLiteral(" »"));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Dictionary

TDictionnaireTraductions::TDictionnaireTraductions(const QString& ANomFichierDRC, TCustomTraceur* ATraceur)
    : TObjetInterfacable(true), FNomFichierDRC(ANomFichierDRC), FTraceur(ATraceur) {
  // The dictionary starts on the executable's resource module, so EstOperationnel stays false
  // until another module has been swapped in.
  FModule = TModulesRessources::ModuleRessources(HandleModuleExecutable);
  FTable = ConstruireTable(FModule);
}

std::unique_ptr<TTableTraductions> TDictionnaireTraductions::ConstruireTable(TypeHandleModule AModule) {
  auto table = std::make_unique<TTableTraductions>();
  // CHAINES is read before any DRC pass, so the DRC lists find the translations already in place
  // to number and to check.
  if (std::optional<QByteArray> chaines = TModulesRessources::Ressource(AModule, QStringLiteral("CHAINES")))
    LireChaines(*chaines, *table, FTraceur);
  // With a trace, the strings unknown to the translations are reported, and with the French
  // translations the values are compared with the compiled ones.
  bool signaler = false;
  // Without a tracer both flags stay false, so nothing is reported or compared.
  bool comparer = false;
  if (FTraceur) {
    if (const TTraduction* locale = table->ChercherTraduction(CleLocale)) {
      signaler = true;
      comparer = locale->FValeur == QLatin1String("1036");
    }
  }
  std::vector<TypeTraductionRefusee> refus;
  // Passes whether no DRC file is named before the resource DRC lists are read.
  TModulesRessources::DefinirDRCExecutable(FNomFichierDRC.isEmpty());
  if (!FNomFichierDRC.isEmpty()) {
    QFile f(FNomFichierDRC);
    QByteArray octets;
    // An unopenable or oversized file leaves the bytes empty, and the trace line and AppliquerDRC
    // still run on that empty text.
    if (f.open(QIODevice::ReadOnly) && f.size() <= TailleMaximaleModuleRessources) octets = f.readAll();
    TCustomTraceur::TracerChaine(FTraceur, QStringLiteral("Analyse du fichier DRC ") + FNomFichierDRC);
    AppliquerDRC(DecoderTexteDRC(octets), HandleModuleExecutable, *table, comparer, signaler, FTraceur, refus);
  }
  // Every module carrying a DRC resource is applied, and refusals from all passes accumulate in
  // one list.
  for (TypeHandleModule m : TModulesRessources::ListeModules()) {
    const std::optional<QByteArray> drc = TModulesRessources::Ressource(m, QStringLiteral("DRC"));
    if (!drc) continue;
    TCustomTraceur::TracerChaine(FTraceur, QStringLiteral("Analyse du DRC en ressource dans le module $%0:x (%1:s)"),
                                 {uint64_t(m), TModulesRessources::NomFichier(m)});
    // Comparison and reporting apply only to the executable's own DRC. For example, with comparer
    // true, a library module gets false for both flags.
    const bool executable = m == HandleModuleExecutable;
    AppliquerDRC(DecoderTexteDRC(*drc), m, *table, comparer && executable, signaler && executable, FTraceur, refus);
  }
  // Journalled once, after every DRC pass, so an exception from AppliquerDRC leaves nothing
  // journalled.
  JournaliserRefus(refus);
  return table;
}

// The table is built without the lock and only the parking is locked. A second acceptance replaces
// any table parked before. A missing CHAINES resource is checked as empty bytes, which
// DefautModuleChaines reports as holding no text.
bool TDictionnaireTraductions::AccepterModule(TypeHandleModule AModule) {
  // A module that holds no text, or that is cut short, is refused (the loading has said why).
  const std::optional<QByteArray> texte = TModulesRessources::Ressource(AModule, QStringLiteral("CHAINES"));
  if (!DefautModuleChaines(texte.value_or(QByteArray())).isEmpty()) return false;
  std::unique_ptr<TTableTraductions> table = ConstruireTable(AModule);
  std::lock_guard verrou(FVerrou);
  FTableEnAttente = std::move(table);
  FModuleEnAttente = AModule;
  return true;
}

void TDictionnaireTraductions::ModuleChange(TypeHandleModule AModule) {
  // Declared before the guard so that it is destroyed after the guard releases: the old table is
  // freed outside the lock.
  std::unique_ptr<TTableTraductions> ancienne;
  std::lock_guard verrou(FVerrou);
  // A notification for another module, or with nothing parked, keeps the current table.
  if (!FTableEnAttente || FModuleEnAttente != AModule) return;
  ancienne = std::move(FTable);
  FTable = std::move(FTableEnAttente);
  FModule = FModuleEnAttente;
  FModuleEnAttente = 0;
}

// An unknown key and an empty translation both give an empty string.
QString TDictionnaireTraductions::Traduire(const QString& ACle) {
  std::lock_guard verrou(FVerrou);
  const TTraduction* t = FTable ? FTable->ChercherTraduction(ACle) : nullptr;
  return t ? t->FValeur : QString();
}

QString TDictionnaireTraductions::TraduireRessource(uint16_t AIdRessource, TypeHandleModule AModule) {
  return ChercherRessource(AIdRessource, AModule).value_or(QString());
}

std::optional<QString> TDictionnaireTraductions::ChercherRessource(uint16_t AIdRessource, TypeHandleModule AModule) {
  std::lock_guard verrou(FVerrou);
  const TTraduction* t = FTable ? FTable->ChercherTraduction(AIdRessource, AModule) : nullptr;
  if (!t) return std::nullopt;
  return t->FValeur;
}

void TDictionnaireTraductions::Personnaliser(IPersonnalisationTraductions* APersonnalisation) {
  if (!APersonnalisation) return;
  // The personalisation may itself read resource strings, which takes this lock (and the
  // singleton's before it): it works on a copy, with no lock held.
  std::vector<std::pair<QString, QString>> valeurs;
  // Used only to compare identities afterwards, never dereferenced.
  const TTableTraductions* table = nullptr;
  {
    std::lock_guard verrou(FVerrou);
    if (!FTable) return;
    table = FTable.get();
    valeurs = FTable->Valeurs();
  }
  // The key is ignored here. Each value is changed in place in the copy, then written back by key.
  for (auto& [cle, valeur] : valeurs) APersonnalisation->Personnaliser(valeur);
  std::lock_guard verrou(FVerrou);
  // A module change meanwhile replaced the table: its texts are not this personalisation's.
  if (FTable.get() == table) FTable->RemplacerValeurs(valeurs);
}

bool TDictionnaireTraductions::EstOperationnel() {
  std::lock_guard verrou(FVerrou);
  // While still on the executable's module no language module has been accepted, so the dictionary
  // is not operational.
  if (FModule == HandleModuleExecutable || !FTable) return false;
  const TTraduction* locale = FTable->ChercherTraduction(CleLocale);
  return FTable->ChercherTraduction(PremierIdRessource, HandleModuleExecutable) && locale && !locale->FValeur.isEmpty();
}

TypeHandleModule TDictionnaireTraductions::Module() {
  std::lock_guard verrou(FVerrou);
  return FModule;
}

// ---------------------------------------------------------------------------------------------
// Singleton

namespace {

// Shared by every static member below and guarded by Verrou.
struct TypeEtatSingleton {
  std::mutex Verrou;
  TDictionnaireTraductions* Dictionnaire = nullptr;  // one counted reference held
  // Makes a GetDictionnaire call made during the dictionary's own construction return nil instead
  // of creating a second one.
  bool CreationEnCours = false;
  // Blocks any new creation after Finaliser until Reouvrir clears it.
  bool Finalise = false;
  // Ensures finalisation is registered once per creation. Finaliser resets it so that a dictionary
  // made after Reouvrir registers again.
  bool Inscrit = false;
  QString FichierDRC;
};
TypeEtatSingleton& EtatSingleton() {
  static TypeEtatSingleton etat;
  return etat;
}

}  // namespace

// Hands back a new counted reference. The file name is copied under the lock, and construction
// runs with no lock held.
TRef<IDictionnaireTraductions> TSingletonDictionnaireTraductions::GetDictionnaire() {
  TypeEtatSingleton& e = EtatSingleton();
  // Counted references are not atomic: other threads reach the texts through ChercherRessource.
  if (!EstThreadPrincipal()) return nullptr;
  QString fichierDRC;
  {
    std::lock_guard verrou(e.Verrou);
    if (e.Dictionnaire) return TRef<IDictionnaireTraductions>(e.Dictionnaire);
    if (e.CreationEnCours || e.Finalise) return nullptr;
    e.CreationEnCours = true;
    fichierDRC = e.FichierDRC;
  }
  TDictionnaireTraductions* d = nullptr;
  // If construction throws, CreationEnCours is cleared so a later call can retry, and the
  // exception propagates.
  try {
    d = Creer<TDictionnaireTraductions>(fichierDRC);
  } catch (...) {
    std::lock_guard verrou(e.Verrou);
    e.CreationEnCours = false;
    throw;
  }
  TRef<IDictionnaireTraductions> r(d);
  {
    std::lock_guard verrou(e.Verrou);
    e.Dictionnaire = d;
    // This extra reference is the singleton's own, and Finaliser releases it. The caller's
    // reference is r.
    d->_AddRef();
    e.CreationEnCours = false;
    if (!e.Inscrit) {
      e.Inscrit = true;
      InscrireFinalisation({"TSingletonDictionnaireTraductions", &TSingletonDictionnaireTraductions::Finaliser});
    }
  }
  TChangementDeLangue::EnregistrerNotifiable(r.get());
  return r;
}

// The dictionary is detached under the lock so ChercherRessource can no longer reach it, then
// unregistered and released outside the lock. With no dictionary, this call only marks the state
// finalised.
void TSingletonDictionnaireTraductions::Finaliser() {
  TypeEtatSingleton& e = EtatSingleton();
  TDictionnaireTraductions* d = nullptr;
  {
    std::lock_guard verrou(e.Verrou);
    d = std::exchange(e.Dictionnaire, nullptr);
    e.Finalise = true;
    e.Inscrit = false;
  }
  if (!d) return;
  TChangementDeLangue::DesenregistrerNotifiable(d);
  d->_Release();
}

// Only a dictionary created afterwards reads this name.
void TSingletonDictionnaireTraductions::DefinirFichierDRC(const QString& ANomFichier) {
  TypeEtatSingleton& e = EtatSingleton();
  std::lock_guard verrou(e.Verrou);
  e.FichierDRC = ANomFichier;
}

QString TSingletonDictionnaireTraductions::FichierDRC() {
  TypeEtatSingleton& e = EtatSingleton();
  std::lock_guard verrou(e.Verrou);
  return e.FichierDRC;
}

void TSingletonDictionnaireTraductions::Reouvrir() {
  TypeEtatSingleton& e = EtatSingleton();
  std::lock_guard verrou(e.Verrou);
  e.Finalise = false;
}

std::optional<QString> TSingletonDictionnaireTraductions::ChercherRessource(uint16_t AIdRessource,
                                                                            TypeHandleModule AModule) {
  TypeEtatSingleton& e = EtatSingleton();
  {
    // The dictionary cannot go while the lock is held: finalisation takes it first.
    std::lock_guard verrou(e.Verrou);
    // Takes the singleton's lock and then the dictionary's, which is the order the comment in
    // Personnaliser relies on.
    if (e.Dictionnaire) return e.Dictionnaire->ChercherRessource(AIdRessource, AModule);
  }
  // The first load on the main thread makes the dictionary.
  if (TRef<IDictionnaireTraductions> d = GetDictionnaire())
    return static_cast<TDictionnaireTraductions*>(d.get())->ChercherRessource(AIdRessource, AModule);
  return std::nullopt;
}

// On the main thread, the dictionary's answer is final, even when empty. Elsewhere the singleton
// lookup is tried. Without an answer, only the executable's compiled text is used, cut to 4096
// characters: a 5000-character text yields its first 4096.
QString ChargerChaineRessource(uint16_t AIdRessource, TypeHandleModule AModule) {
  if (TRef<IDictionnaireTraductions> d = TSingletonDictionnaireTraductions::GetDictionnaire())
    return d->TraduireRessource(AIdRessource, AModule);
  if (std::optional<QString> t = TSingletonDictionnaireTraductions::ChercherRessource(AIdRessource, AModule))
    return *t;
  const TypeChaineRessource* c =
      AModule == HandleModuleExecutable ? TCatalogueChaines::ChercherParNumero(AIdRessource) : nullptr;
  return c ? QString::fromUtf8(c->Texte).left(LongueurMaximaleTableChaines) : QString();
}

void VerifierTraductionChargee() {
  TRef<IDictionnaireTraductions> d = TSingletonDictionnaireTraductions::GetDictionnaire();
  // Raises when no dictionary can be had, for instance off the main thread or after finalisation,
  // or when it is not operational.
  if (!d || !d->EstOperationnel()) throw EExceptionTraductionAbsente(LireChaine(Traduction_RS_InstallationIncorrecte));
}

void ChainerVerificationTraduction(std::function<void()>& ACrochet) {
  std::function<void()> precedent = ACrochet;
  // The previous hook is captured by value. If it throws, the translation check does not run.
  ACrochet = [precedent]() {
    if (precedent) precedent();
    VerifierTraductionChargee();
  };
}
