/*
 * Implements TSourceApercuImp over a report pointer that may be null: without a report, the page
 * and option queries answer zero, false, empty or none (PageVide and Paysage answer true) and the
 * commands do nothing. Pages are read through the report's GetPageApercu, their sizes converted
 * with their own resolution, and screen units through ConvertisseurUnitesCourant. The two switches
 * translate between the report's target types and the kinds the preview tells apart.
 */
#include "source_apercu.h"

#include "cible_pdf.h"
#include "cible_rapport.h"
#include "convertisseur_unites.h"
#include "erreurs_impression.h"
#include "rapport.h"

#include <QPainter>

// Target types not listed here are Autre.
TGenreCibleApercu GenreCibleApercu(TypeCibleRapport AType) {
  switch (AType) {
    case impCibleAucune:
      return TGenreCibleApercu::Aucune;
    case impCibleImprimante:
      return TGenreCibleApercu::Imprimante;
    case impCibleMail:
      return TGenreCibleApercu::Mail;
    case impCiblePDF:
      return TGenreCibleApercu::PDF;
    case impCiblePublication:
      return TGenreCibleApercu::Publication;
    default:
      return TGenreCibleApercu::Autre;
  }
}

TypeCibleRapport TypeCibleDeGenre(TGenreCibleApercu AGenre) {
  switch (AGenre) {
    case TGenreCibleApercu::Imprimante:
      return impCibleImprimante;
    case TGenreCibleApercu::Mail:
      return impCibleMail;
    case TGenreCibleApercu::PDF:
      return impCiblePDF;
    case TGenreCibleApercu::Publication:
      return impCiblePublication;
    case TGenreCibleApercu::Autre:
      // Autre maps back to impCibleICAL, and Aucune or any other value to impCibleAucune.
      return impCibleICAL;
    default:
      return impCibleAucune;
  }
}

int TSourceApercuImp::NombrePages() const { return FRapport ? FRapport->NumeroDernierePage() : 0; }

bool TSourceApercuImp::PageExiste(int ANumero) const { return FRapport && FRapport->GetPageApercu(ANumero); }

bool TSourceApercuImp::PageVide(int ANumero) const {
  const TPageEnregistree* p = FRapport ? FRapport->GetPageApercu(ANumero) : nullptr;
  // A page counts as empty when it is missing, records no operation, or has an empty size.
  return !p || p->Operations.empty() || p->Taille.isEmpty();
}

QSizeF TSourceApercuImp::TailleCentiemesMm(int ANumero) const {
  const TPageEnregistree* p = FRapport ? FRapport->GetPageApercu(ANumero) : nullptr;
  if (!p) return {};
  // 2540 hundredths of a millimetre per inch: a 2480-pixel width at 300 dpi gives 2480 × 2540 /
  // 300, about 20997. A resolution of 0 or less is taken as 1.
  return QSizeF(p->Taille.width() * 2540.0 / std::max(1, p->PixelsParPouceX),
                p->Taille.height() * 2540.0 / std::max(1, p->PixelsParPouceY));
}

QSize TSourceApercuImp::TaillePixels(int ANumero) const {
  const TPageEnregistree* p = FRapport ? FRapport->GetPageApercu(ANumero) : nullptr;
  return p ? p->Taille : QSize();
}

void TSourceApercuImp::DessinerPage(int ANumero, QPainter& APainter, const QRect& ACible) const {
  const TPageEnregistree* p = FRapport ? FRapport->GetPageApercu(ANumero) : nullptr;
  // Nothing is drawn for a missing or empty page or an empty rectangle, which also keeps the
  // divisions below away from zero.
  if (!p || p->Taille.isEmpty() || ACible.isEmpty()) return;
  APainter.save();
  APainter.translate(ACible.topLeft());
  // The replay is scaled separately in each axis: a page 2480 pixels wide into a rectangle 620
  // wide gives 0.25; save and restore undo the translation for the caller.
  p->Rejouer(APainter, double(ACible.width()) / p->Taille.width(), double(ACible.height()) / p->Taille.height());
  APainter.restore();
}

QPoint TSourceApercuImp::MargesNonImprimablesPage() const {
  // Without a report or a target both margins are 0; otherwise they are the target's
  // MargesNonImprimable, through ValeurEnPixels for indices 0 and 1.
  if (!FRapport || !FRapport->CibleRapport()) return {};
  const TMarges& m = FRapport->CibleRapport()->Options().MargesNonImprimable;
  return QPoint(m.ValeurEnPixels(0), m.ValeurEnPixels(1));
}

