/*
 * Compiles an expression once, through the cursor-based TAnalyseur, into a list of TEtape, each
 * holding an axis, a node test (with a TTestNom) and its TPredicat list. Selectionner then maps a
 * node list step by step: for each context node it gathers the axis candidates, filters them by
 * each predicate in turn, and merges them while dropping duplicates by node identity. When several
 * context nodes fed a step, TOrdreDocument ranks the merged nodes so they come back in document
 * order. Node identity everywhere is the shared private pointer that TIdentiteNoeud exposes.
 */
#include "chemin_xpath.h"

#include "format.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNamedNodeMap>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace {

// The identity of a DOM node: QDomNode copies share one private node, which only a derived class
// can see.
class TIdentiteNoeud : public QDomNode {
 public:
  explicit TIdentiteNoeud(const QDomNode& ANoeud) : QDomNode(ANoeud) {}
  // impl is QDomNode's protected pointer to the shared private node, so every copy of one node
  // gives the same key.
  const void* Cle() const { return impl; }
};
// The key used by the duplicate sets and by TOrdreDocument.
const void* Cle(const QDomNode& ANoeud) { return TIdentiteNoeud(ANoeud).Cle(); }

// The name of a node without its prefix; nodes made without namespace support have only a name.
QString NomLocal(const QDomNode& ANoeud) {
  const QString local = ANoeud.localName();
  return local.isEmpty() ? ANoeud.nodeName() : local;
}

bool EstDeclarationEspace(const QDomNode& AAttribut) {
  const QString n = AAttribut.nodeName();
  // Namespace declarations are not attributes for XPath; attribute steps and attribute predicates
  // skip them.
  return n == QLatin1String("xmlns") || n.startsWith(QLatin1String("xmlns:"));
}

bool EstTexte(const QDomNode& ANoeud) { return ANoeud.isText() || ANoeud.isCDATASection(); }

// The string value of a node, as XPath defines it.
QString ValeurTexte(const QDomNode& ANoeud) {
  if (ANoeud.isElement()) return ANoeud.toElement().text();
  // A document's value is its document element's text, so nodes outside that element do not count.
  if (ANoeud.isDocument()) return ANoeud.toDocument().documentElement().text();
  return ANoeud.nodeValue();
}

bool EstCaractereNom(QChar c, bool APremier) {
  if (c.isLetter() || c == u'_') return true;
  if (APremier) return false;
  // ':' is never a name character, so a prefix stops Nom and TestNom handles the colon.
  return c.isDigit() || c == u'-' || c == u'.' || c.category() == QChar::Mark_NonSpacing;
}

}  // namespace

// --- The compiled form ---

struct TTestNom {
  bool AvecEspace = false;  // a prefix was written: the namespace must match
  QString EspaceUri;
  QString Local;  // "*" for any name

  // Unprefixed "item" matches only nodes with no namespace, so it misses <p:item xmlns:p="u">;
  // "p:item" with p mapped to "u" matches it. Unprefixed "*" matches any namespace.
  bool Correspond(const QDomNode& ANoeud) const {
    if (AvecEspace) {
      if (ANoeud.namespaceURI() != EspaceUri) return false;
    } else if (Local != QLatin1String("*") && !ANoeud.namespaceURI().isEmpty()) {
      return false;
    }
    return Local == QLatin1String("*") || NomLocal(ANoeud) == Local;
  }
};

// One bracketed predicate: Position and Dernier look only at the candidate's position; the other
// kinds read the values of FOperande. FNombre selects a numeric comparison against FValeurNombre
// instead of an exact text match against FLitteral.
struct TPredicat {
  enum class Genre { Position, Dernier, Existe, Egal, Different };
  enum class Operande { Attribut, Enfant, Texte, Soi, Nom, NomLocal };
  Genre FGenre = Genre::Position;
  int FPosition = 0;
  Operande FOperande = Operande::Soi;
  TTestNom FNom;  // for an attribute or a child
  QString FLitteral;
  bool FNombre = false;
  double FValeurNombre = 0;

  // The values of the operand for one node (a node set gives one value per node).
  QStringList Valeurs(const QDomNode& ANoeud) const {
    QStringList r;
    switch (FOperande) {
      case Operande::Attribut: {
        const QDomNamedNodeMap attributs = ANoeud.attributes();
        for (int i = 0; i < attributs.count(); ++i) {
          const QDomNode a = attributs.item(i);
          if (!EstDeclarationEspace(a) && FNom.Correspond(a)) r << a.nodeValue();
        }
        break;
      }
      case Operande::Enfant:
        for (QDomNode e = ANoeud.firstChild(); !e.isNull(); e = e.nextSibling())
          if (e.isElement() && FNom.Correspond(e)) r << ValeurTexte(e);
        break;
      case Operande::Texte:
        for (QDomNode e = ANoeud.firstChild(); !e.isNull(); e = e.nextSibling())
          if (EstTexte(e)) r << e.nodeValue();
        break;
      case Operande::Soi: r << ValeurTexte(ANoeud); break;
      case Operande::Nom: r << ANoeud.nodeName(); break;
      case Operande::NomLocal: r << NomLocal(ANoeud); break;
    }
    return r;
  }

