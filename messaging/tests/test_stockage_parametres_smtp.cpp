// The mail settings in the registry stand-in: the current key, the earlier key and the mail
// programs' accounts, one row per case, and the stored file never holding the clear password.

#include "appels_fichier.h"
#include "brouilleur.h"
#include "exceptions.h"
#include "registre_windows.h"
#include "stockage_parametres_smtp.h"
#include "variable_environnement_essai.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

using plateforme::RacineRegistre;
using plateforme::TypeValeurBrute;
using plateforme::TypeValeurRegistre;

// Stores AValeur under the user root as a string of AValeur.size()*2 bytes of little-endian
// UTF-16, with no terminating zero: "25" gives 4 bytes. ASSERT_EQ needs the void return type, and
// a failure ends only this helper, not the calling test.
void Chaine(const QString& ACle, const QString& ANom, const QString& AValeur) {
  QByteArray o(AValeur.size() * 2, '\0');
  qToLittleEndian<char16_t>(AValeur.utf16(), AValeur.size(), o.data());
  ASSERT_EQ(plateforme::EcrireValeurRegistre(RacineRegistre::Utilisateur, ACle, ANom, {TypeValeurRegistre::Chaine, o}), 0);
}
// Stores a 4-byte little-endian integer: 587 is written as the bytes 4B 02 00 00.
void Entier(const QString& ACle, const QString& ANom, uint32_t AValeur) {
  QByteArray o(4, '\0');
  qToLittleEndian(AValeur, o.data());
  ASSERT_EQ(plateforme::EcrireValeurRegistre(RacineRegistre::Utilisateur, ACle, ANom, {TypeValeurRegistre::Entier, o}), 0);
}
// Stores the bytes as they are, for values the readers expect as binary.
void Binaire(const QString& ACle, const QString& ANom, const QByteArray& AOctets) {
  ASSERT_EQ(
      plateforme::EcrireValeurRegistre(RacineRegistre::Utilisateur, ACle, ANom, {TypeValeurRegistre::Binaire, AOctets}), 0);
}
// Encodes the text as little-endian UTF-16 and adds a two-byte zero terminator: "Profil" gives 14
// bytes. The mail programs' binary values are built with it, and the password search looks for it.
QByteArray TexteMessagerie(const QString& ATexte) {
  QByteArray o((ATexte.size() + 1) * 2, '\0');
  qToLittleEndian<char16_t>(ATexte.utf16(), ATexte.size(), o.data());
  return o;
}
// An 8-bit text scrambled as the earlier versions stored it.
QByteArray AncienChiffre(const QByteArray& ATexte) {
  // The output buffer is 7 bytes longer than the text (12 bytes for "vieux"), and its size is
  // passed to CrypterTampon with it.
  QByteArray b(ATexte.size() + 4 + 3, '\0');
  CrypterTampon(ATexte.constData(), int(ATexte.size()), reinterpret_cast<uint8_t*>(b.data()), true, int(b.size()));
  return b;
}

const QString Actuelle = QString::fromUtf16(CleParametresSmtp);
const QString Ancienne = QString::fromUtf16(CleParametresInternet);
// The account manager key: "Default Mail Account" names the subkey under "\Accounts" that holds
// the account read.
const QString Comptes = QStringLiteral("\\Software\\Microsoft\\Internet Account Manager");
const QString Messagerie =
    QStringLiteral("\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging Subsystem\\Profiles");

// Each test gets its own temporary folder, and ORB_REGISTRE_UTILISATEUR points the user registry
// file there. FDossier is declared before FRegistre, so it is destroyed after it: the variable is
// restored before the folder is deleted.
class StockageParametresSmtp : public ::testing::Test {
 protected:
  void SetUp() override {
    FRegistre = std::make_unique<TVariableEnvironnementEssai>("ORB_REGISTRE_UTILISATEUR", FDossier.path().toUtf8());
  }
  // Clears the completion callback, so the one the last test sets does not outlive that test,
  // whose local counter it captures by reference.
  void TearDown() override { DefinirCompletionParametresSmtp({}); }
  // Fills every field with a distinct value, including non-ASCII names and a password, so a round
  // trip that drops or mangles any one of them breaks the equality.
  static TypeParametresSmtp Complets() {
    TypeParametresSmtp p;
    p.Confirmes = true;
    p.NomServeur = QStringLiteral("smtp.exemple.fr");
    p.PortIpServeur = 587;
    p.NomExpediteur = QStringLiteral("Équipe planning");
    p.AdresseExpediteur = QStringLiteral("planning@exemple.fr");
    p.AdresseReponse = QStringLiteral("reponse@exemple.fr");
    p.ConserverUneCopie = true;
    p.AdresseDesCopies = QStringLiteral("copie@exemple.fr;archive@exemple.fr");
    p.TousEnCopieCachee = false;
    p.AvecAuthentification = true;
    p.Identifiant = QStringLiteral("planning");
    p.MotDePasse = QStringLiteral("Mot-de-passe très secret");
    p.TLSImplicite = true;
    p.IgnorerStartTls = false;
    p.TimeOut = 30000;
    return p;
  }
  QTemporaryDir FDossier;
  std::unique_ptr<TVariableEnvironnementEssai> FRegistre;
};

