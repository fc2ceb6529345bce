// Service calls carried by orders: the request and response bytes against the Python generator,
// byte-array lengths from a peer refused before anything is sized, and calls made end to end in
// one process: a typed call on the calling side becomes a service-call order, its request bytes
// are read and run by the serving side (proxy list found on the interlocutor, client kind of the
// connection checked, annex data checked, fake service called), and the answer's results are
// decoded into the caller's variables; the proxy-management service fetched the same way.

#include "aide_formatteur.h"
#include "net_base.h"
#include "ordres_services.h"
#include "reception_ordres.h"

#include <gtest/gtest.h>

#include <functional>

// Checks service calls carried as orders, from the bytes up to typed calls. The byte tests compare
// the request and response encodings of TOrdreInvocationService with the generator's vectors, read
// them back with nothing left over, and refuse hostile lengths before the service runs. The
// end-to-end tests chain four pieces: a typed proxy, TInvocateurOrdresEssai (which builds the
// order), TInterlocuteurClientEssai (which writes the request bytes), and the fixture's Servir
// (which reads them, runs the order locally against FListe and writes the response the client
// decodes). SetUp calls EnregistrerOrdresServices and rebuilds the whole chain before each test.
void EnregistrerOrdresServices();

namespace {

// A fixed list identifier, so that written bytes can equal the generator's vectors; FListe's own
// identifier differs from one list instance to the next (see the last test).
const TGUID ListeFixe = TGUID::Depuis("{6F1D2C3B-4A59-4E68-8B7A-9C0D1E2F3A4B}");
// The calculation service's client kind, and the only kind its proxy is registered for in
// DeclarerProxies.
constexpr uint32_t TypeClientEssai = 0x00000001u;
// A network client: its kind and the bit of the proxy-management service.
constexpr uint32_t TypeConnexionEssai = TypeClientEssai | TypesClientsGestionProxies;

// An unknown name gives an empty array, which no expected encoding would match.
QByteArray VecteurOrdresServices(const char* ANom) {
  return VecteursDe("vecteurs_ordres_services.py").value(QString::fromLatin1(ANom));
}

// Returns the message of the Exception the action throws, or a marker when it throws nothing;
// exceptions of other types are not caught and reach the test.
QString MessageDeOrdresServices(const std::function<void()>& AAction) {
  try {
    AAction();
  } catch (const Exception& e) {
    return e.Message();
  }
  return QStringLiteral("<aucune exception>");
}

// --- A fake service -------------------------------------------------------------------------

class IServiceCalcul : public IInterface {
 public:
  // The identifier that the request's service field carries and that the proxy list uses to find
  // this service.
  static constexpr TGUID IID = TGUID::Depuis("{A41C7E20-5B3D-4F19-8E6A-0B1C2D3E4F50}");
  virtual int32_t Additionner(int32_t A, int32_t B) = 0;
  virtual void Saluer(const QString& ANom, QString& AReponse) = 0;

