// Mail profiles on a temporary settings file, and their published service called as a peer calls
// it (each call carried as bytes to the proxy list).

#include "edition_profils_messagerie.h"
#include "appels_fichier.h"
#include "exceptions.h"
#include "persistance_parametres.h"
#include "profils_messagerie.h"
#include "proxies_services.h"
#include "service_profils_serveur.h"

#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Routes each call a proxy makes straight into FListe as the bytes of its parameters, so a test
// goes through the same serialisation a peer's call goes through, with no connection at all.
class TInvocateurProfilsEssai : public TObjetInterfacable, public IInvocateurService {
  ORB_INTERFACES(TObjetInterfacable, IInvocateurService)
 public:
  explicit TInvocateurProfilsEssai(TListeProxiesServicesInvocables* AListe) : TObjetInterfacable(true), FListe(AListe) {}
  void InvoquerService(const TGUID& AService, int32_t AIndiceMethode, const QByteArray& AParametres,
                       QByteArray& AResultats) override {
    FListe->InvoquerViaProxy(AService, AIndiceMethode, AResultats, nullptr, AParametres, QByteArray(), 1);
  }
  // Returns no serialisation context to the proxies that use this invoker.
  TRef<IContexteSerialisation> GetContexteSerialisation() override { return nullptr; }

 private:
  // Not owned: the list belongs to the fixture, which declares it before the invoker, so the
  // invoker is destroyed first.
  TListeProxiesServicesInvocables* FListe;
};

// Builds a complete profile whose server name follows its name, e.g. "Rectorat" gives
// "smtp.rectorat.test". The default password holds a non-ASCII character and punctuation, so
// storage must carry more than plain ASCII; an empty second argument gives a profile without one.
TypeProfilMessagerie Profil(const QString& ANom, const QString& AMotDePasse = QStringLiteral("s3cr€t!")) {
  TypeProfilMessagerie p;
  p.Nom = ANom;
  p.Parametres.NomServeur = QStringLiteral("smtp.") + ANom.toLower() + QStringLiteral(".test");
  p.Parametres.PortIpServeur = 587;
  p.Parametres.AvecAuthentification = true;
  p.Parametres.Identifiant = QStringLiteral("compte");
  p.Parametres.MotDePasse = AMotDePasse;
  p.Parametres.IgnorerStartTls = false;
  p.Parametres.TLSImplicite = true;
  p.Parametres.TimeOut = 25000;
  return p;
}

// Each test gets its own temporary folder, so the settings file Controleur.xml starts absent and
// no test sees another's profiles.
class ProfilsMessagerie : public ::testing::Test {
 protected:
  QString Fichier() const { return FDossier.filePath(QStringLiteral("Controleur.xml")); }
  // Each call opens a new persistence object over the same file; managers built on two of them
  // share only what the file holds, which is how these tests check what was really saved.
  TRef<IPersistanceParametresApplicatif> Parametres() {
    return TRef<IPersistanceParametresApplicatif>(Creer<TPersistanceParametresApplicatif>(Fichier(), nullptr));
  }
  QTemporaryDir FDossier;
};

