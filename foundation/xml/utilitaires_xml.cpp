#include "utilitaires_xml.h"

#include "appels_fichier.h"

#include "chaines_utilitaires.h"
#include "format.h"
#include "lecture_bornee.h"

#include <QDomNamedNodeMap>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <QUuid>
#include <QXmlStreamReader>

#include <utility>
#include <vector>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TypeErreurXML Erreur(const QString& ARaison, qint64 ALigne, qint64 AColonne) {
  TypeErreurXML e;
  e.Raison = ARaison;
  e.Ligne = int(ALigne);
  e.Colonne = int(AColonne);
  return e;
}

// A value text made only of blanks, which the DOM parser drops: the element (by its rank in
// document order) and the text to give it back.
struct TypeTexteBlanc {
  int Element = 0;
  QString Texte;
};

bool NomXMLValide(const QString& ANom);

// The checks the DOM parser does not make: no document type declaration (external entities and
// entity expansion come only from one), and a bounded depth (the DOM's own recursive walks). The
// same pass finds the elements whose whole content is blanks marked by an empty CDATA section.
bool VerifierStructure(const QByteArray& AOctets, TypeErreurXML& AErreur, std::vector<TypeTexteBlanc>& ABlancs) {
  QXmlStreamReader lecteur(AOctets);
  struct TypeOuvert {
    int Rang = 0;
    QString Texte;
    bool Marque = false;  // an empty CDATA section was met
    bool Autre = false;   // anything but blanks was met
  };
  std::vector<TypeOuvert> ouverts;
  int rang = 0;
  while (!lecteur.atEnd()) {
    const QXmlStreamReader::TokenType jeton = lecteur.readNext();
    switch (jeton) {
      case QXmlStreamReader::DTD:
        AErreur = Erreur(LireChaine(SDeclarationTypeRefusee), lecteur.lineNumber(), lecteur.columnNumber());
        return false;
      case QXmlStreamReader::StartElement:
        if (int(ouverts.size()) + 1 > ProfondeurMaximaleXML) {
          AErreur = Erreur(Format(LireChaine(SImbricationXMLExcessive), ProfondeurMaximaleXML), lecteur.lineNumber(),
                           lecteur.columnNumber());
          return false;
        }
        if (!ouverts.empty()) ouverts.back().Autre = true;
        ouverts.push_back(TypeOuvert{rang++, QString(), false, false});
        break;
      case QXmlStreamReader::EndElement:
        if (!ouverts.empty()) {
          TypeOuvert& o = ouverts.back();
          if (o.Marque && !o.Autre && !o.Texte.isEmpty()) ABlancs.push_back(TypeTexteBlanc{o.Rang, std::move(o.Texte)});
          ouverts.pop_back();
        }
        break;
      case QXmlStreamReader::Characters:
        if (!ouverts.empty()) {
          TypeOuvert& o = ouverts.back();
          const QStringView texte = lecteur.text();
          if (lecteur.isCDATA() && texte.isEmpty()) {
            o.Marque = true;
          } else if (!o.Autre) {
            if (EstTexteBlancXML(texte))
              o.Texte += texte;
            else
              o.Autre = true;
          }
        }
        break;
      case QXmlStreamReader::ProcessingInstruction:
        // The reader lets a target that is no name through when "?>" follows it at once; written
        // back, it would make the file unreadable.
        if (!NomXMLValide(lecteur.processingInstructionTarget().toString())) {
          AErreur = Erreur(Format(LireChaine(SNomXMLInvalide), lecteur.processingInstructionTarget().toString()),
                           lecteur.lineNumber(), lecteur.columnNumber());
          return false;
        }
        [[fallthrough]];
      case QXmlStreamReader::Comment:
      case QXmlStreamReader::EntityReference:
        if (!ouverts.empty()) ouverts.back().Autre = true;
        break;
      default: break;
    }
  }
  if (lecteur.hasError()) {
    AErreur = Erreur(lecteur.errorString(), lecteur.lineNumber(), lecteur.columnNumber());
    return false;
  }
  return true;
}

