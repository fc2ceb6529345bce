// Invocable services through generic proxies: the method table computed from one declaration
// (frame sizes, positions, modes) against hand-computed values and the Python generator, a call
// made on the calling side, carried as bytes to the serving side and dispatched on a fake service,
// its results decoded; method numbers out of range and truncated parameters refused; the proxy as
// an object, read back and called.

#include "aide_formatteur.h"
#include "service_invocable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Runs the action and returns the message of the Exception it throws, or the fixed text "<aucune
// exception>" when nothing is thrown, so every test compares a single string whether or not the
// call failed. Exceptions of other types are not caught and reach the test framework.
QString MessageDeServiceInvocable(const std::function<void()>& AAction) {
  try {
    AAction();
  } catch (const Exception& e) {
    return e.Message();
  }
  return QStringLiteral("<aucune exception>");
}

struct TPointEssai {
  int32_t X = 0;
  int32_t Y = 0;
  QString Nom;
};
// Each field entry gives its offset in the declared layout (0, 4, 8) and, apart from that, its
// offset in the C++ struct through offsetof, so conversion can go between the two layouts field by
// field.
const TypeChampInfo ChampsPointEssai[] = {
    {"X", 0, int32_t(offsetof(TPointEssai, X)), &TypeInfoInteger},
    {"Y", 4, int32_t(offsetof(TPointEssai, Y)), &TypeInfoInteger},
    {"Nom", 8, int32_t(offsetof(TPointEssai, Nom)), &TypeInfoUnicodeString},
};
// Taille is the size of the declared layout, while TailleMemoire is the C++ size. With two int32_t
// fields plus a QString, the C++ size is always more than 12, so the two values differ and both
// must be given.
const TypeInfoType TypeInfoPointEssai{.Genre = TTypeKind::tkRecord, .Nom = "TPointEssai", .Taille = 12,
                                      .TailleMemoire = int32_t(sizeof(TPointEssai)), .Champs = ChampsPointEssai,
                                      .NombreChamps = 3};

// A test interface with its own IID, carried as a parameter in Copier. Its destructor is
// protected, so objects are freed through their references and never deleted through the
// interface.
class IValeurEssai : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{7B3E9C10-44A2-4D6E-8F01-2A3B4C5D6E7F}");
  virtual QString Texte() = 0;

 protected:
  ~IValeurEssai() = default;
};
// Interface type info: a declared size of 4 against a C++ size of one pointer. The Guid lets an
// interface parameter be matched to IValeurEssai.
const TypeInfoType TypeInfoIValeurEssai{.Genre = TTypeKind::tkInterface, .Nom = "IValeurEssai", .Taille = 4,
                                        .TailleMemoire = int32_t(sizeof(void*)), .Guid = IValeurEssai::IID};

// A serialisable object that implements IValeurEssai, so Copier can carry a value as an object in
// its parameters and results. SetUp declares its meta info before any call that carries one.
class TValeurEssai : public TObjetSerialisable, public IValeurEssai {
  ORB_INTERFACES(TObjetSerialisable, IValeurEssai)
  ORB_CLASSE(TValeurEssai)
 public:
  explicit TValeurEssai(bool ALibererAZero = true) : TObjetSerialisable(ALibererAZero) {}
  QString FTexte;
  QString Texte() override { return FTexte; }
  // Writes the base part first and then FTexte. Deserialiser must read in this same order, or the
  // text would be read from the base's bytes.
  void Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override {
    TObjetSerialisable::Serialiser(AFormatter, AFormat);
    AFormatter->WriteString(FTexte);
  }
  void Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override {
    TObjetSerialisable::Deserialiser(AFormatter, AFormat);
    AFormatter->ReadString(FTexte);
  }
};
ORB_DEFINIR_CLASSE(TValeurEssai, TObjetSerialisable, &ConstruireObjet<TValeurEssai>)

TRef<IValeurEssai> NouvelleValeur(const QString& ATexte) {
  // Builds a TValeurEssai holding ATexte and hands it over to a reference, which is the form
  // Copier takes and returns.
  TValeurEssai* v = Creer<TValeurEssai>();
  v->FTexte = ATexte;
  return TRef<IValeurEssai>(v);
}