TEST_F(ProfilsMessagerie, AjoutModificationSuppressionRelecture) {
  TRef<IGestionProfilsMessagerie> g(Creer<TGestionProfilsMessagerie>(Parametres().get()));
  g->AjouterProfil(Profil(QStringLiteral("Rectorat")));
  g->AjouterProfil(Profil(QStringLiteral("Lycée"), QString()));
  // Names are unique without regard to case.
  try {
    g->AjouterProfil(Profil(QStringLiteral("RECTORAT")));
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Un profil de messagerie existe déjà avec ce nom (RECTORAT)"));
  }
  auto liste = g->RecupererListe();
  ASSERT_EQ(liste.size(), 2u);
  // The list's order is not relied on: each profile is picked by its name.
  const TypeProfilMessagerie rectorat = liste[0].Nom == QStringLiteral("Rectorat") ? liste[0] : liste[1];
  const TypeProfilMessagerie lycee = liste[0].Nom == QStringLiteral("Rectorat") ? liste[1] : liste[0];
  // The generated identifier is a GUID in braces with upper-case hex digits, 38 characters in all.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9A-F-]{36}\\}$")).match(rectorat.Identifiant).hasMatch())
      << rectorat.Identifiant.toStdString();
  // Its own name in another case; another profile's name is refused.
  TypeProfilMessagerie renomme = rectorat;
  renomme.Nom = QStringLiteral("RECTORAT");
  renomme.Parametres.MotDePasse = QStringLiteral("nouveau");
  // Renaming to RECTORAT is accepted because the only profile with that name, ignoring case, is
  // the one being modified.
  g->ModifierProfil(rectorat.Identifiant, renomme);
  TypeProfilMessagerie doublon = lycee;
  doublon.Nom = QStringLiteral("rectorat");
  EXPECT_THROW(g->ModifierProfil(lycee.Identifiant, doublon), Exception);
  // Deleting an identifier that matches no profile must not throw, and both profiles stay.
  g->SupprimerProfil(QStringLiteral("{00000000-0000-0000-0000-000000000000}"));

  // Another manager over the file as saved.
  TRef<IGestionProfilsMessagerie> relu(Creer<TGestionProfilsMessagerie>(Parametres().get()));
  liste = relu->RecupererListe();
  ASSERT_EQ(liste.size(), 2u);
  for (const auto& p : liste) {
    if (p.Identifiant == rectorat.Identifiant)
      EXPECT_EQ(p, renomme);
    else
      EXPECT_EQ(p, lycee);
  }
  relu->SupprimerProfil(lycee.Identifiant);
  // After the deletion a third manager reads only the renamed profile, with its new password.
  EXPECT_EQ(TRef<IGestionProfilsMessagerie>(Creer<TGestionProfilsMessagerie>(Parametres().get()))->RecupererListe(),
            TArrayProfilMessagerie{renomme});
}

// A modification whose record names another profile's identifier changes only the profile it is
// addressed to: the other one survives the file's next reading.
TEST_F(ProfilsMessagerie, ModificationGardeLIdentifiantDuProfilVise) {
  TRef<IGestionProfilsMessagerie> g(Creer<TGestionProfilsMessagerie>(Parametres().get()));
  g->AjouterProfil(Profil(QStringLiteral("Rectorat")));
  g->AjouterProfil(Profil(QStringLiteral("Lycée")));
  const auto liste = g->RecupererListe();
  ASSERT_EQ(liste.size(), 2u);
  // The record sent carries liste[0]'s identifier but is addressed to liste[1]; the expected
  // result keeps liste[1]'s identifier and leaves liste[0] untouched.
  TypeProfilMessagerie modifie = liste[1];
  modifie.Identifiant = liste[0].Identifiant;
  modifie.Nom = QStringLiteral("Collège");
  g->ModifierProfil(liste[1].Identifiant, modifie);
  modifie.Identifiant = liste[1].Identifiant;
  const TArrayProfilMessagerie attendu{liste[0], modifie};
  EXPECT_EQ(g->RecupererListe(), attendu);
  EXPECT_EQ(TRef<IGestionProfilsMessagerie>(Creer<TGestionProfilsMessagerie>(Parametres().get()))->RecupererListe(),
            attendu);
}

