/*
 * Builds and checks translation tables. LireChaines scans a chaines text for
 * cle="NAME">TEXT</chaine> items and makes one translation per key. It decodes the XML entities
 * and turns line ends into CR LF; DefautModuleChaines uses it to say why bytes are not a whole
 * module. AppliquerDRC reads a DRC text's #define lines to give each translation its number and
 * module, and compares it with the compiled literal. Where the format specifiers differ, it puts
 * the compiled text back. TTableTraductions owns its items in a map by lowercased key and points
 * into them from a second map by (number, module). TexteChainesDuCatalogue writes a chaines text
 * from the catalogue.
 */
#include "table_traductions.h"

#include "chaines_utilitaires.h"
#include "format.h"
#include "trace.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace {

// The five XML entities. Unknown or malformed entities are left as they are: a translation file
// with a stray "&" still loads.
class TEntitesTraduction : public TTableEntites {
 public:
  // One of the five characters gives its named entity; any other gives its decimal reference, so
  // 233 gives "&#233;".
  QString EntiteDuCaractere(char32_t ACode) const override {
    for (const auto& e : Entites)
      if (e.Code == ACode) return QString::fromLatin1(e.Nom);
    return QStringLiteral("&#%1;").arg(uint(ACode));
  }
  QString RemplacerNomsEntitesParCodes(const QString& ATexte) const override {
    QString r = ATexte;
    // Each named entity becomes its decimal reference, e.g. "&lt;" becomes "&#60;"; the reverse
    // method below maps them back.
    for (const auto& e : Entites) r.replace(QLatin1String(e.Nom), QStringLiteral("&#%1;").arg(uint(e.Code)));
    return r;
  }
  QString RemplacerCodesEntitesParNoms(const QString& ATexte) const override {
    QString r = ATexte;
    for (const auto& e : Entites) r.replace(QStringLiteral("&#%1;").arg(uint(e.Code)), QLatin1String(e.Nom));
    return r;
  }

 private:
  struct Entite {
    char32_t Code;
    const char* Nom;
  };
  // The lookups take these entries in this order, and each character has one name.
  static constexpr Entite Entites[] = {{34, "&quot;"}, {38, "&amp;"}, {60, "&lt;"}, {62, "&gt;"}, {39, "&apos;"}};
};

const TEntitesTraduction& EntitesTraduction() {
  static const TEntitesTraduction entites;
  return entites;
}

QString Decoder(const QString& ATexte) { return DecoderEntitesNumeriques(ATexte, EntitesTraduction(), false); }

QString VersCRLF(const QString& ATexte) { return AjusterFinsDeLigne(ATexte, TypeStyleFinLigne::CRLF); }

QString EntreGuillemets(const QString& ATexte) { return u'"' + ATexte + u'"'; }

// Ends a name in a DRC list's literal lines.
bool FinNomDRC(QChar ACaractere) {
  return ACaractere == u'\t' || ACaractere == u',' || ACaractere == u'\r' || ACaractere == u'\n';
}

// Lets the index key on views into the DRC text without copying names; the views live only as long
// as that text, within one AppliquerDRC call.
struct HachageVue {
  size_t operator()(QStringView AVue) const noexcept { return qHash(AVue); }
};