// One method for each way a parameter can travel: plain values with a result, a const string in
// with a string out, a record with an in-out counter and an out double, an interface in and out,
// and a result with no parameters.
class IServiceEssai : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{5A1C0E3B-7D2F-4B8A-9C61-0F2E3D4C5B6A}");
  virtual int32_t Additionner(int32_t A, int32_t B) = 0;
  virtual void Saluer(const QString& ANom, QString& AReponse) = 0;
  virtual void Deplacer(const TPointEssai& APoint, int32_t& ACompteur, double& ALongueur) = 0;
  virtual void Copier(const TRef<IValeurEssai>& AValeur, TRef<IValeurEssai>& ACopie) = 0;
  virtual int32_t Compter() = 0;

 protected:
  ~IServiceEssai() = default;
};

// The calling side: one line per method.
class TClientServiceEssai : public TConcentrateurType<IServiceEssai> {
 public:
  using TConcentrateurType::TConcentrateurType;
  // Each override forwards its arguments unchanged to Appeler. The member pointer picks that
  // method's entry in the declaration, so the client has no marshalling code of its own.
  int32_t Additionner(int32_t A, int32_t B) override { return Appeler<&IServiceEssai::Additionner>(A, B); }
  void Saluer(const QString& ANom, QString& AReponse) override { Appeler<&IServiceEssai::Saluer>(ANom, AReponse); }
  void Deplacer(const TPointEssai& APoint, int32_t& ACompteur, double& ALongueur) override {
    Appeler<&IServiceEssai::Deplacer>(APoint, ACompteur, ALongueur);
  }
  void Copier(const TRef<IValeurEssai>& AValeur, TRef<IValeurEssai>& ACopie) override {
    Appeler<&IServiceEssai::Copier>(AValeur, ACopie);
  }
  int32_t Compter() override { return Appeler<&IServiceEssai::Compter>(); }
};

// Built once as a function-local static and shared by the client proxy and the serving proxy, so
// both sides use the same table. The order of the entries fixes the method numbers: after the
// three IInterface entries, Additionner is 3 and Compter is 7. Compter is declared Safecall, which
// the table test expects to show as an HResult result and an extra Result parameter.
const TDeclarationInterface& DeclarationServiceEssai() {
  using I = IServiceEssai;
  static const TDeclarationInterface d = DeclarerInterface<I, TClientServiceEssai>(
      "IServiceEssai",
      {Methode<&I::Additionner>("Additionner", {Valeur("A", TypeInfoInteger), Valeur("B", TypeInfoInteger)},
                                &TypeInfoInteger),
       Methode<&I::Saluer>("Saluer", {Const("ANom", TypeInfoUnicodeString), Out("AReponse", TypeInfoUnicodeString)}),
       Methode<&I::Deplacer>("Deplacer", {Const("APoint", TypeInfoPointEssai), Var("ACompteur", TypeInfoInteger),
                                          Out("ALongueur", TypeInfoDouble)}),
       Methode<&I::Copier>("Copier", {Const("AValeur", TypeInfoIValeurEssai), Out("ACopie", TypeInfoIValeurEssai)}),
       Methode<&I::Compter>("Compter", {}, &TypeInfoInteger, TConvention::Safecall)});
  return d;
}

// The serving side: a fake service that notes what it received.
class TServiceEssai : public TServiceInvocable, public IServiceEssai {
  ORB_INTERFACES(TServiceInvocable, IServiceEssai)
 public:
  explicit TServiceEssai(TListeProxiesServicesInvocables* AListe) : TServiceInvocable(AListe) {}
  // Each body is simple and leaves a trace, such as FNomRecu, the counter or the "!" suffix, so
  // the tests can tell that the call really ran here and with what it received.
  int32_t Additionner(int32_t A, int32_t B) override { return A + B; }
  void Saluer(const QString& ANom, QString& AReponse) override { AReponse = "Bonjour " + ANom; }
  void Deplacer(const TPointEssai& APoint, int32_t& ACompteur, double& ALongueur) override {
    FNomRecu = APoint.Nom;
    // The squares are summed as int32_t before the conversion to double. For the point (3, 4) this
    // gives sqrt(25) = 5.0, the length the round-trip test expects.
    ALongueur = std::sqrt(double(APoint.X * APoint.X + APoint.Y * APoint.Y));
    ++ACompteur;
  }
  void Copier(const TRef<IValeurEssai>& AValeur, TRef<IValeurEssai>& ACopie) override {
    // A null value gives a copy reading "nil"; otherwise "!" is appended, so "abc" comes back as
    // "abc!".
    ACopie = NouvelleValeur(AValeur ? AValeur->Texte() + "!" : QStringLiteral("nil"));
  }
  int32_t Compter() override { return 7; }
  QString FNomRecu;

