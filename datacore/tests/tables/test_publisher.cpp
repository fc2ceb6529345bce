// Event paths: what each subscriber hears and with which elements, suspension per node, the two
// counters that hold notifications back, the standard path builders read back by the parsers, and
// callbacks that change the subscriptions, notify again, raise or destroy the publisher.

#include "publisher.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

// Records each call: who heard it and which elements it was given.
struct TJournalPublisher {
  struct TAppel {
    QString Qui;
    QStringList Elements;
    void* Donnee;
  };
  std::vector<TAppel> Appels;
  QStringList Qui() const {
    QStringList r;
    for (const auto& a : Appels) r << a.Qui;
    return r;
  }
};

class TAbonne {
 public:
  TAbonne(TJournalPublisher& AJournal, const QString& ANom) : FJournal(AJournal), FNom(ANom) {}
  void Recevoir(TPublisher*, const QStringList& AEvenement, void* AData) {
    FJournal.Appels.push_back({FNom, AEvenement, AData});
  }
  void Autre(TPublisher*, const QStringList&, void*) { FJournal.Appels.push_back({FNom + "/autre", {}, nullptr}); }
  TypeCallbackNotification Cb() { return TypeCallbackNotification(this, &TAbonne::Recevoir); }

 private:
  TJournalPublisher& FJournal;
  QString FNom;
};

const QStringList cCheminCreation{"XICS", "ELEVES", "ApresCreation", "12"};

int CompterNoeuds(const TNoeudEvenement* N) {
  int r = 1;
  for (int i = 0; i < N->NbSuffixes(); ++i) r += CompterNoeuds(N->Suffixe(i));
  return r;
}

TEST(Publisher, ChaqueAbonneEntendCeQuiEstSousSonNoeudDuPlusProfondALaRacine) {
  TPublisher p;
  TJournalPublisher j;
  TAbonne racine(j, "racine"), xics(j, "xics"), exact(j, "exact"), table(j, "table"), autreTable(j, "autre"),
      plusBas(j, "plusbas");
  EXPECT_TRUE(p.AbonnerATout(racine.Cb()));
  EXPECT_TRUE(p.Abonner({"XICS"}, xics.Cb()));
  EXPECT_TRUE(p.Abonner(cCheminCreation, exact.Cb()));
  EXPECT_TRUE(p.Abonner({"XICS", "ELEVES"}, table.Cb()));
  EXPECT_TRUE(p.Abonner({"XICS", "PROFS"}, autreTable.Cb()));
  EXPECT_TRUE(p.Abonner({"XICS", "ELEVES", "ApresCreation", "12", "x"}, plusBas.Cb()));

  int donnee = 0;
  p.Notifier(cCheminCreation, &donnee);
  ASSERT_EQ(j.Qui(), QStringList({"exact", "table", "xics", "racine"}));
  EXPECT_EQ(j.Appels[0].Elements, QStringList());
  EXPECT_EQ(j.Appels[1].Elements, QStringList({"ApresCreation", "12"}));
  EXPECT_EQ(j.Appels[2].Elements, QStringList({"ELEVES", "ApresCreation", "12"}));
  EXPECT_EQ(j.Appels[3].Elements, cCheminCreation);
  for (const auto& a : j.Appels) EXPECT_EQ(a.Donnee, &donnee);

  // A path deeper than any node: the deepest existing node hears it with the rest of the path.
  j.Appels.clear();
  p.Notifier({"XICS", "PROFS", "ApresSuppression", "3"}, nullptr);
  ASSERT_EQ(j.Qui(), QStringList({"autre", "xics", "racine"}));
  EXPECT_EQ(j.Appels[0].Elements, QStringList({"ApresSuppression", "3"}));

  // Another root: only the root subscriber; the root itself: only it, with an empty list.
  j.Appels.clear();
  p.Notifier({"BASE", "Ouverture"}, nullptr);
  p.Notifier({}, nullptr);
  ASSERT_EQ(j.Qui(), QStringList({"racine", "racine"}));
  EXPECT_EQ(j.Appels[1].Elements, QStringList());

  // Elements are compared exactly: another case is another path.
  j.Appels.clear();
  p.Notifier({"xics", "ELEVES"}, nullptr);
  EXPECT_EQ(j.Qui(), QStringList({"racine"}));
}

