/*
 * Tests network orders through their serialised bytes and their effects: composite orders sent to
 * a recording peer and compared with reference vectors, received back through RecevoirOrdre under
 * per-peer-kind authorisation, modification commands resolved to a data object by name through a
 * serialisation context, command aliases, and the notification sender's batching. Before each test
 * the fixture registers a fresh TInterlocuteurNote under the notifications number in a manager
 * published in the extension dictionary, and authorises the test classes for peer kind 1. Both are
 * undone afterwards. TOrdreB's shared Journal, cleared in SetUp, shows which orders ran and in
 * what order.
 */
#include "aide_formatteur.h"
#include "commandes.h"
#include "dictionnaire_extensions.h"
#include "formatteur_binaire.h"
#include "interlocuteur.h"
#include "reception_ordres.h"
#include "resultat.h"
#include "trace_simple.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace {

// Vecteurs() returns a const map, so a missing key gives back an empty QByteArray through the
// const operator[] and the comparison fails instead of a key being inserted.
const QMap<QString, QByteArray>& Vecteurs() { return VecteursDe(QStringLiteral("vecteurs_ordres.py")); }

// A null result becomes the text "<nil>", so a missing result can be compared as a string.
QString Message(IResultat* AResultat) { return AResultat ? AResultat->GetMessage() : QStringLiteral("<nil>"); }

// The shape of a result tree: messages, depth first.
QString Forme(IResultat* AResultat) {
  // Only a null tree gives "<nil>". A composite whose own message is empty and whose children are
  // errors b1 and b2 gives "{b1{}b2{}}", as expected in ResultatDeLaComposee.
  if (!AResultat) return QStringLiteral("<nil>");
  QString texte = AResultat->GetMessage() + QLatin1Char('{');
  for (const auto& r : AResultat->GetResultats()) texte += Forme(r.get());
  return texte + QLatin1Char('}');
}

// Runs the call and returns "ClassName: message" for a caught Exception, or an empty string when
// nothing was raised. Exceptions of other types propagate to the test.
template <class F>
QString Levee(F AAppel) {
  try {
    AAppel();
  } catch (const Exception& e) {
    return e.NomClasse() + QStringLiteral(": ") + e.Message();
  }
  return QString();
}

// A notification of seven letters with one Cardinal "X": it answers TErreur("b<X>") when X is not 0,
// nil otherwise, and raises when X is 99. Each run is noted.
class TOrdreB : public TNotificationReseau {
  ORB_CLASSE(TOrdreB)
  ORB_PROPRIETES_PUBLIEES(TNotificationReseau, {1, "X", "Cardinal", TTypeKind::tkInteger})
 public:
  using TNotificationReseau::TNotificationReseau;
  // Parameter 1 is the Cardinal published above as "X".
  uint32_t X() { return GetParametreCardinal(1); }
  void SetX(uint32_t AValeur) { SetParametreCardinal(1, AValeur); }
  void Traiter(TRef<IResultat>& AResultat) override {
    // The value is noted before the check for 99, so a failing order still appears in the Journal.
    // ResultatDeLaComposee expects {1, 99} because of this.
    Journal.push_back(X());
    if (X() == 99) throw Exception(QStringLiteral("échec"));
    // X = 3 gives an error whose message is "b3". X = 0 leaves the result nil.
    AResultat = X() ? TRef<IResultat>(CreerErreur(QStringLiteral("b%1").arg(X()))) : nullptr;
  }
  // A single static list shared by every instance and every test, which is why SetUp and the tests
  // clear it before checking.
  static inline std::vector<uint32_t> Journal;
};
ORB_DEFINIR_SERIALIZABLE(TOrdreB, TNotificationReseau, &ConstruireObjet<TOrdreB>)

TOrdrePossede OrdreB(uint32_t AX, IInterlocuteur* AInterlocuteur = nullptr) {
  // The order is released into TOrdrePossede, so exactly one owner holds it when it is added to a
  // composite or queued.
  auto ordre = CreerOrdre<TOrdreB>(AInterlocuteur);
  ordre->SetX(AX);
  return TOrdrePossede(ordre.release());
}

// A network data object that notes the commands applied to it.
class TDonneeEssai : public TCustomNetDonnee {
 public:
  // The name is the key under which CommandeDeModification stores this object in the context, so a
  // received command can find it again.
  TDonneeEssai() : TCustomNetDonnee(false) { SetNom(QStringLiteral("Utilisateurs")); }
  TRef<IResultat> AppliquerCommande(TCommandeModification* ACommande) override {
    // Only records the pointer. The list owns nothing, and the test counts entries.
    Appliquees << ACommande;
    return nullptr;
  }
  QList<TCommandeModification*> Appliquees;
};

