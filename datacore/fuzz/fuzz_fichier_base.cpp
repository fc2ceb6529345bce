// libFuzzer target: the base-file formatter reading a file from outside. The bytes are a whole
// base file; it is read as a base reads it (header, data sections into two known data objects,
// commands resolved through the serialisation context), then its skeleton is built and copied.
// Any error must be one of the system's exceptions: a crash, a leak, a loop or an unbounded
// allocation is a finding.

#include "commandes.h"
#include "donnee_reseau.h"
#include "module_donnees.h"
#include "module_fondation.h"
#include "net_database_formatter.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// A data object with one text and one integer. Deserialiser reads them in the order Serialiser
// writes them, text then integer, so a data section from the input fills these two fields through
// the formatter's string and integer readers.
class TDonneeFuzz : public TCustomNetDonnee {
  ORB_CLASSE(TDonneeFuzz)
 public:
  explicit TDonneeFuzz(bool ALibererAZero = false) : TCustomNetDonnee(ALibererAZero) {}
  void Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation) override {
    AFormatter->WriteString(Valeur);
    AFormatter->WriteInteger(Nombre);
  }
  void Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation) override {
    AFormatter->ReadString(Valeur);
    AFormatter->ReadInteger(Nombre);
  }
  QString Valeur;
  int32_t Nombre = 0;
};
ORB_DEFINIR_CLASSE(TDonneeFuzz, TCustomNetDonnee, &ConstruireObjet<TDonneeFuzz>)

class TModificationFuzz : public TCommandeModification {
  ORB_CLASSE(TModificationFuzz)
 public:
  using TCommandeModification::TCommandeModification;
  // Meta information under a fixed GUID with the alias name "MZ". GetMetaInfoAlias answers this
  // same entry for every instance, so commands named in the input can be resolved to this class.
  static TRef<IMetaInfo> MetaInfoAlias() {
    return TSingletonMetaInfo::GetMetaInfo(TGUID::Depuis("{3C4D5E6F-7081-4920-A3B4-C5D6E7F80912}"), QStringLiteral("MZ"));
  }
  TRef<IMetaInfo> GetMetaInfoAlias() const override { return MetaInfoAlias(); }
};
ORB_DEFINIR_COMMANDE_MODIFICATION(TModificationFuzz, TCommandeModification)

class TClasseFuzz : public TClasseNetDatabaseFormatterDe<> {
 public:
  // The signature and kind of file of this formatter class. Both the reading formatter and the
  // copying one are created with ClasseFuzz.
  uint16_t Signature() const override { return 341; }
  uint8_t GenreFichier() const override { return 5; }
};
// One constant instance, as formatter classes are. Its address is the class reference handed to
// both formatters.
const TClasseFuzz ClasseFuzz;

// The base the input is read into. It answers the formatter's questions about the base file with
// fixed values, holds the known data objects, and serves as serialisation context by finding
// objects by name.
class TBaseFuzz : public TObjetInterfacable,
                  public IFichierNetBaseFormatter,
                  public INetBaseFormatter,
                  public IContexteSerialisation {
  ORB_INTERFACES(TObjetInterfacable, IFichierNetBaseFormatter, INetBaseFormatter, IContexteSerialisation)
 public:
  // The base is freed explicitly with Liberer at the end of each input.
  TBaseFuzz() : TObjetInterfacable(false) {
    // Only these two names are known. A section naming any other object gets nullptr from
    // GetNetDonneeParNom.
    for (const char* nom : {"Utilisateurs", "Groupes"}) {
      auto* d = Creer<TDonneeFuzz>();
      d->SetNom(QString::fromUtf8(nom));
      FDonnees.push_back(d);
    }
  }
  QString GetNomFichier() override { return QStringLiteral("fuzz.profils"); }
  INetBaseFormatter* GetNetBaseFormatter() override { return this; }
  void LireParametres(IFormatter*, TRef<IErreur>&) override {}
  void EcrireParametres(IFormatter*, TRef<IErreur>&) override {}
  void GetVersionApplication(TypeVersion& AVersion) override { AVersion = TypeVersion({3, 0, 2, 0}); }
  void SetVersion(const TypeVersion&, bool) override {}
  int32_t NombreNetDonnees() override { return int32_t(FDonnees.size()); }
  QString GetNomEnteteBase() override { return QString(); }
  void SetIdentifiantBase(const QString&) override {}
  uint32_t GetOptions() override { return 0x800; }
  void ViderDonnees() override {}
  // A linear search on the exact name, answering nullptr when no data object has it.
  TCustomNetDonnee* GetNetDonneeParNom(const QString& ANom) override {
    for (TDonneeFuzz* d : FDonnees)
      if (d->GetNom() == ANom) return d;
    return nullptr;
  }
  // Objects resolve only among the data objects. SetObjet and the interface calls ignore or refuse
  // everything, so the input cannot register anything in the context.
  TObject* GetObjet(const QString& ANom) override { return GetNetDonneeParNom(ANom); }
  void SetObjet(const QString&, TObject*) override {}
  TRef<IInterface> GetInterface(const QString&) override { return nullptr; }
  void SetInterface(const QString&, IInterface*) override {}

 protected:
  // The base owns its data objects. Each one was made with Creer and ends here through Liberer.
  ~TBaseFuzz() override {
    for (TDonneeFuzz* d : FDonnees) d->Liberer();
  }

 private:
  std::vector<TDonneeFuzz*> FDonnees;
};

