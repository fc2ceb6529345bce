// The user importer over a real user base (the controller's manager, its file in a temporary
// folder, its services called as the connected user): which user each record designates, what is
// written and counted, the protections of the super user, the guest and homonyms, a refused call
// that ends only its record, the CAS identifiers and passwords, the preview that writes nothing,
// and the report of the run.

#include "../../userbase/tests/aide_gestionnaire_utilisateurs.h"
#include "aide_import.h"
#include "appels_fichier.h"
#include "exceptions.h"
#include "application_velmora.h"
#include "articles_initiaux.h"
#include "autorisation_utilisateur_actif.h"
#include "dictionnaire_extensions.h"
#include "import_utilisateurs.h"
#include "proprietes.h"
#include "sources_texte.h"
#include "appels_fichier.h"
#include "temoin_import.h"
#include "services_utilisateurs.h"
#include "traitements_utilisateurs.h"
#include "transaction_appel_service.h"
#include "progression_essai.h"

#include <QFileInfo>

#include <QBuffer>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

#include <unistd.h>

namespace {

class ImportUtilisateurs : public EnvironnementBaseControleur {
 public:
  void SetUp() override {
    EnvironnementBaseControleur::SetUp();
    if (HasFatalFailure()) return;
    T = B->GetTableUtilisateur();
    FDupont = CreerUtilisateur("JDUPONT", "Dupont", "Jean", "cas-jd", "0102030405");
    FMartin = CreerUtilisateur("PMARTIN", "Martin", "Paul", "", "");
    FAlice = CreerUtilisateur("ADURAND", "Durand", "Alice", "", "");
    FBob = CreerUtilisateur("BDURAND", "Durand", "Bob", "", "");
    FPetit = CreerUtilisateur("PPETIT", "Petit", "", "cas-autre", "");
    FActeur = std::make_unique<TPorteeUtilisateurActif>(TPorteeUtilisateurActif::SuperUtilisateur(T));
    FImport = TImportExport::Creer<TImportUtilisateurs>();
  }
  void TearDown() override {
    FImport.reset();
    FActeur.reset();
    EnvironnementBaseControleur::TearDown();
  }

  uint32_t CreerUtilisateur(const char* ALogin, const char* ANom, const char* APrenom, const char* ACAS, const char* AFixe) {
    TypeUtilisateur u;
    T->RemplirParDefaut(&u);
    u.LoginUtilisateur.SetValeur(QString::fromUtf8(ALogin));
    u.Nom = QString::fromUtf8(ANom);
    u.Prenom = QString::fromUtf8(APrenom);
    u.IdentifiantCAS = QString::fromUtf8(ACAS);
    u.NumTelephoneFixe = QString::fromUtf8(AFixe);
    return T->Creer(&u);
  }
  TypeUtilisateur Utilisateur(uint32_t ANumero) {
    TypeUtilisateur u;
    T->Lire(ANumero, u);
    return u;
  }
  uint32_t ParLogin(const char* ALogin) { return T->RechercherParLogin(QStringView(QString::fromUtf8(ALogin))); }
  // A fresh base, for the next case of a table.
  void Recommencer() {
    TearDown();
    QDir(FDossier.path()).removeRecursively();
    QDir().mkpath(FDossier.path());
    SetUp();
  }

  // Imports the lines (separator ";", one header line naming the fields) without handler, as the
  // windows do; answers the report. AFormat: the format's options (the defaults when null).
  QString Importer(const QString& AEntete, const QStringList& ALignes, int32_t* AAcceptes = nullptr,
                   bool AAutoCorrection = true, const TOptionsFormatImportOb* AFormat = nullptr) {
    QBuffer flux;
    flux.setData((AEntete + u'\n' + ALignes.join(u'\n') + u'\n').toUtf8());
    flux.open(QIODevice::ReadOnly);
    TOptionsFormatImportOb format;
    if (AFormat) {
      TProprietes options;
      AFormat->EcrireOptions(options);
      format.LireOptions(options);
    }
    TSourceImportTxt source(&flux, u';', 1, &format, nullptr);
    std::unique_ptr<TCorrespondanceImport> corresp;
    source.InitialiserCorrespondance(corresp);
    corresp->SetAutoCorrection(AAutoCorrection);
    const QStringList noms = AEntete.split(u';');
    for (qsizetype i = 0; i < noms.size(); ++i) corresp->Associer(QString::number(i + 1), FImport->ChercherChampParNomRef(noms[i]));
    FImport->PreparerImport(format);
    const int32_t acceptes = FImport->LancerImport(source, *corresp, TypeHandlerImportExport());
    if (AAcceptes) *AAcceptes = acceptes;
    return FImport->RecupererRapportFinal();
  }

