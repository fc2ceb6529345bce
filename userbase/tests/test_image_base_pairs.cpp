// What a peer receives as a user-base file (the profiles file, the whole base, the named tables)
// reads, by a reader that takes the base-file format to the letter and shares nothing with the
// controller's, exactly as the base the controller holds, with only the transactions reported
// done: after one, two and many transactions, after a compaction, after a start that replayed the
// journal, while a transaction is open, and while a long operation's batch is open. The file itself keeps the checks of its journal, which
// such a reader takes for the end of the file after the first transaction.

#include "aide_gestionnaire_utilisateurs.h"
#include "aide_vecteurs_utilisateurs.h"
#include "disque_plein_essai.h"
#include "formatteur_binaire.h"
#include "transaction_base.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

class ImageBasePairs : public EnvironnementBaseControleur {
 protected:
  // Ident -> "name/first name" of the users, as the live base holds them.
  QMap<qint64, QString> UtilisateursVivants() {
    QMap<qint64, QString> r;
    TXiUtilisateur* t = B->GetTableUtilisateur();
    for (const uint32_t numero : t->GetNumerosArticles()) {
      TypeUtilisateur u;
      if (t->EssayerLire(numero, u)) r.insert(u.Ident, u.Nom + QLatin1Char('/') + u.Prenom);
    }
    return r;
  }
  // The same, as the strict reader read them from AOctets (refused: empty, with a failure).
  static QMap<qint64, QString> UtilisateursLus(const QByteArray& AOctets, QJsonObject* ALu = nullptr) {
    QString erreur;
    const QJsonObject lu = LireBaseFormatPython(AOctets, &erreur);
    EXPECT_FALSE(lu.isEmpty()) << erreur.toStdString();
    if (ALu) *ALu = lu;
    QMap<qint64, QString> r;
    const QJsonArray articles =
        lu[QStringLiteral("tables")][QStringLiteral("Utilisateur")][QStringLiteral("articles")].toArray();
    for (const QJsonValue& v : articles) {
      const QJsonObject u = v.toObject();
      r.insert(qint64(u[QStringLiteral("Ident")].toDouble()),
               u[QStringLiteral("Nom")].toString() + QLatin1Char('/') + u[QStringLiteral("Prenom")].toString());
    }
    return r;
  }
  // The profiles file as the command sends it.
  QByteArray ImageFichier() {
    QByteArray image;
    EXPECT_TRUE(FGestion->LireImageFichier(image));
    return image;
  }
  // The image inside the whole-base stream (its 32-bit size, then the bytes of a base file).
  QByteArray ImageFlux(bool ATablesNommees) {
    QBuffer flux;
    flux.open(QIODevice::ReadWrite);
    FGestion->EcrireFlux(&flux, ATablesNommees);
    const QByteArray o = flux.data();
    if (o.size() < 4) return QByteArray();
    const qint32 n = qFromLittleEndian<qint32>(o.constData());
    return n >= 0 && n <= o.size() - 4 ? o.mid(4, n) : QByteArray();
  }
  // Every image a peer receives reads as the live base, wholly (nothing left after the reading
  // stops); AJournal: the commands the images of the file carry.
  void VerifierImages(int AJournal) {
    const QMap<qint64, QString> vivants = UtilisateursVivants();
    for (const bool nommees : {false, true}) {
      SCOPED_TRACE(nommees ? "tables nommées" : "base entière");
      QJsonObject lu;
      EXPECT_EQ(UtilisateursLus(ImageFlux(nommees), &lu), vivants);
      EXPECT_EQ(lu[QStringLiteral("fin_lecture")], lu[QStringLiteral("taille")]);
      if (!nommees) {
        EXPECT_EQ(lu[QStringLiteral("commandes")].toInt(), AJournal);
      }
    }
    QJsonObject lu;
    const QByteArray image = ImageFichier();
    EXPECT_EQ(UtilisateursLus(image, &lu), vivants);
    EXPECT_EQ(lu[QStringLiteral("fin_lecture")], lu[QStringLiteral("taille")]);
    EXPECT_EQ(lu[QStringLiteral("commandes")].toInt(), AJournal);
    // The header's name fill holds the format's zero bytes.
    ASSERT_GE(image.size(), 276);
    for (qsizetype i = 5 + uint8_t(image.at(4)); i < 260; ++i) ASSERT_EQ(image.at(i), '\0') << i;
  }
  uint32_t Creer(const QString& ANom, const QString& APrenom = QString()) {
    return CreerUtilisateurTable(ANom.toUpper(), [&](TypeUtilisateur& u) {
      u.Nom = ANom;
      u.Prenom = APrenom;
    });
  }
  void Renommer(uint32_t ANumero, const QString& APrenom) {
    TypeUtilisateur u;
    ASSERT_TRUE(B->GetTableUtilisateur()->EssayerLire(ANumero, u));
    u.Prenom = APrenom;
    B->GetTableUtilisateur()->Modifier(ANumero, u);
  }
  QByteArray Fichier() const { return Lire(Chemin(QStringLiteral("ZevUdaOb2012.profils"))); }
  int Journal() { return FGestion->GetNetBase()->GetFichier()->NombreCommandesJournal(); }
  // Compactions wait, as while an import runs, and the journal's bound is so low that any change
  // passes it.
  TNetBaseUtilisateurs* CompactionsSuspenduesBorneBasse() {
    TNetBaseUtilisateurs* net = FGestion->GetNetBase();
    TypeReglagesCompaction reglages;
    reglages.PartBase = 0.01;
    reglages.OctetsMin = 1;
    net->SetReglagesCompaction(reglages);
    net->SuspendreCompactions();
    return net;
  }
  // The whole base asked for on a full disk (an open batch's commit is what fails): refused, with
  // nothing written.
  void FluxRefuseDisquePlein() {
    TDisquePleinEssai disque;
    disque.Remplir();
    QBuffer flux;
    flux.open(QIODevice::ReadWrite);
    EXPECT_ANY_THROW(FGestion->EcrireFlux(&flux, false));
    EXPECT_EQ(flux.size(), 0);
  }
};

