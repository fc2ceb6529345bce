// The update of a language module against a real HTTP server started here (python3 on loopback):
// a good update replaces the module; an up-to-date module is not fetched again (the server lists
// every request it answers); every failing download leaves the old module in place.

#include "attente_essai.h"
#include "changement_de_langue.h"
#include "dictionnaire_extensions.h"
#include "journaux_essai.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const char* ScriptServeurModulesLangueMiseAJour = R"PY(
import hashlib, http.server, socketserver, sys, time
bon = open(sys.argv[1], 'rb').read()
md5 = hashlib.md5(bon).hexdigest().encode()
autre = b'<chaine cle="A">autre</chaine>'
class H(http.server.BaseHTTPRequestHandler):
    def log_message(self, *a): pass
    def envoyer(self, corps, longueur=None, statut=200):
        self.send_response(statut)
        self.send_header('Content-Length', str(len(corps) if longueur is None else longueur))
        self.end_headers()
        self.wfile.write(corps)
    def do_GET(self):
        p = self.path
        # Each request is listed before it is answered: once the client has its answer, the
        # line is already in the test's pipe.
        print('GET %s %s' % (p, 'auth' if self.headers.get('Authorization') else '-'), flush=True)
        cas, _, nom = p.strip('/').partition('/')
        if nom.endswith('.md5'):
            if cas == 'sansmd5': return self.envoyer(b'introuvable', statut=404)
            if cas == 'finligne': return self.envoyer(md5 + b'\r\n')
            if cas == 'majuscules': return self.envoyer(md5.upper())
            return self.envoyer(b'0123456789abcdef0123456789abcdef' if cas == 'mauvaismd5' else md5)
        if cas in ('bon', 'mauvaismd5', 'sansmd5', 'finligne', 'majuscules'): return self.envoyer(bon)
        if cas == 'tronque':
            self.envoyer(bon[:10], longueur=len(bon)); self.wfile.flush()
            self.close_connection = True; return
        if cas == 'grand':
            self.send_response(200); self.send_header('Content-Length', str(17 * 1024 * 1024)); self.end_headers()
            bloc = b'x' * 65536
            try:
                for _ in range(17 * 16): self.wfile.write(bloc)
            except Exception: pass
            return
        if cas == 'lent':
            time.sleep(5); return self.envoyer(bon)
        if cas == 'redirection':
            self.send_response(302)
            self.send_header('Location', 'http://127.0.0.1:%d/autre/%s' % (self.server.server_address[1], nom))
            self.send_header('Content-Length', '0'); self.end_headers(); return
        if cas == 'autre': return self.envoyer(autre)
        if cas == 'html': return self.envoyer(b'<html>erreur</html>')
        self.envoyer(b'introuvable', statut=404)
class S(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
s = S(('127.0.0.1', 0), H)
print(s.server_address[1], flush=True)
s.serve_forever()
)PY";

