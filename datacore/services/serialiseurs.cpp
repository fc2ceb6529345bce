/*
 * Implements the parameter serialisers, which read and write one value of a call and describe
 * themselves on a stream so that a peer can rebuild them. A TValeurParametre keeps its value in
 * one slot: bytes, string, cardinal, object holder, interface, element list or dynamic-array
 * block. Each serialiser kind uses one slot and knows how to copy it, empty it, write it and read
 * it. Values pass through named containers. Records and arrays also have child containers for
 * their fields or their element, taken from a TGestionnaireConteneurs, which hands out one
 * container per description, or owned by the container itself when no manager is given. Every
 * count read from a stream is checked against the bytes left before anything is allocated, and a
 * record or fixed array whose weight is above NombreMaximal is refused.
 */
#include "serialiseurs.h"

#include "format.h"
#include "table_client_serveur.h"

#include <QtEndian>

#include <algorithm>
#include <limits>

namespace {

// Bytes left to read in the formatter's stream (what any count read from it must fit in).
int64_t OctetsRestants(IFormatter* AFormatter) {
  // A missing formatter or stream gives 0 bytes left, so any count that needs even one byte is
  // then refused.
  TStream* flux = AFormatter ? AFormatter->GetStream() : nullptr;
  if (!flux) return 0;
  // A sequential stream has no size, so what is available is used; a seekable one gives size minus
  // position; both are clamped at 0.
  if (flux->isSequential()) return std::max<int64_t>(0, flux->bytesAvailable());
  return std::max<int64_t>(0, flux->size() - flux->pos());
}

// Nil for an ISerialisateurParametre implemented by another class; the size, weight and
// empty-value helpers then fall back to 0, 1 or a default value.
TSerialisateurParametre* Implementation(ISerialisateurParametre* ASerialisateur) {
  return dynamic_cast<TSerialisateurParametre*>(ASerialisateur);
}

// The fewest bytes a value of the serialiser takes on the wire.
int64_t TailleMinimale(ISerialisateurParametre* ASerialisateur, bool AContenuSeul);

// The description's serialiser, refusing a description without one (as a peer could send).
ISerialisateurParametre* SerialisateurDe(TInfoParametreServiceInvocable* AInfo) {
  // Throws a read error, so every caller that reaches the next line has a serialiser to use.
  if (!AInfo || !AInfo->Serialisateur) LeverErreurLecture();
  return AInfo->Serialisateur.get();
}

void EcrireElementTexte(IFormatter* AFormatter, const char* ANom, const QString& ATexte) {
  AFormatter->DebutEcritureElement(QString::fromLatin1(ANom));
  AFormatter->WriteString(ATexte);
  AFormatter->FinEcritureElement();
}

void EcrireElementEntier(IFormatter* AFormatter, const char* ANom, int32_t AValeur) {
  AFormatter->DebutEcritureElement(QString::fromLatin1(ANom));
  AFormatter->WriteLongint(AValeur);
  AFormatter->FinEcritureElement();
}

// A container of the serialiser's kind when the given one is not (a caller's plain container):
// the value is copied into a container the serialiser made.
template <class C>
C* ConteneurDeGenre(TConteneurParametre* AConteneur, ISerialisateurParametre* ASerialisateur,
                    std::unique_ptr<TConteneurParametre>& ATemporaire) {
  // A container of the wanted kind is used as is; anything else gets a stand-alone container made
  // by the serialiser (no manager), owned by ATemporaire and holding a copy of the caller's value.
  if (auto* c = dynamic_cast<C*>(AConteneur)) return c;
  // Readers copy the temporary's value back into the caller's container once they are done,
  // because the value is only copied in and never linked.
  ATemporaire = ASerialisateur->CreerConteneur(nullptr, AConteneur->FNom);
  ATemporaire->FValeur = AConteneur->FValeur;
  // The static_cast relies on each kind's CreerConteneur returning a container of that kind: the
  // record kind returns a TConteneurRecordPropre and the array kinds return a
  // TConteneurTableauPropre.
  return static_cast<C*>(ATemporaire.get());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Values

TValeurParametre TValeurParametre::DepuisOctets(const QByteArray& AOctets) {
  TValeurParametre v;
  v.Octets = AOctets;
  return v;
}

TValeurParametre TValeurParametre::DepuisEntier(int32_t AValeur) {
  // Four little-endian bytes, so the value 1 becomes the bytes 01 00 00 00, whatever the host byte
  // order.
  QByteArray octets(4, '\0');
  qToLittleEndian<int32_t>(AValeur, octets.data());
  return DepuisOctets(octets);
}

TValeurParametre TValeurParametre::DepuisChaine(const QString& AValeur) {
  TValeurParametre v;
  v.Chaine = AValeur;
  return v;
}

TValeurParametre TValeurParametre::DepuisCardinal(uint32_t AValeur) {
  TValeurParametre v;
  v.Cardinal = AValeur;
  return v;
}

TValeurParametre TValeurParametre::DepuisObjet(TObject* AObjet, bool AProprietaire) {
  TValeurParametre v;
  // A nil object leaves Objet empty. Otherwise the holder frees the object in its destructor only
  // when AProprietaire is set.
  if (AObjet) v.Objet = Creer<TPorteurObjet>(AObjet, AProprietaire);
  return v;
}

TValeurParametre TValeurParametre::DepuisInterface(IInterface* AInterface) {
  TValeurParametre v;
  v.Interface = AInterface;
  return v;
}

int32_t TValeurParametre::EnEntier() const {
  // A value with fewer than 4 bytes reads as 0; bytes past the fourth are ignored.
  if (Octets.size() < 4) return 0;
  return qFromLittleEndian<int32_t>(Octets.constData());
}

TObject* TValeurParametre::EnObjet() const { return Objet ? Objet->Objet() : nullptr; }

TPorteurObjet::~TPorteurObjet() {
  // The object is freed only when the holder owns it, so an object lent to a holder outlives it.
  if (FProprietaire) LibererInstance(FObjet);
}

// ---------------------------------------------------------------------------------------------
// Containers

TConteneurParametre* TGestionnaireConteneurs::GetOrCreate(TInfoParametreServiceInvocable* AInfo) {
  // One container per description for each manager, so every record or array that names the same
  // description shares that container.
  auto it = FConteneurs.find(AInfo);
  if (it != FConteneurs.end()) return it->second.get();
  // SerialisateurDe throws before anything is inserted, so a description without a serialiser
  // leaves both maps unchanged.
  std::unique_ptr<TConteneurParametre> conteneur = SerialisateurDe(AInfo)->CreerConteneur(this, AInfo->Nom);
  TConteneurParametre* resultat = conteneur.get();
  // FInfos keeps the description referenced for as long as the manager holds its container, whose
  // pointer is the key.
  FInfos.emplace_back(AInfo->CommeInterface());
  FConteneurs.emplace(AInfo, std::move(conteneur));
  return resultat;
}

// ---------------------------------------------------------------------------------------------
// Parameter descriptions

TInfoParametreServiceInvocable::TInfoParametreServiceInvocable() : TObjetInterfacable(true) {}

TInfoParametreServiceInvocable::TInfoParametreServiceInvocable(const QString& ANom, const QString& ANomComplet,
                                                               int32_t APosition, uint8_t AMode,
                                                               ISerialisateurParametre* ASerialisateur)
    : TObjetInterfacable(true),
      Nom(ANom),
      NomComplet(ANomComplet),
      Position(APosition),
      Mode(AMode),
      Serialisateur(ASerialisateur) {}

// Wire order is name, full name, position, mode byte, then the serialiser as an interface;
// Deserialiser reads them back in the same order.
void TInfoParametreServiceInvocable::Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  AFormatter->WriteString(Nom);
  AFormatter->WriteString(NomComplet);
  AFormatter->WriteLongint(Position);
  AFormatter->WriteByte(Mode);
  AFormatter->EcrireInterface(Serialisateur.get(), AFormat);
}

void TInfoParametreServiceInvocable::Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  AFormatter->ReadString(Nom);
  AFormatter->ReadString(NomComplet);
  AFormatter->ReadLongint(Position);
  AFormatter->ReadByte(Mode);
  // The serialiser's class descriptor is passed to LireInterface with the read.
  TRef<IInterface> lu = AFormatter->LireInterface(AFormat, &TSerialisateurParametre::DescripteurClasse);
  TRef<ISerialisateurParametre> serialisateur = Supports<ISerialisateurParametre>(lu);
  // An object that was read but does not support ISerialisateurParametre is refused. A nil read
  // leaves Serialisateur nil, and SerialisateurDe later refuses that.
  if (lu && !serialisateur) LeverErreurLecture();
  Serialisateur = serialisateur;
}

