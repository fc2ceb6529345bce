// The client/server component over real loopback sockets, with pair_tcp.py (a frame codec written
// apart from the transport's) as the peer: orders a peer sends are read, run and answered; a
// synchronous send waits for the peer's answer while the event loop turns, and ends on the
// answer, on an exception answer, on the loss of the connection or of the TCP transport, and takes
// its answer only from a connection the request reached, never the late answer of a request given
// up; the orders a composite carries pass the transport's rule; the component freed while an order
// it received runs (for the sanitizer build); the activation vetoes and roll-back; the server
// message; the user-base change events; socket errors; the disconnection passed on by a relay.

#include "client_serveur.h"

#include "aide_reseau.h"

#include "chaines_ressources.h"
#include "commandes.h"
#include "dictionnaire_extensions.h"
#include "formatteur_binaire.h"
#include "impression_qt_essai.h"
#include "interlocuteur.h"
#include "meta_info.h"
#include "notificateurs_utilisateurs.h"
#include "pile_gestion_message_simple.h"
#include "reception_ordres.h"

#include <QString>

#include <ostream>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Keeps the messages shown while it is on top of the message handlers.
class TMessagesEspion : public TObjetInterfacable, public IGestionMessageSimple {
  ORB_INTERFACES(TObjetInterfacable, IGestionMessageSimple)
 public:
  TMessagesEspion() : TObjetInterfacable(true) {}
  int32_t AfficherMessage(bool, const QString& AMessage, const QString& ATitre, uint8_t, uint8_t, QObject*, bool,
                          bool) override {
    Messages << ATitre + QStringLiteral(": ") + AMessage;
    return 0;
  }
  void AfficherMessageAvecDelai(const QString& AMessage, const QString&, int32_t, uint8_t, uint8_t, bool) override {
    Messages << AMessage;
  }
  bool GetValeur() override { return false; }
  QStringList Messages;

 protected:
  ~TMessagesEspion() override = default;
};

// Puts a TMessagesEspion on top of the message handlers (a stack of its own when there is none)
// for the life of the object.
class TMessagesCaptures {
 public:
  TMessagesCaptures() : Espion(Creer<TMessagesEspion>()) {
    FPile = GetPileGestionMessageSimple();
    if (!FPile) {
      FPile = TRef<IPileGestionMessageSimple>(Creer<TPileGestionMessageSimple>(TRef<IGestionMessageSimple>()));
      TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(FPile));
      FAjoutee = true;
    }
    FPile->Empiler(TRef<IGestionMessageSimple>(Espion.get()));
  }
  ~TMessagesCaptures() {
    FPile->Depiler();
    if (FAjoutee) TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
  }
  TMessagesCaptures(const TMessagesCaptures&) = delete;
  TMessagesCaptures& operator=(const TMessagesCaptures&) = delete;
  TRef<TMessagesEspion> Espion;

 private:
  TRef<IPileGestionMessageSimple> FPile;
  bool FAjoutee = false;
};

// The Python peer: one command a line, one answer a line; the event loop turns meanwhile.
class TPair : public TProcessusPython {
 public:
  TPair() : TProcessusPython(QStringLiteral("pair_tcp.py"), 60000) {}
};

// An order with one Cardinal X: it notes each run, raises "échec X" when X is 99, asks the server to
// stop ("arrêt 98") when X is 98, runs Pendant (when set) and answers the TErreur "fait X"
// otherwise.
class TOrdreEssaiComposant : public TCommandeReseau {
  ORB_CLASSE(TOrdreEssaiComposant)
  ORB_PROPRIETES_PUBLIEES(TCommandeReseau, {1, "X", "Cardinal", TTypeKind::tkInteger})
 public:
  using TCommandeReseau::TCommandeReseau;
  uint32_t X() { return GetParametreCardinal(1); }
  void SetX(uint32_t AValeur) { SetParametreCardinal(1, AValeur); }
  void Traiter(TRef<IResultat>& AResultat) override {
    Journal.push_back(X());
    if (X() == 99) throw Exception(QStringLiteral("échec %1").arg(X()));
    if (X() == 98) throw EExceptionArretServeurNecessaire(TRef<IResultat>(CreerErreur(QStringLiteral("arrêt 98"))));
    if (Pendant) Pendant();
    AResultat = TRef<IResultat>(CreerErreur(QStringLiteral("fait %1").arg(X())));
  }
  static inline std::vector<uint32_t> Journal;
  static inline std::function<void()> Pendant;
};
ORB_DEFINIR_SERIALIZABLE(TOrdreEssaiComposant, TCommandeReseau, &ConstruireObjet<TOrdreEssaiComposant>)

// Runs, but its answer cannot be written.
class TOrdreReponseImpossible : public TOrdreEssaiComposant {
  ORB_CLASSE(TOrdreReponseImpossible)
 public:
  using TOrdreEssaiComposant::TOrdreEssaiComposant;
  void SerialiserReponse(IFormatter*, TypeClasseFormatSerialisation) override {
    throw Exception(QStringLiteral("réponse impossible"));
  }
};
ORB_DEFINIR_SERIALIZABLE(TOrdreReponseImpossible, TOrdreEssaiComposant, &ConstruireObjet<TOrdreReponseImpossible>)

// Learns where it was received; notes whether it knew it when it ran.
class TOrdreContexteEssai : public TOrdreEssaiComposant, public IContexteReseauOrdre {
  ORB_INTERFACES(TOrdreEssaiComposant, IContexteReseauOrdre)
  ORB_CLASSE(TOrdreContexteEssai)
 public:
  using TOrdreEssaiComposant::TOrdreEssaiComposant;
  void SetComposantReseau(TVmClientServeur* AComposant) override { Composant = AComposant; }
  void SetAdresseReseau(const sockaddr_in& AAdresse) override { Adresse = AAdresse; }
  void Traiter(TRef<IResultat>& AResultat) override {
    ConnuAvant = Composant != nullptr && Adresse.sin_family == AF_INET;
    TOrdreEssaiComposant::Traiter(AResultat);
  }
  static inline TVmClientServeur* Composant = nullptr;
  static inline sockaddr_in Adresse{};
  static inline bool ConnuAvant = false;
};
ORB_DEFINIR_SERIALIZABLE(TOrdreContexteEssai, TOrdreEssaiComposant, &ConstruireObjet<TOrdreContexteEssai>)

// Another order, which a peer must never get run by naming it in an answer.
class TOrdreEtrangerComposant : public TCommandeReseau {
  ORB_CLASSE(TOrdreEtrangerComposant)
 public:
  using TCommandeReseau::TCommandeReseau;
  void Traiter(TRef<IResultat>& AResultat) override {
    ++Executions;
    AResultat = nullptr;
  }
  static inline int Executions = 0;
};
ORB_DEFINIR_SERIALIZABLE(TOrdreEtrangerComposant, TCommandeReseau, &ConstruireObjet<TOrdreEtrangerComposant>)

// An order that must travel on encrypted frames only.
class TOrdreSecretComposant : public TCommandeReseau, public IOrdreConnexionChiffreeRequise {
  ORB_INTERFACES(TCommandeReseau, IOrdreConnexionChiffreeRequise)
  ORB_CLASSE(TOrdreSecretComposant)
 public:
  using TCommandeReseau::TCommandeReseau;
  void Traiter(TRef<IResultat>& AResultat) override { AResultat = nullptr; }
};
ORB_DEFINIR_SERIALIZABLE(TOrdreSecretComposant, TCommandeReseau, &ConstruireObjet<TOrdreSecretComposant>)

// Stands for a waiting peer: keeps the request of the order it is given.
class TInterlocuteurCapture : public TInterlocuteur, public IComportementSynchrone {
  ORB_INTERFACES(TInterlocuteur, IComportementSynchrone)
 public:
  TInterlocuteurCapture() : TInterlocuteur(5, TComportementSynchrone::Classe()) {}
  void ExecuterOrdre(TOrdreReseau* AOrdre, uint8_t, TRef<IResultat>& AResultat) override {
    Requete = EcrireRequeteOrdre(AOrdre);
    AResultat = nullptr;
  }
  QByteArray Requete;

 protected:
  ~TInterlocuteurCapture() override = default;
};

