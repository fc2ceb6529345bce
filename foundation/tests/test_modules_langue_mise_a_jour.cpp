// The update of a language module against a real HTTP server started here (python3 on loopback):
// a good update replaces the module; every failing download leaves the old module in place.

#include "changement_de_langue.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Serves /case/name. A name ending in .md5 gets the digest of the good file, or a fixed wrong
// digest for mauvaismd5. tronque sends 10 bytes under a full Content-Length and then closes. grand
// announces 17 MiB and sends 17*16 blocks of 64 KiB. lent waits 5 s, longer than the 2000 ms delay
// set in SetUp. redirection sends a 302 to /autre/, which serves different content. Any other case
// gets a 404. Port 0 makes the system choose a port, and the first printed line carries it.
const char* ScriptServeur = R"PY(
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
        cas, _, nom = p.strip('/').partition('/')
        if nom.endswith('.md5'):
            return self.envoyer(b'0123456789abcdef0123456789abcdef' if cas == 'mauvaismd5' else md5)
        if cas in ('bon', 'mauvaismd5'): return self.envoyer(bon)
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
    ASSERT_TRUE(Ecrire(FDossier.filePath("serveur.py"), ScriptServeur));
    FServeur.start("python3", {FDossier.filePath("serveur.py"), FDossier.filePath("bon.lng")});
    ASSERT_TRUE(FServeur.waitForStarted());
    // Waits up to 10 s for the line that carries the port. toInt gives 0 on text it cannot read,
    // and the ASSERT_GT below catches that.
    ASSERT_TRUE(FServeur.waitForReadyRead(10000));
    FPort = FServeur.readLine().trimmed().toInt();
    ASSERT_GT(FPort, 0);
    FAncien = QByteArray("<chaines><chaine cle=\"A\">ancien</chaine></chaines>");
    // This delay is static and shared, so it stays short only while these tests run, and TearDown
    // sets it back to 30000.
    TChangementDeLangue::DefinirDelaiMiseAJour(2000);
  }
  void TearDown() override {
    TChangementDeLangue::DefinirDelaiMiseAJour(30000);
    // serve_forever never returns, so the process is killed and then reaped before the temporary
    // folder goes away.
    FServeur.kill();
    FServeur.waitForFinished();
  }
  // Succeeds only if every byte was written.
  static bool Ecrire(const QString& AChemin, const QByteArray& AOctets) {
    QFile f(AChemin);
    return f.open(QIODevice::WriteOnly) && f.write(AOctets) == AOctets.size();
  }
  static QByteArray Lire(const QString& AChemin) {
    QFile f(AChemin);
    // A file that cannot be read gives an empty array, which matches neither FBon nor FAncien.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Puts the old module in place and updates it from the server's case folder.
  bool MettreAJour(const char* ACas) {
    // The old contents are written again on each call, so every failing case starts from FAncien
    // and not from what a previous case left.
    const QString module = FDossier.filePath("module.lng");
    EXPECT_TRUE(Ecrire(module, FAncien));
    TModuleDeRessources m(module, nullptr);
    return m.MettreAJour(QStringLiteral("http://127.0.0.1:%1/%2/").arg(FPort).arg(QLatin1String(ACas)));
  }
  QTemporaryDir FDossier;
  QProcess FServeur;
  int FPort = 0;
  QByteArray FBon;
  QByteArray FAncien;
};

TEST_F(MiseAJourModule, BonneMiseAJourPuisModuleAJour) {
  ASSERT_TRUE(MettreAJour("bon"));
  EXPECT_EQ(Lire(FDossier.filePath("module.lng")), FBon);
  // Up to date now: the same update answers true and leaves the file as it is.
  TModuleDeRessources m(FDossier.filePath("module.lng"), nullptr);
  // The module already matches the server, so the update still succeeds and the bytes stay
  // identical.
  EXPECT_TRUE(m.MettreAJour(QStringLiteral("http://127.0.0.1:%1/bon/").arg(FPort)));
  EXPECT_EQ(Lire(FDossier.filePath("module.lng")), FBon);
  // A module that does not exist yet is fetched.
  TModuleDeRessources nouveau(FDossier.filePath("neuf.lng"), nullptr);
  EXPECT_TRUE(nouveau.MettreAJour(QStringLiteral("http://127.0.0.1:%1/bon/").arg(FPort)));
  EXPECT_EQ(Lire(FDossier.filePath("neuf.lng")), FBon);
}

TEST_F(MiseAJourModule, UnEchecLaisseLAncienModule) {
  // absent matches none of the server's cases and so gets the 404.
  const char* cas[] = {"mauvaismd5", "tronque", "grand", "lent", "redirection", "html", "absent"};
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