void TInfoParametreServiceInvocable::SerialiserTraceInfo(IFormatter* AFormateur) {
  EcrireElementTexte(AFormateur, "Classe", QStringLiteral("TInfoParametreServiceInvocable"));
  EcrireElementTexte(AFormateur, "Nom", Nom);
  // Modes 1 and 3 write no Mode element. For the others the flag tests run in order: not sent
  // gives OUT, returned and by reference gives VAR, and anything else gives CONST.
  if (Mode != 1 && Mode != 3) {
    QString mode;
    if (!(Mode & ModeParametreEnvoye))
      mode = QStringLiteral("OUT");
    else if ((Mode & ModeParametreRetourne) && (Mode & ModeParametreParReference))
      mode = QStringLiteral("VAR");
    else
      mode = QStringLiteral("CONST");
    EcrireElementTexte(AFormateur, "Mode", mode);
  }
  AFormateur->DebutEcritureElement(QStringLiteral("Serialisateur"));
  // The Serialisateur element is written even when empty, so a trace always has the same shape.
  if (Serialisateur) SerialiserObjet(TFSTraceInfoInvocation::Classe(), Serialisateur.get(), AFormateur);
  AFormateur->FinEcritureElement();
}

TInfoParametreServiceInvocable* TListeInfoParametresServiceInvocable::GetIemeParametre(int32_t AIndice) const {
  // Nil for any index outside 0 to Nombre()-1, negative ones included.
  if (AIndice < 0 || AIndice >= Nombre()) return nullptr;
  return FParametres[std::size_t(AIndice)].get();
}

TInfoParametreServiceInvocable* TListeInfoParametresServiceInvocable::GetParametre(const QString& ANom) const {
  // The path is split at its first dot. For example "Adresse.Ville" looks up the parameter
  // "adresse" (case-insensitive) and then asks its serialiser for "Ville".
  const qsizetype point = ANom.indexOf(QLatin1Char('.'));
  const QString tete = point < 0 ? ANom : ANom.left(point);
  for (const auto& p : FParametres) {
    // The first matching name wins; later parameters with the same name are never reached.
    if (p->Nom.compare(tete, Qt::CaseInsensitive) != 0) continue;
    if (point < 0) return p.get();
    // A matched parameter without a serialiser gives nil; the search does not go on to later
    // parameters.
    return p->Serialisateur ? p->Serialisateur->GetInfoSousParametre(ANom.mid(point + 1)) : nullptr;
  }
  return nullptr;
}

void TListeInfoParametresServiceInvocable::Ajouter(TInfoParametreServiceInvocable* AInfo) {
  FParametres.emplace_back(AInfo);
}

void TListeInfoParametresServiceInvocable::Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  // The count comes first, then each description in list order, as Deserialiser expects.
  AFormatter->WriteLongint(Nombre());
  for (const auto& p : FParametres) p->Serialiser(AFormatter, AFormat);
}

void TListeInfoParametresServiceInvocable::Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  int32_t nombre = 0;
  // A failing read is refused before the count is used.
  if (AFormatter->ReadLongint(nombre) < 0) LeverErreurLecture();
  // Each description takes at least its two string counts, position, mode and a class name.
  constexpr int64_t minimum = 4 + 4 + 4 + 1 + 4;
  // Each description costs at least 4+4+4+1+4 = 17 bytes, so 1000 descriptions need 17000 bytes
  // left. A count the stream cannot hold is refused before anything is reserved.
  if (nombre < 0 || int64_t(nombre) * minimum > OctetsRestants(AFormatter)) LeverErreurLecture();
  std::vector<TRef<TInfoParametreServiceInvocable>> lus;
  // The count was checked to be non-negative just above, so the size_t conversion cannot wrap.
  lus.reserve(std::size_t(nombre));
  for (int32_t i = 0; i < nombre; ++i) {
    TRef<TInfoParametreServiceInvocable> info(Creer<TInfoParametreServiceInvocable>());
    info->Deserialiser(AFormatter, AFormat);
    lus.push_back(std::move(info));
  }
  // The descriptions are read into a local list and swapped in only when all reads succeeded, so a
  // failing read leaves the previous list in place.
  FParametres = std::move(lus);
}

void TListeInfoParametresServiceInvocable::SerialiserTraceInfo(IFormatter* AFormateur) {
  for (const auto& p : FParametres) {
    // One Parametre element per description, in list order.
    AFormateur->DebutEcritureElement(QStringLiteral("Parametre"));
    p->SerialiserTraceInfo(AFormateur);
    AFormateur->FinEcritureElement();
  }
}

void TInfosParametresParNomComplet::EnregistrerParametre(TInfoParametreServiceInvocable* AParam) {
  // Nil is ignored; descriptions are keyed by full name, not by their short name.
  if (AParam) FParNom.insert(AParam->NomComplet, AParam);
}

