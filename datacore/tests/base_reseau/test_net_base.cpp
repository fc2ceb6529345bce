#include "commandes.h"
#include "donnee_reseau.h"
#include "fichier_base.h"
#include "instanciateur_base.h"
#include "meta_info.h"
#include "flux_fichier.h"
#include "net_base.h"
#include "net_base_trans.h"
#include "net_database_formatter.h"
#include "publisher_base.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <ctime>
#include <memory>
#include <random>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The tables of the test base live outside the data objects, as the in-memory tables of a real
// base do: each data object writes and reads the list of texts kept under its name.
using TypeMagasin = QMap<QString, QStringList>;

class TDonneeNetBaseEssai : public TCustomNetDonnee {
  ORB_CLASSE(TDonneeNetBaseEssai)
 public:
  explicit TDonneeNetBaseEssai(bool ALibererAZero = false) : TCustomNetDonnee(ALibererAZero) {}
  TDonneeNetBaseEssai(TNetBase* ABase, const QString& ANom, TypeMagasin* AMagasin)
      : TCustomNetDonnee(ABase, ANom), FBaseEssai(ABase), FMagasin(AMagasin) {}

  TRef<IResultat> EcrireEntete(IFormatter*) override { return nullptr; }
  TRef<IResultat> LireEntete(IFormatter*) override { return nullptr; }
  TRef<IResultat> EcrireDonnees(IFormatter* AFormatter) override {
    const QStringList& valeurs = (*FMagasin)[GetNom()];
    AFormatter->WriteInteger(int32_t(valeurs.size()));
    for (const QString& v : valeurs) AFormatter->WriteString(v);
    return nullptr;
  }
  TRef<IResultat> LireDonnees(IFormatter* AFormatter) override {
    int32_t nombre = 0;
    AFormatter->ReadInteger(nombre);
    QStringList valeurs;
    for (int32_t i = 0; i < nombre && i < 10000; ++i) {
      QString v;
      AFormatter->ReadString(v);
      valeurs << v;
    }
    (*FMagasin)[GetNom()] = valeurs;
    return nullptr;
  }
  TRef<IResultat> AppliquerCommande(TCommandeModification* ACommande) override;

  TNetBase* FBaseEssai = nullptr;
  TypeMagasin* FMagasin = nullptr;
  QList<uint32_t> OptionsALApplication;
};
ORB_DEFINIR_CLASSE(TDonneeNetBaseEssai, TCustomNetDonnee, &ConstruireObjet<TDonneeNetBaseEssai>)

