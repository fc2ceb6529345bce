// The list of network bases (numbers, creation and freeing with their notifications, the free
// number, names of loaded bases), the published-base service called through its generic proxy,
// the work session a base receives from its instantiator, and the copy of a base under another
// name with its companion files, in a temporary folder.

#include "fichiers_net_base.h"
#include "liste_bases.h"
#include "net_database_formatter.h"
#include "proxies_services.h"

#include "net_base.h"
#include "progression_essai.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

namespace {

// A formatter class whose name, signature and file kind are constant values returned to any code
// that queries it; the single instance below is the only class the list of formatters offers.
class TClasseFormatterListe : public TClasseNetDatabaseFormatterDe<> {
 public:
  const char* NomClasse() const override { return "TNetFormatterListeEssai"; }
  uint16_t Signature() const override { return 341; }
  uint8_t GenreFichier() const override { return 5; }
};
// One instance at namespace scope, so the pointers that TListeFormattersListe stores stay valid
// for the whole run.
const TClasseFormatterListe ClasseFormatterListe;

class TListeFormattersListe : public TListeNetFormatterClass {
 protected:
  // The test class is both the default and the only entry, so every lookup through this list ends
  // at ClasseFormatterListe.
  void Initialiser() override {
    FClasseParDefaut = &ClasseFormatterListe;
    FClasses = {&ClasseFormatterListe};
  }
};

class TBaseXiListe : public TBaseXi {
 public:
  // Nothing is created, so the tables of every base made here stay empty; the notification
  // callback relies on that when it expects NombreTables() to be 0.
  void CreerTables() override {}
};

// Makes plain network bases over empty in-memory bases.
class TInstanciateurListe : public TCustomInstanciateurBase {
 public:
  TInstanciateurListe() : TCustomInstanciateurBase(false) {}
  // Builds the pair for base number ANumero. The tables are released from their unique_ptr into
  // the pair, then the network base is made over them with this instantiator's event manager, this
  // object as customisation and options 0.
  TypeCoupleBaseXiNetBase CreerBase(int32_t ANumero) override {
    TypeCoupleBaseXiNetBase couple;
    couple.BaseXi = CreerBaseXi<TBaseXiListe>().release();
    couple.NetBase = Creer<TNetBase>(ANumero, &Evenements, this, 0u, couple.BaseXi);
    return couple;
  }
  // No base made by this instantiator gets a publication target.
  TRef<IInterlocuteur> GetCiblePublication(INetBaseFichier*) override { return nullptr; }
  // Each base's file uses the binary formatter class and the ".profils" extension, the same one
  // the tests give their base files.
  TFichierNetBase* CreerFichierNetBase(INetBaseFichier* ANetBase) override {
    return Creer<TFichierNetBase>(ANetBase, &ClasseTBinaryFormatter, QStringLiteral(".profils"));
  }
  TRef<IListeNetFormatterClass> CreerListeNetFormatterClass() override {
    return TRef<IListeNetFormatterClass>(Creer<TListeFormattersListe>());
  }
  // Delegates to CreerSessionDeTravailNetBase; SessionDeTravailDuneBase checks that the session a
  // base hands out is a TNetSessionDeTravail bound to that base.
  TRef<IInterface> CreerSessionDeTravail(INetBaseFichier* ANetBase) override {
    return CreerSessionDeTravailNetBase(ANetBase);
  }
  // One event manager shared by every base this instantiator makes.
  TMulticastEventsManager Evenements;