QPoint TSourceApercuImp::MargesNonImprimablesEcran() const {
  const QPoint m = MargesNonImprimablesPage();
  const TConvertisseurUnitesImp& c = ConvertisseurUnitesCourant();
  // The page pixels are turned into screen pixels by the current converter, one axis at a time.
  return QPoint(c.PixelsEnPixelsEcranX(m.x()), c.PixelsEnPixelsEcranY(m.y()));
}

int TSourceApercuImp::MillimetresEnPixelsEcranX(long double AMms) const {
  return ConvertisseurUnitesCourant().MillimetresEnPixelsEcranX(AMms);
}
int TSourceApercuImp::MillimetresEnPixelsEcranY(long double AMms) const {
  return ConvertisseurUnitesCourant().MillimetresEnPixelsEcranY(AMms);
}
long double TSourceApercuImp::PixelsEcranXEnMillimetres(int APix) const {
  return ConvertisseurUnitesCourant().PixelsEcranXEnMillimetres(APix);
}
long double TSourceApercuImp::PixelsEcranYEnMillimetres(int APix) const {
  return ConvertisseurUnitesCourant().PixelsEcranYEnMillimetres(APix);
}

bool TSourceApercuImp::InterdireSortie() const { return FRapport && FRapport->Options().InterdireSortie; }
bool TSourceApercuImp::Paysage() const { return !FRapport || FRapport->Options().Orientation == poLandscape; }
bool TSourceApercuImp::DebugTrace() const { return FRapport && FRapport->Options().DebugTrace; }
bool TSourceApercuImp::UnDocumentParRessource() const {
  return FRapport && FRapport->CibleRapport() && FRapport->CibleRapport()->Options().UnDocumentParRessource;
}

std::optional<int> TSourceApercuImp::NbCopies() const {
  if (!FRapport || !FRapport->CibleRapport()) return std::nullopt;
  // Only printer options carry copies; for any other target's options the cast fails and the
  // answer is none, and SetNbCopies then does nothing.
  const auto* o = dynamic_cast<const TOptionsCibleImprimante*>(&FRapport->CibleRapport()->Options());
  if (!o) return std::nullopt;
  return o->NbCopies;
}

void TSourceApercuImp::SetNbCopies(int AValeur) {
  if (!FRapport || !FRapport->CibleRapport()) return;
  if (auto* o = dynamic_cast<TOptionsCibleImprimante*>(&FRapport->CibleRapport()->Options())) o->NbCopies = AValeur;
}

void TSourceApercuImp::SetFenetreProprietaire(QObject* AFenetre) {
  if (FRapport) FRapport->SetFenetreProprietaire(AFenetre);
}
void TSourceApercuImp::ConfigurerCible() {
  if (FRapport) FRapport->ConfigurerCible();
}
void TSourceApercuImp::AfficherProgression() {
  if (FRapport) FRapport->AfficherProgression();
}
void TSourceApercuImp::MasquerProgression() {
  if (FRapport) FRapport->MasquerProgression();
}
void TSourceApercuImp::LibererApercu() {
  if (FRapport) FRapport->LibererApercu();
}
void TSourceApercuImp::LancerApercu() {
  if (FRapport) FRapport->LancerApercu();
}
void TSourceApercuImp::SetRangePage(int APremiere, int ADerniere) {
  if (FRapport) FRapport->SetRangePage(APremiere, ADerniere);
}
bool TSourceApercuImp::Lancer() { return FRapport && FRapport->Lancer(); }

void TSourceApercuImp::BrancherDialoguesPDF(
    const std::function<bool(QString& ARepertoire, QString& ANom, bool AConfirmerEcrasement)>& AEnregistrerSous,
    const std::function<void(const QString& ARepertoire)>& AOuvrirDossier) {
  // Only a PDF target takes the dialogs, and a callback it already has is kept.
  auto* cible = FRapport ? dynamic_cast<TCibleRapportPDF*>(FRapport->CibleRapport()) : nullptr;
  if (!cible) return;
  if (!cible->EnregistrerSous) cible->EnregistrerSous = AEnregistrerSous;
  if (!cible->OuvrirDossier) cible->OuvrirDossier = AOuvrirDossier;
}

// Static, so usable without a report; the decision is TExceptionImpression::Traiter's.
bool TSourceApercuImp::TraiterErreur(const std::exception& AErreur) { return TExceptionImpression::Traiter(AErreur); }
