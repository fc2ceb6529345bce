/*
 * Parses, formats and converts IPv4 addresses and end points, and wraps a few host lookups. Every
 * text entry point (both Parse overloads, TryParse, EstAdresseIPValide, DecomposerAdresseIP) goes
 * through ValeurAdresse, which filters the characters with TexteAdresse before handing the text to
 * inet_aton. EnChaine and Octets turn a stored value back into dotted octets, lowest byte first.
 * TIPEndPoint writes the address as a 32-bit integer, then the port swapped to network order, and
 * raises on any failed write or read. The host lookups wrap gethostname, getservbyname_r,
 * getaddrinfo and getifaddrs.
 */
#include "adresses_ip.h"

#include "exceptions.h"
#include "format.h"
#include "formatteur.h"
#include "processus_ports.h"

#include <QtEndian>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstring>

ORB_DEFINIR_CLASSE(TIPEndPoint, TObjetSerialisable, &ConstruireObjet<TIPEndPoint>)

namespace {

constexpr uint32_t ValeurBroadcast = 0xFFFFFFFFu;

// The text with its blanks removed, as 8-bit characters, when it holds only characters of the
// dotted grammar (the socket library would otherwise stop at a blank or a NUL and accept what
// follows as garbage).
std::optional<QByteArray> TexteAdresse(const QString& AChaine) {
  QByteArray octets;
  octets.reserve(AChaine.size());
  for (QChar c : AChaine) {
    if (c == u' ') continue;
    const char16_t u = c.unicode();
    const bool accepte = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F') ||
                         u == u'x' || u == u'X' || u == u'.';
    if (!accepte) return std::nullopt;
    // The check above keeps u within ASCII, so narrowing to char loses nothing.
    octets.append(char(u));
  }
  return octets;
}

std::optional<uint32_t> ValeurAdresse(const QString& AChaine) {
  const std::optional<QByteArray> texte = TexteAdresse(AChaine);
  if (!texte) return std::nullopt;
  // Matched as text before conversion, since the check after inet_aton refuses every all-ones
  // result.
  if (*texte == "255.255.255.255") return ValeurBroadcast;
  in_addr a{};
  if (::inet_aton(texte->constData(), &a) == 0) return std::nullopt;
  // The value the dotted conversion uses for its failure names no address.
  if (a.s_addr == ValeurBroadcast) return std::nullopt;
  return uint32_t(a.s_addr);
}

// Lowest byte first: 0x0100000A gives 10, 0, 0, 1.
void Octets(uint32_t AAddress, uint32_t& AIp_1, uint32_t& AIp_2, uint32_t& AIp_3, uint32_t& AIp_4) {
  AIp_1 = AAddress & 0xFF;
  AIp_2 = (AAddress >> 8) & 0xFF;
  AIp_3 = (AAddress >> 16) & 0xFF;
  AIp_4 = (AAddress >> 24) & 0xFF;
}

}  // namespace

// --- TIPAddress -------------------------------------------------------------------------------

std::unique_ptr<TIPAddress> TIPAddress::Any() { return std::make_unique<TIPAddress>(uint32_t(0)); }
// Broadcast depends on the textual match in ValeurAdresse; any other spelling of the same value is
// refused.
std::unique_ptr<TIPAddress> TIPAddress::Broadcast() { return Parse(QStringLiteral("255.255.255.255")); }
std::unique_ptr<TIPAddress> TIPAddress::Loopback() { return Parse(QStringLiteral("127.0.0.1")); }

// False when either pointer is null, including when both are.
bool TIPAddress::Equal(const TIPAddress* AAddress1, const TIPAddress* AAddress2) {
  return AAddress1 && AAddress2 && AAddress1->FAddress == AAddress2->FAddress;
}

// qToBigEndian swaps on a little-endian host and does nothing on a big-endian one, so the To and
// From variants give the same bytes.
int64_t TIPAddress::HostToNetworkOrder(int64_t AValeur) { return qToBigEndian(AValeur); }
int32_t TIPAddress::HostToNetworkOrder(int32_t AValeur) { return qToBigEndian(AValeur); }
int16_t TIPAddress::HostToNetworkOrder(int16_t AValeur) { return qToBigEndian(AValeur); }
int64_t TIPAddress::NetworkToHostOrder(int64_t AValeur) { return qFromBigEndian(AValeur); }
int32_t TIPAddress::NetworkToHostOrder(int32_t AValeur) { return qFromBigEndian(AValeur); }
int16_t TIPAddress::NetworkToHostOrder(int16_t AValeur) { return qFromBigEndian(AValeur); }

