#include "dictionnaire_extensions.h"
#include "formateur_xml.h"
#include "information_application.h"
#include "journal_application.h"
#include "persistance_parametres.h"
#include "utilitaires_xml.h"
#include "variable_environnement_essai.h"
#include "flux_fichier.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QStringList GSignalements;
void Signaler(const QString& ATitre, const QString& AMessage) { GSignalements << ATitre + QStringLiteral(" | ") + AMessage; }

// A temporary common data folder, the application information at 10.5 for ORBALIS/CONTROLEUR,
// and the reports collected.
class PersistanceParametres : public ::testing::Test {
 protected:
  void SetUp() override {
    DefinirVersion({10, 5});
    GSignalements.clear();
    DefinirSignalementParametres(&Signaler);
  }
  void TearDown() override {
    TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
    DefinirSignalementParametres(nullptr);
  }
  void DefinirVersion(std::initializer_list<uint8_t> ANumeros) {
    TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
    TSingletonDictionnaireExtensions::AjouterExtension(
        IInformationApplication::IID,
        TRef<IInformationApplication>(Creer<TInformationApplication>(TypeVersion(ANumeros), QStringLiteral("Contrôleur"),
                                                                     QStringLiteral("ORBALIS"), QStringLiteral("CONTROLEUR"))));
  }
  QString Fichier() const { return FDossier.filePath(QStringLiteral("prog/controleur.xcfg")); }
  QString DossierCopies() const { return FDossier.filePath(QStringLiteral("commun/Velmora/ORBALIS/CONTROLEUR")); }
  TRef<TPersistanceParametresApplicatif> Nouvelle() {
    return TRef<TPersistanceParametresApplicatif>(
        Creer<TPersistanceParametresApplicatif>(Fichier(), TRef<IRecuperateurConfiguration>(Creer<TRecuperateurConfiguration>())));
  }
  static QByteArray Lire(const QString& AChemin) {
    QFile f(AChemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  static void Ecrire(const QString& AChemin, const QByteArray& AOctets) {
    QDir().mkpath(QFileInfo(AChemin).absolutePath());
    QFile f(AChemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(AOctets);
  }
  // A copy of an earlier version holding one section whose text names the version.
  void EcrireCopie(const QString& ANom) {
    Ecrire(DossierCopies() + QLatin1Char('/') + ANom,
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ROOT><MESSAGERIE VERSION=\"3\">" + ANom.toUtf8() +
               "</MESSAGERIE></ROOT>");
    // As the program writes them: its owner's alone.
    QFile::setPermissions(DossierCopies() + QLatin1Char('/') + ANom, QFile::ReadOwner | QFile::WriteOwner);
  }
  QStringList MisDeCote() const {
    return QDir(FDossier.filePath(QStringLiteral("prog"))).entryList({QStringLiteral("controleur.xcfg.corrompu-*")});
  }

  QTemporaryDir FDossier;
  TVariableEnvironnementEssai FVariableCommun{"ORB_DONNEES_COMMUNES", FDossier.filePath(QStringLiteral("commun")).toUtf8()};
};

TEST_F(PersistanceParametres, EnregistrementEtRelecture) {
  TRef<TPersistanceParametresApplicatif> p = Nouvelle();
  EXPECT_FALSE(QFile::exists(Fichier()));
  EXPECT_EQ(p->GetRacine().tagName(), QStringLiteral("ROOT"));
  QDomElement section;
  p->EcrireSection(QStringLiteral("MESSAGERIE"), 2, section, false);
  QDomElement e;
  AjouterElementTexte(section, QStringLiteral("SERVEUR"), QStringLiteral("smtp.exemple.fr"), e);
  p->EcrireSection(QStringLiteral("SANSVERSION"), 0, section, false);
  ASSERT_TRUE(p->Enregistrer());

  // The file: the declaration, ROOT with the version, laid out with tabs; libxml2 reads it.
  const QByteArray texte = Lire(Fichier());
  EXPECT_TRUE(texte.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT VERSION=\"10.5\">\n\t<MESSAGERIE VERSION=\"2\">"))
      << texte.toStdString();
  EXPECT_TRUE(texte.endsWith("\n\t<SANSVERSION/>\n</ROOT>")) << texte.toStdString();
  QProcess xmllint;
  xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), QStringLiteral("string(/ROOT/MESSAGERIE/SERVEUR)"), Fichier()});
  ASSERT_TRUE(xmllint.waitForFinished());
  EXPECT_EQ(xmllint.exitCode(), 0);
  EXPECT_EQ(xmllint.readAllStandardOutput().trimmed(), QByteArray("smtp.exemple.fr"));
  EXPECT_EQ(QFile::permissions(Fichier()) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), QFile::Permissions());
  // The copy of this version, named with a blank before the single digit.
  EXPECT_EQ(Lire(DossierCopies() + QStringLiteral("/10- 5.mxcfg")), texte);

  TRef<TPersistanceParametresApplicatif> relu = Nouvelle();
  int version = 0;
  bool ancienne = true;
  ASSERT_TRUE(relu->LireSection(QStringLiteral("MESSAGERIE"), section, version, ancienne));
  EXPECT_EQ(version, 2);
  EXPECT_FALSE(ancienne);
  EXPECT_EQ(LireTexteXPath(section, QStringLiteral("SERVEUR"), QString()), QStringLiteral("smtp.exemple.fr"));
  ASSERT_TRUE(relu->LireSection(QStringLiteral("SANSVERSION"), section, version, ancienne));
  EXPECT_EQ(version, 1);
  EXPECT_FALSE(relu->LireSection(QStringLiteral("ABSENTE"), section, version, ancienne));
  EXPECT_TRUE(GSignalements.isEmpty());

  // Reinitialised, an existing section becomes an empty element at the end of ROOT.
  relu->EcrireSection(QStringLiteral("MESSAGERIE"), 0, section, true);
  EXPECT_FALSE(section.hasChildNodes());
  EXPECT_EQ(relu->GetRacine().lastChildElement().tagName(), QStringLiteral("MESSAGERIE"));
  EXPECT_EQ(relu->GetRacine().elementsByTagName(QStringLiteral("MESSAGERIE")).size(), 1);
  EXPECT_FALSE(section.hasAttribute(QStringLiteral("VERSION")));
}

