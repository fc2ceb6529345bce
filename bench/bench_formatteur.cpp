// The binary formatter writing and reading a stream of typical records (strings, integers, a
// nested object), with the plain copy of the same bytes as the floor to compare with.

#include "formatteur_binaire.h"
#include "objet_serialisable.h"

#include <QBuffer>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

class TAdresseBench : public TObjetSerialisable {
  ORB_CLASSE(TAdresseBench)
 public:
  explicit TAdresseBench(bool ALibererAZero) : TObjetSerialisable(ALibererAZero) {}
  QString FVille;
  int32_t FCodePostal = 0;

  void Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override {
    TObjetSerialisable::Serialiser(AFormatter, AFormat);
    AFormatter->WriteString(FVille);
    AFormatter->WriteInteger(FCodePostal);
  }
  void Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override {
    TObjetSerialisable::Deserialiser(AFormatter, AFormat);
    AFormatter->ReadString(FVille);
    AFormatter->ReadInteger(FCodePostal);
  }

 protected:
  ~TAdresseBench() override = default;
};
ORB_DEFINIR_CLASSE(TAdresseBench, TObjetSerialisable, &ConstruireObjet<TAdresseBench>)

class TFicheBench : public TObjetSerialisable {
  ORB_CLASSE(TFicheBench)
 public:
  explicit TFicheBench(bool ALibererAZero) : TObjetSerialisable(ALibererAZero) {}
  QString FNom;
  QString FLogin;
  uint32_t FIdent = 0;
  int64_t FDroits = 0;
  double FCreation = 0;
  bool FActif = false;
  TRef<IInterface> FAdresse;

  void Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override {
    TObjetSerialisable::Serialiser(AFormatter, AFormat);
    AFormatter->WriteCardinal(FIdent);
    AFormatter->WriteString(FNom);
    AFormatter->WriteString(FLogin);
    AFormatter->WriteInt64(FDroits);
    AFormatter->WriteDateTime(FCreation);
    AFormatter->WriteBoolean(FActif);
    AFormatter->EcrireInterface(FAdresse.get(), AFormat);
  }
  void Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override {
    TObjetSerialisable::Deserialiser(AFormatter, AFormat);
    AFormatter->ReadCardinal(FIdent);
    AFormatter->ReadString(FNom);
    AFormatter->ReadString(FLogin);
    AFormatter->ReadInt64(FDroits);
    AFormatter->ReadDateTime(FCreation);
    AFormatter->ReadBoolean(FActif);
    FAdresse = AFormatter->LireInterface(AFormat, &TAdresseBench::DescripteurClasse);
  }

 protected:
  ~TFicheBench() override = default;
};
ORB_DEFINIR_CLASSE(TFicheBench, TObjetSerialisable, &ConstruireObjet<TFicheBench>)

constexpr int NombreFiches = 1000;

std::vector<TRef<IInterface>> Fiches() {
  DeclarerMetaInfoClasse<TAdresseBench>();
  DeclarerMetaInfoClasse<TFicheBench>();
  std::vector<TRef<IInterface>> fiches;
  for (int i = 0; i < NombreFiches; ++i) {
    auto* adresse = Creer<TAdresseBench>(true);
    adresse->FVille = QStringLiteral("Saint-Étienne");
    adresse->FCodePostal = 42000 + i % 100;
    auto* fiche = Creer<TFicheBench>(true);
    fiche->FIdent = uint32_t(i);
    fiche->FNom = QStringLiteral("Utilisateur numéro %1").arg(i);
    fiche->FLogin = QStringLiteral("u%1").arg(i);
    fiche->FDroits = int64_t(i) * 977;
    fiche->FCreation = 40972.5 + i;
    fiche->FActif = i % 2 == 0;
    fiche->FAdresse = adresse->CommeInterface();
    fiches.emplace_back(fiche->CommeInterface());
  }
  return fiches;
}

QByteArray Ecrire(const std::vector<TRef<IInterface>>& AFiches) {
  QBuffer tampon;
  tampon.open(QIODevice::ReadWrite);
  TBinaryFormatter* f = Creer<TBinaryFormatter>(TEncoding::UTF8, true, &tampon, false);
  for (const auto& fiche : AFiches) f->EcrireInterface(fiche.get(), TFSComplet::Classe());
  f->Liberer();
  return tampon.data();
}

void BM_EcritureBinaire(benchmark::State& AEtat) {
  const auto fiches = Fiches();
  int64_t octets = 0;
  for (auto _ : AEtat) {
    QByteArray flux = Ecrire(fiches);
    octets += flux.size();
    benchmark::DoNotOptimize(flux.data());
  }
  AEtat.SetBytesProcessed(octets);
  AEtat.SetItemsProcessed(AEtat.iterations() * NombreFiches);
}
BENCHMARK(BM_EcritureBinaire);

void BM_LectureBinaire(benchmark::State& AEtat) {
  const QByteArray flux = Ecrire(Fiches());
  for (auto _ : AEtat) {
    QBuffer tampon;
    tampon.setData(flux);
    tampon.open(QIODevice::ReadOnly);
    TBinaryFormatter* f = Creer<TBinaryFormatter>(TEncoding::UTF8, true, &tampon, false);
    for (int i = 0; i < NombreFiches; ++i) {
      TRef<IInterface> fiche = f->LireInterface(TFSComplet::Classe(), &TFicheBench::DescripteurClasse);
      benchmark::DoNotOptimize(fiche.get());
    }
    f->Liberer();
  }
  AEtat.SetBytesProcessed(AEtat.iterations() * flux.size());
  AEtat.SetItemsProcessed(AEtat.iterations() * NombreFiches);
}
BENCHMARK(BM_LectureBinaire);

// The floor: a plain copy of the same bytes.
void BM_CopieMemoire(benchmark::State& AEtat) {
  const QByteArray flux = Ecrire(Fiches());
  std::vector<char> cible(std::size_t(flux.size()));
  for (auto _ : AEtat) {
    std::memcpy(cible.data(), flux.constData(), cible.size());
    benchmark::DoNotOptimize(cible.data());
    benchmark::ClobberMemory();
  }
  AEtat.SetBytesProcessed(AEtat.iterations() * flux.size());
}
BENCHMARK(BM_CopieMemoire);

}  // namespace
