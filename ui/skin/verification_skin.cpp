/*
 * Checks a Qt resource bundle held in a byte view, which the caller keeps alive, before it is
 * registered. Verifier reads the version and the three table offsets, then walks the node tree
 * depth-first from node 0 with a stack, checking each node's name, flags, child range or data
 * block. FVisites, shared by the whole walk, marks each node as it is queued.
 * VerifierStructureSkin builds a fresh verifier for each call, and LireFichierSkinVerifie reads
 * the file with a size cap before checking it.
 */
#include "verification_skin.h"

#include <QFile>

#include <vector>

namespace {

constexpr uint16_t DrapeauZlib = 0x01;
constexpr uint16_t DrapeauRepertoire = 0x02;
constexpr uint16_t DrapeauZstd = 0x04;

class TVerificateurSkin {
 public:
  explicit TVerificateurSkin(QByteArrayView AOctets) : FOctets(AOctets), FTaille(uint64_t(AOctets.size())) {}

  bool Verifier(QString& AErreur) {
    if (FTaille < 20 || FOctets.first(4) != QByteArrayView("qres")) return Echec(AErreur, "en-tête absent");
    const uint32_t version = Lire32(4);
    if (version < 1 || version > 3) return Echec(AErreur, "version inconnue");
    if (version >= 3 && FTaille < 24) return Echec(AErreur, "en-tête tronqué");
    FArbre = Lire32(8);
    FDonnees = Lire32(12);
    FNoms = Lire32(16);
    FTailleNoeud = version >= 2 ? 22 : 14;
    if (FArbre >= FTaille || FDonnees > FTaille || FNoms > FTaille) return Echec(AErreur, "table hors du fichier");
    // Only whole nodes count: a tree at 100 in a 200-byte file with 22-byte nodes holds 4 nodes,
    // and its last 12 bytes are ignored, so the fields read below (up to byte 13 of a node) lie in
    // the file.
    const uint64_t nombreNoeuds = (FTaille - FArbre) / FTailleNoeud;
    if (nombreNoeuds == 0) return Echec(AErreur, "arbre vide");
    FVisites.assign(std::size_t(nombreNoeuds), false);
    // The root, then each directory's children, each node once: a loop or a shared node is refused.
    std::vector<uint64_t> aVoir{0};
    FVisites[0] = true;
    while (!aVoir.empty()) {
      const uint64_t noeud = aVoir.back();
      aVoir.pop_back();
      const uint64_t position = FArbre + noeud * FTailleNoeud;
      if (!VerifierNom(Lire32(position))) return Echec(AErreur, "nom hors du fichier");
      const uint16_t drapeaux = Lire16(position + 4);
      if (drapeaux & ~(DrapeauZlib | DrapeauRepertoire | DrapeauZstd)) return Echec(AErreur, "drapeaux inconnus");
      // Qt reads the root's children without looking at its flags.
      if (noeud == 0 && drapeaux != DrapeauRepertoire) return Echec(AErreur, "racine qui n'est pas un répertoire");
      if (drapeaux & DrapeauRepertoire) {
        if (drapeaux != DrapeauRepertoire) return Echec(AErreur, "répertoire compressé");
        const uint64_t nombre = Lire32(position + 6);
        const uint64_t premier = Lire32(position + 10);
        // Both values come from 32-bit fields, so their sum cannot overflow; with 5 nodes,
        // children 3 and 4 pass, and a third child is refused.
        if (premier + nombre > nombreNoeuds) return Echec(AErreur, "enfants hors de l'arbre");
        for (uint64_t e = premier; e < premier + nombre; ++e) {
          // The root is marked from the start and other nodes when queued, so a child listed
          // twice, or one pointing back at the root or at any node already reached, ends the walk.
          if (FVisites[std::size_t(e)]) return Echec(AErreur, "nœud atteint deux fois");
          FVisites[std::size_t(e)] = true;
          aVoir.push_back(e);
        }
      } else if (!VerifierDonnees(Lire32(position + 10), drapeaux)) {
        return Echec(AErreur, "données hors du fichier ou trop grandes");
      }
    }
    return true;
  }

 private:
  static bool Echec(QString& AErreur, const char* ATexte) {
    AErreur = QString::fromUtf8(ATexte);
    return false;
  }
  uint8_t Octet(uint64_t APosition) const { return uint8_t(FOctets[qsizetype(APosition)]); }
  // The callers have checked that the bytes lie inside the file.
  uint32_t Lire32(uint64_t APosition) const {
    return uint32_t(Octet(APosition)) << 24 | uint32_t(Octet(APosition + 1)) << 16 |
           uint32_t(Octet(APosition + 2)) << 8 | uint32_t(Octet(APosition + 3));
  }
  uint16_t Lire16(uint64_t APosition) const { return uint16_t(Octet(APosition) << 8 | Octet(APosition + 1)); }
  bool Contient(uint64_t APosition, uint64_t ALongueur) const {
    // Written as a subtraction so that a position near the end plus a large length cannot
    // overflow: position 10 and length 5 in 14 bytes fail, since 5 > 4.
    return APosition <= FTaille && ALongueur <= FTaille - APosition;
  }