TEST_F(ImageBasePairs, UnLecteurDuFormatLitLaBaseValidee) {
  ASSERT_EQ(Journal(), 0);
  VerifierImages(0);

  // One transaction.
  const uint32_t ada = Creer(QStringLiteral("Ada"));
  ASSERT_NE(ada, 0u);
  VerifierImages(1);

  // Two: the second changes the first user and makes another.
  {
    TRef<ITransactionBase> t;
    B->CreerTransaction(false, t);
    Renommer(ada, QStringLiteral("Augusta"));
    ASSERT_NE(Creer(QStringLiteral("Bob")), 0u);
    t->Valider();
  }
  VerifierImages(3);
  // The file on disk keeps its checks: a reader of the format stops at the first of them.
  QJsonObject brut;
  UtilisateursLus(Fichier(), &brut);
  EXPECT_EQ(brut[QStringLiteral("commandes")].toInt(), 1);
  EXPECT_LT(brut[QStringLiteral("fin_lecture")].toDouble(), brut[QStringLiteral("taille")].toDouble());

  // Many: creations, changes and deletions, one transaction each.
  std::vector<uint32_t> crees;
  for (int i = 0; i < 30; ++i) crees.push_back(Creer(QStringLiteral("U%1").arg(i)));
  for (int i = 0; i < 30; i += 3) Renommer(crees[size_t(i)], QStringLiteral("r%1").arg(i));
  for (int i = 1; i < 30; i += 4) B->GetTableUtilisateur()->Supprimer(crees[size_t(i)]);
  VerifierImages(Journal());
  EXPECT_GT(Journal(), 40);

  // After a compaction the journal restarts empty; a change after it is read too.
  ASSERT_TRUE(FGestion->Enregistrer());
  ASSERT_EQ(Journal(), 0);
  VerifierImages(0);
  ASSERT_NE(Creer(QStringLiteral("Apres"), QStringLiteral("compaction")), 0u);
  Renommer(ada, QStringLiteral("Lovelace"));
  VerifierImages(2);

  // A start that replays the journal: the images are those of the base read back.
  FGestion->Fermer();
  FGestion->Instancier();
  ASSERT_TRUE(FGestion->Ouvrir(false));
  B = FGestion->GetBaseXi();
  ASSERT_EQ(Journal(), 2);
  EXPECT_EQ(UtilisateursVivants().value(B->GetTableUtilisateur()->IdentParNumero(ada)), QStringLiteral("Ada/Lovelace"));
  VerifierImages(2);

  // A transaction whose commit was never done (its sections on the disk, not its closing one, as a
  // power cut leaves them) is in no image either.
  FGestion->Fermer();
  {
    QByteArray octets = Fichier();
    const QByteArray cmd("\x03\x00\x00\x00" "CMD", 7);
    const qsizetype debut = octets.lastIndexOf(cmd);
    const qsizetype fin = octets.lastIndexOf(QByteArray("\x03\x00\x00\x00" "VAL", 7));
    ASSERT_GT(debut, 0);
    ASSERT_GT(fin, debut);
    octets.append(octets.mid(debut, fin - debut));
    Ecrire(Chemin(QStringLiteral("ZevUdaOb2012.profils")), octets);
  }
  FGestion->Instancier();
  ASSERT_TRUE(FGestion->Ouvrir(false));
  B = FGestion->GetBaseXi();
  VerifierImages(2);
}

