#include "registre_windows.h"

#include "appels_fichier.h"
#include "chemins_surs.h"
#include "lecture_bornee.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStringDecoder>
#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <map>
#include <optional>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plateforme {

namespace {

// Stored form of each value: its type tag, then its data.
const QString PrefixeChaine = QStringLiteral("sz:");
const QString PrefixeEntier = QStringLiteral("dword:");
const QString PrefixeMultiChaine = QStringLiteral("multi_sz:");
const QString PrefixeBinaire = QStringLiteral("hex:");
// The entry that keeps a key in existence when it holds no value. Never the encoded form of a
// name, because a lone "%" is always encoded.
const QString MarqueCle = QStringLiteral("%");
// The encoded form of the empty name (the key's default value).
const QString NomParDefaut = QStringLiteral("@");
// How long a write waits for another process that holds the file's lock.
constexpr int AttenteVerrouMs = 5000;

// ---------------------------------------------------------------------------------------------------
// Names of keys and values

// Names go into INI keys, where "/" and "\" separate levels: those characters, and the ones the
// encoding itself uses, are percent-encoded.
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

QStringList Segments(const QString& AChemin) { return AChemin.split(u'\\', Qt::SkipEmptyParts); }

// ---------------------------------------------------------------------------------------------------
// The root in memory: one node per key, with its subkeys and values under their stored spelling.

struct TypeNoeud {
  std::map<QString, TypeNoeud> Enfants;
  std::map<QString, QString> Valeurs;
};

// The stored spelling, among AEntrees, of the entry whose decoded name matches ANom.
template <class M>
typename M::iterator TrouverEntree(M& AEntrees, const QString& ANom) {
  const auto exacte = AEntrees.find(EncoderNom(ANom));
  if (exacte != AEntrees.end()) return exacte;
  for (auto it = AEntrees.begin(); it != AEntrees.end(); ++it) {
    const std::optional<QString> nom = DecoderNom(it->first);
    if (nom && MemeNom(*nom, ANom)) return it;
  }
  return AEntrees.end();
}

// The node of an existing key, or null.
TypeNoeud* ResoudreCle(TypeNoeud& ARacine, const QStringList& ASegments) {
  TypeNoeud* n = &ARacine;
  for (const QString& s : ASegments) {
    const auto it = TrouverEntree(n->Enfants, s);
    if (it == n->Enfants.end()) return nullptr;
    n = &it->second;
  }
  return n;
}

// Marks every level of the key as existing, creating what is missing; AModifie tells whether
// anything was added.
TypeNoeud& CreerNiveaux(TypeNoeud& ARacine, const QStringList& ASegments, bool& AModifie) {
  TypeNoeud* n = &ARacine;
  for (const QString& s : ASegments) {
    auto it = TrouverEntree(n->Enfants, s);
    if (it == n->Enfants.end()) it = n->Enfants.emplace(EncoderNom(s), TypeNoeud()).first;
    n = &it->second;
    if (n->Valeurs.emplace(MarqueCle, QString()).second) AModifie = true;
  }
  return *n;
}

// ---------------------------------------------------------------------------------------------------
// The INI text, as QSettings writes and reads it: sections named by a first level ("General" for
// the values at the top), "key=value" lines whose key holds the further levels separated by "\",
// keys percent-encoded (%XX, %UXXXX), values escaped C-style and quoted when they need it, a
// value beginning with "@" doubled, a value holding a NUL wrapped in "@String(...)".

bool EstBlanc(QChar c) { return c == u' ' || c == u'\t'; }

// Only spaces and tabs surround INI items: other white space (a no-break space) is content.
QString SansBlancs(const QString& ATexte) {
  qsizetype debut = 0, fin = ATexte.size();
  while (debut < fin && EstBlanc(ATexte[debut])) ++debut;
  while (fin > debut && EstBlanc(ATexte[fin - 1])) --fin;
  return ATexte.mid(debut, fin - debut);
}

int ChiffreHexa(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  return -1;
}

// The number written as N hexadecimal digits at APosition, or -1.
int LireHexa(const QString& ATexte, qsizetype APosition, int AChiffres) {
  if (APosition + AChiffres > ATexte.size()) return -1;
  int v = 0;
  for (int k = 0; k < AChiffres; ++k) {
    const int d = ChiffreHexa(ATexte[APosition + k]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// The levels of a key text: "\" and "/" separate them, empty levels are dropped.
QStringList LireCleIni(const QString& ATexte) {
  QStringList r;
  QString courant;
  for (qsizetype i = 0; i < ATexte.size(); ++i) {
    const QChar c = ATexte[i];
    if (c == u'\\' || c == u'/') {
      if (!courant.isEmpty()) r << courant;
      courant.clear();
      continue;
    }
    if (c == u'%') {
      int v = -1;
      if (i + 1 < ATexte.size() && ATexte[i + 1] == u'U' && (v = LireHexa(ATexte, i + 2, 4)) >= 0) {
        courant += QChar(char16_t(v));
        i += 5;
        continue;
      }
      if ((v = LireHexa(ATexte, i + 1, 2)) >= 0) {
        courant += QChar(char16_t(v));
        i += 2;
        continue;
      }
    }
    courant += c;
  }
  if (!courant.isEmpty()) r << courant;
  return r;
}

void EcrireNiveauIni(const QString& ANom, QByteArray& ASortie) {
  static const char Chiffres[] = "0123456789ABCDEF";
  for (QChar c : ANom) {
    const char16_t u = c.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-' ||
        u == u'.') {
      ASortie += char(u);
    } else if (u <= 0xFF) {
      ASortie += '%';
      ASortie += Chiffres[u >> 4];
      ASortie += Chiffres[u & 0xF];
    } else {
      ASortie += "%U";
      for (int decalage = 12; decalage >= 0; decalage -= 4) ASortie += Chiffres[(u >> decalage) & 0xF];
    }
  }
}

// The stored text of a value part ("=" excluded), or nullopt when it is malformed (an unclosed
// quote, a numeric escape beyond 16 bits). An unquoted ";" starts a comment; blanks around the
// value are dropped unless quoted or escaped.
std::optional<QString> LireValeurIni(const QString& ATexte) {
  QString r;
  qsizetype garder = 0;  // the length of r that trailing blanks do not count in
  bool guillemets = false;
  const qsizetype n = ATexte.size();
  qsizetype i = 0;
  while (i < n && EstBlanc(ATexte[i])) ++i;
  for (; i < n; ++i) {
    const QChar c = ATexte[i];
    if (c == u'"') {
      guillemets = !guillemets;
      continue;
    }
    if (c == u';' && !guillemets) break;
    if (c != u'\\') {
      r += c;
      if (guillemets || !EstBlanc(c)) garder = r.size();
      continue;
    }
    if (++i == n) break;
    const QChar e = ATexte[i];
    switch (e.unicode()) {
      case u'a': r += QChar(0x07); break;
      case u'b': r += QChar(0x08); break;
      case u'f': r += QChar(0x0C); break;
      case u'n': r += QChar(0x0A); break;
      case u'r': r += QChar(0x0D); break;
      case u't': r += QChar(0x09); break;
      case u'v': r += QChar(0x0B); break;
      case u'x':
      case u'0': case u'1': case u'2': case u'3': case u'4': case u'5': case u'6': case u'7': {
        // As many digits as follow: the writer escapes a digit that comes after such an escape.
        const int base = e == u'x' ? 16 : 8;
        uint32_t v = e == u'x' ? 0 : uint32_t(e.unicode() - u'0');
        qsizetype chiffres = e == u'x' ? 0 : 1;
        while (i + 1 < n) {
          const int d = ChiffreHexa(ATexte[i + 1]);
          if (d < 0 || d >= base) break;
          v = v * base + d;
          if (v > 0xFFFF) return std::nullopt;
          ++chiffres;
          ++i;
        }
        if (chiffres == 0) return std::nullopt;
        r += QChar(char16_t(v));
        break;
      }
      default: r += e;  // "\\", "\"", "\'", "\?", and any other character kept as it is
    }
    garder = r.size();
  }
  if (guillemets) return std::nullopt;
  r.truncate(garder);
  if (r.startsWith(QStringLiteral("@@"))) return r.mid(1);
  if (r.startsWith(QStringLiteral("@String(")) && r.endsWith(u')')) return r.mid(8, r.size() - 9);
  if (r.startsWith(QStringLiteral("@ByteArray(")) && r.endsWith(u')')) return r.mid(11, r.size() - 12);
  if (r == QStringLiteral("@Invalid()")) return QString();
  return r;
}

void EcrireValeurIni(const QString& AValeur, QByteArray& ASortie) {
  QString v = AValeur;
  if (v.contains(QChar(0))) v = QStringLiteral("@String(") + v + u')';
  else if (v.startsWith(u'@')) v.prepend(u'@');
  const bool guillemets = !v.isEmpty() && (v.front().isSpace() || v.back().isSpace() || v.contains(u';') ||
                                           v.contains(u',') || v.contains(u'=') || v.contains(u'"'));
  if (guillemets) ASortie += '"';
  bool apresNumerique = false;  // a digit right after a numeric escape would extend it
  for (qsizetype i = 0; i < v.size(); ++i) {
    const char16_t u = v[i].unicode();
    const bool paire = QChar::isHighSurrogate(u) && i + 1 < v.size() && QChar::isLowSurrogate(v[i + 1].unicode());
    const bool orpheline = QChar::isSurrogate(u) && !paire;
    bool numerique = false;
    switch (u) {
      case u'\\': ASortie += "\\\\"; break;
      case u'"': ASortie += "\\\""; break;
      case 0x07: ASortie += "\\a"; break;
      case 0x08: ASortie += "\\b"; break;
      case 0x0C: ASortie += "\\f"; break;
      case 0x0A: ASortie += "\\n"; break;
      case 0x0D: ASortie += "\\r"; break;
      case 0x09: ASortie += "\\t"; break;
      case 0x0B: ASortie += "\\v"; break;
      default:
        if (u < 0x20 || u == 0x7F || orpheline || (apresNumerique && ChiffreHexa(v[i]) >= 0)) {
          ASortie += "\\x" + QByteArray::number(uint(u), 16);
          numerique = true;
        } else if (u < 0x80) {
          ASortie += char(u);
        } else if (paire) {
          ASortie += QStringView(v).sliced(i, 2).toUtf8();
          ++i;
        } else {
          ASortie += QStringView(v).sliced(i, 1).toUtf8();
        }
    }
    apresNumerique = numerique;
  }
  if (guillemets) ASortie += '"';
}

// Reads the text of a root file into ARacine; ERREUR_REGISTRE_ENDOMMAGE when it is not a
// well-formed INI file.
int AnalyserFichier(const QByteArray& AOctets, TypeNoeud& ARacine) {
  if (AOctets.contains('\0')) return ERREUR_REGISTRE_ENDOMMAGE;
  QStringDecoder decodeur(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QByteArrayView octets(AOctets);
  if (octets.startsWith("\xEF\xBB\xBF")) octets = octets.sliced(3);
  const QString texte = decodeur.decode(octets);
  if (decodeur.hasError()) return ERREUR_REGISTRE_ENDOMMAGE;

  QStringList section;
  // Every key level of the file is one node: bounded, so that a file within the size cap cannot
  // make a tree hundreds of times its size.
  qsizetype noeuds = 0;
  qsizetype debut = 0;
  while (debut < texte.size()) {
    // One line; a value whose last backslash is not escaped goes on over the next line.
    QString ligne;
    bool avecEgal = false;
    for (;;) {
      qsizetype fin = debut;
      while (fin < texte.size() && texte[fin] != u'\n' && texte[fin] != u'\r') ++fin;
      const QStringView morceau = QStringView(texte).sliced(debut, fin - debut);
      ligne += morceau;
      avecEgal = avecEgal || morceau.contains(u'=');
      debut = fin;
      if (debut < texte.size() && texte[debut] == u'\r') ++debut;
      if (debut < texte.size() && texte[debut] == u'\n') ++debut;
      // Only the piece just read counts: what came before it ends on an even run once the
      // continuation backslash is cut.
      qsizetype barres = 0;
      while (barres < morceau.size() && morceau[morceau.size() - 1 - barres] == u'\\') ++barres;
      if (barres % 2 == 0 || !avecEgal || debut >= texte.size()) break;
      ligne.chop(1);
    }
    const QString l = SansBlancs(ligne);
    if (l.isEmpty() || l.startsWith(u';') || l.startsWith(u'#')) continue;
    if (l.startsWith(u'[')) {
      if (!l.endsWith(u']')) return ERREUR_REGISTRE_ENDOMMAGE;
      const QString nom = SansBlancs(l.mid(1, l.size() - 2));
      if (nom.compare(QStringLiteral("general"), Qt::CaseInsensitive) == 0) section.clear();
      else if (nom.compare(QStringLiteral("%general"), Qt::CaseInsensitive) == 0) section = QStringList{nom.mid(1)};
      else section = LireCleIni(nom);
      if (section.size() > ProfondeurMaxCleRegistre) return ERREUR_REGISTRE_ENDOMMAGE;
      continue;
    }
    const qsizetype egal = l.indexOf(u'=');
    if (egal < 0) return ERREUR_REGISTRE_ENDOMMAGE;
    const QStringList niveaux = section + LireCleIni(SansBlancs(l.left(egal)));
    if (niveaux.isEmpty() || niveaux.size() > ProfondeurMaxCleRegistre + 1) return ERREUR_REGISTRE_ENDOMMAGE;
    const std::optional<QString> valeur = LireValeurIni(l.mid(egal + 1));
    if (!valeur) return ERREUR_REGISTRE_ENDOMMAGE;
    TypeNoeud* n = &ARacine;
    for (qsizetype k = 0; k + 1 < niveaux.size(); ++k) {
      const auto [enfant, nouveau] = n->Enfants.try_emplace(niveaux[k]);
      if (nouveau && ++noeuds > NombreMaxNoeudsRegistre) return ERREUR_REGISTRE_ENDOMMAGE;
      n = &enfant->second;
    }
    n->Valeurs[niveaux.back()] = *valeur;
  }
  return ERREUR_AUCUNE;
}

// Every value below ANoeud, its key being the levels from the section down ("\" between them).
void EcrireValeursIni(const TypeNoeud& ANoeud, const QByteArray& APrefixe, QByteArray& ASortie) {
  for (const auto& [nom, valeur] : ANoeud.Valeurs) {
    ASortie += APrefixe;
    EcrireNiveauIni(nom, ASortie);
    ASortie += '=';
    EcrireValeurIni(valeur, ASortie);
    ASortie += '\n';
  }
  for (const auto& [nom, enfant] : ANoeud.Enfants) {
    QByteArray prefixe = APrefixe;
    EcrireNiveauIni(nom, prefixe);
    prefixe += '\\';
    EcrireValeursIni(enfant, prefixe, ASortie);
  }
}

QByteArray TexteFichier(const TypeNoeud& ARacine) {
  QByteArray r;
  for (const auto& [nom, valeur] : ARacine.Valeurs) {
    if (r.isEmpty()) r += "[General]\n";
    EcrireNiveauIni(nom, r);
    r += '=';
    EcrireValeurIni(valeur, r);
    r += '\n';
  }
  for (const auto& [nom, enfant] : ARacine.Enfants) {
    QByteArray valeurs;
    EcrireValeursIni(enfant, QByteArray(), valeurs);
    if (valeurs.isEmpty()) continue;  // a key with nothing below it is not kept
    if (!r.isEmpty()) r += '\n';
    QByteArray section;
    EcrireNiveauIni(nom, section);
    if (section.compare("general", Qt::CaseInsensitive) == 0) section.prepend('%');
    r += '[' + section + "]\n" + valeurs;
  }
  return r;
}

// ---------------------------------------------------------------------------------------------------
// The root file

// Why the file at AChemin, as lstat or fstat found it, may not be trusted.
RaisonRefusFichierRegistre RaisonRefus(const struct stat& AEtat) {
  if (S_ISLNK(AEtat.st_mode)) return RaisonRefusFichierRegistre::Lien;
  if (!S_ISREG(AEtat.st_mode)) return RaisonRefusFichierRegistre::PasUnFichier;
  if (AEtat.st_uid != 0 && AEtat.st_uid != ::geteuid()) return RaisonRefusFichierRegistre::AutreProprietaire;
  if (AEtat.st_mode & (S_IWGRP | S_IWOTH)) return RaisonRefusFichierRegistre::ModifiableParAutres;
  return RaisonRefusFichierRegistre::Aucune;
}

// The lock file beside a root file, when there is one, must be a plain file of this account or
// root: QLockFile reads a lock it finds (a named pipe would hold it forever).
bool VerrouSur(const QString& AVerrou) {
  struct stat etat {};
  if (::lstat(QFile::encodeName(AVerrou).constData(), &etat) != 0) return errno == ENOENT;
  const RaisonRefusFichierRegistre raison = RaisonRefus(etat);
  return raison == RaisonRefusFichierRegistre::Aucune || raison == RaisonRefusFichierRegistre::ModifiableParAutres;
}

TypeAvisRegistreNonDurable GAvisNonDurable = nullptr;

// Reads the root file; AExiste tells whether there is one. The file is opened without following a
// link nor waiting for a writer, and checked on the descriptor itself; nothing of a larger file
// than the limit is read.
int ChargerRacine(RacineRegistre ARacine, TypeNoeud& ANoeud, bool& AExiste) {
  const QString fichier = FichierRacineRegistre(ARacine);
  AExiste = false;
  // A file another user could have put in place from above is not read either.
  if (RefusCheminRemplacable(fichier).Refuse()) {
    AExiste = true;
    return ERREUR_FICHIER_NON_SUR;
  }
  int d;
  do d = ::open(QFile::encodeName(fichier).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  while (d < 0 && errno == EINTR);
  if (d < 0) {
    if (errno == ENOENT) return ERREUR_AUCUNE;
    AExiste = true;
    return errno == ELOOP ? ERREUR_FICHIER_NON_SUR : ERREUR_ACCES_REFUSE;
  }
  AExiste = true;
  struct stat etat {};
  if (::fstat(d, &etat) != 0) {
    ::close(d);
    return ERREUR_ACCES_REFUSE;
  }
  if (RaisonRefus(etat) != RaisonRefusFichierRegistre::Aucune) {
    ::close(d);
    return ERREUR_FICHIER_NON_SUR;
  }
  QFile f;
  if (!f.open(d, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(d);
    return ERREUR_ACCES_REFUSE;
  }
  if (etat.st_size > TailleMaxFichierRegistre) return ERREUR_FICHIER_TROP_GRAND;
  const QByteArray octets = LireAuPlus(f, TailleMaxFichierRegistre);
  if (f.error() != QFileDevice::NoError) return ERREUR_ACCES_REFUSE;
  if (octets.size() > TailleMaxFichierRegistre) return ERREUR_FICHIER_TROP_GRAND;
  return AnalyserFichier(octets, ANoeud);
}

// Replaces the root file with the text of ANoeud: all of it, or nothing.
int EnregistrerRacine(RacineRegistre ARacine, const QString& AFichier, const TypeNoeud& ANoeud) {
  const QByteArray texte = TexteFichier(ANoeud);
  if (texte.size() > TailleMaxFichierRegistre) return ERREUR_FICHIER_TROP_GRAND;
  // Written whole beside it, synced, renamed over it and its folder synced, every error seen: the
  // former file stays in place until the new one is whole. A new file is its owner's alone; an
  // existing one keeps the rights an administrator gave it.
  switch (RemplacerFichierDurable(AFichier, texte, S_IRUSR | S_IWUSR)) {
    case TResultatRemplacement::Fait: return ERREUR_AUCUNE;
    case TResultatRemplacement::NomNonDurable: {
      // The new file holds the name: every reader and a clean restart see the change. Told as a
      // failure, it would come back at the next start; only a power cut may still undo it, and
      // that is said.
      const int erreur = errno;
      if (GAvisNonDurable) GAvisNonDurable(ARacine, AFichier, erreur);
      return ERREUR_AUCUNE;
    }
    case TResultatRemplacement::Echec: break;
  }
  return ERREUR_ECRITURE;
}

// What a change reports: where it stopped, and whether there is anything to write.
struct TypeChangement {
  EtapeRegistre Etape = EtapeRegistre::Cle;
  bool Modifie = false;
};

int Finir(int ACode, EtapeRegistre AEtape, EtapeRegistre* ASortie) {
  if (ACode && ASortie) *ASortie = AEtape;
  return ACode;
}

// One change of a root: under the file's lock, the file is read once, AChanger changes the
// memory copy (setting the step a failure of the write belongs to), and the file is replaced
// once. ACreer: a missing file (and folder) is created; otherwise a missing file is a missing key.
template <class F>
int ChangerRacine(RacineRegistre ARacine, bool ACreer, EtapeRegistre* AEtape, F AChanger) {
  const QString fichier = FichierRacineRegistre(ARacine);
  const QString dossier = DossierRacineRegistre(ARacine);
  // Nothing is made nor written where another user could replace it from above.
  if (RefusCheminRemplacable(fichier).Refuse()) return Finir(ERREUR_FICHIER_NON_SUR, EtapeRegistre::Cle, AEtape);
  if (!QFileInfo::exists(dossier)) {
    if (!ACreer) return Finir(ERREUR_FICHIER_INTROUVABLE, EtapeRegistre::Cle, AEtape);
    // Each level made is its owner's alone and synced into its parent.
    if (!CreerDossiersSynchronises(dossier, S_IRWXU)) return Finir(ERREUR_ACCES_REFUSE, EtapeRegistre::Cle, AEtape);
  }
  if (!VerrouSur(fichier + QStringLiteral(".lock"))) return Finir(ERREUR_FICHIER_NON_SUR, EtapeRegistre::Cle, AEtape);
  QLockFile verrou(fichier + QStringLiteral(".lock"));
  if (!verrou.tryLock(AttenteVerrouMs))
    return Finir(verrou.error() == QLockFile::LockFailedError ? ERREUR_VERROU : ERREUR_ACCES_REFUSE,
                 EtapeRegistre::Cle, AEtape);
  TypeNoeud racine;
  bool existe = false;
  if (const int e = ChargerRacine(ARacine, racine, existe)) return Finir(e, EtapeRegistre::Cle, AEtape);
  if (!existe && !ACreer) return Finir(ERREUR_FICHIER_INTROUVABLE, EtapeRegistre::Cle, AEtape);
  // A file the system may not change (read-only) is not replaced behind its back.
  if (existe && !QFileInfo(fichier).isWritable()) return Finir(ERREUR_ACCES_REFUSE, EtapeRegistre::Cle, AEtape);
  TypeChangement changement;
  if (const int e = AChanger(racine, changement)) return Finir(e, changement.Etape, AEtape);
  if (!changement.Modifie && existe) return ERREUR_AUCUNE;
  return Finir(EnregistrerRacine(ARacine, fichier, racine), changement.Etape, AEtape);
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

// The stored text of a value, or ERREUR_DONNEES_INVALIDES for bytes that do not fit the type.
int TexteStocke(const TypeValeurBrute& AValeur, QString& AStocke) {
  switch (AValeur.Type) {
    case TypeValeurRegistre::Chaine: {
      QString texte = TexteUtf16(AValeur.Octets);
      if (texte.endsWith(QChar(0))) texte.chop(1);
      AStocke = PrefixeChaine + texte;
      return ERREUR_AUCUNE;
    }
    case TypeValeurRegistre::Entier: {
      if (AValeur.Octets.size() != 4) return ERREUR_DONNEES_INVALIDES;
      const uint32_t v = qFromLittleEndian<uint32_t>(AValeur.Octets.constData());
      AStocke = PrefixeEntier + QStringLiteral("%1").arg(v, 8, 16, QChar(u'0'));
      return ERREUR_AUCUNE;
    }
    case TypeValeurRegistre::MultiChaine:
      AStocke = PrefixeMultiChaine + TexteUtf16(AValeur.Octets);
      return ERREUR_AUCUNE;
    case TypeValeurRegistre::Binaire:
      AStocke = PrefixeBinaire + QString::fromLatin1(AValeur.Octets.toHex());
      return ERREUR_AUCUNE;
  }
  return ERREUR_DONNEES_INVALIDES;
}

}  // namespace

int TexteRacineRelue(const QByteArray& AOctets, QByteArray& ATexte) {
  TypeNoeud racine;
  const int code = AnalyserFichier(AOctets, racine);
  ATexte = code == ERREUR_AUCUNE ? TexteFichier(racine) : QByteArray();
  return code;
}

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

TypeRefusFichierRegistre RefusFichierRacineRegistre(RacineRegistre ARacine) {
  TypeRefusFichierRegistre r;
  const QString fichier = FichierRacineRegistre(ARacine);
  for (const QString& f : {fichier, fichier + QStringLiteral(".lock")}) {
    struct stat etat {};
    if (::lstat(QFile::encodeName(f).constData(), &etat) != 0) continue;
    RaisonRefusFichierRegistre raison = RaisonRefus(etat);
    // The lock file only says who holds the lock: others may write it without steering anything.
    if (f != fichier && raison == RaisonRefusFichierRegistre::ModifiableParAutres) raison = RaisonRefusFichierRegistre::Aucune;
    if (raison == RaisonRefusFichierRegistre::Aucune) continue;
    r.Raison = raison;
    r.Fichier = f;
    r.Proprietaire = qint64(etat.st_uid);
    r.Droits = uint(etat.st_mode);
    return r;
  }
  if (TypeRefusChemin chemin = RefusCheminRemplacable(fichier); chemin.Refuse()) {
    r.Raison = RaisonRefusFichierRegistre::Chemin;
    r.Fichier = fichier;
    r.Chemin = std::move(chemin);
  }
  return r;
}

void DefinirAvisRegistreNonDurable(TypeAvisRegistreNonDurable AAvis) { GAvisNonDurable = AAvis; }

int OuvrirCleRegistre(RacineRegistre ARacine, const QString& AChemin) {
  TypeNoeud racine;
  bool existe = false;
  if (const int e = ChargerRacine(ARacine, racine, existe)) return e;
  return ResoudreCle(racine, Segments(AChemin)) ? ERREUR_AUCUNE : ERREUR_FICHIER_INTROUVABLE;
}

int ListerSousClesRegistre(RacineRegistre ARacine, const QString& AChemin, QStringList& ANoms) {
  ANoms.clear();
  TypeNoeud racine;
  bool existe = false;
  if (const int e = ChargerRacine(ARacine, racine, existe)) return e;
  const TypeNoeud* cle = ResoudreCle(racine, Segments(AChemin));
  if (!cle) return ERREUR_FICHIER_INTROUVABLE;
  for (const auto& [nom, enfant] : cle->Enfants) {
    const std::optional<QString> decode = DecoderNom(nom);
    ANoms.append(decode ? *decode : nom);
  }
  return ERREUR_AUCUNE;
}

int CreerCleRegistre(RacineRegistre ARacine, const QString& AChemin) {
  const QStringList segments = Segments(AChemin);
  if (segments.size() > ProfondeurMaxCleRegistre) return ERREUR_DONNEES_INVALIDES;
  return ChangerRacine(ARacine, true, nullptr, [&](TypeNoeud& ARacineFichier, TypeChangement& AChangement) {
    CreerNiveaux(ARacineFichier, segments, AChangement.Modifie);
    return ERREUR_AUCUNE;
  });
}

int LireValeurRegistre(RacineRegistre ARacine, const QString& AChemin, const QString& ANom, TypeValeurBrute& AValeur,
                       EtapeRegistre* AEtape) {
  TypeNoeud racine;
  bool existe = false;
  if (const int e = ChargerRacine(ARacine, racine, existe)) return Finir(e, EtapeRegistre::Cle, AEtape);
  TypeNoeud* cle = ResoudreCle(racine, Segments(AChemin));
  if (!cle) return Finir(ERREUR_FICHIER_INTROUVABLE, EtapeRegistre::Cle, AEtape);
  const auto it = TrouverEntree(cle->Valeurs, ANom);
  if (it == cle->Valeurs.end()) return Finir(ERREUR_FICHIER_INTROUVABLE, EtapeRegistre::Valeur, AEtape);
  const QString& stocke = it->second;
  if (stocke.startsWith(PrefixeEntier)) {
    bool ok = false;
    const uint32_t v = stocke.mid(PrefixeEntier.size()).toUInt(&ok, 16);
    if (!ok) return Finir(ERREUR_DONNEES_INVALIDES, EtapeRegistre::Valeur, AEtape);
    AValeur.Type = TypeValeurRegistre::Entier;
    AValeur.Octets = QByteArray(4, '\0');
    qToLittleEndian(v, AValeur.Octets.data());
  } else if (stocke.startsWith(PrefixeBinaire)) {
    const QStringView hexa = QStringView(stocke).mid(PrefixeBinaire.size());
    const bool bienForme = hexa.size() % 2 == 0 && std::all_of(hexa.begin(), hexa.end(), [](QChar c) {
                             return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
                           });
    if (!bienForme) return Finir(ERREUR_DONNEES_INVALIDES, EtapeRegistre::Valeur, AEtape);
    AValeur.Type = TypeValeurRegistre::Binaire;
    AValeur.Octets = QByteArray::fromHex(hexa.toLatin1());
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
                         const TypeValeurBrute& AValeur, EtapeRegistre* AEtape) {
  QString stocke;
  if (const int e = TexteStocke(AValeur, stocke)) return Finir(e, EtapeRegistre::Valeur, AEtape);
  const QStringList segments = Segments(AChemin);
  if (segments.size() > ProfondeurMaxCleRegistre) return Finir(ERREUR_DONNEES_INVALIDES, EtapeRegistre::Cle, AEtape);
  return ChangerRacine(ARacine, true, AEtape, [&](TypeNoeud& ARacineFichier, TypeChangement& AChangement) {
    // Writing the file creates the key when it was missing: a failure then is the key's.
    TypeNoeud& cle = CreerNiveaux(ARacineFichier, segments, AChangement.Modifie);
    AChangement.Etape = AChangement.Modifie ? EtapeRegistre::Cle : EtapeRegistre::Valeur;
    const auto it = TrouverEntree(cle.Valeurs, ANom);
    if (it == cle.Valeurs.end()) cle.Valeurs.emplace(EncoderNom(ANom), stocke);
    else if (it->second != stocke) it->second = stocke;
    else return ERREUR_AUCUNE;
    AChangement.Modifie = true;
    return ERREUR_AUCUNE;
  });
}

int EcrireValeursRegistre(RacineRegistre ARacine, const QString& AChemin, const std::vector<TypeEcritureRegistre>& AValeurs,
                          EtapeRegistre* AEtape) {
  std::vector<std::optional<QString>> stockes;
  stockes.reserve(AValeurs.size());
  for (const TypeEcritureRegistre& v : AValeurs) {
    if (!v.Valeur) {
      stockes.emplace_back();
      continue;
    }
    QString stocke;
    if (const int e = TexteStocke(*v.Valeur, stocke)) return Finir(e, EtapeRegistre::Valeur, AEtape);
    stockes.emplace_back(std::move(stocke));
  }
  const QStringList segments = Segments(AChemin);
  if (segments.size() > ProfondeurMaxCleRegistre) return Finir(ERREUR_DONNEES_INVALIDES, EtapeRegistre::Cle, AEtape);
  return ChangerRacine(ARacine, true, AEtape, [&](TypeNoeud& ARacineFichier, TypeChangement& AChangement) {
    TypeNoeud& cle = CreerNiveaux(ARacineFichier, segments, AChangement.Modifie);
    AChangement.Etape = AChangement.Modifie ? EtapeRegistre::Cle : EtapeRegistre::Valeur;
    for (size_t i = 0; i < AValeurs.size(); ++i) {
      const auto it = TrouverEntree(cle.Valeurs, AValeurs[i].Nom);
      if (!stockes[i]) {
        if (it == cle.Valeurs.end() || it->first == MarqueCle) continue;
        cle.Valeurs.erase(it);
      } else if (it == cle.Valeurs.end()) {
        cle.Valeurs.emplace(EncoderNom(AValeurs[i].Nom), *stockes[i]);
      } else if (it->second != *stockes[i]) {
        it->second = *stockes[i];
      } else {
        continue;
      }
      AChangement.Modifie = true;
    }
    return ERREUR_AUCUNE;
  });
}

int SupprimerValeurRegistre(RacineRegistre ARacine, const QString& AChemin, const QString& ANom,
                            EtapeRegistre* AEtape) {
  const QStringList segments = Segments(AChemin);
  return ChangerRacine(ARacine, false, AEtape, [&](TypeNoeud& ARacineFichier, TypeChangement& AChangement) {
    TypeNoeud* cle = ResoudreCle(ARacineFichier, segments);
    if (!cle) return ERREUR_FICHIER_INTROUVABLE;
    AChangement.Etape = EtapeRegistre::Valeur;
    const auto it = TrouverEntree(cle->Valeurs, ANom);
    if (it == cle->Valeurs.end()) return ERREUR_FICHIER_INTROUVABLE;
    cle->Valeurs.erase(it);
    AChangement.Modifie = true;
    return ERREUR_AUCUNE;
  });
}

int SupprimerCleRegistre(RacineRegistre ARacine, const QString& AChemin, const QString& ANom, EtapeRegistre* AEtape) {
  const QStringList parent = Segments(AChemin);
  const QStringList sousCle = Segments(ANom);
  if (sousCle.isEmpty()) return Finir(ERREUR_ACCES_REFUSE, EtapeRegistre::Valeur, AEtape);  // a root is never deleted
  return ChangerRacine(ARacine, false, AEtape, [&](TypeNoeud& ARacineFichier, TypeChangement& AChangement) {
    if (!ResoudreCle(ARacineFichier, parent)) return ERREUR_FICHIER_INTROUVABLE;
    AChangement.Etape = EtapeRegistre::Valeur;
    // The key's own parent; values spelled like the key stay where they are.
    TypeNoeud* dessus = ResoudreCle(ARacineFichier, parent + sousCle.first(sousCle.size() - 1));
    if (!dessus) return ERREUR_FICHIER_INTROUVABLE;
    const auto it = TrouverEntree(dessus->Enfants, sousCle.back());
    if (it == dessus->Enfants.end()) return ERREUR_FICHIER_INTROUVABLE;
    dessus->Enfants.erase(it);
    AChangement.Modifie = true;
    return ERREUR_AUCUNE;
  });
}

}  // namespace plateforme