// Reads in a base's order: the header, then data objects for as long as the formatter announces
// one, then commands. The errors left in erreur are not checked, so only EstNetDonneeSuivante and
// EstCommandeSuivante end these loops.
void Lire(TNetDatabaseFormatter* AFormatter) {
  TRef<IErreur> erreur;
  AFormatter->LireEnteteFichier(erreur);
  while (AFormatter->EstNetDonneeSuivante()) {
    TCustomNetDonnee* donnee = nullptr;
    AFormatter->LireNetDonnee(donnee, erreur);
  }
  while (AFormatter->EstCommandeSuivante()) {
    TCommandeModification* commande = nullptr;
    AFormatter->LireCommande(commande, erreur);
    // Each command read is freed here through LibererInstance.
    if (commande) LibererInstance(commande);
  }
}

// Builds the skeleton of the file just read and copies its elements into a second formatter over
// an in-memory buffer, with the kinds given by AGenres. When the skeleton has more than one
// element, the second element's name is excluded, so the exclusion path runs as well.
void CopierSquelette(TNetDatabaseFormatter* AFormatter, uint8_t AGenres) {
  std::unique_ptr<TSqueletteNetFichier> squelette = AFormatter->ConstruireSquelette(nullptr);
  QBuffer cible;
  cible.open(QIODevice::ReadWrite);
  // The destination has no base file. It writes to cible, which outlives it because Liberer runs
  // before the function returns.
  TNetDatabaseFormatter* destination = Creer<TNetDatabaseFormatter>(&ClasseFuzz, TEncoding::UTF8, &cible, nullptr);
  try {
    QStringList exclus;
    if (squelette->NombreElements() > 1) exclus << squelette->Element(1)->FNom;
    AFormatter->CopierElementsSquelette(squelette.get(), destination, AGenres, exclus);
  } catch (const Exception&) {
  }
  destination->Liberer();
}

}  // namespace

// Runs once, before any input. The foundation registers before the data library, and the command
// class's meta information is declared before any command is read.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnregistrerModuleFondation();
  EnregistrerModuleDonnees();
  DeclarerMetaInfoClasse<TModificationFuzz>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AOctets, size_t ATaille) {
  QBuffer flux;
  // The bytes are copied into the buffer's QByteArray, so the stream does not depend on
  // libFuzzer's memory.
  flux.setData(reinterpret_cast<const char*>(AOctets), qsizetype(ATaille));
  flux.open(QIODevice::ReadOnly);
  TBaseFuzz* base = Creer<TBaseFuzz>();
  // The base is both the formatter's base file and, on the next line, its serialisation context.
  // Both are set before any reading.
  TNetDatabaseFormatter* formatter =
      Creer<TNetDatabaseFormatter>(&ClasseFuzz, TEncoding::UTF8, &flux, static_cast<IFichierNetBaseFormatter*>(base));
  formatter->SetContexte(base);
  try {
    Lire(formatter);
  } catch (const Exception&) {
    // Refusing the file is the expected outcome of most inputs.
  }
  try {
    // Rewinds so the skeleton is built from the start of the file, wherever the reading stopped.
    // The last byte supplies the kinds: an input ending in 0x03 passes 3, and an empty input
    // passes 0.
    flux.seek(0);
    CopierSquelette(formatter, ATaille > 0 ? AOctets[ATaille - 1] : 0);
  } catch (const Exception&) {
  }
  // The formatter is freed before the base it refers to.
  formatter->Liberer();
  base->Liberer();
  return 0;
}