TInfoParametreServiceInvocable* TInfosParametresParNomComplet::Chercher(const QString& ANomComplet) const {
  // Nil for a full name that was never registered.
  return FParNom.value(ANomComplet, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Base

ORB_DEFINIR_CLASSE(TSerialisateurParametre, TObjetSerialisable, nullptr)

TSerialisateurParametre::TSerialisateurParametre(bool) : TObjetSerialisable(true) {}

// Leaf kinds have no sub-parameters: any path below them gives nil, and there is nothing to
// register.
TInfoParametreServiceInvocable* TSerialisateurParametre::GetInfoSousParametre(const QString&) { return nullptr; }
void TSerialisateurParametre::EnregistrerSousParametres(TInfosParametresParNomComplet*) {}

void TSerialisateurParametre::ViderConteneur(TConteneurParametre* AConteneur, bool ALibererPossedes) {
  // A nil container is ignored. Otherwise the value is emptied through the kind's own Vider.
  if (AConteneur) Vider(AConteneur->FValeur, ALibererPossedes);
}

// Leaves have nothing to forward to; records and arrays override these to reach their children's
// containers.
void TSerialisateurParametre::Propager(TBlocArguments&, uint16_t, TConteneurParametre*) {}
void TSerialisateurParametre::PropagerRetour(TBlocArguments&, uint16_t, TConteneurParametre*) {}

void TSerialisateurParametre::SerialiserTraceInfo(IFormatter* AFormateur) {
  EcrireInfoInvocation(AFormateur, TFSTraceInfoInvocation::Classe());
}

void TSerialisateurParametre::EcrireInfoInvocation(IFormatter* AFormatter, TypeClasseFormatSerialisation) {
  // Only the class name here; kinds with settings add their own elements after calling this.
  EcrireElementTexte(AFormatter, "Classe", ClassType()->NomClasse());
}

// A default value with every slot empty; kinds that need a shaped empty value override this.
TValeurParametre TSerialisateurParametre::ValeurVide() { return {}; }

namespace {

std::unique_ptr<TConteneurParametre> ConteneurSimple(TSerialisateurParametre* ASerialisateur, const QString& ANom) {
  auto c = std::make_unique<TConteneurParametre>(ANom);
  // Every simple container starts from its kind's empty value, for example FTaille zero bytes for
  // raw data.
  c->FValeur = ASerialisateur->ValeurVide();
  return c;
}

// The cap keeps size and weight estimates from overflowing int64 when they are multiplied and
// summed.
constexpr int64_t Plafond = int64_t(1) << 40;

// The check B > Plafond / A comes before the multiplication, so A = 2^21 and B = 2^20, which would
// make 2^41, give Plafond without overflowing. A = 0 gives 0.
int64_t ProduitBorne(int64_t A, int64_t B) { return (A != 0 && B > Plafond / A) ? Plafond : std::min(Plafond, A * B); }

int64_t TailleMinimale(ISerialisateurParametre* ASerialisateur, bool AContenuSeul) {
  TSerialisateurParametre* s = Implementation(ASerialisateur);
  if (!s) return 0;
  // Raw data always writes exactly its size.
  if (auto* raw = dynamic_cast<TSerialisateurParametreRaw*>(s)) return raw->GetTaille();
  // Strings, dynamic and open arrays and article numbers always write at least a 4-byte count or
  // long word.
  if (dynamic_cast<TSerialisateurParametreString*>(s) || dynamic_cast<TSerialisateurParametreTableauDynamique*>(s) ||
      dynamic_cast<TSerialisateurParametreTableauOuvert*>(s) || dynamic_cast<TSerialisateurNumeroArticle*>(s))
    return 4;
  // In full mode a reference of 4 bytes or more is written. In content-only mode a nil value
  // writes nothing, so the minimum is 0.
  if (dynamic_cast<TSerialisateurParametreInterface*>(s) || dynamic_cast<TSerialisateurParametreObject*>(s))
    return AContenuSeul ? 0 : 4;
  // A fixed array writes no count, only its elements: 10 elements of raw size 2 need 20 bytes.
  if (auto* fixe = dynamic_cast<TSerialisateurParametreTableauTailleFixe*>(s))
    return ProduitBorne(fixe->NombreElements(), TailleMinimale(fixe->SerialisateurElements(), AContenuSeul));
  // A record is the sum of its fields: a raw field of size 2 plus a string needs 2 + 4 = 6 bytes.
  if (auto* record = dynamic_cast<TSerialisateurParametreRecord*>(s)) {
    int64_t total = 0;
    for (int32_t i = 0; i < record->Champs()->Nombre(); ++i)
      total = std::min(Plafond, total + TailleMinimale(record->Champs()->GetIemeParametre(i)->Serialisateur.get(), AContenuSeul));
    return total;
  }
  // Kinds not named above count for 0; the array checks then use their floor of 1 byte per
  // element.
  return 0;
}

// The number of leaf values a value of the serialiser holds beside its arrays' elements (what
// an empty value of it costs to make).
int64_t Poids(ISerialisateurParametre* ASerialisateur) {
  TSerialisateurParametre* s = Implementation(ASerialisateur);
  // Fixed arrays make all their elements as soon as they exist, so they weigh count times element
  // weight.
  if (auto* fixe = dynamic_cast<TSerialisateurParametreTableauTailleFixe*>(s))
    return ProduitBorne(fixe->NombreElements(), Poids(fixe->SerialisateurElements()));
  // A record with no fields weighs 0. A record of a raw field and a string weighs 2, so a fixed
  // array of 10 of them weighs 20.
  if (auto* record = dynamic_cast<TSerialisateurParametreRecord*>(s)) {
    int64_t total = 0;
    for (int32_t i = 0; i < record->Champs()->Nombre(); ++i)
      total = std::min(Plafond, total + Poids(record->Champs()->GetIemeParametre(i)->Serialisateur.get()));
    return total;
  }
  // Every other kind, dynamic and open arrays included, counts as one value, since their elements
  // are only made when read.
  return 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Raw

ORB_DEFINIR_CLASSE(TSerialisateurParametreRaw, TSerialisateurParametre, &ConstruireObjet<TSerialisateurParametreRaw>)

TSerialisateurParametreRaw::TSerialisateurParametreRaw(int32_t ATaille)
    : TSerialisateurParametre(true), FTaille(std::max(ATaille, 0)) {}

// FTaille zero bytes; FTaille was clamped at 0 or above when the serialiser was built or read.
TValeurParametre TSerialisateurParametreRaw::ValeurVide() { return TValeurParametre::DepuisOctets(QByteArray(FTaille, '\0')); }

std::unique_ptr<TConteneurParametre> TSerialisateurParametreRaw::CreerConteneur(TGestionnaireConteneurs*, const QString& ANom) {
  return ConteneurSimple(this, ANom);
}

void TSerialisateurParametreRaw::Copier(const TValeurParametre& ASource, TValeurParametre& ADestination, bool) {
  // The value is cut or zero-padded to FTaille bytes: with FTaille 4, a 2-byte source gives its 2
  // bytes and then 2 zeros.
  QByteArray octets = ASource.Octets.left(FTaille);
  if (octets.size() < FTaille) octets.append(QByteArray(FTaille - octets.size(), '\0'));
  ADestination.Octets = octets;
}

void TSerialisateurParametreRaw::Vider(TValeurParametre& AValeur, bool) { AValeur.Octets = QByteArray(FTaille, '\0'); }

void TSerialisateurParametreRaw::Ecrire(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool) {
  TValeurParametre valeur;
  // The value goes through Copier first, so exactly FTaille bytes are written even when the held
  // value is shorter or longer.
  Copier(AConteneur->FValeur, valeur, false);
  AFormatter->WriteBytes(valeur.Octets.constData(), FTaille);
}

void TSerialisateurParametreRaw::Lire(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool) {
  // The size is checked against the bytes left before the buffer is allocated.
  if (FTaille > OctetsRestants(AFormatter)) LeverErreurLecture();
  QByteArray octets(FTaille, '\0');
  if (AFormatter->ReadBytes(octets.data(), FTaille) < 0) LeverErreurLecture();
  // Assigned only after a successful read, so a failed read leaves the container's bytes
  // unchanged.
  AConteneur->FValeur.Octets = octets;
}

void TSerialisateurParametreRaw::Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  TSerialisateurParametre::Serialiser(AFormatter, AFormat);
  AFormatter->WriteLongint(FTaille);
}

void TSerialisateurParametreRaw::Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  TSerialisateurParametre::Deserialiser(AFormatter, AFormat);
  int32_t taille = 0;
  if (AFormatter->ReadLongint(taille) < 0) LeverErreurLecture();
  // A negative size or one above TailleMaximale is refused before FTaille changes.
  if (taille < 0 || taille > TailleMaximale) LeverErreurLecture();
  FTaille = taille;
}

void TSerialisateurParametreRaw::EcrireInfoInvocation(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  TSerialisateurParametre::EcrireInfoInvocation(AFormatter, AFormat);
  // Raw descriptions trace their byte size after the class name.
  EcrireElementEntier(AFormatter, "Taille", FTaille);
}

// ---------------------------------------------------------------------------------------------
// Strings

ORB_DEFINIR_CLASSE(TSerialisateurParametreString, TSerialisateurParametre, &ConstruireObjet<TSerialisateurParametreString>)
ORB_DEFINIR_CLASSE(TSerialisateurParametreWideString, TSerialisateurParametreString,
                   &ConstruireObjet<TSerialisateurParametreWideString>)

std::unique_ptr<TConteneurParametre> TSerialisateurParametreString::CreerConteneur(TGestionnaireConteneurs*, const QString& ANom) {
  return ConteneurSimple(this, ANom);
}

void TSerialisateurParametreString::Copier(const TValeurParametre& ASource, TValeurParametre& ADestination, bool) {
  // Only the Chaine slot is copied; the other slots of the destination are kept.
  ADestination.Chaine = ASource.Chaine;
}

void TSerialisateurParametreString::Vider(TValeurParametre& AValeur, bool) { AValeur.Chaine.clear(); }

void TSerialisateurParametreString::Ecrire(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool) {
  // The wide-string kind adds no override here, so both string kinds write and read the same way.
  AFormatter->WriteString(AConteneur->FValeur.Chaine);
}

void TSerialisateurParametreString::Lire(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool) {
  QString valeur;
  // Read into a local string first, so a failing read leaves the container's string unchanged.
  if (AFormatter->ReadString(valeur) < 0) LeverErreurLecture();
  AConteneur->FValeur.Chaine = valeur;
}

// ---------------------------------------------------------------------------------------------
// Interfaces

ORB_DEFINIR_CLASSE(TSerialisateurParametreInterface, TSerialisateurParametre,
                   &ConstruireObjet<TSerialisateurParametreInterface>)

TSerialisateurParametreInterface::TSerialisateurParametreInterface(const TGUID& AGuid)
    : TSerialisateurParametre(true), FGuid(AGuid) {}

std::unique_ptr<TConteneurParametre> TSerialisateurParametreInterface::CreerConteneur(TGestionnaireConteneurs*,
                                                                                      const QString& ANom) {
  return ConteneurSimple(this, ANom);
}

// The interface reference is shared by both values, not duplicated.
void TSerialisateurParametreInterface::Copier(const TValeurParametre& ASource, TValeurParametre& ADestination, bool) {
  ADestination.Interface = ASource.Interface;
}

void TSerialisateurParametreInterface::Vider(TValeurParametre& AValeur, bool) { AValeur.Interface = nullptr; }

void TSerialisateurParametreInterface::Ecrire(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool AContenuSeul) {
  IInterface* valeur = AConteneur->FValeur.Interface.get();
  // In full mode the reference itself, nil included, goes through EcrireInterface. In content-only
  // mode only a present object writes its own state, and a nil value writes nothing.
  if (!AContenuSeul)
    AFormatter->EcrireInterface(valeur, TFSComplet::Classe());
  else if (valeur)
    SerialiserObjet(TFSComplet::Classe(), valeur, AFormatter);
}

void TSerialisateurParametreInterface::Lire(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool AContenuSeul) {
  // Content-only reading fills the object already in the container. With no object there, nothing
  // is read.
  if (AContenuSeul) {
    if (IInterface* valeur = AConteneur->FValeur.Interface.get()) DeserialiserObjet(TFSComplet::Classe(), valeur, AFormatter);
    return;
  }
  TRef<IInterface> lu = AFormatter->LireInterface(TFSComplet::Classe());
  // A nil read clears the interface held.
  if (!lu) {
    AConteneur->FValeur.Interface = nullptr;
    return;
  }
  void* p = nullptr;
  // The object read is kept only as the interface of FGuid. The pointer from QueryInterface is
  // adopted, which takes over the reference it already counts.
  if (lu->QueryInterface(FGuid, &p) == S_OK && p)
    AConteneur->FValeur.Interface = TRef<IInterface>(static_cast<IInterface*>(p), Adopter);
  // Any other object is dropped: the container keeps its value.
}

void TSerialisateurParametreInterface::Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  TSerialisateurParametre::Serialiser(AFormatter, AFormat);
  // The GUID goes after the base part, and Deserialiser reads it back in that order.
  AFormatter->WriteGUID(FGuid);
}

void TSerialisateurParametreInterface::Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  TSerialisateurParametre::Deserialiser(AFormatter, AFormat);
  // A GUID read that fails is refused; what FGuid holds after a failed read depends on ReadGUID.
  if (AFormatter->ReadGUID(FGuid) < 0) LeverErreurLecture();
}