TEST_F(StockageParametresSmtp, WrittenSettingsReadBackWholeAndTheFileHoldsNoClearPassword) {
  const TypeParametresSmtp p = Complets();
  EcrireParametresSmtp(p);
  EXPECT_EQ(LireParametresSmtp(), p);
  // Reads the stored file directly, not through the registry functions, to check what actually
  // lies on disk.
  QFile f(plateforme::FichierRacineRegistre(RacineRegistre::Utilisateur));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Neither the group nor others may read or write the file.
  EXPECT_EQ(f.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);
  const QByteArray contenu = f.readAll();
  EXPECT_TRUE(contenu.contains("MotDePasseCrypte"));
  // Searches the clear password as UTF-8, as Latin-1, the bare word "secret", and the hex of its
  // UTF-16 form. For "secret", chopped(4) drops the terminator's four hex zeros so the text
  // matches wherever it sits.
  for (const QByteArray& clair : {p.MotDePasse.toUtf8(), p.MotDePasse.toLatin1(), QByteArray("secret"),
                                  TexteMessagerie(p.MotDePasse).toHex(), TexteMessagerie(QStringLiteral("secret")).toHex().chopped(4)})
    EXPECT_FALSE(contenu.contains(clair)) << clair.toStdString();
  // A password of any length reads back, the empty one included.
  for (const QString& mot : {QString(), QStringLiteral("a"), QString(300, u'x')}) {
    // The lengths 0, 1 and 300 each go through a full write and read.
    TypeParametresSmtp q = p;
    q.MotDePasse = mot;
    EcrireParametresSmtp(q);
    EXPECT_EQ(LireParametresSmtp().MotDePasse, mot);
  }
}

// A dying disk under the registry file: the n-th replacement of a file fails, the others pass.
// Settings reported not written are not there at all on the next reading (never a new server with
// the former password); settings reported written are there whole.
struct TRenommageEnPanne {
  // Rang is the 1-based rename call that fails, and Compte counts the calls since the last reset;
  // with Rang 3, only the third rename returns an error.
  static inline int Rang = 0;
  static inline int Compte = 0;
  static int Renommer(const char* s, const char* d) {
    // The comma expression sets errno to EIO, then returns -1 as a failed rename does.
    if (++Compte == Rang) return errno = EIO, -1;
    return ::rename(s, d);
  }
};

TEST_F(StockageParametresSmtp, SettingsReportedNotWrittenAreNotHalfWritten) {
  const TypeParametresSmtp avant = Complets();
  TypeParametresSmtp nouveaux = Complets();
  nouveaux.NomServeur = QStringLiteral("smtp.nouveau.fr");
  nouveaux.PortIpServeur = 465;
  nouveaux.Identifiant = QStringLiteral("autre");
  nouveaux.MotDePasse = QStringLiteral("Nouveau mot de passe");
  nouveaux.TimeOut = 5000;
  const TAppelsSystemeFichier appels{&::pwrite, &::fsync, &TRenommageEnPanne::Renommer};
  // Each rank fails a later rename. Once the rank exceeds the renames that one write makes,
  // nothing fails, the write succeeds, and the new settings are expected.
  for (int rang = 1; rang <= 16; ++rang) {
    SCOPED_TRACE(rang);
    // Restores the former settings with the real calls before each round, so every round starts
    // from the same stored state.
    EcrireParametresSmtp(avant);
    TRenommageEnPanne::Rang = rang;
    // Resets the count so it starts with the write of the new settings, not with the previous
    // round's writes.
    TRenommageEnPanne::Compte = 0;
    DefinirAppelsSystemeFichier(&appels);
    bool refuses = false;
    try {
      EcrireParametresSmtp(nouveaux);
    } catch (const Exception&) {
      refuses = true;
    }
    // Puts back the real calls before the check and before the next round's restoring write.
    DefinirAppelsSystemeFichier(nullptr);
    // Whether the write threw decides the expectation: either the whole former settings or the
    // whole new ones, never a mix.
    EXPECT_EQ(LireParametresSmtp(), refuses ? avant : nouveaux);
  }
}