std::unique_ptr<TIPAddress> TIPAddress::Parse(const QString& AChaine) {
  const std::optional<uint32_t> v = ValeurAdresse(AChaine);
  return v ? std::make_unique<TIPAddress>(*v) : nullptr;
}

bool TIPAddress::Parse(const QString& AChaine, uint32_t& AIp_1, uint32_t& AIp_2, uint32_t& AIp_3, uint32_t& AIp_4) {
  const std::optional<uint32_t> v = ValeurAdresse(AChaine);
  Octets(v.value_or(0), AIp_1, AIp_2, AIp_3, AIp_4);
  return v.has_value();
}

TRef<IErreur> TIPAddress::TryParse(const QString& AChaine, QString& AIPFormattee) {
  const std::optional<uint32_t> v = ValeurAdresse(AChaine);
  if (v) {
    AIPFormattee = EnChaine(*v);
    return TRef<IErreur>();
  }
  AIPFormattee.clear();
  // The message quotes the caller's text as given, blanks included, not the filtered text.
  return CreerErreur(Format(LireChaine(VmIPAddress_RS_AdresseInvalide), AChaine));
}

TRef<IErreur> TIPAddress::TryParse(const QString& AChaine) {
  QString formattee;
  return TryParse(AChaine, formattee);
}

QString TIPAddress::EnChaine(uint32_t AAddress) {
  uint32_t a, b, c, d;
  Octets(AAddress, a, b, c, d);
  return QStringLiteral("%1.%2.%3.%4").arg(a).arg(b).arg(c).arg(d);
}

// --- TIPEndPoint ------------------------------------------------------------------------------

TIPEndPoint::TIPEndPoint(bool ALibererAZero)
    : TObjetSerialisable(ALibererAZero), FAddress(TIPAddress::Any()) {}

// The address is copied into a new object owned by the end point.
TIPEndPoint::TIPEndPoint(const TIPAddress& AAddress, uint16_t APort, bool ALibererAZero)
    : TObjetSerialisable(ALibererAZero), FAddress(std::make_unique<TIPAddress>(AAddress)), FPort(APort) {}

TIPEndPoint::TIPEndPoint(uint32_t AAddress, uint16_t APort, bool ALibererAZero)
    : TObjetSerialisable(ALibererAZero), FAddress(std::make_unique<TIPAddress>(AAddress)), FPort(APort) {}

QByteArray TIPEndPoint::ToSockAddr() const {
  // The buffer starts zeroed, so bytes 8 to 15 stay zero after the writes below.
  QByteArray r(16, '\0');
  auto* o = reinterpret_cast<uchar*>(r.data());
  qToLittleEndian<uint16_t>(GetAddressFamily(), o);
  qToBigEndian<uint16_t>(FPort, o + 2);
  qToLittleEndian<uint32_t>(FAddress->GetAddressBytes(), o + 4);  // the value's bytes, first octet first
  return r;
}

QString TIPEndPoint::ToString() const { return FAddress->ToString() + u':' + QString::number(FPort); }

// A formatter that is not strict answers a failure instead of raising: it is raised here, so that
// a cut or failed transfer is never taken for the end point 0.0.0.0:0.
void TIPEndPoint::Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  TObjetSerialisable::Serialiser(AFormatter, AFormat);
  // The address value is reinterpreted as signed for WriteLongint. The port goes to WriteWord
  // already swapped to network order.
  bool ecrit = AFormatter->WriteLongint(int32_t(FAddress->GetAddressBytes())) >= 0;
  if (ecrit && FAddress->GetAddressFamily() == FamilleAdresseIPv4)
    ecrit = AFormatter->WriteWord(qToBigEndian<uint16_t>(FPort)) >= 0;
  if (!ecrit) throw EWriteError(QStringLiteral("TIPEndPoint: the end point could not be written"));
}

void TIPEndPoint::Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  TObjetSerialisable::Deserialiser(AFormatter, AFormat);
  int32_t adresse = 0;
  bool lu = AFormatter->ReadLongint(adresse) >= 0;
  // The address is built before the port is read because its family decides whether a port
  // follows. Fields are assigned only once both reads succeed.
  auto lue = std::make_unique<TIPAddress>(adresse);
  uint16_t port = 0;
  if (lu && lue->GetAddressFamily() == FamilleAdresseIPv4) lu = AFormatter->ReadWord(port) >= 0;
  // The end point stays as it was when its bytes are missing.
  if (!lu) throw EReadError(QStringLiteral("TIPEndPoint: the end point could not be read"));
  FAddress = std::move(lue);
  // Undoes the swap made in Serialiser.
  if (FAddress->GetAddressFamily() == FamilleAdresseIPv4) FPort = qFromBigEndian<uint16_t>(port);
}