void TSerialisateurParametreInterface::EcrireInfoInvocation(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  TSerialisateurParametre::EcrireInfoInvocation(AFormatter, AFormat);
  AFormatter->DebutEcritureElement(QStringLiteral("Guid"));
  // The GUID is traced so a reader can tell which interface the parameter expects.
  AFormatter->WriteGUID(FGuid);
  AFormatter->FinEcritureElement();
}

// ---------------------------------------------------------------------------------------------
// Objects

ORB_DEFINIR_CLASSE(TSerialisateurParametreObject, TSerialisateurParametre, &ConstruireObjet<TSerialisateurParametreObject>)

std::unique_ptr<TConteneurParametre> TSerialisateurParametreObject::CreerConteneur(TGestionnaireConteneurs*, const QString& ANom) {
  return ConteneurSimple(this, ANom);
}

void TSerialisateurParametreObject::Copier(const TValeurParametre& ASource, TValeurParametre& ADestination, bool) {
  // Both values share the holder: the object outlives neither and is freed once.
  if (ASource.Objet != ADestination.Objet) ADestination.Objet = ASource.Objet;
}

// Only the holder reference is dropped; the object is freed here only when this was its last
// holder and that holder owns it.
void TSerialisateurParametreObject::Vider(TValeurParametre& AValeur, bool) { AValeur.Objet = nullptr; }

void TSerialisateurParametreObject::Ecrire(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool AContenuSeul) {
  TObject* objet = AConteneur->FValeur.EnObjet();
  // Full mode writes the object reference through the formatter (nil included); content-only mode
  // writes the state of an existing object through its interface.
  if (!AContenuSeul)
    AFormatter->EcrireObjet(objet, TFSComplet::Classe());
  else if (objet)
    SerialiserObjet(TFSComplet::Classe(), InterfaceInstance(objet), AFormatter);
}

void TSerialisateurParametreObject::Lire(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool AContenuSeul) {
  if (AContenuSeul) {
    // Content-only reading fills the object already held; with no object, nothing is read.
    if (TObject* objet = AConteneur->FValeur.EnObjet())
      DeserialiserObjet(TFSComplet::Classe(), InterfaceInstance(objet), AFormatter);
    return;
  }
  // The whole value is replaced below, so every other slot of the container's value is reset as
  // well.
  TObject* lu = AFormatter->LireObjet(TFSComplet::Classe());
  // The object read belongs to the values that hold it; the previous one is let go.
  AConteneur->FValeur = TValeurParametre::DepuisObjet(lu, true);
}

// ---------------------------------------------------------------------------------------------
// Records

ORB_DEFINIR_CLASSE(TSerialisateurParametreRecord, TSerialisateurParametre, &ConstruireObjet<TSerialisateurParametreRecord>)

TSerialisateurParametreRecord::TSerialisateurParametreRecord(bool)
    : TSerialisateurParametre(true), FChamps(Creer<TListeInfoParametresServiceInvocable>()) {}

// FTaille is stored as given, here and in Deserialiser, which only refuses a negative one.
TSerialisateurParametreRecord::TSerialisateurParametreRecord(int32_t ATaille)
    : TSerialisateurParametre(true), FTaille(ATaille), FChamps(Creer<TListeInfoParametresServiceInvocable>()) {}

namespace {

// A record's container: its field containers from the manager, or its own without one.
class TConteneurRecordPropre : public TConteneurParametreRecord {
 public:
  using TConteneurParametreRecord::TConteneurParametreRecord;
  // Field containers owned by the record container when it was built without a manager, kept in
  // field order.
  std::vector<std::unique_ptr<TConteneurParametre>> FPropres;
};

class TConteneurTableauPropre : public TConteneurParametreTableau {
 public:
  using TConteneurParametreTableau::TConteneurParametreTableau;
  // The element container owned by the array container when it was built without a manager.
  std::unique_ptr<TConteneurParametre> FPropre;
};

// The value's field or element I, the empty value of its serialiser when the value lacks it.
TValeurParametre& ElementOuVide(TValeurParametre& AValeur, std::size_t AIndice, ISerialisateurParametre* ASerialisateur) {
  // The value grows with its serialiser's empty values until index AIndice exists: with one
  // element and index 3, three are added.
  while (AValeur.Elements.size() <= AIndice) {
    TSerialisateurParametre* s = Implementation(ASerialisateur);
    // A serialiser of another class, or none, gives a default value.
    AValeur.Elements.push_back(s ? s->ValeurVide() : TValeurParametre{});
  }
  return AValeur.Elements[AIndice];
}

}  // namespace

TValeurParametre TSerialisateurParametreRecord::ValeurVide() {
  TValeurParametre v;
  // A fresh value gets one empty value per field, in field order.
  for (int32_t i = 0; i < FChamps->Nombre(); ++i) ElementOuVide(v, std::size_t(i), FChamps->GetIemeParametre(i)->Serialisateur.get());
  return v;
}

TInfoParametreServiceInvocable* TSerialisateurParametreRecord::GetInfoSousParametre(const QString& AChemin) {
  // Field paths are resolved by the field list, with its first-dot splitting and case-insensitive
  // names.
  return FChamps->GetParametre(AChemin);
}

void TSerialisateurParametreRecord::EnregistrerSousParametres(TInfosParametresParNomComplet* AInfos) {
  for (int32_t i = 0; i < FChamps->Nombre(); ++i) {
    TInfoParametreServiceInvocable* champ = FChamps->GetIemeParametre(i);
    // Each field is registered under its full name, then its own sub-parameters, depth first.
    AInfos->EnregistrerParametre(champ);
    if (champ->Serialisateur) champ->Serialisateur->EnregistrerSousParametres(AInfos);
  }
}

