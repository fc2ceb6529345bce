#include "texte_riche.h"

#include "boite_dialogue.h"
#include "texte_rtf.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTextDocument>

namespace {

TOuvreurLienTexte& TexteRicheOuvreur() {
  static TOuvreurLienTexte ouvreur = [](const QUrl& AUrl) { QDesktopServices::openUrl(AUrl); };
  return ouvreur;
}

QString& TexteRicheDossier() {
  static QString dossier;
  return dossier;
}

}  // namespace

int TexteVersTwips(int APixels, int AParPouce) { return AParPouce > 0 ? int(qint64(APixels) * 1440 / AParPouce) : 0; }
int TexteVersPixels(int ATwips, int AParPouce) { return int(qint64(ATwips) * AParPouce / 1440); }

TTexteAscenseurs CalculerAscenseursTexte(int ALargeurCadre, int AHauteurCadre, int AHauteurDocument,
                                         int AHauteurPageTwips) {
  TTexteAscenseurs a;
  const int w = ALargeurCadre, h = AHauteurCadre, d = std::max(AHauteurDocument, 1);
  a.Vertical = h < d;
  a.Horizontal = a.Vertical;
  a.LargeurEditeur = w - (a.Vertical ? TexteEpaisseurAscenseur : 0);
  a.HauteurEditeur = h - (a.Horizontal ? TexteEpaisseurAscenseur : 0);
  if (a.Vertical) {
    a.HauteurBarre = h - (a.Horizontal ? TexteEpaisseurAscenseur : 0);
    a.PageVerticale = int(qint64(a.HauteurBarre) * h / d);
    a.MaximumVertical = d + a.PageVerticale - a.HauteurEditeur;
    a.GrandPasVertical = AHauteurPageTwips;
  }
  if (a.Horizontal) {
    a.LargeurBarre = w - (a.Vertical ? TexteEpaisseurAscenseur : 0);
    a.MaximumHorizontal = w;
    a.PageHorizontale = a.LargeurEditeur > 0 ? int(qint64(a.LargeurBarre) * w / a.LargeurEditeur) : 0;
  }
  return a;
}

void DefinirOuvreurLienTexte(TOuvreurLienTexte AOuvreur) {
  TexteRicheOuvreur() = AOuvreur ? std::move(AOuvreur) : [](const QUrl& AUrl) { QDesktopServices::openUrl(AUrl); };
}

QUrl LienTexteOuvrable(const QString& ALien) {
  const QUrl url(ALien.trimmed(), QUrl::StrictMode);
  const QString schema = url.scheme().toLower();
  if (!url.isValid() || (schema != QLatin1String("http") && schema != QLatin1String("https")) || url.host().isEmpty())
    return QUrl();
  return url;
}

void DefinirDossierFichiersRTF(const QString& ADossier) { TexteRicheDossier() = ADossier; }

QString DossierFichiersRTF() {
  if (!TexteRicheDossier().isEmpty()) return TexteRicheDossier();
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/FichiersRTF");
}

// ---- The editor ----

