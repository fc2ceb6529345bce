/*
 * Checks network orders end to end: their request and response bytes against vectors from a Python
 * generator, and how Executer dispatches by behaviour class and interlocutor. It also covers the
 * receiving side's refusals in RecevoirOrdre, how LireReponseOrdre reads unexpected, unreadable or
 * exception answers, the exception-carrying order, the server-stop rule and the asynchronous wait.
 * TInterlocuteurBoucle joins sender and receiver in one process: Executer hands it the order, it
 * writes the request, and for a waiting order it passes the bytes to RecevoirOrdre and reads the
 * reply back into the same order. The fixture declares the test classes' meta-information once per
 * suite so class names in bytes resolve. Before each test it grants every order class to client
 * type 1, and it clears those grants after the test, so authorisation results depend on that
 * setup.
 */
#include "aide_formatteur.h"
#include "attente_retour.h"
#include "formatteur_binaire.h"
#include "interlocuteur.h"
#include "ordre_reseau.h"
#include "reception_ordres.h"
#include "resultat.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Keys are the names used by the tests below; on this const map, operator[] gives an empty
// QByteArray for a missing key.
const QMap<QString, QByteArray>& VecteursOrdreReseau() { return VecteursDe(QStringLiteral("vecteurs_ordres.py")); }

// A command of seven letters with one Cardinal "X" after its result. Its work counts its runs,
// notes whether it ran synchronously, answers a TErreur "x" when X is 5 and raises what it is told.
class TOrdreA : public TCommandeReseau {
  ORB_CLASSE(TOrdreA)
  ORB_PROPRIETES_PUBLIEES(TCommandeReseau, {1, "X", "Cardinal", TTypeKind::tkInteger})
 public:
  using TCommandeReseau::TCommandeReseau;
  uint32_t X() { return GetParametreCardinal(1); }
  void SetX(uint32_t AValeur) { SetParametreCardinal(1, AValeur); }

  // Lever runs before AResultat is set, so a throwing Lever leaves the caller's result as it was;
  // with X of 5 the result is the error "x", and any other X gives null.
  void Traiter(TRef<IResultat>& AResultat) override {
    ++Executions;
    // Captured during the work so a test can compare it with SynchroneMaintenant() once Executer
    // has returned.
    SynchronePendant = SynchroneMaintenant();
    if (Lever) Lever();
    AResultat = X() == 5 ? TRef<IResultat>(CreerErreur(QStringLiteral("x"))) : nullptr;
  }

  // Static, so it is shared by every instance, including those the receiving side builds from
  // bytes; SetUp and the case loops reset it to 0.
  static inline int Executions = 0;
  bool SynchronePendant = false;
  // Empty by default; a test sets it to make the work throw mid-way.
  std::function<void()> Lever;
};
ORB_DEFINIR_SERIALIZABLE(TOrdreA, TCommandeReseau, &ConstruireObjet<TOrdreA>)

// An order that raises, where it runs, a local "server must stop" failure.
class TOrdreArret : public TOrdreReseau {
  ORB_CLASSE(TOrdreArret)
 public:
  using TOrdreReseau::TOrdreReseau;
  void Traiter(TRef<IResultat>&) override {
    throw EExceptionArretServeurNecessaire(TRef<IResultat>(CreerErreur(QStringLiteral("disque plein"))));
  }
};
ORB_DEFINIR_SERIALIZABLE(TOrdreArret, TOrdreReseau, &ConstruireObjet<TOrdreArret>)

// A peer reached without network: each order sent is written as a request; a synchronous one is
// received by RecevoirOrdre as the peer would, and its answer read back into the order.
class TInterlocuteurBoucle : public TInterlocuteur, public IComportementSynchrone, public IComportementAsynchrone {
  ORB_INTERFACES(TInterlocuteur, IComportementSynchrone, IComportementAsynchrone)
 public:
  // ADonnee is this peer's own behaviour class, null unless given.
  explicit TInterlocuteurBoucle(TypeComportement ADonnee = nullptr) : TInterlocuteur(3, ADonnee) {}