// Hands a synchronous order straight to a component's synchronous send, to one connection,
// whatever the state of its transport.
class TInterlocuteurDirect : public TInterlocuteur, public IComportementSynchrone {
  ORB_INTERFACES(TInterlocuteur, IComportementSynchrone)
 public:
  TInterlocuteurDirect(TVmClientServeur* AComposant, int32_t AIdent)
      : TInterlocuteur(6, TComportementSynchrone::Classe()), FComposant(AComposant), FIdent(AIdent) {}
  void ExecuterOrdre(TOrdreReseau* AOrdre, uint8_t AOptions, TRef<IResultat>& AResultat) override {
    FComposant->EnvoyerOrdreReseauSynchrone(SelecteurTransportTcp, {FIdent, GE_Unique}, AOrdre, AOptions, AResultat);
  }

 protected:
  ~TInterlocuteurDirect() override = default;

 private:
  TVmClientServeur* FComposant;
  int32_t FIdent;
};

// The component as the server makes it, reduced to what the tests need: the received orders go
// to the component's reading, the answers to the wait, every order is allowed.
class TComposantEssai : public TVmClientServeur {
 public:
  QString GetPortUdpServeur() override { return FTransportUdpPort; }
  void SetPortUdpServeur(const QString& APort) override { FTransportUdpPort = APort; }
  QString GetPortTcpServeur() override { return FTransportTcpPort; }
  void SetPortTcpServeur(const QString& APort) override { FTransportTcpPort = APort; }
  void SurOrdreRecuTcp(TCommunicationTcp*, const sockaddr_in& AAdresse, const TypeInfosEchange& AOrigine,
                       const QString& ANomClasse, uint32_t AValeurA, uint32_t AValeurB, QByteArrayView AOrdre) override {
    DeserialiserEtGererOrdreReseauTcp(AAdresse, AOrigine, ANomClasse, AValeurA, AValeurB, AOrdre, true);
  }
  void SurReponseRecueTcp(const TypeInfosEchange& AOrigine, QByteArrayView, QByteArrayView AReponse) override {
    RecevoirReponseAttendue(SelecteurTransportTcp, AOrigine, AReponse);
  }
  void SurOrdreRecuUdp(TCommunicationUdp*, const sockaddr_in&, const TypeInfosEchange&, const QString&, uint32_t,
                       uint32_t, QByteArrayView) override {}
  void SurReponseRecueUdp(const TypeInfosEchange&, QByteArrayView, QByteArrayView) override {}
  bool EnvoyerMessageServeur(int32_t, uint8_t, const QString&, int32_t) override { return false; }
  bool EnvoyerMessageServeurSimple(int32_t, const QString&) override { return false; }
  bool EnvoyerMessageServeurParLogin(const QString&, const QString&) override { return false; }
  void ConnecterTransportTcp() override {
    TVmClientServeur::ConnecterTransportTcp();
    GetTransportTcp()->SurOrdreRecu = [this](TCommunicationTcp* ATransport, const sockaddr_in& AAdresse,
                                             const TypeInfosEchange& AOrigine, const QString& ANom, uint32_t AA,
                                             uint32_t AB, QByteArrayView AOrdre) {
      SurOrdreRecuTcp(ATransport, AAdresse, AOrigine, ANom, AA, AB, AOrdre);
    };
    GetTransportTcp()->SurReponseRecue = [this](const TypeInfosEchange& AOrigine, QByteArrayView APayload,
                                                QByteArrayView AReponse) {
      SurReponseRecueTcp(AOrigine, APayload, AReponse);
    };
    GetTransportTcp()->SurAutoriserOrdre = [this](int32_t, const QString& ANom, uint32_t, uint32_t) {
      return !ClassesRefusees.contains(ANom);
    };
  }
  void AvantEnvoiSynchrone() override {
    if (SurAvantEnvoi) SurAvantEnvoi();
  }
  // A hook of the kind a descendant installs on the UDP transport, into its own members.
  void ConnecterTransportUdp() override {
    TVmClientServeur::ConnecterTransportUdp();
    GetTransportUdp()->SurChangementClientsPresents = [this](TCommunicationUdpServeur*) {
      if (DescendantDetruit) ++AppelsApresDestruction;
      ++ChangementsPresents;
    };
  }
  int ChangementsPresents = 0;
  static inline bool DescendantDetruit = false;
  static inline int AppelsApresDestruction = 0;
  void AvantExecution(TOrdreReseau* AOrdre) override { Autour.push_back(QStringLiteral("avant ") + AOrdre->ClassType()->NomClasse()); }
  void ApresExecution(TOrdreReseau* AOrdre) override { Autour.push_back(QStringLiteral("après ") + AOrdre->ClassType()->NomClasse()); }

  std::vector<QString> Autour;
  // The classes the transport's rule refuses (upper case).
  QStringList ClassesRefusees;
  std::function<void()> SurAvantEnvoi;

 protected:
  ~TComposantEssai() override { DescendantDetruit = true; }

 private:
  QString FTransportUdpPort, FTransportTcpPort;
};

constexpr int32_t NumeroInterlocuteurEssai = 4321;

QString MessageResultat(const TRef<IResultat>& AResultat) { return AResultat ? AResultat->GetMessage() : QStringLiteral("<nil>"); }

// An order's response form, as a peer answers it.
QByteArray EcrireReponse(TOrdreReseau* AOrdre) {
  TBinaryFormatter* ecrivain = Creer<TBinaryFormatter>(TEncoding::UTF8, true);
  ecrivain->CommeFormatter()->EcrireObjet(AOrdre, TFSModeReponse::Classe());
  const QByteArray octets = static_cast<QBuffer*>(ecrivain->TCustomFormatter::GetStream())->data();
  ecrivain->Liberer();
  return octets;
}