 protected:
  // Protected, so the object cannot be deleted directly; the tests hold it through TRef.
  ~TInstanciateurListe() override = default;
};

// Records each MajGlobalesTablesXi call in order, with the base number and its tables, so the
// tests can check that a new base reports its tables and a freed one reports null.
class TMajEssai : public TObjetInterfacable, public IMajGlobalesTablesXi {
  ORB_INTERFACES(TObjetInterfacable, IMajGlobalesTablesXi)
 public:
  TMajEssai() : TObjetInterfacable(true) {}
  void MajGlobalesTablesXi(int32_t ANumero, TBaseXi* ABaseXi) override { Appels.push_back({ANumero, ABaseXi}); }
  std::vector<std::pair<int32_t, TBaseXi*>> Appels;
};

// What a subscriber heard: the event's value, the pair, and whether the list still held it.
struct TNotification {
  // Value decoded from the first string of the event by QuelEvenementListeBases; it is -1 for a
  // name that function does not know.
  int32_t Evenement;
  // Null when the notification carries no pair; otherwise the object behind the pair recovered by
  // dynamic_cast, which is also null if that object is not a TNetBase.
  TNetBase* NetBase;
  TBaseXi* BaseXi;
};

class ListeNetBases : public ::testing::Test {
 protected:
  void SetUp() override {
    // Subscribes to every event of the list's publisher before any test step, so each creation and
    // freeing is recorded in the order it is announced. The callback reads its data as a
    // TypeCoupleBaseXiNetBase pointer that may be null.
    FListe.Publisher()->AbonnerATout(TypeCallbackNotification(this, [this](TPublisher*, const QStringList& AEvt, void* AData) {
      auto* couple = static_cast<TypeCoupleBaseXiNetBase*>(AData);
      FNotifications.push_back({TPublisherListeBases::QuelEvenementListeBases(AEvt.value(0)),
                                couple ? dynamic_cast<TNetBase*>(couple->NetBase->GetObjetNetBase()) : nullptr,
                                couple ? couple->BaseXi : nullptr});
      // The objects of the pair still live while it is announced.
      if (couple) {
        // Checked inside the callback: during a creation or suppression announcement, the pair's
        // tables can still be reached.
        EXPECT_EQ(couple->BaseXi->NombreTables(), 0);
      }
    }));
    // Lets the list report table changes to FMaj; the tests expect one call for each instancing or
    // freeing.
    FListe.SetMajGlobalesTablesXi(FMaj.get());
  }

  // Members are built in declaration order, so the instantiator and FMaj exist before FListe takes
  // the instantiator, and FListe is destroyed before both.
  TRef<IInstanciateurBase> FInstanciateur{Creer<TInstanciateurListe>()};
  TRef<TMajEssai> FMaj{Creer<TMajEssai>()};
  TListeNetBases FListe{FInstanciateur.get()};
  std::vector<TNotification> FNotifications;
};

TEST_F(ListeNetBases, InstancierAgranditLaListe) {
  EXPECT_EQ(FListe.GetNetBase(10), nullptr);
  EXPECT_EQ(FListe.GetBaseXi(-1), nullptr);
  // Instancing number 3 in an empty list grows it to four entries and leaves entries 0 to 2 empty
  // and unassigned.
  TNetBase* base = FListe.Instancier(3);
  ASSERT_TRUE(base);
  EXPECT_EQ(FListe.Nombre(), 4);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(FListe.GetNetBase(i), nullptr);
    EXPECT_EQ(FListe.GetBaseXi(i), nullptr);
    EXPECT_FALSE(FListe.NetBaseAssignee(i));
  }
  EXPECT_EQ(FListe.GetNetBase(3), base);
  EXPECT_EQ(FListe.GetBaseXi(3), base->GetBaseXi());
  EXPECT_EQ(base->GetNumeroBase(), 3);
  EXPECT_EQ(FListe.RangNetBase(base), 3);
  EXPECT_EQ(FListe.RangNetBase(nullptr), -1);
  // RangLibre gives the lowest empty entry, here 0; when no entry is empty it gives the count, as
  // the next test shows with 3.
  EXPECT_EQ(FListe.RangLibre(), 0);
  ASSERT_EQ(FNotifications.size(), 1u);
  EXPECT_EQ(FNotifications[0].Evenement, ELB_AjoutCreation);
  EXPECT_EQ(FNotifications[0].NetBase, base);
  ASSERT_EQ(FMaj->Appels.size(), 1u);
  EXPECT_EQ(FMaj->Appels[0], std::make_pair(3, base->GetBaseXi()));
  // A negative number is refused with EInvalidOperation.
  EXPECT_THROW(FListe.Instancier(-1), EInvalidOperation);
}

TEST_F(ListeNetBases, LibererLaisseUneEntreeLibre) {
  for (int i = 0; i < 3; ++i) FListe.Instancier(i);
  EXPECT_EQ(FListe.RangLibre(), 3);
  TNetBase* base1 = FListe.GetNetBase(1);
  TBaseXi* tables1 = FListe.GetBaseXi(1);
  FNotifications.clear();
  FMaj->Appels.clear();
  // Freeing keeps the array's length: entry 1 becomes empty and the count stays 3. One suppression
  // is announced with the freed pair, and the table update receives number 1 with null tables.
  FListe.FreeNetBase(1);
  EXPECT_EQ(FListe.RangLibre(), 1);
  EXPECT_EQ(FListe.Nombre(), 3);
  EXPECT_EQ(FListe.GetNetBase(1), nullptr);
  ASSERT_EQ(FNotifications.size(), 1u);
  EXPECT_EQ(FNotifications[0].Evenement, ELB_Suppression);
  EXPECT_EQ(FNotifications[0].NetBase, base1);
  EXPECT_EQ(FNotifications[0].BaseXi, tables1);
  ASSERT_EQ(FMaj->Appels.size(), 1u);
  EXPECT_EQ(FMaj->Appels[0], std::make_pair(1, static_cast<TBaseXi*>(nullptr)));
  // Freeing an empty entry, or beyond the array, does nothing.
  FListe.FreeNetBase(1);
  // Number 7 lies past the three entries.
  FListe.FreeNetBase(7);
  EXPECT_EQ(FNotifications.size(), 1u);
  // The free number is taken again.
  FListe.Instancier(FListe.RangLibre());
  EXPECT_EQ(FListe.RangLibre(), 3);
}

