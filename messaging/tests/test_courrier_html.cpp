// MIME entities and HTML mails: byte-exact texts, and the same texts read back by Python's email
// package as an independent reader.

#include "courrier_html.h"
#include "entite_html.h"
#include "exceptions.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QTemporaryFile>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// A fixed moment with a +3600 s offset makes the Date header and the copy banner byte-exact.
const QDateTime MomentEssai(QDate(2026, 1, 6), QTime(9, 5, 3), QTimeZone(3600));

class CourrierHtml : public ::testing::Test {
 protected:
  void SetUp() override {
    // The mail clock returns the fixed moment, and the French locale shapes the day name in the
    // copy banner. TearDown restores the real clock and the system locale for other tests.
    DefinirHorlogeCourrier([] { return MomentEssai; });
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
  }
  void TearDown() override {
    DefinirHorlogeCourrier({});
    QLocale::setDefault(QLocale::system());
  }
  static TypeParametresSmtp Parametres() {
    TypeParametresSmtp p;
    p.NomExpediteur = QStringLiteral("Essai");
    p.AdresseExpediteur = QStringLiteral("e@exemple.fr");
    p.AdresseReponse = QStringLiteral("r@exemple.fr");
    return p;
  }
};

// The mail as Python's email package reads it.
QJsonObject LuParPython(const QString& ATexte) {
  // The text is written as Latin-1, which keeps it byte for byte only while every character is
  // below 256. python3 then reports the subject, To addresses, content type, boundary, each part's
  // type, filename and base64 payload, and the defect count over every part.
  QTemporaryFile f;
  EXPECT_TRUE(f.open());
  f.write(ATexte.toLatin1());
  f.flush();
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"),
          {QStringLiteral("-c"), QStringLiteral(R"(
import base64, email, email.policy, json, sys
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
parts = []
for part in (m.iter_parts() if m.is_multipart() else [m]):
    parts.append({'type': part.get_content_type(), 'filename': part.get_filename() or '',
                  'payload': base64.b64encode(part.get_payload(decode=True)).decode()})
print(json.dumps({'subject': str(m['Subject']), 'from': str(m['From']), 'to': [str(a) for a in m['TO'].addresses],
                  'type': m.get_content_type(), 'boundary': m.get_boundary() or '', 'parts': parts,
                  'defects': len(m.defects) + sum(len(p.defects) for p in m.walk())}))
)"),
           f.fileName()});
  // The script gets up to 30 s. If its output is not JSON, an empty object comes back and the
  // checks that follow fail.
  EXPECT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

TEST_F(CourrierHtml, AMailWithoutAttachmentIsTheHtmlSectionAloneByteForByte) {
  // The argument is the boundary name; without an attachment the mail is a single HTML section, so
  // it never appears.
  TCourrierHtml c(QStringLiteral("NouvelleSection1"));
  c.AjouterDestinataire({QStringLiteral("\"Un\" <a@exemple.fr>"), QStringLiteral("b@exemple.fr"),
                         QStringLiteral("c@exemple.fr")},
                        TCourrierHtml::Direct);
  c.AjouterDestinataire(QStringLiteral("d@exemple.fr"), TCourrierHtml::EnCopie);
  c.AjouterDestinataire(QStringLiteral("Cache <z@exemple.fr>"), TCourrierHtml::EnCopieCachee);
  c.SetTitre(QStringLiteral("Réunion du jour"));
  c.SetDateRfc822(TCourrierHtml::GetDateRfc822());
  c.SetNomMailer(QStringLiteral("Orbalis 10"));
  c.SetIdentifiant(QStringLiteral("id1@hote"));
  // Leading blank lines and trailing spaces are expected to be trimmed, and "é" becomes &eacute;,
  // keeping the section us-ascii and 7bit.
  c.SetContenuHtml(QStringLiteral("\r\n\r\n<html><body>été</body></html>\r\n  "));
  // Headers fold with a tab: charset on its own line, each To address after the first on its own
  // line. The hidden copy has no header at all.
  const QString attendu = QStringLiteral(
      "MIME-Version: 1.0\r\n"
      "Content-Type: text/html;\r\n"
      "\tcharset=\"us-ascii\"\r\n"
      "Content-Transfer-Encoding: 7bit\r\n"
      "From: \"Essai\" <e@exemple.fr>\r\n"
      "Reply-To: r@exemple.fr\r\n"
      "TO: \"Un\" <a@exemple.fr>,\r\n"
      "\tb@exemple.fr,\r\n"
      "\tc@exemple.fr\r\n"
      "CC: d@exemple.fr\r\n"
      "Subject: =?utf-8?Q?R=C3=A9union?= du jour\r\n"
      "Date: Tue, 06 Jan 2026 09:05:03 +0100\r\n"
      "X-Mailer: Orbalis 10\r\n"
      "Message-ID: <id1@hote>\r\n"
      "\r\n"
      "<html><body>&eacute;t&eacute;</body></html>\r\n");
  EXPECT_EQ(c.EntetesEtContenu(Parametres()), attendu);
  // The envelope list holds bare addresses in the order direct, copy, then hidden copy, so the
  // hidden copy is still delivered.
  EXPECT_EQ(c.AdressesDestinataires(),
            QStringList({"a@exemple.fr", "b@exemple.fr", "c@exemple.fr", "d@exemple.fr", "z@exemple.fr"}));
  const QJsonObject lu = LuParPython(attendu);
  EXPECT_EQ(lu.value("subject").toString(), QStringLiteral("Réunion du jour"));
  EXPECT_EQ(lu.value("type").toString(), QStringLiteral("text/html"));
  EXPECT_EQ(lu.value("to").toArray().size(), 3);
  EXPECT_EQ(lu.value("defects").toInt(), 0);
}

