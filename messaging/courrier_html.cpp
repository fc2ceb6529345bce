/*
 * Builds and formats the HTML mails. The constructor lays out the MIME tree, and Corps and
 * SectionHtml then reach its parts by position (section 0, then its own section 0). Attachments
 * added later therefore always follow the related part. Recipients sit in three lists indexed by
 * TypeDestinataire: EntetesEtContenu writes the headers from them and from the set fields, and
 * AdressesDestinataires pulls bare addresses out of all three for the envelope. A process-wide
 * clock, held in a function-local static, feeds the dates and the kept copy's banner.
 */
#include "courrier_html.h"

#include "chaines_utilitaires.h"
#include "encodage_texte.h"
#include "entite_html.h"
#include "format.h"

#include <QIODevice>
#include <QLocale>

namespace {

// Starts as an empty function, which MaintenantCourrier reads as "use the local time".
TypeHorlogeCourrier& CourrierHorloge() {
  static TypeHorlogeCourrier horloge;
  return horloge;
}

// The list header: the name and the first entry, then one continuation line per entry.
void CourrierEnteteListe(QStringList& ALignes, const QString& ANom, const QStringList& AListe) {
  // An empty list writes no line. For ANom "TO" and entries a and b, the lines are "TO: a," and a
  // tab followed by "b": every entry but the last ends with a comma.
  for (qsizetype i = 0; i < AListe.size(); ++i) {
    const QString debut = i == 0 ? ANom + QStringLiteral(": ") : QStringLiteral("\t");
    ALignes << debut + AListe[i] + (i + 1 < AListe.size() ? QStringLiteral(",") : QString());
  }
}

struct TypeCourrierTypeMedia {
  const char* Extension;
  const char* Type;
};
constexpr TypeCourrierTypeMedia CourrierTypesMedia[] = {
    {"txt", "text/plain"},
    {"htm", "text/html"},
    {"html", "text/html"},
    {"css", "text/css"},
    {"png", "image/png"},
    {"gif", "image/gif"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"bmp", "image/bmp"},
    {"tif", "image/tiff"},
    {"bz2", "application/x-bzip"},
    {"gz", "application/x-gzip"},
    {"tar", "application/x-tar"},
    {"zip", "application/zip"},
    {"aif", "audio/aiff"},
    {"aiff", "audio/aiff"},
    {"mid", "audio/mid"},
    {"midi", "audio/mid"},
    {"mp3", "audio/mpeg"},
    {"ogg", "audio/ogg"},
    {"wav", "audio/wav"},
    {"wma", "audio/x-ms-wma"},
    {"asf", "video/x-ms-asf"},
    {"asx", "video/x-ms-asf"},
    {"avi", "video/avi"},
    {"mpg", "video/mpeg"},
    {"mpeg", "video/mpeg"},
    {"wmv", "video/x-ms-wmv"},
    {"wmx", "video/x-ms-wmx"},
    {"xml", "text/xml"},
    {"xsl", "text/xsl"},
    {"doc", "application/msword"},
    {"rtf", "application/msword"},
    {"xls", "application/excel"},
    {"pps", "application/vnd.ms-powerpoint"},
    {"ppt", "application/vnd.ms-powerpoint"},
    {"pdf", "application/pdf"},
    {"ai", "application/postscript"},
    {"eps", "application/postscript"},
    {"psd", "image/psd"},
    {"swf", "application/x-shockwave-flash"},
    {"ra", "audio/vnd.rn-realaudio"},
    {"ram", "audio/x-pn-realaudio"},
    {"rm", "application/vnd.rn-realmedia"},
    {"rv", "video/vnd.rn-realvideo"},
    {"exe", "application/x-msdownload"},
};

// Fixed English names, indexed from zero: QDate::dayOfWeek gives 1 for Monday to 7 for Sunday and
// month gives 1 to 12, hence the "- 1" in DateRfc822De.
const char* const CourrierJours[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char* const CourrierMois[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

QDateTime MaintenantCourrier() {
  const TypeHorlogeCourrier& h = CourrierHorloge();
  // An empty function object tests false, so the local time is used until a clock is set, and
  // again once an empty one is given.
  return h ? h() : QDateTime::currentDateTime();
}

void DefinirHorlogeCourrier(TypeHorlogeCourrier AHorloge) { CourrierHorloge() = std::move(AHorloge); }

// The body part's boundary is ASeparateur plus "_Corps", so the two boundaries differ. The body
// must be the first section and the HTML part the first section of the body, as Corps and
// SectionHtml assume.
TCourrierHtml::TCourrierHtml(const QString& ASeparateur)
    : TObjetMime(Format("multipart/mixed; boundary=\"%s\"", ASeparateur), QString()) {
  FSeparateur = ASeparateur;
  FReduireSiUneSeuleSection = true;
  const QString separateurCorps = ASeparateur + QStringLiteral("_Corps");
  TObjetMime* corps = AjouterSection(
      Format("multipart/related; type=\"%0:s\"; boundary=\"%1:s\"", QStringLiteral("text/html"), separateurCorps),
      QString());
  corps->SetSeparateur(separateurCorps);
  corps->SetReduireSiUneSeuleSection(true);
  corps->AjouterSection(QStringLiteral("text/html; charset=\"us-ascii\""), QStringLiteral("7bit"));
}

void TCourrierHtml::AjouterDestinataire(const QString& ADestinataire, TypeDestinataire AType) {
  FDestinataires[size_t(AType)] << ADestinataire;
}

void TCourrierHtml::AjouterDestinataire(const QStringList& ADestinataires, TypeDestinataire AType) {
  FDestinataires[size_t(AType)] << ADestinataires;
}

QString TCourrierHtml::EntetesEtContenu(const TypeParametresSmtp& AParametres) const {
  QStringList lignes;
  // With no first name, the From value is the quoted sender name before the bracketed address, or
  // the bracketed address alone; if the address holds ";", only the first piece is used.
  const QStringList de = FormerAdresseEMail(QString(), AParametres.NomExpediteur, AParametres.AdresseExpediteur);
  lignes << QStringLiteral("From: ") + de.value(0);
  if (!AParametres.AdresseReponse.isEmpty()) lignes << QStringLiteral("Reply-To: ") + AParametres.AdresseReponse;
  if (!FDeLaPartDe.isEmpty()) lignes << QStringLiteral("Sender: ") + FDeLaPartDe;
  // Blind-copy recipients get no header line; they reach the server only through
  // AdressesDestinataires.
  CourrierEnteteListe(lignes, QStringLiteral("TO"), FDestinataires[Direct]);
  CourrierEnteteListe(lignes, QStringLiteral("CC"), FDestinataires[EnCopie]);
  lignes << QStringLiteral("Subject: ") + FTitre << QStringLiteral("Date: ") + FDateRfc822
         << QStringLiteral("X-Mailer: ") + FNomMailer << QStringLiteral("Message-ID: <") + FIdentifiant + u'>';
  return EnChaine(lignes, true);
}

QStringList TCourrierHtml::AdressesDestinataires() const {
  QStringList r;
  for (const QStringList& liste : FDestinataires)
    for (const QString& entree : liste) {
      // An entry without "<" is taken whole. Otherwise the text up to the next ">" is kept, so
      // "\"N\" <a@x>" gives "a@x"; a "<" with no ">" after it yields an empty string.
      const qsizetype debut = entree.indexOf(u'<');
      if (debut < 0) {
        r << entree;
        continue;
      }
      const qsizetype fin = entree.indexOf(u'>', debut + 1);
      r << (fin < 0 ? QString() : entree.mid(debut + 1, fin - debut - 1));
    }
  return r;
}

QStringList TCourrierHtml::FormerAdresseEMail(const QString& APrenom, const QString& ANom, const QString& AEmail) {
  // Both names are joined by a space when both are set; otherwise whichever is set is kept.
  QString nom = !APrenom.isEmpty() && !ANom.isEmpty() ? APrenom + u' ' + ANom : (APrenom.isEmpty() ? ANom : APrenom);
  QString email = AEmail;
  // Quotes and angle brackets become underscores so they cannot break the quoted name or the
  // bracketed address.
  for (QString* t : {&nom, &email})
    for (const QChar c : {QChar(u'"'), QChar(u'<'), QChar(u'>')}) t->replace(c, u'_');
  QStringList r;
  // One entry per ";" piece: name N with "a@x;b@y" gives "\"N\" <a@x>" and "\"N\" <b@y>". An empty
  // address still gives one entry, "<>".
  for (const QString& piece : email.split(u';')) {
    const QString adresse = u'<' + piece + u'>';
    r << (nom.isEmpty() ? adresse : u'"' + nom + QStringLiteral("\" ") + adresse);
  }
  return r;
}

QString TCourrierHtml::DateRfc822De(const QDateTime& AMoment) {
  const QDate d = AMoment.date();
  const QTime t = AMoment.time();
  QString r = Format("%0:s, %1:.2d %2:s %3:.4d %4:.2d:%5:.2d:%6:.2d", CourrierJours[d.dayOfWeek() - 1], d.day(),
                     CourrierMois[d.month() - 1], d.year(), t.hour(), t.minute(), t.second());
  // The offset east of UTC, in minutes.
  const int decalage = AMoment.offsetFromUtc() / 60;
  // An offset of 3600 seconds gives 60 minutes and " +0100"; -19800 seconds gives -330, absolute
  // 330, and " -0530"; zero gives " +0000".
  const int absolu = decalage < 0 ? -decalage : decalage;
  r += (decalage >= 0 ? QStringLiteral(" +") : QStringLiteral(" -")) +
       Format("%0:.2d%1:.2d", absolu / 60, absolu % 60);
  return r;
}

QString TCourrierHtml::GetDateRfc822() { return DateRfc822De(MaintenantCourrier()); }

QString TCourrierHtml::ExtraireExtension(const QString& ANomCompletFichier) {
  // Everything after the first dot: "photo.png" gives "png". A name with no dot gives an empty
  // string, which TypeMediaExtension maps to application/octet-stream.
  const qsizetype point = ANomCompletFichier.indexOf(u'.');
  return point < 0 ? QString() : ANomCompletFichier.mid(point + 1);
}

QString TCourrierHtml::TypeMediaExtension(const QString& AExtension) {
  for (const auto& t : CourrierTypesMedia)
    if (AExtension == QLatin1String(t.Extension)) return QString::fromLatin1(t.Type);
  return QStringLiteral("application/octet-stream");
}

QString TCourrierHtml::DebutHTML(const QString& ATitre) {
  return Format(
      "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n<html>\r\n  <head>\r\n    <meta "
      "http-equiv=\"Content-Type\"\r\n          content=\"text/html; charset=us-ascii\">\r\n    "
      "<title>%s</title>\r\n  </head>\r\n  <body>\r\n",
      EchapperTexteSgml(ATitre, false));
}

QString TCourrierHtml::FinHTML() { return QStringLiteral("  </body>\r\n</html>"); }

QString TCourrierHtml::ContenuHtml() const { return DecoderEntitesNumeriques(SectionHtml()->Contenu(), EntitesHtml(), true); }

void TCourrierHtml::SetContenuHtml(const QString& AValeur) {
  SectionHtml()->SetContenu(EncoderCaracteresNonRepresentables(AValeur, TEncodage::ASCII(), EntitesHtml()));
}

TObjetMime* TCourrierHtml::AjouterPieceJointe(QIODevice* APieceJointe, const QString& ANomPieceJointe) {
  // AjouterSection on the mail itself appends after the body part. The cleaned name feeds the
  // Content-Type, description and disposition headers alike.
  const QString type = TypeMediaExtension(ExtraireExtension(ANomPieceJointe));
  const QString nom = NomFichierValide(ANomPieceJointe);
  TObjetMime* section =
      AjouterSection(type + QStringLiteral("; ") + Format("name=\"%s\"", nom), QStringLiteral("base64"));
  section->AjouterEntete(Format("Content-Description: %s", nom));
  section->AjouterEntete(Format("Content-Disposition: attachment; filename=\"%s\"", nom));
  // A null stream leaves the section empty for the caller to fill through the returned pointer.
  if (APieceJointe) section->SetContenu(EncoderEnBase64(APieceJointe));
  return section;
}

void TCourrierHtml::CreerCopieDeSauvegarde(const QString& AAdresseCopie) {
  const QString ligne(80, u'=');
  const QDateTime maintenant = MaintenantCourrier();
  const QLocale langue;
  QString banniere = ligne + QStringLiteral("\r\n") + LireChaine(SMailEnvoyeLe) +
                     langue.dayName(maintenant.date().dayOfWeek(), QLocale::ShortFormat) + u'.' + u' ' +
                     maintenant.toString(QStringLiteral("dd/MM/yyyy hh:mm")) + u' ' +
                     LireChaine(SAuxDestinatairesSuivants);
  // All three lists, blind copies included, are written into the banner before they are cleared
  // below.
  const char* const etiquettes[] = {"A:", "Cc:", "Cci:"};
  for (size_t k = 0; k < 3; ++k)
    banniere += QStringLiteral("\r\n") + QLatin1String(etiquettes[k]) + u' ' + FDestinataires[k].join(QStringLiteral("; "));
  banniere += QStringLiteral("\r\n") + ligne + QStringLiteral("\r\n\r\n");
  banniere = RetoursLigneEnBr(EchapperTexteSgml(banniere, false));
  QString html = ContenuHtml();
  // The search ignores case; the first "<body>" found is replaced by a lowercase tag followed by
  // the banner. Without one, the content stays as is, but the identifier and recipients still
  // change.
  const qsizetype corps = html.indexOf(QStringLiteral("<body>"), 0, Qt::CaseInsensitive);
  if (corps >= 0) {
    html.replace(corps, 6, QStringLiteral("<body>") + banniere);
    SetContenuHtml(html);
  }
  FIdentifiant = QStringLiteral("Copy") + FIdentifiant;
  for (QStringList& liste : FDestinataires) liste.clear();
  // The copy goes only to the direct list, one entry per ";" piece. No brackets are added, so
  // AdressesDestinataires takes each piece whole.
  FDestinataires[Direct] = AAdresseCopie.split(u';');
}