  // Reached by both the synchronous and asynchronous behaviours; every call appends the request
  // bytes and send options in call order, so tests can index them.
  void ExecuterOrdre(TOrdreReseau* AOrdre, uint8_t AOptionsEnvoi, TRef<IResultat>& AResultat) override {
    Requetes << EcrireRequeteOrdre(AOrdre);
    Options << AOptionsEnvoi;
    // Cleared first, so an asynchronous send always leaves AResultat null, as the "asynchrone par
    // la boucle" case expects.
    AResultat = nullptr;
    // Only a waiting order is delivered; an asynchronous one stays a written request, with nothing
    // added to Reponses.
    if (!AOrdre->SynchroneMaintenant()) return;
    // Delivered as from client type TypeClient, which is 1 and granted in SetUp, and from
    // connection Connexion, which TOrdreIdentifiantConnexion reports back.
    const TReceptionOrdre reception = RecevoirOrdre(Requetes.last(), TypeClient, nullptr, Connexion);
    Reponses << reception.Reponse;
    // Fills AResultat and the order's stored result from the reply, and throws if the reply
    // carries an exception.
    LireReponseOrdre(reception.Reponse, AOrdre, AResultat);
  }

  QList<QByteArray> Requetes;
  QList<QByteArray> Reponses;
  QList<uint8_t> Options;
  uint32_t TypeClient = 1;
  uint32_t Connexion = 42;
};

// Deduces T so that a raw pointer from Creer can be wrapped in a TRef without naming its type.
template <class T>
TRef<T> CreerRef(T* AObjet) {
  return TRef<T>(AObjet);
}

// Reads one order in request form, by its class name (the caller owns it).
TObject* LireObjetBinaireMode(const QByteArray& AOctets) {
  TBinaryFormatter* lecteur = LecteurSur<TBinaryFormatter>(AOctets);
  // TFin releases the reader on every exit path, including when LireObjet throws on bad bytes.
  struct TFin {
    TBinaryFormatter* F;
    ~TFin() { F->Liberer(); }
  } fin{lecteur};
  // Reads in request mode, where the class name comes first, against TOrdreReseau's class
  // descriptor.
  return lecteur->LireObjet(TFSModeRequete::Classe(), &TOrdreReseau::DescripteurClasse);
}

// A null result prints as "<nil>", so expectations can compare absent and present results as
// strings.
QString MessageOrdreReseau(IResultat* AResultat) { return AResultat ? AResultat->GetMessage() : QStringLiteral("<nil>"); }

// The exception a call raises, as its class name and message ("" when none).
template <class F>
QString LeveeOrdreReseau(F AAppel) {
  // Only Exception-derived throws are caught; anything else escapes and fails the test.
  try {
    AAppel();
  } catch (const Exception& e) {
    return e.NomClasse() + QStringLiteral(": ") + e.Message();
  }
  return QString();
}

class OrdreReseau : public ::testing::Test {
 protected:
  // Declared once per suite so the class names in request bytes resolve to TOrdreA and
  // TOrdreArret.
  static void SetUpTestSuite() {
    DeclarerMetaInfoClasse<TOrdreA>();
    DeclarerMetaInfoClasse<TOrdreArret>();
  }
  // Each order class is granted to client type 1 only, so a request from type 2 is refused, which
  // RefusDesRequetes relies on.
  void SetUp() override {
    TOrdreA::Executions = 0;
    TOrdresAutorises::Autoriser(&TOrdreA::DescripteurClasse, 1);
    TOrdresAutorises::Autoriser(&TOrdreIdentifiantConnexion::DescripteurClasse, 1);
    TOrdresAutorises::Autoriser(&TOrdreArret::DescripteurClasse, 1);
    TOrdresAutorises::Autoriser(&TOrdreDeclencherException::DescripteurClasse, 1);
  }
  // Clearing the grants keeps them from leaking into the next test.
  void TearDown() override { TOrdresAutorises::Vider(); }
};

}  // namespace

// --- Wire layouts -----------------------------------------------------------------------------

