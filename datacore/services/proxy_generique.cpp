/*
 * Turns interface declarations into method tables and runs calls through them on both sides of a
 * connection. Declarations are registered by GUID. ConstruireMethodes builds a table that starts
 * with three fixed entries for the counting methods and then has one entry per declared method,
 * each with its parameters' serialisers, modes and frame positions. A generic proxy holds such a
 * table and can send it to a peer. When a table is read back, it is bound to this process's
 * declaration only if the two agree. On the serving side Invoquer reads the sent parameters, runs
 * the method on the target and writes the returned ones. On the calling side the hub passes
 * indices above 2 to InvoquerADistance, which does the reverse.
 */
#include "proxy_generique.h"

#include "attributs_types.h"
#include "format.h"
#include "formatteur_binaire.h"

#include <QBuffer>

#include <unordered_map>
#include <unordered_set>

// --- Declarations -------------------------------------------------------------------------------

namespace {

// The function-local static is created on first use, whatever order modules register in. It is
// keyed by GUID, so the last registration for a GUID replaces the earlier one.
std::unordered_map<TGUID, const TDeclarationInterface*>& DeclarationsProxies() {
  static std::unordered_map<TGUID, const TDeclarationInterface*> declarations;
  return declarations;
}

// Collects the classes met in parameter types, once each.
class TClassesADeclarer : public IInfosADeclarer {
 public:
  // A linear search keeps the classes in the order first met, with no duplicates, and null classes
  // are skipped.
  void AjouterClasse(TClasse AClasse) override {
    if (AClasse && !std::count(FClasses.begin(), FClasses.end(), AClasse)) FClasses.push_back(AClasse);
  }
  std::vector<TClasse> FClasses;
};

QString Texte(const char* ATexte) { return QString::fromUtf8(ATexte); }

// A binary reader over bytes received (strict, UTF-8).
TBinaryFormatter* LecteurDe(const QByteArray& AOctets, IInterface* AContexte) {
  auto* tampon = new QBuffer();
  tampon->setData(AOctets);
  tampon->open(QIODevice::ReadOnly);
  auto* f = Creer<TBinaryFormatter>(TEncoding::UTF8, true, tampon, true);
  // A serialisation context is attached only when AContexte supports IContexteSerialisation.
  // Otherwise the reader has none.
  if (TRef<IContexteSerialisation> contexte = Supports<IContexteSerialisation>(AContexte)) f->SetContexte(contexte.get());
  return f;
}

QByteArray OctetsDe(TBinaryFormatter* AFormatter) {
  // This expects the formatter's stream to be a QBuffer, which holds for the readers made by
  // LecteurDe.
  return static_cast<QBuffer*>(AFormatter->TCustomFormatter::GetStream())->data();
}

// The guard releases the formatter when the scope ends, including when an exception is thrown, so
// the read and write loops may throw freely.
struct TLiberationFormatter {
  TBinaryFormatter* F;
  ~TLiberationFormatter() { F->Liberer(); }
};

// Refuses a count read that the bytes left cannot hold, each item taking at least AMinimum bytes.
void VerifierNombre(IFormatter* AFormatter, int32_t ANombre, int32_t AMinimum) {
  TStream* flux = AFormatter->GetStream();
  const qint64 reste = flux ? flux->bytesAvailable() : 0;
  // The product is taken in 64 bits, so huge counts cannot overflow. For example, 10 items of at
  // least 15 bytes need 150 bytes, so with 100 bytes left the count is refused.
  if (ANombre < 0 || qint64(ANombre) * AMinimum > reste)
    throw EReadError(Format(LireChaine(SNombreLuInvalide_D), ANombre));
}

}  // namespace

void EnregistrerDeclarationInterface(const TDeclarationInterface& ADeclaration) {
  // Only a pointer is stored, so the declaration must outlive the registry, as the static one from
  // DeclarationServiceGestionProxies does.
  DeclarationsProxies()[ADeclaration.Guid] = &ADeclaration;
}

const TDeclarationInterface* ChercherDeclarationInterface(const TGUID& AGuid) {
  auto it = DeclarationsProxies().find(AGuid);
  // Returns nil for a GUID that was never registered.
  return it == DeclarationsProxies().end() ? nullptr : it->second;
}

// --- Method descriptions ------------------------------------------------------------------------

