/*
 * Tests the IP transport base TCommunicationIp with gtest through TTransportEssai. TTransportEssai
 * is a subclass that keeps each frame it would send, each flush and each protocol error instead of
 * touching a socket, and registers one order whose handler records its calls and can run test code
 * in the middle of a call. Frames for reception are built here with zlib directly, as a six-byte
 * head of version, format and length followed by the compressed record, and sent frames are
 * inflated the same way. Both directions are therefore checked against bytes made apart from the
 * transport itself. The tests cover the order table, activation hooks, stream decoding with its
 * errors, caps, encryption and reentrant handlers, the exact bytes of sent orders, host records,
 * product codes and the texts of the network exceptions. The application product code and the
 * extension dictionary are process-wide, so the test that changes them sets them back before it
 * ends.
 */
#include "aide_reseau.h"

#include "adresses_ip.h"
#include "chiffrement_aes.h"
#include "communication_ip.h"
#include "dictionnaire_extensions.h"
#include "exceptions_reseau.h"
#include "information_application.h"
#include "liste_noire_ip.h"
#include "tampon_dynamique.h"
#include "trace_simple.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

// --- frames made here with zlib itself, independently of the transport's codec ---

QByteArray LE32(uint32_t AValeur) {
  // Writes the value as four little-endian bytes whatever the host's byte order; every code, ident
  // and length in the frames built below goes through it.
  QByteArray o(4, '\0');
  qToLittleEndian(AValeur, o.data());
  return o;
}

// Builds the record a frame body carries: a version byte (1), a zero byte, the code, the
// connection ident and the kind byte, then the data length and the data. That makes a 15-byte head
// before the data. The ident is cast to unsigned so a negative ident keeps its bit pattern.
QByteArray Record(uint32_t ACode, int32_t AIdent, uint8_t AGenre, const QByteArray& ADonnees) {
  QByteArray r;
  r.append(char(1)).append(char(0)).append(LE32(ACode)).append(LE32(uint32_t(AIdent))).append(char(AGenre));
  r.append(LE32(uint32_t(ADonnees.size()))).append(ADonnees);
  return r;
}

// compressBound gives the largest size compress2 can produce, so the buffer always suffices;
// compress2 writes the real size back into taille, and the array is cut to it.
QByteArray Zlib(const QByteArray& AClair) {
  uLongf taille = compressBound(uLong(AClair.size()));
  QByteArray sortie(int(taille), '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(sortie.data()), &taille,
                      reinterpret_cast<const Bytef*>(AClair.constData()), uLong(AClair.size()), Z_DEFAULT_COMPRESSION),
            Z_OK);
  sortie.resize(int(taille));
  return sortie;
}