std::unique_ptr<TConteneurParametre> TSerialisateurParametreRecord::CreerConteneur(TGestionnaireConteneurs* AGestionnaire,
                                                                                   const QString& ANom) {
  auto c = std::make_unique<TConteneurRecordPropre>(ANom);
  // The record's own value starts with one empty element per field.
  c->FValeur = ValeurVide();
  for (int32_t i = 0; i < FChamps->Nombre(); ++i) {
    TInfoParametreServiceInvocable* champ = FChamps->GetIemeParametre(i);
    if (AGestionnaire) {
      // Through a manager, fields share containers with any other record or array that uses the
      // same description.
      c->FConteneursChamps.push_back(AGestionnaire->GetOrCreate(champ));
    } else {
      // Without a manager each field gets a container owned by FPropres; FConteneursChamps then
      // points into it, in field order.
      c->FPropres.push_back(SerialisateurDe(champ)->CreerConteneur(nullptr, champ->Nom));
      c->FConteneursChamps.push_back(c->FPropres.back().get());
    }
  }
  return c;
}

void TSerialisateurParametreRecord::ViderConteneur(TConteneurParametre* AConteneur, bool ALibererPossedes) {
  if (auto* c = dynamic_cast<TConteneurParametreRecord*>(AConteneur)) {
    // Only as many fields as both the serialiser and the container have are emptied, so a
    // container with fewer field containers is not overrun.
    for (int32_t i = 0; i < FChamps->Nombre() && i < c->NombreChamps(); ++i) {
      TInfoParametreServiceInvocable* champ = FChamps->GetIemeParametre(i);
      if (champ->Serialisateur)
        champ->Serialisateur->ViderConteneur(c->ConteneurChamp(i), champ->LibererPossedes(ALibererPossedes));
    }
  }
  // The record's own value is emptied after its field containers.
  TSerialisateurParametre::ViderConteneur(AConteneur, ALibererPossedes);
}

void TSerialisateurParametreRecord::Propager(TBlocArguments& ABloc, uint16_t AValeur, TConteneurParametre* AConteneur) {
  // A container of another kind, or one with fewer field containers, passes nil to the affected
  // fields.
  auto* c = dynamic_cast<TConteneurParametreRecord*>(AConteneur);
  for (int32_t i = 0; i < FChamps->Nombre(); ++i) {
    TInfoParametreServiceInvocable* champ = FChamps->GetIemeParametre(i);
    if (champ->Serialisateur)
      champ->Serialisateur->Propager(ABloc, AValeur, c && i < c->NombreChamps() ? c->ConteneurChamp(i) : nullptr);
  }
}

void TSerialisateurParametreRecord::PropagerRetour(TBlocArguments& ABloc, uint16_t AValeur, TConteneurParametre* AConteneur) {
  // Same forwarding as Propager, for returned values.
  auto* c = dynamic_cast<TConteneurParametreRecord*>(AConteneur);
  for (int32_t i = 0; i < FChamps->Nombre(); ++i) {
    TInfoParametreServiceInvocable* champ = FChamps->GetIemeParametre(i);
    if (champ->Serialisateur)
      champ->Serialisateur->PropagerRetour(ABloc, AValeur, c && i < c->NombreChamps() ? c->ConteneurChamp(i) : nullptr);
  }
}

void TSerialisateurParametreRecord::Copier(const TValeurParametre& ASource, TValeurParametre& ADestination,
                                           bool ALibererPossedes) {
  // Copying a value onto itself does nothing.
  if (&ASource == &ADestination) return;
  // A copy is taken first because ElementOuVide may grow the destination's Elements, which would
  // leave a reference into it dangling if the source were one of its elements.
  TValeurParametre source = ASource;  // the source may be a field of the destination
  for (int32_t i = 0; i < FChamps->Nombre(); ++i) {
    TInfoParametreServiceInvocable* champ = FChamps->GetIemeParametre(i);
    // A field without a serialiser is refused, even when its slot is empty.
    ISerialisateurParametre* s = SerialisateurDe(champ);
    // Missing elements are filled with the field's empty value on both sides, so a short value is
    // extended to one element per field.
    s->Copier(ElementOuVide(source, std::size_t(i), s), ElementOuVide(ADestination, std::size_t(i), s),
              champ->LibererPossedes(ALibererPossedes));
  }
}

void TSerialisateurParametreRecord::Vider(TValeurParametre& AValeur, bool ALibererPossedes) {
  for (int32_t i = 0; i < FChamps->Nombre(); ++i) {
    TInfoParametreServiceInvocable* champ = FChamps->GetIemeParametre(i);
    ISerialisateurParametre* s = SerialisateurDe(champ);
    // Each field is emptied through its own serialiser; missing fields are first added as empty
    // values.
    s->Vider(ElementOuVide(AValeur, std::size_t(i), s), champ->LibererPossedes(ALibererPossedes));
  }
}

void TSerialisateurParametreRecord::Ecrire(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool AContenuSeul) {
  std::unique_ptr<TConteneurParametre> temporaire;
  auto* c = ConteneurDeGenre<TConteneurParametreRecord>(AConteneur, this, temporaire);
  // The container must have one field container per field. The write fails rather than writing a
  // record with a different shape.
  if (c->NombreChamps() != FChamps->Nombre()) LeverErreurEcriture();
  for (int32_t i = 0; i < FChamps->Nombre(); ++i) {
    // This loop refuses a field without a serialiser before any byte is written, and the second
    // loop relies on that when it calls Serialisateur directly.
    ISerialisateurParametre* s = SerialisateurDe(FChamps->GetIemeParametre(i));
    // The record's value is spread into its field containers first; the writes that follow read
    // from those containers.
    s->Copier(ElementOuVide(c->FValeur, std::size_t(i), s), c->ConteneurChamp(i)->FValeur, false);
  }
  for (int32_t i = 0; i < FChamps->Nombre(); ++i)
    FChamps->GetIemeParametre(i)->Serialisateur->Ecrire(c->ConteneurChamp(i), AFormatter, AContenuSeul);
}

void TSerialisateurParametreRecord::Lire(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool AContenuSeul) {
  std::unique_ptr<TConteneurParametre> temporaire;
  auto* c = ConteneurDeGenre<TConteneurParametreRecord>(AConteneur, this, temporaire);
  // A container with a different number of fields is refused before anything is read.
  if (c->NombreChamps() != FChamps->Nombre()) LeverErreurLecture();
  for (int32_t i = 0; i < FChamps->Nombre(); ++i) {
    ISerialisateurParametre* s = SerialisateurDe(FChamps->GetIemeParametre(i));
    s->Lire(c->ConteneurChamp(i), AFormatter, AContenuSeul);
    // Each field is read into its container and then copied into element i of the record value, so
    // the record value holds the result.
    s->Copier(c->ConteneurChamp(i)->FValeur, ElementOuVide(c->FValeur, std::size_t(i), s), false);
  }
  // With a temporary container the result is copied back, because the caller's container was never
  // linked to it.
  if (temporaire) AConteneur->FValeur = temporaire->FValeur;
}

void TSerialisateurParametreRecord::Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  TSerialisateurParametre::Serialiser(AFormatter, AFormat);
  // The declared size, then the field list as a nested object.
  AFormatter->WriteLongint(FTaille);
  SerialiserObjet(AFormat, FChamps->CommeInterface(), AFormatter);
}

void TSerialisateurParametreRecord::Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  TSerialisateurParametre::Deserialiser(AFormatter, AFormat);
  int32_t taille = 0;
  // A failed read or a negative size is refused before anything changes.
  if (AFormatter->ReadLongint(taille) < 0 || taille < 0) LeverErreurLecture();
  TRef<TListeInfoParametresServiceInvocable> champs(Creer<TListeInfoParametresServiceInvocable>());
  // The fields are read into a new list, so a refusal below leaves the current fields and size in
  // place.
  champs->Deserialiser(AFormatter, AFormat);
  int64_t poids = 0;
  // SerialisateurDe refuses a field without a serialiser, and the weights add up the values an
  // empty record would make.
  for (int32_t i = 0; i < champs->Nombre(); ++i) poids += Poids(SerialisateurDe(champs->GetIemeParametre(i)));
  // A record that would make more than NombreMaximal values when emptied is refused.
  if (poids > TSerialisateurParametreTableauTailleFixe::NombreMaximal) LeverErreurLecture();
  FTaille = taille;
  FChamps = champs;
}