TEST_F(OrdreReseau, RequetesEtReponsesOctetPourOctet) {
  auto boucle = CreerRef(Creer<TInterlocuteurBoucle>());
  auto ordre = CreerOrdre<TOrdreA>(static_cast<IInterlocuteur*>(boucle.get()));
  ordre->SetX(5);
  TRef<IResultat> resultat;
  // The same order is sent twice: synchronously with options 0, then asynchronously with 0x40. The
  // loop peer records both requests and passes the options through unchanged.
  ordre->Executer(TComportementSynchrone::Classe(), 0, resultat);
  ordre->Executer(TComportementAsynchrone::Classe(), 0x40, resultat);
  ASSERT_EQ(boucle->Requetes.size(), 2);
  // The two requests differ in the synchronous flag that follows the class name.
  EXPECT_EQ(boucle->Requetes[0], VecteursOrdreReseau()["ordre7_requete_synchrone"]);
  EXPECT_EQ(boucle->Requetes[1], VecteursOrdreReseau()["ordre7_requete_asynchrone"]);
  EXPECT_EQ(boucle->Options, (QList<uint8_t>{0, 0x40}));
  // The peer ran it and answered its error "x", read back into the order.
  EXPECT_EQ(boucle->Reponses[0], VecteursOrdreReseau()["ordre7_reponse_erreur_x"]);
  // X is 5, so the peer's TOrdreA answered "x", and the synchronous send stored that error as the
  // order's result.
  EXPECT_EQ(MessageOrdreReseau(ordre->GetResultatTraiter().get()), QStringLiteral("x"));

  struct Cas {
    const char* vecteur;
    TRef<IResultat> resultat;
  };
  // A nameless error with two child errors, one of them a non-ASCII message, covers nested results
  // and UTF-8 text.
  TRef<IResultat> arbre(CreerErreur(QString()));
  arbre->AjouterResultat(TRef<IResultat>(CreerErreur(QStringLiteral("a"))).get());
  arbre->AjouterResultat(TRef<IResultat>(CreerErreur(QStringLiteral("é"))).get());
  const Cas cas[] = {{"ordre7_reponse_nil", nullptr},
                     {"ordre7_reponse_erreur_x", TRef<IResultat>(CreerErreur(QStringLiteral("x")))},
                     {"ordre7_reponse_erreur_arbre", arbre}};
  for (const Cas& c : cas) {
    auto o = CreerOrdre<TOrdreA>();
    o->SetX(9);  // request only: absent from the response
    o->SetResultatTraiter(c.resultat.get());
    TFormateurEssai<TBinaryFormatter> f(TEncoding::UTF8, true);
    // Response mode writes the result and not the request parameters, so none of the vectors
    // carries X.
    f->EcrireObjet(o.get(), TFSModeReponse::Classe());
    EXPECT_EQ(f.Octets(), VecteursOrdreReseau()[c.vecteur]) << c.vecteur;
    // Read back into another order of the class.
    auto lu = CreerOrdre<TOrdreA>();
    TRef<IResultat> r;
    LireReponseOrdre(f.Octets(), lu.get(), r);
    EXPECT_EQ(MessageOrdreReseau(r.get()), MessageOrdreReseau(c.resultat.get())) << c.vecteur;
    // X stays 0 on the reading order because the response does not carry it.
    EXPECT_EQ(lu->X(), 0u);
  }
}

TEST_F(OrdreReseau, IdentifiantConnexion) {
  auto boucle = CreerRef(Creer<TInterlocuteurBoucle>());
  boucle->Connexion = 42;
  // Sent synchronously through the loop, whose connection number 42 the receiving side puts into
  // the answer.
  EXPECT_EQ(TOrdreIdentifiantConnexion::DemanderIdentifiantConnexion(boucle.get()), 42u);
  // The request carries no parameter; the response the result and the number.
  EXPECT_EQ(boucle->Requetes.value(0), VecteursOrdreReseau()["identifiant_connexion_requete"]);
  EXPECT_EQ(boucle->Reponses.value(0), VecteursOrdreReseau()["identifiant_connexion_reponse_42"]);

  auto ordre = CreerOrdre<TOrdreIdentifiantConnexion>();
  TRef<IResultat> r;
  // The vector holds the largest 32-bit value, which checks that the number is read as unsigned.
  LireReponseOrdre(VecteursOrdreReseau()["identifiant_connexion_reponse_max"], ordre.get(), r);
  EXPECT_EQ(ordre->GetIdentifiantConnexion(), 0xFFFFFFFFu);
  // A successful answer carries no result, so r stays null.
  EXPECT_FALSE(r);
  // Without interlocutor nothing is asked.
  EXPECT_EQ(TOrdreIdentifiantConnexion::DemanderIdentifiantConnexion(nullptr), 0u);
}

// --- Execution --------------------------------------------------------------------------------