// Inflates in a single call with Z_FINISH into a 1 MiB buffer, so a record larger than that fails
// the Z_STREAM_END expectation; total_out is the size kept.
QByteArray Dezlib(const QByteArray& ACorps) {
  z_stream z{};
  EXPECT_EQ(inflateInit(&z), Z_OK);
  QByteArray sortie(1 << 20, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(ACorps.constData()));
  z.avail_in = uInt(ACorps.size());
  z.next_out = reinterpret_cast<Bytef*>(sortie.data());
  z.avail_out = uInt(sortie.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  sortie.resize(int(z.total_out));
  inflateEnd(&z);
  return sortie;
}

// The six-byte frame head: version, format, and the body length in little-endian. The builders
// below use format 1 for a zlib body and format 2 for an encrypted envelope.
QByteArray Entete(uint8_t AVersion, uint8_t AFormat, uint32_t ATaille) {
  QByteArray o;
  o.append(char(AVersion)).append(char(AFormat)).append(LE32(ATaille));
  return o;
}

// A version-1, format-1 frame: the zlib-compressed record, announced by its compressed length
// rather than by the record's own size.
QByteArray TrameClaire(uint32_t ACode, int32_t AIdent, uint8_t AGenre, const QByteArray& ADonnees) {
  const QByteArray corps = Zlib(Record(ACode, AIdent, AGenre, ADonnees));
  return Entete(1, 1, uint32_t(corps.size())) + corps;
}

// Encrypts a whole clear frame, head included, with the client-server cipher under the given key,
// and puts the envelope behind a format-2 head.
QByteArray TrameChiffree(const QByteArray& ATrameClaire, const QString& ACle) {
  TChiffreurClientServeur chiffreur(ACle);
  const QByteArray enveloppe = chiffreur.Chiffrer(ATrameClaire);
  return Entete(1, 2, uint32_t(enveloppe.size())) + enveloppe;
}

// The record inside a clear frame sent by the transport.
QByteArray RecordDe(const QByteArray& ATrame) {
  // Checks the head of a sent frame before inflating it: at least six bytes, version 1, format 1,
  // and a length equal to what follows the head. A failed check is reported, but the inflate still
  // runs.
  EXPECT_GE(ATrame.size(), 6);
  EXPECT_EQ(uint8_t(ATrame[0]), 1);
  EXPECT_EQ(uint8_t(ATrame[1]), 1);
  EXPECT_EQ(qFromLittleEndian<uint32_t>(ATrame.constData() + 2), uint32_t(ATrame.size() - 6));
  return Dezlib(ATrame.mid(6));
}

sockaddr_in Pair() { return AdresseSocketIPv4(0x0A000005, 50123); }  // 10.0.0.5

// A transport that keeps what it would send, and one order of its own that records each call.
class TTransportEssai : public TCommunicationIp {
 public:
  // One call of the recording handler: the code it got, the origin and a copy of its data taken
  // during the call.
  struct Appel {
    uint32_t Code;
    TypeInfosEchange Origine;
    QByteArray Donnees;
  };
  // One frame EmettreTrame was asked to send, with its destination; nothing reaches a socket.
  struct Emission {
    TypeInfosEchange Destination;
    QByteArray Trame;
  };

  std::vector<Appel> Appels;
  std::vector<Emission> Emissions;
  std::vector<QString> Erreurs;
  std::vector<TypeInfosEchange> Vidages;
  // The answer of the recording handler, by call number (true past the end).
  std::vector<bool> Reponses;
  // Runs inside the handler after the call is recorded. A test can use it to throw, deactivate the
  // transport, release the buffer, mark the connection gone or start a nested decode at that exact
  // point.
  std::function<void()> PendantTraitement;
  // Replaces ControlerOrigine. Unset, it returns an empty string, which the tests treat as an
  // accepted origin.
  std::function<QString(int32_t, TypeInfosEchange&)> Controle;
  // Replaces EvaluerOrigine; unset, the inherited evaluation runs.
  std::function<TypeControleOrigine(int32_t, TypeInfosEchange&, QString&)> Evaluation;
  // Whether the connection being decoded still exists (always, unless set).
  std::function<bool(int32_t)> Existe;
  // What ActiverCommunication / DesactiverCommunication do instead of the inherited ones.
  std::function<bool()> Activation;
  std::function<bool()> Desactivation;

  // Code of the recording order, registered once in the constructor; tests build frames with it to
  // reach the handler.
  static constexpr uint32_t CodeEssai = 0x12345;

  explicit TTransportEssai(TypeDefinitionProtocole AProtocole = TCP) : TCommunicationIp(AProtocole) {
    // Data of 0 to 100 bytes is within bounds for this order; 101 bytes gives the size error the
    // decoding tests expect.
    DeclarerOrdre(CodeEssai, QStringLiteral("CM_ESSAI"), 0, 100,
                  [this](const sockaddr_in&, const TypeInfosEchange& AOrigine, uint32_t ACode, const void* ADonnees,
                         uint32_t ATaille) {
                    Appels.push_back({ACode, AOrigine, QByteArray(static_cast<const char*>(ADonnees), int(ATaille))});
                    if (PendantTraitement) PendantTraitement();
                    // Index of this call in Appels: the first call reads Reponses[0], and with
                    // Reponses empty every call answers true.
                    const size_t n = Appels.size() - 1;
                    return n < Reponses.size() ? bool(Reponses[n]) : true;
                  });
    // Keeps only the reason; tests that check the address and machine set their own hook instead.
    SurErreurProtocole = [this](const sockaddr_in&, const QString&, const QString& ARaison) {
      Erreurs.push_back(ARaison);
    };
  }
  QString GetPortEcoute() override { return QStringLiteral("0"); }
  // Stores the frame and reports success. The sending tests can therefore compare exact bytes, and
  // they see frames even without activating the transport.
  bool EmettreTrame(const TypeInfosEchange& ADestination, const QByteArray& ATrame) override {
    Emissions.push_back({ADestination, ATrame});
    return true;
  }
  // Records each flush request, so the disconnection test can check that one follows the frame.
  void ViderEmission(const TypeInfosEchange& ADestination) override { Vidages.push_back(ADestination); }
  QString ControlerOrigine(int32_t AIdent, TypeInfosEchange& AOrigine) override {
    return Controle ? Controle(AIdent, AOrigine) : QString();
  }
  TypeControleOrigine EvaluerOrigine(int32_t AIdent, TypeInfosEchange& AOrigine, QString& ARaison) override {
    return Evaluation ? Evaluation(AIdent, AOrigine, ARaison) : TCommunicationIp::EvaluerOrigine(AIdent, AOrigine, ARaison);
  }
  // The decoder asks this about the connection it is reading; returning false lets a test act as
  // if a nested handler removed the connection.
  bool ConnexionExiste(int32_t AIdent) override { return Existe ? Existe(AIdent) : true; }
  // Activation and Desactivation let a test make the low-level step fail or throw; unset, the
  // inherited step runs.
  bool ActiverCommunication() override {
    return Activation ? Activation() : TCommunicationIp::ActiverCommunication();
  }
  bool DesactiverCommunication(TypeModeDeconnexionApplicatif ACause) override {
    return Desactivation ? Desactivation() : TCommunicationIp::DesactiverCommunication(ACause);
  }
  void Traiter(TBufferEssai& ABuffer, const TypeFormatFlux& AFormat = TypeFormatFlux{}, uint32_t ACap = 0) {
    TraiterBuffer(ABuffer.B, Pair(), QStringLiteral("MACHINE-1"), 7, AFormat, ACap);
  }
  using TCommunicationIp::SetProtocole;
};

// A reception format that expects encrypted frames under the key ACle.
TypeFormatFlux FormatChiffre(const QString& ACle) {
  TypeFormatFlux f;
  f.Genre = FormatFluxChiffre;
  f.Cle = ACle;
  return f;
}

// --- the table of orders ---

TEST(CommunicationIp, CreeInactifAvecSesOrdresEtSesValeursParDefaut) {
  // A new transport is inactive, has default addresses and ports, and has already registered three
  // orders of its own with the fixed size bounds listed below.
  TTransportEssai t;
  EXPECT_FALSE(t.GetActive());
  EXPECT_EQ(t.GetAdresseLocale(), "0.0.0.0");
  EXPECT_EQ(t.GetAdresseDistante(), "127.0.0.1");
  EXPECT_EQ(t.GetPortLocal(), "0");
  EXPECT_EQ(t.GetPortDistant(), "0");
  EXPECT_EQ(t.GetGenreProcess(), GP_Client);
  EXPECT_EQ(t.GetGenreProduit(), PVM_NONASSIGNE);
  EXPECT_TRUE(t.GetCodeProduit().isEmpty());
  EXPECT_EQ(t.GetBlackListe(), nullptr);
  struct {
    uint32_t Code;
    const char* Nom;
    uint32_t Min, Max;
  } const attendus[] = {{CM_DEMANDER_HOST, "CM_DEMANDER_HOST", 0, 0},
                        {CM_ENVOYER_HOST, "CM_ENVOYER_HOST", 53, 10240},
                        {CM_DECONNEXION, "CM_DECONNEXION", 16, 16}};
  for (const auto& a : attendus) {
    TypeOrdreReseau o;
    ASSERT_TRUE(t.ChercherOrdre(a.Code, o)) << a.Nom;
    EXPECT_EQ(o.Nom, a.Nom);
    EXPECT_EQ(o.TailleMin, a.Min);
    EXPECT_EQ(o.TailleMax, a.Max);
    EXPECT_TRUE(bool(o.TraitementOrdre));
    EXPECT_EQ(t.GetNomOrdre(a.Code), a.Nom);
  }
  // Unknown codes are named by their lowercase hexadecimal value without prefix: 0x99 gives "99",
  // and 0xA0002 gives "a0002".
  EXPECT_EQ(t.GetNomOrdre(0x99), "99");
  EXPECT_EQ(t.GetNomOrdre(0xA0002), "a0002");
}

TEST(CommunicationIp, DeclarerOrdreBorneLesTaillesEtRefuseUnDoublon) {
  TTransportEssai t;
  // uint32_t(-1) for both bounds and a maximum of TailleMaxTrame both come back as 0xC800000, so
  // no order's bounds exceed that value.
  EXPECT_TRUE(t.DeclarerOrdre(0x500, QStringLiteral("A"), uint32_t(-1), uint32_t(-1), nullptr));
  EXPECT_TRUE(t.DeclarerOrdre(0x501, QStringLiteral("B"), 1, TailleMaxTrame, nullptr));
  TypeOrdreReseau o;
  ASSERT_TRUE(t.ChercherOrdre(0x500, o));
  EXPECT_EQ(o.TailleMin, 0xC800000u);
  EXPECT_EQ(o.TailleMax, 0xC800000u);
  ASSERT_TRUE(t.ChercherOrdre(0x501, o));
  EXPECT_EQ(o.TailleMax, 0xC800000u);
  // A second registration of a code keeps the first.
  EXPECT_FALSE(t.DeclarerOrdre(0x501, QStringLiteral("C"), 0, 0, nullptr));
  ASSERT_TRUE(t.ChercherOrdre(0x501, o));
  EXPECT_EQ(o.Nom, "B");
  EXPECT_FALSE(t.ChercherOrdre(0x502, o));
}

// --- activation ---

TEST(CommunicationIp, ActiverEtDesactiverSuiventLesCrochets) {
  // Demandes counts calls of the request hooks. A refusal without force leaves the transport
  // inactive, while a forced refusal activates it without asking the hook at all.
  struct Cas {
    const char* Nom;
    int Veto;  // -1 no veto hook, 0 refuses, 1 accepts
    bool Forcer;
    bool Actif;
    int Demandes;
  } const cas[] = {{"sans crochet", -1, false, true, 0},
                   {"accepte", 1, false, true, 1},
                   {"refuse", 0, false, false, 1},
                   {"refuse mais force", 0, true, true, 0}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    TTransportEssai t;
    int demandes = 0, activations = 0, desactivations = 0;
    if (c.Veto >= 0) {
      t.SurDemandeActivation = [&](TCommunicationIp* AEmetteur) {
        EXPECT_EQ(AEmetteur, &t);
        ++demandes;
        return c.Veto == 1;
      };
      t.SurDemandeDesactivation = [&](TCommunicationIp*) {
        ++demandes;
        return c.Veto == 1;
      };
    }
    t.SurActivation = [&](TCommunicationIp*) { ++activations; };
    t.SurDesactivation = [&](TCommunicationIp*) { ++desactivations; };
    EXPECT_EQ(t.Activer(c.Forcer), c.Actif);
    EXPECT_EQ(t.GetActive(), c.Actif);
    EXPECT_EQ(demandes, c.Demandes);
    EXPECT_EQ(activations, c.Actif ? 1 : 0);
    if (!c.Actif) continue;
    // Already active: false, and no hook at all.
    EXPECT_FALSE(t.Activer(true));
    EXPECT_EQ(demandes, c.Demandes);
    EXPECT_EQ(activations, 1);
    // Deactivation mirrors it.
    EXPECT_EQ(t.Desactiver(MDA_Aucun, c.Forcer), c.Veto != 0 || c.Forcer);
    EXPECT_EQ(t.GetActive(), c.Veto == 0 && !c.Forcer);
    EXPECT_EQ(desactivations, (c.Veto != 0 || c.Forcer) ? 1 : 0);
    // Deactivating a transport that is already inactive returns false, even when forced.
    if (!t.GetActive()) {
      EXPECT_FALSE(t.Desactiver(MDA_Aucun, true));
    }
    // With MDA_Aucun as the cause no disconnection frame is sent, unlike the server-stop cause
    // used further down.
    EXPECT_TRUE(t.Emissions.empty());
  }
}

TEST(CommunicationIp, UneActivationOuUneDesactivationQuiEchoueNeChangeRien) {
  TTransportEssai t;
  int activations = 0, desactivations = 0;
  t.SurActivation = [&](TCommunicationIp*) { ++activations; };
  t.SurDesactivation = [&](TCommunicationIp*) { ++desactivations; };
  // The overridden low-level activation fails: Activer returns false, the transport stays inactive
  // and SurActivation does not run.
  t.Activation = [] { return false; };
  EXPECT_FALSE(t.Activer());
  EXPECT_FALSE(t.GetActive());
  EXPECT_EQ(activations, 0);
  t.Activation = nullptr;
  ASSERT_TRUE(t.Activer());
  // A failed low-level deactivation leaves the transport active even when forced, and
  // SurDesactivation is not called.
  t.Desactivation = [] { return false; };
  EXPECT_FALSE(t.Desactiver(MDA_Aucun, true));
  EXPECT_TRUE(t.GetActive());
  EXPECT_EQ(desactivations, 0);
}

TEST(CommunicationIp, UneActivationQuiLeveRendLIndentationEtEcritLaLigneDeSortie) {
  QTemporaryDir dossier;
  ASSERT_TRUE(dossier.isValid());
  const QString fichier = dossier.filePath(QStringLiteral("trace.txt"));
  // A trace under the communication trace name, writing to a temporary file and switched on at
  // level 1, so Activer writes its entry and exit lines.
  TTraceSimple trace(QString::fromLatin1(NomTraceCommunication), fichier, false, 2, false);
  trace.Activer(1);
  TTransportEssai t;
  t.Activation = []() -> bool { throw EActivationImpossible(TCP, 1); };
  // Two failed attempts in a row. If the first left the trace indented, the second entry line
  // would begin with spaces and the whole-line check below would fail.
  for (int essai = 0; essai < 2; ++essai) EXPECT_THROW(t.Activer(), EActivationImpossible);
  EXPECT_EQ(trace.NiveauIndentation(), 0);
  QFile f(fichier);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The trace names the transport by its address in lowercase hex, taken through the base-class
  // pointer.
  const QString moi = QString::number(quint64(reinterpret_cast<quintptr>(static_cast<TCommunicationIp*>(&t))), 16);
  const QString entree = QStringLiteral("TCommunicationIp(%1 TCP).Activer () --->").arg(moi);
  const QString sortie = QStringLiteral("TCommunicationIp(%1 TCP).Activer () <---").arg(moi);
  int entrees = 0, sorties = 0;
  // A trailing CR is dropped before comparing. contains() finds the entry line even when it is
  // indented, and the equality check then rejects any indentation.
  for (QString ligne : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
    if (ligne.endsWith(QLatin1Char('\r'))) ligne.chop(1);
    if (ligne.contains(entree)) {
      EXPECT_EQ(ligne.toStdString(), entree.toStdString());  // never indented by a failed attempt before
      ++entrees;
    }
    if (ligne == sortie) ++sorties;
  }
  EXPECT_EQ(entrees, 2);
  EXPECT_EQ(sorties, 2);
}

TEST(CommunicationIp, DesactiverAvecUneCauseEnvoieLaDeconnexionAuDestinataireParDefaut) {
  TTransportEssai t;
  ASSERT_TRUE(t.Activer());
  // A cause other than MDA_Aucun makes deactivation send CM_DECONNEXION to connection 0 with the
  // kind GE_TousConnectes.
  ASSERT_TRUE(t.Desactiver(MDA_ArretFonctionServeur));
  ASSERT_EQ(t.Emissions.size(), 1u);
  EXPECT_EQ(t.Emissions[0].Destination, (TypeInfosEchange{0, GE_TousConnectes}));
  // The 16 data bytes carry the cause in byte 0 and zeros elsewhere.
  QByteArray donnees(16, '\0');
  donnees[0] = char(MDA_ArretFonctionServeur);
  EXPECT_EQ(RecordDe(t.Emissions[0].Trame), Record(CM_DECONNEXION, 0, GE_TousConnectes, donnees));
}

// --- receiving ---

TEST(CommunicationIp, UneTrameCoupeeAttendSonDernierOctetEtDeuxTramesPassentDansLOrdre) {
  // Two frames back to back, the second with no data; every split point from 0 to the full length
  // is tried.
  const QByteArray flux = TrameClaire(TTransportEssai::CodeEssai, 12, GE_Unique, Octets(40)) +
                          TrameClaire(TTransportEssai::CodeEssai, 13, GE_Unique, QByteArray());
  const int premiere = TrameClaire(TTransportEssai::CodeEssai, 12, GE_Unique, Octets(40)).size();
  for (int coupure = 0; coupure <= flux.size(); ++coupure) {
    SCOPED_TRACE(coupure);
    TTransportEssai t;
    t.Activer();
    TBufferEssai b;
    b.Put(flux.left(coupure));
    t.Traiter(b);
    // Before the rest arrives, only whole frames are handled: none below the first frame's length,
    // one from that length on, and both at the full length. With coupure equal to premiere, the
    // first frame is already complete and is handled at once.
    EXPECT_EQ(t.Appels.size(), size_t(coupure >= flux.size() ? 2 : (coupure >= premiere ? 1 : 0)));
    b.Put(flux.mid(coupure));
    t.Traiter(b);
    ASSERT_EQ(t.Appels.size(), 2u);
    EXPECT_EQ(t.Appels[0].Origine, (TypeInfosEchange{12, GE_Unique}));
    EXPECT_EQ(t.Appels[0].Donnees, Octets(40));
    EXPECT_EQ(t.Appels[1].Origine, (TypeInfosEchange{13, GE_Unique}));
    EXPECT_TRUE(t.Appels[1].Donnees.isEmpty());
    EXPECT_TRUE(t.Erreurs.empty());
    // Handled frames are removed from the buffer, so nothing is left once both are done.
    EXPECT_EQ(b.B->Size(), 0);
  }
}

TEST(CommunicationIp, LesErreursDeProtocoleSontSignaleesAvecLeTexteAttendu) {
  const QByteArray suivante = TrameClaire(TTransportEssai::CodeEssai, 3, GE_Unique, QByteArray("ok"));
  // CM_DECONNEXION needs exactly 16 bytes of data; this frame carries 15.
  QByteArray courte = TrameClaire(CM_DECONNEXION, 3, GE_Unique, QByteArray(15, '\0'));
  // SuivanteTraitee tells whether the clear "ok" frame placed after the faulty part is still
  // handled; BufferVide tells whether the buffer ends empty.
  struct Cas {
    const char* Nom;
    QByteArray Flux;
    TypeFormatFlux Format;
    const char* Erreur;  // nullptr: none
    bool SuivanteTraitee;
    bool BufferVide;
  } const cas[] = {
      {"version 2", Entete(2, 1, 0) + suivante, {}, "Version 2 non supportée", false, true},
      {"format 3", Entete(1, 3, 0) + suivante, {}, "Format 3 inconnu", false, true},
      {"longueur 0xC800001", Entete(1, 1, 0xC800001) + suivante, {},
       "Exception (Taille erronée !) pendant le décodége de l'ordre", false, true},
      {"longueur négative", Entete(1, 1, 0xFFFFFFFF) + suivante, {},
       "Exception (Taille erronée !) pendant le décodége de l'ordre", false, true},
      {"CM_DECONNEXION de 15 octets", courte + suivante, {},
       "Taille erronée (15 hors de [16,16])pour ordre CM_DECONNEXION (0xa0001)", true, true},
      {"code inconnu", TrameClaire(0x99, 3, GE_Unique, QByteArray("x")) + suivante, {},
       "Ordre réseau (0x99) non trouvé", true, true},
      {"données au-delà du maximum", TrameClaire(TTransportEssai::CodeEssai, 3, GE_Unique, Octets(101)) + suivante,
       {}, "Taille erronée (101 hors de [0,100])pour ordre CM_ESSAI (0x12345)", true, true},
      {"code 0 avec données", TrameClaire(0, 3, GE_Unique, QByteArray("x")) + suivante, {},
       "Ordre réseau (0) non trouvé", true, true},
      {"code 0 sans données", TrameClaire(0, 3, GE_Unique, QByteArray()) + suivante, {}, nullptr, true, true},
      {"trame chiffrée sur une réception claire", TrameChiffree(suivante, QStringLiteral("K")) + suivante, {},
       nullptr, true, true},
      {"trame chiffrée d'une autre clé, puis claire sur une réception chiffrée",
       TrameChiffree(suivante, QStringLiteral("K")) + suivante, FormatChiffre(QStringLiteral("L")),
       "Trame en clair refusée sur une connexion chiffrée", false, true},
      {"trame chiffrée de la bonne clé", TrameChiffree(suivante, QStringLiteral("K")),
       FormatChiffre(QStringLiteral("K")), nullptr, true, true},
      {"record trop court", Entete(1, 1, uint32_t(Zlib(QByteArray(14, '\1')).size())) + Zlib(QByteArray(14, '\1')),
       {}, "Exception", false, true},
  };
  // Faults in the six-byte head (version, format, or a length over 0xC800000, including
  // 0xFFFFFFFF) drop the whole buffer, so the following frame is lost. Faults inside a decoded
  // record (wrong size, unknown code, code 0 carrying data) skip that frame only, and the next one
  // is handled. A code-0 record without data passes silently. A 14-byte record, one byte short of
  // the 15-byte record head, ends in a reported exception.
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    TTransportEssai t;
    t.Activer();
    TBufferEssai b;
    b.Put(c.Flux);
    t.Traiter(b, c.Format);
    if (c.Erreur) {
      // Exactly one error in each faulty case, even where decoding goes on, because the following
      // frame is valid; only the start of the text is compared.
      ASSERT_EQ(t.Erreurs.size(), 1u);
      EXPECT_TRUE(t.Erreurs[0].startsWith(QString::fromUtf8(c.Erreur))) << t.Erreurs[0].toStdString();
    } else {
      EXPECT_TRUE(t.Erreurs.empty());
    }
    ASSERT_EQ(t.Appels.size(), c.SuivanteTraitee ? 1u : 0u);
    if (c.SuivanteTraitee) {
      EXPECT_EQ(t.Appels[0].Donnees, "ok");
    }
    EXPECT_EQ(b.B->Size() == 0, c.BufferVide);
  }
}

