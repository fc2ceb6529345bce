/*
 * Keeps the process's network bases by number, each entry pairing a network base with its
 * in-memory tables, both owned by the list. Instancier asks an instantiator for a pair, stores it,
 * links the base to its tables, tells the global-tables hook and publishes ELB_AjoutCreation.
 * FreeNetBase tells the hook nil, publishes ELB_Suppression and then frees the pair, while Vider
 * and the destructor free without notification. A lazily made process-wide list backs
 * GetNetBasePubliee, and the published-base service answers a peer with its network identifier,
 * the GUID described field by field so a generic proxy can carry it.
 */
#include "liste_bases.h"

#include "base_xi.h"
#include "exceptions.h"
#include "net_base.h"
#include "proxies_services.h"

#include <QFileInfo>

#include <cstddef>
#include <memory>

namespace {

// The texts of the events, in the order of the enumeration.
const char* const NomsEvenementsListeBases[] = {"ELB_AjoutCreation", "ELB_AjoutManuel", "ELB_Suppression"};

// Null when the entry has no network base interface or its object is not a TNetBase.
TNetBase* NetBaseDe(const TypeCoupleBaseXiNetBase& ACouple) {
  return ACouple.NetBase ? dynamic_cast<TNetBase*>(ACouple.NetBase->GetObjetNetBase()) : nullptr;
}

}  // namespace

// --- Publisher ------------------------------------------------------------------------------------

QStringList TPublisherListeBases::EvenementListeBases(TypeEvenementListeBase AEvenement) {
  // Guards the array index: a value outside the enumeration gives an empty path.
  if (AEvenement < ELB_AjoutCreation || AEvenement > ELB_Suppression) return {};
  return {QString::fromLatin1(NomsEvenementsListeBases[AEvenement])};
}

void TPublisherListeBases::NotifierEvenementListeBases(TypeEvenementListeBase AEvenement,
                                                       TypeCoupleBaseXiNetBase* ACouple) {
  Notifier(EvenementListeBases(AEvenement), ACouple);
}

// Exact, case-sensitive comparison: "ELB_Suppression" gives 2, "elb_suppression" gives -1.
int32_t TPublisherListeBases::QuelEvenementListeBases(const QString& AMorceauEvt) {
  for (int32_t i = ELB_AjoutCreation; i <= ELB_Suppression; ++i)
    if (AMorceauEvt == QLatin1String(NomsEvenementsListeBases[i])) return i;
  return -1;
}

// --- List -----------------------------------------------------------------------------------------

TListeNetBases::TListeNetBases(IInstanciateurBase* AInstanciateur) : FInstanciateurBase(AInstanciateur) {}

TListeNetBases::~TListeNetBases() { Vider(); }

TNetBase* TListeNetBases::Instancier(int32_t ANumero, IInstanciateurBase* AInstanciateur) {
  if (ANumero < 0) throw EInvalidOperation(Format(LireChaine(SListIndexError), ANumero));
  IInstanciateurBase* instanciateur = AInstanciateur ? AInstanciateur : FInstanciateurBase.get();
  if (!instanciateur) throw EInvalidOperation(LireChaine(SListeBasesSansInstanciateur));
  // The array grows with empty entries: number 5 in an array of 2 makes it 6 long, entries 2 to 4
  // empty.
  if (std::size_t(ANumero) >= FCouplesBases.size()) FCouplesBases.resize(std::size_t(ANumero) + 1);
  // A base already at that number is freed as FreeNetBase frees it: overwriting it would lose it
  // while its observers still hold it.
  if (FCouplesBases[std::size_t(ANumero)].NetBase || FCouplesBases[std::size_t(ANumero)].BaseXi) FreeNetBase(ANumero);

  // If CreerBase raises, nothing is stored at that number.
  TypeCoupleBaseXiNetBase couple = instanciateur->CreerBase(ANumero);
  FCouplesBases[std::size_t(ANumero)] = couple;
  TNetBase* netBase = NetBaseDe(couple);
  // The base hands its proxy list to its tables here.
  if (netBase) netBase->SetBaseXi(couple.BaseXi);
  if (FMajGlobalesTablesXi) FMajGlobalesTablesXi->MajGlobalesTablesXi(ANumero, couple.BaseXi);
  // Observers get the local copy, so changing their data leaves the entry as it is.
  FPublisher.NotifierEvenementListeBases(ELB_AjoutCreation, &couple);
  return netBase;
}