 protected:
  // Protected, so code holding only an IServiceCalcul pointer cannot delete the object through it.
  ~IServiceCalcul() = default;
};

// Calling-side stub: each method hands its arguments to Appeler, naming the interface method by
// member pointer, so the call ends up in the invoker as parameter bytes.
class TClientServiceCalcul : public TConcentrateurType<IServiceCalcul> {
 public:
  using TConcentrateurType::TConcentrateurType;
  int32_t Additionner(int32_t A, int32_t B) override { return Appeler<&IServiceCalcul::Additionner>(A, B); }
  void Saluer(const QString& ANom, QString& AReponse) override { Appeler<&IServiceCalcul::Saluer>(ANom, AReponse); }
};

// Built once as a function-local static and shared by the client proxies and the served proxy, so
// both sides agree on the method list and on parameter modes. Additionner takes A and B by value
// and returns an Integer. Saluer takes ANom as const and fills AReponse as an out parameter.
const TDeclarationInterface& DeclarationServiceCalcul() {
  using I = IServiceCalcul;
  static const TDeclarationInterface d = DeclarerInterface<I, TClientServiceCalcul>(
      "IServiceCalcul",
      {Methode<&I::Additionner>("Additionner", {Valeur("A", TypeInfoInteger), Valeur("B", TypeInfoInteger)},
                                &TypeInfoInteger),
       Methode<&I::Saluer>("Saluer", {Const("ANom", TypeInfoUnicodeString), Out("AReponse", TypeInfoUnicodeString)})});
  return d;
}

class TServiceCalcul : public TServiceInvocable, public IServiceCalcul {
  ORB_INTERFACES(TServiceInvocable, IServiceCalcul)
 public:
  // The list given here is the one whose proxies DeclarerProxies fills, and which RecupererProxies
  // later returns.
  explicit TServiceCalcul(TListeProxiesServicesInvocables* AListe) : TServiceInvocable(AListe) {}
  int32_t Additionner(int32_t A, int32_t B) override {
    // Counted before any work, so a test can tell whether a call reached the service at all.
    ++FAppels;
    return A + B;
  }
  void Saluer(const QString& ANom, QString& AReponse) override {
    ++FAppels;
    // The throw comes after the count: a refused empty name still counts as a call, which is why
    // AppelTypeDeBoutEnBout expects three calls in the end.
    if (ANom.isEmpty()) throw Exception(QStringLiteral("nom vide"));
    AReponse = "Bonjour " + ANom;
  }
  // Tests that expect a refusal check that this stays 0 across all their cases.
  int FAppels = 0;

 protected:
  void DeclarerProxies() override {
    // Registered only for TypeClientEssai: RecupererProxies returns it for that kind and not for a
    // mask such as 0x100.
    RecenserProxy(IServiceCalcul::IID, Creer<TProxyAutoServiceInvocable>(DeclarationServiceCalcul()), TypeClientEssai);
  }
};

// Notes the frames it opens and closes.
class TGestionAnnexesEssai : public TObjetInterfacable, public IGestionDonneesAnnexes {
  ORB_INTERFACES(TObjetInterfacable, IGestionDonneesAnnexes)
 public:
  TGestionAnnexesEssai() : TObjetInterfacable(true) {}
  QByteArray GetDonneesAnnexes() override { return {}; }
  // Logs the annex bytes as Latin-1 text, e.g. "debut:SIMULATION", and returns no object for the
  // invocation.
  TRef<IInterface> DebuterInvocation(const QByteArray& ADonneesAnnexes) override {
    FJournal << "debut:" + QString::fromLatin1(ADonneesAnnexes);
    return nullptr;
  }
  // Logs the outcome, so an accepted call leaves the pair "debut:…", "fin:ok" and a refused one
  // leaves nothing.
  void TerminerInvocation(IInterface*, bool ASucces) override { FJournal << (ASucces ? "fin:ok" : "fin:echec"); }
  QStringList FJournal;
};

// --- The two sides ----------------------------------------------------------------------------

// The calling side's interlocutor: carries each order synchronously to the serving side as bytes.
class TInterlocuteurClientEssai : public TInterlocuteur, public IComportementSynchrone {
  ORB_INTERFACES(TInterlocuteur, IComportementSynchrone)
 public:
  explicit TInterlocuteurClientEssai(std::function<QByteArray(const QByteArray&)> AServeur)
      : TInterlocuteur(1, TComportementSynchrone::Classe()), FServeur(std::move(AServeur)) {}
  // The request is written from the order, handed to FServeur, and the response is read back into
  // the same order, so the order then holds the results or raises the served failure. Both byte
  // arrays are kept so tests can decode them afterwards.
  void ExecuterOrdre(TOrdreReseau* AOrdre, uint8_t, TRef<IResultat>& AResultat) override {
    FRequete = EcrireRequeteOrdre(AOrdre);
    FReponse = FServeur(FRequete);
    LireReponseOrdre(FReponse, AOrdre, AResultat);
  }
  // Public so RequeteSansComportementSelonSaBase can swap in a peer that returns no bytes.
  std::function<QByteArray(const QByteArray&)> FServeur;
  QByteArray FRequete, FReponse;
};

// The calling side's invoker: each call becomes a service-call order.
class TInvocateurOrdresEssai : public TObjetInterfacable, public IInvocateurService {
  ORB_INTERFACES(TObjetInterfacable, IInvocateurService)
 public:
  TInvocateurOrdresEssai(IInterlocuteur* AInterlocuteur, const TGUID& AListe)
      : TObjetInterfacable(true), FInterlocuteur(AInterlocuteur), FListe(AListe) {}
  // Builds one order per call from the invoker's fields and the call's service, method index and
  // parameter bytes, runs it, and returns the result bytes the response put into the order.
  void InvoquerService(const TGUID& AService, int32_t AIndiceMethode, const QByteArray& AParametres,
                       QByteArray& AResultats) override {
    auto ordre = CreerOrdre<TOrdreInvocationService>(FInterlocuteur.get());
    ordre->SetIdentifiantListe(FListe);
    ordre->SetService(AService);
    ordre->SetIndiceMethode(AIndiceMethode);
    ordre->SetParametres(AParametres);
    ordre->SetDonneesAnnexes(FAnnexes);
    TRef<IResultat> resultat;
    // No behaviour and no base: the interlocutor's own (synchronous) behaviour.
    ordre->Executer(nullptr, 0, resultat);
    AResultats = ordre->GetResultats();
  }
  TRef<IContexteSerialisation> GetContexteSerialisation() override { return nullptr; }
  TRef<IInterlocuteur> FInterlocuteur;
  // Public so a test can aim calls at another list, e.g. an unknown GUID or the default one.
  TGUID FListe;
  // Sent with every call; empty unless a test sets it, e.g. to DonneesAnnexesSimulation().
  QByteArray FAnnexes;
};

class OrdresServices : public ::testing::Test {
 protected:
  void SetUp() override {
    // Orders must be registered before Servir or Lire reads one.
    EnregistrerOrdresServices();
    FService = Creer<TServiceCalcul>(&FListe);
    FInterlocuteurServeur = Creer<TInterlocuteur>(1, TComportementLocal::Classe());
    // Attaching the list lets an incoming order find it by its network identifier; TearDown
    // detaches it again.
    FInterlocuteurServeur->AjouterListeProxies(&FListe);
    // The lambda captures this, so Servir reads FTypeClient at the moment of each call; tests
    // change it between calls.
    FClient = Creer<TInterlocuteurClientEssai>([this](const QByteArray& ARequete) { return Servir(ARequete); });
    FInvocateur = Creer<TInvocateurOrdresEssai>(FClient.get(), FListe.GetIdentifiantReseau());
  }
  void TearDown() override { FInterlocuteurServeur->RetirerListeProxies(&FListe); }