// A length of exactly 0xC800000 is accepted: the transport waits for the rest of the body and
// keeps all 6 + 100 = 106 bytes.
TEST(CommunicationIp, UneLongueurDe0xC800000AttendLeCorps) {
  TTransportEssai t;
  t.Activer();
  TBufferEssai b;
  b.Put(Entete(1, 1, 0xC800000) + QByteArray(100, '\0'));
  t.Traiter(b);
  EXPECT_TRUE(t.Erreurs.empty());
  EXPECT_EQ(b.B->Size(), 106);
}

TEST(CommunicationIp, UneTrameChiffreeAvecLaBonneCleEstTraitee) {
  TTransportEssai t;
  t.Activer();
  TBufferEssai b;
  // The envelope wraps a full clear frame of connection 9; with the same key on reception, its
  // order is handled with that frame's origin.
  b.Put(TrameChiffree(TrameClaire(TTransportEssai::CodeEssai, 9, GE_Unique, Octets(50)), QStringLiteral("clé")));
  t.Traiter(b, FormatChiffre(QStringLiteral("clé")));
  ASSERT_EQ(t.Appels.size(), 1u);
  EXPECT_EQ(t.Appels[0].Donnees, Octets(50));
  EXPECT_EQ(t.Appels[0].Origine, (TypeInfosEchange{9, GE_Unique}));
}