  bool Egal(const QString& AValeur) const {
    // Literal comparison is exact, with no trimming or case folding.
    if (!FNombre) return AValeur == FLitteral;
    bool ok = false;
    // Trimmed text parsed as a double; a value that does not parse is never equal, and therefore
    // always counts as different.
    const double v = AValeur.trimmed().toDouble(&ok);
    return ok && v == FValeurNombre;
  }

  bool Vrai(const QDomNode& ANoeud, int APosition, int ADernier) const {
    switch (FGenre) {
      case Genre::Position: return APosition == FPosition;
      case Genre::Dernier: return APosition == ADernier;
      case Genre::Existe: {
        const QStringList v = Valeurs(ANoeud);
        // These operands always give exactly one value, so existence means that value is not
        // empty: "[.]" holds only for a node with text.
        if (FOperande == Operande::Nom || FOperande == Operande::NomLocal || FOperande == Operande::Soi)
          return !v.value(0).isEmpty();
        // A node-set operand exists when at least one node matched, even one with empty text.
        return !v.isEmpty();
      }
      case Genre::Egal:
      case Genre::Different: {
        const bool egal = FGenre == Genre::Egal;
        // True when any value satisfies the test; with no value both = and != are false, so
        // "[@a!='x']" rejects a node without a.
        for (const QString& v : Valeurs(ANoeud))
          if (Egal(v) == egal) return true;
        return false;
      }
    }
    return false;
  }
};

struct TCheminXPath::TEtape {
  enum class Axe { Enfant, Attribut, Soi, Parent, DescendantOuSoi };
  enum class Test { Nom, Texte, Noeud, Commentaire, Instruction };
  Axe FAxe = Axe::Enfant;
  Test FTest = Test::Noeud;
  TTestNom FNom;
  std::vector<TPredicat> FPredicats;

  // Selectionner calls Accepte only on the child and attribute axes; the other axes keep every
  // candidate.
  bool Accepte(const QDomNode& ANoeud) const {
    switch (FTest) {
      case Test::Nom:
        // On the attribute axis a name test accepts attributes other than namespace declarations;
        // on the child axis, elements only.
        return (FAxe == Axe::Attribut ? ANoeud.isAttr() && !EstDeclarationEspace(ANoeud) : ANoeud.isElement()) &&
               FNom.Correspond(ANoeud);
      case Test::Texte: return EstTexte(ANoeud);
      case Test::Noeud: return true;
      case Test::Commentaire: return ANoeud.isComment();
      case Test::Instruction: return ANoeud.isProcessingInstruction();
    }
    return false;
  }
};

// --- Compilation ---

namespace {

// Recursive descent over FTexte with the cursor FPos; every rejection goes through Refuser, or
// reports an unknown prefix.
class TAnalyseur {
 public:
  TAnalyseur(const QString& AExpression, const TypeEspacesNoms& AEspaces)
      : FTexte(AExpression), FEspaces(AEspaces) {}

  void Analyser(bool& AAbsolu, std::vector<TCheminXPath::TEtape>& AEtapes) {
    Blancs();
    // An empty or blank expression is refused.
    if (Fin()) Refuser();
    AAbsolu = false;
    if (Lit(u"//")) {
      AAbsolu = true;
      // A leading "//" becomes an explicit descendant-or-self step: "//a" is the document, then
      // every node below it, then their a children.
      AEtapes.push_back(DescendantOuSoi());
    } else if (Lit(u"/")) {
      AAbsolu = true;
      Blancs();
      // "/" alone keeps no step, so Selectionner returns the document node.
      if (Fin()) return;  // the document node alone
    }
    for (;;) {
      AEtapes.push_back(Etape());
      Blancs();
      if (Fin()) return;
      // After a step only the end, "//" or "/" may follow; a trailing "/" fails in the next Etape
      // when Nom finds no name.
      if (Lit(u"//"))
        AEtapes.push_back(DescendantOuSoi());
      else if (!Lit(u"/"))
        Refuser();
    }
  }

 private:
  using TEtape = TCheminXPath::TEtape;