// The arguments a format text uses, by index, with the kinds asked of each; nullopt when the text
// is not a valid format. Follows the grammar of Format.
using TypeSignature = std::map<int, std::set<char>>;
// Examples: "%s a %d" gives {0:{s}, 1:{i}}; "%1:s %0:d" gives {1:{s}, 0:{i}}; "%*d" gives {0:{i}}
// for the star and {1:{i}} for the value; "%%" adds nothing.
std::optional<TypeSignature> Signature(QStringView AFormat) {
  TypeSignature s;
  int prochain = 0;
  const qsizetype n = AFormat.size();
  qsizetype i = 0;
  while (i < n) {
    if (AFormat[i] != u'%') {
      ++i;
      continue;
    }
    ++i;
    // A lone "%" at the end makes the text invalid.
    if (i >= n) return std::nullopt;
    if (AFormat[i] == u'%') {
      ++i;
      continue;
    }
    bool valide = true;
    auto nombre = [&]() -> int {
      if (i < n && AFormat[i] == u'*') {
        ++i;
        s[prochain++].insert('i');
        return 0;
      }
      if (i >= n || !AFormat[i].isDigit()) return -1;
      // A run of any length is read; past the largest width Format accepts, the value stops
      // growing (the format is invalid anyway) rather than overflowing.
      int64_t v = 0;
      while (i < n && AFormat[i].isDigit()) {
        if (valide) v = v * 10 + AFormat[i].digitValue();
        // Once past 100000 the value stops growing and valide is cleared, which makes the whole
        // text invalid below.
        if (v > 100000) valide = false;
        ++i;
      }
      return valide ? int(v) : 0;
    };
    int valeur = nombre();
    bool indexe = false;
    if (i < n && AFormat[i] == u':') {
      // An index sets the next argument; "%:s", with no number before the colon, means argument 0.
      prochain = valeur < 0 ? 0 : valeur;
      ++i;
      indexe = true;
    }
    // After an index, or when the spec did not start with a number, an optional "-" and a width
    // may follow; a number read without a colon was already the width. In "%-5s" the first read
    // meets "-" and gives -1, and this read takes the 5.
    if (indexe || valeur == -1) {
      if (i < n && AFormat[i] == u'-') ++i;
      nombre();
    }
    if (i < n && AFormat[i] == u'.') {
      ++i;
      nombre();
    }
    if (!valide || i >= n) return std::nullopt;
    // The type letter is read in any case; any letter outside the switch makes the text invalid.
    const char16_t type = AFormat[i].toLower().unicode();
    ++i;
    char genre = 0;
    switch (type) {
      case u'd': case u'u': case u'x': genre = 'i'; break;
      case u'e': case u'f': case u'g': case u'n': case u'm': genre = 'r'; break;
      case u'p': genre = 'p'; break;
      case u's': genre = 's'; break;
      default: return std::nullopt;
    }
    // The argument gets its kind, and the next spec without an index uses the following one, also
    // after an indexed spec.
    s[prochain++].insert(genre);
  }
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Table

bool TTableTraductions::CreerTraduction(const QString& ACle, uint16_t AIdRessource, const QString& AValeur,
                                        TypeHandleModule AModule) {
  // Keys are unique case-insensitively: a second key differing only in case is refused and the
  // first item is kept, while FCle keeps the spelling it was given.
  const QString cle = CleMinuscule(ACle);
  if (FDictParCle.count(cle)) return false;
  auto article = std::make_unique<TTraduction>(TTraduction{ACle, AIdRessource, AModule, AValeur});
  // The pair (0, 0) is not indexed, so items read from a chaines file are found only by key until
  // AppliquerDRC numbers them.
  if (AIdRessource != 0 || AModule != 0) FDictParIdRessource[{AIdRessource, AModule}] = article.get();
  FDictParCle.emplace(cle, std::move(article));
  return true;
}

void TTableTraductions::ModifierTraduction(TTraduction* AArticleTraduction, uint16_t AIdRessource,
                                           TypeHandleModule AModule) {
  if (!AArticleTraduction) return;
  // The old number entry is erased only if it still points to this item, so another item that took
  // the pair keeps it.
  auto ancien = FDictParIdRessource.find({AArticleTraduction->FIdRessource, AArticleTraduction->FModule});
  if (ancien != FDictParIdRessource.end() && ancien->second == AArticleTraduction) FDictParIdRessource.erase(ancien);
  AArticleTraduction->FIdRessource = AIdRessource;
  AArticleTraduction->FModule = AModule;
  // A pair held by another item now points to this one; that item stays reachable by key only.
  if (AIdRessource != 0 || AModule != 0) FDictParIdRessource[{AIdRessource, AModule}] = AArticleTraduction;
}

TTraduction* TTableTraductions::ChercherTraduction(const QString& ACle) const {
  auto it = FDictParCle.find(CleMinuscule(ACle));
  return it == FDictParCle.end() ? nullptr : it->second.get();
}

TTraduction* TTableTraductions::ChercherTraduction(uint16_t AIdRessource, TypeHandleModule AModule) const {
  auto it = FDictParIdRessource.find({AIdRessource, AModule});
  return it == FDictParIdRessource.end() ? nullptr : it->second;
}

void TTableTraductions::PersonnaliserTraductions(IPersonnalisationTraductions* APersonnalisation) {
  if (!APersonnalisation) return;
  // Each value is handed to the personalisation, which may change it in place.
  for (auto& [cle, article] : FDictParCle) APersonnalisation->Personnaliser(article->FValeur);
}

std::vector<std::pair<QString, QString>> TTableTraductions::Valeurs() const {
  std::vector<std::pair<QString, QString>> valeurs;
  valeurs.reserve(FDictParCle.size());
  // Keys come out in their lowercased form, which is what RemplacerValeurs looks up, so Valeurs'
  // pairs can be fed back.
  for (const auto& [cle, article] : FDictParCle) valeurs.emplace_back(cle, article->FValeur);
  return valeurs;
}

void TTableTraductions::RemplacerValeurs(const std::vector<std::pair<QString, QString>>& AValeurs) {
  for (const auto& [cle, valeur] : AValeurs)
    if (auto it = FDictParCle.find(cle); it != FDictParCle.end()) it->second->FValeur = valeur;
}

void TTableTraductions::VerifierCompteursDeReferences(TCustomTraceur* ATraceur) const {
  if (!ATraceur) return;
  for (const auto& [cle, article] : FDictParCle) {
    // Items whose keys carry these two prefixes are not reported.
    if (article->FCle.startsWith(QLatin1String("RTLConsts_")) || article->FCle.startsWith(QLatin1String("SysConst_")))
      continue;
    // Static texts (literals) have no shared block to count.
    if (article->FValeur.isDetached() || article->FValeur.isEmpty() || !article->FValeur.data_ptr().d_ptr()) continue;
    // The table's own hold is taken off: a count of 3 means two other holders of the same text
    // block.
    const int holders = int(const_cast<QString&>(article->FValeur).data_ptr().d_ptr()->ref_.loadRelaxed()) - 1;
    if (holders > 0)
      ATraceur->TracerChaine(QStringLiteral("Le compteur de références de Txt_('%0:s') est %1:d"),
                             {article->FCle, holders});
  }
}

// ---------------------------------------------------------------------------------------------
// Readers

void LireChaines(const QByteArray& AOctets, TTableTraductions& ATable, TCustomTraceur* ATrace) {
  // Markers are searched in order, without an XML parser. The loop ends at the first item missing
  // a marker, and a repeated key keeps its first text because CreerTraduction refuses the rest.
  const QString texte = QString::fromUtf8(AOctets);
  const QString ouverture = QStringLiteral("cle=\"");
  const QString finNom = QStringLiteral("\">");
  const QString finTexte = QStringLiteral("</chaine>");
  qsizetype pos = 0;
  while (true) {
    const qsizetype debut = texte.indexOf(ouverture, pos);
    if (debut < 0) return;
    const qsizetype debutNom = debut + ouverture.size();
    const qsizetype finN = texte.indexOf(finNom, debutNom);
    if (finN < 0) return;
    QString nom = texte.mid(debutNom, finN - debutNom);
    // Spaces around a key are only traced; the key keeps them.
    if (ATrace && !nom.isEmpty() && (nom.front().isSpace() || nom.back().isSpace()))
      ATrace->TracerChaine(QStringLiteral("    Il y a des espaces en début ou en fin de la clé '") + nom + u'\'');
    nom = Decoder(nom);
    const qsizetype debutTexte = finN + finNom.size();
    const qsizetype finT = texte.indexOf(finTexte, debutTexte);
    if (finT < 0) return;
    // Items come in with number 0 and module 0.
    ATable.CreerTraduction(nom, 0, Decoder(VersCRLF(texte.mid(debutTexte, finT - debutTexte))), 0);
    pos = finT + finTexte.size();
  }
}

// Empty when the bytes read as a whole module, otherwise the reason in words.
QString DefautModuleChaines(const QByteArray& AOctets) {
  TTableTraductions table;
  LireChaines(AOctets, table, nullptr);
  if (table.NombreArticles() == 0) return QStringLiteral("aucun texte (fichier vide ou qui n'est pas un module)");
  // Cut short: a text begun after the last one ended, or a list opened and never closed.
  const QByteArrayView octets(AOctets);
  const qsizetype dernier = octets.lastIndexOf(QByteArrayView("</chaine>"));
  // A cle=" after the last </chaine> is an item that was begun but not ended.
  const bool texteCommence = octets.sliced(dernier < 0 ? 0 : dernier).contains(QByteArrayView("cle=\""));
  // A "<chaines" whose bytes, once trimmed, do not end with "</chaines>" is a list never closed.
  const bool listeOuverte = octets.contains(QByteArrayView("<chaines")) && !octets.trimmed().endsWith("</chaines>");
  if (texteCommence || listeOuverte) return QStringLiteral("fichier tronqué");
  return QString();
}

// Reads the literal at APosition, with an optional L prefix. It understands \r, \n and \x with
// four hex digits, so \x0041 gives "A". Any other escaped character stands for itself (\" gives a
// quote), and \x without four readable hex digits keeps the x. Without an opening quote it gives
// "" and leaves APosition unchanged.
QString LireLitteralDRC(QStringView ATexte, qsizetype& APosition) {
  qsizetype i = APosition;
  const qsizetype n = ATexte.size();
  if (i < n && ATexte[i] == u'L') ++i;
  if (i >= n || ATexte[i] != u'"') return QString();
  ++i;
  QString r;
  while (i < n && ATexte[i] != u'"') {
    QChar c = ATexte[i++];
    if (c == u'\\' && i < n) {
      c = ATexte[i++];
      if (c == u'r') {
        c = QChar(u'\r');
      } else if (c == u'n') {
        c = QChar(u'\n');
      } else if (c == u'x' && i + 4 <= n) {
        bool ok = false;
        const uint code = ATexte.mid(i, 4).toUInt(&ok, 16);
        if (ok) {
          c = QChar(char16_t(code));
          i += 4;
        }
      }
    }
    r += c;
  }
  // The position moves past the closing quote, or to the end when the literal is not closed.
  APosition = i < n ? i + 1 : n;
  return VersCRLF(r);
}

void AppliquerDRC(const QString& ATexte, TypeHandleModule AModule, TTableTraductions& ATable, bool AComparerValeurs,
                  bool ASignalerInconnues, TCustomTraceur* ATrace, std::vector<TypeTraductionRefusee>& ARefus) {
  const QString define = QStringLiteral("#define ");
  // The literals' lines ("\tNAME,\t" then the literal), indexed by name in one pass over the text:
  // the positions of each name's tab, in text order. A name never holds a tab, a comma or a line
  // break, so each tab begins at most one candidate and the text is read once, however many names
  // have no literal.
  std::unordered_map<QStringView, std::vector<qsizetype>, HachageVue> lignesLitteraux;
  bool indexees = false;
  // The index is built on the first literal requested, so a DRC text with no known define is never
  // scanned for literals.
  auto indexer = [&]() {
    indexees = true;
    const qsizetype n = ATexte.size();
    qsizetype tab = ATexte.indexOf(u'\t');
    while (tab >= 0) {
      qsizetype i = tab + 1;
      while (i < n && !FinNomDRC(ATexte[i])) ++i;
      // A candidate counts only when its name is non-empty and is followed by ",\t", the shape of
      // TexteDRCDuCatalogue's table lines.
      if (i + 1 < n && i > tab + 1 && ATexte[i] == u',' && ATexte[i + 1] == u'\t')
        lignesLitteraux[QStringView(ATexte).sliced(tab + 1, i - tab - 1)].push_back(tab);
      // When a tab ended the name, the scan goes on from that tab, so it may start the next
      // candidate.
      tab = i < n && ATexte[i] == u'\t' ? i : ATexte.indexOf(u'\t', i);
    }
  };
  qsizetype curseurLitteraux = 0;
  // The literal of a name, searched from the end of the previous one.
  auto litteral = [&](const QString& ANom) -> QString {
    if (!indexees) indexer();
    const auto lignes = lignesLitteraux.find(QStringView(ANom));
    if (lignes == lignesLitteraux.end()) return QString();
    // Each name's positions are in text order. lower_bound picks the first line of that name at or
    // after the cursor, and the cursor moves past each literal read. Literals are therefore found
    // when they come in the order of their define lines; a line before the cursor gives "".
    const auto p = std::lower_bound(lignes->second.begin(), lignes->second.end(), curseurLitteraux);
    if (p == lignes->second.end()) return QString();
    // Skips the tab, the name, the comma and the second tab: a tab at 100 before "AB" puts the
    // literal at 105.
    qsizetype debut = *p + ANom.size() + 3;
    QString v = LireLitteralDRC(ATexte, debut);
    curseurLitteraux = debut;
    return v;
  };
  qsizetype pos = 0;
  while ((pos = ATexte.indexOf(define, pos)) >= 0) {
    const qsizetype debutNom = pos + define.size();
    const qsizetype blanc = ATexte.indexOf(u' ', debutNom);
    if (blanc < 0) return;
    pos = blanc + 1;
    const QString nom = ATexte.mid(debutNom, blanc - debutNom);
    bool ok = false;
    // The number is read from the five characters after the space: "#define X 1036\r\n" gives
    // "1036\r", trimmed to 1036. A value over 0xFFFF or a non-number skips the line.
    const uint id = ATexte.mid(blanc + 1, 5).trimmed().toUInt(&ok);
    if (!ok || id > 0xFFFF || nom.isEmpty()) continue;
    if (TTraduction* article = ATable.ChercherTraduction(nom)) {
      // A name that already has a number, from an earlier define in this or a previous DRC text,
      // raises with the name appended to the message.
      if (article->FIdRessource != 0) throw Exception(LireChaine(Traduction_RS_ChaineDupliquee) + nom);
      ATable.ModifierTraduction(article, uint16_t(id), AModule);
      const QString compile = litteral(nom);
      if (AComparerValeurs && ATrace && compile != article->FValeur) {
        ATrace->TracerChaine(QStringLiteral("    La chaîne de ressource ") + nom +
                             QStringLiteral(" n'a pas la même valeur dans le code et dans la base de traductions"));
        ATrace->TracerChaine(QStringLiteral("        Valeur dans le code : ") + EntreGuillemets(compile));
        ATrace->TracerChaine(QStringLiteral("        Valeur dans la base : ") + EntreGuillemets(article->FValeur));
      }
      // A translation whose format arguments differ from the compiled text's is recorded as
      // refused and replaced by the compiled text.
      if (!SpecificateursCompatibles(compile, article->FValeur)) {
        ARefus.push_back({article->FCle, article->FValeur, compile});
        article->FValeur = compile;
      }
    } else {
      const QString compile = litteral(nom);
      // An unknown name without a literal, or with an empty one, adds nothing.
      if (compile.isEmpty()) continue;
      if (ASignalerInconnues && ATrace)
        ATrace->TracerChaine(QStringLiteral("    Chaîne de ressource inconnue %0:s, valeur %1:s"),
                             {nom, EntreGuillemets(compile)});
      ATable.CreerTraduction(nom, uint16_t(id), compile, AModule);
    }
  }
}

// When the compiled text is not a valid format there is nothing to compare. Otherwise the
// translation must be valid and use the same arguments with the same kinds: "%s (%d)" and "%1:d
// %0:s" agree, "%d" and "%s" do not.
bool SpecificateursCompatibles(const QString& ATexteCompile, const QString& ATraduction) {
  const std::optional<TypeSignature> compile = Signature(ATexteCompile);
  if (!compile) return true;
  const std::optional<TypeSignature> traduction = Signature(ATraduction);
  return traduction && *traduction == *compile;
}

QByteArray TexteChainesDuCatalogue() {
  const TEntitesTraduction& entites = EntitesTraduction();
  // Escapes the five characters through the entity table, so LireChaines' markers cannot appear
  // inside a name or text.
  auto echapper = [&](const QString& ATexte) {
    QString r;
    for (QChar c : ATexte) {
      if (c == u'&' || c == u'<' || c == u'>' || c == u'"' || c == u'\'')
        r += entites.EntiteDuCaractere(c.unicode());
      else
        r += c;
    }
    return r;
  };
  QString r = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<chaines>\r\n");
  for (const TypeChaineRessource* c : TCatalogueChaines::Toutes())
    r += QStringLiteral("<chaine cle=\"") + echapper(TCatalogueChaines::NomRessource(*c)) + QStringLiteral("\">") +
         echapper(QString::fromUtf8(c->Texte)) + QStringLiteral("</chaine>\r\n");
  r += QStringLiteral("</chaines>\r\n");
  return r.toUtf8();
}
