/*
 * Writes a report's recorded preview pages to PDF. TPDFVelmora replays pages through QPdfWriter
 * into memory, passes the bytes to CompleterPDFQpdf to add producer, author and protection, then
 * saves them either to a stream or through a QSaveFile. TCibleRapportPDF::Lancer chooses the
 * folder and base name, optionally through EnregistrerSous, and generates pages if there are none
 * yet. It then creates a writer with InitPDF, lists one job per document with distinct names, asks
 * once about files that already exist, and calls GenererUnDocumentPDF for each job. A scope guard
 * frees the writer and ends the output on every exit. The hooks EnregistrerSous,
 * ConfirmerRemplacement and OuvrirDossier, when set, replace the default dialogs and the desktop
 * folder opening.
 */
#include "cible_pdf.h"

#include "chaines_utilitaires.h"
#include "documents.h"
#include "pdf_qpdf.h"
#include "pile_gestion_message_simple.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSet>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <stdexcept>

QString MotDePasseProprietairePDF() {
  // The owner password comes from the environment when that variable is set; otherwise a built-in
  // value is used.
  const QByteArray v = qgetenv("ORB_PDF_MOT_DE_PASSE_PROPRIETAIRE");
  return v.isEmpty() ? QStringLiteral("zuvek") : QString::fromUtf8(v);
}

// ---------------------------------------------------------------------------------------------
// TPDFVelmora

TPDFVelmora::TPDFVelmora() : OwnerPassword(MotDePasseProprietairePDF()) {}

void TPDFVelmora::SetSortieFichier(bool AValue) {
  FSortieFichier = AValue;
  // Turning file output off also forgets the file name.
  if (!AValue) Filename.clear();
}

void TPDFVelmora::AffecterFlux(QIODevice* AStream) {
  // Clearing the name makes DebutDocument do nothing and sends Sauver's bytes to the stream.
  Filename.clear();
  FFlux = AStream;
}

void TPDFVelmora::DebutDocument() {
  // Only the file name part is turned into ASCII; the folder is kept. A name without '/' stays
  // without a folder, and an empty name is left as it is.
  if (Filename.isEmpty()) return;
  const QFileInfo info(Filename);
  const QString dossier = Filename.contains(QLatin1Char('/')) ? info.path() + QLatin1Char('/') : QString();
  Filename = dossier + NomFichierAscii(info.fileName());
}

QByteArray TPDFVelmora::Ecrire(const std::vector<std::pair<const TPageEnregistree*, TPrinterOrientation>>& APages,
                               QSizeF ATailleMM, bool AFormatPersonnalise,
                               const std::function<void()>& AApresPage) const {
  QByteArray brut;
  {
    // The buffer, writer and painter live only in this block, which ends before brut is handed to
    // CompleterPDFQpdf.
    QBuffer tampon(&brut);
    tampon.open(QIODevice::WriteOnly);
    QPdfWriter writer(&tampon);
    writer.setCreator(Producer);
    writer.setTitle(QFileInfo(Filename).completeBaseName());
    // A standard format is normalised to portrait, smaller side first (297 × 210 becomes 210 ×
    // 297), and landscape comes from the layout. A custom size is used exactly as given and always
    // stays Portrait.
    const QSizeF portrait = AFormatPersonnalise ? ATailleMM
                                                : QSizeF(std::min(ATailleMM.width(), ATailleMM.height()),
                                                         std::max(ATailleMM.width(), ATailleMM.height()));
    const QPageSize taille(portrait, QPageSize::Millimeter);
    auto mise = [&](TPrinterOrientation o) {
      return QPageLayout(taille,
                         !AFormatPersonnalise && o == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                         QMarginsF(0, 0, 0, 0));
    };
    if (!APages.empty()) {
      // The writer's resolution is the first page's vertical recording resolution, so Rejouer's
      // scale is 1 for pages recorded at that density.
      writer.setResolution(APages.front().first->PixelsParPouceY);
      writer.setPageLayout(mise(APages.front().second));
    }
    QPainter painter;
    bool premiere = true;
    for (const auto& [page, orientation] : APages) {
      if (premiere) {
        // The painter begins on the first page, once its layout is set; each later page sets its
        // own layout before newPage so its orientation applies. A failed begin throws.
        if (!painter.begin(&writer)) throw std::runtime_error("PDF");
      } else {
        writer.setPageLayout(mise(orientation));
        writer.newPage();
      }
      premiere = false;
      page->Rejouer(painter);
      // Called once per replayed page, which is how progress advances.
      if (AApresPage) AApresPage();
    }
    // With no pages the painter never began, so there is nothing to end.
    if (painter.isActive()) painter.end();
  }

  // What Qt cannot write: the producer and author, and the protection.
  const std::string complet =
      CompleterPDFQpdf(brut.toStdString(), Producer.toStdString(), Author.toStdString(), !Modifiable,
                       OwnerPassword.toStdString(), ImpressionAutorisee);
  return QByteArray(complet.data(), qsizetype(complet.size()));
}