TTexteEditeurRiche::TTexteEditeurRiche(QWidget* AParent) : QTextEdit(AParent) {
  setFrameStyle(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  document()->setDocumentMargin(0);
  viewport()->setMouseTracking(true);
}

void TTexteEditeurRiche::mousePressEvent(QMouseEvent* AEvenement) {
  FLienPresse = AEvenement->button() == Qt::LeftButton ? anchorAt(AEvenement->pos()) : QString();
  QTextEdit::mousePressEvent(AEvenement);
}

void TTexteEditeurRiche::mouseReleaseEvent(QMouseEvent* AEvenement) {
  QTextEdit::mouseReleaseEvent(AEvenement);
  if (AEvenement->button() != Qt::LeftButton) return;
  const QString lien = anchorAt(AEvenement->pos());
  const QString presse = std::exchange(FLienPresse, QString());
  if (!lien.isEmpty() && lien == presse && OnLien) OnLien(lien);
}

void TTexteEditeurRiche::mouseMoveEvent(QMouseEvent* AEvenement) {
  QTextEdit::mouseMoveEvent(AEvenement);
  // Over a link: the hand while objects can be edited, the arrow when the text is only shown.
  if (!anchorAt(AEvenement->pos()).isEmpty())
    viewport()->setCursor(ObjetsModifiables ? Qt::PointingHandCursor : Qt::ArrowCursor);
  else
    viewport()->setCursor(isReadOnly() ? Qt::ArrowCursor : Qt::IBeamCursor);
}

// ---- The frame ----

TVmSkinCadreEditeur::TVmSkinCadreEditeur(QWidget* AParent) : TVmFrame(AParent) { setFocusPolicy(Qt::TabFocus); }

TVmSkinCadreEditeur::~TVmSkinCadreEditeur() = default;

int TVmSkinCadreEditeur::ParPouce() const { return logicalDpiY() > 0 ? logicalDpiY() : 96; }

bool TVmSkinCadreEditeur::ChargerRessourceFiche() {
  resize(422, 288);
  FEditeur = new TTexteEditeurRiche(this);
  FEditeur->OnLien = [this](const QString& ALien) { LienClique(ALien); };
  FScrollBarHor = new TVmbsSkinScrollBar(Qt::Horizontal, this);
  FScrollBarVert = new TVmbsSkinScrollBar(Qt::Vertical, this);
  FScrollBarHor->setObjectName(QStringLiteral("hscrollbar"));
  FScrollBarVert->setObjectName(QStringLiteral("vscrollbar"));
  for (TVmbsSkinScrollBar* barre : {FScrollBarHor.data(), FScrollBarVert.data()}) {
    barre->setFont(QFont(QStringLiteral("Arial"), 8));
    barre->hide();
  }
  connect(FScrollBarVert, &QScrollBar::valueChanged, this, [this](int APosition) {
    if (!FMuetVert && FEditeur) FEditeur->verticalScrollBar()->setValue(APosition);
  });
  connect(FScrollBarHor, &QScrollBar::valueChanged, this, [this](int APosition) {
    if (!FMuetHor && FEditeur) FEditeur->horizontalScrollBar()->setValue(APosition);
  });
  connect(FEditeur->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { EditeurDefile(); });
  connect(FEditeur->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { EditeurDefile(); });
  connect(FEditeur, &QTextEdit::cursorPositionChanged, this, [this] { CurseurDeplace(); });
  return true;
}

void TVmSkinCadreEditeur::Loaded() {
  TVmFrame::Loaded();
  if (!FEditeur) return;
  FHauteurDocument = 1;
  FScrollBarHor->hide();
  FScrollBarVert->hide();
  FEditeur->move(0, 0);
  FEditeur->verticalScrollBar()->setValue(0);
  FEditeur->horizontalScrollBar()->setValue(0);
  FEntete = TTexteEntetePage();
  FEntete.Unite = TexteUniteCentimetres;
  FEntete.LargeurPage = TexteVersTwips(width(), ParPouce());
  FEntete.HauteurPage = TexteVersTwips(height(), ParPouce());
  QPalette palette = FEditeur->palette();
  palette.setColor(QPalette::Base, Qt::white);
  FEditeur->setPalette(palette);
  FEditeur->setAutoFillBackground(true);
  FMode = VmMConception;  // so that the read-only mode below applies in full
  SetMode(VmMVisualisation);
  FTypeEditeur = VmAucun;
  FFichierRTF.clear();
  DisposerEditeur();
}

void TVmSkinCadreEditeur::SetMode(TVmModeEditeur AMode) {
  FMode = AMode;
  if (!FEditeur) return;
  if (AMode == VmMConception) {
    FEditeur->setReadOnly(false);
    FEditeur->setTextInteractionFlags(Qt::TextEditorInteraction | Qt::LinksAccessibleByMouse);
    FEditeur->setUndoRedoEnabled(true);
    FEditeur->setFocusPolicy(Qt::StrongFocus);
    FEditeur->ObjetsModifiables = true;
  } else {
    // Shown only: no selection, caret nor focus; links still answer a click.
    FEditeur->setReadOnly(true);
    FEditeur->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    FEditeur->setFocusPolicy(Qt::NoFocus);
    FEditeur->ObjetsModifiables = false;
  }
  FEditeur->viewport()->setCursor(AMode == VmMConception ? Qt::IBeamCursor : Qt::ArrowCursor);
}

void TVmSkinCadreEditeur::SetFichierRTF(const QString& ANom) {
  FFichierRTF = ANom;
  if (!FEditeur || ANom.isEmpty()) return;
  // A name, never a path: nothing outside the folder is read.
  const bool nomSimple = !ANom.contains(u'/') && !ANom.contains(u'\\') && !ANom.contains(QLatin1String(".."));
  QFile fichier(DossierFichiersRTF() + u'/' + ANom + QStringLiteral(".rtf"));
  bool charge = false;
  if (nomSimple && fichier.exists() && fichier.open(QIODevice::ReadOnly) &&
      fichier.size() <= TLimitesRTF().TailleMaximale)
    charge = LireRTF(fichier.read(TLimitesRTF().TailleMaximale + 1), *FEditeur->document());
  if (!charge) FFichierRTF.clear();
  AjusterTailleEditeur();
  update();
}

void TVmSkinCadreEditeur::SetHeader(const TTexteEntetePage& AEntete) {
  if (!FEditeur) return;
  FEntete = AEntete;
  AjusterTailleEditeur();
}

QByteArray TVmSkinCadreEditeur::RTFText() const { return FEditeur ? EcrireRTF(*FEditeur->document()) : QByteArray(); }

void TVmSkinCadreEditeur::SetRTFText(const QByteArray& ARtf) {
  if (!FEditeur) return;
  LireRTF(ARtf, *FEditeur->document());
  MettreAJourAscenseurs();
}

void TVmSkinCadreEditeur::AjusterTailleEditeur() {
  if (!FEditeur) return;
  const int w = TexteVersPixels(FEntete.LargeurPage, ParPouce());
  const int h = TexteVersPixels(FEntete.HauteurPage, ParPouce());
  FEditeur->resize(w, h);
  if (FTypeEditeur == VmAucun) {
    resize(w, h);
  } else if (TVmCustomBoiteDeDialogue* boite = BoiteDeDialogueDe(this)) {
    boite->SetClientWidth(w);
    boite->SetClientHeight(h);
  }
  DisposerEditeur();
}

void TVmSkinCadreEditeur::DisposerEditeur() {
  if (!FEditeur || FEnDisposition) return;
  FEnDisposition = true;
  FScrollBarHor->hide();
  FScrollBarVert->hide();
  FScrollBarVert->setGeometry(width() - TexteEpaisseurAscenseur, 0, TexteEpaisseurAscenseur, height());
  FScrollBarHor->setGeometry(0, height() - TexteEpaisseurAscenseur, width(), TexteEpaisseurAscenseur);
  FEntete.HauteurPage = TexteVersTwips(height(), ParPouce());
  FEntete.LargeurPage = TexteVersTwips(width(), ParPouce());
  FEditeur->setGeometry(0, 0, width(), height());
  FEnDisposition = false;
  MettreAJourAscenseurs();
}

void TVmSkinCadreEditeur::MettreAJourAscenseurs() {
  if (!FEditeur) return;
  // The document laid out at the editor's width (the editor may not have had its resize yet).
  QTextDocument* document = FEditeur->document();
  document->setTextWidth(FEditeur->width());
  FHauteurDocument = std::max(1, int(std::ceil(document->size().height())));
  const TTexteAscenseurs a = CalculerAscenseursTexte(width(), height(), FHauteurDocument, FEntete.HauteurPage);
  const bool avantVertical = !FScrollBarVert->isHidden();
  const bool avantHorizontal = !FScrollBarHor->isHidden();
  FScrollBarVert->setVisible(a.Vertical);
  FScrollBarHor->setVisible(a.Horizontal);
  if (a.Vertical != avantVertical) {
    FEditeur->resize(a.Vertical ? width() - TexteEpaisseurAscenseur : width(),
                     a.Horizontal ? height() - TexteEpaisseurAscenseur : height());
    document->setTextWidth(FEditeur->width());
  }
  if (a.Vertical) {
    const QSignalBlocker muet(FScrollBarVert);
    FMuetVert = true;
    if (!avantVertical)
      FScrollBarVert->setGeometry(width() - TexteEpaisseurAscenseur, 0, TexteEpaisseurAscenseur, a.HauteurBarre);
    // A scroll bar's maximum here is its last position: the page size counts apart.
    FScrollBarVert->setRange(0, std::max(0, a.MaximumVertical - a.PageVerticale));
    FScrollBarVert->setPageStep(std::max(1, a.PageVerticale));
    FScrollBarVert->setValue(FEditeur->verticalScrollBar()->value());
    FMuetVert = false;
  }
  if (a.Horizontal) {
    const QSignalBlocker muet(FScrollBarHor);
    FMuetHor = true;
    if (!avantHorizontal)
      FScrollBarHor->setGeometry(0, height() - TexteEpaisseurAscenseur, a.LargeurBarre, TexteEpaisseurAscenseur);
    FScrollBarHor->setRange(0, std::max(0, a.MaximumHorizontal - a.PageHorizontale));
    FScrollBarHor->setPageStep(std::max(1, a.PageHorizontale));
    FScrollBarHor->setValue(FEditeur->horizontalScrollBar()->value());
    FMuetHor = false;
  }
}

void TVmSkinCadreEditeur::EditeurDefile() {
  if (!FEditeur) return;
  if (!FScrollBarVert->isHidden()) {
    const QSignalBlocker muet(FScrollBarVert);
    FScrollBarVert->setValue(FEditeur->verticalScrollBar()->value());
  }
  if (!FScrollBarHor->isHidden()) {
    const QSignalBlocker muet(FScrollBarHor);
    FScrollBarHor->setValue(FEditeur->horizontalScrollBar()->value());
  }
}

void TVmSkinCadreEditeur::CurseurDeplace() {
  if (!FEditeur) return;
  const int hauteur = std::max(1, int(std::ceil(FEditeur->document()->size().height())));
  if (hauteur != FHauteurDocument)
    MettreAJourAscenseurs();
  else
    EditeurDefile();
}

void TVmSkinCadreEditeur::LienClique(const QString& ALien) {
  const QUrl url = LienTexteOuvrable(ALien);
  if (url.isValid() && TexteRicheOuvreur()) TexteRicheOuvreur()(url);
}

void TVmSkinCadreEditeur::resizeEvent(QResizeEvent* AEvenement) {
  TVmFrame::resizeEvent(AEvenement);
  DisposerEditeur();
}