TEST_F(CourrierHtml, AnAttachmentMakesAMixedEntityWithoutTheRelatedLevel) {
  TCourrierHtml c(QStringLiteral("NouvelleSection2"));
  c.AjouterDestinataire(QStringLiteral("a@exemple.fr"), TCourrierHtml::Direct);
  c.SetTitre(QStringLiteral("Planning « été » — équipe"));
  c.SetContenuHtml(TCourrierHtml::DebutHTML(QStringLiteral("T & <x>")) + QStringLiteral("Ça va ? 😀\r\n") +
                   TCourrierHtml::FinHTML());
  QByteArray octets;
  // The 1000 bytes run through many values of i*7 truncated to char, so the base64 round trip
  // covers arbitrary binary.
  for (int i = 0; i < 1000; ++i) octets.append(char(i * 7));
  QBuffer flux(&octets);
  flux.open(QIODevice::ReadOnly);
  // The space in the name is expected to become an underscore in name, description and filename
  // alike.
  c.AjouterPieceJointe(&flux, QStringLiteral("rapport final.PDF"));
  const QString texte = c.EntetesEtContenu(Parametres());
  EXPECT_TRUE(texte.startsWith(QStringLiteral("MIME-Version: 1.0\r\nContent-Type: multipart/mixed;\r\n"
                                              "\tboundary=\"NouvelleSection2\"\r\nFrom: ")));
  EXPECT_TRUE(texte.contains(QStringLiteral("\r\n\r\nThis is a multi-part message in MIME format.\r\n\r\n"
                                            "--NouvelleSection2\r\nContent-Type: text/html;\r\n")));
  // With no embedded parts, no multipart/related level is built.
  EXPECT_FALSE(texte.contains(QStringLiteral("related")));
  EXPECT_TRUE(texte.contains(QStringLiteral("Content-Type: application/octet-stream;\r\n\tname=\"rapport_final.PDF\"\r\n"
                                            "Content-Transfer-Encoding: base64\r\n"
                                            "Content-Description: rapport_final.PDF\r\n"
                                            "Content-Disposition: attachment;\r\n\tfilename=\"rapport_final.PDF\"\r\n")));
  EXPECT_TRUE(texte.endsWith(QStringLiteral("\r\n--NouvelleSection2--\r\n")));
  // The whole text, headers and base64 included, must be 7-bit.
  for (const QChar ch : texte) ASSERT_LT(ch.unicode(), 128);
  const QJsonObject lu = LuParPython(texte);
  EXPECT_EQ(lu.value("type").toString(), QStringLiteral("multipart/mixed"));
  EXPECT_EQ(lu.value("boundary").toString(), QStringLiteral("NouvelleSection2"));
  EXPECT_EQ(lu.value("subject").toString(), QStringLiteral("Planning « été » — équipe"));
  EXPECT_EQ(lu.value("defects").toInt(), 0);
  const QJsonArray parties = lu.value("parts").toArray();
  ASSERT_EQ(parties.size(), 2);
  EXPECT_EQ(parties[0].toObject().value("type").toString(), QStringLiteral("text/html"));
  const QByteArray html = QByteArray::fromBase64(parties[0].toObject().value("payload").toString().toLatin1());
  // The title escapes &, < and >. The emoji outside the BMP becomes the decimal entity &#128512;.
  EXPECT_TRUE(html.contains("<title>T &amp; &lt;x&gt;</title>"));
  EXPECT_TRUE(html.contains("&Ccedil;a va ? &#128512;"));
  EXPECT_EQ(parties[1].toObject().value("filename").toString(), QStringLiteral("rapport_final.PDF"));
  EXPECT_EQ(QByteArray::fromBase64(parties[1].toObject().value("payload").toString().toLatin1()), octets);
}