class MiseAJourModule : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDossier.isValid());
    FBon = QByteArray("<chaines><chaine cle=\"A\">nouveau</chaine></chaines>");
    ASSERT_TRUE(Ecrire(FDossier.filePath("bon.lng"), FBon));
    ASSERT_TRUE(Ecrire(FDossier.filePath("serveur.py"), ScriptServeurModulesLangueMiseAJour));
    FServeur.start("python3", {FDossier.filePath("serveur.py"), FDossier.filePath("bon.lng")});
    ASSERT_TRUE(FServeur.waitForStarted());
    // The port it listens on, once the interpreter has started (slow on a busy machine).
    FPort = LireLigneProcessus(FServeur).trimmed().toInt();
    ASSERT_GT(FPort, 0);
    FAncien = QByteArray("<chaines><chaine cle=\"A\">ancien</chaine></chaines>");
    TChangementDeLangue::DefinirDelaiMiseAJour(2000);
    FJournaux = TRef<TJournauxRelevant>(Creer<TJournauxRelevant>());
    TSingletonDictionnaireExtensions::AjouterExtension(IJournauxEvenements::IID,
                                                       TRef<IInterface>(static_cast<IJournauxEvenements*>(FJournaux.get())));
  }
  void TearDown() override {
    TSingletonDictionnaireExtensions::SupprimerExtension(IJournauxEvenements::IID);
    TChangementDeLangue::DefinirDelaiMiseAJour(30000);
    FServeur.kill();
    FServeur.waitForFinished();
  }
  static bool Ecrire(const QString& AChemin, const QByteArray& AOctets) {
    QFile f(AChemin);
    return f.open(QIODevice::WriteOnly) && f.write(AOctets) == AOctets.size();
  }
  static QByteArray Lire(const QString& AChemin) {
    QFile f(AChemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Puts the old module in place and updates it from the server's case folder.
  bool MettreAJour(const char* ACas) {
    const QString module = FDossier.filePath("module.lng");
    EXPECT_TRUE(Ecrire(module, FAncien));
    TModuleDeRessources m(module, nullptr);
    return m.MettreAJour(QStringLiteral("http://127.0.0.1:%1/%2/").arg(FPort).arg(QLatin1String(ACas)));
  }
  // The requests the server answered since the last call ("GET <path> auth|-").
  QStringList Requetes() {
    while (FServeur.waitForReadyRead(200)) {
    }
    QStringList l;
    while (FServeur.canReadLine()) {
      const QString ligne = QString::fromUtf8(FServeur.readLine().trimmed());
      if (!ligne.isEmpty()) l << ligne;
    }
    return l;
  }
  bool MettreAJourVers(const QString& AModule, const char* ACas, const QString& AIdentifiants = QString()) {
    TModuleDeRessources m(AModule, nullptr);
    return m.MettreAJour(QStringLiteral("http://") + AIdentifiants +
                         QStringLiteral("127.0.0.1:%1/%2/").arg(FPort).arg(QLatin1String(ACas)));
  }

  // Keeps the journal's warnings.
  class TJournauxRelevant : public TJournauxEssaiVides {
   public:
    QStringList Lignes;
    void AjouterEvenement(const QString&, const QString&, const QString& AInfos, const QString&, uint32_t) override {
      Lignes << AInfos;
    }

   protected:
    ~TJournauxRelevant() override = default;
  };

  QTemporaryDir FDossier;
  TRef<TJournauxRelevant> FJournaux;
  QProcess FServeur;
  int FPort = 0;
  QByteArray FBon;
  QByteArray FAncien;
};

TEST_F(MiseAJourModule, BonneMiseAJourPuisModuleAJour) {
  ASSERT_TRUE(MettreAJour("bon"));
  EXPECT_EQ(Lire(FDossier.filePath("module.lng")), FBon);
  EXPECT_EQ(Requetes(), (QStringList{"GET /bon/module.lng.md5 -", "GET /bon/module.lng -"}));
  // Over http the journal says that nothing authenticated the module.
  ASSERT_EQ(FJournaux->Lignes.size(), 1);
  EXPECT_TRUE(FJournaux->Lignes[0].contains(QStringLiteral("authentifiée"))) << FJournaux->Lignes[0].toStdString();
  // Up to date now (the checksum's case does not matter): only the checksum is asked, the file
  // stays as it is and nothing more is journalled.
  for (const char* cas : {"bon", "majuscules"}) {
    EXPECT_TRUE(MettreAJourVers(FDossier.filePath("module.lng"), cas)) << cas;
    EXPECT_EQ(Requetes(), QStringList{QStringLiteral("GET /%1/module.lng.md5 -").arg(QLatin1String(cas))});
  }
  EXPECT_EQ(Lire(FDossier.filePath("module.lng")), FBon);
  EXPECT_EQ(FJournaux->Lignes.size(), 1);
  // A module that does not exist yet is fetched at once, even where no checksum is published.
  for (const char* cas : {"bon", "sansmd5"}) {
    const QString neuf = FDossier.filePath(QStringLiteral("neuf-%1.lng").arg(QLatin1String(cas)));
    EXPECT_TRUE(MettreAJourVers(neuf, cas)) << cas;
    EXPECT_EQ(Lire(neuf), FBon) << cas;
    EXPECT_EQ(Requetes(), QStringList{QStringLiteral("GET /%1/%2 -").arg(QLatin1String(cas), QFileInfo(neuf).fileName())});
  }
}

// A checksum followed by a line break is not the module's: the module is fetched each time. One
// with no checksum published is fetched too, and so is one whose checksum differs.
TEST_F(MiseAJourModule, SansSommeExacteLeModuleEstTelecharge) {
  for (const char* cas : {"finligne", "sansmd5", "mauvaismd5"}) {
    for (int fois = 0; fois < 2; ++fois) {
      EXPECT_TRUE(MettreAJour(cas)) << cas;
      EXPECT_EQ(Lire(FDossier.filePath("module.lng")), FBon) << cas;
      EXPECT_EQ(Requetes(), (QStringList{QStringLiteral("GET /%1/module.lng.md5 -").arg(QLatin1String(cas)),
                                         QStringLiteral("GET /%1/module.lng -").arg(QLatin1String(cas))}))
          << cas;
    }
  }
}

// The URL's credentials go only with the checksum, and never over plain http: a missing module is
// fetched without them; a present one cannot be checked, and stays.
TEST_F(MiseAJourModule, IdentifiantsSeulementAvecLaSommeEtEnHttps) {
  const QString neuf = FDossier.filePath("neuf.lng");
  EXPECT_TRUE(MettreAJourVers(neuf, "bon", QStringLiteral("moi:secret@")));
  EXPECT_EQ(Lire(neuf), FBon);
  EXPECT_EQ(Requetes(), QStringList{QStringLiteral("GET /bon/neuf.lng -")});
  ASSERT_TRUE(Ecrire(neuf, FAncien));
  EXPECT_FALSE(MettreAJourVers(neuf, "bon", QStringLiteral("moi:secret@")));
  EXPECT_EQ(Lire(neuf), FAncien);
  EXPECT_EQ(Requetes(), QStringList());
  for (const QString& ligne : FJournaux->Lignes) EXPECT_FALSE(ligne.contains(QLatin1String("secret")));
}

TEST_F(MiseAJourModule, UnEchecLaisseLAncienModule) {
  // (A redirection within the same server is followed, as any client does: what it leads to is
  // taken when it is a module.)
  const char* cas[] = {"tronque", "grand", "lent", "html", "absent"};
  for (const char* c : cas) {
    EXPECT_FALSE(MettreAJour(c)) << c;
    EXPECT_EQ(Lire(FDossier.filePath("module.lng")), FAncien) << c;
  }
  // Nothing is left behind in the folder but the files of the test.
  QStringList fichiers = QDir(FDossier.path()).entryList(QDir::Files);
  fichiers.sort();
  EXPECT_EQ(fichiers, (QStringList{"bon.lng", "module.lng", "serveur.py"}));
}

}  // namespace