TEST_F(ListeNetBases, InstancierSurUneBaseExistanteLaLibereDAbord) {
  TNetBase* premiere = FListe.Instancier(0);
  FNotifications.clear();
  // An occupied number is freed first, so two notifications arrive: the suppression of the old
  // base, then the creation of the new one.
  TNetBase* seconde = FListe.Instancier(0);
  ASSERT_EQ(FNotifications.size(), 2u);
  EXPECT_EQ(FNotifications[0].Evenement, ELB_Suppression);
  EXPECT_EQ(FNotifications[0].NetBase, premiere);
  EXPECT_EQ(FNotifications[1].Evenement, ELB_AjoutCreation);
  EXPECT_EQ(FNotifications[1].NetBase, seconde);
  EXPECT_EQ(FListe.GetNetBase(0), seconde);
  // Vider frees everything without a word.
  FNotifications.clear();
  FListe.Vider();
  EXPECT_EQ(FListe.Nombre(), 0);
  EXPECT_TRUE(FNotifications.empty());
}

TEST_F(ListeNetBases, NomsDesBasesChargeesSeulement) {
  QTemporaryDir dossier;
  TNetBase* base = FListe.Instancier(0);
  // Names the base's file inside the temporary folder. The list then reports the entry as
  // assigned, but not as loaded.
  base->SetNomFichier(dossier.filePath(QStringLiteral("Base.profils")), true);
  // Assigned but not loaded: no names.
  EXPECT_TRUE(FListe.NetBaseAssignee(0));
  EXPECT_FALSE(FListe.NetBaseChargee(0));
  EXPECT_EQ(FListe.NomFichierNetBase(0), QString());
  EXPECT_EQ(FListe.NomAffichageNetBase(0), QString());
  EXPECT_EQ(FListe.RepertoireNetBase(0), QString());
  // Once option 15 is on, the list reports the base as loaded and gives its names: the file name
  // without its folder, a display name that defaults to it, and the folder as an absolute path
  // ending with a slash.
  base->ActiverOption(15);
  EXPECT_TRUE(FListe.NetBaseChargee(0));
  EXPECT_EQ(FListe.NomFichierNetBase(0), QStringLiteral("Base.profils"));
  EXPECT_EQ(FListe.NomAffichageNetBase(0), QStringLiteral("Base.profils"));
  EXPECT_EQ(FListe.RepertoireNetBase(0), QDir(dossier.path()).absolutePath() + QStringLiteral("/"));
  // A display name set on the base then replaces the file name.
  base->SetNomAffichage(QStringLiteral("Profils du site"));
  EXPECT_EQ(FListe.NomAffichageNetBase(0), QStringLiteral("Profils du site"));
  // Number 1 was never instanced, so it is not loaded.
  EXPECT_FALSE(FListe.NetBaseChargee(1));
}

TEST_F(ListeNetBases, SessionDeTravailDuneBase) {
  TNetBase* base = FListe.Instancier(0);
  TRef<ISessionDeTravail> session = Supports<ISessionDeTravail>(base->GetSessionDeTravail().get());
  ASSERT_TRUE(session);
  int changements = 0;
  // Counts session-change events on the base's own event manager. Starting the session must raise
  // none of them and must leave the base unmodified.
  base->GetGestionnaireEvenements()->Event<TSessionDeTravailChangeEvent>().Add(
      &changements, [&changements](ISessionDeTravail*) { ++changements; });
  session->Commencer();
  EXPECT_FALSE(FListe.NetBaseModifiee(0));
  EXPECT_EQ(changements, 0);
  auto* netSession = dynamic_cast<TNetSessionDeTravail*>(session.get());
  ASSERT_TRUE(netSession);
  // The session is bound to the base as its IControleBase and shares the base's event manager.
  EXPECT_EQ(netSession->ControleBase(), static_cast<IControleBase*>(base));
  EXPECT_EQ(netSession->GestionnaireEvenements(), base->GetGestionnaireEvenements());
}