const TypeCoupleBaseXiNetBase* TListeNetBases::GetCouple(int32_t ANumero) const {
  if (ANumero < 0 || std::size_t(ANumero) >= FCouplesBases.size()) return nullptr;
  return &FCouplesBases[std::size_t(ANumero)];
}

TNetBase* TListeNetBases::GetNetBase(int32_t ANumero) const {
  const TypeCoupleBaseXiNetBase* couple = GetCouple(ANumero);
  return couple ? NetBaseDe(*couple) : nullptr;
}

TBaseXi* TListeNetBases::GetBaseXi(int32_t ANumero) const {
  const TypeCoupleBaseXiNetBase* couple = GetCouple(ANumero);
  return couple ? couple->BaseXi : nullptr;
}

// Nothing happens for an entry without a network base, even when it holds tables.
void TListeNetBases::FreeNetBase(int32_t ANumero) {
  if (ANumero < 0 || std::size_t(ANumero) >= FCouplesBases.size()) return;
  TypeCoupleBaseXiNetBase& couple = FCouplesBases[std::size_t(ANumero)];
  if (!couple.NetBase) return;
  // The hook hears nil before the observers, while both objects still live.
  if (FMajGlobalesTablesXi) FMajGlobalesTablesXi->MajGlobalesTablesXi(ANumero, nullptr);
  // The observers hear of the pair while both objects still live (a copy of it: they may change
  // the list); both are freed even when one of them raises.
  TypeCoupleBaseXiNetBase annonce = couple;
  struct TLiberation {
    TListeNetBases* Liste;
    int32_t Numero;
    TypeCoupleBaseXiNetBase Couple;
    // Runs after the notification, and also when an observer raises. The entry is cleared only
    // while the array still reaches that number and the entry still holds the announced pair,
    // since an observer may have put another base there; the announced pair is freed either way.
    ~TLiberation() {
      if (std::size_t(Numero) < Liste->FCouplesBases.size()) {
        TypeCoupleBaseXiNetBase& entree = Liste->FCouplesBases[std::size_t(Numero)];
        if (entree.NetBase == Couple.NetBase && entree.BaseXi == Couple.BaseXi) entree = TypeCoupleBaseXiNetBase();
      }
      Liste->LibererCouple(Couple);
    }
  } liberation{this, ANumero, annonce};
  FPublisher.NotifierEvenementListeBases(ELB_Suppression, &annonce);
}

void TListeNetBases::LibererCouple(TypeCoupleBaseXiNetBase& ACouple) noexcept {
  // The entry is emptied before anything is freed, so code reached from Liberer finds no entry
  // pointing at objects being freed.
  TypeCoupleBaseXiNetBase couple = ACouple;
  ACouple = TypeCoupleBaseXiNetBase();
  if (couple.NetBase) {
    // The network base goes through Liberer only when its object is a TObjetInterfacable; the
    // tables are deleted after it.
    if (auto* objet = dynamic_cast<TObjetInterfacable*>(couple.NetBase->GetObjetNetBase())) objet->Liberer();
  }
  delete couple.BaseXi;
}

void TListeNetBases::Vider() {
  for (TypeCoupleBaseXiNetBase& couple : FCouplesBases) LibererCouple(couple);
  FCouplesBases.clear();
}

int32_t TListeNetBases::RangNetBase(const TNetBase* ANetBase) const {
  if (!ANetBase) return -1;
  // Linear scan; the first entry holding that base wins.
  for (std::size_t i = 0; i < FCouplesBases.size(); ++i)
    if (NetBaseDe(FCouplesBases[i]) == ANetBase) return int32_t(i);
  return -1;
}

bool TListeNetBases::NetBaseAssignee(int32_t ANumero) const { return GetNetBase(ANumero) != nullptr; }

bool TListeNetBases::NetBaseChargee(int32_t ANumero) const {
  TNetBase* base = GetNetBase(ANumero);
  return base && base->EstChargee();
}

bool TListeNetBases::NetBaseModifiee(int32_t ANumero) const {
  TNetBase* base = GetNetBase(ANumero);
  if (!base) return false;
  // Modified means the base's work session has started.
  TRef<ISessionDeTravail> session = Supports<ISessionDeTravail>(base->GetSessionDeTravail().get());
  return session && session->EstCommencee();
}

QString TListeNetBases::NomFichierNetBase(int32_t ANumero) const {
  if (!NetBaseChargee(ANumero)) return QString();
  return QFileInfo(GetNetBase(ANumero)->GetNomFichier()).fileName();
}

QString TListeNetBases::NomAffichageNetBase(int32_t ANumero) const {
  if (!NetBaseChargee(ANumero)) return QString();
  return GetNetBase(ANumero)->GetNomAffichage();
}