// A text the settings file cannot hold (a control character, a non-character) is refused, by an
// addition as by a modification: the file, which keeps every setting of the controller, stays
// readable with what it held.
TEST_F(ProfilsMessagerie, TexteImpossibleEnXmlRefuse) {
  TRef<IGestionProfilsMessagerie> g(Creer<TGestionProfilsMessagerie>(Parametres().get()));
  g->AjouterProfil(Profil(QStringLiteral("Rectorat")));
  const TArrayProfilMessagerie avant = g->RecupererListe();
  // Four texts XML 1.0 cannot carry: the control characters U+0001 and U+000C, the non-character
  // U+FFFE, and a lone low surrogate followed by a letter.
  const QString interdits[] = {QStringLiteral("a\x01b"), QStringLiteral("a\x0C"), QString(QChar(0xFFFE)),
                               QString(QChar(0xDC00)) + QStringLiteral("z")};
  for (const QString& interdit : interdits) {
    // Fields 0 to 2 put the text in the name, the server name and the login; field 3 puts it only
    // in the identifier given to ModifierProfil, which an addition does not take, so that case
    // skips AjouterProfil.
    for (int champ = 0; champ < 4; ++champ) {
      TypeProfilMessagerie p = Profil(QStringLiteral("Lycée"));
      QString identifiant = avant[0].Identifiant;
      if (champ == 0) p.Nom = interdit;
      if (champ == 1) p.Parametres.NomServeur = interdit;
      if (champ == 2) p.Parametres.Identifiant = interdit;
      if (champ == 3) identifiant = interdit;
      if (champ != 3) {
        EXPECT_THROW(g->AjouterProfil(p), Exception) << champ;
      }
      // Modifying the existing Rectorat profile with the bad text must throw too, before anything
      // is stored.
      EXPECT_THROW(g->ModifierProfil(identifiant, p), Exception) << champ;
    }
  }
  // Tabs and line ends are texts like any other.
  TypeProfilMessagerie p = Profil(QStringLiteral("Lycée\tA\nB"));
  g->AjouterProfil(p);
  // The profile kept before plus this one with a tab and a newline in its name: 2.
  EXPECT_EQ(g->RecupererListe().size(), 2u);
  // A fresh manager reads the tab and the newline back unchanged, so they survive the file's
  // escaping and parsing.
  EXPECT_EQ(TRef<IGestionProfilsMessagerie>(Creer<TGestionProfilsMessagerie>(Parametres().get()))->RecupererListe(),
            g->RecupererListe());
}

// Checks the file on disk after one addition: the password is not there in clear, group and others
// cannot read it, xmllint accepts it, and the profile's elements come in a fixed order.
TEST_F(ProfilsMessagerie, FichierBienFormeSansMotDePasseEnClair) {
  TRef<IGestionProfilsMessagerie> g(Creer<TGestionProfilsMessagerie>(Parametres().get()));
  TypeProfilMessagerie p = Profil(QStringLiteral("Académie"), QStringLiteral("motdepasse-visible"));
  // An empty login must be stored as an element with no child node rather than left out.
  p.Parametres.Identifiant.clear();
  g->AjouterProfil(p);
  QFile f(Fichier());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray octets = f.readAll();
  EXPECT_FALSE(octets.contains("motdepasse-visible"));
  // Both the group and the other read bits must be cleared.
  EXPECT_EQ(QFile::permissions(Fichier()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
  QProcess xmllint;
  // Needs the xmllint program on the path; a non-zero exit code means the file is not well-formed,
  // and its error output is shown.
  xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), Fichier()});
  ASSERT_TRUE(xmllint.waitForFinished(30000));
  EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().toStdString();

  QDomDocument d;
  ASSERT_TRUE(d.setContent(octets));
  const QDomElement section = d.documentElement().firstChildElement(QStringLiteral("PROFILSMESSAGERIE"));
  EXPECT_EQ(section.attribute(QStringLiteral("VERSION")), QStringLiteral("1"));
  const QDomElement profil = section.firstChildElement(QStringLiteral("PROFIL"));
  QStringList noms;
  for (QDomElement e = profil.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) noms << e.tagName();
  EXPECT_EQ(noms, (QStringList{"IDENTIFIANTPROFIL", "NOM", "NOMSERVEUR", "PORTIPSERVEUR", "AVECAUTHENTIFICATION",
                               "IDENTIFIANT", "MOTDEPASSE", "TLSIMPLICITE", "IGNORERSTARTTLS", "TIMEOUT"}));
  EXPECT_FALSE(profil.firstChildElement(QStringLiteral("IDENTIFIANT")).hasChildNodes());
  EXPECT_EQ(profil.firstChildElement(QStringLiteral("AVECAUTHENTIFICATION")).text(), QStringLiteral("true"));
  EXPECT_EQ(profil.firstChildElement(QStringLiteral("TIMEOUT")).text(), QStringLiteral("25000"));
  const QString hexa = profil.firstChildElement(QStringLiteral("MOTDEPASSE")).text();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^([0-9A-F]{2})+$")).match(hexa).hasMatch());
  // The 18-character password gives 2*18+4 = 40 bytes, two per character plus four more, that is
  // 80 hex digits.
  EXPECT_EQ(hexa.size(), 2 * (2 * 18 + 4));
}