TEST_F(OrdreReseau, ExecuterSelonLeComportement) {
  auto boucle = CreerRef(Creer<TInterlocuteurBoucle>());
  auto sansComportement = CreerRef(Creer<TInterlocuteur>(7, nullptr));
  auto localParDefaut = CreerRef(Creer<TInterlocuteur>(8, TComportementLocal::Classe()));
  struct Cas {
    const char* nom;
    TypeComportement comportement;
    IInterlocuteur* interlocuteur;
    int executions;
    QString resultat;
  };
  // Each case resets Executions and starts from an "ancien" result. A path that ends with null
  // shows "<nil>", and one that runs TOrdreA with X 5 shows "x". For example, a synchronous send
  // with no interlocutor runs nothing and still clears the old result.
  const Cas cas[] = {
      {"ni classe ni interlocuteur", nullptr, nullptr, 0, QStringLiteral("<nil>")},
      {"interlocuteur sans comportement", nullptr, sansComportement.get(), 0, QStringLiteral("<nil>")},
      {"comportement de l'interlocuteur", nullptr, localParDefaut.get(), 1, QStringLiteral("x")},
      {"local", TComportementLocal::Classe(), nullptr, 1, QStringLiteral("x")},
      {"synchrone sans interlocuteur", TComportementSynchrone::Classe(), nullptr, 0, QStringLiteral("<nil>")},
      {"asynchrone sans interlocuteur", TComportementAsynchrone::Classe(), nullptr, 0, QStringLiteral("<nil>")},
      {"synchrone non implémenté", TComportementSynchrone::Classe(), sansComportement.get(), 0,
       QStringLiteral("Le comportement client serveur TComportementSynchrone n'est pas implémenté par la classe")},
      {"asynchrone non implémenté", TComportementAsynchrone::Classe(), sansComportement.get(), 0,
       QStringLiteral("Le comportement client serveur TComportementAsynchrone n'est pas implémenté par la classe")},
      {"synchrone par la boucle", TComportementSynchrone::Classe(), boucle.get(), 1, QStringLiteral("x")},
      {"asynchrone par la boucle", TComportementAsynchrone::Classe(), boucle.get(), 0, QStringLiteral("<nil>")},
  };
  for (const Cas& c : cas) {
    TOrdreA::Executions = 0;
    auto ordre = CreerOrdre<TOrdreA>(c.interlocuteur);
    ordre->SetX(5);
    // Starting non-null shows that every path overwrites the result, even the paths that run
    // nothing.
    TRef<IResultat> resultat(CreerErreur(QStringLiteral("ancien")));
    ordre->Executer(c.comportement, 0, resultat);
    EXPECT_EQ(TOrdreA::Executions, c.executions) << c.nom;
    EXPECT_EQ(MessageOrdreReseau(resultat.get()), c.resultat) << c.nom;
  }

  // The local behaviour given anything else than an order.
  TRef<IResultat> resultat;
  // A TResultat is not an order, so the local behaviour answers an error naming its class instead
  // of running anything.
  TRef<IResultat> pasUnOrdre = CreerResultat<TResultat>();
  // Cast through TResultat to reach its TObjetSerialisable base, the type that Traiter takes.
  TComportementLocal::Classe()->Traiter(dynamic_cast<TObjetSerialisable*>(static_cast<TResultat*>(pasUnOrdre.get())),
                                        nullptr, 0, resultat);
  EXPECT_EQ(MessageOrdreReseau(resultat.get()), QStringLiteral("L'objet de classe TResultat n'est pas un TOrdreReseau"));
}

TEST_F(OrdreReseau, SynchroneMaintenantPendantEtApres) {
  auto boucle = CreerRef(Creer<TInterlocuteurBoucle>());
  // A command (not always synchronous) tells the peer whether it waits.
  auto commande = CreerOrdre<TOrdreIdentifiantConnexion>(static_cast<IInterlocuteur*>(boucle.get()));
  EXPECT_FALSE(commande->ToujoursSynchrone());
  TRef<IResultat> r;
  // Sent asynchronously first, then synchronously, so the two requests differ only in the flag.
  commande->Executer(TComportementAsynchrone::Classe(), 0, r);
  commande->Executer(TComportementSynchrone::Classe(), 0, r);
  ASSERT_EQ(boucle->Requetes.size(), 2);
  // A request starts with a 4-byte length and the upper-case class name, so the synchronous flag
  // sits right after them: 4 + 26 = 30 for this class.
  const int octetSynchrone = 4 + int(strlen("TORDREIDENTIFIANTCONNEXION"));
  EXPECT_EQ(boucle->Requetes[0].at(octetSynchrone), 0);
  EXPECT_EQ(boucle->Requetes[1].at(octetSynchrone), 1);
  // Once Executer returns, the flag is back to false whichever way the command was sent.
  EXPECT_FALSE(commande->SynchroneMaintenant());

  // An order always synchronous runs synchronously even locally; an exception of its work passes
  // Executer, which gives the flag back first.
  auto ordre = CreerOrdre<TOrdreA>();
  EXPECT_TRUE(ordre->ToujoursSynchrone());
  // Makes Traiter throw EAbort after it has recorded SynchronePendant.
  ordre->Lever = [] { throw EAbort(QStringLiteral("stop")); };
  EXPECT_EQ(LeveeOrdreReseau([&] { ordre->Executer(TComportementLocal::Classe(), 0, r); }), QStringLiteral("EAbort: stop"));
  EXPECT_TRUE(ordre->SynchronePendant);
  EXPECT_FALSE(ordre->SynchroneMaintenant());
}

