/*
 * Checks the broadcast TCP and single-client network interlocutors against a fake component that
 * records each send instead of touching a network. The first fixture covers four things: how
 * option bits choose the destination, what the factories set, how connection state follows the
 * chosen transport, and how sending goes through the synchronous and asynchronous behaviours,
 * including the failure with no component or no TCP. The fake's Reponse is what every send
 * returns, and PendantEnvoiSynchrone lets a test play the peer inside a synchronous send. The
 * second fixture checks the exception answer from ConstruireReponseException: read back with
 * LireReponseOrdre, found by name in the meta-info, and byte-identical to RecevoirOrdre's refusal.
 */
#include "interlocuteurs_reseau.h"

#include "meta_info.h"
#include "reception_ordres.h"
#include "resultat.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace {

// A component without network: it notes every send and answers what the test sets.
class TCommuniquantEssai : public TObjetInterfacable, public ICommuniquantReseau {
  ORB_INTERFACES(TObjetInterfacable, ICommuniquantReseau)
 public:
  // One recorded send. Ordre is the pointer as given, so tests compare it by identity with the
  // order they created, never by content.
  struct Envoi {
    bool Synchrone;
    uint8_t Selecteur;
    TypeInfosEchange Destination;
    TOrdreReseau* Ordre;
    uint8_t Options;
  };

  TCommuniquantEssai() : TObjetInterfacable(true) {}

  // Records the send, then sets the result to Reponse, then runs the hook; the hook comes last so
  // it can replace the result or throw out of the send, as the exception tests need.
  void EnvoyerOrdreReseauSynchrone(uint8_t ASelecteur, const TypeInfosEchange& ADestination, TOrdreReseau* AOrdre,
                                   uint8_t AOptions, TRef<IResultat>& AResultat) override {
    Envois.push_back({true, ASelecteur, ADestination, AOrdre, AOptions});
    AResultat = Reponse;
    if (PendantEnvoiSynchrone) PendantEnvoiSynchrone(AOrdre, AResultat);
  }
  // Records and answers like the synchronous send, but never calls the peer hook.
  void EnvoyerOrdreReseauAsynchrone(uint8_t ASelecteur, const TypeInfosEchange& ADestination, TOrdreReseau* AOrdre,
                                    uint8_t AOptions, TRef<IResultat>& AResultat) override {
    Envois.push_back({false, ASelecteur, ADestination, AOrdre, AOptions});
    AResultat = Reponse;
  }
  // Both flags are read by EstConnecte and by the send path; tests set them before building an
  // interlocutor.
  bool EstUdpActif() override { return UdpActif; }
  bool EstTcpActif() override { return TcpActif; }

  std::vector<Envoi> Envois;
  bool UdpActif = true;
  bool TcpActif = true;
  // Null unless a test sets it, so sends then give back a null result.
  TRef<IResultat> Reponse;
  // Stands for the peer during a synchronous send.
  std::function<void(TOrdreReseau*, TRef<IResultat>&)> PendantEnvoiSynchrone;

 protected:
  // Protected, so the fake cannot be deleted directly or live on the stack; tests make it with
  // Creer and hold it in TRef.
  ~TCommuniquantEssai() override = default;
};

// An order that does nothing where it runs.
class TOrdreEssaiInterlocuteur : public TCommandeReseau {
  ORB_CLASSE(TOrdreEssaiInterlocuteur)
 public:
  using TCommandeReseau::TCommandeReseau;
  // The order is only a carrier for sends here; running it locally just leaves a null result.
  void Traiter(TRef<IResultat>& AResultat) override { AResultat = nullptr; }
};
// Registers the test order as a serialisable TCommandeReseau with its builder, so it can be
// written to bytes and rebuilt, as the request and answer tests do.
ORB_DEFINIR_SERIALIZABLE(TOrdreEssaiInterlocuteur, TCommandeReseau, &ConstruireObjet<TOrdreEssaiInterlocuteur>)

QString Message(const TRef<IResultat>& AResultat) { return AResultat ? AResultat->GetMessage() : QStringLiteral("<nil>"); }

