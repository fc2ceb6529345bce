#pragma once
// Reports with recorded pages for the preview's tests, made where the report engine's headers can
// be included (they cannot meet the toolkit's in one file): a screen target of a 300-dpi printer,
// A4, whose output is scripted.

#include "source_apercu.h"

#include <QString>

#include <functional>
#include <memory>
#include <utility>

class TRapport;

struct TRapportEssaiApercu;

struct TRapportEssaiApercuSuppression {
  void operator()(TRapportEssaiApercu* ARapport) const;
};
using TRapportEssaiApercuPtr = std::unique_ptr<TRapportEssaiApercu, TRapportEssaiApercuSuppression>;

// A report of ANbPages pages, each with a framed block and its number, generated for the preview
// (LancerApercu); the target is registered as the given kind.
TRapportEssaiApercuPtr CreerRapportEssaiApercu(int ANbPages, bool APortrait, TGenreCibleApercu AGenre);
// The same on the real PDF target, writing "Apercu.pdf" into the folder without asking.
TRapportEssaiApercuPtr CreerRapportPDFApercu(int ANbPages, const QString& ADossier);
TRapport* RapportEssai(TRapportEssaiApercu& ARapport);
// The PDF target asks for its folder and name (its options' ConfirmationRepertoire), and opens its
// folder after the output (OuvertureDossier).
void ConfirmationRepertoireEssai(TRapportEssaiApercu& ARapport, bool AConfirmation, bool AOuvertureDossier);
// The PDF target's folder, as its options remember it.
QString RepertoirePDFEssai(const TRapportEssaiApercu& ARapport);
void InterdireSortieEssai(TRapportEssaiApercu& ARapport, bool AValeur);
// The target's non-printable margins, left and right, top and bottom, in centimetres.
void MargesNonImprimablesEssai(TRapportEssaiApercu& ARapport, double AHorizontale, double AVerticale);
void UnDocumentParRessourceEssai(TRapportEssaiApercu& ARapport, bool AValeur);
// The target's output: its answer, or a failure it raises. Like the real targets it generates the
// pages when there are none, and frees them at its end unless the preview shows them.
enum class TLancerEssai { Vrai, Faux, Interruption };
void ReponseLancerEssai(TRapportEssaiApercu& ARapport, TLancerEssai AReponse);
// Run inside the target's output (to look at the windows while the report works).
void PendantLancerEssai(TRapportEssaiApercu& ARapport, std::function<void()> AAction);
int NombreLancerEssai(const TRapportEssaiApercu& ARapport);
// The documents' range at the last output.
std::pair<int, int> PlageLancerEssai(const TRapportEssaiApercu& ARapport);