TEST(Publisher, DoublonsDesabonnementEtRangementDesNoeuds) {
  TPublisher p;
  TJournalPublisher j;
  TAbonne a(j, "a"), b(j, "b");
  const QStringList chemin{"API", "OBJ", "ApresModification"};
  EXPECT_TRUE(p.Abonner(chemin, a.Cb()));
  EXPECT_FALSE(p.Abonner(chemin, a.Cb()));
  // Another method of the same object is another subscriber.
  EXPECT_TRUE(p.Abonner(chemin, TypeCallbackNotification(&a, &TAbonne::Autre)));
  EXPECT_TRUE(p.Abonner(chemin, b.Cb()));
  EXPECT_FALSE(p.Abonner(chemin, TypeCallbackNotification()));
  EXPECT_EQ(p.NoeudExact(chemin)->NbCallbacks(), 3);
  EXPECT_EQ(p.NoeudExact(chemin)->Niveau(), 3);
  EXPECT_EQ(CompterNoeuds(p.Racine()), 4);

  p.Notifier(chemin, nullptr);
  EXPECT_EQ(j.Qui(), QStringList({"a", "a/autre", "b"}));

  EXPECT_TRUE(p.Desabonner(chemin, a.Cb()));
  EXPECT_FALSE(p.Desabonner(chemin, a.Cb()));
  EXPECT_TRUE(p.AbonnerOuDesabonner(false, chemin, TypeCallbackNotification(&a, &TAbonne::Autre)));
  EXPECT_EQ(CompterNoeuds(p.Racine()), 4);
  EXPECT_TRUE(p.Desabonner(chemin, b.Cb()));
  // No empty node is left behind.
  EXPECT_EQ(CompterNoeuds(p.Racine()), 1);
  EXPECT_EQ(p.NoeudExact({"API"}), nullptr);

  // A path deeper than the subscription removes the callback from the deepest existing node.
  EXPECT_TRUE(p.AbonnerOuDesabonner(true, {"XICS"}, a.Cb()));
  EXPECT_TRUE(p.Desabonner({"XICS", "ELEVES", "ApresCreation"}, a.Cb()));
  EXPECT_EQ(CompterNoeuds(p.Racine()), 1);

  // ViderAbonnes keeps the nodes.
  p.Abonner({"XICS", "ELEVES"}, a.Cb());
  p.AbonnerATout(b.Cb());
  p.ViderAbonnes();
  EXPECT_EQ(CompterNoeuds(p.Racine()), 3);
  EXPECT_EQ(p.Racine()->NbCallbacks(), 0);
  j.Appels.clear();
  p.Notifier({"XICS", "ELEVES"}, nullptr);
  EXPECT_TRUE(j.Appels.empty());
}

TEST(Publisher, SuspensionParNoeud) {
  TPublisher p;
  TJournalPublisher j;
  TAbonne racine(j, "racine"), xics(j, "xics"), table(j, "table"), base(j, "base");
  p.AbonnerATout(racine.Cb());
  p.Abonner({"XICS"}, xics.Cb());
  p.Abonner({"XICS", "ELEVES"}, table.Cb());
  p.Abonner({"BASE"}, base.Cb());

  p.ActivationEvenement({"XICS"}, false);
  p.ActivationEvenement({"XICS"}, false);
  EXPECT_EQ(p.NoeudExact({"XICS"})->NbDesactivations(), 2);
  p.ActivationEvenement({"XICS"}, true);
  // Still suspended: nothing under "XICS" is heard, not even by the root; other roots are.
  p.Notifier(cCheminCreation, nullptr);
  p.Notifier({"XICS"}, nullptr);
  p.Notifier({"BASE"}, nullptr);
  EXPECT_EQ(j.Qui(), QStringList({"base", "racine"}));
  // A subscription can be removed from under a suspended node.
  EXPECT_TRUE(p.Desabonner({"XICS", "ELEVES"}, table.Cb()));

  p.ActivationEvenement({"XICS"}, true);
  j.Appels.clear();
  p.Notifier(cCheminCreation, nullptr);
  EXPECT_EQ(j.Qui(), QStringList({"xics", "racine"}));

  // Suspending a path that has no node creates it; activating it again removes it.
  const int avant = CompterNoeuds(p.Racine());
  p.ActivationEvenement({"XICS", "PROFS", "ApresCreation"}, false);
  EXPECT_EQ(CompterNoeuds(p.Racine()), avant + 2);
  j.Appels.clear();
  p.Notifier({"XICS", "PROFS", "ApresCreation", "4"}, nullptr);
  p.Notifier({"XICS", "PROFS", "ApresModification", "4"}, nullptr);
  EXPECT_EQ(j.Qui(), QStringList({"xics", "racine"}));
  p.ActivationEvenement({"XICS", "PROFS", "ApresCreation"}, true);
  EXPECT_EQ(CompterNoeuds(p.Racine()), avant);

  // Suspending the root silences everything.
  p.ActivationEvenement({}, false);
  j.Appels.clear();
  p.Notifier({"BASE"}, nullptr);
  EXPECT_TRUE(j.Appels.empty());
}