TEST_F(OrdreReseau, AllerRetourParNomDeClasse) {
  auto ordre = CreerOrdre<TOrdreA>();
  ordre->SetX(5);
  // The request form is the class name followed by the parameters, which is what
  // LireObjetBinaireMode parses.
  const QByteArray requete = EcrireRequeteOrdre(ordre.get());
  // Read back by its class name, as the receiving side creates it.
  auto lu = TOrdrePossede(dynamic_cast<TOrdreReseau*>(LireObjetBinaireMode(requete)));
  ASSERT_TRUE(lu);
  EXPECT_STREQ(lu->ClassType()->Nom, "TOrdreA");
  EXPECT_EQ(static_cast<TOrdreA*>(lu.get())->X(), 5u);
  EXPECT_TRUE(lu->ToujoursSynchrone());
  TRef<IResultat> r;
  // Run locally with X 5, the rebuilt copy's result is "x"; writing it in response mode and
  // reading it into the original order carries that result across.
  lu->Executer(TComportementLocal::Classe(), 0, r);
  TFormateurEssai<TBinaryFormatter> f(TEncoding::UTF8, true);
  f->EcrireObjet(lu.get(), TFSModeReponse::Classe());
  TRef<IResultat> lue;
  LireReponseOrdre(f.Octets(), ordre.get(), lue);
  EXPECT_EQ(MessageOrdreReseau(lue.get()), QStringLiteral("x"));
  // LireReponseOrdre fills both its out parameter and the order's stored result.
  EXPECT_EQ(MessageOrdreReseau(ordre->GetResultatTraiter().get()), QStringLiteral("x"));
}

// --- The receiving side -------------------------------------------------------------------------