 protected:
  // Registers one fresh proxy, built from the shared declaration, for IServiceEssai's IID in this
  // service's list. Calls then reach the service by that IID for every client type.
  void DeclarerProxies() override {
    RecenserProxy(IServiceEssai::IID, Creer<TProxyAutoServiceInvocable>(DeclarationServiceEssai()), TousTypesClients);
  }
};

// Carries the calls as bytes to a proxy list, noting the bytes both ways.
class TInvocateurEssaiServiceInvocable : public TObjetInterfacable, public IInvocateurService {
  ORB_INTERFACES(TObjetInterfacable, IInvocateurService)
 public:
  // Keeps the fixture's list as a plain pointer without a reference; the list is a fixture member
  // and outlives this object.
  explicit TInvocateurEssaiServiceInvocable(TListeProxiesServicesInvocables* AListe) : TObjetInterfacable(true), FListe(AListe) {}
  void InvoquerService(const TGUID& AService, int32_t AIndiceMethode, const QByteArray& AParametres,
                       QByteArray& AResultats) override {
    // Parameters are noted before the call and results after it. If dispatch throws, FResultats
    // keeps the previous call's bytes.
    FParametres = AParametres;
    FListe->InvoquerViaProxy(AService, AIndiceMethode, AResultats, nullptr, AParametres, {}, TousTypesClients);
    FResultats = AResultats;
  }
  TRef<IContexteSerialisation> GetContexteSerialisation() override { return nullptr; }
  TListeProxiesServicesInvocables* FListe;
  QByteArray FParametres, FResultats;
};

// SetUp wires both sides to one list: the service registers its proxy there, and the invocateur
// dispatches into it. The client proxy, built from the same declaration, sends its bytes through
// that invocateur. The members are destroyed in reverse order, so the references are released
// before FListeServeur goes.
class ServiceInvocable : public ::testing::Test {
 protected:
  void SetUp() override {
    DeclarerMetaInfoClasse<TValeurEssai>();
    FService = Creer<TServiceEssai>(&FListeServeur);
    FInvocateur = Creer<TInvocateurEssaiServiceInvocable>(&FListeServeur);
    FClient = Creer<TProxyAutoServiceInvocable>(DeclarationServiceEssai());
    FClient->SetInvocateur(FInvocateur.get());
  }
  TProxyGeneriqueServiceInvocable* ProxyServeur() {
    // dynamic_cast yields null if the registered proxy is not the generic kind; callers assert on
    // the result.
    return dynamic_cast<TProxyGeneriqueServiceInvocable*>(FListeServeur.GetProxy(IServiceEssai::IID).get());
  }
  static QByteArray Vecteur(const char* ANom) { return VecteursDe("vecteurs_services.py").value(QString::fromLatin1(ANom)); }

  TListeProxiesServicesInvocables FListeServeur;
  TRef<TServiceEssai> FService;
  TRef<TInvocateurEssaiServiceInvocable> FInvocateur;
  TRef<TProxyAutoServiceInvocable> FClient;
};

struct TParametreAttendu {
  const char* Nom;
  int32_t Position;
  uint8_t Mode;
};
struct TMethodeAttendue {
  const char* Nom;
  uint16_t Taille;
  bool AvecResultat;
  std::vector<TParametreAttendu> Parametres;
};