  TXiUtilisateur* T = nullptr;
  uint32_t FDupont = 0, FMartin = 0, FAlice = 0, FBob = 0, FPetit = 0;
  std::unique_ptr<TImportUtilisateurs> FImport;
};

const QString EnteteComplete = QStringLiteral("Nom;Prenom;Login;CAS;NewCAS;Pwd;Mail;Fixe;Port");

TEST_F(ImportUtilisateurs, TheReportOfTheExampleRun) {
  int32_t acceptes = 0;
  const QString rapport = Importer(EnteteComplete,
                                   {"Leroy;Marc;mleroy;;;;m@x.fr;;", "Blanc;;lblanc;;;;;;", "Noir;Zoé;znoir;;;;;01 23;",
                                    "Martin;Paul;pmartin;cas-jd;;;pm@x.fr;;"},
                                   &acceptes);
  EXPECT_EQ(acceptes, 4);
  EXPECT_EQ(rapport, QStringLiteral("\r\n- 3 utilisateurs ont été ajoutés\r\n- Un utilisateur a été modifié"
                                    "\r\n  - Ligne 5 : Martin Paul (PMARTIN) : Adresse EMail\r\n\r\nAutre "
                                    "donnée créée ou modifiée\r\n\r\n- Une erreur en modification : Id CAS existe déjà"));
  // The new users: a standard user with the first name given at creation, no longer a potential
  // administrator, and the other values written.
  const TypeUtilisateur leroy = Utilisateur(ParLogin("MLEROY"));
  EXPECT_EQ(leroy.Nom, QStringLiteral("Leroy"));
  EXPECT_EQ(leroy.Prenom, QStringLiteral("Marc"));
  EXPECT_EQ(leroy.GenreUtilisateur, GU_Standard);
  EXPECT_FALSE(leroy.AdminPotentiel);
  EXPECT_EQ(leroy.Email, QStringLiteral("m@x.fr"));
  EXPECT_EQ(Utilisateur(ParLogin("ZNOIR")).NumTelephoneFixe, QStringLiteral("0123"));
  // Martin keeps his empty CAS identifier (held by Dupont) and gets his mail.
  EXPECT_EQ(Utilisateur(FMartin).IdentifiantCAS, QString());
  EXPECT_EQ(Utilisateur(FMartin).Email, QStringLiteral("pm@x.fr"));
  EXPECT_EQ(Utilisateur(FDupont).IdentifiantCAS, QStringLiteral("cas-jd"));
}

TEST_F(ImportUtilisateurs, WhichUserEachRecordDesignates) {
  struct Cas {
    const char* Nom;
    QString Entete;
    QString Ligne;
    QString Rapport;
    std::function<bool(ImportUtilisateurs&)> Verification;
  };
  using I = ImportUtilisateurs;
  const QString un_modifie = QStringLiteral("\r\n- Un utilisateur a été modifié");
  const QString rien = QStringLiteral("Aucune nouvelle donnée n'a été importée");
  const QString protege = QStringLiteral("\r\n- Ligne 2 : désigne le superviseur ou l'invité, qu'un import ne modifie pas");
  const std::vector<Cas> cas = {
      {"CAS seul, connu: pas de comparaison de nom", "CAS;Mail;Fixe", "cas-jd;jd@x.fr;01 02 03 04 05",
       un_modifie + "\r\n  - Ligne 2 : Dupont Jean (JDUPONT) : Adresse EMail",
       [](I& t) { return t.Utilisateur(t.FDupont).Email == "jd@x.fr" && t.Utilisateur(t.FDupont).NumTelephoneFixe == "0102030405"; }},
      {"CAS seul, inconnu: refus", "CAS;Mail", "cas-inconnu;x@x.fr",
       rien + "\r\n\r\nUne ligne n'a pas été traitée correctement\r\n- Ligne 2 : aucun utilisateur ne correspond, et il manque le "
              "nom ou l'identifiant de connexion pour le créer",
       [](I& t) { return t.T->NombreArticles() == 7; }},
      {"CAS d'un autre nom: repli sur le nom", "Nom;Login;CAS;Port", "martin;pmartin;cas-jd;0607",
       un_modifie + "\r\n  - Ligne 2 : Martin Paul (PMARTIN) : Téléphone mobile\r\n\r\nAutre donnée créée ou modifiée\r\n\r\n- Une "
                    "erreur en modification : Id CAS existe déjà",
       [](I& t) { return t.Utilisateur(t.FMartin).NumTelephonePortable == "0607" && t.Utilisateur(t.FDupont).NumTelephonePortable.isEmpty(); }},
      {"nom inconnu, login d'un autre: refus", "Nom;Login;Civ", "Autre;PMARTIN;M.",
       rien + "\r\n\r\nUne ligne n'a pas été traitée correctement\r\n- Ligne 2 : l'identifiant de connexion \"PMARTIN\" est "
              "celui de Martin Paul ; la ligne nomme Autre",
       [](I& t) { return t.Utilisateur(t.FMartin).Civilite.isEmpty() && t.Utilisateur(t.FMartin).Nom == "Martin" && t.T->NombreArticles() == 7; }},
      {"homonyme sans prenom ni login connu: ignore", "Nom;Login;Mail", "Durand;zdurand;z@x.fr",
       rien + "\r\n\r\nUne ligne a été ignorée\r\n- Ligne 2 : plusieurs utilisateurs s'appellent \"Durand\" : donnez le prénom ou un "
              "identifiant de connexion connu",
       [](I& t) { return t.Utilisateur(t.FAlice).Email.isEmpty() && t.Utilisateur(t.FBob).Email.isEmpty() && t.ParLogin("ZDURAND") == 0; }},
      {"homonyme avec le login de Bob", "Nom;Login;Mail", "Durand;bdurand;b@x.fr",
       un_modifie + "\r\n  - Ligne 2 : Durand Bob (BDURAND) : Adresse EMail",
       [](I& t) { return t.Utilisateur(t.FBob).Email == "b@x.fr" && t.Utilisateur(t.FAlice).Email.isEmpty(); }},
      {"homonyme avec prenom et son login", "Nom;Prenom;Login;Mail", "durand;alice;adurand;a@x.fr",
       un_modifie + "\r\n  - Ligne 2 : Durand Alice (ADURAND) : Adresse EMail",
       [](I& t) { return t.Utilisateur(t.FAlice).Email == "a@x.fr" && t.Utilisateur(t.FAlice).Prenom == "Alice"; }},
      {"homonyme avec prenom et un autre login: refus", "Nom;Prenom;Login;Mail", "durand;alice;x;a@x.fr",
       rien + "\r\n\r\nUne ligne n'a pas été traitée correctement\r\n- Ligne 2 : homonyme : ce nom désigne l'utilisateur "
              "d'identifiant de connexion \"ADURAND\", autre que \"X\"",
       [](I& t) { return t.Utilisateur(t.FAlice).Email.isEmpty() && t.ParLogin("X") == 0; }},
      {"nom seul d'un autre login: refus", "Nom;Login;Fixe", "Martin;pmartin2;0607",
       rien + "\r\n\r\nUne ligne n'a pas été traitée correctement\r\n- Ligne 2 : homonyme : ce nom désigne l'utilisateur "
              "d'identifiant de connexion \"PMARTIN\", autre que \"PMARTIN2\"",
       [](I& t) { return t.Utilisateur(t.FMartin).NumTelephoneFixe.isEmpty() && t.ParLogin("PMARTIN2") == 0; }},
      {"superviseur: ignore", "Nom;Login;Mail", "Superviseur;spr;pirate@x.fr", rien + "\r\n\r\nUne ligne a été ignorée" + protege,
       [](I& t) { return t.Utilisateur(t.T->NumeroSuperUtilisateur()).Email.isEmpty(); }},
      {"invite par login: ignore", "Nom;Login;Pwd", "Quelconque;INV;secret", rien + "\r\n\r\nUne ligne a été ignorée" + protege,
       [](I& t) { return t.Utilisateur(t.T->NumeroInvite()).MotDePasse.GetValeur().isEmpty(); }},
      {"sans cle: refus, compte et nomme", "Nom;Mail", "Martin;x@x.fr",
       rien + "\r\n\r\nUne ligne n'a pas été traitée correctement\r\n- Ligne 2 : clé manquante : ni identifiant CAS, ni nom et "
              "identifiant de connexion",
       [](I& t) { return t.Utilisateur(t.FMartin).Email.isEmpty(); }},
      {"NewCAS egal: rien", "CAS;NewCAS", "cas-jd;cas-jd", rien, [](I& t) { return t.Utilisateur(t.FDupont).IdentifiantCAS == "cas-jd"; }},
      {"NewCAS remplace", "CAS;NewCAS", "cas-jd;cas-neuf", un_modifie + "\r\n  - Ligne 2 : Dupont Jean (JDUPONT) : Identifiant CAS",
       [](I& t) { return t.Utilisateur(t.FDupont).IdentifiantCAS == "cas-neuf"; }},
      {"NewCAS sur un identifiant vide", "Nom;Login;NewCAS", "Martin;pmartin;cas-pm",
       un_modifie + "\r\n  - Ligne 2 : Martin Paul (PMARTIN) : Identifiant CAS",
       [](I& t) { return t.Utilisateur(t.FMartin).IdentifiantCAS == "cas-pm"; }},
      {"NewCAS detenu par un autre", "CAS;NewCAS", "cas-jd;cas-autre",
       rien.left(0) + "\r\n\r\n- Une erreur en modification : Id CAS existe déjà",
       [](I& t) { return t.Utilisateur(t.FDupont).IdentifiantCAS == "cas-jd"; }},
      {"CAS sur un identifiant deja rempli: rien", "Nom;Login;CAS", "Petit;ppetit;cas-x", rien,
       [](I& t) { return t.Utilisateur(t.FPetit).IdentifiantCAS == "cas-autre"; }},
      {"telephone egal: rien", "Nom;Prenom;Login;Fixe", "Dupont;Jean;jdupont;01-02-03-04-05", rien, nullptr},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    Recommencer();
    EXPECT_EQ(Importer(c.Entete, {c.Ligne}), c.Rapport);
    if (c.Verification) {
      EXPECT_TRUE(c.Verification(*this));
    }
  }
}

TEST_F(ImportUtilisateurs, HomonymsAreNeverMergedIntoOnePerson) {
  // Two pupils share a name: the second line names its own login, which is not the known user's.
  const uint32_t lea = CreerUtilisateur("LMARTIN1", "Martin", "Léa", "", "");
  int32_t acceptes = 0;
  const QString rapport = Importer(QStringLiteral("Login;Nom;Prenom;Mail;Fixe"),
                                   {"LMARTIN2;Martin;Léa;l2@x.fr;0600000002", "lmartin1;MARTIN;léa;l1@x.fr;0600000001"}, &acceptes);
  EXPECT_EQ(acceptes, 1);
  EXPECT_EQ(rapport, QStringLiteral("\r\n- Un utilisateur a été modifié"
                                    "\r\n  - Ligne 3 : Martin Léa (LMARTIN1) : Adresse EMail, Téléphone fixe"
                                    "\r\n\r\nUne ligne n'a pas été traitée correctement"
                                    "\r\n- Ligne 2 : homonyme : ce nom désigne l'utilisateur d'identifiant de connexion "
                                    "\"LMARTIN1\", autre que \"LMARTIN2\""));
  EXPECT_EQ(Utilisateur(lea).Email, QStringLiteral("l1@x.fr"));
  EXPECT_EQ(Utilisateur(lea).NumTelephoneFixe, QStringLiteral("0600000001"));
  EXPECT_EQ(Utilisateur(lea).Prenom, QStringLiteral("Léa"));
  EXPECT_EQ(ParLogin("LMARTIN2"), 0u);
  EXPECT_EQ(ParLogin("LMARTIN1"), lea);
}

TEST_F(ImportUtilisateurs, ALoginNeverMakesOnePersonOfTwo) {
  // Two pupils given one generated login: the second line is refused, and the first pupil keeps
  // his name, his mail and his password.
  int32_t acceptes = 0;
  const QString rapport = Importer(QStringLiteral("Login;Nom;Prenom;Mail;Pwd"),
                                   {"LAN01;Premier;Pierre;p@x.fr;un", "LAN01;Second;Sophie;s@x.fr;deux"}, &acceptes);
  EXPECT_EQ(acceptes, 1);
  EXPECT_EQ(rapport, QStringLiteral("\r\n- Un utilisateur a été ajouté\r\n\r\nUne ligne n'a pas été traitée correctement"
                                    "\r\n- Ligne 3 : l'identifiant de connexion \"LAN01\" est celui de Premier Pierre ; la "
                                    "ligne nomme Second Sophie"));
  const TypeUtilisateur pierre = Utilisateur(ParLogin("LAN01"));
  EXPECT_EQ(pierre.Nom, QStringLiteral("Premier"));
  EXPECT_EQ(pierre.Prenom, QStringLiteral("Pierre"));
  EXPECT_EQ(pierre.Email, QStringLiteral("p@x.fr"));
  EXPECT_EQ(pierre.MotDePasse.GetValeur(), QStringLiteral("UN"));

  // Lines that reach Martin Paul (PMARTIN) by his login alone.
  struct Cas {
    const char* Nom;
    QString Entete;
    QString Ligne;
    QString Raison;  // empty: taken
  };
  const QString martin = QStringLiteral("l'identifiant de connexion \"PMARTIN\" est celui de Martin Paul ; la ligne nomme ");
  const std::vector<Cas> cas = {
      {"un autre nom", "Login;Nom;Prenom;Mail", "pmartin;Autre;Paul;a@x.fr", martin + "Autre Paul"},
      {"un autre nom sans prenom", "Login;Nom;Mail", "pmartin;Autre;a@x.fr", martin + "Autre"},
      {"le meme nom, un autre prenom", "Login;Nom;Prenom;Mail", "pmartin;Martin;Pierre;a@x.fr", martin + "Martin Pierre"},
      {"un CAS inconnu, un autre prenom", "CAS;Login;Prenom;Mail", "cas-neuf;pmartin;Pierre;a@x.fr", martin + "Martin Pierre"},
      {"un CAS inconnu, le meme prenom", "CAS;Login;Prenom;Mail", "cas-neuf;pmartin;PAUL;a@x.fr", QString()},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    Recommencer();
    const QString r = Importer(c.Entete, {c.Ligne});
    const TypeUtilisateur u = Utilisateur(FMartin);
    // The name and the first name never change.
    EXPECT_EQ(u.Nom, QStringLiteral("Martin"));
    EXPECT_EQ(u.Prenom, QStringLiteral("Paul"));
    EXPECT_EQ(T->NombreArticles(), 7);
    if (c.Raison.isEmpty()) {
      EXPECT_EQ(r, QStringLiteral("\r\n- Un utilisateur a été modifié\r\n  - Ligne 2 : Martin Paul (PMARTIN) : Identifiant "
                                  "CAS, Adresse EMail"));
      EXPECT_EQ(u.Email, QStringLiteral("a@x.fr"));
    } else {
      EXPECT_EQ(r, QStringLiteral("Aucune nouvelle donnée n'a été importée\r\n\r\nUne ligne n'a pas été traitée "
                                  "correctement\r\n- Ligne 2 : ") +
                       c.Raison);
      EXPECT_TRUE(u.Email.isEmpty());
      EXPECT_TRUE(u.IdentifiantCAS.isEmpty());
    }
  }
}

// A person is the same with or without the accents of his name, in capitals or not, with blanks
// around it: wherever a line is matched to a person (by name, by a name beside a CAS identifier or
// a login), and a line that only changes a first name so never rewrites the stored one.
TEST_F(ImportUtilisateurs, APersonIsTheSameWithOrWithoutAccentsCaseAndBlanks) {
  struct Cas {
    const char* Nom;
    QString Entete;
    QString Ligne;
    QString Rapport;
    std::function<bool(ImportUtilisateurs&)> Verification;
  };
  using I = ImportUtilisateurs;
  const QString rien = QStringLiteral("Aucune nouvelle donnée n'a été importée");
  const QString un_modifie = QStringLiteral("\r\n- Un utilisateur a été modifié");
  const QString erreur = rien + "\r\n\r\nUne ligne n'a pas été traitée correctement\r\n- Ligne 2 : ";
  // Gaëlle Guyot and Lætitia Bœuf, as the users screen typed them.
  const auto gaelle = [](I& t) { return t.ParLogin("GGUYOT"); };
  const auto intacte = [gaelle](I& t) {
    const TypeUtilisateur u = t.Utilisateur(gaelle(t));
    return u.Nom == QString::fromUtf8("Guyot") && u.Prenom == QString::fromUtf8("Gaëlle") && t.T->NombreArticles() == 9;
  };
  const std::vector<Cas> cas = {
      {"sans accents, meme login: rien a faire", "Nom;Prenom;Login", "GUYOT;GAELLE;ggUyot", rien, intacte},
      {"sans accents, meme login, un mail: le mail seul", "Nom;Prenom;Login;Mail", "GUYOT;GAELLE;GGUYOT;g@x.fr",
       un_modifie + QString::fromUtf8("\r\n  - Ligne 2 : Guyot Gaëlle (GGUYOT) : Adresse EMail"),
       [=](I& t) { return intacte(t) && t.Utilisateur(gaelle(t)).Email == "g@x.fr"; }},
      {"blancs autour et redoubles", "Nom;Prenom;Login;Mail", "\"  guyot \";\" gaëlle  \";GGUYOT;g@x.fr",
       un_modifie + QString::fromUtf8("\r\n  - Ligne 2 : Guyot Gaëlle (GGUYOT) : Adresse EMail"), intacte},
      {"sans accents, nouveau login: homonyme, rien cree", "Nom;Prenom;Login", "GUYOT;GAELLE;GGUYOT2",
       erreur + "homonyme : ce nom désigne l'utilisateur d'identifiant de connexion \"GGUYOT\", autre que \"GGUYOT2\"",
       [=](I& t) { return intacte(t) && t.ParLogin("GGUYOT2") == 0; }},
      {"nom seul sans accents", "Nom;Login;Fixe", "GUYÖT;GGUYOT;0102",
       un_modifie + QString::fromUtf8("\r\n  - Ligne 2 : Guyot Gaëlle (GGUYOT) : Téléphone fixe"), intacte},
      {"par le login, le nom sans accents n'est pas une autre personne", "Login;Nom;Prenom;Mail", "GGUYOT;Guyot;Gaelle;g@x.fr",
       un_modifie + QString::fromUtf8("\r\n  - Ligne 2 : Guyot Gaëlle (GGUYOT) : Adresse EMail"), intacte},
      {"par le CAS, le nom sans accents", "CAS;Nom;Prenom;Mail", "cas-gg;GUYOT;GAELLE;g@x.fr",
       un_modifie + QString::fromUtf8("\r\n  - Ligne 2 : Guyot Gaëlle (GGUYOT) : Adresse EMail"), intacte},
      {"par le CAS, un prenom qui ne change que d'accents n'est pas reecrit", "CAS;Prenom", "cas-gg;GAELLE", rien, intacte},
      {"par le CAS, un autre prenom l'est", "CAS;Prenom", "cas-gg;Gaëlle-Marie",
       un_modifie + QString::fromUtf8("\r\n  - Ligne 2 : Guyot Gaëlle-Marie (GGUYOT) : Prénom"),
       [=](I& t) { return t.Utilisateur(gaelle(t)).Prenom == QString::fromUtf8("Gaëlle-Marie"); }},
      {"ligatures", "Nom;Prenom;Login;Mail", "BOEUF;LAETITIA;LBOEUF;l@x.fr",
       un_modifie + QString::fromUtf8("\r\n  - Ligne 2 : Bœuf Lætitia (LBOEUF) : Adresse EMail"),
       [](I& t) { return t.Utilisateur(t.ParLogin("LBOEUF")).Prenom == QString::fromUtf8("Lætitia"); }},
      {"une autre personne: Gael n'est pas Gaelle", "Nom;Prenom;Login", "Guyot;Gaël;GAGUYOT",
       QStringLiteral("\r\n- Un utilisateur a été ajouté"), [](I& t) { return t.ParLogin("GAGUYOT") != 0; }},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    Recommencer();
    CreerUtilisateur("GGUYOT", "Guyot", "Gaëlle", "cas-gg", "");
    CreerUtilisateur("LBOEUF", "Bœuf", "Lætitia", "", "");
    EXPECT_EQ(Importer(c.Entete, {c.Ligne}), c.Rapport);
    if (c.Verification) {
      EXPECT_TRUE(c.Verification(*this));
    }
  }

  // Two accounts of one person that differ only by accents (an earlier import made the second):
  // the line that names its login reaches that one; a line without a known login reaches neither.
  Recommencer();
  const uint32_t premier = CreerUtilisateur("GGUYOT", "Guyot", "Gaëlle", "", "");
  const uint32_t second = CreerUtilisateur("GGUYOT2", "GUYOT", "GAELLE", "", "");
  int32_t acceptes = 0;
  const QString rapport = Importer(QStringLiteral("Nom;Prenom;Login;Mail"),
                                   {"Guyot;Gaelle;GGUYOT2;deux@x.fr", "Guyot;Gaelle;GGUYOT3;trois@x.fr"}, &acceptes);
  EXPECT_EQ(acceptes, 1);
  EXPECT_EQ(rapport, QStringLiteral("\r\n- Un utilisateur a été modifié\r\n  - Ligne 2 : GUYOT GAELLE (GGUYOT2) : Adresse EMail"
                                    "\r\n\r\nUne ligne a été ignorée\r\n- Ligne 3 : plusieurs utilisateurs s'appellent \"Guyot\" : "
                                    "donnez le prénom ou un identifiant de connexion connu"));
  EXPECT_EQ(Utilisateur(second).Email, QStringLiteral("deux@x.fr"));
  EXPECT_TRUE(Utilisateur(premier).Email.isEmpty());
  EXPECT_EQ(ParLogin("GGUYOT3"), 0u);
}

// The school year's turn over: twenty pupils with accented names imported, then the same pupils
// from a file without accents, with the same logins and then with new ones.
TEST_F(ImportUtilisateurs, AFileWithoutAccentsMakesNoSecondAccount) {
  const char* const noms[][2] = {
      {"Guyot", "Gaëlle"},   {"Lefèvre", "Chloé"},  {"Bœuf", "Lætitia"},   {"Müller", "Jürgen"},  {"Éluard", "Paul"},
      {"Çelik", "Ayşe"},     {"Dupré", "Hélène"},   {"Noël", "Zoé"},       {"Lemaître", "Jérôme"}, {"Faÿ", "Anaïs"},
      {"Ibáñez", "José"},    {"Kowalczyk", "Łucja"}, {"Núñez", "Iñigo"},   {"Ødegaard", "Søren"}, {"Bénard", "Théo"},
      {"Lecœur", "Maëlys"},  {"Desprès", "Noémie"}, {"Gérard", "Clément"}, {"Hébert", "Inès"},    {"Bréhat", "Maël"},
  };
  const auto sansAccents = [](const QString& ATexte) {
    QString t = ATexte.normalized(QString::NormalizationForm_KD);
    t.remove(QRegularExpression(QStringLiteral("\\p{Mn}")));
    t.replace(QString::fromUtf8("œ"), "oe").replace(QString::fromUtf8("æ"), "ae").replace(QString::fromUtf8("ø"), "o");
    t.replace(QString::fromUtf8("Ø"), "O").replace(QString::fromUtf8("ł"), "l").replace(QString::fromUtf8("Ł"), "L");
    return t.toUpper();
  };
  QStringList avec, sans, nouveaux;
  for (int i = 0; i < 20; ++i) {
    const QString nom = QString::fromUtf8(noms[i][0]);
    const QString prenom = QString::fromUtf8(noms[i][1]);
    const QString login = QStringLiteral("ELV%1").arg(i, 2, 10, QLatin1Char('0'));
    avec << nom + u';' + prenom + u';' + login;
    sans << sansAccents(nom) + u';' + sansAccents(prenom) + u';' + login;
    nouveaux << sansAccents(nom) + u';' + sansAccents(prenom) + u';' + login + u'N';
  }
  int32_t acceptes = 0;
  EXPECT_EQ(Importer(QStringLiteral("Nom;Prenom;Login"), avec, &acceptes),
            QStringLiteral("\r\n- 20 utilisateurs ont été ajoutés"));
  EXPECT_EQ(T->NombreArticles(), 27);
  // The same logins: the same people, nothing to write, not a first name in capitals.
  EXPECT_EQ(Importer(QStringLiteral("Nom;Prenom;Login"), sans, &acceptes), QStringLiteral("Aucune nouvelle donnée n'a été importée"));
  EXPECT_EQ(acceptes, 20);
  EXPECT_EQ(T->NombreArticles(), 27);
  for (int i = 0; i < 20; ++i) {
    const TypeUtilisateur u = Utilisateur(T->RechercherParLogin(QStringLiteral("ELV%1").arg(i, 2, 10, QLatin1Char('0'))));
    EXPECT_EQ(u.Nom, QString::fromUtf8(noms[i][0]));
    EXPECT_EQ(u.Prenom, QString::fromUtf8(noms[i][1]));
  }
  // New logins for the same people: every line a homonym, no second account.
  const QString rapport = Importer(QStringLiteral("Nom;Prenom;Login"), nouveaux, &acceptes);
  EXPECT_EQ(acceptes, 0);
  EXPECT_EQ(T->NombreArticles(), 27);
  EXPECT_EQ(rapport.count(QStringLiteral(" : homonyme : ce nom désigne l'utilisateur")), 20) << rapport.toStdString();
}

// A login holds nothing that shows nothing or passes for a plain blank, and never looks like
// another user's login; the line says which character, or which login it would pass for.
TEST_F(ImportUtilisateurs, ALoginThatWouldPassForAnotherIsRefusedAndNamed) {
  const QString rien = QStringLiteral("Aucune nouvelle donnée n'a été importée");
  const QString erreur = rien + "\r\n\r\nUne ligne n'a pas été traitée correctement\r\n- Ligne 2 : ";
  const auto caractere = [](const QString& ALogin, const char* ACode) {
    return QStringLiteral("L'identifiant de connexion \"%1\" contient le caractère %2, invisible ou espace autre que "
                          "l'espace ordinaire : il passerait pour un autre")
        .arg(ALogin, QLatin1String(ACode));
  };
  const auto confondu = [](const QString& ALogin, const char* AExistant, const char* ACodes) {
    return QStringLiteral("L'identifiant de connexion \"%1\" se confond à l'écran avec l'identifiant existant \"%2\" "
                          "(caractères qui diffèrent : %3)")
        .arg(ALogin, QLatin1String(AExistant), QLatin1String(ACodes));
  };
  const auto avec = [](const char* AAvant, char32_t ACode, const char* AApres) {
    return QString::fromUtf8(AAvant) + QString::fromUcs4(&ACode, 1) + QString::fromUtf8(AApres);
  };
  struct Cas {
    const char* Nom;
    QString Login;
    QString Raison;  // empty: created
  };
  const std::vector<Cas> cas = {
      {"cyrillique", avec("LBERN", 0x0410, "RD"), confondu(avec("LBERN", 0x0410, "RD"), "LBERNARD", "U+0410")},
      {"chiffre pour une lettre", "LBERNARD0", QString()},
      {"zero pour O", "LBERNARDO", QString()},
      {"trait d'union conditionnel", avec("LBER", 0xAD, "NARD"), caractere(avec("LBER", 0xAD, "NARD"), "U+00AD")},
      {"remplissage hangul", avec("LBERNARD", 0x3164, ""), caractere(avec("LBERNARD", 0x3164, ""), "U+3164")},
      {"selecteur de variante", avec("LBERNARD", 0xFE0F, ""), caractere(avec("LBERNARD", 0xFE0F, ""), "U+FE0F")},
      {"etiquette", avec("LBERNARD", 0xE0041, ""), caractere(avec("LBERNARD", 0xE0041, ""), "U+E0041")},
      {"marque de lettre arabe", avec("LBER", 0x061C, "NARD"), caractere(avec("LBER", 0x061C, "NARD"), "U+061C")},
      {"antiliant sans chasse", avec("LBER", 0x200D, "NARD"), caractere(avec("LBER", 0x200D, "NARD"), "U+200D")},
      {"espace cadratin", avec("L", 0x2003, "BERNARD"), caractere(avec("L", 0x2003, "BERNARD"), "U+2003")},
      {"espace insecable", avec("L", 0xA0, "BERNARD"), caractere(avec("L", 0xA0, "BERNARD"), "U+00A0")},
      {"motif braille vide", avec("L", 0x2800, "BERNARD"), caractere(avec("L", 0x2800, "BERNARD"), "U+2800")},
      {"espace ordinaire", "L BERNARD", QString()},
      {"accents: un autre identifiant", QString::fromUtf8("LBÉRNARD"), QString()},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    Recommencer();
    CreerUtilisateur("LBERNARD", "Bernard", "Luc", "", "");
    const QString r = Importer(QStringLiteral("Nom;Prenom;Login"), {"Nouveau;Eleve;" + c.Login});
    if (c.Raison.isEmpty()) {
      EXPECT_EQ(r, QStringLiteral("\r\n- Un utilisateur a été ajouté"));
      EXPECT_EQ(T->NombreArticles(), 9);
    } else {
      EXPECT_EQ(r, erreur + c.Raison);
      EXPECT_EQ(T->NombreArticles(), 8);
    }
  }

  // A file of look-alike logins: the first is created, the others that would pass for it refused,
  // each naming it; the homonym that gives a look-alike login is told so, not as another login.
  Recommencer();
  CreerUtilisateur("LBERNARD", "Bernard", "Luc", "", "");
  int32_t acceptes = 0;
  const QString dupont = avec("LDUPON", 0x0422, "");  // a Cyrillic Т at the end
  const QString r = Importer(QStringLiteral("Nom;Prenom;Login"),
                             {"Dupont;Marc;LDUPONT", "Dupond;Marc;" + dupont, "Bernard;Luc;" + avec("LBERN", 0x0410, "RD")},
                             &acceptes);
  EXPECT_EQ(acceptes, 1);
  EXPECT_EQ(r, QStringLiteral("\r\n- Un utilisateur a été ajouté\r\n\r\n2 lignes n'ont pas étés traitées correctement\r\n- Ligne 3 : ") +
                   confondu(dupont, "LDUPONT", "U+0422") + "\r\n- Ligne 4 : " +
                   confondu(avec("LBERN", 0x0410, "RD"), "LBERNARD", "U+0410"));
  EXPECT_EQ(T->NombreArticles(), 9);

  // A login of an earlier version that holds such a character still designates its user.
  Recommencer();
  const uint32_t ancien = CreerUtilisateur(avec("OLD", 0xAD, "LOGIN").toUtf8().constData(), "Ancien", "Compte", "", "");
  EXPECT_EQ(Importer(QStringLiteral("Nom;Login;Mail"), {"Ancien;" + avec("OLD", 0xAD, "LOGIN") + ";a@x.fr"}),
            QStringLiteral("\r\n- Un utilisateur a été modifié\r\n  - Ligne 2 : Ancien Compte (") + avec("OLD", 0xAD, "LOGIN") +
                ") : Adresse EMail");
  EXPECT_EQ(Utilisateur(ancien).Email, QStringLiteral("a@x.fr"));
}

// A login whose letters no language writes in an identifier (fullwidth, mathematical letters)
// shares its login key with the plain login it looks like: a line giving it never designates the
// user of that plain login, whether the line names him or not; only a user who has that very login
// is designated by it.
TEST_F(ImportUtilisateurs, ALoginOfForeignLettersNeverDesignatesTheUserItLooksLike) {
  const auto texte = [](std::u32string_view ACodes) { return QString::fromUcs4(ACodes.data(), qsizetype(ACodes.size())); };
  const QString pleineChasse = texte(U"\uFF2C\uFF22\uFF25\uFF32\uFF2E\uFF21\uFF32\uFF24");  // LBERNARD, fullwidth
  const QString gras = texte(U"\U0001D40B\U0001D401\U0001D404\U0001D411\U0001D40D\U0001D400\U0001D411\U0001D403");
  const auto horsUsage = [](const QString& ALogin, const char* ACode) {
    return QStringLiteral("L'identifiant de connexion \"%1\" contient le caractère %2, qu'aucune langue n'écrit dans un "
                          "identifiant (petite capitale, lettre phonétique ou technique) : il passerait pour un autre")
        .arg(ALogin, QLatin1String(ACode));
  };
  const QString erreur = QStringLiteral("Aucune nouvelle donnée n'a été importée\r\n\r\nUne ligne n'a pas été traitée "
                                        "correctement\r\n- Ligne 2 : ");
  struct Cas {
    const char* Nom;
    QString Entete;
    QString Ligne;
    QString Raison;
  };
  const std::vector<Cas> cas = {
      {"pleine chasse, avec le nom", "Nom;Prenom;Login;Mail", "Bernard;Luc;" + pleineChasse + ";autre@x.fr",
       horsUsage(pleineChasse, "U+FF2C")},
      {"pleine chasse, autre nom", "Nom;Login;Mail", "Durand;" + pleineChasse + ";autre@x.fr",
       horsUsage(pleineChasse, "U+FF2C")},
      {"lettres mathématiques", "Nom;Prenom;Login;Mail", "Bernard;Luc;" + gras + ";autre@x.fr",
       horsUsage(gras, "U+1D40B")},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    Recommencer();
    const uint32_t bernard = CreerUtilisateur("LBERNARD", "Bernard", "Luc", "", "");
    // The login key does take the look-alike for the plain login.
    ASSERT_EQ(T->RechercherParLogin(QStringView(c.Ligne.section(u';', -2, -2))), bernard);
    EXPECT_EQ(Importer(c.Entete, {c.Ligne}), erreur + c.Raison);
    EXPECT_TRUE(Utilisateur(bernard).Email.isEmpty());
    EXPECT_EQ(T->NombreArticles(), 8);
  }
  // A login of an earlier version written so still designates its own user.
  Recommencer();
  const uint32_t ancien = CreerUtilisateur(pleineChasse.toUtf8().constData(), "Ancien", "Compte", "", "");
  EXPECT_EQ(Importer(QStringLiteral("Nom;Login;Mail"), {"Ancien;" + pleineChasse + ";a@x.fr"}),
            QStringLiteral("\r\n- Un utilisateur a été modifié\r\n  - Ligne 2 : Ancien Compte (") + pleineChasse +
                ") : Adresse EMail");
  EXPECT_EQ(Utilisateur(ancien).Email, QStringLiteral("a@x.fr"));
}

TEST_F(ImportUtilisateurs, AValueTooLongOrWithAControlCharacterIsRefusedWholeAndNamed) {
  // The lengths of the users screen; a value is never cut, inside a character or not.
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  const QString l31 = QString(31, u'E');
  struct Cas {
    QString Entete;
    QString Ligne;
    QString Raison;  // empty: taken
  };
  const QString trop = QStringLiteral("%1 : %2 caractères, plus que les %3 que ce champ contient");
  const QString controle = QStringLiteral("%1 : contient une tabulation, un saut de ligne ou un autre caractère de contrôle");
  const std::vector<Cas> cas = {
      {"Nom;Login", "Eleve;" + QString(32, u'E'), QString()},
      {"Nom;Login", "Eleve;" + QString(33, u'E'), trop.arg("Identifiant de connexion").arg(33).arg(32)},
      {"Nom;Login", "Eleve;" + l31 + emoji, trop.arg("Identifiant de connexion").arg(33).arg(32)},
      {"Nom;Login", "Eleve;" + QString(30, u'E') + emoji, QString()},
      {"Nom;Login", QString(33, u'n') + ";court", trop.arg("Nom d'utilisateur").arg(33).arg(32)},
      {"Nom;Prenom;Login", "Eleve;" + QString(33, u'p') + ";court", trop.arg("Prénom").arg(33).arg(32)},
      {"Nom;Civ;Login", "Eleve;" + QString(31, u'c') + ";court", trop.arg("Civilité").arg(31).arg(30)},
      {"Nom;Login;Mail", "Eleve;court;" + QString(76, u'm') + "@x.fr", trop.arg("Adresse EMail").arg(80 + 1).arg(80)},
      {"Nom;Login;Fixe", "Eleve;court;" + QString(21, u'1'), trop.arg("Téléphone fixe").arg(21).arg(20)},
      {"Nom;Login;Port", "Eleve;court;" + QString(21, u'6'), trop.arg("Téléphone mobile").arg(21).arg(20)},
      {"Nom;Login;CAS", "Eleve;court;" + QString(81, u'c'), trop.arg("Identifiant CAS").arg(81).arg(80)},
      {"Nom;Login;NewCAS", "Eleve;court;" + QString(81, u'c'), trop.arg("Nouvel Identifiant CAS").arg(81).arg(80)},
      {"Nom;Login;IDLDAP", "Eleve;court;" + QString(256, u'i'), trop.arg("Identifiant LDAP").arg(256).arg(255)},
      {"Nom;Login;Pwd", "Eleve;court;" + QString(13, u'p'), trop.arg("Mot de passe").arg(13).arg(12)},
      {"Nom;Login", "Eleve;cou\trt", controle.arg("Identifiant de connexion")},
      {"Nom;Login", "Ele\tve;court", controle.arg("Nom d'utilisateur")},
      {"Nom;Prenom;Login", "Eleve;Jean\x0BLuc;court", controle.arg("Prénom")},
      {"Nom;Login", QStringLiteral("Ele") + QChar(0x2028) + "ve;court", controle.arg("Nom d'utilisateur")},
      // Blanks and tabs around a value are trimmed, as before.
      {"Nom;Login", "Eleve;\tcourt\t", QString()},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Ligne.toStdString());
    Recommencer();
    const QString r = Importer(c.Entete, {c.Ligne});
    if (c.Raison.isEmpty()) {
      EXPECT_EQ(r, QStringLiteral("\r\n- Un utilisateur a été ajouté"));
      EXPECT_EQ(T->NombreArticles(), 8);
    } else {
      EXPECT_EQ(r, QStringLiteral("Aucune nouvelle donnée n'a été importée\r\n\r\nUne ligne n'a pas été traitée "
                                  "correctement\r\n- Ligne 2 : ") +
                       c.Raison);
      EXPECT_EQ(T->NombreArticles(), 7);
    }
  }
  // Two logins that differ only past the 32nd character are two refusals, never one user.
  Recommencer();
  int32_t acceptes = -1;
  Importer(QStringLiteral("Nom;Login"), {"Un;" + QString(32, u'X') + "1", "Deux;" + QString(32, u'X') + "2"}, &acceptes);
  EXPECT_EQ(acceptes, 0);
  EXPECT_EQ(ParLogin(QString(32, u'X').toUtf8().constData()), 0u);
}