// The exact text a send must fail with when there is no component or TCP is down; compared as a
// whole with GetMessage.
const QString ConnexionClose = QString::fromUtf8("Tentative d'envoi sur connexion close");

class InterlocuteursReseau : public ::testing::Test {
 protected:
  // gtest builds the fixture for each test, so each test starts with an empty send list and both
  // transports up.
  TRef<TCommuniquantEssai> FCommuniquant{Creer<TCommuniquantEssai>()};

  TRef<IInterlocuteur> Diffusion(TCommuniquantEssai* ACommuniquant) {
    // Number 8 and no proxy list, which the factory test checks as a null default list.
    return CreerInterlocuteurDiffusionTCP(8, ACommuniquant, nullptr);
  }
  TRef<IInterlocuteur> Unique(TCommuniquantEssai* ACommuniquant, uint8_t ASelecteur = SelecteurTransportTcp) {
    // Number 16 and connection 77, the identifier the destination tests expect back.
    return CreerInterlocuteurClientUnique(16, ACommuniquant, ASelecteur, 77);
  }
};

// --- Destinations ---------------------------------------------------------------------------------

TEST_F(InterlocuteursReseau, LesOptionsChoisissentLEnsembleDiffuse) {
  struct Cas {
    uint8_t Options;
    TypeGenreEchange Genre;
  };
  // The top three bits choose the broadcast set with 0x20 first, then 0x40, then 0x80; with none
  // of them set the set is all connected stations. Example: 0xC0 has 0x40 and 0x80, so 0x40 wins
  // and gives GE_TousLogues.
  const Cas cas[] = {
      {0x00, GE_TousConnectes},
      {0x1F, GE_TousConnectes},  // the low bits choose nothing
      {0x20, GE_TousConnectes},
      {0x40, GE_TousLogues},
      {0x80, GE_TousLoguesAvecBasePublieeDemandee},
      {0x60, GE_TousConnectes},  // 0x20 wins
      {0xA0, GE_TousConnectes},
      {0xC0, GE_TousLogues},     // 0x40 before 0x80
      {0xFF, GE_TousConnectes},
      {0x81, GE_TousLoguesAvecBasePublieeDemandee},
  };
  TRef<IInterlocuteur> interlocuteur = Diffusion(FCommuniquant.get());
  // GetDestinataire is reached through the concrete class; ASSERT stops the test if the factory
  // made another type.
  auto* diffusion = dynamic_cast<TInterlocuteurDiffusionTCP*>(interlocuteur.get());
  ASSERT_TRUE(diffusion);
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Options);
    const TypeInfosEchange destination = diffusion->GetDestinataire(c.Options);
    // A broadcast names no connection, so its identifier is always 0 in these cases.
    EXPECT_EQ(destination.IdentConnexion, 0);
    EXPECT_EQ(destination.Genre, c.Genre);
  }
}

TEST_F(InterlocuteursReseau, LeClientUniqueAdresseSaConnexionQuellesQueSoientLesOptions) {
  TRef<IInterlocuteur> interlocuteur = Unique(FCommuniquant.get());
  auto* unique = dynamic_cast<TInterlocuteurClientUnique*>(interlocuteur.get());
  ASSERT_TRUE(unique);
  // Every option value, 0xFF included, gives the same single connection.
  for (uint8_t options : {0x00, 0x20, 0x40, 0x80, 0xFF}) {
    const TypeInfosEchange destination = unique->GetDestinataire(options);
    EXPECT_EQ(destination.IdentConnexion, 77);
    EXPECT_EQ(destination.Genre, GE_Unique);
  }
}

// --- What the factories make ----------------------------------------------------------------------