TInfoMethodeServiceInvocable::TInfoMethodeServiceInvocable()
    : TObjetInterfacable(true), Parametres(Creer<TListeInfoParametresServiceInvocable>()) {}

TRef<ISerialisateurParametre> TInfoMethodeServiceInvocable::GetSerialisateurParametre(const QString& ANom) const {
  TInfoParametreServiceInvocable* info = GetInfoParametre(ANom);
  // Returns nil when no parameter has that name.
  return info ? info->Serialisateur : nullptr;
}

void TInfoMethodeServiceInvocable::SetSerialisateurParametre(const QString& ANom, ISerialisateurParametre* ASerialisateur) {
  // An unknown name is silently ignored.
  if (TInfoParametreServiceInvocable* info = GetInfoParametre(ANom)) info->Serialisateur = ASerialisateur;
}

bool TInfoMethodeServiceInvocable::EstSelf(int32_t AIndice) const {
  TInfoParametreServiceInvocable* info = GetIemeParametre(AIndice);
  // A parameter is Self only if it has mode 3 and sits at the recorded Self position.
  return info && info->Mode == 3 && info->Position == PositionSelf;
}

void TInfoMethodeServiceInvocable::Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  AFormatter->WriteString(Nom);
  // The frame size travels in 16 bits, matching the uint16_t cast in ConstruireMethodes.
  AFormatter->WriteWord(TailleParametres);
  AFormatter->WriteBoolean(AvecResultat);
  AFormatter->WriteLongint(ValeurConservee);
  // Deserialiser must read these fields in exactly this order.
  Parametres->Serialiser(AFormatter, AFormat);
}

void TInfoMethodeServiceInvocable::Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  AFormatter->ReadString(Nom);
  AFormatter->ReadWord(TailleParametres);
  AFormatter->ReadBoolean(AvecResultat);
  AFormatter->ReadLongint(ValeurConservee);
  Parametres->Deserialiser(AFormatter, AFormat);
  // The call mapping and the dispatch function belong to this process and never travel. They are
  // cleared so a table read from a peer cannot dispatch until the proxy binds it.
  Correspondance = {};
  Distribution = nullptr;
  PositionSelf = 0;
  TInfosParametresParNomComplet parNom;
  // The first pass registers every parameter, so in the second pass a serialiser can find its
  // sub-parameters whatever their position.
  for (int32_t i = 0; i < Parametres->Nombre(); ++i) parNom.EnregistrerParametre(Parametres->GetIemeParametre(i));
  for (int32_t i = 0; i < Parametres->Nombre(); ++i) {
    TInfoParametreServiceInvocable* info = Parametres->GetIemeParametre(i);
    if (info->Serialisateur) info->Serialisateur->EnregistrerSousParametres(&parNom);
    // PositionSelf takes the position of the first mode-3 parameter and ignores any later ones.
    if (info->Mode == 3 && PositionSelf == 0) PositionSelf = info->Position;
  }
}

// Writes a readable trace made of named elements: the class name, the method name and the
// parameter list.
void TInfoMethodeServiceInvocable::SerialiserTraceInfo(IFormatter* AFormateur) {
  AFormateur->DebutEcritureElement(QStringLiteral("Classe"));
  AFormateur->WriteString(QStringLiteral("TInfoMethodeServiceInvocable"));
  AFormateur->FinEcritureElement();
  AFormateur->DebutEcritureElement(QStringLiteral("Nom"));
  AFormateur->WriteString(Nom);
  AFormateur->FinEcritureElement();
  AFormateur->DebutEcritureElement(QStringLiteral("Parametres"));
  Parametres->SerialiserTraceInfo(AFormateur);
  AFormateur->FinEcritureElement();
}

// Reports whether a result of this type comes back in a register. Sets and records qualify only up
// to 4 bytes, so a record of declared size 8 gives false, and so does a nil type.
bool ResultatDansRegistre(const TypeInfoType* AType) {
  if (!AType) return false;
  switch (AType->Genre) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkChar:
    case TTypeKind::tkWChar:
    case TTypeKind::tkEnumeration:
    case TTypeKind::tkFloat:
    case TTypeKind::tkClass:
    case TTypeKind::tkInt64:
    case TTypeKind::tkClassRef:
    case TTypeKind::tkPointer:
      return true;
    case TTypeKind::tkSet:
    case TTypeKind::tkRecord:
      return AType->Taille <= 4;
    default:
      return false;
  }
}

