#pragma once
// What the preview's windows need of a report, behind a surface of plain Qt types: the report
// engine's headers and the toolkit's cannot meet in one translation unit (both name their
// alignments), so the windows reach the report only through this.

#include <QPoint>
#include <QRect>
#include <QSizeF>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

class QObject;
class QPainter;
class QString;
class TRapport;
enum TypeCibleRapport : uint8_t;

// The kinds of target the preview tells apart.
enum class TGenreCibleApercu { Aucune, Imprimante, Mail, PDF, Publication, Autre };
TGenreCibleApercu GenreCibleApercu(TypeCibleRapport AType);
TypeCibleRapport TypeCibleDeGenre(TGenreCibleApercu AGenre);

class TSourceApercuImp {
 public:
  explicit TSourceApercuImp(TRapport* ARapport = nullptr) : FRapport(ARapport) {}
  TRapport* Rapport() const { return FRapport; }
  bool Valide() const { return FRapport != nullptr; }

  // --- Pages ---
  int NombrePages() const;
  bool PageExiste(int ANumero) const;
  // A page that records nothing.
  bool PageVide(int ANumero) const;
  // The page's size in hundredths of a millimetre, and in its own pixels.
  QSizeF TailleCentiemesMm(int ANumero) const;
  QSize TaillePixels(int ANumero) const;
  // Paints the page scaled into the rectangle.
  void DessinerPage(int ANumero, QPainter& APainter, const QRect& ACible) const;

  // --- Units (through the converter of the generation) ---
  // The target's non-printable left and top margins in the page's pixels, and on the screen.
  QPoint MargesNonImprimablesPage() const;
  QPoint MargesNonImprimablesEcran() const;
  int MillimetresEnPixelsEcranX(long double AMms) const;
  int MillimetresEnPixelsEcranY(long double AMms) const;
  long double PixelsEcranXEnMillimetres(int APix) const;
  long double PixelsEcranYEnMillimetres(int APix) const;

  // --- Options ---
  bool InterdireSortie() const;
  bool Paysage() const;
  bool DebugTrace() const;
  bool UnDocumentParRessource() const;
  // The printer options' copies; none for another target.
  std::optional<int> NbCopies() const;
  void SetNbCopies(int AValeur);

  // --- Output ---
  // The window the report disables while it works (it processes messages meanwhile).
  void SetFenetreProprietaire(QObject* AFenetre);
  void ConfigurerCible();
  void AfficherProgression();
  void MasquerProgression();
  void LibererApercu();
  // Generates the pages for the preview again (after an output that freed them).
  void LancerApercu();
  void SetRangePage(int APremiere, int ADerniere);
  bool Lancer();
  // The windows' save dialog (the chosen folder and the path without extension back; false when
  // cancelled) and file explorer, given to a PDF target that has none of its own.
  void BrancherDialoguesPDF(
      const std::function<bool(QString& ARepertoire, QString& ANom, bool AConfirmerEcrasement)>& AEnregistrerSous,
      const std::function<void(const QString& ARepertoire)>& AOuvrirDossier);
  // The printing errors' handler: true when the failure has been dealt with.
  static bool TraiterErreur(const std::exception& AErreur);

 private:
  TRapport* FRapport;
};