TEST(CommunicationIp, UnTraitementQuiRepondFauxArreteLeDecodageJusquALaProchaineLecture) {
  TTransportEssai t;
  t.Activer();
  // The first call answers false, and every later call answers true.
  t.Reponses = {false};
  TBufferEssai b;
  b.Put(TrameClaire(TTransportEssai::CodeEssai, 1, GE_Unique, "a") +
        TrameClaire(TTransportEssai::CodeEssai, 1, GE_Unique, "b"));
  t.Traiter(b);
  ASSERT_EQ(t.Appels.size(), 1u);
  // The false answer stops decoding after that order: the second frame stays in the buffer until
  // the next call, which handles it.
  EXPECT_GT(b.B->Size(), 0);
  t.Traiter(b);
  ASSERT_EQ(t.Appels.size(), 2u);
  EXPECT_EQ(t.Appels[1].Donnees, "b");
}

TEST(CommunicationIp, UneExceptionDuTraitementDonneFauxEtUnOrdreSansTraitementAussi) {
  TTransportEssai t;
  t.Activer();
  // An EConvertError thrown by the handler makes TraiterOrdreReseau return false without a
  // protocol error; an order registered with a null handler gives false as well.
  t.PendantTraitement = [] { throw EConvertError(QStringLiteral("mauvais")); };
  t.DeclarerOrdre(0x600, QStringLiteral("SANS"), 0, 10, nullptr);
  const sockaddr_in pair = Pair();
  EXPECT_FALSE(t.TraiterOrdreReseau(pair, QString(), 1, "x", TTransportEssai::CodeEssai, {}));
  EXPECT_FALSE(t.TraiterOrdreReseau(pair, QString(), 0, nullptr, 0x600, {}));
  // The handler of CM_DECONNEXION answers false here; CM_DEMANDER_HOST and CM_ENVOYER_HOST true.
  EXPECT_FALSE(t.TraiterOrdreReseau(pair, QString(), 16, QByteArray(16, '\0').constData(), CM_DECONNEXION, {}));
  EXPECT_TRUE(t.TraiterOrdreReseau(pair, QString(), 0, nullptr, CM_DEMANDER_HOST, {}));
  EXPECT_TRUE(t.TraiterOrdreReseau(pair, QString(), 53, QByteArray(53, '\0').constData(), CM_ENVOYER_HOST, {}));
  EXPECT_TRUE(t.Erreurs.empty());
}

TEST(CommunicationIp, UneAutreExceptionEstAvaleeMaisTraceeEtUnManqueDeMemoirePasse) {
  QTemporaryDir dossier;
  ASSERT_TRUE(dossier.isValid());
  const QString fichier = dossier.filePath(QStringLiteral("trace.txt"));
  TTraceSimple trace(QString::fromLatin1(NomTraceCommunication), fichier, false, 2, false);
  trace.Activer(1);
  TTransportEssai t;
  t.Activer();
  const sockaddr_in pair = Pair();
  // A standard exception is caught: the call gives false, and the trace records its text followed
  // by the order's name in parentheses.
  t.PendantTraitement = [] { throw std::out_of_range("indice 12 hors limites"); };
  EXPECT_FALSE(t.TraiterOrdreReseau(pair, QString(), 1, "x", TTransportEssai::CodeEssai, {}));
  t.PendantTraitement = [] { throw std::bad_alloc(); };
  // std::bad_alloc is not caught and reaches the caller.
  EXPECT_THROW(t.TraiterOrdreReseau(pair, QString(), 1, "x", TTransportEssai::CodeEssai, {}), std::bad_alloc);
  QFile f(fichier);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString lu = QString::fromUtf8(f.readAll());
  EXPECT_TRUE(lu.contains(QStringLiteral("indice 12 hors limites (ordre CM_ESSAI)"))) << lu.toStdString();
}

TEST(CommunicationIp, UnTraitementQuiDesactiveLeTransportArreteLeDecodage) {
  TTransportEssai t;
  t.Activer();
  // Forced deactivation from inside the first order's handler.
  t.PendantTraitement = [&] { t.Desactiver(MDA_Aucun, true); };
  TBufferEssai b;
  b.Put(TrameClaire(TTransportEssai::CodeEssai, 1, GE_Unique, "a") +
        TrameClaire(TTransportEssai::CodeEssai, 1, GE_Unique, "b"));
  t.Traiter(b);
  // Decoding stops after the order that deactivated the transport, so the second frame is not
  // handled.
  EXPECT_EQ(t.Appels.size(), 1u);
  // Inactive: nothing is decoded at all.
  t.Traiter(b);
  EXPECT_EQ(t.Appels.size(), 1u);
}