TEST(PublisherListeBases, NomsDesEvenements) {
  struct Cas {
    const char* Nom;
    int32_t Valeur;
  };
  // Names are matched with case: the lower-case form, the empty string and an unknown name all
  // give -1. Each known value turns back into a one-element list that holds its name.
  for (const Cas& c : {Cas{"ELB_AjoutCreation", 0}, Cas{"ELB_AjoutManuel", 1}, Cas{"ELB_Suppression", 2},
                       Cas{"elb_suppression", -1}, Cas{"", -1}, Cas{"ELB_Inconnu", -1}}) {
    SCOPED_TRACE(c.Nom);
    EXPECT_EQ(TPublisherListeBases::QuelEvenementListeBases(QString::fromLatin1(c.Nom)), c.Valeur);
    if (c.Valeur >= 0) {
      EXPECT_EQ(TPublisherListeBases::EvenementListeBases(TypeEvenementListeBase(c.Valeur)),
                QStringList{QString::fromLatin1(c.Nom)});
    }
  }
  // A value past the three known events gives an empty list.
  EXPECT_TRUE(TPublisherListeBases::EvenementListeBases(TypeEvenementListeBase(3)).isEmpty());
}

TEST(SingletonListeNetBases, BasePublieeDuProcessus) {
  // Every call returns the same process-wide list.
  TListeNetBases* liste = TSingletonListeNetBases::GetListeNetBases();
  EXPECT_EQ(TSingletonListeNetBases::GetListeNetBases(), liste);
  EXPECT_EQ(GetNetBasePubliee(), nullptr);
  TRef<IInstanciateurBase> instanciateur(Creer<TInstanciateurListe>());
  // Base 0 is instanced with an explicit instantiator, and from then on it is the base that
  // GetNetBasePubliee returns.
  TNetBase* base = liste->Instancier(0, instanciateur.get());
  EXPECT_EQ(GetNetBasePubliee(), base);
  // The list has no default instantiator: it is asked for its published base in vain.
  EXPECT_THROW(liste->GetNetBasePubliee(), EInvalidOperation);
  // Clears the process-wide list, after which no base is published.
  liste->Vider();
  EXPECT_EQ(GetNetBasePubliee(), nullptr);
}

// --- Published-base service

class TGestionEssai : public TObjetInterfacable, public IFournisseurNetBaseUtilisateurs {
  ORB_INTERFACES(TObjetInterfacable, IFournisseurNetBaseUtilisateurs)
 public:
  TGestionEssai() : TObjetInterfacable(true) {}
  // Gives the service whatever base the test has put in Base; while it is null, the service
  // refuses.
  TNetBase* GetNetBaseUtilisateurs() override { return Base; }
  TNetBase* Base = nullptr;
};

// Carries a client call straight to the server list. It records the method index, then has the
// list invoke the registered proxy with the serialised parameters and write the results back.
class TInvocateurListe : public TObjetInterfacable, public IInvocateurService {
  ORB_INTERFACES(TObjetInterfacable, IInvocateurService)
 public:
  explicit TInvocateurListe(TListeProxiesServicesInvocables* AListe) : TObjetInterfacable(true), FListe(AListe) {}
  void InvoquerService(const TGUID& AService, int32_t AIndiceMethode, const QByteArray& AParametres,
                       QByteArray& AResultats) override {
    Indice = AIndiceMethode;
    FListe->InvoquerViaProxy(AService, AIndiceMethode, AResultats, nullptr, AParametres, {}, TousTypesClients);
  }
  TRef<IContexteSerialisation> GetContexteSerialisation() override { return nullptr; }
  TListeProxiesServicesInvocables* FListe;
  int32_t Indice = -1;
};