namespace {

// The fixed entries have only a name and a frame size: they get no parameters and no dispatch
// function.
TInfoMethodeServiceInvocable* MethodeFixe(const char* ANom, uint16_t ATaille) {
  TInfoMethodeServiceInvocable* m = Creer<TInfoMethodeServiceInvocable>();
  m->Nom = Texte(ANom);
  m->TailleParametres = ATaille;
  return m;
}

TRef<ISerialisateurParametre> SerialisateurDe(const QString& ANomComplet, const TypeInfoType* AType, bool ATableauOuvert,
                                              TClassesADeclarer& AClasses) {
  // Open arrays get their own serialiser. Both kinds add any class they meet to AClasses.
  return ATableauOuvert ? CreerSerialisateurTableauOuvert(ANomComplet, AType, false, &AClasses)
                        : CreerSerialisateur(ANomComplet, AType, false, &AClasses);
}

}  // namespace

std::vector<TRef<TInfoMethodeServiceInvocable>> ConstruireMethodes(const TDeclarationInterface& ADeclaration) {
  std::vector<TRef<TInfoMethodeServiceInvocable>> table;
  // The extra 3 slots are for the fixed entries, so declared method k lands at index k + 3.
  table.reserve(ADeclaration.Methodes.size() + 3);
  // Indices 0 to 2 line up with the hub's cases in Distribuer and with MethodeAppelable, which
  // refuses anything below 3.
  table.emplace_back(MethodeFixe("QueryInterface", 12));
  table.emplace_back(MethodeFixe("_AddRef", 4));
  table.emplace_back(MethodeFixe("_Release", 4));
  TClassesADeclarer classes;
  const QString nomInterface = Texte(ADeclaration.Nom);

  for (const TDeclarationMethode& declaration : ADeclaration.Methodes) {
    TRef<TInfoMethodeServiceInvocable> m(Creer<TInfoMethodeServiceInvocable>());
    m->Nom = Texte(declaration.Nom);
    m->Distribution = declaration.Distribution;
    TCorrespondanceAppel& c = m->Correspondance;
    c.Declaration = &declaration;
    int32_t taille = 0;
    // ajouter returns the new parameter's index, which the call mapping keeps.
    auto ajouter = [&](const QString& ANom, int32_t APosition, uint8_t AMode, TRef<ISerialisateurParametre> ASerialisateur) {
      if (!ASerialisateur)
        throw Exception(Format(LireChaine(SParametreSansSerialisateur_SS), ANom, nomInterface + "." + m->Nom));
      m->Parametres->Ajouter(Creer<TInfoParametreServiceInvocable>(ANom, ANom, APosition, AMode, ASerialisateur.get()));
      return m->Parametres->Nombre() - 1;
    };
    // The running frame size grows by 4 for a reference, else by the value's size rounded up to 4.
    auto avancer = [&](uint8_t AMode, ISerialisateurParametre* ASerialisateur) {
      // Positions start at 8. A value parameter of 6 bytes advances taille by (6 + 3) / 4 * 4 = 8,
      // so a parameter at 8 is followed by one at 16.
      const int32_t position = taille + 8;
      taille += (AMode & ModeParametreParReference) ? 4 : (ASerialisateur->GetTaille() + 3) / 4 * 4;
      return position;
    };

    // A safecall method gets an HResult slot at position 0 with mode 2. Its declared result is
    // added after the parameters as an out value.
    const bool safecall = declaration.Convention == TConvention::Safecall;
    if (safecall) {
      m->AvecResultat = true;
      c.IndiceHResult = ajouter(QStringLiteral("HResult"), 0, 2, Creer<TSerialisateurParametreRaw>(4));
    } else if (declaration.Resultat) {
      // For other conventions the result takes position 0, but AvecResultat is set only when the
      // result fits in a register.
      m->AvecResultat = ResultatDansRegistre(declaration.Resultat);
      c.IndiceResultat = ajouter(QStringLiteral("Result"), 0, 2,
                                 CreerSerialisateur(QStringLiteral("Result"), declaration.Resultat, false, &classes));
    }
    // Self: sent and returned by value, at the first slot.
    {
      TRef<ISerialisateurParametre> s =
          CreerSerialisateur(QStringLiteral("Self"), &ADeclaration.TypeInterface, false, &classes);
      // When the interface type has no serialiser, one bound to the interface's GUID is used
      // instead.
      if (!s) s = Creer<TSerialisateurParametreInterface>(ADeclaration.Guid);
      m->PositionSelf = avancer(3, s.get());
      c.IndiceSelf = ajouter(QStringLiteral("Self"), m->PositionSelf, 3, s);
    }
    for (const TDeclarationParametre& p : declaration.Parametres) {
      const QString nom = Texte(p.Nom);
      TRef<ISerialisateurParametre> s = SerialisateurDe(nom, p.Type, p.TableauOuvert, classes);
      if (!s) throw Exception(Format(LireChaine(SParametreSansSerialisateur_SS), nom, nomInterface + "." + m->Nom));
      uint8_t mode = 0;
      switch (p.Passage) {
        case TPassage::Valeur: mode = 1; break;
        case TPassage::Var: mode = 7; break;
        case TPassage::Out: mode = 6; break;
        case TPassage::Const:
          // A const parameter is passed by value (mode 1) when it is an open array, a float or at
          // most 4 bytes. Otherwise it gets mode 5, so a 12-byte const record is mode 5.
          mode = (p.TableauOuvert || p.Type->Genre == TTypeKind::tkFloat || s->GetTaille() <= 4) ? 1 : 5;
          break;
      }
      // IndicesArguments follows the declaration's order of parameters.
      c.IndicesArguments.push_back(ajouter(nom, avancer(mode, s.get()), mode, s));
    }
    if (safecall && declaration.Resultat) {
      TRef<ISerialisateurParametre> s =
          CreerSerialisateur(QStringLiteral("Result"), declaration.Resultat, false, &classes);
      if (!s) throw Exception(Format(LireChaine(SParametreSansSerialisateur_SS), QStringLiteral("Result"), nomInterface + "." + m->Nom));
      c.IndiceResultat = ajouter(QStringLiteral("Result"), avancer(6, s.get()), 6, s);
    }
    // The running frame size is kept in 16 bits, matching WriteWord.
    m->TailleParametres = uint16_t(taille);
    table.push_back(std::move(m));
  }

  // Objects of the parameter types can be read back by name.
  TVerrouMetaInfo verrou;
  // Under the meta-info lock, only classes inheriting TObjetSerialisable declare their meta
  // information, so they can be read back by name.
  for (TClasse classe : classes.FClasses)
    if (classe->HeriteDe(&TObjetSerialisable::DescripteurClasse)) classe->AppelerDeclarerMetaInfoClasse();
  return table;
}

