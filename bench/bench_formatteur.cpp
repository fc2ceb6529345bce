// The binary formatter writing and reading a user base's worth of records (100,000 users of eleven
// fields: integers, strings, dates and reals, Booleans, an array), each travelling as an object
// (its class name, then its fields). The floor to compare with is a hand-written writer and reader
// of the very same bytes: plain functions that append the fields little-endian to a reused
// std::vector<uint8_t>, and read them back with a bounds check on every field. Both run in the
// same program on the same data; the bytes of the two writers are checked equal before timing. A
// second reading floor does the formatter's allocations by hand (one counted object per record).

#include "formatteur_binaire.h"
#include "formatteur_types.h"
#include "objet_serialisable.h"

#include <QBuffer>
#include <QtEndian>
#include <QStringEncoder>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// The binary formatter's writing and reading of 100,000 user records is timed against hand-written
// code that produces the same bytes. Each record exists twice, both built once and lazily from
// Utilisateur(i): as plain data in one contiguous vector (Donnees), and as counted serialisable
// objects (Objets, with raw pointers in GObjetsBench). Every benchmark first calls MemesOctets,
// which writes all records by hand and compares them byte for byte with the formatter's bytes from
// OctetsDeReference. On any difference that benchmark is skipped. Readers then consume copies of
// those reference bytes, and Compter turns iterations into bytes and records processed.
struct TDonneesUtilisateur {
  uint32_t Ident = 0;
  QString Login;
  QString Nom;
  QString Courriel;
  int64_t Droits = 0;
  double Creation = 0;           // date-time
  double DerniereConnexion = 0;  // date-time
  double Quota = 0;
  bool Actif = false;
  bool Administrateur = false;
  std::vector<int32_t> Groupes;
};

// Describes the Groupes array to the formatter. The hand-written writer puts the same array as an
// int32 count followed by each int32, so MemesOctets fails if the formatter encodes it any other
// way.
const TypeInfoTableauDynamique TypeInfoGroupes = TypeInfoTableau<int32_t>("TArray<Integer>", &TypeInfoInteger);

// A user record as a serialisable object, its fields kept in F. Its write order must match
// EcrireMain and TLecteurMain::LireUtilisateur field for field, or MemesOctets skips every
// benchmark.
class TUtilisateurBench : public TObjetSerialisable {
  ORB_CLASSE(TUtilisateurBench)
 public:
  explicit TUtilisateurBench(bool ALibererAZero) : TObjetSerialisable(ALibererAZero) {}
  TDonneesUtilisateur F;

  // The base class writes its part first, then the fields follow in a fixed order that the
  // hand-written writer reproduces.
  void Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override {
    TObjetSerialisable::Serialiser(AFormatter, AFormat);
    AFormatter->WriteCardinal(F.Ident);
    AFormatter->WriteString(F.Login);
    AFormatter->WriteString(F.Nom);
    AFormatter->WriteString(F.Courriel);
    AFormatter->WriteInt64(F.Droits);
    AFormatter->WriteDateTime(F.Creation);
    AFormatter->WriteDateTime(F.DerniereConnexion);
    AFormatter->WriteDouble(F.Quota);
    AFormatter->WriteBoolean(F.Actif);
    AFormatter->WriteBoolean(F.Administrateur);
    AFormatter->Write(&F.Groupes, &TypeInfoGroupes);
  }
  // Reads in exactly the order Serialiser writes. Reordering one without the other shifts every
  // later field.
  void Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override {
    TObjetSerialisable::Deserialiser(AFormatter, AFormat);
    AFormatter->ReadCardinal(F.Ident);
    AFormatter->ReadString(F.Login);
    AFormatter->ReadString(F.Nom);
    AFormatter->ReadString(F.Courriel);
    AFormatter->ReadInt64(F.Droits);
    AFormatter->ReadDateTime(F.Creation);
    AFormatter->ReadDateTime(F.DerniereConnexion);
    AFormatter->ReadDouble(F.Quota);
    AFormatter->ReadBoolean(F.Actif);
    AFormatter->ReadBoolean(F.Administrateur);
    AFormatter->Read(&F.Groupes, &TypeInfoGroupes);
  }