// While a transaction is open (a nested event loop of the window may run a peer's order then),
// what it changed never leaves: the profiles file holds the base as last committed, the whole-base
// stream, whose profiles' state comes from memory, is refused.
TEST_F(ImageBasePairs, UneTransactionEnCoursNeSortJamais) {
  const uint32_t ada = Creer(QStringLiteral("Ada"));
  ASSERT_NE(Creer(QStringLiteral("Bob")), 0u);
  const QMap<qint64, QString> valides = UtilisateursVivants();
  const uint32_t identAda = B->GetTableUtilisateur()->IdentParNumero(ada);
  for (const bool valider : {false, true}) {
    SCOPED_TRACE(valider ? "validée" : "annulée");
    TRef<ITransactionBase> t;
    B->CreerTransaction(false, t);
    Renommer(ada, QStringLiteral("en cours"));
    ASSERT_NE(Creer(QStringLiteral("Fantome")), 0u);
    ASSERT_NE(UtilisateursVivants(), valides);
    EXPECT_EQ(UtilisateursLus(ImageFichier()), valides);
    for (const bool nommees : {false, true}) {
      QBuffer flux;
      flux.open(QIODevice::ReadWrite);
      EXPECT_THROW(FGestion->EcrireFlux(&flux, nommees), EExceptionEcritureFichier);
      EXPECT_EQ(flux.size(), 0);
    }
    if (valider) t->Valider();
    else t->Annuler();
  }
  // Committed, it goes.
  EXPECT_EQ(UtilisateursLus(ImageFichier()).value(identAda), QStringLiteral("Ada/en cours"));
  VerifierImages(Journal());
}

