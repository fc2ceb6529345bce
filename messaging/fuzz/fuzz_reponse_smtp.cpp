// libFuzzer target: the SMTP client's reply reader. The first byte gives the size of the pieces
// in which the rest arrives (0: all at once). After each piece every complete reply is taken out;
// the replies taken must be exactly those a plain reading of the whole text finds (a reply ends
// with its first line that is not "ddd-"), in order, and what is left is the unfinished rest.

#include "client_smtp.h"

#include <QByteArray>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// The replies of a whole text, each line looked at on its own.
std::vector<QByteArray> RepliesEntieres(const QByteArray& ATexte, QByteArray& AReste) {
  std::vector<QByteArray> r;
  qsizetype debutReponse = 0;
  qsizetype debutLigne = 0;
  for (;;) {
    const qsizetype fin = ATexte.indexOf('\n', debutLigne);
    if (fin < 0) break;
    const QByteArray ligne = ATexte.mid(debutLigne, fin - debutLigne);
    const bool suite = ligne.size() >= 4 && ligne[3] == '-' && std::isdigit(uchar(ligne[0])) &&
                       std::isdigit(uchar(ligne[1])) && std::isdigit(uchar(ligne[2]));
    debutLigne = fin + 1;
    if (!suite) {
      r.push_back(ATexte.mid(debutReponse, debutLigne - debutReponse));
      debutReponse = debutLigne;
    }
  }
  AReste = ATexte.mid(debutReponse);
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AOctets, size_t ATaille) {
  if (ATaille == 0) return 0;
  const qsizetype morceau = AOctets[0];
  const QByteArray texte(reinterpret_cast<const char*>(AOctets + 1), qsizetype(ATaille - 1));
  QByteArray resteAttendu;
  const std::vector<QByteArray> attendues = RepliesEntieres(texte, resteAttendu);
  TTamponReponseSmtp tampon;
  std::vector<QByteArray> lues;
  const qsizetype pas = morceau == 0 ? std::max<qsizetype>(texte.size(), 1) : morceau;
  for (qsizetype i = 0; i < texte.size(); i += pas) {
    tampon.Ajouter(QByteArrayView(texte).sliced(i, std::min(pas, texte.size() - i)));
    for (qsizetype fin; (fin = tampon.FinReponse()) >= 0;) {
      if (fin == 0 || fin > tampon.Taille()) __builtin_trap();
      lues.push_back(tampon.Extraire(fin));
    }
  }
  if (lues != attendues || tampon.Octets() != resteAttendu) __builtin_trap();
  return 0;
}