  [[noreturn]] void Refuser() const {
    // The reported position is 1-based.
    throw EExceptionXPath(Format(LireChaine(SXPathNonPrisEnCharge), FTexte, int(FPos + 1)));
  }
  bool Fin() const { return FPos >= FTexte.size(); }
  QChar Courant() const { return Fin() ? QChar() : FTexte.at(FPos); }
  void Blancs() {
    while (!Fin() && Courant().isSpace()) ++FPos;
  }
  bool Lit(QStringView AJeton) {
    // Lit consumes only an exact match at the cursor and skips no blanks; Exiger skips them first.
    if (QStringView(FTexte).mid(FPos).startsWith(AJeton)) {
      FPos += AJeton.size();
      return true;
    }
    return false;
  }
  void Exiger(QStringView AJeton) {
    Blancs();
    if (!Lit(AJeton)) Refuser();
  }

  static TEtape DescendantOuSoi() {
    TEtape e;
    e.FAxe = TEtape::Axe::DescendantOuSoi;
    e.FTest = TEtape::Test::Noeud;
    return e;
  }

  QString Nom() {
    const qsizetype debut = FPos;
    if (Fin() || !EstCaractereNom(Courant(), true)) Refuser();
    while (!Fin() && EstCaractereNom(Courant(), false)) ++FPos;
    return FTexte.mid(debut, FPos - debut);
  }

  // A name test: "*", "name", "prefix:name" or "prefix:*".
  TTestNom TestNom() {
    TTestNom t;
    if (Lit(u"*")) {
      t.Local = QStringLiteral("*");
      return t;
    }
    const QString premier = Nom();
    // A single colon marks a prefix; "::" is left in place so Etape can refuse explicit axes.
    if (Courant() == u':' && FPos + 1 < FTexte.size() && FTexte.at(FPos + 1) != u':') {
      ++FPos;
      const auto uri = FEspaces.constFind(premier);
      // Unknown prefixes get their own message naming the prefix.
      if (uri == FEspaces.constEnd()) throw EExceptionXPath(Format(LireChaine(SXPathPrefixeInconnu), FTexte, premier));
      t.AvecEspace = true;
      t.EspaceUri = *uri;
      t.Local = Lit(u"*") ? QStringLiteral("*") : Nom();
      return t;
    }
    t.Local = premier;
    return t;
  }

  // "()" after a function name.
  bool Parentheses() {
    // Without "(" the cursor goes back so the word can be read again; any argument inside the
    // parentheses is refused.
    const qsizetype garde = FPos;
    Blancs();
    if (Lit(u"(")) {
      Blancs();
      if (Lit(u")")) return true;
      Refuser();
    }
    FPos = garde;
    return false;
  }

  TEtape Etape() {
    TEtape e;
    Blancs();
    // ".." is tried before "." because "." is its prefix. Both return before the predicate loop,
    // so "..[1]" is refused by Analyser.
    if (Lit(u"..")) {
      e.FAxe = TEtape::Axe::Parent;
      return e;
    }
    if (Lit(u".")) {
      e.FAxe = TEtape::Axe::Soi;
      return e;
    }
    if (Lit(u"@")) {
      e.FAxe = TEtape::Axe::Attribut;
      e.FTest = TEtape::Test::Nom;
      e.FNom = TestNom();
    } else if (Courant() == u'*') {
      e.FTest = TEtape::Test::Nom;
      e.FNom = TestNom();
    } else {
      const qsizetype debut = FPos;
      const QString mot = Nom();
      if (Courant() == u':' && FPos + 1 < FTexte.size() && FTexte.at(FPos + 1) == u':') Refuser();  // axes
      if (Parentheses()) {
        if (mot == QLatin1String("text")) e.FTest = TEtape::Test::Texte;
        else if (mot == QLatin1String("node")) e.FTest = TEtape::Test::Noeud;
        else if (mot == QLatin1String("comment")) e.FTest = TEtape::Test::Commentaire;
        else if (mot == QLatin1String("processing-instruction")) e.FTest = TEtape::Test::Instruction;
        else {
          // The cursor goes back to the word so the message points at the unknown function.
          FPos = debut;
          Refuser();
        }
      } else {
        // Not a function: the word is read again through TestNom, which also handles a prefix.
        FPos = debut;
        e.FTest = TEtape::Test::Nom;
        e.FNom = TestNom();
      }
    }
    // Any number of predicates, each closed by "]" after optional blanks.
    for (;;) {
      Blancs();
      if (!Lit(u"[")) break;
      e.FPredicats.push_back(Predicat());
      Exiger(u"]");
    }
    return e;
  }