TEST(ServiceBasePubliee, IdentifiantDuReseauParLeProxy) {
  TListeProxiesServicesInvocables serveur;
  TRef<TGestionEssai> gestion(Creer<TGestionEssai>());
  TRef<IInterface> service(
      static_cast<IServiceBasePubliee*>(Creer<TServiceBasePublieeBaseUtilisateurs>(&serveur, gestion.get())));
  ASSERT_TRUE(serveur.ProxyRecense(IServiceBasePubliee::IID));

  // No base: the service refuses with its message.
  TRef<IServiceBasePubliee> direct = Supports<IServiceBasePubliee>(service);
  try {
    // Called directly with no base, the service raises an Exception that carries the message
    // checked below.
    direct->IdentifiantReseauBasePubliee();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Base publiée introuvable"));
  }

  TRef<IInstanciateurBase> instanciateur(Creer<TInstanciateurListe>());
  TListeNetBases liste(instanciateur.get());
  TNetBase* base = liste.Instancier(0);
  const TGUID identifiant = TGUID::Depuis("{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}");
  // Gives the base a list of local service proxies under a fixed identifier, then assigns its own
  // tables again, after which the tables reach that proxy list. The identifier is what the service
  // must return.
  base->SetProxiesServicesLocaux(std::make_unique<TListeProxiesServicesInvocables>(identifiant));
  base->SetBaseXi(base->GetBaseXi());
  gestion->Base = base;

  // The client proxy is built from the service's declaration and routed through the invocator. The
  // call is therefore serialised, invoked by index on the server, and its result deserialised.
  TRef<TProxyAutoServiceInvocable> client(Creer<TProxyAutoServiceInvocable>(DeclarationServiceBasePubliee()));
  TRef<TInvocateurListe> invocateur(Creer<TInvocateurListe>(&serveur));
  client->SetInvocateur(invocateur.get());
  TRef<IServiceBasePubliee> distant = As<IServiceBasePubliee>(client.get());
  ASSERT_TRUE(distant);
  EXPECT_EQ(distant->IdentifiantReseauBasePubliee(), identifiant);
  // Index 3 is the declaration's method named IdentifiantReseauBasePubliee, as the next check
  // confirms.
  EXPECT_EQ(invocateur->Indice, 3);
  EXPECT_EQ(client->GetIemeMethode(3)->Nom, QStringLiteral("IdentifiantReseauBasePubliee"));
  // gestion is destroyed after liste, so its pointer is cleared before liste frees the base at the
  // end of the scope.
  gestion->Base = nullptr;
}

// --- Copy under another name

class CopieDeBase : public ::testing::Test {
 protected:
  // Creates the source base file in the temporary folder and writes its content. It then writes
  // the companions: two files with the same stem and one user file under the folder named after
  // the base.
  void SetUp() override {
    ASSERT_TRUE(FDossier.isValid());
    FBase = FListe.Instancier(0);
    TRef<IErreur> erreur;
    ASSERT_TRUE(FBase->SetNomFichier(Chemin("Base.profils"), false));
    // Failure is reported through erreur rather than by an exception, hence the check after each
    // step.
    FBase->GetFichier()->Creer(GOF_LectureEcriture, erreur);
    ASSERT_FALSE(erreur);
    FBase->Ecrire(nullptr, nullptr, erreur);
    ASSERT_FALSE(erreur);
    for (const char* nom : {"Base.cfg", "Base.log", "Base/UTILISATEURS/01_0000002A.util"})
      EcrireFichier(nom, QByteArray("contenu de ") + nom);
  }
  // Every path built by the fixture lies inside the temporary folder.
  QString Chemin(const char* ANom) const { return FDossier.filePath(QString::fromLatin1(ANom)); }
  void EcrireFichier(const char* ANom, const QByteArray& AContenu) {
    // Parent folders are made first, so the nested user file can be written.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(Chemin(ANom)).absolutePath()));
    QFile f(Chemin(ANom));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(AContenu);
  }
  QByteArray Lire(const char* ANom) const {
    QFile f(Chemin(ANom));
    // A missing or unreadable file reads as "<absent>", so checks compare contents and absence in
    // the same way.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
  }
  // Factory handed to the copy functions; it builds a plain TNetBase from exactly the arguments it
  // receives.
  static TNetBase* Fabrique(int32_t ANumero, TMulticastEventsManager* AGestionnaire, IPersonnalisationNetBase* AInst,
                            uint32_t AOptions, TBaseXi* ABaseXi) {
    return Creer<TNetBase>(ANumero, AGestionnaire, AInst, AOptions, ABaseXi);
  }

  // Declared first, so it is destroyed last, after the list has freed the base whose files it
  // holds.
  QTemporaryDir FDossier;
  TRef<IInstanciateurBase> FInstanciateur{Creer<TInstanciateurListe>()};
  TListeNetBases FListe{FInstanciateur.get()};
  TNetBase* FBase = nullptr;
};