TEST_F(ImportUtilisateurs, TheReportNamesEachUserModifiedWithTheFieldsChanged) {
  const QString rapport = Importer(QStringLiteral("Nom;Prenom;Login;Civ;Mail;Fixe"),
                                   {"Martin;Paul;pmartin;M.;pm@x.fr;", "Dupont;Jean;jdupont;;;01 02 03 04 05",
                                    "Durand;Bob;bdurand;;b@x.fr;0600", "Neuf;Nina;nneuf;;n@x.fr;"});
  EXPECT_EQ(rapport, QStringLiteral("\r\n- Un utilisateur a été ajouté\r\n- 2 utilisateurs ont été modifiés"
                                    "\r\n  - Ligne 2 : Martin Paul (PMARTIN) : Civilité, Adresse EMail"
                                    "\r\n  - Ligne 4 : Durand Bob (BDURAND) : Adresse EMail, Téléphone fixe"));
}

TEST_F(ImportUtilisateurs, HeaderLinesAreNeverUsers) {
  // The header box ticked over a file that holds nothing else: no user, whatever the number of
  // header lines asked for.
  struct Cas {
    QByteArray Texte;
    int32_t Entetes;
    int32_t Acceptes;
  };
  const std::vector<Cas> cas = {
      {"IDENTIFIANT;Nom;Prénom\n", 1, 0},
      {"IDENTIFIANT;Nom;Prénom", 1, 0},
      {"IDENTIFIANT;Nom;Prénom\r\nLOGIN;NOM;PRENOM\r\n", 2, 0},
      {"IDENTIFIANT;Nom;Prénom\r\nLOGIN;NOM;PRENOM\r\n", 3, 0},
      {"IDENTIFIANT;Nom;Prénom\nzroux;Roux;Zoé\n", 1, 1},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Texte.toStdString() + " / " + std::to_string(c.Entetes));
    const int32_t avant = T->NombreArticles();
    QBuffer flux;
    flux.setData(c.Texte);
    flux.open(QIODevice::ReadOnly);
    TOptionsFormatImportOb format;
    TSourceImportTxt source(&flux, u';', c.Entetes, &format, nullptr);
    std::unique_ptr<TCorrespondanceImport> corresp;
    source.InitialiserCorrespondance(corresp);
    EXPECT_EQ(corresp != nullptr, c.Acceptes > 0);  // no record: no column
    if (!corresp) corresp = std::make_unique<TCorrespondanceImport>(true);
    const QStringList noms{"Login", "Nom", "Prenom"};
    for (qsizetype i = 0; i < noms.size(); ++i) corresp->Associer(QString::number(i + 1), FImport->ChercherChampParNomRef(noms[i]));
    EXPECT_EQ(FImport->LancerImport(source, *corresp, TypeHandlerImportExport()), c.Acceptes);
    EXPECT_EQ(T->NombreArticles(), avant + c.Acceptes);
    EXPECT_EQ(ParLogin("IDENTIFIANT"), 0u);
    EXPECT_EQ(ParLogin("LOGIN"), 0u);
  }
  EXPECT_NE(ParLogin("ZROUX"), 0u);
}