TEST_F(InterlocuteursReseau, LesFabriquesDonnentNumeroSelecteurComportementEtListe) {
  // The raw pointer is taken before ownership moves into the factory, so the list can be compared
  // by identity afterwards.
  auto liste = std::make_unique<TListeProxiesServicesInvocables>();
  TListeProxiesServicesInvocables* attendue = liste.get();
  TRef<IInterlocuteur> diffusion = CreerInterlocuteurDiffusionTCP(8, FCommuniquant.get(), std::move(liste));
  EXPECT_EQ(diffusion->GetNumero(), 8);
  EXPECT_EQ(diffusion->GetDonnee(), TComportementAsynchrone::Classe());
  EXPECT_EQ(diffusion->GetListeProxiesParDefaut(), attendue);
  // A default-constructed GUID resolves to the same default list.
  EXPECT_EQ(diffusion->GetListeProxies(TGUID()), attendue);
  EXPECT_EQ(dynamic_cast<TInterlocuteurReseau*>(diffusion.get())->GetSelecteurTransport(), SelecteurTransportTcp);

  EXPECT_EQ(Diffusion(FCommuniquant.get())->GetListeProxiesParDefaut(), nullptr);

  TRef<IInterlocuteur> unique = CreerInterlocuteurClientUnique(0, FCommuniquant.get(), SelecteurTransportUdp, 5);
  EXPECT_EQ(unique->GetNumero(), 0);
  EXPECT_EQ(unique->GetDonnee(), TComportementAsynchrone::Classe());
  EXPECT_EQ(dynamic_cast<TInterlocuteurReseau*>(unique.get())->GetSelecteurTransport(), SelecteurTransportUdp);
  // Compared as ICommuniquantReseau pointers, because with two bases the interface's address can
  // differ from the object's own address.
  EXPECT_EQ(dynamic_cast<TInterlocuteurReseau*>(unique.get())->GetCommuniquant().get(),
            static_cast<ICommuniquantReseau*>(FCommuniquant.get()));

  // The interfaces the behaviours and the network layer ask for.
  EXPECT_TRUE(Supports<IInterlocuteurReseau>(unique));
  EXPECT_TRUE(Supports<IComportementSynchrone>(unique));
  EXPECT_TRUE(Supports<IComportementAsynchrone>(unique));
}

TEST_F(InterlocuteursReseau, LInterlocuteurTientLeComposantJusquASaDestruction) {
  // Counted relative to the start, since the fixture's TRef already holds references; the
  // interlocutor adds one and gives it back when destroyed.
  const int32_t avant = FCommuniquant->CompteurReferences();
  {
    TRef<IInterlocuteur> interlocuteur = Unique(FCommuniquant.get());
    EXPECT_EQ(FCommuniquant->CompteurReferences(), avant + 1);
  }
  EXPECT_EQ(FCommuniquant->CompteurReferences(), avant);
}

TEST_F(InterlocuteursReseau, EstConnecteSelonLeTransportChoisi) {
  struct Cas {
    bool AvecComposant;
    uint8_t Selecteur;
    bool Udp, Tcp;
    bool Attendu;
  };
  // No component is never connected; the UDP selector follows UdpActif and the TCP selector
  // TcpActif; selector 2 is neither and stays unconnected with both transports up.
  const Cas cas[] = {
      {false, SelecteurTransportTcp, true, true, false},
      {true, SelecteurTransportUdp, true, false, true},
      {true, SelecteurTransportUdp, false, true, false},
      {true, SelecteurTransportTcp, false, true, true},
      {true, SelecteurTransportTcp, true, false, false},
      {true, 2, true, true, false},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(::testing::Message() << c.AvecComposant << " " << int(c.Selecteur) << c.Udp << c.Tcp);
    FCommuniquant->UdpActif = c.Udp;
    FCommuniquant->TcpActif = c.Tcp;
    // A new interlocutor for each case, made after the flags are set.
    TRef<IInterlocuteur> interlocuteur = Unique(c.AvecComposant ? FCommuniquant.get() : nullptr, c.Selecteur);
    TRef<IInterlocuteurReseau> reseau = Supports<IInterlocuteurReseau>(interlocuteur);
    ASSERT_TRUE(reseau);
    EXPECT_EQ(reseau->EstConnecte(), c.Attendu);
  }
}

// --- Sending through the behaviours ---------------------------------------------------------------

