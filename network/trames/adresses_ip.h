#pragma once
// IPv4 addresses and end points, the only addresses of this system, and the small host lookups the
// transports, the blacklist and the screens share. TIPAddress is a plain value holding the address
// in network order (the first octet of the dotted form is the lowest byte of the value); parsing
// follows the socket library's dotted-address grammar (one to four parts, decimal, octal or
// hexadecimal) after every blank is removed. TIPEndPoint is serialisable: the address as a 32-bit
// integer, then the port in network order. The owner of a port is looked up in the system's socket
// tables to explain a port that cannot be opened.

#include "chaines_ressources.h"
#include "objet_serialisable.h"
#include "resultat.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

ORB_CHAINE_RESSOURCE(VmIPAddress_RS_AdresseInvalide, "VmIPAddress", "VmIPAddress_RS_AdresseInvalide",
                     "la chaîne %s n'est pas une adresse valide");

// The one address family of the system (AF_INET).
inline constexpr uint16_t FamilleAdresseIPv4 = 2;

class TIPAddress {
 public:
  // Create: the address value in network order.
  explicit TIPAddress(uint32_t AAddress) : FAddress(AAddress) {}
  explicit TIPAddress(int32_t AAddress) : FAddress(uint32_t(AAddress)) {}

  static std::unique_ptr<TIPAddress> Any();
  static std::unique_ptr<TIPAddress> Broadcast();
  static std::unique_ptr<TIPAddress> Loopback();

  // True when both exist and hold the same value.
  static bool Equal(const TIPAddress* AAddress1, const TIPAddress* AAddress2);

  uint32_t GetAddressBytes() const { return FAddress; }
  uint16_t GetAddressFamily() const { return FAddressFamily; }
  // The first octet is 127.
  bool IsLoopback() const { return (FAddress & 0xFF) == 127; }

  static int64_t HostToNetworkOrder(int64_t AValeur);
  static int32_t HostToNetworkOrder(int32_t AValeur);
  static int16_t HostToNetworkOrder(int16_t AValeur);
  static int64_t NetworkToHostOrder(int64_t AValeur);
  static int32_t NetworkToHostOrder(int32_t AValeur);
  static int16_t NetworkToHostOrder(int16_t AValeur);

  // A new address, or nil when the text (blanks removed) is not one.
  static std::unique_ptr<TIPAddress> Parse(const QString& AChaine);
  // The four octets in dotted order; all 0 and false when the text is not an address.
  static bool Parse(const QString& AChaine, uint32_t& AIp_1, uint32_t& AIp_2, uint32_t& AIp_3, uint32_t& AIp_4);
  // Nil with the dotted text of the address, or an empty text and the error naming the text.
  static TRef<IErreur> TryParse(const QString& AChaine, QString& AIPFormattee);
  static TRef<IErreur> TryParse(const QString& AChaine);

  // The dotted text of an address value.
  static QString EnChaine(uint32_t AAddress);
  QString ToString() const { return EnChaine(FAddress); }

 private:
  uint16_t FAddressFamily = FamilleAdresseIPv4;
  uint32_t FAddress;
};

// An address and a port (host order). Owns its own copy of the address.
class TIPEndPoint : public TObjetSerialisable {
  ORB_CLASSE(TIPEndPoint)
 public:
  // The virtual constructor: 0.0.0.0, port 0.
  explicit TIPEndPoint(bool ALibererAZero = true);
  TIPEndPoint(const TIPAddress& AAddress, uint16_t APort, bool ALibererAZero = true);
  TIPEndPoint(uint32_t AAddress, uint16_t APort, bool ALibererAZero = true);

  const TIPAddress& Address() const { return *FAddress; }
  uint16_t Port() const { return FPort; }
  uint16_t GetAddressFamily() const { return FAddress->GetAddressFamily(); }

  // The 16-byte IPv4 socket address: family 2 (little-endian), the port in network order, the
  // address, 8 zero bytes.
  QByteArray ToSockAddr() const;
  // "a.b.c.d:port".
  QString ToString() const;

  // The address as a signed 32-bit integer holding its network-order value, then for family 2
  // the port as a 16-bit value in network order.
  void Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;

 protected:
  ~TIPEndPoint() override = default;

 private:
  std::unique_ptr<TIPAddress> FAddress;
  uint16_t FPort = 0;
};

// An entry of the services database.
struct TypeEntreeService {
  QString Nom;
  QStringList Alias;
  uint16_t Port = 0;  // network order, as the database gives it
  QString Protocole;
};

// True when Parse gives an address.
bool EstAdresseIPValide(const QString& AChaine);
// The four octets in dotted order; all 0 when the text is not an address.
void DecomposerAdresseIP(const QString& AChaine, uint32_t& AIp_1, uint32_t& AIp_2, uint32_t& AIp_3, uint32_t& AIp_4);
// The local host name (at most 256 characters); empty on failure.
QString GetNomPosteLocal();
// The services database's entry of a service name for a protocol name ("tcp", "udp"); none when
// unknown.
std::optional<TypeEntreeService> GetServiceParNom(const QString& ANomService, const QString& ANomProtocole);
// The dotted IPv4 addresses of the local host: those its name resolves to, in the resolver's order,
// then those of the other active interfaces that are not loopback; empty when the host name cannot
// be obtained or resolved.
QStringList GetAdressesIPLocales();
// The program holding a TCP (UDP) port; false with an empty name when none is found.
bool GetProprietairePortTcp(uint16_t APort, QString& AProgramme);
bool GetProprietairePortUdp(uint16_t APort, QString& AProgramme);
