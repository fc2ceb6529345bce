#pragma once
// Where a report goes: the base of the targets (page size in device pixels, the recording canvas,
// the units converter, the device settings made before a job and undone after it, the documents
// every completed page is registered in), the list holding one target per kind, and the screen
// target, whose pages have the size of a document format and which the preview shows. The screen
// target records at the printer's resolution when a printer is known, so that a page looks the
// same on paper and on the screen; which printer is known is given to it (this library does not
// reach the print system).

#include "documents.h"
#include "options_impression.h"
#include "rapport.h"

#include <QSize>

#include <array>
#include <memory>
#include <optional>

enum TypeCibleRapport : uint8_t {
  impCibleAucune = 0,
  impCibleImprimante,
  impCibleMail,
  impCiblePDF,
  impCibleICAL,
  impCiblePublication
};

class TCibleRapport {
 public:
  explicit TCibleRapport(TRapport* ARapport);
  virtual ~TCibleRapport();
  TCibleRapport(const TCibleRapport&) = delete;
  TCibleRapport& operator=(const TCibleRapport&) = delete;

  // Called once by the constructor of the concrete target.
  virtual std::unique_ptr<TOptionsCible> CreerOptions() = 0;
  // The sheet in device pixels; the report's printable page size is set on the way.
  virtual QSize TaillePhysiquePage() { return QSize(); }
  virtual void RestaurerCible() {}
  virtual QSize TaillePageCible() { return QSize(0, 0); }
  virtual void EnregistrerPage(int32_t ANumeroPage);
  virtual void LireOptions(const TProprietes& AProprietes);
  virtual void EcrireOptions(TProprietes& AProprietes);
  virtual std::unique_ptr<TConvertisseurUnitesImp> CreerConvertisseur();
  virtual void CreerMetafileEtCanvas(std::unique_ptr<TPageEnregistree>& AMetafile,
                                     std::unique_ptr<TCanevas>& AMetafileCanvas) {
    (void)AMetafile;
    (void)AMetafileCanvas;
  }
  virtual void LireConfigurationCible(bool& ACibleModifie) { (void)ACibleModifie; }
  virtual void ConfigurerCible() {}
  virtual void OrienterCible(TPrinterOrientation AOrientation) { (void)AOrientation; }
  virtual void LancerApercu();
  virtual void LibererApercu();
  virtual bool Lancer() = 0;
  // The device the pages are recorded against, when the target has one.
  virtual const QPaintDevice* HandlePeripherique() const { return nullptr; }

  TOptionsCible& Options() const { return *FOptions; }
  TListeDocuments& ListeDocuments() { return FListeDocuments; }
  const TListeDocuments& ListeDocuments() const { return FListeDocuments; }
  TRapport* Rapport() const { return FRapport; }

 protected:
  // The concrete constructor's last step (a virtual call is not possible from the base's).
  void InitialiserOptions() { FOptions = CreerOptions(); }

  TRapport* FRapport;
  std::unique_ptr<TOptionsCible> FOptions;
  TListeDocuments FListeDocuments;
};

class TListeCibleRapport {
 public:
  TListeCibleRapport() = default;
  ~TListeCibleRapport() { Vider(); }
  TListeCibleRapport(const TListeCibleRapport&) = delete;
  TListeCibleRapport& operator=(const TListeCibleRapport&) = delete;

  void Vider();
  void AjouterCible(std::unique_ptr<TCibleRapport> ACible, TypeCibleRapport ATypeCible);
  TCibleRapport* GetCibleRapport(TypeCibleRapport ATypeCible) const;
  void EcrireOptions(TProprietes& AProps) const;
  void LireOptions(const TProprietes& AProps) const;
  static QString Cle(TypeCibleRapport ATypeCible);

 private:
  std::array<std::unique_ptr<TCibleRapport>, 5> FListe;
};

// The screen: pages of a document format, at the printer's resolution when one is known.
class TCibleRapportEcran : public TCibleRapport {
 public:
  // AResolutionImprimante: the dots per inch of the installed printer, none without a printer.
  TCibleRapportEcran(TRapport* ARapport, std::optional<QSize> AResolutionImprimante);

  std::unique_ptr<TOptionsCible> CreerOptions() override;
  TOptionsCibleImage& OptionsImage() const;
  bool PrinterDisponible() const { return FPrinterDisponible; }

  QSize ResolutionSortie() const;
  std::unique_ptr<TConvertisseurUnitesImp> CreerConvertisseur() override;
  QSize TaillePageCible() override;
  QSize TaillePhysiquePage() override;
  void CreerMetafileEtCanvas(std::unique_ptr<TPageEnregistree>& AMetafile,
                             std::unique_ptr<TCanevas>& AMetafileCanvas) override;
  void ConfigurerCible() override;
  void OrienterCible(TPrinterOrientation AOrientation) override;
  void LireConfigurationCible(bool& ACibleModifie) override;
  void RestaurerCible() override {}
  bool Lancer() override { return false; }

  // The canvas the pages are recorded with (a test may measure with its own).
  std::function<std::unique_ptr<TCanevas>(TPageEnregistree&)> FabriqueCanevas;

 protected:
  bool FPrinterDisponible = false;
  QSize FResolutionImprimante;
};