TEST_F(OrdreReseau, RefusDesRequetes) {
  const QByteArray valide = VecteursOrdreReseau()["ordre7_requete_synchrone"];
  QByteArray inconnu = valide;
  // Another seven-letter name keeps the length prefix valid, so only the class lookup fails.
  inconnu.replace("TORDREA", "TORDREZ");
  QByteArray pasUnOrdre = VecteursOrdreReseau()["ordre7_requete_asynchrone"];
  // The first 11 bytes, a 4-byte length of 7 and the class name, become those of TErreur, a class
  // that is not an order.
  pasUnOrdre.replace(0, 11, QByteArray("\x07\x00\x00\x00TERREUR", 11));
  struct Cas {
    const char* nom;
    QByteArray requete;
    uint32_t typeClient;
    QString erreur;
    bool attendue;
  };
  // attendue tells whether the sender waits. It follows the synchronous flag when the flag could
  // be read, and is true when reading stopped before the flag. "sans drapeau" keeps 11 bytes,
  // exactly length plus name, so it gives true; 14 bytes of the asynchronous vector reach the flag
  // and give false.
  const Cas cas[] = {
      {"classe inconnue", inconnu, 1,
       QStringLiteral("Les méta-informations de nom \"TORDREZ\" sont incomplètes ou manquantes."), true},
      {"pas un ordre", pasUnOrdre, 1, QStringLiteral("Ordre réseau TERREUR non autorisé pour ce correspondant"), false},
      {"non autorisé à ce correspondant", valide, 2,
       QStringLiteral("Ordre réseau TORDREA non autorisé pour ce correspondant"), true},
      {"non autorisé, asynchrone", VecteursOrdreReseau()["ordre7_requete_asynchrone"], 2,
       QStringLiteral("Ordre réseau TORDREA non autorisé pour ce correspondant"), false},
      {"vide", QByteArray(), 1, QStringLiteral("Ordre réseau  illisible : Erreur de lecture du flux"), true},
      {"nom tronqué", valide.left(6), 1, QStringLiteral("Ordre réseau  illisible : Erreur de lecture du flux"), true},
      {"sans drapeau", valide.left(11), 1,
       QStringLiteral("Ordre réseau TORDREA illisible : Erreur de lecture du flux"), true},
      {"paramètre tronqué", valide.left(valide.size() - 1), 1,
       QStringLiteral("Ordre réseau TORDREA illisible : Erreur de lecture du flux"), true},
      {"paramètre tronqué, asynchrone", VecteursOrdreReseau()["ordre7_requete_asynchrone"].left(14), 1,
       QStringLiteral("Ordre réseau TORDREA illisible : Erreur de lecture du flux"), false},
  };
  // No refused request may run TOrdreA, whatever the case.
  for (const Cas& c : cas) {
    const TReceptionOrdre reception = RecevoirOrdre(c.requete, c.typeClient, nullptr, 1);
    EXPECT_FALSE(reception.Execute) << c.nom;
    EXPECT_EQ(reception.Erreur, c.erreur) << c.nom;
    EXPECT_EQ(reception.ReponseAttendue, c.attendue) << c.nom;
    EXPECT_EQ(TOrdreA::Executions, 0) << c.nom;
    // A sender that does not wait gets no bytes at all.
    if (!c.attendue) {
      EXPECT_TRUE(reception.Reponse.isEmpty()) << c.nom;
      continue;
    }
    // The waiting side gets the refusal as the peer's exception.
    auto ordre = CreerOrdre<TOrdreA>();
    TRef<IResultat> r;
    // The refusal travels as a serialised exception and is raised on the reading side with the
    // same message.
    EXPECT_EQ(LeveeOrdreReseau([&] { LireReponseOrdre(reception.Reponse, ordre.get(), r); }),
              QStringLiteral("EExceptionSerialisable: ") + c.erreur)
        << c.nom;
  }
  // The valid request from an allowed peer runs and is answered.
  const TReceptionOrdre reception = RecevoirOrdre(valide, 1, nullptr, 1);
  EXPECT_TRUE(reception.Execute);
  EXPECT_TRUE(reception.Erreur.isEmpty());
  EXPECT_EQ(reception.Reponse, VecteursOrdreReseau()["ordre7_reponse_erreur_x"]);
  EXPECT_EQ(TOrdreA::Executions, 1);
}

TEST_F(OrdreReseau, ReponseInattendueJamaisExecutee) {
  auto ordre = CreerOrdre<TOrdreA>();
  TRef<IResultat> r;
  // An answer of another order class is refused, not run.
  EXPECT_EQ(LeveeOrdreReseau([&] { LireReponseOrdre(VecteursOrdreReseau()["identifiant_connexion_reponse_42"], ordre.get(), r); }),
            QStringLiteral("EExceptionOrdreRefuse: Réponse inattendue du serveur : TORDREIDENTIFIANTCONNEXION "
                           "au lieu de TORDREA"));
  // 20 bytes is short of the complete reply, so reading fails and is reported as an unreadable
  // answer naming the order.
  EXPECT_EQ(LeveeOrdreReseau([&] { LireReponseOrdre(VecteursOrdreReseau()["ordre7_reponse_erreur_x"].left(20), ordre.get(), r); }),
            QStringLiteral("EExceptionOrdreRefuse: Réponse illisible du serveur à l'ordre TORDREA : "
                           "Erreur de lecture du flux"));
  // Raises the timeout error for the given order.
  EXPECT_EQ(LeveeOrdreReseau([&] { LeverDelaiReponseDepasse(ordre.get()); }),
            QStringLiteral("EExceptionOrdreRefuse: Pas de réponse du correspondant à l'ordre TORDREA dans le délai "
                           "imparti"));
  // None of the three paths ran the order's work.
  EXPECT_EQ(TOrdreA::Executions, 0);
}

// --- The exception order ------------------------------------------------------------------------