// Reading one PROFIL element by hand shows what LireProfilMessagerie makes of bad or missing
// values.
TEST_F(ProfilsMessagerie, LectureTolerante) {
  QDomDocument d;
  ASSERT_TRUE(d.setContent(QStringLiteral(
      "<PROFIL><IDENTIFIANTPROFIL>{A}</IDENTIFIANTPROFIL><NOM>x</NOM><PORTIPSERVEUR>abc</PORTIPSERVEUR>"
      "<AVECAUTHENTIFICATION>TRUE</AVECAUTHENTIFICATION><MOTDEPASSE>ZZ12</MOTDEPASSE><TLSIMPLICITE>oui</TLSIMPLICITE>"
      "</PROFIL>")));
  const TypeProfilMessagerie p = LireProfilMessagerie(d.documentElement());
  EXPECT_EQ(p.Identifiant, QStringLiteral("{A}"));
  // "abc" is not a number and gives 0; the absent TIMEOUT also gives 0.
  EXPECT_EQ(p.Parametres.PortIpServeur, 0);
  EXPECT_EQ(p.Parametres.TimeOut, 0u);
  // The boolean is read without regard to case ("TRUE" is true), but "oui" is false.
  EXPECT_TRUE(p.Parametres.AvecAuthentification);
  EXPECT_FALSE(p.Parametres.TLSImplicite);
  // "ZZ12" is not valid hex, so the password is left empty rather than partly decoded.
  EXPECT_TRUE(p.Parametres.MotDePasse.isEmpty());
}

// Each test starts with one stored profile, Rectorat, and an invoker bound to FListe; it then
// publishes the service with the caller source it needs and reaches it through proxies.
class ServiceProfilsMessagerie : public ProfilsMessagerie {
 protected:
  void SetUp() override {
    FGestion = Creer<TGestionProfilsMessagerie>(Parametres().get());
    FGestion->AjouterProfil(Profil(QStringLiteral("Rectorat")));
    FInvocateur = Creer<TInvocateurProfilsEssai>(&FListe);
  }
  // AAppelant decides who the service believes is calling; tests that publish more than once empty
  // FListe first.
  void Publier(TypeSourceAppelantProfils AAppelant) {
    // Later calls reach the service only through FListe; s itself is not kept.
    TRef<TServiceProfilsMessagerie> s(Creer<TServiceProfilsMessagerie>(&FListe, FGestion.get(), std::move(AAppelant)));
  }
  // The service as a peer calls it.
  TRef<IServiceProfilsMessagerie> Distant() {
    // Built from the service's declaration, bound to its interface identifier and to the invoker,
    // so each method call becomes bytes handed to FListe.
    TRef<TProxyAutoServiceInvocable> proxy(Creer<TProxyAutoServiceInvocable>(DeclarationServiceProfilsMessagerie()));
    proxy->SetService(IServiceProfilsMessagerie::IID);
    proxy->SetInvocateur(FInvocateur.get());
    // Kept in FClients for the whole test, since only the interface returned below goes back to
    // the caller.
    FClients.push_back(TRef<IInterface>(proxy->CommeInterface()));
    return Supports<IServiceProfilsMessagerie>(proxy->CommeInterface());
  }
  // The proxies are released before the list they call is emptied.
  void TearDown() override {
    FClients.clear();
    FListe.Vider();
  }

  TRef<IGestionProfilsMessagerie> FGestion;
  TListeProxiesServicesInvocables FListe;
  TRef<TInvocateurProfilsEssai> FInvocateur;
  std::vector<TRef<IInterface>> FClients;
};