TEST_F(CopieDeBase, CopieAvecSesAnnexes) {
  FBase->SetProxiesServicesLocaux(std::make_unique<TListeProxiesServicesInvocables>());
  FBase->SetBaseXi(FBase->GetBaseXi());
  TListeProxiesServicesInvocables* proxies = FBase->GetBaseXi()->ListeProxies();
  ASSERT_TRUE(proxies);
  TRef<IErreur> erreur;
  // With ".CFG" listed, the cfg companion is copied under the new stem, which shows the extension
  // matches without regard to case. The user folder is copied too, and the log is not.
  EnregistrerUneCopieSous(*FBase, &Fabrique, Chemin("Copie.profils"), {QStringLiteral(".CFG")}, erreur, true, true, false);
  // On failure, the error's message is printed with the assertion.
  ASSERT_FALSE(erreur) << erreur->GetMessage().toStdString();
  EXPECT_EQ(Lire("Copie.profils"), Lire("Base.profils"));
  EXPECT_EQ(Lire("Copie.cfg"), QByteArray("contenu de Base.cfg"));
  EXPECT_EQ(Lire("Copie/UTILISATEURS/01_0000002A.util"), QByteArray("contenu de Base/UTILISATEURS/01_0000002A.util"));
  EXPECT_EQ(Lire("Copie.log"), QByteArray("<absent>"));
  // The source is still the base's open file, untouched.
  EXPECT_TRUE(FBase->GetFichier()->EstOuvertValide());
  EXPECT_EQ(FBase->GetNomFichier(), Chemin("Base.profils"));
  // The copy worked over the source's tables and leaves them their service proxies.
  EXPECT_EQ(FBase->GetBaseXi()->ListeProxies(), proxies);

  // With the exclusion flag and .cfg listed, the other companions go and not it.
  EnregistrerUneCopieSous(*FBase, &Fabrique, Chemin("Autre.profils"), {QStringLiteral(".cfg")}, erreur, false, false, true);
  ASSERT_FALSE(erreur);
  EXPECT_EQ(Lire("Autre.log"), QByteArray("contenu de Base.log"));
  EXPECT_EQ(Lire("Autre.cfg"), QByteArray("<absent>"));
  EXPECT_EQ(Lire("Autre/UTILISATEURS/01_0000002A.util"), QByteArray("<absent>"));

  // EnregistrerCopie: the base file alone.
  EnregistrerCopie(*FBase, &Fabrique, Chemin("Seule.profils"), false, erreur);
  ASSERT_FALSE(erreur);
  EXPECT_EQ(Lire("Seule.profils"), Lire("Base.profils"));
  EXPECT_EQ(Lire("Seule.cfg"), QByteArray("<absent>"));
}

TEST_F(CopieDeBase, CopieSurSonPropreFichierRefusee) {
  const QByteArray avant = Lire("Base.profils");
  TRef<IErreur> erreur;
  // The destination differs from the source only in case and is still taken for it; the error
  // names the call.
  EnregistrerUneCopieSous(*FBase, &Fabrique, Chemin("BASE.Profils"), {}, erreur, true, true, false);
  ASSERT_TRUE(erreur);
  EXPECT_EQ(erreur->GetMessage(), QStringLiteral("Appel EnregistrerUneCopieSous avec même fichier que la base source"));
  // Through a link to it as well: nothing deleted or rewritten.
  ASSERT_TRUE(QFile::link(Chemin("Base.profils"), Chemin("Lien.profils")));
  EnregistrerUneCopieSous(*FBase, &Fabrique, Chemin("Lien.profils"), {}, erreur, true, true, false);
  ASSERT_TRUE(erreur);
  // The refused calls deleted and rewrote nothing: neither the source file nor its user file.
  EXPECT_EQ(Lire("Base.profils"), avant);
  EXPECT_EQ(Lire("Base/UTILISATEURS/01_0000002A.util"), QByteArray("contenu de Base/UTILISATEURS/01_0000002A.util"));
}

TEST_F(CopieDeBase, DisqueNonPretRefuse) {
  TypeSondeDisque sansSupport;
  sansSupport.Erreur = ENOMEDIUM;
  // Every path now reports ENOMEDIUM. The former probe is put back right after the call and before
  // any assertion, so a failing ASSERT cannot leave the replacement in place.
  auto ancienne = TDisqueInfos::RemplacerSonde([sansSupport](const QString&) { return sansSupport; });
  TRef<IErreur> erreur;
  EnregistrerUneCopieSous(*FBase, &Fabrique, Chemin("Copie.profils"), {}, erreur, false, false, false);
  TDisqueInfos::RemplacerSonde(ancienne);
  ASSERT_TRUE(erreur);
  QString lecteur = TDisqueInfos::LecteurDe(Chemin("Copie.profils"));
  if (!lecteur.endsWith(QLatin1Char('/'))) lecteur += QLatin1Char('/');
  // The message is the system's text for the error number, followed in parentheses by the
  // destination's drive, which ends with a slash.
  EXPECT_EQ(erreur->GetMessage(), QString::fromLocal8Bit(std::strerror(ENOMEDIUM)) + " (" + lecteur + ")");
  EXPECT_EQ(Lire("Copie.profils"), QByteArray("<absent>"));
}