TEST_F(OrdreReseau, OrdreDeclencherException) {
  struct Cas {
    const char* vecteur;
    std::function<TOrdrePossede()> creer;
    QString levee;
  };
  // EExceptionSerialisable, EAbort and std::runtime_error are all written as the same simple form
  // carrying their message, and all come back as EExceptionSerialisable; only EResultat keeps its
  // class and its result.
  const Cas cas[] = {
      {"exception_reponse_simple",
       [] { return TOrdrePossede(Creer<TOrdreDeclencherException>(EExceptionSerialisable(QStringLiteral("boum")), nullptr)); },
       QStringLiteral("EExceptionSerialisable: boum")},
      {"exception_reponse_simple",
       [] { return TOrdrePossede(Creer<TOrdreDeclencherException>(EAbort(QStringLiteral("boum")), nullptr)); },
       QStringLiteral("EExceptionSerialisable: boum")},
      {"exception_reponse_simple",
       [] { return TOrdrePossede(Creer<TOrdreDeclencherException>(std::runtime_error("boum"), nullptr)); },
       QStringLiteral("EExceptionSerialisable: boum")},
      {"exception_reponse_resultat",
       [] {
         return TOrdrePossede(Creer<TOrdreDeclencherException>(
             EResultat(TRef<IResultat>(CreerErreur(QStringLiteral("refus")))), nullptr));
       },
       QStringLiteral("EResultat: refus")},
  };
  for (const Cas& c : cas) {
    TOrdrePossede ordre = c.creer();
    TFormateurEssai<TBinaryFormatter> f(TEncoding::UTF8, true);
    f->EcrireObjet(ordre.get(), TFSModeReponse::Classe());
    EXPECT_EQ(f.Octets(), VecteursOrdreReseau()[c.vecteur]) << c.vecteur;
    // Run here, it raises its exception; read by a waiting order, the same, marked remote.
    TRef<IResultat> r(CreerErreur(QStringLiteral("ancien")));
    // Executed locally, the order raises its stored exception in the form shown in levee.
    EXPECT_EQ(LeveeOrdreReseau([&] { ordre->Executer(TComportementLocal::Classe(), 0, r); }), c.levee);
    auto attendu = CreerOrdre<TOrdreA>();
    bool distante = false;
    try {
      // Read into an unrelated TOrdreA, the exception order's answer raises its exception, marked
      // remote, rather than being refused for its class.
      LireReponseOrdre(f.Octets(), attendu.get(), r);
    } catch (const EExceptionSerialisable& e) {
      distante = e.EstDistante();
      EXPECT_EQ(e.NomClasse() + QStringLiteral(": ") + e.Message(), c.levee);
    }
    // distante stays false if nothing was thrown, which fails the case.
    EXPECT_TRUE(distante) << c.vecteur;
  }
  // The request form: the order's request, then the exception.
  auto ordre = CreerOrdre<TOrdreDeclencherException>(EExceptionSerialisable(QStringLiteral("boum")), nullptr);
  EXPECT_EQ(EcrireRequeteOrdre(ordre.get()), VecteursOrdreReseau()["exception_requete_simple"]);
  auto lu = TOrdrePossede(dynamic_cast<TOrdreReseau*>(LireObjetBinaireMode(VecteursOrdreReseau()["exception_requete_simple"])));
  ASSERT_TRUE(lu);
  // The exception survives the round trip through the request form.
  ASSERT_TRUE(static_cast<TOrdreDeclencherException*>(lu.get())->GetException());
  EXPECT_EQ(static_cast<TOrdreDeclencherException*>(lu.get())->GetException()->Message(), QStringLiteral("boum"));
  // An answer without exception still reports a failure.
  QByteArray sansException = VecteursOrdreReseau()["exception_reponse_simple"];
  // Cuts the reply where the exception's length-prefixed class name begins: a length of 0x16,
  // which is 22 letters, then the name.
  sansException.truncate(sansException.indexOf("\x16\x00\x00\x00" "EEXCEPTIONSERIALISABLE"));
  // Puts a length-3 NIL in the exception's place, so the exception order's answer holds no
  // exception.
  sansException += QByteArray("\x03\x00\x00\x00NIL", 7);
  auto attendu = CreerOrdre<TOrdreA>();
  TRef<IResultat> r;
  EXPECT_EQ(LeveeOrdreReseau([&] { LireReponseOrdre(sansException, attendu.get(), r); }),
            QStringLiteral("EExceptionSerialisable: Le correspondant a signalé une erreur sans la décrire"));
}