TEST(CommunicationIp, UnTraitementQuiLibereLeBufferDeSaConnexionNeLeDetruitPasSousLeDecodeur) {
  TTransportEssai t;
  t.Activer();
  // A dynamic buffer whose reference this test gives up inside the handler, while the decoder is
  // still working on it.
  auto* buffer = new TBufferDynamique(0);
  const QByteArray flux = TrameClaire(TTransportEssai::CodeEssai, 1, GE_Unique, "a") +
                          TrameClaire(TTransportEssai::CodeEssai, 1, GE_Unique, "b");
  buffer->Put(flux.constData(), flux.size());
  // The connection goes away during the first order: its owner empties the buffer and releases
  // its reference; the loop stops there and does not touch freed memory.
  t.PendantTraitement = [&] {
    if (buffer) {
      buffer->Clear();
      buffer->ReleaseRef();
      buffer = nullptr;
    }
  };
  // TraiterBuffer gets its own pointer variable, so setting buffer to null in the handler does not
  // change what the decoder was given; only the first order may run.
  TBufferDynamique* pendant = buffer;
  t.TraiterBuffer(pendant, Pair(), QString(), 1, TypeFormatFlux{});
  EXPECT_EQ(t.Appels.size(), 1u);
}

TEST(CommunicationIp, LeDecodageSArreteQuandLaConnexionADisparu) {
  TTransportEssai t;
  t.Activer();
  bool existe = true;
  // The existence check is asked about connection 7, the one Traiter decodes for.
  t.Existe = [&](int32_t AIdent) {
    EXPECT_EQ(AIdent, 7);
    return existe;
  };
  // Another connection's handler removed this one from a nested loop.
  t.PendantTraitement = [&] { existe = false; };
  TBufferEssai b;
  b.Put(TrameClaire(TTransportEssai::CodeEssai, 7, GE_Unique, "a") +
        TrameClaire(TTransportEssai::CodeEssai, 7, GE_Unique, "b"));
  t.Traiter(b);
  // Once the handler marks the connection gone, the second frame is dropped without a protocol
  // error.
  EXPECT_EQ(t.Appels.size(), 1u);
  EXPECT_TRUE(t.Erreurs.empty());
}

TEST(CommunicationIp, UneOrigineRefuseeEstSignaleeEtLOrdreIgnore) {
  TTransportEssai t;
  t.Activer();
  // Accepts the connection's own ident, rewrites ident 0 to it, and refuses any other ident with a
  // reason.
  t.Controle = [](int32_t AIdent, TypeInfosEchange& AOrigine) -> QString {
    if (AOrigine.IdentConnexion == AIdent) return QString();
    if (AOrigine.IdentConnexion == 0) {
      AOrigine.IdentConnexion = AIdent;  // corrected by the transport
      return QString();
    }
    return QStringLiteral("origine refusée");
  };
  TBufferEssai b;
  b.Put(TrameClaire(TTransportEssai::CodeEssai, 99, GE_Unique, "a") +
        TrameClaire(TTransportEssai::CodeEssai, 7, GE_Unique, "b") +
        TrameClaire(TTransportEssai::CodeEssai, 0, GE_Unique, "c"));
  // Frame 99 is refused and reported with the hook's exact reason, and frame 7 is handled. Frame 0
  // is handled with its origin corrected to 7, so a refusal does not stop the frames after it.
  t.Traiter(b);
  ASSERT_EQ(t.Erreurs.size(), 1u);
  EXPECT_EQ(t.Erreurs[0], "origine refusée");
  ASSERT_EQ(t.Appels.size(), 2u);
  EXPECT_EQ(t.Appels[0].Donnees, "b");
  EXPECT_EQ(t.Appels[1].Origine.IdentConnexion, 7);
}

TEST(CommunicationIp, UneOrigineIgnoreeNeCompteContrePersonneEtUneRefuseeSi) {
  for (const TypeControleOrigine reponse : {TypeControleOrigine::Ignoree, TypeControleOrigine::Refusee}) {
    SCOPED_TRACE(int(reponse));
    TClassBlackListageClientServeur liste(&HorlogeSysteme());
    liste.SetLimiteBlackListage(EntiteIP, 300);
    liste.SetLimiteBlackListage(EntiteMachine, 300);
    liste.DeclarerEvenement(QString::fromUtf8("EchangeDonnées"), true, true, 500, 0);
    TTransportEssai t;
    t.SetBlackListe(&liste);
    t.Activer();
    // A carried peer (#99) the server has just removed, then the intermediary itself (#7).
    t.Evaluation = [&](int32_t AIdent, TypeInfosEchange& AOrigine, QString& ARaison) {
      // The intermediary's own frames pass; any other origin gets the reason "pair parti" and the
      // answer under test.
      if (AOrigine.IdentConnexion == AIdent) return TypeControleOrigine::Acceptee;
      ARaison = QStringLiteral("pair parti");
      return reponse;
    };
    TBufferEssai b;
    b.Put(TrameClaire(TTransportEssai::CodeEssai, 99, GE_Unique, "a") +
          TrameClaire(TTransportEssai::CodeEssai, 7, GE_Unique, "b"));
    t.Traiter(b);
    ASSERT_EQ(t.Appels.size(), 1u);
    EXPECT_EQ(t.Appels[0].Donnees, "b");
    TypeBlackListageCSIP article;
    const bool compte = liste.LireEnregistrement(QStringLiteral("10.0.0.5"), QString(), article);
    // Ignoree drops the frame without reporting it and without blacklisting the address; Refusee
    // reports the reason and blacklists 10.0.0.5.
    if (reponse == TypeControleOrigine::Ignoree) {
      EXPECT_TRUE(t.Erreurs.empty());
      EXPECT_FALSE(compte && article.EnBlacklist);
    } else {
      ASSERT_EQ(t.Erreurs.size(), 1u);
      EXPECT_EQ(t.Erreurs[0], "pair parti");
      ASSERT_TRUE(compte);
      EXPECT_TRUE(article.EnBlacklist);
    }
  }
}

TEST(CommunicationIp, LOrigineNEstControleeQuApresLeCodeEtLaTaille) {
  TTransportEssai t;
  t.Activer();
  int controles = 0;
  // Refuses everything and counts its calls, so any call at all would show.
  t.Controle = [&](int32_t, TypeInfosEchange&) {
    ++controles;
    return QStringLiteral("origine refusée");
  };
  TBufferEssai b;
  b.Put(TrameClaire(0x777, 99, GE_Unique, "a") + TrameClaire(TTransportEssai::CodeEssai, 99, GE_Unique, Octets(101)));
  t.Traiter(b);
  // The unknown code and the oversize data each give their own error, and the origin hook never
  // runs for either frame.
  ASSERT_EQ(t.Erreurs.size(), 2u);
  EXPECT_EQ(t.Erreurs[0], QString::fromUtf8("Ordre réseau (0x777) non trouvé"));
  EXPECT_TRUE(t.Erreurs[1].startsWith(QString::fromUtf8("Taille erronée (101 hors de [0,100])"))) << t.Erreurs[1].toStdString();
  EXPECT_EQ(controles, 0);
}