TEST_F(ImportUtilisateurs, AQuotedLineBreakIsAMalformedLineAndTheNextLinesKeepTheirFields) {
  int32_t acceptes = 0;
  const QString rapport = Importer(QStringLiteral("Login;Nom;Prenom;Mail"),
                                   {
                                       "QU1;Dupuis;Anne;q1@x.fr",    // line 2
                                       "QU2;\"Durand\";\"Marie",     // line 3: a quote left open
                                       "Claire\";q2@x.fr",            // line 4: the rest of that value
                                       "QU3;Roux;Luc;q3@x.fr",       // line 5
                                       "QU4;\"Noir;Zoé;q4@x.fr",      // line 6: open to the end, nothing follows
                                       "QU5;Blanc;Léo;q5@x.fr",      // line 7
                                   },
                                   &acceptes);
  EXPECT_EQ(acceptes, 3);
  EXPECT_EQ(rapport, QStringLiteral("\r\n- 3 utilisateurs ont été ajoutés\r\n\r\n3 lignes n'ont pas étés traitées correctement"
                                    "\r\n- Ligne 3 : ligne mal formée : guillemet ouvert jusqu'à la fin de la ligne (une valeur "
                                    "entre guillemets ne peut pas contenir de saut de ligne)"
                                    "\r\n- Ligne 4 : ligne mal formée : suite de la valeur entre guillemets ouverte ligne 3"
                                    "\r\n- Ligne 6 : ligne mal formée : guillemet ouvert jusqu'à la fin de la ligne (une valeur "
                                    "entre guillemets ne peut pas contenir de saut de ligne)"));
  for (const char* login : {"QU2", "CLAIRE\"", "QU4"}) EXPECT_EQ(ParLogin(login), 0u) << login;
  EXPECT_EQ(Utilisateur(ParLogin("QU3")).Email, QStringLiteral("q3@x.fr"));
  EXPECT_EQ(Utilisateur(ParLogin("QU5")).Email, QStringLiteral("q5@x.fr"));
  EXPECT_EQ(Utilisateur(ParLogin("QU1")).Email, QStringLiteral("q1@x.fr"));
}