bool TPDFVelmora::Sauver(const QByteArray& AOctets) const {
  // With a stream, success means every byte was written.
  if (FFlux) return FFlux->write(AOctets) == AOctets.size();
  // QSaveFile writes to a temporary file and commit replaces the target, so a failed or cancelled
  // write leaves any existing file untouched.
  QSaveFile fichier(Filename);
  if (!fichier.open(QIODevice::WriteOnly)) return false;
  if (fichier.write(AOctets) != AOctets.size()) {
    fichier.cancelWriting();
    return false;
  }
  return fichier.commit();
}

// ---------------------------------------------------------------------------------------------
// TCibleRapportPDF

TCibleRapportPDF::TCibleRapportPDF(TRapport* ARapport, std::optional<QSize> AResolutionImprimante)
    : TCibleRapportEcran(ARapport, AResolutionImprimante) {
  InitialiserOptions();
}

TCibleRapportPDF::~TCibleRapportPDF() = default;

std::unique_ptr<TOptionsCible> TCibleRapportPDF::CreerOptions() { return std::make_unique<TOptionsCiblePDF>(); }

// The reference dynamic_cast throws std::bad_cast if the options are not PDF options.
TOptionsCiblePDF& TCibleRapportPDF::OptionsPDF() const { return dynamic_cast<TOptionsCiblePDF&>(*FOptions); }

void TCibleRapportPDF::InitPDF(bool ASortieFichier) {
  // Each call replaces the previous writer. Its print and modify permissions come from the PDF
  // options.
  FPDFPrinter = std::make_unique<TPDFVelmora>();
  FPDFPrinter->SetSortieFichier(ASortieFichier);
  FPDFPrinter->ImpressionAutorisee = OptionsPDF().PDFImprimable;
  FPDFPrinter->Modifiable = OptionsPDF().PDFModifiable;
}

bool TCibleRapportPDF::GenererUnDocumentPDF(const TDocument& ADocument, QIODevice* AStreamSortie) {
  // An empty document, or no writer, returns false with no message.
  if (ADocument.FPages.Count() == 0 || !FPDFPrinter) return false;
  TPDFVelmora& w = *FPDFPrinter;
  if (AStreamSortie) w.AffecterFlux(AStreamSortie);
  w.DebutDocument();
  // Only for file output: DebutDocument has already converted the name, and Lancer passes names
  // without the extension.
  if (!AStreamSortie) w.Filename += QStringLiteral(".pdf");
  try {
    std::vector<std::pair<const TPageEnregistree*, TPrinterOrientation>> pages;
    for (int32_t i = 0; i < ADocument.FPages.Count(); ++i) {
      const TPage& p = ADocument.FPages[i];
      // Pages with no recorded preview are skipped.
      const TPageEnregistree* page = FRapport->GetPageApercu(p.FNumeroPage);
      if (!page) continue;
      pages.emplace_back(page, p.FOrientation);
    }
    // The report's orientation is left at the last page's orientation.
    if (!pages.empty()) FRapport->Options().Orientation = pages.back().second;
    const TRenduImage& rendu = OptionsPDF().RenduImage;
    // Tenths are divided by ten into millimetres: 2100 × 2970 becomes 210 × 297.
    const QSize mm = rendu.TailleDocumentMM();  // tenths of a millimetre
    const QByteArray octets = w.Ecrire(pages, QSizeF(mm.width() / 10.0, mm.height() / 10.0),
                                       rendu.FormatDocument == impPersonnalise, [this] { FRapport->Progresser(1); });
    if (!w.Sauver(octets)) throw std::runtime_error("écriture");
    return true;
  } catch (const EExceptionImpressionInterruption&) {
    throw;
  } catch (const std::exception&) {
    const QString nom = QFileInfo(w.Filename).fileName();
    FFichiersEnEchec << w.Filename;
    AfficherMessageSimple(true, LireChaine(SVerifiezFichierPasOuvert),
                          LireChaine(SCreationDe) + QStringLiteral(" \"") + nom + QStringLiteral("\" ") +
                              LireChaine(SImpossible) + QStringLiteral("!"),
                          GMS_Information, GMS_BoutonFermer | GMS_BoutonAnnuler);
    return false;
  }
}