void TSerialisateurParametreRecord::EcrireInfoInvocation(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  TSerialisateurParametre::EcrireInfoInvocation(AFormatter, AFormat);
  EcrireElementEntier(AFormatter, "Taille", FTaille);
  AFormatter->DebutEcritureElement(QStringLiteral("InfoChamps"));
  // Fields are traced with the trace format, nested under InfoChamps.
  SerialiserObjet(TFSTraceInfoInvocation::Classe(), FChamps->CommeInterface(), AFormatter);
  AFormatter->FinEcritureElement();
}

// ---------------------------------------------------------------------------------------------
// Arrays

ORB_DEFINIR_CLASSE(TSerialisateurParametreTableau, TSerialisateurParametre, nullptr)

TSerialisateurParametreTableau::TSerialisateurParametreTableau(bool)
    : TSerialisateurParametre(true),
      FElements(Creer<TInfoParametreServiceInvocable>(QStringLiteral("Elements"), QStringLiteral("Elements"), 0,
                                                      uint8_t(0), nullptr)) {}

void TSerialisateurParametreTableau::SetSerialisateurElements(ISerialisateurParametre* ASerialisateur) {
  // The element description is named Elements, position 0 and mode 0; only its serialiser changes.
  FElements->Serialisateur = ASerialisateur;
}

TConteneurParametre* TSerialisateurParametreTableau::GetConteneurElement(TConteneurParametre* AConteneur) {
  auto* c = dynamic_cast<TConteneurParametreTableau*>(AConteneur);
  // Nil for a container that is not an array container.
  return c ? c->FConteneurElement : nullptr;
}

TInfoParametreServiceInvocable* TSerialisateurParametreTableau::GetInfoSousParametre(const QString& AChemin) {
  const qsizetype point = AChemin.indexOf(QLatin1Char('.'));
  // Any path with no dot gives the element description whatever its name. For a parameter "Liste",
  // "Liste.X" reaches here as "X" and gives the element description, while "Liste.Elements.Ville"
  // passes "Ville" to the element serialiser.
  if (point < 0) return FElements.get();
  return FElements->Serialisateur ? FElements->Serialisateur->GetInfoSousParametre(AChemin.mid(point + 1)) : nullptr;
}

void TSerialisateurParametreTableau::EnregistrerSousParametres(TInfosParametresParNomComplet* AInfos) {
  // The element description is registered, then its serialiser's sub-parameters, depth first.
  AInfos->EnregistrerParametre(FElements.get());
  if (FElements->Serialisateur) FElements->Serialisateur->EnregistrerSousParametres(AInfos);
}

void TSerialisateurParametreTableau::ViderConteneur(TConteneurParametre* AConteneur, bool ALibererPossedes) {
  // The shared element container is emptied first, and then the array's own value.
  if (TConteneurParametre* element = GetConteneurElement(AConteneur); element && FElements->Serialisateur)
    FElements->Serialisateur->ViderConteneur(element, FElements->LibererPossedes(ALibererPossedes));
  TSerialisateurParametre::ViderConteneur(AConteneur, ALibererPossedes);
}

void TSerialisateurParametreTableau::Propager(TBlocArguments& ABloc, uint16_t AValeur, TConteneurParametre* AConteneur) {
  // Every element shares one element container, so forwarding goes to that container only.
  if (FElements->Serialisateur) FElements->Serialisateur->Propager(ABloc, AValeur, GetConteneurElement(AConteneur));
}

void TSerialisateurParametreTableau::PropagerRetour(TBlocArguments& ABloc, uint16_t AValeur, TConteneurParametre* AConteneur) {
  if (FElements->Serialisateur) FElements->Serialisateur->PropagerRetour(ABloc, AValeur, GetConteneurElement(AConteneur));
}

void TSerialisateurParametreTableau::Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  TSerialisateurParametre::Serialiser(AFormatter, AFormat);
  // The element description is nested in full, with its own serialiser; Deserialiser reads it back
  // in that order.
  FElements->Serialiser(AFormatter, AFormat);
}

void TSerialisateurParametreTableau::Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  TSerialisateurParametre::Deserialiser(AFormatter, AFormat);
  FElements->Deserialiser(AFormatter, AFormat);
  // Called only to refuse an element description read without a serialiser.
  SerialisateurDe(FElements.get());
}

void TSerialisateurParametreTableau::EcrireInfoInvocation(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  TSerialisateurParametre::EcrireInfoInvocation(AFormatter, AFormat);
  AFormatter->DebutEcritureElement(QStringLiteral("SousParametreElements"));
  // The element description is traced under SousParametreElements.
  FElements->SerialiserTraceInfo(AFormatter);
  AFormatter->FinEcritureElement();
}

std::unique_ptr<TConteneurParametre> TSerialisateurParametreTableau::CreerConteneurTableau(TGestionnaireConteneurs* AGestionnaire,
                                                                                           const QString& ANom) {
  auto c = std::make_unique<TConteneurTableauPropre>(ANom);
  c->FValeur = ValeurVide();
  if (AGestionnaire) {
    // One element container serves every element in turn; through a manager it is shared by all
    // users of the Elements description.
    c->FConteneurElement = AGestionnaire->GetOrCreate(FElements.get());
  } else {
    c->FPropre = SerialisateurDe(FElements.get())->CreerConteneur(nullptr, FElements->Nom);
    c->FConteneurElement = c->FPropre.get();
  }
  return c;
}

void TSerialisateurParametreTableau::EcrireElement(TConteneurParametre* AConteneur, const TValeurParametre& AValeur,
                                                   IFormatter* AFormatter, bool AContenuSeul) {
  ISerialisateurParametre* s = SerialisateurDe(FElements.get());
  // The value is copied into the shared element container and written from there, which overwrites
  // whatever it held.
  s->Copier(AValeur, AConteneur->FValeur, false);
  s->Ecrire(AConteneur, AFormatter, AContenuSeul);
}

TValeurParametre TSerialisateurParametreTableau::LireElement(TConteneurParametre* AConteneur, IFormatter* AFormatter,
                                                             bool AContenuSeul) {
  ISerialisateurParametre* s = SerialisateurDe(FElements.get());
  // Elements are read into the shared container, which the next element overwrites.
  s->Lire(AConteneur, AFormatter, AContenuSeul);
  TValeurParametre valeur = Implementation(s) ? Implementation(s)->ValeurVide() : TValeurParametre{};
  // The result is copied into a fresh empty value, so each element keeps its own value.
  s->Copier(AConteneur->FValeur, valeur, false);
  return valeur;
}

void TSerialisateurParametreTableau::VerifierNombreLu(IFormatter* AFormatter, int64_t ANombre) {
  // Each element takes at least its fewest bytes, and at least one byte per leaf value it makes.
  const int64_t minimum = std::max<int64_t>({1, TailleMinimale(FElements->Serialisateur.get(), false),
                                             Poids(FElements->Serialisateur.get())});
  // Dividing the bytes left cannot overflow where multiplying could: with 100 bytes left and a
  // minimum of 8, up to 12 elements pass and 13 are refused.
  if (ANombre < 0 || ANombre > OctetsRestants(AFormatter) / minimum) LeverErreurLecture();
}

// Dynamic arrays

ORB_DEFINIR_CLASSE(TSerialisateurParametreTableauDynamique, TSerialisateurParametreTableau,
                   &ConstruireObjet<TSerialisateurParametreTableauDynamique>)

std::unique_ptr<TConteneurParametre> TSerialisateurParametreTableauDynamique::CreerConteneur(
    TGestionnaireConteneurs* AGestionnaire, const QString& ANom) {
  return CreerConteneurTableau(AGestionnaire, ANom);
}

void TSerialisateurParametreTableauDynamique::Copier(const TValeurParametre& ASource, TValeurParametre& ADestination, bool) {
  // The block is shared by reference, not copied element by element.
  ADestination.Bloc = ASource.Bloc;
}

// Only the reference is dropped; the block lives on while another value holds it.
void TSerialisateurParametreTableauDynamique::Vider(TValeurParametre& AValeur, bool) { AValeur.Bloc = nullptr; }