// Asks the program's stop when the source reaches a line, as SIGTERM does while the gauge moves.
class ArretALaLigne : public TProgressionMuette {
 public:
  explicit ArretALaLigne(uint32_t ALigne) : TProgressionMuette(false), FLigne(ALigne) {}
  void SetValeur(uint32_t AValeur) override {
    if (AValeur == FLigne) TApplicationPlateforme::Terminate();
  }

 private:
  uint32_t FLigne;
};

TEST_F(ImportUtilisateurs, TheProgramsStopEndsTheRunBetweenTwoRecordsAndKeepsWhatWasDone) {
  QByteArray texte = "Login;Nom;Prenom\n";
  for (int i = 1; i <= 40; ++i) texte += QStringLiteral("arret%1;Arret%1;Eleve\n").arg(i).toUtf8();
  QBuffer flux;
  flux.setData(texte);
  flux.open(QIODevice::ReadOnly);
  TOptionsFormatImportOb format;
  TSourceImportTxt source(&flux, u';', 1, &format, nullptr);
  std::unique_ptr<TCorrespondanceImport> corresp;
  source.InitialiserCorrespondance(corresp);
  const QStringList noms{"Login", "Nom", "Prenom"};
  for (qsizetype i = 0; i < noms.size(); ++i) corresp->Associer(QString::number(i + 1), FImport->ChercherChampParNomRef(noms[i]));
  // The stop comes while the 13th record (line 14 of the file) is read: that record is still
  // handled whole, the next one is not read.
  ArretALaLigne arret(14);
  source.SetProgression(&arret);
  const int32_t avant = T->NombreArticles();
  const int32_t acceptes = FImport->LancerImport(source, *corresp, TypeHandlerImportExport());
  const bool arrete = TApplicationPlateforme::Terminated();
  TApplicationPlateforme::Reinitialiser();
  source.SetProgression(nullptr);
  ASSERT_TRUE(arrete);
  EXPECT_TRUE(FImport->Interrompu());
  EXPECT_EQ(acceptes, 13);
  EXPECT_EQ(FImport->NbTuplesLus(), 13);
  EXPECT_EQ(FImport->NbTuplesAcceptes(), 13);
  EXPECT_EQ(source.DesignationEntreeLue(), QStringLiteral("Ligne 14"));
  EXPECT_EQ(T->NombreArticles(), avant + 13);
  EXPECT_NE(ParLogin("ARRET13"), 0u);
  EXPECT_EQ(ParLogin("ARRET14"), 0u);
  // The next run goes to its end.
  source.SetProgression(nullptr);
  EXPECT_EQ(FImport->LancerImport(source, *corresp, TypeHandlerImportExport()), 40);
  EXPECT_FALSE(FImport->Interrompu());
  EXPECT_EQ(T->NombreArticles(), avant + 40);
}