// Appends one text to a data object's list.
class TAjoutNetBaseEssai : public TCommandeModification {
  ORB_CLASSE(TAjoutNetBaseEssai)
 public:
  using TCommandeModification::TCommandeModification;
  TAjoutNetBaseEssai(TCustomNetDonnee* ADonnee, const QString& AValeur)
      : TCommandeModification(ADonnee), Valeur(AValeur) {}
  static TRef<IMetaInfo> MetaInfoAlias() {
    return TSingletonMetaInfo::GetMetaInfo(TGUID::Depuis("{3F1E7A52-9B04-4C6D-8E21-5A7C0B9D4E13}"),
                                           QStringLiteral("NBE"));
  }
  TRef<IMetaInfo> GetMetaInfoAlias() const override { return MetaInfoAlias(); }
  void SerialiserCommande(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override {
    TCommandeModification::SerialiserCommande(AFormateur, AFormat);
    AFormateur->WriteString(Valeur);
  }
  void DeserialiserCommande(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override {
    TCommandeModification::DeserialiserCommande(AFormateur, AFormat);
    AFormateur->ReadString(Valeur);
  }
  QString Valeur;
};
ORB_DEFINIR_COMMANDE_MODIFICATION(TAjoutNetBaseEssai, TCommandeModification)

TRef<IResultat> TDonneeNetBaseEssai::AppliquerCommande(TCommandeModification* ACommande) {
  if (auto* ajout = dynamic_cast<TAjoutNetBaseEssai*>(ACommande)) {
    (*FMagasin)[GetNom()] << ajout->Valeur;
    OptionsALApplication << FBaseEssai->GetOptions();
  }
  return nullptr;
}

class TClasseFormatterNetBaseEssai : public TClasseNetDatabaseFormatterDe<> {
 public:
  const char* NomClasse() const override { return "TNetFormatterNetBaseEssai"; }
  uint16_t Signature() const override { return 0x4E42; }
  uint8_t GenreFichier() const override { return 7; }
};
const TClasseFormatterNetBaseEssai ClasseFormatterNetBaseEssai;

class TListeFormattersNetBaseEssai : public TListeNetFormatterClass {
 protected:
  void Initialiser() override {
    FClasseParDefaut = &ClasseFormatterNetBaseEssai;
    FClasses = {&ClasseFormatterNetBaseEssai};
  }
};

class TInstanciateurNetBaseEssai : public TCustomInstanciateurBase {
 public:
  TInstanciateurNetBaseEssai() : TCustomInstanciateurBase(false) {}
  TypeCoupleBaseXiNetBase CreerBase(int32_t) override { return {}; }
  TRef<IInterlocuteur> GetCiblePublication(INetBaseFichier*) override { return nullptr; }
  TFichierNetBase* CreerFichierNetBase(INetBaseFichier* ANetBase) override {
    return Creer<TFichierNetBase>(ANetBase, &ClasseTBinaryFormatter, QStringLiteral(".nbe"));
  }
  TRef<IListeNetFormatterClass> CreerListeNetFormatterClass() override {
    return TRef<IListeNetFormatterClass>(Creer<TListeFormattersNetBaseEssai>());
  }
};

// A kind of base with two data objects; it accepts every readable file, as the user base does.
class TNetBaseEssaiNetBase : public TNetBase {
 public:
  TNetBaseEssaiNetBase(IPersonnalisationNetBase* AInstanciateur, const TypeVersion& AProgramme, uint32_t AOptions = 0)
      : TNetBase(0, &GestionnaireApplication(), AInstanciateur, AOptions, nullptr), Programme(AProgramme) {}

  static TMulticastEventsManager& GestionnaireApplication() {
    static TMulticastEventsManager gestionnaire;
    return gestionnaire;
  }

  void GetVersionApplication(TypeVersion& AVersion) override { AVersion = Programme; }
  void DeclarerNetDonneesSpecifiques() override {
    for (const char* nom : {"Utilisateurs", "Groupes"}) {
      auto* donnee = ::Creer<TDonneeNetBaseEssai>(this, QString::fromUtf8(nom), &Magasin);
      DeclarerNetDonnee(donnee, true);
    }
  }
  int32_t ControlerVersion(IListeNetFormatterClass* AListe, int32_t AResultatInfos, TRef<IErreur>& AErreur,
                           uint8_t AGenre, const TypeVersion& AVersion, TypeClasseNetFormatter AClasse) override {
    const int32_t decision = TNetBase::ControlerVersion(AListe, AResultatInfos, AErreur, AGenre, AVersion, AClasse);
    return (decision == 0 && AResultatInfos == 1) ? 1 : decision;
  }
  // The store stands for the in-memory tables: emptied with them.
  void ViderDonnees() override {
    Magasin.clear();
    TNetBase::ViderDonnees();
  }
  void Fermer() override {
    TNetBase::Fermer();
    Magasin.clear();
  }
  TDonneeNetBaseEssai* Donnee(const QString& ANom) { return dynamic_cast<TDonneeNetBaseEssai*>(GetNetDonneeParNom(ANom)); }

  TypeVersion Programme;
  TypeMagasin Magasin;

 protected:
  ~TNetBaseEssaiNetBase() override = default;
};

class TObservateurModes : public TObjetInterfacable, public IGestionResultatVerrouillageFichier {
  ORB_INTERFACES(TObjetInterfacable, IGestionResultatVerrouillageFichier)
 public:
  TObservateurModes() : TObjetInterfacable(true) {}
  void EchecMode(TypeModeOuvertureFichier AMode, TypeModeOuvertureFichier ASuivant) override {
    Traces << QStringLiteral("echec %1 suivant %2").arg(AMode).arg(ASuivant);
  }
  void SuccesMode(TypeModeOuvertureFichier AMode) override { Traces << QStringLiteral("succes %1").arg(AMode); }
  QStringList Traces;
};

// A converter that writes the file again with a base of the current program, or does nothing.
class TConvertisseurEssai : public TObjetInterfacable, public IConvertisseurBase {
  ORB_INTERFACES(TObjetInterfacable, IConvertisseurBase)
 public:
  TConvertisseurEssai(IPersonnalisationNetBase* AInstanciateur, const TypeVersion& AProgramme, bool AEffectif)
      : TObjetInterfacable(true), FInstanciateur(AInstanciateur), FProgramme(AProgramme), FEffectif(AEffectif) {}
  bool ConvertirFichier(const QString& ANomFichier, uint8_t, IProgression*, const TypeVersion&) override {
    ++Appels;
    if (!FEffectif) return true;
    auto* base = Creer<TNetBaseEssaiNetBase>(FInstanciateur, FProgramme);
    TRef<IErreur> erreur;
    base->Creer(ANomFichier, {GOF_LectureEcritureExclusive}, erreur, nullptr,
                [](TNetBase* ABase) { static_cast<TNetBaseEssaiNetBase*>(ABase)->Magasin[QStringLiteral("Groupes")] << QStringLiteral("converti"); });
    base->GetFichier()->Fermer();
    base->Liberer();
    return true;
  }
  int Appels = 0;

 private:
  IPersonnalisationNetBase* FInstanciateur;
  TypeVersion FProgramme;
  bool FEffectif;
};

QString Messages(IResultat* AResultat) {
  if (!AResultat) return QString();
  QStringList textes{AResultat->GetMessage()};
  for (const TRef<IResultat>& r : AResultat->GetTousResultats()) textes << r->GetMessage();
  return textes.join(QStringLiteral(" | "));
}

class NetBase : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    DeclarerMetaInfoClasse<TDonneeNetBaseEssai>();
    DeclarerMetaInfoClasse<TAjoutNetBaseEssai>();
  }
  void SetUp() override {
    FInstanciateur = TRef<IPersonnalisationNetBase>(Creer<TInstanciateurNetBaseEssai>());
    FNom = FDossier.filePath(QStringLiteral("base.nbe"));
  }
  void TearDown() override {
    for (TNetBaseEssaiNetBase* base : FBases) base->Liberer();
  }
  TNetBaseEssaiNetBase* NouvelleBase(const TypeVersion& AProgramme = Programme(), uint32_t AOptions = 0) {
    FBases.push_back(Creer<TNetBaseEssaiNetBase>(FInstanciateur.get(), AProgramme, AOptions));
    return FBases.back();
  }
  static TypeVersion Programme() { return TypeVersion({3, 0, 1, 0}, QStringLiteral("ORBALIS")); }
  // A created base holding two users and one group, its file open.
  TNetBaseEssaiNetBase* BaseCreee(const TypeVersion& AProgramme = Programme()) {
    TNetBaseEssaiNetBase* base = NouvelleBase(AProgramme);
    TRef<IErreur> erreur;
    base->Creer(FNom, {GOF_LectureEcritureExclusive}, erreur, nullptr, [](TNetBase* ABase) {
      auto* b = static_cast<TNetBaseEssaiNetBase*>(ABase);
      b->Magasin[QStringLiteral("Utilisateurs")] = QStringList{QStringLiteral("alice"), QStringLiteral("bruno")};
      b->Magasin[QStringLiteral("Groupes")] = QStringList{QStringLiteral("gardiens")};
    });
    EXPECT_FALSE(erreur) << Messages(erreur.get()).toStdString();
    return base;
  }
  // Appends one "add" command per value to the journal of an open base.
  static void Journaliser(TNetBaseEssaiNetBase* ABase, const QString& ADonnee, const QStringList& AValeurs) {
    std::vector<TOrdrePossede> possedees;
    std::vector<TCommandeModification*> commandes;
    for (const QString& v : AValeurs) {
      possedees.push_back(TOrdrePossede(Creer<TAjoutNetBaseEssai>(ABase->GetNetDonneeParNom(ADonnee), v)));
      commandes.push_back(dynamic_cast<TCommandeModification*>(possedees.back().get()));
    }
    TRef<IErreur> erreur;
    ABase->GetFichier()->EcrireCommandes(commandes, erreur);
    ASSERT_FALSE(erreur);
  }
  QByteArray Contenu() const {
    QFile f(FNom);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir FDossier;
  QString FNom;
  TRef<IPersonnalisationNetBase> FInstanciateur;
  std::vector<TNetBaseEssaiNetBase*> FBases;
};

TEST_F(NetBase, CreerEcrireEtRouvrirDonneLesMemesTables) {
  TNetBaseEssaiNetBase* creee = BaseCreee();
  EXPECT_TRUE(creee->EstChargee());
  EXPECT_EQ(creee->GetModeOuverture(), GOF_LectureEcritureExclusive);
  EXPECT_EQ(creee->GetGenre(), 7);
  const QString identifiant = creee->GetIdentifiantBase();
  EXPECT_EQ(identifiant.size(), 38);
  EXPECT_TRUE(identifiant.startsWith(u'{'));
  EXPECT_EQ(identifiant, identifiant.toUpper());
  const TypeMagasin attendu = creee->Magasin;
  ASSERT_EQ(attendu.value(QStringLiteral("Utilisateurs")).size(), 2);
  EXPECT_EQ(Contenu().left(2), QByteArray::fromHex("424E"));
  creee->GetFichier()->Fermer();

  TNetBaseEssaiNetBase* base = NouvelleBase();
  TRef<IErreur> erreur;
  base->Ouvrir(FNom, {}, erreur);
  EXPECT_FALSE(erreur) << Messages(erreur.get()).toStdString();
  EXPECT_EQ(base->Magasin, attendu);
  EXPECT_EQ(base->GetIdentifiantBase(), identifiant);
  EXPECT_EQ(base->GetVersion(), Programme());
  EXPECT_EQ(base->GetVersionOrigine(), Programme());
  EXPECT_EQ(base->GetModeOuverture(), GOF_LectureEcriture);
  EXPECT_EQ(base->GetNomFichier(), QFileInfo(FNom).absoluteFilePath());
  EXPECT_EQ(base->GetNomAffichage(), QStringLiteral("base.nbe"));
  EXPECT_EQ(base->GetOptions() & (OptionNetBaseChargee | OptionNetBaseLectureEnCours), OptionNetBaseChargee);
}

TEST_F(NetBase, LeJournalEstRejoueALOuverturePuisVideParLEcriture) {
  TNetBaseEssaiNetBase* creee = BaseCreee();
  const int64_t tailleSansJournal = Contenu().size();
  Journaliser(creee, QStringLiteral("Utilisateurs"), {QStringLiteral("carla"), QStringLiteral("denis")});
  Journaliser(creee, QStringLiteral("Groupes"), {QStringLiteral("veilleurs")});
  creee->GetFichier()->Fermer();
  ASSERT_GT(Contenu().size(), tailleSansJournal);

  TNetBaseEssaiNetBase* base = NouvelleBase();
  TRef<IErreur> erreur;
  base->Ouvrir(FNom, {GOF_LectureEcritureExclusive}, erreur);
  ASSERT_FALSE(erreur) << Messages(erreur.get()).toStdString();
  EXPECT_EQ(base->Magasin.value(QStringLiteral("Utilisateurs")),
            QStringList({QStringLiteral("alice"), QStringLiteral("bruno"), QStringLiteral("carla"), QStringLiteral("denis")}));
  EXPECT_EQ(base->Magasin.value(QStringLiteral("Groupes")),
            QStringList({QStringLiteral("gardiens"), QStringLiteral("veilleurs")}));
  // The replay runs as a read: bit 0x1 set, the base not loaded yet.
  const QList<uint32_t> options = base->Donnee(QStringLiteral("Utilisateurs"))->OptionsALApplication;
  ASSERT_EQ(options.size(), 2);
  for (uint32_t o : options) EXPECT_EQ(o & (OptionNetBaseLectureEnCours | OptionNetBaseChargee), OptionNetBaseLectureEnCours);

  base->Ecrire(nullptr, nullptr, erreur);
  EXPECT_FALSE(erreur);
  const QByteArray apres = Contenu();
  EXPECT_FALSE(apres.contains("CMD"));
  EXPECT_GT(apres.size(), tailleSansJournal);  // the replayed values are now in the data sections
}

// A file cut anywhere in its last transaction (a crash during the append) opens with exactly the
// transactions before it; the cut bytes are kept beside the base, journalled, and cut off the file.
TEST_F(NetBase, UneCoupureDansLaDerniereTransactionDonneExactementLesTransactionsValidees) {
  TNetBaseEssaiNetBase* creee = BaseCreee();
  Journaliser(creee, QStringLiteral("Utilisateurs"), {QStringLiteral("carla"), QStringLiteral("denis")});
  const int64_t debut = Contenu().size();
  // The header as a crash during the last append leaves it: its record is moved on only after the
  // append's sync.
  const QByteArray enteteAvant = Contenu().left(512);
  // The last transaction: four sections.
  Journaliser(creee, QStringLiteral("Utilisateurs"),
              {QStringLiteral("emma"), QString(300, u'f'), QStringLiteral("gaspard"), QStringLiteral("hugo")});
  creee->GetFichier()->Fermer();
  const QByteArray entier = Contenu();
  const QStringList valides{QStringLiteral("alice"), QStringLiteral("bruno"), QStringLiteral("carla"),
                            QStringLiteral("denis")};
  QStringList toutes = valides;
  toutes << QStringLiteral("emma") << QString(300, u'f') << QStringLiteral("gaspard") << QStringLiteral("hugo");

  // Every byte position of the last transaction (each inner section boundary among them).
  int frontieres = 0;
  for (int64_t coupure = debut; coupure <= entier.size(); ++coupure) {
    SCOPED_TRACE(coupure);
    {
      QFile f(FNom);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      const QByteArray coupe = coupure == entier.size() ? entier : enteteAvant + entier.mid(512, coupure - 512);
      ASSERT_EQ(f.write(coupe), coupure);
    }
    if (coupure > debut && coupure < entier.size() && entier.mid(coupure, 7) == QByteArray("\x03\x00\x00\x00" "CMD", 7))
      ++frontieres;
    for (const QString& nom : QDir(FDossier.path()).entryList({QStringLiteral("*.fin-ecartee-*")}))
      QFile::remove(FDossier.filePath(nom));
    TNetBaseEssaiNetBase* base = NouvelleBase();
    TRef<IErreur> erreur;
    base->Ouvrir(FNom, {}, erreur);
    ASSERT_FALSE(erreur) << Messages(erreur.get()).toStdString();
    const bool entiere = coupure == entier.size();
    ASSERT_EQ(base->Magasin.value(QStringLiteral("Utilisateurs")), entiere ? toutes : valides);
    const QString ecartee = base->GetFichier()->DerniereFinEcartee();
    const QStringList ecartees = QDir(FDossier.path()).entryList({QStringLiteral("*.fin-ecartee-*")}, QDir::Files | QDir::Hidden);
    base->GetFichier()->Fermer();
    EXPECT_FALSE(base->GetFichier()->DerniereFinEndommagee());
    if (entiere || coupure == debut) {
      EXPECT_TRUE(ecartees.isEmpty());
      EXPECT_EQ(Contenu(), entiere ? entier : enteteAvant + entier.mid(512, coupure - 512));
      continue;
    }
    ASSERT_EQ(ecartees.size(), 1);
    EXPECT_EQ(QFileInfo(ecartee).fileName(), ecartees.first());
    QFile garde(ecartee);
    ASSERT_TRUE(garde.open(QIODevice::ReadOnly));
    EXPECT_EQ(garde.readAll(), entier.mid(debut, coupure - debut));
    EXPECT_EQ(garde.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                     QFileDevice::WriteOther),
              QFileDevice::Permissions());
    // The base file itself ends with the committed journal now.
    EXPECT_EQ(Contenu(), enteteAvant + entier.mid(512, debut - 512));
  }
  EXPECT_EQ(frontieres, 3);
}