class TModificationEssai : public TCommandeModification {
  ORB_CLASSE(TModificationEssai)
 public:
  using TCommandeModification::TCommandeModification;
  static TRef<IMetaInfo> MetaInfoAlias() {
    // The alias is a separate meta info named "ME". AliasDeCommande checks that it and the command
    // class point to each other.
    return TSingletonMetaInfo::GetMetaInfo(TGUID::Depuis("{5B0E6C1E-7A43-4C51-9E5F-2C1D0A7B3E91}"), QStringLiteral("ME"));
  }
  TRef<IMetaInfo> GetMetaInfoAlias() const override { return MetaInfoAlias(); }
};
ORB_DEFINIR_COMMANDE_MODIFICATION(TModificationEssai, TCommandeModification)

// The serialisation context of a base: named objects.
class TContexteEssai : public TObjetInterfacable, public IContexteSerialisation {
  ORB_INTERFACES(TObjetInterfacable, IContexteSerialisation)
 public:
  TContexteEssai() : TObjetInterfacable(true) {}
  // QMap::value gives nullptr for an unknown name. The "Inconnue" refusal case relies on this.
  TObject* GetObjet(const QString& ANom) override { return Objets.value(ANom); }
  void SetObjet(const QString& ANom, TObject* AObjet) override { Objets[ANom] = AObjet; }
  TRef<IInterface> GetInterface(const QString&) override { return nullptr; }
  void SetInterface(const QString&, IInterface*) override {}
  QMap<QString, TObject*> Objets;
};

// A peer reached without network: notes each order sent (its request and, for composites, the
// classes they carry).
class TInterlocuteurNote : public TInterlocuteur, public IComportementSynchrone, public IComportementAsynchrone {
  ORB_INTERFACES(TInterlocuteur, IComportementSynchrone, IComportementAsynchrone)
 public:
  explicit TInterlocuteurNote(int32_t ANumero) : TInterlocuteur(ANumero, TComportementAsynchrone::Classe()) {}
  // The result parameter is left untouched, so the caller's result stays as it was after a send.
  void ExecuterOrdre(TOrdreReseau* AOrdre, uint8_t AOptionsEnvoi, TRef<IResultat>&) override {
    Requetes << EcrireRequeteOrdre(AOrdre);
    Options << AOptionsEnvoi;
    QString envoi = QString::fromUtf8(AOrdre->ClassType()->Nom);
    // Composites are recorded with their order count, e.g. "TNotificationsReseau[3]" for three
    // queued commands.
    if (auto* composee = dynamic_cast<TCommandeReseauComposee*>(AOrdre)) envoi += QStringLiteral("[%1]").arg(composee->NombreOrdres());
    Envois << envoi;
  }
  QList<QByteArray> Requetes;
  QList<uint8_t> Options;
  QStringList Envois;
};

class Commandes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Meta info is declared once for the suite, before any SetUp, so the classes can be resolved
    // by name when read back.
    DeclarerMetaInfoClasse<TOrdreB>();
    DeclarerMetaInfoClasse<TModificationEssai>();
  }
  void SetUp() override {
    TOrdreB::Journal.clear();
    FInterlocuteur = TRef<TInterlocuteurNote>(Creer<TInterlocuteurNote>(NumeroInterlocuteurNotifications));
    TRef<IInterface> gestionnaire = CreerGestionnaireInterlocuteurs();
    TSingletonDictionnaireExtensions::AjouterExtension(IGestionnaireInterlocuteurs::IID, gestionnaire);
    // Orders created without an explicit interlocutor, such as the modification command, resolve
    // to this recording peer through the registered manager.
    GetGestionnaireInterlocuteurs()->Enregistrer({NumeroInterlocuteurNotifications}, FInterlocuteur.get());
    // Peer kind 1 is the second argument most RecevoirOrdre calls pass. Receiving is refused for
    // any class not authorised for the caller's kind.
    for (TClasse classe : {&TOrdreB::DescripteurClasse, &TOrdreIdentifiantConnexion::DescripteurClasse,
                           &TCommandeReseauComposee::DescripteurClasse, &TNotificationsReseau::DescripteurClasse,
                           &TModificationEssai::DescripteurClasse})
      TOrdresAutorises::Autoriser(classe, 1);
  }
  void TearDown() override {
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionnaireInterlocuteurs::IID);
    // Clearing the authorisations keeps kinds 4 and 8, added in ComposeeSurLeFil, from leaking
    // into later tests.
    TOrdresAutorises::Vider();
  }
  TRef<TInterlocuteurNote> FInterlocuteur;
};

}  // namespace