class ClientServeur : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    DeclarerMetaInfoClasse<TOrdreEssaiComposant>();
    DeclarerMetaInfoClasse<TOrdreEtrangerComposant>();
    DeclarerMetaInfoClasse<TOrdreSecretComposant>();
    DeclarerMetaInfoClasse<TOrdreReponseImpossible>();
    DeclarerMetaInfoClasse<TOrdreContexteEssai>();
  }
  void SetUp() override {
    ASSERT_TRUE(FPair.Demarre());
    TOrdreEssaiComposant::Journal.clear();
    TOrdreEssaiComposant::Pendant = nullptr;
    TOrdreEtrangerComposant::Executions = 0;
    if (!GetGestionnaireInterlocuteurs()) {
      TSingletonDictionnaireExtensions::AjouterExtension(IGestionnaireInterlocuteurs::IID,
                                                         CreerGestionnaireInterlocuteurs());
      FGestionnaireAjoute = true;
    }
    FComposant = NouveauComposant();
    FComposant->OnNouvelleConnexion = [this](int32_t ADemande, int32_t ANouveau) {
      FComposant->GetTransportTcp()->EnvoyerReponseIdentConnexion(ADemande, ANouveau);
    };
    FComposant->GetPublisher()->AbonnerATout(TypeCallbackNotification(
        this, [this](TPublisher*, const QStringList& AEvenement, void*) { FEvenements << AEvenement.join('/'); }));
    // The interlocutor of the peer's orders: the one a peer names by its number.
    FInterlocuteur = CreerInterlocuteurClientUnique(NumeroInterlocuteurEssai, FComposant, SelecteurTransportTcp, 0);
    GetGestionnaireInterlocuteurs()->Vider();
    GetGestionnaireInterlocuteurs()->Enregistrer({NumeroInterlocuteurEssai}, FInterlocuteur.get());
  }
  void TearDown() override {
    if (auto gestionnaire = GetGestionnaireInterlocuteurs()) gestionnaire->Vider();
    if (FGestionnaireAjoute) TSingletonDictionnaireExtensions::SupprimerExtension(IGestionnaireInterlocuteurs::IID);
    FInterlocuteur = nullptr;
    FUnique = nullptr;
    TOrdreEssaiComposant::Pendant = nullptr;
    if (FComposant) FComposant->Liberer();
    if (FLie) FLie->Liberer();
    Patienter(0);
  }

  static TComposantEssai* NouveauComposant() {
    TComposantEssai* composant = Creer<TComposantEssai>();
    composant->SetGenreProcess(GP_Controleur);
    auto tcp = std::make_unique<TCommunicationTcpServeur>();
    tcp->SetAdresseLocale(QStringLiteral("127.0.0.1"));
    tcp->SetPortLocal(QStringLiteral("0"));
    composant->SetTransportTcp(std::move(tcp));
    auto udp = std::make_unique<TCommunicationUdpServeur>();
    udp->SetAdresseLocale(QStringLiteral("127.0.0.1"));
    udp->SetPortLocal(QStringLiteral("0"));
    composant->SetTransportUdp(std::move(udp));
    return composant;
  }
  void ActiverTcp() {
    FComposant->ActiverCommunications(TVmClientServeur::MasqueTcp);
    ASSERT_TRUE(FComposant->EstActif());
    FPort = FComposant->GetTransportTcp()->GetPortServeur();
  }
  int NombreClients() const {
    auto* clients = FComposant->GetTransportTcp()->GetClientsConnectes();
    return clients ? clients->NombreArticles() : 0;
  }
  // Connects peer ANom; answers its connection identifier (after reading the frame that gives it).
  int32_t Connecter(const QString& ANom) {
    const int avant = NombreClients();
    const int32_t ident = FComposant->GetTransportTcp()->GetProchainIdentConnexion();
    EXPECT_EQ(FPair.Commande(QStringLiteral("connecter %1 %2").arg(ANom).arg(FPort)), QStringLiteral("OK"));
    EXPECT_TRUE(Attendre([&] { return NombreClients() > avant; }));
    EXPECT_TRUE(Lire(ANom).startsWith(QStringLiteral("TRAME 1 %1 ").arg(CM_REPONDRE_IDENT_CONNEXION, 0, 16)));
    return ident;
  }
  QString Lire(const QString& ANom, const QString& AOptions = QString()) {
    return FPair.Commande(QStringLiteral("lire %1 %2").arg(ANom, AOptions));
  }
  // The data of the frame read, after checking its code; empty when none came.
  QByteArray LireDonnees(const QString& ANom, uint32_t ACode, const QString& AOptions = QString()) {
    const QStringList champs = Lire(ANom, AOptions).split(' ');
    if (champs.size() != 6 || champs[0] != QStringLiteral("TRAME")) return {};
    EXPECT_EQ(champs[2], QString::number(ACode, 16));
    return champs[5] == QStringLiteral("-") ? QByteArray() : QByteArray::fromHex(champs[5].toLatin1());
  }
  QString Envoyer(const QString& ANom, uint32_t ACode, const QByteArray& ADonnees) {
    return FPair.Commande(QStringLiteral("envoyer %1 %2 0 %3 %4").arg(ANom).arg(ACode, 0, 16).arg(int(GE_Unique)).arg(Hex(ADonnees)));
  }
  // The request form of AOrdre as a peer writes it, waiting for its answer or not.
  static QByteArray RequeteDe(TOrdreReseau* AOrdre, bool AAttend) {
    if (!AAttend) return EcrireRequeteOrdre(AOrdre);
    // Written while it runs synchronously, as a waiting peer writes it.
    TRef<TInterlocuteurCapture> capture(Creer<TInterlocuteurCapture>());
    AOrdre->SetInterlocuteur(capture.get());
    TRef<IResultat> resultat;
    AOrdre->Executer(TComportementSynchrone::Classe(), 0, resultat);
    AOrdre->SetInterlocuteur(nullptr);
    return capture->Requete;
  }
  // The request form of an order of class T with X.
  template <class T = TOrdreEssaiComposant>
  static QByteArray RequeteBrute(uint32_t AX, bool AAttend) {
    auto ordre = CreerOrdre<T>();
    ordre->SetX(AX);
    return RequeteDe(ordre.get(), AAttend);
  }
  // A peer's request of a TOrdreEssaiComposant X, waiting for its answer or not.
  QByteArray Requete(uint32_t AX, bool AAttend, const QString& ANomTrame = QStringLiteral("TORDREESSAICOMPOSANT"),
                     uint32_t ANumero = NumeroInterlocuteurEssai) {
    return Trame(RequeteBrute(AX, AAttend), ANomTrame, ANumero);
  }
  // The CM_ENVOYER_OrdreReseau data carrying ARequete.
  static QByteArray Trame(const QByteArray& ARequete, const QString& ANomTrame,
                          uint32_t ANumero = NumeroInterlocuteurEssai) {
    const QByteArray requete = ARequete;
    TypeEnvoiOrdreReseau envoi;
    envoi.Destination = {0, GE_Unique};
    envoi.NomClasse = ANomTrame;
    envoi.ValeurA = 0;
    envoi.ValeurB = ANumero;
    envoi.Ordre = requete;
    return envoi.EnOctets();
  }
  // Reads the answer a peer got for a TOrdreEssaiComposant; the message of its result, or of the
  // exception it raises.
  QString LireReponse(const QByteArray& ADonnees) {
    TypeReponseOrdreReseau reponse;
    if (!TypeReponseOrdreReseau::Lire(ADonnees, reponse)) return QStringLiteral("<illisible>");
    auto ordre = CreerOrdre<TOrdreEssaiComposant>();
    try {
      TRef<IResultat> resultat;
      LireReponseOrdre(reponse.Ordre.toByteArray(), ordre.get(), resultat);
      return reponse.NomClasse.Texte() + QStringLiteral(": ") + MessageResultat(resultat);
    } catch (const Exception& e) {
      return reponse.NomClasse.Texte() + QStringLiteral(" raises: ") + e.Message();
    }
  }
  // The order the component sends synchronously to connection AIdent.
  std::unique_ptr<TOrdreEssaiComposant, TLibererOrdre> OrdreVers(int32_t AIdent, uint32_t AX) {
    FUnique = CreerInterlocuteurClientUnique(77, FComposant, SelecteurTransportTcp, uint32_t(AIdent));
    auto ordre = CreerOrdre<TOrdreEssaiComposant>(FUnique.get());
    ordre->SetX(AX);
    return ordre;
  }
  // Runs AOrdre synchronously; the message of its result, or of what it raised.
  QString ExecuterSynchrone(TOrdreReseau* AOrdre) {
    try {
      TRef<IResultat> resultat;
      AOrdre->Executer(TComportementSynchrone::Classe(), 0x05, resultat);
      return MessageResultat(resultat);
    } catch (const Exception& e) {
      return QStringLiteral("raises: ") + e.Message();
    }
  }
  // What the peer does while the component waits: reads the request and answers AReponse under
  // ANomClasse (nothing when ANomClasse is empty).
  void RepondreDuPair(const QString& ANom, const QString& ANomClasse, const QByteArray& AReponse) {
    QTimer::singleShot(0, [=, this] {
      const QByteArray donnees = LireDonnees(ANom, CM_ENVOYER_OrdreReseau);
      TypeEnvoiOrdreReseau envoi;
      ASSERT_TRUE(TypeEnvoiOrdreReseau::Lire(donnees, envoi));
      FRequeteVue = {envoi.NomClasse.Texte(), envoi.ValeurA, envoi.ValeurB};
      if (ANomClasse.isEmpty()) return;
      TypeReponseOrdreReseau reponse;
      reponse.NomClasse = ANomClasse;
      reponse.Ordre = AReponse;
      Envoyer(ANom, CM_REPONDRE_OrdreReseau, reponse.EnOctets());
    });
  }

  struct TRequeteVue {
    QString NomClasse;
    uint32_t ValeurA = 0;
    uint32_t ValeurB = 0;
  };

  TPair FPair;
  bool FGestionnaireAjoute = false;
  TComposantEssai* FComposant = nullptr;
  TComposantEssai* FLie = nullptr;
  TRef<IInterlocuteur> FInterlocuteur;
  TRef<IInterlocuteur> FUnique;
  uint16_t FPort = 0;
  QStringList FEvenements;
  TRequeteVue FRequeteVue;
};

// --- Orders received from a peer ------------------------------------------------------------------