// The record of the journal tells how far it was committed: bytes of those transactions that no
// longer check are damage, said as such (not a transaction a crash cut), set aside all the same
// with what comes after them, and the base opens with the transactions before them.
TEST_F(NetBase, DesOctetsValidesQuiNeSeRelisentPlusSontUnDommage) {
  TNetBaseEssaiNetBase* creee = BaseCreee();
  Journaliser(creee, QStringLiteral("Utilisateurs"), {QStringLiteral("carla")});
  const int64_t debut = Contenu().size();
  Journaliser(creee, QStringLiteral("Utilisateurs"), {QStringLiteral("denis"), QStringLiteral("emma")});
  creee->GetFichier()->Fermer();
  const QByteArray entier = Contenu();
  struct TCas {
    const char* Nom;
    std::function<QByteArray(QByteArray)> Abimer;
  };
  const TCas cas[] = {
      {"un octet change", [&](QByteArray o) { o[int(debut) + 20] = char(o[int(debut) + 20] ^ 0x20); return o; }},
      {"fin coupee", [&](QByteArray o) { return o.left(o.size() - 10); }},
      {"secteur a zero", [&](QByteArray o) { for (int64_t i = debut; i < o.size() - 35; ++i) o[int(i)] = '\0'; return o; }},
  };
  for (const TCas& c : cas) {
    SCOPED_TRACE(c.Nom);
    {
      QFile f(FNom);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(c.Abimer(entier));
    }
    TNetBaseEssaiNetBase* base = NouvelleBase();
    TRef<IErreur> erreur;
    base->Ouvrir(FNom, {}, erreur);
    ASSERT_FALSE(erreur) << Messages(erreur.get()).toStdString();
    EXPECT_EQ(base->Magasin.value(QStringLiteral("Utilisateurs")),
              QStringList({QStringLiteral("alice"), QStringLiteral("bruno"), QStringLiteral("carla")}));
    EXPECT_TRUE(base->GetFichier()->DerniereFinEndommagee());
    const QString texte = base->GetFichier()->TexteDerniereFinEcartee();
    EXPECT_TRUE(texte.contains(QStringLiteral("endommagé"))) << texte.toStdString();
    EXPECT_TRUE(texte.contains(base->GetFichier()->DerniereFinEcartee())) << texte.toStdString();
    base->GetFichier()->Fermer();
    // Told once: the record now ends where the file does.
    TNetBaseEssaiNetBase* relue = NouvelleBase();
    relue->Ouvrir(FNom, {}, erreur);
    ASSERT_FALSE(erreur);
    EXPECT_FALSE(relue->GetFichier()->DerniereFinEndommagee());
    EXPECT_TRUE(relue->GetFichier()->TexteDerniereFinEcartee().isEmpty());
    relue->GetFichier()->Fermer();
  }
}

