#pragma once
// Shared by the network tests: the event loop turned while a condition is awaited, a Python peer
// driven one command a line, the event journal captured while a test runs, a clock the test moves
// itself, a dynamic buffer freed with its holder, and small byte helpers.

#include "attente_essai.h"
#include "journaux_essai.h"
#include "horloge_injectable.h"
#include "journal_evenements.h"
#include "tampon_dynamique.h"
#include "trames_reseau.h"

#include <QByteArray>
#include <QDateTime>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <initializer_list>

// Lets the event loop run for a while, deferred deletions included.
void Patienter(int ADelai);

// The bytes in hexadecimal, "-" for none (as the Python peers write them).
QString Hex(const QByteArray& AOctets);
// ANombre bytes counting up from ADebut (wrapping at 256).
QByteArray Octets(int ANombre, int ADebut = 0);
// The values as 32-bit little-endian integers, one after the other.
QByteArray Entiers32(std::initializer_list<uint32_t> AValeurs);
// One whole clear frame of the given order, as the transport's own compressor writes it.
QByteArray TrameOrdre(uint32_t ACode, const TypeInfosEchange& AOrigine, const QByteArray& ADonnees,
                      uint8_t AVersion = 1);

// A Python script of network/tests run by /usr/bin/python3: one command a line, one answer a line.
// While it works, this process's event loop keeps turning (servers in the test keep serving). When
// it is still running at the end it is told "fin", then killed if it does not stop.
class TProcessusPython {
 public:
  // ADelaiReponse: how long an answer is awaited, in milliseconds.
  TProcessusPython(const QString& AScript, int ADelaiReponse);
  ~TProcessusPython();
  TProcessusPython(const TProcessusPython&) = delete;
  TProcessusPython& operator=(const TProcessusPython&) = delete;

  bool Demarre() const { return FDemarre; }
  // Sends a command without waiting for its answer.
  void Poster(const QString& ALigne);
  // The answer to the oldest command still unanswered; "ERR pas de réponse: " and the script's
  // error output when none comes.
  QString Reponse();
  QString Commande(const QString& ALigne);

 private:
  QProcess FProcessus;
  int FDelaiReponse;
  bool FDemarre = false;
};

// Starts a Python program that runs ALiaison (which binds the socket `s`), prints the port it
// holds, then runs ASuite (by default: waits until its input is closed). The port, or an empty
// text when it did not start.
QString DemarrerPythonTenantUnPort(QProcess& AProcessus, const QString& ALiaison,
                                   const QString& ASuite = QStringLiteral("sys.stdin.read()\n"));

// Keeps what is written to the event journal, one "category|priority|information|detail" line per
// event ("|level" added when asked).
class TJournauxEssai : public TJournauxEssaiVides {
 public:
  explicit TJournauxEssai(bool AAvecNiveau = false) : FAvecNiveau(AAvecNiveau) {}
  QStringList Lignes;
  int Compter(const QString& AMorceau) const { return int(Lignes.filter(AMorceau).size()); }

  void AjouterEvenement(const QString& ACategorie, const QString& APriorite, const QString& AInfos,
                        const QString& ADetail, uint32_t ANiveau) override;

 protected:
  ~TJournauxEssai() override = default;

 private:
  bool FAvecNiveau;
};

// Installs a TJournauxEssai as the event journal for the life of the object, then puts the
// previous journal back.
class TJournalInstalle {
 public:
  explicit TJournalInstalle(bool AAvecNiveau = false);
  ~TJournalInstalle();
  TJournalInstalle(const TJournalInstalle&) = delete;
  TJournalInstalle& operator=(const TJournalInstalle&) = delete;
  TRef<TJournauxEssai> Journal;

 private:
  TRef<IInterface> FAncien;
};

// A clock the test moves forward itself; the wall clock may also be set apart.
class THorlogeManuelle : public THorloge {
 public:
  THorlogeManuelle(const QDateTime& AMurale, int64_t AMonotone) : Murale(AMurale), Monotone(AMonotone) {}
  QDateTime Murale;
  int64_t Monotone;
  QDateTime Maintenant() const override { return Murale; }
  int64_t MillisecondesMonotones() const override { return Monotone; }
  void Avancer(int64_t AMillisecondes) {
    Monotone += AMillisecondes;
    Murale = Murale.addMSecs(AMillisecondes);
  }
};

// A dynamic buffer freed with the holder, whatever its count says at the end of the test.
struct TBufferEssai {
  TBufferDynamique* B = new TBufferDynamique(0);
  TBufferEssai() = default;
  TBufferEssai(const TBufferEssai&) = delete;
  TBufferEssai& operator=(const TBufferEssai&) = delete;
  ~TBufferEssai() {
    while (B->RefCount() > 1) B->ReleaseRef();
    B->ReleaseRef();
  }
  // Appends the bytes (the test fails when the buffer refuses them).
  void Put(const QByteArray& AOctets);
  TBufferDynamique& operator*() const { return *B; }
  TBufferDynamique* operator->() const { return B; }
};