TEST_F(ClientServeur, OrdresRecusExecutesEtRepondus) {
  ActiverTcp();
  const int32_t ident = Connecter(QStringLiteral("a"));
  struct Cas {
    const char* Nom;
    QByteArray Donnees;
    std::vector<uint32_t> Executes;
    QString Reponse;  // empty: no answer
  };
  const Cas cas[] = {
      {"answered in its own class", Requete(5, true), {5}, QStringLiteral("TORDREESSAICOMPOSANT: fait 5")},
      {"failure sent back", Requete(99, true), {99}, QStringLiteral("TORDREDECLENCHEREXCEPTION raises: échec 99")},
      {"sender does not wait", Requete(6, false), {6}, QString()},
      {"failure of a sender that does not wait", Requete(99, false), {99}, QString()},
      {"unknown interlocutor: dropped", Requete(7, true, QStringLiteral("TORDREESSAICOMPOSANT"), 999), {}, QString()},
      // The order inside must be the one the frame named (and was allowed under).
      {"frame names another class", Requete(8, true, QStringLiteral("TORDREETRANGERCOMPOSANT")), {},
       QStringLiteral("TORDREDECLENCHEREXCEPTION raises: ")},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    TOrdreEssaiComposant::Journal.clear();
    FComposant->Autour.clear();
    ASSERT_TRUE(Envoyer(QStringLiteral("a"), CM_ENVOYER_OrdreReseau, c.Donnees).startsWith(QStringLiteral("OK")));
    const QByteArray donnees =
        LireDonnees(QStringLiteral("a"), CM_REPONDRE_OrdreReseau, QStringLiteral("delai=%1").arg(c.Reponse.isEmpty() ? 1 : 10));
    if (c.Reponse.isEmpty()) {
      EXPECT_TRUE(donnees.isEmpty());
    } else {
      EXPECT_TRUE(LireReponse(donnees).startsWith(c.Reponse)) << LireReponse(donnees).toStdString();
    }
    EXPECT_EQ(TOrdreEssaiComposant::Journal, c.Executes);
    if (!c.Executes.empty()) {
      EXPECT_EQ(FComposant->Autour, (std::vector<QString>{QStringLiteral("avant TOrdreEssaiComposant"),
                                                          QStringLiteral("après TOrdreEssaiComposant")}));
    }
  }
  EXPECT_EQ(TOrdreEtrangerComposant::Executions, 0);
  EXPECT_EQ(NombreClients(), 1);
  (void)ident;
}

// The exception answer goes back, and an order that asks the server to stop is raised again and
// journalled.
TEST_F(ClientServeur, OrdreDemandantLArretDuServeur) {
  ActiverTcp();
  const int32_t ident = Connecter(QStringLiteral("a"));
  TJournalInstalle journal;
  // The journal's categories are named by their idents, whatever language shows their names.
  DefinirTraduction([](const QString& AModule, const QString& AIdentifiant) -> std::optional<QString> {
    if (AModule != QStringLiteral("ApplicationOb")) return std::nullopt;
    return QStringLiteral("[%1]").arg(AIdentifiant);
  });
  struct TSansTraduction {
    ~TSansTraduction() { DefinirTraduction(nullptr); }
  } sansTraduction;
  const sockaddr_in adresse{};
  EXPECT_THROW(FComposant->DeserialiserEtGererOrdreReseauTcp(adresse, {ident, GE_Unique},
                                                             QStringLiteral("TORDREESSAICOMPOSANT"), 0,
                                                             NumeroInterlocuteurEssai, RequeteBrute(98, true), false),
               EExceptionArretServeurNecessaire);
  EXPECT_EQ(LireReponse(LireDonnees(QStringLiteral("a"), CM_REPONDRE_OrdreReseau)),
            QStringLiteral("TORDREDECLENCHEREXCEPTION raises: arrêt 98"));
  EXPECT_EQ(journal.Journal->Compter(QString::fromUtf8(
                "Sécurité|Anomalie|Arrêt du serveur demandé par l'ordre TORDREESSAICOMPOSANT : arrêt 98")),
            1);
  // A plain failure is answered and goes no further.
  EXPECT_NO_THROW(FComposant->DeserialiserEtGererOrdreReseauTcp(adresse, {ident, GE_Unique},
                                                                QStringLiteral("TORDREESSAICOMPOSANT"), 0,
                                                                NumeroInterlocuteurEssai, RequeteBrute(99, true), false));
  EXPECT_EQ(journal.Journal->Compter(QString::fromUtf8("Arrêt du serveur")), 1);
}

TEST_F(ClientServeur, ReponseImpossibleAEcrireEtContexteReseau) {
  ActiverTcp();
  Connecter(QStringLiteral("a"));
  // The answer cannot be written: the failure is answered instead.
  Envoyer(QStringLiteral("a"), CM_ENVOYER_OrdreReseau,
          Trame(RequeteBrute<TOrdreReponseImpossible>(4, true), QStringLiteral("TORDREREPONSEIMPOSSIBLE")));
  EXPECT_EQ(LireReponse(LireDonnees(QStringLiteral("a"), CM_REPONDRE_OrdreReseau)),
            QStringLiteral("TORDREDECLENCHEREXCEPTION raises: réponse impossible"));
  EXPECT_EQ(TOrdreEssaiComposant::Journal, std::vector<uint32_t>{4});

  // An order that asks for it learns the component and the peer's address before it runs.
  TOrdreContexteEssai::Composant = nullptr;
  TOrdreContexteEssai::Adresse = sockaddr_in{};
  TOrdreContexteEssai::ConnuAvant = false;
  Envoyer(QStringLiteral("a"), CM_ENVOYER_OrdreReseau,
          Trame(RequeteBrute<TOrdreContexteEssai>(5, true), QStringLiteral("TORDRECONTEXTEESSAI")));
  EXPECT_FALSE(LireDonnees(QStringLiteral("a"), CM_REPONDRE_OrdreReseau).isEmpty());
  EXPECT_TRUE(TOrdreContexteEssai::ConnuAvant);
  EXPECT_EQ(TOrdreContexteEssai::Composant, FComposant);
  EXPECT_EQ(ntohl(TOrdreContexteEssai::Adresse.sin_addr.s_addr), uint32_t(INADDR_LOOPBACK));
  EXPECT_NE(TOrdreContexteEssai::Adresse.sin_port, 0);
}

// The orders a composite carries pass the rule the transport applied to the frame.
TEST_F(ClientServeur, OrdresPortesParUneCompositeControles) {
  ActiverTcp();
  Connecter(QStringLiteral("a"));
  FComposant->ClassesRefusees = {QStringLiteral("TORDREETRANGERCOMPOSANT")};
  auto composite = [](bool AAvecEtranger) {
    auto composee = CreerOrdre<TCommandeReseauComposee>();
    auto essai = CreerOrdre<TOrdreEssaiComposant>();
    essai->SetX(12);
    composee->Ajouter(std::move(essai));
    if (AAvecEtranger) composee->Ajouter(CreerOrdre<TOrdreEtrangerComposant>());
    return Trame(RequeteDe(composee.get(), false), QStringLiteral("TCOMMANDERESEAUCOMPOSEE"));
  };
  // Only allowed orders inside: they run.
  Envoyer(QStringLiteral("a"), CM_ENVOYER_OrdreReseau, composite(false));
  EXPECT_TRUE(Attendre([] { return !TOrdreEssaiComposant::Journal.empty(); }));
  EXPECT_EQ(TOrdreEssaiComposant::Journal, std::vector<uint32_t>{12});
  // A refused order inside: nothing of the composite runs.
  TOrdreEssaiComposant::Journal.clear();
  Envoyer(QStringLiteral("a"), CM_ENVOYER_OrdreReseau, composite(true));
  Envoyer(QStringLiteral("a"), CM_ENVOYER_OrdreReseau, Requete(13, false));
  EXPECT_TRUE(Attendre([] { return !TOrdreEssaiComposant::Journal.empty(); }));
  EXPECT_EQ(TOrdreEssaiComposant::Journal, std::vector<uint32_t>{13});
  EXPECT_EQ(TOrdreEtrangerComposant::Executions, 0);
}

// The owner frees the component while an order it received runs: the transport that delivered
// the order is still on the stack, so the component, and the transport with it, goes only from
// the event loop.
TEST_F(ClientServeur, LibereePendantUnOrdreRecu) {
  ActiverTcp();
  Connecter(QStringLiteral("a"));
  bool execute = false;
  TOrdreEssaiComposant::Pendant = [&] {
    execute = true;
    GetGestionnaireInterlocuteurs()->Vider();
    FInterlocuteur = nullptr;
    FUnique = nullptr;
    FComposant->Liberer();
    FComposant = nullptr;
  };
  Envoyer(QStringLiteral("a"), CM_ENVOYER_OrdreReseau, Requete(1, true));
  EXPECT_TRUE(Attendre([&] { return execute; }));
  EXPECT_EQ(FPair.Commande(QStringLiteral("fermeture a delai=5")), QStringLiteral("FERME"));
  Patienter(50);
}

// --- Synchronous sends ----------------------------------------------------------------------------