// --- Functions --------------------------------------------------------------------------------

bool EstAdresseIPValide(const QString& AChaine) { return ValeurAdresse(AChaine).has_value(); }

// The validity flag from Parse is discarded; callers see only the zeroed octets.
void DecomposerAdresseIP(const QString& AChaine, uint32_t& AIp_1, uint32_t& AIp_2, uint32_t& AIp_3, uint32_t& AIp_4) {
  TIPAddress::Parse(AChaine, AIp_1, AIp_2, AIp_3, AIp_4);
}

QString GetNomPosteLocal() {
  // 257 bytes with 256 offered: nom[256] always remains a terminator, even if the name fills the
  // 256 bytes.
  std::array<char, 257> nom{};
  if (::gethostname(nom.data(), 256) != 0) return QString();
  nom[256] = '\0';
  return QString::fromLocal8Bit(nom.data());
}

std::optional<TypeEntreeService> GetServiceParNom(const QString& ANomService, const QString& ANomProtocole) {
  const QByteArray service = ANomService.toLocal8Bit();
  const QByteArray protocole = ANomProtocole.toLocal8Bit();
  // An empty service name or an embedded NUL is refused. An empty protocol is passed as nullptr,
  // which lets any protocol match.
  if (service.isEmpty() || service.contains('\0') || protocole.contains('\0')) return std::nullopt;
  servent entree{};
  servent* resultat = nullptr;
  // The reentrant call stores the entry's strings in this buffer. Any failure, including a buffer
  // too small, yields nullopt.
  std::array<char, 4096> tampon{};
  if (::getservbyname_r(service.constData(), protocole.isEmpty() ? nullptr : protocole.constData(), &entree,
                        tampon.data(), tampon.size(), &resultat) != 0 ||
      !resultat)
    return std::nullopt;
  TypeEntreeService r;
  r.Nom = QString::fromLocal8Bit(resultat->s_name);
  for (char** alias = resultat->s_aliases; alias && *alias; ++alias) r.Alias << QString::fromLocal8Bit(*alias);
  // s_port is an int holding the port in network order; the cast keeps its low 16 bits unswapped.
  r.Port = uint16_t(resultat->s_port);
  r.Protocole = QString::fromLocal8Bit(resultat->s_proto);
  return r;
}

QStringList GetAdressesIPLocales() {
  QStringList r;
  const QString nom = GetNomPosteLocal();
  // Without a host name the interface scan is skipped as well, and the list is empty.
  if (nom.isEmpty()) return r;
  addrinfo indications{};
  indications.ai_family = AF_INET;
  indications.ai_socktype = SOCK_STREAM;
  addrinfo* liste = nullptr;
  // The hints keep only IPv4 stream entries. The contains check below still drops repeated
  // addresses.
  if (::getaddrinfo(nom.toLocal8Bit().constData(), nullptr, &indications, &liste) != 0) return r;
  for (const addrinfo* a = liste; a; a = a->ai_next) {
    if (a->ai_family != AF_INET || !a->ai_addr) continue;
    const QString texte = TIPAddress::EnChaine(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
    if (!r.contains(texte)) r << texte;
  }
  ::freeaddrinfo(liste);
  // Interfaces are added only when the name resolved to at least one address.
  if (r.isEmpty()) return r;
  // The name often resolves to a loopback address only (127.0.1.1): the addresses of the active
  // interfaces follow, so that the list names every address of the machine.
  ifaddrs* interfaces = nullptr;
  if (::getifaddrs(&interfaces) == 0) {
    for (const ifaddrs* i = interfaces; i; i = i->ifa_next) {
      if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
      // Down and loopback interfaces are skipped; the IsLoopback check also drops a 127.x address
      // on any other interface.
      if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
      const TIPAddress adresse(uint32_t(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr));
      if (adresse.IsLoopback()) continue;
      const QString texte = adresse.ToString();
      if (!r.contains(texte)) r << texte;
    }
    ::freeifaddrs(interfaces);
  }
  return r;
}

// Both port-owner lookups delegate to plateforme::ProprietairePort, differing only in the protocol
// passed.
bool GetProprietairePortTcp(uint16_t APort, QString& AProgramme) {
  return plateforme::ProprietairePort(plateforme::ProtocolePort::Tcp, APort, AProgramme);
}

bool GetProprietairePortUdp(uint16_t APort, QString& AProgramme) {
  return plateforme::ProprietairePort(plateforme::ProtocolePort::Udp, APort, AProgramme);
}