// --- Hubs ---------------------------------------------------------------------------------------

TConcentrateurDInterface::TConcentrateurDInterface(const TGUID& AGuid, IInterface* AConteneur)
    : TObjetInterfacable(AConteneur, false), FGuid(AGuid) {}

int32_t TConcentrateurDInterface::QueryInterface(const TGUID& AIID, void** AObjet) {
  *AObjet = nullptr;
  // The hub answers IInterface with itself and FGuid with the interface it implements. Any other
  // GUID gets no interface.
  IInterface* i = AIID == IInterface::IID ? CommeInterface() : AIID == FGuid ? InterfaceImplementee() : nullptr;
  if (i) {
    i->_AddRef();
    *AObjet = i;
    return S_OK;
  }
  return E_NOINTERFACE;
}

void TConcentrateurDInterface::Distribuer(int32_t AIndice, TBlocArguments& APile) {
  switch (AIndice) {
    case 0: {
      TGUID guid{};
      // Case 0 needs a 16-byte GUID and an output slot. Otherwise it breaks out to the
      // invalid-index error.
      if (APile.size() < 2 || APile[0].Octets.size() != 16) break;
      // Bytes that cannot be decoded become the null GUID.
      guid = TGUID::DepuisOctets(APile[0].Octets.constData(), 16).value_or(TGUID{});
      void* p = nullptr;
      const int32_t r = QueryInterface(guid, &p);
      // Adopter takes over the reference QueryInterface added, so no second count is taken.
      APile[1].Interface = TRef<IInterface>(static_cast<IInterface*>(p), Adopter);
      // The status code overwrites the GUID slot.
      if (!APile.empty()) APile[0] = TValeurParametre::DepuisEntier(r);
      return;
    }
    case 1:
    case 2: {
      const int32_t r = AIndice == 1 ? _AddRef() : _Release();
      if (!APile.empty()) APile[0] = TValeurParametre::DepuisEntier(r);
      return;
    }
    default:
      break;
  }
  // Reached for any index above 2, and for case 0 with bad arguments.
  throw Exception(Format(LireChaine(SIndiceMethodeInvalide_D), AIndice));
}