TEST_F(CopieDeBase, SuppressionPrealableNeTouchePasLesFichiersDeLaSource) {
  // Base.autre shares the source's base folder (Base/): deleting "the files of the same name"
  // must not take the source's user files with it.
  EcrireFichier("Base.autre", "ancienne");
  TRef<IErreur> erreur;
  // Base.autre has the stem Base, so its user folder is the source's. Deleting the destination's
  // files first leaves the source's user file, and the copy still succeeds.
  EnregistrerUneCopieSous(*FBase, &Fabrique, Chemin("Base.autre"), {}, erreur, true, true, false);
  EXPECT_EQ(Lire("Base/UTILISATEURS/01_0000002A.util"), QByteArray("contenu de Base/UTILISATEURS/01_0000002A.util"));
  EXPECT_FALSE(erreur);
  EXPECT_EQ(Lire("Base.autre"), Lire("Base.profils"));

  // A destination elsewhere loses its own user files first.
  EcrireFichier("Copie/UTILISATEURS/99_00000000.util", "périmé");
  // The stale user file under the destination's own folder is gone after this copy.
  EnregistrerUneCopieSous(*FBase, &Fabrique, Chemin("Copie.profils"), {}, erreur, true, false, false);
  EXPECT_FALSE(erreur);
  EXPECT_EQ(Lire("Copie/UTILISATEURS/99_00000000.util"), QByteArray("<absent>"));
}

// --- User parameters saved into a file

class TNetBaseParametres : public TNetBase {
 public:
  using TNetBase::TNetBase;
  // Counts each call and, when Echec is set, raises before writing anything, so the test can see
  // that a failed save leaves the former file as it was.
  void EcrireParametresUtilisateur(IFormatter* AFormatter, TRef<IErreur>&) override {
    ++Ecritures;
    if (Echec) throw Exception(QStringLiteral("échec du crochet"));
    AFormatter->WriteString(Texte);
  }
  void LireParametresUtilisateur(IFormatter* AFormatter, IProgression*, TRef<IErreur>&) override {
    // Reads back into Lu the string the write hook stored.
    AFormatter->ReadString(Lu);
  }
  // Defaults used when no parameter file exists, given a text that differs from any saved one.
  void ParametresUtilisateurParDefaut(TRef<IErreur>&) override { Lu = QStringLiteral("<défaut>"); }
  QString Texte;
  QString Lu;
  bool Echec = false;
  int Ecritures = 0;

 protected:
  ~TNetBaseParametres() override = default;
};

// A base of user parameters over tables and an instantiator of its own, freed before them at the
// end of the scope.
struct TBaseParametresEssai {
  TBaseParametresEssai() = default;
  // Copying is deleted because the destructor frees Base, and a copy would free it a second time.
  TBaseParametresEssai(const TBaseParametresEssai&) = delete;
  TBaseParametresEssai& operator=(const TBaseParametresEssai&) = delete;
  // Base is freed first; the members are destroyed afterwards in reverse order, so Garde and
  // Tables outlive the base.
  ~TBaseParametresEssai() { Base->Liberer(); }
  std::unique_ptr<TBaseXiListe> Tables = CreerBaseXi<TBaseXiListe>();
  // Members are initialised in order: the tables, then the instantiator, held by Garde, then the
  // base over both.
  TInstanciateurListe* Instanciateur = Creer<TInstanciateurListe>();
  TRef<IInstanciateurBase> Garde{Instanciateur};
  TNetBaseParametres* Base = Creer<TNetBaseParametres>(0, nullptr, Instanciateur, 0u, Tables.get());
};

class TProgressionEssai : public TProgressionMuette {
 public:
  TProgressionEssai() : TProgressionMuette(true) {}
  // Keeps the last text that the work gave the progress.
  void SetTexte(const QString& ATexte) override { Texte = ATexte; }
  QString Texte;
};

