#pragma once
// Our stand-in for the system's tables of TCP and UDP end points with their owners: the kernel's
// socket tables (/proc/net/tcp, tcp6, udp, udp6) give each socket's local address, port and inode,
// and the process holding a port is the one with a descriptor on that inode (/proc/<pid>/fd). The
// program is named by the base name of its executable. Processes of other users whose descriptors
// we may not read are not found.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace plateforme {

enum class ProtocolePort : uint8_t { Tcp, Udp };

// One row of a socket table.
struct TypeLigneTableSockets {
  QByteArray AdresseLocale;  // the address bytes in network order: 4 (IPv4) or 16 (IPv6)
  uint16_t PortLocal = 0;    // host order
  QByteArray AdresseDistante;
  uint16_t PortDistant = 0;
  uint8_t Etat = 0;          // the kernel's state number (0x0A: listening, for TCP)
  uint64_t Inode = 0;        // 0 for a socket that no process holds any more (TIME_WAIT...)
};

// The rows of one table's text, in the text's order; lines that do not parse are skipped.
std::vector<TypeLigneTableSockets> AnalyserTableSockets(const QByteArray& ATexte);
// The rows of the IPv4 (or IPv6) table of the protocol, sorted by local address, local port, remote
// address and remote port; empty when the table cannot be read.
std::vector<TypeLigneTableSockets> LireTableSockets(ProtocolePort AProtocole, bool AIpv6);

// The process that holds a descriptor on the socket inode; 0 when none is found.
int64_t ProcessusDuSocket(uint64_t AInode);
// The base name of the process's executable, else its command name; empty when neither can be read.
QString NomProgrammeProcessus(int64_t APid);

// The program holding the port: the first row of the sorted IPv4 table on that local port (the
// IPv6 table when the IPv4 one has none, for dual-stack sockets). False, with an empty name, when
// there is no such row, when its socket has no owner we can see, or when the name is empty.
bool ProprietairePort(ProtocolePort AProtocole, uint16_t APort, QString& AProgramme);

}  // namespace plateforme