// --- Composites ----------------------------------------------------------------------------------

TEST_F(Commandes, ComposeeSurLeFil) {
  // An empty notification list sent asynchronously still reaches the peer and yields the first
  // recorded request.
  auto vide = CreerOrdre<TNotificationsReseau>(static_cast<IInterlocuteur*>(FInterlocuteur.get()));
  TRef<IResultat> r;
  vide->Executer(TComportementAsynchrone::Classe(), 0, r);
  auto deux = CreerOrdre<TCommandeReseauComposee>(true, static_cast<IInterlocuteur*>(FInterlocuteur.get()));
  deux->Ajouter(OrdreB(5));
  deux->Ajouter(CreerOrdre<TOrdreIdentifiantConnexion>());
  // Sent without waiting; always synchronous, it says so on the wire all the same.
  deux->Executer(TComportementAsynchrone::Classe(), 0, r);
  // One request per Executer call, in order: the empty list, then the two-order composite.
  ASSERT_EQ(FInterlocuteur->Requetes.size(), 2);
  EXPECT_EQ(FInterlocuteur->Requetes[0], Vecteurs()["notifications_vide_requete"]);
  EXPECT_EQ(FInterlocuteur->Requetes[1], Vecteurs()["composee_deux_requete"]);

  // The response is the class name alone, whatever the result.
  deux->SetResultatTraiter(TRef<IResultat>(CreerErreur(QStringLiteral("perdu"))).get());
  TFormateurEssai<TBinaryFormatter> f(TEncoding::UTF8, true);
  f->EcrireObjet(deux.get(), TFSModeReponse::Classe());
  EXPECT_EQ(f.Octets(), Vecteurs()["composee_reponse"]);

  // Received, the composite owns its orders, read in request form, and runs them.
  TReceptionOrdre reception = RecevoirOrdre(Vecteurs()["composee_deux_requete"], 1, nullptr, 7);
  EXPECT_TRUE(reception.Execute) << reception.Erreur.toStdString();
  EXPECT_TRUE(reception.ReponseAttendue);
  EXPECT_EQ(reception.Reponse, Vecteurs()["composee_reponse"]);
  EXPECT_EQ(TOrdreB::Journal, (std::vector<uint32_t>{5}));
  // Each order a composite carries must be allowed for the peer too, however deep it lies.
  TOrdreB::Journal.clear();
  // Kinds 4 and 8 both authorise the composite and the identification order, but only kind 8 also
  // gets TOrdreB. Kind 4 therefore tests a refusal that comes from the nested order alone.
  for (uint32_t genre : {4u, 8u}) {
    TOrdresAutorises::Autoriser(&TCommandeReseauComposee::DescripteurClasse, genre);
    TOrdresAutorises::Autoriser(&TOrdreIdentifiantConnexion::DescripteurClasse, genre);
  }
  TOrdresAutorises::Autoriser(&TOrdreB::DescripteurClasse, 8);
  reception = RecevoirOrdre(Vecteurs()["composee_deux_requete"], 4, nullptr, 7);
  EXPECT_FALSE(reception.Execute);
  EXPECT_EQ(reception.Erreur, QStringLiteral("Ordre réseau TORDREB non autorisé pour ce correspondant"));
  // The refusal comes before anything runs, so no order is noted.
  EXPECT_TRUE(TOrdreB::Journal.empty());
  reception = RecevoirOrdre(Vecteurs()["composee_deux_requete"], 8, nullptr, 7);
  EXPECT_TRUE(reception.Execute) << reception.Erreur.toStdString();
  // A count beyond what follows is refused when the missing order is read.
  QByteArray tronquee = Vecteurs()["notifications_vide_requete"];
  // Overwrites the final four bytes of the empty list's request, which the comment above treats as
  // its count.
  tronquee.replace(tronquee.size() - 4, 4, QByteArray("\xFF\xFF\xFF\x7F", 4));
  reception = RecevoirOrdre(tronquee, 1, nullptr, 7);
  EXPECT_FALSE(reception.Execute);
  EXPECT_EQ(reception.Erreur, QStringLiteral("Ordre réseau TNOTIFICATIONSRESEAU illisible : Erreur de lecture du flux"));
  // A sub-order that is not an order is refused.
  QByteArray autre = Vecteurs()["composee_deux_requete"];
  // Both class names have seven letters, so the byte layout is kept and only the class read for
  // the sub-order changes.
  autre.replace("TORDREB", "TERREUR");
  reception = RecevoirOrdre(autre, 1, nullptr, 7);
  EXPECT_FALSE(reception.Execute);
  EXPECT_TRUE(reception.Erreur.startsWith(QStringLiteral("Ordre réseau TCOMMANDERESEAUCOMPOSEE illisible")));
}