TEST(ParametresUtilisateur, EnregistrementDansUnFichier) {
  QTemporaryDir dossier;
  TBaseParametresEssai essai;
  TNetBaseParametres* base = essai.Base;
  TRef<TProgressionEssai> progression(Creer<TProgressionEssai>());
  const QString nom = dossier.filePath(QStringLiteral("Base/UTILISATEURS/01_0000002A.util"));
  auto contenu = [&nom] {
    QFile f(nom);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
  };

  // A drive that is not ready: nothing written, nothing reported.
  {
    TypeSondeDisque sansSupport;
    sansSupport.Erreur = ENOMEDIUM;
    auto ancienne = TDisqueInfos::RemplacerSonde([sansSupport](const QString&) { return sansSupport; });
    // With the drive not ready, the save returns without throwing. It sets the progress text but
    // never calls the hook and makes no folder.
    EXPECT_NO_THROW(EnregistrerParametresUtilisateurDans(*base, nom, progression.get()));
    TDisqueInfos::RemplacerSonde(ancienne);
  }
  EXPECT_EQ(progression->Texte, QStringLiteral("Enregistrement des paramètres utilisateurs"));
  EXPECT_EQ(base->Ecritures, 0);
  EXPECT_FALSE(QFileInfo::exists(QFileInfo(nom).absolutePath()));

  // Its folders are made; a string in UTF-8 after its 32-bit length.
  base->Texte = QStringLiteral("réglages plus longs");
  // The missing folders are made; the file ends with the UTF-8 bytes of the text, and on failure
  // its hex is printed.
  EnregistrerParametresUtilisateurDans(*base, nom, nullptr);
  const QByteArray premier = contenu();
  EXPECT_TRUE(premier.endsWith(QStringLiteral("réglages plus longs").toUtf8())) << premier.toHex().toStdString();

  // Replaced whole by a shorter content; a hook that raises leaves the former file as it was.
  base->Texte = QStringLiteral("court");
  EnregistrerParametresUtilisateurDans(*base, nom, nullptr);
  const QByteArray second = contenu();
  EXPECT_TRUE(second.endsWith("court"));
  // The second file is smaller than the first, so it was replaced whole and not overwritten in
  // place.
  EXPECT_LT(second.size(), premier.size());
  base->Echec = true;
  // The hook's exception passes out. The folder then holds only the former file, with no leftover
  // file, hidden ones included.
  EXPECT_THROW(EnregistrerParametresUtilisateurDans(*base, nom, nullptr), Exception);
  EXPECT_EQ(contenu(), second);
  EXPECT_EQ(QDir(QFileInfo(nom).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{"01_0000002A.util"});
}

TEST(ParametresUtilisateur, ChargementEtEnregistrementParLesClesMontrentLeurTexte) {
  // Loading and saving by the two keys tell the progress what they do, as saving into a named
  // file does.
  QTemporaryDir dossier;
  TBaseParametresEssai essai;
  TNetBaseParametres* base = essai.Base;
  // With the base's file name set, keys 1 and 42 lead to a user file in the Base folder next to
  // it, as the existence check after saving shows.
  ASSERT_TRUE(base->SetNomFichier(dossier.filePath(QStringLiteral("Base.profils")), true));
  TRef<TProgressionEssai> progression(Creer<TProgressionEssai>());

  // No file yet: the defaults.
  base->ChargerParametresUtilisateur(1, 42, progression.get());
  EXPECT_EQ(progression->Texte, QStringLiteral("Chargement des paramètres utilisateur"));
  EXPECT_EQ(base->Lu, QStringLiteral("<défaut>"));

  base->Texte = QStringLiteral("réglages");
  base->EnregistrerParametresUtilisateur(1, 42, progression.get());
  EXPECT_EQ(progression->Texte, QStringLiteral("Enregistrement des paramètres utilisateurs"));
  EXPECT_TRUE(QFileInfo::exists(dossier.filePath(QStringLiteral("Base/UTILISATEURS/01_0000002A.util"))));

  base->ChargerParametresUtilisateur(1, 42, progression.get());
  EXPECT_EQ(progression->Texte, QStringLiteral("Chargement des paramètres utilisateur"));
  EXPECT_EQ(base->Lu, QStringLiteral("réglages"));

  // Without a progress, the same work.
  base->Texte = QStringLiteral("autres");
  // A null progress is accepted for both saving and loading, and the round trip still gives back
  // the saved text.
  base->EnregistrerParametresUtilisateur(1, 42, nullptr);
  base->ChargerParametresUtilisateur(1, 42, nullptr);
  EXPECT_EQ(base->Lu, QStringLiteral("autres"));
}

}  // namespace