TEST(CommunicationIp, UneErreurDeProtocoleEstCompteeDansLaListeNoireSaufEnUdp) {
  for (TypeDefinitionProtocole protocole : {TCP, UDP}) {
    SCOPED_TRACE(int(protocole));
    TClassBlackListageClientServeur liste(&HorlogeSysteme());
    liste.SetLimiteBlackListage(EntiteIP, 300);
    liste.SetLimiteBlackListage(EntiteMachine, 300);
    // Same blacklist settings as in the origin test, so one counted error is enough to blacklist
    // the address.
    liste.DeclarerEvenement(QString::fromUtf8("EchangeDonnées"), true, true, 500, 0);
    TTransportEssai t(protocole);
    t.SetBlackListe(&liste);
    std::vector<QString> machines;
    // Under both protocols, the hook receives the peer address, the machine name given by Traiter
    // and the reason.
    t.SurErreurProtocole = [&](const sockaddr_in& AAdresse, const QString& AMachine, const QString& ARaison) {
      EXPECT_EQ(TCommunicationIp::AdresseEnTexte(AAdresse), "10.0.0.5");
      EXPECT_EQ(ARaison, "Format 3 inconnu");
      machines.push_back(AMachine);
    };
    t.Activer();
    TBufferEssai b;
    b.Put(Entete(1, 3, 0));
    t.Traiter(b);
    ASSERT_EQ(machines.size(), 1u);
    EXPECT_EQ(machines[0], "MACHINE-1");
    TypeBlackListageCSIP article;
    const bool compte = liste.LireEnregistrement(QStringLiteral("10.0.0.5"), QString(), article);
    if (protocole == TCP) {
      ASSERT_TRUE(compte);
      EXPECT_TRUE(article.EnBlacklist);
    } else {
      EXPECT_FALSE(compte && article.PointBlackList > 0);
    }
  }
}

TEST(CommunicationIp, LePlafondDeLaConnexionRefuseUneTropGrandeTrame) {
  TTransportEssai t;
  t.Activer();
  TBufferEssai b;
  b.Put(TrameClaire(TTransportEssai::CodeEssai, 1, GE_Unique, Octets(90)));
  // A cap of 20 refuses the frame carrying 90 data bytes, with one error and no call. Its bytes do
  // not block the next frame, which is handled under a cap of 64.
  t.Traiter(b, TypeFormatFlux{}, 20);
  EXPECT_EQ(t.Erreurs.size(), 1u);
  EXPECT_TRUE(t.Appels.empty());
  b.Put(TrameClaire(TTransportEssai::CodeEssai, 1, GE_Unique, Octets(10)));
  t.Traiter(b, TypeFormatFlux{}, 64);
  EXPECT_EQ(t.Appels.size(), 1u);
}

TEST(CommunicationIp, LePlafondEstRemisApresUnDecodageImbrique) {
  TTransportEssai t;
  t.Activer();
  TBufferEssai autre;
  autre.Put(TrameClaire(TTransportEssai::CodeEssai, 1, GE_Unique, Octets(5)));
  bool imbrique = false;
  // The first order's handler decodes another connection's buffer, with a higher cap.
  t.PendantTraitement = [&] {
    if (imbrique) return;
    imbrique = true;
    t.Traiter(autre, TypeFormatFlux{}, 64);
  };
  TBufferEssai b;
  b.Put(TrameClaire(TTransportEssai::CodeEssai, 1, GE_Unique, Octets(5)) +
        TrameClaire(TTransportEssai::CodeEssai, 1, GE_Unique, Octets(30)));
  // Under the outer cap of 20, the 5-byte frame passes and the nested decode runs under 64. Once
  // the nested decode returns, the 30-byte frame is checked against 20 again and refused.
  t.Traiter(b, TypeFormatFlux{}, 20);
  EXPECT_EQ(t.Appels.size(), 2u);   // the outer first order and the nested one
  EXPECT_EQ(t.Erreurs.size(), 1u);  // the outer 30-byte order is over its own cap, not the nested one's
}

TEST(CommunicationIp, LesLignesDeLaTraceOntLeursTextes) {
  QTemporaryDir dossier;
  ASSERT_TRUE(dossier.isValid());
  const QString fichier = dossier.filePath(QStringLiteral("trace.txt"));
  TTraceSimple trace(QString::fromLatin1(NomTraceCommunication), fichier, false, 2, false);
  // Level 2, the level under which every line listed below is expected.
  trace.Activer(2);
  TTransportEssai t;
  t.Activer();
  TBufferEssai b;
  b.Put(TrameClaire(TTransportEssai::CodeEssai, 4, GE_Unique, "a"));
  t.Traiter(b);
  t.EnvoyerOrdre({4, GE_Unique}, CM_DEMANDER_HOST);
  t.Desactiver();
  QFile f(fichier);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString lu = QString::fromUtf8(f.readAll());
  const QString moi = QString::number(quint64(reinterpret_cast<quintptr>(static_cast<TCommunicationIp*>(&t))), 16);
  // Nested calls are indented by two spaces. Order lines name the protocol and the connection as
  // TCP/#4, and a received order shows its code in hex without prefix.
  for (const QString& ligne :
       {QStringLiteral("TCommunicationIp(%1 TCP).Activer () --->"),
        QStringLiteral("  TCommunicationIp(%1 TCP).ActiverCommunication () !"),
        QStringLiteral("TCommunicationIp(%1 TCP).Activer () <---"),
        QStringLiteral("TCommunicationIp(%1, TCP/#4).TraiterOrdreReseau (Ordre : CM_ESSAI(12345)) !"),
        QStringLiteral("TCommunicationIp(%1, TCP/#4).EnvoyerOrdre (Ordre : CM_DEMANDER_HOST)"),
        QStringLiteral("  TCommunicationIp(%1 TCP).DesactiverCommunication () !")})
    EXPECT_TRUE(lu.contains(ligne.arg(moi))) << ligne.arg(moi).toStdString() << "\n" << lu.toStdString();
}

// --- sending ---

TEST(CommunicationIp, LesOrdresEnvoyesOntLeursOctetsExacts) {
  TTransportEssai t;
  const TypeInfosEchange dest{42, GE_Unique};

  // Sending works without activation. A 5 as the last argument becomes the record's first byte in
  // place of 1.
  ASSERT_TRUE(t.EnvoyerOrdre(dest, 0x777, Octets(300).constData(), 300));
  ASSERT_TRUE(t.EnvoyerOrdre(dest, 0x778, Octets(3).constData(), 3, 5));
  ASSERT_TRUE(t.DemanderHost(dest));
  ASSERT_EQ(t.Emissions.size(), 3u);
  EXPECT_EQ(t.Emissions[0].Destination, dest);
  EXPECT_EQ(RecordDe(t.Emissions[0].Trame), Record(0x777, 42, GE_Unique, Octets(300)));
  QByteArray v5 = Record(0x778, 42, GE_Unique, Octets(3));
  v5[0] = char(5);
  EXPECT_EQ(RecordDe(t.Emissions[1].Trame), v5);
  EXPECT_EQ(RecordDe(t.Emissions[2].Trame), Record(CM_DEMANDER_HOST, 42, GE_Unique, QByteArray()));
  t.Emissions.clear();

  // CM_ENVOYER_OrdreReseau: 277 + N bytes.
  const QByteArray ordre = Octets(33, 7);
  ASSERT_TRUE(t.EnvoyerOrdreReseau(dest, QStringLiteral("TOrdreÉssai"), 0x40, 8, ordre));
  // The data of CM_ENVOYER_OrdreReseau: version byte, zero byte, ident, kind, the class name as a
  // short string, two numbers, the length and the order bytes. The assert implies the short string
  // takes 258 bytes, since 1 + 1 + 4 + 1 + 258 + 12 = 277.
  QByteArray attendu;
  attendu.append(char(1)).append(char(0)).append(LE32(42)).append(char(GE_Unique));
  attendu.append(TypeChaineCourte128(QStringLiteral("TOrdreÉssai")).EnOctets());
  attendu.append(LE32(0x40)).append(LE32(8)).append(LE32(33)).append(ordre);
  ASSERT_EQ(attendu.size(), 277 + 33);
  EXPECT_EQ(RecordDe(t.Emissions[0].Trame), Record(CM_ENVOYER_OrdreReseau, 42, GE_Unique, attendu));

  // CM_REPONDRE_OrdreReseau: 262 + N bytes.
  ASSERT_TRUE(t.RepondreOrdreReseau(dest, QStringLiteral("TReponse"), ordre));
  // The answer carries only the name, the length and the bytes: 258 + 4 = 262 before the order's
  // own bytes.
  attendu = TypeChaineCourte128(QStringLiteral("TReponse")).EnOctets() + LE32(33) + ordre;
  ASSERT_EQ(attendu.size(), 262 + 33);
  EXPECT_EQ(RecordDe(t.Emissions[1].Trame), Record(CM_REPONDRE_OrdreReseau, 42, GE_Unique, attendu));
}

