#include "registre_windows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>
#include <QtEndian>

#include <optional>

namespace plateforme {

namespace {

// Stored form of each value: its type tag, then its data.
const QString PrefixeChaine = QStringLiteral("sz:");
const QString PrefixeEntier = QStringLiteral("dword:");
const QString PrefixeMultiChaine = QStringLiteral("multi_sz:");
// The entry that keeps a key in existence when it holds no value. Never the encoded form of a
// name, because a lone "%" is always encoded.
const QString MarqueCle = QStringLiteral("%");
// The encoded form of the empty name (the key's default value).
const QString NomParDefaut = QStringLiteral("@");

// Names go into QSettings keys, where "/" and "\" separate groups: those characters, and the
// ones the encoding itself uses, are percent-encoded.
QString EncoderNom(const QString& ANom) {
  if (ANom.isEmpty()) return NomParDefaut;
  QString r;
  r.reserve(ANom.size());
  for (QChar c : ANom) {
    switch (c.unicode()) {
      case u'%': r += QStringLiteral("%25"); break;
      case u'/': r += QStringLiteral("%2F"); break;
      case u'\\': r += QStringLiteral("%5C"); break;
      case u'@': r += QStringLiteral("%40"); break;
      default: r += c;
    }
  }
  return r;
}

std::optional<QString> DecoderNom(const QString& ACode) {
  if (ACode == NomParDefaut) return QString();
  if (ACode == MarqueCle) return std::nullopt;
  QString r;
  for (qsizetype i = 0; i < ACode.size(); ++i) {
    if (ACode[i] == u'%' && i + 2 < ACode.size()) {
      const QString seq = ACode.mid(i, 3).toUpper();
      if (seq == QStringLiteral("%25")) r += u'%';
      else if (seq == QStringLiteral("%2F")) r += u'/';
      else if (seq == QStringLiteral("%5C")) r += u'\\';
      else if (seq == QStringLiteral("%40")) r += u'@';
      else return std::nullopt;
      i += 2;
    } else if (ACode[i] == u'%') {
      return std::nullopt;
    } else {
      r += ACode[i];
    }
  }
  return r;
}

// Windows compares key and value names without case (its own ordinal rule, not the user's
// locale); so does this stand-in.
bool MemeNom(const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive) == 0; }

QStringList Segments(const QString& AChemin) {
  QStringList r;
  for (const QString& s : AChemin.split(u'\\', Qt::SkipEmptyParts)) r << s;
  return r;
}

// The stored spelling of a child (group or key) whose decoded name matches ANom, if any.
std::optional<QString> TrouverEnfant(const QStringList& AEnfants, const QString& ANom) {
  const QString exact = EncoderNom(ANom);
  if (AEnfants.contains(exact)) return exact;
  for (const QString& e : AEnfants) {
    const std::optional<QString> nom = DecoderNom(e);
    if (nom && MemeNom(*nom, ANom)) return e;
  }
  return std::nullopt;
}

// The QSettings group of an existing key, in its stored spelling; nullopt when a level is missing.
std::optional<QString> ResoudreCle(QSettings& AReglages, const QString& AChemin) {
  QString groupe;
  for (const QString& segment : Segments(AChemin)) {
    AReglages.beginGroup(groupe);
    const std::optional<QString> enfant = TrouverEnfant(AReglages.childGroups(), segment);
    AReglages.endGroup();
    if (!enfant) return std::nullopt;
    groupe = groupe.isEmpty() ? *enfant : groupe + u'/' + *enfant;
  }
  return groupe;
}

// Creates the root's folder and an empty file, both private, when they are missing.
bool PreparerFichier(const QString& AFichier) {
  const QFileInfo info(AFichier);
  QDir dossier = info.absoluteDir();
  if (!dossier.exists()) {
    if (!QDir().mkpath(dossier.absolutePath())) return false;
    QFile::setPermissions(dossier.absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  if (!info.exists()) {
    QFile f(AFichier);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return QFileInfo::exists(AFichier);
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  }
  return QFileInfo(AFichier).isWritable();
}

int EtatReglages(const QSettings& AReglages) {
  switch (AReglages.status()) {
    case QSettings::NoError: return ERREUR_AUCUNE;
    case QSettings::AccessError: return ERREUR_ACCES_REFUSE;
    case QSettings::FormatError: return ERREUR_DONNEES_INVALIDES;
  }
  return ERREUR_DONNEES_INVALIDES;
}

QByteArray OctetsUtf16(const QString& ATexte) {
  QByteArray r(ATexte.size() * 2, Qt::Uninitialized);
  if (!ATexte.isEmpty()) qToLittleEndian<char16_t>(ATexte.utf16(), ATexte.size(), r.data());
  return r;
}

// An odd last byte is not part of any character.
QString TexteUtf16(const QByteArray& AOctets) {
  QString r(AOctets.size() / 2, Qt::Uninitialized);
  if (!r.isEmpty()) qFromLittleEndian<char16_t>(AOctets.constData(), r.size(), reinterpret_cast<char16_t*>(r.data()));
  return r;
}

// Marks every level of the key as existing, creating what is missing; answers the group.
QString CreerNiveaux(QSettings& AReglages, const QString& AChemin) {
  QString groupe;
  for (const QString& segment : Segments(AChemin)) {
    AReglages.beginGroup(groupe);
    const QString enfant = TrouverEnfant(AReglages.childGroups(), segment).value_or(EncoderNom(segment));
    AReglages.endGroup();
    groupe = groupe.isEmpty() ? enfant : groupe + u'/' + enfant;
    AReglages.beginGroup(groupe);
    if (!AReglages.contains(MarqueCle)) AReglages.setValue(MarqueCle, QString());
    AReglages.endGroup();
  }
  return groupe;
}

// Enters the group of an existing key and finds the stored spelling of a value in it.
int EntrerDansValeur(QSettings& AReglages, const QString& AChemin, const QString& ANom, QString& ACle) {
  if (const int e = EtatReglages(AReglages)) return e;
  const std::optional<QString> groupe = ResoudreCle(AReglages, AChemin);
  if (!groupe) return ERREUR_FICHIER_INTROUVABLE;
  AReglages.beginGroup(*groupe);
  const std::optional<QString> cle = TrouverEnfant(AReglages.childKeys(), ANom);
  if (!cle) return ERREUR_FICHIER_INTROUVABLE;
  ACle = *cle;
  return ERREUR_AUCUNE;
}

}  // namespace

QString DossierRacineRegistre(RacineRegistre ARacine) {
  if (ARacine == RacineRegistre::Machine) {
    const QString d = qEnvironmentVariable("ORB_REGISTRE_MACHINE");
    return d.isEmpty() ? QStringLiteral("/etc/velmora") : QDir::cleanPath(QDir(d).absolutePath());
  }
  const QString d = qEnvironmentVariable("ORB_REGISTRE_UTILISATEUR");
  if (!d.isEmpty()) return QDir::cleanPath(QDir(d).absolutePath());
  QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (config.isEmpty() || !QDir::isAbsolutePath(config)) config = QDir::homePath() + QStringLiteral("/.config");
  return QDir::cleanPath(config + QStringLiteral("/velmora"));
}

QString FichierRacineRegistre(RacineRegistre ARacine) {
  return DossierRacineRegistre(ARacine) +
         (ARacine == RacineRegistre::Machine ? QStringLiteral("/HKEY_LOCAL_MACHINE.ini")
                                             : QStringLiteral("/HKEY_CURRENT_USER.ini"));
}

int OuvrirCleRegistre(RacineRegistre ARacine, const QString& AChemin) {
  QSettings reglages(FichierRacineRegistre(ARacine), QSettings::IniFormat);
  if (int e = EtatReglages(reglages)) return e;
  return ResoudreCle(reglages, AChemin) ? ERREUR_AUCUNE : ERREUR_FICHIER_INTROUVABLE;
}

int CreerCleRegistre(RacineRegistre ARacine, const QString& AChemin) {
  const QString fichier = FichierRacineRegistre(ARacine);
  if (!PreparerFichier(fichier)) return ERREUR_ACCES_REFUSE;
  QSettings reglages(fichier, QSettings::IniFormat);
  if (int e = EtatReglages(reglages)) return e;
  if (Segments(AChemin).isEmpty()) return ERREUR_AUCUNE;
  CreerNiveaux(reglages, AChemin);
  reglages.sync();
  return EtatReglages(reglages);
}

int LireValeurRegistre(RacineRegistre ARacine, const QString& AChemin, const QString& ANom, TypeValeurBrute& AValeur) {
  QSettings reglages(FichierRacineRegistre(ARacine), QSettings::IniFormat);
  QString cle;
  if (const int e = EntrerDansValeur(reglages, AChemin, ANom, cle)) return e;
  const QString stocke = reglages.value(cle).toString();
  if (stocke.startsWith(PrefixeEntier)) {
    bool ok = false;
    const uint32_t v = stocke.mid(PrefixeEntier.size()).toUInt(&ok, 16);
    if (!ok) return ERREUR_DONNEES_INVALIDES;
    AValeur.Type = TypeValeurRegistre::Entier;
    AValeur.Octets = QByteArray(4, '\0');
    qToLittleEndian(v, AValeur.Octets.data());
  } else if (stocke.startsWith(PrefixeMultiChaine)) {
    AValeur.Type = TypeValeurRegistre::MultiChaine;
    AValeur.Octets = OctetsUtf16(stocke.mid(PrefixeMultiChaine.size()));
  } else {
    // A value typed by hand without a tag reads as a string.
    AValeur.Type = TypeValeurRegistre::Chaine;
    AValeur.Octets = OctetsUtf16(stocke.startsWith(PrefixeChaine) ? stocke.mid(PrefixeChaine.size()) : stocke);
    AValeur.Octets.append(2, '\0');
  }
  return ERREUR_AUCUNE;
}

int EcrireValeurRegistre(RacineRegistre ARacine, const QString& AChemin, const QString& ANom,
                         const TypeValeurBrute& AValeur) {
  QString stocke;
  switch (AValeur.Type) {
    case TypeValeurRegistre::Chaine: {
      QString texte = TexteUtf16(AValeur.Octets);
      if (texte.endsWith(QChar(0))) texte.chop(1);
      stocke = PrefixeChaine + texte;
      break;
    }
    case TypeValeurRegistre::Entier: {
      if (AValeur.Octets.size() != 4) return ERREUR_DONNEES_INVALIDES;
      const uint32_t v = qFromLittleEndian<uint32_t>(AValeur.Octets.constData());
      stocke = PrefixeEntier + QStringLiteral("%1").arg(v, 8, 16, QChar(u'0'));
      break;
    }
    case TypeValeurRegistre::MultiChaine:
      stocke = PrefixeMultiChaine + TexteUtf16(AValeur.Octets);
      break;
    default:
      return ERREUR_DONNEES_INVALIDES;
  }
  const QString fichier = FichierRacineRegistre(ARacine);
  if (!PreparerFichier(fichier)) return ERREUR_ACCES_REFUSE;
  QSettings reglages(fichier, QSettings::IniFormat);
  if (int e = EtatReglages(reglages)) return e;
  const QString groupe = CreerNiveaux(reglages, AChemin);
  reglages.beginGroup(groupe);
  const QString cle = TrouverEnfant(reglages.childKeys(), ANom).value_or(EncoderNom(ANom));
  reglages.setValue(cle, stocke);
  reglages.endGroup();
  reglages.sync();
  return EtatReglages(reglages);
}

int SupprimerValeurRegistre(RacineRegistre ARacine, const QString& AChemin, const QString& ANom) {
  const QString fichier = FichierRacineRegistre(ARacine);
  QSettings reglages(fichier, QSettings::IniFormat);
  QString cle;
  if (const int e = EntrerDansValeur(reglages, AChemin, ANom, cle)) return e;
  if (!QFileInfo(fichier).isWritable()) return ERREUR_ACCES_REFUSE;
  // QSettings removes a key's sub-settings with it: a subkey spelled like the value is kept aside
  // and put back.
  QList<std::pair<QString, QVariant>> sousCle;
  if (reglages.childGroups().contains(cle)) {
    reglages.beginGroup(cle);
    for (const QString& k : reglages.allKeys()) sousCle.append({k, reglages.value(k)});
    reglages.endGroup();
  }
  reglages.remove(cle);
  for (const auto& [k, v] : sousCle) reglages.setValue(cle + u'/' + k, v);
  reglages.endGroup();
  reglages.sync();
  return EtatReglages(reglages);
}

int SupprimerCleRegistre(RacineRegistre ARacine, const QString& AChemin) {
  const QString fichier = FichierRacineRegistre(ARacine);
  QSettings reglages(fichier, QSettings::IniFormat);
  if (int e = EtatReglages(reglages)) return e;
  if (Segments(AChemin).isEmpty()) return ERREUR_ACCES_REFUSE;  // a root is never deleted
  const std::optional<QString> groupe = ResoudreCle(reglages, AChemin);
  if (!groupe) return ERREUR_FICHIER_INTROUVABLE;
  if (!QFileInfo(fichier).isWritable()) return ERREUR_ACCES_REFUSE;
  // The same care for a value of the parent spelled like the key.
  const qsizetype barre = groupe->lastIndexOf(u'/');
  const QString parent = barre < 0 ? QString() : groupe->left(barre);
  const QString nom = barre < 0 ? *groupe : groupe->mid(barre + 1);
  reglages.beginGroup(parent);
  const bool valeurHomonyme = reglages.childKeys().contains(nom);
  const QVariant valeur = valeurHomonyme ? reglages.value(nom) : QVariant();
  reglages.remove(nom);
  if (valeurHomonyme) reglages.setValue(nom, valeur);
  reglages.endGroup();
  reglages.sync();
  return EtatReglages(reglages);
}

}  // namespace plateforme