TEST_F(CourrierHtml, HeaderWordsAreEncodedAndBridgedOnlyWhenCheap) {
  const struct {
    const char16_t* Ligne;
    const char* Attendu;
  } cas[] = {
      {u"Subject: Réunion", "Subject: =?utf-8?Q?R=C3=A9union?="},
      {u"Subject: Réunion été", "Subject: =?utf-8?Q?R=C3=A9union=20=C3=A9t=C3=A9?="},
      {u"Subject: plain text, nothing (to do)", "Subject: plain text, nothing (to do)"},
      {u"Subject: été de la fête", "Subject: =?utf-8?Q?=C3=A9t=C3=A9=20de=20la=20f=C3=AAte?="},
      // What lies between costs 4 + 2 + 4 = 10: bridged; 6 + 0 + 6 = 12: not bridged.
      {u"Subject: été  a=b  fête", "Subject: =?utf-8?Q?=C3=A9t=C3=A9=20=20a=3Db=20=20f=C3=AAte?="},
      {u"Subject: été   a   fête", "Subject: =?utf-8?Q?=C3=A9t=C3=A9?=   a   =?utf-8?Q?f=C3=AAte?="},
      {u"From: \"Équipe\" <a@b.fr> \"x\"", "From: =?utf-8?Q?=22=C3=89quipe=22?= <a@b.fr> =?utf-8?Q?=22x=22?="},
      {u"Subject:\tà\tb", "Subject:\t=?utf-8?Q?=C3=A0?=\tb"},
  };
  // Non-ASCII runs become UTF-8 Q-encoded words, with spaces written as =20, '=' as =3D and quotes
  // as =22. Purely ASCII lines pass unchanged, and a tab separator is kept as is.
  for (const auto& c : cas) {
    const QString ligne = QString::fromUtf16(c.Ligne);
    SCOPED_TRACE(ligne.toStdString());
    EXPECT_EQ(TObjetMime::EncoderLigneEntete(ligne), QString::fromLatin1(c.Attendu));
  }
  // Folding cuts after each ';' of a parameter list and starts every following piece with a tab.
  // The other two cases fix how a spaced ';' is handled.
  EXPECT_EQ(TObjetMime::PlierEntete(QStringLiteral("Content-Type: a/b; x=1; y=2")),
            QStringList({"Content-Type: a/b;", "\tx=1;", "\ty=2"}));
  EXPECT_EQ(TObjetMime::PlierEntete(QStringLiteral("X: a ; b")), QStringList({"X: a ; b"}));
  EXPECT_EQ(TObjetMime::PlierEntete(QStringLiteral(" ; b")), QStringList({" ;", "\tb"}));
}

TEST_F(CourrierHtml, ALineBreakInAHeaderValueIsRefused) {
  // CR, LF and CRLF in the subject are refused when the mail is generated, not when SetTitre is
  // called.
  for (const QString& titre : {QStringLiteral("a\r\nBcc: x@y"), QStringLiteral("a\nb"), QStringLiteral("a\rb")}) {
    TCourrierHtml c(QStringLiteral("S"));
    c.AjouterDestinataire(QStringLiteral("a@exemple.fr"), TCourrierHtml::Direct);
    c.SetTitre(titre);
    EXPECT_THROW(c.EntetesEtContenu(Parametres()), Exception);
  }
  TCourrierHtml c(QStringLiteral("S"));
  // A line break hidden in an address is refused at generation too, while AjouterEntete refuses at
  // once.
  c.AjouterDestinataire(QStringLiteral("a@exemple.fr\r\nBcc: x@y"), TCourrierHtml::Direct);
  EXPECT_THROW(c.EntetesEtContenu(Parametres()), Exception);
  EXPECT_THROW(c.AjouterEntete(QStringLiteral("X-A: b\r\nX-C: d")), Exception);
}

