/*
 * Reads the text form format into a tree of objects, properties and typed values, and uses that
 * tree to load a dialog-text editor that shows one kind of dialog (bare frame, plain box,
 * information, confirmation or help sheet) around a rich-text frame. TexteDfmLecteur is a
 * recursive-descent reader: Objet calls Propriete, which calls Valeur, which recurses for lists
 * and collections, all moving one shared cursor. TVmTraductionEditeur keeps its header, rich text,
 * title and per-type allowed buttons in fields, so it can destroy and rebuild its host widget
 * whenever the type changes. TMonsieurFiche loads a named resource this way and shows it modally,
 * or reads only its title straight from the raw text.
 */
#include "texte_editeurs.h"

#include "dictionnaire_extensions.h"
#include "fichier_texte.h"
#include "gestion_skin.h"
#include "panel_titre.h"

#include <QFileInfo>
#include <QFontMetrics>

#include <functional>
#include <map>

namespace {

// ---- The text form format ----

class TexteDfmLecteur {
 public:
  // Keeps references to the text and limits, so both must outlive the reader.
  TexteDfmLecteur(const QString& ATexte, const TLimitesDfm& ALimites) : FT(ATexte), FLimites(ALimites) {}

  // Parses one object block at the cursor; on false, FErreur holds the reason.
  bool Objet(TTexteObjetDfm& AObjet, int AProfondeur);
  // After skipping trailing blanks, true only if the whole text was consumed.
  bool Fin() {
    Blancs();
    return FI >= FT.size();
  }
  // First error met, with the cursor position at that moment; empty while parsing succeeds.
  QString FErreur;

 private:
  // Keeps only the first message, so errors from callers further up do not replace the place where
  // parsing first failed. Always returns false, so callers can write "return Erreur(...)".
  bool Erreur(const QString& ATexte) {
    if (FErreur.isEmpty()) FErreur = ATexte + QStringLiteral(" (position %1)").arg(FI);
    return false;
  }
  void Blancs() {
    while (FI < FT.size() && FT[FI].isSpace()) ++FI;
  }
  // Returns a null character at the end of the text, so comparisons with any expected symbol
  // simply fail there.
  QChar Courant() const { return FI < FT.size() ? FT[FI] : QChar(); }
  bool Identifiant(QString& AId);
  // Skips blanks, then consumes exactly the given character or fails.
  bool Symbole(QChar ASymbole) {
    Blancs();
    if (Courant() != ASymbole) return Erreur(QStringLiteral("« %1 » attendu").arg(ASymbole));
    ++FI;
    return true;
  }
  bool Valeur(TTexteValeurDfm& AValeur, int AProfondeur);
  bool Chaine(QString& ATexte);
  bool Propriete(std::vector<std::pair<QString, TTexteValeurDfm>>& AProprietes, int AProfondeur);