TEST(Publisher, HashDuContenu) {
  EXPECT_EQ(TNoeudEvenement::CalculerHash(""), 0u);
  EXPECT_EQ(TNoeudEvenement::CalculerHash("a"), 1u << 24);
  EXPECT_EQ(TNoeudEvenement::CalculerHash("ab"), (2u << 24) + 'a');
  EXPECT_EQ(TNoeudEvenement::CalculerHash("XICS"), (4u << 24) + 'C' + 256u * 'I' + 65536u * 'X');
  EXPECT_EQ(TNoeudEvenement::CalculerHash("12345"), (5u << 24) + '4' + 256u * '3' + 65536u * '2');
  // Same hash, other text: still two nodes.
  TPublisher p;
  TJournalPublisher j;
  TAbonne a(j, "a"), b(j, "b");
  ASSERT_EQ(TNoeudEvenement::CalculerHash("XICA"), TNoeudEvenement::CalculerHash("XICB"));
  p.Abonner({"XICA"}, a.Cb());
  p.Abonner({"XICB"}, b.Cb());
  p.Notifier({"XICB"}, nullptr);
  EXPECT_EQ(j.Qui(), QStringList({"b"}));
}

// Callbacks that act on the publisher while it dispatches.
TEST(Publisher, AbonnesQuiAgissentPendantUneNotification) {
  auto p = std::make_unique<TPublisher>();
  QStringList appels;
  int jetonA = 0, jetonB = 0, jetonC = 0, jetonRacine = 0;
  const QStringList chemin{"XICS", "ELEVES"};
  const TypeCallbackNotification b(&jetonB, [&](TPublisher*, const QStringList&, void*) { appels << "b"; });
  // a unsubscribes itself and b (subscribed after it on the same node): b is not called; c,
  // subscribed and removed meanwhile, is not called either.
  const TypeCallbackNotification a(&jetonA, [&](TPublisher* s, const QStringList&, void*) {
    appels << "a";
    EXPECT_TRUE(s->Desabonner({"XICS", "ELEVES"}, TypeCallbackNotification(&jetonA, nullptr)));
    EXPECT_TRUE(s->Desabonner({"XICS", "ELEVES"}, TypeCallbackNotification(&jetonB, nullptr)));
    EXPECT_TRUE(s->Abonner({"XICS", "ELEVES"}, TypeCallbackNotification(&jetonC, [&](TPublisher*, const QStringList&,
                                                                                         void*) { appels << "c"; })));
    EXPECT_TRUE(s->Desabonner({"XICS", "ELEVES"}, TypeCallbackNotification(&jetonC, nullptr)));
  });
  const TypeCallbackNotification racine(&jetonRacine, [&](TPublisher*, const QStringList&, void*) { appels << "racine"; });
  p->Abonner(chemin, a);
  p->Abonner(chemin, b);
  p->AbonnerATout(racine);
  p->Notifier(chemin, nullptr);
  // The emptied node and its parent were freed once the dispatch was over, not during it.
  EXPECT_EQ(appels, QStringList({"a", "racine"}));
  EXPECT_EQ(CompterNoeuds(p->Racine()), 1);

  // Re-entrant notification from a callback that then unsubscribes and suspends its own path.
  appels.clear();
  int jetonR = 0;
  int profondeur = 0;
  const TypeCallbackNotification r(&jetonR, [&](TPublisher* s, const QStringList& e, void*) {
    appels << "r" + QString::number(e.size());
    if (++profondeur == 1) {
      s->Notifier({"API", "OBJ", "AvantCreation"}, nullptr);
      s->Desabonner({"API", "OBJ"}, TypeCallbackNotification(&jetonR, nullptr));
      s->ActivationEvenement({"API", "OBJ", "AvantCreation"}, false);
      s->ActivationEvenement({"API", "OBJ", "AvantCreation"}, true);
    }
  });
  p->Abonner({"API", "OBJ"}, r);
  p->Notifier({"API", "OBJ", "ApresCreation", "5"}, nullptr);
  EXPECT_EQ(appels, QStringList({"r2", "r1", "racine", "racine"}));
  EXPECT_EQ(CompterNoeuds(p->Racine()), 1);

  // A callback that raises: the exception reaches the notifier, the later subscribers are not
  // called, and the tidying that waited is still done.
  appels.clear();
  int jetonX = 0, jetonY = 0;
  p->Abonner({"BASE"}, TypeCallbackNotification(&jetonX, [&](TPublisher* s, const QStringList&, void*) {
               appels << "x";
               s->Desabonner({"BASE"}, TypeCallbackNotification(&jetonX, nullptr));
               throw std::runtime_error("échec de l'abonné");
             }));
  p->Abonner({"BASE", "T"}, TypeCallbackNotification(&jetonY, [&](TPublisher*, const QStringList&, void*) {
               appels << "y";
             }));
  EXPECT_THROW(p->Notifier({"BASE", "T"}, nullptr), std::runtime_error);
  EXPECT_EQ(appels, QStringList({"y", "x"}));
  EXPECT_TRUE(p->Desabonner({"BASE", "T"}, TypeCallbackNotification(&jetonY, nullptr)));
  EXPECT_EQ(CompterNoeuds(p->Racine()), 1);
  appels.clear();
  p->Notifier({"BASE", "T"}, nullptr);
  EXPECT_EQ(appels, QStringList({"racine"}));

  // A callback that destroys the publisher ends the dispatch.
  appels.clear();
  int jetonD = 0;
  p->Abonner({"XICS"}, TypeCallbackNotification(&jetonD, [&](TPublisher*, const QStringList&, void*) {
               appels << "d";
               p.reset();
             }));
  p->Notifier({"XICS", "T"}, nullptr);
  EXPECT_EQ(appels, QStringList({"d"}));
  EXPECT_EQ(p, nullptr);
}