TEST_F(ImportUtilisateurs, PasswordsAreComparedInTheirStoredFormAndNeverCut) {
  const QString entete = QStringLiteral("Nom;Login;Pwd");
  EXPECT_EQ(Importer(entete, {"Martin;pmartin;Secret"}),
            QStringLiteral("\r\n- Un utilisateur a été modifié\r\n  - Ligne 2 : Martin Paul (PMARTIN) : Mot de passe"));
  EXPECT_EQ(Utilisateur(FMartin).MotDePasse.GetValeur(), QStringLiteral("SECRET"));
  // The same password again changes nothing.
  EXPECT_EQ(Importer(entete, {"Martin;pmartin;secret"}), QStringLiteral("Aucune nouvelle donnée n'a été importée"));
  // Too long for the stored form: the line is refused whole and named, nothing of it written.
  EXPECT_EQ(Importer(QStringLiteral("Nom;Login;Pwd;Mail"), {"Martin;pmartin;abcdefghijklm;pm@x.fr", "Petit;ppetit;abcdefghijklmn;"}),
            QStringLiteral("Aucune nouvelle donnée n'a été importée\r\n\r\n2 lignes n'ont pas étés traitées correctement"
                           "\r\n- Ligne 2 : Mot de passe : 13 caractères, plus que les 12 que ce champ contient"
                           "\r\n- Ligne 3 : Mot de passe : 14 caractères, plus que les 12 que ce champ contient"));
  EXPECT_EQ(Utilisateur(FMartin).MotDePasse.GetValeur(), QStringLiteral("SECRET"));
  EXPECT_TRUE(Utilisateur(FMartin).Email.isEmpty());
}

TEST_F(ImportUtilisateurs, ARefusedCallEndsItsRecordNotTheRun) {
  // A user who administers nothing may not create users: each record is refused by the service,
  // counted, and the run reaches its report.
  FActeur.reset();
  FActeur = std::make_unique<TPorteeUtilisateurActif>(TypeUtilisateurActif{AutoriseModif, 0, T->IdentParNumero(FMartin), 0});
  int32_t acceptes = -1;
  EXPECT_EQ(Importer(EnteteComplete, {"Leroy;Marc;mleroy;;;;;;", "Blanc;;lblanc;;;;;;"}, &acceptes),
            QStringLiteral("Aucune nouvelle donnée n'a été importée\r\n\r\n2 lignes n'ont pas étés traitées correctement"
                           "\r\n- Ligne 2 : refusée par la base : Modification de la base des utilisateurs refusée : il faut être "
                           "administrateur\r\n- Ligne 3 : refusée par la base : Modification de la base des utilisateurs refusée : il "
                           "faut être administrateur"));
  EXPECT_EQ(acceptes, 0);
  EXPECT_EQ(ParLogin("MLEROY"), 0u);
  // An administrator creates users but may not set another user's password: the created user
  // stays created and counted, the refused password makes its record a line in error.
  TypeAffectationUtilisateur a;
  B->GetTableAffectationUtilisateur()->RemplirParDefaut(&a);
  a.NumeroUtilisateur = FAlice;
  a.NumeroGroupeUtilisateurs = B->GetTableGroupeUtilisateurs()->NumeroGroupeAdministration();
  a.NumeroProfilServeur = CreerProfil(B, QStringLiteral("Planning"), QStringLiteral("49300"));
  B->GetTableAffectationUtilisateur()->Creer(&a);
  FActeur.reset();
  FActeur = std::make_unique<TPorteeUtilisateurActif>(TypeUtilisateurActif{AutoriseModif, 0, T->IdentParNumero(FAlice), 0});
  EXPECT_EQ(Importer(QStringLiteral("Nom;Login;Pwd;Mail"), {"Un;un;secret;u@x.fr", "Deux;deux;;d@x.fr"}, &acceptes),
            QStringLiteral("\r\n- 2 utilisateurs ont été ajoutés\r\n\r\nUne ligne n'a pas été traitée correctement"
                           "\r\n- Ligne 2 : refusée par la base : Autorisation de modification du mot de passe refusée"));
  EXPECT_EQ(acceptes, 1);
  EXPECT_NE(ParLogin("UN"), 0u);
  EXPECT_EQ(Utilisateur(ParLogin("DEUX")).Email, QStringLiteral("d@x.fr"));
}

// A record's calls (creation, password, e-mail, telephone) reach the disk together: one commit of
// the base's journal per user imported, not one per call.
TEST_F(ImportUtilisateurs, TheRecordsOfARunReachTheDiskInOneCommitPerBatch) {
  TNetBaseUtilisateurs* base = FGestion->GetNetBase();
  ASSERT_NE(base, nullptr);
  const int32_t avant = base->NombreReecritures();
  // However slow the machine, the three records stay within one batch's time.
  FImport->SetDureeMaxLot(std::chrono::hours(1));
  int32_t acceptes = -1;
  Importer(QStringLiteral("Nom;Prenom;Login;Pwd;Mail;Fixe"),
           {"Leroy;Marc;mleroy;secret;m@x.fr;0102", "Blanc;Lea;lblanc;mdp;l@x.fr;0203",
            "Noir;Luc;lnoir;abc;n@x.fr;0304"},
           &acceptes);
  EXPECT_EQ(acceptes, 3);
  EXPECT_EQ(base->NombreReecritures() - avant, 1);
  // Compactions wait while a run makes the base grow, and may run again once it ends: with a
  // bound of one command, the run's end plans one.
  TypeReglagesCompaction reglages = base->ReglagesCompaction();
  reglages.CommandesMax = 1;
  reglages.PartBase = 0;
  base->SetReglagesCompaction(reglages);
  base->SuspendreCompactions();
  EXPECT_FALSE(base->CompactionPossible());
  base->ReprendreCompactions();
  Importer(QStringLiteral("Nom;Login;Mail"), {"Vert;lvert;v@x.fr", "Gris;lgris;g@x.fr"}, &acceptes);
  EXPECT_EQ(acceptes, 2);
  EXPECT_TRUE(base->CompactionPossible());  // the run gave them back
  EXPECT_TRUE(base->CompactionNecessaire());
  EXPECT_TRUE(base->CompactionPlanifiee());
  EXPECT_EQ(Utilisateur(ParLogin("LBLANC")).Email, QStringLiteral("l@x.fr"));
}

TEST_F(ImportUtilisateurs, TwelveColumnsInAnUnsortedOrderLandInTheirFields) {
  // The columns are named "1" to "12": sorted as text, "10" to "12" come between "1" and "2". Each
  // value must still reach the field of its own column.
  const QString entete = QStringLiteral("Mail;Port;Civ;Pwd;Fixe;IDLDAP;Remarque;Prenom;Classe;CAS;Login;Nom");
  struct Attendu {
    const char* Login;
    const char* Nom;
    const char* Prenom;
    const char* Civilite;
    const char* Mail;
    const char* Fixe;
    const char* Portable;
    const char* Ldap;
    const char* Cas;
    const char* MotDePasse;
  };
  const std::vector<Attendu> attendus = {
      {"ALEGRAND", "Legrand", "Anne", "Mme", "anne@x.fr", "0102030405", "0607080910", "uid=alegrand", "cas-al", "SECRET1"},
      {"BMOREAU", "Moreau", "Bruno", "M.", "bruno@x.fr", "0111111111", "0622222222", "uid=bmoreau", "cas-bm", "SECRET2"},
      {"CFAURE", "Faure", "Carla", "Mlle", "carla@x.fr", "0133333333", "0644444444", "uid=cfaure", "cas-cf", "SECRET3"},
  };
  QStringList lignes;
  for (const Attendu& a : attendus)
    lignes << QStringLiteral("%1;%2;%3;%4;%5;%6;note;%7;6e B;%8;%9;%10")
                  .arg(QString::fromUtf8(a.Mail), QString::fromUtf8(a.Portable), QString::fromUtf8(a.Civilite),
                       QString::fromUtf8(a.MotDePasse).toLower(), QString::fromUtf8(a.Fixe), QString::fromUtf8(a.Ldap),
                       QString::fromUtf8(a.Prenom), QString::fromUtf8(a.Cas), QString::fromUtf8(a.Login).toLower())
                  .arg(QString::fromUtf8(a.Nom));
  int32_t acceptes = 0;
  EXPECT_EQ(Importer(entete, lignes, &acceptes), QStringLiteral("\r\n- 3 utilisateurs ont été ajoutés"));
  EXPECT_EQ(acceptes, 3);
  for (const Attendu& a : attendus) {
    SCOPED_TRACE(a.Login);
    const uint32_t n = ParLogin(a.Login);
    ASSERT_NE(n, 0u);
    const TypeUtilisateur u = Utilisateur(n);
    EXPECT_EQ(u.Nom, QString::fromUtf8(a.Nom));
    EXPECT_EQ(u.Prenom, QString::fromUtf8(a.Prenom));
    EXPECT_EQ(u.Civilite, QString::fromUtf8(a.Civilite));
    EXPECT_EQ(u.Email, QString::fromUtf8(a.Mail));
    EXPECT_EQ(u.NumTelephoneFixe, QString::fromUtf8(a.Fixe));
    EXPECT_EQ(u.NumTelephonePortable, QString::fromUtf8(a.Portable));
    EXPECT_EQ(u.IdentifiantLDAP, QString::fromUtf8(a.Ldap));
    EXPECT_EQ(u.IdentifiantCAS, QString::fromUtf8(a.Cas));
    EXPECT_EQ(u.MotDePasse.GetValeur(), QString::fromUtf8(a.MotDePasse));
  }
}