 protected:
  // The protected destructor keeps outside code from deleting these objects with delete; they are
  // held here through TRef references.
  ~TUtilisateurBench() override = default;
};
ORB_DEFINIR_CLASSE(TUtilisateurBench, TObjetSerialisable, &ConstruireObjet<TUtilisateurBench>)

constexpr int NombreUtilisateurs = 100000;

// Deterministic record for index i. For i = 7: Ident 1007, Login "u7", Droits 6839, Creation
// 40979.5, DerniereConnexion 41007.25, Quota 10.5, Actif true (7 % 3 = 1), Administrateur false,
// Groupes {7, 14} (7 % 5 = 2 entries). Because the group count runs from 0 to 4, records differ in
// length.
TDonneesUtilisateur Utilisateur(int i) {
  TDonneesUtilisateur u;
  u.Ident = uint32_t(1000 + i);
  u.Login = QStringLiteral("u%1").arg(i);
  u.Nom = QStringLiteral("Utilisateur numéro %1").arg(i);
  u.Courriel = QStringLiteral("prenom.nom%1@exemple.fr").arg(i);
  u.Droits = int64_t(i) * 977;
  u.Creation = 40972.5 + i % 3000;
  u.DerniereConnexion = 41000.25 + i % 700;
  u.Quota = 1.5 * (i % 1000);
  u.Actif = i % 3 != 0;
  u.Administrateur = i % 50 == 0;
  for (int g = 0; g < i % 5; ++g) u.Groupes.push_back(g * 7 + i % 11);
  return u;
}

// The objects written, and the same objects as their class (for the floor that reads them).
std::vector<TUtilisateurBench*> GObjetsBench;

// Built once on first call, with the class's meta information declared before any object is
// created. The same pass fills GObjetsBench in the same order, so code that reads GObjetsBench
// must call this first.
const std::vector<TRef<IInterface>>& Objets() {
  static const std::vector<TRef<IInterface>> objets = [] {
    DeclarerMetaInfoClasse<TUtilisateurBench>();
    std::vector<TRef<IInterface>> r;
    r.reserve(NombreUtilisateurs);
    GObjetsBench.reserve(NombreUtilisateurs);
    for (int i = 0; i < NombreUtilisateurs; ++i) {
      auto* u = Creer<TUtilisateurBench>(true);
      u->F = Utilisateur(i);
      r.emplace_back(u->CommeInterface());
      GObjetsBench.push_back(u);
    }
    return r;
  }();
  return objets;
}

// The same records as Objets, built from the same Utilisateur(i), so the hand-written writer's
// input equals the formatter's field for field.
const std::vector<TDonneesUtilisateur>& Donnees() {
  static const std::vector<TDonneesUtilisateur> donnees = [] {
    std::vector<TDonneesUtilisateur> r;
    r.reserve(NombreUtilisateurs);
    for (int i = 0; i < NombreUtilisateurs; ++i) r.push_back(Utilisateur(i));
    return r;
  }();
  return donnees;
}

// --- The floor: a hand-written writer and reader of the same bytes ------------------------------

const QByteArray NomClasse = QByteArrayLiteral("TUTILISATEURBENCH");

// Appends sizeof(T) bytes in little-endian order. For example, uint32_t 1007 (0x3EF) becomes EF 03
// 00 00.
template <class T>
void Ajouter(std::vector<uint8_t>& ATampon, T AValeur) {
  uint8_t o[sizeof(T)];
  qToLittleEndian(AValeur, o);
  ATampon.insert(ATampon.end(), o, o + sizeof(T));
}

// Copies the double's bit pattern into an integer through memcpy, so it goes out as 8
// little-endian bytes with no conversion.
void AjouterReel(std::vector<uint8_t>& ATampon, double AValeur) {
  uint64_t bits;
  std::memcpy(&bits, &AValeur, 8);
  Ajouter(ATampon, bits);
}

// An int32 length prefix, then the raw bytes. Used for the class name that starts each record.
void AjouterOctets(std::vector<uint8_t>& ATampon, const char* AOctets, qsizetype ANombre) {
  Ajouter(ATampon, int32_t(ANombre));
  ATampon.insert(ATampon.end(), AOctets, AOctets + ANombre);
}