TEST_F(PersistanceParametres, UnFichierIllisibleEstMisDeCoteEtSignale) {
  {
    TRef<TPersistanceParametresApplicatif> p = Nouvelle();
    QDomElement section;
    p->EcrireSection(QStringLiteral("MESSAGERIE"), 2, section, false);
    ASSERT_TRUE(p->Enregistrer());
  }
  // The file is cut in the middle, as a crash of another writer would leave it.
  const QByteArray entier = Lire(Fichier());
  const QByteArray coupe = entier.left(entier.size() / 2);
  Ecrire(Fichier(), coupe);
  QFile::remove(DossierCopies() + QStringLiteral("/10- 5.mxcfg"));

  TRef<TPersistanceParametresApplicatif> p = Nouvelle();
  // Set aside whole, reported with the place of the fault, and the defaults apply.
  ASSERT_EQ(MisDeCote().size(), 1);
  EXPECT_EQ(Lire(FDossier.filePath(QStringLiteral("prog/")) + MisDeCote().first()), coupe);
  EXPECT_FALSE(QFile::exists(Fichier()));
  ASSERT_EQ(GSignalements.size(), 1);
  EXPECT_TRUE(GSignalements.first().contains(QStringLiteral("Erreur Lecture Fichier XML"))) << GSignalements.first().toStdString();
  EXPECT_TRUE(GSignalements.first().contains(QStringLiteral("ligne"))) << GSignalements.first().toStdString();
  EXPECT_TRUE(GSignalements.first().contains(MisDeCote().first()));
  EXPECT_FALSE(p->GetRacine().hasChildNodes());
  QDomElement section;
  int version;
  bool ancienne;
  EXPECT_FALSE(p->LireSection(QStringLiteral("MESSAGERIE"), section, version, ancienne));
  // Saving now writes a new file and leaves the one set aside alone.
  ASSERT_TRUE(p->Enregistrer());
  EXPECT_EQ(MisDeCote().size(), 1);

  // Reloading after a foreign root: set aside again (under another name), reported as such.
  Ecrire(Fichier(), "<?xml version=\"1.0\"?><AUTRE/>");
  p->Recharger();
  EXPECT_EQ(MisDeCote().size(), 2);
  ASSERT_EQ(GSignalements.size(), 2);
  EXPECT_TRUE(GSignalements.last().contains(QStringLiteral("root invalide")));
}