TEST_F(ImportUtilisateurs, EachLineNotTakenIsNamedWithItsReason) {
  // Without automatic correction (as the directory import runs), a telephone with letters is a
  // value the field refuses. The file's line numbers count the header line.
  const QString rapport = Importer(QStringLiteral("Nom;Prenom;Login;Pwd;Fixe"),
                                   {
                                       "Leroy;Marc;mleroy;;",              // line 2: created
                                       "",                                 // line 3: empty
                                       "Martin;Paul;;;",                   // line 4: no login, no CAS
                                       "Durand;;zdurand;;",                // line 5: two Durand, login unknown
                                       "Blanc;Luc;lblanc;;01-AB",          // line 6: refused value
                                       "Superviseur;;spr;;",               // line 7: the supervisor
                                       "Long;;llong;abcdefghijklmnop;",    // line 8: refused, password too long
                                       ";;;;",                             // line 9: separators only
                                   },
                                   nullptr, false);
  EXPECT_EQ(rapport, QStringLiteral("\r\n- Un utilisateur a été ajouté"
                                    "\r\n\r\n4 lignes ont été ignorées"
                                    "\r\n- Ligne 3 : ligne vide, ou sans valeur dans les colonnes importées"
                                    "\r\n- Ligne 5 : plusieurs utilisateurs s'appellent \"Durand\" : donnez le prénom ou un "
                                    "identifiant de connexion connu"
                                    "\r\n- Ligne 7 : désigne le superviseur ou l'invité, qu'un import ne modifie pas"
                                    "\r\n- Ligne 9 : ligne vide, ou sans valeur dans les colonnes importées"
                                    "\r\n\r\n3 lignes n'ont pas étés traitées correctement"
                                    "\r\n- Ligne 4 : clé manquante : ni identifiant CAS, ni nom et identifiant de connexion"
                                    "\r\n- Ligne 6 : valeur refusée : Les caractères non numériques de la valeur \"01-AB\" seront "
                                    "supprimés."
                                    "\r\n- Ligne 8 : Mot de passe : 16 caractères, plus que les 12 que ce champ contient"));
  EXPECT_EQ(FImport->NbLigneIgnoree(), 4);
  EXPECT_EQ(FImport->NbLignesErreurs(), 3);
  EXPECT_EQ(ParLogin("LBLANC"), 0u);
  EXPECT_EQ(ParLogin("LLONG"), 0u);
  // A handler set by a caller sees the same lines, and they are counted once.
  JournalHandlerEssai journal;
  QBuffer flux;
  flux.setData("Nom;Login\nSeul;\nAutre;autre\n");
  flux.open(QIODevice::ReadOnly);
  TSourceImportTxt source(&flux, u';', 1, nullptr, nullptr);
  std::unique_ptr<TCorrespondanceImport> corresp;
  source.InitialiserCorrespondance(corresp);
  corresp->Associer(QStringLiteral("1"), FImport->ChercherChampParNomRef(QStringLiteral("Nom")));
  corresp->Associer(QStringLiteral("2"), FImport->ChercherChampParNomRef(QStringLiteral("Login")));
  EXPECT_EQ(FImport->LancerImport(source, *corresp, journal.Handler()), 1);
  EXPECT_EQ(FImport->NbLignesErreurs(), 1);
  ASSERT_EQ(FImport->LignesEnErreur().size(), 1u);
  EXPECT_EQ(FImport->LignesEnErreur()[0].Designation, QStringLiteral("Ligne 2"));
  EXPECT_EQ(FImport->LignesEnErreur()[0].Numero, 1);
  ASSERT_FALSE(journal.Evenements.empty());
  EXPECT_EQ(journal.Evenements.back().Code, CodeTupleIncomplet);
}

TEST_F(ImportUtilisateurs, TheReportNamesTheFirstHundredLinesThenCountsTheRest) {
  // One more line than those named: said in the singular.
  {
    QStringList lignes;
    for (int i = 0; i < 101; ++i) lignes << QStringLiteral("Sans%1;").arg(i);
    const QStringList parties = Importer(QStringLiteral("Nom;Login"), lignes).split(QStringLiteral("\r\n"));
    ASSERT_EQ(parties.size(), 1 + 1 + 1 + 100 + 1);
    EXPECT_EQ(parties[103], QStringLiteral("… et 1 autre"));
  }
  QStringList lignes;
  for (int i = 0; i < 150; ++i) lignes << QStringLiteral("Sans%1;").arg(i);
  const QString rapport = Importer(QStringLiteral("Nom;Login"), lignes);
  const QStringList parties = rapport.split(QStringLiteral("\r\n"));
  ASSERT_EQ(parties.size(), 1 + 1 + 1 + 100 + 1);
  EXPECT_EQ(parties[0], QStringLiteral("Aucune nouvelle donnée n'a été importée"));
  EXPECT_EQ(parties[2], QStringLiteral("150 lignes n'ont pas étés traitées correctement"));
  EXPECT_EQ(parties[3], QStringLiteral("- Ligne 2 : clé manquante : ni identifiant CAS, ni nom et identifiant de connexion"));
  EXPECT_EQ(parties[102], QStringLiteral("- Ligne 101 : clé manquante : ni identifiant CAS, ni nom et identifiant de connexion"));
  EXPECT_EQ(parties[103], QStringLiteral("… et 50 autres"));
  EXPECT_EQ(FImport->NbLignesErreurs(), 150);
  EXPECT_EQ(FImport->LignesEnErreur().size(), 100u);
}

TEST_F(ImportUtilisateurs, AFormatSavedWithAnotherValueFormStillImportsAText) {
  // "FORMATCIBLE" 1 (native values) read from a saved format: a text's values are text all the
  // same, the users are created with their fields, and the option is kept as it was read.
  TProprietes enregistre;
  enregistre.Ajouter(QStringLiteral("FORMATCIBLE"), TypeValeurProp(int32_t(1)));
  TOptionsFormatImportOb format;
  format.LireOptions(enregistre);
  ASSERT_EQ(format.TypeFormat(), ieFormatNatif);
  int32_t acceptes = 0;
  EXPECT_EQ(Importer(QStringLiteral("Nom;Prenom;Login;Mail"), {"Leroy;Marc;mleroy;m@x.fr", "Blanc;Luc;lblanc;l@x.fr"}, &acceptes,
                     true, &format),
            QStringLiteral("\r\n- 2 utilisateurs ont été ajoutés"));
  EXPECT_EQ(acceptes, 2);
  EXPECT_EQ(Utilisateur(ParLogin("MLEROY")).Prenom, QStringLiteral("Marc"));
  EXPECT_EQ(Utilisateur(ParLogin("LBLANC")).Email, QStringLiteral("l@x.fr"));
  TProprietes reecrit;
  format.EcrireOptions(reecrit);
  EXPECT_EQ(reecrit.Get(QStringLiteral("FORMATCIBLE"), int32_t(0)), 1);

  // The preview of such a format shows the values too, and judges them.
  QBuffer flux;
  flux.setData("Nom;Login\nNoir;znoir\n");
  flux.open(QIODevice::ReadOnly);
  TViewImportSimulationUtilisateurs vue;
  vue.GetOptionsFormatOb()->LireOptions(enregistre);
  vue.ViewSourceTxt()->SetSeparateur(u';');
  vue.SetFichier(&flux, QString());
  auto source = vue.InitSourceImport(true);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->GetOptionsFormat()->TypeFormat(), ieFormatString);
  std::unique_ptr<TCorrespondanceImport> corresp;
  source->InitialiserCorrespondance(corresp);
  corresp->Associer(QStringLiteral("1"), FImport->ChercherChampParNomRef(QStringLiteral("Nom")));
  corresp->Associer(QStringLiteral("2"), FImport->ChercherChampParNomRef(QStringLiteral("Login")));
  FImport->SetEnSimulation(true);
  auto simu = TImportExport::Creer<TImportSimulation>(FImport.get(), corresp.get());
  vue.InitSimulation(corresp.get());
  simu->LancerImportSimulation(*source, vue, vue.HandlerSimulation());
  FImport->SetEnSimulation(false);
  ASSERT_EQ(vue.GetNbLignes(), 1);
  QString valeur;
  TypeSolutionErreurImportation solution = SEI_PasDeSolution;
  vue.GetInfosChamp(QStringLiteral("2"), 1, valeur, solution);
  EXPECT_EQ(valeur, QStringLiteral("znoir"));
  EXPECT_EQ(solution, SEI_OK);
  vue.ViewSource()->SetSource(nullptr);
}

TEST_F(ImportUtilisateurs, APreviewWritesNothing) {
  const QByteArray avant = Lire(QDir(FDossier.path()).filePath(QStringLiteral("ZevUdaOb2012.profils")));
  const int32_t nombre = T->NombreArticles();
  FImport->SetEnSimulation(true);
  int32_t acceptes = 0;
  EXPECT_EQ(Importer(EnteteComplete, {"Leroy;Marc;mleroy;;;x;m@x.fr;;", "Martin;Paul;pmartin;;;;pm@x.fr;;"}, &acceptes),
            QStringLiteral("Aucune nouvelle donnée n'a été importée"));
  EXPECT_EQ(acceptes, 2);
  EXPECT_EQ(T->NombreArticles(), nombre);
  EXPECT_TRUE(Utilisateur(FMartin).Email.isEmpty());
  EXPECT_EQ(Lire(QDir(FDossier.path()).filePath(QStringLiteral("ZevUdaOb2012.profils"))), avant);
}

TEST(ViewImportBaseUtilisateurs, TheUsersTableAndItsOptions) {
  auto vue = TViewImportExportBase::Creer<TViewImportBaseUtilisateurs>();
  ASSERT_EQ(vue->GetNombreTables(), 1);
  EXPECT_EQ(vue->GetLibelleTableParPosition(0), QStringLiteral("Utilisateurs"));
  EXPECT_EQ(vue->Table(), nullptr);
  vue->SetTableActive(0);
  TViewImportExportTable* table = vue->ViewTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->ListeChamps(),
            (QStringList{"IDLDAP", "Civ", "CASouNOM~IDetNOM~Nom", "Prenom", "CASouNOM~CAS", "NewCAS", "CASouNOM~IDetNOM~Login",
                         "Pwd", "Mail", "Fixe", "Port"}));
  EXPECT_EQ(table->GetLibelleChampParPosition(2, true), QStringLiteral("Nom d'utilisateur"));
  EXPECT_EQ(table->GetLibelleChampParNom(QStringLiteral("Fixe"), false), QStringLiteral("Téléphone fixe"));

  TCorrespondanceImport corresp(true);
  corresp.Associer(QStringLiteral("1"), vue->Table()->ChercherChampParNomRef(QStringLiteral("Nom")));
  corresp.Associer(QStringLiteral("2"), nullptr);
  table->SetNomFichier(QStringLiteral("/tmp/utilisateurs.csv"));
  TProprietes arbre;
  vue->EcrireOptions(arbre, &corresp);
  const TProprietes* sous = arbre.Get(QStringLiteral("Users"), static_cast<const TProprietes*>(nullptr));
  ASSERT_NE(sous, nullptr);
  EXPECT_EQ(sous->NbProprietes(), 2);
  EXPECT_FALSE(sous->ProprieteExiste(QStringLiteral("DernierFichier")));
  TCorrespondanceImport relue(true);
  vue->LireOptions(arbre, &relue);
  EXPECT_EQ(relue.GetAssocie(QStringLiteral("1")), vue->Table()->ChercherChampParNomRef(QStringLiteral("Nom")));
  EXPECT_EQ(relue.NbChampsSources(), 2);
  vue->LireOptions(TProprietes(), &relue);
  EXPECT_EQ(relue.NbChampsSources(), 0);
}