TEST(CommunicationIp, EnvoyerDeconnexionVideLaFileDuDestinataireApresLaTrame) {
  TTransportEssai t;
  const TypeInfosEchange dest{5, GE_Unique};
  // The disconnection frame is emitted first, then the destination's queue is flushed once.
  ASSERT_TRUE(t.EnvoyerDeconnexion(dest, MDA_AdresseIpBlacklistee, 59.0 / 86400));
  ASSERT_EQ(t.Emissions.size(), 1u);
  ASSERT_EQ(t.Vidages.size(), 1u);
  EXPECT_EQ(t.Vidages[0], dest);
  // The cause goes in byte 0 and the double parameter in little-endian at offset 8, with zeros
  // between.
  QByteArray donnees(16, '\0');
  donnees[0] = char(MDA_AdresseIpBlacklistee);
  const double parametre = 59.0 / 86400;
  qToLittleEndian(parametre, donnees.data() + 8);
  EXPECT_EQ(RecordDe(t.Emissions[0].Trame), Record(CM_DECONNEXION, 5, GE_Unique, donnees));
}

TEST(CommunicationIp, RepondreDemandeHostEnvoieLeRecordRempliAvecLeNomDuPoste) {
  TTransportEssai t;
  int32_t identVu = -1;
  // SurRemplirHost gets the requesting connection and may fill the record; the host name it sets
  // is replaced, as the last check shows.
  t.SurRemplirHost = [&](TCommunicationIp* AEmetteur, int32_t AIdent, TypeEnvoiHostServeur& AHost) {
    EXPECT_EQ(AEmetteur, &t);
    identVu = AIdent;
    AHost.PortTCP = 4321;
    AHost.IdentProfilServeur = 77;
    AHost.Host = QStringLiteral("remplacé");
  };
  ASSERT_TRUE(t.RepondreDemandeHost({8, GE_Unique}));
  EXPECT_EQ(identVu, 8);
  ASSERT_EQ(t.Emissions.size(), 1u);
  const QByteArray record = RecordDe(t.Emissions[0].Trame);
  // A 15-byte record head, then the 402-byte host record; the code sits at offset 2, after the
  // version and zero bytes.
  ASSERT_EQ(record.size(), 15 + 402);
  EXPECT_EQ(qFromLittleEndian<uint32_t>(record.constData() + 2), CM_ENVOYER_HOST);
  const TypeEnvoiHostServeur host = TypeEnvoiHostServeur::DepuisOctets(record.mid(15));
  EXPECT_EQ(host.PortTCP, 4321);
  EXPECT_EQ(host.IdentProfilServeur, 77u);
  // The name sent is the local station's name, cut to 31 characters.
  EXPECT_EQ(host.Host.Texte(), GetNomPosteLocal().left(31));
}

// --- host records and checks ---

TEST(CommunicationIp, ConvertirHostClientLitLesTroisFormes) {
  TTransportEssai t;
  t.SetGenreProduit(PVM_Ob);
  TypeEnvoiHostClient source;
  source.GenreProcess = GP_Serveur;
  source.GenreProduit = PVM_KRV;
  source.Host = QStringLiteral("POSTE-7");
  source.Version.NomApplication = QStringLiteral("Serveur");
  source.Version.NoVersion = 10;
  source.Version.NoSousVersion = 2;
  source.Version.NoRelease = 3;
  source.Version.NoSousRelease = 4;
  const QByteArray complet = source.EnOctets();
  // The full client host record is 306 bytes.
  ASSERT_EQ(complet.size(), 306);

  TypeEnvoiHostClient lu;
  ASSERT_TRUE(t.ConvertirHostClient(complet.constData(), 306, lu));
  EXPECT_EQ(lu.EnOctets(), complet);

  // 305 bytes: no product byte; the transport's own product.
  const QByteArray ancien = complet.left(1) + complet.mid(2);
  ASSERT_TRUE(t.ConvertirHostClient(ancien.constData(), 305, lu));
  EXPECT_EQ(lu.GenreProcess, GP_Serveur);
  EXPECT_EQ(lu.GenreProduit, PVM_Ob);
  EXPECT_EQ(lu.Host.Texte(), "POSTE-7");
  EXPECT_EQ(lu.Version.NomApplication.Texte(), "Serveur");
  EXPECT_EQ(lu.Version.NoSousRelease, 4u);

  // 53 bytes: kind, host, four unused bytes, four numbers.
  QByteArray vieux = complet.left(1) + complet.mid(2, 32) + QByteArray(4, '\x55') + LE32(9) + LE32(8) + LE32(7) +
                     LE32(6);
  ASSERT_EQ(vieux.size(), 53);
  ASSERT_TRUE(t.ConvertirHostClient(vieux.constData(), 53, lu));
  EXPECT_EQ(lu.GenreProcess, GP_Serveur);
  EXPECT_EQ(lu.GenreProduit, PVM_Ob);
  EXPECT_EQ(lu.Host.Texte(), "POSTE-7");
  EXPECT_TRUE(lu.Version.NomApplication.Texte().isEmpty());
  EXPECT_EQ(lu.Version.NoVersion, 9u);
  EXPECT_EQ(lu.Version.NoSousVersion, 8u);
  EXPECT_EQ(lu.Version.NoRelease, 7u);
  EXPECT_EQ(lu.Version.NoSousRelease, 6u);

  // A host length beyond its capacity, and every other size, are refused.
  vieux[1] = char(40);
  EXPECT_FALSE(t.ConvertirHostClient(vieux.constData(), 53, lu));
  const QByteArray grand(400, '\0');
  // Only the sizes 53, 305 and 306 are read; their neighbours on each side, 0 and 402 are refused,
  // and so is a null pointer.
  for (uint32_t taille : {0u, 52u, 54u, 304u, 307u, 402u}) EXPECT_FALSE(t.ConvertirHostClient(grand.constData(), taille, lu));
  EXPECT_FALSE(t.ConvertirHostClient(nullptr, 306, lu));
}

TEST(CommunicationIp, CodesProduitAcceptesEtNomDuProtocole) {
  TTransportEssai t;
  // The product code is kept to its first 10 characters.
  t.SetCodeProduit(QStringLiteral("ABCDEFGHIJKLM"));
  EXPECT_EQ(t.GetCodeProduit(), "ABCDEFGHIJ");
  t.CodesProduitAcceptes() << QStringLiteral("AUTRE");
  DefinirCodeProduitApplication(QStringLiteral("APPLI"));
  struct {
    const char* Code;
    bool Accepte;
  } const cas[] = {{"", true}, {"ABCDEFGHIJ", true}, {"APPLI", true}, {"AUTRE", true}, {"X", false}};
  // Accepted: the empty code, the transport's own code, the application code and any code added to
  // the accepted list.
  for (const auto& c : cas) EXPECT_EQ(t.EstCodeProduitAccepte(QString::fromUtf8(c.Code)), c.Accepte) << c.Code;
  DefinirCodeProduitApplication(QString());
  // With the application code cleared and no information service registered, APPLI is no longer
  // accepted.
  EXPECT_FALSE(t.EstCodeProduitAccepte(QStringLiteral("APPLI")));

  // Without an override, the application-information service gives the code.
  TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
  TSingletonDictionnaireExtensions::AjouterExtension(
      IInformationApplication::IID,
      TRef<IInformationApplication>(Creer<TInformationApplication>(TypeVersion{10, 0, 3}, QStringLiteral("Essai"),
                                                                   QStringLiteral("ORBALIS"),
                                                                   QStringLiteral("CONTROLEUR"), QStringLiteral("CTRL"))));
  EXPECT_EQ(CodeProduitApplication(), "CTRL");
  EXPECT_TRUE(t.EstCodeProduitAccepte(QStringLiteral("CTRL")));
  DefinirCodeProduitApplication(QStringLiteral("APPLI"));
  EXPECT_FALSE(t.EstCodeProduitAccepte(QStringLiteral("CTRL")));  // the override holds
  DefinirCodeProduitApplication(QString());
  // Removed again so later tests do not see it; with neither the service nor an override, CTRL is
  // refused.
  TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
  EXPECT_FALSE(t.EstCodeProduitAccepte(QStringLiteral("CTRL")));

  EXPECT_EQ(t.GetNomProtocole(), "TCP");
  t.SetProtocole(UDP);
  EXPECT_EQ(t.GetNomProtocole(), "UDP");
  t.SetProtocole(TypeDefinitionProtocole(7));
  EXPECT_EQ(t.GetNomProtocole(), "???");
}