// A publisher whose API notifications are held back by a derived rule.
class TPublisherRetenu : public TPublisherStd {
 public:
  bool Retenir = false;
  bool GetBlocageApi() const override { return Retenir || TPublisherStd::GetBlocageApi(); }
};

TEST(PublisherStd, CompteursQuiRetiennentLesNotifications) {
  TPublisherRetenu p;
  TJournalPublisher j;
  TAbonne api(j, "api"), hebdo(j, "hebdo");
  p.Abonner({cRacineApi}, api.Cb());
  p.Abonner({cRacineHebdo}, hebdo.Cb());
  const int noeuds = CompterNoeuds(p.Racine());

  // Display inhibition suspends the "API" node, nested.
  p.InhiberAffichage();
  p.InhiberAffichage();
  EXPECT_EQ(p.NoeudExact({cRacineApi})->NbDesactivations(), 1);
  p.DesinhiberAffichage();
  p.NotifierApi("OBJ", cNotifApresCreation, nullptr, 3);
  p.NotifierApiHebdo(cNotifAnnulationCours, 0, nullptr);
  EXPECT_EQ(j.Qui(), QStringList({"hebdo"}));
  p.DesinhiberAffichage();
  EXPECT_EQ(p.CompteurInhibationAffichage(), 0);
  EXPECT_EQ(p.NoeudExact({cRacineApi})->NbDesactivations(), 0);
  // At 0 it does nothing (the node is not taken below 0).
  p.DesinhiberAffichage();
  EXPECT_EQ(p.NoeudExact({cRacineApi})->NbDesactivations(), 0);
  EXPECT_EQ(CompterNoeuds(p.Racine()), noeuds);
  j.Appels.clear();
  p.NotifierApi("OBJ", cNotifApresCreation, nullptr, 3);
  EXPECT_EQ(j.Qui(), QStringList({"api"}));

  // Blocking drops the API and weekly notifications for good; plain Notifier still goes through.
  j.Appels.clear();
  EXPECT_FALSE(p.BlocageApi());
  p.BloquerApi();
  p.BloquerApi();
  p.DebloquerApi();
  EXPECT_TRUE(p.BlocageApi());
  p.NotifierApi("OBJ", cNotifApresCreation, nullptr, 3);
  p.NotifierApiHebdo(cNotifApresModifSubstitut, 4, nullptr);
  p.NotifierApiHebdo(cNotifApresModifSubstitut, 4, nullptr, 5);
  p.Notifier(TPublisherStd::EvenementApi("OBJ", cNotifGenerique), nullptr);
  EXPECT_EQ(j.Qui(), QStringList({"api"}));
  p.DebloquerApi();
  p.DebloquerApi();
  EXPECT_EQ(p.CompteurBlocageApi(), 0);
  EXPECT_FALSE(p.BlocageApi());
  j.Appels.clear();
  p.NotifierApiHebdo(cNotifApresModifSubstitut, 4, nullptr, 5);
  ASSERT_EQ(j.Qui(), QStringList({"hebdo"}));
  EXPECT_EQ(j.Appels[0].Elements, QStringList({"NotifApModifSubst", "4", "5"}));

  // The virtual rule is the one the notifiers ask.
  j.Appels.clear();
  p.Retenir = true;
  p.NotifierApi("OBJ", cNotifApresCreation, nullptr, 3);
  p.NotifierApiHebdo(cNotifApresModifSubstitut, 4, nullptr);
  EXPECT_TRUE(j.Appels.empty());
}