TConcentrateurServiceInvocable::TConcentrateurServiceInvocable(TProxyGeneriqueServiceInvocable* AProxy)
    : TConcentrateurDInterface(AProxy->GetService(), AProxy->CommeInterface()), FProxy(AProxy) {}

void TConcentrateurServiceInvocable::Distribuer(int32_t AIndice, TBlocArguments& APile) {
  // Indices 0 to 2 stay on the local hub. Every other index becomes a remote call.
  if (AIndice > 2)
    FProxy->InvoquerADistance(AIndice, APile);
  else
    TConcentrateurDInterface::Distribuer(AIndice, APile);
}

// --- Proxies ------------------------------------------------------------------------------------

ORB_DEFINIR_CLASSE(TProxyGeneriqueServiceInvocable, TProxyServiceInvocable, nullptr)
ORB_DEFINIR_CLASSE(TProxyAutoServiceInvocable, TProxyGeneriqueServiceInvocable,
                   &ConstruireObjet<TProxyAutoServiceInvocable>)

TProxyGeneriqueServiceInvocable::TProxyGeneriqueServiceInvocable(bool ALibererAZero)
    : TProxyServiceInvocable(ALibererAZero) {}

TProxyGeneriqueServiceInvocable::~TProxyGeneriqueServiceInvocable() {
  // The hub is released together with the proxy.
  if (FConcentrateur) FConcentrateur->Liberer();
}

int32_t TProxyGeneriqueServiceInvocable::QueryInterface(const TGUID& AIID, void** AObjet) {
  // A request for the service's GUID is passed to the hub, which implements it. A request for
  // IInterface stays with the proxy.
  if (FConcentrateur && AIID == GetService() && AIID != IInterface::IID) return FConcentrateur->QueryInterface(AIID, AObjet);
  return TProxyServiceInvocable::QueryInterface(AIID, AObjet);
}

TInfoMethodeServiceInvocable* TProxyGeneriqueServiceInvocable::GetInfoMethode(const QString& ANom) const {
  for (const auto& m : FMethodes)
    if (m->Nom.compare(ANom, Qt::CaseInsensitive) == 0) return m.get();
  return nullptr;
}

TInfoMethodeServiceInvocable* TProxyGeneriqueServiceInvocable::GetIemeMethode(int32_t AIndice) const {
  // Returns nil outside 0 to NombreMethodes() - 1.
  return AIndice >= 0 && AIndice < NombreMethodes() ? FMethodes[std::size_t(AIndice)].get() : nullptr;
}

void TProxyGeneriqueServiceInvocable::SetMethodes(std::vector<TRef<TInfoMethodeServiceInvocable>> AMethodes) {
  FMethodes = std::move(AMethodes);
}

void TProxyGeneriqueServiceInvocable::ConstruireConcentrateur(const TDeclarationInterface* ADeclaration) {
  if (FConcentrateur) {
    FConcentrateur->Liberer();
    FConcentrateur = nullptr;
  }
  // Any earlier hub is released first. The declaration's factory is used when it has one,
  // otherwise the generic hub.
  FConcentrateur = ADeclaration && ADeclaration->Fabrique ? ADeclaration->Fabrique(this)
                                                          : Creer<TConcentrateurServiceInvocable>(this);
}

TInfoMethodeServiceInvocable* TProxyGeneriqueServiceInvocable::MethodeAppelable(int32_t AIndiceMethode) const {
  // The number comes from a peer: 0 to 2 would reach the target's counting, others past the end.
  if (AIndiceMethode < 3 || AIndiceMethode >= NombreMethodes())
    throw Exception(Format(LireChaine(SIndiceMethodeInvalide_D), AIndiceMethode));
  // For example, with 3 fixed and 2 declared methods, only 3 and 4 are accepted, while 2 and 5 are
  // refused.
  return FMethodes[std::size_t(AIndiceMethode)].get();
}