TEST_F(ClientServeur, EnvoiSynchroneEtReponses) {
  ActiverTcp();
  const int32_t ident = Connecter(QStringLiteral("a"));

  // The peer answers in the order's own class: the result comes back.
  {
    auto reponse = CreerOrdre<TOrdreEssaiComposant>();
    reponse->SetResultatTraiter(CreerErreur(QStringLiteral("réponse du pair")).get());
    RepondreDuPair(QStringLiteral("a"), QStringLiteral("TORDREESSAICOMPOSANT"), EcrireReponse(reponse.get()));
    auto ordre = OrdreVers(ident, 3);
    EXPECT_EQ(ExecuterSynchrone(ordre.get()), QStringLiteral("réponse du pair"));
    EXPECT_EQ(FRequeteVue.NomClasse, QStringLiteral("TORDREESSAICOMPOSANT"));
    EXPECT_EQ(FRequeteVue.ValeurA, 0x05u);  // the options
    EXPECT_EQ(FRequeteVue.ValeurB, 77u);    // the interlocutor's number
  }
  // The peer answers with an exception: it is raised here.
  {
    const TReponseOrdreReseau exception =
        ConstruireReponseException(Exception(QStringLiteral("refusé par le pair")), nullptr, 77, uint32_t(ident));
    RepondreDuPair(QStringLiteral("a"), exception.NomClasse, exception.Octets);
    auto ordre = OrdreVers(ident, 3);
    EXPECT_EQ(ExecuterSynchrone(ordre.get()), QStringLiteral("raises: refusé par le pair"));
  }
  // The peer answers with another class: refused, and that class never runs here.
  {
    auto etranger = CreerOrdre<TOrdreEtrangerComposant>();
    RepondreDuPair(QStringLiteral("a"), QStringLiteral("TORDREETRANGERCOMPOSANT"), EcrireReponse(etranger.get()));
    auto ordre = OrdreVers(ident, 3);
    EXPECT_EQ(ExecuterSynchrone(ordre.get()),
              QString::fromUtf8("raises: Réponse inattendue du serveur \"TORDREETRANGERCOMPOSANT\" au lieu de "
                                "\"TORDREESSAICOMPOSANT\""));
    EXPECT_EQ(TOrdreEtrangerComposant::Executions, 0);
  }
  // An answer of the order's own class whose body cannot be read: the read error itself.
  {
    auto reponse = CreerOrdre<TOrdreEssaiComposant>();
    reponse->SetResultatTraiter(CreerErreur(QStringLiteral("tronquée")).get());
    RepondreDuPair(QStringLiteral("a"), QStringLiteral("TORDREESSAICOMPOSANT"), EcrireReponse(reponse.get()).chopped(4));
    auto ordre = OrdreVers(ident, 3);
    const QString message = ExecuterSynchrone(ordre.get());
    EXPECT_TRUE(message.startsWith(QStringLiteral("raises: "))) << message.toStdString();
    EXPECT_FALSE(message.contains(QString::fromUtf8("Réponse inattendue"))) << message.toStdString();
  }
  // Unreadable answer bytes.
  {
    RepondreDuPair(QStringLiteral("a"), QStringLiteral("TORDREESSAICOMPOSANT"), QByteArray("\x03\x00\x00", 3));
    auto ordre = OrdreVers(ident, 3);
    EXPECT_TRUE(ExecuterSynchrone(ordre.get()).startsWith(QString::fromUtf8("raises: Réponse inattendue du serveur")));
  }
  EXPECT_FALSE(FComposant->EstEnvoiSynchroneEnCours());
}

TEST_F(ClientServeur, AttenteTermineeParLaPerteDeLaConnexionOuDuTransport) {
  ActiverTcp();
  const QString perte = QString::fromUtf8("raises: Erreur réseau : probablement dûe à une perte de connexion");
  const int32_t a = Connecter(QStringLiteral("a"));
  const int32_t b = Connecter(QStringLiteral("b"));
  FComposant->SetDelaiMaxAttente(60000);

  // An answer from another connection is not the awaited one; the loss of the awaited connection
  // ends the wait at once.
  {
    auto ordre = OrdreVers(a, 1);
    auto reponse = CreerOrdre<TOrdreEssaiComposant>();
    reponse->SetResultatTraiter(CreerErreur(QStringLiteral("usurpée")).get());
    QTimer::singleShot(0, [&] {
      TypeReponseOrdreReseau r;
      r.NomClasse = QStringLiteral("TORDREESSAICOMPOSANT");
      const QByteArray octets = EcrireReponse(reponse.get());
      r.Ordre = octets;
      Envoyer(QStringLiteral("b"), CM_REPONDRE_OrdreReseau, r.EnOctets());
      Patienter(100);
      FPair.Commande(QStringLiteral("fermer a"));
    });
    QElapsedTimer chrono;
    chrono.start();
    EXPECT_EQ(ExecuterSynchrone(ordre.get()), perte);
    EXPECT_LT(chrono.elapsed(), 30000);
  }
  // The TCP transport stops during the wait.
  {
    auto ordre = OrdreVers(b, 2);
    QTimer::singleShot(50, [this] {
      FComposant->DesactiverCommunications(MDA_Aucun, TVmClientServeur::MasqueTcp, true);
    });
    EXPECT_EQ(ExecuterSynchrone(ordre.get()), perte);
    EXPECT_FALSE(FComposant->EstActif());
    EXPECT_TRUE(FEvenements.contains(QStringLiteral("ECS_OnChangementActivationTcp")));
  }
  // A request that cannot leave (transport stopped, connection unknown) is not waited for: no
  // loop turns.
  for (const int32_t ident : {b, int32_t(4242)}) {
    SCOPED_TRACE(ident);
    if (ident == 4242) ActiverTcp();
    bool boucleTournee = false;
    FComposant->SurAvantEnvoi = [&] { QTimer::singleShot(0, [&] { boucleTournee = true; }); };
    TRef<IInterlocuteur> direct(Creer<TInterlocuteurDirect>(FComposant, ident));
    auto ordre = CreerOrdre<TOrdreEssaiComposant>(direct.get());
    EXPECT_EQ(ExecuterSynchrone(ordre.get()), perte);
    EXPECT_FALSE(boucleTournee);
    FComposant->SurAvantEnvoi = nullptr;
    Patienter(0);
  }
}

// The answer of the test order whose result is an error of text ATexte, as a peer sends it.
QByteArray ReponseEssai(const QString& ATexte) {
  auto ordre = CreerOrdre<TOrdreEssaiComposant>();
  ordre->SetResultatTraiter(CreerErreur(ATexte).get());
  const QByteArray octets = EcrireReponse(ordre.get());
  TypeReponseOrdreReseau r;
  r.NomClasse = QStringLiteral("TORDREESSAICOMPOSANT");
  r.Ordre = octets;  // a view: the bytes stay alive until written
  return r.EnOctets();
}

// The frames carry no request number: an answer that comes after its wait ran out must not be
// taken for the answer of the next request to that connection.
TEST_F(ClientServeur, ReponseTardiveDUneAttenteAbandonnee) {
  ActiverTcp();
  const int32_t ident = Connecter(QStringLiteral("a"));
  const QString perte = QString::fromUtf8("raises: Erreur réseau : probablement dûe à une perte de connexion");
  FComposant->SetDelaiMaxAttente(300);
  // Request 1 gets no answer in time.
  RepondreDuPair(QStringLiteral("a"), QString(), QByteArray());
  auto premiere = OrdreVers(ident, 1);
  EXPECT_EQ(ExecuterSynchrone(premiere.get()), perte);
  // The peer answers request 1 late, then request 2.
  FComposant->SetDelaiMaxAttente(60000);
  QTimer::singleShot(0, [&] {
    EXPECT_FALSE(LireDonnees(QStringLiteral("a"), CM_ENVOYER_OrdreReseau).isEmpty());
    Envoyer(QStringLiteral("a"), CM_REPONDRE_OrdreReseau, ReponseEssai(QStringLiteral("réponse de la requête 1")));
    Envoyer(QStringLiteral("a"), CM_REPONDRE_OrdreReseau, ReponseEssai(QStringLiteral("réponse de la requête 2")));
  });
  auto seconde = OrdreVers(ident, 2);
  EXPECT_EQ(ExecuterSynchrone(seconde.get()), QStringLiteral("réponse de la requête 2"));

  // A peer that drops a request never answers it: an answer of another class is not the late one.
  FComposant->SetDelaiMaxAttente(300);
  RepondreDuPair(QStringLiteral("a"), QString(), QByteArray());
  EXPECT_EQ(ExecuterSynchrone(OrdreVers(ident, 3).get()), perte);
  FComposant->SetDelaiMaxAttente(60000);
  auto etranger = CreerOrdre<TOrdreEtrangerComposant>();
  etranger->SetResultatTraiter(CreerErreur(QStringLiteral("autre classe")).get());
  RepondreDuPair(QStringLiteral("a"), QStringLiteral("TORDREETRANGERCOMPOSANT"), EcrireReponse(etranger.get()));
  auto autre = CreerOrdre<TOrdreEtrangerComposant>(FUnique.get());
  EXPECT_EQ(ExecuterSynchrone(autre.get()), QStringLiteral("autre classe"));
  EXPECT_EQ(TOrdreEtrangerComposant::Executions, 0);
}