// Compares every table entry with hand-computed values: name, frame size, result flag, and each
// parameter's name, position and mode, including the three inherited IInterface entries at indices
// 0 to 2.
TEST_F(ServiceInvocable, TableDesMethodesCalculeeCommeLaDispositionDOrigine) {
  const std::vector<TMethodeAttendue> attendues = {
      {"QueryInterface", 12, false, {}},
      {"_AddRef", 4, false, {}},
      {"_Release", 4, false, {}},
      {"Additionner", 12, true, {{"Result", 0, 2}, {"Self", 8, 3}, {"A", 12, 1}, {"B", 16, 1}}},
      {"Saluer", 12, false, {{"Self", 8, 3}, {"ANom", 12, 1}, {"AReponse", 16, 6}}},
      {"Deplacer", 16, false, {{"Self", 8, 3}, {"APoint", 12, 5}, {"ACompteur", 16, 7}, {"ALongueur", 20, 6}}},
      {"Copier", 12, false, {{"Self", 8, 3}, {"AValeur", 12, 1}, {"ACopie", 16, 6}}},
      {"Compter", 8, true, {{"HResult", 0, 2}, {"Self", 8, 3}, {"Result", 12, 6}}},
  };
  // An ASSERT here stops the loop from calling GetIemeMethode past the end when the count differs.
  ASSERT_EQ(FClient->NombreMethodes(), int32_t(attendues.size()));
  for (std::size_t i = 0; i < attendues.size(); ++i) {
    SCOPED_TRACE(attendues[i].Nom);
    TInfoMethodeServiceInvocable* m = FClient->GetIemeMethode(int32_t(i));
    EXPECT_EQ(m->Nom, QString::fromLatin1(attendues[i].Nom));
    EXPECT_EQ(m->TailleParametres, attendues[i].Taille);
    EXPECT_EQ(m->AvecResultat, attendues[i].AvecResultat);
    ASSERT_EQ(m->NombreParametres(), int32_t(attendues[i].Parametres.size()));
    for (std::size_t k = 0; k < attendues[i].Parametres.size(); ++k) {
      TInfoParametreServiceInvocable* p = m->GetIemeParametre(int32_t(k));
      EXPECT_EQ(p->Nom, QString::fromLatin1(attendues[i].Parametres[k].Nom));
      EXPECT_EQ(p->Position, attendues[i].Parametres[k].Position) << p->Nom.toStdString();
      EXPECT_EQ(p->Mode, attendues[i].Parametres[k].Mode) << p->Nom.toStdString();
    }
  }
  // Method lookup ignores case, so "deplacer" finds index 5, and an unknown name gives null. A
  // dotted path finds a record's field, and NomComplet keeps the declared casing: "apoint.NOM"
  // gives "APoint.Nom".
  EXPECT_EQ(FClient->GetInfoMethode("deplacer"), FClient->GetIemeMethode(5));
  EXPECT_EQ(FClient->GetInfoMethode("Inconnue"), nullptr);
  EXPECT_EQ(FClient->GetIemeMethode(5)->GetInfoParametre("apoint.NOM")->NomComplet, QStringLiteral("APoint.Nom"));

  // Index 3 is Additionner and 7 is Compter: a plain method and the Safecall one. Each serialised
  // entry must match the Python generator byte for byte.
  for (auto [indice, nom] : {std::pair{3, "methode_additionner"}, std::pair{7, "methode_compter"}}) {
    TFormateurEssai<TBinaryFormatter> f;
    FClient->GetIemeMethode(indice)->Serialiser(f.Formatter(), TFSComplet::Classe());
    EXPECT_EQ(f.Octets().toHex(), Vecteur(nom).toHex()) << nom;
  }
}

// Every call goes through the client proxy as the typed interface. After each one, the invocateur
// holds only that call's bytes, which are compared with the generator's vectors before the next
// call overwrites them.
TEST_F(ServiceInvocable, AppelAllerRetourEnOctetsEtSortiesDecodees) {
  TRef<IServiceEssai> client = As<IServiceEssai>(FClient.get());
  ASSERT_TRUE(client);

  EXPECT_EQ(client->Additionner(2, 40), 42);
  EXPECT_EQ(FInvocateur->FParametres.toHex(), Vecteur("additionner_parametres").toHex());
  EXPECT_EQ(FInvocateur->FResultats.toHex(), Vecteur("additionner_resultats").toHex());

  // Starts as "ancienne" so the test shows that the out value replaces the old text rather than
  // being appended to it.
  QString reponse = QStringLiteral("ancienne");
  client->Saluer(QStringLiteral("Zoé"), reponse);
  EXPECT_EQ(reponse, QStringLiteral("Bonjour Zoé"));
  EXPECT_EQ(FInvocateur->FParametres.toHex(), Vecteur("saluer_parametres").toHex());
  EXPECT_EQ(FInvocateur->FResultats.toHex(), Vecteur("saluer_resultats").toHex());

  // The counter is in-out: 5 goes in, the service increments it, and 6 comes back. longueur is out
  // only and comes back as 5.0.
  int32_t compteur = 5;
  double longueur = 0;
  client->Deplacer(TPointEssai{3, 4, QStringLiteral("P")}, compteur, longueur);
  EXPECT_EQ(compteur, 6);
  EXPECT_EQ(longueur, 5.0);
  EXPECT_EQ(FService->FNomRecu, QStringLiteral("P"));
  EXPECT_EQ(FInvocateur->FParametres.toHex(), Vecteur("deplacer_parametres").toHex());
  EXPECT_EQ(FInvocateur->FResultats.toHex(), Vecteur("deplacer_resultats").toHex());

  TRef<IValeurEssai> copie;
  client->Copier(NouvelleValeur(QStringLiteral("abc")), copie);
  ASSERT_TRUE(copie);
  EXPECT_EQ(copie->Texte(), QStringLiteral("abc!"));
  EXPECT_EQ(FInvocateur->FParametres.toHex(), Vecteur("copier_parametres").toHex());
  EXPECT_EQ(FInvocateur->FResultats.toHex(), Vecteur("copier_resultats").toHex());

  EXPECT_EQ(client->Compter(), 7);
  EXPECT_EQ(FInvocateur->FParametres.toHex(), Vecteur("compter_parametres").toHex());
  EXPECT_EQ(FInvocateur->FResultats.toHex(), Vecteur("compter_resultats").toHex());
}