void TProxyGeneriqueServiceInvocable::Invoquer(int32_t AIndiceMethode, IInterface* AContexte,
                                               const QByteArray& AParametres, QByteArray& AResultats) {
  TInfoMethodeServiceInvocable* m = MethodeAppelable(AIndiceMethode);
  TRef<IInterface> cible = GetCible();
  void* implementation = nullptr;
  // A missing target, a missing dispatch function or a failed QueryInterface each raise
  // SServiceSansCible_S, naming the service by name or, without one, by its GUID text.
  if (!cible || !m->Distribution || cible->QueryInterface(GetService(), &implementation) != S_OK || !implementation)
    throw Exception(Format(LireChaine(SServiceSansCible_S), NomService.isEmpty() ? GetService().VersTexte() : NomService));
  // The counted reference QueryInterface gave is released with this.
  TRef<IInterface> implementationTenue(static_cast<IInterface*>(implementation), Adopter);

  const int32_t n = m->NombreParametres();
  // Each parameter gets a container up front, so a parameter with no serialiser raises an error
  // before anything is read.
  TGestionnaireConteneurs conteneurs;
  std::vector<TConteneurParametre*> c(std::size_t(n), nullptr);
  for (int32_t i = 0; i < n; ++i) {
    TInfoParametreServiceInvocable* info = m->GetIemeParametre(i);
    if (!info->Serialisateur)
      throw Exception(Format(LireChaine(SParametreSansSerialisateur_SS), info->Nom, NomService + "." + m->Nom));
    c[std::size_t(i)] = conteneurs.GetOrCreate(info);
  }
  {
    TLiberationFormatter lecteur{LecteurDe(AParametres, AContexte)};
    try {
      for (int32_t i = 0; i < n; ++i) {
        TInfoParametreServiceInvocable* info = m->GetIemeParametre(i);
        // Only sent parameters are read, in table order. Only an EReadError is turned into
        // SParametresIllisibles_SSS, and other exceptions pass through unchanged.
        if (info->Mode & ModeParametreEnvoye) info->Serialisateur->Lire(c[std::size_t(i)], lecteur.F, m->EstSelf(i));
      }
    } catch (const EReadError& e) {
      throw Exception(Format(LireChaine(SParametresIllisibles_SSS), NomService, m->Nom, e.Message()));
    }
  }

  TBlocArguments bloc(static_cast<std::size_t>(n));
  for (int32_t i = 0; i < n; ++i) bloc[std::size_t(i)] = c[std::size_t(i)]->FValeur;
  const TCorrespondanceAppel& corr = m->Correspondance;
  // The Self slot gets the local target rather than the value read from the peer, and the HResult
  // slot starts as S_OK.
  if (corr.IndiceSelf >= 0) bloc[std::size_t(corr.IndiceSelf)] = TValeurParametre::DepuisInterface(cible.get());
  if (corr.IndiceHResult >= 0) bloc[std::size_t(corr.IndiceHResult)] = TValeurParametre::DepuisEntier(S_OK);
  m->Distribution(implementation, bloc, corr);
  for (int32_t i = 0; i < n; ++i)
    if (m->GetIemeParametre(i)->Mode & ModeParametreRetourne) c[std::size_t(i)]->FValeur = bloc[std::size_t(i)];

  TLiberationFormatter ecrivain{Creer<TBinaryFormatter>(TEncoding::UTF8, true)};
  if (TRef<IContexteSerialisation> contexte = Supports<IContexteSerialisation>(AContexte))
    ecrivain.F->SetContexte(contexte.get());
  // Returned values are written from last to first, and InvoquerADistance reads them back in the
  // same reversed order.
  for (int32_t i = n - 1; i >= 0; --i) {
    TInfoParametreServiceInvocable* info = m->GetIemeParametre(i);
    if (info->Mode & ModeParametreRetourne) info->Serialisateur->Ecrire(c[std::size_t(i)], ecrivain.F, m->EstSelf(i));
  }
  AResultats = OctetsDe(ecrivain.F);
}