  // The text being read.
  const QString& FT;
  const TLimitesDfm& FLimites;
  // Cursor into FT, advanced by every reading method and rewound only where a keyword is peeked.
  qsizetype FI = 0;
};

bool TexteDfmLecteur::Identifiant(QString& AId) {
  Blancs();
  const qsizetype debut = FI;
  // Starts with a letter or underscore; dots are allowed after that, so a dotted name such as
  // Header.Unite is read as one identifier.
  if (FI < FT.size() && (FT[FI].isLetter() || FT[FI] == u'_')) {
    ++FI;
    while (FI < FT.size() && (FT[FI].isLetterOrNumber() || FT[FI] == u'_' || FT[FI] == u'.')) ++FI;
  }
  // Nothing matched, e.g. at a digit or at the end of the text.
  if (FI == debut) return Erreur(QStringLiteral("identifiant attendu"));
  AId = FT.mid(debut, FI - debut);
  return true;
}

// Quoted parts and #nnn codes, joined by "+" across lines.
bool TexteDfmLecteur::Chaine(QString& ATexte) {
  // Each pass reads one run of adjacent parts, then continues after a "+". For example 'ab' + 'cd'
  // gives abcd, and 'It''s' gives It's.
  for (;;) {
    Blancs();
    bool partie = false;
    while (FI < FT.size() && (FT[FI] == u'\'' || FT[FI] == u'#')) {
      partie = true;
      if (FT[FI] == u'\'') {
        ++FI;
        for (;;) {
          // A quoted part may not cross a line break; a long string is split into parts joined by
          // "+".
          if (FI >= FT.size() || FT[FI] == u'\n' || FT[FI] == u'\r')
            return Erreur(QStringLiteral("chaîne non terminée"));
          if (FT[FI] == u'\'') {
            // Two quotes in a row stand for one literal quote inside the part.
            if (FI + 1 < FT.size() && FT[FI + 1] == u'\'') {
              ATexte.append(u'\'');
              FI += 2;
              continue;
            }
            ++FI;
            break;
          }
          ATexte.append(FT[FI++]);
        }
      } else {
        ++FI;
        // At most six digits are read, so the value fits an int before the range check; a "#" with
        // no digits fails toInt and is reported.
        const qsizetype debut = FI;
        while (FI < FT.size() && FT[FI].isDigit() && FI - debut < 6) ++FI;
        bool ok = false;
        const int code = FT.mid(debut, FI - debut).toInt(&ok);
        if (!ok || code < 0 || code > 0xFFFF) return Erreur(QStringLiteral("code de caractère invalide"));
        ATexte.append(QChar(char16_t(code)));
      }
    }
    // Neither a quote nor "#" at the cursor.
    if (!partie) return Erreur(QStringLiteral("chaîne attendue"));
    Blancs();
    // Without a "+" the string ends here; a "+" makes the loop read another run after it.
    if (Courant() != u'+') return true;
    ++FI;
  }
}

// Chooses the value kind from its first character: quote or "#" for a string, a digit or sign for
// a number, "[" for a set, "{" for binary data, "(" for a list, "<" for a collection, anything
// else for an identifier.
bool TexteDfmLecteur::Valeur(TTexteValeurDfm& AValeur, int AProfondeur) {
  if (AProfondeur > FLimites.ProfondeurMaximale) return Erreur(QStringLiteral("imbrication trop profonde"));
  Blancs();
  const QChar c = Courant();
  if (c.isNull()) return Erreur(QStringLiteral("valeur attendue"));
  if (c == u'\'' || c == u'#') {
    AValeur.Genre = TTexteValeurDfm::Chaine;
    return Chaine(AValeur.Texte);
  }
  // Digits, dots, exponent letters and a sign just after an exponent are taken together; "12"
  // becomes an integer, "1.5e-3" fails as an integer and is read as a real, and a lone "-" fails
  // both and is reported.
  if (c.isDigit() || c == u'-' || c == u'+') {
    const qsizetype debut = FI;
    ++FI;
    while (FI < FT.size() && (FT[FI].isDigit() || FT[FI] == u'.' || FT[FI] == u'e' || FT[FI] == u'E' ||
                              ((FT[FI] == u'-' || FT[FI] == u'+') && (FT[FI - 1] == u'e' || FT[FI - 1] == u'E'))))
      ++FI;
    const QString n = FT.mid(debut, FI - debut);
    bool ok = false;
    AValeur.Nombre = n.toLongLong(&ok);
    if (ok) {
      AValeur.Genre = TTexteValeurDfm::Entier;
      return true;
    }
    AValeur.NombreReel = n.toDouble(&ok);
    AValeur.Genre = TTexteValeurDfm::Reel;
    return ok || Erreur(QStringLiteral("nombre invalide"));
  }
  // A set holds identifiers separated by commas; "[]" gives an empty set.
  if (c == u'[') {
    ++FI;
    AValeur.Genre = TTexteValeurDfm::Ensemble;
    Blancs();
    if (Courant() == u']') return ++FI, true;
    for (;;) {
      QString e;
      if (!Identifiant(e)) return false;
      AValeur.Elements.append(e);
      Blancs();
      if (Courant() == u']') return ++FI, true;
      if (!Symbole(u',')) return false;
    }
  }
  // Hexadecimal digits up to "}", blanks ignored: "{0A 1B}" gives two bytes. An odd digit count or
  // a missing "}" is an error.
  if (c == u'{') {
    ++FI;
    AValeur.Genre = TTexteValeurDfm::Binaire;
    QByteArray hex;
    while (FI < FT.size() && FT[FI] != u'}') {
      const QChar h = FT[FI++];
      if (h.isSpace()) continue;
      // Only ASCII hexadecimal digits are accepted.
      if (!isxdigit(h.toLatin1()) || h.unicode() > 0x7F) return Erreur(QStringLiteral("donnée binaire invalide"));
      hex.append(h.toLatin1());
    }
    if (FI >= FT.size() || hex.size() % 2) return Erreur(QStringLiteral("donnée binaire non terminée"));
    ++FI;
    AValeur.Octets = QByteArray::fromHex(hex);
    return true;
  }
  // List values are separated only by blanks, not commas, and each one is read one level deeper.
  if (c == u'(') {
    ++FI;
    AValeur.Genre = TTexteValeurDfm::Liste;
    for (;;) {
      Blancs();
      if (Courant() == u')') return ++FI, true;
      TTexteValeurDfm v;
      if (!Valeur(v, AProfondeur + 1)) return false;
      AValeur.Valeurs.push_back(std::move(v));
    }
  }
  // A collection is a run of "item ... end" blocks up to ">", each holding properties.
  if (c == u'<') {
    ++FI;
    AValeur.Genre = TTexteValeurDfm::Collection;
    for (;;) {
      Blancs();
      if (Courant() == u'>') return ++FI, true;
      QString mot;
      if (!Identifiant(mot)) return false;
      if (mot.compare(QLatin1String("item"), Qt::CaseInsensitive) != 0)
        return Erreur(QStringLiteral("« item » attendu"));
      std::vector<std::pair<QString, TTexteValeurDfm>> item;
      for (;;) {
        Blancs();
        // Reads a word to see whether it closes the item; if not, the cursor goes back so
        // Propriete can read it again as a property name.
        const qsizetype avant = FI;
        QString fin;
        if (!Identifiant(fin)) return false;
        if (fin.compare(QLatin1String("end"), Qt::CaseInsensitive) == 0) break;
        FI = avant;
        if (!Propriete(item, AProfondeur + 1)) return false;
      }
      AValeur.Items.push_back(std::move(item));
    }
  }
  // Any other start is read as a bare identifier, such as True or a type name.
  AValeur.Genre = TTexteValeurDfm::Identifiant;
  return Identifiant(AValeur.Texte);
}

// Reads "name = value" and appends it, keeping the order of the text.
bool TexteDfmLecteur::Propriete(std::vector<std::pair<QString, TTexteValeurDfm>>& AProprietes, int AProfondeur) {
  QString nom;
  if (!Identifiant(nom) || !Symbole(u'=')) return false;
  TTexteValeurDfm v;
  if (!Valeur(v, AProfondeur)) return false;
  AProprietes.emplace_back(std::move(nom), std::move(v));
  return true;
}

// Accepts "object", "inherited" or "inline", case-insensitively, then "Name: Class" or only
// "Class", then properties and nested objects until "end".
bool TexteDfmLecteur::Objet(TTexteObjetDfm& AObjet, int AProfondeur) {
  if (AProfondeur > FLimites.ProfondeurMaximale) return Erreur(QStringLiteral("imbrication trop profonde"));
  QString mot;
  if (!Identifiant(mot)) return false;
  if (mot.compare(QLatin1String("object"), Qt::CaseInsensitive) != 0 &&
      mot.compare(QLatin1String("inherited"), Qt::CaseInsensitive) != 0 &&
      mot.compare(QLatin1String("inline"), Qt::CaseInsensitive) != 0)
    return Erreur(QStringLiteral("« object » attendu"));
  QString premier;
  if (!Identifiant(premier)) return false;
  Blancs();
  // With a colon the first identifier was the name; without one it was the class and the name
  // stays empty.
  if (Courant() == u':') {
    ++FI;
    AObjet.Nom = premier;
    if (!Identifiant(AObjet.Classe)) return false;
  } else {
    AObjet.Classe = premier;
  }
  for (;;) {
    Blancs();
    const qsizetype avant = FI;
    QString suivant;
    if (!Identifiant(suivant)) return false;
    if (suivant.compare(QLatin1String("end"), Qt::CaseInsensitive) == 0) return true;
    // A nested object keyword: rewind so the recursive call reads the keyword itself, one depth
    // further.
    if (suivant.compare(QLatin1String("object"), Qt::CaseInsensitive) == 0 ||
        suivant.compare(QLatin1String("inherited"), Qt::CaseInsensitive) == 0 ||
        suivant.compare(QLatin1String("inline"), Qt::CaseInsensitive) == 0) {
      FI = avant;
      TTexteObjetDfm enfant;
      if (!Objet(enfant, AProfondeur + 1)) return false;
      AObjet.Enfants.push_back(std::move(enfant));
      continue;
    }
    // Anything else must be a property; it stays at the object's depth, and only nested values
    // inside it go deeper.
    FI = avant;
    if (!Propriete(AObjet.Proprietes, AProfondeur)) return false;
  }
}

// Position in this array is used as the button value, so the order must match the button
// enumeration.
const std::array<const char*, NombreBDBoutons> TexteEditeursNomsBoutons = {
    "VmBAucun", "VmBYes",   "VmBYesToAll", "VmBNo",    "VmBNoToAll",     "VmBCancel",
    "VmBOK",    "VmBRetry", "VmBFermer",   "VmBCreer", "VmBInterrompre", "VmBExporter"};
// Position here is used as the editor type value, from VmAucun to VmAide.
const std::array<const char*, VmAide + 1> TexteEditeursNomsTypes = {"VmAucun", "VmBoite", "VmInformation",
                                                                    "VmConfirmation", "VmAide"};

// Only a bare identifier True or False, in any case, counts; anything else gives no value.
std::optional<bool> TexteEditeursBooleen(const TTexteValeurDfm& AValeur) {
  if (AValeur.Genre != TTexteValeurDfm::Identifiant) return std::nullopt;
  if (AValeur.Texte.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
  if (AValeur.Texte.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
  return std::nullopt;
}

// Only an integer value within AMin..AMax inclusive; reals and strings give no value.
std::optional<int> TexteEditeursEntier(const TTexteValeurDfm& AValeur, int AMin, int AMax) {
  if (AValeur.Genre != TTexteValeurDfm::Entier || AValeur.Nombre < AMin || AValeur.Nombre > AMax) return std::nullopt;
  return int(AValeur.Nombre);
}

constexpr int TexteEditeursTailleMax = 100000;  // pixels, twips / 15

}  // namespace

// Checks the character count first, then needs exactly one object followed only by blanks. AObjet
// changes only on success.
bool LireTexteDfm(const QString& ATexte, TTexteObjetDfm& AObjet, QString* AErreur, const TLimitesDfm& ALimites) {
  if (ATexte.size() > ALimites.TailleMaximale) {
    if (AErreur) *AErreur = QStringLiteral("description trop volumineuse");
    return false;
  }
  TexteDfmLecteur lecteur(ATexte, ALimites);
  TTexteObjetDfm objet;
  // If the object parsed but text remains, FErreur is empty, hence the fallback message.
  if (!lecteur.Objet(objet, 0) || !lecteur.Fin()) {
    if (AErreur)
      *AErreur = lecteur.FErreur.isEmpty() ? QStringLiteral("texte après la fin de l'objet") : lecteur.FErreur;
    return false;
  }
  AObjet = std::move(objet);
  return true;
}

std::optional<QString> LireRessourceDfm(const QString& ANom) {
  // Rejects empty names and any name that could leave the resource folder through a separator or
  // "..".
  if (ANom.isEmpty() || ANom.contains(u'/') || ANom.contains(u'\\') || ANom.contains(QLatin1String("..")))
    return std::nullopt;
  // Looks in the DFM folder of the Qt resource system.
  const QFileInfo info(QStringLiteral(":/DFM/") + ANom);
  // Bytes: at most four per character of the largest description accepted.
  if (!info.exists() || info.size() > TLimitesDfm().TailleMaximale * 4) return std::nullopt;
  // Any exception from reading the resource becomes an empty result, so callers only need to check
  // the optional.
  try {
    TRessourceTexte ressource(ANom, QStringLiteral("DFM"));
    QString texte;
    ressource.LireContenu(texte, nullptr);
    return texte;
  } catch (...) {
    return std::nullopt;
  }
}

// Finds the title without parsing, from the first line that starts with two spaces and "Titre =
// '". For example that line holding 'Aide' gives Aide. The result is empty when the marker is
// missing, the string is unterminated, or it uses a doubled quote or a "+" continuation.
QString ExtraireTitreFiche(const QString& ATexte) {
  static const QString marque = QStringLiteral("\n  Titre = '");
  qsizetype i = ATexte.indexOf(marque);
  if (i < 0) return QString();
  i += marque.size();
  // A single space right after the opening quote is dropped.
  if (i < ATexte.size() && ATexte[i] == u' ') ++i;
  QString titre;
  // True at the end of the text or at a line break.
  const auto finDeLigne = [&](qsizetype j) { return j >= ATexte.size() || ATexte[j] == u'\r' || ATexte[j] == u'\n'; };
  for (;;) {
    // A quoted part, up to its closing quote.
    for (;;) {
      if (i >= ATexte.size()) return QString();
      if (ATexte[i] == u'\'') break;
      titre.append(ATexte[i++]);
    }
    ++i;
    // A closing quote at the end of the line ends the title.
    if (finDeLigne(i)) return titre;
    if (ATexte[i] != u'#') return QString();  // a doubled quote, a continuation
    // Character codes, up to a quoted part or the end of the line.
    for (;;) {
      ++i;
      const qsizetype debut = i;
      while (i < ATexte.size() && ATexte[i].isDigit() && i - debut < 6) ++i;
      bool ok = false;
      const int code = ATexte.mid(debut, i - debut).toInt(&ok);
      // Same six-digit and range limits as the reader; an empty code fails toInt.
      if (!ok || code > 0xFFFF) return QString();
      // A code at the end of the line is the last piece of the title.
      if (finDeLigne(i)) return titre.append(QChar(char16_t(code)));
      if (ATexte[i] == u'#') {
        titre.append(QChar(char16_t(code)));
        continue;
      }
      if (ATexte[i] == u'\'') {
        titre.append(QChar(char16_t(code)));
        ++i;
        break;
      }
      return QString();
    }
  }
}

// ---- The help sheet with its editable title ----

std::unique_ptr<TVmMrFicheEditeur> TVmMrFicheEditeur::Creer(QWidget* AOwner, TVmModeEditeur AMode,
                                                            TVmbsSkinData* ASkinData, const QString& AFichier) {
  // Built as an information box with an editor frame, then switched to the help type before the
  // mode is applied.
  auto boite = std::make_unique<TVmMrFicheEditeur>(AOwner);
  boite->CreerInformation(QString(), ClasseCadre<TVmSkinCadreEditeur>(), ASkinData);
  if (TVmSkinCadreEditeur* cadre = boite->CadreEditeur()) cadre->SetTypeEditeur(VmAide);
  boite->SetMode(AMode);
  // The file name is stored even when empty; only a non-empty one is given to the frame.
  boite->FFichier = AFichier;
  if (!AFichier.isEmpty())
    if (TVmSkinCadreEditeur* cadre = boite->CadreEditeur()) cadre->SetFichierRTF(AFichier);
  return boite;
}

// Going into design mode lays an editable line over the title band; leaving design mode copies its
// text back into the band's caption and deletes it.
void TVmMrFicheEditeur::SetMode(TVmModeEditeur AMode) {
  const TVmModeEditeur avant = FMode;
  FMode = AMode;
  if (TVmSkinCadreEditeur* cadre = CadreEditeur()) cadre->SetMode(AMode);
  TVmCustomPanelTitre* bande = BarreDeTitre();
  if (!bande) return;
  if (AMode == VmMConception) {
    if (!FEditTitre) {
      // Created once and reused while the sheet stays in design mode.
      FEditTitre = new QLineEdit(bande);
      FEditTitre->setObjectName(QStringLiteral("EditTitre"));
      FEditTitre->setFrame(false);
      FEditTitre->setFont(bande->font());
      QPalette palette = FEditTitre->palette();
      // Takes the band's colours so the edit blends into the title band.
      palette.setColor(QPalette::Base, bande->palette().color(QPalette::Window));
      palette.setColor(QPalette::Text, bande->palette().color(QPalette::WindowText));
      FEditTitre->setPalette(palette);
      FEditTitre->setText(bande->Caption());
      // Resizes the edit as its text grows or shrinks.
      connect(FEditTitre, &QLineEdit::textChanged, this, [this] { PlacerEditTitre(); });
    }
    PlacerEditTitre();
    FEditTitre->show();
  } else if (avant == VmMConception && FEditTitre) {
    bande->SetCaption(FEditTitre->text());
    delete FEditTitre;
    bande->show();
    bande->update();
  }
}

// In design mode the edit's text is returned, so edits not yet written back are still seen, for
// example by the editor when it saves its host.
QString TVmMrFicheEditeur::Caption() const {
  if (FMode == VmMConception && FEditTitre) return FEditTitre->text();
  return TVmCustomMrFiche::Caption();
}

// Sets both the edit and the band, so they agree whether or not design mode is left later.
void TVmMrFicheEditeur::SetCaption(const QString& ACaption) {
  if (FMode == VmMConception && FEditTitre) FEditTitre->setText(ACaption);
  TVmCustomMrFiche::SetCaption(ACaption);
  PlacerEditTitre();
}

void TVmMrFicheEditeur::PlacerEditTitre() {
  TVmCustomPanelTitre* bande = BarreDeTitre();
  if (!FEditTitre || !bande) return;
  // Sized to its text, within the band.
  const int texte = QFontMetrics(FEditTitre->font()).horizontalAdvance(FEditTitre->text()) + 8;
  // Starts 24 pixels in and is capped at the band width minus 32. For example a 100-pixel text
  // plus 8 gives 108, kept as 108 in a 200-pixel band but cut to 68 in a 100-pixel band.
  FEditTitre->setGeometry(24, 2, std::max(0, std::min(texte, bande->width() - 32)), std::max(0, bande->height() - 2));
}

void TVmMrFicheEditeur::resizeEvent(QResizeEvent* AEvenement) {
  TVmCustomMrFiche::resizeEvent(AEvenement);
  PlacerEditTitre();
}

void TVmMrFicheEditeur::showEvent(QShowEvent* AEvenement) {
  TVmCustomMrFiche::showEvent(AEvenement);
  // Repaints the content panel and places the title edit once the sheet is visible.
  if (PanelContenu()) PanelContenu()->update();
  PlacerEditTitre();
}

// ---- The dialog-text editor ----

TVmTraductionEditeur::TVmTraductionEditeur(QWidget* AOwner) : TVmSkinFrame(AOwner) {}

// Frees whichever host widget is still held.
TVmTraductionEditeur::~TVmTraductionEditeur() { LibererHote(); }

// A detached editor has no parent for its host, so the host can be shown as a window of its own.
TVmTraductionEditeur* TVmTraductionEditeur::Creer(QWidget* AOwner, bool ADetache, TVmbsSkinData* ASkinData) {
  auto* editeur = new TVmTraductionEditeur(AOwner);
  editeur->FDetache = ADetache;
  editeur->Construire(ASkinData);
  editeur->InitialiserEditeur();
  return editeur;
}

// Default state: pixel units, no rich text, and only the help type allowed. Setting VmAide last
// builds the first host.
void TVmTraductionEditeur::InitialiserEditeur() {
  FHeader = TTexteEntetePage();
  FHeader.Unite = TexteUnitePixels;
  FTexteRiche.clear();
  // Each entry pairs "allowed" with the buttons that type's box gets.
  FPossibles[VmAucun] = {false, {}};
  FPossibles[VmBoite] = {false, {VmBFermer}};
  FPossibles[VmInformation] = {false, {VmBFermer}};
  FPossibles[VmConfirmation] = {false, {VmBCancel, VmBOK}};
  FPossibles[VmAide] = {true, {VmBFermer}};
  FInitialise = true;
  // FInitialise is set first so later SetPossible calls can re-check the current type.
  SetTypeCourant(VmAide);
}

// The widget shown for the current type: the dialog box if there is one, else the bare frame.
QWidget* TVmTraductionEditeur::Hote() const {
  if (FBoite) return FBoite;
  return FCadre;
}

// VmAucun is always admitted. For a type not allowed, the first allowed type in enum order is
// used, or VmAucun. After initialisation, asking for VmConfirmation gives VmAide.
TVmTypeEditeur TVmTraductionEditeur::TypeAdmis(TVmTypeEditeur AType) const {
  if (AType == VmAucun || FPossibles[AType].Possible) return AType;
  for (int t = VmAucun; t <= VmAide; ++t)
    if (FPossibles[size_t(t)].Possible) return TVmTypeEditeur(t);
  return VmAucun;
}

// Out-of-range values are ignored.
void TVmTraductionEditeur::SetTypeCourant(TVmTypeEditeur AType) {
  if (AType < VmAucun || AType > VmAide) return;
  const TVmTypeEditeur avant = FTypeCourant;
  FTypeCourant = TypeAdmis(AType);
  // Rebuilds only when the admitted type changes or no host exists yet, as on the first call.
  if (FTypeCourant == avant && Hote()) return;
  // Copies the current host's contents into the fields before it is destroyed, except while
  // loading, when the fields are the source of truth.
  if (!EnChargement()) SauverHote();
  LibererHote();
  ConstruireHote();
  RemplirEditeur();
}

// FEnSauvegarde stops the setters called here from pushing the values back into the host being
// read.
void TVmTraductionEditeur::SauverHote() {
  if (!FCadre) return;
  FEnSauvegarde = true;
  if (const TTexteEntetePage* entete = FCadre->Header()) SetHeader(*entete);
  SetTexteRiche(FCadre->RTFText());
  // The title is read only from the help sheet or from a plain box, not from a message-type box.
  if (FBoite) {
    if (auto* fiche = dynamic_cast<TVmMrFicheEditeur*>(FBoite.data()))
      SetTitre(fiche->Caption());
    else if (dynamic_cast<TVmSkinBoiteDeDialogue*>(FBoite.data()) && !dynamic_cast<TVmCustomMessage*>(FBoite.data()))
      SetTitre(FBoite->Caption());
  }
  FEnSauvegarde = false;
}

// When a box exists only it is deleted; the frame pointer is just cleared.
void TVmTraductionEditeur::LibererHote() {
  if (FBoite)
    delete FBoite.data();
  else if (FCadre)
    delete FCadre.data();
  FBoite = nullptr;
  FCadre = nullptr;
}

// Creates the host for FTypeCourant with the current skin, using that type's buttons and, for the
// plain box and help sheet, the stored title.
void TVmTraductionEditeur::ConstruireHote() {
  TVmbsSkinData* skin = GetVmSkinData();
  QWidget* parent = FDetache ? nullptr : this;
  const TVmCustomFrameClass classe = ClasseCadre<TVmSkinCadreEditeur>();
  // Buttons allowed for the current type.
  const TEditeurPossible& p = FPossibles[FTypeCourant];
  switch (FTypeCourant) {
    // The bare frame has no box around it.
    case VmAucun:
      FCadre = CreerFrame<TVmSkinCadreEditeur>(parent);
      FCadre->PossedeParEditeur = true;
      break;
    case VmBoite: {
      auto* boite = CreerBoite<TVmSkinBoiteDeDialogue>(parent, p.Boutons, FTitre, classe, skin);
      FBoite = boite;
      break;
    }
    case VmInformation:
      FBoite = CreerInformation(parent, classe, skin).release();
      break;
    case VmConfirmation:
      FBoite = CreerConfirmation(parent, p.Boutons, classe, skin).release();
      break;
    case VmAide: {
      TVmMrFicheEditeur* fiche = TVmMrFicheEditeur::Creer(parent, FMode, skin).release();
      fiche->SetCaption(FTitre);
      FBoite = fiche;
      break;
    }
  }
  // For a box, the editor frame is its Cadre(); a box whose frame is not an editor frame leaves
  // FCadre null.
  if (FBoite) {
    FBoite->setObjectName(QStringLiteral("BoiteDialogue"));
    FBoite->Incorpore = true;
    FCadre = dynamic_cast<TVmSkinCadreEditeur*>(FBoite->Cadre());
    if (FCadre) FCadre->PossedeParEditeur = true;
  }
  // An embedded host is made a child of this widget and fills it.
  if (!FDetache) {
    if (QWidget* hote = Hote()) {
      if (FBoite) FBoite->setParent(this, Qt::Widget);
      hote->setGeometry(0, 0, width(), height());
      hote->show();
    }
  }
}

// Pushes the stored mode, type, header and rich text into the new frame.
void TVmTraductionEditeur::RemplirEditeur() {
  if (!FCadre) return;
  FCadre->SetMode(FMode);
  FCadre->SetTypeEditeur(FTypeCourant);
  // A header is pushed only after one has been set, so a frame otherwise keeps its own.
  if (FHeaderDefini) FCadre->SetHeader(FHeader);
  FCadre->SetRTFText(FTexteRiche);
  // The editor then takes the host's size.
  if (!FDetache) {
    if (QWidget* hote = Hote()) resize(hote->size());
  }
}

// Updates a type's allowed flag and buttons, then, after initialisation, applies the change to the
// shown host.
void TVmTraductionEditeur::SetPossible(TVmTypeEditeur AType, const TEditeurPossible& AValeur) {
  if (AType < VmAucun || AType > VmAide) return;
  FPossibles[AType] = AValeur;
  if (!FInitialise) return;
  const TVmTypeEditeur admis = TypeAdmis(FTypeCourant);
  // If the current type is no longer allowed, switch to an allowed one; else, for a shown plain or
  // confirmation box, update its buttons in place.
  if (admis != FTypeCourant)
    SetTypeCourant(admis);
  else if (AType == FTypeCourant && (AType == VmBoite || AType == VmConfirmation) && FBoite)
    FBoite->SetBoutons(AValeur.Boutons);
}

// The title is always stored; it is shown only by the help sheet or a plain box, and never during
// a save.
void TVmTraductionEditeur::SetTitre(const QString& ATitre) {
  FTitre = ATitre;
  if (FEnSauvegarde || !FBoite) return;
  if (auto* fiche = dynamic_cast<TVmMrFicheEditeur*>(FBoite.data()))
    fiche->SetCaption(ATitre);
  else if (FTypeCourant == VmBoite)
    FBoite->SetCaption(ATitre);
}

// Marks the header as defined so later rebuilt frames receive it too.
void TVmTraductionEditeur::SetHeader(const TTexteEntetePage& AHeader) {
  FHeader = AHeader;
  FHeaderDefini = true;
  if (FEnSauvegarde || !FCadre) return;
  FCadre->SetHeader(FHeader);
  // The frame may resize the host for the new header, so the editor first follows the host and
  // then lays the host over itself again.
  if (!FDetache) {
    if (QWidget* hote = Hote()) {
      resize(hote->size());
      hote->setGeometry(0, 0, width(), height());
    }
  }
}

// Stored always, shown in the frame unless saving.
void TVmTraductionEditeur::SetTexteRiche(const QByteArray& ATexte) {
  FTexteRiche = ATexte;
  if (!FEnSauvegarde && FCadre) FCadre->SetRTFText(ATexte);
}

// For a box this is its client width, not its outer width.
int TVmTraductionEditeur::LargeurEditeur() const {
  if (FBoite) return FBoite->ClientWidth();
  if (FCadre) return FCadre->width();
  return width();
}

int TVmTraductionEditeur::HauteurEditeur() const {
  if (FBoite) return FBoite->ClientHeight();
  if (FCadre) return FCadre->height();
  return height();
}

void TVmTraductionEditeur::SetLargeurEditeur(int AValeur) {
  // Ignored during a save; otherwise the box's client area, the bare frame or the editor itself is
  // resized, and an embedded editor then takes the host's size.
  if (FEnSauvegarde) return;
  if (FBoite)
    FBoite->SetClientWidth(AValeur);
  else if (FCadre)
    FCadre->resize(AValeur, FCadre->height());
  else
    resize(AValeur, height());
  if (!FDetache)
    if (QWidget* hote = Hote()) resize(hote->size());
}

void TVmTraductionEditeur::SetHauteurEditeur(int AValeur) {
  if (FEnSauvegarde) return;
  if (FBoite)
    FBoite->SetClientHeight(AValeur);
  else if (FCadre)
    FCadre->resize(FCadre->width(), AValeur);
  else
    resize(width(), AValeur);
  if (!FDetache)
    if (QWidget* hote = Hote()) resize(hote->size());
}

// The help sheet gets the mode itself, so its title edit follows; other hosts pass it to their
// frame.
void TVmTraductionEditeur::SetMode(TVmModeEditeur AMode) {
  FMode = AMode;
  if (auto* fiche = dynamic_cast<TVmMrFicheEditeur*>(FBoite.data()))
    fiche->SetMode(AMode);
  else if (FCadre)
    FCadre->SetMode(AMode);
}

// Keeps an embedded host covering the whole editor.
void TVmTraductionEditeur::resizeEvent(QResizeEvent* AEvenement) {
  TVmSkinFrame::resizeEvent(AEvenement);
  if (!FDetache)
    if (QWidget* hote = Hote()) hote->setGeometry(0, 0, width(), height());
}

// Applies one property read from a text form; on false, AErreur tells whether the name was unknown
// or the value invalid.
bool TVmTraductionEditeur::AppliquerPropriete(const QString& ANom, const TTexteValeurDfm& AValeur, QString& AErreur) {
  using Regle = std::function<bool(TVmTraductionEditeur&, const TTexteValeurDfm&)>;
  // Makes a rule for a size setter that accepts integers from 0 to 100000.
  const auto entier = [](void (TVmTraductionEditeur::*ASetter)(int)) -> Regle {
    return [ASetter](TVmTraductionEditeur& AEd, const TTexteValeurDfm& AV) {
      const std::optional<int> v = TexteEditeursEntier(AV, 0, TexteEditeursTailleMax);
      if (v) (AEd.*ASetter)(*v);
      return v.has_value();
    };
  };
  // Makes a rule that changes one header field on a copy of the header and applies it through
  // SetHeader.
  const auto entete = [](std::function<void(TTexteEntetePage&, int)> AChamp, int AMax) -> Regle {
    return [AChamp, AMax](TVmTraductionEditeur& AEd, const TTexteValeurDfm& AV) {
      const std::optional<int> v = TexteEditeursEntier(AV, 0, AMax);
      if (!v) return false;
      TTexteEntetePage h = AEd.FHeader;
      AChamp(h, *v);
      AEd.SetHeader(h);
      return true;
    };
  };
  // For properties that are accepted without effect.
  const auto ignoree = [](TVmTraductionEditeur&, const TTexteValeurDfm&) { return true; };
  // Header limit in twips: 100000 × 15 = 1500000.
  const int twipsMax = TexteEditeursTailleMax * 15;
  // Built on the first call and shared by all editors afterwards.
  static const std::map<QString, Regle> regles = [&] {
    std::map<QString, Regle> r;
    for (const char* n : {"Left", "Top", "Width", "Height", "TabOrder", "Align"}) r[QString::fromLatin1(n)] = ignoree;
    r[QStringLiteral("Header.Unite")] = [](TVmTraductionEditeur& AEd, const TTexteValeurDfm& AV) {
      if (AV.Genre != TTexteValeurDfm::Identifiant) return false;
      TTexteEntetePage h = AEd.FHeader;
      if (AV.Texte == QLatin1String("TexteUnitePixels"))
        h.Unite = TexteUnitePixels;
      else if (AV.Texte == QLatin1String("TexteUniteCentimetres"))
        h.Unite = TexteUniteCentimetres;
      else
        return false;
      AEd.SetHeader(h);
      return true;
    };
    // Page sizes and both margin sets accept 0 to 1500000.
    r[QStringLiteral("Header.LargeurPage")] = entete([](TTexteEntetePage& h, int v) { h.LargeurPage = v; }, twipsMax);
    r[QStringLiteral("Header.HauteurPage")] = entete([](TTexteEntetePage& h, int v) { h.HauteurPage = v; }, twipsMax);
    r[QStringLiteral("Header.MargeGauche")] = entete([](TTexteEntetePage& h, int v) { h.Marges.setLeft(v); }, twipsMax);
    r[QStringLiteral("Header.MargeHaute")] = entete([](TTexteEntetePage& h, int v) { h.Marges.setTop(v); }, twipsMax);
    r[QStringLiteral("Header.MargeDroite")] =
        entete([](TTexteEntetePage& h, int v) { h.Marges.setRight(v); }, twipsMax);
    r[QStringLiteral("Header.MargeBasse")] =
        entete([](TTexteEntetePage& h, int v) { h.Marges.setBottom(v); }, twipsMax);
    r[QStringLiteral("Header.MargeDefautGauche")] =
        entete([](TTexteEntetePage& h, int v) { h.MargesDefaut.setLeft(v); }, twipsMax);
    r[QStringLiteral("Header.MargeDefautHaute")] =
        entete([](TTexteEntetePage& h, int v) { h.MargesDefaut.setTop(v); }, twipsMax);
    r[QStringLiteral("Header.MargeDefautDroite")] =
        entete([](TTexteEntetePage& h, int v) { h.MargesDefaut.setRight(v); }, twipsMax);
    r[QStringLiteral("Header.MargeDefautBasse")] =
        entete([](TTexteEntetePage& h, int v) { h.MargesDefaut.setBottom(v); }, twipsMax);
    // Binary data is taken as is; a string must be 8-bit so each character converts to one byte.
    r[QStringLiteral("TexteRiche")] = [](TVmTraductionEditeur& AEd, const TTexteValeurDfm& AV) {
      if (AV.Genre == TTexteValeurDfm::Binaire) {
        AEd.SetTexteRiche(AV.Octets);
        return true;
      }
      if (AV.Genre != TTexteValeurDfm::Chaine) return false;
      // 8-bit text.
      for (QChar c : AV.Texte)
        if (c.unicode() > 0xFF) return false;
      AEd.SetTexteRiche(AV.Texte.toLatin1());
      return true;
    };
    // Only a string is accepted as a title.
    r[QStringLiteral("Titre")] = [](TVmTraductionEditeur& AEd, const TTexteValeurDfm& AV) {
      if (AV.Genre != TTexteValeurDfm::Chaine) return false;
      AEd.SetTitre(AV.Texte);
      return true;
    };
    r[QStringLiteral("LargeurEditeur")] = entier(&TVmTraductionEditeur::SetLargeurEditeur);
    r[QStringLiteral("HauteurEditeur")] = entier(&TVmTraductionEditeur::SetHauteurEditeur);
    // Property names drop the "Vm" of each type name, giving for example Aide.Possible and
    // Confirmation.Boutons.
    for (int t = VmAucun; t <= VmAide; ++t) {
      const QString prefixe = QString::fromLatin1(TexteEditeursNomsTypes[size_t(t)]).mid(2);
      // Writes the table directly, without the re-check of SetPossible.
      r[prefixe + QStringLiteral(".Possible")] = [t](TVmTraductionEditeur& AEd, const TTexteValeurDfm& AV) {
        const std::optional<bool> b = TexteEditeursBooleen(AV);
        if (b) AEd.FPossibles[size_t(t)].Possible = *b;
        return b.has_value();
      };
      // Buttons are matched by their full names. For example [VmBOK, VmBCancel] gives buttons 6
      // and 5; an empty set gives no buttons.
      r[prefixe + QStringLiteral(".Boutons")] = [t](TVmTraductionEditeur& AEd, const TTexteValeurDfm& AV) {
        if (AV.Genre != TTexteValeurDfm::Ensemble) return false;
        TVmBDBoutons boutons;
        for (const QString& e : AV.Elements) {
          // The search starts after VmBAucun, so that name is rejected.
          const auto it = std::find_if(TexteEditeursNomsBoutons.begin() + 1, TexteEditeursNomsBoutons.end(),
                                       [&](const char* ANom) { return e == QLatin1String(ANom); });
          if (it == TexteEditeursNomsBoutons.end()) return false;
          boutons.Ajouter(TVmBDBouton(it - TexteEditeursNomsBoutons.begin()));
        }
        AEd.FPossibles[size_t(t)].Boutons = boutons;
        return true;
      };
    }
    // Takes the full type name, such as VmAide; the type may then be replaced by an allowed one.
    r[QStringLiteral("TypeCourant")] = [](TVmTraductionEditeur& AEd, const TTexteValeurDfm& AV) {
      if (AV.Genre != TTexteValeurDfm::Identifiant) return false;
      const auto it = std::find_if(TexteEditeursNomsTypes.begin(), TexteEditeursNomsTypes.end(),
                                   [&](const char* ANom) { return AV.Texte == QLatin1String(ANom); });
      if (it == TexteEditeursNomsTypes.end()) return false;
      AEd.SetTypeCourant(TVmTypeEditeur(it - TexteEditeursNomsTypes.begin()));
      return true;
    };
    return r;
  }();
  // Lookup is by exact, case-sensitive name.
  const auto regle = regles.find(ANom);
  if (regle == regles.end()) {
    AErreur = QStringLiteral("propriété inconnue : %1").arg(ANom);
    return false;
  }
  if (!regle->second(*this, AValeur)) {
    AErreur = QStringLiteral("valeur invalide pour %1").arg(ANom);
    return false;
  }
  return true;
}

// Needs a root object of class TVmTraductionEditeur. Its properties are applied in text order and
// stop at the first failure, with earlier ones kept; nested objects are not read.
bool TVmTraductionEditeur::ChargerDepuisTexte(const QString& ATexte, QString* AErreur) {
  TTexteObjetDfm objet;
  QString erreur;
  bool ok = LireTexteDfm(ATexte, objet, &erreur);
  if (ok && objet.Classe != QLatin1String("TVmTraductionEditeur")) {
    erreur = QStringLiteral("classe inattendue : %1").arg(objet.Classe);
    ok = false;
  }
  if (ok) {
    // Set around the properties so type changes do not save the old host over the values being
    // loaded.
    FEnChargement = true;
    for (const auto& [nom, valeur] : objet.Proprietes)
      if (!(ok = AppliquerPropriete(nom, valeur, erreur))) break;
    FEnChargement = false;
  }
  // AErreur is written only on failure.
  if (!ok && AErreur) *AErreur = erreur;
  return ok;
}

// Reads the named resource and loads it; a missing or rejected name is reported as not found.
bool TVmTraductionEditeur::ChargerDepuisRessource(const QString& ANom, QString* AErreur) {
  const std::optional<QString> texte = LireRessourceDfm(ANom);
  if (!texte) {
    if (AErreur) *AErreur = QStringLiteral("ressource introuvable : %1").arg(ANom);
    return false;
  }
  return ChargerDepuisTexte(*texte, AErreur);
}

// ---- The service ----

int32_t TMonsieurFiche::AfficherFiche(const QString& ANomRessource) {
  // An empty name gives 0 without building anything.
  if (ANomRessource.isEmpty()) return 0;
  try {
    TVmbsSkinData* skin = nullptr;
    // The skin manager is optional; without one the skin stays null.
    if (const TRef<IGestionSkin> gestion = GetGestionSkin()) skin = gestion->GetSkinDataFiches();
    // Built detached so the box can be shown on its own; the editor is deleted on return.
    std::unique_ptr<TVmTraductionEditeur> editeur(TVmTraductionEditeur::Creer(nullptr, true, skin));
    if (!editeur->ChargerDepuisRessource(ANomRessource)) return 0;
    TVmCustomBoiteDeDialogue* boite = editeur->Boite();
    // Returns the box's modal result, or 0 when the loaded type has no box. Any failure or
    // exception also gives 0.
    return boite ? boite->ShowModal() : 0;
  } catch (...) {
    return 0;
  }
}

// The title comes straight from the raw text, so no dialog is built; it stays empty on any
// failure.
void TMonsieurFiche::GetTitreFiche(const QString& ANomRessource, QString& ATitre) {
  ATitre.clear();
  try {
    if (const std::optional<QString> texte = LireRessourceDfm(ANomRessource)) ATitre = ExtraireTitreFiche(*texte);
  } catch (...) {
    ATitre.clear();
  }
}

// Adds one shared TMonsieurFiche to the extension dictionary under the IMonsieurFiche identifier.
void EnregistrerMonsieurFiche() {
  TSingletonDictionnaireExtensions::AjouterExtension(
      IMonsieurFiche::IID, TRef<IInterface>(static_cast<IMonsieurFiche*>(Creer<TMonsieurFiche>())));
}