// The text in UTF-8 straight into the buffer, after its byte count.
void AjouterTexte(std::vector<uint8_t>& ATampon, const QString& ATexte) {
  // Reserves 4 bytes for the count plus the encoder's worst-case size, encodes in place, then
  // trims to the real length. This avoids a temporary UTF-8 copy.
  QStringEncoder utf8(QStringEncoder::Utf8);
  const std::size_t debut = ATampon.size();
  ATampon.resize(debut + 4 + std::size_t(utf8.requiredSpace(ATexte.size())));
  // The pointer is taken only after the resize, since growing the vector may move its storage.
  char* texte = reinterpret_cast<char*>(ATampon.data() + debut + 4);
  const char* fin = utf8.appendToBuffer(texte, ATexte);
  const auto n = int32_t(fin - texte);
  // The byte count is only known after encoding, so it is written back into the 4 reserved bytes.
  qToLittleEndian(n, ATampon.data() + debut);
  ATampon.resize(debut + 4 + std::size_t(n));
}

// One record in the formatter's layout: class name, then fields in Serialiser's order. Each
// Boolean takes one byte, and the groups are an int32 count followed by their values.
void EcrireMain(std::vector<uint8_t>& ATampon, const TDonneesUtilisateur& U) {
  AjouterOctets(ATampon, NomClasse.constData(), NomClasse.size());
  Ajouter(ATampon, U.Ident);
  AjouterTexte(ATampon, U.Login);
  AjouterTexte(ATampon, U.Nom);
  AjouterTexte(ATampon, U.Courriel);
  Ajouter(ATampon, U.Droits);
  AjouterReel(ATampon, U.Creation);
  AjouterReel(ATampon, U.DerniereConnexion);
  AjouterReel(ATampon, U.Quota);
  Ajouter(ATampon, uint8_t(U.Actif));
  Ajouter(ATampon, uint8_t(U.Administrateur));
  Ajouter(ATampon, int32_t(U.Groupes.size()));
  for (int32_t g : U.Groupes) Ajouter(ATampon, g);
}

// Reads with a bounds check on every field; false on bytes that are short or wrong.
class TLecteurMain {
 public:
  // Every read checks the bytes left before touching them, so corrupt input yields false instead
  // of reading past FFin.
  TLecteurMain(const uint8_t* ADebut, std::size_t ATaille) : FP(ADebut), FFin(ADebut + ATaille) {}
  bool Fini() const { return FP == FFin; }

  template <class T>
  bool Lire(T& AValeur) {
    // On a short read, FP stays where it was and false is returned.
    if (std::size_t(FFin - FP) < sizeof(T)) return false;
    AValeur = qFromLittleEndian<T>(FP);
    FP += sizeof(T);
    return true;
  }
  bool LireReel(double& AValeur) {
    uint64_t bits = 0;
    if (!Lire(bits)) return false;
    std::memcpy(&AValeur, &bits, 8);
    return true;
  }
  bool LireBooleen(bool& AValeur) {
    uint8_t o = 0;
    if (!Lire(o)) return false;
    AValeur = o != 0;
    return true;
  }
  bool LireTexte(QString& AValeur) {
    int32_t n = 0;
    if (!Lire(n)) return false;
    // A zero or negative count reads as an empty text and consumes nothing more.
    if (n <= 0) {
      AValeur.clear();
      return true;
    }
    // A text whose declared length exceeds the remaining bytes is refused.
    if (std::size_t(FFin - FP) < std::size_t(n)) return false;
    AValeur = QString::fromUtf8(reinterpret_cast<const char*>(FP), n);
    FP += n;
    return true;
  }
  // The count must equal the expected name's length, and the bytes must match it exactly. Any
  // other class name refuses the record.
  bool LireNom(const QByteArray& AAttendu) {
    int32_t n = 0;
    if (!Lire(n) || n != AAttendu.size() || std::size_t(FFin - FP) < std::size_t(n)) return false;
    if (std::memcmp(FP, AAttendu.constData(), std::size_t(n)) != 0) return false;
    FP += n;
    return true;
  }
  bool LireUtilisateur(TDonneesUtilisateur& U) {
    int32_t nombre = 0;
    if (!(LireNom(NomClasse) && Lire(U.Ident) && LireTexte(U.Login) && LireTexte(U.Nom) && LireTexte(U.Courriel) &&
          Lire(U.Droits) && LireReel(U.Creation) && LireReel(U.DerniereConnexion) && LireReel(U.Quota) &&
          LireBooleen(U.Actif) && LireBooleen(U.Administrateur) && Lire(nombre)))
      return false;
    // The group count is checked against the bytes left before resizing, so a corrupt count cannot
    // force a huge allocation. For example, 8 bytes left allow at most 2 groups.
    if (nombre < 0 || std::size_t(nombre) > std::size_t(FFin - FP) / 4) return false;
    U.Groupes.resize(std::size_t(nombre));
    for (int32_t& g : U.Groupes)
      if (!Lire(g)) return false;
    return true;
  }