QString TListeNetBases::RepertoireNetBase(int32_t ANumero) const {
  if (!NetBaseChargee(ANumero)) return QString();
  const QString nom = GetNetBase(ANumero)->GetNomFichier();
  // Cleaned names use '/': "/d/b.x" gives "/d/"; a name without a separator gives "" (index -1
  // plus one is 0).
  return nom.left(nom.lastIndexOf(QLatin1Char('/')) + 1);
}

int32_t TListeNetBases::RangLibre() const {
  // The first hole: entries [A, empty, B] give 1, [A, B] give 2.
  for (std::size_t i = 0; i < FCouplesBases.size(); ++i)
    if (!FCouplesBases[i].NetBase) return int32_t(i);
  return int32_t(FCouplesBases.size());
}

INetBaseFichier* TListeNetBases::GetNetBasePubliee() const {
  if (!FInstanciateurBase) throw EInvalidOperation(LireChaine(SInstanciateurBaseAucuneBasePubliee));
  return FInstanciateurBase->GetNetBasePubliee();
}

// --- Process-wide list ----------------------------------------------------------------------------

namespace {
std::unique_ptr<TListeNetBases>& ListeProcessus() {
  // Made only by GetListeNetBases; GetNetBasePubliee reads it without creating it.
  static std::unique_ptr<TListeNetBases> liste;
  return liste;
}
}  // namespace

TListeNetBases* TSingletonListeNetBases::GetListeNetBases() {
  if (!ListeProcessus()) {
    // Finaliser is registered with each creation of the list, so once per list made.
    ListeProcessus() = std::make_unique<TListeNetBases>();
    TClasseFinalisable::InscrireFinalisation({"TSingletonListeNetBases", &TSingletonListeNetBases::Finaliser});
  }
  return ListeProcessus().get();
}

// Resetting runs the destructor, whose Vider frees each base without notification.
void TSingletonListeNetBases::Finaliser() { ListeProcessus().reset(); }

TNetBase* GetNetBasePubliee() { return ListeProcessus() ? ListeProcessus()->GetNetBase(0) : nullptr; }

// --- Published-base service -----------------------------------------------------------------------

namespace {

// TGUID with its four fields, as the extended type information lists them, so that the result
// travels as its 16 bytes.
const TypeChampInfo ChampsGUIDService[] = {
    {"D1", 0, int32_t(offsetof(TGUID, D1)), &TypeInfoCardinal},
    {"D2", 4, int32_t(offsetof(TGUID, D2)), &TypeInfoWord},
    {"D3", 6, int32_t(offsetof(TGUID, D3)), &TypeInfoWord},
    {"D4", 8, int32_t(offsetof(TGUID, D4)), nullptr},
};
// A 16-byte record whose four fields sit at offsets 0, 4, 6 and 8; D4 carries no type information.
const TypeInfoType TypeInfoGUIDService{.Genre = TTypeKind::tkRecord, .Nom = "TGUID", .Taille = 16,
                                       .TailleMemoire = int32_t(sizeof(TGUID)), .Champs = ChampsGUIDService,
                                       .NombreChamps = 4};

}  // namespace

const TDeclarationInterface& DeclarationServiceBasePubliee() {
  using I = IServiceBasePubliee;
  // Built on the first call and shared by every later caller.
  static const TDeclarationInterface d = DeclarerInterface<I, TClientServiceBasePubliee>(
      "IServiceBasePubliee",
      {Methode<&I::IdentifiantReseauBasePubliee>("IdentifiantReseauBasePubliee", {}, &TypeInfoGUIDService)});
  return d;
}

void TServiceBasePubliee::DeclarerProxies() {
  // The proxy is offered to every kind of client.
  RecenserProxy(IServiceBasePubliee::IID, Creer<TProxyAutoServiceInvocable>(DeclarationServiceBasePubliee()),
                TousTypesClients);
}

TGUID TServiceBasePublieeBaseUtilisateurs::IdentifiantReseauBasePubliee() {
  // Any missing link in the chain (manager, base, tables or list) makes the call raise.
  TNetBase* base = FGestion ? FGestion->GetNetBaseUtilisateurs() : nullptr;
  TBaseXi* tables = base ? base->GetBaseXi() : nullptr;
  TListeProxiesServicesInvocables* liste = tables ? tables->ListeProxies() : nullptr;
  if (!liste) throw Exception(LireChaine(SBasePublieeIntrouvable));
  return liste->GetIdentifiantReseau();
}