  // The serving side, as the reception of orders runs one, with the client kind of the connection.
  QByteArray Servir(const QByteArray& ARequete) {
    // The reader is freed with Liberer after both the normal path and the failure path.
    TBinaryFormatter* lecteur = LecteurSur<TBinaryFormatter>(ARequete);
    TFormateurEssai<TBinaryFormatter> ecrivain(TEncoding::UTF8, true);
    try {
      TObject* objet = lecteur->CommeFormatter()->LireObjet(TFSModeRequete::Classe(), &TOrdreReseau::DescripteurClasse);
      // An order of another class becomes null after the cast and is refused with a message.
      std::unique_ptr<TOrdreInvocationService, TLibererOrdre> ordre(dynamic_cast<TOrdreInvocationService*>(objet));
      if (!ordre) throw Exception(QStringLiteral("pas un appel de service"));
      ordre->SetInterlocuteur(FInterlocuteurServeur.get());
      // The connection's client kind, which the tests control through FTypeClient.
      ordre->SetTypeClient(FTypeClient);
      TRef<IResultat> resultat;
      // Run with the local behaviour, so the service is called in this process.
      ordre->Executer(TComportementLocal::Classe(), 0, resultat);
      // The same order, written back in response mode, carries its results to the caller.
      ecrivain.Formatter()->EcrireObjet(ordre.get(), TFSModeReponse::Classe());
    } catch (const std::exception& e) {
      // Any failure while reading or running becomes an exception order in response form, so the
      // calling side raises its message (for example "nom vide").
      auto reponse = CreerOrdre<TOrdreDeclencherException>(e, FInterlocuteurServeur.get());
      ecrivain.Formatter()->EcrireObjet(reponse.get(), TFSModeReponse::Classe());
    }
    lecteur->Liberer();
    return ecrivain.Octets();
  }