TEST_F(InterlocuteursReseau, ChaqueComportementPasseParSonEnvoi) {
  // Both sends give back this error; only the synchronous result is checked against it.
  FCommuniquant->Reponse = TRef<IResultat>(CreerErreur(QStringLiteral("réponse")));
  TRef<IInterlocuteur> interlocuteur = Diffusion(FCommuniquant.get());
  auto ordre = CreerOrdre<TOrdreEssaiInterlocuteur>(interlocuteur.get());

  TRef<IResultat> resultat;
  // Option 0x40 reaches the fake unchanged and picks GE_TousLogues, as in the destination table.
  ordre->Executer(TComportementSynchrone::Classe(), 0x40, resultat);
  EXPECT_EQ(Message(resultat), QStringLiteral("réponse"));
  // Without a behaviour, the interlocutor's own: the asynchronous one.
  ordre->Executer(nullptr, 0x80, resultat);

  // Exactly one send per call, in call order: the synchronous one first.
  ASSERT_EQ(FCommuniquant->Envois.size(), 2u);
  const auto& synchrone = FCommuniquant->Envois[0];
  EXPECT_TRUE(synchrone.Synchrone);
  EXPECT_EQ(synchrone.Selecteur, SelecteurTransportTcp);
  EXPECT_EQ(synchrone.Destination, (TypeInfosEchange{0, GE_TousLogues}));
  EXPECT_EQ(synchrone.Ordre, ordre.get());
  EXPECT_EQ(synchrone.Options, 0x40);
  const auto& asynchrone = FCommuniquant->Envois[1];
  EXPECT_FALSE(asynchrone.Synchrone);
  EXPECT_EQ(asynchrone.Destination, (TypeInfosEchange{0, GE_TousLoguesAvecBasePublieeDemandee}));
  EXPECT_EQ(asynchrone.Options, 0x80);
}

TEST_F(InterlocuteursReseau, SansComposantOuSansTcpLEnvoiEchoueSansRienEnvoyer) {
  struct Cas {
    bool AvecComposant;
    uint8_t Selecteur;
    bool Tcp;
    bool Udp;
  };
  // The TCP transport decides, whatever transport the interlocutor uses.
  const Cas cas[] = {
      {false, SelecteurTransportTcp, true, true},
      {true, SelecteurTransportTcp, false, true},
      {true, SelecteurTransportUdp, false, true},
  };
  // Each case fails both behaviours: note that UDP is up with the UDP selector in the last case,
  // yet the send still fails because TCP is down.
  for (const Cas& c : cas) {
    for (TypeComportement comportement : {TComportementSynchrone::Classe(), TComportementAsynchrone::Classe()}) {
      SCOPED_TRACE(::testing::Message() << c.AvecComposant << int(c.Selecteur) << comportement->NomClasse());
      // The fixture's fake is shared by every pass of the loop, so both flags are set again each
      // time.
      FCommuniquant->TcpActif = c.Tcp;
      FCommuniquant->UdpActif = c.Udp;
      TRef<IInterlocuteur> interlocuteur = Unique(c.AvecComposant ? FCommuniquant.get() : nullptr, c.Selecteur);
      auto ordre = CreerOrdre<TOrdreEssaiInterlocuteur>(interlocuteur.get());
      TRef<IResultat> resultat;
      ordre->Executer(comportement, 0, resultat);
      ASSERT_TRUE(resultat);
      EXPECT_TRUE(resultat->EstErreur());
      EXPECT_EQ(resultat->GetMessage(), ConnexionClose);
      // Nothing was sent in any earlier pass either, so the list stays empty across the whole
      // loop.
      EXPECT_TRUE(FCommuniquant->Envois.empty());
    }
  }
}

TEST_F(InterlocuteursReseau, LeClientUniqueEnvoieSurSonTransportASaConnexion) {
  TRef<IInterlocuteur> interlocuteur = Unique(FCommuniquant.get(), SelecteurTransportUdp);
  auto ordre = CreerOrdre<TOrdreEssaiInterlocuteur>(interlocuteur.get());
  TRef<IResultat> resultat;
  // Option 0x20 would pick a broadcast set, but the single client ignores it and sends over UDP to
  // connection 77.
  ordre->Executer(TComportementSynchrone::Classe(), 0x20, resultat);
  ASSERT_EQ(FCommuniquant->Envois.size(), 1u);
  EXPECT_EQ(FCommuniquant->Envois[0].Selecteur, SelecteurTransportUdp);
  EXPECT_EQ(FCommuniquant->Envois[0].Destination, (TypeInfosEchange{77, GE_Unique}));
}