TEST_F(ServiceProfilsMessagerie, UnPairQuiNEstPasAdministrateurEstRefuseEtNeVoitPasLesMotsDePasse) {
  // Who calls is read from the acting user and the connection: here nobody, outside any base.
  Publier(&AppelantProfilsMessagerie);
  TRef<IServiceProfilsMessagerie> s = Distant();
  const TArrayProfilMessagerie avant = FGestion->RecupererListe();
  // Each of the three changes is run and must throw the same administrator message; ADD_FAILURE
  // marks one that returns.
  for (const auto& appel : std::initializer_list<std::function<void()>>{
           [&] { s->AjouterProfil(Profil(QStringLiteral("Intrus"))); },
           [&] { s->ModifierProfil(avant[0].Identifiant, Profil(QStringLiteral("Intrus"))); },
           [&] { s->SupprimerProfil(avant[0].Identifiant); }}) {
    try {
      appel();
      ADD_FAILURE();
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Modification des profils de messagerie refusée : il faut être administrateur"));
    }
  }
  // No refused change reached the stored profiles.
  EXPECT_EQ(FGestion->RecupererListe(), avant);

  // The controller itself sees the passwords; a peer's connection only when it is a server's.
  EXPECT_FALSE(s->RecupererListe()[0].Parametres.MotDePasse.isEmpty());
  {
    // While this scope lives, calls are seen as coming from connection 5, a peer's, so the
    // passwords come back blank.
    TPorteeConnexionAppelante connexion(5);
    EXPECT_TRUE(s->RecupererListe()[0].Parametres.MotDePasse.isEmpty());
    // Once connection 5 is declared a server's, the list comes back whole; the test function is
    // process-wide, so it is cleared before the scope and the test end.
    DefinirTestServeurAppelantProfils([](int32_t AIdent) { return AIdent == 5; });
    EXPECT_EQ(s->RecupererListe(), avant);
    DefinirTestServeurAppelantProfils(nullptr);
  }
}

// An administrator at a station, who is shown blank passwords, renames a profile: the stored
// password stays; a server's administrator, who sees it, may still clear it.
TEST_F(ServiceProfilsMessagerie, ModificationSansMotDePasseVuGardeLeMotDePasse) {
  const TypeProfilMessagerie stocke = FGestion->RecupererListe()[0];
  // Run once as a station's administrator and once as a server's; both read the stored profile,
  // the station's with a blank password.
  for (const bool serveur : {false, true}) {
    FListe.Vider();
    Publier([serveur] { return TypeAppelantProfilsMessagerie{true, serveur, QStringLiteral("essai")}; });
    TRef<IServiceProfilsMessagerie> s = Distant();
    TypeProfilMessagerie vu = s->RecupererListe()[0];
    // The blank password is sent back with a new name: for a station the stored one must survive,
    // for a server it is cleared.
    vu.Parametres.MotDePasse.clear();
    vu.Nom = serveur ? QStringLiteral("Serveur") : QStringLiteral("Poste");
    s->ModifierProfil(vu.Identifiant, vu);
    TypeProfilMessagerie attendu = stocke;
    attendu.Nom = vu.Nom;
    if (serveur) attendu.Parametres.MotDePasse.clear();
    EXPECT_EQ(FGestion->RecupererListe(), TArrayProfilMessagerie{attendu}) << serveur;
  }
}

TEST_F(ServiceProfilsMessagerie, MotsDePasseAuxSeulsServeurs) {
  for (const bool serveur : {false, true}) {
    FListe.Vider();
    Publier([serveur] { return TypeAppelantProfilsMessagerie{true, serveur, QStringLiteral("essai")}; });
    TRef<IServiceProfilsMessagerie> s = Distant();
    // Different names for the two rounds, since the second round's list already holds the first
    // round's profile and names must be unique.
    TypeProfilMessagerie nouveau = Profil(serveur ? QStringLiteral("Collège") : QStringLiteral("École"));
    s->AjouterProfil(nouveau);
    const TArrayProfilMessagerie liste = s->RecupererListe();
    const TArrayProfilMessagerie locale = FGestion->RecupererListe();
    ASSERT_EQ(liste.size(), locale.size());
    for (std::size_t n = 0; n < liste.size(); ++n) {
      TypeProfilMessagerie attendu = locale[n];
      // A station's list matches the stored one except for blank passwords; a server's matches it
      // exactly.
      if (!serveur) attendu.Parametres.MotDePasse.clear();
      EXPECT_EQ(liste[n], attendu) << serveur;
      // The stored passwords, including that of the profile the station added, are never empty.
      EXPECT_EQ(locale[n].Parametres.MotDePasse.isEmpty(), false);
    }
  }
}