 private:
  // FP is the next byte to read; FFin is one past the last.
  const uint8_t* FP;
  const uint8_t* FFin;
};

// --- The formatter ----------------------------------------------------------------------------

void EcrireFormateur(QBuffer& ATampon) {
  // Empties the device and rewinds it, so each pass writes from scratch into the same QBuffer.
  ATampon.buffer().resize(0);
  ATampon.seek(0);
  // A fresh formatter is created for each pass and released after the last object, before the
  // bytes are used.
  TBinaryFormatter* f = Creer<TBinaryFormatter>(TEncoding::UTF8, true, &ATampon, false);
  // Each object is written with its class, which is the class name the hand-written writer puts
  // before every record.
  for (const auto& objet : Objets()) f->EcrireInterface(objet.get(), TFSComplet::Classe());
  f->Liberer();
}

// Computed once on first call. Every comparison and every reader uses these bytes.
const QByteArray& OctetsDeReference() {
  static const QByteArray octets = [] {
    QByteArray r;
    QBuffer tampon(&r);
    tampon.open(QIODevice::ReadWrite);
    EcrireFormateur(tampon);
    tampon.close();
    return r;
  }();
  return octets;
}

// False (and the benchmark skipped) when the hand-written writer's bytes differ from the formatter's.
bool MemesOctets(benchmark::State& AEtat) {
  // Rewrites all 100,000 records by hand at the start of each benchmark, then compares size first
  // and content second.
  std::vector<uint8_t> main;
  for (const auto& u : Donnees()) EcrireMain(main, u);
  const QByteArray& ref = OctetsDeReference();
  if (main.size() != std::size_t(ref.size()) || std::memcmp(main.data(), ref.constData(), main.size()) != 0) {
    AEtat.SkipWithError("the hand-written writer and the formatter wrote different bytes");
    return false;
  }
  return true;
}

void Compter(benchmark::State& AEtat) {
  // Bytes per iteration are the reference size, the same for writers and readers, so their rates
  // can be compared directly.
  AEtat.SetBytesProcessed(AEtat.iterations() * OctetsDeReference().size());
  AEtat.SetItemsProcessed(AEtat.iterations() * NombreUtilisateurs);
}

void BM_EcritureFormateur(benchmark::State& AEtat) {
  if (!MemesOctets(AEtat)) return;
  QByteArray octets;
  QBuffer tampon(&octets);
  tampon.open(QIODevice::ReadWrite);
  for (auto _ : AEtat) {
    EcrireFormateur(tampon);
    benchmark::DoNotOptimize(octets.constData());
  }
  Compter(AEtat);
}
BENCHMARK(BM_EcritureFormateur)->Unit(benchmark::kMillisecond);

void BM_EcritureMain(benchmark::State& AEtat) {
  if (!MemesOctets(AEtat)) return;
  std::vector<uint8_t> tampon;
  for (auto _ : AEtat) {
    tampon.clear();
    for (const auto& u : Donnees()) EcrireMain(tampon, u);
    benchmark::DoNotOptimize(tampon.data());
  }
  Compter(AEtat);
}
BENCHMARK(BM_EcritureMain)->Unit(benchmark::kMillisecond);