bool TCibleRapportPDF::Lancer() {
  // The failure list covers only this run.
  FFichiersEnEchec.clear();
  FRapport->MasquerProgression();
  TOptionsCiblePDF& o = OptionsPDF();
  QString dossier = o.Repertoire;
  QString nom = FRapport->Options().NomDuJob;
  // The file the save dialog asked about before it could be replaced (empty without the dialog).
  QString choisi;
  // The dialog is used only when the options ask for it and the hook is set; refusing it ends the
  // run before anything is generated. A path of "." means a bare name, so the folder is kept.
  if (o.ConfirmationRepertoire && EnregistrerSous) {
    // The name as the file will have it, accents and all turned into ASCII.
    QString chemin = TexteAsciiApproche(nom);
    if (!EnregistrerSous(dossier, chemin, !o.UnDocumentParRessource)) return false;
    nom = QFileInfo(chemin).fileName();
    if (QFileInfo(chemin).path() != QStringLiteral(".")) dossier = QFileInfo(chemin).path();
    choisi = QDir(dossier).filePath(nom);
    // The extension is added so this can be compared with the file actually written.
    if (!choisi.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) choisi += QStringLiteral(".pdf");
  } else {
    // The job's name is a name, not a path: its separators go.
    nom = NomFichierValide(nom);
  }
  // Never into the working folder: the documents folder when none was chosen.
  if (dossier.trimmed().isEmpty()) dossier = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // Progress is shown again once the dialog is out of the way.
  FRapport->AfficherProgression();
  o.Repertoire = dossier;

  // The guard's destructor runs on every return from here on, including a refusal to replace
  // files. Exceptions from TerminerSortie are swallowed.
  struct TFinSortie {
    TCibleRapportPDF* C;
    ~TFinSortie() {
      C->LibererPDF();
      try {
        C->FRapport->TerminerSortie();
      } catch (const std::exception&) {
        // Called from a generation under way: its pages are not ours to free.
      }
    }
  } fin{this};

  // Pages are generated only when none exist yet.
  if (FRapport->NumeroDernierePage() == 0) {
    FRapport->TitreInfoProgression(LireChaine(SGenerationEnCours));
    FRapport->GenererPages();
  }
  FRapport->ValiderGenerationPage();
  InitPDF(true);
  // The total is the pages of all documents; each written page adds one through Ecrire's callback.
  FRapport->InitProgression(uint32_t(FListeDocuments.NombrePagesTotal()));
  FRapport->TitreInfoProgression(LireChaine(SCreationFichiersPDF) + QStringLiteral(" ..."));

  // The files to write, named as the writer will name them, each name used once in the output
  // (names that differ only in what a file name cannot hold, or in case, get "_2", "_3"...): no
  // document is written over another.
  std::vector<std::pair<const TDocument*, QString>> travaux;
  // The base is folder plus name; with one document per resource, each job adds a space and that
  // document's ASCII name.
  const QString base = QDir(dossier).filePath(nom);
  const auto ajouter = [&](const TDocument* ADocument, const QString& AChemin) {
    // A document with no pages gets no file.
    if (ADocument->FPages.Count() == 0) return;
    // A throwaway writer applies the same ASCII conversion as DebutDocument, so these names are
    // the ones that will be written.
    TPDFVelmora essai;
    essai.Filename = AChemin;
    essai.DebutDocument();
    travaux.emplace_back(ADocument, essai.Filename);
  };
  if (o.UnDocumentParRessource) {
    for (int32_t d = 0; d < FListeDocuments.Count(); ++d) {
      const TDocument* doc = FListeDocuments.GetValeur(d);
      ajouter(doc, base + QLatin1Char(' ') + doc->NomEnAscii());
    }
  } else {
    ajouter(&FListeDocuments.DocumentUnique(), base);
  }
  QSet<QString> pris;
  for (auto& [doc, chemin] : travaux) {
    const QString naturel = chemin;
    // Names are compared in lower case, and the suffix always goes on the name as first computed:
    // "Rapport" then "rapport" gives "rapport_2", and a third gives "_3".
    for (int32_t n = 2; pris.contains(chemin.toLower()); ++n) chemin = naturel + QStringLiteral("_%1").arg(n);
    pris.insert(chemin.toLower());
  }
  // One question for all the files already there. The dialog asked already for a single file, when
  // the file written is the very one it named (a name the writer changes, its spaces or accents,
  // names another file, which is asked about here).
  QStringList existants;
  for (const auto& [doc, chemin] : travaux)
    if (QFileInfo::exists(chemin + QStringLiteral(".pdf"))) existants << chemin + QStringLiteral(".pdf");
  const bool dejaConfirme =
      !choisi.isEmpty() && !o.UnDocumentParRessource && travaux.size() == 1 &&
      QFileInfo(travaux.front().second + QStringLiteral(".pdf")).absoluteFilePath() == QFileInfo(choisi).absoluteFilePath();
  if (!existants.isEmpty() && !dejaConfirme) {
    // Without the hook, a yes/no message defaulting to No is shown; only mrYes accepts.
    const bool accepte =
        ConfirmerRemplacement
            ? ConfirmerRemplacement(existants)
            : AfficherMessageSimple(true,
                                    LireChaine(SRemplacerFichiers, existants.size())
                                        .arg(existants.join(QLatin1Char('\n'))),
                                    QString(), GMS_Confirmation, GMS_BoutonOui | GMS_BoutonNon, nullptr, false, true,
                                    int32_t(mrNo)) == mrYes;
    if (!accepte) return false;
  }

  // A failed document does not stop the others, but any failure makes the result false.
  bool resultat = true;
  for (const auto& [doc, chemin] : travaux) {
    FPDFPrinter->Filename = chemin;
    if (!GenererUnDocumentPDF(*doc, nullptr)) resultat = false;
  }
  // The folder is opened only when every file succeeded.
  if (resultat && o.OuvertureDossier) {
    if (OuvrirDossier)
      OuvrirDossier(dossier);
    else
      QDesktopServices::openUrl(QUrl::fromLocalFile(dossier));
  }
  return resultat;
}
