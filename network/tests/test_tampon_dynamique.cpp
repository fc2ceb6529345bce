#include "tampon_dynamique.h"

#include "aide_reseau.h"

#include <QBuffer>
#include <QByteArray>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Puts the bytes as chunks of the given sizes.
void Remplir(TBufferDynamique* ABuffer, const QByteArray& AOctets, const std::vector<int>& AMorceaux) {
  int position = 0;
  for (int n : AMorceaux) {
    ASSERT_TRUE(ABuffer->Put(AOctets.constData() + position, n));
    position += n;
  }
  ASSERT_EQ(position, AOctets.size());
}

QByteArray Lire(TBufferDynamique* ABuffer, qint64 ANombre, bool* AReussi = nullptr) {
  QByteArray r(ANombre, '\0');
  const bool ok = ABuffer->Get(r.data(), ANombre);
  if (AReussi) *AReussi = ok;
  return ok ? r : QByteArray();
}

// A socket that takes at most a number of bytes per call, and a number in all.
class TSocketEssai : public ISocketFlux {
 public:
  QByteArray Recus;         // what was written to it
  QByteArray AEnvoyer;      // what it has to read
  qint64 ParAppel = 1 << 30;
  qint64 Budget = 1 << 30;
  qint64 LectureReelle = -2;  // what Lire gives instead of the bytes asked (-2: as asked)
  int Appels = 0;

  qint64 OctetsEnAttente() override { return AEnvoyer.size(); }
  qint64 Lire(void* ADestination, qint64 ATaille) override {
    const qint64 n = LectureReelle == -2 ? std::min<qint64>(ATaille, AEnvoyer.size()) : LectureReelle;
    if (n > 0) {
      std::memcpy(ADestination, AEnvoyer.constData(), size_t(n));
      AEnvoyer.remove(0, n);
    }
    return n;
  }
  qint64 Ecrire(const void* ASource, qint64 ATaille) override {
    ++Appels;
    const qint64 n = std::min({ATaille, ParAppel, Budget});
    Budget -= n;
    Recus.append(static_cast<const char*>(ASource), n);
    return n;
  }
};

TEST(BufferDynamique, LecturesSurToutesLesDecoupes) {
  const QByteArray donnees = Octets(6, 'a');
  const std::vector<std::vector<int>> decoupes = {{6}, {2, 2, 2}, {1, 5}, {5, 1}, {1, 1, 1, 1, 1, 1}, {3, 0, 3}};
  for (const auto& d : decoupes) {
    TBufferEssai b;
    Remplir(b.B, donnees, d);
    const std::string nom = ::testing::PrintToString(d);
    EXPECT_EQ(b->Size(), 6) << nom;
    EXPECT_TRUE(b->Check()) << nom;
    // Asking for more than is there consumes nothing.
    bool ok = true;
    Lire(b.B, 10, &ok);
    EXPECT_FALSE(ok) << nom;
    EXPECT_EQ(b->Size(), 6) << nom;
    // A header read across the chunks, then put back.
    b->Sauver();
    EXPECT_EQ(Lire(b.B, 1), donnees.left(1)) << nom;
    EXPECT_EQ(Lire(b.B, 4), donnees.mid(1, 4)) << nom;
    Lire(b.B, 2, &ok);
    EXPECT_FALSE(ok) << nom;
    EXPECT_TRUE(b->Check()) << nom;
    b->Restaurer();
    EXPECT_EQ(b->Size(), 6) << nom;
    EXPECT_FALSE(b->MarquePosee()) << nom;
    // Read whole this time; dropping the mark frees what was read.
    b->Sauver();
    EXPECT_EQ(Lire(b.B, 3), donnees.left(3)) << nom;
    b->ReInitSauvegarde();
    EXPECT_TRUE(b->Check()) << nom;
    EXPECT_EQ(b->Size(), 3) << nom;
    b->Restaurer();  // no mark: nothing moves
    EXPECT_EQ(Lire(b.B, 3), donnees.mid(3)) << nom;
    EXPECT_TRUE(b->EstVide()) << nom;
    EXPECT_EQ(b->Size(), 0) << nom;
    EXPECT_TRUE(b->Check()) << nom;
  }
}

TEST(BufferDynamique, OperationsDeBase) {
  TBufferEssai b;
  EXPECT_TRUE(b->EstVide());
  EXPECT_EQ(b->FreeSize(), 0x7FFFFFE);
  EXPECT_TRUE(b->Put(nullptr, 0));
  EXPECT_TRUE(b->EstVide());
  EXPECT_FALSE(b->Put("x", -1));
  EXPECT_TRUE(b->Get(nullptr, 0));
  EXPECT_TRUE(b->Check());

  // A mark set on an empty buffer comes back to the bytes appended after it.
  b->Sauver();
  b->Put("abcd", 4);
  EXPECT_EQ(Lire(b.B, 4), QByteArray("abcd"));
  b->Put("ef", 2);
  EXPECT_EQ(Lire(b.B, 1), QByteArray("e"));
  EXPECT_TRUE(b->Check());
  b->Restaurer();
  EXPECT_EQ(b->Size(), 6);
  EXPECT_EQ(Lire(b.B, 6), QByteArray("abcdef"));

  // Chunks read without a mark are let go by the next mark.
  b->Put("gh", 2);
  EXPECT_EQ(Lire(b.B, 1), QByteArray("g"));
  b->Sauver();
  EXPECT_TRUE(b->Check());
  b->Put("ij", 2);
  EXPECT_EQ(Lire(b.B, 3), QByteArray("hij"));
  b->Restaurer();
  EXPECT_EQ(Lire(b.B, 3), QByteArray("hij"));

  b->Put("kl", 2);
  b->Sauver();
  b->Clear();
  EXPECT_TRUE(b->EstVide());
  EXPECT_FALSE(b->MarquePosee());
  EXPECT_TRUE(b->Check());
  b->Put("m", 1);
  EXPECT_EQ(Lire(b.B, 1), QByteArray("m"));
}