// A peer asks for the whole base while the window's import has a batch open between two records
// (the wait window turns the event loop there): the batch goes to the disk first and the peer gets
// the base with it, never refused; the import goes on in a new batch. Inside a record (an item of
// the batch) the base is still refused. A batch whose commit fails there (a full disk) is rolled
// back: the peer gets the failure, the import learns it at its next record, and what went before
// the batch stays.
TEST_F(ImageBasePairs, UnLotOuvertEntreDeuxElementsSortValide) {
  const uint32_t ada = Creer(QStringLiteral("Ada"));
  ASSERT_NE(ada, 0u);
  {
    TLotTransactions lot(B, 100, std::chrono::hours(1));
    lot.Element([&] { ASSERT_NE(Creer(QStringLiteral("Lot1")), 0u); });
    lot.Element([&] { Renommer(ada, QStringLiteral("dans le lot")); });
    const QMap<qint64, QString> avecLot = UtilisateursVivants();
    ASSERT_TRUE(lot.Ouvert());
    const QByteArray image = ImageFlux(false);
    EXPECT_FALSE(lot.Ouvert());
    EXPECT_EQ(lot.ElementsValides(), 2);
    EXPECT_EQ(UtilisateursLus(image), avecLot);
    // The profiles file the same way.
    lot.Element([&] { ASSERT_NE(Creer(QStringLiteral("Lot1b")), 0u); });
    ASSERT_TRUE(lot.Ouvert());
    const QMap<qint64, QString> avecLot1b = UtilisateursVivants();
    EXPECT_EQ(UtilisateursLus(ImageFichier()), avecLot1b);
    EXPECT_FALSE(lot.Ouvert());
    EXPECT_EQ(lot.ElementsValides(), 3);
    // Inside an item the base is ahead of any commit: refused, the item and its batch unharmed.
    lot.Element([&] {
      ASSERT_NE(Creer(QStringLiteral("Lot2")), 0u);
      QBuffer flux;
      flux.open(QIODevice::ReadWrite);
      EXPECT_THROW(FGestion->EcrireFlux(&flux, false), EExceptionEcritureFichier);
      EXPECT_EQ(flux.size(), 0);
    });
    EXPECT_TRUE(lot.Ouvert());
    EXPECT_EQ(lot.ElementsEnAttente(), 1);
    lot.Valider();
    EXPECT_EQ(lot.ElementsValides(), 4);
  }
  VerifierImages(Journal());

  // The disk full at that commit.
  const QMap<qint64, QString> avant = UtilisateursVivants();
  TLotTransactions lot(B, 100, std::chrono::hours(1));
  lot.Element([&] { ASSERT_NE(Creer(QStringLiteral("Perdu")), 0u); });
  FluxRefuseDisquePlein();
  EXPECT_FALSE(lot.Ouvert());
  EXPECT_ANY_THROW(lot.Element([&] { Creer(QStringLiteral("Suivant")); }));
  EXPECT_EQ(UtilisateursVivants(), avant);
  VerifierImages(Journal());
}

// While compactions wait (an import runs), a journal past its bound does not go to a peer: the same
// base built from memory does, without a journal and in fewer bytes. While a transaction is open the
// profiles file is still the file's committed image (memory is ahead of the commit then).
TEST_F(ImageBasePairs, UnJournalAuDelaDeSaBorneSortCompacte) {
  TNetBaseUtilisateurs* net = CompactionsSuspenduesBorneBasse();
  std::vector<uint32_t> crees;
  for (int i = 0; i < 20; ++i) crees.push_back(Creer(QStringLiteral("U%1").arg(i)));
  for (int i = 0; i < 20; i += 2) Renommer(crees[size_t(i)], QStringLiteral("r%1").arg(i));
  B->GetTableUtilisateur()->Supprimer(crees[1]);
  const int journal = Journal();
  ASSERT_GT(journal, 30);
  ASSERT_TRUE(net->CompactionNecessaire());
  const qsizetype commitee = net->GetFichier()->ImageCommitee().size();
  VerifierImages(0);
  EXPECT_LT(ImageFlux(false).size(), commitee);
  EXPECT_LT(ImageFichier().size(), commitee);
  EXPECT_EQ(Journal(), journal);

  const QMap<qint64, QString> valides = UtilisateursVivants();
  {
    TRef<ITransactionBase> t;
    B->CreerTransaction(false, t);
    Renommer(crees[0], QStringLiteral("en cours"));
    QJsonObject lu;
    EXPECT_EQ(UtilisateursLus(ImageFichier(), &lu), valides);
    EXPECT_EQ(lu[QStringLiteral("commandes")].toInt(), journal);
    t->Annuler();
  }
  // Within its bound again, the file's committed image goes.
  net->SetReglagesCompaction(TypeReglagesCompaction());
  net->ReprendreCompactions();
  ASSERT_TRUE(net->Compacter() || Journal() == 0);
  ASSERT_NE(Creer(QStringLiteral("Apres")), 0u);
  VerifierImages(1);
}