TEST_F(Commandes, ResultatDeLaComposee) {
  struct Cas {
    std::vector<uint32_t> ordres;
    QString forme;
    std::vector<uint32_t> executes;
  };
  // Traced cases: an empty composite gives nil; two nil results still give nil; one error gives a
  // composite result holding b3; errors keep their order, and every order runs either way.
  const Cas cas[] = {
      {{}, QStringLiteral("<nil>"), {}},
      {{0, 0}, QStringLiteral("<nil>"), {0, 0}},
      {{0, 3}, QStringLiteral("{b3{}}"), {0, 3}},
      {{1, 0, 2}, QStringLiteral("{b1{}b2{}}"), {1, 0, 2}},
  };
  for (const Cas& c : cas) {
    TOrdreB::Journal.clear();
    auto composee = CreerOrdre<TCommandeReseauComposee>();
    for (uint32_t x : c.ordres) composee->Ajouter(OrdreB(x));
    TRef<IResultat> r;
    // Run locally, so no peer is involved and the combined result comes back in r.
    composee->Executer(TComportementLocal::Classe(), 0, r);
    EXPECT_EQ(Forme(r.get()), c.forme);
    EXPECT_EQ(TOrdreB::Journal, c.executes);
  }
  // An exception stops the rest.
  TOrdreB::Journal.clear();
  auto composee = CreerOrdre<TCommandeReseauComposee>();
  composee->Ajouter(OrdreB(1));
  composee->Ajouter(OrdreB(99));
  composee->Ajouter(OrdreB(2));
  TRef<IResultat> r;
  // The exception leaves Executer, so TOrdreB(2) never runs.
  EXPECT_EQ(Levee([&] { composee->Executer(TComportementLocal::Classe(), 0, r); }), QStringLiteral("Exception: échec"));
  EXPECT_EQ(TOrdreB::Journal, (std::vector<uint32_t>{1, 99}));

  // Never sent synchronously: its answer would carry nothing.
  auto synchrone = CreerOrdre<TNotificationsReseau>(static_cast<IInterlocuteur*>(FInterlocuteur.get()));
  synchrone->Ajouter(OrdreB(1));
  // The synchronous send is refused through r rather than by an exception, and nothing reaches the
  // peer.
  synchrone->Executer(TComportementSynchrone::Classe(), 0, r);
  EXPECT_EQ(Message(r.get()), QStringLiteral("Une commande composée ne peut être envoyée qu'en mode asynchrone"));
  EXPECT_TRUE(FInterlocuteur->Requetes.isEmpty());
}

// --- Modification commands --------------------------------------------------------------------------