TEST_F(StockageParametresSmtp, SourcesAreTriedInTurn) {
  struct Cas {
    const char* Nom;
    std::function<void()> Preparer;
    std::function<void(TypeParametresSmtp&)> Attendu;
  };
  // Each case prepares values in a fresh file and lists only the fields that differ from a
  // default-constructed TypeParametresSmtp.
  const std::vector<Cas> cas = {
      {"nothing anywhere: the defaults", [] {}, [](TypeParametresSmtp&) {}},
      {"current key without password: the earlier key",
       [] {
         // The current key holds a server but no authentication and no password, and the
         // expectation shows it is passed over for the earlier key.
         Chaine(Actuelle, "NomServeur", "actuel");
         Entier(Actuelle, "PortIpServeur", 25);
         Entier(Actuelle, "AvecAuthentification", 0);
         Chaine(Ancienne, "SMTP", "ancien.exemple.fr");
         // The earlier key stores its port as a string, and 2525 is read from it.
         Chaine(Ancienne, "PortSMTP", "2525");
         Chaine(Ancienne, "Name", "Ancien");
         Chaine(Ancienne, "Email", "ancien@exemple.fr");
         Entier(Ancienne, "UtiliserAuthentificationSMTP", 1);
         Chaine(Ancienne, "StockageParametresInternet", "login");
         // The earlier password is stored as uppercase hex text of the scrambled bytes.
         Chaine(Ancienne, "MotDePasseSMTP", QString::fromLatin1(AncienChiffre("vieux").toHex().toUpper()));
       },
       [](TypeParametresSmtp& p) {
         p.Confirmes = true;
         p.NomServeur = "ancien.exemple.fr";
         p.PortIpServeur = 2525;
         p.NomExpediteur = "Ancien";
         p.AdresseExpediteur = "ancien@exemple.fr";
         p.AvecAuthentification = true;
         p.Identifiant = "login";
         p.MotDePasse = "vieux";
       }},
      {"earlier key with an odd number of digits: passed over",
       [] {
         Chaine(Ancienne, "SMTP", "ancien");
         Chaine(Ancienne, "PortSMTP", "25");
         Entier(Ancienne, "UtiliserAuthentificationSMTP", 0);
         // Three hex digits cannot form whole bytes, so the whole earlier key is ignored and the
         // defaults come back.
         Chaine(Ancienne, "MotDePasseSMTP", "ABC");
       },
       [](TypeParametresSmtp&) {}},
      {"current key with an ill-typed port: passed over",
       [] {
         // A port stored as a string makes the whole current key count as absent, even though its
         // password value is well formed.
         Chaine(Actuelle, "PortIpServeur", "25");
         Entier(Actuelle, "AvecAuthentification", 0);
         Binaire(Actuelle, "MotDePasse", AncienChiffre("x"));
       },
       [](TypeParametresSmtp&) {}},
      {"current key with the earlier password form only",
       [] {
         Chaine(Actuelle, "NomServeur", "s");
         Entier(Actuelle, "PortIpServeur", 465);
         Entier(Actuelle, "AvecAuthentification", 1);
         Binaire(Actuelle, "MotDePasse", AncienChiffre("ancien mot"));
         // The newer password value is not binary, so it is ignored, and the binary value under
         // MotDePasse supplies the password.
         Chaine(Actuelle, "MotDePasseCrypte", "pas binaire");
         Entier(Actuelle, "TLSImplicite", 1);
         // An ill-typed copy flag drops only that field; by contrast, an ill-typed port drops the
         // whole key.
         Chaine(Actuelle, "ConserverUneCopie", "mal typé, ignoré");
       },
       [](TypeParametresSmtp& p) {
         p.Confirmes = true;
         p.NomServeur = "s";
         p.PortIpServeur = 465;
         p.AvecAuthentification = true;
         p.MotDePasse = "ancien mot";
         p.TLSImplicite = true;
       }},
      {"account manager, Sicily 2: the POP3 login",
       [] {
         Chaine(Comptes, "Default Mail Account", "00000001");
         const QString c = Comptes + "\\Accounts\\00000001";
         Chaine(c, "SMTP Server", "smtp.compte.fr");
         Entier(c, "SMTP Port", 587);
         Chaine(c, "SMTP Display Name", "Compte");
         Chaine(c, "SMTP Email Address", "compte@exemple.fr");
         Chaine(c, "SMTP Reply To Email Address", "rep@exemple.fr");
         // With Sicily 2, the login comes from the POP3 user name, not the SMTP one. Settings from
         // the account manager leave Confirmes unset.
         Entier(c, "SMTP Use Sicily", 2);
         Chaine(c, "POP3 User Name", "pop");
         Chaine(c, "SMTP User Name", "smtp");
       },
       [](TypeParametresSmtp& p) {
         p.NomServeur = "smtp.compte.fr";
         p.PortIpServeur = 587;
         p.NomExpediteur = "Compte";
         p.AdresseExpediteur = "compte@exemple.fr";
         p.AdresseReponse = "rep@exemple.fr";
         p.AvecAuthentification = true;
         p.Identifiant = "pop";
       }},
      {"account manager, Sicily 3: the SMTP login",
       [] {
         Chaine(Comptes, "Default Mail Account", "a");
         const QString c = Comptes + "\\Accounts\\a";
         // With Sicily 3, the SMTP user name is the login.
         Entier(c, "SMTP Use Sicily", 3);
         Chaine(c, "POP3 User Name", "pop");
         Chaine(c, "SMTP User Name", "smtp");
       },
       [](TypeParametresSmtp& p) {
         p.AvecAuthentification = true;
         p.Identifiant = "smtp";
       }},
      {"account manager, Sicily 0: no authentication",
       [] {
         Chaine(Comptes, "Default Mail Account", "a");
         // Sicily 0 turns authentication off, so the user name present is ignored, and the
         // defaults come back.
         Entier(Comptes + "\\Accounts\\a", "SMTP Use Sicily", 0);
         Chaine(Comptes + "\\Accounts\\a", "POP3 User Name", "pop");
       },
       [](TypeParametresSmtp&) {}},
      {"messaging profiles: the account found below",
       [] {
         // This value sits on the profile itself. The expectation shows the server comes from the
         // account subkey below it instead.
         Chaine(Messagerie + "\\Profil", "001e6602", "serveur.profil");
         const QString c = Messagerie + "\\Profil\\9375CFF0413111d3B88A00104B2A6676\\00000002";
         // Profile values are binary UTF-16 with a terminator, unlike the string values of the
         // other sources.
         Binaire(c, "SMTP Server", TexteMessagerie("smtp.profil.fr"));
         Binaire(c, "Display Name", TexteMessagerie("Profil"));
         Binaire(c, "Email", TexteMessagerie("profil@exemple.fr"));
         Entier(c, "SMTP Use Auth", 1);
         Entier(c, "SMTP Auth Method", 1);
         Binaire(c, "SMTP User", TexteMessagerie("utilisateur"));
       },
       [](TypeParametresSmtp& p) {
         p.NomServeur = "smtp.profil.fr";
         p.NomExpediteur = "Profil";
         p.AdresseExpediteur = "profil@exemple.fr";
         p.AvecAuthentification = true;
         p.Identifiant = "utilisateur";
       }},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Nom);
    // Removing the registry file keeps one case's values from reaching the next case.
    QFile::remove(plateforme::FichierRacineRegistre(RacineRegistre::Utilisateur));
    c.Preparer();
    TypeParametresSmtp attendu;
    c.Attendu(attendu);
    EXPECT_EQ(LireParametresSmtp(), attendu);
  }
}