// With the program's event journal running, a file set aside is a warning in it.
TEST_F(PersistanceParametres, UnFichierMisDeCoteEstUnAvertissementDuJournal) {
  EnregistrerJournauxEvenements(FDossier.filePath(QStringLiteral("donnees")));
  Ecrire(Fichier(), "<?xml version=\"1.0\"?><ROOT><MESSAGERIE>");
  { TRef<TPersistanceParametresApplicatif> p = Nouvelle(); }
  SupprimerJournauxEvenements();
  ASSERT_EQ(MisDeCote().size(), 1);
  const QByteArray journal = Lire(FDossier.filePath(QStringLiteral("donnees/JournalEvenements/Journal.log")));
  const qsizetype ligne = journal.lastIndexOf("<SCRIPT>AjouterEvenement (");
  ASSERT_GE(ligne, 0);
  const QByteArray evenement = journal.mid(ligne);
  EXPECT_TRUE(evenement.contains("\"Avertissement\"")) << evenement.constData();
  EXPECT_TRUE(evenement.contains("Erreur Lecture Fichier XML")) << evenement.constData();
  EXPECT_TRUE(evenement.contains(MisDeCote().first().toUtf8())) << evenement.constData();
}

TEST_F(PersistanceParametres, LeRecuperateurReprendLaVersionPrecedente) {
  for (const char* nom : {"10- 3.mxcfg", "10- 4.mxcfg", "11- 0.mxcfg", "10-6.mxcfg", "abc.mxcfg", "10-x.mxcfg", "9-200.txt"})
    EcrireCopie(QString::fromUtf8(nom));
  QDir().mkpath(DossierCopies() + QStringLiteral("/10- 4a.mxcfg"));
  TRef<TRecuperateurConfiguration> r(Creer<TRecuperateurConfiguration>());
  EXPECT_EQ(r->FichierConfiguration(), DossierCopies() + QStringLiteral("/10- 5.mxcfg"));
  EXPECT_EQ(r->ChercherFichierAncienneVersion(), DossierCopies() + QStringLiteral("/10- 4.mxcfg"));

  // A new installation without settings file reads its missing sections from 10.4.
  TRef<TPersistanceParametresApplicatif> p = Nouvelle();
  QDomElement section;
  int version = 0;
  bool ancienne = false;
  ASSERT_TRUE(p->LireSection(QStringLiteral("MESSAGERIE"), section, version, ancienne));
  EXPECT_TRUE(ancienne);
  EXPECT_EQ(version, 3);
  EXPECT_EQ(LireTexteNoeud(section), QStringLiteral("10- 4.mxcfg"));
  // Its own section, once written, takes over.
  p->EcrireSection(QStringLiteral("MESSAGERIE"), 4, section, false);
  ASSERT_TRUE(p->LireSection(QStringLiteral("MESSAGERIE"), section, version, ancienne));
  EXPECT_FALSE(ancienne);
  EXPECT_EQ(version, 4);

  // A settings file that reads correctly is used alone.
  ASSERT_TRUE(p->Enregistrer());
  TRef<TPersistanceParametresApplicatif> seul = Nouvelle();
  EXPECT_TRUE(seul->DocumentAncien().isNull());

  // A foreign root in the settings file: set aside, and the earlier version is used.
  Ecrire(Fichier(), "<?xml version=\"1.0\"?><AUTRE/>");
  TRef<TPersistanceParametresApplicatif> etranger = Nouvelle();
  ASSERT_TRUE(etranger->LireSection(QStringLiteral("MESSAGERIE"), section, version, ancienne));
  EXPECT_TRUE(ancienne);
  EXPECT_EQ(GSignalements.size(), 1);

  // An earlier copy with a foreign root gives nothing, silently.
  Ecrire(DossierCopies() + QStringLiteral("/10- 4.mxcfg"), "<AUTRE/>");
  EXPECT_TRUE(r->ChargerAncienneConfiguration().isNull());
  // Without the application information: the folder stops at Velmora and the version is 0.0.
  TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
  EXPECT_EQ(r->DossierConfiguration(), FDossier.filePath(QStringLiteral("commun/Velmora")));
  EXPECT_EQ(r->FichierConfiguration(), FDossier.filePath(QStringLiteral("commun/Velmora/0- 0.mxcfg")));
  EXPECT_EQ(r->ChercherFichierAncienneVersion(), QString());
}