TEST_F(Commandes, CommandeDeModification) {
  TDonneeEssai donnee;
  auto commande = CreerOrdre<TModificationEssai>(static_cast<TCustomNetDonnee*>(&donnee));
  // Addressed to interlocutor 1, asynchronously by default.
  EXPECT_EQ(commande->GetInterlocuteur().get(), static_cast<IInterlocuteur*>(FInterlocuteur.get()));
  TRef<IResultat> r;
  // With no behaviour given, the command goes out asynchronously. The options byte 0x20 reaches
  // the peer unchanged.
  commande->Executer(nullptr, 0x20, r);
  ASSERT_EQ(FInterlocuteur->Requetes.size(), 1);
  EXPECT_EQ(FInterlocuteur->Requetes[0], Vecteurs()["modification_requete"]);
  EXPECT_EQ(FInterlocuteur->Options[0], 0x20);

  // Received from a peer whose interlocutor carries the base's context: applied to the object.
  TRef<TContexteEssai> contexte(Creer<TContexteEssai>());
  contexte->SetObjet(QStringLiteral("Utilisateurs"), &donnee);
  // Peer 5 has no behaviour. Its associated object is the context that the received command uses
  // to find "Utilisateurs".
  TRef<IInterlocuteur> pair(Creer<TInterlocuteur>(5, nullptr));
  pair->SetObjetAssocie(static_cast<IContexteSerialisation*>(contexte.get()));
  const TReceptionOrdre reception = RecevoirOrdre(Vecteurs()["modification_requete"], 1, pair.get(), 1);
  EXPECT_TRUE(reception.Execute) << reception.Erreur.toStdString();
  // Receiving applied the command once, through TDonneeEssai::AppliquerCommande.
  EXPECT_EQ(donnee.Appliquees.size(), 1);

  // Journal forms.
  TFormateurEssai<TBinaryFormatter> f(TEncoding::UTF8, true);
  // Writes the journal form, which is distinct from the request form compared earlier.
  commande->SerialiserCommande(f.Formatter(), nullptr);
  EXPECT_EQ(f.Octets(), Vecteurs()["modification_journal"]);
  struct Cas {
    const char* vecteur;
    void (TCommandeModification::*lire)(IFormatter*, TypeClasseFormatSerialisation);
  };
  // Each reading method must consume its whole vector, with no bytes left, and resolve the same
  // data object through the context.
  const Cas cas[] = {{"modification_journal", &TCommandeModification::DeserialiserCommande},
                     {"modification_journal_plus_format", &TCommandeModification::DeserialiserCommandePlusFormat},
                     {"modification_journal_avant_article",
                      &TCommandeModification::DeserialiserCommandeAvantArticleNetXiSerialise}};
  for (const Cas& c : cas) {
    auto lue = CreerOrdre<TModificationEssai>();
    TBinaryFormatter* lecteur = LecteurSur<TBinaryFormatter>(Vecteurs()[c.vecteur]);
    // The context must be set before reading, since the data object is found by name during
    // deserialisation.
    lecteur->SetContexte(contexte.get());
    (lue.get()->*c.lire)(lecteur->CommeFormatter(), nullptr);
    EXPECT_EQ(lecteur->GetStream()->bytesAvailable(), 0) << c.vecteur;
    // The reader is released after each case, even when its checks fail.
    lecteur->Liberer();
    EXPECT_EQ(lue->GetDonnee(), &donnee) << c.vecteur;
  }

  // Names that do not resolve.
  TObject autreObjet;
  contexte->SetObjet(QStringLiteral("Autre"), &autreObjet);
  struct Refus {
    QString nom;
    IContexteSerialisation* contexte;
    QString levee;
  };
  // An unknown name raises; a name bound to a plain TObject fails the cast to a network data
  // object; a null context is refused with its own message.
  const Refus refus[] = {
      {QStringLiteral("Inconnue"), contexte.get(), QStringLiteral("Exception: Donnée réseau inconnue : Inconnue")},
      {QStringLiteral("Autre"), contexte.get(), QStringLiteral("EInvalidCast: Transtypage de classe incorrect")},
      {QStringLiteral("Utilisateurs"), nullptr,
       QStringLiteral("Exception: Aucun contexte pour retrouver la donnée réseau Utilisateurs")},
  };
  for (const Refus& c : refus) {
    TFormateurEssai<TBinaryFormatter> e(TEncoding::UTF8, true);
    // The stream holds only the name, which is enough to reach the resolution that fails.
    e->WriteString(c.nom);
    TBinaryFormatter* lecteur = LecteurSur<TBinaryFormatter>(e.Octets());
    lecteur->SetContexte(c.contexte);
    auto lue = CreerOrdre<TModificationEssai>();
    EXPECT_EQ(Levee([&] { lue->DeserialiserCommande(lecteur->CommeFormatter(), nullptr); }), c.levee);
    lecteur->Liberer();
  }
  // Drops the pointers to the local objects before they go out of scope.
  contexte->Objets.clear();
}

TEST_F(Commandes, AliasDeCommande) {
  TRef<IMetaInfoClasse> classe = DeclarerMetaInfoClasse<TModificationEssai>();
  TRef<IMetaInfo> alias = TModificationEssai::MetaInfoAlias();
  TRef<IAvecAliasCommande> avecAlias = Supports<IAvecAliasCommande>(classe);
  TRef<IAliasCommande> versCommande = Supports<IAliasCommande>(alias);
  ASSERT_TRUE(avecAlias);
  ASSERT_TRUE(versCommande);
  EXPECT_EQ(avecAlias->GetAlias()->GetNom(), QStringLiteral("ME"));
  EXPECT_EQ(versCommande->GetCommande()->GetNom(), QStringLiteral("TMODIFICATIONESSAI"));
  // Declared again, the links stay as they are.
  EXPECT_EQ(DeclarerMetaInfoClasse<TModificationEssai>().get(), classe.get());
  EXPECT_EQ(Supports<IAvecAliasCommande>(classe).get(), avecAlias.get());
}