TEST(PublisherStd, CheminsStandardsEtLectureParLesAbonnes) {
  struct TCas {
    QStringList Chemin;
    QStringList Attendu;
  } cas[] = {
      {TPublisherStd::EvenementApi("OBJ", cNotifApresCreation, 12), {"API", "OBJ", "ApresCreation", "12"}},
      {TPublisherStd::EvenementApi("OBJ", cNotifAvantSuppression), {"API", "OBJ", "AvantSuppression"}},
      {TPublisherStd::EvenementApi("OBJ", cNotifGenerique, 7), {"API", "OBJ", "NotifGenerique", "7"}},
      {TPublisherStd::EvenementApi("OBJ", cNotifGenerique, 0), {"API", "OBJ"}},
      {TPublisherStd::EvenementApi("OBJ", cNotifApresModification, -4), {"API", "OBJ", "ApresModification", "-4"}},
      {TPublisherStd::EvenementApi(QStringList{"a", "b"}), {"API", "a", "b"}},
      {TPublisherStd::EvenementApi(QStringList{}), {"API"}},
      {TPublisherStd::EvenementApiHebdo(cNotifAnnulationCours, 0), {"HEBDO", "NotifAnnulation"}},
      {TPublisherStd::EvenementApiHebdo(cNotifAvantSupprSubstitut, 9), {"HEBDO", "NotifAvSupprSubst", "9"}},
      {TPublisherStd::EvenementApiHebdo(cNotifApresSupprSubstitut, 0, 0), {"HEBDO", "NotifApSupprSubst", "0", "0"}},
  };
  for (const TCas& c : cas) EXPECT_EQ(c.Chemin, c.Attendu) << c.Attendu.join('/').toStdString();

  const QString ouverture[] = {"NotifAvantOuverture", "NotifApresOuverture", "NotifAvantFermeture",
                               "NotifApresFermeture"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(TexteOperationOuverture(TypeOperationOuverture(i)), ouverture[i]);
  EXPECT_EQ(TexteOperation(TypeOperation(7)), QString());
  EXPECT_EQ(cRacineApplication + cRacineBase + cRacineXics + cRacineParamBase + cRacineRessource,
            "APPLICATIONBASEXICSPARAMBASERESSOURCE");

  // Every operation and article written by the builder is read back by a subscriber of the object.
  TPublisherStd p;
  TypeOperation op = cNotifGenerique;
  int32_t article = -1;
  int jeton = 0;
  p.Abonner({cRacineApi, "OBJ"}, TypeCallbackNotification(&jeton, [&](TPublisher*, const QStringList& e, void*) {
              op = TPublisherStd::OpEtArticle(e, article);
            }));
  for (int o = cNotifGenerique; o <= cNotifApresSuppression; ++o)
    for (int32_t a : {0, 1, 12, -3, 2147483647, int32_t(-2147483647 - 1)}) {
      SCOPED_TRACE(testing::Message() << o << " " << a);
      op = TypeOperation(99);
      article = 99;
      p.NotifierApi("OBJ", TypeOperation(o), nullptr, a);
      EXPECT_EQ(op, TypeOperation(o));
      EXPECT_EQ(article, a);
    }
}

TEST(PublisherStd, Analyseurs) {
  struct TCasArticle {
    QString Texte;
    int32_t Attendu;
  } articles[] = {
      {"12", 12},  {"0", 0},     {"-5", -5},        {"+5", 5},           {"", 0},          {"-", 0},
      {" 12", 0},  {"12 ", 0},   {"12a", 0},        {"0x10", 0},         {"$10", 0},       {"1.5", 0},
      {"١٢", 0},   {"007", 7},   {"2147483647", 2147483647}, {"2147483648", 0}, {"-2147483648", -2147483647 - 1},
      {"-2147483649", 0}, {"99999999999999999999999", 0},
  };
  for (const auto& c : articles) EXPECT_EQ(TPublisherStd::QuelArticle(c.Texte), c.Attendu) << c.Texte.toStdString();

  EXPECT_EQ(TPublisherStd::QuelleOperation("ApresCreation"), cNotifApresCreation);
  EXPECT_EQ(TPublisherStd::QuelleOperation("apresCreation"), cNotifGenerique);
  EXPECT_EQ(TPublisherStd::QuelleOperation("ApresSuppression"), cNotifApresSuppression);
  EXPECT_EQ(TPublisherStd::QuelleOperation("NotifGenerique"), cNotifGenerique);
  EXPECT_EQ(TPublisherStd::QuelleOperation("NotifApresOuverture"), cNotifGenerique);

  int32_t art = -1;
  QString nom = "x";
  EXPECT_EQ(TPublisherStd::Article({"12", "zz"}), 12);
  EXPECT_EQ(TPublisherStd::Article({}), 0);
  EXPECT_EQ(TPublisherStd::OpEtArticle({"AvantModification", "8"}, art), cNotifAvantModification);
  EXPECT_EQ(art, 8);
  EXPECT_EQ(TPublisherStd::OpEtArticle({"AvantModification"}, art), cNotifAvantModification);
  EXPECT_EQ(art, 0);
  art = -1;
  EXPECT_EQ(TPublisherStd::OpEtArticle({}, art), cNotifGenerique);
  EXPECT_EQ(art, 0);
  EXPECT_EQ(TPublisherStd::NetXiOpEtArticle({"ELEVES", "ApresCreation", "12"}, art, nom), cNotifApresCreation);
  EXPECT_EQ(art, 12);
  EXPECT_EQ(nom, "ELEVES");
  EXPECT_EQ(TPublisherStd::NetXiOpEtArticle({"ELEVES"}, art, nom), cNotifGenerique);
  EXPECT_EQ(art, 0);
  EXPECT_EQ(nom, "ELEVES");
  EXPECT_EQ(TPublisherStd::NetXiOpEtArticle({}, art, nom), cNotifGenerique);
  EXPECT_EQ(nom, QString());
  EXPECT_EQ(TPublisherStd::OpEtParametre({"ApresModification", "DELAI"}, nom), cNotifApresModification);
  EXPECT_EQ(nom, "DELAI");
  EXPECT_EQ(TPublisherStd::OpEtParametre({"ApresModification"}, nom), cNotifApresModification);
  EXPECT_EQ(nom, QString());

  // A "XICS" subscriber reads the table, the operation and the article of a change.
  TPublisherStd p;
  int jeton = 0;
  TypeOperation op = cNotifGenerique;
  p.Abonner({cRacineXics}, TypeCallbackNotification(&jeton, [&](TPublisher*, const QStringList& e, void*) {
              op = TPublisherStd::NetXiOpEtArticle(e, art, nom);
            }));
  p.Notifier(cCheminCreation, nullptr);
  EXPECT_EQ(op, cNotifApresCreation);
  EXPECT_EQ(art, 12);
  EXPECT_EQ(nom, "ELEVES");
}

}  // namespace