// The same hand-written writer taking its fields from the very objects the formatter writes
// (scattered in memory as any objects are), rather than from one contiguous array.
void BM_EcritureMainObjets(benchmark::State& AEtat) {
  if (!MemesOctets(AEtat)) return;
  // Fills GObjetsBench before the loop; otherwise the loop would find it empty.
  Objets();
  std::vector<uint8_t> tampon;
  for (auto _ : AEtat) {
    tampon.clear();
    for (const TUtilisateurBench* u : GObjetsBench) EcrireMain(tampon, u->F);
    benchmark::DoNotOptimize(tampon.data());
  }
  Compter(AEtat);
}
BENCHMARK(BM_EcritureMainObjets)->Unit(benchmark::kMillisecond);

void BM_LectureFormateur(benchmark::State& AEtat) {
  if (!MemesOctets(AEtat)) return;
  // A non-const copy, because QBuffer needs a modifiable QByteArray.
  QByteArray octets = OctetsDeReference();
  std::vector<TRef<IInterface>> lus;
  lus.reserve(NombreUtilisateurs);
  for (auto _ : AEtat) {
    lus.clear();
    // A new QBuffer each iteration starts reading at position 0.
    QBuffer tampon(&octets);
    tampon.open(QIODevice::ReadOnly);
    TBinaryFormatter* f = Creer<TBinaryFormatter>(TEncoding::UTF8, true, &tampon, false);
    for (int i = 0; i < NombreUtilisateurs; ++i)
      lus.push_back(f->LireInterface(TFSComplet::Classe(), &TUtilisateurBench::DescripteurClasse));
    f->Liberer();
    // After exactly NombreUtilisateurs objects, nothing may remain; leftover bytes mean the two
    // sides disagree on record size.
    if (tampon.bytesAvailable() != 0) AEtat.SkipWithError("bytes left unread");
    benchmark::DoNotOptimize(lus.data());
  }
  Compter(AEtat);
}
BENCHMARK(BM_LectureFormateur)->Unit(benchmark::kMillisecond);

void BM_LectureMain(benchmark::State& AEtat) {
  if (!MemesOctets(AEtat)) return;
  const QByteArray octets = OctetsDeReference();
  std::vector<TDonneesUtilisateur> lus;
  lus.reserve(NombreUtilisateurs);
  for (auto _ : AEtat) {
    lus.clear();
    // A new reader each iteration starts at the first byte.
    TLecteurMain l(reinterpret_cast<const uint8_t*>(octets.constData()), std::size_t(octets.size()));
    for (int i = 0; i < NombreUtilisateurs; ++i) {
      lus.emplace_back();
      // On refusal the loop stops, leaving a partly filled record at the back.
      if (!l.LireUtilisateur(lus.back())) {
        AEtat.SkipWithError("the hand-written reader refused the bytes");
        break;
      }
    }
    if (!l.Fini()) AEtat.SkipWithError("bytes left unread");
    benchmark::DoNotOptimize(lus.data());
  }
  Compter(AEtat);
}
BENCHMARK(BM_LectureMain)->Unit(benchmark::kMillisecond);

// The same hand-written reader doing the formatter's allocations: each record read into a new
// counted object, held by an interface reference as the formatter's reader answers it.
void BM_LectureMainObjets(benchmark::State& AEtat) {
  if (!MemesOctets(AEtat)) return;
  const QByteArray octets = OctetsDeReference();
  std::vector<TRef<IInterface>> lus;
  lus.reserve(NombreUtilisateurs);
  for (auto _ : AEtat) {
    lus.clear();
    TLecteurMain l(reinterpret_cast<const uint8_t*>(octets.constData()), std::size_t(octets.size()));
    for (int i = 0; i < NombreUtilisateurs; ++i) {
      // The object is created before the read, so its allocation is timed like the formatter's,
      // even if the read then fails.
      auto* u = Creer<TUtilisateurBench>(true);
      lus.emplace_back(u->CommeInterface());
      if (!l.LireUtilisateur(u->F)) {
        AEtat.SkipWithError("the hand-written reader refused the bytes");
        break;
      }
    }
    // A stray trailing byte also skips the benchmark, because Fini requires the reader to stop
    // exactly at the end.
    if (!l.Fini()) AEtat.SkipWithError("bytes left unread");
    benchmark::DoNotOptimize(lus.data());
  }
  Compter(AEtat);
}
BENCHMARK(BM_LectureMainObjets)->Unit(benchmark::kMillisecond);

}  // namespace