// The settings file's disk failing at one step of a save, for a while.
enum class TPanneDisque { Aucune, Ecriture, Synchronisation, Renommage, DossierSynchronisation };
// Replaces the file system calls of a save: each one fails with a chosen errno while Panne names
// its step, and otherwise calls the real function. Signalements collects the messages given to the
// reporting hook.
struct TPanneProfils {
  static inline TPanneDisque Panne = TPanneDisque::Aucune;
  static inline QStringList Signalements;
  static ssize_t Ecrire(int d, const void* b, size_t n, off_t p) {
    // Sets errno to ENOSPC and returns -1, as a write to a full disk does.
    if (Panne == TPanneDisque::Ecriture) return errno = ENOSPC, -1;
    return ::pwrite(d, b, n, p);
  }
  static int Synchroniser(int d) {
    struct stat e {};
    // fstat tells whether the descriptor is a folder, so a fault hits either the file's sync or
    // the folder's sync, not both.
    const bool dossier = ::fstat(d, &e) == 0 && S_ISDIR(e.st_mode);
    if ((Panne == TPanneDisque::Synchronisation && !dossier) || (Panne == TPanneDisque::DossierSynchronisation && dossier))
      return errno = EIO, -1;
    return ::fsync(d);
  }
  static int Renommer(const char* s, const char* d) {
    if (Panne == TPanneDisque::Renommage) return errno = EIO, -1;
    return ::rename(s, d);
  }
  static void Signaler(const QString&, const QString& AMessage) { Signalements << AMessage; }
};
// Handed to DefinirAppelsSystemeFichier only around the change under test.
const TAppelsSystemeFichier AppelsPanneProfils{&TPanneProfils::Ecrire, &TPanneProfils::Synchroniser,
                                               &TPanneProfils::Renommer};

// A peer's change whose save fails at any step is told failed, and is not kept: neither the list,
// nor the next save (of another profile), nor a restart brings it back. When only the folder's
// sync failed, the new file holds the name: the change is told done and kept (a restart reads it),
// and that a power cut may still undo it is said.
TEST_F(ServiceProfilsMessagerie, UnChangementNonEnregistreNEstPasGarde) {
  Publier([] { return TypeAppelantProfilsMessagerie{true, true, QStringLiteral("essai")}; });
  DefinirSignalementParametres(&TPanneProfils::Signaler);
  const struct {
    const char* Nom;
    TPanneDisque Panne;
  } pannes[] = {{"disque plein", TPanneDisque::Ecriture},
                {"synchronisation du fichier", TPanneDisque::Synchronisation},
                {"renommage", TPanneDisque::Renommage},
                {"synchronisation du dossier", TPanneDisque::DossierSynchronisation}};
  const struct {
    const char* Nom;
    std::function<void(IServiceProfilsMessagerie&, const TypeProfilMessagerie&)> Faire;
  } changements[] = {
      {"ajout", [](IServiceProfilsMessagerie& s, const TypeProfilMessagerie&) { s.AjouterProfil(Profil(QStringLiteral("Refusé"))); }},
      {"modification",
       [](IServiceProfilsMessagerie& s, const TypeProfilMessagerie& p) {
         TypeProfilMessagerie m = p;
         m.Nom = QStringLiteral("Refusé");
         m.Parametres.MotDePasse = QStringLiteral("nouveau-secret");
         s.ModifierProfil(p.Identifiant, m);
       }},
      {"suppression", [](IServiceProfilsMessagerie& s, const TypeProfilMessagerie& p) { s.SupprimerProfil(p.Identifiant); }},
  };
  // 4 faults times 3 changes give 12 runs, each named by SCOPED_TRACE.
  for (const auto& panne : pannes) {
    for (const auto& changement : changements) {
      SCOPED_TRACE(std::string(panne.Nom) + ", " + changement.Nom);
      // The stored profiles before: one profile, on a fresh file.
      for (const TypeProfilMessagerie& p : FGestion->RecupererListe()) FGestion->SupprimerProfil(p.Identifiant);
      // Every run starts from the same single profile, with a new identifier each time.
      FGestion->AjouterProfil(Profil(QStringLiteral("Rectorat")));
      const TArrayProfilMessagerie avant = FGestion->RecupererListe();
      // A new proxy per run; all of them stay in FClients until TearDown.
      TRef<IServiceProfilsMessagerie> s = Distant();
      TPanneProfils::Signalements.clear();
      TPanneProfils::Panne = panne.Panne;
      // The faulty calls are set only around the change, so the setup above and the checks below
      // save and read normally.
      DefinirAppelsSystemeFichier(&AppelsPanneProfils);
      bool refuse = false;
      try {
        changement.Faire(*s, avant[0]);
      } catch (const std::exception&) {
        refuse = true;
      }
      DefinirAppelsSystemeFichier(nullptr);
      TPanneProfils::Panne = TPanneDisque::Aucune;
      const TArrayProfilMessagerie apres = FGestion->RecupererListe();
      const auto relus = [&] {
        return TRef<IGestionProfilsMessagerie>(Creer<TGestionProfilsMessagerie>(Parametres().get()))->RecupererListe();
      };
      // A folder sync failure comes after the new file took the name: the change is told done,
      // kept in memory and on disk, and exactly one report mentions a power cut.
      if (panne.Panne == TPanneDisque::DossierSynchronisation) {
        EXPECT_FALSE(refuse);
        EXPECT_NE(apres, avant);
        EXPECT_EQ(relus(), apres);
        ASSERT_EQ(TPanneProfils::Signalements.size(), 1);
        EXPECT_TRUE(TPanneProfils::Signalements[0].contains(QStringLiteral("coupure de courant")))
            << TPanneProfils::Signalements[0].toStdString();
        continue;
      }
      EXPECT_TRUE(refuse);
      // The refused change is gone from memory and from a fresh reading.
      EXPECT_EQ(apres, avant);
      EXPECT_EQ(relus(), avant);
      // The next change saved does not carry the refused one.
      FGestion->AjouterProfil(Profil(QStringLiteral("Suivant")));
      const TArrayProfilMessagerie suivants = relus();
      EXPECT_EQ(suivants.size(), 2u);
      for (const TypeProfilMessagerie& p : suivants) {
        EXPECT_NE(p.Nom, QStringLiteral("Refusé"));
        // The first profile must match exactly, so a refused modification left neither its name
        // nor its new password.
        if (p.Identifiant == avant[0].Identifiant) {
          EXPECT_EQ(p, avant[0]);
        }
      }
      QFile f(Fichier());
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      // Searches for the ASCII prefix "Refus", so the check does not depend on how the é of
      // "Refusé" is written in the file.
      EXPECT_FALSE(f.readAll().contains("Refus"));
    }
  }
  // The reporting hook is reset so later tests report nowhere.
  DefinirSignalementParametres(nullptr);
}

}  // namespace