// A synchronous send to every logged-in peer takes its answer only from a connection it reached.
TEST_F(ClientServeur, EnvoiDiffuseRepondUniquementParLesConnexionsAtteintes) {
  ActiverTcp();
  const int32_t intrus = Connecter(QStringLiteral("intrus"));
  const int32_t logue = Connecter(QStringLiteral("logue"));
  (void)intrus;
  TRef<IInterlocuteur> diffusion = CreerInterlocuteurDiffusionTCP(9, FComposant, nullptr);
  auto envoyer = [&] {
    auto ordre = CreerOrdre<TOrdreEssaiComposant>(diffusion.get());
    try {
      TRef<IResultat> resultat;
      ordre->Executer(TComportementSynchrone::Classe(), OptionEnvoiTousLogues, resultat);
      return MessageResultat(resultat);
    } catch (const Exception& e) {
      return QStringLiteral("raises: ") + e.Message();
    }
  };
  // Nobody is logged in: the request reaches nobody, and nothing is waited for (no loop turns).
  FComposant->SetDelaiMaxAttente(60000);
  bool boucleTournee = false;
  FComposant->SurAvantEnvoi = [&] { QTimer::singleShot(0, [&] { boucleTournee = true; }); };
  EXPECT_EQ(envoyer(), QString::fromUtf8("raises: Erreur réseau : probablement dûe à une perte de connexion"));
  EXPECT_FALSE(boucleTournee);
  FComposant->SurAvantEnvoi = nullptr;
  Patienter(0);

  uint32_t article = 0;
  TypeClientIP client;
  ASSERT_TRUE(FComposant->GetTransportTcp()->LireClient(logue, article, client));
  client.Authentifie = true;
  client.Statut = AutoriseConsult;
  ASSERT_TRUE(FComposant->GetTransportTcp()->ModifierClient(article, client));
  // The connection that is not logged in answers first: ignored.
  QTimer::singleShot(0, [&] {
    EXPECT_FALSE(LireDonnees(QStringLiteral("logue"), CM_ENVOYER_OrdreReseau).isEmpty());
    Envoyer(QStringLiteral("intrus"), CM_REPONDRE_OrdreReseau, ReponseEssai(QStringLiteral("forgée")));
    Patienter(100);
    Envoyer(QStringLiteral("logue"), CM_REPONDRE_OrdreReseau, ReponseEssai(QStringLiteral("du pair logué")));
  });
  EXPECT_EQ(envoyer(), QString::fromUtf8("du pair logué"));
  EXPECT_EQ(LireDonnees(QStringLiteral("intrus"), CM_ENVOYER_OrdreReseau, QStringLiteral("delai=1")), QByteArray());
}

TEST_F(ClientServeur, EnvoiSynchroneReentrantRefuseEtDelaiMaximal) {
  ActiverTcp();
  const int32_t ident = Connecter(QStringLiteral("a"));
  FComposant->SetDelaiMaxAttente(300);
  QString seconde;
  QTimer::singleShot(20, [&] {
    auto autre = OrdreVers(ident, 4);
    seconde = ExecuterSynchrone(autre.get());
  });
  auto ordre = CreerOrdre<TOrdreEssaiComposant>(
      CreerInterlocuteurClientUnique(78, FComposant, SelecteurTransportTcp, uint32_t(ident)).get());
  EXPECT_EQ(ExecuterSynchrone(ordre.get()),
            QString::fromUtf8("raises: Erreur réseau : probablement dûe à une perte de connexion"));
  EXPECT_EQ(seconde, QString::fromUtf8("EnvoyerOrdreReseauSynchrone : réentrance"));
  EXPECT_FALSE(FComposant->EstEnvoiSynchroneEnCours());
}

// The owner frees the component while it waits: the wait ends, and the component goes only once
// the send and every interlocutor have let it go.
TEST_F(ClientServeur, LibereePendantUneAttente) {
  ActiverTcp();
  const int32_t ident = Connecter(QStringLiteral("a"));
  auto ordre = OrdreVers(ident, 1);
  QTimer::singleShot(20, [this] {
    FComposant->Liberer();
    FComposant = nullptr;
  });
  EXPECT_EQ(ExecuterSynchrone(ordre.get()),
            QString::fromUtf8("raises: Erreur réseau : probablement dûe à une perte de connexion"));
  EXPECT_EQ(FPair.Commande(QStringLiteral("fermeture a delai=5")), QStringLiteral("FERME"));
  ordre.reset();
}

TEST_F(ClientServeur, OrdreAChiffrerJamaisSurUneConnexionClaire) {
  ActiverTcp();
  const int32_t claire = Connecter(QStringLiteral("claire"));
  const int32_t chiffree = Connecter(QStringLiteral("chiffree"));
  TypeInfosFluxDonnees flux;
  InitialiserInfosFlux(flux);
  flux.Format[IndiceFluxEnvoi].Genre = FormatFluxChiffre;
  flux.Format[IndiceFluxEnvoi].Cle = TypeChaineCourte60(QStringLiteral("clesession"));
  ASSERT_TRUE(FComposant->GetTransportTcp()->EcrireInfosFluxDonnees(chiffree, flux));

  TRef<IInterlocuteur> diffusion = CreerInterlocuteurDiffusionTCP(8, FComposant, nullptr);
  auto secret = CreerOrdre<TOrdreSecretComposant>(diffusion.get());
  TRef<IResultat> resultat;
  secret->Executer(TComportementAsynchrone::Classe(), 0x20, resultat);
  EXPECT_EQ(LireDonnees(QStringLiteral("claire"), CM_ENVOYER_OrdreReseau, QStringLiteral("delai=1")), QByteArray());
  TypeEnvoiOrdreReseau envoi;
  ASSERT_TRUE(TypeEnvoiOrdreReseau::Lire(
      LireDonnees(QStringLiteral("chiffree"), CM_ENVOYER_OrdreReseau, QString::fromUtf8("cle=clesession")), envoi));
  EXPECT_EQ(envoi.NomClasse.Texte(), QStringLiteral("TORDRESECRETCOMPOSANT"));

  // An ordinary order goes to both.
  auto ordinaire = CreerOrdre<TOrdreEtrangerComposant>(diffusion.get());
  ordinaire->Executer(TComportementAsynchrone::Classe(), 0x20, resultat);
  EXPECT_FALSE(LireDonnees(QStringLiteral("claire"), CM_ENVOYER_OrdreReseau).isEmpty());
  EXPECT_FALSE(LireDonnees(QStringLiteral("chiffree"), CM_ENVOYER_OrdreReseau, QString::fromUtf8("cle=clesession"))
                   .isEmpty());
  (void)claire;
}

// --- Activation -----------------------------------------------------------------------------------

TEST_F(ClientServeur, ActivationSousVetosEtRetourArriere) {
  struct Cas {
    const char* Nom;
    uint8_t Masque;
    bool VetoUdp, VetoTcp;
    bool UdpActif, TcpActif;
    bool Refus;  // ECS_OnRefusActivation
  };
  const Cas cas[] = {
      {"both", 3, true, true, true, true, false},
      {"UDP only", 1, true, true, true, false, false},
      {"TCP only", 2, true, true, false, true, false},
      {"UDP refused: TCP not even asked", 3, false, true, false, false, false},
      {"TCP refused", 3, true, false, false, false, true},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    FEvenements.clear();
    int demandesTcp = 0;
    FComposant->SurDemandeActivationUdp = [&](TCommunicationIp*) { return c.VetoUdp; };
    FComposant->SurDemandeActivationTcp = [&](TCommunicationIp*) {
      ++demandesTcp;
      return c.VetoTcp;
    };
    FComposant->ActiverCommunications(c.Masque);
    EXPECT_EQ(FComposant->EstUdpActif(), c.UdpActif);
    EXPECT_EQ(FComposant->EstActif(), c.TcpActif);
    EXPECT_EQ(FEvenements.contains(QStringLiteral("ECS_OnRefusActivation")), c.Refus);
    if (!c.VetoUdp) {
      EXPECT_EQ(demandesTcp, 0);
    }
    // An empty mask stops both.
    FComposant->DesactiverCommunications(MDA_Aucun, 0, false);
    EXPECT_FALSE(FComposant->EstUnTransportActif());
  }
}

