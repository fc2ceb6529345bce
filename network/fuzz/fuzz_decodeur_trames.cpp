// libFuzzer target: the frame decoder of a connection's receive buffer, and the readers of the data
// of the orders the base transport receives. The first byte of the input chooses the case:
//   bit 0  the receiving direction is encrypted (under a fixed key text);
//   bit 1  the connection's overall cap is set (4,096 bytes), as before login;
//   bit 2  the rest is the plaintext of an envelope that this target seals and frames itself, so
//          that what follows the opening of an envelope is reached;
//   bit 3  the rest is an inner order record that this target compresses and frames itself, so
//          that the record checks (data length, bytes skipped after the data, the cap) are reached
//          without a valid zlib stream to find.
// The second byte is the size of the pieces in which the bytes reach the buffer (0: all at once).
// The decoder runs after each piece until it waits or reports an error. Any exception out of the
// decoder, a crash, a leak or an unbounded allocation is a finding, and so is an order that breaks
// what the decoder promises: the data length kept, the cap, the format the frame arrived in (an
// encrypted frame on a clear direction is only ever dropped).

#include "chiffrement_aes.h"
#include "tampon_dynamique.h"
#include "trames_reseau.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

// The bounds of the orders a controller's TCP server registers.
uint32_t TailleMax(uint32_t ACode) {
  switch (ACode) {
    case CM_DEMANDER_HOST:
    case CM_ANNULER_LOGIN:
      return 0;
    case CM_ENVOYER_HOST:
      return 10240;
    case CM_ENVOYER_MESSAGE:
      return 424;
    case CM_DEMANDER_LOGIN:
      return 8;
    case CM_DEMANDER_IDENTIFICATION:
      return 501;
    case CM_DEMANDER_AUTHENTIFICATION:
      return 800;
    case CM_ENVOYER_OrdreReseau:
    case CM_REPONDRE_OrdreReseau:
      return TailleMaxTrame;
    case CM_DECONNEXION:
      return 16;
    case CM_ENVOYER_TRAITEMENT_LONG:
      return 403;
    case CM_DEMANDER_IDENT_CONNEXION:
      return 20;
    default:
      return 0;
  }
}

const QString& CleFuzz() {
  static const QString cle = QStringLiteral("clé de fuzz");
  return cle;
}

void LireDonnees(const TypeOrdreDecode& AOrdre) {
  if (AOrdre.DonneesIgnorees) return;
  switch (AOrdre.OrdreID) {
    case CM_DECONNEXION: {
      TypeDonneesDeconnexion d;
      TypeDonneesDeconnexion::Lire(AOrdre.Donnees, d);
      break;
    }
    case CM_ENVOYER_OrdreReseau: {
      TypeEnvoiOrdreReseau e;
      if (TypeEnvoiOrdreReseau::Lire(AOrdre.Donnees, e)) (void)e.NomClasse.Texte();
      break;
    }
    case CM_REPONDRE_OrdreReseau: {
      TypeReponseOrdreReseau r;
      if (TypeReponseOrdreReseau::Lire(AOrdre.Donnees, r)) (void)r.NomClasse.Texte();
      break;
    }
    default:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AOctets, size_t ATaille) {
  if (ATaille < 2) return 0;
  const uint8_t options = AOctets[0];
  const size_t morceau = AOctets[1];
  QByteArray flux(reinterpret_cast<const char*>(AOctets + 2), qsizetype(ATaille - 2));

  TypeFormatFlux format;
  if (options & 1) {
    format.Genre = FormatFluxChiffre;
    format.Cle = CleFuzz();
  }
  if (options & 8) {
    TCompresseurTrames c;
    QByteArray trame;
    if (!c.CompresserTrame(flux.constData(), flux.size(), trame)) return 0;
    flux = trame;
  }
  if (options & 4) {
    TChiffreurClientServeur cs(CleFuzz());
    const QByteArray enveloppe = cs.Chiffrer(flux);
    QByteArray entete(6, '\0');
    entete[0] = 1;
    entete[1] = 2;
    for (int i = 0; i < 4; ++i) entete[2 + i] = char(uint32_t(enveloppe.size()) >> (8 * i));
    flux = entete + enveloppe;
  }

  TDecodeurTrames decodeur(&TailleMax);
  if (options & 2) decodeur.SetTailleMaxGlobale(4096);
  TBufferDynamique* buffer = new TBufferDynamique(0);
  const qsizetype pas = morceau == 0 ? flux.size() : qsizetype(morceau);
  bool fini = false;
  for (qsizetype position = 0; position < flux.size() && !fini; position += pas) {
    buffer->Put(flux.constData() + position, std::min(pas, flux.size() - position));
    for (;;) {
      const TypeResultatDecodage r = decodeur.DecoderOrdre(*buffer, format);
      if (r.Etat == TypeEtatDecodage::Attente) break;
      if (r.Etat == TypeEtatDecodage::Erreur) {
        if (!r.BufferVide || buffer->Size() != 0) __builtin_trap();
        fini = true;
        break;
      }
      if (!r.Ordre.DonneesIgnorees && r.Ordre.Donnees.size() != qsizetype(r.Ordre.Taille)) __builtin_trap();
      if (r.Ordre.Taille > TailleMax(r.Ordre.OrdreID) && !r.Ordre.DonneesIgnorees) __builtin_trap();
      if ((options & 2) && r.Ordre.Taille > 4096) __builtin_trap();
      if (r.Ordre.FormatRecu > FormatFluxChiffre) __builtin_trap();
      if (r.Ordre.FormatRecu == FormatFluxChiffre && format.Genre != FormatFluxChiffre &&
          (r.Ordre.OrdreID != 0 || r.Ordre.Taille != 0 || !r.Ordre.Donnees.isEmpty()))
        __builtin_trap();
      LireDonnees(r.Ordre);
    }
  }
  if (!buffer->Check()) __builtin_trap();
  buffer->ReleaseRef();
  return 0;
}