// --- The answer carrying an exception -------------------------------------------------------------

class ReponseException : public ::testing::Test {
 protected:
  // Registers the test order's meta-info once for the suite, so its class can be found by name
  // when bytes are read back.
  static void SetUpTestSuite() { DeclarerMetaInfoClasse<TOrdreEssaiInterlocuteur>(); }

  // What the waiting peer gets when it reads the answer to its order: the class and message of
  // the exception raised, and whether it is marked as remote.
  struct Levee {
    QString Classe;
    QString Message;
    bool Distante = false;
  };
  // Reads the bytes into a fresh order with no interlocutor and records the exception raised. A
  // serialisable exception keeps its remote flag; any other Exception is recorded as not remote.
  // If nothing is thrown the result is empty, with Distante false.
  static Levee LireCommeLePair(const QByteArray& AReponse) {
    auto ordre = CreerOrdre<TOrdreEssaiInterlocuteur>();
    TRef<IResultat> resultat;
    Levee levee;
    try {
      LireReponseOrdre(AReponse, ordre.get(), resultat);
    } catch (const EExceptionSerialisable& e) {
      levee = {e.NomClasse(), e.Message(), e.EstDistante()};
    } catch (const Exception& e) {
      levee = {e.NomClasse(), e.Message(), false};
    }
    return levee;
  }
};

TEST_F(ReponseException, LExceptionEstLeveeChezLePairAvecSonMessage) {
  struct Cas {
    const char* Nom;
    std::function<TReponseOrdreReseau()> Construire;
    QString Message;
    // Exceptions that are not serialisable arrive under this class; only EResultat below keeps its
    // own.
    QString Classe = QStringLiteral("EExceptionSerialisable");
  };
  const QString accents = QString::fromUtf8("Écriture refusée : « base » verrouillée");
  // Cases cover a standard exception, non-ASCII text that must survive the round trip, an empty
  // message, and differing trailing arguments that must change neither class nor message.
  const Cas cas[] = {
      {"runtime_error", [] { return ConstruireReponseException(std::runtime_error("M"), nullptr, 16, 3); },
       QStringLiteral("M")},
      {"Exception",
       [&] { return ConstruireReponseException(Exception(accents), nullptr, 0, 3); }, accents},
      {"EExceptionSerialisable",
       [] {
         return ConstruireReponseException(EExceptionSerialisable(QStringLiteral("sérialisable")), nullptr, 16, 9);
       },
       QString::fromUtf8("sérialisable")},
      {"message vide", [] { return ConstruireReponseException(std::runtime_error(""), nullptr, 0, 0); }, QString()},
      // A serialisable exception keeps its own class.
      {"EResultat",
       [] {
         return ConstruireReponseException(EResultat(TRef<IResultat>(CreerErreur(QStringLiteral("refus")))), nullptr,
                                           16, 2);
       },
       QStringLiteral("refus"), QStringLiteral("EResultat")},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    const TReponseOrdreReseau reponse = c.Construire();
    // Every answer travels under the one class name, whatever exception it carries.
    EXPECT_EQ(reponse.NomClasse, QStringLiteral("TORDREDECLENCHEREXCEPTION"));
    const Levee levee = LireCommeLePair(reponse.Octets);
    EXPECT_EQ(levee.Classe, c.Classe);
    EXPECT_EQ(levee.Message, c.Message);
    // Each exception read back is marked remote, including the empty-message one.
    EXPECT_TRUE(levee.Distante);
  }
}