// Gives the marked blank texts back to their elements (the ranks are those of a walk of the
// elements in document order, the order the reader met them).
void RendreTextesBlancs(QDomDocument& ADocument, const std::vector<TypeTexteBlanc>& ABlancs) {
  if (ABlancs.empty()) return;
  size_t suivant = 0;
  int rang = 0;
  QDomNode n = ADocument.documentElement();
  while (!n.isNull() && suivant < ABlancs.size()) {
    if (n.isElement()) {
      if (ABlancs[suivant].Element == rang) {
        QDomElement e = n.toElement();
        const QString& texte = ABlancs[suivant].Texte;
        if (e.text() != texte) {
          while (e.hasChildNodes()) e.removeChild(e.firstChild());
          e.appendChild(ADocument.createTextNode(texte));
          e.appendChild(ADocument.createCDATASection(QString()));
        }
        ++suivant;
      }
      ++rang;
    }
    // The next node in document order.
    if (n.hasChildNodes()) {
      n = n.firstChild();
      continue;
    }
    while (!n.isNull() && n.nextSibling().isNull()) n = n.parentNode();
    if (!n.isNull()) n = n.nextSibling();
  }
}

// Creation under the DOM's strict policy: invalid names and texts give null nodes instead of
// being written as they are.
template <class F>
auto CreerStrict(F AFabrique) {
  const auto ancienne = QDomImplementation::invalidDataPolicy();
  QDomImplementation::setInvalidDataPolicy(QDomImplementation::ReturnNullNode);
  auto n = AFabrique();
  QDomImplementation::setInvalidDataPolicy(ancienne);
  return n;
}

// A name the DOM accepts for an element or a processing instruction.
bool NomXMLValide(const QString& ANom) {
  return !CreerStrict([&] { return QDomDocument().createElement(ANom); }).isNull();
}

// The processing instructions below ANoeud (itself included) followed by a text, in document
// order.
std::vector<QDomProcessingInstruction> InstructionsAvantUnTexte(const QDomNode& ANoeud) {
  std::vector<QDomProcessingInstruction> r;
  for (QDomNode n = ANoeud; !n.isNull();) {
    if (n.isProcessingInstruction() && n.nextSibling().isText()) r.push_back(n.toProcessingInstruction());
    if (n.hasChildNodes()) {
      n = n.firstChild();
      continue;
    }
    while (n != ANoeud && n.nextSibling().isNull()) n = n.parentNode();
    n = n == ANoeud ? QDomNode() : n.nextSibling();
  }
  return r;
}

}  // namespace

void ExigerNoeud(const QDomNode& ANoeud) {
  if (ANoeud.isNull()) throw EExceptionXML(LireChaine(SNoeudXMLAbsent));
}

QString TypeErreurXML::Texte() const {
  if (Ligne <= 0) return Raison;
  return Format(LireChaine(SErreurAnalyseXML), Raison, Ligne, Colonne);
}

bool AnalyserXML(const QByteArray& AOctets, QDomDocument& ADocument, TypeErreurXML* AErreur) {
  TypeErreurXML erreur;
  ADocument = QDomDocument();
  std::vector<TypeTexteBlanc> blancs;
  bool ok = VerifierStructure(AOctets, erreur, blancs);
  if (ok) {
    QString raison;
    int ligne = 0, colonne = 0;
    ok = ADocument.setContent(AOctets, true, &raison, &ligne, &colonne);
    if (!ok) {
      erreur = Erreur(raison, ligne, colonne);
      ADocument = QDomDocument();
    } else {
      RendreTextesBlancs(ADocument, blancs);
    }
  }
  if (!ok && AErreur) *AErreur = erreur;
  return ok;
}