void TProxyGeneriqueServiceInvocable::InvoquerADistance(int32_t AIndiceMethode, TBlocArguments& APile) {
  TInfoMethodeServiceInvocable* m = MethodeAppelable(AIndiceMethode);
  const int32_t n = m->NombreParametres();
  // The caller's stack must hold exactly one value per parameter of the method.
  if (int32_t(APile.size()) != n) throw Exception(Format(LireChaine(SDeclarationInvalide_SS), NomService, m->Nom));
  TRef<IInvocateurService> invocateur = GetInvocateur();
  TRef<IContexteSerialisation> contexte = invocateur ? invocateur->GetContexteSerialisation() : nullptr;

  TGestionnaireConteneurs conteneurs;
  std::vector<TConteneurParametre*> c(std::size_t(n), nullptr);
  for (int32_t i = 0; i < n; ++i) {
    TInfoParametreServiceInvocable* info = m->GetIemeParametre(i);
    if (!info->Serialisateur)
      throw Exception(Format(LireChaine(SParametreSansSerialisateur_SS), info->Nom, NomService + "." + m->Nom));
    c[std::size_t(i)] = conteneurs.GetOrCreate(info);
  }
  QByteArray parametres;
  {
    TLiberationFormatter ecrivain{Creer<TBinaryFormatter>(TEncoding::UTF8, true)};
    if (contexte) ecrivain.F->SetContexte(contexte.get());
    for (int32_t i = 0; i < n; ++i) {
      TInfoParametreServiceInvocable* info = m->GetIemeParametre(i);
      if (!(info->Mode & ModeParametreEnvoye)) continue;
      // Each sent value is copied from the caller's stack into its container before it is written.
      info->Serialisateur->Copier(APile[std::size_t(i)], c[std::size_t(i)]->FValeur, false);
      info->Serialisateur->Ecrire(c[std::size_t(i)], ecrivain.F, m->EstSelf(i));
    }
    parametres = OctetsDe(ecrivain.F);
  }
  QByteArray resultats;
  // Sends the written parameters and fills resultats with the bytes that come back.
  InvoquerViaInvocateur(AIndiceMethode, parametres, resultats);
  {
    TLiberationFormatter lecteur{LecteurDe(resultats, contexte.get())};
    try {
      // The reverse order matches how Invoquer writes the results.
      for (int32_t i = n - 1; i >= 0; --i) {
        TInfoParametreServiceInvocable* info = m->GetIemeParametre(i);
        if (!(info->Mode & ModeParametreRetourne)) continue;
        info->Serialisateur->Lire(c[std::size_t(i)], lecteur.F, m->EstSelf(i));
      }
    } catch (const EReadError& e) {
      throw Exception(Format(LireChaine(SResultatsIllisibles_SSS), NomService, m->Nom, e.Message()));
    }
  }
  // Self is never copied back, so the caller's interface slot keeps its value.
  for (int32_t i = 0; i < n; ++i)
    if ((m->GetIemeParametre(i)->Mode & ModeParametreRetourne) && !m->EstSelf(i))
      APile[std::size_t(i)] = c[std::size_t(i)]->FValeur;
  const int32_t hresult = m->Correspondance.IndiceHResult;
  // A negative HRESULT raises SAppelEchoue_SX with the code, after the returned values have been
  // copied back.
  if (hresult >= 0 && APile[std::size_t(hresult)].EnEntier() < 0)
    throw Exception(Format(LireChaine(SAppelEchoue_SX), NomService + "." + m->Nom, APile[std::size_t(hresult)].EnEntier()));
}

void TProxyGeneriqueServiceInvocable::Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  TProxyServiceInvocable::Serialiser(AFormatter, AFormat);
  AFormatter->WriteString(NomService);
  // The count includes the three fixed entries, and all of them are written too.
  AFormatter->WriteLongint(NombreMethodes());
  for (const auto& m : FMethodes) m->Serialiser(AFormatter, AFormat);
}

