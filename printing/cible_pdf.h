#pragma once
// The PDF target: the screen target's pages written as one PDF file per document, or one for the
// whole report. The pages are drawn through QPdfWriter (fonts embedded as subsets), then the file
// is rewritten through libqpdf for what Qt cannot write: the producer and author of the document
// information, and the encryption that leaves a file printable or not but not modifiable. Each
// file is written whole to a temporary file that replaces the target at the end, so a failed
// write leaves an older file as it was; a file that cannot be written is named to the user and
// the output answers false. The names are in ASCII (accents dropped, letters kept) and unique in
// one output, settled before any file is written; the pages of an open preview stay for it.

#include "cible_rapport.h"

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QIODevice;

ORB_CHAINE_RESSOURCE(SVerifiezFichierPasOuvert, "Impression", "SVerifiezFichierPasOuvert",
                     "Vérifiez qu'il n'est pas déjà ouvert par un autre programme.");
ORB_CHAINE_RESSOURCE(SCreationDe, "Impression", "SCreationDe", "Création de ");
ORB_CHAINE_RESSOURCE(SImpossible, "Impression", "SImpossible", "impossible");
ORB_CHAINE_RESSOURCE(SGenerationEnCours, "Impression", "SGenerationEnCours", "Génération en cours...");
ORB_CHAINE_RESSOURCE(SCreationFichiersPDF, "Impression", "SCreationFichiersPDF", "Création des fichiers PDF");
ORB_CHAINE_NOMBRE(SRemplacerFichiers, "Impression", "SRemplacerFichiers",
                  "Ce fichier existe déjà :\n%1\nVoulez-vous le remplacer ?",
                  "Ces fichiers existent déjà :\n%1\nVoulez-vous les remplacer ?");

// The owner password of the files that must not be modified: the environment's
// ORB_PDF_MOT_DE_PASSE_PROPRIETAIRE when set, else the product's own.
QString MotDePasseProprietairePDF();

// The PDF writer of one output.
class TPDFVelmora {
 public:
  TPDFVelmora();
  void SetSortieFichier(bool AValue);
  bool SortieFichier() const { return FSortieFichier; }
  // Writes into the stream instead of a file.
  void AffecterFlux(QIODevice* AStream);
  // Before a document: the name part of Filename made fit for a file name.
  void DebutDocument();
  // The pages drawn into a PDF, with the document information and the protection; AApresPage is
  // called after each page.
  QByteArray Ecrire(const std::vector<std::pair<const TPageEnregistree*, TPrinterOrientation>>& APages,
                    QSizeF ATailleMM, bool AFormatPersonnalise, const std::function<void()>& AApresPage) const;
  // Writes the bytes to the stream, or atomically to Filename; false when the file cannot be written.
  bool Sauver(const QByteArray& AOctets) const;

  QString Filename;
  QString Producer = QStringLiteral("Velmora");
  QString Author = QStringLiteral("Velmora");
  bool ImpressionAutorisee = true;
  bool Modifiable = false;
  QString OwnerPassword;

 private:
  bool FSortieFichier = true;
  QIODevice* FFlux = nullptr;
};

class TCibleRapportPDF : public TCibleRapportEcran {
 public:
  TCibleRapportPDF(TRapport* ARapport, std::optional<QSize> AResolutionImprimante);
  ~TCibleRapportPDF() override;

  std::unique_ptr<TOptionsCible> CreerOptions() override;
  TOptionsCiblePDF& OptionsPDF() const;

  void InitPDF(bool ASortieFichier);
  void LibererPDF() { FPDFPrinter.reset(); }
  TPDFVelmora* PDFPrinter() const { return FPDFPrinter.get(); }
  bool GenererUnDocumentPDF(const TDocument& ADocument, QIODevice* AStreamSortie);
  bool Lancer() override;

  // The files the last output could not write.
  const QStringList& FichiersEnEchec() const { return FFichiersEnEchec; }

  // The save dialog: folder and name in, the chosen folder and path without extension out; false
  // when cancelled. Without one, the options' folder and the job's name are taken as they are.
  std::function<bool(QString& ARepertoire, QString& ANom, bool AConfirmerEcrasement)> EnregistrerSous;
  // One question for the files already there; yes replaces them all.
  std::function<bool(const QStringList& AFichiers)> ConfirmerRemplacement;
  // Opens the folder in the file explorer.
  std::function<void(const QString& ARepertoire)> OuvrirDossier;

 private:
  std::unique_ptr<TPDFVelmora> FPDFPrinter;
  QStringList FFichiersEnEchec;
};