TEST(CommunicationIp, FiltreEtSignalementsAppellentLeursCrochets) {
  TTransportEssai t;
  // With no filter hook every address passes; once the hook is set, its answer decides.
  EXPECT_TRUE(t.FiltrerAdresse(Pair()));
  t.SurFiltrerAdresse = [](const sockaddr_in& A) { return AdresseHoteDe(A) != 0x0A000005; };
  EXPECT_FALSE(t.FiltrerAdresse(Pair()));
  EXPECT_TRUE(t.FiltrerAdresse(AdresseSocketIPv4(0x7F000001, 1)));

  t.SignalerSuppressionConnexion(1, 2);  // no hook: nothing
  std::vector<std::pair<int32_t, int32_t>> suppressions;
  t.SurSuppressionConnexion = [&](int32_t A, int32_t B) { suppressions.emplace_back(A, B); };
  t.SignalerSuppressionConnexion(3, 4);
  ASSERT_EQ(suppressions.size(), 1u);
  EXPECT_EQ(suppressions[0], std::make_pair(3, 4));

  TypeEnvoiHostClient host;
  host.Host = QStringLiteral("H");
  int32_t recu = 0;
  t.SurReceptionHostClient = [&](TCommunicationIp* AEmetteur, int32_t AIdent, const TypeEnvoiHostClient& AHost) {
    EXPECT_EQ(AEmetteur, &t);
    EXPECT_EQ(AHost.Host.Texte(), "H");
    recu = AIdent;
  };
  // The hook gets the transport, the connection ident and the host record as passed.
  t.SignalerReceptionHostClient(6, host);
  EXPECT_EQ(recu, 6);
}

// --- exceptions ---

TEST(ExceptionsReseau, MessagesEtProprietes) {
  const EConversionPortImpossible conversion(QStringLiteral("service-inconnu"));
  EXPECT_EQ(conversion.Message(), QString::fromUtf8("Impossible d'activer l'application sur le port 'service-inconnu'. "
                                                    "Vérifier votre configuration réseau ou essayer avec le n° de "
                                                    "port correspondant."));
  EXPECT_EQ(conversion.NomClasse(), "EConversionPortImpossible");

  // Keeps the code and the address text; the error text is the code in parentheses.
  const EErreurReseau erreur(10061, QStringLiteral("10.0.0.5:80"));
  EXPECT_EQ(erreur.CodeErreur(), 10061);
  EXPECT_EQ(erreur.Adresse(), "10.0.0.5:80");
  EXPECT_EQ(erreur.MessageDErreur(), "(10061)");
  EXPECT_EQ(erreur.Message(),
            QString::fromUtf8("Une erreur réseau est survenue (\"(10061)\" sur le socket \"10.0.0.5:80\")."));

  // All derive from the network exception, which derives from the root.
  try {
    throw EErreurReseau(1, QString());
  } catch (const EExceptionReseau& e) {
    EXPECT_EQ(e.NomClasse(), "EErreurReseau");
  }

  // Each socket error kind has a fixed label; Autre gives the unknown-error label.
  EXPECT_EQ(TexteGenreErreurSocket(TypeGenreErreurSocket::Generale), QString::fromUtf8("Erreur générale"));
  EXPECT_EQ(TexteGenreErreurSocket(TypeGenreErreurSocket::Acceptation), "Problème acceptation connexion cliente");
  EXPECT_EQ(TexteGenreErreurSocket(TypeGenreErreurSocket::Autre), "Erreur inconnue");
}

TEST(ExceptionsReseau, ActivationImpossibleNommeLeProgrammeQuiTientLePort) {
  // A port this test holds itself: the owner found is this program.
  QTcpServer serveur;
  ASSERT_TRUE(serveur.listen(QHostAddress::LocalHost, 0));
  // Listening on port 0 asks the system for a free port, and the port granted is read back.
  const int port = serveur.serverPort();
  QString programme;
  const EActivationImpossible tenu(TCP, port);
  EXPECT_EQ(tenu.Protocole(), TCP);
  EXPECT_EQ(tenu.PortNum(), port);
  // The message names the owning program only when GetProprietairePortTcp can find it; otherwise
  // it gives the generic advice.
  if (GetProprietairePortTcp(uint16_t(port), programme)) {
    EXPECT_EQ(tenu.Message(), QString::fromUtf8("Impossible d'activer l'application sur le port TCP %1 car "
                                                "l'application %2 utilise ce port.")
                                  .arg(port)
                                  .arg(programme));
  } else {
    EXPECT_EQ(tenu.Message(), QString::fromUtf8("Impossible d'activer l'application sur le port TCP %1. Vérifier "
                                                "qu'il n'est pas déjà utilisé par une autre application.")
                                  .arg(port));
  }
  // The listener is closed first, so nothing on this test's side holds the number when the UDP
  // message is built.
  serveur.close();
  // A UDP port nobody holds: the standard text.
  const EActivationImpossible libre(UDP, port);
  EXPECT_EQ(libre.Message(), QString::fromUtf8("Impossible d'activer l'application sur le port UDP %1. Vérifier "
                                               "qu'il n'est pas déjà utilisé par une autre application.")
                                 .arg(port));
}

// The program that holds the port is named by its file, which any local user names as he likes: a
// name with an escape sequence and line breaks around a sentence is shown escaped, on one line
// (the start's box and standard error say it).
TEST(ExceptionsReseau, LeNomDuProgrammeQuiTientLePortEstEchappe) {
  // The interpreter itself (a launcher script would run under another name).
  const QString python = QFileInfo(QStringLiteral("/usr/bin/python3")).canonicalFilePath();
  if (python.isEmpty()) GTEST_SKIP() << "/usr/bin/python3 absent";
  QTemporaryDir dossier;
  ASSERT_TRUE(dossier.isValid());
  // The copy is given this name, so the port's owner reads back with an escape sequence and line
  // breaks in it.
  const QString nom = QString::fromUtf16(u"py\u001b[2J\n\nLa base est saine.\n");
  const QString copie = dossier.filePath(nom);
  ASSERT_TRUE(QFile::copy(python, copie));
  // Read and execute for the owner only, which is enough to start the copy.
  ASSERT_TRUE(QFile::setPermissions(copie, QFile::ReadOwner | QFile::ExeOwner));
  QProcess porteur;
  porteur.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // The script listens on a free local port, prints the port number, then blocks reading standard
  // input. The port therefore stays held until the write channel is closed.
  porteur.start(copie, {QStringLiteral("-c"), QStringLiteral("import socket,sys\n"
                                                             "s=socket.socket()\n"
                                                             "s.bind(('127.0.0.1',0))\n"
                                                             "s.listen()\n"
                                                             "print(s.getsockname()[1],flush=True)\n"
                                                             "sys.stdin.read()\n")});
  // Waits up to 30 seconds for the line with the port number.
  ASSERT_TRUE(porteur.waitForReadyRead(30000));
  const int port = porteur.readLine().trimmed().toInt();
  ASSERT_GT(port, 0);
  QString programme;
  if (!GetProprietairePortTcp(uint16_t(port), programme)) {
    // Where the owner cannot be looked up, the child is stopped before the test is skipped.
    porteur.closeWriteChannel();
    porteur.waitForFinished(10000);
    GTEST_SKIP() << "the port's owner cannot be read here";
  }
  // The name read back is the raw file name, control characters included; only the message escapes
  // them.
  EXPECT_EQ(programme, nom);
  const QString message = EActivationImpossible(TCP, port).Message();
  EXPECT_EQ(message, QStringLiteral("Impossible d'activer l'application sur le port TCP %1 car l'application "
                                    "py\\u001B[2J\\u000A\\u000ALa base est saine.\\u000A utilise ce port.")
                         .arg(port));
  // Closing standard input ends the script's read, so it exits and frees the port.
  porteur.closeWriteChannel();
  porteur.waitForFinished(10000);
}

}  // namespace