TEST_F(CourrierHtml, ContainersStandAsideAndLeavesAreTrimmed) {
  TObjetMime racine(QStringLiteral("multipart/mixed; boundary=\"B\""), QString());
  racine.SetSeparateur(QStringLiteral("B"));
  // With a single section the container stands aside, and the leaf is written alone with its
  // contents trimmed of blank lines and surrounding whitespace.
  racine.SetReduireSiUneSeuleSection(true);
  TObjetMime* feuille = racine.AjouterSection(QStringLiteral("text/plain"), QStringLiteral("7bit"));
  feuille->SetContenu(QStringLiteral("\r\n \tcorps\r\n\r\n"));
  // The extra headers follow the leaf's own. The true argument adds the MIME-Version line, which
  // false leaves out at 491.
  EXPECT_EQ(racine.EnChaine({QStringLiteral("Subject: s")}, true),
            QStringLiteral("MIME-Version: 1.0\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: 7bit\r\n"
                           "Subject: s\r\n\r\ncorps\r\n"));
  // A second section brings the container back. An empty encoding writes no
  // Content-Transfer-Encoding line.
  racine.AjouterSection(QStringLiteral("text/plain"), QString())->SetContenu(QStringLiteral("deux"));
  EXPECT_EQ(racine.EnChaine({}, false), QStringLiteral("Content-Type: multipart/mixed;\r\n\tboundary=\"B\"\r\n"
                                                       "\r\n--B\r\nContent-Type: text/plain\r\n"
                                                       "Content-Transfer-Encoding: 7bit\r\n\r\ncorps\r\n"
                                                       "\r\n--B\r\nContent-Type: text/plain\r\n\r\ndeux\r\n"
                                                       "\r\n--B--\r\n"));
  QBuffer vide;
  vide.open(QIODevice::ReadOnly);
  // An empty stream gives an empty string.
  EXPECT_EQ(TObjetMime::EncoderEnBase64(&vide), QString());
  QByteArray cent(100, 'x');
  QBuffer flux(&cent);
  flux.open(QIODevice::ReadOnly);
  const QString b = TObjetMime::EncoderEnBase64(&flux);
  // 100 bytes make 34 groups of 4, 136 characters in all, so the first line stops at the
  // 76-character limit.
  EXPECT_EQ(b.section(QStringLiteral("\r\n"), 0, 0).size(), 76);
  EXPECT_EQ(QByteArray::fromBase64(b.toLatin1()), cent);
}