TEST(OptionsFormatImportOb, SevenKeysWithTheirDefaultsAndRanges) {
  TOptionsFormatImportOb options;
  EXPECT_EQ(options.TypeFormat(), ieFormatString);
  EXPECT_EQ(options.SeparateurListe(), QChar(u','));
  options.SetModeCreationImport(mciRemplacementTotal);
  options.SetFermerApresAction(true);
  options.SetSeparateurListe(u';');
  options.SetOptionListe(tfelEnListe);
  TProprietes arbre;
  options.EcrireOptions(arbre);
  options.EcrireOptions(arbre);  // replaced, not added twice
  EXPECT_EQ(arbre.NbProprietes(), 7);
  EXPECT_EQ(arbre.Get(QStringLiteral("SEPARATEURLISTE"), int32_t(0)), 59);
  TOptionsFormatImportOb relues;
  relues.LireOptions(arbre);
  EXPECT_EQ(relues.ModeCreationImport(), mciRemplacementTotal);
  EXPECT_TRUE(relues.FermerApresAction());
  EXPECT_EQ(relues.SeparateurListe(), QChar(u';'));
  EXPECT_EQ(relues.OptionListe(), tfelEnListe);
  // Out of range: the first value; absent: the defaults.
  TProprietes hors;
  hors.Ajouter(QStringLiteral("FORMATCIBLE"), TypeValeurProp(int32_t(3)));
  hors.Ajouter(QStringLiteral("MODEDEPLOIEMENTLISTE"), TypeValeurProp(int32_t(-1)));
  hors.Ajouter(QStringLiteral("MODECREATIONIMPORT"), TypeValeurProp(int32_t(9)));
  relues.LireOptions(hors);
  EXPECT_EQ(relues.TypeFormat(), ieFormatString);
  EXPECT_EQ(relues.OptionListe(), tfelValeurUnique);
  EXPECT_EQ(relues.ModeCreationImport(), mciAjout);
  EXPECT_EQ(relues.SeparateurListe(), QChar(u','));
  EXPECT_FALSE(relues.FermerApresAction());
}

// A real run first keeps the base as it stands, every committed change in it: the way back to the
// base before the import. A preview keeps none; a copy that cannot be made imports nothing.
TEST_F(ImportUtilisateurs, UnImportGardeDAbordLaBaseTelleQuElleEst) {
  const QString fichier = FGestion->GetNomFichier();
  const auto copiesAvant = [&] {
    return TNetFichierParametresUtilisateurs::Generations(fichier).filter(QStringLiteral(".avant-import.bak"));
  };
  FImport->SetEnSimulation(true);
  Importer(EnteteComplete, {"Leroy;Marc;mleroy;;;;;;"});
  FImport->SetEnSimulation(false);
  EXPECT_TRUE(copiesAvant().isEmpty());
  EXPECT_EQ(ParLogin("MLEROY"), 0u);

  // The disk full: the run stops before its first line, with the reason.
  {
    TAppelsSystemeFichier appels = AppelsSystemeFichier();
    appels.Ecrire = [](int, const void*, size_t, off_t) -> ssize_t {
      errno = ENOSPC;
      return -1;
    };
    const TAppelsSystemeFichier* precedents = DefinirAppelsSystemeFichier(&appels);
    QString message;
    try {
      Importer(EnteteComplete, {"Leroy;Marc;mleroy;;;;;;"});
    } catch (const Exception& e) {
      message = e.Message();
    }
    DefinirAppelsSystemeFichier(precedents);
    EXPECT_TRUE(message.contains(QStringLiteral("avant l'import impossible"))) << qPrintable(message);
  }
  EXPECT_EQ(ParLogin("MLEROY"), 0u);
  EXPECT_TRUE(copiesAvant().isEmpty());

  // The run: the copy holds the users made by hand just before, not those it imports.
  ASSERT_NE(CreerUtilisateur("AMAIN", "Main", "Fait", "", ""), 0u);
  Importer(EnteteComplete, {"Leroy;Marc;mleroy;;;;;;", "Blanc;;lblanc;;;;;;"});
  EXPECT_NE(ParLogin("MLEROY"), 0u);
  const QStringList copies = copiesAvant();
  ASSERT_EQ(copies.size(), 1);
  FActeur.reset();
  FImport.reset();
  ASSERT_TRUE(FGestion->Remplacer(copies[0]));
  B = FGestion->GetBaseXi();
  T = B->GetTableUtilisateur();
  EXPECT_NE(ParLogin("AMAIN"), 0u);
  EXPECT_NE(ParLogin("JDUPONT"), 0u);
  EXPECT_EQ(ParLogin("MLEROY"), 0u);
  EXPECT_EQ(ParLogin("LBLANC"), 0u);
}

}  // namespace

namespace {

// A disk that stays full from the moment it is set.
ssize_t EcrireDisquePlein(int, const void*, size_t, off_t) {
  errno = ENOSPC;
  return -1;
}
const TAppelsSystemeFichier AppelsDisquePlein{&EcrireDisquePlein, &::fdatasync, &::rename};

// What the server does with a peer's call of the user service, run while the source reaches a
// line (the wait window turns the event loop there): the call's transaction is opened and ended by
// the annex-data manager of the base. Then, with APanne, the disk fills up.
class AppelPairALaLigne : public ArretALaLigne {
 public:
  AppelPairALaLigne(uint32_t ALigne, TBaseXiUtilisateurs* ABase, bool APanne)
      : ArretALaLigne(0), FLigne(ALigne), FBase(ABase), FPanne(APanne) {}
  void SetValeur(uint32_t AValeur) override {
    if (AValeur != FLigne || Fait) return;
    Fait = true;
    const TRef<TGestionDonneesAnnexesBaseXi> annexes(Creer<TGestionDonneesAnnexesBaseXi>(FBase));
    TRef<IInterface> transaction = annexes->DebuterInvocation(QByteArray());
    Niveau = Supports<ITransactionBase>(transaction.get())->GetNiveau();
    TypeLoginCrypte login;
    login.SetValeur(QStringLiteral("PAIR"));
    uint32_t numero = 0;
    const TRef<IGestionNetBaseUtilisateurs> gestion = GetGestionNetBaseUtilisateurs();
    GetServiceUtilisateur(gestion->GetNetBase()->GetListeProxiesLocale())
        ->Creer(QString(), QStringLiteral("Pair"), QStringLiteral("Créé"), login, GU_Standard, numero);
    annexes->TerminerInvocation(transaction.get(), true);
    if (FPanne) DefinirAppelsSystemeFichier(&AppelsDisquePlein);
  }
  bool Fait = false;
  int32_t Niveau = -1;

 private:
  uint32_t FLigne;
  TBaseXiUtilisateurs* FBase;
  bool FPanne;
};

}  // namespace

// Something the program did not make holds the witness's name (a link left by hand): the import
// runs without its witness, and the journal says so at its start, with what mends it, since a crash
// during it would not be told at the next start.
TEST_F(ImportUtilisateurs, AnImportWithoutItsWitnessSaysSo) {
  const QString temoin = TTemoinImport::NomTemoin(FGestion->GetNomFichier());
  ASSERT_EQ(::symlink("/etc/hostname", QFile::encodeName(temoin).constData()), 0);
  FImport->SetNomSource(QStringLiteral("sans-temoin.csv"));
  Importer(QStringLiteral("Login;Nom"), {QStringLiteral("tem1;Temoin")});
  EXPECT_NE(ParLogin("TEM1"), 0u);
  EXPECT_TRUE(Journalise(QStringLiteral("Import de sans-temoin.csv sans témoin (") + temoin +
                         QStringLiteral(" existe et n'est pas un fichier du contrôleur")));
  EXPECT_TRUE(Journalise(QStringLiteral("le démarrage suivant ne pourrait pas dire jusqu'où il est allé")));
  EXPECT_TRUE(QFileInfo(temoin).isSymLink());
  ::unlink(QFile::encodeName(temoin).constData());
}

// A peer's change made while the import runs is answered once it is on the disk: it never joins
// the import's batch (which goes to the disk first), and the import's failure, the disk full at its
// next batch, takes neither it nor the batch before it. The run tells what it kept.
TEST_F(ImportUtilisateurs, APeersChangeDuringTheRunIsItsOwnAndSurvivesTheRunsFailure) {
  FImport->SetDureeMaxLot(std::chrono::hours(1));
  QByteArray texte = "Login;Nom;Prenom\n";
  for (int i = 1; i <= 40; ++i) texte += QStringLiteral("lot%1;Lot%1;Eleve\n").arg(i).toUtf8();
  QBuffer flux;
  flux.setData(texte);
  flux.open(QIODevice::ReadOnly);
  TOptionsFormatImportOb format;
  TSourceImportTxt source(&flux, u';', 1, &format, nullptr);
  std::unique_ptr<TCorrespondanceImport> corresp;
  source.InitialiserCorrespondance(corresp);
  const QStringList noms{"Login", "Nom", "Prenom"};
  for (qsizetype i = 0; i < noms.size(); ++i) corresp->Associer(QString::number(i + 1), FImport->ChercherChampParNomRef(noms[i]));
  // The call comes while the 13th record (line 14) is read: the batch holds the first twelve.
  AppelPairALaLigne pair(14, B, true);
  source.SetProgression(&pair);
  FImport->SetNomSource(QStringLiteral("lots.csv"));
  EXPECT_THROW(FImport->LancerImport(source, *corresp, TypeHandlerImportExport()), EExceptionEcritureFichier);
  DefinirAppelsSystemeFichier(nullptr);
  source.SetProgression(nullptr);
  ASSERT_TRUE(pair.Fait);
  EXPECT_EQ(pair.Niveau, 0);
  EXPECT_EQ(FImport->NbTuplesLus(), 40);
  EXPECT_EQ(FImport->NbTuplesEnregistres(), 12);
  EXPECT_EQ(FImport->DesignationDernierEnregistre(), QStringLiteral("Ligne 13"));
  // The run's end removed its witness.
  EXPECT_FALSE(QFileInfo::exists(TTemoinImport::NomTemoin(FGestion->GetNomFichier())));
  // As the next start reads the file.
  FGestion->Fermer();
  FGestion->Instancier();
  ASSERT_TRUE(FGestion->Ouvrir(true));
  B = FGestion->GetBaseXi();
  T = B->GetTableUtilisateur();
  EXPECT_NE(ParLogin("PAIR"), 0u);
  EXPECT_NE(ParLogin("LOT12"), 0u);
  EXPECT_EQ(ParLogin("LOT13"), 0u);
  EXPECT_EQ(ParLogin("LOT40"), 0u);
}