TEST_F(OrdreReseau, ArretServeurSeulementPourUneCauseLocale) {
  // Raised here: the server must stop.
  bool local = false;
  try {
    throw EExceptionArretServeurNecessaire(TRef<IResultat>(CreerErreur(QStringLiteral("arrêt"))));
  } catch (const std::exception& e) {
    // An EExceptionArretServeurNecessaire raised in this process asks for a stop; the other
    // classes below do not.
    local = DoitArreterServeur(e);
  }
  EXPECT_TRUE(local);
  EXPECT_FALSE(DoitArreterServeur(EExceptionSerialisable(QStringLiteral("autre"))));
  EXPECT_FALSE(DoitArreterServeur(std::runtime_error("autre")));

  // Sent by a peer as the answer to a synchronous order: raised with its class, never a stop.
  auto ordre = CreerOrdre<TOrdreA>();
  TRef<IResultat> r;
  bool leveeDistante = false;
  try {
    // The same class read from a peer's answer comes back marked remote, and DoitArreterServeur
    // returns false for it.
    LireReponseOrdre(VecteursOrdreReseau()["exception_reponse_arret_serveur"], ordre.get(), r);
  } catch (const EExceptionArretServeurNecessaire& e) {
    leveeDistante = true;
    EXPECT_TRUE(e.EstDistante());
    EXPECT_FALSE(DoitArreterServeur(e));
    EXPECT_EQ(e.Message(), QStringLiteral("arrêt"));
  }
  EXPECT_TRUE(leveeDistante);

  // Received as a request: the receiving side answers it and never stops for it.
  QByteArray requete = VecteursOrdreReseau()["exception_requete_simple"];
  auto arret = CreerOrdre<TOrdreDeclencherException>(
      EExceptionArretServeurNecessaire(TRef<IResultat>(CreerErreur(QStringLiteral("arrêt")))), nullptr);
  // Running the received exception order raises the stop exception it carries; the receiving side
  // reports its message as Erreur and does not ask for a stop.
  TReceptionOrdre reception = RecevoirOrdre(EcrireRequeteOrdre(arret.get()), 1, nullptr, 1);
  EXPECT_EQ(reception.Erreur, QStringLiteral("arrêt"));
  EXPECT_FALSE(reception.ArretServeurNecessaire);

  // An order that fails here with that cause: answered, and the stop is reported.
  auto local2 = CreerOrdre<TOrdreArret>();
  QByteArray requeteArret = EcrireRequeteOrdre(local2.get());
  // Sets the flag byte after the 4-byte length and the 11-letter name, at offset 15, so the sender
  // is taken as waiting and a response is built.
  requeteArret[4 + int(strlen("TORDREARRET"))] = 1;
  reception = RecevoirOrdre(requeteArret, 1, nullptr, 1);
  // The order's own work raised the cause here, so a stop is reported alongside the answer.
  EXPECT_TRUE(reception.ArretServeurNecessaire);
  EXPECT_TRUE(reception.ReponseAttendue);
  EXPECT_FALSE(reception.Reponse.isEmpty());
}

// --- Waiting ------------------------------------------------------------------------------------

TEST(AttenteRetourAsynchrone, AttendreReveillerInterrompre) {
  TRef<IAttenteRetourAsynchrone> attente(Creer<TAttenteRetourAsynchrone>());
  // An event of the loop handled during the wait ends it.
  bool fait = false;
  // A zero-delay timer fires only from the event loop, so this passes only if the wait processes
  // events.
  QTimer::singleShot(0, [&] { fait = true; });
  // AttendreAuPlus returns whether the condition held before the limit.
  EXPECT_TRUE(AttendreAuPlus(attente.get(), [&] { return fait; }, 60000));
  // Another thread's wake-up.
  std::atomic<bool> signale{false};
  std::thread autre([&] {
    // The flag is set before Reveiller, so the woken wait already sees it true.
    signale = true;
    attente->Reveiller();
  });
  EXPECT_TRUE(AttendreAuPlus(attente.get(), [&] { return signale.load(); }, 60000));
  autre.join();
  // Nothing comes: the wait ends at its limit.
  EXPECT_FALSE(AttendreAuPlus(attente.get(), [] { return false; }, 20));

  // Closing application, then interruption.
  DefinirTestFermetureApplication([] { return true; });
  // While the closing test answers true, Attendre aborts at once.
  EXPECT_EQ(LeveeOrdreReseau([&] { attente->Attendre(); }), QStringLiteral("EAbort: Fermeture de l'application en cours"));
  // Reset so that the later waits are not aborted by it.
  DefinirTestFermetureApplication(nullptr);
  // After Interrompre, both following waits abort with the interruption message.
  attente->Interrompre();
  EXPECT_EQ(LeveeOrdreReseau([&] { attente->Attendre(); }), QStringLiteral("EAbort: Le traitement a été interrompu."));
  EXPECT_EQ(LeveeOrdreReseau([&] { AttendreAuPlus(attente.get(), [] { return false; }, 60000); }),
            QStringLiteral("EAbort: Le traitement a été interrompu."));
}