TEST_F(StockageParametresSmtp, AWindowsMailAccountFileGivesItsHexadecimalPort) {
  QDir(FDossier.path()).mkpath("mail/Local Folders");
  QFile f(FDossier.filePath("mail/Local Folders/compte.oeaccount"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The DWORD text is read as hexadecimal: 00000019 gives port 25. Sicily 3 takes the SMTP user
  // name.
  f.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<MessageAccount>"
          "<SMTP_Server type=\"SZ\">smtp.mail.fr</SMTP_Server><SMTP_Port type=\"DWORD\">00000019</SMTP_Port>"
          "<SMTP_Display_Name type=\"SZ\">Mail</SMTP_Display_Name>"
          "<SMTP_Email_Address type=\"SZ\">mail@exemple.fr</SMTP_Email_Address>"
          "<SMTP_Reply_To_Email_Address type=\"SZ\">r@exemple.fr</SMTP_Reply_To_Email_Address>"
          "<SMTP_Use_Sicily type=\"DWORD\">00000003</SMTP_Use_Sicily>"
          "<SMTP_User_Name type=\"SZ\">moi</SMTP_User_Name></MessageAccount>");
  f.close();
  TVariableEnvironnementEssai racine("ORB_ESSAI_RACINE_MAIL", FDossier.filePath("mail").toUtf8());
  // The store root is given through an environment variable that the reader expands to the
  // temporary mail folder.
  Chaine("\\Software\\Microsoft\\Windows Mail", "Store Root", "%ORB_ESSAI_RACINE_MAIL%");
  TypeParametresSmtp attendu;
  attendu.NomServeur = "smtp.mail.fr";
  attendu.PortIpServeur = 25;
  attendu.NomExpediteur = "Mail";
  attendu.AdresseExpediteur = "mail@exemple.fr";
  attendu.AdresseReponse = "r@exemple.fr";
  attendu.AvecAuthentification = true;
  attendu.Identifiant = "moi";
  const TypeParametresSmtp lu = LireParametresSmtp();
  EXPECT_EQ(lu, attendu);
  // Settings found in a mail program's files still count as incomplete.
  EXPECT_TRUE(lu.SontIncomplets());
}

TEST_F(StockageParametresSmtp, ProxySettingsFromTheCurrentOrTheEarlierKey) {
  EXPECT_EQ(LireParametresProxy(), TypeParametresProxy());
  Entier(Ancienne, "UtiliserProxy", 1);
  Chaine(Ancienne, "ServeurProxy", "ancien.proxy");
  Chaine(Ancienne, "PortProxy", "3128");
  // From the earlier key, the port stored as the string "3128" is read.
  EXPECT_EQ(LireParametresProxy(), (TypeParametresProxy{true, "ancien.proxy", 3128}));
  Entier(Actuelle, "UtiliserProxy", 0);
  Chaine(Actuelle, "NomProxy", "proxy");
  Entier(Actuelle, "PortIpProxy", 8888);
  // Once the current key has values, they win over the earlier key's, even with the proxy turned
  // off.
  EXPECT_EQ(LireParametresProxy(), (TypeParametresProxy{false, "proxy", 8888}));
  Chaine(Actuelle, "PortIpProxy", "mal typé");
  // An ill-typed port in the current key gives the defaults, not the earlier key's values, which
  // are still stored.
  EXPECT_EQ(LireParametresProxy(), TypeParametresProxy());
}

TEST_F(StockageParametresSmtp, IncompleteSettingsAreCompletedAndWrittenOrTheSendingStopsSilently) {
  // Nothing stored: nobody to complete them, or a cancelled window, stops silently.
  for (const bool avecCompletion : {false, true}) {
    // Returning false stands for a cancelled completion window.
    const TypeCompletionParametresSmtp annule = [](TypeParametresSmtp&) { return false; };
    try {
      // An empty callback stands for nobody able to complete the settings.
      ObtenirParametresSmtp(avecCompletion ? annule : TypeCompletionParametresSmtp());
      // Reached only if no EAbort was thrown.
      ADD_FAILURE();
    } catch (const EAbort& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Les paramètres d'envoi des e-mails sont incomplets."));
    }
  }
  int appels = 0;
  DefinirCompletionParametresSmtp([&appels](TypeParametresSmtp& p) {
    ++appels;
    // Returns true only if handed port 25, so the call succeeds only if the incomplete settings it
    // receives carry that port.
    const bool port = p.PortIpServeur == 25;
    p = Complets();
    return port;
  });
  // The first call completes the settings and stores them. The second reads the stored complete
  // settings without calling the completion again, hence one call in all.
  EXPECT_EQ(ObtenirParametresSmtp(), Complets());
  EXPECT_EQ(LireParametresSmtp(), Complets());
  EXPECT_EQ(ObtenirParametresSmtp(), Complets());
  EXPECT_EQ(appels, 1);
}

}  // namespace