TEST_F(ClientServeur, DesactivationSousVetos) {
  FComposant->ActiverCommunications(3);
  ASSERT_TRUE(FComposant->EstActif() && FComposant->EstUdpActif());
  bool accordTcp = false;
  FComposant->SurDemandeDesactivationTcp = [&](TCommunicationIp*) { return accordTcp; };
  FComposant->DesactiverCommunications(MDA_Aucun, 0, false);
  EXPECT_TRUE(FComposant->EstActif() && FComposant->EstUdpActif());
  EXPECT_FALSE(FEvenements.contains(QStringLiteral("ECS_QueryDesactivation")));
  // Forced: no veto is asked.
  FComposant->DesactiverCommunications(MDA_Aucun, TVmClientServeur::MasqueTcp, true);
  EXPECT_FALSE(FComposant->EstActif());
  EXPECT_TRUE(FComposant->EstUdpActif());
  accordTcp = true;
  FComposant->ActiverCommunications(TVmClientServeur::MasqueTcp);
  FComposant->DesactiverCommunications(MDA_Aucun, 0, false);
  EXPECT_FALSE(FComposant->EstUnTransportActif());
  EXPECT_TRUE(FEvenements.contains(QStringLiteral("ECS_QueryDesactivation")));
}

TEST_F(ClientServeur, EchecDActivationTcpRameneUdp) {
  QTcpServer occupant;
  ASSERT_TRUE(occupant.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
  FComposant->GetTransportTcp()->SetPortLocal(QString::number(occupant.serverPort()));
  EXPECT_THROW(FComposant->ActiverCommunications(3), EActivationImpossible);
  EXPECT_FALSE(FComposant->EstUnTransportActif());
}

// --- Server messages ------------------------------------------------------------------------------

TEST(MessageServeur, Disposition) {
  TypeMessageServeur message;
  message.Genre = 3;
  message.IdentConnexionDestination = 0x01020304;
  message.Login.FValeurCryptee[0] = 0xAA;
  message.Login.FValeurCryptee[67] = 0xBB;
  message.HeureEnvoi = 1.5;
  message.Texte = TypeChaineCourte255Ansi(QString::fromUtf8("Arrêt à 18 h"));
  message.Valeur = -2;
  const QByteArray octets = message.EnOctets();
  ASSERT_EQ(octets.size(), 424);
  QByteArray attendu(424, '\0');
  attendu[0] = 3;
  attendu.replace(8, 4, QByteArray::fromHex("04030201"));
  attendu[80] = char(0xAA);
  attendu[147] = char(0xBB);
  attendu.replace(152, 8, QByteArray::fromHex("000000000000f83f"));
  const QByteArray texte = QByteArray::fromHex("0c417272ea7420e0203138206800");
  attendu.replace(160, texte.size() - 1, texte.left(texte.size() - 1));
  attendu.replace(416, 4, QByteArray::fromHex("feffffff"));
  EXPECT_EQ(octets.toHex(), attendu.toHex());

  TypeMessageServeur relu;
  ASSERT_TRUE(TypeMessageServeur::Lire(octets, relu));
  EXPECT_EQ(relu.EnOctets(), octets);
  EXPECT_EQ(relu.Texte.TexteBorne(), QString::fromUtf8("Arrêt à 18 h"));
  for (int taille : {0, 423, 425}) EXPECT_FALSE(TypeMessageServeur::Lire(QByteArray(taille, '\0'), relu));
}

TEST_F(ClientServeur, MessageServeurDUnPairLogueSeulement) {
  ActiverTcp();
  const int32_t ident = Connecter(QStringLiteral("a"));
  std::vector<QString> recus;
  FComposant->SurMessageServeur = [&](const TypeMessageServeur& AMessage) {
    recus.push_back(AMessage.Texte.TexteBorne());
    return true;
  };
  TypeMessageServeur message;
  message.Texte = TypeChaineCourte255Ansi(QStringLiteral("avant login"));
  Envoyer(QStringLiteral("a"), CM_ENVOYER_MESSAGE, message.EnOctets());
  Patienter(200);
  EXPECT_TRUE(recus.empty());

  uint32_t article = 0;
  TypeClientIP client;
  ASSERT_TRUE(FComposant->GetTransportTcp()->LireClient(ident, article, client));
  client.Authentifie = true;
  client.Statut = AutoriseConsult;
  ASSERT_TRUE(FComposant->GetTransportTcp()->ModifierClient(article, client));
  message.Texte = TypeChaineCourte255Ansi(QStringLiteral("bonjour"));
  Envoyer(QStringLiteral("a"), CM_ENVOYER_MESSAGE, message.EnOctets());
  EXPECT_TRUE(Attendre([&] { return !recus.empty(); }));
  EXPECT_EQ(recus, std::vector<QString>{QStringLiteral("bonjour")});

  // Without the transport's record of the connection (transport stopped), nobody is logged in.
  FComposant->DesactiverCommunications(MDA_Aucun, TVmClientServeur::MasqueTcp, true);
  message.Texte = TypeChaineCourte255Ansi(QStringLiteral("transport arrêté"));
  const QByteArray octets = message.EnOctets();
  EXPECT_TRUE(FComposant->TraiterMessageServeur(sockaddr_in{}, {ident, GE_Unique}, CM_ENVOYER_MESSAGE, octets.constData(),
                                                uint32_t(octets.size())));
  EXPECT_EQ(recus.size(), 1u);
}

// --- Events ---------------------------------------------------------------------------------------

TEST(PublisherClientServeur, NomsDesEvenements) {
  struct Cas {
    int32_t Valeur;
    const char* Nom;
  };
  const Cas cas[] = {{0, "ECS_OnRefusActivation"},          {1, "ECS_QueryDesactivation"},
                     {2, "ECS_OnChangementActivationTcp"},  {3, "ECS_OnChangementBaseUtilisateurs"},
                     {5, "ECS_OnChangementStatut"},         {8, "ECS_OnErreurSocketTCP"},
                     {11, "ECS_OnChangementClientsAContacter"}};
  for (const Cas& c : cas) {
    EXPECT_EQ(TPublisherClientServeur::EvenementClientServeur(c.Valeur), QStringList{QString::fromLatin1(c.Nom)});
    EXPECT_EQ(TPublisherClientServeur::QuelEvenementClientServeur(QString::fromLatin1(c.Nom)), c.Valeur);
  }
  for (int32_t v : {-1, 4, 12}) EXPECT_TRUE(TPublisherClientServeur::EvenementClientServeur(v).isEmpty());
  EXPECT_EQ(TPublisherClientServeur::QuelEvenementClientServeur(QStringLiteral("ECS_Inconnu")), -1);
  EXPECT_EQ(TPublisherClientServeur::QuelEvenementClientServeur(QString()), -1);
}

TEST_F(ClientServeur, ChangementsDeLaBaseSuivisJusquALaLiberation) {
  std::vector<std::pair<int, uint32_t>> vus;
  std::vector<uint32_t> idents;
  FComposant->GetPublisher()->Abonner(
      TPublisherClientServeur::EvenementClientServeur(ECS_OnChangementBaseUtilisateurs),
      TypeCallbackNotification(&idents, [&](TPublisher*, const QStringList&, void* AData) {
        idents.push_back(*static_cast<uint32_t*>(AData));
      }));
  FComposant->SurChangementUtilisateur = [&](TypeGenreModif, uint32_t AIdent) { vus.push_back({1, AIdent}); };
  FComposant->SurChangementGroupeUtilisateurs = [&](TypeGenreModif, uint32_t AIdent) { vus.push_back({2, AIdent}); };
  FComposant->SurChangementProfilServeur = [&](TypeGenreModif, uint32_t AIdent) { vus.push_back({3, AIdent}); };
  FComposant->SurChangementAffectationUtilisateur = [&](TypeGenreModif, uint32_t AIdent) { vus.push_back({4, AIdent}); };
  ListeChangementUtilisateurs().Appeler(nullptr, GM_Creation, 11);
  ListeChangementGroupesUtilisateurs().Appeler(nullptr, GM_Modification, 12);
  ListeChangementProfilsServeurs().Appeler(nullptr, GM_Suppression, 13);
  ListeChangementAffectationsUtilisateurs().Appeler(nullptr, GM_Creation, 14);
  EXPECT_EQ(vus, (std::vector<std::pair<int, uint32_t>>{{1, 11}, {2, 12}, {3, 13}, {4, 14}}));
  EXPECT_EQ(idents, (std::vector<uint32_t>{11, 12, 13, 14}));

  const int32_t avant = ListeChangementUtilisateurs().Nombre();
  FInterlocuteur = nullptr;
  GetGestionnaireInterlocuteurs()->Vider();
  FComposant->Liberer();
  FComposant = nullptr;
  EXPECT_EQ(ListeChangementUtilisateurs().Nombre(), avant - 1);
  ListeChangementUtilisateurs().Appeler(nullptr, GM_Creation, 15);  // nobody left to call
}

TEST_F(ClientServeur, ErreursDeSocket) {
  std::vector<std::pair<TypeGenreErreurSocket, QString>> publiees;
  FComposant->GetPublisher()->Abonner(TPublisherClientServeur::EvenementClientServeur(ECS_OnErreurSocketTCP),
                                      TypeCallbackNotification(&publiees, [&](TPublisher*, const QStringList&, void* AData) {
                                        auto* m = static_cast<TypeMsgErreurSocketTCP*>(AData);
                                        publiees.push_back({m->ErrorEvent, m->Adresse});
                                      }));
  // Without a handler the code is cleared.
  int code = 7;
  FComposant->GererErreurSocketTcp(FComposant->GetTransportTcp(), nullptr, TypeGenreErreurSocket::Deconnexion, code);
  EXPECT_EQ(code, 0);
  // A handler decides, and may keep the code.
  int vus = 0;
  FComposant->SurErreurSocketTcp = [&](TCommunicationTcp*, TConnexionTcp*, TypeGenreErreurSocket& AGenre, int&) {
    ++vus;
    AGenre = TypeGenreErreurSocket::Lecture;
  };
  code = 9;
  FComposant->GererErreurSocketTcp(FComposant->GetTransportTcp(), nullptr, TypeGenreErreurSocket::Envoi, code);
  EXPECT_EQ(code, 9);
  EXPECT_EQ(vus, 1);
  ASSERT_EQ(publiees.size(), 2u);
  EXPECT_EQ(publiees[0].first, TypeGenreErreurSocket::Deconnexion);
  EXPECT_EQ(publiees[1].first, TypeGenreErreurSocket::Lecture);  // as the handler left it
}

// Without a handler, on a real connection: a send error keeps the connection, a disconnection
// error shows nothing, the others disconnect and show the error with the peer's address.
TEST_F(ClientServeur, ErreursDeSocketSurUneVraieConnexion) {
  ActiverTcp();
  TMessagesCaptures captures;
  struct Cas {
    const char* Nom;
    TypeGenreErreurSocket Genre;
    bool Deconnecte;
    const char* Message;  // nullptr: none
  };
  const Cas cas[] = {
      {"envoi", TypeGenreErreurSocket::Envoi, false, "Erreur d'envoi"},
      {"deconnexion", TypeGenreErreurSocket::Deconnexion, true, nullptr},
      {"lecture", TypeGenreErreurSocket::Lecture, true, "Erreur de lecture"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    captures.Espion->Messages.clear();
    const int32_t ident = Connecter(QString::fromLatin1(c.Nom));
    uint32_t article = 0;
    TypeClientIP client;
    ASSERT_TRUE(FComposant->GetTransportTcp()->LireClient(ident, article, client));
    ASSERT_TRUE(client.SocketClient);
    int code = 5;
    FComposant->GererErreurSocketTcp(FComposant->GetTransportTcp(), client.SocketClient, c.Genre, code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(FPair.Commande(QStringLiteral("fermeture %1 delai=%2").arg(QString::fromLatin1(c.Nom)).arg(c.Deconnecte ? 10 : 1)),
              c.Deconnecte ? QStringLiteral("FERME") : QStringLiteral("OUVERT"));
    if (!c.Message) {
      EXPECT_TRUE(captures.Espion->Messages.isEmpty()) << captures.Espion->Messages.join('|').toStdString();
    } else {
      ASSERT_EQ(captures.Espion->Messages.size(), 1);
      EXPECT_TRUE(captures.Espion->Messages[0].contains(QString::fromUtf8(c.Message)));
      EXPECT_TRUE(captures.Espion->Messages[0].contains(QStringLiteral("127.0.0.1")))
          << captures.Espion->Messages[0].toStdString();
    }
    FPair.Commande(QStringLiteral("fermer %1").arg(QString::fromLatin1(c.Nom)));
    EXPECT_TRUE(Attendre([&] { return !FComposant->GetTransportTcp()->ConnexionExiste(ident); }));
  }
}

// A relay passes the loss of a connection on through its linked component, as a silent
// disconnection; other relays, or a linked component that is stopped, pass nothing.
TEST_F(ClientServeur, DeconnexionTransmiseParLeComposantLie) {
  FLie = NouveauComposant();
  FLie->OnNouvelleConnexion = [this](int32_t ADemande, int32_t ANouveau) {
    FLie->GetTransportTcp()->EnvoyerReponseIdentConnexion(ADemande, ANouveau);
  };
  FLie->ActiverCommunications(TVmClientServeur::MasqueTcp);
  ASSERT_TRUE(FLie->EstActif());
  const int32_t identLie = FLie->GetTransportTcp()->GetProchainIdentConnexion();
  ASSERT_EQ(FPair.Commande(QStringLiteral("connecter lie %1").arg(FLie->GetTransportTcp()->GetPortServeur())),
            QStringLiteral("OK"));
  EXPECT_TRUE(Attendre([&] { return FLie->GetTransportTcp()->ConnexionExiste(identLie); }));
  EXPECT_TRUE(Lire(QStringLiteral("lie")).startsWith(QStringLiteral("TRAME 1 %1 ").arg(CM_REPONDRE_IDENT_CONNEXION, 0, 16)));
  struct Cas {
    const char* Nom;
    uint8_t GenreRelais;
    bool Lie;
    bool LieActif;
    bool Transmise;
  };
  const Cas cas[] = {
      {"kind 0", 0, true, true, true},       {"kind 2", 2, true, true, true},
      {"kind 1", 1, true, true, false},      {"no linked component", 0, false, true, false},
      {"linked component stopped", 0, true, false, false},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    FComposant->SetGenreRelais(c.GenreRelais);
    FComposant->SetComposantLie(c.Lie ? FLie : nullptr);
    if (!c.LieActif) FLie->DesactiverCommunications(MDA_Aucun, TVmClientServeur::MasqueTcp, true);
    FComposant->TransmettreDeconnexion(identLie, 0);
    const QStringList trame = Lire(QStringLiteral("lie"), QStringLiteral("delai=%1").arg(c.Transmise ? 10 : 1)).split(' ');
    if (c.Transmise) {
      ASSERT_EQ(trame.size(), 6);
      EXPECT_EQ(trame[2], QString::number(CM_DECONNEXION, 16));
      TypeDonneesDeconnexion donnees;
      ASSERT_TRUE(TypeDonneesDeconnexion::Lire(QByteArray::fromHex(trame[5].toLatin1()), donnees));
      EXPECT_EQ(donnees.Mode, MDA_Silencieux);
    } else {
      EXPECT_NE(trame.value(0), QStringLiteral("TRAME"));
    }
  }
  FComposant->SetComposantLie(nullptr);
}

// The component goes while its UDP transport is active again: the hooks the descendant installed
// are not called once the descendant is gone.
TEST_F(ClientServeur, CrochetsDuDescendantRetiresALaDestruction) {
  TComposantEssai::DescendantDetruit = false;
  TComposantEssai::AppelsApresDestruction = 0;
  FInterlocuteur = nullptr;
  GetGestionnaireInterlocuteurs()->Vider();
  TRef<ICommuniquantReseau> reference(FComposant);
  TComposantEssai* composant = FComposant;
  FComposant->Liberer();
  FComposant = nullptr;
  // Still referenced: started again meanwhile.
  composant->ActiverCommunications(TVmClientServeur::MasqueUdp);
  ASSERT_TRUE(composant->EstUdpActif());
  EXPECT_GT(composant->ChangementsPresents, 0);
  reference = nullptr;
  EXPECT_TRUE(TComposantEssai::DescendantDetruit);
  EXPECT_EQ(TComposantEssai::AppelsApresDestruction, 0);
}

}  // namespace