// A copy of an earlier version that another account could have made or may change (it could carry
// lowered security settings), or a named pipe in a copy's place (it would hold the start forever),
// is passed over and reported: the newest copy that may be trusted is read.
TEST_F(PersistanceParametres, UneCopieQuiNEstPasDeConfianceEstIgnoree) {
  EcrireCopie(QStringLiteral("10- 1.mxcfg"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(DossierCopies() + QStringLiteral("/10- 4.mxcfg")).constData(), 0600), 0);
  EcrireCopie(QStringLiteral("10- 3.mxcfg"));
  ASSERT_EQ(::chmod(QFile::encodeName(DossierCopies() + QStringLiteral("/10- 3.mxcfg")).constData(), 0620), 0);
  int refusees = 2;
  if (::geteuid() == 0) {
    EcrireCopie(QStringLiteral("10- 2.mxcfg"));
    ASSERT_EQ(::chown(QFile::encodeName(DossierCopies() + QStringLiteral("/10- 2.mxcfg")).constData(), 65534, 65534), 0);
    ++refusees;
  }
  TRef<TPersistanceParametresApplicatif> p = Nouvelle();
  QDomElement section;
  int version = 0;
  bool ancienne = false;
  ASSERT_TRUE(p->LireSection(QStringLiteral("MESSAGERIE"), section, version, ancienne));
  EXPECT_TRUE(ancienne);
  EXPECT_EQ(LireTexteNoeud(section), QStringLiteral("10- 1.mxcfg"));
  ASSERT_EQ(GSignalements.size(), refusees) << GSignalements.join(u'\n').toStdString();
  for (const QString& nom : {QStringLiteral("10- 4.mxcfg"), QStringLiteral("10- 3.mxcfg")})
    EXPECT_EQ(GSignalements.filter(nom).size(), 1) << GSignalements.join(u'\n').toStdString();
  // The reader itself never waits on a named pipe.
  QDomDocument document;
  TypeErreurXML erreur;
  EXPECT_FALSE(ChargerFichierXML(DossierCopies() + QStringLiteral("/10- 4.mxcfg"), document, &erreur));
  EXPECT_TRUE(erreur.Texte().contains(QStringLiteral("tube nommé"))) << erreur.Texte().toStdString();
}

TEST_F(PersistanceParametres, UnEnregistrementImpossibleRepondFaux) {
  Ecrire(FDossier.filePath(QStringLiteral("fichier")), "x");
  TRef<TPersistanceParametresApplicatif> p(Creer<TPersistanceParametresApplicatif>(
      FDossier.filePath(QStringLiteral("fichier/sous/a.xcfg")), TRef<IRecuperateurConfiguration>()));
  EXPECT_FALSE(p->Enregistrer());
  EXPECT_EQ(Lire(FDossier.filePath(QStringLiteral("fichier"))), QByteArray("x"));
}

// Folder syncs recorded, each failing on demand.
struct TSynchronisationsDossiers {
  static inline QStringList Dossiers;
  static inline bool EnPanne = false;
  static int Synchroniser(int ADescripteur) {
    struct stat etat {};
    if (::fstat(ADescripteur, &etat) == 0 && S_ISDIR(etat.st_mode)) {
      Dossiers << QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(ADescripteur)).symLinkTarget();
      if (EnPanne) {
        errno = EIO;
        return -1;
      }
    }
    return ::fsync(ADescripteur);
  }
};

// The settings file takes its name with its folder synced, each folder the save makes synced into
// its parent. A folder that cannot be synced once the file took the name is a save that happened
// (a clean restart reads it; told failed, it would come back then), said as one that a power cut
// may still undo.
TEST_F(PersistanceParametres, LeFichierEtSesDossiersSontSynchronises) {
  const TAppelsSystemeFichier appels{&::pwrite, &TSynchronisationsDossiers::Synchroniser, &::rename};
  TSynchronisationsDossiers::Dossiers.clear();
  TSynchronisationsDossiers::EnPanne = false;
  DefinirAppelsSystemeFichier(&appels);
  TRef<TPersistanceParametresApplicatif> p = Nouvelle();
  const bool enregistre = p->Enregistrer();
  const QStringList synchronises = TSynchronisationsDossiers::Dossiers;
  TSynchronisationsDossiers::EnPanne = true;
  const bool enPanne = p->Enregistrer();
  DefinirAppelsSystemeFichier(nullptr);
  EXPECT_TRUE(enregistre);
  const QString prog = QFileInfo(Fichier()).absolutePath();
  // "prog" is new: synced itself, then into its parent; synced again after the file's rename.
  EXPECT_TRUE(synchronises.contains(QDir(FDossier.path()).canonicalPath())) << synchronises.join(u' ').toStdString();
  EXPECT_EQ(synchronises.count(QDir(prog).canonicalPath()), 2) << synchronises.join(u' ').toStdString();
  EXPECT_TRUE(enPanne);
  ASSERT_EQ(GSignalements.size(), 1);
  EXPECT_TRUE(GSignalements.first().contains(QStringLiteral("une coupure de courant pourrait encore ramener")))
      << GSignalements.first().toStdString();
  EXPECT_TRUE(GSignalements.first().contains(Fichier())) << GSignalements.first().toStdString();
}

}  // namespace