  bool Nombre(double& AValeur) {
    const qsizetype debut = FPos;
    if (Fin() || !Courant().isDigit()) return false;
    while (!Fin() && (Courant().isDigit() || Courant() == u'.')) ++FPos;
    bool ok = false;
    AValeur = FTexte.mid(debut, FPos - debut).toDouble(&ok);
    if (!ok) {
      FPos = debut;
      Refuser();
    }
    return true;
  }

  TPredicat Predicat() {
    TPredicat p;
    Blancs();
    double n = 0;
    if (Nombre(n)) {
      // Positions must be whole and at least 1: "[0]" and "[1.5]" are refused.
      if (n < 1 || n != std::floor(n)) Refuser();
      p.FGenre = TPredicat::Genre::Position;
      // A position past any list a step can hold selects nothing: it is kept as the largest one
      // rather than converted out of range.
      p.FPosition = n < double(std::numeric_limits<int>::max()) ? int(n) : std::numeric_limits<int>::max();
      return p;
    }
    if (Lit(u"@")) {
      p.FOperande = TPredicat::Operande::Attribut;
      p.FNom = TestNom();
    } else if (Lit(u".")) {
      p.FOperande = TPredicat::Operande::Soi;
    } else {
      const qsizetype debut = FPos;
      const QString mot = Nom();
      if (Parentheses()) {
        // last() takes no comparison; "[last()=1]" leaves "=" before the "]" and is refused.
        if (mot == QLatin1String("last")) {
          p.FGenre = TPredicat::Genre::Dernier;
          return p;
        }
        if (mot == QLatin1String("text")) p.FOperande = TPredicat::Operande::Texte;
        else if (mot == QLatin1String("name")) p.FOperande = TPredicat::Operande::Nom;
        else if (mot == QLatin1String("local-name")) p.FOperande = TPredicat::Operande::NomLocal;
        else {
          FPos = debut;
          Refuser();
        }
      } else {
        FPos = debut;
        p.FOperande = TPredicat::Operande::Enfant;
        p.FNom = TestNom();
      }
    }
    Blancs();
    // "!=" is tried before "=", which would otherwise consume its second character.
    if (Lit(u"!=")) p.FGenre = TPredicat::Genre::Different;
    else if (Lit(u"=")) p.FGenre = TPredicat::Genre::Egal;
    else {
      p.FGenre = TPredicat::Genre::Existe;
      return p;
    }
    Blancs();
    const QChar guillemet = Courant();
    if (guillemet == u'\'' || guillemet == u'"') {
      // The literal runs to the next quote of the same kind, without escapes, so 'a"b' gives a"b.
      const qsizetype fin = FTexte.indexOf(guillemet, FPos + 1);
      if (fin < 0) Refuser();
      p.FLitteral = FTexte.mid(FPos + 1, fin - FPos - 1);
      FPos = fin + 1;
    } else if (Nombre(p.FValeurNombre)) {
      p.FNombre = true;
    } else {
      Refuser();
    }
    return p;
  }

  // References only: the analyser must not outlive the expression text or the namespace table.
  const QString& FTexte;
  const TypeEspacesNoms& FEspaces;
  qsizetype FPos = 0;
};

// The position of every node of a tree in document order (an attribute right after its element).
class TOrdreDocument {
 public:
  // Climbs from any node (an attribute through its owner element) to the topmost ancestor, then
  // numbers the whole tree in pre-order.
  explicit TOrdreDocument(const QDomNode& ANoeud) {
    QDomNode racine = ANoeud.isAttr() ? ANoeud.toAttr().ownerElement() : ANoeud;
    while (!racine.parentNode().isNull()) racine = racine.parentNode();
    // Iterative walk: deep documents never exhaust the stack.
    QDomNode n = racine;
    while (!n.isNull()) {
      Numeroter(n);
      if (n.hasChildNodes()) {
        n = n.firstChild();
        continue;
      }
      while (!n.isNull() && n.nextSibling().isNull()) {
        // Climbing back to the root ends the walk, so it never leaves the tree.
        if (Cle(n) == Cle(racine)) return;
        n = n.parentNode();
      }
      if (n.isNull() || Cle(n) == Cle(racine)) return;
      n = n.nextSibling();
    }
  }
  int64_t Rang(const QDomNode& ANoeud) const {
    const auto i = FRangs.find(Cle(ANoeud));
    // Nodes of another tree rank last; stable_sort then keeps their merge order.
    return i == FRangs.end() ? INT64_MAX : i->second;
  }