void TSerialisateurParametreTableauDynamique::Ecrire(TConteneurParametre* AConteneur, IFormatter* AFormatter,
                                                     bool AContenuSeul) {
  std::unique_ptr<TConteneurParametre> temporaire;
  auto* c = ConteneurDeGenre<TConteneurParametreTableau>(AConteneur, this, temporaire);
  // Held for the whole write: the block stays alive whatever the elements do.
  TRef<TBlocTableauDynamique> bloc = c->FValeur.Bloc;
  // A nil block is written as a count of 0, the same as an empty one.
  const int32_t nombre = bloc ? int32_t(bloc->Elements.size()) : 0;
  AFormatter->WriteLongint(nombre);
  for (int32_t i = 0; i < nombre; ++i) EcrireElement(c->FConteneurElement, bloc->Elements[std::size_t(i)], AFormatter, AContenuSeul);
}

void TSerialisateurParametreTableauDynamique::Lire(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool AContenuSeul) {
  std::unique_ptr<TConteneurParametre> temporaire;
  auto* c = ConteneurDeGenre<TConteneurParametreTableau>(AConteneur, this, temporaire);
  // The block is cleared before the count is read, so a failed read leaves no block, not the
  // previous one.
  c->FValeur.Bloc = nullptr;
  int32_t nombre = 0;
  if (AFormatter->ReadLongint(nombre) < 0) LeverErreurLecture();
  VerifierNombreLu(AFormatter, nombre);
  // A count of 0 leaves the block nil, so nil and empty read back the same.
  if (nombre > 0) {
    std::vector<TValeurParametre> elements;
    elements.reserve(std::size_t(nombre));
    for (int32_t i = 0; i < nombre; ++i) elements.push_back(LireElement(c->FConteneurElement, AFormatter, AContenuSeul));
    // The block is made only once every element has been read.
    c->FValeur.Bloc = Creer<TBlocTableauDynamique>(std::move(elements));
  }
  // With a temporary container the result goes back to the caller's container.
  if (temporaire) AConteneur->FValeur = temporaire->FValeur;
}

// Open arrays

ORB_DEFINIR_CLASSE(TSerialisateurParametreTableauOuvert, TSerialisateurParametreTableau,
                   &ConstruireObjet<TSerialisateurParametreTableauOuvert>)

std::unique_ptr<TConteneurParametre> TSerialisateurParametreTableauOuvert::CreerConteneur(TGestionnaireConteneurs* AGestionnaire,
                                                                                          const QString& ANom) {
  return CreerConteneurTableau(AGestionnaire, ANom);
}

void TSerialisateurParametreTableauOuvert::Copier(const TValeurParametre& ASource, TValeurParametre& ADestination, bool) {
  // Copying a value onto itself does nothing; otherwise the element list is replaced as a whole.
  if (&ASource != &ADestination) ADestination.Elements = ASource.Elements;
}

void TSerialisateurParametreTableauOuvert::Vider(TValeurParametre& AValeur, bool ALibererPossedes) {
  // Without ALibererPossedes, or without an element serialiser, nothing is emptied.
  if (!ALibererPossedes || !SerialisateurElements()) return;
  // Elements are emptied in place; the count stays the same.
  for (TValeurParametre& element : AValeur.Elements)
    SerialisateurElements()->Vider(element, InfoElements()->LibererPossedes(ALibererPossedes));
}

void TSerialisateurParametreTableauOuvert::Ecrire(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool AContenuSeul) {
  std::unique_ptr<TConteneurParametre> temporaire;
  auto* c = ConteneurDeGenre<TConteneurParametreTableau>(AConteneur, this, temporaire);
  // Elements are written from a copy of the list.
  const std::vector<TValeurParametre> elements = c->FValeur.Elements;
  // The last index is written, not the count: 3 elements give 2 and an empty array gives -1.
  AFormatter->WriteLongint(int32_t(elements.size()) - 1);
  for (const TValeurParametre& element : elements) EcrireElement(c->FConteneurElement, element, AFormatter, AContenuSeul);
}

void TSerialisateurParametreTableauOuvert::Lire(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool AContenuSeul) {
  std::unique_ptr<TConteneurParametre> temporaire;
  auto* c = ConteneurDeGenre<TConteneurParametreTableau>(AConteneur, this, temporaire);
  int32_t dernier = 0;
  if (AFormatter->ReadLongint(dernier) < 0) LeverErreurLecture();
  // Below -1 is refused; -1 is an empty array.
  if (dernier < -1) LeverErreurLecture();
  // The count is computed in 64 bits, so a last index of INT32_MAX cannot overflow.
  VerifierNombreLu(AFormatter, int64_t(dernier) + 1);
  std::vector<TValeurParametre> elements;
  elements.reserve(std::size_t(int64_t(dernier) + 1));
  for (int64_t i = 0; i <= dernier; ++i) elements.push_back(LireElement(c->FConteneurElement, AFormatter, AContenuSeul));
  c->FValeur.Elements = std::move(elements);
  // With a temporary container the result goes back to the caller's container.
  if (temporaire) AConteneur->FValeur = temporaire->FValeur;
}

// Static arrays

ORB_DEFINIR_CLASSE(TSerialisateurParametreTableauTailleFixe, TSerialisateurParametreTableau,
                   &ConstruireObjet<TSerialisateurParametreTableauTailleFixe>)

TSerialisateurParametreTableauTailleFixe::TSerialisateurParametreTableauTailleFixe(int32_t ANombre)
    : TSerialisateurParametreTableau(true), FNombre(std::max(ANombre, 0)) {}

TValeurParametre TSerialisateurParametreTableauTailleFixe::ValeurVide() {
  TValeurParametre v;
  if (ISerialisateurParametre* s = SerialisateurElements()) {
    TSerialisateurParametre* impl = Implementation(s);
    // All FNombre elements exist from the start, each the element kind's empty value; without an
    // element serialiser the list is empty.
    v.Elements.assign(std::size_t(FNombre), impl ? impl->ValeurVide() : TValeurParametre{});
  }
  return v;
}

int32_t TSerialisateurParametreTableauTailleFixe::GetTaille() {
  ISerialisateurParametre* s = SerialisateurElements();
  // Count times element size, capped at INT32_MAX: 3 elements of 4 bytes give 12. Without an
  // element serialiser the size is 0.
  return s ? int32_t(std::min<int64_t>(std::numeric_limits<int32_t>::max(), int64_t(FNombre) * s->GetTaille())) : 0;
}

std::unique_ptr<TConteneurParametre> TSerialisateurParametreTableauTailleFixe::CreerConteneur(
    TGestionnaireConteneurs* AGestionnaire, const QString& ANom) {
  return CreerConteneurTableau(AGestionnaire, ANom);
}

void TSerialisateurParametreTableauTailleFixe::Copier(const TValeurParametre& ASource, TValeurParametre& ADestination,
                                                      bool ALibererPossedes) {
  // Copying a value onto itself does nothing.
  if (&ASource == &ADestination) return;
  ISerialisateurParametre* s = SerialisateurDe(InfoElements());
  // A copy is taken because the source may live inside the destination, which ElementOuVide may
  // grow.
  TValeurParametre source = ASource;
  // Exactly FNombre elements are copied; missing ones are filled with empty values on both sides.
  for (int32_t i = 0; i < FNombre; ++i)
    s->Copier(ElementOuVide(source, std::size_t(i), s), ElementOuVide(ADestination, std::size_t(i), s),
              InfoElements()->LibererPossedes(ALibererPossedes));
}

void TSerialisateurParametreTableauTailleFixe::Vider(TValeurParametre& AValeur, bool ALibererPossedes) {
  ISerialisateurParametre* s = SerialisateurDe(InfoElements());
  // All FNombre elements are emptied, and missing ones are added as empty values first.
  for (int32_t i = 0; i < FNombre; ++i)
    s->Vider(ElementOuVide(AValeur, std::size_t(i), s), InfoElements()->LibererPossedes(ALibererPossedes));
}