TEST(BufferDynamique, CompteDeReferences) {
  auto* b = new TBufferDynamique();
  b->Put("abc", 3);
  {
    // The work on the buffer holds a reference; the connection goes during the work: from 2 the
    // buffer stays, and the end of the work, from 1, frees it (the sanitizer build sees a leak
    // otherwise).
    TReferenceBuffer travail(b);
    EXPECT_EQ(b->RefCount(), 2);
    b->ReleaseRef();
    EXPECT_EQ(travail->RefCount(), 1);
    EXPECT_EQ(travail->Size(), 3);
  }
}

TEST(BufferDynamique, EcritureSurSocket) {
  const struct {
    const char* Nom;
    int Taille;
    qint64 ParAppel, Budget;
    qint64 Envoyes;  // bytes that leave the queue
    int Appels;
  } cas[] = {
      {"tout passe", 2500, 1 << 30, 1 << 30, 2500, 3},
      {"300 octets d'un bloc de 1024", 2500, 300, 1 << 30, 300, 1},
      {"rien n'est pris", 2500, 0, 1 << 30, 0, 1},
      {"un bloc entier puis 476", 2500, 1 << 30, 1500, 1500, 2},
      {"exactement un bloc", 1024, 1 << 30, 1 << 30, 1024, 1},
      {"file vide", 0, 1 << 30, 1 << 30, 0, 0},
  };
  for (const auto& c : cas) {
    TBufferEssai b;
    const QByteArray donnees = Octets(c.Taille);
    // Several chunks, so that blocks cross them.
    Remplir(b.B, donnees, c.Taille ? std::vector<int>{700, c.Taille - 700 - 100, 100} : std::vector<int>{});
    TSocketEssai s;
    s.ParAppel = c.ParAppel;
    s.Budget = c.Budget;
    EXPECT_TRUE(b->EcrireSocket(s)) << c.Nom;
    EXPECT_EQ(s.Recus, donnees.left(c.Envoyes)) << c.Nom;
    EXPECT_EQ(s.Appels, c.Appels) << c.Nom;
    EXPECT_EQ(b->Size(), c.Taille - c.Envoyes) << c.Nom;
    EXPECT_FALSE(b->MarquePosee()) << c.Nom;
    EXPECT_TRUE(b->Check()) << c.Nom;
    // The rest goes at the next write event, in order.
    TSocketEssai suite;
    b->EcrireSocket(suite);
    EXPECT_EQ(s.Recus + suite.Recus, donnees) << c.Nom;
    EXPECT_TRUE(b->EstVide()) << c.Nom;
  }
}

TEST(BufferDynamique, LectureSurSocket) {
  TBufferEssai b;
  TSocketEssai s;
  EXPECT_FALSE(b->LireSocket(s));  // nothing waiting
  s.AEnvoyer = "abcdef";
  EXPECT_TRUE(b->LireSocket(s));
  EXPECT_EQ(b->Size(), 6);
  // The socket gives fewer bytes than it announced: only those are kept.
  s.AEnvoyer = "ghijkl";
  s.LectureReelle = 2;
  EXPECT_TRUE(b->LireSocket(s));
  EXPECT_EQ(b->Size(), 8);
  EXPECT_TRUE(b->Check());
  // A failed read appends nothing.
  s.LectureReelle = -1;
  EXPECT_FALSE(b->LireSocket(s));
  s.LectureReelle = 0;
  EXPECT_FALSE(b->LireSocket(s));
  EXPECT_EQ(Lire(b.B, 8), QByteArray("abcdefgh"));
  EXPECT_TRUE(b->Check());

  // Through a Qt device.
  QByteArray memoire("depuis Qt");
  QBuffer lecture(&memoire);
  ASSERT_TRUE(lecture.open(QIODevice::ReadOnly));
  EXPECT_TRUE(b->LireSocket(&lecture));
  QByteArray ecrit;
  QBuffer ecriture(&ecrit);
  ASSERT_TRUE(ecriture.open(QIODevice::WriteOnly));
  EXPECT_TRUE(b->EcrireSocket(&ecriture));
  EXPECT_EQ(ecrit, memoire);
  EXPECT_TRUE(b->EstVide());
}

}  // namespace