namespace {

// Publishes a fresh service on each call, as a server caller whose administrator flag is chosen,
// and gets it back from FListe through GetServiceProfilsMessagerie rather than through a proxy.
class EditionProfilsMessagerie : public ServiceProfilsMessagerie {
 protected:
  TRef<IServiceProfilsMessagerie> Service(bool AAdministrateur) {
    FListe.Vider();
    Publier([AAdministrateur] { return TypeAppelantProfilsMessagerie{AAdministrateur, true, QStringLiteral("essai")}; });
    return GetServiceProfilsMessagerie(&FListe);
  }
};

TEST_F(EditionProfilsMessagerie, CreepuisSupprimeJamaisEnvoyeEtModificationAnnuleeSansEffet) {
  FGestion->AjouterProfil(Profil(QStringLiteral("Lycée")));
  TRef<IServiceProfilsMessagerie> service = Service(true);
  TAffichageProfilMessagerie a;
  // Filled from the service's list: Rectorat and Lycée, two rows.
  a.Remplir(service->RecupererListe());
  const TArrayProfilMessagerie avant = FGestion->RecupererListe();
  ASSERT_EQ(a.Lignes().size(), 2u);

  bool existant = false;
  // A new row gets a non-negative index and the default port 25.
  const int cree = a.Creer(QStringLiteral("Temporaire"), existant);
  ASSERT_GE(cree, 0);
  EXPECT_EQ(a.Lignes()[size_t(cree)].Profil.Parametres.PortIpServeur, 25);
  // LYCÉE matches Lycée without regard to case, so -1 with existant set; an empty name gives -1
  // with existant cleared.
  EXPECT_EQ(a.Creer(QStringLiteral("LYCÉE"), existant), -1);
  EXPECT_TRUE(existant);
  EXPECT_EQ(a.Creer(QString(), existant), -1);
  EXPECT_FALSE(existant);
  a.Supprimer(cree);
  // A row created and deleted before any apply was never sent, so it leaves no deletion to send.
  EXPECT_TRUE(a.Suppressions().isEmpty());

  // A frame change put back before leaving the row changes nothing.
  TypeParametresSmtp cadre = a.Lignes()[0].Profil.Parametres;
  const TypeParametresSmtp premier = cadre;
  cadre.NomServeur = QStringLiteral("autre.test");
  cadre.NomServeur = premier.NomServeur;
  // Validated parameters equal to the row's own leave it unmodified, whatever edits came in
  // between.
  a.ValiderParametres(0, cadre);
  EXPECT_EQ(a.Lignes()[0].Statut, SMP_NonModifie);
  // Renaming to its own name in another case is allowed.
  EXPECT_TRUE(a.Renommer(1, a.Lignes()[1].Profil.Nom.toUpper(), existant));
  EXPECT_FALSE(a.Renommer(1, a.Lignes()[0].Profil.Nom.toLower(), existant));
  EXPECT_TRUE(existant);

  // An empty string means no change failed.
  EXPECT_EQ(AppliquerModificationsProfils(service.get(), a), QString());
  TArrayProfilMessagerie apres = FGestion->RecupererListe();
  ASSERT_EQ(apres.size(), avant.size());
  // Identifiers and parameters match the profiles from before, row for row; names are not
  // compared.
  for (size_t n = 0; n < apres.size(); ++n) {
    EXPECT_EQ(apres[n].Identifiant, avant[n].Identifiant);
    EXPECT_EQ(apres[n].Parametres, avant[n].Parametres);
  }
  const std::vector<int> ordre = a.OrdreAffichage();
  EXPECT_EQ(a.Lignes()[size_t(ordre[0])].Profil.Nom.toLower(), QStringLiteral("lycée"));
}

// Three changes are applied together: a modification, a creation whose name a concurrent addition
// takes, and a deletion; only the creation fails.
TEST_F(EditionProfilsMessagerie, EchecsComptesLesAutresChangementsPassent) {
  FGestion->AjouterProfil(Profil(QStringLiteral("Lycée")));
  TAffichageProfilMessagerie a;
  a.Remplir(FGestion->RecupererListe());
  bool existant = false;
  const int neuf = a.Creer(QStringLiteral("Collège"), existant);
  TypeParametresSmtp cadre = a.Lignes()[0].Profil.Parametres;
  cadre.TimeOut = 60000;
  a.ValiderParametres(0, cadre);
  EXPECT_EQ(a.Lignes()[0].Statut, SMP_Modifie);
  // Validating a created row keeps its status SMP_Cree rather than turning it to modified.
  a.ValiderParametres(neuf, cadre);
  EXPECT_EQ(a.Lignes()[size_t(neuf)].Statut, SMP_Cree);
  // Meanwhile another administrator took the new name.
  FGestion->AjouterProfil(Profil(QStringLiteral("COLLÈGE")));
  const QString supprime = a.Lignes()[1].Profil.Identifiant;
  a.Supprimer(1);

  // The result is the count of failures, then each failure's message after CR LF.
  EXPECT_EQ(AppliquerModificationsProfils(Service(true).get(), a),
            QStringLiteral("1 échec(s)\r\nUn profil de messagerie existe déjà avec ce nom (Collège)"));
  const TArrayProfilMessagerie apres = FGestion->RecupererListe();
  // Two profiles: the modified one and the concurrent COLLÈGE; the deleted one and the failed
  // creation are absent.
  EXPECT_EQ(apres.size(), 2u);
  for (const auto& p : apres) {
    EXPECT_NE(p.Identifiant, supprime);
    if (p.Identifiant == a.Lignes()[0].Profil.Identifiant) {
      // The modification went through despite the creation's failure.
      EXPECT_EQ(p.Parametres.TimeOut, 60000u);
    }
  }

  // Refused to someone who is not an administrator: the deletions stop at the first failure.
  TAffichageProfilMessagerie b;
  b.Remplir(FGestion->RecupererListe());
  b.Supprimer(0);
  b.Supprimer(0);
  b.Creer(QStringLiteral("Autre"), existant);
  const QString refus = QStringLiteral("\r\nModification des profils de messagerie refusée : il faut être administrateur");
  // Two deletions and a creation give two failures with the same refusal each, and the stored list
  // keeps its two profiles.
  EXPECT_EQ(AppliquerModificationsProfils(Service(false).get(), b), QStringLiteral("2 échec(s)") + refus + refus);
  EXPECT_EQ(FGestion->RecupererListe().size(), 2u);
}

}  // namespace