TEST_F(ServiceInvocable, NumerosDeMethodeHorsTableEtParametresTronquesRefuses) {
  TProxyGeneriqueServiceInvocable* serveur = ProxyServeur();
  ASSERT_TRUE(serveur);
  // Indices 0 to 2 are the IInterface entries and 8 is one past Compter, so all six are refused.
  // The unchanged reference count afterwards shows that index 2 never released the service.
  const int32_t service = FService->CompteurReferences();
  for (int32_t indice : {-1, 0, 1, 2, 8, 1000}) {
    QByteArray r;
    EXPECT_EQ(MessageDeServiceInvocable([&] { serveur->Invoquer(indice, nullptr, {}, r); }),
              QStringLiteral("L'indice de méthode %1 est invalide").arg(indice));
  }
  // A peer's _Release never reached the service.
  EXPECT_EQ(FService->CompteurReferences(), service);

  const QByteArray complets = Vecteur("deplacer_parametres");
  // The Deplacer parameters are cut to 0, 3, 9 and all-but-one bytes. Each cut must be refused
  // with a message naming the interface and method, before the service runs.
  for (qsizetype n : {qsizetype(0), qsizetype(3), qsizetype(9), complets.size() - 1}) {
    QByteArray r;
    const QString message = MessageDeServiceInvocable([&] { serveur->Invoquer(5, nullptr, complets.left(n), r); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Paramètres de l'appel de IServiceEssai.Deplacer illisibles : ")))
        << message.toStdString();
  }
  // A string count larger than the bytes left.
  QByteArray r;
  // Index 4 is Saluer, whose first parameter is a string.
  EXPECT_TRUE(MessageDeServiceInvocable([&] { serveur->Invoquer(4, nullptr, QByteArray::fromHex("ffffff7f41"), r); })
                  .startsWith(QStringLiteral("Paramètres de l'appel de IServiceEssai.Saluer illisibles")));
  // A client proxy without target cannot serve.
  EXPECT_EQ(MessageDeServiceInvocable([&] { FClient->Invoquer(3, nullptr, Vecteur("additionner_parametres"), r); }),
            QStringLiteral("Le service IServiceEssai n'a pas d'implémentation dans ce processus"));
}

// A Boolean from a call's bytes becomes a bool by its value: 0 and 1 only; any other byte refuses
// the call before the service runs, alone or as a record's field.
struct TDrapeauxEssai {
  int32_t Numero = 0;
  bool Actif = false;
};
const TypeChampInfo ChampsDrapeauxEssai[] = {
    {"Numero", 0, int32_t(offsetof(TDrapeauxEssai, Numero)), &TypeInfoInteger},
    {"Actif", 4, int32_t(offsetof(TDrapeauxEssai, Actif)), &TypeInfoBoolean},
};
const TypeInfoType TypeInfoDrapeauxEssai{.Genre = TTypeKind::tkRecord, .Nom = "TDrapeauxEssai", .Taille = 5,
                                         .TailleMemoire = int32_t(sizeof(TDrapeauxEssai)), .Champs = ChampsDrapeauxEssai,
                                         .NombreChamps = 2};

// Each byte is decoded both alone and as the Actif field of a record, and both paths must agree: 0
// and 1 are accepted and map back to the same byte, while 2, 0x80 and 0xFF are refused with the
// same message.
TEST(ValeursParametres, BooleensDecodesParLeurValeur) {
  const struct {
    uint8_t Octet;
    bool Accepte;
    bool Valeur;
  } cas[] = {{0, true, false}, {1, true, true}, {2, false, false}, {0x80, false, false}, {0xFF, false, false}};
  for (const auto& c : cas) {
    SCOPED_TRACE(int(c.Octet));
    const TValeurParametre v = TValeurParametre::DepuisOctets(QByteArray(1, char(c.Octet)));
    bool b = false;
    const QString message = MessageDeServiceInvocable([&] { TConversionValeur<bool>::Depuis(v, b, &TypeInfoBoolean); });
    TDrapeauxEssai d;
    TValeurParametre record;
    // The record's first element fills Numero, which the accepted cases check as 7; the tested
    // byte is the second element.
    record.Elements.push_back(TValeurParametre::DepuisOctets(QByteArray::fromHex("07000000")));
    record.Elements.push_back(v);
    const QString messageRecord =
        MessageDeServiceInvocable([&] { TConversionValeur<TDrapeauxEssai>::Depuis(record, d, &TypeInfoDrapeauxEssai); });
    if (c.Accepte) {
      EXPECT_EQ(message, QStringLiteral("<aucune exception>"));
      EXPECT_EQ(b, c.Valeur);
      EXPECT_EQ(messageRecord, QStringLiteral("<aucune exception>"));
      EXPECT_EQ(d.Numero, 7);
      EXPECT_EQ(d.Actif, c.Valeur);
      // And back to the same byte.
      EXPECT_EQ(ValeurDepuisMemoire(&TypeInfoBoolean, &b).Octets, QByteArray(1, char(c.Octet)));
    } else {
      EXPECT_EQ(message, QStringLiteral("Valeur booléenne invalide : %1 (0 ou 1 attendu)").arg(c.Octet));
      EXPECT_EQ(messageRecord, message);
    }
  }
}

TEST_F(ServiceInvocable, LeProxyCommeObjetRelu) {
  // Writes the client proxy as an object. Reading it back must consume every byte (reste 0), and
  // writing it again must give the same bytes, so nothing is lost in either direction.
  const QByteArray octets = EcrireObjetBinaire(FClient->CommeInterface());
  ASSERT_TRUE(octets.startsWith(QByteArray::fromHex("1a000000") + "TPROXYAUTOSERVICEINVOCABLE"));
  qint64 reste = -1;
  TRef<IInterface> lu = LireInterfaceBinaire(octets, &reste);
  EXPECT_EQ(reste, 0);
  auto* proxy = dynamic_cast<TProxyGeneriqueServiceInvocable*>(Supports<IProxyServiceInvocable>(lu).get());
  ASSERT_TRUE(proxy);
  EXPECT_EQ(proxy->NomService, QStringLiteral("IServiceEssai"));
  EXPECT_EQ(proxy->GetService(), IServiceEssai::IID);
  EXPECT_EQ(EcrireObjetBinaire(lu.get()), octets);

  // Read back, it answers the interface and its calls reach the service.
  proxy->SetInvocateur(FInvocateur.get());
  TRef<IServiceEssai> client = As<IServiceEssai>(lu);
  ASSERT_TRUE(client);
  EXPECT_EQ(client->Additionner(20, 22), 42);

  // A table whose parameter does not agree with this process's declaration gives no typed
  // interface (a value of another size could not be taken for the declared one).
  const QByteArray raw4 = QByteArray::fromHex("1a000000") + "TSERIALISATEURPARAMETRERAW" + QByteArray::fromHex("04000000");
  const QByteArray raw8 = QByteArray::fromHex("1a000000") + "TSERIALISATEURPARAMETRERAW" + QByteArray::fromHex("08000000");
  QByteArray altere = octets;
  // Finds parameter A's name in the written table and then the first raw parameter serialiser
  // after it. Its size is swapped for one that no longer fits the declared int32_t.
  const qsizetype a = altere.indexOf(QByteArray::fromHex("01000000") + "A");
  ASSERT_GT(a, 0);
  const qsizetype s = altere.indexOf(raw4, a);
  altere.replace(s, raw4.size(), raw8);
  TRef<IInterface> luAltere = LireInterfaceBinaire(altere, &reste);
  // The altered proxy still reads as an invocable proxy, but it no longer offers the typed
  // interface.
  EXPECT_FALSE(Supports<IServiceEssai>(luAltere));
  EXPECT_TRUE(Supports<IProxyServiceInvocable>(luAltere));

  // A method count the bytes cannot hold is refused before anything is made.
  QByteArray gonfle = octets;
  const qsizetype nom = gonfle.indexOf("IServiceEssai");
  // The 13 bytes of "IServiceEssai" are skipped, and the four bytes that follow the service name
  // are overwritten. Reading must then throw EReadError.
  gonfle.replace(nom + 13, 4, QByteArray::fromHex("ffffff0f"));
  EXPECT_THROW(LireInterfaceBinaire(gonfle, &reste), EReadError);
}

TEST_F(ServiceInvocable, TraceDuProxy) {
  TFormateurEssai<TBinaryFormatter> f;
  // The trace serialiser writes the proxy in its plain form. The test checks the class name, that
  // a declared method is present and that the inherited QueryInterface entry is left out.
  TFSTraceInfoInvocation::Classe()->Serialiser(FClient->CommeInterface(), f.Formatter());
  const QByteArray trace = f.Octets();
  // Classe, Service, NomService, then the methods from entry 3 (the plain format writes no element names).
  EXPECT_TRUE(trace.startsWith(QByteArray::fromHex("1a000000") + "TProxyAutoServiceInvocable"));
  EXPECT_TRUE(trace.contains("Additionner"));
  EXPECT_FALSE(trace.contains("QueryInterface"));
}

// A service made without a proxy list is held by nobody once its proxies are declared: it stays
// alive for its maker, whose reference is the one that frees it.
class TServiceEssaiSansListe : public TServiceEssai {
 public:
  using TServiceEssai::TServiceEssai;
  // Points to a counter owned by the test. The destructor increments it, so the test can see
  // exactly when the service is freed.
  int* FDetruits = nullptr;

 protected:
  ~TServiceEssaiSansListe() override {
    if (FDetruits) ++*FDetruits;
  }
  // As a real service does: the proxy is held by a reference, which goes at the end of the
  // declaration when no list keeps the proxy.
  void DeclarerProxies() override {
    // The proxy is held only by this local reference. When no list keeps it, it is freed as the
    // function returns, and the service must not depend on it afterwards.
    TRef<TProxyAutoServiceInvocable> proxy(Creer<TProxyAutoServiceInvocable>(DeclarationServiceEssai()));
    RecenserProxy(IServiceEssai::IID, proxy.get(), TousTypesClients);
  }
};

// Made with no list, the service starts at zero references and is already fully built. The
// reference taken in the block raises the count to 1, and its release frees the service, moving
// the counter from 0 to 1.
TEST(ServiceInvocableSansListe, SurvitASaCreationEtMeurtAvecSaDerniereReference) {
  DeclarerMetaInfoClasse<TValeurEssai>();
  int detruits = 0;
  TServiceEssaiSansListe* service = Creer<TServiceEssaiSansListe>(nullptr);
  service->FDetruits = &detruits;
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(service->CompteurReferences(), 0);
  EXPECT_TRUE(service->EstConstruit());
  EXPECT_FALSE(service->EnDestruction());
  {
    // The static_cast picks the IServiceEssai base out of the two bases, so the reference holds
    // the interface pointer.
    TRef<IServiceEssai> s(static_cast<IServiceEssai*>(service));
    EXPECT_EQ(s->Additionner(2, 3), 5);  // AddressSanitizer would catch a freed service here
    EXPECT_EQ(service->CompteurReferences(), 1);
    EXPECT_EQ(detruits, 0);
  }
  EXPECT_EQ(detruits, 1);
  // With a list, the proxies keep the service and the list's end frees it.
  TListeProxiesServicesInvocables liste;
  // With a list, the registered proxy keeps the service, so its count is at least 1 right after
  // creation.
  TServiceEssaiSansListe* garde = Creer<TServiceEssaiSansListe>(&liste);
  EXPECT_GE(garde->CompteurReferences(), 1);
  ASSERT_TRUE(liste.GetProxy(IServiceEssai::IID));
}

}  // namespace