// The base a peer gets from memory past the journal's bound reads, table by table (counters
// included) and header field by header field, as the file's committed image of the same moment:
// after rolled-back creations, a batch whose commit failed on a full disk, and deletions of the
// newest articles.
TEST_F(ImageBasePairs, LImageCompacteSeLitCommeLImageCommitee) {
  TNetBaseUtilisateurs* net = CompactionsSuspenduesBorneBasse();
  std::vector<uint32_t> crees;
  for (int i = 0; i < 10; ++i) crees.push_back(Creer(QStringLiteral("U%1").arg(i)));
  // Created then rolled back.
  {
    TRef<ITransactionBase> t;
    B->CreerTransaction(false, t);
    ASSERT_NE(Creer(QStringLiteral("Annule")), 0u);
    t->Annuler();
  }
  // The newest deleted.
  B->GetTableUtilisateur()->Supprimer(crees.back());
  // A batch whose commit fails on a full disk.
  {
    TLotTransactions lot(B, 100, std::chrono::hours(1));
    lot.Element([&] { ASSERT_NE(Creer(QStringLiteral("Perdu")), 0u); });
    FluxRefuseDisquePlein();
  }
  ASSERT_TRUE(net->ImageCompactePourPairs());
  QJsonObject commitee, compacte;
  UtilisateursLus(net->GetFichier()->ImageCommitee(), &commitee);
  UtilisateursLus(ImageFichier(), &compacte);
  EXPECT_GT(commitee[QStringLiteral("commandes")].toInt(), 0);
  EXPECT_EQ(compacte[QStringLiteral("commandes")].toInt(), 0);
  for (const char* champ : {"signature", "produit", "version", "identifiant"})
    EXPECT_EQ(compacte[QLatin1String(champ)], commitee[QLatin1String(champ)]) << champ;
  const QJsonObject a = commitee[QStringLiteral("tables")].toObject();
  const QJsonObject b = compacte[QStringLiteral("tables")].toObject();
  EXPECT_EQ(a.keys(), b.keys());
  for (const QString& nom : a.keys()) EXPECT_EQ(a[nom], b[nom]) << nom.toStdString();
  net->ReprendreCompactions();
}


// Past the journal's bound, the base's file written over in place (an older copy of it), renamed
// away or deleted under the running base: a peer gets the committed base or a failure, never
// another base nor a cut one reported as sent.
TEST_F(ImageBasePairs, UnFichierRemplaceAuDelaDeLaBorne) {
  const QString nom = Chemin(QStringLiteral("ZevUdaOb2012.profils"));
  for (const int cas : {0, 1, 2}) {
    SCOPED_TRACE(cas == 0 ? "copié par-dessus" : cas == 1 ? "renommé" : "supprimé");
    TNetBaseUtilisateurs* net = CompactionsSuspenduesBorneBasse();
    const QByteArray ancien = Lire(nom);
    for (int i = 0; i < 8; ++i) ASSERT_NE(Creer(QStringLiteral("C%1x%2").arg(cas).arg(i)), 0u);
    ASSERT_TRUE(net->CompactionNecessaire());
    const QMap<qint64, QString> vivants = UtilisateursVivants();
    if (cas == 0) {
      QFile f(nom);
      ASSERT_TRUE(f.open(QIODevice::ReadWrite));
      ASSERT_EQ(f.write(ancien), ancien.size());
      ASSERT_TRUE(f.resize(ancien.size()));
    } else if (cas == 1) {
      ASSERT_TRUE(QFile::rename(nom, nom + QStringLiteral(".ailleurs")));
    } else {
      ASSERT_TRUE(QFile::remove(nom));
    }
    QByteArray image;
    if (FGestion->LireImageFichier(image)) EXPECT_EQ(UtilisateursLus(image), vivants);
    QBuffer flux;
    flux.open(QIODevice::ReadWrite);
    bool envoye = false;
    try {
      FGestion->EcrireFlux(&flux, false);
      envoye = true;
    } catch (const std::exception&) {
      EXPECT_EQ(flux.size(), 0);
    }
    if (envoye) {
      const QByteArray o = flux.data();
      ASSERT_GE(o.size(), 4);
      EXPECT_EQ(UtilisateursLus(o.mid(4, qFromLittleEndian<qint32>(o.constData()))), vivants);
    }
    net->ReprendreCompactions();
    // Start again from a sound base.
    FGestion->Fermer();
    QFile::remove(nom);
    QFile::remove(nom + QStringLiteral(".ailleurs"));
    Ecrire(nom, ancien);
    FGestion->Instancier();
    ASSERT_TRUE(FGestion->Ouvrir(false));
    B = FGestion->GetBaseXi();
  }
}

}  // namespace