TEST_F(CourrierHtml, AddressesExtensionsEntitiesAndDates) {
  EXPECT_EQ(TCourrierHtml::FormerAdresseEMail(QString(), QStringLiteral("Nom <x>"), QStringLiteral("a@b.fr")),
            QStringList{QStringLiteral("\"Nom _x_\" <a@b.fr>")});
  EXPECT_EQ(TCourrierHtml::FormerAdresseEMail(QStringLiteral("Jean"), QStringLiteral("Dupont"),
                                              QStringLiteral("a@b.fr; c@d.fr;")),
            QStringList({"\"Jean Dupont\" <a@b.fr>", "\"Jean Dupont\" < c@d.fr>", "\"Jean Dupont\" <>"}));
  EXPECT_EQ(TCourrierHtml::FormerAdresseEMail(QString(), QString(), QStringLiteral("a@b.fr")),
            QStringList{QStringLiteral("<a@b.fr>")});
  const struct {
    const char* Nom;
    const char* Extension;
    const char* Type;
  } fichiers[] = {{"rapport final.PDF", "PDF", "application/octet-stream"},
                  {"archive.tar.gz", "tar.gz", "application/octet-stream"},
                  {"photo.jpeg", "jpeg", "image/jpeg"},
                  {"note.txt", "txt", "text/plain"},
                  {"sans", "", "application/octet-stream"},
                  {"x.exe", "exe", "application/x-msdownload"}};
  for (const auto& f : fichiers) {
    EXPECT_EQ(TCourrierHtml::ExtraireExtension(QString::fromLatin1(f.Nom)), QString::fromLatin1(f.Extension));
    EXPECT_EQ(TCourrierHtml::TypeMediaExtension(TCourrierHtml::ExtraireExtension(QString::fromLatin1(f.Nom))),
              QString::fromLatin1(f.Type));
  }
  TCourrierHtml c(QStringLiteral("S"));
  // SetContenuHtml writes named entities where known and decimal entities otherwise, and leaves
  // the existing &#60; as typed. ContenuHtml decodes back, but shows &#60; as &lt;.
  c.SetContenuHtml(QStringLiteral("é &#60; € Ω 😀"));
  EXPECT_EQ(c.SectionHtml()->Contenu(), QStringLiteral("&eacute; &#60; &euro; &Omega; &#128512;"));
  EXPECT_EQ(c.ContenuHtml(), QStringLiteral("é &lt; € Ω 😀"));
  // An unknown entity, a bare &, and &eacute without ';' stay as typed. &#1114111; decodes to
  // U+10FFFF, the highest code point.
  c.SectionHtml()->SetContenu(QStringLiteral("&inconnu; & &#1114111; &eacute"));
  EXPECT_EQ(c.ContenuHtml(), QString::fromUcs4(U"&inconnu; & \U0010FFFF &eacute"));
  EXPECT_EQ(TEntitesHtml().Nombre(), 4 + TEntitesHtml::NombreEntitesHtml);
  const struct {
    int Decalage;
    const char* Attendu;
  } dates[] = {{3600, "Tue, 06 Jan 2026 09:05:03 +0100"},
               {-5 * 3600, "Tue, 06 Jan 2026 09:05:03 -0500"},
               {0, "Tue, 06 Jan 2026 09:05:03 +0000"},
               {5 * 3600 + 1800, "Tue, 06 Jan 2026 09:05:03 +0530"}};
  // The offset is written as signed hours and minutes: -5 h gives -0500 and 5.5 h gives +0530.
  for (const auto& d : dates)
    EXPECT_EQ(TCourrierHtml::DateRfc822De(QDateTime(QDate(2026, 1, 6), QTime(9, 5, 3), QTimeZone(d.Decalage))),
              QString::fromLatin1(d.Attendu));
}

TEST_F(CourrierHtml, TheKeptCopyCarriesABannerAndGoesToTheCopyAddressesOnly) {
  TCourrierHtml c(QStringLiteral("S"));
  c.AjouterDestinataire({QStringLiteral("a@exemple.fr"), QStringLiteral("B <b@exemple.fr>")}, TCourrierHtml::Direct);
  c.AjouterDestinataire(QStringLiteral("z@exemple.fr"), TCourrierHtml::EnCopieCachee);
  c.SetIdentifiant(QStringLiteral("123.x@h"));
  c.SetContenuHtml(QStringLiteral("<HTML><BODY>texte é</BODY></HTML>"));
  // After the body tag, lowered to <body>, a banner goes between two rows of 80 '='. It gives the
  // French-formatted date and the A, Cc and Cci lists with < and > escaped. The identifier gains
  // "Copy", and the recipients become the copy addresses alone.
  c.CreerCopieDeSauvegarde(QStringLiteral("copie1@exemple.fr;copie2@exemple.fr"));
  const QString egal(80, u'=');
  EXPECT_EQ(c.ContenuHtml(),
            QStringLiteral("<HTML><body>") + egal +
                QStringLiteral("<br>\r\nMail envoyé le mar.. 06/01/2026 09:05 aux destinataires suivants :<br>\r\n"
                               "A: a@exemple.fr; B &lt;b@exemple.fr&gt;<br>\r\nCc: <br>\r\nCci: z@exemple.fr<br>\r\n") +
                egal + QStringLiteral("<br>\r\n<br>\r\ntexte é</BODY></HTML>"));
  EXPECT_EQ(c.Identifiant(), QStringLiteral("Copy123.x@h"));
  EXPECT_EQ(c.AdressesDestinataires(), QStringList({"copie1@exemple.fr", "copie2@exemple.fr"}));
  EXPECT_TRUE(c.GetDestinataires(TCourrierHtml::EnCopieCachee).isEmpty());
  // Without a body tag, the content is left unchanged.
  TCourrierHtml sansCorps(QStringLiteral("S"));
  sansCorps.SetContenuHtml(QStringLiteral("<p>x</p>"));
  sansCorps.CreerCopieDeSauvegarde(QStringLiteral("c@x"));
  EXPECT_EQ(sansCorps.ContenuHtml(), QStringLiteral("<p>x</p>"));
}

}  // namespace