// The header's record lost (its sector zeroed) and the journal's only closing section torn in its
// own fields: the file is still this version's (it holds a "VAL" section), so the transaction it
// closed, which nothing checks any more, is never replayed; closed, it is set aside as damage.
TEST_F(NetBase, SansEnregistrementUneClotureDechireeNeFaitPasRejouerSaTransaction) {
  TNetBaseEssaiNetBase* creee = BaseCreee();
  const int64_t debut = Contenu().size();
  Journaliser(creee, QStringLiteral("Utilisateurs"), {QStringLiteral("carla"), QStringLiteral("denis")});
  creee->GetFichier()->Fermer();
  QByteArray octets = Contenu();
  const QByteArray cloture("\x03\x00\x00\x00" "VAL" "\x18\x00\x00\x00", 11);
  ASSERT_EQ(octets.indexOf(cloture), octets.size() - 35);
  ASSERT_EQ(octets.indexOf(cloture, int(debut)), octets.lastIndexOf(cloture));
  for (int i = 232; i < 260; ++i) octets[i] = '\0';
  // One byte of the transaction's CRC, then one of its start (counted from the end of the file):
  // either way the section's own CRC no longer checks.
  const struct {
    const char* Nom;
    int Position;
  } cas[] = {{"CRC de la transaction", 8}, {"début de la transaction", 24}};
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Nom);
    QByteArray abime = octets;
    abime[abime.size() - c.Position] = char(abime[abime.size() - c.Position] ^ 0x01);
    {
      QFile f(FNom);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(abime);
    }
    TNetBaseEssaiNetBase* base = NouvelleBase();
    TRef<IErreur> erreur;
    base->Ouvrir(FNom, {}, erreur);
    ASSERT_FALSE(erreur) << Messages(erreur.get()).toStdString();
    EXPECT_EQ(base->Magasin.value(QStringLiteral("Utilisateurs")),
              QStringList({QStringLiteral("alice"), QStringLiteral("bruno")}));
    EXPECT_TRUE(base->GetFichier()->DerniereFinEndommagee());
    const QString ecartee = base->GetFichier()->DerniereFinEcartee();
    ASSERT_FALSE(ecartee.isEmpty());
    QFile garde(ecartee);
    ASSERT_TRUE(garde.open(QIODevice::ReadOnly));
    EXPECT_EQ(garde.readAll(), abime.mid(int(debut)));
    base->GetFichier()->Fermer();
  }
}

// A file of an older program (no record of its journal, no closing sections) whose last transaction
// a crash tore: its last section cut, or a hole in it (a sector never written, inside a section
// that is not its last). Every whole section before it is kept, as before, and the torn
// transaction is set aside instead of refusing to open.
TEST_F(NetBase, SansEnregistrementDeValidationLaTransactionDechireeEstMiseDeCote) {
  const QString longue(1500, u'c');
  const struct {
    const char* Nom;
    QString Premier;
    QStringList Gardes;
  } cas[] = {
      {"dernière section coupée", QStringLiteral("carla"),
       {QStringLiteral("alice"), QStringLiteral("bruno"), QStringLiteral("carla")}},
      {"secteur jamais écrit dans une section", longue, {QStringLiteral("alice"), QStringLiteral("bruno")}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Nom);
    QFile::remove(FNom);
    TNetBaseEssaiNetBase* creee = BaseCreee();
    Journaliser(creee, QStringLiteral("Utilisateurs"), {c.Premier, QStringLiteral("denis")});
    creee->GetFichier()->Fermer();
    QByteArray octets = Contenu();
    // The header's name fill back to zeros and the closing sections gone: a file of an older program.
    for (int i = 232; i < 260; ++i) octets[i] = '\0';
    const QByteArray cloture("\x03\x00\x00\x00" "VAL" "\x18\x00\x00\x00", 11);
    for (qsizetype i = octets.indexOf(cloture); i >= 0; i = octets.indexOf(cloture)) octets.remove(i, 35);
    if (c.Premier == longue) {
      // The sector in the middle of the long section, never written.
      const qsizetype dans = octets.indexOf(QByteArray(200, 'c'));
      ASSERT_GT(dans, 0);
      const qsizetype secteur = (dans + 511) / 512 * 512;
      ASSERT_LT(secteur + 512, dans + 3000);
      for (qsizetype i = secteur; i < secteur + 512; ++i) octets[i] = '\0';
    } else {
      octets.chop(3);
    }
    {
      QFile f(FNom);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(octets);
    }
    TNetBaseEssaiNetBase* base = NouvelleBase();
    TRef<IErreur> erreur;
    base->Ouvrir(FNom, {}, erreur);
    ASSERT_FALSE(erreur) << Messages(erreur.get()).toStdString();
    EXPECT_EQ(base->Magasin.value(QStringLiteral("Utilisateurs")), c.Gardes);
    EXPECT_FALSE(base->GetFichier()->DerniereFinEcartee().isEmpty());
    base->GetFichier()->Fermer();
  }
}

// A disk that takes its time: each write goes down in pages, with a pause between them, so that a
// kill lands inside an append most of the time and leaves the pages written so far on the file.
ssize_t EcritureLente(int ADescripteur, const void* ABuffer, size_t ANombre, off_t APosition) {
  size_t ecrits = 0;
  while (ecrits < ANombre) {
    const size_t n = std::min<size_t>(ANombre - ecrits, 4096);
    const ssize_t r = ::pwrite(ADescripteur, static_cast<const char*>(ABuffer) + ecrits, n, APosition + off_t(ecrits));
    if (r <= 0) return ecrits > 0 ? ssize_t(ecrits) : r;
    ecrits += size_t(r);
    ::usleep(40);
  }
  return ssize_t(ecrits);
}
const TAppelsSystemeFichier AppelsEcritureLente{&EcritureLente, &::fdatasync, &::rename};

