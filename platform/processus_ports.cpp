/*
 * Parses the kernel's socket tables into rows, then maps a port to its owner by scanning every
 * numeric /proc entry's descriptor links for the socket's inode. The field readers accept only
 * exact lengths of hex or decimal digits, and a line that fails any check is dropped whole.
 * Because LireTableSockets sorts its rows, ProprietairePort takes the lowest local address on the
 * port, trying IPv4 before IPv6. The owner is named from its exe link, or else from comm.
 */
#include "processus_ports.h"

#include <QFile>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace plateforme {

namespace {

// A hexadecimal field of exactly ANombre digits; false otherwise.
bool LireHexa(const QByteArray& AChamp, int ANombre, uint64_t& AValeur) {
  // The exact width rejects a short or long field; sixteen digits is the most a 64-bit value
  // holds.
  if (AChamp.size() != ANombre || ANombre > 16) return false;
  uint64_t v = 0;
  for (char c : AChamp) {
    int chiffre;
    if (c >= '0' && c <= '9') chiffre = c - '0';
    else if (c >= 'A' && c <= 'F') chiffre = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') chiffre = c - 'a' + 10;
    else return false;
    // Example: "0A" gives 0, then 10.
    v = (v << 4) | uint64_t(chiffre);
  }
  AValeur = v;
  return true;
}

// "ADDRESS:PORT": the kernel prints the address as 32-bit words in the machine's order, so each
// word's memory bytes are the address bytes in network order.
bool LireAdressePort(const QByteArray& AChamp, QByteArray& AAdresse, uint16_t& APort) {
  const int deuxPoints = AChamp.indexOf(':');
  // A colon at 8 means one IPv4 word, at 32 four IPv6 words; a colon anywhere else, or none,
  // rejects the field.
  if (deuxPoints != 8 && deuxPoints != 32) return false;
  QByteArray adresse;
  for (int i = 0; i < deuxPoints; i += 8) {
    uint64_t mot;
    if (!LireHexa(AChamp.mid(i, 8), 8, mot)) return false;
    const uint32_t mot32 = uint32_t(mot);
    char octets[4];
    std::memcpy(octets, &mot32, 4);
    adresse.append(octets, 4);
  }
  uint64_t port;
  // Exactly four digits: "0050" gives port 80.
  if (!LireHexa(AChamp.mid(deuxPoints + 1), 4, port)) return false;
  AAdresse = adresse;
  APort = uint16_t(port);
  return true;
}

bool LireDecimal(const QByteArray& AChamp, uint64_t& AValeur) {
  // At most 19 digits keeps the value below 10^19, so it cannot overflow 64 bits.
  if (AChamp.isEmpty() || AChamp.size() > 19) return false;
  uint64_t v = 0;
  for (char c : AChamp) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + uint64_t(c - '0');
  }
  AValeur = v;
  return true;
}

QString NomFichierTable(ProtocolePort AProtocole, bool AIpv6) {
  QString nom = AProtocole == ProtocolePort::Tcp ? QStringLiteral("/proc/net/tcp") : QStringLiteral("/proc/net/udp");
  if (AIpv6) nom += u'6';
  return nom;
}

QByteArray LireLien(const char* AChemin) {
  char tampon[4096];
  const ssize_t n = ::readlink(AChemin, tampon, sizeof(tampon));
  // A link that fills the buffer may be cut short, so it counts as unreadable, just like an error
  // or an empty link.
  if (n <= 0 || size_t(n) >= sizeof(tampon)) return QByteArray();
  return QByteArray(tampon, int(n));
}

bool EstNombre(const char* ANom) {
  // The empty name is not a number, and neither are ".", ".." or "self".
  if (!*ANom) return false;
  for (const char* c = ANom; *c; ++c)
    if (*c < '0' || *c > '9') return false;
  return true;
}

}  // namespace

std::vector<TypeLigneTableSockets> AnalyserTableSockets(const QByteArray& ATexte) {
  std::vector<TypeLigneTableSockets> lignes;
  for (const QByteArray& ligne : ATexte.split('\n')) {
    // simplified() removes the leading padding and folds runs of spaces, so fields split on single
    // spaces. The header line fails the check because its first field does not end in ':'.
    const QList<QByteArray> champs = ligne.simplified().split(' ');
    // sl, local, remote, state, queues, timer, retransmits, uid, timeout, inode, ...
    if (champs.size() < 10 || !champs[0].endsWith(':')) continue;
    TypeLigneTableSockets l;
    uint64_t etat, inode;
    if (!LireAdressePort(champs[1], l.AdresseLocale, l.PortLocal)) continue;
    if (!LireAdressePort(champs[2], l.AdresseDistante, l.PortDistant)) continue;
    // Local and remote addresses must be of the same family.
    if (l.AdresseLocale.size() != l.AdresseDistante.size()) continue;
    // The state is two hex digits; the inode, the tenth field, is decimal.
    if (!LireHexa(champs[3], 2, etat) || !LireDecimal(champs[9], inode)) continue;
    l.Etat = uint8_t(etat);
    l.Inode = inode;
    lignes.push_back(l);
  }
  return lignes;
}

