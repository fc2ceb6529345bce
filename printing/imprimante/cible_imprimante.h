#pragma once
// The printer target: pages recorded at the printer's resolution over its printable area, the
// printer's settings (copies, collation, quality, paper by its Windows paper code, A4 being 9)
// written before a job and put back after it, a question before a large job, and each document
// printed as a job, a page of the other orientation turned on its sheet.

#include "cible_rapport.h"

#include <QPageSize>
#include <QPrinter>
#include <QString>

class QPainter;

#include <functional>
#include <memory>

ORB_CHAINE_RESSOURCE(SConfirmerNombrePages, "Impression", "SConfirmerNombrePages",
                     "Vous avez lancé une impression de %d pages. Confirmez-vous cette impression ?");
ORB_CHAINE_RESSOURCE(SAttention, "Impression", "SAttention", "Attention !");
ORB_CHAINE_RESSOURCE(SImpression, "Impression", "SImpression", "Impression");
ORB_CHAINE_RESSOURCE(SEnCours, "Impression", "SEnCours", "en cours...");

class TCibleRapportImprimante : public TCibleRapport {
 public:
  // The printer to print on; the system's default printer when none is given.
  explicit TCibleRapportImprimante(TRapport* ARapport, std::unique_ptr<QPrinter> AImprimante = nullptr);
  ~TCibleRapportImprimante() override;

  std::unique_ptr<TOptionsCible> CreerOptions() override;
  TOptionsCibleImprimante& OptionsImprimante() const;
  QPrinter& Imprimante() const { return *FImprimante; }

  std::unique_ptr<TConvertisseurUnitesImp> CreerConvertisseur() override;
  QSize TaillePageCible() override;
  QSize TaillePhysiquePage() override;
  void CreerMetafileEtCanvas(std::unique_ptr<TPageEnregistree>& AMetafile,
                             std::unique_ptr<TCanevas>& AMetafileCanvas) override;
  void LireConfigurationCible(bool& ACibleModifie) override;
  void ConfigurerCible() override;
  void RestaurerCible() override;
  void OrienterCible(TPrinterOrientation AOrientation) override;
  const QPaintDevice* HandlePeripherique() const override { return FImprimante.get(); }
  bool Lancer() override;

  void SetCollate(bool ACollate) { FImprimante->setCollateCopies(ACollate); }
  void ControlerConfigurationCible(bool& ACibleModifie);
  // The printer's papers, names of at most 64 characters with their codes, sorted by name; the
  // list stays as it was when the printer lists none.
  void ListerFormatsPapier(std::vector<std::pair<QString, int16_t>>& AListe) const;
  bool ConfirmerNombrePages(int32_t ANombrePages);
  bool ImprimerDocument(const TDocument& ADocument, int32_t APremierePage, int32_t ADernierePage);
  // −90: a page of the other orientation turned a quarter to the left onto the sheet (then moved
  // down by the page's height); 0: no turn.
  void TournerCanevas(QPainter& AHandle, int32_t AAngle);

  // The question before a large job; yes goes on. Through the message boxes when not set.
  std::function<bool(const QString& AQuestion, const QString& ATitre)> Question;
  // Called with the title of each job before it begins.
  std::function<void(const QString& ATitre)> AvantTravail;

 private:
  struct TReglages {
    QString NomPeripherique;  // empty: nothing saved
    int Copies = 1;
    bool Triees = false;
    int Resolution = 0;
    QPageSize Papier;
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
  };
  void CalculerMarges();
  TPrinterOrientation OrientationImprimante() const;

  std::unique_ptr<QPrinter> FImprimante;
  TReglages FSauvegardeDeviceMode;
  TPrinterOrientation FSauvegardeOrientation = poPortrait;
};