// A kill at any moment of a writer appending transactions of several commands and a few hundred
// KiB: every transaction it reported done is there after the reopen, none is there in part, and the
// base always opens. ORB_ESSAIS_COUPURES sets the number of kills (default: a few, for CI).
TEST_F(NetBase, UnEcrivainTueAuHasardNePerdNiNeCoupeAucuneTransaction) {
  BaseCreee()->GetFichier()->Fermer();
  const QByteArray initiale = Contenu();
  const int essais = qEnvironmentVariableIntValue("ORB_ESSAIS_COUPURES") > 0
                         ? qEnvironmentVariableIntValue("ORB_ESSAIS_COUPURES")
                         : 12;
  constexpr int CommandesParTransaction = 4;
  int coupes = 0;
  int annoncees = 0;
  std::mt19937 hasard(20261213);
  for (int essai = 0; essai < essais; ++essai) {
    SCOPED_TRACE(essai);
    // Each writer starts again from the created base, so that the file stays small.
    {
      QFile f(FNom);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      ASSERT_EQ(f.write(initiale), initiale.size());
    }
    const int prochaine = 0;
    int tube[2];
    ASSERT_EQ(::pipe(tube), 0);
    const pid_t enfant = ::fork();
    ASSERT_GE(enfant, 0);
    if (enfant == 0) {
      ::close(tube[0]);
      DefinirAppelsSystemeFichier(&AppelsEcritureLente);
      TNetBaseEssaiNetBase* base = Creer<TNetBaseEssaiNetBase>(FInstanciateur.get(), Programme());
      TRef<IErreur> erreur;
      base->Ouvrir(FNom, {GOF_LectureEcritureExclusive}, erreur);
      if (erreur || !base->EstChargee()) ::_exit(3);
      for (int t = prochaine;; ++t) {
        std::vector<TOrdrePossede> possedees;
        std::vector<TCommandeModification*> commandes;
        for (int c = 0; c < CommandesParTransaction; ++c) {
          // About 100 KiB per command: a transaction of 400 KiB spans many pages.
          const QString valeur = QStringLiteral("t%1-c%2-").arg(t).arg(c) + QString(100 * 1024, QChar(u'a' + (t + c) % 26));
          possedees.push_back(TOrdrePossede(Creer<TAjoutNetBaseEssai>(base->GetNetDonneeParNom(QStringLiteral("Groupes")), valeur)));
          commandes.push_back(dynamic_cast<TCommandeModification*>(possedees.back().get()));
        }
        TRef<IErreur> e;
        try {
          base->GetFichier()->EcrireCommandes(commandes, e);
        } catch (...) {
          ::_exit(4);
        }
        if (e) ::_exit(5);
        // Reported done.
        if (::write(tube[1], &t, sizeof t) != sizeof t) ::_exit(6);
      }
    }
    ::close(tube[1]);
    // Kill after a random number of reported transactions and a random delay (inside an append most
    // of the time).
    const int attendues = int(hasard() % 3);
    int derniere = prochaine - 1;
    for (int i = 0; i < attendues; ++i) {
      int t = 0;
      if (::read(tube[0], &t, sizeof t) == sizeof t) derniere = t;
    }
    ::usleep(useconds_t(hasard() % 30000));
    ::kill(enfant, SIGKILL);
    int etat = 0;
    ::waitpid(enfant, &etat, 0);
    ASSERT_TRUE(WIFSIGNALED(etat)) << "le fils s'est arrêté seul : " << WEXITSTATUS(etat);
    for (int t = 0; ::read(tube[0], &t, sizeof t) == sizeof t;) derniere = t;
    ::close(tube[0]);

    TNetBaseEssaiNetBase* base = NouvelleBase();
    TRef<IErreur> erreur;
    base->Ouvrir(FNom, {GOF_LectureEcritureExclusive}, erreur);
    ASSERT_FALSE(erreur) << Messages(erreur.get()).toStdString();
    ASSERT_TRUE(base->EstChargee());
    if (!base->GetFichier()->DerniereFinEcartee().isEmpty()) ++coupes;
    // The transactions present: whole, in order, from the first one.
    const QStringList groupes = base->Magasin.value(QStringLiteral("Groupes"));
    ASSERT_GE(groupes.size(), 1);
    const QStringList journal = groupes.mid(1);
    ASSERT_EQ(journal.size() % CommandesParTransaction, 0) << "transaction en partie : " << journal.size();
    for (int i = 0; i < journal.size(); ++i)
      ASSERT_TRUE(journal[i].startsWith(QStringLiteral("t%1-c%2-").arg(i / CommandesParTransaction).arg(i % CommandesParTransaction)));
    const int presentes = int(journal.size() / CommandesParTransaction);
    ASSERT_GE(presentes, derniere + 1) << "transaction annoncée perdue";
    annoncees += derniere + 1;
    base->GetFichier()->Fermer();
    FBases.pop_back();
    base->Liberer();
  }
  std::printf("[ info ] %d kills, %d torn tails set aside, %d reported transactions all found\n", essais, coupes,
              annoncees);
}

// A creation that cannot finish (a full disk, here a file size limit; or a kill) leaves either no
// file under the name or a whole base, never an empty one.
TEST_F(NetBase, UneCreationInterrompueNeLaissePasDeFichierVide) {
  auto creer = [this] {
    TNetBaseEssaiNetBase* base = Creer<TNetBaseEssaiNetBase>(FInstanciateur.get(), Programme());
    TRef<IErreur> erreur;
    try {
      base->Creer(FNom, {GOF_LectureEcritureExclusive}, erreur, nullptr, [](TNetBase* ABase) {
        static_cast<TNetBaseEssaiNetBase*>(ABase)->Magasin[QStringLiteral("Utilisateurs")] = QStringList(40, QString(8000, u'x'));
      });
    } catch (...) {
      ::_exit(2);
    }
    ::_exit(erreur ? 1 : 0);
  };
  // A full disk: writes beyond 64 KiB fail.
  {
    const pid_t enfant = ::fork();
    ASSERT_GE(enfant, 0);
    if (enfant == 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limite{64 * 1024, 64 * 1024};
      ::setrlimit(RLIMIT_FSIZE, &limite);
      creer();
    }
    int etat = 0;
    ::waitpid(enfant, &etat, 0);
    ASSERT_TRUE(WIFEXITED(etat));
    EXPECT_NE(WEXITSTATUS(etat), 0);
    EXPECT_FALSE(QFileInfo::exists(FNom));
    EXPECT_EQ(QDir(FDossier.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
  }
  // Killed at random.
  std::mt19937 hasard(44);
  int entieres = 0;
  for (int essai = 0; essai < 10; ++essai) {
    QFile::remove(FNom);
    const pid_t enfant = ::fork();
    ASSERT_GE(enfant, 0);
    if (enfant == 0) {
      DefinirAppelsSystemeFichier(&AppelsEcritureLente);
      creer();
    }
    ::usleep(useconds_t(hasard() % 60000));
    ::kill(enfant, SIGKILL);
    ::waitpid(enfant, nullptr, 0);
    if (!QFileInfo::exists(FNom)) continue;
    ++entieres;
    TNetBaseEssaiNetBase* base = NouvelleBase();
    TRef<IErreur> erreur;
    base->Ouvrir(FNom, {}, erreur);
    ASSERT_FALSE(erreur) << Messages(erreur.get()).toStdString();
    EXPECT_EQ(base->Magasin.value(QStringLiteral("Utilisateurs")).size(), 40);
    base->GetFichier()->Fermer();
  }
  std::printf("[ info ] %d of 10 killed creations left a whole base, the others none\n", entieres);
}

// A file renamed over the open base: the next append is not reported done on the file that lost
// its name.
TEST_F(NetBase, UnAjoutApresRemplacementDuFichierNEstPasAnnonceFait) {
  TNetBaseEssaiNetBase* base = BaseCreee();
  const QByteArray avant = Contenu();
  const QString autre = FDossier.filePath(QStringLiteral("autre.nbe"));
  {
    QFile f(autre);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(avant);
  }
  ASSERT_EQ(::rename(QFile::encodeName(autre).constData(), QFile::encodeName(FNom).constData()), 0);
  std::vector<TOrdrePossede> possedees;
  possedees.push_back(TOrdrePossede(Creer<TAjoutNetBaseEssai>(base->GetNetDonneeParNom(QStringLiteral("Groupes")), QStringLiteral("perdu"))));
  std::vector<TCommandeModification*> commandes{dynamic_cast<TCommandeModification*>(possedees.back().get())};
  TRef<IErreur> erreur;
  EXPECT_THROW(base->GetFichier()->EcrireCommandes(commandes, erreur), EExceptionEcritureFichier);
  EXPECT_FALSE(base->GetFichier()->EstOuvertValide());
  // The retry of a commit reopens the file under the name and appends there.
  base->GetFichier()->Reouvrir(true);
  base->GetFichier()->EcrireCommandes(commandes, erreur);
  EXPECT_FALSE(erreur);
  base->GetFichier()->Fermer();
  TNetBaseEssaiNetBase* relue = NouvelleBase();
  relue->Ouvrir(FNom, {}, erreur);
  EXPECT_EQ(relue->Magasin.value(QStringLiteral("Groupes")), QStringList({QStringLiteral("gardiens"), QStringLiteral("perdu")}));
}

// Temporary copies left by a process that died before putting them in place go at the next open
// for writing, one dated ahead of the clock too (left while the clock was ahead); a younger one
// (another writer's) stays, and so does another account's.
TEST_F(NetBase, LesCopiesTemporairesAbandonneesSontSupprimeesALOuverture) {
  BaseCreee()->GetFichier()->Fermer();
  const QString vieille = FDossier.filePath(QStringLiteral(".base.nbe.1f2e3d4c5b6a7988.tmp"));
  const QString enAvance = FDossier.filePath(QStringLiteral(".base.nbe.2f2e3d4c5b6a7988.tmp"));
  const QString jeune = FDossier.filePath(QStringLiteral(".base.nbe.00aa11bb.tmp"));
  const QString autre = FDossier.filePath(QStringLiteral(".autre.nbe.1f2e3d4c.tmp"));
  const QString etrangere = FDossier.filePath(QStringLiteral(".base.nbe.3f2e3d4c5b6a7988.tmp"));
  for (const QString& nom : {vieille, enAvance, jeune, autre, etrangere}) {
    QFile f(nom);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("copie");
  }
  const timespec passe[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
  for (const QString& nom : {vieille, autre, etrangere})
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(nom).constData(), passe, 0), 0);
  const timespec futur[2] = {{std::time(nullptr) + 3600, 0}, {std::time(nullptr) + 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(enAvance).constData(), futur, 0), 0);
  const bool racine = ::geteuid() == 0;
  if (racine) {
    ASSERT_EQ(::chown(QFile::encodeName(etrangere).constData(), 65534, 65534), 0);
  }
  TNetBaseEssaiNetBase* base = NouvelleBase();
  TRef<IErreur> erreur;
  base->Ouvrir(FNom, {}, erreur);
  ASSERT_FALSE(erreur);
  EXPECT_FALSE(QFileInfo::exists(vieille));
  EXPECT_FALSE(QFileInfo::exists(enAvance));
  EXPECT_TRUE(QFileInfo::exists(jeune));
  EXPECT_TRUE(QFileInfo::exists(autre));
  EXPECT_EQ(QFileInfo::exists(etrangere), racine);
}

TEST_F(NetBase, UnFichierDUneVersionUlterieureEstRefuse) {
  BaseCreee(TypeVersion({3, 1, 0, 0}, QStringLiteral("ORBALIS")))->GetFichier()->Fermer();
  TNetBaseEssaiNetBase* base = NouvelleBase();
  TRef<IErreur> erreur;
  try {
    base->Ouvrir(FNom, {}, erreur);
    FAIL() << "ouverture acceptée";
  } catch (const EExceptionNet& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Lecture de base ultérieure impossible"));
  }
  EXPECT_FALSE(base->EstChargee());
}

TEST_F(NetBase, CodesDInformationDuFichier) {
  struct Cas {
    const char* Contenu;  // nullptr: no file
    const char* Message;
  };
  const Cas cas[] = {{nullptr, "Le fichier n'existe pas !"}, {"pas une base", "Fichier invalide"}};
  for (const Cas& c : cas) {
    QFile::remove(FNom);
    if (c.Contenu) {
      QFile f(FNom);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.Contenu);
    }
    TNetBaseEssaiNetBase* base = NouvelleBase();
    TRef<IErreur> erreur;
    try {
      base->Ouvrir(FNom, {}, erreur);
      ADD_FAILURE() << c.Message;
    } catch (const EExceptionNet& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.Message));
    }
  }
}