  // A name: its length in UTF-16 units, its hash, then the units.
  bool VerifierNom(uint64_t ADecalage) const {
    const uint64_t position = FNoms + ADecalage;
    if (!Contient(position, 6)) return false;
    // The length counts 2-byte units: a 3-unit name needs 6 bytes after the 6-byte prefix.
    return Contient(position + 6, uint64_t(Lire16(position)) * 2);
  }

  // A data block: its size, then its bytes; a zlib block starts with its decompressed size, a
  // zstd block is one frame whose header gives it.
  bool VerifierDonnees(uint64_t ADecalage, uint16_t ADrapeaux) const {
    const uint64_t position = FDonnees + ADecalage;
    if (!Contient(position, 4)) return false;
    const uint64_t taille = Lire32(position);
    if (!Contient(position + 4, taille)) return false;
    if (ADrapeaux == 0) return true;
    // Flags 0 mean stored bytes; a zlib block needs its 4-byte size prefix, and that size must not
    // exceed TailleMaxImageSkin.
    if (ADrapeaux == DrapeauZlib) return taille >= 4 && Lire32(position + 4) <= uint64_t(TailleMaxImageSkin);
    // Any other flag combination is refused, zlib and zstd together included.
    if (ADrapeaux != DrapeauZstd) return false;
    return TailleZstdAdmise(position + 4, taille);
  }

  bool TailleZstdAdmise(uint64_t APosition, uint64_t ATaille) const {
    if (ATaille < 5) return false;
    const bool magique = Octet(APosition) == 0x28 && Octet(APosition + 1) == 0xB5 && Octet(APosition + 2) == 0x2F &&
                         Octet(APosition + 3) == 0xFD;
    if (!magique) return false;
    const uint8_t descripteur = Octet(APosition + 4);
    // In the zstd frame format, the top two bits size the content-size field (1 byte when they are
    // 0 in a single-segment frame). Bit 5 marks a single segment, which also drops the window
    // byte, and the low two bits size the dictionary identifier.
    const unsigned drapeauTaille = descripteur >> 6;
    const bool segmentUnique = (descripteur >> 5) & 1;
    static constexpr unsigned LongueursIdentifiant[] = {0, 1, 2, 4};
    const unsigned longueurIdentifiant = LongueursIdentifiant[descripteur & 3];
    static constexpr unsigned LongueursTaille[] = {0, 2, 4, 8};
    const unsigned longueurTaille = drapeauTaille == 0 && segmentUnique ? 1 : LongueursTaille[drapeauTaille];
    // Without its size in the header a block's decompression could not be bounded beforehand.
    if (longueurTaille == 0) return false;
    const uint64_t debut = APosition + 5 + (segmentUnique ? 0 : 1) + longueurIdentifiant;
    if (debut + longueurTaille > APosition + ATaille) return false;
    uint64_t contenu = 0;
    for (unsigned i = 0; i < longueurTaille; ++i) contenu |= uint64_t(Octet(debut + i)) << (8 * i);
    // Two-byte sizes are stored minus 256: bytes 00 01 read as 256, which becomes 512.
    if (longueurTaille == 2) contenu += 256;
    return contenu <= uint64_t(TailleMaxImageSkin);
  }

  QByteArrayView FOctets;
  uint64_t FTaille;
  uint64_t FArbre = 0;
  uint64_t FDonnees = 0;
  uint64_t FNoms = 0;
  uint64_t FTailleNoeud = 14;
  std::vector<bool> FVisites;
};

}  // namespace

bool VerifierStructureSkin(QByteArrayView AOctets, QString* AErreur) {
  QString erreur;
  const bool bon = TVerificateurSkin(AOctets).Verifier(erreur);
  // AErreur is written even on success, with an empty string then.
  if (AErreur) *AErreur = erreur;
  return bon;
}

QByteArray LireFichierSkinVerifie(const QString& AFichier, QString* AErreur) {
  QFile fichier(AFichier);
  if (!fichier.open(QIODevice::ReadOnly)) {
    if (AErreur) *AErreur = fichier.errorString();
    return {};
  }
  // Reading one byte more than the limit tells an oversized file apart without reading the rest of
  // it.
  const QByteArray octets = fichier.read(TailleMaxFichierSkin + 1);
  if (octets.size() > TailleMaxFichierSkin) {
    if (AErreur) *AErreur = QStringLiteral("fichier trop grand");
    return {};
  }
  if (!VerifierStructureSkin(octets, AErreur)) return {};
  return octets;
}