  // A calling-side proxy of the declared interface, through the invoker.
  TRef<TProxyAutoServiceInvocable> ProxyClient(const TDeclarationInterface& ADeclaration) {
    TRef<TProxyAutoServiceInvocable> proxy(Creer<TProxyAutoServiceInvocable>(ADeclaration));
    // Calls on the proxy then go through the fixture's invoker and over the simulated connection.
    proxy->SetInvocateur(FInvocateur.get());
    return proxy;
  }

  // Declared before FService, and members are destroyed in reverse order, so the service is
  // released before the list it was built on.
  TListeProxiesServicesApplicatifServeur FListe;
  TRef<TServiceCalcul> FService;
  TRef<TInterlocuteur> FInterlocuteurServeur;
  TRef<TInterlocuteurClientEssai> FClient;
  TRef<TInvocateurOrdresEssai> FInvocateur;
  // Starts as the network client's kind; RefusAvantToutAppel and its loops change it per case.
  uint32_t FTypeClient = TypeConnexionEssai;
};

// Request mode carries the call fields; EcrireReponse writes the same order in response mode,
// which carries the results.
QByteArray EcrireRequete(TOrdreInvocationService* AOrdre) {
  TFormateurEssai<TBinaryFormatter> f(TEncoding::UTF8, true);
  f.Formatter()->EcrireObjet(AOrdre, TFSModeRequete::Classe());
  return f.Octets();
}

QByteArray EcrireReponse(TOrdreInvocationService* AOrdre) {
  TFormateurEssai<TBinaryFormatter> f(TEncoding::UTF8, true);
  f.Formatter()->EcrireObjet(AOrdre, TFSModeReponse::Classe());
  return f.Octets();
}

// Returns null if the bytes hold an order of another class. AReste receives the bytes left unread,
// 0 when the stream was read exactly.
std::unique_ptr<TOrdreInvocationService, TLibererOrdre> Lire(const QByteArray& AOctets, TypeClasseFormatSerialisation AFormat,
                                                              qint64* AReste = nullptr) {
  TBinaryFormatter* lecteur = LecteurSur<TBinaryFormatter>(AOctets);
  // Frees the reader even when LireObjet throws, which the hostile-length cases rely on.
  struct TLiberer {
    TBinaryFormatter* F;
    ~TLiberer() { F->Liberer(); }
  } liberer{lecteur};
  TObject* objet = lecteur->CommeFormatter()->LireObjet(AFormat, &TOrdreReseau::DescripteurClasse);
  std::unique_ptr<TOrdreInvocationService, TLibererOrdre> ordre(dynamic_cast<TOrdreInvocationService*>(objet));
  // Measured before liberer's destructor frees the reader.
  if (AReste) *AReste = lecteur->CommeFormatter()->GetStream()->bytesAvailable();
  return ordre;
}

// --- Bytes --------------------------------------------------------------------------------------

TEST_F(OrdresServices, RequeteEtReponseCommeLeGenerateur) {
  // Method index 3 with no parameters and no annex data gives the smallest request.
  auto vide = CreerOrdre<TOrdreInvocationService>();
  vide->SetIdentifiantListe(ListeFixe);
  vide->SetService(IServiceGestionProxies::IID);
  vide->SetIndiceMethode(3);
  const QByteArray requeteVide = EcrireRequete(vide.get());
  EXPECT_EQ(requeteVide.toHex(), VecteurOrdresServices("requete_vide").toHex());
  // Empty parameters and annex data: two zero lengths, nothing after them.
  EXPECT_TRUE(requeteVide.endsWith(QByteArray(8, '\0')));

  auto simulation = CreerOrdre<TOrdreInvocationService>();
  simulation->SetIdentifiantListe(ListeFixe);
  simulation->SetService(IServiceGestionProxies::IID);
  simulation->SetIndiceMethode(3);
  simulation->SetParametres(QByteArray::fromHex("01000000"));
  // AllerRetourDeLaRequeteEtDeLaReponse reads this annex data back as "SIMULATION".
  simulation->SetDonneesAnnexes(DonneesAnnexesSimulation());
  EXPECT_EQ(EcrireRequete(simulation.get()).toHex(), VecteurOrdresServices("requete_parametres_simulation").toHex());

  // These are the management service's results for an empty RecupererProxies, so response mode is
  // checked with real result bytes.
  simulation->SetResultats(VecteurOrdresServices("resultats_recuperer_vides"));
  EXPECT_EQ(EcrireReponse(simulation.get()).toHex(), VecteurOrdresServices("reponse_resultats_vides").toHex());
}

TEST_F(OrdresServices, AllerRetourDeLaRequeteEtDeLaReponse) {
  // Set to -1 so that a reader which never wrote it would fail the zero check.
  qint64 reste = -1;
  auto requete = Lire(VecteurOrdresServices("requete_parametres_simulation"), TFSModeRequete::Classe(), &reste);
  ASSERT_TRUE(requete);
  EXPECT_EQ(reste, 0);
  EXPECT_EQ(requete->GetIdentifiantListe(), ListeFixe);
  EXPECT_EQ(requete->GetService(), IServiceGestionProxies::IID);
  EXPECT_EQ(requete->GetIndiceMethode(), 3);
  EXPECT_EQ(requete->GetParametres(), QByteArray::fromHex("01000000"));
  EXPECT_EQ(requete->GetDonneesAnnexes(), QByteArrayLiteral("SIMULATION"));
  // A request carries no results.
  EXPECT_TRUE(requete->GetResultats().isEmpty());
  // Written again byte for byte: request mode loses nothing on reading.
  EXPECT_EQ(EcrireRequete(requete.get()), VecteurOrdresServices("requete_parametres_simulation"));

  auto reponse = Lire(VecteurOrdresServices("reponse_resultats_vides"), TFSModeReponse::Classe(), &reste);
  ASSERT_TRUE(reponse);
  EXPECT_EQ(reste, 0);
  EXPECT_EQ(reponse->GetResultats(), VecteurOrdresServices("resultats_recuperer_vides"));
  EXPECT_EQ(EcrireReponse(reponse.get()), VecteurOrdresServices("reponse_resultats_vides"));
}

TEST_F(OrdresServices, LongueursHostilesRefuseesAvantAllocation) {
  // The empty request minus its last 8 bytes, the two zero lengths, so each case appends its own
  // lengths.
  const QByteArray entete = VecteurOrdresServices("requete_vide").left(VecteurOrdresServices("requete_vide").size() - 8);
  // The int's bytes as stored in memory; on a little-endian machine 5 gives 05 00 00 00, matching
  // the vectors.
  auto longueur = [](int32_t n) { return QByteArray(reinterpret_cast<const char*>(&n), 4); };
  struct TCas {
    const char* nom;
    QByteArray requete;
  } cas[] = {
      {"negative", entete + longueur(-1) + longueur(0)},
      {"enorme", entete + longueur(0x7FFFFFFF) + longueur(0)},
      {"plus longue que le reste", entete + longueur(5) + "abcd"},
      {"annexes tronquees", entete + longueur(0) + longueur(10) + "SIMUL"},
      {"sans annexes", entete + longueur(0)},
  };
  // In order: a negative parameter length, 0x7FFFFFFF, a length of 5 with only 4 bytes after it,
  // an annex length of 10 with 5 bytes, and a stream that ends before the annex length.
  for (const TCas& c : cas) {
    SCOPED_TRACE(c.nom);
    EXPECT_THROW(Lire(c.requete, TFSModeRequete::Classe()), std::exception);
  }
  // Through the reception of orders: refused, and the sender gets the failure.
  TOrdresAutorises::Autoriser(&TOrdreInvocationService::DescripteurClasse, TypeClientEssai);
  const TReceptionOrdre reception =
      RecevoirOrdre(entete + longueur(0x7FFFFFFF) + longueur(0), TypeClientEssai, FInterlocuteurServeur.get(), 1);
  TOrdresAutorises::Retirer(&TOrdreInvocationService::DescripteurClasse);
  EXPECT_FALSE(reception.Execute);
  // 0x7FFFFFFF is 2147483647; the refused length appears in the error text.
  EXPECT_TRUE(reception.Erreur.contains("(2147483647)")) << reception.Erreur.toStdString();
  EXPECT_EQ(FService->FAppels, 0);
}

// --- Calls end to end ---------------------------------------------------------------------------

TEST_F(OrdresServices, AppelTypeDeBoutEnBout) {
  TRef<TProxyAutoServiceInvocable> proxy = ProxyClient(DeclarationServiceCalcul());
  TRef<IServiceCalcul> calcul = Supports<IServiceCalcul>(proxy.get());
  ASSERT_TRUE(calcul);

  // 40 + 2, computed by the service on the serving side.
  EXPECT_EQ(calcul->Additionner(40, 2), 42);
  // The request: sent parameters in declaration order (Self adds nothing, then A and B).
  auto requete = Lire(FClient->FRequete, TFSModeRequete::Classe());
  ASSERT_TRUE(requete);
  EXPECT_EQ(requete->GetIdentifiantListe(), FListe.GetIdentifiantReseau());
  EXPECT_EQ(requete->GetService(), IServiceCalcul::IID);
  // Additionner is expected at method index 3.
  EXPECT_EQ(requete->GetIndiceMethode(), 3);
  // A = 40 and B = 2, four little-endian bytes each.
  EXPECT_EQ(requete->GetParametres(), QByteArray::fromHex("28000000" "02000000"));
  // The results from the last parameter: B and A are not returned, the result is.
  auto reponse = Lire(FClient->FReponse, TFSModeReponse::Classe());
  ASSERT_TRUE(reponse);
  // 42, i.e. 0x2a, as four little-endian bytes.
  EXPECT_EQ(reponse->GetResultats(), QByteArray::fromHex("2a000000"));

  QString salut;
  // The out parameter is filled from the response's results.
  calcul->Saluer(QStringLiteral("Léa"), salut);
  EXPECT_EQ(salut, QStringLiteral("Bonjour Léa"));
  EXPECT_EQ(FService->FAppels, 2);

  // A failure of the service comes back to the caller with its message.
  EXPECT_EQ(MessageDeOrdresServices([&] { calcul->Saluer(QString(), salut); }), QStringLiteral("nom vide"));
  // The failing call reached the service too, hence the third count.
  EXPECT_EQ(FService->FAppels, 3);
}

TEST_F(OrdresServices, RefusAvantToutAppel) {
  // Its journal shows whether an invocation frame was opened around a call.
  TRef<TGestionAnnexesEssai> gestion(Creer<TGestionAnnexesEssai>());
  TRef<TProxyAutoServiceInvocable> proxy = ProxyClient(DeclarationServiceCalcul());
  TRef<IServiceCalcul> calcul = Supports<IServiceCalcul>(proxy.get());
  // A GUID that no list is registered under.
  const TGUID inconnue = TGUID::Depuis("{99999999-8888-7777-6666-555555555555}");
  struct TCas {
    const char* nom;
    TGUID liste;
    QByteArray annexes;
    uint32_t typeClient;
    bool avecGestion;
    QString attendu;
  } cas[] = {
      {"liste inconnue", inconnue, {}, TypeConnexionEssai, true,
       "Liste proxies non recensée " + inconnue.VersTexte()},
      {"liste par défaut absente", TGUID{}, {}, TypeConnexionEssai, true,
       "Liste proxies non recensée " + TGUID{}.VersTexte()},
      {"données annexes inconnues", FListe.GetIdentifiantReseau(), "AUTRE", TypeConnexionEssai, true,
       "Le serveur a reçu des données dans un format inconnu"},
      {"simulation sans gestionnaire", FListe.GetIdentifiantReseau(), "SIMULATION", TypeConnexionEssai, false,
       "Le serveur a reçu des données dans un format inconnu"},
  };
  for (const TCas& c : cas) {
    SCOPED_TRACE(c.nom);
    // The journal and the manager are reset per case, so one case's state cannot leak into the
    // next.
    gestion->FJournal.clear();
    FListe.SetGestionDonneesAnnexes(c.avecGestion ? gestion.get() : nullptr);
    FInvocateur->FListe = c.liste;
    FInvocateur->FAnnexes = c.annexes;
    FTypeClient = c.typeClient;
    EXPECT_EQ(MessageDeOrdresServices([&] { calcul->Additionner(1, 2); }), c.attendu);
    // FAppels is never reset between cases, so staying 0 shows that no case reached the service.
    EXPECT_EQ(FService->FAppels, 0);
    EXPECT_TRUE(gestion->FJournal.isEmpty()) << gestion->FJournal.join(",").toStdString();
  }

  // The same frame around a call, a simulation included. The proxy's client mask filters only what
  // the list advertises: a connection of a kind the mask does not name, or of no kind, is served
  // (the service decides on the acting user).
  FInvocateur->FListe = FListe.GetIdentifiantReseau();
  FInvocateur->FAnnexes = DonneesAnnexesSimulation();
  FListe.SetGestionDonneesAnnexes(gestion.get());
  // The full connection kind, the management bit alone, and no kind at all: all three are served.
  for (const uint32_t typeClient : {TypeConnexionEssai, TypesClientsGestionProxies, 0u}) {
    SCOPED_TRACE(typeClient);
    FTypeClient = typeClient;
    gestion->FJournal.clear();
    EXPECT_EQ(calcul->Additionner(1, 2), 3);
    EXPECT_EQ(gestion->FJournal, QStringList({"debut:SIMULATION", "fin:ok"}));
  }
  FTypeClient = TypeConnexionEssai;
  FListe.SetGestionDonneesAnnexes(nullptr);
}

TEST_F(OrdresServices, RecupererProxiesDeBoutEnBout) {
  TRef<TProxyAutoServiceInvocable> proxy = ProxyClient(DeclarationServiceGestionProxies());
  TRef<IServiceGestionProxies> gestionProxies = Supports<IServiceGestionProxies>(proxy.get());
  ASSERT_TRUE(gestionProxies);

  // A mask no proxy shares: an empty array, and no manager.
  TypeTableauProxies tableau;
  TRef<IGestionDonneesAnnexes> gestion;
  // 0x100 shares no bit with either registered proxy's kinds.
  gestionProxies->RecupererProxies(0x00000100u, tableau, gestion);
  EXPECT_TRUE(tableau.empty());
  EXPECT_FALSE(gestion);
  // The request's last 12 bytes: a parameter length of 4, the mask 0x100 in little-endian, and an
  // annex length of 0.
  EXPECT_EQ(FClient->FRequete.right(12).toHex(), QByteArray("04000000" "00010000" "00000000"));
  auto reponse = Lire(FClient->FReponse, TFSModeReponse::Classe());
  ASSERT_TRUE(reponse);
  EXPECT_EQ(reponse->GetResultats().toHex(), VecteurOrdresServices("resultats_recuperer_vides").toHex());

  // The client's kind: the service's proxy, rebuilt with its method table, callable at once.
  gestionProxies->RecupererProxies(TypeClientEssai, tableau, gestion);
  ASSERT_EQ(tableau.size(), 1u);
  EXPECT_EQ(tableau[0]->GetService(), IServiceCalcul::IID);
  // A proxy rebuilt on the calling side has no invoker until one is set.
  tableau[0]->SetInvocateur(FInvocateur.get());
  TRef<IServiceCalcul> calcul = Supports<IServiceCalcul>(tableau[0].get());
  ASSERT_TRUE(calcul);
  // 20 + 22, through the rebuilt proxy.
  EXPECT_EQ(calcul->Additionner(20, 22), 42);

  // Every kind: the management service itself too, in order of registration.
  gestionProxies->RecupererProxies(TousTypesClients, tableau, gestion);
  ASSERT_EQ(tableau.size(), 2u);
  EXPECT_EQ(tableau[0]->GetService(), IServiceGestionProxies::IID);
  EXPECT_EQ(tableau[1]->GetService(), IServiceCalcul::IID);
}

// A base that answers whether requests run in this process.
class TBaseEssaiOrdresServices : public TObjetInterfacable, public IBaseDeDonnees {
  ORB_INTERFACES(TObjetInterfacable, IBaseDeDonnees)
 public:
  explicit TBaseEssaiOrdresServices(bool ASecondaire) : TObjetInterfacable(true), FSecondaire(ASecondaire) {}
  bool EstBaseSecondaire() override { return FSecondaire; }
  int32_t GetValeurBase() override { return 0; }
  bool DebutLot() override { return true; }
  void FinLot() override {}
  bool FSecondaire;
};

class TRequeteEssai : public TRequeteReseau {
  ORB_CLASSE(TRequeteEssai)
 public:
  using TRequeteReseau::TRequeteReseau;
  // Decides, with its answer to EstBaseSecondaire, whether Executer runs the request here or sends
  // it.
  TRef<IBaseDeDonnees> GetBaseDeDonnees() override { return FBase; }
  // Sets no result and counts runs, so the test sees whether the request ran in this process.
  void Traiter(TRef<IResultat>& AResultat) override {
    AResultat = nullptr;
    ++FTraitements;
  }
  TRef<IBaseDeDonnees> FBase;
  int FTraitements = 0;
};
// Registered as serialisable so that an order of this class can be written as request bytes.
ORB_DEFINIR_SERIALIZABLE(TRequeteEssai, TRequeteReseau, &ConstruireObjet<TRequeteEssai>)

TEST_F(OrdresServices, RequeteSansComportementSelonSaBase) {
  struct TCas {
    const char* nom;
    int base;  // -1: none, 0: answers false, 1: answers true
    bool locale;
  } cas[] = {{"sans base", -1, false}, {"base qui répond non", 0, false}, {"base qui répond oui", 1, true}};
  for (const TCas& c : cas) {
    SCOPED_TRACE(c.nom);
    FClient->FRequete.clear();
    // A peer that answers with no bytes; whatever that causes is caught below, since only where
    // the request went is checked.
    FClient->FServeur = [](const QByteArray&) { return QByteArray(); };
    auto requete = CreerOrdre<TRequeteEssai>(FClient.get());
    // Case -1 leaves FBase null.
    if (c.base >= 0) requete->FBase = Creer<TBaseEssaiOrdresServices>(c.base == 1);
    TRef<IResultat> resultat;
    // Without a local run, the interlocutor's behaviour carries it (here, to a peer that does
    // not answer).
    try {
      requete->Executer(nullptr, 0, resultat);
    } catch (const std::exception&) {
    }
    // The request runs here, once, only when the base answers true; otherwise it was written to
    // the peer and not run.
    EXPECT_EQ(requete->FTraitements, c.locale ? 1 : 0);
    EXPECT_EQ(FClient->FRequete.isEmpty(), c.locale);
  }
}

TEST(ListeProxiesServicesApplicatifServeur, PorteLeServiceDeGestionDesProxies) {
  TListeProxiesServicesApplicatifServeur a, b;
  // Each list gets its own network identifier.
  EXPECT_NE(a.GetIdentifiantReseau(), b.GetIdentifiantReseau());
  ASSERT_TRUE(a.ProxyRecense(IServiceGestionProxies::IID));
  // The management proxy is registered with the management kind alone.
  EXPECT_EQ(a.GetProxy(IServiceGestionProxies::IID)->GetTypesClients(), TypesClientsGestionProxies);
  TRef<IServiceGestionProxies> service = Supports<IServiceGestionProxies>(a.GetService(IServiceGestionProxies::IID));
  ASSERT_TRUE(service);
  TypeTableauProxies tableau;
  TRef<IGestionDonneesAnnexes> gestion;
  // A mask with every bit but the top one finds nothing here.
  service->RecupererProxies(0x7FFFFFFFu, tableau, gestion);
  EXPECT_TRUE(tableau.empty());
  // Asked with its own kind, a fresh list returns its only proxy, the management service.
  service->RecupererProxies(TypesClientsGestionProxies, tableau, gestion);
  EXPECT_EQ(tableau.size(), 1u);
}

}  // namespace