TEST_F(NetBase, UneConversionSeFaitUneFoisApresSauvegarde) {
  // An older base with a journal cannot be replayed over the converted tables.
  TNetBaseEssaiNetBase* ancienne = BaseCreee(TypeVersion({2, 9, 0, 0}, QStringLiteral("ORBALIS")));
  Journaliser(ancienne, QStringLiteral("Groupes"), {QStringLiteral("veilleurs")});
  ancienne->GetFichier()->Fermer();
  const QByteArray original = Contenu();

  // A link left where the backup would go (by another user, say) is passed over, not written through.
  const QString piege = FDossier.filePath(QStringLiteral("piege"));
  ASSERT_TRUE(QFile::link(piege, FNom + QStringLiteral(".sauv")));

  TNetBaseEssaiNetBase* base = NouvelleBase();
  TRef<TConvertisseurEssai> convertisseur(Creer<TConvertisseurEssai>(FInstanciateur.get(), Programme(), true));
  base->SetConvertisseur(convertisseur.get());
  TRef<IErreur> erreur;
  base->Ouvrir(FNom, {}, erreur);
  EXPECT_FALSE(erreur);
  EXPECT_EQ(convertisseur->Appels, 1);
  EXPECT_FALSE(QFileInfo::exists(piege));
  EXPECT_EQ(base->Magasin.value(QStringLiteral("Groupes")), QStringList{QStringLiteral("converti")});
  EXPECT_TRUE(base->EstChargee());
  QFile sauvegarde(FNom + QStringLiteral(".1.sauv"));
  ASSERT_TRUE(sauvegarde.open(QIODevice::ReadOnly));
  EXPECT_EQ(sauvegarde.readAll(), original);
}

TEST_F(NetBase, UneConversionSansEffetNeRecommencePas) {
  TNetBaseEssaiNetBase* ancienne = BaseCreee(TypeVersion({2, 9, 0, 0}, QStringLiteral("ORBALIS")));
  Journaliser(ancienne, QStringLiteral("Groupes"), {QStringLiteral("veilleurs")});
  ancienne->GetFichier()->Fermer();

  struct Cas {
    bool AvecConvertisseur;
    int Appels;
    const char* Texte;
  };
  const Cas cas[] = {{true, 1, "La conversion du fichier %1 n'a pas produit une base lisible"},
                     {false, 0, "Le fichier %1 contient des commandes écrites par une version antérieure"}};
  for (const Cas& c : cas) {
    TNetBaseEssaiNetBase* base = NouvelleBase();
    TRef<TConvertisseurEssai> convertisseur(Creer<TConvertisseurEssai>(FInstanciateur.get(), Programme(), false));
    if (c.AvecConvertisseur) base->SetConvertisseur(convertisseur.get());
    TRef<IErreur> erreur;
    try {
      base->Ouvrir(FNom, {}, erreur);
      ADD_FAILURE() << "ouverture acceptée";
    } catch (const EExceptionAbandonLecture& e) {
      EXPECT_EQ(e.Cause(), TypeCauseAbandonLecture::ErreurInconnue);
      const QString textes = Messages(const_cast<EExceptionAbandonLecture&>(e).GetResultat().get());
      EXPECT_TRUE(textes.contains(QString::fromUtf8(c.Texte).arg(QFileInfo(FNom).absoluteFilePath())))
          << textes.toStdString();
    }
    EXPECT_EQ(convertisseur->Appels, c.Appels);
    EXPECT_FALSE(base->EstChargee());
    QFile::remove(FNom + QStringLiteral(".sauv"));
  }
}

TEST_F(NetBase, BitsDOptions) {
  TNetBaseEssaiNetBase* base = BaseCreee();
  INetEnvoiPartiel* envoi = base->GetFichier();
  struct Cas {
    int Bit;
    uint32_t Valeur;
  };
  for (const Cas c : {Cas{8, OptionNetBaseEnvoiPartiel}, Cas{13, OptionNetBaseSansIdentifiantEntete},
                      Cas{17, OptionNetBaseGarderSession}}) {
    base->ActiverOption(c.Bit);
    base->ActiverOption(c.Bit);
    EXPECT_EQ(base->GetOptions() & c.Valeur, c.Valeur);
    base->DesactiverOption(c.Bit);
    EXPECT_EQ(base->GetOptions() & c.Valeur, 0u);
  }
  base->ActiverOption(8);
  EXPECT_TRUE(envoi->GetEnvoiPartiel());
  base->DesactiverOption(8);
  EXPECT_FALSE(envoi->GetEnvoiPartiel());

  EXPECT_EQ(base->GetNomEnteteBase(), base->GetIdentifiantBase());
  base->ActiverOption(13);
  EXPECT_TRUE(base->GetNomEnteteBase().isEmpty());
  base->DesactiverOption(13);

  // An older version marks the base (bit 3) until the base is written.
  base->SetVersion(TypeVersion({3, 0, 0, 0}), false);
  EXPECT_EQ(base->GetOptions() & OptionNetBaseVersionAnterieure, OptionNetBaseVersionAnterieure);
  EXPECT_EQ(base->NombreNetDonnees(), 2);
  base->SetVersion(Programme(), false);
  base->SetVersion(TypeVersion({3, 0, 0, 0}), false);
  TRef<IErreur> erreur;
  base->Ecrire(nullptr, nullptr, erreur);
  EXPECT_EQ(base->GetOptions() & OptionNetBaseVersionAnterieure, 0u);

  // The reading-without-default-articles test.
  TNetBaseEssaiNetBase* copie = NouvelleBase(Programme(), OptionNetBaseLectureSansArticlesParDefaut);
  EXPECT_TRUE(copie->LectureSansArticlesParDefaut());
  copie->ActiverOption(12);
  EXPECT_FALSE(copie->LectureSansArticlesParDefaut());
}