bool ChargerFichierXML(const QString& AChemin, QDomDocument& ADocument, TypeErreurXML* AErreur) {
  ADocument = QDomDocument();
  auto echec = [&](const QString& ARaison) {
    if (AErreur) *AErreur = Erreur(Format(LireChaine(SLectureFichierXMLImpossible), AChemin, ARaison), 0, 0);
    return false;
  };
  // Opened without waiting for a writer, and read only when it is a plain file: a named pipe in a
  // file's place would hold the reader forever.
  int d;
  do d = ::open(QFile::encodeName(AChemin).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  while (d < 0 && errno == EINTR);
  if (d < 0) return echec(QString::fromLocal8Bit(std::strerror(errno)));
  struct stat etat {};
  if (::fstat(d, &etat) != 0 || !S_ISREG(etat.st_mode)) {
    ::close(d);
    return echec(LireChaine(SPasUnFichierXML));
  }
  QFile f;
  if (!f.open(d, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(d);
    return echec(f.errorString());
  }
  constexpr qint64 Maximum = qint64(TailleMaximaleFichierXMLMo) * 1024 * 1024;
  if (f.size() > Maximum) return echec(Format(LireChaine(SFichierXMLTropGros), TailleMaximaleFichierXMLMo));
  const QByteArray octets = plateforme::LireAuPlus(f, Maximum);
  if (octets.size() > Maximum) return echec(Format(LireChaine(SFichierXMLTropGros), TailleMaximaleFichierXMLMo));
  if (f.error() != QFileDevice::NoError) return echec(f.errorString());
  return AnalyserXML(octets, ADocument, AErreur);
}

QByteArray TexteXML(const QDomNode& ANoeud) {
  // The DOM writes a line break after every processing instruction, even before a text: read
  // again, that text would begin with one more line break at each save. Those instructions are
  // written as comments with a mark of this writing (a comment gets no break before a text), then
  // put back in place of their mark.
  QDomNode noeud = ANoeud;
  std::vector<std::pair<QByteArray, QByteArray>> marques;
  if (!InstructionsAvantUnTexte(ANoeud).empty()) {
    noeud = ANoeud.cloneNode(true);
    QDomDocument document = noeud.isDocument() ? noeud.toDocument() : noeud.ownerDocument();
    const QString marque = QUuid::createUuid().toString(QUuid::Id128);
    for (QDomProcessingInstruction& i : InstructionsAvantUnTexte(noeud)) {
      const QString nom = marque + QString::number(marques.size());
      marques.emplace_back((QStringLiteral("<!--") + nom + QStringLiteral("-->")).toUtf8(),
                           (QStringLiteral("<?") + i.target() + u' ' + i.data() + QStringLiteral("?>")).toUtf8());
      i.parentNode().replaceChild(document.createComment(nom), i);
    }
  }
  // Always UTF-8, and a declaration that says so: the DOM writes a document in the encoding its
  // declaration names when it has it (Latin-1 loses every character beyond it), else in UTF-8
  // under the declaration's name, which the parser then honours (UTF-7 read every character but
  // ASCII as replacement characters).
  QString texte;
  QTextStream flux(&texte);
  if (noeud.isDocument()) {
    for (QDomNode n = noeud.firstChild(); !n.isNull(); n = n.nextSibling()) {
      if (n.isProcessingInstruction() && n.toProcessingInstruction().target() == QLatin1String("xml")) {
        static const QRegularExpression Encodage(QStringLiteral("encoding\\s*=\\s*([\"'])([^\"']*)\\1"));
        QString declaration = n.toProcessingInstruction().data();
        const QRegularExpressionMatch m = Encodage.match(declaration);
        if (m.hasMatch() && m.captured(2).compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0)
          declaration.replace(m.capturedStart(2), m.capturedLength(2), QStringLiteral("UTF-8"));
        flux << "<?xml " << declaration << "?>\n";
      } else {
        n.save(flux, -1);
      }
    }
  } else {
    noeud.save(flux, -1);
  }
  flux.flush();
  QByteArray r = texte.toUtf8();
  for (const auto& [nom, instruction] : marques) r.replace(nom, instruction);
  return r;
}

bool EnregistrerFichierXML(const QString& AChemin, const QDomDocument& ADocument, QString* AErreur,
                           QFileDevice::Permissions APermissions, bool* ANomNonDurable) {
  if (ANomNonDurable) *ANomNonDurable = false;
  mode_t mode = 0;
  const std::pair<QFileDevice::Permission, mode_t> droits[] = {
      {QFileDevice::ReadOwner, S_IRUSR}, {QFileDevice::WriteOwner, S_IWUSR}, {QFileDevice::ExeOwner, S_IXUSR},
      {QFileDevice::ReadGroup, S_IRGRP}, {QFileDevice::WriteGroup, S_IWGRP}, {QFileDevice::ExeGroup, S_IXGRP},
      {QFileDevice::ReadOther, S_IROTH}, {QFileDevice::WriteOther, S_IWOTH}, {QFileDevice::ExeOther, S_IXOTH}};
  for (const auto& [droit, bit] : droits)
    if (APermissions.testFlag(droit)) mode |= bit;
  // Every error of the write, the sync, the rename and the folder's sync is seen: a file reported
  // saved is whole on the disk, and keeps its name after a power cut unless ANomNonDurable says
  // otherwise.
  QString raison;
  switch (RemplacerFichierDurable(AChemin, TexteXML(ADocument), mode, false, &raison)) {
    case TResultatRemplacement::Fait: return true;
    case TResultatRemplacement::NomNonDurable:
      // The new file is in place: told as a failure, it would be what the next start reads.
      if (ANomNonDurable) *ANomNonDurable = true;
      if (AErreur) *AErreur = raison;
      return true;
    case TResultatRemplacement::Echec: break;
  }
  if (AErreur) *AErreur = Format(LireChaine(SEcritureFichierXMLImpossible), AChemin, raison);
  return false;
}

QDomDocument DocumentDe(const QDomNode& ANoeud) {
  return ANoeud.isDocument() ? ANoeud.toDocument() : ANoeud.ownerDocument();
}

QDomElement CreerElementXML(const QDomDocument& ADocument, const QString& ATag) {
  ExigerNoeud(ADocument);
  QDomDocument document = ADocument;
  const QDomElement e = CreerStrict([&] { return document.createElement(ATag); });
  if (e.isNull()) throw EExceptionXML(Format(LireChaine(SNomXMLInvalide), ATag));
  return e;
}

QDomText CreerTexteXML(const QDomDocument& ADocument, const QString& ATexte) {
  ExigerNoeud(ADocument);
  QDomDocument document = ADocument;
  const QDomText t = CreerStrict([&] { return document.createTextNode(ATexte); });
  if (t.isNull()) throw EExceptionXML(LireChaine(STexteXMLInvalide));
  return t;
}

bool EstTexteBlancXML(QStringView ATexte) {
  if (ATexte.isEmpty()) return false;
  for (const QChar c : ATexte)
    if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') return false;
  return true;
}

void AjouterTexteValeurXML(const QDomNode& AElement, const QString& ATexte) {
  ExigerNoeud(AElement);
  if (ATexte.isEmpty()) return;
  QDomNode element = AElement;
  QDomDocument document = DocumentDe(AElement);
  element.appendChild(CreerTexteXML(document, ATexte));
  if (EstTexteBlancXML(ATexte)) element.appendChild(document.createCDATASection(QString()));
}

QDomComment CreerCommentaireXML(const QDomDocument& ADocument, const QString& ATexte) {
  ExigerNoeud(ADocument);
  QDomDocument document = ADocument;
  const QDomComment c = CreerStrict([&] { return document.createComment(ATexte); });
  if (c.isNull()) throw EExceptionXML(LireChaine(STexteXMLInvalide));
  return c;
}

// --- Look-ups ---

TypeListeNoeuds SelectionnerNoeuds(const QDomNode& ANode, const QString& AXPath, const TypeEspacesNoms& AEspaces) {
  return TCheminXPath(AXPath, AEspaces).Selectionner(ANode);
}

bool NoeudExiste(const QDomNode& ANode, const QString& AXPath) { return !SelectionnerNoeuds(ANode, AXPath).isEmpty(); }

QDomNode SelectionnerNoeud(const QDomNode& ANode, const QString& AXPath, const TypeEspacesNoms& AEspaces) {
  const TypeListeNoeuds noeuds = SelectionnerNoeuds(ANode, AXPath, AEspaces);
  return noeuds.isEmpty() ? QDomNode() : noeuds.first();
}

QString LireValeurNoeud(const QDomNode& ANode, const QString& AXPath) {
  const QDomNode n = SelectionnerNoeud(ANode, AXPath);
  return n.isNull() ? QString() : n.nodeValue();
}

QString LireTexteNoeud(const QDomNode& ANode) {
  for (QDomNode e = ANode.firstChild(); !e.isNull(); e = e.nextSibling())
    if (e.isText() || e.isCDATASection()) return e.nodeValue();
  return QString();
}

QString LireTexteXPath(const QDomNode& ANode, const QString& AXPath, const QString& ADefaut) {
  const QDomNode n = SelectionnerNoeud(ANode, AXPath);
  if (n.isNull()) return ADefaut;
  if (n.isAttr() || n.isText() || n.isCDATASection()) return n.nodeValue();
  return LireTexteNoeud(n);
}

std::optional<int32_t> LireEntierTexte(const QString& ATexte) {
  int32_t valeur = 0;
  if (!EssayerChaineEnEntier(ATexte, valeur)) return std::nullopt;
  return valeur;
}

int32_t LireEntierXPath(const QDomNode& ANode, const QString& AXPath, int32_t ADefaut) {
  const QDomNode n = SelectionnerNoeud(ANode, AXPath);
  if (n.isNull()) return ADefaut;
  return LireEntierTexte(LireTexteXPath(ANode, AXPath, QString())).value_or(ADefaut);
}

bool LireBooleenXPath(const QDomNode& ANode, const QString& AXPath, bool ADefaut) {
  const QString texte = LireTexteXPath(ANode, AXPath, QString());
  if (texte.isEmpty()) return ADefaut;
  return texte.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// --- Writing ---

void EcrireAttribut(const QDomNode& ANode, const QString& AName, const std::optional<QString>& AValeur) {
  ExigerNoeud(ANode);
  if (AValeur) {
    // The name and the value must be writable as XML.
    const QDomDocument document = DocumentDe(ANode);
    QDomDocument d = document;
    if (CreerStrict([&] { return d.createAttribute(AName); }).isNull())
      throw EExceptionXML(Format(LireChaine(SNomXMLInvalide), AName));
    CreerTexteXML(document, *AValeur);
  }
  if (ANode.isElement()) {
    QDomElement e = ANode.toElement();
    if (AValeur) e.setAttribute(AName, *AValeur);
    else e.removeAttribute(AName);
    return;
  }
  QDomNamedNodeMap attributs = ANode.attributes();
  if (!AValeur) {
    attributs.removeNamedItem(AName);
    return;
  }
  QDomAttr a = DocumentDe(ANode).createAttribute(AName);
  a.setValue(*AValeur);
  attributs.setNamedItem(a);
}

void AjouterElementTexte(const QDomNode& AParent, const QString& ATag, const QString& ATexte, QDomElement& ANode) {
  ExigerNoeud(AParent);
  const QDomDocument document = DocumentDe(AParent);
  QDomElement e = CreerElementXML(document, ATag);
  AjouterTexteValeurXML(e, ATexte);
  QDomNode parent = AParent;
  ANode = parent.appendChild(e).toElement();
}

void AjouterElementBooleen(const QDomNode& AParent, const QString& ATag, bool AValeur, QDomElement& ANode) {
  AjouterElementTexte(AParent, ATag, AValeur ? QStringLiteral("true") : QStringLiteral("false"), ANode);
}

void AjouterElementEntier(const QDomNode& AParent, const QString& ATag, int64_t AValeur, QDomElement& ANode) {
  AjouterElementTexte(AParent, ATag, QString::number(AValeur), ANode);
}