TEST_F(ReponseException, LeNomDEnvoiEstCeluiQuiOuvreLesOctets) {
  // The class is found by that name on the receiving side.
  const TReponseOrdreReseau reponse = ConstruireReponseException(std::runtime_error("x"), nullptr, 16, 1);
  // The name must resolve through the meta-info registry to TOrdreDeclencherException's own
  // descriptor.
  TRef<IMetaInfo> meta = TSingletonMetaInfo::GetMetaInfoParNom(reponse.NomClasse);
  ASSERT_TRUE(meta);
  TRef<IMetaInfoClasse> classe = Supports<IMetaInfoClasse>(meta);
  ASSERT_TRUE(classe);
  EXPECT_EQ(classe->GetClasse(), &TOrdreDeclencherException::DescripteurClasse);
  // The bytes are the object form: the same name first (a UTF-8 string of the binary formatter).
  EXPECT_TRUE(reponse.Octets.contains(reponse.NomClasse.toUtf8()));
}

TEST_F(ReponseException, LePairQuiAttendLeveLExceptionDeLaReponse) {
  // A synchronous send whose peer answers with the exception order: the caller gets the
  // exception, marked as remote, with the message the peer gave.
  TRef<TCommuniquantEssai> communiquant(Creer<TCommuniquantEssai>());
  // Acts as the peer: builds the exception answer for the order's origin connection and reads it
  // into the order, so LireReponseOrdre throws inside the send and the exception leaves Executer.
  communiquant->PendantEnvoiSynchrone = [](TOrdreReseau* AOrdre, TRef<IResultat>& AResultat) {
    const TReponseOrdreReseau reponse =
        ConstruireReponseException(std::runtime_error("M"), nullptr, 16, AOrdre->IdentifiantConnexionOrigine());
    LireReponseOrdre(reponse.Octets, AOrdre, AResultat);
  };
  TRef<IInterlocuteur> interlocuteur = CreerInterlocuteurClientUnique(16, communiquant.get(), SelecteurTransportTcp, 3);
  auto ordre = CreerOrdre<TOrdreEssaiInterlocuteur>(interlocuteur.get());
  TRef<IResultat> resultat;
  try {
    ordre->Executer(TComportementSynchrone::Classe(), 0, resultat);
    // Reached only if Executer returned without throwing.
    ADD_FAILURE() << "no exception";
  } catch (const EExceptionSerialisable& e) {
    EXPECT_EQ(e.NomClasse(), QStringLiteral("EExceptionSerialisable"));
    EXPECT_EQ(e.Message(), QStringLiteral("M"));
    EXPECT_TRUE(e.EstDistante());
  }
}

TEST_F(ReponseException, MemesOctetsQueLeRefusDUnOrdreRecu) {
  // A waiting request for a class this side does not allow is refused by the receiving side with
  // an answer made the same way: the two must agree byte for byte.
  TRef<TCommuniquantEssai> communiquant(Creer<TCommuniquantEssai>());
  QByteArray requete;
  // Captures the request bytes the order would put on the wire; the result is left untouched.
  communiquant->PendantEnvoiSynchrone = [&](TOrdreReseau* AOrdre, TRef<IResultat>&) {
    requete = EcrireRequeteOrdre(AOrdre);
  };
  TRef<IInterlocuteur> interlocuteur = CreerInterlocuteurClientUnique(16, communiquant.get(), SelecteurTransportTcp, 3);
  auto ordre = CreerOrdre<TOrdreEssaiInterlocuteur>(interlocuteur.get());
  TRef<IResultat> resultat;
  ordre->Executer(TComportementSynchrone::Classe(), 0, resultat);
  ASSERT_FALSE(requete.isEmpty());

  // With the test order's class no longer allowed, the receiving side refuses the request it would
  // otherwise run.
  TOrdresAutorises::Retirer(&TOrdreEssaiInterlocuteur::DescripteurClasse);
  // The refusal gives its message in Erreur and ready answer bytes in Reponse.
  const TReceptionOrdre reception = RecevoirOrdre(requete, 1, nullptr, 4);
  ASSERT_TRUE(reception.ReponseAttendue);
  ASSERT_FALSE(reception.Erreur.isEmpty());
  // Built with the refusal's own message and the same trailing values, so the two answers can
  // match byte for byte.
  const TReponseOrdreReseau reponse =
      ConstruireReponseException(EExceptionOrdreRefuse(reception.Erreur), nullptr, 16, 4);
  EXPECT_EQ(reponse.Octets, reception.Reponse);
}

}  // namespace