TEST_F(NetBase, OrdreDesEvenements) {
  BaseCreee()->GetFichier()->Fermer();
  TNetBaseEssaiNetBase* base = NouvelleBase();
  QStringList traces;
  const int jeton = 0;
  base->GetGestionnaireEvenements()->Event<TEvenementNetBase>().Add(
      &jeton, [&](TNetBase*, TypeEvenementNetBase AEvenement) { traces << QStringLiteral("evt%1").arg(AEvenement); });
  TNetBaseEssaiNetBase::GestionnaireApplication().Event<TNotifOpenCloseBaseXi>().Add(
      &jeton, [&](TBaseXi*, TypeOperationOuverture AOperation) { traces << QStringLiteral("oc%1").arg(AOperation); });

  TRef<IErreur> erreur;
  base->Ouvrir(FNom, {}, erreur);
  EXPECT_EQ(traces, QStringList({"evt0", "oc0", "evt2", "evt1", "oc1", "evt3"}));
  traces.clear();
  // The same name again says nothing.
  EXPECT_TRUE(base->SetNomFichier(FNom, false));
  EXPECT_TRUE(traces.isEmpty());
  base->Fermer();
  EXPECT_EQ(traces, QStringList({"oc2", "evt1", "oc3"}));
  EXPECT_FALSE(base->EstChargee());
  EXPECT_TRUE(base->Magasin.isEmpty());
  TNetBaseEssaiNetBase::GestionnaireApplication().Event<TNotifOpenCloseBaseXi>().Remove(&jeton);
  base->GetGestionnaireEvenements()->Event<TEvenementNetBase>().Remove(&jeton);
}

TEST_F(NetBase, LesModesSontEssayesDansLOrdre) {
  BaseCreee()->GetFichier()->Fermer();
  // Another opener holds the file for reading and writing.
  TFichierReseau* autre =
      TFichierReseau::OuvrirFichierReseau(FNom, GOF_LectureEcriture, &ClasseTBinaryFormatter, false, false, false);
  TNetBaseEssaiNetBase* base = NouvelleBase();
  TRef<TObservateurModes> observateur(Creer<TObservateurModes>());
  TRef<IErreur> erreur;
  base->Ouvrir(FNom, {GOF_LectureEcritureExclusive, GOF_LectureSeule}, erreur, observateur.get());
  EXPECT_EQ(observateur->Traces, QStringList({"echec 3 suivant 1", "succes 1"}));
  EXPECT_EQ(base->GetModeOuverture(), GOF_LectureSeule);
  EXPECT_TRUE(base->EstChargee());
  autre->Liberer();
}

TEST_F(NetBase, UnFichierAbsentNestPasVerrouille) {
  // A missing file passes the modes (nothing to lock) and the read then says so; opening a missing
  // file only goes as far as the version check, which refuses it first.
  TNetBaseEssaiNetBase* base = BaseCreee();
  base->GetFichier()->Fermer();
  TRef<IFournisseurFluxLecture> fournisseur(Creer<TFournisseurFluxLectureFichiersVerrouilles>());
  TRef<IErreur> erreur;
  EXPECT_THROW(base->LireBase(fournisseur.get(), nullptr, erreur), EExceptionAbandonLecture);
  ASSERT_TRUE(erreur);
  EXPECT_TRUE(Messages(erreur.get()).contains(
      QStringLiteral("Fichier %1 non verrouillé").arg(QFileInfo(FNom).absoluteFilePath())))
      << Messages(erreur.get()).toStdString();
}

TEST_F(NetBase, LotsEtJournal) {
  TNetBaseEssaiNetBase* base = BaseCreee();
  EXPECT_TRUE(base->DebutLot());
  EXPECT_TRUE(base->GetLot());
  EXPECT_FALSE(base->DebutLot());
  Journaliser(base, QStringLiteral("Groupes"), {QStringLiteral("veilleurs")});
  EXPECT_TRUE(base->GetFichier()->GetCommandesEcrites());
  base->FinLot();
  EXPECT_FALSE(base->GetLot());
  EXPECT_FALSE(base->GetFichier()->GetCommandesEcrites());
  EXPECT_TRUE(base->DebutLot());
  base->FinLot();
}

int SynchronisationEnPanne(int) {
  errno = EIO;
  return -1;
}
const TAppelsSystemeFichier AppelsSynchronisationEnPanne{&::pwrite, &SynchronisationEnPanne, &::rename};

TEST_F(NetBase, UnFlushEnEchecArreteLeServeurEtFermeLaBase) {
  TNetBaseEssaiNetBase* base = BaseCreee();
  ASSERT_TRUE(base->DebutLot());
  Journaliser(base, QStringLiteral("Groupes"), {QStringLiteral("veilleurs")});
  DefinirAppelsSystemeFichier(&AppelsSynchronisationEnPanne);
  try {
    base->FinLot();
    ADD_FAILURE() << "flush accepté";
  } catch (const EExceptionArretServeurNecessaire& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Erreur écriture fichier : Flush"));
  }
  DefinirAppelsSystemeFichier(nullptr);
  EXPECT_FALSE(base->EstChargee());
  EXPECT_FALSE(base->GetLot());
}

class TBaseXiVide : public TBaseXi {
 public:
  void CreerTables() override {}
};

TEST_F(NetBase, LaBaseTransactionnelleFournitLesTransactionsDeSaBaseXi) {
  std::unique_ptr<TBaseXiVide> baseXi = CreerBaseXi<TBaseXiVide>();
  auto* base = Creer<TNetBaseTrans>(0, nullptr, FInstanciateur.get(), 0u, baseXi.get());
  EXPECT_EQ(baseXi->BaseTrans(), static_cast<IBaseTrans*>(base));
  TRef<IControleBase> controle = Supports<IControleBase>(base->CommeInterface());
  ASSERT_TRUE(controle);
  EXPECT_TRUE(controle->GetJournal());
  controle = nullptr;
  // Its own file is not rewritten while a transaction is open.
  TRef<ITransactionBase> transaction;
  base->CreerTransaction(false, transaction);
  ASSERT_TRUE(transaction);
  TRef<IErreur> erreur;
  base->SetNomFichier(FDossier.filePath(QStringLiteral("Base.profils")), true);
  try {
    base->Ecrire(nullptr, nullptr, erreur);
    ADD_FAILURE() << "réécriture acceptée";
  } catch (const EExceptionEcritureFichier& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Réécriture du fichier %1 refusée pendant une transaction")
                               .arg(FDossier.filePath(QStringLiteral("Base.profils"))));
  }
  transaction->Annuler();
  transaction = nullptr;
  // A long operation's batch open between two items is committed first, as for any other caller.
  {
    TLotTransactions lot(baseXi.get());
    lot.Element([] {});
    ASSERT_TRUE(lot.Ouvert());
    try {
      base->Ecrire(nullptr, nullptr, erreur);
    } catch (const EExceptionEcritureFichier& e) {
      EXPECT_FALSE(e.Message().contains(QStringLiteral("refusée pendant une transaction"))) << e.Message().toStdString();
    }
    EXPECT_FALSE(lot.Ouvert());
    EXPECT_EQ(lot.ElementsValides(), 1);
    EXPECT_FALSE(base->TransactionEnCours());
  }
  base->Liberer();
  EXPECT_EQ(baseXi->BaseTrans(), nullptr);
  // A copy of a base leaves the in-memory base to its own provider.
  auto* copie = Creer<TNetBaseTrans>(0, nullptr, FInstanciateur.get(), OptionNetBaseCopie, baseXi.get());
  EXPECT_EQ(baseXi->BaseTrans(), nullptr);
  copie->Liberer();
}