void TProxyGeneriqueServiceInvocable::Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  TProxyServiceInvocable::Deserialiser(AFormatter, AFormat);
  AFormatter->ReadString(NomService);
  int32_t nombre = 0;
  AFormatter->ReadLongint(nombre);
  // A method takes at least its name's count, its frame size, its flag, two 32-bit values.
  VerifierNombre(AFormatter, nombre, 15);
  std::vector<TRef<TInfoMethodeServiceInvocable>> methodes;
  methodes.reserve(std::size_t(nombre));
  for (int32_t i = 0; i < nombre; ++i) {
    TRef<TInfoMethodeServiceInvocable> m(Creer<TInfoMethodeServiceInvocable>());
    m->Deserialiser(AFormatter, AFormat);
    methodes.push_back(std::move(m));
  }
  // A table read binds to this process's declaration of the interface only when it agrees with it
  // parameter by parameter (mode and serialiser): the typed calls then cannot mistake a value.
  const TDeclarationInterface* declaration = ChercherDeclarationInterface(GetService());
  if (declaration) {
    std::vector<TRef<TInfoMethodeServiceInvocable>> locale = ConstruireMethodes(*declaration);
    // The tables must have the same size, fixed entries included. The comparison starts after the
    // fixed entries.
    bool accord = locale.size() == methodes.size();
    for (std::size_t i = 3; accord && i < locale.size(); ++i) {
      TInfoMethodeServiceInvocable* a = locale[i].get();
      TInfoMethodeServiceInvocable* b = methodes[i].get();
      accord = a->NombreParametres() == b->NombreParametres();
      for (int32_t k = 0; accord && k < a->NombreParametres(); ++k) {
        TInfoParametreServiceInvocable* pa = a->GetIemeParametre(k);
        TInfoParametreServiceInvocable* pb = b->GetIemeParametre(k);
        // A differing mode, or a read parameter with no serialiser, ends the agreement.
        if (pa->Mode != pb->Mode || !pb->Serialisateur) {
          accord = false;
          break;
        }
        TLiberationFormatter fa{Creer<TBinaryFormatter>(TEncoding::UTF8, true)};
        TLiberationFormatter fb{Creer<TBinaryFormatter>(TEncoding::UTF8, true)};
        // The serialisers are compared by their full serialised bytes, so they must match exactly.
        fa.F->EcrireInterface(pa->Serialisateur.get(), TFSComplet::Classe());
        fb.F->EcrireInterface(pb->Serialisateur.get(), TFSComplet::Classe());
        accord = OctetsDe(fa.F) == OctetsDe(fb.F);
      }
      if (accord) {
        // An agreeing method takes the local call mapping and dispatch function.
        b->Correspondance = a->Correspondance;
        b->Distribution = a->Distribution;
      }
    }
    // A single disagreement clears every binding, including those set for earlier methods, and
    // drops the declaration so the generic hub is used.
    if (!accord) {
      for (auto& m : methodes) {
        m->Correspondance = {};
        m->Distribution = nullptr;
      }
      declaration = nullptr;
    }
  }
  FMethodes = std::move(methodes);
  // The hub is built after the methods are stored, from the declaration only if it was kept.
  ConstruireConcentrateur(declaration);
}

void TProxyGeneriqueServiceInvocable::SerialiserTraceInfo(IFormatter* AFormateur) {
  TProxyServiceInvocable::SerialiserTraceInfo(AFormateur);
  AFormateur->DebutEcritureElement(QStringLiteral("NomService"));
  AFormateur->WriteString(NomService);
  AFormateur->FinEcritureElement();
  AFormateur->DebutEcritureElement(QStringLiteral("Methodes"));
  // The trace skips the three fixed entries.
  for (std::size_t i = 3; i < FMethodes.size(); ++i) {
    AFormateur->DebutEcritureElement(QStringLiteral("Methode"));
    FMethodes[i]->SerialiserTraceInfo(AFormateur);
    AFormateur->FinEcritureElement();
  }
  AFormateur->FinEcritureElement();
}

TProxyAutoServiceInvocable::TProxyAutoServiceInvocable(const TDeclarationInterface& ADeclaration)
    : TProxyGeneriqueServiceInvocable(true) {
  // Registering here lets proxies with this GUID that are read later bind to the declaration.
  EnregistrerDeclarationInterface(ADeclaration);
  SetService(ADeclaration.Guid);
  NomService = Texte(ADeclaration.Nom);
  SetMethodes(ConstruireMethodes(ADeclaration));
  // The hub is built last, once the service GUID and the method table are set.
  ConstruireConcentrateur(&ADeclaration);
}

// Declares the class, so proxies of this kind can be read by name.
void DeclarerClassesProxiesGeneriques() { DeclarerMetaInfoClasse<TProxyAutoServiceInvocable>(); }