// --- The notification sender --------------------------------------------------------------------

TEST_F(Commandes, EnvoiDesNotifications) {
  QTemporaryDir dossier;
  const QString fichier = dossier.filePath(QStringLiteral("lenteurs.txt"));
  // The trace named by TEnvoyeurNotifications::NomTrace is written to a temporary file, so the
  // statistics line can be read back.
  TTraceSimple trace(QString::fromLatin1(TEnvoyeurNotifications::NomTrace), fichier, false, 1, false);
  trace.Activer(1);
  auto lireTrace = [&] {
    QFile f(fichier);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  };
  // Committed commands, addressed to interlocutor 1.
  auto commandes = [this](std::initializer_list<uint32_t> AX) {
    std::vector<TOrdrePossede> liste;
    for (uint32_t x : AX) liste.push_back(OrdreB(x, FInterlocuteur.get()));
    return liste;
  };

  // A batch size of 2 and three queued commands: one batch of three.
  {
    // All three commands, given in one call, leave as a single composite carrying the send options
    // 0x80, and nothing stays queued.
    TEnvoyeurNotifications envoyeur(0x80, 2, 2);
    envoyeur.AjouterCommandes(commandes({1, 2, 3}));
    EXPECT_EQ(FInterlocuteur->Envois, QStringList{QStringLiteral("TNotificationsReseau[3]")});
    EXPECT_EQ(FInterlocuteur->Options, (QList<uint8_t>{0x80}));
    EXPECT_EQ(envoyeur.NombreEnAttente(), 0);
    EXPECT_TRUE(lireTrace().contains(QStringLiteral("Temps passé à notifier les clients de 3 modifications : ")));
  }
  // The file is removed so the group case below reads only its own statistics.
  QFile::remove(fichier);
  FInterlocuteur->Envois.clear();
  FInterlocuteur->Requetes.clear();

  // In a group, commands leave only past the threshold (size 1: alone), the rest at FinGroupe; the
  // statistics are written once, at FinGroupe.
  TEnvoyeurNotifications envoyeur(0, 2, 1);
  envoyeur.DebutGroupe();
  // Inside a group, two commands stay queued without being sent.
  envoyeur.AjouterCommandes(commandes({1, 2}));
  EXPECT_TRUE(FInterlocuteur->Envois.isEmpty());
  // The third command takes the queue past the threshold, so the earliest queued command,
  // TOrdreB(1), leaves alone and two remain.
  envoyeur.AjouterCommandes(commandes({3}));
  EXPECT_EQ(FInterlocuteur->Envois, QStringList{QStringLiteral("TOrdreB")});
  EXPECT_EQ(envoyeur.NombreEnAttente(), 2);
  // The fourth command sends one more alone, TOrdreB(2), leaving 3 and 4 queued. No statistics are
  // written yet.
  envoyeur.AjouterCommandes(commandes({4}));
  EXPECT_EQ(FInterlocuteur->Envois.size(), 2);
  EXPECT_TRUE(lireTrace().isEmpty());
  // FinGroupe sends the two remaining commands as one composite, ends the group and writes the
  // statistics once.
  envoyeur.FinGroupe();
  EXPECT_EQ(FInterlocuteur->Envois, (QStringList{QStringLiteral("TOrdreB"), QStringLiteral("TOrdreB"),
                                                 QStringLiteral("TNotificationsReseau[2]")}));
  EXPECT_FALSE(envoyeur.EnGroupe());
  const QString texte = lireTrace();
  EXPECT_EQ(texte.count(QStringLiteral("Temps passé")), 1) << texte.toStdString();
  // The count covers all four commands in the group, whether sent alone or in the composite.
  EXPECT_TRUE(texte.contains(QStringLiteral("de 4 modifications : "))) << texte.toStdString();
  // The first command sent alone is the first queued.
  EXPECT_EQ(FInterlocuteur->Requetes.first(), EcrireRequeteOrdre(OrdreB(1).get()));
}
