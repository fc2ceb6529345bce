// The cost of sending mail: 200 HTML mails on one SMTP session to a real server (aiosmtpd on
// loopback, plain connection), beside its floor measured in the same run: Python's smtplib sending
// the same 200 mail texts on one session to the same server (its own clock, interpreter start-up
// left out). The counter "ratio" is the client's time over smtplib's; the server's own work (it
// writes each mail to disk) is in both.

#include "client_smtp.h"
#include "courrier_html.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int NombreCourriersBanc = 200;

class TServeurBanc {
 public:
  TServeurBanc() {
    FProcessus.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(ORB_SOURCE_DIR "/messaging/tests/outils/serveur_smtp_essai.py"),
                      QStringLiteral("--mode"), QStringLiteral("plain"), QStringLiteral("--dir"), FDossier.path()});
    QByteArray ligne;
    while (!ligne.endsWith('\n') && FProcessus.waitForReadyRead(30000)) ligne += FProcessus.readLine();
    if (ligne.startsWith("READY ")) Port = quint16(ligne.mid(6).trimmed().toUInt());
  }
  ~TServeurBanc() {
    FProcessus.closeWriteChannel();
    if (!FProcessus.waitForFinished(10000)) FProcessus.kill();
    FProcessus.waitForFinished();
  }
  quint16 Port = 0;

 private:
  QTemporaryDir FDossier;
  QProcess FProcessus;
};

QString TexteBanc() {
  TCourrierHtml c(QStringLiteral("NouvelleSectionBanc"));
  c.AjouterDestinataire(QStringLiteral("Destinataire <dest@exemple.fr>"), TCourrierHtml::Direct);
  c.SetTitre(QStringLiteral("Planning de la semaine"));
  c.SetDateRfc822(TCourrierHtml::GetDateRfc822());
  c.SetIdentifiant(QStringLiteral("banc@hote"));
  QString page = TCourrierHtml::DebutHTML(QStringLiteral("Planning"));
  for (int i = 0; i < 20; ++i) page += QStringLiteral("<p>Séance %1 : salle B%1, de 9 h à 12 h.</p>\r\n").arg(i);
  c.SetContenuHtml(page + TCourrierHtml::FinHTML());
  TypeParametresSmtp p;
  p.NomExpediteur = QStringLiteral("Planning");
  p.AdresseExpediteur = QStringLiteral("planning@exemple.fr");
  return c.EntetesEtContenu(p);
}

// smtplib's time for the same sending, in seconds.
double TempsSmtplib(quint16 APort, const QString& AFichierTexte) {
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"),
          {QStringLiteral("-c"), QStringLiteral(R"(
import smtplib, sys, time
texte = open(sys.argv[2], 'rb').read()
debut = time.perf_counter()
s = smtplib.SMTP('127.0.0.1', int(sys.argv[1]))
s.ehlo('banc')
for i in range(int(sys.argv[3])):
    s.sendmail('planning@exemple.fr', ['dest@exemple.fr'], texte)
s.quit()
print(time.perf_counter() - debut)
)"),
           QString::number(APort), AFichierTexte, QString::number(NombreCourriersBanc)});
  p.waitForFinished(300000);
  return p.readAllStandardOutput().trimmed().toDouble();
}

void BM_EnvoiDeCourriers(benchmark::State& AEtat) {
  TServeurBanc serveur;
  if (serveur.Port == 0) {
    AEtat.SkipWithError("aiosmtpd did not start");
    return;
  }
  const QString texte = TexteBanc();
  QTemporaryFile fichier;
  fichier.open();
  fichier.write(texte.toLatin1());
  fichier.flush();
  TypeParametresSmtp p;
  p.Confirmes = true;
  p.NomServeur = QStringLiteral("127.0.0.1");
  p.PortIpServeur = serveur.Port;
  p.NomExpediteur = QStringLiteral("Planning");
  p.AdresseExpediteur = QStringLiteral("planning@exemple.fr");
  double client = 0, plancher = 0;
  for (auto _ : AEtat) {
    const auto debut = std::chrono::steady_clock::now();
    TClientSmtp smtp(p, nullptr, nullptr);
    smtp.DebutSessionSmtp();
    for (int i = 0; i < NombreCourriersBanc; ++i) smtp.Envoyer(texte, {QStringLiteral("dest@exemple.fr")});
    smtp.FinSessionSmtp();
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
    AEtat.SetIterationTime(t);
    client += t;
    plancher += TempsSmtplib(serveur.Port, fichier.fileName());
  }
  AEtat.counters["ratio"] = plancher > 0 ? client / plancher : 0;
  AEtat.counters["courriers"] = NombreCourriersBanc;
}
BENCHMARK(BM_EnvoiDeCourriers)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