 private:
  void Numeroter(const QDomNode& ANoeud) {
    // emplace keeps the first rank if a key comes twice.
    FRangs.emplace(Cle(ANoeud), FSuivant++);
    const QDomNamedNodeMap attributs = ANoeud.attributes();
    for (int i = 0; i < attributs.count(); ++i) FRangs.emplace(Cle(attributs.item(i)), FSuivant++);
  }
  std::unordered_map<const void*, int64_t> FRangs;
  int64_t FSuivant = 0;
};

}  // namespace

TCheminXPath::TCheminXPath(const QString& AExpression, const TypeEspacesNoms& AEspaces) : FExpression(AExpression) {
  // The analyser reads the member FExpression, which lives as long as the object; a rejected
  // expression makes the constructor throw.
  TAnalyseur(FExpression, AEspaces).Analyser(FAbsolu, FEtapes);
}
TCheminXPath::~TCheminXPath() = default;
TCheminXPath::TCheminXPath(TCheminXPath&&) noexcept = default;
TCheminXPath& TCheminXPath::operator=(TCheminXPath&&) noexcept = default;

TypeListeNoeuds TCheminXPath::Selectionner(const QDomNode& AContexte) const {
  if (AContexte.isNull()) return {};
  TypeListeNoeuds contexte;
  if (FAbsolu) {
    QDomNode document = AContexte.isDocument() ? AContexte : QDomNode(AContexte.ownerDocument());
    if (document.isNull()) {
      // A node outside any document: its topmost ancestor stands for the root.
      document = AContexte.isAttr() ? AContexte.toAttr().ownerElement() : AContexte;
      while (!document.parentNode().isNull()) document = document.parentNode();
    }
    contexte << document;
  } else {
    contexte << AContexte;
  }
  for (const TEtape& etape : FEtapes) {
    TypeListeNoeuds resultat;
    std::unordered_set<const void*> vus;
    for (const QDomNode& n : contexte) {
      TypeListeNoeuds candidats;
      switch (etape.FAxe) {
        case TEtape::Axe::Enfant:
          for (QDomNode e = n.firstChild(); !e.isNull(); e = e.nextSibling())
            if (etape.Accepte(e)) candidats << e;
          break;
        case TEtape::Axe::Attribut: {
          const QDomNamedNodeMap attributs = n.attributes();
          for (int i = 0; i < attributs.count(); ++i)
            if (etape.Accepte(attributs.item(i))) candidats << attributs.item(i);
          break;
        }
        case TEtape::Axe::Soi: candidats << n; break;
        case TEtape::Axe::Parent: {
          // An attribute's parent is its owner element.
          const QDomNode p = n.isAttr() ? QDomNode(n.toAttr().ownerElement()) : n.parentNode();
          if (!p.isNull()) candidats << p;
          break;
        }
        case TEtape::Axe::DescendantOuSoi: {
          // n itself comes first, then every descendant in pre-order, including text and comment
          // nodes.
          candidats << n;
          // Iterative pre-order walk below n.
          QDomNode e = n.firstChild();
          while (!e.isNull()) {
            candidats << e;
            if (e.hasChildNodes()) {
              e = e.firstChild();
              continue;
            }
            while (!e.isNull() && e.nextSibling().isNull()) {
              e = e.parentNode();
              // Reaching n again ends the walk, so n's following siblings are never included.
              if (Cle(e) == Cle(n)) e = QDomNode();
            }
            if (!e.isNull()) e = e.nextSibling();
          }
          break;
        }
      }
      for (const TPredicat& p : etape.FPredicats) {
        TypeListeNoeuds retenus;
        // Positions count within this context node's candidates, renumbered by each predicate:
        // "[@a][1]" keeps the first candidate having a, "[1][@a]" keeps the first candidate only
        // if it has a.
        const int dernier = int(candidats.size());
        for (int i = 0; i < dernier; ++i)
          if (p.Vrai(candidats.at(i), i + 1, dernier)) retenus << candidats.at(i);
        candidats = std::move(retenus);
      }
      for (const QDomNode& c : candidats)
        if (vus.insert(Cle(c)).second) resultat << c;
    }
    // With one context node the candidates stay in axis order; merged lists from several contexts
    // are ranked by the tree of the first result.
    if (contexte.size() > 1 && resultat.size() > 1) {
      const TOrdreDocument ordre(resultat.first());
      std::stable_sort(resultat.begin(), resultat.end(),
                       [&](const QDomNode& a, const QDomNode& b) { return ordre.Rang(a) < ordre.Rang(b); });
    }
    contexte = std::move(resultat);
    // No node left: the remaining steps cannot select anything.
    if (contexte.isEmpty()) break;
  }
  return contexte;
}