TEST_F(NetBase, NomsDesFichiersDeParametresUtilisateur) {
  TNetBaseEssaiNetBase* base = NouvelleBase();
  base->SetNomFichier(FDossier.filePath(QStringLiteral("Base.profils")), true);
  EXPECT_EQ(base->NomFichierParametresUtilisateur(255, 4294967295u),
            FDossier.filePath(QStringLiteral("Base/UTILISATEURS/FF_FFFFFFFF.util")));
  EXPECT_EQ(base->NomFichierParametresImport(1, 42),
            FDossier.filePath(QStringLiteral("Base/UTILISATEURS/01_0000002A.imp")));
}

// --- What the base tells its tables, its notifier and its subscribers ----------------------------------

// A network table that records the hooks its base calls, with the option bits the base shows then.
class TNetTableTemoin : public TCustomNetTable {
 public:
  TNetTableTemoin(TNetBase* ABase, QStringList* AJournal)
      : TCustomNetTable(ABase, {1, 0}, QStringLiteral("Temoin")), FBaseEssai(ABase), FJournal(AJournal) {}
  TRef<ISerialisateurParametre> CreerSerialisateur() override {
    TypeFormatNetTable format = FormatTable();
    format.SerialisationChamps = 0;
    return CreerSerialisateurArticle(nullptr, 4, format);
  }
  TRef<IResultat> ValeurVersArticle(void*, int32_t, const TValeurParametre&) override { return nullptr; }
  TRef<IResultat> ArticleVersValeur(const void*, TValeurParametre&, uint32_t, bool) override { return nullptr; }
  int32_t NombreArticles() override { return 0; }
  TRef<IResultat> EcrireEntete(IFormatter*) override { return nullptr; }
  TRef<IResultat> LireEntete(IFormatter*) override { return nullptr; }
  TRef<IResultat> EcrireDonnees(IFormatter*) override { return nullptr; }
  TRef<IResultat> LireDonnees(IFormatter*) override { return nullptr; }
  void ChangementOption(int ABit, bool AActive) override {
    *FJournal << QStringLiteral("option %1 %2 bit %3")
                     .arg(ABit)
                     .arg(AActive ? "active" : "desactive")
                     .arg((FBaseEssai->GetOptions() >> ABit) & 1);
  }

 private:
  TNetBase* FBaseEssai;
  QStringList* FJournal;
};

TEST_F(NetBase, ChaqueTableReseauApprendLesChangementsDOption) {
  TNetBaseEssaiNetBase* base = NouvelleBase();
  QStringList journal;
  base->SetVersion(Programme(), true);
  ASSERT_TRUE(base->CreerNetTable([&](TNetBase* ABase, TXiClientServeur_*) -> TCustomNetDonnee* {
    return CreerNetTable<TNetTableTemoin>(ABase, &journal);
  }, std::type_index(typeid(void)), TypeVersion({1}), QStringLiteral("Temoin")));
  base->ActiverOption(8);
  base->ActiverOption(8);
  base->DesactiverOption(8);
  base->DesactiverOption(8);
  // Told before the bit is set, and after it is cleared.
  EXPECT_EQ(journal, (QStringList{"option 8 active bit 0", "option 8 desactive bit 0"}));
  EXPECT_FALSE(base->GetFichier()->GetEnvoiPartiel());
}

class TNotificateurEssai : public TObjetInterfacable, public INotificationModificationNetBase {
  ORB_INTERFACES(TObjetInterfacable, INotificationModificationNetBase)
 public:
  TNotificateurEssai() : TObjetInterfacable(true) {}
  void ModificationEffectuee() override { ++Appels; }
  int Appels = 0;
};

class TVerificationEssai : public TObjetInterfacable, public IVerificationFinLecture {
  ORB_INTERFACES(TObjetInterfacable, IVerificationFinLecture)
 public:
  TVerificationEssai() : TObjetInterfacable(true) {}
  void Verifier(uint32_t, TRef<IErreur>&) override {}
};

IInterface* GVerificationRetiree = nullptr;

TEST_F(NetBase, LaBaseTransactionnelleNotifieSesModificationsEtRetireSesAbonnesALaFermeture) {
  std::unique_ptr<TBaseXiVide> baseXi = CreerBaseXi<TBaseXiVide>();
  auto* base = Creer<TNetBaseTrans>(0, nullptr, FInstanciateur.get(), 0u, baseXi.get());

  // The base's modification notifier, given to its tables, forwards to the kind's.
  TRef<TNotificateurEssai> notificateur(Creer<TNotificateurEssai>());
  base->SetNotificateurModification(notificateur.get());
  INotificationModificationNetBase* commeNotificateur = base;
  commeNotificateur->ModificationEffectuee();
  base->NotifierModificationBase();
  EXPECT_EQ(notificateur->Appels, 2);

  // Closing removes the subscribers of the base's publisher.
  int recus = 0;
  const int jeton = 0;
  TPublisherBaseXi& publisher = baseXi->Publisher();
  ASSERT_TRUE(publisher.GestionAbonnementTable(
      true, nullptr, TypeCallbackNotification(&jeton, [&](TPublisher*, const QStringList&, void*) { ++recus; })));
  publisher.Notifier({cRacineXics}, nullptr);
  EXPECT_EQ(recus, 1);
  base->Fermer();
  EXPECT_EQ(publisher.NombreAbonnements(nullptr), 0);
  publisher.Notifier({cRacineXics}, nullptr);
  EXPECT_EQ(recus, 1);

  // Its destruction withdraws its verification object from the verification services.
  TRef<TVerificationEssai> verification(Creer<TVerificationEssai>());
  base->SetVerification(verification.get());
  const auto ancien = TNetBase::DefinirRetraitVerification([](IInterface* AVerification) { GVerificationRetiree = AVerification; });
  base->Liberer();
  TNetBase::DefinirRetraitVerification(ancien);
  EXPECT_EQ(GVerificationRetiree, static_cast<IInterface*>(static_cast<IVerificationFinLecture*>(verification.get())));
}

TEST_F(NetBase, LeDossierDesUtilisateursNEstOuvertQuASonProprietaire) {
  TNetBaseEssaiNetBase* base = NouvelleBase();
  base->SetNomFichier(FDossier.filePath(QStringLiteral("Base.profils")), true);
  base->EnregistrerParametresUtilisateur(1, 42, nullptr);
  const QString dossier = FDossier.filePath(QStringLiteral("Base/UTILISATEURS"));
  ASSERT_TRUE(QFileInfo::exists(dossier + QStringLiteral("/01_0000002A.util")));
  struct stat etat {};
  ASSERT_EQ(::stat(QFile::encodeName(dossier).constData(), &etat), 0);
  EXPECT_EQ(etat.st_mode & 0777, 0700u);
}

}  // namespace