void TSerialisateurParametreTableauTailleFixe::Ecrire(TConteneurParametre* AConteneur, IFormatter* AFormatter,
                                                      bool AContenuSeul) {
  std::unique_ptr<TConteneurParametre> temporaire;
  auto* c = ConteneurDeGenre<TConteneurParametreTableau>(AConteneur, this, temporaire);
  ISerialisateurParametre* s = SerialisateurDe(InfoElements());
  // A local copy is padded, so a short value still writes FNombre elements, the missing ones as
  // empty values.
  TValeurParametre valeur = c->FValeur;
  // No count goes on the wire: the reader takes FNombre from the serialiser description.
  for (int32_t i = 0; i < FNombre; ++i)
    EcrireElement(c->FConteneurElement, ElementOuVide(valeur, std::size_t(i), s), AFormatter, AContenuSeul);
}

void TSerialisateurParametreTableauTailleFixe::Lire(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool AContenuSeul) {
  std::unique_ptr<TConteneurParametre> temporaire;
  auto* c = ConteneurDeGenre<TConteneurParametreTableau>(AConteneur, this, temporaire);
  // FNombre came from a description and not from the stream here, but it is still checked against
  // the bytes left before allocating.
  VerifierNombreLu(AFormatter, FNombre);
  std::vector<TValeurParametre> elements;
  elements.reserve(std::size_t(FNombre));
  for (int32_t i = 0; i < FNombre; ++i) elements.push_back(LireElement(c->FConteneurElement, AFormatter, AContenuSeul));
  // The elements replace the value's list only once all have been read.
  c->FValeur.Elements = std::move(elements);
  if (temporaire) AConteneur->FValeur = temporaire->FValeur;
}

void TSerialisateurParametreTableauTailleFixe::Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  TSerialisateurParametreTableau::Serialiser(AFormatter, AFormat);
  // The count is written after the element description, so Deserialiser knows the element weight
  // when it reads it.
  AFormatter->WriteLongint(FNombre);
}

void TSerialisateurParametreTableauTailleFixe::Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  TSerialisateurParametreTableau::Deserialiser(AFormatter, AFormat);
  int32_t nombre = 0;
  // A failed read or a negative count is refused.
  if (AFormatter->ReadLongint(nombre) < 0 || nombre < 0) LeverErreurLecture();
  // 10 elements that each weigh 2 weigh 20; a total above NombreMaximal is refused before FNombre
  // changes.
  if (ProduitBorne(nombre, Poids(SerialisateurElements())) > NombreMaximal) LeverErreurLecture();
  FNombre = nombre;
}

void TSerialisateurParametreTableauTailleFixe::EcrireInfoInvocation(IFormatter* AFormatter,
                                                                    TypeClasseFormatSerialisation AFormat) {
  TSerialisateurParametreTableau::EcrireInfoInvocation(AFormatter, AFormat);
  // Fixed arrays trace their element count.
  EcrireElementEntier(AFormatter, "NombreElements", FNombre);
}

// ---------------------------------------------------------------------------------------------
// Cardinals and article numbers

ORB_DEFINIR_CLASSE(TSerialisateurParametreCardinal, TSerialisateurParametre, nullptr)

std::unique_ptr<TConteneurParametre> TSerialisateurParametreCardinal::CreerConteneur(TGestionnaireConteneurs*, const QString& ANom) {
  return ConteneurSimple(this, ANom);
}

void TSerialisateurParametreCardinal::Copier(const TValeurParametre& ASource, TValeurParametre& ADestination, bool) {
  // Only the Cardinal slot is copied.
  ADestination.Cardinal = ASource.Cardinal;
}

void TSerialisateurParametreCardinal::Vider(TValeurParametre& AValeur, bool) { AValeur.Cardinal = 0; }

// This kind throws EAbstractError, so only kinds that override Ecrire and Lire can go on the wire.
void TSerialisateurParametreCardinal::Ecrire(TConteneurParametre*, IFormatter*, bool) { throw EAbstractError(LireChaine(SAbstractError)); }
void TSerialisateurParametreCardinal::Lire(TConteneurParametre*, IFormatter*, bool) { throw EAbstractError(LireChaine(SAbstractError)); }

ORB_DEFINIR_CLASSE(TSerialisateurNumeroArticle, TSerialisateurParametreCardinal, &ConstruireObjet<TSerialisateurNumeroArticle>)

TSerialisateurNumeroArticle::TSerialisateurNumeroArticle(TXiClientServeur_* ATable, const QString& ANomTable)
    : TSerialisateurParametreCardinal(true), FTable(ATable), FNomTable(ANomTable) {}

void TSerialisateurNumeroArticle::Ecrire(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool) {
  // Without a resolved table the call throws, naming the table by its stored name.
  if (!FTable) throw Exception(Format(LireChaine(RS_SerialisateurSansTable_S), FNomTable));
  const uint32_t numero = AConteneur->FValeur.Cardinal;
  // Number 0 is written as 0 without asking the table; any other number is written as the table's
  // ident for it.
  AFormatter->WriteLongWord(numero == 0 ? 0 : FTable->IdentParNumeroExistant(numero));
}

void TSerialisateurNumeroArticle::Lire(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool) {
  if (!FTable) throw Exception(Format(LireChaine(RS_SerialisateurSansTable_S), FNomTable));
  uint32_t ident = 0;
  // A failing read is refused before the table is asked.
  if (AFormatter->ReadLongWord(ident) < 0) LeverErreurLecture();
  // Ident 0 reads back as number 0; any other ident goes through the table.
  AConteneur->FValeur.Cardinal = ident == 0 ? 0 : FTable->NumeroParIdentExistant(ident);
}

void TSerialisateurNumeroArticle::Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  TSerialisateurParametreCardinal::Serialiser(AFormatter, AFormat);
  // Only the table's name goes on the stream; Deserialiser finds the table again through the
  // reader's context.
  AFormatter->WriteString(FNomTable);
}

void TSerialisateurNumeroArticle::Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  TSerialisateurParametreCardinal::Deserialiser(AFormatter, AFormat);
  QString nom;
  if (AFormatter->ReadString(nom) < 0) LeverErreurLecture();
  FNomTable = nom;
  // The table is cleared first, so any early return below leaves the serialiser without a table,
  // and its Ecrire and Lire then throw.
  FTable = nullptr;
  TRef<IContexteSerialisation> contexte = AFormatter->GetContexte();
  // A formatter without a context cannot resolve the name.
  if (!contexte) return;
  TObject* objet = nullptr;
  try {
    objet = contexte->GetObjet(nom);
  } catch (const EListError&) {
    return;  // a name the context does not know: no table
  }
  // The context of a network base gives the network table of that name, which stands for its
  // in-memory table; a plain context may give the table itself.
  if (auto* porteur = dynamic_cast<TPorteurTableClientServeur*>(objet))
    FTable = porteur->TableClientServeur();
  else
    FTable = dynamic_cast<TXiClientServeur_*>(objet);
}

void TSerialisateurNumeroArticle::EcrireInfoInvocation(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  TSerialisateurParametreCardinal::EcrireInfoInvocation(AFormatter, AFormat);
  EcrireElementTexte(AFormatter, "NomTable", FNomTable);
}

// ---------------------------------------------------------------------------------------------

void DeclarerClassesSerialiseurs() {
  // Registers the resource string and the meta information of each kind built here with a
  // constructor. The base, generic array and cardinal classes, defined without one, are not in the
  // list.
  TCatalogueChaines::Declarer({&RS_SerialisateurSansTable_S});
  DeclarerMetaInfoClasse<TSerialisateurParametreRaw>();
  DeclarerMetaInfoClasse<TSerialisateurParametreString>();
  DeclarerMetaInfoClasse<TSerialisateurParametreWideString>();
  DeclarerMetaInfoClasse<TSerialisateurParametreInterface>();
  DeclarerMetaInfoClasse<TSerialisateurParametreObject>();
  DeclarerMetaInfoClasse<TSerialisateurParametreRecord>();
  DeclarerMetaInfoClasse<TSerialisateurParametreTableauDynamique>();
  DeclarerMetaInfoClasse<TSerialisateurParametreTableauOuvert>();
  DeclarerMetaInfoClasse<TSerialisateurParametreTableauTailleFixe>();
  DeclarerMetaInfoClasse<TSerialisateurNumeroArticle>();
}