std::vector<TypeLigneTableSockets> LireTableSockets(ProtocolePort AProtocole, bool AIpv6) {
  QFile f(NomFichierTable(AProtocole, AIpv6));
  if (!f.open(QIODevice::ReadOnly)) return {};
  std::vector<TypeLigneTableSockets> lignes = AnalyserTableSockets(f.readAll());
  // stable_sort keeps equal rows in the table's order, and addresses are compared byte by byte.
  std::stable_sort(lignes.begin(), lignes.end(), [](const TypeLigneTableSockets& a, const TypeLigneTableSockets& b) {
    if (a.AdresseLocale != b.AdresseLocale) return a.AdresseLocale < b.AdresseLocale;
    if (a.PortLocal != b.PortLocal) return a.PortLocal < b.PortLocal;
    if (a.AdresseDistante != b.AdresseDistante) return a.AdresseDistante < b.AdresseDistante;
    return a.PortDistant < b.PortDistant;
  });
  return lignes;
}

int64_t ProcessusDuSocket(uint64_t AInode) {
  // Inode 0 belongs to no process, so no scan is made.
  if (AInode == 0) return 0;
  // A descriptor on a socket links to text such as "socket:[12345]".
  const QByteArray cible = "socket:[" + QByteArray::number(qulonglong(AInode)) + ']';
  DIR* proc = ::opendir("/proc");
  if (!proc) return 0;
  int64_t trouve = 0;
  // The outer loop ends at the first owner found, or when /proc has no entries left.
  while (!trouve) {
    const dirent* entree = ::readdir(proc);
    if (!entree) break;
    if (!EstNombre(entree->d_name)) continue;
    const QByteArray dossierFd = QByteArray("/proc/") + entree->d_name + "/fd";
    DIR* fd = ::opendir(dossierFd.constData());
    if (!fd) continue;  // gone, or not ours to read
    while (const dirent* descripteur = ::readdir(fd)) {
      if (!EstNombre(descripteur->d_name)) continue;
      const QByteArray chemin = dossierFd + '/' + descripteur->d_name;
      if (LireLien(chemin.constData()) == cible) {
        // The process directory's name is its pid.
        trouve = QByteArray(entree->d_name).toLongLong();
        break;
      }
    }
    ::closedir(fd);
  }
  ::closedir(proc);
  return trouve;
}

QString NomProgrammeProcessus(int64_t APid) {
  if (APid <= 0) return QString();
  const QByteArray base = "/proc/" + QByteArray::number(qlonglong(APid));
  QByteArray exe = LireLien((base + "/exe").constData());
  // The kernel appends " (deleted)" to the link of a removed executable; its ten characters are
  // cut so that the base name stays.
  if (exe.endsWith(" (deleted)")) exe.chop(10);
  // The base name follows the last '/'. With no slash, lastIndexOf gives -1 and the whole text is
  // kept.
  if (!exe.isEmpty()) return QString::fromLocal8Bit(exe.mid(exe.lastIndexOf('/') + 1));
  QFile comm(QString::fromLatin1(base + "/comm"));
  if (!comm.open(QIODevice::ReadOnly)) return QString();
  // comm is read up to 256 bytes and trimmed of its newline.
  return QString::fromLocal8Bit(comm.read(256).trimmed());
}

bool ProprietairePort(ProtocolePort AProtocole, uint16_t APort, QString& AProgramme) {
  AProgramme.clear();
  // IPv4 comes first; the IPv6 table is read only when the IPv4 one has no row on the port.
  for (bool ipv6 : {false, true}) {
    const std::vector<TypeLigneTableSockets> table = LireTableSockets(AProtocole, ipv6);
    const auto ligne = std::find_if(table.begin(), table.end(),
                                    [APort](const TypeLigneTableSockets& l) { return l.PortLocal == APort; });
    if (ligne == table.end()) continue;
    const int64_t pid = ProcessusDuSocket(ligne->Inode);
    // A row whose owner cannot be seen ends the search, and IPv6 is not tried.
    if (pid == 0) return false;
    AProgramme = NomProgrammeProcessus(pid);
    // An empty name counts as not found.
    return !AProgramme.isEmpty();
  }
  return false;
}

}  // namespace plateforme
